// A chord frame placed on a page: the guitar diagram of strings and frets
// with finger dots, barres, open and muted string marks and the first fret
// as a roman numeral, drawn on the plain canvas with the nut at the top
// (strings upright) or at the left (strings across).
#include "layout/layoutrecords.h"
#include "model/chord.h"
#include "model/part.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/staff.h"
#include "render/markdrawers.h"
#include "render/objectdrawers.h"

#include <algorithm>

namespace qv {

namespace {

constexpr size_t FrameFont = 12;
// Finger bytes of a string entry.
constexpr int OpenString = 0;
constexpr int MutedString = 255;
constexpr int Thumb = 5;

struct TFrameUnits {
    int h, u1, u2, u4, u5, u6;
};

// The string entry's finger and cell.
int FingerOf(const TQVFrame& frame, int string) { return frame.GetStringEntry(string)[1]; }
int CellOf(const TQVFrame& frame, int string) { return frame.GetStringEntry(string)[2]; }

// The text over a string: "0" open, "X" muted, the finger's digit.
std::string StringMarkText(int finger) {
    if (finger == OpenString) return "0";
    if (finger == MutedString) return "X";
    if (finger >= 1 && finger <= 5) return std::string(1, static_cast<char>('0' + finger));
    return "";
}

// The far end of the dot of string i: a barre cell reaches on to the
// furthest string at the same cell with the same finger.
int DotEnd(const TQVFrame& frame, int i, int strings, int m, int step) {
    const int cell = CellOf(frame, i), finger = FingerOf(frame, i);
    int e = m;
    if (cell < 1 || !frame.GetFretFlag(cell - 1)) return e;
    for (int j = i + 1; j < strings; ++j) {
        const int c = CellOf(frame, j);
        if (c < cell || c == 0) break;
        if (c == cell && FingerOf(frame, j) == finger) e = m + (j - i) * step;
    }
    return e;
}

// Whether string i starts a barre to the last string: the first string at
// its cell searched from the last one down has its finger.
bool BarreToLast(const TQVFrame& frame, int i, int strings) {
    const int cell = CellOf(frame, i);
    if (cell < 1 || !frame.GetFretFlag(cell - 1)) return false;
    for (int j = strings - 1; j >= i; --j) {
        const int c = CellOf(frame, j);
        if (c == cell) return FingerOf(frame, j) == FingerOf(frame, i);
        if (c < cell) return false;
    }
    return false;
}

} // namespace

void DrawPageChordFrame(TPageDrawContext& ctx, const TQVObjectCall& call) {
    const auto* frame = dynamic_cast<const TQVFrame*>(call.Element);
    // The frame record keeps no background bit: a chord frame on a page is
    // drawn in front of the music.
    if (!frame || !call.Item || SkippedInPass(call, false)) return;
    const TQVCalcItem& item = *call.Item;
    TQVPixelRect r = call.InMeasure ? CalcItemRectPx(ctx, item) : ScaleRectPx(ctx, item.Rect);
    if (DragCode(item) == 1) r = {r.Left + item.Offset.X, r.Top + item.Offset.Y, r.Right + item.Offset.X, r.Bottom + item.Offset.Y};
    if (DragCode(item) == 6) r.Right += item.Offset.X, r.Bottom += item.Offset.Y;
    OffsetObject(call, r);

    const double s = item.SizePercent;
    const bool scaled = s != 0 && s != 100;
    TFrameUnits u;
    if (scaled) {
        u.h = RoundPx(ctx.ZoomX * s / 20000);
        u.u1 = RoundPx(1 * ctx.ZoomX * s / 10000);
        u.u2 = RoundPx(2 * ctx.ZoomX * s / 10000);
        u.u4 = RoundPx(4 * ctx.ZoomX * s / 10000);
        u.u5 = RoundPx(5 * ctx.ZoomX * s / 10000);
        u.u6 = RoundPx(6 * ctx.ZoomX * s / 10000);
    } else {
        u = {ctx.PxHalf, ctx.Px1, ctx.Px2, ctx.Px4, ctx.Px5, ctx.Px6};
    }
    if (u.u1 == 0) u.u1 = 1;
    const double size = s == 0 ? 100 : s;
    auto setFrameFont = [&] {
        ctx.Font.Name = frame->Text.empty() ? RoleFont(ctx, FrameFont).Name : frame->Text;
        SetFontSize6(ctx, size);
    };
    setFrameFont();

    // The colour: grey outside the cursor's voice, part and piece in an
    // active-voice view.
    TQVColor c = frame->Data().U32(FrameRec::Color);
    if (ctx.DataStyle() == TQVDataStyle::dsActiveVoice && item.Row) {
        const bool voice = ctx.Window && (frame->Data().U8(FrameRec::VoiceCode) & 0x0F) == ctx.Window->FCursorVoice;
        if (!voice || !InCursorPart(ctx, item)) c = clGray;
    }
    TQVCanvas& g = ctx.G();
    g.SetPen(c, 1);
    g.SetBrush(c);
    ctx.Font.Color = c;
    auto textFont = [&](bool bold, TQVColor color) {
        TQVFont f = TextFont(ctx, bold ? 1 : 0, color);
        f.Size = ctx.Font.Size;
        return f;
    };
    auto textOut = [&](double x, double y, const std::string& text, const TQVFont& f) {
        g.SetFont(f);
        g.TextOut(x, y, text);
    };
    auto textWidth = [&](const std::string& text, const TQVFont& f) {
        g.SetFont(f);
        return g.TextWidth(text);
    };
    auto textHeight = [&](const std::string& text, const TQVFont& f) {
        g.SetFont(f);
        return g.TextHeight(text);
    };

    const int V = std::max<int>(frame->StringCount(), 0);
    const int F = std::max<int>(frame->FretRowCount(), 0);
    const int p = frame->Data().U8(FrameRec::FirstFret);
    const std::string firstFret = IntToRoman(p + 1);
    // The orientations at the bottom and at the right are drawn as those at
    // the top and at the left.
    const bool upright =
        ctx.Score->FrameOrientation == TQVFrameOrientation::foTop || ctx.Score->FrameOrientation == TQVFrameOrientation::foBottom;
    TQVFont plain = textFont(false, c);

    // The finger number inside a dot at (cx, cy): white, bold, 2 points.
    auto fingerNumber = [&](int finger, int cx, int cy) {
        if (u.u2 <= 4 || !ctx.Score->FrameNumber || finger > 5) return;
        const double points = ctx.Style() == TQVWindowStyle::wsPrint ? RoundPx(2 * size / 100)
                              : scaled                              ? 2.0 * ctx.ZoomX * s / 10000
                                                                    : ctx.ZoomX * 2.0 / 100;
        TQVFont white = plain;
        white.Size = RoundPx(points);
        white.Bold = true;
        white.Color = clWhite;
        g.SetBrush(c, TQVBrushStyle::Clear);
        const std::string text = finger == Thumb ? "T" : std::string(1, static_cast<char>('0' + finger));
        textOut(cx - textWidth(text, white) / 2, cy - textHeight(text, white) / 2 - 1, text, white);
        g.SetBrush(c);
        setFrameFont();
        plain = textFont(false, c);
    };

    if (upright) {
        int x0 = r.Left + u.u6 / 2 + (p != 0 ? textWidth(firstFret, plain) : 0);
        int y0 = r.Top + u.u6 + u.u2;
        const int xR = x0 + u.u6 * (V - 1);
        if (p == 0) {
            g.FillRect(x0, y0, xR + u.u1, y0 + u.u1);
            y0 += u.u2;
        }
        const int yB = y0 + u.u6 * F;
        g.FillRect(x0, y0, xR, y0 + u.u1);
        g.FillRect(x0, y0, x0 + u.u1, yB + u.u1);
        g.FillRect(x0, yB, xR, yB + u.u1);
        g.FillRect(xR, y0, xR + u.u1, yB + u.u1);
        for (int i = 0; i <= V - 2; ++i) g.FillRect(x0 + i * u.u6, y0, x0 + i * u.u6 + u.u1, yB + u.u1);
        for (int j = 1; j <= F - 1; ++j) g.FillRect(x0, y0 + j * u.u6, xR + u.u1, y0 + j * u.u6 + u.u1);
        g.SetPen(c, u.u1);
        for (int i = 0; i < V; ++i) {
            const int f = FingerOf(*frame, i);
            if (f < 1 || f > 254) continue;
            const int m = x0 + u.h + i * u.u6;
            const int l = y0 + (CellOf(*frame, i) - 1) * u.u6;
            if (BarreToLast(*frame, i, V)) {
                g.RoundRect(m - u.u2, l + u.u2, x0 + u.u6 * (V - 1) + u.u2, l + u.u5, u.u4, u.u4);
            } else {
                const int e = DotEnd(*frame, i, V, m, u.u6);
                g.RoundRect(m - u.u2, l + u.u2, e + u.u2, l + u.u5, u.u4, u.u4);
            }
            fingerNumber(f, m, l + u.u5 - u.u1 - u.h);
        }
        g.SetBrush(c, TQVBrushStyle::Clear);
        const int y = y0 - u.u6 - (p == 0 ? u.u6 : u.u4);
        for (int i = 0; i < V; ++i) {
            const std::string text = StringMarkText(FingerOf(*frame, i));
            if (text.empty()) continue;
            const int m = x0 + u.h + i * u.u6;
            textOut(m - textWidth(text, plain) / 2, y, text, plain);
        }
        if (p != 0) textOut(r.Left, y0, firstFret, plain);
    } else {
        int y0 = r.Top + u.u6 / 2 + (p != 0 ? textHeight("A", plain) : 0);
        int x0 = r.Left + u.u6 + u.u2;
        const int yB = y0 + u.u6 * (V - 1);
        if (p == 0) {
            g.FillRect(x0, y0, x0 + u.u1, yB + u.u1);
            x0 += u.u2;
        }
        const int xR = x0 + u.u6 * F;
        g.FillRect(x0, y0, x0 + u.u1, yB);
        g.FillRect(x0, y0, xR + u.u1, y0 + u.u1);
        g.FillRect(x0, yB, xR + u.u1, yB + u.u1);
        g.FillRect(xR, y0, xR + u.u1, yB + u.u1);
        for (int i = 0; i <= V - 2; ++i) g.FillRect(x0, y0 + i * u.u6, xR + u.u1, y0 + i * u.u6 + u.u1);
        for (int j = 1; j <= F - 1; ++j) g.FillRect(x0 + j * u.u6, y0, x0 + j * u.u6 + u.u1, yB + u.u1);
        g.SetPen(c, u.u1);
        for (int i = 0; i < V; ++i) {
            const int f = FingerOf(*frame, i);
            if (f < 1 || f > 254) continue;
            const int l = y0 + u.h + i * u.u6;
            const int m = x0 + (CellOf(*frame, i) - 1) * u.u6;
            if (BarreToLast(*frame, i, V)) {
                g.RoundRect(m + u.u2, l - u.u2, m + u.u5, y0 + u.u6 * (V - 1) + u.u2, u.u4, u.u4);
            } else {
                const int e = DotEnd(*frame, i, V, l, u.u6);
                g.RoundRect(m + u.u2, l - u.u2, m + u.u5, e + u.u2, u.u4, u.u4);
            }
            fingerNumber(f, m + u.u5 - u.u1 - u.h, l);
        }
        g.SetBrush(c, TQVBrushStyle::Clear);
        const int x = p != 0 ? x0 - u.u6 : x0 - u.u6 - u.u2;
        for (int i = 0; i < V; ++i) {
            const std::string text = StringMarkText(FingerOf(*frame, i));
            if (text.empty()) continue;
            const int l = y0 + u.h + i * u.u6;
            textOut(x, l - textHeight(text, plain) / 2, text, plain);
        }
        if (p != 0) textOut(x0, r.Top, firstFret, plain);
    }
    if (IsObjectSelected(ctx, item)) {
        DrawSelectionCorners(ctx, r);
        DrawHandle(ctx, r.Right, r.Bottom);
    }
}

} // namespace qv
