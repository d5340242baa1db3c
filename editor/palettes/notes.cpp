/*
 * Runs the palette from which notes, rests and signs are entered: its pressed buttons and stored
 * choices decide what a click or key does in the score. A handler releases the buttons that do not
 * go with the pressed one, and ApplyTool then tells the score's windows the resulting target. In
 * quick input the handlers insert at the cursor or change the selection at once instead. Choosers
 * report through the ...Chosen methods, which store the value before they run the button's
 * handler. The buttons have to be created before the settings are loaded, since loading shows,
 * hides and captions them.
 */
#include "editor/palettes/notes.h"

#include "controls/buttons/charbutton.h"
#include "controls/messageblock.h"
#include "controls/globals/globals.h"
#include "controls/globals/nametables.h"
#include "controls/scroll/scrollpanel.h"
#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "editor/palettes/paletteupdown.h"
#include "editor/palettes/storedvalues.h"
#include "model/mark.h"
#include "model/scoretables.h"
#include "platform/base/inifile.h"
#include "model/score.h"
#include "playback/catalogs/tones.h"
#include "playback/transport/playbackmodule.h"
#include "playback/transport/transporttexts.h"
#include "scorewindow/window.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace qv {

namespace {

// The palette's choices go to the first section; the window's bounds, ToneDirection and
// ButtonAlign go to the second.
constexpr const char* NotesSection = "Notes";
constexpr const char* FormSection = "FNotes";

// The container a button is created on. It also matters later: ReleaseButtons lifts buttons of the
// scroll panel and leaves those on the other two alone.
enum TButtonPlace { bpClient, bpScroll, bpRotate };

// One row of the button table. Member points to the field of TFNotes that receives the button, so
// a single loop can create the buttons and still fill the named fields.
struct TButtonInfo {
    const char* Name;
    TECCharButton* TFNotes::*Member;
    int Group;
    const char* Hint;
    int Glyph;   // music-font character, 0: a picture or a painted face
    int Width;
    int Height;
    TButtonPlace Place;
};

// The rows are included as plain initializers, so their columns must follow the field order of
// TButtonInfo.
const TButtonInfo ButtonInfos[] = {
#include "editor/palettes/notesbuttons.inc"
};

// Durations of the note and rest buttons, whole .. 1/128.
constexpr std::array<int, 8> Durations = {512, 256, 128, 64, 32, 16, 8, 4};

// The buttons whose drop part opens a chooser.
const char* const ChooserButtons[] = {"CBClef", "CBTone", "CBSize", "CBTempo", "CBBluse", "CBVorschlag",
                                      "CBAccolade", "CBMicrotone", "CBBracketStyle", "CBHeadStyle",
                                      "CBDrumNote", "CBDrumName", "CBTreole", "CBMeasurePause"};

// The key letter of a hint ("Clef <C>" gives "C", "Note <N,1>" gives "N").
std::string HintKey(const std::string& hint) {
    // A hint without "<", or with nothing to close the key after it, has no key letter and gives
    // an empty string.
    const size_t open = hint.find('<');
    if (open == std::string::npos) return {};
    const size_t end = hint.find_first_of(",>", open + 1);
    if (end == std::string::npos) return {};
    return hint.substr(open + 1, end - open - 1);
}

// The character a hot key's virtual-key code shows ("" for none).
std::string KeyCharacter(uint16_t code) {
    // Just the low byte is looked at. 65 gives "A", and the numeric keypad's 96 to 105 give "0" to
    // "9": 99 becomes "3".
    const int key = code & 0xFF;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key));
    if (key >= 96 && key <= 105) return std::string(1, static_cast<char>('0' + key - 96));
    return {};
}

// The used drum-map names of a score: first those "Orders" of the program's
// DrumMap.ini lists (Name1 .. Name62, compared without case), in that order,
// then the others in the score's order.
std::vector<std::string> DrumNamesOfScore(const TQVScore& score) {
    std::vector<std::string> used;
    for (int i = 0; i < score.GetDrumMapCount(); ++i)
        if (const TQVDrumMapEntry* entry = score.GetDrumMapItem(i); entry && entry->Used && !entry->Name.empty())
            used.push_back(entry->Name);
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // plain char can produce for bytes above 127.
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    std::vector<std::string> names;
    TQVIniFile file;
    try {
        file.LoadFromFile(ProgramFolder() + "DrumMap.ini");
    } catch (const std::exception&) {
        // Without a readable file each ordered name comes back empty, so the result is simply the
        // score's own order.
        file.Clear();
    }
    for (int i = 1; i <= 62; ++i) {
        const std::string ordered = lower(file.ReadString("Orders", "Name" + std::to_string(i), ""));
        if (ordered.empty()) continue;
        // The match ignores case but the duplicate test does not, so "Snare" and "SNARE" both
        // stay, next to each other at the place the list gives them.
        for (const std::string& name : used)
            if (lower(name) == ordered && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
    }
    // Adds the names the ordered list does not mention, and drops repeats here too.
    for (const std::string& name : used)
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    return names;
}

bool IsPowerOfTwoIn(int value, int low, int high) {
    // A power of two has a single bit set: 64 & 63 is 0, while 12 & 11 is 8. Zero would pass the
    // bit test as well, so low has to be at least 1.
    return value >= low && value <= high && (value & (value - 1)) == 0;
}

} // namespace

// --- creation ---------------------------------------------------------------------------------

TFNotes::TFNotes(TQVDocumentHost& host, QWidget* parent) : QWidget(parent, Qt::Tool), FHost(host) {
    setObjectName("FNotes");
    setWindowTitle("Notes");
    setMinimumSize(90, 64);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xEC, 0xEE, 0xF1));
    setPalette(colours);
    // Has to come before LoadSettings and the hiding below, which use the button fields.
    CreateButtons();
    // The stored rectangle of the floating palette, kept on the screen.
    if (TQVSettingsStore* store = Store()) {
        std::istringstream bounds(store->ReadRegString(FormSection, "Bounds", ""));
        std::array<int, 4> r{};
        char comma = 0;
        // Four integers with one character between them, such as "100,50,300,64". A text that does
        // not parse, or a width or height of 0 or less, leaves the default geometry.
        if (bounds >> r[0] >> comma >> r[1] >> comma >> r[2] >> comma >> r[3] && r[2] > 0 && r[3] > 0) {
            const QScreen* screen = QGuiApplication::primaryScreen();
            const QSize screenSize = screen ? screen->geometry().size() : QSize(1920, 1080);
            // Keeps a strip within reach on the primary screen: at a width of 1920 a stored left
            // of 3000 becomes 1890, and -500 becomes -20.
            const int left = std::min(std::max(r[0], -20), screenSize.width() - 30);
            const int top = std::min(std::max(r[1], 0), screenSize.height() - 30);
            setGeometry(left, top, r[2], r[3]);
        }
        FToneDirection = ReadRangedInteger(*store, FormSection, "ToneDirection", 0, 1, 0);
    }
    LoadSettings();
    UpdateScaleButtons();
    // The further articulations start collapsed (which also selects point mode).
    CBAcceptsClick(*CBAccepts);
    // These come after LoadSettings, which has just made one of the two beam buttons visible.
    CBBluse->hide();
    CBAuxiliaryNote->hide();
    CBAccepts->hide();
    for (TECCharButton* button : FFurther) button->hide();
    CBCreschendolBeam->hide();
    CBDiminuendoBeam->hide();
    UDBeamStyle->hide();
    if (TQVSettingsStore* store = Store()) FButtonAlign = ReadRangedInteger(*store, FormSection, "ButtonAlign", 0, 1, 0);
    // Replaces the hint letters that CreateButtons gave the note buttons, so it has to run after
    // it.
    UpdateHotKeyCaptions();
    // Ends the loading state: ApplyTool returns at once while FLoading is set.
    FLoading = false;
}

TFNotes::~TFNotes() {
    try {
        // An attached palette has coordinates relative to its parent, which would be useless as a
        // window position, so just a floating one stores its bounds. Exceptions are swallowed
        // because they must not leave a destructor.
        if (!FAttached && isWindow())
            if (TQVSettingsStore* store = Store()) {
                const QRect r = geometry();
                store->WriteRegString(FormSection, "Bounds",
                                      std::to_string(r.left()) + "," + std::to_string(r.top()) + "," +
                                          std::to_string(r.width()) + "," + std::to_string(r.height()));
            }
    } catch (...) {
    }
}

