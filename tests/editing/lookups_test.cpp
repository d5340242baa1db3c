// Lookups, the term table, lyric slots and score following, on small scores
// the layout engine lays out, driven through a headless view.
#include "editing/editing.h"
#include "layout/layoutengine.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/undo.h"
#include "model/voice.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;

namespace {

constexpr int32_t Green = 0x00FF00;
constexpr int32_t Red = 0x0000FF;

// A headless view that notes what the selection commands asked of it.
class TNotingView : public TQVScoreView {
public:
    std::vector<std::string> Calls;
    void SelectByScope(int scope) override { Calls.push_back("scope " + std::to_string(scope)); }
    void SelectAllObjects(bool allPages) override { Calls.push_back(allPages ? "all pages" : "cursor page"); }
    void ClearSelection(bool resetRange) override { Calls.push_back(resetRange ? "clear all" : "clear"); }
};

std::vector<uint8_t> SavedBytes(TQVScore& score) {
    TQVMemoryStream s;
    score.SaveToStream(s);
    return s.Data();
}

// One piece of 4/4 measures on A4 pages with one part of the given staves
// (one voice each), a clef and a key in its first measure; laid out by the
// engine once it is filled.
struct TSmallScore {
    qvtest::TInstalledServices services;
    TQVScore score;
    TNotingView view;
    TQVPiece* piece = nullptr;
    TQVPart* part = nullptr;

    explicit TSmallScore(int measures, int staves = 1) {
        score.FLayoutLocked = true;
        TQVPage& page = *score.Page();
        page.Data().SetExtended(PageRec::Width, 2100);
        page.Data().SetExtended(PageRec::Height, 2970);
        for (size_t margin :
             {PageRec::LeftMargin, PageRec::TopMargin, PageRec::RightMargin, PageRec::BottomMargin})
            page.Data().SetExtended(margin, 200);
        piece = new TQVPiece(&score);
        piece->EnsureColumn(measures - 1);
        for (int m = 0; m < measures; ++m)
            piece->GetColumn(m)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
        static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)))->SetValueWord(0x0404);
        part = new TQVPart(piece);
        for (int s = 0; s < staves; ++s)
            new TQVVoice(new TQVStaff(part));
        part->EnsureMeasure(measures - 1);
        CreateItem(itClef, part->GetMeasure(0));
        CreateItem(itKeySignature, part->GetMeasure(0));
        view.SetScore(&score);
    }

    TQVMeasure* Measure(int index) const { return part->GetMeasure(index); }

    TQVNote* AddNote(int measure, int tick, int length, uint8_t pitch, int staff = 0) {
        auto* note = static_cast<TQVNote*>(CreateItem(itNote, part->EnsureMeasure(measure)));
        TQVRecord& data = note->Data();
        data.SetU8(NoteRec::Pitch, pitch);
        data.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
        data.SetU16(NoteRec::Duration, static_cast<uint16_t>(length));
        data.SetU16(NoteRec::Length, static_cast<uint16_t>(length));
        data.SetU8(NoteRec::VoiceCode, static_cast<uint8_t>(staff << 4));
        return note;
    }

    // Four quarters in every measure of the first staff.
    void FillQuarters() {
        for (int m = 0; m < part->GetMeasureCount(); ++m)
            for (int i = 0; i < 4; ++i)
                AddNote(m, i * 128, 128, static_cast<uint8_t>(0x50 + (m + i) % 7));
    }

    void Layout() {
        score.FLayoutLocked = false;
        score.Relayout(0, -1, -1);
    }

    TQVLayoutEngine& Engine() { return *dynamic_cast<TQVLayoutEngine*>(score.LayoutDriver()); }
    TQVEditing& Editing() { return EditingOf(score); }
};

} // namespace

