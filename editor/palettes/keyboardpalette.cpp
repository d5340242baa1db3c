// The computer-keyboard palette: its buttons, keys, entry and arrangement.
#include "editor/palettes/keyboardpalette.h"

#include "controls/buttons/charbutton.h"
#include "controls/language/language.h"
#include "controls/pickers/timepicker.h"
#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editing/editing.h"
#include "editor/document/documenthost.h"
#include "editor/document/entryoperations.h"
#include "editor/document/fileeditor.h"
#include "editor/palettes/entrybuttons.h"
#include "editor/palettes/entrypalettehost.h"
#include "editor/palettes/storedvalues.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/noteletters.h"
#include "model/musichelpers.h"
#include "model/score.h"
#include "platform/graphics/canvas.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include <QToolButton>

#include <algorithm>
#include <exception>

namespace qv {

namespace {

// The palette's values are kept under the first section; the button arrangement and the key labels
// are kept under the second.
constexpr const char* Section = "Keyboard";
constexpr const char* FormSection = "FKeyboard";

// The note values from whole to 1/128: button, duration, glyph.
struct TNoteValue {
    const char* Name;
    int Duration;
    const char* Hint;
};
// The order matters: the position is also the digit key less one and the offset of the button's
// glyph, and the plus and minus keys step through it. Each duration is half the one before, with
// 128 for a quarter note.
constexpr TNoteValue NoteValues[8] = {
    {"CBNote", 512, "Note "},        {"CBNote2", 256, "1/2 Note"},   {"CBNote4", 128, "1/4 Note"},
    {"CBNote8", 64, "1/8 Note"},     {"CBNote16", 32, "1/16 Note"},  {"CBNote32", 16, "1/32 Note"},
    {"CBNote64", 8, "1/64 Note"},    {"CBNote128", 4, "1/128 Note"},
};

// The letters of the rows (lower, middle, upper) and the keys that act.
constexpr const char* RowKeys[3] = {"ZXCVBNM", "ASDFGHJ", "QWERTYU"};
constexpr const char StepLetters[7] = {'C', 'D', 'E', 'F', 'G', 'A', 'B'};
// Semitones above C for the same step as in StepLetters: step 5 is A, 9 semitones up.
constexpr int StepSemitones[7] = {0, 2, 4, 5, 7, 9, 11};

// The attribute buttons: name, hint, default label, key.
struct TAttribute {
    const char* Name;
    const char* Hint;
    const char* Label;
    int Key;
};
// FormKeyDown searches this table last, after the letter rows and its own switch. A key already
// used there would never reach an entry added here.
constexpr TAttribute Attributes[] = {
    {"CBBemol", "Flat (Bemol)", "K", 'K'},          {"CBDiesis", "Sharp (Diesis)", ":", Vk::Semicolon},
    {"CBBecarre", "Natural (Beccare)", "L", 'L'},    {"CBDot", "Dot", "\"", Vk::Apostrophe},
    {"CBBracketStyle", "Brackets", "|", Vk::Backslash}, {"CBLiga", "Slur (Liga)", "O", 'O'},
    {"CBStaccato", "Staccato", "P", 'P'},            {"CBPortamento", "Portamento", "{", Vk::BracketLeft},
    {"CBTremolo", "Tremolo", "}", Vk::BracketRight},
};

// The bracket button's caption per style.
constexpr const char* BracketCaptions[3] = {"(  )", "[  ]", "{  }"};

// Clef glyph offsets for treble, bass and alto.
constexpr int ClefOffsets[3] = {0, -10, -6};

constexpr int ButtonWidth = 25;
constexpr int ButtonHeight = 25;

// A face drawn twice under the mouse (grey lower right, then black), once
// otherwise.
template <typename Draw>
void DrawFace(TECCharButton& button, Draw draw) {
    if (button.IsHot() && !button.IsPressed()) {
        // The grey copy goes first so that the black one lies over it.
        draw(1, 1, TQVColor(0x808080));
        draw(-1, -1, clBlack);
    } else {
        draw(0, 0, clBlack);
    }
}

} // namespace

// Row 0, step 0 gives "CBNoteC1" and row 2, step 6 gives "CBNoteB3". The letter keeps these names
// apart from the note values, where a digit follows "CBNote".
std::string TFKeyboard::LetterButtonName(int row, int step) {
    return std::string("CBNote") + StepLetters[step] + std::to_string(row + 1);
}

// Builds the buttons first and reads the settings afterwards, because LoadSettings presses, labels
// and places them. The parent widget owns them all; FButtons and FLetters only point to them.
TFKeyboard::TFKeyboard(TQVEntryPaletteHost& host, QWidget* parent) : QWidget(parent), FHost(host) {
    setObjectName("FKeyboard");
    setWindowTitle("Keyboard");
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xEC, 0xEE, 0xF1));
    setPalette(colours);

    TECCharButton* clef = MakeButton("CBClef", "Clef <`>", "`");
    clef->SetFont(EntryMusicFont(14));
    clef->OnClick = [this](TECCharButton&) { InsertClef(); };
    UDClef = new TECUpDown(0, 2, this);
    UDClef->setObjectName("UDClef");
    UDClef->resize(12, ButtonHeight);
    // The up-down only steps the palette's clef; it keeps no value of its own.
    connect(UDClef->UpButton(), &QToolButton::clicked, this, [this] { StepClef(true); });
    connect(UDClef->DownButton(), &QToolButton::clicked, this, [this] { StepClef(false); });
    for (int i = 0; i < 8; ++i) {
        const TNoteValue& value = NoteValues[i];
        TECCharButton* button = MakeButton(value.Name, value.Hint, std::to_string(i + 1));
        // One shared group makes the eight note values exclude each other; chord, brackets and
        // tuplet further down each get a group of their own, so they switch independently.
        button->SetGroupIndex(1);
        button->SetFont(EntryMusicFont(14));
        // The glyphs lie in the table's order, 42 for the whole note up to 49 for 1/128.
        button->SetByte(static_cast<uint8_t>(42 + i));
        button->SetPosY(-5);
        const std::string name = value.Name;
        button->OnClick = [this, name](TECCharButton&) { NoteValueClick(name); };
    }
    TECCharButton* rest = MakeButton("CBPause", "Add rest", "Space");
    rest->SetFont(EntryMusicFont(14));
    rest->SetByte(77);
    rest->SetPosY(-8);
    rest->resize(ButtonWidth * 2, ButtonHeight);
    rest->OnClick = [this](TECCharButton&) { Rest(); };
    for (int row = 0; row < 3; ++row)
        for (int step = 0; step < 7; ++step) {
            TECCharButton* button =
                MakeButton(LetterButtonName(row, step), "Add note", std::string(1, RowKeys[row][step]));
            // Row and step are captured by value, as the loop variables are gone when the click
            // comes.
            button->OnClick = [this, row, step](TECCharButton&) { NoteKey(row, step); };
            FLetters[static_cast<size_t>(row)][static_cast<size_t>(step)] = button;
        }
    MakeButton("CBOttavaDown", "Octave Down", "<")->OnClick = [this](TECCharButton&) { OctaveDown(); };
    MakeButton("CBOttavaUp", "Octave Up", ">")->OnClick = [this](TECCharButton&) { OctaveUp(); };
    TECCharButton* chord = MakeButton("CBChord", "Chord", "?");
    chord->SetCaption("+");
    chord->SetGroupIndex(2);
    chord->SetAllowAllUp(true);
    chord->OnClick = [this](TECCharButton&) { ChordToggled(); };
    for (const TAttribute& attribute : Attributes) {
        TECCharButton* button = MakeButton(attribute.Name, attribute.Hint, attribute.Label);
        const std::string name = attribute.Name;
        button->OnClick = [this, name](TECCharButton&) { AttributeClick(name); };
    }
    // These captions are the button faces; the label given to MakeButton is the key shown with it.
    // The loop above must have run, since Button answers null for a name not made yet.
    Button("CBBemol")->SetCaption("b");
    Button("CBDiesis")->SetCaption("#");
    Button("CBBecarre")->SetCaption("n");
    Button("CBLiga")->SetCaption("~");
    Button("CBStaccato")->SetCaption(".");
    Button("CBPortamento")->SetCaption("-");
    // The bracket button stays down once a style was chosen, until clicked.
    TECCharButton* bracket = Button("CBBracketStyle");
    bracket->SetGroupIndex(3);
    bracket->SetAllowAllUp(true);
    bracket->SetDropWidth(10);
    bracket->resize(ButtonWidth + 10, ButtonHeight);
    bracket->OnButtonClick = [this](TECCharButton&) { OpenBracketChooser(); };
    bracket->OnClick = [this](TECCharButton&) {
        // A click releases it; down again only by the chooser.
        Button("CBBracketStyle")->SetDown(false);
    };
    TECCharButton* treole = MakeButton("CBTreole", "Duplet, Triplet, Quadruplet ..", "I");
    treole->SetGroupIndex(4);
    treole->SetAllowAllUp(true);
    treole->SetDropWidth(10);
    treole->resize(ButtonWidth + 10, ButtonHeight);
    treole->OnButtonClick = [this](TECCharButton&) { OpenTupletChooser(); };
    treole->SetCustomDraw(true);
    treole->OnDrawCharButton = [this](TECCharButton& b, TQVCanvas& canvas, const QRect& r) {
        DrawFace(b, [&](int dx, int dy, TQVColor colour) { DrawTupletFace(canvas, r, FTreole, colour, dx, dy); });
    };
    Button("CBDot")->SetCustomDraw(true);
    Button("CBDot")->OnDrawCharButton = [](TECCharButton& b, TQVCanvas& canvas, const QRect& r) {
        DrawFace(b, [&](int dx, int dy, TQVColor colour) { DrawDotFace(canvas, r, 1, colour, dx, dy); });
    };
    Button("CBTremolo")->SetCustomDraw(true);
    Button("CBTremolo")->OnDrawCharButton = [this](TECCharButton& b, TQVCanvas& canvas, const QRect& r) {
        // The up-down is created only further below, hence the test and the single stroke without
        // it.
        const int strokes = UDTremolo ? UDTremolo->Position() : 1;
        DrawFace(b, [&](int dx, int dy, TQVColor colour) { DrawTremoloFace(canvas, r, strokes, colour, dx, dy); });
    };
    UDTremolo = new TECUpDown(1, 4, this);
    UDTremolo->setObjectName("UDTremolo");
    UDTremolo->resize(12, ButtonHeight);
    UDTremolo->OnClick = [this] {
        FHost.MakeActiveTool();
        Button("CBTremolo")->update();
        Store("Tremolo", UDTremolo->Position());
    };
    // Needs every button and both up-downs in place, as it uses them without testing for null.
    LoadSettings();
    CreateFormLanguage(this, "FKeyboard")->Loaded();
    // Cleared last: while it is set, Store writes nothing and AttributeClick and SelectTool do
    // nothing, so setting up the palette does not write its settings back.
    FLoading = false;
}

