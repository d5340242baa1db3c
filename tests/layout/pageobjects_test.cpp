// Page objects: which free objects a page shows (those on every page linked
// from page to page, those bound to one page), their rectangles (kept on the
// page, aligned texts hanging from a margin, turned texts, formatted runs,
// chord frames) and page marks (page-number and date texts, placement at the
// margins, in books and on turned pages, kept once placed).
#include "layout/measurecanvas.h"
#include "model/chord.h"
#include "model/graphics.h"
#include "model/oleobject.h"
#include "model/text.h"
#include "pagescore.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace qv;
using qvtest::PageScore;

// The layout items of an object on a laid-out page.
std::vector<TQVCalcItem*> ItemsOn(PageScore& s, int page, const TQVItem* object) {
    // The result holds plain pointers into the page's own smart pointers, so it owns nothing. An
    // object that had two items on the page would give two entries, which is why callers check the
    // size as well as the item.
    std::vector<TQVCalcItem*> found;
    TQVCalcPage& p = s.Page(page);
    for (size_t i = 0; i < p.ItemCount; ++i)
        if (p.Items[i]->Item == object) found.push_back(p.Items[i].get());
    return found;
}

// A score of one measure per page.
void PagesOfOneMeasure(PageScore& s) {
    s.PageSize(1000, 1500);
    s.Quarters(s.AddPart());
    s.FourFour();
    // The break goes after each column but the last, so n columns make n pages: three columns get
    // breaks at 0 and 1. A single column gets none.
    for (int c = 0; c + 1 < s.piece->GetColumnCount(); ++c)
        s.PageBreak(c);
}

// Page numbers in the record count from 1, and 0 binds the text to no page. No width or height is
// stored here, so a test that needs a fixed size must set it before placing the text. Texts stand
// in the owner's list in the order of the calls, which the tests on the list's order rely on.
TQVText* NewText(TQVObject* owner, uint16_t page, std::vector<std::string> lines = {"Text"}) {
    auto* text = static_cast<TQVText*>(CreateItem(itText, owner));
    text->Data().SetU16(TextRec::Page, page);
    text->Lines = std::move(lines);
    return text;
}

// One page record of the score's page, for the geometry of single objects.
struct TOnePage {
    // Takes the page's index counted from 0. The engine's page count is set to that index before
    // PageFrame, as if so many pages had been laid out already. Page size, margins and file
    // version should be set on the score before this is constructed, because PageFrame runs here
    // and not in Place.
    explicit TOnePage(PageScore& s, int index = 0) : ctx(s.Context()) {
        s.Engine().FCalcPageCount = index;
        PageFrame(ctx);
        page.PageIndex = static_cast<uint16_t>(index);
        ctx.Page = &page;
    }
    // Runs only the two steps for a page object, without a layout of the score. The geometry step
    // also writes to the object: measured sizes and moved positions land in its record, so tests
    // read the record after this call.
    TQVCalcItem& Place(TQVItem* object) {
        TQVCalcItem& item = *CreatePageItem(ctx, object, false);
        PageObjectGeometry(ctx, item);
        return item;
    }
    PaginationContext ctx;
    // The context points at this member, so a copied TOnePage would still refer to the page of the
    // one it was copied from.
    TQVCalcPage page;
};

// The date and time date marks show, for one test.
struct TFixedClock {
    // The destructor takes the clock out again, also when an assertion leaves the test early, so
    // the fixed time does not reach other tests.
    TFixedClock() { SetDateClock(&Time); }
    ~TFixedClock() { SetDateClock(nullptr); }
    static std::tm Time() {
        std::tm t{};
        // A tm counts years from 1900 and months from 0, so this is 7 March 2024, 09:05:02. Day
        // and month differ, which tells day-first from month-first formats, and the single digits
        // show whether zeros are filled in.
        t.tm_year = 2024 - 1900;
        t.tm_mon = 2;
        t.tm_mday = 7;
        t.tm_hour = 9;
        t.tm_min = 5;
        t.tm_sec = 2;
        return t;
    }
};

// --- which objects a page shows --------------------------------------------------------

TEST(PageObjects, AnObjectOnEveryPageLinksToItsItemOnThePreviousPage) {
    PageScore s(3);
    PagesOfOneMeasure(s);
    TQVText* everyPage = NewText(&s.score, 0);
    TQVText* second = NewText(&s.score, 2);
    s.Layout();
    ASSERT_EQ(s.PageCount(), 3);
    // The second pass checks that a new layout starts the chain afresh: the first page's item must
    // again have no predecessor instead of linking to the last item of the layout before.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        std::vector<TQVCalcItem*> items;
        for (int p = 0; p < 3; ++p) {
            const auto found = ItemsOn(s, p, everyPage);
            ASSERT_EQ(found.size(), 1u) << p;
            items.push_back(found[0]);
            // The text bound to page 2 belongs to index 1, since the record counts from 1 and the
            // loop from 0.
            EXPECT_EQ(ItemsOn(s, p, second).size(), p == 1 ? 1u : 0u) << p;
        }
        EXPECT_EQ(items[0]->Prev, nullptr);
        EXPECT_EQ(items[1]->Prev, items[0]);
        EXPECT_EQ(items[2]->Prev, items[1]);
        // Despite its name, the object's FirstLayoutItem is the item of the last page laid out.
        // The other pages' items are reached from it backwards through Prev.
        EXPECT_EQ(everyPage->FirstLayoutItem, items[2]);
        EXPECT_TRUE(items[2]->IsPageItem());
        s.Layout(); // the same again from the first page
    }
}

