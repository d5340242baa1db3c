// Resizing (Alt+Left/Right), heightening (Alt+Up/Down) and tilting
// (Alt+Shift+Up/Down) the selection of a score window: each call that
// changes something is one undo step that gives the saved score back.
#include <gtest/gtest.h>

#include "editing/editing.h"
#include "layout/layoutengine.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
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
#include "platform/base/streams.h"
#include "scorewindow/window.h"
#include "windowscore.h"

#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qv;

namespace {

// The comma expression runs both installers, left to right, while the program's globals are set
// up, so layout and editing are in place before the first test builds a score.
const bool KeyShapesServicesInstalled = (InstallLayoutEngine(), InstallEditing(), true);

// One piece of one part (one staff, one voice) in two 4/4 measures with a
// treble clef, shown in a window.
struct TShapeScore : qvtest::TWindowScore {
    TShapeScore() : TWindowScore(2, {1}) {}

    // Puts a note straight into the measure's data, past the editing commands, so it leaves no
    // undo step. A quarter is 128 ticks and a 4/4 measure 512. Duration, the written value, and
    // Length, the ticks it takes up, start out equal; the tuplet case sets Length afterwards.
    // Members of a chord share a tick and each carry the chord flag.
    TQVNote* Add(int tick, int duration, int pitch = 0x50, int measure = 0, bool chord = false) {
        TQVItem* item = CreateItem(itNote, Measure(measure));
        TQVRecord& r = item->Data();
        r.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
        r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
        r.SetU16(NoteRec::Length, static_cast<uint16_t>(duration));
        r.SetU8(NoteRec::Pitch, static_cast<uint8_t>(pitch));
        r.SetBit(NoteRec::ViewFlags, NoteFlag::Chord, chord);
        TQVVoiceRef ref;
        // The voice is named by its id, taken from the only staff's first voice, so all notes of a
        // case stand in one voice.
        ref.VoiceId = static_cast<uint16_t>(part->GetStaff(0)->GetVoice(0)->VoiceId());
        item->VoiceRef = ref;
        return static_cast<TQVNote*>(item);
    }
    // Quarter, quarter, half in the first measure; a whole in the second.
    std::vector<TQVNote*> Quarters() {
        return {Add(0, 128), Add(128, 128, 0x52), Add(256, 256, 0x54), Add(0, 512, 0x55, 1)};
    }

    // Call it after Show(), since the note needs its layout item by then. A failed assertion
    // leaves just this helper: the case that called it runs on without the selection.
    void Select(TQVItem* item) {
        ASSERT_NE(item->LayoutItem, nullptr);
        window->SelectItem(item->LayoutItem, false);
    }

    // The first note of a measure at a tick; nil when none.
    TQVNote* NoteAt(int tick, int measure = 0) const {
        // Items are taken in the measure's own order, so for a chord the member stored first is
        // the one returned.
        for (TQVItem* item : Measure(measure)->Items())
            if (item->ItemType() == itNote && MeasureItem::StartOf(item) == tick)
                return static_cast<TQVNote*>(item);
        return nullptr;
    }
    // A slur is stored as a child of the note it starts from. The first child is taken without a
    // look at its type, which holds here because the cases give a note no other child.
    TQVItem* SlurOf(int tick) const {
        TQVNote* note = NoteAt(tick);
        return note && note->GetChildCount() > 0 ? note->GetChild(0) : nullptr;
    }

