// Where the marks the reader adds at a note stand once the score is laid
// out: fermatas above or below the staff, the accidentals of ornaments over
// or under their ornament; and whole-measure rests in the middle of their
// measure's notes.
#include "musicxmltest.h"

#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/lyric.h"
#include "model/mark.h"

using namespace qvtest;

namespace {

// A laid-out score read from a suite file.
struct TMusicXMLOrnamentsLaidOut {
    std::unique_ptr<qv::TQVScore> Score = NewScore();
    explicit TMusicXMLOrnamentsLaidOut(const std::string& name, bool document = false) {
        if (document) ReadInto(*Score, name);
        else Score->LoadFromFile((SuiteFolder() / name).string());
        if (qv::TQVLayoutDriver* driver = Score->LayoutDriver()) driver->RunLayout(0, -1, -1);
    }
};

// Upright fermatas (of every shape) stand above the staff, the inverted one
// below it, each with its own form.
TEST(MusicXMLOrnaments, FermatasStandClearOfTheStaff) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    TMusicXMLOrnamentsLaidOut s("32a-Notations.xml");
    std::vector<int> values;
    for (qv::TQVItem* item : PartItems(*s.Score, qv::itFermata)) {
        const auto* mark = static_cast<qv::TQVMark*>(item);
        values.push_back(mark->Value());
        const qv::TQVCalcItem* c = mark->LayoutItem;
        ASSERT_TRUE(c && c->Row);
        const qv::TQVCalcRect r = Placed(*c);
        if (mark->Value() == 1) EXPECT_GT(r.Top, c->Row->Bottom);
        else EXPECT_LT(r.Bottom, c->Row->Top) << mark->Value();
    }
    EXPECT_EQ(values, (std::vector<int>{0, 0, 5, 7, 1}));
}

// The accidental of a turn stands centred over the turn, clear of it; one
// placed below stands under the turn, which rises above it; accidentals
// without a glyph make no text.
TEST(MusicXMLOrnaments, AnOrnamentsAccidentalStandsOverOrUnderIt) {
    struct TCase {
        const char* Placement;
        bool Below;
    };
    const TCase cases[] = {{"", false}, {" placement=\"above\"", false}, {" placement=\"below\"", true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Placement);
        const std::string notations = std::string("<notations><ornaments><turn/><accidental-mark") + c.Placement +
                                      ">sharp</accidental-mark><accidental-mark>three-quarters-flat"
                                      "</accidental-mark></ornaments></notations>";
        TMusicXMLOrnamentsLaidOut s(OnePart(FirstMeasure(NoteXml("C5", 4, "whole", notations))), true);
        const auto turns = PartItems(*s.Score, qv::itTurn);
        const auto texts = PartItems(*s.Score, qv::itExpression);
        ASSERT_EQ(turns.size(), 1u);
        ASSERT_EQ(texts.size(), 1u);
        ASSERT_TRUE(turns[0]->LayoutItem && texts[0]->LayoutItem);
        const qv::TQVCalcItem& turnItem = *turns[0]->LayoutItem;
        const qv::TQVCalcRect turn = Placed(turnItem), text = Placed(*texts[0]->LayoutItem);
        EXPECT_NEAR((text.Left + text.Right) / 2.0, (turn.Left + turn.Right) / 2.0, 8);
        // The glyph's baseline, three quarters of the box down, against the turn.
        const int baseline = text.Top + (text.Bottom - text.Top) * 3 / 4;
        if (c.Below) {
            EXPECT_GT(baseline - 48, turn.Bottom);
            EXPECT_LT(baseline + 48, turnItem.Row->Top);
        } else {
            EXPECT_LE(text.Bottom, turn.Top);
        }
    }
}

// A whole-measure rest stands in the middle of the room between the signs at
// its measure's start (clef and time in the first) and those at its end.
TEST(MusicXMLOrnaments, WholeMeasureRestsAreCentredBetweenTheSigns) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    TMusicXMLOrnamentsLaidOut s("45a-SimpleRepeat.xml");
    const auto rests = PartItems(*s.Score, qv::itRest);
    ASSERT_EQ(rests.size(), 2u);
    for (qv::TQVItem* rest : rests) {
        const qv::TQVCalcItem* c = rest->LayoutItem;
        ASSERT_TRUE(c && c->Column());
        const qv::TQVColumnLayout& column = *c->Column();
        const int32_t signs = column.ClefWidth + column.KeyWidth + column.TimeWidth + column.RepeatStartWidth;
        const int32_t start = column.StartX + (signs != 0 ? column.StartGap + signs : 0);
        const int32_t end =
            column.EndX - column.EndBarWidth - column.EndKeyWidth - column.EndTimeWidth - column.EndClefWidth;
        const qv::TQVCalcRect r = Placed(*c);
        EXPECT_GT(r.Left, start) << column.Index;
        EXPECT_LT(r.Right, end) << column.Index;
        EXPECT_NEAR((r.Left + r.Right) / 2.0, (start + end) / 2.0, 1.0) << column.Index;
    }
}

} // namespace
