// Painting of the score window: its rectangles, the back buffer with the
// pages and their paper, the caret and the rubber band in exclusive-or.
#include "scorewindow/window.h"

#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/score.h"
#include "model/staff.h"
#include "platform/base/units.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"
#include "scorewindow/drawpage.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace qv {

namespace {

constexpr TQVColor SelectionFrameFill = 0xF1EEEC;
constexpr TQVColor UnfocusedCaret = 0x808000; // teal
constexpr TQVColor ButtonFace = 0xF0F0F0;

// Right and Bottom are exclusive, so a rectangle with equal edges holds no pixel. A default FDirty
// counts as empty, which is how RenderPending sees that there is nothing to draw.
bool Empty(const TQVPixelRect& r) {
    return r.Left >= r.Right || r.Top >= r.Bottom;
}

// Rectangles that do not meet give an inverted result, not a zero one: columns 0 to 10 and 20 to
// 30 yield Left 20 and Right 10. Test the result with Empty before using it.
TQVPixelRect Intersect(const TQVPixelRect& a, const TQVPixelRect& b) {
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

TQVRectF ToRectF(const TQVPixelRect& r) {
    return {static_cast<double>(r.Left), static_cast<double>(r.Top), static_cast<double>(r.Right),
            static_cast<double>(r.Bottom)};
}

int RoundI(double v) {
    return static_cast<int>(Round(v));
}

// The paper picture: the page's own wins over the score's background.
struct TPaperPicture {
    // The bytes Graphic was decoded from; they are the key of the cache.
    std::vector<uint8_t> Bytes;
    std::unique_ptr<TQVGraphic> Graphic;
};

// Decodes only when the bytes differ from the cached ones, since this runs on paints. A picture
// that decodes to nothing stays cached too and gives null without another attempt. The pointer
// belongs to the cache and is good only until a different picture is asked for.
const TQVGraphic* PaperGraphic(TPaperPicture& cache, const std::vector<uint8_t>& bytes, TQVGraphicKind kind) {
    if (bytes.empty()) return nullptr;
    if (!cache.Graphic || cache.Bytes != bytes) {
        cache.Bytes = bytes;
        cache.Graphic =
            std::make_unique<TQVGraphic>(kind == TQVGraphicKind::None ? DetectGraphicKind(bytes) : kind);
        cache.Graphic->LoadFromBytes(bytes);
    }
    return cache.Graphic->Empty() ? nullptr : cache.Graphic.get();
}

// One entry serves all windows, so two windows with different paper pictures displace each other's
// graphic and decode again as they take turns painting.
TPaperPicture& PaperCache() {
    static TPaperPicture cache;
    return cache;
}

} // namespace

// --- rectangles ---------------------------------------------------------------

TQVPixelRect TQVWindow::GetClientAreaRect() const {
    // isHidden() reports an explicit hide, so the bars count even while the window itself is not
    // on screen yet. The horizontal bar takes one more row: at 800 by 600 with bars of 16 pixels
    // the area ends at 784 and 583.
    return {0, 0, width() - (FVertScrollBar->isHidden() ? 0 : FVertScrollBar->width()),
            height() - (FHorzScrollBar->isHidden() ? 0 : FHorzScrollBar->height() + 1)};
}

TQVPixelRect TQVWindow::GetViewRect() const {
    const int r = Rule().Visible() ? Rule().Width() : 0;
    // Without a parent the view is an empty rectangle, which makes RenderRect leave out the pages.
    if (!HasParent()) return {r, r, r, r};
    const TQVPixelRect c = GetClientAreaRect();
    return {r, r, c.Right, c.Bottom};
}

// --- the back buffer ------------------------------------------------------------

void TQVWindow::EnsureBuffer() {
    // Any size change throws the old pixels away. The caret drawn in them is gone as well, so it
    // must be marked as not drawn, or the next erase would paint it instead; the whole area
    // becomes dirty for the same reason.
    if (FBuffer.size() == size() && !FBuffer.isNull()) return;
    // At least one pixel each way, because a QImage of size zero is null and cannot be painted on.
    FBuffer = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    FBuffer.fill(Qt::white);
    FCaret.Drawn = false;
    FDirty = {0, 0, width(), height()};
}

void TQVWindow::RenderPending() {
    EnsureBuffer();
    if (Empty(FDirty)) return;
    // The overlays come off before the pages are drawn under them and go on
    // again at the state now in force.
    const bool caret = FCaret.Drawn || FCaretRestore;
    // Exclusive-or with the stored shape restores the pixels exactly, even if the cursor has moved
    // since. This has to happen before RenderRect: redrawing only part of the area under the caret
    // would leave the rest of it behind as a stray mark.
    if (FCaret.Drawn) XorShape(FCaret);
    FCaret.Drawn = false;
    FCaretRestore = false;
    DrawToolFeedback(false);
    DrawDragFeedback(false);
    // Taken and cleared before drawing, so that an area invalidated while the pages are drawn
    // stays pending for the next pass.
    const TQVPixelRect dirty = FDirty;
    FDirty = {};
    RenderRect(dirty);
    DrawToolFeedback(false);
    DrawDragFeedback(false);
    if (caret) {
        // The shape is computed afresh, since layout, scroll position or focus may have changed,
        // and is kept in FCaret for the erase that follows later.
        FCaret = CaretShape();
        XorShape(FCaret);
        FCaret.Drawn = true;
    }
}

void TQVWindow::RenderRect(const TQVPixelRect& area) {
    const TQVPixelRect clip = Intersect(area, {0, 0, FBuffer.width(), FBuffer.height()});
    if (Empty(clip)) return;
    // The trace describes the latest rendered area only: P for a page's paper, S for a spread's
    // paper and G for a page's content, each with the page index.
    FPaintTrace.clear();
    TQVPaintDeviceCanvas canvas(&FBuffer, PixelsPerInch);
    canvas.SetClipRect(ToRectF(clip));
    canvas.SetAntialias(false);
    canvas.SetPen(Color, 1, TQVPenStyle::Clear);
    canvas.SetBrush(Color);
    TQVScore* score = Score();
    if (!score) {
        canvas.FillRect(clip.Left, clip.Top, clip.Right, clip.Bottom);
        return;
    }
    const TQVPixelRect view = GetViewRect();
    const TQVPixelRect pageArea = Intersect(clip, view);
    if (!Empty(pageArea)) {
        canvas.Save();
        canvas.SetClipRect(ToRectF(pageArea));
        // The background around the pages; the pages cover it.
        canvas.FillRect(pageArea.Left, pageArea.Top, pageArea.Right, pageArea.Bottom);
        canvas.SetAntialias(true);
        TQVPage* page = ViewPage();
        // Page count and placements can differ in length; the smaller one bounds the loop.
        const int count = std::min<int>(FPageCount, FPagePlaces.size());
        if (page && page->Book() && SpreadStyle()) {
            // Pages are paired as on folded sheets, four to a sheet. With eight pages, i = 0 draws
            // 3 and 0, i = 2 draws 1 and 2, i = 4 draws 7 and 4, and i = 6 draws 5 and 6. The
            // shared paper comes first because it spans both halves and would cover a page drawn
            // earlier, and the pages are then drawn without paper of their own.
            for (int i = 0; i < count; i += 2) {
                if (i % 4 != 0) {
                    DrawSpreadPaper(canvas, i - 1, false, pageArea);
                    DrawPageInto(canvas, i - 1, pageArea, false);
                    if (i < count) DrawPageInto(canvas, i, pageArea, false);
                } else {
                    DrawSpreadPaper(canvas, i, true, pageArea);
                    // The partner page may not exist when the count is no multiple of four; its
                    // half of the sheet then stays blank paper.
                    if (i + 3 < count) DrawPageInto(canvas, i + 3, pageArea, false);
                    DrawPageInto(canvas, i, pageArea, false);
                }
            }
        } else {
            for (int i = 0; i < count; ++i)
                DrawPageInto(canvas, i, pageArea, true);
        }
        // Drops the page clip, which would otherwise cut off the rulers and the status bar, as
        // these lie outside the view.
        canvas.Restore();
    }
    // The ruler strips and the status bar.
    const TQVPixelRect client = GetClientAreaRect();
    if (Rule().Visible() && HasParent()) {
        canvas.SetAntialias(false);
        canvas.SetBrush(ButtonFace);
        canvas.SetPen(ButtonFace, 1, TQVPenStyle::Clear);
        canvas.FillRect(0, 0, client.Right, view.Top);
        canvas.FillRect(0, 0, view.Left, client.Bottom);
        DrawRules(canvas, client);
    }
    canvas.SetAntialias(false);
    DrawStatusBar(canvas);
}

void TQVWindow::DrawPageInto(TQVCanvas& canvas, int pageIndex, const TQVPixelRect& clip, bool paper) {
    if (pageIndex < 0 || pageIndex >= static_cast<int>(FPagePlaces.size())) return;
    const TQVPixelRect view = GetViewRect();
    // Placements are relative to the page area; the offset adds the view's corner and the margin
    // and subtracts the scroll position. With a view at 20, FPagesLeft 10 and a scroll value of
    // 100, dx is -70 and a page placed at 200 appears at 130.
    const int dx = view.Left + FPagesLeft - FHorzScrollBar->value();
    const int dy = view.Top + FPagesTop - FVertScrollBar->value();
    const TQVPagePlace& place = FPagePlaces[pageIndex];
    const TQVPixelRect r{place.Left + dx, place.Top + dy, place.Right + dx, place.Bottom + dy};
    // Pages outside the area being drawn are skipped before any drawing.
    if (r.Left >= clip.Right || r.Top >= clip.Bottom || r.Right <= clip.Left || r.Bottom <= clip.Top) return;
    canvas.Save();
    canvas.IntersectClipRect(ToRectF(r));
    // From here on the page's top left corner is the origin, which DrawPaper and the selection
    // frame rely on.
    canvas.SetViewportOrigin(r.Left, r.Top);
    if (paper) {
        FPaintTrace.emplace_back('P', pageIndex);
        DrawPaper(canvas);
    }
    // The frame is filled after the paper and before the content, so it lies beneath the notes. It
    // may have been dragged in any direction, hence the test for unequal edges and the
    // normalizing; a frame without width or height is not drawn.
    if (pageIndex == FCursorPage && FSelFrame.Right != FSelFrame.Left && FSelFrame.Bottom != FSelFrame.Top) {
        const TQVPixelRect f = NormalizeRect(FSelFrame);
        canvas.SetPen(SelectionFrameFill, 1, TQVPenStyle::Clear);
        canvas.SetBrush(SelectionFrameFill);
        canvas.FillRect(UnitsToPixels(f.Left), UnitsToPixels(f.Top), UnitsToPixels(f.Right),
                        UnitsToPixels(f.Bottom));
    }
    FPaintTrace.emplace_back('G', pageIndex);
    canvas.SetPen(clBlack);
    canvas.SetBrush(clWhite);
    DrawPage(*this, pageIndex, canvas, canvas, FZoom, FZoom, r.Left, r.Top, 0);
    canvas.Restore();
}

void TQVWindow::DrawSpreadPaper(TQVCanvas& canvas, int pageIndex, bool mirrored, const TQVPixelRect& clip) {
    if (pageIndex < 0 || pageIndex >= static_cast<int>(FPagePlaces.size())) return;
    const TQVPixelRect view = GetViewRect();
    const int dx = view.Left + FPagesLeft - FHorzScrollBar->value();
    const int dy = view.Top + FPagesTop - FVertScrollBar->value();
    const TQVPagePlace& place = FPagePlaces[pageIndex];
    const int w = place.Right - place.Left;
    // The placement belongs to one half of the sheet. For a mirrored sheet that is the right half,
    // so the paper starts one page width further left: a page from 600 to 1000 gives paper from
    // 200 to 1000, before scrolling. Otherwise it is the left half and the paper extends to the
    // right.
    const int left = (mirrored ? 2 * place.Left - place.Right : place.Left) + dx;
    const TQVPixelRect r{left, place.Top + dy, left + 2 * w, place.Bottom + dy};
    // Recorded ahead of the visibility test, so spreads outside the clip appear in the trace too,
    // unlike single pages.
    FPaintTrace.emplace_back('S', pageIndex);
    if (r.Left >= clip.Right || r.Top >= clip.Bottom || r.Right <= clip.Left || r.Bottom <= clip.Top) return;
    canvas.Save();
    canvas.IntersectClipRect(ToRectF(r));
    canvas.SetViewportOrigin(r.Left, r.Top);
    DrawPaper(canvas);
    canvas.Restore();
}

// Draws at the canvas origin, so the caller must have set origin and clip for the page or spread.
void TQVWindow::DrawPaper(TQVCanvas& canvas) {
    TQVScore* score = Score();
    TQVPage* page = ViewPage();
    if (!score || !page) return;
    // While the score is in an update no paper is drawn; the flag records that the placement is
    // still to be done.
    if (score->UpdateCount() > 0) {
        FPlacementPending = true;
        return;
    }
    TQVPixelRect r = GetPageExtent(0);
    if (page->Book() && SpreadStyle()) r.Right *= 2;
    // Without page display the frame takes the paper's own colour and so does not stand out.
    const TQVColor frame = score->Pages ? clBlack : page->Brush().Color();
    // The page's own picture wins over the score's background; printing and
    // export draw none.
    const TQVGraphic* graphic = nullptr;
    bool stretch = false;
    const bool printing = Style == TQVWindowStyle::wsPreview || Style == TQVWindowStyle::wsPrint ||
                          Style == TQVWindowStyle::wsExport;
    if (!printing) {
        // The choice depends on the page having picture bytes, not on their decoding. If they give
        // no graphic, the plain brush below is used and not the score's background.
        if (!page->Picture().Empty()) {
            graphic = PaperGraphic(PaperCache(), page->Picture().Bytes(),
                                   static_cast<TQVGraphicKind>(page->Picture().Kind()));
            stretch = page->PictureStretch();
        } else {
            graphic = PaperGraphic(PaperCache(), score->BackgroundPicture(), TQVGraphicKind::None);
        }
    }
    canvas.Save();
    canvas.SetAntialias(false);
    if (graphic && graphic->Width() > 0 && graphic->Height() > 0) {
        if (stretch) {
            canvas.StretchDraw(ToRectF(r), *graphic);
        } else {
            canvas.IntersectClipRect(ToRectF(r));
            // A picture without size cannot be tiled: it is not drawn.
            for (int y = 0; y < r.Bottom; y += graphic->Height())
                for (int x = 0; x < r.Right; x += graphic->Width())
                    canvas.DrawGraphic(x, y, *graphic);
        }
        // Drawn after the picture, which would otherwise cover it. The last pixel lies at Right -
        // 1 because Right is exclusive.
        canvas.SetPen(frame, 1);
        canvas.Polyline({{0, 0},
                         {double(r.Right - 1), 0},
                         {double(r.Right - 1), double(r.Bottom - 1)},
                         {0, double(r.Bottom - 1)},
                         {0, 0}});
    } else {
        // Only style numbers up to 7 are converted; a larger one falls back to a solid brush.
        canvas.SetBrush(page->Brush().Color(), page->Brush().Style() <= 7
                                                   ? static_cast<TQVBrushStyle>(page->Brush().Style())
                                                   : TQVBrushStyle::Solid);
        canvas.SetPen(frame, 1);
        canvas.Rectangle(0, 0, r.Right, r.Bottom);
    }
    canvas.Restore();
}

void TQVWindow::paintEvent(QPaintEvent* event) {
    // The buffer is brought up to date first; after that only the exposed rectangle is copied, at
    // the same coordinates in buffer and widget.
    RenderPending();
    QPainter painter(this);
    const QRect r = event->rect();
    painter.drawImage(r, FBuffer, r);
}

// The bars are placed before anything that depends on the client area. The buffer is not touched
// here: EnsureBuffer notices the new size at the next drawing.
void TQVWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!HasParent()) return;
    PlaceScrollBars();
    UpdateScrollBars();
    LayoutStatusButtons();
    InvalidateClientRect({0, 0, width(), height()});
}

