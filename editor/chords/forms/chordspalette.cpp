// The Chords palette: its buttons, the chord they build, the keys, the
// insertion at the cursor and the following of the cursor.
#include "editor/chords/forms/chordspalette.h"

#include "controls/buttons/charbutton.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editing/chordnaming.h"
#include "editing/editing.h"
#include "editor/chords/chordtokens.h"
#include "editor/chords/forms/guitarkindpopup.h"
#include "editor/chords/forms/modechooser.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "model/chord.h"
#include "model/item.h"
#include "model/mark.h"
#include "model/noteletters.h"
#include "model/score.h"
#include "model/types.h"
#include "scorewindow/window.h"

#include <QFrame>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <exception>

namespace qv {

namespace {

// Everything ReadInt and WriteInt touch lies under this section. The one exception is the column
// or row choice, ButtonAlign, which is read and written under FormSection.
constexpr const char* Section = "Chords";
constexpr const char* FormSection = "FChords";
constexpr int StyleChord = 38;
constexpr int LibraryGroup = 30;
constexpr int LibraryButtonWidth = 57, LibraryButtonHeight = 18;

// The palette's background (15855340: a light blue-grey as BGR).
const QColor PaletteColor(0xEC, 0xEF, 0xF1);

// This table and the three that follow it share one index with FAlter: 0 is the fifth, 1 the
// seventh, 2 the ninth, 3 the eleventh and 4 the thirteenth. A change of order in one of them must
// be made in all, or a button would write another degree's byte or setting.
const char* const AlterationButtons[5] = {"CBChordAdd5", "CBChordAdd7", "CBChordAdd9", "CBChordAdd11",
                                           "CBChordAdd13"};
const char* const AlterationSettings[5] = {"ChordAdd5", "ChordAdd7", "ChordAdd9", "ChordAdd11", "ChordAdd13"};
const int AlterationDegrees[5] = {5, 7, 9, 11, 13};
// Each value is the part's kind in the high four bits, with the low four left free for the
// alteration. The kinds are 9, 11, 12, 13 and 14, so 10 is skipped, and ShowChordFromBytes has to
// treat the fifth apart from the rest.
const uint8_t AlterationKinds[5] = {144, 176, 192, 208, 224};
// The position in this list is what gets stored, both as the setting and in the low bits of the
// chord byte (32 plus the position). Reordering the texts would change what saved chords and
// settings mean. The same holds for the major and omit texts.
const char* const MinorTexts[3] = {"m", "mi", "min"};
const char* const MajorTexts[2] = {"maj", "M"};
const char* const OmitTexts[4] = {"omit3", "omit5", "no3", "no5"};

// The chord-building buttons that a release lets go (not No chord, Frame
// name, the root letter or the extension).
const char* const ReleasedButtons[] = {"CBChordDiesis", "CBChordBemol", "CBChordMinor", "CBChordMajor",
                                       "CBChordSus",    "CBChordSus4",  "CBChordOmit",  "CBChordAug",
                                       "CBChordAdd",    "CBChordBracket", "CBChordPlace", "CBChordAdd5",
                                       "CBChordAdd7",   "CBChordAdd9",  "CBChordAdd11", "CBChordAdd13",
                                       "CBChordNote1",  "CBChordDiesis1", "CBChordBemol1"};

// An out-of-range value is replaced by the fallback, not pulled to the nearest limit: Bounded(9,
// 0, 5, 0) gives 0, not 5. The fallback itself is not checked.
int Bounded(int value, int low, int high, int fallback) { return value < low || value > high ? fallback : value; }

// The semitone of a letter above C.
constexpr int LetterSemitones[7] = {0, 2, 4, 5, 7, 9, 11};

// Callers hand over a buffer of full size and then use the count they get back. Slots past that
// count are not part of the chord.
std::vector<TQVEditing::TChordNote> ToneBuffer() { return std::vector<TQVEditing::TChordNote>(ChordToneCount); }

} // namespace

// --- the host's default insertion tool --------------------------------------------------------

void TQVChordsHost::SetInsertItem(uint8_t kind, const std::function<void(TQVItem*)>& init) {
    // Sets the tool item in each notation window of the active score. It does nothing while there
    // is no editor or no score, so the choice has to be applied again once one is there.
    TFFileEditor* editor = ActiveEditor();
    if (!editor || !editor->QVScore) return;
    for (int i = 0; i < editor->QVScore->GetWindowCount(); ++i) {
        auto* window = dynamic_cast<TQVWindow*>(editor->QVScore->GetWindow(i));
        if (!window) continue;
        // An empty init means "no tool": kind 0 is passed whatever kind the caller gave. With an
        // init, the callback runs once per window on that window's own item, so it must set the
        // item up fully each time.
        TQVItem* item = window->SetToolItem(init ? kind : 0);
        if (init) init(item);
    }
}

// --- texts ------------------------------------------------------------------------------------

const char* TFChords::ExtensionText(int extension) {
    // The argument is the position in the list, not the degree itself: 3 gives "9". A position
    // outside 0 to 5 gives "5".
    static const char* const Texts[6] = {"5", "6", "7", "9", "11", "13"};
    return Texts[Bounded(extension, 0, 5, 0)];
}

// The degree is again an index from 0 to 4. Value 1 raises, 2 lowers, and anything else gives the
// bare number. For example degree 2, value 2, notation 2 gives "b9", while notation 0 gives "9-".
std::string TFChords::AlterationText(int degree, int value, int notation) {
    const std::string number = std::to_string(AlterationDegrees[Bounded(degree, 0, 4, 0)]);
    if (value != 1 && value != 2) return number;
    const bool raised = value == 1;
    switch (Bounded(notation, 0, 3, 0)) {
    case 0: return number + (raised ? "+" : "-");
    case 1: return (raised ? "+" : "-") + number;
    case 2: return (raised ? "#" : "b") + number;
    default: return (raised ? "aug" : "dim") + number;
    }
}

// --- creation ---------------------------------------------------------------------------------

TFChords::TFChords(TQVChordsHost& host, QWidget* parent) : QWidget(parent), FHost(host) {
    setObjectName("FChords");
    setWindowTitle("Chords");
    setMinimumSize(80, 10);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, PaletteColor);
    setPalette(colours);
    FLibrary = std::make_unique<TQVChordLibrary>(FHost.ChordFolders());
    // The callback rebuilds buttons inside PChords, which CreateButtons makes just below, so the
    // library must not report a change before that.
    FLibrary->OnChanged = [this] { RebuildChordButtons(); };
    // The order matters: ReadSettings presses buttons and writes captions, so they must exist, and
    // ArrangeButtons needs the mode and the alignment that ReadSettings has set.
    CreateButtons();
    ReadSettings();
    ArrangeButtons();
}

TFChords::~TFChords() {
    // The library is unhooked first so that nothing it does while being destroyed can rebuild
    // buttons in a half-destroyed palette. The two popups hold callbacks that capture this object,
    // so they go while its members still exist.
    if (FLibrary) FLibrary->OnChanged = nullptr;
    if (FModeChooser) delete FModeChooser.data();
    if (FGuitarName) delete FGuitarName.data();
}

// Makes a flat button and registers it in FButtons, through which the rest of the class reaches it
// by name. Names must be unique, since a second button of the same name would take the first one's
// entry.
TECCharButton* TFChords::MakeButton(QWidget* parent, const std::string& name, const std::string& caption,
                                    const std::string& hint, int group, int width, int height) {
    auto* button = new TECCharButton(parent);
    button->setObjectName(QString::fromStdString(name));
    button->SetCaption(caption);
    button->setToolTip(QString::fromStdString(hint));
    button->SetFlat(true);
    // Group 0 is a plain push button. A grouped button keeps its pressed state, and allowing all
    // up lets the user release it again without pressing another of its group.
    if (group != 0) {
        button->SetGroupIndex(group);
        button->SetAllowAllUp(true);
    }
    button->resize(width, height);
    FButtons[name] = button;
    return button;
}

