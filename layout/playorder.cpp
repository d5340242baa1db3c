// The order and time in which the columns of each piece are played
// (repeats, voltas, jumps, multi-measure rests), the ties carried across a
// jump, and the dynamic levels of the pieces.
//
// The play order walks the laid-out columns of a piece forward. A column's
// marks (TQVColumnLayout::Navigation) may replay a range of columns: a repeat
// end from its repeat start, a D.C. from the first column, a D.S. (or a second
// segno) from the segno before it, a go-to action from its target. Inside a
// replay only repeat ends of other columns replay again, and only end actions
// stop the piece; voltas play in the passes their numbers name, and after a
// jump the columns between two coda signs are skipped. Every appended column
// becomes a play entry (TQVPiece::FPlayEntries, a list that only grows) with
// its start time; the first entry of a replay carries the tempo in force.
#include "layout/playorder.h"

#include "layout/columnhelpers.h"
#include "layout/columntiming.h"
#include "layout/layoutengine.h"
#include "layout/layoutrecords.h"
#include "layout/partmeasure.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/termdata.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

using namespace PlayOrderLimit;

constexpr uint8_t TiedFromBefore = 0x80; // FPlayFlags: tied from the column played before
constexpr uint8_t StartsNoTie = 0x08;    // FPlayFlags: the note's tie is not carried

// A go-to or end action: a text's or a user symbol's link action, or the
// term a text's first line names.
struct TJump {
    int Kind = 0;       // 4 go to, 5 end
    int64_t Mode = 0;   // 0 the first column, 1 a measure number, else a named text
    int64_t Number = 0; // the measure (go to), the jumps after which playing ends (end)
    const std::string* Name = nullptr;
};

bool ReadAction(int kind, int64_t mode, int64_t number, const std::string& name, TJump& jump) {
    if (kind != 4 && kind != 5) return false;
    jump = {kind, mode, number, &name};
    return true;
}

// The sounding pitch of a note's pitch byte in semitones (step and octave).
int Semitones(const TQVNote& note) {
    const uint8_t pitch = note.GetPitchByte(false);
    return StepSemitone(pitch & 15) + 12 * (pitch >> 4);
}

// The start note of a tie's layout item; nil for anything else.
const TQVNote* StartNote(const TQVCalcItem* tie) {
    if (!tie || !tie->Item) return nullptr;
    return dynamic_cast<const TQVNote*>(tie->Item->Owner());
}

const TQVPart* PartOf(const TQVNote& note) {
    const TQVMeasure* measure = note.GetMeasure();
    return measure ? measure->Part() : nullptr;
}

// Whether a layout item is one of the live items of its column.
bool IsLiveItem(const TQVCalcItem& item) {
    const TQVColumnLayout* column = item.Column();
    if (!column) return false;
    const size_t count = std::min<size_t>(column->ItemCount, column->Items.size());
    for (size_t i = 0; i < count; ++i)
        if (column->Items[i].get() == &item) return true;
    return false;
}

// A note at the start of a column that the play order may tie from the
// column played before it (not a grace note).
TQVNote* StartingNote(const TQVCalcItem* c) {
    if (!c || c->Kind != CalcKind::Element || !c->Item || c->Item->ItemType() != itNote) return nullptr;
    auto* note = dynamic_cast<TQVNote*>(c->Item);
    if (!note || dynamic_cast<const TQVVorschlag*>(note->Owner())) return nullptr;
    return note;
}

// Clears the ties an earlier play order carried into the notes at a
// column's start (a tie the note's own layout found stays).
void ClearCarriedTies(TQVColumnLayout& column) {
    const size_t count = std::min<size_t>(column.ItemCount, column.Items.size());
    for (size_t i = 0; i < count; ++i)
        if (TQVNote* note = StartingNote(column.Items[i].get());
            note && note->Position() == 0 && !note->FTiedIn)
            note->FPlayFlags &= static_cast<uint8_t>(~TiedFromBefore);
}

