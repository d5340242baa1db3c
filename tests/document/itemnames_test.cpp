// The names of item kinds and undo steps in the interface language.
#include "tests/document/testhost.h"

#include "editor/document/fileeditor.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/score.h"
#include "model/undo.h"

namespace qvtest {
namespace {

using qv::TFFileEditor;

class ItemNamesTest : public TDocumentTest {};

TEST_F(ItemNamesTest, UndoListsNameTheirRecordsNewestFirst) {
    TFFileEditor& editor = OpenScore();
    qv::TQVScore& score = *editor.QVScore;
    std::vector<std::string> names{"left over"};
    editor.GetUndoNames(names);
    EXPECT_TRUE(names.empty());

    // Kinds 91, 3 and 200, oldest first: the kind without a name of its own
    // is a change.
    for (uint8_t kind : {91, 3, 200}) score.BeginUndo(kind);
    ASSERT_EQ(score.GetUndoCount(), 3);
    editor.GetUndoNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{editor.Message(24), editor.Message(2), editor.Message(74)}));
    EXPECT_EQ(names, (std::vector<std::string>{"Change", "Insert symbol", "Edit properties"}));

    // Undone steps move to the redo list (what the replay recorded, newest
    // first); the undo list shrinks.
    score.Undo(2);
    editor.GetUndoNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"Edit properties"});
    editor.GetRedoNames(names);
    EXPECT_EQ(names.size(), 2u);
}

TEST(ItemKindNames, TablesAndTheirGaps) {
    struct Case {
        int Type, Text;
    };
    // Shared texts, the ends of the table and types it leaves out.
    const Case items[] = {{1, 104}, {20, 97}, {160, 154}, {215, 154}, {135, 281}, {207, 171},
                          {0, -1},  {5, -1},  {220, -1},  {255, -1}};
    for (const Case& c : items) EXPECT_EQ(TFFileEditor::ItemKindText(static_cast<uint8_t>(c.Type)), c.Text) << c.Type;
    const Case kinds[] = {{1, 0}, {3, 2}, {8, 2}, {12, 2}, {21, 12}, {29, 12}, {25, 15}, {102, 15},
                          {91, 74}, {95, 86}, {0, 24}, {11, 24}, {200, 24}, {255, 24}};
    for (const Case& c : kinds) EXPECT_EQ(TFFileEditor::UndoKindText(static_cast<uint8_t>(c.Type)), c.Text) << c.Type;
}

TEST_F(ItemNamesTest, ItemsAreNamedByTheirType) {
    TFFileEditor& editor = OpenScore();
    qv::TQVMeasure* measure = editor.QVScore->GetActivePart()->GetMeasure(0);
    std::unique_ptr<qv::TQVItem> rest(qv::CreateItem(qv::itRest, nullptr));
    ASSERT_TRUE(rest);
    EXPECT_EQ(editor.GetItemKindName(*rest), "Rest");
    for (qv::TQVItem* item : measure->Items())
        if (item->ItemType() == qv::itNote) {
            EXPECT_EQ(editor.GetItemKindName(*item), "Note");
            break;
        }
    std::unique_ptr<qv::TQVItem> event(qv::CreateItem(220, nullptr));
    if (event) EXPECT_EQ(editor.GetItemKindName(*event), "");
}

} // namespace
} // namespace qvtest
