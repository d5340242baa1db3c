// The staff rows of suite files with staves of other than five lines and
// with tablature, as laid out and drawn: the rows' extent, the staff lines
// across the system and where the bar lines end.
#include "musicxmltest.h"

#include "layout/layoutrecords.h"
#include "model/movement.h"
#include "model/scoreview.h"
#include "model/note.h"
#include "model/part.h"
#include "model/staff.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <sstream>

using namespace qvtest;

namespace {

#define QV_REQUIRE_SUITE()                              \
    do {                                                \
        if (!HasSuite()) GTEST_SKIP() << SkipMessage(); \
    } while (0)

// A suite file opened, laid out and drawn on the recording canvas as an
// export draws it.
struct TDrawnFile {
    std::unique_ptr<qv::TQVScore> Score = NewScore();
    qv::TQVScoreView View;
    std::vector<std::string> Calls;

    explicit TDrawnFile(const std::string& name) {
        View.SetScore(Score.get());
        View.Style = qv::TQVWindowStyle::wsExport;
        Score->LoadFromFile((SuiteFolder() / name).string());
        if (qv::TQVLayoutDriver* driver = Score->LayoutDriver()) driver->RunLayout(0, -1, -1);
        qv::TQVRecordingCanvas canvas;
        qv::DrawPage(View, 0, canvas, canvas, 100, 100, 0, 0, 0);
        Calls = canvas.Calls();
    }
    ~TDrawnFile() { View.SetScore(nullptr); }

    const qv::TQVCalcSystem& System() const { return *qv::LaidOutPage(*Score, 0)->Systems[0]; }
    const qv::TQVCalcStaff& Row(int index) const { return *qv::LaidOutPage(*Score, 0)->Staves[index]; }
    // The x of the final bar line in the first system: the right edge of
    // its last column before the empty measures that an export leaves out.
    int FinalBarX() const {
        const qv::TQVCalcSystem& system = System();
        const int32_t offset = system.Piece ? system.Piece->MeasureOffset : 0;
        int x = system.Left / 8;
        for (size_t i = 0; i < std::min<size_t>(system.ColumnCount, system.Columns.size()); ++i)
            if (const qv::TQVColumnLayout* c = system.Columns[i]; c && c->Index + offset < Score->FLastPageLaidColumns)
                x = static_cast<int>(std::lround(c->EndX / 8.0));
        return x;
    }

    struct TLine {
        int X1, Y1, X2, Y2;
        bool Sharp; // drawn without antialiasing, as bar and system lines are
    };
    std::vector<TLine> Lines() const {
        static const std::regex line(R"(^Line\((-?\d+),(-?\d+),(-?\d+),(-?\d+)\))");
        std::vector<TLine> found;
        std::smatch m;
        for (const std::string& c : Calls)
            if (std::regex_search(c, m, line))
                found.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]),
                                 c.find(" noaa") != std::string::npos});
        return found;
    }
    // The horizontal lines drawn between two heights, by height: from the
    // leftmost start to the rightmost end of their pieces. A short piece
    // counts only where it goes on from the end of a longer one.
    std::map<int, std::pair<int, int>> StaffLines(int top, int bottom) const {
        std::map<int, std::pair<int, int>> lines;
        for (const TLine& l : Lines()) {
            if (l.Y1 != l.Y2 || l.Y1 < top || l.Y1 > bottom) continue;
            if (l.X2 - l.X1 < 20) {
                const auto it = lines.find(l.Y1);
                if (it == lines.end() || it->second.second != l.X1) continue;
            }
            auto [it, fresh] = lines.try_emplace(l.Y1, l.X1, l.X2);
            if (!fresh) it->second = {std::min(it->second.first, l.X1), std::max(it->second.second, l.X2)};
        }
        return lines;
    }
    // The bar and system lines that reach between two heights.
    std::vector<TLine> VerticalLines(int top, int bottom) const {
        std::vector<TLine> found;
        for (TLine l : Lines()) {
            if (l.X1 != l.X2 || !l.Sharp) continue;
            if (l.Y1 > l.Y2) std::swap(l.Y1, l.Y2);
            if (l.Y2 >= top && l.Y1 <= bottom) found.push_back(l);
        }
        return found;
    }
};

} // namespace

