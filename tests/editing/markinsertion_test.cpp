// Mark insertion at the cursor: reuse and cycling of the marks already
// there, the marks placed at the measure's end or at tick 0, timed voice
// marks, measure repeats and tuplets in the voice, key signatures with the
// key change modes, auxiliary notes and bends; each step undone once gives
// back the saved score.
#include "model/bend.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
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
#include "model/voice.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "services.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qv;

namespace {

// One piece with one part of one staff (of one or two voices) and three 4/4
// measures with a treble clef, laid out and shown in a view.
struct MarkScore {
    qvtest::TInstalledServices services;
    TQVScore score;
    TQVScoreView view;
    TQVPiece* piece = nullptr;
    TQVPart* part = nullptr;

    explicit MarkScore(int voices = 1, int measures = 3) {
        piece = new TQVPiece(&score);
        part = new TQVPart(piece);
        auto* staff = new TQVStaff(part);
        while (staff->GetVoiceCount() < voices)
            staff->AddNewVoice();
        part->EnsureMeasure(measures - 1);
        piece->EnsureColumn(measures - 1);
        auto* time = static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)));
        time->SetValueWord((4 << 8) | 4);
        score.InitDefaultClef(CreateItem(itClef, Measure(0)));
        view.SetScore(&score);
        Relayout();
    }

    void Relayout() { score.Relayout(0, -1, -1); }
    TQVMeasure* Measure(int index) const { return part->GetMeasure(index); }
    TQVEditing& Editing() { return EditingOf(score); }

    TQVVoiceRef Key(int voice = 0) const {
        TQVVoiceRef ref;
        ref.VoiceIndex = static_cast<uint8_t>(voice);
        ref.VoiceId = static_cast<uint16_t>(part->GetStaff(0)->GetVoice(voice)->VoiceId());
        return ref;
    }

    // A note (or rest, pitch -1) of a voice, appended to the measure.
    TQVItem* Add(int measure, int tick, int duration, int pitch = 0x50, int voice = 0) {
        TQVItem* item = CreateItem(pitch < 0 ? itRest : itNote, Measure(measure));
        TQVRecord& r = item->Data();
        if (pitch < 0) {
            r.SetU16(RestRec::Position, static_cast<uint16_t>(tick));
            r.SetU16(RestRec::Duration, static_cast<uint16_t>(duration));
            r.SetU16(RestRec::Length, static_cast<uint16_t>(duration));
            r.SetU8(RestRec::VoiceCode, static_cast<uint8_t>(voice));
        } else {
            r.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
            r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
            r.SetU16(NoteRec::Length, static_cast<uint16_t>(duration));
            r.SetU8(NoteRec::Pitch, static_cast<uint8_t>(pitch));
            r.SetU8(NoteRec::VoiceCode, static_cast<uint8_t>(voice));
        }
        item->VoiceRef = Key(voice);
        return item;
    }

    void Cursor(int measure, int tick, int voice = 0) {
        view.FCursorMeasure = measure;
        view.FCursorTick = tick;
        view.FCursorVoice = voice;
    }

    TQVMark* Insert(uint8_t type, int value, uint8_t flags = 0, uint16_t data = 0, uint8_t base = 0) {
        TQVPresentation presentation;
        return Editing().InsertMark(presentation, type, static_cast<uint8_t>(value), data, flags, "", base);
    }

    std::vector<TQVMark*> Marks(int measure, uint8_t type) const {
        std::vector<TQVMark*> marks;
        for (TQVItem* item : Measure(measure)->Items())
            if (item->ItemType() == type) marks.push_back(static_cast<TQVMark*>(item));
        return marks;
    }

    std::vector<uint8_t> Bytes() {
        TQVMemoryStream s;
        score.SaveToStream(s);
        return s.Data();
    }

    // "n0/128 r128/128 ..." of the timed items of a measure (notes n, rests
    // r, timed voice marks b) in list order.
    std::string Timeline(int measure) const {
        std::string text;
        for (const TQVItem* item : Measure(measure)->Items()) {
            if (!MeasureItem::IsTimed(item)) continue;
            if (!text.empty()) text += " ";
            const uint8_t t = item->ItemType();
            text += (t == itRest         ? "r"
                     : t == itBeatRepeat ? "b"
                                         : "n") +
                    std::to_string(MeasureItem::StartOf(item)) + "/" +
                    std::to_string(MeasureItem::LengthOf(item));
        }
        return text;
    }
};

// Where two saved scores differ: "" when they do not.
std::string MarkInsertionDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a == b) return "";
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    std::string around;
    for (size_t k = i >= 24 ? i - 24 : 0; k < i + 24 && k < a.size() && k < b.size(); ++k)
        around += std::to_string(a[k]) + "/" + std::to_string(b[k]) + " ";
    return "differ at byte " + std::to_string(i) + " of " + std::to_string(a.size()) + " and " +
           std::to_string(b.size()) + ": " + around;
}

// Runs one edit as one undo step: undoing it gives back the saved score,
// redoing it the edited one. Changes: the edit changes the saved score.
void MarkInsertionExpectOneStep(MarkScore& s, const std::function<void()>& edit, const std::string& name,
                   bool changes = true) {
    const std::vector<uint8_t> before = s.Bytes();
    const int records = s.score.GetUndoCount();
    edit();
    const std::vector<uint8_t> after = s.Bytes();
    if (changes) {
        EXPECT_NE(after, before) << name << ": the edit changed nothing";
    }
    ASSERT_EQ(s.score.GetUndoCount(), records + 1) << name;
    EXPECT_EQ(s.score.GetUndoRecord(records)->Kind, UndoKind::InsertMark) << name;
    s.score.Undo(1);
    EXPECT_EQ(MarkInsertionDifference(s.Bytes(), before), "") << name << ": undo";
    s.score.Redo(1);
    EXPECT_EQ(MarkInsertionDifference(s.Bytes(), after), "") << name << ": redo";
}

