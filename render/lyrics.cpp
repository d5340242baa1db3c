// Lyric syllables, inscriptions and instrument names: lines of text in the
// lyric's font or its role's, aligned in their box, turned by an angle or on
// a background, with the verse number, the hyphen after a syllable and the
// extender line; the selected characters highlighted while the text is
// edited in place.
#include "layout/layoutrecords.h"
#include "model/lyric.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "render/drawers.h"
#include "render/editedtext.h"
#include "render/itemdrawing.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The font roles of syllables, inscriptions and instrument names.
size_t LyricRole(uint8_t type) {
    switch (type) {
    case itPartName: return 23;
    case itLyric: return 24;
    case itExpression: return 28;
    default: return 0;
    }
}

// The code points first .. last - 1 of a UTF-8 text.
std::string CodePoints(const std::string& text, int first, int last) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    const int count = static_cast<int>(starts.size());
    first = std::clamp(first, 0, count);
    last = std::clamp(last, first, count);
    const size_t from = first < count ? starts[first] : text.size();
    const size_t to = last < count ? starts[last] : text.size();
    return text.substr(from, to - from);
}

int CodePointCount(const std::string& text) {
    int count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// The colour of a lyric: the play highlight while its note sounds; grey in
// an active-voice view outside the cursor's part and piece (and, for a
// lyric bound to its voice, voice); else its own.
TQVColor LyricColor(const TPageDrawContext& ctx, const TQVLyric& lyric, const TQVCalcItem& item) {
    const TQVColor own = lyric.Data().U32(LyricRec::Color);
    const TQVScoreView* w = ctx.Window;
    const auto* note = dynamic_cast<const TQVNote*>(lyric.Owner());
    if (w && w->FPlaying && note && note->FSounding && w->FPlayHighlight)
        return w->FPlayHighlightColor == own ? 0x000080 : w->FPlayHighlightColor;
    if (ctx.DataStyle() == TQVDataStyle::dsActiveVoice) {
        const bool bound = ((lyric.Data().U8(LyricRec::PartViewFlags) >> 4) & 3) == 2;
        const bool active = w && (!bound || (lyric.Data().U8(LyricRec::VoiceCode) & 0x0F) == w->FCursorVoice) &&
                            RowPartIndex(item) == w->FCursorPart && InCursorPiece(ctx);
        if (!active) return clGray;
    }
    return own;
}

// The left of a line's string in its box: aligned by the line's width (1
// centred, 2 right), each offset rounded to whole pixels.
double LyricLineLeft(const TQVPixelRect& box, double width, int align) {
    const double bw = box.Right - box.Left;
    if (align == 1) return box.Left + RoundPx((bw - width) / 2);
    if (align == 2) return box.Left + RoundPx(bw - width);
    return box.Left;
}

// The width of a line as the edited drawing advances by it.
double LyricRangeWidth(TQVCanvas& g, const TQVFont& font, const std::string& text) {
    g.SetFont(font);
    return g.MeasureCharacterRange(text, 0, CodePointCount(text)).Width();
}

int LyricAlign(const TQVLyric& lyric) { return (lyric.Data().U8(LyricRec::ViewFlags) >> 4) & 3; }

struct TLyricText {
    TLyricText(TPageDrawContext& ctx, const TQVLyric& lyric, bool edited, TQVColor color)
        : Ctx(ctx), Lyric(lyric), Edited(edited), Color(color) {}
    TPageDrawContext& Ctx;
    const TQVLyric& Lyric;
    bool Edited = false;
    TQVColor Color = clBlack;
    TQVFont Font;
    int Correction = 0; // N: moves string drawing's padding back to the box
    int Advance = 0;    // L: the line advance

    TQVCanvas& G() { return Ctx.G(); }
    TQVRectF Measure(const std::string& text) { return MeasureStringPx(Ctx, text, Font); }
    double RangeWidth(const std::string& text) { return LyricRangeWidth(G(), Font, text); }
    void Text(const std::string& text, double x, double y, TQVColor color) {
        TQVFont f = Font;
        f.Color = color;
        DrawStringAt(Ctx, text, f, x, y);
    }
    // Draws the lines; returns the width the extender starts after and the
    // top of the line below the last.
    std::pair<double, double> Draw(const TQVPixelRect& box);
    double Rotated(const TQVPixelRect& box, double& p, int angle);
    double EditedLine(const std::string& line, int index, double x, double p);
};

double TLyricText::Rotated(const TQVPixelRect& box, double& p, int angle) {
    const auto& lines = Lyric.Lines;
    std::vector<double> widths, heights;
    double wb = 0, hb = 0;
    for (const auto& line : lines) {
        G().SetFont(Font);
        widths.push_back(G().LineWidth(line));
        heights.push_back(RoundPx(Measure(line + "A").Height()));
        wb = std::max(wb, widths.back());
        hb += heights.back();
    }
    const double rad = angle * M_PI / 180, s = std::sin(rad), c = std::cos(rad);
    double ox, oy;
    if (angle <= 90) ox = 0, oy = wb * s;
    else if (angle <= 180) ox = -wb * c, oy = wb * s - hb * c;
    else if (angle <= 270) ox = -(wb * c + hb * s), oy = -hb * c;
    else ox = -hb * s, oy = 0;
    const int align = (Lyric.Data().U8(LyricRec::ViewFlags) >> 4) & 3;
    const double bw = box.Right - box.Left;
    for (size_t i = 0; i < lines.size(); ++i) {
        double x = 0;
        if (align == 1) x = (bw - widths[i]) / 2;
        else if (align == 2) x = bw - widths[i];
        const TQVPointF turned = RotateItemPointF(c, s, {x, p - box.Top});
        TQVCanvas& g = G();
        g.Save();
        g.TranslateTransform(box.Left + RoundPx(turned.X + ox), box.Top + RoundPx(turned.Y + oy));
        g.RotateTransform(-angle);
        Text(lines[i], 0, 0, Color);
        g.Restore();
        p += heights[i];
    }
    return wb;
}

// A line being edited: the part before the selection, the selected part
// white on the highlight and the part after it, each where the one before
// it ends.
double TLyricText::EditedLine(const std::string& line, int index, double x, double p) {
    const TQVScoreView::TTextSelection sel = Ctx.Window->TextSelection();
    const int length = CodePointCount(line);
    if (sel.Empty() || index < sel.StartLine || index > sel.EndLine) {
        Text(line, x, p, Color);
    } else {
        const int a = index == sel.StartLine ? std::clamp(sel.StartChar, 0, length) : 0;
        const int b = index == sel.EndLine ? std::clamp(sel.EndChar, a, length) : length;
        const std::string before = CodePoints(line, 0, a), selected = CodePoints(line, a, b),
                          after = CodePoints(line, b, length);
        if (!before.empty()) {
            Text(before, x, p, Color);
            x += RangeWidth(before);
        }
        G().SetFont(Font);
        const double pad = G().EmPixels(Font) / 6;
        G().SetBrush(RGBColor(132, 146, 181));
        G().FillRect(x + pad, p, x + pad + G().LineWidth(selected), p + Measure(selected + "A").Height());
        Text(selected, x, p, clWhite);
        x += RangeWidth(selected);
        if (!after.empty()) Text(after, x, p, Color);
    }
    G().SetFont(Font);
    return G().TextWidthF(line);
}

std::pair<double, double> TLyricText::Draw(const TQVPixelRect& box) {
    double p = box.Top;
    const int angle = Lyric.Data().U16(LyricRec::Rotation);
    if (angle != 0 && !Edited) return {Rotated(box, p, angle), p};

    const auto& lines = Lyric.Lines;
    const int align = LyricAlign(Lyric);
    // The background: none (1), solid (0), or a hatch (2 on); hatches this
    // drawing layer has no pattern for draw none.
    const uint8_t fill = Lyric.Data().U8(LyricRec::BackSwitch);
    const bool background = fill == 0 || (fill >= 2 && fill <= 7);
    const TQVBrush backBrush{Lyric.Data().U32(LyricRec::BackColor),
                             fill == 0 ? TQVBrushStyle::Solid : static_cast<TQVBrushStyle>(fill)};
    const bool verse = (Lyric.Data().U8(LyricRec::PartViewFlags) & 0x10) != 0;
    double last = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string text = lines[i];
        if (!Edited && i == 0 && verse) text = std::to_string(Lyric.Data().U8(LyricRec::Verse) + 1) + "." + text;
        const double w = RangeWidth(text);
        const double left = LyricLineLeft(box, w, align) + Correction;
        if (Edited) {
            last = EditedLine(text, static_cast<int>(i), left, p);
        } else {
            if (background) {
                G().SetFont(Font);
                const double width = G().LineWidth(text);
                const double height = Measure(text + "A").Height() - 2 * Ctx.Px2;
                G().SetBrush(backBrush);
                G().FillRect(left, p + Ctx.Px2, left + width, p + Ctx.Px2 + height);
            }
            Text(text, left, p, Color);
            last = w;
        }
        p += Advance;
    }
    return {last, p};
}

} // namespace