TFKeyboard::~TFKeyboard() = default;

TECCharButton* TFKeyboard::MakeButton(const std::string& name, const std::string& hint, const std::string& label) {
    TECCharButton* button = MakeEntryButton(this, name, hint, QSize(ButtonWidth, ButtonHeight));
    button->SetExpandText(label);
    // The name is the key by which clicks, keys, stored labels and the document forms find the
    // button, so it must be unique; a second button of the same name would take the first one's
    // entry.
    FButtons[name] = button;
    return button;
}

TECCharButton* TFKeyboard::Button(const std::string& name) const {
    const auto it = FButtons.find(name);
    return it == FButtons.end() ? nullptr : it->second;
}

void TFKeyboard::Store(const std::string& name, int value) {
    if (!FLoading) FHost.Store().WriteRegInteger(Section, name, value);
}

void TFKeyboard::LoadSettings() {
    const TQVSettingsStore& store = FHost.Store();
    FOctave = ReadRangedInteger(store, Section, "Octave", 2, 8, 5);
    // No range is needed here: zero is the three-row palette and every other value the one-row
    // palette.
    FStyle = store.ReadRegInteger(Section, "Style", 0);
    // The ranges of the bracket style and the clef match the three entries of BracketCaptions and
    // ClefOffsets, which are indexed without a further check. A new style needs its entry there as
    // well.
    FBracketStyle = ReadRangedInteger(store, Section, "BracketStyle", 0, 2, 0);
    FTreole = ReadRangedInteger(store, Section, "Treole", 1, 100, 3);
    UDTremolo->SetPosition(ReadRangedInteger(store, Section, "Tremolo", 1, 4, 1));
    FClef = ReadRangedInteger(store, Section, "Clef", 0, 2, 0);
    // A stored value that is no note value leaves the eighth pressed.
    PressNoteValue(64);
    PressNoteValue(store.ReadRegInteger(Section, "Duration", 64));
    FButtonAlign = ReadRangedInteger(store, FormSection, "ButtonAlign", 0, 1, 0);
    // The labels show the keys; they never change the keys that act.
    for (const auto& [name, button] : FButtons) {
        // These two keep the labels given in the constructor.
        if (name == "CBPause" || name == "CBNote128") continue;
        button->SetExpandText(store.ReadRegString(FormSection, name, button->ExpandText()));
    }
    ShowClef();
    ShowBracket();
    UpdateLetterCaptions();
    // Comes last, because the arrangement depends on the style and alignment read above.
    PlaceButtons();
}

