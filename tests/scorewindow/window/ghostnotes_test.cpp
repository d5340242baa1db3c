// Ghosts of notes, rests and what attaches to notes: the glyph codes and
// shapes each prototype draws into the ghost frame, where it puts the ghost,
// and one picture of the family compared with its reference.
#include <gtest/gtest.h>

#include "tests/scorewindow/window/ghostshapes.h"
#include "tests/scorewindow/window/windowfixture.h"

#include "layout/layoutrecords.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/scoresettings.h"
#include "model/staff.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/ghost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImage>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// The drawing calls of a recording canvas without their pen, brush and
// font; a glyph keeps its point size.
std::vector<std::string> GhostNotesShapes(const TQVRecordingCanvas& canvas) {
    // Each kind of drawing call that an expected string in this file uses is in this list. A test
    // that expects another kind needs its prefix added here as well. The opening bracket belongs
    // to the prefix, so a kind is named whole.
    return qvtest::RecordedShapes(canvas, {"DrawGlyph(", "TextOut(", "Line(", "Polyline(", "Polygon(", "FillPolygon(",
                                 "FillRect(", "Rectangle(", "Ellipse(", "PolyBezier(", "FillEllipse("});
}


// A laid-out score in a window, a recording canvas and a ghost frame at
// Zoom 100 with an 8-pixel space; the mouse and the ghost anchor apart, and
// the mouse over no note.
struct GhostNotesGhostRig {
    // The ghost frame points at the canvas beside it, so a rig must stay where it was built: a
    // copy's frame would still draw on the canvas of the first one.
    WindowFixture f;
    TQVRecordingCanvas canvas;
    TQVGhostFrame ghost;
    GhostNotesGhostRig() {
        ghost.Canvas = &canvas;
        ghost.Color = 0x00FFFF;
        ghost.Space = 8;
        // Mouse and anchor differ in both coordinates, so a test can tell from the anchor alone
        // whether DrawNoteGhost kept it, moved it to the mouse or shifted it along one axis.
        ghost.Mouse = {1000, 300};
        // The tests repeat this point as the literal (900, 320) when they expect the anchor to be
        // kept, so a change here must be made there too.
        ghost.Anchor = {900, 320};
        TQVWindow& w = *f.window;
        // A point off the page keeps marks from attaching to a note. OverNoteRig replaces it with
        // the point of a real note.
        w.FDragPoint = {-50, -50};
        w.FMousePage = 0;
        w.FMouseStaffLayout = nullptr;
        w.FMouseColumnLayout = nullptr;
        w.FGhostLine = 0;
        // The score's stem width of 2 eighths is a 1-pixel stem at Zoom 100;
        // an accidental gap of 16 eighths is 2 pixels.
        score().Settings().SetU16(ScoreRec::StemEighths, 8);
        score().Settings().SetU16(ScoreRec::AfterSymbols, 16);
        // With no offset, only the note's own stem length counts: 21 sixths of an 8-pixel space
        // are 21 * 8 / 6 = 28 pixels, the length the expected stems show.
        score().Settings().SetI16(ScoreRec::StemLengthOffset, 0);
    }
    TQVScore& score() { return f.score; }
};

// Builds a prototype that no score owns; the caller's pointer frees it. Durations count a whole
// note as 512, so a quarter is 128, a sixteenth 32 and a 128th 4.
std::unique_ptr<TQVItem> MakeNote(uint16_t duration, uint8_t stemLength = 21) {
    std::unique_ptr<TQVItem> item(CreateItem(itNote, nullptr));
    item->Data().SetU16(NoteRec::Duration, duration);
    item->Data().SetU8(NoteRec::StemLength, stemLength);
    return item;
}

// A mark of a type; the slide (29) and the note brackets (79) of the notes
// palette have no class of their own and are plain marks.
TQVMark* NewMark(uint8_t type, TQVObject* owner) {
    // The cast gives null when CreateItem has no mark to return for the type, and then the plain
    // mark below takes over. A null owner makes a mark that stands alone.
    if (auto* mark = dynamic_cast<TQVMark*>(CreateItem(type, owner))) return mark;
    auto* mark = new TQVMark(owner);
    // A plain mark serves several types, so it has to be told which one it is.
    mark->SetType(type);
    return mark;
}

// Makes a mark, fills it and hangs it on the owner, which must be a note or a rest. Which argument
// counts depends on the type: an accidental reads the value (0 draws a flat, 2 a sharp), a tremolo
// the word (2 draws two strokes), and dots the word as the number of dots less one, so 0 is one
// dot and 1 is two.
TQVMark* AddMark(TQVItem& owner, uint8_t type, uint8_t value = 0, uint16_t word = 0) {
    auto* mark = NewMark(type, &owner);
    mark->SetValue(value);
    mark->SetValueWord(word);
    // Notes and rests are told apart by class, because AddChild is called on the derived type and
    // not on TQVItem.
    if (auto* note = dynamic_cast<TQVNote*>(&owner))
        note->AddChild(mark);
    else if (auto* rest = dynamic_cast<TQVPause*>(&owner))
        rest->AddChild(mark);
    // The caller may go on setting fields of the mark, as the glissando case does with its view
    // flags.
    return mark;
}

// The counterpart of AddMark for a mark that is itself the prototype: it has no owner, and the
// returned pointer frees it. The raw pointer is kept beside it because the setters are called on
// TQVMark, not on TQVItem.
std::unique_ptr<TQVItem> MakeMark(uint8_t type, uint8_t value = 0, uint16_t word = 0) {
    auto* mark = NewMark(type, nullptr);
    std::unique_ptr<TQVItem> item(mark);
    mark->SetValue(value);
    mark->SetValueWord(word);
    return item;
}

