// The new-score wizard's builds of its preview: the defaults, the stored
// settings, the chosen instruments and score templates; the settings
// written and the last changes at OK.
#include "editor/setup/newcomposition.h"

#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/palettes/storedvalues.h"
#include "editor/setup/getname.h"
#include "editor/setup/instrumentpicker.h"
#include "editor/setup/lengths.h"
#include "editor/setup/partstree.h"
#include "editor/setup/scorebuild.h"
#include "editor/setup/scoretemplate.h"
#include "editor/setup/templateparts.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/exception.h"
#include "platform/base/formattext.h"
#include "playback/catalogs/tones.h"
#include "playback/catalogs/transports.h"
#include "playback/dialogs/dialogservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace qv {

namespace {

// ReadSettings, through TStored, and WriteSettings share this section name. If it changes, values
// stored under the old name are no longer found and the settings read as their defaults.
constexpr const char* Section = "FNewComposition";
// The staff line counts ReadSettings accepts. The stored number is first held to 0 to 12, but 8 to
// 11 are in that range and not in this list, so a stored 9 becomes 5.
constexpr int LineCounts[] = {0, 1, 2, 3, 4, 5, 6, 7, 12};

// Stored values read through a store that may be missing (then every value
// reads as its default); integers outside their range read as the default.
class TStored {
public:
    // The pointer is borrowed, so the store has to outlive this object. ReadSettings keeps the
    // reader as a local for one call.
    explicit TStored(TQVSettingsStore* store) : FStore(store) {}
    int Int(const std::string& name, int low, int high, int fallback) const {
        return FStore ? ReadRangedInteger(*FStore, Section, name, low, high, fallback) : fallback;
    }
    bool Bool(const std::string& name, bool fallback) const {
        return FStore ? FStore->ReadRegBool(Section, name, fallback) : fallback;
    }
    // A length in millimetres, held to what its spin control takes.
    double Length(const std::string& name, double fallback, double high = 1000) const {
        // A length that cannot be used is replaced, not clamped: with the usual limit of 1000, a
        // stored LeftMargin of 1200 reads as 20 and not as 1000. Negative numbers, infinities and
        // NaN take the same way out.
        const double value = FStore ? FStore->ReadRegFloat(Section, name, fallback) : fallback;
        return std::isfinite(value) && value >= 0 && value <= high ? value : fallback;
    }
    // A name that is absent and one stored as an empty text both come back empty, so the caller
    // cannot tell them apart.
    std::string Text(const std::string& name) const {
        return FStore ? FStore->ReadRegString(Section, name, std::string()) : std::string();
    }

private:
    TQVSettingsStore* FStore;
};

std::vector<std::string> Lines(const QPlainTextEdit* memo) {
    std::vector<std::string> lines;
    const QString text = memo->toPlainText();
    // Splitting an empty QString gives a list with one empty entry. The early return makes an
    // empty memo mean no lines, while blank lines inside a text are kept.
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
    return lines;
}

void SetLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
    QStringList list;
    for (const std::string& line : lines) list << QString::fromStdString(line);
    memo->setPlainText(list.join('\n'));
}

// Turns a beat duration into its row in the beat list, where row i stands for 2 << i: 2 gives 0, 4
// gives 1 and 16 gives 3. A number that is no power of two from 2 to 128 gives 1, the row of the
// quarter.
int BeatIndex(int value) {
    for (int i = 0; i < 7; ++i)
        if ((2 << i) == value) return i;
    return 1;
}

TQVTransposition CatalogTransposition(const TQVTransportDescription& entry) {
    TQVTransposition entries;
    // A catalogue value packs two numbers into 32 bits: the tag is the low word, and
    // TranspositionSemitones gets the semitones from the whole value. WriteSettings packs entries
    // back with TranspositionEntry to find them in the catalogue again.
    for (uint32_t value : entry.Values)
        entries.push_back({static_cast<int16_t>(value & 0xFFFF), TranspositionSemitones(value)});
    return entries;
}

} // namespace

// --- builds ----------------------------------------------------------------------------

TQVPiece* TFNewComposition::StartBuild(bool timeSignature, uint16_t value, uint8_t style, bool tempo) {
    // Needs exactly one EndBuild to follow: the busy count, the tree's rebuild and the preview's
    // update are opened here and closed there. While the count is up, handlers set off by the
    // controls below find the form busy, and PlaceTitleTexts and UpdatePartNames return at once.
    ++FBusy;
    PartsTree->BeginRebuild();
    FPreview->BeginUpdate();
    TQVSkeleton skeleton;
    skeleton.TimeSignature = timeSignature;
    // The high byte is the number of beats and the low byte the beat duration, so 1028, which is 4
    // * 256 + 4, stands for 4/4. Style 0 is written in figures, 1 is common time and 2 is cut
    // time.
    skeleton.Value = value;
    skeleton.Style = style;
    skeleton.Tempo = tempo;
    // Freed pieces and parts send no events: the tree lets go of its nodes
    // before their objects go.
    FPreview->ClearPieces();
    PartsTree->Reload();
    TQVPiece* piece = BuildSkeleton(FHost, *FPreview, skeleton);
    // ApplyTemplate passes false, so a tempo or pick-up its record does not carry stays as the
    // controls show it. The other builds start again from tempo 60 and no pick-up.
    if (tempo) {
        ETempo->setValue(60);
        CBPickup->setChecked(false);
        EPickupBeats->setValue(0);
        CBPickupValue->setCurrentIndex(1);
        EPickupBeats->setEnabled(false);
        CBPickupValue->setEnabled(false);
    }
    // This can be null, and the builds test it before they add parts, yet they set the page and
    // controls either way and still call EndBuild.
    return piece;
}

