// The Record MIDI panel: its buttons, keys, options and arrangement.
#include "editor/palettes/recording.h"

#include "controls/buttons/charbutton.h"
#include "controls/language/language.h"
#include "controls/pickers/timepicker.h"
#include "controls/settings/hotkeys.h"
#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/document/entryoperations.h"
#include "editor/document/fileeditor.h"
#include "editor/document/midientry.h"
#include "editor/palettes/drumstyles.h"
#include "editor/palettes/entrybuttons.h"
#include "editor/palettes/entrypalettehost.h"
#include "editor/palettes/storedvalues.h"
#include "model/musichelpers.h"
#include "model/score.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/window.h"

#include <QKeySequence>

#include <algorithm>
#include <array>
#include <exception>

namespace qv {

namespace {

// Holds the panel's layout and lasting entry options. Choices made for single notes, such as dots
// or the drum style, go under the section below. A value must be read and written under the same
// section, or the next start falls back to its default.
constexpr const char* FormSection = "FRecording";
constexpr const char* RecordSection = "Record";

// One duration button. Command is the hot key command looked up for it, Value goes to the program
// settings as the record quantize, and Glyph is the character its face shows in the music font.
struct TDuration {
    const char* Name;
    const char* Command;
    int Value;
    uint8_t Glyph;
};
// Ordered from longest to shortest, with each value half of the one before: 512, 256, 128 and so
// on down to 8. DurationStep walks by index and the constructor's hint list pairs up by index, so
// an inserted or moved row affects both.
constexpr std::array<TDuration, 7> Durations{{
    {"CBWholeNote", "NOTE", 512, 42},
    {"CBNote2", "NOTE2", 256, 43},
    {"CBNote4", "NOTE4", 128, 44},
    {"CBNote8", "NOTE8", 64, 45},
    {"CBNote16", "NOTE16", 32, 46},
    {"CBNote32", "NOTE32", 16, 47},
    {"CBNote64", "NOTE64", 8, 48},
}};

// Side of a square button in pixels. The two buttons with a drop part are 10 wider and both
// up-downs are 12 wide; ArrangeControls reckons with these sizes.
constexpr int ButtonSize = 25;

// The one-shot buttons step entry releases after each note.
constexpr const char* OneShot[] = {"CBDot", "CBLiga", "CBTremolo", "CBTreole"};

} // namespace

// Builds the panel in an order the later calls depend on: buttons first, since Button returns null
// for a name not yet made and the calls below use its result unchecked, then the up-downs, the
// stored values and the layout. FLoading stays true to the end, so setting up the controls writes
// nothing back to the store.
TFRecording::TFRecording(TQVEntryPaletteHost& host, QWidget* parent) : QWidget(parent), FHost(host) {
    setObjectName("FRecording");
    setWindowTitle("Record MIDI");
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xEC, 0xEE, 0xF1));
    setPalette(colours);

    // Group 0 leaves a button ungrouped. Note and rest, flat and sharp, and the two scale
    // directions swap with their partner on a click instead of staying pressed.
    struct TPlain {
        const char* Name;
        const char* Hint;
        const char* Caption;
        int Group;
    };
    // Toggles have a group of their own each; 1 is the duration group.
    static constexpr TPlain Plain[] = {
        {"CBActive", "Active", "On", 10},
        {"CBRealTime", "Realtime <R>", "RT", 11},
        {"CBMetronome", "Metronome <O>", "Mt", 12},
        {"CBTwoHands", "Two hands <X>", "2H", 13},
        {"CBPlayRecord", "Play <Y>", "Pl", 14},
        {"CBNote", "Note <N>", "", 0},
        {"CBPause", "Rest  (Pausis) <P>", "", 0},
        {"CBDot", "Dot <.>", "", 15},
        {"CBLiga", "Slur (Liga)<L>", "~", 16},
        {"CBTreole", "Duplet, Triplet, Quadruplet .. <J>", "", 17},
        {"CBTremolo", "Tremolo <T>", "", 18},
        {"CBDrumNote", "Drum note <M>", "", 19},
        {"CBAutoTone", "Auto Sharp (Diesis) / Flat (Bemol) <A>", "A", 20},
        {"CBBemol", "Flat (Bemol) <B>", "b", 0},
        {"CBDiesis", "Sharp (Diesis) <D>", "#", 0},
        {"CBUpTone", "Ascending scale", "/", 0},
        {"CBDownTone", "Descending scale", "\\", 0},
    };
    for (const TPlain& p : Plain) {
        TECCharButton* b = MakeButton(p.Name, p.Hint, p.Group);
        b->SetCaption(p.Caption);
    }
    for (const TDuration& d : Durations) {
        TECCharButton* b = MakeButton(d.Name, "", 1);
        b->SetFont(EntryMusicFont(14));
        b->SetByte(d.Glyph);
        b->SetPosY(-5);
    }
    static constexpr const char* DurationHints[] = {"Note <1>",      "1/2 Note <2>",  "1/4 Note <3>", "1/8 Note <4>",
                                                    "1/16 Note <5>", "1/32 Note <6>", "1/64 Note <7>"};
    for (size_t i = 0; i < Durations.size(); ++i) Button(Durations[i].Name)->setToolTip(DurationHints[i]);
    Button("CBNote")->SetFont(EntryMusicFont(14));
    Button("CBNote")->SetByte(44);
    Button("CBNote")->SetPosY(-5);
    Button("CBPause")->SetFont(EntryMusicFont(14));
    Button("CBPause")->SetByte(77);
    Button("CBPause")->SetPosY(-8);
    // The extra 10 pixels hold the drop part, so the face keeps its 25.
    Button("CBTreole")->SetDropWidth(10);
    Button("CBTreole")->resize(ButtonSize + 10, ButtonSize);
    // OnClick still goes to ButtonClick. This second handler asks the owner for the chooser, whose
    // answer comes back through TupletChosen or TupletCancelled.
    Button("CBTreole")->OnButtonClick = [this](TECCharButton&) {
        if (OnOpenChooser) OnOpenChooser(*this, "CBTreole");
    };
    Button("CBDrumNote")->SetDropWidth(10);
    Button("CBDrumNote")->resize(ButtonSize + 10, ButtonSize);
    Button("CBDrumNote")->OnButtonClick = [this](TECCharButton&) {
        if (OnOpenChooser) OnOpenChooser(*this, "CBDrumNote");
    };
    // The faces of dot, tremolo and tuplet as the keyboard palettes draw them.
    Button("CBDot")->SetCustomDraw(true);
    // The face reads the current count while it is painted, so code that changes the count has to
    // call update() on the button. The tremolo, tuplet and drum faces work the same way.
    Button("CBDot")->OnDrawCharButton = [this](TECCharButton&, TQVCanvas& c, const QRect& r) {
        DrawDotFace(c, r, GetDotCount(), clBlack);
    };
    Button("CBTremolo")->SetCustomDraw(true);
    Button("CBTremolo")->OnDrawCharButton = [this](TECCharButton&, TQVCanvas& c, const QRect& r) {
        DrawTremoloFace(c, r, GetTremolo(), clBlack);
    };
    Button("CBTreole")->SetCustomDraw(true);
    Button("CBTreole")->OnDrawCharButton = [this](TECCharButton&, TQVCanvas& c, const QRect& r) {
        DrawTupletFace(c, r, FTreole, clBlack);
    };
    Button("CBDrumNote")->SetCustomDraw(true);
    Button("CBDrumNote")->OnDrawCharButton = [this](TECCharButton& b, TQVCanvas& c, const QRect& r) {
        // The chosen style's head as the notes palette draws it.
        DrawDrumFace(c, r.adjusted(0, 0, -b.DropWidth(), 0), FDrumStyle, FHost.Drums(), b.Down() || b.IsPressed());
    };

    UDDot = new TECUpDown(0, 2, this);
    UDDot->setObjectName("UDDot");
    UDDot->resize(12, ButtonSize);
    // Picking a number of dots also turns the dot on. The stored value is the position, 0 to 2,
    // not the count of 1 to 3.
    UDDot->OnClick = [this] {
        Button("CBDot")->SetDown(true);
        Button("CBDot")->update();
        StoreInteger(RecordSection, "Dot", UDDot->Position());
    };
    UDTremolo = new TECUpDown(1, 4, this);
    UDTremolo->setObjectName("UDTremolo");
    UDTremolo->resize(12, ButtonSize);
    UDTremolo->OnClick = [this] {
        Button("CBTremolo")->update();
        StoreInteger(RecordSection, "Tremolo", UDTremolo->Position());
    };

    // The stored state, in the order the panel always read it.
    const TQVSettingsStore& store = FHost.Store();
    // A value outside its range is read as the default: a stored Treole of 0 or 101 gives 3.
    FDrumStyle = ReadRangedInteger(store, RecordSection, "DrumStyle", 0, 255, 0);
    FTreole = ReadRangedInteger(store, RecordSection, "Treole", 1, 100, 3);
    UDDot->SetPosition(ReadRangedInteger(store, RecordSection, "Dot", 0, 2, 0));
    UDTremolo->SetPosition(ReadRangedInteger(store, RecordSection, "Tremolo", 1, 4, 1));
    // The panel starts in note mode. FLoading is still set, so this leaves the stored NotePause as
    // it was.
    SetNoteMode(true);
    // Without program settings the duration is 32, which presses CBNote16. A value that matches no
    // row presses nothing here, and DurationStep then has no row to start from.
    const int quantize = FHost.Settings() ? FHost.Settings()->Values().RecordQuantize : 32;
    for (const TDuration& d : Durations)
        if (d.Value == quantize) Button(d.Name)->SetDown(true);
    FButtonAlign = ReadRangedInteger(store, FormSection, "ButtonAlign", 0, 1, 0);
    Button("CBActive")->SetDown(store.ReadRegBool(FormSection, "Active", true));
    Button("CBAutoTone")->SetDown(store.ReadRegBool(FormSection, "AutoTone", true));
    UpdateDurationKeyLabels();
    FHalfTone = store.ReadRegBool(FormSection, "HalfTone", true);
    FToneDirection = ReadRangedInteger(store, FormSection, "ToneDirection", 0, 1, 0);
    // The program's recording options, as each showing takes them again.
    FormShow();
    ArrangeControls();
    CreateFormLanguage(this, "FRecording")->Loaded();
    FLoading = false;
}

