/*
 * Checks that an embedded object's bytes survive saving, loading and assigning, that closing its
 * host resizes the item and asks the score for a layout, and that a readable name is found in the
 * stored bytes. An item's block holds the record first and the container second, and the container
 * starts with a signature, the draw aspect and the storage length. The tests reach these fields by
 * adding up the sizes in front of them. Damage to the container must leave the record intact and
 * the container empty.
 */
#include <gtest/gtest.h>

#include "elementtest.h"
#include "model/measure.h"
#include "model/oleobject.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"

using namespace qv;
using namespace qvtest;

namespace {

constexpr auto OleObjectVsC = TQVViewStyle::vsComposition;

// The compound-file signature and a little of a storage, as a file holds it.
const std::vector<uint8_t> Storage = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 1, 2, 3, 4};

// Replaces the layout run by a counter, so a test can see how often a layout was asked for and
// from which page, without laying anything out.
class TCountingScore : public TQVScore {
public:
    int Layouts = 0;
    // Pages are counted from 0 here, so -1 shows that no layout has run yet.
    int FirstPage = -1;

protected:
    void RunLayout(int firstPage, int, int) override {
        ++Layouts;
        FirstPage = firstPage;
    }
};

} // namespace

TEST(OleObject, StoredDataRoundTripsUnchanged) {
    TQVOleObject item(nullptr);
    item.Container().SetStorage(Storage, TQVOleContainer::AspectIcon);
    item.SetX(TQVViewStyle::vsAll, 64);
    item.Data().SetU16(OleRec::Width, 960);
    const std::vector<uint8_t> bytes = BlockBytes(item);
    TQVMemoryStream s(bytes);
    // Skips the block length, the section count, the record length and the record, which puts the
    // position on the container's signature.
    s.SetPosition(4 + 2 + 2 + OleRec::Size);
    EXPECT_EQ(s.ReadU32(), 0x434F4442u);
    EXPECT_EQ(s.ReadU32(), 4u);
    EXPECT_EQ(s.ReadU32(), Storage.size());
    const auto read = ReadItem<TQVOleObject>(itOleObject, bytes);
    EXPECT_EQ(read->Data(), item.Data());
    EXPECT_TRUE(read->Container().HasObject());
    EXPECT_EQ(read->Container().DrawAspect(), 4u);
    EXPECT_EQ(read->Container().Storage(), Storage);
    // Saving the loaded item again must give the same bytes, so nothing is lost or reordered on
    // the way.
    EXPECT_EQ(BlockBytes(*read), bytes);
}

TEST(OleObject, BadSignatureAndEmptyContainers) {
    TQVOleObject item(nullptr);
    item.Container().SetStorage(Storage);
    item.Data().SetI16(OleRec::X, 33);
    std::vector<uint8_t> bytes = BlockBytes(item);
    // Spoils the first byte of the container's signature only. The record before it is still
    // valid, so X must load while the object is dropped.
    bytes[4 + 2 + 2 + OleRec::Size] = 'X';
    const auto bad = ReadItem<TQVOleObject>(itOleObject, bytes);
    EXPECT_EQ(bad->Data().I16(OleRec::X), 33);
    EXPECT_FALSE(bad->Container().HasObject());

    // An empty container is saved with a storage of length 0, not a failure.
    TQVOleObject empty(nullptr);
    TQVMemoryStream direct;
    EXPECT_THROW(empty.Container().SaveToStream(direct), EQVOleError);
    const std::vector<uint8_t> emptyBytes = BlockBytes(empty);
    // The container itself refuses to save when empty, but the item still writes its section:
    // signature, aspect and a length of 0, four bytes each, make the 12.
    EXPECT_EQ(emptyBytes.size(), 4u + 2 + 2 + OleRec::Size + 12);
    EXPECT_FALSE(ReadItem<TQVOleObject>(itOleObject, emptyBytes)->Container().HasObject());

    // A storage length beyond the block allocates nothing.
    std::vector<uint8_t> oversized = BlockBytes(item);
    const size_t sizeAt = 4 + 2 + 2 + OleRec::Size + 8;
    // The length is little-endian, so this changes its highest byte: 12 becomes 0x7F00000C, far
    // more than the block holds.
    oversized[sizeAt + 3] = 0x7F;
    EXPECT_FALSE(ReadItem<TQVOleObject>(itOleObject, oversized)->Container().HasObject());

    // Nothing can be inserted or opened here.
    EXPECT_FALSE(item.Container().InsertObjectDialog());
    EXPECT_THROW(item.Container().DoVerb(-2), EQVOleError);
}

