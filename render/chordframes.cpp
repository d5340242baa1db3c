// Chord frames: the grid of strings and frets, the nut or the number of the
// first fret, a dot on every fretted string (joined into a barre where the
// frame asks for one) with its finger number, and a mark per string for an
// open, muted or fingered string; upright, or turned to the left.
#include "layout/layoutrecords.h"
#include "model/chord.h"
#include "model/score.h"
#include "render/drawers.h"
#include "render/itemdrawing.h"

#include <algorithm>

namespace qv {

namespace {

constexpr size_t FrameRole = 12;

struct TFrameString {
    int Finger = 0;
    int Fret = 0;
};

// What the two orientations share: the frame's strings, the unit lengths,
// the fonts and the colour.
struct TFrameDrawing {
    TFrameDrawing(TPageDrawContext& ctx, const TQVFrame& frame) : Ctx(ctx), Frame(frame) {}
    TPageDrawContext& Ctx;
    const TQVFrame& Frame;
    TQVPixelRect Box;
    std::vector<TFrameString> Strings;
    int Frets = 0;
    int FirstFret = 0;
    int H = 0, R = 1, U2 = 2, U4 = 4, U5 = 5, S = 6;
    TQVColor Color = clBlack;
    TQVFont Font;        // string marks and the first fret's number
    TQVFont FingerFont;  // the finger numbers in the dots

    TQVCanvas& G() { return Ctx.G(); }
    int Count() const { return static_cast<int>(Strings.size()); }
    void Fill(int left, int top, int right, int bottom) { G().FillRect(left, top, right, bottom); }
    // A dot or a barre: a filled rounded rectangle, the pen R wide.
    void Dot(int left, int top, int right, int bottom) {
        G().SetPen(Color, R);
        G().SetBrush(Color);
        G().RoundRect(left, top, right, bottom, U4, U4);
    }

    double TextWidth(const std::string& text, const TQVFont& font) { return MeasureStringPx(Ctx, text, font).Width(); }
    double TextHeight(const std::string& text, const TQVFont& font) {
        return MeasureStringPx(Ctx, text, font).Height();
    }
    // A text with its box's top-left at (x, y).
    void Text(const std::string& text, const TQVFont& font, double x, double y) {
        DrawStringAt(Ctx, text, font, x, y);
    }

    // The finger that holds a barre over this string's fret: the first
    // string from the last with the same fret, unless a string with a lower
    // or an open fret comes first.
    int BarreFinger(int fret) const {
        for (int k = Count() - 1; k >= 0; --k) {
            if (Strings[k].Fret == fret) return Strings[k].Finger;
            if (Strings[k].Fret < fret || Strings[k].Fret == 0) break;
        }
        return -1;
    }
    // The last string joined to string j in a barre cell: the following
    // strings with the same fret and finger, up to a lower or open fret.
    int JoinedTo(int j) const {
        int last = j;
        for (int k = j + 1; k < Count(); ++k) {
            if (Strings[k].Fret == Strings[j].Fret && Strings[k].Finger == Strings[j].Finger) last = k;
            else if (Strings[k].Fret < Strings[j].Fret || Strings[k].Fret == 0) break;
        }
        return last;
    }
    bool BarreCell(int fret) const { return Frame.GetFretFlag(fret - 1) != 0; }

    // The mark of a string: "0" open, "X" muted, the finger's digits.
    static std::string Mark(int finger) {
        if (finger == 0) return "0";
        if (finger == 255) return "X";
        if (finger >= 1 && finger <= 5) return std::to_string(finger);
        return "";
    }
    bool FingerNumbers(int finger) const { return U2 > 4 && Ctx.Score->FrameNumber && finger <= 5; }
    std::string FingerText(int finger) const { return finger == 5 ? "T" : std::to_string(finger); }

