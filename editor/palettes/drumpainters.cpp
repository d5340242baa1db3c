// The faces of the drum-style and note-head buttons that the notes palette,
// the piano, the Record MIDI panel, the choosers and the drum-map grid share.
#include "editor/palettes/drumstyles.h"

#include "controls/buttons/charbutton.h"
#include "editor/palettes/notes.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/fonts.h"
#include "platform/graphics/textroutines.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <vector>

namespace qv {

namespace {

// Draws the faces of note-head buttons from music-font glyphs, thin stems and small polygons, at
// fixed pixel offsets from the top left of the rectangle, so they do not scale with it. A pressed
// face is drawn twice, a gray copy one pixel down and right and then a black one up and left. The
// canvas versions do the drawing; the QPainter versions send the same code through a temporary
// image. The drawing functions that set pens, brushes and fonts save the canvas state first and
// restore it on leaving.
constexpr uint8_t BlackHeadGlyph = '5';
constexpr uint8_t HalfHeadGlyph = '4';
constexpr uint8_t HarmonicOpenGlyph = 'e';
constexpr uint8_t HarmonicBlackGlyph = 'f';
constexpr uint8_t AntialiasedQuality = 4;

// The canvas's state saved at Depth comes back when a painter ends.
struct TRestore {
    TQVCanvas& Canvas;
    int Depth;
    ~TRestore() { Canvas.Restore(Depth); }
};

TQVColor InkOf(bool shadow) { return shadow ? clGray : clBlack; }

TQVFont MusicFontAt(double size, TQVColor color) {
    TQVFont font;
    font.Name = MusicFontName;
    font.Size = size;
    font.Color = color;
    font.Quality = TQVFontQuality::Antialiased;
    return font;
}

// A music-font glyph with its left at x and its baseline at y.
void GlyphAt(TQVCanvas& canvas, double size, TQVColor color, int x, int y, uint8_t code) {
    canvas.SetFont(MusicFontAt(size, color));
    TextOutBaseline(canvas, x, y, std::string(1, static_cast<char>(code)), AntialiasedQuality);
}

// A one-pixel vertical line from y1 to y2 (both drawn).
void VLine(TQVCanvas& canvas, TQVColor color, int x, int y1, int y2) {
    canvas.SetBrush(color);
    // The right and bottom edges of the filled rectangle lie outside it, hence the + 1: from 4 to
    // 16 gives 13 pixels. The ends may come in either order.
    canvas.FillRect(x, std::min(y1, y2), x + 1, std::max(y1, y2) + 1);
}

void Line(TQVCanvas& canvas, TQVColor color, double width, int x1, int y1, int x2, int y2) {
    canvas.SetPen(color, width);
    canvas.Line(x1, y1, x2, y2);
}

std::vector<TQVPointF> Points(std::initializer_list<std::pair<int, int>> points) {
    std::vector<TQVPointF> result;
    for (const auto& [x, y] : points) result.push_back({static_cast<double>(x), static_cast<double>(y)});
    return result;
}

// Draws one copy of a head-row face; DrawHeadStyle decides how many copies and where. It changes
// pen, brush and font without saving them, so the caller must do that. Styles other than 1 to 4
// draw nothing.
void HeadStylePass(TQVCanvas& canvas, const QRect& rect, int style, bool shadow) {
    const TQVColor ink = InkOf(shadow);
    const int x = rect.left(), y = rect.top();
    switch (style) {
    case 1: // small notes
        VLine(canvas, ink, x + 9, y + 4, y + 16);
        VLine(canvas, ink, x + 17, y + 4, y + 16);
        GlyphAt(canvas, 10, ink, x + 5, y + 16, HalfHeadGlyph);
        GlyphAt(canvas, 10, ink, x + 13, y + 16, BlackHeadGlyph);
        break;
    case 2: // blank
        VLine(canvas, ink, x + 10, y + 2, y + 9);
        canvas.SetPen(ink);
        canvas.SetBrush(ink);
        canvas.Polygon(Points({{x + 8, y + 22}, {x + 8, y + 12}, {x + 10, y + 10}, {x + 10, y + 20}}));
        break;
    case 3: // harmonic
        VLine(canvas, ink, x + 9, y + 4, y + 16);
        VLine(canvas, ink, x + 17, y + 4, y + 16);
        GlyphAt(canvas, 18, ink, x + 2, y + 16, HarmonicOpenGlyph);
        GlyphAt(canvas, 18, ink, x + 10, y + 16, HarmonicBlackGlyph);
        break;
    case 4: // rhythmic
        VLine(canvas, ink, x + 17, y + 2, y + 9);
        VLine(canvas, ink, x + 9, y + 2, y + 9);
        canvas.SetPen(ink);
        // The clear brush keeps the two slanted bars as outlines, unlike the filled one of style
        // 2.
        canvas.SetBrush(ink, TQVBrushStyle::Clear);
        canvas.Polygon(Points({{x + 12, y + 22}, {x + 16, y + 10}, {x + 17, y + 10}, {x + 13, y + 22}}));
        canvas.Polygon(Points({{x + 4, y + 22}, {x + 8, y + 10}, {x + 10, y + 10}, {x + 6, y + 22}}));
        break;
    default:
        break;
    }
}

// Paints on a painter through a transparent image of the rectangle's size.
template <class TPaint> void PaintThroughImage(QPainter& painter, const QRect& rect, TPaint paint) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    // Room for the shadow pass one pixel beyond the rectangle.
    QImage image(rect.width() + 2, rect.height() + 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the canvas before the image is drawn, so that nothing is still
        // painting on it.
        TQVPaintDeviceCanvas canvas(&image, 96);
        paint(canvas, QRect(1, 1, rect.width(), rect.height()));
    }
    // Moving back by one pixel cancels the (1, 1) offset, so the face lands exactly on rect.
    painter.drawImage(rect.left() - 1, rect.top() - 1, image);
}

} // namespace

