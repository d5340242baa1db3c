// Marks placed at their note: the placement families, staccato dots off the
// staff lines, tremolo strokes, the hi-hat that opens the closed hi-hat,
// portamento on every staff of a synchronized part, hand directions,
// fingerings, technique letters and user symbols.
#include "model/usersymbol.h"
#include "passtree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace qv;
using qvtest::PassTree;

constexpr uint8_t AtNote = 0x10;    // score view flags: placed at its note
constexpr uint8_t Placement = 0x01; // the placement bit
constexpr int Space = 56;           // the staff space of the default page at 100 %

// The C of octave 6: its head from 56 to 112 (a space below the top line).
constexpr uint8_t HighC = 0x60;

TQVNote* StemNote(PassTree& tree, uint8_t pitch, uint16_t tick, bool up, uint8_t voiceCode = 0,
                  uint16_t value = 128) {
    TQVNote* note = tree.PitchNote(tree.Measure(0, 0), pitch, tick, value, voiceCode);
    note->Data().SetU8(NoteRec::ViewFlags, up ? 0 : 1 << NoteFlag::StemDown);
    note->Data().SetU8(NoteRec::StemLength, 21);
    return note;
}

TQVMark* NoteMark(PassTree& tree, uint8_t type, uint16_t tick, uint8_t flags, uint8_t voiceCode = 0,
                  uint8_t value = 0) {
    TQVMark* mark = tree.Mark(type, tree.Measure(0, 0), tick, value);
    mark->Data().SetU8(MarkRec::ViewFlags, flags);
    mark->Data().SetU8(MarkRec::VoiceCode, voiceCode);
    return mark;
}

int Centre(const TQVCalcRect& r) { return (r.Top + r.Bottom) / 2; }

