/*
 * Turns stored settings into MIDI import options, and lets the user edit them in a modal dialog
 * before an import. RunImportMIDI builds the dialog, whose constructor fills its controls from
 * StoredImportOptions; after OK, GetOptions reads the controls back into the caller's options. The
 * settings store is shared throughout and must outlive the dialog, since the click handlers and
 * the destructor write to it. Cancel leaves the caller's options alone but does not take back what
 * was already stored. The split key is built from two list indexes here and taken apart again in
 * the constructor, so both formulas must change together.
 */
#include "editor/shell/midiimport.h"

#include "controls/globals/globals.h"
#include "controls/globals/nametables.h"
#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "model/score.h"
#include "playback/dialogs/dialogservices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// Reads and writes share this section name, so changing it would orphan the choices already
// stored.
constexpr const char* Section = "FImportMIDI";

// The quantum of each button, quarter first.
constexpr int Quanta[5] = {128, 64, 32, 16, 8};

// A check box whose every click is written to the settings at once.
QCheckBox* StoredCheckBox(QWidget* parent, const char* name, const char* caption, TQVSettingsStore& store,
                          const char* value, bool checked) {
    auto* box = Named(new QCheckBox(QString::fromLatin1(caption), parent), name);
    box->setChecked(checked);
    // The clicked signal comes from the user and not from setChecked, so showing a stored value
    // does not write it back. The lambda keeps the bare value pointer, so callers must pass a
    // string that lives as long as the box, such as a literal.
    QObject::connect(box, &QCheckBox::clicked, parent,
                     [&store, value](bool checked) { store.WriteRegBool(Section, value, checked); });
    return box;
}

// A stored list index; the default for one the list does not have.
int StoredIndex(const TQVSettingsStore& store, const char* value, int defaultValue, int count) {
    const int index = store.ReadRegInteger(Section, value, defaultValue);
    // Both ends are checked because the settings may hold any integer: with a count of 12, an
    // index of 12 or -1 gives the default.
    return index >= 0 && index < count ? index : defaultValue;
}

} // namespace

TQVMidiImportOptions StoredImportOptions(const TQVSettingsStore& store) {
    TQVMidiImportOptions options;
    const int quantum = store.ReadRegInteger(Section, "Quantize", 32);
    // A quantum that is not in the table, such as 48, is ignored and the options keep the value
    // they were constructed with.
    if (std::find(std::begin(Quanta), std::end(Quanta), quantum) != std::end(Quanta)) options.MIDIQuantize = quantum;
    options.MIDIOneStaff = store.ReadRegBool(Section, "OneStaff", false);
    options.MIDITrackNames = store.ReadRegBool(Section, "TrackNames", false);
    options.MIDITriplet = store.ReadRegBool(Section, "Triplet", true);
    options.MIDIAutoClefs = store.ReadRegBool(Section, "AutoClefs", true);
    options.MIDIHideEmpty = store.ReadRegBool(Section, "HideEmpty", true);
    // Key = note + 12 x octave index + 12. The defaults 0 and 4 give 0 + 48 + 12 = 60; the largest
    // indexes, 11 and 8, give 11 + 96 + 12 = 119.
    options.MIDISplitKey = StoredIndex(store, "SplitPointNote", 0, 12) + 12 * StoredIndex(store, "SplitPointOctave", 4, 9) + 12;
    // Unlike the list indexes, an out-of-range count moves to the nearest bound: 0 becomes 1 and 7
    // becomes 3.
    options.MIDIVoiceCount = std::clamp(store.ReadRegInteger(Section, "VoiceCount", 2), 1, 3);
    options.MIDISmoothing = store.ReadRegBool(Section, "Smoothing", true);
    return options;
}

bool IsMidiImportFile(const std::string& fileName) {
    // Just the text after the last dot counts, in any case: "Song.v2.MID" is accepted, a name
    // without a dot is not. The file itself is not opened.
    const QString suffix = QFileInfo(QString::fromStdString(fileName)).suffix().toLower();
    return suffix == "mid" || suffix == "midi" || suffix == "rmi" || suffix == "kar";
}