void TFChords::CreateButtons() {
    SPChords = new QScrollArea(this);
    SPChords->setObjectName("SPChords");
    SPChords->setFrameShape(QFrame::NoFrame);
    // The inner widget is not stretched to the view, because ArrangeButtons and
    // PlaceLibraryButtons give it its size themselves. The scroll bars depend on that size.
    SPChords->setWidgetResizable(false);
    auto* inner = new QWidget;
    inner->setObjectName("SPChordsClient");
    SPChords->setWidget(inner);
    SPChords->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);

    // The tool buttons of the client panel.
    struct TDef {
        const char* Name;
        const char* Caption;
        const char* Hint;
        int Group;
        int Width;
    };
    // Several of these buttons share one place: Point with Remove, Quick with Multiple, the three
    // mode captions with each other, and Guitar, N.C. and Duration. ShowModeButtons decides which
    // of them is seen.
    const TDef tools[] = {
        {"CBPoint", "Point", "Point <Q>", 1, 40},
        {"CBRemoveChord", "Remove", "Remove chord", 0, 40},
        {"CBQuick", "Quick", "Quick input <W>", 0, 40},
        {"CBMultiply", "Multiple", "Multiple input <W>", 0, 40},
        {"CBDefChordAddition", "Xm", "Text chord addition <R>", 0, 56},
        {"CBChordAddition", "Notes", "Chord addition <R>", 0, 56},
        {"CBFrameAddition", "Frame", "Frame addition <R>", 0, 56},
        {"CBChordMode", "", "Mode", 0, 12},
        {"CBGuitarKind", "Guitar", "Guitar kind", 0, 56},
        {"CBNoChord", "N.C.", "No chord", 20, 56},
        {"CBChordDuration", "", "Duration", 0, 56},
        {"CBChordNote", "C", "Note <N>", 0, 36},
        {"CBChordDiesis", "#", "Sharp (Diesis) <D>", 2, 20},
        {"CBChordBase", "5", "Base <M>", 0, 36},
        {"CBChordBemol", "b", "Flat (Bemol) <B>", 2, 20},
    };
    // The glyph buttons' groups work among the buttons of one parent, which
    // must hold nothing else: the buttons have panels of their own.
    PButtons = new QWidget(this);
    PButtons->setObjectName("PButtons");
    for (const TDef& d : tools) MakeButton(PButtons, d.Name, d.Caption, d.Hint, d.Group, d.Width, 18);
    Button("CBPoint")->SetAllowAllUp(true);
    Button("CBChordNote")->SetDropWidth(12);
    Button("CBChordBase")->SetDropWidth(12);
    Button("CBGuitarKind")->SetDropWidth(12);
    Button("CBChordDuration")->SetDropWidth(12);
    Button("CBChordMode")->SetDropWidth(12);

    // Buttons with the same group number exclude each other, so Minor, Major, Augmented, the two
    // Sus and Omit are one choice, as are the two bass accidentals. The five alterations have a
    // group each, 5 to 9, so any number of them can be down together.
    const TDef chordDefs[] = {
        {"CBChordMinor", "m", "Minor (Minore) <I>", 3, 40},
        {"CBChordMajor", "maj", "Major (Maggiore) <J>", 3, 40},
        {"CBChordAug", "aug", "Augmented <G>", 3, 40},
        {"CBChordSus", "sus2", "Sus <S>", 3, 40},
        {"CBChordSus4", "sus4", "Sus <S>", 3, 40},
        {"CBChordOmit", "omit3", "Omit <O>", 3, 40},
        {"CBChordAdd", "add", "Add staff <A>", 4, 40},
        {"CBChordBracket", "(  )", "Bracket", 11, 40},
        {"CBChordPlace", "^", "Place", 12, 40},
        {"CBChordAdd5", "5", "5 +/-", 5, 40},
        {"CBChordAdd7", "7", "7 +/-", 6, 40},
        {"CBChordAdd9", "9", "9 +/-", 7, 40},
        {"CBChordAdd11", "11", "1 +/-", 8, 40},
        {"CBChordAdd13", "13", "3 +/1", 9, 40},
        {"CBChordNote1", "/C", "Note", 15, 40},
        {"CBChordDiesis1", "#", "Sharp (Diesis)", 16, 20},
        {"CBChordBemol1", "b", "Flat (Bemol)", 16, 20},
        {"CBFrameName", "Frame name", "Frame name", 20, 64},
        {"CBChords", "Chords", "All chords", 0, 64},
        {"CBUserFrame", "Diagram", "Create diagram", 0, 64},
    };
    PChordButtons = new QWidget(inner);
    PChordButtons->setObjectName("PChordButtons");
    for (const TDef& d : chordDefs) MakeButton(PChordButtons, d.Name, d.Caption, d.Hint, d.Group, d.Width, 18);
    for (const char* name : {"CBChordMinor", "CBChordMajor", "CBChordOmit", "CBChordAdd5", "CBChordAdd7",
                             "CBChordAdd9", "CBChordAdd11", "CBChordAdd13", "CBChordNote1"})
        Button(name)->SetDropWidth(10);
    // Their captions show beside the arrow; a click on either part opens.
    Button("CBChords")->SetDropWidth(12);
    Button("CBUserFrame")->SetDropWidth(12);
    // The button is hidden, yet its state still counts: the G key toggles it, and
    // GetPaletteChordBytes writes byte 240 while it is down.
    Button("CBChordAug")->setVisible(false);

    BChords = new QFrame(inner);
    BChords->setObjectName("BChords");
    BChords->setFrameShape(QFrame::HLine);
    PChords = new QWidget(inner);
    PChords->setObjectName("PChords");
    PFrames = new QWidget(inner);
    PFrames->setObjectName("PFrames");
    PFrames->hide();

    PRotate = new QWidget(this);
    PRotate->setObjectName("PRotate");
    MakeButton(PRotate, "CBRotate", "R", "Rotate", 0, 16, 16);
    MakeButton(PRotate, "CBAttach", "A", "Attach", 0, 16, 16);

    // The handlers.
    const char* const chordButtons[] = {"CBChordNote", "CBChordDiesis", "CBChordBemol", "CBChordBase",
                                        "CBChordMinor", "CBChordMajor", "CBChordSus", "CBChordSus4",
                                        "CBChordOmit", "CBChordAug", "CBChordAdd", "CBChordBracket",
                                        "CBChordPlace", "CBChordAdd5", "CBChordAdd7", "CBChordAdd9",
                                        "CBChordAdd11", "CBChordAdd13", "CBChordNote1", "CBChordDiesis1",
                                        "CBChordBemol1"};
    // One handler serves all these buttons, because a click does not carry a value: the chord is
    // read anew from the state of the whole palette.
    for (const char* name : chordButtons)
        Button(name)->OnClick = [this](TECCharButton& b) { ButtonHandler([&] { ChordButtonClick(b); }); };
    const std::pair<const char*, TQVChordPart> parts[] = {
        {"CBChordNote", TQVChordPart::cpRoot},      {"CBChordBase", TQVChordPart::cpExtension},
        {"CBChordMinor", TQVChordPart::cpMinor},    {"CBChordMajor", TQVChordPart::cpMajor},
        {"CBChordOmit", TQVChordPart::cpOmit},      {"CBChordAdd5", TQVChordPart::cpAlteration},
        {"CBChordAdd7", TQVChordPart::cpAlteration}, {"CBChordAdd9", TQVChordPart::cpAlteration},
        {"CBChordAdd11", TQVChordPart::cpAlteration}, {"CBChordAdd13", TQVChordPart::cpAlteration},
        {"CBChordNote1", TQVChordPart::cpBass}};
    // The loop's part is copied into the lambda by an init capture, since a structured binding
    // cannot be captured by name before C++20. The five alteration buttons share one part, so the
    // button is passed along to tell which of them was opened.
    for (const auto& [name, part] : parts)
        Button(name)->OnButtonClick = [this, p = part](TECCharButton& b) {
            ButtonHandler([&] {
                if (OnChoosePart) OnChoosePart(*this, p, b);
            });
        };
    const std::pair<const char*, void (TFChords::*)()> handlers[] = {
        {"CBPoint", &TFChords::PointClick},           {"CBMultiply", &TFChords::MultiplyClick},
        {"CBQuick", &TFChords::QuickClick},           {"CBNoChord", &TFChords::NoChordClick},
        {"CBFrameName", &TFChords::FrameNameClick},   {"CBRemoveChord", &TFChords::RemoveChordClick},
        {"CBChordDuration", &TFChords::DurationClick}, {"CBDefChordAddition", &TFChords::ModeButtonClick},
        {"CBChordAddition", &TFChords::ModeButtonClick}, {"CBFrameAddition", &TFChords::ModeButtonClick},
        {"CBChordMode", &TFChords::ModeButtonClick}};
    for (const auto& [name, handler] : handlers)
        Button(name)->OnClick = [this, h = handler](TECCharButton&) { ButtonHandler([&] { (this->*h)(); }); };
    Button("CBChordMode")->OnButtonClick = [this](TECCharButton&) { ButtonHandler([&] { ShowModeChooser(); }); };
    Button("CBGuitarKind")->OnButtonClick = [this](TECCharButton&) { ButtonHandler([&] { ShowGuitarKind(); }); };
    Button("CBChords")->OnClick = Button("CBChords")->OnButtonClick = [this](TECCharButton& b) {
        ButtonHandler([&] {
            if (OnAllChords) OnAllChords(*this, b);
        });
    };
    Button("CBUserFrame")->OnClick = Button("CBUserFrame")->OnButtonClick = [this](TECCharButton& b) {
        ButtonHandler([&] {
            if (OnCreateDiagram) OnCreateDiagram(*this, b);
        });
    };
    Button("CBRotate")->OnClick = [this](TECCharButton&) { ButtonHandler([&] { ToggleButtonAlign(); }); };
    Button("CBAttach")->OnClick = [this](TECCharButton&) { ButtonHandler([&] { Attach(); }); };
}

int TFChords::ReadInt(const char* name, int defaultValue) const {
    return FHost.Store().ReadRegInteger(Section, name, defaultValue);
}

void TFChords::WriteInt(const char* name, int value) { FHost.Store().WriteRegInteger(Section, name, value); }

// Stored numbers are checked before use because most of them index the text tables. The root and
// the bass are taken as they are here and put right by UpdateCaptions at the end.
void TFChords::ReadSettings() {
    const int regime = ReadInt("ChordsRegime", 1);
    FQuick = regime == 1;
    FRoot = ReadInt("ChordNote", 0);
    FExtension = Bounded(ReadInt("ChordBase", 0), 0, 5, 0);
    FMinorVariant = Bounded(ReadInt("ChordMinor", 0), 0, 2, 0);
    FMajorVariant = Bounded(ReadInt("ChordMajor", 0), 0, 1, 0);
    FOmitVariant = Bounded(ReadInt("ChordOmit", 0), 0, 3, 0);
    FAddStyle = Bounded(ReadInt("ChordAddStyle", 0), 0, 3, 0);
    for (size_t i = 0; i < 5; ++i) FAlter[i] = Bounded(ReadInt(AlterationSettings[i], 0), 0, 2, 0);
    FBass = ReadInt("ChordNote1", 0);
    FDuration = ReadInt("ChordDuration", 64);
    // A stored duration outside 4 to 512 falls back to 64. SetDuration instead clamps to the
    // nearest limit.
    if (FDuration < 4 || FDuration > 512) FDuration = 64;
    // Chord symbols stand above the staff: the level counts down from its
    // top line, so the default is above it (300 put them below the staff).
    FChordLevel = ReadInt("ChordLevel", DefaultChordLevel);
    FFrameLevel = ReadInt("FrameLevel", -320);
    FGuitarKind = ReadInt("GuitarKind", 0);
    FButtonAlign = FHost.Store().ReadRegInteger(FormSection, "ButtonAlign", 0) == 1 ? 1 : 0;
    SetDown("CBChordBracket", ReadInt("ChordBracket", 0) != 0);
    SetDown("CBChordAdd", ReadInt("ChordAdd", 0) != 0);
    SetDown("CBFrameName", ReadInt("FrameName", 1) != 0);
    SetDown("CBPoint", true);
    // No mode until the user picks one.
    FMode = TQVChordMode::cmNone;
    ShowModeButtons();
    // At start the point tool shows in both regimes, Remove in neither.
    Button("CBPoint")->show();
    Button("CBRemoveChord")->hide();
    UpdateCaptions();
}

