// One entry of the score's term table: a musical term text with the code and
// values the program's term handler gave for it, cached by the text.
#pragma once

#include "model/object.h"
#include "model/record.h"
#include "platform/base/streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

namespace TermRec {
constexpr size_t Size = 12;
constexpr size_t Code = 0;   // i32: the kind of the term's action
constexpr size_t Value1 = 4; // i32: the flag, not 0 for a relative (gradual) change
constexpr size_t Value2 = 8; // i32: the value (level, tempo or amount)
} // namespace TermRec

// A term's action as the layout, the play order and the dynamics read it.
// Kind: 1 dynamics (a play entry), 2 tempo, 3 MIDI message (the data text
// holds it as pairs of hexadecimal digits), 4 a jump of the play order, 5 the
// end of playing (for texts), 6 and 7 position entries of those kinds.
// Relative: a tempo or level change by Value (not to it); for a MIDI
// message, the part's channel goes into the low nibble of its first byte.
struct TQVTermAction {
    int Kind = 0;
    bool Relative = false;
    int Value = 0;
};

class TQVTermData : public TQVObject {
public:
    TQVTermData() = default;
    const char* ClassName() const override { return "TQVTermData"; }

    void Assign(const TQVTermData& source);

    TQVRecord& Data() { return FData; }
    const TQVRecord& Data() const { return FData; }
    int32_t Code() const { return FData.I32(TermRec::Code); }
    int32_t Value1() const { return FData.I32(TermRec::Value1); }
    int32_t Value2() const { return FData.I32(TermRec::Value2); }
    void SetValues(int32_t code, int32_t value1, int32_t value2);
    // The one reading of the record: the code is the kind, Value1 the flag
    // (not 0: relative), Value2 the value.
    TQVTermAction Action() const { return {Code(), Value1() != 0, Value2()}; }
    // The handler's data text (for MIDI messages, pairs of hexadecimal digits).
    std::string Text;

    void SaveToStream(TQVStream& stream) const;
    void LoadFromStream(TQVStream& stream);

private:
    TQVRecord FData{TermRec::Size};
};

struct TQVTermEntry {
    std::string Name;
    std::unique_ptr<TQVTermData> Data;
};
using TQVTermList = std::vector<TQVTermEntry>;

// Implemented by elements that can carry a term of their own (expression
// texts, user symbols): a relative change by an amount or an absolute level.
class TQVTermSource {
public:
    virtual ~TQVTermSource() = default;
    // False when the element carries no term record; else its flag and value
    // (TQVTermData::Action).
    virtual bool GetTermRecord(bool& relative, int& amount) const = 0;
    // The element's text lines (the first names the term).
    virtual std::vector<std::string> TermLines() const = 0;
};

} // namespace qv
