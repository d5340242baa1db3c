// Where the characters of the edited text stand: measuring an edited lyric
// or text, the text caret, the hit test of a mouse point on the text, and
// the cursor placement of a click elsewhere.
//
// Measuring, caret and hit test go through the same line placement as the
// drawing of lyrics and texts (render/editedtext.h), so the caret stands
// between the drawn characters and a click finds the character drawn there.
#include "scorewindow/window.h"

#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/voice.h"
#include "render/editedtext.h"
#include "render/objectdrawers.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr double Degrees = 3.14159265358979323846 / 180;

// The layout item of the edited score item, found again after a layout.
TQVCalcItem* EditedCalcItem(TQVWindow& window) {
    TQVItem* item = window.TextEditItem();
    TQVScore* score = window.Score();
    if (!item || !score) return nullptr;
    if (!window.FTextEditCalcItem || window.FTextEditCalcItem->Item != item)
        window.FTextEditCalcItem = score->FindCalcItem(item, -1);
    return window.FTextEditCalcItem;
}

// A context for placing text at the window's zoom, measuring on a canvas.
TPageDrawContext TextContext(TQVWindow& window, TQVCanvas& canvas) {
    TPageDrawContext ctx;
    ctx.Window = &window;
    ctx.Score = window.Score();
    ctx.ZoomX = ctx.ZoomY = window.Zoom();
    InitPageContext(ctx);
    ctx.Canvas = ctx.Graphics = &canvas;
    return ctx;
}

// The box an edited lyric or text is drawn in, in page pixels.
TQVPixelRect EditedTextBox(const TQVWindow& window, const TQVCalcItem& item, bool lyric) {
    TQVPixelRect r = window.CalcItemRect(item, lyric ? item.Rect2 : item.Rect, false);
    if (lyric)
        OffsetByAnchor(item, r);
    else
        ApplyObjectDrag(&item, r);
    return r;
}

// The lines of the edited lyric or text placed as drawn in a page box; false
// for any other item.
bool PlaceEditedLines(TPageDrawContext& ctx, const TQVCalcItem& item, const TQVPixelRect& box,
                      TQVTextLines& out) {
    if (auto* lyric = dynamic_cast<const TQVLyric*>(item.Item); lyric && IsLyricType(lyric->ItemType())) {
        out = EditedLyricLines(ctx, *lyric, item, box);
        return true;
    }
    if (auto* text = dynamic_cast<const TQVText*>(item.Item)) {
        out = EditedTextLines(ctx, *text, box);
        return true;
    }
    return false;
}

// The scale in percent the cursor's piece, else the score, gives.
double ScalePercent(const TQVWindow& window, const TQVScore& score) {
    const TQVPiece* piece = window.GetCurrentPiece();
    double k = piece ? piece->Scale() : 0;
    if (k == 0) k = score.Scale();
    return k == 0 ? 100 : k;
}

int RoundInt(double v) {
    return static_cast<int>(std::lround(v));
}

} // namespace

// --- measuring ----------------------------------------------------------------------------