TQVFont LyricTextFont(TPageDrawContext& ctx, const TQVLyric& lyric, const TQVCalcItem& item, TQVColor color) {
    const TQVTextFont role = RoleTextFont(ctx, LyricRole(lyric.ItemType()));
    const float own = lyric.FontSize();
    SetTextFontSize(ctx, own != 0 ? own : role.Size, ItemScale(item));
    ctx.Font.Name = !lyric.Text.empty() ? lyric.Text : role.Name;
    return StyledTextFont(ctx, lyric.Data().U8(LyricRec::FontStyle), color);
}

TQVTextLines EditedLyricLines(TPageDrawContext& ctx, const TQVLyric& lyric, const TQVCalcItem& item,
                              const TQVPixelRect& box) {
    TQVTextLines t;
    t.Font = LyricTextFont(ctx, lyric, item, lyric.Data().U32(LyricRec::Color));
    t.Font.Quality = TQVFontQuality::Antialiased;
    TQVCanvas& g = ctx.G();
    g.SetFont(t.Font);
    t.Pad = g.EmPixels(t.Font) / 6;
    t.LineHeight = RoundPx(g.MeasureString("A").Height());
    const int correction = -RoundPx(g.MeasureCharacterRange("A", 0, 1).Left);
    t.Top = box.Top;
    const int align = LyricAlign(lyric);
    for (const std::string& line : lyric.Lines) {
        t.Lines.push_back(line);
        t.LineX.push_back(LyricLineLeft(box, LyricRangeWidth(g, t.Font, line), align) + correction);
    }
    return t;
}

