// Notations and directions: ties and slurs, marks at notes, accidentals,
// lines that span measures, dynamics, words, tempo.
#include "musicxmltest.h"

#include "layout/layoutrecords.h"
#include "layout/markplacement.h"
#include "layout/measurecanvas.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

using namespace qvtest;

namespace {

// Filters on the type tag before the static_cast, so children of other types, such as accidentals,
// are passed over. The result keeps the order of the note's children. It holds borrowed pointers
// that last only as long as the score does, so keep the score in a variable while using them.
// Ties, slurs and slides are all found here.
std::vector<const qv::TQVLiga*> Ligas(const qv::TQVNote* note) {
    std::vector<const qv::TQVLiga*> ligas;
    for (const qv::TQVItem* child : note->Children())
        if (child->ItemType() == qv::itLiga) ligas.push_back(static_cast<const qv::TQVLiga*>(child));
    return ligas;
}

std::string MusicXMLNotationsNotations(const std::string& content) { return "<notations>" + content + "</notations>"; }

// `more` lands after the closing direction-type tag, where siblings such as sound and staff
// belong. `attributes` is glued straight to the tag name, so a non-empty value must begin with its
// own space, as " placement=\"below\"" does.
std::string MusicXMLNotationsDirection(const std::string& type, const std::string& more = "", const std::string& attributes = "") {
    return "<direction" + attributes + "><direction-type>" + type + "</direction-type>" + more + "</direction>";
}

// A dynamic as laid out: the line its glyphs stand on (a mark's glyph on the
// middle of its box; a text's first line its font's ascent below the box's
// top) and the vertical anchor that line is measured from.
struct TLaidOutDynamic {
    int32_t Baseline = 0;
    // Two baselines can be compared only when their anchors are equal, because each is a distance
    // from its own anchor.
    uint16_t Anchor = 0;
};

// Marks and texts store their place differently, so each kind gets its own pass and its own way
// from box top to baseline. The passes are then merged by position. Items that have no layout are
// left out, so the result can be shorter than the measure's list of dynamics; callers assert its
// size before indexing.
std::vector<TLaidOutDynamic> LaidOutDynamics(const qv::TQVScore& score, const qv::TQVMeasure* measure) {
    std::vector<std::pair<int, TLaidOutDynamic>> found; // by position
    // A mark's box spans the band the dynamic letters fill; the baseline lies
    // the band's ascent below its top.
    qv::TQVMeasureCanvas letters;
    // Top lies above the baseline and so is negative; the sign is turned to get a distance. With a
    // Top of -30, a box starting at 100 has its baseline at 130.
    const int32_t ascent = -qv::DynamicLettersBand(letters, score.MusicFontName()).Top;
    for (const qv::TQVMark* mark : ItemsOf<qv::TQVMark>(measure, qv::itDynamic)) {
        const qv::TQVCalcItem* item = mark->LayoutItem;
        if (!item) continue;
        found.push_back({mark->Position(), {item->Rect.Top + ascent, qv::AnchorYOf(item->Anchor)}});
    }
    // Entry 28 of the score's text fonts supplies the name and the size wherever a text leaves its
    // own unset.
    const qv::TQVTextFont& role = score.TextFonts()[28];
    qv::TQVCanvas canvas(96);
    for (const qv::TQVLyric* text : ItemsOf<qv::TQVLyric>(measure, qv::itExpression)) {
        const qv::TQVCalcItem* item = text->LayoutItem;
        if (!item) continue;
        qv::TQVFont font;
        // The Text field of a text item holds its font name, not its words; those are in Lines. An
        // empty name falls back to the role's font.
        font.Name = text->Text.empty() ? role.Name : text->Text;
        // A size of zero or less counts as unset. The factor 8 applies to whichever size is
        // chosen, so 10 gives 80.
        font.Size = (text->FontSize() > 0 ? text->FontSize() : role.Size) * 8;
        // Only the low four bits are passed on as style; whatever the upper bits of the byte hold
        // must not reach the font.
        font.SetStyleBits(text->Data().U8(qv::LyricRec::FontStyle) & 15);
        // The font has to be set before TextMetrics is read below, since the one canvas serves all
        // the texts in turn.
        canvas.SetFont(font);
        found.push_back({text->Data().U16(qv::LyricRec::Position),
                         {item->Rect.Top + static_cast<int32_t>(std::lround(canvas.TextMetrics().Ascent)),
                          qv::AnchorYOf(item->Anchor)}});
    }
    // The sort is stable, so at equal positions a mark stays ahead of a text: the marks were
    // pushed first.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TLaidOutDynamic> laid;
    for (const auto& [position, dynamic] : found) laid.push_back(dynamic);
    return laid;
}

// The distance between the highest and the lowest baseline: 100, 102 and 99 give 3, and a single
// entry gives 0. The list must not be empty, since both iterators are dereferenced; callers fill
// it under assertions first.
int32_t Spread(const std::vector<TLaidOutDynamic>& laid) {
    const auto [low, high] = std::minmax_element(laid.begin(), laid.end(), [](const auto& a, const auto& b) {
        return a.Baseline < b.Baseline;
    });
    return high->Baseline - low->Baseline;
}

} // namespace

TEST(MusicXMLNotations, ATieLastsItsNote) {
    auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 4, "whole", "<tie type=\"start\"/>" +
                                                                          MusicXMLNotationsNotations("<tied type=\"start\"/>"))) +
                                  MeasureXml(2, NoteXml("C4", 4, "whole", "<tie type=\"stop\"/>"))));
    // The tie hangs on the note that starts it. The first note carries both the tie and the tied
    // element, and the second closes it with a tie element alone, yet exactly one liga results.
    const auto ties = Ligas(Notes(Measure(*score, 0, 0))[0]);
    ASSERT_EQ(ties.size(), 1u);
    // Bit 0x10 of a liga's view flags tells a tie from a slur; the slur tests below expect the
    // same bit to be clear.
    EXPECT_EQ(ties[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x10, 0x10);
    // Four divisions, a whole note, make 512 position units, so a quarter is 128 and a half 256.
    // The other spans and positions in these tests use the same scale.
    EXPECT_EQ(ties[0]->Data().U16(qv::LigaRec::Span), 512);
    EXPECT_TRUE(Ligas(Notes(Measure(*score, 0, 1))[0]).empty());
}