// Staves of one to four lines sit inside the frame of a five-line staff and
// run across the whole system to its final bar line; a change of the line count rules from the
// start of its measure or from just before its note, and bar lines end at
// the staff's bottom line (one space below a single line).
TEST(MusicXMLStaves, LineCountsRunAcrossTheSystem) {
    QV_REQUIRE_SUITE();
    TDrawnFile f("14a-StaffDetails-LineChanges.xml");
    const qv::TQVCalcSystem& system = f.System();
    const int right = f.FinalBarX();
    EXPECT_LT(right, system.Right / 8 - 8); // the last system, not stretched
    const qv::TQVCalcStaff& one = f.Row(0);
    const qv::TQVCalcStaff& changing = f.Row(1);
    const int ss = changing.PixelLineDistance;
    ASSERT_GT(ss, 4);

    // Part 1: a single line where the middle line of five would be.
    const int top1 = (one.Top + 4) / 8;
    auto lines = f.StaffLines(top1 - 2, top1 + 4 * ss + 2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.begin()->first, top1 + 2 * ss);
    EXPECT_NEAR(lines.begin()->second.second, right, 1);

    // Part 2: five lines, four from measure 2 on, two from the middle of
    // measure 3: lines 2 and 4 reach the final bar line.
    const int top2 = (changing.Top + 4) / 8;
    lines = f.StaffLines(top2 - 2, top2 + 4 * ss + 2);
    ASSERT_EQ(lines.size(), 5u);
    const int start = lines.begin()->second.first; // where the system line stands
    std::vector<int> bars;                          // the measures' ends
    for (const auto& l : f.VerticalLines(top2, top2 + 4 * ss))
        if (l.X1 > start) bars.push_back(l.X1);
    std::sort(bars.begin(), bars.end());
    bars.erase(std::unique(bars.begin(), bars.end()), bars.end());
    ASSERT_EQ(bars.size(), 3u);
    std::vector<int> ends;
    for (const auto& [y, span] : lines) ends.push_back(span.second);
    EXPECT_NEAR(ends[1], right, 1);
    EXPECT_NEAR(ends[3], right, 1);
    EXPECT_EQ(ends[4], bars[0]);
    for (int i : {0, 2}) {
        EXPECT_GT(ends[i], bars[1]) << i;
        EXPECT_LT(ends[i], bars[2]) << i;
    }
    // The bar lines end at the bottom line of their measure's count.
    std::map<int, int> barBottoms;
    for (const auto& l : f.VerticalLines(top2, top2 + 4 * ss))
        if (l.X1 > start) barBottoms[l.X1] = std::max(barBottoms[l.X1], l.Y2);
    EXPECT_EQ(barBottoms[bars[0]], top2 + 4 * ss);
    EXPECT_EQ(barBottoms[bars[1]], top2 + 3 * ss);
    EXPECT_EQ(barBottoms[bars[2]], top2 + 3 * ss);
}

// A one-line percussion staff: its line across the system to the final bar
// line, bar lines a
// space above and below it, the system line ending at it.
TEST(MusicXMLStaves, OneLinePercussionStaff) {
    QV_REQUIRE_SUITE();
    TDrawnFile f("73a-Percussion.xml");
    const qv::TQVCalcSystem& system = f.System();
    const qv::TQVCalcStaff& row = f.Row(2);
    EXPECT_EQ(row.Staff->LineCount(), 1);
    const int ss = row.PixelLineDistance;
    const int top = (row.Top + 4) / 8;
    const int line = top + 2 * ss;
    const auto lines = f.StaffLines(top - 2, top + 4 * ss + 2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.begin()->first, line);
    EXPECT_LE(lines.begin()->second.first, system.Columns[0]->StartX / 8 + 8);
    EXPECT_NEAR(lines.begin()->second.second, f.FinalBarX(), 1);
    int bars = 0, systemLines = 0;
    for (const auto& l : f.VerticalLines(line - 1, line + 1)) {
        if (l.Y1 < top - ss) {
            ++systemLines; // the system line or a bar line from the rows above
            EXPECT_LE(l.Y2, line + ss + 1) << l.X1;
            continue;
        }
        ++bars;
        EXPECT_EQ(l.Y1, line - ss) << l.X1;
        EXPECT_EQ(l.Y2, line + ss) << l.X1;
    }
    EXPECT_GE(bars, 1);
    EXPECT_GE(systemLines, 1);
}