// The layout item of a measure item is searched on the page asked for, or on
// every page when the index names no laid-out page.
TEST(Lookups, FindCalcItemSearchesThePageAskedForOrEveryPage) {
    TSmallScore s(120);
    s.FillQuarters();
    s.Layout();
    const int pages = s.Engine().FCalcPageCount;
    ASSERT_GE(pages, 2);
    TQVItem* first = s.Measure(0)->GetItem(2);
    TQVItem* last = s.Measure(119)->GetItem(0);
    ASSERT_EQ(first->ItemType(), itNote);
    ASSERT_EQ(last->ItemType(), itNote);

    TQVCalcItem* found = s.score.FindCalcItem(last, -1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Item, last);
    int shownOn = -1;
    for (int p = 0; p < pages; ++p)
        if (s.score.FindCalcItem(last, p)) shownOn = p;
    EXPECT_EQ(shownOn, pages - 1) << "the last measure stands on the last page";
    EXPECT_EQ(s.score.FindCalcItem(last, shownOn), found);
    EXPECT_EQ(s.score.FindCalcItem(last, 0), nullptr) << "the wrong page";
    EXPECT_EQ(s.score.FindCalcItem(last, pages), found) << "past the laid-out pages: every page";
    ASSERT_NE(s.score.FindCalcItem(first, 0), nullptr);
    EXPECT_EQ(s.score.FindCalcItem(first, 0)->Item, first);
    EXPECT_EQ(s.score.FindCalcItem(first, pages - 1), nullptr);
    EXPECT_EQ(s.score.FindCalcItem(nullptr, -1), nullptr);
}

// Only marks of the listed types are looked for at the cursor's tick; a
// note there is not a mark.
TEST(Lookups, FindMarkAtCursor) {
    TSmallScore s(2);
    TQVNote* note = s.AddNote(0, 0, 128, 0x50);
    auto* dynamic = static_cast<TQVMark*>(CreateItem(itDynamic, s.Measure(0)));
    dynamic->Data().SetU16(MarkRec::Position, 128);
    auto* fermata = static_cast<TQVMark*>(CreateItem(itFermata, s.Measure(1)));
    fermata->Data().SetU16(MarkRec::Position, 128);
    s.Layout();
    TQVEditing& e = s.Editing();
    TQVItem* clef = s.Measure(0)->GetItem(0);
    ASSERT_EQ(clef->ItemType(), itClef);
    ASSERT_EQ(note->Position(), 0);

    EXPECT_EQ(e.FindMarkAtCursor(itClef), clef);
    EXPECT_EQ(e.FindMarkAtCursor(itNote), nullptr) << "a note sits at the cursor";
    EXPECT_EQ(e.FindMarkAtCursor(itDynamic), nullptr) << "at another tick";
    s.view.FCursorTick = 128;
    EXPECT_EQ(e.FindMarkAtCursor(itDynamic), dynamic);
    EXPECT_EQ(e.FindMarkAtCursor(itFermata), nullptr) << "in another measure";
    s.view.FCursorMeasure = 1;
    EXPECT_EQ(e.FindMarkAtCursor(itFermata), fermata);
    auto* lyric = static_cast<TQVLyric*>(CreateItem(itLyric, s.Measure(1)));
    lyric->Data().SetU16(LyricRec::Position, 128);
    EXPECT_EQ(e.FindMarkAtCursor(itLyric), nullptr) << "a type not looked for";
    s.view.FCursorMeasure = 5;
    EXPECT_EQ(e.FindMarkAtCursor(itFermata), nullptr) << "no measure at the cursor";
    s.view.FCursorMeasure = 1;
    s.view.SetScore(nullptr);
    EXPECT_EQ(e.FindMarkAtCursor(itFermata), nullptr) << "no view";
}

// The Select symbols commands keep the scope and let the active view select;
// the selection of every view is cleared keeping the play range.
TEST(Lookups, SelectionCommandsReachTheActiveView) {
    TSmallScore s(1);
    TNotingView other;
    other.SetScore(&s.score);
    s.score.SetActiveWindow(&s.view);
    TQVEditing& e = s.Editing();
    EXPECT_EQ(s.score.SelectionScope, 4) << "a new score";

    e.SelectSymbols(7);
    e.SelectSymbols(0);
    e.SelectPageObjects(true);
    e.SelectPageObjects(false);
    EXPECT_EQ(s.score.SelectionScope, 0);
    EXPECT_EQ(s.view.Calls, (std::vector<std::string>{"scope 7", "scope 0", "all pages", "cursor page"}));
    EXPECT_TRUE(other.Calls.empty());
    EXPECT_THROW(e.SelectSymbols(10), EQVError);
    EXPECT_THROW(e.SelectSymbols(-1), EQVError);
    EXPECT_EQ(s.score.SelectionScope, 0);

    s.view.Calls.clear();
    s.score.ClearSelections();
    EXPECT_EQ(s.view.Calls, std::vector<std::string>{"clear"});
    EXPECT_EQ(other.Calls, std::vector<std::string>{"clear"});
    EXPECT_FALSE(s.score.Modified());
    EXPECT_EQ(s.score.GetUndoCount(), 0);

    // Without a view the scope is still kept.
    TQVScore lone;
    EditingOf(lone).SelectSymbols(9);
    EditingOf(lone).SelectPageObjects(true);
    EXPECT_EQ(lone.SelectionScope, 9);
}