TEST(NoteMarks, PlacementFamilies) {
    // An open hi-hat at a quarter with stem length 21 (a reach of
    // 21 x 56 / 6 = 196): T = 56, B = 112.
    struct Case {
        const char* name;
        uint8_t style;  // layout style bit 0
        bool twoVoices; // the measure's staff holds two voices
        uint8_t voice;
        bool up;
        uint8_t flags;
        int centre;
    };
    const Case cases[] = {
        {"away, stem up", 0, false, 0, true, AtNote, 56 - 4 * Space},
        {"away, stem down", 0, false, 0, false, AtNote, 112 + 4 * Space},
        {"second voice", 0, true, 1, true, AtNote, 112 + 196},
        {"first voice", 0, true, 0, false, AtNote, 56 - 196},
        {"stem side, up", 1, false, 0, true, AtNote | Placement, 28 - (196 + 28)},
        {"stem side, down", 1, false, 0, false, AtNote | Placement, 140 + (196 + 28)},
        {"head side, up", 1, false, 0, true, AtNote, 140 + 28},
        {"head side, down", 1, false, 0, false, AtNote, 28 - 28},
        {"no note", 1, false, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        PassTree tree;
        if (c.twoVoices) {
            tree.AddVoice(0, 0);
            tree.Reprepare();
            tree.Measure(0, 0)->StaffFlags() = {1};
        }
        tree.score.Settings().SetU8(ScoreRec::StyleFlags, c.style);
        TQVNote* note = StemNote(tree, HighC, 128, c.up, c.voice);
        TQVMark* mark = NoteMark(tree, itOpenHiHat, 128, c.flags, c.voice);
        tree.LayoutColumn(0);
        ASSERT_TRUE(note->LayoutItem && mark->LayoutItem) << c.name;
        ASSERT_EQ(note->LayoutItem->Rect.Top, 56) << "the head this table assumes";
        ASSERT_EQ(note->LayoutItem->Rect.Bottom, 112) << "the head this table assumes";
        EXPECT_EQ(Centre(mark->LayoutItem->Rect), c.centre) << c.name;
        EXPECT_EQ(mark->AttachedNote, (c.flags & AtNote) ? note->LayoutItem : nullptr) << c.name;
        EXPECT_EQ(mark->VoiceRef.VoiceIndex, 0) << c.name;
    }
}

TEST(NoteMarks, StaccatoDotsStandInTheSpaces) {
    // Style bit 0 set, placement bit clear: below a head with the stem up,
    // above it with the stem down; a dot that would sit on a line of the
    // staff moves half a space further off. Heads from the second line to
    // the first space below the top line.
    for (bool up : {true, false}) {
        for (uint8_t pitch : {0x61, 0x60, 0x56, 0x55, 0x54}) {
            PassTree tree;
            tree.score.Settings().SetU8(ScoreRec::StyleFlags, 1);
            TQVNote* note = StemNote(tree, pitch, 0, up);
            TQVMark* dot = NoteMark(tree, itStaccato, 0, AtNote);
            tree.LayoutColumn(0);
            ASSERT_TRUE(dot->LayoutItem);
            const TQVCalcRect& head = note->LayoutItem->Rect;
            const TQVCalcRect& box = dot->LayoutItem->Rect;
            EXPECT_EQ(box.Right - box.Left, 40);
            EXPECT_EQ(box.Bottom - box.Top, 32);
            EXPECT_EQ(((Centre(box) % Space) + Space) % Space, Space / 2) << int{pitch} << up;
            if (up) EXPECT_GT(Centre(box), head.Bottom) << int{pitch};
            else EXPECT_LT(Centre(box), head.Top) << int{pitch};
        }
    }
}

TEST(NoteMarks, TremoloStrokes) {
    // Three strokes: 8 x round(8.0 / (254 / 96) x 4 + 3.5 / (254 / 96) x 2)
    // = 120 high with the default beams, 32 x 3 - 8 = 88 without them.
    struct Case {
        float beam;
        float space;
        uint16_t strokes;
        int height;
    };
    const Case cases[] = {{8.0f, 3.5f, 3, 120}, {0, 3.5f, 3, 88}, {8.0f, 0, 3, 88}, {8.0f, 3.5f, 1, 48}};
    for (const Case& c : cases) {
        for (bool found : {true, false}) {
            PassTree tree;
            tree.score.Settings().SetSingle(ScoreRec::BeamWidth, c.beam);
            tree.score.Settings().SetSingle(ScoreRec::BeamSpace, c.space);
            TQVNote* note = StemNote(tree, HighC, 0, true);
            // At its note, or meant for one where there is none.
            TQVMark* tremolo = NoteMark(tree, itTremolo, found ? 0 : 256, AtNote);
            tremolo->SetValueWord(c.strokes);
            tree.LayoutColumn(0);
            ASSERT_TRUE(tremolo->LayoutItem);
            const TQVCalcItem& item = *tremolo->LayoutItem;
            EXPECT_EQ(item.Rect.Bottom - item.Rect.Top, c.height) << c.beam << " " << c.space << " " << found;
            if (found) {
                // Above the head of a stem-up quarter, across the stem at
                // the head's right edge, centred on it.
                EXPECT_EQ(item.Rect.Bottom, note->LayoutItem->Rect.Top - 32);
                const int32_t stem = note->LayoutItem->Rect.Right;
                EXPECT_EQ(item.Rect, (TQVCalcRect{stem - Space / 2, item.Rect.Top, stem + Space / 2, item.Rect.Bottom}));
                EXPECT_EQ(item.Rect2.Top, item.Rect.Top + 24);
            } else {
                EXPECT_EQ(item.Rect, (TQVCalcRect{-24, -c.height / 2, 24, c.height / 2}));
                EXPECT_EQ(item.Rect2.Top, item.Rect.Top);
            }
            EXPECT_TRUE(tree.ctx.PartMeasure.StandaloneTremolos.empty());
        }
    }

    // By itself (placed at no note) it stands in the note column and plays.
    PassTree tree;
    TQVMark* tremolo = NoteMark(tree, itTremolo, 128, 0);
    tremolo->SetValueWord(2);
    tree.LayoutColumn(0);
    ASSERT_TRUE(tremolo->LayoutItem);
    EXPECT_EQ(tree.ctx.PartMeasure.StandaloneTremolos, std::vector<TQVCalcItem*>{tremolo->LayoutItem});
    const TQVColumnLayout& r = *tree.Record(0);
    EXPECT_TRUE(std::any_of(r.DynamicEntries.begin(), r.DynamicEntries.begin() + r.DynamicEntryCount,
                            [&](const TQVDynamicEntry& e) { return e.Item == tremolo && e.Tick == 128; }));
}

TEST(NoteMarks, AHiHatOpensTheClosedHiHat) {
    // Notes of key 42 (an F with one sharp in the key) at the mark's tick
    // become 46; another key, another tick, another staff do not.
    struct Case {
        uint8_t clef;
        uint8_t type;
        bool opens;
    };
    const Case cases[] = {{14, itOpenHiHat, true}, {1, itOpenHiHat, false}, {1, itHalfOpenHiHat, true},
                          {14, itHalfOpenHiHat, true}, {14, itStopped, false}};
    for (const Case& c : cases) {
        PassTree tree;
        tree.score.ClearDrumMap();
        tree.CarryClef(0, 0, 0, c.clef);
        tree.Mark(itKeySignature, tree.Column(0), 0, 1);
        TQVMeasure* m = tree.Measure(0, 0);
        TQVNote* closed = tree.PitchNote(m, 0x33, 128);
        TQVNote* other = tree.PitchNote(m, 0x30, 128);
        TQVNote* later = tree.PitchNote(m, 0x33, 256);
        NoteMark(tree, c.type, 128, 0);
        tree.LayoutColumn(0);
        ASSERT_EQ(later->PlayKey, 42) << "the key this table assumes";
        EXPECT_EQ(closed->PlayKey, c.opens ? 46 : 42) << int{c.clef} << " " << int{c.type};
        EXPECT_EQ(other->PlayKey, 36);
    }
}

TEST(NoteMarks, PortamentoOnEveryStaffOfASynchronizedPart) {
    PassTree tree;
    tree.AddStaff(0);
    tree.parts[0]->Data().SetU8(PartRec::StaffFlags, 0x10);
    tree.Reprepare();
    tree.parts[0]->Data().SetU8(PartRec::Channel, 2);
    tree.parts[0]->GetStaff(0)->GetVoice(0)->Data().SetU8(VoiceRec::Channel, 0xFF); // none of its own
    TQVNote* note = StemNote(tree, HighC, 128, true, 0, 256);
    TQVMark* mark = NoteMark(tree, itPortamento, 128, AtNote);
    tree.LayoutColumn(0);

    const auto items = tree.ItemsOf(mark);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->StaffObject, tree.parts[0]->GetStaff(0));
    EXPECT_EQ(items[1]->StaffObject, tree.parts[0]->GetStaff(1));
    EXPECT_EQ(items[1]->Prev, items[0]);
    EXPECT_EQ(items[0]->Prev, nullptr);
    EXPECT_EQ(mark->LayoutItem, items[1]);
    EXPECT_EQ(mark->FirstLayoutItem, items[1]);
    for (const TQVCalcItem* c : items) EXPECT_EQ(c->Rect.Right - c->Rect.Left, 80);
    // It plays: the part's channel, a position entry as long as its note.
    EXPECT_EQ(mark->LayoutChannel, 2);
    ASSERT_TRUE(mark->PositionEntry);
    EXPECT_EQ(mark->PositionEntry->Value, note->Duration());
}

