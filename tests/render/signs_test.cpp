// Single-glyph marks and the mark colour rule, note symbol marks, segno,
// coda and jumps, bar-line marks, break signs and measure handles, drawn on
// the recording canvas.
#include <gtest/gtest.h>

#include "model/scoresettings.h"
#include "model/graphics.h"
#include "model/usersymbol.h"
#include "tests/render/markitems.h"

using namespace qv;
using namespace qvtest;

namespace {

// --- single-glyph marks ----------------------------------------------------------------

TEST(GlyphMarks, GlyphsByTypeAndValue) {
    // Values that have no glyph are listed next to those that do, so both the gaps and the ends of
    // each range are covered. Turns count up from 124, the pedal's two glyphs run against their
    // values, and a breath gives the same glyph for 0 and 7.
    struct TCase {
        uint8_t Type, Value;
        int Glyph; // 0: nothing drawn
    };
    const TCase cases[] = {
        {itTurn, 0, 124},         {itTurn, 3, 127},          {itTurn, 4, 0},
        {itMordent, 1, 135},      {itMordent, 4, 0},         {itFermata, 1, 141},
        {itFermata, 5, 142},      {itFermata, 8, 145},       {itFermata, 2, 0},
        {itFermata, 9, 0},        {itArticulation, 0, 164},  {itArticulation, 3, 165},
        {itArticulation, 7, 163}, {itArticulation, 9, 223},  {itArticulation, 10, 168},
        {itArticulation, 23, 181}, {itArticulation, 2, 0},   {itArticulation, 24, 0},
        {itPedal, 1, 122},        {itPedal, 0, 123},         {itPedal, 2, 0},
        {itBreath, 0, 128},       {itBreath, 7, 128},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        TQVMark* mark = NewMarkOf(s, c.Type, c.Value);
        mark->Data().SetU8(MarkRec::ViewFlags, 0x08); // square brackets
        TQVCalcItem& item = MarkAt(s, mark, 150, 90, 160, 110);
        // The mark is selected in every case, which separates two rules: brackets need a glyph,
        // while the selection corners do not.
        SelectItem(s, item);
        const Strings calls = Record(s);
        // The glyph's place is the rectangle's left edge and the middle of its height, (90 + 110)
        // / 2 = 100.
        EXPECT_EQ(Drawn(calls, "DrawGlyph"), c.Glyph ? Strings{Glyph(150, 100, c.Glyph)} : Strings{})
            << int(c.Type) << "/" << int(c.Value);
        // Brackets with a glyph only; the corners of a selected mark always.
        EXPECT_EQ(Calls(calls, "DrawText").size(), c.Glyph ? 2u : 0u) << int(c.Type) << "/" << int(c.Value);
        EXPECT_EQ(Calls(calls, "Polyline").size(), 4u) << int(c.Type) << "/" << int(c.Value);
    }
}

// Active voice style turns a mark grey when it belongs to another part, or to another voice if it
// is compared by voice. Fermatas and articulations are compared without the binding bits; a turn
// needs them. Colouring by voice follows the same split: an unbound turn keeps its own colour.
TEST(GlyphMarks, TheMarkColourRule) {
    // The cursor stands in voice 1 of the part; the marks are in voice 0.
    struct TCase {
        uint8_t Type;
        uint8_t PartViewFlags; // bits 4-5 = 2 bind the mark to its voice
        TQVDataStyle Style;
        int CursorPart;
        TQVColor Colour;
    };
    // A colour that no rule produces, so finding it in the call proves that the mark's own colour
    // was used.
    const TQVColor own = 0x123456;
    const TCase cases[] = {
        {itTurn, 0, TQVDataStyle::dsNormal, 0, own},
        {itTurn, 0, TQVDataStyle::dsActiveVoice, 0, own},      // not bound: no voice compared
        {itTurn, 0x20, TQVDataStyle::dsActiveVoice, 0, clGray},
        {itTurn, 0, TQVDataStyle::dsActiveVoice, 1, clGray},   // another part
        {itFermata, 0, TQVDataStyle::dsActiveVoice, 0, clGray},
        {itArticulation, 0, TQVDataStyle::dsActiveVoice, 0, clGray},
        {itTurn, 0, TQVDataStyle::dsColorVoices, 0, own},      // not bound: its own colour
        {itTurn, 0x20, TQVDataStyle::dsColorVoices, 0, 0x800000},
        {itFermata, 0, TQVDataStyle::dsColorVoices, 0, 0x800000},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        // Value 0 has a glyph for all three types, which the check for exactly one DrawGlyph call
        // relies on.
        TQVMark* mark = NewMarkOf(s, c.Type, 0);
        mark->Data().SetU32(MarkRec::Color, own);
        mark->Data().SetU8(MarkRec::PartViewFlags, c.PartViewFlags);
        s.SetVoice(mark, 0, 0);
        MarkAt(s, mark, 150, 90, 160, 110);
        s.view.DataStyle = c.Style;
        // The cursor's voice differs from the mark's voice 0 in every case. A mark of the cursor's
        // part that keeps its colour was therefore not compared by voice.
        s.view.FCursorVoice = 1;
        s.view.FCursorPart = c.CursorPart;
        const Strings glyphs = Calls(Record(s), "DrawGlyph");
        ASSERT_EQ(glyphs.size(), 1u);
        char colour[16];
        // The colour is the last item of the recorded call, so the closing bracket belongs to the
        // search text. The own colour, for example, becomes $00123456).
        std::snprintf(colour, sizeof colour, "$%08X)", c.Colour);
        EXPECT_NE(glyphs[0].find(colour), std::string::npos) << int(c.Type) << " " << glyphs[0];
    }
}

// Hiding works at three levels here: the mark's own flag, the staff in one column and the voice.
// Each level leaves a different amount on the page.
TEST(GlyphMarks, HiddenMarksAndHiddenStavesAndVoices) {
    OneStaff s;
    TQVMark* fermata = NewMarkOf(s, itFermata, 0);
    // Bit 0x80 hides the mark. The other bit, 0x20, goes with the lesson mode set below and gives
    // the green cross, which is drawn although the glyph is not.
    fermata->Data().SetU8(MarkRec::ViewFlags, 0x80 | 0x20);
    TQVCalcItem& item = MarkAt(s, fermata, 150, 90, 160, 110);
    SelectItem(s, item);
    s.score.FLessonMode = 1;
    // Hidden: corners and the lesson cross, no glyph.
    Strings calls = Record(s);
    EXPECT_TRUE(Calls(calls, "DrawGlyph").empty());
    EXPECT_EQ(Calls(calls, "Polyline").size(), 4u);
    // The cross is two green lines, and the pen colour keeps the staff lines out of the count.
    EXPECT_EQ(CallsWith(calls, "Line", "pen($0000FF00").size(), 2u);
    // Hidden symbols shown: grey.
    s.view.FHideShow = true;
    calls = Record(s);
    ASSERT_EQ(Calls(calls, "DrawGlyph").size(), 1u);
    EXPECT_NE(Calls(calls, "DrawGlyph")[0].find("$00C0C0C0)"), std::string::npos);
    // A staff hidden in the column draws nothing at all.
    s.StaffRecord(0, 0).Hidden = true;
    // Hidden symbols are still being shown at this point, so the test also proves that this
    // setting does not override a hidden staff. Even the selection corners disappear.
    EXPECT_TRUE(Calls(Record(s), "Polyline").empty());
    // An articulation of a hidden voice draws nothing; a fermata does.
    OneStaff v;
    TQVMark* accent = NewMarkOf(v, itArticulation, 0);
    TQVMark* hold = NewMarkOf(v, itFermata, 0);
    v.SetVoice(accent, 0, 0);
    v.SetVoice(hold, 0, 0);
    MarkAt(v, accent, 150, 90, 160, 110);
    MarkAt(v, hold, 170, 90, 180, 110);
    // Both marks belong to the voice that is made invisible, and they stand at different places so
    // that the remaining glyph shows which one was drawn: x = 170 is the fermata.
    v.parts[0]->GetStaff(0)->GetVoice(0)->Data().SetU8(VoiceRec::Visible, 0);
    EXPECT_EQ(Drawn(Record(v), "DrawGlyph"), Strings{Glyph(170, 100, 140)});
}

// --- note symbol marks -------------------------------------------------------------------

TEST(NoteSymbols, PercussionAndBowingGlyphs) {
    struct TCase {
        uint8_t Type, Value;
        Strings Glyphs;
    };
    const TCase cases[] = {
        {itOpenHiHat, 0, {Glyph(150, 100, 'g')}},
        {itHalfOpenHiHat, 0, {Glyph(150, 100, 'h')}},
        {itStopped, 0, {Glyph(150, 100, 'a')}},
        {itBowDirection, 0, {Glyph(150, 96, 130)}},
        {itBowDirection, 1, {Glyph(150, 96, 131)}},
        {itBowDirection, 2, {}},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        MarkAt(s, NewMarkOf(s, c.Type, c.Value), 150, 90, 160, 110);
        EXPECT_EQ(Drawn(Record(s), "DrawGlyph"), c.Glyphs) << int(c.Type) << "/" << int(c.Value);
    }
}

// The dot is centred across the rectangle, at 155, and grows from 3 pixels at 100 % to 5 at 150 %.
// The bar keeps one pixel free at the left, right and top, so 150 to 170 becomes 151 to 169, and
// it is 2 thick.
TEST(NoteSymbols, StaccatoDotAndPortamentoBar) {
    struct TCase {
        int Zoom;
        std::string Dot;
    };
    // The dot's box starts half a unit higher above 100 %.
    const TCase cases[] = {{100, "FillEllipse(154,98,157,101)"}, {150, "FillEllipse(230,147,235,152)"}};
    for (const TCase& c : cases) {
        OneStaff s;
        MarkAt(s, NewMarkOf(s, itStaccato, 0), 150, 90, 160, 110);
        EXPECT_EQ(Drawn(Record(s, c.Zoom), "FillEllipse"), Strings{c.Dot}) << c.Zoom;
    }
    OneStaff p;
    MarkAt(p, NewMarkOf(p, itPortamento, 0), 150, 90, 170, 110);
    EXPECT_EQ(CallsWith(Record(p), "FillRect", "brush($00000000"), Strings{"FillRect(151,91,169,93)"});
}

// A beam width of 8 is 0.8 mm, which at 96 pixels per inch is 0.8 * 96 / 25.4 = 3.02, so a stroke
// of 3. The step between strokes is thickness plus gap: 0.35 mm rounds to 1 and gives 4. At size
// 200 the thickness is 6, the gap 3 and the step 9.
TEST(NoteSymbols, TremoloThicknessFollowsTheBeamSettings) {
    // A width of 0 draws the same as 8. With a space of 0 the gap is a third of the thickness, 1
    // for a stroke of 3 and 2 for one of 6, so the third case steps by 8.
    struct TCase {
        float Beam, Space; // tenths of a millimetre
        double Size;
        std::string Pen;
        Strings Lines;
    };
    // Three strokes; StaffSpace 7: y0 = 90 + t + 1, the end 3.5 higher.
    const TCase cases[] = {
        {0, 0, 100, "pen($00000000,3,solid)", {Line(150, 94, 170, 90.5), Line(150, 98, 170, 94.5), Line(150, 102, 170, 98.5)}},
        {8, 3.5f, 100, "pen($00000000,3,solid)", {Line(150, 94, 170, 90.5), Line(150, 98, 170, 94.5), Line(150, 102, 170, 98.5)}},
        {16, 0, 100, "pen($00000000,6,solid)", {Line(150, 97, 170, 93.5), Line(150, 105, 170, 101.5), Line(150, 113, 170, 109.5)}},
        {8, 3.5f, 200, "pen($00000000,6,solid)", {Line(151, 97, 169, 93.5), Line(151, 106, 169, 102.5), Line(151, 115, 169, 111.5)}},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        s.score.Settings().SetSingle(ScoreRec::BeamWidth, c.Beam);
        s.score.Settings().SetSingle(ScoreRec::BeamSpace, c.Space);
        TQVMark* mark = NewMarkOf(s, itTremolo, 0);
        // The value is the number of strokes.
        mark->SetValueWord(3);
        MarkAt(s, mark, 150, 90, 170, 110).SizePercent = c.Size;
        // Searching by the whole pen checks thickness and colour together with the places, since a
        // stroke of another thickness would not be found at all.
        EXPECT_EQ(CallsWith(Record(s), "Line", c.Pen), c.Lines) << c.Beam << "/" << c.Space << "/" << c.Size;
    }
}

// The value chooses the end that carries the head: 0 puts it at the top edge and 1 at the bottom.
// The head is 4 high and as wide as the rectangle, with its point in the middle at 154.
TEST(NoteSymbols, HandDirectionArrows) {
    OneStaff up;
    MarkAt(up, NewMarkOf(up, itHandDirection, 0), 150, 90, 158, 120);
    Strings calls = Record(up);
    EXPECT_EQ(Drawn(calls, "Polyline"), Strings{"Polyline((150,94) (154,90) (158,94))"});
    OneStaff down;
    TQVCalcItem& item = MarkAt(down, NewMarkOf(down, itHandDirection, 1), 150, 90, 158, 120);
    // Drag state 3 moves the tail by the offset. The shaft therefore starts at 90 - 5 = 85, and
    // the handle goes with it while the head keeps its place at 120.
    item.DragState = 3;
    item.Offset = {0, -5};
    SelectItem(down, item);
    calls = Record(down);
    // The tail moves; the head stays at the bottom.
    EXPECT_EQ(CallsWith(calls, "Line", "pen($00000000"), Strings{Line(154, 85, 154, 120)});
    EXPECT_EQ(CallsWith(calls, "Polyline", "pen($00000000"), Strings{"Polyline((150,116) (154,120) (158,116))"});
    EXPECT_EQ(Handles(calls), Strings{HandleAt(154, 85)});
}

// The mark holds only an index into the score's list of symbols; the shapes themselves belong to
// the symbol.
TEST(NoteSymbols, UserSymbolsDrawTheirObjectsAtTheMarksPlace) {
    OneStaff s;
    auto symbol = std::make_unique<TQVUserSymbol>();
    auto* rect = static_cast<TQVRectangle*>(CreateItem(itRectangle, symbol.get()));
    // Sizes in the model are eighths of a pixel at 100 %, so 80 by 40 becomes 10 by 5. The result
    // ends at y = 95 and not at 100, which shows that the symbol is not stretched to the mark's
    // rectangle.
    rect->Data().SetU16(RectRec::Width, 80);
    rect->Data().SetU16(RectRec::Height, 40);
    rect->Data().SetU8(RectRec::BrushStyle, 1);
    // The list takes over the symbol here and the local pointer is empty afterwards, so the
    // rectangle has to be set up before this line.
    s.score.UserSymbols().push_back({"box", std::move(symbol)});
    TQVMark* mark = NewMarkOf(s, itUserSymbol, 0);
    TQVCalcItem& item = MarkAt(s, mark, 150, 90, 160, 100);
    SelectItem(s, item);
    Strings calls = Record(s);
    EXPECT_EQ(Drawn(calls, "Rectangle"), Strings{"Rectangle(150,90,160,95)"});
    EXPECT_EQ(Calls(calls, "Polyline").size(), 4u);
    // An index past the list draws nothing, not even the corners.
    mark->SetValueWord(1);
    calls = Record(s);
    EXPECT_TRUE(Calls(calls, "Rectangle").empty());
    EXPECT_TRUE(Calls(calls, "Polyline").empty());
}

// The text comes from SecondText, not from the mark's value, and is drawn as it stands in 10 point
// type.
TEST(NoteSymbols, VoiceNumbersCentredInTheirFont) {
    OneStaff s;
    TQVMark* mark = NewMarkOf(s, itVoiceNumber, 0);
    mark->SecondText = "a2";
    MarkAt(s, mark, 150, 90, 170, 110);
    const Strings texts = Calls(Record(s), "TextOut");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(TextOfCall(texts[0]), "a2");
    EXPECT_NE(texts[0].find("Times New Roman,10pt"), std::string::npos) << texts[0];
}

// --- segno, coda and jumps -------------------------------------------------------------------

TEST(Navigation, SegnoCodaAndJumps) {
    OneStaff s;
    TQVMark* segno = NewMarkOf(s, itSegno);
    TQVMark* coda = NewMarkOf(s, itCoda);
    TQVMark* dc = NewMarkOf(s, itDaCapo);
    TQVMark* ds = NewMarkOf(s, itDalSegno);
    MarkAt(s, segno, 110, 70, 120, 90);
    MarkAt(s, coda, 130, 70, 140, 90).SizePercent = 150;
    MarkAt(s, dc, 150, 70, 170, 90);
    MarkAt(s, ds, 180, 70, 200, 90);
    Strings calls = Record(s);
    EXPECT_EQ(Drawn(calls, "DrawGlyph"), (Strings{Glyph(110, 80, 'x'), Glyph(130, 85, 'y')}));
    EXPECT_EQ(TextsDrawn(calls), (Strings{"D.C.", "D.S."}));
    EXPECT_NE(Calls(calls, "TextOut")[0].find("Times New Roman,8pt"), std::string::npos);
    // Hidden and shown: the segno is drawn in its own colour, a jump never.
    for (TQVMark* m : {segno, coda, dc, ds}) m->Data().SetU8(MarkRec::ViewFlags, 0x80);
    s.view.FHideShow = true;
    calls = Record(s);
    EXPECT_EQ(Calls(calls, "DrawGlyph").size(), 2u);
    // Black here stands against the grey that a hidden fermata gets when hidden symbols are shown,
    // so these signs follow a rule of their own.
    EXPECT_NE(Calls(calls, "DrawGlyph")[0].find("$00000000)"), std::string::npos);
    EXPECT_TRUE(TextsDrawn(calls).empty());
}

// --- bar-line marks -------------------------------------------------------------------------

TEST(BarlineMarks, LinesByTypeWithTheEndSettings) {
    struct TCase {
        uint8_t Type;
        Strings Lines; // (x, width)
    };
    // The rectangle from 150 to 170; the lines run from the top line (100)
    // to the bottom line (128). With the three end settings 0: o = g = 1,
    // m = 3 units (2 for the ends of the piece).
    const TCase cases[] = {
        {itRepeatStart, {"Line(151,100,151,129) pen($00000000,3,solid) noaa", "Line(155,100,155,128) pen($00000000,1,solid) noaa"}},
        {itRepeatEnd, {"Line(165,100,165,128) pen($00000000,1,solid) noaa", "Line(169,100,169,129) pen($00000000,3,solid) noaa"}},
        {itSectionEnd, {"Line(170,100,170,128) pen($00000000,1,solid) noaa", "Line(167,100,167,128) pen($00000000,1,solid) noaa"}},
        {itPieceEnd, {"Line(166,100,166,128) pen($00000000,1,solid) noaa", "Line(169,100,169,129) pen($00000000,2,solid) noaa"}},
        {itPieceStart, {"Line(151,100,151,129) pen($00000000,2,solid) noaa", "Line(154,100,154,128) pen($00000000,1,solid) noaa"}},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        // Setting all three to 0 takes the score's own values out of the test, so the expected
        // places rest only on the figures given above.
        s.score.Settings().SetSingle(ScoreRec::ThinEndLine, 0);
        s.score.Settings().SetSingle(ScoreRec::BoldEndLine, 0);
        s.score.Settings().SetSingle(ScoreRec::EndLineSpace, 0);
        TQVCalcItem& item = MarkAt(s, NewMarkOf(s, c.Type), 150, 100, 170, 0);
        // A bottom of 0 shows that the lower end of the lines comes from the staff's bottom line
        // and not from the mark's rectangle.
        item.Rect.Bottom = 0;
        Strings lines;
        for (const auto& line : Calls(Record(s), "Line"))
            if (line.find("noaa") != std::string::npos) lines.push_back(line);
        EXPECT_EQ(lines, c.Lines) << int(c.Type);
    }
}

// The mark reaches from row 0 to row 2. The hidden row in between is skipped and does not end the
// span, so two staves with two dots each give four.
TEST(BarlineMarks, RepeatDotsOnEveryShownStaff) {
    // Three staves, the middle one hidden in the column, the last a six-line
    // tablature.
    PageBuilder b({{{5, 0}, {5, 0}, {6, 1}}});
    b.AddSystem(800, 6 * Space);
    b.AddColumn(1600);
    TQVMark* mark = b.NewMark(itRepeatStart, 0);
    TQVCalcItem& item = b.NewItem(mark, 0, 0, 0, 0, {1200, 800, 1360, 0});
    // This is the index of the last row covered, so the mark includes the tablature.
    item.EndStaffRow = 2;
    b.StaffRecord(0, 1).Hidden = true;
    const Strings calls = Record(b);
    Strings dots = Drawn(calls, "FillEllipse");
    ASSERT_EQ(dots.size(), 4u);
    // Dots at the second and third spaces: y1 = top + 1.5 spaces, the
    // tablature's two spaces apart. The score's end settings give o = 1,
    // m = 4 and g = 2: the dots' centre is 2 + 4 + 1 + 2 + 1 units in.
    const int top0 = b.Row(0, 0).Top / 8, top2 = b.Row(0, 2).Top / 8;
    // The tablature's own line distance is used because it differs from the staff's 7 pixels. The
    // integer halves below match the drawing: 1.5 spaces of 7 give 10, not 10.5.
    const int d2 = b.Row(0, 2).PixelLineDistance;
    // A dot is 3 pixels wide and high around its centre. The left edge is 1200 / 8 = 150, and 10
    // units further in is 160, so it runs from 159 to 162.
    auto dot = [](int y) { return "FillEllipse(159," + std::to_string(y - 1) + ",162," + std::to_string(y + 2) + ")"; };
    EXPECT_EQ(dots, (Strings{dot(top0 + 10), dot(top0 + 17), dot(top2 + d2 + d2 / 2), dot(top2 + d2 + d2 / 2 + 2 * d2)}));
    // A clear line style keeps the dots and draws no lines.
    mark->Data().SetU8(MarkRec::LineStyle, 5);
    const Strings clear = Record(b);
    EXPECT_EQ(Calls(clear, "FillEllipse").size(), 4u);
    EXPECT_TRUE(CallsWith(clear, "Line", "pen($00000000").empty());
}

// --- break signs and measure handles --------------------------------------------------------

TEST(ServiceMarks, BreakSignsOnlyWithServiceSymbolsInTheNormalStyle) {
    struct TCase {
        TQVWindowStyle Style;
        bool Special;
        size_t Fills; // FillRect calls in blue: two bars of each sign
    };
    const TCase cases[] = {{TQVWindowStyle::wsNormal, true, 4}, {TQVWindowStyle::wsNormal, false, 0},
                           {TQVWindowStyle::wsView, true, 0}, {TQVWindowStyle::wsPrint, true, 0},
                           {TQVWindowStyle::wsExport, true, 0}};
    for (const TCase& c : cases) {
        OneStaff s;
        // Break signs are items of the page layout without a mark in the model, so the pointer is
        // null and Kind alone decides what is drawn.
        TQVCalcItem& page = MarkAt(s, nullptr, 150, 80, 158, 100);
        page.Kind = CalcKind::PageBreakSign;
        TQVCalcItem& system = MarkAt(s, nullptr, 170, 80, 178, 100);
        system.Kind = CalcKind::SystemBreakSign;
        s.view.Style = c.Style;
        s.view.FSpecialShow = c.Special;
        const Strings calls = Record(s);
        EXPECT_EQ(CallsWith(calls, "FillRect", "brush($00FF0000").size(), c.Fills)
            << int(c.Style) << " " << c.Special;
    }
    OneStaff s;
    TQVCalcItem& page = MarkAt(s, nullptr, 150, 80, 158, 100);
    page.Kind = CalcKind::PageBreakSign;
    const Strings calls = Record(s);
    // The page sign is a sheet with its upper right corner cut by 3 pixels, and the second line
    // draws the folded corner. The filled triangle below it is an arrow head pointing to the left.
    EXPECT_EQ(CallsWith(calls, "Polyline", "pen($00FF0000"),
              (Strings{"Polyline((150,80) (155,80) (158,83) (158,91) (150,91) (150,80))",
                       "Polyline((155,80) (155,83) (158,83))"}));
    EXPECT_EQ(Drawn(calls, "FillPolygon"), Strings{"FillPolygon((153,92) (150,95) (153,98))"});
}

// Both staves have a selected measure, but only the staff with the cursor shows a handle. It
// stands at the column's right end in the middle of the item's height: (100 + 128) / 2 = 114 for
// the first and (175 + 203) / 2 = 189 for the second.
TEST(ServiceMarks, TheMeasureHandleOfTheCursorsStaff) {
    PageBuilder b({{{5, 0}, {5, 0}}});
    b.AddSystem(800);
    b.AddColumn(1600);
    TQVCalcItem& first = b.NewItem(nullptr, 0, 0, CalcKind::MeasureHandle, 0, {800, 800, 2400, 1024});
    TQVCalcItem& second = b.NewItem(nullptr, 0, 1, CalcKind::MeasureHandle, 0, {800, 1400, 2400, 1624});
    b.view.FSelPieces.push_back(std::make_unique<TQVSelPiece>());
    b.view.FSelPieces.back()->Piece = b.piece;
    // The list keeps the addresses of the two items, so they have to stay in place while the page
    // is drawn. The piece is set first so that the selection belongs to the page's own piece.
    b.view.FSelPieces.back()->GetMeasureList(0) = {&first, &second};
    const int right = static_cast<int>(Round(b.column->EndX / 8.0));
    Strings calls = Record(b);
    EXPECT_EQ(Handles(calls), Strings{HandleAt(right, 114)});
    // The right end being dragged shows where it goes.
    first.DragState = 4;
    // During the drag a red line marks the new right end at the old one plus 12 pixels, over the
    // height of the first staff.
    first.Offset = {12, 0};
    calls = Record(b);
    EXPECT_EQ(CallsWith(calls, "Line", "pen($000000FF,1"), Strings{Line(right + 12, 100, right + 12, 128)});
    // The first item is still in its drag state. Moving the cursor to the other staff is enough to
    // take its handle away, and the second staff's handle stands at the column's undragged end.
    b.view.FCursorStaff = 1;
    EXPECT_EQ(Handles(Record(b)), Strings{HandleAt(right, 189)});
}

} // namespace

namespace {

// An item tied to a tick and to the system's top needs its row to work out where it stands.
// Without one it is skipped as a whole, so neither glyph, text nor selection corners are drawn,
// and the rectangle it was given is not used instead.
TEST(Navigation, AnchoredMarksWithoutARowHaveNoPlace) {
    // The types cover different ways of drawing, such as a glyph for the segno, a text for the
    // jump and lines for the repeat sign, so the rule is checked for more than one kind of mark.
    for (uint8_t type : {itSegno, itDaCapo, itVolta, itDynamic, itRepeatStart}) {
        OneStaff s;
        TQVCalcItem& item = MarkAt(s, NewMarkOf(s, type, 1), 150, 90, 170, 110);
        item.Anchor = AnchorX::AtTick | AnchorY::SystemTop;
        // The row is cleared after MarkAt has built the item, leaving everything else about it
        // complete.
        item.Row = nullptr;
        SelectItem(s, item);
        const Strings calls = Record(s);
        EXPECT_TRUE(Calls(calls, "DrawGlyph").empty()) << int(type);
        EXPECT_TRUE(Calls(calls, "TextOut").empty()) << int(type);
        EXPECT_TRUE(Calls(calls, "Polyline").empty()) << int(type);
    }
}

} // namespace
