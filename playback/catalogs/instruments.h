// The instrument catalog (".int"): per instrument its MIDI program, staves,
// clefs, transposition and names, with names in other languages.
#pragma once

#include "platform/base/streams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TQVInstruments;

// A name of an instrument in one language.
struct TQVInstrumentName {
    std::string Name;
    std::string Brief;
    std::string GroupName;
    std::string Language;
    bool operator==(const TQVInstrumentName&) const = default;
};

// Byte positions in the instrument's fixed block; the bytes not named here
// are carried along unread.
namespace InstrumentBlock {
constexpr size_t Size = 28;
constexpr size_t Program = 0;
constexpr size_t KeyCode = 1;            // the key signature a new part starts with
constexpr size_t BraceKind = 2;          // brace code of the part's brace, 255 none
constexpr size_t StaffCount = 3;
constexpr size_t LineCount = 4;
constexpr size_t TranspositionCount = 6; // u16, replaced by the transposition values read
constexpr size_t StaffKind = 8;          // 1 tablature
constexpr size_t ClefFlag = 9;           // not 0: the clef marks get flag 0x40
constexpr size_t GroupKind = 10;         // 0 no group, 1 a group of its own, 2 grouped by group name
constexpr size_t BankWord = 12;          // u16, the bank-select word
constexpr size_t Synchronized = 15;      // not 0: the staves are synchronized
constexpr size_t RangeTop = 16;          // highest key, 0 none
constexpr size_t RangeBottom = 17;       // lowest key
constexpr size_t GuitarDefinition = 24;
} // namespace InstrumentBlock

// Group kinds of the fixed block.
enum TQVInstrumentGroup : uint8_t { igNone = 0, igOwn = 1, igByName = 2 };

class TQVInstrumentDescription {
public:
    static constexpr uint8_t NoBrace = 255;

    // One staff with clef byte 1 and five lines.
    TQVInstrumentDescription();

    std::array<uint8_t, InstrumentBlock::Size> Data{};
    std::string Name;
    std::string Brief;
    std::string GroupName;
    std::vector<uint8_t> Clefs;           // one per staff
    std::vector<uint32_t> Transposition;  // 4-byte entries: i16 tag (low), i16 semitones (high)
    std::vector<TQVInstrumentName> Names; // localized

    uint8_t Program() const { return Data[InstrumentBlock::Program]; }
    void SetProgram(uint8_t program) { Data[InstrumentBlock::Program] = program; }
    uint8_t StaffCount() const { return Data[InstrumentBlock::StaffCount]; }
    uint8_t LineCount() const { return Data[InstrumentBlock::LineCount]; }
    void SetLineCount(uint8_t count) { Data[InstrumentBlock::LineCount] = count; }
    uint8_t KeyCode() const { return Data[InstrumentBlock::KeyCode]; }
    void SetKeyCode(uint8_t key) { Data[InstrumentBlock::KeyCode] = key; }
    uint8_t BraceKind() const { return Data[InstrumentBlock::BraceKind]; }
    void SetBraceKind(uint8_t kind) { Data[InstrumentBlock::BraceKind] = kind; }
    bool HasBrace() const { return BraceKind() != NoBrace; }
    uint8_t StaffKind() const { return Data[InstrumentBlock::StaffKind]; }
    void SetStaffKind(uint8_t kind) { Data[InstrumentBlock::StaffKind] = kind; }
    bool ClefFlag() const { return Data[InstrumentBlock::ClefFlag] != 0; }
    void SetClefFlag(bool flag) { Data[InstrumentBlock::ClefFlag] = flag ? 1 : 0; }
    uint8_t GroupKind() const { return Data[InstrumentBlock::GroupKind]; }
    void SetGroupKind(uint8_t kind) { Data[InstrumentBlock::GroupKind] = kind; }
    uint16_t BankWord() const {
        return static_cast<uint16_t>(Data[InstrumentBlock::BankWord] | (Data[InstrumentBlock::BankWord + 1] << 8));
    }
    void SetBankWord(uint16_t word) {
        Data[InstrumentBlock::BankWord] = static_cast<uint8_t>(word & 0xFF);
        Data[InstrumentBlock::BankWord + 1] = static_cast<uint8_t>(word >> 8);
    }
    bool Synchronized() const { return Data[InstrumentBlock::Synchronized] != 0; }
    void SetSynchronized(bool flag) { Data[InstrumentBlock::Synchronized] = flag ? 1 : 0; }
    uint8_t RangeTop() const { return Data[InstrumentBlock::RangeTop]; }
    void SetRangeTop(uint8_t key) { Data[InstrumentBlock::RangeTop] = key; }
    uint8_t RangeBottom() const { return Data[InstrumentBlock::RangeBottom]; }
    void SetRangeBottom(uint8_t key) { Data[InstrumentBlock::RangeBottom] = key; }
    uint8_t GuitarDefinition() const { return Data[InstrumentBlock::GuitarDefinition]; }
    void SetGuitarDefinition(uint8_t value) { Data[InstrumentBlock::GuitarDefinition] = value; }

    // Copies the fixed block, the names, clefs, transposition and localized names.
    void CopyFrom(const TQVInstrumentDescription& source);
    // The localized text whose language code equals the given one but for
    // the case of letters, else the default text.
    std::string GetName(const std::string& language) const;
    std::string GetBrief(const std::string& language) const;
    std::string GetGroupName(const std::string& language) const;
    const TQVInstrumentName* FindLanguage(const std::string& language) const;
    uint8_t GetStaffClef(int index) const;
    void SetStaffClef(int index, uint8_t value);
    // New staves get clef byte 0.
    void SetStaffCount(int count);
    // Count 0 or no values clear the transposition.
    void SetTransposition(int count, const uint32_t* values);

    // The catalog the description belongs to (nil when none) and its index:
    // looked up in the catalog while it belongs to one, else the stored one.
    TQVInstruments* Catalog = nullptr;
    int GetIndex() const;
    int StoredIndex = -1;

    // One record of the catalog file (fields after the record's field count).
    void ReadFields(TQVStream& stream, uint16_t fieldCount);
    void WriteRecord(TQVStream& stream) const;
};

class TQVInstruments {
public:
    TQVInstruments() = default;
    TQVInstruments(const TQVInstruments&) = delete;
    TQVInstruments& operator=(const TQVInstruments&) = delete;

    std::string Name = "Default";

    int GetCount() const { return static_cast<int>(FItems.size()); }
    TQVInstrumentDescription* Get(int index) const;
    int IndexOf(const TQVInstrumentDescription* description) const;
    // Appends a new description owned by the catalog.
    TQVInstrumentDescription* Add();
    void Clear() { FItems.clear(); }

    // The first entry with the same group name in the language (compared
    // only when the description has a name in that language), program,
    // staff count, line count and clef bytes; nil when none.
    TQVInstrumentDescription* FindSame(const TQVInstrumentDescription& description,
                                       const std::string& language) const;
    TQVInstrumentDescription* FindByProgram(uint8_t program) const;

    // Appends the records of a catalog file; a file that is not an
    // instrument catalog, too new or damaged raises EQVError and leaves the
    // catalog as it was. A record that fails inside its length is skipped.
    void LoadFromStream(TQVStream& stream);
    void SaveToStream(TQVStream& stream) const;
    // Reads Name.int from the user's templates folder, else the program's;
    // nothing when neither has it.
    void Load(const std::string& userTemplates, const std::string& programTemplates);

private:
    std::vector<std::unique_ptr<TQVInstrumentDescription>> FItems;
};

} // namespace qv
