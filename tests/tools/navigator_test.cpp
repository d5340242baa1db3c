// The navigator ruler: its scale and ticks, clicks that move the cursor,
// the marker drawn once at the cursor, rulers too short to draw, the
// playing time, rotating and docking, and the Navigator tab of the real
// main form following the active document.
#include <gtest/gtest.h>

#include "bench/benchscore.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/navigatorpanel.h"
#include "editor/shell/toolpanel.h"
#include "editor/tools/navigator.h"
#include "layout/layoutengine.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"
#include "tests/shell/documentfixture.h"
#include "tests/support/tempdir.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace qv;

// A laid-out score of `measures` measures with a window as its active view.
struct TNavigatorScore {
    TQVScore score;
    QWidget host;
    TQVWindow* window = new TQVWindow(&host);
    explicit TNavigatorScore(int measures) {
        qvbench::BuildScore(score, measures);
        score.FLayoutLocked = false;
        score.Relayout(0, -1, -1);
        host.resize(1280, 800);
        window->setGeometry(0, 0, 1280, 800);
        window->SetScore(&score);
        window->FCursorBlink = false;
        score.SetActiveWindow(window);
    }
    int Total() const { return score.FLastPageColumns; }
};

QImage Paint(TQVNavigatorViewer& viewer) {
    QImage image(viewer.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    viewer.PaintTo(painter);
    return image;
}

bool Dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 64; }

// The columns holding marker yellow along a line across the ruler.
std::vector<int> YellowColumns(const QImage& image, int y) {
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == QColor(Qt::yellow).rgb()) columns.push_back(x);
    return columns;
}

TEST(NavigatorTime, PlayTimeShowsHoursFromAnHourOn) {
    struct TCase {
        int64_t Ms;
        const char* Text;
    } cases[] = {{0, "00:00"},          {59999, "00:59"},         {61000, "01:01"},
                 {3599999, "59:59"},    {3600000, "01:00:00"},    {65 * 60000, "01:05:00"},
                 {-5, "00:00"}};
    for (const TCase& c : cases) EXPECT_EQ(FormatPlayTime(c.Ms), c.Text) << c.Ms;
}

// Two pixels a measure: a label every 20 measures with its long tick, short
// ticks between; the first measure is labelled.
TEST(NavigatorRuler, ScaleOfTwoLabelsEveryTwentyMeasures) {
    TNavigatorScore s(120);
    ASSERT_GT(s.Total(), 100);
    TQVNavigatorViewer viewer;
    viewer.resize(20 + 2 * s.Total(), 80);
    viewer.SetScore(&s.score);
    // The marker away from the ticks looked at.
    s.window->SetCursorPosition(0, 0, 0, 30, 0, 0, 0, 60);
    viewer.UpdatePosition();
    const QImage image = Paint(viewer);
    EXPECT_DOUBLE_EQ(viewer.PixelsPerMeasure(), 2.0);
    // Measure m (from 0) has its ticks at 10 + 2 m.
    for (int m : {0, 20, 40, 100}) {
        EXPECT_TRUE(Dark(image, 10 + 2 * m, 35)) << m;
        EXPECT_TRUE(Dark(image, 10 + 2 * m, 37)) << m;
    }
    for (int m : {1, 19, 21, 99}) {
        EXPECT_FALSE(Dark(image, 10 + 2 * m, 35)) << m;
        EXPECT_TRUE(Dark(image, 10 + 2 * m, 37)) << m;
    }
    // The frame's ends and the baseline.
    EXPECT_TRUE(Dark(image, 10, 18));
    EXPECT_TRUE(Dark(image, 10 + 2 * s.Total(), 18));
    EXPECT_TRUE(Dark(image, 60, 38));
}

TEST(NavigatorRuler, BelowOnePixelAMeasureNoShortTicks) {
    TNavigatorScore s(120);
    TQVNavigatorViewer viewer;
    viewer.resize(20 + s.Total() / 2, 80);
    viewer.SetScore(&s.score);
    s.window->SetCursorPosition(0, 0, 0, 100, 0, 0, 0, 60);
    viewer.UpdatePosition();
    const QImage image = Paint(viewer);
    ASSERT_LT(viewer.PixelsPerMeasure(), 1.0);
    EXPECT_TRUE(Dark(image, 10, 35));
    int ticks = 0;
    for (int x = 11; x < viewer.width() - 10; ++x)
        if (Dark(image, x, 37) && !Dark(image, x, 36)) ++ticks;
    EXPECT_EQ(ticks, 0);
}

