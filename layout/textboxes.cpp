/*
 * Works out how much room a text takes, in eighths, and where its box stands. FreeTextBox uses a
 * text's kept size or has MeasureTextLines measure its lines, and passes a turned text through
 * RotatedBox; AlignFreeText takes a box of that form and sets its final left and right. Until then
 * Right holds a width while Bottom is already an edge. The canvas font and ctx.TextAngle are
 * shared state that these calls change and do not restore.
 */
#include "layout/textboxes.h"

#include "model/text.h"

#include "layout/layoutscale.h"
#include "layout/measurecanvas.h"
#include "layout/measurelookups.h"
#include "model/score.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

bool IsBlank(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

TQVTextSize MeasureTextLines(ColumnLayoutContext& ctx, const TQVTextMeasure& text) {
    TQVTextSize size;
    if (!ctx.Canvas) return size;
    TQVMeasureCanvas& canvas = *ctx.Canvas;
    // An entry number past the end of the font list gives nil; with no name of its own either, the
    // text is measured in whatever font name the canvas already has.
    const TQVTextFont* entry = ctx.Score && text.FontEntry < ctx.Score->TextFonts().size()
                                   ? &ctx.Score->TextFonts()[text.FontEntry]
                                   : nullptr;
    if (text.FontName && !text.FontName->empty())
        canvas.SetFontName(*text.FontName);
    else if (entry)
        canvas.SetFontName(entry->Name);
    // Sizes are in eighths of a point, so 12 points become 96; a zero, negative or non-finite size
    // falls back to 64.
    const double points = std::isfinite(text.Size) && text.Size > 0 ? text.Size * 8 : 64;
    canvas.SetFontStyle(text.Style & 15);
    static const std::vector<std::string> NoLines;
    const auto& lines = text.Lines ? *text.Lines : NoLines;

    if (!ctx.Graphics || text.Angle != 0) {
        canvas.SetFontSize(static_cast<double>(RoundToI32(points)));
        // Only a single blank line counts as empty here; two blank lines go through the loop.
        if (lines.empty() || (lines.size() == 1 && IsBlank(lines[0]))) {
            size.Width = text.TermRules ? canvas.TextWidth("T") : 64;
        } else {
            size.Width = 64;
            for (size_t i = 0; i < lines.size(); ++i) {
                const int w = i == 0 && !text.FirstLinePrefix.empty()
                                  ? canvas.TextWidth(text.FirstLinePrefix + lines[i])
                                  : canvas.TextWidth(lines[i]);
                size.Width = std::max(size.Width, w);
            }
        }
        const int lineHeight = canvas.TextHeight();
        if (text.TermRules)
            size.Height = lineHeight * static_cast<int>(std::max<size_t>(lines.size(), 1)) + 24;
        else
            size.Height = lineHeight * static_cast<int>(lines.size());
        return size;
    }

    // String measuring gives padded boxes; the width loses the padding of
    // one character again.
    canvas.SetFontSize(points);
    size.Width = 64;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TQVRectF box = ctx.Graphics->MeasureString(
            i == 0 && !text.FirstLinePrefix.empty() ? text.FirstLinePrefix + lines[i] : lines[i]);
        size.Width = std::max(size.Width, RoundToI32(box.Width()));
        size.Height += RoundToI32(box.Height());
    }
    // The correction is made once, on the widest line: if "A" is 40 wide on the canvas but 50 as a
    // box, a width of 200 becomes 190.
    size.Width += RoundToI32(canvas.TextWidthF("A")) - RoundToI32(ctx.Graphics->MeasureString("A").Width());
    return size;
}

TQVCalcRect RotatedBox(const ColumnLayoutContext& ctx, const TQVCalcRect& box) {
    const int32_t w = box.Right;
    const int32_t h = box.Bottom - box.Top;
    const TQVCalcPoint corners[3] = {RotatePoint(ctx, {0, h}), RotatePoint(ctx, {w, 0}),
                                     RotatePoint(ctx, {w, h})};
    // The zeros stand for the fourth corner, the top-left one, which the turn leaves in place.
    // With corners at (40, 0), (0, -100) and (40, -100), the top moves up by 100 and the box is 40
    // wide and 100 high.
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const TQVCalcPoint& p : corners) {
        minX = std::min(minX, p.X);
        minY = std::min(minY, p.Y);
        maxX = std::max(maxX, p.X);
        maxY = std::max(maxY, p.Y);
    }
    TQVCalcRect r;
    r.Left = box.Left + minX;
    r.Top = box.Top + minY;
    r.Right = maxX - minX;
    r.Bottom = r.Top + (maxY - minY);
    return r;
}

// Call it once per box: the default case adds Left to Right in place, so left 10 and width 50 give
// right 60, and a second call would add Left again. Top and Bottom stay as they are.
bool AlignFreeText(TQVCalcItem& item, TQVCalcRect& box, int32_t width, int alignment) {
    switch (alignment) {
    case 1:
        item.Anchor = AnchorX::PageLeft | AnchorY::SystemTop;
        box.Left = 0;
        box.Right = width;
        return true;
    case 2:
        item.Anchor = AnchorX::PageCentre | AnchorY::SystemTop;
        // Both halves round down, so a width of 101 runs from -50 to 50.
        box.Left = -(width / 2);
        box.Right = width / 2;
        return true;
    case 3:
        item.Anchor = AnchorX::PageRight | AnchorY::SystemTop;
        box.Left = -width;
        box.Right = 0;
        return true;
    default:
        box.Right = box.Right + box.Left;
        return false;
    }
}

TQVFreeTextBox FreeTextBox(ColumnLayoutContext& ctx, const TQVText& text, int x, int y) {
    TQVFreeTextBox b;
    b.Width = text.Data().U16(TextRec::Width);
    b.Height = text.Data().U16(TextRec::Height);
    // If either kept value is 0, both are measured anew.
    if (b.Width != 0 && b.Height != 0) {
        b.Box = {x, y, b.Width, y + b.Height};
        return b;
    }
    TQVTextMeasure m;
    m.FontName = &text.FontName;
    m.FontEntry = 0;
    m.Size = text.FontSize();
    m.Style = text.Data().U8(TextRec::FontStyle);
    m.Lines = &text.Lines;
    m.Angle = text.Data().U16(TextRec::Angle);
    const TQVTextSize size = MeasureTextLines(ctx, m);
    b.Measured = true;
    b.Width = size.Width;
    b.Height = size.Height != 0 ? size.Height : 128;
    b.Box = {x, y, b.Width, y + b.Height};
    if (m.Angle != 0) {
        // Must be set before RotatedBox, which turns by the context's angle.
        ctx.TextAngle = m.Angle;
        b.Box = RotatedBox(ctx, b.Box);
        b.Turned = true;
        b.TopOffset = b.Box.Top - y;
        // Width now follows the turned box, while Height keeps the height before the turn.
        b.Width = b.Box.Right;
    }
    return b;
}

} // namespace qv