// Unpitched notes on a staff of fewer lines: the file counts its lines from
// the bottom line of five, so they are moved to stand on the lines drawn
// inside the frame of five: a single line in the middle.
TEST(MusicXMLStaves, UnpitchedNotesOnTheirLines) {
    QV_REQUIRE_SUITE();
    auto score = NewScore();
    score->LoadFromFile((SuiteFolder() / "73a-Percussion.xml").string());
    // The cymbals on five lines keep their places: E5 and C5 as written.
    const auto cymbals = Notes(Measure(*score, 1, 0));
    ASSERT_GE(cymbals.size(), 1u);
    EXPECT_EQ(Step(cymbals[0]), 2);
    EXPECT_EQ(Octave(cymbals[0]), 6);
    // The triangle's E4 (on the file's one line) on the middle line, B4;
    // its F4 just above it, C5.
    const auto first = Notes(Measure(*score, 2, 0));
    const auto second = Notes(Measure(*score, 2, 1));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(Step(second[0]), 6);
    EXPECT_EQ(Octave(second[0]), 5);
    EXPECT_EQ(Step(first[0]), 0);
    EXPECT_EQ(Octave(first[0]), 6);
}

// Fret numbers stand on their strings' lines: the file counts strings from
// the highest, the top line.
TEST(MusicXMLStaves, FretNumbersOnTheirStrings) {
    QV_REQUIRE_SUITE();
    TDrawnFile f("71e-TabStaves.xml");
    const qv::TQVCalcStaff& row = f.Row(0);
    ASSERT_TRUE(row.Staff->Tablature());
    ASSERT_EQ(row.Staff->LineCount(), 6);
    const int ss = row.PixelLineDistance;
    const int top = (row.Inner[2] + 4) / 8;
    // The first measure's first notes: string 4, fret 5; string 2, fret 17.
    std::map<std::string, double> tops;
    static const std::regex text(R"re(^TextOut\(([-\d.]+),([-\d.]+),"(\d+)"\) font\(Arial)re");
    std::smatch m;
    for (const std::string& c : f.Calls)
        if (std::regex_search(c, m, text) && std::stod(m[2]) < top + 6 * ss && !tops.count(m[3]))
            tops[m[3]] = std::stod(m[2]);
    ASSERT_TRUE(tops.count("17") && tops.count("5"));
    // Each number's text stands around its line: its top within the space above.
    EXPECT_GT(tops["17"], top);
    EXPECT_LT(tops["17"], top + ss);
    EXPECT_GT(tops["5"], top + 2 * ss);
    EXPECT_LT(tops["5"], top + 3 * ss);

    const auto notes = Notes(Measure(*f.Score, 0, 0));
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[0]->Data().U8(qv::NoteRec::TabString), 2);
    EXPECT_EQ(notes[1]->Data().U8(qv::NoteRec::TabString), 4);
}

// A standard staff with a tablature staff below, as in a guitar lead sheet:
// the strings of the notes counted on the tablature staff, its stems down
// as the file writes them.
TEST(MusicXMLStaves, StandardStaffWithTablature) {
    const std::string tuning = [] {
        std::string t;
        const char* steps[] = {"E", "A", "D", "G", "B", "E"};
        const int octaves[] = {2, 2, 3, 3, 3, 4};
        for (int i = 0; i < 6; ++i)
            t += "<staff-tuning line=\"" + std::to_string(i + 1) + "\"><tuning-step>" + steps[i] +
                 "</tuning-step><tuning-octave>" + std::to_string(octaves[i]) + "</tuning-octave></staff-tuning>";
        return t;
    }();
    auto note = [](const char* step, int octave, int staff, const char* stem, const std::string& technical) {
        return std::string("<note><pitch><step>") + step + "</step><octave>" + std::to_string(octave) +
               "</octave></pitch><duration>2</duration><voice>" + std::to_string(staff * 4 - 3) +
               "</voice><type>quarter</type><stem>" + stem + "</stem><staff>" + std::to_string(staff) + "</staff>" +
               technical + "</note>";
    };
    auto tab = [&](const char* step, int octave, int string, int fret) {
        return note(step, octave, 2, "down",
                    "<notations><technical><string>" + std::to_string(string) + "</string><fret>" +
                        std::to_string(fret) + "</fret></technical></notations>");
    };
    auto score = ReadText(
        "<score-partwise><part-list><score-part id=\"P1\"><part-name>Guitar</part-name></score-part></part-list>"
        "<part id=\"P1\"><measure number=\"1\"><attributes><divisions>2</divisions><staves>2</staves>"
        "<clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\"><sign>TAB</sign></clef>"
        "<staff-details number=\"2\"><staff-lines>6</staff-lines>" +
        tuning + "</staff-details></attributes>" + note("E", 4, 1, "up", "") + note("D", 3, 1, "up", "") +
        "<backup><duration>4</duration></backup>" + tab("E", 4, 1, 0) + tab("D", 3, 4, 0) +
        "</measure></part></score-partwise>");
    const qv::TQVPart* part = Piece(*score)->GetPart(0);
    ASSERT_EQ(part->GetStaffCount(), 2);
    ASSERT_TRUE(part->GetStaff(1)->Tablature());
    std::vector<const qv::TQVNote*> tabNotes;
    for (const qv::TQVNote* n : Notes(Measure(*score, 0, 0)))
        if (n->Data().U8(qv::NoteRec::TabFret) != 0) tabNotes.push_back(n);
    ASSERT_EQ(tabNotes.size(), 2u);
    EXPECT_EQ(tabNotes[0]->Data().U8(qv::NoteRec::TabString), 5); // the top line
    EXPECT_EQ(tabNotes[1]->Data().U8(qv::NoteRec::TabString), 2);
    for (const qv::TQVNote* n : tabNotes) EXPECT_FALSE(n->IsStemUp(qv::TQVViewStyle::vsTab));
}

