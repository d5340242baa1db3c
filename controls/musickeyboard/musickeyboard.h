// An on-screen piano keyboard: the 52 white keys of an 88-key piano (A0 to
// C8) with their black keys, a strip of duration cells after the keys and,
// optionally, octave scroll columns that show only a window of octaves.
// Keys are pressed by the mouse or by the letters of Keys and reported on
// release as octave number (1 = A0/B0, 5 = from middle C, 9 = C8), note
// (1 = C .. 7 = B) and tone (-1 flat, 0 natural, +1 sharp). Other parts of
// the program highlight keys in red.
//
// White key index i (0 = A0 .. 51 = C8) has the step (i + 5) mod 7 (0 = C)
// and the octave number (i + 5) div 7 + 1. The black key i lies above the
// boundary between white keys i and i + 1.
//
// Painting goes through a back buffer; a state change repaints only the
// rectangle it touches.
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

enum class TKeyboardOrientation : uint8_t { koHorizontal, koVertical };

// Members of Style.
enum TMusicStyle : uint8_t {
    msShowMarks = 1,       // key letters and octave numbers
    msColorOctave = 2,     // each octave in its own colour
    msScrollDuration = 4,  // a window of duration cells with two arrows
    msScrollOctave = 8,    // a window of octaves with scroll columns
};
constexpr uint8_t msAllStyles = msShowMarks | msColorOctave | msScrollDuration | msScrollOctave;

// How black keys are reported.
enum class TAutoTone : uint8_t { atAutoMajor, atBemol, atDiesis, atAutoMinor };

class TECMusicKeyboard : public QWidget {
public:
    using TKeyClickEvent = std::function<void(TECMusicKeyboard& sender, int octave, int note, int tone)>;
    using TTrackMouseEvent = std::function<void(TECMusicKeyboard& sender, bool keys)>;
    using TNotifyEvent = std::function<void(TECMusicKeyboard& sender)>;

    static constexpr int WhiteKeyCount = 52;
    static constexpr int ScrollButtonSize = 16;

    explicit TECMusicKeyboard(QWidget* parent = nullptr);