// Closes what StartBuild opened. The busy count has to drop before UpdatePartNames and
// PlaceTitleTexts run, because both do nothing while the form is busy and the new piece would keep
// its names and titles unset.
void TFNewComposition::EndBuild() {
    FPreview->EndUpdate();
    --FBusy;
    PartsTree->EndRebuild();
    UpdatePartNames();
    PlaceTitleTexts();
    ShowTone();
}

// The page's unit, lengths in millimetres and the switches the page and
// score take from the controls.
struct TPageValues {
    // ApplyPage does not use this index, since it works in millimetres. ReadSettings keeps the
    // stored unit here until the page is filled and then puts it into CBMetric.
    int Unit = 0;
    // A row of the paper list, counted from 0. The page's paper sizes count from 1, so ApplyPage
    // adds one and row 8 becomes size 9.
    int Paper = 8;
    double Margins[4] = {20, 18, 10, 19}; // left, top, right, bottom
    // These count for paper row 26 alone; with another row ApplyPage leaves them unused.
    double Width = 100, Height = 80;
    double Interval = 14, LineInterval = 1.75;
    bool Portrait = true;
};

static void ApplyPage(TQVPage& page, const TPageValues& values) {
    // The unit goes first because SetDimension takes plain numbers: the 14 for the interval has to
    // be read as millimetres, whatever unit the page had before.
    page.SetMetrix(TQVMetrix::rmMM);
    page.SetPaperSize(static_cast<TQVPaperSize>(values.Paper + 1));
    page.SetOrientation(values.Portrait ? TQVPrinterOrientation::poPortrait : TQVPrinterOrientation::poLandscape);
    // Row 26 is the paper whose width and height come from the values. They are set after the
    // paper size and the orientation, so that neither of those calls can replace them.
    if (values.Paper == 26) {
        page.SetDimension(PageDim::Width, values.Width);
        page.SetDimension(PageDim::Height, values.Height);
    }
    // This order has to match TPageValues::Margins, which ReadSettings also fills by index: left,
    // top, right, bottom.
    const int dims[4] = {PageDim::LeftMargin, PageDim::TopMargin, PageDim::RightMargin, PageDim::BottomMargin};
    for (int i = 0; i < 4; ++i) page.SetDimension(dims[i], values.Margins[i]);
    page.SetDimension(PageDim::Interval, values.Interval);
    page.SetDimension(PageDim::LineSpace, values.LineInterval);
}

// Builds the preview from fixed values without asking the store: a 4/4 piece with a single part
// that has one staff of five lines. The controls and the preview are set side by side while the
// build is open, so both tell the same story when EndBuild lets the handlers work again.
void TFNewComposition::BuildDefault() {
    TQVPiece* piece = StartBuild(true, 1028, 0, true);
    {
        CBSize->setChecked(true);
        EBeats->setValue(4);
        CBBeatValue->setCurrentIndex(1);
        SBCommonTime->setChecked(false);
        SBCutTime->setChecked(false);
        UpdateSymbolButtons();
        if (piece) {
            TQVPart* part = piece->AddPart();
            // The part was added a moment ago and is the last one, so its index is the part count
            // less one. If no measure can be had, the key and clef marks are left out and the
            // staff is still built.
            if (TQVMeasure* measure = FPreview->EnsureMeasure(0, piece->GetPartCount() - 1, 0)) {
                AddKeySignatureMark(FHost, *measure, 0);
                AddClefMark(FHost, *measure, 0, 1);
            }
            TQVStaff* staff = part->AddNewStaff();
            // A staff must end up with at least one voice. AddNewStaff may bring its own, so
            // another is added only when there is none.
            if (staff->GetVoiceCount() == 0) staff->AddNewVoice();
            staff->SetLineCount(5);
            piece->ApplyKeySignature(-1, nullptr);
        }
        // The defaults are millimetres: the unit goes first.
        {
            // With its signals blocked, the list can change row without its handler running while
            // the page still holds the lengths of the build before.
            QSignalBlocker block(CBMetric);
            CBMetric->setCurrentIndex(0);
        }
        ApplyPage(*FPreview->Page(), TPageValues());
        SetPaperIndex(8);
        RBPortrait->setChecked(true);
        SetBeamingControls(2);
        CBDrums->setChecked(false);
        CBAlignStaves->setChecked(true);
        CBAlignMeasures->setChecked(true);
        FPreview->SetSpacingValue(ScoreRec::AlignStaves, 1);
        FPreview->SetSpacingValue(ScoreRec::AlignMeasures, 1);
        CBMeasureCount->setChecked(false);
        SEMeasureCount->setValue(4);
        CBPartNames->setChecked(false);
        // BuildDefault and an empty store do not give the same score: here the spacing is 3.5 and
        // the part names are off, while ReadSettings falls back to 5 and to names shown.
        FPreview->SetNoteSpacing(3.5f);
        ShowLengths();
        ApplyMeasureCount();
    }
    EndBuild();
    // The picker follows the finished piece, so its list of chosen instruments agrees with the one
    // part built here.
    if (piece) Picker->RebuildFromPiece(*piece);
    CBTemplates->setCurrentIndex(0);
    // Row 0 is the entry with no template behind it. FTemplateRow is kept in step with the list's
    // row wherever code in this file moves it.
    FTemplateRow = 0;
}

