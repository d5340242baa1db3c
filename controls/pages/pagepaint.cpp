// Painting of the page control: background, page frames and binding bands,
// the spiral binding, and the tabs; and of the tab strip's arrow buttons.
// Everything is drawn into a back buffer without antialiasing, so that lines
// fall on whole pixels.
#include "controls/pages/pagecontrol.h"

#include <QPainter>
#include <QPainterPath>

#include <map>
#include <string>

#include "controls/common/imagelist.h"
#include "controls/pages/pagerects.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/textroutines.h"

namespace qv {

namespace {

using TPoints = std::vector<TQVPointF>;
using pagerects::BottomOf;
using pagerects::RightOf;

// The casts are required: list initialisation does not accept the narrowing from int to double.
TQVPointF Pt(int x, int y) { return {static_cast<double>(x), static_cast<double>(y)}; }

// A line that leaves out its end point, as the platform's line drawing does.
void LineEx(TQVCanvas& canvas, int x1, int y1, int x2, int y2) {
    // A zero-length line draws nothing. Otherwise the end moves one step back towards the start on
    // each axis where the two differ, so (2, 0) to (8, 0) covers x = 2 to 7. Stepping both axes
    // back suits level, upright and 45 degree lines; the calls in DrawRoundFrame are level or
    // upright.
    if (x1 == x2 && y1 == y2) return;
    x2 += x2 > x1 ? -1 : x2 < x1 ? 1 : 0;
    y2 += y2 > y1 ? -1 : y2 < y1 ? 1 : 0;
    canvas.Line(x1, y1, x2, y2);
}

// Fills a 1 x 1 box, as FillRect leaves out its right and bottom edges. The canvas brush stays set
// to this colour afterwards, so a caller that fills next has to set its own.
void Dot(TQVCanvas& canvas, int x, int y, TQVColor color) {
    canvas.SetBrush(color);
    canvas.FillRect(x, y, x + 1, y + 1);
}

// The pictures of the spiral binding: wire coils in the binding margin and
// punched holes on the pages, on a transparent ground.
QImage Coil(int w, int h, QPointF from, QPointF control, QPointF to) {
    // The curve is a quadratic one from one end of the wire to the other, pulled towards the
    // control point. Smoothing is on here although the page canvas has it off: the picture is
    // blended in as a finished image, and its transparent ground lets the page show around the
    // wire.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath wire(from);
    wire.quadTo(control, to);
    p.setPen(QPen(QColor(70, 70, 78), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(wire);
    // A thin light line half a pixel up and left over the thick dark one gives the wire its
    // highlight, so the dark stroke has to come first.
    p.setPen(QPen(QColor(190, 190, 200), 1, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(wire.translated(-0.5, -0.5));
    return image;
}

QImage Hole(int w, int h, QRectF hole) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(hole);
    return image;
}

const QImage& SpiralPicture(const std::string& name) {
    // The pictures are drawn once, on the first call, and kept for the life of the program, so the
    // returned reference stays valid. A name not in the map makes at() throw std::out_of_range;
    // the name tables in DrawSpiral must therefore match these keys exactly.
    static const std::map<std::string, QImage> pictures = {
        {"LEFT", Coil(17, 10, {16, 8}, {4, 9}, {2, 2})},
        {"RIGHT", Coil(14, 11, {1, 2}, {11, 2}, {12, 9})},
        {"LEFTHOLE", Hole(17, 7, {9.5, 0.5, 6, 6})},
        {"RIGHTHOLE", Hole(17, 7, {1.5, 0.5, 6, 6})},
        {"TOP", Coil(10, 18, {2, 17}, {1, 4}, {8, 2})},
        {"BOTTOM", Coil(10, 14, {8, 1}, {8, 12}, {2, 12})},
        {"TOPHOLE", Hole(7, 18, {0.5, 10.5, 6, 6})},
        {"BOTTOMHOLE", Hole(7, 17, {0.5, 1.5, 6, 6})},
    };
    return pictures.at(name);
}

// The pointer is tested first, so a picture without a graphic is never dereferenced.
bool HasGraphic(const TQVPicture& picture) { return picture.Graphic() && !picture.Graphic()->Empty(); }

// A caption centred in a box, level (angle 0) or reading upward (90).
void DrawRotatedText(TQVCanvas& canvas, const std::string& text, int angle, int left, int top, int right,
                     int bottom) {
    // The font is kept so that it can be put back at the end, and the text is measured while the
    // font is still level: w is the length along the reading direction and h the line height, also
    // for upright text.
    TQVFont font = canvas.Font();
    const int w = canvas.TextWidth(text), h = canvas.TextHeight(text);
    const int rw = right - left, rh = bottom - top;
    if (angle == 0) {
        canvas.TextOut(left + (rw - w) / 2, top + (rh - h) / 2, text);
        return;
    }
    // The colour is copied over explicitly so that the upright text matches the level one.
    TQVFont rotated = CreateRotatedFont(font, angle, 0);
    rotated.Color = font.Color;
    canvas.SetFont(rotated);
    // Upright text starts at its lower end and runs up, so y is the bottom of the centred run. In
    // a box 20 wide and 100 high, a caption with w = 40 and h = 12 starts at left + 4, top + 70
    // and ends at top + 30.
    canvas.TextOut(left + (rw - h) / 2, top + w + (rh - w) / 2, text);
    canvas.SetFont(font);
}

// A small raised frame: black outside, white inside.
void DrawRoundFrame(TQVCanvas& canvas, int l, int t, int r, int b) {
    // The white lines lie one pixel right of and below the black ones. On the right and bottom
    // they therefore fall on column r and row b, one pixel beyond the black edge, and the caller
    // must leave room for that.
    canvas.SetPen(clBlack);
    LineEx(canvas, l, b, l, t + 1);
    LineEx(canvas, l + 2, t, r, t);
    LineEx(canvas, r - 1, t + 1, r - 1, b - 2);
    LineEx(canvas, r - 3, b - 1, l + 1, b - 1);
    Dot(canvas, l + 1, t + 1, clBlack);
    Dot(canvas, r - 2, b - 2, clBlack);
    canvas.SetPen(clWhite);
    LineEx(canvas, l + 1, b - 1, l + 1, t + 3);
    LineEx(canvas, l + 3, t + 1, r - 1, t + 1);
    LineEx(canvas, r, t, r, b - 2);
    LineEx(canvas, r - 2, b, l, b);
    Dot(canvas, l + 2, t + 2, clWhite);
    Dot(canvas, r - 1, b - 1, clWhite);
}

// The ten points of a tab's outline for each side (3 strip above the page,
// 1 below, 2 left of it, 0 right of it).
TPoints TabPolygon(int side, int L, int T, int R, int B, int h, int sx, int ex) {
    // The first and last points are the feet on the page side; h pushes them past the cell into
    // the page, while sx and ex spread them at the strip's start and end. With L = 10, T = 0, R =
    // 60, B = 20, h = 2, sx = 5, ex = 3, side 3 runs from (5, 22) over (10, 3) and (57, 0) to (63,
    // 22). Sides 2 and 0 begin at the bottom foot, so ex comes first there. DrawTab splits the
    // outline by point index for its bevel, so the order and number of points must not change
    // alone.
    switch (side) {
    case 3:
        return {Pt(L - sx, B + h), Pt(L, T + 3), Pt(L + 1, T + 2), Pt(L + 2, T + 1), Pt(L + 3, T),
                Pt(R - 3, T),      Pt(R - 2, T + 1), Pt(R - 1, T + 2), Pt(R, T + 3), Pt(R + ex, B + h)};
    case 1:
        return {Pt(L - sx, T - h), Pt(L, B - 3), Pt(L + 1, B - 2), Pt(L + 2, B - 1), Pt(L + 3, B),
                Pt(R - 3, B),      Pt(R - 2, B - 1), Pt(R - 1, B - 2), Pt(R, B - 3), Pt(R + ex, T - h)};
    case 2:
        return {Pt(R + h, B + ex), Pt(L + 3, B), Pt(L + 2, B - 1), Pt(L + 1, B - 2), Pt(L, B - 3),
                Pt(L, T + 3),      Pt(L + 1, T + 2), Pt(L + 2, T + 1), Pt(L + 3, T), Pt(R + h, T - sx)};
    default:
        return {Pt(L - h, B + ex), Pt(R - 3, B), Pt(R - 2, B - 1), Pt(R - 1, B - 2), Pt(R, B - 3),
                Pt(R, T + 3),      Pt(R - 1, T + 2), Pt(R - 2, T + 1), Pt(R - 3, T), Pt(L - h, T - sx)};
    }
}

TPoints Slice(const TPoints& points, size_t from, size_t to) {
    // Copies the points from index from up to, but not including, index to.
    return TPoints(points.begin() + static_cast<long>(from), points.begin() + static_cast<long>(to));
}

} // namespace

bool TECPageControl::ValidImage(int index) const {
    // A true result also means that FImages is set, which DrawTab relies on when it draws an image
    // index that passed this test.
    return index >= 0 && FImages && index < FImages->Count();
}

void TECPageControl::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    // A change of size replaces the buffer and forces a full repaint, since the new one holds
    // nothing yet.
    if (!FBuffer || FBuffer->Image().width() != width() || FBuffer->Image().height() != height()) {
        FBuffer = std::make_unique<TQVBitmapCanvas>(width(), height());
        FBufferDirty = true;
    }
    if (FBufferDirty) {
        // Cleared before painting, so if Paint throws, the partly painted buffer is shown and not
        // painted again at each paint event until something marks it dirty.
        FBufferDirty = false;
        try {
            Paint(*FBuffer);
        } catch (...) {
            // A picture that fails to draw leaves the rest of the control painted.
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, FBuffer->Image());
}

QImage TECPageControl::RenderImage() {
    // Paints afresh into a canvas of its own, leaving FBuffer and its dirty flag alone. The size
    // is kept at 1 x 1 or more for a control without an area. Unlike in paintEvent, an exception
    // from Paint reaches the caller.
    TQVBitmapCanvas canvas(std::max(width(), 1), std::max(height(), 1));
    Paint(canvas);
    return canvas.Image();
}

void TECPageControl::Paint(TQVCanvas& canvas) {
    // The buffer is reused between paints, so smoothing and clipping are set back before anything
    // is drawn. The order after that matters: ground, page, spiral over the page, and tabs last,
    // because the tabs of the shown pages reach over the page frame.
    canvas.SetAntialias(false);
    canvas.ResetClip();
    const int R = width(), B = height();
    TQVColor ground = FBrush.Color;
    if (FParentColor && parentWidget()) {
        const QColor c = parentWidget()->palette().color(QPalette::Window);
        ground = RGBColor(c.red(), c.green(), c.blue());
    }
    canvas.SetBrush(ground);
    canvas.FillRect(0, 0, R, B);
    TECTabSheet* displayed = GetDisplayedPage();
    // Without a page to show, the control is just its ground colour, with no frame, spiral or
    // tabs.
    if (!displayed) return;
    const TStrips strips = Strips();
    const int th = strips.Th, M = GetBindingMargin();
    if (!FPageSetting.DoubleSheet()) {
        switch (FPageSetting.Orientation()) {
        case TECPageOrientation::poLeft:
            // The page takes what the tab strip and the binding margin leave. With R = 300, th =
            // 20 and M = 20 it is 260 wide, from x = 20 to 280, and the spiral is centred on the
            // line x = 20 where margin and page meet.
            DrawPage(canvas, 0, QRect(M, 0, R - th - M, B));
            DrawSpiral(canvas, true, 1, M);
            break;
        case TECPageOrientation::poTop:
            DrawPage(canvas, 1, QRect(0, M, R, B - th - M));
            DrawSpiral(canvas, false, 1, M);
            break;
        case TECPageOrientation::poRight:
            DrawPage(canvas, 2, QRect(th, 0, R - M - th, B));
            DrawSpiral(canvas, true, 0, R - M);
            break;
        case TECPageOrientation::poBottom:
            DrawPage(canvas, 3, QRect(0, th, R, B - M - th));
            DrawSpiral(canvas, false, 0, B - M);
            break;
        }
    } else {
        // The spread: page V with V + 1 for odd V, V - 1 with V for even V.
        const int V = std::max(strips.V, 0);
        // Visible indexes count from 0, so page 0 stands alone on the second side and 1 with 2, 3
        // with 4 form spreads: V = 3 and V = 4 both show 3 and 4. At V = 0, or past the last page,
        // the index asked for is out of range, and the null tests below depend on GetVisiblePage
        // giving none for it.
        TECTabSheet* first = V % 2 != 0 ? displayed : GetVisiblePage(V - 1);
        TECTabSheet* second = V % 2 != 0 ? GetVisiblePage(V + 1) : displayed;
        // Picks the row of DrawSpiral's tables: 2 punches holes on both pages, 0 on the first page
        // with a coil on the empty second side, 1 the other way round.
        const int kind = first && second ? 2 : first ? 0 : 1;
        if (Horizontal()) {
            const int mid = B / 2;
            // Here side tells which edge of the page gets the band, not where its tabs are: the
            // first page is drawn as side 1, while DrawTabStrips draws its tabs as side 3. For an
            // odd height the second page gets the extra pixel.
            if (first) DrawPage(canvas, 1, QRect(0, th, R, mid - th));
            if (second) DrawPage(canvas, 3, QRect(0, mid, R, B - th - mid));
            DrawSpiral(canvas, false, kind, mid);
        } else {
            const int mid = R / 2;
            if (first) DrawPage(canvas, 0, QRect(th, 0, mid - th, B));
            if (second) DrawPage(canvas, 2, QRect(mid, 0, R - th - mid, B));
            DrawSpiral(canvas, true, kind, mid);
        }
    }
    DrawTabStrips(canvas, strips);
}

void TECPageControl::DrawPage(TQVCanvas& canvas, int side, QRect rect) {
    // R and B are used as exclusive edges, hence the R - 1 and B - 1 in the frame lines below.
    const int L = rect.x(), T = rect.y(), R = RightOf(rect), B = BottomOf(rect), M = GetBindingMargin();
    const bool vertical = side == 0 || side == 2;
    const TQVPicture& picture = vertical ? FPictureVertical : FPicture;
    if (FImaging && HasGraphic(picture)) {
        const TQVGraphic& graphic = *picture.Graphic();
        // The size test keeps the tiling loop from running forever on a graphic with no extent.
        // Tiles are not cut to the page, so the last one may reach past its end.
        if (vertical && graphic.Height() > 0) {
            const int x = side == 0 ? R - M : L;
            for (int y = T; y < B; y += graphic.Height()) canvas.DrawGraphic(x, y, graphic);
        } else if (!vertical && graphic.Width() > 0) {
            const int y = side == 1 ? B - M : T;
            for (int x = L; x < R; x += graphic.Width()) canvas.DrawGraphic(x, y, graphic);
        }
    } else if (M > 0) {
        canvas.SetBrush(FSpiralBrush);
        switch (side) {
        case 0: canvas.FillRect(R - M, T, R, B); break;
        case 2: canvas.FillRect(L, T, L + M, B); break;
        case 1: canvas.FillRect(L, B - M, R, B); break;
        default: canvas.FillRect(L, T, R, T + M); break;
        }
    }
    if (FBeveled) {
        // White on the left and top and gray on the right and bottom make the page look raised.
        // The gray line is drawn second and so owns the two corners they share.
        canvas.SetPen(clWhite);
        canvas.Polyline({Pt(L, B - 1), Pt(L, T), Pt(R - 1, T)});
        canvas.SetPen(clGray);
        canvas.Polyline({Pt(R - 1, T), Pt(R - 1, B - 1), Pt(L, B - 1)});
    } else {
        canvas.SetPen(clGray);
        // The clear brush keeps Rectangle to an outline; a solid one would fill over the band just
        // drawn.
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        canvas.Rectangle(L, T, R, B);
    }
}

void TECPageControl::DrawSpiral(TQVCanvas& canvas, bool vertical, int kind, int line) {
    if (!FSpiralVisible) return;
    static const char* const kVertical[3][2] = {
        {"LEFTHOLE", "RIGHT"}, {"LEFT", "RIGHTHOLE"}, {"LEFTHOLE", "RIGHTHOLE"}};
    static const char* const kHorizontal[3][2] = {
        {"TOPHOLE", "BOTTOM"}, {"TOP", "BOTTOMHOLE"}, {"TOPHOLE", "BOTTOMHOLE"}};
    static const int kVerticalShift[3] = {4, 7, 4};
    static const int kHorizontalShift[3] = {7, 4, 4};
    // Keeps kind inside the three rows of the tables.
    kind = std::clamp(kind, 0, 2);
    const int length = vertical ? height() : width();
    // One ring every 13 pixels, with half the remainder left before the first. For a length of 100
    // the remainder is 9, so rings start at 4, 17 and so on up to 82. A length of 13 or less gets
    // none.
    for (int pos = (length % 13) / 2; pos < length - 13; pos += 13) {
        if (vertical) {
            // The pictures for the left side are 17 wide, so line - 17 makes them end at the
            // binding line, where the right-hand ones begin.
            canvas.DrawImage(line - 17, pos, SpiralPicture(kVertical[kind][0]));
            canvas.DrawImage(line, pos + kVerticalShift[kind], SpiralPicture(kVertical[kind][1]));
        } else {
            canvas.DrawImage(pos + kHorizontalShift[kind], line - 17, SpiralPicture(kHorizontal[kind][0]));
            canvas.DrawImage(pos, line, SpiralPicture(kHorizontal[kind][1]));
        }
    }
}

void TECPageControl::DrawTabStrips(TQVCanvas& canvas, const TStrips& s) {
    if (!FTabSetting.Visible() || s.Tabs.empty()) return;
    const int lb = FTabSetting.LeftBend(), rb = FTabSetting.RightBend();
    // The strip starts with one bend (S) and ends with the other.
    const TECPageOrientation o = FPageSetting.Orientation();
    const bool startsLeft = FPageSetting.DoubleSheet()
                                ? !Horizontal()
                                : o == TECPageOrientation::poBottom || o == TECPageOrientation::poLeft;
    // The start takes LeftBend and the end RightBend when startsLeft holds, and the two are
    // swapped otherwise. The same pair goes to every tab, so neighbouring slanted edges match.
    const int ex = startsLeft ? rb : lb;
    const int n = static_cast<int>(s.Tabs.size());
    const auto draw = [&](int k, int side) { DrawTab(canvas, s, s.Tabs[static_cast<size_t>(k)], side, startsLeft ? lb : rb, ex); };
    if (!FPageSetting.DoubleSheet()) {
        // Indexed by the enum's numeric value, so reordering TECPageOrientation would need this
        // table changed as well.
        static const int kSide[4] = {0, 1, 2, 3};   // poLeft, poTop, poRight, poBottom
        const int side = kSide[static_cast<int>(FPageSetting.Orientation())];
        const int v = std::max(s.V, 0);
        // With bends, neighbours overlap and the tab drawn last lies on top, so the displayed one
        // must come last. For five tabs with v = 2 the order is 1, 0, 4, 3, 2. If the displayed
        // page has no tab, V is -1 and the first tab takes that place.
        for (int k = v - 1; k >= 0; --k) draw(k, side);
        for (int k = n - 1; k >= v; --k) draw(k, side);
        return;
    }
    const bool horizontal = Horizontal();
    // Both strips are drawn towards the split between them: with six tabs and E2 = 3 the order is
    // 0, 1, 2 and then 5, 4, 3. The limit n covers an E2 beyond the last tab.
    for (int k = 0; k < std::min(s.E2, n); ++k) draw(k, horizontal ? 3 : 2);
    for (int k = n - 1; k >= s.E2; --k) draw(k, horizontal ? 1 : 0);
}

void TECPageControl::DrawTab(TQVCanvas& canvas, const TStrips& s, const TTab& tab, int side, int sx, int ex) {
    TECTabSheet* sheet = tab.Sheet;
    TECTabSheet* displayed = GetDisplayedPage();
    const bool isDisplayed = sheet == displayed;
    bool inSpread = isDisplayed;
    if (FPageSetting.DoubleSheet() && !isDisplayed) {
        const int V = std::max(s.V, 0), r = GetVisibleIndex(sheet);
        // The companion page's tab counts as part of the spread, by the same odd and even pairing
        // as in Paint, and so joins its page like the displayed one.
        inSpread = V % 2 != 0 ? r == V + 1 : r == V - 1;
    }
    const QRect cell = Cell(s, tab);
    int L = cell.x(), T = cell.y(), R = RightOf(cell), B = BottomOf(cell);
    // Two pixels past the cell let the tab's body cover the page frame, so that tab and page look
    // like one piece.
    const int h = inSpread ? 2 : 0;

    // 1. The image: the inactive one for a tab neither hot nor displayed.
    int image = -1;
    if (sheet != FHotSheet && !isDisplayed && ValidImage(sheet->NotActiveImage()))
        image = sheet->NotActiveImage();
    else if (ValidImage(sheet->Image()))
        image = sheet->Image();

    // 2. Pen and brush.
    bool penCleared = FBeveled || ((side == 1 || side == 0) && !isDisplayed);
    // On these sides T or L is the edge towards the page. Moving it by one pixel leaves the page's
    // frame line uncovered under a tab without an outline. The change also carries into the steps
    // that follow.
    if (penCleared && side == 1) T += 1;
    if (penCleared && side == 0) L += 1;
    if (penCleared)
        canvas.SetPen(clGray, 1, TQVPenStyle::Clear);
    else
        canvas.SetPen(clGray);

    // 3. The body.
    const TECTabStyle style = FTabSetting.Style();
    const TPoints polygon = TabPolygon(side, L, T, R, B, h, sx, ex);
    if (!FImaging || isDisplayed || (!HasGraphic(sheet->Picture()) && FBeveled)) {
        // The round style shows the tab's own brush on the inner button in step 6, so its body
        // takes the plain face colour. ParentColor then overrides either choice, except on side 2.
        TQVColor fill = style == TECTabStyle::tsRound ? kPageButtonFace : sheet->TabBrush().Color;
        if (sheet->ParentColor() && side != 2) fill = Color();
        canvas.SetBrush(fill);
        canvas.Polygon(polygon);
    } else if (image < 0) {
        canvas.SetBrush(Color());
        canvas.FillRect(L, T, R, B);
    }

    // 4. The sheet's picture on the displayed tab.
    if (FImaging && isDisplayed && HasGraphic(sheet->Picture())) canvas.DrawGraphic(L, T, *sheet->Picture().Graphic());

    // 5. Bevel, or the flat look of a strip above the page.
    if (FBeveled) {
        // The outline is cut where light turns to shade, with light from the top left: sides 3 and
        // 1 start on the lit edge, 2 and 0 on the shaded one.
        size_t split = 0;
        bool whiteFirst = true;
        switch (side) {
        case 3: split = 8; break;
        case 1: split = 3; break;
        case 2: split = 3, whiteFirst = false; break;
        default: split = 6, whiteFirst = false; break;
        }
        canvas.SetPen(whiteFirst ? clWhite : clGray);
        canvas.Polyline(Slice(polygon, 0, split));
        canvas.SetPen(whiteFirst ? clGray : clWhite);
        // Starts at split - 1 so that both lines share a point and leave no gap. For side 3 the
        // white line has points 0 to 7 and the gray one 7 to 9.
        canvas.Polyline(Slice(polygon, split - 1, polygon.size()));
    } else if (side == 3) {
        canvas.SetBrush(Color());
        canvas.FillRect(L, T, R, B);
    }

    // 6. The round style's button inside the tab.
    if (style == TECTabStyle::tsRound) {
        canvas.SetBrush(sheet->TabBrush());
        canvas.FillRect(L + 5, T + 5, R - 5, B - 5);
        DrawRoundFrame(canvas, L + 4, T + 4, R - 4, B - 4);
    }
    // The total kept free along the caption: a level tab 80 long without an image allows 68 of
    // text in the normal style, or 60 in the round one, where the inner button takes space at both
    // ends.
    const int margin = style == TECTabStyle::tsRound ? 20 : 12;

    // 7. The font.
    TQVFont font = sheet->TabFont();
    const bool hot = FHotTrack && sheet == FHotSheet;
    // The XP style marks a hot tab by raised text in step 9 instead. The font is set before the
    // caption is fitted, so a bold caption is measured as it will be drawn.
    if (hot && style != TECTabStyle::tsXP) {
        font.Bold = true;
        font.Underline = true;
    }
    if (sheet == FActivePage) font.Color = kPageActiveCaption;
    canvas.SetFont(font);
    canvas.SetBrush(clWhite, TQVBrushStyle::Clear);

    // 8. Image and caption.
    const std::string caption = sheet->Caption().toStdString();
    const bool level = side == 3 || side == 1;
    const int iw = FImages ? FImages->Width() : 0, ih = FImages ? FImages->Height() : 0;
    std::string text;
    if (level) {
        if (image >= 0) {
            if (caption.empty())
                FImages->Draw(canvas, (L + R - iw) / 2, (T + B - ih) / 2, image);
            else
                FImages->Draw(canvas, L + 2, (T + B - ih) / 2, image);
            // Two pixels before and after the image are set aside, and the caption is then fitted
            // and centred in the rest.
            L += iw + 4;
        }
        text = FitTextToWidth(canvas, caption, R - L - margin);
    } else {
        text = FitTextToWidth(canvas, caption, B - T - margin);
        if (image >= 0) {
            FImages->Draw(canvas, (L + R - iw) / 2, T + 2, image);
            T += ih + 4;
        }
    }
    const int angle = level ? 0 : 90;
    if (!text.empty()) {
        // 9. The raised text of a hot tab in the XP style.
        if (style == TECTabStyle::tsXP && hot && !FPressed) {
            TQVFont shadow = font;
            shadow.Color = clGray;
            canvas.SetFont(shadow);
            DrawRotatedText(canvas, text, angle, L + 1, T + 1, R + 1, B + 1);
            // DrawRotatedText leaves the canvas with the font it found, here the gray one, so the
            // real font has to be set again before the caption goes over its shadow.
            canvas.SetFont(font);
            DrawRotatedText(canvas, text, angle, L - 1, T - 1, R - 1, B - 1);
        } else {
            DrawRotatedText(canvas, text, angle, L, T, R, B);
        }
    }

    // 10. The focus frame of the active tab above the page.
    if (side == 3 && hasFocus() && sheet == FActivePage) {
        canvas.SetPen(clGray);
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        // With an image on the tab, L has already moved past it, so the frame surrounds just the
        // caption's part.
        canvas.Rectangle(L + 2, T + 2, R - 2, B - 2);
    }
}

// --- the arrow button ---------------------------------------------------------------------------

void TECTabScrollButton::paintEvent(QPaintEvent*) {
    const int w = width(), h = height();
    if (w <= 0 || h <= 0) return;
    TQVBitmapCanvas canvas(w, h);
    canvas.SetAntialias(false);
    canvas.SetBrush(kPageButtonFace);
    canvas.FillRect(0, 0, w, h);
    // A held button is a flat gray outline. A released one is raised: white at the top left, gray
    // inside the bottom right edge and black on the edge itself.
    if (FPressed) {
        canvas.SetPen(clGray);
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        canvas.Rectangle(0, 0, w, h);
    } else {
        canvas.SetPen(clWhite);
        canvas.Polyline({Pt(0, h - 2), Pt(0, 0), Pt(w - 2, 0)});
        canvas.SetPen(clGray);
        canvas.Polyline({Pt(1, h - 2), Pt(w - 2, h - 2), Pt(w - 2, 1)});
        canvas.SetPen(clBlack);
        canvas.Polyline({Pt(0, h - 1), Pt(w - 1, h - 1), Pt(w - 1, 0)});
    }
    // The arrow: a small black triangle pointing in the button's direction.
    const int shift = FPressed ? 1 : 0;
    // The half pixel puts the centre on the pixel grid: a width of 15 gives cx = 7, the middle of
    // pixels 0 to 14. While pressed, the arrow moves one pixel right and down with the button.
    const double cx = w / 2.0 - 0.5 + shift, cy = h / 2.0 - 0.5 + shift;
    TPoints arrow;
    switch (FDirection) {
    case 0: arrow = {{cx - 2, cy}, {cx + 1, cy - 3}, {cx + 1, cy + 3}}; break;
    case 1: arrow = {{cx, cy - 2}, {cx - 3, cy + 1}, {cx + 3, cy + 1}}; break;
    case 2: arrow = {{cx + 2, cy}, {cx - 1, cy - 3}, {cx - 1, cy + 3}}; break;
    default: arrow = {{cx, cy + 2}, {cx - 3, cy - 1}, {cx + 3, cy - 1}}; break;
    }
    canvas.SetPen(clBlack);
    canvas.SetBrush(clBlack);
    canvas.Polygon(arrow);
    QPainter painter(this);
    painter.drawImage(0, 0, canvas.Image());
}

} // namespace qv