// Picks one of three faces: standard wins even when a drum is given, then the drum's own glyph,
// and a null drum gets a plain black head with a stem.
void DrawDrumHead(TQVCanvas& canvas, const QRect& rect, const TECDrumDescription* drum, bool standard,
                  bool shadow) {
    TRestore restore{canvas, canvas.Save()};
    const TQVColor ink = InkOf(shadow);
    const int x = rect.left(), y = rect.top();
    if (standard) {
        VLine(canvas, ink, x + 14, y + 4, y + 16);
        // The brackets round the head.
        canvas.SetPen(ink);
        canvas.SetBrush(ink, TQVBrushStyle::Clear);
        canvas.Polyline(Points({{x + 4, y + 4}, {x + 2, y + 4}, {x + 2, y + 19}, {x + 4, y + 19}}));
        canvas.Polyline(Points({{x + 16, y + 4}, {x + 18, y + 4}, {x + 18, y + 19}, {x + 16, y + 19}}));
        // The two crossing strokes form an x between the brackets.
        Line(canvas, ink, 2, x + 8, y + 19, x + 13, y + 14);
        Line(canvas, ink, 2, x + 13, y + 19, x + 8, y + 14);
        return;
    }
    if (drum) {
        const int stemX = (drum->Flags() & DrumHead::StemLeftFlag) ? x + 12 : x + 14;
        // The whole division drops the remainder toward zero: a StemChange() of 20 moves the lower
        // end of the stem by 2 pixels, and one of 7 by none.
        VLine(canvas, ink, stemX, y + 4, y + 16 + drum->StemChange() / 8);
        // One byte is all that GlyphAt can draw, so only the low byte of the glyph number counts.
        const auto code = static_cast<uint8_t>(drum->Glyph() & 0xFF);
        // The font has to be set before the width is measured, or the width would be that of
        // whatever font was set before.
        canvas.SetFont(MusicFontAt(16, ink));
        const int width = canvas.GlyphWidth(code);
        // Heads are aligned by their right edge at x + 15, so that wide and narrow glyphs meet the
        // stem alike: a width of 8 starts at x + 7.
        GlyphAt(canvas, 16, ink, x + 15 - width, y + 16, code);
        return;
    }
    VLine(canvas, ink, x + 14, y + 4, y + 16);
    GlyphAt(canvas, 16, ink, x + 8, y + 16, BlackHeadGlyph);
}

void DrawDrumButton(TQVCanvas& canvas, const QRect& rect, const TECDrumDescription* drum, bool standard,
                    bool pressed) {
    if (!pressed) {
        DrawDrumHead(canvas, rect, drum, standard, false);
        return;
    }
    // The gray copy must come first, so that the black one lies on top where they overlap.
    DrawDrumHead(canvas, rect.translated(1, 1), drum, standard, true);
    DrawDrumHead(canvas, rect.translated(-1, -1), drum, standard, false);
}

void DrawDrumFace(TQVCanvas& canvas, const QRect& rect, int style, const TQVDrumStyles* drums, bool pressed) {
    // Checked before the list, so 255 is the normal face even if the list has that many styles.
    if (style == 255) {
        DrawDrumButton(canvas, rect, nullptr, true, pressed);
        return;
    }
    // A style's file is read when its head is first drawn (the list keeps
    // it; nothing else of the list changes).
    const TECDrumDescription* drum =
        drums && style >= 0 && style < drums->Count() ? const_cast<TQVDrumStyles*>(drums)->Loaded(style) : nullptr;
    DrawDrumButton(canvas, rect, drum, false, pressed);
}

void DrawHeadStyle(TQVCanvas& canvas, const QRect& rect, int style, bool pressed) {
    // One save covers both passes, as HeadStylePass does not restore anything itself.
    TRestore restore{canvas, canvas.Save()};
    if (pressed) {
        HeadStylePass(canvas, rect.translated(1, 1), style, true);
        HeadStylePass(canvas, rect.translated(-1, -1), style, false);
    } else {
        HeadStylePass(canvas, rect, style, false);
    }
}

void DrawDrumButton(QPainter& painter, const QRect& rect, const TECDrumDescription* drum, bool standard,
                    bool pressed) {
    PaintThroughImage(painter, rect, [&](TQVCanvas& canvas, const QRect& face) {
        DrawDrumButton(canvas, face, drum, standard, pressed);
    });
}

void DrawHeadStyle(QPainter& painter, const QRect& rect, int style, bool pressed) {
    PaintThroughImage(painter, rect, [&](TQVCanvas& canvas, const QRect& face) {
        DrawHeadStyle(canvas, face, style, pressed);
    });
}

void TFNotes::CBDrumNoteDrawCharButton(TECCharButton& sender, TQVCanvas& canvas, const QRect& rect) {
    const TECDrumDescription* drum = FDrums.Loaded(FDrumStyle);
    // Null has to be caught here, because DrawDrumButton would draw the plain black head for it
    // and not the button's own face.
    if (drum) {
        DrawDrumButton(canvas, rect, drum, false, sender.IsPressed());
        return;
    }
    // No drum style chosen: the button's own face.
    DrawButtonFace(sender, canvas, rect);
}

} // namespace qv
