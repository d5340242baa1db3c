// Pages of imported scores as a musician reads them, each fault shown by a
// small file written for the test and opened as the program opens a file (in
// one update batch, laid out once as the batch ends): the accidental of a
// note two voices share, the naturals of key changes and where they stand,
// a tie carried past a new time signature, a layout that stays what it was
// when the score is laid out again or saved and opened again, the tempo
// marks of MIDI and Guitar Pro files clear of the notes.
#include "guitarprotest.h"
#include "miditest.h"
#include "musicxmltest.h"

#include "layout/layoutrecords.h"
#include "model/scoreview.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace qvtest;

namespace {

// Music-font characters of the accidentals.
constexpr int FlatGlyph = 64;
constexpr int SharpGlyph = 66;
constexpr int NaturalGlyph = 68;

// A score opened as the program opens a document, with a window that draws
// it as an export does.
struct TOpened {
    std::unique_ptr<qv::TQVScore> Score = NewScore();
    qv::TQVScoreView View;

    TOpened() {
        View.SetScore(Score.get());
        View.Style = qv::TQVWindowStyle::wsExport;
    }
    explicit TOpened(const std::string& document) : TOpened() { ReadInto(*Score, document); }
    ~TOpened() { View.SetScore(nullptr); }

    // A file opened in one batch (a MIDI file with the import choices given).
    static std::unique_ptr<TOpened> File(const std::filesystem::path& path,
                                         const qv::TQVMidiImportOptions& midi = {}) {
        auto opened = std::make_unique<TOpened>();
        opened->Score->MidiImport = midi;
        opened->Score->BeginUpdate();
        try {
            opened->Score->LoadFromFile(path.string());
        } catch (...) {
            opened->Score->EndUpdate();
            throw;
        }
        opened->Score->EndUpdate();
        return opened;
    }

    int Pages() const { return qv::LaidOutPageCount(*Score); }

    // The systems of the music (the empty measures that fill the last page
    // past it left out).
    std::vector<const qv::TQVCalcSystem*> Systems() const {
        std::vector<const qv::TQVCalcSystem*> systems;
        const int measures = Score->GetPiece(0)->GetColumnCount();
        for (int p = 0; p < Pages(); ++p)
            if (const qv::TQVCalcPage* page = qv::LaidOutPage(*Score, p))
                for (int s = 0; s < page->SystemCount && s < static_cast<int>(page->Systems.size()); ++s)
                    if (page->Systems[s]->ColumnCount > 0 && page->Systems[s]->Columns[0]->Index < measures)
                        systems.push_back(page->Systems[s].get());
        return systems;
    }

    // Each page's systems as their first column, column count and vertical
    // extent: what a reader sees of the page.
    std::string PageSummary() const {
        std::ostringstream out;
        for (int p = 0; p < Pages(); ++p) {
            const qv::TQVCalcPage* page = qv::LaidOutPage(*Score, p);
            out << "page " << p + 1 << ":";
            for (int s = 0; page && s < page->SystemCount && s < static_cast<int>(page->Systems.size());
                 ++s) {
                const qv::TQVCalcSystem& system = *page->Systems[s];
                out << " [" << (system.ColumnCount > 0 ? system.Columns[0]->Index : -1) << "+"
                    << system.ColumnCount << " " << system.Top << ".." << system.Bottom << "]";
            }
            out << "\n";
        }
        return out.str();
    }