TEST(NoteMarks, HandDirectionsGrowByTheirLength) {
    for (uint8_t value : {0, 1}) {
        PassTree tree;
        TQVMark* plain = NoteMark(tree, itHandDirection, 0, 0, 0, value);
        TQVMark* longer = NoteMark(tree, itHandDirection, 128, 0, 0, value);
        longer->SetValueWord(10);
        tree.LayoutColumn(0);
        EXPECT_EQ(plain->LayoutItem->Rect, (TQVCalcRect{-32, -48, 24, 48}));
        const TQVCalcRect grown = value ? TQVCalcRect{-32, -128, 24, 48} : TQVCalcRect{-32, -48, 24, 128};
        EXPECT_EQ(longer->LayoutItem->Rect, grown) << int{value};
    }
}

TEST(NoteMarks, FingeringsAndTechniqueLetters) {
    PassTree tree;
    TQVNote* note = StemNote(tree, HighC, 0, true);
    TQVMark* finger = NoteMark(tree, itFingering, 0, AtNote, 0, 3);
    TQVMark* thumb = NoteMark(tree, itFingering, 128, 0, 0, 11);
    TQVMark* unknown = NoteMark(tree, itFingering, 256, 0, 0, 7);
    TQVMark* hammer = NoteMark(tree, itLegato, 0, 0, 0, 0);
    hammer->SetOffsetX(TQVViewStyle::vsAll, 16);
    hammer->SetOffsetY(TQVViewStyle::vsAll, -8);
    hammer->Data().SetU8(MarkRec::TextAlign, 1);
    TQVMark* noTechnique = NoteMark(tree, itLegato, 128, 0, 0, 9);
    tree.LayoutColumn(0);

    ASSERT_TRUE(finger->LayoutItem && thumb->LayoutItem && hammer->LayoutItem);
    // Below a stem-up note (head side), drawn below.
    EXPECT_GT(finger->LayoutItem->Rect.Top, note->LayoutItem->Rect.Bottom - 48);
    EXPECT_TRUE(finger->LayoutItem->DrawFlags & 0x20);
    EXPECT_GT(finger->LayoutItem->Rect.Right, finger->LayoutItem->Rect.Left);
    EXPECT_EQ(thumb->LayoutItem->Rect.Top, -48);
    // Values without a text lay out nothing.
    EXPECT_TRUE(tree.ItemsOf(unknown).empty());
    EXPECT_TRUE(tree.ItemsOf(noTechnique).empty());
    // The letter's box holds its offsets; the placement nibble raises it.
    const TQVCalcRect& h = hammer->LayoutItem->Rect;
    EXPECT_EQ(hammer->LayoutItem->Anchor, AnchorX::AtTick | AnchorY::SystemSecond);
    EXPECT_EQ(h.Top, -8 - 48);
    EXPECT_EQ(h.Bottom, -8 + 48);
    EXPECT_EQ(h.Left + (h.Right - h.Left) / 2, 16);
}

