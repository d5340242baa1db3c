// Where the score puts a new mark, chord symbol or lyric: the element
// style's default item of its kind, else the "Positions" settings.
#include "tests/document/mousefixture.h"

#include "editor/document/mousesettings.h"
#include "model/chord.h"
#include "model/lyric.h"
#include "playback/catalogs/styles.h"

namespace qvtest {
namespace {

using namespace qv;

// The entry host with an element style.
class TStyledHost : public TEntryHost {
public:
    explicit TStyledHost(const fs::path& ini) : TEntryHost(ini) {}
    TQVStyle Styles;
    TQVStyle* StyleCatalog() override { return &Styles; }
};

class DefaultPositionsTest : public TMouseTest {
protected:
    TStyledHost& Styled() {
        if (!Host) Host = std::make_unique<TStyledHost>(Ini);
        return static_cast<TStyledHost&>(*Host);
    }
    // A style entry of an id whose default item is a new item of the type,
    // at the offsets with the view flags.
    template <class Item>
    Item& StyleItem(uint32_t id, uint8_t type, int16_t x, int16_t y, uint8_t flags) {
        TQVStyleItem* entry = Styled().Styles.Get(id);
        entry->Item.reset(CreateItem(type, nullptr));
        auto* item = dynamic_cast<Item*>(entry->Item.get());
        EXPECT_NE(item, nullptr);
        item->SetOffsetX(TQVViewStyle::vsComposition, x);
        item->SetOffsetY(TQVViewStyle::vsComposition, y);
        item->SetViewFlags(TQVViewStyle::vsComposition, flags);
        return *item;
    }
};

// With an empty style the settings place every kind; the attach byte stays
// as the score proposed it; other types are not answered.
TEST_F(DefaultPositionsTest, WithoutStyleItemsTheSettingsPlaceEveryKind) {
    Preset("Positions", "OffsetTempoX", 12);
    Preset("Positions", "OffsetOpenHatY", -30);
    TFFileEditor& editor = OpenEntryScore();
    struct TCase {
        uint8_t Type;
        bool Answered;
        float X, Y;
    } cases[] = {
        {6, true, 12, -200},   {110, true, 0, -200}, {119, true, 0, -200}, {33, true, 0, 270},
        {34, true, 0, -200},   {50, true, 0, 0},     {131, true, 0, -30},  {135, true, 0, -30},
        {154, true, 0, -200},  {172, true, 0, -200}, {200, false, 7, 8},   {20, false, 7, 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Type));
        TFPoint point{7, 8};
        uint8_t attach = 5;
        EXPECT_EQ(editor.QVScoreGetDefaultPosition(nullptr, c.Type, point, attach), c.Answered);
        EXPECT_FLOAT_EQ(point.X, c.X);
        EXPECT_FLOAT_EQ(point.Y, c.Y);
        EXPECT_EQ(attach, 5);
    }
    // The score asks through its event.
    ASSERT_TRUE(Score().GetDefaultPosition);
    TFPoint point;
    uint8_t attach = 0;
    EXPECT_TRUE(Score().GetDefaultPosition(&Score(), 6, point, attach));
    EXPECT_FLOAT_EQ(point.X, 12);
    // A program without held settings reads the settings' defaults.
    TQVDocumentHost bare;
    EXPECT_FLOAT_EQ(PositionSetting(bare, "Lyric").Y, 270);
    EXPECT_FLOAT_EQ(PositionSetting(bare, "Dynamic").Y, -200);
    EXPECT_FLOAT_EQ(PositionSetting(bare, "Staccato").Y, 0);
}

TEST_F(DefaultPositionsTest, AStyleItemOfTheExpectedClassPlacesItsKind) {
    Styled();
    StyleItem<TQVMark>(6, itDynamic, 16, -40, 0x10);    // dynamics: attach taken
    StyleItem<TQVMark>(7, itTempo, 24, -64, 0x10);      // tempo: attach not taken
    StyleItem<TQVChord>(38, itChordSymbol, 3, -90, 2); // chord symbols
    StyleItem<TQVMark>(4, itTempo, 1, 1, 1);            // a lyric style holding a mark: not used
    StyleItem<TQVMark>(12, itAccidental, 9, 9, 9);      // bends take no style
    TFFileEditor& editor = OpenEntryScore();
    struct TCase {
        uint8_t Type;
        float X, Y;
        uint8_t Attach;
    } cases[] = {
        {110, 16, -40, 0x10}, {6, 24, -64, 5}, {31, 3, -90, 2}, {33, 0, 270, 5}, {119, 0, -200, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Type));
        TFPoint point;
        uint8_t attach = 5;
        EXPECT_TRUE(editor.QVScoreGetDefaultPosition(nullptr, c.Type, point, attach));
        EXPECT_FLOAT_EQ(point.X, c.X);
        EXPECT_FLOAT_EQ(point.Y, c.Y);
        EXPECT_EQ(attach, c.Attach);
    }
}

} // namespace
} // namespace qvtest
