// The stem of a note outside a beam group, with its flags, and the slash of
// a slashed grace note.
#include "layout/layoutrecords.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "render/drawers.h"
#include "model/itemtypes.h"

namespace qv {

namespace {

// The grace-note group that holds a note, nil for other notes.
const TQVVorschlag* GraceGroupOf(const TQVNote& note) {
    // The cast alone does not settle it: an owner of this class counts only when its item type is
    // itGraceGroup as well.
    auto* group = dynamic_cast<const TQVVorschlag*>(note.Owner());
    return group && group->ItemType() == itGraceGroup ? group : nullptr;
}

bool Slashed(const TQVNote& note) {
    const TQVVorschlag* group = GraceGroupOf(note);
    // The slash is a property of the whole group, so each note in a flagged group reports it. A
    // note outside a grace group has none.
    return group && (group->Data().U8(GraceRec::Flags) & 0x02);
}

// The staff of the note's own voice code in its measure's part.
const TQVStaff* NoteStaff(const TQVNote& note) {
    // Null when the note has no measure or the measure no part. The staff index sits above the low
    // four bits of the voice code: code 0x12 gives staff 1.
    const TQVMeasure* measure = note.GetMeasure();
    const TQVPart* part = measure ? measure->Part() : nullptr;
    return part ? part->GetStaff(note.VoiceCode() >> 4) : nullptr;
}

} // namespace

// Narrows the item's rectangle to the stem's own strip, fills it, then hangs flags and slash on
// the strip's edges. The code after the stem therefore reads r.Left and r.Right as the stem's
// sides, not as the item's bounds.
void DrawStem(TPageDrawContext& ctx, TQVCalcItem& item) {
    auto* note = dynamic_cast<TQVNote*>(item.Item);
    if (!note || !VoiceVisible(*note)) return;
    const TQVCalcStaff* row = item.Row;
    if (!row || !(row->Flags & 1) || !row->Staff || !row->Staff->ShowDuration()) return;
    if (const TQVStaffLayout* record = StaffRecordOf(ctx.ColumnRec, row->Staff); record && record->Hidden) return;

    const bool up = StemUp(ctx, item, *note);
    TQVCalcRect rect = item.Rect;
    // Only the free end follows the drag, the end at the head stays put. The pixel offset is
    // turned back into layout units before the rectangle is converted: 10 pixels at ZoomX 1000
    // become 8 units.
    if (DragCode(item) == 1) {
        const int32_t dy = item.Offset.Y * 800 / ctx.ZoomX;
        (up ? rect.Top : rect.Bottom) += dy;
    }
    TQVPixelRect r = CalcItemRectPx(ctx, item, rect);
    const bool selected = IsItemSelected(ctx, item);

    const bool stemHidden = (note->GetViewFlags(ctx.ViewStyle) & 0x40) != 0;
    const bool hideShow = ctx.Window && ctx.Window->FHideShow;
    // The row's staff was tested above. The note's own staff, found through its voice code, must
    // show durations too, or only the selection handle is drawn.
    const TQVStaff* own = NoteStaff(*note);
    if ((!stemHidden || hideShow) && own && own->ShowDuration()) {
        TQVColor c = note->Data().U32(NoteRec::StemColor);
        // The order sets the priority: silver for a hidden stem that is shown anyway, then the
        // voice colour, then gray for notes outside the active voice, and last the stored stem
        // colour.
        if (stemHidden) {
            c = clSilver;
        } else if (UseVoiceColors(ctx)) {
            c = VoiceColor(ctx, note->VoiceRef.VoiceId);
        } else if (ctx.DataStyle() == TQVDataStyle::dsActiveVoice) {
            const bool active = ctx.HasActiveVoice && note->VoiceRef.VoiceId == ctx.ActiveVoiceKey && ctx.Window &&
                                note->VoiceRef.PartIndex == ctx.Window->FCursorPart && InCursorPiece(ctx);
            if (!active) c = clGray;
        }
        const double scale = ItemScale(item);
        // The three factors count 100 as full size, hence the division by 1000000: thickness 2
        // with all three at 100 stays 2. The result can round to 0, which the code below widens to
        // one pixel.
        const int o = ctx.StemThicknessPx != 0
                          ? RoundPx(ctx.StemThicknessPx * ctx.ZoomX * ctx.SystemScale * scale / 1000000)
                          : ctx.PxHalf;
        const int kind = StaffKind(row->Staff);
        const bool standard = kind == 0 ? ctx.Score->StemStyle == TQVStemStyle::ssStandard
                                        : ctx.Score->TabulatureStyle == TQVTabulatureStyle::tsSpecial;
        const uint8_t headKind = note->Data().U8(NoteRec::HeadStyle);
        // Trims the stem by Px1 at the head's end, not at the free end.
        const bool shorten = headKind != 3 && !(ctx.Window && ctx.Window->FNoteShow);
        if (standard) {
            // In the standard style an up stem lies on the rectangle's right edge and a down stem
            // on its left. The other style uses the right edge for both directions.
            if (up) {
                r.Left = r.Right - (o == 0 ? 1 : o);
                if (shorten) r.Bottom -= ctx.Px1;
            } else {
                r.Right = r.Left + (o == 0 ? 1 : o);
                if (shorten) r.Top += ctx.Px1;
            }
        } else {
            r.Left = r.Right - o;
            if (o == 0) r.Right += 1;
        }
        TQVCanvas& g = ctx.G();
        const uint16_t duration = note->Duration();
        auto fillStem = [&] {
            g.SetBrush(c);
            // Antialiasing is off for the stem only and must be back on before the flags and the
            // slash are drawn.
            g.SetAntialias(false);
            g.FillPolygon({{double(r.Left), double(r.Top)},
                           {double(r.Right), double(r.Top)},
                           {double(r.Right), double(r.Bottom)},
                           {double(r.Left), double(r.Bottom)}});
            g.SetAntialias(true);
        };
        // Longer values get the bare stem. The beam test, the flags and the slash all belong to
        // the shorter ones.
        if (duration > 127) {
            fillStem();
        } else {
            // This leaves the whole function, so the selection handle at the end is not drawn here
            // either.
            if (note->FBeamGroup != 0) return; // the beam group draws it
            fillStem();
            const bool grace = GraceGroupOf(*note) != nullptr;
            const int n = note->ExtraFlags();
            if (!standard) {
                // Rectangular flags.
                const int d = grace ? ctx.Px4 : ctx.Px5;
                g.SetBrush(c);
                // The loop includes n, so n + 1 flags are drawn and a count of 0 still gives one.
                // They start at the free end and step by Px3 towards the head.
                for (int i = 0; i <= n; ++i) {
                    if (up) {
                        const int y = r.Top + i * ctx.Px3;
                        g.FillRect(r.Right, y, r.Right + d, y + ctx.Px2);
                    } else {
                        const int y = r.Bottom - i * ctx.Px3;
                        g.FillRect(r.Right, y - ctx.Px2, r.Right + d, y);
                    }
                }
            } else {
                if (headKind == 1 || grace) SetFontSizeGrace(ctx, scale);
                else SetFontSize18(ctx, scale);
                ctx.Font.Color = c;
                const uint8_t font = note->Data().U8(NoteRec::SymbolSet);
                if (duration == 64) {
                    ctx.GlyphChar = up ? '6' : '7';
                    SelectDrawMusicFont(ctx, font, 100);
                    DrawGlyphChar(ctx, r.Left, (up ? r.Top : r.Bottom) + ctx.GlyphOffsetY);
                } else {
                    ctx.GlyphChar = up ? '8' : '9';
                    // Both fields are cleared before the font is selected and read after it, so
                    // that values from an earlier glyph do not carry over.
                    ctx.FlagSpacingAdd = 0;
                    ctx.FlagsInGlyph = 0;
                    SelectDrawMusicFont(ctx, font, 100);
                    const int k = ctx.FlagsInGlyph;
                    // The flags stand apart as far as the glyphs are scaled.
                    const int step = scale == 100 ? ctx.Px4 + ctx.FlagSpacingAdd
                                                  : RoundPx((ctx.Px4 + ctx.FlagSpacingAdd) * scale / 100);
                    // Draws the inner flags, less those the font reports as part of a glyph. With
                    // n = 2, k = 0 and step 5, an up stem gets flags at Top and Top + 5, and the
                    // end glyph below at Top + 10.
                    for (int i = 0; i < n - k; ++i)
                        DrawGlyphChar(ctx, r.Left, (up ? r.Top + i * step : r.Bottom - i * step) + ctx.GlyphOffsetY);
                    ctx.GlyphChar = up ? ':' : ';';
                    // The end glyph is another character, so the offsets of the inner flags are
                    // dropped before it is selected.
                    ctx.GlyphOffsetX = ctx.GlyphOffsetY = 0;
                    SelectDrawMusicFont(ctx, font, 100);
                    // Keeps the end glyph at the stem's tip when k exceeds n, where a negative
                    // count would push it beyond.
                    const int inner = std::max(n - k, 0);
                    DrawGlyphChar(ctx, r.Left,
                                  (up ? r.Top + inner * step : r.Bottom - inner * step) + ctx.GlyphOffsetY);
                }
            }
            if (Slashed(*note)) {
                g.SetPen(c, ctx.Px1);
                // The slash crosses the stem Px8 from the free end and rises to the right for both
                // stem directions.
                if (up)
                    g.Line(r.Left - ctx.Px4, r.Top + ctx.Px8 + ctx.Px2, r.Right + ctx.Px4, r.Top + ctx.Px8 - ctx.Px2);
                else
                    g.Line(r.Left - ctx.Px4, r.Bottom + ctx.Px2 - ctx.Px8, r.Right + ctx.Px4,
                           r.Bottom - ctx.Px8 - ctx.Px2);
            }
        }
    }
    if (selected) DrawHandle(ctx, r.Left, up ? r.Top : r.Bottom);
}

} // namespace qv
