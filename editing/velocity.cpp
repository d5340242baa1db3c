// How notes are played: the swing of paired eighths and sixteenths, the
// computed velocities from the dynamics in force, and the semitone shift of a
// key signature that transposition by key uses.
#include "editing/editing.h"
#include "editing/markinsertion.h"

#include "editing/editframe.h"

#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"

#include <algorithm>
#include <set>
#include <utility>

namespace qv {

namespace {

// Swing opens its own records with the kind of item property edits.
constexpr uint8_t SwingUndoKind = UndoKind::ItemProperties;
constexpr int GhostNoteQuery = 79;

enum class TSwing { On, Off, None };

// A note or rest whose written duration is its length (no dots, no tuplet).
bool Plain(const TQVItem* item) {
    const uint8_t t = item->ItemType();
    return (t == itNote || t == itRest) && MeasureItem::DurationOf(item) == MeasureItem::LengthOf(item);
}

int ColumnOf(const TQVItem* mark) {
    if (const auto* column = dynamic_cast<const TQVColumn*>(mark->Owner())) return column->ColumnIndex();
    const TQVMeasure* measure = mark->GetMeasure();
    return measure ? measure->Index() : -1;
}

} // namespace

// --- swing --------------------------------------------------------------------------

namespace {

// The notes and rests of a column's own measures, in written tick order
// (the column's positions hold them at their played tick, with the repeats
// of earlier measures and the grace notes besides).
std::vector<TQVItem*> SwingEntries(const TQVColumnLayout& layout, int column) {
    std::vector<TQVItem*> entries;
    for (const auto& position : layout.Positions) {
        TQVItem* item = position ? position->Item : nullptr;
        if (!item || (item->ItemType() != itNote && item->ItemType() != itRest)) continue;
        const auto* measure = dynamic_cast<const TQVMeasure*>(item->Owner());
        if (!measure || measure->Index() != column) continue;
        if (std::find(entries.begin(), entries.end(), item) == entries.end()) entries.push_back(item);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const TQVItem* a, const TQVItem* b) {
        return MeasureItem::StartOf(a) < MeasureItem::StartOf(b);
    });
    return entries;
}

TSwing SwingAt(const TQVPiece& piece, const TQVColumnLayout& layout, int column, const TQVItem* a, int u) {
    if (piece.JazzSwing()) return TSwing::On;
    for (auto it = layout.SwingMarks.rbegin(); it != layout.SwingMarks.rend(); ++it) {
        const TQVItem* mark = *it;
        if (!mark || mark->ItemType() != itSwing) continue;
        const bool inForce = ColumnOf(mark) < column || MeasureItem::StartOf(mark) <= MeasureItem::StartOf(a);
        if (!inForce || mark->Data().U16(MarkRec::ValueWord) != u) continue;
        return mark->Data().U8(MarkRec::Value) != 0 ? TSwing::On : TSwing::Off;
    }
    return TSwing::None;
}

} // namespace