TFRecording::~TFRecording() = default;

// Registers the button in FButtons under its name and routes its click to ButtonClick with that
// name. Handlers, keys and the document forms find buttons by these names, so a name must be
// unique: a second button would replace the first in the map.
TECCharButton* TFRecording::MakeButton(const std::string& name, const std::string& hint, int group) {
    TECCharButton* button = MakeEntryButton(this, name, hint, QSize(ButtonSize, ButtonSize));
    if (group != 0) {
        button->SetGroupIndex(group);
        // Toggles lift again; the duration group keeps one down.
        button->SetAllowAllUp(group != 1);
    }
    button->OnClick = [this, name](TECCharButton&) { ButtonClick(name); };
    FButtons[name] = button;
    return button;
}

// Null for an unknown name. Down, Click and Caption check for that because they take names from
// outside; the panel's own calls rely on names made in the constructor.
TECCharButton* TFRecording::Button(const std::string& name) const {
    const auto it = FButtons.find(name);
    return it == FButtons.end() ? nullptr : it->second;
}

// Dropped while FLoading is set, so restoring the controls cannot overwrite stored values.
void TFRecording::StoreBool(const char* section, const char* name, bool value) {
    if (!FLoading) FHost.Store().WriteRegBool(section, name, value);
}

void TFRecording::StoreInteger(const char* section, const char* name, int value) {
    if (!FLoading) FHost.Store().WriteRegInteger(section, name, value);
}

