#include "model/part.h"

#include "model/columnlayout.h"
#include "model/mark.h"
#include "model/note.h"
#include "model/movement.h"

namespace qv {

// The written-pitch, spelling and tablature operations of the part work on
// notes; until the note class exists the measures hold none, and these
// leave the part as it is.

void TQVPart::UpdateTransposedPitches(void*, int) {}

// Tablature strings and frets are assigned by the part's pitch operations;
// until they exist, notes keep the string and fret they hold.
void TQVPart::UpdateTabPositions(TQVItem*, bool) {}

void TQVPart::RespellPitches(int, int, void*) {}

void TQVPart::UpdateNotesAfterKeyChange(int, int, void*, int, TQVItem*) {}

namespace {

// The alteration of an accidental kind; false for kinds that leave the
// alteration in force (microtone signs).
bool AccidentalAlteration(int kind, int& alteration) {
    switch (kind) {
    case 0: case 5: case 101: case 103: case 133: case 135: case 137: alteration = -1; return true;
    case 1: alteration = -2; return true;
    case 3: alteration = 2; return true;
    case 4: alteration = 0; return true;
    case 2: case 6: case 102: case 104: case 134: case 136: case 138: alteration = 1; return true;
    default: return false;
    }
}

// The alteration of a free key's entry kind.
int FreeKeyAlteration(int kind) {
    switch (kind) {
    case 1: case 102: case 104: case 134: case 136: case 138: return -1;
    case 2: return -2;
    case 3: case 103: case 105: case 135: case 137: case 139: return 1;
    case 4: return 2;
    default: return 0;
    }
}

bool SameVoice(const TQVVoiceRef& a, const TQVVoiceRef& b) {
    return a.PartIndex == b.PartIndex && a.VoiceId == b.VoiceId && a.StaffIndex == b.StaffIndex;
}

} // namespace

int TQVPart::GetAccidentalAt(const TQVMeasure* measure, int octave, int tick, const TQVVoiceRef& voice,
                             int step) const {
    int alteration = 0;
    if (!measure) return alteration;
    const TQVColumnLayout* layout = FPiece ? FPiece->GetColumnLayout(measure->Index()) : nullptr;
    const size_t part = static_cast<size_t>(FPartIndex);
    const TQVItem* key = layout && part < layout->Parts.size() ? layout->Parts[part].KeyMark : nullptr;
    if (const auto* mark = dynamic_cast<const TQVMark*>(key)) {
        if (mark->Value() == FreeKey) {
            for (uint16_t entry : mark->KeyEntries())
                if (entry != 0 && ((entry >> 8) & 15) == step) alteration = FreeKeyAlteration(entry & 0xFF);
        } else if (KeyHasAccidental(step, mark->Value(), mark->KeyEntries())) {
            alteration = mark->Value() > 10 ? -1 : 1;
        }
    }
    for (const TQVItem* item : measure->Items()) {
        const auto* note = dynamic_cast<const TQVNote*>(item);
        if (!note || note->ItemType() != itNote) continue;
        const uint8_t pitch = note->GetPitchByte(false);
        if ((pitch & 15) != step || (pitch >> 4) != octave || note->Position() >= tick) continue;
        if (!SameVoice(note->VoiceRef, voice)) continue;
        for (const TQVItem* child : note->Children()) {
            if (child->ItemType() != itAccidental || child->Data().Bit(MarkRec::ViewFlags, 4)) continue;
            AccidentalAlteration(child->Data().U8(MarkRec::Value), alteration);
        }
    }
    return alteration;
}

} // namespace qv
