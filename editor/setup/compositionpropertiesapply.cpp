// The Document properties dialog's loading, its checks and the one step of
// Apply that writes the working copies back into the score.
#include "editor/setup/compositionproperties.h"

#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "editor/document/documenthost.h"
#include "editor/setup/drummappage.h"
#include "editor/setup/expressionspage.h"
#include "editor/setup/lengths.h"
#include "editor/setup/propertystep.h"
#include "model/column.h"
#include "model/lyric.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/scoreview.h"
#include "model/text.h"
#include "platform/base/formattext.h"
#include "platform/base/units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// Message numbers of the form's record.
enum : int { msgPaperSize = 20, msgMargins = 21, msgLineInterval = 22, msgRange = 23 };

// Eighths of a layout unit in one display unit. The layout unit is a pixel at PixelsPerInch, so
// 25.4 mm and 1 inch give the same count; a unit other than these two counts as the layout unit
// itself, at 8 eighths.
double EighthsPerUnit(TQVMetrix unit) {
    switch (unit) {
    case TQVMetrix::rmMM: return 8.0 * PixelsPerInch / 25.4;
    case TQVMetrix::rmInches: return 8.0 * PixelsPerInch;
    default: return 8.0;
    }
}

std::string Number(double value, TQVMetrix unit) { return FormatLength(value, unit); }

// The unsigned distance fields of the settings record.
bool UnsignedField(size_t offset) {
    using namespace ScoreRec;
    // CheckValues takes its hard limits from this list: 0 to 65535 for a field named here, -32768
    // to 32767 for the rest. A new unsigned distance has to be added, or its upper half is
    // refused.
    return offset == EmptyMeasureWidth || offset == AfterTimeSignature || offset == AfterClef ||
           offset == AfterSymbols || offset == AfterNotes || offset == AfterSyllables || offset == NoteOffset ||
           offset == RestOffset;
}

// RestOffset is read straight from the settings record as an unsigned word, the counterpart of the
// SetRestOffset branch in WriteScore. CheckValues also compares against this value, so reading and
// writing must stay in step.
int StoredDistance(const TQVScore& score, size_t offset) {
    if (offset == ScoreRec::RestOffset) return score.Settings().U16(offset);
    return score.SpacingValue(offset);
}

} // namespace

// --- loading ---------------------------------------------------------------------------------