// Rebuilds the preview from what WriteSettings stored. Numbers are held to their ranges before
// they reach the model, so a damaged value costs its own setting and not the preview. The first
// part is the one read back, and tempo and pick-up start from StartBuild's defaults.
void TFNewComposition::ReadSettings() {
    const TStored stored(Store());
    const bool sizeUse = stored.Bool("SizeUse", true);
    int size = stored.Int("Size", 0, 0xFFFF, 1028);
    int beats = size >> 8, beatValue = size & 0xFF;
    // The two halves of the size are mended apart from each other. A stored 773 is 3 * 256 + 5:
    // the 3 stays, the 5 is no beat duration offered here and becomes 4, so the piece opens in
    // 3/4. A stored 5380 has 21 beats and becomes 4/4.
    if (beats == 0 || beats > 20) beats = 4;
    if (beatValue != 2 && beatValue != 4 && beatValue != 8 && beatValue != 16) beatValue = 4;
    size = beats * 256 + beatValue;
    int sizeStyle = stored.Int("SizeStyle", 0, 2, 0);
    TQVPiece* piece = StartBuild(sizeUse, static_cast<uint16_t>(size), static_cast<uint8_t>(sizeStyle), true);
    {
        CBSize->setChecked(sizeUse);
        EBeats->setValue(beats);
        CBBeatValue->setCurrentIndex(BeatIndex(beatValue));
        SBCommonTime->setChecked(sizeStyle == 1);
        SBCutTime->setChecked(sizeStyle == 2);
        UpdateSymbolButtons();
        if (piece) {
            // A key code the chooser does not offer reads as C major.
            int tone = stored.Int("Tone", 0, 255, 0);
            const int catalogKeys = FHost.KeyCatalog() ? FHost.KeyCatalog()->GetCount() : 0;
            // The codes taken are 0 to 7, 11 to 17 and 20 plus the position of a catalogue key.
            // With three keys in the catalogue, 20 to 22 pass, while 9 and 23 become 0. Without a
            // catalogue nothing from 20 on passes.
            if (!(tone <= 7 || (tone >= 11 && tone <= 17) || (tone >= 20 && tone < 20 + catalogKeys))) tone = 0;
            if (TQVColumn* column = piece->GetColumn(0))
                AddKeySignatureMark(FHost, *column, static_cast<uint8_t>(tone), 0);
            // One part: the values of part 0.
            TQVPart* part = piece->AddPart();
            part->SetName(stored.Text("PartName0"));
            part->SetAbbreviation(stored.Text("PartBrief0"));
            part->SetStaffFlags(static_cast<uint8_t>(stored.Int("PartState0", 0, 255, 0)));
            part->SetTimbre(static_cast<uint8_t>(stored.Int("PartTembr0", 0, 127, 0)));
            // The marks for brace and clefs need this measure, but the staves do not. When it is
            // null the part is built without those marks.
            TQVMeasure* measure = FPreview->EnsureMeasure(0, piece->GetPartCount() - 1, 0);
            // -1 stands for no brace and is also what WriteSettings stores for a part that has
            // none, so nothing is added for it.
            const int brace = stored.Int("Accolade0", -1, 3, -1);
            if (measure && brace >= 0) AddBraceMark(FHost, *measure, static_cast<uint8_t>(brace));
            // The full integer range is let through first, so that the clamp decides: a stored 40
            // gives 10 staves, where a narrower range would have fallen back to 1. The voice count
            // below is read the same way.
            const int staffCount = std::clamp(stored.Int("StaffCount0", INT32_MIN, INT32_MAX, 1), 1, 10);
            for (int s = 0; s < staffCount; ++s) {
                // Keys are the part, staff and voice numbers written one after another, so the
                // second voice of the third staff has its timbre under VoiceTembr021.
                // WriteSettings forms them in the same order.
                const std::string staffKey = "0" + std::to_string(s);
                if (measure)
                    AddClefMark(FHost, *measure, s, static_cast<uint8_t>(stored.Int("Clef" + staffKey, 1, 18, 1)));
                TQVStaff* staff = part->AddNewStaff();
                const int voices = std::clamp(stored.Int("VoiceCount" + staffKey, INT32_MIN, INT32_MAX, 1), 0, 15);
                for (int v = 0; v < voices; ++v) {
                    // Voices that came with the new staff are used up before others are added.
                    // Adding one on each pass would leave the staff with more voices than were
                    // stored.
                    TQVVoice* voice = v < staff->GetVoiceCount() ? staff->GetVoice(v) : staff->AddNewVoice();
                    const std::string voiceKey = staffKey + std::to_string(v);
                    // A second staff that names no staff of the part counts as none.
                    int second = stored.Int("VoiceStaffIndex" + voiceKey, 0, 10, 0);
                    // The number counts staves from 1, and 0 means none. On the second staff (s is
                    // 1) a stored 2 names the staff itself and is dropped; with two staves in the
                    // part, so is a 3.
                    if (second - 1 == s || second > staffCount) second = 0;
                    voice->Data().SetU16(VoiceRec::SecondStaffNumber, static_cast<uint16_t>(second));
                    voice->Data().SetU16(VoiceRec::SecondStaffPosition,
                                         static_cast<uint16_t>(second ? stored.Int("VoiceIndex" + voiceKey, 0, 15, 0) : 0));
                    int program = stored.Int("VoiceTembr" + voiceKey, 0, 255, 255);
                    // 128 to 254 are folded into 255, the value a voice gets when nothing is
                    // stored for it.
                    if (program > 127) program = 255;
                    voice->SetTimbre(static_cast<uint8_t>(program));
                }
                int lines = stored.Int("LineCount" + staffKey, 0, 12, 5);
                if (std::find(std::begin(LineCounts), std::end(LineCounts), lines) == std::end(LineCounts)) lines = 5;
                staff->SetLineCount(static_cast<uint8_t>(lines));
                staff->SetTablature(stored.Int("Tab" + staffKey, 0, 1, 0) == 1);
            }
            // Linking waits until the loop is done, because a voice can name a second staff
            // further down that did not exist when the voice was made.
            part->LinkCrossStaffVoices();
            // A staff may be stored with no voice of its own and still hold one that crosses over
            // from another staff. The check therefore comes after linking, and only staves that
            // are still empty get a voice.
            for (int s = 0; s < part->GetStaffCount(); ++s)
                if (part->GetStaff(s)->GetVoiceCount() == 0) part->GetStaff(s)->AddNewVoice();
            TQVTransports* catalog = FHost.TransportCatalog();
            // What is stored is a position in the transport catalogue, so the upper limit is the
            // catalogue's present count less one. With no catalogue the range shrinks to -1, which
            // leaves the part untransposed.
            const int transport = stored.Int("PartTransport0", -1, catalog ? catalog->GetCount() - 1 : -1, -1);
            if (catalog && transport >= 0) part->SetTransposition(CatalogTransposition(*catalog->Get(transport)), nullptr);
            piece->ApplyKeySignature(-1, nullptr);
        }
        // The page: lengths are millimetres; the unit is applied afterwards.
        TPageValues page;
        page.Unit = stored.Int("Metric", 0, 2, 0);
        page.Paper = stored.Int("PaperSize", 0, 26, 8);
        const char* margins[4] = {"LeftMargin", "TopMargin", "RightMargin", "BottomMargin"};
        // These repeat the defaults of TPageValues. Change both together, or BuildDefault and an
        // empty store will give different margins.
        const double marginDefaults[4] = {20, 18, 10, 19};
        for (int i = 0; i < 4; ++i) page.Margins[i] = stored.Length(margins[i], marginDefaults[i]);
        page.Width = stored.Length("Width", 100);
        page.Height = stored.Length("Height", 80);
        page.Interval = stored.Length("Interval", 14);
        page.LineInterval = stored.Length("LineInterval", 1.75);
        page.Portrait = stored.Bool("Orientation", true);
        {
            // The list stands at millimetres while the stored lengths go in. The stored unit
            // follows further down, again with signals blocked, and MetricChanged is then called
            // once by hand.
            QSignalBlocker block(CBMetric);
            CBMetric->setCurrentIndex(0);
        }
        ApplyPage(*FPreview->Page(), page);
        SetPaperIndex(page.Paper);
        RBPortrait->setChecked(page.Portrait);
        RBLandscape->setChecked(!page.Portrait);
        const bool systemInterval = stored.Bool("IsSystemInterval", true);
        CBSystemInterval->setChecked(systemInterval);
        // An interval of 0 is how the preview is told that the system interval is off. The call
        // comes while the page is still in millimetres, the unit the value was stored in.
        FPreview->SetSystemInterval(systemInterval ? stored.Length("SystemInterval", 20) : 0);
        SetBeamingControls(stored.Int("AutoJoin", 0, 65, 2));
        const int drums = stored.Int("AutoJoinDrum", 0, 64, 4);
        // Below 2 there is no separate grouping for drums. WriteSettings stores 0 for an unticked
        // box, and then the spin control is left as it was.
        CBDrums->setChecked(drums >= 2);
        if (drums >= 2) SEDrums->setValue(drums);
        ApplyBeaming();
        const std::pair<QCheckBox*, const char*> checks[] = {{CBAlignStaves, "VertAlign"},
                                                             {CBAlignLastStaff, "CBAlignLastStaff"},
                                                             {CBAlignMeasures, "HorzAlign"},
                                                             {CBAlignLastPage, "AlignLastPage"}};
        for (const auto& [box, name] : checks) box->setChecked(stored.Bool(name, true));
        // The preview takes its values from the boxes just set and not from the store a second
        // time, so the two cannot differ.
        FPreview->SetSpacingValue(ScoreRec::AlignStaves, CBAlignStaves->isChecked());
        FPreview->SetSpacingValue(ScoreRec::AlignMeasures, CBAlignMeasures->isChecked());
        FPreview->SetSpacingValue(ScoreRec::AlignLastPage, CBAlignLastPage->isChecked());
        FPreview->SetSpacingValue(ScoreRec::AlignLastSystem, CBAlignLastStaff->isChecked());
        CBTurn->setChecked(stored.Bool("Turn", true));
        CBTurnFirst->setChecked(stored.Bool("TurnFirst", false));
        FPreview->Page()->SetTurn(CBTurn->isChecked());
        FPreview->Page()->SetTurnFirst(CBTurnFirst->isChecked());
        // The code is 50 plus the number of measures, and 50 alone means that the count is off.
        SetMeasureCountCode(stored.Int("NoteInterval", 0, 255, 50));
        FPreview->SetNoteSpacing(static_cast<float>(stored.Length("AlignValue", 5, 100)));
        CBPartNames->setChecked(stored.Bool("PartNames", true));
        {
            QSignalBlocker block(CBMetric);
            CBMetric->setCurrentIndex(page.Unit);
        }
        // The list's signal was held back, so the change of unit has to be carried through here,
        // after the lengths and the new row are both in place.
        MetricChanged();
        ApplyMeasureCount();
    }
    EndBuild();
    if (piece) Picker->RebuildFromPiece(*piece);
}

