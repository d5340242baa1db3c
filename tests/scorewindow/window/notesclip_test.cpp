// The notes clip: what a copy writes for a selection or a range, what a
// paste makes of a clip at the cursor (one undo step giving the saved score
// back), and damaged clips refused with the score, its undo stack and the
// selection left alone.
#include <gtest/gtest.h>

#include "editing/editing.h"
#include "editing/notesclipreader.h"
#include "layout/layoutengine.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/undo.h"
#include "model/voice.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "scorewindow/window.h"
#include "windowscore.h"

#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qv;

namespace {

// Checks the notes clip from both ends: what the window writes for a selection or play range, and
// what reading a clip does to a score. The writer tests build a score, lay it out with Show,
// select and copy, then parse the bytes with the clip reader. The paste tests mostly assemble
// clips by hand and compare the score's saved bytes before the paste and after an undo. Items have
// to be added before Show, since selecting needs their layout entries. This initializer installs
// the layout engine and the editing services during static initialization, ahead of the test
// bodies.
const bool NotesClipServicesInstalled = (InstallLayoutEngine(), InstallEditing(), true);

// One piece of one part in 4/4 measures with a treble clef; the part's
// staves and their voices are given.
struct TNotesClipClipScore : qvtest::TWindowScore {
    // The vector holds one voice count per staff: {2} is one staff of two voices, {2, 3} a second
    // staff with three.
    explicit TNotesClipClipScore(int measures = 6, const std::vector<int>& voices = {2}) : TWindowScore(measures, voices) {}

    // A note (pitch >= 0) or a rest of the given staff-and-voice byte.
    TQVItem* Add(int tick, int duration, int pitch = 0x50, int code = 0, int measure = 0) {
        // The sign of the pitch alone picks the type, so a rest is asked for with -1. The tick
        // counts from the start of the given measure, not of the piece.
        TQVItem* item = CreateItem(pitch < 0 ? itRest : itNote, Measure(measure));
        SetUp(item, tick, duration, pitch, code);
        return item;
    }
    // Written duration and sounding length get the same value here. A test that needs them apart,
    // as for tuplet notes, overwrites Length afterwards. The code byte has the staff in its high
    // four bits and the voice in its low four: 0x12 is staff 1, voice 2. Any item that isn't a
    // rest is written through the note fields, so other types must not be passed in.
    static void SetUp(TQVItem* item, int tick, int duration, int pitch, int code) {
        TQVRecord& r = item->Data();
        if (item->ItemType() == itRest) {
            r.SetU16(RestRec::Position, static_cast<uint16_t>(tick));
            r.SetU16(RestRec::Duration, static_cast<uint16_t>(duration));
            r.SetU16(RestRec::Length, static_cast<uint16_t>(duration));
            r.SetU8(RestRec::VoiceCode, static_cast<uint8_t>(code));
        } else {
            r.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
            r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
            r.SetU16(NoteRec::Length, static_cast<uint16_t>(duration));
            r.SetU8(NoteRec::Pitch, static_cast<uint8_t>(pitch));
            r.SetU8(NoteRec::VoiceCode, static_cast<uint8_t>(code));
        }
    }

    // Sets measure, tick, staff and voice but leaves the cursor's page, part and piece as they
    // are. The values aren't checked against the score.
    void Cursor(int measure, int tick, int staff = 0, int voice = 0) {
        window->FCursorMeasure = measure;
        window->FCursorTick = tick;
        window->FCursorStaff = staff;
        window->FCursorVoice = voice;
    }
    void Select(const std::vector<TQVItem*>& items) {
        for (TQVItem* item : items) {
            // A failed ASSERT returns from this helper only; the calling test goes on with
            // whatever was selected so far. An item added after Show would be caught here.
            ASSERT_NE(item->LayoutItem, nullptr) << item->ItemType();
            window->SelectItem(item->LayoutItem, false);
        }
    }
    // Puts a bare layout entry of an item into the selection of a piece's
    // column (nil piece: the page objects).
    void SelectEntry(TQVItem* item, TQVPiece* in, int column) {
        // Built by hand, so an item can be selected without a layout entry of its own, such as a
        // note in a piece the fixture didn't make.
        auto entry = std::make_unique<TQVCalcItem>();
        entry->Item = item;
        if (!in) {
            window->FSelObjects.push_back(entry.get());
        } else {
            TQVSelPiece* record = window->FindSelPiece(in);
            // An existing record for the piece is used again, so several entries of one piece
            // share a record and a second piece adds another one.
            if (!record) {
                record = window->FSelPieces.emplace_back(std::make_unique<TQVSelPiece>()).get();
                record->Piece = in;
            }
            record->GetMeasureList(column).push_back(entry.get());
        }
        // The selection lists hold plain pointers, so the entry must outlive them. Moving the
        // unique_ptr into Stand hands over ownership without changing the entry's address.
        Stand.push_back(std::move(entry));
    }

