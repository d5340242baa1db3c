// Column marks at the cursor and the re-barring a new time signature brings:
// notes split and tied at the new bar lines, tuplets moved whole, rests made
// anew, the run ending at the next time signature; repeat signs and the
// other cycling marks, the marks at the measure's last tick. Each insertion
// is one undo step that gives back the saved score.
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/undo.h"
#include "model/voice.h"
#include "platform/base/streams.h"
#include "services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace qv;

namespace {

constexpr uint16_t FourFour = (4 << 8) | 4;
constexpr uint16_t ThreeFour = (3 << 8) | 4;

// One piece of Parts parts of one staff and voice, Measures 4/4 measures
// with a treble clef, laid out and shown in a view.
struct ColumnScore {
    qvtest::TInstalledServices services;
    TQVScore score;
    TQVScoreView view;
    TQVPiece* piece = nullptr;

    explicit ColumnScore(int measures = 3, int parts = 1) {
        piece = new TQVPiece(&score);
        for (int p = 0; p < parts; ++p) {
            auto* part = new TQVPart(piece);
            (new TQVStaff(part))->AddNewVoice();
            part->EnsureMeasure(measures - 1);
            score.InitDefaultClef(CreateItem(itClef, part->GetMeasure(0)));
        }
        piece->EnsureColumn(measures - 1);
        AddTimeSignature(0, FourFour);
        view.SetScore(&score);
        Relayout();
    }

    void Relayout() { score.Relayout(0, -1, -1); }
    TQVPart* Part(int part = 0) const { return piece->GetPart(part); }
    TQVMeasure* Measure(int index, int part = 0) const { return Part(part)->GetMeasure(index); }
    TQVEditing& Editing() { return EditingOf(score); }

    TQVMark* AddTimeSignature(int column, uint16_t word, int tick = 0) {
        auto* mark = static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(column)));
        mark->SetValueWord(word);
        mark->SetPosition(static_cast<uint16_t>(tick));
        return mark;
    }

    TQVVoiceRef Key(int part = 0) const {
        TQVVoiceRef ref;
        ref.PartIndex = static_cast<uint8_t>(part);
        ref.VoiceId = static_cast<uint16_t>(Part(part)->GetStaff(0)->GetVoice(0)->VoiceId());
        return ref;
    }

    // A note (or rest, pitch -1) appended to a measure; Length 0: the duration.
    TQVItem* Add(int measure, int tick, int duration, int pitch = 0x50, int length = 0, int part = 0) {
        TQVItem* item = CreateItem(pitch < 0 ? itRest : itNote, Measure(measure, part));
        TQVRecord& r = item->Data();
        const uint16_t played = static_cast<uint16_t>(length > 0 ? length : duration);
        if (pitch < 0) {
            r.SetU16(RestRec::Position, static_cast<uint16_t>(tick));
            r.SetU16(RestRec::Duration, static_cast<uint16_t>(duration));
            r.SetU16(RestRec::Length, played);
        } else {
            r.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
            r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
            r.SetU16(NoteRec::Length, played);
            r.SetU8(NoteRec::Pitch, static_cast<uint8_t>(pitch));
        }
        item->VoiceRef = Key(part);
        return item;
    }

    void Cursor(int column, int tick) {
        view.FCursorMeasure = column;
        view.FCursorTick = tick;
        view.FMouseColumnEdge = -1;
    }

    TQVMark* Insert(uint8_t type, uint16_t data = 0, uint8_t flags = 0, uint8_t value = 0) {
        TQVPresentation presentation;
        return Editing().InsertColumnMark(presentation, type, value, data, flags, "", 0);
    }

    std::vector<uint8_t> Bytes() {
        TQVMemoryStream s;
        score.SaveToStream(s);
        return s.Data();
    }

    // "n0/128 n128/256~ r384/128" of the timed items of a measure in list
    // order: notes n (dotted: the length stands for it; tied on: ~) and
    // rests r with their tick and length.
    std::string Timeline(int measure, int part = 0) const {
        std::string text;
        for (const TQVItem* item : Measure(measure, part)->Items()) {
            if (!MeasureItem::IsTimed(item)) continue;
            if (!text.empty()) text += " ";
            text += (item->ItemType() == itRest ? "r" : "n") + std::to_string(MeasureItem::StartOf(item)) +
                    "/" + std::to_string(MeasureItem::LengthOf(item));
            if (const auto* note = dynamic_cast<const TQVNote*>(item))
                for (int c = 0; c < note->GetChildCount(); ++c)
                    if (note->GetChild(c)->ItemType() == itLiga) text += "~";
        }
        return text;
    }

    // The notes only.
    std::string Notes(int measure, int part = 0) const {
        std::string text;
        for (const TQVItem* item : Measure(measure, part)->Items()) {
            if (!IsNoteType(item->ItemType())) continue;
            if (!text.empty()) text += " ";
            text += std::to_string(MeasureItem::StartOf(item)) + "/" +
                    std::to_string(MeasureItem::LengthOf(item));
            for (int c = 0; c < static_cast<const TQVNote*>(item)->GetChildCount(); ++c)
                if (static_cast<const TQVNote*>(item)->GetChild(c)->ItemType() == itLiga) text += "~";
        }
        return text;
    }

    // "155@0 156@511" of the column marks of a column in list order.
    std::string ColumnMarks(int column) const {
        std::string text;
        for (const TQVItem* item : piece->GetColumn(column)->Items()) {
            if (!text.empty()) text += " ";
            text += std::to_string(item->ItemType()) + "@" + std::to_string(MeasureItem::StartOf(item));
        }
        return text;
    }

    // Whether the rests and notes of a measure fill it exactly once to
    // Length: nothing overlaps, nothing is missing, nothing runs past it.
    bool FilledTo(int measure, int length, int part = 0) const {
        std::map<int, int> spans; // start -> end of the timed items (chords counted once)
        for (const TQVItem* item : Measure(measure, part)->Items())
            if (MeasureItem::IsTimed(item))
                spans[MeasureItem::StartOf(item)] =
                    std::max(spans[MeasureItem::StartOf(item)], MeasureItem::EndOf(item));
        int at = 0;
        for (const auto& [start, end] : spans) {
            if (start != at) return false;
            at = end;
        }
        return at == length;
    }
};