void TFKeyboard::ShowClef() {
    TECCharButton* clef = Button("CBClef");
    // Clef 0, 1 or 2 shows glyph 34, 35 or 36, each moved vertically by its own offset to sit
    // within the button.
    clef->SetByte(static_cast<uint8_t>(34 + FClef));
    clef->SetPosY(ClefOffsets[FClef]);
}

void TFKeyboard::ShowBracket() { Button("CBBracketStyle")->SetCaption(BracketCaptions[FBracketStyle]); }

// The number shown is 4 less than the octave NoteKey enters: with FOctave 5 the lower row reads 0
// and enters octave 4, the upper row reads 2 and enters octave 6. Both formulas have to change
// together.
void TFKeyboard::UpdateLetterCaptions() {
    const TQVNoteLetters& letters = NoteLetters();
    for (int row = 0; row < 3; ++row)
        for (int step = 0; step < 7; ++step)
            FLetters[static_cast<size_t>(row)][static_cast<size_t>(step)]->SetCaption(
                letters[static_cast<size_t>(step)] + std::to_string(FOctave - 5 + row));
}

void TFKeyboard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The note letters are fetched again at each showing, so a change made to them while the
    // palette was hidden appears.
    UpdateLetterCaptions();
}

// --- note values ---------------------------------------------------------------------------

