// The music-font glyphs of clefs, key and time signatures, heads, flags,
// accidentals and rests take the size of their layout item: a clef change,
// a small staff or a cue note draws its glyphs as small as its stems, beams
// and places.
#include <gtest/gtest.h>

#include <functional>

#include "tests/render/markitems.h"

using namespace qv;
using namespace qvtest;

namespace {

// The font size of a recorded call: "font(Corvant Glyphs,13pt@96,...)" gives "13pt".
std::string SizeOf(const std::string& call) {
    const size_t comma = call.find(',', call.find("font("));
    return call.substr(comma + 1, call.find('@', comma) - comma - 1);
}

TEST(GlyphSizes, FollowTheItemsScale) {
    struct TCase {
        const char* What;
        std::function<TQVCalcItem&(OneStaff&)> Item;
    };
    auto note = [](OneStaff& s, uint16_t duration, uint8_t kind, int top, int bottom) -> TQVCalcItem& {
        return s.At(s.NewNote(duration), kind, 110, top, 118, bottom);
    };
    const TCase cases[] = {
        {"clef", [](OneStaff& s) -> TQVCalcItem& { return MarkAt(s, NewMarkOf(s, itClef, 1), 104, 100, 120, 128); }},
        {"key", [](OneStaff& s) -> TQVCalcItem& {
             return MarkAt(s, NewMarkOf(s, itKeySignature, 2), 120, 100, 140, 128);
         }},
        {"common time", [](OneStaff& s) -> TQVCalcItem& {
             TQVMark* mark = NewMarkOf(s, itTimeSignature, 0);
             mark->SetValueWord(4 * 256 + 4);
             mark->Data().SetU8(MarkRec::ViewFlags, 1);
             return MarkAt(s, mark, 120, 100, 132, 128);
         }},
        {"head", [&](OneStaff& s) -> TQVCalcItem& { return note(s, 128, 0, 107, 114); }},
        {"flags", [&](OneStaff& s) -> TQVCalcItem& { return note(s, 16, CalcKind::Stem, 80, 107); }},
        {"accidental", [&](OneStaff& s) -> TQVCalcItem& {
             TQVCalcItem& item = note(s, 128, CalcKind::Accidental, 107, 114);
             item.Number = 2;
             return item;
         }},
        {"rest", [](OneStaff& s) -> TQVCalcItem& {
             auto* rest = static_cast<TQVPause*>(CreateItem(itRest, s.Measure(0)));
             s.SetVoice(rest, 0, 0);
             TQVCalcItem& item = s.At(rest, 0, 110, 100, 118, 114);
             item.Number = 128;
             return item;
         }},
    };
    // 18 points at 100 %, 70 % (a clef change) and 60 % (a small staff).
    const std::pair<int, std::string> scales[] = {{100, "18pt"}, {70, "12.6pt"}, {60, "10.8pt"}};
    for (const TCase& c : cases) {
        for (const auto& [scale, size] : scales) {
            OneStaff s;
            c.Item(s).SizePercent = scale;
            const Strings glyphs = Calls(Record(s), "DrawGlyph");
            ASSERT_FALSE(glyphs.empty()) << c.What;
            for (const auto& g : glyphs) EXPECT_EQ(SizeOf(g), size) << c.What << " at " << scale << ": " << g;
        }
    }
}

TEST(GlyphSizes, CueNotesShrinkTheirGraceSize) {
    // A small head at 60 %: the grace size of the score's music-font factor,
    // scaled again.
    OneStaff s;
    TQVNote* note = s.NewNote(128);
    note->Data().SetU8(NoteRec::HeadStyle, 1);
    s.At(note, 0, 110, 107, 118, 114).SizePercent = 60;
    const Strings glyphs = Calls(Record(s), "DrawGlyph");
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(SizeOf(glyphs[0]), FormatCoord(18 * 0.78 * 0.6) + "pt");
}

TEST(GlyphSizes, FlagsOfASmallNoteStandAsCloseAsTheirGlyphs) {
    // A 1/32 note at 50 %: its flags two pixels apart instead of four.
    OneStaff s;
    s.At(s.NewNote(16), CalcKind::Stem, 110, 80, 111, 107).SizePercent = 50;
    EXPECT_EQ(Drawn(Record(s), "DrawGlyph"),
              (Strings{"DrawGlyph(110,80,56)", "DrawGlyph(110,82,56)", "DrawGlyph(110,84,58)"}));
}

} // namespace