// Runs an edit that must change nothing: no record, the score and its
// modified flag as they were.
void MarkInsertionExpectNoStep(MarkScore& s, const std::function<void()>& edit, const std::string& name) {
    s.score.SetModified(false);
    const std::vector<uint8_t> before = s.Bytes();
    const int records = s.score.GetUndoCount();
    edit();
    EXPECT_EQ(MarkInsertionDifference(s.Bytes(), before), "") << name;
    EXPECT_EQ(s.score.GetUndoCount(), records) << name;
    EXPECT_FALSE(s.score.Modified()) << name;
}

} // namespace

// The reuse table: an existing mark of the type at the cursor is changed
// (its value stepping through the cycle) or a new mark is made.
TEST(InsertMark, ReusesAndCyclesTheMarkAtTheCursor) {
    struct Case {
        const char* name;
        uint8_t type;
        uint8_t flags;
        int existing; // the value of the mark already there
        int value;    // the value inserted
        int expected; // the value of the changed mark; -1: a new mark is made
    };
    const Case cases[] = {
        {"hairpin toggles", itDynamic, 0x40, 50, 50, 51},
        {"hairpin back", itDynamic, 0x40, 51, 51, 50},
        {"other hairpin: new mark", itDynamic, 0x40, 51, 50, -1},
        {"dynamic 6 to 5", itDynamic, 0x40, 6, 6, 5},
        {"dynamic 5 to 7", itDynamic, 0x40, 5, 6, 7},
        {"dynamic 8 to 6", itDynamic, 0x40, 8, 6, 6},
        {"dynamic 4 to 6", itDynamic, 0x40, 4, 6, 6},
        {"dynamic 11 to 9", itDynamic, 0x40, 11, 11, 9},
        {"dynamic 10 to 11", itDynamic, 0x40, 10, 11, 11},
        {"dynamic 12 to 13", itDynamic, 0x40, 12, 12, 13},
        {"dynamic 0 to 3", itDynamic, 0x40, 0, 0, 3},
        {"dynamic 2 to 0", itDynamic, 0x40, 2, 0, 0},
        {"dynamic 6 to 4", itDynamic, 0x40, 6, 0, 4},
        {"dynamic 4 to 0", itDynamic, 0x40, 4, 0, 0},
        {"dynamic outside its cycle", itDynamic, 0x40, 9, 6, -1},
        {"dynamic of another value", itDynamic, 0x40, 3, 20, -1},
        {"dynamic without cycling", itDynamic, 0x00, 6, 6, -1},
        {"arpeggio 2 to 0", itArpeggio, 0x40, 2, 0, 0},
        {"vibrato 0 to 1", itVibrato, 0x40, 0, 0, 1},
        {"arpeggio takes the value without cycling", itArpeggio, 0x00, 2, 1, 1},
        {"trill 4 to 1", itTrill, 0x40, 4, 1, 1},
        {"trill 2 to 3", itTrill, 0x40, 2, 1, 3},
        {"mordent 3 to 0", itMordent, 0x40, 3, 0, 0},
        {"octave line 1 to 2", itOctaveLine, 0x40, 1, 0, 2},
        {"fermata 1 to 5", itFermata, 0x40, 1, 0, 5},
        {"fermata 7 to 8", itFermata, 0x40, 7, 0, 8},
        {"fermata past its cycle takes the value", itFermata, 0x40, 8, 0, 0},
        {"turn 1 to 0", itTurn, 0x00, 1, 1, 0},
        {"pedal 0 to 1", itPedal, 0x40, 0, 0, 1},
        {"bow direction 3 to 1", itBowDirection, 0x00, 3, 0, 1},
        {"fingering 2 to 12", itFingering, 0x40, 2, 2, 12},
        {"fingering 12 to 2", itFingering, 0x40, 12, 2, 2},
        {"fingering 0 stays", itFingering, 0x40, 0, 0, 0},
        {"fingering of another pair", itFingering, 0x40, 3, 2, -1},
        {"fingering without cycling", itFingering, 0x00, 2, 2, -1},
        {"any other type takes the value", itBreath, 0x00, 3, 5, 5},
        {"multi-measure rest anywhere", itMultiRest, 0x00, 4, 6, 6},
    };
    for (const Case& c : cases) {
        MarkScore s;
        s.Cursor(0, 128);
        TQVMark* old = s.Insert(c.type, c.existing);
        ASSERT_NE(old, nullptr) << c.name;
        old->SetValue(static_cast<uint8_t>(c.existing));
        s.Relayout();
        MarkInsertionExpectOneStep(
            s, [&] { s.Insert(c.type, c.value, c.flags); }, c.name, c.expected != c.existing);
        const std::vector<TQVMark*> marks = s.Marks(0, c.type);
        if (c.expected < 0) {
            ASSERT_EQ(marks.size(), 2u) << c.name;
            EXPECT_EQ(marks[0]->Value(), c.existing) << c.name;
            EXPECT_EQ(marks[1]->Value(), c.value) << c.name;
        } else {
            ASSERT_EQ(marks.size(), 1u) << c.name;
            EXPECT_EQ(marks[0]->Value(), c.expected) << c.name;
        }
    }
}

