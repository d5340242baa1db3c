// The main form's clipboard, delete and select-all commands on the
// document, the zoom of its focused part, and the score window's context
// menu: Point tool, note values, bookmarks and frets.
#include "tests/document/testhost.h"

#include "controls/language/propertypath.h"
#include "platform/base/exception.h"
#include "scorewindow/notesclipboard.h"
#include "tests/controls/menus/menus_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace qvtest {
namespace {

using namespace qv;

// A host that also records the tool commands the menu gives the main form.
class TToolHost : public TTestHost {
public:
    using TTestHost::TTestHost;
    int PointToolCount = 0;
    std::vector<int> Durations;
    void SelectPointTool() override { ++PointToolCount; }
    void SetNoteDuration(int duration) override { Durations.push_back(duration); }
};

class CommandsTest : public TDocumentTest {
protected:
    TToolHost& ToolHost() {
        if (!Host) Host = std::make_unique<TToolHost>(Ini);
        return static_cast<TToolHost&>(*Host);
    }
    static TECMenuItem* Item(TFFileEditor& editor, const QString& name) {
        return editor.CMWindow->findChild<TECMenuItem*>(name);
    }
    // The notes of the score in order.
    static std::vector<TQVNote*> Notes(TQVScore& score) {
        std::vector<TQVNote*> notes;
        TQVPart* part = score.GetPiece(0)->GetPart(0);
        for (int m = 0; m < part->GetMeasureCount(); ++m)
            for (TQVItem* item : part->GetMeasure(m)->Items())
                if (item->ItemType() == itNote) notes.push_back(static_cast<TQVNote*>(item));
        return notes;
    }
};

TEST_F(CommandsTest, PointAndNoteValueItemsGoToTheMainForm) {
    TToolHost& host = ToolHost();
    TFFileEditor& editor = OpenScore();
    TECMenuItem* point = Item(editor, "MIPoint");
    ASSERT_NE(point, nullptr);
    point->Click();
    EXPECT_EQ(host.PointToolCount, 1);
    // The note values, whole to 1/128, in the "Duration" submenu, which is
    // hidden until the menu is prepared for a note tool.
    ASSERT_NE(editor.MIDuration, nullptr);
    EXPECT_FALSE(editor.MIDuration->Visible());
    const char* const names[] = {"MINote", "MINote2", "MINote4", "MINote8",
                                 "MINote16", "MINote32", "MINote64", "MINote128"};
    for (const char* name : names) {
        TECMenuItem* item = Item(editor, name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->Parent(), editor.MIDuration) << name;
        // Check items: the menu ticks the chosen value.
        EXPECT_EQ(item->Kind(), TECItemKind::ikCheckBox) << name;
        item->Click();
    }
    EXPECT_EQ(host.Durations, (std::vector<int>{512, 256, 128, 64, 32, 16, 8, 4}));
    EXPECT_EQ(Item(editor, "MINote16")->Caption(), "1/16 (5)");
}

// The language file reaches the entries by their names, the submenus too.
TEST_F(CommandsTest, MenuEntriesTakeTheirCaptionsFromTheLanguage) {
    TFFileEditor& editor = OpenScore();
    auto set = [&](const char* path, const char* text) {
        TECLanguageValue value;
        value.String = QString::fromUtf8(text);
        return SetPropertyByPath(*editor.PClient, path, value);
    };
    EXPECT_TRUE(set("MIPoint.Caption", "Pointer"));
    EXPECT_TRUE(set("MINote16.Caption", "Sixteenth"));
    EXPECT_TRUE(set("MIDuration.Caption", "Value"));
    EXPECT_TRUE(set("MIToggleBookmark3.Caption", "Mark 3"));
    EXPECT_EQ(editor.MIPoint->Caption(), "Pointer");
    EXPECT_EQ(Item(editor, "MINote16")->Caption(), "Sixteenth");
    EXPECT_EQ(editor.MIDuration->Caption(), "Value");
    EXPECT_EQ(editor.MIToggleBookmarkItems[3]->Caption(), "Mark 3");
}

// A picture of the context menu as it opens (no main-form actions: only the
// form's own entries) and of its note-value submenu.
TEST_F(CommandsTest, GrabOfTheContextMenu) {
    TFFileEditor& editor = OpenScore();
    editor.PClient->show();
    editor.MIDuration->SetVisible(true);
    editor.MINoteItems[2]->SetChecked(true);
    ASSERT_TRUE(editor.ShowContextMenu(10, 10));
    TECSubMenu* popup = editor.CMWindow->PopupWindow();
    ASSERT_NE(popup, nullptr);
    TECMenuItem* root = editor.CMWindow->Item();
    root->SetSelected(editor.MIDuration);
    ASSERT_TRUE(root->OpenSelected());
    TECSubMenu* duration = PopupOf(editor.MIDuration);
    ASSERT_NE(duration, nullptr);
    EXPECT_TRUE(SaveDocumentGrab(*popup, "document-context-menu", 2));
    EXPECT_TRUE(SaveDocumentGrab(*duration, "document-context-menu-duration", 2));
    root->CloseAll();
    FlushDeletes();
}

// The menu opens at a point of the score window; a mouse click on an entry
// runs it and closes the menu, and an error raised by a main-form action
// behind an entry is reported, not passed on.
TEST_F(CommandsTest, ContextMenuOpensAtAWindowPointAndRunsItsEntries) {
    TToolHost& host = ToolHost();
    QAction* cut = host.AddAction("ACut", "Cut");
    QObject::connect(cut, &QAction::triggered, [] { throw EQVError("Nothing to cut"); });
    TFFileEditor& editor = OpenScore();
    editor.PClient->show();
    QApplication::processEvents();

    ASSERT_TRUE(editor.ShowContextMenu(20, 30));
    TECSubMenu* popup = editor.CMWindow->PopupWindow();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->pos(), editor.QVWindow->mapToGlobal(QPoint(20, 30)));
    EXPECT_TRUE(editor.CMWindow->Active());
    Click(popup, Centre(editor.MIPoint));
    EXPECT_EQ(host.PointToolCount, 1);
    EXPECT_FALSE(editor.CMWindow->Active());
    FlushDeletes();