std::unique_ptr<TQVItem> MakeRest(uint16_t duration) {
    std::unique_ptr<TQVItem> item(CreateItem(itRest, nullptr));
    item->Data().SetU16(RestRec::Duration, duration);
    return item;
}

// One row of the table test. Make is a function and not a finished item because it needs the rig
// of its own run: a note also sets the ghost line in that rig's window.
struct TNoteCase {
    const char* Name;
    std::function<std::unique_ptr<TQVItem>(GhostNotesGhostRig&)> Make;
    std::vector<std::string> Expected;
    // The anchor afterwards: 'k' kept, 'm' the mouse point.
    char Anchor = 'k';
};

// Prototypes that set a field of a note.
std::function<std::unique_ptr<TQVItem>(GhostNotesGhostRig&)>
Note(uint16_t duration, int line, std::function<void(GhostNotesGhostRig&, TQVItem&)> setup = nullptr) {
    // The returned function runs long after this one has ended, so it captures duration, line and
    // setup by value; references would dangle.
    return [=](GhostNotesGhostRig& r) {
        r.f.window->FGhostLine = static_cast<int16_t>(line);
        auto n = MakeNote(duration);
        // An empty std::function throws when called, and the plain cases pass none.
        if (setup) setup(r, *n);
        return n;
    };
}

// The rig is not touched, so these prototypes are drawn with whatever ghost line the window
// already has: 0 in a new rig.
std::function<std::unique_ptr<TQVItem>(GhostNotesGhostRig&)> GhostNotesMark(uint8_t type, uint8_t value = 0, uint16_t word = 0) {
    return [=](GhostNotesGhostRig&) { return MakeMark(type, value, word); };
}

std::function<std::unique_ptr<TQVItem>(GhostNotesGhostRig&)> Rest(uint16_t duration, bool dot = false) {
    return [=](GhostNotesGhostRig&) {
        auto rest = MakeRest(duration);
        // Word 0 is a single dot, which gives the one FillEllipse of the dotted eighth rest.
        if (dot) AddMark(*rest, itDots, 0, 0);
        return rest;
    };
}

// Writes straight into the item's record. The offset must belong to the record of that item's
// type: the NoteRec offsets used here fit notes only.
void SetByte(TQVItem& item, size_t offset, uint8_t value) {
    item.Data().SetU8(offset, value);
}

