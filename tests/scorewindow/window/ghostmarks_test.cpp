// Ghosts of clefs, signatures and measure marks, and of texts, chord
// symbols, lyrics and user symbols: the glyph codes and shapes each draws
// into the ghost frame and where it puts the ghost, and one picture of each
// family compared with its reference.
#include <gtest/gtest.h>

#include "tests/scorewindow/window/ghostshapes.h"
#include "tests/scorewindow/window/windowfixture.h"

#include "layout/layoutrecords.h"
#include "model/chord.h"
#include "model/graphics.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/usersymbol.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/ghost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QScrollBar>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// The drawing calls of a recording canvas without their pen, brush and
// font; a glyph keeps its point size.
std::vector<std::string> GhostMarksShapes(const TQVRecordingCanvas& canvas) {
    // These prefixes cover glyphs, texts and the geometric calls. The glyph's point size stays in
    // the string because clef cases depend on it: the same treble clef is 18pt at the measure
    // start and 13pt inside the measure.
    return qvtest::RecordedShapes(canvas, {"DrawGlyph(", "TextOut(", "Line(", "Polyline(", "Polygon(", "FillRect(",
                                 "Rectangle(", "Ellipse(", "Arc(", "Pie(", "Chord(", "FillEllipse("});
}


// A laid-out score in a window, a recording canvas and a ghost frame at
// Zoom 100 with an 8-pixel space; the mouse and the ghost anchor apart.
struct GhostRig {
    // Members are destroyed in reverse order, so the frame that points at the canvas goes before
    // the canvas does, and the window goes last.
    WindowFixture f;
    TQVRecordingCanvas canvas;
    TQVGhostFrame ghost;
    TQVCalcStaff row;
    GhostRig() {
        // The frame borrows the canvas that lies beside it, so a copied rig would still draw into
        // the canvas of the rig it was copied from.
        ghost.Canvas = &canvas;
        ghost.Color = 0x00FFFF;
        // With the centre at y 50 and this space the five staff lines fall on 34, 42, 50, 58 and
        // 66, which is where the 34 and 66 in the expected shapes come from.
        ghost.Space = 8;
        // Mouse and anchor differ in both coordinates, so a check can tell an anchor that was left
        // alone from one that was moved to the mouse.
        ghost.Mouse = {1000, 300};
        ghost.Anchor = {900, 320};
        TQVWindow& w = *f.window;
        // This is the neutral mouse location: tick 0, no column edge, no staff row and no column.
        // A clef drawn from here is 18pt, and the cases change just the field that they are about.
        w.FMousePage = 0;
        w.FMouseTick = 0;
        w.FMouseColumnEdge = -1;
        w.FMouseStaffLayout = nullptr;
        w.FMouseColumnLayout = nullptr;
        row.Top = 800; // 100 pixels at Zoom 100
        // Equal to the frame's space, so handing this row to the window moves nothing until a case
        // changes the distance itself.
        row.PixelLineDistance = 8;
    }
    // The page's corner in document pixels. Layout positions count from the page, so expected
    // anchors add these offsets to them.
    int PageLeft() { return f.window->PagePlace(0)->Left; }
    int PageTop() { return f.window->PagePlace(0)->Top; }
};

// --- clefs, signatures and measure marks -----------------------------------------

struct TMarkCase {
    const char* Name;
    uint8_t Type;
    // Given to SetValue. For key signatures the cases use 2 and 7 for that many sharps, 13 and 14
    // for three and four flats, and 20 for a custom key.
    uint8_t Value;
    // Given to SetValueWord. A time signature keeps its numerator in the high byte and its
    // denominator in the low byte: 0x0308 is 3/8 and 1028 = 4 * 256 + 4 is 4/4. A tempo keeps its
    // number here.
    uint16_t Word;
    // Written to the record's ViewFlags; the meaning depends on the type. 0x10 dots the tempo
    // note, boxes a measure number and gives a repeat bar its wings.
    uint8_t Flags;
    // Runs after the value, word and flags are written, so it can add to them, and before the
    // expected mouse and anchor are read.
    std::function<void(GhostRig&, TQVMark&)> Setup;
    // The shapes in drawing order. An asterisk takes the place of a coordinate that the case
    // leaves open, such as the x of a second accidental, which depends on the width of the first.
    std::vector<std::string> Expected;
    // The anchor afterwards: 'k' kept, 'm' the mouse point, 's' the staff's
    // place (key signatures), 'v' the volta's.
    char Anchor = 'k';
};

// Cases without a setup name this function because the test calls Setup unconditionally, and
// calling an empty std::function throws.
void NoSetup(GhostRig&, TQVMark&) {}

