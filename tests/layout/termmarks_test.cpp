// Terms, tempo and navigation marks of a part's measure: what terms of texts
// and user symbols do to the column's timing, fermata pauses, metronome
// marks and the navigation marks of the part views.
#include "editing/editing.h"
#include "model/usersymbol.h"
#include "passtree.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace qv;
using qvtest::PassTree;

// The caller gets sole ownership and hands it on to a lyric, a mark or the score's term table. The
// data text matters to MIDI terms, where it carries the message in hex digits; the tests of other
// kinds leave it empty.
std::unique_ptr<TQVTermData> Term(int kind, int flag, int value, const std::string& data = "") {
    auto term = std::make_unique<TQVTermData>();
    term->SetValues(kind, flag, value);
    term->Text = data;
    return term;
}

// An expression text in the first part's measure; a term of its own, or
// (record nil) one of the score's term table under its text.
TQVLyric* MeasureText(PassTree& tree, uint16_t tick, const std::string& text, std::unique_ptr<TQVTermData> record,
                      std::unique_ptr<TQVTermData> tableTerm = nullptr) {
    // Created once per tree, so a second text in the same tree keeps the editing object already
    // there.
    if (!tree.score.Editing()) tree.score.SetEditing(std::make_unique<TQVEditing>(tree.score));
    // The table entry is filed under the very string that becomes the lyric's line below. That
    // match is the lyric's only link to the term when its own record is nil, so the two must stay
    // the same.
    if (tableTerm) tree.score.Terms().push_back({text, std::move(tableTerm)});
    auto* lyric = static_cast<TQVLyric*>(CreateItem(itExpression, tree.Measure(0, 0)));
    lyric->Data().SetU16(LyricRec::Position, tick);
    lyric->Lines = {text};
    lyric->TermData = std::move(record);
    return lyric;
}

// Puts a user symbol mark at a tick of the first measure. The score's symbol list is filled on the
// first call only, so all marks of one tree share the single 96 x 64 symbol. The record may be
// nil, which gives a symbol without a term.
TQVMark* UserSymbol(PassTree& tree, uint16_t tick, std::unique_ptr<TQVTermData> record) {
    if (tree.score.UserSymbols().empty()) {
        auto symbol = std::make_unique<TQVUserSymbol>();
        symbol->SetSymbolSize(96, 64);
        tree.score.UserSymbols().push_back({"sign", std::move(symbol)});
    }
    TQVMark* mark = tree.Mark(itUserSymbol, tree.Measure(0, 0), tick);
    mark->TermData = std::move(record);
    return mark;
}

// Runs every case twice, once with the term on the lyric and once through the score's table, and
// expects the same tempo, timing and position entry from both.
TEST(TermMarks, ATermRecordAndTheTermTableMeanTheSame) {
    // The flag means a change relative to the tempo in force; the entry
    // keeps it, and the value + 100 as a signed 16-bit value.
    struct Case {
        int flag;
        int value;
        int tempo;
        int16_t entryValue;
    };
    // Relative cases start from the tempo 120: 120 - 20 gives 100, while 120 - 200 falls below
    // zero and is held at 1. Absolute values of 0 and -5 end at 1 too, which keeps the division by
    // the tempo valid. The entry value is not limited in this way: -200 is kept as -100.
    const Case cases[] = {{1, -200, 1, -100}, {1, -20, 100, 80}, {0, 90, 90, 190}, {0, 0, 1, 100}, {0, -5, 1, 95}};
    for (const Case& c : cases) {
        for (bool stored : {true, false}) {
            PassTree tree;
            TQVLyric* text = stored ? MeasureText(tree, 64, "tempo", Term(2, c.flag, c.value))
                                    : MeasureText(tree, 64, "tempo", nullptr, Term(2, c.flag, c.value));
            tree.LayoutColumn(0);
            const TQVColumnLayout& r = *tree.Record(0);
            const std::string label = std::to_string(c.flag) + " " + std::to_string(c.value) + (stored ? " record" : " table");
            EXPECT_EQ(r.Tempo, c.tempo) << label;
            // A quarter has 128 ticks, so at tempo 100 a tick lasts 60000 / 100 / 128 = 4.6875 ms.
            EXPECT_DOUBLE_EQ(r.TickMs, 60000.0 / c.tempo / 128) << label;
            // Only the 64 ticks before the text are counted here, at the old tempo 120, which
            // makes 250 ms in each case. The new tempo must not reach back over them.
            EXPECT_DOUBLE_EQ(r.DurationMs, 64 * 60000.0 / (120 * 128)) << label;
            EXPECT_TRUE(r.PlayFlags & ColumnPlayFlag::TempoChanges) << label;
            ASSERT_TRUE(text->PositionEntry) << label;
            EXPECT_EQ(text->PositionEntry->Kind, PositionKind::Tempo) << label;
            EXPECT_EQ(text->PositionEntry->Extra, c.flag) << label;
            // The cast reads the stored value as signed 16 bits, so that the case of -200 compares
            // as -100.
            EXPECT_EQ(static_cast<int16_t>(text->PositionEntry->Value), c.entryValue) << label;
        }
    }
}