    // The music-font glyphs drawn on a page as (x, y, character).
    struct TGlyph {
        double X, Y;
        int Code;
    };
    std::vector<TGlyph> Glyphs(int page) {
        qv::TQVRecordingCanvas canvas;
        qv::DrawPage(View, page, canvas, canvas, 100, 100, 0, 0, 0);
        std::vector<TGlyph> glyphs;
        for (const std::string& call : canvas.Calls()) {
            if (call.rfind("DrawGlyph(", 0) != 0) continue;
            TGlyph g{};
            if (std::sscanf(call.c_str(), "DrawGlyph(%lf,%lf,%d", &g.X, &g.Y, &g.Code) == 3)
                glyphs.push_back(g);
        }
        return glyphs;
    }
};

// The layout items of a column (in use) for score items of a type.
std::vector<const qv::TQVCalcItem*> ColumnItems(const qv::TQVColumnLayout& column, uint8_t type) {
    std::vector<const qv::TQVCalcItem*> found;
    for (size_t i = 0; i < column.ItemCount && i < column.Items.size(); ++i) {
        const qv::TQVCalcItem* c = column.Items[i].get();
        if (c && c->Item && c->Item->ItemType() == type && !(c->Flags & qv::CalcFlag::Hidden))
            found.push_back(c);
    }
    return found;
}

// A note: "G4", "Bb4", "F#4", "C=5" (with a natural sign), its type, voice,
// stem and more children.
std::string VoiceNote(const std::string& pitch, int duration, const std::string& type, int voice,
                      const std::string& more = "") {
    const std::string step(1, pitch[0]);
    std::string alter, accidental;
    size_t at = 1;
    if (pitch[1] == '#' || pitch[1] == 'b') {
        alter = pitch[1] == '#' ? "<alter>1</alter>" : "<alter>-1</alter>";
        accidental = pitch[1] == '#' ? "<accidental>sharp</accidental>" : "<accidental>flat</accidental>";
        at = 2;
    } else if (pitch[1] == '=') {
        accidental = "<accidental>natural</accidental>";
        at = 2;
    }
    return "<note>" + more.substr(0, more.find('|')) + "<pitch><step>" + step + "</step>" + alter +
           "<octave>" + pitch.substr(at) + "</octave></pitch><duration>" + std::to_string(duration) +
           "</duration><voice>" + std::to_string(voice) + "</voice><type>" + type + "</type>" + accidental +
           "<stem>" + (voice == 1 ? "up" : "down") + "</stem>" +
           (more.find('|') == std::string::npos ? "" : more.substr(more.find('|') + 1)) + "</note>";
}

} // namespace

// Two voices of a staff that play the same note at the same time share its
// head, and the head carries one accidental: G natural, B flat and F sharp
// are drawn with one sign each, not "natural natural G" or "flat flat B"
// (read as a double flat). Different signs on one line (G natural against G
// sharp) and the notes of a chord keep theirs; notes of other pitches on one
// line keep their own heads too: the G sharp stands beside the G natural,
// each sign left of both heads.
TEST(ImportedPages, ANoteTwoVoicesShareCarriesOneAccidental) {
    const std::string voices =
        // Quarters G natural and B flat, and a half F sharp, in both voices.
        FirstMeasure(VoiceNote("G=4", 1, "quarter", 1) + VoiceNote("Bb4", 1, "quarter", 1) +
                         VoiceNote("F#4", 2, "half", 1) + "<backup><duration>4</duration></backup>" +
                         VoiceNote("G=4", 1, "quarter", 2) + VoiceNote("Bb4", 1, "quarter", 2) +
                         VoiceNote("F#4", 2, "half", 2),
                     "<clef><sign>G</sign><line>2</line></clef>") +
        // G natural against G sharp, and a chord of C and C sharp.
        MeasureXml(2, VoiceNote("G=4", 2, "half", 1) + VoiceNote("C5", 2, "half", 1) +
                          VoiceNote("C#5", 2, "half", 1, "<chord/>") +
                          "<backup><duration>4</duration></backup>" + VoiceNote("G#4", 2, "half", 2) +
                          "<note><rest/><duration>2</duration><voice>2</voice>"
                          "<type>half</type></note>");
    TOpened opened(OnePart(voices));
    ASSERT_EQ(opened.Pages(), 1);
    const auto systems = opened.Systems();
    ASSERT_EQ(systems.size(), 1u);
    const qv::TQVColumnLayout& first = *systems[0]->Columns[0];
    const qv::TQVColumnLayout& second = *systems[0]->Columns[1];
    const int split = (first.EndX + second.StartX) / 16; // pixels between the measures
    int flats[2] = {}, sharps[2] = {}, naturals[2] = {};
    for (const TOpened::TGlyph& g : opened.Glyphs(0)) {
        const int m = g.X < split ? 0 : 1;
        if (g.Code == FlatGlyph) ++flats[m];
        if (g.Code == SharpGlyph) ++sharps[m];
        if (g.Code == NaturalGlyph) ++naturals[m];
    }
    EXPECT_EQ(naturals[0], 1);
    EXPECT_EQ(flats[0], 1);
    EXPECT_EQ(sharps[0], 1);
    EXPECT_EQ(naturals[1], 1);
    EXPECT_EQ(sharps[1], 2);

    // The shared sign stands where one voice's alone would: left of the head
    // by one sign's room, not two.
    TOpened alone(OnePart(FirstMeasure(VoiceNote("G=4", 1, "quarter", 1) + VoiceNote("Bb4", 1, "quarter", 1) +
                                           VoiceNote("F#4", 2, "half", 1),
                                       "<clef><sign>G</sign><line>2</line></clef>")));
    const auto shown = ColumnItems(first, qv::itAccidental);
    const auto single = ColumnItems(*alone.Systems()[0]->Columns[0], qv::itAccidental);
    ASSERT_EQ(shown.size(), 3u);
    ASSERT_EQ(single.size(), 3u);
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i]->LeftWeight, single[i]->LeftWeight) << i;

    // The G natural and the G sharp: two heads side by side, two signs apart.
    std::vector<const qv::TQVCalcItem*> heads, signs;
    auto onG = [](const qv::TQVItem* item) { // a G (step 4)
        const auto* note = dynamic_cast<const qv::TQVNote*>(item);
        return note && (note->GetPitchByte(false) & 15) == 4;
    };
    for (const qv::TQVCalcItem* c : ColumnItems(second, qv::itNote))
        if (c->Kind == qv::CalcKind::Element && onG(c->Item)) heads.push_back(c);
    for (const qv::TQVCalcItem* c : ColumnItems(second, qv::itAccidental))
        if (onG(c->Item->Owner() ? dynamic_cast<const qv::TQVItem*>(c->Item->Owner()) : nullptr))
            signs.push_back(c);
    ASSERT_EQ(heads.size(), 2u);
    ASSERT_EQ(signs.size(), 2u);
    EXPECT_EQ(heads[0]->Tick, heads[1]->Tick);
    // Beside, not on one another: apart by most of a head's width.
    const int32_t width = heads[0]->Rect.Right - heads[0]->Rect.Left;
    EXPECT_GE(std::abs(heads[0]->Rect.Left - heads[1]->Rect.Left), width * 3 / 4);
    for (const qv::TQVCalcItem* sign : signs)
        EXPECT_LE(sign->Rect.Right, std::min(heads[0]->Rect.Left, heads[1]->Rect.Left));
    EXPECT_TRUE(signs[0]->Rect.Right <= signs[1]->Rect.Left || signs[1]->Rect.Right <= signs[0]->Rect.Left);
}

