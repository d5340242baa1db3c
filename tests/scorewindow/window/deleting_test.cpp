// Delete and Backspace in a score window: the selection, a selected measure
// area or the play range, and the notes at the cursor, each one undo step
// that gives the saved score back.
#include <gtest/gtest.h>

#include "editing/editing.h"
#include "layout/layoutengine.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/undo.h"
#include "model/voice.h"
#include "platform/base/streams.h"
#include "scorewindow/window.h"
#include "windowscore.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qv;

namespace {

// The comma expression runs both installers while the program's static objects are set up, which
// is before gtest starts a test. The constant has no other use; it gives the two calls a place to
// run outside a function.
const bool DeletingServicesInstalled = (InstallLayoutEngine(), InstallEditing(), true);

// One piece of one part (one staff, two voices) in two 4/4 measures with a
// treble clef, shown in a window.
struct TDeleteScore : qvtest::TWindowScore {
    using TWindowScore::TWindowScore;

    // A negative pitch makes a rest, so -1 is enough to ask for one; other values go into the
    // note's pitch byte as they are. The duration is written to both Duration and Length. Cases
    // with dots or tuplets therefore overwrite Length afterwards, because there the sounding
    // length differs from the written one.
    TQVItem* Add(int tick, int duration, int pitch = 0x50, int voice = 0, bool chord = false, int measure = 0) {
        TQVItem* item = CreateItem(pitch < 0 ? itRest : itNote, Measure(measure));
        TQVRecord& r = item->Data();
        const auto code = static_cast<uint8_t>(voice);
        if (pitch < 0) {
            r.SetU16(RestRec::Position, static_cast<uint16_t>(tick));
            r.SetU16(RestRec::Duration, static_cast<uint16_t>(duration));
            r.SetU16(RestRec::Length, static_cast<uint16_t>(duration));
            r.SetU8(RestRec::VoiceCode, code);
        } else {
            r.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
            r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
            r.SetU16(NoteRec::Length, static_cast<uint16_t>(duration));
            r.SetU8(NoteRec::Pitch, static_cast<uint8_t>(pitch));
            r.SetU8(NoteRec::VoiceCode, code);
            r.SetBit(NoteRec::ViewFlags, NoteFlag::Chord, chord);
        }
        // The reference carries the voice's index and its id. The id is looked up in the part's
        // first staff, so that voice has to exist before an item can be added to it.
        TQVVoiceRef ref;
        ref.VoiceIndex = static_cast<uint8_t>(voice);
        ref.VoiceId = static_cast<uint16_t>(part->GetStaff(0)->GetVoice(voice)->VoiceId());
        item->VoiceRef = ref;
        return item;
    }

    // Writes the cursor fields directly, without a mouse or key event. It goes through the window
    // pointer, so the cases call it after Show.
    void Cursor(int tick, int measure = 0, int voice = 0) {
        window->FCursorMeasure = measure;
        window->FCursorTick = tick;
        window->FCursorVoice = voice;
    }

    // Selection works on layout entries, not on score items, so the score has to be shown first. A
    // failed ASSERT_NE leaves this helper but not the test that called it.
    void Select(const std::vector<TQVItem*>& items) {
        for (TQVItem* item : items) {
            ASSERT_NE(item->LayoutItem, nullptr);
            window->SelectItem(item->LayoutItem, false);
        }
    }

    // The notes (or rests) of a voice of a measure as (tick, length) pairs.
    std::vector<std::pair<int, int>> Timed(uint8_t type, int voice = 0, int measure = 0) const {
        // The pairs keep the order of the measure's item list and the checks compare whole lists,
        // so a note that ends up in the wrong place in the list fails as well. Notes of one chord
        // give the same pair twice.
        std::vector<std::pair<int, int>> list;
        for (const TQVItem* item : Measure(measure)->Items())
            if (item->ItemType() == type && MeasureItem::VoiceCodeOf(item) == voice)
                list.emplace_back(MeasureItem::StartOf(item), MeasureItem::LengthOf(item));
        return list;
    }
    int Count(uint8_t type, int measure = 0) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise. Items are counted for all voices
        // together, unlike in Timed.
        for (const TQVItem* item : Measure(measure)->Items()) n += item->ItemType() == type;
        return n;
    }
};

