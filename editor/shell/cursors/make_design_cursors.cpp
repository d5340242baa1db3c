// Draws the Design palette's insertion cursors into PNG pictures (32 x 32,
// the hot spot in the text keys HotX and HotY): a small cross-hair at the
// hot spot and the tool's figure beside it. Run with the folder to write
// (the cursors folder of the sources) as its argument.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using TFigure = std::function<void(QPainter&)>;

// One picture to draw: Name becomes the file name without its extension, and Figure paints beside
// the cross-hair.
struct TCursor {
    const char* Name;
    TFigure Figure;
};

// The text is centred in a box from (10, 10) to the right edge of the picture (10 + 22 = 32),
// which keeps it beside the cross-hair. The size is in pixels, so the screen's resolution does not
// change it.
void Letters(QPainter& p, const char* text, int size = 9) {
    QFont font("DejaVu Sans");
    font.setPixelSize(size);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(10, 10, 22, 20), Qt::AlignCenter, QString::fromUtf8(text));
}

// Draw makes a new painter for each entry, so a brush set in one figure does not reach the next.
// Figures start with a thin black pen and no fill.
const TCursor Cursors[] = {
    {"TEXT", [](QPainter& p) { Letters(p, "T", 14); }},
    {"CHAR", [](QPainter& p) { Letters(p, "\xe2\x99\xaa", 14); }},
    {"OLEOBJECT", [](QPainter& p) { Letters(p, "OLE", 8); }},
    {"DEXPRESSION", [](QPainter& p) { Letters(p, "Ex"); }},
    {"INSCRIPTION", [](QPainter& p) { Letters(p, "In"); }},
    {"LYRIC", [](QPainter& p) { Letters(p, "La"); }},
    {"INSTRUMENTNAME", [](QPainter& p) { Letters(p, "Vl"); }},
    {"PAGENUMBER", [](QPainter& p) { Letters(p, "#1"); }},
    {"PAGEDATE", [](QPainter& p) { Letters(p, "1.1", 8); }},
    {"LINE", [](QPainter& p) { p.drawLine(13, 28, 29, 12); }},
    {"POINT", [](QPainter& p) {
         // The shaft and the tip at (29, 12) lie on one diagonal, where x + y is 41; the head's
         // other two corners mirror each other across it.
         p.drawLine(13, 28, 27, 14);
         p.setBrush(Qt::black);
         p.drawPolygon(QPolygon({QPoint(29, 12), QPoint(22, 15), QPoint(26, 19)}));
     }},
    {"RECTANGLE", [](QPainter& p) { p.drawRect(13, 15, 16, 12); }},
    {"FILLRECTANGLE", [](QPainter& p) {
         p.setBrush(QColor(0x80, 0x80, 0x80));
         p.drawRect(13, 15, 16, 12);
     }},
    {"ELLIPSE", [](QPainter& p) { p.drawEllipse(12, 15, 18, 12); }},
    {"FILLELLIPSE", [](QPainter& p) {
         p.setBrush(QColor(0x80, 0x80, 0x80));
         p.drawEllipse(12, 15, 18, 12);
     }},
    {"IMAGE", [](QPainter& p) {
         p.drawRect(12, 14, 18, 14);
         p.drawPolyline(QPolygon({QPoint(13, 27), QPoint(18, 19), QPoint(22, 24), QPoint(25, 20), QPoint(29, 27)}));
     }},
    {"ARC", [](QPainter& p) { p.drawArc(12, 14, 18, 16, 20 * 16, 140 * 16); }},
    {"PIE", [](QPainter& p) { p.drawPie(12, 13, 16, 16, 30 * 16, 270 * 16); }},
    {"FILLPIE", [](QPainter& p) {
         // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock: this
         // pie starts at 30 degrees, spans 270 and leaves a quarter open.
         p.setBrush(QColor(0x80, 0x80, 0x80));
         p.drawPie(12, 13, 16, 16, 30 * 16, 270 * 16);
     }},
    {"SEGMENT", [](QPainter& p) { p.drawChord(12, 13, 16, 16, 30 * 16, 240 * 16); }},
    {"FILLSEGMENT", [](QPainter& p) {
         p.setBrush(QColor(0x80, 0x80, 0x80));
         p.drawChord(12, 13, 16, 16, 30 * 16, 240 * 16);
     }},
    {"POLYLINE", [](QPainter& p) {
         p.drawPolyline(QPolygon({QPoint(12, 28), QPoint(17, 15), QPoint(23, 25), QPoint(29, 13)}));
     }},
    {"CURVE", [](QPainter& p) {
         QPainterPath path(QPointF(12, 28));
         path.cubicTo(QPointF(16, 8), QPointF(24, 34), QPointF(29, 13));
         p.drawPath(path);
     }},
    {"FRAME", [](QPainter& p) {
         // Lines stand 4 pixels apart, at 14, 18, 22 and 26; the upright ones run on to 28, below
         // the last cross line.
         for (int i = 0; i < 4; ++i) p.drawLine(14 + i * 4, 14, 14 + i * 4, 28);
         for (int i = 0; i < 4; ++i) p.drawLine(14, 14 + i * 4, 26, 14 + i * 4);
     }},
};

QImage Draw(const TCursor& cursor) {
    QImage image(32, 32, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The cross-hair at the hot spot (5, 5), white-edged so it shows on
    // dark and light pages.
    for (int pass = 0; pass < 2; ++pass) {
        // The wide white pass must come first; drawn second, it would cover the black line.
        p.setPen(QPen(pass == 0 ? Qt::white : Qt::black, pass == 0 ? 3 : 1));
        p.drawLine(5, 0, 5, 10);
        p.drawLine(0, 5, 10, 5);
    }
    // Switched on only after the cross-hair, whose straight lines stay sharp without it.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1));
    cursor.Figure(p);
    p.end();
    // The hot spot has to match the centre of the cross-hair drawn above.
    image.setText("HotX", "5");
    image.setText("HotY", "5");
    return image;
}

} // namespace

int main(int argc, char** argv) {
    // Drawing text needs the application object first. It may also take Qt's own options out of
    // argc, so the count is checked afterwards.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_design_cursors <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const TCursor& cursor : Cursors) {
        const std::string file = folder + "/" + cursor.Name + ".png";
        // The folder must already exist, as saving does not create it. The first failure ends the
        // run with 1, and pictures written before it remain.
        if (!Draw(cursor).save(QString::fromStdString(file), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
