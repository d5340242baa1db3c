// The accidental mark of a note put into a measure from elsewhere (a paste):
// brought in step with the key and the accidentals in force at its place.
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/part.h"

#include <algorithm>

namespace qv {

namespace {

// The alteration an accidental kind writes; false for kinds that do not
// set one.
bool AlterationOfKind(int kind, int& alteration) {
    switch (kind) {
    case AccidentalKind::Flat: alteration = -1; return true;
    case AccidentalKind::DoubleFlat: alteration = -2; return true;
    case AccidentalKind::Sharp: alteration = 1; return true;
    case AccidentalKind::DoubleSharp: alteration = 2; return true;
    case AccidentalKind::Natural: alteration = 0; return true;
    default: return false;
    }
}

bool IsConcertAccidental(const TQVItem* child) {
    return child->ItemType() == itAccidental && !child->Data().Bit(MarkRec::ViewFlags, 4);
}

} // namespace

void TQVMeasure::RefreshNoteAccidentals(TQVNote* note) {
    if (!note || !FPart) return;
    // Bit 6 of the stem flags: a percussion note, whose marks are its own.
    if (note->Data().Bit(NoteRec::StemFlags, 6)) return;
    const uint8_t pitch = note->GetPitchByte(false);
    const int step = std::min(pitch & 15, 6);
    const int octave = pitch >> 4;

    int wanted = 0;
    bool own = false;
    for (const TQVItem* child : note->Children()) {
        int alteration = 0;
        if (IsConcertAccidental(child) && AlterationOfKind(child->Data().U8(MarkRec::Value), alteration)) {
            wanted = alteration;
            own = true;
        }
    }
    if (!own) {
        bool major = true;
        GetKeyAccidental(note->Data().U8(NoteRec::KeyInForce), TQVKeyEntries{}, 0, step, wanted, major);
    }
    const int inForce =
        FPart->GetAccidentalAt(this, octave, note->Position(), MeasureItem::AddressOf(*this, note), step);

    TQVItem* kept = nullptr;
    for (int i = note->GetChildCount() - 1; i >= 0; --i) {
        TQVItem* child = note->GetChild(i);
        if (!IsConcertAccidental(child)) continue;
        if (wanted == inForce || kept) {
            note->RemoveChild(child);
            delete child;
        } else {
            kept = child;
        }
    }
    if (wanted == inForce) return;
    if (!kept) {
        kept = CreateItem(itAccidental, note);
        if (!kept) return;
        if (!kept->InOwnerList()) {
            delete kept;
            return;
        }
    }
    kept->Data().SetU8(MarkRec::Value, AccidentalKindOf(wanted));
}

} // namespace qv