// A fermata inserted three times with cycling: one mark, 0 -> 1 -> 5; a
// hang inserted twice toggles 1 and 0 with or without cycling.
TEST(InsertMark, CyclesOneMarkOnRepeatedInsertion) {
    MarkScore s;
    s.Cursor(0, 256);
    for (const int expected : {0, 1, 5}) {
        MarkInsertionExpectOneStep(
            s, [&] { s.Insert(itFermata, 0, 0x40); }, "fermata " + std::to_string(expected));
        const std::vector<TQVMark*> marks = s.Marks(0, itFermata);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0]->Value(), expected);
        EXPECT_EQ(marks[0]->Data().U8(MarkRec::ViewFlags) & 0x40, 0) << "the cycle flag is not kept";
        EXPECT_EQ(marks[0]->FRunFlags & RunFlag::AutoPlace, 0) << "placed again after the relayout";
    }
    for (const uint8_t flags : {0x00, 0x40}) {
        MarkScore h;
        h.Cursor(0, 0);
        std::vector<int> values;
        for (int i = 0; i < 3; ++i) {
            MarkInsertionExpectOneStep(
                h, [&] { h.Insert(itHang, 1, flags); }, "hang");
            ASSERT_EQ(h.Marks(0, itHang).size(), 1u);
            values.push_back(h.Marks(0, itHang)[0]->Value());
        }
        EXPECT_EQ(values, (std::vector<int>{1, 0, 1})) << int(flags);
    }
}

// Braces, staff line counts, string numbers and legato marks are never
// reused; a mark of another voice or tick is not either.
TEST(InsertMark, SomeTypesAreNeverReused) {
    for (const uint8_t type : {itAccolade, itStaffLines, itStringNumber, itLegato}) {
        MarkScore s;
        s.Cursor(1, 0);
        s.Insert(type, 1);
        MarkInsertionExpectOneStep(
            s, [&] { s.Insert(type, 1); }, "type " + std::to_string(type));
        EXPECT_EQ(s.Marks(1, type).size(), 2u) << int(type);
    }
    MarkScore s(2);
    s.Cursor(0, 128, 0);
    s.Insert(itBreath, 1);
    s.Cursor(0, 128, 1);
    s.Insert(itBreath, 2);
    s.Cursor(0, 256, 1);
    s.Insert(itBreath, 3);
    const std::vector<TQVMark*> marks = s.Marks(0, itBreath);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[1]->VoiceCode(), 1);
}

// Clefs, the end marks and the hide-staff mark go where their type belongs.
TEST(InsertMark, PlacesClefsEndMarksAndHiddenStaves) {
    MarkScore s;
    s.Cursor(0, 128);
    s.view.FMouseColumnEdge = 0;
    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itClef, 3); }, "clef at the bar line");
    std::vector<TQVMark*> clefs = s.Marks(0, itClef);
    ASSERT_EQ(clefs.size(), 2u);
    EXPECT_EQ(clefs[1]->Position(), 511) << "the last tick of the measure before the bar line";
    EXPECT_EQ(clefs[1]->Value(), 3);
    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itClef, 4); }, "the same clef again");
    clefs = s.Marks(0, itClef);
    ASSERT_EQ(clefs.size(), 2u) << "changed, not added";
    EXPECT_EQ(clefs[1]->Value(), 4);
    s.view.FMouseColumnEdge = -1;
    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itClef, 2); }, "clef at the cursor");
    clefs = s.Marks(0, itClef);
    ASSERT_EQ(clefs.size(), 3u);
    EXPECT_EQ(clefs[1]->Position(), 128);

    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itDaCapo, 0); }, "da capo");
    ASSERT_EQ(s.Marks(0, itDaCapo).size(), 1u);
    EXPECT_EQ(s.Marks(0, itDaCapo)[0]->Position(), 511);

    // Hiding a staff follows the layout's state: start, then stop.
    s.Cursor(1, 256);
    const auto hidden = [&] { return s.piece->GetColumnLayout(1)->Parts[0].Staves[0].Carried != 0; };
    EXPECT_FALSE(hidden());
    for (const int expected : {1, 0, 1}) {
        MarkInsertionExpectOneStep(
            s, [&] { s.Insert(itHideStaff, 0); }, "hide staff " + std::to_string(expected));
        const std::vector<TQVMark*> marks = s.Marks(1, itHideStaff);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0]->Position(), 0);
        EXPECT_EQ(marks[0]->Value(), expected);
        EXPECT_EQ(hidden(), expected == 1);
    }
}