// --- buttons ----------------------------------------------------------------------------------

TECCharButton* TFChords::Button(const std::string& name) const {
    // An unknown name gives null. Most callers use the result unchecked with a literal name, so
    // renaming a button in CreateButtons means changing each place that spells the name.
    auto it = FButtons.find(name);
    return it == FButtons.end() ? nullptr : it->second;
}

// Library buttons are not in FButtons, as they come and go with the library. They are looked up by
// object name, "CBLibrary0" and so on. An unknown name counts as up.
bool TFChords::Down(const std::string& name) const {
    TECCharButton* button = Button(name);
    if (button) return button->Down();
    for (TECCharButton* library : FLibraryButtons)
        if (library->objectName().toStdString() == name) return library->Down();
    return false;
}

void TFChords::SetDown(const std::string& name, bool down) {
    if (TECCharButton* button = Button(name)) button->SetDown(down);
}

// Presses a button from code. A grouped button has its state flipped first, as the handlers read
// that state to learn what the click meant. A disabled button ignores the call, but a hidden one
// does not.
void TFChords::Click(const std::string& name) {
    TECCharButton* button = Button(name);
    if (!button)
        for (TECCharButton* library : FLibraryButtons)
            if (library->objectName().toStdString() == name) button = library;
    if (!button || !button->isEnabled()) return;
    if (button->GroupIndex() != 0) button->SetDown(!button->Down());
    button->Click();
}

void TFChords::DropClick(const std::string& name) {
    if (TECCharButton* button = Button(name); button && button->OnButtonClick) button->OnButtonClick(*button);
}

// Wraps the button handlers: the palette becomes the active tool before the body runs, and a
// standard exception ends in a message box instead of escaping into Qt's event handling.
void TFChords::ButtonHandler(const std::function<void()>& body) {
    try {
        FHost.MakeActiveTool();
        body();
    } catch (const std::exception& e) {
        ShowMessageBlock("Chords", e.what(), 1, 0);
    }
}

void TFChords::ReleaseChordButtons() {
    for (const char* name : ReleasedButtons) SetDown(name, false);
}

void TFChords::ReleaseLibraryButtons() {
    for (TECCharButton* button : FLibraryButtons) button->SetDown(false);
}

void TFChords::Toggle(const std::string& name) {
    if (TECCharButton* button = Button(name)) button->SetDown(!button->Down());
}

void TFChords::UpdateCaptions() {
    const TQVNoteLetters& letters = NoteLetters();
    // The root and the bass may arrive here unchecked, from the settings or from the low four bits
    // of a chord byte, which can hold up to 15. They must be brought into 0 to 6 before they index
    // the letters.
    if (FRoot < 0 || FRoot > 6) FRoot = 0;
    if (FBass < 0 || FBass > 6) FBass = 0;
    Button("CBChordNote")->SetCaption(letters[static_cast<size_t>(FRoot)]);
    Button("CBChordNote1")->SetCaption("/" + letters[static_cast<size_t>(FBass)]);
    Button("CBChordBase")->SetCaption(ExtensionText(FExtension));
    Button("CBChordMinor")->SetCaption(MinorTexts[FMinorVariant]);
    Button("CBChordMajor")->SetCaption(MajorTexts[FMajorVariant]);
    Button("CBChordOmit")->SetCaption(OmitTexts[FOmitVariant]);
    for (int i = 0; i < 5; ++i)
        Button(AlterationButtons[i])->SetCaption(AlterationText(i, FAlter[static_cast<size_t>(i)], FAddStyle));
    // The duration's glyph in the music font.
    static const std::pair<int, int> Glyphs[] = {{4, 49}, {8, 48}, {16, 47}, {32, 46}, {64, 45}, {128, 44}, {256, 43}};
    // This is the glyph for 512 and for any duration missing from the table, such as 96. Each
    // doubling lowers the code by one, from 49 for 4 down to 43 for 256, so 512 lands on 42.
    int glyph = 42;
    for (const auto& [duration, character] : Glyphs)
        if (duration == FDuration) glyph = character;
    TECCharButton* duration = Button("CBChordDuration");
    duration->SetByte(static_cast<uint8_t>(glyph));
    TQVFont font = duration->Font();
    font.Name = "Corvant Glyphs";
    font.Size = 14;
    duration->SetFont(font);
    duration->SetParentFont(false);
    duration->SetCaption("");
}

// --- the chord bytes --------------------------------------------------------------------------

std::vector<uint8_t> TFChords::GetPaletteChordBytes() const {
    // Byte 0 counts the root and the parts, byte 1 tells whether a bass follows, byte 2 is the
    // root, then come the parts and last the bass. All twenty zeros mean No chord. With everything
    // pressed at most 15 bytes are used. Root 0, the first minor text and extension 0 give 3, 0,
    // 0, 32, 16.
    std::vector<uint8_t> bytes(20, 0);
    if (Down("CBNoChord")) return bytes;
    const int root = Bounded(FRoot, 0, 6, 0);
    bytes[1] = 0;
    // The letter's index sits in the low four bits and the accidental above it, 1 for sharp and 2
    // for flat. A flat on letter 6 gives 38. The flat is asked for first, so it would win if both
    // were down.
    bytes[2] = static_cast<uint8_t>(root + (Down("CBChordBemol") ? 32 : Down("CBChordDiesis") ? 16 : 0));
    size_t p = 3;
    if (Down("CBChordMinor"))
        bytes[p++] = static_cast<uint8_t>(32 + FMinorVariant);
    else if (Down("CBChordMajor"))
        bytes[p++] = static_cast<uint8_t>(48 + FMajorVariant);
    // The extension is written for every chord, even the plain "5". The count in byte 0 is
    // therefore at least 2 and cannot be mistaken for the 0 of No chord.
    bytes[p++] = static_cast<uint8_t>(16 + FExtension);
    if (Down("CBChordAug"))
        bytes[p++] = 240;
    else if (Down("CBChordSus"))
        bytes[p++] = 64;
    else if (Down("CBChordSus4"))
        bytes[p++] = 65;
    else if (Down("CBChordOmit"))
        bytes[p++] = static_cast<uint8_t>(80 + FOmitVariant);
    if (Down("CBChordBracket")) bytes[p++] = 112;
    if (Down("CBChordPlace")) bytes[p++] = 96;
    if (Down("CBChordAdd")) bytes[p++] = 128;
    for (size_t i = 0; i < 5; ++i)
        if (Down(AlterationButtons[i])) {
            const int value = FAlter[i];
            // The variant packs the sign and the notation style together, with 0 kept for the bare
            // degree. A lowered ninth in style 2 gives 2 * 2 + 2 = 6, so the byte is 192 + 6 =
            // 198. ShowChordFromBytes takes it apart again.
            bytes[p++] = static_cast<uint8_t>(AlterationKinds[i] + (value != 0 ? 2 * FAddStyle + value : 0));
        }
    // The two head bytes are left out of the count. The bass is left out as well, so readers find
    // it at index 2 plus the count.
    bytes[0] = static_cast<uint8_t>(p - 2);
    if (Down("CBChordNote1")) {
        bytes[1] = 1;
        bytes[p] = static_cast<uint8_t>(Bounded(FBass, 0, 6, 0) +
                                        (Down("CBChordBemol1") ? 32 : Down("CBChordDiesis1") ? 16 : 0));
    }
    return bytes;
}

// The reverse of GetPaletteChordBytes: it sets the buttons and the variants from a record without
// touching the score. A missing or too short record releases everything, while a count of zero
// presses No chord.
void TFChords::ShowChordFromBytes(const uint8_t* bytes, size_t size) {
    if (!bytes || size < 2) {
        ReleaseChordButtons();
        SetDown("CBNoChord", false);
        return;
    }
    if (bytes[0] == 0) {
        ReleaseChordButtons();
        SetDown("CBNoChord", true);
        return;
    }
    SetDown("CBNoChord", false);
    // The count is cut to what the buffer really holds, so a truncated record is read only as far
    // as it goes.
    const size_t count = std::min<size_t>(bytes[0], size - 2);
    if (count == 0) {
        ReleaseChordButtons();
        return;
    }
    const uint8_t root = bytes[2];
    FRoot = root & 0x0F;
    SetDown("CBChordBemol", (root >> 4) == 2);
    SetDown("CBChordDiesis", (root >> 4) == 1);
    bool minor = false, major = false, sus = false, sus4 = false, omit = false, aug = false, place = false,
         bracket = false, add = false;
    std::array<bool, 5> altered{};
    // Parts are told apart by their high four bits, so their order does not matter, and unknown
    // kinds are skipped. A record without an extension byte leaves the palette's extension as it
    // was.
    for (size_t i = 3; i < 2 + count; ++i) {
        const int kind = bytes[i] >> 4, variant = bytes[i] & 0x0F;
        switch (kind) {
        case 1: FExtension = Bounded(variant, 0, 5, 0); break;
        case 2: minor = true; FMinorVariant = Bounded(variant, 0, 2, 0); break;
        case 3: major = true; FMajorVariant = Bounded(variant, 0, 1, 0); break;
        case 4: (variant == 1 ? sus4 : sus) = true; break;
        case 5: omit = true; FOmitVariant = Bounded(variant, 0, 3, 0); break;
        case 6: place = true; break;
        case 7: bracket = true; break;
        case 8: add = true; break;
        case 15: aug = true; break;
        case 9: case 11: case 12: case 13: case 14: {
            // Kind 9 is the fifth, and kinds 11 to 14 map to indexes 1 to 4, following the gap in
            // AlterationKinds.
            const size_t degree = kind == 9 ? 0 : static_cast<size_t>(kind - 10);
            altered[degree] = true;
            // Odd variants raise and even ones lower. Variant 6 gives value 2 and then style (6 -
            // 2) / 2 = 2.
            const int value = variant == 0 ? 0 : (variant % 2 == 1 ? 1 : 2);
            FAlter[degree] = value;
            // The palette has a single notation style, so the last altered degree in the record
            // decides it. A bare degree says nothing about the style and leaves it alone.
            if (variant != 0) FAddStyle = Bounded((variant - value) / 2, 0, 3, FAddStyle);
            break;
        }
        default: break;
        }
    }
    // The buttons are set only after the whole record has been read, so parts that are absent from
    // it are released too.
    SetDown("CBChordMinor", minor);
    SetDown("CBChordMajor", major);
    SetDown("CBChordSus", sus);
    SetDown("CBChordSus4", sus4);
    SetDown("CBChordOmit", omit);
    SetDown("CBChordAug", aug);
    SetDown("CBChordPlace", place);
    SetDown("CBChordBracket", bracket);
    SetDown("CBChordAdd", add);
    for (size_t i = 0; i < 5; ++i) SetDown(AlterationButtons[i], altered[i]);
    // The bass stands right behind the counted bytes. If the flag is set but the record ends
    // there, it is treated as having no bass.
    const size_t bassAt = 2 + count;
    if (bytes[1] != 0 && bassAt < size) {
        FBass = bytes[bassAt] & 0x0F;
        SetDown("CBChordNote1", true);
        SetDown("CBChordBemol1", (bytes[bassAt] >> 4) == 2);
        SetDown("CBChordDiesis1", (bytes[bassAt] >> 4) == 1);
    } else {
        SetDown("CBChordNote1", false);
        SetDown("CBChordDiesis1", false);
        SetDown("CBChordBemol1", false);
    }
    UpdateCaptions();
    // One write of the settings file for the five values.
    TQVSettingsStore& store = FHost.Store();
    store.BeginBatch();
    // The batch must be closed even when a write throws, otherwise the store would be left inside
    // it. The exception then goes on to the caller.
    try {
        WriteInt("ChordNote", FRoot);
        WriteInt("ChordBase", FExtension);
        WriteInt("ChordMajor", FMajorVariant);
        WriteInt("ChordOmit", FOmitVariant);
        WriteInt("ChordNote1", FBass);
    } catch (...) {
        store.EndBatch();
        throw;
    }
    store.EndBatch();
    UpdateLibraryCaptions();
}

