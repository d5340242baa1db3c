// The chord-diagram editor: its properties, mouse editing in both drawn
// orientations, the fingering rule and what it paints.
#include "editor/chords/forms/diagrameditor.h"

#include "tests/chordforms/diagramtesting.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

using qv::FrameFinger::Muted;
using qv::TECFrameEditor;
using qv::TECFrameOrientation;
using qv::TECFrameString;
using namespace qvtest;

class DiagramEditor : public ::testing::TestWithParam<TECFrameOrientation> {
protected:
    void SetUp() override {
        Editor.resize(251, 181);
        // A new editor has a fret count of 0, which leaves the start fret no room to move.
        Editor.SetFretCount(24);
        Editor.SetOrientation(GetParam());
        // Connected after the setters above, so Changes starts at zero for the test itself.
        Editor.OnChanged = [this](TECFrameEditor&) { ++Changes; };
        Editor.show();
    }

    // A click in the cell of a string and a 1-based fret row.
    void ClickFret(int string, int row) { ClickAt(Editor, Editor.GetFretPoint(string, row)); }
    // A click beyond the nut over a string.
    void ClickNut(int string) { ClickAt(Editor, Editor.GetFretPoint(string, 0) - Along(12)); }
    // A point's offset along the strings (down in a vertical diagram).
    QPoint Along(int d) const {
        // Lets one test body serve both orientations: the strings run down in the vertical diagram
        // and to the right in the horizontal one.
        return GetParam() == TECFrameOrientation::foLeft ? QPoint(d, 0) : QPoint(0, d);
    }
    // Collects the finger of each string from the lowest up, so a whole fingering can be compared
    // at once.
    std::vector<int> Fingers() const {
        std::vector<int> f;
        for (int s = 0; s < Editor.StringCount(); ++s) f.push_back(Editor.GetStringEntry(s).Finger);
        return f;
    }

    TECFrameEditor Editor;
    int Changes = 0;
};

TEST(DiagramEditorState, NewControlHasSixTunedOpenStringsAndFiveRows) {
    TECFrameEditor editor;
    EXPECT_EQ(editor.StringCount(), 6);
    EXPECT_EQ(editor.UsedFretCount(), 5);
    EXPECT_EQ(editor.FretCount(), 0);
    EXPECT_EQ(editor.StartFret(), 0);
    // -1 means that the mouse has not been used yet. After a press and release the value is 0, so
    // the two must not be mixed up.
    EXPECT_EQ(editor.PressedElement(), -1);
    const int tuning[] = {40, 45, 50, 55, 59, 64};
    for (int s = 0; s < 6; ++s) {
        const TECFrameString e = editor.GetStringEntry(s);
        EXPECT_EQ(e.Note, tuning[s]);
        EXPECT_EQ(e.Finger, 0);
        EXPECT_EQ(e.Fret, 0);
    }
}

TEST(DiagramEditorState, EntriesAndFlagsOutOfRangeAreIgnoredOrAnswerDefaults) {
    TECFrameEditor editor;
    int changes = 0;
    editor.OnChanged = [&](TECFrameEditor&) { ++changes; };
    editor.SetStringEntry(2, TECFrameEditor::PackStringEntry({50, 3, 2}));
    EXPECT_EQ(changes, 1);
    editor.SetStringEntry(6, 0x010203);
    editor.SetStringEntry(-1, 0x010203);
    // With five rows the valid flag indexes are 0 to 4, so 5 is the first one outside.
    editor.SetFretFlag(5, 1);
    editor.SetFretFlag(-1, 1);
    // An ignored call must not raise the event either; the single change is the valid entry above.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(editor.GetStringEntry(99).Note, 40); // string 0's entry
    EXPECT_EQ(editor.GetFretFlag(5), 0);

    // Growing adds zero entries; no property clamps another.
    editor.SetStringCount(7);
    EXPECT_EQ(editor.GetStringEntry(6).Note, 0);
    editor.SetUsedFretCount(3);
    // Accepted although the fret count is 0: the range is kept by the start-fret buttons, not by
    // the setter.
    editor.SetStartFret(30);
    EXPECT_EQ(editor.StartFret(), 30);
    EXPECT_EQ(editor.GetStringEntry(2).Fret, 2);
    editor.SetStringCount(7); // unchanged: no event
    // The first entry made one change; string count, row count and start fret added three. The
    // repeated string count added none.
    EXPECT_EQ(changes, 4);
}