    std::vector<uint8_t> Copy(int drag = 0) const {
        TQVMemoryStream s;
        window->WriteNotesClip(s, drag);
        return s.Data();
    }
    // The mode is set for this one read and put back to 0, so a later direct call of ReadNotesClip
    // runs in mode 0. Tests that expect an exception call the window themselves instead of going
    // through here.
    void Paste(const std::vector<uint8_t>& clip, int mode = 0) {
        TQVMemoryStream s(clip);
        window->FPasteMode = mode;
        window->ReadNotesClip(s);
        window->FPasteMode = 0;
    }
    // The notes (or rests) of a measure as (tick, written, sounding) triples.
    std::vector<std::vector<int>> Timed(uint8_t type, int measure = 0) const {
        std::vector<std::vector<int>> list;
        // The triples come in the measure's own item order and aren't sorted, so a comparison with
        // a literal list checks that order as well. Children of items, such as the notes in a
        // grace group, are not looked into.
        for (const TQVItem* item : Measure(measure)->Items())
            if (item->ItemType() == type)
                list.push_back({MeasureItem::StartOf(item), MeasureItem::DurationOf(item),
                                MeasureItem::LengthOf(item)});
        return list;
    }
    std::vector<const TQVItem*> Of(uint8_t type, int measure = 0) const {
        std::vector<const TQVItem*> list;
        for (const TQVItem* item : Measure(measure)->Items())
            if (item->ItemType() == type) list.push_back(item);
        return list;
    }
};

using TTriples = std::vector<std::vector<int>>;

// A clip written by hand: blocks of items, then page objects.
struct TClipBuilder {
    // Voice number shared by the clip's items; 255 stands for several voices. It decides in paste
    // mode 0 whether items go to the cursor's staff or keep their own.
    uint32_t Common = 0;
    struct TBlock {
        // Ticks from the paste position to the start of the measure the block came from. It is
        // negative when the first copied item started later in its measure: -128 with an item at
        // tick 128 puts that item right at the cursor.
        int32_t Offset;
        // Shared pointers because the blocks are written as braced lists, whose elements can be
        // copied but not moved out.
        std::vector<std::shared_ptr<TQVItem>> Items;
    };
    std::vector<TBlock> Blocks;
    std::vector<std::shared_ptr<TQVItem>> Objects;
    // The page the objects were copied from. The paste compares it with each object's own page to
    // decide whether the object is shifted.
    uint16_t ObjectPage = 0;