    using TPairs = std::vector<std::pair<int, int>>;
    // The notes or rests of the first measure as (tick, length) pairs.
    TPairs Timed(uint8_t type, int measure = 0) const {
        // One pair for each item, so a chord of two gives two equal pairs. Sorting by tick, then
        // length, lets a case compare whole lists whatever order the edit left the items in.
        TPairs list;
        for (const TQVItem* item : Measure(measure)->Items())
            if (item->ItemType() == type)
                list.emplace_back(MeasureItem::StartOf(item), MeasureItem::LengthOf(item));
        std::sort(list.begin(), list.end());
        return list;
    }
};

using TPairs = TShapeScore::TPairs;

// One step down halves the value: a quarter of 128 becomes an eighth of 64.
void Decrease(TShapeScore& s) {
    s.window->ResizeSelection(-1);
}
// One step up doubles the value: an eighth of 64 becomes a quarter of 128.
void Increase(TShapeScore& s) {
    s.window->ResizeSelection(1);
}
// Has to stay a named function that the cases share: the loop at the end compares a case's Key
// with its address to know which undo kind to expect.
void AltUp(TShapeScore& s) {
    s.window->ChangeSelectionHeight(-1);
}
void TiltUp(TShapeScore& s) {
    s.window->TiltSelection(-1);
}
void TiltDown(TShapeScore& s) {
    s.window->TiltSelection(1);
}

// One row of the table. Setup works on a fresh score, the state is recorded, Key makes a single
// call on the window, and Check looks at the result before anything is undone.
struct TKeyShapesCase {
    std::string Name;
    bool Insert = false;
    std::function<void(TShapeScore&)> Setup; // builds, shows and selects
    void (*Key)(TShapeScore&) = nullptr;
    std::function<void(TShapeScore&)> Check;
    bool Changes = true; // one undo step, or the score left alone
    uint8_t Kind = 0;    // the step's undo kind: 0 the key's own
};

// A slur from the first note with a stored span (0: the note's length).
TQVLiga* Slur(TQVNote* note, int span) {
    // The note is the parent, so the slur's start is the note's own tick and only the span has to
    // be stored.
    auto* liga = static_cast<TQVLiga*>(CreateItem(itLiga, note));
    liga->Data().SetU16(LigaRec::Span, static_cast<uint16_t>(span));
    return liga;
}

// A text of the first measure at an angle, selected.
std::function<void(TShapeScore&)> TextAt(int angle) {
    // The angle is captured by value, because the returned function runs long after this call has
    // ended.
    return [angle](TShapeScore& s) {
        TQVNote* n = s.Add(0, 512);
        auto* text = static_cast<TQVText*>(CreateItem(itText, s.Measure()));
        // The field is an unsigned 16-bit number, so -1 would be read back as 65535. Angles
        // therefore go round: 0 tilted down is 359. Going up, 360 is still reached from 359, and
        // the step after it gives 1.
        text->Data().SetU16(TextRec::Angle, static_cast<uint16_t>(angle));
        s.Show();
        s.SelectDrawnWith(text, n);
    };
}
int TextAngle(TShapeScore& s) {
    for (const TQVItem* item : s.Measure()->Items())
        if (item->ItemType() == itText) return item->Data().U16(TextRec::Angle);
    // An unsigned 16-bit field never reads as negative, so -1 can't be mistaken for an angle.
    return -1;
}

// The loop below the table holds what is common to all cases: what was saved, the undo step and
// the change counter. A case itself states only what its key should do to the items.
TEST(KeyShapes, EdgeCasesEachOneUndoStep) {
    const TQVViewStyle vs = TQVViewStyle::vsComposition;
    const std::vector<TKeyShapesCase> cases = {
        {"duration decrease on a 64th does nothing", false,
         [](TShapeScore& s) {
             // A 64th is 512 / 64 = 8 ticks, the shortest value the key goes down to.
             TQVNote* n = s.Add(0, 8);
             s.Show();
             s.Select(n);
         },
         Decrease,
         [](TShapeScore& s) {
             EXPECT_EQ(s.Timed(itNote).front(), (std::pair<int, int>{0, 8}));
         },
         false},
        {"duration increase on a quarter at 384 of 4/4 does nothing", false,
         [](TShapeScore& s) {
             s.Add(0, 384);
             // This note ends exactly at the bar line, 384 + 128 = 512. Doubled to 256 it would
             // end at 640, so the key leaves it alone.
             TQVNote* n = s.Add(384, 128, 0x52);
             s.Show();
             s.Select(n);
         },
         Increase,
         [](TShapeScore& s) {
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 384}, {384, 128}}));
         },
         false},
        {"quarter decrease, overwrite: an eighth and a rest", false,
         [](TShapeScore& s) {
             const auto n = s.Quarters();
             s.Show();
             s.Select(n[0]);
         },
         Decrease,
         [](TShapeScore& s) {
             // In overwrite mode the other notes keep their ticks. The shortened note now ends at
             // 64, and a rest fills the gap up to 128.
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 64}, {128, 128}, {256, 256}}));
             EXPECT_EQ(s.Timed(itRest), (TPairs{{64, 64}}));
             const TQVNote* first = s.NoteAt(0);
             ASSERT_NE(first, nullptr);
             EXPECT_EQ(first->Duration(), 64);
             // The same bits are expected to be 0x10 in the tuplet case further down; a note of
             // plain value has them clear.
             EXPECT_EQ(first->Data().U8(NoteRec::BeamFlags) & 0x70, 0);
         }},
        {"quarter decrease, insert mode: the voice closes up", true,
         [](TShapeScore& s) {
             const auto n = s.Quarters();
             s.Show();
             s.Select(n[0]);
         },
         Decrease,
         [](TShapeScore& s) {
             // In insert mode the later notes move up by the 64 ticks gained: 128 to 64 and 256 to
             // 192. The half then ends at 448, and a rest of 64 fills the measure up to 512.
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 64}, {64, 128}, {192, 256}}));
             EXPECT_EQ(s.Timed(itRest), (TPairs{{448, 64}}));
             // The closing up stops at the bar line: the whole note of the second measure stays
             // where it was.
             EXPECT_EQ(s.Timed(itNote, 1), (TPairs{{0, 512}}));
         }},
        {"eighth increase, overwrite: the next quarter's first half freed", false,
         [](TShapeScore& s) {
             TQVNote* n = s.Add(0, 64);
             // This eighth lies wholly under the lengthened note, which now covers 0 to 128. It
             // goes, and as nothing of it is left over, no rest appears.
             s.Add(64, 64, 0x52);
             s.Add(128, 128, 0x54);
             s.Add(256, 256, 0x55);
             s.Show();
             s.Select(n);
         },
         Increase,
         [](TShapeScore& s) {
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 128}, {128, 128}, {256, 256}}));
             EXPECT_EQ(s.Timed(itRest), TPairs{});
         }},
        {"eighth increase, insert mode: the voice makes room", true,
         [](TShapeScore& s) {
             TQVNote* n = s.Add(0, 64);
             s.Add(64, 64, 0x52);
             s.Add(128, 384, 0x54);
             s.Show();
             s.Select(n);
         },
         Increase,
         [](TShapeScore& s) {
             // The second eighth moves from 64 to 128 and keeps its length. The long note would
             // follow at 192 and end at 576, past the bar line; what becomes of it is left open
             // here, so only the first two pairs are compared.
             const TPairs notes = s.Timed(itNote);
             ASSERT_GE(notes.size(), 2u);
             EXPECT_EQ(notes[0], (std::pair<int, int>{0, 128}));
             EXPECT_EQ(notes[1], (std::pair<int, int>{128, 64}));
         }},
        {"two selected notes: what the first frees is not met again", false,
         [](TShapeScore& s) {
             TQVNote* a = s.Add(0, 64);
             TQVNote* b = s.Add(64, 64, 0x52);
             s.Add(128, 384, 0x54);
             s.Show();
             s.Select(a);
             s.Select(b);
         },
         Increase,
         [](TShapeScore& s) {
             // Lengthening the first note to 128 takes away the second, which is selected too. The
             // command must not go on to resize a note it has just removed.
             const TPairs notes = s.Timed(itNote);
             ASSERT_FALSE(notes.empty());
             EXPECT_EQ(notes.front(), (std::pair<int, int>{0, 128}));
             // Whatever else is left in the measure, no note may run past its 512 ticks.
             for (const auto& [tick, length] : notes)
                 EXPECT_LE(tick + length, 512);
         }},
        {"chord members take the new value", false,
         [](TShapeScore& s) {
             // Only this member gets selected, yet the check expects both at 64. The notes of a
             // chord share one value.
             TQVNote* n = s.Add(0, 128, 0x50, 0, true);
             s.Add(0, 128, 0x54, 0, true);
             s.Add(128, 384, 0x52);
             s.Show();
             s.Select(n);
         },
         Decrease,
         [](TShapeScore& s) {
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 64}, {0, 64}, {128, 384}}));
         }},
        {"a whole measure plus notes: the measure is widened only", false,
         [](TShapeScore& s) {
             const auto n = s.Quarters();
             s.Show();
             // With a measure area in the selection the key acts on the measure's width alone. The
             // first note is selected as well and still keeps its 128 ticks.
             s.SelectMeasureArea(0);
             s.Select(n[0]);
         },
         Increase,
         [](TShapeScore& s) {
             // The space is kept in the column, not in a note, and the step is recorded as a move.
             // That is why the case names its undo kind.
             EXPECT_EQ(s.piece->GetColumn(0)->Data().I16(ColumnRec::SpaceAfter), 8);
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 128}, {128, 128}, {256, 256}}));
         },
         true, UndoKind::Move},
        {"nothing selected: the note at the cursor", false,
         [](TShapeScore& s) {
             s.Quarters();
             s.Show();
             // The cursor is set through its fields and nothing is selected, so the command has to
             // find the note at tick 128 by itself. It is halved and its neighbours stay.
             s.window->FCursorMeasure = 0;
             s.window->FCursorTick = 128;
         },
         Decrease,
         [](TShapeScore& s) {
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 128}, {128, 64}, {256, 256}}));
         }},
        {"slur lengthened to the next event boundary", false,
         [](TShapeScore& s) {
             const auto n = s.Quarters();
             Slur(n[0], 0);
             s.Show();
             s.Select(n[0]->GetChild(0));
         },
         Increase,
         [](TShapeScore& s) {
             ASSERT_NE(s.SlurOf(0), nullptr);
             // The stored 0 counts as the quarter's 128 ticks. The next start or end of a note
             // after that is at 256, where the half begins.
             EXPECT_EQ(s.SlurOf(0)->Data().U16(LigaRec::Span), 256);
         }},
        {"slur across the bar line shortened to the last boundary before its end", false,
         [](TShapeScore& s) {
             const auto n = s.Quarters();
             // Spans count on through the bar line: 128 + 512 = 640, which falls inside the whole
             // note of the second measure, where no event starts or ends.
             Slur(n[1], 512);
             s.Show();
             s.Select(n[1]->GetChild(0));
         },
         Decrease,
         [](TShapeScore& s) {
             // From 128 to 640 (tick 128 of the next measure): back to its bar line.
             ASSERT_NE(s.SlurOf(128), nullptr);
             // The last boundary before 640 is the bar line at 512, and 512 - 128 leaves 384.
             EXPECT_EQ(s.SlurOf(128)->Data().U16(LigaRec::Span), 384);
         }},
        {"Alt+Up on an up-stemmed note lengthens its stem; its chord follows", false,
         [vs](TShapeScore& s) {
             TQVNote* n = s.Add(0, 512, 0x50, 0, true);
             TQVNote* m = s.Add(0, 512, 0x54, 0, true);
             s.Show();
             for (TQVNote* x : {n, m}) {
                 x->SetStemUp(vs);
                 // Both stems start at 20 and only one of the two notes is selected, so 21 on both
                 // shows that the chord moves together.
                 x->Data().SetU8(NoteRec::StemLength, 20);
             }
             s.Select(n);
         },
         AltUp,
         [](TShapeScore& s) {
             for (const TQVItem* item : s.Measure()->Items())
                 if (item->ItemType() == itNote) {
                     // Up moves the tip of the stem. On a stem that points up this makes it
                     // longer, 20 to 21.
                     EXPECT_EQ(item->Data().U8(NoteRec::StemLength), 21);
                 }
         }},
        {"a stem shortened below 1 becomes the setter's lower limit 6", false,
         [vs](TShapeScore& s) {
             TQVNote* n = s.Add(0, 256);
             s.Show();
             n->SetStemDown(vs);
             // On a stem that points down, Alt+Up shortens. One step from 1 gives 0, which the
             // setter raises to its limit, so the stem ends up at 6.
             n->Data().SetU8(NoteRec::StemLength, 1);
             s.Select(n);
         },
         AltUp,
         [](TShapeScore& s) {
             for (const TQVItem* item : s.Measure()->Items())
                 if (item->ItemType() == itNote) {
                     EXPECT_EQ(item->Data().U8(NoteRec::StemLength), 6);
                 }
         }},
        {"text at angle 0 tilted down gives 359", false, TextAt(0), TiltDown,
         [](TShapeScore& s) { EXPECT_EQ(TextAngle(s), 359); }},
        {"text at 359 tilted up gives 360", false, TextAt(359), TiltUp,
         [](TShapeScore& s) { EXPECT_EQ(TextAngle(s), 360); }},
        {"text at 360 tilted up gives 1", false, TextAt(360), TiltUp,
         [](TShapeScore& s) { EXPECT_EQ(TextAngle(s), 1); }},
        {"tuplet note halved on the tuplet's slots", false,
         [](TShapeScore& s) {
             // A triplet of eighths: three notes of 64 in the time of two.
             auto* tuplet = static_cast<TQVMark*>(CreateItem(itTuplet, s.Measure()));
             // Three in the time of two, with the eighth of 64 as the unit: the group takes 2 * 64
             // = 128 ticks.
             tuplet->Data().SetU8(MarkRec::Value, 3);
             tuplet->Data().SetU8(MarkRec::SecondValue, 2);
             tuplet->SetValueWord(64);
             tuplet->SetPosition(0);
             TQVNote* first = s.Add(0, 64);
             // The written value stays 64 while the ticks are a third of 128. Thirds rounded down
             // start the notes at 0, 42 and 85, so the lengths are 42, 43 and 43 and add up to
             // 128.
             first->Data().SetU16(NoteRec::Length, 42);
             s.Add(42, 64, 0x52)->Data().SetU16(NoteRec::Length, 43);
             s.Add(85, 64, 0x54)->Data().SetU16(NoteRec::Length, 43);
             s.Add(128, 384, 0x55);
             s.Show();
             s.Select(first);
         },
         Decrease,
         [](TShapeScore& s) {
             // Half a slot: 32 of the tuplet's 64, 21 ticks sounding.
             const TQVNote* first = s.NoteAt(0);
             ASSERT_NE(first, nullptr);
             EXPECT_EQ(first->Duration(), 32);
             // Two thirds of the written 32 is 21.3, kept as 21 whole ticks. Duration and length
             // shrink together but are not equal inside a tuplet.
             EXPECT_EQ(first->Length(), 21);
             EXPECT_EQ(first->Data().U8(NoteRec::BeamFlags) & 0x70, 0x10);
         }},
        {"hairpin lengthened to the next event boundary", false,
         [](TShapeScore& s) {
             const auto n = s.Quarters();
             auto* hairpin = static_cast<TQVMark*>(CreateItem(itDynamic, s.Measure()));
             hairpin->SetValue(50);
             // For a hairpin the value word is its length in ticks.
             hairpin->SetValueWord(128);
             s.Show();
             // The velocities as the hairpin gives them, so that the saved
             // score is in step with them.
             s.part->UpdateVelocitiesFrom(0, 0, true);
             s.SelectDrawnWith(hairpin, n[0]);
         },
         Increase,
         [](TShapeScore& s) {
             for (const TQVItem* item : s.Measure()->Items())
                 if (item->ItemType() == itDynamic) {
                     // From tick 0 the hairpin ended at 128; the next boundary is the start of the
                     // half at 256.
                     EXPECT_EQ(static_cast<const TQVMark*>(item)->ValueWord(), 256);
                 }
         }},
        {"hairpin opened wider", false,
         [](TShapeScore& s) {
             TQVNote* n = s.Add(0, 512);
             auto* hairpin = static_cast<TQVMark*>(CreateItem(itDynamic, s.Measure()));
             hairpin->SetValue(51);
             hairpin->SetValueWord(256);
             hairpin->Data().SetU8(MarkRec::SecondValue, 4);
             s.Show();
             s.SelectDrawnWith(hairpin, n);
         },
         [](TShapeScore& s) { s.window->ChangeSelectionHeight(1); },
         [](TShapeScore& s) {
             for (const TQVItem* item : s.Measure()->Items())
                 if (item->ItemType() == itDynamic) {
                     // One step opens the hairpin from 4 to 5. The key of this case is a lambda
                     // and not AltUp, so the loop would expect a resize unless the case named the
                     // height kind itself.
                     EXPECT_EQ(item->Data().U8(MarkRec::SecondValue), 5);
                 }
         },
         true, UndoKind::ChangeHeight},
        {"hairpin opening at its limit 96 stays", false,
         [](TShapeScore& s) {
             TQVNote* n = s.Add(0, 512);
             auto* hairpin = static_cast<TQVMark*>(CreateItem(itDynamic, s.Measure()));
             hairpin->SetValue(51);
             hairpin->SetValueWord(256);
             hairpin->Data().SetU8(MarkRec::SecondValue, 96);
             s.Show();
             s.SelectDrawnWith(hairpin, n);
         },
         [](TShapeScore& s) { s.window->ChangeSelectionHeight(1); },
         [](TShapeScore& s) {
             for (const TQVItem* item : s.Measure()->Items())
                 if (item->ItemType() == itDynamic) {
                     // At the limit the call must count as no change at all: no undo step is made
                     // and the change counter stands still.
                     EXPECT_EQ(item->Data().U8(MarkRec::SecondValue), 96);
                 }
         },
         false},
        {"an end offset at the top of its 16-bit field is held, never wrapped", false,
         [](TShapeScore& s) {
             TQVNote* n = s.Add(0, 512);
             auto* tremolo = static_cast<TQVMark*>(CreateItem(itTremolo, s.Measure()));
             // The largest value a signed 16-bit field can hold. One more would turn into -32768
             // and throw the end far to the other side.
             tremolo->SetEndOffsetX(TQVViewStyle::vsComposition, 32767);
             s.Show();
             s.SelectDrawnWith(tremolo, n);
         },
         Increase,
         [](TShapeScore& s) {
             for (const TQVItem* item : s.Measure()->Items())
                 if (item->ItemType() == itTremolo) {
                     EXPECT_EQ(item->Data().I16(MarkRec::EndOffsetX), 32767);
                 }
         },
         false},
        {"lyric extender grown to the next note start", false,
         [](TShapeScore& s) {
             const auto n = s.Quarters();
             TQVItem* lyric = CreateItem(itLyric, s.Measure());
             lyric->Data().SetU16(LyricRec::Position, 0);
             // The extender counts ticks from the lyric's position. From 128 it grows to 256, the
             // next tick at which a note starts.
             lyric->Data().SetU16(LyricRec::Extender, 128);
             s.Show();
             s.SelectDrawnWith(lyric, n[0]);
         },
         Increase,
         [](TShapeScore& s) {
             for (const TQVItem* item : s.Measure()->Items()) {
                 if (item->ItemType() == itLyric) {
                     EXPECT_EQ(item->Data().U16(LyricRec::Extender), 256);
                 }
             }
         }},
        {"beamed eighths tilted: the group's last stem only, once", false,
         [vs](TShapeScore& s) {
             TQVNote* a = s.Add(0, 64);
             TQVNote* b = s.Add(64, 64, 0x52);
             s.Add(128, 384, 0x54);
             s.Show();
             // The eighths get their common beam group here. A group of 0 means none, and without
             // a group the tilt would have no last stem to find.
             s.Measure()->ApplyBeamingStyle();
             ASSERT_NE(a->FBeamGroup, 0);
             ASSERT_EQ(a->FBeamGroup, b->FBeamGroup);
             // Equal stems make the result easy to read: after the tilt the two differ by the one
             // step taken.
             a->Data().SetU8(NoteRec::StemLength, 20);
             b->Data().SetU8(NoteRec::StemLength, 20);
             s.Select(a);
             s.Select(b);
         },
         TiltDown,
         [](TShapeScore& s) {
             EXPECT_EQ(s.NoteAt(0)->Data().U8(NoteRec::StemLength), 20);
             // Both notes of the group are selected, but the group is tilted once: 20 becomes 19,
             // not 18, and the first stem keeps its 20.
             EXPECT_EQ(s.NoteAt(64)->Data().U8(NoteRec::StemLength), 19);
         }},
        {"slur end tilted", false,
         [](TShapeScore& s) {
             const auto n = s.Quarters();
             Slur(n[0], 0);
             s.Show();
             s.Select(n[0]->GetChild(0));
         },
         TiltDown,
         [vs](TShapeScore& s) {
             // A null pointer passes through dynamic_cast as null, so the one assertion below
             // covers a missing slur as well as a child of another type.
             const auto* liga = dynamic_cast<const TQVLiga*>(s.SlurOf(0));
             ASSERT_NE(liga, nullptr);
             // Y grows downwards, so one tilt down leaves the end at 1.
             EXPECT_EQ(liga->GetEndY(vs), 1);
         }},
    };
    for (const TKeyShapesCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TShapeScore s;
        // Set before Setup, so that the case is built and edited in one and the same mode.
        s.score.AddState = c.Insert ? TQVAddState::asInsert : TQVAddState::asOverwrite;
        c.Setup(s);
        // This assertion stands in the test itself, so a failure ends the whole test and the cases
        // after it are not run.
        ASSERT_NE(s.window, nullptr);
        s.score.SetModified(false);
        // Taken after Setup, so that building and selecting don't count as changes made by the
        // key.
        const std::vector<uint8_t> before = s.Bytes();
        // The count is also the index the next record will get, which is how the key's own step is
        // fetched below.
        const int records = s.score.GetUndoCount();
        const int changed = s.changed;
        c.Key(s);
        c.Check(s);
        const std::vector<uint8_t> after = s.Bytes();
        // A refused or useless key has to leave no trace: the same bytes, no new undo record, no
        // change reported. There is nothing to undo, so the rest is skipped.
        if (!c.Changes) {
            EXPECT_TRUE(after == before);
            EXPECT_EQ(s.score.GetUndoCount(), records);
            EXPECT_EQ(s.changed, changed);
            continue;
        }
        EXPECT_FALSE(after == before);
        EXPECT_EQ(s.changed, changed + 1);
        // Must hold before going on: with no new record the lookup below would find nothing, and
        // with two, a single undo would not give the old score back.
        ASSERT_EQ(s.score.GetUndoCount(), records + 1);
        const TQVUndoRecord* record = s.score.GetUndoRecord(records);
        ASSERT_NE(record, nullptr);
        // A kind named by the case wins. Otherwise Alt+Up is a height change and the rest are
        // resizings, the tilting keys included.
        const uint8_t kind = c.Kind ? c.Kind : c.Key == AltUp ? UndoKind::ChangeHeight : UndoKind::Resize;
        EXPECT_EQ(record->Kind, kind);
        EXPECT_EQ(record->Caption, "");
        // Undo must give back the saved score byte for byte, and redo the state the key left, so a
        // field missed by the undo record shows up whichever item it belongs to.
        s.score.Undo(1);
        EXPECT_TRUE(s.Bytes() == before) << "undo";
        s.score.Redo(1);
        EXPECT_TRUE(s.Bytes() == after) << "redo";
    }
}