// A staff the file starts without a clef reads in the treble clef: it gets
// one at the start of its first measure; a staff with its own clef keeps it
// alone.
TEST(MusicXMLStaves, AStaffWithoutAClefGetsTheTrebleClef) {
    struct TCase {
        const char* Name;
        std::string Attributes;
        std::vector<int> Kinds; // the clefs at tick 0 of the first measure, by staff
    };
    const TCase cases[] = {
        {"no clef", "", {1}},
        {"a bass clef", "<clef><sign>F</sign><line>4</line></clef>", {2}},
        {"two staves, the second's clef only", "<staves>2</staves><clef number=\"2\"><sign>F</sign><line>4</line></clef>",
         {1, 2}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 4, "whole"), c.Attributes)));
        std::vector<int> kinds(c.Kinds.size(), 0);
        int clefs = 0;
        for (qv::TQVItem* item : Measure(*score, 0, 0)->Items()) {
            if (item->ItemType() != qv::itClef) continue;
            ++clefs;
            const auto* clef = static_cast<qv::TQVMark*>(item);
            const size_t staff = item->Data().U8(qv::MarkRec::VoiceCode) >> 4;
            ASSERT_LT(staff, kinds.size());
            EXPECT_EQ(clef->Position(), 0);
            kinds[staff] = clef->Value();
        }
        EXPECT_EQ(kinds, c.Kinds);
        EXPECT_EQ(clefs, static_cast<int>(c.Kinds.size()));
    }
}

namespace {

// A part name's layout item on the first system: its right edge relative to
// the start of the staff lines, and the line space of its row.
struct TNameEnd {
    int32_t Right = 0;
    int32_t Space = 0;
};

TNameEnd NameEnd(qv::TQVScore& score, int part) {
    for (qv::TQVLyric* name : ItemsOf<qv::TQVLyric>(Measure(score, part, 0), qv::itPartName))
        if (const qv::TQVCalcItem* item = name->LayoutItem)
            return {item->Rect.Right, item->Row ? item->Row->LineDistance : 0};
    return {};
}

} // namespace

// A part name ends left of the brace or bracket that joins its part's staves
// at the system's start, not on top of it; a name no brace joins keeps its
// small gap to the staff lines.
TEST(MusicXMLStaves, PartNamesEndLeftOfTheirBracesAndBrackets) {
    const std::string measure = FirstMeasure(NoteXml("C4", 4, "whole"));
    const std::string piano =
        OnePart(FirstMeasure(NoteXml("C4", 4, "whole") + "<backup><duration>4</duration></backup>" +
                                 NoteXml("C3", 4, "whole", "<staff>2</staff>"),
                             "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                             "<clef number=\"2\"><sign>F</sign><line>4</line></clef>"),
                "<score-part id=\"P1\"><part-name>Piano</part-name></score-part>");
    const std::string group = R"(<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1"><part-list>
<score-part id="P1"><part-name>Timpani</part-name></score-part>
<part-group number="1" type="start"><group-symbol>bracket</group-symbol></part-group>
<score-part id="P2"><part-name>Cymbals</part-name></score-part>
<score-part id="P3"><part-name>Triangle</part-name></score-part>
<part-group number="1" type="stop"/>
</part-list><part id="P1">)" + measure + R"(</part><part id="P2">)" + measure +
                              R"(</part><part id="P3">)" + measure + "</part></score-partwise>";
    struct TCase {
        const char* What;
        const std::string& Document;
        int Part;
        bool Joined;
    };
    const TCase cases[] = {
        {"a piano's brace", piano, 0, true},
        {"a part outside the bracket", group, 0, false},
        {"the bracket's first part", group, 1, true},
        {"the bracket's last part", group, 2, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto score = ReadText(c.Document);
        score->Relayout(0, -1, -1);
        const TNameEnd end = NameEnd(*score, c.Part);
        ASSERT_GT(end.Space, 0) << "the name is laid out on a row";
        if (c.Joined)
            EXPECT_LE(end.Right, -16 - 2 * end.Space) << "left of the brace";
        else
            EXPECT_EQ(end.Right, -end.Space / 2) << "half a space before the staff lines";
    }
}

