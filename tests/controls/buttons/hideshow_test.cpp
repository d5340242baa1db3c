/*
 * Checks the picture, shape and click of TECHideShow, a small tab-shaped handle. Mouse events
 * change its state, the state selects an index in an image list that the test owns, and RenderFace
 * shows the result for counting colours. The shape is checked apart from that through the widget's
 * mask, since RenderFace returns the full rectangle. The last test combines both into a picture
 * for viewing.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include "controls/buttons/hideshow.h"
#include "controls/common/imagelist.h"
#include "tests/controls/buttons/mouse.h"
#include "tests/controls/grab.h"

using namespace qv;
using qvtest::CountColour;

namespace {

// 8 x 4 gives the 32 pixels that the tests expect wherever one picture is drawn whole.
QImage Solid(QColor colour) {
    QImage image(8, 4, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// An image list of a red, a green and a blue picture (indexes 0, 1, 2).
std::unique_ptr<TECImageList> Pictures() {
    auto list = std::make_unique<TECImageList>(8, 4);
    list->Add(Solid(Qt::red));
    list->Add(Solid(Qt::green));
    list->Add(Solid(Qt::blue));
    return list;
}

} // namespace

TEST(HideShow, WithoutImagesOnlyBackgroundAndOutline) {
    TECHideShow handle;
    handle.resize(35, 8);
    handle.SetBend(4);
    handle.SetBrush({clWhite, TQVBrushStyle::Solid});
    // An index without a list to look it up in: nothing may be drawn for it.
    handle.SetImage(0);
    const QImage face = handle.RenderFace();
    const int grey = CountColour(face, clGray);
    EXPECT_GT(grey, 20);
    // Grey and white together fill all 280 pixels, so no third colour is present.
    EXPECT_EQ(grey + CountColour(face, clWhite), 35 * 8);
}

TEST(HideShow, ImageFollowsTheMouseState) {
    QWidget parent;
    TECHideShow handle(&parent);
    handle.resize(35, 10);
    handle.SetOrientation(TECHideShowOrientation::hoTop);
    auto list = Pictures();
    handle.SetImages(list.get());
    handle.SetImage(0);
    handle.SetPressImage(2);
    handle.SetDisableImage(1);
    int clicks = 0;
    handle.OnClick = [&](TECHideShow&) { ++clicks; };

    // Over with OverImage -1: Image.
    qvtest::Enter(handle);
    // The states seen here are 0 for idle, 1 for the mouse over the handle and 2 for pressed.
    EXPECT_EQ(handle.State(), 1);
    EXPECT_EQ(CountColour(handle.RenderFace(), clRed), 32);
    handle.SetOverImage(1);
    EXPECT_EQ(CountColour(handle.RenderFace(), clLime), 32);
    // Centred, one pixel toward the broad (top) side.
    EXPECT_EQ(CountColour(handle.RenderFace(), clLime, QRect(13, 2, 8, 4)), 32);

    qvtest::Press(handle, {10, 4});
    EXPECT_EQ(handle.State(), 2);
    EXPECT_EQ(CountColour(handle.RenderFace(), clBlue), 32);
    // The leave arrives while the button is held and must not cancel the press: the release inside
    // the handle still makes a click.
    qvtest::Leave(handle);
    qvtest::Release(handle, {10, 4});
    EXPECT_EQ(handle.State(), 0);
    EXPECT_EQ(clicks, 1);

    // DisableImage never shows.
    handle.setEnabled(false);
    EXPECT_EQ(CountColour(handle.RenderFace(), clRed), 32);
    EXPECT_EQ(CountColour(handle.RenderFace(), clLime), 0);

    // A list that goes away is forgotten.
    list.reset();
    EXPECT_EQ(handle.Images(), nullptr);
    EXPECT_EQ(CountColour(handle.RenderFace(), clRed), 0);
}

TEST(HideShow, ShapeIsTheTabPolygonAndFollowsAtOnce) {
    TECHideShow handle;
    handle.resize(8, 35);
    handle.SetBend(4);
    // hoLeft: broad on the left, the right side 4 pixels shorter at both ends.
    const QRegion left = handle.mask();
    EXPECT_TRUE(left.contains(QPoint(1, 17)));
    EXPECT_TRUE(left.contains(QPoint(7, 17)));
    EXPECT_TRUE(left.contains(QPoint(1, 1)));
    EXPECT_FALSE(left.contains(QPoint(7, 1)));
    EXPECT_FALSE(left.contains(QPoint(7, 33)));

    // Orientation and Bend change the shape without waiting for a resize.
    handle.SetOrientation(TECHideShowOrientation::hoRight);
    EXPECT_FALSE(handle.mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(handle.mask().contains(QPoint(7, 1)));
    handle.SetBend(1);
    // With a bend of 4 the slanted edge passes x = 1 at about y = 3.4, which leaves this point
    // outside. With 1 it never gets below y = 1, so the point is inside.
    EXPECT_TRUE(handle.mask().contains(QPoint(1, 3)));
}

TEST(HideShowGrab, FourOrientations) {
    auto list = std::make_unique<TECImageList>(7, 4);
    // A small arrow picture, drawn in code.
    QImage arrow(7, 4, QImage::Format_ARGB32);
    arrow.fill(Qt::transparent);
    // Each row loses a pixel at both ends: 7, 5, 3 and 1 pixels, a triangle pointing down.
    for (int row = 0; row < 4; ++row)
        for (int x = row; x < 7 - row; ++x) arrow.setPixel(x, row, qRgb(0, 0, 0));
    list->Add(arrow);
    QImage sheet(140, 70, QImage::Format_ARGB32);
    sheet.fill(qRgb(0x80, 0xA0, 0xC0));
    QPainter painter(&sheet);
    const struct {
        TECHideShowOrientation Orientation;
        QRect Place;
    } handles[] = {{TECHideShowOrientation::hoLeft, {10, 15, 8, 35}},
                   {TECHideShowOrientation::hoTop, {60, 10, 35, 8}},
                   {TECHideShowOrientation::hoRight, {30, 15, 8, 35}},
                   {TECHideShowOrientation::hoBottom, {60, 40, 35, 8}}};
    for (const auto& h : handles) {
        TECHideShow handle;
        handle.resize(h.Place.size());
        handle.SetBend(4);
        handle.SetOrientation(h.Orientation);
        handle.SetImages(list.get());
        handle.SetImage(0);
        // RenderFace fills the whole rectangle, so the mask, moved to the handle's place on the
        // sheet, has to cut off the corners as it does for a real widget.
        painter.setClipRegion(handle.mask().translated(h.Place.topLeft()));
        painter.drawImage(h.Place.topLeft(), handle.RenderFace());
    }
    painter.end();
    EXPECT_TRUE(qvtest::SaveControlGrab(sheet.scaled(sheet.size() * 4), "hide-show-handles"));
}
