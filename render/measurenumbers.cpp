// Measure numbers (with an optional second number, a border and brackets)
// and rehearsal marks (letters or digits, in a rectangle or an ellipse):
// texts the layout counts, always in the mark's own colour.
#include "layout/layoutrecords.h"
#include "model/mark.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "render/drawers.h"
#include "render/itemdrawing.h"

#include <algorithm>

namespace qv {

namespace {

// Both roles are indexes into the text fonts of the score, used when a mark names no font of its
// own.
constexpr size_t MeasureNumberRole = 1;
constexpr size_t RehearsalRole = 13;

// A hidden mark still counts as visible while the window shows hidden items.
bool HiddenMark(const TPageDrawContext& ctx, const TQVMark& mark) {
    return (mark.GetViewFlags(ctx.ViewStyle) & 0x80) && !ShowsHidden(ctx);
}

// A text centred in a rectangle, measured as string drawing measures it.
void CentredText(TPageDrawContext& ctx, const std::string& text, const TQVFont& font, const TQVPixelRect& r) {
    // The measured size is kept in the context and read by the next call. Text and font must be
    // the same in both, or the text is off centre. A text 20 wide between 100 and 140 starts at
    // (240 - 20) / 2 = 110.
    ctx.TextBounds = MeasureStringPx(ctx, text, font);
    DrawStringAt(ctx, text, font, (r.Left + r.Right - ctx.TextBounds.Width()) / 2.0,
                 (r.Top + r.Bottom - ctx.TextBounds.Height()) / 2.0);
}

void LessonCross(TPageDrawContext& ctx, const TQVMark& mark, const TQVPixelRect& r) {
    if (ctx.Score->FLessonMode == 1 && (mark.Data().U8(MarkRec::ViewFlags) & 0x20)) DrawCross(ctx, r);
}

} // namespace

// Text comes first, then border, then brackets, since the brackets replace the font in the
// context. Selection and lesson cross come last and also appear for a hidden number.
void DrawMeasureNumber(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
    if (!mark) return;
    const TQVWindowStyle style = ctx.Style();
    // The setting matters for preview, print and export only. With it off the function leaves
    // here, before the selection and the cross.
    if (!ctx.Score->Settings().U8(ScoreRec::PrintMeasureNumbers) &&
        (style == TQVWindowStyle::wsPreview || style == TQVWindowStyle::wsPrint || style == TQVWindowStyle::wsExport))
        return;
    const TQVPixelRect r = MovedItemRect(ctx, item);
    const uint8_t flags = mark->Data().U8(MarkRec::ViewFlags);
    // Either the mark's own flag or the Hidden flag from the layout suppresses the number, and the
    // second applies even when hidden items are shown.
    if (!HiddenMark(ctx, *mark) && !(item.Flags & CalcFlag::Hidden)) {
        const double scale = ItemScale(item);
        const TQVTextFont role = RoleTextFont(ctx, MeasureNumberRole);
        SetFontSizeScaled(ctx, MarkFontSize(*mark), role.Size, scale);
        ctx.Font.Name = !mark->Text.empty() ? mark->Text : role.Name;
        // Bit 0x40 takes the number from the item itself; otherwise it is the column's measure
        // number, or 0 without a column.
        const int n = (flags & 0x40) ? item.Number : (ctx.ColumnRec ? ctx.ColumnRec->MeasureNumber : 0);
        std::string text = std::to_string(n);
        // The mark's value is a distance to the second number, not that number itself: measure 12
        // with value 3 reads "12 (15)". A value of 0 adds nothing.
        if (const uint8_t second = mark->Value()) text += " (" + std::to_string(n + second) + ")";
        const TQVColor color = mark->Data().U32(MarkRec::Color);
        CentredText(ctx, text, StyledTextFont(ctx, mark->Data().U8(MarkRec::FontStyle), color), r);

        // Bits 4 and 5 hold the border. The value 2 is a circle, and 1 and 3 both give a
        // rectangle.
        if (const int border = (flags >> 4) & 3) {
            TQVCanvas& g = ctx.G();
            g.SetPen(color, ctx.Px1);
            g.SetBrush(clWhite, TQVBrushStyle::Clear);
            // One pixel is taken off so that the right and bottom strokes stay inside the
            // rectangle.
            const int w = r.Right - r.Left - ctx.Px1, h = r.Bottom - r.Top - ctx.Px1;
            if (border == 2) {
                // A circle centred on the rectangle.
                const int d = (r.Right - r.Left) - (r.Bottom - r.Top), e = d / 2;
                // The shorter side is widened by half the difference at both ends. A box of 30 by
                // 20 with Px1 1 has d 10 and e 5, so the figure starts 5 above the top and is 29
                // wide and 19 + 10 = 29 high. For a tall box e is negative and the same sums widen
                // it sideways.
                if (d < 0) g.Ellipse(r.Left + e, r.Top, r.Left + e + w - 2 * e, r.Top + h);
                else g.Ellipse(r.Left, r.Top - e, r.Left + w, r.Top - e + h + 2 * e);
            } else {
                g.Rectangle(r.Left, r.Top, r.Left + w, r.Top + h);
            }
        }
        if (const int brackets = (flags >> 2) & 3) {
            ctx.Font.Name = !mark->Text.empty() ? mark->Text : RoleTextFont(ctx, 0).Name;
            SetFontSize8(ctx, scale);
            // Must come before y is worked out, because the brackets are lowered by half a staff
            // space.
            if (item.Row) ctx.StaffSpace = item.Row->PixelLineDistance;
            const double y = (r.Top + r.Bottom + ctx.StaffSpace) / 2.0;
            DrawBracketPair(ctx, brackets, {double(r.Left - ctx.Px4), y}, {double(r.Right + ctx.Px1), y}, scale,
                            color);
        }
    }
    if (IsItemSelected(ctx, item)) {
        if (item.Flags & CalcFlag::Ledger) DrawBlueMarks(ctx, r.Left, r.Top);
        DrawSelectionCorners(ctx, r);
    }
    LessonCross(ctx, *mark, r);
}

// Unlike a measure number, a rehearsal mark needs a staff row, and without one not even the
// selection is drawn.
void DrawRehearsalMark(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
    if (!mark || !item.Row) return;
    const TQVPixelRect r = MovedItemRect(ctx, item);
    if (!HiddenMark(ctx, *mark)) {
        const double scale = ItemScale(item);
        // R is one pixel grown with the item, system and zoom percentages: an item scale of 200
        // with the others at 100 gives 2. It sets how far the border stays inside the right and
        // bottom edges.
        const int R = scale != 100 ? RoundPx(scale * ctx.ZoomX * ctx.SystemScale / 1e6) : ctx.Px1;
        const TQVTextFont role = RoleTextFont(ctx, RehearsalRole);
        ctx.Font.Name = !mark->Text.empty() ? mark->Text : role.Name;
        SetFontSizeScaled(ctx, MarkFontSize(*mark), role.Size, scale);
        const uint8_t flags = mark->Data().U8(MarkRec::ViewFlags);
        const int count = ctx.ColumnRec ? ctx.ColumnRec->RehearsalNumber : 0;
        // The column's count starts at 1 while the letters start at index 0, so count 3 asks for
        // index 2. A count of 0 is raised to 1 for letters, which avoids index -1, but is printed
        // as it is in digits.
        const std::string text = (flags & 0x40) ? std::to_string(count) : IndexToLetters(std::max(count, 1) - 1);
        const TQVColor color = mark->Data().U32(MarkRec::Color);
        CentredText(ctx, text, StyledTextFont(ctx, mark->Data().U8(MarkRec::FontStyle), color), r);
        // Here the border sits in bits 2 and 3, the bits that hold the brackets of a measure
        // number. The two layouts must not be mixed up.
        if (const int border = (flags >> 2) & 3) {
            TQVCanvas& g = ctx.G();
            g.SetPen(color, ctx.Px1);
            g.SetBrush(clWhite, TQVBrushStyle::Clear);
            const int right = r.Right - R, bottom = r.Bottom - R;
            if (border == 2) g.Ellipse(r.Left, r.Top, right, bottom);
            else g.Rectangle(r.Left, r.Top, right, bottom);
        }
    }
    if (IsItemSelected(ctx, item)) DrawSelectionCorners(ctx, r);
    LessonCross(ctx, *mark, r);
}

} // namespace qv