// Where two saved scores differ: "" when they do not.
std::string Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a == b) return "";
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return "differ at byte " + std::to_string(i) + " of " + std::to_string(a.size()) + " and " +
           std::to_string(b.size());
}

// Runs one insertion as one undo step: undoing it gives back the saved
// score, redoing it the edited one.
void ExpectOneStep(ColumnScore& s, const std::function<void()>& edit, const std::string& name) {
    const std::vector<uint8_t> before = s.Bytes();
    const int records = s.score.GetUndoCount();
    edit();
    const std::vector<uint8_t> after = s.Bytes();
    EXPECT_NE(after, before) << name << ": the edit changed nothing";
    ASSERT_EQ(s.score.GetUndoCount(), records + 1) << name;
    EXPECT_EQ(s.score.GetUndoRecord(records)->Kind, UndoKind::InsertMark) << name;
    s.score.Undo(1);
    EXPECT_EQ(Difference(s.Bytes(), before), "") << name << ": undo";
    s.score.Redo(1);
    EXPECT_EQ(Difference(s.Bytes(), after), "") << name << ": redo";
}

} // namespace

// 4/4 to 3/4 from the first column: the half note on beat 3 becomes two tied
// quarters across the new bar line, a whole note two tied halves; both parts
// are laid out again, every new measure holds new rests only; the old rests
// are gone, the time of the three old measures fills four new ones.
TEST(ColumnMarks, RebarsFourFourToThreeFour) {
    ColumnScore s(3, 2);
    for (int part = 0; part < 2; ++part) {
        s.Add(0, 0, 128, 0x50, 0, part);
        s.Add(0, 128, 128, 0x51, 0, part);
        s.Add(0, 256, 256, 0x52, 0, part);
        s.Add(1, 0, 512, 0x53, 0, part);
        s.Add(2, 0, 512, -1, 0, part); // a whole rest
    }
    s.Relayout();
    s.Cursor(0, 0);
    TQVMark* mark = nullptr;
    ExpectOneStep(
        s, [&] { mark = s.Insert(itTimeSignature, ThreeFour); }, "3/4");
    mark = dynamic_cast<TQVMark*>(s.piece->GetColumn(0)->GetItem(0));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->ValueWord(), ThreeFour);
    EXPECT_EQ(s.ColumnMarks(0), "4@0") << "the time signature there is changed, not doubled";
    ASSERT_EQ(s.piece->GetColumnCount(), 4);
    for (int part = 0; part < 2; ++part) {
        ASSERT_EQ(s.Part(part)->GetMeasureCount(), 4) << part;
        EXPECT_EQ(s.Notes(0, part), "0/128 128/128 256/128~") << part;
        EXPECT_EQ(s.Notes(1, part), "0/128 128/256~") << part;
        EXPECT_EQ(s.Notes(2, part), "0/256") << part;
        EXPECT_EQ(s.Notes(3, part), "") << part;
        for (int m = 0; m < 4; ++m) {
            EXPECT_TRUE(s.FilledTo(m, 384, part)) << part << " " << m << ": " << s.Timeline(m, part);
            EXPECT_EQ(s.Measure(m, part)->Index(), m);
        }
        // The clef stays at the start of the first measure.
        EXPECT_EQ(s.Measure(0, part)->GetItem(0)->ItemType(), itClef);
    }
    // The piece is laid out in the new measures.
    EXPECT_EQ(s.piece->GetColumnLayout(1)->Length, 384);
}