namespace {

// A document of one-measure parts with these names, its part list holding
// the group elements given before each part ("" for none; "end N" closes
// group N before the part, "end N" after the last part closes it there).
std::string GroupedParts(const std::vector<std::pair<std::string, std::string>>& parts, const std::string& after) {
    auto groupXml = [](const std::string& groups) {
        std::string xml;
        std::istringstream in(groups);
        for (std::string word; in >> word;) {
            if (word == "end") {
                in >> word;
                xml += "<part-group number=\"" + word + "\" type=\"stop\"/>";
            } else {
                const size_t colon = word.find(':');
                xml += "<part-group number=\"" + word.substr(0, colon) + "\" type=\"start\"><group-symbol>" +
                       word.substr(colon + 1) + "</group-symbol></part-group>";
            }
        }
        return xml;
    };
    std::string list, body;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string id = "P" + std::to_string(i + 1);
        list += groupXml(parts[i].second) + "<score-part id=\"" + id + "\"><part-name>" + parts[i].first +
                "</part-name></score-part>";
        body += "<part id=\"" + id + "\">" + FirstMeasure(NoteXml("C4", 4, "whole")) + "</part>";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1"><part-list>)" +
           list + groupXml(after) + "</part-list>" + body + "</score-partwise>";
}

} // namespace

// Where groups stand inside groups, each name still ends left of every
// brace and bracket drawn beside its part's rows: the boxes of the names
// and of the braces and brackets on the page do not overlap.
TEST(MusicXMLStaves, PartNamesStandLeftOfNestedBracketsAndBraces) {
    struct TCase {
        const char* What;
        std::string Document;
    };
    const TCase cases[] = {
        {"one bracket", GroupedParts({{"Timpani", ""}, {"Trumpet in C 1", "1:bracket"}, {"Trumpet in C 2", ""}},
                                     "end 1")},
        {"brackets inside a bracket",
         GroupedParts({{"Horn in F 1", "1:bracket 2:bracket"},
                       {"Horn in F 2", ""},
                       {"Trumpet in C 1", "end 1 1:bracket"},
                       {"Trumpet in C 2", ""},
                       {"Trombone 1", "end 1 1:bracket"},
                       {"Trombone 2", ""},
                       {"Tuba", "end 1"},
                       {"Timpani", "end 2"}},
                      "")},
        {"a brace inside a bracket",
         GroupedParts({{"Violin I", "1:bracket 2:brace"},
                       {"Violin II", ""},
                       {"Viola", "end 2"},
                       {"Violoncello", ""}},
                      "end 1")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto score = ReadText(c.Document);
        score->Relayout(0, -1, -1);
        qv::TQVPiece* piece = Piece(*score);
        std::vector<std::pair<std::string, qv::TQVCalcRect>> names, accolades;
        for (int p = 0; p < piece->GetPartCount(); ++p) {
            for (qv::TQVLyric* name : ItemsOf<qv::TQVLyric>(Measure(*score, p, 0), qv::itPartName))
                if (name->LayoutItem && !name->Lines.empty()) names.push_back({name->Lines[0], Placed(*name->LayoutItem)});
            for (qv::TQVMark* mark : ItemsOf<qv::TQVMark>(Measure(*score, p, 0), qv::itAccolade))
                if (mark->FirstLayoutItem)
                    accolades.push_back({"the group from part " + std::to_string(p + 1) + " over " +
                                             std::to_string(mark->ValueWord()) + " more",
                                         Placed(*mark->FirstLayoutItem)});
        }
        ASSERT_EQ(names.size(), static_cast<size_t>(piece->GetPartCount()));
        ASSERT_FALSE(accolades.empty());
        for (const auto& [name, box] : names)
            for (const auto& [group, bracket] : accolades) {
                ASSERT_LT(bracket.Left, bracket.Right) << group;
                const bool beside = box.Top < bracket.Bottom && bracket.Top < box.Bottom;
                if (beside) EXPECT_LE(box.Right, bracket.Left) << name << " and " << group;
            }
    }
}