TEST(DiagramEditorState, TuningGoesOnlyToADiagramWithoutNotes) {
    TECFrameEditor editor;
    // A packed 0 clears note, finger and fret alike, leaving a diagram with no notes.
    for (int s = 0; s < 6; ++s) editor.SetStringEntry(s, 0);
    editor.EnsureTuning();
    EXPECT_EQ(editor.GetStringEntry(0).Note, 40);
    EXPECT_EQ(editor.GetStringEntry(5).Note, 64);
    // The note sits in the lowest byte, so the plain number 38 is an open string tuned to 38.
    editor.SetStringEntry(0, 38); // drop D: kept
    editor.EnsureTuning();
    EXPECT_EQ(editor.GetStringEntry(0).Note, 38);
}

TEST(DiagramEditorState, FingerGoesOnlyToFrettedStrings) {
    TECFrameEditor editor;
    editor.SetStringEntry(1, TECFrameEditor::PackStringEntry({45, 1, 2}));
    editor.SetStringEntry(2, TECFrameEditor::PackStringEntry({50, Muted, Muted}));
    editor.SetFinger(0, 3); // open
    editor.SetFinger(2, 3); // muted
    editor.SetFinger(1, 3);
    // There is no string 9, so the call does nothing.
    editor.SetFinger(9, 3);
    EXPECT_EQ(editor.GetStringEntry(0).Finger, 0);
    EXPECT_EQ(editor.GetStringEntry(0).Fret, 0);
    EXPECT_EQ(editor.GetStringEntry(2).Finger, Muted);
    EXPECT_EQ(editor.GetStringEntry(1).Finger, 3);
}

TEST_P(DiagramEditor, SameFretTwiceMutesAndTheNutTogglesOpenAndMuted) {
    ClickFret(2, 3);
    EXPECT_EQ(Editor.GetStringEntry(2).Fret, 3);
    EXPECT_EQ(Editor.GetStringEntry(2).Finger, 1);
    ClickFret(2, 3);
    EXPECT_EQ(Editor.GetStringEntry(2).Fret, Muted);
    EXPECT_EQ(Editor.GetStringEntry(2).Finger, Muted);
    ClickNut(2); // muted -> open
    EXPECT_EQ(Editor.GetStringEntry(2).Fret, 0);
    EXPECT_EQ(Editor.GetStringEntry(2).Finger, 0);
    ClickNut(2); // open -> muted
    EXPECT_EQ(Editor.GetStringEntry(2).Fret, Muted);
    ClickFret(4, 2);
    ClickNut(4); // fretted -> open
    EXPECT_EQ(Editor.GetStringEntry(4).Fret, 0);
    // Six clicks, six events: each click reports exactly one change, also when it sets finger and
    // fret together.
    EXPECT_EQ(Changes, 6);
}

TEST_P(DiagramEditor, FingeringNumbersFretsInOrderAndKeepsLowerFingers) {
    ClickFret(0, 1);
    ClickFret(1, 1);
    ClickFret(2, 3);
    // Fingers follow the different frets and not the strings: frets 1, 1, 3 hold two different
    // values, giving fingers 1, 1, 2. Open strings stay at 0.
    EXPECT_EQ(Fingers(), (std::vector<int>{1, 1, 2, 0, 0, 0}));
    ClickFret(3, 2);
    // The new fret 2 falls between 1 and 3, so it takes finger 2 and pushes fret 3 on to finger 3.
    // The fingers on fret 1, below the change, stay as they are.
    EXPECT_EQ(Fingers(), (std::vector<int>{1, 1, 3, 2, 0, 0}));
}