void TFKeyboard::PressNoteValue(int duration) {
    // A duration that is not in the table presses nothing and leaves the present button down;
    // LoadSettings relies on this for its default.
    for (const TNoteValue& value : NoteValues)
        if (value.Duration == duration) Button(value.Name)->SetDown(true);
}

void TFKeyboard::NoteValueClick(const std::string& button) {
    TECCharButton* b = Button(button);
    if (!b) return;
    b->SetDown(true);
    for (const TNoteValue& value : NoteValues)
        if (button == value.Name) Store("Duration", value.Duration);
}

int TFKeyboard::GetDuration() const {
    for (const TNoteValue& value : NoteValues)
        if (Button(value.Name)->Down()) return value.Duration;
    // The eighth is also the value LoadSettings starts from, so both fallbacks agree.
    return 64;
}

// --- entry -----------------------------------------------------------------------------------

TFFileEditor* TFKeyboard::EntryEditor() {
    // The palette becomes the active tool even when there is no document to enter into.
    FHost.MakeActiveTool();
    return FHost.ActiveEditor();
}

void TFKeyboard::NoteKey(int row, int step) {
    // The check also protects Insert, which uses the step as an index into StepSemitones.
    if (row < 0 || row > 2 || step < 0 || step > 6) return;
    Insert(true, FOctave - 1 + row, step);
}

void TFKeyboard::Rest() { Insert(false, 0, 0); }

// Collects the state of the buttons, enters the note or rest under the editor's guard, then moves
// the cursor and plays the note. For a rest the octave and step are not used.
void TFKeyboard::Insert(bool note, int octave, int step) {
    TFFileEditor* editor = EntryEditor();
    if (!editor || !editor->QVScore) return;
    TQVScore& score = *editor->QVScore;
    if (note) {
        // The session flag is set before the defaults are applied. A protected document or a
        // failed entry clears it again; after a successful entry it stays set, until
        // ApplyAttribute ends it.
        score.FInsertSession = true;
        editor->ApplyInsertDefaults();
    }
    if (FHost.DocumentProtected()) {
        score.FInsertSession = false;
        return;
    }
    TQVWindow* window = editor->GetActiveWindow();
    const bool treole = Button("CBTreole")->Down();
    // The tuplet number goes into the high byte: a triplet gives 3 * 256 = 768. The clamp to 255
    // keeps the product within 16 bits.
    const uint16_t tuplet = static_cast<uint16_t>(treole ? std::clamp(FTreole, 0, 255) * 256 : 0);
    std::vector<int> codes;
    // A triplet adds code 88, a quintuplet 90. Without a pressed tuplet button the list stays
    // empty.
    if (treole) codes.push_back(85 + FTreole);
    // Zero means no brackets, so the stored style 0..2 is passed as 1..3.
    const uint8_t bracket = static_cast<uint8_t>(Button("CBBracketStyle")->Down() ? FBracketStyle + 1 : 0);
    const int duration = GetDuration();
    // A rest is never entered as part of a chord, even with the chord button down.
    const bool chord = note && Button("CBChord")->Down();
    bool inserted = false;
    // Saved before the entry, so that both the normal path and the catch block can put the score's
    // own setting back.
    const bool chordEntry = score.FChordEntry;
    editor->Guarded([&] {
        try {
            score.FChordEntry = chord;
            TQVPresentation presentation;
            editor->Host().GetPresentation(note ? 45 : 46, false, 0, 0, presentation);
            if (note)
                inserted = editor->EntryOperations().InsertNote(presentation, octave, step, duration, &codes, bracket,
                                                                0, false, tuplet) != nullptr;
            else
                inserted = editor->EntryOperations().InsertRest(presentation, duration, &codes, bracket, tuplet) !=
                           nullptr;
            score.FChordEntry = chordEntry;
        } catch (...) {
            // A failed entry leaves no flag behind for the next one.
            score.FChordEntry = chordEntry;
            score.FInsertSession = false;
            throw;
        }
    });
    // The flag starts false and is set only by a finished insertion, so after a refused or failed
    // entry the cursor stays and nothing sounds.
    if (!inserted || !window) return;
    // In chord mode the cursor is not advanced, so the next note lands on the same place and joins
    // the chord. The place is remembered for ChordToggled, which moves past the chord when the
    // mode ends.
    FChordAt = chord ? CursorPlace(*window) : std::array<int, 6>{};
    FChordBuilt = chord;
    if (!chord) window->AdvanceCursor(score.FLastDuration, -1, -1, true);
    TQVProgramSettings* settings = FHost.Settings();
    // The pitch counts semitones from octave 0: octave 4, step 5 gives 12 * 4 + 9 = 57.
    if (note && settings && settings->Values().PlayMouse)
        PreviewPitch(12 * octave + StepSemitones[step], score.FLastDuration, 3);
}