TEST(PageObjects, OutsideTheCompositionOnlyTheLeadingObjectsWithoutPageAreOnEveryPage) {
    // The list: A (every page), B (page 2), C (no page, after B).
    for (TQVViewStyle style : {TQVViewStyle::vsComposition, TQVViewStyle::vsPiece, TQVViewStyle::vsPart}) {
        SCOPED_TRACE(static_cast<int>(style));
        PageScore s(2);
        PagesOfOneMeasure(s);
        // The texts must belong to the object the view style shows: the score for the composition,
        // else the piece or its part.
        TQVObject* owner = &s.score;
        if (style == TQVViewStyle::vsPiece) owner = s.piece;
        if (style == TQVViewStyle::vsPart) owner = s.piece->GetPart(0);
        TQVText* a = NewText(owner, 0);
        TQVText* b = NewText(owner, 2);
        // C has the same record as A and differs only in standing after B, so the position in the
        // list alone decides between them.
        TQVText* c = NewText(owner, 0);
        TQVScoreView view;
        s.score.AddView(&view);
        // The view is added and made the active window before the style is set on the score.
        s.score.SetActiveWindow(&view);
        s.score.SetViewStyle(style);
        s.piece->Data().SetI32(PieceRec::PageCount, 2);
        s.piece->GetPart(0)->Data().SetU32(PartRec::PageCount, 2);
        s.Layout();
        ASSERT_EQ(s.PageCount(), 2);
        // In the composition C shows on both pages like A. In a piece or part the run of objects
        // for all pages ends at the first one bound to a page, here B, so C shows on neither.
        const bool composition = style == TQVViewStyle::vsComposition;
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(ItemsOn(s, p, a).size(), 1u) << p;
            EXPECT_EQ(ItemsOn(s, p, b).size(), p == 1 ? 1u : 0u) << p;
            EXPECT_EQ(ItemsOn(s, p, c).size(), composition ? 1u : 0u) << p;
        }
        // The view is declared after the score and destroyed before it, so it has to be taken out
        // of the score's views first.
        s.score.RemoveView(&view);
    }
}

TEST(PageObjects, OtherItemsOfTheListAreNoPageObjects) {
    PageScore s(1);
    PagesOfOneMeasure(s);
    // The sound and the MIDI event stand in the same list ahead of the text. They must neither get
    // an item nor keep the text behind them from getting one, so the count is exactly 1.
    CreateItem(itSound, &s.score);
    CreateItem(itMidiEvent, &s.score);
    TQVText* text = NewText(&s.score, 0);
    s.Layout();
    ASSERT_EQ(s.Page(0).ItemCount, 1);
    EXPECT_EQ(s.Page(0).Items[0]->Item, text);
}

// --- page marks ----------------------------------------------------------------------------

TEST(PageMarks, PageNumberTextsLeaveTheCountToTheDrawing) {
    struct Case {
        uint8_t Flags; // bits 0-1 the count, bits 4-7 the style
        uint16_t Offset;
        int Page;
        std::string Text;
    };
    // The number shown is the index plus 1 plus the offset. Flags 0x30 with offset 2 on index 25
    // give 28, which in capital letters is AB, as the letters go on with two after Z. Low bits of
    // 1 append the count and 2 does not. The offset is unsigned and the sum is not cut to 16 bits:
    // 0xFFFF on index 0 gives 65536. Style 7 falls back to plain digits.
    const Case cases[] = {
        {0x11, 0, 2, "-3/00-"},       {0x20, 0, 0, "a"},   {0x40, 0, 13, "XIV"}, {0x41, 0, 3, "IV"},
        {0x01, 0, 0, "1/00"},         {0x02, 0, 0, "1"},   {0x00, 4, 1, "6"},    {0x30, 0, 1, "B"},
        {0x21, 0, 25, "z/00"},        {0x20, 0, 26, "aa"}, {0x30, 2, 25, "AB"},  {0x70, 0, 8, "9"},
        {0x10, 0xFFFF, 0, "-65536-"},
    };
    for (const Case& c : cases) {
        PageScore s;
        s.AddPart();
        TOnePage one(s, c.Page);
        auto* mark = static_cast<TQVPageMark*>(CreateItem(itPageMark, &s.score));
        mark->Data().SetU8(PageMarkRec::MarkFlags, c.Flags);
        mark->Data().SetU16(PageMarkRec::NumberOffset, c.Offset);
        mark->Data().SetU8(PageMarkRec::FontSize, 10);
        // The item's text carries "00" where the count belongs, since the number of pages is not
        // settled while a page is being laid out.
        EXPECT_EQ(one.Place(mark).Text, c.Text) << int(c.Flags) << " page " << c.Page;
        // The drawing's text is the same with the count in place of "00".
        const std::string drawn = mark->PageNumberText(c.Page, 17);
        // The expected text changes only if it has a count, so a mark without one must be drawn
        // exactly as laid out and the 17 must not turn up in it. Example: "-3/00-" becomes
        // "-3/17-".
        std::string expected = c.Text;
        if (const size_t at = expected.find("/00"); at != std::string::npos) expected.replace(at, 3, "/17");
        EXPECT_EQ(drawn, expected);
    }
}

