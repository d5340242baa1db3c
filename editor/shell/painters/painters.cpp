/*
 * Draws the small pictures on tool buttons: braces, clefs, key and time signatures straight onto
 * the button's canvas, and note joining and alignment from an image list. MakeButtonImages must
 * build that list first, since the two image-button painters pick from it by position. The
 * signature and clef painters lay down a five-line staff, then place glyphs by pixel offsets from
 * it. Each public Draw function that changes the canvas does so under a TCanvasState, directly or
 * through DrawButtonImage, so helpers may leave their own font, pen or brush behind.
 */
#include "editor/shell/painters/painters.h"

#include <array>
#include <vector>

#include <QImage>

#include "controls/buttons/charbutton.h"
#include "controls/common/imagelist.h"
#include "controls/globals/nametables.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/fonts.h"
#include "playback/catalogs/tones.h"

namespace qv::painters {

// The resolution is fixed at 96, the figure MakeButtonImages also gives its canvases, so it is
// never taken from a screen.
TQVFont MakeButtonFont(const std::string& name, double size, TQVColor color, bool bold, bool italic)
{
    TQVFont font;
    font.Name = name;
    font.Size = size;
    font.PixelsPerInch = 96;
    font.Color = color;
    font.Bold = bold;
    font.Italic = italic;
    font.Quality = TQVFontQuality::Antialiased;
    return font;
}

namespace {

// The canvas's pen, brush and font come back when a painter ends.
class TCanvasState {
public:
    explicit TCanvasState(TQVCanvas& canvas) : FCanvas(canvas), FSaved(canvas.Save()) {}
    // Restoring in the destructor covers the early returns too, such as those in DrawClef and
    // DrawTimeSignature.
    ~TCanvasState() { FCanvas.Restore(FSaved); }
    // A copy would restore the same saved state a second time.
    TCanvasState(const TCanvasState&) = delete;
    TCanvasState& operator=(const TCanvasState&) = delete;

private:
    TQVCanvas& FCanvas;
    int FSaved;
};

TQVColor InkOf(bool shadow) { return shadow ? clGray : clBlack; }

TQVFont MakeFont(const std::string& name, double size, TQVColor color, bool bold = false,
                 bool italic = false)
{
    return MakeButtonFont(name, size, color, bold, italic);
}

TQVFont MusicFont(TQVColor color) { return MakeFont(MusicFontName, 16, color); }

// One music-font glyph with its baseline at y (antialiased).
void Glyph(TQVCanvas& canvas, int x, int y, uint8_t code)
{
    // The ink is taken from whatever font the canvas holds, so a caller must set a font of the
    // right colour before the first glyph.
    canvas.SetFont(MusicFont(canvas.Font().Color));
    TextOutBaseline(canvas, x, y, std::string(1, static_cast<char>(code)), 4);
}

// A text with the top of its cell at (x, y), transparent.
void TextAt(TQVCanvas& canvas, const TQVFont& font, int x, int y, const std::string& text)
{
    // Font and clear brush stay set afterwards; a caller that fills shapes next has to set its
    // brush again.
    canvas.SetFont(font);
    canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
    canvas.TextOut(x, y, text);
}

// Exclusive right and bottom edges, as the painters count them.
int RightOf(const QRect& r) { return r.left() + r.width(); }
// QRect::bottom() is the last row inside the rectangle: for top 0 and height 24 it gives 23, while
// this gives 24.
int BottomOf(const QRect& r) { return r.top() + r.height(); }

// Five one-pixel lines 6 pixels apart from L + 1 to R - 1 (R outside).
void StaffLines(TQVCanvas& canvas, const QRect& rect, int top, TQVColor color)
{
    // The lines lie at top, +6, +12, +18 and +24, so half a gap, one staff step, is 3 pixels. The
    // glyph offsets in the painters below count on this spacing.
    canvas.SetBrush(color);
    for (int i = 0; i < 5; ++i)
        canvas.FillRect(rect.left() + 1, top + 6 * i, RightOf(rect) - 1, top + 6 * i + 1);
}

std::vector<TQVPointF> Points(std::initializer_list<std::array<int, 2>> points)
{
    std::vector<TQVPointF> result;
    for (const auto& p : points)
        result.push_back({static_cast<double>(p[0]), static_cast<double>(p[1])});
    return result;
}

// The seven 16-bit entries of a key-signature template.
std::array<uint16_t, 7> TemplateEntries(const TQVToneDescription& tone)
{
    std::array<uint16_t, 7> entries{};
    // The low byte comes first: bytes 0x01, 0x56 make 0x5601. The template's data must hold at
    // least 14 bytes.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = static_cast<uint16_t>(tone.Data[2 * i] | (tone.Data[2 * i + 1] << 8));
    return entries;
}

// The image of the button image list with its shadow while the mouse is over
// the button; Number, when not empty, is written on each pass.
void DrawButtonImage(TECCharButton& sender, TQVCanvas& canvas, const QRect& rect, int image,
                     const TECImageList& images, bool enabled, const std::string& number)
{
    TCanvasState state(canvas);
    const TQVFont numberFont = MakeFont("Times New Roman", 9, clBlack, true);
    // Offsets are relative to the picture's corner, so the number moves with the picture on both
    // the shadow and the normal pass.
    auto numberAt = [&](int x, int y, TQVColor color) {
        if (number.empty())
            return;
        TQVFont font = numberFont;
        font.Color = color;
        TextAt(canvas, font, x + 2, y + 5, number);
    };
    int x = rect.left(), y = rect.top();
    // The shadow goes one pixel down and right and the picture one pixel up and left, which makes
    // a hot button look raised. A pressed button gets neither and lies flat at the rectangle's
    // corner.
    if (sender.IsHot() && !sender.IsPressed()) {
        const QImage picture = images.Image(image);
        if (!picture.isNull()) {
            // The silhouette of the picture's opaque pixels, in grey.
            QImage shadow(ButtonImageSize, ButtonImageSize, QImage::Format_ARGB32);
            // A new QImage has undefined pixels, and only the silhouette's pixels are set below.
            shadow.fill(Qt::transparent);
            const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
            // The smaller of both sizes bounds the loops, so neither image is accessed outside its
            // edges. Pixels less than half opaque, such as faint antialiased edges, cast no
            // shadow.
            for (int py = 0; py < std::min(source.height(), ButtonImageSize); ++py)
                for (int px = 0; px < std::min(source.width(), ButtonImageSize); ++px)
                    if (qAlpha(source.pixel(px, py)) >= 128)
                        shadow.setPixel(px, py, qRgb(0x80, 0x80, 0x80));
            canvas.DrawImage(x + 1, y + 1, shadow);
        }
        numberAt(x + 1, y + 1, clGray);
        --x;
        --y;
    }
    images.Draw(canvas, x, y, image, enabled);
    numberAt(x, y, clBlack);
}

// Pictures of the button image list.
void PaintJoining(TQVCanvas& c, int kind)
{
    c.SetPen(clBlack);
    c.SetBrush(clBlack);
    // Note heads and stems.
    // Kind 3 leaves the top left free for its number.
    const int heads = kind == 2 ? 3 : 2;
    // Three heads need the tighter step. Kind 1 has heads at x 3 and 13 with stems at 7 and 17;
    // kind 2 has heads at 3, 10 and 17; kind 3 starts at 8, giving heads at 8 and 18.
    const int step = heads == 2 ? 10 : 7;
    const int first = kind == 3 ? 8 : 3;
    for (int i = 0; i < heads; ++i) {
        const int hx = first + i * step;
        c.Ellipse(hx, 16, hx + 5, 20);
        c.FillRect(hx + 4, 5, hx + 5, 18);
    }
    const int lastStem = first + (heads - 1) * step + 4;
    if (kind == 0) {
        // Separate notes with flags.
        for (int i = 0; i < heads; ++i) {
            // One pixel right of the stem: the stems of kind 0 are at 7 and 17, the flags start at
            // 8 and 18. The 3 is the value `first` has for this kind.
            const int sx = 3 + i * step + 5;
            c.Line(sx, 5, sx + 3, 9);
        }
    } else {
        // The right edge is exclusive, hence the + 1 that takes the beam over the last stem: for
        // kind 2 it fills x 7 to 21. Kinds 2 and 3 get a second beam below it.
        c.FillRect(first + 4, 5, lastStem + 1, 7);
        if (kind >= 2)
            c.FillRect(first + 4, 9, lastStem + 1, 11);
    }
}

void PaintAlignment(TQVCanvas& c, int kind)
{
    c.SetBrush(clBlack);
    // A measure: its two bar lines and the staff middle.
    c.FillRect(1, 4, 2, 20);
    c.FillRect(22, 4, 23, 20);
    c.SetBrush(clGray);
    c.FillRect(2, 12, 22, 13);
    c.SetBrush(clBlack);
    // Left edges of the three heads by kind: packed to the left, the same spacing moved 3 pixels
    // right, and spread 7 apart across the measure. The kind indexes this table unchecked, so it
    // must be 0 to 2.
    const std::array<std::array<int, 3>, 3> lefts{{{4, 8, 12}, {7, 11, 15}, {4, 11, 18}}};
    for (int x : lefts[kind])
        c.Ellipse(x, 10, x + 4, 15);
}

} // namespace

std::unique_ptr<TECImageList> MakeButtonImages(QObject* owner)
{
    auto list = std::make_unique<TECImageList>(ButtonImageSize, ButtonImageSize, owner);
    // The order is a contract: 0 to 3 are the joining pictures DrawBarUnionButton asks for, and
    // from 4 on come the alignment pictures, which DrawAlignMeasureButton reaches by adding 4 to
    // its kind.
    for (int i = 0; i < ButtonImageCount; ++i) {
        QImage image(ButtonImageSize, ButtonImageSize, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            // The inner block destroys the canvas before the image is added, so nothing is still
            // painting on it by then.
            TQVPaintDeviceCanvas canvas(&image, 96);
            if (i < 4)
                PaintJoining(canvas, i);
            else
                PaintAlignment(canvas, i - 4);
        }
        list->Add(image);
    }
    return list;
}

// Maps three separate runs of accidental kinds to music-font codes: 1 to 5 give 64 to 68, 102 to
// 105 give 230 to 233, and 134 to 139 give 234 to 239. Any other kind gives 0, which
// DrawKeySignature takes as "no accidental".
uint8_t TemplateAccidentalGlyph(int kind)
{
    if (kind >= 1 && kind <= 5)
        return static_cast<uint8_t>(64 + kind - 1);
    if (kind >= 102 && kind <= 105)
        return static_cast<uint8_t>(230 + kind - 102);
    if (kind >= 134 && kind <= 139)
        return static_cast<uint8_t>(234 + kind - 134);
    return 0;
}

void DrawAccolade(TQVCanvas& canvas, const QRect& rect, int kind, bool shadow)
{
    TCanvasState state(canvas);
    const TQVColor color = InkOf(shadow);
    const int l = rect.left(), t = rect.top(), b = BottomOf(rect);
    switch (kind) {
    case 0:
    case 3: {
        TQVFont font = MusicFont(color);
        // The brace grows with the button: a rectangle 44 high gives a cell height of 80. At 4
        // pixels or less the result is not positive and no glyph is drawn.
        font.CellHeight = 2 * (b - t - 4);
        font.Width = 30;
        canvas.SetFont(font);
        if (font.CellHeight > 0)
            canvas.DrawGlyph(l + 4, (t + b) / 2 + 1, kind == 0 ? GlyphBrace0 : GlyphBrace3);
        break;
    }
    case 1:   // bracket with hooks
    case 2:   // square bracket
        canvas.SetPen(color);
        canvas.SetBrush(color);
        // Kind 1 encloses a thin area with pointed tips. Kind 2 goes back along its own path and
        // encloses nothing, so there the pen alone makes the bracket visible.
        canvas.Polygon(kind == 1 ? Points({{l + 11, t + 2}, {l + 5, t + 4}, {l + 5, b - 4}, {l + 11, b - 2},
                                           {l + 7, b - 4}, {l + 7, t + 4}, {l + 11, t + 2}})
                                 : Points({{l + 11, t + 4}, {l + 7, t + 4}, {l + 7, b - 4}, {l + 11, b - 4},
                                           {l + 7, b - 4}, {l + 7, t + 4}, {l + 11, t + 4}}));
        break;
    default:
        break;
    }
}

void DrawClef(TQVCanvas& canvas, const QRect& rect, int kind, bool shadow)
{
    TCanvasState state(canvas);
    const TQVColor color = InkOf(shadow);
    const int l = rect.left(), t = rect.top();
    StaffLines(canvas, rect, t + 13, color);
    canvas.SetFont(MusicFont(color));
    const TQVFont octave = MakeFont("Times New Roman", 8, color, false, true);
    // Dx and Dy place the glyph's baseline from the rectangle's corner. The staff lines are at 13,
    // 19, 25, 31 and 37, so a Dy of 31 sits on the fourth line from the top. Mark is the small
    // octave number, with MarkDy putting it above or below the clef; without a Mark, MarkDy is not
    // used.
    struct TClef {
        int Kind;
        uint8_t Glyph;
        int Dx, Dy;
        const char* Mark;
        int MarkDy;
    };
    static const TClef clefs[] = {
        {1, GlyphClefG, 3, 31, nullptr, 0},  {2, GlyphClefF, 3, 19, nullptr, 0},
        {3, GlyphClefC, 3, 25, nullptr, 0},  {4, GlyphClefG, 2, 31, "8", 4},
        {16, GlyphClefG, 2, 31, "15", 4},    {5, GlyphClefG, 2, 31, "8", 38},
        {17, GlyphClefG, 2, 31, "15", 38},   {6, GlyphClefF, 2, 19, "8", 34},
        {18, GlyphClefF, 2, 19, "15", 34},   {7, GlyphClefF, 3, 25, nullptr, 0},
        {8, GlyphClefC, 3, 19, nullptr, 0},  {9, GlyphClefC, 3, 36, nullptr, 0},
        {10, GlyphClefC, 3, 30, nullptr, 0}, {11, GlyphClefC, 3, 13, nullptr, 0},
        {12, GlyphClefG, 2, 31, nullptr, 0},
    };
    for (const TClef& clef : clefs) {
        if (clef.Kind != kind)
            continue;
        Glyph(canvas, l + clef.Dx, t + clef.Dy, clef.Glyph);
        // Kind 12 is a double clef: the same glyph again, 7 pixels to the right.
        if (kind == 12)
            Glyph(canvas, l + 9, t + clef.Dy, clef.Glyph);
        if (clef.Mark)
            TextAt(canvas, octave, l + 15, t + clef.MarkDy, clef.Mark);
        return;
    }
    // Kinds without a table entry are built from letters or bars here; an unknown kind leaves just
    // the empty staff.
    canvas.SetBrush(color);
    switch (kind) {
    case 13: {
        const TQVFont letters = MakeFont("Times New Roman", 8, color, true);
        TextAt(canvas, letters, l + 3, t + 7, "T");
        TextAt(canvas, letters, l + 3, t + 18, "A");
        TextAt(canvas, letters, l + 3, t + 29, "B");
        break;
    }
    case 14:
        canvas.FillRect(l + 5, t + 16, l + 11, t + 18);
        canvas.FillRect(l + 5, t + 16, l + 6, t + 35);
        canvas.FillRect(l + 5, t + 33, l + 11, t + 35);
        canvas.FillRect(l + 10, t + 16, l + 11, t + 35);
        break;
    case 15:
        canvas.FillRect(l + 5, t + 20, l + 7, t + 32);
        canvas.FillRect(l + 9, t + 20, l + 11, t + 32);
        break;
    default:
        break;
    }
}

void DrawKeySignature(TQVCanvas& canvas, const QRect& rect, int key, uint8_t nameVariant, int offset,
                      bool shadow, const TQVTones* tones)
{
    TCanvasState state(canvas);
    const TQVColor color = InkOf(shadow);
    const int l = rect.left();
    // Centres the staff, which is 24 pixels from first to last line, then shifts it by the offset:
    // a height of 50 with offset 0 puts the top line at 13.
    const int s = offset + (rect.height() - 24) / 2;
    StaffLines(canvas, rect, s, color);

    const bool minor = (nameVariant & 1) != 0;
    const TQVToneDescription* tone = nullptr;
    std::string name;
    // Keys below 18 index the built-in name tables; from 20 on, key - 20 picks a template from the
    // catalogue. Without a catalogue or a matching template, only the staff is drawn.
    if (key >= 0 && key < 18) {
        name = (minor ? MinorKeyNames() : MajorKeyNames())[key];
    } else if (key >= 20 && tones) {
        tone = tones->Get(key - 20);
        if (tone)
            name = minor ? tone->MinorName : tone->MajorName;
    }
    if (!name.empty()) {
        canvas.SetFont(MakeFont("Times New Roman", 8, color, false, true));
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        // Only template names are shortened to the button's width. The font has to be set before
        // this, as both the fitting and the centring measure with it.
        if (tone)
            name = FitTextToWidth(canvas, name, rect.width());
        canvas.TextOut(l + (rect.width() - canvas.TextWidth(name)) / 2, s + 24, name);
    }

    canvas.SetFont(MusicFont(color));
    if (key >= 1 && key <= 7) {
        // Heights from the top line, in staff steps of 3 pixels. Key 3 draws sharps at 0, 9 and
        // -3, each 5 pixels further right.
        static const int sharpY[7] = {0, 9, -3, 6, 15, 3, 12};
        for (int i = 0; i < key; ++i)
            Glyph(canvas, l + 3 + 5 * i, s + sharpY[i], GlyphSharp);
    } else if (key >= 11 && key <= 17) {
        static const int flatY[7] = {12, 3, 15, 6, 18, 9, 21};
        // Flat keys are numbered from 11, so key 12 draws two flats, at 12 and 3.
        for (int i = 0; i < key - 10; ++i)
            Glyph(canvas, l + 3 + 5 * i, s + flatY[i], GlyphFlat);
    } else if (tone) {
        int x = l + 3;
        for (uint16_t entry : TemplateEntries(*tone)) {
            const uint8_t code = TemplateAccidentalGlyph(entry & 0xFF);
            // An empty entry is skipped without moving x, so the drawn accidentals stay close
            // together.
            if (code == 0)
                continue;
            // The top four bits are the octave, the next four the step, the low byte the kind. An
            // octave is seven steps of 3 pixels: 0x5601 has octave 5 and step 6, so y is s + 135 -
            // 105 - 18 = s + 12, the middle line.
            const int octave = entry >> 12, step = (entry >> 8) & 0x0F;
            Glyph(canvas, x, s + 135 - 21 * octave - 3 * step, code);
            x += canvas.GlyphWidth(code) + 1;
        }
    }
}

void DrawTimeSignature(TQVCanvas& canvas, const QRect& rect, int value, uint8_t style, bool shadow)
{
    TCanvasState state(canvas);
    const TQVColor color = InkOf(shadow);
    const int l = rect.left(), t = rect.top(), r = RightOf(rect);
    StaffLines(canvas, rect, t + 13, color);
    // Both numbers are packed in one value: 0x0304 is 3/4.
    const int numerator = (value >> 8) & 0xFF, denominator = value & 0xFF;
    const bool whole = (numerator == 1 && denominator == 1) || (numerator == 2 && denominator == 2) ||
                       (numerator == 4 && denominator == 4);
    const bool half = (numerator == 1 && denominator == 2) || (numerator == 2 && denominator == 4);
    // Style 1 replaces only 1/1, 2/2 and 4/4 by a sign; style 2 also takes 1/2 and 2/4. Every
    // other pairing, such as 3/4 in either style, falls through to digits.
    uint8_t sign = 0;
    if (style == 1 && whole)
        sign = GlyphCommonTime;
    else if (style == 2 && (whole || half))
        sign = GlyphCutTime;
    if (sign != 0) {
        // The glyph's cell top at (L + 2, T - 8).
        canvas.SetFont(MusicFont(color));
        // DrawGlyph wants a baseline, so the font's ascent is added to the wanted cell top; the
        // music font must already be set for the metrics to be its own.
        canvas.DrawGlyph(l + 2, t - 8 + canvas.TextMetrics().Ascent, sign);
        return;
    }
    const TQVFont digits = MakeFont("Times New Roman", 11, color, true);
    // Set here as well as in TextAt, because the first TextWidth is measured before TextAt runs.
    canvas.SetFont(digits);
    const std::string top = std::to_string(numerator), bottom = std::to_string(denominator);
    TextAt(canvas, digits, (l + r - canvas.TextWidth(top)) / 2, t + 11, top);
    TextAt(canvas, digits, (l + r - canvas.TextWidth(bottom)) / 2, t + 23, bottom);
}

void DrawAlignMeasureButton(TECCharButton& sender, TQVCanvas& canvas, const QRect& rect, int kind,
                            int /*unused*/, const TECImageList& images, bool enabled)
{
    if (kind < 0 || kind > 2)
        return;
    DrawButtonImage(sender, canvas, rect, 4 + kind, images, enabled, {});
}

void DrawBarUnionButton(TECCharButton& sender, TQVCanvas& canvas, const QRect& rect, int kind,
                        int /*unused*/, const TECImageList& images, bool enabled)
{
    if (kind < 0)
        return;
    // Kinds above 3 share the last joining picture and differ by the number written in its free
    // corner: kind 3 shows 2, kind 4 shows 3.
    DrawButtonImage(sender, canvas, rect, std::min(kind, 3), images, enabled,
                    kind > 2 ? std::to_string(kind - 1) : std::string());
}

} // namespace qv::painters