TEST(KeyShapes, ProtectedScoreRefusesAndTells) {
    TShapeScore s;
    const auto n = s.Quarters();
    s.Show();
    s.Select(n[0]);
    // Protection comes on after the note is selected, so the three calls below have something to
    // change and are held back by the protection alone.
    s.score.SetProtected(true);
    int told = 0;
    s.score.TellProtect = [&](TQVObject*) { ++told; };
    const std::vector<uint8_t> before = s.Bytes();
    s.window->ResizeSelection(-1);
    s.window->ChangeSelectionHeight(1);
    s.window->TiltSelection(1);
    EXPECT_TRUE(s.Bytes() == before);
    EXPECT_EQ(s.score.GetUndoCount(), 0);
    // Each of the three calls asks once, even though the window is called directly and no key is
    // pressed.
    EXPECT_EQ(told, 3);
}

// Spans of the part cut back or grown to the starts and ends of its events
// and its bar lines, counted on through the measures.
TEST(KeyShapes, PartSpansFollowEventBoundaries) {
    // The spans are computed by the part from its notes, so the score is laid out but no window is
    // shown.
    TShapeScore s;
    s.Quarters();
    s.score.Relayout(0, -1, -1);
    // Column is the measure the span starts in and Tick the place within it. Span is its length,
    // and the last two are the lengths expected back from shortening and lengthening.
    struct TSpan {
        int Column, Tick, Span, Shorter, Longer;
    };
    // Counted from the first measure, the boundaries lie at 0, 128, 256, 512 and 1024. The third
    // row ends at 128 + 512 = 640: back to 512 gives 384, on to 1024 gives 896. Where no boundary
    // is left in the wanted direction, the span comes back unchanged.
    const TSpan spans[] = {
        {0, 0, 128, 128, 256},   // nothing between: kept; then the half's start
        {0, 0, 256, 128, 512},   // the bar line is a boundary
        {0, 128, 512, 384, 896}, // across the bar line; on to the end of the whole note
        {1, 0, 512, 512, 512},   // no boundary past the part's end
        {5, 0, 100, 100, 100},   // beyond the measures
    };
    for (const TSpan& t : spans) {
        SCOPED_TRACE(testing::Message() << t.Column << " " << t.Tick << " " << t.Span);
        EXPECT_EQ(s.part->ShortenSpan(t.Column, t.Tick, t.Span), t.Shorter);
        EXPECT_EQ(s.part->LengthenSpan(t.Column, t.Tick, t.Span), t.Longer);
    }
}

} // namespace
