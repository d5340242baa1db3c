// The play order of the pieces (TQVLayoutEngine::ComputePlayOrder): its
// bounds, and the working lists it keeps from one pass to the next so that a
// pass over an unchanged score takes nothing from the heap.
//
// The bounds keep a damaged or hostile file (repeats nested in replays,
// jumps into jumps, huge counts) from making the order grow without end:
// counts are clamped, and once the entries, the play time or the columns
// walked reach their ceiling no entry is appended any more and the piece
// being ordered stops (as at an end action); the pieces after it get no
// entries either.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qv {

struct TQVCalcItem;

namespace PlayOrderLimit {
// Play entries of all pieces of the score together.
constexpr int MaxEntries = 1'000'000;
// Play time of the score, and of a separate piece, in ms (100 hours).
constexpr double MaxTimeMs = 100.0 * 3600 * 1000;
// Columns walked by one pass (also those nothing is appended for: columns of
// other voltas, searches for repeat starts, segni and names).
constexpr int64_t MaxSteps = 20'000'000;
// Repeat ends replayed inside a replay inside a replay ...
constexpr int MaxNesting = 64;
// The further replays of one repeat end (its count).
constexpr int MaxRepeatCount = 99;
// The measures of one multi-measure rest.
constexpr int MaxRestCount = 1000;
} // namespace PlayOrderLimit

// Where a piece's order began in the last pass: the pass's running values
// there, and the piece's placed columns then.
struct PlayOrderPieceStart {
    const void* Piece = nullptr;
    double PlayTime = 0;
    int Entries = 0;
    int64_t Steps = 0;
    int Placed = 0;
};

struct PlayOrderScratch {
    // Per piece, per column: the tempo in force at the column's first entry
    // (0 while it has none).
    std::vector<std::vector<uint16_t>> FirstTempo;
    // Per piece: where its order began in the last pass.
    std::vector<PlayOrderPieceStart> Starts;
    // Per piece: the columns at its start that no column layout has touched
    // since the last pass (INT_MAX: none was laid out again).
    std::vector<int> Untouched;
    // The last pass stopped at a ceiling (or there was none yet): the next
    // one starts from the beginning.
    bool LastHalted = true;
    // A column of a piece is laid out again: the order from it on may change.
    void ColumnLaidOut(int piece, int column) {
        if (piece < 0) return;
        if (static_cast<size_t>(piece) >= Untouched.size()) Untouched.resize(static_cast<size_t>(piece) + 1, 0);
        int& untouched = Untouched[static_cast<size_t>(piece)];
        if (column < untouched) untouched = column < 0 ? 0 : column;
    }
    // The consecutive entries (previous column << 32 | next column) whose
    // ties are carried, each pair once.
    std::vector<uint64_t> Pairs;
    // The columns (piece index << 32 | column) that a jump led to in the
    // last pass: the next pass clears the ties it carried into them.
    std::vector<uint64_t> JumpTargets;
    // The tie continuations of the last pass, each with the layout item its
    // tie named as its last before (given back when it is taken back).
    std::vector<std::pair<const TQVCalcItem*, TQVCalcItem*>> Continuations;
    // The data text of a term.
    std::string TermText;
    // The ties running past the end of the column played before a column,
    // by what a note at its start must share with a tie's start note to
    // continue it (its part, voice and pitch), then by their place in the
    // column's list.
    struct PendingTie {
        uintptr_t Part = 0;
        int Voice = 0;
        int Semitones = 0;
        uint32_t Place = 0;
        bool operator<(const PendingTie& other) const {
            return std::tie(Part, Voice, Semitones, Place) <
                   std::tie(other.Part, other.Voice, other.Semitones, other.Place);
        }
    };
    std::vector<PendingTie> PendingTies;
};

} // namespace qv