// Builds the palette in a fixed order: containers, buttons from the table, the lists that group
// them, drop parts, steppers and finally the handlers. The later steps pick buttons by list, drop
// width or missing handler, so they depend on the earlier ones.
void TFNotes::CreateButtons() {
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    SPNotes = new TECScrollPanel(PClient);
    SPNotes->setObjectName("SPNotes");
    SPNotes->SetColor(RGBColor(0xEC, 0xEE, 0xF1));
    SPNotes->SetScrollHidden(true);
    // An arrow click moves the row by about one button.
    SPNotes->SetStep(26);
    SPNotes->SetTimeOut(100);
    PRotate = new QWidget(PClient);
    PRotate->setObjectName("PRotate");
    for (const TButtonInfo& info : ButtonInfos) {
        QWidget* parent = info.Place == bpClient   ? PClient
                          : info.Place == bpScroll ? static_cast<QWidget*>(SPNotes)
                                                   : PRotate;
        TECCharButton* button = MakeButton(info.Name, info.Group, info.Hint, parent);
        button->resize(info.Width, info.Height);
        // A row with a glyph shows that character of the music font; a row with 0 has its face
        // painted by DrawButtonFace.
        if (info.Glyph != 0) {
            button->SetByte(static_cast<uint8_t>(info.Glyph));
            TQVFont font = button->Font();
            font.Name = "Corvant Glyphs";
            font.Size = 14;
            font.Color = clBlack;
            button->SetFont(font);
            button->SetPosX(info.Width / 2 - 5);
            button->SetPosY(info.Height == 53 ? 8 : -6);
        } else {
            button->SetCustomDraw(true);
            button->OnDrawCharButton = [this](TECCharButton& sender, TQVCanvas& canvas, const QRect& rect) {
                DrawButtonFace(sender, canvas, rect);
            };
        }
        // Fills the named field. The lists below copy these pointers, so they can be built only
        // after this loop.
        this->*info.Member = button;
    }
    // The order of both lists must match Durations: the same index means the same length, as in
    // NoteDurationOf, SetDuration and CBPauseClick.
    FNoteButtons = {CBNote, CBNote2, CBNote4, CBNote8, CBNote16, CBNote32, CBNote64, CBNote128};
    FRestButtons = {CBPause, CBPause2, CBPause4, CBPause8, CBPause16, CBPause32, CBPause64, CBPause128};
    FFurther = {CBTenutoStaccato1, CBTenutoStaccato2, CBStaccatoPressurePercussive1, CBStaccatoPressurePercussive2,
                CBTenutoPressurePercussive1, CBTenutoPressurePercussive2, CBTenutoPercussive1, CBTenutoPercussive2,
                CBStaccatoPercussive1, CBStaccatoPercussive2, CBTenutoWedge1, CBTenutoWedge2,
                CBWedgePressurePercussive1, CBWedgePressurePercussive2};
    FAccidentals = {CBBemol, CBDoubleBemol, CBDiesis, CBDoubleDiesis, CBBecarre, CBBecarreBemol, CBBecarreDiesis};
    CBBecarreBemol->hide();
    CBBecarreDiesis->hide();
    CBGlissandoUp->hide();
    CBGlissandoDown->hide();
    CBBracketStyle->SetCaption("(  )");
    CBDrumName->SetCaption("Bass Drum 2");
    CBMultiplySymbols->SetCaption("x");

    // The lookup result is used unchecked, so each chooser name must occur in the button table.
    for (const char* name : ChooserButtons) Button(name)->SetDropWidth(10);
    for (TECCharButton* button : {CBLigaUp, CBLigaUp1, CBLigaUp2, CBLigaDown, CBLigaDown1, CBLigaDown2})
        button->SetDropWidth(10);
    // A drop width above 0 is also what marks a button for DropClick further down.
    CBAccepts->SetDropWidth(12);
    CBAccepts->SetArrowStyle(TECArrowStyle::asRight);

    // Besides creating the stepper this enters it in FUpDowns under its name, where Value and
    // SetValue look it up.
    const auto makeUpDown = [this](const char* name, int low, int high, bool wrap) {
        auto* upDown = new TQVUpDown(low, high, wrap, SPNotes);
        upDown->setObjectName(name);
        upDown->OnClick = [this](TQVUpDown& sender) { Guarded([&] { UpDownClick(sender); }); };
        FUpDowns.push_back(upDown);
        return upDown;
    };
    UDDot = makeUpDown("UDDot", 0, 2, false);
    UDTremolo = makeUpDown("UDTremolo", 1, 4, true);
    UDRepeatBar = makeUpDown("UDRepeatBar", 0, 1, true);
    UDRepeatNote = makeUpDown("UDRepeatNote", 0, 2, true);
    UDBeamStyle = makeUpDown("UDBeamStyle", 0, 2, false);
    UDBeamStyle->setToolTip("Beam style");
    CBPointNotes->SetDown(true);

    // Handlers.
    const auto bind = [this](TECCharButton* button, void (TFNotes::*handler)(TECCharButton&)) {
        button->OnClick = [this, handler](TECCharButton& sender) {
            Guarded([&] {
                (this->*handler)(sender);
                FocusScoreWindow();
            });
        };
    };
    bind(CBPointNotes, &TFNotes::CBPointNotesClick);
    bind(CBEraseNotes, &TFNotes::CBEraseNotesClick);
    bind(CBInserted, &TFNotes::CBInsertedClick);
    bind(CBQuickNotes, &TFNotes::CBQuickNotesClick);
    bind(CBMultiplyNotes, &TFNotes::CBMultiplyNotesClick);
    bind(CBMIDIEvent, &TFNotes::CBMIDIEventClick);
    // Both direction buttons share one handler, because a click on whichever is visible just flips
    // the direction.
    bind(CBUpTone, &TFNotes::CBUpToneClick);
    bind(CBDownTone, &TFNotes::CBUpToneClick);
    bind(CBBracketStyle, &TFNotes::CBBracketStyleClick);
    bind(CBRotate, &TFNotes::CBRotateClick);
    bind(CBAttach, &TFNotes::CBAttachClick);
    bind(CBWholeNote, &TFNotes::CBWholeNoteClick);
    bind(CBAuxiliaryNote, &TFNotes::CBWholeNoteClick);
    for (TECCharButton* button : FNoteButtons) bind(button, &TFNotes::CBWholeNoteClick);
    for (TECCharButton* button : FRestButtons) bind(button, &TFNotes::CBPauseClick);
    for (TECCharButton* button : {CBClef, CBTone, CBSize, CBTempo, CBBluse, CBAccolade, CBMeasurePause, CBRepeatBar,
                                  CBRepeatNote, CBLyric})
        bind(button, &TFNotes::CBClefClick);
    // The catch-all: whatever is still without a handler on the scroll panel becomes an attribute
    // button. It must follow the explicit bindings, or it would take those buttons too. CBChord
    // and CBAccepts are left out on purpose.
    for (TECCharButton* button : FButtons)
        if (!button->OnClick && button != CBChord && button != CBAccepts && button->parentWidget() == SPNotes)
            bind(button, &TFNotes::CBVorschlagClick);
    // Picks the buttons given a drop part above; a click on that part goes to DropClick instead of
    // the button's own handler.
    for (TECCharButton* button : FButtons)
        if (button->DropWidth() > 0)
            button->OnButtonClick = [this](TECCharButton& sender) { Guarded([&] { DropClick(sender); }); };
    // Every shown key letter in blue.
    for (TECCharButton* button : FButtons) button->SetExpandText(HintKey(button->toolTip().toStdString()));
}

TECCharButton* TFNotes::MakeButton(const char* name, int group, const char* hint, QWidget* parent) {
    auto* button = new TECCharButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->SetFlat(true);
    button->SetBlackBorder(true);
    // Group 0 means independent. In a group, all buttons may be up, which the handlers need: they
    // treat a button clicked up as "leave this tool".
    if (group != 0) {
        button->SetGroupIndex(group);
        button->SetAllowAllUp(true);
    }
    // Buttons that are not in this list are missed by lookups by name, by the binding loops and by
    // ReleaseButtons.
    FButtons.push_back(button);
    return button;
}

// Button and stepper callbacks run through here, since an exception must not travel on into Qt's
// event handling.
void TFNotes::Guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        FHost.ShowMessage("Notes", error.what(), 0, 0x02);
    }
}

TECCharButton* TFNotes::Button(const std::string& name) const {
    // A linear search by object name, giving null for an unknown one.
    for (TECCharButton* button : FButtons)
        if (button->objectName().toStdString() == name) return button;
    return nullptr;
}

TQVUpDown* TFNotes::UpDown(const std::string& name) const {
    for (TQVUpDown* upDown : FUpDowns)
        if (upDown->objectName().toStdString() == name) return upDown;
    return nullptr;
}

TFFileEditor* TFNotes::ActiveEditor() const { return FHost.ActiveEditor(); }

TQVSettingsStore* TFNotes::Store() const { return FHost.SettingsStore(); }

// Gives the keyboard back to the score after a palette click, so the next keys act there. Does
// nothing without an open, visible score window.
void TFNotes::FocusScoreWindow() {
    if (TFFileEditor* editor = ActiveEditor())
        if (TQVWindow* window = editor->GetActiveWindow(); window && window->isVisible())
            window->setFocus(Qt::OtherFocusReason);
}

// --- button kinds -------------------------------------------------------------------------------