TEST_P(DiagramEditor, FiveFretsGiveDotsWithoutNumbers) {
    // Five different frets are needed to run out of fingers; the sixth row leaves the last of them
    // clear of the grid's edge.
    Editor.SetUsedFretCount(6);
    for (int s = 0; s < 5; ++s) ClickFret(s, s + 1);
    // Four numbered fingers cannot cover five different frets, so all fretted strings get 6. The
    // open string keeps 0.
    EXPECT_EQ(Fingers(), (std::vector<int>{6, 6, 6, 6, 6, 0}));
    // Back to four frets: numbered again from the changed fret on.
    ClickNut(4);
    EXPECT_EQ(Fingers(), (std::vector<int>{1, 2, 3, 4, 0, 0}));
    ClickFret(3, 1);
    // String 3 moves from fret 4 to fret 1 and shares finger 1 with string 0.
    EXPECT_EQ(Fingers(), (std::vector<int>{1, 2, 3, 1, 0, 0}));
}

TEST_P(DiagramEditor, ClicksOnTheGridEdgeStayOnTheLastStringAndRow) {
    const QRect grid = Editor.GridRect();
    // Half a cell past the last string on the last fret line: the last
    // string, the last shown row.
    const QPoint corner = grid.bottomRight() + QPoint(1, 1);
    ClickAt(Editor, corner + (GetParam() == TECFrameOrientation::foTop ? QPoint(10, 0) : QPoint(0, 10)));
    EXPECT_EQ(Editor.GetStringEntry(5).Fret, 5);
    // The click must not spill over to a neighbour: the other strings are still open.
    for (int s = 0; s < 5; ++s) EXPECT_EQ(Editor.GetStringEntry(s).Fret, 0);
}

TEST_P(DiagramEditor, StartFretButtonsStepOnReleaseWithinTheFretCount) {
    const QRect grid = Editor.GridRect();
    const bool vertical = GetParam() == TECFrameOrientation::foTop;
    const int centre = vertical ? grid.center().y() : grid.center().x();
    auto button = [&](int offset) {
        // The buttons lie 22 pixels outside the grid, left of it or above it, on either side of
        // its centre: +24 is the raising one and -24 the lowering one.
        return vertical ? QPoint(grid.left() - 22, centre + offset) : QPoint(centre + offset, grid.top() - 22);
    };
    PressAt(Editor, button(24));
    EXPECT_EQ(Editor.PressedElement(), TECFrameEditor::RaiseButton);
    // The press only marks the button; the step comes with the release.
    EXPECT_EQ(Editor.StartFret(), 0);
    ReleaseAt(Editor, button(24));
    EXPECT_EQ(Editor.StartFret(), 1);
    EXPECT_EQ(Editor.PressedElement(), 0);
    for (int i = 0; i < 30; ++i) ClickAt(Editor, button(24));
    // Starting from 1, 30 clicks would reach 31. The limit is one below the fret count, 24 - 1 =
    // 23.
    EXPECT_EQ(Editor.StartFret(), 23);
    ClickAt(Editor, button(-24));
    EXPECT_EQ(Editor.StartFret(), 22);

    // With a fret count of 0 there is no room upwards, and below 0 there is none in any case, so
    // both buttons leave the start fret alone.
    Editor.SetFretCount(0);
    Editor.SetStartFret(0);
    ClickAt(Editor, button(24));
    EXPECT_EQ(Editor.StartFret(), 0);
    ClickAt(Editor, button(-24));
    EXPECT_EQ(Editor.StartFret(), 0);
}

TEST_P(DiagramEditor, BarreBoxesToggleTheirRow) {
    const QRect grid = Editor.GridRect();
    // Cells are 20 pixels, so 30 pixels into the grid is the middle of the second row. The box is
    // 20 pixels outside the grid, on the side away from the start-fret buttons.
    const QPoint row2 = GetParam() == TECFrameOrientation::foTop
                            ? QPoint(grid.right() + 20, grid.top() + 30)
                            : QPoint(grid.left() + 30, grid.bottom() + 20);
    PressAt(Editor, row2);
    // The pressed element counts rows from 1 while the flags count from 0, so row 2 goes with flag
    // 1.
    EXPECT_EQ(Editor.PressedElement(), 2);
    // Unlike the start-fret buttons, a barre box acts on the press; the release adds no second
    // change.
    EXPECT_EQ(Editor.GetFretFlag(1), 1);
    ReleaseAt(Editor, row2);
    ClickAt(Editor, row2);
    EXPECT_EQ(Editor.GetFretFlag(1), 0);
    EXPECT_EQ(Changes, 2);
}

