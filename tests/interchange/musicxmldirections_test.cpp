// Where the marks of directions stand once a file is laid out: marks before
// the first note of a measure stand at it, hairpins run from their
// start to their stop on the side the file asks for.
#include "musicxmltest.h"

#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/mark.h"

#include <fstream>
#include <iterator>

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

// Dynamics and words before the first note of a measure stand at that note,
// also where the file moves them to its left (in its own spacing, where the
// clef and key of a system's start stand before the note): on a pickup, and
// at the start of each system of a trio. Later in a measure a dynamic's
// default-x moves it to the right of its note.
TEST(MusicXMLDirections, MarksBeforeTheFirstNoteOfAMeasureStandAtIt) {
    const std::string pickup =
        R"(<measure number="0" implicit="yes"><attributes><divisions>1</divisions><key><fifths>-3</fifths></key>
<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>)" +
        Direction(R"(<dynamics relative-x="-120"><p/></dynamics>)", "below") +
        Direction(R"(<words relative-x="-120">dolce espressivo</words>)", "above") +
        NoteXml("G4", 1, "quarter") + "</measure>";
    std::ifstream trio(std::filesystem::path(QV_TEST_DATA_DIR) / "musicxml" / "trio-directions.xml");
    const std::string documents[] = {
        OnePart(pickup + MeasureXml(1, NoteXml("C5", 1, "quarter") +
                                           Direction(R"(<dynamics default-x="40"><f/></dynamics>)") +
                                           NoteXml("C5", 3, "half", "<dot/>"))),
        std::string(std::istreambuf_iterator<char>(trio), {})};
    int atStart = 0;
    for (const std::string& document : documents) {
        TLaidOut s(document);
        auto* piece = Piece(*s.Score);
        for (int p = 0; p < piece->GetPartCount(); ++p) {
            for (int m = 0; m < piece->GetPart(p)->GetMeasureCount(); ++m) {
                const qv::TQVMeasure* measure = Measure(*s.Score, p, m);
                const auto notes = Notes(measure);
                ASSERT_FALSE(notes.empty());
                const qv::TQVCalcItem* first = notes[0]->LayoutItem;
                ASSERT_TRUE(first);
                const qv::TQVCalcRect note = Placed(*first);
                for (qv::TQVItem* mark : measure->Items()) {
                    const uint8_t type = mark->ItemType();
                    if ((type != qv::itDynamic && type != qv::itExpression) || qv::ItemTick(mark) != 0)
                        continue;
                    SCOPED_TRACE("part " + std::to_string(p + 1) + " measure " + std::to_string(m + 1));
                    const qv::TQVCalcItem* c = mark->LayoutItem;
                    ASSERT_TRUE(c && c->Row && c->Row->System);
                    const qv::TQVCalcRect r = Placed(*c);
                    if (type == qv::itDynamic) {
                        EXPECT_NEAR(Centre(r), Centre(note), 8);
                    } else {
                        EXPECT_GE(r.Left, note.Left - 16);
                        EXPECT_LE(r.Left, note.Right);
                    }
                    EXPECT_GT(r.Left, c->Row->System->Left);
                    ++atStart;
                }
            }
        }
    }
    EXPECT_EQ(atStart, 2 + 2 * (1 + 2 + 2));
    // The forte after the first note of the second measure stands to the
    // right of its note.
    TLaidOut s(documents[0]);
    const auto dynamics = PartItems(*s.Score, qv::itDynamic);
    const auto notes = PartItems(*s.Score, qv::itNote);
    ASSERT_EQ(dynamics.size(), 2u);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_GT(Centre(Placed(*dynamics[1]->LayoutItem)), Centre(Placed(*notes[2]->LayoutItem)) + 3 * 64);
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

// A direction's offset moves its hairpin's start or stop by that many
// divisions from where the direction is written: a diminuendo written
// after the last note of a measure and set back to that note (as a string
// quartet's violin part has it) starts at the note and is drawn.
TEST(MusicXMLDirections, HairpinsStandWhereTheirDirectionsOffsetsPutThem) {
    struct TCase {
        const char* Name;
        int StartAfter; // the direction stands after this many notes of the first measure
        std::string StartOffset;
        int StopAfter; // after this many notes of the second measure
        std::string StopOffset;
        size_t First, Last; // the notes the hairpin runs from and to (of the eight)
    };
    const TCase cases[] = {
        {"set back from the bar line", 4, "-10", 1, "", 3, 5},
        {"moved on, stopped before", 0, "20", 2, "-10", 2, 5},
        {"no offsets", 3, "", 2, "", 3, 6},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        auto direction = [](const std::string& type, const std::string& offset) {
            return "<direction placement=\"below\"><direction-type><wedge type=\"" + type +
                   "\"/></direction-type>" + (offset.empty() ? "" : "<offset>" + offset + "</offset>") +
                   "</direction>";
        };
        std::string first = "<attributes><divisions>10</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                            "</time></attributes>";
        std::string second;
        for (int n = 0; n <= 4; ++n) {
            if (n == t.StartAfter) first += direction("diminuendo", t.StartOffset);
            if (n == t.StopAfter) second += direction("stop", t.StopOffset);
            if (n < 4) {
                first += NoteXml("A4", 10, "quarter");
                second += NoteXml("A4", 10, "quarter");
            }
        }
        TLaidOut s(OnePart(MeasureXml(1, first) + MeasureXml(2, second)));
        const auto marks = PartItems(*s.Score, qv::itDynamic);
        const auto notes = PartItems(*s.Score, qv::itNote);
        ASSERT_EQ(marks.size(), 1u);
        ASSERT_EQ(notes.size(), 8u);
        const qv::TQVCalcItem* c = marks[0]->LayoutItem;
        ASSERT_TRUE(c && c->Row) << "the hairpin is drawn";
        const qv::TQVCalcRect r = Placed(*c);
        EXPECT_NEAR(r.Left, Placed(*notes[t.First]->LayoutItem).Left, 16);
        EXPECT_NEAR(r.Right, Placed(*notes[t.Last]->LayoutItem).Right, 16);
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