// Replaces the parts of the first piece by the instruments chosen in the picker. It does not go
// through StartBuild, which would throw away the piece itself and reset the tempo and pick-up
// controls.
void TFNewComposition::BuildPartsFromInstruments() {
    TQVPiece* piece = FPreview->GetPieceCount() > 0 ? FPreview->GetPiece(0) : nullptr;
    if (!piece) return;
    ++FBusy;
    PartsTree->BeginRebuild();
    FPreview->BeginUpdate();
    try {
        piece->ClearParts();
        // ClearParts has freed the parts, so the tree must drop its nodes now, before new parts
        // are made and before anything can follow a node to a freed object.
        PartsTree->Reload();
        TQVInstrumentBuild options;
        options.Language = Picker->Language();
        options.Groups = true;
        // The qv:: is needed: inside this member the bare name would find the member itself and
        // not the free function.
        qv::BuildPartsFromInstruments(FHost, *FPreview, *piece, Picker->Chosen(), options);
    } catch (const std::exception&) {
        // The preview shows what was built up to the fault.
    }
    // This is reached after a fault as well, since the handler above swallows it. The update, the
    // busy count and the tree's rebuild are therefore closed on both paths.
    FPreview->EndUpdate();
    --FBusy;
    UpdatePartNames();
    PlaceTitleTexts();
    PartsTree->EndRebuild();
}

