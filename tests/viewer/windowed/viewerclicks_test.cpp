// The viewer's main form shown on the test program's own X server under a
// window manager, with the shipped example score, clicked with real mouse
// input.
#include "tests/shell/windowed/realinput.h"
#include "tests/viewer/viewerfixture.h"

#include "layout/layoutrecords.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWebEngineView>

#include "viewer/viewerbrowser.h"

#include <algorithm>

namespace qvtest {
namespace {

class ViewerWindowed : public ViewerFixture {
protected:
    void SetUp() override {
        if (!xinput::Available()) GTEST_SKIP() << "skipped: " << xinput::WhyUnavailable();
        ViewerFixture::SetUp();
    }

    // The form on the screen's top left, made the active window.
    void ShowForm() {
        Form->setWindowState(Qt::WindowNoState);
        Form->resize(1400, 900);
        Form->move(0, 0);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get(), 10000));
        Form->activateWindow();
        ASSERT_TRUE(xinput::WaitFor([&] { return Form->isActiveWindow(); }, 10000));
        xinput::Settle(200);
    }

    QToolButton* ButtonOf(QAction* action) {
        for (QToolButton* button : Form->findChildren<QToolButton*>())
            if (button->defaultAction() == action && button->isVisible()) return button;
        return nullptr;
    }
};

// The shipped score plays in real time; two seconds in, a click on the white
// paper under the last system (below the right end of its last measure)
// leaves playback running where it was.
TEST_F(ViewerWindowed, AClickOnThePaperBelowTheMusicLeavesPlaybackAlone) {
    const fs::path shipped = fs::path(QV_PROGRAM_DIR) / "DemoFiles" / "Examples.ENU.sfd";
    if (!fs::exists(shipped)) GTEST_SKIP() << "no shipped score at " << shipped;
    fs::copy_file(shipped, Folder / "a.sfd", fs::copy_options::overwrite_existing);
    // Playback on the real clock.
    qv::InstallPlaybackThreads(nullptr, nullptr);
    MakeForm();
    Select("Score");
    ShowForm();
    qv::TQVWindow& window = *Form->CMWindow;
    // The last measure of the composition (the empty ones after it are left
    // off the page) and the last row of its system.
    qv::TQVPiece* piece = window.Score()->GetPiece(0);
    ASSERT_NE(piece, nullptr);
    const int lastMeasure = window.Score()->FLastPageLaidColumns - 1;
    ASSERT_GT(lastMeasure, 4);
    ASSERT_LT(lastMeasure, int(piece->ColumnLayouts().size()));
    const qv::TQVCalcSystem* system = piece->ColumnLayouts()[size_t(lastMeasure)]->System;
    ASSERT_TRUE(system && system->Page);
    const qv::TQVCalcStaff* lastRow = nullptr;
    for (const auto& row : system->Page->Staves)
        if (row && row->System == system && (!lastRow || row->Bottom > lastRow->Bottom)) lastRow = row.get();
    ASSERT_NE(lastRow, nullptr);
    const QPoint onLast = window.GetNotePoint(0, 0, 0, lastMeasure, 0, 4, -1);
    const QPoint below(onLast.x(), window.UnitsYToClient(lastRow->GapBelow, 0) + 30);
    ASSERT_TRUE(window.rect().contains(below)) << below.x() << "," << below.y();
    const qv::TQVPagePlace* place = window.PagePlace(0);
    ASSERT_NE(place, nullptr);
    ASSERT_LT(below.y(), window.UnitsYToClient(0, 0) + place->Bottom - place->Top - 30) << "not on the paper";

    QToolButton* play = ButtonOf(Form->APlay);
    ASSERT_NE(play, nullptr);
    xinput::Click(*play);
    ASSERT_TRUE(xinput::WaitFor([&] { return Form->ScorePlaying(); }, 5000));
    xinput::Settle(2000);
    ASSERT_TRUE(Form->ScorePlaying());
    const int measureBefore = window.FPlayMeasure;
    ASSERT_LT(measureBefore, lastMeasure - 2);

    xinput::Click(window, below);
    xinput::Settle(1000);
    EXPECT_TRUE(Form->ScorePlaying()) << "the click stopped playback";
    EXPECT_LT(window.FPlayMeasure, lastMeasure - 1) << "the click moved the play position";
    Form->AStop->trigger();
    xinput::Settle(100);
}

