// The splash window.
#include "editor/shell/splash.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QScreen>

namespace qv {

namespace {

// The figure on the top edge, in window pixels.
constexpr int kFigure[][2] = {
    {446, 79}, {452, 64}, {443, 61}, {441, 61}, {440, 62}, {435, 62}, {432, 59}, {431, 57}, {431, 54},
    {432, 52}, {435, 49}, {442, 49}, {444, 51}, {445, 53}, {445, 56}, {454, 59}, {461, 44}, {446, 39},
    {441, 39}, {438, 37}, {438, 33}, {440, 31}, {442, 30}, {448, 30}, {450, 31}, {451, 33}, {452, 35},
    {463, 39}, {471, 23}, {473, 21}, {471, 19}, {471, 16}, {469, 16}, {469, 8},  {471, 5},  {472, 5},
    {474, 3},  {477, 3},  {479, 1},  {484, 1},  {485, 2},  {487, 2},  {488, 3},  {488, 5},  {489, 5},
    {489, 8},  {491, 8},  {491, 17}, {490, 18}, {486, 22}, {485, 22}, {485, 23}, {479, 39}, {482, 39},
    {490, 42}, {492, 40}, {494, 39}, {498, 39}, {500, 40}, {502, 43}, {502, 46}, {500, 48}, {497, 50},
    {493, 50}, {490, 49}, {488, 47}, {477, 43}, {473, 55}, {483, 59}, {484, 59}, {488, 57}, {491, 57},
    {493, 58}, {495, 60}, {495, 62}, {496, 62}, {496, 64}, {495, 64}, {495, 66}, {490, 70}, {487, 70},
    {484, 68}, {483, 67}, {482, 65}, {482, 64}, {472, 61}, {465, 79},
};
static_assert(sizeof(kFigure) / sizeof(kFigure[0]) == 87);

// A rounded rectangle of corner ellipses `corner` x `corner`, as a region.
QRegion RoundedRegion(const QRect& rect, int corner) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), corner / 2.0, corner / 2.0);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

TFSplash::TFSplash(const std::string& pictureFile)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("FLogoModule");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    FPicture.load(QString::fromStdString(pictureFile));
    const QSize size = FPicture.isNull() ? QSize(DesignWidth, DesignHeight) : FPicture.size();
    resize(size);
    setMask(Outline(size.width(), size.height()));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2 - 40);
    }
}

QRegion TFSplash::Outline(int width, int height) {
    QRegion region = RoundedRegion(QRect(0, 79, width, height - 79), 40);
    QPolygon figure;
    for (const auto& point : kFigure) figure << QPoint(point[0], point[1]);
    return region.united(QRegion(figure, Qt::WindingFill));
}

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
    QCoreApplication::processEvents();
    return splash;
}

} // namespace qv