// --- the apply step ---------------------------------------------------------------------------

TQVWindow* TFChords::ActiveWindow() const {
    TFFileEditor* editor = FHost.ActiveEditor();
    return editor ? editor->GetActiveWindow() : nullptr;
}

// The active window's own level comes first. The palette's stored level for the current mode
// stands in when there is no window.
int TFChords::WindowLevel() const {
    TQVWindow* window = ActiveWindow();
    return window ? window->FInsertLevel : GetInsertLevel();
}

// The common way to write a chord symbol at the cursor. Callers pass kind 16 for a frame's name
// and 0 for an ordinary symbol. Tokens are given only for library chords, whose text does not come
// from the bytes. The score is used unchecked, so callers must have made sure of it.
void TFChords::SetChordSymbolAtCursor(TFFileEditor& editor, const std::vector<uint8_t>& bytes, float level,
                                      bool coordinated, uint8_t kind, const TQVChordTokenList* tokens) {
    TQVPresentation presentation;
    // The vertical offset is the symbol's level; none across.
    editor.Host().GetPresentation(StyleChord, coordinated, 0, level, presentation);
    TQVChordRecord record(bytes.begin(), bytes.end());
    EditingOf(*editor.QVScore).SetChordSymbol(presentation, record, tokens, kind);
}

void TFChords::InsertChordTones(TFFileEditor& editor, std::vector<TQVChordTone>& tones, int count) {
    EditingOf(*editor.QVScore).InsertChordNotes(count, tones, FDuration, nullptr, 0, false);
}

// Plays the chord only when the host has the piano switched on. It works out the tones itself from
// the bytes, so an octave shift a caller made for insertion does not change what is heard.
void TFChords::SoundChord(TFFileEditor& editor, const std::vector<uint8_t>& bytes) {
    if (!FHost.PlayPiano()) return;
    std::vector<TQVChordTone> tones = ToneBuffer();
    const int count = ChordToTones(bytes, tones);
    for (int i = 0; i < count; ++i) {
        const TQVChordTone& tone = tones[static_cast<size_t>(i)];
        if (tone.Step == 0) continue;
        // Steps run from 1 to 7, and 0 marks an empty slot, skipped above. Step 5 in octave 0 with
        // no shift gives 60 + 7 = 67.
        const int key = 60 + LetterSemitones[(tone.Step - 1) % 7] + 12 * tone.Octave + ChordNoteShift(tone.Code);
        editor.PlayPreviewPitch(key, FDuration, 0, 0);
    }
}

// The central apply step, reached from the chord buttons, the popups and the keys once the palette
// state is set. Depending on mode and regime it changes the frame at the cursor, inserts notes or
// a symbol at once, or only prepares the tool for the next click in the score.
void TFChords::CBChordNoteClick() {
    FHost.StopPlayback();
    TFFileEditor* editor = FHost.ActiveEditor();
    // An editor without a score counts as no editor, so the tool can still be prepared further
    // down. A locked document ends the step before any button is released.
    if (editor && !editor->QVScore) editor = nullptr;
    if (editor && FHost.DocumentLocked()) return;
    // Setting up a chord replaces both the arrow and a chosen library chord. Left down, the point
    // button would make SelectTool clear the tool, and a library button would win in
    // InsertAtCursor.
    SetDown("CBPoint", false);
    ReleaseLibraryButtons();
    if (FMode == TQVChordMode::cmFrame) {
        if (!editor) return;
        // In frame mode the name above the frame is written only while Frame name is down. The
        // frame's own chord data is updated in either case.
        if (Down("CBFrameName")) {
            SetDown("CBNoChord", false);
            editor->ApplyInsertDefaults();
            const std::vector<uint8_t> bytes = GetPaletteChordBytes();
            SetChordSymbolAtCursor(*editor, bytes, -100, FQuick, 16);
            SoundChord(*editor, bytes);
        }
        const std::vector<uint8_t> bytes = GetPaletteChordBytes();
        EditingOf(*editor->QVScore).SetChordFrameData(TQVChordRecord(bytes.begin(), bytes.end()));
        return;
    }
    SetDown("CBNoChord", false);
    if (editor) {
        editor->ApplyInsertDefaults();
        const std::vector<uint8_t> bytes = GetPaletteChordBytes();
        // Quick input writes straight to the score and sounds the result. The other regime falls
        // through to ApplyTool, where the chord waits for a click.
        if (FQuick) {
            if (FMode == TQVChordMode::cmNotes) {
                std::vector<TQVChordTone> tones = ToneBuffer();
                const int count = ChordToTones(bytes, tones);
                // The tones are raised by five octaves here, as quick input has no clicked line to
                // judge the height by. InsertAtCursor derives its shift from the clef and the
                // cursor line instead.
                for (TQVChordTone& tone : tones) {
                    tone.Octave = static_cast<int16_t>(tone.Octave + 5);
                    tone.TabFret = 0;
                }
                InsertChordTones(*editor, tones, count);
            } else {
                SetChordSymbolAtCursor(*editor, bytes, static_cast<float>(WindowLevel()), true, 0);
            }
            SoundChord(*editor, bytes);
            return;
        }
    }
    if (!FQuick) ApplyTool();
}

void TFChords::ChordButtonClick(TECCharButton& button) {
    const std::string name = button.objectName().toStdString();
    // The root and extension buttons apply what they show; the bass
    // accidentals press the bass.
    if ((name == "CBChordDiesis1" || name == "CBChordBemol1") && button.Down()) SetDown("CBChordNote1", true);
    CBChordNoteClick();
}

// Takes a choice made for one part, brings it into range, stores it and presses the part's button
// where it has one to press. Then it applies the chord as a click would. Values are positions in
// the text tables, not degrees or letters.
void TFChords::SetPartValue(TQVChordPart part, int value, int degree) {
    switch (part) {
    case TQVChordPart::cpRoot:
        FRoot = Bounded(value, 0, 6, 0);
        WriteInt("ChordNote", FRoot);
        UpdateLibraryCaptions();
        break;
    case TQVChordPart::cpExtension:
        FExtension = Bounded(value, 0, 5, 0);
        WriteInt("ChordBase", FExtension);
        break;
    case TQVChordPart::cpMinor:
        FMinorVariant = Bounded(value, 0, 2, 0);
        SetDown("CBChordMinor", true);
        WriteInt("ChordMinor", FMinorVariant);
        break;
    case TQVChordPart::cpMajor:
        FMajorVariant = Bounded(value, 0, 1, 0);
        SetDown("CBChordMajor", true);
        WriteInt("ChordMajor", FMajorVariant);
        break;
    case TQVChordPart::cpOmit:
        FOmitVariant = Bounded(value, 0, 3, 0);
        SetDown("CBChordOmit", true);
        WriteInt("ChordOmit", FOmitVariant);
        break;
    case TQVChordPart::cpAlteration:
        // A negative degree means the choice concerns the notation style shared by all five
        // alterations. No button is pressed for it.
        if (degree < 0) {
            FAddStyle = Bounded(value, 0, 3, 0);
            WriteInt("ChordAddStyle", FAddStyle);
        } else {
            const size_t d = static_cast<size_t>(Bounded(degree, 0, 4, 0));
            FAlter[d] = Bounded(value, 0, 2, 0);
            SetDown(AlterationButtons[d], true);
            for (size_t i = 0; i < 5; ++i) WriteInt(AlterationSettings[i], FAlter[i]);
        }
        break;
    case TQVChordPart::cpBass:
        FBass = Bounded(value, 0, 6, 0);
        SetDown("CBChordNote1", true);
        WriteInt("ChordNote1", FBass);
        break;
    }
    UpdateCaptions();
    CBChordNoteClick();
}

// --- the tool ---------------------------------------------------------------------------------