void TQVWindow::PlaceScrollBars() {
    const int h = FHorzScrollBar->isHidden() ? 0 : FHorzScrollBar->height();
    const int w = FVertScrollBar->isHidden() ? 0 : FVertScrollBar->width();
    const bool statusLeft = Style == TQVWindowStyle::wsNormal || Style == TQVWindowStyle::wsView;
    // In these two styles the horizontal bar begins to the right of the status area. At a width of
    // 800 with a vertical bar of 16 and FStatusWidth 200, it starts at 200 and is 584 wide. The
    // minimum keeps the start from passing the vertical bar in a narrow window.
    const int left = statusLeft ? std::min(FStatusWidth, width() - w) : 0;
    FHorzScrollBar->setGeometry(left, height() - h, std::max(0, width() - w - left), h);
    FVertScrollBar->setGeometry(width() - w, VertOffset, w, std::max(0, height() - h - VertOffset));
}

// --- caret --------------------------------------------------------------------------

TQVWindow::TCaretShape TQVWindow::CaretShape() {
    TCaretShape shape;
    TQVScore* score = Score();
    if (!score || FPageCount <= 0) return shape;
    const TQVPixelRect view = GetViewRect();
    shape.Clip = view;
    shape.Color = (FFocused || FPlaying || FRecording) ? CursorColor : UnfocusedCaret;
    TQVPiece* piece = score->GetPiece(FCursorPiece);
    // The piece's scale counts first, then the score's, then 100 percent; zero means not set.
    double k = piece ? piece->Scale() : 0;
    if (k == 0) k = score->Scale();
    if (k == 0) k = 100;
    // The base is two units below 150 percent and one unit from there on, so the caret does not
    // grow too thick: at 100 it is UnitsToPixels(2), at 150 one and a half times UnitsToPixels(1).
    // It never falls below one pixel.
    const int penWidth =
        std::max(1, k >= 150 ? RoundI(k * UnitsToPixels(1) / 100) : RoundI(k * UnitsToPixels(2) / 100));
    // Page pixels to client pixels on a page.
    auto toClient = [&](int pageIndex, int& dx, int& dy) {
        const TQVPagePlace* place = PagePlace(pageIndex);
        dx = view.Left + FPagesLeft - FHorzScrollBar->value() + (place ? place->Left : 0);
        dy = view.Top + FPagesTop - FVertScrollBar->value() + (place ? place->Top : 0);
    };
    using TStroke = TCaretShape::TStroke;
    if (TextEditItem()) {
        int x = 0, top = 0, bottom = 0;
        if (!GetTextCaretGeometry(x, top, bottom)) return shape;
        int dx = 0, dy = 0;
        toClient(FCursorPage, dx, dy);
        shape.Strokes.push_back(TStroke{false, false, x + dx, top + dy, x + dx, bottom + dy, penWidth});
        return shape;
    }
    TQVColumnLayout* column = piece ? piece->GetColumnLayout(FCursorMeasure) : nullptr;
    if (!column || column->Length == 0 || column->TickX.empty() || !column->System || !column->System->Page)
        return shape;
    TQVCalcSystem* system = column->System;
    TQVCalcPage* page = system->Page;
    int dx = 0, dy = 0;
    toClient(page->PageIndex, dx, dy);
    // The staff row of the cursor: the part's first row plus the staff.
    const TQVCalcStaff* row = nullptr;
    // If the part has no row in this system, row stays null and the caret spans the whole system
    // instead of a staff.
    if (const int first = PartFirstRow(system, FCursorPart); first >= 0) {
        const int index = first + FCursorStaff;
        if (index < 0 || index >= std::min<int>(page->StaffCount, page->Staves.size())) return shape;
        row = page->Staves[index].get();
    }
    // A cursor at or past the end of the measure is shown at its last tick.
    const int tick = std::clamp(FCursorTick, 0, column->Length - 1);
    // The caret stands six scaled units left of the tick. The small addition makes an offset of
    // exactly one half round up.
    const int x =
        EighthUnitsToPixels(ColumnTickX(*column, tick)) + dx - RoundI(UnitsToPixels(6) * k / 100 + 0.0001);
    int top, bottom, d, shift = 0;
    const bool staffCaret = CursorType == TQVCursorType::ctStaff && row;
    const bool tab = staffCaret && row->Staff && row->Staff->Tablature();
    if (staffCaret) {
        d = GetStaffSpacePixels(row);
        top = EighthUnitsToPixels(row->Top) + dy;
        bottom = EighthUnitsToPixels(row->Bottom) + dy;
        // With two or more voices the caret moves by one staff space to tell them apart: up for
        // voice 0, down for the others.
        if (row->Staff && row->Staff->GetVoiceCount() >= 2) shift = FCursorVoice >= 1 ? d : -d;
    } else {
        top = EighthUnitsToPixels(system->Top) + dy;
        bottom = EighthUnitsToPixels(system->Bottom) + dy;
        d = 6;
    }
    // The note position; a tablature string counts down from the top line.
    const int noteY = tab ? top + d * FCursorString : top + 5 * d - d * (FCursorLine - 60) / 2;
    // The other styles need a staff position, so a system caret is drawn as the plain line.
    const uint8_t style = staffCaret ? FCursorStyle : 0;
    if (style == 1) {
        const int h = UnitsToPixels(3);
        shape.Strokes.push_back(
            TStroke{false, true, x - h, noteY + shift - h, x + h, noteY + shift + h, UnitsToPixels(1)});
    } else if (style == 2) {
        const int h = UnitsToPixels(6);
        shape.Strokes.push_back(
            TStroke{false, false, x - h, noteY + shift, x + h, noteY + shift, UnitsToPixels(2)});
        shape.Strokes.push_back(
            TStroke{false, false, x, noteY + shift - h, x, noteY + shift + h, UnitsToPixels(2)});
    } else {
        shape.Strokes.push_back(TStroke{false, false, x, top + shift, x, bottom + shift, penWidth});
        if (staffCaret && FQuickInput && Style != TQVWindowStyle::wsView &&
            Style != TQVWindowStyle::wsSimple) {
            const double s = score->Scale() != 0 ? score->Scale() : 100;
            const int q = RoundI(UnitsToPixels(4) * s / 100), r = RoundI(UnitsToPixels(1) * s / 100);
            shape.Strokes.push_back(TStroke{true, true, x - q, noteY - r, x + q, noteY + r + 1, 1});
            // Helper lines between the staff and the note mark, the mark's own height excluded.
            // With bottom 132, d 8 and the mark at 156 they fall at 140 and 148. A spacing of zero
            // would keep these loops from ending.
            if (d > 0) {
                for (int y = bottom + d; y < noteY; y += d)
                    shape.Strokes.push_back(TStroke{false, false, x - q, y, x + q, y, 1});
                for (int y = top - d; y > noteY; y -= d)
                    shape.Strokes.push_back(TStroke{false, false, x - q, y, x + q, y, 1});
            }
        }
    }
    return shape;
}