TEST(OleObject, AssignCopiesTheStoredDataAndOldVersionsFillThePartView) {
    TQVOleObject item(nullptr);
    item.Container().SetStorage(Storage);
    item.Data().SetI16(OleRec::X, 10);
    item.Data().SetI16(OleRec::Y, 20);
    item.Data().SetU8(OleRec::DrawFlags, 1);
    TQVOleObject copy(nullptr);
    copy.Assign(item);
    EXPECT_EQ(copy.Container().Storage(), Storage);
    EXPECT_EQ(copy.Data(), item.Data());

    // Read as version 1020, the part fields take over the score's values: X 10, Y 20 and draw
    // flags 1. Read as version 1033 they keep what was stored, so the part's X is still 0.
    const auto old = RoundTrip(item, 1020);
    EXPECT_EQ(old->GetX(TQVViewStyle::vsPart), 10);
    EXPECT_EQ(old->GetY(TQVViewStyle::vsVoice), 20);
    EXPECT_EQ(old->Data().U8(OleRec::PartDrawFlags), 1);
    EXPECT_EQ(RoundTrip(item, 1033)->GetX(TQVViewStyle::vsPart), 0);
}

TEST(OleObject, ClosingTheHostTakesTheSizeAndLaysTheScoreOut) {
    TCountingScore score;
    int changes = 0;
    score.OnChanged = [&](TQVObject*) { ++changes; };
    auto* item = static_cast<TQVOleObject*>(CreateItem(itOleObject, &score));
    item->Data().SetU16(OleRec::Page, 3);
    // The item's units are eight to one of the host's, so 120 by 80 becomes 960 by 640. The layout
    // starts at the item's own page, number 3, which is index 2.
    item->HostFormClosed(120, 80);
    EXPECT_EQ(item->Data().U16(OleRec::Width), 960);
    EXPECT_EQ(item->Data().U16(OleRec::Height), 640);
    EXPECT_EQ(score.Layouts, 1);
    EXPECT_EQ(score.FirstPage, 2);
    EXPECT_EQ(changes, 1);

    // A change that re-enters while it is handled is handled once.
    score.OnChanged = [&](TQVObject*) {
        ++changes;
        // Called from inside the handler, this must return without reporting again; otherwise the
        // two would call each other without end.
        item->ObjectChanged();
    };
    item->ObjectChanged();
    EXPECT_EQ(changes, 2);

    // An item of a piece is left alone.
    auto* pieceItem = static_cast<TQVOleObject*>(CreateItem(itOleObject, score.AddPiece()));
    pieceItem->HostFormClosed(10, 10);
    EXPECT_EQ(pieceItem->Data().U16(OleRec::Width), 0);

    std::vector<int> ids;
    item->GetPropertyIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{piOffsetX, piOffsetY, piWidth, piHeight, piOnEveryPage}));
}