// Modes 0 and 3 send the voice's program before the note, and modes 2 and 3 pass true for the
// player's flag. Insert uses 3, which does both.
void TFKeyboard::PreviewPitch(int pitch, int duration, int mode) {
    TFFileEditor* editor = FHost.ActiveEditor();
    TQVWindow* window = editor ? editor->GetActiveWindow() : nullptr;
    if (!window) return;
    pitch += window->GetCursorTransposition();
    // Tested after the transposition is added, as that can carry a valid pitch out of the MIDI
    // range; such a note stays silent. The cast to a byte below relies on it.
    if (pitch < 0 || pitch > 127) return;
    uint8_t channel = 0;
    uint8_t key = static_cast<uint8_t>(pitch);
    TQVDocumentHost& host = editor->Host();
    const int drum = host.PlaybackModule() ? host.PlaybackModule()->GetDrumNote() : 255;
    // This call can change both channel and key, so it has to come before either is used. 255
    // stands for no drum style, also when there is no playback module.
    editor->QVScore->MapDrumNote(static_cast<uint8_t>(std::clamp(drum, 0, 255)), channel, key);
    if (mode == 0 || mode == 3) window->SendVoiceProgram(channel);
    host.PlayPreviewNote(channel, key, duration, mode == 2 || mode == 3, 64);
}

// Pressed again on the same clef, this steps to the next kind. A mark of value 1 sets FClef to 1
// and inserts value 2; that one leads to value 3, and value 3 back to value 1. Without a clef at
// the cursor the palette's own choice is inserted.
void TFKeyboard::InsertClef() {
    TFFileEditor* editor = EntryEditor();
    if (!editor || !editor->QVScore) return;
    if (FHost.DocumentProtected()) return;
    TQVScore& score = *editor->QVScore;
    editor->Guarded([&] {
        if (TQVItem* found = EditingOf(score).FindMarkAtCursor(itClef)) {
            // The higher codes are grouped with the basic clefs: 4 and 5 go with 1, 6 and 7 with
            // 2, and 8 to 11 with 3. A code outside these groups leaves the palette's clef as it
            // is.
            const int code = static_cast<TQVMark*>(found)->Value();
            if (code == 1 || code == 4 || code == 5)
                FClef = 1;
            else if (code == 2 || code == 6 || code == 7)
                FClef = 2;
            else if (code == 3 || (code >= 8 && code <= 11))
                FClef = 0;
            ShowClef();
        }
        TQVPresentation presentation;
        // Mark values count from 1, the palette's clefs from 0.
        editor->EntryOperations().InsertMark(presentation, itClef, static_cast<uint8_t>(FClef + 1), 0, 0, "", 0);
    });
}

void TFKeyboard::StepClef(bool up) {
    // Adding 2 is one step back modulo 3 without going negative: from 0 down gives 2, from 2 up
    // gives 0.
    FClef = (FClef + (up ? 1 : 2)) % 3;
    ShowClef();
    Store("Clef", FClef);
}

void TFKeyboard::OctaveDown() {
    // At the limit nothing changes and nothing is stored. The limits 2 and 8 are also those of
    // LoadSettings and SetValue.
    if (FOctave <= 2) return;
    --FOctave;
    Store("Octave", FOctave);
    UpdateLetterCaptions();
}

void TFKeyboard::OctaveUp() {
    if (FOctave >= 8) return;
    ++FOctave;
    Store("Octave", FOctave);
    UpdateLetterCaptions();
}

void TFKeyboard::AttributeClick(const std::string& button) {
    if (FLoading) return;
    TECCharButton* b = Button(button);
    if (!b) return;
    // The button is down while the form reads it (the slur is read so).
    const bool bracketDown = Button("CBBracketStyle")->Down();
    // The backslash key arrives here. The button is pressed only while the brackets are applied
    // and then returns to its former state, so the key does not switch brackets on for the notes
    // that follow.
    if (button == "CBBracketStyle") b->SetDown(true);
    ApplyAttribute(button);
    if (button == "CBBracketStyle") b->SetDown(bracketDown);
}