    void Upright();
    void Turned();
};

void TFrameDrawing::Upright() {
    const int n = Count();
    const std::string firstNumber = std::to_string(FirstFret + 1);
    int x0 = Box.Left + S / 2;
    if (FirstFret != 0) {
        G().SetFont(Font);
        x0 += G().TextWidth(firstNumber);
    }
    int y0 = Box.Top + S + U2;
    const int x1 = x0 + (n - 1) * S;
    if (FirstFret == 0) {
        Fill(x0, y0, x1 + R, y0 + R);
        y0 += U2;
    }
    const int y1 = y0 + Frets * S;
    Fill(x0, y0, x1, y0 + R);
    Fill(x0, y0, x0 + R, y1 + R);
    Fill(x0, y1, x1, y1 + R);
    Fill(x1, y0, x1 + R, y1 + R);
    for (int k = 0; k <= n - 2; ++k) Fill(x0 + k * S, y0, x0 + k * S + R, y1 + R);
    for (int k = 1; k <= Frets - 1; ++k) Fill(x0, y0 + k * S, x1 + R, y0 + k * S + R);

    // The dots.
    for (int j = 0; j < n; ++j) {
        const TFrameString& str = Strings[j];
        if (str.Finger < 1 || str.Finger > 254) continue;
        const int x = x0 + H + j * S, P = y0 + (str.Fret - 1) * S;
        const bool cell = BarreCell(str.Fret);
        if (cell && str.Finger == BarreFinger(str.Fret)) {
            Dot(x - U2, P + U2, x0 + (n - 1) * S + U2, P + U5);
        } else {
            const int x2 = cell ? x0 + H + JoinedTo(j) * S : x;
            Dot(x - U2, P + U2, x2 + U2, P + U5);
        }
        if (FingerNumbers(str.Finger)) {
            const std::string text = FingerText(str.Finger);
            const int th = static_cast<int>(TextHeight(text, FingerFont));
            Text(text, FingerFont, x - TextWidth(text, FingerFont) / 2, P + U5 - R - H - th / 2 - 1);
        }
    }
    // The marks above the grid.
    const int markTop = FirstFret != 0 ? y0 - S - U4 : y0 - 2 * S;
    for (int j = 0; j < n; ++j) {
        const std::string text = Mark(Strings[j].Finger);
        if (!text.empty()) Text(text, Font, x0 + H + j * S - TextWidth(text, Font) / 2, markTop);
    }
    if (FirstFret != 0) Text(firstNumber, Font, Box.Left - Ctx.Px2, y0);
}

void TFrameDrawing::Turned() {
    const int n = Count();
    int y0 = Box.Top + S / 2;
    if (FirstFret != 0) {
        G().SetFont(Font);
        y0 += G().TextHeight("A");
    }
    int x0 = Box.Left + S + U2;
    const int y1 = y0 + (n - 1) * S;
    if (FirstFret == 0) {
        Fill(x0, y0, x0 + R, y1 + R);
        x0 += U2;
    }
    const int x1 = x0 + Frets * S;
    Fill(x0, y0, x0 + R, y1);
    Fill(x0, y0, x1 + R, y0 + R);
    Fill(x0, y1, x1 + R, y1 + R);
    Fill(x1, y0, x1 + R, y1 + R);
    for (int k = 0; k <= n - 2; ++k) Fill(x0, y0 + k * S, x1 + R, y0 + k * S + R);
    for (int k = 1; k <= Frets - 1; ++k) Fill(x0 + k * S, y0, x0 + k * S + R, y1 + R);

    for (int j = 0; j < n; ++j) {
        const TFrameString& str = Strings[j];
        if (str.Finger < 1 || str.Finger > 254) continue;
        const int P = x0 + (str.Fret - 1) * S, y = y0 + H + j * S;
        const bool cell = BarreCell(str.Fret);
        if (cell && str.Finger == BarreFinger(str.Fret)) {
            Dot(P + U2, y - U2, P + U5, y0 + (n - 1) * S + U2);
        } else {
            const int y2 = cell ? y0 + H + JoinedTo(j) * S : y;
            Dot(P + U2, y - U2, P + U5, y2 + U2);
        }
        if (FingerNumbers(str.Finger)) {
            const std::string text = FingerText(str.Finger);
            const int th = static_cast<int>(TextHeight(text, FingerFont));
            Text(text, FingerFont, P + U5 - R - H - TextWidth(text, FingerFont) / 2, y - th / 2 - 1);
        }
    }
    // The marks left of the grid, each on its string.
    const int left = FirstFret != 0 ? x0 - S : x0 - S - U2;
    for (int j = 0; j < n; ++j) {
        const std::string text = Mark(Strings[j].Finger);
        if (!text.empty()) Text(text, Font, left, y0 + H + j * S - TextHeight(text, Font) / 2);
    }
    if (FirstFret != 0) Text(std::to_string(FirstFret + 1), Font, x0, Box.Top);
}

} // namespace

void DrawChordFrame(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* frame = dynamic_cast<const TQVFrame*>(item.Item);
    if (!frame || !StaffGuard(ctx, item)) return;
    TFrameDrawing d(ctx, *frame);
    d.Box = MovedItemRect(ctx, item);
    const bool hidden = (frame->GetViewFlags(ctx.ViewStyle) & 0x80) != 0;
    if (!hidden || ShowsHidden(ctx)) {
        const double scale = ItemScale(item);
        d.H = UnitPx(ctx, 0.5, scale);
        d.R = std::max(UnitPx(ctx, 1, scale), 1);
        d.U2 = UnitPx(ctx, 2, scale);
        d.U4 = UnitPx(ctx, 4, scale);
        d.U5 = UnitPx(ctx, 5, scale);
        d.S = UnitPx(ctx, 6, scale);
        const TQVTextFont role = RoleTextFont(ctx, FrameRole);
        ctx.Font.Name = !frame->Text.empty() ? frame->Text : role.Name;
        SetFontSizeScaled(ctx, 6, 6, scale);

        const TQVColor own = frame->Data().U32(FrameRec::Color);
        d.Color = own;
        if (hidden) {
            d.Color = clSilver;
        } else if (ctx.DataStyle() == TQVDataStyle::dsActiveVoice) {
            const TQVScoreView* w = ctx.Window;
            const bool active = w && (frame->Data().U8(FrameRec::VoiceCode) & 0x0F) == w->FCursorVoice &&
                                RowPartIndex(item) == w->FCursorPart && InCursorPiece(ctx);
            if (!active) d.Color = clGray;
        }
        d.Font = StyledTextFont(ctx, frame->Data().U8(FrameRec::FontStyle), d.Color);
        d.FingerFont = d.Font;
        d.FingerFont.SetStyleBits(0);
        d.FingerFont.Size = ctx.Style() == TQVWindowStyle::wsPrint ? 2 : 2.0 * ctx.ZoomX / 100;
        d.FingerFont.Color = clWhite;

        for (int j = 0; j < frame->StringCount(); ++j) {
            const TQVFrame::TStringEntry e = frame->GetStringEntry(j);
            d.Strings.push_back({e[1], e[2]});
        }
        d.Frets = frame->FretRowCount();
        d.FirstFret = frame->Data().U8(FrameRec::FirstFret);
        TQVCanvas& g = ctx.G();
        g.SetPen(d.Color, 1);
        g.SetBrush(d.Color);
        // The frame is drawn upright unless the score turns it to the left.
        if (ctx.Score->FrameOrientation == TQVFrameOrientation::foLeft) d.Turned();
        else d.Upright();
    }
    if (IsItemSelected(ctx, item)) DrawSelectionCorners(ctx, d.Box);
}

} // namespace qv