// A triplet on the third beat ends on the new bar line: it moves into the
// first new measure whole, its notes untouched; the quarter after it opens
// the second measure.
TEST(ColumnMarks, TupletEndingOnTheNewBarLineMovesWhole) {
    ColumnScore s(2);
    s.Add(0, 0, 256);
    auto* tuplet = static_cast<TQVMark*>(CreateItem(itTuplet, s.Measure(0)));
    tuplet->SetValue(3);
    tuplet->SetValueWord(64);
    tuplet->SetPosition(256);
    tuplet->CalcTupletSlots();
    tuplet->VoiceRef = s.Key();
    s.Add(0, 256, 64, 0x50, 43);
    s.Add(0, 299, 64, 0x51, 42);
    s.Add(0, 341, 64, 0x52, 43);
    s.Add(0, 384, 128);
    s.Relayout();
    s.Cursor(0, 0);
    ExpectOneStep(
        s, [&] { s.Insert(itTimeSignature, ThreeFour); }, "3/4");
    EXPECT_EQ(s.Notes(0), "0/256 256/43 299/42 341/43");
    EXPECT_EQ(s.Notes(1), "0/128");
    const auto& items = s.Measure(0)->Items();
    const auto found = std::find_if(items.begin(), items.end(),
                                    [](const TQVItem* item) { return item->ItemType() == itTuplet; });
    ASSERT_NE(found, items.end());
    EXPECT_EQ(MeasureItem::StartOf(*found), 256);
    for (const TQVItem* item : items)
        if (IsNoteType(item->ItemType())) {
            EXPECT_EQ(MeasureItem::DurationOf(item), MeasureItem::StartOf(item) < 256 ? 256 : 64);
        }
}

// The run stops at the next column with a time signature; that column and
// the ones after keep their measures. Ending on a new bar line adds no
// empty measure; ending inside one fills the last new measure with rests.
TEST(ColumnMarks, RunStopsAtTheNextTimeSignature) {
    struct Case {
        const char* name;
        int measures;  // of 4/4
        int stop;      // the column holding the next time signature
        int newBefore; // new 3/4 measures before it
    };
    const Case cases[] = {
        {"three measures of 4/4 are four of 3/4", 5, 3, 4},
        {"two measures of 4/4 end inside the third 3/4", 4, 2, 3},
    };
    for (const Case& c : cases) {
        ColumnScore s(c.measures);
        s.AddTimeSignature(c.stop, FourFour);
        s.Add(c.stop, 0, 512, 0x55);
        s.Add(c.stop - 1, 384, 128, 0x54);
        s.Relayout();
        s.Cursor(0, 0);
        ExpectOneStep(
            s, [&] { s.Insert(itTimeSignature, ThreeFour); }, c.name);
        const int moved = c.measures + c.newBefore - c.stop;
        ASSERT_EQ(s.Part()->GetMeasureCount(), moved) << c.name;
        ASSERT_EQ(s.piece->GetColumnCount(), moved) << c.name;
        EXPECT_EQ(s.ColumnMarks(c.newBefore), "4@0") << c.name;
        EXPECT_EQ(s.Notes(c.newBefore), "0/512") << c.name;
        EXPECT_EQ(s.Notes(c.newBefore - 1), c.stop * 512 % 384 == 0 ? "256/128" : "128/128") << c.name;
        for (int m = 0; m < c.newBefore; ++m)
            EXPECT_TRUE(s.FilledTo(m, 384)) << c.name << " " << m << ": " << s.Timeline(m);
    }
}