// Takes back the tie continuations an earlier play order appended to a
// column (they follow every item of the column's layout and pagination).
// A tie still shown by its own item, and still naming the continuation as
// its last layout item, names again what it named before.
void TakeBackContinuations(TQVColumnLayout& column,
                           const std::vector<std::pair<const TQVCalcItem*, TQVCalcItem*>>& made) {
    while (column.ItemCount > 0 && column.ItemCount <= column.Items.size()) {
        TQVCalcItem* c = column.Items[column.ItemCount - 1u].get();
        if (!c || !(c->Flags & CalcFlag::PlayOrderItem)) break;
        --column.ItemCount;
        c->Flags = 0;
        if (!c->Item || !c->Prev || c->Prev->Item != c->Item || !IsLiveItem(*c->Prev)) continue;
        if (c->Item->FirstLayoutItem != c) continue;
        TQVCalcItem* before = c->Prev;
        for (const auto& [item, last] : made)
            if (item == c) before = last;
        c->Item->FirstLayoutItem = before;
    }
}

class TPlayOrder {
public:
    TPlayOrder(TQVScore& score, PlayOrderScratch& scratch) : FScore(score), FScratch(scratch) {}
    // With keepUntouched the order that the last pass made for the pieces and
    // columns no column layout has touched since is kept where it cannot
    // have changed.
    void Run(bool keepUntouched);

private:
    TQVScore& FScore;
    PlayOrderScratch& FScratch;
    TQVPiece* FPiece = nullptr;
    int FPieceIndex = 0;
    bool FSeparate = false;
    int FColumns = 0; // column records of the piece
    // The pass state of the piece.
    int FPass = 0;
    int FJumpCount = 0;
    bool FSegnoSeen = false;
    // The tempo in force after the entries appended so far.
    int64_t FTempo = 0;
    // The bounds of the whole pass.
    int FEntries = 0;
    int64_t FSteps = 0;
    int FNesting = 0;
    bool FHalted = false;
    // The tempo at the first entry of each column of the piece.
    std::vector<uint16_t>* FFirstTempo = nullptr;

    TQVColumnLayout* Record(int c) const {
        if (c < 0 || c >= FColumns) return nullptr;
        return FPiece->ColumnLayouts()[static_cast<size_t>(c)].get();
    }
    // Counts a column walked; false (and the pass halted) past the ceiling.
    bool Step() {
        if (++FSteps > MaxSteps) FHalted = true;
        return !FHalted;
    }
    double RunningTime() const { return FSeparate ? FPiece->FStartTime : FScore.FPlayTime; }

    bool FindKept(int& piece, int& columns);
    void OrderPiece(TQVPiece& piece, int kept);
    TQVPlayEntry* Append(int c, const TQVColumnLayout& column);
    void FollowTempo(const TQVColumnLayout& column);
    uint16_t TempoAtColumn(int c) const;
    bool VoltaPlays(const TQVColumnLayout& column) const;
    bool AddPlayColumn(int c);
    bool FollowColumnMarks(int c, const TQVColumnLayout& column);
    bool PlayRange(const TQVItem* mark, int from, int to);
    bool AppendRestMeasures(int c, const TQVColumnLayout& column, const TQVItem& rest);
    bool JumpOf(const TQVItem& item, TJump& jump);
    int GoToTarget(const TJump& jump, int c);
    int FindRepeatStart(int c);
    int FindColumnWithMark(int c, uint8_t type);
    int FindNamedColumn(int c, const std::string& name);

    void CarryTies(int fromEntry);
    void CarryTiesAcrossJump(int previous, int next);
    void AddTieContinuation(TQVColumnLayout& column, TQVCalcItem& tie);
};

