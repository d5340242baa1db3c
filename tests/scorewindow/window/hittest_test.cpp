// Hit tests of the score window (the handles of selected items, linked texts
// and pictures, the view scale), its bookmarks, the stacking order of
// selected objects and the selected embedded object.
#include <gtest/gtest.h>

#include "layout/layoutrecords.h"
#include "model/chord.h"
#include "model/graphics.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/oleobject.h"
#include "model/part.h"
#include "model/scoresettings.h"
#include "model/text.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <QScrollBar>

#include <memory>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

const bool HitTestLayoutInstalled = (InstallLayoutEngine(), true);

// A page-level layout entry of the first laid-out page, made by the test.
struct TPageEntry {
    TQVCalcItem entry;
    TPageEntry(TQVScore& score, TQVItem* item, TQVCalcRect rect) {
        entry.Owner = LaidOutPage(score, 0);
        entry.Flags = CalcFlag::PageItem;
        entry.Item = item;
        entry.Rect = rect;
        entry.Rect2 = rect;
    }
};

// The first layout entry of a column of the first piece of a kind (and item type).
TQVCalcItem* HitTestFindEntry(TQVScore& score, int column, uint8_t kind, int itemType = -1) {
    TQVColumnLayout* c = score.GetPiece(0)->GetColumnLayout(column);
    for (size_t i = 0; c && i < c->ItemCount; ++i) {
        TQVCalcItem* e = c->Items[i].get();
        if (e->Kind == kind && (itemType < 0 || (e->Item && e->Item->ItemType() == itemType))) return e;
    }
    return nullptr;
}

QPoint TopLeft(const TQVPixelRect& r) { return {r.Left, r.Top}; }

TEST(HitTest, HandleSizesFollowTheZoom) {
    WindowFixture f("systems", 0, 1400, 1000);
    TQVWindow& w = *f.window;
    TQVRectangle box(nullptr);
    TPageEntry page(f.score, &box, {800, 800, 4000, 2400});
    w.FSelObjects.push_back(&page.entry);
    struct Case {
        int zoom, r, s6;
    };
    for (const Case c : {Case{100, 3, 6}, Case{200, 5, 12}, Case{300, 5, 18}}) {
        w.SetZoom(c.zoom);
        const TQVPixelRect cr = w.CalcItemRect(page.entry, page.entry.Rect, true);
        const int mx = (cr.Left + cr.Right) / 2, my = (cr.Top + cr.Bottom) / 2;
        // Top-left: s6 square; top-middle: r either side, 2r down.
        EXPECT_EQ(w.HandleAtPoint(TopLeft(cr)), 1) << c.zoom;
        EXPECT_EQ(w.HandleAtPoint({cr.Left + c.s6 - 1, cr.Top + c.s6 - 1}), 1) << c.zoom;
        EXPECT_EQ(w.HandleAtPoint({cr.Left + c.s6, cr.Top + c.s6}), 0) << c.zoom;
        EXPECT_EQ(w.HandleAtPoint({mx - c.r, cr.Top}), 2) << c.zoom;
        EXPECT_EQ(w.HandleAtPoint({mx - c.r - 1, cr.Top}), 0) << c.zoom;
        EXPECT_EQ(w.HandleAtPoint({mx + c.r - 1, cr.Top + 2 * c.r - 1}), 2) << c.zoom;
        EXPECT_EQ(w.HandleAtPoint({mx, cr.Top + 2 * c.r}), 0) << c.zoom;
        EXPECT_EQ(w.HandleAtPoint({cr.Right - 1, cr.Top}), 3) << c.zoom;
        EXPECT_EQ(w.HandleAtPoint({cr.Right - 1, my + c.r - 1}), 4) << c.zoom;
        EXPECT_EQ(w.HandleAtPoint({cr.Right - 1, my + c.r}), 0) << c.zoom;
        EXPECT_EQ(w.HandleAtPoint({cr.Right - c.s6, cr.Bottom - 1}), 5) << c.zoom;
        // The bottom-middle handle reaches 2r right of the middle.
        EXPECT_EQ(w.HandleAtPoint({mx + 2 * c.r - 1, cr.Bottom - 1}), 6) << c.zoom;
        EXPECT_EQ(w.HandleAtPoint({cr.Left + 2 * c.r - 1, cr.Bottom - 2 * c.r}), 7) << c.zoom;
        EXPECT_EQ(w.HandleAtPoint({cr.Left + 5, my + 2}), 8) << c.zoom;
        EXPECT_EQ(w.HandleAtPoint({cr.Right + 1, cr.Bottom}), 0) << c.zoom;
        EXPECT_EQ(w.FHandleItem, &page.entry);
    }
    w.FSelObjects.clear();
}