bool TFNotes::IsNoteButton(const TECCharButton* button) const {
    return std::find(FNoteButtons.begin(), FNoteButtons.end(), button) != FNoteButtons.end();
}

bool TFNotes::IsRestButton(const TECCharButton* button) const {
    return std::find(FRestButtons.begin(), FRestButtons.end(), button) != FRestButtons.end();
}

bool TFNotes::AnyNoteDown(bool withWhole) const {
    // CBWholeNote is not in FNoteButtons, so it has to be asked for separately.
    return PressedNoteButton() != nullptr || (withWhole && CBWholeNote->Down());
}

bool TFNotes::AnyRestDown() const { return PressedRestButton() != nullptr; }

bool TFNotes::AnyAccidentalDown() const {
    // The microtone button acts as an accidental although it is not in FAccidentals.
    return CBMicrotone->Down() ||
           std::any_of(FAccidentals.begin(), FAccidentals.end(), [](TECCharButton* b) { return b->Down(); });
}

TECCharButton* TFNotes::PressedNoteButton() const {
    for (TECCharButton* button : FNoteButtons)
        if (button->Down()) return button;
    return nullptr;
}

TECCharButton* TFNotes::PressedRestButton() const {
    for (TECCharButton* button : FRestButtons)
        if (button->Down()) return button;
    return nullptr;
}

bool TFNotes::QuickInput() const { return FQuickInput; }

void TFNotes::ShowInputMode(bool quick) {
    // Switches the flag and the buttons that go with it, nothing more. The caller stores
    // NotesRegime and calls ApplyTool so that the score windows learn of it.
    FQuickInput = quick;
    CBQuickNotes->setVisible(quick);
    CBMultiplyNotes->setVisible(!quick);
    CBMultiplySymbols->setVisible(!quick);
}

void TFNotes::MakeActiveTool() { FHost.SetActiveTool(this); }

// --- modes and handlers -------------------------------------------------------------------------

void TFNotes::PointMode() {
    // Pressed first, then the handler is run by hand, so it finds the button down just as after a
    // real click.
    CBPointNotes->SetDown(true);
    CBPointNotesClick(*CBPointNotes);
}

void TFNotes::ClearModes() {
    CBPointNotes->SetDown(false);
    CBEraseNotes->SetDown(false);
    CBInserted->SetDown(false);
}

void TFNotes::CBPointNotesClick(TECCharButton& sender) {
    MakeActiveTool();
    // A click on the button already pressed must not leave the palette without a mode, so it goes
    // down again.
    if (!sender.Down()) sender.SetDown(true);
    // Kind 0 with no exception lifts the pressed buttons of the scroll panel, except
    // CBMultiplySymbols.
    ReleaseButtons(nullptr, 0);
    ApplyTool();
}

// Erasing follows the same steps; which of the two modes is meant shows from the button that stays
// down.
void TFNotes::CBEraseNotesClick(TECCharButton& sender) { CBPointNotesClick(sender); }

void TFNotes::CBWholeNoteClick(TECCharButton& sender) {
    MakeActiveTool();
    // While MIDI input is on, a note button just chooses the length: it stays down and nothing is
    // inserted.
    if (CBMIDIEvent->Down()) {
        sender.SetDown(true);
        return;
    }
    if (QuickInput()) {
        // In quick input a click inserts at the cursor at once. The button stays down, so clicking
        // the same length again inserts another note instead of releasing it.
        sender.SetDown(true);
        SetNoteDuration(GetNoteButtonDuration());
        if (TFFileEditor* editor = ActiveEditor())
            editor->InsertAtCursor(false, true, !CBChord->Down() && !CBVorschlag->Down(), true);
        return;
    }
    if (sender.Down()) {
        // Read before ReleaseButtons, which can lift the note button that the duration is taken
        // from.
        SetNoteDuration(GetNoteButtonDuration());
        ClearModes();
        // Kind 2 leaves accidentals, the dot, the tuplet and similar attributes pressed, so they
        // combine with the new note.
        ReleaseButtons(&sender, 2);
        CBVorschlag->update();
    } else {
        // Releasing the note button leaves note entry.
        PointMode();
    }
    ApplyTool();
}

void TFNotes::CBPauseClick(TECCharButton& sender) {
    if (CBMIDIEvent->Down()) {
        sender.SetDown(true);
        return;
    }
    if (QuickInput()) {
        sender.SetDown(true);
        if (TFFileEditor* editor = ActiveEditor()) editor->InsertAtCursor(false, true, !CBChord->Down(), true);
        const TQVProgramSettings* settings = FHost.ProgramSettings();
        // With this setting the palette goes back from the rest to the note of equal length, by
        // the shared index: after CBPause8 (index 3) CBNote8 is pressed.
        if (settings && settings->Values().QuickSpace == 1)
            for (size_t i = 0; i < FRestButtons.size(); ++i)
                if (FRestButtons[i] == &sender) FNoteButtons[i]->SetDown(true);
        return;
    }
    if (sender.Down()) {
        ClearModes();
        // Kind 3 keeps far fewer companions than a note does: CBVorschlag, CBChord, CBDot and
        // CBBracketStyle.
        ReleaseButtons(&sender, 3);
    } else {
        PointMode();
    }
    ApplyTool();
}

void TFNotes::SetWindowOffsets(TQVWindow& window, float x, float y) {
    // The three row offsets get the same rounded y, so the placement is the same whichever of them
    // is used. std::lround rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    const auto vertical = static_cast<int32_t>(std::lround(y));
    window.FMouseSystemRowY = vertical;
    window.FMousePartRowY = vertical;
    window.FMouseStaffRowY = vertical;
    window.FMouseOffsetX = static_cast<int32_t>(std::lround(x));
}

void TFNotes::CBClefClick(TECCharButton& sender) {
    MakeActiveTool();
    // Quick input inserts the sign at the cursor and then lifts the button again, so these signs
    // are entered once per click.
    if (QuickInput()) {
        sender.SetDown(true);
        if (TFFileEditor* editor = ActiveEditor()) {
            TQVWindow* window = editor->GetActiveWindow();
            // Taken while the button is still down, because GetPlacementOffset chooses the offset
            // by the pressed button.
            const auto [x, y] = GetPlacementOffset();
            if (&sender == CBLyric) ReleaseButtons(&sender, 1);
            // The offsets must be in the window before InsertAtCursor runs, which is given no
            // position of its own.
            if (window) SetWindowOffsets(*window, x, y);
            editor->InsertAtCursor(false, false, false, false);
            if (&sender == CBLyric && window) window->setFocus();
        }
        sender.SetDown(false);
        return;
    }
    if (sender.Down()) {
        ClearModes();
        // Kind 1 lifts the other buttons of the scroll panel: these signs do not combine with a
        // note.
        ReleaseButtons(&sender, 1);
    } else {
        PointMode();
    }
    ApplyTool();
}

void TFNotes::CBVorschlagClick(TECCharButton& sender) {
    MakeActiveTool();
    // These two only qualify a note and are no tool by themselves, so they are treated apart in
    // both input modes.
    const bool toggleOnly = &sender == CBVorschlag || &sender == CBDrumName;
    if (QuickInput()) {
        // The button just keeps its new state, for later insertions to read.
        if (toggleOnly) return;
        TFFileEditor* editor = ActiveEditor();
        // Without a document there is no selection to change, so the click is passed to the
        // pressed note button, or to CBNote8 if none is down.
        if (!editor) {
            TECCharButton* note = PressedNoteButton();
            if (!note) {
                note = CBNote8;
                note->SetDown(true);
            }
            CBWholeNoteClick(*note);
            return;
        }
        TQVWindow* window = editor->GetActiveWindow();
        if (&sender == CBLyric) {
            if (window) SetWindowOffsets(*window, 0, static_cast<float>(window->FInsertLevel));
            editor->InsertAtCursor(false, false, false, false);
            if (window) window->setFocus();
            CBLyric->SetDown(false);
            return;
        }
        sender.SetDown(true);
        editor->ApplyToSelection(sender.objectName().toStdString());
        // An attribute is applied once and comes up again; the tuplet stays armed.
        if (&sender != CBTreole) sender.SetDown(false);
        if (&sender == CBDot && window && editor->QVScore) {
            TQVScore& score = *editor->QVScore;
            // Set just for the cursor move below and cleared on both ways out, so an exception
            // cannot leave the window locked.
            window->FRememberLocked = true;
            try {
                window->AdvanceCursor(score.FLastDuration);
            } catch (...) {
                window->FRememberLocked = false;
                throw;
            }
            window->FRememberLocked = false;
            // Has to follow AdvanceCursor, which is called with the value from before this
            // addition.
            if (const TECCharButton* note = PressedNoteButton()) score.FLastDuration += NoteDurationOf(note);
        }
        return;
    }
    if (sender.Down()) {
        ClearModes();
        ReleaseButtons(&sender, 4);
        // CBVorschlag or CBDrumName without a note or rest would be no usable tool, so an eighth
        // note is pressed too. Its handler releases with kind 2, which spares both of them.
        if (toggleOnly && !AnyNoteDown(true) && !AnyRestDown()) {
            CBNote8->SetDown(true);
            CBWholeNoteClick(*CBNote8);
        }
    } else if (!AnyNoteDown(true)) {
        PointMode();
    }
    ApplyTool();
}

