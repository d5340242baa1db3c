#include "playback/plugins/vstmenu.h"

#include "controls/language/language.h"
#include "controls/menus/menuitem.h"
#include "platform/base/exception.h"
#include "playback/plugins/vsteditor.h"
#include "playback/plugins/vstforms.h"
#include "playback/plugins/vstlist.h"

#include <QAction>
#include <QMenu>

#include <map>

namespace qv {

namespace {

// The caption of the message that reports a plug-in that cannot be opened.
constexpr const char* ErrorCaption = "VST";

void ReportError(const EQVError& error) {
    VSTMessageBox(ErrorCaption, error.Message(), miWarning, mbOk);
}

// The window a menu belongs to (past the popups of its submenus); nil for a
// menu of its own.
QWidget* MenuOwnerWindow(QMenu* menu) {
    QWidget* widget = menu->parentWidget();
    while (qobject_cast<QMenu*>(widget)) widget = widget->parentWidget();
    return widget ? widget->window() : nullptr;
}

// The window a control-library menu item belongs to; nil when it is in none.
QWidget* ItemOwnerWindow(const TECMenuItem& item) {
    for (QObject* object = item.parent(); object; object = object->parent())
        if (auto* widget = qobject_cast<QWidget*>(object)) return widget->window();
    return nullptr;
}

} // namespace

void RebuildVSTMenu(TECMenuItem& menu, TQVVST& catalog) {
    menu.BeginUpdate();
    while (menu.GetCount() > 2) menu.Delete(menu.GetCount() - 1);
    if (menu.GetCount() < 2) {
        // The two fixed items; the command's caption comes from its window's
        // record when it has one.
        menu.DeleteChildren();
        TECMenuItem* list = menu.AddNew(QStringLiteral("VST list"));
        list->setObjectName(QStringLiteral("MIVSTList"));
        auto* action = new QAction(QStringLiteral("VST list"), list);
        action->setObjectName(QStringLiteral("AVSTList"));
        QObject::connect(action, &QAction::triggered, list,
                         [&menu, &catalog] { AVSTListExecute(ItemOwnerWindow(menu), catalog); });
        list->SetAction(action);
        menu.AddNew(QStringLiteral("-"))->SetKind(TECItemKind::ikSeparator);
        if (TECFormLanguage* language = FormLanguageOf(ItemOwnerWindow(menu))) language->ApplyFormLanguage();
    }
    std::map<std::string, TECMenuItem*> groups;
    for (const std::string& group : catalog.GetGroups())
        groups[group] = menu.AddNew(QString::fromStdString(group));
    for (int i = 0; i < catalog.Count(); ++i) {
        TQVVSTDescription* entry = catalog.Get(i);
        auto group = groups.find(entry->Group());
        TECMenuItem* parent = group != groups.end() ? group->second : &menu;
        TECMenuItem* item = parent->AddNew(QString::fromStdString(entry->Name()));
        item->OnClick = [entry, &catalog](TECMenuItem*) { VSTMenuItemClick(entry, catalog); };
    }
    menu.EndUpdate();
}

void RebuildVSTMenu(QMenu* menu, TQVVST& catalog) {
    if (!menu) return;
    QList<QAction*> actions = menu->actions();
    for (qsizetype i = actions.size() - 1; i >= 2; --i) {
        QAction* action = actions[i];
        menu->removeAction(action);
        if (QMenu* submenu = action->menu(); submenu && submenu->parent() == menu) delete submenu;
        else if (action->parent() == menu) delete action;
    }
    if (menu->actions().size() < 2) {
        // A menu without its two fixed items gets them; the command's
        // caption comes from its window's record.
        menu->clear();
        QAction* list = menu->addAction(QString());
        list->setObjectName(QStringLiteral("AVSTList"));
        QObject::connect(list, &QAction::triggered, menu,
                         [menu, &catalog] { AVSTListExecute(MenuOwnerWindow(menu), catalog); });
        menu->addSeparator();
        if (TECFormLanguage* language = FormLanguageOf(MenuOwnerWindow(menu))) language->ApplyFormLanguage();
    }
    std::map<std::string, QMenu*> groups;
    for (const std::string& group : catalog.GetGroups())
        groups[group] = menu->addMenu(QString::fromStdString(group));
    for (int i = 0; i < catalog.Count(); ++i) {
        TQVVSTDescription* entry = catalog.Get(i);
        auto group = groups.find(entry->Group());
        QMenu* parent = group != groups.end() ? group->second : menu;
        QAction* item = parent->addAction(QString::fromStdString(entry->Name()));
        QObject::connect(item, &QAction::triggered, parent, [entry, &catalog] { VSTMenuItemClick(entry, catalog); });
    }
}

TFVSTEditor* VSTMenuItemClick(TQVVSTDescription* entry, TQVVST& catalog) {
    // An item outlived by its entry (the menu is rebuilt after the list
    // dialog) does nothing.
    if (!entry || catalog.IndexOf(entry) < 0) return nullptr;
    TFVSTEditor* editor = entry->Editor ? entry->Editor : new TFVSTEditor();
    try {
        editor->Attach(entry);
    } catch (const EQVError& error) {
        ReportError(error);
        return editor;
    }
    editor->ShowEditor();
    editor->show();
    editor->raise();
    return editor;
}

void AVSTListExecute(QWidget* parent, TQVVST& catalog) {
    TFVSTList list(catalog, parent);
    VSTExecDialog(list);
}

TQVVSTDescription* GetVSTHandle(const std::string& name, TQVVST& catalog) {
    TQVVSTDescription* entry = catalog.FindByName(name);
    if (!entry) return nullptr;
    try {
        EnsureVSTEditor(entry);
    } catch (const EQVError& error) {
        ReportError(error);
    }
    return entry;
}

void* QVScoreGetVSTHandle(TQVObject*, const std::string& name) {
    return GetVSTHandle(name);
}

} // namespace qv
