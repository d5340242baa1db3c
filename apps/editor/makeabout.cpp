// Draws the splash picture About.bmp (540 x 410): the program's name and a
// staff with a few notes on a light body, the figure on its top edge, all
// inside the splash window's outline. Run by the build:
//     qv_make_about OUTPUT.bmp PROGRAM_FOLDER
// The music font of the program folder draws the clef and the notes; without
// it they are plain shapes.
#include "editor/shell/splashoutline.h"
#include "platform/graphics/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

constexpr int Width = 540;
constexpr int Height = 410;
const QColor Ink(0x1d, 0x2f, 0x52);
const QColor Paper(0xfb, 0xf7, 0xec);
const QColor PaperShade(0xec, 0xe1, 0xc6);

// The staff: five lines `Space` pixels apart, the top one at `Top`.
constexpr int StaffLeft = 46;
constexpr int StaffRight = 494;
constexpr int Top = 272;
constexpr int Space = 14;

// The height of a staff position: 0 the bottom line, each step half a space up.
double StepY(int step) { return Top + 4 * Space - step * Space / 2.0; }

struct TNote {
    int X;
    int Step;
    int Glyph;      // the music font's note (stem up), 0: a bar line
    bool Hollow;    // a half note
};

// A short phrase: quarter, quarter, half | eighths and a half.
const TNote Phrase[] = {
    {170, 2, 44, false}, {212, 4, 44, false}, {254, 6, 43, true}, {318, 0, 0, false},
    {350, 5, 45, false}, {384, 4, 45, false}, {418, 3, 44, false}, {458, 2, 43, true},
};

void DrawNotesWithFont(QPainter& painter, const QFont& font) {
    painter.setFont(font);
    painter.setPen(Ink);
    const auto glyph = [&](double x, double y, int code) { painter.drawText(QPointF(x, y), QString(QChar(code))); };
    glyph(StaffLeft + 8, StepY(2), 34);            // the G clef on its line
    glyph(StaffLeft + 60, StepY(4), 39);           // common time, on the middle line
    for (const TNote& note : Phrase) {
        if (note.Glyph) glyph(note.X, StepY(note.Step), note.Glyph);
    }
}

// Without the music font: note heads, stems and flags as shapes.
void DrawNotesAsShapes(QPainter& painter) {
    painter.setPen(QPen(Ink, 1.6));
    for (const TNote& note : Phrase) {
        if (!note.Glyph) continue;
        const QPointF head(note.X + Space * 0.65, StepY(note.Step));
        painter.save();
        painter.translate(head);
        painter.rotate(-20);
        painter.setBrush(note.Hollow ? Qt::NoBrush : QBrush(Ink));
        painter.drawEllipse(QRectF(-Space * 0.62, -Space * 0.42, Space * 1.24, Space * 0.84));
        painter.restore();
        const double stemX = head.x() + Space * 0.58;
        painter.drawLine(QPointF(stemX, head.y()), QPointF(stemX, head.y() - 3.5 * Space));
        if (note.Glyph == 45)
            painter.drawLine(QPointF(stemX, head.y() - 3.5 * Space), QPointF(stemX + Space * 0.7, head.y() - 2.2 * Space));
    }
}

void DrawPicture(QImage& image, bool musicFont) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // The body: light paper, a darker frame along its edge.
    QPainterPath body;
    body.addPolygon(qv::SplashBodyPolygon(Width, Height));
    body.closeSubpath();
    QLinearGradient shade(0, qv::SplashBodyTop, 0, Height);
    shade.setColorAt(0, Paper);
    shade.setColorAt(1, PaperShade);
    painter.fillPath(body, shade);
    painter.setPen(QPen(Ink, 4));
    painter.setClipPath(body);
    painter.drawPath(body);
    painter.setClipping(false);

    // The figure standing on the body.
    QPainterPath figure;
    figure.setFillRule(Qt::WindingFill);
    figure.addPolygon(qv::SplashFigurePolygon());
    figure.closeSubpath();
    painter.fillPath(figure, Ink);

    // The name.
    QFont title("Liberation Serif");
    title.setPixelSize(54);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Ink);
    painter.drawText(QRect(0, 124, Width, 70), Qt::AlignCenter, QStringLiteral("Quavertone 7"));
    QFont subtitle("Liberation Sans");
    subtitle.setPixelSize(17);
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    painter.setFont(subtitle);
    painter.drawText(QRect(0, 194, Width, 30), Qt::AlignCenter, QStringLiteral("MUSIC NOTATION EDITOR"));

    // The staff, its end bar line and the bar line in the middle.
    painter.setPen(QPen(Ink, 1.4));
    for (int line = 0; line < 5; ++line)
        painter.drawLine(QPointF(StaffLeft, Top + line * Space), QPointF(StaffRight, Top + line * Space));
    for (const TNote& note : Phrase)
        if (!note.Glyph) painter.drawLine(QPointF(note.X, Top), QPointF(note.X, Top + 4 * Space));
    painter.drawLine(QPointF(StaffRight - 7, Top), QPointF(StaffRight - 7, Top + 4 * Space));
    painter.fillRect(QRectF(StaffRight - 4, Top, 4, 4 * Space), Ink);
    painter.drawLine(QPointF(StaffLeft, Top), QPointF(StaffLeft, Top + 4 * Space));

    if (musicFont) {
        // One staff space is 350 of the font's 1200 units.
        QFont font(QString::fromLatin1(qv::MusicFontName));
        font.setPixelSize(Space * 1200 / 350);
        font.setStyleStrategy(QFont::NoFontMerging);
        DrawNotesWithFont(painter, font);
    } else {
        DrawNotesAsShapes(painter);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.bmp [PROGRAM_FOLDER]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    bool musicFont = false;
    if (argc >= 3) {
        const QString file = QString::fromLocal8Bit(argv[2]) + "/" + QString::fromLatin1(qv::MusicFontFile);
        musicFont = QFontDatabase::addApplicationFont(file) >= 0;
    }
    // Outside the outline stays black: the window's mask never shows it.
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::black);
    DrawPicture(image, musicFont);
    if (!image.save(QString::fromLocal8Bit(argv[1]), "BMP")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