// The same measure length again re-bars nothing (a taken mark changes its
// word only), and a word without beats or note value is stored without
// re-barring anything.
TEST(ColumnMarks, NoRebarringForTheSameLengthOrAnEmptyWord) {
    struct Case {
        const char* name;
        uint16_t word;
        uint8_t flags;
    };
    const Case cases[] = {
        {"6/8 over 3/4 with cycling", (6 << 8) | 8, 0x40},
        {"3/4 again without cycling", ThreeFour, 0},
        {"no note value", 3 << 8, 0x40},
        {"no beats", 4, 0x40},
        {"nothing at all", 0, 0},
    };
    for (const Case& c : cases) {
        ColumnScore s(3);
        s.Add(0, 256, 256);
        s.Cursor(0, 0);
        s.Insert(itTimeSignature, ThreeFour, 0x40);
        s.Relayout();
        const std::string first = s.Timeline(0);
        const std::string second = s.Timeline(1);
        ASSERT_EQ(s.Part()->GetMeasureCount(), 4);
        ExpectOneStep(
            s, [&] { s.Insert(itTimeSignature, c.word, c.flags); }, c.name);
        EXPECT_EQ(s.Part()->GetMeasureCount(), 4) << c.name;
        EXPECT_EQ(s.Timeline(0), first) << c.name;
        EXPECT_EQ(s.Timeline(1), second) << c.name;
        EXPECT_EQ(s.ColumnMarks(0), "4@0") << c.name;
        EXPECT_EQ(static_cast<TQVMark*>(s.piece->GetColumn(0)->GetItem(0))->ValueWord(), c.word) << c.name;
    }
}

// A time signature inside a measure re-bars from the next column on; its
// own measure keeps its notes.
TEST(ColumnMarks, TimeSignatureInsideAMeasureRebarsFromTheNextColumn) {
    ColumnScore s(3);
    s.Add(0, 0, 512);
    s.Add(1, 0, 512, 0x52);
    s.Relayout();
    s.Cursor(0, 256);
    ExpectOneStep(
        s, [&] { s.Insert(itTimeSignature, ThreeFour); }, "3/4 at 256");
    EXPECT_EQ(s.ColumnMarks(0), "4@0 4@256");
    EXPECT_EQ(s.Notes(0), "0/512");
    ASSERT_EQ(s.Part()->GetMeasureCount(), 4);
    EXPECT_EQ(s.Notes(1), "0/256~ 256/128~");
    EXPECT_EQ(s.Notes(2), "0/128");
    EXPECT_EQ(s.Notes(3), "");
    for (int m = 1; m < 4; ++m)
        EXPECT_TRUE(s.FilledTo(m, 384)) << m << ": " << s.Timeline(m);
}

// A repeat sign inserted with cycling four times into an empty column: an
// open repeat, a close repeat, a close and an open repeat, an open repeat.
TEST(ColumnMarks, RepeatSignsCycle) {
    ColumnScore s(3);
    s.Cursor(1, 0);
    for (const char* expected : {"155@0", "156@511", "156@511 155@0", "155@0"}) {
        ExpectOneStep(
            s, [&] { s.Insert(itRepeatStart, 0, 0x40); }, expected);
        EXPECT_EQ(s.ColumnMarks(1), expected);
        s.Relayout();
    }
}

