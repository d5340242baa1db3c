// The menus page: a menu bar with popups and a submenu, a tool bar with
// drop-down and up-down buttons, a context menu of 500 entries that scrolls
// (right click on the page) and the undo history list.
#include "demopages.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "controls/common/imagelist.h"
#include "controls/menus/contextmenu.h"
#include "controls/menus/menubar.h"
#include "controls/menus/popupmenu.h"

namespace {

using namespace qv;

// Builds the demo tab for menus: a menu bar, a tool bar made from the same menu class, a long
// context menu and an undo history list. This function draws the four small pictures that both
// bars share, and the page's constructor builds the item trees and hangs handlers on them. The
// handlers report to one status label, which is how a click becomes visible. The context menu is
// made once with the page and shown from the page's context menu event. The last line registers
// the page for main to build.
TECImageList* DemoImages(QObject* owner) {
    auto* list = new TECImageList(16, 16, owner);
    // The order fixes the image numbers used below: 0 red for New score, 1 green for Undo, 2 blue
    // for Tempo, 3 yellow for Styles. New colours belong at the end.
    const QColor colours[] = {QColor(200, 50, 50), QColor(50, 150, 60), QColor(50, 80, 200), QColor(220, 170, 0)};
    for (const QColor& colour : colours) {
        QImage image(16, 16, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so it is cleared before the drawing; the corners then
        // stay transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colour);
        painter.setPen(colour.darker());
        // The half pixels put the outline, one pixel wide, on whole pixels: it covers 1 to 15 and
        // leaves a clear margin of one pixel on each side.
        painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        // The painter must be done with the image before it goes into the list.
        painter.end();
        list->Add(image);
    }
    return list;
}

// The handlers hold plain pointers to the status label. Label and menus are all given this page as
// parent, so they go away together with it.
class TMenusPage : public QWidget {
public:
    explicit TMenusPage(QWidget* parent) : QWidget(parent) {
        auto* images = DemoImages(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* status = new QLabel("Right click below for the context menu of 500 entries.", this);

        auto* bar = new TECMenu(this);
        bar->setObjectName("MainMenu");
        bar->setFixedHeight(22);
        bar->SetImages(images);
        TECMenuItem* file = bar->Item()->AddNew("&File");
        file->AddNew("&New score")->SetImage(0);
        file->AddNew("&Open...")->SetShortCutText("Ctrl+O");
        TECMenuItem* recent = file->AddNew("&Recent files");
        for (const char* name : {"Sonata.sfd", "Etude in C.sfd", "Chorale.sfd"}) recent->AddNew(name);
        // A separator begins as an ordinary item with an empty caption; its kind is changed
        // afterwards.
        TECMenuItem* sep = file->AddNew("");
        sep->SetKind(TECItemKind::ikSeparator);
        sep->SetHeight(9);
        file->AddNew("E&xit")->OnClick = [status](TECMenuItem*) { status->setText("Exit chosen"); };
        TECMenuItem* view = bar->Item()->AddNew("&View");
        TECMenuItem* grid = view->AddNew("&Grid");
        grid->SetKind(TECItemKind::ikCheckBox);
        view->AddNew("Scores from mic & tracks/files");
        bar->Item()->AddNew("&Help")->AddNew("&About")->OnClick = [status](TECMenuItem*) {
            status->setText("About chosen");
        };
        // Gives a default handler to the items directly under File, View and Help that have none
        // yet. It must run after Exit and About got their own, which the test leaves alone. It
        // goes two levels deep, so Recent files gets a handler but the scores below it do not.
        for (int i = 0; i < bar->Item()->GetCount(); ++i)
            for (int j = 0; j < bar->Item()->GetItem(i)->GetCount(); ++j)
                if (!bar->Item()->GetItem(i)->GetItem(j)->OnClick)
                    bar->Item()->GetItem(i)->GetItem(j)->OnClick = [status](TECMenuItem* item) {
                        status->setText(item->Caption() + " chosen");
                    };

        auto* tools = new TECMenu(this);
        tools->setFixedHeight(26);
        tools->SetImages(images);
        TECMenuItem* root = tools->Item();
        root->SetMenuStyle(TECMenuStyle::msToolbar);
        root->SetButtonHeight(24);
        root->SetColor(clMenuFace);
        TECMenuItem* undo = root->AddNew("Undo");
        undo->SetKind(TECItemKind::ikDropDown);
        undo->SetImage(1);
        undo->SetShowHint(true);
        undo->OnClick = [status](TECMenuItem*) { status->setText("Undo one step"); };
        // The parameter hides the local variable of the same name: the handler works with the item
        // it is passed. A new history list is made at each click on the drop-down part.
        undo->OnDropDownClick = [status](TECMenuItem* undo) {
            // The history list under the button.
            auto* history = new TECPopupMenu;
            history->SetItems({"Insert note", "Delete measure", "Transpose", "Change clef", "Insert text"});
            // The highlighted row counts from 0, so with "Transpose" highlighted, row 2, the
            // message reads "Undo 3 steps". The click handler below adds 1 in the same way.
            history->OnGetMessage = [](TECPopupMenu* sender, QString& text) {
                text = QString("Undo %1 steps").arg(sender->Highlight() + 1);
            };
            history->OnClick = [status](TECPopupMenu*, int index) {
                status->setText(QString("Undo %1 steps").arg(index + 1));
            };
            const TECItemRect& r = undo->ItemRect();
            // The item's rectangle is relative to the window that lists it, while the popup is
            // placed on the screen. Mapping the lower left corner opens the list right under the
            // button.
            const QPoint at = undo->Parent()->ListWindow()->mapToGlobal(QPoint(r.Left, r.Bottom));
            history->ShowAt(at.x(), at.y());
        };
        TECMenuItem* tempo = root->AddNew("Tempo");
        tempo->SetKind(TECItemKind::ikUpDown);
        tempo->SetImage(2);
        // One handler serves both halves of the button; DownPressed tells which was used.
        tempo->OnClick = [status](TECMenuItem* item) {
            status->setText(item->DownPressed() ? "Tempo down" : "Tempo up");
        };
        TECMenuItem* gap = root->AddNew("");
        gap->SetKind(TECItemKind::ikSeparator);
        gap->SetHeight(8);
        TECMenuItem* styles = root->AddNew("Styles");
        styles->SetImage(3);
        for (const char* name : {"Classic", "Jazz", "Hand-written"}) styles->AddNew(name);
        TECMenuItem* loop = root->AddNew("Loop");
        loop->SetKind(TECItemKind::ikCheckBox);
        loop->SetHeight(44);

        Context = new TECContextMenu(this);
        // Less than one pixel per entry for 500 entries, so this menu has to scroll.
        Context->Item()->SetMenuHeight(400);
        // Brackets all the insertions below, including "More"; the matching EndUpdate must follow
        // the last of them.
        Context->Item()->BeginUpdate();
        for (int i = 0; i < 500; ++i) {
            TECMenuItem* item = Context->Item()->AddNew(QString("Entry %1").arg(i + 1));
            // Every tenth entry gets a shortcut text, and the keys start over after F12: i = 110
            // gives 11 % 12 + 1 = 12, and i = 120 gives F1 again.
            if (i % 10 == 0) item->SetShortCutText(QString("F%1").arg(i / 10 % 12 + 1));
            item->OnClick = [status](TECMenuItem* chosen) { status->setText(chosen->Caption() + " chosen"); };
        }
        // Goes in as the third item, after "Entry 2". From there on an entry's place is one more
        // than before, so the handlers use the caption and not the index.
        TECMenuItem* more = Context->Item()->Insert(2, "More");
        more->AddNew("Inner one");
        more->AddNew("Inner two");
        Context->Item()->EndUpdate();

        layout->addWidget(bar);
        layout->addWidget(tools);
        layout->addWidget(status);
        layout->addStretch(1);
    }

protected:
    // Passes screen coordinates on. Qt also sends the event here from a child widget that ignores
    // it.
    void contextMenuEvent(QContextMenuEvent* event) override {
        Context->Popup(event->globalPos().x(), event->globalPos().y(), this);
    }

private:
    TECContextMenu* Context = nullptr;
};

// The lambda delays the construction until main asks for the page, when the application exists.
const qvdemo::TDemoPage page("Menus", [](QWidget* parent) -> QWidget* { return new TMenusPage(parent); });

} // namespace