    TECMenuItem* cutItem = Item(editor, "MICut");
    ASSERT_NE(cutItem, nullptr);
    ASSERT_TRUE(editor.ShowContextMenu(20, 30));
    popup = editor.CMWindow->PopupWindow();
    EXPECT_NO_THROW(Click(popup, Centre(cutItem)));
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_EQ(host.Messages[0].Text, "Nothing to cut");
    EXPECT_FALSE(editor.CMWindow->Active());
    FlushDeletes();
}

// Each bookmark item acts on the bookmark of its own digit.
TEST_F(CommandsTest, BookmarkItemsMatchTheirNumbers) {
    TFFileEditor& editor = OpenScore("song.sfd", 6);
    TQVWindow& window = *editor.QVWindow;
    window.SetCursorMeasure(3);
    Item(editor, "MIToggleBookmark4")->Click();
    for (int index = 0; index < 10; ++index) EXPECT_EQ(editor.QVScore->IsBookmarkSet(index), index == 4) << index;
    window.SetCursorMeasure(1);
    window.SetBookmark(7);
    window.SetCursorMeasure(0);
    Item(editor, "MIGotoBookmark4")->Click();
    EXPECT_EQ(window.FCursorMeasure, 3);
    Item(editor, "MIGotoBookmark7")->Click();
    EXPECT_EQ(window.FCursorMeasure, 1);
    EXPECT_EQ(editor.MIGotoBookmarkItems.size(), 10u);
    EXPECT_EQ(editor.MIToggleBookmarkItems.size(), 10u);
}

// The fret submenu's 24 items: with the "Duration" submenu hidden an item
// sets the fret of the selected tablature notes (fret 0 sounds the open
// string), with it shown the window's cursor fret for the next entry.
TEST_F(CommandsTest, FretItemsSetTheSelectedNotesOrTheCursorFret) {
    {
        TQVScore score;
        BuildTestScore(score, 2);
        TQVStaff* staff = score.GetPiece(0)->GetPart(0)->GetStaff(0);
        staff->SetLineCount(6);
        staff->SetTablature(true);
        for (TQVNote* note : Notes(score)) {
            note->Data().SetU8(NoteRec::TabString, 1);
            note->Data().SetU8(NoteRec::TabFret, 4);
        }
        score.SaveToFile((Folder / "tab.sfd").string());
    }
    TFFileEditor& editor = OpenFile(Folder / "tab.sfd");
    ASSERT_EQ(editor.FretItems.size(), 24u);
    for (int fret = 0; fret < 24; ++fret) EXPECT_EQ(editor.FretItems[fret]->Caption(), QString::number(fret));
    TQVStaff* staff = editor.QVScore->GetPiece(0)->GetPart(0)->GetStaff(0);
    ASSERT_TRUE(staff->Tablature());
    const int openString = staff->GetStringTuning(1);

    editor.SelectAll();
    const int undoBefore = editor.QVScore->GetUndoCount();
    editor.FretItems[0]->Click();
    EXPECT_EQ(editor.QVScore->GetUndoCount(), undoBefore + 1);
    const std::vector<TQVNote*> notes = Notes(*editor.QVScore);
    ASSERT_FALSE(notes.empty());
    for (TQVNote* note : notes) {
        EXPECT_EQ(note->Data().U8(NoteRec::TabFret), 1);
        EXPECT_EQ(note->GetPlayKey(), openString);
    }

    editor.MIDuration->SetVisible(true);
    editor.FretItems[23]->Click();
    EXPECT_EQ(editor.QVWindow->FCursorFret, 23);
    for (TQVNote* note : Notes(*editor.QVScore)) EXPECT_EQ(note->Data().U8(NoteRec::TabFret), 1);
    EXPECT_TRUE(Host->Messages.empty());
}