// The table of expected shapes. Its coordinates can be checked by hand from the figures below. An
// up stem stands at the head's right edge, 253 to 254, and runs from 50 to 50 - 28 = 22; a down
// stem stands at the left edge, 246 to 247, and runs to 78. A change of the rig's space, gap or
// stem settings moves nearly all of them.
std::vector<TNoteCase> NoteCases() {
    // The centre is (250, 50), one unit is one pixel and the space 8 pixels.
    // Line 4 lies below the middle line of the staff, line 8 above it. A
    // black head is 8 pixels wide (246 to 254), a stem of 21 sixths of a
    // space 28 pixels long and 1 wide, the accidental gap 2 pixels.
    return {
        {"quarter below the middle line: stem up",
         Note(128, 4,
              [](GhostNotesGhostRig&, TQVItem& n) {
                  // The sharp starts at 237: the head's left edge 246, less the gap of 2, less 7
                  // for the glyph. The flat of a later case starts at 238, so it is one pixel
                  // narrower.
                  AddMark(n, itAccidental, 2);
                  // Word 1 gives two dots, each 3 pixels wide and 5 apart: the first starts at
                  // 257, 3 pixels past the head's right edge 254, the second at 262.
                  AddMark(n, itDots, 0, 1);
              }),
         {"DrawGlyph(246,50,53) 18pt", "FillPolygon((253,22) (254,22) (254,50) (253,50))",
          "DrawGlyph(237,50,66) 18pt", "FillEllipse(257,49,260,52)", "FillEllipse(262,49,265,52)"}},
        {"quarter above the middle line: stem down",
         Note(128, 8),
         {"DrawGlyph(246,50,53) 18pt", "FillPolygon((246,50) (247,50) (247,78) (246,78))"}},
        {"eighth up",
         Note(64, 4),
         {"DrawGlyph(246,50,53) 18pt", "FillPolygon((253,22) (254,22) (254,50) (253,50))",
          "DrawGlyph(253,22,54) 18pt"}},
        {"eighth down",
         Note(64, 8),
         {"DrawGlyph(246,50,53) 18pt", "FillPolygon((246,50) (247,50) (247,78) (246,78))",
          "DrawGlyph(246,78,55) 18pt"}},
        {"sixteenth up",
         Note(32, 4),
         {"DrawGlyph(246,50,53) 18pt", "FillPolygon((253,22) (254,22) (254,50) (253,50))",
          "DrawGlyph(253,22,56) 18pt", "DrawGlyph(253,26,58) 18pt"}},
        {"sixteenth down",
         Note(32, 8),
         {"DrawGlyph(246,50,53) 18pt", "FillPolygon((246,50) (247,50) (247,78) (246,78))",
          "DrawGlyph(246,78,57) 18pt", "DrawGlyph(246,74,59) 18pt"}},
        {"thirty-second up",
         Note(16, 4),
         {"DrawGlyph(246,50,53) 18pt", "FillPolygon((253,22) (254,22) (254,50) (253,50))",
          "DrawGlyph(253,22,56) 18pt", "DrawGlyph(253,26,56) 18pt", "DrawGlyph(253,30,58) 18pt"}},
        {"half",
         Note(256, 4),
         {"DrawGlyph(246,50,52) 18pt", "FillPolygon((253,22) (254,22) (254,50) (253,50))"}},
        {"whole", Note(512, 4), {"DrawGlyph(244,50,42) 18pt"}},
        {"breve", Note(1024, 4), {"DrawGlyph(242,50,41) 18pt"}},
        {"flat",
         Note(128, 4, [](GhostNotesGhostRig&, TQVItem& n) { AddMark(n, itAccidental, 0); }),
         {"DrawGlyph(246,50,53) 18pt", "FillPolygon((253,22) (254,22) (254,50) (253,50))",
          "DrawGlyph(238,50,64) 18pt"}},
        {"grace eighth slashed",
         Note(64, 4,
              [](GhostNotesGhostRig&, TQVItem& n) {
                  // FGraceRequest is a set of bits. 1 asks for a grace note, 2 puts it after the
                  // centre (head at 258 instead of 236) and 4 adds the slash, the Line in the
                  // expected shapes. The glyphs shrink from 18 to 14 points, and the stem from 28
                  // to 50 - 29 = 21 pixels.
                  dynamic_cast<TQVNote&>(n).FGraceRequest = 1 | 4;
                  // The accidental shrinks with the grace note: the same glyph 66 is expected at
                  // 14 points, left of the small head at 236.
                  AddMark(n, itAccidental, 2);
              }),
         {"DrawGlyph(236,50,53) 14pt", "FillRect(241,29,242,50)", "DrawGlyph(241,29,54) 14pt",
          "Line(238,42,246,38)", "DrawGlyph(229,50,66) 14pt"}},
        {"grace quarter after",
         Note(128, 4, [](GhostNotesGhostRig&, TQVItem& n) { dynamic_cast<TQVNote&>(n).FGraceRequest = 1 | 2; }),
         {"DrawGlyph(258,50,53) 14pt", "FillRect(263,29,264,50)"}},
        {"no head",
         Note(128, 4, [](GhostNotesGhostRig&, TQVItem& n) { SetByte(n, NoteRec::HeadStyle, 1); }),
         {"FillPolygon((253,22) (254,22) (254,50) (253,50))"}},
        {"slash head",
         Note(128, 8, [](GhostNotesGhostRig&, TQVItem& n) { SetByte(n, NoteRec::HeadStyle, 2); }),
         {"FillPolygon((248,62) (248,42) (252,38) (252,58))",
          "FillPolygon((251,22) (252,22) (252,50) (251,50))"}},
        {"rhythmic slash quarter",
         Note(128, 8, [](GhostNotesGhostRig&, TQVItem& n) { SetByte(n, NoteRec::HeadStyle, 4); }),
         {"FillPolygon((246,58) (248,42) (250,42) (248,58))",
          "FillPolygon((249,22) (250,22) (250,50) (249,50))"}},
        {"rhythmic slash half",
         Note(256, 8, [](GhostNotesGhostRig&, TQVItem& n) { SetByte(n, NoteRec::HeadStyle, 4); }),
         {"Polygon((246,58) (248,42) (250,42) (248,58))",
          "FillPolygon((249,22) (250,22) (250,50) (249,50))"}},
        {"harmonic heads",
         Note(256, 4, [](GhostNotesGhostRig&, TQVItem& n) { SetByte(n, NoteRec::HeadStyle, 3); }),
         {"DrawGlyph(247,50,101) 18pt", "FillPolygon((253,22) (254,22) (254,50) (253,50))"}},
        {"drum head past the list",
         Note(128, 4, [](GhostNotesGhostRig&, TQVItem& n) { SetByte(n, NoteRec::HeadStyle, 200); }),
         {"DrawGlyph(246,50,211) 18pt", "FillPolygon((253,22) (254,22) (254,50) (253,50))"}},
        {"brackets",
         Note(128, 4, [](GhostNotesGhostRig&, TQVItem& n) { SetByte(n, NoteRec::BeamFlags, 2 << 2); }),
         {"DrawGlyph(246,50,53) 18pt", "FillPolygon((253,22) (254,22) (254,50) (253,50))",
          "TextOut(242,42,\"[\")", "TextOut(255,42,\"]\")"}},
        {"marks under a stem-up note",
         Note(128, 4,
              [](GhostNotesGhostRig&, TQVItem& n) {
                  // Two of these marks draw the same glyph 103, one at 66 under the head and one
                  // at 34 above it, so only the position tells them apart.
                  AddMark(n, itStaccato);
                  AddMark(n, itArticulation, 0);
                  AddMark(n, itPortamento);
                  AddMark(n, itOpenHiHat);
                  AddMark(n, itHarmonicHead);
              }),
         {"DrawGlyph(246,50,53) 18pt", "FillPolygon((253,22) (254,22) (254,50) (253,50))",
          "FillEllipse(249,56,252,59)", "DrawGlyph(246,59,164) 18pt", "FillRect(246,58,254,60)",
          "DrawGlyph(246,66,103) 18pt", "DrawGlyph(246,34,103) 18pt"}},
        {"marks over a stem-down note",
         Note(128, 8,
              [](GhostNotesGhostRig&, TQVItem& n) {
                  // The same first three marks as in the stem-up case, now on the other side of
                  // the head: the staccato dot moves from 56..59 to 42..45 and the portamento bar
                  // from 58..60 to 41..43.
                  AddMark(n, itStaccato);
                  AddMark(n, itArticulation, 0);
                  AddMark(n, itPortamento);
                  AddMark(n, itStopped);
              }),
         {"DrawGlyph(246,50,53) 18pt", "FillPolygon((246,50) (247,50) (247,78) (246,78))",
          "FillEllipse(249,42,252,45)", "DrawGlyph(246,41,164) 18pt", "FillRect(246,41,254,43)",
          "DrawGlyph(246,34,97) 18pt"}},
        {"tremolo, hand, slide, glissando and lift",
         Note(128, 4,
              [](GhostNotesGhostRig&, TQVItem& n) {
                  AddMark(n, itTremolo, 0, 2);
                  // Value 1 points down: the shaft runs from 56 to 68 with the tip of the arrow at
                  // 68. The separate hand mark with value 0 has its tip at 44, the upper end.
                  AddMark(n, itHandDirection, 1);
                  // Type 29 has no named constant here and goes through the plain-mark branch of
                  // NewMark.
                  AddMark(n, 29);
                  AddMark(n, itGlissando, 1)->Data().SetU8(MarkRec::ViewFlags, 1);
                  AddMark(n, itLift);
              }),
         {"DrawGlyph(246,50,53) 18pt", "FillPolygon((253,22) (254,22) (254,50) (253,50))",
          "Line(250,38,256,35)", "Line(250,41,256,38)", "Line(250,56,250,68)",
          "Polyline((246,64) (250,68) (254,64))", "Line(258,50,268,50)", "DrawGlyph(255,46,90) 18pt",
          "DrawGlyph(238,57,94) 18pt"}},
        {"tie below and tuplet",
         Note(128, 4,
              [](GhostNotesGhostRig&, TQVItem& n) {
                  // A liga becomes a tie by hanging on the note. Alone as the prototype it is
                  // refused, which OtherTypesAreNotItsOwn checks. It takes no value or word, so it
                  // is created and attached here without AddMark.
                  auto* tie = CreateItem(itLiga, &n);
                  dynamic_cast<TQVNote&>(n).AddChild(tie);
                  // The tuplet's value is the number printed between the two bracket corners. Like
                  // the tie, a tuplet is drawn only as the child of a note.
                  AddMark(n, itTuplet, 3);
              }),
         {"DrawGlyph(246,50,53) 18pt", "FillPolygon((253,22) (254,22) (254,50) (253,50))",
          "PolyBezier((254,54) (255,58) (263,58) (264,54))", "TextOut(252,19,\"3\")",
          "FillPolygon((248,24) (250,24) (250,25) (249,25) (249,28) (248,28))",
          "FillPolygon((259,24) (257,24) (257,25) (258,25) (258,28) (259,28))"}},
        {"whole rest", Rest(512), {"DrawGlyph(246,42,75) 18pt"}},
        {"half rest", Rest(256), {"DrawGlyph(246,50,76) 18pt"}},
        {"quarter rest", Rest(128), {"DrawGlyph(246,46,77) 18pt"}},
        {"eighth rest dotted", Rest(64, true), {"DrawGlyph(247,46,78) 18pt", "FillEllipse(257,49,260,52)"}},
        {"128th rest", Rest(4), {"DrawGlyph(243,46,82) 18pt"}},
        {"staccato away from notes", GhostNotesMark(itStaccato), {"FillEllipse(249,48,252,51)"}, 'm'},
        {"accent away from notes", GhostNotesMark(itArticulation, 0), {"DrawGlyph(246,50,164) 18pt"}, 'm'},
        {"fermata", GhostNotesMark(itFermata, 0), {"DrawGlyph(242,51,140) 18pt"}, 'm'},
        {"long fermata", GhostNotesMark(itFermata, 7), {"DrawGlyph(242,51,144) 18pt"}, 'm'},
        {"trill with a sharp",
         GhostNotesMark(itTrill, 3),
         {"DrawGlyph(243,54,157) 18pt", "DrawGlyph(255,44,66) 11pt"},
         'm'},
        {"turn", GhostNotesMark(itTurn, 1), {"DrawGlyph(244,51,125) 18pt"}, 'm'},
        {"mordent", GhostNotesMark(itMordent, 0), {"DrawGlyph(240,51,134) 18pt"}, 'm'},
        {"down bow", GhostNotesMark(itBowDirection, 1), {"DrawGlyph(247,50,131) 18pt"}, 'm'},
        {"pedal press", GhostNotesMark(itPedal, 1), {"DrawGlyph(236,52,122) 18pt"}, 'm'},
        {"breath", GhostNotesMark(itBreath), {"DrawGlyph(250,50,128) 18pt"}, 'm'},
        {"fingering 3", GhostNotesMark(itFingering, 3), {"TextOut(248,44,\"3\")"}, 'm'},
        {"fingering p", GhostNotesMark(itFingering, 11), {"TextOut(248,40,\"p\")"}, 'm'},
        {"string number 2", GhostNotesMark(itStringNumber, 2), {"DrawGlyph(245,59,149) 12pt"}, 'm'},
        {"hammer-on", GhostNotesMark(itLegato, 0), {"TextOut(246,44,\"H\")"}, 'm'},
        {"accidental mark", GhostNotesMark(itAccidental, 101), {"DrawGlyph(239,56,230) 18pt"}, 'm'},
        {"dots mark", GhostNotesMark(itDots, 0, 1), {"FillEllipse(259,49,262,52)", "FillEllipse(264,49,267,52)"}, 'm'},
        {"tremolo mark",
         GhostNotesMark(itTremolo, 0, 3),
         {"Line(244,50,250,47)", "Line(244,53,250,50)", "Line(244,56,250,53)"},
         'm'},
        {"hand mark",
         GhostNotesMark(itHandDirection, 0),
         {"Line(250,44,250,56)", "Polyline((246,48) (250,44) (254,48))"},
         'm'},
        {"portamento mark", GhostNotesMark(itPortamento), {"FillRect(246,49,254,51)"}, 'm'},
        {"fall", GhostNotesMark(itFall, 0), {"DrawGlyph(250,46,92) 18pt"}, 'm'},
        {"brackets mark", GhostNotesMark(79, 0), {"TextOut(248,44,\"(\")", "TextOut(252,44,\")\")"}, 'm'},
    };
}

