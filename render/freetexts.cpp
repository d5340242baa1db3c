// Free texts (plain, rotated, aligned, or formatted into runs of their own
// fonts, with the selection of in-place editing) and page marks (page
// numbers and dates).
#include "layout/layoutengine.h"
#include "layout/layoutrecords.h"
#include "model/itemtypes.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/text.h"
#include "render/editedtext.h"
#include "render/markdrawers.h"
#include "render/objectdrawers.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace qv {

namespace {

constexpr TQVColor EditSelectionColor = RGBColor(132, 146, 181);

// The byte offset of a character (code point) of a UTF-8 line.
size_t ByteOfChar(const std::string& line, int index) {
    size_t at = 0;
    for (int n = 0; n < index && at < line.size(); ++n) {
        ++at;
        while (at < line.size() && (static_cast<uint8_t>(line[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
}

// The in-place edit selection of a text, as line indexes and characters.
struct TEditSelection {
    bool Editing = false;
    int StartLine = 0, StartChar = 0, EndLine = 0, EndChar = 0;
    bool Empty() const { return StartLine > EndLine || (StartLine == EndLine && StartChar >= EndChar); }
    bool Covers(int line) const { return Editing && !Empty() && StartLine <= line && line <= EndLine; }
    // The selected bytes of a line: [from, to).
    std::pair<size_t, size_t> Range(const std::string& text, int line) const {
        const size_t from = line == StartLine ? ByteOfChar(text, StartChar) : 0;
        const size_t to = line == EndLine ? ByteOfChar(text, EndChar) : text.size();
        return {from, std::max(from, to)};
    }
};

TEditSelection EditSelectionOf(const TPageDrawContext& ctx, const TQVObjectCall& call) {
    TEditSelection s;
    const TQVScoreView* w = ctx.Window;
    if (!w || !call.Item || w->TextEditItem() != call.Element) return s;
    s.Editing = true;
    const TQVScoreView::TTextSelection selection = w->TextSelection();
    s.StartLine = selection.StartLine;
    s.StartChar = selection.StartChar;
    s.EndLine = selection.EndLine;
    s.EndChar = selection.EndChar;
    return s;
}

// The text font of a run without its own: by the text's kind.
size_t RunFontRole(uint8_t textKind) {
    switch (textKind) {
    case 1: return 25;
    case 3: return 26;
    case 4: return 27;
    default: return 0;
    }
}

bool Printing(const TPageDrawContext& ctx) { return ctx.Style() == TQVWindowStyle::wsPrint; }

// A formatted text: each run in its own font at its offset from the text's
// top-left corner, on the plain canvas.
void DrawRuns(TPageDrawContext& ctx, const TQVText& text, const TQVPixelRect& r, const TEditSelection& sel) {
    TQVCanvas& g = ctx.G();
    const uint8_t kind = text.Data().U8(TextRec::TextKind);
    const auto& runs = text.Runs();
    const auto& tokens = text.Tokens();
    for (size_t li = 0; li < runs.size(); ++li) {
        for (const TQVTextRun& run : runs[li]) {
            if (run.Kind != 0 || run.TokenIndex >= tokens.size()) continue;
            const TQVTextToken& token = tokens[run.TokenIndex];
            if (token.Line < 0 || static_cast<size_t>(token.Line) >= text.Lines.size()) continue;
            const std::string& line = text.Lines[static_cast<size_t>(token.Line)];
            const size_t first = std::min(static_cast<size_t>(std::max(token.First, 0)), line.size());
            const size_t end = std::min(static_cast<size_t>(std::max(token.Last + 1, 0)), line.size());
            if (end <= first) continue;

            TQVFont font;
            font.Name = !run.FontName.empty() ? run.FontName : RoleFont(ctx, RunFontRole(kind)).Name;
            int size = run.Size != 0 ? run.Size : 8;
            if (!Printing(ctx)) size = size * ctx.ZoomY / 100;
            ctx.FontSizePt = size;
            font.Size = size;
            font.PixelsPerInch = ctx.Font.PixelsPerInch;
            font.SetStyleBits(run.Style & 0x0F);
            font.Color = static_cast<TQVColor>(run.Color);
            g.SetFont(font);
            double x = r.Left + static_cast<int64_t>(static_cast<int64_t>(run.OffsetX) * ctx.ZoomX * ctx.ObjectScale / 10000) / 8;
            const double y =
                r.Top + static_cast<int64_t>(static_cast<int64_t>(run.OffsetY) * ctx.ZoomY * ctx.ObjectScale / 10000) / 8;
            auto piece = [&](size_t from, size_t to, bool selected) {
                if (to <= from) return;
                const std::string part = line.substr(from, to - from);
                TQVFont f = font;
                if (selected) {
                    f.Color = clWhite;
                    g.SetBrush(EditSelectionColor);
                } else {
                    g.SetBrush(clWhite, TQVBrushStyle::Clear);
                }
                DrawTextRun(ctx, part, f, x, y);
                g.SetFont(f);
                x += g.TextWidth(part);
            };
            const int lineIndex = token.Line;
            if (sel.Covers(lineIndex)) {
                const auto [from, to] = sel.Range(line, lineIndex);
                piece(first, std::min(end, from), false);
                piece(std::max(first, from), std::min(end, to), true);
                piece(std::max(first, to), end, false);
            } else {
                piece(first, end, false);
            }
        }
    }
    g.SetBrush(clWhite, TQVBrushStyle::Clear);
}

// A plain text: one font, lines aligned in the rectangle, turned by its
// angle unless it is being edited.
// The left of a line's string in the text's box: aligned by the line's
// width (1 centred, 2 right), rounded to whole pixels or not.
double TextAlignOffset(const TQVText& text, const TQVPixelRect& r, double w, bool rounded) {
    const int align = (text.Data().U8(TextRec::DrawFlags) >> 4) & 3;
    const int boxWidth = r.Right - r.Left;
    if (align == 1) return rounded ? RoundPx((boxWidth - w) / 2) : (boxWidth - w) * 0.5;
    if (align == 2) return rounded ? RoundPx(boxWidth - w) : boxWidth - w;
    return 0;
}

void DrawPlainText(TPageDrawContext& ctx, const TQVText& text, const TQVPixelRect& r, const TEditSelection& sel) {
    const TQVRecord& d = text.Data();
    const TQVFont font = PlainTextFont(ctx, text, sel.Editing);

    TQVCanvas& g = ctx.G();
    g.SetFont(font);
    const double lineHeightA = g.MeasureString("A").Height();
    const int h = RoundPx(lineHeightA);
    const int dA = -RoundPx(g.MeasureCharacterRange("A", 0, 1).Left);
    auto alignOffset = [&](double w, bool rounded) { return TextAlignOffset(text, r, w, rounded); };
    const int angle = d.U16(TextRec::Angle) % 360;

    if (angle != 0 && !sel.Editing) {
        const double a = angle * M_PI / 180, s = std::sin(a), c = std::cos(a);
        double W = 0, H = 0;
        for (const std::string& line : text.Lines) {
            W = std::max<double>(W, RoundPx(g.LineWidth(line)));
            H += RoundPx(g.MeasureString(line + "A").Height());
        }
        // The turned block stays inside the rectangle.
        double ox, oy;
        if (angle <= 90) ox = 0, oy = s * W;
        else if (angle <= 180) ox = -c * W, oy = s * W - c * H;
        else if (angle <= 270) ox = -(c * W + s * H), oy = -c * H;
        else ox = -s * H, oy = 0;
        double y = r.Top;
        for (const std::string& line : text.Lines) {
            const TQVPointF q = RotateItemPointF(c, s, {alignOffset(g.LineWidth(line), false), y - r.Top});
            g.Save();
            g.TranslateTransform(r.Left + RoundPx(q.X + ox), r.Top + RoundPx(q.Y + oy));
            g.RotateTransform(-angle);
            DrawStringAt(ctx, line, font, 0, 0);
            g.Restore();
            y += RoundPx(g.MeasureString(line + "A").Height());
        }
        return;
    }

    double y = r.Top;
    for (size_t li = 0; li < text.Lines.size(); ++li) {
        const std::string& line = text.Lines[li];
        double x = r.Left + alignOffset(g.LineWidth(line), true) + dA;
        if (sel.Covers(static_cast<int>(li))) {
            const auto [from, to] = sel.Range(line, static_cast<int>(li));
            auto advance = [&](const std::string& piece) {
                return RoundPx(g.MeasureString(piece + "A").Width()) - RoundPx(g.MeasureString("A").Width());
            };
            const std::string before = line.substr(0, std::min(from, line.size()));
            const std::string selected = line.substr(std::min(from, line.size()), to - from);
            const std::string after = line.substr(std::min(to, line.size()));
            if (!before.empty()) {
                DrawStringAt(ctx, before, font, x, y);
                x += advance(before);
            }
            if (!selected.empty()) {
                const TQVRectF range = g.MeasureCharacterRange(selected, 0, static_cast<int>(selected.size()));
                g.SetBrush(EditSelectionColor);
                g.FillRect(x + range.Left, y, x + range.Right, y + range.Height());
                TQVFont white = font;
                white.Color = clWhite;
                DrawStringAt(ctx, selected, white, x, y);
                x += advance(selected);
            }
            if (!after.empty()) DrawStringAt(ctx, after, font, x, y);
        } else {
            DrawStringAt(ctx, line, font, x, y);
        }
        y += h;
    }
}

} // namespace

TQVFont PlainTextFont(TPageDrawContext& ctx, const TQVText& text, bool editing) {
    const TQVRecord& d = text.Data();
    const float stored = text.FontSize();
    if (stored != 0) ctx.FontSizePt = Printing(ctx) ? stored : stored * ctx.ZoomY / 100.0;
    else ctx.FontSizePt = Printing(ctx) ? 8 : 8 * ctx.ZoomY / 100;
    const uint8_t style = d.U8(TextRec::FontStyle);
    TQVFont font;
    font.Name = !text.FontName.empty() ? text.FontName : RoleFont(ctx, 0).Name;
    font.Size = ctx.FontSizePt;
    font.PixelsPerInch = ctx.Font.PixelsPerInch;
    font.SetStyleBits(style & 0x0F);
    font.Color = d.U32(TextRec::Color);
    if ((style & 0x10) || editing) font.Quality = TQVFontQuality::Antialiased;
    ctx.FontStyleBits = style & 0x0F;
    return font;
}

TQVTextLines EditedTextLines(TPageDrawContext& ctx, const TQVText& text, const TQVPixelRect& box) {
    TQVTextLines t;
    t.Font = PlainTextFont(ctx, text, true);
    t.RoundedAdvance = true;
    TQVCanvas& g = ctx.G();
    g.SetFont(t.Font);
    t.Pad = g.EmPixels(t.Font) / 6;
    t.LineHeight = RoundPx(g.MeasureString("A").Height());
    const int dA = -RoundPx(g.MeasureCharacterRange("A", 0, 1).Left);
    t.Top = box.Top;
    for (const std::string& line : text.Lines) {
        t.Lines.push_back(line);
        t.LineX.push_back(box.Left + TextAlignOffset(text, box, g.LineWidth(line), true) + dA);
    }
    ctx.FontStyleBits = 0;
    return t;
}

// Whether the page drawn is a title page of its view (its page flag bit 4):
// the score's in the score views, the active part's in the part views.
bool OnTitlePage(const TPageDrawContext& ctx) {
    const TQVViewStyle vs = ctx.Score->ViewStyle();
    if (vs == TQVViewStyle::vsComposition || vs == TQVViewStyle::vsPiece)
        return (ctx.Score->GetPageFlag(ctx.PageIndex) & 0x10) != 0;
    if (IsPartViewStyle(vs)) {
        const TQVPart* part = ctx.Score->GetActivePart();
        return part && (part->GetPageFlags(ctx.PageIndex) & 0x10);
    }
    return false;
}

void DrawTextObject(TPageDrawContext& ctx, const TQVObjectCall& call) {
    auto* text = dynamic_cast<TQVText*>(call.Element);
    if (!text) return;
    const TQVRecord& d = text->Data();
    if (SkippedInPass(call, d.U8(TextRec::DrawFlags) & 1)) return;
    // A title page hides the free texts of every page (a running title), as
    // it hides the page numbers; titles, creators and footers stay.
    if (call.Item && !call.InMeasure && d.U16(TextRec::Page) == 0 && d.U8(TextRec::TextKind) == 0 &&
        OnTitlePage(ctx))
        return;
    TQVPixelRect r;
    if (call.Item && call.InMeasure) {
        r = CalcItemRectPx(ctx, *call.Item);
    } else if (call.Item) {
        r = PageObjectRect(ctx, call.Item, call.Item->Rect);
        if (IsObjectSelected(ctx, *call.Item)) FillSelection(ctx, r);
    } else {
        // A text of a user symbol: its own place and size.
        const int x = text->GetX(ctx.ViewStyle), y = text->GetY(ctx.ViewStyle);
        r = PageObjectRect(ctx, nullptr, {x, y, x + d.U16(TextRec::Width), y + d.U16(TextRec::Height)});
    }
    ApplyObjectDrag(call.Item, r);
    OffsetObject(call, r);
    const TEditSelection sel = EditSelectionOf(ctx, call);
    if (text->HasRuns()) DrawRuns(ctx, *text, r, sel);
    else DrawPlainText(ctx, *text, r, sel);
    ctx.FontStyleBits = 0;
    if (!sel.Editing && ObjectSelected(ctx, call)) DrawResizeCorners(ctx, r);
}

void DrawPageMarkObject(TPageDrawContext& ctx, const TQVObjectCall& call) {
    auto* mark = dynamic_cast<TQVPageMark*>(call.Element);
    if (!mark || !call.Item) return;
    TQVCalcItem& item = *call.Item;
    const TQVRecord& d = mark->Data();
    // Bit 0 of the flags asks for the page total and puts the mark behind
    // the music alike.
    if (SkippedInPass(call, d.U8(PageMarkRec::MarkFlags) & 1)) return;
    TQVPixelRect r = call.InMeasure ? CalcItemRectPx(ctx, item) : ScaleRectPx(ctx, item.Rect);
    if (!call.InMeasure && IsObjectSelected(ctx, item)) FillSelection(ctx, r);
    if (DragCode(item) == 1) {
        // Facing pages mirror the mark: it moves the other way on a page
        // of the other side than the cursor's.
        int dx = item.Offset.X;
        const TQVPage* page = ctx.Score->GetViewPage(0);
        const TQVCalcPage* owner = PageOf(item);
        if (page && page->Turn() && owner && ctx.Window) {
            const bool ownerOdd = owner->PageIndex % 2 == 1, cursorOdd = ctx.Window->FCursorPage % 2 != 0;
            if ((!page->TurnFirst() && ownerOdd && !cursorOdd) || (page->TurnFirst() && !ownerOdd && cursorOdd)) dx = -dx;
        }
        r = {r.Left + dx, r.Top + item.Offset.Y, r.Right + dx, r.Bottom + item.Offset.Y};
    }
    OffsetObject(call, r);

    // A title page hides the page marks of its view.
    const bool shown = !OnTitlePage(ctx);
    if (d.U8(PageMarkRec::MarkKind) == 0) {
        const auto* engine = dynamic_cast<const TQVLayoutEngine*>(ctx.Score->LayoutDriver());
        const int pages = engine ? engine->FCalcPageCount : 0;
        item.Text = mark->PageNumberText(ctx.PageRec ? ctx.PageRec->PageIndex : ctx.PageIndex, pages);
    } else if (item.Text.empty()) {
        // A date mark shows the time of its layout; one not laid out yet
        // the time of its drawing.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        item.Text = mark->DateText(local);
    }
    if (shown && !item.Text.empty()) {
        const TQVTextFont role = RoleFont(ctx, 0);
        ctx.Font.Name = mark->FontName.empty() ? role.Name : mark->FontName;
        const int size = d.U8(PageMarkRec::FontSize);
        ctx.FontSizePt = Printing(ctx) ? size : size * ctx.ZoomY / 100;
        ctx.Font.Size = RoundPx(ctx.FontSizePt);
        const uint8_t style = d.U8(PageMarkRec::FontStyle);
        const TQVFont font = MarkTextFont(ctx, style, d.U32(PageMarkRec::Color));
        const TQVRectF box = MeasureStringPx(ctx, item.Text, font);
        DrawStringAt(ctx, item.Text, font, (r.Left + r.Right - box.Width()) / 2, (r.Top + r.Bottom - box.Height()) / 2);
    }
    if (IsObjectSelected(ctx, item)) DrawSelectionCorners(ctx, r);
}

} // namespace qv
