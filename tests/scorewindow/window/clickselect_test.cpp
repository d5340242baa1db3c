// Selection with the mouse: clicks with their modifiers, cycling through
// overlapping items, measure areas and the play range, the rubber band, the
// hit rules of voltas, brackets and lines, double clicks and the item under
// the insertion tool. Every point is taken from the laid-out items.
#include <gtest/gtest.h>

#include "layout/layoutrecords.h"
#include "model/graphics.h"
#include "model/item.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "platform/base/exception.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// A score in a window whose pages have been drawn once (the drawing gives
// the staff rows their pixel sizes, which the item rectangles read).
struct Drawn : WindowFixture {
    // Bound to the fixture's window once the base class has built it, so the constructor body and
    // the tests can use it directly.
    TQVWindow& w;
    explicit Drawn(const std::string& name = "systems") : WindowFixture(name), w(*window) {
        // The view is invalidated first so that RenderPending has pages to draw. Without that pass
        // the item rectangles would read row sizes that drawing has not set yet.
        w.InvalidateView();
        w.RenderPending();
    }

    // Returns borrowed pointers in list order; the column layout keeps ownership.
    std::vector<TQVCalcItem*> Items(int column) {
        std::vector<TQVCalcItem*> items;
        TQVColumnLayout& c = *score.GetPiece(0)->GetColumnLayout(column);
        // ItemCount, not the size of the container, says how many entries are in use. PageObject
        // relies on the same rule for the page list.
        for (size_t i = 0; i < c.ItemCount; ++i)
            items.push_back(c.Items[i].get());
        return items;
    }
    // Gives -1 when no part can be found, so such an entry never matches a part asked for in Find.
    static int PartOf(const TQVCalcItem* c) {
        const TQVMeasure* m = c->Item ? c->Item->GetMeasure() : nullptr;
        // An entry may stand for the measure itself instead of something inside it. The cast
        // covers that case, which Area needs to tell the parts apart.
        if (!m) m = c->Item ? dynamic_cast<const TQVMeasure*>(c->Item) : nullptr;
        return m && m->Part() ? m->Part()->PartIndex() : -1;
    }
    // The first entry of a kind (and item type, tick and part when given).
    TQVCalcItem* Find(int column, uint8_t kind, int type = -1, int tick = -1, int part = -1) {
        // A negative argument switches its filter off, so 0 remains a real value: Note(0, 0) asks
        // for tick 0 and does not mean any tick. Asking for a type also drops entries without an
        // item.
        for (TQVCalcItem* c : Items(column)) {
            if (c->Kind != kind) continue;
            if (type >= 0 && (!c->Item || c->Item->ItemType() != type)) continue;
            if (tick >= 0 && c->Tick != tick) continue;
            if (part >= 0 && PartOf(c) != part) continue;
            return c;
        }
        // Callers that pass the result straight to Centre or Rect need an entry to exist; the less
        // certain ones assert on it first.
        return nullptr;
    }
    // In a chord this is the note that comes first in the column's list.
    TQVCalcItem* Note(int column, int tick, int part = 0) {
        return Find(column, CalcKind::Element, itNote, tick, part);
    }
    TQVCalcItem* Area(int column, int part = 0) {
        return Find(column, CalcKind::MeasureHandle, -1, -1, part);
    }