void TPlayOrder::Run(bool keepUntouched) {
    int firstPiece = 0;
    int keptColumns = 0;
    const bool keep = keepUntouched && FindKept(firstPiece, keptColumns);
    FScore.FPlayTime = 0;
    // What the last pass carried across its jumps may be carried no more.
    for (int p = 0; p < FScore.GetPieceCount(); ++p)
        if (TQVPiece* piece = FScore.GetPiece(p))
            for (auto& record : piece->ColumnLayouts())
                if (record) TakeBackContinuations(*record, FScratch.Continuations);
    FScratch.Continuations.clear();
    for (const uint64_t target : FScratch.JumpTargets) {
        const int p = static_cast<int>(target >> 32);
        const size_t c = target & 0xFFFFFFFFu;
        TQVPiece* piece = p < FScore.GetPieceCount() ? FScore.GetPiece(p) : nullptr;
        if (piece && c < piece->ColumnLayouts().size() && piece->ColumnLayouts()[c])
            ClearCarriedTies(*piece->ColumnLayouts()[c]);
    }
    FScratch.JumpTargets.clear();
    const int pieces = FScore.GetPieceCount();
    if (FScratch.FirstTempo.size() < static_cast<size_t>(pieces))
        FScratch.FirstTempo.resize(static_cast<size_t>(pieces));
    if (FScratch.Starts.size() < static_cast<size_t>(pieces)) FScratch.Starts.resize(static_cast<size_t>(pieces));
    if (keep) {
        // The pass goes on where the kept columns of the first piece ordered
        // again left it: one entry per column, no replay, no jump.
        const PlayOrderPieceStart& start = FScratch.Starts[static_cast<size_t>(firstPiece)];
        TQVPiece& piece = *FScore.GetPiece(firstPiece);
        FScore.FPlayTime = start.PlayTime;
        if (keptColumns > 0) {
            const TQVPlayEntry& last = piece.FPlayEntries[static_cast<size_t>(keptColumns - 1)];
            const double duration = piece.ColumnLayouts()[static_cast<size_t>(keptColumns - 1)]->DurationMs;
            FScore.FPlayTime = last.StartTime + (std::isfinite(duration) ? std::max(duration, 0.0) : 0.0);
        }
        FEntries = start.Entries + keptColumns;
        FSteps = start.Steps + keptColumns;
    }
    for (int p = keep ? firstPiece : 0; p < pieces; ++p) {
        FPieceIndex = p;
        if (TQVPiece* piece = FScore.GetPiece(p)) OrderPiece(*piece, keep && p == firstPiece ? keptColumns : 0);
    }
    FScratch.LastHalted = FHalted;
    FScratch.Untouched.assign(static_cast<size_t>(pieces), std::numeric_limits<int>::max());
}

// Whether the last pass can be kept up to a column of a piece: every piece
// before it as the last pass left it, and its first columns too. Only an
// order that went straight on there is kept (each column once, no replay,
// volta or jump before it, no tie carried across a jump anywhere, no
// ceiling reached); anything else is ordered again from the start.
bool TPlayOrder::FindKept(int& piece, int& columns) {
    const PlayOrderScratch& s = FScratch;
    const int pieces = FScore.GetPieceCount();
    if (s.LastHalted || !s.JumpTargets.empty() || !s.Continuations.empty()) return false;
    if (s.Starts.size() < static_cast<size_t>(pieces) || s.Untouched.size() < static_cast<size_t>(pieces) ||
        s.FirstTempo.size() < static_cast<size_t>(pieces))
        return false;
    for (int p = 0; p < pieces; ++p) {
        TQVPiece* each = FScore.GetPiece(p);
        const PlayOrderPieceStart& start = s.Starts[static_cast<size_t>(p)];
        if (!each || start.Piece != each) return false;
        const int untouched = s.Untouched[static_cast<size_t>(p)];
        if (untouched == std::numeric_limits<int>::max()) {
            // Kept whole: nothing of it was laid out again.
            if (each->PlacedColumns() != start.Placed) return false;
            continue;
        }
        if (each->Separate()) return false;
        const auto& records = each->ColumnLayouts();
        const int count = static_cast<int>(std::min<size_t>(records.size(), std::numeric_limits<int>::max()));
        const int kept = std::min({untouched, std::max(each->FPlayColumnCount, 0), count});
        const int placed = each->PlacedColumns();
        if (placed != start.Placed && std::min(placed, start.Placed) < kept) return false;
        if (each->FPlayEntryCount < kept || static_cast<int>(each->FPlayEntries.size()) < kept ||
            static_cast<int>(s.FirstTempo[static_cast<size_t>(p)].size()) < kept)
            return false;
        for (int c = 0; c < kept; ++c) {
            const TQVColumnLayout* column = records[static_cast<size_t>(c)].get();
            if (!column || !column->Navigation.empty() || column->VoltaMark || column->CodaMark ||
                each->FPlayEntries[static_cast<size_t>(c)].Column != c)
                return false;
        }
        if (p == 0 && kept == 0) return false;
        piece = p;
        columns = kept;
        return true;
    }
    return false;
}

