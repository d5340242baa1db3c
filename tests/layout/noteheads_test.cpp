// Note heads: staff lines, spacing weights and the play attributes the
// layout derives from the notation.
#include "layout/measurecanvas.h"
#include "passtree.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::PassTree;

// A key signature in force in column 0 (as the column's first step carries it).
void KeyInForce(PassTree& tree, uint8_t key, std::unique_ptr<TQVCalcItem>& keep) {
    TQVMark* mark = tree.Mark(itKeySignature, tree.Column(0), 0, key);
    keep = std::make_unique<TQVCalcItem>();
    keep->Item = mark;
    tree.Record(0)->KeyItem = keep.get();
    tree.Record(0)->KeyMark = mark;
}

TEST(NotePlayKey, FromPitchKeyTranspositionAndHead) {
    struct Case {
        const char* name;
        uint8_t pitch;
        uint8_t head;
        int transposition;
        uint8_t key; // key signature in force
        int playKey;
        int writtenKey;
        uint8_t alteration;
    };
    const Case cases[] = {
        {"middle C", 0x50, 0, 0, 0, 60, 60, 0},
        {"harmonic", 0x50, 3, 0, 0, 72, 60, 0},
        {"B flat instrument", 0x50, 0, -2, 0, 58, 60, 0},
        {"F in G major", 0x53, 0, 0, 1, 66, 66, 1},
        {"B in F major", 0x46, 0, 0, 11, 58, 58, 2},
        {"C in F major", 0x50, 0, 0, 11, 60, 60, 0},
        {"below 0", 0x00, 0, -5, 0, 127, 127, 0},
        {"above 127", 0xF6, 0, 0, 0, 127, 127, 0},
        {"harmonic above 127", 0xA3, 3, 0, 0, 127, 115, 0},
        {"octave 9 in D major", 0x93, 0, 0, 2, 114, 114, 1},
        {"octave 10 keeps no key", 0xA3, 0, 0, 2, 125, 125, 0},
    };
    for (const Case& c : cases) {
        PassTree tree;
        std::unique_ptr<TQVCalcItem> keyItem;
        if (c.key) KeyInForce(tree, c.key, keyItem);
        if (c.transposition) tree.parts[0]->SetTransposition({{0, static_cast<int16_t>(c.transposition)}}, nullptr);
        TQVNote* note = tree.PitchNote(tree.Measure(0, 0), c.pitch);
        note->Data().SetU8(NoteRec::HeadStyle, c.head);
        tree.LayoutColumn(0);
        EXPECT_EQ(note->PlayKey, c.playKey) << c.name;
        EXPECT_EQ(note->GetPlayKey(), c.playKey) << c.name;
        EXPECT_EQ(note->Data().U8(NoteRec::WrittenKey), c.writtenKey) << c.name;
        EXPECT_EQ(note->FAlteration, c.alteration) << c.name;
        EXPECT_EQ(note->Data().U8(NoteRec::KeyInForce), c.key) << c.name;

        // Computing it again gives the same values.
        tree.LayoutColumn(0);
        EXPECT_EQ(note->PlayKey, c.playKey) << c.name << " again";
        EXPECT_EQ(note->Data().U8(NoteRec::WrittenKey), c.writtenKey) << c.name << " again";
    }
}

TEST(NotePlayKey, ThePlayKeyIsNeverAStoredField) {
    PassTree tree;
    TQVNote* note = tree.PitchNote(tree.Measure(0, 0), 0x50);
    note->Data().SetU8(NoteRec::PlayKeyOverride, 0);
    const std::vector<uint8_t> before(note->Data().Bytes().begin(), note->Data().Bytes().end());
    tree.LayoutColumn(0);
    EXPECT_EQ(note->PlayKey, 60);
    // The layout writes the written key and the key in force, never the
    // override the user sets.
    EXPECT_EQ(note->Data().U8(NoteRec::PlayKeyOverride), 0);
    std::vector<uint8_t> after(note->Data().Bytes().begin(), note->Data().Bytes().end());
    after[NoteRec::WrittenKey] = before[NoteRec::WrittenKey];
    after[NoteRec::KeyInForce] = before[NoteRec::KeyInForce];
    EXPECT_EQ(after, before);
}

