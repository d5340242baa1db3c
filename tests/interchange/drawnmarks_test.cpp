// Signs as the page draws them: the ink of the music-font glyphs and the
// lines a page draws, read back from the drawing of a small file opened as
// the program opens one, must not run into each other: the naturals of a key
// change stand apart and clear of the bar line before them.
#include "guitarprotest.h"
#include "miditest.h"
#include "musicxmltest.h"

#include "layout/layoutrecords.h"
#include "layout/markplacement.h"
#include "model/scoreview.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

using namespace qvtest;

namespace {

constexpr int DrawnNaturalGlyph = 68;
constexpr int DrawnFlatGlyph = 64;
constexpr int DrawnSharpGlyph = 66;

// The music-font characters of note heads (black, half, whole).
constexpr int DrawnHeadGlyphs[] = {'5', '4', '*'};

// A box on the page in pixels.
struct TDrawnBox {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Code = 0;     // the glyph's character; 0 for a line
    std::string Text; // a text's characters
    double Space = 0; // a text's word space
};

// The ink of a glyph call "DrawGlyph(x,y,code) font(Name,12pt@96,...)", measured
// with the font the call names.
bool DrawnGlyphInk(const std::string& call, TDrawnBox& box) {
    double x = 0, y = 0;
    int code = 0;
    if (std::sscanf(call.c_str(), "DrawGlyph(%lf,%lf,%d", &x, &y, &code) != 3) return false;
    const size_t open = call.find("font(");
    if (open == std::string::npos) return false;
    const size_t comma = call.find(',', open);
    qv::TQVFont font;
    font.Name = call.substr(open + 5, comma - open - 5);
    const std::string size = call.substr(comma + 1, call.find_first_of(",)", comma + 1) - comma - 1);
    if (size.rfind("cell", 0) == 0) {
        font.CellHeight = std::atoi(size.c_str() + 4);
    } else {
        font.Size = std::atof(size.c_str());
        const size_t at = size.find('@');
        if (at != std::string::npos) font.PixelsPerInch = std::atoi(size.c_str() + at + 1);
    }
    static qv::TQVCanvas measure(96);
    measure.SetFont(font);
    const qv::TQVRectF ink = measure.GlyphInkF(static_cast<uint8_t>(code));
    box = {x + ink.Left, y + ink.Top, x + ink.Right, y + ink.Bottom, code};
    return true;
}

// The box of a text call "TextOut(x,y,"text") font(Name,10pt@96,...)" of
// digits and signs: its advance, from the top the call gives down to the
// baseline.
bool DrawnTextInk(const std::string& call, TDrawnBox& box) {
    double x = 0, y = 0;
    if (std::sscanf(call.c_str(), "TextOut(%lf,%lf", &x, &y) != 2) return false;
    const size_t open = call.find('"'), close = call.find('"', open + 1);
    const size_t at = call.find("font(", close);
    if (open == std::string::npos || close == std::string::npos || at == std::string::npos) return false;
    const size_t comma = call.find(',', at);
    qv::TQVFont font;
    font.Name = call.substr(at + 5, comma - at - 5);
    const std::string size = call.substr(comma + 1, call.find_first_of(",)", comma + 1) - comma - 1);
    font.Size = std::atof(size.c_str());
    if (const size_t ppi = size.find('@'); ppi != std::string::npos)
        font.PixelsPerInch = std::atoi(size.c_str() + ppi + 1);
    static qv::TQVCanvas measure(96);
    measure.SetFont(font);
    const std::string text = call.substr(open + 1, close - open - 1);
    const auto metrics = measure.TextMetrics();
    // Digits and signs stand on the baseline: the ink ends there.
    box = {x, y, x + measure.TextWidthF(text), y + metrics.Ascent, 0, text, measure.TextWidthF(" ")};
    return true;
}

// A file opened as the program opens a document (one update batch), and its
// first page drawn as an export draws it.
struct TDrawnPage {
    std::unique_ptr<qv::TQVScore> Score = NewScore();
    qv::TQVScoreView View;
    std::vector<TDrawnBox> Glyphs;
    std::vector<TDrawnBox> VerticalLines;
    std::vector<TDrawnBox> Shapes; // filled four-cornered shapes: stems and beams
    std::vector<TDrawnBox> Texts;  // the ink of the texts drawn in a text font
    std::vector<TDrawnBox> HorizontalLines;
    std::vector<TDrawnBox> SlantedLines; // strokes and hairpin legs: their boxes

    int Zoom = 100;

    // With a score scale, the score's staff size set as the document's
    // properties set it once the file is open.
    explicit TDrawnPage(const std::filesystem::path& path, int zoom = 100, double scale = 0) : Zoom(zoom) {
        View.SetScore(Score.get());
        View.Style = qv::TQVWindowStyle::wsExport;
        Score->BeginUpdate();
        try {
            Score->LoadFromFile(path.string());
        } catch (...) {
            Score->EndUpdate();
            throw;
        }
        Score->EndUpdate();
        if (scale > 0) Score->SetScale(scale);
        // A negative scale: the size of the first staff, as its properties set it.
        if (scale < 0) {
            Score->GetPiece(0)->GetPart(0)->GetStaff(0)->SetScale(-scale);
            Score->LayoutDriver()->RunLayout(0, -1, -1);
        }
        Draw();
    }
    ~TDrawnPage() { View.SetScore(nullptr); }

