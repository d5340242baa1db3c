// The canvas every drawing and measuring routine of the program works on.
//
// A canvas carries a pen, a brush and a font, a viewport origin, a world
// transform and a clip, and draws lines, curves, shapes, texts, glyphs and
// pictures. Coordinates are floating point device pixels; an integer
// coordinate is the centre of a pixel, so a one-pixel line at y = 10 covers
// exactly row 10. FillRect, Rectangle, RoundRect and Ellipse take their box
// as left, top, right, bottom with the right and bottom edges outside it,
// and fill exactly the pixels inside.
//
// Anti-aliasing is a per-stroke switch (SetAntialias), on by default.
// Colours are record colours (0x00BBGGRR).
//
// TQVCanvas itself draws nothing and measures at its resolution (96 pixels
// per inch unless told otherwise): it is the measuring canvas of the layout.
// TQVBitmapCanvas draws into an image, TQVPaintDeviceCanvas into any Qt paint
// device (a PDF writer or a printer page), TQVRecordingCanvas writes every
// call with its arguments to a list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include "platform/graphics/graphicstypes.h"

class QPaintDevice;
class QPainter;
class QPdfWriter;
class QFont;

namespace qv {

class TQVGraphic;

// A figure of lines and curves, in the coordinates of the canvas it is drawn on.
class TQVPath {
public:
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void BezierTo(TQVPointF c1, TQVPointF c2, TQVPointF end);
    void AddLine(TQVPointF a, TQVPointF b);
    void AddLines(const std::vector<TQVPointF>& points);
    void AddBezier(TQVPointF p0, TQVPointF c1, TQVPointF c2, TQVPointF p1);
    // A cardinal spline through the points (tension 0.5 is the default curve).
    void AddCurve(const std::vector<TQVPointF>& points, double tension = 0.5);
    void AddClosedCurve(const std::vector<TQVPointF>& points, double tension = 0.5);
    void AddPolygon(const std::vector<TQVPointF>& points);
    void AddRectangle(const TQVRectF& r);
    void AddEllipse(const TQVRectF& r);
    void CloseFigure();
    bool Empty() const { return FPath.isEmpty(); }
    const QPainterPath& Path() const { return FPath; }
    // Every call in order, as the recording canvas writes it.
    const std::string& Description() const { return FDescription; }

private:
    void Note(const std::string& text);
    QPainterPath FPath;
    std::string FDescription;
};

// Drawing modes of pictures.
enum class TQVPictureMode { TopLeft, Stretch, Center };

// How drawing combines with the pixels under it: painting over them, or
// exclusive-or of the colours (without antialiasing), so that drawing the
// same shape twice brings every pixel back.
enum class TQVPenMode : uint8_t { Copy, Xor };

class TQVCanvas {
public:
    explicit TQVCanvas(int pixelsPerInch = 96);
    virtual ~TQVCanvas();
    TQVCanvas(const TQVCanvas&) = delete;
    TQVCanvas& operator=(const TQVCanvas&) = delete;

    int PixelsPerInch() const { return FPixelsPerInch; }

    // State. Setting the font, pen or brush copies the description.
    const TQVPen& Pen() const { return FState.Pen; }
    const TQVBrush& Brush() const { return FState.Brush; }
    const TQVFont& Font() const { return FState.Font; }
    void SetPen(const TQVPen& pen);
    void SetPen(TQVColor color, double width = 1, TQVPenStyle style = TQVPenStyle::Solid);
    void SetBrush(const TQVBrush& brush);
    void SetBrush(TQVColor color, TQVBrushStyle style = TQVBrushStyle::Solid);
    void SetFont(const TQVFont& font);
    void SetAntialias(bool on);
    bool Antialias() const { return FState.Antialias; }
    void SetPenMode(TQVPenMode mode);
    TQVPenMode PenMode() const { return FState.PenMode; }

    // Coordinate systems: device = world transform of the point, plus the
    // viewport origin.
    void SetViewportOrigin(double x, double y);
    TQVPointF ViewportOrigin() const { return FState.Origin; }
    void TranslateTransform(double dx, double dy);
    void RotateTransform(double degrees);   // clockwise on the screen
    void ScaleTransform(double sx, double sy);
    void ResetTransform();

    // Clipping, in the coordinates in force when it is set.
    void SetClipRect(const TQVRectF& r);
    void IntersectClipRect(const TQVRectF& r);
    void SetClipPath(const TQVPath& path);
    void ResetClip();
    // The bounds of the clip in the coordinates in force; false without a clip.
    bool ClipBounds(TQVRectF& bounds) const;

    // Save returns the depth of the saved state; Restore(-1) brings back the
    // last saved state, Restore(n) the state saved as n (and drops the later ones).
    int Save();
    void Restore(int saved = -1);

    // Lines and curves, stroked with the pen.
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void Line(double x1, double y1, double x2, double y2);
    void Polyline(const std::vector<TQVPointF>& points);
    void PolyBezier(const std::vector<TQVPointF>& points); // 1 + 3n points
    void Curve(const std::vector<TQVPointF>& points, double tension = 0.5);
    void DrawPath(const TQVPath& path);

