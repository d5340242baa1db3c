/*
 * Keeps an embedded object as raw storage bytes inside a score item, together with its position,
 * size and page in the item's record. The container loads, saves and copies the bytes without
 * opening them; a small compound-file reader looks inside only to find a display name. The item
 * streams its record first and the container second, and fills the part view fields for older
 * streams. Changes to the object reach the score through the item's owner, with a busy flag that
 * stops repeated or late notices.
 */
#include "model/oleobject.h"

#include "model/block.h"
#include "model/elementfields.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/score.h"

#include "platform/base/codepage.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace qv {

namespace {
// Streams with a lower, nonzero version get their part view fields copied from the score view ones
// on load.
constexpr uint16_t PartViewVersion = 1033;
}

// --- TQVOleContainer -------------------------------------------------------------

void TQVOleContainer::SetStorage(std::vector<uint8_t> storage, uint32_t drawAspect) {
    // The flag is taken from the member after the move, since the parameter no longer holds the
    // bytes; empty storage means no object.
    FStorage = std::move(storage);
    FDrawAspect = drawAspect;
    FHasObject = !FStorage.empty();
}

void TQVOleContainer::Clear() {
    FStorage.clear();
    FDrawAspect = AspectContent;
    FHasObject = false;
}

void TQVOleContainer::Assign(const TQVOleContainer& source) {
    FHasObject = source.FHasObject;
    FDrawAspect = source.FDrawAspect;
    FStorage = source.FStorage;
}

// Clearing first and setting the members only after the last read means that a failure at any step
// leaves an empty container, not a half-filled one.
void TQVOleContainer::LoadFromStream(TQVStream& stream) {
    Clear();
    const uint32_t signature = stream.ReadU32();
    if (signature != Signature) throw EQVOleError("Invalid stream format");
    const uint32_t aspect = stream.ReadU32();
    const uint32_t size = stream.ReadU32();
    stream.CheckAvailable(size);
    std::vector<uint8_t> storage = stream.ReadBytes(size);
    SetStorage(std::move(storage), aspect);
}

// Writes signature, aspect, length and bytes in the order LoadFromStream reads them. An empty
// container throws, so callers check HasObject first.
void TQVOleContainer::SaveToStream(TQVStream& stream) const {
    if (!FHasObject) throw EQVOleError("Operation not allowed on an empty OLE container");
    stream.WriteU32(Signature);
    stream.WriteU32(FDrawAspect);
    stream.WriteU32(static_cast<uint32_t>(FStorage.size()));
    stream.WriteBuffer(FStorage.data(), FStorage.size());
}

namespace {

// The user type of an embedded object ("Microsoft Excel Worksheet"), read
// from the "\1CompObj" stream of its compound-file storage: a 28-byte
// header, then the length of the name (with its terminating zero) and the
// name in the ANSI code page. Every offset, chain and length is checked
// against the bytes stored; anything out of place gives no name.
class TCompoundFile {
public:
    explicit TCompoundFile(const std::vector<uint8_t>& bytes) : FBytes(bytes) {}