TEST(PageMarks, DateTextsInTheirFormats) {
    // The clock has to be in place before a mark is placed, because the text is made during
    // placement.
    const TFixedClock clock;
    // The format numbers have gaps: 10 and 15 name no format and give an empty text instead of
    // falling back to another one.
    const std::pair<int, std::string> cases[] = {
        {0, "07.03.2024"}, {1, "07/03/2024"}, {3, "07.03.2024 09:05:02"},
        {5, "03.07.2024"}, {8, "09:05"},      {9, "09:05:02"},
        {10, ""},          {15, ""},
    };
    for (const auto& [format, expected] : cases) {
        PageScore s;
        s.AddPart();
        TOnePage one(s);
        auto* mark = static_cast<TQVPageMark*>(CreateItem(itPageMark, &s.score));
        // Kind 1 makes a date mark. The page-number tests leave the field as created and get
        // numbers.
        mark->Data().SetU8(PageMarkRec::MarkKind, 1);
        // The format sits in the upper four bits, the same bits that hold the number style of a
        // page-number mark.
        mark->Data().SetU8(PageMarkRec::MarkFlags, static_cast<uint8_t>(format << 4));
        mark->Data().SetU8(PageMarkRec::FontSize, 10);
        mark->Data().SetU8(PageMarkRec::Placement, 1 | 1 << 2);
        const TQVCalcItem& item = one.Place(mark);
        EXPECT_EQ(item.Text, expected) << format;
        // No text takes no width.
        if (expected.empty())
            EXPECT_EQ(mark->Data().U16(PageMarkRec::Width), 0);
        else
            EXPECT_GT(mark->Data().U16(PageMarkRec::Width), 0);
    }
}

// Where a page mark is placed: its rectangle's left and top (the text's box
// grown by 24).
TEST(PageMarks, PlacedAtTheMarginsInBooksOldFilesAndTurnedPages) {
    enum Where { Left, Centre, Right, Top, Middle, Bottom };
    struct Case {
        int Version;
        bool Book, Turn, TurnFirst;
        int Page;
        // Bits 0-1 place the mark across the page and bits 2-3 down it: 1 is left or top, 2 centre
        // or middle, 3 right or bottom. The shift binds before the or, so 3 | 1 << 2 is 7, right
        // and top.
        uint8_t Placement;
        Where X, Y;
        bool Mirrored;
    };
    // Version 1093 outside a book reads 2 across as right and 3 as centre; 1094 already reads them
    // the new way. A book exchanges left and right on odd indexes and leaves the centre alone.
    // With Turn the odd indexes are mirrored, or the even ones if TurnFirst is set too.
    const Case cases[] = {
        {1096, false, false, false, 0, 1 | 1 << 2, Left, Top, false},
        {1096, false, false, false, 0, 2 | 2 << 2, Centre, Middle, false},
        {1096, false, false, false, 0, 3 | 3 << 2, Right, Bottom, false},
        {1093, false, false, false, 0, 2 | 1 << 2, Right, Top, false},
        {1093, false, false, false, 0, 3 | 1 << 2, Centre, Top, false},
        {1093, false, false, false, 0, 1 | 1 << 2, Left, Top, false},
        {1094, false, false, false, 0, 2 | 1 << 2, Centre, Top, false},
        {1096, true, false, false, 0, 1 | 1 << 2, Left, Top, false},
        {1096, true, false, false, 1, 1 | 1 << 2, Right, Top, false},
        {1096, true, false, false, 2, 1 | 1 << 2, Left, Top, false},
        {1096, true, false, false, 0, 3 | 1 << 2, Right, Top, false},
        {1096, true, false, false, 1, 3 | 1 << 2, Left, Top, false},
        {1093, true, false, false, 1, 2 | 1 << 2, Centre, Top, false},
        {1096, false, true, false, 0, 1 | 1 << 2, Left, Top, false},
        {1096, false, true, false, 1, 1 | 1 << 2, Left, Top, true},
        {1096, false, true, true, 0, 1 | 1 << 2, Left, Top, true},
        {1096, false, true, true, 1, 1 | 1 << 2, Left, Top, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "version " << c.Version << " book " << c.Book << " turn " << c.Turn << c.TurnFirst
                     << " page " << c.Page << " placement " << int(c.Placement));
        PageScore s;
        s.AddPart();
        s.PageSize(2100, 2970);
        TQVPage& page = *s.score.Page();
        // The four margins all differ, so a mark measured from the wrong margin cannot land on the
        // expected place by chance.
        page.Data().SetExtended(PageRec::LeftMargin, 150);
        page.Data().SetExtended(PageRec::RightMargin, 250);
        page.Data().SetExtended(PageRec::TopMargin, 120);
        page.Data().SetExtended(PageRec::BottomMargin, 300);
        page.Data().SetU8(PageRec::Book, c.Book);
        page.Data().SetU8(PageRec::Turn, c.Turn);
        page.Data().SetU8(PageRec::TurnFirst, c.TurnFirst);
        // The size counts as unchanged, so the mark is placed only because its flag 0x08 is not
        // set yet.
        page.SetSizeChanged(false);
        s.score.SetFileVersion(c.Version);
        // Built after the page fields and the file version are set, since its constructor works
        // out the page frame from the score.
        TOnePage one(s, c.Page);
        auto* mark = static_cast<TQVPageMark*>(CreateItem(itPageMark, &s.score));
        mark->Data().SetU8(PageMarkRec::FontSize, 12);
        mark->Data().SetU8(PageMarkRec::Placement, c.Placement);
        const TQVCalcItem& item = one.Place(mark);

        // Layout positions are in eighths of a pixel, hence the factor 8 on the pixel margins
        // below.
        const int32_t W = one.ctx.PageWidth8, H = one.ctx.PageHeight8;
        // The mark's size is measured by Place and can only be read after it.
        const int32_t w = mark->Data().U16(PageMarkRec::Width), h = mark->Data().U16(PageMarkRec::Height);
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        const int32_t x = c.X == Left     ? page.GetPixelLeftMargin() * 8
                          : c.X == Centre ? (W - w) / 2
                                          : W - page.GetPixelRightMargin() * 8 - w;
        const int32_t y = c.Y == Top      ? page.GetPixelTopMargin() * 8
                          : c.Y == Middle ? (H - h) / 2
                                          : H - page.GetPixelBottomMargin() * 8 - h;
        // Mirroring exchanges the two sides of the box about the page's width and leaves the
        // height alone. With W 1000, x 100 and w 200 the text lies at 700 to 900, and the grown
        // rectangle runs from 676 to 924.
        const TQVCalcRect expected = c.Mirrored ? TQVCalcRect{W - x - w - 24, y - 24, W - x + 24, y + h + 24}
                                                : TQVCalcRect{x - 24, y - 24, x + w + 24, y + h + 24};
        EXPECT_EQ(item.Rect, expected);
        EXPECT_EQ(item.Anchor, 0);
        // Placing sets flag 0x08, which tells later layouts that the stored position is valid.
        EXPECT_NE(mark->Data().U8(PageMarkRec::MarkFlags) & 0x08, 0);
    }
}