// Runs the table: for each case it builds the prototype, draws it once and compares both results
// of DrawNoteGhost, the shapes on the canvas and the anchor left in the frame.
TEST(NoteGhost, GlyphsAndShapesOfEachPrototype) {
    for (const TNoteCase& c : NoteCases()) {
        SCOPED_TRACE(c.Name);
        // Each case needs a new rig: Make changes the window's ghost line, drawing may move the
        // anchor, and the canvas keeps adding to its calls.
        GhostNotesGhostRig rig;
        auto item = c.Make(rig);
        // The frame only borrows the prototype, so the item must live until the drawing is done.
        rig.ghost.Item = item.get();
        EXPECT_TRUE(rig.f.window->DrawNoteGhost(rig.ghost));
        const auto shapes = GhostNotesShapes(rig.canvas);
        ExpectShapes(c.Expected, shapes);
        // Free marks are expected at the mouse, (1000, 300), while notes and rests keep the anchor
        // the frame came with.
        const QPoint anchor = c.Anchor == 'm' ? rig.ghost.Mouse : QPoint(900, 320);
        EXPECT_EQ(rig.ghost.Anchor, anchor);
    }
}

// DrawNoteGhost must answer false for prototypes outside its family, and in that case leave canvas
// and anchor as they were.
TEST(NoteGhost, OtherTypesAreNotItsOwn) {
    GhostNotesGhostRig rig;
    EXPECT_FALSE(rig.f.window->DrawNoteGhost(rig.ghost)); // no prototype
    for (uint8_t type : {itClef, itDynamic, itTuplet}) {
        // The item dies at the end of each round, so the frame has to get the new pointer before
        // the next drawing call.
        auto item = MakeMark(type, 1);
        rig.ghost.Item = item.get();
        // Without the conversion a uint8_t would be printed as a character.
        EXPECT_FALSE(rig.f.window->DrawNoteGhost(rig.ghost)) << int(type);
    }
    std::unique_ptr<TQVItem> slur(CreateItem(itLiga, nullptr));
    rig.ghost.Item = slur.get();
    EXPECT_FALSE(rig.f.window->DrawNoteGhost(rig.ghost));
    // The canvas is not cleared in between, so this one check covers all five refused calls: no
    // prototype, three mark types and the slur.
    EXPECT_TRUE(GhostNotesShapes(rig.canvas).empty());
    EXPECT_EQ(rig.ghost.Anchor, QPoint(900, 320));
}