std::vector<TMarkCase> MarkCases() {
    // The centre is (250, 50); a clef's box is L = 247, T = 34, B = 66.
    return {
        {"treble clef at the measure start", itClef, 1, 0, 0, NoSetup, {"DrawGlyph(247,58,34) 18pt"}},
        {"treble clef inside the measure is smaller",
         itClef,
         1,
         0,
         0,
         [](GhostRig& r, TQVMark&) { r.f.window->FMouseTick = 128; },
         {"DrawGlyph(247,58,34) 13pt"}},
        {"clef at a bar line is smaller",
         itClef,
         2,
         0,
         0,
         [](GhostRig& r, TQVMark&) { r.f.window->FMouseColumnEdge = 1; },
         {"DrawGlyph(247,42,35) 13pt"}},
        {"bass clef", itClef, 2, 0, 0, NoSetup, {"DrawGlyph(247,42,35) 18pt"}},
        {"alto clef", itClef, 3, 0, 0, NoSetup, {"DrawGlyph(247,50,36) 18pt"}},
        {"soprano clef", itClef, 9, 0, 0, NoSetup, {"DrawGlyph(247,66,36) 18pt"}},
        {"C clef on the fifth line", itClef, 11, 0, 0, NoSetup, {"DrawGlyph(247,34,36) 18pt"}},
        {"treble clef 8va with its digit above",
         itClef,
         4,
         0,
         0,
         NoSetup,
         {"DrawGlyph(247,58,34) 18pt", "TextOut(261,34,\"8\")"}},
        {"treble clef 8vb with the digit's offsets",
         itClef,
         5,
         0,
         0,
         [](GhostRig&, TQVMark& m) {
             // Offsets are in eighths of a pixel at Zoom 100. 16 is 2 pixels to the right, which
             // takes the digit from x 261 to 263.
             m.Data().SetI16(MarkRec::EndOffsetX, 16);
             // -8 is one pixel up, so the digit stands at y 67, where the 15mb clef without
             // offsets has its digits at 68.
             m.Data().SetI16(MarkRec::EndOffsetY, -8);
         },
         {"DrawGlyph(247,58,34) 18pt", "TextOut(263,67,\"8\")"}},
        {"bass clef 8vb", itClef, 6, 0, 0, NoSetup, {"DrawGlyph(247,42,35) 18pt", "TextOut(261,54,\"8\")"}},
        {"treble clef 15ma",
         itClef,
         16,
         0,
         0,
         NoSetup,
         {"DrawGlyph(247,58,34) 18pt", "TextOut(261,34,\"15\")"}},
        {"treble clef 15mb",
         itClef,
         17,
         0,
         0,
         NoSetup,
         {"DrawGlyph(247,58,34) 18pt", "TextOut(261,68,\"15\")"}},
        {"bass clef 15mb",
         itClef,
         18,
         0,
         0,
         NoSetup,
         {"DrawGlyph(247,42,35) 18pt", "TextOut(261,54,\"15\")"}},
        {"double treble clef",
         itClef,
         12,
         0,
         0,
         NoSetup,
         {"DrawGlyph(247,66,34) 18pt", "DrawGlyph(253,66,34) 18pt"}},
        {"tablature clef",
         itClef,
         13,
         0,
         0,
         NoSetup,
         {"TextOut(250,33,\"T\")", "TextOut(250,43,\"A\")", "TextOut(250,53,\"B\")"}},
        {"percussion clef, box",
         itClef,
         14,
         0,
         0,
         NoSetup,
         {"FillRect(247,36,255,38)", "FillRect(247,36,248,65)", "FillRect(247,63,255,65)",
          "FillRect(254,36,255,65)"}},
        {"percussion clef, two bars",
         itClef,
         15,
         0,
         0,
         NoSetup,
         {"FillRect(247,42,249,58)", "FillRect(253,42,255,58)"}},

        // Key signatures: the top line 15 units below the centre (y 65).
        {"two sharps",
         itKeySignature,
         2,
         0,
         0,
         [](GhostRig& r, TQVMark&) { r.f.window->FMouseStaffLayout = &r.row; },
         {"DrawGlyph(250,65,66) 18pt", "DrawGlyph(*,77,66) 18pt"},
         's'},
        {"three flats",
         itKeySignature,
         13,
         0,
         0,
         NoSetup,
         {"DrawGlyph(250,81,64) 18pt", "DrawGlyph(*,69,64) 18pt", "DrawGlyph(*,85,64) 18pt"}},
        {"no key after two sharps: naturals at the sharps' places",
         itKeySignature,
         0,
         0,
         0,
         [](GhostRig&, TQVMark& m) { m.PreviousKey = 2; },
         {"DrawGlyph(250,65,68) 18pt", "DrawGlyph(*,77,68) 18pt"}},
        {"no key after two flats: naturals at the flats' places",
         itKeySignature,
         0,
         0,
         0,
         [](GhostRig&, TQVMark& m) { m.PreviousKey = 12; },
         {"DrawGlyph(250,81,68) 18pt", "DrawGlyph(*,69,68) 18pt"}},
        {"custom key: each entry at its step, side by side",
         itKeySignature,
         20,
         0,
         0,
         [](GhostRig&, TQVMark& m) {
             // A custom key reads its accidentals from the extra block. An entry holds the octave
             // from bit 12 up, the step from C = 0 in bits 8 to 11, and the kind of accidental in
             // the low byte.
             auto& block = m.ExtraBlock();
             // Seven entries cleared first; the ones that stay zero add no glyph.
             block.assign(7, 0);
             // Octave 5 starts at middle C, and step 3 is F. This F lies seven half spaces below
             // the one on the top line, so its y is 65 + 7 * 4 = 93. Kind 3 gives glyph 66, the
             // sharp.
             block[0] = (5 << 12) | (3 << 8) | 3;   // F sharp above middle C
             // Octave 4, step 6 is the B just below middle C, four steps under that F: 93 + 4 * 4
             // = 109. Kind 1 gives glyph 64, the flat.
             block[1] = (4 << 12) | (6 << 8) | 1;   // B flat below middle C
             // Placed after a zero entry, this one has a valid octave and step but still leaves no
             // trace in the expected shapes.
             block[3] = (5 << 12) | (1 << 8) | 200; // a kind without a glyph
         },
         {"DrawGlyph(250,93,66) 18pt", "DrawGlyph(*,109,64) 18pt"}},

        // Time signatures: T = 34, B = 66, the middle at 50.
        {"common time", itTimeSignature, 0, 1028, 1, NoSetup, {"DrawGlyph(250,50,39) 18pt"}},
        {"common time ending at a bar line",
         itTimeSignature,
         0,
         1028,
         1,
         [](GhostRig& r, TQVMark&) { r.f.window->FMouseColumnEdge = 1; },
         {"DrawGlyph(*,50,39) 18pt"}},
        {"cut time", itTimeSignature, 0, 514, 2, NoSetup, {"DrawGlyph(250,50,40) 18pt"}},
        {"3/8 in digits",
         itTimeSignature,
         0,
         0x0308,
         0,
         NoSetup,
         {"TextOut(*,*,\"3\")", "TextOut(*,48,\"8\")"}},
        {"4/4 without the symbol",
         itTimeSignature,
         0,
         1028,
         0,
         NoSetup,
         {"TextOut(*,*,\"4\")", "TextOut(*,48,\"4\")"}},

        {"tempo, quarter note = 120",
         itTempo,
         2,
         120,
         0,
         NoSetup,
         {"DrawGlyph(250,68,44) 18pt", "TextOut(*,*,\"=120\")"}},
        {"tempo, dotted quarter",
         itTempo,
         2,
         80,
         0x10,
         NoSetup,
         {"DrawGlyph(250,68,44) 18pt", "Ellipse(*,67,*,70)", "TextOut(*,*,\"=80\")"}},
        {"measure number in a box",
         itMeasureNumber,
         0,
         0,
         0x10,
         NoSetup,
         {"TextOut(*,*,\"1\")", "Rectangle(247,41,*,53)"},
         'm'},
        {"measure number in a circle",
         itMeasureNumber,
         0,
         0,
         0x20,
         NoSetup,
         {"TextOut(*,*,\"1\")", "Ellipse(*,*,*,*)"},
         'm'},
        {"rehearsal letter in a box",
         itRehearsal,
         0,
         0,
         0x04,
         NoSetup,
         {"TextOut(*,33,\"A\")", "Rectangle(*,33,*,49)"},
         'm'},
        {"rehearsal number in an ellipse",
         itRehearsal,
         0,
         0,
         0xC8,
         NoSetup,
         {"TextOut(*,33,\"1\")", "Ellipse(*,33,*,49)"},
         'm'},
        {"rehearsal letter from the column's counter",
         itRehearsal,
         0,
         0,
         0,
         [](GhostRig& r, TQVMark&) {
             // The counter lives in the score's real layout. Changing it does not reach the other
             // cases because the test builds a new rig for each one.
             TQVColumnLayout* column = r.f.score.GetPiece(0)->GetColumnLayout(0);
             ASSERT_NE(column, nullptr);
             // The letters count from A = 0, so 2 gives "C". The rehearsal case without a column
             // shows "A".
             column->RehearsalNumber = 2;
             r.f.window->FMouseColumnLayout = column;
         },
         {"TextOut(*,33,\"C\")"},
         'm'},
        {"segno", itSegno, 0, 0, 0, NoSetup, {"DrawGlyph(*,50,120) 18pt"}, 'm'},
        {"coda", itCoda, 0, 0, 0, NoSetup, {"DrawGlyph(*,50,121) 18pt"}, 'm'},
        {"D.C.", itDaCapo, 0, 0, 0, NoSetup, {"TextOut(*,44,\"D.C.\")"}, 'm'},
        {"D.S.", itDalSegno, 0, 0, 0, NoSetup, {"TextOut(*,44,\"D.S.\")"}, 'm'},

        // Bar lines: T = 34, B = 66; the opening ones from L = 249, the
        // closing ones up to R = 250.
        {"repeat start",
         itRepeatStart,
         0,
         0,
         0,
         NoSetup,
         {"FillRect(249,34,251,66)", "FillRect(253,34,254,66)", "Ellipse(256,45,258,47)",
          "Ellipse(256,53,258,55)"}},
        {"repeat start with wings",
         itRepeatStart,
         0,
         0,
         0x10,
         NoSetup,
         {"Polygon((254,32) (250,34) (248,34) (248,66) (250,66) (254,68) (250,65) (250,35))",
          "FillRect(253,34,254,66)", "Ellipse(256,45,258,47)", "Ellipse(256,53,258,55)"}},
        {"repeat end",
         itRepeatEnd,
         0,
         0,
         0,
         NoSetup,
         {"FillRect(248,34,250,66)", "FillRect(245,34,246,66)", "Ellipse(241,45,243,47)",
          "Ellipse(241,53,243,55)"}},
        {"repeat dots by the staff row's own spacing",
         itRepeatEnd,
         0,
         0,
         0,
         [](GhostRig& r, TQVMark&) {
             // The dots sit 1.5 and 2.5 line distances below the bar's top at 34. With 10 their
             // centres are 34 + 15 = 49 and 34 + 25 = 59; with 8 they are 46 and 54. The bars
             // still run from 34 to 66, since their height comes from the frame's space.
             r.row.PixelLineDistance = 10;
             r.f.window->FMouseStaffLayout = &r.row;
         },
         {"FillRect(248,34,250,66)", "FillRect(245,34,246,66)", "Ellipse(241,48,243,50)",
          "Ellipse(241,58,243,60)"}},
        {"double bar line",
         itSectionEnd,
         0,
         0,
         0,
         NoSetup,
         {"FillRect(249,34,250,66)", "FillRect(246,34,247,66)"}},
        {"final bar line",
         itPieceEnd,
         0,
         0,
         0,
         NoSetup,
         {"FillRect(248,34,250,66)", "FillRect(245,34,246,66)"}},
        {"opening bar line",
         itPieceStart,
         0,
         0,
         0,
         NoSetup,
         {"FillRect(249,34,251,66)", "FillRect(253,34,254,66)"}},

        {"volta over the column under the mouse",
         itVolta,
         2,
         0,
         0,
         [](GhostRig& r, TQVMark&) {
             // The window keeps the column's address after this function has returned, and the
             // column keeps the system's, so both are static; locals would be gone by the time the
             // ghost is drawn.
             static TQVCalcSystem system;
             static TQVColumnLayout column;
             system.Top = 800; // 100 pixels
             column.System = &system;
             // The bracket starts after the signatures: 1200 + 200 + 100 + 100 = 1600 eighths, or
             // 200 pixels from the page's left edge.
             column.StartX = 1200; // 150 pixels
             column.ClefWidth = 200;
             column.KeyWidth = 100;
             column.TimeWidth = 100; // the signatures end at 1600: 200 pixels
             // 4000 eighths are 500 pixels. From 200 to 500 the bracket is 300 wide, which is the
             // x of its right end in the expected polyline.
             column.EndX = 4000;
             r.f.window->FMouseColumnLayout = &column;
             // The mouse is 60 pixels below the page's top and the system 100, so the closing
             // stroke reaches 100 - 60 = 40 pixels down. The x of 330 lies between the bracket's
             // ends at 200 and 500.
             r.ghost.Mouse = {330, r.PageTop() + 60};
         },
         {"TextOut(3,1,\"2.\")", "Polyline((1,8) (1,1) (300,1) (300,40))"},
         'v'},
        {"volta without a column draws nothing", itVolta, 2, 0, 0, NoSetup, {}},
    };
}

