// The on-screen piano keyboard.
#include "controls/musickeyboard/musickeyboard.h"

#include "controls/buttons/buttonlook.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>
#include <qdrawutil.h>

#include <algorithm>

namespace qv {

namespace {

// Unpacks a colour whose low byte is red: 0x0000DF gives red 223, green 0 and blue 0. Passing the
// usual 0xRRGGBB order would swap red and blue.
QColor Rgb(uint32_t color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

// Background colours of octave numbers 1..9 (0x00BBGGRR); octave 5 is white.
constexpr uint32_t OctaveColors[9] = {0xEAEAFF, 0xEAFFFF, 0xEAFFED, 0xFFFFEA, 0xFFFFFF,
                                      0xFFEAEB, 0xFFEAFF, 0xECEAFF, 0xEAFAFF};
// Fill of a highlighted black key, in the same 0x00BBGGRR order as the octave colours. Highlighted
// white keys use Qt::red instead.
constexpr uint32_t HighlightedBlack = 0x0000DF;
constexpr uint32_t ThemedGlyph = 0x84614A;

// Chromatic offsets of the white steps C..B, and the white step and black
// flag of the twelve chromatic keys.
constexpr int ChromaticOffset[7] = {0, 2, 4, 5, 7, 9, 11};
// The step of a black key is that of the white key before it: position 1, the black key after C,
// has step 0, the same as C itself.
constexpr int ChromaticStep[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr bool ChromaticBlack[12] = {false, true, false, true, false, false, true, false, true, false, true, false};

// Keys are counted from A0 as index 0, so adding 5 aligns the count to C. Index 0 gives step 5 (A)
// and index 2 gives step 0 (C).
int StepOf(int index) { return (index + 5) % 7; }
// Octave numbers change at C and run from 1 to 9. Indexes 0 and 1 (A and B) give octave 1, index 2
// gives 7 / 7 + 1 = 2, and index 51, the last C, gives 9, where it stands alone.
int OctaveOf(int index) { return (index + 5) / 7 + 1; }

// Whether the black key above a white step is reported as a flat.
bool BlackIsFlat(TAutoTone tone, int step) {
    // The step is that of the white key before the black one. The major setting spells the keys
    // after D, G and A as E, A and B flat and leaves the other two sharp; the minor setting keeps
    // just B flat.
    switch (tone) {
    case TAutoTone::atBemol: return true;
    case TAutoTone::atDiesis: return false;
    case TAutoTone::atAutoMajor: return step == 1 || step == 4 || step == 5;
    case TAutoTone::atAutoMinor: return step == 5;
    }
    // Reached for a value outside the enumerators, which then counts as sharp.
    return false;
}

// The size is in points, so the pixel height of the text follows the screen's resolution, while
// the label boxes in the paint methods have fixed pixel sizes.
QFont KeyFont(int points, bool bold = false) {
    QFont font("Arial");
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// Sizes along the keyboard's long axis, computed together because the key width depends on how
// many keys share the length.
struct TGeometry {
    int WhiteKeyWidth = 0, VisibleWhiteKeys = 52, KeyboardLength = 0;
};

// Fits a whole number of pixels per white key into the length. With no scroll columns, a length of
// 800 and a strip of 40 give 760 / 52 = 14 pixels per key and a keyboard length of 40 + 728 + 1 =
// 769; the remaining 31 pixels are painted as background. The extra pixel is the closing line of
// the last key. A length too short gives width 0, not a negative one.
TGeometry ComputeGeometry(int length, int settingWidth, uint8_t style, int maxOffsetOttave) {
    TGeometry g;
    if (style & msScrollOctave) {
        // Each step of the octave limit takes seven white keys out of view: a limit of 2 shows 49
        // keys and 8 shows 7. A limit of 1 would give 56, so it is capped at the 52 that exist.
        // The setter's range of 1 to 8 keeps the divisor below above zero.
        g.VisibleWhiteKeys = std::min(52, 63 - 7 * maxOffsetOttave);
        g.WhiteKeyWidth = std::max(0, (length - settingWidth - 2 * TECMusicKeyboard::ScrollButtonSize) /
                                          g.VisibleWhiteKeys);
        g.KeyboardLength =
            g.WhiteKeyWidth * g.VisibleWhiteKeys + settingWidth + 2 * TECMusicKeyboard::ScrollButtonSize + 1;
    } else {
        g.VisibleWhiteKeys = 52;
        g.WhiteKeyWidth = std::max(0, (length - settingWidth) / 52);
        g.KeyboardLength = settingWidth + 52 * g.WhiteKeyWidth + 1;
    }
    return g;
}

} // namespace

// Strong focus lets the letter keys work after a click or Tab. The opaque attribute stops Qt from
// erasing the background, so the paint code has to fill the whole widget. Mouse tracking delivers
// moves with no button held, which mouseMoveEvent needs to follow the duration under the cursor.
TECMusicKeyboard::TECMusicKeyboard(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    UpdateGeometry();
}

// The index is that of the white key to the left. E (step 2) and B (step 6) have no black key
// after them, and neither does the last white key, which ends the keyboard.
bool TECMusicKeyboard::HasBlackKey(int index) {
    if (index < 0 || index >= WhiteKeyCount - 1) return false;
    const int step = StepOf(index);
    return step != 2 && step != 6;
}

// --- geometry ------------------------------------------------------------------------------

int TECMusicKeyboard::AxisLength() const {
    return FOrientation == TKeyboardOrientation::koHorizontal ? width() : height();
}

int TECMusicKeyboard::CrossLength() const {
    return FOrientation == TKeyboardOrientation::koHorizontal ? height() : width();
}

// Turns a rectangle given along the keyboard (a) and across it (c) into widget coordinates. The
// layout code works in these two axes, so one set of formulas serves both orientations; new
// geometry should go through here too.
QRect TECMusicKeyboard::AxisRect(int a, int c, int lengthA, int lengthC) const {
    return FOrientation == TKeyboardOrientation::koHorizontal ? QRect(a, c, lengthA, lengthC)
                                                               : QRect(c, a, lengthC, lengthA);
}

// Nothing is cached: the geometry methods compute their values from the current size and
// properties at each call, so a repaint is enough after a change.
void TECMusicKeyboard::UpdateGeometry() { update(); }

int TECMusicKeyboard::WhiteKeyWidth() const {
    return ComputeGeometry(AxisLength(), FSettingWidth, FStyle, FMaxOffsetOttave).WhiteKeyWidth;
}

int TECMusicKeyboard::VisibleWhiteKeys() const {
    return ComputeGeometry(AxisLength(), FSettingWidth, FStyle, FMaxOffsetOttave).VisibleWhiteKeys;
}

int TECMusicKeyboard::KeyboardLength() const {
    return ComputeGeometry(AxisLength(), FSettingWidth, FStyle, FMaxOffsetOttave).KeyboardLength;
}

// Gives the same value as KeyboardLength, the length used by whole-pixel keys at the present size
// and not the length of the widget.
int TECMusicKeyboard::GetRequiredLength() const {
    return ComputeGeometry(AxisLength(), FSettingWidth, FStyle, FMaxOffsetOttave).KeyboardLength;
}

int TECMusicKeyboard::ScrollOffset() const {
    // Without the scroll columns the whole keyboard shows.
    if (!(FStyle & msScrollOctave) || FOffsetOctave <= 0) return 0;
    // The first octave has just two white keys, so offset 1 hides 2 keys, offset 2 hides 9 and
    // offset 8 hides 51. Offset o therefore puts the C of octave o + 1 at the start of the view.
    return WhiteKeyWidth() * (7 * FOffsetOctave - 5);
}

int TECMusicKeyboard::VisibleCells() const {
    // With scrolling, the count is the maximum less the largest offset: 6 durations with a limit
    // of 2 show 4 cells. The lower bound matters because SetMaxDuration can reduce the maximum
    // without touching the offset limit, and CellSize divides by this count.
    return (FStyle & msScrollDuration) ? std::max(1, FMaxDuration - FMaxOffsetDuration) : FMaxDuration;
}

int TECMusicKeyboard::CellSize() const {
    // The two scroll arrows at the end of the strip take half the strip's width away from the
    // cells. The result is kept at 1 or more because the mouse handlers divide by it.
    const int extent = CrossLength() - ((FStyle & msScrollDuration) ? FSettingWidth / 2 : 0);
    return std::max(1, extent / VisibleCells());
}

QRect TECMusicKeyboard::KeyAreaRect() const {
    // One pixel longer than the keys themselves, for the line that closes the last one.
    return AxisRect(KeyAreaStart(), 0, VisibleWhiteKeys() * WhiteKeyWidth() + 1, CrossLength());
}

QRect TECMusicKeyboard::StripRect() const {
    // Reaches to the end of the widget and not just to the end of the strip, so the leftover
    // pixels are repainted with it.
    return AxisRect(StripStart(), 0, std::max(0, AxisLength() - StripStart()), CrossLength());
}

// Gives the area to repaint for a key, cut to the visible key area; a key scrolled out of view
// gives an empty rectangle.
QRect TECMusicKeyboard::KeyRect(int index, bool black) const {
    const int start = KeyAreaStart() - ScrollOffset();
    const int cross = CrossLength();
    QRect r;
    if (black) {
        const int boundary = start + (index + 1) * WhiteKeyWidth();
        const int half = WhiteKeyWidth() / 4;
        // A black key is centred on the line between two white keys. With white keys of 14 pixels,
        // half is 3 and the rectangle runs from 4 pixels before the line to 4 after it, which
        // takes in the shadow drawn one pixel past the key. The two extra pixels across cover the
        // lower shadow.
        r = AxisRect(boundary - half - 1, 0, 2 * half + 3, 4 * cross / 5 + 2);
    } else {
        r = AxisRect(start + index * WhiteKeyWidth(), 0, WhiteKeyWidth() + 1, cross);
    }
    return r.intersected(KeyAreaRect());
}

// Covers an octave's white keys plus a quarter key on both sides for overhanging black keys. The
// limits cut the partial octaves: octave 1 would start at -5 and becomes keys 0 to 1, and octave 9
// is key 51 alone. An octave outside 1 to 9 leaves last below first and gives an empty rectangle.
QRect TECMusicKeyboard::OctaveLetterRect(int octave) const {
    // Octave number o holds the white keys 7 o - 12 .. 7 o - 6.
    const int first = std::max(0, 7 * octave - 12);
    const int last = std::min(WhiteKeyCount - 1, 7 * octave - 6);
    if (last < first) return {};
    const int start = KeyAreaStart() - ScrollOffset();
    return AxisRect(start + first * WhiteKeyWidth() - WhiteKeyWidth() / 4 - 1, 0,
                    (last - first + 1) * WhiteKeyWidth() + WhiteKeyWidth() / 2 + 3, CrossLength())
        .intersected(KeyAreaRect());
}

// In a scroll column the arrow takes what the plus and minus boxes at the far end leave. The
// strip's two arrows share its width, the first taking the odd pixel: a width of 41 splits into 21
// and 20. ButtonAt repeats these limits for hit tests, so the two must change together.
QRect TECMusicKeyboard::ButtonRect(TButton button) const {
    const int cross = CrossLength();
    const int s = ScrollButtonSize;
    const int second = KeyAreaEnd();
    switch (button) {
    case bnFirstArrow: return AxisRect(0, 0, s, std::max(0, cross - 2 * s));
    case bnFirstPlus: return AxisRect(0, cross - 2 * s, s, s);
    case bnFirstMinus: return AxisRect(0, cross - s, s, s);
    case bnSecondArrow: return AxisRect(second, 0, s, std::max(0, cross - 2 * s));
    case bnSecondPlus: return AxisRect(second, cross - 2 * s, s, s);
    case bnSecondMinus: return AxisRect(second, cross - s, s, s);
    case bnStripFirst:
    case bnStripSecond: {
        const int half = FSettingWidth / 2;
        const int first = (FSettingWidth + 1) / 2;
        return button == bnStripFirst ? AxisRect(StripStart(), cross - half, first, half)
                                      : AxisRect(StripStart() + first, cross - half, FSettingWidth - first, half);
    }
    default: return {};
    }
}

// Takes axis coordinates, not widget ones. The tests go from the far end inwards: minus, then
// plus, with the arrow as the remainder of the column. Without the matching scroll style a button
// is not reported, and the point falls through to the keys or the strip.
TECMusicKeyboard::TButton TECMusicKeyboard::ButtonAt(int a, int c) const {
    const int cross = CrossLength();
    const int s = ScrollButtonSize;
    if (FStyle & msScrollOctave) {
        const bool first = a >= 0 && a < s;
        const bool second = a >= KeyAreaEnd() && a < KeyAreaEnd() + s;
        if (first || second) {
            if (c >= cross - s) return first ? bnFirstMinus : bnSecondMinus;
            if (c >= cross - 2 * s) return first ? bnFirstPlus : bnSecondPlus;
            return first ? bnFirstArrow : bnSecondArrow;
        }
    }
    if ((FStyle & msScrollDuration) && FSettingWidth > 0 && a >= StripStart() && a < KeyboardLength() &&
        c >= cross - FSettingWidth / 2)
        return a < StripStart() + (FSettingWidth + 1) / 2 ? bnStripFirst : bnStripSecond;
    return bnNone;
}

// Runs when the mouse button is released. Plus lowers the limit of the offset, which brings more
// keys or cells into view; minus raises it and shows fewer, larger ones. No range check is needed
// here, since the setters ignore values beyond their limits.
void TECMusicKeyboard::ButtonAction(TButton button) {
    switch (button) {
    case bnFirstArrow: SetOffsetOctave(FOffsetOctave - 1); break;
    case bnFirstPlus: SetMaxOffsetOttave(FMaxOffsetOttave - 1); break;
    case bnFirstMinus: SetMaxOffsetOttave(FMaxOffsetOttave + 1); break;
    case bnSecondArrow: SetOffsetOctave(FOffsetOctave + 1); break;
    case bnSecondPlus: SetMaxOffsetDuration(FMaxOffsetDuration - 1); break;
    case bnSecondMinus: SetMaxOffsetDuration(FMaxOffsetDuration + 1); break;
    case bnStripFirst: SetOffsetDuration(FOffsetDuration + 1); break;
    case bnStripSecond: SetOffsetDuration(FOffsetDuration - 1); break;
    default: break;
    }
}

void TECMusicKeyboard::Repaint(const QRect& rect) {
    // Empty rectangles come from keys and octaves that are scrolled out of view.
    if (!rect.isEmpty()) update(rect);
}

// --- properties ----------------------------------------------------------------------------

void TECMusicKeyboard::SetOrientation(TKeyboardOrientation value) {
    if (value == FOrientation) return;
    FOrientation = value;
    update();
}

void TECMusicKeyboard::SetStyle(uint8_t value) {
    // Bits outside the known styles are dropped before the comparison, so setting them alone
    // causes no repaint.
    value &= msAllStyles;
    if (value == FStyle) return;
    FStyle = value;
    update();
}

void TECMusicKeyboard::SetSettingWidth(int value) {
    // A width of 0 is allowed and removes the strip. Values outside 0 to 100 are ignored, not
    // clamped.
    if (value == FSettingWidth || value < 0 || value > 100) return;
    FSettingWidth = value;
    update();
}

// Selects a duration and, when the strip scrolls, moves the view just far enough to show it. With
// 4 visible cells and offset 0, choosing position 5 sets the offset to 5 - 4 + 1 = 2, so cells 2
// to 5 show. The offset is written directly, so OnOffsetChanged does not fire; OnDurationChanged
// does, after the new state is complete.
void TECMusicKeyboard::SetDurationPosition(int value) {
    if (value == FDurationPosition || value < 0 || value >= FMaxDuration) return;
    const int n = VisibleCells();
    if (FStyle & msScrollDuration) {
        if (value < FOffsetDuration)
            FOffsetDuration = value;
        else if (value >= FOffsetDuration + n)
            FOffsetDuration = value - n + 1;
    }
    FDurationPosition = value;
    Repaint(StripRect());
    FireEvent(OnDurationChanged, *this);
}

// Chooses the octave that the letter keys play and that is marked by its letter colours. Values
// outside 1 to 9 are ignored, which lets the arrow keys step past either end without a check.
void TECMusicKeyboard::SetOctave(int value) {
    if (value == FOctave || value < 1 || value > 9) return;
    // Without the marks nothing on screen depends on the octave, so it is stored with neither
    // repaint nor scrolling.
    if (!(FStyle & msShowMarks)) {
        FOctave = value;
        return;
    }
    // Repainted before and after the change: the old octave loses its marked letters and the new
    // one gains them.
    Repaint(OctaveLetterRect(FOctave));
    FOctave = value;
    Repaint(OctaveLetterRect(FOctave));
    // Offset o shows octaves from o + 1 on. An octave before that becomes the first in view; one
    // at or past the end becomes the last. With a limit of 4, five octaves fit: from offset 0,
    // octave 7 gives 7 + 4 - 9 = 2, which shows octaves 3 to 7. An octave already last gives the
    // present offset, which the setter ignores.
    if (FOffsetOctave >= FOctave)
        SetOffsetOctave(FOctave - 1);
    else if (FOctave - FOffsetOctave >= 9 - FMaxOffsetOttave)
        SetOffsetOctave(FOctave + FMaxOffsetOttave - 9);
}

void TECMusicKeyboard::SetOffsetOctave(int value) {
    if (value == FOffsetOctave || value < 0 || value > FMaxOffsetOttave) return;
    FOffsetOctave = value;
    Repaint(KeyAreaRect());
    FireEvent(OnOffsetChanged, *this);
}

void TECMusicKeyboard::SetMaxOffsetDuration(int value) {
    // The limit stays below the number of durations, so one cell at least remains visible.
    if (value == FMaxOffsetDuration || value < 1 || value > FMaxDuration - 1) return;
    FMaxOffsetDuration = value;
    // A present offset above the new limit is pulled back silently: OnMaxChanged fires,
    // OnOffsetChanged does not. A listener that tracks the offset has to read it again here.
    if (FOffsetDuration > value) FOffsetDuration = value;
    update();
    FireEvent(OnMaxChanged, *this);
}

// Changes how many octaves fit in the view, and with it the width of the keys, so the whole widget
// is repainted. As with the durations, an offset above the new limit is lowered without its own
// event.
void TECMusicKeyboard::SetMaxOffsetOttave(int value) {
    if (value == FMaxOffsetOttave || value < 1 || value > 8) return;
    FMaxOffsetOttave = value;
    if (FOffsetOctave > value) FOffsetOctave = value;
    update();
    FireEvent(OnMaxChanged, *this);
}

void TECMusicKeyboard::SetKeys(const std::string& value) {
    // Case is ignored because letters are converted to upper case for both drawing and matching; a
    // change of case alone would have no effect.
    if (QString::fromStdString(value).compare(QString::fromStdString(FKeys), Qt::CaseInsensitive) == 0) return;
    FKeys = value;
    if (FStyle & msShowMarks) Repaint(OctaveLetterRect(FOctave));
}

void TECMusicKeyboard::SetMaxDuration(int value) {
    // With at most 8 durations the last position is 7, which is labelled 1/128.
    if (value == FMaxDuration || value < 2 || value > 8) return;
    FMaxDuration = value;
    Repaint(StripRect());
}

void TECMusicKeyboard::SetOffsetDuration(int value) {
    if (value == FOffsetDuration || value < 0 || value > FMaxOffsetDuration) return;
    FOffsetDuration = value;
    Repaint(StripRect());
    FireEvent(OnOffsetChanged, *this);
}

void TECMusicKeyboard::SetColor(uint32_t value) {
    if (value == FColor) return;
    FColor = value;
    update();
}

void TECMusicKeyboard::SetThemed(bool value) {
    if (value == FThemed) return;
    FThemed = value;
    update();
}

// --- highlights ----------------------------------------------------------------------------

void TECMusicKeyboard::HighlightKey(int octave, int step, bool black) {
    const int index = KeyIndex(octave, step);
    if (!InRange(index)) return;
    uint8_t& state = black ? FBlack[index] : FWhite[index];
    if (state == ksHighlighted) return;
    state = ksHighlighted;
    RepaintKey(index, black);
}

void TECMusicKeyboard::UnhighlightKey(int octave, int step, bool black) {
    const int index = KeyIndex(octave, step);
    if (!InRange(index)) return;
    uint8_t& state = black ? FBlack[index] : FWhite[index];
    // Leaves a pressed key as it is: removing a highlight must not swallow the click that its
    // release will report.
    if (state != ksHighlighted) return;
    state = ksNormal;
    RepaintKey(index, black);
}

void TECMusicKeyboard::ClearHighlights() {
    for (int i = 0; i < WhiteKeyCount; ++i) {
        if (FWhite[i] == ksHighlighted) {
            FWhite[i] = ksNormal;
            RepaintKey(i, false);
        }
        if (FBlack[i] == ksHighlighted) {
            FBlack[i] = ksNormal;
            RepaintKey(i, true);
        }
    }
}

// Finds the point for a note at a duration row, row 0 being the nearest to the front edge. A white
// key gives its middle, a black key the line it is centred on. The point is not cut to the view,
// so a key scrolled away gives a position outside the key area; false means there is no such key.
bool TECMusicKeyboard::GetKeyPoint(int octave, int step, bool black, int row, QPoint& point) const {
    const int index = KeyIndex(octave, step);
    if (!InRange(index)) return false;
    const int a = KeyAreaStart() - ScrollOffset() + (index + 1) * WhiteKeyWidth() - (black ? 0 : WhiteKeyWidth() / 2);
    const int cross = CrossLength();
    const int cell = (cross - FSettingWidth / 2) / std::max(1, FMaxDuration - FMaxOffsetDuration);
    // Steps back one and a half cells, half a strip width for the arrows being left out of the
    // cell size. With a cross length of 100, a strip of 40 and 4 cells, a cell is 20 and row 0
    // gives 100 - 30 = 70, the middle of the lowest cell, which spans 60 to 80.
    const int c = cross - row * cell - (3 * cell) / 2;
    point = FOrientation == TKeyboardOrientation::koHorizontal ? QPoint(a, c) : QPoint(c, a);
    return true;
}

// Reads the letter for a note from 1 to 7. Fewer than 12 letters mean one per white key, so black
// keys have none; 12 or more mean one per chromatic key. In that layout D (note 2) is the third
// letter and the black key after it the fourth. Returns 0 when the string has no letter there.
char16_t TECMusicKeyboard::GetKeyLetter(int note, bool black) const {
    if (note < 1 || note > 7) return 0;
    const QString keys = QString::fromStdString(FKeys);
    int position = 0;
    if (keys.size() < 12) {
        if (black) return 0;
        position = note;
    } else {
        position = ChromaticOffset[note - 1] + 1 + (black ? 1 : 0);
    }
    if (position > keys.size()) return 0;
    return keys.at(position - 1).toUpper().unicode();
}

// --- keys pressed and released -------------------------------------------------------------

void TECMusicKeyboard::Press(int index, bool black) {
    if (!InRange(index)) return;
    uint8_t& state = black ? FBlack[index] : FWhite[index];
    if (state == ksPressed) return;
    state = ksPressed;
    RepaintKey(index, black);
}

// Reports a black key as octave, note 1 to 7, and +1 for a sharp or -1 for a flat. The black key
// after A in octave 5 is (5, 6, +1) or (5, 7, -1). After B the flat belongs to the C of the next
// octave; this case arises from Shift with the B letter, as no black key is drawn there.
void TECMusicKeyboard::ReportBlack(int index) {
    const int step = StepOf(index);
    const int octave = OctaveOf(index);
    if (!BlackIsFlat(FAutoTone, step))
        FireEvent(OnKeyClick, *this, octave, step + 1, 1);
    else if (step == 6)
        FireEvent(OnKeyClick, *this, octave + 1, 1, -1);
    else
        FireEvent(OnKeyClick, *this, octave, step + 2, -1);
}

void TECMusicKeyboard::ReleaseKey(int index, bool black) {
    if (!InRange(index)) return;
    uint8_t& state = black ? FBlack[index] : FWhite[index];
    // Just a pressed key gives a click, so the mouse handler can offer all keys to this method in
    // a loop. The state is reset before the event fires, so a handler finds the key already up and
    // a second release does nothing.
    if (state != ksPressed) return;
    state = ksNormal;
    RepaintKey(index, black);
    if (black)
        ReportBlack(index);
    else
        FireEvent(OnKeyClick, *this, OctaveOf(index), StepOf(index) + 1, 0);
}

bool TECMusicKeyboard::LetterKey(int key, bool shift, int& index, bool& black) const {
    // Qt codes for character keys are their Unicode values, while arrows and function keys lie
    // above 0xFFFF and would be cut to a wrong character by the cast.
    if (key <= 0 || key > 0xFFFF) return false;
    const QString keys = QString::fromStdString(FKeys).toUpper();
    const QChar character(static_cast<char16_t>(key));
    if (character.isNull()) return false;
    const int q = static_cast<int>(keys.indexOf(character.toUpper())) + 1;
    if (q <= 0) return false;
    if (keys.size() < 12) {
        // The position q counts from 1. In octave 5 the first letter gives 35 + 1 - 13 = 23, the C
        // of that octave. Shift selects the black state, also for E and B, which then report E
        // sharp or F flat and the like.
        index = 7 * FOctave + q - 13;
        black = shift;
    } else {
        if (q > 12) return false;
        // In the chromatic layout the letter alone decides between white and black, and Shift is
        // ignored. In octave 5 the first two letters both give index 23, first white, then black.
        index = 7 * FOctave + ChromaticStep[q - 1] - 12;
        black = ChromaticBlack[q - 1];
    }
    // The partial octaves need this: in octave 1 the letter for C gives a negative index, since
    // the keyboard starts at A.
    return InRange(index);
}

// --- events --------------------------------------------------------------------------------

void TECMusicKeyboard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();
}

void TECMusicKeyboard::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Focus changes the colour of the current octave's letters and of the strip's labels, so these
    // two areas are enough.
    Repaint(OctaveLetterRect(FOctave));
    Repaint(StripRect());
}

void TECMusicKeyboard::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    Repaint(OctaveLetterRect(FOctave));
    Repaint(StripRect());
}

// A left press is tried as a button first, then as a key, then as a duration cell. Buttons and
// keys only go down here and act in mouseReleaseEvent, while the octave and the duration change at
// once.
void TECMusicKeyboard::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    const bool horizontal = FOrientation == TKeyboardOrientation::koHorizontal;
    const int a = horizontal ? p.x() : p.y();
    const int c = horizontal ? p.y() : p.x();
    const int cross = CrossLength();