TEST(NoteGhost, DrumNoteWithAFixedLineSitsOnItsStaffPosition) {
    GhostNotesGhostRig rig;
    TQVCalcStaff row;
    row.Top = 800; // the top line 100 pixels down the page
    rig.f.window->FMouseStaffLayout = &row;
    // The row's top counts from the top of its page, the anchor is in document pixels, so the
    // expected value needs the page's own offset.
    const int pageTop = rig.f.window->PagePlace(0)->Top;
    // Wherever the mouse is vertically, the head sits on the middle line
    // (position 41): two spaces below the top line, its stem down.
    for (int line : {-20, 0, 4, 30}) {
        SCOPED_TRACE(line);
        // One rig serves all four lines, so calls and anchor are reset each round; otherwise the
        // shapes would pile up and a moved anchor from the last round could pass for a new one.
        rig.canvas.ClearCalls();
        rig.ghost.Anchor = {900, 320};
        rig.f.window->FGhostLine = static_cast<int16_t>(line);
        auto note = MakeNote(128);
        dynamic_cast<TQVNote&>(*note).FFixedLine = 41;
        rig.ghost.Item = note.get();
        EXPECT_TRUE(rig.f.window->DrawNoteGhost(rig.ghost));
        // Only y changes, to 100 + 2 * 8 = 116 pixels below the page's top. The head stays at the
        // centre of the ghost, because the anchor carries the position.
        EXPECT_EQ(rig.ghost.Anchor, QPoint(900, pageTop + 100 + 2 * 8));
        ExpectShapes({"DrawGlyph(246,50,53) 18pt", "FillPolygon((246,50) (247,50) (247,78) (246,78))"},
                     GhostNotesShapes(rig.canvas));
    }
}

TEST(NoteGhost, SeveralVoicesTurnTheStemByTheCursorVoice) {
    GhostNotesGhostRig rig;
    TQVWindow& w = *rig.f.window;
    // These four indices must name the measure fetched below, since its flag is meant to act on
    // the note under the mouse.
    w.FMousePiece = 0;
    w.FMousePart = 0;
    w.FMouseMeasure = 1;
    w.FMouseStaff = 0;
    TQVMeasure* measure = rig.score().GetPiece(0)->GetPart(0)->GetMeasure(1);
    ASSERT_NE(measure, nullptr);
    // The flags may still be empty, and element 0 may be touched only after the vector has grown.
    if (measure->StaffFlags().empty()) measure->StaffFlags().resize(1);
    // This bit marks the staff as having several voices in the measure. It is added with an or, so
    // that other flags stay.
    measure->StaffFlags()[0] |= 1;
    const struct {
        int Voice, Line;
        const char* Stem;
    } cases[] = {
        {0, 8, "FillPolygon((253,22) (254,22) (254,50) (253,50))"}, // first voice up, even above the middle
        {1, 4, "FillPolygon((246,50) (247,50) (247,78) (246,78))"}, // other voices down
    };
    for (const auto& c : cases) {
        rig.canvas.ClearCalls();
        w.FCursorVoice = c.Voice;
        w.FGhostLine = static_cast<int16_t>(c.Line);
        auto note = MakeNote(128);
        rig.ghost.Item = note.get();
        rig.f.window->DrawNoteGhost(rig.ghost);
        ExpectShapes({"DrawGlyph(246,50,53) 18pt", c.Stem}, GhostNotesShapes(rig.canvas));
    }
}

