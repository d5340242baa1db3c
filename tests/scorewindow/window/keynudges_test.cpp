// The arrow nudges of a score window (Ctrl+Up/Down and Ctrl+Left/Right):
// the distance by zoom, notes changing pitch, string or place in their
// voice, marks and objects moving by their offsets, each call one undo step
// that gives the saved score back.
#include <gtest/gtest.h>

#include "editing/editing.h"
#include "layout/layoutengine.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/graphics.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/propertyids.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/undo.h"
#include "model/voice.h"
#include "platform/base/streams.h"
#include "scorewindow/keymoves.h"
#include "scorewindow/window.h"
#include "windowscore.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qv;

namespace {

// Nudges items of a one-measure score through its window and checks pitches, times, offsets, undo
// and the saved bytes. The tests fill a TNudgeScore, show it, select what is to move and only then
// nudge, because selecting needs the layout entries that showing makes. Table-driven tests hand
// their cases to RunCases, which wraps the same undo and redo check around each case's own
// functions. The comma expression runs both installers during static initialization, before the
// tests start. Ticks count 128 to a quarter, so 512 fills the 4/4 measure.
const bool KeyNudgesServicesInstalled = (InstallLayoutEngine(), InstallEditing(), true);

// One piece of one part (one staff, two voices) in two 4/4 measures with a
// treble clef, shown in a window.
struct TNudgeScore : qvtest::TWindowScore {
    using TWindowScore::TWindowScore;

    TQVStaff* Staff() const { return part->GetStaff(0); }

    // A note (pitch >= 0) or rest of the first voice.
    TQVNote* Note(int tick, int duration, int pitch = 0x50, bool chord = false) {
        // The pitch must not be negative here: Add would then make a rest, and this cast holds for
        // a note alone. Rests are made by calling Add with pitch -1.
        return static_cast<TQVNote*>(Add(tick, duration, pitch, chord));
    }
    TQVItem* Add(int tick, int duration, int pitch = 0x50, bool chord = false) {
        // The sign of the pitch picks the item type, and with it the set of record offsets used
        // below; a rest is written through RestRec and has no pitch or chord flag.
        TQVItem* item = CreateItem(pitch < 0 ? itRest : itNote, Measure());
        TQVRecord& r = item->Data();
        if (pitch < 0) {
            r.SetU16(RestRec::Position, static_cast<uint16_t>(tick));
            r.SetU16(RestRec::Duration, static_cast<uint16_t>(duration));
            r.SetU16(RestRec::Length, static_cast<uint16_t>(duration));
        } else {
            r.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
            r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
            // Duration is the written value and Length the ticks it takes up. They start out
            // equal; the tuplet case shortens Length afterwards.
            r.SetU16(NoteRec::Length, static_cast<uint16_t>(duration));
            r.SetU8(NoteRec::Pitch, static_cast<uint8_t>(pitch));
            r.SetBit(NoteRec::ViewFlags, NoteFlag::Chord, chord);
        }
        // Ties the item to the staff's first voice. Timed lists items of voice code 0 only, and
        // the notes move within their voice, so the tie must be there before the nudge.
        TQVVoiceRef ref;
        ref.VoiceId = static_cast<uint16_t>(Staff()->GetVoice(0)->VoiceId());
        item->VoiceRef = ref;
        return item;
    }
    // Unlike Add, this sets no voice reference: a mark is placed by its tick alone. The value can
    // be overwritten afterwards, as the tuplet case does.
    TQVMark* Mark(uint8_t type, int tick, uint8_t value = 0) {
        auto* mark = static_cast<TQVMark*>(CreateItem(type, Measure()));
        mark->Data().SetU16(MarkRec::Position, static_cast<uint16_t>(tick));
        mark->SetValue(value);
        return mark;
    }
    // A six-string tablature staff tuned E4 B3 G3 D3 A2 E2 from string 0.
    void Tablature() {
        Staff()->SetTablature(true);
        Staff()->SetLineCount(6);
        // Pitches in semitones. String 0 lies 5 above string 1 (64 - 59), so the same pitch needs
        // a fret 5 higher on string 1.
        const uint8_t tuning[] = {64, 59, 55, 50, 45, 40};
        for (int s = 0; s < 6; ++s)
            Staff()->SetStringTuning(s, tuning[s]);
    }
    TQVNote* TabNote(int tick, int duration, int string, int fret, int pitch) {
        TQVNote* note = Note(tick, duration, pitch);
        note->Data().SetU8(NoteRec::TabString, static_cast<uint8_t>(string));
        // The record holds the fret plus one, so an open string is stored as 1 and fret 3 as 4.
        // Checks that read the field must add the one as well.
        note->Data().SetU8(NoteRec::TabFret, static_cast<uint8_t>(fret + 1));
        return note;
    }

