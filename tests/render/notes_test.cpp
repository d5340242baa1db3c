// Note heads, ledger lines, note accidentals and rests.
#include <gtest/gtest.h>

#include "render/drawers.h"
#include "tests/render/drawing.h"

using namespace qv;
using namespace qvtest;

namespace {

using Strings = std::vector<std::string>;

// The head item of a note: its rectangle from x = 110 to 118, one staff
// space high from top.
TQVCalcItem& Head(OneStaff& s, TQVNote* note, int top = 107) { return s.At(note, 0, 110, top, 118, top + 7); }

// The font part of a call: "font(...)".
std::string FontOf(const std::string& call) { return call.substr(call.find("font(")); }

TEST(Notes, HeadGlyphByNotatedValue) {
    struct TCase {
        uint16_t Duration;
        uint16_t Length;
        uint8_t Glyph;
    };
    // The glyph follows Duration, not Length: 256 with a length of 384 (256 + 128) still draws
    // '4'. From 128 downwards the head stays '5', as the value 4 shows.
    const TCase cases[] = {
        {1024, 1024, ')'}, {512, 512, '*'}, {256, 256, '4'},
        // A dotted half: its notated value is a half, its length 384.
        {256, 384, '4'},   {128, 128, '5'}, {4, 4, '5'},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        // The false keeps the stem from pointing up, which puts the head at the rectangle's left
        // edge, x = 110. With the default the x would depend on the glyph's width, see
        // AHeadWithTheStemUpStandsLeftOfTheStem.
        TQVNote* note = s.NewNote(c.Duration, false);
        note->Data().SetU16(NoteRec::Length, c.Length);
        Head(s, note);
        // to_string promotes the uint8_t to int, so '5' is compared as 53. The y is the middle of
        // the rectangle, (107 + 114) / 2. Comparing with a list of one also fails on a second
        // glyph.
        EXPECT_EQ(Drawn(Record(s), "DrawGlyph"), Strings{"DrawGlyph(110,110.5," + std::to_string(c.Glyph) + ")"})
            << c.Duration;
    }
}

TEST(Notes, HeadKinds) {
    struct TCase {
        uint8_t Kind;
        uint8_t Glyph;
    };
    // 255 is a normal head; 3 the alternative pair; a drum style past the
    // score's list draws the glyph of a missing drum style.
    const TCase cases[] = {{0, '5'}, {255, '5'}, {1, '5'}, {3, 'f'}, {9, MissingDrumGlyph}};
    for (const TCase& c : cases) {
        OneStaff s;
        TQVNote* note = s.NewNote(128, false);
        note->Data().SetU8(NoteRec::HeadStyle, c.Kind);
        Head(s, note);
        const Strings glyphs = Drawn(Record(s), "DrawGlyph");
        EXPECT_EQ(glyphs, Strings{"DrawGlyph(110,110.5," + std::to_string(c.Glyph) + ")"}) << int(c.Kind);
    }
}

TEST(Notes, DrumStylesDrawTheirGlyphAtTheirSize) {
    OneStaff s;
    // The 50 is a percentage of the usual 18pt head, which gives the 9pt expected below; 'x' is
    // the glyph code 120.
    s.score.AddDrumStyle("cross", 0, 0, 50, "", 'x', 0, 0);
    TQVNote* note = s.NewNote(128, false);
    note->Data().SetU8(NoteRec::HeadStyle, 5);
    Head(s, note);
    const Strings glyphs = Calls(Record(s), "DrawGlyph");
    // ASSERT rather than EXPECT, because glyphs[0] below must not be read from an empty list.
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(Geometry(glyphs[0]), "DrawGlyph(110,110.5,120)");
    EXPECT_NE(glyphs[0].find("9pt"), std::string::npos) << glyphs[0];
}

TEST(Notes, AHeadWithTheStemUpStandsLeftOfTheStem) {
    OneStaff s;
    Head(s, s.NewNote(128));
    const std::string call = Calls(Record(s), "DrawGlyph").at(0);
    // The glyph's width is measured in the same font, size and resolution as the drawn head, so
    // the expected x follows from the right edge: 118 less the width puts the head flush against
    // the stem's side.
    TQVCanvas measure;
    TQVFont font;
    font.Name = MusicFontName;
    font.Size = 18;
    font.PixelsPerInch = 96;
    measure.SetFont(font);
    EXPECT_EQ(Geometry(call), "DrawGlyph(" + FormatCoord(118 - measure.GlyphWidthF('5')) + ",110.5,53)");
}

TEST(Notes, HiddenNotesKeepTheirSelectionMarks) {
    OneStaff s;
    TQVNote* note = s.NewNote(128, false);
    // 0x80 is the bit that hides the note; HiddenRests sets the same bit on a rest.
    note->Data().SetU8(NoteRec::ViewFlags, 0x80 | 0x04);
    note->Data().SetU32(NoteRec::HeadColor, 0x0000FF);
    TQVCalcItem& head = Head(s, note);
    s.view.FSelPieces.push_back(std::make_unique<TQVSelPiece>());
    s.view.FSelPieces[0]->Piece = s.piece;
    // The selection list holds a plain pointer to the item, which stays owned by the staff fixture
    // and must outlive each recording.
    s.view.FSelPieces[0]->GetMeasureList(0).push_back(&head);
    const Strings hidden = Record(s);
    EXPECT_TRUE(Calls(hidden, "DrawGlyph").empty());
    EXPECT_EQ(Calls(hidden, "Polyline").size(), 4u); // the four selection corners
    // Shown hidden items: a hidden note keeps its own colour.
    s.view.FHideShow = true;
    EXPECT_EQ(FontOf(Calls(Record(s), "DrawGlyph").at(0)), "font(Corvant Glyphs,18pt@96,$000000FF)");
    // The selection can be hidden as a whole.
    s.view.FSelectionHidden = true;
    // FHideShow is still on here, so the note itself is drawn again while its corners are gone.
    EXPECT_TRUE(Calls(Record(s), "Polyline").empty());
}

TEST(Notes, HeadColours) {
    OneStaff s;
    TQVNote* note = s.NewNote(128, false);
    note->Data().SetU32(NoteRec::HeadColor, 0x0000FF);
    Head(s, note);
    // Records afresh at each call, so it sees the state set just before. The steps below build on
    // each other: what one sets stays in force until it is changed.
    auto colour = [&] { return FontOf(Calls(Record(s), "DrawGlyph").at(0)); };
    EXPECT_EQ(colour(), "font(Corvant Glyphs,18pt@96,$000000FF)");
    // A sounding note while playing: the highlight colour, or dark red when
    // the note already has it.
    s.view.FPlaying = true;
    note->FSounding = true;
    // The note's own colour is $000000FF, equal to the highlight in force at this point, so the
    // darker $00000080 is what tells it apart. With the green highlight below there is no clash
    // and the highlight is used as it is.
    EXPECT_EQ(colour(), "font(Corvant Glyphs,18pt@96,$00000080)");
    s.view.FPlayHighlightColor = 0x00FF00;
    EXPECT_EQ(colour(), "font(Corvant Glyphs,18pt@96,$0000FF00)");
    // Must be switched off before the voice colours are checked. FSounding stays true, so the
    // checks below also show that a sounding note is highlighted only while playing.
    s.view.FPlaying = false;
    // Voice colours, and out of the instrument's range in grey shades.
    s.view.DataStyle = TQVDataStyle::dsColorVoices;
    EXPECT_EQ(colour(), "font(Corvant Glyphs,18pt@96,$00800000)");
    s.parts[0]->Data().SetU8(PartRec::RangeTop, 60);
    // Key 72 lies above the range top of 60, so the voice's $00800000 turns into the paler
    // $00FF7F7F.
    note->PlayKey = 72;
    EXPECT_EQ(colour(), "font(Corvant Glyphs,18pt@96,$00FF7F7F)");
    // Printed without "Print voices in color": the own colour.
    s.view.Style = TQVWindowStyle::wsPrint;
    EXPECT_EQ(FontOf(Calls(Record(s), "DrawGlyph").at(0)).find("$000000FF") != std::string::npos, true);
}

TEST(Notes, SlashHeads) {
    OneStaff s;
    TQVNote* wide = s.NewNote(128, false);
    wide->Data().SetU8(NoteRec::HeadStyle, 2);
    Head(s, wide);
    TQVNote* thin = s.NewNote(256, false);
    thin->Data().SetU8(NoteRec::HeadStyle, 4);
    // Placed one space higher, in the rectangle from y = 100 to 107, so that both heads can be
    // told apart in one recording.
    Head(s, thin, 100);
    const Strings calls = Record(s);
    // A slanted bar across the whole rectangle, 4 pixels high at both sides: 110 to 114 on the
    // left, 107 to 111 on the right.
    EXPECT_EQ(Drawn(calls, "FillPolygon"), Strings{"FillPolygon((110,114) (110,110) (118,107) (118,111))"});
    // A thin slash of a half note is an outline.
    EXPECT_EQ(Drawn(calls, "Polyline"), Strings{"Polyline((110,107) (116,100) (118,100) (112,107) (110,107))"});
    EXPECT_TRUE(Calls(calls, "DrawGlyph").empty());
}

TEST(Notes, TablatureFretNumbers) {
    struct TCase {
        uint8_t Fret;
        std::string Text;
    };
    // The stored fret is one more than the number shown, which leaves 0 free for "N": 1 shows "0"
    // and 13 shows "12".
    for (const TCase& c : {TCase{0, "\"N\""}, TCase{1, "\"0\""}, TCase{13, "\"12\""}}) {
        OneStaff s({6, 1});
        TQVNote* note = s.NewNote(128, false);
        note->Data().SetU8(NoteRec::TabFret, c.Fret);
        Head(s, note);
        const Strings calls = Record(s);
        const Strings texts = Calls(calls, "TextOut");
        ASSERT_EQ(texts.size(), 1u);
        // The comma and both quotes are part of the search, so "2" or "112" would not pass for
        // "12".
        EXPECT_NE(texts[0].find("," + c.Text + ") font(Arial Black,7pt@96"), std::string::npos) << texts[0];
        // The number stands on a patch of the paper's colour.
        EXPECT_EQ(Calls(calls, "FillRect").size(), 1u);
    }
}

TEST(Notes, LongTablatureNotesAreCircledWhenTheStaffShowsDurations) {
    OneStaff s({6, 1});
    // A 256 note is long enough for the circle, and the staff shows durations without being told
    // to. The second recording changes that setting alone.
    Head(s, s.NewNote(256, false));
    EXPECT_EQ(Calls(Record(s), "Ellipse").size(), 1u);
    s.parts[0]->GetStaff(0)->Data().SetU8(StaffRec::ShowDuration, 0);
    EXPECT_TRUE(Calls(Record(s), "Ellipse").empty());
}

TEST(Notes, NoteNamesInHeads) {
    OneStaff s;
    s.view.FNoteShow = true;
    TQVNote* whole = s.NewNote(512, false);
    whole->Data().SetU8(NoteRec::Pitch, 0x52); // E
    Head(s, whole);
    const Strings calls = Record(s);
    // An outline ellipse and the letter in white, bold; no glyph.
    EXPECT_EQ(Calls(calls, "Ellipse").size(), 1u);
    const Strings texts = Calls(calls, "TextOut");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("\"E\") font(Times New Roman,5pt@96,bold,$00FFFFFF)"), std::string::npos) << texts[0];
    EXPECT_TRUE(Calls(calls, "DrawGlyph").empty());
}

