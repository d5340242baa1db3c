// Helpers of the diagram tests: clicks, dark pixels and grabs.
#pragma once

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qvtest {

// Mouse events through QTest; the window-system events they queue (enter
// and leave) are run at once, while the widget is still there.
inline void PressAt(QWidget& widget, QPoint at) {
    QTest::mousePress(&widget, Qt::LeftButton, {}, at);
    QApplication::processEvents();
}
inline void ReleaseAt(QWidget& widget, QPoint at) {
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, at);
    QApplication::processEvents();
}
inline void ClickAt(QWidget& widget, QPoint at) {
    QTest::mouseClick(&widget, Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

// The pixels of a rectangle darker than mid grey.
inline int CountDark(const QImage& image, const QRect& area) {
    int count = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++count;
    return count;
}

// Writes a widget's picture to build/pages/chords/NAME.png.
inline void SaveGrab(QWidget& widget, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(QV_PAGES_DIR) / "chords";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(widget.grab().save(QString::fromStdString((folder / (name + ".png")).string())));
}

} // namespace qvtest
