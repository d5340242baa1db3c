// The vertical room of imported scores: rows get the room their lyrics and
// marks take, and systems stay on their pages.
#include "musicxmltest.h"

#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/page.h"
#include "model/scoreview.h"
#include "platform/base/units.h"
#include "scorewindow/drawpage.h"

#include <algorithm>
#include <climits>

using namespace qvtest;

namespace {

struct TLaidOutScore {
    std::unique_ptr<qv::TQVScore> Score = NewScore();
    qv::TQVScoreView View;

    explicit TLaidOutScore(const std::string& document) {
        View.SetScore(Score.get());
        View.Style = qv::TQVWindowStyle::wsExport;
        ReadInto(*Score, document);
        if (qv::TQVLayoutDriver* driver = Score->LayoutDriver()) driver->RunLayout(0, -1, -1);
    }
    explicit TLaidOutScore(const std::filesystem::path& file) {
        View.SetScore(Score.get());
        View.Style = qv::TQVWindowStyle::wsExport;
        Score->LoadFromFile(file.string());
        if (qv::TQVLayoutDriver* driver = Score->LayoutDriver()) driver->RunLayout(0, -1, -1);
    }
    ~TLaidOutScore() { View.SetScore(nullptr); }

    int Pages() const { return qv::LaidOutPageCount(*Score); }
    const qv::TQVCalcPage& Page(int p) const { return *qv::LaidOutPage(*Score, p); }

    // The page's bottom edge: its height less its bottom margin (eighths).
    int BottomEdge() const {
        const qv::TQVPage& page = *Score->GetViewPage(0);
        const double tenths = page.TenthsMM(qv::PageDim::Height) - page.TenthsMM(qv::PageDim::BottomMargin);
        return static_cast<int>(qv::Round(tenths * 96 / 254 + 0.0001)) * 8;
    }
};

// The lowest and highest y the items of a type reach on a row of a page.
struct TReach {
    int Top = INT_MAX;
    int Bottom = INT_MIN;
};

TReach ItemReach(const qv::TQVCalcPage& page, const qv::TQVCalcStaff& row, uint8_t type) {
    TReach reach;
    for (int s = 0; s < page.SystemCount; ++s) {
        const qv::TQVCalcSystem& system = *page.Systems[static_cast<size_t>(s)];
        for (size_t c = 0; c < system.ColumnCount && c < system.Columns.size(); ++c) {
            const qv::TQVColumnLayout& column = *system.Columns[c];
            for (size_t i = 0; i < column.ItemCount && i < column.Items.size(); ++i) {
                const qv::TQVCalcItem& item = *column.Items[i];
                if (item.Row != &row || !item.Item || item.Item->ItemType() != type) continue;
                const qv::TQVCalcRect r = qv::AnchoredRect(item, item.Rect, {});
                reach.Top = std::min(reach.Top, r.Top);
                reach.Bottom = std::max(reach.Bottom, r.Bottom);
            }
        }
    }
    return reach;
}

// A voice part with eight verses under every note, over a second part.
std::string EightVerses(int measures) {
    std::string voice;
    std::string piano;
    for (int m = 1; m <= measures; ++m) {
        std::string notes;
        for (int n = 0; n < 4; ++n) {
            std::string lyrics;
            for (int v = 1; v <= 8; ++v)
                lyrics += "<lyric number=\"" + std::to_string(v) + "\"><syllabic>single</syllabic><text>la" +
                          std::to_string(v) + "</text></lyric>";
            notes += NoteXml("G4", 1, "quarter", lyrics);
        }
        const std::string whole = NoteXml("C4", 4, "whole");
        voice += m == 1 ? FirstMeasure(notes) : MeasureXml(m, notes);
        piano += m == 1 ? FirstMeasure(whole) : MeasureXml(m, whole);
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1"><part-list><score-part id="P1"><part-name>Voice</part-name></score-part>
<score-part id="P2"><part-name>Piano</part-name></score-part></part-list><part id="P1">)" +
           voice + R"(</part><part id="P2">)" + piano + "</part></score-partwise>";
}

// One-measure parts, as many as asked for.
std::string ManyParts(int parts) {
    std::string list;
    std::string body;
    for (int p = 1; p <= parts; ++p) {
        const std::string id = "P" + std::to_string(p);
        list += "<score-part id=\"" + id + "\"><part-name>" + id + "</part-name></score-part>";
        body += "<part id=\"" + id + "\">" + FirstMeasure(NoteXml("C5", 4, "whole")) + "</part>";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1"><part-list>)" + list +
           "</part-list>" + body + "</score-partwise>";
}

} // namespace

// The second staff's top lies below the last verse of the first, on every
// system of every page; the rows below move down, the pages end above their
// bottom margin.
TEST(MusicXMLRows, EightVersesKeepClearOfTheStaffBelow) {
    for (int measures : {2, 40}) {
        SCOPED_TRACE(measures);
        TLaidOutScore laid(EightVerses(measures));
        ASSERT_GT(laid.Pages(), 0);
        int verseRows = 0;
        for (int p = 0; p < laid.Pages(); ++p) {
            const qv::TQVCalcPage& page = laid.Page(p);
            for (int s = 0; s < page.SystemCount; ++s) {
                const qv::TQVCalcSystem& system = *page.Systems[static_cast<size_t>(s)];
                ASSERT_EQ(system.LastStaffRow, system.FirstStaffRow + 1);
                const qv::TQVCalcStaff& voice = *page.Staves[system.FirstStaffRow];
                const qv::TQVCalcStaff& piano = *page.Staves[system.LastStaffRow];
                const TReach verses = ItemReach(page, voice, qv::itLyric);
                // The empty measures that fill the last page have none.
                if (verses.Bottom == INT_MIN) continue;
                ASSERT_GT(verses.Bottom, voice.Bottom) << "page " << p << " system " << s;
                EXPECT_LT(verses.Bottom, piano.Top) << "page " << p << " system " << s;
                EXPECT_LE(piano.Bottom, laid.BottomEdge()) << "page " << p << " system " << s;
                // The next system's first staff clears the piano's notes.
                if (s + 1 < page.SystemCount)
                    EXPECT_LT(piano.Bottom,
                              page.Staves[page.Systems[static_cast<size_t>(s) + 1]->FirstStaffRow]->Top);
                ++verseRows;
            }
        }
        EXPECT_GE(verseRows, 1);
        if (measures == 40) EXPECT_GT(laid.Pages(), 1);
    }
}

// A system taller than the page's room closes the gaps between its rows to
// what their contents need and stays on the page; one that does not fit even
// so keeps its staves on the page, closer still.
TEST(MusicXMLRows, ASystemTallerThanThePageStaysOnIt) {
    for (int parts : {19, 30}) {
        SCOPED_TRACE(parts);
        TLaidOutScore laid(ManyParts(parts));
        ASSERT_EQ(laid.Pages(), 1);
        const qv::TQVCalcPage& page = laid.Page(0);
        ASSERT_EQ(page.SystemCount, 1);
        ASSERT_EQ(page.StaffCount, parts);
        const qv::TQVCalcStaff& last = *page.Staves[static_cast<size_t>(parts) - 1];
        EXPECT_LE(last.Bottom, laid.BottomEdge());
        for (int r = 1; r < parts; ++r)
            EXPECT_GT(page.Staves[r]->Top, page.Staves[r - 1]->Bottom) << r;
        if (parts == 19) {
            // Squeezed, the notes of neighbouring rows still keep clear.
            for (int r = 1; r < parts; ++r)
                EXPECT_LT(ItemReach(page, *page.Staves[r - 1], qv::itNote).Bottom,
                          ItemReach(page, *page.Staves[r], qv::itNote).Top)
                    << r;
        }
    }
}

// The suite's file of 19 parts in one system: its last staff ends above the
// page's bottom margin.
TEST(MusicXMLRows, TheSuitesNineteenPartsFitTheirPage) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    TLaidOutScore laid(SuiteFolder() / "41b-MultiParts-MoreThan10.xml");
    ASSERT_GT(laid.Pages(), 0);
    for (int p = 0; p < laid.Pages(); ++p) {
        const qv::TQVCalcPage& page = laid.Page(p);
        ASSERT_GT(page.StaffCount, 0);
        EXPECT_LE(page.Staves[page.StaffCount - 1u]->Bottom, laid.BottomEdge()) << "page " << p;
    }
}