// A tablature ghost shows the fret number instead of a head, with stem and bars built from the
// size of that number. The expected strings are therefore computed from measured text and not
// written out.
TEST(NoteGhost, TablatureNoteShowsTheFret) {
    GhostNotesGhostRig rig;
    TQVWindow& w = *rig.f.window;
    TQVStaff* staff = rig.score().GetPiece(0)->GetPart(0)->GetStaff(0);
    ASSERT_NE(staff, nullptr);
    // The test expects stems, bars and circles, the signs of duration, so the staff is set to show
    // them.
    staff->SetShowDuration(true);
    rig.ghost.Staff = staff;
    rig.ghost.Tablature = true;
    w.FCursorFret = 7;
    // Measuring on a canvas of its own keeps these steps out of the calls recorded for the ghost.
    TQVRecordingCanvas measuring;
    TQVFont font;
    font.Name = rig.score().TextFonts()[0].Name;
    font.Size = 7;
    measuring.SetFont(font);
    const int tw = measuring.TextWidth("7"), th = measuring.TextHeight("7");
    // The number is centred on (250, 50) with whole-number division: a width of 5 gives left = 250
    // - 2 = 248.
    const int left = 250 - tw / 2, top = 50 - th / 2;
    const std::string text = "TextOut(" + std::to_string(left) + "," + std::to_string(top) + ",\"7\")";
    // Strings 4 and above put the stem down, below the number.
    w.FGhostLine = 5;
    auto sixteenth = MakeNote(32);
    rig.ghost.Item = sixteenth.get();
    EXPECT_TRUE(w.DrawNoteGhost(rig.ghost));
    // The stem starts 4 pixels under the number. With a text height of 10, top is 45, the stem
    // starts at 59 and ends at 87.
    const int below = top + th + 4;
    const std::string stem =
        "FillRect(250," + std::to_string(below) + ",251," + std::to_string(below + 28) + ")";
    // A sixteenth has two bars, each 2 pixels thick with 1 pixel between them, counted back from
    // the stem's end: for an end of 87 they cover 85 to 87 and 82 to 84.
    const int end = below + 28;
    ExpectShapes({text, stem, "FillRect(251," + std::to_string(end - 2) + ",256," + std::to_string(end) + ")",
                  "FillRect(251," + std::to_string(end - 5) + ",256," + std::to_string(end - 3) + ")"},
                 GhostNotesShapes(rig.canvas));
    // A half note is circled, its stem up above the number; a whole note
    // has no stem.
    rig.canvas.ClearCalls();
    w.FGhostLine = 1;
    auto half = MakeNote(256);
    rig.ghost.Item = half.get();
    w.DrawNoteGhost(rig.ghost);
    // The 4 pixels count from the number, not from the circle, which reaches one pixel further out
    // on each side. With top at 45 the stem runs from 13 to 41.
    const int above = top - 4;
    ExpectShapes({text,
                  "Ellipse(" + std::to_string(left - 1) + "," + std::to_string(top - 1) + "," +
                      std::to_string(left + tw + 1) + "," + std::to_string(top + th + 1) + ")",
                  "FillRect(250," + std::to_string(above - 28) + ",251," + std::to_string(above) + ")"},
                 GhostNotesShapes(rig.canvas));
    rig.canvas.ClearCalls();
    auto whole = MakeNote(512);
    rig.ghost.Item = whole.get();
    w.DrawNoteGhost(rig.ghost);
    // The half note above gives three shapes: number, circle and stem. Only the count is checked
    // here, one fewer.
    EXPECT_EQ(GhostNotesShapes(rig.canvas).size(), 2u);
}

// The mouse on the first note of a laid-out measure.
struct OverNoteRig : GhostNotesGhostRig {
    // Borrowed from the window's layout and not owned; null until a note is found. Rect and StemUp
    // mean something only when Found is true.
    const TQVCalcItem* Note = nullptr;
    TQVPixelRect Rect; // document pixels
    bool StemUp = true;
    bool Found = false;
    // The base constructor has already put the mouse off the page; this one moves it onto a note.
    // Fatal gtest assertions cannot be used in a constructor, so failure is left in Found for the
    // test to assert.
    OverNoteRig() {
        TQVWindow& w = *f.window;
        // The first note of the first measure that has one, the mouse on its head.
        for (int measure = 0; measure < 8 && !Found; ++measure)
            for (int k = 0; k < 4 && !Found; ++k) {
                const QPoint point = w.GetNotePoint(0, 0, 0, measure, 0, 0, k);
                // The point (0, 0) counts as "no such note", and the search goes on with the next
                // one.
                if (point == QPoint(0, 0)) continue;
                w.UpdateMouseLocation(point, true);
                // Both the mouse location and the drag point have to be set before FindNearestNote
                // is asked.
                w.FDragPoint = point;
                Note = w.FindNearestNote();
                Found = Note != nullptr;
            }
        if (!Found) return;
        Rect = w.CalcItemRect(*Note, Note->Rect, false);
        const TQVPagePlace* place = w.PagePlace(w.ItemPageIndex(*Note));
        // CalcItemRect gives pixels within the page; adding the page's place makes them document
        // pixels, the system of the anchor. On a page whose left edge is at 20, an item from 30 to
        // 38 lies from 50 to 58.
        Rect = {Rect.Left + place->Left, Rect.Top + place->Top, Rect.Right + place->Left,
                Rect.Bottom + place->Top};
        StemUp = dynamic_cast<const TQVNote&>(*Note->Item).IsStemUp(score().GetEffectiveViewStyle());
    }
};