TEST(Notes, BracketsRoundTheHead) {
    OneStaff s;
    TQVNote* note = s.NewNote(128, false);
    // The value 2 in the bits from bit 2 up, 8 in all, asks for square brackets. They stand 4
    // pixels left of the rectangle (110 - 4) and 1 right of it (118 + 1).
    note->Data().SetU8(NoteRec::BeamFlags, 2 << 2);
    Head(s, note);
    EXPECT_EQ(Drawn(Record(s), "DrawText"), (Strings{"DrawText(106,114,\"[\")", "DrawText(119,114,\"]\")"}));
}

TEST(Notes, HiddenVoicesAndStavesDrawNothing) {
    OneStaff s;
    TQVNote* note = s.NewNote(128, false);
    TQVCalcItem& head = Head(s, note);
    s.parts[0]->GetStaff(0)->GetVoice(0)->Data().SetU8(VoiceRec::Visible, 0);
    EXPECT_TRUE(Calls(Record(s), "DrawGlyph").empty());
    // Each switch is put back before the next one is tried; otherwise the earlier one would keep
    // the list empty and the later check would prove nothing.
    s.parts[0]->GetStaff(0)->GetVoice(0)->Data().SetU8(VoiceRec::Visible, 1);
    s.StaffRecord(0, 0).Hidden = true;
    EXPECT_TRUE(Calls(Record(s), "DrawGlyph").empty());
    s.StaffRecord(0, 0).Hidden = false;
    head.Row->Flags = 0;
    EXPECT_TRUE(Calls(Record(s), "DrawGlyph").empty());
}