// --- buttons -----------------------------------------------------------------------------------

void TFRecording::ButtonClick(const std::string& name) {
    // Durations go through PressDuration, which the hot keys use too, so mouse and keyboard end in
    // the same state.
    for (const TDuration& d : Durations)
        if (name == d.Name) {
            PressDuration(name);
            return;
        }
    if (name == "CBNote" || name == "CBPause") {
        // The click comes from the button now shown and asks for the other mode: CBNote passes
        // false and brings up CBPause, CBPause passes true.
        SetNoteMode(name == "CBPause");
    } else if (name == "CBBemol" || name == "CBDiesis") {
        // Flat and sharp share one place, so a click on either swaps them: true shows CBBemol,
        // false CBDiesis.
        FHalfTone = !FHalfTone;
        StoreBool(FormSection, "HalfTone", FHalfTone);
        UpdateButtons();
    } else if (name == "CBUpTone" || name == "CBDownTone") {
        FToneDirection = FToneDirection == 0 ? 1 : 0;
        StoreInteger(FormSection, "ToneDirection", FToneDirection);
        UpdateButtons();
    } else {
        ApplyOption(name);
    }
}

// Carries a toggle's present state to where it is kept: recording options to the program settings,
// Active and AutoTone to the panel's section. Down() is read here, so the button must already be
// in its new state; the keys call Toggle first for that reason. Names without a branch, such as
// CBLiga, need no action on a click.
void TFRecording::ApplyOption(const std::string& name) {
    TQVProgramSettings* settings = FHost.Settings();
    const bool down = Button(name)->Down();
    if (name == "CBRealTime") {
        if (settings) settings->SetRecordRealTime(down);
        // Real time and the metronome decide which buttons are usable, so the states are
        // refreshed; two hands and play have no such effect.
        UpdateButtons();
    } else if (name == "CBMetronome") {
        if (settings) settings->SetRecordMetronome(down);
        UpdateButtons();
    } else if (name == "CBTwoHands") {
        if (settings) settings->SetTwoHands(down);
    } else if (name == "CBPlayRecord") {
        if (settings) settings->SetPlayRecord(down);
    } else if (name == "CBActive") {
        StoreBool(FormSection, "Active", down);
    } else if (name == "CBAutoTone") {
        UpdateButtons();
        StoreBool(FormSection, "AutoTone", down);
    }
}