    const TButton button = ButtonAt(a, c);
    if (button != bnNone) {
        FButtonDown[button] = true;
        Repaint(ButtonRect(button));
        return;
    }
    if (a >= KeyAreaStart() && a < KeyAreaEnd()) {
        const int start = KeyAreaStart() - ScrollOffset();
        const int span = std::max(1, KeyboardLength() - FSettingWidth - ScrollColumns());
        // Finds the white key by proportion instead of dividing by the key width. The span
        // includes the closing pixel, so with 52 keys of 14 pixels it is 729, and pixel 14, the
        // line shared by two keys, gives 14 * 52 / 729 = 0 and counts for the left one.
        const int p0 = (a - KeyAreaStart() + ScrollOffset()) * VisibleWhiteKeys() / span;
        // Past C8 (the view scrolled to its end) there is no key.
        if (!InRange(p0) || c < 0 || c >= cross) return;
        auto boundary = [&](int k) { return k * span / VisibleWhiteKeys() + start; };
        // Matches the drawn black key and its shadow: for white keys of 14 pixels it is 4, so a
        // black key answers from 4 pixels before the line to 3 after it.
        const int tolerance = WhiteKeyWidth() / 4 + 1;
        int blackKey = -1;
        // Black keys cover four fifths of the depth; nearer the front edge a press belongs to the
        // white key.
        if (c < 4 * cross / 5) {
            // The first two keys, A and B, lie before the first C and share one black key, so each
            // looks to a single side.
            if (p0 == 0) {
                if (a >= boundary(1) - tolerance) blackKey = 0;
            } else if (p0 == 1) {
                if (a < boundary(1) + tolerance) blackKey = 0;
            } else if (p0 <= 50) {
                // From index 2 on the pattern repeats from C. C and F have a black key on the
                // right alone, E and B on the left alone, and D, G and A on both sides. Index 51,
                // the last C, has none and stays outside this branch.
                switch ((p0 - 2) % 7) {
                case 0:
                case 3:
                    if (a >= boundary(p0 + 1) - tolerance) blackKey = p0;
                    break;
                case 2:
                case 6:
                    if (a < boundary(p0) + tolerance) blackKey = p0 - 1;
                    break;
                default:
                    if (a < boundary(p0) + tolerance)
                        blackKey = p0 - 1;
                    else if (a >= boundary(p0) + WhiteKeyWidth() - tolerance)
                        blackKey = p0;
                    break;
                }
            }
        }
        if (blackKey >= 0)
            Press(blackKey, true);
        else
            Press(p0, false);
        // The octave follows the pressed key. A black key carries the index of the white key to
        // its left, and since none follows B, both lie in the same octave.
        SetOctave(OctaveOf(blackKey >= 0 ? blackKey : p0));
        return;
    }
    if (FSettingWidth > 0 && a >= StripStart() && a < KeyboardLength()) {
        const int n = VisibleCells();
        const int size = CellSize();
        // Cells count upwards from the front edge. A depth of 100 with 6 cells gives a size of 16
        // and leaves 4 pixels over; at c = 98 the sum is 5 - 6 = -1, which is raised to 0, the
        // cell that is drawn over those pixels.
        const int band = std::max(0, n - 1 - c / size);
        SetDurationPosition(((FStyle & msScrollDuration) ? FOffsetDuration : 0) + band);
    }
}