// --- ledger lines ----------------------------------------------------------------

TEST(LedgerLines, ByStaffPosition) {
    struct TCase {
        int Lines;
        int Position;
        std::vector<int> Ys;
    };
    // Positions count half spaces down from the frame's top line: y = 100 + 3.5 x position. Lines
    // fall on even positions, so -4 needs 93 and 86, while -3 (89.5) needs just 93. The spaces
    // next to the outer lines, -1 and 9, need none. With one line at position 4, position 2
    // already needs a line at 107; with two at 2 and 6, position -1 needs the one at 100.
    const TCase cases[] = {
        {5, -1, {}},        {5, 9, {}},        {5, -2, {93}},       {5, -3, {93}},     {5, -4, {93, 86}},
        {5, 10, {135}},     {5, 11, {135}},    {5, 12, {135, 142}},
        // A one-line staff (its line in the middle of the frame, y = 114).
        {1, 3, {}},         {1, 5, {}},        {1, 2, {107}},       {1, 6, {121}},
        // Two lines (the second and fourth of the frame).
        {2, 1, {}},         {2, -1, {100}},    {2, 9, {128}},
    };
    for (const TCase& c : cases) {
        OneStaff s({c.Lines, 0});
        TQVNote* note = s.NewNote(128, false);
        // Ledger lines follow this position, not the rectangle, which stays at y = 107 in every
        // case.
        note->FLine = static_cast<int16_t>(c.Position);
        Head(s, note);
        Strings expected;
        // The lines reach 2 pixels past the head on both sides: 110 - 2 to 118 + 2. They are
        // expected from the staff outwards.
        for (int y : c.Ys) expected.push_back("Line(108," + std::to_string(y) + ",120," + std::to_string(y) + ")");
        // The first lines drawn are the staff's; the ledger lines are grey.
        Strings ledgers;
        for (const auto& line : Calls(Record(s), "Line"))
            if (line.find("$00808080") != std::string::npos) ledgers.push_back(Geometry(line));
        EXPECT_EQ(ledgers, expected) << c.Lines << " lines, position " << c.Position;
    }
}

