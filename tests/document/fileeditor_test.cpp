// The document form's creation and the loading of a file.
#include "tests/document/testhost.h"

#include <QMenu>

namespace qvtest {
namespace {

using namespace qv;

using FileEditorTest = TDocumentTest;

TEST_F(FileEditorTest, NewFormIsUntitledAndLoadsNothing) {
    TFFileEditor& editor = MakeEditor();
    EXPECT_EQ(editor.FileName, "Untitled.sfd");
    EXPECT_FALSE(editor.HasFileName);
    EXPECT_EQ(editor.DocumentKind, 0);
    EXPECT_FALSE(editor.Modified);
    ASSERT_NE(editor.QVWindow, nullptr);
    EXPECT_EQ(editor.GetActiveWindow(), editor.QVWindow);
    // The form's own name leaves an equal name alone: nothing is read.
    editor.SetFileName("Untitled.sfd");
    EXPECT_EQ(editor.QVScore->GetPieceCount(), 0);
}

TEST_F(FileEditorTest, OpensANativeScore) {
    MakeHost().Ticks = 4242;
    TFFileEditor& editor = OpenScore("song.sfd", 6);
    EXPECT_EQ(editor.FileName, (Folder / "song.sfd").string());
    EXPECT_EQ(editor.Caption(), "song");
    EXPECT_TRUE(editor.HasFileName);
    EXPECT_EQ(editor.DocumentKind, 0);
    EXPECT_FALSE(editor.Modified);
    EXPECT_EQ(editor.LastSaveTick, 4242u);
    ASSERT_EQ(editor.QVScore->GetPieceCount(), 1);
    EXPECT_GE(editor.QVWindow->FPageCount, 1);
}

} // namespace
} // namespace qvtest