// Text and symbol must yield the same message. With the flag set the part's channel, 3 here, goes
// into the low half of the status byte; without it the byte stays as written.
TEST(TermMarks, MidiTermsTakeThePartsChannelWhenRelative) {
    struct Case {
        int flag;
        std::string data;
        std::vector<uint8_t> bytes;
        bool programChange;
    };
    // C005 becomes C3 05 when relative and stays C0 05 otherwise. Only the C0 status range marks
    // the column as changing program; 90 does not. In the last case the odd digit left over in 905
    // is dropped, so the message is the status byte alone.
    const Case cases[] = {{1, "C005", {0xC3, 0x05}, true}, {0, "C005", {0xC0, 0x05}, true},
                          {1, "9040", {0x93, 0x40}, false}, {1, "905", {0x93}, false}};
    for (const Case& c : cases) {
        for (bool symbol : {false, true}) {
            PassTree tree;
            tree.parts[0]->Data().SetU8(PartRec::Channel, 3);
            // The two branches have unrelated pointer types, so one is cast to the common base to
            // let the conditional expression compile.
            TQVItem* item = symbol ? static_cast<TQVItem*>(UserSymbol(tree, 0, Term(3, c.flag, 0, c.data)))
                                   : MeasureText(tree, 0, "organ", Term(3, c.flag, 0, c.data));
            tree.LayoutColumn(0);
            // A cast across the class hierarchy: the item is known here only as TQVItem, and both
            // the lyric and the mark are expected to carry the message holder as well.
            const auto* holder = dynamic_cast<const TQVMidiMessageHolder*>(item);
            EXPECT_EQ(holder->MidiMessage(), c.bytes) << c.data << symbol;
            EXPECT_EQ((tree.Record(0)->PlayFlags & ColumnPlayFlag::ProgramChange) != 0, c.programChange) << c.data;
            ASSERT_TRUE(item->PositionEntry);
            EXPECT_EQ(item->PositionEntry->Kind, PositionKind::MidiMessage);
        }
    }
}

TEST(TermMarks, PlayOrderActionsAndPositionEntries) {
    struct Case {
        int kind;
        bool symbol;
        bool navigation;
        int entryKind; // -1: no position entry
        int extra;
    };
    // Kind 5 is the one that depends on its carrier: as a text it joins the navigation list, as a
    // symbol it does not. Kinds 6 and 7 leave an entry of the same number at the term's tick, and
    // only 7 takes the part's channel, 5, into Extra.
    const Case cases[] = {
        {4, false, true, -1, 0}, {5, false, true, -1, 0}, {4, true, true, -1, 0}, {5, true, false, -1, 0},
        {6, false, false, 6, 0}, {7, false, false, 7, 5}, {7, true, false, 7, 5}, {1, false, false, -1, 0},
    };
    for (const Case& c : cases) {
        PassTree tree;
        tree.parts[0]->Data().SetU8(PartRec::Channel, 5);
        TQVItem* item = c.symbol ? static_cast<TQVItem*>(UserSymbol(tree, 128, Term(c.kind, 0, 0)))
                                 : MeasureText(tree, 128, "term", Term(c.kind, 0, 0));
        tree.LayoutColumn(0);
        const TQVColumnLayout& r = *tree.Record(0);
        const bool inNavigation = std::find(r.Navigation.begin(), r.Navigation.end(), item) != r.Navigation.end();
        EXPECT_EQ(inNavigation, c.navigation) << c.kind << c.symbol;
        if (c.entryKind < 0) {
            EXPECT_FALSE(item->PositionEntry) << c.kind << c.symbol;
        } else {
            ASSERT_TRUE(item->PositionEntry) << c.kind << c.symbol;
            EXPECT_EQ(item->PositionEntry->Kind, c.entryKind);
            EXPECT_EQ(item->PositionEntry->Extra, c.extra);
            EXPECT_EQ(item->PositionEntry->Tick, 128);
        }
        // Dynamics terms are play entries.
        EXPECT_EQ(r.DynamicEntryCount, c.kind == 1 ? 1 : 0) << c.kind;
    }
}