    std::string UserType() {
        static const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        // 512 bytes cover every fixed header offset read below, which U16 relies on because it
        // does no bounds check of its own.
        if (FBytes.size() < 512 || !std::equal(signature, signature + 8, FBytes.begin())) return "";
        const int shift = U16(0x1E), miniShift = U16(0x20);
        // Allows sectors of 512 to 4096 bytes, with mini sectors smaller than a sector.
        if (shift < 9 || shift > 12 || miniShift < 1 || miniShift >= shift) return "";
        FSector = size_t{1} << shift;
        FMiniSector = size_t{1} << miniShift;
        // The header takes up one whole sector. With 512-byte sectors, 1536 bytes give 1535 / 512
        // = 2 sectors after it, and 1537 bytes give 3, the last holding a single byte.
        if (FBytes.size() < FSector) return "";
        // The sectors after the header, the last one possibly cut short.
        FSectors = (FBytes.size() - 1) / FSector;
        // Has to come before the first Chain call, which follows the links in FFat.
        ReadFat();
        const std::vector<uint8_t> directory = Chain(U32(0x30), false, SIZE_MAX);
        const uint32_t cutoff = U32(0x38);
        // The mini sector links are themselves stored in an ordinary chain, and must be there
        // before a small stream can be read.
        FMiniFat = ToWords(Chain(U32(0x3C), false, SIZE_MAX));
        // Directory entries are 128 bytes each: name at 0, name length at 64, type at 66, first
        // sector at 116, size at 120.
        for (size_t at = 0; at + 128 <= directory.size(); at += 128) {
            const uint8_t type = directory[at + 66];
            const uint32_t start = Word(directory, at + 116), size = Word(directory, at + 120);
            // The root entry's chain is the mini stream. As it is the first entry, the mini stream
            // is filled before any stream entry is reached.
            if (type == 5 && at == 0) FMiniStream = Chain(start, false, size);
            if (type == 2 && NameOf(directory, at) == std::u16string(u"\u0001CompObj")) {
                // Streams shorter than the cutoff lie in mini sectors, the others in ordinary
                // ones.
                const std::vector<uint8_t> stream = Chain(start, size < cutoff, size);
                return UserTypeOf(stream);
            }
        }
        return "";
    }

private:
    uint32_t U32(size_t at) const { return Word(FBytes, at); }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(FBytes[at] | (FBytes[at + 1] << 8)); }
    static uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
        // A read past the end gives a number too large to be a sector or a name length, so the
        // callers' range checks end the chain or reject the name.
        if (at + 4 > b.size()) return 0xFFFFFFFE;
        // The top byte is widened before the shift, as a value of 128 or more would not fit a
        // signed int.
        return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
    }
    static std::vector<uint32_t> ToWords(const std::vector<uint8_t>& b) {
        std::vector<uint32_t> words;
        for (size_t at = 0; at + 4 <= b.size(); at += 4) words.push_back(Word(b, at));
        return words;
    }
    static std::u16string NameOf(const std::vector<uint8_t>& d, size_t at) {
        // The length counts bytes including the final zero: the 8 characters of "\1CompObj" give
        // 18. The cap of 64 keeps the reads inside the entry's name field.
        const size_t length = std::min<size_t>(d[at + 64] | (d[at + 65] << 8), 64);
        std::u16string name;
        for (size_t i = 0; i + 1 < length; i += 2) {
            const char16_t c = static_cast<char16_t>(d[at + i] | (d[at + i + 1] << 8));
            if (c == 0) break;
            name.push_back(c);
        }
        return name;
    }

    // The FAT from the sectors the header lists and the chain of further
    // lists after it.
    void ReadFat() {
        std::vector<uint32_t> sectors;
        // The header's 109 entries end exactly at byte 512.
        for (size_t i = 0; i < 109; ++i) sectors.push_back(U32(0x4C + 4 * i));
        uint32_t next = U32(0x44);
        // Counting the rounds up to the number of sectors ends a list chain that runs in a circle.
        for (size_t n = 0; n < FSectors && next < FSectors; ++n) {
            const size_t at = (static_cast<size_t>(next) + 1) * FSector;
            // The last word of each list sector is the link to the next list, so a 512-byte sector
            // carries 127 entries and one link.
            for (size_t i = 0; i + 1 < FSector / 4; ++i) sectors.push_back(Word(FBytes, at + 4 * i));
            next = Word(FBytes, at + FSector - 4);
        }
        for (uint32_t sector : sectors) {
            // Unused list slots hold numbers beyond the file.
            if (sector >= FSectors) continue;
            const size_t at = (static_cast<size_t>(sector) + 1) * FSector;
            // Appends a full sector's worth of entries even where the file is cut short, so that
            // an index into FFat remains a sector number.
            for (size_t i = 0; i < FSector / 4; ++i) FFat.push_back(Word(FBytes, at + 4 * i));
        }
    }

    // The bytes of a chain of sectors (or of mini sectors of the mini
    // stream), at most size bytes; a chain that leaves the file or runs in
    // a circle ends there.
    std::vector<uint8_t> Chain(uint32_t start, bool mini, size_t size) const {
        std::vector<uint8_t> out;
        const std::vector<uint32_t>& table = mini ? FMiniFat : FFat;
        const size_t unit = mini ? FMiniSector : FSector;
        const std::vector<uint8_t>& source = mini ? FMiniStream : FBytes;
        const size_t limit = mini ? source.size() / unit : FSectors;
        uint32_t sector = start;
        // A chain without a circle visits each sector at most once, so limit steps are enough for
        // it.
        for (size_t n = 0; n < limit && sector < limit && out.size() < size; ++n) {
            // Ordinary sectors are counted from behind the header, mini sectors from the start of
            // the mini stream: sector 2 of 512 bytes begins at 1536, mini sector 2 of 64 bytes at
            // 128.
            const size_t at = mini ? sector * unit : (static_cast<size_t>(sector) + 1) * unit;
            // A unit that is cut short is left out as a whole.
            if (at + unit > source.size()) break;
            out.insert(out.end(), source.begin() + static_cast<std::ptrdiff_t>(at),
                       source.begin() + static_cast<std::ptrdiff_t>(at + unit));
            if (sector >= table.size()) break;
            sector = table[sector];
        }
        // Whole units were copied; this drops the filling after the stream's real end.
        if (out.size() > size) out.resize(size);
        return out;
    }

    static std::string UserTypeOf(const std::vector<uint8_t>& stream) {
        const uint32_t length = Word(stream, 28);
        // A length below 2 leaves no character besides the zero. The upper limit and the stream
        // size are checked before the name is copied.
        if (length < 2 || length > 256 || 32 + static_cast<size_t>(length) > stream.size()) return "";
        // Leaves out the terminating zero: "Picture" is stored with length 8, and 7 bytes are
        // taken from offset 32.
        std::string name(stream.begin() + 32, stream.begin() + 32 + length - 1);
        name.erase(std::find(name.begin(), name.end(), '\0'), name.end());
        return AnsiToUtf8(name);
    }

    // Only a reference, so the storage has to outlive the reader; ObjectName uses it within one
    // expression.
    const std::vector<uint8_t>& FBytes;
    size_t FSector = 512, FMiniSector = 64, FSectors = 0;
    std::vector<uint32_t> FFat, FMiniFat;
    std::vector<uint8_t> FMiniStream;
};

} // namespace

