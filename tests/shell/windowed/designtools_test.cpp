// The Design tab's click tools under a window manager, with real clicks: a
// dialog that a click opens gets the release of the mouse button itself, so
// the score window must not wait for it; a click on the rulers is the
// rulers' and places nothing.
#include "tests/shell/windowed/windowedfixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/shell/designpanel.h"
#include "editor/shell/toolpanel.h"
#include "editor/tools/design.h"
#include "editor/tools/picturedialogs.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace qvtest {
namespace {

using namespace qv;

class WindowedDesign : public WindowedShell {
protected:
    // The shown form with a score of a few measures, the Design tab active
    // and its palette in multiple input.
    TFFileEditor& OpenScore(int measures = 4) {
        ShowForm();
        const fs::path file = FilePath("song.sfd");
        WriteTestScore(file, measures);
        EXPECT_TRUE(Form->OpenDocument(file.string(), false));
        TFFileEditor* editor = Form->ActiveEditor();
        if (!editor || !editor->QVWindow) throw std::runtime_error("the score did not open");
        Form->PCTools->SetActivePage(Form->ToolSheet(tlDesign));
        xinput::Settle(200);
        TFDesign& palette = Palette();
        if (palette.Quick()) xinput::Click(*palette.Button("CBQuickDesign"));
        EXPECT_FALSE(palette.Quick());
        return *editor;
    }
    TFDesign& Palette() {
        auto* panel = dynamic_cast<TQVDesignPanel*>(Form->ToolPanel(tlDesign));
        if (!panel) throw std::runtime_error("no design panel");
        return panel->Palette();
    }
    // A real click whose press or release may open modal dialogs: the
    // button goes up while the first one is shown (as a hand lets go), and
    // `answer` deals with each dialog. Returns how many dialogs came.
    int ClickWithDialogs(QWidget& widget, QPoint at, const std::function<void(QDialog&)>& answer) {
        bool released = false;
        int dialogs = 0;
        QPointer<QDialog> seen;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog == seen || !dialog->isVisible()) return;
            seen = dialog;
            ++dialogs;
            xinput::Settle(100);
            if (!released) {
                released = true;
                xinput::Release();
            }
            answer(*dialog);
        });
        xinput::MoveTo(widget, at);
        xinput::Settle(60);
        watch.start();
        xinput::Press();
        xinput::Settle(60);
        if (!released) {
            released = true;
            xinput::Release();
        }
        xinput::Settle(300);
        watch.stop();
        return dialogs;
    }
    // Cancel clicked in a dialog of the element family.
    static void CancelDialog(QDialog& dialog) {
        auto* cancel = dialog.findChild<QPushButton*>("BBCancel");
        ASSERT_NE(cancel, nullptr);
        xinput::Click(*cancel);
    }
    // A point of the paper below the first system, away from the music.
    static QPoint Paper(TQVWindow& window) {
        const TQVPagePlace& place = window.FPagePlaces[0];
        const TQVPixelRect page = window.DocumentToClientRect({place.Left, place.Top, place.Right, place.Bottom});
        return {page.Left + 300, page.Top + 500};
    }
    static int Texts(TQVScore& score) {
        int count = 0;
        for (int i = 0; i < score.GetItemCount(); ++i)
            if (score.GetItem(i)->ItemType() == itText) ++count;
        TQVPart* part = score.GetPiece(0)->GetPart(0);
        for (int m = 0; m < part->GetMeasureCount(); ++m)
            for (TQVItem* item : part->GetMeasure(m)->Items())
                if (item->ItemType() == itText) ++count;
        return count;
    }
    // The window's picture holds nothing drawn over the pages: it is what
    // drawing them anew gives.
    static bool NothingDrawnOver(TQVWindow& window) {
        window.RenderPending();
        const QImage shown = window.BackBuffer().copy();
        window.InvalidateView();
        window.RenderPending();
        return shown == window.BackBuffer();
    }
};

