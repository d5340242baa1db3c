// The transposition catalog (".trn"): named lists of transposition entries
// as a part keeps them (4 bytes each: i16 tag in the low half, i16 semitones
// in the high half).
#pragma once

#include "platform/base/streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// A transposition entry from its tag and semitones, and its semitones.
inline uint32_t TranspositionEntry(int16_t tag, int16_t semitones) {
    return static_cast<uint16_t>(tag) | (static_cast<uint32_t>(static_cast<uint16_t>(semitones)) << 16);
}
inline int16_t TranspositionSemitones(uint32_t entry) { return static_cast<int16_t>(entry >> 16); }

// " (C4->Eb4, +3)": where C4 sounds when moved by n semitones.
std::string FormatTransport(int n);

struct TQVTransportDescription {
    std::string Name;
    std::vector<uint32_t> Values;

    void ReadFields(TQVStream& stream, uint16_t fieldCount);
    void WriteRecord(TQVStream& stream) const;
};

class TQVTransports {
public:
    std::string Name = "Default";

    int GetCount() const { return static_cast<int>(FItems.size()); }
    TQVTransportDescription* Get(int index) const;
    TQVTransportDescription* Add();
    void Clear() { FItems.clear(); }

    // The first description whose value count is not 0 and whose first count
    // values equal the given ones; -1 for count 0 or no match.
    int IndexOfValues(int count, const uint32_t* values) const;

    // As the instrument catalog: appends, or raises and leaves the list as it was.
    void LoadFromStream(TQVStream& stream);
    void SaveToStream(TQVStream& stream) const;
    // Reads Name.trn from the user's templates folder, else the program's.
    void Load(const std::string& userTemplates, const std::string& programTemplates);

private:
    std::vector<std::unique_ptr<TQVTransportDescription>> FItems;
};

} // namespace qv