using TPairs = std::vector<std::pair<int, int>>;

// One row of the table. Setup arranges the score, Key performs the deletion, and Check looks at
// the result before anything is undone. Outcome then selects which of the three sets of byte and
// undo checks the loop applies.
struct TCase {
    std::string Name;
    // The loop turns this into the score's add state before Setup runs: true closes the gap a
    // deletion leaves, false fills it with rests.
    bool Insert = false;
    // Builds the score, shows it, selects; returns what the key does.
    std::function<void(TDeleteScore&)> Setup;
    std::function<void(TDeleteScore&)> Key;
    std::function<void(TDeleteScore&)> Check;
    // The key changes the score (one undo step), leaves it alone, or (Kept)
    // leaves its bytes alone in a step of its own.
    enum { Step, None, Kept } Outcome = Step;
};

// The flag gives the direction: false deletes at the cursor, true deletes what lies before it. As
// plain functions, both can be stored in the Key field of a row.
void Delete(TDeleteScore& s) {
    s.window->DeleteAtCursor(false);
}
void Backspace(TDeleteScore& s) {
    s.window->DeleteAtCursor(true);
}

// The cases share nothing. A new score and window are built for each row, so neither a selection
// nor an undo record carries over to the next.
TEST(Deleting, EdgeCasesEachOneUndoStep) {
    const std::vector<TCase> cases = {
        {"selected note, overwrite: rests fill the gap", false,
         [](TDeleteScore& s) {
             s.Add(0, 128);
             TQVItem* n = s.Add(128, 128, 0x52);
             s.Add(256, 256, 0x54);
             s.Show();
             s.Select({n});
         },
         Delete,
         [](TDeleteScore& s) {
             // Overwrite mode moves nothing. The rest of 128 ticks covers exactly the span from
             // 128 to 256 that the note held, and the note at 256 keeps its start.
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 128}, {256, 256}}));
             EXPECT_EQ(s.Timed(itRest), (TPairs{{128, 128}}));
         }},
        {"selected note, insert mode: the gap closes", true,
         [](TDeleteScore& s) {
             s.Add(0, 128);
             // Ticks 128 to 256 are taken out of the voice, so the note that started at 256 is
             // expected at 128 with its length of 256 unchanged.
             TQVItem* n = s.Add(128, 128, 0x52);
             s.Add(256, 256, 0x54);
             s.Show();
             s.Select({n});
         },
         Delete, [](TDeleteScore& s) { EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 128}, {128, 256}})); }},
        {"further chord note, insert mode: no time removed", true,
         [](TDeleteScore& s) {
             s.Add(0, 256, 0x50, 0, true);
             // The other note of the chord still fills ticks 0 to 256. Closing a gap here would
             // pull the note at 256 over it, so that note has to stay where it is.
             TQVItem* top = s.Add(0, 256, 0x54, 0, true);
             s.Add(256, 256, 0x52);
             s.Show();
             s.Select({top});
         },
         Delete, [](TDeleteScore& s) { EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 256}, {256, 256}})); }},
        {"note with its dot: both once", false,
         [](TDeleteScore& s) {
             TQVItem* n = s.Add(0, 256);
             // One dot adds half of the written value: 256 + 128 = 384, which is where the next
             // note starts. Duration stays 256, the value without the dot.
             n->Data().SetU16(NoteRec::Length, 384);
             TQVItem* dot = CreateItem(itDots, n);
             s.Add(384, 128, 0x52);
             s.Show();
             s.Select({n});
             // The dot belongs to the selected note and is selected itself. Deleting the note
             // takes the dot with it, so the dot's own selection entry must not lead to a second
             // deletion.
             s.SelectDrawnWith(dot, n);
         },
         Delete,
         [](TDeleteScore& s) {
             EXPECT_EQ(s.Timed(itNote), (TPairs{{384, 128}}));
             EXPECT_EQ(s.Timed(itRest).front().first, 0);
         }},
        {"dots mark: the written length back", false,
         [](TDeleteScore& s) {
             TQVItem* n = s.Add(0, 256);
             n->Data().SetU16(NoteRec::Length, 384);
             TQVItem* dot = CreateItem(itDots, n);
             s.Add(384, 128, 0x52);
             s.Show();
             s.SelectDrawnWith(dot, n);
         },
         Delete,
         [](TDeleteScore& s) {
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 256}, {384, 128}}));
             // The note falls back from 384 to its written 256 ticks. The 128 ticks this frees,
             // from 256 to 384, become a rest, and the next note stays at 384.
             EXPECT_EQ(s.Timed(itRest), (TPairs{{256, 128}}));
         }},
        {"tuplet: laid out again from its tick, what overruns freed", false,
         [](TDeleteScore& s) {
             // A triplet of eighths (3 in the time of 2 of 64 ticks: span 128).
             auto* tuplet = static_cast<TQVMark*>(CreateItem(itTuplet, s.Measure()));
             tuplet->Data().SetU8(MarkRec::Value, 3);
             tuplet->Data().SetU8(MarkRec::SecondValue, 2);
             tuplet->SetValueWord(64);
             tuplet->SetPosition(0);
             TQVItem* first = s.Add(0, 64, 0x50);
             // Three written eighths of 64 ticks share 128 ticks, which does not divide evenly:
             // the lengths are 42, 43 and 43, and the starts 0, 42 and 85. Without the tuplet the
             // notes take 64 ticks again, so the third would start at 128, where the long note
             // already stands.
             first->Data().SetU16(NoteRec::Length, 42);
             s.Add(42, 64, 0x52)->Data().SetU16(NoteRec::Length, 43);
             s.Add(42, 64, 0x54, 0, true)->Data().SetU16(NoteRec::Length, 43);
             s.Add(85, 64, 0x55)->Data().SetU16(NoteRec::Length, 43);
             s.Add(128, 384, 0x57);
             s.Show();
             s.SelectDrawnWith(tuplet, first);
         },
         Delete,
         [](TDeleteScore& s) {
             // Two eighths one after the other, the chord note with the note
             // before it; the third no longer fits.
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 64}, {64, 64}, {64, 64}, {128, 384}}));
             EXPECT_EQ(s.Count(itTuplet), 0);
         }},
        {"key signature with key change mode 0 survives", false,
         [](TDeleteScore& s) {
             // The signature's record is left as CreateItem makes it. The expected outcome is
             // Kept: the item is still there after the key, whether or not an undo step was
             // recorded.
             TQVItem* key = CreateItem(itKeySignature, s.Measure(1));
             TQVItem* n = s.Add(0, 512, 0x50, 0, false, 1);
             s.Show();
             s.SelectDrawnWith(key, n);
         },
         Delete, [](TDeleteScore& s) { EXPECT_EQ(s.Count(itKeySignature, 1), 1); }, TCase::Kept},
        {"note with an attached mark selected too: each deleted once", false,
         [](TDeleteScore& s) {
             TQVItem* n = s.Add(0, 256);
             TQVItem* accent = CreateItem(itArticulation, n);
             s.Add(256, 256, 0x52);
             s.Show();
             s.SelectDrawnWith(accent, n);
             // The accent enters the selection before its note here, while in the dot case the
             // note comes first. Neither order may delete the attached item twice.
             s.Select({n});
         },
         Delete, [](TDeleteScore& s) { EXPECT_EQ(s.Timed(itNote), (TPairs{{256, 256}})); }},
        {"accidental: deleted, and with placement bit 4 kept", false,
         [](TDeleteScore& s) {
             TQVItem* n = s.Add(0, 512, 0x53);
             TQVItem* kept = CreateItem(itAccidental, n);
             kept->Data().SetU8(MarkRec::Value, AccidentalKind::Sharp);
             // This bit is the difference under test between the two accidentals. Both are
             // selected, and the one without the bit is the one that goes.
             kept->Data().SetBit(MarkRec::ViewFlags, 4, true);
             TQVItem* m = s.Add(0, 512, 0x54, 0, false, 1);
             TQVItem* gone = CreateItem(itAccidental, m);
             gone->Data().SetU8(MarkRec::Value, AccidentalKind::Flat);
             s.Show();
             s.SelectDrawnWith(kept, n);
             s.SelectDrawnWith(gone, m);
         },
         Delete,
         [](TDeleteScore& s) {
             // An accidental is a child of its note and not an entry in the measure's item list,
             // so Count would not find it. The lambda adds up the children of the measure's notes
             // instead.
             auto accidentals = [&](int measure) {
                 int n = 0;
                 for (const TQVItem* item : s.Measure(measure)->Items())
                     if (item->ItemType() == itNote) n += static_cast<const TQVNote*>(item)->GetChildCount();
                 return n;
             };
             EXPECT_EQ(accidentals(0), 1);
             EXPECT_EQ(accidentals(1), 0);
         }},
        {"time signature of the first column: no re-barring", false,
         [](TDeleteScore& s) {
             s.Add(0, 512);
             s.Show();
             // Item 0 of the first column is the 4/4 signature that the score starts with. There
             // is no earlier signature to fall back on, so the note is expected to keep its 512
             // ticks.
             s.Select({s.piece->GetColumn(0)->GetItem(0)});
         },
         Delete,
         [](TDeleteScore& s) {
             EXPECT_EQ(s.piece->GetColumn(0)->GetItemCount(), 0);
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 512}}));
         }},
        {"time signature later on: re-barred with the one in force before", false,
         [](TDeleteScore& s) {
             auto* time = static_cast<TQVMark*>(CreateItem(itTimeSignature, s.piece->GetColumn(1)));
             // The high byte holds the number of beats and the low byte the beat unit, so 3/4
             // becomes 0x0304. The layout is checked for the same word before the key is pressed.
             time->SetValueWord((3 << 8) | 4);
             s.Add(0, 512);
             // Three quarters of 128 ticks make 384, a full 3/4 measure. Once the signature is
             // gone, the 4/4 of the first column applies and the measure's length is expected to
             // be 4 * 128 = 512.
             s.Add(0, 384, 0x52, 0, false, 1);
             s.Show();
             ASSERT_EQ(s.piece->ColumnLayouts()[1]->TimeSignature, 0x0304);
             s.Select({time});
         },
         Delete,
         [](TDeleteScore& s) {
             EXPECT_EQ(s.piece->GetColumn(1)->GetItemCount(), 0);
             EXPECT_EQ(s.piece->ColumnLayouts()[1]->Length, 512);
         }},
        {"last note of a grace-note group: the group goes; the group itself stays", false,
         [](TDeleteScore& s) {
             // Builds a group holding a single grace note. In measure 0 that note is selected,
             // which empties the group; in measure 1 the group itself is selected. The two
             // measures therefore test the two rules in one key press.
             auto makeGroup = [&](int measure) {
                 auto* group = static_cast<TQVVorschlag*>(CreateItem(itGraceGroup, s.Measure(measure)));
                 group->Data().SetU16(GraceRec::Position, 0);
                 TQVItem* grace = CreateItem(itNote, group);
                 grace->Data().SetU16(NoteRec::Duration, 64);
                 grace->Data().SetU16(NoteRec::Length, 64);
                 grace->Data().SetU8(NoteRec::Pitch, 0x52);
                 return std::pair<TQVItem*, TQVItem*>{group, grace};
             };
             const auto [group0, grace0] = makeGroup(0);
             const auto [group1, grace1] = makeGroup(1);
             TQVItem* n0 = s.Add(0, 512);
             TQVItem* n1 = s.Add(0, 512, 0x50, 0, false, 1);
             s.Show();
             s.SelectDrawnWith(grace0, n0);
             s.SelectDrawnWith(group1, n1);
         },
         Delete,
         [](TDeleteScore& s) {
             EXPECT_EQ(s.Count(itGraceGroup, 0), 0);
             EXPECT_EQ(s.Count(itGraceGroup, 1), 1);
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 512}}));
         }},
        {"measure area: the cursor voice's items, not its clef; no delete at the cursor", false,
         [](TDeleteScore& s) {
             s.Add(0, 256);
             s.Add(256, 256, 0x52);
             s.Add(0, 512, 0x60, 1);
             s.Add(0, 512, 0x54, 0, false, 1);
             s.Show();
             s.SelectMeasureArea(0);
             // The cursor is put into the measure after the selected area. If the key went on to
             // delete at the cursor once the area was done, the note in measure 1 would disappear
             // and the check would show it.
             s.Cursor(0, 1);
         },
         Delete,
         [](TDeleteScore& s) {
             EXPECT_EQ(s.Timed(itNote), TPairs{});
             // The cursor stands in voice 0, so the note of voice 1 in the same area stays.
             EXPECT_EQ(s.Timed(itNote, 1), (TPairs{{0, 512}}));
             EXPECT_EQ(s.Count(itClef), 1);
             // The note at the cursor in the next measure stays.
             EXPECT_EQ(s.Timed(itNote, 0, 1), (TPairs{{0, 512}}));
             EXPECT_TRUE(s.window->FLastSelected == nullptr);
         }},
        {"play range: from its earlier to its later end", false,
         [](TDeleteScore& s) {
             s.Add(0, 128);
             s.Add(128, 128, 0x52);
             s.Add(256, 128, 0x54);
             s.Add(384, 128, 0x55);
             s.Show();
             // The later end, tick 256, comes before the earlier one, tick 128. The notes starting
             // at 128 and 256 are both expected to go, so a note that starts on the later end
             // still counts. The cursor on 384 shows that the range takes precedence over it.
             s.window->FPlayRange = {0, 256, 0, 128};
             s.Cursor(384);
         },
         Delete, [](TDeleteScore& s) { EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 128}, {384, 128}})); }},
        {"nothing selected: the chord at the cursor", false,
         [](TDeleteScore& s) {
             s.Add(0, 256);
             s.Add(256, 256, 0x52, 0, true);
             s.Add(256, 256, 0x54, 0, true);
             s.Show();
             s.Cursor(256);
         },
         Delete,
         [](TDeleteScore& s) {
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 256}}));
             // The list has to be checked first, since front() on an empty vector is undefined.
             // The assertion leaves this lambda before that can happen.
             ASSERT_FALSE(s.Timed(itRest).empty());
             EXPECT_EQ(s.Timed(itRest).front().first, 256);
         }},
        {"Backspace: the note before the cursor, insert mode", true,
         [](TDeleteScore& s) {
             s.Add(0, 128);
             s.Add(128, 128, 0x52);
             s.Add(256, 256, 0x54);
             s.Show();
             // The note from 128 to 256 ends at the cursor and is the one removed. In insert mode
             // the note at the cursor then moves back from 256 to 128.
             s.Cursor(256);
         },
         Backspace, [](TDeleteScore& s) { EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 128}, {128, 256}})); }},
        {"Backspace at the very start does nothing", false,
         [](TDeleteScore& s) {
             s.Add(0, 512);
             s.Show();
             s.Cursor(0);
         },
         Backspace, [](TDeleteScore& s) { EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 512}})); }, TCase::None},
        {"Delete on an empty spot leaves the score unmodified", false,
         [](TDeleteScore& s) {
             s.Add(0, 256);
             // A pitch of -1 makes this a rest, so the cursor stands on time that is already
             // empty. In a 4/4 measure and overwrite mode the key has nothing to change.
             s.Add(256, 256, -1);
             s.Show();
             s.Cursor(256);
         },
         Delete, [](TDeleteScore& s) { EXPECT_FALSE(s.score.Modified()); }, TCase::None},
        {"free measure, overwrite: the rest at its end goes with its time", false,
         [](TDeleteScore& s) {
             // No time signature: a free measure.
             delete s.piece->GetColumn(0)->GetItem(0);
             s.Add(0, 256);
             // The note and the rest end at 384 and no signature sets a length for the measure.
             // The rest can therefore go without another rest taking its place.
             s.Add(256, 128, -1);
             s.Show();
             s.Cursor(256);
         },
         Delete, [](TDeleteScore& s) { EXPECT_EQ(s.Timed(itRest), TPairs{}); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDeleteScore s;
        s.score.AddState = c.Insert ? TQVAddState::asInsert : TQVAddState::asOverwrite;
        c.Setup(s);
        // A fatal assertion inside a Setup lambda only leaves the lambda. This check stops the
        // test if the window was not created, before the key function uses it.
        ASSERT_NE(s.window, nullptr);
        // Building the score may have marked it as modified. Clearing the flag here lets a check
        // of Modified() speak about the key alone.
        s.score.SetModified(false);
        // The reference state is taken after Setup, so the undo checks compare against the
        // finished score with its selection made, not against an empty one.
        const std::vector<uint8_t> before = s.Bytes();
        const int records = s.score.GetUndoCount();
        const int changed = s.changed;
        c.Key(s);
        c.Check(s);
        const std::vector<uint8_t> after = s.Bytes();
        // A step is allowed here but not required. If one was recorded, undoing it has to leave
        // the bytes as they were too.
        if (c.Outcome == TCase::Kept) {
            EXPECT_TRUE(after == before);
            EXPECT_LE(s.score.GetUndoCount(), records + 1);
            if (s.score.GetUndoCount() > records) s.score.Undo(1);
            EXPECT_TRUE(s.Bytes() == before);
            continue;
        }
        // Doing nothing also means no undo record and no change notice, not just equal bytes.
        if (c.Outcome == TCase::None) {
            EXPECT_TRUE(after == before);
            EXPECT_EQ(s.score.GetUndoCount(), records);
            EXPECT_EQ(s.changed, changed);
            continue;
        }
        EXPECT_FALSE(after == before);
        // One key press gives one change notice, however many items it removed.
        EXPECT_EQ(s.changed, changed + 1);
        ASSERT_EQ(s.score.GetUndoCount(), records + 1);
        s.score.Undo(1);
        {
            const std::vector<uint8_t> undone = s.Bytes();
            // Finds the first byte at which the two saved scores differ, so that a failure message
            // can point to the place.
            size_t d = 0;
            while (d < undone.size() && d < before.size() && undone[d] == before[d]) ++d;
            EXPECT_TRUE(undone == before) << "undo " << undone.size() << " " << before.size() << " at " << d << " " << int(undone[d]) << " vs " << int(before[d]) << " " << int(undone[d+1]) << " vs " << int(before[d+1])<< " " << int(undone[d+4]) << " vs " << int(before[d+4]);
        }
        // Redo has to reproduce the bytes saved right after the key, so the step is tested in both
        // directions.
        s.score.Redo(1);
        EXPECT_TRUE(s.Bytes() == after) << "redo";
    }
}

TEST(Deleting, ProtectedScoreRefuses) {
    TDeleteScore s;
    TQVItem* n = s.Add(0, 512);
    s.Show();
    s.Select({n});
    // Protection is switched on after the selection is made, so the calls below have something
    // they could delete.
    s.score.SetProtected(true);
    int told = 0;
    s.score.TellProtect = [&](TQVObject*) { ++told; };
    const std::vector<uint8_t> before = s.Bytes();
    EXPECT_FALSE(s.window->DeleteSelection());
    s.window->DeleteAtCursor(false);
    s.window->DeleteAtCursor(true);
    EXPECT_TRUE(s.Bytes() == before);
    EXPECT_EQ(s.score.GetUndoCount(), 0);
    // Three attempts are made, and the check asks for at least one notice without fixing how many
    // of them report.
    EXPECT_GE(told, 1);
}

} // namespace
