// The Windows menu's lane entries and the lanes of documents whose tabs
// change.
#include "tests/shell/documentfixture.h"

#include "controls/menus/menuitem.h"
#include "editor/document/fileeditor.h"

namespace qvtest {
namespace {

using LaneEntriesTest = DocumentFixture;

TEST_F(LaneEntriesTest, EntriesToggleTheActiveDocumentsLanes) {
    auto& form = MakeForm();
    ASSERT_NE(form.MIEditors, nullptr);
    qv::TECMenuItem* velocity = form.MIEditors->Find("MIVelocityEditor");
    qv::TECMenuItem* split = form.MIEditors->Find("MISplit");
    ASSERT_TRUE(velocity && split);
    EXPECT_EQ(velocity->Caption(), "Velocity editor");
    // Without a document the entries are off.
    form.UpdateLaneEntries();
    EXPECT_FALSE(velocity->Enabled());

    ASSERT_TRUE(form.OpenDocument(WriteScore("one.sfd"), false));
    ASSERT_TRUE(form.OpenDocument(WriteScore("two.sfd"), false));
    qv::TFFileEditor* second = form.FEditors[1];
    ASSERT_EQ(form.ActiveEditor(), second);
    velocity->OnClick(velocity);
    EXPECT_TRUE(second->HasVelocityLane());
    form.UpdateLaneEntries();
    EXPECT_TRUE(velocity->Enabled());
    EXPECT_TRUE(velocity->Checked());
    EXPECT_FALSE(split->Checked());
    velocity->OnClick(velocity);
    EXPECT_FALSE(second->HasVelocityLane());

    // Floating lanes close when another tab becomes active; docked ones stay.
    second->SetAttachedEditors(false);
    second->ToggleTempoLane();
    second->ToggleSplitWindow();
    EXPECT_EQ(second->OpenLanes.size(), 2u);
    form.PCFiles->SetActivePage(form.SheetOf(form.FEditors[0]));
    EXPECT_TRUE(second->OpenLanes.empty());
    qv::TFFileEditor* first = form.FEditors[0];
    first->SetAttachedEditors(true);
    first->ToggleTempoLane();
    form.PCFiles->SetActivePage(form.SheetOf(second));
    EXPECT_TRUE(first->HasTempoLane());
}

} // namespace
} // namespace qvtest