void TQVWindow::MeasureTextItem(TQVCalcItem* item, bool rotated, bool measure) {
    if (!item) return;
    auto invalidate = [this](const TQVCalcItem& c) {
        InvalidateClientRect(InflateRepaintRect(CalcItemRect(c, c.Rect, true)));
    };
    if (!measure) {
        invalidate(*item);
        return;
    }
    TQVScore* score = Score();
    if (!score) return;
    if (TQVCalcItem* edited = EditedCalcItem(*this)) invalidate(*edited);
    auto* lyric = dynamic_cast<TQVLyric*>(item->Item);
    if (lyric && !IsLyricType(lyric->ItemType())) lyric = nullptr;
    auto* text = lyric ? nullptr : dynamic_cast<TQVText*>(item->Item);
    if (!lyric && !text) return;

    // One pixel of the measurement is one eighth of a unit: the fonts at
    // eight times their size on a canvas of 96 pixels per inch.
    TQVCanvas canvas(96);
    TPageDrawContext ctx;
    ctx.Score = score;
    ctx.ZoomX = ctx.ZoomY = 800;
    ctx.Font.PixelsPerInch = 96;
    ctx.Canvas = ctx.Graphics = &canvas;
    const TQVFont font =
        lyric ? LyricTextFont(ctx, *lyric, *item, clBlack) : PlainTextFont(ctx, *text, false);
    canvas.SetFont(font);
    // Each line is measured with an "A" behind it, so that trailing spaces
    // count; the width of "A" alone is taken off again.
    const TQVWideStringList& lines = lyric ? lyric->Lines : text->Lines;
    int widest = 0, h = 0;
    for (const std::string& line : lines) {
        const TQVRectF box = canvas.MeasureString(line + "A");
        widest = std::max(widest, RoundPx(box.Width()));
        h += RoundPx(box.Height());
    }
    const int w = std::max(64, widest - RoundPx(canvas.MeasureString("A").Width()));
    if (h == 0) h = 128;

    const uint16_t angle = lyric ? lyric->Data().U16(LyricRec::Rotation) : text->Data().U16(TextRec::Angle);
    TQVCalcRect r;
    if (lyric) {
        const double k = ScalePercent(*this, *score);
        const TQVViewStyle view = score->ViewStyle();
        const int x = RoundInt(lyric->GetOffsetX(view) * k / 100);
        // An upright text keeps the height the layout gave it: a syllable
        // stays on its verse's line, which the layout lowers below what
        // stands under the staff.
        r.Top = angle % 360 == 0 ? item->Rect.Top : RoundInt(lyric->GetOffsetY(view) * k / 100);
        const int nibble = lyric->Data().U8(LyricRec::Nibbles) >> 4;
        switch (lyric->ItemType()) {
        case itLyric:
            r.Left = nibble == 1 ? x : nibble == 2 ? x - w : x - w / 2;
            break;
        case itExpression:
            r.Left = nibble == 2 ? x - w / 2 : nibble == 3 ? x - w : x;
            break;
        default:
            r.Left = nibble == 1 ? 0 : nibble == 2 ? -w / 2 : nibble == 3 ? -w - score->LyricBlockGap : x;
            break;
        }
        // An extender's box ends where the layout put it, at its end tick.
        const bool extender = lyric->ItemType() != itPartName && lyric->Data().U16(LyricRec::Extender) != 0;
        r.Right = extender ? item->Rect.Right : r.Left + w;
    } else {
        const TQVViewStyle view = score->GetEffectiveViewStyle();
        r.Left = text->GetX(view);
        r.Top = text->GetY(view);
        r.Right = r.Left + w;
    }
    r.Bottom = r.Top + h;

    const bool turned = rotated && angle % 360 != 0;
    if (turned) {
        // The bounding box of the w by h box turned about its top-left corner.
        FTextCos = std::cos(angle * Degrees);
        FTextSin = std::sin(angle * Degrees);
        const int left = r.Left, top = r.Top;
        r = {left, top, left, top};
        for (const QPoint corner : {QPoint(0, h), QPoint(w, 0), QPoint(w, h)}) {
            const QPoint p = RotatePoint(corner) + QPoint(left, top);
            r.Left = std::min(r.Left, p.x());
            r.Top = std::min(r.Top, p.y());
            r.Right = std::max(r.Right, p.x());
            r.Bottom = std::max(r.Bottom, p.y());
        }
    }
    const uint16_t storedW = turned ? 0 : static_cast<uint16_t>(std::clamp(w, 0, 0xFFFF));
    const uint16_t storedH = turned ? 0 : static_cast<uint16_t>(std::clamp(h, 0, 0xFFFF));
    if (lyric) {
        lyric->Data().SetU16(LyricRec::WidthCache, storedW);
        lyric->Data().SetU16(LyricRec::HeightCache, storedH);
        item->Rect = r;
        item->Rect2 = r;
    } else {
        text->Data().SetU16(TextRec::Width, storedW);
        text->Data().SetU16(TextRec::Height, storedH);
        // A text anchored on the page keeps its box starting at, centred on
        // or ending at its anchor.
        switch (text->Data().U8(TextRec::Placement) >> 4) {
        case 1:
            r.Left = 0, r.Right = storedW;
            break;
        case 2:
            r.Left = -(storedW / 2), r.Right = storedW >> 1;
            break;
        case 3:
            r.Left = -storedW, r.Right = 0;
            break;
        default:
            break;
        }
        item->Rect = r;
    }
    invalidate(*item);
}

