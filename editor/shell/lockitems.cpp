// The edit lock's password dialog behind "Set protection" and "Reset
// protection", and "Items", the items tree of the active document (made
// once, shown without blocking).
#include "editor/shell/programmodule.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "editor/document/fileeditor.h"
#include "editor/setup/items.h"
#include "editor/setup/protect.h"
#include "editor/shell/menuitems.h"

#include <QAction>
#include <QPointer>

#include <exception>
#include <memory>

namespace qv {

namespace {

TECMenuItem* MenuNamed(TECMenuItem* bar, const char* name) {
    for (int i = 0; bar && i < bar->GetCount(); ++i)
        if (bar->GetItem(i)->objectName() == QLatin1String(name)) return bar->GetItem(i);
    return nullptr;
}

} // namespace

void InstallLockAndItems(TFProgramModule& form) {
    QPointer<TFProgramModule> owner(&form);
    form.Dialogs.Protect = [owner](std::string& password) {
        return owner && AskPassword(&owner->Store(), owner, password);
    };
    auto items = std::make_shared<QPointer<TFItems>>();
    form.Dialogs.Items = [owner, items](TFFileEditor* document) {
        if (!owner) return;
        if (!*items) {
            *items = new TFItems(owner);
            (*items)->ShowProtected = [owner] {
                if (owner) owner->ShowMessage(owner->MainText(36), owner->MainText(38), 0, mbOk);
            };
        }
        (*items)->ShowFor(document);
    };

    form.AItems->setText(QStringLiteral("Items"));
    form.ASetProtect->setText(QStringLiteral("Set protection"));
    form.AResetProtect->setText(QStringLiteral("Reset protection"));
    QObject::connect(form.AItems, &QAction::triggered, &form, [owner] {
        if (!owner || !owner->Dialogs.Items) return;
        try {
            owner->Dialogs.Items(owner->ActiveEditor());
        } catch (const std::exception& error) {
            owner->ShowMessage(owner->MainText(13), error.what(), 0, mbOk);
        }
    });
    // The commands work (a protected score read from a file is still
    // guarded), but the menus do not offer the protection commands nor the
    // items tree: their entries stay hidden.
    for (QAction* action : {form.ASetProtect, form.AResetProtect}) action->setVisible(true);
    if (!form.MMProgramModule) return;
    TECMenuItem* bar = form.MMProgramModule->Item();
    if (TECMenuItem* document = MenuNamed(bar, "MIDocument")) {
        TECMenuItem* separator = document->AddNew(QStringLiteral("-"));
        separator->setObjectName(QStringLiteral("MICompositionSeparator4"));
        separator->SetKind(TECItemKind::ikSeparator);
        separator->SetVisible(false);
        AddActionItem(document, form.ASetProtect)->SetVisible(false);
        AddActionItem(document, form.AResetProtect)->SetVisible(false);
    }
    if (TECMenuItem* view = MenuNamed(bar, "MIView")) AddActionItem(view, form.AItems)->SetVisible(false);
}

} // namespace qv