// --- title texts and part names -----------------------------------------------------------

void TFNewComposition::PlaceTitleTexts() {
    // Calls during a build are dropped and not queued. The builds call this again themselves once
    // the busy count has come down.
    if (Busy()) return;
    TQVTitleTexts texts;
    texts.Title = Lines(MTitle);
    texts.Composer = Lines(MComposer);
    texts.Poet = Lines(MPoet);
    texts.Copyright = Lines(MCopyright);
    // In mode 1 there is no title page, whatever the box says. Finish tests the same condition,
    // and the two have to agree.
    texts.TitlePage = FMode != 1 && CBTitlePage->isChecked();
    texts.Sizes = FTitleSizes;
    qv::PlaceTitleTexts(FHost, *FPreview, FWindow, texts, Unit());
}

void TFNewComposition::UpdatePartNames(bool force) {
    // The part names live in the first piece, so with none in the preview there is nothing to do.
    // During a build the call is left to the end of that build.
    if (Busy() || FPreview->GetPieceCount() == 0) return;
    TQVPartNames options;
    options.Show = CBPartNames->isChecked();
    options.Fallback = TQVBriefFallback::Blank;
    options.System = 0;
    options.Force = force;
    qv::UpdatePartNames(FHost, *FPreview, *FPreview->GetPiece(0), options);
}

// --- templates ---------------------------------------------------------------------------

void TFNewComposition::FillTemplateList() {
    // Clearing and filling a combo box moves its current row. Blocked signals keep that from being
    // taken for the user's choice of a template.
    QSignalBlocker block(CBTemplates);
    CBTemplates->clear();
    FTemplateFiles.clear();
    // This row has no file behind it, so list row r belongs to FTemplateFiles[r - 1].
    CBTemplates->addItem(QString::fromStdString(Message(9)));
    for (const TQVTemplateEntry& entry : ListScoreTemplates(FHost.UserTemplatesFolder(), FHost.ProgramTemplatesFolder())) {
        CBTemplates->addItem(QString::fromStdString(entry.Name));
        FTemplateFiles.push_back(entry.FileName);
    }
    CBTemplates->setCurrentIndex(0);
    FTemplateRow = 0;
}

// The two failures end differently. A file that cannot be read is reported and gives false, with
// the preview untouched. A record that reads but fails to build gives true, and the preview then
// comes from the stored settings.
bool TFNewComposition::LoadTemplate(const std::string& fileName) {
    TQVScoreTemplate record;
    try {
        record = LoadScoreTemplate(fileName);
    } catch (const std::exception& e) {
        FHost.ShowMessage(windowTitle().toStdString(), e.what(), 0, mbOk);
        return false;
    }
    try {
        ApplyTemplate(record);
    } catch (const std::exception&) {
        // A record that passed the reader builds; should the build still
        // fail, the stored settings give a whole preview again.
        while (FBusy > 0) EndBuild();
        // ReadSettings opens a build of its own. Had the broken one not been closed first, the
        // busy count would stay above zero and the names and titles would never be placed.
        ReadSettings();
    }
    return true;
}

