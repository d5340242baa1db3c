// The splash window: the picture "About.bmp" of the program folder in a
// borderless window with the outline of a rounded rectangle and a figure
// standing on its top edge. Shown while the main form is made; the main
// timer closes it, and it steps aside at once when a dialog or message box
// shows (a question of start-up never stands under it).
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <string>

namespace qv {

class TFSplash : public QWidget {
public:
    static constexpr int DesignWidth = 540;
    static constexpr int DesignHeight = 410;

    // Loads `pictureFile` (a load error leaves the design size and nothing
    // painted) and places the window on the primary screen.
    explicit TFSplash(const std::string& pictureFile);

    const QImage& Picture() const { return FPicture; }
    // The window's outline for a window of this size.
    static QRegion Outline(int width, int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage FPicture;
};

// The splash window when `programFolder` holds "About.bmp" (shown and
// painted once), else none.
std::unique_ptr<TFSplash> ShowSplashWindow(const std::string& programFolder);

} // namespace qv