// The presentation gives the look: its own offsets and fonts, or the style
// item's where its flags ask for it; the score gives size and colour.
TEST(InsertMark, TakesTheLookOfThePresentation) {
    MarkScore s;
    s.score.NewItemColor = 0x3344;
    s.score.SetFontScale(80);
    s.Cursor(0, 0);
    TQVPresentation p;
    p.OffsetX = 12.6f;
    p.OffsetY = -7.4f;
    p.MusicFont = 3;
    p.FontName = "Serif";
    p.FontSize = 11.6f;
    p.FontStyle = 2;
    p.Variant = 4;
    TQVMark* mark = s.Editing().InsertMark(p, itBreath, 1, 77, 0x41, "text", 0);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetOffsetX(TQVViewStyle::vsComposition), 13);
    EXPECT_EQ(mark->GetOffsetY(TQVViewStyle::vsPart), -7);
    EXPECT_EQ(mark->Data().U8(MarkRec::SymbolSet), 3);
    EXPECT_EQ(mark->Text, "Serif");
    EXPECT_EQ(mark->FontSize(), 12.0f);
    EXPECT_EQ(mark->Data().U8(MarkRec::FontStyle), 2);
    EXPECT_EQ(mark->Data().U8(MarkRec::Variant), 4);
    EXPECT_EQ(mark->SecondText, "text");
    EXPECT_EQ(mark->ValueWord(), 77);
    EXPECT_EQ(mark->Data().U8(MarkRec::ViewFlags), 0x01);
    EXPECT_EQ(mark->GetSizePercent(TQVViewStyle::vsComposition), 80);
    EXPECT_EQ(mark->Data().I32(MarkRec::Color), 0x3344);

    auto* style = static_cast<TQVMark*>(CreateItem(itBreath, s.Measure(2)));
    style->SetOffsetX(TQVViewStyle::vsAll, 40);
    style->SetOffsetY(TQVViewStyle::vsAll, 50);
    style->Data().SetU8(MarkRec::SymbolSet, 9);
    style->Text = "Mono";
    style->SetFontSize(20);
    style->Data().SetU8(MarkRec::Variant, 6);
    p.StyleItem = style;
    p.Coordinated = 1;
    p.UseMusicStyle = 1;
    p.UseFontStyle = 1;
    s.Cursor(1, 0);
    mark = s.Editing().InsertMark(p, itOctaveLine, 0, 0, 0, "", 0);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetOffsetX(TQVViewStyle::vsPart), 40);
    EXPECT_EQ(mark->GetOffsetY(TQVViewStyle::vsComposition), 50);
    EXPECT_EQ(mark->Data().U8(MarkRec::SymbolSet), 9);
    EXPECT_EQ(mark->Text, "Mono");
    EXPECT_EQ(mark->FontSize(), 20.0f);
    EXPECT_EQ(mark->Data().U8(MarkRec::FontStyle), 2) << "octave lines";
    EXPECT_EQ(mark->Data().U8(MarkRec::Variant), 1) << "octave lines";
}

// A timed voice mark takes the voice's time from the tick like a note in
// overwrite mode, and the rest of the measure is filled with rests.
TEST(InsertMark, TimedVoiceMarksTakeTheirTimeInTheVoice) {
    MarkScore s;
    for (int tick = 0; tick < 512; tick += 128)
        s.Add(0, tick, 128);
    s.Relayout();
    s.Cursor(0, 0);
    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itBeatRepeat, 1); }, "an eighth-beat repeat");
    EXPECT_EQ(s.Timeline(0), "b0/128 n128/128 n256/128 n384/128");

    // A half-measure repeat over two quarters: the rest of what it cleared
    // becomes rests.
    s.Cursor(0, 128);
    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itBeatRepeat, 3); }, "a half-beat repeat");
    EXPECT_EQ(s.Timeline(0), "b0/128 b128/256 n384/128");

    // An empty measure: a quarter repeat and rests to the end.
    s.Cursor(1, 0);
    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itBeatRepeat, 1); }, "in an empty measure");
    EXPECT_EQ(s.Timeline(1), "b0/128 r128/128 r256/128 r384/128");
    EXPECT_EQ(s.Marks(1, itBeatRepeat)[0]->ValueWord(), 128);

    // The same mark again, or one inside a tuplet: nothing happens.
    MarkInsertionExpectNoStep(
        s, [&] { EXPECT_EQ(s.Insert(itBeatRepeat, 1), nullptr); }, "the same mark again");
    auto* tuplet = static_cast<TQVMark*>(CreateItem(itTuplet, s.Measure(2)));
    tuplet->SetValue(3);
    tuplet->SetValueWord(64);
    tuplet->CalcTupletSlots();
    tuplet->VoiceRef = s.Key();
    s.Cursor(2, 64);
    MarkInsertionExpectNoStep(
        s, [&] { EXPECT_EQ(s.Insert(itBeatRepeat, 2), nullptr); }, "inside a tuplet");
}

// On a staff of two voices the timed mark stands off the middle like a rest.
TEST(InsertMark, TimedMarksOfTwoVoicesStandOff) {
    MarkScore s(2);
    s.score.SetRestOffset(24);
    s.Cursor(0, 0, 1);
    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itBeatRepeat, 0); }, "second voice");
    const std::vector<TQVMark*> marks = s.Marks(0, itBeatRepeat);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->GetOffsetY(TQVViewStyle::vsComposition), 24);
    EXPECT_EQ(marks[0]->ValueWord(), 256);
    s.Cursor(0, 0, 0);
    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itBeatRepeat, 0); }, "first voice");
    EXPECT_EQ(s.Marks(0, itBeatRepeat)[0]->GetOffsetY(TQVViewStyle::vsComposition), -24);
    s.Cursor(1, 256, 1);
    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itMeasureRepeat, 1); }, "measure repeat");
    ASSERT_EQ(s.Marks(1, itMeasureRepeat).size(), 1u);
    EXPECT_EQ(s.Marks(1, itMeasureRepeat)[0]->GetOffsetY(TQVViewStyle::vsPart), 24);
}