// Parses the storage anew at each call; a storage without a readable name gets the general text.
std::string TQVOleContainer::ObjectName() const {
    if (!FHasObject) return "Empty object";
    const std::string type = TCompoundFile(FStorage).UserType();
    return type.empty() ? "Embedded object" : type;
}

bool TQVOleContainer::InsertObjectDialog() { return false; }

void TQVOleContainer::DoVerb(int) {
    throw EQVOleError("Embedded objects cannot be opened on this system");
}

// --- TQVOleObject ----------------------------------------------------------------

TQVOleObject::TQVOleObject(TQVObject* owner) : TQVItem(owner) {
    FItemType = itOleObject;
    SetDataSize(OleRec::Size);
}

// With the flag set, an ObjectChanged call during destruction returns before it looks for the
// owner.
TQVOleObject::~TQVOleObject() { FBusy = true; }

// A source of another class is left to the base; otherwise record and container bytes are both
// copied.
void TQVOleObject::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVOleObject*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    FData = other->FData;
    FContainer.Assign(other->FContainer);
}

// The score and part views keep separate positions in the record; the view style picks the pair.
int16_t TQVOleObject::GetX(TQVViewStyle s) const { return GetViewI16(FData, s, OleRec::X, OleRec::PartX); }
int16_t TQVOleObject::GetY(TQVViewStyle s) const { return GetViewI16(FData, s, OleRec::Y, OleRec::PartY); }
void TQVOleObject::SetX(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, OleRec::X, OleRec::PartX, v); }
void TQVOleObject::SetY(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, OleRec::Y, OleRec::PartY, v); }

// The owner is either the score itself or a measure, whose part leads to the score. Gives null for
// a measure without a part, and callers then notify nobody.
TQVScore* TQVOleObject::OwnerScore() const {
    if (auto* score = dynamic_cast<TQVScore*>(Owner())) return score;
    if (auto* measure = dynamic_cast<TQVMeasure*>(Owner())) return measure->Part() ? measure->Part()->Score() : nullptr;
    return nullptr;
}

