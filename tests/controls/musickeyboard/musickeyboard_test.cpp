/*
 * Drives a piano keyboard control with mouse and key events and compares what it reports and how
 * it is laid out. TKeyboard holds the control and collects its callbacks, and the collected values
 * pile up until a test clears them. White keys have indexes from 0 (A0) to 51 (C8), while reports
 * name an octave and a note from 1 (C) to 7 (B). The two are linked by index = 7 * octave + note -
 * 13, so C of octave 5 is 35 + 1 - 13 = 23. The last test saves pictures of the control.
 */
#include <gtest/gtest.h>

#include "controls/musickeyboard/musickeyboard.h"
#include "tests/controls/buttons/mouse.h"
#include "tests/controls/grab.h"
#include "tests/controls/keyinput.h"

#include <QApplication>
#include <QKeyEvent>

#include <tuple>
#include <vector>

using namespace qv;

namespace {

using TClick = std::tuple<int, int, int>;

// A 1060 x 120 keyboard recording what it reports.
struct TKeyboard {
    TECMusicKeyboard Control;
    // Octave, note and tone in the order of the reports. The tone is 1 for a sharp, -1 for a flat
    // and 0 for a plain note.
    std::vector<TClick> Clicks;
    int DurationChanges = 0, OffsetChanges = 0, MaxChanges = 0;
    std::vector<bool> Tracks;

    // Style and size are set before the handlers are attached, so nothing the setup triggers is
    // counted.
    explicit TKeyboard(uint8_t style = msAllStyles, int width = 1060, int height = 120) {
        Control.SetStyle(style);
        Control.resize(width, height);
        // The handlers hold a pointer to this struct, so it has to stay where it was built.
        Control.OnKeyClick = [this](TECMusicKeyboard&, int octave, int note, int tone) {
            Clicks.emplace_back(octave, note, tone);
        };
        Control.OnDurationChanged = [this](TECMusicKeyboard&) { ++DurationChanges; };
        Control.OnOffsetChanged = [this](TECMusicKeyboard&) { ++OffsetChanges; };
        Control.OnMaxChanged = [this](TECMusicKeyboard&) { ++MaxChanges; };
        Control.OnTrackMouse = [this](TECMusicKeyboard&, bool keys) { Tracks.push_back(keys); };
    }
    void Click(QPoint point) { qvtest::ClickAt(Control, point); }
    // Key events go straight to the control and need no focus. Press and release are separate, so
    // that a test can look at a key while it is held.
    void KeyDown(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&Control, &event);
    }
    void KeyUp(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(&Control, &event);
    }
    // The release is part of the stroke because a letter key reports its note when it is let go.
    void Stroke(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        KeyDown(key, modifiers);
        KeyUp(key, modifiers);
    }
};

// Leaves out msScrollOctave, so the whole keyboard is shown at once. At this width the keys are
// then 19 pixels wide, which the click positions below are computed from.
constexpr uint8_t NoOctaveScroll = msShowMarks | msColorOctave | msScrollDuration;

} // namespace