int TQVTextLines::LineLength(int line) const {
    if (line < 0 || line >= static_cast<int>(Lines.size())) return 0;
    return CodePointCount(Lines[static_cast<size_t>(line)]);
}

double TQVTextLines::CharX(TQVCanvas& g, int line, int column) const {
    if (line < 0 || line >= static_cast<int>(Lines.size())) return 0;
    const std::string prefix = CodePoints(Lines[static_cast<size_t>(line)], 0, column);
    const double x = LineX[static_cast<size_t>(line)] + Pad;
    if (!RoundedAdvance) return x + LyricRangeWidth(g, Font, prefix);
    g.SetFont(Font);
    return x + RoundPx(g.MeasureString(prefix + "A").Width()) - RoundPx(g.MeasureString("A").Width());
}

void DrawLyric(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* lyric = dynamic_cast<const TQVLyric*>(item.Item);
    if (!lyric || !StaffGuard(ctx, item)) return;
    const uint8_t type = lyric->ItemType();
    // An instrument name of a part that shows none of its rows here.
    if (type == itPartName && item.Row->SystemPart && (item.Row->SystemPart->Flags & 1)) return;
    const bool edited = ctx.Window && ctx.Window->TextEditItem() == lyric;
    const bool hidden = (lyric->GetViewFlags(ctx.ViewStyle) & 0x80) != 0;
    const uint8_t layout = lyric->Data().U8(LyricRec::ViewFlags);

    if (!hidden || ShowsHidden(ctx)) {
        TLyricText t(ctx, *lyric, edited, LyricColor(ctx, *lyric, item));
        t.Font = LyricTextFont(ctx, *lyric, item, t.Color);
        if (edited) t.Font.Quality = TQVFontQuality::Antialiased;
        TQVCanvas& g = ctx.G();
        g.Save();
        g.SetFont(t.Font);
        t.Advance = RoundPx(g.MeasureString("A").Height());
        t.Correction = -RoundPx(g.MeasureCharacterRange("A", 0, 1).Left);

        if (type == itLyric && (layout & 1)) {
            const TQVPixelRect hyphen = MovedItemRect(ctx, item);
            t.Text("-", hyphen.Left + t.Correction, hyphen.Top, t.Color);
        }
        TQVPixelRect box = CalcItemRectPx(ctx, item, item.Rect2);
        OffsetByAnchor(item, box);
        const auto [last, p] = t.Draw(box);
        if (lyric->Data().U16(LyricRec::Extender) != 0 || (DragCode(item) == 2 && item.Offset.X > 0)) {
            g.SetPen(t.Color, ctx.Px1);
            const double y = p - ctx.Px3;
            g.Line(box.Left + last, y, box.Right - ctx.Px1, y);
        }
        g.Restore();
    }
    if (!edited && IsItemSelected(ctx, item)) {
        TQVPixelRect r = CalcItemRectPx(ctx, item);
        OffsetByAnchor(item, r);
        if (type == itPartName && (item.Flags & CalcFlag::Ledger)) DrawBlueMarks(ctx, r.Left, r.Top);
        DrawHandle(ctx, r.Right, (r.Top + r.Bottom) / 2);
    }
}

} // namespace qv