bool TFChords::PointDown() const { return Down("CBPoint"); }

int TFChords::GetInsertLevel() const { return FMode == TQVChordMode::cmFrame ? FFrameLevel : FChordLevel; }

// Frames and chord symbols keep separate heights, and the current mode decides which is changed.
// An unchanged level returns early and saves a write to the settings.
void TFChords::SetInsertLevel(int level) {
    if (level == GetInsertLevel()) return;
    if (FMode == TQVChordMode::cmFrame) {
        FFrameLevel = level;
        WriteInt("FrameLevel", level);
    } else {
        FChordLevel = level;
        WriteInt("ChordLevel", level);
    }
}

// Chooses what a click in the score will insert. Quick input, the point tool and the state without
// a mode all clear the tool item.
void TFChords::SelectTool() {
    if (FQuick || PointDown() || FMode == TQVChordMode::cmNone) {
        FHost.SetInsertItem(0, nullptr);
        return;
    }
    // The frame's callback is empty but must not be null, because the default SetInsertItem takes
    // a missing callback as an order to clear the tool.
    if (FMode == TQVChordMode::cmFrame)
        FHost.SetInsertItem(itChordFrame, [](TQVItem*) {});
    else
        FHost.SetInsertItem(itChordSymbol, [this](TQVItem* item) { InitChordItem(item); });
}

// Does more than SelectTool: it also tells each window whether it is in arrow or insert state and
// whether notes go in quickly. A lone SelectTool call leaves those window settings as they were.
void TFChords::ApplyTool() {
    SelectTool();
    if (TFFileEditor* editor = FHost.ActiveEditor(); editor && editor->QVScore) {
        const bool arrow = FQuick || PointDown();
        for (int i = 0; i < editor->QVScore->GetWindowCount(); ++i) {
            auto* window = dynamic_cast<TQVWindow*>(editor->QVScore->GetWindow(i));
            if (!window) continue;
            window->SetToolTarget(arrow ? 0 : 5);
            window->SetQuickInput(FQuick && FMode == TQVChordMode::cmNotes);
        }
    }
    FHost.ApplyInsertLevel();
}

void TFChords::InitChordItem(TQVItem* item) {
    auto* chord = dynamic_cast<TQVChord*>(item);
    if (!chord) return;
    const std::vector<uint8_t> bytes = GetPaletteChordBytes();
    chord->SetChordData(bytes);
    // The tokens are built from the very bytes stored above, so the shown text and the chord data
    // agree. Changing one without the other would break that.
    ChordToTokens(bytes, chord->Segments);
    TFFileEditor* editor = FHost.ActiveEditor();
    if (!editor) return;
    TQVPresentation presentation;
    editor->Host().GetPresentation(StyleChord, true, 0, -100, presentation);
    // If the style has a chord item of its own, its font is copied field by field. Otherwise the
    // general presentation is used, whose size is a fraction and must fit a byte: 11.6 becomes 12,
    // and anything above 255 is held at 255.
    if (const auto* model = dynamic_cast<const TQVChord*>(presentation.StyleItem)) {
        chord->FontName = model->FontName;
        chord->Data().SetU8(ChordRec::FontSize, model->Data().U8(ChordRec::FontSize));
        chord->Data().SetU8(ChordRec::FontStyle, model->Data().U8(ChordRec::FontStyle));
    } else {
        chord->FontName = presentation.FontName;
        chord->Data().SetU8(ChordRec::FontSize,
                            static_cast<uint8_t>(std::clamp<long>(std::lround(presentation.FontSize), 0, 255)));
        chord->Data().SetU8(ChordRec::FontStyle, presentation.FontStyle);
    }
}

// Shows the chord under the cursor on the buttons, in quick input only. In the other regime the
// buttons describe the chord waiting to be inserted, and following the cursor would overwrite it.
void TFChords::FollowCursor() {
    if (!FQuick) return;
    TQVWindow* window = ActiveWindow();
    if (!window) return;
    switch (FMode) {
    case TQVChordMode::cmNotes: {
        std::vector<TQVChordTone> notes = ToneBuffer();
        const int count = window->GetNotesAtPosition(notes);
        if (count <= 0) {
            ReleaseChordButtons();
            return;
        }
        // The vector is cut to the notes found, at most eight, because NameChordNotes receives the
        // whole vector and must not see empty slots.
        notes.resize(static_cast<size_t>(std::min(count, 8)));
        ShowChordFromBytes(NameChordNotes(notes));
        break;
    }
    case TQVChordMode::cmFrame: {
        const TQVChordRecord* data = window->GetFrameDataAtCursor();
        data ? ShowChordFromBytes(*data) : ShowChordFromBytes(nullptr, 0);
        break;
    }
    default: {
        const TQVChordRecord* data = window->GetChordDataAtCursor();
        data ? ShowChordFromBytes(*data) : ShowChordFromBytes(nullptr, 0);
        break;
    }
    }
}

// Returns to quick input and duration 64 without writing the settings, so the stored values stay
// as the user left them.
void TFChords::ResetTool() {
    FQuick = true;
    FDuration = 64;
    // Bracket and Place are the two buttons of the release list that survive a reset.
    for (const char* name : ReleasedButtons)
        if (std::string(name) != "CBChordBracket" && std::string(name) != "CBChordPlace") SetDown(name, false);
    ShowModeButtons();
    UpdateCaptions();
    RebuildChordButtons();
}

// The insertion for the regime where the user clicks in the score. It does nothing in quick input
// or with the point tool.
void TFChords::InsertAtCursor(TFFileEditor& editor) {
    if (FQuick || PointDown() || !editor.QVScore) return;
    if (FHost.DocumentLocked()) return;
    // A pressed library button comes before the chord built with the palette, and the palette's
    // chord is not inserted as well.
    for (TECCharButton* button : FLibraryButtons)
        if (button->Down()) {
            if (TQVChordDescription* entry = FLibraryEntries[button]) InsertLibraryChord(*entry);
            return;
        }
    if (FMode == TQVChordMode::cmFrame) return;
    editor.ApplyInsertDefaults();
    const std::vector<uint8_t> bytes = GetPaletteChordBytes();
    TQVWindow* window = editor.GetActiveWindow();
    if (FMode == TQVChordMode::cmNotes) {
        std::vector<TQVChordTone> tones = ToneBuffer();
        const int count = ChordToTones(bytes, tones);
        // Seven lines make an octave, and the division drops the rest. A clef offset and cursor
        // line adding up to 39 give 14 / 7 = 2 octaves, while a sum of 20 gives -5 / 7, which is
        // 0.
        const int shift = window ? (window->GetClefOffsetAt(-1, -1, -1, -1) + window->FCursorLine - 25) / 7 : 0;
        for (TQVChordTone& tone : tones) {
            tone.Octave = static_cast<int16_t>(tone.Octave + shift);
            tone.TabFret = 0;
        }
        InsertChordTones(editor, tones, count);
    } else {
        // A click on a note or into the staff puts the symbol at the
        // palette's level above the staff; a click higher up keeps its
        // height. Either way it is placed clear of what stands there.
        const int level = WindowLevel();
        // Offsets grow downward, so the smaller number is the higher place. With a level of -100,
        // a click at -160 stays at -160 and a click at 20 moves up to -100.
        const int clicked = window ? window->FMouseOffsetY : level;
        SetChordSymbolAtCursor(editor, bytes, static_cast<float>(std::min(clicked, level)), true, 0);
    }
}

// Puts a diagram into the score at the window's insertion level, with the palette's current chord
// as its chord data. Playback is stopped first, even when there turns out to be no score or the
// document is locked.
void TFChords::InsertUserFrame(const std::vector<std::array<uint8_t, 3>>& strings, uint8_t stringCount,
                               uint8_t fretCount, uint8_t rowCount, uint8_t firstFret,
                               const std::vector<uint8_t>& fretFlags) {
    FHost.StopPlayback();
    TFFileEditor* editor = FHost.ActiveEditor();
    if (!editor || !editor->QVScore || FHost.DocumentLocked()) return;
    const std::vector<uint8_t> bytes = GetPaletteChordBytes();
    EditingOf(*editor->QVScore)
        .InsertChordFrame(false, TQVChordRecord(bytes.begin(), bytes.end()), fretFlags, strings, stringCount,
                          fretCount, rowCount, firstFret, 0, static_cast<int16_t>(WindowLevel()));
}

// --- the other buttons ------------------------------------------------------------------------

void TFChords::PointClick() {
    // The click may just have toggled the button up, so it is pressed again. Point is left by
    // choosing something else, not by a second click.
    SetDown("CBPoint", true);
    SetDown("CBChordDiesis", false);
    SetDown("CBChordBemol", false);
    ReleaseChordButtons();
    ApplyTool();
}

// The visible button names the regime in force, and clicking it leaves that regime: Multiple is
// shown while quick input is off and switches it on.
void TFChords::MultiplyClick() { SetQuickInput(true); }

void TFChords::QuickClick() {
    // Going to the arrow first means the other regime starts with no chord loaded, so a stray
    // click inserts nothing.
    PointClick();
    SetQuickInput(false);
}

void TFChords::SetQuickInput(bool quick) {
    FQuick = quick;
    WriteInt("ChordsRegime", quick ? 1 : 0);
    ShowModeButtons();
    SelectTool();
}

void TFChords::NoChordClick() {
    const bool pressed = Down("CBNoChord");
    ReleaseChordButtons();
    TFFileEditor* editor = FHost.ActiveEditor();
    if (!editor || !editor->QVScore) return;
    if (FHost.DocumentLocked()) return;
    FHost.StopPlayback();
    editor->ApplyInsertDefaults();
    (void)pressed;
    // No chord is not among the buttons released above, so its state still decides the bytes. Down
    // gives the all-zero record, and up gives the plain root with its extension, as all other
    // parts were let go.
    SetChordSymbolAtCursor(*editor, GetPaletteChordBytes(), static_cast<float>(WindowLevel()), FQuick, 0);
}