TEST(MusicKeyboard, GeometryOfTheFullAndTheScrolledKeyboard) {
    TKeyboard full(NoOctaveScroll);
    EXPECT_EQ(full.Control.WhiteKeyWidth(), 19);
    EXPECT_EQ(full.Control.VisibleWhiteKeys(), 52);
    // 52 keys of 19 pixels make 988, and the remaining 31 pixels lie outside the keys.
    EXPECT_EQ(full.Control.KeyboardLength(), 1019);
    EXPECT_EQ(full.Control.GetRequiredLength(), 1019);

    TKeyboard scrolled;
    EXPECT_EQ(scrolled.Control.VisibleWhiteKeys(), 35);
    // The scrolled keyboard shows five octaves of seven white keys. What is left of the width is
    // shared out in whole pixels: 998 / 35 gives 28.
    EXPECT_EQ(scrolled.Control.WhiteKeyWidth(), (1060 - 30 - 32) / 35);
    scrolled.Control.SetOffsetOctave(2);
    // C2 (index 9, octave number 3) is the first key after the scroll column.
    EXPECT_EQ(scrolled.Control.KeyRect(9, false).left(), TECMusicKeyboard::ScrollButtonSize);
    // The first column's plus button: one octave more.
    scrolled.Click({8, 120 - 24});
    EXPECT_EQ(scrolled.Control.MaxOffsetOttave(), 3);
    // Octaves shown and the largest offset add up to nine: six octaves leave 3, five leave 4.
    // Showing more therefore shortens the way to scroll.
    EXPECT_EQ(scrolled.Control.VisibleWhiteKeys(), 42);
    EXPECT_EQ(scrolled.MaxChanges, 1);
    // Its minus button: back to five octaves.
    scrolled.Click({8, 120 - 8});
    EXPECT_EQ(scrolled.Control.MaxOffsetOttave(), 4);
}

TEST(MusicKeyboard, ClicksFindWhiteAndBlackKeysAndReportTheNotation) {
    TKeyboard k(NoOctaveScroll);
    k.Control.SetAutoTone(TAutoTone::atDiesis);
    // Just left of the boundary between D5 and E5 (x 475): D sharp above,
    // D in the lower fifth.
    k.Click({473, 20});
    k.Click({473, 110});
    // Above the boundary between A5 and B5 (x 551): A sharp by atDiesis,
    // B flat by atAutoMajor.
    k.Click({550, 20});
    // The same black key is clicked again at the same place, so just the naming rule differs
    // between the last two reports.
    k.Control.SetAutoTone(TAutoTone::atAutoMajor);
    k.Click({550, 20});
    EXPECT_EQ(k.Clicks, (std::vector<TClick>{{5, 2, 1}, {5, 2, 0}, {5, 6, 1}, {5, 7, -1}}));
    EXPECT_EQ(k.Control.Octave(), 5);
    // A0 and C8, the ends of the keyboard.
    k.Clicks.clear();
    k.Click({5, 110});
    // 51 * 19 + 9 is the middle of the last key, C8. No black key follows it, so even a click high
    // up, at 20, finds the white key.
    k.Click({51 * 19 + 9, 20});
    EXPECT_EQ(k.Clicks, (std::vector<TClick>{{1, 6, 0}, {9, 1, 0}}));
    // No key stays pressed.
    for (int i = 0; i < 52; ++i) EXPECT_EQ(k.Control.WhiteKeyState(i) + k.Control.BlackKeyState(i), 0) << i;
}

TEST(MusicKeyboard, APressPastC8PressesNothing) {
    TKeyboard k;
    // With offset 4 the view starts at C of octave 5, index 23. Its 35 places reach index 57,
    // while the last key has index 51.
    k.Control.SetOffsetOctave(4);
    ASSERT_EQ(k.Control.OffsetOctave(), 4);
    // The view ends six white keys beyond C8.
    const int end = TECMusicKeyboard::ScrollButtonSize + 35 * k.Control.WhiteKeyWidth();
    // Three pixels before the end of the view lies the empty place with index 57. It is tried at
    // the height of the black keys and again below them.
    k.Click({end - 3, 20});
    k.Click({end - 3, 110});
    EXPECT_TRUE(k.Clicks.empty());
    // The last key still works.
    const QRect c8 = k.Control.KeyRect(51, false);
    k.Click({c8.center().x(), 110});
    EXPECT_EQ(k.Clicks, (std::vector<TClick>{{9, 1, 0}}));
}

