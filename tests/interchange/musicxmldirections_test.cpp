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

// The rectangle of a layout item where the anchor puts it on the page.
qv::TQVCalcRect Placed(const qv::TQVCalcItem& item) { return qv::AnchoredRect(item, item.Rect, {}); }

std::vector<qv::TQVItem*> PartItems(qv::TQVScore& score, uint8_t type) {
    std::vector<qv::TQVItem*> found;
    qv::TQVPart* part = Part(score, 0);
    for (int m = 0; m < part->GetMeasureCount(); ++m)
        for (qv::TQVItem* item : part->GetMeasure(m)->Items())
            if (item->ItemType() == type) found.push_back(item);
    return found;
}

int Centre(const qv::TQVCalcRect& r) { return (r.Left + r.Right) / 2; }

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
        Direction(R"(<words relative-x="-120">dolce espressivo</words>)", "above") + NoteXml("G4", 1, "quarter") +
        "</measure>";
    TLaidOut s(OnePart(pickup + MeasureXml(1, Direction("<dynamics><f/></dynamics>") + NoteXml("C5", 4, "whole"))));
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