// A measure repeat clears the voice of its measure and, at a bar line, of
// the next measure too.
TEST(InsertMark, MeasureRepeatsClearTheVoice) {
    MarkScore s;
    for (int m = 0; m < 3; ++m)
        for (int tick = 0; tick < 512; tick += 256)
            s.Add(m, tick, 256);
    s.Relayout();
    s.Cursor(1, 256);
    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itMeasureRepeat, 1); }, "at the cursor");
    EXPECT_EQ(s.Timeline(1), "");
    EXPECT_EQ(s.Timeline(2), "n0/256 n256/256");
    ASSERT_EQ(s.Marks(1, itMeasureRepeat).size(), 1u);
    EXPECT_EQ(s.Marks(1, itMeasureRepeat)[0]->Position(), 0);
    EXPECT_FALSE(s.Marks(1, itMeasureRepeat)[0]->Data().Bit(MarkRec::ViewFlags, 0));

    s.view.FMouseColumnEdge = 0;
    s.Cursor(2, 0);
    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itMeasureRepeat, 2); }, "at a bar line");
    EXPECT_EQ(s.Timeline(0), "");
    EXPECT_EQ(s.Timeline(1), "");
    ASSERT_EQ(s.Marks(0, itMeasureRepeat).size(), 1u);
    EXPECT_TRUE(s.Marks(0, itMeasureRepeat)[0]->Data().Bit(MarkRec::ViewFlags, 0));
    EXPECT_EQ(s.Marks(1, itMeasureRepeat).size(), 0u) << "the next measure's repeat is cleared too";
}

// A tuplet laid over the notes at the cursor: their written values become
// the note value, their lengths the tuplet's elements; later notes follow.
TEST(InsertMark, TupletsTakeTheNotesAtTheCursor) {
    MarkScore s;
    for (int tick = 0; tick < 512; tick += 128)
        s.Add(0, tick, 128);
    s.Relayout();
    s.Cursor(0, 0);
    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itTuplet, 3, 0, 64); }, "quarter triplet");
    const std::vector<TQVMark*> tuplets = s.Marks(0, itTuplet);
    ASSERT_EQ(tuplets.size(), 1u);
    EXPECT_EQ(tuplets[0]->Position(), 0);
    EXPECT_EQ(tuplets[0]->ValueWord(), 128) << "the note value of the note at the tick";
    EXPECT_EQ(tuplets[0]->Slots(), (std::vector<uint16_t>{85, 85, 86}));
    EXPECT_EQ(s.Timeline(0), "n0/85 n85/85 n170/86 n256/128 r384/128");

    // A tuplet of no notes is none.
    s.Cursor(1, 0);
    MarkInsertionExpectNoStep(
        s, [&] { EXPECT_EQ(s.Insert(itTuplet, 0, 0, 64), nullptr); }, "count 0");

    // A new tuplet over an old one replaces it.
    s.Cursor(0, 0);
    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itTuplet, 2, 0, 64, 3); }, "duplet over the triplet");
    ASSERT_EQ(s.Marks(0, itTuplet).size(), 1u);
    EXPECT_EQ(s.Marks(0, itTuplet)[0]->Value(), 2);
}

// A tremolo between two notes writes both notes at twice their length.
TEST(InsertMark, TwoNoteTremolosDoubleTheWrittenValues) {
    MarkScore s;
    s.Add(0, 0, 128);
    s.Add(0, 128, 64, 0x50, 0)->Data().SetU16(NoteRec::Length, 96);
    s.Add(0, 224, 32);
    s.Relayout();
    s.Cursor(0, 0);
    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itTremolo, 0, 0, 2); }, "tremolo");
    const TQVMeasure* m = s.Measure(0);
    std::vector<int> written;
    for (const TQVItem* item : m->Items())
        if (item->ItemType() == itNote) written.push_back(MeasureItem::DurationOf(item));
    EXPECT_EQ(written, (std::vector<int>{256, 128, 32}));
    EXPECT_EQ(s.Marks(0, itTremolo)[0]->ValueWord(), 2);
}

// Staccato and portamento marks on a staff of several voices take their
// voice's side.
TEST(InsertMark, StaccatoOnASharedStaffTakesTheVoiceSide) {
    MarkScore s(2);
    s.Add(0, 0, 512, 0x50, 0);
    s.Add(0, 0, 512, 0x40, 1);
    s.Relayout();
    s.Measure(0)->UpdateMultiVoiceFlags(0, false);
    ASSERT_TRUE(s.Measure(0)->IsMultiVoiceStaff(0));
    s.Cursor(0, 0, 1);
    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itStaccato, 0); }, "staccato");
    const TQVMark* mark = s.Marks(0, itStaccato)[0];
    EXPECT_TRUE(mark->Data().Bit(MarkRec::ViewFlags, 0));
    EXPECT_TRUE(mark->Data().Bit(MarkRec::PartViewFlags, 0));
    EXPECT_EQ(mark->VoiceCode(), 1);
}