    // Call it after Show, which lays the items out; before that there is no entry to select. A
    // failed ASSERT leaves only this helper, so the calling test still runs on with a smaller
    // selection.
    void Select(const std::vector<TQVItem*>& items) {
        for (TQVItem* item : items) {
            ASSERT_NE(item->LayoutItem, nullptr) << item->ItemType();
            window->SelectItem(item->LayoutItem, false);
        }
    }
    // Writes the cursor fields directly, so the window must exist already. It serves the cases
    // with no selection, where the nudge falls back to the note at the cursor.
    void Cursor(int tick) {
        window->FCursorMeasure = 0;
        window->FCursorTick = tick;
        window->FCursorVoice = 0;
        window->FCursorStaff = 0;
    }

    // The notes (or rests) of the first voice as (tick, length) pairs.
    std::vector<std::pair<int, int>> Timed(uint8_t type) const {
        // The pairs come in the order of the measure's list, not sorted by tick, and the
        // comparisons depend on that order. A chord gives one pair for each of its notes.
        std::vector<std::pair<int, int>> list;
        for (const TQVItem* item : Measure()->Items())
            if (item->ItemType() == type && MeasureItem::VoiceCodeOf(item) == 0)
                list.emplace_back(MeasureItem::StartOf(item), MeasureItem::LengthOf(item));
        return list;
    }
    int Count(uint8_t type) const {
        int n = 0;
        for (const TQVItem* item : Measure()->Items())
            n += item->ItemType() == type;
        return n;
    }
    // First in list order, not by tick, and null when the measure has no such item. Most checks
    // use the result unguarded, so their cases must leave one behind.
    const TQVItem* First(uint8_t type) const {
        for (const TQVItem* item : Measure()->Items())
            if (item->ItemType() == type) return item;
        return nullptr;
    }
};

using TPairs = std::vector<std::pair<int, int>>;

// Negative counts go up and positive ones down, matching the sign of the vertical offsets.
void Up(TNudgeScore& s) {
    s.window->MoveSelectionUpDown(-1);
}
void Down(TNudgeScore& s) {
    s.window->MoveSelectionUpDown(1);
}
// Seven steps make an octave because pitches count scale steps, not semitones. A mark's offset
// would still move by a single step, since Step looks only at the sign of the count.
void OctaveUp(TNudgeScore& s) {
    s.window->MoveSelectionUpDown(-7);
}
// Negative is earlier in time for notes and a smaller horizontal offset for marks.
void Left(TNudgeScore& s) {
    s.window->MoveSelectionLeftRight(-1);
}
void Right(TNudgeScore& s) {
    s.window->MoveSelectionLeftRight(1);
}

// The high hex digit is the octave and the low one the scale step 0 to 6. The step below 0x50 is
// therefore 0x46, not 0x4F.
uint8_t PitchOf(const TQVItem* note) {
    return note->Data().U8(NoteRec::Pitch);
}

TEST(KeyNudges, TheStepFollowsTheZoomWithinOneToEight) {
    // The expected steps fit 800 / zoom, cut to a whole number and held to 1 to 8: zoom 300 gives
    // 2, zoom 25 would give 32 and is held to 8, zoom 975 would give 0 and is held to 1. The count
    // adds only its sign, so 7 still gives 8 and 0 gives 0.
    struct {
        int Zoom, Steps, Step;
    } const cases[] = {{100, 1, 8}, {100, -1, -8}, {25, 1, 8},  {975, -1, -1}, {800, 1, 1},
                       {200, 1, 4}, {300, -1, -2}, {100, 7, 8}, {100, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(KeyMoves::Step(c.Steps, c.Zoom), c.Step) << c.Zoom << " " << c.Steps;

    // A selected dynamic mark moves by the step, its drawn rectangle with
    // it, without a new layout.
    for (const auto& [zoom, step] : {std::pair{100, 8}, std::pair{25, 8}, std::pair{975, 1}}) {
        // A new score for each zoom, so that offsets and undo steps start from zero.
        TNudgeScore s;
        s.Note(0, 512);
        TQVMark* dynamic = s.Mark(itDynamic, 0, 3);
        s.Show(zoom);
        s.Select({dynamic});
        // The pointer is kept to show that the nudge shifts this very entry; a new layout could
        // put another in its place. The top edge is copied out first because the rectangle changes
        // in place.
        TQVCalcItem* entry = dynamic->LayoutItem;
        const int top = entry->Rect.Top;
        Up(s);
        EXPECT_EQ(dynamic->GetOffsetY(TQVViewStyle::vsComposition), -step) << zoom;
        EXPECT_EQ(dynamic->LayoutItem, entry) << "laid out again at zoom " << zoom;
        EXPECT_LT(entry->Rect.Top, top) << zoom;
        // Two calls, since the first only takes back the upward nudge: at zoom 100 the offset goes
        // -8, 0, 8. With the call to Up that makes three undo steps.
        Down(s);
        Down(s);
        EXPECT_EQ(dynamic->GetOffsetY(TQVViewStyle::vsComposition), step) << zoom;
        EXPECT_EQ(s.score.GetUndoCount(), 3);
    }
}

// Starts a few units inside the signed 16-bit limits, so that one step of 8 would pass them: 32763
// + 8 is 32771 and -32765 - 8 is -32773. Without the hold the stored values would wrap round to
// the other sign.
TEST(KeyNudges, OffsetsAreHeldToTheirFieldsRange) {
    TNudgeScore s;
    s.Note(0, 512);
    TQVMark* dynamic = s.Mark(itDynamic, 0, 3);
    dynamic->SetOffsetY(TQVViewStyle::vsComposition, 32763);
    dynamic->SetOffsetX(TQVViewStyle::vsComposition, -32765);
    s.Show();
    s.Select({dynamic});
    Down(s);
    EXPECT_EQ(dynamic->GetOffsetY(TQVViewStyle::vsComposition), 32767);
    Left(s);
    EXPECT_EQ(dynamic->GetOffsetX(TQVViewStyle::vsComposition), -32768);
}

// Setup must end with a shown window and an empty undo stack, as RunCases asserts the window and
// compares the total undo count. Check sees the state right after Key, before the undo. Changes is
// false for a nudge that must do nothing.
struct TKeyNudgesCase {
    std::string Name;
    std::function<void(TNudgeScore&)> Setup;
    std::function<void(TNudgeScore&)> Key;
    std::function<void(TNudgeScore&)> Check;
    bool Changes = true;
};

// Runs each case: a change is one undo step that gives the saved bytes back
// (and redo the changed ones); no change leaves the score, its undo stack and
// its Changed count alone.
void RunCases(const std::vector<TKeyNudgesCase>& cases) {
    for (const TKeyNudgesCase& c : cases) {
        // Adds the case's name to failure messages, which would otherwise point at the same lines
        // for all cases.
        SCOPED_TRACE(c.Name);
        TNudgeScore s;
        c.Setup(s);
        ASSERT_NE(s.window, nullptr);
        // Taken after Setup, so that building, showing and selecting do not count as changes. The
        // Changed count below is compared by difference for the same reason.
        const std::vector<uint8_t> before = s.Bytes();
        const int changed = s.changed;
        c.Key(s);
        // Must come before the undo below, which takes back the state that Check looks at.
        c.Check(s);
        const std::vector<uint8_t> after = s.Bytes();
        if (!c.Changes) {
            // Comparing inside EXPECT_TRUE keeps the whole byte lists out of a failure message.
            EXPECT_TRUE(after == before);
            EXPECT_EQ(s.score.GetUndoCount(), 0);
            EXPECT_EQ(s.changed, changed);
            // With no undo step on the stack there is nothing to take back or redo.
            continue;
        }
        EXPECT_FALSE(after == before);
        EXPECT_EQ(s.changed, changed + 1);
        // Fatal, because the undo and redo below mean nothing without exactly one step. A failure
        // here returns from RunCases and skips the cases after it.
        ASSERT_EQ(s.score.GetUndoCount(), 1);
        s.score.Undo(1);
        EXPECT_TRUE(s.Bytes() == before) << "undo";
        s.score.Redo(1);
        EXPECT_TRUE(s.Bytes() == after) << "redo";
    }
}

TEST(KeyNudges, NotesChangePitchOrStringEachCallOneUndoStep) {
    auto one = [](int pitch) {
        // Captures the pitch by value: the returned function is stored in a case and runs after
        // this lambda's own call has ended, when a reference would dangle.
        return [pitch](TNudgeScore& s) {
            TQVNote* note = s.Note(0, 512, pitch);
            s.Show();
            s.Select({note});
        };
    };
    auto pitchIs = [](int pitch) {
        return [pitch](TNudgeScore& s) { EXPECT_EQ(PitchOf(s.First(itNote)), pitch); };
    };
    // Builds before the layout, selects after it.
    auto tab = [](int string, int fret, int pitch) {
        return [=](TNudgeScore& s) {
            s.Tablature();
            TQVNote* note = s.TabNote(0, 512, string, fret, pitch);
            s.Show();
            s.Select({note});
        };
    };
    auto tabIs = [](int string, int fret, int pitch) {
        return [=](TNudgeScore& s) {
            const TQVItem* note = s.First(itNote);
            EXPECT_EQ(note->Data().U8(NoteRec::TabString), string);
            EXPECT_EQ(note->Data().U8(NoteRec::TabFret), fret + 1);
            EXPECT_EQ(PitchOf(note), pitch);
        };
    };
    // A pitch's index is its octave digit times 7 plus its step: 0xA4 is 74 and reaches 81, while
    // 0xA6 is 76 and would reach 83, so it stays. On tablature, Up goes to the next string index,
    // which is tuned lower, and adds the tuning gap to the fret. From string 0, fret 22 becomes
    // 27, over 24, so 15 and an octave lower; Down from string 1, fret 2 becomes -3, so 9 and an
    // octave higher.
    RunCases({
        {"up a step", one(0x50), Up, pitchIs(0x51)},
        {"down across the octave", one(0x50), Down, pitchIs(0x46)},
        {"octave up", one(0x52), OctaveUp, pitchIs(0x62)},
        {"octave up to the top index 81", one(0xA4), OctaveUp, pitchIs(0xB4)},
        {"octave up at index 76: nothing", one(0xA6), OctaveUp, pitchIs(0xA6), false},
        {"down at index 0: nothing", one(0x00), Down, pitchIs(0x00), false},
        // G4 on the E string, fret 3, is fret 8 on the B string.
        {"tablature up a string, same pitch", tab(0, 3, 0x54), Up, tabIs(1, 8, 0x54)},
        // Frets 13 to 24 keep their pitch.
        {"tablature fret 15 stays", tab(0, 10, 0x61), Up, tabIs(1, 15, 0x61)},
        {"tablature above 24: an octave down", tab(0, 22, 0x74), Up, tabIs(1, 15, 0x64)},
        {"tablature below 0: an octave up", tab(1, 2, 0x53), Down, tabIs(0, 9, 0x63)},
        {"tablature last string up: nothing", tab(5, 3, 0x30), Up, tabIs(5, 3, 0x30), false},
        {"nothing selected: the cursor's note",
         [](TNudgeScore& s) {
             s.Note(0, 128, 0x50);
             // Two notes of different pitch, so that the check can tell the cursor's note at 128
             // from the one at 0, which must keep 0x50.
             s.Note(128, 384, 0x52);
             s.Show();
             s.Cursor(128);
         },
         Up,
         [](TNudgeScore& s) {
             EXPECT_EQ(PitchOf(s.Measure()->GetItem(s.Measure()->IndexOfItem(s.First(itNote)))), 0x50);
             // Stays 0 if no note is left at tick 128, which then fails the comparison with 0x53.
             int pitch = 0;
             for (const TQVItem* item : s.Measure()->Items())
                 if (item->ItemType() == itNote && MeasureItem::StartOf(item) == 128) pitch = PitchOf(item);
             EXPECT_EQ(pitch, 0x53);
         }},
    });
}

TEST(KeyNudges, MarksAndObjectsMoveByTheirOffsets) {
    RunCases({
        {"an accidental with its note moves once",
         [](TNudgeScore& s) {
             TQVNote* note = s.Note(0, 512, 0x53);
             // The accidental is a child of the note, not an item of the measure, so the checks
             // reach it through GetChild.
             TQVItem* sharp = CreateItem(itAccidental, note);
             sharp->Data().SetU8(MarkRec::Value, AccidentalKind::Sharp);
             s.Show();
             s.Select({note});
             // Both are selected on purpose. The accidental already follows its note's new pitch;
             // moving its offset too would shift it twice, so the offset has to stay 0.
             s.SelectDrawnWith(sharp, note);
         },
         Up,
         [](TNudgeScore& s) {
             const auto* note = static_cast<const TQVNote*>(s.First(itNote));
             EXPECT_EQ(PitchOf(note), 0x54);
             // Fatal, since GetChild(0) below needs the accidental to have survived the change of
             // pitch.
             ASSERT_EQ(note->GetChildCount(), 1);
             EXPECT_EQ(
                 static_cast<const TQVMark*>(note->GetChild(0))->GetOffsetY(TQVViewStyle::vsComposition), 0);
         }},
        {"an accidental alone moves by its offset",
         [](TNudgeScore& s) {
             TQVNote* note = s.Note(0, 512, 0x53);
             TQVItem* sharp = CreateItem(itAccidental, note);
             sharp->Data().SetU8(MarkRec::Value, AccidentalKind::Sharp);
             s.Show();
             s.SelectDrawnWith(sharp, note);
         },
         Up,
         [](TNudgeScore& s) {
             const auto* note = static_cast<const TQVNote*>(s.First(itNote));
             // The note is not selected, so its pitch stays and only the accidental's offset takes
             // the step.
             EXPECT_EQ(PitchOf(note), 0x53);
             EXPECT_EQ(
                 static_cast<const TQVMark*>(note->GetChild(0))->GetOffsetY(TQVViewStyle::vsComposition), -8);
         }},
        {"a line and a rectangle on the page: both points, the box",
         [](TNudgeScore& s) {
             s.Note(0, 512);
             // The line and the box belong to the score, not to a measure, so their places are
             // coordinates of their own and not offsets from a tick.
             TQVItem* line = CreateItem(itLine, &s.score);
             line->Data().SetU16(LineRec::X1, 100);
             line->Data().SetU16(LineRec::Y1, 100);
             line->Data().SetU16(LineRec::X2, 300);
             line->Data().SetU16(LineRec::Y2, 200);
             line->Data().SetU16(LineRec::Page, 1);
             auto* box = static_cast<TQVRectangle*>(CreateItem(itRectangle, &s.score));
             box->SetX(TQVViewStyle::vsComposition, 400);
             box->SetY(TQVViewStyle::vsComposition, 500);
             box->Data().SetU16(RectRec::Width, 100);
             box->Data().SetU16(RectRec::Height, 100);
             box->Data().SetU16(RectRec::Page, 1);
             s.Show();
             for (TQVItem* item : {line, static_cast<TQVItem*>(box)}) {
                 // Looked up after Show, when the page entries exist. Selecting the second item
                 // keeps the first, so one nudge moves both in one undo step.
                 TQVCalcItem* entry = s.score.FindCalcItem(item, -1);
                 ASSERT_NE(entry, nullptr);
                 s.window->SelectItem(entry, false);
             }
         },
         Up,
         [](TNudgeScore& s) {
             const TQVItem* line = nullptr;
             const TQVRectangle* box = nullptr;
             // Finds both again in the score's own list, as First searches only the measure.
             for (int i = 0; i < s.score.GetItemCount(); ++i) {
                 TQVItem* item = s.score.GetItem(i);
                 if (item->ItemType() == itLine) line = item;
                 if (item->ItemType() == itRectangle) box = static_cast<const TQVRectangle*>(item);
             }
             ASSERT_TRUE(line && box);
             const TQVViewStyle vs = TQVViewStyle::vsComposition;
             // Both ends drop by the same 8, from 100 to 92 and from 200 to 192, so the line keeps
             // its slope and length. The horizontal values stay.
             EXPECT_EQ(VariantToInt(line->GetPropertyValue(vs, piY1)), 92);
             EXPECT_EQ(VariantToInt(line->GetPropertyValue(vs, piY2)), 192);
             EXPECT_EQ(VariantToInt(line->GetPropertyValue(vs, piX1)), 100);
             EXPECT_EQ(box->GetY(vs), 492);
             EXPECT_EQ(box->GetX(vs), 400);
         }},
        {"a dynamic right",
         [](TNudgeScore& s) {
             s.Note(0, 512);
             TQVMark* dynamic = s.Mark(itDynamic, 0, 3);
             s.Show();
             s.Select({dynamic});
         },
         Right,
         [](TNudgeScore& s) {
             EXPECT_EQ(
                 static_cast<const TQVMark*>(s.First(itDynamic))->GetOffsetX(TQVViewStyle::vsComposition), 8);
             // Moving a mark sideways must not shift the music: the note keeps its tick and
             // length.
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 512}}));
         }},
    });
}