    void Draw() {
        qv::TQVRecordingCanvas canvas;
        qv::DrawPage(View, 0, canvas, canvas, Zoom, Zoom, 0, 0, 0);
        for (const std::string& call : canvas.Calls()) {
            TDrawnBox box;
            if (call.rfind("DrawGlyph(", 0) == 0 && DrawnGlyphInk(call, box)) Glyphs.push_back(box);
            if (call.rfind("TextOut(", 0) == 0 && DrawnTextInk(call, box)) Texts.push_back(box);
            double px[4], py[4];
            if (std::sscanf(call.c_str(), "FillPolygon((%lf,%lf) (%lf,%lf) (%lf,%lf) (%lf,%lf))", &px[0],
                            &py[0], &px[1], &py[1], &px[2], &py[2], &px[3], &py[3]) == 8)
                Shapes.push_back({*std::min_element(px, px + 4), *std::min_element(py, py + 4),
                                  *std::max_element(px, px + 4), *std::max_element(py, py + 4)});
            double x1, y1, x2, y2, width;
            if (std::sscanf(call.c_str(), "Line(%lf,%lf,%lf,%lf) pen(%*[^,],%lf", &x1, &y1, &x2, &y2,
                            &width) == 5 &&
                x1 == x2 && y1 != y2)
                VerticalLines.push_back({x1 - width / 2, std::min(y1, y2), x1 + width / 2, std::max(y1, y2)});
            else if (std::sscanf(call.c_str(), "Line(%lf,%lf,%lf,%lf) pen(%*[^,],%lf", &x1, &y1, &x2, &y2,
                                 &width) == 5 && y1 == y2 && x1 != x2)
                HorizontalLines.push_back({std::min(x1, x2), y1 - width / 2, std::max(x1, x2), y1 + width / 2});
            else if (std::sscanf(call.c_str(), "Line(%lf,%lf,%lf,%lf) pen(%*[^,],%lf", &x1, &y1, &x2, &y2,
                                 &width) == 5 && x1 != x2)
                SlantedLines.push_back({std::min(x1, x2), std::min(y1, y2) - width / 2, std::max(x1, x2),
                                        std::max(y1, y2) + width / 2});
        }
    }

    // The first staff row of the page.
    const qv::TQVCalcStaff& Row() const { return *qv::LaidOutPage(*Score, 0)->Staves[0]; }
    double RowTop() const { return Row().Top * Zoom / 800.0; }
    double RowBottom() const { return Row().Bottom * Zoom / 800.0; }
    double StaffSpace() const { return Row().LineDistance * Zoom / 800.0; }

    // The glyphs of a character on the first staff, left to right.
    std::vector<TDrawnBox> OnStaff(int code) const {
        std::vector<TDrawnBox> found;
        for (const TDrawnBox& g : Glyphs)
            if (g.Code == code && g.Bottom > RowTop() - 20 && g.Top < RowBottom() + 20) found.push_back(g);
        std::sort(found.begin(), found.end(),
                  [](const TDrawnBox& a, const TDrawnBox& b) { return a.Left < b.Left; });
        return found;
    }
    // The left edge of the first line through the staff right of x.
    double BarLineAfter(double x) const {
        double left = 1e9;
        for (const TDrawnBox& l : VerticalLines)
            if (l.Top < (RowTop() + RowBottom()) / 2 && l.Bottom > (RowTop() + RowBottom()) / 2 &&
                l.Right > x)
                left = std::min(left, l.Left);
        return left;
    }
    // The right edge of the last line through the staff left of x.
    double BarLineBefore(double x) const {
        double right = -1;
        for (const TDrawnBox& l : VerticalLines)
            if (l.Top < (RowTop() + RowBottom()) / 2 && l.Bottom > (RowTop() + RowBottom()) / 2 && l.Left < x)
                right = std::max(right, l.Right);
        return right;
    }
};

struct TDrawnFile {
    std::filesystem::path Path;
    TDrawnFile(const std::string& name, const std::string& text) : Path(TestTempPath(name)) {
        Path += std::filesystem::path(name).extension();
        std::ofstream out(Path, std::ios::binary);
        out << text;
    }
    ~TDrawnFile() { std::filesystem::remove(Path); }
};

// Two measures in a key, then one that changes it: the first ends with the
// bar line given, the change carries a cancel element where given.
std::string DrawnKeyChange(int from, int to, const std::string& barStyle, const std::string& cancel) {
    std::string first = RestXml(4, "whole");
    if (!barStyle.empty())
        first += "<barline location=\"right\"><bar-style>" + barStyle + "</bar-style>" +
                 (barStyle == "light-heavy" ? "<repeat direction=\"backward\"/>" : "") + "</barline>";
    std::string second;
    for (int q = 0; q < 4; ++q)
        second += NoteXml("D5", 1, "quarter");
    return OnePart(FirstMeasure(first, "<key><fifths>" + std::to_string(from) +
                                           "</fifths></key><clef><sign>G</sign><line>2</line></clef>") +
                   MeasureXml(2, "<attributes><key>" + cancel + "<fifths>" + std::to_string(to) +
                                     "</fifths></key></attributes>" + second));
}

} // namespace