// --- the text caret -----------------------------------------------------------------------

bool TQVWindow::GetTextCaretGeometry(int& x, int& top, int& bottom) {
    TQVCalcItem* item = EditedCalcItem(*this);
    if (!item) return false;
    const bool lyric = dynamic_cast<const TQVLyric*>(item->Item) != nullptr;
    TQVCanvas canvas(FPixelsPerInch);
    TPageDrawContext ctx = TextContext(*this, canvas);
    TQVTextLines lines;
    if (!PlaceEditedLines(ctx, *item, EditedTextBox(*this, *item, lyric), lines) || lines.Lines.empty())
        return false;
    const int line = std::clamp(FTextEditValues[0], 0, static_cast<int>(lines.Lines.size()) - 1);
    const int column = std::clamp(FTextEditValues[1], 0, lines.LineLength(line));
    // The caret is drawn on the cursor's page: a text on another page is
    // placed by the difference of the two pages' places.
    const TQVPagePlace* own = PagePlace(ItemPageIndex(*item));
    const TQVPagePlace* cursor = PagePlace(FCursorPage);
    const int dx = own && cursor ? own->Left - cursor->Left : 0;
    const int dy = own && cursor ? own->Top - cursor->Top : 0;
    x = RoundPx(lines.CharX(canvas, line, column)) + dx;
    top = RoundPx(lines.Top) + lines.LineHeight * line + dy;
    bottom = top + lines.LineHeight;
    return true;
}

// --- mouse placement ----------------------------------------------------------------------