// Builds the score from a template record. Has(n) says whether the record carries field n; a
// control whose field is missing keeps its present value. The values go into the controls first,
// and the calls near the end carry them from there into the preview.
void TFNewComposition::ApplyTemplate(const TQVScoreTemplate& record) {
    TQVPiece* piece = StartBuild(true, 1028, 0, false);
    if (piece) BuildTemplateParts(FHost, *FPreview, *piece, record);
    TQVPage* page = FPreview->Page();
    if (record.Has(4)) ETempo->setValue(std::clamp(record.Tempo, 1, 512));
    // This runs with or without a stored tempo: StartBuild was told to leave the tempo alone, so
    // the new piece takes what the control shows.
    if (piece) piece->SetTempo(ETempo->value());
    if (record.Has(5)) EBeats->setValue(std::clamp(record.Beats, 1, 128));
    if (record.Has(6)) CBBeatValue->setCurrentIndex(std::clamp(record.BeatIndex, 0, 6));
    if (record.Has(7)) CBPickup->setChecked(record.Pickup != 0);
    if (record.Has(8)) EPickupBeats->setValue(std::clamp(record.PickupBeats, 0, 128));
    if (record.Has(9)) CBPickupValue->setCurrentIndex(std::clamp(record.PickupIndex, 0, 5));
    // The unit goes first: the stored positions are in it.
    if (record.Has(24)) {
        QSignalBlocker block(CBMetric);
        CBMetric->setCurrentIndex(std::clamp(record.Metric, 0, 2));
    }
    page->SetMetrix(Unit());
    // Positions are whole numbers, scaled up by the factor: 175 with factor 10 is 17.5 in the
    // record's unit. The clamp works before the division, so a negative value gives 0 and 20000
    // gives 1000.
    auto position = [](int32_t value, double factor) { return std::clamp(value, 0, 10000) / factor; };
    if (record.Has(16)) SetPaperIndex(record.PaperIndex);
    if (record.Has(10)) page->SetDimension(PageDim::Interval, position(record.StaffInterval, 10));
    if (record.Has(12)) SetMeasureCountCode(record.MeasureCode);
    if (record.Has(13)) SetBeamingControls(std::clamp(record.Beaming, 0, 65));
    ApplyBeaming();
    if (record.Has(14)) CBAlignMeasures->setChecked(record.AlignMeasures != 0);
    if (record.Has(15)) CBAlignStaves->setChecked(record.AlignStaves != 0);
    FPreview->SetSpacingValue(ScoreRec::AlignMeasures, CBAlignMeasures->isChecked());
    FPreview->SetSpacingValue(ScoreRec::AlignStaves, CBAlignStaves->isChecked());
    const int32_t margins[4] = {record.LeftMargin, record.TopMargin, record.RightMargin, record.BottomMargin};
    const int dims[4] = {PageDim::LeftMargin, PageDim::TopMargin, PageDim::RightMargin, PageDim::BottomMargin};
    // Fields 17 to 20 are the four margins in the order of the two arrays above, so each margin
    // can be missing without the others.
    for (int i = 0; i < 4; ++i)
        if (record.Has(17 + i)) page->SetDimension(dims[i], position(margins[i], 10));
    if (record.Has(23) && record.Portrait == 1) {
        RBPortrait->setChecked(true);
        page->SetOrientation(TQVPrinterOrientation::poPortrait);
    }
    if (record.Has(22)) {
        page->SetDimension(PageDim::Width, position(record.Width, 10));
        page->SetDimension(PageDim::Height, position(record.Height, 10));
        MatchPaperSize();
    }
    if (record.Has(25)) CBPartNames->setChecked(record.PartNames != 0);
    // The rastrum is the height of a staff, four line spaces, at the final scale. With a line
    // space of 1.75, a rastrum of 7 gives 7 * 100 / 1.75 / 4 = 100 and one of 3.5 gives 50. The
    // tests keep out a zero divisor and a scale that is zero or not finite.
    if (record.Has(27) && std::isfinite(record.Rastrum) && record.Rastrum > 0 && page->LineSpace() > 0)
        FPreview->SetScale(record.Rastrum * 100 / page->LineSpace() / 4);
    // Note spacing is stored in hundredths of the record's unit, not in tenths like the lengths
    // above. Unit() already returns that unit, because the list was set earlier.
    if (record.Has(29))
        FPreview->SetNoteSpacing(static_cast<float>(MetricToTenthsMM(Unit(), position(record.NoteSpacing, 100))));
    ShowLengths();
    // The skeleton was built in plain 4/4, so the record's beats reach the piece only here.
    // PickupClicked is called by hand because setChecked sends no clicked signal.
    UpdateTimeSignature();
    PickupClicked();
    ShowPaperSize();
    ApplyMeasureCount();
    EndBuild();
    if (piece) Picker->RebuildFromPiece(*piece);
}