// A stop closes the open slur of its number, 1 without one, whatever the
// order of its attributes; it reaches across the bar line.
TEST(MusicXMLNotations, SlursCloseByTheirNumber) {
    // Each pair is the start and the stop element. The third pair has no number on either side,
    // and the last uses number 2 with nothing open under number 1.
    const std::vector<std::pair<std::string, std::string>> orders = {
        {R"(<slur type="start" number="1"/>)", R"(<slur type="stop" number="1"/>)"},
        {R"(<slur number="1" type="start"/>)", R"(<slur number="1" type="stop"/>)"},
        {R"(<slur type="start"/>)", R"(<slur type="stop"/>)"},
        {R"(<slur placement="below" type="start" number="2"/>)", R"(<slur type="stop" number="2"/>)"},
    };
    for (const auto& [start, stop] : orders) {
        SCOPED_TRACE(start + stop);
        // The slur starts on the second note of measure 1 and ends on the second note of measure
        // 2, so both of its ends lie away from the measures' first notes.
        auto score = ReadText(OnePart(
            FirstMeasure(NoteXml("E4", 2, "half") + NoteXml("G4", 2, "half", MusicXMLNotationsNotations(start))) +
            MeasureXml(2, NoteXml("A4", 2, "half") + NoteXml("C5", 2, "half", MusicXMLNotationsNotations(stop)))));
        const auto slurs = Ligas(Notes(Measure(*score, 0, 0))[1]);
        ASSERT_EQ(slurs.size(), 1u);
        EXPECT_EQ(slurs[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x10, 0) << "not a tie";
        // Measured from onset to onset: 256 from the G at the middle of measure 1 to the bar line,
        // then 256 to the C at the middle of measure 2.
        EXPECT_EQ(slurs[0]->Data().U16(qv::LigaRec::Span), 256 + 256);
        // The liga stores the voice code of the note it ends at, which is compared with that of
        // the closing note itself.
        EXPECT_EQ(slurs[0]->Data().U8(qv::LigaRec::EndVoice), Notes(Measure(*score, 0, 1))[1]->VoiceCode());
    }
    // Nested slurs of two numbers, and a stop of a number never started.
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("C4", 1, "quarter", MusicXMLNotationsNotations(R"(<slur number="1" type="start"/>)")) +
        NoteXml("D4", 1, "quarter", MusicXMLNotationsNotations(R"(<slur number="2" type="start"/>)")) +
        NoteXml("E4", 1, "quarter", MusicXMLNotationsNotations(R"(<slur number="2" type="stop"/><slur number="3" type="stop"/>)")) +
        NoteXml("F4", 1, "quarter", MusicXMLNotationsNotations(R"(<slur number="1" type="stop"/>)")))));
    const auto notes = Notes(Measure(*score, 0, 0));
    // The outer slur runs from the C at 0 to the F at 384. Neither the stop of number 2 nor the
    // stray stop of number 3, both on the E at 256, may cut it short.
    EXPECT_EQ(Ligas(notes[0])[0]->Data().U16(qv::LigaRec::Span), 384);
    // The inner slur runs from the D at 128 to the E at 256.
    EXPECT_EQ(Ligas(notes[1])[0]->Data().U16(qv::LigaRec::Span), 128);
}

// The flag byte of a slur: bit 0 bends it down, bits 2-3 its line kind (0 a
// curve, 4 wavy, 8 straight). Placement and orientation choose the side only;
// every slur stays a curve but a wavy one, and dashed and dotted ones take
// their pen style.
TEST(MusicXMLNotations, SlurFlagsFromPlacementOrientationAndLineType) {
    struct TCase {
        const char* Start;
        int Down;
        // Compared with the flag byte masked by 0x0C and not shifted down, so a wavy line is 4
        // here and not 1.
        int Kind;
        // Kept in a field of its own, apart from the flag byte: 0 solid, 1 dashed, 2 dotted.
        int PenStyle;
    };
    // Some starts leave out the number while the stop below always names number 1, so these rows
    // also check that a missing number counts as 1. Orientation "under" must act like placement
    // "below", and "over" like "above".
    const TCase cases[] = {
        {R"(<slur number="1" placement="above" type="start"/>)", 0, 0, 0},
        {R"(<slur number="1" placement="below" type="start"/>)", 1, 0, 0},
        {R"(<slur type="start" orientation="under"/>)", 1, 0, 0},
        {R"(<slur type="start" orientation="over" placement="above"/>)", 0, 0, 0},
        {R"(<slur line-type="wavy" number="1" type="start" placement="above"/>)", 0, 4, 0},
        {R"(<slur line-type="dashed" number="1" type="start" placement="below"/>)", 1, 0, 1},
        {R"(<slur type="start" placement="above" line-type="dotted"/>)", 0, 0, 2},
        {R"(<slur type="start" placement="above" line-type="solid"/>)", 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Start);
        auto score = ReadText(OnePart(FirstMeasure(
            NoteXml("G4", 2, "half", MusicXMLNotationsNotations(c.Start)) +
            NoteXml("C5", 2, "half", MusicXMLNotationsNotations(R"(<slur number="1" type="stop"/>)")))));
        const auto slurs = Ligas(Notes(Measure(*score, 0, 0))[0]);
        ASSERT_EQ(slurs.size(), 1u);
        // The flags are read per view, so the side and the line kind have to be right in the
        // composition and in the part alike.
        for (qv::TQVViewStyle vs : {qv::TQVViewStyle::vsComposition, qv::TQVViewStyle::vsPart}) {
            const uint8_t flags = slurs[0]->GetViewFlags(vs);
            EXPECT_EQ(flags & 1, c.Down) << "view " << int(vs);
            EXPECT_EQ(flags & 0x0C, c.Kind) << "view " << int(vs);
            EXPECT_EQ(flags & 0x10, 0) << "not a tie";
        }
        // The braces widen the byte to int, so that a failure prints a number and not a character.
        EXPECT_EQ(int{slurs[0]->Data().U8(qv::LigaRec::LineStyle)}, c.PenStyle);
    }
}

// The notation sits on the second of two half notes. A mark placed at the start of the measure,
// and not at its note, would show up as position 0 where 256 is expected.
TEST(MusicXMLNotations, MarksAtTheirNotes) {
    struct TCase {
        std::string Notation;
        uint8_t Type;
        uint8_t Kind;
    };
    // One item type can cover several notations, told apart by kind: 117 stands for the accent
    // with 3, the strong accent with 8, the tenuto with 9 and the detached legato with 10. For a
    // fingering the kind is the finger itself, so the text "3" gives 3.
    const TCase cases[] = {
        {"<articulations><staccato/></articulations>", 141, 0},
        {"<articulations><accent/></articulations>", 117, 3},
        {"<articulations><strong-accent/></articulations>", 117, 8},
        {"<articulations><tenuto/></articulations>", 117, 9},
        {"<articulations><detached-legato/></articulations>", 117, 10},
        {"<ornaments><turn/></ornaments>", 114, 0},
        {"<ornaments><mordent/></ornaments>", 115, 1},
        {"<ornaments><inverted-mordent/></ornaments>", 115, 0},
        {"<ornaments><trill-mark/></ornaments>", 113, 1},
        {"<technical><fingering>3</fingering></technical>", 122, 3},
        {"<technical><up-bow/></technical>", 133, 0},
        {"<technical><down-bow/></technical>", 133, 1},
        {"<fermata>angled</fermata>", 116, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Notation);
        auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 2, "half") +
                                                   NoteXml("E4", 2, "half", MusicXMLNotationsNotations(c.Notation)))));
        const auto marks = ItemsOf<qv::TQVMark>(Measure(*score, 0, 0), c.Type);
        // ItemsOf is asked for the row's type only, so the clef and other items of the measure do
        // not disturb the count.
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0]->Value(), c.Kind);
        EXPECT_EQ(marks[0]->Position(), 256);
        // A fermata keeps the form the file gives it.
        EXPECT_EQ(marks[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 16, c.Type == qv::itFermata ? 0 : 16)
            << "placed at its note";
    }
}

TEST(MusicXMLNotations, ATremoloStartIsListedOnce) {
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("C4", 2, "half", MusicXMLNotationsNotations("<ornaments><tremolo type=\"start\">3</tremolo></ornaments>")) +
        NoteXml("E4", 2, "half", MusicXMLNotationsNotations("<ornaments><tremolo type=\"stop\">3</tremolo></ornaments>")))));
    const qv::TQVMeasure* measure = Measure(*score, 0, 0);
    const auto tremolos = ItemsOf<qv::TQVMark>(measure, qv::itTremolo);
    // Start and stop give one mark each. A start entered twice would make a third entry, and the
    // check below that the two pointers differ rules out one mark standing in the list two times.
    ASSERT_EQ(tremolos.size(), 2u);
    EXPECT_NE(tremolos[0], tremolos[1]);
    // The number comes from the text of the tremolo element.
    EXPECT_EQ(tremolos[0]->ValueWord(), 3);
    // The tremolos belong to the measure's list alone. If they hung on the notes as well, code
    // that walks both, as MarksOf does further down, would meet them twice.
    for (const qv::TQVNote* note : Notes(measure)) EXPECT_EQ(note->GetChildCount(), 0);
}

