// Ledger lines of notes above and below their staff, and the accidentals the
// layout placed in front of notes.
#include "layout/layoutrecords.h"
#include "model/note.h"
#include "model/score.h"
#include "model/staff.h"
#include "render/drawers.h"

#include <cmath>

namespace qv {

namespace {

// Where a staff of n lines needs ledger lines (staves of one to three lines
// sit in the frame of a five-line staff): positions above `Above` and below
// `Below`, and where the first line above and below starts from the frame.
struct TLedgerLimits {
    // Positions count half line distances downward, so lines fall on even numbers. Both limits are
    // inclusive: a note exactly on `Above` or `Below` still needs no ledger line.
    int Above;
    int Below;
    bool UpperOffset;
    bool LowerOffset;
};

TLedgerLimits LedgerLimits(int lines) {
    switch (lines) {
    // The single line sits at position 4, one line distance below the frame's top. With the upper
    // offset, a note at 2 gets its line at the top itself; one at 6 gets it two distances below.
    case 1: return {3, 5, true, true};
    case 2: return {1, 7, false, true};
    case 3: return {1, 7, false, false};
    // From four lines up, position 0 is the top line and 2 * lines - 2 the bottom one. Five lines
    // give -1 to 9, the spaces just outside included.
    default: return {-1, 2 * lines - 1, false, false};
    }
}

} // namespace

// Maps an accidental code to its character in the symbol font, 0 meaning none. The last two ranges
// join up: 104 gives 233 and 133 gives 234.
uint8_t AccidentalGlyph(int code) {
    if (code >= 0 && code <= 6) return static_cast<uint8_t>('@' + code);
    if (code >= 101 && code <= 104) return static_cast<uint8_t>(230 + code - 101);
    if (code >= 133 && code <= 138) return static_cast<uint8_t>(234 + code - 133);
    return 0;
}

void DrawLedgerLines(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* note = dynamic_cast<const TQVNote*>(item.Item);
    const TQVCalcStaff* row = item.Row;
    if (!note || !row || !(row->Flags & 1) || !row->Staff) return;
    const TQVStaff& staff = *row->Staff;
    const int lines = staff.LineCount();
    if (StaffKind(&staff) != 0 || lines == 0) return;
    if (const TQVStaffLayout* record = StaffRecordOf(ctx.ColumnRec, &staff); record && record->Hidden) return;
    const int ss = row->PixelLineDistance;
    ctx.StaffSpace = ss;
    const int p = note->FLine;
    const TLedgerLimits lim = LedgerLimits(lines);
    if (p >= lim.Above && p <= lim.Below) return;

    const double scale = ItemScale(item);
    const double zs = ctx.ZoomX * ctx.SystemScale;
    const int w1 = scale != 100 ? RoundPx(zs * scale / 1000000) : ctx.Px1;
    // The thickness stays fractional while the overhang `v` is rounded to whole pixels. Settings
    // other than 0 replace the item-scaled unit, so they ignore the item's size.
    const double t = ctx.AppLineThicknessPx != 0 ? ctx.AppLineThicknessPx * zs / 10000 : w1;
    const int v = ctx.AppLineWidthPx != 0 ? RoundPx(ctx.AppLineWidthPx * zs / 10000) : w1;
    const TQVWindowStyle style = ctx.Style();
    const TQVColor color =
        style == TQVWindowStyle::wsPrint || style == TQVWindowStyle::wsExport ? clBlack : clGray;
    const TQVPixelRect r = CalcItemRectPx(ctx, item);
    const int top = static_cast<int>(std::trunc(row->Inner[0] * static_cast<double>(ctx.ZoomY) / 800));

    TQVCanvas& g = ctx.G();
    g.SetPen(color, t * staff.Scale() / 100);
    if (p < lim.Above) {
        int y = top + (lim.UpperOffset ? ss : 0);
        // `j` only counts the lines while `y` moves outward from the staff. On five lines, p = -4
        // and p = -5 both draw two, at one and two distances above the top.
        for (int j = p; j < lim.Above; j += 2) {
            y -= ss;
            g.Line(r.Left - v, y, r.Right + v, y);
        }
    }
    if (p > lim.Below) {
        int y = top + ss * (lines - 1) + (lim.LowerOffset ? ss : 0);
        for (int j = p; j > lim.Below; j -= 2) {
            y += ss;
            g.Line(r.Left - v, y, r.Right + v, y);
        }
    }
}

void DrawNoteAccidental(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* note = dynamic_cast<const TQVNote*>(item.Item);
    if (!note || !StaffGuard(ctx, item) || !VoiceVisible(*note)) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    const TQVPixelRect r = CalcItemRectPx(ctx, item);
    ctx.GlyphChar = AccidentalGlyph(item.Number);

    TQVColor color = note->Data().U32(NoteRec::HeadColor);
    // In this view a note keeps its own colour only if voice, part and piece all match the
    // cursor's; without a window it is grey.
    if (ctx.DataStyle() == TQVDataStyle::dsActiveVoice) {
        const bool active = ctx.HasActiveVoice && note->VoiceRef.VoiceId == ctx.ActiveVoiceKey && ctx.Window &&
                            note->VoiceRef.PartIndex == ctx.Window->FCursorPart && InCursorPiece(ctx);
        if (!active) color = clGray;
    }
    ctx.Font.Color = color;
    if (IsGraceNote(*note)) SetFontSizeGrace(ctx, ItemScale(item));
    else SetFontSize18(ctx, ItemScale(item));
    SelectDrawMusicFont(ctx, note->Data().U8(NoteRec::SymbolSet), 100);
    // Codes without a glyph show nothing.
    if (ctx.GlyphChar != 0) DrawGlyphChar(ctx, r.Left, (r.Top + r.Bottom) / 2.0 + ctx.GlyphOffsetY);
    // Runs even when the code has no glyph, so a selected item still shows its corners.
    if (IsItemSelected(ctx, item)) DrawSelectionCorners(ctx, r);
}

} // namespace qv
