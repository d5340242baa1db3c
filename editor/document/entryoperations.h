// The score operations entry at the cursor and on the page calls, in one
// place: the form calls them through this object, which hands each to the
// score's editing operations (EditingOf). The tests put a recording double
// in its place to see the arguments.
#pragma once

#include "model/chordrecord.h"
#include "model/routines.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TFFileEditor;
class TQVBend;
class TQVItem;
class TQVLiga;
class TQVLyric;
class TQVMark;
class TQVNote;
class TQVPause;
class TQVPicture;
struct TQVPresentation;

class TQVEntryOperations {
public:
    explicit TQVEntryOperations(TFFileEditor& editor) : FEditor(editor) {}
    virtual ~TQVEntryOperations() = default;
    TQVEntryOperations(const TQVEntryOperations&) = delete;
    TQVEntryOperations& operator=(const TQVEntryOperations&) = delete;

    // Notes and rests.
    virtual TQVNote* InsertNote(const TQVPresentation& presentation, int octave, int step, int duration,
                                const std::vector<int>* codes, uint8_t bracket, uint8_t head, bool tablature,
                                uint16_t tuplet);
    virtual TQVNote* InsertGraceNote(const TQVPresentation& presentation, int octave, int step, int duration,
                                     uint8_t flags, uint8_t interval, int graceDuration, bool liga,
                                     const std::vector<int>* codes, uint8_t bracket, uint8_t head, bool tablature);
    virtual TQVPause* InsertRest(const TQVPresentation& presentation, int duration, const std::vector<int>* codes,
                                 uint8_t bracket, uint16_t tuplet);
    // True when a grace rest was made.
    virtual bool InsertGraceRest(const TQVPresentation& presentation, int duration, uint8_t flags, uint8_t interval,
                                 int graceDuration, bool liga, uint8_t bracket);
    virtual TQVNote* InsertAuxiliaryNote(int octave, int step, int duration, const std::vector<int>* codes,
                                         uint8_t bracket, uint8_t head);
    // The written pitch becomes concert pitch when the score shows
    // transposed parts.
    virtual void UntransposeEnteredPitch(int& octave, int& step, std::vector<int>& codes);

    // Marks (A = value, B = data, C = flags, D = base).
    virtual TQVMark* InsertMark(const TQVPresentation& presentation, uint8_t type, uint8_t a, uint16_t b, uint8_t c,
                                const std::string& text, uint8_t d);
    virtual TQVMark* InsertColumnMark(const TQVPresentation& presentation, uint8_t type, uint8_t a, uint16_t b,
                                      uint8_t c, const std::string& text, uint8_t d);
    virtual TQVMark* InsertKeySignature(uint8_t key, const uint8_t* keyData, uint8_t style, bool partOnly);
    virtual TQVBend* InsertBend(const TQVPresentation& presentation, uint8_t type, uint8_t variant, uint8_t amount);

    // Texts.
    virtual TQVLyric* InsertLyric(const TQVPresentation& presentation, uint8_t type, const TQVWideStringList& lines,
                                  uint8_t flags, bool edit);
    virtual void InsertColumnText(const TQVPresentation& presentation, const TQVWideStringList& lines, uint8_t flags,
                                  bool edit);
    virtual TQVLyric* InsertInstrumentName(const TQVPresentation& presentation, const TQVWideStringList& lines,
                                           uint8_t shortName);
    virtual void InsertTextObject(const TQVPresentation& presentation, uint8_t kind, const TQVWideStringList& lines,
                                  uint32_t color, uint8_t flags);

    // Attributes of the selected notes (or of Item).
    virtual TQVItem* ApplyElement(const TQVPresentation& presentation, TQVItem* item, uint8_t code, uint8_t kind,
                                  uint16_t value, int flags, int offsetX, int offsetY);
    virtual TQVLiga* InsertLiga(const TQVPresentation& presentation, TQVItem* item, uint8_t flags, uint16_t length,
                                uint8_t voiceByte, int16_t endX, int16_t endY);

    // Objects on the page (page units).
    virtual void InsertImage(int x, int y, int width, int height, const TQVPicture& picture, bool center,
                             bool stretch, bool transparent);
    virtual TQVItem* InsertOleObject(int x, int y, int width, int height);
    virtual void InsertPageMark(const TQVPresentation& presentation, uint8_t kind, uint8_t format, uint8_t alignment,
                                uint32_t color, int startNumber);
    virtual void InsertSeparatePiece(int x, int y);
    virtual void InsertChordFrame(bool attachToPage, const TQVChordRecord& chordData,
                                  const std::vector<uint8_t>& fretFlags,
                                  const std::vector<std::array<uint8_t, 3>>& strings, uint8_t stringCount,
                                  uint8_t fretCount, uint8_t rowCount, uint8_t startFret, int16_t x, int16_t y);

protected:
    TFFileEditor& FEditor;
};

} // namespace qv