    // Shapes: filled with the brush (unless clear), outlined with the pen
    // (unless clear). Polygons fill by alternate (even-odd) winding.
    void Polygon(const std::vector<TQVPointF>& points);
    void FillPolygon(const std::vector<TQVPointF>& points);   // brush only
    void ClosedCurve(const std::vector<TQVPointF>& points, double tension = 0.5);
    void FillPath(const TQVPath& path);                        // brush only
    void Rectangle(double left, double top, double right, double bottom);
    void FillRect(double left, double top, double right, double bottom);  // brush only
    void RoundRect(double left, double top, double right, double bottom, double cornerWidth,
                   double cornerHeight);
    void Ellipse(double left, double top, double right, double bottom);
    void FillEllipse(double left, double top, double right, double bottom); // brush only

    // Arc, pie and chord of the ellipse in a box, from the ray through the
    // start point to the ray through the end point, counter-clockwise (the
    // same points give the whole ellipse).
    void Arc(double left, double top, double right, double bottom, double startX, double startY,
             double endX, double endY);
    void Pie(double left, double top, double right, double bottom, double startX, double startY,
             double endX, double endY);
    void Chord(double left, double top, double right, double bottom, double startX,
               double startY, double endX, double endY);
    // The same from a start angle and a sweep in degrees, clockwise on the
    // screen from the x axis; the box is x, y, width, height.
    void ArcAngles(const TQVRectF& box, double startAngle, double sweep);
    void PieAngles(const TQVRectF& box, double startAngle, double sweep);
    void ChordAngles(const TQVRectF& box, double startAngle, double sweep);

    // Text. TextOut places the top-left corner of the text cell at (x, y)
    // (a rotated font turns about that point) and fills the cell with the
    // brush when the brush is solid. DrawText puts the baseline origin at
    // (x, y) and never fills. Texts are UTF-8.
    void TextOut(double x, double y, const std::string& text);
    void DrawText(double x, double y, const std::string& text);
    // A byte code of a font, at its baseline origin: a symbol font's code
    // (the music fonts) or the character the byte stands for in the ANSI
    // code page.
    void DrawGlyph(double x, double y, uint8_t code);
    // A glyph by its index in the font file, at its baseline origin.
    void DrawGlyphIndex(double x, double y, unsigned glyphIndex);

    // Measuring with the current font, in device pixels.
    double TextWidthF(const std::string& text) const;
    int TextWidth(const std::string& text) const;   // rounded
    int TextHeight(const std::string& text) const;  // the cell height, as the platform gives it
    double GlyphWidthF(uint8_t code) const;
    int GlyphWidth(uint8_t code) const;
    // The ink of a glyph round its baseline origin (y grows downwards).
    TQVRectF GlyphInkF(uint8_t code) const;
    TQVTextMetrics TextMetrics() const;
    // The box of a string as string measuring gives it: the ink advance plus
    // a padding of 1/6 em on either side, the cell height high.
    TQVRectF MeasureString(const std::string& text) const;
    // The box of the characters first .. first + count - 1 (code points) of
    // a text laid out at (0, 0) without padding.
    TQVRectF MeasureCharacterRange(const std::string& text, int first, int count) const;
    // The width of a line with its trailing spaces: the measured width of
    // text + "A" less that of "A".
    double LineWidth(const std::string& text) const;

    // Pictures: at (x, y) at their own size, or into a box.
    void DrawGraphic(double x, double y, const TQVGraphic& graphic);
    void StretchDraw(const TQVRectF& box, const TQVGraphic& graphic);
    void DrawPicture(const TQVRectF& box, const TQVGraphic& graphic, TQVPictureMode mode,
                     double zoomPercent = 100);
    // An image at its own size with its top-left corner at (x, y). Under the
    // exclusive-or pen mode its pixels are exclusive-or'ed into the pixels
    // under it (black leaves them as they are), so drawing it twice restores them.
    void DrawImage(double x, double y, const QImage& image);

    // The Qt font a font description draws with (family substituted), at
    // the reference size of 2048 pixels to the em on a 96 ppi device; its
    // outlines and figures scale by EmPixels / 2048.
    QFont QtFont(const TQVFont& font) const;
    // The em height of a font on this canvas, in device pixels.
    double EmPixels(const TQVFont& font) const;

protected:
    struct TState {
        TQVPen Pen;
        TQVBrush Brush;
        TQVFont Font;
        bool Antialias = true;
        TQVPenMode PenMode = TQVPenMode::Copy;
        TQVPointF Origin;
        QTransform World;
        bool Clipped = false;
        QPainterPath Clip;     // device coordinates
        TQVPointF PenPosition;
    };