void TFKeyboard::ApplyAttribute(const std::string& button) {
    FHost.MakeActiveTool();
    // While this name is set, Down answers true for it, so the code behind ApplyToSelection sees
    // the button as pressed although it does not stay down.
    FApplying = button;
    TFFileEditor* editor = FHost.ActiveEditor();
    if (editor && editor->QVScore) {
        TQVScore& score = *editor->QVScore;
        // The dot sets the length it adds; nothing dotted adds nothing (the
        // length of the note entered before is not the dot's).
        if (button == "CBDot") score.FLastDuration = 0;
        editor->ApplyToSelection(button);
        // Changing an attribute ends the session that entering a note may have left open.
        score.FInsertSession = false;
        if (button == "CBDot") {
            // The dot lengthened the note: the cursor moves past what it added.
            if (TQVWindow* window = editor->GetActiveWindow())
                if (score.FLastDuration > 0) window->AdvanceCursor(score.FLastDuration, -1, -1, true);
            // Back to zero once used: ChordToggled also moves the cursor by this length and takes
            // zero as nothing to move.
            score.FLastDuration = 0;
        }
    }
    FApplying.clear();
}

// All six values together identify the place, so a move to another voice or staff at the same tick
// already counts as a different one.
std::array<int, 6> TFKeyboard::CursorPlace(const TQVWindow& window) {
    return {window.FCursorPiece, window.FCursorPart, window.FCursorMeasure,
            window.FCursorStaff, window.FCursorVoice, window.FCursorTick};
}

void TFKeyboard::ChordToggled() {
    const bool built = FChordBuilt;
    // Cleared at every toggle, so a chord is stepped over at most once.
    FChordBuilt = false;
    if (Button("CBChord")->Down() || !built) return;
    // The chord just built stays where it is: the cursor, still at the
    // chord, moves past it, so the next note follows the chord instead of
    // replacing it.
    TFFileEditor* editor = FHost.ActiveEditor();
    if (!editor || !editor->QVScore) return;
    TQVScore& score = *editor->QVScore;
    TQVWindow* window = editor->GetActiveWindow();
    // If the cursor has left the chord in the meantime, it is not moved again; otherwise it would
    // skip music at the new place.
    if (!window || CursorPlace(*window) != FChordAt) return;
    if (score.FLastDuration > 0) window->AdvanceCursor(score.FLastDuration, -1, -1, true);
    score.FLastDuration = 0;
}

// --- choosers ----------------------------------------------------------------------------------

void TFKeyboard::OpenTupletChooser() {
    FHost.MakeActiveTool();
    // The answer comes back later through TupletChosen or TupletCancelled. With no handler set,
    // nothing opens.
    if (OnOpenChooser) OnOpenChooser(*this, "CBTreole");
}

void TFKeyboard::OpenBracketChooser() {
    FHost.MakeActiveTool();
    if (OnOpenChooser) OnOpenChooser(*this, "CBBracketStyle");
}

void TFKeyboard::TupletChosen(int count, bool bracket) {
    // The range is the one LoadSettings accepts, so a stored number can be read back.
    FTreole = std::clamp(count, 1, 100);
    FHost.SetTupletBracket(bracket);
    Store("Treole", FTreole);
    Button("CBTreole")->SetDown(true);
    Button("CBTreole")->update();
}

// Insert looks at the button, not at the number, so releasing it ends tuplet entry while FTreole
// is kept for the next time.
void TFKeyboard::TupletCancelled() { Button("CBTreole")->SetDown(false); }

void TFKeyboard::BracketChosen(int code) {
    // The chooser's codes 1..3 become styles 0..2; any other code changes nothing, not even the
    // button.
    if (code < 1 || code > 3) return;
    FBracketStyle = code - 1;
    ShowBracket();
    Button("CBBracketStyle")->SetDown(true);
    Store("BracketStyle", FBracketStyle);
}

// --- keys -----------------------------------------------------------------------------------