void TPlayOrder::OrderPiece(TQVPiece& piece, int kept) {
    FPiece = &piece;
    FSeparate = piece.Separate();
    FColumns =
        static_cast<int>(std::min<size_t>(piece.ColumnLayouts().size(), std::numeric_limits<int>::max()));
    FPass = 0;
    FJumpCount = 0;
    FSegnoSeen = false;
    FNesting = 0;
    FFirstTempo = &FScratch.FirstTempo[static_cast<size_t>(FPieceIndex)];
    PlayOrderPieceStart& start = FScratch.Starts[static_cast<size_t>(FPieceIndex)];
    if (kept > 0) {
        // The kept columns' entries stay; the tempo is the one after the
        // last of them.
        FTempo = (*FFirstTempo)[static_cast<size_t>(kept - 1)];
        FFirstTempo->resize(static_cast<size_t>(FColumns));
        std::fill(FFirstTempo->begin() + kept, FFirstTempo->end(), uint16_t{0});
        piece.FStartTime = FScore.FPlayTime;
        piece.FPlayEntryCount = kept;
    } else {
        start = {&piece, FScore.FPlayTime, FEntries, FSteps, 0};
        FTempo = LimitTempo(piece.Tempo());
        FFirstTempo->assign(static_cast<size_t>(FColumns), 0);
        piece.FStartTime = FScore.FPlayTime;
        piece.FPlayEntryCount = 0;
    }
    start.Placed = piece.PlacedColumns();

    const int playColumns = std::min(piece.FPlayColumnCount, FColumns);
    for (int c = kept; c < playColumns; ++c)
        if (!AddPlayColumn(c)) break;
    CarryTies(kept);
    // Columns laid out past the play order start where it ended.
    const int laidOut = std::min(piece.FCalcColumnCount, FColumns);
    for (int c = std::max(piece.FPlayColumnCount, 0); c < laidOut; ++c)
        if (TQVColumnLayout* column = Record(c)) column->StartTime = RunningTime();
}

// --- entries ---------------------------------------------------------------------

TQVPlayEntry* TPlayOrder::Append(int c, const TQVColumnLayout& column) {
    if (FHalted) return nullptr;
    if (FEntries >= MaxEntries || !(RunningTime() < MaxTimeMs)) {
        FHalted = true;
        return nullptr;
    }
    auto& entries = FPiece->FPlayEntries;
    const size_t index = static_cast<size_t>(FPiece->FPlayEntryCount);
    if (entries.size() <= index) entries.emplace_back();
    TQVPlayEntry& entry = entries[index];
    entry.Column = c;
    entry.Playback1 = 0;
    entry.Playback2 = 0;
    entry.Tempo = 0;
    entry.Pass = static_cast<uint8_t>(FPass);
    const double duration = std::isfinite(column.DurationMs) ? std::max(column.DurationMs, 0.0) : 0.0;
    if (FSeparate) {
        entry.StartTime = FPiece->FStartTime;
    } else {
        entry.StartTime = FScore.FPlayTime;
        FScore.FPlayTime += duration;
    }
    FPiece->FStartTime += duration;
    ++FPiece->FPlayEntryCount;
    ++FEntries;

    // The tempo in force along the entries, and at each column's first one.
    if (c < FPiece->PlacedColumns()) FollowTempo(column);
    uint16_t& first = (*FFirstTempo)[static_cast<size_t>(c)];
    if (first == 0) first = LimitTempo(FTempo);
    return &entry;
}

// The tempo after a column's tempo marks and tempo terms.
void TPlayOrder::FollowTempo(const TQVColumnLayout& column) {
    if (!(column.PlayFlags & ColumnPlayFlag::TempoChanges)) return;
    for (const auto& entry : column.Positions) {
        if (!entry || !entry->Item) continue;
        if (entry->Item->ItemType() == itTempo) {
            if (const auto* mark = dynamic_cast<const TQVMark*>(entry->Item))
                FTempo = LimitTempo(TempoOfMark(*mark));
        } else if (entry->Kind == PositionKind::Tempo) {
            const int64_t value = static_cast<int16_t>(entry->Value);
            const int64_t tempo = entry->Extra != 0 ? FTempo + value - 100 : value - 100;
            FTempo = LimitTempo(tempo);
        }
    }
}

