// Draws the Piano palette's keyboard cursors into PNG pictures (32 x 32,
// the hot spot in the text keys HotX and HotY): an arrow whose tip is the
// hot spot and the note or rest of the chosen value beside it, in the
// program's music font. Run by hand with the music font file and the folder
// to write (assets/cursors of the sources):
//   qv_make_piano_cursors build/bin/CorvantGlyphs.ttf assets/cursors
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <string>

namespace {

struct TPianoCursor {
    const char* Name;
    int Glyph; // the music font's character
    int Drop;  // how far below the picture's middle the glyph's origin sits
    bool Line = false; // a staff line through the origin (the whole and half rests)
};

// Whole to 1/64: the notes (stem up) and the rests.
const TPianoCursor PianoCursors[] = {
    {"KNOTE", 42, 3},    {"KNOTE2", 43, 9},   {"KNOTE4", 44, 9},   {"KNOTE8", 45, 9},   {"KNOTE16", 46, 9},
    {"KNOTE32", 47, 9},  {"KNOTE64", 48, 9},  {"KPAUSE", 75, -2, true}, {"KPAUSE2", 76, 2, true},  {"KPAUSE4", 77, 0},
    {"KPAUSE8", 78, 0},  {"KPAUSE16", 79, 0}, {"KPAUSE32", 80, 0}, {"KPAUSE64", 81, 0},
};

QImage DrawPianoCursor(const TPianoCursor& cursor, const QString& family) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The arrow, white-edged so that it shows on the black keys.
    QPainterPath arrow;
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 14);
    arrow.lineTo(4, 11);
    arrow.lineTo(7, 17);
    arrow.lineTo(9, 16);
    arrow.lineTo(6, 10);
    arrow.lineTo(10, 10);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 2));
    p.drawPath(arrow);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
    // The value: its glyph with a white halo.
    QFont font(family);
    font.setPixelSize(22);
    const QString glyph(QChar(cursor.Glyph));
    QPainterPath text;
    text.addText(QPointF(15, 18 + cursor.Drop), font, glyph);
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(text);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(text);
    if (cursor.Line) p.fillRect(QRectF(12, 18 + cursor.Drop - 0.5, 18, 1), Qt::black);
    p.end();
    image.setText("HotX", "1");
    image.setText("HotY", "1");
    return image;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_piano_cursors <music font file> <folder>\n");
        return 2;
    }
    const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[1]));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        std::fprintf(stderr, "cannot read the font %s\n", argv[1]);
        return 1;
    }
    const std::string folder = argv[2];
    for (const TPianoCursor& cursor : PianoCursors) {
        const std::string file = folder + "/" + cursor.Name + ".png";
        if (!DrawPianoCursor(cursor, families.front()).save(QString::fromStdString(file), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