// The navigation and end marks go to the last tick of the cursor's column
// in the score view; the other marks stay at the cursor.
TEST(ColumnMarks, EndMarksGoToTheLastTick) {
    struct Case {
        uint8_t type;
        uint8_t value;
        int tick;
    };
    const Case cases[] = {
        {itDaCapo, 0, 511},      {itDalSegno, 0, 511}, {itRepeatEnd, 0, 511}, {itSectionEnd, 0, 511},
        {itPieceEnd, 0, 511},    {itCoda, 3, 511},     {itCoda, 2, 128},      {itSegno, 0, 128},
        {itRepeatStart, 0, 128}, {itTempo, 0, 128},
    };
    for (const Case& c : cases) {
        ColumnScore s(3);
        s.Cursor(1, 128);
        const std::string name = std::to_string(c.type) + " value " + std::to_string(c.value);
        ExpectOneStep(
            s, [&] { s.Insert(c.type, 0, 0, c.value); }, name);
        EXPECT_EQ(s.ColumnMarks(1), std::to_string(c.type) + "@" + std::to_string(c.tick)) << name;
        EXPECT_EQ(s.piece->GetColumn(1)->GetItem(0)->Data().U8(MarkRec::Value), c.value) << name;
    }
}

// In the part view the end marks of a column that starts a multi-measure
// rest go to the rest's last column; a column that starts none keeps them,
// as in the score view.
TEST(ColumnMarks, PartViewEndMarksFollowMultiMeasureRests) {
    ColumnScore s(8);
    s.score.PartViewNavigation = true;
    auto* rest = static_cast<TQVMark*>(CreateItem(itMultiRest, s.Measure(2)));
    rest->SetValueWord(3);
    s.score.SetViewStyle(TQVViewStyle::vsPart);
    s.Relayout();
    ASSERT_TRUE(s.piece->GetColumnLayout(4)->Merged);
    ASSERT_FALSE(s.piece->GetColumnLayout(5)->Merged);
    struct Case {
        const char* name;
        uint8_t type;
        int cursor;
        int column;
    };
    const Case cases[] = {
        {"repeat close on the rest", itRepeatEnd, 2, 4},
        {"D.C. on the rest", itDaCapo, 2, 4},
        {"repeat open stays", itRepeatStart, 2, 2},
        {"repeat close off any rest", itRepeatEnd, 6, 6},
    };
    for (const Case& c : cases) {
        s.Cursor(c.cursor, 0);
        ExpectOneStep(
            s, [&] { s.Insert(c.type); }, c.name);
        EXPECT_EQ(s.piece->GetColumn(c.column)->GetItemCount(), 1) << c.name;
        s.score.Undo(1);
        s.Relayout();
    }
}

// A time signature on the bar line under the mouse ends the measure before
// it: the mark stands at that measure's last tick, the piece is re-barred
// from the next column on.
TEST(ColumnMarks, TimeSignatureOnTheBarLineUnderTheMouse) {
    ColumnScore s(3);
    s.Add(1, 0, 512);
    s.Add(2, 0, 512, 0x52);
    s.Relayout();
    s.Cursor(2, 128);
    s.view.FMouseColumnEdge = 0;
    ExpectOneStep(
        s, [&] { s.Insert(itTimeSignature, ThreeFour); }, "3/4 on the first bar line");
    EXPECT_EQ(s.ColumnMarks(0), "4@0 4@511");
    EXPECT_EQ(s.ColumnMarks(2), "");
    ASSERT_EQ(s.Part()->GetMeasureCount(), 4);
    EXPECT_EQ(s.Notes(1), "0/256~ 256/128~");
    EXPECT_EQ(s.Notes(2), "0/128 128/256~");
    EXPECT_EQ(s.Notes(3), "0/256");
}

// A multi-measure rest clears the cursor's column in every part: notes,
// rests, timed marks and tuplets go, clefs stay.
TEST(ColumnMarks, MultiMeasureRestClearsTheColumn) {
    ColumnScore s(3, 2);
    for (int part = 0; part < 2; ++part) {
        s.Add(0, 0, 256, 0x50, 0, part);
        s.Add(0, 256, 256, -1, 0, part);
        auto* tuplet = static_cast<TQVMark*>(CreateItem(itTuplet, s.Measure(0, part)));
        tuplet->SetValue(3);
        tuplet->SetValueWord(64);
    }
    s.Relayout();
    s.Cursor(0, 0);
    ExpectOneStep(
        s, [&] { s.Insert(itMultiRest, 4); }, "rest of four measures");
    EXPECT_EQ(s.ColumnMarks(0), "4@0 42@0");
    for (int part = 0; part < 2; ++part) {
        ASSERT_EQ(s.Measure(0, part)->GetItemCount(), 1) << part;
        EXPECT_EQ(s.Measure(0, part)->GetItem(0)->ItemType(), itClef) << part;
    }
}