void TFNotes::CBBracketStyleClick(TECCharButton& sender) {
    MakeActiveTool();
    if (QuickInput()) {
        sender.SetDown(true);
        if (TFFileEditor* editor = ActiveEditor()) editor->InsertAtCursor(false, false, false, false);
        sender.SetDown(false);
        return;
    }
    if (sender.Down()) {
        ClearModes();
        // Kind 6 keeps a bracket together with a note, a rest or an accidental.
        ReleaseButtons(&sender, 6);
    } else if (!AnyNoteDown(true) && !AnyRestDown() && !AnyAccidentalDown()) {
        // This is reached when the bracket was the last thing pressed; if a note, rest or
        // accidental is still down, that remains the tool.
        PointMode();
    }
    ApplyTool();
}

void TFNotes::CBInsertedClick(TECCharButton& sender) {
    MakeActiveTool();
    if (sender.Down()) {
        // Written out instead of calling ClearModes, which would lift CBInserted itself.
        CBPointNotes->SetDown(false);
        CBEraseNotes->SetDown(false);
        ReleaseButtons(&sender, 1);
    } else {
        PointMode();
    }
    ApplyTool();
}

void TFNotes::CBMultiplyNotesClick(TECCharButton&) {
    MakeActiveTool();
    // Despite its name this button leads into quick input: it is the one visible in normal mode,
    // and CBQuickNotes takes its place. The flag is set before PointMode, so the score windows
    // already receive the new mode there.
    ShowInputMode(true);
    StoreInteger("NotesRegime", 1);
    PointMode();
    ApplyTool();
    FHost.UpdateQuickCaret();
}

void TFNotes::CBQuickNotesClick(TECCharButton&) {
    MakeActiveTool();
    // The way back to normal input. Point mode is chosen while the quick flag is still set, so
    // ApplyTool has to run again after ShowInputMode to pass on the cleared flag.
    CBPointNotesClick(*CBPointNotes);
    ShowInputMode(false);
    StoreInteger("NotesRegime", 0);
    ApplyTool();
    FHost.UpdateQuickCaret();
}

void TFNotes::CBMIDIEventClick(TECCharButton& sender) {
    TQVPlaybackModule* playback = FHost.PlaybackModule();
    if (sender.Down()) {
        bool open = false;
        if (playback) {
            // The playback says a missing input only the first time: every
            // press that finds none says it here instead.
            const auto box = playback->Hooks.MessageBox;
            playback->Hooks.MessageBox = [box](const std::string& caption, const std::string& text) {
                // Suppresses just the message about the input that failed to open; other texts go
                // through to the original box.
                if (text != MainFormText(mtInputOpenFailed) && box) box(caption, text);
            };
            try {
                playback->OpenMidiInput();
            } catch (...) {
                // The original hook must come back on this way too, or the playback module would
                // keep the filter.
                playback->Hooks.MessageBox = box;
                throw;
            }
            playback->Hooks.MessageBox = box;
            open = playback->MidiInputOpen();
            // Why, as Record MIDI says it.
            if (!open) FHost.ShowMessage(MainFormText(mtCaption), playback->MidiInputFailureText(), 0, mbOk);
        }
        // Without a playback module or an open input the button goes up again, so down means the
        // input is really open.
        sender.SetDown(open);
        if (sender.Down()) {
            // Remembered before the switch to quick input, so that turning MIDI input off can
            // return to the former mode.
            FQuickBeforeMidi = QuickInput();
            CBMultiplyNotesClick(*CBMultiplyNotes);
        }
    } else {
        if (playback) playback->CloseMidiInput();
        // If quick input was already on before, it stays on.
        if (!FQuickBeforeMidi) CBQuickNotesClick(*CBQuickNotes);
    }
    // The direction buttons show while CBMIDIEvent is down, so this has to follow the final
    // SetDown.
    UpdateScaleButtons();
}

void TFNotes::CBUpToneClick(TECCharButton&) {
    FToneDirection = FToneDirection == 0 ? 1 : 0;
    // Written to the form's section directly, since StoreInteger writes to the other one.
    if (TQVSettingsStore* store = Store()) store->WriteRegInteger(FormSection, "ToneDirection", FToneDirection);
    UpdateScaleButtons();
}

void TFNotes::DropClick(TECCharButton& sender) {
    if (&sender == CBAccepts) {
        CBAcceptsClick(sender);
        return;
    }
    // Opening the choosers of these three does not take the tool over.
    if (&sender != CBSize && &sender != CBTempo && &sender != CBMeasurePause) MakeActiveTool();
    if (&sender == CBLigaUp || &sender == CBLigaUp1 || &sender == CBLigaUp2) {
        // The up buttons step forward through the kinds, 0, 1, 2, 0, and the down buttons step
        // backward: adding 2 modulo 3 gives 0, 2, 1, 0.
        SetLigaKind((FLigaKind + 1) % 3);
        return;
    }
    if (&sender == CBLigaDown || &sender == CBLigaDown1 || &sender == CBLigaDown2) {
        SetLigaKind((FLigaKind + 2) % 3);
        return;
    }
    // The chooser is opened by the owner through this hook; unset, the drop part does nothing.
    if (OnOpenChooser) OnOpenChooser(*this, sender.objectName().toStdString());
}

// --- choosers' results ---------------------------------------------------------------------------

std::string TFNotes::ClefName(int code) {
    const auto& names = ClefNames();
    // Codes start at 1 and the table at 0; a code outside the table gives an empty name.
    return code >= 1 && code <= static_cast<int>(names.size()) ? names[static_cast<size_t>(code - 1)] : std::string();
}

void TFNotes::ClefChosen(int code, bool repeat) {
    // The choice is set and stored before the handler runs, because in quick input CBClefClick
    // inserts the clef at once and needs the new value. The other ...Chosen methods that call a
    // handler follow the same order for their values.
    FClef = code;
    CBClef->setToolTip(QString::fromStdString(ClefName(code)));
    StoreInteger("Clef", FClef);
    SetRepeatClef(repeat);
    CBClef->SetDown(true);
    CBClef->update();
    CBClefClick(*CBClef);
}

void TFNotes::ToneChosen(int tone, int style, int modify) {
    FTone = tone;
    FToneStyle = style;
    FToneModify = modify;
    StoreInteger("Tone", FTone);
    StoreInteger("ToneStyle", FToneStyle);
    StoreInteger("ToneModify", FToneModify);
    CBTone->SetDown(true);
    CBTone->update();
    CBClefClick(*CBTone);
    if (TFFileEditor* editor = ActiveEditor())
        if (editor->QVScore) editor->QVScore->FKeyChangeMode = static_cast<uint8_t>(FToneModify);
}

void TFNotes::SizeChosen(int size, int style) {
    FSize = static_cast<uint16_t>(size);
    FSizeStyle = static_cast<uint8_t>(style);
    StoreInteger("Size", FSize);
    StoreInteger("SizeStyle", FSizeStyle);
    StoreInteger("SizeState", FSizeState);
    CBSize->update();
    // Unlike the other choosers this one does not run the button's handler; outside quick input it
    // leaves the button pressed. In quick input the button stays up.
    if (!QuickInput()) CBSize->SetDown(true);
}

void TFNotes::TempoChosen(int note, int size, int style) {
    FTempoNote = static_cast<uint8_t>(note);
    FTempoSize = static_cast<uint16_t>(size);
    FTempoStyle = static_cast<uint8_t>(style);
    StoreInteger("TempoNote", FTempoNote);
    StoreInteger("TempoSize", FTempoSize);
    StoreInteger("TempoStyle", FTempoStyle);
    CBTempo->SetDown(true);
    CBTempo->update();
    CBClefClick(*CBTempo);
}

void TFNotes::VorschlagChosen(bool before, bool shortNote, bool strike, bool liga, int duration, int interval) {
    FVorschlagBefore = before;
    FVorschlagShort = shortNote;
    FVorschlagStrike = strike;
    FVorschlagLiga = liga;
    FVorschlagDuration = static_cast<uint16_t>(duration);
    FVorschlagInterval = static_cast<uint8_t>(interval);
    StoreBoolean("VorschlagBefore", before);
    StoreBoolean("VorschlagShort", shortNote);
    StoreBoolean("VorschlagStrike", strike);
    StoreBoolean("VorschlagLiga", liga);
    StoreInteger("VorschlagDuration", FVorschlagDuration);
    StoreInteger("VorschlagInterval", FVorschlagInterval);
    CBVorschlag->update();
    CBVorschlag->SetDown(true);
    CBVorschlagClick(*CBVorschlag);
}