TEST(PageMarks, APlacedMarkStaysUntilThePageSizeChanges) {
    PageScore s;
    s.AddPart();
    TQVPage& page = *s.score.Page();
    auto* mark = static_cast<TQVPageMark*>(CreateItem(itPageMark, &s.score));
    mark->Data().SetU8(PageMarkRec::FontSize, 10);
    mark->Data().SetU8(PageMarkRec::Placement, 1 | 1 << 2);
    // The mark counts as placed already, so its stored position of 300, 500 must win over the left
    // and top margins that Placement asks for.
    mark->Data().SetU8(PageMarkRec::MarkFlags, 0x08);
    mark->Data().SetI16(PageMarkRec::X, 300);
    mark->Data().SetI16(PageMarkRec::Y, 500);
    page.SetSizeChanged(false);
    {
        TOnePage one(s);
        EXPECT_EQ(one.Place(mark).Rect.Left, 300 - 24);
        EXPECT_EQ(mark->Data().I16(PageMarkRec::Y), 500);
    }
    // A changed page size overrides the placed flag: the position is worked out from Placement
    // again and written over the stored one.
    page.SetSizeChanged(true);
    {
        TOnePage one(s);
        EXPECT_EQ(one.Place(mark).Rect.Left, page.GetPixelLeftMargin() * 8 - 24);
        EXPECT_EQ(mark->Data().I16(PageMarkRec::Y), page.GetPixelTopMargin() * 8);
    }
    // A free mark placed beyond the page is moved back to end at its edge.
    page.SetSizeChanged(false);
    mark->Data().SetU8(PageMarkRec::MarkFlags, 0);
    // Placement 0 ties the mark to no margin, so its stored position is used and only limited to
    // the page.
    mark->Data().SetU8(PageMarkRec::Placement, 0);
    mark->Data().SetI16(PageMarkRec::X, 30000);
    mark->Data().SetI16(PageMarkRec::Y, -40);
    TOnePage one(s);
    one.Place(mark);
    EXPECT_EQ(mark->Data().I16(PageMarkRec::X), one.ctx.PageWidth8 - mark->Data().U16(PageMarkRec::Width));
    // A slightly negative position is kept as it is. Only the X of 30000, past the page's right
    // edge, is changed.
    EXPECT_EQ(mark->Data().I16(PageMarkRec::Y), -40);
}

// A page number at the right margin moves to the right margin of the page
// turned to landscape: the turn is a change of the page's size.
TEST(PageMarks, AMarkAtTheRightMarginFollowsThePageToLandscape) {
    PageScore s;
    s.AddPart();
    TQVPage& page = *s.score.Page();
    auto* mark = static_cast<TQVPageMark*>(CreateItem(itPageMark, &s.score));
    mark->Data().SetU8(PageMarkRec::FontSize, 10);
    mark->Data().SetU8(PageMarkRec::Placement, 3 | 1 << 2);
    // Each call builds a new page frame, so the width is that of the page as it is then turned.
    // The pair is the mark's right end and the right margin it should meet.
    auto rightEnd = [&] {
        TOnePage one(s);
        one.Place(mark);
        return std::pair<int, int>(mark->Data().I16(PageMarkRec::X) + mark->Data().U16(PageMarkRec::Width),
                                   one.ctx.PageWidth8 - page.GetPixelRightMargin() * 8);
    };
    const auto portrait = rightEnd();
    EXPECT_EQ(portrait.first, portrait.second);
    // The flag is cleared so that SetOrientation itself has to raise it. Otherwise the mark,
    // placed by the first call, would stay at its portrait position.
    page.SetSizeChanged(false);
    page.SetOrientation(TQVPrinterOrientation::poLandscape);
    const auto landscape = rightEnd();
    // Makes sure the margin really moved. If both orientations had the same one, the last check
    // would hold even for a mark that never moved.
    EXPECT_NE(landscape.second, portrait.second) << "the turned page's right margin";
    EXPECT_EQ(landscape.first, landscape.second);
}

