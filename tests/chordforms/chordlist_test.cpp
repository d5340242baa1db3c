// The chord list (fill, edit, remove, move, add) and the all-chords popup
// (columns, groups, rebuilding, a chosen chord).
#include "controls/buttons/charbutton.h"
#include "editor/chords/forms/allchordspopup.h"
#include "editor/chords/forms/chordlist.h"
#include "tests/chordforms/formsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>

namespace qvtest {
namespace {

using namespace qv;

// Runs the chord list and the all-chords popup against a library in a test folder, then compares
// what the widgets show with the library's entries, its list file and the chord files. The tests
// make chords first, as both widgets read the library when they are built and need a refill or
// rebuild to follow later changes made behind them. Questions are answered from Answers in order
// and recorded in Shown, and dialogs are replaced by callbacks, so nothing waits for a user.
// AllChordsTest builds on the list's fixture because the popup can open the list itself.
class ChordListTest : public TChordLibraryTest {
protected:
    // The message handler is installed before any test clicks a button, so that the questions
    // reach Shown and Answers.
    std::unique_ptr<TFChordList> List() {
        auto list = std::make_unique<TFChordList>(*Library, Store.get());
        list->OnMessage = Messages();
        return list;
    }
    static std::vector<std::string> Rows(const TFChordList& list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list.LVChords->topLevelItemCount(); ++i)
            rows.push_back(list.LVChords->topLevelItem(i)->text(0).toStdString());
        return rows;
    }
    // Each row is added with the Select flag, which keeps the rows chosen before it. Plain
    // setCurrentItem could replace them, so several rows could not be selected. The last row given
    // becomes the current one.
    static void SelectRows(TFChordList& list, std::initializer_list<int> rows) {
        list.LVChords->clearSelection();
        for (int row : rows) {
            list.LVChords->setCurrentItem(list.LVChords->topLevelItem(row), 0, QItemSelectionModel::Select);
        }
    }
    // The creation order m7, maj9, sus4 is the library order the tests count rows by. The list
    // file is written too, so that it agrees with the library before the first change.
    void MakeThree() {
        Make("m7", {3, 0, 0x00, 0x20, 0x12}, "Jazz", "minor seventh");
        Make("maj9", {3, 0, 0x00, 0x30, 0x13}, "Jazz", "major ninth");
        Make("sus4", {3, 0, 0x00, 0x10, 0x41}, "Rock", "suspended");
        Library->WriteChordLibraryIni();
    }
};

TEST_F(ChordListTest, RowsShowTheLibraryAndKeepTheSelection) {
    MakeThree();
    // An entry not read yet is read from its file for its row.
    auto unread = std::make_unique<TQVChordDescription>();
    unread->FileName = "m7";
    unread->Loaded = false;
    // The entry shares the file name of the first one, so there is a file to read. Building the
    // list must load it, which gives a second "Xm7" row and sets Loaded.
    Library->Entries().push_back(std::move(unread));
    auto list = List();
    EXPECT_EQ(Rows(*list), (std::vector<std::string>{"Xm7", "Xmaj9", "Xsus4", "Xm7"}));
    EXPECT_EQ(list->LVChords->topLevelItem(1)->text(1), "major ninth");
    EXPECT_TRUE(Library->Entries().back()->Loaded);
    EXPECT_EQ(list->LVChords->currentIndex().row(), 0);
    SelectRows(*list, {3});
    // The list does not notice this by itself. Row 3 no longer exists after the refill, so the
    // selection falls back to row 2.
    Library->Entries().pop_back();
    list->FillList(); // shorter: the last row
    EXPECT_EQ(list->LVChords->currentIndex().row(), 2);
    list->show();
    EXPECT_TRUE(SaveChordGrab(*list, "chord-list"));
}

TEST_F(ChordListTest, RemovingOneAsksTwiceAndRewritesTheListFile) {
    MakeThree();
    auto list = List();
    SelectRows(*list, {1});
    // No to the first question: nothing happens.
    Answers = {mrNo};
    list->BBDeleteClick();
    // The question about the file depends on the first answer, so a No ends it after one question.
    EXPECT_EQ(Shown.size(), 1u);
    EXPECT_EQ(LibraryNames().size(), 3u);
    // Yes, then Yes to the file.
    Shown.clear();
    Answers = {mrYes, mrYes};
    list->BBDeleteClick();
    // Fatal on purpose: the next lines index Shown[0] and Shown[1]. The first question names the
    // chord, the second its file.
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_NE(Shown[0].Text.find("Xmaj9"), std::string::npos);
    EXPECT_NE(Shown[1].Text.find("maj9"), std::string::npos);
    EXPECT_EQ(LibraryNames(), (std::vector<std::string>{"m7", "sus4"}));
    EXPECT_FALSE(fs::exists(UserFile("maj9")));
    EXPECT_EQ(IniNames(), (std::vector<std::string>{"m7", "sus4"}));
    EXPECT_EQ(Rows(*list), (std::vector<std::string>{"Xm7", "Xsus4"}));
    EXPECT_GE(ChangedCount, 1);
}

TEST_F(ChordListTest, RemovingSeveralAsksTheFileQuestionOnce) {
    MakeThree();
    auto list = List();
    SelectRows(*list, {0, 2});
    // Yes to removing, No to deleting the files. Two rows still give two questions in all, not two
    // for each row.
    Answers = {mrYes, mrNo};
    list->BBDeleteClick();
    EXPECT_EQ(Shown.size(), 2u);
    EXPECT_EQ(LibraryNames(), (std::vector<std::string>{"maj9"}));
    EXPECT_TRUE(fs::exists(UserFile("m7"))); // the files stay
    EXPECT_TRUE(fs::exists(UserFile("sus4")));
    EXPECT_EQ(IniNames(), (std::vector<std::string>{"maj9"}));
}

TEST_F(ChordListTest, ADeletedFileIsOnlyEverABaseNameInTheUserTemplates) {
    // A stored name that is no base name is never made a path.
    Make("m7", {3, 0, 0x00, 0x20, 0x12});
    fs::create_directories(Folder / "victim");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the list runs.
    std::ofstream(Folder / "victim" / "x.chd") << "keep";
    Library->Entries().front()->FileName = "../victim/x";
    auto list = List();
    SelectRows(*list, {0});
    Answers = {mrYes, mrYes};
    list->BBDeleteClick();
    // Both answers were Yes, so the entry goes in any case. Only the deletion of the file is held
    // back, because the stored name contains a path.
    EXPECT_TRUE(Library->Entries().empty());
    EXPECT_TRUE(fs::exists(Folder / "victim" / "x.chd"));
}

TEST_F(ChordListTest, MovingAndEditingRewriteTheListFile) {
    MakeThree();
    auto list = List();
    SelectRows(*list, {2});
    list->BBUpClick();
    EXPECT_EQ(LibraryNames(), (std::vector<std::string>{"m7", "sus4", "maj9"}));
    EXPECT_EQ(IniNames(), LibraryNames());
    // The selection follows the moved chord, which lets the next click carry the same one on: sus4
    // goes from row 2 to 1 and then to 0.
    EXPECT_EQ(list->LVChords->currentIndex().row(), 1);
    list->BBUpClick();
    list->BBUpClick(); // not past the top
    EXPECT_EQ(LibraryNames(), (std::vector<std::string>{"sus4", "m7", "maj9"}));
    SelectRows(*list, {2});
    list->BBDownClick(); // not past the bottom
    EXPECT_EQ(LibraryNames(), (std::vector<std::string>{"sus4", "m7", "maj9"}));
    // Edit: the dialog with the file name hidden; the row follows.
    SelectRows(*list, {1});
    const int changes = ChangedCount;
    bool fileNameHidden = false;
    // Takes the place of running the dialog: it changes a field, presses Save and hands the
    // dialog's own result back to the list.
    list->OnExecProperties = [&](TFChordProperties& dialog) {
        fileNameHidden = dialog.EFileName->isHidden();
        dialog.EDescription->setText("minor 7");
        dialog.BBSaveClick();
        return dialog.result();
    };
    list->BBEditClick();
    EXPECT_TRUE(fileNameHidden);
    EXPECT_EQ(list->LVChords->topLevelItem(1)->text(1), "minor 7");
    // One edit counts as one change. The count is compared with its value before the edit, as the
    // moves above may have raised it.
    EXPECT_EQ(ChangedCount, changes + 1);
    TQVChordDescription read;
    // The description is read back from disk, since the row alone would not show that the file was
    // written.
    ASSERT_TRUE(read.LoadFromFile(UserFile("m7").string()));
    EXPECT_EQ(read.Description, "minor 7");
    // Add: the palette's import; the list is filled again when it took one.
    list->OnImport = [this] {
        Make("add9", {3, 0, 0x00, 0x10, 0x80});
        return true;
    };
    // Returning true from the import makes the list fill itself again: three rows plus the new
    // one.
    list->BBAddClick();
    EXPECT_EQ(Rows(*list).size(), 4u);
}

// --- the all-chords popup -------------------------------------------------------------------------

class AllChordsTest : public ChordListTest {
protected:
    QWidget Caller;
    std::vector<std::string> Captions(const TFAllChords& popup) const {
        std::vector<std::string> captions;
        for (TECCharButton* button : popup.ChordButtons()) captions.push_back(button->Caption());
        return captions;
    }
    std::vector<std::string> Labels(const TFAllChords& popup) const {
        std::vector<std::string> labels;
        for (QLabel* label : popup.GroupLabels()) labels.push_back(label->text().toStdString());
        return labels;
    }
    // The labels and buttons the scrolling area holds now.
    static std::pair<size_t, size_t> Children(const TFAllChords& popup) {
        QWidget* content = popup.SBChords->widget();
        // The buttons' class has no meta-object of its own: told apart by type.
        size_t labels = 0, buttons = 0;
        for (QObject* child : content->children()) {
            if (dynamic_cast<QLabel*>(child)) ++labels;
            if (dynamic_cast<TECCharButton*>(child)) ++buttons;
        }
        return {labels, buttons};
    }
};

TEST_F(AllChordsTest, ColumnsAndWidthFollowTheNumberOfChords) {
    for (int i = 0; i < 39; ++i) Make("c" + std::to_string(i), {2, 0, 0x00, 0x12});
    QPointer<TFAllChords> popup = new TFAllChords(*Library, Store.get(), &Caller);
    EXPECT_EQ(popup->Columns(), 5);
    // Both widths checked here fit 58 pixels a column plus 36: 5 x 58 + 36 = 326 and 8 x 58 + 36 =
    // 500.
    EXPECT_EQ(popup->width(), 326);
    // 39 chords in rows of 5: 8 rows under one label, offset 16 + 8 x 19.
    EXPECT_EQ(popup->height(), 16 + 8 * 19 + 28);
    // With five columns, index 5 is the first button of the second row, one row height of 19 below
    // the first.
    EXPECT_EQ(popup->ChordButtons()[5]->geometry(), QRect(0, 16 + 19, 57, 18));
    Make("c39", {2, 0, 0x00, 0x12});
    popup->BuildButtons();
    // The fortieth chord is the turning point from 5 columns to 8.
    EXPECT_EQ(popup->Columns(), 8);
    EXPECT_EQ(popup->width(), 500);
    EXPECT_EQ(popup->ChordButtons()[7]->geometry(), QRect(7 * 58, 16, 57, 18));
    // The old 39 buttons must be gone as soon as the rebuild returns, or 79 would be counted.
    // These chords are made without a group and get no label widget, although the first row still
    // starts at 16.
    EXPECT_EQ(Children(*popup), std::make_pair(size_t(0), size_t(40)));
    popup->close();
}

TEST_F(AllChordsTest, GroupsAreSortedEachUnderOneLabel) {
    Make("j1", {2, 0, 0x00, 0x13}, "Jazz");
    Make("b1", {2, 0, 0x00, 0x12}, "Blues");
    Make("j2", {2, 0, 0x00, 0x15}, "jazz");
    Make("b2", {3, 0, 0x00, 0x20, 0x12}, "Blues");
    QPointer<TFAllChords> popup = new TFAllChords(*Library, Store.get(), &Caller);
    // Groups are matched without regard to case, so "jazz" joins "Jazz" and the label keeps the
    // spelling met first. Within a group the chords stay in library order: b1 before b2, j1 before
    // j2.
    EXPECT_EQ(Captions(*popup), (std::vector<std::string>{"X7", "Xm7", "X9", "X13"}));
    EXPECT_EQ(Labels(*popup), (std::vector<std::string>{"Blues", "Jazz"}));
    const auto& buttons = popup->ChordButtons();
    EXPECT_EQ(buttons[0]->y(), 16);
    // The first label takes 16, the single Blues row 19 and the second label 16, so the Jazz row
    // starts at 51 and its label at 35.
    EXPECT_EQ(buttons[2]->geometry(), QRect(0, 16 + 19 + 16, 57, 18));
    EXPECT_EQ(popup->GroupLabels()[1]->geometry().topLeft(), QPoint(8, buttons[2]->y() - 16));
    EXPECT_TRUE(popup->GroupLabels()[0]->font().bold());
    EXPECT_EQ(buttons[0]->toolTip(), "about b1");
    popup->ShowBelow(&Caller);
    EXPECT_TRUE(SaveChordGrab(*popup, "all-chords"));
    popup->close();
}

TEST_F(AllChordsTest, RebuildingShowsOneButtonPerChordAndOneLabelPerGroup) {
    Make("j1", {2, 0, 0x00, 0x13}, "Jazz");
    Make("b1", {2, 0, 0x00, 0x12}, "Blues");
    QPointer<TFAllChords> popup = new TFAllChords(*Library, Store.get(), &Caller);
    popup->OnMessage = Messages();
    popup->OnImport = [&] {
        // Busy has to be set while the import runs, so that a window opened by it does not close
        // the popup by taking the activation.
        EXPECT_TRUE(popup->Busy);
        Make("r1", {3, 0, 0x00, 0x10, 0x41}, "Rock");
        return true;
    };
    popup->CBPlusClick();
    EXPECT_FALSE(popup->Busy);
    // Jazz, Blues and the imported Rock, one chord each. The popup has rebuilt itself, as the test
    // calls no BuildButtons.
    EXPECT_EQ(Children(*popup), std::make_pair(size_t(3), size_t(3)));
    // The chord list (Busy while it runs) removes one; the popup follows.
    popup->OnExecList = [&](TFChordList& list) {
        EXPECT_TRUE(popup->Busy);
        // The list shown takes the activation; the popup stays open.
        list.show();
        QApplication::setActiveWindow(&list);
        QApplication::processEvents();
        EXPECT_TRUE(popup->isVisible());
        // The list shows library order, not the popup's sorted groups, so row 0 is j1 and removing
        // it takes the whole Jazz group away.
        SelectRows(list, {0});
        Answers = {mrYes, mrNo};
        list.BBDeleteClick();
        list.hide();
    };
    popup->show();
    QApplication::setActiveWindow(popup);
    popup->CBMinusClick();
    EXPECT_FALSE(popup->Busy);
    // Had the popup closed while the list was active, its deferred delete would run here and the
    // next check would find a null pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(popup.isNull());
    EXPECT_EQ(Children(*popup), std::make_pair(size_t(2), size_t(2)));
    EXPECT_EQ(Labels(*popup), (std::vector<std::string>{"Blues", "Rock"}));
    // The list closed, the popup has the activation again: the user's click
    // in another window closes it.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), popup.data());
    Caller.show();
    QApplication::setActiveWindow(&Caller);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Either outcome counts as closed: already destroyed, or hidden with its deletion still to
    // come.
    EXPECT_TRUE(popup.isNull() || !popup->isVisible());
    if (popup) popup->close();
}

TEST_F(AllChordsTest, AChosenChordMovesToTheFrontAndThePaletteInsertsIt) {
    MakeThree();
    QPointer<TFAllChords> popup = new TFAllChords(*Library, Store.get(), &Caller);
    TQVChordDescription* chosen = nullptr;
    popup->OnChordChosen = [&](TQVChordDescription& description) {
        chosen = &description;
        // The popup is hidden before the callback runs, so whatever the callback does happens with
        // the popup out of the way.
        EXPECT_FALSE(popup->isVisible());
    };
    popup->show();
    // The groups sort as Jazz with m7 and maj9, then Rock with sus4, which puts sus4 at index 2.
    TECCharButton* sus = popup->ChordButtons()[2];
    ASSERT_EQ(sus->Caption(), "Xsus4");
    ClickAt(sus);
    ASSERT_NE(chosen, nullptr);
    // The pointer is still good after the move to the front, because the library holds its entries
    // through unique_ptr: reordering moves the pointers, not the descriptions.
    EXPECT_EQ(chosen->FileName, "sus4");
    EXPECT_EQ(LibraryNames(), (std::vector<std::string>{"sus4", "m7", "maj9"}));
    EXPECT_EQ(IniNames(), LibraryNames());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
}

} // namespace
} // namespace qvtest