void TQVEditing::ApplySwing(int firstColumn, int lastColumn, TQVUndoRecord* undoRecord) {
    TQVPiece* piece = FScore.GetActivePiece();
    if (!piece) return;
    const int laidOut =
        std::min<int>(piece->FPlacedColumnCount, static_cast<int>(piece->ColumnLayouts().size()));
    if (firstColumn < 0) firstColumn = 0;
    if (lastColumn < 0 || lastColumn >= laidOut) lastColumn = laidOut - 1;
    if (firstColumn > lastColumn) return;

    // Swing is recomputed playback data: no protection test, and the callers
    // lay out, repaint and raise Changed. Alone it is a step of its own;
    // inside an operation (or given its record) it writes into that step.
    TQVEditFrame frame(FScore, SwingUndoKind, undoRecord, false);
    if (frame.Refused()) return;
    frame.NoEndSteps();
    // Each measure is saved into the step before its first change; a value
    // already right is no change.
    auto setU16 = [&](TQVItem* item, size_t offset, uint16_t value) {
        if (item->Data().U16(offset) == value) return;
        frame.Save(item->GetMeasure());
        item->Data().SetU16(offset, value);
    };
    auto setI16 = [&](TQVItem* item, size_t offset, int16_t value) {
        if (item->Data().I16(offset) == value) return;
        frame.Save(item->GetMeasure());
        item->Data().SetI16(offset, value);
    };
    auto setU8 = [&](TQVItem* item, size_t offset, uint8_t value) {
        if (item->Data().U8(offset) == value) return;
        frame.Save(item->GetMeasure());
        item->Data().SetU8(offset, value);
    };

    for (int c = firstColumn; c <= lastColumn; ++c) {
        TQVColumnLayout& layout = *piece->ColumnLayouts()[static_cast<size_t>(c)];
        const std::vector<TQVItem*> entries = SwingEntries(layout, c);
        // The second items of the pairs of this column (their run-time bit).
        std::set<const TQVItem*> seconds;
        for (size_t i = 0; i < entries.size(); ++i) {
            TQVItem* a = entries[i];
            if (!Plain(a) || seconds.contains(a)) continue;
            const int u = MeasureItem::DurationOf(a);
            if (u != 64 && u != 32) continue;
            const int w = 2 * (2 * u / 3);
            const int s = 2 * u - w;
            const bool aNote = a->ItemType() == itNote;
            const TQVPart* part = a->GetMeasure() ? a->GetMeasure()->Part() : nullptr;
            const int velocity = aNote ? a->Data().U8(NoteRec::Velocity) : 0;
            const TSwing swing = SwingAt(*piece, layout, c, a, u);
            const bool on = swing == TSwing::On;

            for (size_t j = i + 1; j < entries.size(); ++j) {
                TQVItem* b = entries[j];
                if (!Plain(b)) continue;
                const bool bNote = b->ItemType() == itNote;
                if (!bNote && !aNote) continue;
                if (!b->GetMeasure() || b->GetMeasure()->Part() != part) continue;
                if (MeasureItem::VoiceCodeOf(b) != MeasureItem::VoiceCodeOf(a) ||
                    MeasureItem::DurationOf(b) != u)
                    continue;
                if (MeasureItem::StartOf(b) != MeasureItem::StartOf(a) + u) continue;
                // Without swing in force only what swing wrote goes back to
                // straight: a length or shift from the note's marks (a
                // staccato, an arpeggio) stays.
                if (aNote) {
                    if (on || a->Data().U16(NoteRec::PlayLength) == w)
                        setU16(a, NoteRec::PlayLength, static_cast<uint16_t>(on ? w : 0));
                    // The accent rises from the velocity A had when it was met.
                    if (on)
                        setU8(a, NoteRec::Velocity,
                              static_cast<uint8_t>(std::min(velocity + FScore.SwingAccent, 127)));
                }
                if (bNote) {
                    if (on || b->Data().I16(NoteRec::PlayShift) == u - s)
                        setI16(b, NoteRec::PlayShift, static_cast<int16_t>(on ? u - s : 0));
                    if (on || b->Data().U16(NoteRec::PlayLength) == s)
                        setU16(b, NoteRec::PlayLength, static_cast<uint16_t>(on ? s : 0));
                }
                if (swing != TSwing::None) seconds.insert(b);
            }
        }
        if (!piece->JazzSwing() && c > firstColumn && !layout.SwingMarks.empty() &&
            layout.SwingMarks.back() && ColumnOf(layout.SwingMarks.back()) == c)
            break;
    }
}

// --- velocities ---------------------------------------------------------------------

int TQVEditing::AdjustVelocity(uint8_t noteFlags, int velocity) {
    int v = velocity;
    if (((noteFlags >> 2) & 3) != 0 && FScore.OnGetDynamics) {
        int offset = 0;
        int unused = 0;
        if (FScore.OnGetDynamics(&FScore, GhostNoteQuery, 0, offset, unused) == 0) return 0;
        if (velocity <= -offset) return 0;
        v = velocity + offset;
    }
    return std::clamp(v, 0, 127);
}

void TQVEditing::CalcItemVelocity(TQVItem* item) {
    if (!item) return;
    TQVMeasure* measure = item->GetMeasure();
    TQVPart* part = measure ? measure->Part() : nullptr;
    TQVPiece* piece = part ? part->Piece() : nullptr;
    if (!piece) return;
    auto calc = [&](TQVItem* note, int tick) {
        const int level = piece->GetVelocityAt(measure, tick, MeasureItem::AddressOf(*measure, note));
        note->Data().SetU8(NoteRec::Velocity,
                           static_cast<uint8_t>(AdjustVelocity(note->Data().U8(NoteRec::BeamFlags), level)));
    };
    if (item->ItemType() == itNote && item->Owner() == measure) {
        calc(item, MeasureItem::StartOf(item));
    } else if (auto* group = dynamic_cast<TQVVorschlag*>(item)) {
        // Grace notes sound with the dynamics at their group.
        for (int i = 0; i < group->GetNoteCount(); ++i) {
            TQVItem* note = group->GetNote(i);
            if (MeasureItem::IsNote(note)) calc(note, group->Position());
        }
    }
}

