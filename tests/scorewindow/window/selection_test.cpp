// The selection of a score window: counting, chains of layout items,
// deselection by kind, keeping the selection across a relayout, the link
// limit and the play range.
#include <gtest/gtest.h>

#include "layout/layoutrecords.h"
#include "model/item.h"
#include "model/movement.h"
#include "platform/base/exception.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <memory>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// The layout engine is installed before any score of these tests is made.
const bool SelectionLayoutInstalled = (InstallLayoutEngine(), true);

// The layout items of a column of the first piece.
std::vector<TQVCalcItem*> Items(TQVScore& score, int column) {
    std::vector<TQVCalcItem*> items;
    // The column must exist, since nothing checks the index. Only the first ItemCount entries
    // count as laid out, so the loop goes by that number. The returned pointers are borrowed from
    // the layout.
    TQVColumnLayout& c = *score.GetPiece(0)->ColumnLayouts()[static_cast<size_t>(column)];
    for (size_t i = 0; i < c.ItemCount; ++i) items.push_back(c.Items[i].get());
    return items;
}

// Returns the first match in layout order, or nullptr, which callers must check. A tick of -1
// accepts any position. For a bar line the item type is ignored and Item may be null; for every
// other kind Item must be set and its type must match.
TQVCalcItem* Find(TQVScore& score, int column, uint8_t kind, uint8_t itemType, int tick = -1) {
    for (TQVCalcItem* c : Items(score, column))
        if (c->Kind == kind && (kind == CalcKind::BarLine || (c->Item && c->Item->ItemType() == itemType)) &&
            (tick < 0 || c->Tick == tick))
            return c;
    return nullptr;
}

TEST(Selection, CountsNotesTwiceAndOtherItemsOnce) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    TQVCalcItem* note = Find(f.score, 0, CalcKind::Element, itNote, 128);
    // The time signature: a mark that counts once per layout item showing it.
    TQVCalcItem* clef = Find(f.score, 0, CalcKind::Element, 4);
    ASSERT_TRUE(note && clef);
    int changes = 0;
    w.OnSelectedChanged = [&] { ++changes; };
    EXPECT_TRUE(w.SelectLayoutItem(note, true));
    // One note gives 2: one for its new entry and one for the note being selected. Selecting it
    // again below finds the entry present and adds only the second part, so 2 becomes 3.
    EXPECT_EQ(w.FSelCount, 2);
    EXPECT_EQ(w.FSelFirst.Measure, 0);
    EXPECT_EQ(w.FSelFirst.Tick, 128);
    EXPECT_EQ(w.FSelLast.Tick, 256);
    EXPECT_EQ(w.FLastSelected, note);
    // Again: no second entry, but the note counts once more.
    w.SelectItem(note, false);
    EXPECT_EQ(w.FSelCount, 3);
    w.ClearSelection(true);
    EXPECT_EQ(w.FSelCount, 0);
    int shown = 0;
    // The expected count comes from walking the item's chain, from FirstLayoutItem back through
    // Prev, so the test holds however many entries show the item.
    for (const TQVCalcItem* c = clef->Item->FirstLayoutItem; c; c = c->Prev) ++shown;
    w.SelectItem(clef, false);
    EXPECT_EQ(w.FSelCount, shown);
    EXPECT_TRUE(w.IsSelected(clef));
    w.ClearSelection(true);
    EXPECT_FALSE(w.IsSelected(clef));
    EXPECT_EQ(w.FLastSelected, nullptr);
    // Five calls were made but only four events came: the repeated selection of the note raised
    // the count without sending one.
    EXPECT_EQ(changes, 4); // items selected, cleared, selected, cleared
    // Held: no event.
    w.FUpdateLocked = true;
    w.SelectItem(clef, false);
    w.FUpdateLocked = false;
    // Releasing the lock does not deliver the held event afterwards either.
    EXPECT_EQ(changes, 4);
}

TEST(Selection, DeselectingANoteLeavesItsStem) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    TQVCalcItem* head = Find(f.score, 0, CalcKind::Element, itNote, 0);
    TQVCalcItem* stem = Find(f.score, 0, CalcKind::Stem, itNote, 0);
    ASSERT_TRUE(head && stem);
    w.SelectItem(head, false);
    w.SelectItem(stem, false);
    // Both entries show a note, so deselection has to tell them apart by kind; going by the item
    // alone could take the stem away with the head.
    w.DeselectItem(head);
    EXPECT_FALSE(w.IsSelected(head));
    EXPECT_TRUE(w.IsSelected(stem));
}