TEST(HitTest, NoHandleWithAToolTargetOrOnTheEditedText) {
    WindowFixture f("systems", 0, 1400, 1000);
    TQVWindow& w = *f.window;
    TQVText text(nullptr);
    TPageEntry page(f.score, &text, {800, 800, 4000, 2400});
    w.FSelObjects.push_back(&page.entry);
    const QPoint corner = TopLeft(w.CalcItemRect(page.entry, page.entry.Rect, true));
    EXPECT_EQ(w.HandleAtPoint(corner), 1);
    w.FHandleItem = nullptr;
    w.FToolTarget = 1;
    EXPECT_EQ(w.HandleAtPoint(corner), 0);
    EXPECT_EQ(w.FHandleItem, nullptr);
    w.FToolTarget = 0;
    w.TQVScoreView::SetTextEditItem(&text);
    EXPECT_EQ(w.HandleAtPoint(corner), 0);
    w.TQVScoreView::SetTextEditItem(nullptr);
    w.FSelObjects.clear();
}

TEST(HitTest, FirstHandleInOrderWins) {
    WindowFixture f("systems", 0, 1400, 1000);
    TQVWindow& w = *f.window;
    // A narrow box: the top-middle handle overlaps the top-left one.
    TQVRectangle narrow(nullptr);
    TPageEntry small(f.score, &narrow, {800, 800, 864, 1600});
    w.FSelObjects.push_back(&small.entry);
    const TQVPixelRect cr = w.CalcItemRect(small.entry, small.entry.Rect, true);
    ASSERT_EQ(cr.Right - cr.Left, 8);
    EXPECT_EQ(w.HandleAtPoint({cr.Left + 2, cr.Top + 1}), 1);
    EXPECT_EQ(w.HandleAtPoint({cr.Left + 6, cr.Top + 1}), 2);
    w.FSelObjects.clear();

    // A selected bar line beats a page object over its handle; two page
    // objects: the earlier one.
    TQVCalcItem* bar = HitTestFindEntry(f.score, 0, CalcKind::BarLine);
    ASSERT_NE(bar, nullptr);
    w.SelectItem(bar, false);
    const TQVPixelRect br = w.CalcItemRect(*bar, bar->Rect, true);
    const QPoint foot((br.Left + br.Right) / 2, br.Bottom);
    EXPECT_EQ(w.HandleAtPoint(foot), 2);
    EXPECT_EQ(w.FHandleItem, bar);
    TQVRectangle a(nullptr), b(nullptr);
    TPageEntry first(f.score, &a, {}), second(f.score, &b, {});
    const QPoint units = w.ClientToPageUnits(foot, 0);
    first.entry.Rect = second.entry.Rect = {units.x() - 8, units.y() - 8, units.x() + 800,
                                            units.y() + 800};
    w.FSelObjects = {&first.entry, &second.entry};
    EXPECT_EQ(w.HandleAtPoint(foot), 2);
    EXPECT_EQ(w.FHandleItem, bar);
    w.ClearSelection(false);
    w.FSelObjects = {&first.entry, &second.entry};
    const QPoint corner = TopLeft(w.CalcItemRect(first.entry, first.entry.Rect, true));
    EXPECT_EQ(w.HandleAtPoint(corner), 1);
    EXPECT_EQ(w.FHandleItem, &first.entry);
    w.FSelObjects.clear();
}