void TFCompositionProperties::SetScore(TQVScore* score) {
    // Loading the same score again would overwrite edits not yet applied, so the call leaves the
    // dialog as it is.
    if (!score || score == FScore) return;
    FScore = score;
    // Busy() is true from here until the matching decrement, which marks the control changes below
    // as loading and not as typing. It is a counter, so busy stretches can nest.
    ++FBusy;
    // 1. Part mode, signature.
    FPartMode = score->ViewStyle() == TQVViewStyle::vsPart;
    // The mode is shown twice, by one pair of buttons on the Page page and one on the General
    // page; both pairs must agree with FPartMode.
    RBComposition->setChecked(!FPartMode);
    RBPart->setChecked(FPartMode);
    RBComposition1->setChecked(!FPartMode);
    RBPart1->setChecked(FPartMode);
    EComposer->setText(QString::fromStdString(score->Composer));
    EPoet->setText(QString::fromStdString(score->Poet));
    ERights->setText(QString::fromStdString(score->Rights));
    QStringList lines;
    for (const std::string& line : score->Description()) lines.push_back(QString::fromStdString(line));
    MDescription->setPlainText(lines.join('\n'));

    // 2. The page copies in the score page's unit.
    FScorePage->Assign(*score->Page());
    FPartPage->Assign(*score->SecondPage());
    // The part page may be stored in another unit. Converting its copy lets one unit box serve
    // both pages.
    FPartPage->SetMetrix(FScorePage->Metrix());
    // The enum value is used as the list index, so the entries of CBMetric must keep the order of
    // TQVMetrix.
    CBMetric->setCurrentIndex(static_cast<int>(Unit()));
    CBBook->setChecked(FScorePage->Book());
    CBTurn->setChecked(FScorePage->Turn());
    CBTurnFirst->setChecked(FScorePage->TurnFirst());
    CBStretch->setChecked(FScorePage->PictureStretch());

    // 3. Use-properties boxes and the background picture.
    CBUsePageProperties->setChecked(score->Settings().U8(ScoreRec::PartOwnPageFormat) != 0);
    CBUseStyleProperties->setChecked(score->Settings().U8(ScoreRec::PartOwnScale) != 0);
    IImage->clear();
    // Bytes that cannot be decoded leave the preview blank but stay in the page copy, so Apply
    // still writes them back.
    const auto& picture = FScorePage->Picture().Bytes();
    if (!picture.empty()) {
        QPixmap pixmap;
        if (pixmap.loadFromData(picture.data(), static_cast<uint>(picture.size()))) IImage->setPixmap(pixmap);
    }

    // 5. Beaming.
    const int autoJoin = score->AutoJoin();
    // AutoJoin holds 0 for no beams, 1 for one group, 2 for beaming by time, and from 3 on the
    // group size plus one. A stored 5 shows groups of 4, and BeamingValue turns that 4 back into
    // 5.
    if (autoJoin == 0)
        RBNoBeam->setChecked(true);
    else if (autoJoin == 1)
        RBOneGroup->setChecked(true);
    else if (autoJoin == 2)
        RBTimeBeam->setChecked(true);
    else {
        RBGroups->setChecked(true);
        EUnionCount->setValue(std::clamp(autoJoin - 1, 2, 64));
    }
    // Sub-groups are stored as the size less one, with 0 for off: a stored 3 shows 4. With 0 the
    // spin box keeps its earlier number and only the tick is cleared.
    const int subGroups = score->Settings().U8(ScoreRec::BeamSubGroups);
    CBSubGroups->setChecked(subGroups != 0);
    if (subGroups != 0) ESubGroups->setValue(std::clamp(subGroups + 1, 2, 64));
    // Unlike the sub-groups, the drum count is stored as it is shown, so no offset applies here or
    // in WriteScore.
    const int drums = score->Settings().U8(ScoreRec::DrumBeaming);
    CBDrumJoin->setChecked(drums != 0);
    if (drums != 0) EJoinDrumCount->setValue(std::clamp(drums, 2, 64));

    // 6. The stored scales (a part scale of 0 follows the score's).
    FScale[0] = score->Scale();
    // The working copy holds a real scale in both slots, so ScaleInUse needs no special case.
    // WriteScore turns an equal part scale back into 0.
    FScale[1] = score->ScaleP() != 0 ? score->ScaleP() : score->Scale();

    // 7. Alignment, note spacing, measure count, leading pages, print options.
    CBHorzAlign->setChecked(score->SpacingValue(ScoreRec::AlignMeasures) != 0);
    CBVertAlign->setChecked(score->SpacingValue(ScoreRec::AlignStaves) != 0);
    CBAlignLastStaff->setChecked(score->SpacingValue(ScoreRec::AlignLastSystem) != 0);
    CBAlignLastPage->setChecked(score->SpacingValue(ScoreRec::AlignLastPage) != 0);
    FNoteSpacing = score->NoteSpacing();
    ShowMeasureCount(score->Align());
    EPageBreak->setValue(std::clamp(score->SpacingValue(ScoreRec::LeadingPages), 0, 100));
    const TQVRecord& settings = score->Settings();
    CBPrintEmptyLines->setChecked(settings.U8(ScoreRec::PrintEmptyLines) != 0);
    CBPrintEmptyMeasures->setChecked(settings.U8(ScoreRec::PrintEmptyMeasures) != 0);
    // Empty measures can be ticked only while empty lines are printed; the tick itself is kept
    // even when the box is disabled.
    CBPrintEmptyMeasures->setEnabled(CBPrintEmptyLines->isChecked());
    CBPrintMeasureNumbers->setChecked(settings.U8(ScoreRec::PrintMeasureNumbers) != 0);
    CBPrintBackground->setChecked(settings.U8(ScoreRec::PrintBackground) != 0);
    CBPrintVoiceColors->setChecked(settings.U8(ScoreRec::VoicesInColour) != 0);

    // 8. The Layout page's values and the system intervals.
    for (int i = 0; i < DistanceCount; ++i) FDistances[i] = StoredDistance(*score, Distances[i].Offset);
    for (int i = 0; i < WidthCount; ++i) FWidths[i] = score->LineWidth(Widths[i].Offset);
    const double intervals[2] = {settings.Extended(ScoreRec::SystemInterval),
                                 settings.Extended(ScoreRec::PartSystemInterval)};
    const TQVPage* copies[2] = {FScorePage.get(), FPartPage.get()};
    for (int mode = 0; mode < 2; ++mode) {
        // An interval of 0 means none was set. The page's own interval is then taken as the
        // starting value, and the flag remembers that it is only a suggestion, so WriteScore
        // stores 0 again unless the flag is set.
        FSystemSet[mode] = intervals[mode] != 0 && std::isfinite(intervals[mode]);
        FSystemInterval[mode] = FSystemSet[mode] ? intervals[mode] : copies[mode]->TenthsMM(PageDim::Interval);
    }
    CBSystemInterval->setChecked(FSystemSet[FPartMode ? 1 : 0]);

    // 9. Fonts.
    LoadFonts();

    // 10. Every length field, the rastrum and the scale; the grace-note key.
    UpdateStepSizes();
    // The fields are filled only now because they show the page copies and working values loaded
    // above; moved earlier, they would show those of the previous score.
    ShowPageValues();
    ShowLayoutValues();
    CBVorschlagTone->setChecked(score->GraceNotesUseKey());
    --FBusy;

    // 11. The drum map and the expressions.
    DrumMap->Load(*score);
    Expressions->Load(*score);
    // 12.
    UpdateEnabled();
}