// The tempo in force at the first entry of a column: along the entries up to
// it, from the piece's tempo (the column's own tempo changes included).
uint16_t TPlayOrder::TempoAtColumn(int c) const {
    const uint16_t first = c >= 0 && c < FColumns ? (*FFirstTempo)[static_cast<size_t>(c)] : 0;
    return first != 0 ? first : LimitTempo(FPiece->Tempo());
}

bool TPlayOrder::VoltaPlays(const TQVColumnLayout& column) const {
    const auto* volta = dynamic_cast<const TQVMark*>(column.VoltaMark);
    return !volta || VoltaMatches(*volta, FPass + 1) == 0;
}

bool TPlayOrder::AppendRestMeasures(int c, const TQVColumnLayout& column, const TQVItem& rest) {
    const int count = std::clamp<int>(rest.Data().U16(MarkRec::ValueWord), 1, MaxRestCount);
    for (int k = 1; k < count; ++k)
        if (!Append(c, column)) return false;
    return true;
}

// --- forward play --------------------------------------------------------------------

bool TPlayOrder::AddPlayColumn(int c) {
    if (!Step()) return false;
    TQVColumnLayout* column = Record(c);
    if (!column) return true;
    column->StartTime = RunningTime();
    if (VoltaPlays(*column) && !Append(c, *column)) return false;
    return FollowColumnMarks(c, *column);
}

bool TPlayOrder::FollowColumnMarks(int c, const TQVColumnLayout& column) {
    bool result = true;
    for (TQVItem* item : column.Navigation) {
        if (FHalted) return false;
        if (!item) continue;
        switch (item->ItemType()) {
        case itRepeatStart:
            if (FPass > 0) --FPass;
            break;
        case itRepeatEnd: {
            const int replays = std::min<int>(item->Data().U16(MarkRec::ValueWord), MaxRepeatCount) + 1;
            for (int k = 0; k < replays && result; ++k)
                result = PlayRange(item, FindRepeatStart(c), c);
            break;
        }
        case itPieceEnd:
            FPass = 0;
            break;
        case itDaCapo:
            FPass = 0;
            ++FJumpCount;
            if (result) result = PlayRange(item, 0, c);
            break;
        case itDalSegno:
            FPass = 0;
            ++FJumpCount;
            if (result) result = PlayRange(item, FindColumnWithMark(c - 1, itSegno), c);
            break;
        case itSegno:
            if (FSegnoSeen) {
                FPass = -1;
                ++FJumpCount;
                if (result) result = PlayRange(item, FindColumnWithMark(c - 1, itSegno), c);
                FSegnoSeen = false;
            } else {
                FSegnoSeen = true;
            }
            break;
        case itExpression:
        case itUserSymbol: {
            TJump jump;
            if (!JumpOf(*item, jump)) break;
            if (jump.Kind == 4) {
                const int target = GoToTarget(jump, c);
                FPass = -1;
                ++FJumpCount;
                if (result) result = PlayRange(item, target, c);
            } else if (jump.Kind == 5 && item->ItemType() == itExpression && FJumpCount >= jump.Number - 1) {
                return false;
            }
            break;
        }
        case itMultiRest:
            if (!AppendRestMeasures(c, column, *item)) return false;
            break;
        default:
            break;
        }
    }
    return result && !FHalted;
}

// The action a column mark carries: a text's link action, else the
// term of its first line (its own term record, else the score's table); a
// user symbol's link action.
bool TPlayOrder::JumpOf(const TQVItem& item, TJump& jump) {
    if (const auto* text = dynamic_cast<const TQVLyric*>(&item)) {
        if (text->Action) {
            const TQVLyricAction& a = *text->Action;
            return ReadAction(a.Kind, static_cast<int16_t>(a.TargetKind), a.PassCount, a.TargetName, jump);
        }
        if (text->Lines.empty()) return false;
        if (text->TermData) {
            const TQVTermData& term = *text->TermData;
            return ReadAction(term.Code(), term.Value1(), term.Value2(), term.Text, jump);
        }
        int mode = 0;
        int number = 0;
        FScratch.TermText.clear();
        const int code = FScore.GetTerm(0, text->Lines, mode, number, FScratch.TermText);
        return ReadAction(code, mode, number, FScratch.TermText, jump);
    }
    if (const auto* mark = dynamic_cast<const TQVMark*>(&item)) {
        const TQVMarkAction* a = mark->Action();
        return a &&
               ReadAction(a->Kind, static_cast<int16_t>(a->TargetKind), a->PassCount, a->TargetName, jump);
    }
    return false;
}