void TECMusicKeyboard::mouseReleaseEvent(QMouseEvent* event) {
    // A release lets go of everything held, wherever the cursor now is, so a button acts even
    // after the cursor has left it. The flag is cleared before the action, so the repaints and
    // events it causes see the button up.
    for (int b = 0; b < bnCount; ++b) {
        if (!FButtonDown[b]) continue;
        FButtonDown[b] = false;
        Repaint(ButtonRect(static_cast<TButton>(b)));
        ButtonAction(static_cast<TButton>(b));
    }
    for (int i = 0; i < WhiteKeyCount; ++i) ReleaseKey(i, false);
    for (int i = 0; i < WhiteKeyCount; ++i) ReleaseKey(i, true);
    QWidget::mouseReleaseEvent(event);
}

void TECMusicKeyboard::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    const QPoint p = event->position().toPoint();
    const bool horizontal = FOrientation == TKeyboardOrientation::koHorizontal;
    const int a = horizontal ? p.x() : p.y();
    const int c = horizontal ? p.y() : p.x();
    const int cross = CrossLength();
    // When tracking is on, the depth of the cursor chooses the duration over the keys as well as
    // over the strip, except on the scroll controls, where the cursor shape is reset instead.
    if (FMouseTrack) {
        const bool scroll = FStyle & msScrollDuration;
        const bool overArrows = scroll && a >= StripStart() && a < KeyboardLength() && c >= cross - FSettingWidth / 2;
        if (scroll && (overArrows || a < ScrollButtonSize || (a >= StripStart() - ScrollButtonSize && a < StripStart()))) {
            unsetCursor();
        } else {
            const int band = std::max(0, VisibleCells() - 1 - c / CellSize());
            const int position = (scroll ? FOffsetDuration : 0) + band;
            // A cursor dragged outside the widget gives a negative c and so a band above the top
            // cell; the upper limit discards such positions. The first test keeps an unmoved
            // choice from showing the hint again.
            if (position != FDurationPosition && position < FMaxDuration) {
                SetDurationPosition(position);
                if (scroll) {
                    const QString hint = QString("1/%1").arg(1 << position);
                    setToolTip(hint);
                    QToolTip::showText(event->globalPosition().toPoint(), hint, this);
                }
            }
            FireEvent(OnTrackMouse, *this, true);
            return;
        }
    }
    // Reached when tracking is off or the cursor is over a scroll control; the strip then reports
    // false, as opposed to the true sent above.
    if (a >= StripStart()) FireEvent(OnTrackMouse, *this, false);
}