    // Output of the drawing backends, in canvas coordinates (the backend
    // applies DeviceTransform and the clip); the base class draws nothing.
    // A null brush or pen leaves out the fill or the stroke.
    virtual void OutputPath(const QPainterPath& path, const QBrush* fill, const QPen* stroke,
                            bool antialias);
    virtual void OutputImage(const TQVRectF& target, const QImage& image);
    // A text in a font (not a music glyph): its outlines placed, and what
    // makes them (the font at the reference size, the text, the transform
    // that places it); a backend that keeps texts as text (a PDF file)
    // draws the text, the others its outlines.
    virtual bool KeepsTexts() const { return false; }
    virtual void OutputText(const QPainterPath& outlines, const QTransform& place, const QFont& font,
                            const QString& text, const QBrush& ink, bool antialias);
    // Writes one call to the recording canvas's list; the others ignore it.
    virtual void Record(const std::string& call);
    virtual bool Recording() const { return false; }

    // The transform from canvas to device coordinates.
    QTransform DeviceTransform() const;
    // The image being output is composed by exclusive-or (DrawImage).
    bool ImageXor() const { return FImageXor; }
    const TState& State() const { return FState; }

private:
    bool FImageXor = false;
    void Stroke(const QPainterPath& path);
    void Fill(const QPainterPath& path);
    void Shape(const QPainterPath& path, bool fill, bool stroke);
    // A text, or with glyph the byte code text[0], at its baseline origin or
    // its cell's top-left corner.
    void Text(double x, double y, const std::string& text, bool glyph, bool baseline, bool background);
    std::string PenText() const;
    std::string BrushText() const;
    std::string FontText() const;

    int FPixelsPerInch;
    TState FState;
    std::vector<TState> FSaved;
};

// A canvas that draws into any Qt paint device (image, PDF writer, printer)
// through a painter held for the canvas's lifetime.
class TQVPaintDeviceCanvas : public TQVCanvas {
public:
    // The device must outlive the canvas unless the canvas owns it.
    TQVPaintDeviceCanvas(QPaintDevice* device, int pixelsPerInch,
                         std::unique_ptr<QPaintDevice> owned = nullptr);
    ~TQVPaintDeviceCanvas() override;
    // Ends painting (a PDF file is written out); later calls draw nothing.
    void End();

protected:
    void OutputPath(const QPainterPath& path, const QBrush* fill, const QPen* stroke,
                    bool antialias) override;
    void OutputImage(const TQVRectF& target, const QImage& image) override;
    bool KeepsTexts() const override { return !FRaster; }
    void OutputText(const QPainterPath& outlines, const QTransform& place, const QFont& font, const QString& text,
                    const QBrush& ink, bool antialias) override;
    QPaintDevice* Device() const { return FDevice; }
    QPainter* Painter() const { return FPainter.get(); }

private:
    // On a raster device the painter keeps the clip, transform, antialiasing
    // and composition of the last output, and each output sets only what
    // changed (setting a clip is dear); other devices (a PDF writer, a
    // printer) have them set and restored around each output.
    struct TApplied {
        bool Valid = false;
        bool Antialias = false;
        bool Xor = false;
        bool Clipped = false;
        QPainterPath Clip;
        QTransform Transform;
    };
    void ApplyState(bool antialias, bool xorAllowed = true);

    std::unique_ptr<QPaintDevice> FOwned;
    QPaintDevice* FDevice;
    std::unique_ptr<QPainter> FPainter;
    bool FRaster = false;
    TApplied FApplied;
};

// A memory bitmap, white when made, at 96 pixels per inch unless told otherwise.
class TQVBitmapCanvas : public TQVPaintDeviceCanvas {
public:
    TQVBitmapCanvas(int width, int height, int pixelsPerInch = 96);
    // The image as drawn so far.
    const QImage& Image() const;
    // The pixel at (x, y) as a record colour; white outside the image.
    TQVColor Pixel(int x, int y) const;
    bool SaveToPng(const std::string& fileName) const;

private:
    TQVBitmapCanvas(QImage* image, int pixelsPerInch);
};

// A PDF file of pages of a given size in points, drawn at a resolution.
class TQVPdfCanvas : public TQVPaintDeviceCanvas {
public:
    TQVPdfCanvas(const std::string& fileName, double widthPt, double heightPt,
                 int pixelsPerInch = 300);
    void NewPage();
    int PageWidth() const;   // device pixels
    int PageHeight() const;

private:
    TQVPdfCanvas(QPdfWriter* writer, int pixelsPerInch);
};

// A canvas that draws nothing and writes each call, with its arguments and
// the pen, brush or font it uses, as one line of text. Measuring works as on
// the measuring canvas.
class TQVRecordingCanvas : public TQVCanvas {
public:
    explicit TQVRecordingCanvas(int pixelsPerInch = 96) : TQVCanvas(pixelsPerInch) {}
    const std::vector<std::string>& Calls() const { return FCalls; }
    void ClearCalls() { FCalls.clear(); }

protected:
    void Record(const std::string& call) override { FCalls.push_back(call); }
    bool Recording() const override { return true; }

private:
    std::vector<std::string> FCalls;
};

// Number formatting of the recording canvas: integers without a decimal
// point, other values with up to three decimals.
std::string FormatCoord(double value);

// The canvases keep the shapes of the texts and glyphs they measured and
// drew; this drops them, so that the next texts are shaped anew (what a
// program that has just started does).
void ForgetTextShapes();

} // namespace qv