namespace {

// A compound file of four 512-byte sectors: the FAT, the directory (root
// entry and the "\1CompObj" stream), the mini stream holding the stream,
// the mini FAT.
std::vector<uint8_t> CompoundFile(const std::string& userType) {
    // The header takes the first 512 bytes, so sector n starts at 512 * (n + 1) and the four
    // sectors need five blocks.
    std::vector<uint8_t> f(512 * 5, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto put16 = [&](size_t at, uint16_t v) {
        f[at] = static_cast<uint8_t>(v);
        f[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(signature, signature + 8, f.begin());
    put16(0x18, 0x3E);
    put16(0x1A, 3);
    put16(0x1C, 0xFFFE);
    // Sizes are given as powers of two: 9 for sectors of 512 bytes and 6, below, for mini sectors
    // of 64.
    put16(0x1E, 9);
    put16(0x20, 6);
    put32(0x2C, 1);
    put32(0x30, 1);
    // Streams shorter than this are kept in the mini stream, which is why the small one built here
    // is looked up through the mini FAT.
    put32(0x38, 4096);
    put32(0x3C, 3);
    put32(0x40, 1);
    put32(0x44, 0xFFFFFFFE);
    // The first entry says that the FAT is in sector 0; the other 108 are marked free.
    for (size_t i = 0; i < 109; ++i) put32(0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    const size_t fat = 512, dir = 1024, mini = 1536, miniFat = 2048;
    for (size_t i = 0; i < 128; ++i) put32(fat + 4 * i, 0xFFFFFFFF);
    // Sector 0 is marked as the FAT itself. The directory, the mini stream and the mini FAT take
    // one sector each, so their chains end at once.
    put32(fat, 0xFFFFFFFD);
    put32(fat + 4, 0xFFFFFFFE);
    put32(fat + 8, 0xFFFFFFFE);
    put32(fat + 12, 0xFFFFFFFE);
    // The name's length is in bytes and includes the closing zero: "Root Entry" gives 2 * 11 = 22.
    // The zero itself needs no write, as the buffer starts out cleared.
    auto entry = [&](size_t at, const std::u16string& name, uint8_t type, uint32_t start, uint32_t size) {
        for (size_t i = 0; i < name.size(); ++i) put16(at + 2 * i, name[i]);
        put16(at + 64, static_cast<uint16_t>(2 * (name.size() + 1)));
        f[at + 66] = type;
        put32(at + 116, start);
        put32(at + 120, size);
    };
    // The stream: a header of 28 bytes, the name's length and the name.
    std::vector<uint8_t> compObj(28, 0);
    const uint32_t length = static_cast<uint32_t>(userType.size() + 1);
    for (int i = 0; i < 4; ++i) compObj.push_back(static_cast<uint8_t>(length >> (8 * i)));
    compObj.insert(compObj.end(), userType.begin(), userType.end());
    compObj.push_back(0);
    // The root entry's start and size describe the mini stream, in sector 2. The start of the
    // entry after it, 0, is counted in mini sectors instead.
    entry(dir, u"Root Entry", 5, 2, 512);
    entry(dir + 128, u"\u0001CompObj", 2, 0, static_cast<uint32_t>(compObj.size()));
    std::copy(compObj.begin(), compObj.end(), f.begin() + mini);
    // The stream's mini sectors follow each other.
    const size_t sectors = (compObj.size() + 63) / 64;
    for (size_t i = 0; i < 128; ++i) put32(miniFat + 4 * i, 0xFFFFFFFF);
    for (size_t i = 0; i < sectors; ++i) put32(miniFat + 4 * i, i + 1 < sectors ? static_cast<uint32_t>(i + 1) : 0xFFFFFFFE);
    return f;
}

} // namespace

TEST(OleObject, ThePlaceholderNamesTheObjectsTypeFromItsStoredBytes) {
    TQVOleContainer container;
    EXPECT_EQ(container.ObjectName(), "Empty object");
    struct TCase {
        const char* What;
        std::vector<uint8_t> Bytes;
        std::string Name;
    };
    std::vector<uint8_t> looping = CompoundFile("Microsoft Excel Worksheet");
    looping[512 + 4] = 1; // the directory's sector leads back to itself
    std::vector<uint8_t> cut = CompoundFile("Microsoft Excel Worksheet");
    // Ends the file 20 bytes into the stream, before the name's length, while the directory that
    // leads there is still complete.
    cut.resize(1536 + 20);
    std::vector<uint8_t> tooLong = CompoundFile("Paint");
    // Changes the low byte of the name's length from 6 to 255, while the whole stream has only 38
    // bytes.
    tooLong[1536 + 28] = 0xFF; // a name longer than the stream
    const TCase cases[] = {
        {"a worksheet", CompoundFile("Microsoft Excel Worksheet"), "Microsoft Excel Worksheet"},
        {"a name over two mini sectors", CompoundFile(std::string(50, 'W') + " Document"), std::string(50, 'W') + " Document"},
        {"ANSI characters", CompoundFile("Gr\xE4" "fik"), "Gr\xC3\xA4" "fik"},
        {"a chain in a circle", looping, "Microsoft Excel Worksheet"},
        {"cut short", cut, "Embedded object"},
        {"a name past the stream", tooLong, "Embedded object"},
        {"not a compound file", Storage, "Embedded object"},
        {"the signature alone", std::vector<uint8_t>(Storage.begin(), Storage.begin() + 8), "Embedded object"},
    };
    for (const TCase& c : cases) {
        container.SetStorage(c.Bytes);
        EXPECT_EQ(container.ObjectName(), c.Name) << c.What;
    }
}