// A protected score, no window, no cursor part: nothing changes.
TEST(InsertMark, RefusesWithoutChange) {
    MarkScore s;
    s.Cursor(0, 0);
    s.score.SetProtected(true);
    TQVPresentation p;
    const uint8_t block[14] = {};
    MarkInsertionExpectNoStep(
        s, [&] { EXPECT_EQ(s.Insert(itBreath, 1), nullptr); }, "mark, protected");
    MarkInsertionExpectNoStep(
        s, [&] { EXPECT_EQ(s.Editing().InsertAuxiliaryNote(5, 0, 128, nullptr, 0, 0), nullptr); },
        "auxiliary note, protected");
    MarkInsertionExpectNoStep(
        s, [&] { EXPECT_EQ(s.Editing().InsertKeySignature(2, block, 0), nullptr); }, "key, protected");
    MarkInsertionExpectNoStep(
        s, [&] { EXPECT_EQ(s.Editing().InsertPartKeySignature(2, nullptr, 0), nullptr); },
        "part key, protected");
    MarkInsertionExpectNoStep(
        s, [&] { EXPECT_EQ(s.Editing().InsertBend(p, itBend, 1, 0), nullptr); }, "bend, protected");
    s.score.SetProtected(false);

    s.view.FCursorPart = 3;
    MarkInsertionExpectNoStep(
        s, [&] { EXPECT_EQ(s.Insert(itBreath, 1), nullptr); }, "no part at the cursor");
    MarkInsertionExpectNoStep(
        s, [&] { EXPECT_EQ(s.Editing().InsertBend(p, itBend, 1, 0), nullptr); }, "bend, no part");
    s.view.FCursorPart = 0;
    MarkInsertionExpectNoStep(
        s, [&] { EXPECT_EQ(s.Insert(itNote, 1), nullptr); }, "not a mark type");

    TQVScore alone;
    EXPECT_EQ(EditingOf(alone).InsertMark(p, itBreath, 1, 0, 0, "", 0), nullptr);
    EXPECT_EQ(EditingOf(alone).InsertKeySignature(1, nullptr, 0), nullptr);
    EXPECT_FALSE(alone.CanUndo());
}

// A dynamic mark gives the notes after it their velocities at once; undo
// gives every one of them back.
TEST(InsertMark, DynamicsSetTheVelocitiesThatFollow) {
    for (const bool autoVelocity : {true, false}) {
        MarkScore s;
        s.score.AutoVelocity = autoVelocity;
        s.score.OnGetDynamics = [](TQVObject*, int itemType, int kind, int& value1, int& value2) {
            if (itemType != itDynamic) return 0;
            value1 = value2 = 20 + kind;
            return 1;
        };
        for (int m = 0; m < 2; ++m)
            s.Add(m, 128, 128);
        s.Relayout();
        s.part->UpdateVelocitiesFrom(0, 0, true);
        const std::vector<uint8_t> before = s.Bytes();
        s.Cursor(0, 0);
        s.Insert(itDynamic, 3);
        for (int m = 0; m < 2; ++m) {
            const TQVItem* note = s.Measure(m)->GetItem(s.Measure(m)->GetItemCount() - 1);
            ASSERT_EQ(note->ItemType(), itNote);
            EXPECT_EQ(note->Data().U8(NoteRec::Velocity) == 23, autoVelocity) << m;
        }
        ASSERT_EQ(s.score.GetUndoCount(), 1);
        s.score.Undo(1);
        EXPECT_EQ(MarkInsertionDifference(s.Bytes(), before), "");
    }
}

// A cursor far past the part's measures is refused with an error.
TEST(InsertMark, ACursorFarPastTheMeasuresIsAnError) {
    MarkScore s;
    s.Cursor(50000, 0);
    EXPECT_THROW(s.Insert(itBreath, 1), EQVError);
    EXPECT_EQ(s.part->GetMeasureCount(), 3);
    EXPECT_FALSE(s.score.CanUndo());
}

// A mark past the part's measures makes the measures it needs; undo takes
// them away again.
TEST(InsertMark, MakesTheCursorsMeasure) {
    MarkScore s;
    s.piece->EnsureColumn(4);
    s.Relayout();
    s.Cursor(4, 0);
    MarkInsertionExpectOneStep(
        s, [&] { s.Insert(itBreath, 1); }, "in a new measure");
    EXPECT_EQ(s.part->GetMeasureCount(), 5);
    EXPECT_EQ(s.Marks(4, itBreath).size(), 1u);
}