// All three notes of the chord ask for an arpeggio, but the chord gets a single mark. The
// direction is given on the first note only, and the plain arpeggiate elements on the notes that
// follow must not reset it.
TEST(MusicXMLNotations, OneArpeggioForAChord) {
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("C4", 4, "whole", MusicXMLNotationsNotations("<arpeggiate direction=\"down\"/>")) +
        NoteXml("E4", 4, "whole", MusicXMLNotationsNotations("<arpeggiate/>"), "<chord/>") +
        NoteXml("G4", 4, "whole", MusicXMLNotationsNotations("<arpeggiate/>"), "<chord/>"))));
    const auto arpeggios = ItemsOf<qv::TQVMark>(Measure(*score, 0, 0), 111);
    ASSERT_EQ(arpeggios.size(), 1u);
    EXPECT_EQ(arpeggios[0]->Value(), 2) << "arrow down";
}

TEST(MusicXMLNotations, Accidentals) {
    struct TCase {
        std::string Accidental;
        // Empty when the accidental is not taken over at all, as with slash-flat.
        std::vector<int> Kinds;
        // The whole flag byte is compared, without a mask, so stray bits outside the bracket field
        // fail the test too.
        uint8_t Flags;
    };
    // The rows fix which attribute wins. Editorial beats cautionary in either order and bracket
    // beats parentheses, each giving square, 2 << 2 = 8, over round, 1 << 2 = 4. An attribute set
    // to "no" counts as absent.
    const TCase cases[] = {
        {"<accidental>double-flat</accidental>", {1}, 0},
        {"<accidental>natural-flat</accidental>", {5}, 0},
        {"<accidental>quarter-sharp</accidental>", {102}, 0},
        {"<accidental cautionary=\"yes\">natural</accidental>", {4}, 4},
        // Brackets round the accidental (view flag bits 2-3): 1 round, 2 square.
        {"<accidental editorial=\"yes\">natural</accidental>", {4}, 8},
        {"<accidental editorial=\"yes\" cautionary=\"yes\">natural</accidental>", {4}, 8},
        {"<accidental cautionary=\"yes\" editorial=\"yes\">natural</accidental>", {4}, 8},
        {"<accidental parentheses=\"yes\">sharp</accidental>", {2}, 4},
        {"<accidental bracket=\"yes\">sharp</accidental>", {2}, 8},
        {"<accidental bracket=\"yes\" parentheses=\"yes\">sharp</accidental>", {2}, 8},
        {"<accidental editorial=\"no\">sharp</accidental>", {2}, 0},
        {"<accidental>slash-flat</accidental>", {}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Accidental);
        auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 4, "whole", c.Accidental))));
        const qv::TQVNote* note = Notes(Measure(*score, 0, 0))[0];
        EXPECT_EQ(AccidentalKinds(note), c.Kinds);
        // Child 0 is read only when an accidental is expected. A note without one has no such
        // child to look at.
        if (!c.Kinds.empty()) {
            EXPECT_EQ(static_cast<const qv::TQVMark*>(note->GetChild(0))->GetViewFlags(qv::TQVViewStyle::vsComposition),
                      c.Flags);
        }
    }
}

// Three lines start in measure 1 and stop in the middle of measure 3. Each is a single mark in the
// measure where it starts, with its length in ValueWord running on over the bar lines at 512 units
// a measure. The end corrections differ: 2 units off the hairpin, 1 off the octave line, none off
// the bracket.
TEST(MusicXMLNotations, LinesAcrossMeasures) {
    auto score = ReadText(OnePart(
        FirstMeasure(MusicXMLNotationsDirection(R"(<wedge type="crescendo"/>)") + NoteXml("C4", 2, "half") +
                     MusicXMLNotationsDirection(R"(<octave-shift type="down" size="15"/>)") + NoteXml("C6", 2, "half") +
                     MusicXMLNotationsDirection(R"(<bracket type="start" line-end="down"/>)")) +
        MeasureXml(2, NoteXml("D4", 4, "whole")) +
        MeasureXml(3, NoteXml("E4", 2, "half") + MusicXMLNotationsDirection(R"(<wedge type="stop"/>)") +
                          MusicXMLNotationsDirection(R"(<octave-shift type="stop" size="15"/>)") +
                          MusicXMLNotationsDirection(R"(<bracket type="stop"/>)") + NoteXml("F4", 2, "half"))));
    const qv::TQVMeasure* first = Measure(*score, 0, 0);
    const auto hairpins = ItemsOf<qv::TQVMark>(first, qv::itDynamic);
    ASSERT_EQ(hairpins.size(), 1u);
    // Hairpins share the type itDynamic with the letter dynamics and are told apart by value. The
    // crescendo is 50, while the letter marks in these tests run from 0 to 12.
    EXPECT_EQ(hairpins[0]->Value(), 50);
    // From 0 to the middle of the third measure, less 2.
    EXPECT_EQ(hairpins[0]->ValueWord(), 512 + 512 + 256 - 2);
    const auto shifts = ItemsOf<qv::TQVMark>(first, qv::itOctaveLine);
    ASSERT_EQ(shifts.size(), 1u);
    // The size counts scale steps with both ends included, so 15 is two octaves and 8 would be
    // one.
    EXPECT_EQ(shifts[0]->Value(), 2);
    // The direction stands after the first half note, so the line starts at 256 although it is
    // written between notes.
    EXPECT_EQ(shifts[0]->Position(), 256);
    // Up to the stop, less 1: the F that starts there is not under it.
    EXPECT_EQ(shifts[0]->ValueWord(), 256 + 512 + 256 - 1);
    const auto brackets = ItemsOf<qv::TQVMark>(first, qv::itBracket);
    ASSERT_EQ(brackets.size(), 1u);
    // The bracket starts after the last note of measure 1, at 512. Its length is therefore all of
    // measure 2 and half of measure 3, 768 in total.
    EXPECT_EQ(brackets[0]->ValueWord(), 512 + 256);
    // The note under the line is kept as written, two octaves down.
    EXPECT_EQ(Octave(Notes(first)[1]), 5);
    // The helper counts F4 as octave 5, one above the number in the pitch name. By that count the
    // C6 under the line would be 7, and two octaves down make it the 5 expected above. This F lies
    // past the stop and keeps its own octave.
    EXPECT_EQ(Octave(Notes(Measure(*score, 0, 2))[1]), 5) << "after the line ends";
}

// Brackets keep the pen of their line type, whatever the order of their
// attributes; octave lines are dashed.
TEST(MusicXMLNotations, LineTypesOfBracketsAndOctaveLines) {
    struct TCase {
        const char* Bracket;
        int PenStyle;
    };
    // The last row has no line-type and must come out solid. The rows also vary the order of the
    // attributes and the line end, neither of which may change the pen.
    const TCase cases[] = {
        {R"(<bracket line-end="down" line-type="dashed" number="1" type="start"/>)", 1},
        {R"(<bracket type="start" number="1" line-end="none" line-type="dotted"/>)", 2},
        {R"(<bracket line-end="down" line-type="solid" number="1" type="start"/>)", 0},
        {R"(<bracket type="start" line-end="up"/>)", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Bracket);
        // The bracket covers the first half note only and the octave line covers both, so the two
        // lines overlap but end apart. The bracket's stop carries no number and still closes
        // starts that give number 1.
        auto score = ReadText(OnePart(FirstMeasure(
            MusicXMLNotationsDirection(c.Bracket) + MusicXMLNotationsDirection(R"(<octave-shift type="down" size="8"/>)") + NoteXml("C6", 2, "half") +
            MusicXMLNotationsDirection(R"(<bracket type="stop" line-end="down"/>)") + NoteXml("D6", 2, "half") +
            MusicXMLNotationsDirection(R"(<octave-shift type="stop" size="8"/>)"))));
        const qv::TQVMeasure* first = Measure(*score, 0, 0);
        const auto brackets = ItemsOf<qv::TQVMark>(first, qv::itBracket);
        ASSERT_EQ(brackets.size(), 1u);
        EXPECT_EQ(int{brackets[0]->Data().U8(qv::MarkRec::LineStyle)}, c.PenStyle);
        // From the start of the measure to the stop after the C: one half note.
        EXPECT_EQ(brackets[0]->ValueWord(), 256);
        const auto shifts = ItemsOf<qv::TQVMark>(first, qv::itOctaveLine);
        ASSERT_EQ(shifts.size(), 1u);
        EXPECT_EQ(int{shifts[0]->Data().U8(qv::MarkRec::LineStyle)}, 1) << "dashed";
    }
}