// The naturals that cancel what a key change drops stand apart, as the signs
// of a key signature do, and clear of the bar line before them and of the
// new key after them, at every zoom: six flats to two after a double bar
// with the naturals in front of the new key and at the end of the measure
// before it; three sharps to one flat; after a repeat end (whose bar line
// style is that of a final bar line) three flats to one, to C, and one flat
// to three, where the new key's first flat keeps clear of the thick line.
TEST(DrawnMarks, NaturalsOfAKeyChangeStandApartAndClearOfTheBarLine) {
    struct TCase {
        const char* Name;
        int From, To;
        const char* Bar;
        const char* Cancel;
        int Naturals;
    };
    const TCase cases[] = {
        {"in front after a double bar", -6, -2, "light-light", "<cancel>-6</cancel>", 4},
        {"at the end before a double bar", -6, -2, "light-light", "", 4},
        {"sharps to a flat in front", 3, -1, "light-light", "<cancel>3</cancel>", 3},
        {"after a repeat end", -3, -1, "light-heavy", "", 2},
        {"to C after a repeat end", -3, 0, "light-heavy", "", 3},
        {"more flats after a repeat end", -1, -3, "light-heavy", "", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDrawnFile file("drawn-naturals.xml", DrawnKeyChange(c.From, c.To, c.Bar, c.Cancel));
        for (int zoom : {50, 75, 100, 150, 200}) {
            SCOPED_TRACE(zoom);
            TDrawnPage page(file.Path, zoom);
            const auto naturals = page.OnStaff(DrawnNaturalGlyph);
            ASSERT_EQ(naturals.size(), static_cast<size_t>(c.Naturals));
            const double room = page.StaffSpace() / 4;
            if (naturals.empty()) {
                // The new key's signs are the last ones on the staff.
                const auto signs = page.OnStaff(c.To < 0 ? DrawnFlatGlyph : DrawnSharpGlyph);
                ASSERT_GE(signs.size(), static_cast<size_t>(std::abs(c.To)));
                const TDrawnBox& first = signs[signs.size() - static_cast<size_t>(std::abs(c.To))];
                EXPECT_GE(first.Left - page.BarLineBefore(first.Left), 0.6 * page.StaffSpace())
                    << "the new key after the bar line";
                continue;
            }
            for (size_t k = 1; k < naturals.size(); ++k)
                EXPECT_GE(naturals[k].Left - naturals[k - 1].Right, room) << "natural " << k + 1;
            const double bar = page.BarLineBefore(naturals.front().Left);
            EXPECT_GE(naturals.front().Left - bar, 0.6 * page.StaffSpace()) << "after the bar line";
            EXPECT_GE(page.BarLineAfter(naturals.back().Right) - naturals.back().Right, room)
                << "before the bar line";
            const auto signs = page.OnStaff(c.To < 0 ? DrawnFlatGlyph : DrawnSharpGlyph);
            for (const TDrawnBox& sign : signs)
                if (sign.Left > naturals.back().Left) {
                    EXPECT_GE(sign.Left - naturals.back().Right, room) << "before the new key";
                    break;
                }
        }
    }
}

namespace {

// A measure of notes with naturals in three flats: a low C with a ledger
// line, B, A flat and G.
std::string DrawnNaturalsBeforeHeads() {
    const std::string notes = NoteXml("C4", 1, "quarter", "<accidental>natural</accidental>") +
                              NoteXml("B4", 1, "quarter", "<accidental>natural</accidental>") +
                              NoteXml("Ab4", 1, "quarter") + NoteXml("G4", 1, "quarter");
    return OnePart(
        FirstMeasure(notes, "<key><fifths>-3</fifths></key><clef><sign>G</sign><line>2</line></clef>") +
        MeasureXml(2, NoteXml("E5", 2, "half", "<accidental>natural</accidental>") +
                          NoteXml("A4", 2, "half", "<accidental>natural</accidental>")));
}

} // namespace

// A natural keeps its room before its note head when the staff is smaller:
// at 70 % of the score's staff size (the document's) and of one staff's
// size, as at full size.
TEST(DrawnMarks, AccidentalsKeepTheirRoomBeforeTheirHeadsOnSmallerStaves) {
    TDrawnFile file("drawn-small-staff.xml", DrawnNaturalsBeforeHeads());
    for (const double scale : {0.0, 70.0, -70.0}) {
        SCOPED_TRACE(scale);
        for (int zoom : {100, 200}) {
            SCOPED_TRACE(zoom);
            TDrawnPage page(file.Path, zoom, scale);
            const auto naturals = page.OnStaff(DrawnNaturalGlyph);
            ASSERT_EQ(naturals.size(), 4u);
            std::vector<TDrawnBox> heads;
            for (int code : DrawnHeadGlyphs)
                for (const TDrawnBox& h : page.OnStaff(code))
                    heads.push_back(h);
            for (const TDrawnBox& n : naturals) {
                // The head right of the sign at its height.
                const TDrawnBox* head = nullptr;
                for (const TDrawnBox& h : heads)
                    if (h.Left >= n.Left && h.Top < n.Bottom && n.Top < h.Bottom &&
                        (!head || h.Left < head->Left))
                        head = &h;
                ASSERT_NE(head, nullptr);
                EXPECT_GE(head->Left - n.Right, page.StaffSpace() / 5) << "the natural at " << n.Left;
            }
        }
    }
}

namespace {

// The signs of the notes on a drawn page, left of their heads (those of key
// signatures stand further left than the first notes' own): each stands at
// the height of a head right of it, and its ink keeps clear of every other
// glyph (heads, flags, clefs, time signatures), stem and beam.
void ExpectDrawnSignsAtTheirHeads(const TDrawnPage& page, size_t count) {
    const double space = page.StaffSpace();
    std::vector<TDrawnBox> heads;
    double firstHead = 1e9;
    for (const TDrawnBox& g : page.Glyphs)
        for (int code : DrawnHeadGlyphs)
            if (g.Code == code) {
                heads.push_back(g);
                firstHead = std::min(firstHead, g.Left);
            }
    std::vector<TDrawnBox> signs;
    for (const TDrawnBox& g : page.Glyphs)
        if ((g.Code == DrawnNaturalGlyph || g.Code == DrawnFlatGlyph || g.Code == DrawnSharpGlyph) &&
            g.Right > firstHead - 2 * space)
            signs.push_back(g);
    ASSERT_EQ(signs.size(), count);
    const double slack = 0.5;
    auto meet = [&](const TDrawnBox& a, const TDrawnBox& b) {
        return a.Left < b.Right - slack && b.Left < a.Right - slack && a.Top < b.Bottom - slack &&
               b.Top < a.Bottom - slack;
    };
    for (const TDrawnBox& sign : signs) {
        SCOPED_TRACE("the sign at " + std::to_string(sign.Left) + ", " + std::to_string(sign.Top));
        // Its head: the nearest one right of it whose middle the sign's
        // height spans.
        const TDrawnBox* own = nullptr;
        for (const TDrawnBox& h : heads) {
            const double middle = (h.Top + h.Bottom) / 2;
            if (h.Left >= sign.Right - slack && h.Left - sign.Right < space && middle > sign.Top &&
                middle < sign.Bottom && (!own || h.Left < own->Left))
                own = &h;
        }
        EXPECT_NE(own, nullptr) << "no head beside it at its height";
        for (const TDrawnBox& g : page.Glyphs)
            if (g.Left != sign.Left || g.Top != sign.Top)
                EXPECT_FALSE(meet(sign, g)) << "the glyph " << g.Code << " at " << g.Left << ", " << g.Top;
        for (const TDrawnBox& s : page.Shapes)
            EXPECT_FALSE(meet(sign, s)) << "a stem or beam at " << s.Left << ", " << s.Top;
        for (const TDrawnBox& l : page.VerticalLines)
            if (l.Bottom - l.Top < 4 * space) // stems, not bar lines
                EXPECT_FALSE(meet(sign, l)) << "a stem at " << l.Left << ", " << l.Top;
    }
}

} // namespace

// The accidentals of grace notes: a quartet's trilled half notes ended by
// grace notes (and others before their notes, beamed, high over the staff,
// in two voices of one staff), drawn at two zooms.
TEST(DrawnMarks, AccidentalsOfGraceNotesStandAtTheirHeadsClearOfHeadsStemsAndBeams) {
    const std::filesystem::path file = std::filesystem::path(QV_TEST_DATA_DIR) / "musicxml" / "trill-endings.xml";
    for (int zoom : {100, 200}) {
        SCOPED_TRACE(zoom);
        TDrawnPage page(file, zoom);
        // 7 signs on the first staff, 7 on the second, 9 on the third and 2
        // on the fourth, 14 of them of grace notes.
        ExpectDrawnSignsAtTheirHeads(page, 25);
    }
}

namespace {

// The drawn tempo mark of the first measure (its note and its text, the
// first things drawn above the staff's top line at the measure's start)
// keeps half a space clear of the staff, the stems and the beams under it.
void ExpectDrawnTempoClear(const TDrawnPage& page) {
    const double top = page.RowTop();
    std::vector<TDrawnBox> tempo;
    for (const TDrawnBox& t : page.Texts)
        if (t.Text.rfind("=", 0) == 0 && t.Bottom < top + page.StaffSpace() &&
            t.Top > top - 8 * page.StaffSpace())
            tempo.push_back(t);
    ASSERT_FALSE(tempo.empty()) << "the tempo's text";
    const TDrawnBox& text = tempo.front();
    for (const TDrawnBox& g : page.Glyphs)
        if (g.Right > text.Left - 3 * page.StaffSpace() && g.Right <= text.Left + 1 &&
            g.Bottom < top + page.StaffSpace() && g.Top < text.Bottom && text.Top < g.Bottom)
            tempo.push_back(g);
    ASSERT_GE(tempo.size(), 2u) << "the tempo's note";
    const double room = page.StaffSpace() / 2 - 1;
    for (const TDrawnBox& t : tempo) {
        EXPECT_GE(top - t.Bottom, room) << "above the staff";
        for (const TDrawnBox& s : page.Shapes)
            if (s.Left < t.Right && t.Left < s.Right)
                EXPECT_GE(s.Top - t.Bottom, room) << "a stem or beam at " << s.Left;
    }
}

} // namespace

// Tempo marks that MIDI and Guitar Pro files give their first measure stand
// above the staff clear of the stems, beams and heads: a MIDI file's
// set-tempo event over rising quarters (stems up, the last reaching over the
// staff), over beamed eighths with their stems up, over eighths low in the
// staff; a Guitar Pro file's first notes high on the first string; and the
// shared MIDI and Guitar Pro files that open.
TEST(DrawnMarks, ImportedTempoMarksStandClearOfTheFirstNotes) {
    const std::vector<std::pair<std::vector<int>, int>> songs = {{{60, 64, 67, 72}, 96},
                                                                 {{60, 64, 67, 72, 60, 64, 67, 72}, 48},
                                                                 {{64, 65, 66, 67, 64, 65, 66, 67}, 48}};
    for (const auto& [keys, length] : songs) {
        SCOPED_TRACE(keys.front());
        TTrack track;
        track.Tempo(0, 60000000 / 28);
        for (const int key : keys)
            track.Note(0, key, static_cast<uint64_t>(length));
        const auto bytes = Smf({track});
        TDrawnFile file("drawn-tempo.mid", std::string(bytes.begin(), bytes.end()));
        TDrawnPage page(file.Path);
        ExpectDrawnTempoClear(page);
    }
    const auto bytes = gptest::Bytes(gptest::FirstStringRun({5, 7, 8, 10}));
    TDrawnFile tab("drawn-tempo.gp4", std::string(bytes.begin(), bytes.end()));
    TDrawnPage page(tab.Path);
    ExpectDrawnTempoClear(page);

    std::vector<std::filesystem::path> shared;
    for (const std::string folder :
         {std::string(QV_GUITARPRO_SUITE_DIR), std::string(QV_MIDI_SUITE_DIR) + "/midi"})
        if (std::filesystem::is_directory(folder))
            for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
                if (const auto ext = e.path().extension(); ext == ".mid" || ext == ".gp3" || ext == ".gp4")
                    shared.push_back(e.path());
    for (const auto& path : shared) {
        SCOPED_TRACE(path.filename().string());
        std::unique_ptr<TDrawnPage> opened;
        try {
            opened = std::make_unique<TDrawnPage>(path);
        } catch (const std::exception&) {
            continue; // a file the readers refuse: their own tests say why
        }
        bool tempo = false;
        for (const TDrawnBox& t : opened->Texts)
            tempo = tempo || t.Text.rfind("=", 0) == 0;
        if (tempo) ExpectDrawnTempoClear(*opened);
    }
}

namespace {

// The filled shapes of the system separators: the two strokes under the
// start of a system, left-aligned with its staff.
size_t DrawnSeparatorStrokes(const TDrawnPage& page) {
    const double left = page.Row().Left * page.Zoom / 800.0;
    size_t count = 0;
    for (const TDrawnBox& s : page.Shapes)
        if (std::abs(s.Left - left) <= 2 && s.Right - s.Left >= page.StaffSpace() && s.Top > page.RowBottom())
            ++count;
    return count;
}

// A measure whose first note has an f under it with its stem down, whose
// third has an f over it with its stem up.
std::string DrawnDynamicsAtStems() {
    const std::string below = "<direction placement=\"below\"><direction-type><dynamics><f/></dynamics>"
                              "</direction-type></direction>";
    const std::string above = "<direction placement=\"above\"><direction-type><dynamics><f/></dynamics>"
                              "</direction-type></direction>";
    const std::string notes = below + NoteXml("G4", 1, "quarter", "<stem>down</stem>") + NoteXml("A4", 1, "quarter") +
                              above + NoteXml("D5", 1, "quarter", "<stem>up</stem>") + NoteXml("C5", 1, "quarter");
    // Set a little right and left of their notes: the stem stands left of
    // the letters' advance and under the tail of the f, or at its start.
    std::string shifted;
    for (const char* x : {"4", "-4"})
        shifted += std::string("<direction placement=\"below\"><direction-type><dynamics relative-x=\"") + x +
                   "\"><f/></dynamics></direction-type></direction>" + NoteXml("G4", 1, "quarter", "<stem>down</stem>");
    return OnePart(FirstMeasure(notes, "<clef><sign>G</sign><line>2</line></clef>") + MeasureXml(2, shifted));
}

bool DrawnDynamicGlyph(int code) {
    for (int value = 0; value < 14; ++value)
        if (code != 0 && code == qv::DynamicGlyph(value)) return true;
    return false;
}

} // namespace

// A system separator stands only between two systems drawn on the page: a
// MIDI file (whose import gives every time signature a separator) of one
// measure has one system and no separator, though the page is filled with
// the empty systems after the music that the page does not draw; one of
// forty measures has a separator under every system but the last.
TEST(DrawnMarks, SystemSeparatorsStandOnlyBetweenDrawnSystems) {
    for (const int measures : {1, 40}) {
        SCOPED_TRACE(measures);
        TTrack track;
        for (int n = 0; n < 4 * measures; ++n)
            track.Note(0, 60 + 2 * (n % 6), 96);
        const auto bytes = Smf({track});
        TDrawnFile file("drawn-separators.mid", std::string(bytes.begin(), bytes.end()));
        TDrawnPage page(file.Path);
        size_t systems = 0;
        for (const TDrawnBox& g : page.Glyphs)
            if (g.Code == 0x22) ++systems;
        ASSERT_GE(systems, 1u);
        if (measures > 1) ASSERT_GE(systems, 2u);
        EXPECT_EQ(DrawnSeparatorStrokes(page), 2 * (systems - 1));
    }
}

// The drawn letters of a dynamic keep clear of the stem and head of their
// note: an f under a note whose stem goes down (the tail of the f reaches
// left, under the stem) and one over a note whose stem goes up, at the
// score's full staff size and at 70 %, at two zooms.
TEST(DrawnMarks, DynamicsKeepClearOfTheStemsAndHeadsOfTheirNotes) {
    TDrawnFile file("drawn-dynamics.xml", DrawnDynamicsAtStems());
    for (const double scale : {0.0, 70.0}) {
        SCOPED_TRACE(scale);
        for (int zoom : {100, 200}) {
            SCOPED_TRACE(zoom);
            TDrawnPage page(file.Path, zoom, scale);
            std::vector<TDrawnBox> dynamics;
            for (const TDrawnBox& g : page.Glyphs)
                if (DrawnDynamicGlyph(g.Code)) dynamics.push_back(g);
            ASSERT_EQ(dynamics.size(), 4u);
            std::vector<TDrawnBox> notes = page.Shapes;
            for (int code : DrawnHeadGlyphs)
                for (const TDrawnBox& h : page.OnStaff(code))
                    notes.push_back(h);
            for (const TDrawnBox& d : dynamics)
                for (const TDrawnBox& n : notes)
                    // (Touching within the drawing's rounding is no overlap.)
                    if (n.Left < d.Right - 0.5 && d.Left < n.Right - 0.5) {
                        EXPECT_GE(std::max(n.Top - d.Bottom, d.Top - n.Bottom), -0.01)
                            << "the f at " << d.Left << ".." << d.Right << ", " << d.Top << ".." << d.Bottom
                            << " and a stem or head at " << n.Left << ".." << n.Right << ", " << n.Top << ".."
                            << n.Bottom;
                    }
        }
    }
}

namespace {

// The drawn texts of the page but the tempo's, none running into another.
void ExpectDrawnTextsApart(const TDrawnPage& page) {
    std::vector<TDrawnBox> texts;
    for (const TDrawnBox& t : page.Texts)
        if (t.Text.rfind("=", 0) != 0 && t.Text.size() > 1) texts.push_back(t);
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t k = i + 1; k < texts.size(); ++k) {
            const TDrawnBox& a = texts[i];
            const TDrawnBox& b = texts[k];
            EXPECT_TRUE(a.Right <= b.Left || b.Right <= a.Left || a.Bottom <= b.Top || b.Bottom <= a.Top)
                << "\"" << a.Text << "\" and \"" << b.Text << "\"";
        }
}

} // namespace