TEST(MusicKeyboard, LettersPlayTheKeysOfTheCurrentOctave) {
    TKeyboard k;
    k.Control.SetAutoTone(TAutoTone::atAutoMajor);
    k.Stroke(Qt::Key_C);
    k.Stroke(Qt::Key_G);
    // Shift: the black key above (B: B sharp, by the flat rule C flat of the next octave).
    k.Stroke(Qt::Key_F, Qt::ShiftModifier);
    k.Stroke(Qt::Key_B, Qt::ShiftModifier);
    // With the flat rule the same letter and Shift are reported under the next octave, so the
    // octave of a report can differ from the current one.
    k.Control.SetAutoTone(TAutoTone::atBemol);
    k.Stroke(Qt::Key_B, Qt::ShiftModifier);
    EXPECT_EQ(k.Clicks, (std::vector<TClick>{{5, 1, 0}, {5, 5, 0}, {5, 4, 1}, {5, 7, 1}, {6, 1, -1}}));
    // A held key is pressed once and reported at its release.
    k.Clicks.clear();
    k.KeyDown(Qt::Key_E);
    // The second press without a release stands for the key repeat of a held key and must not
    // count as a new press.
    k.KeyDown(Qt::Key_E);
    // Here the note counts from 0, so E is 2 and the index is 35 + 2 - 12 = 25.
    EXPECT_EQ(k.Control.WhiteKeyState(7 * 5 + 2 - 12), TECMusicKeyboard::ksPressed);
    EXPECT_TRUE(k.Clicks.empty());
    k.KeyUp(Qt::Key_E);
    EXPECT_EQ(k.Clicks, (std::vector<TClick>{{5, 3, 0}}));
    // Octave 9 holds only C8: D addresses index 52, which is ignored.
    k.Clicks.clear();
    // Control with a digit chooses the octave, whereas a plain digit chooses a duration.
    k.Stroke(Qt::Key_9, Qt::ControlModifier);
    ASSERT_EQ(k.Control.Octave(), 9);
    k.Stroke(Qt::Key_D);
    k.Stroke(Qt::Key_C);
    EXPECT_EQ(k.Clicks, (std::vector<TClick>{{9, 1, 0}}));
}

TEST(MusicKeyboard, TwelveLettersPlayTheChromaticKeys) {
    TKeyboard k;
    k.Control.SetAutoTone(TAutoTone::atDiesis);
    // Twelve letters stand for the twelve half tones upwards from C, so black keys get letters of
    // their own and need no Shift: z is C, s is C sharp, x is D, and m is B.
    k.Control.SetKeys("zsxdcvgbhnjm");
    // The letters were given in lower case and come back in upper case.
    EXPECT_EQ(k.Control.GetKeyLetter(1, true), u'S');
    EXPECT_EQ(k.Control.GetKeyLetter(7, false), u'M');
    k.Stroke(Qt::Key_S);
    k.Stroke(Qt::Key_X);
    k.Stroke(Qt::Key_M);
    EXPECT_EQ(k.Clicks, (std::vector<TClick>{{5, 1, 1}, {5, 2, 0}, {5, 7, 0}}));
}

TEST(MusicKeyboard, AShortKeysStringNamesOnlyItsNotes) {
    TKeyboard k;
    k.Control.SetKeys("CDE");
    EXPECT_EQ(k.Control.GetKeyLetter(3, false), u'E');
    // A note the string does not reach has the letter 0, and its usual key then does nothing.
    for (int note = 4; note <= 7; ++note) EXPECT_EQ(k.Control.GetKeyLetter(note, false), 0) << note;
    for (int key : {Qt::Key_F, Qt::Key_G, Qt::Key_A, Qt::Key_B}) k.Stroke(key);
    EXPECT_TRUE(k.Clicks.empty());
    k.Stroke(Qt::Key_D);
    EXPECT_EQ(k.Clicks, (std::vector<TClick>{{5, 2, 0}}));
    // No characters at all: nothing drawn, nothing matched.
    k.Control.SetKeys("");
    EXPECT_EQ(k.Control.GetKeyLetter(1, false), 0);
    k.Clicks.clear();
    k.Stroke(Qt::Key_C);
    EXPECT_TRUE(k.Clicks.empty());
}