void TFRecording::Toggle(const std::string& name) {
    TECCharButton* b = Button(name);
    b->SetDown(!b->Down());
}

// Keeps FNoteMode and the visible one of the two stacked buttons in step. NotePause is stored as
// true for note mode.
void TFRecording::SetNoteMode(bool note) {
    FNoteMode = note;
    Button("CBNote")->setVisible(note);
    Button("CBPause")->setVisible(!note);
    StoreBool(FormSection, "NotePause", note);
}

// Presses the button and passes its value on as the record quantize, so CBNote8 sets 64. Without
// program settings only the button changes, and an unknown name does nothing.
void TFRecording::PressDuration(const std::string& button) {
    for (const TDuration& d : Durations)
        if (button == d.Name) {
            Button(d.Name)->SetDown(true);
            if (TQVProgramSettings* settings = FHost.Settings()) settings->SetRecordQuantize(d.Value);
        }
}

// A longer note is one row up the table, a shorter one a row down, wrapping at the ends: longer
// from row 0 (512) gives (0 + 7 - 1) % 7 = 6, the row of 8. Adding count first keeps the remainder
// from going negative.
void TFRecording::DurationStep(bool longer) {
    int pressed = -1;
    for (size_t i = 0; i < Durations.size(); ++i)
        if (Button(Durations[i].Name)->Down()) pressed = static_cast<int>(i);
    if (pressed < 0) return;
    const int count = static_cast<int>(Durations.size());
    const int next = longer ? (pressed + count - 1) % count : (pressed + 1) % count;
    PressDuration(Durations[static_cast<size_t>(next)].Name);
}

// Derives the enabled and shown states from three toggles, FHalfTone and FToneDirection. Flat,
// sharp, up and down share one place, and the conditions leave exactly one of them shown: with
// AutoTone down the direction decides, otherwise the half tone. Code that changes one of these
// values has to call this afterwards.
void TFRecording::UpdateButtons() {
    const bool realTime = Button("CBRealTime")->Down();
    const bool metronome = Button("CBMetronome")->Down();
    const bool autoTone = Button("CBAutoTone")->Down();
    Button("CBPause")->setEnabled(!realTime);
    Button("CBDot")->setEnabled(!realTime && !metronome);
    UDDot->setEnabled(!realTime && !metronome);
    Button("CBBemol")->setVisible(!autoTone && FHalfTone);
    Button("CBDiesis")->setVisible(!autoTone && !FHalfTone);
    Button("CBBemol")->setEnabled(!autoTone);
    Button("CBDiesis")->setEnabled(!autoTone);
    Button("CBUpTone")->setVisible(autoTone && FToneDirection == 0);
    Button("CBDownTone")->setVisible(autoTone && FToneDirection == 1);
}

