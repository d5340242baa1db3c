// The rulers along the top and left of the page area: the paper's margins
// as bands, a scale in the page's measuring unit, the markers of the
// cursor's position, the bookmark boxes, and the guide of a marker drag.
#include "scorewindow/window.h"

#include "editing/editing.h"
#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "platform/base/units.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"

#include <QScrollBar>

#include <algorithm>
#include <string>

namespace qv {

namespace {

constexpr TQVColor ButtonFace = 0xF0F0F0;
constexpr TQVColor InfoBackground = 0xE1FFFF;
constexpr TQVColor RowMarkerFill = 0xA8D7A8;
constexpr TQVColor MeasureMarkerFill = 0xD7BCA8;
constexpr TQVColor TickMarkerFill = 0xA2FCFD;
constexpr TQVColor LevelMarkerFill = 0x9999FE;

// The direction also picks the ruler in DrawRuleMarker: up and down belong to the top one, left
// and right to the left one.
enum TGlyph { gUp = 1, gDown = 2, gLeft = 3, gRight = 4 };

// A marker kind: where FRuleMarkers keeps it, its glyph, the strip offset
// of its glyph box and its fill.
struct TMarkerKind {
    int Index;
    int Glyph;
    // Glyphs are 9 pixels across, so offset 3 covers pixels 3 to 11 of the strip and offset 12
    // covers 12 to 20: two lanes that do not overlap.
    int Offset;
    TQVColor Fill;
};

// Kinds run from 1 to 8. Entry 0 repeats kind 1 and serves as the fallback for a number out of
// range. Kinds 3 and 6 share position slot 4 but sit in different lanes.
const TMarkerKind& MarkerKind(int kind) {
    static const TMarkerKind kinds[9] = {
        {0, gDown, 3, RowMarkerFill},    {0, gDown, 3, RowMarkerFill},    {1, gDown, 3, RowMarkerFill},
        {4, gRight, 3, RowMarkerFill},   {2, gUp, 12, MeasureMarkerFill}, {3, gDown, 3, TickMarkerFill},
        {4, gLeft, 12, LevelMarkerFill}, {6, gDown, 3, RowMarkerFill},    {5, gRight, 3, RowMarkerFill},
    };
    return kinds[kind >= 1 && kind <= 8 ? kind : 0];
}

// Kinds on the top ruler, which are dragged sideways. With VerticalKind this splits 1 to 8 without
// overlap; 0, the state without a drag, is in neither.
bool HorizontalKind(int kind) {
    return kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 7;
}

bool VerticalKind(int kind) {
    return kind == 3 || kind == 6 || kind == 8;
}

TQVRectF ToRectF(const TQVPixelRect& r) {
    return {static_cast<double>(r.Left), static_cast<double>(r.Top), static_cast<double>(r.Right),
            static_cast<double>(r.Bottom)};
}

int RoundI(double v) {
    return static_cast<int>(Round(v));
}

// Restores a canvas state, also when drawing fails.
class TSavedState {
public:
    // Keeps the value returned by Save and hands it to Restore, so the canvas goes back to exactly
    // this state on every way out of the scope.
    explicit TSavedState(TQVCanvas& canvas) : FCanvas(canvas), FSaved(canvas.Save()) {}
    ~TSavedState() { FCanvas.Restore(FSaved); }
    TSavedState(const TSavedState&) = delete;
    TSavedState& operator=(const TSavedState&) = delete;

private:
    TQVCanvas& FCanvas;
    int FSaved;
};

} // namespace

// --- marker positions -------------------------------------------------------------

void TQVWindow::CalcRuleMarkers() {
    // Works out all seven marker positions from the cursor. They include the ruler width and the
    // page's place but not the scroll position, which DrawRuleMarker adds through its origin.
    // Every check comes before the first write, so an early return keeps the previous set
    // complete.
    TQVScore* score = Score();
    TQVPiece* piece = GetCurrentPiece();
    if (!score || !piece) return;
    // The measure must exist in the calculated layout and in the piece itself, since both are read
    // by this number below.
    if (FCursorMeasure < 0 || FCursorMeasure >= piece->FCalcColumnCount ||
        FCursorMeasure >= piece->GetColumnCount())
        return;
    const TQVColumnLayout* column = ColumnLayoutAt(piece, FCursorMeasure);
    if (!column || !column->System) return;
    const int first = PartFirstRow(column->System, FCursorPart);
    if (first < 0) return;
    const TQVCalcPage* page = LaidOutPage(*score, FCursorPage);
    const TQVPagePlace* place = PagePlace(FCursorPage);
    if (!page || !place) return;
    // The cursor's staff counts within its part, while the page's rows run on across parts: with
    // the part starting at row 3, staff 1 is row 4.
    const int rowIndex = first + FCursorStaff;
    if (rowIndex < 0 || rowIndex >= static_cast<int>(page->Staves.size())) return;
    const TQVCalcStaff& row = *page->Staves[static_cast<size_t>(rowIndex)];
    const int w = Rule().Width();
    // The extra space after the measure: the part's in the part and staff
    // views, the piece's in the score views.
    int extra = 0;
    const TQVViewStyle style = score->ViewStyle();
    if (style == TQVViewStyle::vsComposition || style == TQVViewStyle::vsPiece) {
        extra = piece->MeasureSpaces().Get(FCursorMeasure);
    } else if (TQVPart* part = piece->GetPart(FCursorPart)) {
        extra = part->MeasureSpaces().Get(FCursorMeasure);
    }
    // The last valid tick is Length - 1: with Length 480 a cursor at 480 is placed at 479. The
    // inner max keeps the range valid for a column of length 0.
    const int tick = std::clamp<int>(FCursorTick, 0, std::max(0, column->Length - 1));
    int bottom = 0;
    if (page->StaffCount > 0) {
        TQVPage* view = ViewPage();
        if (!view) return;
        double height = 0;
        {
            // Height and margin are wanted in pixels here, so the page's unit is switched for just
            // this block.
            TQVMetrixScope pixels(*view, TQVMetrix::rmPixels);
            height = view->Height() - view->BottomMargin();
        }
        // Lower edge of the text area: a height of 1000 with a margin of 100 at zoom 50 gives 450,
        // to which the ruler width, the page's top and the staff offset are added.
        bottom = RoundI(height * FZoom / 100) + w + place->Top +
                 EighthUnitsToPixels(EditingOf(*score).GetStaffBottomOffset());
    }
    FRuleMarkers[6] = w + place->Right;
    FRuleMarkers[0] = EighthUnitsToPixels(row.Left) + w + place->Left;
    FRuleMarkers[1] = EighthUnitsToPixels(row.Right) + w + place->Left;
    // The extra space is in the same units as EndX, so it is added before the conversion to
    // pixels.
    FRuleMarkers[2] = EighthUnitsToPixels(column->EndX + extra) + w + place->Left;
    FRuleMarkers[3] = EighthUnitsToPixels(ColumnTickX(*column, tick)) + w + place->Left;
    FRuleMarkers[4] = EighthUnitsToPixels(row.Top) + w + place->Top;
    FRuleMarkers[5] = bottom;
}

// --- drawing ----------------------------------------------------------------------

bool TQVWindow::GetRulePage(TRulePage& r) const {
    TQVPage* page = ViewPage();
    if (!page) return false;
    // Read before the scope below puts the page into pixels; read after it, the scale would no
    // longer know the page's own unit.
    r.Metrix = page->Metrix();
    const double zoom = FZoom / 100.0;
    TQVMetrixScope pixels(*page, TQVMetrix::rmPixels);
    r.Width = RoundI(page->Width() * zoom);
    r.Height = RoundI(page->Height() * zoom);
    r.TopMargin = RoundI(page->TopMargin() * zoom);
    // Measured from the top of the page, unlike TopMargin, which is a thickness.
    r.BottomEdge = RoundI((page->Height() - page->BottomMargin()) * zoom);
    // A mirrored cursor page ends its text area at the left margin's width.
    const bool odd = FCursorPage % 2 == 1;
    // With Turn set, the odd page indexes are mirrored when TurnFirst is false, and the even ones
    // when it is true.
    const bool mirrored = page->Turn() && odd != page->TurnFirst();
    r.RightEnd = RoundI((page->Width() - (mirrored ? page->LeftMargin() : page->RightMargin())) * zoom);
    return true;
}

// Draws both rulers in layers: the bare strips, then bands and scale for each visible page, the
// markers and last the bookmark boxes. FRuleTrace records what was drawn, with capital letters for
// the top ruler's bands and scale and small ones for the left ruler's.
void TQVWindow::DrawRules(TQVCanvas& canvas, const TQVPixelRect& rect) {
    // Cleared before the checks, so a pass that draws nothing also leaves an empty trace.
    FRuleTrace.clear();
    if (!Score() || !Rule().Visible()) return;
    TRulePage page;
    if (!GetRulePage(page)) return;
    const int w = Rule().Width();
    const int h = FHorzScrollBar->value(), v = FVertScrollBar->value();
    TSavedState saved(canvas);
    canvas.SetAntialias(false);
    canvas.SetPen(ButtonFace, 1, TQVPenStyle::Clear);
    canvas.SetBrush(ButtonFace);
    canvas.FillRect(0, 0, rect.Right, w);
    canvas.FillRect(0, 0, w, rect.Bottom);
    canvas.SetPen(clBlack, 1);
    canvas.SetFont(RuleFont);

    // During a drag only the ruler of the dragged kind gets its bands, scale and markers; without
    // a drag both do.
    if (FRuleDrag == 0 || HorizontalKind(FRuleDrag)) {
        const int columns = GetPagesPerRow();
        for (int i = 0; i < columns; ++i) {
            // The page's left edge in the window. With FPagesLeft 10, page width 600, scroll 50
            // and ruler width 24, column 1 starts at 584.
            const int left = FPagesLeft + i * page.Width - h + w;
            if (left > rect.Right || left + page.Width <= w) continue;
            TSavedState column(canvas);
            // Starting at w keeps the scale out of the corner where the two rulers meet.
            canvas.IntersectClipRect(ToRectF({w, 0, rect.Right, w}));
            // The origin leaves out w, so everything drawn from here adds it, as the positions in
            // FRuleMarkers already do.
            canvas.SetViewportOrigin(FPagesLeft + i * page.Width - h, 0);
            const TQVPagePlace* place = PagePlace(i);
            // Without a place both margins are 0 and the white band spans the page.
            const int ml = place ? place->MarginLeft : 0, mr = place ? place->MarginRight : 0;
            // Both ends are inclusive, while FillRect stops before its far edge, hence the + 1.
            // Five pixels stay free on either side of the band.
            auto band = [&](char what, TQVColor color, int from, int to) {
                canvas.SetPen(color, 1, TQVPenStyle::Clear);
                canvas.SetBrush(color);
                canvas.FillRect(from, 5, to + 1, w - 5);
                FRuleTrace.push_back({what, i, from, to});
            };
            // For w 24, page width 600 and margins 50 and 40, the bands cover 24 to 73, 75 to 583
            // and 585 to 624. The pixels left out at 74 and 584 show the strip's colour as
            // separators.
            band('G', clGray, w, w + ml - 1);
            band('W', clWhite, w + ml + 1, w + page.Width - mr - 1);
            band('G', clGray, w + page.Width - mr + 1, w + page.Width);
            DrawRuleScale(canvas, page, true, i, w + page.RightEnd);
        }
        // Drawn once after all columns, so that no page's band paints over a marker.
        DrawRuleMarkers(canvas, true);
    }

    if (FRuleDrag == 0 || VerticalKind(FRuleDrag)) {
        // The same steps as for the columns with the axes exchanged; here the margins come from
        // the ruler page, not from a page's place.
        for (int j = 0; j < FPageRows; ++j) {
            const int top = FPagesTop + j * page.Height - v + w;
            if (top > rect.Bottom || top + page.Height <= w) continue;
            TSavedState row(canvas);
            canvas.IntersectClipRect(ToRectF({0, w, w, rect.Bottom}));
            canvas.SetViewportOrigin(0, FPagesTop + j * page.Height - v);
            auto band = [&](char what, TQVColor color, int from, int to) {
                canvas.SetPen(color, 1, TQVPenStyle::Clear);
                canvas.SetBrush(color);
                canvas.FillRect(5, from, w - 5, to + 1);
                FRuleTrace.push_back({what, j, from, to});
            };
            band('g', clGray, w, w + page.TopMargin - 1);
            band('w', clWhite, w + page.TopMargin + 1, w + page.BottomEdge - 1);
            band('g', clGray, w + page.BottomEdge + 1, w + page.Height);
            DrawRuleScale(canvas, page, false, j, w + page.BottomEdge);
        }
        DrawRuleMarkers(canvas, false);
    }

    // The bookmark boxes, whatever is being dragged.
    if (std::any_of(std::begin(FBookmarks), std::end(FBookmarks),
                    [](const TQVBookmark& b) { return b.Set; })) {
        TSavedState marks(canvas);
        canvas.IntersectClipRect(ToRectF({0, w, w, rect.Bottom}));
        // The boxes scroll up and down with the pages but stay put when the window scrolls
        // sideways.
        canvas.SetViewportOrigin(0, FPagesTop - v);
        canvas.SetPen(clBlack, 1, TQVPenStyle::Solid);
        canvas.SetBrush(InfoBackground);
        TQVFont font = RuleFont;
        font.Color = clBlack;
        canvas.SetFont(font);
        for (int k = 0; k < 10; ++k) {
            const TQVBookmark& b = FBookmarks[k];
            if (!b.Set) continue;
            const auto& m = b.Marker;
            canvas.Rectangle(m.Left, m.Top, m.Right, m.Bottom);
            // Ten bookmarks, 0 to 9, so one character is enough.
            const std::string digit(1, static_cast<char>('0' + k));
            // A clear brush lets the digit stand on the box without a background of its own; the
            // fill is set again below for the next box.
            canvas.SetBrush(InfoBackground, TQVBrushStyle::Clear);
            canvas.TextOut((m.Left + m.Right - canvas.TextWidth(digit)) / 2,
                           (m.Top + m.Bottom - canvas.TextHeight(digit)) / 2, digit);
            canvas.SetBrush(InfoBackground);
            FRuleTrace.push_back({'B', k, 0, 0});
        }
    }
}

// Walks along the ruler unit by unit, with a number at the end of each unit, a short line at its
// middle and dots at its quarters. Index only goes into the trace; end is where the text area
// stops.
void TQVWindow::DrawRuleScale(TQVCanvas& canvas, const TRulePage& page, bool horizontal, int index, int end) {
    const int w = Rule().Width();
    const int th = canvas.TextHeight("A");
    // In tenths of a millimetre: 254 make an inch, 100 a centimetre. In pixels this step is not
    // used and a number stands for 100 pixels.
    const double step = page.Metrix == TQVMetrix::rmInches ? 254 : 100;
    canvas.SetPen(clBlack, 1);
    canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
    // Puts back the pen and clear brush that the lines and numbers need.
    auto dot = [&](int x, int y) {
        canvas.SetPen(clBlack, 1, TQVPenStyle::Clear);
        canvas.SetBrush(clBlack);
        canvas.FillRect(x, y, x + 1, y + 1);
        canvas.SetPen(clBlack, 1);
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
    };
    int previous = w;
    for (int n = 1;; ++n) {
        // Computed from n each time, so rounding does not add up. At 96 pixels per inch and zoom
        // 100 a centimetre is 37.8 pixels: unit 1 ends at 38 and unit 10 at 378, where ten rounded
        // steps would reach 380.
        const int t = page.Metrix == TQVMetrix::rmPixels
                          ? RoundI(n * 100.0 * FZoom / 100) + w
                          : RoundI(n * step * FZoom / (254.0 / FPixelsPerInch) / 100) + w;
        // A scale that does not advance would never end.
        if (t <= previous) break;
        const std::string number = std::to_string(n);
        const int tw = canvas.TextWidth(number);
        const int middle = (previous + t) / 2;
        // A unit from 24 to 62 has its middle at 43 and its dots at 33 and 52.
        const int quarter = previous + (t - previous) / 4, threeQuarters = previous + 3 * (t - previous) / 4;
        if (horizontal) {
            // Past the end the number is dropped, but the middle line and dots are still drawn, so
            // the last, incomplete unit is marked too.
            if (t <= end) {
                canvas.TextOut(t - tw / 2, (w - th) / 2, number);
                FRuleTrace.push_back({'N', index, n, t});
            }
            canvas.Line(middle, w / 2 - 2, middle, w / 2 + 3);
            dot(quarter, w / 2);
            dot(threeQuarters, w / 2);
            FRuleTrace.push_back({'T', index, n, middle});
            // Tested after drawing, so the unit that reaches beyond the end is still included.
            if (t >= end + tw) break;
        } else {
            // Unlike the top ruler, this one still writes a number up to one text height past the
            // end.
            if (t <= end + th) {
                canvas.TextOut((w - tw) / 2, t - th / 2, number);
                FRuleTrace.push_back({'n', index, n, t});
            }
            canvas.Line(w / 2 - 2, middle, w / 2 + 3, middle);
            dot(w / 2, quarter);
            dot(w / 2, threeQuarters);
            FRuleTrace.push_back({'t', index, n, middle});
            if (t >= end + th) break;
        }
        previous = t;
    }
}

void TQVWindow::DrawRuleMarkers(TQVCanvas& canvas, bool horizontal) {
    // Drawing order: where markers overlap, the later kind lies on top.
    static constexpr int horizontalKinds[] = {1, 2, 5, 4, 7};
    static constexpr int verticalKinds[] = {3, 8, 6};
    auto draw = [&](int kind) {
        const TMarkerKind& k = MarkerKind(kind);
        int m = FRuleMarkers[k.Index];
        // Kind 6 shares its slot with kind 3, the row's top, and is moved from there by the insert
        // level.
        if (kind == 6) m += EighthUnitsToPixels(FInsertLevel);
        const bool dragged = FRuleDrag == kind;
        // Moving back by 4 centres the 9-pixel glyph on the position: 100 covers 96 to 104.
        if (horizontal)
            DrawRuleMarker(canvas, m - 4, k.Offset, k.Fill, dragged, k.Glyph);
        else
            DrawRuleMarker(canvas, k.Offset, m - 4, k.Fill, dragged, k.Glyph);
        FRuleTrace.push_back({'M', kind, dragged ? 1 : 0, m});
    };
    if (horizontal)
        for (const int kind : horizontalKinds)
            draw(kind);
    else
        for (const int kind : verticalKinds)
            draw(kind);
}

// The box's corner a, b counts from the pages' origin along the ruler and from the window's edge
// across it. Clip and origin are set here because the drag guide calls this directly, without
// DrawRules.
void TQVWindow::DrawRuleMarker(TQVCanvas& canvas, int a, int b, TQVColor color, bool dragged, int glyph) {
    if (!Rule().Visible()) return;
    const int w = Rule().Width();
    TSavedState saved(canvas);
    const TQVPixelRect client = GetClientAreaRect();
    if (glyph == gUp || glyph == gDown) {
        // The clip is given in window coordinates, before the origin moves with the pages; it
        // leaves out the corner and a visible vertical scroll bar.
        canvas.IntersectClipRect(
            ToRectF({w, 0, width() - (FVertScrollBar->isHidden() ? 0 : FVertScrollBar->width()), w}));
        canvas.SetViewportOrigin(FPagesLeft - FHorzScrollBar->value(), 0);
    } else {
        canvas.IntersectClipRect(ToRectF({0, w, w, client.Bottom}));
        canvas.SetViewportOrigin(0, FPagesTop - FVertScrollBar->value());
    }
    using P = TQVPointF;
    auto pt = [&](int x, int y) { return P{double(a + x), double(b + y)}; };
    // The outline of the glyph and the light edge just inside it, both as offsets within the
    // 9-pixel box.
    std::vector<P> shape, light;
    switch (glyph) {
    case gUp:
        shape = {pt(0, 8), pt(8, 8), pt(8, 4), pt(4, 0), pt(0, 4)};
        light = {pt(1, 7), pt(1, 5), pt(4, 2)};
        break;
    case gDown:
        shape = {pt(0, 0), pt(8, 0), pt(8, 4), pt(4, 8), pt(0, 4)};
        light = {pt(1, 3), pt(1, 1), pt(7, 1)};
        break;
    case gLeft:
        shape = {pt(0, 4), pt(4, 0), pt(8, 0), pt(8, 8), pt(4, 8)};
        light = {pt(1, 5), pt(5, 1), pt(7, 1)};
        break;
    // Takes gRight as well as unknown values.
    default:
        shape = {pt(0, 0), pt(4, 0), pt(8, 4), pt(4, 8), pt(0, 8)};
        light = {pt(1, 7), pt(1, 1), pt(3, 1)};
        break;
    }
    canvas.SetAntialias(false);
    const TQVColor outline = dragged ? clGray : clBlack;
    canvas.SetPen(outline, 1);
    canvas.SetBrush(color);
    canvas.Polygon(shape);
    // A polyline does not join its ends, so the first point is repeated to close the outline.
    shape.push_back(shape.front());
    canvas.Polyline(shape);
    // A marker being dragged keeps its stored place on the ruler, but with a gray outline and no
    // light edge.
    if (!dragged) {
        canvas.SetPen(clWhite, 1);
        canvas.Polyline(light);
    }
}

// Redraws part of the rulers in the buffer and then asks for that part of the window to be
// repainted.
void TQVWindow::RepaintRuleRect(const TQVPixelRect& rect) {
    if (!Rule().Visible() || !HasParent() || FDestroying) return;
    EnsureBuffer();
    // Cut to the buffer, as callers pass boxes around a point that may lie near or beyond its
    // edge; if nothing is left, the call ends here.
    const TQVPixelRect clip{std::max(0, rect.Left), std::max(0, rect.Top),
                            std::min(FBuffer.width(), rect.Right), std::min(FBuffer.height(), rect.Bottom)};
    if (clip.Left >= clip.Right || clip.Top >= clip.Bottom) return;
    {
        // The block ends this canvas before the update, and before a caller opens its own: Qt
        // allows only one active painter on a device.
        TQVPaintDeviceCanvas canvas(&FBuffer, PixelsPerInch);
        canvas.SetClipRect(ToRectF(clip));
        // Receives the whole client area so the pages are placed as in a full pass; the clip alone
        // limits what changes.
        DrawRules(canvas, GetClientAreaRect());
    }
    update(QRect(clip.Left, clip.Top, clip.Right - clip.Left, clip.Bottom - clip.Top));
}

// --- the drag guide -----------------------------------------------------------------

void TQVWindow::DrawRuleDragMarker(int x, int y, bool show) {
    // Moves the guide from FDragPoint to x, y, or only removes it when show is false. FDragPoint
    // is read but not set here, so the caller must keep it at the point where the guide was last
    // drawn.
    if (!Score() || !Rule().Visible() || !HasParent() || FDestroying) return;
    const int kind = FRuleDrag;
    if (!HorizontalKind(kind) && !VerticalKind(kind)) return;
    EnsureBuffer();
    const int w = Rule().Width();
    const TQVPixelRect client = GetClientAreaRect();
    const int right = client.Right;
    const int bottom = height() - (FHorzScrollBar->isHidden() ? 0 : FHorzScrollBar->height()) - 1;
    const bool horizontal = HorizontalKind(kind);
    auto guide = [&](int at) {
        {
            TQVPaintDeviceCanvas canvas(&FBuffer, PixelsPerInch);
            canvas.SetClipRect(ToRectF({w, w, right, bottom}));
            canvas.SetAntialias(false);
            // Drawing the same line twice in Xor mode restores the pixels beneath. The guide
            // therefore comes off only if it is really there; otherwise the first call would put
            // one on.
            canvas.SetPenMode(TQVPenMode::Xor);
            canvas.SetPen(clWhite, 1, TQVPenStyle::Dot);
            if (horizontal)
                canvas.Line(at, w, at, bottom);
            else
                canvas.Line(w, at, right, at);
        }
        // Three pixels wide, one to each side of the line.
        if (horizontal)
            update(QRect(at - 1, w, 3, bottom - w));
        else
            update(QRect(w, at - 1, right - w, 3));
    };
    // The guide at the last point comes off, and the ruler there shows the
    // marker at its stored place.
    const QPoint p = FDragPoint;
    guide(horizontal ? p.x() : p.y());
    // Kind 4 sits in the second lane, from 12 to 20, and the other kinds of the top ruler in the
    // first, from 3 to 11.
    if (kind == 4)
        RepaintRuleRect({p.x() - 5, 12, p.x() + 5, 21});
    else if (horizontal)
        RepaintRuleRect({p.x() - 5, 3, p.x() + 5, 12});
    else
        RepaintRuleRect({12, p.y() - 5, 21, p.y() + 5});
    if (!show) return;
    const TMarkerKind& k = MarkerKind(kind);
    {
        TQVPaintDeviceCanvas canvas(&FBuffer, PixelsPerInch);
        canvas.SetClipRect(ToRectF(client));
        // Undoes the origin that DrawRuleMarker sets. With x 300, scroll 50 and FPagesLeft 10 it
        // passes 336, and the origin of -40 brings the box to 296, centred on x.
        if (horizontal)
            DrawRuleMarker(canvas, x + FHorzScrollBar->value() - FPagesLeft - 4, k.Offset, k.Fill, false,
                           k.Glyph);
        else
            DrawRuleMarker(canvas, k.Offset, y + FVertScrollBar->value() - FPagesTop - 4, k.Fill, false,
                           k.Glyph);
    }
    // The buffer already holds the marker; this shows it on screen, over the full width of the
    // strip.
    if (horizontal)
        update(QRect(x - 5, 0, 11, w));
    else
        update(QRect(0, y - 5, w, 11));
    // Last, at the new point, which is where the next call expects to find it.
    guide(horizontal ? x : y);
}

} // namespace qv