TEST_P(DiagramEditor, FingerButtonAsksForTheFingerOfItsString) {
    std::vector<int> asked;
    Editor.OnGetFinger = [&](TECFrameEditor& sender, uint8_t s) {
        asked.push_back(s);
        // Checked inside the callback because the pressed element is reset to 0 once the click is
        // over.
        EXPECT_EQ(sender.PressedElement(), TECFrameEditor::FingerButtonBase + s);
    };
    ClickAt(Editor, Editor.GetFingerButtonRect(3).center());
    ClickAt(Editor, Editor.GetFingerButtonRect(0).center());
    EXPECT_EQ(asked, (std::vector<int>{3, 0}));
    EXPECT_EQ(Editor.PressedElement(), 0);
    // Asking for a finger changes nothing by itself; the receiver has to set the answer.
    EXPECT_EQ(Changes, 0);
}

TEST_P(DiagramEditor, NoteNamesAskForTheSoundingPitchClass) {
    std::vector<int> asked;
    Editor.OnGetNoteName = [&](TECFrameEditor&, uint8_t pc) {
        asked.push_back(pc);
        return std::string("x");
    };
    Editor.SetStartFret(2);
    Editor.SetStringEntry(0, TECFrameEditor::PackStringEntry({40, 1, 1})); // E + 1 + 2 = G
    Editor.SetStringEntry(1, TECFrameEditor::PackStringEntry({45, Muted, Muted}));
    // The editor is already visible and may have painted before, so earlier requests are dropped
    // and only those of the grab count.
    asked.clear();
    (void)Editor.grab();
    // String 0 gives 43 modulo 12 = 7. The open strings 50, 55, 59 and 64 give 2, 7, 11 and 4: the
    // start fret of 2 is not added to them.
    EXPECT_EQ(asked, (std::vector<int>{7, 2, 7, 11, 4})); // the muted string is not named
}

// Runs each TEST_P above once for the vertical and once for the horizontal diagram.
INSTANTIATE_TEST_SUITE_P(Orientations, DiagramEditor,
                         ::testing::Values(TECFrameOrientation::foTop, TECFrameOrientation::foLeft));

TEST(DiagramEditorPaint, UndrawnOrientationsAndNoStringsPaintOnlyTheBackground) {
    for (int variant = 0; variant < 3; ++variant) {
        TECFrameEditor editor;
        editor.resize(251, 181);
        if (variant == 0) editor.SetOrientation(TECFrameOrientation::foBottom);
        if (variant == 1) editor.SetOrientation(TECFrameOrientation::foRight);
        if (variant == 2) editor.SetStringCount(0);
        int changes = 0;
        editor.OnChanged = [&](TECFrameEditor&) { ++changes; };
        const QImage face = editor.grab().toImage();
        EXPECT_EQ(CountDark(face, face.rect()), 0) << variant;
        editor.show();
        ClickAt(editor, QPoint(125, 90));
        ClickAt(editor, QPoint(125, 5));
        EXPECT_EQ(changes, 0) << variant;
        // Still -1, so the clicks were not even taken as presses: a diagram that is not drawn does
        // not react to the mouse.
        EXPECT_EQ(editor.PressedElement(), -1) << variant;
    }
}