void TFChords::FrameNameClick() {
    const bool pressed = Down("CBFrameName");
    // The choice is stored before the checks below, so it is kept even when no score is open or
    // the document is locked.
    WriteInt("FrameName", pressed ? 1 : 0);
    ReleaseChordButtons();
    TFFileEditor* editor = FHost.ActiveEditor();
    if (!editor || !editor->QVScore) return;
    if (FHost.DocumentLocked()) return;
    if (pressed) {
        FHost.StopPlayback();
        editor->ApplyInsertDefaults();
        SetChordSymbolAtCursor(*editor, GetPaletteChordBytes(), -100, FQuick, 16);
    } else {
        EditingOf(*editor->QVScore).RemoveChord(0);
    }
}

void TFChords::RemoveChordClick() {
    TFFileEditor* editor = FHost.ActiveEditor();
    if (!editor || !editor->QVScore) return;
    if (FHost.DocumentLocked()) return;
    FHost.StopPlayback();
    // Notes mode removes the chord notes over the palette's duration; the
    // other modes the symbol or frame at the cursor.
    EditingOf(*editor->QVScore).RemoveChord(FMode == TQVChordMode::cmNotes ? FDuration : 0);
}

void TFChords::SetDuration(int duration) {
    FDuration = std::clamp(duration, 4, 512);
    WriteInt("ChordDuration", FDuration);
    UpdateCaptions();
}

// Steps by doubling or halving and wraps around: up from 512 goes to 8, down from 8 goes to 512.
// Stepping therefore never reaches 4, though SetDuration accepts it.
void TFChords::StepDuration(bool up) {
    if (up)
        SetDuration(FDuration >= 512 ? 8 : FDuration * 2);
    else
        SetDuration(FDuration < 9 ? 512 : FDuration / 2);
}

void TFChords::DurationClick() { StepDuration(false); }

void TFChords::SetGuitarKind(int index) {
    FGuitarKind = index;
    WriteInt("GuitarKind", index);
    RebuildChordButtons();
}

// --- modes ------------------------------------------------------------------------------------

void TFChords::SetMode(TQVChordMode mode) {
    FMode = mode;
    WriteInt("ChordAddition", static_cast<int>(mode));
    ShowModeButtons();
    // The library buttons are made anew before ArrangeButtons, which places them and measures the
    // palette by them. The host's level comes last, since GetInsertLevel depends on the new mode.
    if (mode != TQVChordMode::cmFrame) RebuildChordButtons();
    ArrangeButtons();
    SelectTool();
    FHost.ApplyInsertLevel();
}

// Goes round from text to notes to frame and back to text. From the state without a mode it starts
// at text.
void TFChords::NextMode() {
    switch (FMode) {
    case TQVChordMode::cmNotes: SetMode(TQVChordMode::cmFrame); break;
    case TQVChordMode::cmText: SetMode(TQVChordMode::cmNotes); break;
    default: SetMode(TQVChordMode::cmText); break;
    }
}

void TFChords::ModeButtonClick() { NextMode(); }

// Keeps the visible buttons in step with mode and regime. Buttons that share a place get opposite
// conditions here, so a new one in such a place needs a condition that excludes the others.
void TFChords::ShowModeButtons() {
    const bool text = FMode == TQVChordMode::cmText, notes = FMode == TQVChordMode::cmNotes,
               frame = FMode == TQVChordMode::cmFrame;
    Button("CBDefChordAddition")->setVisible(text);
    Button("CBChordAddition")->setVisible(notes);
    Button("CBFrameAddition")->setVisible(frame);
    Button("CBChords")->setVisible(text || notes);
    Button("CBUserFrame")->setVisible(frame);
    Button("CBChordDuration")->setVisible(notes);
    Button("CBGuitarKind")->setVisible(frame);
    Button("CBNoChord")->setVisible(text || FMode == TQVChordMode::cmNone);
    Button("CBFrameName")->setVisible(frame);
    // Disabling does not release these buttons. If one was down it stays down, and
    // GetPaletteChordBytes still writes its byte.
    for (const char* name : {"CBChordAdd", "CBChordBracket", "CBChordPlace"})
        Button(name)->setEnabled(!notes && !frame);
    PChords->setVisible(!frame);
    PFrames->setVisible(frame);
    Button("CBMultiply")->setVisible(!FQuick);
    Button("CBQuick")->setVisible(FQuick);
    Button("CBRemoveChord")->setVisible(FQuick);
    Button("CBPoint")->setVisible(!FQuick);
}

// --- keys -------------------------------------------------------------------------------------

void TFChords::CycleAlteration(int value) {
    // Only the first pressed alteration is changed, searched from the fifth to the thirteenth.
    // With none pressed the key has no effect.
    for (size_t i = 0; i < 5; ++i)
        if (Down(AlterationButtons[i])) {
            // The same sign twice returns to the bare degree, and the other sign replaces the
            // first: from 2, value 1 gives 1, and another 1 gives 0.
            FAlter[i] = FAlter[i] == value ? 0 : value;
            UpdateCaptions();
            CBChordNoteClick();
            return;
        }
}

// Returns true when the key was used, so the caller can pass on the others. The letters and digits
// act as the matching button does: change the state, then apply the chord.
bool TFChords::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // Combinations with Ctrl or Alt are left alone, so they remain free for commands elsewhere.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const bool keypad = modifiers & Qt::KeypadModifier;
    try {
        auto toggleApply = [this](const char* name) {
            Toggle(name);
            CBChordNoteClick();
        };
        switch (key) {
        case Qt::Key_Escape:
            // ReleaseChordButtons leaves No chord as it is, so it is let go separately. Escape
            // only clears the palette and does not write to the score.
            SetDown("CBNoChord", false);
            ReleaseChordButtons();
            return true;
        case Qt::Key_R: NextMode(); return true;
        case Qt::Key_Plus:
            // Only the keypad's plus steps the duration. The keypad's minus does the reverse,
            // while the main minus key lowers an alteration.
            if (!keypad) return false;
            StepDuration(true);
            return true;
        case Qt::Key_N:
            FRoot = FRoot >= 6 ? 0 : FRoot + 1;
            WriteInt("ChordNote", FRoot);
            UpdateCaptions();
            UpdateLibraryCaptions();
            CBChordNoteClick();
            return true;
        case Qt::Key_M:
            FExtension = FExtension >= 5 ? 0 : FExtension + 1;
            WriteInt("ChordBase", FExtension);
            UpdateCaptions();
            CBChordNoteClick();
            return true;
        case Qt::Key_D: toggleApply("CBChordDiesis"); return true;
        case Qt::Key_B: toggleApply("CBChordBemol"); return true;
        case Qt::Key_I: toggleApply("CBChordMinor"); return true;
        case Qt::Key_J: toggleApply("CBChordMajor"); return true;
        case Qt::Key_G: toggleApply("CBChordAug"); return true;
        case Qt::Key_O: toggleApply("CBChordOmit"); return true;
        case Qt::Key_A: toggleApply("CBChordAdd"); return true;
        case Qt::Key_S:
            // The key goes round from none to sus2 to sus4 and back to none. Sus is not released
            // by hand on the way to Sus4, so this step counts on their common group to let it go.
            if (Down("CBChordSus"))
                SetDown("CBChordSus4", true);
            else if (Down("CBChordSus4"))
                SetDown("CBChordSus4", false);
            else
                SetDown("CBChordSus", true);
            CBChordNoteClick();
            return true;
        case Qt::Key_5: toggleApply("CBChordAdd5"); return true;
        case Qt::Key_7: toggleApply("CBChordAdd7"); return true;
        case Qt::Key_9: toggleApply("CBChordAdd9"); return true;
        case Qt::Key_1: toggleApply("CBChordAdd11"); return true;
        case Qt::Key_3: toggleApply("CBChordAdd13"); return true;
        case Qt::Key_BracketLeft: toggleApply("CBChordBracket"); return true;
        case Qt::Key_Equal: CycleAlteration(1); return true;
        case Qt::Key_Minus:
            if (keypad)
                StepDuration(false);
            else
                CycleAlteration(2);
            return true;
        default: return false;
        }
    } catch (const std::exception& e) {
        // The key counts as used even when it failed, so it is not handled a second time elsewhere
        // after the message.
        ShowMessageBlock("Chords", e.what(), 1, 0);
        return true;
    }
}

// --- the library ------------------------------------------------------------------------------

std::vector<std::string> TFChords::LoadLibrary() {
    // One rebuild of the buttons, after the whole list is read.
    auto changed = std::move(FLibrary->OnChanged);
    // A moved-from std::function is valid but may still hold something, so it is emptied
    // explicitly. Otherwise each change during loading could rebuild the buttons.
    FLibrary->OnChanged = nullptr;
    std::vector<std::string> problems;
    try {
        problems = FLibrary->Load();
    } catch (...) {
        // The callback goes back also when loading throws, or later changes to the library would
        // no longer reach the buttons.
        FLibrary->OnChanged = std::move(changed);
        throw;
    }
    FLibrary->OnChanged = std::move(changed);
    RebuildChordButtons();
    return problems;
}

