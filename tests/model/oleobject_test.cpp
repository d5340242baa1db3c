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

constexpr auto vsC = TQVViewStyle::vsComposition;

// The compound-file signature and a little of a storage, as a file holds it.
const std::vector<uint8_t> Storage = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 1, 2, 3, 4};

class TCountingScore : public TQVScore {
public:
    int Layouts = 0;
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
    s.SetPosition(4 + 2 + 2 + OleRec::Size);
    EXPECT_EQ(s.ReadU32(), 0x434F4442u);
    EXPECT_EQ(s.ReadU32(), 4u);
    EXPECT_EQ(s.ReadU32(), Storage.size());
    const auto read = ReadItem<TQVOleObject>(itOleObject, bytes);
    EXPECT_EQ(read->Data(), item.Data());
    EXPECT_TRUE(read->Container().HasObject());
    EXPECT_EQ(read->Container().DrawAspect(), 4u);
    EXPECT_EQ(read->Container().Storage(), Storage);
    EXPECT_EQ(BlockBytes(*read), bytes);
}

TEST(OleObject, BadSignatureAndEmptyContainers) {
    TQVOleObject item(nullptr);
    item.Container().SetStorage(Storage);
    item.Data().SetI16(OleRec::X, 33);
    std::vector<uint8_t> bytes = BlockBytes(item);
    bytes[4 + 2 + 2 + OleRec::Size] = 'X';
    const auto bad = ReadItem<TQVOleObject>(itOleObject, bytes);
    EXPECT_EQ(bad->Data().I16(OleRec::X), 33);
    EXPECT_FALSE(bad->Container().HasObject());

    // An empty container is saved with a storage of length 0, not a failure.
    TQVOleObject empty(nullptr);
    TQVMemoryStream direct;
    EXPECT_THROW(empty.Container().SaveToStream(direct), EQVOleError);
    const std::vector<uint8_t> emptyBytes = BlockBytes(empty);
    EXPECT_EQ(emptyBytes.size(), 4u + 2 + 2 + OleRec::Size + 12);
    EXPECT_FALSE(ReadItem<TQVOleObject>(itOleObject, emptyBytes)->Container().HasObject());

    // A storage length beyond the block allocates nothing.
    std::vector<uint8_t> oversized = BlockBytes(item);
    const size_t sizeAt = 4 + 2 + 2 + OleRec::Size + 8;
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
    item->HostFormClosed(120, 80);
    EXPECT_EQ(item->Data().U16(OleRec::Width), 960);
    EXPECT_EQ(item->Data().U16(OleRec::Height), 640);
    EXPECT_EQ(score.Layouts, 1);
    EXPECT_EQ(score.FirstPage, 2);
    EXPECT_EQ(changes, 1);

    // A change that re-enters while it is handled is handled once.
    score.OnChanged = [&](TQVObject*) {
        ++changes;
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