// Key signatures: the key change mode decides what becomes of the notes.
TEST(InsertKeySignature, KeyChangeModes) {
    // F sharp, C and B flat of the treble staff, spelled in C major.
    const auto build = [](MarkScore& s) {
        s.Add(0, 0, 128, 0x53);
        auto* sharp = static_cast<TQVMark*>(
            CreateItem(itAccidental, s.Measure(0)->GetItem(s.Measure(0)->GetItemCount() - 1)));
        sharp->SetValue(AccidentalKind::Sharp);
        s.Add(0, 128, 128, 0x50);
        s.Add(1, 0, 128, 0x53);
        sharp = static_cast<TQVMark*>(
            CreateItem(itAccidental, s.Measure(1)->GetItem(s.Measure(1)->GetItemCount() - 1)));
        sharp->SetValue(AccidentalKind::Sharp);
        s.Relayout();
    };
    const auto pitches = [](MarkScore& s, int measure) {
        std::vector<int> p;
        for (const TQVItem* item : s.Measure(measure)->Items())
            if (item->ItemType() == itNote) p.push_back(item->Data().U8(NoteRec::Pitch));
        return p;
    };
    const auto accidentals = [](MarkScore& s, int measure) {
        int count = 0;
        for (const TQVItem* item : s.Measure(measure)->Items())
            if (const auto* note = dynamic_cast<const TQVNote*>(item))
                for (const TQVItem* child : note->Children())
                    count += child->ItemType() == itAccidental;
        return count;
    };

    {
        SCOPED_TRACE("mode 0: only the mark");
        MarkScore s;
        build(s);
        s.Cursor(0, 0);
        MarkInsertionExpectOneStep(
            s, [&] { s.Editing().InsertKeySignature(1, nullptr, 0); }, "G major");
        const TQVColumn* column = s.piece->GetColumn(0);
        ASSERT_EQ(column->GetItem(0)->ItemType(), itKeySignature);
        EXPECT_EQ(column->GetItem(0)->Data().U8(MarkRec::Value), 1);
        EXPECT_EQ(s.Marks(0, itKeySignature).size(), 1u) << "written into the part's measure";
        EXPECT_EQ(accidentals(s, 0), 1);
        EXPECT_EQ(accidentals(s, 1), 1);
    }
    {
        SCOPED_TRACE("mode 1: respelled");
        MarkScore s;
        build(s);
        s.score.FKeyChangeMode = 1;
        s.Cursor(0, 0);
        MarkInsertionExpectOneStep(
            s, [&] { s.Editing().InsertKeySignature(1, nullptr, 0); }, "G major");
        EXPECT_EQ(accidentals(s, 0), 0) << "the key holds the F sharp";
        EXPECT_EQ(accidentals(s, 1), 0);
        EXPECT_EQ(pitches(s, 0), (std::vector<int>{0x53, 0x50}));
        // The same key again changes nothing but the mark's step.
        MarkInsertionExpectOneStep(
            s, [&] { s.Editing().InsertKeySignature(1, nullptr, 0); }, "G major again", false);
        EXPECT_EQ(accidentals(s, 1), 0);
        EXPECT_EQ(s.piece->GetColumn(0)->GetItemCount(), 2) << "one key and the time signature";
    }
    {
        SCOPED_TRACE("mode 1: up to the next key");
        MarkScore s;
        build(s);
        // C major again in the third measure, with a G flat written there.
        s.Cursor(2, 0);
        s.Editing().InsertKeySignature(0, nullptr, 0);
        s.Add(2, 0, 128, 0x54);
        auto* flat = static_cast<TQVMark*>(
            CreateItem(itAccidental, s.Measure(2)->GetItem(s.Measure(2)->GetItemCount() - 1)));
        flat->SetValue(AccidentalKind::Flat);
        s.Relayout();
        s.score.FKeyChangeMode = 1;
        s.Cursor(0, 0);
        MarkInsertionExpectOneStep(
            s, [&] { s.Editing().InsertKeySignature(1, nullptr, 0); }, "G major");
        EXPECT_EQ(accidentals(s, 1), 0) << "respelled in G major";
        EXPECT_EQ(pitches(s, 2), (std::vector<int>{0x54})) << "the G flat after the next key stays";
        EXPECT_EQ(accidentals(s, 2), 1);
    }
    {
        SCOPED_TRACE("mode 2: transposed up");
        MarkScore s;
        build(s);
        s.score.FKeyChangeMode = 2;
        s.Cursor(0, 0);
        MarkInsertionExpectOneStep(
            s, [&] { s.Editing().InsertKeySignature(2, nullptr, 0); }, "D major");
        EXPECT_EQ(pitches(s, 0)[1], 0x51) << "C goes up a tone to D";
    }
}

// Inside a measure the key goes into the cursor's part, in the same one undo
// step; with mode 1 the part's following notes are respelled up to the next
// key.
TEST(InsertKeySignature, InsideTheMeasureTheKeyBelongsToThePart) {
    MarkScore s;
    s.Add(0, 256, 128, 0x53);
    auto* sharp = static_cast<TQVMark*>(
        CreateItem(itAccidental, s.Measure(0)->GetItem(s.Measure(0)->GetItemCount() - 1)));
    sharp->SetValue(AccidentalKind::Sharp);
    s.Relayout();
    s.score.FKeyChangeMode = 1;
    s.Cursor(0, 256);
    TQVMark* mark = nullptr;
    MarkInsertionExpectOneStep(
        s, [&] { mark = s.Editing().InsertKeySignature(1, nullptr, 0x01); }, "part key");
    mark = s.Marks(0, itKeySignature).empty() ? nullptr : s.Marks(0, itKeySignature)[0];
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->Position(), 256);
    EXPECT_EQ(mark->Data().U8(MarkRec::ViewFlags), 0x01);
    EXPECT_EQ(s.piece->GetColumn(0)->GetItemCount(), 1) << "the column keeps only its time signature";
    const auto* note =
        static_cast<const TQVNote*>(s.Measure(0)->Items().Get(s.Measure(0)->GetItemCount() - 1));
    EXPECT_EQ(note->GetChildCount(), 0);
}

// A free key keeps its block; its interval is that of its sharps or flats.
TEST(InsertKeySignature, FreeKeysKeepTheirBlock) {
    MarkScore s;
    s.Cursor(1, 0);
    uint8_t block[14] = {};
    block[0] = 3; // sharp
    block[1] = 3; // on F
    block[2] = 3; // sharp
    block[3] = 0; // on C
    TQVMark* mark = nullptr;
    MarkInsertionExpectOneStep(
        s, [&] { mark = s.Editing().InsertKeySignature(FreeKey, block, 0); }, "free key");
    mark = static_cast<TQVMark*>(s.piece->GetColumn(1)->GetItem(0));
    ASSERT_EQ(mark->ExtraBlock().size(), 7u);
    EXPECT_EQ(mark->ExtraBlock()[0], 0x0303);
    EXPECT_EQ(mark->ExtraBlock()[1], 0x0003);
    ASSERT_EQ(s.Marks(1, itKeySignature).size(), 1u);
    EXPECT_EQ(s.Marks(1, itKeySignature)[0]->ExtraBlock(), mark->ExtraBlock())
        << "the part's key has the entries";
    EXPECT_EQ(s.score.GetKeyShift(FreeKey, -1, mark), -10) << "two sharps: D";
    EXPECT_EQ(s.score.GetKeyShift(FreeKey, 1, mark), 2);
    mark->ExtraBlock()[0] = 0x0601; // B flat
    mark->ExtraBlock()[1] = 0x0001;
    mark->ExtraBlock()[2] = 0x0201; // E flat
    EXPECT_EQ(s.score.GetKeyShift(FreeKey, -1, mark), -9) << "three flats: E flat";
    mark->ExtraBlock()[2] = 0x0203; // E sharp cancels a flat
    EXPECT_EQ(s.score.GetKeyShift(FreeKey, -1, mark), -7) << "one flat: F";
    mark->ExtraBlock()[0] = mark->ExtraBlock()[1] = mark->ExtraBlock()[2] = 0;
    EXPECT_EQ(s.score.GetKeyShift(FreeKey, 1, mark), 0);
    EXPECT_EQ(s.score.GetKeyShift(FreeKey, 1, nullptr), 0);
}