// The term table is keyed by the text alone, in any letter case and whatever
// kind is asked; an unknown answer is asked again; the table is saved with
// the score.
TEST(Terms, TheTableCachesKnownAnswersByText) {
    TSmallScore s(1);
    TQVEditing& e = s.Editing();
    std::vector<std::string> asked;
    s.score.OnGetTerms = [&](TQVObject* sender, int kind, const std::string& text, int& v1, int& v2,
                             std::string& data) {
        EXPECT_EQ(sender, &s.score);
        asked.push_back(std::to_string(kind) + " " + text);
        if (text == "later") return 0;
        if (text == "never") return -3;
        v1 = 7;
        v2 = 120;
        data = "allegro";
        return 2;
    };
    int v1 = 0, v2 = 0;
    std::string data;
    EXPECT_EQ(e.IndexOfTerm("Allegro"), -1);
    EXPECT_EQ(s.score.GetTerm(1, {"Allegro", "molto"}, v1, v2, data), 2);
    EXPECT_EQ(e.IndexOfTerm("ALLEGRO"), 0);
    v1 = v2 = 0;
    data.clear();
    EXPECT_EQ(s.score.GetTerm(0, {"aLLegro"}, v1, v2, data), 2) << "another kind and letter case";
    EXPECT_EQ(v1, 7);
    EXPECT_EQ(v2, 120);
    EXPECT_EQ(data, "allegro");
    EXPECT_EQ(s.score.GetTerm(0, {"later"}, v1, v2, data), 0);
    EXPECT_EQ(s.score.GetTerm(0, {"later"}, v1, v2, data), 0);
    EXPECT_EQ(s.score.GetTerm(1, {"never"}, v1, v2, data), -3);
    EXPECT_EQ(asked, (std::vector<std::string>{"1 Allegro", "0 later", "0 later", "1 never"}));
    EXPECT_EQ(e.IndexOfTerm("later"), -1);
    EXPECT_EQ(e.IndexOfTerm("never"), -1);
    ASSERT_EQ(s.score.Terms().size(), 1u);

    // Read back, the score knows the term without a handler.
    const std::vector<uint8_t> bytes = SavedBytes(s.score);
    TQVScore copy;
    TQVMemoryStream stream(bytes);
    copy.LoadFromStream(stream);
    EXPECT_EQ(EditingOf(copy).IndexOfTerm("allegro"), 0);
    v1 = v2 = 0;
    EXPECT_EQ(copy.GetTerm(1, {"Allegro"}, v1, v2, data), 2);
    EXPECT_EQ(v2, 120);
    EXPECT_EQ(copy.GetTerm(1, {"Andante"}, v1, v2, data), 0) << "no handler";
}

// Played keys colour the notes at the follow position without an undo step
// and without Changed: red for a wrong pitch, green for a match, and a green
// note is never looked at again.
TEST(ScoreFollowing, NotesTurnRedOrGreen) {
    TSmallScore s(2);
    TQVNote* f = s.AddNote(0, 0, 128, 0x53); // F natural
    TQVNote* later = s.AddNote(0, 128, 256, 0x54);
    TQVNote* next = s.AddNote(1, 0, 128, 0x53);
    s.Layout();
    TQVEditing& e = s.Editing();
    const std::vector<uint8_t> before = SavedBytes(s.score);

    e.CheckFollowedNote(0, 0, 5, 3, {52}, 64); // F sharp
    EXPECT_EQ(f->Data().I32(NoteRec::HeadColor), Red);
    EXPECT_EQ(s.score.FLastDuration, 128);
    EXPECT_EQ(later->Data().I32(NoteRec::HeadColor), 0);
    EXPECT_EQ(next->Data().I32(NoteRec::HeadColor), 0);
    EXPECT_FALSE(s.score.Modified());
    EXPECT_EQ(s.score.GetUndoCount(), 0);
    EXPECT_NE(SavedBytes(s.score), before) << "the colour is the note's own";

    // The note corrected to F sharp.
    static_cast<TQVMark*>(CreateItem(itAccidental, f))->SetValue(AccidentalKind::Sharp);
    s.score.Relayout(0, -1, -1);
    ASSERT_EQ(f->GetAccidental(false), 1);
    e.CheckFollowedNote(0, 0, 5, 3, {50, 52}, 64); // the last code counts
    EXPECT_EQ(f->Data().I32(NoteRec::HeadColor), Green);

    // Green stays, whatever is played; the length is not taken again.
    s.score.FLastDuration = 0;
    e.CheckFollowedNote(0, 0, 5, 4, {}, 64);
    EXPECT_EQ(f->Data().I32(NoteRec::HeadColor), Green);
    EXPECT_EQ(s.score.FLastDuration, 0);

    // The accidental of a flat note counts down; a played natural misses it.
    static_cast<TQVMark*>(CreateItem(itAccidental, later))->SetValue(AccidentalKind::Flat);
    s.score.Relayout(0, -1, -1);
    e.CheckFollowedNote(0, 128, 5, 4, {}, 64);
    EXPECT_EQ(later->Data().I32(NoteRec::HeadColor), Red);
    EXPECT_EQ(s.score.FLastDuration, 256);
    later->Data().SetI32(NoteRec::HeadColor, 0);
    e.CheckFollowedNote(0, 128, 5, 4, {50}, 64);
    EXPECT_EQ(later->Data().I32(NoteRec::HeadColor), Green);

    // No measure there, no part at the cursor: nothing.
    e.CheckFollowedNote(7, 0, 5, 3, {}, 64);
    s.view.FCursorPart = 3;
    e.CheckFollowedNote(1, 0, 5, 3, {}, 64);
    EXPECT_EQ(next->Data().I32(NoteRec::HeadColor), 0);
    EXPECT_FALSE(s.score.Modified());
    EXPECT_EQ(s.score.GetUndoCount(), 0);
}