    // Client pixels with Left <= Right and Top <= Bottom. The scans in FreeAreaPoint and OnlyUnder
    // count upwards and would find nothing in a flipped rectangle.
    TQVPixelRect Rect(const TQVCalcItem* c) {
        return TQVWindow::NormalizeRect(w.CalcItemRect(*c, c->Rect, true));
    }
    // Integer halves: edges 10 and 15 give 12.
    QPoint Centre(const TQVCalcItem* c) {
        const TQVPixelRect r = Rect(c);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // A point of the page's paper away from every item.
    QPoint Paper(int page = 0) {
        // The point lies 5 pixels in from the page's top left corner, so it is free only while the
        // layout leaves that corner empty.
        const TQVPagePlace* p = w.PagePlace(page);
        const TQVPixelRect r = w.DocumentToClientRect({p->Left, p->Top, p->Right, p->Bottom});
        return {r.Left + 5, r.Top + 5};
    }
    // A point of a measure area that no other item covers.
    QPoint FreeAreaPoint(const TQVCalcItem* area) {
        const TQVPixelRect a = Rect(area);
        // Scans downwards in strips from left to right, inside the edges of the area, and takes
        // the first free point.
        for (int x = a.Left + 1; x < a.Right; ++x)
            for (int y = a.Top + 1; y < a.Bottom; ++y) {
                bool free = true;
                // Only the area's own column is searched. Other measure areas are skipped, as they
                // are not what hides this one.
                for (TQVCalcItem* c : Items(area->Column()->Index)) {
                    if (c == area || c->Kind == CalcKind::MeasureHandle) continue;
                    const TQVPixelRect r = Rect(c);
                    // The margin is wider than the drawn box, to stay clear of near hits: an item
                    // at x 20 to 30 and y 40 to 50 blocks x 19 to 31 and y 35 to 55.
                    if (x >= r.Left - 1 && x <= r.Right + 1 && y >= r.Top - 5 && y <= r.Bottom + 5)
                        free = false;
                }
                if (free) return {x, y};
            }
        // With no free point the result is a default QPoint, (0, 0), and no failure is reported
        // here.
        return {};
    }

    // A point under two items and under no other item but measure areas.
    QPoint OnlyUnder(const TQVCalcItem* a, const TQVCalcItem* b) {
        const TQVPixelRect ra = Rect(a), rb = Rect(b);
        // Right and Bottom are outside, which matches the bounds of the loops below.
        auto holds = [](const TQVPixelRect& r, int x, int y) {
            return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
        };
        const int columns = static_cast<int>(score.GetPiece(0)->ColumnLayouts().size());
        // Walks the intersection of the two rectangles. Passing the same item twice therefore
        // finds a point under that item alone, as the beam case does.
        for (int x = std::max(ra.Left, rb.Left); x < std::min(ra.Right, rb.Right); ++x)
            for (int y = std::max(ra.Top, rb.Top); y < std::min(ra.Bottom, rb.Bottom); ++y) {
                bool alone = true;
                // Items can reach into neighbouring columns, so all columns with a System are
                // checked, not just those of the two items. Objects in the page's own list are not
                // looked at.
                for (int col = 0; col < columns && alone; ++col)
                    if (score.GetPiece(0)->GetColumnLayout(col)->System)
                        for (TQVCalcItem* c : Items(col))
                            if (c != a && c != b && c->Kind != CalcKind::MeasureHandle &&
                                holds(Rect(c), x, y))
                                alone = false;
                if (alone) return {x, y};
            }
        // The failure does not stop the test; the caller goes on with the point (0, 0).
        ADD_FAILURE() << "no point under the two items alone";
        return {};
    }

    // The mouse handler's press: plain, Ctrl, Shift, Alt.
    bool Plain(QPoint p) { return w.ClickSelect(p, true, true, false, false, false); }
    // Differs from Plain in the second flag alone. With it off, other selected items stay and a
    // click on a selected item removes it.
    bool Ctrl(QPoint p) { return w.ClickSelect(p, true, false, false, false, false); }
    // Keeps Plain's second flag and adds the fourth, which asks for the range from the anchor.
    bool Shift(QPoint p) { return w.ClickSelect(p, true, true, false, true, false); }
    // The second flag is off, so a miss keeps the selection; the third asks for the like items.
    bool Alt(QPoint p) { return w.ClickSelect(p, true, false, true, false, false); }
    // The release without a drag selects the next overlapping item alone.
    void Release() {
        // ClickSelect leaves the field null when there is nothing to cycle to, and the release
        // then changes nothing.
        if (!w.FNextClickItem) return;
        // Copied before clearing, so the target is still known whatever ClearSelection does to the
        // field.
        TQVCalcItem* next = w.FNextClickItem;
        w.ClearSelection(false);
        w.SelectItem(next, true);
        w.FNextClickItem = nullptr;
    }
};

// A free object placed on the first page for the duration of a test.
struct PageObject {
    TQVCalcPage* Page;
    // Owned here, while the layout entry holds a bare pointer to it. The destructor body removes
    // that entry before this member is destroyed.
    std::unique_ptr<TQVItem> Item;
    // Owned by the page's list and valid only until this object is destroyed.
    TQVCalcItem* Layout;
    // The rectangle is in eighths of a unit, relative to the page: 80 means 10 units.
    PageObject(Drawn& d, std::unique_ptr<TQVItem> item, const TQVCalcRect& rect) : Item(std::move(item)) {
        Page = LaidOutPage(d.score, 0);
        auto c = std::make_unique<TQVCalcItem>();
        c->Owner = Page;
        c->Flags = CalcFlag::PageItem;
        c->Item = Item.get();
        c->Rect = rect;
        Layout = c.get();
        // The entry goes directly after the ones in use, not at the end of the container, so that
        // the raised ItemCount covers it. Layout was taken before because the move empties c.
        Page->Items.insert(Page->Items.begin() + Page->ItemCount, std::move(c));
        ++Page->ItemCount;
    }
    // Removes the last entry in use, so several objects must go in reverse order of creation, as
    // locals do. With two objects the count goes from n to n + 2, and the second one made is the
    // first removed.
    ~PageObject() {
        // Lowered first: with a count of 5 it becomes 4, which is the index of the last entry in
        // use.
        --Page->ItemCount;
        Page->Items.erase(Page->Items.begin() + Page->ItemCount);
    }
};

// Coordinates are in eighths of a unit and must fit in 16 bits. The callers give the layout
// rectangle matching numbers, so shape and box agree.
std::unique_ptr<TQVLine> MakeLine(int x1, int y1, int x2, int y2) {
    auto line = std::make_unique<TQVLine>(nullptr);
    line->SetType(itLine);
    line->SetX1(TQVViewStyle::vsAll, static_cast<int16_t>(x1));
    line->SetY1(TQVViewStyle::vsAll, static_cast<int16_t>(y1));
    line->SetX2(TQVViewStyle::vsAll, static_cast<int16_t>(x2));
    line->SetY2(TQVViewStyle::vsAll, static_cast<int16_t>(y2));
    return line;
}

// One row of the table: the name shown on failure, the score to load and the steps to run on a
// fresh window.
struct ClickCase {
    const char* Name;
    const char* Score;
    // Must return void, since the ASSERT macros leave it with a plain return. That ends the case
    // but not the loop, whose own checks still run.
    std::function<void(Drawn&)> Run;
};

TEST(ClickSelect, EdgeCases) {
    const ClickCase cases[] = {
        {"a plain click selects alone, again keeps it, Ctrl+click removes it", "systems",
         [](Drawn& d) {
             TQVCalcItem* a = d.Note(0, 128);
             TQVCalcItem* b = d.Note(0, 256);
             // Gives the plain click on the other note something to drop.
             d.w.SelectItem(b, false);
             EXPECT_TRUE(d.Plain(d.Centre(a)));
             EXPECT_TRUE(d.w.IsSelected(a));
             EXPECT_FALSE(d.w.IsSelected(b));
             EXPECT_TRUE(d.Plain(d.Centre(a)));
             EXPECT_TRUE(d.w.IsSelected(a));
             d.Ctrl(d.Centre(b));
             EXPECT_TRUE(d.w.IsSelected(a) && d.w.IsSelected(b));
             EXPECT_TRUE(d.Ctrl(d.Centre(a)));
             EXPECT_FALSE(d.w.IsSelected(a));
             EXPECT_TRUE(d.w.IsSelected(b));
         }},
        {"a click on a note of the selection makes it the clicked one (a slur starts there)", "systems",
         [](Drawn& d) {
             TQVCalcItem* a = d.Note(0, 128);
             TQVCalcItem* b = d.Note(0, 256);
             // Both notes are selected, with b last. Clicking a must then move FLastSelected
             // without dropping b, unlike the case above, where a was not yet selected.
             d.w.SelectItem(a, false);
             d.w.SelectItem(b, false);
             ASSERT_EQ(d.w.FLastSelected, b);
             EXPECT_TRUE(d.Plain(d.Centre(a)));
             EXPECT_EQ(d.w.FLastSelected, a);
             EXPECT_TRUE(d.w.IsSelected(a) && d.w.IsSelected(b));
         }},
        {"Shift+click selects the voice from the anchor across measures", "systems",
         [](Drawn& d) {
             // ClickSelect is called directly, so the cursor and anchor it reads are set by hand.
             // The range runs from measure 0, tick 128 to measure 1, tick 256, both ends included:
             // three notes in each measure.
             d.w.FCursorPart = 0;
             d.w.FClickAnchorMeasure = 0;
             d.w.FClickAnchorTick = 128;
             d.w.FCursorMeasure = 1;
             d.w.FCursorTick = 256;
             d.Shift(d.Centre(d.Note(1, 256)));
             // Just before the anchor; the notes at tick 384 of measure 1 and in the other part
             // are the other limits tested.
             EXPECT_FALSE(d.w.IsSelected(d.Note(0, 0)));
             for (int tick : {128, 256, 384})
                 EXPECT_TRUE(d.w.IsSelected(d.Note(0, tick))) << tick;
             for (int tick : {0, 128, 256})
                 EXPECT_TRUE(d.w.IsSelected(d.Note(1, tick))) << tick;
             EXPECT_FALSE(d.w.IsSelected(d.Note(1, 384)));
             EXPECT_FALSE(d.w.IsSelected(d.Note(0, 256, 1)));
             // Without an anchor only the clicked note.
             d.w.ClearSelection(true);
             // A negative measure means that there is no anchor.
             d.w.FClickAnchorMeasure = -1;
             d.Shift(d.Centre(d.Note(1, 256)));
             EXPECT_FALSE(d.w.IsSelected(d.Note(1, 128)));
         }},
        {"Alt+click selects the like items of the voice in this system only", "systems",
         [](Drawn& d) {
             d.Alt(d.Centre(d.Note(0, 128)));
             // Columns 0 and 1 make up the system of the clicked note; column 2 is already past
             // it.
             for (int col : {0, 1})
                 for (int tick : {0, 128, 256, 384})
                     EXPECT_TRUE(d.w.IsSelected(d.Note(col, tick))) << col << tick;
             EXPECT_FALSE(d.w.IsSelected(d.Note(2, 0)));
             EXPECT_FALSE(d.w.IsSelected(d.Note(0, 0, 1)));
         }},
        {"overlapping items: the topmost first, then the next on release, then the first again",
         "marks-and-texts",
         [](Drawn& d) {
             TQVCalcItem* symbol = d.Find(1, CalcKind::Element, itChordSymbol);
             TQVCalcItem* frame = d.Find(1, CalcKind::Element, itChordFrame);
             ASSERT_TRUE(symbol && frame);
             // No third item may lie here, or the cycle would have another stop and the expected
             // order would not hold.
             const QPoint p = d.OnlyUnder(symbol, frame);
             EXPECT_TRUE(d.Plain(p));
             EXPECT_TRUE(d.w.IsSelected(symbol));
             // The item was not selected before this click, so there is nothing to cycle yet.
             EXPECT_EQ(d.w.FNextClickItem, nullptr);
             EXPECT_TRUE(d.Plain(p));
             EXPECT_EQ(d.w.FNextClickItem, frame);
             EXPECT_TRUE(d.w.IsSelected(symbol)); // nothing changes before the release
             d.Release();
             EXPECT_TRUE(d.w.IsSelected(frame));
             EXPECT_FALSE(d.w.IsSelected(symbol));
             d.Plain(p);
             // From the second item the cycle wraps back to the first.
             EXPECT_EQ(d.w.FNextClickItem, symbol);
         }},
        {"a plain click on empty paper clears, Ctrl or Alt keeps", "systems",
         [](Drawn& d) {
             TQVCalcItem* a = d.Note(0, 128);
             d.w.SelectItem(a, false);
             // The result tells whether something was hit, not whether the selection changed: all
             // three clicks on the paper give false.
             EXPECT_FALSE(d.Ctrl(d.Paper()));
             EXPECT_FALSE(d.Alt(d.Paper()));
             EXPECT_TRUE(d.w.IsSelected(a));
             EXPECT_FALSE(d.Plain(d.Paper()));
             EXPECT_FALSE(d.w.IsSelected(a));
         }},
        {"measure area, then Shift+measure area: the areas between and the play range", "systems",
         [](Drawn& d) {
             // The play range takes its start from the cursor, not from the clicked point, hence
             // the tick of 256 expected below.
             d.w.FCursorPiece = 0;
             d.w.FCursorMeasure = 0;
             d.w.FCursorTick = 256;
             EXPECT_TRUE(d.Plain(d.FreeAreaPoint(d.Area(0))));
             EXPECT_TRUE(d.w.IsSelected(d.Area(0)));
             EXPECT_EQ(d.w.FPlayRange.FromTick, 256);
             EXPECT_EQ(d.w.FPlayRange.ToMeasure, 0);
             // An area beyond the coming range, selected to show that the Shift click drops it.
             d.w.SelectItem(d.Area(4), false);
             d.w.FCursorMeasure = 2;
             d.w.FCursorTick = 128;
             EXPECT_TRUE(d.Shift(d.FreeAreaPoint(d.Area(2))));
             // The range covers the areas of both parts, although the clicks were in part 0.
             for (int col : {0, 1, 2})
                 for (int part : {0, 1})
                     EXPECT_TRUE(d.w.IsSelected(d.Area(col, part))) << col << part;
             EXPECT_FALSE(d.w.IsSelected(d.Area(3)));
             EXPECT_FALSE(d.w.IsSelected(d.Area(4)));
             EXPECT_EQ(d.w.FPlayRangePiece, 0);
             EXPECT_EQ(d.w.FPlayRange.FromMeasure, 0);
             EXPECT_EQ(d.w.FPlayRange.FromTick, 256);
             EXPECT_EQ(d.w.FPlayRange.ToMeasure, 2);
             EXPECT_EQ(d.w.FPlayRange.ToTick, 128);
         }},
        {"a tie is hit where no other item is", "systems",
         [](Drawn& d) {
             TQVCalcItem* tie = d.Find(1, CalcKind::Element, itLiga);
             ASSERT_NE(tie, nullptr);
             const TQVPixelRect r = d.Rect(tie);
             // Near the right end and at half height.
             EXPECT_TRUE(d.Plain({r.Right - 2, (r.Top + r.Bottom) / 2}));
             EXPECT_TRUE(d.w.IsSelected(tie));
             EXPECT_EQ(d.w.FMouseColumnLayout, tie->Column());
         }},
        {"a click on a bar line with Ctrl selects the measure areas of its column", "systems",
         [](Drawn& d) {
             TQVCalcItem* bar = d.Find(1, CalcKind::BarLine);
             // The bar line is not selected yet, so Ctrl adds it, and the areas of both parts in
             // its column come along.
             EXPECT_TRUE(d.Ctrl(d.Centre(bar)));
             EXPECT_TRUE(d.w.IsSelected(bar));
             EXPECT_TRUE(d.w.IsSelected(d.Area(1, 0)) && d.w.IsSelected(d.Area(1, 1)));
             EXPECT_FALSE(d.w.IsSelected(d.Area(0)));
         }},
        {"the mouse context follows the clicked item", "systems",
         [](Drawn& d) {
             // Column, part and tick all differ from 0, so fields left at zero would not pass.
             TQVCalcItem* note = d.Note(2, 256, 1);
             d.Plain(d.Centre(note));
             EXPECT_EQ(d.w.FMouseColumnLayout, note->Column());
             EXPECT_EQ(d.w.FMouseStaffLayout, note->Row);
             EXPECT_EQ(d.w.FMousePart, 1);
             EXPECT_EQ(d.w.FMouseMeasure, 2);
             EXPECT_EQ(d.w.FMouseTick, 256);
             EXPECT_EQ(d.w.FLastSelected, note);
         }},
        {"Ctrl+Alt+click neither removes nor clears", "systems",
         [](Drawn& d) {
             TQVCalcItem* a = d.Note(0, 128);
             TQVCalcItem* b = d.Note(0, 256);
             d.w.SelectItem(a, false);
             // The last flag alone stands for both keys. Ctrl by itself would remove a here.
             EXPECT_TRUE(d.w.ClickSelect(d.Centre(a), true, false, false, false, true));
             EXPECT_TRUE(d.w.ClickSelect(d.Centre(b), true, false, false, false, true));
             EXPECT_TRUE(d.w.IsSelected(a) && d.w.IsSelected(b));
         }},
        {"a mark hidden in the view is hit only where nothing else is", "marks-and-texts",
         [](Drawn& d) {
             TQVCalcItem* staccato = d.Find(0, CalcKind::Element, itStaccato);
             TQVCalcItem* note = d.Note(0, 128);
             ASSERT_TRUE(staccato && note);
             auto* mark = static_cast<TQVMark*>(staccato->Item);
             const TQVViewStyle vs = d.score.GetEffectiveViewStyle();
             // Bit 0x80 is added to the flags of the effective view style and the other bits are
             // kept. The hit rule of this case hangs on that bit.
             mark->SetViewFlags(vs, static_cast<uint8_t>(mark->GetViewFlags(vs) | 0x80));
             EXPECT_TRUE(d.Plain(d.Centre(staccato)));
             EXPECT_TRUE(d.w.IsSelected(staccato));
             // Laid over the note, the note wins.
             staccato->Rect = note->Rect;
             // Anchor and tick are copied along with the rectangle, so that the mark takes the
             // note's place in full.
             staccato->Anchor = note->Anchor;
             staccato->Tick = note->Tick;
             EXPECT_TRUE(d.Plain(d.Centre(note)));
             EXPECT_TRUE(d.w.IsSelected(note));
             EXPECT_FALSE(d.w.IsSelected(staccato));
         }},
        {"a beam selects its first and last notes; a middle stem is not hit", "notation",
         [](Drawn& d) {
             TQVCalcItem* beam = d.Find(0, CalcKind::Beam);
             // With four members, index 1 is neither the first nor the last.
             ASSERT_TRUE(beam && beam->Members.size() == 4);
             TQVCalcItem* first = beam->Members.front();
             TQVCalcItem* middle = beam->Members[1];
             // A point of each stem below the beam and above its head.
             auto onStem = [&](TQVCalcItem* stem) {
                 const TQVPixelRect r = d.Rect(stem);
                 const TQVPixelRect b = d.Rect(beam);
                 // Halfway between the lower of stem top and beam bottom, and the stem's foot,
                 // then 2 pixels up. With a stem from 100 to 140 and a beam bottom of 106 this
                 // gives (106 + 140) / 2 - 2 = 121.
                 return QPoint{r.Left, (std::max(r.Top, b.Bottom) + r.Bottom) / 2 - 2};
             };
             EXPECT_EQ(d.w.GetItemAtPoint(onStem(first)), first->Item);
             EXPECT_NE(d.w.GetItemAtPoint(onStem(middle)), middle->Item);
             EXPECT_TRUE(d.Plain(d.OnlyUnder(beam, beam)));
             EXPECT_TRUE(d.w.IsSelected(beam));
             EXPECT_TRUE(d.w.IsSelected(first));
             EXPECT_TRUE(d.w.IsSelected(beam->Members.back()));
             EXPECT_FALSE(d.w.IsSelected(middle));
         }},
        {"the tool filter leaves out what the tool cannot take", "systems",
         [](Drawn& d) {
             d.w.FToolTarget = 2;
             TQVCalcItem* clef = d.Find(0, CalcKind::Element, itClef);
             // The clef is not taken, but the loop below still expects the click to have fired
             // OnSelectedChanged.
             d.Plain(d.Centre(clef));
             EXPECT_FALSE(d.w.IsSelected(clef));
         }},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new window for every case, so that no selection, cursor or tool setting carries over.
        Drawn d(c.Score);
        int events = 0;
        // Set after the window is drawn, so the count covers the case alone.
        d.w.OnSelectedChanged = [&] { ++events; };
        c.Run(d);
        // Both flags must be down again after each case, whichever way the clicks ended.
        EXPECT_FALSE(d.w.FFollowing);
        EXPECT_FALSE(d.w.FUpdateLocked);
        EXPECT_GT(events, 0);
    }
}

TEST(ClickSelect, FiresOnceAndAlsoWhenSelectingRaises) {
    Drawn d;
    int events = 0;
    d.w.OnSelectedChanged = [&] { ++events; };
    // The click selects eight notes, four in each of two measures, yet one event is expected for
    // the whole click.
    d.Alt(d.Centre(d.Note(0, 128)));
    EXPECT_EQ(events, 1);

    // A page object behind more layout items than a selection takes.
    PageObject object(d, std::make_unique<TQVItem>(nullptr), {800, 800, 1600, 1600});
    // These entries are not in the page's list; they are reached from the item through
    // FirstLayoutItem and then Prev.
    std::vector<std::unique_ptr<TQVCalcItem>> chain;
    for (int i = 0; i < 10005; ++i) {
        auto c = std::make_unique<TQVCalcItem>();
        c->Owner = object.Page;
        c->Flags = CalcFlag::PageItem;
        c->Item = object.Item.get();
        c->Prev = chain.empty() ? nullptr : chain.back().get();
        chain.push_back(std::move(c));
    }
    // The walk starts at the newest entry, whose Prev links lead back through all 10005 to the
    // null of the first.
    object.Item->FirstLayoutItem = chain.back().get();
    events = 0;
    // The error must reach the caller, but the event still fires and both flags are reset on the
    // way out.
    EXPECT_THROW(d.Plain(d.Centre(object.Layout)), EQVError);
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(d.w.FFollowing);
    EXPECT_FALSE(d.w.FUpdateLocked);
    // The rubber band keeps the same promise, which brings the total to two events.
    EXPECT_THROW(d.w.SelectInRect(d.Rect(object.Layout), false), EQVError);
    EXPECT_EQ(events, 2);
    EXPECT_FALSE(d.w.FUpdateLocked);
    // The selection may hold entries of the chain, and the chain is destroyed before the window.
    // Clearing it and cutting the item's link leaves no pointer to freed entries.
    d.w.ClearSelection(true);
    object.Item->FirstLayoutItem = nullptr;
}

TEST(ClickSelect, PageObjectsInFrontAndBehindTheMusic) {
    Drawn d;
    TQVCalcItem* note = d.Note(0, 128);
    const TQVPixelRect n = d.Rect(note);
    auto doc = d.w.ClientToDocument({n.Left, n.Top});
    (void)doc;
    // A rectangle over the note, in eighths of the page.
    const TQVPagePlace* place = d.w.PagePlace(0);
    const TQVPixelRect page =
        d.w.DocumentToClientRect({place->Left, place->Top, place->Right, place->Bottom});
    // Client pixels are made relative to the page, widened by 20 on every side and multiplied by
    // 8, which takes one pixel as one unit. With a note at 120 and the page at 10, the left edge
    // is (120 - 10 - 20) * 8 = 720.
    const TQVCalcRect over{(n.Left - page.Left - 20) * 8, (n.Top - page.Top - 20) * 8,
                           (n.Right - page.Left + 20) * 8, (n.Bottom - page.Top + 20) * 8};
    auto box = std::make_unique<TQVItem>(nullptr);
    PageObject front(d, std::move(box), over);
    // In front: the object wins over the note.
    EXPECT_TRUE(d.Plain(d.Centre(note)));
    EXPECT_TRUE(d.w.IsSelected(front.Layout));
    EXPECT_FALSE(d.w.IsSelected(note));
    EXPECT_EQ(d.w.GetItemAtPoint(d.Centre(note)), front.Item.get());

    // Behind: the note wins; beside the note the object is hit, and a
    // plain click on it when selected lets the click through and clears.
    auto rect = std::make_unique<TQVRectangle>(nullptr);
    rect->SetType(itRectangle);
    // This flag puts the rectangle behind the music; the plain item above has no such setting and
    // lies in front.
    rect->Data().SetU8(RectRec::DrawFlags, 1);
    PageObject behind(d, std::move(rect), over);
    // The front object is shrunk to nothing instead of removed, because page objects must leave
    // the list in reverse order.
    front.Layout->Rect = {0, 0, 0, 0};
    d.w.ClearSelection(true);
    EXPECT_TRUE(d.Plain(d.Centre(note)));
    EXPECT_TRUE(d.w.IsSelected(note));
    EXPECT_FALSE(d.w.IsSelected(behind.Layout));
    EXPECT_EQ(d.w.GetItemAtPoint(d.Centre(note)), note->Item);
    // Ten pixels outside the note but within the margin of 20, so the object alone covers it.
    const QPoint beside{n.Left - 10, n.Top - 10};
    EXPECT_TRUE(d.Plain(beside));
    EXPECT_TRUE(d.w.IsSelected(behind.Layout));
    EXPECT_FALSE(d.w.IsSelected(note));
    // The object is selected now, so the click passes through it, finds nothing beneath and clears
    // like a click on paper.
    d.Plain(beside);
    EXPECT_FALSE(d.w.IsSelected(behind.Layout));
    // GetItemAtPoint reports no item here, although the first click on this point selected the
    // object.
    EXPECT_EQ(d.w.GetItemAtPoint(beside), nullptr);
}

TEST(ClickSelect, LinesBracketsAndVoltasAreHitAlongTheirShape) {
    Drawn d("marks-and-texts");
    const int unit = d.w.UnitsToPixels(1);
    // The pixel offsets below are read as units, which holds only at this scale.
    ASSERT_EQ(unit, 1);
    // A line object from (10, 10) to (110, 110) units on the page.
    PageObject line(d, MakeLine(80, 80, 880, 880), {80, 80, 880, 880});
    const QPoint start = d.w.CalcItemClientPoint(*line.Layout, {80, 80}, 0);
    // Equal steps in x and y stay on the line, which runs at 45 degrees.
    const QPoint onLine{start.x() + 50, start.y() + 50};
    // Off the line by 5 and by 7 units across it (to the right).
    EXPECT_TRUE(d.w.HitTestLine(line.Layout, {onLine.x() + 5 * 1414 / 1000, onLine.y()}, 0));
    // A sideways step of 10 is 10 / 1.414, about 7.07 across the line, and misses. The step above
    // is 5 * 1414 / 1000 = 7 in whole pixels, about 4.95 across, and hits.
    EXPECT_FALSE(d.w.HitTestLine(line.Layout, {onLine.x() + 10, onLine.y()}, 0));
    EXPECT_TRUE(d.Plain(onLine));
    EXPECT_TRUE(d.w.IsSelected(line.Layout));
    d.w.ClearSelection(true);
    EXPECT_FALSE(d.Plain({start.x() + 80, start.y() + 10})); // inside its box, far from the line
    EXPECT_FALSE(d.w.IsSelected(line.Layout));
    // A line of no length is always hit.
    PageObject dot(d, MakeLine(40, 40, 40, 40), {40, 40, 48, 48});
    EXPECT_TRUE(d.w.HitTestLine(dot.Layout, {0, 0}, 0));

    // The tuplet's bracket: within 8 units of its line.
    TQVCalcItem* tuplet = d.Find(1, CalcKind::Element, itTuplet);
    ASSERT_NE(tuplet, nullptr);
    // The bracket is measured against Rect2, not against the entry's main rectangle.
    const TQVPixelRect b = d.w.CalcItemClientRect(*tuplet, tuplet->Rect2, 0);
    const QPoint mid{(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
    EXPECT_TRUE(d.w.HitTestBracket(tuplet, {mid.x(), mid.y() + 7}));
    EXPECT_FALSE(d.w.HitTestBracket(tuplet, {mid.x(), mid.y() + 9}));

    // A volta: its top strip of 8 units and its right hook of 2.
    TQVCalcItem* volta = d.Find(1, CalcKind::Element, itVolta);
    ASSERT_NE(volta, nullptr);
    volta->Rect = {0, -400, 0, -80}; // 40 units high, over the column
    const TQVPixelRect v = d.Rect(volta);
    // The hook is probed 20 pixels below the top, which must still lie inside the volta.
    ASSERT_GT(v.Bottom - v.Top, 20);
    const int x = (v.Left + v.Right) / 2;
    EXPECT_EQ(d.w.GetItemAtPoint({x, v.Top + 7}), volta->Item);
    EXPECT_NE(d.w.GetItemAtPoint({x, v.Top + 9}), volta->Item);
    // Well below the top strip, so only the hook can answer: 2 pixels from the right edge hits, 3
    // misses.
    EXPECT_EQ(d.w.GetItemAtPoint({v.Right - 2, v.Top + 20}), volta->Item);
    EXPECT_NE(d.w.GetItemAtPoint({v.Right - 3, v.Top + 20}), volta->Item);
    EXPECT_TRUE(d.Plain({x, v.Top + 2}));
    EXPECT_TRUE(d.w.IsSelected(volta));
}

TEST(SelectInRect, TheBandSelectsWhatItTouchesWithItsExclusions) {
    Drawn d;
    // Lies in column 2, outside the band, so its state shows whether the old selection was kept or
    // replaced.
    TQVCalcItem* kept = d.Note(2, 0);
    // A band over the whole first column of both parts.
    const TQVPixelRect a0 = d.Rect(d.Area(0, 0)), a1 = d.Rect(d.Area(0, 1));
    // The bottom comes from part 1, so the band spans both parts; on the right it stops 4 pixels
    // short of the area's edge.
    const TQVPixelRect band{a0.Left - 30, a0.Top - 60, a0.Right - 4, a1.Bottom + 60};

    // With Alt (no replace) the old selection stays.
    d.w.SelectItem(kept, false);
    // The handler is set after the preselection, so the one event counted is the band's.
    int events = 0;
    d.w.OnSelectedChanged = [&] { ++events; };
    EXPECT_TRUE(d.w.SelectInRect(band, false));
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(d.w.IsSelected(kept));
    for (int part : {0, 1})
        for (int tick : {0, 128, 256, 384})
            EXPECT_TRUE(d.w.IsSelected(d.Note(0, tick, part))) << part << tick;
    // Never picked up: the clef at the start, key and time signatures, the
    // measure number, bar lines and measure areas.
    for (int type : {itClef, itKeySignature, itTimeSignature, itMeasureNumber})
        EXPECT_FALSE(d.w.IsSelected(d.Find(0, CalcKind::Element, type))) << type;
    EXPECT_FALSE(d.w.IsSelected(d.Find(0, CalcKind::BarLine)));
    EXPECT_FALSE(d.w.IsSelected(d.Area(0)));

    // Without Alt it replaces the selection, but an empty band keeps it.
    EXPECT_FALSE(
        d.w.SelectInRect({d.Paper().x(), d.Paper().y(), d.Paper().x() + 3, d.Paper().y() + 3}, true));
    EXPECT_TRUE(d.w.IsSelected(kept));
    EXPECT_TRUE(d.w.SelectInRect(band, true));
    EXPECT_FALSE(d.w.IsSelected(kept));
    EXPECT_TRUE(d.w.IsSelected(d.Note(0, 0)));
    EXPECT_FALSE(d.w.FUpdateLocked);

    // A clef at the start of a later system is picked up; slurs and ties,
    // accidentals and dots are not.
    Drawn n("notation");
    // Far larger than the view, so whatever stays unselected was left out by rule and not by
    // position.
    const TQVPixelRect all{-5000, -5000, 5000, 5000};
    EXPECT_TRUE(n.w.SelectInRect(all, true));
    for (int col : {0, 1})
        for (TQVCalcItem* c : n.Items(col)) {
            if (!c->Item || c->Kind != CalcKind::Element) continue;
            const uint8_t t = c->Item->ItemType();
            if (t == itLiga || t == itAccidental || t == itDots || t == itKeySignature ||
                t == itTimeSignature) {
                EXPECT_FALSE(n.w.IsSelected(c)) << int(t);
            }
            if (t == itNote) {
                EXPECT_TRUE(n.w.IsSelected(c));
            }
        }
    // Clefs are not left out by type alone: the one at tick 0 is skipped, the one at tick 384 of
    // the same column is taken.
    EXPECT_FALSE(n.w.IsSelected(n.Find(0, CalcKind::Element, itClef, 0)));
    EXPECT_TRUE(n.w.IsSelected(n.Find(0, CalcKind::Element, itClef, 384)));
    // Accidentals also appear as entries of a kind of their own, which the loop above passes over.
    EXPECT_FALSE(n.w.IsSelected(n.Find(0, CalcKind::Accidental)));
}

TEST(DoubleClickEdit, StartsEditingALyricOrAText) {
    Drawn d("marks-and-texts");
    TQVCalcItem* lyric = d.Find(0, CalcKind::Element, itLyric, 128);
    TQVCalcItem* text = d.Find(2, CalcKind::Element, itText);
    ASSERT_TRUE(lyric && text);
    EXPECT_TRUE(d.w.DoubleClickEdit(d.Centre(lyric)));
    EXPECT_EQ(d.w.TextEditItem(), lyric->Item);
    // Editing keeps the layout entry as well as the model item, since one item can have several
    // entries.
    EXPECT_EQ(d.w.FTextEditCalcItem, lyric);
    EXPECT_FALSE(d.w.FFollowing);
    // Goes straight from one text to the other without ending the first edit by hand.
    EXPECT_TRUE(d.w.DoubleClickEdit(d.Centre(text)));
    EXPECT_EQ(d.w.TextEditItem(), text->Item);
    // Editing is ended here so that the null expected below shows that the two misses started
    // nothing.
    d.w.SetTextEditItem(nullptr);
    // A note, or the paper: no editing.
    EXPECT_FALSE(d.w.DoubleClickEdit(d.Centre(d.Note(0, 256))));
    EXPECT_FALSE(d.w.DoubleClickEdit(d.Paper()));
    EXPECT_EQ(d.w.TextEditItem(), nullptr);
    EXPECT_FALSE(d.w.FFollowing);

    // A click on the edited text ends the click without changing anything.
    d.w.DoubleClickEdit(d.Centre(lyric));
    // False here does not mean that nothing lies under the point: the click is left to the running
    // edit, so neither the edit nor the selection changes.
    EXPECT_FALSE(d.Plain(d.Centre(lyric)));
    EXPECT_EQ(d.w.TextEditItem(), lyric->Item);
    EXPECT_FALSE(d.w.IsSelected(lyric));
}

TEST(ClickSelect, WithoutAScoreNothingIsHit) {
    QWidget host;
    // The host is the Qt parent and deletes the window with itself, so there is no delete here.
    TQVWindow* w = new TQVWindow(&host);
    int events = 0;
    w->OnSelectedChanged = [&] { ++events; };
    EXPECT_FALSE(w->ClickSelect({10, 10}, true, true, false, false, false));
    EXPECT_FALSE(w->SelectInRect({0, 0, 100, 100}, true));
    EXPECT_FALSE(w->DoubleClickEdit({10, 10}));
    EXPECT_EQ(w->GetItemAtPoint({10, 10}), nullptr);
    // Without a score the handler stays silent, even for the plain click that would otherwise
    // clear.
    EXPECT_EQ(events, 0);
}

} // namespace
