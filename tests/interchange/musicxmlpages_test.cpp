// The pages of the MusicXML test suite: every file is opened as the program
// opens it, laid out and drawn into build/pages/musicxml/<file>/page-NNN.png,
// where the pages can be looked at; and the pages of chosen files are
// checked: the page a file without a page layout gets, systems that fit the
// page, and what stands at the start of the systems.
#include "miditest.h"
#include "musicxmltest.h"

#include "layout/layoutrecords.h"
#include "model/page.h"
#include "model/scoreview.h"
#include "platform/base/units.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

using namespace qvtest;

namespace {

// A score opened from a file and laid out, with a window that draws it as
// an export does.
struct TOpenedScore {
    std::unique_ptr<qv::TQVScore> Score = NewScore();
    qv::TQVScoreView View;

    explicit TOpenedScore(const std::filesystem::path& file) {
        View.SetScore(Score.get());
        View.Style = qv::TQVWindowStyle::wsExport;
        Score->LoadFromFile(file.string());
        if (qv::TQVLayoutDriver* driver = Score->LayoutDriver()) driver->RunLayout(0, -1, -1);
    }
    // A score read from a document.
    explicit TOpenedScore(const std::string& document) {
        View.SetScore(Score.get());
        View.Style = qv::TQVWindowStyle::wsExport;
        ReadInto(*Score, document);
        if (qv::TQVLayoutDriver* driver = Score->LayoutDriver()) driver->RunLayout(0, -1, -1);
    }
    ~TOpenedScore() { View.SetScore(nullptr); }

    int Pages() const { return qv::LaidOutPageCount(*Score); }

    // Every laid-out system of every page.
    std::vector<const qv::TQVCalcSystem*> Systems() const {
        std::vector<const qv::TQVCalcSystem*> systems;
        for (int p = 0; p < Pages(); ++p)
            if (const qv::TQVCalcPage* page = qv::LaidOutPage(*Score, p))
                for (int s = 0; s < page->SystemCount && s < static_cast<int>(page->Systems.size()); ++s)
                    systems.push_back(page->Systems[s].get());
        return systems;
    }

    // Draws the pages into Folder as page-001.png and on.
    void WritePages(const std::filesystem::path& folder) {
        const qv::TQVPage& page = *Score->GetViewPage(0);
        std::filesystem::create_directories(folder);
        for (int p = 0; p < Pages(); ++p) {
            qv::TQVBitmapCanvas bitmap(page.GetPixelWidth(), page.GetPixelHeight());
            qv::DrawPage(View, p, bitmap, bitmap, 100, 100, 0, 0, 0);
            char name[32];
            std::snprintf(name, sizeof name, "page-%03d.png", p + 1);
            ASSERT_TRUE(bitmap.SaveToPng((folder / name).string()));
        }
    }
};

#define QV_REQUIRE_SUITE()                             \
    do {                                               \
        if (!HasSuite()) GTEST_SKIP() << SkipMessage(); \
    } while (0)

// Page lengths in eighths of a pixel, as the layout places systems.
int Eighths(const qv::TQVPage& page, int dimension) {
    return static_cast<int>(qv::Round(page.TenthsMM(dimension) * 96 / 254 + 0.0001)) * 8;
}

} // namespace

TEST(MusicXMLPages, EverySuiteFileOpensAndDrawsItsPages) {
    QV_REQUIRE_SUITE();
    const std::filesystem::path out = std::filesystem::path(QV_PAGES_DIR) / "musicxml";
    for (const std::filesystem::path& path : SuiteFiles()) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        if (path.extension() == ".mxl") continue; // compressed: its error is the suite reader's test
        std::unique_ptr<TOpenedScore> opened;
        try {
            opened = std::make_unique<TOpenedScore>(path);
        } catch (const qv::EQVError& error) {
            // The one file of the suite that is not well-formed XML.
            EXPECT_EQ(name, "32ad-Notations5.musicxml");
            EXPECT_EQ(error.Message().rfind("The MusicXML file is damaged: ", 0), 0u) << error.Message();
            continue;
        }
        EXPECT_GE(opened->Pages(), 1);
        opened->WritePages(out / path.stem());
    }
}