// Text events of a MIDI file at close ticks stand one under the other, clear
// of each other: three at the start, long enough to reach over the next
// measures, and one two measures on; also in the shared file that tests the
// damper pedal with such texts.
TEST(DrawnMarks, ImportedTextsStandOneUnderTheOther) {
    TTrack track;
    track.Meta(0, 0x01, "Testing the sustain of the notes.");
    track.Meta(0, 0x01, "Two runs must sound different.");
    track.Meta(0, 0x01, "Pedal up...");
    for (const int key : {60, 64, 67, 72})
        track.Note(0, key, 96);
    track.Meta(384, 0x01, "Pedal down...");
    for (const int key : {60, 64, 67, 72})
        track.Note(0, key, 96);
    const auto bytes = Smf({track});
    TDrawnFile file("drawn-texts.mid", std::string(bytes.begin(), bytes.end()));
    TDrawnPage page(file.Path);
    size_t texts = 0;
    for (const TDrawnBox& t : page.Texts)
        if (t.Text.find("Pedal") != std::string::npos || t.Text.find("runs") != std::string::npos) ++texts;
    EXPECT_EQ(texts, 3u);
    ExpectDrawnTextsApart(page);

    const std::filesystem::path shared = std::string(QV_MIDI_SUITE_DIR) + "/midi/test-control-40-damper.mid";
    if (std::filesystem::exists(shared)) {
        SCOPED_TRACE(shared.filename().string());
        ExpectDrawnTextsApart(TDrawnPage(shared));
    }
}

