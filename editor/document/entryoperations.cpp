/*
 * Passes the entry calls straight on: a method fetches the editing operations of the editor's
 * score, calls the one of the same purpose and hands back its result. Nothing is kept between
 * calls except the reference to the editor, and no argument is checked here, so null pointers and
 * odd values reach the editing operations as given. Three methods do slightly more or go
 * elsewhere: the grace rest converts its flag and result, the key signature picks between two
 * operations, and the pitch conversion goes to the score itself.
 */
#include "editor/document/entryoperations.h"

#include "editing/editing.h"
#include "editor/document/fileeditor.h"
#include "model/score.h"

namespace qv {

namespace {
// Looks the score up anew on each call, so a score exchanged in the editor is used from the next
// call on. QVScore is dereferenced without a test, so the editor must hold a score before any
// entry method is called.
TQVEditing& Edit(TFFileEditor& editor) { return EditingOf(*editor.QVScore); }
} // namespace

// The pitch is passed on as entered: UntransposeEnteredPitch is not called from here, so a caller
// that needs the conversion must make it first.
TQVNote* TQVEntryOperations::InsertNote(const TQVPresentation& presentation, int octave, int step, int duration,
                                        const std::vector<int>* codes, uint8_t bracket, uint8_t head, bool tablature,
                                        uint16_t tuplet) {
    return Edit(FEditor).InsertNote(presentation, octave, step, duration, codes, bracket, head, tablature, tuplet);
}

// Duration and graceDuration are both int with flags and interval between them, so swapped
// arguments would still compile; keep the order when changing a call. Unlike InsertNote, no tuplet
// is taken.
TQVNote* TQVEntryOperations::InsertGraceNote(const TQVPresentation& presentation, int octave, int step,
                                             int duration, uint8_t flags, uint8_t interval, int graceDuration,
                                             bool liga, const std::vector<int>* codes, uint8_t bracket, uint8_t head,
                                             bool tablature) {
    // The editing operation keeps a spare integer where the bracket travels.
    return Edit(FEditor).InsertGraceNote(presentation, octave, step, duration, flags, interval, graceDuration, liga,
                                         codes, bracket, head, tablature);
}

TQVPause* TQVEntryOperations::InsertRest(const TQVPresentation& presentation, int duration,
                                         const std::vector<int>* codes, uint8_t bracket, uint16_t tuplet) {
    return Edit(FEditor).InsertRest(presentation, duration, codes, bracket, tuplet);
}

// The operation takes liga as a number and answers with a value that is compared with zero: true
// travels as 1, and any nonzero answer becomes true. The caller learns only whether it worked and
// gets no item to go on with.
bool TQVEntryOperations::InsertGraceRest(const TQVPresentation& presentation, int duration, uint8_t flags,
                                         uint8_t interval, int graceDuration, bool liga, uint8_t bracket) {
    return Edit(FEditor).InsertGraceRest(presentation, duration, flags, interval, graceDuration, liga ? 1 : 0,
                                         bracket) != 0;
}

// Takes no presentation, unlike the other note and rest insertions, so callers have none to
// prepare.
TQVNote* TQVEntryOperations::InsertAuxiliaryNote(int octave, int step, int duration, const std::vector<int>* codes,
                                                 uint8_t bracket, uint8_t head) {
    return Edit(FEditor).InsertAuxiliaryNote(octave, step, duration, codes, bracket, head);
}

// Changes octave, step and codes in place, so a caller that still needs the written pitch must
// copy it first. This is the one call that goes to the score directly instead of through Edit.
void TQVEntryOperations::UntransposeEnteredPitch(int& octave, int& step, std::vector<int>& codes) {
    FEditor.QVScore->UntransposeEnteredPitch(octave, step, codes);
}

TQVMark* TQVEntryOperations::InsertMark(const TQVPresentation& presentation, uint8_t type, uint8_t a, uint16_t b,
                                        uint8_t c, const std::string& text, uint8_t d) {
    return Edit(FEditor).InsertMark(presentation, type, a, b, c, text, d);
}

// Has the same parameters as InsertMark, so a call to the wrong one of the two compiles without
// complaint.
TQVMark* TQVEntryOperations::InsertColumnMark(const TQVPresentation& presentation, uint8_t type, uint8_t a,
                                              uint16_t b, uint8_t c, const std::string& text, uint8_t d) {
    return Edit(FEditor).InsertColumnMark(presentation, type, a, b, c, text, d);
}

// The partOnly flag is used up here: it selects the operation and is not passed on. The keyData
// pointer travels without a length, so its size is a matter between the caller and the editing
// operation.
TQVMark* TQVEntryOperations::InsertKeySignature(uint8_t key, const uint8_t* keyData, uint8_t style, bool partOnly) {
    return partOnly ? Edit(FEditor).InsertPartKeySignature(key, keyData, style)
                    : Edit(FEditor).InsertKeySignature(key, keyData, style);
}

TQVBend* TQVEntryOperations::InsertBend(const TQVPresentation& presentation, uint8_t type, uint8_t variant,
                                        uint8_t amount) {
    return Edit(FEditor).InsertBend(presentation, type, variant, amount);
}

TQVLyric* TQVEntryOperations::InsertLyric(const TQVPresentation& presentation, uint8_t type,
                                          const TQVWideStringList& lines, uint8_t flags, bool edit) {
    return Edit(FEditor).InsertLyric(presentation, type, lines, flags, edit);
}

// Returns nothing, unlike InsertLyric, so the caller cannot reach the new text through this call.
void TQVEntryOperations::InsertColumnText(const TQVPresentation& presentation, const TQVWideStringList& lines,
                                          uint8_t flags, bool edit) {
    Edit(FEditor).InsertColumnText(presentation, lines, flags, edit);
}

TQVLyric* TQVEntryOperations::InsertInstrumentName(const TQVPresentation& presentation,
                                                   const TQVWideStringList& lines, uint8_t shortName) {
    return Edit(FEditor).InsertInstrumentName(presentation, lines, shortName);
}

void TQVEntryOperations::InsertTextObject(const TQVPresentation& presentation, uint8_t kind,
                                          const TQVWideStringList& lines, uint32_t color, uint8_t flags) {
    Edit(FEditor).InsertTextObject(presentation, kind, lines, color, flags);
}

TQVItem* TQVEntryOperations::ApplyElement(const TQVPresentation& presentation, TQVItem* item, uint8_t code,
                                          uint8_t kind, uint16_t value, int flags, int offsetX, int offsetY) {
    return Edit(FEditor).ApplyElement(presentation, item, code, kind, value, flags, offsetX, offsetY);
}

// The end point is 16 bits wide, so a caller computing in int must keep it within -32768 to 32767
// before the call.
TQVLiga* TQVEntryOperations::InsertLiga(const TQVPresentation& presentation, TQVItem* item, uint8_t flags,
                                        uint16_t length, uint8_t voiceByte, int16_t endX, int16_t endY) {
    return Edit(FEditor).InsertLiga(presentation, item, flags, length, voiceByte, endX, endY);
}

void TQVEntryOperations::InsertImage(int x, int y, int width, int height, const TQVPicture& picture, bool center,
                                     bool stretch, bool transparent) {
    Edit(FEditor).InsertImage(x, y, width, height, picture, center, stretch, transparent);
}

TQVItem* TQVEntryOperations::InsertOleObject(int x, int y, int width, int height) {
    return Edit(FEditor).InsertOleObject(x, y, width, height);
}

void TQVEntryOperations::InsertPageMark(const TQVPresentation& presentation, uint8_t kind, uint8_t format,
                                        uint8_t alignment, uint32_t color, int startNumber) {
    Edit(FEditor).InsertPageMark(presentation, kind, format, alignment, color, startNumber);
}

void TQVEntryOperations::InsertSeparatePiece(int x, int y) { Edit(FEditor).InsertSeparatePiece(x, y); }

// The three counts travel beside the vectors and are not compared with their sizes here, so the
// caller must keep them in agreement. Being bytes, they hold at most 255, and the position is
// limited to 16 bits.
void TQVEntryOperations::InsertChordFrame(bool attachToPage, const TQVChordRecord& chordData,
                                          const std::vector<uint8_t>& fretFlags,
                                          const std::vector<std::array<uint8_t, 3>>& strings, uint8_t stringCount,
                                          uint8_t fretCount, uint8_t rowCount, uint8_t startFret, int16_t x,
                                          int16_t y) {
    Edit(FEditor).InsertChordFrame(attachToPage, chordData, fretFlags, strings, stringCount, fretCount, rowCount,
                                   startFret, x, y);
}

} // namespace qv