// A text of one blank counts as having no visible text. Its tempo term of 60 is then ignored and
// the column stays at 120, unless the lyric carries the KeepEmpty flag.
TEST(TermMarks, TextsWithoutVisibleTextHaveNoTermUnlessKept) {
    for (bool keep : {false, true}) {
        PassTree tree;
        TQVLyric* text = MeasureText(tree, 0, " ", Term(2, 0, 60));
        if (keep) text->Data().SetU8(LyricRec::ViewFlags, LyricFlag::KeepEmpty);
        tree.LayoutColumn(0);
        EXPECT_EQ(tree.Record(0)->Tempo, keep ? 60 : 120);
        // Kept, it is laid out too; else it stays in its measure unlaid.
        EXPECT_EQ(tree.ItemsOf(text).size(), keep ? 1u : 0u);
        EXPECT_GE(tree.Measure(0, 0)->IndexOfItem(text), 0);
    }
}

TEST(TermMarks, AUserSymbolGetsItsItemInPassAAndItsBoxInPassC) {
    PassTree tree;
    // The column is 512 ticks long, four quarters of 128, so 128 and 512 are laid out and 600 is
    // past the end.
    TQVMark* inside = UserSymbol(tree, 128, nullptr);
    TQVMark* atEnd = UserSymbol(tree, 512, nullptr); // the column's end still counts
    TQVMark* beyond = UserSymbol(tree, 600, nullptr);
    TQVMark* unknown = UserSymbol(tree, 0, nullptr);
    unknown->SetValueWord(7); // no such symbol
    tree.LayoutColumn(0);
    for (TQVMark* mark : {inside, atEnd}) {
        ASSERT_TRUE(mark->LayoutItem);
        EXPECT_EQ(mark->LayoutItem->Anchor, AnchorX::AtTick | AnchorY::SystemTop);
        // 96 x 64, centred, below its anchor.
        EXPECT_EQ(mark->LayoutItem->Rect, (TQVCalcRect{-48, 0, 48, 64}));
        EXPECT_EQ(mark->VoiceRef.VoiceId, 0);
        EXPECT_EQ(mark->VoiceRef.VoiceIndex, 0);
    }
    EXPECT_TRUE(tree.ItemsOf(beyond).empty());
    EXPECT_TRUE(tree.ItemsOf(unknown).empty());
    EXPECT_EQ(unknown->LayoutItem, nullptr);
    // The symbol past the end is put aside in this list. The one with an unknown number gets no
    // layout item either but must not turn up here, as its tick lies within the column.
    EXPECT_EQ(tree.ctx.PartMeasure.LateItems, std::vector<TQVItem*>{beyond});
}

TEST(TermMarks, AFermataPauseIsCountedOncePerTick) {
    // Two staves, a fermata on each at tick 128 over a note held 64 ticks
    // longer than its value, and one more fermata at tick 256.
    PassTree tree;
    tree.AddStaff(0);
    // The tree was set up with a single staff, so it is prepared again before marks are placed on
    // staff 1.
    tree.Reprepare();
    TQVMeasure* m = tree.Measure(0, 0);
    TQVNote* held = tree.PitchNote(m, 0x50, 128, 128, 0x00);
    // The note is worth 128 ticks but plays for 192, and the 64 in excess are the length of the
    // pause.
    held->Data().SetU16(NoteRec::PlayLength, 192);
    TQVMark* upper = tree.Mark(itFermata, m, 128, 0);
    TQVMark* lower = tree.Mark(itFermata, m, 128, 1);
    lower->Data().SetU8(MarkRec::VoiceCode, 0x10);
    TQVMark* later = tree.Mark(itFermata, m, 256, 0);
    tree.LayoutColumn(0);

    const TQVColumnLayout& r = *tree.Record(0);
    const double tickMs = 60000.0 / (120 * 128);
    // With both fermatas counted this would be 128 ticks. Counted once it is 64 ticks at tempo
    // 120, or 250 ms.
    EXPECT_DOUBLE_EQ(r.DurationMs, 64 * tickMs);
    ASSERT_EQ(r.TempoChanges.size(), 2u);
    EXPECT_EQ(r.TempoChanges[0].Tick, 128);
    EXPECT_EQ(r.TempoChanges[0].Hold, 64);
    EXPECT_EQ(r.TempoChanges[1].Tick, 256);
    // The held note sounds from 128 to 320 and so covers tick 256, yet the fermata there adds no
    // hold: the excess belongs to the tick where the note starts.
    EXPECT_EQ(r.TempoChanges[1].Hold, 0);
    for (TQVMark* fermata : {upper, lower, later}) {
        ASSERT_TRUE(fermata->PositionEntry);
        // Each of the two fermatas at tick 128 still records the full 64 in its own entry; only
        // the column's total and its list of changes merge them.
        EXPECT_EQ(fermata->PositionEntry->Value, fermata == later ? 0 : 64);
    }
}