TEST(Selection, AChainIsSelectedAndDeselectedWhole) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    // An item shown by two layout items (the tie cut at the system break).
    TQVCalcItem* first = nullptr;
    // The break below leaves only the inner loop; the test of first in this condition ends the
    // outer one.
    for (int col = 0; col < 6 && !first; ++col)
        for (TQVCalcItem* c : Items(f.score, col))
            if (c->Item && c->Item->FirstLayoutItem && c->Item->FirstLayoutItem->Prev &&
                c->Item->FirstLayoutItem->Column() != c->Item->FirstLayoutItem->Prev->Column()) {
                first = c;
                break;
            }
    ASSERT_NE(first, nullptr);
    // The entry found may be either end of the pair, so both are taken afresh from the head of the
    // chain. Selecting through b and deselecting through a shows that either entry reaches the
    // whole chain.
    TQVCalcItem* a = first->Item->FirstLayoutItem;
    TQVCalcItem* b = a->Prev;
    w.SelectItem(b, false);
    EXPECT_TRUE(w.IsSelected(a));
    EXPECT_TRUE(w.IsSelected(b));
    w.DeselectItem(a);
    EXPECT_FALSE(w.IsSelected(a));
    EXPECT_FALSE(w.IsSelected(b));
}

TEST(Selection, SurvivesARelayoutWithItsBarLine) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    TQVCalcItem* note = Find(f.score, 1, CalcKind::Element, itNote, 256);
    TQVCalcItem* bar = Find(f.score, 1, CalcKind::BarLine, 0);
    ASSERT_TRUE(note && bar);
    TQVItem* noteItem = note->Item;
    w.SelectItem(note, false);
    w.SelectItem(bar, false);
    // This empties the live selection but remembers it, so it has to run before Relayout, which
    // then selects the same items again.
    w.StoreSelection();
    EXPECT_EQ(w.FSelCount, 0);
    EXPECT_FALSE(w.IsSelected(note));
    f.score.Relayout(0, -1, -1);
    // Entries must be looked up again after a relayout, as the old pointers may no longer be
    // valid. The score item stays the same, which is what ties the new entry to the old one.
    TQVCalcItem* newNote = Find(f.score, 1, CalcKind::Element, itNote, 256);
    TQVCalcItem* newBar = Find(f.score, 1, CalcKind::BarLine, 0);
    EXPECT_EQ(newNote->Item, noteItem);
    EXPECT_TRUE(w.IsSelected(newNote));
    EXPECT_TRUE(w.IsSelected(newBar));
    EXPECT_EQ(noteItem->FRunFlags & RunFlag::Selected, 0);
}

// A selected measure comes back after the relayout of an edit, once: its
// request is done then, and a later relayout (typing, undo) after the
// selection was cleared leaves the measure unselected.
TEST(Selection, AStoredMeasureComesBackOnce) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    // Unlike in a bar line search, the 0 is compared here: it is the item type of the measure
    // itself.
    TQVCalcItem* area = Find(f.score, 1, CalcKind::MeasureHandle, 0);
    ASSERT_NE(area, nullptr);
    TQVItem* measure = area->Item;
    w.SelectItem(area, false);
    w.StoreSelection();
    f.score.Relayout(0, -1, -1);
    EXPECT_TRUE(w.IsSelected(Find(f.score, 1, CalcKind::MeasureHandle, 0)));
    EXPECT_EQ(measure->FRunFlags & RunFlag::Selected, 0);
    w.ClearSelection(true);
    // No StoreSelection comes before this relayout, so anything selected now could only stem from
    // a request left over from the first one.
    f.score.Relayout(0, -1, -1);
    EXPECT_FALSE(w.IsSelected(Find(f.score, 1, CalcKind::MeasureHandle, 0)));
    EXPECT_EQ(w.CountSelectedEntries(), 0);
}

TEST(Selection, ClearingKeepsOrCollapsesThePlayRange) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    // The fields are from measure, from tick, to measure, to tick. Clearing with false leaves
    // 1:128 to 3:256 alone; clearing with true moves the start to the end, giving 3:256 to 3:256.
    w.FPlayRange = {1, 128, 3, 256};
    w.ClearSelection(false);
    EXPECT_EQ(w.FPlayRange.FromMeasure, 1);
    EXPECT_EQ(w.FPlayRange.FromTick, 128);
    w.ClearSelection(true);
    EXPECT_EQ(w.FPlayRange.FromMeasure, 3);
    EXPECT_EQ(w.FPlayRange.FromTick, 256);
    EXPECT_EQ(w.FPlayRange.ToMeasure, 3);
}