TEST(MusicXMLPages, AFileWithoutPageLayoutIsOnTheNewScoresPage) {
    // The score had another page before: the file's own page replaces it.
    auto score = NewScore();
    score->Page()->PushMetrix(qv::TQVMetrix::rmMM);
    score->Page()->SetDimension(qv::PageDim::Width, 120);
    score->Page()->SetDimension(qv::PageDim::TopMargin, 5);
    score->Page()->PopMetrix();
    ReadInto(*score, OnePart(FirstMeasure(NoteXml("C5", 4, "whole"))));
    const qv::TQVPage& page = *score->Page();
    EXPECT_EQ(page.PaperSize(), qv::TQVPaperSize::A4);
    EXPECT_EQ(page.Orientation(), qv::TQVPrinterOrientation::poPortrait);
    EXPECT_DOUBLE_EQ(page.TenthsMM(qv::PageDim::Width), 2100);
    EXPECT_DOUBLE_EQ(page.TenthsMM(qv::PageDim::Height), 2970);
    EXPECT_DOUBLE_EQ(page.TenthsMM(qv::PageDim::LeftMargin), 200);
    EXPECT_DOUBLE_EQ(page.TenthsMM(qv::PageDim::TopMargin), 180);
    EXPECT_DOUBLE_EQ(page.TenthsMM(qv::PageDim::RightMargin), 100);
    EXPECT_DOUBLE_EQ(page.TenthsMM(qv::PageDim::BottomMargin), 190);

    // A page layout of the file is its own paper.
    auto own = ReadText(R"(<score-partwise><defaults><page-layout><page-width>1800</page-width>
        <page-height>2400</page-height></page-layout></defaults><part-list/></score-partwise>)");
    EXPECT_EQ(own->Page()->PaperSize(), qv::TQVPaperSize::Custom);
    EXPECT_DOUBLE_EQ(own->Page()->TenthsMM(qv::PageDim::Width), 1800);
    EXPECT_DOUBLE_EQ(own->Page()->TenthsMM(qv::PageDim::LeftMargin), 200);
}

// Systems take as many measures as fit the width, and keep the breaks of
// the file; no system reaches past the right margin or the page's foot.
TEST(MusicXMLPages, SystemsFitThePage) {
    QV_REQUIRE_SUITE();
    for (const char* name : {"01a-Pitches-Pitches.xml", "72a-TransposingInstruments.xml", "73a-Percussion.xml",
                             "03aa-Rhythm-Durations.xml"}) {
        SCOPED_TRACE(name);
        TOpenedScore opened(SuiteFolder() / name);
        const qv::TQVPage& page = *opened.Score->GetViewPage(0);
        const int right = Eighths(page, qv::PageDim::Width) - Eighths(page, qv::PageDim::RightMargin);
        const int bottom = Eighths(page, qv::PageDim::Height);
        const auto systems = opened.Systems();
        ASSERT_FALSE(systems.empty());
        for (const qv::TQVCalcSystem* system : systems) {
            EXPECT_LE(system->Right, right + 8) << "system " << system->Number;
            EXPECT_LE(system->Bottom, bottom) << "system " << system->Number;
        }
        // No piece of the file is broken after every fourth measure.
        const qv::TQVPiece* piece = Piece(*opened.Score);
        for (int c = 0; c < piece->GetColumnCount(); ++c)
            EXPECT_EQ(piece->GetColumn(c)->Data().U8(qv::ColumnRec::SystemBreak), 0) << "column " << c;
    }
}

// The credits at the top of the first page stand above the music.
TEST(MusicXMLPages, TheFirstSystemStandsBelowTheCredits) {
    for (int y : {1620, 1450, 1300}) {
        SCOPED_TRACE(y);
        TOpenedScore opened(R"(<?xml version="1.0"?><score-partwise version="3.1">
<defaults><scaling><millimeters>7</millimeters><tenths>40</tenths></scaling>
<page-layout><page-height>1700</page-height><page-width>1200</page-width></page-layout></defaults>
<credit><credit-words default-x="600" default-y="1650" justify="center" valign="top" font-size="24">Sonata
</credit-words></credit>
<credit><credit-words default-x="1100" default-y=")" + std::to_string(y) +
                            R"(" justify="right" valign="top" font-size="12">Telemann</credit-words></credit>
<part-list><score-part id="P1"><part-name>Flute</part-name></score-part></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions></attributes><note><pitch><step>C</step>
<octave>5</octave></pitch><duration>4</duration><type>whole</type></note></measure></part></score-partwise>)");
        int lowest = 0;
        for (int i = 0; i < opened.Score->GetItemCount(); ++i)
            if (const auto* text = dynamic_cast<const qv::TQVText*>(opened.Score->GetItem(i)))
                lowest = std::max(lowest, text->GetY(qv::TQVViewStyle::vsComposition) + 8 * 16);
        const auto systems = opened.Systems();
        ASSERT_FALSE(systems.empty());
        EXPECT_GT(systems[0]->Top, lowest);
    }
}

// --- faults seen on the pages of real files ----------------------------------------------

namespace {

std::filesystem::path Fixture(const char* name) {
    return std::filesystem::path(QV_TEST_DATA_DIR) / "musicxml" / name;
}

// The layout items a system's first column holds for a score item.
std::vector<const qv::TQVCalcItem*> StartItems(const qv::TQVCalcSystem& system, const qv::TQVItem* item) {
    std::vector<const qv::TQVCalcItem*> found;
    if (system.Columns.empty() || !system.Columns[0]) return found;
    const qv::TQVColumnLayout& column = *system.Columns[0];
    for (size_t i = 0; i < column.ItemCount && i < column.Items.size(); ++i)
        if (column.Items[i] && column.Items[i]->Item == item) found.push_back(column.Items[i].get());
    return found;
}

} // namespace