// The staff checked: the cursor's, the first of synchronized staves, and
// with two hands on a part of two staves the split point decides.
TEST(ScoreFollowing, TheStaffOfThePlayedKey) {
    struct Case {
        const char* name;
        int staves;
        bool twoHands, synchronized;
        int cursorStaff, octave, step;
        int coloured; // staff whose note is coloured; -1 none
    };
    const Case cases[] = {
        {"two hands, 4 x 12 + 6 = 54 below 60", 2, true, false, 0, 4, 6, 1},
        {"two hands, 5 x 12 + 0 = 60", 2, true, false, 1, 5, 0, 0},
        {"two hands with three staves: the cursor's", 3, true, false, 2, 4, 6, 2},
        {"one hand: the cursor's staff", 2, false, false, 1, 5, 0, 1},
        {"synchronized staves: the first", 2, false, true, 1, 4, 6, 0},
    };
    for (const Case& c : cases) {
        TSmallScore s(1, c.staves);
        std::vector<TQVNote*> notes;
        for (int staff = 0; staff < c.staves; ++staff)
            notes.push_back(s.AddNote(0, 0, 128, 0x50, staff));
        if (c.synchronized) s.part->Data().SetU8(PartRec::StaffFlags, 0x10);
        s.Layout();
        s.score.FTwoHands = c.twoHands;
        s.view.FRecordSplitPoint = 60;
        s.view.FCursorStaff = c.cursorStaff;
        s.Editing().CheckFollowedNote(0, 0, c.octave, c.step, {}, 64);
        for (int staff = 0; staff < c.staves; ++staff)
            EXPECT_EQ(notes[staff]->Data().I32(NoteRec::HeadColor) != 0, staff == c.coloured)
                << c.name << ", staff " << staff;
    }
}

namespace {

// Five columns; the part has measures 0 to 3 of quarters in the first of
// two voices, the second and third quarters of measure 1 tied.
struct TLyricScore : TSmallScore {
    TLyricScore() : TSmallScore(5) {
        new TQVVoice(part->GetStaff(0));
        delete Measure(4);
        FillQuarters();
        TQVMeasure* m1 = Measure(1);
        m1->GetItem(2)->Data().SetU8(NoteRec::Pitch, m1->GetItem(1)->Data().U8(NoteRec::Pitch));
        CreateItem(itLiga, m1->GetItem(1))->Data().SetU8(LigaRec::Flags, 0x10);
    }

    TQVLyric* Lyric(int measure, int tick, uint8_t verse, uint8_t voiceByte) {
        auto* lyric = static_cast<TQVLyric*>(CreateItem(itLyric, Measure(measure)));
        lyric->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(tick));
        lyric->Data().SetU8(LyricRec::VoiceCode, voiceByte);
        lyric->Data().SetU8(LyricRec::Verse, verse);
        lyric->Lines = {"la"};
        return lyric;
    }