void TFNotes::AccoladeChosen(int kind) {
    FAccolade = kind;
    StoreInteger("Accolade", kind);
    CBAccolade->SetDown(true);
    CBAccolade->update();
    CBClefClick(*CBAccolade);
}

void TFNotes::MicroToneChosen(int code) {
    FMicroTone = code;
    StoreInteger("MicroTone", code);
    UpdateMicroToneFace();
    CBMicrotone->SetDown(true);
    CBVorschlagClick(*CBMicrotone);
}

void TFNotes::BracketChosen(int chosen) {
    // The chooser counts from 1 and the stored style from 0: choice 1 becomes style 0.
    // LoadSettings accepts 0 to 2.
    FBracketStyle = chosen - 1;
    UpdateBracketCaption();
    CBBracketStyle->SetDown(true);
    CBBracketStyleClick(*CBBracketStyle);
    StoreInteger("BracketStyle", FBracketStyle);
}

void TFNotes::HeadStyleChosen(int style) {
    FHeadStyle = style;
    StoreInteger("HeadStyle", style);
    CBHeadStyle->SetDown(true);
    CBHeadStyle->update();
    CBVorschlagClick(*CBHeadStyle);
}

void TFNotes::SetDrumStyle(int index) {
    // Changes the style and the face without storing it or pressing the button; DrumStyleChosen
    // adds both.
    FDrumStyle = index;
    CBDrumNote->update();
}

void TFNotes::DrumStyleChosen(int index) {
    SetDrumStyle(index);
    CBDrumNote->SetDown(true);
    CBVorschlagClick(*CBDrumNote);
    // In quick input the handler lifts the button after applying it to the selection, so it is
    // pressed again here to stay armed.
    CBDrumNote->SetDown(true);
    StoreInteger("DrumStyle", FDrumStyle);
}

void TFNotes::DrumNameChosen(const std::string& name) {
    // An empty name leaves caption, setting and tool unchanged.
    if (name.empty()) return;
    CBDrumName->SetCaption(name);
    StoreString("DrumName", name);
    CBDrumName->SetDown(true);
    CBVorschlagClick(*CBDrumName);
}

void TFNotes::TreoleChosen(int treole, int count, bool bracket, bool format, bool number) {
    FTreole = treole;
    FTreoleCount = count;
    FTreoleBracket = bracket;
    FTreoleFormat = format;
    FTreoleNumber = number;
    StoreInteger("Treole", FTreole);
    StoreInteger("TreoleCount", FTreoleCount);
    StoreBoolean("TreoleBracket", FTreoleBracket);
    StoreBoolean("TreoleFormat", FTreoleFormat);
    StoreBoolean("TreoleNumber", FTreoleNumber);
    // Not one of the chooser's results: the current value is written along with the others.
    StoreBoolean("TreoleLiga", FTreoleLiga);
    CBTreole->update();
    CBTreole->SetDown(true);
    CBVorschlagClick(*CBTreole);
}

void TFNotes::TreoleCleared() {
    CBTreole->SetDown(false);
    // In quick input the attribute click presses the button to apply it to
    // the selection and keeps the tuplet armed: a cancelled chooser leaves
    // the button up and the selection as it is.
    if (QuickInput()) return;
    // With the button up, the handler stays with a pressed note or otherwise returns to point
    // mode.
    CBVorschlagClick(*CBTreole);
}

void TFNotes::MeasurePauseChosen(bool allIdentical) {
    // Touches just the bit of value 2 and keeps the others: 5 becomes 7 when set, and 7 becomes 5
    // when cleared.
    FMeasurePauseStyle = static_cast<uint8_t>(allIdentical ? FMeasurePauseStyle | 2 : FMeasurePauseStyle & ~2);
    StoreInteger("MeasurePauseStyle", FMeasurePauseStyle);
    CBMeasurePause->update();
    // An open score gets the style at once, without waiting for the next insertion.
    if (TFFileEditor* editor = ActiveEditor())
        if (editor->QVScore) editor->QVScore->FMeasureRestStyle = FMeasurePauseStyle;
}

std::vector<std::string> TFNotes::DrumNameChoices() const {
    std::vector<std::string> names;
    TFFileEditor* editor = ActiveEditor();
    // Without an open score the list is empty, not filled with names from the file.
    if (!editor || !editor->QVScore) return names;
    return DrumNamesOfScore(*editor->QVScore);
}

// --- release kinds and the tool -------------------------------------------------------------------

void TFNotes::ReleaseButtons(TECCharButton* except, int kind) {
    // Lifts the pressed buttons of the scroll panel that do not fit the new tool. The kind says
    // which tool was pressed: run tells whether anything is lifted at all, and keep names the
    // buttons that are spared. The handlers here use 0 and 1 for tools that stand alone, 2 for
    // notes, 3 for rests, 4 for attributes and 6 for brackets.
    const auto noteOrRest = [this](const TECCharButton* b) {
        return b == CBWholeNote || IsNoteButton(b) || IsRestButton(b);
    };
    bool run = true;
    std::function<bool(const TECCharButton*)> keep = [](const TECCharButton*) { return false; };
    switch (kind) {
    case 0:
    case 1: break;
    case 2: {
        const std::vector<const TECCharButton*> kept = {
            CBVorschlag, CBChord,   CBTreole,   CBTremolo,      CBDot,         CBMicrotone,     CBLift,
            CBGlissandoUp, CBGlissandoDown, CBFallUp, CBFallDown, CBHeadStyle, CBDrumNote,   CBDrumName,
            CBBracketStyle, CBLyric};
        // The list is captured by value because keep is called after this block, when kept no
        // longer exists.
        keep = [this, kept](const TECCharButton* b) {
            return std::find(kept.begin(), kept.end(), b) != kept.end() ||
                   std::find(FAccidentals.begin(), FAccidentals.end(), b) != FAccidentals.end();
        };
        break;
    }
    case 3:
        keep = [this](const TECCharButton* b) {
            return b == CBVorschlag || b == CBChord || b == CBDot || b == CBBracketStyle;
        };
        break;
    case 4:
    case 5:
        // While a note is down nothing is lifted, so attributes add up: with CBNote4 pressed,
        // CBDot can join CBTreole. With no note down, a new attribute replaces the one before.
        // Kind 5 also lets a pressed rest hold them.
        run = kind == 4 ? !AnyNoteDown(true) : !AnyNoteDown(true) && !AnyRestDown();
        keep = noteOrRest;
        break;
    case 6:
        // A bracket pressed on top of a note, rest or accidental lifts nothing; alone it clears
        // the other signs.
        run = !AnyNoteDown(true) && !AnyRestDown() && !AnyAccidentalDown();
        keep = [this, noteOrRest](const TECCharButton* b) {
            return noteOrRest(b) || b == CBAuxiliaryNote || b == CBMicrotone ||
                   std::find(FAccidentals.begin(), FAccidentals.end(), b) != FAccidentals.end();
        };
        break;
    case 7:
        // CBMultiplySymbols allows several signs at a time, so for this kind nothing is lifted
        // while it is down.
        run = !CBMultiplySymbols->Down();
        keep = [this, noteOrRest](const TECCharButton* b) {
            return noteOrRest(b) || b == CBVorschlag || b == CBChord || b == CBDrumNote || b == CBDrumName ||
                   b == CBHeadStyle;
        };
        break;
    // An unknown kind changes no button, but SelectTool below still runs.
    default: run = false; break;
    }
    if (run)
        for (TECCharButton* button : FButtons)
            if (button->parentWidget() == SPNotes && button != except && button != CBMultiplySymbols &&
                button->Down() && !keep(button))
                button->SetDown(false);
    SelectTool();
}

// An unknown name gives null, so no button is spared by it.
void TFNotes::ReleaseButtons(const std::string& except, int mode) { ReleaseButtons(Button(except), mode); }

// Maps the pressed buttons to the target code for the score windows. The first match wins, so the
// order is the priority: a note with a dot gives 1 for the note, and 3 comes just from a dot
// without a note. Modes and quick input come first and give 0; whatever is not listed gives 2.
int TFNotes::ToolTarget() const {
    if (CBPointNotes->Down() || CBEraseNotes->Down() || CBInserted->Down() || QuickInput()) return 0;
    if (CBWholeNote->Down() || AnyNoteDown(false) || CBAuxiliaryNote->Down()) return 1;
    if (CBLyric->Down() || AnyRestDown() || CBTreole->Down() || CBRepeatNote->Down()) return 5;
    if (CBTremolo->Down()) return 6;
    if (CBClef->Down() || CBRepeatBar->Down()) return 7;
    if (CBAccolade->Down()) return 8;
    if (CBTone->Down()) return 15;
    if (CBMeasurePause->Down()) return 13;
    if (CBTempo->Down() || CBBluse->Down()) return 10;
    if (CBSize->Down()) return 19;
    if (CBDot->Down()) return 3;
    if (CBBracketStyle->Down()) return 4;
    return 2;
}