TEST(KeyNudges, NotesMoveInTimeWithinTheirVoice) {
    // The case below captures this by reference, which holds because RunCases returns before the
    // lambda goes out of scope.
    auto noteAt = [](TNudgeScore& s, int tick) -> TQVItem* {
        for (TQVItem* item : s.Measure()->Items())
            if (item->ItemType() == itNote && MeasureItem::StartOf(item) == tick) return item;
        return nullptr;
    };
    RunCases({
        {"left at tick 0: nothing",
         [](TNudgeScore& s) {
             TQVNote* note = s.Note(0, 128);
             s.Add(128, 128, -1);
             s.Add(256, 256, -1);
             s.Show();
             s.Select({note});
         },
         Left,
         [](TNudgeScore& s) {
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 128}}));
         },
         false},
        {"right of the last note of a full measure: nothing",
         [](TNudgeScore& s) {
             s.Note(0, 256);
             // Ends at 256 + 256 = 512, the end of the measure, so there is no room to its right.
             TQVNote* last = s.Note(256, 256, 0x52);
             s.Show();
             s.Select({last});
         },
         Right,
         [](TNudgeScore& s) {
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 256}, {256, 256}}));
         },
         false},
        {"right over the rest after it",
         [](TNudgeScore& s) {
             // Note and rest are equally long, so they can change places: the note goes to 128 and
             // the rest to 0, while the note at 256 stays.
             TQVNote* note = s.Note(0, 128);
             s.Add(128, 128, -1);
             s.Add(256, 256, 0x52);
             s.Show();
             s.Select({note});
         },
         Right,
         [](TNudgeScore& s) {
             EXPECT_EQ(s.Timed(itNote), (TPairs{{128, 128}, {256, 256}}));
             EXPECT_EQ(s.Timed(itRest), (TPairs{{0, 128}}));
         }},
        {"left over the note before it, which goes",
         [&noteAt](TNudgeScore& s) {
             s.Note(0, 128);
             s.Note(128, 128, 0x52);
             s.Add(256, 256, -1);
             s.Show();
             // Picked by its tick, because First would give the note at 0, the one to be replaced.
             s.Select({noteAt(s, 128)});
         },
         Left,
         [](TNudgeScore& s) {
             ASSERT_EQ(s.Timed(itNote), (TPairs{{0, 128}}));
             // The times alone could be those of the replaced note; the pitch proves that the
             // moved one is left.
             EXPECT_EQ(PitchOf(s.First(itNote)), 0x52);
             int rests = 0;
             for (const auto& [tick, length] : s.Timed(itRest))
                 rests += length;
             // Adds up the rests instead of listing them, so the way the gap is split is left
             // open. The measure's 512 less the note's 128 leaves 384.
             EXPECT_EQ(rests, 384);
         }},
        {"a chord goes whole",
         [](TNudgeScore& s) {
             // Only the lower note is selected, yet both carry the chord flag at the same tick, so
             // both must arrive at 128.
             TQVNote* low = s.Note(0, 128, 0x50, true);
             s.Note(0, 128, 0x54, true);
             s.Add(128, 128, -1);
             s.Add(256, 256, -1);
             s.Show();
             s.Select({low});
         },
         Right,
         [](TNudgeScore& s) {
             EXPECT_EQ(s.Timed(itNote), (TPairs{{128, 128}, {128, 128}}));
         }},
        {"nothing selected: the cursor's note, and the cursor follows",
         [](TNudgeScore& s) {
             s.Note(0, 128);
             s.Add(128, 128, -1);
             s.Add(256, 256, -1);
             s.Show();
             s.Cursor(0);
         },
         Right,
         [](TNudgeScore& s) {
             EXPECT_EQ(s.Timed(itNote), (TPairs{{128, 128}}));
             // The cursor must land on the note's new tick, so that a further nudge would find the
             // same note.
             EXPECT_EQ(s.window->FCursorTick, 128);
         }},
        {"a note in a tuplet moves the tuplet",
         [](TNudgeScore& s) {
             // A quarter rest, then a triplet of eighths (span 128).
             s.Add(0, 128, -1);
             // Three notes in the time of two eighths of 64 ticks, which gives the span of 128
             // from tick 128 to 256.
             auto* tuplet = s.Mark(itTuplet, 128);
             tuplet->Data().SetU8(MarkRec::Value, 3);
             tuplet->Data().SetU8(MarkRec::SecondValue, 2);
             tuplet->SetValueWord(64);
             TQVNote* first = s.Note(128, 64, 0x50);
             // 128 does not divide by 3, so the lengths are 42, 43 and 43. Each start is the
             // previous start plus its length, 128, 170 and 213, and the last note ends at 256.
             // The written duration stays 64.
             first->Data().SetU16(NoteRec::Length, 42);
             s.Note(170, 64, 0x52)->Data().SetU16(NoteRec::Length, 43);
             s.Note(213, 64, 0x54)->Data().SetU16(NoteRec::Length, 43);
             s.Add(256, 256, -1);
             s.Show();
             s.Select({first});
         },
         Left,
         [](TNudgeScore& s) {
             // Only the first note was selected, but all three move back by 128 and keep their
             // uneven lengths.
             EXPECT_EQ(s.Timed(itNote), (TPairs{{0, 42}, {42, 43}, {85, 43}}));
             EXPECT_EQ(MeasureItem::StartOf(s.First(itTuplet)), 0);
             int rests = 0;
             for (const auto& [tick, length] : s.Timed(itRest)) {
                 // The quarter rest has to make way for the tuplet: with every rest at 128 or
                 // later and 384 ticks in all, the rests fill the measure after it.
                 EXPECT_GE(tick, 128);
                 rests += length;
             }
             EXPECT_EQ(rests, 384);
         }},
    });
}