TEST(Selection, LongChainsStopAtTheLinkLimit) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    // A page object behind 10005 layout items: 10001 selected, then the error.
    auto object = std::make_unique<TQVItem>(nullptr);
    TQVCalcPage page;
    std::vector<std::unique_ptr<TQVCalcItem>> chain;
    for (int i = 0; i < 10005; ++i) {
        auto c = std::make_unique<TQVCalcItem>();
        c->Owner = &page;
        c->Flags = CalcFlag::PageItem;
        c->Item = object.get();
        // Each entry points to the one made before it, so the front has no Prev and the back is
        // the head of the chain.
        c->Prev = chain.empty() ? nullptr : chain.back().get();
        chain.push_back(std::move(c));
    }
    object->FirstLayoutItem = chain.back().get();
    try {
        // The front entry has no Prev, so a walk starting there would select one entry. Reaching
        // 10001 shows that the walk starts at the item's FirstLayoutItem.
        w.SelectItem(chain.front().get(), false);
        FAIL() << "no error";
    } catch (const EQVError& e) {
        EXPECT_STREQ(e.what(), "Out of repeat add selected");
    }
    // The error does not undo what was selected before it: 10001 of the 10005 entries stay and the
    // last four are left out.
    EXPECT_EQ(w.FSelObjects.size(), 10001u);
    w.StoreSelection();
    // The object is declared before the chain and outlives it, so the link is cut before the
    // entries are destroyed.
    object->FirstLayoutItem = nullptr;

    // A measure item behind as many: cut at 10001 without an error.
    TQVCalcItem* note = Find(f.score, 0, CalcKind::Element, itNote, 0);
    TQVColumnLayout* column = note->Column();
    std::vector<std::unique_ptr<TQVCalcItem>> notes;
    for (int i = 0; i < 10005; ++i) {
        auto c = std::make_unique<TQVCalcItem>();
        // A column as owner, with no PageItem flag, makes these measure entries, which go into the
        // piece's list for the measure instead of FSelObjects.
        c->Owner = column;
        c->Item = note->Item;
        c->Prev = notes.empty() ? nullptr : notes.back().get();
        notes.push_back(std::move(c));
    }
    TQVCalcItem* kept = note->Item->FirstLayoutItem;
    note->Item->FirstLayoutItem = notes.back().get();
    EXPECT_NO_THROW(w.SelectItem(note, false));
    EXPECT_EQ(w.FindSelPiece(f.score.GetPiece(0))->MeasureList(0)->size(), 10001u);
    // The selection is dropped while the made entries still exist, then the note gets its real
    // chain back, so that neither the window nor the score keeps pointers into the local vector.
    w.ClearSelection(true);
    note->Item->FirstLayoutItem = kept;
}

TEST(Selection, MarkingFlagsTheMeasureItemsAndKeepsTheSelection) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    TQVCalcItem* note = Find(f.score, 1, CalcKind::Element, itNote, 256);
    ASSERT_NE(note, nullptr);
    // A page object: selected, never marked.
    auto object = std::make_unique<TQVItem>(nullptr);
    TQVCalcPage page;
    TQVCalcItem shown;
    shown.Owner = &page;
    shown.Flags = CalcFlag::PageItem;
    shown.Item = object.get();
    object->FirstLayoutItem = &shown;
    w.SelectItem(note, false);
    w.SelectItem(&shown, false);
    const int count = w.FSelCount;
    // Unlike StoreSelection, marking leaves the entries and the count as they are.
    w.MarkSelection();
    EXPECT_NE(note->Item->FRunFlags & RunFlag::Selected, 0);
    EXPECT_EQ(object->FRunFlags & RunFlag::Selected, 0);
    EXPECT_TRUE(w.IsSelected(note));
    EXPECT_TRUE(w.IsSelected(&shown));
    EXPECT_EQ(w.FSelCount, count);
    // The window holds a pointer to the local entry, so it must let go of it before the test ends.
    w.ClearSelection(true);
    note->Item->FRunFlags &= ~RunFlag::Selected;
    object->FirstLayoutItem = nullptr;
}

TEST(Selection, ItemsOfAnInactiveRowAreNotSelected) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    TQVCalcItem* note = Find(f.score, 0, CalcKind::Element, itNote, 0);
    ASSERT_TRUE(note && note->Row);
    const uint8_t flags = note->Row->Flags;
    // Bit 0 of the row's flags says that the row is active; the other bits are kept.
    note->Row->Flags &= ~1;
    EXPECT_FALSE(w.SelectLayoutItem(note, false));
    EXPECT_FALSE(w.IsSelected(note));
    EXPECT_EQ(w.FSelCount, 0);
    note->Row->Flags = flags;
    // With the flags restored the same note can be selected, so the refusal above came from that
    // bit alone.
    EXPECT_TRUE(w.SelectLayoutItem(note, false));
}

} // namespace