TEST(PageMarks, InABookAMarkOnEveryPageKeepsItsSideFromLayoutToLayout) {
    PageScore s(3);
    PagesOfOneMeasure(s);
    // This must follow PagesOfOneMeasure, which sets a page size of its own.
    s.PageSize(4200, 2970); // two A4 pages side by side
    TQVPage& page = *s.score.Page();
    page.Data().SetExtended(PageRec::LeftMargin, 150);
    page.Data().SetExtended(PageRec::RightMargin, 250);
    page.Data().SetU8(PageRec::Book, 1);
    auto* mark = static_cast<TQVPageMark*>(CreateItem(itPageMark, &s.score));
    mark->Data().SetU8(PageMarkRec::FontSize, 10);
    mark->Data().SetU8(PageMarkRec::Placement, 1 | 1 << 2);
    page.SetSizeChanged(true);
    for (int layout = 0; layout < 3; ++layout) {
        s.Layout(); // the size is no longer changed after the first
        SCOPED_TRACE(layout);
        ASSERT_EQ(s.PageCount(), 3);
        // The layout clears the flag itself, so the second and third rounds run with a mark
        // already placed.
        EXPECT_FALSE(page.SizeChanged());
        const int32_t w = mark->Data().U16(PageMarkRec::Width);
        const int32_t W = page.GetPixelWidth() * 8;
        const int32_t left = page.GetPixelLeftMargin() * 8 - 24;
        const int32_t right = W - page.GetPixelRightMargin() * 8 - w - 24;
        // One mark serves three pages but stores a single X, so its side has to be chosen anew for
        // each page even when it counts as placed. Indexes 0 and 2 take the left margin, index 1
        // the right.
        for (int p = 0; p < 3; ++p) {
            const auto items = ItemsOn(s, p, mark);
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0]->Rect.Left, p % 2 == 0 ? left : right) << p;
            EXPECT_EQ(items[0]->Text, std::to_string(p + 1));
        }
    }
}

// --- texts -------------------------------------------------------------------------------------

TEST(PageTexts, AlignedTextsHangFromAMargin) {
    struct Case {
        uint8_t Nibble;
        uint16_t Width;
        uint16_t Anchor;
        TQVCalcRect Rect;
    };
    // Aligned texts have rectangles relative to their anchor, so the stored X of 1000 does not
    // show in them: 1 runs from 0 to 800, 2 from -400 to 400, 3 from -800 to 0. Half of 801 is cut
    // to 400, so that rectangle is 800 wide. Values 0 and 5 do not align and keep the stored X.
    // The Y of 300 stays in all cases.
    const Case cases[] = {
        {1, 800, 0x3001, {0, 300, 800, 500}},     {2, 800, 0x4001, {-400, 300, 400, 500}},
        {2, 801, 0x4001, {-400, 300, 400, 500}},  {3, 800, 0x5001, {-800, 300, 0, 500}},
        {0, 800, 0x0A01, {1000, 300, 1800, 500}}, {5, 800, 0x0A01, {1000, 300, 1800, 500}},
    };
    for (const Case& c : cases) {
        PageScore s;
        s.AddPart();
        TOnePage one(s);
        TQVText* text = NewText(&s.score, 1);
        text->Data().SetI16(TextRec::X, 1000);
        text->Data().SetI16(TextRec::Y, 300);
        text->Data().SetU16(TextRec::Width, c.Width);
        text->Data().SetU16(TextRec::Height, 200);
        // The alignment takes the upper four bits of the field.
        text->Data().SetU8(TextRec::Placement, static_cast<uint8_t>(c.Nibble << 4));
        const TQVCalcItem& item = one.Place(text);
        EXPECT_EQ(item.Anchor, c.Anchor) << int(c.Nibble);
        EXPECT_EQ(item.Rect, c.Rect) << int(c.Nibble) << " width " << c.Width;
    }
}

TEST(PageTexts, MeasuredTextsKeepTheirSizeAndTurnedOnesTheirTurnedBox) {
    PageScore s;
    s.AddPart();
    s.PageSize(2100, 2970);
    TOnePage one(s);
    TQVText* flat = NewText(&s.score, 1, {"Allegro", "ma non troppo"});
    TQVText* turned = NewText(&s.score, 1, {"Allegro", "ma non troppo"});
    for (TQVText* t : {flat, turned}) {
        t->Data().SetI16(TextRec::X, 2000);
        t->Data().SetI16(TextRec::Y, 3000);
    }
    turned->Data().SetU16(TextRec::Angle, 90);
    const TQVCalcItem& a = one.Place(flat);
    // The text had no stored size, so Place measured it and wrote the result to the record.
    const int32_t w = flat->Data().U16(TextRec::Width), h = flat->Data().U16(TextRec::Height);
    // More than 64 shows that the width comes from the words and not from the least width a text
    // box gets.
    ASSERT_GT(w, 64);
    ASSERT_GT(h, 0);
    EXPECT_EQ(a.Rect, (TQVCalcRect{2000, 3000, 2000 + w, 3000 + h}));
    // Turned upwards about its top-left corner; the turned text keeps no size.
    const TQVCalcItem& b = one.Place(turned);
    // The lines' length becomes the height of the box and runs upwards from Y. A text 500 long and
    // 100 high would fill 2000 to 2100 across and 2500 to 3000 down.
    EXPECT_EQ(b.Rect, (TQVCalcRect{2000, 3000 - w, 2000 + h, 3000}));
    // Rect2 holds the turned box relative to the text's corner, so its top is the negative length.
    EXPECT_EQ(b.Rect2.Top, -w);
    EXPECT_EQ(turned->Data().U16(TextRec::Width), 0);
    // A text without lines is an empty box a default line high.
    TQVText* empty = NewText(&s.score, 1, {});
    one.Place(empty);
    EXPECT_GT(empty->Data().U16(TextRec::Width), 0);
    EXPECT_EQ(empty->Data().U16(TextRec::Height), 128);
}