// Splits the alignment byte into its base, 100 or 50, and the measure count added to it. 104 gives
// 4 and a tick; 100 gives no tick and a count of 0, which the clamp shows as 1. Values below 50
// show 4 without a tick.
void TFCompositionProperties::ShowMeasureCount(int align) {
    int count = 4;
    bool ticked = false;
    if (align >= 100) {
        count = align - 100;
        ticked = align > 100;
    } else if (align >= 50) {
        count = align - 50;
        ticked = align > 50;
    }
    EMeasureCount->setValue(std::clamp(count, 1, 100));
    LMeasureCount->setChecked(ticked);
}

void TFCompositionProperties::LoadFonts() {
    const auto& fonts = FScore->TextFonts();
    for (int row = 0; row < static_cast<int>(FFontRows.size()); ++row) {
        const int kind = FFontRows[row];
        // The grid may list more kinds than this score has fonts. Such rows are skipped here and
        // in WriteFonts, which keeps the index inside the font list.
        if (kind >= static_cast<int>(fonts.size())) continue;
        SGFonts->item(row, 1)->setText(QString::fromStdString(fonts[kind].Name));
        SGFonts->item(row, 2)->setText(QString::number(fonts[kind].Size));
    }
}

// The inverse of the beaming step in SetScore. Beaming by time is the fallback, so 2 also results
// if no button is checked.
int TFCompositionProperties::BeamingValue() const {
    if (RBNoBeam->isChecked()) return 0;
    if (RBOneGroup->isChecked()) return 1;
    if (RBGroups->isChecked()) return EUnionCount->value() + 1;
    return 2;
}

// The button acts on the drum map alone; with another page in front a click does nothing.
void TFCompositionProperties::UpdateClicked() {
    if (Pages->currentIndex() == pgDrumMap) DrumMap->UpdateFromProgram();
}

// --- checks ------------------------------------------------------------------------------------

