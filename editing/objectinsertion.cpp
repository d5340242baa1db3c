// Free objects, texts, sounds and MIDI events made at the cursor.
#include "editing/editing.h"

namespace qv {

TQVItem* TQVEditing::InsertMIDIEvent(int, const uint8_t*, int) { return nullptr; }

TQVItem* TQVEditing::InsertSound(uint8_t, int, uint8_t, TQVStream*, uint16_t) { return nullptr; }

TQVLyric* TQVEditing::InsertLyric(const TQVPresentation&, uint8_t, const TQVWideStringList&, uint8_t, bool) {
    return nullptr;
}

void TQVEditing::InsertColumnText(const TQVPresentation&, const TQVWideStringList&, uint8_t, bool) {}

TQVLyric* TQVEditing::InsertInstrumentName(const TQVPresentation&, const TQVWideStringList&, uint8_t) {
    return nullptr;
}

void TQVEditing::InsertTextObject(const TQVPresentation&, uint8_t, const TQVWideStringList&, uint32_t, uint8_t) {}

void TQVEditing::InsertImage(int, int, int, int, const TQVPicture&, bool, bool, bool) {}

TQVItem* TQVEditing::InsertOleObject(int, int, int, int) { return nullptr; }

void TQVEditing::InsertPageMark(const TQVPresentation&, uint8_t, uint8_t, uint8_t, uint32_t, int) {}

void TQVEditing::InsertSeparatePiece(int, int) {}

void TQVEditing::InsertLine(int, int, int, int, float, uint32_t, uint8_t, int32_t) {}

void TQVEditing::InsertRectangle(uint8_t, int, int, int, int, float, uint32_t, uint8_t, uint32_t, uint8_t) {}

void TQVEditing::InsertArc(uint8_t, int, int, int, int, float, uint32_t, uint8_t, uint32_t, uint8_t) {}

void TQVEditing::InsertPolyline(uint8_t, int, int, int, int, float, uint32_t, uint8_t, uint32_t, uint8_t) {}

} // namespace qv
