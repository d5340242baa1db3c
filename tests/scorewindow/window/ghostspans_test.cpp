// Ghosts of dynamics, lines and spanning marks: the glyphs and shapes each
// prototype draws into the ghost frame (a recording canvas), where the span
// end of a line falls, and one sheet of the family at Zoom 100 checked
// against its stored picture.
#include <gtest/gtest.h>

#include "tests/scorewindow/window/windowfixture.h"

#include "layout/layoutrecords.h"
#include "model/bend.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/movement.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/ghost.h"

#include <QFontDatabase>

#include <fnmatch.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// The systems score at Zoom 100; the ghost frame of a 500 by 100 image with
// the mouse at (300, 200).
struct GhostFixture : WindowFixture {
    TQVWindow& w = *window;
    TQVRecordingCanvas canvas;
    TQVGhostFrame ghost;

    GhostFixture() : WindowFixture("systems") {
        ghost.Canvas = &canvas;
        ghost.Mouse = {300, 200};
        ghost.Anchor = {1, 1};
        w.FMousePiece = 0;
        MouseAt(0, 0);
    }
    TQVColumnLayout& Column(int index) {
        return *score.GetPiece(0)->ColumnLayouts()[static_cast<size_t>(index)];
    }
    int ColumnCount() { return score.GetPiece(0)->PlacedColumns(); }
    void MouseAt(int column, int tick) {
        w.FMouseMeasure = column;
        w.FMouseTick = tick;
        w.FMouseColumnLayout = &Column(column);
    }
    // Pixels from a tick of a column to a tick of another (eighths turned into pixels).
    int Distance(int fromColumn, int fromTick, int toColumn, int toTick) {
        const TQVColumnLayout &a = Column(fromColumn), &b = Column(toColumn);
        return w.EighthUnitsToPixels(b.StartX + b.TickX[static_cast<size_t>(toTick)] - a.StartX -
                                     a.TickX[static_cast<size_t>(fromTick)]);
    }
    bool Draw(const TQVItem& item) {
        canvas.ClearCalls();
        ghost.Item = &item;
        ghost.Anchor = {1, 1};
        return w.DrawSpanningGhost(ghost);
    }
};

std::unique_ptr<TQVMark> GhostSpansMark(uint8_t type, uint8_t value, uint8_t flags = 0) {
    auto mark = std::make_unique<TQVMark>(nullptr);
    mark->SetType(type);
    mark->SetValue(value);
    mark->Data().SetU8(MarkRec::ViewFlags, flags);
    return mark;
}

std::unique_ptr<TQVBend> Bend(uint8_t kind, uint8_t amount) {
    auto bend = std::make_unique<TQVBend>(nullptr);
    bend->Data().SetU8(BendRec::Kind, kind);
    bend->Data().SetU8(BendRec::Semitones, amount);
    for (int s = 1; s <= 3; ++s)
        bend->SetSegment(s, TQVViewStyle::vsAll, 80);
    return bend;
}

std::string N(int v) {
    return std::to_string(v);
}

// Each call matches its pattern ('*' any run of characters; the pen, brush
// or font after the call need not be written out).
void ExpectCalls(const std::vector<std::string>& calls, const std::vector<std::string>& patterns) {
    ASSERT_EQ(calls.size(), patterns.size()) << testing::PrintToString(calls);
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(fnmatch((patterns[i] + "*").c_str(), calls[i].c_str(), 0), 0)
            << "call " << i << ": " << calls[i] << "\n  expected: " << patterns[i];
}