int TFCompositionProperties::FieldDistance(int index) const {
    // One leading minus is taken off before parsing and applied to the result, so the parser gets
    // the bare length.
    QString text = EDistance[index]->text().trimmed();
    const bool negative = text.startsWith('-');
    if (negative) text.remove(0, 1);
    const double value = ParseLength(text.toStdString()) * EighthsPerUnit(Unit());
    // Rounds to whole eighths, the precision of the score's fields. With 8 eighths to the unit,
    // "1.5" gives 12 and "-0.3" gives -2.4, stored as -2.
    const double eighths = std::round(negative ? -value : value);
    // Converting a double beyond the int range is undefined in C++. The limits fit an int yet lie
    // far outside both 16-bit ranges, so CheckValues still refuses such a value.
    return static_cast<int>(std::clamp(eighths, -1e9, 1e9));
}

std::string TFCompositionProperties::RangeMessage(const std::string& field, double low, double high) const {
    // Both limits must already be in the unit on display, since they are only formatted here and
    // not converted.
    return FormatText(Message(msgRange), {field, Number(low, Unit()), Number(high, Unit())});
}

std::string TFCompositionProperties::CheckValues() const {
    if (!FScore) return {};
    // The score page is checked in both modes, the part page only in part mode. Lengths are
    // compared in tenths of a millimetre, so the display unit plays no role.
    std::vector<const TQVPage*> pages{FScorePage.get()};
    if (FPartMode) pages.push_back(FPartPage.get());
    for (const TQVPage* page : pages) {
        const double width = page->TenthsMM(PageDim::Width), height = page->TenthsMM(PageDim::Height);
        // The tests are written as "not greater" so that a NaN, for which every comparison is
        // false, is refused as well.
        if (!(width > 0) || !(height > 0)) return Message(msgPaperSize);
        const double left = page->TenthsMM(PageDim::LeftMargin), right = page->TenthsMM(PageDim::RightMargin);
        const double top = page->TenthsMM(PageDim::TopMargin), bottom = page->TenthsMM(PageDim::BottomMargin);
        // Some printable area must remain: on paper 2100 wide, margins of 1050 and 1050 are
        // refused, because their sum has to be strictly smaller.
        if (!(left + right < width) || !(top + bottom < height)) return Message(msgMargins);
    }
    if (!(PageInUse().TenthsMM(PageDim::LineSpace) > 0)) return Message(msgLineInterval);

    // Finds an edit's label by name, with the first letter replaced by L: EAlignValue looks for
    // LAlignValue. Without such a label the message shows the edit's object name, so renaming one
    // of the pair worsens the message.
    auto caption = [this](QLineEdit* edit) {
        const QString name = "L" + edit->objectName().mid(1);
        const auto* label = findChild<QLabel*>(name);
        return (label ? label->text() : edit->objectName()).trimmed().toStdString();
    };
    const double perUnit = EighthsPerUnit(Unit());
    for (int i = 0; i < DistanceCount; ++i) {
        const TQVLayoutDistance& d = Distances[i];
        // Read from the text, not from FDistances, because WriteScore parses the same text again;
        // the value checked is then the value written.
        const int value = FieldDistance(i);
        // The record's field: what it cannot hold is refused, a value it
        // already holds passes; a new one stays within the arrows' range.
        const double lowField = UnsignedField(d.Offset) ? 0 : std::numeric_limits<int16_t>::min();
        const double highField = UnsignedField(d.Offset) ? std::numeric_limits<uint16_t>::max()
                                                          : std::numeric_limits<int16_t>::max();
        // Table bounds are tenths unless WholeUnits is set: a Low of 5 means 0.5 of a unit, or 5
        // units for a whole-unit row.
        const double unitLow = d.WholeUnits ? d.Low : d.Low / 10.0, unitHigh = d.WholeUnits ? d.High : d.High / 10.0;
        const bool fits = value >= lowField && value <= highField;
        // Widening the bounds to whole eighths keeps a value typed exactly at a limit from failing
        // through rounding. At 8 eighths per unit a lower limit of 0.3 is 2.4; the typed 0.3
        // rounds to 2, and the floor of 2 lets it pass.
        const bool inRange = value >= std::floor(unitLow * perUnit) && value <= std::ceil(unitHigh * perUnit);
        // The message names the narrower of the two ranges, so a limit it shows satisfies both the
        // record and the arrows.
        if (!fits || (!inRange && value != StoredDistance(*FScore, d.Offset)))
            return RangeMessage(caption(EDistance[i]), std::max(unitLow, lowField / perUnit),
                                std::min(unitHigh, highField / perUnit));
    }
    // The limit is 100 units of the display unit, converted to the tenths of a millimetre that
    // FWidths holds; in millimetres that is 1000.
    const double highWidth = MetricToTenthsMM(Unit(), 100.0);
    for (int i = 0; i < WidthCount; ++i) {
        const float value = FWidths[i];
        // Exact comparison works because SetScore copied the float unchanged. A score that already
        // holds a larger width can therefore still be applied.
        const bool stored = value == FScore->LineWidth(Widths[i].Offset);
        if (!std::isfinite(value) || value < 0 || (!stored && value > highWidth + 1e-6))
            return RangeMessage(caption(EWidth[i]), 0, 100);
    }
    // A NaN would slip past the "less than 0" test, hence the separate isfinite test here and for
    // the intervals below.
    if (!std::isfinite(FNoteSpacing) || FNoteSpacing < 0) return RangeMessage(caption(EAlignValue), 0, 1000);
    for (int mode = 0; mode < 2; ++mode)
        if (!std::isfinite(FSystemInterval[mode]) || FSystemInterval[mode] < 0)
            return RangeMessage(CBSystemInterval->text().toStdString(), 0, 1000);
    // Only the scale of the current mode is checked, the one that ScaleInUse returns.
    if (!(ScaleInUse() > 0) || !std::isfinite(ScaleInUse()))
        return RangeMessage(EScale->objectName().toStdString(), 1, 1000);
    return {};
}