    // Created without a parent, so the shared pointer is the item's owner, unlike the items that
    // Add hangs into a measure.
    static std::shared_ptr<TQVItem> Make(uint8_t type) { return std::shared_ptr<TQVItem>(CreateItem(type, nullptr)); }
    static std::shared_ptr<TQVItem> Note(int tick, int duration, int pitch = 0x52, int code = 0) {
        auto item = Make(itNote);
        TNotesClipClipScore::SetUp(item.get(), tick, duration, pitch, code);
        return item;
    }
    static std::shared_ptr<TQVItem> Rest(int tick, int duration, int code = 0) {
        auto item = Make(itRest);
        TNotesClipClipScore::SetUp(item.get(), tick, duration, -1, code);
        return item;
    }
    // Writes the clip's layout by hand, independent of the window's writer: a 4-byte common voice,
    // a 2-byte block count, then for each block a 4-byte offset, a 2-byte item count and the
    // items, each a type byte and its saved record. A 2-byte object count, the 2-byte page and the
    // objects follow. The damage tests patch bytes at places that follow from this order, so a
    // change here moves their offsets.
    std::vector<uint8_t> Bytes() const {
        TQVMemoryStream s;
        s.WriteU32(Common);
        s.WriteU16(static_cast<uint16_t>(Blocks.size()));
        for (const TBlock& b : Blocks) {
            s.WriteI32(b.Offset);
            s.WriteU16(static_cast<uint16_t>(b.Items.size()));
            for (const auto& item : b.Items) {
                s.WriteU8(item->ItemType());
                item->SaveToStream(s);
            }
        }
        s.WriteU16(static_cast<uint16_t>(Objects.size()));
        s.WriteU16(ObjectPage);
        for (const auto& item : Objects) {
            s.WriteU8(item->ItemType());
            item->SaveToStream(s);
        }
        return s.Data();
    }
};

// Keeps a clip as a seed of the clip readers' fuzz target when asked to
// (QV_UPDATE_FUZZ_SEEDS=1); the seeds are committed with the sources.
void KeepSeed(const std::string& name, const std::vector<uint8_t>& clip) {
    const char* update = std::getenv("QV_UPDATE_FUZZ_SEEDS");
    // Without the variable set to exactly 1 nothing is written, so a normal run leaves the test
    // data alone. AlteredClipsPasteOrAreRefused reads two of these files back, so after a change
    // of the clip format they have to be written anew before it tests current clips.
    if (!update || std::string(update) != "1") return;
    TQVMemoryStream s(clip);
    s.SaveToFile(std::string(QV_TEST_DATA_DIR) + "/fuzz-clips/notes-" + name + ".bin");
}

// The types of a parsed clip's blocks and their tick offsets.
struct TParsed {
    std::vector<int32_t> Offsets;
    std::vector<std::vector<int>> Types;
    uint32_t Common = 0;
    size_t Objects = 0;
};
// Goes through the free reader function and touches no window or score. It keeps just numbers, so
// tests can compare whole lists in one expectation. Types holds the top-level items of each block;
// a grace group counts as one entry, without its notes.
TParsed Parse(const std::vector<uint8_t>& bytes) {
    TQVNotesClip clip = ReadNotesClip(bytes.data(), bytes.size());
    TParsed parsed;
    parsed.Common = clip.CommonVoice;
    parsed.Objects = clip.Objects.size();
    for (const auto& block : clip.Blocks) {
        parsed.Offsets.push_back(block.TickOffset);
        std::vector<int> types;
        for (const auto& item : block.Items) types.push_back(item->ItemType());
        parsed.Types.push_back(types);
    }
    return parsed;
}

// --- writing ---------------------------------------------------------------------------------

TEST(NotesClipWriter, EmptySelectionIsTenZeroBytes) {
    // The note is laid out but not selected, so both counts are zero: 4 bytes common voice, 2
    // block count, 2 object count and 2 object page make the ten.
    TNotesClipClipScore s;
    s.Add(0, 512);
    s.Show();
    EXPECT_EQ(s.Copy(), std::vector<uint8_t>(10, 0));
}

TEST(NotesClipWriter, MeasuresThreeAndFiveGiveTwoBlocksWithTheirOffsets) {
    TNotesClipClipScore s;
    // Measures count from 0, so indices 2 and 4 are the third and fifth. The first note should
    // land on the cursor (-128 + 128 = 0) and the second 896 ticks after it, which is two measures
    // of 512 less the 128 the first one started late.
    TQVItem* a = s.Add(128, 128, 0x50, 0, 2);
    TQVItem* b = s.Add(0, 256, 0x52, 0, 4);
    s.Show();
    s.Select({a, b});
    // The empty fourth measure gets no block; the gap shows just in the second block's offset.
    const std::vector<uint8_t> clip = s.Copy();
    KeepSeed("two-blocks", clip);
    const TParsed parsed = Parse(clip);
    ASSERT_EQ(parsed.Offsets.size(), 2u);
    EXPECT_EQ(parsed.Offsets[0], -128);
    // Columns 3 and 4 (512 ticks each) less the smallest start tick.
    EXPECT_EQ(parsed.Offsets[1], 512 + 512 - 128);
    EXPECT_EQ(parsed.Types, (std::vector<std::vector<int>>{{itNote}, {itNote}}));
}

TEST(NotesClipWriter, GraceNoteCopiesItsGroupAndATupletNoteBringsTheTupletFirst) {
    TNotesClipClipScore s;
    // The grace note hangs under the group and not under the measure, which is why copying it has
    // to bring its parent along.
    auto* group = CreateItem(itGraceGroup, s.Measure());
    group->Data().SetU16(GraceRec::Position, 0);
    TQVItem* grace = CreateItem(itNote, group);
    TNotesClipClipScore::SetUp(grace, 0, 64, 0x54, 0);
    TQVItem* main = s.Add(0, 128);
    auto* tuplet = static_cast<TQVMark*>(CreateItem(itTuplet, s.Measure()));
    // Three notes in the time of two: 2 * 64 = 128 ticks shared as 42 + 43 + 43, so the notes
    // start at 128, 170 and 213 and the group ends at 256. The written duration stays 64 for each
    // of them.
    tuplet->Data().SetU8(MarkRec::Value, 3);
    tuplet->Data().SetU8(MarkRec::SecondValue, 2);
    tuplet->SetValueWord(64);
    tuplet->SetPosition(128);
    TQVItem* in = s.Add(128, 64, 0x52);
    in->Data().SetU16(NoteRec::Length, 42);
    s.Add(170, 64, 0x52)->Data().SetU16(NoteRec::Length, 43);
    s.Add(213, 64, 0x52)->Data().SetU16(NoteRec::Length, 43);
    s.Show();
    // The grace note is selected through the main note at the same tick, but the main note itself
    // must stay out of the clip. Of the tuplet just one note is selected, and the expected list
    // has the tuplet mark ahead of that single note.
    s.SelectDrawnWith(grace, main, 0);
    s.Select({in});
    const std::vector<uint8_t> clip = s.Copy();
    KeepSeed("grace-tuplet", clip);
    const TParsed parsed = Parse(clip);
    ASSERT_EQ(parsed.Types.size(), 1u);
    EXPECT_EQ(parsed.Types[0], (std::vector<int>{itGraceGroup, itTuplet, itNote}));
}

TEST(NotesClipWriter, CommonVoiceNumber) {
    {
        SCOPED_TRACE("one voice: its number");
        TNotesClipClipScore s;
        TQVItem* a = s.Add(0, 256, 0x50, 1);
        TQVItem* b = s.Add(256, 256, 0x52, 1);
        s.Show();
        s.Select({a, b});
        // The clip carries the voice's VoiceId and not its index in the staff, so the expected
        // value is asked from the voice.
        EXPECT_EQ(Parse(s.Copy()).Common, static_cast<uint32_t>(s.part->GetStaff(0)->GetVoice(1)->VoiceId()));
    }
    {
        SCOPED_TRACE("two voices: 255");
        TNotesClipClipScore s;
        TQVItem* a = s.Add(0, 512, 0x50, 0);
        TQVItem* b = s.Add(0, 512, 0x54, 1);
        s.Show();
        s.Select({a, b});
        const std::vector<uint8_t> clip = s.Copy();
        KeepSeed("two-voices", clip);
        EXPECT_EQ(Parse(clip).Common, 255u);
    }
    {
        SCOPED_TRACE("page objects only: 0");
        TNotesClipClipScore s;
        auto* text = static_cast<TQVText*>(CreateItem(itText, &s.score));
        text->Lines = {"Allegro"};
        text->Data().SetU16(TextRec::Page, 1);
        s.Show();
        // A null piece puts the text among the page objects, so no piece record exists and the
        // clip has no blocks at all.
        s.SelectEntry(text, nullptr, 0);
        const std::vector<uint8_t> clip = s.Copy();
        KeepSeed("text", clip);
        const TParsed parsed = Parse(clip);
        EXPECT_EQ(parsed.Common, 0u);
        EXPECT_TRUE(parsed.Offsets.empty());
        EXPECT_EQ(parsed.Objects, 1u);
    }
}

TEST(NotesClipWriter, OnlyTheFirstPieceWithSelectedItems) {
    TNotesClipClipScore s;
    TQVItem* a = s.Add(0, 512);
    // The second piece is built by hand down to one staff, one measure and one column, just enough
    // to hold a note. The different pitches, 0x50 and 0x55, tell later which piece was copied.
    auto* second = new TQVPiece(&s.score);
    auto* part = new TQVPart(second);
    new TQVStaff(part);
    part->EnsureMeasure(0);
    second->EnsureColumn(0);
    TQVItem* b = CreateItem(itNote, part->GetMeasure(0));
    TNotesClipClipScore::SetUp(b, 0, 512, 0x55, 0);
    s.Show();
    s.Select({a});
    s.SelectEntry(b, second, 0);
    // Guards the point of the test: with one selected piece, a single block would prove nothing.
    ASSERT_EQ(s.window->FSelPieces.size(), 2u);
    const TParsed parsed = Parse(s.Copy());
    ASSERT_EQ(parsed.Types.size(), 1u);
    // The byte vector ends with the lambda while the clip is used after it, so this relies on the
    // clip owning its items and not pointing into the bytes.
    TQVNotesClip clip = [&] {
        const std::vector<uint8_t> bytes = s.Copy();
        return ReadNotesClip(bytes.data(), bytes.size());
    }();
    EXPECT_EQ(clip.Blocks[0].Items[0]->Data().U8(NoteRec::Pitch), 0x50);
}

TEST(NotesClipWriter, DragCopyOfAWholeMeasureTakesEveryItemOfTheStaff) {
    TNotesClipClipScore s;
    TQVItem* a = s.Add(0, 128, 0x50, 0, 1);
    s.Add(128, 128, 0x52, 0, 1);
    s.Add(256, 256, -1, 0, 1);
    s.Add(0, 512, 0x54, 0, 2);
    s.Show();
    // Marking the measure's area and selecting one of its notes lets the two kinds of copy be told
    // apart: the drag copy takes the two notes and the rest of measure 1, the plain copy just the
    // selected note. The note in measure 2 belongs to neither.
    s.SelectMeasureArea(1);
    s.Select({a});
    s.Cursor(1, 0);
    const std::vector<uint8_t> clip = s.Copy(1);
    KeepSeed("measure", clip);
    const TParsed parsed = Parse(clip);
    ASSERT_EQ(parsed.Types.size(), 1u);
    EXPECT_EQ(parsed.Offsets[0], 0);
    EXPECT_EQ(parsed.Types[0], (std::vector<int>{itNote, itNote, itRest}));
    // The clipboard's copy keeps to the selected items.
    EXPECT_EQ(Parse(s.Copy(0)).Types, (std::vector<std::vector<int>>{{itNote}}));
}

TEST(NotesClipWriter, PlayRangeTakesTheCursorStaffBetweenItsEnds) {
    TNotesClipClipScore s(4, {1, 1});
    s.Add(0, 128, 0x50, 0, 1);
    s.Add(128, 384, 0x52, 0, 1);
    s.Add(0, 512, 0x30, 0x10, 1); // the other staff
    s.Add(0, 256, 0x54, 0, 2);
    s.Add(256, 128, 0x55, 0, 2);
    s.Add(384, 128, 0x57, 0, 2);
    s.Show();
    s.Cursor(1, 0, 0, 0);
    // Given as measure and tick of the two ends, here 2:256 back to 1:128, so the writer has to
    // order them first. Nothing is selected. In measure 1 the note at 0 falls before the range; in
    // measure 2 two of the three notes are expected, those at 0 and 256, so a note starting right
    // on the end tick still counts and the one at 384 doesn't.
    s.window->FPlayRange = {2, 256, 1, 128}; // set from its end back
    const std::vector<uint8_t> clip = s.Copy();
    KeepSeed("range", clip);
    const TParsed parsed = Parse(clip);
    // The range starts at tick 128 of its first measure, so that measure lies at -128 and the next
    // at 512 - 128 = 384.
    EXPECT_EQ(parsed.Offsets, (std::vector<int32_t>{-128, 512 - 128}));
    EXPECT_EQ(parsed.Types, (std::vector<std::vector<int>>{{itNote}, {itNote, itNote}}));
}

// --- pasting ---------------------------------------------------------------------------------

struct TPasteCase {
    std::string Name;
    std::vector<int> Voices{2};
    std::function<void(TNotesClipClipScore&)> Setup; // before Show
    // Called after Show, so it can select laid-out items. It also places the cursor, which the
    // paste that follows depends on.
    std::function<std::vector<uint8_t>(TNotesClipClipScore&)> Clip;
    int Mode = 0;
    // Sees the score right after the paste and before the undo.
    std::function<void(TNotesClipClipScore&)> Check;
};

TEST(NotesClipPaste, EdgeCasesEachOneUndoStep) {
    const std::vector<TPasteCase> cases = {
        {"a quarter at 448 becomes an eighth tied to an eighth in the next measure", {2},
         [](TNotesClipClipScore&) {},
         [](TNotesClipClipScore& s) {
             // 64 ticks are left in the 512-tick measure, so the 128 of the note split into 64
             // here and 64 at the start of the next measure, with one tie as a child of the first
             // half.
             s.Cursor(0, 448);
             TClipBuilder c;
             c.Blocks.push_back({0, {TClipBuilder::Note(0, 128)}});
             return c.Bytes();
         },
         0,
         [](TNotesClipClipScore& s) {
             EXPECT_EQ(s.Timed(itNote, 0), (TTriples{{448, 64, 64}}));
             EXPECT_EQ(s.Timed(itNote, 1), (TTriples{{0, 64, 64}}));
             const auto* first = static_cast<const TQVNote*>(s.Of(itNote, 0).at(0));
             int ties = 0;
             for (const TQVItem* child : first->Children()) ties += child->ItemType() == itLiga;
             EXPECT_EQ(ties, 1);
         }},
        {"a remainder under 8 ticks is lost", {2}, [](TNotesClipClipScore&) {},
         [](TNotesClipClipScore& s) {
             s.Cursor(0, 0);
             TClipBuilder c;
             auto note = TClipBuilder::Note(0, 128);
             // The sounding length 132 is 128 + 4. The 4 ticks left over are too short for a note
             // of their own, so one plain note of 128 stays, without a tie child.
             note->Data().SetU16(NoteRec::Length, 132);
             c.Blocks.push_back({0, {note}});
             return c.Bytes();
         },
         0,
         [](TNotesClipClipScore& s) {
             EXPECT_EQ(s.Timed(itNote, 0), (TTriples{{0, 128, 128}}));
             EXPECT_EQ(static_cast<const TQVNote*>(s.Of(itNote).at(0))->GetChildCount(), 0);
         }},
        {"a note at the same tick, length and voice joins as a chord", {2},
         [](TNotesClipClipScore& s) {
             s.Add(0, 128, 0x50);
             s.Add(128, 384, 0x52);
         },
         [](TNotesClipClipScore& s) {
             s.Cursor(0, 0);
             TClipBuilder c;
             c.Blocks.push_back({0, {TClipBuilder::Note(0, 128, 0x54)}});
             return c.Bytes();
         },
         0,
         [](TNotesClipClipScore& s) {
             EXPECT_EQ(s.Timed(itNote), (TTriples{{0, 128, 128}, {0, 128, 128}, {128, 384, 384}}));
             // Both notes at tick 0 must carry the chord flag, the one that was there as well as
             // the pasted one; the note at 128 must not.
             for (const TQVItem* n : s.Of(itNote))
                 EXPECT_EQ(n->Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord), MeasureItem::StartOf(n) == 0);
         }},
        {"an equal rest is replaced", {2},
         [](TNotesClipClipScore& s) {
             s.Add(0, 128, 0x50);
             s.Add(128, 128, -1);
             s.Add(256, 256, 0x52);
         },
         [](TNotesClipClipScore& s) {
             s.Cursor(0, 128);
             TClipBuilder c;
             auto rest = TClipBuilder::Rest(0, 128);
             // The vertical offset marks the pasted rest. Times alone couldn't show whether the
             // old rest was replaced or the new one dropped.
             rest->Data().SetI16(RestRec::OffsetY, 24);
             c.Blocks.push_back({0, {rest}});
             return c.Bytes();
         },
         0,
         [](TNotesClipClipScore& s) {
             ASSERT_EQ(s.Timed(itRest), (TTriples{{128, 128, 128}}));
             EXPECT_EQ(s.Of(itRest).at(0)->Data().I16(RestRec::OffsetY), 24);
         }},
        {"a text on its own page moves 64 eighths, on another it keeps its place", {2}, [](TNotesClipClipScore&) {},
         [](TNotesClipClipScore& s) {
             s.Cursor(0, 0);
             TClipBuilder c;
             // Two texts alike except for their page. The one from the clip's object page is
             // shifted by 64 both ways, to 164 and 564; the one from page 3 arrives on page 1 with
             // its x still at 100.
             for (int page : {1, 3}) {
                 auto text = TClipBuilder::Make(itText);
                 text->Data().SetU16(TextRec::Page, static_cast<uint16_t>(page));
                 text->Data().SetI16(TextRec::X, 100);
                 text->Data().SetI16(TextRec::Y, 500);
                 c.Objects.push_back(text);
             }
             c.ObjectPage = 1;
             return c.Bytes();
         },
         0,
         [](TNotesClipClipScore& s) {
             ASSERT_EQ(s.score.GetItemCount(), 2);
             const TQVItem* moved = s.score.GetItem(0);
             const TQVItem* kept = s.score.GetItem(1);
             EXPECT_EQ(moved->Data().I16(TextRec::X), 164);
             EXPECT_EQ(moved->Data().I16(TextRec::Y), 564);
             EXPECT_EQ(kept->Data().U16(TextRec::Page), 1);
             EXPECT_EQ(kept->Data().I16(TextRec::X), 100);
         }},
        {"a multi-measure rest empties the column", {2},
         [](TNotesClipClipScore& s) {
             s.Add(0, 512, 0x50, 0, 1);
             s.Add(0, 512, 0x54, 1, 1);
         },
         [](TNotesClipClipScore& s) {
             s.Cursor(1, 0);
             TClipBuilder c;
             auto rest = TClipBuilder::Make(itMultiRest);
             rest->Data().SetU8(MarkRec::Value, 4);
             c.Blocks.push_back({0, {rest}});
             return c.Bytes();
         },
         0,
         [](TNotesClipClipScore& s) {
             EXPECT_TRUE(s.Of(itNote, 1).empty());
             // The multi-measure rest is an item of the column, not of a part's measure. The notes
             // of both voices have to be gone from the measure too.
             ASSERT_EQ(s.piece->GetColumn(1)->GetItemCount(), 1);
             EXPECT_EQ(s.piece->GetColumn(1)->GetItem(0)->ItemType(), itMultiRest);
         }},
        {"past the part's end the missing measures are made", {2},
         [](TNotesClipClipScore&) {},
         [](TNotesClipClipScore& s) {
             s.Cursor(1, 0);
             TClipBuilder c;
             // Five measures of 512 ticks after measure 1 is measure 6, one more than the six
             // there are, so the part must grow to seven.
             c.Blocks.push_back({512 * 5, {TClipBuilder::Note(0, 512)}});
             return c.Bytes();
         },
         0,
         [](TNotesClipClipScore& s) {
             ASSERT_EQ(s.part->GetMeasureCount(), 7);
             EXPECT_EQ(s.Timed(itNote, 6), (TTriples{{0, 512, 512}}));
         }},
        {"tremolo: the notes' written values are recomputed", {2}, [](TNotesClipClipScore&) {},
         [](TNotesClipClipScore& s) {
             s.Cursor(0, 0);
             TClipBuilder c;
             auto tremolo = TClipBuilder::Make(itTremolo);
             c.Blocks.push_back({0, {tremolo, TClipBuilder::Note(0, 128), TClipBuilder::Note(128, 128, 0x54),
                                     TClipBuilder::Note(256, 128, 0x55)}});
             return c.Bytes();
         },
         0,
         [](TNotesClipClipScore& s) {
             // The first two notes together span 2 * 128 = 256 ticks, and each is written with
             // that value while still sounding 128. The third note lies outside the pair and keeps
             // 128.
             EXPECT_EQ(s.Timed(itNote), (TTriples{{0, 256, 128}, {128, 256, 128}, {256, 128, 128}}));
         }},
        {"a copied selection pasted into another measure", {2},
         [](TNotesClipClipScore& s) {
             s.Add(0, 128, 0x50, 0, 0);
             s.Add(128, 128, 0x52, 0, 0);
         },
         [](TNotesClipClipScore& s) {
             s.Select({const_cast<TQVItem*>(s.Of(itNote).at(0)), const_cast<TQVItem*>(s.Of(itNote).at(1))});
             const std::vector<uint8_t> clip = s.Copy();
             // Moved after the copy, so the target differs from the source: the notes at 0 and 128
             // land at 256 and 384 of measure 2, and measure 0 keeps its own two.
             s.Cursor(2, 256);
             return clip;
         },
         0,
         [](TNotesClipClipScore& s) {
             EXPECT_EQ(s.Timed(itNote, 2), (TTriples{{256, 128, 128}, {384, 128, 128}}));
             EXPECT_EQ(s.Timed(itNote, 0).size(), 2u);
         }},
    };
    for (const TPasteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TNotesClipClipScore s(6, c.Voices);
        c.Setup(s);
        s.Show();
        const std::vector<uint8_t> clip = c.Clip(s);
        // The seed's name comes from the case's place in the list, so a case put in the middle
        // renames the seeds of those after it. New cases are best added at the end.
        KeepSeed("paste-" + std::to_string(&c - cases.data()), clip);
        s.score.SetModified(false);
        // Taken after the clip is made, so the comparison covers the paste and its undo and
        // nothing else.
        const std::vector<uint8_t> before = s.Bytes();
        const int records = s.score.GetUndoCount();
        s.Paste(clip, c.Mode);
        c.Check(s);
        const std::vector<uint8_t> after = s.Bytes();
        // A paste that did nothing would pass the undo check below without proving anything.
        EXPECT_FALSE(after == before);
        ASSERT_EQ(s.score.GetUndoCount(), records + 1);
        EXPECT_EQ(s.score.GetUndoRecord(s.score.GetUndoCount() - 1)->Kind, UndoKind::Paste);
        s.score.Undo(1);
        const std::vector<uint8_t> undone = s.Bytes();
        // Finds the first byte that differs, for the failure message.
        size_t d = 0;
        while (d < undone.size() && d < before.size() && undone[d] == before[d]) ++d;
        EXPECT_TRUE(undone == before) << "undo " << undone.size() << " " << before.size() << " at " << d << " " << int(undone[d]) << " vs " << int(before[d]) << " " << int(undone[d+1]) << " vs " << int(before[d+1]) << " " << int(undone[d-2]) << " " << int(undone[d-1]);
    }
}

