// The main window under a window manager, driven as a hand drives it: the
// pointer moved in steps with pauses (long enough for hints and the style
// bar's updates to run), real presses held, real keys. The style bar after
// a text is selected, the help bubble beside the Settings dialog and the
// help viewer, and the full screen with its way back.
#include "tests/shell/windowed/windowedfixture.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/menus/menuwindow.h"
#include "editor/shell/helpbubble.h"
#include "editor/shell/helpviewer.h"
#include "editor/shell/stylebar.h"
#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/text.h"
#include "scorewindow/window.h"

#include <QAbstractButton>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace qvtest {
namespace {

class MainWindowByHand : public WindowedShell {
protected:
    // The pointer from where it is to `to` (a widget's own coordinates)
    // in small steps, as a hand moves it.
    static void Glide(const QWidget& widget, QPoint to, int steps = 12) {
        const QPoint target = widget.mapToGlobal(to);
        const QPoint from = QCursor::pos();
        for (int i = 1; i <= steps; ++i) xinput::MoveTo(from + (target - from) * i / steps);
    }
    // Glides there, rests (the hint shows), then a click held as a hand holds it.
    static void HandClick(const QWidget& widget, QPoint at, int restMs = 900) {
        Glide(widget, at);
        xinput::Settle(restMs);
        xinput::Click(widget, at, Qt::LeftButton, 120);
    }
    static std::string Text(const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    }
    static QPoint Middle(const qv::TECItemRect& r) { return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

    // A score with a title line of its own, opened at start.
    qv::TFProgramModule& ShowFormWithScore() {
        const fs::path score = FilePath("titled.sfd");
        fs::copy_file(ProgramDir + "DemoFiles/Examples.ENU.sfd", score, fs::copy_options::overwrite_existing);
        return ShowForm({score.string()}, 1400, 900);
    }
    // The page text whose first line is `line`.
    static qv::TQVText* PageText(qv::TQVScore& score, const std::string& line) {
        auto match = [&](qv::TQVItem* item) -> qv::TQVText* {
            auto* text = dynamic_cast<qv::TQVText*>(item);
            return text && !text->Lines.empty() && text->Lines.front() == line ? text : nullptr;
        };
        for (int i = 0; i < score.GetItemCount(); ++i)
            if (qv::TQVText* text = match(score.GetItem(i))) return text;
        qv::TQVPiece* piece = score.GetPiece(0);
        for (int c = 0; piece && c < piece->GetColumnCount(); ++c)
            for (qv::TQVItem* item : piece->GetColumn(c)->Items())
                if (qv::TQVText* text = match(item)) return text;
        return nullptr;
    }
    // The middle of where an item is drawn in the window.
    static QPoint ItemMiddle(qv::TFFileEditor& editor, qv::TQVItem& item) {
        qv::TQVWindow& window = *editor.QVWindow;
        qv::TQVCalcItem* entry = editor.QVScore->FindCalcItem(&item, window.FCursorPage);
        if (!entry) return {};
        const qv::TQVPixelRect r = qv::TQVWindow::NormalizeRect(window.CalcItemRect(*entry, entry->Rect, true));
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    // Runs `steps` once a modal dialog is open (inside its own event loop).
    static void WhenModal(std::function<void(QWidget& dialog)> steps) {
        auto* poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [poll, steps] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            steps(*dialog);
        });
        poll->start();
    }
};

// A text clicked in the score, then B on the style bar reached with a slow
// pointer that rests on it until its hint shows: the first click makes the
// text bold.
TEST_F(MainWindowByHand, TheFirstClickOnBAfterSelectingATextMakesItBold) {
    qv::TFProgramModule& form = ShowFormWithScore();
    ASSERT_TRUE(xinput::WaitFor([&form] { return form.ActiveEditor() != nullptr; }));
    qv::TFFileEditor& editor = *form.ActiveEditor();
    qv::TQVText* credit = PageText(*editor.QVScore, "The Quavertone team");
    ASSERT_NE(credit, nullptr);
    ASSERT_EQ(credit->Data().U8(qv::TextRec::FontStyle) & 1, 0);
    qv::TQVStyleBar& bar = *form.StyleBar();

    HandClick(*editor.QVWindow, ItemMiddle(editor, *credit), 300);
    ASSERT_TRUE(xinput::WaitFor([&editor] { return editor.QVWindow->CanCopy(); })) << "the text was not selected";
    ASSERT_FALSE(bar.MIBold->Checked());
    HandClick(*bar.MTSettings, Middle(bar.MIBold->ItemRect()) + bar.MTSettings->ClientOrigin());
    xinput::SaveScreen("bold-after-first-click");
    EXPECT_TRUE(xinput::WaitFor([credit] { return (credit->Data().U8(qv::TextRec::FontStyle) & 1) == 1; }, 2000))
        << "the first click on B was lost";
    EXPECT_TRUE(bar.MIBold->Checked());
    EXPECT_TRUE(editor.QVWindow->CanCopy()) << "the text stays selected";
}

// The help bubble in the middle of the screen steps out of the Settings
// dialog's way (opened from the Service menu by the mouse) without covering
// any of it, and goes back to its place when Escape closes the dialog; the
// same for the help viewer, whose window (its close button with it) it
// leaves clear, and which Escape closes.
TEST_F(MainWindowByHand, TheHelpBubbleKeepsClearOfTheSettingsAndTheHelpViewerAndComesBack) {
    qv::TFProgramModule& form = ShowFormWithScore();
    form.AHelperExecute();
    ASSERT_TRUE(form.FHelperModule);
    qv::TFHelperModule& bubble = *form.FHelperModule;
    const QRect screen = form.screen()->availableGeometry();
    const QPoint home = screen.center() - QPoint(bubble.width() / 2, bubble.height() / 2);
    bubble.move(home);
    ASSERT_TRUE(xinput::WaitFor([&] { return bubble.isVisible() && bubble.pos() == home; }));
    const auto clearOf = [&bubble](const QWidget& window) {
        return !bubble.isVisible() || !bubble.frameGeometry().intersects(window.frameGeometry());
    };

    qv::TECMenuItem* service = form.MMProgramModule->Item()->Find("MIService");
    ASSERT_NE(service, nullptr);
    qv::TECMenuItem* settings = service->Find("MISettings");
    ASSERT_NE(settings, nullptr);
    bool checked = false;
    WhenModal([&](QWidget& dialog) {
        // Framed and placed by the window manager first.
        xinput::WaitFor([&] { return dialog.frameGeometry() != dialog.geometry(); }, 3000);
        xinput::Settle(300);
        xinput::SaveScreen("helper-beside-settings");
        EXPECT_TRUE(QRect(home, bubble.size()).intersects(dialog.frameGeometry()))
            << "the bubble's place is clear of the dialog: nothing to step aside from";
        EXPECT_TRUE(clearOf(dialog)) << "the bubble covers the Settings dialog: " << Text(bubble.frameGeometry())
                                     << " over " << Text(dialog.frameGeometry());
        EXPECT_TRUE(bubble.isVisible()) << "there is room beside the dialog";
        checked = true;
        xinput::Key("Escape");
    });
    HandClick(*form.MMProgramModule, Middle(service->ItemRect()) + form.MMProgramModule->ClientOrigin(), 200);
    ASSERT_TRUE(xinput::WaitFor([service] { return service->ListWindow() && service->ListWindow()->isVisible(); }));
    HandClick(*service->ListWindow(), Middle(settings->ItemRect()) + service->ListWindow()->ClientOrigin(), 200);
    ASSERT_TRUE(checked) << "the Settings dialog did not open";
    EXPECT_FALSE(QApplication::activeModalWidget()) << "Escape did not close the Settings dialog";
    EXPECT_TRUE(xinput::WaitFor([&] { return bubble.pos() == home; }, 2000))
        << "the bubble stays at " << bubble.x() << "," << bubble.y();

    form.ShowHelpTopic("Introduction");
    qv::TFHelpViewer* viewer = form.HelpViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(xinput::WaitFor([viewer] { return viewer->isActiveWindow(); }));
    // Moved over the bubble's place by the user: the bubble keeps clear.
    viewer->move(home - QPoint(100, 80));
    xinput::Settle(400);
    xinput::SaveScreen("helper-beside-help-viewer");
    EXPECT_TRUE(QRect(home, bubble.size()).intersects(viewer->frameGeometry()));
    EXPECT_TRUE(xinput::WaitFor([&] { return clearOf(*viewer); }, 2000)) << "the bubble covers the help viewer";
    xinput::Key("Escape");
    EXPECT_TRUE(xinput::WaitFor([viewer] { return !viewer->isVisible(); }, 2000)) << "Escape left the help viewer open";
    EXPECT_TRUE(xinput::WaitFor([&] { return bubble.pos() == home && bubble.isVisible(); }, 2000))
        << "the bubble stays at " << bubble.x() << "," << bubble.y();
}

// Full screen from its button; there "Normal screen" stands in sight, and
// F11, Escape and that button each bring the normal screen back. Switching
// marks nothing changed; a change undone there leaves no mark either.
TEST_F(MainWindowByHand, TheFullScreenIsLeftByItsButtonF11AndEscape) {
    qv::TFProgramModule& form = ShowFormWithScore();
    ASSERT_TRUE(xinput::WaitFor([&form] { return form.ActiveEditor() != nullptr; }));
    qv::TFFileEditor& editor = *form.ActiveEditor();
    editor.QVWindow->setFocus();
    ASSERT_FALSE(editor.Modified);
    const auto full = [&form] {
        return form.FFullScreen && (form.windowState() & Qt::WindowFullScreen) && form.width() >= 1600;
    };
    const auto normal = [&form] {
        return !form.FFullScreen && !(form.windowState() & Qt::WindowFullScreen) && form.IsMenuVisible() &&
               form.width() < 1600;
    };
    const auto goFull = [&] {
        ASSERT_TRUE(form.CBFullScreen->isVisible());
        HandClick(*form.CBFullScreen, form.CBFullScreen->rect().center(), 200);
        ASSERT_TRUE(xinput::WaitFor(full)) << "the Full screen button did not go to the full screen";
        xinput::Settle(200);
    };

    goFull();
    xinput::SaveScreen("full-screen");
    // The way back is in sight: on the screen, over the window's top.
    QAbstractButton& back = *form.CBNormalScreen;
    ASSERT_TRUE(back.isVisible()) << "no Normal screen control in full screen";
    const QRect shown(back.mapToGlobal(QPoint(0, 0)), back.size());
    EXPECT_TRUE(form.geometry().contains(shown)) << "Normal screen lies outside the window";
    EXPECT_EQ(form.childAt(form.mapFromGlobal(shown.center())), &back) << "Normal screen is covered";
    HandClick(back, back.rect().center(), 200);
    EXPECT_TRUE(xinput::WaitFor(normal)) << "Normal screen did not leave the full screen";

    for (const char* key : {"F11", "Escape"}) {
        SCOPED_TRACE(key);
        goFull();
        xinput::Key(key);
        EXPECT_TRUE(xinput::WaitFor(normal)) << key << " did not leave the full screen; the keyboard at "
                                             << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
                                             << " in " << xinput::ActiveWindowTitle().toStdString();
        xinput::Settle(200);
    }
    xinput::Key("F11");
    EXPECT_TRUE(xinput::WaitFor(full)) << "F11 did not go to the full screen";
    xinput::Key("F11");
    EXPECT_TRUE(xinput::WaitFor(normal));
    EXPECT_FALSE(editor.Modified) << "switching the screen marked the score changed";

    // Alt+Return in full screen is the staff break at the cursor, a change
    // of the score; Ctrl+Z takes it back, and the changed mark with it.
    goFull();
    editor.QVWindow->activateWindow();
    editor.QVWindow->setFocus();
    ASSERT_TRUE(xinput::WaitFor([&editor] { return editor.QVWindow->hasFocus(); }));
    const int steps = editor.QVScore->GetUndoCount();
    xinput::Key("alt+Return");
    ASSERT_TRUE(xinput::WaitFor([&] { return editor.QVScore->GetUndoCount() == steps + 1; }))
        << "Alt+Return made no staff break";
    EXPECT_TRUE(editor.Modified);
    EXPECT_TRUE(form.FFullScreen);
    xinput::Key("ctrl+z");
    ASSERT_TRUE(xinput::WaitFor([&] { return editor.QVScore->GetUndoCount() == steps; })) << "Ctrl+Z undid nothing";
    EXPECT_TRUE(xinput::WaitFor([&] { return !editor.Modified; }, 1000))
        << "the score stays marked changed after its one change was undone";
}

} // namespace
} // namespace qvtest
