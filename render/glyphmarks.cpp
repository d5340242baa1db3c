// Marks drawn as one music-font glyph at their place: turns, mordents,
// fermatas, accents and articulations, pedal marks and breathing marks.
#include "layout/layoutrecords.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "render/markdrawers.h"

namespace qv {

// The glyph of a variant of a mark type; 0 for variants without one.
uint8_t MarkGlyph(uint8_t type, int value) {
    switch (type) {
    // The four turns take consecutive codes, 124 to 127. Values outside 0 to 3 give 0, which
    // DrawGlyphMark takes as nothing to draw.
    case itTurn: return value >= 0 && value <= 3 ? static_cast<uint8_t>(124 + value) : 0;
    case itMordent: return value >= 0 && value <= 3 ? static_cast<uint8_t>(134 + value) : 0;
    case itFermata:
        switch (value) {
        case 0: return 140;
        case 1: return 141;
        case 5: return 142;
        case 6: return 143;
        case 7: return 144;
        case 8: return 145;
        default: return 0;
        }
    case itArticulation:
        switch (value) {
        case 0: return 164;
        case 1: return 166;
        case 3: return 165;
        case 7: return 163;
        case 8: return 167;
        case 9: return 223;
        // Variants 10 to 23 run from code 168 to 181, so 12 gives 170. The values without a case
        // below 10 (2, 4, 5, 6 and negatives) end here too and give 0.
        default: return value >= 10 && value <= 23 ? static_cast<uint8_t>(158 + value) : 0;
        }
    case itPedal: return value == 1 ? 122 : value == 0 ? 123 : 0;
    case itBreath: return 128;
    default: return 0;
    }
}

namespace {

// The shared body of the drawers below. The mark's own type byte, not the entry point called,
// picks the glyph and the colour form.
void DrawGlyphMark(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    if (!mark || !StaffGuard(ctx, item)) return;
    const uint8_t type = mark->ItemType();
    if (type == itArticulation && !VoiceVisible(*mark)) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    const TQVPixelRect r = MarkRect(ctx, item);
    const bool hidden = MarkHidden(ctx, *mark);
    const uint8_t glyph = MarkGlyph(type, mark->Value());
    // A variant without a glyph shows nothing but its selection marks.
    if ((!hidden || HideShow(ctx)) && glyph != 0) {
        const double scale = ItemScale(item);
        // The code goes into the context before the font is selected, and GlyphOffsetY is read
        // only after that, when the glyph is placed.
        ctx.GlyphChar = glyph;
        SetFontSize18(ctx, scale);
        SelectDrawMusicFont(ctx, mark->Data().U8(MarkRec::SymbolSet), 100);
        // Turns and mordents take their colour by the VoiceScope form, the other types by the Full
        // form.
        const TMarkColourForm form =
            type == itTurn || type == itMordent ? TMarkColourForm::VoiceScope : TMarkColourForm::Full;
        const TQVColor color = MarkColour(ctx, *mark, item, hidden, form);
        ctx.Font.Color = color;
        // The glyph stands at the left edge and half-way down the rectangle. The half is a whole
        // number: 10 and 21 give 15.
        DrawGlyphChar(ctx, r.Left, (r.Top + r.Bottom) / 2 + ctx.GlyphOffsetY);
        DrawMarkBracketPair(ctx, *mark, item, r, color);
    }
    // Reached for hidden marks as well, so they can still show as selected.
    DrawMarkSelection(ctx, item, r);
    DrawLessonCross(ctx, mark->Data().U8(MarkRec::ViewFlags), r);
}

} // namespace

void DrawTurn(TPageDrawContext& ctx, const TQVCalcItem& item) { DrawGlyphMark(ctx, item); }
void DrawMordent(TPageDrawContext& ctx, const TQVCalcItem& item) { DrawGlyphMark(ctx, item); }
void DrawFermata(TPageDrawContext& ctx, const TQVCalcItem& item) { DrawGlyphMark(ctx, item); }
void DrawArticulation(TPageDrawContext& ctx, const TQVCalcItem& item) { DrawGlyphMark(ctx, item); }
void DrawPedalMark(TPageDrawContext& ctx, const TQVCalcItem& item) { DrawGlyphMark(ctx, item); }
void DrawBreathMark(TPageDrawContext& ctx, const TQVCalcItem& item) { DrawGlyphMark(ctx, item); }

} // namespace qv