// A direction of words, a no-break space and a dynamic on one given line, with
// an automatically placed dynamic at the same note: the texts keep their
// places, the dynamics stay clear of each other, and the dynamic given with
// the words clear of them.
TEST(DrawnMarks, WordsAndDynamicsOfADirectionStayApart) {
    const std::filesystem::path shared =
        std::string(QV_MUSICXML_SUITE_DIR) + "/xmlFiles/31a-Directions.xml";
    if (!std::filesystem::exists(shared)) GTEST_SKIP() << "no " << shared;
    const TDrawnPage page(shared);
    const TDrawnBox* subito = nullptr;
    for (const TDrawnBox& t : page.Texts)
        if (t.Text == "subito") subito = &t;
    ASSERT_NE(subito, nullptr);
    const double h = subito->Bottom - subito->Top;
    const double w = subito->Right - subito->Left;
    std::vector<TDrawnBox> marks;
    for (const TDrawnBox& g : page.Glyphs) {
        const double x = (g.Left + g.Right) / 2, y = (g.Top + g.Bottom) / 2;
        if (g.Code != 0 && x > subito->Left - 2 * w && x < subito->Right + w && y > subito->Top - 2 * h &&
            y < subito->Bottom + 2 * h)
            marks.push_back(g);
    }
    ASSERT_GE(marks.size(), 2u); // p and ppp
    double narrowest = marks.front().Right - marks.front().Left;
    for (const TDrawnBox& g : marks)
        narrowest = std::min(narrowest, g.Right - g.Left);
    for (size_t i = 0; i < marks.size(); ++i) {
        const TDrawnBox& a = marks[i];
        // The dynamic given on the words' line (the narrowest) keeps clear
        // of them.
        if (a.Right - a.Left <= narrowest + 0.01)
            EXPECT_TRUE(a.Right <= subito->Left || subito->Right <= a.Left || a.Bottom <= subito->Top ||
                        subito->Bottom <= a.Top)
                << "glyph " << a.Code << " and \"subito\"";
        for (size_t k = i + 1; k < marks.size(); ++k) {
            const TDrawnBox& b = marks[k];
            EXPECT_TRUE(a.Right <= b.Left || b.Right <= a.Left || a.Bottom <= b.Top || b.Bottom <= a.Top)
                << "glyphs " << a.Code << " and " << b.Code;
        }
    }
}

