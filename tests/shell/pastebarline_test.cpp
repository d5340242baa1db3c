// Notes copied and pasted with the keys on the real main form, where the
// pasted notes fall across a bar line and past the measures written so far.
#include "tests/shell/writingfixture.h"

#include "editing/editing.h"
#include "model/liga.h"

namespace qvtest {
namespace {

class PasteBarLineTest : public MusicWritingTest {
protected:
    static std::vector<const TQVItem*> PasteCurves(const TQVNote& note, bool ties) {
        std::vector<const TQVItem*> curves;
        for (int i = 0; i < note.GetChildCount(); ++i) {
            const TQVItem* child = note.GetChild(i);
            if (child->ItemType() == itLiga && ((child->Data().U8(LigaRec::Flags) & 0x10) != 0) == ties)
                curves.push_back(child);
        }
        return curves;
    }
};

// C D E F | G A B(half) | C ..., a slur from D to F and one from B to the C
// of the third measure. D to B copied and pasted from beat 3 of measure 5:
// the half B starts on beat 4 of measure 6 and is tied over into measure 7,
// which nothing held before; the slur D-F comes along, the slur whose end
// was not copied does not.
TEST_F(PasteBarLineTest, ANoteOverTheBarLineIsTiedOnAndAnOpenSlurIsLeftOut) {
    TFFileEditor& editor = NewScore();
    TQVWindow& window = *editor.QVWindow;
    TQVScore& score = *editor.QVScore;
    Tab(tlKeyboard);
    Type({Qt::Key_3, Qt::Key_A, Qt::Key_S, Qt::Key_D, Qt::Key_F, Qt::Key_G, Qt::Key_H, Qt::Key_2, Qt::Key_J,
          Qt::Key_3, Qt::Key_A});
    const std::vector<TQVNote*> first = Notes(Measure(score, 0)), second = Notes(Measure(score, 1));
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 3u);
    ASSERT_EQ(Notes(Measure(score, 2)).size(), 1u);
    TQVNote& d = *first[1];
    TQVNote& b = *second[2];
    ASSERT_EQ(b.Position(), 256);
    ASSERT_EQ(b.Length(), 256);
    TQVPresentation presentation;
    ASSERT_NE(EditingOf(score).InsertLiga(presentation, &d, 0, 256, 0, 0, 0), nullptr);
    ASSERT_NE(EditingOf(score).InsertLiga(presentation, &b, 0, 256, 0, 0, 0), nullptr);
    const int measures = Measure(score, 0)->Part()->GetMeasureCount();
    ASSERT_LT(measures, 7);

    // The caret to D with the keys, then D to B selected.
    Press(Qt::Key_Home, Qt::ControlModifier);
    Press(Qt::Key_Right);
    ASSERT_EQ(window.FCursorTick, 128);
    for (int i = 0; i < 5; ++i) Press(Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(window.FCursorMeasure, 1);
    ASSERT_EQ(window.FCursorTick, 256);
    Press(Qt::Key_C, Qt::ControlModifier);
    window.SetCursorPosition(window.FCursorPage, 0, 0, 4, 0, 0, 256, window.FCursorLine);
    Press(Qt::Key_V, Qt::ControlModifier);

    // D E | F G A B... | ...B
    const std::vector<TQVNote*> fifth = Notes(Measure(score, 4)), sixth = Notes(Measure(score, 5));
    ASSERT_EQ(fifth.size(), 2u);
    ASSERT_EQ(sixth.size(), 4u);
    ASSERT_NE(Measure(score, 6), nullptr);
    const std::vector<TQVNote*> seventh = Notes(Measure(score, 6));
    ASSERT_EQ(seventh.size(), 1u);
    const TQVNote& start = *sixth[3];
    const TQVNote& end = *seventh[0];
    EXPECT_EQ(start.GetPitchByte(false), b.GetPitchByte(false));
    EXPECT_EQ(end.GetPitchByte(false), b.GetPitchByte(false));
    EXPECT_EQ(start.Position(), 384);
    EXPECT_EQ(start.Duration(), 128);
    EXPECT_EQ(end.Position(), 0);
    EXPECT_EQ(end.Duration(), 128);
    EXPECT_EQ(PasteCurves(start, true).size(), 1u) << "the first half is tied on";
    EXPECT_TRUE(PasteCurves(end, true).empty());
    // The rest of the new measure is filled with rests.
    EXPECT_GT(Rests(Measure(score, 6)), 0);

    EXPECT_EQ(PasteCurves(*fifth[0], false).size(), 1u) << "the slur D-F";
    EXPECT_TRUE(PasteCurves(start, false).empty()) << "the slur to the C that was not copied";
    EXPECT_TRUE(PasteCurves(end, false).empty());
    // The copied notes keep theirs.
    EXPECT_EQ(PasteCurves(b, false).size(), 1u);

    // One undo takes the paste away with the measures it made.
    Form->AUndo->trigger();
    EXPECT_EQ(Measure(score, 0)->Part()->GetMeasureCount(), measures);
    SaveShellGrab(window, "paste-over-the-bar-line");
}

} // namespace
} // namespace qvtest