void TQVWindow::MoveCursorToMouse(QPoint point, bool force) {
    if (TextEditItem()) {
        TQVCalcItem* item = EditedCalcItem(*this);
        TQVCanvas canvas(FPixelsPerInch);
        TQVTextLines lines;
        bool placed = false;
        TQVPixelRect box;
        if (item) {
            // The drawn box in client pixels.
            const bool lyric = dynamic_cast<const TQVLyric*>(item->Item) != nullptr;
            const TQVPixelRect page = EditedTextBox(*this, *item, lyric);
            const TQVPagePlace* place = PagePlace(ItemPageIndex(*item));
            const int dx = place ? place->Left : 0, dy = place ? place->Top : 0;
            const TQVPixelRect client = DocumentToClientRect(page);
            box = {client.Left + dx, client.Top + dy, client.Right + dx, client.Bottom + dy};
            TPageDrawContext ctx = TextContext(*this, canvas);
            placed = PlaceEditedLines(ctx, *item, box, lines);
        }
        if (placed) RestartBlink();
        const bool inside =
            point.x() >= box.Left && point.x() < box.Right && point.y() >= box.Top && point.y() < box.Bottom;
        if (placed && (inside || force)) {
            if (lines.Lines.empty()) {
                lines.Lines.emplace_back();
                lines.LineX.push_back(box.Left);
            }
            const int count = static_cast<int>(lines.Lines.size());
            const int height = std::max(1, lines.LineHeight);
            const double rows = std::floor((point.y() - lines.Top) / height);
            const int line = static_cast<int>(std::clamp<double>(rows, 0, count - 1));
            // A point on a character puts the caret before it.
            const int length = lines.LineLength(line);
            int column = length;
            for (int i = 0; i < length; ++i)
                if (point.x() - lines.CharX(canvas, line, i + 1) < 1) {
                    column = i;
                    break;
                }
            SetCursorShown(false);
            FTextEditValues[0] = line;
            FTextEditValues[1] = column;
            const TTextSelection sel = TextSelection();
            if (FMouseHeld) {
                if (line < sel.EndLine || (line == sel.EndLine && column < sel.EndChar))
                    SetTextSelStart(line, column);
                else if (line > sel.StartLine || (line == sel.StartLine && column > sel.StartChar))
                    SetTextSelEnd(line, column);
            } else {
                SetTextSelStart(line, column);
                SetTextSelEnd(line, column);
            }
            SetCursorShown(true);
            return;
        }
    }

    if (FRecording) {
        // The record position and the cursor follow the click; nothing moves
        // during a count-in.
        if (FRealTimeState != 0) return;
        std::lock_guard lock(FRecordLock);
        SetCursorShown(false);
        struct TShowAgain {
            TQVWindow& W;
            ~TShowAgain() { W.SetCursorShown(true); }
        } showAgain{*this};
        if (FMousePage != FCursorPage || FMousePiece != FCursorPiece) return;
        if (FMousePart == FCursorPart && FMouseStaff == FCursorStaff && FMouseMeasure == FRecordMeasure &&
            FMouseTick == FRecordTick)
            return;
        FRecordMeasure = FMouseMeasure;
        FRecordTick = FMouseTick;
        FCursorPart = FMousePart;
        FCursorStaff = FMouseStaff;
        if (FMouseMeasure != FCursorMeasure) LeaveCursorMeasure();
        FCursorMeasure = FMouseMeasure;
        FCursorTick = FMouseTick;
        UpdateRuleMarkers();
        UpdateStatusButtons();
        DoActiveChanged(GetCurrentVoice());
        return;
    }

    if (FPlaying) {
        // A press on the paper around the music leaves the play position.
        if (FPlayPressOffMusic) return;
        std::lock_guard lock(FPlayLock);
        FPlayPiece = FMousePiece;
        FPlayMeasure = FMouseMeasure;
        FPlayTick = FMouseTick;
        return;
    }

    const bool lineFollows = FToolTarget == 0 && FQuickInput;
    if (FMousePage == FCursorPage && FMousePiece == FCursorPiece && FMousePart == FCursorPart &&
        FMouseMeasure == FCursorMeasure && FMouseStaff == FCursorStaff && FMouseVoice == FCursorVoice &&
        FMouseTick == FCursorTick && FMouseString == FCursorString &&
        !(lineFollows && FMouseLine != FCursorLine))
        return;
    SetCursorShown(false);
    const int oldPage = FCursorPage;
    const TQVVoice* oldVoice = GetCurrentVoice();
    FCursorPage = FMousePage;
    FCursorVoice = FMouseVoice;
    // A voice placed in two staves stays the cursor's voice in its other staff.
    if (FMouseStaff != FCursorStaff && oldVoice && oldVoice->SecondStaff()) {
        if (const TQVStaff* staff = GetMouseStaff())
            for (int v = 0; v < staff->GetVoiceCount(); ++v)
                if (const TQVVoice* other = staff->GetVoice(v);
                    other && other->VoiceId() == oldVoice->VoiceId()) {
                    FCursorVoice = v;
                    break;
                }
    }
    FCursorStaff = FMouseStaff;
    FCursorPiece = FMousePiece;
    FCursorPart = FMousePart;
    if (FMouseMeasure != FCursorMeasure) LeaveCursorMeasure();
    FCursorMeasure = FMouseMeasure;
    FCursorTick = FMouseTick;
    if (lineFollows) FCursorLine = FMouseLine;
    FCursorString = FMouseString;
    ValidateCursor(true);
    SetCursorShown(true);
    UpdateRuleMarkers();
    UpdateStatusButtons();
    InvalidateRuleOnPageTurn(oldPage);
    DoActiveChanged(GetCurrentVoice());
}

} // namespace qv