namespace {

// The texts drawn on the lyric line of the first staff: the line below the
// staff that most texts share, left to right.
std::vector<TDrawnBox> DrawnVerse(const TDrawnPage& page) {
    std::map<long, int> lines;
    for (const TDrawnBox& t : page.Texts)
        if (t.Top > page.RowBottom()) ++lines[std::lround(t.Top)];
    long line = 0;
    int most = 0;
    for (const auto& [top, count] : lines)
        if (count > most) line = top, most = count;
    std::vector<TDrawnBox> verse;
    for (const TDrawnBox& t : page.Texts)
        if (std::lround(t.Top) == line && t.Top < page.RowBottom() + 8 * page.StaffSpace()) verse.push_back(t);
    std::sort(verse.begin(), verse.end(), [](const TDrawnBox& a, const TDrawnBox& b) { return a.Left < b.Left; });
    return verse;
}

} // namespace

// The syllables of a MIDI song's lyrics keep apart as drawn, hyphens and
// words alike, at every zoom: the shared karaoke file.
TEST(DrawnMarks, SyllablesOfAMidiSongKeepApart) {
    const std::filesystem::path shared = std::string(QV_MIDI_SUITE_DIR) + "/midi/test-karaoke-kar.mid";
    if (!std::filesystem::exists(shared)) GTEST_SKIP() << "no " << shared;
    for (int zoom : {50, 75, 100, 150, 200}) {
        SCOPED_TRACE(zoom);
        const TDrawnPage page(shared, zoom);
        const std::vector<TDrawnBox> verse = DrawnVerse(page);
        ASSERT_GE(verse.size(), 20u);
        // Words at least three quarters of a space apart; a hyphen between two syllables
        // runs into neither (its advance may reach past its ink into a
        // neighbour's by a side bearing).
        for (size_t k = 1; k < verse.size(); ++k) {
            const bool hyphen = verse[k].Text == "-" || verse[k - 1].Text == "-";
            EXPECT_GE(verse[k].Left - verse[k - 1].Right, hyphen ? -verse[k].Space / 4 : verse[k].Space * 3 / 4)
                << "\"" << verse[k - 1].Text << "\" and \"" << verse[k].Text << "\"";
        }
    }
}