// Walks the table with a fresh rig per case, sets up a prototype as the tool would hold it, draws
// it into the recording canvas and compares the shapes and then the anchor.
TEST(MeasureMarkGhost, GlyphsAndShapesOfEachKind) {
    for (const TMarkCase& c : MarkCases()) {
        SCOPED_TRACE(c.Name);
        GhostRig rig;
        // The window holds the prototype in its FToolItem and hands back a plain pointer, so the
        // pointer is borrowed and must not be deleted here.
        TQVItem* item = rig.f.window->SetToolItem(c.Type);
        // The cast yields null for a type that is not a mark, and the assertion then ends the
        // whole test instead of using a null pointer.
        auto* mark = dynamic_cast<TQVMark*>(item);
        ASSERT_NE(mark, nullptr);
        mark->SetValue(c.Value);
        mark->SetValueWord(c.Word);
        mark->Data().SetU8(MarkRec::ViewFlags, c.Flags);
        // Setup comes after the plain fields so that what it writes, such as a previous key or a
        // digit offset, is what gets drawn.
        c.Setup(rig, *mark);
        rig.ghost.Item = mark;
        // Read after Setup, because the volta case moves the mouse, and before the drawing,
        // because the drawing may move the anchor.
        const QPoint mouse = rig.ghost.Mouse, anchor = rig.ghost.Anchor;
        // The result says that the type belongs to this family, not that something was drawn: the
        // volta without a column returns true with an empty list of shapes.
        ASSERT_TRUE(rig.f.window->DrawMeasureMarkGhost(rig.ghost));
        ExpectShapes(c.Expected, GhostMarksShapes(rig.canvas));
        switch (c.Anchor) {
        case 'k':
            EXPECT_EQ(rig.ghost.Anchor, anchor);
            break;
        case 'm':
            EXPECT_EQ(rig.ghost.Anchor, mouse);
            break;
        case 's':
            // The x is kept. The key's top line is drawn 15 units below the image centre, so an
            // anchor 15 above the row's top, 100 pixels down the page, lays that line on the
            // staff's own top line.
            EXPECT_EQ(rig.ghost.Anchor, QPoint(anchor.x(), 100 + rig.PageTop() - 15));
            break;
        case 'v':
            // The anchor is the image's centre, but the volta is drawn from the image's corner.
            // Half of the 500 by 100 image is therefore added: 250 to the bracket's start at page
            // x 200, and 50 to the mouse's y.
            EXPECT_EQ(rig.ghost.Anchor, QPoint(200 + rig.PageLeft() + 250, mouse.y() + 50));
            break;
        }
    }
}

TEST(MeasureMarkGhost, BarLinesAreWhiteAndNothingElseIsHisToDraw) {
    GhostRig rig;
    auto* mark = dynamic_cast<TQVMark*>(rig.f.window->SetToolItem(itRepeatStart));
    // With its wings the repeat start also draws a polygon, so the colour check covers more than
    // filled bars and dots.
    mark->Data().SetU8(MarkRec::ViewFlags, 0x10);
    rig.ghost.Item = mark;
    ASSERT_TRUE(rig.f.window->DrawMeasureMarkGhost(rig.ghost));
    for (const std::string& call : rig.canvas.Calls()) {
        // The frame's colour is 0x00FFFF, so white in the recorded brush and pen shows that bar
        // lines use their own colour. Calls that name neither brush nor pen pass through
        // unchecked.
        if (call.find("brush(") != std::string::npos) {
            EXPECT_NE(call.find("brush($00FFFFFF"), std::string::npos) << call;
        }
        if (call.find("pen(") != std::string::npos) {
            EXPECT_NE(call.find("pen($00FFFFFF"), std::string::npos) << call;
        }
    }
    // A clef draws in the ghost's colour.
    rig.canvas.ClearCalls();
    // The frame points at the prototype in the window, so it has to be pointed at the new one
    // whenever the tool item changes.
    rig.ghost.Item = rig.f.window->SetToolItem(itClef);
    ASSERT_TRUE(rig.f.window->DrawMeasureMarkGhost(rig.ghost));
    ASSERT_FALSE(rig.canvas.Calls().empty());
    EXPECT_NE(GhostMarksShapes(rig.canvas).size(), 0u);
    // The canvas writes colours with eight digits, so the ghost's 0x00FFFF appears as $0000FFFF.
    // The calls were cleared before, so the last one belongs to the clef.
    EXPECT_NE(rig.canvas.Calls().back().find("$0000FFFF"), std::string::npos) << rig.canvas.Calls().back();

    // Notes, texts and lines belong to the other drawings.
    for (uint8_t type : {itNote, itDynamic, itText, itLyric, itUserSymbol}) {
        // A false result passes the item on: these types are refused by this function, and text
        // and lyric, for instance, are accepted by DrawTextGhost.
        rig.ghost.Item = rig.f.window->SetToolItem(type);
        EXPECT_FALSE(rig.f.window->DrawMeasureMarkGhost(rig.ghost)) << int(type);
    }
}

