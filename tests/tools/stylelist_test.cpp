// The style list: the templates of both folders, the element kinds of the
// selected style, the property grid of the selected element (lengths in
// millimetres at 96 ppi, headings for groups of two or more), edits written
// at OK; a damaged template is named and left alone, a failed write keeps
// the dialog open, a typed name is a base name.
#include "tests/shell/shellfixture.h"

#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "editor/shell/toolcommands.h"
#include "editor/tools/stylelist.h"
#include "model/item.h"
#include "model/propertyids.h"
#include "model/text.h"
#include "playback/catalogs/styles.h"
#include "tests/support/tempdir.h"
#include "tests/tools/toolsgrab.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <filesystem>
#include <fstream>

namespace {

using namespace qv;
namespace fs = std::filesystem;

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class StyleListTest : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = qvtest::TestTempPath("style-list");
        fs::remove_all(Folder);
        fs::create_directories(User());
        fs::create_directories(Program());
        Language = std::make_unique<TECLanguage>(nullptr, QV_PROGRAM_DIR "/Quavertone7");
        Language->ApplyLanguage("ENU");
    }
    void TearDown() override {
        Dialog.reset();
        Language.reset();
        fs::remove_all(Folder);
    }
    fs::path User() const { return Folder / "user"; }
    fs::path Program() const { return Folder / "program"; }
    // A style template with the title (style id 1) at x = 96 eighths.
    void WriteStyle(const fs::path& folder, const std::string& name) {
        TQVStyle style;
        style.Name = name;
        dynamic_cast<TQVText&>(*style.Get(1)->Item).SetX(TQVViewStyle::vsAll, 96);
        style.Save(folder.string());
    }
    TFStyleList& Open(const std::string& user = "") {
        Dialog = std::make_unique<TFStyleList>();
        Dialog->Message = [this](const std::string&, const std::string& text, uint16_t) {
            Messages.push_back(text);
            return int(mrOk);
        };
        Dialog->SetFolders(user.empty() ? User().string() : user, Program().string());
        return *Dialog;
    }
    QStringList Captions(QListWidget* list) const {
        QStringList captions;
        for (int i = 0; i < list->count(); ++i) captions << list->item(i)->text();
        return captions;
    }
    // Types a text into the node of a property id as the grid's editor does.
    void Type(int id, const QVariant& value) {
        TECPropertyNode* node = Dialog->NodeOf(id);
        ASSERT_TRUE(node) << id;
        node->SetValue(0, value);
        Dialog->ApplyEdit(*node);
    }
    // Makes the row of a property id the grid's current one.
    void PVSelect(int id) {
        TECPropertyNode* node = Dialog->NodeOf(id);
        ASSERT_TRUE(node) << id;
        Dialog->PVProperties->SelectNode(node);
    }
    fs::path Folder;
    std::unique_ptr<TECLanguage> Language;
    std::unique_ptr<TFStyleList> Dialog;
    std::vector<std::string> Messages;
};

TEST_F(StyleListTest, ListsBothFoldersAndShowsTheKindsAndGridOfTheFirst) {
    WriteStyle(Program(), "Classic");
    WriteStyle(User(), "Jazzy");
    WriteStyle(User(), "Classic"); // the user's copy is read
    TFStyleList& dialog = Open();
    EXPECT_EQ(Captions(dialog.LVStyles), (QStringList{"Classic", "Jazzy"}));
    EXPECT_EQ(dialog.LVStyles->currentRow(), 0);
    EXPECT_FALSE(dialog.BBRemove->isEnabled());
    ASSERT_EQ(dialog.LVItems->count(), 51);
    EXPECT_EQ(dialog.LVItems->item(0)->text(), "Title");
    EXPECT_EQ(dialog.LVItems->item(50)->text(), "Volta");
    ASSERT_TRUE(dialog.CurrentElement());
    EXPECT_EQ(dialog.CurrentElement()->ItemType(), itText);

    // X and Y sit under "Position"; the font's properties under "Font".
    TECPropertyNode* x = dialog.NodeOf(1);
    ASSERT_TRUE(x && x->Parent());
    EXPECT_EQ(x->Parent()->Caption(), "Position");
    EXPECT_EQ(x->Caption(), "X");
    EXPECT_EQ(x->GetValue(0).toString(), "3.2mm");
    ASSERT_TRUE(dialog.NodeOf(25) && dialog.NodeOf(25)->Parent());
    EXPECT_EQ(dialog.NodeOf(25)->Parent()->Caption(), "Font");
    EXPECT_EQ(dialog.NodeOf(8)->GetValue(0).toString(), "(default)");
    EXPECT_EQ(VariantToString(dialog.CurrentElement()->GetPropertyValue(TQVViewStyle::vsComposition, 8)), "");
    // A style's text offers no colour row.
    EXPECT_FALSE(dialog.NodeOf(6));
    dialog.resize(560, 480);
    dialog.show();
    EXPECT_TRUE(qvtest::SaveToolsGrab(dialog, "stylelist-text"));
}

