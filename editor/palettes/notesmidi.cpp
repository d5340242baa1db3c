// MIDI step entry on the notes palette: a key played on the MIDI keyboard is
// spelt in the key signature at the cursor, the accidental buttons follow the
// spelling, and a note of the pressed value goes in at the cursor without
// moving it (the main form moves the cursor on when every key is let go).
#include "editor/palettes/notes.h"

#include "controls/buttons/charbutton.h"
#include "editing/editing.h"
#include "editing/entrycodes.h"
#include "editor/document/fileeditor.h"
#include "model/score.h"
#include "scorewindow/window.h"

namespace qv {

namespace {

// The cursor lines the window keeps the cursor within (with the clef's
// offset added).
constexpr int LowestLine = 37;
constexpr int HighestLine = 89;

} // namespace

TECCharButton* TFNotes::AccidentalButtonOfCode(int code) const {
    switch (code) {
    case EntryCode::DoubleFlat: return CBDoubleBemol;
    case EntryCode::Flat: return CBBemol;
    case EntryCode::Sharp: return CBDiesis;
    case EntryCode::DoubleSharp: return CBDoubleDiesis;
    case EntryCode::CourtesyNatural: return CBBecarre;
    default: return nullptr;
    }
}

void TFNotes::EnterMidiKey(int key) {
    TFFileEditor* editor = ActiveEditor();
    if (!editor || !editor->QVScore || key < 0 || key > 127) return;
    TQVWindow* window = editor->GetActiveWindow();
    if (!window) return;
    const TSpelling spelling = SpellAtCursor(*window, key, FToneDirection == 1);
    // A note beyond the octaves a score holds, or above or below the lines
    // the cursor reaches, is not entered: the cursor would give another pitch.
    if (spelling.Octave < 0 || spelling.Octave > 9) return;
    const int clef = window->GetClefOffsetAt(-1, -1, -1, -1);
    const int line = spelling.Step + 1 + 7 * spelling.Octave + 24 - clef;
    if (line + clef < LowestLine || line + clef > HighestLine) return;

    // The accidental the spelling needs against what is in force; its group
    // lets the others up.
    if (TECCharButton* accidental = AccidentalButtonOfCode(spelling.Code)) accidental->SetDown(true);
    window->SetCursorLine(line);
    if (IndexOfDownButton(NoteButtons()) < 0 && IndexOfDownButton(RestButtons()) < 0) CBNote8->SetDown(true);
    editor->InsertAtCursor(false, true, false, false);
}

int TFNotes::IndexOfDownButton(const std::array<TECCharButton*, 8>& buttons) {
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->Down()) return static_cast<int>(i);
    return -1;
}

} // namespace qv