TEST(PageTexts, FormattedRunsFollowEachOtherLineByLine) {
    PageScore s;
    s.AddPart();
    TOnePage one(s);
    TQVText* text = NewText(&s.score, 1, {"<b>Big</b> small<br>x"});
    text->Data().SetI16(TextRec::X, 100);
    text->Data().SetI16(TextRec::Y, 200);
    // The runs are built from the tokens, so Tokenize comes first, and both come before Place,
    // which gives the runs their offsets and sizes.
    text->Tokenize();
    text->BuildRuns();
    ASSERT_TRUE(text->HasRuns());
    const TQVCalcItem& item = one.Place(text);
    const auto& runs = text->Runs();
    // The outer index is the line and the inner one the run within it. The break tag starts the
    // second line, and the end of the bold part splits the first into two runs.
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0].size(), 2u);
    ASSERT_EQ(runs[1].size(), 1u);
    const TQVTextRun &big = runs[0][0], &small = runs[0][1], &x = runs[1][0];
    EXPECT_EQ(big.OffsetX, 0);
    EXPECT_GT(big.Width, 0);
    EXPECT_EQ(small.OffsetX, big.Width);
    EXPECT_EQ(big.OffsetY, 0);
    EXPECT_EQ(small.OffsetY, 0);
    EXPECT_GT(big.Height, 0);
    // The runs of a line share one height, and the next line's offset is built on it.
    EXPECT_EQ(small.Height, big.Height);
    EXPECT_EQ(x.OffsetX, 0);
    EXPECT_EQ(x.OffsetY, big.Height);
    // The box is as wide as its widest line, here the first, but at least 64.
    const int32_t width = std::max<int32_t>(64, static_cast<int32_t>(small.OffsetX + small.Width));
    const int32_t height = static_cast<int32_t>(big.Height + x.Height);
    EXPECT_EQ(text->Data().U16(TextRec::Width), width);
    EXPECT_EQ(text->Data().U16(TextRec::Height), height);
    EXPECT_EQ(item.Rect, (TQVCalcRect{100, 200, 100 + width, 200 + height}));
}

TEST(PageTexts, TheLinkTextIsWhatTheScoresHandlerMakesOfIt) {
    PageScore s;
    s.AddPart();
    TOnePage one(s);
    TQVText* text = NewText(&s.score, 1);
    text->SecondText = "page:3";
    // Without a handler the link text goes into the item unchanged. The item's text comes from
    // SecondText, not from the text's lines.
    EXPECT_EQ(one.Place(text).Text, "page:3");
    // The handler is set between two placements of the same object, so the second check shows that
    // the link is worked out again on each placement.
    s.score.OnParceLink = [](TQVObject*, const std::string& link) { return "[" + link + "]"; };
    EXPECT_EQ(one.Place(text).Text, "[page:3]");
}

// --- kept on the page ------------------------------------------------------------------------