TEST(NotesClipPaste, ModesChooseTheStaffAndVoice) {
    struct TMode {
        int Mode;
        uint32_t Common;
        int CursorStaff;
        int Code; // the pasted note's staff-and-voice byte
    };
    // A clip note of staff 0, voice 2; staff 0 holds two voices, staff 1 three.
    const std::vector<TMode> modes = {
        {0, 1, 1, 0x12}, // one voice: the cursor's staff, its voice index kept
        {0, 1, 0, 0x01}, // ... limited to the staff's voices
        {0, 255, 1, 0x01}, // several voices: every item keeps its place (clamped)
        {1, 255, 1, 0x12}, // into the active staff
        {2, 255, 1, 0x10}, // into the active voice
    };
    for (const TMode& m : modes) {
        SCOPED_TRACE(::testing::Message() << "mode " << m.Mode << " common " << m.Common << " staff "
                                          << m.CursorStaff);
        TNotesClipClipScore s(4, {2, 3});
        s.Show();
        s.Cursor(0, 0, m.CursorStaff, 0);
        TClipBuilder c;
        c.Common = m.Common;
        // Staff 0, voice 2 is a place staff 0 doesn't have, since it holds two voices. Keeping the
        // staff therefore limits the voice to 1 (0x01), while on staff 1 with its three voices the
        // index survives (0x12).
        c.Blocks.push_back({0, {TClipBuilder::Note(0, 512, 0x52, 0x02)}});
        s.Paste(c.Bytes(), m.Mode);
        const auto notes = s.Of(itNote);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(MeasureItem::VoiceCodeOf(notes[0]), m.Code);
    }
}

