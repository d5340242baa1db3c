// Fingering (a digit or a right-hand letter), string numbers (the number in a
// circle with an optional extension line) and the legato technique letters.
#include "layout/layoutrecords.h"
#include "model/mark.h"
#include "model/scoresettings.h"
#include "render/markdrawers.h"

namespace qv {

namespace {

// Text font roles.
constexpr size_t LeftHandFont = 8;
constexpr size_t RightHandFont = 22;
constexpr size_t StringNumberFont = 1;
constexpr size_t TechniqueFont = 19;

} // namespace

std::string FingeringText(int value) {
    // Adding to '0' works because the digit characters are consecutive: 3 gives "3". Values 6 to
    // 10 match nothing here or below and yield an empty text.
    if (value >= 0 && value <= 5) return std::string(1, static_cast<char>('0' + value));
    switch (value) {
    case 11:
        return "p";
    case 12:
        return "i";
    case 13:
        return "m";
    case 14:
        return "a";
    case 15:
        return "e";
    default:
        return "";
    }
}

std::string TechniqueText(int value) {
    static const char* letters[4] = {"H", "P", "T", "S"};
    // The range is tested before the table is read; any other value gives an empty text, which the
    // drawer takes as nothing to draw.
    return value >= 0 && value <= 3 ? letters[value] : "";
}

// Centres the text across the box but hangs it from the top edge, so its height does not affect
// where it starts.
void DrawFingering(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    if (!mark || !StaffGuard(ctx, item)) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    const double scale = ItemScale(item);
    const TQVPixelRect r = MarkRect(ctx, item);
    const bool hidden = MarkHidden(ctx, *mark);
    const int value = mark->Value();
    const std::string text = FingeringText(value);
    // Values without a character show nothing but their selection marks.
    if ((!hidden || HideShow(ctx)) && !text.empty()) {
        const TQVColor color = MarkColour(ctx, *mark, item, hidden, TMarkColourForm::Full);
        // This test splits at 10 and the height test below at 11. Both separate digits from
        // letters alike, since 10 has no text and never gets this far.
        UseMarkTextFont(ctx, *mark, value > 9 ? RightHandFont : LeftHandFont, scale);
        const TQVFont font = MarkTextFont(ctx, mark->Data().U8(MarkRec::FontStyle), color);
        const TQVRectF box = MeasureStringPx(ctx, text, font);
        // Right-hand letters stand higher.
        const double y = value < 11 ? r.Top : r.Top - MarkUnit(ctx, 4, scale);
        DrawStringAt(ctx, text, font, (r.Left + r.Right - box.Width()) / 2, y);
        DrawMarkBracketPair(ctx, *mark, item, r, color);
    }
    DrawMarkSelection(ctx, item, r);
    DrawLessonCross(ctx, mark->Data().U8(MarkRec::ViewFlags), r);
}

// Draws the number, its circle and the optional line around one base height O, so that the line
// leaves the circle at its middle; the far end lies at O + P.
void DrawStringNumber(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    if (!mark || !StaffGuard(ctx, item)) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    const double scale = ItemScale(item);
    TQVPixelRect r = MarkRect(ctx, item);
    const int drag = DragCode(item);
    const TLineMarkLine line = DraggedLineMark(ctx, item, *mark, scale, r);
    const int O = line.Base, P = line.Rise;
    const bool hidden = MarkHidden(ctx, *mark);
    const int value = mark->Value();
    // String numbers outside 1 to 8 show nothing but their selection marks.
    if ((!hidden || HideShow(ctx)) && value >= 1 && value <= 8) {
        const int R = MarkUnit(ctx, 1, scale);
        int K = MarkEighthsPx(ctx, mark->GetEndOffsetY(TQVViewStyle::vsComposition), scale);
        // A stored length of 0 falls back to three pixels at full size: 3 * 100 * 100 * 100 /
        // 1000000 = 3, and 6 at a zoom of 200.
        if (K == 0) K = RoundPx(3 * ctx.ZoomX * ctx.SystemScale * scale / 1000000);
        const TQVColor color = MarkColour(ctx, *mark, item, hidden, TMarkColourForm::Full);
        UseMarkTextFont(ctx, *mark, StringNumberFont, scale);
        const TQVFont font = MarkTextFont(ctx, mark->Data().U8(MarkRec::FontStyle), color);
        const std::string text = std::to_string(value);
        const TQVRectF box = MeasureStringPx(ctx, text, font);
        const double w = box.Width(), t = box.Height();
        // The text height t serves as the side of a square that holds the number. With w = 8 and t
        // = 14 the digit's box starts 3 pixels in, which centres it.
        DrawStringAt(ctx, text, font, r.Left + (t - w) / 2, O - t / 2);
        TQVCanvas& g = ctx.G();
        g.SetPen(color, ctx.Px1);
        // The circle is drawn after the digit, so its brush must be clear; a filled one would
        // cover the number.
        g.SetBrush(color, TQVBrushStyle::Clear);
        // One unit smaller than the square in both directions, so the circle ends short of r.Left
        // + t, where the line begins.
        g.Ellipse(r.Left, O - t / 2, r.Left + t - R, O - t / 2 + t - R);
        // As with the other extension lines, dragging the right end outwards shows the line before
        // any continuation is stored.
        if (mark->ValueWord() != 0 || (drag == 2 && item.Offset.X > 0)) {
            g.SetPen(color, MarkLineWidth(ctx, mark->FontSize(), scale, ctx.Px1),
                     static_cast<TQVPenStyle>(mark->Data().U8(MarkRec::LineStyle) % 7));
            g.Line(r.Left + t, O, r.Right - R, O + P);
            // Bit 6 asks for the end stroke. It uses the same pen as the line, so it takes on the
            // line's style too, and a negative K turns it upwards.
            if (mark->Data().U8(MarkRec::ViewFlags) & 0x40) g.Line(r.Right, O + P, r.Right, O + P + K);
        }
    }
    // Both handles follow the far end at O + P, so they move with the rise; the 8 pixels between
    // them do not scale with the zoom.
    if (DrawMarkSelection(ctx, item, r)) {
        DrawHandle(ctx, r.Right, O + P);
        DrawHandle(ctx, r.Right - 8, O + P);
    }
    DrawLessonCross(ctx, mark->Data().U8(MarkRec::ViewFlags), r);
}

// Unlike a fingering, the letter is centred in the box both ways.
void DrawTechniqueLetter(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    if (!mark || !StaffGuard(ctx, item)) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    const double scale = ItemScale(item);
    const TQVPixelRect r = MarkRect(ctx, item);
    const bool hidden = MarkHidden(ctx, *mark);
    const std::string text = TechniqueText(mark->Value());
    // Hidden marks are drawn only where HideShow allows it, and the empty text of an unknown value
    // stops the drawing before any font is chosen.
    if ((!hidden || HideShow(ctx)) && !text.empty()) {
        const TQVColor color = MarkColour(ctx, *mark, item, hidden, TMarkColourForm::Full);
        UseMarkTextFont(ctx, *mark, TechniqueFont, scale);
        const TQVFont font = MarkTextFont(ctx, mark->Data().U8(MarkRec::FontStyle), color);
        const TQVRectF box = MeasureStringPx(ctx, text, font);
        DrawStringAt(ctx, text, font, (r.Left + r.Right - box.Width()) / 2,
                     (r.Top + r.Bottom - box.Height()) / 2);
    }
    // Selection marks and lesson cross are called for hidden and textless marks as well, so these
    // can still show that they are selected.
    DrawMarkSelection(ctx, item, r);
    DrawLessonCross(ctx, mark->Data().U8(MarkRec::ViewFlags), r);
}

} // namespace qv
