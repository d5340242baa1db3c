// Where the tree containers find the few record fields they read of the
// element classes: the start tick and the staff-and-voice byte.
#pragma once

#include "model/bend.h"
#include "model/chord.h"
#include "model/item.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/midievent.h"
#include "model/note.h"
#include "model/rest.h"
#include "model/sound.h"

#include <cstdint>

namespace qv {

// Record offset of the staff-and-voice byte (staff x 16 + voice) of notes,
// rests, grace-note groups and the voice-bound marks; -1 for other types.
inline int VoiceCodeOffset(uint8_t type) {
    switch (type) {
    case itNote: return NoteRec::VoiceCode;
    case itRest: return RestRec::VoiceCode;
    case itGraceGroup: return GraceRec::VoiceCode;
    case itBeatRepeat: case itMeasureRepeat: case itTuplet: case itArpeggio: case itHang: case itMark162:
    case itBarreBracket:
        return MarkRec::VoiceCode;
    case itChordSymbol: return ChordRec::VoiceCode;
    case itLyric: case itExpression: case itPartName: return LyricRec::VoiceCode;
    case itChordFrame: return FrameRec::VoiceCode;
    case itBend: return BendRec::VoiceCode;
    default: return -1;
    }
}

// The start tick of an item in its measure or column; -1 where the model
// does not know it.
inline int ItemTick(const TQVItem* item) {
    const uint8_t t = item->ItemType();
    const TQVRecord& r = item->Data();
    if (IsNoteType(t)) return r.U16(NoteRec::Position);
    if (t == itRest) return r.U16(RestRec::Position);
    if (t == itGraceGroup) return r.U16(GraceRec::Position);
    if (IsMarkType(t)) return r.U16(MarkRec::Position);
    if (t == itChordSymbol) return r.U16(ChordRec::Position);
    if (IsLyricType(t)) return r.U16(LyricRec::Position);
    if (t == itChordFrame) return r.U16(FrameRec::Position);
    if (t == itBend) return r.U16(BendRec::Position);
    if (t == itMidiEvent) return r.I16(MIDIEventRec::Position);
    if (t == itSound) return r.I16(SoundItemRec::Position);
    return -1;
}

} // namespace qv