bool TFKeyboard::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    TFFileEditor* editor = FHost.ActiveEditor();
    TQVWindow* window = editor ? editor->GetActiveWindow() : nullptr;
    // While a text is being edited in the window, the keys belong to that text, letters and space
    // above all.
    if (window && window->TextEditItem()) return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    // Cursor keys act on a window without the focus, and go on below.
    const bool used = window && !window->hasFocus() && WindowCursorKey(*window, key);
    if (key == Vk::Add || key == Vk::Subtract) {
        const bool longer = key == Vk::Add;
        if (ctrl) {
            // Adding 255 in a byte steps down by one: 5 + 255 = 260, which the cast keeps as 4.
            if (window) window->SetCursorFret(static_cast<uint8_t>(window->FCursorFret + (longer ? 1 : 255)));
            return true;
        }
        int pressed = -1;
        for (int i = 0; i < 8; ++i)
            if (Button(NoteValues[i].Name)->Down()) pressed = i;
        if (pressed < 0) return true;
        // The table runs from long to short, so longer means one place back, written as + 7 modulo
        // 8. From the eighth, index 3, (3 + 7) % 8 = 2 is the quarter. Both ends wrap round.
        const int next = longer ? (pressed + 7) % 8 : (pressed + 1) % 8;
        Button(NoteValues[next].Name)->SetDown(true);
        return true;
    }
    // Combinations with Ctrl or Alt are left to the caller, except plus and minus above. A cursor
    // key that has already acted is still reported as used.
    if (ctrl || alt) return used;
    if (key >= '1' && key <= '8') {
        // Key '3' gives index 2, the quarter note.
        Button(NoteValues[key - '1'].Name)->SetDown(true);
        return true;
    }
    // Letters outside the rows, such as I, K or P, fall through to the switch and the attribute
    // table. In the one-row palette the letters of the two upper rows do so too and enter no note.
    if (key >= 'A' && key <= 'Z') {
        for (int row = 0; row < 3; ++row) {
            // The one-row palette has only the lower row.
            if (row > 0 && FStyle != 0) break;
            for (int step = 0; step < 7; ++step)
                if (RowKeys[row][step] == key) {
                    NoteKey(row, step);
                    return true;
                }
        }
    }
    switch (key) {
    case Vk::Backquote: InsertClef(); return true;
    case Vk::Comma: OctaveDown(); return true;
    case Vk::Period: OctaveUp(); return true;
    case Vk::Slash:
        Button("CBChord")->SetDown(!Button("CBChord")->Down());
        // Called explicitly, as the button's click handler does, so that leaving chord mode by key
        // also moves the cursor past the chord.
        ChordToggled();
        return true;
    case 'I':
        if (Button("CBTreole")->Down())
            Button("CBTreole")->SetDown(false);
        else
            OpenTupletChooser();
        return true;
    case Vk::Space: Rest(); return true;
    default: break;
    }
    for (const TAttribute& attribute : Attributes)
        if (attribute.Key == key) {
            AttributeClick(attribute.Name);
            return true;
        }
    return used;
}

// --- arrangement -------------------------------------------------------------------------------

void TFKeyboard::LayOut(const std::vector<std::vector<QWidget*>>& lines, bool columns, int left, int top) {
    int across = columns ? left : top;
    for (const std::vector<QWidget*>& line : lines) {
        int along = columns ? top : left;
        int thickness = 0;
        for (QWidget* w : line) {
            if (columns) {
                w->move(across, along);
                along += w->height() + 1;
                thickness = std::max(thickness, w->width());
            } else {
                w->move(along, across);
                along += w->width() + 1;
                thickness = std::max(thickness, w->height());
            }
        }
        // The thickest widget decides where the next line starts, so mixed sizes do not overlap.
        across += thickness + 2;
    }
}

