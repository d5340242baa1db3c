// Undo and redo on the real element classes and the score's settings: after
// an undo the saved score is the same, byte for byte, as before the change,
// and after a redo the same as after it, through several rounds.
#include "elementtree.h"

#include "model/graphics.h"
#include "model/lyric.h"
#include "model/text.h"
#include "model/undo.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;
using namespace qvtest;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes UndoElementsSave(TQVScore& score) {
    TQVMemoryStream s;
    score.SaveToStream(s);
    return s.Data();
}

// Undoes and redoes the newest record twice, comparing the saved score with
// its state before and after the change.
void ExpectUndoRedoRestore(TQVScore& score, const Bytes& before, const Bytes& after) {
    ASSERT_NE(before, after) << "the change changed nothing";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(score.CanUndo());
        score.Undo(1);
        EXPECT_EQ(UndoElementsSave(score), before);
        ASSERT_TRUE(score.CanRedo());
        score.Redo(1);
        EXPECT_EQ(UndoElementsSave(score), after);
    }
}

// The page-object list the view style shows: the part's in the part views,
// the score's in the whole-score view.
struct PageObjects {
    ElementTree& tree;
    bool partView;

    int Count() const { return partView ? tree.part->GetItemCount() : tree.score.GetItemCount(); }
    TQVItem* Get(int index) const { return partView ? tree.part->GetItem(index) : tree.score.GetItem(index); }

    // A page object of a real class, told apart by its type and content.
    TQVItem* Insert(int index, int serial) {
        static const uint8_t types[] = {itText, itLine, itRectangle, itPageMark, itImage};
        bool& lock = partView ? tree.part->FListLock : tree.score.FListLock;
        TQVObject* owner = partView ? static_cast<TQVObject*>(tree.part) : &tree.score;
        lock = true;
        TQVItem* item = CreateItem(types[serial % 5], owner);
        lock = false;
        // The x position, at the same offset in each of these records.
        item->Data().SetU16(TextRec::X, static_cast<uint16_t>(100 + serial * 8));
        if (auto* text = dynamic_cast<TQVText*>(item)) text->Lines = {"object " + std::to_string(serial)};
        if (partView) tree.part->InsertItem(index, item);
        else tree.score.InsertItem(index, item);
        return item;
    }
};

} // namespace

// Records that add or remove two or more page objects: the paste inserts
// each object and then records it; the deletion records the selected
// objects in the order they were selected and then frees them from the last
// to the first, or records and frees each in turn.
TEST(UndoElements, PageObjectsAddedAndRemovedComeBackExactly) {
    struct Case {
        const char* name;
        uint8_t kind;
        int initial;               // objects in the list before
        std::vector<int> insertAt; // additions, in order
        std::vector<int> remove;   // removals: indexes in selection order
        bool oneByOne = false;     // each removal recorded and freed before the next (indexes as they are then)
    };
    const Case cases[] = {
        {"paste two into one", UndoKind::Paste, 1, {1, 2}, {}},
        {"paste two between two", UndoKind::Paste, 2, {1, 2}, {}},
        {"add three at the front", UndoKind::AddPageObject, 1, {0, 1, 2}, {}},
        {"delete two of four", UndoKind::DeleteSelection, 4, {}, {1, 2}},
        {"delete two selected backwards", UndoKind::DeleteSelection, 4, {}, {2, 1}},
        {"delete two apart", UndoKind::DeleteSelection, 5, {}, {3, 1}},
        {"erase three of three", UndoKind::Erase, 3, {}, {0, 1, 2}},
        {"delete three one by one from the first", UndoKind::DeleteSelection, 4, {}, {1, 1, 1}, true},
        {"delete three one by one from the last", UndoKind::DeleteSelection, 4, {}, {3, 2, 1}, true},
        {"delete one by one apart", UndoKind::DeleteSelection, 6, {}, {1, 3, 0}, true},
        {"erase all one by one", UndoKind::Erase, 3, {}, {0, 0, 0}, true},
    };
    for (bool partView : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (partView ? " (part view)" : " (score view)"));
            ElementTree tree;
            if (partView) tree.score.SetViewStyle(TQVViewStyle::vsPart);
            PageObjects objects{tree, partView};
            int serial = 0;
            for (int i = 0; i < c.initial; ++i) objects.Insert(i, serial++);
            const Bytes before = UndoElementsSave(tree.score);

            TQVUndoRecord* record = tree.score.BeginUndo(c.kind);
            for (int index : c.insertAt) tree.score.UndoSaveItem(record, objects.Insert(index, serial++));
            std::vector<TQVItem*> doomed;
            for (int index : c.remove) {
                doomed.push_back(objects.Get(index));
                tree.score.UndoSaveItem(record, doomed.back());
                if (c.oneByOne) delete doomed.back();
            }
            if (c.oneByOne) doomed.clear();
            for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) delete *it;
            ASSERT_EQ(objects.Count(), c.initial + int(c.insertAt.size()) - int(c.remove.size()));

            ExpectUndoRedoRestore(tree.score, before, UndoElementsSave(tree.score));
        }
    }
}

