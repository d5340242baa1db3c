// Where the marks of directions stand once a file is laid out: marks at the
// start of a system keep inside its staff lines, hairpins run from their
// start to their stop on the side the file asks for.
#include "musicxmltest.h"

#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/mark.h"

using namespace qvtest;

namespace {

// A laid-out score read from a document.
struct TLaidOut {
    std::unique_ptr<qv::TQVScore> Score = NewScore();
    explicit TLaidOut(const std::string& document) {
        ReadInto(*Score, document);
        if (qv::TQVLayoutDriver* driver = Score->LayoutDriver()) driver->RunLayout(0, -1, -1);
    }
};

int Centre(const qv::TQVCalcRect& r) {
    return (r.Left + r.Right) / 2;
}

std::string Direction(const std::string& types, const std::string& placement = "") {
    return "<direction" + (placement.empty() ? std::string() : " placement=\"" + placement + "\"") +
           "><direction-type>" + types + "</direction-type></direction>";
}

} // namespace

// A pickup's first note stands right after the clef, key and time: a dynamic
// or a text that the file moves to the left of it stops at the start of the
// staff lines instead of standing in the margin; marks inside the system
// keep their places.
TEST(MusicXMLDirections, MarksAtTheStartOfASystemKeepInsideItsStaffLines) {
    const std::string pickup =
        R"(<measure number="0" implicit="yes"><attributes><divisions>1</divisions><key><fifths>-3</fifths></key>
<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>)" +
        Direction(R"(<dynamics relative-x="-120"><p/></dynamics>)", "below") +
        Direction(R"(<words relative-x="-120">dolce espressivo</words>)", "above") +
        NoteXml("G4", 1, "quarter") + "</measure>";
    TLaidOut s(
        OnePart(pickup + MeasureXml(1, Direction("<dynamics><f/></dynamics>") + NoteXml("C5", 4, "whole"))));
    const auto dynamics = PartItems(*s.Score, qv::itDynamic);
    const auto texts = PartItems(*s.Score, qv::itExpression);
    const auto notes = PartItems(*s.Score, qv::itNote);
    ASSERT_EQ(dynamics.size(), 2u);
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_EQ(notes.size(), 2u);
    for (qv::TQVItem* mark : {dynamics[0], texts[0]}) {
        SCOPED_TRACE(mark->ItemType());
        const qv::TQVCalcItem* c = mark->LayoutItem;
        ASSERT_TRUE(c && c->Row && c->Row->System);
        const qv::TQVCalcRect r = Placed(*c);
        EXPECT_EQ(r.Left, c->Row->System->Left);
        EXPECT_LT(r.Left, Placed(*notes[0]->LayoutItem).Left);
    }
    // The forte of the next measure stands centred at its note.
    EXPECT_NEAR(Centre(Placed(*dynamics[1]->LayoutItem)), Centre(Placed(*notes[1]->LayoutItem)), 8);
}

// A hairpin runs from the note it starts at to the note it stops at, in its
// measure or a later one, on the side its direction names: below the staff
// without a placement, as the dynamics beside it. A dynamic's own placement
// wins over its direction's.
TEST(MusicXMLDirections, HairpinsAndDynamicsStandOnTheirSideFromStartToStop) {
    struct TCase {
        const char* Name;
        std::string Placement;    // of the directions
        std::string OwnPlacement; // of the dynamics element
        bool Above;               // the dynamic
        bool HairpinsAbove;
    };
    const TCase cases[] = {
        {"no placement", "", "", false, false},
        {"below", "below", "", false, false},
        {"above", "above", "", true, true},
        {"dynamic's own above", "below", " placement=\"above\"", true, false},
        {"dynamic's own below", "above", " placement=\"below\"", false, true},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        const std::string wedge = R"(<wedge type="crescendo"/>)";
        const std::string stop = R"(<wedge type="stop"/>)";
        const std::string dynamic = "<dynamics" + t.OwnPlacement + "><mf/></dynamics>";
        // A crescendo in the first measure from its first note to its third,
        // one from its fourth note to the third note of the next measure.
        TLaidOut s(OnePart(FirstMeasure(Direction(dynamic, t.Placement) + Direction(wedge, t.Placement) +
                                        NoteXml("G4", 1, "quarter") + NoteXml("G4", 1, "quarter") +
                                        Direction(stop, t.Placement) + NoteXml("G4", 1, "quarter") +
                                        Direction(wedge, t.Placement) + NoteXml("G4", 1, "quarter")) +
                           MeasureXml(2, NoteXml("G4", 1, "quarter") + NoteXml("G4", 1, "quarter") +
                                             Direction(stop, t.Placement) + NoteXml("G4", 2, "half"))));
        const auto marks = PartItems(*s.Score, qv::itDynamic);
        const auto notes = PartItems(*s.Score, qv::itNote);
        ASSERT_EQ(marks.size(), 3u);
        ASSERT_EQ(notes.size(), 7u);
        auto noteRect = [&](size_t i) { return Placed(*notes[i]->LayoutItem); };
        for (size_t m = 0; m < marks.size(); ++m) {
            SCOPED_TRACE(m);
            const qv::TQVCalcItem* c = marks[m]->LayoutItem;
            ASSERT_TRUE(c && c->Row);
            const qv::TQVCalcRect r = Placed(*c);
            if (m == 0 ? t.Above : t.HairpinsAbove)
                EXPECT_LT(r.Bottom, c->Row->Top);
            else
                EXPECT_GT(r.Top, c->Row->Bottom);
        }
        // The hairpins' ends: from the start note's head to the stop note's.
        const qv::TQVCalcRect first = Placed(*marks[1]->LayoutItem);
        EXPECT_NEAR(first.Left, noteRect(0).Left, 16);
        EXPECT_NEAR(first.Right, noteRect(2).Right, 16);
        const qv::TQVCalcRect second = Placed(*marks[2]->LayoutItem);
        EXPECT_NEAR(second.Left, noteRect(3).Left, 16);
        EXPECT_NEAR(second.Right, noteRect(6).Right, 16);
    }
}

// Words stand above the staff unless their direction stands below it.
TEST(MusicXMLDirections, WordsStandOnTheSideOfTheirDirection) {
    for (const std::string placement : {"", "above", "below"}) {
        SCOPED_TRACE(placement);
        TLaidOut s(
            OnePart(FirstMeasure(Direction("<words>dolce</words>", placement) + NoteXml("G4", 4, "whole"))));
        const auto texts = PartItems(*s.Score, qv::itExpression);
        ASSERT_EQ(texts.size(), 1u);
        const qv::TQVCalcItem* c = texts[0]->LayoutItem;
        ASSERT_TRUE(c && c->Row);
        const qv::TQVCalcRect r = Placed(*c);
        if (placement == "below")
            EXPECT_GT(r.Top, c->Row->Bottom);
        else
            EXPECT_LT(r.Bottom, c->Row->Top);
    }
}