TEST(HitTest, ChordFramesAndPolylines) {
    WindowFixture f("systems", 0, 1400, 1000);
    TQVWindow& w = *f.window;
    TQVFrame frame(nullptr);
    TQVRectangle under(nullptr);
    TPageEntry framed(f.score, &frame, {800, 800, 2400, 2400}), box(f.score, &under, {800, 800, 2400, 2400});
    w.FSelObjects = {&framed.entry, &box.entry};
    const TQVPixelRect cr = w.CalcItemRect(framed.entry, framed.entry.Rect, true);
    // Only the frame's bottom-right corner counts; elsewhere the box behind
    // it is examined.
    EXPECT_EQ(w.HandleAtPoint({cr.Right - 1, cr.Bottom - 1}), 5);
    EXPECT_EQ(w.FHandleItem, &framed.entry);
    EXPECT_EQ(w.HandleAtPoint(TopLeft(cr)), 1);
    EXPECT_EQ(w.FHandleItem, &box.entry);
    w.FSelObjects = {&framed.entry};
    EXPECT_EQ(w.HandleAtPoint(TopLeft(cr)), 0);
    EXPECT_EQ(w.HandleAtPoint({cr.Right - 1, cr.Top}), 0);

    TQVPolyline poly(nullptr);
    poly.SetPointCount(3);
    poly.SetX(TQVViewStyle::vsComposition, 800);
    poly.SetY(TQVViewStyle::vsComposition, 800);
    poly.SetPointX(1, TQVViewStyle::vsComposition, 400);
    poly.SetPointY(1, TQVViewStyle::vsComposition, 240);
    TPageEntry line(f.score, &poly, {776, 776, 1624, 1624});
    w.FSelObjects = {&line.entry};
    const TQVPixelRect pr = w.CalcItemRect(line.entry, line.entry.Rect, true);
    const TQVPixelRect p1 = w.CalcItemRect(line.entry, {1176, 1016, 1224, 1064}, true);
    const QPoint corner(pr.Right - 1, pr.Bottom - 1), point1(p1.Left, p1.Top);
    struct Case {
        uint8_t state;
        int atCorner, atTopLeft, atPoint1; // point 0 lies at the top-left corner
    };
    for (const Case c : {Case{0, 5, 0, 0}, Case{1, 5, 0, 0}, Case{2, 0, 0, 0}, Case{254, 0, 0, 0},
                         Case{255, 0, 20, 21}}) {
        poly.Data().SetU8(PolylineRec::Shape, c.state);
        EXPECT_EQ(w.HandleAtPoint(corner), c.atCorner) << int(c.state);
        EXPECT_EQ(w.HandleAtPoint(TopLeft(pr)), c.atTopLeft) << int(c.state);
        EXPECT_EQ(w.HandleAtPoint(point1), c.atPoint1) << int(c.state);
    }
    w.FSelObjects.clear();
}

TEST(HitTest, OnlyOctaveClefsOfferTheirFigure) {
    WindowFixture f("systems", 0, 1400, 1000);
    TQVWindow& w = *f.window;
    TQVCalcItem* clef = HitTestFindEntry(f.score, 0, CalcKind::Element, itClef);
    ASSERT_NE(clef, nullptr);
    auto& mark = static_cast<TQVMark&>(*clef->Item);
    w.SelectItem(clef, false);
    const TQVPixelRect cr = w.CalcItemRect(*clef, clef->Rect, true);
    const int mx = (cr.Left + cr.Right) / 2;
    // Kind 4: the figure's handle over the clef's top, s3 higher at 100 %.
    mark.SetValue(4);
    const double k = clef->SizePercent / 100;
    const QPoint figure(mx, cr.Top + static_cast<int>(std::nearbyint(-3 * k)));
    EXPECT_EQ(w.HandleAtPoint(figure), 3);
    EXPECT_EQ(w.FHandleItem, clef);
    mark.SetValue(1);
    w.FHandleItem = nullptr;
    EXPECT_EQ(w.HandleAtPoint(figure), 0);
    for (int y = cr.Top - 8; y < cr.Bottom + 8; ++y)
        for (int x = cr.Left - 8; x < cr.Right + 8; ++x) ASSERT_EQ(w.HandleAtPoint({x, y}), 0);
    EXPECT_EQ(w.FHandleItem, nullptr);
}