void TQVEditing::UpdateVelocities(int column, int position, TQVUndoRecord* undoRecord) {
    TQVPiece* piece = FScore.GetActivePiece();
    if (!piece) return;
    if (column < 0) {
        const TQVScoreView* window = FScore.GetActiveWindow();
        column = window ? window->FCursorMeasure : 0;
        if (window) position = window->FCursorTick;
    }
    for (int p = 0; p < piece->GetPartCount(); ++p)
        piece->GetPart(p)->UpdateVelocitiesFrom(column, position, true, undoRecord);
}

void TQVEditing::CalcAllVelocities() {
    for (int p = 0; p < FScore.GetPieceCount(); ++p) {
        TQVPiece* piece = FScore.GetPiece(p);
        for (int q = 0; q < piece->GetPartCount(); ++q) {
            TQVPart* part = piece->GetPart(q);
            for (int m = 0; m < part->GetMeasureCount(); ++m)
                part->GetMeasure(m)->RecalcVelocities();
        }
    }
}

void TQVEditing::CalcSelVelocities() {
    TQVScoreView* view = FScore.GetActiveWindow();
    if (!view) return;
    std::set<TQVItem*> seen;
    bool changed = false;
    view->ForEachSelectedMeasureItem([&](const TQVCalcItem& calc) {
        TQVItem* note = calc.Item;
        if (note->ItemType() != itNote || !dynamic_cast<TQVMeasure*>(note->Owner())) return;
        if (!seen.insert(note).second) return;
        const uint8_t old = note->Data().U8(NoteRec::Velocity);
        CalcItemVelocity(note);
        if (note->Data().U8(NoteRec::Velocity) != old) changed = true;
    });
    if (!changed) return;
    FScore.Changed();
    if (FScore.OnRecalculate) FScore.OnRecalculate(&FScore);
}

// --- helpers ------------------------------------------------------------------------------

int TQVEditing::GetColumnsLength(int first, int last) {
    const TQVPiece* piece = FScore.GetActivePiece();
    return piece ? piece->SumColumnLengths(first, last) : 0;
}

void TQVEditing::GetPreviousInscriptions(std::vector<std::string>& strings) {
    TQVPiece* piece = FScore.GetActivePiece();
    const TQVScoreView* view = FScore.GetActiveWindow();
    if (!piece || !view) return;
    for (int m = view->FCursorMeasure - 1; m >= 0; --m) {
        for (int p = 0; p < piece->GetPartCount(); ++p) {
            const TQVMeasure* measure = piece->GetPart(p)->GetMeasure(m);
            if (!measure) continue;
            for (int i = measure->GetItemCount() - 1; i >= 0; --i) {
                const auto* text = dynamic_cast<const TQVLyric*>(measure->GetItem(i));
                if (!text || text->ItemType() != itExpression) continue;
                const std::vector<std::string> lines = text->TermLines();
                if (!lines.empty()) strings.push_back(lines.front());
            }
        }
    }
}

// --- key shifts -------------------------------------------------------------------------

int TQVEditing::GetKeyShift(int keyCode, int direction, const TQVItem* keyMark) {
    // A free key moves as the key of as many sharps or flats as it has.
    if (keyCode == FreeKey) keyCode = MarkInsertion::FreeKeyCode(keyMark);
    // Semitones from C down to the tonic of each key; up is an octave higher.
    int down = 0;
    switch (keyCode) {
    case 1:
        down = -5;
        break;
    case 2:
        down = -10;
        break;
    case 3:
        down = -3;
        break;
    case 4:
        down = -8;
        break;
    case 5:
    case 17:
        down = -1;
        break;
    case 6:
    case 16:
        down = -6;
        break;
    case 7:
    case 15:
        down = -11;
        break;
    case 11:
        down = -7;
        break;
    case 12:
        down = -2;
        break;
    case 13:
        down = -9;
        break;
    case 14:
        down = -4;
        break;
    default:
        return 0; // no key, and free keys that add up to none, shift nothing
    }
    // Without a direction the score's key change mode gives it: 2 up, else down.
    if (direction == 0) direction = FScore.FKeyChangeMode == 2 ? 1 : -1;
    return direction <= 0 ? down : down + 12;
}

} // namespace qv