TEST_F(StyleListTest, LengthsAreMillimetresAt96PixelsPerInch) {
    struct TCase {
        const char* Text;
        double Eighths;
    };
    const TCase cases[] = {{"10", 10 * 8 / (25.4 / 96)}, {"10mm", 10 * 8 / (25.4 / 96)}, {"-2.5 mm", -2.5 * 8 / (25.4 / 96)},
                           {"mm", 0}, {"", 0}, {"abc", 0}};
    for (const TCase& c : cases) EXPECT_NEAR(TFStyleList::LengthValue(c.Text), c.Eighths, 1e-9) << c.Text;
    EXPECT_EQ(TFStyleList::LengthText(96), "3.2mm");
    EXPECT_EQ(TFStyleList::LengthText(0), "0.0mm");
}

TEST_F(StyleListTest, EditsAreWrittenAtOkAndReadBack) {
    WriteStyle(User(), "Mine");
    TFStyleList& dialog = Open();
    Type(1, "10mm");
    EXPECT_EQ(dynamic_cast<TQVText*>(dialog.CurrentElement())->GetX(TQVViewStyle::vsComposition), 302);
    EXPECT_EQ(dialog.NodeOf(1)->GetValue(0).toString(), "10.0mm");
    Type(25, true); // bold
    dialog.BBOkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(Messages.empty());

    TQVStyle read;
    read.Name = "Mine";
    read.LoadFromTemplate(User().string(), {});
    const auto& text = dynamic_cast<TQVText&>(*read.Find(1)->Item);
    EXPECT_EQ(text.GetX(TQVViewStyle::vsComposition), 302);
    EXPECT_TRUE(text.Data().U8(TextRec::FontStyle) & 1);
    // Every kind the file lacked was added and written too.
    EXPECT_EQ(read.GetCount(), 51);
}

TEST_F(StyleListTest, MenusAndListsSetTheirDecidedValues) {
    WriteStyle(User(), "Mine");
    TFStyleList& dialog = Open();
    // The font menu: "Default" is the empty name.
    Type(8, "Serif");
    EXPECT_EQ(dialog.NodeOf(8)->GetValue(0).toString(), "Serif");
    PVSelect(8);
    dialog.EditButtonClick();
    QAction* byDefault = dialog.CMFontName->findChild<QAction*>("MIDefault");
    ASSERT_TRUE(byDefault);
    dialog.CMFontName->hide();
    byDefault->trigger();
    EXPECT_EQ(dialog.NodeOf(8)->GetValue(0).toString(), "(default)");
    EXPECT_EQ(VariantToString(dialog.CurrentElement()->GetPropertyValue(TQVViewStyle::vsComposition, 8)), "");

    // The music-font menu of the first kind that has one: Classic 0, Jazz 1.
    bool found = false;
    for (int id = 1; id <= 51 && !found; ++id) {
        dialog.SelectKind(id);
        if (!dialog.NodeOf(7)) continue;
        found = true;
        PVSelect(7);
        dialog.EditButtonClick();
        dialog.CMNoteStyle->hide();
        dialog.CMNoteStyle->findChild<QAction*>("MIJass")->trigger();
        EXPECT_EQ(dialog.NodeOf(7)->GetValue(0).toString(), "Jazz");
        EXPECT_EQ(VariantToInt(dialog.CurrentElement()->GetPropertyValue(TQVViewStyle::vsComposition, 7)), 1);
        PVSelect(7);
        dialog.EditButtonClick();
        dialog.CMNoteStyle->hide();
        dialog.CMNoteStyle->findChild<QAction*>("MINormal")->trigger();
        EXPECT_EQ(dialog.NodeOf(7)->GetValue(0).toString(), "Classic");
    }
    EXPECT_TRUE(found);
}

TEST_F(StyleListTest, ADamagedTemplateIsNamedShownEmptyAndNeverWritten) {
    std::ofstream(User() / "Broken.stl", std::ios::binary) << "not a style";
    const std::string before = FileBytes(User() / "Broken.stl");
    TFStyleList& dialog = Open();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("Broken.stl"), std::string::npos) << Messages[0];
    EXPECT_EQ(dialog.LVItems->count(), 0);
    EXPECT_EQ(dialog.CurrentStyle(), nullptr);
    dialog.BBOkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(FileBytes(User() / "Broken.stl"), before);
}

TEST_F(StyleListTest, AFailedWriteIsShownAndTheDialogStays) {
    WriteStyle(Program(), "Mine");
    // The user's templates "folder" is a file: nothing can be written there.
    std::ofstream(Folder / "blocked") << "x";
    TFStyleList& dialog = Open((Folder / "blocked").string());
    Type(1, "5");
    dialog.BBOkClick();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("Mine.stl"), std::string::npos) << Messages[0];
    EXPECT_EQ(dialog.result(), 0);
}