TEST(HitTest, ViewScale) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    TQVPiece* piece = f.score.GetPiece(0);
    f.score.Settings().SetDouble(ScoreRec::Scale, 0);
    f.score.Settings().SetDouble(ScoreRec::ScaleP, 0);
    piece->Data().SetDouble(PieceRec::Scale, 0);
    EXPECT_EQ(w.GetViewScale(), 100);
    f.score.Settings().SetDouble(ScoreRec::Scale, 80);
    EXPECT_EQ(w.GetViewScale(), 80);
    // A piece scale rounding to 0 is no scale.
    piece->Data().SetDouble(PieceRec::Scale, 0.4);
    EXPECT_EQ(w.GetViewScale(), 80);
    piece->Data().SetDouble(PieceRec::Scale, 90);
    EXPECT_EQ(w.GetViewScale(), 90);
    // The part views' own scale, in the part views only.
    f.score.Settings().SetU8(ScoreRec::PartOwnScale, 1);
    f.score.Settings().SetDouble(ScoreRec::ScaleP, 70);
    EXPECT_EQ(w.GetViewScale(), 90);
    f.score.SetViewStyle(TQVViewStyle::vsPart);
    EXPECT_EQ(w.GetViewScale(), 70);
}

TEST(HitTest, LinkedItems) {
    WindowFixture f("systems", 0, 1400, 1000);
    TQVWindow& w = *f.window;
    TQVCalcPage* page = LaidOutPage(f.score, 0);
    TQVColumnLayout* column = f.score.GetPiece(0)->GetColumnLayout(0);
    ASSERT_TRUE(page && column && column->System && column->System->Page == page);
    // A linked text in the column, a linked picture and a later one on the page.
    TQVText inMeasure(nullptr), plain(nullptr);
    inMeasure.SecondText = "http://example.org/a";
    TQVImage picture(nullptr), later(nullptr);
    picture.ImageText = "http://example.org/b";
    later.ImageText = "http://example.org/c";
    auto add = [](auto& owner, TQVItem* item, uint8_t flags) {
        if (owner.Items.size() <= owner.ItemCount) owner.Items.push_back(std::make_unique<TQVCalcItem>());
        TQVCalcItem& e = *owner.Items[owner.ItemCount++];
        e = TQVCalcItem{};
        e.Owner = &owner;
        e.Flags = flags;
        e.Item = item;
        return &e;
    };
    TQVCalcItem* text = add(*column, &inMeasure, 0);
    text->System = column->System;
    text->Anchor = AnchorY::SystemTop;
    text->Rect = {1600, 1600, 2400, 2000};
    const TQVPixelRect tr = w.CalcItemRect(*text, text->Rect, true);
    const QPoint inside((tr.Left + tr.Right) / 2, (tr.Top + tr.Bottom) / 2);
    const QPoint units = w.ClientToPageUnits(inside, 0);
    const TQVCalcRect around{units.x() - 80, units.y() - 80, units.x() + 80, units.y() + 80};
    TQVCalcItem* pic = add(*page, &picture, CalcFlag::PageItem);
    pic->Rect = around;
    EXPECT_EQ(w.LinkedItemAt(inside), text);
    // Without its link the text is passed over.
    inMeasure.SecondText.clear();
    EXPECT_EQ(w.LinkedItemAt(inside), pic);
    TQVCalcItem* last = add(*page, &later, CalcFlag::PageItem);
    last->Rect = around;
    EXPECT_EQ(w.LinkedItemAt(inside), last);
    later.ImageText.clear();
    EXPECT_EQ(w.LinkedItemAt(inside), pic);
    // Outside the pages nothing.
    EXPECT_EQ(w.LinkedItemAt({-500, -500}), nullptr);
    page->ItemCount -= 2;
    --column->ItemCount;
}

