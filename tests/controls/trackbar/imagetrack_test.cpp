// The picture slider: clicks jump by the track's scale, the button drags
// only from its opaque pixels, the range setters keep Position inside, the
// keys step by at least one, and the button's frames follow hot and
// disabled.
#include "controls/trackbar/imagetrack.h"
#include "controls/trackbar/trackpictures.h"
#include "controls/skin/bitmappicture.h"
#include "platform/graphics/canvas.h"
#include "tests/controls/grab.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using qv::TECImageTrack;

void ImageTrackMouse(QWidget& widget, QEvent::Type type, QPoint point, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                  : type == QEvent::MouseMove          ? Qt::MouseButtons(Qt::LeftButton)
                                                                       : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(point), QPointF(widget.mapToGlobal(point)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void ImageTrackKey(QWidget& widget, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// -100..100 on a horizontal bar of 128 pixels with 6-pixel insets.
struct TTrack {
    TECImageTrack track;
    int changes = 0;
    TTrack(int min = -100, int max = 100, int length = 128, bool vertical = false) {
        if (vertical) track.SetOrientation(qv::TTrackOrientation::toVertical);
        qv::ApplyStandardTrackLook(track);
        if (vertical)
            track.resize(18, length);
        else
            track.resize(length, 18);
        track.SetMin(min);
        track.SetMax(max);
        track.OnChange = [this](TECImageTrack&) { ++changes; };
    }
};

} // namespace

TEST(ImageTrack, ClickJumpsByTheScaleOfTheTrack) {
    struct TCase {
        bool vertical;
        int at;
        int expected;
    };
    const TCase cases[] = {
        {false, 6, -100}, {false, 122, 100}, {false, 64, 0}, {false, 0, -100}, {false, 127, 100},
        {true, 6, -100},  {true, 122, 100},  // Min at the top, Max at the bottom
    };
    for (const TCase& c : cases) {
        TTrack t(-100, 100, 128, c.vertical);
        t.track.SetPosition(50);
        const QPoint point = c.vertical ? QPoint(9, c.at) : QPoint(c.at, 9);
        ImageTrackMouse(t.track, QEvent::MouseButtonPress, point);
        EXPECT_EQ(t.track.Position(), c.expected) << "vertical " << c.vertical << " at " << c.at;
        ImageTrackMouse(t.track, QEvent::MouseButtonRelease, point);
    }
}

TEST(ImageTrack, OnlyOpaqueButtonPixelsStartADrag) {
    TTrack t;
    // A thumb whose top three rows are the key colour (transparent).
    QImage strip(48, 18, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    QPainter painter(&strip);
    for (int frame = 0; frame < 4; ++frame) painter.fillRect(frame * 12 + 1, 3, 10, 14, QColor(0, 0, 200));
    painter.end();
    t.track.SetButtonPicture(qv::BitmapPicture(strip));
    t.track.SetPosition(0);
    t.changes = 0;

    const QPoint transparent(60, 1);
    ASSERT_TRUE(t.track.ButtonRect().contains(transparent));
    EXPECT_FALSE(t.track.ButtonHit(transparent));
    ImageTrackMouse(t.track, QEvent::MouseButtonPress, transparent);
    EXPECT_EQ(t.track.Position(), -100 + 201 * 54 / 116);
    EXPECT_EQ(t.changes, 1);
    EXPECT_FALSE(t.track.Dragging());
    ImageTrackMouse(t.track, QEvent::MouseMove, QPoint(100, 1));
    EXPECT_EQ(t.track.Position(), -100 + 201 * 54 / 116);
    ImageTrackMouse(t.track, QEvent::MouseButtonRelease, QPoint(100, 1));

    // On the body the press jumps and drags; the button follows the pointer.
    ImageTrackMouse(t.track, QEvent::MouseButtonPress, QPoint(64, 9));
    EXPECT_EQ(t.track.Position(), 0);
    EXPECT_TRUE(t.track.Dragging());
    EXPECT_TRUE(t.track.Hot());
    ImageTrackMouse(t.track, QEvent::MouseMove, QPoint(122, 9));
    EXPECT_GT(t.track.Position(), 90);
    ImageTrackMouse(t.track, QEvent::MouseMove, QPoint(-40, 9));
    EXPECT_EQ(t.track.Position(), -100);
    ImageTrackMouse(t.track, QEvent::MouseButtonRelease, QPoint(-40, 9));
    EXPECT_FALSE(t.track.Dragging());
    EXPECT_FALSE(t.track.Hot());

    // Another mouse button does nothing.
    ImageTrackMouse(t.track, QEvent::MouseButtonPress, QPoint(64, 9), Qt::RightButton);
    EXPECT_EQ(t.track.Position(), -100);
}

TEST(ImageTrack, RangeSettersKeepPositionInside) {
    TTrack t(0, 100);
    t.track.SetPosition(80);
    EXPECT_EQ(t.changes, 1);
    t.track.SetMax(50); // below Position: Position follows, OnChange fires
    EXPECT_EQ(t.track.Max(), 50);
    EXPECT_EQ(t.track.Position(), 50);
    EXPECT_EQ(t.changes, 2);
    t.track.SetPosition(70); // past Max while at Max: nothing
    EXPECT_EQ(t.changes, 2);
    t.track.SetMin(60); // above Max: ignored
    EXPECT_EQ(t.track.Min(), 0);
    t.track.SetMax(-5); // below Min: ignored
    EXPECT_EQ(t.track.Max(), 50);
    t.track.SetMin(20);
    t.track.SetPosition(-10); // clamped to Min
    EXPECT_EQ(t.track.Position(), 20);
    EXPECT_EQ(t.changes, 3);
    t.track.SetPosition(20);
    t.track.SetPosition(5); // below Min while at Min
    EXPECT_EQ(t.changes, 3);
}

TEST(ImageTrack, KeysStepAtLeastOneAndGoToTheEnds) {
    {
        TECImageTrack bar; // the default range 0..100 over 100 pixels
        ImageTrackKey(bar, Qt::Key_Right);
        EXPECT_EQ(bar.Position(), 1);
        ImageTrackKey(bar, Qt::Key_Down);
        EXPECT_EQ(bar.Position(), 2);
        ImageTrackKey(bar, Qt::Key_Up);
        EXPECT_EQ(bar.Position(), 1);
        ImageTrackKey(bar, Qt::Key_End);
        EXPECT_EQ(bar.Position(), 100);
    }
    struct TCase {
        int min, max, length;
        int step;
    };
    // A short range still steps by one; a long one by its pixel scale
    // (5000 / 100 = 50; 250 / 100 = 2.5 rounds to the even 2).
    const TCase cases[] = {{-12, 12, 128, 1}, {0, 4999, 112, 50}, {0, 249, 112, 2}, {-200, -25, 128, 2}};
    for (const TCase& c : cases) {
        TTrack t(c.min, c.max, c.length);
        EXPECT_EQ(t.track.KeyStep(), c.step) << c.min << ".." << c.max;
        t.track.SetPosition((c.min + c.max) / 2);
        ImageTrackKey(t.track, Qt::Key_Left);
        EXPECT_EQ(t.track.Position(), (c.min + c.max) / 2 - c.step);
        ImageTrackKey(t.track, Qt::Key_Home);
        EXPECT_EQ(t.track.Position(), c.min);
        ImageTrackKey(t.track, Qt::Key_End);
        EXPECT_EQ(t.track.Position(), c.max);
    }
    // The step follows the size.
    TTrack t(0, 999, 112);
    EXPECT_EQ(t.track.KeyStep(), 10);
    t.track.resize(1012, 18);
    EXPECT_EQ(t.track.KeyStep(), 1);
}

TEST(ImageTrack, NoUsableLengthMapsEveryPointToMin) {
    TTrack t(10, 20, 10);
    t.track.SetPosition(15);
    EXPECT_LE(t.track.UsableLength(), 0);
    ImageTrackMouse(t.track, QEvent::MouseButtonPress, QPoint(8, 9));
    EXPECT_EQ(t.track.Position(), 10);
    ImageTrackKey(t.track, Qt::Key_Right);
    EXPECT_EQ(t.track.Position(), 11);
}

TEST(ImageTrack, ButtonFramesFollowHotAndDisabled) {
    TTrack t;
    EXPECT_EQ(t.track.ButtonFrame(), 0);
    ImageTrackMouse(t.track, QEvent::MouseButtonPress, QPoint(64, 9));
    EXPECT_EQ(t.track.ButtonFrame(), 1);
    ImageTrackMouse(t.track, QEvent::MouseButtonRelease, QPoint(64, 9));
    t.track.setEnabled(false);
    EXPECT_EQ(t.track.ButtonFrame(), 3);
    // A strip of two frames has no disabled frame: frame 0.
    QImage two(24, 18, QImage::Format_RGB32);
    two.fill(Qt::blue);
    t.track.SetButtonPicture(qv::BitmapPicture(two));
    EXPECT_EQ(t.track.ButtonFrame(), 0);
}

TEST(ImageTrack, PaintsTrackButtonAndOwnerMarks) {
    QWidget page;
    page.resize(200, 190);
    page.setAutoFillBackground(true);
    TECImageTrack* bars[4];
    for (int i = 0; i < 3; ++i) {
        bars[i] = new TECImageTrack(&page);
        qv::ApplyStandardTrackLook(*bars[i]);
        bars[i]->setGeometry(10, 10 + 30 * i, 150, 18);
        bars[i]->SetPosition(i * 50);
    }
    bars[2]->setEnabled(false);
    bars[3] = new TECImageTrack(&page);
    bars[3]->SetOrientation(qv::TTrackOrientation::toVertical);
    qv::ApplyStandardTrackLook(*bars[3]);
    bars[3]->setGeometry(170, 10, 18, 150);
    bars[3]->SetPosition(25);
    int painted = 0;
    bars[1]->OnPaint = [&](TECImageTrack&, qv::TQVBitmapCanvas& canvas, const QRect& rect) {
        ++painted;
        canvas.SetPen(qv::clRed);
        canvas.Line(rect.left() + 6, rect.bottom(), rect.left() + 40, rect.bottom());
    };
    const QImage image = bars[1]->Render();
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(image.pixelColor(20, 17), QColor(Qt::red));
    // The button (dark outline) sits at the middle, Min's end shows the groove.
    EXPECT_NE(image.pixelColor(75, 9), QColor(240, 240, 240));
    qvtest::SaveControlGrab(page, "trackbar-bars");
}