TEST(NoteMarks, AUserSymbolBelowAStemUpNote) {
    // With its placement bit: below the note by the stem's reach and half
    // a space, drawn below.
    PassTree tree;
    tree.score.Settings().SetI16(ScoreRec::StemLengthOffset, 8);
    auto symbol = std::make_unique<TQVUserSymbol>();
    symbol->SetSymbolSize(80, 40);
    tree.score.UserSymbols().push_back({"sign", std::move(symbol)});
    TQVNote* note = StemNote(tree, HighC, 128, true);
    TQVMark* mark = NoteMark(tree, itUserSymbol, 128, AtNote | Placement);
    tree.LayoutColumn(0);
    ASSERT_TRUE(mark->LayoutItem);
    const int reach = note->GetStemLength(TQVViewStyle::vsComposition) * Space / 6;
    EXPECT_EQ(mark->LayoutItem->Rect,
              (TQVCalcRect{-40, note->LayoutItem->Rect.Bottom + reach + 8 + Space / 2, 40,
                           note->LayoutItem->Rect.Bottom + reach + 8 + Space / 2 + 40}));
    EXPECT_TRUE(mark->LayoutItem->DrawFlags & 0x20);
    EXPECT_EQ(mark->AttachedNote, note->LayoutItem);
}

} // namespace