void TECMusicKeyboard::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrl = modifiers & Qt::ControlModifier;
    // With FCtrlMove set, the arrow, Home and End keys need Ctrl. Their cases return either way,
    // so the key is consumed even when nothing moves.
    const bool move = !FCtrlMove || ctrl;
    switch (key) {
    // Octave 0 with note -1 cannot come from a real key, where octaves start at 1 and notes at 1,
    // so a handler can tell Space apart.
    case Qt::Key_Space: FireEvent(OnKeyClick, *this, 0, -1, 0); return;
    case Qt::Key_End:
        // Octave 8 is the last complete one; octave 9 has a single key.
        if (move) SetOctave(8);
        return;
    case Qt::Key_Home:
        // Octave 0 lies outside the range: nothing changes.
        if (move) SetOctave(0);
        return;
    case Qt::Key_Left:
        if (move) SetOctave(FOctave - 1);
        return;
    case Qt::Key_Right:
        if (move) SetOctave(FOctave + 1);
        return;
    case Qt::Key_Up:
        if (move) SetDurationPosition(FDurationPosition + 1);
        return;
    case Qt::Key_Down:
        if (move) SetDurationPosition(FDurationPosition - 1);
        return;
    default: break;
    }
    // Ctrl with a digit picks the octave, a digit alone the duration: 5 selects position 4, which
    // is 1/16. Digits 1 to 9 end here, so they do not play notes even if the key letters contain
    // them.
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        if (ctrl)
            SetOctave(key - Qt::Key_0);
        else
            SetDurationPosition(key - Qt::Key_1);
        return;
    }
    int index = 0;
    bool black = false;
    // Ctrl combinations go on to the base class. The release handler has no such test, so a key
    // pressed before Ctrl went down can still be let go.
    if (!ctrl && LetterKey(key, modifiers & Qt::ShiftModifier, index, black)) {
        Press(index, black);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TECMusicKeyboard::keyReleaseEvent(QKeyEvent* event) {
    // Holding a key down can send release and press pairs; without this test each repeat would
    // report a click.
    if (event->isAutoRepeat()) return;
    int index = 0;
    bool black = false;
    if (LetterKey(event->key(), event->modifiers() & Qt::ShiftModifier, index, black)) {
        ReleaseKey(index, black);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// --- painting ------------------------------------------------------------------------------

void TECMusicKeyboard::paintEvent(QPaintEvent* event) {
    // The widget is drawn into an image first and copied in one step, so the overlapping fills of
    // keys and shadows do not flicker on screen.
    PaintBuffer(event->rect());
    QPainter painter(this);
    painter.drawImage(event->rect(), FBuffer, event->rect());
}

// Repaints just the requested part; the rest of the image keeps its earlier content. Code that
// changes the state of a key or cell must therefore ask for an update of its area.
void TECMusicKeyboard::PaintBuffer(const QRect& rect) {
    if (FBuffer.size() != size()) {
        // The image has at least one pixel, because a painter cannot work on a null image. A new
        // image starts as plain background, and resizeEvent requests the full repaint that fills
        // it.
        FBuffer = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        FBuffer.fill(Rgb(FColor));
    }
    QPainter painter(&FBuffer);
    const QRect clip = rect.intersected(QRect(QPoint(0, 0), size()));
    if (clip.isEmpty()) return;
    painter.setClipRect(clip);
    Paint(painter, clip);
}

QImage TECMusicKeyboard::Render() {
    PaintBuffer(rect());
    // A deep copy, so later painting in the buffer does not alter the image handed out.
    return FBuffer.copy();
}

void TECMusicKeyboard::PaintButton(QPainter& painter, const QRect& rect, bool pressed) {
    if (rect.isEmpty()) return;
    if (FThemed) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = rect;
        option.state = QStyle::State_Enabled | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    } else {
        qDrawWinButton(&painter, rect, palette(), pressed);
    }
}

// Directions are 0 left, 1 up, 2 right and 3 down, for both the style's arrows and the drawn
// triangles. The glyph moves one pixel right and down while the button is pressed.
void TECMusicKeyboard::PaintArrow(QPainter& painter, const QRect& rect, int direction, bool pressed) {
    if (rect.isEmpty()) return;
    PaintButton(painter, rect, pressed);
    const QRect glyph = rect.adjusted(3, 3, -3, -3).translated(pressed ? 1 : 0, pressed ? 1 : 0);
    if (FThemed) {
        static constexpr QStyle::PrimitiveElement Arrows[4] = {
            QStyle::PE_IndicatorArrowLeft, QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowRight,
            QStyle::PE_IndicatorArrowDown};
        QStyleOption option;
        option.initFrom(this);
        option.rect = glyph;
        option.state = QStyle::State_Enabled;
        style()->drawPrimitive(Arrows[direction & 3], &option, &painter, this);
        return;
    }
    // A filled triangle in the box.
    const int size = std::max(2, std::min(glyph.width(), glyph.height()) / 2);
    const QPoint centre = glyph.center();
    QPolygon triangle;
    switch (direction & 3) {
    case 0: triangle << QPoint(centre.x() - size / 2, centre.y()) << QPoint(centre.x() + size / 2, centre.y() - size)
                     << QPoint(centre.x() + size / 2, centre.y() + size); break;
    case 1: triangle << QPoint(centre.x(), centre.y() - size / 2) << QPoint(centre.x() - size, centre.y() + size / 2)
                     << QPoint(centre.x() + size, centre.y() + size / 2); break;
    case 2: triangle << QPoint(centre.x() + size / 2, centre.y()) << QPoint(centre.x() - size / 2, centre.y() - size)
                     << QPoint(centre.x() - size / 2, centre.y() + size); break;
    default: triangle << QPoint(centre.x(), centre.y() + size / 2) << QPoint(centre.x() - size, centre.y() - size / 2)
                      << QPoint(centre.x() + size, centre.y() - size / 2); break;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPolygon(triangle);
}

void TECMusicKeyboard::PaintSmallButton(QPainter& painter, const QRect& rect, bool plus, bool pressed) {
    if (rect.isEmpty()) return;
    PaintButton(painter, rect, pressed);
    const QColor color = FThemed ? Rgb(ThemedGlyph) : QColor(Qt::black);
    const int shift = pressed ? 1 : 0;
    const QPoint origin = rect.topLeft() + QPoint(shift, shift);
    // The bars are placed in fixed pixels from the corner: the flat one covers x 5 to 10 and the
    // upright one y 5 to 10, so they cross in the middle of the plus. Another button size would
    // need new numbers.
    painter.fillRect(QRect(origin + QPoint(5, 7), QSize(6, 2)), color);
    if (plus) painter.fillRect(QRect(origin + QPoint(7, 5), QSize(2, 6)), color);
}

void TECMusicKeyboard::PaintScrollColumns(QPainter& painter) {
    const bool horizontal = FOrientation == TKeyboardOrientation::koHorizontal;
    const int cross = CrossLength();
    const QRect first = AxisRect(0, 0, ScrollButtonSize, cross);
    const QRect second = AxisRect(KeyAreaEnd(), 0, ScrollButtonSize, cross);
    painter.fillRect(first, Rgb(FColor));
    painter.fillRect(second, Rgb(FColor));
    PaintArrow(painter, ButtonRect(bnFirstArrow), horizontal ? 0 : 1, FButtonDown[bnFirstArrow]);
    PaintSmallButton(painter, ButtonRect(bnFirstPlus), true, FButtonDown[bnFirstPlus]);
    PaintSmallButton(painter, ButtonRect(bnFirstMinus), false, FButtonDown[bnFirstMinus]);
    PaintArrow(painter, ButtonRect(bnSecondArrow), horizontal ? 2 : 3, FButtonDown[bnSecondArrow]);
    // The second column's plus and minus act on the duration strip, so they are drawn when the
    // strip has a width.
    if (FSettingWidth > 0) {
        PaintSmallButton(painter, ButtonRect(bnSecondPlus), true, FButtonDown[bnSecondPlus]);
        PaintSmallButton(painter, ButtonRect(bnSecondMinus), false, FButtonDown[bnSecondMinus]);
    }
}

void TECMusicKeyboard::PaintStrip(QPainter& painter) {
    const bool horizontal = FOrientation == TKeyboardOrientation::koHorizontal;
    painter.fillRect(StripRect(), Rgb(FColor));
    // The background above is filled even with no strip, since StripRect also covers the unused
    // end of the widget.
    if (FSettingWidth <= 0) return;
    const int cross = CrossLength();
    const bool scroll = FStyle & msScrollDuration;
    const int n = VisibleCells();
    const int size = CellSize();
    const int extent = cross - (scroll ? FSettingWidth / 2 : 0);
    const int first = scroll ? FOffsetDuration : 0;
    painter.setFont(KeyFont(7));
    for (int j = 0; j < n; ++j) {
        const int position = first + j;
        const int top = (n - 1 - j) * size;
        // The cell at the front edge takes the pixels left by the division. With an extent of 100
        // and 6 cells of 16, it runs from 80 to 100; the last one drawn runs from 0 to 16.
        const int bottom = j == 0 ? extent : (n - j) * size;
        const QRect cell = AxisRect(StripStart(), top, FSettingWidth, bottom - top);
        PaintButton(painter, cell, position == FDurationPosition);
        if (position >= FMaxDuration) continue;
        painter.setPen(hasFocus() ? Qt::black : Qt::gray);
        const QRect label = cell.translated(position == FDurationPosition ? 1 : 0, position == FDurationPosition ? 1 : 0);
        if (position == 0) {
            painter.drawText(label, Qt::AlignCenter, "c");
        } else if (horizontal) {
            painter.drawText(label, Qt::AlignCenter, QString("1/%1").arg(1 << position));
        } else {
            // On a vertical keyboard the strip's label is drawn as a stacked fraction: the 1, a
            // short line and the denominator below it.
            const QPoint centre = label.center();
            painter.drawText(QRect(label.left(), centre.y() - 13, label.width(), 12), Qt::AlignHCenter | Qt::AlignBottom, "1");
            painter.drawLine(centre.x() - 4, centre.y(), centre.x() + 4, centre.y());
            painter.drawText(QRect(label.left(), centre.y() + 1, label.width(), 12), Qt::AlignHCenter | Qt::AlignTop,
                             QString::number(1 << position));
        }
    }
    if (scroll) {
        PaintArrow(painter, ButtonRect(bnStripFirst), horizontal ? 1 : 0, FButtonDown[bnStripFirst]);
        PaintArrow(painter, ButtonRect(bnStripSecond), horizontal ? 3 : 2, FButtonDown[bnStripSecond]);
    }
}

void TECMusicKeyboard::PaintKeys(QPainter& painter, const QRect& clip) {
    const bool horizontal = FOrientation == TKeyboardOrientation::koHorizontal;
    const int cross = CrossLength();
    const int w = WhiteKeyWidth();
    const int start = KeyAreaStart() - ScrollOffset();
    const QRect area = KeyAreaRect();
    painter.save();
    // Setting a clip replaces the previous one, so the requested area is intersected by hand; the
    // save and restore around the method bring the old clip back.
    painter.setClipRect(area.intersected(clip));
    const bool colorOctave = FStyle & msColorOctave;
    const bool marks = FStyle & msShowMarks;
    const bool focused = hasFocus();
    const int t = 4 * cross / 5;
    const int half = w / 4;
    const QFont letterFont = KeyFont(8);
    const QFont numberFont = KeyFont(7);
    const int n = VisibleCells();
    const int size = CellSize();

    // Past C8, when the view is scrolled to the end.
    const int pastEnd = start + WhiteKeyCount * w + 1;
    // The last octave has room for seven keys but holds one. When the view is scrolled to its end,
    // this fills the rest in the colour of octave 9 or the plain one.
    if (pastEnd < KeyAreaEnd() + 1)
        painter.fillRect(AxisRect(pastEnd, 0, KeyAreaEnd() + 1 - pastEnd, cross),
                         Rgb(colorOctave ? OctaveColors[8] : FColor));

    auto line = [&](int a1, int c1, int a2, int c2) {
        if (horizontal)
            painter.drawLine(a1, c1, a2, c2);
        else
            painter.drawLine(c1, a1, c2, a2);
    };
    for (int i = 0; i < WhiteKeyCount; ++i) {
        const int a0 = start + i * w;
        // Keys outside the clip need no paint, but the black key of the
        // previous white key reaches into this one.
        const QRect span = AxisRect(a0 - half - 1, 0, w + 2 * half + 3, cross);
        if (!span.intersects(clip)) continue;
        const int octave = OctaveOf(i);
        const int step = StepOf(i);
        const uint8_t state = FWhite[i];
        const QColor octaveColor = Rgb(colorOctave ? OctaveColors[octave - 1] : FColor);
        const QRect key = AxisRect(a0, 0, w, cross);
        if (state == ksHighlighted) {
            painter.fillRect(key, Qt::red);
        } else if (colorOctave && horizontal) {
            painter.fillRect(key, Rgb(FColor));
            // With octave colours on a horizontal keyboard, odd rows take the octave's colour and
            // even rows stay plain. The rows use the cell size of the strip, so the bands line up
            // with the durations beside them.
            for (int j = 0; j < n; ++j) {
                if (j % 2 == 0) continue;
                const int top = (n - 1 - j) * size;
                const int bottom = (n - j) * size;
                painter.fillRect(AxisRect(a0, top, w, bottom - top), octaveColor);
            }
        } else {
            painter.fillRect(key, octaveColor);
        }
        // Outline with the far corners cut, and its shadow.
        painter.setPen(Qt::black);
        line(a0, 0, a0, cross - 3);
        line(a0 + 1, cross - 2, a0 + w - 1, cross - 2);
        line(a0 + w, 0, a0 + w, cross - 3);
        painter.setPen(Qt::gray);
        line(a0 + 1, cross - 1, a0 + w - 1, cross - 1);
        // The grey lines inside the outline make the key look sunken.
        if (state == ksPressed) {
            line(a0 + 1, 0, a0 + 1, cross - 3);
            line(a0 + w - 1, 0, a0 + w - 1, cross - 3);
            line(a0 + 1, 0, a0 + w - 1, 0);
        }
        if (marks) {
            const char16_t letter = GetKeyLetter(step + 1, false);
            if (letter) {
                painter.setFont(letterFont);
                painter.setPen(octave == FOctave ? (focused ? QColor(0x80, 0, 0) : QColor(Qt::gray))
                                                 : QColor(0xC0, 0xC0, 0xC0));
                const int back = horizontal ? 16 : 14;
                const QRect box = AxisRect(a0, cross - back - 12, w + 1, 14);
                painter.drawText(box, Qt::AlignCenter, QString(QChar(letter)));
            }
            // The two octave numbers stand on the C keys; the last C is left out because the
            // keyboard ends there. Octave 5 shows 4 and 5 on a horizontal keyboard, 1 and 5 on a
            // vertical one.
            if (step == 0 && i < WhiteKeyCount - 1) {
                painter.setFont(numberFont);
                const int first = horizontal ? octave - 1 : octave - 4;
                const QRect a = horizontal ? QRect(a0 + 2, 2, 20, 12) : QRect(2, a0 + 2, 20, 12);
                const QRect b = horizontal ? QRect(a0 + 2, 14, 20, 12) : QRect(14, a0 + 2, 20, 12);
                painter.setPen(palette().color(QPalette::WindowText));
                painter.drawText(a, Qt::AlignLeft | Qt::AlignTop, QString::number(first));
                painter.setPen(Qt::blue);
                painter.drawText(b, Qt::AlignLeft | Qt::AlignTop, QString::number(octave));
            }
        }
    }
    // The black keys over the white ones.
    for (int i = 0; i < WhiteKeyCount - 1; ++i) {
        if (!HasBlackKey(i)) continue;
        const int boundary = start + (i + 1) * w;
        const int a0 = boundary - half;
        const int a1 = boundary + half;
        if (!AxisRect(a0 - 1, 0, a1 - a0 + 3, t + 2).intersects(clip)) continue;
        const uint8_t state = FBlack[i];
        // A raised key casts a shadow one pixel past its edges; a pressed key has none and gets
        // inner lines below instead.
        if (state != ksPressed) {
            painter.setPen(Qt::gray);
            line(a0 + 1, t + 1, a1 + 1, t + 1);
            line(a1 + 1, 0, a1 + 1, t + 1);
        }
        const QColor fill = state == ksHighlighted ? Rgb(HighlightedBlack) : QColor(Qt::black);
        painter.fillRect(AxisRect(a0, 0, a1 - a0 + 1, t + 1), fill);
        painter.setPen(QColor(0xC0, 0xC0, 0xC0));
        // The light line runs from 4 to t - 4, which has a positive length just when t is above 8.
        if (t > 8) line(a0 + 2, 4, a0 + 2, t - 4);
        if (state == ksPressed) {
            painter.setPen(Qt::gray);
            line(a0 + 1, 0, a0 + 1, t - 1);
            line(a1 - 1, 0, a1 - 1, t - 1);
            line(a0 + 1, t - 1, a1 - 1, t - 1);
        }
        if (marks && FKeys.size() >= 12) {
            const char16_t letter = GetKeyLetter(StepOf(i) + 1, true);
            if (letter) {
                const int octave = OctaveOf(i);
                painter.setFont(letterFont);
                painter.setPen(octave == FOctave ? (focused ? QColor(Qt::red) : QColor(Qt::white))
                                                 : QColor(0xC0, 0xC0, 0xC0));
                painter.drawText(AxisRect(a0 - 4, t - 16 - 12, a1 - a0 + 9, 14), Qt::AlignCenter, QString(QChar(letter)));
            }
        }
    }
    painter.restore();
}

void TECMusicKeyboard::Paint(QPainter& painter, const QRect& clip) {
    // Beyond the strip: background.
    const QRect beyond = AxisRect(KeyboardLength(), 0, std::max(0, AxisLength() - KeyboardLength()), CrossLength());
    // Each part is painted when the clip touches it, so a change to one key does not redraw the
    // strip or the scroll columns.
    if (beyond.intersects(clip)) painter.fillRect(beyond, Rgb(FColor));
    if ((FStyle & msScrollOctave) && (ButtonRect(bnFirstArrow).united(ButtonRect(bnFirstMinus)).intersects(clip) ||
                                      AxisRect(KeyAreaEnd(), 0, ScrollButtonSize, CrossLength()).intersects(clip)))
        PaintScrollColumns(painter);
    if (StripRect().intersects(clip)) PaintStrip(painter);
    if (KeyAreaRect().intersects(clip)) PaintKeys(painter, clip);
}

} // namespace qv