// The table leaves the x positions of the dot and the number open because they depend on the font.
// Here they are worked out from measured glyph widths and compared exactly.
TEST(MeasureMarkGhost, DottedTempoWritesTheNumberAfterTheDot) {
    GhostRig rig;
    auto* mark = dynamic_cast<TQVMark*>(rig.f.window->SetToolItem(itTempo));
    mark->SetValue(2);
    mark->SetValueWord(96);
    mark->Data().SetU8(MarkRec::ViewFlags, 0x10);
    rig.ghost.Item = mark;
    ASSERT_TRUE(rig.f.window->DrawMeasureMarkGhost(rig.ghost));
    // The widths of the note glyphs of the ghost's music font.
    auto width = [&](uint8_t code) {
        // Asking the window for the glyph gives the same face and size as the drawing uses; 18 at
        // Zoom 100 stays 18 points.
        const TQVGhostGlyph glyph = rig.f.window->GhostGlyph(rig.ghost, 0, code, 18);
        // Measured on a separate canvas, so the rig's list keeps just the calls of the drawing.
        TQVRecordingCanvas measuring;
        measuring.SetFont(glyph.Font);
        // Widths are fractional and positions are whole pixels, so the width is rounded to the
        // nearest integer before it enters a sum.
        return static_cast<int>(std::lround(measuring.GlyphWidthF(glyph.Code)));
    };
    const int quarter = width(44);
    // A width of zero would mean that the font gave no measure, and the positions below would then
    // say nothing about the spacing.
    ASSERT_GT(quarter, 0);
    const auto shapes = GhostMarksShapes(rig.canvas);
    ASSERT_EQ(shapes.size(), 3u);
    // The dot one unit after the note (as wide as glyph 43), the number one
    // unit after the note and the dot's 5 units.
    const int dot = 250 + width(43) + 1;
    // The dot is 3 pixels wide. If glyph 43 were 8 wide, it would run from 250 + 8 + 1 = 259 to
    // 262.
    EXPECT_EQ(shapes[1], "Ellipse(" + std::to_string(dot) + ",67," + std::to_string(dot + 3) + ",70)");
    // The number's x comes from glyph 44, the note that is drawn. With a width of 8 it is 250 + 8
    // + 5 + 1 = 264. The y is left out of the comparison.
    EXPECT_EQ(shapes[2].rfind("TextOut(" + std::to_string(250 + quarter + 5 + 1) + ",", 0), 0u) << shapes[2];
}

// Seven sharps put both rules to work at once: a constant step to the right, and a height of its
// own for each accidental.
TEST(MeasureMarkGhost, KeyAccidentalsStandOneUnitApart) {
    GhostRig rig;
    auto* mark = dynamic_cast<TQVMark*>(rig.f.window->SetToolItem(itKeySignature));
    mark->SetValue(7);
    rig.ghost.Item = mark;
    ASSERT_TRUE(rig.f.window->DrawMeasureMarkGhost(rig.ghost));
    const TQVGhostGlyph sharp = rig.f.window->GhostGlyph(rig.ghost, 0, 66, 18);
    TQVRecordingCanvas measuring;
    measuring.SetFont(sharp.Font);
    // One unit is added to the rounded width, and the step is at least 5. A sharp 6 wide gives
    // steps of 7, so 250, 257, 264 and so on; one 3 wide would give 4 and is raised to 5.
    const int advance = std::max(5, static_cast<int>(std::lround(measuring.GlyphWidthF(66))) + 1);
    const auto shapes = GhostMarksShapes(rig.canvas);
    ASSERT_EQ(shapes.size(), 7u);
    // The seven sharps F C G D A E B of a treble staff, in half spaces below the top line.
    const int halves[7] = {0, 3, -1, 2, 5, 1, 4};
    // A half space is 4 pixels, so the y values run 65, 77, 61, 73, 85, 69, 81. The third sharp,
    // G, has -1 because it stands above the top line.
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(shapes[k], "DrawGlyph(" + std::to_string(250 + k * advance) + "," +
                                 std::to_string(65 + halves[k] * 4) + ",66) 18pt");
}

// --- texts, chord symbols, lyrics and user symbols --------------------------------

struct TTextCase {
    // The picture test cuts this at the colon to get its caption and skips the case whose name
    // contains "does not have", so a change of wording can change the sheet.
    const char* Name;
    // Prepares the prototype in the given rig and returns it. The window owns it, so it stays
    // valid while it remains the tool item.
    std::function<const TQVItem*(GhostRig&)> Make;
    // An empty list means the caret for the text kinds, since its height depends on the font and
    // is worked out in the test. For a user symbol an empty list means that nothing is drawn.
    std::vector<std::string> Expected;
    // The anchor afterwards from the mouse (1000, 300) and the tick x 900.
    QPoint Anchor;
};

// The I-beam caret of a font size at the image's corner.
std::vector<std::string> Caret(int h) {
    // The caret is two short strokes at the top, the stem in column 3, and two short strokes at
    // the bottom. For a height of 12 the stem runs from y 1 to 10 and the bottom strokes lie at y
    // 11.
    auto n = [](int v) { return std::to_string(v); };
    return {"Line(0,1,2,1)", "Line(4,1,6,1)", "Line(3,1,3," + n(h - 2) + ")",
            "Line(0," + n(h - 1) + ",2," + n(h - 1) + ")", "Line(4," + n(h - 1) + ",6," + n(h - 1) + ")"};
}

// Measures on a canvas of its own, so it can be called in the middle of a test without adding
// calls to the rig's list.
int HeightOfA(const std::string& name, double size) {
    TQVRecordingCanvas measuring;
    TQVFont font;
    font.Name = name;
    font.Size = size;
    measuring.SetFont(font);
    return measuring.TextHeight("A");
}

// Takes over the item: the symbol stores a copy and the one passed in is deleted, so the caller's
// pointer is dead afterwards. The result is the stored copy, found as the last entry.
TQVItem* AddCopy(TQVUserSymbol& symbol, TQVItem* item) {
    symbol.AddItemCopies({item});
    delete item;
    return symbol.Items().Get(symbol.Items().Count() - 1);
}