TEST(TermMarks, MetronomeMarksCountQuarters) {
    struct Case {
        uint8_t code; // beat note: 0 whole, 1 half, 2 quarter ...
        uint16_t value;
        int tempo;
    };
    // The tempo is the value times the beat's length in quarters: 120 eighths make 60, 60 halves
    // make 120 and 30 wholes make 120. A very short beat, as with code 12, and a value of 0 both
    // end at the lowest tempo, 1.
    const Case cases[] = {{2, 90, 90}, {3, 120, 60}, {1, 60, 120}, {0, 30, 120}, {12, 100, 1}, {2, 0, 1}};
    for (const Case& c : cases) {
        PassTree tree;
        TQVMark* mark = tree.Mark(itTempo, tree.Measure(0, 0), 256, c.code);
        mark->SetValueWord(c.value);
        tree.LayoutColumn(0);
        const TQVColumnLayout& r = *tree.Record(0);
        // The code is widened to int because a uint8_t would be printed as a character.
        EXPECT_EQ(r.Tempo, c.tempo) << int{c.code} << " " << c.value;
        // The mark takes effect from its own tick: the 256 ticks before it run at 120, which makes
        // 1000 ms whatever the new tempo is.
        EXPECT_DOUBLE_EQ(r.DurationMs, 256 * 60000.0 / (120 * 128));
        ASSERT_TRUE(mark->LayoutItem);
        EXPECT_EQ(mark->LayoutItem->Anchor, AnchorX::AtTick | AnchorY::SystemTop);
        EXPECT_EQ(mark->LayoutItem->Rect.Top, -96);
        EXPECT_GT(mark->LayoutItem->Rect.Right, 0);
        ASSERT_TRUE(mark->PositionEntry);
        EXPECT_EQ(mark->PositionEntry->Kind, 0);
    }
}

// The score's view style is the part view in both rounds, so the PartViewNavigation switch alone
// decides whether the marks are collected and laid out.
TEST(TermMarks, NavigationMarksOfThePartViews) {
    for (bool on : {false, true}) {
        PassTree tree;
        tree.score.PartViewNavigation = on;
        tree.score.Settings().SetU8(ScoreRec::ViewStyle, static_cast<uint8_t>(TQVViewStyle::vsPart));
        TQVMeasure* m = tree.Measure(0, 0);
        TQVMark* coda = tree.Mark(itCoda, m, 128);
        TQVMark* dacapo = tree.Mark(itDaCapo, m, 256);
        TQVMark* start = tree.Mark(itRepeatStart, m, 0);
        TQVMark* end = tree.Mark(itRepeatEnd, m, 512);
        TQVMark* piece = tree.Mark(itPieceStart, m, 0);
        TQVMark* middle = tree.Mark(itSectionEnd, m, 300); // neither at the start nor at the end
        const uint16_t gap = tree.score.Settings().I16(ScoreRec::AfterLeftBarline);
        tree.LayoutColumn(0);

        const TQVColumnLayout& r = *tree.Record(0);
        if (!on) {
            EXPECT_TRUE(r.Navigation.empty());
            EXPECT_EQ(r.CodaMark, nullptr);
            EXPECT_TRUE(tree.ItemsOf(coda).empty());
            continue;
        }
        // The list follows the order in which the marks were created, not their ticks: coda at 128
        // comes before the repeat start at 0. The section end in mid-column is listed as well.
        EXPECT_EQ(r.Navigation, (std::vector<TQVItem*>{coda, dacapo, start, end, piece, middle}));
        EXPECT_EQ(r.CodaMark, coda);
        ASSERT_EQ(tree.ItemsOf(coda).size(), 1u);
        ASSERT_EQ(tree.ItemsOf(dacapo).size(), 1u);
        // The repeat start is in the navigation list but makes no layout item of its own; it shows
        // up only in the widths checked below.
        EXPECT_TRUE(tree.ItemsOf(start).empty());
        const TQVCalcRect box = dacapo->LayoutItem->Rect;
        // The box is centred on its anchor. The halving is integer division, so an odd width
        // leaves the spare unit on the right.
        EXPECT_EQ(box.Left, -(box.Right - box.Left) / 2);
        // Repeat signs take their room at the column's edges.
        EXPECT_EQ(r.RepeatStartWidth, 80);
        EXPECT_EQ(r.EndBarWidth, 40);
        // The gap after the left barline grows by 40, not by the full 80 of the repeat start's
        // width.
        EXPECT_EQ(r.StartGap, gap + 40);
    }
}

} // namespace