// Sends real key events, so it also covers the way from the window's key handling to the nudges,
// which the other tests call directly.
TEST(KeyNudges, TheCtrlArrowsReachTheNudges) {
    TNudgeScore s;
    s.Note(0, 512);
    TQVMark* dynamic = s.Mark(itDynamic, 0, 3);
    s.Show();
    s.Select({dynamic});
    const TQVViewStyle vs = TQVViewStyle::vsComposition;
    struct {
        int Key, X, Y;
    } const keys[] = {
        {Qt::Key_Up, 0, -8}, {Qt::Key_Right, 8, -8}, {Qt::Key_Down, 8, 0}, {Qt::Key_Left, 0, 0}};
    // The offsets add up from key to key, so the order of the table matters: the last two keys
    // take back the first two and end at 0, 0.
    for (const auto& k : keys) {
        QKeyEvent press(QEvent::KeyPress, k.Key, Qt::ControlModifier);
        QApplication::sendEvent(s.window, &press);
        QKeyEvent release(QEvent::KeyRelease, k.Key, Qt::ControlModifier);
        QApplication::sendEvent(s.window, &release);
        EXPECT_EQ(dynamic->GetOffsetX(vs), k.X) << k.Key;
        EXPECT_EQ(dynamic->GetOffsetY(vs), k.Y) << k.Key;
    }
    // Each press is a step of its own; they are not merged, although the mark ends where it began.
    EXPECT_EQ(s.score.GetUndoCount(), 4);
}

TEST(KeyNudges, AProtectedScoreRefuses) {
    TNudgeScore s;
    TQVNote* note = s.Note(0, 128);
    s.Add(128, 384, -1);
    TQVMark* dynamic = s.Mark(itDynamic, 0, 3);
    s.Show();
    s.Select({note, dynamic});
    // Protected only after building and selecting, so that the nudges are what is refused.
    s.score.SetProtected(true);
    int told = 0;
    s.score.TellProtect = [&](TQVObject*) { ++told; };
    const std::vector<uint8_t> before = s.Bytes();
    for (auto key : {Up, Down, Left, Right, OctaveUp})
        key(s);
    EXPECT_TRUE(s.Bytes() == before);
    EXPECT_EQ(s.score.GetUndoCount(), 0);
    // One notice for each of the five calls, not one for each of the two selected items.
    EXPECT_EQ(told, 5);
}

} // namespace