// A part group draws its symbol at the start of every system: brackets round
// the woodwinds, the brass and the strings, a brace round the violins.
TEST(MusicXMLPages, PartGroupsDrawTheirBracketsAndBraces) {
    TOpenedScore opened(Fixture("orchestra-groups.xml"));
    struct TGroup {
        int Part;
        int Kind; // 0 brace, 1 bracket
        int FurtherParts;
    };
    const TGroup groups[] = {{0, 1, 1}, {2, 1, 1}, {4, 1, 3}, {4, 0, 1}};
    const auto systems = opened.Systems();
    ASSERT_EQ(systems.size(), 3u);
    for (const TGroup& g : groups) {
        SCOPED_TRACE("part " + std::to_string(g.Part) + " kind " + std::to_string(g.Kind));
        const qv::TQVMark* mark = nullptr;
        for (const auto* accolade : ItemsOf<qv::TQVMark>(Measure(*opened.Score, g.Part, 0), qv::itAccolade))
            if (accolade->Value() == g.Kind) mark = accolade;
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->ValueWord(), g.FurtherParts);
        for (const qv::TQVCalcSystem* system : systems) {
            const auto items = StartItems(*system, mark);
            ASSERT_EQ(items.size(), 1u) << "system " << system->Number;
            EXPECT_EQ(items[0]->Flags & qv::CalcFlag::Hidden, 0);
            // Down to the last staff of the last part it joins.
            EXPECT_EQ(items[0]->EndStaffRow, g.Part + g.FurtherParts) << "system " << system->Number;
        }
    }
}

// The full names stand before the first system, the abbreviations before
// every later one, each on its part's rows, on the page and left of its
// staff lines: a name wider than the left margin moves its system right.
TEST(MusicXMLPages, PartAbbreviationsStandOnLaterSystems) {
    const std::string wide =
        OnePart(FirstMeasure(NoteXml("C5", 4, "whole")) +
                    MeasureXml(2, "<print new-system=\"yes\"/>" + NoteXml("C5", 4, "whole")),
                R"(<score-part id="P1"><part-name>Violoncello and double bass in unison</part-name>
<part-abbreviation>Vc.</part-abbreviation></score-part>)");
    for (const bool orchestra : {true, false}) {
        SCOPED_TRACE(orchestra ? "orchestra" : "a wide name");
        const auto made = orchestra ? std::make_unique<TOpenedScore>(Fixture("orchestra-groups.xml"))
                                    : std::make_unique<TOpenedScore>(wide);
        TOpenedScore& opened = *made;
        // The systems of the file's measures (empty ones fill the last page).
        auto systems = opened.Systems();
        std::erase_if(systems, [&](const qv::TQVCalcSystem* system) {
            return system->Columns[0]->Index >= Part(*opened.Score, 0)->GetMeasureCount();
        });
        ASSERT_EQ(systems.size(), orchestra ? 3u : 2u);
        for (int p = 0; p < Piece(*opened.Score)->GetPartCount(); ++p) {
            SCOPED_TRACE("part " + std::to_string(p + 1));
            const qv::TQVLyric* full = nullptr;
            const qv::TQVLyric* brief = nullptr;
            for (auto* label : ItemsOf<qv::TQVLyric>(Measure(*opened.Score, p, 0), qv::itPartName))
                ((label->GetViewFlags(qv::TQVViewStyle::vsComposition) & 1) ? brief : full) = label;
            ASSERT_TRUE(full && brief);
            for (const qv::TQVCalcSystem* system : systems) {
                const bool first = system == systems[0];
                const auto names = StartItems(*system, first ? full : brief);
                ASSERT_EQ(names.size(), 1u) << "system " << system->Number;
                EXPECT_TRUE(StartItems(*system, first ? brief : full).empty()) << "system " << system->Number;
                const qv::TQVCalcItem& name = *names[0];
                ASSERT_TRUE(name.Row && name.Row->SystemPart);
                EXPECT_EQ(name.Row->SystemPart->Part, Part(*opened.Score, p));
                const qv::TQVCalcRect r = Placed(name);
                EXPECT_GE(r.Left, 0) << "system " << system->Number;
                EXPECT_LE(r.Right, system->Columns[0]->StartX) << "system " << system->Number;
            }
        }
    }
}