int TPlayOrder::GoToTarget(const TJump& jump, int c) {
    if (jump.Mode == 0) return 0;
    if (jump.Mode == 1) {
        for (int i = 0; i < c; ++i) {
            if (!Step()) return 0;
            if (const TQVColumnLayout* column = Record(i); column && column->MeasureNumber >= jump.Number)
                return i;
        }
        return c;
    }
    return FindNamedColumn(c, jump.Name ? *jump.Name : std::string());
}

// --- replays ---------------------------------------------------------------------------

bool TPlayOrder::PlayRange(const TQVItem* mark, int from, int to) {
    ++FPass;
    if (to < from) return true;
    const uint8_t markType = mark ? mark->ItemType() : 0;
    const bool jump = markType == itSegno || markType == itDaCapo || markType == itDalSegno;
    bool first = true;
    bool skip = false;
    bool result = true;
    for (int i = from; i <= to && result; ++i) {
        if (!Step()) return false;
        TQVColumnLayout* column = Record(i);
        if (!column) continue;
        if (FJumpCount > 0 && column->CodaMark) skip = !skip;
        if (skip) continue;
        if (VoltaPlays(*column)) {
            TQVPlayEntry* entry = Append(i, *column);
            if (!entry) return false;
            if (first) {
                entry->Tempo = TempoAtColumn(i);
                first = false;
            }
        }
        for (TQVItem* item : column->Navigation) {
            if (!item) continue;
            const uint8_t type = item->ItemType();
            if (type == itExpression) {
                // An end, by a link action or by the term the text names.
                TJump end;
                if (JumpOf(*item, end) && end.Kind == 5 && FJumpCount >= end.Number - 1) {
                    result = false;
                    break;
                }
            } else if (type == itMultiRest) {
                if (!AppendRestMeasures(i, *column, *item)) return false;
            } else if (type == itRepeatStart) {
                if (jump && FPass > 0) --FPass;
            } else if (type == itRepeatEnd && item != mark && i != to) {
                // A repeat inside the replay; how it ends does not end this one.
                if (FNesting < MaxNesting) {
                    ++FNesting;
                    PlayRange(item, FindRepeatStart(i), i);
                    --FNesting;
                }
                if (FHalted) return false;
            }
        }
    }
    return result && !FHalted;
}

// --- searches ----------------------------------------------------------------------------

// The repeat start a repeat end in column c replays from, passing over the
// repeats nested inside; 0 when there is none.
int TPlayOrder::FindRepeatStart(int c) {
    int nested = 0;
    for (int i = std::min(c, FColumns - 1); i >= 0; --i) {
        if (!Step()) return 0;
        const TQVColumnLayout* column = Record(i);
        if (!column) continue;
        for (const TQVItem* item : column->Navigation) {
            if (!item) continue;
            if (item->ItemType() == itRepeatStart) {
                if (nested == 0) return i;
                --nested;
            } else if (item->ItemType() == itRepeatEnd && i != c) {
                ++nested;
            }
        }
    }
    return 0;
}

// The last column up to c holding a mark of the type; 0 when none.
int TPlayOrder::FindColumnWithMark(int c, uint8_t type) {
    for (int i = std::min(c, FColumns - 1); i >= 0; --i) {
        if (!Step()) return 0;
        const TQVColumnLayout* column = Record(i);
        if (!column) continue;
        for (const TQVItem* item : column->Navigation)
            if (item && item->ItemType() == type) return i;
    }
    return 0;
}

// The last column up to c that shows a text whose first line is the name (in
// any letter case), among the texts laid out in it; 0 when none.
int TPlayOrder::FindNamedColumn(int c, const std::string& name) {
    for (int i = std::min(c, FColumns - 1); i >= 0; --i) {
        if (!Step()) return 0;
        const TQVColumnLayout* column = Record(i);
        if (!column) continue;
        const size_t count = std::min<size_t>(column->ItemCount, column->Items.size());
        for (size_t k = 0; k < count; ++k) {
            const TQVItem* item = column->Items[k] ? column->Items[k]->Item : nullptr;
            const auto* text =
                item && item->ItemType() == itExpression ? dynamic_cast<const TQVLyric*>(item) : nullptr;
            if (text && !text->Lines.empty() && SameText(text->Lines.front(), name)) return i;
        }
    }
    return 0;
}