// Dynamics under some notes of a sung line: they stand nearest the staff, by
// their notes, and the verse keeps one line below them all, clear of every
// dynamic; the staff below keeps clear of the verse.
TEST(MusicXMLRows, TheVerseLineKeepsBelowTheDynamics) {
    const char* dynamics[4] = {"p", "", "sfz", ""};
    std::string notes;
    for (int n = 0; n < 4; ++n) {
        if (*dynamics[n])
            notes += std::string("<direction><direction-type><dynamics><") + dynamics[n] +
                     "/></dynamics></direction-type></direction>";
        notes += NoteXml(n % 2 ? "C4" : "E4", 1, "quarter",
                         "<lyric number=\"1\"><syllabic>single</syllabic><text>Syllable</text></lyric>");
    }
    const std::string whole = NoteXml("C5", 4, "whole");
    TLaidOutScore laid(R"(<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1"><part-list><score-part id="P1"><part-name>Voice</part-name></score-part>
<score-part id="P2"><part-name>Piano</part-name></score-part></part-list><part id="P1">)" +
                       FirstMeasure(notes) + R"(</part><part id="P2">)" + FirstMeasure(whole) +
                       "</part></score-partwise>");
    ASSERT_GT(laid.Pages(), 0);
    const qv::TQVCalcPage& page = laid.Page(0);
    const qv::TQVCalcSystem& system = *page.Systems[0];
    const qv::TQVCalcStaff& voice = *page.Staves[system.FirstStaffRow];
    const qv::TQVCalcStaff& piano = *page.Staves[system.FirstStaffRow + 1u];
    std::vector<qv::TQVCalcRect> syllables;
    std::vector<qv::TQVCalcRect> marks;
    for (size_t c = 0; c < system.ColumnCount; ++c) {
        const qv::TQVColumnLayout& column = *system.Columns[c];
        for (size_t i = 0; i < column.ItemCount; ++i) {
            const qv::TQVCalcItem& item = *column.Items[i];
            if (!item.Item || item.Row != &voice) continue;
            if (item.Item->ItemType() == qv::itLyric)
                syllables.push_back(qv::AnchoredRect(item, item.Rect, {}));
            if (item.Item->ItemType() == qv::itDynamic)
                marks.push_back(qv::AnchoredRect(item, item.Rect, {}));
        }
    }
    ASSERT_EQ(syllables.size(), 4u);
    ASSERT_EQ(marks.size(), 2u);
    for (const qv::TQVCalcRect& s : syllables) {
        EXPECT_EQ(s.Top, syllables.front().Top);
        EXPECT_LT(s.Bottom, piano.Top);
    }
    for (const qv::TQVCalcRect& m : marks) {
        EXPECT_GT(m.Top, voice.Bottom);
        EXPECT_LE(m.Bottom, syllables.front().Top);
    }
}