TEST(SpanningGhost, GlyphsAndShapesOfEachType) {
    GhostFixture f;
    ASSERT_EQ(f.w.Zoom(), 100);
    ASSERT_EQ(f.Column(0).Length, 512);
    // A quarter note from tick 0 of column 0.
    const int q = f.Distance(0, 0, 0, 128);
    ASSERT_GT(q, 10);
    const std::string R = N(q + 2); // hairpin and octave line: 2 units more
    const QPoint mouse(300, 200), right(300 + 250 - 4, 200);
    struct Case {
        std::string Name;
        std::function<std::unique_ptr<TQVItem>()> Item;
        std::vector<std::string> Calls;
        QPoint Anchor;
    } cases[] = {
        // Hairpins from the image's left edge, 4 units left of the mouse; 8
        // units high less the inset of one unit at the open end.
        {"crescendo",
         [] { return GhostSpansMark(itDynamic, 50); },
         {"Polyline((" + R + ",47) (0,50) (" + R + ",53)) pen(*,1,"},
         right},
        {"diminuendo", [] { return GhostSpansMark(itDynamic, 51); }, {"Polyline((0,47) (" + R + ",50) (0,53))"}, right},
        // The letters: p (105) ... sff (129), centred, baseline at the centre.
        {"p", [] { return GhostSpansMark(itDynamic, 0); }, {"DrawGlyph(*,50,105)"}, mouse},
        {"mf", [] { return GhostSpansMark(itDynamic, 5); }, {"DrawGlyph(*,50,110)"}, mouse},
        {"sf", [] { return GhostSpansMark(itDynamic, 12); }, {"DrawGlyph(*,50,117)"}, mouse},
        {"sff", [] { return GhostSpansMark(itDynamic, 13); }, {"DrawGlyph(*,50,129)"}, mouse},
        {"no letters", [] { return GhostSpansMark(itDynamic, 40); }, {}, mouse},
        // A wavy line of 32 units from 6 units left of the centre.
        {"arpeggio",
         [] { return GhostSpansMark(itArpeggio, 0); },
         {"Line(244,34,247,38) pen(*,2,", "Line(244,42,247,46)", "Line(244,50,247,54)", "Line(244,58,247,62)",
          "Line(247,38,244,42) pen(*,1,", "Line(247,46,244,50)", "Line(247,54,244,58)",
          "Line(247,62,244,66)"},
         mouse},
        {"arpeggio arrow up",
         [] { return GhostSpansMark(itArpeggio, 0, 1); },
         {"Line(*", "Line(*", "Line(*", "Line(*", "Line(*", "Line(*", "Line(*", "Line(*",
          "Polygon((246,34) (244,38) (248,38)) pen(*clear) brush(*,solid)"},
         mouse},
        {"arpeggio arrow down",
         [] { return GhostSpansMark(itArpeggio, 0, 2); },
         {"Line(244,66,247,62)", "Line(*", "Line(*", "Line(*", "Line(*", "Line(*", "Line(*",
          "Line(247,38,244,34)", "Polygon((246,66) (244,62) (248,62))"},
         mouse},
        {"top hang",
         [] { return GhostSpansMark(itHang, 0); },
         {"Polyline((247,48) (245,48) (245,71)) pen(*,1,"},
         mouse},
        {"bottom hang", [] { return GhostSpansMark(itHang, 1); }, {"Polyline((247,70) (245,70) (245,47))"}, mouse},
        {"vertical bracket",
         [] { return GhostSpansMark(itBarreBracket, 0); },
         {"Polyline((247,48) (245,48) (245,83) (247,83))"},
         mouse},
        // A bracket from 4 units left of the centre to 4 units past the quarter.
        {"bracket open below",
         [] { return GhostSpansMark(itBracket, 0); },
         {"Polyline((247,51) (247,48) (" + N(246 + q + 4 - 1) + ",48) (" + N(246 + q + 4 - 1) + ",51))"},
         mouse},
        {"bracket open above",
         [] { return GhostSpansMark(itBracket, 1); },
         {"Polyline((247,48) (247,51) (" + N(246 + q + 4 - 1) + ",51) (" + N(246 + q + 4 - 1) + ",48))"},
         mouse},
        // A bend up, hold and release: rising arc, arrow head up, hold line,
        // falling arc, arrow head down, the amount (1 1/2) once below its end.
        {"bend kind 5",
         [] { return Bend(5, 2); },
         {"ArcAngles(240,10,260,50,0,90)", "Polygon((260,30) (261,35) (259,35)) pen(*) brush(*,solid)",
          "Line(260,30,270,30)", "ArcAngles(260,30,280,70,270,90)", "Polygon((280,50) (279,45) (281,45))",
          "TextOut(276,50,\"1\")", "TextOut(*,48,\"1\")", "Line(*,54,*,50)", "TextOut(*,52,\"2\")"},
         mouse},
        // A pre-bend: a straight rise, its amount above the top, centred (odd).
        {"pre-bend",
         [] { return Bend(0, 1); },
         {"Line(250,50,260,30)", "Polygon((260,30) *", "TextOut(*,22,\"1\")"},
         mouse},
        // A bend and release: half a tone is "1/2" alone.
        {"bend and release",
         [] { return Bend(3, 0); },
         {"ArcAngles(240,10,260,50,0,90)", "Polygon(*", "ArcAngles(250,30,270,70,270,90)",
          "Polygon((270,50) *", "TextOut(266,48,\"1\")", "Line(268,54,272,50)", "TextOut(270,52,\"2\")"},
         mouse},
        // Let ring: a line in the mark's style and a solid end tick, 8 units
        // past the quarter.
        {"let ring",
         [] { return GhostSpansMark(itGuitarLine, 0); },
         {"Line(1,50," + N(q + 8 - 1) + ",50) pen(*,1,solid",
          "Line(" + N(q + 7) + ",48," + N(q + 7) + ",52)"},
         right},
        {"palm mute",
         [] { return GhostSpansMark(itGuitarLine, 1); },
         {"TextOut(0,*,\"P.M.\")", "Line(*,50," + N(q + 7) + ",50)",
          "Line(" + N(q + 7) + ",48," + N(q + 7) + ",52)"},
         right},
        {"mute",
         [] { return GhostSpansMark(itGuitarLine, 2); },
         {"TextOut(*,*,\"M\")", "ArcAngles(0,42,*,74,180,90)", "ArcAngles(*,42," + N(q + 8) + ",74,270,90)"},
         right},
        // Octave lines: the hook points away from the notes.
        {"8va",
         [] { return GhostSpansMark(itOctaveLine, 0); },
         {"TextOut(0,*,\"8va\")", "Line(*,50," + N(q + 1) + ",50) pen(*,1,dash",
          "Line(" + N(q + 1) + ",55," + N(q + 1) + ",51) pen(*,1,solid"},
         right},
        {"8vb",
         [] { return GhostSpansMark(itOctaveLine, 1); },
         {"TextOut(0,*,\"8vb\")", "Line(*,50," + N(q + 1) + ",50)",
          "Line(" + N(q + 1) + ",45," + N(q + 1) + ",49)"},
         right},
        {"15ma",
         [] { return GhostSpansMark(itOctaveLine, 2); },
         {"TextOut(0,*,\"15ma\")", "Line(*", "Line(*,45,*,49)"},
         right},
        // Barres: a one-half fraction, then the fret in Roman numerals.
        {"barre 1/2 at V",
         [] { return GhostSpansMark(itBarre, 5, 3); },
         {"Line(251,50,254,50)", "TextOut(250,*,\"1\")", "TextOut(250,50,\"2\")", "TextOut(256,*,\"V\")"},
         mouse},
        {"barre 5/6 C at XII",
         [] { return GhostSpansMark(itBarre, 12, 0x25); },
         {"Line(251,50,254,50)", "TextOut(250,*,\"5\")", "TextOut(250,50,\"6\")", "TextOut(256,*,\"C\")",
          "TextOut(*,*,\"XII\")"},
         mouse},
        {"barre B at III",
         [] { return GhostSpansMark(itBarre, 3, 0x10); },
         {"TextOut(250,*,\"B\")", "TextOut(*,*,\"III\")"},
         mouse},
        // Flageolet lines: the name and value + 1, a dotted line 8 units past the quarter.
        {"flageolet",
         [] { return GhostSpansMark(itHarmonicLine, 1); },
         {"TextOut(0,*,\"FL.II\")", "Line(*,51," + N(q + 7) + ",51) pen(*,1,dot"},
         right},
        {"flageolet without name",
         [] { return GhostSpansMark(itHarmonicLine, 3, 1); },
         {"TextOut(0,*,\"IV\")", "Line(*"},
         right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto item = c.Item();
        ASSERT_TRUE(f.Draw(*item));
        ExpectCalls(f.canvas.Calls(), c.Calls);
        EXPECT_EQ(f.ghost.Anchor, c.Anchor);
    }

    // The letters are centred on the image's centre.
    const auto mf = GhostSpansMark(itDynamic, 5);
    f.Draw(*mf);
    const TQVGhostGlyph glyph = f.w.GhostGlyph(f.ghost, 0, 110, 18);
    f.canvas.SetFont(glyph.Font);
    EXPECT_EQ(f.canvas.Calls()[0].rfind("DrawGlyph(" + N(250 - f.canvas.GlyphWidth(110) / 2) + ",50,110)", 0),
              0u);

    // Types of the other families draw nothing and leave the anchor.
    for (uint8_t type : {uint8_t(itTrill), uint8_t(itPedal), uint8_t(itVolta), uint8_t(itStringNumber)}) {
        const auto other = GhostSpansMark(type, 0);
        EXPECT_FALSE(f.Draw(*other)) << int(type);
        EXPECT_TRUE(f.canvas.Calls().empty());
        EXPECT_EQ(f.ghost.Anchor, QPoint(1, 1));
    }
}

TEST(SpanningGhost, VibratoTeethWithinTheSpan) {
    GhostFixture f;
    const int end = 246 + f.Distance(0, 0, 0, 128) + 8; // L + the quarter + 8 units
    for (uint8_t value : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        SCOPED_TRACE(int(value));
        const auto vibrato = GhostSpansMark(itVibrato, value);
        ASSERT_TRUE(f.Draw(*vibrato));
        const auto& calls = f.canvas.Calls();
        const int teeth = static_cast<int>(calls.size()) / 2;
        // Teeth 6 units apart from 2 units right of the left edge.
        EXPECT_EQ(teeth, (end - 248) / 6);
        const std::string top = value == 0 ? "52" : "54";
        const size_t lastFalling = static_cast<size_t>(teeth);
        const int last = 248 + (teeth - 1) * 6 + 3;
        if (value == 2) {
            // All teeth whole, the rising strokes 1 unit wide; the falling
            // strokes run from the last tooth back to the first.
            ExpectCalls({calls.front(), calls[lastFalling], calls.back()},
                        {"Line(248,50,251," + top + ") pen(*,1,",
                         "Line(" + N(last) + "," + top + "," + N(last + 3) + ",50)",
                         "Line(251," + top + ",254,50) pen(*,1,"});
        } else {
            // The end teeth cut to half, the rising strokes 2 units wide.
            const std::string mid = value == 0 ? "51" : "52";
            ExpectCalls({calls.front(), calls[lastFalling]},
                        {"Line(249.5," + mid + ",251," + top + ") pen(*,2,",
                         "Line(" + N(last) + "," + top + "," + N(last + 1) + ".5," + mid + ") pen(*,1,"});
        }
    }
}

// The span end one quarter past the mouse tick, by where the mouse stands.
TEST(SpanningGhost, SpanEndAcrossColumnsAndShortTables) {
    GhostFixture f;
    const auto crescendo = GhostSpansMark(itDynamic, 50);
    auto hairpinEnd = [&] {
        f.Draw(*crescendo);
        const std::string call = f.canvas.Calls().at(0);
        return std::stoi(call.substr(std::string("Polyline((").size()));
    };
    const int last = f.ColumnCount() - 1;
    ASSERT_GT(last, 1);
    ASSERT_EQ(f.Column(1).Length, 512);

    // Within the column: the table's x a quarter later, 2 units more.
    f.MouseAt(0, 128);
    EXPECT_EQ(hairpinEnd(), f.Distance(0, 128, 0, 256) + 2);
    // The quarter reaches into the next column: its table from there.
    f.MouseAt(0, 448);
    EXPECT_EQ(hairpinEnd(), f.Distance(0, 448, 1, 64) + 2);
    // On the last beat of the piece's last column: the span falls back to
    // the left edge, the hairpin keeps its 6 units.
    f.MouseAt(last, f.Column(last).Length - 128);
    EXPECT_EQ(hairpinEnd(), 6);

    // A short next column: its table is read at its last tick, not past it.
    TQVColumnLayout& next = f.Column(1);
    next.Length = 32;
    f.MouseAt(0, 448);
    EXPECT_EQ(hairpinEnd(), f.Distance(0, 448, 1, 32) + 2);
    EXPECT_NE(f.Distance(0, 448, 1, 32), f.Distance(0, 448, 1, 64));
    // A next column whose table does not hold every tick: to its first
    // position, without the extra amount.
    next.TickX.resize(next.Length);
    EXPECT_EQ(hairpinEnd(), f.Distance(0, 448, 1, 0));
    // The mouse column's table short too: 6 units (a vibrato 8 units) past
    // the left edge, the lines 8 more.
    TQVColumnLayout& column = f.Column(0);
    column.TickX.resize(column.Length);
    f.MouseAt(0, 0);
    EXPECT_EQ(hairpinEnd(), 6);
    const auto flageolet = GhostSpansMark(itHarmonicLine, 0, 1);
    f.Draw(*flageolet);
    EXPECT_EQ(fnmatch("Line(*,51,13,51)*", f.canvas.Calls().at(1).c_str(), 0), 0) << f.canvas.Calls().at(1);
    const auto vibrato = GhostSpansMark(itVibrato, 2);
    f.Draw(*vibrato);
    EXPECT_EQ(f.canvas.Calls().size(), 2u); // one tooth of 6 units in 8
}

// The family drawn as the window shows it (each ghost image exclusive-ored
// onto white paper), one row per prototype, compared with its stored picture.
TEST(SpanningGhost, SheetAtZoom100MatchesItsPicture) {
    GhostFixture f;
    const TQVStringList& musicFonts = f.score.MusicFontNames();
    const std::string textFace =
        ResolveFontFace(f.score.TextFonts().empty() ? "Arial" : f.score.TextFonts()[0].Name).Family;
    if (musicFonts.empty() || !QFontDatabase::hasFamily(QString::fromStdString(musicFonts[0])) ||
        !QFontDatabase::hasFamily(QString::fromStdString(textFace)))
        GTEST_SKIP() << "the music or text fonts are not installed";

    std::vector<std::unique_ptr<TQVItem>> items;
    items.push_back(GhostSpansMark(itDynamic, 50));
    items.push_back(GhostSpansMark(itDynamic, 51));
    items.push_back(GhostSpansMark(itDynamic, 5));
    items.push_back(GhostSpansMark(itDynamic, 8));
    items.push_back(GhostSpansMark(itArpeggio, 0, 1));
    items.push_back(GhostSpansMark(itHang, 0));
    items.push_back(GhostSpansMark(itBracket, 0));
    items.push_back(Bend(1, 3));
    items.push_back(Bend(5, 2));
    items.push_back(GhostSpansMark(itVibrato, 0));
    items.push_back(GhostSpansMark(itVibrato, 1));
    items.push_back(GhostSpansMark(itGuitarLine, 0));
    items.push_back(GhostSpansMark(itGuitarLine, 1));
    items.push_back(GhostSpansMark(itGuitarLine, 2));
    items.push_back(GhostSpansMark(itOctaveLine, 0));
    items.push_back(GhostSpansMark(itOctaveLine, 1));
    items.push_back(GhostSpansMark(itBarre, 5, 0x13));
    items.push_back(GhostSpansMark(itHarmonicLine, 1));
    items.push_back(GhostSpansMark(itBarreBracket, 0));

    f.MouseAt(0, 0);
    const int W = 500, H = 100;
    QImage sheet(W, H * static_cast<int>(items.size()), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    for (size_t i = 0; i < items.size(); ++i) {
        QImage image(W, H, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            // As the window draws its ghost image: without antialiasing.
            TQVPaintDeviceCanvas canvas(&image, 96);
            canvas.SetAntialias(false);
            f.ghost.Canvas = &canvas;
            f.ghost.Color = f.w.ItemColor;
            f.ghost.Item = items[i].get();
            ASSERT_TRUE(f.w.DrawSpanningGhost(f.ghost));
        }
        for (int y = 0; y < H; ++y) {
            const QRgb* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            QRgb* to = reinterpret_cast<QRgb*>(sheet.scanLine(static_cast<int>(i) * H + y));
            for (int x = 0; x < W; ++x)
                to[x] = 0xFF000000 | ((to[x] ^ from[x]) & 0xFFFFFF);
        }
    }
    const std::filesystem::path pages = std::filesystem::path(QV_PROGRAM_DIR) / ".." / "pages" / "ghosts";
    std::filesystem::create_directories(pages);
    ASSERT_TRUE(sheet.save(QString::fromStdString((pages / "spans.png").string())));

    const QString reference = QString::fromStdString(std::string(QV_TEST_DATA_DIR) + "/ghosts/spans.png");
    QImage stored(reference);
    ASSERT_FALSE(stored.isNull()) << "no stored picture " << reference.toStdString();
    EXPECT_EQ(sheet, stored.convertToFormat(QImage::Format_RGB32))
        << "the ghosts differ from " << reference.toStdString() << "; see " << (pages / "spans.png").string();
}

} // namespace