// The cases; the user symbol's objects at a scale (the pictures draw it larger).
std::vector<TTextCase> TextCases(int scale = 1) {
    // The chord symbol has to stay first, because the centring test takes entry 0. Horizontally, a
    // lyric starts from the tick's x of 900 and an expression, part name or text from the mouse's
    // 1000. Kinds drawn at the image's corner add half the image, 250 and 50.
    return {
        {"chord symbol C7: the pieces side by side, centred",
         [](GhostRig& r) {
             auto* chord = dynamic_cast<TQVChord*>(r.f.window->SetToolItem(itChordSymbol));
             // A named font lets the centring test measure the same pieces in Arial and work out
             // where they must stand.
             chord->FontName = "Arial";
             TQVChordToken c, seven;
             c.Text = "C";
             seven.Text = "7";
             // Two tokens instead of one "C7", so that the drawing has to place the second piece
             // after the first.
             chord->Segments = {c, seven};
             return chord;
         },
         {"TextOut(*,44,\"C\")", "TextOut(*,44,\"7\")"},
         {900, 300}},
        {"empty lyric: the caret, its corner 6 units left of the tick's image place",
         [](GhostRig& r) { return r.f.window->SetToolItem(itLyric); },
         {},
         {900 + 250 - 6, 350}},
        {"empty expression text: the caret 3 units left of the mouse, higher",
         [](GhostRig& r) { return r.f.window->SetToolItem(itExpression); },
         {},
         {1000 + 250 - 3, 350 - 16}},
        {"empty part name: the caret 3 units left of the mouse",
         [](GhostRig& r) { return r.f.window->SetToolItem(itPartName); },
         {},
         {1000 + 250 - 3, 350}},
        {"lyric with a syllable: its text at the corner",
         [](GhostRig& r) {
             auto* lyric = dynamic_cast<TQVLyric*>(r.f.window->SetToolItem(itLyric));
             // Two verses, of which just the first appears in the expected shapes.
             lyric->Lines = {"la", "lu"};
             return lyric;
         },
         {"TextOut(0,0,\"la\")"},
         {900 + 250 - 3, 350}},
        {"expression with a text",
         [](GhostRig& r) {
             // An expression is held by the same class as a lyric and differs in its item type.
             // Its ghost follows the mouse and stands 16 pixels higher.
             auto* lyric = dynamic_cast<TQVLyric*>(r.f.window->SetToolItem(itExpression));
             lyric->Lines = {"dolce"};
             return lyric;
         },
         {"TextOut(0,0,\"dolce\")"},
         {1000 + 250, 350 - 16}},
        {"text object: the caret 3 units left of the mouse",
         [](GhostRig& r) { return r.f.window->SetToolItem(itText); },
         {},
         {1000 + 250 - 3, 350}},
        {"user symbol: line with an arrow, rectangle, ellipse; a polyline draws nothing",
         [scale](GhostRig& r) {
             // Builds a symbol, adds it to the score and selects it by its index. Coordinates are
             // eighths of a pixel multiplied by the scale.
             TQVUserSymbolEntry entry;
             entry.Name = "sign";
             entry.Symbol = std::make_unique<TQVUserSymbol>();
             TQVUserSymbol& symbol = *entry.Symbol;
             const int k = scale;
             // At scale 1 the symbol is 10 pixels wide and centred on x 250, so its x 0 falls on
             // 245. Its y 0 falls on the centre row, 50.
             symbol.SetSymbolSize(static_cast<int16_t>(80 * k),
                                  static_cast<int16_t>(40 * k)); // 10 by 5 pixels
             auto* line = dynamic_cast<TQVLine*>(CreateItem(itLine, nullptr));
             line->SetX1(TQVViewStyle::vsComposition, 0);
             line->SetY1(TQVViewStyle::vsComposition, 0);
             line->SetX2(TQVViewStyle::vsComposition, static_cast<int16_t>(80 * k));
             line->SetY2(TQVViewStyle::vsComposition, 0);
             // This bit gives the line a head at its second point: the polygon's tip is at
             // (255,50), where the line ends.
             line->Data().SetU8(LineRec::Caps, 0x01);
             AddCopy(symbol, line);
             // The boxes stand side by side above the line. The rectangle begins at x 0 and the
             // ellipse 5 pixels further, at 40 eighths; both reach from y -5 to 0, so from 45 to
             // 50 on the image.
             for (uint8_t type : {itRectangle, itEllipse}) {
                 auto* box = dynamic_cast<TQVBoxItem*>(CreateItem(type, nullptr));
                 box->SetX(TQVViewStyle::vsComposition,
                           static_cast<int16_t>(type == itRectangle ? 0 : 40 * k));
                 box->SetY(TQVViewStyle::vsComposition, static_cast<int16_t>(-40 * k));
                 box->Data().SetU16(RectRec::Width, static_cast<uint16_t>(40 * k));
                 box->Data().SetU16(RectRec::Height, static_cast<uint16_t>(40 * k));
                 // Changes the brush for the enlarged pictures and leaves the shapes of scale 1
                 // with the brush they were created with.
                 if (k > 1) box->Data().SetU8(RectRec::BrushStyle, 1);
                 AddCopy(symbol, box);
             }
             // Included to show that it adds no call: the expected shapes end with the ellipse.
             auto* poly = dynamic_cast<TQVPolyline*>(CreateItem(itPolyline, nullptr));
             poly->SetPointCount(3);
             poly->SetPointX(1, TQVViewStyle::vsComposition, 40);
             poly->SetPointY(2, TQVViewStyle::vsComposition, 40);
             AddCopy(symbol, poly);
             // The entry must be in the score before the mark refers to it. The items were added
             // through a reference to the symbol, so that work is finished before the entry is
             // moved.
             r.f.score.UserSymbols().push_back(std::move(entry));
             auto* mark = dynamic_cast<TQVMark*>(r.f.window->SetToolItem(itUserSymbol));
             // The word is the index into the score's list of user symbols. The last index is
             // used, so it stays right when the list already had entries, as when this case runs
             // again on the same score.
             mark->SetValueWord(static_cast<uint16_t>(r.f.score.UserSymbols().size() - 1));
             return mark;
         },
         {"Line(245,50,255,50)", "Polygon((255,50) (245,47) (245,53))", "Rectangle(245,45,250,50)",
          "Ellipse(250,45,255,50)"},
         {1000, 300}},
        {"user symbol the score does not have",
         [](GhostRig& r) {
             auto* mark = dynamic_cast<TQVMark*>(r.f.window->SetToolItem(itUserSymbol));
             // An index far past the list. The ghost is still accepted and its anchor is still the
             // mouse, but no shape is drawn.
             mark->SetValueWord(999);
             return mark;
         },
         {},
         {1000, 300}},
    };
}

TEST(TextGhost, GlyphsAndShapesOfEachKind) {
    for (const TTextCase& c : TextCases()) {
        SCOPED_TRACE(c.Name);
        GhostRig rig;
        // Make may change the score as well as the tool, as the user symbol case does, so each
        // case gets its own rig.
        const TQVItem* item = c.Make(rig);
        ASSERT_NE(item, nullptr);
        rig.ghost.Item = item;
        ASSERT_TRUE(rig.f.window->DrawTextGhost(rig.ghost));
        std::vector<std::string> expected = c.Expected;
        // The carets are as high as an "A" of the score's text font.
        if (expected.empty() && item->ItemType() != itUserSymbol) {
            // The caret's height comes from the first of the score's text fonts, so a change of
            // the default font does not break the expected shapes.
            const TQVTextFont standard = rig.f.score.TextFonts().front();
            expected = Caret(HeightOfA(standard.Name, standard.Size));
        }
        ExpectShapes(expected, GhostMarksShapes(rig.canvas));
        EXPECT_EQ(rig.ghost.Anchor, c.Anchor);
    }
}