void TFKeyboard::PlaceButtons() {
    const bool oneRow = FStyle != 0;
    // In the one-row palette the upper letter rows are hidden here and also left out of the lines
    // below, so they leave no gaps.
    for (int row = 1; row < 3; ++row)
        for (TECCharButton* b : FLetters[static_cast<size_t>(row)]) b->setVisible(!oneRow);
    auto letters = [&](int row) {
        std::vector<QWidget*> line(FLetters[static_cast<size_t>(row)].begin(), FLetters[static_cast<size_t>(row)].end());
        return line;
    };
    auto append = [](std::vector<QWidget*> line, std::initializer_list<const char*> names, const TFKeyboard& k) {
        // Each name must be that of a button made in the constructor: an unknown one would put a
        // null pointer into the line, which LayOut uses without a test.
        for (const char* name : names) line.push_back(k.Button(name));
        return line;
    };
    std::vector<QWidget*> lower = append(letters(0), {"CBOttavaDown", "CBOttavaUp", "CBChord"}, *this);
    std::vector<QWidget*> middle =
        append(oneRow ? std::vector<QWidget*>{} : letters(1), {"CBBemol", "CBBecarre", "CBDiesis", "CBDot", "CBBracketStyle"}, *this);
    std::vector<QWidget*> upper = append(oneRow ? std::vector<QWidget*>{} : letters(2),
                                         {"CBTreole", "CBLiga", "CBStaccato", "CBPortamento", "CBTremolo"}, *this);
    upper.push_back(UDTremolo);
    std::vector<QWidget*> values;
    for (const TNoteValue& value : NoteValues) values.push_back(Button(value.Name));
    QWidget* clef = Button("CBClef");
    QWidget* rest = Button("CBPause");

    if (FHost.Attached() && FHost.ToolsVertical()) {
        // Docked at the side, everything is packed into two columns; the branch after this one
        // makes two rows of the same groups. FButtonAlign plays no part while docked.
        std::vector<QWidget*> first{clef, UDClef, rest};
        first.insert(first.end(), lower.begin(), lower.end());
        first.insert(first.end(), middle.begin(), middle.end());
        std::vector<QWidget*> second = values;
        second.insert(second.end(), upper.begin(), upper.end());
        LayOut({first, second}, true, 2, 2);
    } else if (FHost.Attached()) {
        std::vector<QWidget*> first{clef, UDClef};
        first.insert(first.end(), values.begin(), values.end());
        first.insert(first.end(), upper.begin(), upper.end());
        std::vector<QWidget*> second{rest};
        second.insert(second.end(), middle.begin(), middle.end());
        second.insert(second.end(), lower.begin(), lower.end());
        LayOut({first, second}, false, 2, 2);
    } else if (FButtonAlign == 0) {
        // A typewriter keyboard: the rows staggered under the note values.
        std::vector<QWidget*> first{clef, UDClef};
        first.insert(first.end(), values.begin(), values.end());
        LayOut({first}, false, 2, 2);
        // 2 + 25 + 4 = 31, just below the note values. Each further row adds 27, so the rest
        // button stands at 31 + 81 = 112.
        const int top = 2 + ButtonHeight + 4;
        if (oneRow) {
            LayOut({middle, upper, lower}, false, 8, top);
            LayOut({{rest}}, false, 86, top + 3 * (ButtonHeight + 2));
        } else {
            LayOut({upper}, false, 8, top);
            LayOut({middle}, false, 12, top + ButtonHeight + 2);
            LayOut({lower}, false, 16, top + 2 * (ButtonHeight + 2));
            LayOut({{rest}}, false, 86, top + 3 * (ButtonHeight + 2));
        }
    } else {
        // Turned: the rows become columns, lowest at the left.
        LayOut({{clef, UDClef, rest}, values, lower, middle, upper}, true, 2, 2);
    }
    // Has to follow both the showing and the placing, since the size is taken from the geometry of
    // the children that are not hidden.
    FPreferred = ShownChildrenSize(*this);
    setMinimumSize(FPreferred);
    resize(FPreferred);
}

void TFKeyboard::Rotate() {
    // A docked palette follows the tool area's direction instead of its own alignment.
    if (FHost.Attached()) return;
    FButtonAlign = FButtonAlign == 0 ? 1 : 0;
    PlaceButtons();
    // The window takes the arranged buttons' size, within the main form.
    const QSize limit = FHost.MainClientSize();
    window()->resize(std::min(FPreferred.width(), limit.width()), std::min(FPreferred.height(), limit.height()));
    // Written directly, because Store would put it under the other section, where LoadSettings
    // does not look for it.
    FHost.Store().WriteRegInteger(FormSection, "ButtonAlign", FButtonAlign);
}

void TFKeyboard::SelectTool() {
    if (FLoading) return;
    FHost.ClearInsertCursor();
}

// --- what the document forms read ------------------------------------------------------------------

bool TFKeyboard::Down(const std::string& name) {
    // A slur is read while it is being applied.
    if (!FApplying.empty() && name == FApplying) return true;
    TECCharButton* b = Button(name);
    return b && b->Down();
}

// The document forms ask by name; a name not listed here answers 0, the same as a real value of 0.
int TFKeyboard::Value(const std::string& name) {
    if (name == "BracketStyle") return FBracketStyle;
    if (name == "UDTremolo" || name == "Tremolo") return UDTremolo->Position();
    if (name == "Treole") return FTreole;
    if (name == "Octave") return FOctave;
    if (name == "Duration") return GetDuration();
    if (name == "Clef") return FClef;
    return 0;
}

// Changes only the running palette and stores nothing. A tremolo out of range is pulled to the
// nearest limit, 9 becoming 4, while an octave out of range is ignored.
void TFKeyboard::SetValue(const std::string& name, int value) {
    if (name == "UDTremolo" || name == "Tremolo") {
        UDTremolo->SetPosition(std::clamp(value, 1, 4));
        Button("CBTremolo")->update();
    } else if (name == "Octave" && value >= 2 && value <= 8) {
        FOctave = value;
        UpdateLetterCaptions();
    }
}

void TFKeyboard::Click(const std::string& name) {
    TECCharButton* b = Button(name);
    if (!b) return;
    // The button's state changes before its handler runs, because handlers such as ChordToggled
    // read it. A button that may be released toggles; one in the note value group is only ever
    // pressed; one without a group has no lasting state.
    if (b->GroupIndex() != 0) b->SetDown(b->AllowAllUp() ? !b->Down() : true);
    b->Click();
}

std::string TFKeyboard::Caption(const std::string& name) {
    TECCharButton* b = Button(name);
    return b ? b->Caption() : std::string();
}

int TFKeyboard::GetTremolo() { return UDTremolo->Position(); }

} // namespace qv