// Rulers too short to hold a measure, and a viewer without score or
// layout, draw only the background and take no click.
TEST(NavigatorRuler, ShortRulersAndMissingScoresDrawNothingAndTakeNoClick) {
    TNavigatorScore s(40);
    s.window->SetCursorPosition(0, 0, 0, 3, 0, 0, 0, 60);
    struct TCase {
        int Width;
        bool WithScore;
    } cases[] = {{15, true}, {20, true}, {0, true}, {400, false}};
    for (const TCase& c : cases) {
        TQVNavigatorViewer viewer;
        viewer.resize(c.Width, 80);
        if (c.WithScore) viewer.SetScore(&s.score);
        // A click before any painting.
        viewer.ClickAt({8, 30});
        EXPECT_EQ(s.window->FCursorMeasure, 3);
        if (c.Width > 0) {
            const QImage image = Paint(viewer);
            EXPECT_EQ(viewer.PixelsPerMeasure(), 0.0) << c.Width;
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    ASSERT_EQ(image.pixel(x, y), viewer.Color().rgb()) << c.Width << " at " << x << "," << y;
        }
        viewer.ClickAt({8, 30});
        QTest::mouseClick(&viewer, Qt::LeftButton, {}, QPoint(std::max(0, c.Width - 1), 30));
        EXPECT_EQ(s.window->FCursorMeasure, 3) << c.Width;
    }
}

TEST(NavigatorClick, ClicksMoveTheCursorToTheMeasureUnderTheMouse) {
    TNavigatorScore s(40);
    TQVNavigatorViewer viewer;
    viewer.resize(20 + 10 * s.Total(), 80);
    viewer.SetScore(&s.score);
    Paint(viewer);
    ASSERT_DOUBLE_EQ(viewer.PixelsPerMeasure(), 10.0);
    s.window->SetCursorPosition(0, 0, 1, 5, 0, 0, 64, 60);
    struct TCase {
        int X;
        int Measure;
    } cases[] = {
        {6, 0},                     // 6 pixels from the ruler's start: the first measure
        {6 + 10 * 7 + 3, 7},        // inside measure 7
        {6 + 10 * 7 + 9, 7},        // the measure that holds the cursor: nothing changes
        {6 + 10 * 39, 39},          // the last measure of the music
    };
    for (const TCase& c : cases) {
        viewer.ClickAt({c.X, 30});
        EXPECT_EQ(s.window->FCursorMeasure, c.Measure) << c.X;
        EXPECT_EQ(s.window->FCursorPiece, 0);
        // Part and tick are kept.
        EXPECT_EQ(s.window->FCursorPart, 1) << c.X;
    }
    // Beyond the laid-out measures nothing happens.
    viewer.ClickAt({6 + 10 * (s.Total() + 3), 30});
    EXPECT_EQ(s.window->FCursorMeasure, 39);
    // Vertically the click counts along the height.
    TQVNavigatorViewer vertical;
    vertical.SetOrientation(noVertical);
    vertical.resize(80, 20 + 10 * s.Total());
    vertical.SetScore(&s.score);
    Paint(vertical);
    vertical.ClickAt({30, 6 + 10 * 12 + 2});
    EXPECT_EQ(s.window->FCursorMeasure, 12);
}

// The marker is drawn on paint at the cursor's measure only: moving the
// cursor leaves no line at its old place, painting twice no second line.
TEST(NavigatorMarker, DrawnOnceAtTheCursor) {
    TNavigatorScore s(40);
    TQVNavigatorViewer viewer;
    viewer.resize(20 + 10 * s.Total(), 80);
    viewer.SetScore(&s.score);
    EXPECT_EQ(viewer.MarkerCount(), 9999);
    Paint(viewer);
    s.window->SetCursorPosition(0, 0, 0, 4, 0, 0, 0, 60);
    viewer.UpdatePosition();
    EXPECT_EQ(viewer.MarkerColumn(), 4);
    QImage image = Paint(viewer);
    // (4 + 1/4) x 10 + 10 = 52.5 rounded.
    const int at = static_cast<int>(std::lround(4 * 10.0 + 2.5)) + 10;
    EXPECT_EQ(viewer.DrawnMarkerAt(), at);
    std::vector<int> yellow = YellowColumns(image, 45);
    ASSERT_FALSE(yellow.empty());
    EXPECT_LE(yellow.back() - yellow.front(), 1);
    EXPECT_NEAR(yellow.front(), at, 1);

    s.window->SetCursorPosition(0, 0, 0, 9, 0, 0, 0, 60);
    viewer.UpdatePosition();
    image = Paint(viewer);
    image = Paint(viewer);
    yellow = YellowColumns(image, 45);
    ASSERT_FALSE(yellow.empty());
    EXPECT_LE(yellow.back() - yellow.front(), 1);
    EXPECT_NEAR(yellow.front(), 9 * 10 + 3 + 10, 1);
    EXPECT_EQ(viewer.MarkerCount(), 0);

    // A score whose view went away keeps the marker where it was.
    TQVNavigatorViewer headless;
    TQVScore empty;
    headless.SetScore(&empty);
    headless.UpdatePosition();
    EXPECT_EQ(headless.MarkerColumn(), 0);
}