TEST(NotesClipPaste, UnknownItemTypesAreSkippedByTheirLength) {
    TNotesClipClipScore s;
    s.Show();
    s.Cursor(0, 0);
    TClipBuilder c;
    c.Blocks.push_back({0, {TClipBuilder::Note(0, 256)}});
    std::vector<uint8_t> bytes = c.Bytes();
    // An item record of a type without a class, put before the note.
    const std::vector<uint8_t> unknown = {99, 3, 0, 0, 0, 1, 2, 3};
    // The count's low byte comes first, so this makes it 2. It must match the inserted record, or
    // the reader would stop after the unknown item and never reach the note.
    bytes[10] = 2; // item count
    // Byte 12 is where the first item begins: 4 + 2 + 4 + 2 bytes come before it. The record is
    // type 99, a 4-byte length of 3 and three bytes of content to step over.
    bytes.insert(bytes.begin() + 12, unknown.begin(), unknown.end());
    s.Paste(bytes);
    EXPECT_EQ(s.Timed(itNote), (TTriples{{0, 256, 256}}));
}

// --- damaged clips ---------------------------------------------------------------------------

TEST(NotesClipPaste, DamagedClipsAreRefusedAndChangeNothing) {
    TNotesClipClipScore s;
    TQVItem* a = s.Add(0, 128, 0x50);
    TQVItem* b = s.Add(0, 256, 0x52, 0, 1);
    auto* text = static_cast<TQVText*>(CreateItem(itText, &s.score));
    text->Lines = {"Andante"};
    text->Data().SetU16(TextRec::Page, 1);
    s.Show();
    s.Select({a, b});
    s.SelectEntry(text, nullptr, 0);
    const std::vector<uint8_t> good = s.Copy();
    KeepSeed("with-text", good);
    s.Cursor(2, 0);
    s.score.SetModified(false);
    const std::vector<uint8_t> before = s.Bytes();
    const int records = s.score.GetUndoCount();
    const size_t selected = s.window->FSelPieces.size();

    // The same score serves for each damaged clip, which works because a refusal must leave it as
    // it was. Window and stream are used directly because Paste isn't meant for reads that throw.
    auto refused = [&](const std::vector<uint8_t>& clip, const std::string& what) {
        SCOPED_TRACE(what);
        TQVMemoryStream stream(clip);
        EXPECT_THROW(s.window->ReadNotesClip(stream), EQVError);
        EXPECT_TRUE(s.Bytes() == before);
        EXPECT_EQ(s.score.GetUndoCount(), records);
        EXPECT_EQ(s.window->FSelPieces.size(), selected);
        EXPECT_FALSE(s.window->FSelObjects.empty());
    };
    // Each shorter beginning of the clip is tried, from no bytes at all to one byte missing. The
    // full length is left out because it would paste.
    for (size_t cut = 0; cut < good.size(); ++cut)
        refused(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)),
                "cut at " + std::to_string(cut));

    // Overwrites bytes in a copy and keeps the length, so the patch has to fit inside the clip.
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> clip = good;
        std::copy(bytes.begin(), bytes.end(), clip.begin() + static_cast<long>(at));
        return clip;
    };
    // Offsets: common voice 0, block count 4, first block's offset 6 and
    // item count 10, its first item's type 12 and length 13.
    refused(patched(4, {0xFF, 0xFF}), "block count 65535");
    refused(patched(10, {0xFF, 0xFF}), "item count 65535");
    // Low byte first this is 0x7FFFFFF0, close to the largest signed 32-bit value, where adding it
    // to a read position could overflow.
    refused(patched(13, {0xF0, 0xFF, 0xFF, 0x7F}), "an item length past the end");
    // Offsets are signed 32-bit values, so this pattern has just the sign bit set, the lowest
    // value there is.
    refused(patched(6, {0x00, 0x00, 0x00, 0x80}), "a tick offset of 2^31");
    // 0x3FFFFFFF is 1073741823 ticks, about two million measures of 512. It must be refused and
    // not answered by making measures up to there.
    refused(patched(6, {0xFF, 0xFF, 0xFF, 0x3F}), "an item 10000 measures past the end");
    const TParsed parsed = Parse(good);
    // The place of the object count is worked out from the end of the clip, which holds just with
    // a single object.
    ASSERT_EQ(parsed.Objects, 1u);
    std::vector<uint8_t> objects = good;
    // The text is saved again to learn its size, type byte included. Taking that and the 4 bytes
    // of count and page off the total gives the place of the count.
    const size_t objectCount = good.size() - [&] {
        TQVNotesClip clip = ReadNotesClip(good.data(), good.size());
        TQVMemoryStream s2;
        s2.WriteU8(clip.Objects[0]->ItemType());
        clip.Objects[0]->SaveToStream(s2);
        return s2.Size();
    }() - 4;
    objects[objectCount] = 0xFF;
    objects[objectCount + 1] = 0xFF;
    refused(objects, "object count 65535");

    // The good clip still pastes.
    TQVMemoryStream stream(good);
    // Shows that the refusals came from the damage and that they left the window able to paste.
    s.window->ReadNotesClip(stream);
    EXPECT_EQ(s.score.GetUndoCount(), records + 1);
}