TEST_F(StyleListTest, AddTakesBaseNamesOnly) {
    TFStyleList& dialog = Open();
    EXPECT_EQ(dialog.LVStyles->count(), 0);
    for (const char* name : {"x/../y", "../y", "a/b"}) {
        Messages.clear();
        dialog.AskName = [name](std::string& typed, const std::function<bool(const std::string&)>& accept) {
            typed = name;
            return accept(typed); // the name dialog stays open on a refused name: no OK
        };
        dialog.BBAddClick();
        EXPECT_EQ(Messages.size(), 1u) << name;
        EXPECT_EQ(dialog.LVStyles->count(), 0) << name;
    }
    dialog.AskName = [](std::string& typed, const std::function<bool(const std::string&)>&) {
        typed = "Fresh";
        return true;
    };
    dialog.BBAddClick();
    EXPECT_EQ(Captions(dialog.LVStyles), QStringList{"Fresh"});
    EXPECT_EQ(dialog.LVItems->count(), 51);
    dialog.BBOkClick();
    EXPECT_TRUE(fs::exists(User() / "Fresh.stl"));
    EXPECT_FALSE(fs::exists(Folder / "y.stl"));
}

// "Entering styles" in the main form: OK reloads the insertion style from
// the template just written.
class EnteringStylesTest : public qvtest::ShellFixture {
protected:
    void TearDown() override {
        StyleListRunner() = nullptr;
        ShellFixture::TearDown();
    }
};

TEST_F(EnteringStylesTest, OkReloadsTheInsertionStyle) {
    MakeForm();
    TECMenuItem* styles = Form->MMProgramModule->Item()->Find("MITemplates")->Find("MIStyles");
    ASSERT_TRUE(styles && styles->OnClick);
    EXPECT_TRUE(styles->Enabled());
    const std::string name = Form->Style().Name;
    int runs = 0;
    StyleListRunner() = [&](TFStyleList& dialog) {
        ++runs;
        dialog.AskName = [&](std::string& typed, const std::function<bool(const std::string&)>&) {
            typed = name;
            return true;
        };
        dialog.BBAddClick();
        TECPropertyNode* x = dialog.NodeOf(1);
        EXPECT_TRUE(x);
        if (!x) return int(QDialog::Rejected);
        x->SetValue(0, "20mm");
        dialog.ApplyEdit(*x);
        dialog.BBOkClick();
        return dialog.result();
    };
    styles->OnClick(styles);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(fs::exists(fs::path(Form->UserTemplates()) / (name + ".stl")));
    const TQVStyleItem* title = Form->Style().Find(1);
    ASSERT_TRUE(title && title->Item);
    EXPECT_EQ(dynamic_cast<const TQVText&>(*title->Item).GetX(TQVViewStyle::vsComposition), 604);
}

// A size typed in the grid, as the user types it in the dialog the menu
// opens: the typed digits take the place of the shown value, the editing
// keys edit it, and a size beyond what the element keeps is held at the
// largest one.
TEST_F(EnteringStylesTest, TypedSizesReplaceTheValueAndStayInRange) {
    MakeForm();
    TECMenuItem* styles = Form->MMProgramModule->Item()->Find("MITemplates")->Find("MIStyles");
    ASSERT_TRUE(styles && styles->OnClick);
    struct TCase {
        const char* Keys;     // typed after a click on the size; "^A" Ctrl+A, "<" Backspace, ">" End
        float Size;           // the title's size afterwards
        const char* Shown;    // the row's text afterwards
    };
    const TCase cases[] = {
        {"20", 20, "20"},   {"9^A18", 18, "18"}, {"15><4", 14, "14"},
        {"2620", 255, "255"}, {"0", 1, "1"},
    };
    int runs = 0;
    StyleListRunner() = [&](TFStyleList& dialog) {
        ++runs;
        dialog.show();
        dialog.activateWindow();
        QApplication::processEvents();
        EXPECT_TRUE(dialog.SelectKind(1));
        auto* title = dynamic_cast<TQVText*>(dialog.CurrentElement());
        EXPECT_TRUE(title);
        if (!title) return int(QDialog::Rejected);
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Keys);
            TECPropertyNode* size = dialog.NodeOf(piFontSize);
            EXPECT_TRUE(size);
            if (!size) break;
            dialog.PVProperties->SelectNode(size);
            dialog.PVProperties->setFocus();
            QApplication::processEvents();
            for (const char* k = c.Keys; *k; ++k) {
                QWidget* focus = QApplication::focusWidget();
                EXPECT_TRUE(focus);
                if (!focus) break;
                if (*k == '^') QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier), ++k;
                else if (*k == '<') QTest::keyClick(focus, Qt::Key_Backspace);
                else if (*k == '>') QTest::keyClick(focus, Qt::Key_End);
                else if (*k != ' ') QTest::keyClick(focus, *k);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_FLOAT_EQ(title->FontSize(), c.Size);
            EXPECT_EQ(dialog.NodeOf(piFontSize)->GetValue(0).toString(), c.Shown);
        }
        return int(QDialog::Rejected);
    };
    styles->OnClick(styles);
    EXPECT_EQ(runs, 1);
}

} // namespace