namespace {

// Measures of two flats, six, two, three sharps, three flats, C and one
// flat (rests, or C, which no key alters) on two systems, each ending with
// a rest and a double bar line; then a measure that ties its last note into
// the next system, which starts with a new time signature.
std::string KeyChanges() {
    const std::string doubleBar = "<barline location=\"right\"><bar-style>light-light</bar-style></barline>";
    const std::string rest = "<note><rest/><duration>1</duration><type>quarter</type></note>";
    auto key = [](int fifths) {
        return "<attributes><key><fifths>" + std::to_string(fifths) + "</fifths></key></attributes>";
    };
    std::string measures =
        FirstMeasure(NoteXml("C5", 1, "quarter") + NoteXml("C5", 1, "quarter") + NoteXml("C5", 1, "quarter") +
                         rest + doubleBar,
                     "<key><fifths>-2</fifths></key><clef><sign>G</sign><line>2</line></clef>");
    int number = 2;
    for (const int fifths : {-6, -2, 3, -3, 0, -1}) {
        measures += MeasureXml(number,
                               (number == 5 ? std::string("<print new-system=\"yes\"/>") : "") + key(fifths) +
                                   "<note><rest/><duration>3</duration><type>half</type><dot/></note>" +
                                   rest + doubleBar);
        ++number;
    }
    measures += MeasureXml(number++,
                           NoteXml("C5", 3, "half", "<dot/>") +
                               NoteXml("C5", 1, "quarter",
                                       "<tie type=\"start\"/><notations><tied type=\"start\"/></notations>"));
    measures +=
        "<measure number=\"" + std::to_string(number) +
        "\"><print new-system=\"yes\"/><attributes><time><beats>3</beats><beat-type>4</beat-type></time>"
        "</attributes>" +
        NoteXml("C5", 3, "half", "<dot/><tie type=\"stop\"/><notations><tied type=\"stop\"/></notations>") +
        "</measure>";
    return OnePart(measures);
}

} // namespace