TEST(LedgerLines, NoneOnTablatureAndBlackInPictures) {
    OneStaff tab({6, 1});
    TQVNote* note = tab.NewNote(128, false);
    // On a five-line staff this position would need two ledger lines, see ByStaffPosition.
    note->FLine = -4;
    Head(tab, note);
    for (const auto& line : Calls(Record(tab), "Line")) EXPECT_EQ(line.find("$00808080"), std::string::npos);

    OneStaff s;
    TQVNote* high = s.NewNote(128, false);
    high->FLine = -2;
    Head(s, high);
    s.view.Style = TQVWindowStyle::wsExport;
    const Strings lines = Calls(Record(s), "Line");
    // In a picture the grey no longer marks ledger lines, so this one is found by its order: it is
    // drawn after the staff's lines.
    EXPECT_EQ(lines.back(), "Line(108,93,120,93) pen($00000000,1.134,solid)");
}

// --- accidentals -------------------------------------------------------------------

TEST(NoteAccidentals, GlyphByCode) {
    struct TCase {
        int Code;
        int Glyph; // 0: nothing drawn
    };
    // The same codes and glyphs as for accidental marks in notemarks_test.cpp, '@' being 64. 7,
    // 105 and 139 each lie one past the end of a run and draw nothing.
    const TCase cases[] = {{0, '@'}, {1, 'A'}, {2, 'B'}, {3, 'C'}, {4, 'D'}, {5, 'E'}, {6, 'F'},
                           {101, 230}, {104, 233}, {133, 234}, {138, 239}, {7, 0}, {105, 0}, {139, 0}};
    for (const TCase& c : cases) {
        OneStaff s;
        // The note gets no head item, so the accidental is the one glyph in the recording. Its y
        // is the rectangle's middle, 110.5, not a staff line as for an accidental mark.
        TQVCalcItem& item = s.At(s.NewNote(128), CalcKind::Accidental, 100, 107, 106, 114);
        item.Number = static_cast<uint16_t>(c.Code);
        const Strings glyphs = Drawn(Record(s), "DrawGlyph");
        if (c.Glyph == 0) EXPECT_TRUE(glyphs.empty()) << c.Code;
        else EXPECT_EQ(glyphs, Strings{"DrawGlyph(100,110.5," + std::to_string(c.Glyph) + ")"}) << c.Code;
    }
}