// Drawing and erasing are the same operation: a second call with the same shape restores the
// buffer. The caller keeps track in Drawn and must pass the very shape that was drawn.
void TQVWindow::XorShape(const TCaretShape& shape) {
    if (shape.Strokes.empty() || FBuffer.isNull()) return;
    {
        TQVPaintDeviceCanvas canvas(&FBuffer, PixelsPerInch);
        canvas.SetClipRect(ToRectF(shape.Clip));
        canvas.SetPenMode(TQVPenMode::Xor);
        canvas.SetAntialias(false);
        for (const auto& s : shape.Strokes) {
            canvas.SetPen(shape.Color, s.Width);
            if (s.Fill) {
                canvas.SetBrush(shape.Color);
                canvas.FillRect(s.X1, s.Y1, s.X2, s.Y2);
            } else if (s.Box) {
                canvas.SetBrush(shape.Color, TQVBrushStyle::Clear);
                canvas.Rectangle(s.X1, s.Y1, s.X2, s.Y2);
            } else {
                canvas.Line(s.X1, s.Y1, s.X2, s.Y2);
            }
        }
    }
    // Starts inverted and grows around the strokes, widened by the pen width. A vertical stroke at
    // x 50 with width 2 repaints from 48 up to, not including, 53.
    int left = shape.Clip.Right, top = shape.Clip.Bottom, right = shape.Clip.Left, bottom = shape.Clip.Top;
    for (const auto& s : shape.Strokes) {
        left = std::min({left, s.X1 - s.Width, s.X2 - s.Width});
        top = std::min({top, s.Y1 - s.Width, s.Y2 - s.Width});
        right = std::max({right, s.X1 + s.Width + 1, s.X2 + s.Width + 1});
        bottom = std::max({bottom, s.Y1 + s.Width + 1, s.Y2 + s.Width + 1});
    }
    if (left < right && top < bottom) update(QRect(left, top, right - left, bottom - top));
}