// Rests that give a place stand there, on the clef of their own staff: the
// rests of the lower voices of both staves of a continuo part stand low in
// their staff, as the file has them, not spaces below it.
TEST(MusicXMLPages, RestsStandWhereTheFileSaysOnTheirStaffsClef) {
    TOpenedScore opened(Fixture("continuo-rests.xml"));
    qv::TQVPart* part = Part(*opened.Score, 0);
    // The height of a rest's box below its staff's top line, and half a
    // staff space.
    auto height = [&](int measure, int staff, int& half) {
        const qv::TQVPause* rest = nullptr;
        for (const qv::TQVPause* r : Rests(part->GetMeasure(measure)))
            if ((r->VoiceCode() >> 4) == staff) rest = r;
        if (!rest || !rest->LayoutItem || !rest->LayoutItem->Row) {
            ADD_FAILURE() << "no rest laid out on staff " << staff + 1 << " of measure " << measure + 1;
            return 0;
        }
        const qv::TQVCalcStaff& row = *rest->LayoutItem->Row;
        EXPECT_EQ(row.Staff, part->GetStaff(staff));
        half = (row.Bottom - row.Top) / 8;
        const qv::TQVCalcRect r = Placed(*rest->LayoutItem);
        const int centre = (r.Top + r.Bottom) / 2 - row.Top;
        // Low in the staff: not above its top line nor more than a space
        // below its bottom line.
        EXPECT_GE(centre, 0) << "measure " << measure + 1 << " staff " << staff + 1;
        EXPECT_LE(centre, 10 * half) << "measure " << measure + 1 << " staff " << staff + 1;
        return centre;
    };
    int half = 0;
    // The same place on the treble and on the bass staff stands at the same
    // height: D4 and F2 below the bottom lines, whole rests hanging from G4
    // and B2, the second lines.
    EXPECT_NEAR(height(2, 0, half), height(0, 1, half), 1);
    EXPECT_NEAR(height(1, 0, half), height(1, 1, half), 1);
    // One step lower is half a space lower: E4 to D4, F2 to E2.
    EXPECT_NEAR(height(2, 0, half) - height(0, 0, half), half, 1);
    EXPECT_NEAR(height(2, 1, half) - height(0, 1, half), half, 1);
}

// Files without a time signature show all their music, each measure as long
// as its notes: unmeasured chant (with and without a senza-misura sign), a
// part without an id, a score without a time signature.
TEST(MusicXMLPages, MusicWithoutATimeSignatureShowsEveryNote) {
    std::string chant =
        "<measure number=\"1\"><attributes><divisions>1</divisions><time><senza-misura/></time>"
        "</attributes>";
    for (int i = 0; i < 10; ++i)
        chant += NoteXml("A4", 1, "quarter");
    chant += "</measure>" + MeasureXml(2, NoteXml("G4", 1, "quarter") + NoteXml("F4", 2, "half"));
    std::vector<std::unique_ptr<TOpenedScore>> files;
    files.push_back(std::make_unique<TOpenedScore>(OnePart(chant)));
    files.push_back(std::make_unique<TOpenedScore>(Fixture("unmetered-chant.xml")));
    if (HasSuite())
        for (const char* name : {"41g-PartNoId.xml", "11b-TimeSignatures-NoTime.xml"})
            files.push_back(std::make_unique<TOpenedScore>(SuiteFolder() / name));
    for (const auto& opened : files) {
        qv::TQVPiece* piece = Piece(*opened->Score);
        SCOPED_TRACE("file " + std::to_string(&opened - &files[0]));
        ASSERT_GE(opened->Pages(), 1);
        int shown = 0;
        for (int p = 0; p < piece->GetPartCount(); ++p)
            for (int m = 0; m < piece->GetPart(p)->GetMeasureCount(); ++m) {
                const qv::TQVColumnLayout* column = piece->GetColumnLayout(m);
                ASSERT_NE(column, nullptr);
                for (const qv::TQVItem* item : piece->GetPart(p)->GetMeasure(m)->Items()) {
                    if (item->ItemType() != qv::itNote && item->ItemType() != qv::itRest) continue;
                    SCOPED_TRACE("measure " + std::to_string(m + 1) + " tick " +
                                 std::to_string(qv::ItemTick(item)));
                    EXPECT_LT(qv::ItemTick(item), column->Length);
                    EXPECT_TRUE(item->LayoutItem && item->LayoutItem->Row);
                    ++shown;
                }
            }
        EXPECT_GT(shown, 0);
    }
}

// The four measures a file puts on a system stand on one system, also where
// they need more room than a line has at the usual spacing: their notes
// close up (the sixteenth notes of the first system's fourth measure among
// them), and no system reaches past the right margin.
TEST(MusicXMLPages, TheFilesSystemsKeepTheirMeasuresClosedUp) {
    TOpenedScore opened(Fixture("adagio-breaks.xml"));
    const int measures = Part(*opened.Score, 0)->GetMeasureCount();
    ASSERT_EQ(measures, 12);
    std::vector<int> counts;
    const qv::TQVPage& page = *opened.Score->GetViewPage(0);
    const int right = Eighths(page, qv::PageDim::Width) - Eighths(page, qv::PageDim::RightMargin);
    for (const qv::TQVCalcSystem* system : opened.Systems())
        if (system->Columns[0]->Index < measures) {
            counts.push_back(std::min<int>(system->ColumnCount, measures - system->Columns[0]->Index));
            EXPECT_LE(system->Right, right + 8) << "system " << counts.size();
        }
    EXPECT_EQ(counts, (std::vector<int>{4, 4, 4}));
}