TEST(NoteAccidentals, KeepTheNotesColourInColouredVoices) {
    OneStaff s;
    TQVNote* note = s.NewNote(128);
    note->Data().SetU32(NoteRec::HeadColor, 0x00AA00);
    s.At(note, CalcKind::Accidental, 100, 107, 106, 114).Number = 2;
    s.view.DataStyle = TQVDataStyle::dsColorVoices;
    // A head would take the voice's colour in this style, as HeadColours shows; the accidental
    // does not.
    EXPECT_EQ(FontOf(Calls(Record(s), "DrawGlyph").at(0)), "font(Corvant Glyphs,18pt@96,$0000AA00)");
    s.view.DataStyle = TQVDataStyle::dsActiveVoice;
    // Moves the cursor away from the note's part, which greys the accidental in spite of the
    // note's own colour.
    s.view.FCursorPart = 2;
    EXPECT_EQ(FontOf(Calls(Record(s), "DrawGlyph").at(0)), "font(Corvant Glyphs,18pt@96,$00808080)");
}

// --- rests ---------------------------------------------------------------------------

TQVPause* NewRest(OneStaff& s) {
    auto* rest = static_cast<TQVPause*>(CreateItem(itRest, s.Measure(0)));
    // CreateItem gives the rest no voice, so it is assigned here: staff 0, voice 0.
    s.SetVoice(rest, 0, 0);
    return rest;
}

// A rest item whose rectangle starts at the staff's top line.
TQVCalcItem& RestAt(OneStaff& s, TQVPause* rest, uint16_t value) {
    TQVCalcItem& item = s.At(rest, 0, 110, 100, 118, 114);
    // The glyph is chosen from this number of the item; the rest's own record is given no duration
    // in these tests.
    item.Number = value;
    return item;
}