// Show and hide calls nest through FCaretState, where 0 is shown and negative is hidden. From 0,
// two hides give -1, which erases, and -2, which does nothing; two shows give -1, again nothing,
// and 0, which draws. Each hide therefore needs its matching show.
void TQVWindow::DrawCaret(bool show) {
    if (!HasParent() || FDestroying) return;
    if (Style == TQVWindowStyle::wsPreview || Style == TQVWindowStyle::wsPrint ||
        Style == TQVWindowStyle::wsExport)
        return;
    if (show) {
        ++FCaretState;
    } else if (FCaretState == 9999) {
        // Nothing has been drawn yet.
        FCaretState = -1;
        return;
    } else {
        --FCaretState;
    }
    if (show ? FCaretState != 0 : FCaretState != -1) return;
    // Tested after counting, so calls stay balanced while there is no score or page.
    if (!Score() || FPageCount <= 0) return;
    if (OnCursorChanged) OnCursorChanged(show);
    EnsureBuffer();
    if (show) {
        FCaret = CaretShape();
        XorShape(FCaret);
        FCaret.Drawn = true;
    } else {
        if (FCaret.Drawn) XorShape(FCaret);
        FCaret.Drawn = false;
        // Also cancels a pending restore, or the next RenderPending would bring the hidden caret
        // back.
        FCaretRestore = false;
    }
}