// --- bookmarks ----------------------------------------------------------------

TEST(Bookmarks, SetAtTheCursorWithTheirRulerBox) {
    WindowFixture f("systems", 0, 1400, 1000);
    TQVWindow& w = *f.window;
    const int rw = w.Rule().Width();
    w.SetCursorPosition(0, 0, 0, 0, 0, 0, 128, w.FCursorLine);
    w.SetBookmark(3);
    ASSERT_TRUE(w.IsBookmarkSet(3));
    const auto firstMarker = w.FBookmarks[3].Marker;
    EXPECT_EQ(firstMarker.Left, rw - 10);
    EXPECT_EQ(firstMarker.Right, rw - 1);
    EXPECT_EQ(firstMarker.Bottom - firstMarker.Top, 14);
    // Set again at another staff: one box, at the second place, where a
    // bookmark set there once has it.
    w.SetCursorPosition(0, 0, 1, 1, 0, 0, 0, w.FCursorLine);
    w.SetBookmark(3);
    w.SetBookmark(5);
    const TQVBookmark& b = w.FBookmarks[3];
    EXPECT_TRUE(b.Set);
    EXPECT_EQ(b.Part, 1);
    EXPECT_EQ(b.Measure, 1);
    EXPECT_EQ(b.Tick, 0);
    EXPECT_GT(b.Marker.Top, firstMarker.Top);
    EXPECT_EQ(b.Marker.Top, w.FBookmarks[5].Marker.Top);
    // The cursor goes back to it.
    w.SetCursorPosition(0, 0, 0, 2, 0, 0, 0, w.FCursorLine);
    w.GotoBookmark(3);
    EXPECT_EQ(w.FCursorPart, 1);
    EXPECT_EQ(w.FCursorMeasure, 1);
    // The boxes follow the pages: a larger zoom moves a box lower on the
    // ruler, and a relayout without the bookmark's measure clears it.
    const int top = b.Marker.Top;
    w.SetZoom(w.FZoom * 2);
    EXPECT_TRUE(b.Set);
    EXPECT_GT(b.Marker.Top, top);
    w.FBookmarks[3].Measure = 999;
    w.UpdatePages();
    EXPECT_FALSE(b.Set);
    EXPECT_TRUE(w.IsBookmarkSet(5));
}

TEST(Bookmarks, OutOfRangeIndexesAndPlaces) {
    WindowFixture f("systems", 0, 1400, 1000);
    TQVWindow& w = *f.window;
    // A place that is not laid out leaves the bookmark cleared.
    for (const int field : {0, 1, 2, 3}) {
        w.SetCursorPosition(0, 0, 0, 0, 0, 0, 0, w.FCursorLine);
        int* cursor[] = {&w.FCursorPage, &w.FCursorPiece, &w.FCursorPart, &w.FCursorMeasure};
        *cursor[field] = 999;
        w.SetBookmark(2);
        EXPECT_FALSE(w.IsBookmarkSet(2)) << field;
    }
    // Index 10 is no bookmark.
    w.SetCursorPosition(0, 0, 1, 1, 0, 0, 64, w.FCursorLine);
    w.SetBookmark(10);
    EXPECT_FALSE(w.IsBookmarkSet(10));
    w.GotoBookmark(10);
    EXPECT_EQ(w.FCursorMeasure, 1);
    EXPECT_EQ(w.FCursorTick, 64);
    // A bookmark never set goes to the start.
    w.GotoBookmark(6);
    EXPECT_EQ(w.FCursorPage, 0);
    EXPECT_EQ(w.FCursorPart, 0);
    EXPECT_EQ(w.FCursorMeasure, 0);
    EXPECT_EQ(w.FCursorTick, 0);
}

// --- stacking order -------------------------------------------------------------------