// The hammer-on and the slide start on the same note but are stored in different places. The
// hammer-on becomes a legato mark in the measure, and the slide becomes a liga on its first note,
// like a slur.
TEST(MusicXMLNotations, GuitarTechniques) {
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("E4", 1, "quarter",
                MusicXMLNotationsNotations("<technical><hammer-on type=\"start\">H</hammer-on><string>1</string><fret>0</fret>"
                          "</technical><slide type=\"start\" number=\"1\"/>")) +
        NoteXml("F4", 1, "quarter",
                MusicXMLNotationsNotations("<technical><hammer-on type=\"stop\"/><string>1</string><fret>1</fret></technical>")) +
        NoteXml("G4", 2, "half", MusicXMLNotationsNotations("<slide type=\"stop\" number=\"1\"/>")))));
    const qv::TQVMeasure* measure = Measure(*score, 0, 0);
    const auto notes = Notes(measure);
    // String 1, the highest of six, is the top one: the sixth from the bottom.
    EXPECT_EQ(notes[0]->Data().U8(qv::NoteRec::TabString), 5);
    // Frets are stored one higher than written: the open string, 0, is kept as 1, and fret 1 in
    // the next check as 2.
    EXPECT_EQ(notes[0]->Data().U8(qv::NoteRec::TabFret), 1);
    EXPECT_EQ(notes[1]->Data().U8(qv::NoteRec::TabFret), 2);
    const auto legato = ItemsOf<qv::TQVMark>(measure, qv::itLegato);
    ASSERT_EQ(legato.size(), 1u);
    EXPECT_EQ(legato[0]->Position(), 0);
    // From the E at 0 to the F at 128, where the hammer-on stops.
    EXPECT_EQ(legato[0]->ValueWord(), 128);
    const auto slides = Ligas(notes[0]);
    ASSERT_EQ(slides.size(), 1u);
    // The slide passes over the F, which has no slide element, and ends at the G at 256.
    EXPECT_EQ(slides[0]->Data().U16(qv::LigaRec::Span), 256);
}

// Dynamics arrive by two routes here, twice as directions between notes and once as a notation on
// a note, and all of them must land in the same list.
TEST(MusicXMLNotations, Dynamics) {
    auto score = ReadText(OnePart(FirstMeasure(
        MusicXMLNotationsDirection("<dynamics><f/><p/></dynamics>", "", " placement=\"below\"") + NoteXml("C4", 1, "quarter") +
        MusicXMLNotationsDirection("<dynamics><sfz/></dynamics>", "<staff>2</staff>") + NoteXml("D4", 1, "quarter") +
        NoteXml("E4", 2, "half", MusicXMLNotationsNotations("<dynamics><mf/></dynamics>")),
        "<staves>2</staves>")));
    const auto dynamics = ItemsOf<qv::TQVMark>(Measure(*score, 0, 0), qv::itDynamic);
    ASSERT_EQ(dynamics.size(), 3u);
    // The element holds an f and then a p. Only one mark is made, and its value 0 is the p.
    EXPECT_EQ(dynamics[0]->Value(), 0) << "the last of two";
    EXPECT_EQ(dynamics[1]->Value(), 9) << "sfz";
    EXPECT_EQ(dynamics[1]->Position(), 128);
    // The upper four bits of the voice code hold the staff counted from 0, so staff 2 of the file
    // reads as 1.
    EXPECT_EQ(dynamics[1]->VoiceCode() >> 4, 1) << "on the second staff";
    EXPECT_EQ(dynamics[2]->Value(), 5);
    EXPECT_EQ(dynamics[2]->Position(), 256) << "at its note";
}

TEST(MusicXMLNotations, WordsAndTempo) {
    // Written out in full because the test needs two parts, and sounds both inside directions and
    // standing alone in a measure. The first tempo agrees with its metronome mark: a dotted
    // quarter at 90 is 90 * 1.5 = 135 quarters.
    auto score = ReadText(R"(<score-partwise><part-list><score-part id="P1"/><score-part id="P2"/></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions></attributes>
<direction><direction-type><words font-style="italic" font-weight="bold" color="#FF0000">dolce</words>
</direction-type></direction>
<direction><direction-type><metronome><beat-unit>quarter</beat-unit><beat-unit-dot/><per-minute>90</per-minute>
</metronome></direction-type><sound tempo="135"/></direction>
<note><pitch><step>C</step><octave>4</octave></pitch><duration>2</duration></note>
<direction><direction-type><words>Allegro</words></direction-type><sound tempo="140"/></direction>
<note><pitch><step>C</step><octave>4</octave></pitch><duration>2</duration></note></measure>
<measure number="2"><sound tempo="60"/><note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration>
</note></measure></part>
<part id="P2"><measure number="1"><direction><direction-type><words>second part</words></direction-type></direction>
</measure></part></score-partwise>)");
    const auto words = ItemsOf<qv::TQVLyric>(Measure(*score, 0, 0), qv::itExpression);
    // The metronome direction adds no text of its own, so only the two words elements count.
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0]->Lines, std::vector<std::string>{"dolce"});
    // Bits 0 and 1 together are bold and italic; both must be set.
    EXPECT_EQ(words[0]->Data().U8(qv::LyricRec::FontStyle) & 3, 3);
    // The stored colour has red in its lowest byte, the reverse of the file's order, so #FF0000
    // becomes 0x0000FF.
    EXPECT_EQ(words[0]->Data().I32(qv::LyricRec::Color), 0x0000FF);
    // Words with a tempo carry the change.
    ASSERT_TRUE(words[1]->Action.has_value());
    EXPECT_EQ(words[1]->Action->Kind, 2);
    // For this kind of action PassCount carries the tempo, here the 140 of the sound beside the
    // words.
    EXPECT_EQ(words[1]->Action->PassCount, 140);
    EXPECT_EQ(words[1]->Data().U16(qv::LyricRec::Position), 256);
    const auto second = ItemsOf<qv::TQVLyric>(Measure(*score, 1, 0), qv::itExpression);
    ASSERT_EQ(second.size(), 1u) << "words are read in every part";
    EXPECT_EQ(second[0]->Lines, std::vector<std::string>{"second part"});
    // The metronome mark, the piece's tempo from the first sound, a tempo
    // mark from a later one.
    const auto metronome = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(0), qv::itTempo);
    // Tempo marks are looked up in the piece's columns, one column per measure, and not in a
    // part's measure. Only the metronome makes one in this column: 135 becomes the tempo of the
    // piece and 140 goes into the action of the words.
    ASSERT_EQ(metronome.size(), 1u);
    // The value names the beat unit: 2 for the dotted quarter here, against 1 for the half in the
    // next test.
    EXPECT_EQ(metronome[0]->Value(), 2);
    EXPECT_EQ(metronome[0]->ValueWord(), 90);
    EXPECT_EQ(metronome[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x10, 0x10);
    EXPECT_EQ(Piece(*score)->Tempo(), 135);
    const auto later = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(1), qv::itTempo);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0]->ValueWord(), 60);
    // The file plays that tempo and prints nothing there.
    EXPECT_EQ(later[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x80, 0x80);
    // Bit 0x80 hides a mark, and since flags are read per view it has to be set in the part as
    // well as in the composition.
    EXPECT_EQ(later[0]->GetViewFlags(qv::TQVViewStyle::vsPart) & 0x80, 0x80);
    EXPECT_EQ(metronome[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x80, 0);
}

// Hiding must not lose anything: the mark is still made, with its beat and number, and only gains
// the hiding bit. The numbers agree here too, as a half at 50 is a quarter at 100, which the piece
// takes as its tempo.
TEST(MusicXMLNotations, AMetronomeMarkNotPrintedIsHidden) {
    auto score = ReadText(OnePart(FirstMeasure(
        MusicXMLNotationsDirection("<metronome print-object=\"no\"><beat-unit>half</beat-unit><per-minute>50</per-minute></metronome>",
                  "<sound tempo=\"100\"/>") +
        NoteXml("C5", 4, "whole"))));
    const auto marks = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(0), qv::itTempo);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->Value(), 1) << "the metronome's beat";
    EXPECT_EQ(marks[0]->ValueWord(), 50);
    EXPECT_EQ(marks[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x80, 0x80);
    EXPECT_EQ(Piece(*score)->Tempo(), 100);
}