void TQVWindow::SetCursorShown(bool show) {
    if (!HasParent()) return;
    DrawCaret(show);
}

// --- rubber band -----------------------------------------------------------------------

void TQVWindow::DrawRubberBand(int x, int y, bool drawNew) {
    if (!HasParent()) return;
    EnsureBuffer();
    const TQVPixelRect view = GetViewRect();
    const TQVPixelRect clip{view.Left, view.Top, view.Right, view.Bottom - 1};
    auto xorFrame = [&](const TQVPixelRect& frame) {
        {
            TQVPaintDeviceCanvas canvas(&FBuffer, PixelsPerInch);
            canvas.SetClipRect(ToRectF(clip));
            canvas.SetPenMode(TQVPenMode::Xor);
            canvas.SetAntialias(false);
            canvas.SetPen(clWhite, 1, TQVPenStyle::Dot);
            canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
            canvas.Rectangle(frame.Left, frame.Top, frame.Right, frame.Bottom);
        }
        update(
            QRect(frame.Left - 1, frame.Top - 1, frame.Right - frame.Left + 3, frame.Bottom - frame.Top + 3));
    };
    // The frame in page-area coordinates.
    auto inPageArea = [&](const TQVPixelRect& r) {
        // The reverse of the offset in DrawPageInto, so the stored frame does not depend on the
        // scroll position.
        const int dx = FHorzScrollBar->value() - FPagesLeft - view.Left;
        const int dy = FVertScrollBar->value() - FPagesTop - view.Top;
        return TQVPixelRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
    };
    const TQVPixelRect old = GetDragRect(FDragPoint.x(), FDragPoint.y());
    xorFrame(old);
    FRubberRect = inPageArea(old);
    if (drawNew) {
        const TQVPixelRect frame = GetDragRect(x, y);
        xorFrame(frame);
        FRubberRect = inPageArea(frame);
    }
}

} // namespace qv