struct StackFixture : WindowFixture {
    int changes = 0;
    StackFixture() : WindowFixture("systems", 0, 1400, 1000) {
        score.OnChanged = [this](TQVObject*) { ++changes; };
    }
    TQVRectangle* PageBox(int x) {
        auto* box = static_cast<TQVRectangle*>(CreateItem(itRectangle, &score));
        box->SetX(TQVViewStyle::vsComposition, static_cast<int16_t>(x));
        box->SetY(TQVViewStyle::vsComposition, 800);
        box->Data().SetU16(RectRec::Width, 400);
        box->Data().SetU16(RectRec::Height, 400);
        box->Data().SetU16(RectRec::Page, 1);
        return box;
    }
    void Select(TQVItem* item) {
        TQVCalcItem* entry = score.FindCalcItem(item, -1);
        ASSERT_NE(entry, nullptr);
        window->SelectItem(entry, false);
    }
    bool Selected(TQVItem* item) const {
        for (TQVCalcItem* c : window->FSelObjects)
            if (c->Item == item) return true;
        bool found = false;
        window->ForEachSelectedMeasureItem([&](const TQVCalcItem& c) { found |= c.Item == item; });
        return found;
    }
};

TEST(Stacking, SendToBackFlagsAndBringToFrontMoves) {
    StackFixture f;
    TQVWindow& w = *f.window;
    TQVRectangle* a = f.PageBox(800);
    TQVRectangle* b = f.PageBox(2400);
    f.score.Relayout(0, -1, -1);
    f.Select(a);
    const int undoSteps = f.score.GetUndoCount();
    // Already first: only the flag changes, which counts.
    w.SendSelectionToBack();
    EXPECT_EQ(f.score.IndexOfItem(a), 0);
    EXPECT_EQ(a->Data().U8(RectRec::DrawFlags) & 1, 1);
    EXPECT_EQ(f.changes, 1);
    EXPECT_TRUE(f.Selected(a));
    // Again: nothing changes.
    w.SendSelectionToBack();
    EXPECT_EQ(f.changes, 1);
    // To the front: moved behind the other box and unflagged, out of the
    // selection, which then counts nothing.
    EXPECT_EQ(w.FSelCount, 1);
    w.BringSelectionToFront();
    EXPECT_EQ(w.FSelCount, 0);
    EXPECT_EQ(f.score.IndexOfItem(a), 1);
    EXPECT_EQ(f.score.IndexOfItem(b), 0);
    EXPECT_EQ(a->Data().U8(RectRec::DrawFlags) & 1, 0);
    EXPECT_EQ(f.changes, 2);
    EXPECT_FALSE(f.Selected(a));
    // Sent back, it moves before the other and leaves the selection.
    f.Select(a);
    w.SendSelectionToBack();
    EXPECT_EQ(f.score.IndexOfItem(a), 0);
    EXPECT_FALSE(f.Selected(a));
    // No undo step; nothing on a protected score.
    EXPECT_EQ(f.score.GetUndoCount(), undoSteps);
    f.Select(a);
    f.score.SetProtected(true);
    const int before = f.changes;
    w.BringSelectionToFront();
    EXPECT_EQ(f.score.IndexOfItem(a), 0);
    EXPECT_EQ(f.changes, before);
}