// The reverse of ApplyTemplate. Each factor has to be the one used there, and the lengths are
// taken in the page's present unit, whose row is stored with them in Metric.
TQVScoreTemplate TFNewComposition::MakeTemplate() const {
    TQVScoreTemplate record;
    const TQVPage* page = FPreview->Page();
    record.Title = Lines(MTitle);
    record.Composer = Lines(MComposer);
    record.Poet = Lines(MPoet);
    if (FPreview->GetPieceCount() > 0) TemplatePartsFromPiece(*FPreview->GetPiece(0), record);
    record.Tempo = ETempo->value();
    record.Beats = EBeats->value();
    record.BeatIndex = CBBeatValue->currentIndex();
    record.Pickup = CBPickup->isChecked() ? 1 : 0;
    record.PickupBeats = EPickupBeats->value();
    record.PickupIndex = CBPickupValue->currentIndex();
    // Rounding matters: 1.15 * 100 comes out just under 115 in floating point, and a plain cast
    // would store 114.
    auto position = [](double value, double factor) { return static_cast<int32_t>(std::lround(value * factor)); };
    record.StaffInterval = position(page->Interval(), 10);
    record.Slider = 100;
    record.MeasureCode = FPreview->Align();
    record.Beaming = BeamingValue();
    record.AlignMeasures = CBAlignMeasures->isChecked();
    record.AlignStaves = CBAlignStaves->isChecked();
    record.PaperIndex = CBPaper->currentIndex();
    record.LeftMargin = position(page->LeftMargin(), 10);
    record.TopMargin = position(page->TopMargin(), 10);
    record.RightMargin = position(page->RightMargin(), 10);
    record.BottomMargin = position(page->BottomMargin(), 10);
    record.Width = position(page->Width(), 10);
    record.Height = position(page->Height(), 10);
    record.Portrait = RBPortrait->isChecked();
    record.Metric = CBMetric->currentIndex();
    record.PartNames = CBPartNames->isChecked();
    // Undoes the scale formula of ApplyTemplate: a line space of 1.75 at scale 100 gives 1.75 * 4
    // * 100 / 100 = 7.
    record.Rastrum = page->LineSpace() * 4 * FPreview->Scale() / 100;
    record.NoteSpacing = position(TenthsMMToMetric(page->Metrix(), FPreview->NoteSpacing()), 100);
    return record;
}

void TFNewComposition::SaveTemplateAs() {
    namespace fs = std::filesystem;
    TFGetName dialog(Store(), this);
    const int selected = CBTemplates->currentIndex();
    // Row 0 is no template, so a name is offered only when one is selected. Keeping that name
    // leads to the question about replacing the file.
    if (selected > 0) dialog.SetName(CBTemplates->itemText(selected).toStdString());
    // A refused name keeps the dialog open and says why.
    dialog.OnAccept = [this, &dialog](const std::string& name) {
        if (IsValidTemplateName(name)) return true;
        FHost.ShowMessage(Message(6), FormatText(Message(16), {"\"" + name + "\""}), 0, mbOk);
        dialog.EName->setFocus();
        return false;
    };
    const int result = ExecDialog(dialog);
    if (result != QDialog::Accepted) return;
    std::string name = dialog.Name();
    // A name typed with the extension keeps one.
    const QString typed = QString::fromStdString(name);
    // Duo.ctf is cut to Duo, because the extension is added again below and the file would
    // otherwise be called Duo.ctf.ctf. The ending is matched in either case.
    if (typed.endsWith(".ctf", Qt::CaseInsensitive)) name = typed.chopped(4).toStdString();
    // The dialog tested the name as it was typed. After the cut it is a different name, and .ctf
    // typed alone leaves nothing, so it is tested again.
    if (!IsValidTemplateName(name)) return;
    const fs::path folder = fs::path(FHost.UserTemplatesFolder());
    const fs::path file = folder / fs::path(name + ".ctf");
    std::error_code error;
    if (fs::exists(file, error) &&
        FHost.ShowMessage(Message(6), FormatText(Message(8), {file.string()}), 1, mbYes | mbNo) != mrYes)
        return;
    fs::create_directories(folder, error);
    SaveScoreTemplate(file.string(), MakeTemplate());
    FillTemplateList();
    // Filling the list has put it back to row 0. The new template is found by its name because its
    // row depends on how the list was filled.
    const int row = CBTemplates->findText(QString::fromStdString(name), Qt::MatchExactly);
    if (row > 0) {
        // Selecting the row must not load the template: the preview already is the score that was
        // just saved.
        QSignalBlocker block(CBTemplates);
        CBTemplates->setCurrentIndex(row);
        FTemplateRow = row;
    }
}

// --- settings and OK -----------------------------------------------------------------------