TEST(PageObjectGeometry, ObjectsAreKeptWhereTheyCanBeReached) {
    PageScore s;
    s.AddPart();
    s.PageSize(2100, 2970);
    TOnePage one(s);
    const int32_t W = one.ctx.PageWidth8, H = one.ctx.PageHeight8;
    struct Case {
        uint8_t Type;
        int32_t Width, Height; // stored size
        int32_t X, Y;
        int32_t KeptX, KeptY;
    };
    // Most objects may lie just outside the page, touching its edge: a text 800 wide goes from
    // -2000 to -800, and one at exactly W stays. Past W it is pulled back inside, to W - 800. A
    // width of 65535 would need a position below -32768 and stops there. An embedded object wider
    // than the page starts at 0, so its left edge takes precedence.
    const Case cases[] = {
        {itText, 800, 200, -2000, -1000, -800, -200},
        {itText, 800, 200, W + 10, H + 10, W - 800, H - 200},
        {itText, 800, 200, W, H, W, H},
        {itText, 800, 200, -800, -200, -800, -200},
        // Never past what 16 bits hold.
        {itText, 65535, 200, 32767, 0, -32768, 0},
        {itRectangle, 400, 300, -500, 20, -400, 20},
        {itEllipse, 400, 300, 20, H + 1, 20, H - 300},
        {itImage, 400, 300, W + 1, -301, W - 400, -300},
        {itPolyline, 600, 200, W + 1, 0, W - 600, 0},
        // Embedded objects lie wholly on the page.
        {itOleObject, 400, 300, -10, H, 0, H - 300},
        {itOleObject, 400, 300, W - 100, 5, W - 400, 5},
        {itOleObject, 40000, 300, 100, 5, 0, 5},
        {itChordFrame, 0, 0, -5, -7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.Type) << " at " << c.X << "," << c.Y);
        TQVItem* object = CreateItem(c.Type, &s.score);
        TQVRecord& d = object->Data();
        const TQVViewStyle vs = TQVViewStyle::vsComposition;
        // These take the position read back from the object, since the correction has to reach the
        // stored position and not just the item.
        int32_t x = 0, y = 0;
        switch (c.Type) {
        case itText: {
            auto* text = static_cast<TQVText*>(object);
            // Sizes are unsigned and positions signed 16-bit values, so 65535 is a valid width
            // while positions end at 32767.
            d.SetU16(TextRec::Width, static_cast<uint16_t>(c.Width));
            d.SetU16(TextRec::Height, static_cast<uint16_t>(c.Height));
            text->SetX(vs, static_cast<int16_t>(c.X));
            text->SetY(vs, static_cast<int16_t>(c.Y));
            one.Place(object);
            x = text->GetX(vs), y = text->GetY(vs);
            break;
        }
        case itOleObject: {
            auto* ole = static_cast<TQVOleObject*>(object);
            d.SetU16(OleRec::Width, static_cast<uint16_t>(c.Width));
            d.SetU16(OleRec::Height, static_cast<uint16_t>(c.Height));
            ole->SetX(vs, static_cast<int16_t>(c.X));
            ole->SetY(vs, static_cast<int16_t>(c.Y));
            const TQVCalcItem& item = one.Place(object);
            x = ole->GetX(vs), y = ole->GetY(vs);
            EXPECT_EQ(item.Rect, (TQVCalcRect{x - 24, y - 24, x + c.Width + 24, y + c.Height + 24}));
            break;
        }
        case itImage: {
            auto* image = static_cast<TQVImage*>(object);
            d.SetU16(ImageRec::Width, static_cast<uint16_t>(c.Width));
            d.SetU16(ImageRec::Height, static_cast<uint16_t>(c.Height));
            image->SetX(vs, static_cast<int16_t>(c.X));
            image->SetY(vs, static_cast<int16_t>(c.Y));
            one.Place(object);
            x = image->GetX(vs), y = image->GetY(vs);
            break;
        }
        case itPolyline: {
            auto* polyline = static_cast<TQVPolyline*>(object);
            // The points must exist before one of them can be set.
            polyline->SetPointCount(3);
            polyline->SetPointX(1, vs, 300);
            polyline->SetWidth(vs, static_cast<uint16_t>(c.Width));
            polyline->SetHeight(vs, static_cast<uint16_t>(c.Height));
            polyline->SetX(vs, static_cast<int16_t>(c.X));
            polyline->SetY(vs, static_cast<int16_t>(c.Y));
            one.Place(object);
            x = polyline->GetX(vs), y = polyline->GetY(vs);
            // The points are kept from the box's corner: they move with it.
            EXPECT_EQ(polyline->GetPointX(1, vs), 300);
            break;
        }
        case itChordFrame: {
            auto* frame = static_cast<TQVFrame*>(object);
            // A frame has no stored size to fill in, so the zeros in its row of the table are not
            // used.
            frame->SetOffsetX(vs, static_cast<int16_t>(c.X));
            frame->SetOffsetY(vs, static_cast<int16_t>(c.Y));
            one.Place(object);
            x = frame->GetOffsetX(vs), y = frame->GetOffsetY(vs);
            break;
        }
        default: {
            // The rectangle and the ellipse share one class and one record layout, so one branch
            // serves both.
            auto* figure = static_cast<TQVBoxItem*>(object);
            d.SetU16(RectRec::Width, static_cast<uint16_t>(c.Width));
            d.SetU16(RectRec::Height, static_cast<uint16_t>(c.Height));
            figure->SetX(vs, static_cast<int16_t>(c.X));
            figure->SetY(vs, static_cast<int16_t>(c.Y));
            const TQVCalcItem& item = one.Place(object);
            x = figure->GetX(vs), y = figure->GetY(vs);
            EXPECT_EQ(item.Rect, (TQVCalcRect{x - 24, y - 24, x + c.Width + 24, y + c.Height + 24}));
            break;
        }
        }
        EXPECT_EQ(x, c.KeptX);
        EXPECT_EQ(y, c.KeptY);
        delete object;
    }
}

TEST(PageObjectGeometry, AnArcsRadialPointsMoveWithItsBox) {
    PageScore s;
    s.AddPart();
    TOnePage one(s);
    auto* arc = static_cast<TQVArc*>(CreateItem(itPie, &s.score));
    TQVRecord& d = arc->Data();
    d.SetU16(ArcRec::Width, 400);
    d.SetU16(ArcRec::Height, 200);
    arc->SetX(TQVViewStyle::vsComposition, -1000);
    arc->SetY(TQVViewStyle::vsComposition, 100);
    // Both points are stored in page coordinates, unlike a polyline's points, so they have to be
    // shifted along with the box.
    d.SetI16(ArcRec::StartX, -1000);
    d.SetI16(ArcRec::StartY, 0);  // above the box
    d.SetI16(ArcRec::EndX, -500); // right of the box
    d.SetI16(ArcRec::EndY, 150);
    // The box is 400 wide, so X goes from -1000 to -400, a shift of 600, which takes the points' X
    // from -1000 to -400 and from -500 to 100. Y is on the page and nothing shifts there. Rect2 is
    // the box alone grown by 24; Rect also takes in the points, which moves its right side to 124
    // and its top to -24.
    const TQVCalcItem& item = one.Place(arc);
    EXPECT_EQ(arc->GetX(TQVViewStyle::vsComposition), -400);
    EXPECT_EQ(d.I16(ArcRec::StartX), -400);
    EXPECT_EQ(d.I16(ArcRec::EndX), 100);
    EXPECT_EQ(d.I16(ArcRec::StartY), 0);
    EXPECT_EQ(item.Rect2, (TQVCalcRect{-424, 76, 24, 324}));
    EXPECT_EQ(item.Rect, (TQVCalcRect{-424, -24, 124, 324}));
}

