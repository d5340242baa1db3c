// The key catalog (".ton"): custom key signatures with their major and minor
// key names.
#pragma once

#include "platform/base/streams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

struct TQVToneDescription {
    std::string MajorName;
    std::string MinorName;
    // The custom key signature: the seven 16-bit entries of a key-signature
    // mark with key code 20 + the tone's index, as stored.
    std::array<uint8_t, 14> Data{};

    void ReadFields(TQVStream& stream, uint16_t fieldCount);
    void WriteRecord(TQVStream& stream) const;
};

class TQVTones {
public:
    std::string Name = "Default";

    int GetCount() const { return static_cast<int>(FItems.size()); }
    TQVToneDescription* Get(int index) const;
    TQVToneDescription* Add();
    void Clear() { FItems.clear(); }

    // As the instrument catalog: appends, or raises and leaves the list as it was.
    void LoadFromStream(TQVStream& stream);
    void SaveToStream(TQVStream& stream) const;
    // Reads Name.ton from the user's templates folder, else the program's.
    void Load(const std::string& userTemplates, const std::string& programTemplates);

private:
    std::vector<std::unique_ptr<TQVToneDescription>> FItems;
};

} // namespace qv