TEST(Rests, GlyphAndBaselineByLaidOutValue) {
    struct TCase {
        uint16_t Value;
        uint8_t Glyph;
        std::string Baseline;
    };
    // The glyph moves one letter on with each halving, from 'K' for 512 to 'R' for 4. A whole rest
    // hangs from the second line, 100 + 7, a half rest sits on the middle one, 100 + 14, and the
    // others use 110.5. 1024 falls back to the glyph of 128.
    const TCase cases[] = {{512, 'K', "107"}, {256, 'L', "114"}, {128, 'M', "110.5"}, {64, 'N', "110.5"},
                           {32, 'O', "110.5"}, {16, 'P', "110.5"}, {8, 'Q', "110.5"},  {4, 'R', "110.5"},
                           {1024, 'M', "110.5"}};
    for (const TCase& c : cases) {
        OneStaff s;
        RestAt(s, NewRest(s), c.Value);
        EXPECT_EQ(Drawn(Record(s), "DrawGlyph"),
                  Strings{"DrawGlyph(110," + c.Baseline + "," + std::to_string(c.Glyph) + ")"})
            << c.Value;
    }
}

TEST(Rests, ALedgerLineThroughAWholeRestOffTheStaff) {
    OneStaff s;
    RestAt(s, NewRest(s), 512).Flags = CalcFlag::Ledger;
    // The line lies at the whole rest's baseline, 107, and reaches 3 pixels past the rectangle on
    // both sides: 110 - 3 to 118 + 3. It is drawn after the staff's lines, hence back().
    EXPECT_EQ(Calls(Record(s), "Line").back(), "Line(107,107,121,107) pen($00000000,1.134,solid)");
}

TEST(Rests, OnTablatureOnlyWithTablatureRests) {
    OneStaff s({6, 1});
    RestAt(s, NewRest(s), 128);
    EXPECT_TRUE(Calls(Record(s), "DrawGlyph").empty());
    s.score.TabulatureRests = true;
    EXPECT_EQ(Calls(Record(s), "DrawGlyph").size(), 1u);
}

TEST(Rests, PartViewsLeaveOutTheColumnsAMeasureRestCovers) {
    OneStaff s;
    RestAt(s, NewRest(s), 128);
    // A countdown alone changes nothing, as the first recording shows; the column is left out once
    // the score is in the part view.
    s.column->MergeCountdown = 2;
    EXPECT_EQ(Calls(Record(s), "DrawGlyph").size(), 1u);
    s.score.SetViewStyle(TQVViewStyle::vsPart);
    EXPECT_TRUE(Calls(Record(s), "DrawGlyph").empty());
}

TEST(Rests, HiddenRests) {
    OneStaff s;
    TQVPause* rest = NewRest(s);
    rest->Data().SetU8(RestRec::ViewFlags, 0x80);
    TQVCalcItem& item = RestAt(s, rest, 128);
    s.view.FSelPieces.push_back(std::make_unique<TQVSelPiece>());
    s.view.FSelPieces[0]->Piece = s.piece;
    s.view.FSelPieces[0]->GetMeasureList(0).push_back(&item);
    const Strings hidden = Record(s);
    EXPECT_TRUE(Calls(hidden, "DrawGlyph").empty());
    EXPECT_EQ(Calls(hidden, "Polyline").size(), 4u);
    s.view.FHideShow = true;
    // Unlike a hidden note, which keeps its own colour, a hidden rest is shown in light grey.
    EXPECT_EQ(FontOf(Calls(Record(s), "DrawGlyph").at(0)), "font(Corvant Glyphs,18pt@96,$00C0C0C0)");
}

TEST(Rests, CentredOnAStaffWhoseLinesStandFartherApartThanThePages) {
    OneStaff s({6, 1});
    // Without this no rest would be drawn on tablature at all.
    s.score.TabulatureRests = true;
    RestAt(s, NewRest(s), 512);
    // Tablature lines 9 pixels apart instead of 7: the rest moves down by 1,
    // and hangs a line distance below its rectangle's top.
    EXPECT_EQ(Drawn(Record(s), "DrawGlyph"), Strings{"DrawGlyph(110,110,75)"});
}

} // namespace