// The order matters: the controls are built, then filled with the stored values, and the lists and
// the voice count are connected last, so filling them writes nothing to the store.
TFImportMIDI::TFImportMIDI(TQVSettingsStore& store, QWidget* parent) : QDialog(parent), FStore(store) {
    setObjectName("FImportMIDI");
    setWindowTitle("Import MIDI");
    FLImportMIDI = CreateFormLanguage(this, "FImportMIDI");

    // Quantize: five note buttons of one group.
    auto* quantizeBox = new QGroupBox("Quantize", this);
    quantizeBox->setObjectName("LQuantize");
    auto* notes = new QHBoxLayout(quantizeBox);
    Quantize = new QButtonGroup(this);
    Quantize->setExclusive(true);
    QToolButton** buttons[5] = {&CBNote4, &CBNote8, &CBNote16, &CBNote32, &CBNote64};
    const char* names[5] = {"CBNote4", "CBNote8", "CBNote16", "CBNote32", "CBNote64"};
    const char* captions[5] = {"1/4", "1/8", "1/16", "1/32", "1/64"};
    for (int i = 0; i < 5; ++i) {
        auto* button = Named(new QToolButton(quantizeBox), names[i]);
        button->setText(QString::fromLatin1(captions[i]));
        button->setCheckable(true);
        button->setMinimumWidth(40);
        // The button's id is its index in Quanta; GetQuantize and SetQuantize rely on both having
        // the same order.
        Quantize->addButton(button, i);
        notes->addWidget(button);
        *buttons[i] = button;
    }
    // One button is down from the start, so the exclusive group has a choice even if SetQuantize
    // is given a value it does not know.
    CBNote16->setChecked(true);

    // Split point: pitch name and octave.
    CBSplitPointNote = Named(new QComboBox(this), "CBSplitPointNote");
    for (const std::string& name : PitchNames()) CBSplitPointNote->addItem(QString::fromStdString(name));
    CBSplitPointOctave = Named(new QComboBox(this), "CBSplitPointOctave");
    // The stored and calculated value is the list index, not the number shown: the entry "5" has
    // index 4.
    for (int octave = 1; octave <= 9; ++octave) CBSplitPointOctave->addItem(QString::number(octave));
    EVoiceCount = Named(new QSpinBox(this), "EVoiceCount");
    EVoiceCount->setRange(1, 3);

    const TQVMidiImportOptions stored = StoredImportOptions(FStore);
    CBOneStaff = StoredCheckBox(this, "CBOneStaff", "Only one staff per track", FStore, "OneStaff", stored.MIDIOneStaff);
    CBTrackNames =
        StoredCheckBox(this, "CBTrackNames", "Add track names", FStore, "TrackNames", stored.MIDITrackNames);
    CBTriplet =
        StoredCheckBox(this, "CBTriplet", "Duplet, Triplet, Quadruplet ..", FStore, "Triplet", stored.MIDITriplet);
    CBAutoClefs = StoredCheckBox(this, "CBAutoClefs", "Autoplace cleffs", FStore, "AutoClefs", stored.MIDIAutoClefs);
    CBHideEmptyStaffs =
        StoredCheckBox(this, "CBHideEmptyStaffs", "Hide empty staves", FStore, "HideEmpty", stored.MIDIHideEmpty);
    CBSmoothing = StoredCheckBox(this, "CBSmoothing", "Minimize rests", FStore, "Smoothing", stored.MIDISmoothing);

    BBOk = Named(new QPushButton("&Ok", this), "BBOk");
    BBOk->setDefault(true);
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");

    auto* grid = new QGridLayout;
    auto* splitLabel = Named(new QLabel("Split point", this), "LSplitPoint");
    auto* voicesLabel = Named(new QLabel("Number voices in staff", this), "LVoiceCount");
    grid->addWidget(splitLabel, 0, 0);
    grid->addWidget(CBSplitPointNote, 0, 1);
    grid->addWidget(CBSplitPointOctave, 0, 2);
    grid->addWidget(voicesLabel, 1, 0);
    grid->addWidget(EVoiceCount, 1, 1);
    auto* checks = new QVBoxLayout;
    for (QCheckBox* box : {CBOneStaff, CBTrackNames, CBTriplet, CBAutoClefs, CBHideEmptyStaffs, CBSmoothing})
        checks->addWidget(box);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(BBOk);
    row->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(quantizeBox);
    layout->addLayout(grid);
    layout->addLayout(checks);
    layout->addLayout(row);
    FLImportMIDI->Loaded();

    ApplyFormSkin(this, 0);
    adjustSize();
    // Only the place is taken from the stored bounds.
    RestoreBounds(*this, FStore.ReadRegString(Section, "Bounds", std::string()), false);
    SetQuantize(stored.MIDIQuantize);
    // This undoes the key formula: key 67 less 12 is 55, which gives note index 7 and octave index
    // 4. The key is at least 12 here, so neither index is negative.
    CBSplitPointNote->setCurrentIndex((stored.MIDISplitKey - 12) % 12);
    CBSplitPointOctave->setCurrentIndex((stored.MIDISplitKey - 12) / 12);
    EVoiceCount->setValue(stored.MIDIVoiceCount);
    // The handler for this box reacts to clicks, which setChecked does not cause, so the first
    // state has to be set by hand.
    UpdateSplitEnabled();

    // Changes are written as they happen (after the stored values are shown).
    connect(CBOneStaff, &QCheckBox::clicked, this, [this] { UpdateSplitEnabled(); });
    connect(CBSplitPointNote, &QComboBox::currentIndexChanged, this,
            [this](int index) { FStore.WriteRegInteger(Section, "SplitPointNote", index); });
    connect(CBSplitPointOctave, &QComboBox::currentIndexChanged, this,
            [this](int index) { FStore.WriteRegInteger(Section, "SplitPointOctave", index); });
    connect(EVoiceCount, &QSpinBox::valueChanged, this,
            [this](int value) { FStore.WriteRegInteger(Section, "VoiceCount", value); });
    connect(BBOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(BBCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// This runs after Cancel as well as OK, so the quantum and the window's place are stored either
// way. The child controls still exist at this point, because QWidget's own destructor deletes them
// later.
TFImportMIDI::~TFImportMIDI() {
    FStore.BeginBatch();
    FStore.WriteRegString(Section, "Bounds", WindowBounds(*this));
    FStore.WriteRegInteger(Section, "Quantize", GetQuantize());
    FStore.EndBatch();
}

int TFImportMIDI::GetQuantize() const {
    const int index = Quantize->checkedId();
    // With no button down checkedId is -1, and the finest quantum, 8, is returned instead of
    // reading outside the table.
    return index >= 0 && index < 5 ? Quanta[index] : 8;
}

void TFImportMIDI::SetQuantize(int value) {
    const int* at = std::find(std::begin(Quanta), std::end(Quanta), value);
    // The position in the table is the button's id: 64 is found at index 1, which presses the 1/8
    // button. The group releases the one that was down.
    if (at != std::end(Quanta)) Quantize->button(static_cast<int>(at - std::begin(Quanta)))->setChecked(true);
}

int TFImportMIDI::GetSplitPoint() const {
    // An empty list has index -1, so the result can fall below 12; GetOptions clamps it.
    return CBSplitPointNote->currentIndex() + 12 * CBSplitPointOctave->currentIndex() + 12;
}

void TFImportMIDI::UpdateSplitEnabled() {
    const bool split = !CBOneStaff->isChecked();
    // Disabling keeps the selected entries, so the split point is still passed on by GetOptions
    // and returns unchanged when the box is cleared.
    CBSplitPointNote->setEnabled(split);
    CBSplitPointOctave->setEnabled(split);
}

void TFImportMIDI::GetOptions(TQVMidiImportOptions& options) const {
    options.MIDIQuantize = GetQuantize();
    options.MIDIOneStaff = CBOneStaff->isChecked();
    options.MIDITrackNames = CBTrackNames->isChecked();
    options.MIDITriplet = CBTriplet->isChecked();
    options.MIDIAutoClefs = CBAutoClefs->isChecked();
    options.MIDIHideEmpty = CBHideEmptyStaffs->isChecked();
    // These bounds are the lowest and highest keys the two lists can express. With both lists
    // unselected the sum is -1 - 12 + 12 = -1, which becomes 12.
    options.MIDISplitKey = std::clamp(GetSplitPoint(), 12, 119);
    options.MIDIVoiceCount = EVoiceCount->value();
    options.MIDISmoothing = CBSmoothing->isChecked();
}

bool RunImportMIDI(TQVSettingsStore& store, QWidget* parent, TQVMidiImportOptions& options) {
    TFImportMIDI dialog(store, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The choices must be read while the dialog still exists; on the refused path above the
    // caller's options stay untouched.
    dialog.GetOptions(options);
    return true;
}

} // namespace qv
