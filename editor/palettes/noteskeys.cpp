// The notes palette's keyboard commands: mode changes, note values,
// attribute toggles and cycles, chooser keys, the cursor keys of quick
// input, note and rest entry at the cursor and fret entry on tablature
// staves. Keys arrive as virtual-key codes (KeyCode turns a Qt key event
// into one).
#include "editor/palettes/notes.h"

#include "controls/buttons/charbutton.h"
#include "controls/settings/hotkeys.h"
#include "controls/settings/programsettings.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "editor/palettes/paletteupdown.h"
#include "model/score.h"
#include "model/staff.h"
#include "scorewindow/window.h"

#include <QKeyEvent>

#include <array>

namespace qv {

namespace {

enum : int {
    VkEnter = 13,
    VkEscape = 27,
    VkSpace = 32,
    VkLeft = 37,
    VkUp = 38,
    VkRight = 39,
    VkDown = 40,
    VkAdd = 107,
    VkSubtract = 109,
    VkSemicolon = 186,
    VkPeriod = 190,
    VkSlash = 191,
    VkLeftBracket = 219,
    VkBackslash = 220,
    VkRightBracket = 221,
    VkApostrophe = 222,
};

// The duration hot keys, whole note first, in the order they are tried.
constexpr std::array<const char*, 8> DurationHotKeys{"NOTE",   "NOTE2",  "NOTE4",  "NOTE8",
                                                     "NOTE16", "NOTE32", "NOTE64", "NOTE128"};

// The punctuation keys by their place on the keyboard (evdev codes), as
// on a US layout, so that the same key works whatever the layout types.
struct TPhysicalKey {
    quint32 Evdev;
    uint16_t Code;
};
constexpr std::array<TPhysicalKey, 11> PhysicalKeys{{
    {12, 189},  // minus
    {13, 187},  // equal
    {26, VkLeftBracket},
    {27, VkRightBracket},
    {39, VkSemicolon},
    {40, VkApostrophe},
    {41, 192},  // grave
    {43, VkBackslash},
    {51, 188},  // comma
    {52, VkPeriod},
    {53, VkSlash},
}};

// Sets the button down and runs its handler.
void Press(TECCharButton& button) {
    button.SetDown(true);
    button.Click();
}

// Sets the button's Down state to the opposite and runs its handler.
void Toggle(TECCharButton& button) {
    button.SetDown(!button.Down());
    button.Click();
}

// A cycle of two buttons: the first down presses the second, the second
// down releases it, neither presses the first; the changed button's
// handler runs.
void Cycle(TECCharButton& first, TECCharButton& second) {
    if (first.Down()) {
        Press(second);
    } else if (second.Down()) {
        second.SetDown(false);
        second.Click();
    } else {
        Press(first);
    }
}

// Puts the window's cursor back at the quick-input position and clears
// the keep flag when the entry ends, also when it failed.
class TQuickInsertScope {
public:
    explicit TQuickInsertScope(TQVWindow* window) : FWindow(window) {}
    ~TQuickInsertScope() {
        if (!FWindow) return;
        FWindow->ReturnFromRemembered();
        FWindow->FRememberLocked = false;
    }
    TQuickInsertScope(const TQuickInsertScope&) = delete;
    TQuickInsertScope& operator=(const TQuickInsertScope&) = delete;

private:
    TQVWindow* FWindow;
};

} // namespace

uint16_t TFNotes::KeyCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode) {
    // X11 key codes are the evdev codes plus 8.
    if (nativeScanCode > 8 && !(modifiers & Qt::KeypadModifier))
        for (const TPhysicalKey& k : PhysicalKeys)
            if (k.Evdev == nativeScanCode - 8) return k.Code;
    return QtKeyToVirtualKey(qtKey, modifiers);
}

uint16_t TFNotes::KeyCode(const QKeyEvent& event) {
    return KeyCode(event.key(), event.modifiers(), event.nativeScanCode());
}

int TFNotes::QuickSpaceSetting() const {
    const TQVProgramSettings* settings = FHost.ProgramSettings();
    return settings ? settings->Values().QuickSpace : 0;
}

