// The navigation marks of a piece: the segno and coda signs and the jump
// texts "D.C." and "D.S.". They belong to the measure column, not to a
// staff, and always show their own colour.
#include "layout/layoutrecords.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "render/markdrawers.h"

namespace qv {

namespace {

constexpr size_t JumpFont = 14;

TQVPixelRect NavigationRect(const TPageDrawContext& ctx, const TQVCalcItem& item) {
    TQVPixelRect r = CalcItemRectPx(ctx, item);
    if (DragCode(item) == 1) r = {r.Left + item.Offset.X, r.Top + item.Offset.Y, r.Right + item.Offset.X, r.Bottom + item.Offset.Y};
    return r;
}

} // namespace

void DrawSegnoCoda(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    // An anchored mark without a staff row has no place.
    if (!mark || (item.Anchor != 0 && !item.Row)) return;
    const TQVPixelRect r = NavigationRect(ctx, item);
    if (!MarkHidden(ctx, *mark) || HideShow(ctx)) {
        const double scale = ItemScale(item);
        ctx.Font.Color = mark->Data().U32(MarkRec::Color);
        SetFontSize18(ctx, scale);
        ctx.GlyphChar = mark->ItemType() == itSegno ? 'x' : 'y';
        SelectDrawMusicFont(ctx, mark->Data().U8(MarkRec::SymbolSet), 100);
        DrawGlyphChar(ctx, r.Left, r.Top + ctx.Px10 * scale / 100 + ctx.GlyphOffsetY);
    }
    DrawMarkSelection(ctx, item, r);
    DrawLessonCross(ctx, mark->Data().U8(MarkRec::ViewFlags), r);
}

void DrawJumpText(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    if (!mark || (item.Anchor != 0 && !item.Row)) return;
    const TQVPixelRect r = NavigationRect(ctx, item);
    // A hidden jump is never drawn, whatever the window shows.
    if (!MarkHidden(ctx, *mark)) {
        UseMarkTextFont(ctx, *mark, JumpFont, ItemScale(item));
        const std::string text = mark->ItemType() == itDaCapo ? "D.C." : "D.S.";
        const TQVFont font = MarkTextFont(ctx, mark->Data().U8(MarkRec::FontStyle), mark->Data().U32(MarkRec::Color));
        const TQVRectF box = MeasureStringPx(ctx, text, font);
        DrawStringAt(ctx, text, font, (r.Left + r.Right - box.Width()) / 2, (r.Top + r.Bottom - box.Height()) / 2);
    }
    DrawMarkSelection(ctx, item, r);
    DrawLessonCross(ctx, mark->Data().U8(MarkRec::ViewFlags), r);
}

} // namespace qv
