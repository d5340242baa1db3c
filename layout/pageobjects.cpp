// The layout items of the objects that stand on a page as a whole: free
// graphic objects, texts, chord frames and page marks of the score, the
// piece or the part, and the objects shown on every page.
//
// Every object gets a page-level layout item whose rectangle (eighths, page
// coordinates, or for aligned texts relative to a margin) the window takes
// for hit tests and selection marks. The drawing reads the figures from the
// objects themselves, so what the layout moves to keep an object on its page
// is stored back into the object. Page marks get their text here: the page
// number with "00" standing for the page count (the drawing writes the
// count), or the date and time of the layout.
#include "layout/pagination.h"

#include "layout/layoutengine.h"
#include "layout/layoutnumbers.h"
#include "layout/measurecanvas.h"
#include "layout/textboxes.h"
#include "model/chord.h"
#include "model/graphics.h"
#include "model/itemtypes.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/oleobject.h"
#include "model/page.h"
#include "model/part.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/text.h"

#include <algorithm>
#include <ctime>

namespace qv {

namespace {

// Room for the handles round an object's box.
constexpr int32_t ObjectMargin = FigureMargin;
// A line's box grows further, so that its ends can be taken.
constexpr int32_t ObjectLineRoom = 64;
// Scores of this file version and older swap the meanings of centred and
// right-aligned page marks.
constexpr int SwappedPlacementVersion = 1093;
// Entries of the score's text fonts.
constexpr size_t TextFont = 0;
constexpr size_t FrameFont = 12;

TQVDateClock gDateClock = nullptr;

std::tm Now() {
    if (gDateClock) return gDateClock();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

bool IsPageObject(uint8_t type) {
    return type == itOleObject || type == itChordFrame || type == itPageMark ||
           (type >= itText && type <= itCurve);
}

// The free objects of the view: the score's in the composition, the active
// piece's in the piece view, the active part's in the part views.
struct TObjectList {
    const TQVScore* Score = nullptr;
    const TQVPiece* Piece = nullptr;
    const TQVPart* Part = nullptr;

    int Count() const {
        if (Score) return Score->GetItemCount();
        if (Piece) return Piece->GetItemCount();
        return Part ? Part->GetItemCount() : 0;
    }
    TQVItem* Get(int index) const {
        if (Score) return Score->GetItem(index);
        if (Piece) return Piece->GetItem(index);
        return Part ? Part->GetItem(index) : nullptr;
    }
};

TObjectList ViewObjects(const PaginationContext& ctx) {
    TObjectList list;
    TQVScore& score = *ctx.Score;
    if (ctx.ViewStyle == TQVViewStyle::vsComposition)
        list.Score = &score;
    else if (ctx.ViewStyle == TQVViewStyle::vsPiece)
        list.Piece = score.GetActivePiece();
    else if (IsPartViewStyle(ctx.ViewStyle))
        list.Part = score.GetActivePart();
    return list;
}

// A position on one axis kept where the object can be reached: not further
// out than its own size before the page, and an object starting beyond the
// page's end is moved to end at it.
int64_t KeepOnPage(int64_t position, int64_t size, int64_t page) {
    if (position < -size) position = -size;
    if (position > page) position = page - size;
    return position;
}

// Moves an object with a position per view to (x, y), held to 16 bits; the
// move made.
template <class T> TQVCalcPoint MoveObject(T& object, TQVViewStyle view, int64_t x, int64_t y) {
    const int16_t oldX = object.GetX(view), oldY = object.GetY(view);
    const int16_t newX = ClampI16(x), newY = ClampI16(y);
    if (newX != oldX) object.SetX(view, newX);
    if (newY != oldY) object.SetY(view, newY);
    return {newX - oldX, newY - oldY};
}

// A figure with a position and a size: kept on the page, its box with the
// margin.
template <class T>
void BoxGeometry(PaginationContext& ctx, T& figure, int32_t width, int32_t height, TQVCalcItem& item) {
    const TQVViewStyle view = ctx.EffectiveViewStyle;
    MoveObject(figure, view, KeepOnPage(figure.GetX(view), width, ctx.PageWidth8),
               KeepOnPage(figure.GetY(view), height, ctx.PageHeight8));
    item.Rect = FigureBox(figure.GetX(view), figure.GetY(view), width, height);
}

void OleGeometry(PaginationContext& ctx, TQVOleObject& ole, TQVCalcItem& item) {
    const TQVViewStyle view = ctx.EffectiveViewStyle;
    const int32_t width = ole.Data().U16(OleRec::Width), height = ole.Data().U16(OleRec::Height);
    // Wholly on the page; one larger than the page starts at its top-left.
    const int64_t x =
        std::max<int64_t>(std::min<int64_t>(ole.GetX(view), int64_t{ctx.PageWidth8} - width), 0);
    const int64_t y =
        std::max<int64_t>(std::min<int64_t>(ole.GetY(view), int64_t{ctx.PageHeight8} - height), 0);
    MoveObject(ole, view, x, y);
    item.Rect = FigureBox(ole.GetX(view), ole.GetY(view), width, height);
}

void ImageGeometry(PaginationContext& ctx, TQVImage& image, TQVCalcItem& item) {
    TQVRecord& data = image.Data();
    // A picture without a size of its own shows at the picture's.
    const TQVGraphic* graphic = image.Picture.Graphic();
    if (graphic && !graphic->Empty() && (data.U16(ImageRec::Width) == 0 || data.U16(ImageRec::Height) == 0)) {
        data.SetU16(ImageRec::Width, ClampU16(int64_t{graphic->Width()} * 8));
        data.SetU16(ImageRec::Height, ClampU16(int64_t{graphic->Height()} * 8));
    }
    BoxGeometry(ctx, image, data.U16(ImageRec::Width), data.U16(ImageRec::Height), item);
}

void LineGeometry(PaginationContext& ctx, TQVLine& line, TQVCalcItem& item) {
    const TQVViewStyle view = ctx.EffectiveViewStyle;
    const int32_t x1 = line.GetX1(view) - ObjectMargin, y1 = line.GetY1(view) - ObjectMargin;
    const int32_t x2 = line.GetX2(view) + ObjectMargin, y2 = line.GetY2(view) + ObjectMargin;
    item.Rect = {std::min(x1, x2) - ObjectLineRoom, std::min(y1, y2) - ObjectLineRoom, std::max(x1, x2) + ObjectLineRoom,
                 std::max(y1, y2) + ObjectLineRoom};
}

// An arc's radial points lie on the page as they are (the same in every
// view); they move with the arc's box.
void ArcGeometry(PaginationContext& ctx, TQVArc& arc, TQVCalcItem& item) {
    TQVRecord& data = arc.Data();
    const TQVViewStyle view = ctx.EffectiveViewStyle;
    const int32_t width = data.U16(ArcRec::Width), height = data.U16(ArcRec::Height);
    const TQVCalcPoint moved = MoveObject(arc, view, KeepOnPage(arc.GetX(view), width, ctx.PageWidth8),
                                          KeepOnPage(arc.GetY(view), height, ctx.PageHeight8));
    if (moved.X != 0 || moved.Y != 0) {
        for (size_t offset : {ArcRec::StartX, ArcRec::EndX})
            data.SetI16(offset, ClampI16(int64_t{data.I16(offset)} + moved.X));
        for (size_t offset : {ArcRec::StartY, ArcRec::EndY})
            data.SetI16(offset, ClampI16(int64_t{data.I16(offset)} + moved.Y));
    }
    item.Rect2 = FigureBox(arc.GetX(view), arc.GetY(view), width, height);
    item.Rect = item.Rect2;
    IncludeInBox(item.Rect, data.I16(ArcRec::StartX), data.I16(ArcRec::StartY));
    IncludeInBox(item.Rect, data.I16(ArcRec::EndX), data.I16(ArcRec::EndY));
}

// The text font entry of the runs without a font of their own, by the
// text's kind (title, composer, lyricist), as the drawing takes it.
size_t RunFontEntry(uint8_t textKind) {
    switch (textKind) {
    case 1:
        return 25;
    case 3:
        return 26;
    case 4:
        return 27;
    default:
        return TextFont;
    }
}

// Measures a formatted text's runs line by line: each run starts where the
// one before it ended, a line is as high as its highest run's font and the
// next line starts below it. The size of the whole: the widest line (at
// least 64) and the lines' heights (128 when there is none).
TQVTextSize MeasureRuns(PaginationContext& ctx, TQVText& text) {
    TQVMeasureCanvas& canvas = *ctx.Canvas;
    const auto& fonts = ctx.Score->TextFonts();
    const size_t entry = RunFontEntry(text.Data().U8(TextRec::TextKind));
    const auto& tokens = text.Tokens();
    TQVTextSize size;
    size.Width = 64;
    int32_t top = 0;
    for (TQVTextRunLine& line : text.Runs()) {
        int32_t x = 0;
        int lineHeight = 0;
        for (TQVTextRun& run : line) {
            if (!run.FontName.empty())
                canvas.SetFontName(run.FontName);
            else if (entry < fonts.size())
                canvas.SetFontName(fonts[entry].Name);
            canvas.SetFontSize(run.Size != 0 ? run.Size * 8.0 : 64);
            canvas.SetFontStyle(run.Style & 15);
            std::string& piece = ctx.TextScratch;
            piece.clear();
            if (run.Kind == 0 && run.TokenIndex < tokens.size()) {
                const TQVTextToken& token = tokens[run.TokenIndex];
                if (token.Line >= 0 && static_cast<size_t>(token.Line) < text.Lines.size()) {
                    const std::string& source = text.Lines[static_cast<size_t>(token.Line)];
                    const size_t first =
                        std::min(static_cast<size_t>(std::max(token.First, 0)), source.size());
                    const size_t end =
                        std::min(static_cast<size_t>(std::max(token.Last + 1, 0)), source.size());
                    if (end > first) piece.assign(source, first, end - first);
                }
            }
            const int width = piece.empty() ? 0 : canvas.TextWidth(piece);
            run.OffsetX = x;
            run.OffsetY = top;
            run.Width = width;
            x += width;
            lineHeight = std::max(lineHeight, canvas.TextHeight());
        }
        for (TQVTextRun& run : line)
            run.Height = lineHeight;
        size.Width = std::max(size.Width, x);
        top += lineHeight;
    }
    size.Height = top != 0 ? top : 128;
    return size;
}

void TextGeometry(PaginationContext& ctx, TQVText& text, TQVCalcItem& item) {
    const TQVViewStyle view = ctx.EffectiveViewStyle;
    TQVRecord& data = text.Data();
    const int32_t x = text.GetX(view), y = text.GetY(view);
    TQVCalcRect box; // left, top, width, bottom
    if (text.HasRuns()) {
        const TQVTextSize size = MeasureRuns(ctx, text);
        data.SetU16(TextRec::Width, ClampU16(size.Width));
        data.SetU16(TextRec::Height, ClampU16(size.Height));
        box = {x, y, size.Width, y + size.Height};
    } else {
        const TQVFreeTextBox measured = FreeTextBox(ctx.Items, text, x, y);
        box = measured.Box;
        if (measured.Turned) {
            item.Rect2.Top = measured.TopOffset;
        } else if (measured.Measured) {
            data.SetU16(TextRec::Width, ClampU16(measured.Width));
            data.SetU16(TextRec::Height, ClampU16(measured.Height));
        }
    }
    // Kept on the page by the box it shows (a turned text by its turned box).
    const int32_t width = box.Right;
    const int32_t height = box.Bottom - box.Top;
    const int64_t left = KeepOnPage(box.Left, width, ctx.PageWidth8);
    const int64_t top = KeepOnPage(box.Top, height, ctx.PageHeight8);
    const TQVCalcPoint moved = MoveObject(text, view, x + (left - box.Left), y + (top - box.Top));
    box.Left += moved.X;
    box.Top += moved.Y;
    box.Bottom += moved.Y;

    if (!AlignFreeText(item, box, width, data.U8(TextRec::Placement) >> 4))
        item.Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    item.Rect = box;
    // The text to show for the link: what the score's link handler makes of it.
    if (ctx.Score->OnParceLink)
        item.Text = ctx.Score->OnParceLink(ctx.Score, text.SecondText);
    else
        item.Text = text.SecondText;
}

// A chord frame measured as it is drawn: upright (the nut at the top, also
// for the nut at the bottom) or turned (the nut at the left or right); the
// first fret's roman number, when the frame does not start at the nut,
// takes room at the side or above.
void ChordFrameGeometry(PaginationContext& ctx, TQVFrame& frame, TQVCalcItem& item) {
    const TQVViewStyle view = ctx.EffectiveViewStyle;
    const TQVRecord& data = frame.Data();
    const int16_t x = std::max<int16_t>(frame.GetOffsetX(view), 0);
    const int16_t y = std::max<int16_t>(frame.GetOffsetY(view), 0);
    if (x != frame.GetOffsetX(view)) frame.SetOffsetX(view, x);
    if (y != frame.GetOffsetY(view)) frame.SetOffsetY(view, y);
    const uint8_t size = data.U8(FrameRec::SizePercent);
    item.SizePercent = size != 0 ? size : 100;

    TQVMeasureCanvas& canvas = *ctx.Canvas;
    const auto& fonts = ctx.Score->TextFonts();
    if (!frame.Text.empty())
        canvas.SetFontName(frame.Text);
    else if (FrameFont < fonts.size())
        canvas.SetFontName(fonts[FrameFont].Name);
    canvas.SetFontStyle(ctx.Score->ChordFontStyle & 15);
    canvas.SetFontSize(8);
    const int32_t strings = data.U8(FrameRec::StringCount);
    const int32_t rows = data.U8(FrameRec::FretRows);
    const int first = data.U8(FrameRec::FirstFret);
    const bool numbered = first != 0;
    const TQVFrameOrientation orientation = ctx.Score->FrameOrientation;
    int32_t width = 0, height = 0;
    if (orientation == TQVFrameOrientation::foTop || orientation == TQVFrameOrientation::foBottom) {
        width = numbered ? (canvas.TextWidth(IntToRoman(first + 1)) + strings * 6) * 8 : strings * 48;
        height = rows * 48 + (numbered ? 80 : 96);
    } else {
        width = rows * 48 + (numbered ? 80 : 96);
        height = numbered ? (canvas.TextHeight() + strings * 6) * 8 : strings * 48;
    }
    item.Rect = FigureBox(x, y, width, height);
}

// A page mark: its text, measured in its font, placed at the margins its
// placement names unless it was placed before and the page size is the
// same. In a book a mark at a margin changes sides from page to page: the
// mark keeps the place of an even page, and an odd page shows it mirrored
// between the margins. On turned pages the whole box is mirrored.
void PageMarkGeometry(PaginationContext& ctx, TQVPageMark& mark, TQVCalcItem& item) {
    TQVRecord& data = mark.Data();
    const int pageIndex = ctx.Page->PageIndex;
    if (data.U8(PageMarkRec::MarkKind) == 0)
        mark.PageNumberText(pageIndex, "00", item.Text);
    else
        mark.DateText(Now(), item.Text);

    TQVMeasureCanvas& canvas = *ctx.Canvas;
    const auto& fonts = ctx.Score->TextFonts();
    if (!mark.FontName.empty())
        canvas.SetFontName(mark.FontName);
    else if (TextFont < fonts.size())
        canvas.SetFontName(fonts[TextFont].Name);
    const int points = data.U8(PageMarkRec::FontSize);
    canvas.SetFontSize(points != 0 ? points * 8.0 : 64);
    canvas.SetFontStyle(data.U8(PageMarkRec::FontStyle) & 15);
    const int32_t width = item.Text.empty() ? 0 : canvas.TextWidth(item.Text);
    int32_t height = canvas.TextHeight();
    if (height == 0) height = 128;

    const TQVPage* page = ctx.Score->GetViewPage(0);
    const int64_t pageWidth = ctx.PageWidth8, pageHeight = ctx.PageHeight8;
    const int64_t left = page ? int64_t{page->GetPixelLeftMargin()} * 8 : 0;
    const int64_t right = page ? int64_t{page->GetPixelRightMargin()} * 8 : 0;
    const int64_t top = page ? int64_t{page->GetPixelTopMargin()} * 8 : 0;
    const int64_t bottom = page ? int64_t{page->GetPixelBottomMargin()} * 8 : 0;
    const bool odd = pageIndex % 2 != 0;
    const bool book = page && page->Book();
    const int horizontal = data.U8(PageMarkRec::Placement) & 3;
    const int vertical = (data.U8(PageMarkRec::Placement) >> 2) & 3;
    const bool sideSwapped = book && odd && (horizontal == 1 || horizontal == 3);
    // An x of an even page of the book and the same place on an odd one.
    const int64_t mirror = pageWidth - width + left - right;

    const uint8_t flags = data.U8(PageMarkRec::MarkFlags);
    if (!(flags & 0x08) || (page && page->SizeChanged())) {
        const bool swapped = ctx.Score->FileVersion() <= SwappedPlacementVersion;
        const int64_t atRight = pageWidth - right - width;
        const int64_t centred = (pageWidth - width) / 2;
        int64_t x = data.I16(PageMarkRec::X);
        int64_t y = data.I16(PageMarkRec::Y);
        switch (horizontal) {
        case 1:
            x = sideSwapped ? atRight : left;
            break;
        case 2:
            x = book || !swapped ? centred : atRight;
            break;
        case 3:
            if (book)
                x = sideSwapped ? left : atRight;
            else
                x = swapped ? centred : atRight;
            break;
        default:
            break;
        }
        switch (vertical) {
        case 1:
            y = top;
            break;
        case 2:
            y = (pageHeight - height) / 2;
            break;
        case 3:
            y = pageHeight - bottom - height;
            break;
        default:
            break;
        }
        x = std::min(x, pageWidth - width);
        y = std::min(y, pageHeight - height);
        data.SetI16(PageMarkRec::X, ClampI16(sideSwapped ? mirror - x : x));
        data.SetI16(PageMarkRec::Y, ClampI16(y));
        data.SetU8(PageMarkRec::MarkFlags, static_cast<uint8_t>(flags | 0x08));
    }
    data.SetU16(PageMarkRec::Width, ClampU16(width));
    data.SetU16(PageMarkRec::Height, ClampU16(height));

    const int64_t stored = data.I16(PageMarkRec::X);
    const int32_t x = static_cast<int32_t>(sideSwapped ? mirror - stored : stored);
    const int32_t y = data.I16(PageMarkRec::Y);
    const bool turned = page && page->Turn() && (page->TurnFirst() ? !odd : odd);
    if (turned)
        item.Rect = {ctx.PageWidth8 - x - width - ObjectMargin, y - ObjectMargin, ctx.PageWidth8 - x + ObjectMargin,
                     y + height + ObjectMargin};
    else
        item.Rect = FigureBox(x, y, width, height);
}

} // namespace

void SetDateClock(TQVDateClock clock) {
    gDateClock = clock;
}

void PageTexts(PaginationContext& ctx) {
    TQVCalcPage& page = *ctx.Page;
    page.ItemCount = 0;
    const TObjectList objects = ViewObjects(ctx);
    const int count = objects.Count();
    // Shown on every page: in the composition every object without a page,
    // in the other views those at the start of the list (kept in page order).
    for (int i = 0; i < count; ++i) {
        TQVItem* object = objects.Get(i);
        if (!object || !IsPageObject(object->ItemType())) continue;
        if (GetItemPage(object) == 0)
            PlaceRepeatedObject(ctx, object);
        else if (ctx.ViewStyle != TQVViewStyle::vsComposition)
            break;
    }
    const int number = page.PageIndex + 1;
    for (int i = page.ObjectIndex; i < count; ++i) {
        page.ObjectIndex = ClampU16(i + 1);
        TQVItem* object = objects.Get(i);
        if (!object || !IsPageObject(object->ItemType()) || GetItemPage(object) != number) continue;
        PageObjectGeometry(ctx, *CreatePageItem(ctx, object, true));
    }
}

TQVCalcItem* PlaceRepeatedObject(PaginationContext& ctx, TQVItem* object) {
    TQVCalcItem* previous = nullptr;
    const int index = ctx.Page->PageIndex;
    if (ctx.Engine && index > 0 && static_cast<size_t>(index) <= ctx.Engine->FCalcPages.size()) {
        const TQVCalcPage& before = *ctx.Engine->FCalcPages[static_cast<size_t>(index - 1)];
        for (TQVCalcItem* c : before.RepeatedItems)
            if (c && c->Item == object) {
                previous = c;
                break;
            }
    }
    TQVCalcItem* item = CreatePageItem(ctx, object, true);
    PageObjectGeometry(ctx, *item);
    ctx.Page->RepeatedItems.push_back(item);
    item->Prev = previous;
    object->FirstLayoutItem = item;
    return item;
}

void PageObjectGeometry(PaginationContext& ctx, TQVCalcItem& item) {
    item.Anchor = 0;
    item.Rect = {};
    item.Rect2 = {};
    item.SizePercent = 0;
    item.Row = nullptr;
    item.System = nullptr;
    item.EndColumn = nullptr;
    item.Text.clear();
    TQVItem* object = item.Item;
    if (!object) return;
    switch (object->ItemType()) {
    case itOleObject:
        if (auto* ole = dynamic_cast<TQVOleObject*>(object)) OleGeometry(ctx, *ole, item);
        break;
    case itImage:
        if (auto* image = dynamic_cast<TQVImage*>(object)) ImageGeometry(ctx, *image, item);
        break;
    case itLine:
        if (auto* line = dynamic_cast<TQVLine*>(object)) LineGeometry(ctx, *line, item);
        break;
    case itRectangle:
    case itEllipse:
        if (auto* figure = dynamic_cast<TQVRectangle*>(object))
            BoxGeometry(ctx, *figure, figure->Data().U16(RectRec::Width), figure->Data().U16(RectRec::Height),
                        item);
        break;
    case itArc:
    case itPie:
    case itArcChord:
        if (auto* arc = dynamic_cast<TQVArc*>(object)) ArcGeometry(ctx, *arc, item);
        break;
    case itPolyline:
    case itCurve:
        // Moving the box moves every point with it (they are kept from its
        // top-left corner).
        if (auto* polyline = dynamic_cast<TQVPolyline*>(object)) {
            const TQVViewStyle view = ctx.EffectiveViewStyle;
            BoxGeometry(ctx, *polyline, polyline->GetWidth(view), polyline->GetHeight(view), item);
        }
        break;
    case itChordFrame:
        if (auto* frame = dynamic_cast<TQVFrame*>(object)) ChordFrameGeometry(ctx, *frame, item);
        break;
    case itText:
        if (auto* text = dynamic_cast<TQVText*>(object)) TextGeometry(ctx, *text, item);
        break;
    case itPageMark:
        if (auto* mark = dynamic_cast<TQVPageMark*>(object)) PageMarkGeometry(ctx, *mark, item);
        break;
    default:
        break;
    }
}

} // namespace qv