TEST(DiagramEditorPaint, BarreRunsUnderHigherFretsToTheLastString) {
    TECFrameEditor editor;
    editor.resize(251, 181);
    // An F chord: barre at row 1 with finger 1 on strings 0 and 5.
    const TECFrameString strings[] = {{40, 1, 1}, {45, 3, 3}, {50, 4, 3}, {55, 2, 2}, {59, 1, 1}, {64, 1, 1}};
    for (int s = 0; s < 6; ++s) editor.SetStringEntry(s, TECFrameEditor::PackStringEntry(strings[s]));
    const QPoint a = editor.GetFretPoint(1, 1), b = editor.GetFretPoint(2, 1);
    // A thin strip on row 1 between strings 1 and 2, kept 2 pixels clear of both string lines.
    // Both strings are fretted on row 3, so only the barre can darken it.
    const QRect between(a.x() + 2, a.y() - 2, b.x() - a.x() - 4, 4);
    EXPECT_EQ(CountDark(editor.grab().toImage(), between), 0);
    editor.SetFretFlag(0, 1);
    // Each pixel of the strip must be dark, which shows an unbroken bar and not just dots on the
    // strings at its ends.
    EXPECT_EQ(CountDark(editor.grab().toImage(), between), between.width() * between.height());
}

TEST(DiagramEditorPaint, FretsPastTheShownRowsAreNotDrawn) {
    TECFrameEditor editor;
    editor.resize(251, 181);
    editor.SetStringEntry(2, TECFrameEditor::PackStringEntry({50, 1, 5}));
    editor.SetFretFlag(4, 1);
    editor.SetUsedFretCount(3); // the dot's row and its barre flag are gone
    const QRect grid = editor.GridRect();
    const QRect below(grid.left(), grid.bottom() + 1, grid.width(), 2 * qv::TECFrameEditor::CellSize);
    const QImage face = editor.grab().toImage();
    // Leaves out the first 20 pixels under the grid and checks the 20 after them, which is where
    // row 5 would have been drawn.
    EXPECT_EQ(CountDark(face, QRect(below.left(), below.top() + 20, below.width(), 20)), 0);
    EXPECT_EQ(editor.GetStringEntry(2).Fret, 5);
    // The two are treated differently: the string entry outlives the cut to three rows, while a
    // flag outside the shown rows answers 0.
    EXPECT_EQ(editor.GetFretFlag(4), 0);
}

TEST(DiagramEditorPaint, Grabs) {
    for (auto orientation : {TECFrameOrientation::foTop, TECFrameOrientation::foLeft}) {
        TECFrameEditor editor;
        editor.SetBorderSingle(true);
        QFont bold = editor.font();
        bold.setBold(true);
        editor.setFont(bold);
        // The horizontal diagram has its strings running sideways and gets a wider, slightly
        // taller control.
        editor.resize(orientation == TECFrameOrientation::foTop ? 251 : 300, orientation == TECFrameOrientation::foTop ? 181 : 200);
        editor.SetOrientation(orientation);
        editor.SetFretCount(24);
        editor.OnGetNoteName = [](TECFrameEditor&, uint8_t pc) {
            // Indexed by pitch class, so the order from C to B must not change.
            static const char* names[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
            return std::string(names[pc]);
        };
        // C major with a muted low string, a thumb-free barre-less shape and
        // one dot without a number.
        const TECFrameString strings[] = {{40, Muted, Muted}, {45, 3, 3}, {50, 2, 2}, {55, 0, 0}, {59, 1, 1}, {64, 6, 3}};
        for (int s = 0; s < 6; ++s) editor.SetStringEntry(s, TECFrameEditor::PackStringEntry(strings[s]));
        SaveGrab(editor, orientation == TECFrameOrientation::foTop ? "diagram-vertical" : "diagram-horizontal");
        // A barre at the fifth position in the display-only look.
        editor.SetStartFret(4);
        const TECFrameString barre[] = {{40, 1, 1}, {45, 3, 3}, {50, 4, 3}, {55, 2, 2}, {59, 1, 1}, {64, 1, 1}};
        for (int s = 0; s < 6; ++s) editor.SetStringEntry(s, TECFrameEditor::PackStringEntry(barre[s]));
        editor.SetFretFlag(0, 1);
        editor.setEnabled(false);
        SaveGrab(editor, orientation == TECFrameOrientation::foTop ? "diagram-vertical-barre" : "diagram-horizontal-barre");
    }
}

} // namespace