TEST(TextGhost, ChordPiecesAreCentredAsAWholeAndOtherKindsAreNotHis) {
    GhostRig rig;
    // The table of cases is gone after this statement, but the chord is not, since the window
    // holds it.
    const TQVItem* chord = TextCases()[0].Make(rig);
    rig.ghost.Item = chord;
    ASSERT_TRUE(rig.f.window->DrawTextGhost(rig.ghost));
    TQVRecordingCanvas measuring;
    TQVFont font;
    font.Name = "Arial";
    // The size the chord's pieces have when only the font name was set; measuring with another
    // size would give other widths.
    font.Size = 8;
    measuring.SetFont(font);
    const int wc = measuring.TextWidth("C"), w7 = measuring.TextWidth("7");
    // The two widths are centred together, with whole-number division: widths of 7 and 4 give 250
    // - 11 / 2 = 245 for the "C", and the "7" follows at 252 without a gap.
    const int x0 = 250 - (wc + w7) / 2;
    const auto shapes = GhostMarksShapes(rig.canvas);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0], "TextOut(" + std::to_string(x0) + ",44,\"C\")");
    EXPECT_EQ(shapes[1], "TextOut(" + std::to_string(x0 + wc) + ",44,\"7\")");

    for (uint8_t type : {itClef, itNote, itDynamic, itLine, itChordFrame}) {
        // The chord frame is in this list although the chord symbol is accepted; they are
        // different types, and the frame is refused.
        rig.ghost.Item = rig.f.window->SetToolItem(type);
        EXPECT_FALSE(rig.f.window->DrawTextGhost(rig.ghost)) << int(type);
    }
}

// Calls the drawing of a single free object directly, without a user symbol around it, because a
// plain text tool shows a caret and would not reach the rotation.
TEST(TextGhost, RotatedTextOfAUserSymbolStacksItsLinesAlongTheAngle) {
    GhostRig rig;
    auto* text = dynamic_cast<TQVText*>(CreateItem(itText, nullptr));
    text->FontName = "Arial";
    text->SetFontSize(10);
    text->Lines = {"ab", "cd"};
    // The angle is stored in degrees and reaches the font in tenths, hence esc900 in the expected
    // call.
    text->Data().SetU16(TextRec::Angle, 90);
    rig.f.window->DrawGhostFreeObject(rig.ghost, *text, nullptr, 100, 50);
    std::vector<std::string> texts;
    for (const std::string& call : rig.canvas.Calls())
        if (call.rfind("TextOut(", 0) == 0) texts.push_back(call);
    ASSERT_EQ(texts.size(), 2u);
    const int h = HeightOfA("Arial", 10);
    TQVRecordingCanvas measuring;
    TQVFont font;
    font.Name = "Arial";
    font.Size = 10;
    measuring.SetFont(font);
    // The block is as wide as its widest line. At 90 degrees the text runs upwards, so it has to
    // begin that far below the given point: with a width of 20 and a line height of 15, "ab"
    // starts at (100,70) and "cd" at (115,70).
    const int w = std::max(measuring.TextWidth("ab"), measuring.TextWidth("cd"));
    // The block's origin moves down by its width; the second line lies one
    // line height to the right.
    EXPECT_EQ(texts[0].rfind("TextOut(100," + std::to_string(50 + w) + ",\"ab\") font(Arial,10pt,esc900", 0),
              0u)
        << texts[0];
    EXPECT_EQ(
        texts[1].rfind("TextOut(" + std::to_string(100 + h) + "," + std::to_string(50 + w) + ",\"cd\")", 0),
        0u)
        << texts[1];
    // The text was created without a parent and was not handed to a window or a symbol, so the
    // test itself deletes it.
    delete text;
}

// --- pictures ---------------------------------------------------------------------

// Where the pictures go: build/pages/ghosts beside the test programs' folder.
QString PagesFolder() {
    // Built from the program's own folder, so the pictures land in the same place whatever
    // directory the tests are started from.
    return QCoreApplication::applicationDirPath() + "/../pages/ghosts";
}

// The sheets are compared pixel by pixel, and a substituted font would change them. The picture
// tests are skipped when one of the three families is absent.
bool FontsInstalled() {
    return QFontDatabase::hasFamily(MusicFontName) && QFontDatabase::hasFamily("Liberation Serif") &&
           QFontDatabase::hasFamily("Liberation Sans");
}

