// The menus of the score commands: every entry has its caption, the Edit
// menu's submenus, the Format menu's three submenus, the Templates menu, and
// what the menus set when they open (the check of the selection scope).
#include "tests/shell/commandfixture.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "model/score.h"

#include <functional>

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
    // "Entering styles" and both "Save" submenus (symbols, chords) are there.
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
    EXPECT_TRUE(Child(templates, "MITmpChords")->Visible());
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

} // namespace
} // namespace qvtest