// --- ties across a jump ---------------------------------------------------------------------

// Each pair of consecutive entries whose first column has ties running past
// its end, once per pair of columns; from an entry on (the pairs before it,
// kept from the last pass, carried what they carry already).
void TPlayOrder::CarryTies(int fromEntry) {
    auto& pairs = FScratch.Pairs;
    pairs.clear();
    const auto& entries = FPiece->FPlayEntries;
    for (int k = std::max(fromEntry, 1); k < FPiece->FPlayEntryCount; ++k) {
        const int previous = entries[static_cast<size_t>(k - 1)].Column;
        const int next = entries[static_cast<size_t>(k)].Column;
        const TQVColumnLayout* column = Record(previous);
        if (!column || column->PendingTies.empty() || !Record(next)) continue;
        pairs.push_back(uint64_t{static_cast<uint32_t>(previous)} << 32 | static_cast<uint32_t>(next));
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (const uint64_t pair : pairs) {
        const int previous = static_cast<int>(pair >> 32);
        const int next = static_cast<int>(pair & 0xFFFFFFFFu);
        if (next != previous + 1)
            FScratch.JumpTargets.push_back(uint64_t{static_cast<uint32_t>(FPieceIndex)} << 32 |
                                           static_cast<uint32_t>(next));
        CarryTiesAcrossJump(previous, next);
    }
}

// The notes at the start of column `next` that continue a tie running past
// the end of column `previous`, the column played before it.
void TPlayOrder::CarryTiesAcrossJump(int previous, int next) {
    TQVColumnLayout& p = *Record(previous);
    TQVColumnLayout& n = *Record(next);
    // The pending ties sorted by what a note looks for, made when a note
    // first looks: each note goes through the ties of its own part, voice
    // and pitch only, in the order of the list.
    using TPending = PlayOrderScratch::PendingTie;
    auto& pending = FScratch.PendingTies;
    bool sorted = false;
    auto sortPending = [&] {
        pending.clear();
        for (size_t k = 0; k < p.PendingTies.size(); ++k) {
            const TQVNote* start = StartNote(p.PendingTies[k]);
            const TQVPart* part = start ? PartOf(*start) : nullptr;
            if (!part) continue;
            pending.push_back({reinterpret_cast<uintptr_t>(part), start->VoiceCode(), Semitones(*start),
                               static_cast<uint32_t>(k)});
        }
        std::sort(pending.begin(), pending.end());
        sorted = true;
    };
    const size_t count = std::min<size_t>(n.ItemCount, n.Items.size());
    for (size_t i = 0; i < count; ++i) {
        TQVNote* note = StartingNote(n.Items[i].get());
        if (!note) continue;
        if ((note->FPlayFlags & TiedFromBefore) && note->FTiedIn) {
            if (const TQVNote* start = StartNote(note->FTiedIn)) note->FTieLink = start->FTieLink;
            continue;
        }
        if (note->Position() != 0) continue;
        const uint8_t string = note->Data().U8(NoteRec::TabString);
        const TQVPart* part = PartOf(*note);
        if (!part || p.PendingTies.empty()) continue;
        if (!sorted) sortPending();
        const TPending key{reinterpret_cast<uintptr_t>(part), note->VoiceCode(), Semitones(*note), 0};
        for (auto at = std::lower_bound(pending.begin(), pending.end(), key);
             at != pending.end() && at->Part == key.Part && at->Voice == key.Voice && at->Semitones == key.Semitones;
             ++at) {
            TQVCalcItem* tie = p.PendingTies[at->Place];
            const TQVNote* start = StartNote(tie);
            if (start->FPlayFlags & StartsNoTie) continue;
            if (string != 0 && start->Data().U8(NoteRec::TabString) != string) continue;
            if (int{start->Position()} + start->Length() != p.Length) continue;
            note->FTieLink = start->FTieLink;
            note->FPlayFlags |= TiedFromBefore;
            if (next != previous + 1 && n.System) AddTieContinuation(n, *tie);
            break;
        }
    }
}

// The tie's curve at the start of the jump target: from after the column's
// start regions to the note, at the height where the tie ends.
void TPlayOrder::AddTieContinuation(TQVColumnLayout& column, TQVCalcItem& tie) {
    // Once per tie in a column.
    for (size_t i = std::min<size_t>(column.ItemCount, column.Items.size()); i-- > 0;) {
        const TQVCalcItem* made = column.Items[i].get();
        if (!made || !(made->Flags & CalcFlag::PlayOrderItem)) break;
        if (made->Prev == &tie) return;
    }
    if (column.ItemCount >= std::numeric_limits<uint16_t>::max()) return;
    while (column.Items.size() <= column.ItemCount)
        column.Items.push_back(std::make_unique<TQVCalcItem>());
    TQVCalcItem& c = *column.Items[column.ItemCount];
    ++column.ItemCount;

    // The staff row: the row of the tie's own staff in the column's system,
    // else the system's first.
    const TQVCalcSystem* system = column.System;
    const TQVStaff* own = tie.StaffObject;
    if (!own) {
        const TQVNote* start = StartNote(&tie);
        const TQVPart* part = start ? PartOf(*start) : nullptr;
        own = part ? part->GetNoteStaff(start->VoiceCode() >> 4) : nullptr;
    }
    TQVCalcStaff* row = nullptr;
    size_t rowIndex = 0;
    if (const TQVCalcPage* page = system->Page) {
        const size_t rows = std::min<size_t>(page->StaffCount, page->Staves.size());
        size_t index = system->FirstStaffRow;
        if (index >= rows) index = 0;
        if (index < page->Staves.size()) row = page->Staves[index].get();
        for (size_t r = system->FirstStaffRow; own && r <= system->LastStaffRow && r < rows; ++r)
            if (page->Staves[r] && page->Staves[r]->Staff == own) {
                row = page->Staves[r].get();
                rowIndex = r - system->FirstStaffRow;
                break;
            }
    }
    const TQVStaff* staff = row ? row->Staff : nullptr;

    c.Owner = &column;
    c.Item = tie.Item;
    c.Prev = &tie;
    c.System = column.System;
    c.Row = row;
    c.StaffRow = static_cast<int32_t>(rowIndex);
    c.EndStaffRow = c.StaffRow;
    c.StaffObject = row ? row->Staff : nullptr;
    c.SizePercent = StaffPercent(staff);
    c.Kind = CalcKind::Element;
    c.Members.clear();
    c.Text.clear();
    c.DrawFlags = 0;
    c.DragState = 0;
    c.Span = 0;
    c.LeftWeight = 0;
    c.RightWeight = 0;
    c.Width = 0;
    c.Number = 0;
    c.CurveWidth = 0;
    c.Flags = static_cast<uint8_t>(CalcFlag::PlayOrderItem | (tie.Flags & CalcFlag::StaffUnits));
    c.Anchor = AnchorX::RegionsToEndTick | AnchorY::SystemTop;
    c.Tick = 0;
    c.EndTick = 0;
    c.EndColumn = &column;
    c.Offset = {};
    c.LeftCorrection = 0;
    c.RightCorrection = 0;

    // Geometry: the end points at the height of the tie's end, the outline
    // reaching out of them as far as the tie's own.
    const int32_t y = tie.Rect2.Bottom;
    const int32_t endX = tie.Rect2.Right;
    c.Rect2 = {0, y, endX, y};
    const int32_t leftReach = std::max(tie.Rect2.Left - tie.Rect.Left, 0);
    const int32_t rightReach = std::max(tie.Rect.Right - tie.Rect2.Right, 0);
    c.Rect = {-leftReach, tie.Rect.Top, endX + rightReach, tie.Rect.Bottom};
    FScratch.Continuations.emplace_back(&c, tie.Item->FirstLayoutItem);
    tie.Item->FirstLayoutItem = &c;
}

} // namespace

void TQVLayoutEngine::ComputePlayOrder(bool keepUntouched) {
    TPlayOrder(FScore, FPlayOrder).Run(keepUntouched);
}

void TQVLayoutEngine::UpdateDynamicLevels() {
    for (int p = 0; p < FScore.GetPieceCount(); ++p)
        if (TQVPiece* piece = FScore.GetPiece(p)) piece->ComputeDynamics();
}

} // namespace qv