TEST(NavigatorForm, RotateOnlyWhileFloatingAndDockedFollowsTheToolArea) {
    const auto path = qvtest::TestTempPath("navigator.ini");
    std::filesystem::remove(path);
    TQVSettingsStore store(path.string());
    TFNavigator navigator(&store);
    bool docked = true, vertical = true;
    navigator.IsDocked = [&] { return docked; };
    navigator.IsToolsVertical = [&] { return vertical; };
    int rotated = 0;
    navigator.OnRotated = [&] { ++rotated; };

    navigator.ArrangeButtons();
    EXPECT_EQ(navigator.Viewer()->Orientation(), noVertical);
    EXPECT_FALSE(navigator.PRotate->isVisibleTo(&navigator));
    navigator.Rotate();
    EXPECT_EQ(navigator.ButtonAlign(), 0);
    EXPECT_EQ(rotated, 0);
    vertical = false;
    navigator.ArrangeButtons();
    EXPECT_EQ(navigator.Viewer()->Orientation(), noHorizontal);

    docked = false;
    struct TStep {
        int Align;
        TNavigatorOrientation Orientation;
        QSize Preferred;
    } steps[] = {{1, noVertical, {100, 800}}, {0, noHorizontal, {800, 100}}, {1, noVertical, {100, 800}}};
    for (const TStep& step : steps) {
        navigator.CBRotate->click();
        EXPECT_EQ(navigator.ButtonAlign(), step.Align);
        EXPECT_EQ(navigator.Viewer()->Orientation(), step.Orientation);
        EXPECT_EQ(navigator.PreferredSize(), step.Preferred);
        EXPECT_EQ(store.ReadRegInteger(TFNavigator::Section, "ButtonAlign", -1), step.Align);
    }
    EXPECT_EQ(rotated, 3);
    // Read back by the next navigator.
    TFNavigator next(&store);
    EXPECT_EQ(next.ButtonAlign(), 1);
    std::filesystem::remove(path);
}

class NavigatorPanelTest : public qvtest::DocumentFixture {};

TEST_F(NavigatorPanelTest, TheTabFollowsTheActiveDocumentAndItsCursor) {
    auto& form = MakeForm();
    auto* panel = dynamic_cast<TQVNavigatorPanel*>(form.ToolPanel(tlNavigator));
    ASSERT_NE(panel, nullptr);
    panel->UpdateButtons();
    EXPECT_EQ(panel->Navigator().Viewer()->Score(), nullptr);
    const std::string path = FilePath("nav.sfd").string();
    {
        TQVScore score;
        qvbench::BuildScore(score, 8);
        score.SaveToFile(path);
    }
    ASSERT_TRUE(form.OpenDocument(path, false));
    TFFileEditor* editor = form.ActiveEditor();
    ASSERT_NE(editor, nullptr);
    form.RefreshCursorPalettes();
    EXPECT_EQ(panel->Navigator().Viewer()->Score(), editor->QVScore.get());
    TQVWindow* window = editor->GetActiveWindow();
    ASSERT_NE(window, nullptr);
    editor->QVScore->SetActiveWindow(window);
    window->SetCursorPosition(0, 0, 0, 1, 0, 0, 0, 60);
    ASSERT_EQ(window->FCursorMeasure, 1);
    form.RefreshCursorPalettes();
    EXPECT_EQ(panel->Navigator().Viewer()->MarkerColumn(), 1);
    // A relayout repaints the ruler; closing the document lets go of its score.
    editor->QVScore->Relayout(0, -1, -1);
    ASSERT_TRUE(form.CloseEditor(editor));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel->Navigator().Viewer()->Score(), nullptr);
    panel->Navigator().Viewer()->grab();
}

// The navigator of a 100-page score at 1280 pixels, to look at.
TEST(NavigatorGrab, HundredPageScore) {
    TNavigatorScore s(qvbench::HundredPageMeasures);
    EXPECT_GE(LaidOutPageCount(s.score), 90);
    TFNavigator navigator(nullptr);
    navigator.resize(1280, 100);
    navigator.UpdateView(&s.score);
    s.window->SetCursorPosition(0, 0, 0, 300, 0, 0, 0, 60);
    navigator.Viewer()->UpdatePosition();
    const QString dir = QString(QV_PAGES_DIR) + "/tools";
    QDir().mkpath(dir);
    const QImage image = navigator.grab().toImage();
    EXPECT_TRUE(image.save(dir + "/navigator-100pages.png"));
    EXPECT_GT(navigator.Viewer()->PixelsPerMeasure(), 0.0);
    // Floating and rotated: top to bottom.
    navigator.Rotate();
    navigator.resize(navigator.PreferredSize());
    EXPECT_TRUE(navigator.grab().toImage().save(dir + "/navigator-100pages-vertical.png"));
    EXPECT_EQ(navigator.Viewer()->Orientation(), noVertical);
}

} // namespace