TEST(NoteGhost, MarksOverANoteGoWhereTheyWouldAttach) {
    OverNoteRig rig;
    ASSERT_TRUE(rig.Found) << "no note under the first note's point";
    const QPoint position(900, 320); // the note position the frame found
    // The sign d points away from the stem. As y grows downwards, a stem-up note has its marks
    // below: the staccato lands at 320 + 10 = 330, and with the stem down at 310.
    const int space = 8, d = rig.StemUp ? 1 : -1;
    // The expected anchors depend on the note that was found, so they are computed from the rig's
    // rectangle and stem and hold for either direction.
    const struct {
        const char* Name;
        std::function<std::unique_ptr<TQVItem>()> Make;
        QPoint Anchor;
    } cases[] = {
        {"staccato: one space and 2 units beside the note position",
         [] { return MakeMark(itStaccato); },
         {900, 320 + d * (space + 2)}},
        {"portamento as the staccato", [] { return MakeMark(itPortamento); }, {900, 320 + d * (space + 2)}},
        {"fermata: a space beyond the note's box",
         [] { return MakeMark(itFermata); },
         {900, rig.StemUp ? rig.Rect.Bottom + space : rig.Rect.Top - space}},
        {"trill as the fermata",
         [] { return MakeMark(itTrill, 0); },
         {900, rig.StemUp ? rig.Rect.Bottom + space : rig.Rect.Top - space}},
        {"flageolet: three spaces above the note's top",
         [] { return MakeMark(itHarmonicHead); },
         {900, rig.Rect.Top - 3 * space}},
        {"glissando: a space right, at the note's middle",
         [] { return MakeMark(itGlissando); },
         {900 + space, (rig.Rect.Top + rig.Rect.Bottom) / 2}},
        {"accidental, dots, tremolo stay at the note position", [] { return MakeMark(itAccidental, 2); },
         position},
        {"dots", [] { return MakeMark(itDots); }, position},
        {"tremolo", [] { return MakeMark(itTremolo, 0, 1); }, position},
        {"pedal follows the mouse", [] { return MakeMark(itPedal, 1); }, {1000, 300}},
        {"breath follows the mouse", [] { return MakeMark(itBreath); }, {1000, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The last mark may have moved the anchor, and each offset is expected from the same note
        // position. The canvas is left alone, because this test looks at no shapes.
        rig.ghost.Anchor = position;
        auto item = c.Make();
        rig.ghost.Item = item.get();
        EXPECT_TRUE(rig.f.window->DrawNoteGhost(rig.ghost));
        EXPECT_EQ(rig.ghost.Anchor, c.Anchor);
    }
    // Two spaces above the note's box the nearest note is the same, but the
    // mouse is not over it: the staccato follows the mouse.
    rig.f.window->FDragPoint.ry() -= (rig.Rect.Bottom - rig.Rect.Top) / 2 + 2 * space;
    // Only the drag point has moved, by half the box height plus 16 pixels; for a box 40 high that
    // is 36 pixels up. UpdateMouseLocation is not called again.
    rig.ghost.Anchor = position;
    auto staccato = MakeMark(itStaccato);
    rig.ghost.Item = staccato.get();
    rig.f.window->DrawNoteGhost(rig.ghost);
    EXPECT_EQ(rig.ghost.Anchor, QPoint(1000, 300));
}

// --- the picture of the family --------------------------------------------------------

// Where the pictures go: build/pages/ghosts beside the test programs' folder.
QString GhostNotesPagesFolder() {
    return QCoreApplication::applicationDirPath() + "/../pages/ghosts";
}

// The reference is compared pixel by pixel, and with a family missing Qt would put another font in
// its place and change the picture.
bool GhostNotesFontsInstalled() {
    return QFontDatabase::hasFamily(MusicFontName) && QFontDatabase::hasFamily("Liberation Serif") &&
           QFontDatabase::hasFamily("Liberation Sans");
}

// One cell of the picture: prototype, height on the staff and the caption under it.
struct TCell {
    std::string Caption;
    std::function<std::unique_ptr<TQVItem>(GhostNotesGhostRig&)> Make;
    int Line; // the ghost line: half spaces above the first ledger line below the staff
};

// Draws all cells on one sheet, saves it as a PNG and compares that with the stored reference. A
// cell's index fixes its place, so adding, moving or recaptioning a cell needs a new reference.
TEST(NoteGhostPicture, NotesRestsAndMarks) {
    if (!GhostNotesFontsInstalled()) GTEST_SKIP() << "the music font or the Liberation fonts are not installed";
    auto grace = [](uint8_t request) {
        // The inner function outlives the parameter, so the request is captured by value.
        return [=](GhostNotesGhostRig&, TQVItem& n) {
            dynamic_cast<TQVNote&>(n).FGraceRequest = request;
            // Bit 4 asks for the slash, and here it also brings a flat, so one cell shows both.
            if (request & 4) AddMark(n, itAccidental, 0);
        };
    };
    auto head = [](uint8_t style) {
        return [=](GhostNotesGhostRig&, TQVItem& n) { SetByte(n, NoteRec::HeadStyle, style); };
    };
    const std::vector<TCell> cells = {
        {"quarter, sharp, 2 dots",
         Note(128, 3,
              [](GhostNotesGhostRig&, TQVItem& n) {
                  AddMark(n, itAccidental, 2);
                  AddMark(n, itDots, 0, 1);
              }),
         3},
        {"half, stem down", Note(256, 9), 9},
        {"whole", Note(512, 5), 5},
        {"breve", Note(1024, 5), 5},
        {"eighth", Note(64, 4), 4},
        {"16th, stem down", Note(32, 10), 10},
        {"32nd", Note(16, 2), 2},
        {"grace, flat, slashed", Note(64, 5, grace(1 | 4)), 5},
        {"grace after", Note(128, 5, grace(1 | 2)), 5},
        {"slash head", Note(128, 6, head(2)), 6},
        {"rhythmic slash", Note(128, 6, head(4)), 6},
        {"harmonic head", Note(256, 4, head(3)), 4},
        {"bracketed", Note(128, 4, [](GhostNotesGhostRig&, TQVItem& n) { SetByte(n, NoteRec::BeamFlags, 1 << 2); }), 4},
        {"staccato, accent",
         Note(128, 4,
              [](GhostNotesGhostRig&, TQVItem& n) {
                  AddMark(n, itStaccato);
                  AddMark(n, itArticulation, 0);
              }),
         4},
        {"tenuto above", Note(128, 9, [](GhostNotesGhostRig&, TQVItem& n) { AddMark(n, itPortamento); }), 9},
        {"tremolo", Note(256, 4, [](GhostNotesGhostRig&, TQVItem& n) { AddMark(n, itTremolo, 0, 3); }), 4},
        {"tie, triplet",
         Note(64, 4,
              [](GhostNotesGhostRig&, TQVItem& n) {
                  dynamic_cast<TQVNote&>(n).AddChild(CreateItem(itLiga, &n));
                  AddMark(n, itTuplet, 3);
              }),
         4},
        {"glissando, fall", Note(128, 4, [](GhostNotesGhostRig&, TQVItem& n) { AddMark(n, itGlissando, 0); }), 4},
        {"whole rest", Rest(512), 8},
        {"half rest", Rest(256), 6},
        {"quarter rest", Rest(128), 6},
        {"8th rest, dot", Rest(64, true), 6},
        {"16th rest", Rest(32), 6},
        {"128th rest", Rest(4), 6},
        {"fermata", GhostNotesMark(itFermata, 0), 14},
        {"trill, sharp", GhostNotesMark(itTrill, 3), 14},
        {"turn", GhostNotesMark(itTurn, 0), 14},
        {"mordent", GhostNotesMark(itMordent, 0), 14},
        {"down bow", GhostNotesMark(itBowDirection, 1), 14},
        {"marcato", GhostNotesMark(itArticulation, 1), 14},
        {"pedal", GhostNotesMark(itPedal, 1), -2},
        {"breath", GhostNotesMark(itBreath), 13},
        {"fingering 4", GhostNotesMark(itFingering, 4), 14},
        {"string 2", GhostNotesMark(itStringNumber, 2), 14},
        {"hammer-on", GhostNotesMark(itLegato, 0), 14},
        {"natural", GhostNotesMark(itAccidental, 4), 6},
    };
    constexpr int CellW = 160, CellH = 130, Columns = 6;
    // Rounds up, so a last row that is not full still gets its space: 36 cells give 41 / 6 = 6
    // rows, 37 would give 7.
    const int rows = (static_cast<int>(cells.size()) + Columns - 1) / Columns;
    // One rig serves all cells, so whatever differs between cells has to be set again in the loop.
    GhostNotesGhostRig rig;
    TQVBitmapCanvas sheet(CellW * Columns, CellH * rows);
    // Hard edges keep the exact comparison at the end from depending on blended pixels.
    sheet.SetAntialias(false);
    // The staff's top line at 55; the first ledger line below it at 95.
    constexpr int TopLine = 55, FirstLedger = TopLine + 5 * 8;
    for (size_t i = 0; i < cells.size(); ++i) {
        // Fills the sheet row by row: cell 7 is at column 1, row 1, so its corner is (160, 130).
        const int left = static_cast<int>(i % Columns) * CellW, top = static_cast<int>(i / Columns) * CellH;
        // From here on coordinates count from the cell's own corner, so the staff and the ghost
        // need no offsets.
        sheet.SetViewportOrigin(left, top);
        sheet.SetPen(clSilver, 1);
        for (int k = 0; k < 5; ++k)
            sheet.Line(8, TopLine + k * 8, CellW - 8, TopLine + k * 8);
        TQVGhostFrame& ghost = rig.ghost;
        // Turns the rig's frame from the recording canvas to the sheet.
        ghost.Canvas = &sheet;
        ghost.Color = 0x00800000; // dark blue
        ghost.W = CellW;
        // The ghost gets the upper 100 of the cell's 130 pixels; the rest is left for the caption.
        ghost.H = 100;
        ghost.Cx = CellW / 2;
        ghost.Cy = FirstLedger - cells[i].Line * 8 / 2;
        auto item = cells[i].Make(rig);
        // Rests and marks do not set the ghost line, so it is set here, after Make. For notes this
        // overwrites the line given to Note, so the two numbers in a cell should agree.
        rig.f.window->FGhostLine = static_cast<int16_t>(cells[i].Line);
        ghost.Item = item.get();
        EXPECT_TRUE(rig.f.window->DrawNoteGhost(ghost)) << cells[i].Caption;
        TQVFont caption;
        caption.Name = "Liberation Sans";
        caption.Size = 7;
        caption.Color = clGray;
        // A clear brush leaves the background of the caption unpainted.
        sheet.SetBrush(clWhite, TQVBrushStyle::Clear);
        sheet.SetFont(caption);
        sheet.TextOut(4, CellH - 14, cells[i].Caption);
    }
    // Creates missing parent folders too, and does no harm when the folder is already there.
    QDir().mkpath(GhostNotesPagesFolder());
    const QString written = GhostNotesPagesFolder() + "/notes.png";
    // The picture is saved before the reference is looked for, so it can be viewed when the
    // reference is missing or differs.
    ASSERT_TRUE(sheet.SaveToPng(written.toStdString()));
    const QString reference = QString(QV_TEST_DATA_DIR) + "/ghosts/notes.png";
    QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << "no reference " << reference.toStdString() << "; look at "
                                    << written.toStdString() << " and copy it there when it is right";
    // The sheet is read back from its file, so both pictures have been through PNG, and both are
    // turned into the same format, so that only size and colours can make them differ.
    const QImage actual = QImage(written).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(actual == expected.convertToFormat(QImage::Format_RGB32))
        << written.toStdString() << " differs from " << reference.toStdString();
}

} // namespace