TEST(MusicXMLNotations, PedalAndSegno) {
    auto score = ReadText(OnePart(FirstMeasure(MusicXMLNotationsDirection("<pedal type=\"start\"/>") + MusicXMLNotationsDirection("<segno/>") +
                                               NoteXml("C4", 4, "whole") + MusicXMLNotationsDirection("<pedal type=\"stop\"/>"))));
    const auto pedals = ItemsOf<qv::TQVMark>(Measure(*score, 0, 0), 121);
    // Start and stop are two separate marks with values 1 and 0, unlike the wedges and brackets,
    // which become one mark with a length.
    ASSERT_EQ(pedals.size(), 2u);
    EXPECT_EQ(pedals[0]->Value(), 1);
    EXPECT_EQ(pedals[1]->Value(), 0);
    // The stop comes after a whole note, at 512, which would already be the first position of the
    // next measure. It is held at 511, the last one inside this measure.
    EXPECT_EQ(pedals[1]->Position(), 511) << "a pedal at the measure's end stays in it";
    // The segno is found in the piece's column, not in the measure of the part.
    EXPECT_EQ(ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(0), qv::itSegno).size(), 1u);
}

namespace {

// The marks made at a note: those in its measure and those hanging on it.
std::vector<const qv::TQVMark*> MarksOf(const qv::TQVMeasure* measure) {
    std::vector<const qv::TQVMark*> marks;
    // A note's own marks follow directly where the note stands in the list, so the result keeps
    // the order of the music. TypesAndKinds relies on that when it compares whole measures.
    for (const qv::TQVItem* item : measure->Items()) {
        if (const auto* mark = dynamic_cast<const qv::TQVMark*>(item)) marks.push_back(mark);
        if (const auto* note = dynamic_cast<const qv::TQVNote*>(item))
            for (const qv::TQVItem* child : note->Children())
                if (const auto* mark = dynamic_cast<const qv::TQVMark*>(child)) marks.push_back(mark);
    }
    // Clefs and key signatures are marks as well. Left in, they would spoil the tests that expect
    // one mark or none in a measure.
    std::erase_if(marks, [](const qv::TQVMark* mark) {
        return mark->ItemType() == qv::itClef || mark->ItemType() == qv::itKeySignature;
    });
    return marks;
}

} // namespace

// Every dynamic the marks have becomes that mark; the others are their
// letters as a text in the dynamic's place, in the music font's dynamic
// glyphs where those spell them, never a "p".
TEST(MusicXMLNotations, EveryDynamicAsWritten) {
    struct TCase {
        std::string Dynamic;
        int Kind;           // the mark's kind, -1 for a text, -2 for nothing
        std::string Glyphs; // the text's line in the music font
        std::string Letters; // the text's line in bold italics
    };
    // At most one of the two text columns is filled in a row, and which one it is decides the font
    // expected below. A glyph can draw several letters, so even the six of "ffffff" make a line of
    // only two characters. Blank other-dynamics give neither a mark nor a text.
    const TCase cases[] = {
        {"<p/>", 0, "", ""},           {"<pp/>", 1, "", ""},         {"<ppp/>", 2, "", ""},
        {"<mp/>", 3, "", ""},          {"<fp/>", 4, "", ""},         {"<mf/>", 5, "", ""},
        {"<f/>", 6, "", ""},           {"<ff/>", 7, "", ""},         {"<fff/>", 8, "", ""},
        {"<sfz/>", 9, "", ""},         {"<sffz/>", 10, "", ""},      {"<fz/>", 11, "", ""},
        {"<sf/>", 12, "", ""},         {"<ffff/>", -1, "qo", ""},    {"<fffff/>", -1, "qp", ""},
        {"<ffffff/>", -1, "qq", ""},   {"<pppp/>", -1, "ki", ""},    {"<ppppp/>", -1, "kj", ""},
        {"<pppppp/>", -1, "kk", ""},   {"<sfp/>", -1, "ui", ""},     {"<sfpp/>", -1, "uj", ""},
        {"<sfzp/>", -1, "ri", ""},     {"<pf/>", -1, "io", ""},      {"<rf/>", -1, "", "rf"},
        {"<rfz/>", -1, "", "rfz"},     {"<n/>", -1, "", "n"},
        {"<other-dynamics>mfp</other-dynamics>", -1, "ni", ""},
        {"<other-dynamics>abc-ffz</other-dynamics>", -1, "", "abc-ffz"},
        {"<other-dynamics> </other-dynamics>", -2, "", ""},
        // The last child wins, also over a text.
        {"<ffff/><f/>", 6, "", ""},
        {"<f/><ffff/>", -1, "qo", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Dynamic);
        // The dynamic follows a quarter, names staff 2 and is placed below, so position, staff and
        // side are each checked away from their plain values of 0, the first staff and no offset.
        auto score = ReadText(OnePart(FirstMeasure(
            NoteXml("C4", 1, "quarter") +
                MusicXMLNotationsDirection("<dynamics>" + c.Dynamic + "</dynamics>", "<staff>2</staff>", " placement=\"below\"") +
                NoteXml("D4", 3, "half", "<dot/>"),
            "<staves>2</staves>")));
        const qv::TQVMeasure* measure = Measure(*score, 0, 0);
        const auto marks = ItemsOf<qv::TQVMark>(measure, qv::itDynamic);
        const auto texts = ItemsOf<qv::TQVLyric>(measure, qv::itExpression);
        // Marks are settled here and leave the loop early. What remains is either nothing at all,
        // -2, or a text, -1.
        if (c.Kind >= 0) {
            ASSERT_EQ(marks.size(), 1u);
            EXPECT_TRUE(texts.empty());
            EXPECT_EQ(marks[0]->Value(), c.Kind);
            EXPECT_EQ(marks[0]->Position(), 128);
            EXPECT_EQ(marks[0]->VoiceCode() >> 4, 1) << "on the second staff";
            continue;
        }
        EXPECT_TRUE(marks.empty()) << "no mark stands for it";
        if (c.Kind == -2) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        const qv::TQVLyric* text = texts[0];
        EXPECT_EQ(text->Data().U16(qv::LyricRec::Position), 128);
        EXPECT_EQ(text->Data().U8(qv::LyricRec::VoiceCode) >> 4, 1) << "on the second staff";
        // The upper four bits of this byte hold the alignment, and 2 is centred.
        EXPECT_EQ(text->Data().U8(qv::LyricRec::Nibbles) >> 4, 2) << "centred as a dynamic";
        // Vertical offsets grow downwards, so a positive one moves the text below the staff.
        EXPECT_GT(text->GetOffsetY(qv::TQVViewStyle::vsComposition), 0) << "below the staff";
        if (!c.Glyphs.empty()) {
            EXPECT_EQ(text->Lines, std::vector<std::string>{c.Glyphs});
            // Glyph lines make sense only in the music font. In another font "qo" would print as
            // those two letters, so the font name is checked together with the line.
            EXPECT_EQ(text->Text, score->MusicFontName());
        } else {
            EXPECT_EQ(text->Lines, std::vector<std::string>{c.Letters});
            EXPECT_EQ(text->Data().U8(qv::LyricRec::FontStyle) & 3, 3) << "bold italics";
        }
    }
}