// --- Apply -------------------------------------------------------------------------------------

bool TFCompositionProperties::Apply() {
    if (!FScore) return false;
    // All checks come before the property step starts, so a refusal leaves neither a changed score
    // nor an undo entry.
    const std::string refused = CheckValues();
    if (!refused.empty()) {
        FHost.ShowMessage(windowTitle().toStdString(), refused, 0, mbOk);
        return false;
    }
    // WriteScore runs inside the step and receives its record. Anything it changes in measures,
    // columns or texts has to be saved into that record first, as KeepTexts does.
    RunPropertyStep(*FScore, ObjectKind::Score, FScore, [this](TQVUndoRecord* record) { WriteScore(record); });
    return true;
}

void TFCompositionProperties::Ok() {
    // A refused value leaves the dialog open with the entries intact, so they can be corrected.
    if (Apply()) accept();
}

void TFCompositionProperties::WriteScore(TQVUndoRecord* record) {
    TQVScore& score = *FScore;
    TQVRecord& settings = score.Settings();
    // 2. A part page without intervals takes the score page's.
    for (int index : {PageDim::Interval, PageDim::LineSpace}) {
        // A zero interval or line spacing on the part page counts as not set. It is filled in
        // before the copies are assigned to the score below; afterwards it would change only the
        // copy.
        if (FPartPage->TenthsMM(index) != 0) continue;
        // Both pages are put in millimetres for the transfer, so the plain number means the same
        // length on either side.
        TQVMetrixScope partUnit(*FPartPage, TQVMetrix::rmMM), scoreUnit(*FScorePage, TQVMetrix::rmMM);
        FPartPage->SetDimension(index, FScorePage->GetDimension(index));
    }
    // 3. The pages, both with the picture shown and its stretch.
    FScorePage->SetPictureStretch(CBStretch->isChecked());
    FPartPage->SetPicture(FScorePage->Picture());
    FPartPage->SetPictureStretch(CBStretch->isChecked());
    score.Page()->Assign(*FScorePage);
    score.SecondPage()->Assign(*FPartPage);

    // 4. The print options.
    bool relayout = false;
    auto setByte = [&](size_t offset, bool on) {
        // Compared as on or off, not as bytes: a stored 5 with the box ticked stays 5 and causes
        // no new layout.
        if ((settings.U8(offset) != 0) == on) return;
        settings.SetU8(offset, on ? 1 : 0);
        relayout = true;
    };
    setByte(ScoreRec::PrintEmptyMeasures, CBPrintEmptyMeasures->isChecked());
    setByte(ScoreRec::PrintMeasureNumbers, CBPrintMeasureNumbers->isChecked());
    setByte(ScoreRec::PrintEmptyLines, CBPrintEmptyLines->isChecked());
    setByte(ScoreRec::PrintBackground, CBPrintBackground->isChecked());
    setByte(ScoreRec::VoicesInColour, CBPrintVoiceColors->isChecked());

    // 5. The note spacing mode and the style bits.
    const int align = score.Align();
    // An unticked box counts as 0, so the base value alone is stored. From 104, a tick with 6
    // gives 106 and no tick gives 100.
    const int count = LMeasureCount->isChecked() ? EMeasureCount->value() : 0;
    if (align >= 100) {
        score.SetAlign(static_cast<uint8_t>(100 + count));
    } else if (align >= 50) {
        score.SetAlign(static_cast<uint8_t>(50 + count));
    } else if (FNoteSpacing != score.NoteSpacing()) {
        // Below 50, a changed note spacing moves the score to the base of 50 and sets bit 64. The
        // test needs the old spacing, so SetNoteSpacing must stay after this chain.
        score.SetAlign(50);
        score.SetStyleFlags(score.StyleFlags() | 64);
    } else if (LMeasureCount->isChecked()) {
        score.SetAlign(static_cast<uint8_t>(10 + count));
    } else if (score.StyleFlags() & 64) {
        score.SetAlign(10);
    }
    // 6.
    score.SetNoteSpacing(FNoteSpacing);
    score.SetSpacingValue(ScoreRec::AlignMeasures, CBHorzAlign->isChecked() ? 1 : 0);
    score.SetSpacingValue(ScoreRec::AlignStaves, CBVertAlign->isChecked() ? 1 : 0);
    score.SetSpacingValue(ScoreRec::AlignLastSystem, CBAlignLastStaff->isChecked() ? 1 : 0);
    score.SetSpacingValue(ScoreRec::AlignLastPage, CBAlignLastPage->isChecked() ? 1 : 0);
    // 7. Beaming and the leading pages.
    score.SetAutoJoin(static_cast<uint8_t>(BeamingValue()));
    // Off is stored as 0 in both bytes. The drum count goes in unchanged, the sub-group size less
    // one, so 4 is stored as 3, matching what SetScore reads.
    const uint8_t drums = static_cast<uint8_t>(CBDrumJoin->isChecked() ? EJoinDrumCount->value() : 0);
    const uint8_t subGroups = static_cast<uint8_t>(CBSubGroups->isChecked() ? ESubGroups->value() - 1 : 0);
    if (settings.U8(ScoreRec::DrumBeaming) != drums || settings.U8(ScoreRec::BeamSubGroups) != subGroups) {
        settings.SetU8(ScoreRec::DrumBeaming, drums);
        settings.SetU8(ScoreRec::BeamSubGroups, subGroups);
        relayout = true;
    }
    score.SetLeadingPages(static_cast<int16_t>(EPageBreak->value()));
    // 8. Signature.
    score.Composer = EComposer->text().toStdString();
    score.Poet = EPoet->text().toStdString();
    score.Rights = ERights->text().toStdString();
    TQVStringList lines;
    const QString description = MDescription->toPlainText();
    // Splitting an empty text would give one empty line, so an empty description is handled apart
    // and stores no lines. Blank lines inside a text are kept.
    if (!description.isEmpty())
        for (const QString& line : description.split('\n')) lines.push_back(line.toStdString());
    score.SetDescription(lines);
    // 9. The scales: the texts and lyrics a new score scale resizes are kept
    // in the step first.
    if (FScale[0] != score.Scale() && score.Scale() != 0) KeepTexts(record, true);
    // Must follow KeepTexts, which has to save the texts and lyrics at their old size for undo to
    // bring them back.
    score.SetScale(FScale[0]);
    // An equal part scale is stored as 0, so it keeps following the score. With the score at 80, a
    // part scale of 80 stores 0 and one of 70 stores 70.
    score.SetScaleP(FScale[1] != FScale[0] ? FScale[1] : 0);
    // 10. The distances, as typed.
    for (int i = 0; i < DistanceCount; ++i) {
        // CheckValues has confirmed that this value fits its 16-bit field, so the cast for the
        // rest offset loses nothing.
        const int value = FieldDistance(i);
        if (Distances[i].Offset == ScoreRec::RestOffset)
            score.SetRestOffset(static_cast<uint16_t>(value));
        else
            score.SetSpacingValue(Distances[i].Offset, value);
    }
    // 11. The line widths, the grace-note key between them and the end lines.
    for (int i = 0; i < WidthCount; ++i) {
        // The key is written when the loop reaches the thin end line. If that entry left the
        // Widths table, the tick box would no longer be saved.
        if (Widths[i].Offset == ScoreRec::ThinEndLine) score.SetGraceNotesUseKey(CBVorschlagTone->isChecked());
        score.SetLineWidth(Widths[i].Offset, FWidths[i]);
    }
    // 12.
    setByte(ScoreRec::PartOwnPageFormat, CBUsePageProperties->isChecked());
    setByte(ScoreRec::PartOwnScale, CBUseStyleProperties->isChecked());
    // 13.
    WriteFonts(record);
    // 14. The system intervals.
    const double intervals[2] = {FSystemSet[0] ? FSystemInterval[0] : 0, FSystemSet[1] ? FSystemInterval[1] : 0};
    const size_t offsets[2] = {ScoreRec::SystemInterval, ScoreRec::PartSystemInterval};
    for (int mode = 0; mode < 2; ++mode) {
        // An interval left unset compares 0 with 0 and is skipped. A stored value that was not
        // finite was loaded as unset, so it differs here and is replaced by 0.
        if (settings.Extended(offsets[mode]) == intervals[mode]) continue;
        settings.SetExtended(offsets[mode], intervals[mode]);
        relayout = true;
    }
    // 15. The drum map and the terms, when their pages changed them.
    if (DrumMap->Edited()) DrumMap->Apply(score, record);
    // Like the drum map, the terms get the same record, so undoing the step takes back their
    // changes together with the rest.
    if (Expressions->Edited()) Expressions->Apply(score, record);
    // One new layout serves all the direct writes to the settings record, however many changed.
    // The flag does not track the score's setters called above.
    if (relayout) {
        score.Relayout(0, -1, -1);
        score.InvalidateViews();
        score.Changed();
    }
}

