// Notes entered from a click in the piano roll: the cursor goes to the
// clicked measure and tick, the key is spelt against the accidentals in
// force there, and a note of the Notes palette's value is inserted (into
// the chord at the cursor while Chord is down).
#include "editor/document/fileeditor.h"

#include "editor/document/entryoperations.h"
#include "editor/document/lanes/pianorolllane.h"
#include "editor/document/palette.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace qv {

namespace {

// The step (0 C .. 6 B) of each semitone, black keys as sharps.
constexpr std::array<int, 12> SharpSteps = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};

// The note value buttons of the Notes palette and their durations.
const std::array<std::pair<const char*, int>, 9>& ValueButtons() {
    static const std::array<std::pair<const char*, int>, 9> buttons{{
        {"CBWholeNote", 1024},
        {"CBNote", 512},
        {"CBNote2", 256},
        {"CBNote4", 128},
        {"CBNote8", 64},
        {"CBNote16", 32},
        {"CBNote32", 16},
        {"CBNote64", 8},
        {"CBNote128", 4},
    }};
    return buttons;
}

// Clears a flag however the scope is left.
struct TClearFlag {
    bool& Flag;
    ~TClearFlag() { Flag = false; }
};

} // namespace

void TFFileEditor::SetPlaybackLaneDuration(int duration) {
    FPlaybackLaneDuration = duration > 0 ? duration : 0;
    for (QObject* lane : OpenLanes)
        if (auto* roll = dynamic_cast<TQVPlaybackEditor*>(lane)) roll->SetInsertDuration(FPlaybackLaneDuration);
}

void TFFileEditor::InsertFromPianoRoll(QObject*, int measure, int position, int note) {
    TQVWindow* window = GetActiveWindow();
    if (!window || note < 0 || note > 127) return;
    window->SetCursorPosition(window->FCursorPage, window->FCursorPiece, window->FCursorPart, measure,
                              window->FCursorStaff, window->FCursorVoice, position, window->FCursorLine);
    if (FHost.IsDocumentProtected(*this)) return;
    TQVPaletteAccess* palette = FHost.GetActiveTool();
    if (!palette || palette->Kind() != TQVPaletteKind::pkNotes) return;
    int duration = 0;
    for (const auto& [button, ticks] : ValueButtons())
        if (palette->Down(button)) {
            duration = ticks;
            break;
        }
    if (duration == 0) return;

    // The key spelt: white keys plain (a natural against an accidental in
    // force), C#, F# and G# as sharps, D# and A# as the flats above.
    int octave = note / 12;
    const int semitone = note % 12;
    int step = SharpSteps[static_cast<size_t>(semitone)];
    const int inForce = window->GetAccidentalAtCursor(octave, step);
    std::vector<int> codes;
    switch (semitone) {
    case 1: case 6: case 8:
        if (inForce != 1) codes.push_back(52);
        break;
    case 3: case 10:
        ++step;
        // The flat of the upper step may be in force already (a flat key).
        if (window->GetAccidentalAtCursor(octave, step) != -1) codes.push_back(50);
        break;
    default:
        if (inForce != 0) codes.push_back(54);
        break;
    }
    const auto bracket =
        static_cast<uint8_t>(palette->Down("CBBracketStyle") ? palette->Value("BracketStyle") + 1 : 0);

    TQVScore& score = *QVScore;
    score.FChordEntry = palette->Down("CBChord");
    {
        TClearFlag chord{score.FChordEntry};
        EntryOperations().InsertNote(Presentation(45), octave, step, duration, &codes, bracket,
                                     static_cast<uint8_t>(GetNotesDrumStyle()), false, 0);
    }
    if (PlayMouseOn()) PlayPreviewPitch(note, FHost.GetPreviewDuration(64), 0, 0);
}

} // namespace qv