// A sheet of cells, each with one ghost composed as the window composes it:
// drawn in the item colour into a black image that is then exclusive-or'ed
// onto white paper (over a staff of the score's own spacing for the measure
// marks), with its caption below; written as NAME.png and compared with the
// reference of that name.
void DrawSheet(GhostRig& rig, const std::string& name,
               const std::vector<std::pair<std::string, std::function<const TQVItem*(GhostRig&)>>>& cells,
               bool texts) {
    // A cell is 160 by 130, and the ghost's image takes the upper 100. The caption starts at 130 -
    // 14 = 116, below it.
    constexpr int CellW = 160, CellH = 130, Columns = 6;
    // The staff space of the score's first staff row at Zoom 100.
    const TQVColumnLayout* column = rig.f.score.GetPiece(0)->GetColumnLayout(0);
    // A fatal assertion leaves this function and not the test that called it, which is enough here
    // because both callers end with this call.
    ASSERT_TRUE(column && column->System && column->System->Page);
    const TQVCalcStaff* row = column->System->Page->Staves[column->System->FirstStaffRow].get();
    const int space = std::max(rig.f.window->GetStaffSpacePixels(row), 1);
    // Rounds up, so a last row that is not full still gets its height: 24 cells give (24 + 5) / 6
    // = 4 rows, and 8 cells give 2.
    const int rows = (static_cast<int>(cells.size()) + Columns - 1) / Columns;
    TQVBitmapCanvas paper(CellW * Columns, CellH * rows);
    // Smoothed edges would mix colours, and the exclusive-or below would then yield shades instead
    // of the two plain colours.
    paper.SetAntialias(false);
    // The staff's top line 15 units below the key's centre, the middle line
    // two spaces lower.
    constexpr int KeyCentre = 40;
    // The top line is at 55. With a space of 8 the middle line is at 71, and a bar line around it,
    // two spaces up and down, starts exactly at the top line.
    const int topLine = KeyCentre + 15, middle = topLine + 2 * space;
    TQVFont caption;
    caption.Name = "Liberation Sans";
    caption.Size = 7;
    caption.Color = clGray;
    for (size_t i = 0; i < cells.size(); ++i) {
        // Moves the origin to the cell, so the drawing below uses coordinates within one cell.
        // Cell 7 is in column 1 of row 1, at (160,130).
        paper.SetViewportOrigin(static_cast<int>(i % Columns) * CellW, static_cast<int>(i / Columns) * CellH);
        paper.SetPen(clBlack, 1);
        if (!texts)
            for (int k = 0; k < 5; ++k)
                paper.Line(8, topLine + k * space, CellW - 8, topLine + k * space);
        paper.SetBrush(clWhite, TQVBrushStyle::Clear);
        paper.SetFont(caption);
        paper.TextOut(4, CellH - 14, cells[i].first);
    }
    // The 32-bit format lets the loop below treat each pixel as one QRgb value. The staffs and
    // captions must be on the paper before this, because later drawing on it would not reach the
    // sheet.
    QImage sheet = paper.Image().convertToFormat(QImage::Format_RGB32);
    for (size_t i = 0; i < cells.size(); ++i) {
        TQVBitmapCanvas image(CellW, CellH);
        image.SetAntialias(false);
        image.SetBrush(clBlack);
        // Black is zero in an exclusive-or, so what the ghost leaves untouched does not change the
        // sheet.
        image.FillRect(0, 0, CellW, CellH);
        TQVGhostFrame& ghost = rig.ghost;
        // The frame borrows this cell's image, which lasts until the end of the loop's turn; the
        // ghost has to be drawn within it.
        ghost.Canvas = &image;
        ghost.Color = 0x00FFFF; // the default item colour: blue over white paper
        ghost.W = CellW;
        ghost.H = 100;
        ghost.Cx = CellW / 2;
        ghost.Space = space;
        // A system without a positive scale counts as full size, so the glyphs do not shrink to
        // nothing.
        ghost.SystemScale = column->System->SystemScale > 0 ? column->System->SystemScale : 100;
        // The function may change the window's mouse location, which the drawing reads, so it is
        // called for each cell just before that cell is drawn.
        ghost.Item = cells[i].second(rig);
        ASSERT_NE(ghost.Item, nullptr) << cells[i].first;
        // Where the ghost's centre would be: clefs, time signatures and bar
        // lines on the middle line (the mouse's line), a key 15 units above
        // the top line, a tempo mark and the marks that follow the mouse
        // above the staff.
        switch (ghost.Item->ItemType()) {
        case itClef:
        case itTimeSignature:
        case itRepeatStart:
        case itRepeatEnd:
        case itSectionEnd:
        case itPieceEnd:
        case itPieceStart:
            ghost.Cy = middle;
            break;
        case itTempo:
            // Nearer the cell's top than the other marks, because the tempo's note is drawn below
            // the centre: its baseline is 18 units lower, at 68 for a centre of 50.
            ghost.Cy = 15;
            break;
        default:
            ghost.Cy = texts ? 30 : KeyCentre;
            break;
        }
        // Both families share the sheet code, and the flag picks the function. A false result
        // would mean that the cell holds an item of the other family.
        const bool drawn =
            texts ? rig.f.window->DrawTextGhost(ghost) : rig.f.window->DrawMeasureMarkGhost(ghost);
        EXPECT_TRUE(drawn) << cells[i].first;
        const QImage ink = image.Image().convertToFormat(QImage::Format_RGB32);
        const int left = static_cast<int>(i % Columns) * CellW, top = static_cast<int>(i / Columns) * CellH;
        for (int y = 0; y < CellH; ++y)
            for (int x = 0; x < CellW; ++x) {
                // White FFFFFF with the ghost's yellow FFFF00 gives 0000FF, blue; a black staff
                // line under the ghost turns yellow. The mask keeps the top byte out of the
                // exclusive-or, and it is set to FF so that the comparison sees opaque pixels on
                // both sides.
                QRgb* pixel = reinterpret_cast<QRgb*>(sheet.scanLine(top + y)) + left + x;
                *pixel = 0xFF000000 | ((*pixel ^ ink.pixel(x, y)) & 0x00FFFFFF);
            }
    }
    // The sheet is saved before the reference is looked for, so there is a picture to look at when
    // the reference is absent or differs.
    QDir().mkpath(PagesFolder());
    const QString written = PagesFolder() + "/" + QString::fromStdString(name) + ".png";
    ASSERT_TRUE(sheet.save(written));
    const QString reference = QString(QV_TEST_DATA_DIR) + "/ghosts/" + QString::fromStdString(name) + ".png";
    QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << "no reference " << reference.toStdString() << "; look at "
                                    << written.toStdString() << " and copy it there when it is right";
    // The file may be read back in another pixel format, so it is converted to the sheet's before
    // the two are compared.
    EXPECT_TRUE(sheet == expected.convertToFormat(QImage::Format_RGB32))
        << written.toStdString() << " differs from " << reference.toStdString();
}

// Returns a function that makes the mark when its turn comes. The arguments are captured by value,
// since the function is kept in a list and runs after this call has ended.
std::function<const TQVItem*(GhostRig&)> Mark(uint8_t type, uint8_t value, uint16_t word = 0,
                                              uint8_t flags = 0,
                                              std::function<void(GhostRig&, TQVMark&)> setup = NoSetup) {
    return [=](GhostRig& r) {
        // One rig serves a whole sheet, so the mouse location is reset first. Without this the
        // tick set for "treble, in the measure" would still hold for the cells after it.
        r.f.window->FMouseTick = 0;
        r.f.window->FMouseColumnEdge = -1;
        r.f.window->FMouseStaffLayout = nullptr;
        r.f.window->FMouseColumnLayout = nullptr;
        auto* mark = dynamic_cast<TQVMark*>(r.f.window->SetToolItem(type));
        mark->SetValue(value);
        mark->SetValueWord(word);
        mark->Data().SetU8(MarkRec::ViewFlags, flags);
        setup(r, *mark);
        // Each cell keeps its own prototype.
        static std::vector<std::unique_ptr<TQVItem>> kept;
        // Taking the item out of the window keeps its address valid when the next cell sets
        // another tool. The list is static and shared by the functions made here, so the items
        // last until the program ends, and the window is left without a tool item.
        kept.push_back(std::move(r.f.window->FToolItem));
        return kept.back().get();
    };
}

TEST(GhostPictures, MeasureMarks) {
    if (!FontsInstalled()) GTEST_SKIP() << "the music font or the Liberation fonts are not installed";
    // A single rig for the sheet: building the score and the window once is enough, since each
    // cell resets the mouse location itself.
    GhostRig rig;
    DrawSheet(
        rig, "marks",
        {{"treble", Mark(itClef, 1)},
         {"bass", Mark(itClef, 2)},
         {"alto", Mark(itClef, 3)},
         {"treble 8vb", Mark(itClef, 5)},
         {"bass 15mb", Mark(itClef, 18)},
         {"tablature", Mark(itClef, 13)},
         {"percussion", Mark(itClef, 14)},
         {"treble, in the measure",
          Mark(itClef, 1, 0, 0, [](GhostRig& r, TQVMark&) { r.f.window->FMouseTick = 64; })},
         {"3 sharps", Mark(itKeySignature, 3)},
         {"4 flats", Mark(itKeySignature, 14)},
         {"cancel 2 sharps", Mark(itKeySignature, 0, 0, 0, [](GhostRig&, TQVMark& m) { m.PreviousKey = 2; })},
         {"custom key", Mark(itKeySignature, 20, 0, 0,
                             [](GhostRig&, TQVMark& m) {
                                 // The same entries as in the table of cases, except that the B
                                 // flat is in octave 5 and so stands on the middle line instead of
                                 // below the staff.
                                 m.ExtraBlock().assign(7, 0);
                                 m.ExtraBlock()[0] = (5 << 12) | (3 << 8) | 3;
                                 m.ExtraBlock()[1] = (5 << 12) | (6 << 8) | 1;
                             })},
         {"common time", Mark(itTimeSignature, 0, 1028, 1)},
         {"cut time", Mark(itTimeSignature, 0, 514, 2)},
         {"6/8", Mark(itTimeSignature, 0, 0x0608, 0)},
         {"tempo", Mark(itTempo, 2, 96, 0x10)},
         {"measure number", Mark(itMeasureNumber, 0, 0, 0x20)},
         {"rehearsal", Mark(itRehearsal, 0, 0, 0x04)},
         {"segno", Mark(itSegno, 0)},
         {"coda", Mark(itCoda, 0)},
         {"D.C.", Mark(itDaCapo, 0)},
         {"repeat start", Mark(itRepeatStart, 0, 0, 0x10)},
         {"repeat end", Mark(itRepeatEnd, 0)},
         {"final bar", Mark(itPieceEnd, 0)}},
        false);
}