// Changes of notes, rests, marks, lyrics and texts recorded the way the
// editing commands record them: the owning measure or column, or the page
// object itself, before the change.
TEST(UndoElements, NotesMarksAndTextsComeBackExactly) {
    struct Case {
        const char* name;
        uint8_t kind;
        // Builds what the change works on; returns the item it changes.
        std::function<TQVItem*(ElementTree&)> setup;
        std::function<void(ElementTree&, TQVItem*, TQVUndoRecord*)> change;
    };
    auto note = [](ElementTree& t, uint8_t pitch) {
        auto* n = t.Make<TQVNote>(itNote);
        n->Data().SetU8(NoteRec::Pitch, pitch);
        return n;
    };
    auto none = [](ElementTree&) -> TQVItem* { return nullptr; };
    const Case cases[] = {
        {"note inserted", UndoKind::InsertNote, none,
         [&](ElementTree& t, TQVItem*, TQVUndoRecord* r) {
             t.score.UndoSaveMeasure(r, t.measure, -1);
             note(t, 60);
         }},
        {"rest inserted", UndoKind::InsertRest, none,
         [](ElementTree& t, TQVItem*, TQVUndoRecord* r) {
             t.score.UndoSaveMeasure(r, t.measure, -1);
             t.Make<TQVPause>(itRest)->Data().SetU16(RestRec::Duration, 128);
         }},
        {"mark at a note", UndoKind::InsertMark, [&](ElementTree& t) -> TQVItem* { return note(t, 62); },
         [](ElementTree& t, TQVItem* n, TQVUndoRecord* r) {
             t.score.AddUndoOwner(r, n, UndoKind::InsertMark);
             t.Make<TQVMark>(itArpeggio)->Data().SetU16(MarkRec::Position, 64);
         }},
        {"note moved", UndoKind::MoveItems, [&](ElementTree& t) -> TQVItem* { return note(t, 64); },
         [](ElementTree& t, TQVItem* n, TQVUndoRecord* r) {
             t.score.AddUndoOwner(r, n, UndoKind::MoveItems);
             n->Data().SetU8(NoteRec::Pitch, 67);
         }},
        {"time signature in the column", UndoKind::InsertMark, none,
         [](ElementTree& t, TQVItem*, TQVUndoRecord* r) {
             t.score.UndoSaveColumn(r, t.piece->GetColumn(0), -1);
             t.Make<TQVMark>(itTimeSignature, t.piece->GetColumn(0))->Data().SetU16(MarkRec::Position, 0);
         }},
        {"lyric changed", UndoKind::Erase,
         [](ElementTree& t) -> TQVItem* {
             auto* lyric = t.Make<TQVLyric>(itLyric);
             lyric->Lines = {"la"};
             return lyric;
         },
         [](ElementTree& t, TQVItem* item, TQVUndoRecord* r) {
             t.score.AddUndoOwner(r, item, UndoKind::Erase);
             static_cast<TQVLyric*>(item)->Lines = {"lu-", "la"};
         }},
        {"text property changed", UndoKind::ItemProperties,
         [](ElementTree& t) -> TQVItem* {
             auto* text = t.Make<TQVText>(itText, &t.score);
             text->Lines = {"Title"};
             return text;
         },
         [](ElementTree& t, TQVItem* item, TQVUndoRecord* r) {
             t.score.AddUndoItem(r, item, UndoKind::ItemProperties);
             auto* text = static_cast<TQVText*>(item);
             text->Lines = {"New title", "second line"};
             text->SetFontSize(14);
         }},
        {"text edited in place", UndoKind::TextTyping,
         [](ElementTree& t) -> TQVItem* {
             auto* text = t.Make<TQVText>(itText, &t.score);
             text->Lines = {"Tempo"};
             return text;
         },
         [](ElementTree& t, TQVItem* item, TQVUndoRecord* r) {
             t.score.UndoSaveTextItem(r, item);
             static_cast<TQVText*>(item)->Lines = {"Tempo di marcia"};
         }},
        {"lyric edited in place", UndoKind::TextDeletion,
         [](ElementTree& t) -> TQVItem* {
             auto* lyric = t.Make<TQVLyric>(itExpression);
             lyric->Lines = {"word"};
             return lyric;
         },
         [](ElementTree& t, TQVItem* item, TQVUndoRecord* r) {
             t.score.UndoSaveTextItem(r, item);
             static_cast<TQVLyric*>(item)->Lines = {"words"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElementTree tree;
        TQVItem* item = c.setup(tree);
        const Bytes before = UndoElementsSave(tree.score);
        c.change(tree, item, tree.score.BeginUndo(c.kind));
        ExpectUndoRedoRestore(tree.score, before, UndoElementsSave(tree.score));
    }
}

// Undo and redo of the score settings bring back the drum map with lookups
// that find its entries.
TEST(UndoElements, DrumMapLookupsFollowUndoAndRedo) {
    ElementTree tree;
    TQVScore& score = tree.score;
    score.SetDrumMapEntry(36, "Kick", true, 52, 0);
    TQVUndoRecord* record = score.BeginUndo(UndoKind::PropertyDialogs);
    score.UndoSaveProperties(record, ObjectKind::Score, &score);
    score.SetDrumMapEntry(38, "Snare", true, 56, 0);
    score.SetDrumMapEntry(36, "Bass drum", true, 52, 0);

    score.Undo(1);
    ASSERT_NE(score.GetDrumMapEntry(36), nullptr);
    EXPECT_EQ(score.GetDrumMapEntry(36)->Name, "Kick");
    EXPECT_EQ(score.GetDrumMapEntry(38), nullptr);
    score.Redo(1);
    ASSERT_NE(score.GetDrumMapEntry(38), nullptr);
    EXPECT_EQ(score.GetDrumMapEntry(38)->Name, "Snare");
    EXPECT_EQ(score.GetDrumMapEntry(36)->Name, "Bass drum");
}

// The view style an undo restores is the one the settings record keeps, so
// the next save writes it.
TEST(UndoElements, UndoneViewStyleIsSaved) {
    ElementTree tree;
    TQVScore& score = tree.score;
    score.SetViewStyle(TQVViewStyle::vsPart);
    score.UndoSaveOffset(score.BeginUndo(UndoKind::LayoutValues), LayoutValueKind::SystemLeftOffset, 0);
    TQVUndoRecord* record = score.BeginUndo(UndoKind::PropertyDialogs);
    score.UndoSaveProperties(record, ObjectKind::Score, &score);
    score.SetViewStyle(TQVViewStyle::vsComposition);
    score.SetAutoJoin(5);

    score.Undo(1); // the settings, taken in the part view
    EXPECT_EQ(score.ViewStyle(), TQVViewStyle::vsPart);
    EXPECT_EQ(score.Settings().U8(ScoreRec::ViewStyle), static_cast<uint8_t>(TQVViewStyle::vsPart));
    score.SetViewStyle(TQVViewStyle::vsPiece);
    score.Undo(1); // the layout value, taken in the part view
    EXPECT_EQ(score.ViewStyle(), TQVViewStyle::vsPart);

    TQVScore loaded;
    TQVMemoryStream s(UndoElementsSave(score));
    loaded.LoadFromStream(s);
    EXPECT_EQ(loaded.Settings().U8(ScoreRec::ViewStyle), static_cast<uint8_t>(TQVViewStyle::vsPart));
}