// A page of the book with two links filling its top: one to a file the book
// lacks, one to a page of the book that is no entry. A click on the first
// says so and the page stays; after the second, Alt+Left, Backspace and a
// click on the selected entry each bring the entry's page back.
TEST_F(ViewerWindowed, APageLinkToAMissingFileSaysSoAndBackReturnsToTheEntrysPage) {
    // The browser engine runs without its sandbox where the tests run as root.
    if (qv::RunsAsRoot()) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const char* block = "display:block;position:absolute;left:0;width:400px;height:120px;background:#ddd";
    std::ofstream(Folder / "page.html") << "<html><body style='margin:0'><a id='gone' href='gone.html' style='"
                                        << block << ";top:0'>gone</a><a id='other' href='other.html' style='"
                                        << block << ";top:200px'>other</a><input id='field' style='position:absolute;"
                                           "left:0;top:400px;width:300px;height:40px'></body></html>";
    std::ofstream(Folder / "other.html") << "<html><body><p>Another page</p></body></html>";
    std::ofstream(Folder / "book.xml") << "<xml>\r\n<element name=\"Page\" kind=Html>page.html</element>\r\n"
                                          "<element name=\"Cover\" kind=Picture>cover.png</element>\r\n</xml>\r\n";
    WebPane = true;
    MakeForm();
    ASSERT_NE(Form->WBBrowser, nullptr);
    Select("Page");
    ShowForm();
    QWebEngineView& view = *Form->WBBrowser->View();
    const QUrl page = QUrl::fromLocalFile(QString::fromStdString((Folder / "page.html").string()));
    const QUrl other = QUrl::fromLocalFile(QString::fromStdString((Folder / "other.html").string()));
    // The page may have finished loading before the form was shown.
    ASSERT_TRUE(xinput::WaitFor([&] { return view.url() == page && !view.page()->isLoading(); }, 20000))
        << view.url().toString().toStdString();
    xinput::Settle(300);

    // The missing file: the form says so, the page stays.
    Messages.clear();
    xinput::Click(view, QPoint(200, 60));
    ASSERT_TRUE(xinput::WaitFor([&] { return !Messages.empty(); }, 5000)) << view.url().toString().toStdString();
    EXPECT_EQ(Messages.front().second, "The link leads to gone.html, which is missing from this book.");
    xinput::Settle(300);
    EXPECT_EQ(view.url(), page);

    const struct {
        const char* How;
        std::function<void()> Back;
    } backs[] = {
        {"alt+Left", [] { xinput::Key("alt+Left"); }},
        {"BackSpace", [] { xinput::Key("BackSpace"); }},
        {"a click on the selected entry",
         [&] {
             QTreeView& tree = *Form->TVElements;
             xinput::Click(*tree.viewport(), tree.visualRect(tree.currentIndex()).center());
         }},
    };
    for (const auto& back : backs) {
        xinput::Click(view, QPoint(200, 260));
        ASSERT_TRUE(xinput::WaitFor([&] { return view.url() == other; }, 10000)) << back.How;
        xinput::Settle(300);
        back.Back();
        EXPECT_TRUE(xinput::WaitFor([&] { return view.url() == page; }, 10000))
            << back.How << ": " << view.url().toString().toStdString();
        xinput::Settle(300);
        EXPECT_EQ(Form->VisiblePane(), static_cast<QWidget*>(Form->WBBrowser)) << back.How;
    }
    EXPECT_EQ(Messages.size(), 1u);

    // In a text field of the page Backspace deletes.
    xinput::Click(view, QPoint(150, 420));
    xinput::Type("ab");
    xinput::Key("BackSpace");
    xinput::Settle(500);
    EXPECT_EQ(view.url(), page);
    QString value = QStringLiteral("?");
    bool answered = false;
    view.page()->runJavaScript(QStringLiteral("document.getElementById('field').value"), [&](const QVariant& v) {
        value = v.toString();
        answered = true;
    });
    ASSERT_TRUE(xinput::WaitFor([&] { return answered; }, 5000));
    EXPECT_EQ(value, QStringLiteral("a"));
}

} // namespace
} // namespace qvtest