// Laid out, a dynamic's text stands on the line the dynamic marks stand on:
// the baseline of "ffff" (music-font glyphs) and of "rf" (bold italics) is
// the baseline of the "fff" and "p" marks; below the staff and, moved there,
// above it. One dynamic a measure under a whole note leaves them nothing to
// keep clear of.
TEST(MusicXMLNotations, DynamicTextsStandOnTheMarksLine) {
    // The first and third become marks and the other two become texts, one in music glyphs and one
    // in letters, so every group of four compares all the ways a dynamic can be drawn.
    const char* dynamics[] = {"<fff/>", "<ffff/>", "<p/>", "<rf/>"};
    std::string music;
    for (int m = 0; m < 8; ++m) {
        // The first four measures leave the side to the placement. The last four keep placement
        // "below" but add a default-y of 30, which must win and lift the dynamic above the staff.
        const std::string content =
            MusicXMLNotationsDirection(std::string(m < 4 ? "<dynamics>" : "<dynamics default-y=\"30\">") + dynamics[m % 4] +
                          "</dynamics>",
                      "", " placement=\"below\"") +
            NoteXml("G4", 4, "whole");
        // m counts from 0 and the file's measure numbers from 1; the first measure comes from its
        // own helper.
        music += m == 0 ? FirstMeasure(content) : MeasureXml(m + 1, content);
    }
    auto score = ReadText(OnePart(music));
    // Must run before LaidOutDynamics, which reads each item's LayoutItem and skips those without
    // one.
    score->Relayout(0, -1, -1);
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "below the staff" : "above the staff");
        std::vector<TLaidOutDynamic> laid;
        // Side 0 takes measures 0 to 3 and side 1 measures 4 to 7, so laid[0] to laid[3] follow
        // the order of the dynamics array on both sides.
        for (int m = 4 * side; m < 4 * side + 4; ++m) {
            const auto found = LaidOutDynamics(*score, Measure(*score, 0, m));
            ASSERT_EQ(found.size(), 1u);
            laid.push_back(found[0]);
        }
        for (const TLaidOutDynamic& d : laid) EXPECT_EQ(d.Anchor, laid[0].Anchor) << "measured from the same line";
        // Up to 4 units of difference are let through, which leaves room for rounding such as that
        // of the text's ascent.
        EXPECT_LE(Spread(laid), 4) << "fff " << laid[0].Baseline << ", ffff " << laid[1].Baseline << ", p "
                                   << laid[2].Baseline << ", rf " << laid[3].Baseline;
        if (side == 0) {
            // Y grows downwards from the anchor, so below the staff is positive and above it
            // negative. Looking at the first entry is enough because the spread has tied the
            // others to it.
            EXPECT_GT(laid[0].Baseline, 0) << "below the staff";
        } else {
            EXPECT_LT(laid[0].Baseline, 0) << "above the staff";
        }
    }
}

// A dynamic's text is moved clear of the notes and lyrics below the staff as
// the marks beside it are, and stays on their line.
TEST(MusicXMLNotations, DynamicTextsKeepClearAsTheMarksDo) {
    // Marks and texts alternate, so a text that kept clear by another amount than the marks would
    // widen the spread.
    const char* dynamics[] = {"<p/>", "<pppp/>", "<f/>", "<sfp/>"};
    std::string music;
    for (int m = 0; m < 4; ++m) {
        // Each measure has the same low note and the same lyric, so every dynamic meets the same
        // obstacle and should be moved by the same distance.
        const std::string content = MusicXMLNotationsDirection(std::string("<dynamics>") + dynamics[m] + "</dynamics>") +
                                    NoteXml("C4", 4, "whole", "<lyric number=\"1\"><text>la</text></lyric>");
        music += m == 0 ? FirstMeasure(content) : MeasureXml(m + 1, content);
    }
    auto score = ReadText(OnePart(music));
    score->Relayout(0, -1, -1);
    std::vector<TLaidOutDynamic> laid;
    for (int m = 0; m < 4; ++m) {
        const auto found = LaidOutDynamics(*score, Measure(*score, 0, m));
        ASSERT_EQ(found.size(), 1u);
        laid.push_back(found[0]);
    }
    // Only the shared line is checked, not how far down it lies. A text left unmoved while the
    // marks moved would fail here.
    EXPECT_LE(Spread(laid), 4) << "p " << laid[0].Baseline << ", pppp " << laid[1].Baseline << ", f "
                               << laid[2].Baseline << ", sfp " << laid[3].Baseline;
}

// Articulations and ornaments become the marks drawn as them; those the
// marks do not have are left out.
TEST(MusicXMLNotations, ArticulationsAndOrnamentsAsTheirMarks) {
    struct TCase {
        std::string Notation;
        uint8_t Type;
        int Kind;       // -1: nothing is made
        bool OnTheNote; // hangs on its note rather than in the measure
    };
    // The kinds follow patterns. Staccatissimo and spiccato go up by one when placed below, 20 to
    // 21 and 22 to 23. For turns, inverted adds 1 and a slash adds 2, so both together give 3. A
    // delayed turn keeps the kind of the plain one, and the type of a strong accent changes
    // nothing.
    const TCase cases[] = {
        {"<articulations><strong-accent/></articulations>", 117, 8, false},
        {"<articulations><strong-accent type=\"down\"/></articulations>", 117, 8, false},
        {"<articulations><staccatissimo/></articulations>", 117, 20, false},
        {"<articulations><staccatissimo placement=\"below\"/></articulations>", 117, 21, false},
        {"<articulations><spiccato/></articulations>", 117, 22, false},
        {"<articulations><spiccato placement=\"below\"/></articulations>", 117, 23, false},
        {"<articulations><breath-mark/></articulations>", 125, 0, false},
        {"<articulations><scoop/></articulations>", 72, 0, true},
        {"<articulations><doit/></articulations>", 70, 0, true},
        {"<articulations><falloff/></articulations>", 71, 1, true},
        {"<ornaments><turn/></ornaments>", 114, 0, false},
        {"<ornaments><inverted-turn/></ornaments>", 114, 1, false},
        {"<ornaments><turn slash=\"yes\"/></ornaments>", 114, 2, false},
        {"<ornaments><inverted-turn slash=\"yes\"/></ornaments>", 114, 3, false},
        {"<ornaments><delayed-turn/></ornaments>", 114, 0, false},
        {"<ornaments><delayed-inverted-turn/></ornaments>", 114, 1, false},
        {"<ornaments><shake/></ornaments>", 115, 2, false},
        {"<articulations><stress/></articulations>", 0, -1, false},
        {"<articulations><unstress/></articulations>", 0, -1, false},
        {"<articulations><soft-accent/></articulations>", 0, -1, false},
        {"<articulations><caesura/></articulations>", 0, -1, false},
        {"<articulations><plop/></articulations>", 0, -1, false},
        {"<ornaments><schleifer/></ornaments>", 0, -1, false},
        {"<ornaments><haydn/></ornaments>", 0, -1, false},
        {"<ornaments><vertical-turn/></ornaments>", 0, -1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Notation);
        // The notation is on the first of two half notes, so the end of its note, at 256, still
        // lies inside the measure; a breath mark is expected there.
        auto score = ReadText(OnePart(FirstMeasure(
            NoteXml("C5", 2, "half", "<stem>down</stem>" + MusicXMLNotationsNotations(c.Notation)) +
            NoteXml("E5", 2, "half", "<stem>down</stem>"))));
        const qv::TQVMeasure* measure = Measure(*score, 0, 0);
        // MarksOf looks in the measure and on the notes and takes every type, so a mark made in
        // the wrong place or under the wrong type is still counted.
        const auto marks = MarksOf(measure);
        if (c.Kind < 0) {
            // The message gives the type of the first unwanted mark. It tests for an empty list
            // first because it indexes the list.
            EXPECT_TRUE(marks.empty()) << int(marks.empty() ? 0 : marks[0]->ItemType());
            continue;
        }
        ASSERT_EQ(marks.size(), 1u);
        const qv::TQVMark* mark = marks[0];
        EXPECT_EQ(mark->ItemType(), c.Type);
        EXPECT_EQ(mark->Value(), c.Kind);
        const qv::TQVNote* note = Notes(measure)[0];
        if (c.OnTheNote) {
            // Marks such as the scoop are owned by the note, so the checks of voice and position
            // in the measure do not apply to them.
            EXPECT_EQ(mark->Owner(), note);
            continue;
        }
        EXPECT_EQ(mark->Owner(), measure);
        EXPECT_EQ(mark->VoiceCode(), note->VoiceCode());
        // A breath mark stands where its note ends, a delayed turn after it.
        EXPECT_EQ(mark->Position(), c.Type == qv::itBreath ? 256 : 0);
        // A delayed turn keeps its note's position, 0, and is moved to the right by its offset
        // alone.
        if (c.Notation.find("delayed") != std::string::npos) {
            EXPECT_GT(mark->GetOffsetX(qv::TQVViewStyle::vsComposition), 0);
        }
    }
}