// A key change cancels with naturals only the signs whose steps the new key
// leaves natural: none from two flats to six, four (A, D, G, C) from six
// flats to two, both flats from two flats to three sharps, the three sharps
// from three sharps to three flats, every sign when the key becomes C; a
// change to C shows its naturals once. The naturals at a measure's end keep clear of its last
// rest before the double bar. A tie carried into a system that opens with a
// new time signature starts after it.
TEST(ImportedPages, KeyChangesCancelWhatTheNewKeyDrops) {
    TOpened opened(KeyChanges());
    ASSERT_EQ(opened.Pages(), 1);
    const auto systems = opened.Systems();
    ASSERT_EQ(systems.size(), 3u);

    // The naturals by measure, from what is drawn between its bar lines.
    std::vector<int> naturals(8, 0);
    std::vector<const qv::TQVColumnLayout*> columns(8, nullptr);
    for (const TOpened::TGlyph& g : opened.Glyphs(0)) {
        if (g.Code != NaturalGlyph) continue;
        for (const qv::TQVCalcSystem* system : systems) {
            const qv::TQVCalcPage& page = *qv::LaidOutPage(*opened.Score, 0);
            if (g.Y < page.Staves[system->FirstStaffRow]->Top / 8.0 - 40 ||
                g.Y > page.Staves[system->LastStaffRow]->Bottom / 8.0 + 40)
                continue;
            for (int c = 0; c < system->ColumnCount; ++c) {
                const qv::TQVColumnLayout& column = *system->Columns[c];
                if (column.Index < 8 && g.X >= column.StartX / 8.0 && g.X < column.EndX / 8.0)
                    ++naturals[column.Index];
            }
        }
    }
    for (const qv::TQVCalcSystem* system : systems)
        for (int c = 0; c < system->ColumnCount; ++c)
            if (system->Columns[c]->Index < 8) columns[system->Columns[c]->Index] = system->Columns[c];
    // Measure 1 ends before six flats, 2 before two flats, 3 before three
    // sharps, 4 before three flats; measure 6 starts in C, 7 in one flat.
    EXPECT_EQ(naturals, (std::vector<int>{0, 4, 2, 3, 0, 3, 0, 0}));

    // The naturals at the end of a measure stand clear of its last rest.
    for (int c = 1; c <= 3; ++c) {
        ASSERT_TRUE(columns[c] && columns[c + 1]);
        // The next measure's key (not the naturals or the courtesy key it
        // ends with itself).
        const qv::TQVItem* nextKey = nullptr;
        for (const qv::TQVCalcItem* k : ColumnItems(*columns[c + 1], qv::itKeySignature))
            if (!(k->DrawFlags & (qv::KeyDrawFlag::EndNaturals | qv::KeyDrawFlag::Courtesy))) nextKey = k->Item;
        const qv::TQVCalcItem* cancelling = nullptr;
        for (const qv::TQVCalcItem* k : ColumnItems(*columns[c], qv::itKeySignature))
            if (k->Item == nextKey && (k->DrawFlags & qv::KeyDrawFlag::EndNaturals)) cancelling = k;
        const auto rests = ColumnItems(*columns[c], qv::itRest);
        ASSERT_TRUE(cancelling && !rests.empty()) << "measure " << c + 1;
        const int32_t gap = Placed(*cancelling).Left - Placed(*rests.back()).Right;
        EXPECT_GE(gap, cancelling->Row->LineDistance / 4) << "measure " << c + 1;
    }

    // The tie's piece on the second system starts right of its time signature.
    const qv::TQVColumnLayout& opening = *systems[2]->Columns[0];
    const auto times = ColumnItems(opening, qv::itTimeSignature);
    ASSERT_FALSE(times.empty());
    const qv::TQVCalcItem* tie = nullptr;
    for (const qv::TQVCalcItem* c : ColumnItems(opening, qv::itLiga))
        if (c->Prev) tie = c;
    ASSERT_NE(tie, nullptr);
    EXPECT_GE(qv::AnchoredRect(*tie, tie->Rect2, {}).Left, Placed(*times.back()).Right);
}

namespace {

// Measures whose dynamic and words stand at the same place below the staff:
// the layout moves the dynamic clear of the words as the page is placed.
std::string CollidingDirections(int measures) {
    std::string text;
    for (int m = 1; m <= measures; ++m) {
        std::string content =
            "<direction placement=\"below\"><direction-type><dynamics default-y=\"-75\"><p/>"
            "</dynamics></direction-type></direction>"
            "<direction placement=\"below\"><direction-type><words default-y=\"-75\" "
            "font-style=\"italic\">cresc.</words></direction-type></direction>";
        for (int q = 0; q < 4; ++q)
            content += NoteXml(q % 2 ? "E5" : "G4", 1, "quarter");
        text += m == 1
                    ? FirstMeasure(content, "<clef><sign>G</sign><line>2</line></clef>")
                    : MeasureXml(m, (m % 4 == 1 ? std::string("<print new-system=\"yes\"/>") : "") + content);
    }
    return OnePart(text);
}

} // namespace

