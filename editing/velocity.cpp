// How notes are played: the swing of paired eighths and sixteenths, the
// computed velocities from the dynamics in force, and the semitone shift of a
// key signature that transposition by key uses.
#include "editing/editing.h"
#include "editing/markinsertion.h"

#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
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

void TQVEditing::ApplySwing(int firstColumn, int lastColumn, TQVUndoRecord* undoRecord) {
    TQVPiece* piece = FScore.GetActivePiece();
    if (!piece) return;
    const int laidOut =
        std::min<int>(piece->FPlacedColumnCount, static_cast<int>(piece->ColumnLayouts().size()));
    if (firstColumn < 0) firstColumn = 0;
    if (lastColumn < 0 || lastColumn >= laidOut) lastColumn = laidOut - 1;
    if (firstColumn > lastColumn) return;

    TQVUndoRecord* record = undoRecord;
    TQVMeasure* saved = nullptr;
    for (int c = firstColumn; c <= lastColumn; ++c) {
        TQVColumnLayout& layout = *piece->ColumnLayouts()[static_cast<size_t>(c)];
        const int count =
            std::min<int>(layout.DynamicEntryCount, static_cast<int>(layout.DynamicEntries.size()));
        // The second items of the pairs swung in this column.
        std::set<const TQVItem*> seconds;
        for (int i = 0; i < count; ++i) {
            const TQVDynamicEntry& first = layout.DynamicEntries[static_cast<size_t>(i)];
            TQVItem* a = first.Item;
            if (!a || !Plain(a) || seconds.contains(a)) continue;
            const int u = MeasureItem::DurationOf(a);
            if (u != 64 && u != 32) continue;
            const int w = 2 * (2 * u / 3);
            const int s = 2 * u - w;
            TQVMeasure* measure = a->GetMeasure();
            if (!record) record = FScore.BeginUndo(SwingUndoKind);
            if (measure && measure != saved) {
                FScore.UndoSaveMeasure(record, measure, -1);
                saved = measure;
            }
            const bool aNote = a->ItemType() == itNote;
            const int velocity = aNote ? a->Data().U8(NoteRec::Velocity) : 0;

            TSwing swing = TSwing::None;
            if (piece->JazzSwing()) {
                swing = TSwing::On;
            } else {
                for (auto it = layout.SwingMarks.rbegin(); it != layout.SwingMarks.rend(); ++it) {
                    const TQVItem* mark = *it;
                    if (!mark || mark->ItemType() != itSwing) continue;
                    const bool inForce =
                        ColumnOf(mark) < c || MeasureItem::StartOf(mark) <= MeasureItem::StartOf(a);
                    if (!inForce || mark->Data().U16(MarkRec::ValueWord) != u) continue;
                    swing = mark->Data().U8(MarkRec::Value) != 0 ? TSwing::On : TSwing::Off;
                    break;
                }
            }

            for (int j = i + 1; j < count; ++j) {
                TQVItem* b = layout.DynamicEntries[static_cast<size_t>(j)].Item;
                if (!b || !Plain(b)) continue;
                const bool bNote = b->ItemType() == itNote;
                if (!bNote && !aNote) continue;
                if (layout.DynamicEntries[static_cast<size_t>(j)].PartIndex != first.PartIndex) continue;
                if (MeasureItem::VoiceCodeOf(b) != MeasureItem::VoiceCodeOf(a) ||
                    MeasureItem::DurationOf(b) != u)
                    continue;
                if (MeasureItem::StartOf(b) != MeasureItem::StartOf(a) + u) continue;
                if (aNote) {
                    a->Data().SetU16(NoteRec::PlayLength, static_cast<uint16_t>(swing == TSwing::On ? w : 0));
                    if (swing == TSwing::On)
                        a->Data().SetU8(NoteRec::Velocity,
                                        static_cast<uint8_t>(std::min(velocity + FScore.SwingAccent, 127)));
                }
                if (bNote) {
                    b->Data().SetI16(NoteRec::PlayShift,
                                     static_cast<int16_t>(swing == TSwing::On ? u - s : 0));
                    b->Data().SetU16(NoteRec::PlayLength, static_cast<uint16_t>(swing == TSwing::On ? s : 0));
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

void TQVEditing::UpdateVelocities(int column, int position) {
    TQVPiece* piece = FScore.GetActivePiece();
    if (!piece) return;
    if (column < 0) {
        const TQVScoreView* window = FScore.GetActiveWindow();
        column = window ? window->FCursorMeasure : 0;
        if (window) position = window->FCursorTick;
    }
    for (int p = 0; p < piece->GetPartCount(); ++p)
        piece->GetPart(p)->UpdateVelocitiesFrom(column, position, true);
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