// Deletes and recreates all library buttons. The button map holds plain pointers to entries owned
// by the library, so this must run whenever the entries change.
void TFChords::RebuildChordButtons() {
    // Frame mode only swaps the panels. The library buttons stay as they are, out of sight, until
    // a rebuild in another mode.
    if (FMode == TQVChordMode::cmFrame) {
        PChords->hide();
        PFrames->show();
        return;
    }
    const std::vector<TQVChordDescriptionPtr>& entries = FLibrary->Entries();
    // Buttons of entries that left the library go.
    for (TECCharButton* button : FLibraryButtons) delete button;
    // Both containers are emptied right after the deletion, since each still holds pointers to the
    // buttons just deleted.
    FLibraryButtons.clear();
    FLibraryEntries.clear();
    const QString root = QString::fromStdString(NoteLetters()[static_cast<size_t>(Bounded(FRoot, 0, 6, 0))]);
    for (const TQVChordDescriptionPtr& entry : entries) {
        // An entry not yet read is loaded now, when its name is needed for the caption. If that
        // fails it still gets a button, so one bad entry does not stop the rest.
        if (!entry->Loaded) {
            try {
                entry->LoadByName(FLibrary->Folders());
            } catch (const std::exception&) {
            }
        }
        auto* button = new TECCharButton(PChords);
        // These names, numbered from 0 in library order, are what Down and Click search for. A
        // number belongs to a place in the list, not to a certain chord, and may shift with a
        // rebuild.
        button->setObjectName(QString("CBLibrary%1").arg(FLibraryButtons.size()));
        button->SetFlat(true);
        button->SetBlackBorder(true);
        button->SetGroupIndex(LibraryGroup);
        button->SetAllowAllUp(true);
        button->resize(LibraryButtonWidth, LibraryButtonHeight);
        button->SetCaption(entry->GetNameForRoot(root.toStdString()));
        button->setToolTip(QString::fromStdString(entry->Description));
        button->OnClick = [this](TECCharButton& b) { ButtonHandler([&] { LibraryButtonClick(b); }); };
        FLibraryButtons.push_back(button);
        FLibraryEntries[button] = entry.get();
    }
    FButtonsBuilt = true;
    PlaceLibraryButtons();
    PChords->show();
    PFrames->hide();
    Button("CBFrameName")->hide();
}

// Places the library buttons in one column, or in columns of three when the palette runs as a row.
// Then it enlarges the panel, the natural size and the scrolled area to hold them.
void TFChords::PlaceLibraryButtons() {
    const int w = LibraryButtonWidth, h = LibraryButtonHeight;
    int right = 0, bottom = 0;
    if (ColumnArrangement()) {
        int y = 2;
        for (TECCharButton* button : FLibraryButtons) {
            button->move(2, y);
            button->show();
            y += h + 1;
        }
        right = 2 + w;
        bottom = FLibraryButtons.empty() ? 2 : y;
    } else {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // A new column starts only left of this limit. On a screen 1920 wide the limit is 1760 and
        // columns stand 58 apart from 2, so the last starts at 1742: 31 columns, or 93 buttons.
        const int limit = (screen ? screen->geometry().width() : 1920) - 160;
        int left = 2, row = 0;
        size_t placed = 0;
        for (TECCharButton* button : FLibraryButtons) {
            if (row == 0 && placed > 0 && left >= limit) break;
            const int top = row == 0 ? (left == 2 ? 2 : 0) : row == 1 ? h + 1 : 2 * h + 2;
            button->move(left, top);
            button->show();
            right = std::max(right, left + w);
            bottom = std::max(bottom, top + h);
            ++placed;
            if (++row == 3) {
                row = 0;
                left += w + 1;
            }
        }
        // The entries past the row's end have no button.
        while (FLibraryButtons.size() > placed) {
            // The map entry is removed before the button is deleted, so no key points to a dead
            // button. Only RebuildChordButtons makes the dropped buttons again.
            TECCharButton* button = FLibraryButtons.back();
            FLibraryEntries.erase(button);
            delete button;
            FLibraryButtons.pop_back();
        }
    }
    PChords->resize(std::max(right, 1), std::max(bottom, 1));
    // The natural size reaches the library panel's far edge.
    if (FMode == TQVChordMode::cmFrame) {
        // The frame panel holds nothing: no guitar definitions exist.
    } else if (ColumnArrangement()) {
        // The natural size only grows here. ArrangeButtons sets it afresh before calling this
        // method, which is where it can shrink.
        FNatural.setHeight(std::max(FNatural.height(), SPChords->y() + PChords->y() + PChords->height() + 8));
    } else {
        FNatural.setWidth(std::max(FNatural.width(), SPChords->x() + PChords->x() + PChords->width() + 8));
    }
    if (QWidget* inner = SPChords->widget(); inner && FMode != TQVChordMode::cmFrame)
        inner->resize(std::max(inner->width(), PChords->x() + PChords->width() + 2),
                      std::max(inner->height(), PChords->y() + PChords->height() + 2));
    // Called last, when the natural size is final, so the listener can size its window by it.
    if (OnArranged) OnArranged();
}

void TFChords::UpdateLibraryCaptions() {
    const std::string root = NoteLetters()[static_cast<size_t>(Bounded(FRoot, 0, 6, 0))];
    for (TECCharButton* button : FLibraryButtons)
        if (const TQVChordDescription* entry = FLibraryEntries[button]) button->SetCaption(entry->GetNameForRoot(root));
}

void TFChords::LibraryButtonClick(TECCharButton& button) {
    TQVChordDescription* entry = FLibraryEntries[&button];
    if (!entry) return;
    // In quick input the button acts at once and springs back. Otherwise it stays down, and
    // InsertAtCursor finds it there at the next click in the score.
    if (FQuick) {
        button.SetDown(false);
        InsertLibraryChord(*entry);
    } else {
        SetDown("CBPoint", false);
        ApplyTool();
    }
}

// Inserts a library chord moved to the palette's root: as notes in notes mode, otherwise as a text
// symbol. Without a score, or with a locked document, nothing happens.
void TFChords::InsertLibraryChord(const TQVChordDescription& entry) {
    TFFileEditor* editor = FHost.ActiveEditor();
    if (!editor || !editor->QVScore) return;
    if (FHost.DocumentLocked()) return;
    editor->ApplyInsertDefaults();
    FHost.StopPlayback();
    const int root = Bounded(FRoot, 0, 6, 0);
    if (FMode == TQVChordMode::cmNotes) {
        // The root's accidental is given to every tone at first. A tone whose library note carries
        // its own accidental mark takes that one instead, further down.
        const uint8_t kind = Down("CBChordBemol") ? ToneAccidental::Flat
                             : Down("CBChordDiesis") ? ToneAccidental::Sharp : ToneAccidental::None;
        std::vector<TQVChordTone> tones;
        for (const auto& note : entry.Notes) {
            const uint8_t pitch = note->Data().U8(NoteRec::Pitch);
            // The pitch byte holds the step in its low four bits and the octave above. Pitch 0x25
            // with root 4 gives 5 + 4 + 1 = 10, which wraps to step 3 in octave 2 + 1 = 3.
            int step = (pitch & 0x0F) + root + 1;
            int octave = pitch >> 4;
            if (step > 7) {
                step -= 7;
                ++octave;
            }
            TQVChordTone tone;
            tone.Step = static_cast<uint8_t>(step);
            tone.Octave = static_cast<int16_t>(octave);
            tone.Code = kind;
            for (int i = 0; i < note->GetChildCount(); ++i)
                if (const auto* mark = dynamic_cast<const TQVMark*>(note->GetChild(i)); mark && mark->ItemType() == itAccidental)
                    tone.Code = static_cast<uint8_t>(50 + mark->Value());
            tones.push_back(tone);
        }
        if (!tones.empty()) InsertChordTones(*editor, tones, static_cast<int>(tones.size()));
        return;
    }
    // The root comes from the palette and the rest of the text from the entry, so one library
    // chord serves for all roots. The text travels in the tokens, and the two zero bytes passed
    // with them describe no parts.
    TQVChordTokenList tokens;
    TQVChordToken rootToken;
    rootToken.Text = NoteLetters()[static_cast<size_t>(root)] + (Down("CBChordBemol") ? "b" : Down("CBChordDiesis") ? "#" : "");
    tokens.push_back(rootToken);
    tokens.insert(tokens.end(), entry.Tokens.begin(), entry.Tokens.end());
    SetChordSymbolAtCursor(*editor, {0, 0}, static_cast<float>(WindowLevel()), FQuick, 0, &tokens);
}

// --- the window -------------------------------------------------------------------------------

bool TFChords::ColumnArrangement() const {
    // An attached palette follows the direction of the host's tool bars. Only a floating one uses
    // the user's own choice.
    return FHost.Attached() ? FHost.ToolsVertical() : FButtonAlign == 1;
}

