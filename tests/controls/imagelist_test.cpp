// The image list: images fitted to the list's size, strips cut into images,
// listeners told of changes, the disabled look.
#include "controls/common/imagelist.h"
#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

namespace {

QImage Filled(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

TEST(ImageList, FitsImagesCutsStripsAndTellsListeners) {
    qv::TECImageList list(16, 16);
    int changes = 0;
    const int id = list.AddChangeListener([&] { ++changes; });
    EXPECT_EQ(list.Add(Filled(32, 8, Qt::red)), 0);
    EXPECT_EQ(list.Image(0).size(), QSize(16, 16));
    QImage strip = Filled(48, 16, Qt::blue);
    // The strip is cut at the list's width: 48 / 16 gives three images, which follow the first one
    // as indexes 1 to 3.
    list.AddStrip(strip);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_TRUE(list.Image(4).isNull());
    list.Delete(9); // outside: nothing
    list.Delete(0);
    EXPECT_EQ(list.Count(), 3);
    // Add, AddStrip and Delete(0) each give one notice; a strip counts once however many images it
    // holds.
    EXPECT_EQ(changes, 3);
    list.RemoveChangeListener(id);
    list.Clear();
    EXPECT_EQ(changes, 3);
}

TEST(ImageList, DrawsAnIndexAndGreysADisabledImage) {
    qv::TECImageList list(4, 4);
    list.Add(Filled(4, 4, Qt::red));
    qv::TQVBitmapCanvas enabled(8, 8), disabled(8, 8), outside(8, 8);
    list.Draw(enabled, 2, 2, 0, true);
    list.Draw(disabled, 2, 2, 0, false);
    list.Draw(outside, 2, 2, 5, true);
    // A 4 by 4 image drawn at (2, 2) covers pixels 2 to 5, so (3, 3) lies inside it.
    EXPECT_EQ(QColor(enabled.Image().pixel(3, 3)), QColor(Qt::red));
    const QColor grey(disabled.Image().pixel(3, 3));
    EXPECT_EQ(grey.red(), grey.green());
    // Pure red turned to plain grey by brightness would be darker than 128, so the disabled look
    // must lighten the image too.
    EXPECT_GT(grey.red(), 128);
    EXPECT_EQ(QColor(outside.Image().pixel(3, 3)), QColor(Qt::white));
}
