// The pitch context at the cursor: the clef, the accidentals, the staff
// lines, the transposition and the tempo in force there.
#include "scorewindow/window.h"

#include "layout/columnhelpers.h"
#include "layout/columntiming.h"
#include "model/columnlayout.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"

#include <algorithm>

namespace qv {

namespace {

// The staff record of a part in a column record; nil out of range.
const TQVStaffLayout* StaffRecord(const TQVColumnLayout* column, int part, int staff) {
    if (!column || part < 0 || part >= static_cast<int>(column->Parts.size())) return nullptr;
    const auto& staves = column->Parts[static_cast<size_t>(part)].Staves;
    if (staff < 0 || staff >= static_cast<int>(staves.size())) return nullptr;
    return &staves[static_cast<size_t>(staff)];
}

// Whether a mark belongs to a measure before the column (a carried entry).
bool FromEarlierColumn(const TQVItem& item, const TQVColumnLayout& column) {
    const TQVMeasure* measure = item.GetMeasure();
    return measure && measure->Index() < column.Index;
}

} // namespace

int TQVWindow::GetClefOffsetAt(int part, int staff, int tick, int measure) {
    const TQVPiece* piece = Score() ? GetCurrentPiece() : nullptr;
    if (!piece) return 0;
    if (part < 0) part = FCursorPart;
    if (staff < 0) staff = FCursorStaff;
    if (tick < 0) tick = FCursorTick;
    if (measure < 0) measure = FCursorMeasure;
    if (part >= piece->GetPartCount()) return 0;
    const TQVColumnLayout* column = ColumnLayoutAt(piece, measure);
    const TQVStaffLayout* record = StaffRecord(column, part, staff);
    if (!record) return 0;
    // The first entry is the clef carried into the column (tick 0).
    const auto& clefs = record->ClefItems;
    for (size_t i = clefs.size(); i-- > 0;) {
        const TQVCalcItem* c = clefs[i];
        if (!c || !c->Item) continue;
        const TQVRecord& clef = c->Item->Data();
        const int at = i == 0 ? 0 : clef.U16(MarkRec::Position);
        if (at > tick && !FromEarlierColumn(*c->Item, *column)) continue;
        return GetClefLineOffset(clef.U8(MarkRec::Value), clef.U16(MarkRec::ValueWord),
                                 (clef.U8(MarkRec::ViewFlags) & 0x0F) - 4);
    }
    return 0;
}

int TQVWindow::GetAccidentalAtCursor(int octave, int step) {
    const TQVPart* part = Score() ? GetCurrentPart() : nullptr;
    if (!part || !GetCurrentStaff()) return 0;
    step = std::min(step, 6);
    int result = 0;
    bool major = true;
    // The key at the measure's start (tick 0 takes no change inside it).
    if (const auto* key =
            dynamic_cast<const TQVMark*>(GetKeySignatureAtCursor(FCursorPart, FCursorMeasure, 0)))
        GetKeyAccidental(*key, step, result, major);
    const TQVMeasure* measure = GetCurrentMeasure();
    if (!measure) return result;
    const int staff = part->IsSynchronized() ? 0 : FCursorStaff;
    for (const TQVItem* item : measure->Items()) {
        if (item->ItemType() == itNote) {
            const auto* note = static_cast<const TQVNote*>(item);
            const uint8_t pitch = note->GetPitchByte(false);
            if ((pitch & 15) != step || (pitch >> 4) != octave || (note->VoiceCode() >> 4) != staff ||
                note->Position() >= FCursorTick)
                continue;
            const uint8_t accidental = note->GetAccidental(false);
            if (accidental & 0x80) result = 0;
            if (const int count = accidental & 0x3F) result = (accidental & 0x40) ? -count : count;
        } else if (item->ItemType() == itKeySignature) {
            const auto* key = dynamic_cast<const TQVMark*>(item);
            if (key && key->Position() > 0 && key->Position() < FCursorTick)
                GetKeyAccidental(*key, step, result, major);
        }
    }
    return result;
}

int TQVWindow::GetStaffLinesAtCursor() {
    const TQVStaff* staff = Score() ? GetCurrentStaff() : nullptr;
    if (!staff) return 5;
    int lines = staff->LineCount();
    const TQVColumnLayout* column = ColumnLayoutAt(GetCurrentPiece(), FCursorMeasure);
    if (const TQVStaffLayout* record = StaffRecord(column, FCursorPart, FCursorStaff))
        for (const TQVCalcItem* c : record->LineCountItems) {
            if (!c || !c->Item) continue;
            const int at = FromEarlierColumn(*c->Item, *column) ? 0 : c->Item->Data().U16(MarkRec::Position);
            if (at <= FCursorTick) lines = c->Item->Data().U16(MarkRec::ValueWord);
        }
    return lines;
}

int TQVWindow::GetCursorTransposition() {
    const TQVPart* part = Score() ? GetCurrentPart() : nullptr;
    return part ? part->GetTransposition(-1) : 0;
}

int TQVWindow::GetTempoAtCursor() {
    const TQVPiece* piece = Score() ? GetCurrentPiece() : nullptr;
    if (!piece) return 60;
    const int count = std::min<int>(piece->FPlayEntryCount, static_cast<int>(piece->FPlayEntries.size()));
    // The cursor column's first place in the play order, else the place of
    // its index (the last one when the order is shorter).
    int place = -1;
    for (int i = 0; i < count && place < 0; ++i)
        if (piece->FPlayEntries[static_cast<size_t>(i)].Column == FCursorMeasure) place = i;
    if (place < 0) place = std::min(FCursorMeasure, count - 1);
    for (; place >= 0; --place) {
        const TQVColumnLayout* column =
            ColumnLayoutAt(piece, piece->FPlayEntries[static_cast<size_t>(place)].Column);
        if (!column || !(column->PlayFlags & ColumnPlayFlag::TempoChanges)) continue;
        for (const auto& entry : column->Positions)
            if (entry && entry->Item && entry->Item->ItemType() == itTempo)
                if (const auto* mark = dynamic_cast<const TQVMark*>(entry->Item))
                    // A mark of value 0 would stop the clock: at least 1.
                    return LimitTempo(TempoOfMark(*mark));
    }
    return std::max<int>(1, piece->Tempo());
}

} // namespace qv