TEST(GhostPictures, Texts) {
    if (!FontsInstalled()) GTEST_SKIP() << "the music font or the Liberation fonts are not installed";
    GhostRig rig;
    std::vector<std::pair<std::string, std::function<const TQVItem*(GhostRig&)>>> cells;
    // At scale 4 the user symbol is 40 by 20 pixels instead of 10 by 5, large enough to judge by
    // eye.
    for (const TTextCase& c : TextCases(4)) {
        // That case draws nothing, so its cell would be blank.
        if (std::string(c.Name).find("does not have") != std::string::npos) continue;
        // Copied because the case belongs to a temporary list that ends with this loop, while the
        // cells are used after it.
        auto make = c.Make;
        // A name without a colon is taken whole, because substr with npos reaches to the end:
        // "expression with a text" stays as it is, and "chord symbol C7: ..." becomes "chord
        // symbol C7".
        cells.push_back({std::string(c.Name).substr(0, std::string(c.Name).find(':')), [make](GhostRig& r) {
                             const TQVItem* item = make(r);
                             static std::vector<std::unique_ptr<TQVItem>> kept;
                             // An item held by the window is moved out so that the next cell
                             // cannot replace it.
                             if (r.f.window->FToolItem.get() == item) {
                                 kept.push_back(std::move(r.f.window->FToolItem));
                                 // Both returns need the same type for the compiler to deduce the
                                 // function's result, so the kept pointer is cast to the type of
                                 // the other.
                                 return static_cast<const TQVItem*>(kept.back().get());
                             }
                             return item;
                         }});
    }
    DrawSheet(rig, "texts", cells, true);
}

// --- in the window ------------------------------------------------------------------

// Each prototype of both families, drawn by the window's ghost over its
// staff row, changes the back buffer, and drawing it again restores it.
TEST(GhostInWindow, EachPrototypeTogglesTheBackBuffer) {
    GhostRig rig;
    TQVWindow& w = *rig.f.window;
    // Measure 1 instead of 0, so the ghosts are also tried away from the start of the piece.
    TQVColumnLayout* column = rig.f.score.GetPiece(0)->GetColumnLayout(1);
    ASSERT_TRUE(column && column->System && column->System->Page);
    TQVCalcStaff* row = column->System->Page->Staves[column->System->FirstStaffRow].get();
    // The pages must be on the back buffer before it is copied, or the ghost would be tried on an
    // unfinished picture.
    w.RenderPending();
    std::vector<std::pair<std::string, std::function<const TQVItem*(GhostRig&)>>> prototypes = {
        {"clef", Mark(itClef, 1)},
        {"key", Mark(itKeySignature, 3)},
        {"time", Mark(itTimeSignature, 0, 0x0308)},
        {"tempo", Mark(itTempo, 2, 96)},
        {"measure number", Mark(itMeasureNumber, 0, 0, 0x10)},
        {"rehearsal", Mark(itRehearsal, 0, 0, 0x04)},
        {"segno", Mark(itSegno, 0)},
        {"D.S.", Mark(itDalSegno, 0)},
        {"repeat start", Mark(itRepeatStart, 0)},
        {"volta", Mark(itVolta, 1)},
    };
    // The unknown user symbol is left out because it draws nothing, and the check that the buffer
    // changed would fail.
    for (const TTextCase& c : TextCases(4))
        if (std::string(c.Name).find("does not have") == std::string::npos)
            prototypes.push_back({c.Name, c.Make});
    for (const auto& [name, make] : prototypes) {
        SCOPED_TRACE(name);
        // Comes before the mouse location is set, because the functions made by Mark clear those
        // fields.
        const TQVItem* prototype = make(rig);
        ASSERT_NE(prototype, nullptr);
        // The window's tool holds the prototype (or a copy of a kept one).
        if (prototype != w.FToolItem.get()) {
            // Marks were moved out of the window into a kept list, so the tool is made anew and
            // given the kept item's content. The text prototypes are still the tool item and skip
            // this.
            w.SetToolItem(prototype->ItemType());
            w.FToolItem->Assign(*prototype);
        }
        w.FMousePage = 0;
        w.FMouseStaffLayout = row;
        w.FMouseStaff = row->Staff->StaffIndex();
        w.FMousePart = 0;
        w.FMouseColumnLayout = column;
        w.FMouseMeasure = 1;
        w.FMouseTick = 0;
        w.FMouseColumnEdge = -1;
        // With target 18 the prototype is shown by itself, without another target figure that
        // could change the buffer in its place.
        w.FToolTarget = 18;
        const int space = std::max(1, w.GetStaffSpacePixels(row));
        // The tick's place in document pixels, 3 pixels to the right, and three staff spaces above
        // the row's top.
        const int x = w.EighthUnitsToPixels(column->StartX + column->TickX[0]) + w.PagePlace(0)->Left + 3;
        const int y = w.EighthUnitsToPixels(row->Top) + w.PagePlace(0)->Top - 3 * space;
        const TQVPixelRect view = w.GetViewRect();
        // The mouse point is in view coordinates, so the document point is shifted by the view's
        // corner and the pages' offset, and the scroll position is subtracted.
        w.FDragPoint = {x + view.Left + w.FPagesLeft - w.HorzScrollBar()->value(),
                        y + view.Top + w.FPagesTop - w.VertScrollBar()->value()};
        // QImage shares its data until it is written to, so painting on this copy leaves both the
        // window's buffer and the one kept for comparison unchanged.
        QImage buffer = w.BackBuffer();
        const QImage before = buffer;
        {
            // The canvas lives in a block of its own, so painting has ended before the buffer is
            // compared or copied.
            TQVPaintDeviceCanvas canvas(&buffer, 96);
            w.DrawToolGhost(canvas);
        }
        EXPECT_NE(buffer, before);
        // Two pictures for looking at; nothing compares them with a reference.
        if (name == "clef" || name == "key") {
            QDir().mkpath(PagesFolder());
            const QPoint p = w.FGhostPoint;
            // Cuts out the area of the ghost's image at Zoom 100, 500 by 100 around the ghost
            // point, after turning that point from document into view coordinates.
            buffer
                .copy(p.x() - 250 + view.Left + w.FPagesLeft - w.HorzScrollBar()->value(),
                      p.y() - 50 + view.Top + w.FPagesTop - w.VertScrollBar()->value(), 500, 100)
                .save(PagesFolder() + "/window-" + QString::fromStdString(name) + ".png");
        }
        {
            // Neither the mouse point nor the prototype has changed, so the same image lands in
            // the same place, and the second exclusive-or undoes the first.
            TQVPaintDeviceCanvas canvas(&buffer, 96);
            w.DrawToolGhost(canvas);
        }
        EXPECT_EQ(buffer, before);
    }
}

} // namespace
