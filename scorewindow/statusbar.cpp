// The status bar at the left of the bottom strip: the page buttons, the
// page text, the measure number and the insert/overwrite indicator.
#include "scorewindow/window.h"

#include "layout/layoutrecords.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/score.h"
#include "platform/graphics/canvas.h"

#include <QScrollBar>

namespace qv {

namespace {

constexpr TQVColor ButtonFace = 0xF0F0F0;
constexpr TQVColor ButtonShadow = 0xE0E0E0;
constexpr TQVColor ButtonDark = 0xA0A0A0;
constexpr TQVColor GlyphColor = 0x84614A;

// LayoutStatusButtons measures the page text with this font and DrawStatusBar draws with it, so
// both must go on using the same one or the text no longer fits rectangle 0.
TQVFont PageTextFont() {
    TQVFont f;
    f.Name = "Arial";
    f.Size = 10;
    f.PixelsPerInch = 96;
    return f;
}

TQVFont StatusFont() {
    TQVFont f;
    f.Name = "MS Sans Serif";
    f.Size = 8;
    f.PixelsPerInch = 96;
    return f;
}

// Measures on a canvas of its own at 96 pixels per inch, the same as the two fonts above, so
// layout can run outside a paint.
int TextWidthIn(const TQVFont& font, const std::string& text) {
    TQVCanvas measure(96);
    measure.SetFont(font);
    return measure.TextWidth(text);
}

using TLine = std::vector<TQVPointF>;

// The glyphs of the buttons 1 to 5, relative to the button's corner.
const std::vector<TLine>& ButtonGlyph(int button) {
    // Entry 0 is empty so that the button number is the index. The table is built on the first
    // call and kept. The index is not checked: callers must stay within 0 to 5, as DrawStatusBar
    // does by asking only for buttons up to 5.
    static const std::vector<TLine> glyphs[6] = {
        {},
        {{{5, 5}, {5, 12}},
         {{9, 5}, {6, 8}, {10, 12}},
         {{9, 6}, {7, 8}, {10, 11}},
         {{10, 6}, {8, 8}, {11, 11}}},
        {{{8, 5}, {5, 8}, {9, 12}}, {{8, 6}, {6, 8}, {9, 11}}, {{9, 6}, {7, 8}, {10, 11}}},
        {{{5, 8}, {8, 11}, {12, 7}}, {{6, 8}, {8, 10}, {11, 7}}, {{6, 7}, {8, 9}, {11, 6}}},
        {{{7, 5}, {10, 8}, {6, 12}}, {{7, 6}, {9, 8}, {6, 11}}, {{6, 6}, {8, 8}, {5, 11}}},
        {{{10, 5}, {10, 12}},
         {{6, 5}, {9, 8}, {5, 12}},
         {{6, 6}, {8, 8}, {5, 11}},
         {{5, 6}, {7, 8}, {4, 11}}},
    };
    return glyphs[button];
}

} // namespace

// Lays the rectangles from left to right in the order 1, 2, 0, 3 to 8, 9, each starting from the
// one before. With h = 17 and a page text 40 wide, counted from ButtonsOffset, button 2 starts at
// 17, the text at 36, button 3 at 78 and rectangle 8 at 163. The result depends on the page count,
// the add state and the two names, so it has to run again when one of them changes.
void TQVWindow::LayoutStatusButtons() {
    TQVScore* score = Score();
    if (!score || !HasParent()) return;
    const int h = FHorzScrollBar->height();
    const int top = height() - h, bottom = height();
    auto rect = [&](int left, int w) { return TQVPixelRect{left, top, left + w, bottom}; };
    FStatusRects[1] = rect(ButtonsOffset, h);
    FStatusRects[2] = rect(FStatusRects[1].Right, h);
    // Measured with the page count on both sides, such as "120-120", so that the buttons after it
    // need not shift while the cursor goes from page to page.
    const std::string count = std::to_string(FPageCount);
    FStatusRects[0] = rect(FStatusRects[2].Right + 2, TextWidthIn(PageTextFont(), count + "-" + count));
    int x = FStatusRects[0].Right + 2;
    for (int i = 3; i <= 8; ++i, x += h)
        FStatusRects[i] = rect(x, h);
    const std::string& name =
        score->AddState == TQVAddState::asInsert ? score->InsertName : score->OverwriteName;
    // Counted from the left edge of rectangle 8, not its right, which leaves room for a four-digit
    // measure number.
    const int left9 = FStatusRects[8].Left + TextWidthIn(StatusFont(), "9999");
    FStatusRects[9] = rect(left9, h + TextWidthIn(StatusFont(), name));
    FStatusWidth = FStatusRects[9].Right;
    PlaceScrollBars();
}

std::string TQVWindow::PageText() const {
    // FCursorPage counts from 0, so the first page of twelve reads "1-12".
    return std::to_string(FCursorPage + 1) + "-" + std::to_string(FPageCount);
}

void TQVWindow::UpdateStatusButtons() {
    if (!Score() || !HasParent()) return;
    // With a single page both tests are false and so is the one for button 3, which turns off
    // buttons 1 to 5 together.
    const bool notFirst = FCursorPage > 0;
    const bool notLast = FCursorPage < FPageCount - 1;
    FStatusEnabled[1] = FStatusEnabled[2] = notFirst;
    FStatusEnabled[3] = FPageCount > 1;
    FStatusEnabled[4] = FStatusEnabled[5] = notLast;
    for (int i = 6; i <= 9; ++i)
        FStatusEnabled[i] = true;
    InvalidateClientRect(
        {FStatusRects[1].Left, FStatusRects[1].Top, FStatusRects[8].Right + 10, FStatusRects[8].Bottom});
}

void TQVWindow::DrawStatusBar(TQVCanvas& canvas) {
    TQVScore* score = Score();
    if (!HasParent() || !ScrollVisible() || !score || !score->Pages) return;
    const int h = FHorzScrollBar->height();
    // The caller's clip and drawing state are put back by Restore, so each way out after this
    // point needs one, the early return included.
    canvas.Save();
    canvas.ResetClip();
    canvas.SetAntialias(false);
    canvas.SetPen(ButtonFace, 1, TQVPenStyle::Clear);
    canvas.SetBrush(ButtonFace);
    canvas.FillRect(0, height() - h - 1, FHorzScrollBar->x(), height());
    canvas.FillRect(width() - FVertScrollBar->width(), height() - h, width(), height());
    // These two styles get the plain background without buttons or texts.
    if (Style == TQVWindowStyle::wsPreview || Style == TQVWindowStyle::wsSimple) {
        canvas.Restore();
        return;
    }
    // Push buttons, raised or pressed, with the program's glyphs.
    for (int i = 1; i <= 7; ++i) {
        const TQVPixelRect& r = FStatusRects[i];
        const bool pressed = FStatusPressed == i;
        canvas.SetPen(ButtonFace, 1, TQVPenStyle::Clear);
        canvas.SetBrush(pressed ? ButtonShadow : ButtonFace);
        canvas.FillRect(r.Left, r.Top, r.Right, r.Bottom);
        // Right and Bottom lie just outside the button, so the edge lines are drawn one pixel
        // further in.
        const double l = r.Left, t = r.Top, rr = r.Right - 1, b = r.Bottom - 1;
        canvas.SetPen(pressed ? ButtonDark : clWhite, 1);
        canvas.Polyline({{l, b}, {l, t}, {rr, t}});
        canvas.SetPen(pressed ? clWhite : ButtonDark, 1);
        // Drawn after the top and left edges, so the two corners they share take this colour.
        // Pressing a button swaps the two colours, which makes it look sunken.
        canvas.Polyline({{rr, t}, {rr, b}, {l, b}});
        canvas.SetPen(GlyphColor, 1);
        canvas.SetBrush(GlyphColor);
        if (i <= 5) {
            for (const TLine& line : ButtonGlyph(i)) {
                TLine moved;
                for (const TQVPointF& p : line)
                    moved.push_back({p.X + r.Left, p.Y + r.Top});
                canvas.Polyline(moved);
            }
        } else {
            // Buttons 6 and 7 share a bar 6 wide and 2 high; button 6 adds an upright one across
            // it, giving a plus against a minus. Both shift by one pixel while pressed.
            const int d = pressed ? 1 : 0;
            canvas.FillRect(r.Left + 5 + d, r.Top + 7 + d, r.Left + 11 + d, r.Top + 9 + d);
            if (i == 6) canvas.FillRect(r.Left + 7 + d, r.Top + 5 + d, r.Left + 9 + d, r.Top + 11 + d);
        }
    }
    canvas.SetBrush(ButtonFace, TQVBrushStyle::Clear);
    TQVFont font = PageTextFont();
    canvas.SetFont(font);
    canvas.TextOut(FStatusRects[0].Left, FStatusRects[0].Top, PageText());
    if (Style != TQVWindowStyle::wsView) {
        canvas.SetFont(StatusFont());
        const int textHeight = canvas.TextHeight("A");
        TQVPiece* piece = score->GetPiece(FCursorPiece);
        // Without a piece or a laid-out column the number is left out, but the insert or overwrite
        // name is still drawn.
        TQVColumnLayout* column = piece ? piece->GetColumnLayout(FCursorMeasure) : nullptr;
        if (column) {
            const TQVPixelRect& r = FStatusRects[8];
            canvas.TextOut(r.Left + 2, (r.Top + r.Bottom - textHeight) / 2,
                           std::to_string(column->MeasureNumber));
        }
        const std::string& name =
            score->AddState == TQVAddState::asInsert ? score->InsertName : score->OverwriteName;
        const TQVPixelRect& r = FStatusRects[9];
        canvas.TextOut(r.Left + 2, (r.Top + r.Bottom - textHeight) / 2, name);
    }
    canvas.Restore();
}

// Expects FCursorPage to hold the new page already.
void TQVWindow::InvalidateRuleOnPageTurn(int oldPage) {
    TQVPage* page = ViewPage();
    if (!Rule().Visible() || !Score() || !page || !page->Turn()) return;
    // Turning from page 2 to 4 keeps the same side and repaints nothing; from 3 to 4 it does.
    // Comparing with 0 also works for a negative difference, whose remainder is -1.
    if ((oldPage - FCursorPage) % 2 == 0) return;
    InvalidateClientRect(
        {0, 0, width() - (FVertScrollBar->isHidden() ? 0 : FVertScrollBar->width()), Rule().Width()});
}

} // namespace qv