namespace {

bool DrawnApart(const TDrawnBox& a, const TDrawnBox& b) {
    return a.Right <= b.Left || b.Right <= a.Left || a.Bottom <= b.Top || b.Bottom <= a.Top;
}

std::string DrawnAt(const TDrawnBox& b) {
    std::ostringstream out;
    out << (b.Text.empty() ? "glyph " + std::to_string(b.Code) : "\"" + b.Text + "\"") << " at " << b.Left << ".."
        << b.Right << ", " << b.Top << ".." << b.Bottom;
    return out.str();
}

// The stems among the filled shapes: narrower than a space.
std::vector<TDrawnBox> DrawnStems(const TDrawnPage& page) {
    std::vector<TDrawnBox> stems;
    for (const TDrawnBox& s : page.Shapes)
        if (s.Right - s.Left < page.StaffSpace() / 2 && s.Bottom - s.Top > page.StaffSpace()) stems.push_back(s);
    return stems;
}

// Words and a metronome mark given apart at the first note ("Moderato",
// then a quarter = 85).
std::string DrawnTempoAfterWords() {
    return OnePart(FirstMeasure("<direction placement=\"above\"><direction-type><words>Moderato</words>"
                                "</direction-type></direction><direction placement=\"above\"><direction-type>"
                                "<metronome><beat-unit>quarter</beat-unit><per-minute>85</per-minute></metronome>"
                                "</direction-type><sound tempo=\"85\"/></direction>" +
                                    NoteXml("C5", 4, "whole"),
                                "<clef><sign>G</sign><line>2</line></clef>") +
                   MeasureXml(2, NoteXml("D5", 4, "whole")));
}

// One-stroke tremolos on half notes, stems up and down, and two and three
// strokes.
std::string DrawnTremolos() {
    auto tremolo = [](int strokes) {
        return "<notations><ornaments><tremolo type=\"single\">" + std::to_string(strokes) +
               "</tremolo></ornaments></notations>";
    };
    return OnePart(FirstMeasure(NoteXml("G4", 2, "half", tremolo(1)) + NoteXml("D5", 2, "half", tremolo(1)),
                                "<clef><sign>G</sign><line>2</line></clef>") +
                   MeasureXml(2, NoteXml("C5", 2, "half", tremolo(2)) + NoteXml("F4", 2, "half", tremolo(3))));
}

// A crescendo under two quarters that stops at a dotted half whose stem
// goes down into it.
std::string DrawnHairpinBeforeAStem() {
    const std::string wedge =
        "<direction placement=\"below\"><direction-type><wedge type=\"%\"/></direction-type></direction>";
    auto at = [&](const char* type) {
        std::string w = wedge;
        return w.replace(w.find('%'), 1, type);
    };
    return OnePart(FirstMeasure(at("crescendo") + NoteXml("E4", 1, "quarter") + NoteXml("F4", 1, "quarter") +
                                    at("stop") + NoteXml("G4", 2, "half", "<dot/><stem>down</stem>"),
                                "<clef><sign>G</sign><line>2</line></clef>", "<time><beats>5</beats><beat-type>4</beat-type></time>") +
                   MeasureXml(2, NoteXml("C5", 5, "whole")));
}

} // namespace