void TFNotes::ApplyTool() {
    // While settings load, button changes must not reach the score windows.
    if (FLoading) return;
    SelectTool();
    if (TFFileEditor* editor = ActiveEditor(); editor && editor->QVScore) {
        const auto target = static_cast<uint8_t>(ToolTarget());
        // Wider than target 1: clefs, rests, tuplets, tremolos and note repeats count as note
        // tools too.
        const bool noteTool = CBWholeNote->Down() || AnyNoteDown(false) || CBClef->Down() || AnyRestDown() ||
                              CBTreole->Down() || CBTremolo->Down() || CBRepeatNote->Down();
        const TQVProgramSettings* settings = FHost.ProgramSettings();
        const bool hints = settings ? settings->Values().ShowNoteHint : true;
        TQVScore& score = *editor->QVScore;
        // The state goes to each window of the score, so several views of one document behave
        // alike.
        for (int i = 0; i < score.GetWindowCount(); ++i) {
            auto* window = dynamic_cast<TQVWindow*>(score.GetWindow(i));
            // The cast gives null for a score window that is no TQVWindow.
            if (!window) continue;
            window->SetToolTarget(target);
            window->FNoteTool = noteTool;
            window->FNoteHints = hints;
            window->SetQuickInput(QuickInput());
        }
        const TECCharButton* note = PressedNoteButton();
        // CBWholeNote is not in Durations, so its 1024, twice the 512 of CBNote, is given here;
        // without a pressed note the lane gets 0.
        editor->SetPlaybackLaneDuration(CBWholeNote->Down() ? 1024 : note ? NoteDurationOf(note) : 0);
    }
    // Runs even when no document is open.
    FHost.ApplyInsertLevel();
}

// --- durations ---------------------------------------------------------------------------------------

int TFNotes::NoteDurationOf(const TECCharButton* button) const {
    // One index serves both lists: CBNote8 and CBPause8 at index 3 both give 64. A button in
    // neither list, CBWholeNote among them, gives 0.
    for (size_t i = 0; i < Durations.size(); ++i)
        if (FNoteButtons[i] == button || FRestButtons[i] == button) return Durations[i];
    return 0;
}

int TFNotes::GetDuration() const {
    // A pressed note goes before a pressed rest; 0 means neither is down.
    if (const TECCharButton* note = PressedNoteButton()) return NoteDurationOf(note);
    if (const TECCharButton* rest = PressedRestButton()) return NoteDurationOf(rest);
    return 0;
}

void TFNotes::SetDuration(int duration) {
    const auto it = std::find(Durations.begin(), Durations.end(), duration);
    // Just the eight table values are accepted, so 100 or 1024 changes nothing.
    if (it == Durations.end()) return;
    const auto index = static_cast<size_t>(it - Durations.begin());
    // Stays with the kind in use: 64 presses CBNote8 when a note is down, and CBPause8 otherwise.
    // The handler then runs as for a click, so in quick input this also inserts.
    if (AnyNoteDown(false)) {
        FNoteButtons[index]->SetDown(true);
        CBWholeNoteClick(*FNoteButtons[index]);
    } else {
        FRestButtons[index]->SetDown(true);
        CBPauseClick(*FRestButtons[index]);
    }
}

uint16_t TFNotes::GetNoteButtonDuration() const {
    const TECCharButton* note = PressedNoteButton();
    // With no note button down the last used length holds, so CBWholeNote by itself does not
    // change it.
    return note ? static_cast<uint16_t>(NoteDurationOf(note)) : FNoteDuration;
}

void TFNotes::SetNoteDuration(int duration) {
    // Avoids a write to the settings on each note entered with the same length.
    if (duration == FNoteDuration) return;
    FNoteDuration = static_cast<uint16_t>(duration);
    StoreInteger("NoteDuration", FNoteDuration);
}

// This and the next two values live in the stepper itself; there is no second copy to keep in
// step.
int TFNotes::GetTremolo() { return UDTremolo->Position(); }
int TFNotes::GetRepeatBar() const { return UDRepeatBar->Position(); }
int TFNotes::GetRepeatNote() const { return UDRepeatNote->Position(); }

std::pair<float, float> TFNotes::GetPlacementOffset() const {
    const TQVProgramSettings* settings = FHost.ProgramSettings();
    // With this setting on, the pressed button decides the offset; the first group that matches
    // wins, so a tempo goes before an accent and an accent before an accidental.
    if (settings && settings->Values().UseCoordinationStyle) {
        const auto any = [](std::initializer_list<const TECCharButton*> buttons) {
            return std::any_of(buttons.begin(), buttons.end(), [](const TECCharButton* b) { return b->Down(); });
        };
        const char* group = nullptr;
        if (CBTempo->Down()) group = "Tempo";
        else if (any({CBAccentTop, CBAccentRight, CBTenuto}) ||
                 std::any_of(FFurther.begin(), FFurther.end(), [](const TECCharButton* b) { return b->Down(); }))
            group = "Accent";
        else if (any({CBBemol, CBDoubleBemol, CBDiesis, CBDoubleDiesis, CBBecarre, CBMicrotone})) group = "HalfTone";
        else if (CBDot->Down()) group = "Dot";
        else if (CBStaccato->Down()) group = "Staccato";
        else if (CBPortamento->Down()) group = "Portamento";
        else if (CBTremolo->Down()) group = "Tremolo";
        else if (any({CBGlissandoUp, CBGlissandoDown})) group = "Glissando";
        else if (any({CBFallUp, CBFallDown})) group = "Fall";
        else if (CBLift->Down()) group = "Lift";
        else if (any({CBOpenHat, CBHalfOpenHat})) group = "OpenHat";
        if (group) {
            // The dot has no stored pair: it takes the offsets' defaults.
            std::pair<float, float> offset{0.0F, -200.0F};
            // SymbolOffsetNames runs parallel to OffsetX and OffsetY: the index of the name is the
            // index of the pair.
            for (size_t i = 0; i < SymbolOffsetNames.size(); ++i)
                if (std::string(SymbolOffsetNames[i]) == group)
                    offset = {static_cast<float>(settings->Values().OffsetX[i]),
                              static_cast<float>(settings->Values().OffsetY[i])};
            return offset;
        }
    }
    // Reached with the setting off or with no button of a group down: x is 0 and y is the window's
    // insert level, or 0 without a window.
    TFFileEditor* editor = ActiveEditor();
    TQVWindow* window = editor ? editor->GetActiveWindow() : nullptr;
    return {0.0F, window ? static_cast<float>(window->FInsertLevel) : 0.0F};
}

// --- setters ----------------------------------------------------------------------------------------

void TFNotes::SetRepeatClef(bool repeat) {
    FRepeatClef = repeat;
    StoreBoolean("RepeatClef", repeat);
}

void TFNotes::SetSize(int value) {
    // An unchanged value causes neither a write nor a repaint; the setters below do the same.
    if (value == FSize) return;
    FSize = static_cast<uint16_t>(value);
    StoreInteger("Size", FSize);
    CBSize->update();
}

void TFNotes::SetSizeStyle(int value) {
    if (value == FSizeStyle) return;
    FSizeStyle = static_cast<uint8_t>(value);
    StoreInteger("SizeStyle", FSizeStyle);
    CBSize->update();
}

void TFNotes::SetSizeState(int value) {
    if (value == FSizeState) return;
    FSizeState = static_cast<uint8_t>(value);
    StoreInteger("SizeState", FSizeState);
    CBSize->update();
}

void TFNotes::SetMeasurePause(int value) {
    if (value == FMeasurePause) return;
    FMeasurePause = value;
    StoreInteger("MeasurePause", value);
    CBMeasurePause->update();
}

void TFNotes::SetTreoleBracket(bool value) {
    if (value == FTreoleBracket) return;
    FTreoleBracket = value;
    StoreBoolean("TreoleBracket", value);
}

void TFNotes::PressNoteButton(TECCharButton& button) {
    button.SetDown(true);
    // In quick input the handler would insert a note, so there the button is just pressed.
    if (!QuickInput()) CBWholeNoteClick(button);
}

void TFNotes::PressRestButton(TECCharButton& button) {
    button.SetDown(true);
    if (!QuickInput()) CBPauseClick(button);
}

void TFNotes::ResetModes() {
    // Comes first so that PointMode already passes the cleared flag to the score windows.
    // NotesRegime and Treole in the settings keep their old values.
    ShowInputMode(false);
    PointMode();
    SetLigaKind(0);
    FTreole = 3;
    CBTreole->update();
}

