// The menus of the score commands: every entry has its caption, the Edit
// menu's submenus, the Format menu's three submenus, the Templates menu, and
// what the menus set when they open (the check of the selection scope).
#include "tests/shell/commandfixture.h"
#include "tests/shell/shownform.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "model/score.h"

#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace qvtest {
namespace {

using namespace qv;
using MenusTest = CommandFixture;

TECMenuItem* Child(TECMenuItem* menu, const char* name) {
    for (int i = 0; menu && i < menu->GetCount(); ++i)
        if (menu->GetItem(i)->objectName() == QLatin1String(name)) return menu->GetItem(i);
    return nullptr;
}

// The captions of a menu's entries as shown (without an accelerator's "&"),
// "-" for a separator.
QStringList Captions(const TECMenuItem* menu) {
    QStringList captions;
    for (int i = 0; i < menu->GetCount(); ++i) {
        const TECMenuItem* item = menu->GetItem(i);
        captions << (item->Kind() == TECItemKind::ikSeparator ? QStringLiteral("-")
                                                              : SplitAccelerator(item->Caption()).Text);
    }
    return captions;
}

// Every entry of the menu bar's tree, depth first.
void ForEachEntry(TECMenuItem* menu, const std::function<void(TECMenuItem*)>& visit) {
    for (int i = 0; i < menu->GetCount(); ++i) {
        visit(menu->GetItem(i));
        ForEachEntry(menu->GetItem(i), visit);
    }
}

TEST_F(MenusTest, EveryEntryHasACaptionAndTheMenusTheirSubmenus) {
    TFProgramModule& form = MakeCommandForm();
    TECMenuItem* bar = form.MMProgramModule->Item();
    // (The Service menu's language commands take theirs from the language
    // files.)
    for (const char* name : {"MIFile", "MIEdit", "MIDocument", "MIFormat", "MITemplates", "MIView"}) {
        ASSERT_NE(Child(bar, name), nullptr) << name;
        ForEachEntry(Child(bar, name), [](TECMenuItem* item) {
            if (item->Kind() != TECItemKind::ikSeparator)
                EXPECT_FALSE(item->Caption().isEmpty()) << item->objectName().toStdString();
        });
    }
    // Templates comes after Format.
    QStringList menus = Captions(bar);
    ASSERT_GE(menus.indexOf("Format"), 0);
    EXPECT_EQ(menus.indexOf("Templates"), menus.indexOf("Format") + 1);

    TECMenuItem* edit = Child(bar, "MIEdit");
    ASSERT_NE(Child(edit, "MISelectSymbols"), nullptr);
    EXPECT_EQ(Captions(Child(edit, "MISelectSymbols")).mid(0, 5),
              (QStringList{"All", "Composition symbols", "Part symbols", "Staff symbols", "Voice symbols"}));
    EXPECT_EQ(Captions(Child(edit, "MISelectDesign")), (QStringList{"All pages", "Active page only"}));
    ASSERT_NE(Child(edit, "MISpecialPaste"), nullptr);

    TECMenuItem* format = Child(bar, "MIFormat");
    EXPECT_EQ(Captions(format), (QStringList{"Symbols", "Layout", "Breaks"}));
    EXPECT_EQ(Captions(Child(format, "MIBreaks")),
              (QStringList{"Add staff break", "Delete staff break", "-", "Add page break", "Delete page break"}));
    EXPECT_EQ(Child(Child(format, "MIBreaks"), "MIAddStaffBreak")->Action(), form.AAddStaffBreak);

    // The Templates lists come with their dialogs: disabled until then;
    // "Entering styles" and the symbols' "Save" submenu are there.
    TECMenuItem* templates = Child(bar, "MITemplates");
    ASSERT_NE(templates, nullptr);
    for (const char* name : {"MISymbolList", "MIExpressionList", "MIDynamic", "MITempo", "MIMIDIEvents",
                             "MIMovement", "MIStop", "MITacit", "MIChordList"}) {
        ASSERT_NE(Child(templates, name), nullptr) << name;
        EXPECT_FALSE(Child(templates, name)->Enabled()) << name;
    }
    ASSERT_NE(Child(templates, "MIStyles"), nullptr);
    EXPECT_TRUE(Child(templates, "MIStyles")->Enabled());
    EXPECT_TRUE(Child(templates, "MITmpSymbols")->Visible());
    // The chords' Save submenu is not offered (the palette has no list to
    // take its chords back).
    EXPECT_FALSE(Child(templates, "MITmpChords")->Visible());
}

TEST_F(MenusTest, SubmenusWorkOnADocumentAndTheScopeEntryIsChecked) {
    TFProgramModule& form = MakeCommandForm();
    TECMenuItem* bar = form.MMProgramModule->Item();
    TECMenuItem* format = Child(bar, "MIFormat");
    TECMenuItem* edit = Child(bar, "MIEdit");
    TECMenuItem* scopes = Child(edit, "MISelectSymbols");
    QAction* entries[] = {form.ASelectSymbolsAll, form.ASelectSymbolsPiece, form.ASelectSymbolsPart,
                          form.ASelectSymbolsStaff, form.ASelectSymbolsVoice};
    const auto checkedEntry = [&] {
        int checked = -1;
        for (int i = 0; i < 5; ++i)
            if (entries[i]->isChecked()) checked = checked < 0 ? i : 99;
        return checked;
    };
    // Without a document: the submenus are off and the checks stay (the
    // voice scope is the start's).
    format->OnMenuShow(format);
    edit->OnMenuShow(edit);
    scopes->OnMenuShow(scopes);
    for (const char* name : {"MISymbolsFormat", "MILayout", "MIBreaks"}) EXPECT_FALSE(Child(format, name)->Enabled());
    for (const char* name : {"MISelectDesign", "MISelectSymbols", "MISpecialPaste"})
        EXPECT_FALSE(Child(edit, name)->Enabled());
    EXPECT_EQ(checkedEntry(), 4);

    TQVScore& score = *AddDocument().QVScore;
    format->OnMenuShow(format);
    edit->OnMenuShow(edit);
    for (const char* name : {"MISymbolsFormat", "MILayout", "MIBreaks"}) EXPECT_TRUE(Child(format, name)->Enabled());
    for (const char* name : {"MISelectDesign", "MISelectSymbols", "MISpecialPaste"})
        EXPECT_TRUE(Child(edit, name)->Enabled());
    // The check follows the score's scope, also when a command changed it;
    // scopes past the first five check none.
    const std::pair<int, int> cases[] = {{2, 2}, {0, 0}, {7, -1}};
    for (const auto& [scope, checked] : cases) {
        score.SelectionScope = scope;
        scopes->OnMenuShow(scopes);
        EXPECT_EQ(checkedEntry(), checked) << scope;
        EXPECT_EQ(Child(scopes, "MISelectSymbolsAll")->Checked(), checked == 0) << scope;
    }
    form.ASelectSymbolsStaff->trigger();
    scopes->OnMenuShow(scopes);
    EXPECT_EQ(checkedEntry(), 3);
}

// The rows of an open drop-down list, top to bottom, as drawn: every entry
// shows a caption, and every separator stands between two groups of entries
// with its line across the middle of its row (not at its foot, where it reads
// as an empty row above a line).
void MenusExpectNoEmptyRows(TECMenuItem* menu) {
    ASSERT_NE(menu->ListWindow(), nullptr);
    ASSERT_TRUE(menu->ListWindow()->isVisible());
    const QImage drawn = menu->ListWindow()->ListImage();
    const QPoint origin = menu->ListWindow()->ClientOrigin();
    const QColor line(clMenuFrame & 0xFF, (clMenuFrame >> 8) & 0xFF, (clMenuFrame >> 16) & 0xFF);
    std::vector<const TECMenuItem*> rows;
    for (int i = 0; i < menu->GetCount(); ++i)
        if (const TECMenuItem* item = menu->GetItem(i); item->Shown()) rows.push_back(item);
    ASSERT_FALSE(rows.empty());
    for (size_t i = 0; i < rows.size(); ++i) {
        const TECMenuItem* item = rows[i];
        const TECItemRect& r = item->ItemRect();
        SCOPED_TRACE("row " + std::to_string(i) + " (" + item->objectName().toStdString() + ")");
        if (item->Kind() != TECItemKind::ikSeparator) {
            EXPECT_FALSE(SplitAccelerator(item->Caption()).Text.trimmed().isEmpty());
            continue;
        }
        EXPECT_GT(i, 0u) << "a separator first";
        EXPECT_LT(i + 1, rows.size()) << "a separator last";
        if (i > 0) {
            EXPECT_NE(rows[i - 1]->Kind(), TECItemKind::ikSeparator) << "two separators in a row";
        }
        // The rows of the separator's line, looked for in the middle of its row.
        const int x = origin.x() + (r.Left + r.Right) / 2;
        std::vector<int> lines;
        for (int y = r.Top; y < r.Bottom; ++y)
            if (drawn.pixelColor(x, origin.y() + y) == line) lines.push_back(y);
        ASSERT_EQ(lines.size(), 1u) << "its line is not drawn once inside its row";
        EXPECT_LE(std::abs(lines.front() - (r.Top + r.Bottom) / 2), 1)
            << "its line at " << lines.front() - r.Top << " of " << r.Bottom - r.Top;
    }
}

// The Edit menu (with its "Special paste" submenu) and the Document menu
// opened from the menu bar with the mouse, a score open: no empty rows.
TEST_F(MenusTest, TheEditAndDocumentMenusShowNoEmptyRows) {
    TFProgramModule& form = ShowMainForm(MakeCommandForm(), 1200, 800);
    AddDocument();
    QApplication::processEvents();
    TECMenuItem* bar = form.MMProgramModule->Item();
    const auto clickOn = [](QWidget* widget, const TECItemRect& r, QPoint origin) {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier,
                          origin + QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        QApplication::processEvents();
    };
    for (const char* name : {"MIEdit", "MIDocument"}) {
        SCOPED_TRACE(name);
        TECMenuItem* menu = Child(bar, name);
        ASSERT_NE(menu, nullptr);
        clickOn(form.MMProgramModule, menu->ItemRect(), form.MMProgramModule->ClientOrigin());
        MenusExpectNoEmptyRows(menu);
        if (TECMenuItem* paste = Child(menu, "MISpecialPaste")) {
            SCOPED_TRACE("Special paste");
            clickOn(menu->ListWindow(), paste->ItemRect(), menu->ListWindow()->ClientOrigin());
            MenusExpectNoEmptyRows(paste);
        }
        form.MMProgramModule->Escape();
        QApplication::processEvents();
    }
}

} // namespace
} // namespace qvtest