// Every byte of two written clips set to 0xFF in turn: each clip is pasted
// whole or refused, and a paste is undone to the saved score.
TEST(NotesClipPaste, AlteredClipsPasteOrAreRefused) {
    for (const std::string name : {"grace-tuplet", "with-text"}) {
        TQVMemoryStream seed;
        seed.LoadFromFile(std::string(QV_TEST_DATA_DIR) + "/fuzz-clips/notes-" + name + ".bin");
        TNotesClipClipScore s(4, {2, 1});
        s.Add(0, 256, 0x50);
        s.Add(256, 256, -1, 0);
        s.Show();
        s.Cursor(1, 128, 1, 0);
        const std::vector<uint8_t> before = s.Bytes();
        // One score is used for the whole clip, so each round has to leave it exactly as it found
        // it.
        for (size_t at = 0; at < seed.Data().size(); ++at) {
            SCOPED_TRACE(name + " byte " + std::to_string(at));
            std::vector<uint8_t> clip = seed.Data();
            clip[at] = 0xFF;
            TQVMemoryStream stream(clip);
            try {
                s.window->ReadNotesClip(stream);
            } catch (const EQVError&) {
                EXPECT_EQ(s.score.GetUndoCount(), 0);
                continue;
            }
            // Without an undo record there is nothing to take back, so the next byte is tried.
            if (s.score.GetUndoCount() == 0) continue;
            s.score.Undo(1);
            // The checks above compare the undo count with 0, so the stack is emptied before the
            // next round.
            s.score.ClearUndoStack();
            ASSERT_TRUE(s.Bytes() == before);
        }
    }
}

TEST(NotesClipPaste, ProtectedScoreRefuses) {
    TNotesClipClipScore s;
    s.Show();
    s.score.SetProtected(true);
    int told = 0;
    // Counts the notices. A protected score is reported once through this callback and the paste
    // returns without throwing, unlike a damaged clip.
    s.score.TellProtect = [&](TQVObject*) { ++told; };
    TClipBuilder c;
    c.Blocks.push_back({0, {TClipBuilder::Note(0, 512)}});
    const std::vector<uint8_t> before = s.Bytes();
    s.Paste(c.Bytes());
    EXPECT_TRUE(s.Bytes() == before);
    EXPECT_EQ(s.score.GetUndoCount(), 0);
    EXPECT_EQ(told, 1);
}

} // namespace