TEST(NotePlayKey, DrumMapUnderAPercussionClef) {
    struct Case {
        uint8_t head;
        uint8_t clef;
        int key;
        int channel;
    };
    // The drum map: key 38 at the position of C (key 60) in style 1.
    const Case cases[] = {
        {6, 14, 38, 9},  // style 1 of the map
        {5, 14, 60, 9},  // style 0: no entry
        {0, 15, 60, 9},  // no drum style: the slot past the styles, no entry
        {6, 1, 60, 0},   // a treble clef: no mapping, the part's channel
    };
    for (const Case& c : cases) {
        PassTree tree;
        tree.score.AddDrumStyle("cross", 0, 0, 100, "", 'x', 0, 0);
        tree.score.AddDrumStyle("snare", 0, 0, 100, "", 'y', 0, 0);
        tree.score.SetDrumMapEntry(38, "Snare", true, 58, 1);
        tree.CarryClef(0, 0, 0, c.clef);
        TQVNote* note = tree.PitchNote(tree.Measure(0, 0), 0x50);
        note->Data().SetU8(NoteRec::HeadStyle, c.head);
        tree.LayoutColumn(0);
        EXPECT_EQ(note->PlayKey, c.key) << int(c.head) << " " << int(c.clef);
        EXPECT_EQ(note->PlayChannel, c.channel) << int(c.head) << " " << int(c.clef);
        EXPECT_EQ((note->Data().U8(NoteRec::StemFlags) & 0x40) != 0, c.clef == 14 || c.clef == 15);
    }
}

TEST(NotePlayAttributes, ChannelAndProgramFromTheVoiceOrThePart) {
    struct Case {
        uint8_t voiceChannel;
        uint8_t voiceTimbre;
        uint8_t channel;
        uint8_t program;
    };
    // A voice's channel counts only with a timbre of its own: new voices
    // hold channel 0 and play on their part's channel.
    const Case cases[] = {{0xFF, 0xFF, 4, 30}, {3, 0xFF, 4, 30}, {0, 0xFF, 4, 30}, {0xFF, 12, 4, 30},
                          {3, 12, 3, 12},      {20, 12, 0, 12}};
    for (const Case& c : cases) {
        PassTree tree;
        tree.parts[0]->Data().SetU8(PartRec::Channel, 4);
        tree.parts[0]->Data().SetU8(PartRec::Timbre, 30);
        TQVVoice* voice = tree.parts[0]->GetStaff(0)->GetVoice(0);
        voice->Data().SetU8(VoiceRec::Channel, c.voiceChannel);
        voice->Data().SetU8(VoiceRec::Timbre, c.voiceTimbre);
        TQVNote* note = tree.PitchNote(tree.Measure(0, 0), 0x50);
        tree.LayoutColumn(0);
        EXPECT_EQ(note->PlayChannel, c.channel) << int(c.voiceChannel);
        EXPECT_EQ(note->PlayProgram, c.program) << int(c.voiceChannel);
        ASSERT_TRUE(note->PositionEntry);
        EXPECT_EQ(note->PositionEntry->Value, 128);
    }
}