// Takes over the key signature in force at the cursor, so that the key button shows it in quick
// input. Where there is no such mark the last chosen key stays. No handler is run, so nothing is
// inserted.
void TFNotes::SyncKeyFromCursor() {
    if (!QuickInput()) return;
    TFFileEditor* editor = ActiveEditor();
    TQVWindow* window = editor ? editor->GetActiveWindow() : nullptr;
    if (!window) return;
    const TQVItem* mark = window->GetKeySignatureAtCursor(-1, -1, -1);
    if (!mark) return;
    FTone = mark->Data().U8(MarkRec::Value);
    FToneStyle = mark->Data().U8(MarkRec::ViewFlags);
    CBTone->update();
    StoreInteger("Tone", FTone);
    StoreInteger("ToneStyle", FToneStyle);
}

void TFNotes::UpdateHotKeyCaptions() {
    // In the order of FNoteButtons, whose index picks the name.
    static const char* const HotKeys[] = {"NOTE", "NOTE2", "NOTE4", "NOTE8", "NOTE16", "NOTE32", "NOTE64", "NOTE128"};
    for (size_t i = 0; i < FNoteButtons.size(); ++i)
        FNoteButtons[i]->SetExpandText(KeyCharacter(FHost.GetHotKey(HotKeys[i])));
}

void TFNotes::UpdateScaleButtons() {
    // At most one of the pair shows, and neither while MIDI input is off.
    CBUpTone->setVisible(CBMIDIEvent->Down() && FToneDirection == 0);
    CBDownTone->setVisible(CBMIDIEvent->Down() && FToneDirection == 1);
}

TECCharButton* TFNotes::LigaUpButton() const {
    return FLigaKind == 1 ? CBLigaUp1 : FLigaKind == 2 ? CBLigaUp2 : CBLigaUp;
}

TECCharButton* TFNotes::LigaDownButton() const {
    return FLigaKind == 1 ? CBLigaDown1 : FLigaKind == 2 ? CBLigaDown2 : CBLigaDown;
}

void TFNotes::SetLigaKind(int kind) {
    // Leaving early for an equal kind means that this call does not refresh the pair; LoadSettings
    // therefore shows it itself.
    if (kind == FLigaKind || kind < 0 || kind > 2) return;
    // Both states are read before FLigaKind changes, because LigaUpButton and LigaDownButton
    // return other buttons afterwards.
    const bool upDown = LigaUpButton()->Down();
    const bool downDown = LigaDownButton()->Down();
    FLigaKind = kind;
    LigaUpButton()->SetDown(upDown);
    LigaDownButton()->SetDown(downDown);
    // Shows the buttons of the new kind and hides the other two pairs.
    ShowLigaPair();
    StoreInteger("LigaKind", FLigaKind);
    ApplyTool();
}

void TFNotes::ShowLigaPair() {
    const std::array<TECCharButton*, 3> ups = {CBLigaUp, CBLigaUp1, CBLigaUp2};
    const std::array<TECCharButton*, 3> downs = {CBLigaDown, CBLigaDown1, CBLigaDown2};
    for (int i = 0; i < 3; ++i) {
        ups[static_cast<size_t>(i)]->setVisible(i == FLigaKind);
        downs[static_cast<size_t>(i)]->setVisible(i == FLigaKind);
    }
}

void TFNotes::UpDownClick(TQVUpDown& sender) {
    if (&sender == UDTremolo) {
        CBTremolo->update();
        StoreInteger("Tremolo", sender.Position());
    } else if (&sender == UDRepeatBar) {
        // The hints of the repeat buttons depend on the stepper, so they are renewed before the
        // repaint.
        UpdateRepeatHints();
        CBRepeatBar->update();
        StoreInteger("RepeatBar", sender.Position());
    } else if (&sender == UDRepeatNote) {
        UpdateRepeatHints();
        CBRepeatNote->update();
        StoreInteger("RepeatNote", sender.Position());
    } else if (&sender == UDDot) {
        CBDot->update();
        // Choosing a number of dots also selects the dot as a tool, which the steppers above do
        // not do for their buttons.
        CBDot->SetDown(true);
        StoreInteger("Dot", sender.Position());
        ApplyTool();
    } else if (&sender == UDBeamStyle) {
        // The two beam buttons share one place. The pressed state is handed to the hidden one
        // before the swap, so the tool survives it.
        TECCharButton* shown = CBCreschendolBeam->isHidden() ? CBDiminuendoBeam : CBCreschendolBeam;
        TECCharButton* other = shown == CBCreschendolBeam ? CBDiminuendoBeam : CBCreschendolBeam;
        other->SetDown(shown->Down());
        CBCreschendolBeam->setVisible(CBCreschendolBeam->isHidden());
        CBDiminuendoBeam->setVisible(CBDiminuendoBeam->isHidden());
        // Read after the swap, so it records the button that is now shown: true for
        // CBCreschendolBeam.
        StoreBoolean("BeamStyle", !CBCreschendolBeam->isHidden());
    }
}

// --- settings -----------------------------------------------------------------------------------------

void TFNotes::StoreInteger(const std::string& name, int value) {
    // Without a store the value lasts as long as the palette; nothing is reported.
    if (TQVSettingsStore* store = Store()) store->WriteRegInteger(NotesSection, name, value);
}

void TFNotes::StoreBoolean(const std::string& name, bool value) {
    if (TQVSettingsStore* store = Store()) store->WriteRegBool(NotesSection, name, value);
}

void TFNotes::StoreString(const std::string& name, const std::string& value) {
    if (TQVSettingsStore* store = Store()) store->WriteRegString(NotesSection, name, value);
}

// Reads the choices back, each with a default that also serves when there is no store. Values
// whose valid codes have gaps or a bit pattern are read raw and checked here; the others go
// through a plain range.
void TFNotes::LoadSettings() {
    const TQVSettingsStore* store = Store();
    const auto integer = [&](const char* name, int low, int high, int defaultValue) {
        return store ? ReadRangedInteger(*store, NotesSection, name, low, high, defaultValue) : defaultValue;
    };
    const auto boolean = [&](const char* name, bool defaultValue) {
        return store ? store->ReadRegBool(NotesSection, name, defaultValue) : defaultValue;
    };
    const auto raw = [&](const char* name, int defaultValue) {
        return store ? store->ReadRegInteger(NotesSection, name, defaultValue) : defaultValue;
    };
    ShowInputMode(integer("NotesRegime", 0, 1, 0) == 1);
    FAccolade = integer("Accolade", 0, 3, 1);
    FClef = integer("Clef", 1, 18, 1);
    CBClef->setToolTip(QString::fromStdString(ClefName(FClef)) + " <C>");
    // Key codes: none, 1..7 sharps, 11..17 flats, 20 + a key of the catalog.
    const int tone = raw("Tone", 0);
    const TQVTones* tones = FHost.KeyCatalog();
    const int userKeys = tones ? tones->GetCount() : 0;
    // The codes have gaps, so a single range will not do. With 3 keys in the catalog 20 to 22 are
    // valid; 9 or 23 falls back to 0. Without a catalog no code from 20 up is accepted.
    FTone = (tone >= 0 && tone <= 7) || (tone >= 11 && tone <= 17) || (tone >= 20 && tone < 20 + userKeys) ? tone : 0;
    FToneStyle = integer("ToneStyle", 0, 255, 0);
    FRepeatClef = boolean("RepeatClef", true);
    FToneModify = integer("ToneModify", 0, 255, 1);
    const int size = raw("Size", 1028);
    // Two bytes in one number: 1028 is 4 * 256 + 4. The high byte must be 1 to 255 and the low one
    // a power of two up to 64, so 1544 (6 and 8) is kept, while 1030 (4 and 6) falls back to 1028.
    FSize = static_cast<uint16_t>((size >> 8) >= 1 && (size >> 8) <= 255 && IsPowerOfTwoIn(size & 0xFF, 1, 64) &&
                                          size <= 0xFFFF
                                      ? size
                                      : 1028);
    FSizeStyle = static_cast<uint8_t>(integer("SizeStyle", 0, 15, 0));
    FSizeState = static_cast<uint8_t>(integer("SizeState", 0, 255, 0));
    FTempoNote = static_cast<uint8_t>(integer("TempoNote", 0, 7, 2));
    FTempoSize = static_cast<uint16_t>(integer("TempoSize", 1, 999, 120));
    FTempoStyle = static_cast<uint8_t>(integer("TempoStyle", 0, 255, 0));
    FVorschlagBefore = boolean("VorschlagBefore", true);
    FVorschlagShort = boolean("VorschlagShort", true);
    FVorschlagStrike = boolean("VorschlagStrike", false);
    FVorschlagDuration = static_cast<uint16_t>(integer("VorschlagDuration", 0, 0xFFFF, 0));
    FVorschlagInterval = static_cast<uint8_t>(integer("VorschlagInterval", 0, 255, 1));
    FVorschlagLiga = boolean("VorschlagLiga", true);
    FTreole = integer("Treole", 2, 99, 3);
    FTreoleCount = integer("TreoleCount", 0, 99, 0);
    FTreoleBracket = boolean("TreoleBracket", true);
    FTreoleFormat = boolean("TreoleFormat", false);
    FTreoleNumber = boolean("TreoleNumber", true);
    FTreoleLiga = boolean("TreoleLiga", false);
    // The steppers hold these values themselves. The repeat ones must be set before
    // UpdateRepeatHints below.
    UDDot->SetPosition(integer("Dot", 0, 2, 0));
    UDTremolo->SetPosition(integer("Tremolo", 1, 4, 1));
    UDRepeatBar->SetPosition(integer("RepeatBar", 0, 1, 0));
    UDRepeatNote->SetPosition(integer("RepeatNote", 0, 2, 0));
    FMeasurePause = integer("MeasurePause", 1, 9999, 10);
    FMeasurePauseStyle = static_cast<uint8_t>(integer("MeasurePauseStyle", 0, 255, 2));
    FHeadStyle = integer("HeadStyle", 1, 4, 1);
    FDrumStyle = integer("DrumStyle", 0, 249, 0);
    const int micro = raw("MicroTone", 101);
    // Two separate blocks of codes are valid; whatever lies between or outside them becomes 101.
    FMicroTone = (micro >= 101 && micro <= 104) || (micro >= 133 && micro <= 138) ? micro : 101;
    FBracketStyle = integer("BracketStyle", 0, 2, 0);
    const int duration = raw("NoteDuration", 64);
    // Goes up to 1024, one step beyond the 512 of the longest button in Durations.
    FNoteDuration = static_cast<uint16_t>(IsPowerOfTwoIn(duration, 4, 1024) ? duration : 64);
    UpdateRepeatHints();
    // The pair of the stored kind (kind 0 is shown first).
    FLigaKind = 0;
    ShowLigaPair();
    const int ligaKind = integer("LigaKind", 0, 2, 0);
    const bool loading = FLoading;
    // Keeps the ApplyTool call inside SetLigaKind from reaching the score. The old value is put
    // back instead of false, because the constructor is still loading at this point.
    FLoading = true;
    SetLigaKind(ligaKind);
    FLoading = loading;
    const bool beamStyle = boolean("BeamStyle", true);
    CBCreschendolBeam->setVisible(beamStyle);
    CBDiminuendoBeam->setVisible(!beamStyle);
    std::string drumName = store ? store->ReadRegString(NotesSection, "DrumName", "Bass Drum 2") : "Bass Drum 2";
    // An empty stored name counts as none.
    CBDrumName->SetCaption(drumName.empty() ? "Bass Drum 2" : drumName);
    FDrums.ClearDrums();
    FDrums.LoadDrums(ProgramFolder());
    UpdateMicroToneFace();
    UpdateBracketCaption();
}