void TFNotes::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    TFFileEditor* editor = ActiveEditor();
    if (!editor || !editor->QVScore || key == 0) return;
    // A key used on any way out is held until its release.
    struct TKeyUse {
        const int& Key;
        bool& Held;
        ~TKeyUse() {
            if (Key == 0) Held = true;
        }
    } use{key, FKeyHeld};
    TQVScore& score = *editor->QVScore;
    TQVWindow* window = editor->GetActiveWindow();
    // A text edited in place keeps its keys.
    if (window && window->TextEditItem()) return;

    const bool ctrl = shift & Qt::ControlModifier;
    const bool alt = shift & Qt::AltModifier;
    const bool shiftKey = shift & Qt::ShiftModifier;
    const bool plain = !ctrl && !alt && !shiftKey;
    const bool quick = QuickInput();
    const TQVStaff* staff = score.GetActiveStaff();
    const bool tablature = staff && staff->Tablature();
    const int quickSpace = QuickSpaceSetting();
    const auto& notes = NoteButtons();
    const auto& rests = RestButtons();

    // 1. The keypad's plus and minus: accidentals of quick input, else the
    // note value one shorter or longer.
    if (key == VkAdd || key == VkSubtract) {
        const bool plus = key == VkAdd;
        if (quick && plain) {
            if (tablature) return;
            TECCharButton& button = plus ? *CBDiesis : *CBBemol;
            button.SetDown(true);
            CBVorschlagClick(button);
            key = 0;
            return;
        }
        const int step = plus ? 1 : 7;
        if (const int n = IndexOfDownButton(notes); n >= 0) {
            PressNoteButton(*notes[static_cast<size_t>((n + step) % 8)]);
            key = 0;
        } else if (const int r = IndexOfDownButton(rests); r >= 0) {
            PressRestButton(*rests[static_cast<size_t>((r + step) % 8)]);
            key = 0;
        }
        return;
    }

    // 2. The cursor keys of quick input.
    if (key >= VkLeft && key <= VkDown && quick && window &&
        (plain || (ctrl && alt && !shiftKey) || (ctrl && shiftKey && !alt))) {
        const bool measures = ctrl && alt;
        const bool octaves = ctrl && shiftKey;
        switch (key) {
        case VkLeft:
            if (measures) {
                if (window->FCursorMeasure > 0) window->MoveCursorTo(window->FCursorMeasure - 1, 10000, true);
            } else if (!octaves) {
                window->MoveCursorLeft(false);
            }
            break;
        case VkRight:
            if (measures) window->MoveCursorTo(window->FCursorMeasure + 1, 0, true);
            else if (!octaves) window->MoveCursorRight(false, false, true, false);
            break;
        case VkUp:
        case VkDown: {
            const int direction = key == VkUp ? 1 : -1;
            if (measures) {
                if (direction > 0) window->MoveCursorUp(false);
                else window->MoveCursorDown(false);
            } else {
                window->SetCursorLine(window->FCursorLine + direction * (octaves ? 7 : 1));
                window->SetCursorString(window->FCursorString + direction);
            }
            break;
        }
        default: break;
        }
        // With a modifier, Up and Down flip the selected marks instead, and
        // Left and Right go on to the window.
        if (plain || ((key == VkUp || key == VkDown) && !window->SelectionHasFlippableItems())) key = 0;
        return;
    }

    // 3. Space and Enter of quick input: a rest or a note at the remembered
    // quick-input position.
    if ((key == VkSpace || key == VkEnter) && quick && plain) {
        const bool enter = key == VkEnter;
        key = 0;
        if (window) {
            if (enter) window->FRememberLocked = true;
            window->GotoRemembered();
        }
        TQuickInsertScope scope(window);
        if (quickSpace != 0 || enter) {
            for (size_t i = 0; i < notes.size(); ++i) {
                if (!notes[i]->Down() && !rests[i]->Down()) continue;
                TECCharButton& button = enter ? *notes[i] : *rests[i];
                button.SetDown(true);
                if (enter) CBWholeNoteClick(button);
                else CBPauseClick(button);
                break;
            }
        } else if (const int n = IndexOfDownButton(notes); n >= 0) {
            rests[static_cast<size_t>(n)]->SetDown(true);
        } else if (const int r = IndexOfDownButton(rests); r >= 0) {
            notes[static_cast<size_t>(r)]->SetDown(true);
        } else {
            CBPause4->SetDown(true);
        }
        return;
    }

    // 4. Frets on a tablature staff, typed digit by digit.
    if (tablature && key >= '0' && key <= '9' && !ctrl) {
        const int digit = key - '0';
        key = 0;
        if (!window) return;
        const int before = quick ? window->GetFretAtCursor() : window->FCursorFret;
        const int joined = before * 10 + digit;
        const int fret = before < 0 || joined >= staff->FretCount() ? digit : joined;
        window->SetCursorFret(static_cast<uint8_t>(fret));
        if (TECCharButton* button = NoteButtonOfDuration(GetNoteButtonDuration())) {
            button->SetDown(true);
            CBWholeNoteClick(*button);
        }
        return;
    }

    // 5. The duration hot keys (any modifiers).
    for (size_t i = 0; i < DurationHotKeys.size(); ++i) {
        const int first = FHost.GetHotKey(DurationHotKeys[i]);
        const int second = FHost.GetHotKeyAlternate(DurationHotKeys[i]);
        if ((first == 0 || key != first) && (second == 0 || key != second)) continue;
        const bool noteDown = IndexOfDownButton(notes) >= 0;
        const bool restDown = IndexOfDownButton(rests) >= 0;
        TECCharButton& button = noteDown || !restDown ? *notes[i] : *rests[i];
        button.SetDown(true);
        if (tablature) SelectTool();
        else button.Click();
        SetNoteDuration(GetNoteButtonDuration());
        key = 0;
        return;
    }

    // 6. J: the tuplet (any modifiers).
    if (key == 'J') {
        if (quick) OpenChooserOf("CBTreole");
        else Toggle(*CBTreole);
        key = 0;
        return;
    }

    // 7. Letters and punctuation, with Shift at most.
    if (ctrl || alt) return;
    if (!LetterKeyDown(key, shiftKey, quick, quickSpace, editor, window)) return;
    key = 0;
}