// Char tool, a click on the paper, Cancel in the "Char" dialog: one dialog,
// nothing placed, the palette back on Point, no button counted as still held
// (the next click would extend the selection as Shift does) and no hint lines
// left on the page, also after Escape and further moves.
TEST_F(WindowedDesign, CancelInTheCharDialogLeavesNoHintLinesAndNoHeldButton) {
    TFFileEditor& editor = OpenScore();
    TQVWindow& window = *editor.QVWindow;
    TFDesign& palette = Palette();
    xinput::Click(*palette.Button("CBChar"));
    ASSERT_TRUE(palette.Down("CBChar"));
    const QPoint at = Paper(window);
    // The hint lines follow the mouse over the page.
    xinput::MoveTo(window, at - QPoint(40, 30));
    xinput::MoveTo(window, at - QPoint(10, 10));
    const int texts = Texts(*editor.QVScore);

    const int dialogs = ClickWithDialogs(window, at, [](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<TFCharProperties*>(&dialog), nullptr);
        CancelDialog(dialog);
    });
    xinput::SaveScreen("char-cancelled");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(Texts(*editor.QVScore), texts);
    EXPECT_FALSE(window.FLeftDown);
    EXPECT_TRUE(xinput::WaitFor([&] { return palette.Down("CBPointDesign"); }, 2000));
    EXPECT_FALSE(palette.Down("CBChar"));

    xinput::Key("Escape");
    xinput::MoveTo(window, at + QPoint(30, 20));
    xinput::MoveTo(window, at + QPoint(60, 40));
    xinput::Settle(200);
    EXPECT_TRUE(NothingDrawnOver(window));
}

// The same click, a glyph chosen and Ok: one character, placed where the
// mouse was released.
TEST_F(WindowedDesign, OkInTheCharDialogPlacesOneCharacterWhereClicked) {
    TFFileEditor& editor = OpenScore();
    TQVWindow& window = *editor.QVWindow;
    TFDesign& palette = Palette();
    xinput::Click(*palette.Button("CBChar"));
    const QPoint at = Paper(window);
    xinput::MoveTo(window, at - QPoint(10, 10));
    const int texts = Texts(*editor.QVScore);
    const int dialogs = ClickWithDialogs(window, at, [](QDialog& dialog) {
        auto* chars = dynamic_cast<TFCharProperties*>(&dialog);
        ASSERT_NE(chars, nullptr);
        xinput::Click(*chars->Button("CBSegno"));
        xinput::Click(*chars->BBOk);
    });
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(Texts(*editor.QVScore), texts + 1);
    EXPECT_FALSE(window.FLeftDown);
    EXPECT_TRUE(xinput::WaitFor([&] { return palette.Down("CBPointDesign"); }, 2000));
}

// With the Char or the Text tool armed, a click on the horizontal ruler is
// the ruler's: no dialog, no text, and the tool stays armed.
TEST_F(WindowedDesign, ARulerClickWithATextToolArmedPlacesNothing) {
    TFFileEditor& editor = OpenScore();
    TQVWindow& window = *editor.QVWindow;
    TFDesign& palette = Palette();
    ASSERT_TRUE(window.Rule().Visible());
    const QPoint ruler(Paper(window).x(), window.Rule().Width() / 4);
    for (const char* tool : {"CBChar", "CBText"}) {
        SCOPED_TRACE(tool);
        if (!palette.Down(tool)) xinput::Click(*palette.Button(tool));
        ASSERT_TRUE(palette.Down(tool));
        const int texts = Texts(*editor.QVScore);
        const int dialogs = ClickWithDialogs(window, ruler, CancelDialog);
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(Texts(*editor.QVScore), texts);
        EXPECT_EQ(window.FToolKind, 0);
        EXPECT_TRUE(palette.Down(tool));
        EXPECT_EQ(window.TextEditItem(), nullptr);
    }
}

} // namespace
} // namespace qvtest