// --- the palette as the document form reads it ----------------------------------------------------------

namespace {

// Ties a setting's name to a function that reads the matching field of a given palette.
struct TValueEntry {
    const char* Name;
    std::function<int(TFNotes&)> Get;
};

const std::vector<TValueEntry>& ValueEntries() {
    // Built once, at the first call. The functions take the palette as an argument, so the shared
    // table holds no pointer to one that may be gone. Booleans are given as 0 or 1.
    static const std::vector<TValueEntry> entries = {
        {"NotesRegime", [](TFNotes& n) { return n.QuickInput() ? 1 : 0; }},
        {"Accolade", [](TFNotes& n) { return n.FAccolade; }},
        {"Clef", [](TFNotes& n) { return n.FClef; }},
        {"RepeatClef", [](TFNotes& n) { return n.FRepeatClef ? 1 : 0; }},
        {"Tone", [](TFNotes& n) { return n.FTone; }},
        {"ToneStyle", [](TFNotes& n) { return n.FToneStyle; }},
        {"ToneModify", [](TFNotes& n) { return n.FToneModify; }},
        {"Size", [](TFNotes& n) { return static_cast<int>(n.FSize); }},
        {"SizeStyle", [](TFNotes& n) { return static_cast<int>(n.FSizeStyle); }},
        {"SizeState", [](TFNotes& n) { return static_cast<int>(n.FSizeState); }},
        {"TempoNote", [](TFNotes& n) { return static_cast<int>(n.FTempoNote); }},
        {"TempoSize", [](TFNotes& n) { return static_cast<int>(n.FTempoSize); }},
        {"TempoStyle", [](TFNotes& n) { return static_cast<int>(n.FTempoStyle); }},
        {"VorschlagBefore", [](TFNotes& n) { return n.FVorschlagBefore ? 1 : 0; }},
        {"VorschlagShort", [](TFNotes& n) { return n.FVorschlagShort ? 1 : 0; }},
        {"VorschlagStrike", [](TFNotes& n) { return n.FVorschlagStrike ? 1 : 0; }},
        {"VorschlagLiga", [](TFNotes& n) { return n.FVorschlagLiga ? 1 : 0; }},
        {"VorschlagDuration", [](TFNotes& n) { return static_cast<int>(n.FVorschlagDuration); }},
        {"VorschlagInterval", [](TFNotes& n) { return static_cast<int>(n.FVorschlagInterval); }},
        {"Treole", [](TFNotes& n) { return n.FTreole; }},
        {"TreoleCount", [](TFNotes& n) { return n.FTreoleCount; }},
        {"TreoleBracket", [](TFNotes& n) { return n.FTreoleBracket ? 1 : 0; }},
        {"TreoleFormat", [](TFNotes& n) { return n.FTreoleFormat ? 1 : 0; }},
        {"TreoleNumber", [](TFNotes& n) { return n.FTreoleNumber ? 1 : 0; }},
        {"TreoleLiga", [](TFNotes& n) { return n.FTreoleLiga ? 1 : 0; }},
        {"MeasurePause", [](TFNotes& n) { return n.FMeasurePause; }},
        {"MeasurePauseStyle", [](TFNotes& n) { return static_cast<int>(n.FMeasurePauseStyle); }},
        {"HeadStyle", [](TFNotes& n) { return n.FHeadStyle; }},
        {"DrumStyle", [](TFNotes& n) { return n.FDrumStyle; }},
        {"LigaKind", [](TFNotes& n) { return n.FLigaKind; }},
        {"MicroTone", [](TFNotes& n) { return n.FMicroTone; }},
        {"BracketStyle", [](TFNotes& n) { return n.FBracketStyle; }},
        {"NoteDuration", [](TFNotes& n) { return static_cast<int>(n.FNoteDuration); }},
        {"ToneDirection", [](TFNotes& n) { return n.FToneDirection; }},
    };
    return entries;
}

} // namespace

bool TFNotes::Down(const std::string& name) {
    // An unknown name counts as a button that is up.
    const TECCharButton* button = Button(name);
    return button && button->Down();
}

int TFNotes::Value(const std::string& name) {
    // Steppers go first and answer to their object names, such as "UDDot"; the other values use
    // the names in the table. An unknown name gives 0, which cannot be told from a real 0.
    if (const TQVUpDown* upDown = UpDown(name)) return upDown->Position();
    for (const TValueEntry& entry : ValueEntries())
        if (name == entry.Name) return entry.Get(*this);
    return 0;
}

void TFNotes::SetValue(const std::string& name, int value) {
    if (TQVUpDown* upDown = UpDown(name)) {
        // Sets the position without storing it; storing happens in UpDownClick when the user
        // clicks.
        upDown->SetPosition(value);
        if (upDown == UDRepeatBar || upDown == UDRepeatNote) UpdateRepeatHints();
        (upDown == UDDot ? static_cast<QWidget*>(CBDot) : this)->update();
        return;
    }
    // Just these names can be set; others are ignored without notice. The setters called here
    // store the value themselves.
    if (name == "Size") SetSize(value);
    else if (name == "SizeStyle") SetSizeStyle(value);
    else if (name == "SizeState") SetSizeState(value);
    else if (name == "MeasurePause") SetMeasurePause(value);
    else if (name == "TreoleBracket") SetTreoleBracket(value != 0);
    else if (name == "NoteDuration") SetNoteDuration(value);
    else if (name == "LigaKind") SetLigaKind(value);
}

void TFNotes::Click(const std::string& name) {
    TECCharButton* button = Button(name);
    if (!button) return;
    // Pressed beforehand because the handlers branch on Down(): a button that is up means leaving
    // the tool.
    button->SetDown(true);
    button->Click();
}

std::string TFNotes::Caption(const std::string& name) {
    const TECCharButton* button = Button(name);
    return button ? button->Caption() : std::string();
}

// Packs the results of GetAttributes: the codes go out through the caller's vector, the accidental
// and the bracket in the returned value. Both numbers start at 0, which stands if GetAttributes
// sets neither.
TQVNoteAttributes TFNotes::CollectNoteAttributes(std::vector<int>& codes) {
    int alteration = 0;
    int bracket = 0;
    GetAttributes(codes, alteration, bracket);
    TQVNoteAttributes attributes;
    attributes.Accidental = alteration;
    attributes.Bracket = static_cast<uint8_t>(bracket);
    return attributes;
}

} // namespace qv