// Marks of a file as they are drawn, each case a small file that showed a
// collision: a metronome mark given after words at the same note stands
// after them, its note clear of the words; a part name keeps clear of the
// start of its staff lines (also the suite's line-broken names); the strokes
// of a tremolo cross their note's stem, not beside or past its end; a
// crescendo's open end stops short of the stem of the note it ends at.
TEST(DrawnMarks, MarksOfAFileKeepClearAsDrawn) {
    struct TCase {
        const char* Name;
        std::string Xml;  // the file written for the case, or
        std::string Path; // a file of the shared suite
        std::function<void(const TDrawnPage&)> Check;
    };
    auto apartAboveTheStaff = [](const TDrawnPage& page) {
        std::vector<TDrawnBox> above;
        for (const auto* list : {&page.Texts, &page.Glyphs})
            for (const TDrawnBox& b : *list)
                if (b.Bottom < page.RowTop() && b.Bottom > page.RowTop() - 6 * page.StaffSpace()) above.push_back(b);
        ASSERT_GE(above.size(), 3u) << "the words, the note and the tempo";
        for (size_t i = 0; i < above.size(); ++i)
            for (size_t k = i + 1; k < above.size(); ++k)
                EXPECT_TRUE(DrawnApart(above[i], above[k])) << DrawnAt(above[i]) << " and " << DrawnAt(above[k]);
    };
    auto nameBeforeTheStaff = [](const TDrawnPage& page) {
        double start = 1e9;
        for (const TDrawnBox& l : page.HorizontalLines)
            if (l.Top >= page.RowTop() - 1 && l.Bottom <= page.RowBottom() + 1) start = std::min(start, l.Left);
        ASSERT_LT(start, 1e9) << "the staff lines";
        int names = 0;
        for (const TDrawnBox& t : page.Texts)
            if (t.Right <= start + page.StaffSpace() && t.Bottom > page.RowTop() - page.StaffSpace() &&
                t.Top < page.RowBottom() + page.StaffSpace()) {
                ++names;
                EXPECT_GE(start - t.Right, page.StaffSpace() * 3 / 8) << DrawnAt(t) << ", the staff from " << start;
            }
        EXPECT_GT(names, 0) << "the part's name";
    };
    auto strokesAcrossStems = [](const TDrawnPage& page) {
        const std::vector<TDrawnBox> stems = DrawnStems(page);
        ASSERT_EQ(page.SlantedLines.size(), 7u) << "the strokes";
        for (const TDrawnBox& stroke : page.SlantedLines) {
            bool across = false;
            for (const TDrawnBox& stem : stems)
                across = across || (stroke.Left < stem.Left && stroke.Right > stem.Right && stroke.Top < stem.Bottom &&
                                    stem.Top < stroke.Bottom);
            EXPECT_TRUE(across) << "a stroke at " << DrawnAt(stroke) << " across no stem";
        }
    };
    auto hairpinClearOfStems = [](const TDrawnPage& page) {
        ASSERT_EQ(page.SlantedLines.size(), 2u) << "the hairpin's legs";
        for (const TDrawnBox& leg : page.SlantedLines)
            for (const TDrawnBox& stem : DrawnStems(page))
                EXPECT_TRUE(DrawnApart(leg, stem)) << "a leg at " << DrawnAt(leg) << " and a stem at " << DrawnAt(stem);
    };
    const std::string suite41e =
        std::string(QV_MUSICXML_SUITE_DIR) + "/xmlFiles/41e-StaffGroups-InstrumentNames-Linebroken.xml";
    const std::vector<TCase> cases = {
        {"tempo after words", DrawnTempoAfterWords(), "", apartAboveTheStaff},
        {"part name", DrawnTempoAfterWords(), "", nameBeforeTheStaff},
        {"line-broken part name", "", suite41e, nameBeforeTheStaff},
        {"tremolo strokes", DrawnTremolos(), "", strokesAcrossStems},
        {"hairpin before a stem", DrawnHairpinBeforeAStem(), "", hairpinClearOfStems},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.Path.empty() && !std::filesystem::exists(c.Path)) {
            std::printf("skipped: no %s\n", c.Path.c_str());
            continue;
        }
        std::unique_ptr<TDrawnFile> written;
        if (!c.Xml.empty()) written = std::make_unique<TDrawnFile>("drawn-marks.xml", c.Xml);
        for (const int zoom : {75, 100, 200}) {
            SCOPED_TRACE(zoom);
            c.Check(TDrawnPage(written ? written->Path : std::filesystem::path(c.Path), zoom));
        }
    }
}

// A key change from D major to B flat major at a system's start: the system
// before ends with the courtesy key, the two naturals that cancel the
// sharps and then the two flats of the new key, apart and before its last
// bar line; the new system starts with the flats. The same change inside a
// system shows the flats only after the bar line, behind the naturals.
TEST(DrawnMarks, ACourtesyKeyAtTheSystemsEndShowsTheNewKey) {
    for (const bool newSystem : {true, false}) {
        SCOPED_TRACE(newSystem ? "at a system's start" : "inside a system");
        std::string measures =
            FirstMeasure(NoteXml("D5", 4, "whole"),
                         "<key><fifths>2</fifths></key><clef><sign>G</sign><line>2</line></clef>") +
            MeasureXml(2, NoteXml("E5", 4, "whole"));
        measures += MeasureXml(3, std::string(newSystem ? "<print new-system=\"yes\"/>" : "") +
                                      "<attributes><key><fifths>-2</fifths></key></attributes>" +
                                      NoteXml("F5", 4, "whole"));
        measures += MeasureXml(4, NoteXml("D5", 4, "whole"));
        TDrawnFile file("drawn-courtesy-key.xml", OnePart(measures));
        for (int zoom : {75, 100, 200}) {
            SCOPED_TRACE(zoom);
            const TDrawnPage page(file.Path, zoom);
            const auto naturals = page.OnStaff(DrawnNaturalGlyph);
            const auto flats = page.OnStaff(DrawnFlatGlyph);
            ASSERT_EQ(naturals.size(), 2u);
            ASSERT_EQ(flats.size(), 2u) << "the new key's flats";
            const double end = page.BarLineAfter(naturals.back().Right);
            ASSERT_LT(end, 1e9) << "a bar line after the naturals";
            if (!newSystem) {
                EXPECT_GT(flats.front().Left, end) << "no courtesy key inside a system";
                continue;
            }
            EXPECT_GE(flats.front().Left - naturals.back().Right, page.StaffSpace() / 4)
                << "the flats after the naturals";
            // A key's flats stand their advance apart (their ink may touch).
            EXPECT_GE(flats.back().Left - flats.front().Right, -page.StaffSpace() / 8);
            EXPECT_GE(end - flats.back().Right, page.StaffSpace() / 4) << "before the system's last bar line";
            // The next system starts with the new key.
            const qv::TQVCalcPage& laid = *qv::LaidOutPage(*page.Score, 0);
            ASSERT_GE(laid.Staves.size(), 2u) << "two systems";
            const double top = laid.Staves[1]->Top * zoom / 800.0,
                         bottom = laid.Staves[1]->Bottom * zoom / 800.0;
            int next = 0;
            for (const TDrawnBox& g : page.Glyphs)
                next += g.Code == DrawnFlatGlyph && g.Bottom > top - 20 && g.Top < bottom + 20;
            EXPECT_EQ(next, 2) << "the flats at the next system's start";
        }
    }
}