    TQVLyric* Slot(bool next, int measure, int tick, TQVUndoRecord*& record, uint8_t verse,
                   uint8_t voiceByte) {
        return next ? Editing().GetNextLyricSlot(measure, tick, record, verse, voiceByte)
                    : Editing().GetPreviousLyricSlot(measure, tick, record, verse, voiceByte);
    }
};

} // namespace

// The slot at the next or previous note of a voice: found when a lyric of
// that verse and voice is there, else made in a kind-17 step that one undo
// takes back, measures made for it included.
TEST(LyricSlots, TheNextAndThePreviousNote) {
    struct Case {
        const char* name;
        bool next;
        int measure, tick;
        uint8_t verse, voiceByte;
        int slotMeasure, slotTick; // slotMeasure -1: no slot
        int existingVerse;         // a lyric already at the slot; -1 none
    };
    const Case cases[] = {
        {"next note of the measure", true, 0, 128, 0, 0, 0, 256, -1},
        {"next from a tick between notes", true, 0, 200, 2, 0, 0, 256, -1},
        {"next after the last note: the next measure", true, 0, 384, 0, 0, 1, 0, -1},
        {"next after the part's last note: a new measure", true, 3, 384, 0, 0, 4, 0, -1},
        {"next past the piece's last column: none", true, 4, 0, 0, 0, -1, 0, -1},
        {"previous at a tick no lyric holds: none", false, 2, 70000, 0, 1, -1, 0, -1},
        {"next of a measure far past the end: none", true, 2147483647, 0, 0, 0, -1, 0, -1},
        {"next note ends a tie: the next measure", true, 1, 128, 0, 0, 2, 0, -1},
        {"next in a voice without notes", true, 0, 0, 0, 1, 1, 0, -1},
        {"previous note of the measure", false, 0, 256, 0, 0, 0, 128, -1},
        {"previous from the first note of measure 3", false, 3, 0, 0, 0, 2, 384, -1},
        {"previous from the first note of measure 0", false, 0, 0, 0, 0, -1, 0, -1},
        {"previous in a voice without notes: Tick in the measure before", false, 2, 200, 0, 1, 1, 200, -1},
        {"a lyric of the verse is there: taken", true, 0, 128, 0, 0, 0, 256, 0},
        {"a lyric of another verse is there", true, 0, 128, 0, 0, 0, 256, 1},
    };
    for (const Case& c : cases) {
        TLyricScore s;
        TQVLyric* existing = c.existingVerse >= 0 ? s.Lyric(c.slotMeasure, c.slotTick,
                                                            static_cast<uint8_t>(c.existingVerse), 0)
                                                  : nullptr;
        s.Layout();
        const std::vector<uint8_t> before = SavedBytes(s.score);
        TQVUndoRecord* record = nullptr;
        TQVLyric* lyric = s.Slot(c.next, c.measure, c.tick, record, c.verse, c.voiceByte);
        const bool made = c.slotMeasure >= 0 && c.existingVerse != c.verse;
        if (c.slotMeasure < 0) {
            EXPECT_EQ(lyric, nullptr) << c.name;
        } else {
            ASSERT_NE(lyric, nullptr) << c.name;
            ASSERT_LT(c.slotMeasure, s.part->GetMeasureCount()) << c.name;
            EXPECT_EQ(lyric->Owner(), s.Measure(c.slotMeasure)) << c.name;
            EXPECT_EQ(lyric->ItemType(), itLyric) << c.name;
            EXPECT_EQ(lyric->Data().U16(LyricRec::Position), c.slotTick) << c.name;
            EXPECT_EQ(lyric->Data().U8(LyricRec::VoiceCode), c.voiceByte) << c.name;
            EXPECT_EQ(lyric->Data().U8(LyricRec::Verse), c.verse) << c.name;
            if (made) {
                EXPECT_NE(lyric, existing) << c.name;
                EXPECT_EQ(lyric->Lines, std::vector<std::string>{""}) << c.name;
            } else {
                EXPECT_EQ(lyric, existing) << c.name;
            }
        }
        EXPECT_EQ(s.score.GetUndoCount(), made ? 1 : 0) << c.name;
        EXPECT_EQ(s.score.Modified(), made) << c.name;
        if (!made) {
            EXPECT_EQ(record, nullptr) << c.name;
            EXPECT_EQ(SavedBytes(s.score), before) << c.name;
            continue;
        }
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record, s.score.GetUndoRecord(0)) << c.name;
        EXPECT_EQ(record->Kind, UndoKind::Erase) << c.name;
        s.score.Undo(1);
        EXPECT_EQ(s.part->GetMeasureCount(), 4) << c.name;
        EXPECT_EQ(SavedBytes(s.score), before) << c.name;
    }
}