TEST(MusicKeyboard, KeyCommands) {
    TKeyboard k;
    k.Stroke(Qt::Key_Space);
    // Space is reported as octave 0 with note -1, a pair that belongs to no key, so a handler can
    // tell it from a note.
    EXPECT_EQ(k.Clicks, (std::vector<TClick>{{0, -1, 0}}));

    // From here on the arrow keys need Control: the plain Left leaves the octave at 5 and Control
    // with Left lowers it to 4.
    k.Control.SetCtrlMove(true);
    k.Stroke(Qt::Key_Left);
    EXPECT_EQ(k.Control.Octave(), 5);
    k.Stroke(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(k.Control.Octave(), 4);
    k.Stroke(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(k.Control.Octave(), 8);
    // Home asks for octave 0, which the range refuses.
    k.Stroke(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(k.Control.Octave(), 8);

    k.Stroke(Qt::Key_3);
    // Positions count from 0, so the digit 3 selects position 2.
    EXPECT_EQ(k.Control.DurationPosition(), 2);
    k.Stroke(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(k.Control.DurationPosition(), 3);
    // Digit 9 asks for position 8, beyond MaxDuration 6.
    k.Stroke(Qt::Key_9);
    EXPECT_EQ(k.Control.DurationPosition(), 3);
}

TEST(MusicKeyboard, DurationPositionScrollsTheStrip) {
    TKeyboard k;
    k.Control.SetMaxDuration(8);
    k.Control.SetMaxOffsetDuration(3);
    ASSERT_EQ(k.Control.OffsetDuration(), 0);
    // Cleared because the two setters above may already have been counted.
    k.OffsetChanges = 0;
    k.Control.SetDurationPosition(5);
    // Eight values with a largest offset of 3 leave five cells in view, positions 0 to 4. Position
    // 5 needs a scroll by one, and no more than that is done.
    EXPECT_EQ(k.Control.OffsetDuration(), 1);
    // Scrolling that follows from a new position is not reported as a change of offset. The one
    // report is that of the duration.
    EXPECT_EQ(k.OffsetChanges, 0);
    EXPECT_EQ(k.DurationChanges, 1);
    k.Control.SetDurationPosition(0);
    EXPECT_EQ(k.Control.OffsetDuration(), 0);
    // Out of range and unchanged values are ignored.
    k.Control.SetDurationPosition(8);
    k.Control.SetDurationPosition(0);
    // The moves to 5 and back to 0 count. Position 8 is past the last one, 7, and the second 0
    // changes nothing.
    EXPECT_EQ(k.DurationChanges, 2);
}

TEST(MusicKeyboard, StripClicksAndMouseTracking) {
    TKeyboard k;
    k.Control.SetMaxDuration(8);
    // Five cells over 120 - 15 pixels: 21 each, cell 0 at the bottom.
    const int x = k.Control.KeyboardLength() - 10;
    k.Click({x, 2});
    EXPECT_EQ(k.Control.DurationPosition(), 4);
    // Cell 0 covers the heights from 84 to 104, just above the arrow row, so 100 falls into it.
    k.Click({x, 100});
    EXPECT_EQ(k.Control.DurationPosition(), 0);
    // The arrow row: the first arrow shows shorter values.
    k.Click({k.Control.KeyboardLength() - 25, 115});
    EXPECT_EQ(k.Control.OffsetDuration(), 1);

    k.Control.SetMouseTrack(true);
    qvtest::Move(k.Control, {500, 2});
    // With tracking on, moving the mouse is enough and no click is needed, even over the keys at x
    // 500. Height 2 is the top cell, 4, and the strip is scrolled by 1, which gives position 5.
    EXPECT_EQ(k.Control.DurationPosition(), 5);
    EXPECT_EQ(k.Tracks, std::vector<bool>{true});
}

TEST(MusicKeyboard, HighlightsAndKeyPoints) {
    TKeyboard k;
    // HighlightKey counts notes from 0, unlike the reports: octave 5 and note 0 are C, index 23.
    // With true it marks the black key that follows this white one.
    k.Control.HighlightKey(5, 0, false);
    EXPECT_EQ(k.Control.WhiteKeyState(23), TECMusicKeyboard::ksHighlighted);
    k.Control.HighlightKey(5, 0, true);
    EXPECT_EQ(k.Control.BlackKeyState(23), TECMusicKeyboard::ksHighlighted);
    // Outside the keyboard: nothing.
    k.Control.HighlightKey(9, 3, false);
    k.Control.HighlightKey(0, 0, false);
    k.Control.ClearHighlights();
    for (int i = 0; i < 52; ++i) EXPECT_EQ(k.Control.WhiteKeyState(i) + k.Control.BlackKeyState(i), 0) << i;

    QPoint point(-1, -1);
    // Index 52 lies past C8, so there is no point to give. The call answers false and leaves the
    // caller's point as it was.
    EXPECT_FALSE(k.Control.GetKeyPoint(9, 1, false, 0, point));
    EXPECT_EQ(point, QPoint(-1, -1));
    ASSERT_TRUE(k.Control.GetKeyPoint(5, 0, false, 0, point));
    // The point presses that key.
    k.Control.SetOffsetOctave(2);
    // The point is asked for again because scrolling has moved the key, and the earlier one no
    // longer fits.
    ASSERT_TRUE(k.Control.GetKeyPoint(5, 0, false, 0, point));
    k.Click(point);
    EXPECT_EQ(k.Clicks, (std::vector<TClick>{{5, 1, 0}}));
}

TEST(MusicKeyboard, SettingWidthTakesZeroToHundred) {
    TKeyboard k;
    k.Control.SetSettingWidth(5);
    EXPECT_EQ(k.Control.SettingWidth(), 5);
    k.Control.SetSettingWidth(0);
    EXPECT_EQ(k.Control.SettingWidth(), 0);
    k.Control.SetSettingWidth(101);
    k.Control.SetSettingWidth(-1);
    EXPECT_EQ(k.Control.SettingWidth(), 0);
    // A setting width of zero is a legal value, so painting has to cope with it and still return a
    // picture.
    EXPECT_FALSE(k.Control.Render().isNull());
}

TEST(MusicKeyboard, Grabs) {
    TKeyboard themed;
    themed.Control.SetMaxDuration(8);
    themed.Control.SetOffsetOctave(2);
    themed.Control.HighlightKey(5, 0, false);
    themed.Control.HighlightKey(5, 1, true);
    const QImage image = themed.Control.Render();
    // The highlighted white key is red.
    const QRect c5 = themed.Control.KeyRect(23, false);
    // The mask removes the alpha byte before the comparison. Height 110 is below the black keys,
    // so the white key's own colour is read.
    EXPECT_EQ(image.pixel(c5.center().x(), 110) & 0xFFFFFF, 0xFF0000u);
    EXPECT_TRUE(qvtest::SaveControlGrab(image, "musickeyboard-themed"));

    // Width and height are exchanged here, since the keyboard is turned upright below.
    TKeyboard classic(NoOctaveScroll | msScrollOctave, 120, 700);
    classic.Control.SetOrientation(TKeyboardOrientation::koVertical);
    classic.Control.SetThemed(false);
    classic.Control.SetKeys("CDEFGAB");
    classic.Control.HighlightKey(4, 4, false);
    EXPECT_TRUE(qvtest::SaveControlGrab(classic.Control.Render(), "musickeyboard-classic"));

    TKeyboard full(NoOctaveScroll, 1060, 120);
    full.Control.SetThemed(false);
    EXPECT_TRUE(qvtest::SaveControlGrab(full.Control.Render(), "musickeyboard-full"));
}