// A fermata's shape picks its pair and its type the form (upright without
// one); it keeps the form whatever its note's stem.
TEST(MusicXMLNotations, FermataFormsAsPlaced) {
    struct TCase {
        std::string Fermata;
        int Kind;
    };
    // Each shape has an upright kind and an inverted one that is one higher: 0 and 1, 5 and 6, 7
    // and 8. Shapes without a pair of their own borrow one: double-angled takes the angled pair,
    // double-square the square one and half-curve the normal one.
    const TCase cases[] = {
        {"<fermata type=\"upright\"/>", 0},
        {"<fermata type=\"inverted\"/>", 1},
        {"<fermata type=\"upright\">normal</fermata>", 0},
        {"<fermata type=\"upright\">angled</fermata>", 5},
        {"<fermata type=\"inverted\">angled</fermata>", 6},
        {"<fermata type=\"upright\">square</fermata>", 7},
        {"<fermata type=\"inverted\">square</fermata>", 8},
        {"<fermata type=\"inverted\">double-angled</fermata>", 6},
        {"<fermata type=\"upright\">double-square</fermata>", 7},
        {"<fermata type=\"upright\">half-curve</fermata>", 0},
        {"<fermata/>", 0},
        {"<fermata>square</fermata>", 7},
    };
    for (const TCase& c : cases) {
        // One pitch lies low and the other high. A form picked by the note's place or stem, and
        // not by the file, would differ between the two.
        for (const std::string pitch : {"C4", "C6"}) {
            SCOPED_TRACE(c.Fermata + " on " + pitch);
            auto score = ReadText(OnePart(FirstMeasure(NoteXml(pitch, 4, "whole", MusicXMLNotationsNotations(c.Fermata)))));
            const auto fermatas = ItemsOf<qv::TQVMark>(Measure(*score, 0, 0), qv::itFermata);
            ASSERT_EQ(fermatas.size(), 1u);
            EXPECT_EQ(fermatas[0]->Value(), c.Kind);
        }
    }
}

// Rehearsal marks number themselves as the file does, once for all parts;
// words and rehearsal texts in any part.
TEST(MusicXMLNotations, RehearsalMarksAndWordsInEveryPart) {
    // Both parts carry B, 12 and Intro at the same places, while AA stands in the first part only
    // and "Ob." in the second only. That separates what is merged across the parts from what stays
    // with its part.
    const std::string part1 = FirstMeasure(MusicXMLNotationsDirection("<rehearsal>B</rehearsal>") + NoteXml("C4", 4, "whole")) +
                              MeasureXml(2, MusicXMLNotationsDirection("<rehearsal enclosure=\"circle\">12</rehearsal>") +
                                                NoteXml("C4", 2, "half") + MusicXMLNotationsDirection("<rehearsal>Intro</rehearsal>") +
                                                MusicXMLNotationsDirection("<rehearsal enclosure=\"none\">AA</rehearsal>") +
                                                NoteXml("C4", 2, "half"));
    const std::string part2 = FirstMeasure(MusicXMLNotationsDirection("<rehearsal>B</rehearsal>") +
                                           MusicXMLNotationsDirection("<words>Ob.</words>", "", " placement=\"above\"") +
                                           NoteXml("E4", 4, "whole")) +
                              MeasureXml(2, MusicXMLNotationsDirection("<rehearsal enclosure=\"circle\">12</rehearsal>") +
                                                NoteXml("E4", 2, "half") + MusicXMLNotationsDirection("<rehearsal>Intro</rehearsal>") +
                                                NoteXml("E4", 2, "half"));
    auto score = ReadText(R"(<score-partwise><part-list><score-part id="P1"><part-name>Fl</part-name></score-part>
<score-part id="P2"><part-name>Ob</part-name></score-part></part-list><part id="P1">)" +
                          part1 + "</part><part id=\"P2\">" + part2 + "</part></score-partwise>");
    const auto first = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(0), qv::itRehearsal);
    ASSERT_EQ(first.size(), 1u) << "one mark for both parts";
    // Letters count from A as 1. Double letters go on after Z, so AA further down is 26 + 1 = 27.
    EXPECT_EQ(first[0]->ValueWord(), 2) << "B";
    // Bits 2-3 hold the shape, 1 for a rectangle and 2 for a circle, and bit 0 is set along with
    // either. The rectangle is 1 + 4 = 5, the circle with digits 1 + 8 + 64 = 73, and a mark
    // without an enclosure 0.
    EXPECT_EQ(first[0]->GetViewFlags(qv::TQVViewStyle::vsComposition), 1 | 1 << 2) << "in a rectangle";
    const auto second = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(1), qv::itRehearsal);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0]->ValueWord(), 12);
    EXPECT_EQ(second[0]->GetViewFlags(qv::TQVViewStyle::vsComposition), 1 | 2 << 2 | 0x40) << "digits in a circle";
    EXPECT_EQ(second[1]->ValueWord(), 27) << "AA";
    EXPECT_EQ(second[1]->GetViewFlags(qv::TQVViewStyle::vsComposition), 0);
    // A rehearsal text of other letters stands once, as a text.
    const auto intro = ItemsOf<qv::TQVLyric>(Piece(*score)->GetColumn(1), qv::itExpression);
    // The text is written in both parts but goes to the piece's column, where it must stand only
    // once.
    ASSERT_EQ(intro.size(), 1u);
    EXPECT_EQ(intro[0]->Lines, std::vector<std::string>{"Intro"});
    EXPECT_EQ(intro[0]->Data().U16(qv::LyricRec::Position), 256);
    // Plain words, unlike rehearsal texts, stay in the measure of their own part.
    const auto words = ItemsOf<qv::TQVLyric>(Measure(*score, 1, 0), qv::itExpression);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0]->Lines, std::vector<std::string>{"Ob."});
}

// --- files of the MusicXML test suite -----------------------------------------------