void TFCompositionProperties::WriteFonts(TQVUndoRecord* record) {
    auto& fonts = FScore->TextFonts();
    for (int row = 0; row < static_cast<int>(FFontRows.size()); ++row) {
        const int kind = FFontRows[row];
        if (kind >= static_cast<int>(fonts.size())) continue;
        bool ok = false;
        int size = SGFonts->item(row, 2)->text().trimmed().toInt(&ok);
        // A size that is not a whole number becomes 8; the grid's text is not among the values
        // CheckValues tests.
        if (!ok) size = 8;
        const std::string name = SGFonts->item(row, 1)->text().toStdString();
        TQVTextFont& font = fonts[kind];
        // The lyrics are measured again in the new font.
        if (kind == 24 && (!SameText(font.Name, name) || font.Size != size)) {
            // The order matters: the measures are saved first, then the cached widths are cleared,
            // and only after that does the font change. Saved later, the undo entry would hold the
            // cleared widths.
            KeepTexts(record, false);
            ForgetLyricSizes();
        }
        font.Name = name;
        font.Size = size;
    }
}

// Sets the cached width of the lyrics in the measures to 0, then asks for a new layout. These are
// the measures that KeepTexts saves even without columns.
void TFCompositionProperties::ForgetLyricSizes() {
    for (int p = 0; p < FScore->GetPieceCount(); ++p) {
        TQVPiece* piece = FScore->GetPiece(p);
        for (int part = 0; part < piece->GetPartCount(); ++part) {
            TQVPart* owner = piece->GetPart(part);
            for (int m = 0; m < owner->GetMeasureCount(); ++m)
                for (TQVItem* item : owner->GetMeasure(m)->Items())
                    if (auto* lyric = dynamic_cast<TQVLyric*>(item)) lyric->Data().SetU16(LyricRec::WidthCache, 0);
        }
    }
    FScore->Relayout(0, -1, -1);
}