TEST(PageObjectGeometry, LinesPicturesAndEmptyObjects) {
    PageScore s;
    s.AddPart();
    TOnePage one(s);
    const TQVViewStyle vs = TQVViewStyle::vsComposition;
    // A line from right to left and bottom to top, its box in order.
    auto* line = static_cast<TQVLine*>(CreateItem(itLine, &s.score));
    line->SetX1(vs, 900);
    line->SetY1(vs, 700);
    line->SetX2(vs, 100);
    line->SetY2(vs, 300);
    // A line's rectangle grows by 40 on each side, not by 24 as a box does: 100 to 900 becomes 60
    // to 940, and 300 to 700 becomes 260 to 740.
    EXPECT_EQ(one.Place(line).Rect, (TQVCalcRect{60, 260, 940, 740}));
    // A picture without an image and without a size.
    auto* image = static_cast<TQVImage*>(CreateItem(itImage, &s.score));
    image->SetX(vs, 50);
    image->SetY(vs, 60);
    // With no size the rectangle is just the position grown by 24 on each side, so it still has an
    // area.
    EXPECT_EQ(one.Place(image).Rect, (TQVCalcRect{26, 36, 74, 84}));
    EXPECT_EQ(image->Data().U16(ImageRec::Width), 0);
    // A polyline without points.
    auto* polyline = static_cast<TQVPolyline*>(CreateItem(itCurve, &s.score));
    EXPECT_EQ(polyline->PointCount(), 0);
    // The empty polyline is taken as a single point at its position of 0, 0.
    EXPECT_EQ(one.Place(polyline).Rect, (TQVCalcRect{-24, -24, 24, 24}));
    // A page mark of size 0 is measured at 8 points.
    auto* mark = static_cast<TQVPageMark*>(CreateItem(itPageMark, &s.score));
    one.Place(mark);
    EXPECT_GT(mark->Data().U16(PageMarkRec::Width), 0);
}

// --- chord frames --------------------------------------------------------------------------------

TEST(PageObjectGeometry, ChordFramesAreMeasuredAsTheyAreDrawn) {
    struct Case {
        TQVFrameOrientation Orientation;
        uint8_t Strings, Rows, FirstFret, Size;
        // Set for the orientations top and bottom, whose strings are counted across the width. For
        // left and right they are counted down the height.
        bool Upright;
        double SizePercent;
    };
    // Six strings and five rows upright without a number are 6 * 48 = 288 wide and 5 * 48 + 96 =
    // 336 high, so the rectangle is 76, 176, 412, 560. A frame without strings and rows still has
    // the 96 of its edge. A size of 0 stands for 100 percent.
    const Case cases[] = {
        {TQVFrameOrientation::foTop, 6, 5, 0, 0, true, 100},
        {TQVFrameOrientation::foTop, 6, 4, 2, 80, true, 80},
        {TQVFrameOrientation::foBottom, 4, 5, 0, 0, true, 100},
        {TQVFrameOrientation::foLeft, 6, 5, 0, 0, false, 100},
        {TQVFrameOrientation::foRight, 6, 5, 4, 120, false, 120},
        {TQVFrameOrientation::foTop, 0, 0, 0, 0, true, 100},
        {TQVFrameOrientation::foLeft, 0, 5, 1, 0, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << int(c.Orientation) << " strings "
                                        << int(c.Strings) << " first fret " << int(c.FirstFret));
        PageScore s;
        s.AddPart();
        s.score.FrameOrientation = c.Orientation;
        TOnePage one(s);
        auto* frame = static_cast<TQVFrame*>(CreateItem(itChordFrame, &s.score));
        frame->SetStringCount(c.Strings);
        frame->SetFretRowCount(c.Rows);
        frame->Data().SetU8(FrameRec::FirstFret, c.FirstFret);
        frame->Data().SetU8(FrameRec::SizePercent, c.Size);
        frame->SetOffsetX(TQVViewStyle::vsComposition, 100);
        frame->SetOffsetY(TQVViewStyle::vsComposition, 200);
        const TQVCalcItem& item = one.Place(frame);

        // The roman number of the first fret shown, in the frame font at 8 points.
        TQVMeasureCanvas& canvas = s.Engine().MeasureCanvas();
        // The expected size is measured on the engine's own canvas, so it follows the fonts of the
        // machine the test runs on. The font is set after Place, which may leave another one
        // selected.
        canvas.SetFontName(s.score.TextFonts()[12].Name);
        canvas.SetFontStyle(0);
        canvas.SetFontSize(8);
        const bool numbered = c.FirstFret != 0;
        // The extent along the rows is 48 for each row plus an edge, which is 80 when a fret
        // number is shown and 96 when not.
        const int32_t across = c.Rows * 48 + (numbered ? 80 : 96);
        int32_t width = 0, height = 0;
        if (c.Upright) {
            // The stored first fret is one less than the number shown: 2 is labelled III. The
            // label widens the frame by its text width in pixels, times 8, while six strings still
            // add 6 * 6 * 8 = 288.
            width = numbered ? (canvas.TextWidth(IntToRoman(c.FirstFret + 1)) + c.Strings * 6) * 8
                             : c.Strings * 48;
            height = across;
        } else {
            width = across;
            // Lying down, the label stands above or below the strings, so it adds its text height
            // instead of its width.
            height = numbered ? (canvas.TextHeight() + c.Strings * 6) * 8 : c.Strings * 48;
        }
        EXPECT_EQ(item.Rect, (TQVCalcRect{76, 176, 100 + width + 24, 200 + height + 24}));
        // The percentage is only handed on in the item. The rectangle above is not scaled by it,
        // so the frame at 80 percent is checked against its full size.
        EXPECT_EQ(item.SizePercent, c.SizePercent);
    }
}

} // namespace