// The new lyric stands before the first note after its tick, under the
// placement key of the cursor's voice.
TEST(LyricSlots, TheNewLyricGoesInTimeOrder) {
    TLyricScore s;
    s.Layout();
    TQVUndoRecord* record = nullptr;
    TQVLyric* lyric = s.Editing().GetNextLyricSlot(0, 128, record, 0, 0);
    ASSERT_NE(lyric, nullptr);
    TQVMeasure* m0 = s.Measure(0);
    const TQVItem* after = m0->GetItem(m0->IndexOfItem(lyric) + 1);
    ASSERT_EQ(after->ItemType(), itNote);
    EXPECT_EQ(after->Data().U16(NoteRec::Position), 384);
    EXPECT_EQ(lyric->VoiceRef.VoiceId, s.part->GetStaff(0)->GetVoice(0)->VoiceId());
}

// Slot calls that share the caller's record make one undo step and save each
// measure once; one undo takes every slot back.
TEST(LyricSlots, TwoCallsWithOneRecord) {
    TLyricScore s;
    s.Layout();
    const std::vector<uint8_t> before = SavedBytes(s.score);
    TQVEditing& e = s.Editing();
    TQVUndoRecord* record = nullptr;
    TQVLyric* first = e.GetNextLyricSlot(0, 0, record, 0, 0);
    TQVLyric* second = e.GetNextLyricSlot(0, 128, record, 0, 0);
    TQVLyric* third = e.GetNextLyricSlot(0, 384, record, 0, 0);
    TQVLyric* fourth = e.GetPreviousLyricSlot(1, 0, record, 1, 0);
    TQVLyric* made = e.GetNextLyricSlot(3, 384, record, 0, 0);
    TQVLyric* again = e.GetNextLyricSlot(3, 384, record, 0, 0);
    for (TQVLyric* lyric : {first, second, third, fourth, made})
        ASSERT_NE(lyric, nullptr);
    EXPECT_EQ(again, made);
    EXPECT_EQ(first->Owner(), s.Measure(0));
    EXPECT_EQ(third->Owner(), s.Measure(1));
    EXPECT_EQ(fourth->Owner(), s.Measure(0));
    EXPECT_EQ(made->Owner(), s.Measure(4));
    ASSERT_EQ(s.score.GetUndoCount(), 1);
    EXPECT_EQ(record, s.score.GetUndoRecord(0));
    EXPECT_EQ(record->Count, 2) << "measures 0 and 1 saved once each";
    EXPECT_EQ(record->ChangeCount, 1) << "measure 4 made";
    s.score.Undo(1);
    EXPECT_EQ(s.part->GetMeasureCount(), 4);
    EXPECT_EQ(SavedBytes(s.score), before);
}

// On a protected score, without a part at the cursor or without a window no
// slot is found or made.
TEST(LyricSlots, RefusedOnAProtectedScoreAndWithoutAWindow) {
    TLyricScore s;
    s.Lyric(0, 256, 0, 0);
    s.Layout();
    s.score.SetProtected(true);
    s.score.SetModified(false);
    const std::vector<uint8_t> before = SavedBytes(s.score);
    TQVUndoRecord* record = nullptr;
    for (bool next : {true, false}) {
        EXPECT_EQ(s.Slot(next, 0, next ? 128 : 384, record, 0, 0), nullptr) << "a lyric is there";
        EXPECT_EQ(s.Slot(next, 3, next ? 384 : 256, record, 0, 0), nullptr);
    }
    EXPECT_EQ(SavedBytes(s.score), before);
    s.score.SetProtected(false);
    s.score.SetModified(false);
    const std::vector<uint8_t> open = SavedBytes(s.score);
    s.view.FCursorPart = 1;
    for (bool next : {true, false})
        EXPECT_EQ(s.Slot(next, 3, next ? 384 : 256, record, 0, 0), nullptr);
    s.view.FCursorPart = 0;
    s.view.SetScore(nullptr);
    for (bool next : {true, false})
        EXPECT_EQ(s.Slot(next, 3, next ? 384 : 256, record, 0, 0), nullptr);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(s.score.GetUndoCount(), 0);
    EXPECT_FALSE(s.score.Modified());
    EXPECT_EQ(s.part->GetMeasureCount(), 4);
    EXPECT_EQ(SavedBytes(s.score), open);
}