// Without a direction the key change mode gives it: 2 up, every other down.
TEST(InsertKeySignature, KeyShiftWithoutDirectionFollowsTheMode) {
    MarkScore s;
    for (const auto& [mode, shift] : {std::pair{0, -10}, {1, -10}, {2, 2}, {3, -10}}) {
        s.score.FKeyChangeMode = static_cast<uint8_t>(mode);
        EXPECT_EQ(s.score.GetKeyShift(2, 0, nullptr), shift) << mode;
        EXPECT_EQ(s.score.GetKeyShift(14, 0, nullptr), shift == 2 ? 8 : -4) << mode;
    }
}

// The auxiliary note: a head at the cursor with its accidentals and marks.
TEST(InsertAuxiliaryNote, MakesAHeadWithItsMarks) {
    MarkScore s;
    s.score.NewItemColor = 0x77;
    s.Cursor(0, 128);
    const std::vector<int> codes = {43, 52, 54, 66, 69, 72, 103, 99};
    TQVNote* note = nullptr;
    MarkInsertionExpectOneStep(
        s, [&] { note = s.Editing().InsertAuxiliaryNote(5, 4, 128, &codes, 2, 3); }, "aux note");
    const TQVMeasure* m = s.Measure(0);
    note = nullptr;
    for (TQVItem* item : m->Items())
        if (item->ItemType() == itAuxNote) note = static_cast<TQVNote*>(item);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->Data().U8(NoteRec::Pitch), 0x54);
    EXPECT_EQ(note->Position(), 128);
    EXPECT_EQ(note->Duration(), 0);
    EXPECT_EQ(note->Data().U8(NoteRec::HeadStyle), 3);
    EXPECT_EQ((note->Data().U8(NoteRec::BeamFlags) >> 2) & 3, 2);
    EXPECT_TRUE(note->Data().Bit(NoteRec::ViewFlags, 7));
    std::vector<std::pair<int, int>> children;
    for (const TQVItem* child : note->Children())
        children.emplace_back(child->ItemType(), child->Data().U8(MarkRec::Value));
    const std::vector<std::pair<int, int>> expected = {{itLift, 0},       {itFall, 1},
                                                       {itGlissando, 0},  {itAccidental, 4},
                                                       {itAccidental, 2}, {itAccidental, 103}};
    EXPECT_EQ(children, expected);
    EXPECT_EQ(note->GetChild(0)->Data().I32(MarkRec::Color), 0x77);
}

// A bend at the cursor; the same kind again is left alone.
TEST(InsertBend, MakesOrChangesTheBendAtTheCursor) {
    MarkScore s;
    s.Cursor(0, 256);
    TQVPresentation p;
    p.OffsetY = 30.4f;
    MarkInsertionExpectOneStep(
        s, [&] { s.Editing().InsertBend(p, itBend, 1, 2); }, "bend up");
    const auto bends = [&] {
        std::vector<TQVBend*> list;
        for (TQVItem* item : s.Measure(0)->Items())
            if (auto* bend = dynamic_cast<TQVBend*>(item)) list.push_back(bend);
        return list;
    };
    ASSERT_EQ(bends().size(), 1u);
    EXPECT_EQ(bends()[0]->Data().U8(BendRec::Kind), 1);
    EXPECT_EQ(bends()[0]->Data().U8(BendRec::Semitones), 2);
    EXPECT_EQ(bends()[0]->GetOffsetY(TQVViewStyle::vsPart), 30);
    EXPECT_EQ(bends()[0]->GetSegment(1, TQVViewStyle::vsComposition), 80);
    MarkInsertionExpectNoStep(
        s, [&] { EXPECT_EQ(s.Editing().InsertBend(p, itBend, 1, 5), bends()[0]); }, "same kind");
    MarkInsertionExpectOneStep(
        s, [&] { s.Editing().InsertBend(p, itBend, 3, 0); }, "bend and release");
    ASSERT_EQ(bends().size(), 1u);
    EXPECT_EQ(bends()[0]->Data().U8(BendRec::Kind), 3);
}

TEST(GetMaxFretCount, LargestOverAllStaves) {
    MarkScore s;
    s.part->GetStaff(0)->SetFretCount(0);
    EXPECT_EQ(s.Editing().GetMaxFretCount(), 255) << "no frets anywhere";
    auto* part = new TQVPart(s.piece);
    auto* staff = new TQVStaff(part);
    staff->SetFretCount(19);
    s.part->GetStaff(0)->SetFretCount(12);
    EXPECT_EQ(s.Editing().GetMaxFretCount(), 19);
}