// Once opened, the pages are settled: the items the layout moved clear of
// their neighbours as it placed them take their room in the rows, so a
// second layout, and the score saved as a score file and opened again, give
// the same systems on the same pages.
TEST(ImportedPages, PagesStayAsOpenedWhenLaidOutAgainOrSavedAndReopened) {
    const std::filesystem::path file = TestTempPath("engraving-settled").string() + ".xml";
    const std::filesystem::path saved = TestTempPath("engraving-settled").string() + ".sfd";
    {
        std::ofstream out(file, std::ios::binary);
        out << CollidingDirections(40);
    }
    auto opened = TOpened::File(file);
    const std::string atOpen = opened->PageSummary();
    ASSERT_GE(opened->Pages(), 2) << atOpen;

    opened->Score->LayoutDriver()->RunLayout(0, -1, -1);
    EXPECT_EQ(opened->PageSummary(), atOpen);

    opened->Score->SaveToFile(saved.string());
    auto reopened = TOpened::File(saved);
    EXPECT_EQ(reopened->PageSummary(), atOpen);
    std::filesystem::remove(file);
    std::filesystem::remove(saved);
}

namespace {

// A file of bytes in the temporary folder, removed with it.
struct TTempFile {
    std::filesystem::path Path;
    TTempFile(const std::string& name, const std::vector<uint8_t>& bytes) : Path(TestTempPath(name)) {
        Path += std::filesystem::path(name).extension();
        std::ofstream out(Path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~TTempFile() { std::filesystem::remove(Path); }
};

bool Overlap(const qv::TQVCalcRect& a, const qv::TQVCalcRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The tempo mark of the first measure keeps clear of the heads, stems and
// beams of its notes.
void ExpectTempoMarkClear(const TOpened& opened) {
    const auto systems = opened.Systems();
    ASSERT_FALSE(systems.empty());
    const qv::TQVColumnLayout& first = *systems[0]->Columns[0];
    const auto tempos = ColumnItems(first, qv::itTempo);
    ASSERT_FALSE(tempos.empty());
    const qv::TQVCalcRect mark = Placed(*tempos.front());
    int notes = 0;
    for (size_t i = 0; i < first.ItemCount && i < first.Items.size(); ++i) {
        const qv::TQVCalcItem& c = *first.Items[i];
        const bool note = c.Kind == qv::CalcKind::Element && c.Item && c.Item->ItemType() == qv::itNote;
        if (!note && c.Kind != qv::CalcKind::Stem && c.Kind != qv::CalcKind::Beam) continue;
        if (!c.Row) continue;
        notes += note;
        EXPECT_FALSE(Overlap(mark, Placed(c))) << "item " << i << " of kind " << int(c.Kind);
    }
    EXPECT_GT(notes, 0);
}

} // namespace

// A MIDI file of a slow tempo whose music starts high above the staff, and a
// Guitar Pro file whose first notes lie high on the first string: the tempo
// mark ("quarter = 28", "quarter = 120") stands above them, not through the
// first notes, stems and beams.
TEST(ImportedPages, TempoMarksOfMidiAndGuitarProFilesStandClearOfTheNotes) {
    TTrack track;
    track.Tempo(0, 60000000 / 28);
    for (const int key : {96, 98, 100, 101, 103, 105, 107, 108}) track.Note(0, key, 48);
    TTempFile midi("imported-tempo.mid", Smf({track}));
    const auto fromMidi = TOpened::File(midi.Path);
    ExpectTempoMarkClear(*fromMidi);

    TTempFile tab("imported-tempo.gp4", gptest::Bytes(gptest::FirstStringRun({15, 17, 19, 20})));
    const auto fromTab = TOpened::File(tab.Path);
    ExpectTempoMarkClear(*fromTab);
}

namespace {

// A file of three pages (twelve systems of two measures, four to a page)
// whose credits number its pages two and three, at the left and at the
// right, under a running title; the pages are too short for four systems.
std::string NumberedPages() {
    std::string credits = R"(<credit page="1"><credit-type>title</credit-type><credit-words default-x="600"
        default-y="560" justify="center" valign="top" font-size="20">Quartet</credit-words></credit>)";
    for (int page = 2; page <= 3; ++page) {
        const bool odd = page % 2 != 0;
        credits += "<credit page=\"" + std::to_string(page) +
                   "\"><credit-type>page number</credit-type><credit-words default-x=\"" +
                   (odd ? "1100\" justify=\"right\"" : "100\" justify=\"left\"") +
                   " default-y=\"580\" valign=\"top\" font-size=\"10\">" + std::to_string(page) +
                   "</credit-words></credit><credit page=\"" + std::to_string(page) +
                   "\"><credit-words default-x=\"600\" default-y=\"580\" justify=\"center\" valign=\"top\" "
                   "font-size=\"10\">Quartet</credit-words></credit>";
    }
    std::string measures;
    for (int m = 1; m <= 24; ++m) {
        const std::string print = m == 1            ? ""
                                  : (m - 1) % 8 == 0 ? "<print new-page=\"yes\"/>"
                                  : m % 2 == 1       ? "<print new-system=\"yes\"/>"
                                                     : "";
        measures += m == 1 ? FirstMeasure(NoteXml("C5", 4, "whole"), "<clef><sign>G</sign><line>2</line></clef>")
                           : MeasureXml(m, print + NoteXml("C5", 4, "whole"));
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1"><defaults><scaling>
        <millimeters>7</millimeters><tenths>40</tenths></scaling><page-layout><page-height>600</page-height>
        <page-width>1200</page-width><page-margins type="both"><left-margin>100</left-margin><right-margin>100
        </right-margin><top-margin>60</top-margin><bottom-margin>60</bottom-margin></page-margins></page-layout>
        </defaults>)" +
           credits +
           R"(<part-list><score-part id="P1"><part-name>Violin</part-name></score-part></part-list><part id="P1">)" +
           measures + "</part></score-partwise>";
}

// The texts drawn on a page above its music, as (x, text).
std::vector<std::pair<double, std::string>> TextsAbove(TOpened& opened, int page) {
    const qv::TQVCalcPage& record = *qv::LaidOutPage(*opened.Score, page);
    const double top = record.Staves[0]->Top / 8.0 - 40;
    qv::TQVRecordingCanvas canvas;
    qv::DrawPage(opened.View, page, canvas, canvas, 100, 100, 0, 0, 0);
    std::vector<std::pair<double, std::string>> texts;
    for (const std::string& call : canvas.Calls()) {
        if (call.rfind("TextOut(", 0) != 0 && call.rfind("DrawText(", 0) != 0) continue;
        double x = 0, y = 0;
        const size_t open = call.find('"'), close = call.find('"', open + 1);
        if (std::sscanf(call.c_str() + call.find('(') + 1, "%lf,%lf", &x, &y) != 2 || close == std::string::npos)
            continue;
        if (y < top) texts.emplace_back(x, call.substr(open + 1, close - open - 1));
    }
    return texts;
}

} // namespace

// The page numbers and the running title a file gives its own pages stand
// on every page laid out, also past the file's last page: the numbers at
// the left of the even pages and the right of the odd ones, as in the file.
// The first page shows its title alone.
TEST(ImportedPages, PageNumbersAndRunningTitlesOnEveryPage) {
    TOpened opened(NumberedPages());
    ASSERT_GT(opened.Pages(), 3) << "the file's pages hold more than the score's";
    const double middle = opened.Score->GetViewPage(0)->GetPixelWidth() / 2.0;
    for (int p = 0; p < opened.Pages(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        int titles = 0, numbers = 0;
        for (const auto& [x, text] : TextsAbove(opened, p)) {
            titles += text == "Quartet";
            if (text != std::to_string(p + 1)) continue;
            ++numbers;
            EXPECT_EQ(x < middle, p % 2 == 1) << "the number's side";
        }
        EXPECT_EQ(titles, 1);
        EXPECT_EQ(numbers, p == 0 ? 0 : 1);
    }
}

namespace {

// The vertical lines drawn without antialiasing (bar lines and the lines
// that join a system's staves) on a page: x, top, bottom.
struct TVerticalLine {
    double X, Top, Bottom;
};
std::vector<TVerticalLine> BarLinesDrawn(TOpened& opened, int page) {
    qv::TQVRecordingCanvas canvas;
    qv::DrawPage(opened.View, page, canvas, canvas, 100, 100, 0, 0, 0);
    std::vector<TVerticalLine> lines;
    for (const std::string& call : canvas.Calls()) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (call.rfind("Line(", 0) != 0 || call.find("noaa") == std::string::npos) continue;
        if (std::sscanf(call.c_str(), "Line(%lf,%lf,%lf,%lf", &x1, &y1, &x2, &y2) == 4 && x1 == x2 && y1 != y2)
            lines.push_back({x1, std::min(y1, y2), std::max(y1, y2)});
    }
    return lines;
}

} // namespace

// A piano part read from a MIDI file with "Hide empty staves": after the
// first system one of its staves stays empty and is hidden. The bar lines
// of every system, on the editor's screen as in a picture, run from the top
// line of the system's first shown staff to the bottom line of its last
// one: none reaches up from the page's top edge to a system whose hidden
// staff was left out, and every system keeps its own.
TEST(ImportedPages, BarLinesOfSystemsWithHiddenStavesStayOnTheShownStaves) {
    struct TCase {
        const char* Name;
        int LaterKey; // the key of the notes after the first measure
        bool HideEmpty;
    };
    const TCase cases[] = {
        {"the lower staff hidden", 72, true},
        {"the upper staff hidden", 48, true},
        {"no staff hidden", 72, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        constexpr int Q = 96;
        TTrack track;
        track.Chord(0, {48, 72}, 4 * Q); // the first measure on both staves
        for (int i = 0; i < 60 * 4; ++i) track.Note(0, c.LaterKey, Q);
        TTempFile file("hidden-staves.mid", Smf({track}));
        qv::TQVMidiImportOptions options;
        options.MIDIHideEmpty = c.HideEmpty;
        const auto opened = TOpened::File(file.Path, options);
        ASSERT_EQ(opened->Score->GetPiece(0)->GetPart(0)->GetStaffCount(), 2);
        const int music = opened->Score->GetPiece(0)->GetColumnCount();

        int hiddenRows = 0;
        for (const qv::TQVWindowStyle style : {qv::TQVWindowStyle::wsNormal, qv::TQVWindowStyle::wsExport}) {
            SCOPED_TRACE(style == qv::TQVWindowStyle::wsNormal ? "on the screen" : "in a picture");
            opened->View.Style = style;
            hiddenRows = 0;
            for (int p = 0; p < opened->Pages(); ++p) {
                const std::vector<TVerticalLine> lines = BarLinesDrawn(*opened, p);
                const qv::TQVCalcPage& page = *qv::LaidOutPage(*opened->Score, p);
                // Each line lies on the shown staves of one system.
                std::vector<int> inSystem(page.SystemCount, 0);
                for (const TVerticalLine& line : lines) {
                    bool placed = false;
                    for (size_t s = 0; s < page.SystemCount && !placed; ++s) {
                        const qv::TQVCalcSystem& system = *page.Systems[s];
                        double top = 1e9, bottom = -1e9;
                        for (int r = system.FirstStaffRow; r <= system.LastStaffRow; ++r) {
                            const qv::TQVCalcStaff& row = *page.Staves[static_cast<size_t>(r)];
                            if (!(row.Flags & 1)) continue;
                            top = std::min(top, std::floor(row.Top / 8.0));
                            bottom = std::max(bottom, std::ceil(row.Bottom / 8.0) + 1);
                        }
                        if (line.Top >= top && line.Bottom <= bottom && line.Bottom > top) {
                            placed = true;
                            ++inSystem[s];
                        }
                    }
                    EXPECT_TRUE(placed) << "page " << p + 1 << ": a line at x " << line.X << " from y " << line.Top
                                        << " to " << line.Bottom;
                }
                for (size_t s = 0; s < page.SystemCount; ++s) {
                    const qv::TQVCalcSystem& system = *page.Systems[s];
                    for (int r = system.FirstStaffRow; r <= system.LastStaffRow; ++r)
                        hiddenRows += !(page.Staves[static_cast<size_t>(r)]->Flags & 1);
                    // A bar line at the end of every measure of the music.
                    int measures = 0;
                    for (size_t i = 0; i < system.ColumnCount; ++i)
                        measures += system.Columns[i]->Index < music;
                    EXPECT_GE(inSystem[s], measures) << "page " << p + 1 << ", system " << s + 1;
                }
            }
            EXPECT_EQ(hiddenRows > 0, c.HideEmpty);
        }
    }
}

namespace {

// A piano measure of eighths in two beamed groups that run from the bass
// staff up to the treble, with a crescendo between the staves under the
// whole measure.
std::string CrossStaffBeamsUnderAHairpin() {
    auto eighth = [](const std::string& pitch, int staff, const char* beam) {
        return NoteXml(pitch, 1, "eighth",
                       std::string("<voice>1</voice><stem>") + (staff == 1 ? "down" : "up") + "</stem><staff>" +
                           std::to_string(staff) + "</staff><beam number=\"1\">" + beam + "</beam>");
    };
    const std::string wedge = "<direction placement=\"below\"><direction-type><wedge type=\"";
    std::string music = wedge + "crescendo\"/></direction-type><staff>1</staff></direction>";
    for (int group = 0; group < 2; ++group) {
        music += eighth("A2", 2, "begin") + eighth("E3", 2, "continue") + eighth("C5", 1, "continue");
        if (group == 1) music += wedge + "stop\"/></direction-type><staff>1</staff></direction>";
        music += eighth("E5", 1, "end");
    }
    return OnePart("<measure number=\"1\"><attributes><divisions>2</divisions><time><beats>4</beats>"
                   "<beat-type>4</beat-type></time><staves>2</staves><clef number=\"1\"><sign>G</sign>"
                   "<line>2</line></clef><clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>" +
                   music + "</measure>" +
                   MeasureXml(2, NoteXml("C5", 8, "whole", "<voice>1</voice><staff>1</staff>") +
                                     "<backup><duration>8</duration></backup>" +
                                     NoteXml("C3", 8, "whole", "<voice>5</voice><staff>2</staff>")));
}

} // namespace

// A hairpin between the staves of a piano keeps clear of the beams drawn
// there, which join the bass staff to the treble one under it, and of their
// stems, which fill the room between the staves from the heads to the beams.
TEST(ImportedPages, AHairpinBetweenTheStavesKeepsClearOfCrossStaffBeamsAndStems) {
    TOpened opened(CrossStaffBeamsUnderAHairpin());
    const auto systems = opened.Systems();
    ASSERT_FALSE(systems.empty());
    const auto hairpins = ColumnItems(*systems[0]->Columns[0], qv::itDynamic);
    ASSERT_EQ(hairpins.size(), 1u);
    const qv::TQVCalcRect placed = Placed(*hairpins[0]);
    // The hairpin's box and the beams' boxes as drawn, in pixels.
    const double left = placed.Left / 8.0, right = placed.Right / 8.0;
    const double top = placed.Top / 8.0, bottom = placed.Bottom / 8.0;
    qv::TQVRecordingCanvas canvas;
    qv::DrawPage(opened.View, 0, canvas, canvas, 100, 100, 0, 0, 0);
    int beams = 0, stems = 0;
    for (const std::string& call : canvas.Calls()) {
        if (call.rfind("FillPolygon(", 0) != 0) continue;
        double x[4], y[4];
        if (std::sscanf(call.c_str(), "FillPolygon((%lf,%lf) (%lf,%lf) (%lf,%lf) (%lf,%lf)", &x[0], &y[0], &x[1],
                        &y[1], &x[2], &y[2], &x[3], &y[3]) != 8)
            continue;
        const double bx0 = *std::min_element(x, x + 4), bx1 = *std::max_element(x, x + 4);
        const double by0 = *std::min_element(y, y + 4), by1 = *std::max_element(y, y + 4);
        (bx1 - bx0 < 20 ? stems : beams) += 1;
        EXPECT_FALSE(bx0 < right && left < bx1 && by0 < bottom && top < by1)
            << "a stem or beam at " << bx0 << ".." << bx1 << ", " << by0 << ".." << by1 << "; the hairpin at "
            << left << ".." << right << ", " << top << ".." << bottom;
    }
    EXPECT_GE(beams, 2);
    EXPECT_GE(stems, 8);
}

// A crescendo whose direction stands after the last note of a measure starts
// at the measure's end and is drawn there, running on into the next measure.
TEST(ImportedPages, AHairpinStartedAtAMeasuresEndIsDrawn) {
    std::string first, second;
    for (const char* pitch : {"C5", "D5", "E5", "F5"}) {
        first += NoteXml(pitch, 1, "quarter");
        second += NoteXml(pitch, 1, "quarter");
    }
    first += "<direction placement=\"below\"><direction-type><wedge type=\"crescendo\"/></direction-type></direction>";
    second.insert(second.rfind("<note>"),
                  "<direction placement=\"below\"><direction-type><wedge type=\"stop\"/></direction-type></direction>");
    TOpened opened(OnePart(FirstMeasure(first, "<clef><sign>G</sign><line>2</line></clef>") + MeasureXml(2, second)));
    const auto systems = opened.Systems();
    ASSERT_FALSE(systems.empty());
    const qv::TQVColumnLayout& column = *systems[0]->Columns[0];
    const auto hairpins = ColumnItems(column, qv::itDynamic);
    ASSERT_EQ(hairpins.size(), 1u) << "the hairpin is laid out in its measure";
    const qv::TQVCalcRect wedge = Placed(*hairpins[0]);
    const auto notes = ColumnItems(column, qv::itNote);
    ASSERT_FALSE(notes.empty());
    EXPECT_GT(wedge.Left, Placed(*notes.back()).Left) << "after the measure's last note";
    EXPECT_GT(wedge.Right, column.EndX) << "on into the next measure";
}