    // --- properties (a value equal to the current one, or out of range, is ignored)
    TKeyboardOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TKeyboardOrientation value);
    uint8_t Style() const { return FStyle; }
    void SetStyle(uint8_t value);
    // Thickness of the duration strip across the keys, 0..100; 0 hides it.
    int SettingWidth() const { return FSettingWidth; }
    void SetSettingWidth(int value);
    int DurationWidth() const { return FDurationWidth; }
    void SetDurationWidth(int value) { FDurationWidth = value; }
    // 0 .. MaxDuration - 1; scrolls the strip so that the cell shows.
    int DurationPosition() const { return FDurationPosition; }
    void SetDurationPosition(int value);
    // 1..9; with msShowMarks the view scrolls to it.
    int Octave() const { return FOctave; }
    void SetOctave(int value);
    TAutoTone AutoTone() const { return FAutoTone; }
    void SetAutoTone(TAutoTone value) { FAutoTone = value; }
    // 0 .. MaxOffsetOttave: OffsetOctave k > 0 shows the C of octave k + 1 first.
    int OffsetOctave() const { return FOffsetOctave; }
    void SetOffsetOctave(int value);
    // 1 .. MaxDuration - 1: MaxDuration - MaxOffsetDuration cells show.
    int MaxOffsetDuration() const { return FMaxOffsetDuration; }
    void SetMaxOffsetDuration(int value);
    // 1..8: 63 - 7 x MaxOffsetOttave white keys show (at most 52).
    int MaxOffsetOttave() const { return FMaxOffsetOttave; }
    void SetMaxOffsetOttave(int value);
    // The letters that play the keys: fewer than 12 name the white keys C..B,
    // 12 or more the chromatic keys C, C#, D .. B.
    const std::string& Keys() const { return FKeys; }
    void SetKeys(const std::string& value);
    // 2..8 duration positions (position p: the note value 1/2^p).
    int MaxDuration() const { return FMaxDuration; }
    void SetMaxDuration(int value);
    bool MouseTrack() const { return FMouseTrack; }
    void SetMouseTrack(bool value) { FMouseTrack = value; }
    // 0 .. MaxOffsetDuration: the first visible duration position.
    int OffsetDuration() const { return FOffsetDuration; }
    void SetOffsetDuration(int value);
    // The arrows and End act only with Ctrl held.
    bool CtrlMove() const { return FCtrlMove; }
    void SetCtrlMove(bool value) { FCtrlMove = value; }
    // Background colour (0x00BBGGRR).
    uint32_t Color() const { return FColor; }
    void SetColor(uint32_t value);
    // Buttons and arrows in the platform style's look (true) or the classic
    // raised frames (false).
    bool Themed() const { return FThemed; }
    void SetThemed(bool value);

    // --- events
    TKeyClickEvent OnKeyClick;        // a key released, or Space (0, -1, 0)
    TTrackMouseEvent OnTrackMouse;    // hover tracking
    TNotifyEvent OnOffsetChanged;     // OffsetDuration or OffsetOctave by their setters
    TNotifyEvent OnDurationChanged;   // DurationPosition by its setter
    TNotifyEvent OnMaxChanged;        // MaxOffsetDuration or MaxOffsetOttave

    // --- operations
    // The white key (or the black key above it) of octave number and step
    // (0 = C) turns red; an index outside 0..51 does nothing.
    void HighlightKey(int octave, int step, bool black);
    void UnhighlightKey(int octave, int step, bool black);
    void ClearHighlights();
    // The client point that presses the key at duration row Row; false (the
    // point untouched) for an index outside 0..51.
    bool GetKeyPoint(int octave, int step, bool black, int row, QPoint& point) const;
    // The length from the control's start to the end of the duration strip
    // for the current size.
    int GetRequiredLength() const;
    // The geometry follows the size, the style and the limits by itself;
    // this repaints the control for it.
    void UpdateGeometry();

    // --- state, for the owner and the tests
    enum TKeyState : uint8_t { ksNormal = 0, ksPressed = 2, ksHighlighted = 3 };
    int WhiteKeyState(int index) const { return InRange(index) ? FWhite[index] : 0; }
    int BlackKeyState(int index) const { return InRange(index) ? FBlack[index] : 0; }
    // The geometry for the current size (see UpdateGeometry).
    int WhiteKeyWidth() const;
    int VisibleWhiteKeys() const;
    int KeyboardLength() const;
    int ScrollOffset() const;
    // The letter of a key (note 1..7), 0 when Keys has none for it.
    char16_t GetKeyLetter(int note, bool black) const;
    // The whole control as painted.
    QImage Render();
    // Paints a rectangle of the control into the back buffer (what a paint
    // event does before it copies the buffer out).
    void PaintBuffer(const QRect& rect);
    // The rectangle of a white or black key.
    QRect KeyRect(int index, bool black) const;

    static bool InRange(int index) { return index >= 0 && index < WhiteKeyCount; }
    static bool HasBlackKey(int index);
    static int KeyIndex(int octave, int step) { return 7 * octave + step - 12; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The buttons of the scroll columns and the strip.
    enum TButton : int {
        bnNone = -1, bnFirstArrow, bnFirstPlus, bnFirstMinus, bnSecondArrow, bnSecondPlus, bnSecondMinus,
        bnStripFirst, bnStripSecond, bnCount
    };

    int AxisLength() const;
    int CrossLength() const;
    // A rectangle given along the key axis (a) and across it (c).
    QRect AxisRect(int a, int c, int lengthA, int lengthC) const;
    int KeyAreaStart() const { return (FStyle & msScrollOctave) ? ScrollButtonSize : 0; }
    int KeyAreaEnd() const { return KeyAreaStart() + VisibleWhiteKeys() * WhiteKeyWidth(); }
    int StripStart() const { return KeyboardLength() - FSettingWidth; }
    int VisibleCells() const;
    int CellSize() const;
    int ScrollColumns() const { return (FStyle & msScrollOctave) ? 2 * ScrollButtonSize : 0; }
    QRect ButtonRect(TButton button) const;
    TButton ButtonAt(int a, int c) const;
    void ButtonAction(TButton button);
    QRect KeyAreaRect() const;
    QRect StripRect() const;
    QRect OctaveLetterRect(int octave) const;

    void Press(int index, bool black);
    void ReleaseKey(int index, bool black);
    void ReportBlack(int index);
    void Repaint(const QRect& rect);
    void RepaintKey(int index, bool black) { Repaint(KeyRect(index, black)); }
    // The key a letter addresses at the current octave; false when none.
    bool LetterKey(int key, bool shift, int& index, bool& black) const;

    void Paint(QPainter& painter, const QRect& clip);
    void PaintButton(QPainter& painter, const QRect& rect, bool pressed);
    void PaintArrow(QPainter& painter, const QRect& rect, int direction, bool pressed);
    void PaintSmallButton(QPainter& painter, const QRect& rect, bool plus, bool pressed);
    void PaintScrollColumns(QPainter& painter);
    void PaintStrip(QPainter& painter);
    void PaintKeys(QPainter& painter, const QRect& clip);

    TKeyboardOrientation FOrientation = TKeyboardOrientation::koHorizontal;
    uint8_t FStyle = msAllStyles;
    int FSettingWidth = 30;
    int FDurationWidth = 6;
    int FDurationPosition = 0;
    int FOctave = 5;
    TAutoTone FAutoTone = TAutoTone::atAutoMajor;
    int FOffsetOctave = 0;
    int FMaxOffsetDuration = 3;
    int FMaxOffsetOttave = 4;
    std::string FKeys = "CDEFGAB";
    int FMaxDuration = 6;
    bool FMouseTrack = false;
    int FOffsetDuration = 0;
    bool FCtrlMove = false;
    uint32_t FColor = 0xFFFFFF;
    bool FThemed = true;

    std::array<uint8_t, WhiteKeyCount> FWhite{};
    std::array<uint8_t, WhiteKeyCount> FBlack{};
    std::array<bool, bnCount> FButtonDown{};
    QImage FBuffer;
};

} // namespace qv