// Select all selects every symbol (scope 0); copy and paste go through the
// window, the paste as copied whatever the "DefaultPaste" setting, which
// only sets the window's flag.
TEST_F(CommandsTest, ClipboardCommandsGoToTheActiveWindow) {
    TFFileEditor& editor = OpenScore("song.sfd", 2);
    TQVWindow& window = *editor.QVWindow;
    QApplication::clipboard()->clear();
    EXPECT_FALSE(editor.CanCopy());
    EXPECT_FALSE(editor.CanPaste());
    editor.QVScore->SelectionScope = 4;
    editor.SelectAll();
    EXPECT_EQ(editor.QVScore->SelectionScope, 0);
    EXPECT_TRUE(window.FItemsSelected);
    EXPECT_TRUE(editor.CanCopy());
    editor.Copy();
    EXPECT_TRUE(TQVNotesClipboard::HasNotes());
    EXPECT_TRUE(editor.CanPaste());

    for (bool defaultPaste : {false, true}) {
        Host->Settings.SetDefaultPaste(defaultPaste);
        window.FDefaultPaste = !defaultPaste;
        const int undoBefore = editor.QVScore->GetUndoCount();
        editor.Paste();
        EXPECT_EQ(window.FDefaultPaste, defaultPaste);
        EXPECT_EQ(window.FPasteMode, 0);
        EXPECT_EQ(editor.QVScore->GetUndoCount(), undoBefore + 1) << defaultPaste;
    }

    // Delete takes the selected notes away (as the Delete key, not Backspace).
    editor.SelectAll();
    const size_t before = Notes(*editor.QVScore).size();
    editor.DeleteSelection();
    EXPECT_LT(Notes(*editor.QVScore).size(), before);
    EXPECT_FALSE(editor.IsTextEditing());
    EXPECT_TRUE(Host->Messages.empty());
}

// A damaged clip raises in the window: the command reports it once and the
// score stays as it was.
TEST_F(CommandsTest, DamagedClipIsReportedNotThrown) {
    TFFileEditor& editor = OpenScore();
    auto* data = new QMimeData;
    data->setData(TQVNotesClipboard::MeasuresFormat, QByteArray("\x01\x02\x03", 3));
    QApplication::clipboard()->setMimeData(data);
    ASSERT_TRUE(editor.CanPaste());
    const int undoBefore = editor.QVScore->GetUndoCount();
    EXPECT_NO_THROW(editor.Paste());
    EXPECT_EQ(Host->Messages.size(), 1u);
    EXPECT_EQ(editor.QVScore->GetUndoCount(), undoBefore);
    QApplication::clipboard()->clear();
}

TEST_F(CommandsTest, ZoomIsTheActiveWindowsHeldToItsRange) {
    TFFileEditor& editor = OpenScore();
    for (const auto& [set, expected] : {std::pair{150, 150}, {5, 25}, {2000, 975}}) {
        editor.SetZoom(set);
        EXPECT_EQ(editor.QVWindow->Zoom(), expected);
        EXPECT_EQ(editor.GetZoom(), expected);
    }
}

// A text is edited only while the window that edits it has the focus.
TEST_F(CommandsTest, TextEditingNeedsTheEditedTextAndTheFocus) {
    TFFileEditor& editor = OpenScore();
    TQVWindow& window = *editor.QVWindow;
    editor.PClient->show();
    editor.PClient->activateWindow();
    TQVItem* text = CreateItem(itText, editor.QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0));
    editor.QVScore->Relayout(0, -1, -1);
    for (const auto& [edited, focused] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        window.SetTextEditItem(edited ? text : nullptr);
        if (focused)
            window.setFocus();
        else
            editor.PClient->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(window.hasFocus(), focused);
        EXPECT_EQ(editor.IsTextEditing(), edited && focused) << edited << focused;
    }
    window.SetTextEditItem(nullptr);
}

} // namespace
} // namespace qvtest