// Lays out all buttons for a column or a row, hidden ones included, so a change of mode needs no
// other positions. The steps at the end build on each other: panel sizes, then the library
// buttons, then the scroll area in the space that is left.
void TFChords::ArrangeButtons() {
    const bool floating = !FHost.Attached();
    Button("CBAttach")->setVisible(floating);
    QWidget* inner = SPChords->widget();
    auto at = [this](const char* name, int x, int y) {
        TECCharButton* b = Button(name);
        b->move(x, y);
        return b;
    };
    const int h = 18, row = h + 1;
    int innerRight = 0, innerBottom = 0;
    // Collects the far edges of the buttons inside the scrolled widget, which is later sized by
    // them.
    auto track = [&](QWidget* w) {
        innerRight = std::max(innerRight, w->x() + w->width());
        innerBottom = std::max(innerBottom, w->y() + w->height());
    };
    if (ColumnArrangement()) {
        at("CBPoint", 2, 2);
        at("CBRemoveChord", 2, 2);
        at("CBQuick", 43, 2);
        at("CBMultiply", 43, 2);
        int y = 2 + row;
        for (const char* name : {"CBDefChordAddition", "CBChordAddition", "CBFrameAddition"}) at(name, 2, y);
        // The narrow mode arrow lies over the right end of the 56 wide mode caption, at 2 + 56 -
        // 12 = 46. It stays on top because it is created after the three captions, and Qt stacks
        // later siblings higher.
        at("CBChordMode", 2 + 56 - 12, y);
        for (const char* name : {"CBGuitarKind", "CBNoChord", "CBChordDuration"}) at(name, 60, y);
        y += row;
        at("CBChordNote", 2, y);
        at("CBChordDiesis", 40, y);
        y += row;
        at("CBChordBase", 2, y);
        at("CBChordBemol", 40, y);
        y += row;
        SPChords->move(0, y);
        // Inside: two columns, then one per row.
        int iy = 2;
        const std::pair<const char*, const char*> pairs[] = {
            {"CBChordMinor", "CBChordAdd"}, {"CBChordMajor", "CBChordBracket"}, {"CBChordSus", "CBChordPlace"},
            {"CBChordSus4", "CBChordOmit"}};
        for (const auto& [a, b] : pairs) {
            Button(a)->move(2, iy);
            Button(b)->move(43, iy);
            track(Button(a));
            track(Button(b));
            iy += row;
        }
        Button("CBChordAug")->move(2, iy);
        for (const char* name : AlterationButtons) {
            Button(name)->move(2, iy);
            track(Button(name));
            iy += row;
        }
        Button("CBChordNote1")->move(2, iy);
        Button("CBChordDiesis1")->move(43, iy);
        Button("CBChordBemol1")->move(43, iy + row);
        iy += 2 * row;
        BChords->setFrameShape(QFrame::HLine);
        BChords->setGeometry(2, iy, 49, 5);
        iy += 6;
        Button("CBFrameName")->move(2, iy);
        iy += row;
        // Under the frame name, as wide, captioned beside their arrows.
        for (const char* name : {"CBChords", "CBUserFrame"}) Button(name)->move(2, iy);
        iy += row;
        PChords->move(0, iy);
        PFrames->move(0, iy);
        track(Button("CBFrameName"));
        track(Button("CBChords"));
        innerBottom = std::max(innerBottom, iy);
        // The height without library buttons: the scroll area starts at 78 and the library panel
        // at 255 inside it, so 255 + 78 + 24 = 357. PlaceLibraryButtons raises this as needed.
        FNatural = QSize(118, iy + SPChords->y() + 24);
    } else {
        at("CBPoint", 2, 2);
        at("CBRemoveChord", 2, 2);
        at("CBQuick", 2, 2 + row);
        at("CBMultiply", 2, 2 + row);
        int x = 43;
        at("CBNoChord", x, 2);
        at("CBGuitarKind", x, 2);
        at("CBChordDuration", x, 2);
        for (const char* name : {"CBDefChordAddition", "CBChordAddition", "CBFrameAddition"}) at(name, x, 2 + row);
        at("CBChordMode", x + 56 - 12, 2 + row);
        x += 57;
        at("CBChordNote", x, 2);
        at("CBChordBase", x, 2 + row);
        x += 37;
        at("CBChordDiesis", x, 2);
        at("CBChordBemol", x, 2 + row);
        x += 21;
        SPChords->move(x, 0);
        int ix = 2;
        const std::vector<std::vector<const char*>> columns = {
            {"CBChordMinor", "CBChordMajor", "CBChordAug"}, {"CBChordSus", "CBChordSus4", "CBChordOmit"},
            {"CBChordAdd", "CBChordBracket", "CBChordPlace"}, {"CBChordAdd5", "CBChordAdd7", "CBChordAdd9"},
            {"CBChordAdd11", "CBChordAdd13"}, {"CBChordNote1"}, {"CBChordDiesis1", "CBChordBemol1"}};
        for (const auto& column : columns) {
            int iy = 2, width = 0;
            for (const char* name : column) {
                Button(name)->move(ix, iy);
                if (std::string(name) != "CBChordAug") track(Button(name));
                width = std::max(width, Button(name)->width());
                // aug shares the third place with nothing shown.
                if (std::string(name) != "CBChordMajor" || Button("CBChordAug")->isVisible()) iy += row;
                else iy += row;
            }
            ix += width + 1;
        }
        BChords->setFrameShape(QFrame::VLine);
        BChords->setGeometry(ix, 2, 5, 53);
        ix += 6;
        // The frame name's column: the chord or diagram button in its first
        // place, captioned beside its arrow.
        for (const char* name : {"CBChords", "CBUserFrame"}) Button(name)->move(ix, 2);
        Button("CBFrameName")->move(ix, 2 + row);
        ix += 65;
        PChords->move(ix, 0);
        PFrames->move(ix, 0);
        track(Button("CBFrameName"));
        track(Button("CBChords"));
        innerRight = std::max(innerRight, ix);
        // Here the scroll area starts at 158 and the library panel at 340, so the width without
        // library buttons is 340 + 158 + 8 = 506. The height holds three rows of buttons, 3 * 19 +
        // 4 = 61.
        FNatural = QSize(ix + SPChords->x() + 8, 3 * row + 4);
    }
    inner->resize(innerRight + 2, innerBottom + 2);
    FitToButtons(PButtons);
    FitToButtons(PChordButtons);
    // A row scrolls across, a column down.
    SPChords->setHorizontalScrollBarPolicy(ColumnArrangement() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    SPChords->setVerticalScrollBarPolicy(ColumnArrangement() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // This must follow the placing of the panels and the reset of the natural size, as both are
    // used to work out how far the library reaches.
    PlaceLibraryButtons();
    FitClient();
}

void TFChords::FitToButtons(QWidget* panel) {
    QRect area;
    for (QWidget* child : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        area = area.united(child->geometry());
    // The panel starts at the parent's corner, so button positions are the same in both. QRect's
    // right and bottom are the last pixels inside, hence the added 1.
    panel->setGeometry(0, 0, area.right() + 1, area.bottom() + 1);
}

// Gives the scroll area the space left after the fixed buttons, less the host's margin along the
// palette's direction, and never a negative length. It also runs on each resize, so it moves
// nothing inside the scrolled area.
void TFChords::FitClient() {
    const int margin = FHost.PaletteMargin();
    if (ColumnArrangement())
        SPChords->setGeometry(0, SPChords->y(), width(), std::max(0, height() - SPChords->y() - margin));
    else
        SPChords->setGeometry(SPChords->x(), 0, std::max(0, width() - SPChords->x() - margin), height());
    // isHidden asks only whether the button itself was hidden. isVisible would also be false while
    // the palette has not been shown yet, and the corner would be laid out wrongly at the start.
    const bool attachShown = !Button("CBAttach")->isHidden();
    if (attachShown && FButtonAlign == 0) {
        PRotate->resize(16, 32);
        Button("CBRotate")->move(0, 16);
        Button("CBAttach")->move(0, 0);
    } else if (attachShown) {
        PRotate->resize(32, 16);
        Button("CBRotate")->move(16, 0);
        Button("CBAttach")->move(0, 0);
    } else {
        PRotate->resize(16, 16);
        Button("CBRotate")->move(0, 0);
    }
    PRotate->move(width() - PRotate->width(), height() - PRotate->height());
    // The corner panel overlaps the scroll area and must be lifted above it to stay clickable.
    PRotate->raise();
}

void TFChords::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitClient();
}

void TFChords::ToggleButtonAlign() {
    // An attached palette takes its direction from the tool bars, so the choice has no effect
    // there and is not stored.
    if (FHost.Attached()) return;
    FButtonAlign = FButtonAlign == 0 ? 1 : 0;
    ArrangeButtons();
    FHost.Store().WriteRegInteger(FormSection, "ButtonAlign", FButtonAlign);
}

void TFChords::Attach() { FHost.SetAttached(true); }

TFChooseChordMode* TFChords::ShowModeChooser() {
    // The chooser is made once and used again. The pointer is checked each time, so a chooser that
    // has gone is simply made anew.
    if (!FModeChooser) {
        FModeChooser = new TFChooseChordMode(Button("CBChordMode"));
        FModeChooser->OnHelp = [this](const QRect& rect) { FHost.ShowHelpTopic("ChordMode", rect); };
        FModeChooser->OnHelpDone = [this] { FHost.HelpTopicDone(); };
    }
    // The callback runs after ShowModeChooser has returned, outside ButtonHandler's try block, so
    // it must catch its own exceptions. The cast relies on the mode values matching the chooser's
    // order of text 0, notes 1 and frame 2.
    FModeChooser->OnModeChosen = [this](int mode) {
        try {
            SetMode(static_cast<TQVChordMode>(Bounded(mode, 0, 2, 0)));
        } catch (const std::exception& e) {
            ShowMessageBlock("Chords", e.what(), 1, 0);
        }
    };
    // Without a chosen mode the chooser opens on notes, its middle choice.
    FModeChooser->SetMode(FMode == TQVChordMode::cmFrame ? 2 : FMode == TQVChordMode::cmText ? 0 : 1);
    FModeChooser->Popup(Button("CBChordMode"));
    return FModeChooser;
}

TFGuitarName* TFChords::ShowGuitarKind() {
    // Unlike the mode chooser, this popup is replaced at each opening and then set to the current
    // guitar.
    if (FGuitarName) delete FGuitarName.data();
    FGuitarName = new TFGuitarName(Button("CBGuitarKind"));
    FGuitarName->SetGuitarIndex(FGuitarKind);
    FGuitarName->HideStyleButtons(1);
    FGuitarName->OnSelect = [this](int index, int) {
        try {
            SetGuitarKind(index);
        } catch (const std::exception& e) {
            ShowMessageBlock("Chords", e.what(), 1, 0);
        }
    };
    FGuitarName->Popup(Button("CBGuitarKind"));
    return FGuitarName;
}

// --- the stored rectangle ---------------------------------------------------------------------

QRect KeepChordsBoundsOnScreen(const QRect& bounds, const QSize& screen) {
    QRect r = bounds;
    // The left edge may stick out by up to 20, but the top may not. The limits at the far side are
    // applied afterwards and win on a very small screen. On 1920 by 1080 a window at 3000, -50
    // moves to 1890, 0. The size is left alone.
    int left = std::max(r.left(), -20), top = std::max(r.top(), 0);
    left = std::min(left, screen.width() - 30);
    top = std::min(top, screen.height() - 30);
    r.moveTo(left, top);
    return r;
}

QRect ParseChordsBounds(const std::string& text, const QRect& fallback) {
    // Reads "left,top,width,height". A part that is missing or not a number keeps the fallback's
    // value, so "10,,300" changes only the left edge and the width. Further parts are ignored.
    const QStringList parts = QString::fromStdString(text).split(',');
    int values[4] = {fallback.left(), fallback.top(), fallback.width(), fallback.height()};
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        const int v = parts[i].trimmed().toInt(&ok);
        if (ok) values[i] = v;
    }
    // The lower limits are the minimum size the constructor sets, so a damaged setting cannot give
    // an invisible palette.
    return QRect(values[0], values[1], std::max(values[2], 80), std::max(values[3], 10));
}

} // namespace qv