TEST(Stacking, HairpinToFrontLandsAfterTheNextLaterSpanMark) {
    StackFixture f;
    TQVWindow& w = *f.window;
    TQVMeasure* measure = f.score.GetPiece(0)->GetPart(0)->GetMeasure(0);
    auto addMark = [&](uint8_t type, int tick, uint8_t value) {
        auto* mark = static_cast<TQVMark*>(CreateItem(type, measure));
        mark->Data().SetU16(MarkRec::Position, static_cast<uint16_t>(tick));
        mark->SetValue(value);
        return mark;
    };
    TQVMark* hairpin = addMark(itDynamic, 128, 50);
    TQVMark* earlier = addMark(itTrill, 0, 0);
    TQVMark* later = addMark(itTrill, 256, 0);
    TQVMark* after = addMark(itVibrato, 384, 0);
    f.score.Relayout(0, -1, -1);
    const int laterIndex = measure->IndexOfItem(later);
    ASSERT_LT(measure->IndexOfItem(hairpin), measure->IndexOfItem(earlier));
    f.Select(hairpin);
    w.BringSelectionToFront();
    EXPECT_EQ(measure->IndexOfItem(hairpin), laterIndex);
    EXPECT_EQ(measure->IndexOfItem(later), laterIndex - 1);
    EXPECT_LT(measure->IndexOfItem(hairpin), measure->IndexOfItem(after));
    EXPECT_FALSE(f.Selected(hairpin));
    // With no later span mark: to the end of the measure's list.
    f.Select(after);
    w.BringSelectionToFront();
    EXPECT_EQ(measure->IndexOfItem(after), measure->GetItemCount() - 1);
    int entries = 0;
    w.ForEachSelectedMeasureItem([&](const TQVCalcItem&) { ++entries; });
    // The count follows the entries left in the selection.
    EXPECT_EQ(w.FSelCount, entries);
}

TEST(Selection, DeselectingANoteTakesBothOfItsCounts) {
    StackFixture f;
    TQVWindow& w = *f.window;
    TQVMeasure* measure = f.score.GetPiece(0)->GetPart(0)->GetMeasure(0);
    TQVItem* note = nullptr;
    for (int i = 0; i < measure->GetItemCount() && !note; ++i)
        if (measure->GetItem(i)->ItemType() == itNote) note = measure->GetItem(i);
    ASSERT_NE(note, nullptr);
    f.Select(note);
    // A note counts twice: as an entry and in the selected span.
    EXPECT_EQ(w.FSelCount, 2);
    w.DeselectItem(f.score.FindCalcItem(note, -1));
    EXPECT_EQ(w.FSelCount, 0);
    EXPECT_FALSE(f.Selected(note));
    // A selected note freed by a key command leaves the selection first, so
    // that keeping the selection through the relayout reads no freed item.
    f.Select(note);
    {
        const TQVWindow::TForgetFreed forget(w);
        measure->FreeItemInList(note, nullptr);
    }
    EXPECT_EQ(w.FSelCount, 0);
    int entries = static_cast<int>(w.FSelObjects.size());
    w.ForEachSelectedMeasureItem([&](const TQVCalcItem&) { ++entries; });
    EXPECT_EQ(entries, 0);
    w.StoreSelection();
}

// --- embedded objects -------------------------------------------------------------------

TEST(EmbeddedObjects, PageObjectFoundFirstAndNeverRun) {
    WindowFixture f("systems", 0, 1400, 1000);
    TQVWindow& w = *f.window;
    EXPECT_EQ(w.GetSelectedOleObject(), nullptr);
    TQVOleObject inMeasure(nullptr), onPage(nullptr);
    TQVCalcItem* bar = HitTestFindEntry(f.score, 0, CalcKind::BarLine);
    ASSERT_NE(bar, nullptr);
    TQVCalcItem measureEntry = *bar;
    measureEntry.Kind = CalcKind::Element;
    measureEntry.Item = &inMeasure;
    w.FSelPieces.push_back(std::make_unique<TQVSelPiece>());
    w.FSelPieces.back()->Piece = f.score.GetPiece(0);
    w.FSelPieces.back()->GetMeasureList(0).push_back(&measureEntry);
    EXPECT_EQ(w.GetSelectedOleObject(), &inMeasure);
    TPageEntry page(f.score, &onPage, {});
    w.FSelObjects.push_back(&page.entry);
    EXPECT_EQ(w.GetSelectedOleObject(), &onPage);
    // Its container holds nothing to run: opening leaves it alone.
    ASSERT_FALSE(onPage.Container().HasObject());
    EXPECT_NO_THROW(w.OpenSelectedOleObject());
    w.FSelPieces.clear();
    w.FSelObjects.clear();
}

} // namespace