// The measures holding lyrics, and with Columns the measure columns holding
// texts and the score's own texts, saved into the step before a change of
// scale or lyric font resizes them.
void TFCompositionProperties::KeepTexts(TQVUndoRecord* record, bool columns) {
    // Without an undo record there is nowhere to save to, and the caller goes on with its change.
    if (!record) return;
    TQVScore& score = *FScore;
    // The view is needed only for its cursor piece. With no active view the columns are skipped,
    // while the measures are still saved.
    TQVScoreView* view = score.GetActiveWindow();
    for (int p = 0; p < score.GetPieceCount(); ++p) {
        TQVPiece* piece = score.GetPiece(p);
        for (int part = 0; part < piece->GetPartCount(); ++part) {
            TQVPart* owner = piece->GetPart(part);
            for (int m = 0; m < owner->GetMeasureCount(); ++m) {
                TQVMeasure* measure = owner->GetMeasure(m);
                const auto& items = measure->Items();
                // One lyric is enough to save the whole measure, and it is saved once however many
                // it holds.
                if (std::any_of(items.begin(), items.end(),
                                [](TQVItem* item) { return dynamic_cast<TQVLyric*>(item) != nullptr; }))
                    score.UndoSaveMeasure(record, measure, m);
            }
        }
        if (!columns || !view) continue;
        for (int c = 0; c < piece->GetColumnCount(); ++c) {
            TQVColumn* column = piece->GetColumn(c);
            const auto& items = column->Items();
            if (std::none_of(items.begin(), items.end(), [](TQVItem* item) {
                    return dynamic_cast<TQVText*>(item) || dynamic_cast<TQVLyric*>(item);
                }))
                continue;
            // A column entry is read back into the piece its cursor names.
            const int32_t cursorPiece = view->FCursorPiece;
            // The cursor is borrowed for the save and put back right after, so the view's own
            // position is unchanged when the step ends.
            view->FCursorPiece = p;
            score.UndoSaveColumn(record, column, c);
            view->FCursorPiece = cursorPiece;
        }
    }
    if (!columns) return;
    bool scoreTexts = false;
    for (int i = 0; i < score.GetItemCount(); ++i)
        if (dynamic_cast<TQVText*>(score.GetItem(i))) scoreTexts = true;
    // Looked up before the view test, so a score without texts of its own does not have its undo
    // step marked as failed in another view.
    if (!scoreTexts) return;
    // The score's own items come back only through the score view's list;
    // from another view the step cannot give them back and says so.
    if (score.ViewStyle() != TQVViewStyle::vsComposition) {
        score.UndoRecordFailed(record);
        return;
    }
    // Only text items are saved one by one; other items of the score are left out.
    for (int i = 0; i < score.GetItemCount(); ++i)
        if (auto* text = dynamic_cast<TQVText*>(score.GetItem(i))) score.UndoSaveItem(record, text);
}

} // namespace qv