TECCharButton* TFNotes::NoteButtonOfDuration(int duration) const {
    for (size_t i = 0; i < FNoteButtons.size(); ++i)
        if (duration == 512 >> i) return FNoteButtons[i];
    return nullptr;
}

void TFNotes::OpenChooserOf(const std::string& button) {
    if (OnOpenChooser) OnOpenChooser(*this, button);
}

bool TFNotes::LetterKeyDown(int key, bool shiftKey, bool quick, int quickSpace, TFFileEditor* editor,
                            TQVWindow* window) {
    const auto& notes = NoteButtons();
    const auto& rests = RestButtons();
    // In quick input the chooser keys open their chooser; in multiple input
    // they toggle the tool.
    const auto chooserOrToggle = [&](TECCharButton& button) {
        if (quick) OpenChooserOf(button.objectName().toStdString());
        else Toggle(button);
    };
    // In quick input: the button up (no handler) while `down` is down, else
    // its chooser, then the button down through its handler.
    const auto chooserAndKeep = [&](TECCharButton& button, const TECCharButton& down) {
        if (!quick) {
            Toggle(button);
        } else if (down.Down()) {
            button.SetDown(false);
        } else {
            OpenChooserOf(button.objectName().toStdString());
            Press(button);
            button.SetDown(true);
        }
    };
    switch (key) {
    case VkEscape:
    case 'Q': PointMode(); return true;
    case 'W':
        if (quick) CBQuickNotesClick(*CBQuickNotes);
        else CBMultiplyNotesClick(*CBMultiplyNotes);
        return true;
    case 'E':
        CBEraseNotes->SetDown(true);
        CBEraseNotesClick(*CBEraseNotes);
        return true;
    case 'C': chooserOrToggle(*CBClef); return true;
    case 'X': chooserOrToggle(*CBTone); return true;
    case 'Z': chooserOrToggle(*CBSize); return true;
    case 'I': Toggle(*CBTempo); return true;
    case 'U': chooserOrToggle(*CBDrumName); return true;
    case 'H':
        CBChord->SetDown(!CBChord->Down());
        // The chord is complete: the cursor moves past it.
        if (!CBChord->Down() && editor && editor->QVScore) {
            if (window) window->AdvanceCursor(editor->QVScore->FLastDuration, -1, -1, false);
            editor->QVScore->FLastDuration = 0;
        }
        return true;
    case 'N': {
        if (const int r = IndexOfDownButton(rests); r >= 0) {
            PressNoteButton(*notes[static_cast<size_t>(r)]);
        } else if (CBNote->Down()) {
            PressNoteButton(*CBNote2);
        } else if (quickSpace == 1) {
            const int n = IndexOfDownButton(notes);
            PressNoteButton(n < 0 ? *CBNote8 : *notes[static_cast<size_t>((n + 1) % 8)]);
        } else if (TECCharButton* pressed = PressedNoteButton()) {
            CBWholeNoteClick(*pressed);
        }
        return true;
    }
    case 'P': {
        if (const int n = IndexOfDownButton(notes); n >= 0) {
            PressRestButton(*rests[static_cast<size_t>(n)]);
        } else if (quickSpace == 1) {
            const int r = IndexOfDownButton(rests);
            PressRestButton(r < 0 ? *CBPause8 : *rests[static_cast<size_t>((r + 1) % 8)]);
        } else if (TECCharButton* pressed = PressedRestButton()) {
            CBPauseClick(*pressed);
        }
        return true;
    }
    case 'T':
        if (CBTremolo->Down()) {
            const int strokes = UDTremolo->Position();
            UDTremolo->SetPosition(strokes >= 4 ? 1 : strokes + 1);
            CBTremolo->update();
        } else {
            Press(*CBTremolo);
        }
        return true;
    case 'V': Toggle(*CBVorschlag); return true;
    case 'B': Cycle(*CBBemol, *CBDoubleBemol); return true;
    case 'D': Cycle(*CBDiesis, *CBDoubleDiesis); return true;
    case 'R': Press(CBBecarre->Down() ? *CBBecarreBemol : *CBBecarre); return true;
    case 'S': Toggle(*CBStaccato); return true;
    case 'O': Toggle(*CBPortamento); return true;
    case 'A':
        if (shiftKey) CBAccentRight->SetDown(true);
        else if (CBAccentRight->Down()) Press(*CBAccentTop);
        else if (CBAccentTop->Down()) PointMode();
        else Press(*CBAccentRight);
        return true;
    case 'G': Toggle(*CBGlissando); return true;
    case 'F': Cycle(*CBFallUp, *CBFallDown); return true;
    case 'L':
    case 'Y':
        if (shiftKey) SetLigaKind((FLigaKind + 1) % 3);
        else if (TECCharButton* liga = key == 'L' ? LigaUpButton() : LigaDownButton()) Toggle(*liga);
        return true;
    case 'K':
        if (CBLyric->Down()) {
            PointMode();
        } else {
            // The K's character comes with this key press, which the
            // palette takes: the new syllable starts with the next letter
            // typed, nothing is held back.
            CBLyric->SetDown(true);
            CBClefClick(*CBLyric);
        }
        return true;
    case 'M': chooserAndKeep(*CBDrumNote, *CBDrumNote); return true;
    case VkPeriod:
        if (CBDot->Down()) {
            if (UDDot->Position() > 1) {
                CBDot->SetDown(false);
                return true;
            }
            UDDot->SetPosition(UDDot->Position() + 1);
        } else {
            CBDot->SetDown(true);
            UDDot->SetPosition(0);
        }
        CBDot->update();
        CBDot->Click();
        return true;
    case VkSemicolon: Cycle(*CBOpenHat, *CBHalfOpenHat); return true;
    case VkBackslash: Toggle(*CBFlajoletNote); return true;
    case VkRightBracket: Toggle(*CBBracketStyle); return true;
    case VkApostrophe: Cycle(*CBHandUp, *CBHandDown); return true;
    case VkLeftBracket: chooserAndKeep(*CBHeadStyle, *CBDrumNote); return true;
    case VkSlash: CBMultiplySymbols->SetDown(!CBMultiplySymbols->Down()); return true;
    default: return false;
    }
}

} // namespace qv
