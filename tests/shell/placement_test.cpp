// Every command of the main form is where a user finds it: an entry of the
// menu bar, a tool bar, the tab row's menu or a document's context menu,
// with a caption and a handler; or it is in the one table below of commands
// hidden on purpose. A new command that is neither fails here.
#include "tests/shell/commandfixture.h"

#include "controls/language/languageswitch.h"
#include "controls/menus/contextmenu.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "editor/document/fileeditor.h"

#include <QAction>
#include <QMenu>

#include <functional>
#include <map>
#include <set>

namespace qvtest {
namespace {

using namespace qv;
using PlacementTest = CommandFixture;

// The commands the program does not offer, and why.
const std::map<std::string, const char*> HiddenOnPurpose = {
    {"ANewComposition", "New runs the new-document command directly"},
    {"ANewLessons", "lessons documents are not offered as a new document"},
    {"ASetProtect", "document protection is not offered"},
    {"AResetProtect", "document protection is not offered"},
    {"AFollowing", "score following is not offered"},
    {"AExportHTML5", "the HTML5 export is not offered"},
    {"ACopyPicture", "copy as picture is not offered"},
    {"ASavePiece", "saving a composition apart is not offered"},
    {"ASavePart", "saving a part apart is not offered"},
    {"ALoad", "no menu loads a file into the open document"},
    {"AItems", "the items tree is not offered"},
    {"ATranspose", "reached by the document's own Transpose button"},
    {"ASaveChord", "the chord templates are not offered"},
    {"ASaveChordAs", "the chord templates are not offered"},
    {"APublishQuavertone", "the maker's publication address does not exist in this build"},
    {"AQuickTour", "shown only when the quick tour is installed"},
    {"ADocumentation", "shown only when the maker's manual has a web address"},
    {"AExpanded", "the tool is not offered"},
    {"ATerms", "the tool is not offered"},
    {"AIntervals", "the tool is not offered"},
    {"AGuitar", "the tool is not offered"},
};

// How many handlers an action's triggered signal reaches.
struct TActionPeek : QAction {
    static int Handlers(const QAction* action) {
        return static_cast<const TActionPeek*>(action)->receivers(SIGNAL(triggered(bool)));
    }
};

struct TPlace {
    std::string Where;
    bool Shown = true;
    QString Caption;
};

// Every entry of a tree whose action is set, with whether the entry and
// every menu above it are shown.
void CollectEntries(TECMenuItem* menu, const std::string& where, bool shown,
                    std::multimap<const QAction*, TPlace>& places) {
    for (int i = 0; i < menu->GetCount(); ++i) {
        TECMenuItem* item = menu->GetItem(i);
        const bool itemShown = shown && item->Visible();
        const std::string path = where + " > " + item->objectName().toStdString();
        if (QAction* action = item->Action()) places.insert({action, {path, itemShown, item->Caption()}});
        CollectEntries(item, path, itemShown, places);
    }
}

TEST_F(PlacementTest, EveryCommandIsPlacedWithACaptionAndAHandlerOrHiddenOnPurpose) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    std::multimap<const QAction*, TPlace> places;
    CollectEntries(form.MMProgramModule->Item(), "menu bar", true, places);
    // The tool bars (the control has no meta-object of its own).
    for (QWidget* widget : form.findChildren<QWidget*>())
        if (auto* bar = dynamic_cast<TECMenu*>(widget); bar && bar != form.MMProgramModule && bar->window() == &form)
            CollectEntries(bar->Item(), bar->objectName().toStdString(), !bar->isHidden(), places);
    // The tab row's menu and the document's context menus.
    if (auto* tabs = qobject_cast<QMenu*>(form.CMFiles))
        for (QAction* action : tabs->actions()) places.insert({action, {"tab menu", true, action->text()}});
    for (TECContextMenu* menu : {editor.CMWindow, editor.CMTracks})
        if (menu) CollectEntries(menu->Item(), menu->objectName().toStdString(), true, places);

    // The tab row's menu is made at its first opening.
    form.PCFilesMouseDown(Qt::RightButton, form.PCFiles->GetStripRect(true).center());
    if (auto* tabs = qobject_cast<QMenu*>(form.CMFiles)) {
        for (QAction* action : tabs->actions()) places.insert({action, {"tab menu", true, action->text()}});
        tabs->hide();
    }

    // A lessons document shows its own commands.
    TFFileEditor& lessons = AddDocument("lessons.sfd");
    lessons.SetLesson(true);
    form.UpdateActions();
    form.MICompositionMenuShow();
    CollectEntries(form.MMProgramModule->Item(), "menu bar (lessons)", true, places);

    // The tools' keys: the Windows menu's entry of a tool shows its key and
    // shows the tool as the key does.
    std::map<QString, const TECMenuItem*> keyEntries;
    std::function<void(TECMenuItem*, bool)> collectKeys = [&](TECMenuItem* menu, bool shown) {
        for (int i = 0; i < menu->GetCount(); ++i) {
            TECMenuItem* item = menu->GetItem(i);
            if (shown && item->Visible() && !item->ShortCutText().isEmpty() && item->OnClick)
                keyEntries[item->ShortCutText()] = item;
            collectKeys(item, shown && item->Visible());
        }
    };
    collectKeys(form.MMProgramModule->Item(), true);

    std::set<std::string> hiddenSeen;
    for (QAction* action : form.findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        const std::string name = action->objectName().toStdString();
        if (name.empty() || action->isSeparator()) continue;
        if (HiddenOnPurpose.count(name)) {
            hiddenSeen.insert(name);
            continue;
        }
        // A language whose file is not there is not offered.
        if (const auto language = std::find_if(qv::InterfaceLanguages.begin(), qv::InterfaceLanguages.end(),
                                               [&](const qv::TQVInterfaceLanguage& l) { return name == l.Action; });
            language != qv::InterfaceLanguages.end() && !form.LanguageSwitch()->Offered(language->Code))
            continue;
        const auto [first, last] = places.equal_range(action);
        bool placed = false;
        const QString key = action->shortcut().toString(QKeySequence::NativeText);
        if (!key.isEmpty() && keyEntries.count(key)) {
            placed = true;
            EXPECT_FALSE(keyEntries[key]->Caption().isEmpty()) << name;
        }
        for (auto it = first; it != last; ++it) {
            if (!it->second.Shown) continue;
            placed = true;
            EXPECT_FALSE(it->second.Caption.isEmpty()) << name << " at " << it->second.Where;
        }
        EXPECT_TRUE(placed) << name << " (\"" << action->text().toStdString()
                            << "\") is in no menu, tool bar or context menu, and not hidden on purpose";
        EXPECT_GT(TActionPeek::Handlers(action), 0) << name << " has no handler";
    }
    // The table names only commands that exist.
    for (const auto& [name, reason] : HiddenOnPurpose) EXPECT_TRUE(hiddenSeen.count(name)) << name << ": " << reason;
}

} // namespace
} // namespace qvtest
