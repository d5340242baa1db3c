// Slurs and lines of read files as they are drawn: a slur is a curve (a
// filled crescent, or a Bezier with a dashed or dotted pen), a wavy slur a
// zigzag; dashed brackets and octave lines are drawn with a dashed pen.
#include "musicxmltest.h"

#include "model/scoreview.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"

using namespace qvtest;

namespace {

// The calls of the pages of a score read from a document or a file, laid out
// and drawn as an export draws them.
struct TDrawnScore {
    std::unique_ptr<qv::TQVScore> Score = NewScore();
    qv::TQVScoreView View;
    std::vector<std::string> Calls;

    explicit TDrawnScore(const std::string& document) {
        Open();
        ReadInto(*Score, document);
        Draw();
    }
    explicit TDrawnScore(const std::filesystem::path& file) {
        Open();
        Score->LoadFromFile(file.string());
        Draw();
    }
    ~TDrawnScore() { View.SetScore(nullptr); }

    void Open() {
        View.SetScore(Score.get());
        View.Style = qv::TQVWindowStyle::wsExport;
    }
    void Draw() {
        if (qv::TQVLayoutDriver* driver = Score->LayoutDriver()) driver->RunLayout(0, -1, -1);
        for (int p = 0; p < qv::LaidOutPageCount(*Score); ++p) {
            qv::TQVRecordingCanvas canvas;
            qv::DrawPage(View, p, canvas, canvas, 100, 100, 0, 0, 0);
            Calls.insert(Calls.end(), canvas.Calls().begin(), canvas.Calls().end());
        }
    }

    // The calls of one kind whose text holds a piece.
    int Count(const std::string& prefix, const std::string& piece = "") const {
        int n = 0;
        for (const std::string& c : Calls)
            if (c.compare(0, prefix.size() + 1, prefix + "(") == 0 && c.find(piece) != std::string::npos) ++n;
        return n;
    }
    // The calls of one kind drawn with a dashed pen.
    int Dashed(const std::string& prefix) const { return Count(prefix, ",dash)") + Count(prefix, ",dash,round)"); }
    // A filled crescent: a closed path of two Bezier segments.
    int Crescents() const { return Count("FillPath", " C"); }
};

std::string Notations(const std::string& content) { return "<notations>" + content + "</notations>"; }

} // namespace

// Slurs placed above or below, or turned by their orientation, are curves,
// never straight lines; a wavy slur is a zigzag, a dashed one a Bezier with
// a dashed pen.
TEST(MusicXMLLines, ReadSlursAreDrawnAsCurves) {
    struct TCase {
        const char* Start;
        int Crescents;
        int DashedBeziers;
        int Zigzags;
    };
    const TCase cases[] = {
        {R"(<slur number="1" placement="above" type="start"/>)", 1, 0, 0},
        {R"(<slur number="1" placement="below" type="start"/>)", 1, 0, 0},
        {R"(<slur number="1" orientation="under" type="start"/>)", 1, 0, 0},
        {R"(<slur line-type="dashed" number="1" placement="above" type="start"/>)", 0, 1, 0},
        {R"(<slur line-type="wavy" number="1" type="start"/>)", 0, 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Start);
        const TDrawnScore drawn(OnePart(FirstMeasure(
            NoteXml("G4", 1, "quarter", Notations(c.Start)) + NoteXml("A4", 1, "quarter") +
            NoteXml("B4", 1, "quarter") + NoteXml("C5", 1, "quarter", Notations(R"(<slur number="1" type="stop"/>)")))));
        EXPECT_EQ(drawn.Crescents(), c.Crescents);
        EXPECT_EQ(drawn.Dashed("PolyBezier"), c.DashedBeziers);
        EXPECT_EQ(drawn.Count("Polyline"), c.Zigzags);
    }
}

#define QV_REQUIRE_SUITE()                             \
    do {                                               \
        if (!HasSuite()) GTEST_SKIP() << SkipMessage(); \
    } while (0)

// The five slurs of 33c, every one placed, are five curves.
TEST(MusicXMLLinesSuite, TheSlursOf33cAreCurves) {
    QV_REQUIRE_SUITE();
    const TDrawnScore drawn(SuiteFolder() / "33c-Spanners-Slurs.xml");
    EXPECT_EQ(drawn.Crescents(), 5);
}

// 33a: the dashed slur is a dashed Bezier; the two dashed brackets and the
// two octave lines are drawn with a dashed pen.
TEST(MusicXMLLinesSuite, TheDashedLinesOf33a) {
    QV_REQUIRE_SUITE();
    const TDrawnScore drawn(SuiteFolder() / "33a-Spanners.xml");
    EXPECT_EQ(drawn.Dashed("PolyBezier"), 1);
    EXPECT_GE(drawn.Dashed("Line"), 4);
}