namespace {

// The file is read as bytes, so line ends and encoding reach the reader as they are. A file that
// cannot be opened gives an empty text and no error here, so tests call QV_NEEDS_SUITE first. The
// extra parentheses keep the declaration from being parsed as a function.
std::unique_ptr<qv::TQVScore> MusicXMLNotationsReadSuite(const std::string& name) {
    std::ifstream file(SuiteFolder() / name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ReadText(text);
}

// The type and kind of each mark of a measure, in list order.
std::vector<std::pair<int, int>> TypesAndKinds(const qv::TQVMeasure* measure) {
    std::vector<std::pair<int, int>> list;
    // Time signatures are dropped here and not in MarksOf, which has already removed the clefs and
    // key signatures.
    for (const qv::TQVMark* mark : MarksOf(measure))
        if (mark->ItemType() != qv::itTimeSignature) list.emplace_back(mark->ItemType(), mark->Value());
    return list;
}

} // namespace

// Belongs directly in a test's body: GTEST_SKIP returns from the function it stands in, so from a
// helper it would not end the test. The do-while makes it a single statement that takes a
// semicolon.
#define QV_NEEDS_SUITE()                                \
    do {                                                \
        if (!HasSuite()) GTEST_SKIP() << SkipMessage(); \
    } while (0)

TEST(MusicXMLNotationsSuite, DirectionsOf31a) {
    QV_NEEDS_SUITE();
    auto score = MusicXMLNotationsReadSuite("31a-Directions.xml");
    // Rehearsal marks A and B number themselves; "Test" and "Crc" are texts.
    const auto rehearsals = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(0), qv::itRehearsal);
    ASSERT_EQ(rehearsals.size(), 2u);
    EXPECT_EQ(rehearsals[0]->ValueWord(), 1);
    EXPECT_EQ(rehearsals[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x0C, 4) << "square by default";
    EXPECT_EQ(rehearsals[1]->ValueWord(), 2);
    EXPECT_EQ(rehearsals[1]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x0C, 0) << "enclosure none";
    // A list of lists, because each text has its own lines. This way two texts of one line differ
    // from one text of two lines.
    std::vector<std::vector<std::string>> texts;
    for (const auto* text : ItemsOf<qv::TQVLyric>(Piece(*score)->GetColumn(0), qv::itExpression))
        texts.push_back(text->Lines);
    EXPECT_EQ(texts, (std::vector<std::vector<std::string>>{{"Test"}, {"Crc"}}));
    // Segno and coda at the notes they stand before.
    const auto segno = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(1), qv::itSegno);
    const auto coda = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(1), qv::itCoda);
    ASSERT_EQ(segno.size(), 1u);
    ASSERT_EQ(coda.size(), 1u);
    EXPECT_EQ(segno[0]->Position(), 0);
    // Each sign takes the position of the note after it: the segno that of the first, the coda
    // that of a note one quarter later.
    EXPECT_EQ(coda[0]->Position(), 128);
    // The dynamics the marks do not have are their letters.
    auto lines = [&](int m) {
        // Flattens the lines of all texts of a measure in list order. The index m counts from 0,
        // so lines(2) is the third measure.
        std::vector<std::string> all;
        for (const auto* text : ItemsOf<qv::TQVLyric>(Measure(*score, 0, m), qv::itExpression))
            for (const std::string& line : text->Lines) all.push_back(line);
        return all;
    };
    EXPECT_EQ(lines(2), std::vector<std::string>{"ki"}) << "pppp";
    EXPECT_EQ(lines(4), (std::vector<std::string>{"qo", "qp", "qq"})) << "ffff, fffff, ffffff";
    EXPECT_EQ(lines(5), std::vector<std::string>{"ui"}) << "sfp";
    EXPECT_EQ(lines(6), (std::vector<std::string>{"uj", "rf", "rfz"})) << "sfpp, rf, rfz";
    std::vector<int> kinds;
    for (const auto* mark : ItemsOf<qv::TQVMark>(Measure(*score, 0, 7), qv::itDynamic)) kinds.push_back(mark->Value());
    EXPECT_EQ(kinds, (std::vector<int>{9, 10, 11})) << "sfz, sffz, fz";
    // Only the first line is compared, so further texts in this measure would not fail the test.
    EXPECT_EQ(lines(7)[0], "abc-ffz");
}

TEST(MusicXMLNotationsSuite, NotationsOf32aAnd32aa) {
    QV_NEEDS_SUITE();
    auto score = MusicXMLNotationsReadSuite("32a-Notations.xml");
    using P = std::vector<std::pair<int, int>>;
    // Each pair is an item type and a kind, in the order of the music, so this checks the sequence
    // as well as the set.
    EXPECT_EQ(TypesAndKinds(Measure(*score, 0, 2)), (P{{117, 3}, {117, 8}, {141, 0}, {117, 9}}));
    EXPECT_EQ(TypesAndKinds(Measure(*score, 0, 3)), (P{{117, 10}, {117, 20}, {117, 22}, {72, 0}}));
    EXPECT_EQ(TypesAndKinds(Measure(*score, 0, 4)), (P{{70, 0}, {71, 1}, {125, 0}})) << "no plop";
    EXPECT_TRUE(TypesAndKinds(Measure(*score, 0, 5)).empty()) << "caesura, stress, unstress, soft accent";
    // The fermatas keep the forms of their shapes, upright but the inverted one.
    std::vector<int> fermatas;
    // The fermatas are spread over the first two measures and gathered into one list, so the
    // expected values run across the bar line.
    for (const int m : {0, 1})
        for (const auto* mark : ItemsOf<qv::TQVMark>(Measure(*score, 0, m), qv::itFermata))
            fermatas.push_back(mark->Value());
    EXPECT_EQ(fermatas, (std::vector<int>{0, 0, 5, 7, 1}));

    auto ornaments = MusicXMLNotationsReadSuite("32aa-Notations2_Ornaments.xml");
    EXPECT_EQ(TypesAndKinds(Measure(*ornaments, 0, 0)), (P{{113, 1}, {114, 0}, {114, 0}, {114, 1}}));
    const auto turns = ItemsOf<qv::TQVMark>(Measure(*ornaments, 0, 0), qv::itTurn);
    ASSERT_EQ(turns.size(), 3u);
    // Of the three turns the second is the delayed one. Its kind is 0 like that of the turn before
    // it, so only the offset tells them apart.
    EXPECT_GT(turns[1]->GetOffsetX(qv::TQVViewStyle::vsComposition), 0) << "the delayed turn after its note";
    EXPECT_EQ(TypesAndKinds(Measure(*ornaments, 0, 1))[0], std::make_pair(115, 2)) << "shake";
    EXPECT_EQ(TypesAndKinds(Measure(*ornaments, 0, 2)), (P{{115, 1}, {115, 0}, {143, 0}})) << "no schleifer";
}

TEST(MusicXMLNotationsSuite, FermatasOf32e) {
    QV_NEEDS_SUITE();
    auto score = MusicXMLNotationsReadSuite("32e-Fermatas.musicxml");
    std::vector<int> kinds;
    // Walks all measures of the part, so the list holds every fermata of that part whichever
    // measure it stands in.
    for (int m = 0; m < Part(*score, 0)->GetMeasureCount(); ++m)
        for (const auto* mark : ItemsOf<qv::TQVMark>(Measure(*score, 0, m), qv::itFermata))
            kinds.push_back(mark->Value());
    // normal, angled, square, double-dot, half-curve, double-square, double-angled
    EXPECT_EQ(kinds, (std::vector<int>{0, 5, 7, 0, 0, 7, 5}));
}

TEST(MusicXMLNotationsSuite, DynamicsOfAStaffIn43e) {
    QV_NEEDS_SUITE();
    auto score = MusicXMLNotationsReadSuite("43e-Multistaff-ClefDynamics.xml");
    const qv::TQVMeasure* measure = Measure(*score, 0, 0);
    const auto texts = ItemsOf<qv::TQVLyric>(measure, qv::itExpression);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Lines, std::vector<std::string>{"qo"}) << "ffff";
    // The staff is the upper half of the voice code, counted from 0.
    EXPECT_EQ(texts[0]->Data().U8(qv::LyricRec::VoiceCode) >> 4, 0) << "on the upper staff";
    std::vector<int> kinds;
    // Hairpins are itDynamic marks too, a crescendo having value 50, so only values below 50 are
    // taken as letter dynamics.
    for (const auto* mark : ItemsOf<qv::TQVMark>(measure, qv::itDynamic))
        if (mark->Value() < 50) kinds.push_back(mark->Value());
    EXPECT_EQ(kinds, std::vector<int>{0}) << "the p";
}
