/*
 * Edits one part's properties as working values and writes them back together. SetPart loads the
 * controls and fields when the part changes, the choosers and edits then alter those copies, and
 * Apply carries them into the part as one property step with an undo record. WritePartNames runs
 * from Apply when its box is ticked and updates the labels in the first measure. The free
 * functions map between the rows of a transposition list, the catalog and a part's entries, with
 * row 0 as the choice of none.
 */
#include "editor/setup/partproperties.h"

#include "controls/globals/globals.h"
#include "controls/globals/nametables.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/setup/keynames.h"
#include "editor/setup/lengths.h"
#include "editor/setup/propertystep.h"
#include "editor/setup/scorebuild.h"
#include "editor/tools/popups/choosepitch.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/measure.h"
#include "model/musichelpers.h"
#include "model/page.h"
#include "model/part.h"
#include "playback/catalogs/transports.h"
#include "playback/dialogs/choosedevice.h"
#include "playback/dialogs/choosetembr.h"
#include "playback/dialogs/dialogservices.h"
#include "playback/transport/playbackmodule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <exception>

namespace qv {

namespace {

constexpr const char* Section = "FPartProperties";
// The label flag of a part-name label's abbreviation line.
constexpr uint8_t BriefLabelFlag = 0x01;

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

} // namespace

// Asks the host first, then the playback module if there is one, and turns to InstrumentName when
// the name is still empty.
std::string ProgramName(TQVDocumentHost& host, int program) {
    std::string name = host.GetInstrumentName(program);
    if (name.empty())
        if (TQVPlaybackModule* module = host.PlaybackModule()) name = module->GetInstrumentName(program);
    return name.empty() ? InstrumentName(program) : name;
}

// --- the transposition list ---------------------------------------------------------------------

void FillTransportList(QComboBox& list, const TQVTransports* catalog, const std::string& noneText) {
    // Row 0 holds the none text and catalog entry i lands on row i + 1, an offset that
    // TransportRow and TransportEntries rely on. The shift in the caption comes from an entry's
    // first value, or is 0 if it has none. Without a catalog the list keeps just row 0.
    list.clear();
    list.addItem(QString::fromStdString(noneText));
    for (int i = 0; catalog && i < catalog->GetCount(); ++i) {
        const TQVTransportDescription* entry = catalog->Get(i);
        const int shift = entry->Values.empty() ? 0 : TranspositionSemitones(entry->Values.front());
        list.addItem(QString::fromStdString(entry->Name + FormatTransport(shift)));
    }
    list.setCurrentIndex(0);
}

// Packs the part's entries into catalog values and looks for an entry that holds them. Adding 1
// skips the none row: index 2 selects row 3, and an index of -1 gives row 0, the same as an empty
// transposition.
int TransportRow(const TQVTransports* catalog, const TQVTransposition& entries) {
    if (!catalog || entries.empty()) return 0;
    std::vector<uint32_t> values;
    for (const TQVTransposeEntry& e : entries) values.push_back(TranspositionEntry(e.Tag, e.Semitones));
    return catalog->IndexOfValues(static_cast<int>(values.size()), values.data()) + 1;
}

// The way back from a row: row 0, a row of -1 and a missing catalog all give an empty
// transposition. The low 16 bits of each value become the signed tag, so 0xFFFF there gives tag
// -1.
TQVTransposition TransportEntries(const TQVTransports* catalog, int row) {
    TQVTransposition entries;
    const TQVTransportDescription* entry = catalog && row >= 1 ? catalog->Get(row - 1) : nullptr;
    if (!entry) return entries;
    for (uint32_t value : entry->Values)
        entries.push_back({static_cast<int16_t>(value & 0xFFFF), TranspositionSemitones(value)});
    return entries;
}

// --- the form --------------------------------------------------------------------------------------

TFPartProperties::TFPartProperties(TQVDocumentHost& host, QWidget* parent)
    : TFPropertyDialog(host, Section, "PartProp", "PartProperties", parent) {
    setWindowTitle("Part properties");
    TECFormLanguage* language = CreateFormLanguage(this, Section);

    EName = Named(new QLineEdit(this), "EName");
    EBrief = Named(new QLineEdit(this), "EBrief");
    CBPartNames = Named(new QCheckBox("Change part names in the score", this), "CBPartNames");
    EInstrument = Named(new QLineEdit(this), "EInstrument");
    EInstrument->setReadOnly(true);
    SBInstrument = Named(new QToolButton(this), "SBInstrument");
    SBInstrument->setText("...");
    CBTransport = Named(new QComboBox(this), "CBTransport");
    EChannel = Named(new QLineEdit(this), "EChannel");
    SBChannel = Named(new QToolButton(this), "SBChannel");
    SBChannel->setText("...");
    CBVolume = Named(new QCheckBox("Volume", this), "CBVolume");
    TBVolume = MakeSoundBar(this, "TBVolume");
    LVolumeValue = Named(new QLabel(this), "LVolumeValue");
    CBPan = Named(new QCheckBox("Pan", this), "CBPan");
    TBPan = MakeSoundBar(this, "TBPan");
    LPanValue = Named(new QLabel(this), "LPanValue");
    CBRange = Named(new QCheckBox("Rage of instrument. Top", this), "CBRange");
    ETopRange = Named(new QComboBox(this), "ETopRange");
    EBottomRange = Named(new QComboBox(this), "EBottomRange");
    SBTopRange = Named(new QToolButton(this), "SBTopRange");
    SBTopRange->setText("...");
    SBBottomRange = Named(new QToolButton(this), "SBBottomRange");
    SBBottomRange->setText("...");
    CBMute = Named(new QCheckBox("Mute", this), "CBMute");
    CBVisible = Named(new QCheckBox("Visible", this), "CBVisible");
    CBSynchronization = Named(new QCheckBox("Synchronization staffs", this), "CBSynchronization");
    CBStaffInterval = Named(new QCheckBox("Staff interval", this), "CBStaffInterval");
    EInterval = Named(new QLineEdit(this), "EInterval");
    UDInterval = Named(new QSpinBox(this), "UDInterval");
    UDInterval->setRange(0, 10000);
    UDInterval->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    UDInterval->setFixedWidth(18);
    GBActivePart = Named(new QGroupBox(" Active part mode ", this), "GBActivePart");
    CBSeparateVoices = Named(new QCheckBox("Separate voices", GBActivePart), "CBSeparateVoices");
    CBAllVoice = Named(new QCheckBox("One voice into all voices", GBActivePart), "CBAllVoice");
    // Hidden, yet SetPart loads it and Apply reads it, so the part's mode bit of value 4 survives
    // an edit here.
    CBseparateChord = Named(new QCheckBox("Separate chord ", GBActivePart), "CBseparateChord");
    CBseparateChord->hide();
    CBSeparatePauses = Named(new QCheckBox("Separate rests in different voices", GBActivePart), "CBSeparatePauses");
    // Also hidden: it carries the part's VST name from SetPart to Apply.
    EVST = Named(new QLineEdit(this), "EVST");
    EVST->hide();
    BBOk = Named(new QPushButton("&Ok", this), "BBOk");
    BBApply = Named(new QPushButton("Apply", this), "BBApply");
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    BBHelp = Named(new QPushButton("Help", this), "BBHelp");
    // Push buttons in a QDialog are auto-default, so Enter in an edit could otherwise press one of
    // them.
    for (QPushButton* b : {BBOk, BBApply, BBCancel, BBHelp}) b->setAutoDefault(false);

    // Layout.
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(Named(new QLabel("Name", this), "LName"), row, 0);
    grid->addWidget(EName, row++, 1, 1, 3);
    grid->addWidget(Named(new QLabel("Abbr.", this), "LBrief"), row, 0);
    grid->addWidget(EBrief, row++, 1, 1, 3);
    grid->addWidget(CBPartNames, row++, 1, 1, 3);
    grid->addWidget(Named(new QLabel("Timbre", this), "LInstrument"), row, 0);
    grid->addWidget(EInstrument, row, 1, 1, 2);
    grid->addWidget(SBInstrument, row++, 3);
    grid->addWidget(Named(new QLabel("Transposition", this), "LTransport"), row, 0);
    grid->addWidget(CBTransport, row++, 1, 1, 3);
    grid->addWidget(Named(new QLabel("Channel", this), "LChannel"), row, 0);
    grid->addWidget(EChannel, row, 1, 1, 2);
    grid->addWidget(SBChannel, row++, 3);
    grid->addWidget(CBVolume, row, 0);
    grid->addWidget(TBVolume, row, 1, 1, 2);
    grid->addWidget(LVolumeValue, row++, 3);
    grid->addWidget(CBPan, row, 0);
    grid->addWidget(TBPan, row, 1, 1, 2);
    grid->addWidget(LPanValue, row++, 3);
    grid->addWidget(CBRange, row, 0, 1, 2);
    grid->addWidget(ETopRange, row, 2);
    grid->addWidget(SBTopRange, row++, 3);
    grid->addWidget(Named(new QLabel("Bottom", this), "LBottom"), row, 1);
    grid->addWidget(EBottomRange, row, 2);
    grid->addWidget(SBBottomRange, row++, 3);
    auto* interval = new QHBoxLayout;
    interval->addWidget(CBStaffInterval);
    interval->addWidget(EInterval);
    interval->addWidget(UDInterval);
    grid->addLayout(interval, row++, 0, 1, 4);
    auto* flags = new QHBoxLayout;
    flags->addWidget(CBMute);
    flags->addWidget(CBVisible);
    flags->addWidget(CBSynchronization);
    grid->addLayout(flags, row++, 0, 1, 4);
    auto* modes = new QVBoxLayout(GBActivePart);
    modes->addWidget(CBSeparateVoices);
    modes->addWidget(CBAllVoice);
    modes->addWidget(CBseparateChord);
    modes->addWidget(CBSeparatePauses);
    grid->addWidget(GBActivePart, row++, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {BBOk, BBApply, BBCancel, BBHelp}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Lists.
    FillTransportList(*CBTransport, FHost.TransportCatalog(), LanguageString(Section, 0));
    // Row n of these lists is range value n, so SetPart and Apply use the row index as the value
    // itself.
    ETopRange->addItems(RangeKeyNames());
    EBottomRange->addItems(RangeKeyNames());
    CBPartNames->setChecked(false);

    // Handlers.
    connect(EName, &QLineEdit::textEdited, this, [this] { CBPartNames->setChecked(true); });
    // textEdited fires for typing and not for setText, so loading a part in SetPart does not tick
    // the box.
    connect(EBrief, &QLineEdit::textEdited, this, [this] { CBPartNames->setChecked(true); });
    // activated likewise answers to a user's pick alone, which lets Apply tell a chosen row from
    // one set by SetPart.
    connect(CBTransport, &QComboBox::activated, this, [this] { FTransportTouched = true; });
    connect(EChannel, &QLineEdit::editingFinished, this, [this] { CommitChannel(); });
    connect(TBVolume, &QSlider::valueChanged, this, [this](int v) { LVolumeValue->setNum(v); });
    connect(TBPan, &QSlider::valueChanged, this, [this](int v) { LPanValue->setNum(v); });
    connect(CBRange, &QCheckBox::clicked, this, [this] { RangeEnabled(); });
    connect(SBInstrument, &QToolButton::clicked, this, Guarded([this] { SBInstrumentClick(); }));
    connect(SBChannel, &QToolButton::clicked, this, Guarded([this] { SBChannelClick(); }));
    // The top range counts octaves from 0 at its third button; the bottom keeps the plain numbering.
    connect(SBTopRange, &QToolButton::clicked, this, Guarded([this] { RangePitchClick(ETopRange, SBTopRange, 1); }));
    connect(SBBottomRange, &QToolButton::clicked, this,
            Guarded([this] { RangePitchClick(EBottomRange, SBBottomRange, 0); }));
    connect(BBApply, &QPushButton::clicked, this, Guarded([this] { Apply(); }));
    // accept comes after Apply, so an exception there skips it and the dialog is not closed as
    // accepted.
    connect(BBOk, &QPushButton::clicked, this, Guarded([this] {
                Apply();
                accept();
            }));
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBHelp, &QPushButton::clicked, this, [] { ShowHelpTopic("PartProp"); });

    // The staff interval: the working value in the page unit.
    FIntervalEdit = new TQVLengthEdit(EInterval, UDInterval, this);
    FIntervalEdit->Get = [this] { return FInterval; };
    FIntervalEdit->Set = [this](double value) { FInterval = value; };
    // Looked up at each call because the part is set after construction; millimetres serve until
    // there is a part with a score.
    FIntervalEdit->Metrix = [this] {
        return FPart && FPart->Score() ? FPart->Score()->SecondPage()->Metrix() : TQVMetrix::rmMM;
    };
    // Stepping or changing the interval ticks the box, because Apply writes 0 while the box is
    // clear.
    FIntervalEdit->BeforeStep = [this] { CBStaffInterval->setChecked(true); };
    FIntervalEdit->Changed = [this] { CBStaffInterval->setChecked(true); };

    resize(440, 500);
    language->Loaded();
    FinishForm();
}

void TFPartProperties::SetProgram(int program) {
    FProgram = static_cast<uint8_t>(program);
    EInstrument->setText(QString::fromStdString(ProgramName(FHost, FProgram)));
}

// Reloads the controls just when the part differs, so a second call with the same part keeps
// unsaved edits but clears the part-names box. A null part is remembered while the controls stay
// as they stand; Apply then does nothing.
void TFPartProperties::SetPart(TQVPart* part) {
    if (part != FPart) {
        FPart = part;
        if (!part) return;
        EName->setText(QString::fromStdString(part->Name()));
        EBrief->setText(QString::fromStdString(part->Abbreviation()));
        FBank = part->InstrumentId();
        SetProgram(part->Timbre());
        EVST->setText(QString::fromStdString(part->VSTName()));
        FDeviceRow = part->PlayDevice();
        FChannel = part->Channel();
        EChannel->setText(QString::number(FChannel));
        ShowSound(part->Volume(), CBVolume, TBVolume, LVolumeValue);
        ShowSound(part->Pan(), CBPan, TBPan, LPanValue);
        // A top of 0 stands for no range, which is also what Apply writes when the box is clear.
        CBRange->setChecked(part->RangeTop() != 0);
        // Values from 128 up have no row and show as no selection, which Apply stores as 255.
        ETopRange->setCurrentIndex(part->RangeTop() < 128 ? part->RangeTop() : -1);
        EBottomRange->setCurrentIndex(part->RangeBottom() < 128 ? part->RangeBottom() : -1);
        CBMute->setChecked(part->Mute());
        CBVisible->setChecked(part->Visible());
        CBSynchronization->setChecked((part->StaffFlags() & 0x10) != 0);
        // One bit per box, with the values 1, 2, 4 and 8: a mode of 9 ticks separate voices and
        // separate rests.
        const uint8_t modes = part->ActivePartMode();
        CBSeparateVoices->setChecked(modes & 1);
        CBAllVoice->setChecked(modes & 2);
        CBseparateChord->setChecked(modes & 4);
        CBSeparatePauses->setChecked(modes & 8);
        // An empty transposition and one that is not found both show as row 0. Clearing the
        // touched mark afterwards keeps Apply from taking that row as a wish for none.
        CBTransport->setCurrentIndex(TransportRow(FHost.TransportCatalog(), part->Transposition()));
        FTransportTouched = false;
        const double own = part->GetStaffInterval();
        CBStaffInterval->setChecked(own != 0);
        TQVScore* score = part->Score();
        // An own interval of 0 means that the part has none: the edit then starts from the second
        // page's interval while the box stays clear.
        FInterval = own != 0 ? own : score ? score->SecondPage()->GetDimension(PageDim::Interval) : 0;
        FIntervalEdit->Show();
    }
    if (!FPart) return;
    // setChecked does not emit clicked, so the range controls are brought in line with the box
    // here.
    RangeEnabled();
    CBPartNames->setChecked(false);
}

void TFPartProperties::RangeEnabled() {
    for (QWidget* control : std::initializer_list<QWidget*>{ETopRange, EBottomRange, SBTopRange, SBBottomRange})
        control->setEnabled(CBRange->isChecked());
}

// The list and its button together form the area handed to the chooser, and no selection (-1)
// starts it at pitch 0. The pick arrives through a callback, so the QPointer drops it if the list
// is gone by then.
void TFPartProperties::RangePitchClick(QComboBox* editor, QToolButton* button, int numbering) {
    const QRect area = editor->geometry().united(button->geometry());
    OpenPitchChooser(this, area, std::max(editor->currentIndex(), 0), numbering,
                     [editor = QPointer<QComboBox>(editor)](int pitch) {
                         if (editor) editor->setCurrentIndex(std::clamp(pitch, 0, 127));
                     });
}

// Takes 0 to 15 into FChannel. Other text, such as 16 or an empty edit, is replaced by the last
// good channel, so FChannel stays usable even for callers that ignore the result.
bool TFPartProperties::CommitChannel() {
    bool ok = false;
    const int typed = EChannel->text().trimmed().toInt(&ok);
    if (ok && typed >= 0 && typed <= 15) {
        FChannel = typed;
        return true;
    }
    EChannel->setText(QString::number(FChannel));
    return false;
}

// The chooser starts from the working program and bank. On acceptance, a program below 0 leaves
// both as they were; one above 127 becomes 0 but still takes the chooser's bank.
void TFPartProperties::SBInstrumentClick() {
    TFChooseTembr chooser(false, this);
    chooser.SetTembr(FProgram);
    chooser.SetBank(FBank);
    if (DialogServices().Exec(chooser) != QDialog::Accepted) return;
    const int program = chooser.GetTembr();
    if (program < 0) return;
    FBank = static_cast<uint16_t>(chooser.GetBank());
    SetProgram(program > 127 ? 0 : program);
}

void TFPartProperties::SBChannelClick() {
    TQVPlaybackModule* module = FHost.PlaybackModule();
    if (!module) return;
    // By default a tool button takes no focus on a click, so editingFinished may not have run and
    // the typed channel is committed here.
    CommitChannel();
    TFChooseDevice chooser(*module, this);
    chooser.SetPlayDevice(module->OutputDevice());
    chooser.SetDeviceRow(FDeviceRow);
    chooser.SetChannel(FChannel);
    chooser.SetScore(FPart ? FPart->Score() : nullptr);
    if (DialogServices().Exec(chooser) != QDialog::Accepted) return;
    FDeviceRow = static_cast<int16_t>(chooser.GetDeviceRow());
    const int channel = chooser.GetChannel();
    // A result outside 0 to 15 keeps the old channel, while the device row is taken either way.
    if (channel >= 0 && channel <= 15) FChannel = channel;
    EChannel->setText(QString::number(FChannel));
}

void TFPartProperties::Apply() {
    TQVPart* part = FPart;
    TQVScore* score = part ? part->Score() : nullptr;
    if (!score) return;
    CommitChannel();
    // The setters run inside the step's callback, and the undo record it hands over is passed on
    // to SetTransposition and WritePartNames.
    RunPropertyStep(*score, ObjectKind::Part, part, [&](TQVUndoRecord* record) {
        // The name and abbreviation have to be set before WritePartNames runs, since it reads its
        // texts from the part.
        part->SetName(EName->text().toStdString());
        part->SetAbbreviation(EBrief->text().toStdString());
        part->SetTimbre(FProgram);
        part->SetInstrumentId(FBank);
        part->SetVSTName(EVST->text().toStdString());
        part->SetPlayDevice(FDeviceRow);
        part->SetChannel(static_cast<uint8_t>(FChannel));
        part->SetVolume(SoundValue(CBVolume, TBVolume));
        part->SetPan(SoundValue(CBPan, TBPan));
        part->SetMute(CBMute->isChecked());
        part->SetVisible(CBVisible->isChecked());
        // Replaces bit 0x10 and keeps the other staff flags: 0x13 with the box cleared becomes
        // 0x03.
        part->SetStaffFlags(static_cast<uint8_t>((part->StaffFlags() & ~0x10) |
                                                 (CBSynchronization->isChecked() ? 0x10 : 0)));
        part->SetActivePartMode(static_cast<uint8_t>((CBSeparateVoices->isChecked() ? 1 : 0) |
                                                     (CBAllVoice->isChecked() ? 2 : 0) |
                                                     (CBseparateChord->isChecked() ? 4 : 0) |
                                                     (CBSeparatePauses->isChecked() ? 8 : 0)));
        // An untouched list keeps the part's own transposition, also one the
        // catalog does not hold.
        if (FTransportTouched) {
            const TQVTransposition entries = TransportEntries(FHost.TransportCatalog(), CBTransport->currentIndex());
            if (entries != part->Transposition()) part->SetTransposition(entries, record);
        }
        // Writing 0 removes the part's own interval. FInterval keeps the shown value, so ticking
        // the box and applying again brings it back.
        part->SetStaffInterval(CBStaffInterval->isChecked() ? FInterval : 0);
        const int top = ETopRange->currentIndex();
        const int bottom = EBottomRange->currentIndex();
        part->SetRangeTop(top >= 0 ? static_cast<uint8_t>(top) : 255);
        part->SetRangeBottom(bottom >= 0 ? static_cast<uint8_t>(bottom) : 255);
        // Comes after the rows are stored so that 0 overrides the top; the chosen bottom is kept
        // although the range is off.
        if (!CBRange->isChecked()) part->SetRangeTop(0);
        // WritePartNames works on measure 0, so a part without measures is passed over.
        if (CBPartNames->isChecked() && part->GetMeasureCount() > 0) WritePartNames(record);
    });
}

// The name and abbreviation labels of the part's first measure: the last of
// each kind gets the new text; a missing one is made with style 10's font.
void TFPartProperties::WritePartNames(TQVUndoRecord* record) {
    // Relies on Apply having checked the score and the measure count and having set the names. A
    // blank name or abbreviation leaves its label alone instead of emptying it, and with both
    // blank nothing is saved or laid out.
    TQVPart* part = FPart;
    TQVScore* score = part->Score();
    TQVMeasure* measure = part->GetMeasure(0);
    const bool name = !IsBlank(EName->text());
    const bool brief = !IsBlank(EBrief->text());
    if (!name && !brief) return;
    // Saved before a label is changed or made, as the record has to hold the old state.
    score->UndoSaveMeasure(record, measure, -1);
    TQVLyric* labels[2] = {nullptr, nullptr};
    for (int i = 0; i < measure->GetItemCount(); ++i) {
        if (measure->GetItem(i)->ItemType() != itPartName) continue;
        auto* label = dynamic_cast<TQVLyric*>(measure->GetItem(i));
        if (!label) continue;
        // Slot 0 is the name and slot 1 the abbreviation, the order that texts and wanted share
        // below.
        labels[(label->Data().U8(LyricRec::ViewFlags) & BriefLabelFlag) ? 1 : 0] = label;
    }
    TQVPresentation p;
    FHost.GetPresentation(SetupStyle::PartName, false, 0, 0, p);
    // dynamic_cast gives null for a null or differently typed style item, and both cases lead to
    // the plain font fields of the presentation.
    const auto* style = dynamic_cast<const TQVLyric*>(p.StyleItem);
    const bool styled = style && p.UseFontStyle;
    const std::string texts[2] = {part->Name(), part->Abbreviation()};
    const bool wanted[2] = {name, brief};
    for (int k = 0; k < 2; ++k) {
        if (!wanted[k]) continue;
        TQVLyric* label = labels[k];
        // Font and flag are set up for new labels alone; a label that was found keeps its own look
        // and just gets new words.
        if (!label) {
            TQVItem* item = CreateItem(itPartName, measure);
            label = dynamic_cast<TQVLyric*>(item);
            if (!label) {
                delete item;
                continue;
            }
            if (styled) {
                // Text holds the font name in these labels, as the other branch shows; the visible
                // words go into Lines.
                label->Text = style->Text;
                label->Data().SetU8(LyricRec::FontStyle, style->Data().U8(LyricRec::FontStyle));
                // The style's size is scaled by the score in percent and rounded to a whole
                // number: 24 at a scale of 50 gives 12. The presentation's own size below is taken
                // unscaled.
                label->SetFontSize(static_cast<float>(std::lround(score->Scale() * style->FontSize() / 100)));
            } else {
                label->Text = p.FontName;
                label->Data().SetU8(LyricRec::FontStyle, p.FontStyle);
                label->SetFontSize(p.FontSize);
            }
            // Sets the flag for the abbreviation and clears it for the name, keeping the other
            // bits, so the search above sorts the label into the right slot next time.
            label->Data().SetU8(LyricRec::ViewFlags,
                                static_cast<uint8_t>((label->Data().U8(LyricRec::ViewFlags) & ~BriefLabelFlag) |
                                                     (k == 1 ? BriefLabelFlag : 0)));
        }
        label->ClearLines();
        label->Lines.push_back(texts[k]);
        label->ResetNameOffset();
        // Measured again: the system start makes room for the new text.
        label->Data().SetU16(LyricRec::WidthCache, 0);
        label->Data().SetU16(LyricRec::HeightCache, 0);
    }
    // From the first page: the names stand at the start of every system.
    score->Relayout(0, -1, -1);
    score->InvalidateViews();
}

} // namespace qv
