// The wheel over the score window steps the notes palette's value; the zoom
// commands and the lanes' zoom buttons.
#include "tests/document/mousefixture.h"

#include <QScrollBar>
#include <QWidget>

namespace qvtest {
namespace {

using namespace qv;

// Adds nothing to the mouse fixture; the class only gives these tests a suite name of their own.
class WheelTest : public TMouseTest {};

// Notes and rests each form a cycle from the whole value to 1/128. A negative delta goes to the
// shorter value, a positive one to the longer, and both ends wrap. The sign decides and not the
// size: -1 steps once, just as -120 does.
TEST_F(WheelTest, TheWheelStepsTheNotesPalettesValueInTwoWrappingCycles) {
    TFFileEditor& editor = Open();
    struct TCase {
        const char* Name;
        TQVPaletteKind Sheet;
        // The palette buttons that are down before the wheel turns. With a rest and a note value
        // both down, the note's cycle is stepped: CBPause4 with CBNote16 gives CBNote32.
        std::vector<std::string> Down;
        int Delta;
        bool Handled;
        std::string Pressed; // "" none
    } cases[] = {
        {"towards the user: shorter", TQVPaletteKind::pkNotes, {"CBNote4"}, -120, true, "CBNote8"},
        {"away: longer", TQVPaletteKind::pkNotes, {"CBNote4"}, 120, true, "CBNote2"},
        {"shorter than 1/128 is the whole note", TQVPaletteKind::pkNotes, {"CBNote128"}, -120, true, "CBNote"},
        {"longer than the whole note is 1/128", TQVPaletteKind::pkNotes, {"CBNote"}, 120, true, "CBNote128"},
        {"longer than the whole rest is the 1/128 rest", TQVPaletteKind::pkNotes, {"CBPause"}, 120, true,
         "CBPause128"},
        {"shorter than the 1/128 rest is the whole rest", TQVPaletteKind::pkNotes, {"CBPause128"}, -1, true,
         "CBPause"},
        {"a note value before a rest value", TQVPaletteKind::pkNotes, {"CBPause4", "CBNote16"}, -120, true,
         "CBNote32"},
        {"the double whole note is no part of the cycle", TQVPaletteKind::pkNotes, {"CBWholeNote"}, 120, false, ""},
        {"no value down", TQVPaletteKind::pkNotes, {"CBDot"}, 120, false, ""},
        {"another palette", TQVPaletteKind::pkDesign, {"CBNote4"}, -120, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Palette().Sheet = c.Sheet;
        Palette().DownButtons = {c.Down.begin(), c.Down.end()};
        // The clicks of the case before are dropped, so the comparison below sees just this
        // wheel's.
        Palette().Clicks.clear();
        EXPECT_EQ(editor.QVWindowMouseWheel(Qt::NoModifier, c.Delta, 100, 100), c.Handled);
        // A wheel that is not handled must not have clicked anything on the way.
        if (c.Pressed.empty())
            EXPECT_TRUE(Palette().Clicks.empty());
        else
            EXPECT_EQ(Palette().Clicks, std::vector<std::string>{c.Pressed});
    }
    // Without an active palette nothing happens.
    EntryHost().Active = false;
    EXPECT_FALSE(editor.QVWindowMouseWheel(Qt::NoModifier, -120, 100, 100));
}

// The window asks the form first: a handled wheel does not scroll; with the
// design palette the score scrolls.
TEST_F(WheelTest, TheWindowScrollsOnlyWhenTheFormLeavesTheWheel) {
    Open(30);
    QScrollBar* bar = Window().VertScrollBar();
    // Without room to scroll, the check that the bar stays where it was would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    Palette().Sheet = TQVPaletteKind::pkNotes;
    Palette().DownButtons = {"CBNote4"};
    const int top = bar->value();
    // The call returns true here and in the scrolling case below, so only the bar's position and
    // the palette's clicks tell who took the wheel.
    EXPECT_TRUE(Window().DoMouseWheel(Qt::NoModifier, Qt::NoButton, -120, QPoint(200, 200)));
    EXPECT_EQ(bar->value(), top);
    EXPECT_EQ(Palette().Clicks, std::vector<std::string>{"CBNote8"});

    Palette().Sheet = TQVPaletteKind::pkDesign;
    // The same wheel with the same button down; only the palette's sheet differs.
    EXPECT_TRUE(Window().DoMouseWheel(Qt::NoModifier, Qt::NoButton, -120, QPoint(200, 200)));
    EXPECT_GT(bar->value(), top);
}

// A lane under the score as the zoom commands see it.
class TFakeLane : public QWidget, public TFFileEditor::TZoomableLane {
public:
    // The zoom is stored as given, without limits, so the range seen in the tests is kept by the
    // editor and not by the lane.
    TFakeLane(TQVLaneKind kind, int zoom) : Kind(kind), Zoom(zoom) {}
    TQVLaneKind Kind;
    int Zoom;
    TQVLaneKind LaneKind() const override { return Kind; }
    int LaneZoom() const override { return Zoom; }
    void SetLaneZoom(int value) override { Zoom = value; }
};

// The number picks the kind of lane: 1 velocity, 3 sounds or events, 4 tempo, 5 split. One step is
// 25 percent.
TEST_F(WheelTest, TheLanesZoomButtonsStepTheFirstLaneOfTheirKindWithinItsRange) {
    TFFileEditor& editor = OpenEntryScore();
    TFakeLane velocity(TQVLaneKind::lkVelocity, 900), secondVelocity(TQVLaneKind::lkVelocity, 100);
    TFakeLane sounds(TQVLaneKind::lkSounds, 25), events(TQVLaneKind::lkEvents, 100);
    TFakeLane tempo(TQVLaneKind::lkTempo, 890), split(TQVLaneKind::lkSplit, 100);
    // The order matters: the first lane that fits a number is the one zoomed, so the second
    // velocity lane and the events lane must keep their 100.
    editor.OpenLanes = {&velocity, &secondVelocity, &sounds, &events, &tempo, &split};

    editor.ZoomIn(1);
    EXPECT_EQ(velocity.Zoom, 900) << "in at 900 stays";
    EXPECT_EQ(secondVelocity.Zoom, 100) << "only the first lane of the kind";
    editor.ZoomOut(1);
    EXPECT_EQ(velocity.Zoom, 875);
    EXPECT_EQ(secondVelocity.Zoom, 100);
    editor.ZoomOut(3);
    EXPECT_EQ(sounds.Zoom, 25) << "out at 25 stays; the sound lane came first";
    EXPECT_EQ(events.Zoom, 100);
    editor.ZoomIn(3);
    EXPECT_EQ(sounds.Zoom, 50);
    editor.ZoomIn(4);
    // The limit is tested before the step and the result is not cut: 890 is below 900, so it may
    // grow to 915, while 900 itself stays.
    EXPECT_EQ(tempo.Zoom, 915) << "from 890 one step";
    editor.ZoomIn(5);
    EXPECT_EQ(split.Zoom, 125);
    editor.ZoomIn(2); // no piano-roll lane: nothing
    editor.ZoomIn(9);
    // The lanes are locals and the editor outlives them, so its pointers to them are taken out
    // before they go.
    editor.OpenLanes.clear();
}

TEST_F(WheelTest, TheZoomCommandsGoToTheFocusedLaneOfAZoomedKindElseToTheWindow) {
    TFFileEditor& editor = OpenEntryScore();
    // The window and the two lanes start at 150, 200 and 300, so a value read back tells whose
    // zoom it is.
    Window().SetZoom(150);
    TFakeLane tempo(TQVLaneKind::lkTempo, 200), lyrics(TQVLaneKind::lkLyrics, 300);

    editor.FFocusedLane = &tempo;
    EXPECT_EQ(editor.GetZoom(), 200);
    editor.SetZoom(400);
    EXPECT_EQ(tempo.Zoom, 400);
    EXPECT_EQ(Window().Zoom(), 150);

    // The lyric lane has no zoom: the window's.
    editor.FFocusedLane = &lyrics;
    EXPECT_EQ(editor.GetZoom(), 150);
    editor.SetZoom(175);
    EXPECT_EQ(Window().Zoom(), 175);
    EXPECT_EQ(lyrics.Zoom, 300);

    // The score window can be the focused one too, and the zoom is then its own.
    editor.FFocusedLane = editor.QVWindow;
    EXPECT_EQ(editor.GetZoom(), 175);
    // Cleared because the lanes it pointed to end with this test.
    editor.FFocusedLane = nullptr;
}

} // namespace
} // namespace qvtest
