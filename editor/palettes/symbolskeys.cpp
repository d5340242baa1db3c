// The Symbols palette's keys: one key per group of symbols, pressed again to
// step through the group (in multiple input; quick input inserts the first
// member each time). Keys are virtual-key codes.
#include "editor/palettes/symbols.h"

#include "controls/buttons/charbutton.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "scorewindow/window.h"

#include <utility>
#include <vector>

namespace qv {

namespace {

// A member of a cycle and whether it is available only while shown.
using TMember = std::pair<const char*, bool>;
// Second value of a cycle member: Shown lets the key step to it only while its button is visible,
// Always skips that check. Inside TFSymbols methods the plain name Shown finds the member function
// instead, so this constant serves only the table below.
constexpr bool Shown = true;
constexpr bool Always = false;

// One key and the buttons it steps through. The order of Cycle is the stepping order, and its
// first member is what the key selects when none of the members is down, so the list must not be
// empty.
struct TKeyCycle {
    int Key;
    std::vector<TMember> Cycle;
    // The button Shift sets down (nullptr: Shift does not matter).
    const char* ShiftButton;
};

// Built once, on the first call, and then shared by reference. FormKeyDown handles Escape, Q, W,
// E, P, S and Z before it searches here, so an entry for one of those keys would have no effect.
// Letter and digit key codes equal the uppercase ASCII codes: 0x4A is J, 0x30 is 0.
const std::vector<TKeyCycle>& KeyCycles() {
    static const std::vector<TKeyCycle> cycles = {
        {0x4A, {{"CBDaCapo", Always}, {"CBDalSegno", Always}}, "CBDaCapo"},
        {0x49, {{"CBRehearsal", Always}}, "CBRehearsal"},
        {0x59, {{"CBPartComposition", Always}}, "CBPartComposition"},
        {0x43, {{"CBCrechendo", Always}}, "CBCrechendo"},
        {0x44, {{"CBDiminuendo", Always}}, "CBDiminuendo"},
        {0x41, {{"CBArpeggio", Always}, {"CBArpeggioUp", Shown}, {"CBArpeggioDown", Shown}}, "CBArpeggio"},
        {0x56, {{"CBVibrato", Always}, {"CBWideVibrato", Shown}, {"CBVibratoBar", Shown}}, "CBVibrato"},
        {0x54, {{"CBTrill", Always}, {"CBTrillB", Shown}, {"CBTrillD", Shown}, {"CBTrillBk", Shown}}, "CBTrill"},
        {0x47, {{"CBGroup1", Always}, {"CBGroup2", Always}}, "CBGroup1"},
        {0x48, {{"CBBottomHang", Always}, {"CBTopHang", Always}}, "CBBottomHang"},
        {0x4B, {{"CBBeginCoda", Always}, {"CBSegno", Always}}, "CBBeginCoda"},
        {0x42, {{"CBBracketUp", Always}, {"CBBracketDown", Always}}, "CBBracketUp"},
        {0x4E,
         {{"CBBeginComposition", Always}, {"CBEndComposition", Always}, {"CBMeasureLine", Always},
          {"CBEndPartion", Always}},
         "CBEndPartion"},
        {0x4F,
         {{"CBOttavaUp", Always}, {"CBOttavaDown", Always}, {"CBQuindicesimaAlta", Always},
          {"CBQuindicesimaBassa", Always}},
         "CBOttavaUp"},
        {0x4C, {{"CBPedalDown", Always}, {"CBPedalUp", Always}}, "CBPedalDown"},
        {0x46, {{"CBForte", Always}, {"CBMezzoForte", Shown}, {"CBFortissimo", Shown}, {"CBFortississimo", Shown}},
         "CBForte"},
        {0x4D,
         {{"CBMordent", Always}, {"CBStrikeMordent", Shown}, {"CBDoubleMordent", Always},
          {"CBStrikeDoubleMordent", Shown}},
         "CBMordent"},
        {0x52,
         {{"CBFermataUp", Always}, {"CBFermataDown", Always}, {"CBShortFermata1", Always},
          {"CBShortFermata2", Always}, {"CBLongFermata1", Always}, {"CBLongFermata2", Always}},
         "CBFermataUp"},
        {0x58, {{"CBBeginRepeat", Always}, {"CBEndRepeat", Always}}, "CBBeginRepeat"},
        {0x30, {{"CBZero", Always}}, "CBZero"},
        {0x31, {{"CBOne", Always}}, "CBOne"},
        {0x32, {{"CBTwo", Always}}, "CBTwo"},
        {0x33, {{"CBThree", Always}}, "CBThree"},
        {0x34, {{"CBFour", Always}}, "CBFour"},
        {0x35, {{"CBFive", Always}}, "CBFive"},
        {0xBC, {{"CBBreath", Always}}, nullptr},
        {0x55, {{"CBBowDown", Always}, {"CBBowUp", Always}}, "CBBowDown"},
        {0xDB, {{"CBBarre", Always}}, "CBBarre"},
        {0xDD, {{"CBBarreBracket", Always}}, "CBBarreBracket"},
        {0xDC, {{"CBContinueUntil", Always}}, "CBContinueUntil"},
        {0xBA, {{"CBFlajolet", Always}}, "CBFlajolet"},
        {0xBE, {{"CBPalmMute", Always}}, "CBPalmMute"},
        {0xBF, {{"CBMute", Always}}, "CBMute"},
    };
    return cycles;
}

constexpr int KeyEscape = 0x1B;
constexpr int KeyQ = 0x51;
constexpr int KeyW = 0x57;
constexpr int KeyE = 0x45;
constexpr int KeyP = 0x50;
constexpr int KeyS = 0x53;
constexpr int KeyZ = 0x5A;

} // namespace

// Keeps no position of its own: the place in the cycle is read back from whichever member is down,
// so a mouse click on a member also moves the starting point of the next key press.
void TFSymbols::StepCycle(const std::vector<std::pair<const char*, bool>>& cycle) {
    for (size_t i = 0; i < cycle.size(); ++i) {
        if (!IsDown(cycle[i].first)) continue;
        const size_t next = i + 1;
        // Only the direct successor is considered. With CBArpeggio down, A goes on to CBArpeggioUp
        // if that button is shown, and otherwise to Point. After the last member, next equals the
        // size and the short-circuit keeps the index in range.
        if (next < cycle.size() && (!cycle[next].second || Shown(cycle[next].first)))
            PressAndSelect(cycle[next].first);
        else
            Click("CBPointSymbols");
        return;
    }
    // Reached when no member is down. The first member is pressed without a visibility check,
    // whatever its flag says.
    PressAndSelect(cycle.front().first);
}

// True tells the caller that the key was used up, even where nothing changed. Control and Alt
// combinations are refused first, so they stay free for other handlers.
bool TFSymbols::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
    // A text edited in place in the score takes every key.
    if (TFFileEditor* editor = FHost.ActiveEditor())
        if (TQVWindow* window = editor->GetActiveWindow(); window && window->TextEditItem()) return false;
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
    case KeyEscape:
    case KeyQ:
        Click("CBPointSymbols");
        return true;
    case KeyW:
        // Only one of the two mode buttons is visible at a time, and clicking the visible one
        // changes to the other mode, so W works as a toggle.
        if (Shown("CBMultiplySymbols"))
            CBMultiplySymbolsClick();
        else
            CBQuickSymbolsClick();
        return true;
    case KeyE:
        CBEraseSymbolsClick();
        return true;
    case KeyP: {
        // Shift puts the button down directly and leaves the stepping below alone, whatever is
        // down at the moment.
        if (shift) {
            Button("CBPiano")->SetDown(true);
            return true;
        }
        // mp, pp and ppp are shown together with fp.
        const bool expanded = Shown("CBFortepiano");
        // With the group expanded, repeated presses go CBPiano, CBMezzopiano, CBPianissimo,
        // CBPianississimo, Point; collapsed, they go CBPiano, Point. F followed by P gives
        // CBFortepiano when expanded, but plain CBPiano when collapsed. This branch on another
        // key's button is why P has no entry in the table.
        if (IsDown("CBForte") && expanded)
            PressAndSelect("CBFortepiano");
        else if (IsDown("CBPiano"))
            expanded ? PressAndSelect("CBMezzopiano") : Click("CBPointSymbols");
        else if (IsDown("CBMezzopiano"))
            PressAndSelect("CBPianissimo");
        else if (IsDown("CBPianissimo"))
            PressAndSelect("CBPianississimo");
        else if (IsDown("CBPianississimo"))
            Click("CBPointSymbols");
        else
            PressAndSelect("CBPiano");
        return true;
    }
    case KeyS:
    case KeyZ: {
        const bool s = key == KeyS;
        // While the first button is hidden the key is swallowed without effect, with or without
        // Shift.
        if (!Shown(s ? "CBSForzando" : "CBForzando")) return true;
        // The flags are false because the visibility test above already stands for the whole list.
        // S therefore steps CBSForzando, CBSForzandissimo, Point.
        const std::vector<std::pair<const char*, bool>> cycle =
            s ? std::vector<std::pair<const char*, bool>>{{"CBSForzando", false}, {"CBSForzandissimo", false}}
              : std::vector<std::pair<const char*, bool>>{
                    {"CBForzando", false}, {"CBSForzato", false}, {"CBExtraForzato", false}};
        if (shift)
            Button(cycle.front().first)->SetDown(true);
        else
            StepCycle(cycle);
        return true;
    }
    default:
        break;
    }
    for (const TKeyCycle& entry : KeyCycles()) {
        if (entry.Key != key) continue;
        // The Shift button need not be the first member: N alone starts at CBBeginComposition,
        // while Shift+N sets CBEndPartion down. Without a Shift button, as for the comma key,
        // Shift is ignored and the cycle steps as usual.
        if (shift && entry.ShiftButton)
            Button(entry.ShiftButton)->SetDown(true);
        else
            StepCycle(entry.Cycle);
        return true;
    }
    return false;
}

} // namespace qv
