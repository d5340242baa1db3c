/*
 * Draws a string-instrument neck with up to one marked fret per string and works out where a note
 * lies on it. The geometry is derived afresh from the widget's size, the nut width and the two
 * counts, so a resize leaves no stored layout to renew. Positions are computed as a distance along
 * the neck and one across it; the direction bits mirror these, and the orientation decides which
 * becomes x and which y. Setters store a value and ask for a repaint; the paint event then has
 * Paint draw an image, with strings and marks placed by NotePosition.
 */
#include "controls/fretboard/guitar.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "controls/buttons/buttonlook.h"
#include "platform/graphics/canvas.h"

namespace qv {

TECGuitar::TECGuitar(QWidget* parent) : QWidget(parent) {
    // Qt does not erase the background for this widget, so Paint has to fill the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FFont.Name = "Arial";
    FFont.Color = RGBColor(0xFF, 0xF8, 0xDC);
    FFrets.assign(static_cast<size_t>(FStringCount), 0);
    resize(697, 85);
}

int TECGuitar::NeckLength() const { return FOrientation == goHorizontal ? width() : height(); }
int TECGuitar::NeckExtent() const { return FOrientation == goHorizontal ? height() : width(); }

int TECGuitar::FretWidthBase() const {
    // Each fret is one pixel narrower than the one before; FretCount / 2
    // rounds halves to the even neighbour.
    const int half = static_cast<int>(std::nearbyint(FFretCount / 2.0));
    // At the initial 697 pixels, with a nut of 20 and 24 frets, 677 / 25 = 27 less 12 gives 15:
    // the widths run from 38 at fret 1 to 15 at fret 24. On a short neck the result can be
    // negative.
    return (NeckLength() - FNutWidth) / (FFretCount + 1) - half;
}

int TECGuitar::StringSpacing() const { return NeckExtent() / (FStringCount + 1); }

// With 200 pixels the base is 7 - 12 = -5, so fret 18 is 1 pixel wide and the later ones would
// reach 0 or less without the lower limit.
int TECGuitar::FretWidth(int fret) const { return std::max(1, FretWidthBase() + FFretCount - fret); }

void TECGuitar::SetDirection(uint8_t value) {
    value &= 3;
    if (value == FDirection) return;
    FDirection = value;
    update();
}

void TECGuitar::SetOrientation(uint8_t value) {
    if (value > goVertical || value == FOrientation) return;
    FOrientation = value;
    update();
}

void TECGuitar::SetFretCount(int value) {
    if (value < 1 || value == FFretCount) return;
    FFretCount = value;
    // Marks beyond the new end move to FretCount + 1, the highest position SetFret accepts;
    // OnFretChanged is not raised for them.
    for (int& fret : FFrets) fret = std::min(fret, FFretCount + 1);
    update();
}

void TECGuitar::SetStringCount(int value) {
    if (value < 1 || value == FStringCount) return;
    FStringCount = value;
    // Remaining strings keep their marks, those cut off lose them, and added strings start
    // unmarked.
    FFrets.resize(static_cast<size_t>(value), 0);
    update();
}

void TECGuitar::SetNutWidth(int value) {
    if (value < 0 || value == FNutWidth) return;
    FNutWidth = value;
    update();
}

void TECGuitar::SetColor(TQVColor value) {
    if (value == FColor) return;
    FColor = value;
    update();
}

void TECGuitar::SetFont(const TQVFont& value) {
    if (value == FFont) return;
    FFont = value;
    update();
}

int TECGuitar::Fret(int stringIndex) const {
    if (stringIndex < 0 || stringIndex >= static_cast<int>(FFrets.size())) return 0;
    return FFrets[static_cast<size_t>(stringIndex)];
}

void TECGuitar::SetFret(int stringIndex, int fret) {
    // Clamping comes before the comparison, so with 24 frets a second call with 30 finds 25 stored
    // and clears it.
    fret = std::clamp(fret, 0, FFretCount + 1);
    if (stringIndex < 0 || stringIndex >= FStringCount) return;
    if (static_cast<int>(FFrets.size()) < FStringCount) FFrets.resize(static_cast<size_t>(FStringCount), 0);
    int& stored = FFrets[static_cast<size_t>(stringIndex)];
    const int old = stored;
    if (fret != old) {
        stored = fret;
    } else if (old != 0) {
        stored = 0;
    } else {
        return;
    }
    update();
    // The new mark is already stored here, so a handler that calls Fret sees it.
    if (OnFretChanged) OnFretChanged(*this, stringIndex, old, stored);
}

int TECGuitar::NotePosition(int stringIndex, int fret, QPoint& point) const {
    int across = (stringIndex + 1) * StringSpacing();
    if (FDirection & 2) across = NeckExtent() - across;
    int along = 0;
    int result = 0;
    if (fret <= 0) {
        along = FNutWidth / 2;
        result = FNutWidth / 2;
    } else {
        // The widths of frets 1 .. fret - 1: M - k while that is above 1, then 1 each.
        const int64_t m = int64_t(FretWidthBase()) + FFretCount;
        const int64_t before = int64_t(fret) - 1;
        const int64_t shrinking = std::clamp<int64_t>(m - 1, 0, before);
        // The closed form avoids a loop over the frets. With m = 39 and fret 3, two widths precede
        // it: 2 * 39 - 3 = 75, which is 38 + 37; the middle is then 20 + 75 + 17 = 112.
        const int64_t widths = shrinking * m - shrinking * (shrinking + 1) / 2 + (before - shrinking);
        // Half the int range leaves room for the mirroring subtraction below.
        along = static_cast<int>(std::clamp<int64_t>(FNutWidth + widths + (FretWidth(fret) - 1) / 2, INT_MIN / 2,
                                                     INT_MAX / 2));
        result = (FretWidth(fret) - 1) / 2;
    }
    if (FDirection & 1) along = NeckLength() - along;
    point = FOrientation == goHorizontal ? QPoint(along, across) : QPoint(across, along);
    return result;
}

void TECGuitar::Paint(TQVCanvas& canvas) {
    canvas.SetAntialias(false);
    const int length = NeckLength();
    const int extent = NeckExtent();
    canvas.SetBrush(FColor);
    canvas.FillRect(0, 0, width(), height());
    auto line = [&](int along1, int across1, int along2, int across2) {
        if (FOrientation == goHorizontal) canvas.FillRect(along1, across1, along2, across2);
        else canvas.FillRect(across1, along1, across2, along2);
    };
    auto alongAt = [&](int along) { return (FDirection & 1) ? length - along : along; };
    // The nut and the frets.
    canvas.SetBrush(RGBColor(0xE8, 0xE0, 0xC8));
    const int nutEdge = alongAt(FNutWidth);
    // The 3-pixel strip lies on the nut's side of the edge in both directions: 17 to 20, or 677 to
    // 680 when mirrored at 697 pixels.
    const int nutStart = (FDirection & 1) ? nutEdge : nutEdge - 3;
    line(nutStart, 0, nutStart + 3, extent);
    canvas.SetBrush(RGBColor(0xC0, 0xC0, 0xC0));
    int along = FNutWidth;
    // Widths never fall below 1, so a large fret count can run past the neck; the length test ends
    // the loop there.
    for (int k = 1; k <= FFretCount && along < length; ++k) {
        along += FretWidth(k);
        const int at = alongAt(along);
        line(at - 1, 0, at + 1, extent);
    }
    // The strings.
    canvas.SetBrush(RGBColor(0xF0, 0xF0, 0xF0));
    for (int s = 0; s < FStringCount; ++s) {
        QPoint p;
        NotePosition(s, 0, p);
        const int across = FOrientation == goHorizontal ? p.y() : p.x();
        line(0, across, length, across + 1);
    }
    // The marks.
    canvas.SetAntialias(true);
    for (int s = 0; s < static_cast<int>(FFrets.size()) && s < FStringCount; ++s) {
        const int fret = FFrets[static_cast<size_t>(s)];
        if (fret == 0) continue;
        QPoint p;
        NotePosition(s, fret, p);
        // A spacing of 12 gives a radius of 5, hence marks 11 pixels across that do not touch on
        // neighbouring strings.
        const int r = std::max(2, std::min(StringSpacing() / 2 - 1, 7));
        canvas.SetPen(clBlack);
        // Set again for each mark, because drawing a name leaves the clear brush behind.
        canvas.SetBrush(RGBColor(0xFF, 0xF8, 0xDC));
        canvas.Ellipse(p.x() - r, p.y() - r, p.x() + r + 1, p.y() + r + 1);
        if (OnGetNoteName) {
            const std::string name = OnGetNoteName(*this, s, fret);
            TQVFont font = FFont;
            font.Color = clBlack;
            font.Size = 6;
            canvas.SetFont(font);
            canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
            canvas.TextOut(p.x() - canvas.TextWidth(name) / 2, p.y() - canvas.TextHeight(name) / 2, name);
        }
    }
}

QImage TECGuitar::RenderFace() {
    return DrawFaceImage(width(), height(), false, [this](TQVCanvas& canvas) { Paint(canvas); });
}

void TECGuitar::paintEvent(QPaintEvent*) {
    try {
        PaintFaceImage(*this, RenderFace());
    } catch (...) {
        // Nothing may leave the event handler.
    }
}

} // namespace qv
