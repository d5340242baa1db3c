// The drum style file (".drm"): one description of a drum note head, read
// whole into memory and parsed into a copy, so that a damaged file leaves the
// description as it was. No widgets: the fuzz build reads files with it.
#include "editor/palettes/drumstyles.h"

#include "model/routines.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qv {

namespace fs = std::filesystem;

namespace {

// The first byte of the file must be this one; ReadFromStream refuses the file before it touches
// any other field.
constexpr uint8_t DrumFileMarker = '(';
constexpr int DefaultDrumSize = 100;

// The low byte comes first: bytes 0x34, 0x12 at this offset give 0x1234. The offset must be 14 or
// less, because the pair is read without a bounds check.
uint16_t HeadU16(const std::array<uint8_t, 16>& head, size_t at) {
    return static_cast<uint16_t>(head[at] | (head[at + 1] << 8));
}

} // namespace

// --- the description ---------------------------------------------------------------------------

TECDrumDescription::TECDrumDescription() {
    // The other head bytes start at zero. A description whose file is missing, damaged or without
    // a head record is therefore still drawn and registered at 100 percent.
    FHead[DrumHead::Size] = DefaultDrumSize;
}

int16_t TECDrumDescription::Word0() const { return static_cast<int16_t>(HeadU16(FHead, DrumHead::Word0)); }
int16_t TECDrumDescription::StemChange() const {
    return static_cast<int16_t>(HeadU16(FHead, DrumHead::StemChange));
}
uint16_t TECDrumDescription::Glyph() const { return HeadU16(FHead, DrumHead::Glyph); }
uint8_t TECDrumDescription::Flags() const { return FHead[DrumHead::Flags]; }
uint8_t TECDrumDescription::Size() const { return FHead[DrumHead::Size]; }
uint8_t TECDrumDescription::Last() const { return FHead[DrumHead::Last]; }

// The fields have a fixed order and the count says how many follow. With a count of 2 only the
// name and the hint are read, and head and font keep what they held.
void TECDrumDescription::ReadFromStream(TQVStream& stream) {
    FLoaded = true;
    if (stream.ReadU8() != DrumFileMarker) throw EQVError("File is not drum style");
    std::string title;
    ReadStreamString(stream, title);
    FVersion = stream.ReadU16();
    if (FVersion > MaxDrumFileVersion) throw EQVError("Version of file is more then 3.2");
    const uint16_t count = stream.ReadU16();
    if (count >= 1) ReadStreamString(stream, FName);
    if (count >= 2) ReadStreamString(stream, FHint);
    if (count >= 3) {
        const uint16_t length = stream.ReadU16();
        stream.CheckAvailable(length);
        // A record of 20 bytes fills the 16 and skips 4, so the font name is still read from its
        // right place. One of 10 bytes replaces the first ten and leaves the rest.
        const size_t taken = std::min<size_t>(length, FHead.size());
        stream.ReadBuffer(FHead.data(), taken);
        stream.Skip(static_cast<int64_t>(length - taken));
    }
    if (count >= 4) ReadStreamString(stream, FFontName);
}

bool TECDrumDescription::LoadFromTemplate() {
    // A later call answers from the first one's outcome, since an empty FError stands for success.
    if (FLoaded) return FError.empty();
    FLoaded = true;
    FError.clear();
    std::error_code missing;
    if (FPath.empty() || !fs::is_regular_file(FPath, missing)) return true;
    try {
        std::ifstream file(FPath, std::ios::binary);
        if (!file) throw EQVFileError("Cannot open file " + FPath);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (file.bad()) throw EQVFileError("Cannot read file " + FPath);
        TQVMemoryStream stream(std::move(bytes));
        // The copy also carries FPath, FFileName and the FLoaded just set, so moving it back loses
        // none of them.
        TECDrumDescription copy(*this);
        copy.ReadFromStream(stream);
        *this = std::move(copy);
        return true;
    } catch (const std::exception& error) {
        FError = error.what();
        // An empty message would read as success on the next call, so it gets a text.
        if (FError.empty()) FError = "File is not drum style";
        return false;
    }
}

} // namespace qv
