// A note head: the music-font glyph of its value or head kind, the fret
// number on a tablature staff, the note's letter in the head when note names
// are shown, its brackets and selection marks.
#include "layout/layoutrecords.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "render/drawers.h"

namespace qv {

namespace {

// The first rule that applies wins: playback highlight, then voice colours, then the active-voice
// view, then the note's own colour. DrawNote passes the result on to the head, the letter-bearing
// ellipse and the brackets alike.
TQVColor NoteColor(const TPageDrawContext& ctx, const TQVNote& note) {
    const TQVColor own = note.Data().U32(NoteRec::HeadColor);
    const TQVScoreView* w = ctx.Window;
    // A sounding note that already has the highlight colour gets a fixed second colour instead, as
    // it would otherwise not change at all during playback.
    if (w && w->FPlaying && note.FSounding && w->FPlayHighlight)
        return own == w->FPlayHighlightColor ? 0x000080 : w->FPlayHighlightColor;
    if (UseVoiceColors(ctx)) return VoiceColor(ctx, note.VoiceRef.VoiceId);
    if (ctx.DataStyle() == TQVDataStyle::dsActiveVoice) {
        // Voice, part and piece must all match. Without a window the test fails, so the note turns
        // grey in this view.
        const bool active = ctx.HasActiveVoice && note.VoiceRef.VoiceId == ctx.ActiveVoiceKey && w &&
                            note.VoiceRef.PartIndex == w->FCursorPart && InCursorPiece(ctx);
        return active ? own : clGray;
    }
    return own;
}

// A score whose font table is too short for the role gets the caller's fallback, so the index is
// never read past the end.
TQVTextFont RoleFont(const TQVScore& score, size_t role, TQVTextFont fallback) {
    const auto& fonts = score.TextFonts();
    return role < fonts.size() ? fonts[role] : fallback;
}


// The fret number in place of the head on a tablature staff.
void DrawFret(TPageDrawContext& ctx, const TQVNote& note, const TQVCalcItem& item, const TQVPixelRect& r,
              TQVColor color) {
    const TQVTextFont role = RoleFont(*ctx.Score, 11, {"Arial Black", 7});
    ctx.Font.Name = role.Name;
    double size = role.Size;
    // The grace reduction is applied to the role's size before the item scale, and is rounded at
    // this step already.
    if (IsGraceNote(note)) size = RoundPx(size * ctx.Score->Settings().Double(ScoreRec::MusicFontFactor));
    SetFontSizeScaled(ctx, size, 8, ItemScale(item));
    // The stored byte is one more than the fret, which leaves 0 free for "N": 1 prints "0" and 13
    // prints "12".
    const uint8_t fret = note.Data().U8(NoteRec::TabFret);
    const std::string text = fret == 0 ? "N" : std::to_string(fret - 1);
    const TQVStaff* staff = item.Row->Staff;
    // Durations above 128 are ringed only if the staff exists and shows durations; otherwise they
    // are drawn like the short ones.
    const bool longNote = note.Duration() > 128 && staff && staff->ShowDuration();
    // The number is laid on a patch in the page's own colour so that what lies behind the digits
    // does not run through them. White stands in when there is no page.
    const TQVPage* page = ctx.Score->GetViewPage(0);
    const TQVColor paper = page ? page->Brush().Color() : clWhite;
    TQVCanvas& g = ctx.G();
    g.SetBrush(paper);
    if (longNote) {
        // The ring starts 3 Px1 left of the rectangle and ends 2 Px1 right of it. Its height comes
        // from the staff space, so StaffSpace must already be that of this row.
        const double x = r.Left - 3 * ctx.Px1, y = r.Top - ctx.Px1;
        const double w = r.Right - r.Left + 5 * ctx.Px1, h = ctx.StaffSpace + 2 * ctx.Px1;
        g.SetPen(color, ctx.PxHalf);
        g.Ellipse(x, y, x + w, y + h);
    } else {
        g.FillRect(r.Left, r.Top, r.Right, r.Bottom);
    }
    const TQVFont font = TextFont(ctx, 0, color);
    const TQVRectF box = MeasureStringPx(ctx, text, font);
    DrawStringAt(ctx, text, font, (r.Left + r.Right - box.Width()) / 2,
                 (r.Top + r.Bottom - box.Height()) / 2 + ctx.Px1);
}

// The ellipse head of note names (and of staves of the third kind): an
// outline for half and whole notes, filled for shorter ones.
void DrawEllipseHead(TPageDrawContext& ctx, const TQVNote& note, const TQVPixelRect& r, bool small, TQVColor color) {
    // A small head keeps the rectangle's height and loses half a pixel unit of width; a full-sized
    // one grows by Px1 above and below.
    double x, y, w, h;
    if (small) {
        x = r.Left, y = r.Top, w = r.Right - ctx.PxHalf - r.Left, h = r.Bottom - r.Top;
    } else {
        x = r.Left, y = r.Top - ctx.Px1, w = r.Right - r.Left, h = r.Bottom - r.Top + 2 * ctx.Px1;
    }
    TQVCanvas& g = ctx.G();
    const uint16_t duration = note.Duration();
    // Ranges are compared here, not exact values: 512 and up is a full outline, 256 to 511 an
    // outline starting one pixel further right, and anything shorter is filled.
    if (duration >= 512) {
        g.SetPen(color, ctx.PxHalf);
        g.SetBrush(clWhite, TQVBrushStyle::Clear);
        g.Ellipse(x, y, x + w, y + h);
    } else if (duration >= 256) {
        g.SetPen(color, ctx.PxHalf);
        g.SetBrush(clWhite, TQVBrushStyle::Clear);
        g.Ellipse(x + 1, y, x + w, y + h);
    } else {
        g.SetBrush(color);
        g.FillEllipse(x, y, x + w, y + h);
    }
}

// The letter of the note's step, written or sounding.
std::string NoteLetter(const TPageDrawContext& ctx, const TQVNote& note) {
    // The low four bits of a pitch byte are the step, used as an index into the score's string of
    // note names.
    const std::string& names = ctx.Score->NoteNames;
    int step = note.GetPitchByte(false) & 0x0F;
    const uint8_t written = note.GetPitchByte(true);
    // The written step counts only if the display is transposed, a written pitch is stored and the
    // part really transposes. If one of these fails, the step from the other pitch byte stays.
    if (ctx.Score->TransposedDisplay() && written != 0) {
        const TQVMeasure* measure = note.GetMeasure();
        const TQVPart* part = measure ? measure->Part() : nullptr;
        if (part && part->GetTransposition(-1) != 0) step = written & 0x0F;
    }
    // One character stands for one step: with seven names, step 2 gives the third character and
    // step 7 an empty string.
    return step < static_cast<int>(names.size()) ? std::string(1, names[step]) : std::string();
}

} // namespace

// The head glyph of a note value: half, whole, double whole, else black.
uint8_t HeadGlyph(uint16_t duration) {
    // Only the exact values match, unlike the ranges in DrawEllipseHead; 128 and shorter values
    // fall to the default.
    switch (duration) {
    case 256: return '4';
    case 512: return '*';
    case 1024: return ')';
    default: return '5';
    }
}

void DrawNote(TPageDrawContext& ctx, const TQVCalcItem& item) {
    auto* note = dynamic_cast<TQVNote*>(item.Item);
    // These tests come before the row is dereferenced. A note that fails one draws nothing, not
    // even selection marks.
    if (!note || !VoiceVisible(*note) || !StaffGuard(ctx, item)) return;
    const TQVCalcStaff& row = *item.Row;
    // DrawFret and the slanted head below read the staff space from the context, so it is set
    // before any drawing.
    ctx.StaffSpace = row.PixelLineDistance;
    TQVPixelRect r = CalcItemRectPx(ctx, item);
    // A dragged head follows the pointer only vertically; the horizontal offset is ignored here.
    if (DragCode(item) == 1) {
        r.Top += item.Offset.Y;
        r.Bottom += item.Offset.Y;
    }
    // Hiding depends on the current view style. It suppresses the head and brackets, while the
    // selection corners and the lesson cross at the end are still drawn.
    const bool hidden = (note->GetViewFlags(ctx.ViewStyle) & 0x80) != 0;
    const bool hideShow = ctx.Window && ctx.Window->FHideShow;
    if (!hidden || hideShow) {
        TQVColor color = NoteColor(ctx, *note);
        // The left and right positions of the brackets; the branch for head style 3 shifts them
        // when the stem is up.
        int xl = r.Left - ctx.Px4, xr = r.Right + ctx.Px1;
        const TQVStaff* staff = row.Staff;
        const int kind = StaffKind(staff);
        const uint8_t head = note->Data().U8(NoteRec::HeadStyle);
        const bool noteNames = ctx.Window && ctx.Window->FNoteShow;
        const double scale = ItemScale(item);
        TQVCanvas& g = ctx.G();
        // The staff kind is tested first, so on a tablature staff the head style has no effect.
        if (kind == 1) {
            DrawFret(ctx, *note, item, r, color);
        } else if (head == 2) {
            // A slanted bar with upright sides, each half a staff space shorter than the
            // rectangle. With top 0, bottom 10 and staff space 8, the left side runs from 4 to 10
            // and the right side from 0 to 6.
            g.SetBrush(color);
            g.FillPolygon({{double(r.Left), double(r.Bottom)},
                           {double(r.Left), double(r.Top + ctx.StaffSpace / 2)},
                           {double(r.Right), double(r.Top)},
                           {double(r.Right), double(r.Bottom - ctx.StaffSpace / 2)}});
        } else if (head == 4) {
            const std::vector<TQVPointF> slash{{double(r.Left), double(r.Bottom)},
                                               {double(r.Right - ctx.Px2), double(r.Top)},
                                               {double(r.Right), double(r.Top)},
                                               {double(r.Left + ctx.Px2), double(r.Bottom)}};
            if (note->Duration() > 128) {
                g.SetPen(color, ctx.Px1);
                // The first point is repeated because a polyline does not close itself.
                g.Polyline({slash[0], slash[1], slash[2], slash[3], slash[0]});
            } else {
                g.SetBrush(color);
                g.FillPolygon(slash);
            }
        } else if ((head == 0 || head == 1) && noteNames) {
            const bool small = head == 1 || IsGraceNote(*note);
            ctx.Font.Name = RoleFont(*ctx.Score, 0, {"Times New Roman", 8}).Name;
            if (small) SetFontSize4(ctx, scale);
            else SetFontSize5(ctx, scale);
            DrawEllipseHead(ctx, *note, r, small, color);
            const std::string letter = NoteLetter(ctx, *note);
            const TQVFont font = TextFont(ctx, 1, clWhite);
            const TQVRectF box = MeasureStringPx(ctx, letter, font);
            DrawStringAt(ctx, letter, font, (r.Left + r.Right - box.Width()) / 2,
                         (r.Top + r.Bottom - box.Height() + ctx.Px1) / 2);
        } else {
            if (kind == 2) DrawEllipseHead(ctx, *note, r, head == 1 || IsGraceNote(*note), color);
            // The glyph head.
            if (UseVoiceColors(ctx)) {
                // A bound of 0 means that the range has no limit on that side. A key outside the
                // range lightens the voice colour by raising each channel to at least 0x7F:
                // 0x800000 becomes 0xFF7F7F.
                const TQVMeasure* measure = note->GetMeasure();
                const TQVPart* part = measure ? measure->Part() : nullptr;
                if (part && ((part->RangeTop() != 0 && part->RangeTop() < note->PlayKey) ||
                             (part->RangeBottom() != 0 && part->RangeBottom() > note->PlayKey)))
                    color |= 0x7F7F7F;
            }
            ctx.Font.Color = color;
            // The base size has to be set before the drum style is looked up, because that style
            // takes a percentage of it.
            if (head == 1 || IsGraceNote(*note)) SetFontSizeGrace(ctx, scale);
            else SetFontSize18(ctx, scale);
            const bool up = StemUp(ctx, item, *note);
            // Head styles from 5 up are drum styles counted from 0, so style 5 is entry 0. The
            // value 255 is left out and gets the ordinary glyph.
            if (head >= 5 && head <= 254) {
                const TQVDrumStyle* style = ctx.Score->GetDrumStyle(head - 5);
                if (style) {
                    ctx.GlyphChar = static_cast<uint8_t>(style->Data.U16(DrumStyleRec::Glyph) & 0xFF);
                    // A base size of 18 at 50 percent gives 9. FontSizePt takes the value before
                    // rounding, the font the rounded one.
                    ctx.FontSizePt = ctx.Font.Size * style->Data.U8(DrumStyleRec::SizePercent) / 100;
                    ctx.Font.Size = RoundPx(ctx.FontSizePt);
                } else {
                    ctx.GlyphChar = MissingDrumGlyph;
                }
            } else if (head == 3) {
                ctx.GlyphChar = note->Duration() > 128 ? 'e' : 'f';
                if (up) {
                    xl = r.Left - ctx.Px4 - ctx.Px1;
                    xr = r.Right;
                } else {
                    xr = r.Right + ctx.Px1;
                }
            } else {
                ctx.GlyphChar = HeadGlyph(note->Duration());
            }
            // The glyph and size are settled by now; the glyph's width and offsets are read only
            // after the font is selected.
            SelectDrawMusicFont(ctx, note->Data().U8(NoteRec::SymbolSet), 100);
            if (!(item.Flags & CalcFlag::Hidden)) {
                double x = r.Left;
                // With the stem up, heads shorter than 512 are aligned to the right edge, where
                // the stem stands: right edge 40, width 12 and no offset give x 28. Others start
                // at the left edge.
                if (up && note->Duration() < 512)
                    x = r.Right - GlyphWidthPx(ctx, ctx.GlyphChar) - ctx.GlyphOffsetX * scale / 100;
                DrawGlyphChar(ctx, x, (r.Top + r.Bottom) / 2.0 + ctx.GlyphOffsetY);
            }
        }
        // Brackets round the head.
        if (const int brackets = (note->Data().U8(NoteRec::BeamFlags) >> 2) & 3; brackets != 0) {
            // Two bits of the flag byte, shifted down to 1 to 3, choose the brackets; 0 never gets
            // here. The font is set anew because the head has changed it.
            ctx.Font.Name = RoleFont(*ctx.Score, 0, {"Times New Roman", 8}).Name;
            SetFontSize8(ctx, 100);
            const double y = (r.Top + r.Bottom + ctx.StaffSpace) / 2.0;
            DrawBracketPair(ctx, brackets, {double(xl), y}, {double(xr), y}, scale, color);
        }
    }
    if (IsItemSelected(ctx, item)) DrawSelectionCorners(ctx, r);
    if (ctx.Score->FLessonMode == 1 && (note->Data().U8(NoteRec::ViewFlags) & 0x20)) DrawCross(ctx, r);
}

} // namespace qv