void TFNewComposition::WriteSettings() {
    TQVSettingsStore* store = Store();
    // Without a store the settings are simply not kept, and OK goes on as usual.
    if (!store) return;
    store->BeginBatch();
    auto integer = [store](const std::string& name, int value) { store->WriteRegInteger(Section, name, value); };
    auto boolean = [store](const std::string& name, bool value) { store->WriteRegBool(Section, name, value); };
    auto real = [store](const std::string& name, double value) { store->WriteRegFloat(Section, name, value); };
    boolean("SizeUse", CBSize->isChecked());
    TQVPiece* piece = FPreview->GetPieceCount() > 0 ? FPreview->GetPiece(0) : nullptr;
    if (piece) {
        // The mark in the piece counts before the controls. With the time signature unticked there
        // is no mark, and the controls are stored so that they come back next time: 3 beats of an
        // eighth are 3 * 256 + 8 = 776.
        if (TQVMark* size = ColumnMark(*piece, 0, itTimeSignature)) {
            integer("Size", size->ValueWord());
            // The mask drops the top bit of the flags and leaves the style number, which
            // ReadSettings accepts from 0 to 2.
            integer("SizeStyle", size->GetViewFlags(TQVViewStyle::vsAll) & 0x7F);
        } else {
            integer("Size", CBBeatValue->currentText().toInt() + EBeats->value() * 256);
            integer("SizeStyle", 0);
        }
        TQVMark* tone = ColumnMark(*piece, 0, itKeySignature);
        integer("Tone", tone ? tone->Value() : 0);
        integer("Tempo", piece->Tempo());
        integer("Auftakt", piece->Pickup());
        boolean("AufTaktUse", CBPickup->isChecked());
        integer("PartCount", piece->GetPartCount());
        TQVTransports* catalog = FHost.TransportCatalog();
        // Nothing is deleted from the store here, so values numbered at or above PartCount may be
        // left over from a larger score.
        for (int n = 0; n < piece->GetPartCount(); ++n) {
            TQVPart* part = piece->GetPart(n);
            const std::string p = std::to_string(n);
            store->WriteRegString(Section, "PartName" + p, part->Name());
            store->WriteRegString(Section, "PartBrief" + p, part->Abbreviation());
            integer("PartTembr" + p, part->Timbre());
            integer("PartState" + p, part->StaffFlags());
            integer("StaffCount" + p, part->GetStaffCount());
            TQVMark* brace = LastBrace(*part);
            integer("Accolade" + p, brace ? brace->Value() : -1);
            int transport = -1;
            if (catalog && !part->Transposition().empty()) {
                std::vector<uint32_t> values;
                // The entries are packed into the catalogue's 32-bit form, since the catalogue is
                // searched by its values and only the position found is stored.
                for (const TQVTransposeEntry& entry : part->Transposition())
                    values.push_back(TranspositionEntry(entry.Tag, entry.Semitones));
                transport = catalog->IndexOfValues(static_cast<int>(values.size()), values.data());
            }
            integer("PartTransport" + p, transport);
            for (int s = 0; s < part->GetStaffCount(); ++s) {
                TQVStaff* staff = part->GetStaff(s);
                const std::string k = p + std::to_string(s);
                TQVMark* clef = StaffClef(*part, s);
                integer("Clef" + k, clef ? clef->Value() : 1);
                integer("LineCount" + k, staff->LineCount());
                integer("Tab" + k, staff->Tablature() ? 1 : 0);
                int own = 0;
                for (int v = 0; v < staff->GetVoiceCount(); ++v) {
                    TQVVoice* voice = staff->GetVoice(v);
                    // A voice that has this staff as its second one belongs to another staff and
                    // is written there. Voices are numbered by own and not by v, so the keys run
                    // on without gaps: if voice 0 is a guest and voice 1 is the staff's own, the
                    // latter gets number 0 and VoiceCount is 1.
                    if (voice->SecondStaff() == staff) continue;
                    const std::string key = k + std::to_string(own++);
                    TQVStaff* second = voice->SecondStaff();
                    // Stored counting from 1, so that 0 can mean no second staff: the staff with
                    // index 1 is written as 2.
                    integer("VoiceStaffIndex" + key, second ? second->StaffIndex() + 1 : 0);
                    integer("VoiceIndex" + key, second ? second->IndexOfVoice(voice) : 0);
                    integer("VoiceTembr" + key, voice->Timbre());
                }
                integer("VoiceCount" + k, own);
            }
        }
    }
    // Page lengths are kept in millimetres whatever the unit.
    TQVPage* page = FPreview->Page();
    {
        // The scope has to last until the final length is read. ReadSettings takes these numbers
        // as millimetres, so reading one outside it would store a value in the user's unit.
        TQVMetrixScope millimetres(*page, TQVMetrix::rmMM);
        real("LeftMargin", page->LeftMargin());
        real("TopMargin", page->TopMargin());
        real("RightMargin", page->RightMargin());
        real("BottomMargin", page->BottomMargin());
        real("Width", page->Width());
        real("Height", page->Height());
        real("Interval", page->Interval());
        real("LineInterval", page->LineSpace());
        real("SystemInterval", FPreview->GetSystemInterval());
    }
    integer("Metric", CBMetric->currentIndex());
    integer("PaperSize", CBPaper->currentIndex());
    boolean("IsSystemInterval", CBSystemInterval->isChecked());
    boolean("Orientation", RBPortrait->isChecked());
    integer("AutoJoin", BeamingValue());
    integer("AutoJoinDrum", CBDrums->isChecked() ? SEDrums->value() : 0);
    boolean("VertAlign", CBAlignStaves->isChecked());
    boolean("HorzAlign", CBAlignMeasures->isChecked());
    boolean("AlignLastPage", CBAlignLastPage->isChecked());
    boolean("CBAlignLastStaff", CBAlignLastStaff->isChecked());
    boolean("Book", false);
    boolean("Turn", CBTurn->isChecked());
    boolean("TurnFirst", CBTurnFirst->isChecked());
    // A count of 4 is stored as 54, and an unticked box as 50. The number in the spin control is
    // then not kept.
    integer("NoteInterval", 50 + (CBMeasureCount->isChecked() ? SEMeasureCount->value() : 0));
    real("AlignValue", FPreview->NoteSpacing());
    boolean("PartNames", CBPartNames->isChecked());
    store->EndBatch();
}

void TFNewComposition::Finish() {
    // The finishing changes come before the settings are written, so what is stored describes the
    // finished score. The dialog is accepted last, so an exception from either step leaves it
    // open.
    FinishNewScore(FHost, *FPreview, FMode != 1 && CBTitlePage->isChecked(), Unit());
    WriteSettings();
    accept();
}

} // namespace qv