void TFRecording::UpdateDurationKeyLabels() {
    TQVProgramSettings* settings = FHost.Settings();
    for (const TDuration& d : Durations) {
        std::string label;
        if (settings) {
            const uint16_t key = settings->HotKeys().GetHotKey(d.Command);
            // Virtual-key codes of digits and letters equal their characters, so they serve as the
            // label directly; other keys are converted and named by Qt. Key 0 stands for no hot
            // key and clears the label.
            if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
                label = std::string(1, static_cast<char>(key));
            else if (key != 0)
                label = QKeySequence(VirtualKeyToQtKey(key)).toString().toStdString();
        }
        Button(d.Name)->SetExpandText(label);
    }
}

// The reverse of ApplyOption: settings go to the buttons. Without program settings the buttons
// keep their state, and UpdateButtons runs either way.
void TFRecording::FormShow() {
    if (TQVProgramSettings* settings = FHost.Settings()) {
        const TQVSettingsValues& v = settings->Values();
        Button("CBRealTime")->SetDown(v.RecordRealTime);
        Button("CBMetronome")->SetDown(v.RecordMetronome);
        Button("CBTwoHands")->SetDown(v.TwoHands);
        Button("CBPlayRecord")->SetDown(v.PlayRecord);
    }
    UpdateButtons();
}

int TFRecording::GetDotCount() const { return UDDot->Position() + 1; }

// --- choosers ----------------------------------------------------------------------------------

void TFRecording::TupletChosen(int count, bool bracket) {
    // Clamped to the range the constructor accepts from the store, so 150 becomes 100 and is still
    // valid at the next start.
    FTreole = std::clamp(count, 1, 100);
    FHost.SetTupletBracket(bracket);
    StoreInteger(RecordSection, "Treole", FTreole);
    Button("CBTreole")->SetDown(true);
    Button("CBTreole")->update();
}

void TFRecording::TupletCancelled() { Button("CBTreole")->SetDown(false); }

void TFRecording::DrumChosen(int style) {
    // Out-of-range styles are dropped, not clamped, since the nearest index would name a different
    // style.
    if (style < 0 || style > 255) return;
    FDrumStyle = style;
    StoreInteger(RecordSection, "DrumStyle", FDrumStyle);
    Button("CBDrumNote")->SetDown(true);
    Button("CBDrumNote")->update();
}

// --- keys ----------------------------------------------------------------------------------------

int TFRecording::KeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    // Play, pause and the combined key give one code, so FormKeyDown needs a single case for them.
    switch (qtKey) {
    case Qt::Key_MediaStop: return Vk::MediaStop;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause: return Vk::MediaPlayPause;
    default: return QtKeyToVirtualKey(qtKey, modifiers);
    }
}

// The order of the tests decides who gets a key: a text being edited first, then cursor movement
// in a window without focus, then Escape, the duration hot keys and last the fixed keys. A
// duration command assigned to R therefore wins over the real-time toggle.
bool TFRecording::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    TFFileEditor* editor = FHost.ActiveEditor();
    TQVWindow* window = editor ? editor->GetActiveWindow() : nullptr;
    if (window && window->TextEditItem()) return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // A score window without the focus does not receive cursor keys itself, so they are passed on
    // to it here.
    if (!ctrl && window && !window->hasFocus() && WindowCursorKey(*window, key)) return true;
    if (ctrl || (modifiers & Qt::AltModifier)) return false;
    if (key == Vk::Escape) {
        // Escape lifts the drum note as well, which ReleaseButtons leaves down.
        for (const char* name : {"CBDot", "CBLiga", "CBTreole", "CBTremolo", "CBDrumNote"})
            Button(name)->SetDown(false);
        return true;
    }
    // Key 0 is skipped because it would match a command whose hot key is 0, meaning none.
    if (key != 0)
        if (TQVProgramSettings* settings = FHost.Settings())
            for (const TDuration& d : Durations) {
                const TQVHotKeys& keys = settings->HotKeys();
                if (keys.GetHotKey(d.Command) == key || keys.GetHotKeyAlt(d.Command) == key) {
                    PressDuration(d.Name);
                    return true;
                }
            }
    switch (key) {
    case 'R': Toggle("CBRealTime"); ApplyOption("CBRealTime"); return true;
    case 'O': Toggle("CBMetronome"); ApplyOption("CBMetronome"); return true;
    case 'X': Toggle("CBTwoHands"); ApplyOption("CBTwoHands"); return true;
    case 'Y': Toggle("CBPlayRecord"); ApplyOption("CBPlayRecord"); return true;
    case 'N': SetNoteMode(true); return true;
    case 'P': SetNoteMode(false); return true;
    case 'L': Toggle("CBLiga"); return true;
    case Vk::Period: Toggle("CBDot"); return true;
    case 'V': Toggle("CBAutoTone"); ApplyOption("CBAutoTone"); return true;
    case 'T': Toggle("CBTremolo"); return true;
    case 'J': Toggle("CBTreole"); return true;
    case 'M': Toggle("CBDrumNote"); return true;
    case 'B':
    case 'D':
        // The keys name the sign directly, unlike a mouse click, which flips it: pressing B twice
        // stays at flat.
        FHalfTone = key == 'B';
        StoreBool(FormSection, "HalfTone", FHalfTone);
        UpdateButtons();
        return true;
    case Vk::Space: StepRest(); return true;
    case Vk::Add: DurationStep(true); return true;
    case Vk::Subtract: DurationStep(false); return true;
    case Vk::MediaStop:
    case Vk::MediaPlayPause: FHost.Stop(); return true;
    default: return false;
    }
}