TEST(NoteHead, OutOfRangeNotesAreDrawnSmaller) {
    struct Case {
        uint8_t pitch;
        double setting; // the score's out-of-range percent, 0: 80
        double size;
    };
    const Case cases[] = {{0x50, 0, 100}, {0x42, 0, 80}, {0x60, 0, 100}, {0x61, 0, 80}, {0x42, 50, 50}};
    for (const Case& c : cases) {
        PassTree tree;
        tree.parts[0]->Data().SetU8(PartRec::RangeBottom, 60);
        tree.parts[0]->Data().SetU8(PartRec::RangeTop, 72);
        tree.score.Settings().SetDouble(ScoreRec::LayoutValue216, c.setting);
        TQVNote* note = tree.PitchNote(tree.Measure(0, 0), c.pitch);
        tree.LayoutColumn(0);
        ASSERT_TRUE(note->LayoutItem);
        EXPECT_DOUBLE_EQ(note->LayoutItem->SizePercent, c.size) << std::hex << int(c.pitch);
    }
    // Without a range nothing is checked.
    PassTree open;
    TQVNote* low = open.PitchNote(open.Measure(0, 0), 0x00);
    open.LayoutColumn(0);
    EXPECT_DOUBLE_EQ(low->LayoutItem->SizePercent, 100);
}

TEST(NoteHead, StaffLineAndWeights) {
    PassTree tree;
    tree.CarryClef(0, 0, 0, 1);
    TQVMeasure* m = tree.Measure(0, 0);
    const uint8_t stemDown = 0x04;
    TQVNote* bottom = tree.PitchNote(m, 0x52, 0, 64);          // E: the bottom line, stem up, a flag
    TQVNote* top = tree.PitchNote(m, 0x63, 64, 64);            // F: the top line
    top->SetViewFlags(TQVViewStyle::vsComposition, stemDown);  // stem down: no flag on the right
    TQVNote* beamed = tree.PitchNote(m, 0x55, 128, 64);
    beamed->FBeamGroup = 1;
    TQVNote* short32 = tree.PitchNote(m, 0x55, 192, 16);
    TQVNote* whole = tree.PitchNote(m, 0x55, 256, 512);
    TQVNote* hiddenWhole = tree.PitchNote(m, 0x55, 256, 512, 0);
    hiddenWhole->SetViewFlags(TQVViewStyle::vsComposition, 0x80);
    TQVNote* slash = tree.PitchNote(m, 0x55, 384, 128);
    slash->Data().SetU8(NoteRec::HeadStyle, 2);
    TQVNote* small = tree.PitchNote(m, 0x55, 448, 32);
    small->Data().SetU8(NoteRec::HeadStyle, 1);
    small->FBeamGroup = 2;
    tree.LayoutColumn(0);

    EXPECT_EQ(bottom->FLine - top->FLine, 8); // four staff spaces
    TQVMeasureCanvas& canvas = *tree.ctx.Canvas;
    canvas.SetFontName(tree.score.MusicFontName());
    canvas.SetFontSize(144);
    canvas.SetFontStyle(0);
    const int head = static_cast<int>(Round(tree.score.MusicFontMetrics().Width['5'])) / 8 + 4;
    struct Case {
        const char* name;
        TQVNote* note;
        int left, right;
    };
    const Case cases[] = {
        {"flag", bottom, 4, canvas.GlyphWidth('6') / 8 + 4},
        {"stem down", top, 4, head},
        {"beamed", beamed, 4, head},
        {"short flag", short32, 4, canvas.GlyphWidth(':') / 8 + 4},
        {"whole", whole, 5, 5},
        {"hidden whole", hiddenWhole, 5, 3},
        {"slash", slash, 0, 4},
        {"small", small, 3, head},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.note->LayoutItem) << c.name;
        EXPECT_EQ(c.note->LayoutItem->LeftWeight, c.left) << c.name;
        EXPECT_EQ(c.note->LayoutItem->RightWeight, c.right) << c.name;
    }
    // The head sits at its line: line x space / 2 - space / 2 from the staff's top.
    const int space = tree.ctx.PartMeasure.StaffSpace;
    EXPECT_EQ(top->LayoutItem->Rect.Top, top->FLine * space / 2 - space / 2);
    EXPECT_EQ(top->LayoutItem->Rect.Bottom - top->LayoutItem->Rect.Top, space);
}

} // namespace