namespace {

// The systems of each page of an opened score.
std::vector<std::vector<const qv::TQVCalcSystem*>> SystemsByPage(const TOpenedScore& opened) {
    std::vector<std::vector<const qv::TQVCalcSystem*>> pages;
    for (int p = 0; p < opened.Pages(); ++p) {
        pages.emplace_back();
        if (const qv::TQVCalcPage* page = qv::LaidOutPage(*opened.Score, p))
            for (int s = 0; s < page->SystemCount && s < static_cast<int>(page->Systems.size()); ++s)
                pages.back().push_back(page->Systems[s].get());
    }
    return pages;
}

// A file's text with its new page moved: the file's pages of three systems
// become pages of four.
std::string WithPagesOfFourSystems(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto replaceAll = [&](const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    replaceAll("<measure number=\"13\"><print new-page=", "<measure number=\"13\"><print new-system=");
    replaceAll("<measure number=\"17\"><print new-system=", "<measure number=\"17\"><print new-page=");
    return text;
}

} // namespace

// A string quartet as a notation program writes it: the staff and system
// distances of its print elements are the distances between the staves and
// the systems (not added to the layout's own), its pages of three systems
// are pages here, and where its pages hold more than ours, the systems
// carried over fill the next page: no page stands with one system.
TEST(MusicXMLPages, AQuartetKeepsTheFilesDistancesAndPages) {
    TOpenedScore opened(Fixture("quartet-pages.xml"));
    const auto pages = SystemsByPage(opened);
    ASSERT_EQ(pages.size(), 2u) << "the file's two pages";
    for (const auto& page : pages) EXPECT_EQ(page.size(), 3u);

    // 65 tenths between the staves of a system and 121.5 between the
    // systems, at 7.05556 mm for 40 tenths (the staff lines, on whole
    // pixels, take up to two pixels more).
    auto eighths = [](double tenths) { return tenths * 70.5556 / 40 * 8 * 96 / 254; };
    const qv::TQVCalcPage& second = *qv::LaidOutPage(*opened.Score, 1);
    const qv::TQVCalcSystem& first = *pages[1][0];
    for (int r = first.FirstStaffRow; r < first.LastStaffRow; ++r)
        EXPECT_NEAR(second.Staves[r + 1]->Top - second.Staves[r]->Bottom, eighths(65), 16) << "row " << r;
    EXPECT_NEAR(second.Staves[pages[1][1]->FirstStaffRow]->Top - second.Staves[first.LastStaffRow]->Bottom,
                eighths(121.5), 16);

    TOpenedScore four(WithPagesOfFourSystems(Fixture("quartet-pages.xml")));
    const auto overfilled = SystemsByPage(four);
    ASSERT_GE(overfilled.size(), 2u);
    EXPECT_LE(overfilled.size(), 3u);
    for (size_t p = 0; p + 1 < overfilled.size(); ++p) EXPECT_GE(overfilled[p].size(), 2u) << "page " << p;
}

// A voice moving between the staves of a piano part: its stems and beams
// stand between the staves, so the staves keep the distance the page gives.
TEST(MusicXMLPages, NotesCrossingBetweenPianoStavesKeepTheStaffDistance) {
    QV_REQUIRE_SUITE();
    TOpenedScore opened(SuiteFolder() / "43d-MultiStaff-StaffChange.xml");
    const auto pages = SystemsByPage(opened);
    ASSERT_FALSE(pages.empty());
    ASSERT_FALSE(pages[0].empty());
    const qv::TQVCalcPage& page = *qv::LaidOutPage(*opened.Score, 0);
    const qv::TQVCalcSystem& system = *pages[0][0];
    ASSERT_EQ(system.LastStaffRow - system.FirstStaffRow, 1);
    const int gap = page.Staves[system.LastStaffRow]->Top - page.Staves[system.FirstStaffRow]->Bottom;
    const qv::TQVPage& settings = *opened.Score->GetViewPage(0);
    EXPECT_LE(gap, Eighths(settings, qv::PageDim::Interval) + 3 * 8 * 7) << "the staff interval and a little";
}

// A grace note's slur to its note: a small curve from the grace note's head
// to the note, on the side away from the grace note's stem.
TEST(MusicXMLPages, AGraceNotesSlurRunsFromItsHeadToItsNote) {
    TOpenedScore opened(OnePart(FirstMeasure(NoteXml("E5", 2, "half") +
                                             "<note><grace/><pitch><step>G</step><octave>5</octave></pitch>"
                                             "<voice>1</voice><type>16th</type><stem>up</stem><notations>"
                                             "<slur number=\"1\" type=\"start\"/></notations></note>" +
                                             NoteXml("E5", 2, "half", "<notations><slur number=\"1\" "
                                                                      "type=\"stop\"/></notations>"),
                                             "<clef><sign>G</sign><line>2</line></clef>")));
    const qv::TQVMeasure* measure = Measure(*opened.Score, 0, 0);
    const qv::TQVNote* grace = nullptr;
    for (const qv::TQVItem* item : measure->Items())
        if (item->ItemType() == qv::itGraceGroup)
            grace = dynamic_cast<const qv::TQVNote*>(static_cast<const qv::TQVVorschlag*>(item)->GetNote(0));
    ASSERT_NE(grace, nullptr);
    const qv::TQVLiga* slur = nullptr;
    for (int i = 0; i < grace->GetChildCount(); ++i)
        if (const auto* liga = dynamic_cast<const qv::TQVLiga*>(grace->GetChild(i))) slur = liga;
    ASSERT_NE(slur, nullptr);
    EXPECT_FALSE(slur->IsCurveUp(qv::TQVViewStyle::vsComposition)) << "below a grace note with its stem up";
    const qv::TQVCalcItem* curve = nullptr;
    const qv::TQVCalcItem* head = nullptr;
    const qv::TQVColumnLayout& column = *Piece(*opened.Score)->ColumnLayouts().at(0);
    for (size_t i = 0; i < column.ItemCount && i < column.Items.size(); ++i) {
        const qv::TQVCalcItem* item = column.Items[i].get();
        if (item->Item == slur) curve = item;
        if (item->Item == grace && item->Kind == 0) head = item;
    }
    ASSERT_TRUE(curve && head);
    EXPECT_EQ(curve->EndTick, 256) << "it ends at the main note";
    // It starts at the head (not at the stem's end), below it.
    EXPECT_GE(curve->Rect2.Top, head->Rect.Top);
    EXPECT_LE(curve->Rect2.Top, head->Rect.Bottom + 2 * (head->Rect.Bottom - head->Rect.Top));
}

// A grace note's slur ends at its main note's head, on whichever staff and
// clef it stands, and whichever side the file places it: it never reaches
// into the space far below or above the staff.
TEST(MusicXMLPages, AGraceNotesSlurEndsAtItsNotesHead) {
    struct Case {
        const char* name;
        const char* clef;
        const char* grace;
        const char* main;
        const char* placement;
    };
    const Case cases[] = {
        {"treble, below", "<sign>G</sign><line>2</line>", "G5", "E5", ""},
        {"treble, placed above", "<sign>G</sign><line>2</line>", "D5", "C5", " placement=\"above\""},
        {"bass, placed above", "<sign>F</sign><line>4</line>", "D3", "C3", " placement=\"above\""},
        {"bass, low notes", "<sign>F</sign><line>4</line>", "B1", "A1", " placement=\"above\""},
        {"bass, placed below", "<sign>F</sign><line>4</line>", "A3", "G3", " placement=\"below\""},
    };
    for (const Case& c : cases) {
        const std::string g = c.grace;
        const std::string graceNote = "<note><grace/><pitch><step>" + g.substr(0, 1) + "</step><octave>" + g.substr(1) +
                                      "</octave></pitch><voice>1</voice><type>eighth</type><notations>"
                                      "<slur number=\"1\" type=\"start\"" +
                                      c.placement + "/></notations></note>";
        TOpenedScore opened(OnePart(FirstMeasure(NoteXml(c.main, 2, "half") + graceNote +
                                                     NoteXml(c.main, 2, "half",
                                                             "<notations><slur number=\"1\" type=\"stop\"/></notations>"),
                                                 std::string("<clef>") + c.clef + "</clef>")));
        const auto notes = Notes(Measure(*opened.Score, 0, 0));
        ASSERT_EQ(notes.size(), 2u) << c.name;
        ASSERT_TRUE(notes[1]->LayoutItem) << c.name;
        const qv::TQVCalcRect head = Placed(*notes[1]->LayoutItem);
        const qv::TQVCalcItem* curve = nullptr;
        const qv::TQVColumnLayout& column = *Piece(*opened.Score)->ColumnLayouts().at(0);
        for (size_t i = 0; i < column.ItemCount && i < column.Items.size(); ++i)
            if (column.Items[i]->Item && column.Items[i]->Item->ItemType() == qv::itLiga) curve = column.Items[i].get();
        ASSERT_NE(curve, nullptr) << c.name;
        const qv::TQVCalcRect ends = qv::AnchoredRect(*curve, curve->Rect2, {});
        const int space = head.Bottom - head.Top;
        EXPECT_GE(ends.Bottom, head.Top - space) << c.name;
        EXPECT_LE(ends.Bottom, head.Bottom + space) << c.name;
        EXPECT_LE(std::abs(ends.Bottom - ends.Top), 3 * space) << c.name << ": from head to head";
    }
}

// The syllables of a verse stand on one line, also where a beam below the
// staff would have pushed some of them down on their own.
TEST(MusicXMLPages, AVerseStandsOnOneLineUnderABeamBelowTheStaff) {
    // "Me - lis - ma" twice: beamed in the first measure (the beam of C5 A4 C5
    // below the staff, where "Me" stands), unbeamed in the second.
    auto measure = [](int number, bool beamed, const std::string& attributes) {
        const char* pitches[] = {"C5", "A4", "C5", "A4", "C5", "G4", "B4"};
        const char* beams[] = {"begin", "continue", "end", "", "begin", "continue", "end"};
        const char* words[] = {"begin\">Me", "", "", "middle\">lis", "end\">ma", "", ""};
        std::string content = attributes;
        for (int i = 0; i < 7; ++i) {
            std::string more = "<voice>1</voice>";
            std::string after;
            if (beamed && *beams[i]) after += std::string("<beam number=\"1\">") + beams[i] + "</beam>";
            if (*words[i]) {
                const std::string word = words[i];
                const size_t cut = word.find('"');
                after += "<lyric number=\"1\"><syllabic>" + word.substr(0, cut) + "</syllabic><text>" +
                         word.substr(cut + 2) + "</text>" + (i == 4 ? "<extend/>" : "") + "</lyric>";
            }
            content += "<note><pitch><step>" + std::string(1, pitches[i][0]) + "</step><octave>" + (pitches[i] + 1) +
                       "</octave></pitch><duration>1</duration>" + more + "<type>eighth</type>" + after + "</note>";
        }
        content += RestXml(1, "eighth");
        return MeasureXml(number, content);
    };
    TOpenedScore opened(
        OnePart(measure(1, true, "<attributes><divisions>2</divisions></attributes>") + measure(2, false, "")));
    const std::vector<qv::TQVItem*> syllables = PartItems(*opened.Score, qv::itLyric);
    ASSERT_EQ(syllables.size(), 6u);
    ASSERT_TRUE(syllables[0]->LayoutItem);
    const int top = Placed(*syllables[0]->LayoutItem).Top;
    for (const qv::TQVItem* syllable : syllables) {
        ASSERT_TRUE(syllable->LayoutItem);
        EXPECT_EQ(Placed(*syllable->LayoutItem).Top, top);
    }
}

// A slur from a note of the lower staff of a piano part to a note of the
// upper one ends at that note, on its staff, and asks for no room between
// the staves.
TEST(MusicXMLPages, ASlurBetweenPianoStavesEndsOnTheOtherStaff) {
    auto note = [](const char* step, int octave, int staff, const char* more) {
        return std::string("<note><pitch><step>") + step + "</step><octave>" + std::to_string(octave) +
               "</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type><staff>" +
               std::to_string(staff) + "</staff>" + more + "</note>";
    };
    TOpenedScore opened(OnePart(FirstMeasure(
        note("F", 3, 2, "<notations><slur number=\"1\" type=\"start\" placement=\"above\"/></notations>") +
            note("A", 4, 1, "") + note("C", 5, 1, "") +
            note("D", 5, 1, "<notations><slur number=\"1\" type=\"stop\"/></notations>"),
        "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
        "<clef number=\"2\"><sign>F</sign><line>4</line></clef>")));
    const auto pages = SystemsByPage(opened);
    ASSERT_FALSE(pages.empty());
    ASSERT_FALSE(pages[0].empty());
    const qv::TQVCalcPage& page = *qv::LaidOutPage(*opened.Score, 0);
    const qv::TQVCalcSystem& system = *pages[0][0];
    const qv::TQVCalcStaff& upper = *page.Staves[system.FirstStaffRow];
    const qv::TQVCalcStaff& lower = *page.Staves[system.FirstStaffRow + 1];
    const qv::TQVPage& settings = *opened.Score->GetViewPage(0);
    EXPECT_LE(lower.Top - upper.Bottom, Eighths(settings, qv::PageDim::Interval) + 16);
    const qv::TQVCalcItem* curve = nullptr;
    for (const qv::TQVItem* item : Measure(*opened.Score, 0, 0)->Items())
        if (item->ItemType() == qv::itNote)
            for (int i = 0; i < static_cast<const qv::TQVNote*>(item)->GetChildCount(); ++i)
                if (const auto* liga = dynamic_cast<const qv::TQVLiga*>(static_cast<const qv::TQVNote*>(item)->GetChild(i)))
                    curve = liga->LayoutItem;
    ASSERT_NE(curve, nullptr);
    const qv::TQVCalcRect ends = qv::AnchoredRect(*curve, curve->Rect2, {});
    const int space = (upper.Bottom - upper.Top) / 4;
    // From the F below the lower staff's middle to the D above the upper one.
    EXPECT_GT(ends.Top, lower.Top - space);
    EXPECT_GT(ends.Bottom, upper.Top - 3 * space);
    EXPECT_LT(ends.Bottom, upper.Top + space);
}

// The title block of a page stays clear of the music below it: notes high
// above the first staff (in its fourth and fifth measures) stand below a
// credit at the right.
TEST(MusicXMLPages, HighNotesOfTheFirstSystemStandBelowTheCredits) {
    std::string measures;
    for (int m = 1; m <= 6; ++m) {
        const std::string note = m == 4 || m == 5 ? "<pitch><step>C</step><octave>7</octave></pitch>"
                                                  : "<pitch><step>C</step><octave>5</octave></pitch>";
        measures += "<measure number=\"" + std::to_string(m) + "\">" +
                    (m == 1 ? "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                              "</time><clef><sign>G</sign><line>2</line></clef></attributes>"
                            : "") +
                    "<note>" + note + "<duration>4</duration><type>whole</type></note></measure>";
    }
    TOpenedScore opened(R"(<?xml version="1.0"?><score-partwise version="3.1">
<defaults><scaling><millimeters>7</millimeters><tenths>40</tenths></scaling>
<page-layout><page-height>1700</page-height><page-width>1200</page-width><page-margins type="both"><left-margin>80
</left-margin><right-margin>80</right-margin><top-margin>80</top-margin><bottom-margin>80</bottom-margin></page-margins>
</page-layout></defaults>
<credit page="1"><credit-words default-x="1120" default-y="1560" justify="right" valign="top" font-size="12">arr. A. Person
</credit-words></credit>
<part-list><score-part id="P1"><part-name>Flute</part-name></score-part></part-list>
<part id="P1">)" + measures + "</part></score-partwise>");
    const qv::TQVCalcPage& page = *qv::LaidOutPage(*opened.Score, 0);
    int textBottom = 0;
    for (size_t i = 0; i < page.ItemCount && i < page.Items.size(); ++i)
        if (page.Items[i]->Item && page.Items[i]->Item->ItemType() == qv::itText)
            textBottom = std::max(textBottom, page.Items[i]->Rect.Bottom);
    ASSERT_GT(textBottom, 0);
    for (int m : {3, 4}) {
        const auto notes = Notes(Measure(*opened.Score, 0, m));
        ASSERT_EQ(notes.size(), 1u);
        ASSERT_TRUE(notes[0]->LayoutItem);
        EXPECT_GT(Placed(*notes[0]->LayoutItem).Top, textBottom) << "measure " << m + 1;
    }
}

// Measures without a time signature are as long as their music on the page,
// in playback and in the MIDI file saved from the score: an excerpt of five
// measures of two beats plays its ten beats (5 s at 120) without gaps.
TEST(MusicXMLPages, MeasuresWithoutATimeSignaturePlayAsLongAsTheyAre) {
    std::string measures = "<measure number=\"1\"><attributes><divisions>1</divisions><clef><sign>G</sign>"
                           "<line>2</line></clef></attributes><sound tempo=\"120\"/>" +
                           NoteXml("C5", 1, "quarter") + NoteXml("D5", 1, "quarter") + "</measure>";
    for (int m = 2; m <= 5; ++m)
        measures += MeasureXml(m, NoteXml("E5", 1, "quarter") + NoteXml("F5", 1, "quarter"));
    TOpenedScore opened(OnePart(measures));
    qv::TQVPiece* piece = Piece(*opened.Score);
    ASSERT_EQ(piece->GetColumnCount(), 5);
    std::vector<int> lengths;
    for (int m = 0; m < 5; ++m) lengths.push_back(piece->GetColumnLayout(m)->Length);
    EXPECT_EQ(lengths, std::vector<int>(5, 256));
    std::vector<double> starts;
    for (int k = 0; k < piece->FPlayEntryCount; ++k) starts.push_back(piece->FPlayEntries[k].StartTime);
    EXPECT_EQ(starts, (std::vector<double>{0, 1000, 2000, 3000, 4000}));
    qv::TQVMemoryStream stream;
    opened.Score->ExportMIDI(stream);
    const TFile saved = ParseSmf(stream.Data());
    std::vector<uint64_t> ons;
    for (const auto& track : saved.Tracks)
        for (const TEvent& e : track)
            if (e.NoteOn()) ons.push_back(e.Time / static_cast<uint64_t>(saved.Division));
    EXPECT_EQ(ons, (std::vector<uint64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_DOUBLE_EQ(saved.Seconds(), 5.0);
}