// Takes the duration, dots and tuplet from the panel, enters the rest and moves the cursor on.
// Nothing happens in real-time recording, with Active up, or without a score and its window.
void TFRecording::StepRest() {
    TFFileEditor* editor = FHost.ActiveEditor();
    TQVWindow* window = editor ? editor->GetActiveWindow() : nullptr;
    if (!window || !editor->QVScore || window->FRecordRealTime || !Button("CBActive")->Down()) return;
    TQVScore& score = *editor->QVScore;
    std::vector<int> codes;
    uint16_t tuplet = 0;
    // The dot code is 45 plus the position: 45, 46 or 47 for one, two or three dots. A triplet
    // adds the code 85 + 3 = 88 and its own tuplet argument.
    if (Button("CBDot")->Down()) codes.push_back(45 + UDDot->Position());
    if (Button("CBTreole")->Down()) {
        codes.push_back(85 + FTreole);
        tuplet = TQVKeyPitch::TupletArgument(FTreole);
    }
    const int duration = FHost.Settings() ? FHost.Settings()->Values().RecordQuantize : 32;
    editor->Guarded([&] {
        TQVPresentation presentation;
        editor->Host().GetPresentation(46, false, 0, 0, presentation);
        // If no rest was inserted the cursor stays where it is. FLastDuration is read after the
        // insertion.
        if (!editor->EntryOperations().InsertRest(presentation, duration, &codes, 0, tuplet)) return;
        window->AdvanceCursor(score.FLastDuration, -1, -1, true);
    });
}

// --- arrangement -------------------------------------------------------------------------------