void TQVOleObject::HostFormClosed(int containerWidth, int containerHeight) {
    TQVScore* score = OwnerScore();
    if (!score) return;
    // Sizes are stored in eighths of the container's unit: a width of 100 becomes 800. The 16-bit
    // field holds widths up to 8191.
    FData.SetU16(OleRec::Width, static_cast<uint16_t>(containerWidth * 8));
    FData.SetU16(OleRec::Height, static_cast<uint16_t>(containerHeight * 8));
    // The stored page counts from 1, with 0 for every page: page 3 gives index 2, and 0 is held at
    // 0 instead of becoming -1.
    score->Relayout(std::max(FData.U16(OleRec::Page) - 1, 0), -1, -1);
    score->InvalidateViews();
    score->Changed();
}

void TQVOleObject::ObjectChanged() {
    if (FBusy) return;
    // Stays set while the score is told, so a notice arriving in the meantime is dropped; the
    // guard's destructor resets it even if a call throws.
    FBusy = true;
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{FBusy};
    if (TQVScore* score = OwnerScore()) {
        score->InvalidateViews();
        score->Changed();
    }
}

void TQVOleObject::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) {
            try {
                FContainer.LoadFromStream(stream);
            } catch (...) {
                // A damaged container stream leaves the container empty.
                FContainer.Clear();
                // The load still fails for the caller, and the version step below is not reached.
                throw;
            }
        }
        // Older streams know one position for all views: an X of 120 also becomes PartX. Version 0
        // is excepted and keeps the part fields as they are.
        if (StreamVersion() != 0 && StreamVersion() < PartViewVersion) {
            FData.SetI16(OleRec::PartX, FData.I16(OleRec::X));
            FData.SetI16(OleRec::PartY, FData.I16(OleRec::Y));
            FData.SetU8(OleRec::PartDrawFlags, FData.U8(OleRec::DrawFlags));
        }
    });
}

void TQVOleObject::SaveToStream(TQVStream& stream) const {
    // Two sections, matching the Has(1) and Has(2) checks of the load; the second is written even
    // without an object.
    TQVBlockWriter block(stream, 2);
    WriteRecordSection(stream, FData);
    if (FContainer.HasObject()) {
        FContainer.SaveToStream(stream);
    } else {
        // An empty container would fail the whole save: it is written as a
        // storage of length 0 and reads back empty.
        stream.WriteU32(TQVOleContainer::Signature);
        stream.WriteU32(FContainer.DrawAspect());
        stream.WriteU32(0);
    }
    block.Finish();
}

void TQVOleObject::GetPropertyIds(std::vector<int>& list) const {
    AddPropertyIds(*this, list, {piOffsetX, piOffsetY, piWidth, piHeight, piOnEveryPage}, 4);
}

// Only the offsets depend on the view style; size and page are shared by all views. Page 0 reads
// as "on every page", and an unknown id gives an empty value.
TQVVariant TQVOleObject::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    switch (id) {
    case piOffsetX: return GetX(vs);
    case piOffsetY: return GetY(vs);
    case piWidth: return FData.U16(OleRec::Width);
    case piHeight: return FData.U16(OleRec::Height);
    case piOnEveryPage: return FData.U16(OleRec::Page) == 0;
    default: return {};
    }
}

void TQVOleObject::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    const int64_t n = VariantToInt(value);
    switch (id) {
    case piOffsetX: SetX(vs, static_cast<int16_t>(n)); break;
    case piOffsetY: SetY(vs, static_cast<int16_t>(n)); break;
    // The size goes straight into the record, without the scaling by 8 or the relayout that
    // HostFormClosed does.
    case piWidth: FData.SetU16(OleRec::Width, static_cast<uint16_t>(n)); break;
    case piHeight: FData.SetU16(OleRec::Height, static_cast<uint16_t>(n)); break;
    case piOnEveryPage: SetOnEveryPage(*this, OleRec::Page, VariantToBool(value)); break;
    default: break;
    }
}

} // namespace qv
