// The splash window.
#include "editor/shell/splash.h"

#include "editor/shell/splashoutline.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace qv {

TFSplash::TFSplash(const std::string& pictureFile)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("FLogoModule");
    // Both attributes stop Qt from erasing the window before a paint, so the picture appears
    // without a flash of background colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    FPicture.load(QString::fromStdString(pictureFile));
    // An unreadable picture gives 540 x 410, and the mask and position below follow whichever size
    // was chosen.
    const QSize size = FPicture.isNull() ? QSize(DesignWidth, DesignHeight) : FPicture.size();
    resize(size);
    setMask(Outline(size.width(), size.height()));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centred, then raised by 40 pixels: 540 x 410 on a 1920 x 1080 screen at the origin lands
        // at (690, 295).
        move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2 - 40);
    }
    // Dialogs of start-up (the command line's files, the first start) show
    // while the splash is up.
    qApp->installEventFilter(this);
}

bool TFSplash::eventFilter(QObject* watched, QEvent* event) {
    // The filter sits on the application and so sees the events of its other objects too; the
    // splash's own Show has to be passed over.
    if (event->type() == QEvent::Show && watched != this && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->isWindow() && (qobject_cast<QDialog*>(widget) || widget->isModal())) {
            hide();
            // One dialog is enough: the filter goes with the hiding, and later events no longer
            // pass through here.
            qApp->removeEventFilter(this);
        }
    }
    return QWidget::eventFilter(watched, event);
}

QRegion TFSplash::Outline(int width, int height) { return SplashOutline(width, height); }

void TFSplash::paintEvent(QPaintEvent*) {
    if (FPicture.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, FPicture);
}

// Keys and clicks do not close the window.
void TFSplash::keyPressEvent(QKeyEvent* event) { event->accept(); }
void TFSplash::mousePressEvent(QMouseEvent* event) { event->accept(); }

std::unique_ptr<TFSplash> ShowSplashWindow(const std::string& programFolder) {
    const std::string file = programFolder + "About.bmp";
    if (!QFileInfo(QString::fromStdString(file)).isFile()) return nullptr;
    auto splash = std::make_unique<TFSplash>(file);
    splash->show();
    splash->raise();
    // Lets the pending show and paint events run now, since the caller goes on with start-up work
    // before returning to an event loop.
    QCoreApplication::processEvents();
    return splash;
}

} // namespace qv