void TFRecording::ArrangeControls() {
    auto at = [this](const char* name, int x, int y) { Button(name)->move(x, y); };
    const int step = ButtonSize + 1;
    const char* options[] = {"CBActive", "CBRealTime", "CBMetronome", "CBTwoHands", "CBPlayRecord"};
    // Attached, the host's tool orientation decides; floating, ButtonAlign does, with 0 for rows.
    const bool rows = (FHost.Attached() && !FHost.ToolsVertical()) || (!FHost.Attached() && FButtonAlign == 0);
    // Buttons sharing a place (only one of them is shown).
    auto pairAt = [&](std::initializer_list<const char*> names, int x, int y) {
        for (const char* name : names) at(name, x, y);
    };
    if (rows) {
        for (int i = 0; i < 5; ++i) at(options[i], 2 + i * step, 2);
        for (size_t i = 0; i < Durations.size(); ++i) at(Durations[i].Name, 2 + static_cast<int>(i) * step, 2 + step);
        // Seven durations at 26 pixels plus the margins: 2 + 182 + 4 = 188 is where the note
        // options begin.
        int x = 2 + static_cast<int>(Durations.size()) * step + 4;
        pairAt({"CBNote", "CBPause"}, x, 2);
        at("CBAutoTone", x, 2 + step);
        x += step;
        at("CBLiga", x, 2);
        pairAt({"CBBemol", "CBDiesis", "CBUpTone", "CBDownTone"}, x, 2 + step);
        x += step;
        at("CBDot", x, 2);
        UDDot->move(x + ButtonSize, 2);
        at("CBDrumNote", x, 2 + step);
        // The dot and its up-down take 25 + 12 = 37 pixels and the drum button 35, so the next
        // column starts 37 further on, at 277.
        x += ButtonSize + 10 + 2;
        at("CBTreole", x, 2);
        at("CBTremolo", x, 2 + step);
        UDTremolo->move(x + ButtonSize, 2 + step);
    } else {
        for (int i = 0; i < 5; ++i) at(options[i], 2, 2 + i * step);
        for (size_t i = 0; i < Durations.size(); ++i) at(Durations[i].Name, 2 + step, 2 + static_cast<int>(i) * step);
        int y = 2 + static_cast<int>(Durations.size()) * step + 4;
        const int left = 2, right = 2 + ButtonSize + 14;
        pairAt({"CBNote", "CBPause"}, left, y);
        at("CBDot", right, y);
        UDDot->move(right + ButtonSize, y);
        y += step;
        at("CBAutoTone", left, y);
        at("CBDrumNote", right, y);
        y += step;
        pairAt({"CBBemol", "CBDiesis", "CBUpTone", "CBDownTone"}, left, y);
        at("CBTreole", right, y);
        y += step;
        at("CBLiga", left, y);
        at("CBTremolo", right, y);
        UDTremolo->move(right + ButtonSize, y);
    }
    // Measured after the moves, since the size depends on where the shown controls ended up.
    FPreferred = ShownChildrenSize(*this);
    setMinimumSize(FPreferred);
    resize(FPreferred);
}

void TFRecording::Rotate() {
    if (FHost.Attached()) return;
    FButtonAlign = FButtonAlign == 0 ? 1 : 0;
    ArrangeControls();
    // The window takes the arranged controls' size, within the main form.
    const QSize limit = FHost.MainClientSize();
    window()->resize(std::min(FPreferred.width(), limit.width()), std::min(FPreferred.height(), limit.height()));
    FHost.Store().WriteRegInteger(FormSection, "ButtonAlign", FButtonAlign);
}

// --- what the document forms read ------------------------------------------------------------------

bool TFRecording::Down(const std::string& name) {
    // Note and rest are a mode held in FNoteMode, not pressed buttons, so they are answered before
    // the lookup.
    if (name == "CBPause") return !FNoteMode;
    if (name == "CBNote") return FNoteMode;
    TECCharButton* b = Button(name);
    return b && b->Down();
}

// Some values answer to both the control's and the setting's name. The dot value is the position,
// one less than GetDotCount. Unknown names give 0.
int TFRecording::Value(const std::string& name) {
    if (name == "Treole") return FTreole;
    if (name == "UDDot" || name == "Dot") return UDDot->Position();
    if (name == "UDTremolo" || name == "Tremolo") return UDTremolo->Position();
    if (name == "HalfTone") return FHalfTone ? 1 : 0;
    if (name == "ToneDirection") return FToneDirection;
    if (name == "DrumIndex" || name == "DrumStyle") return FDrumStyle;
    if (name == "ButtonAlign") return FButtonAlign;
    return 0;
}

// A toggle flips and a duration button goes down before Click runs the handler, because
// ApplyOption reads the new state. Ungrouped buttons such as CBNote just get the click.
void TFRecording::Click(const std::string& name) {
    TECCharButton* b = Button(name);
    if (!b) return;
    if (b->GroupIndex() != 0) b->SetDown(b->AllowAllUp() ? !b->Down() : true);
    b->Click();
}

std::string TFRecording::Caption(const std::string& name) {
    TECCharButton* b = Button(name);
    return b ? b->Caption() : std::string();
}

// The second argument is not used. The drum note is not in the list, so it stays down from note to
// note.
void TFRecording::ReleaseButtons(const std::string& except, int) {
    for (const char* name : OneShot)
        if (except != name) Button(name)->SetDown(false);
}

int TFRecording::GetTremolo() { return UDTremolo->Position(); }

bool TFRecording::FollowsRecording() {
    TQVProgramSettings* settings = FHost.Settings();
    return Button("CBActive")->Down() && settings && settings->Values().RecordRealTime;
}

} // namespace qv
