// How ornaments, articulations and grace notes play: the play offsets and
// lengths of notes and the effect items that sound the strokes of trills,
// turns, mordents and tremolos; handler values are bounded; the effects are
// computed after a score file is read and laid out.
#include "../model/measuretree.h"
#include "../support/tempdir.h"
#include "editing/editing.h"
#include "model/bend.h"
#include "model/column.h"
#include "model/scoretables.h"
#include "services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

using P = MeasureTree;

const uint8_t C5 = P::Pitch(0, 5);

// A one-part score whose column record gives 4/4 measures, with the editing
// operations installed.
struct EffectScore {
    TInstalledServices services;
    MeasureTree t;

    TQVEditing& Editing() { return EditingOf(t.score); }
    bool Calc(TQVItem* item) { return Editing().CalcEffects(item); }

    // A mark of Type at Tick on voice code 0 with the value byte and word.
    TQVMark* Mark(uint8_t type, int tick, int value = 0, int word = 0, TQVMeasure* owner = nullptr) {
        TQVMark* mark = t.AddMark(type, tick, value, owner);
        mark->SetValueWord(static_cast<uint16_t>(word));
        return mark;
    }
    // A grace-note group at Tick with its flags (bit 0 after, bit 4 short)
    // and one note per value in Durations (all at the group's tick).
    TQVVorschlag* Grace(int tick, uint8_t flags, const std::vector<int>& durations,
                        TQVMeasure* owner = nullptr) {
        auto* group = t.Make<TQVVorschlag>(itGraceGroup, owner ? owner : t.measure);
        group->Data().SetU16(GraceRec::Position, static_cast<uint16_t>(tick));
        group->Data().SetU8(GraceRec::Flags, flags);
        for (const int duration : durations) {
            auto* note = static_cast<TQVNote*>(CreateItem(itNote, group));
            note->Data().SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
            note->Data().SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
            note->Data().SetU16(NoteRec::Length, static_cast<uint16_t>(duration));
            note->Data().SetU8(NoteRec::Pitch, P::Pitch(1, 5));
        }
        return group;
    }
};

// "shift/length" of a note's play fields.
std::string Play(const TQVItem* note) {
    return std::to_string(note->Data().I16(NoteRec::PlayShift)) + "/" +
           std::to_string(note->Data().U16(NoteRec::PlayLength));
}

std::vector<const TQVItem*> EffectItems(const TQVNote* note) {
    std::vector<const TQVItem*> effects;
    for (const TQVItem* child : note->Children())
        if (child->ItemType() == itEffect) effects.push_back(child);
    return effects;
}

// "D5#@16/16 ...": pitch, accidental, start and length of each effect item.
std::string Effects(const TQVNote* note) {
    std::string text;
    for (const TQVItem* effect : EffectItems(note)) {
        const TQVRecord& r = effect->Data();
        const uint8_t pitch = r.U8(EffectRec::Pitch);
        if (!text.empty()) text += " ";
        text += "CDEFGAB"[std::min(pitch & 15, 6)];
        text += std::to_string(pitch >> 4);
        switch (r.U8(EffectRec::Accidental)) {
        case 50:
            text += "b";
            break;
        case 52:
            text += "#";
            break;
        case 54:
            text += "n";
            break;
        default:
            break;
        }
        text +=
            "@" + std::to_string(r.I16(EffectRec::Start)) + "/" + std::to_string(r.I16(EffectRec::Length));
    }
    return text;
}

} // namespace

// The ornaments that replace a quarter note (C5 at tick 0) by strokes: the
// note's own play fields and the effect items, each of the mark's kind with
// the note's computed velocity.
TEST(EditingEffects, OrnamentsOnAQuarter) {
    struct Case {
        const char* name;
        uint8_t type;
        int value;
        int word; // the trill's span, the tremolo's stroke code
        bool single;
        const char* play;
        const char* effects;
    };
    const Case cases[] = {
        {"trill, sharp upper note", itTrill, 3, 0, false, "0/16",
         "D5#@16/16 C5@32/16 D5@48/16 C5@64/16 D5@80/16 C5@96/16 D5@112/16"},
        {"trill, no accidental", itTrill, 0, 0, false, "0/16",
         "D5@16/16 C5@32/16 D5@48/16 C5@64/16 D5@80/16 C5@96/16 D5@112/16"},
        {"trill, flat", itTrill, 2, 0, false, "0/16",
         "D5b@16/16 C5@32/16 D5@48/16 C5@64/16 D5@80/16 C5@96/16 D5@112/16"},
        {"turn: below, two below, the note", itTurn, 0, 0, false, "0/32", "B4@32/32 A4@64/32 C5@96/32"},
        {"mordent 0: upper, then the main note to the end", itMordent, 0, 0, false, "0/16",
         "D5@16/16 C5@32/96"},
        {"mordent 1: lower", itMordent, 1, 0, false, "0/16", "B4@16/16 C5@32/96"},
        {"mordent 2: upper, main, upper, main", itMordent, 2, 0, false, "0/16",
         "D5@16/16 C5@32/16 D5@48/16 C5@64/64"},
        {"mordent 3: lower twice", itMordent, 3, 0, false, "0/16", "B4@16/16 C5@32/16 B4@48/16 C5@64/64"},
        {"single-note tremolo, code 1", itTremolo, 0, 1, true, "0/32", "C5@32/32 C5@64/32 C5@96/32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectScore s;
        TQVNote* note = s.t.AddNote(0, 128, C5);
        note->Data().SetU8(NoteRec::Velocity, 77);
        s.t.AddNote(128, 128, C5);
        TQVMark* mark = s.Mark(c.type, 0, c.value, c.word);
        mark->Data().SetBit(MarkRec::ViewFlags, 4, c.single);

        EXPECT_TRUE(s.Calc(note));
        EXPECT_EQ(Play(note), c.play);
        EXPECT_EQ(Effects(note), c.effects);
        for (const TQVItem* effect : EffectItems(note)) {
            EXPECT_EQ(effect->Data().U8(EffectRec::Origin), c.type);
            EXPECT_EQ(effect->Data().U8(EffectRec::ComputedVelocity), c.type == itTremolo ? 64 : 77);
        }
        // A second run reuses the items: the same result, nothing added.
        const size_t count = EffectItems(note).size();
        const TQVItem* first = EffectItems(note).front();
        EXPECT_TRUE(s.Calc(note));
        EXPECT_EQ(Effects(note), c.effects);
        EXPECT_EQ(EffectItems(note).size(), count);
        EXPECT_EQ(EffectItems(note).front(), first);
    }
}

// Which notes a mark reaches: trills by their span on the mark's staff (or
// voice, when the mark is bound to it); the others at their tick.
TEST(EditingEffects, TheNotesAMarkReaches) {
    EffectScore s;
    s.t.staff->AddNewVoice();
    TQVNote* first = s.t.AddNote(0, 128, C5);
    TQVNote* inSpan = s.t.AddNote(128, 128, C5);
    TQVNote* pastSpan = s.t.AddNote(384, 128, C5);
    TQVNote* otherVoice = s.t.AddNote(128, 128, C5, 1);
    s.Mark(itTrill, 0, 0, 128);
    EXPECT_EQ(EffectItems(first).size(), 0u);
    s.Calc(first);
    s.Calc(inSpan);
    s.Calc(pastSpan);
    s.Calc(otherVoice);
    EXPECT_EQ(EffectItems(first).size(), 7u);
    EXPECT_EQ(EffectItems(inSpan).size(), 7u) << "the span's end is included";
    EXPECT_EQ(EffectItems(pastSpan).size(), 0u);
    EXPECT_EQ(EffectItems(otherVoice).size(), 7u) << "any voice of the staff";

    // Bound to its voice (bit 5 of the part-view flags), the trill leaves
    // the other voice alone; what it made there goes.
    s.t.measure->GetItem(4)->Data().SetBit(MarkRec::PartViewFlags, 5, true);
    EXPECT_TRUE(s.Calc(otherVoice));
    EXPECT_EQ(EffectItems(otherVoice).size(), 0u);
    EXPECT_EQ(Play(otherVoice), "0/0");
    EXPECT_EQ(EffectItems(inSpan).size(), 7u);
    // No mark, no change.
    EXPECT_FALSE(s.Calc(otherVoice));
    EXPECT_FALSE(s.Calc(s.t.measure->GetItem(4))) << "a mark is no note";
}

// A fermata lengthens a half note by its kind; staccato shortens every note
// of the chord.
TEST(EditingEffects, FermataAndStaccato) {
    struct Case {
        int value, length;
    };
    for (const Case c :
         {Case{0, 384}, Case{5, 307}, Case{6, 307}, Case{7, 512}, Case{8, 512}, Case{1, 384}}) {
        SCOPED_TRACE(c.value);
        EffectScore s;
        TQVNote* note = s.t.AddNote(0, 256, C5);
        s.Mark(itFermata, 0, c.value);
        EXPECT_TRUE(s.Calc(note));
        EXPECT_EQ(Play(note), "0/" + std::to_string(c.length));
    }

    EffectScore s;
    std::vector<TQVNote*> chord;
    for (const int step : {0, 2, 4})
        chord.push_back(s.t.AddNote(0, 128, P::Pitch(step, 5)));
    TQVNote* later = s.t.AddNote(128, 128, C5);
    s.Mark(itStaccato, 0);
    EXPECT_TRUE(s.Calc(chord[1]));
    for (const TQVNote* note : chord)
        EXPECT_EQ(Play(note), "0/64");
    EXPECT_EQ(Play(later), "0/0");
}

// Tremolos: on a whole note four times the strokes of a quarter; the
// two-note form alternates the strokes of the marked note with those of the
// next one; a dotted note keeps its remainder.
TEST(EditingEffects, Tremolos) {
    {
        EffectScore s;
        TQVNote* whole = s.t.AddNote(0, 512, C5);
        s.Mark(itTremolo, 0, 0, 1)->Data().SetBit(MarkRec::ViewFlags, 4, true);
        s.Calc(whole);
        const auto effects = EffectItems(whole);
        ASSERT_EQ(effects.size(), 15u) << "16 strokes";
        EXPECT_EQ(Play(whole), "0/32");
        for (size_t i = 0; i < effects.size(); ++i) {
            EXPECT_EQ(effects[i]->Data().I16(EffectRec::Start), 32 * static_cast<int>(i + 1));
            EXPECT_EQ(effects[i]->Data().I16(EffectRec::Length), 32);
        }
    }
    {
        // Two quarters, the mark on the first: four strokes of 32 each, the
        // notes in turn; the second sounds its own note in its place.
        EffectScore s;
        TQVNote* a = s.t.AddNote(0, 128, C5);
        TQVNote* b = s.t.AddNote(128, 128, P::Pitch(4, 5));
        s.Mark(itTremolo, 0, 0, 1);
        s.Calc(a);
        s.Calc(b);
        EXPECT_EQ(Play(a), "0/32");
        EXPECT_EQ(Effects(a), "C5@64/32 C5@128/32 C5@192/32");
        EXPECT_EQ(Play(b), "32/32");
        EXPECT_EQ(Effects(b), "G5@32/32 G5@96/32 G5@224/32");
    }
    {
        EffectScore s;
        TQVNote* dotted = s.t.AddNote(0, 128, C5, 0, 192);
        s.Mark(itTremolo, 0, 0, 1)->Data().SetBit(MarkRec::ViewFlags, 4, true);
        s.Calc(dotted);
        EXPECT_EQ(Play(dotted), "0/64");
        EXPECT_EQ(Effects(dotted), "C5@64/32 C5@96/32 C5@128/32 C5@160/32");
    }
}

// An arpeggio staggers a three-note quarter chord from the lowest note up,
// or (value 2, or direction bits 2) from the top down.
TEST(EditingEffects, Arpeggios) {
    struct Case {
        const char* name;
        int value, direction;
        std::vector<int> shifts;
    };
    const Case cases[] = {
        {"upward", 0, 0, {0, 14, 28}},
        {"downward by its value", 2, 0, {28, 14, 0}},
        {"downward by its direction", 0, 2, {28, 14, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectScore s;
        std::vector<TQVNote*> chord;
        for (const int step : {0, 2, 4})
            chord.push_back(s.t.AddNote(0, 128, P::Pitch(step, 5)));
        s.t.AddNote(128, 128, C5);
        TQVMark* mark = s.Mark(itArpeggio, 0, c.value);
        mark->Data().SetU8(MarkRec::ViewFlags, static_cast<uint8_t>(c.direction));
        for (size_t i = 0; i < chord.size(); ++i) {
            EXPECT_EQ(s.Calc(chord[i]), c.shifts[i] != 0);
            EXPECT_EQ(chord[i]->Data().I16(NoteRec::PlayShift), c.shifts[i]) << i;
        }
    }
}

// Grace notes before the beat: a Short sixteenth sounds 8 ticks before the
// group's tick and cuts what sounds into it (in the previous measure too);
// a Long eighth before a quarter takes the quarter's first 64 ticks.
TEST(EditingEffects, GraceNotesBeforeTheBeat) {
    {
        EffectScore s;
        TQVNote* before = s.t.AddNote(0, 128, C5);
        TQVNote* main = s.t.AddNote(128, 128, C5);
        TQVVorschlag* group = s.Grace(128, 0x10, {32});
        EXPECT_TRUE(s.Calc(group));
        EXPECT_EQ(Play(group->GetNote(0)), "-8/8");
        EXPECT_EQ(Play(before), "0/120");
        EXPECT_EQ(Play(main), "0/0");
    }
    {
        EffectScore s;
        TQVNote* last = s.t.AddNote(384, 128, C5);
        TQVMeasure* second = s.t.part->AddNewMeasure();
        s.t.piece->EnsureColumn(1);
        s.t.AddNote(0, 128, C5, 0, -1, second);
        TQVVorschlag* group = s.Grace(0, 0x10, {32, 32}, second);
        group->GetNote(1)->Data().SetU16(NoteRec::Position, 16);
        EXPECT_TRUE(s.Calc(group));
        EXPECT_EQ(Play(group->GetNote(0)), "-16/8");
        EXPECT_EQ(Play(group->GetNote(1)), "-8/8");
        EXPECT_EQ(Play(last), "0/112") << "cut in the previous measure";
    }
    {
        EffectScore s;
        TQVNote* before = s.t.AddNote(0, 128, C5);
        TQVNote* main = s.t.AddNote(128, 128, C5);
        before->Data().SetU16(NoteRec::PlayLength, 100);
        TQVVorschlag* group = s.Grace(128, 0, {64});
        EXPECT_TRUE(s.Calc(group));
        EXPECT_EQ(Play(group->GetNote(0)), "0/64");
        EXPECT_EQ(Play(main), "64/64");
        EXPECT_EQ(Play(before), "0/0") << "the note ending at the group plays its length";
    }
    {
        // A chord of grace notes shares one step.
        EffectScore s;
        s.t.AddNote(0, 128, C5);
        TQVVorschlag* group = s.Grace(128, 0x10, {32, 32});
        s.t.AddNote(128, 128, C5);
        s.Calc(group);
        EXPECT_EQ(Play(group->GetNote(0)), "-8/8");
        EXPECT_EQ(Play(group->GetNote(1)), "-8/8");
    }
    EffectScore s;
    EXPECT_FALSE(s.Calc(s.Grace(0, 0x10, {}))) << "a group without notes is left alone";
}

// Grace notes after the main note: Long ones take the end of the main note,
// Short ones delay the note after it.
TEST(EditingEffects, GraceNotesAfterTheNote) {
    {
        EffectScore s;
        TQVNote* main = s.t.AddNote(0, 128, C5);
        TQVNote* next = s.t.AddNote(128, 128, C5);
        next->Data().SetU16(NoteRec::PlayLength, 50);
        TQVVorschlag* group = s.Grace(0, 0x01, {64});
        s.Calc(group);
        EXPECT_EQ(Play(main), "0/64");
        EXPECT_EQ(Play(group->GetNote(0)), "64/64");
        EXPECT_EQ(Play(next), "0/0");
    }
    {
        EffectScore s;
        TQVNote* main = s.t.AddNote(0, 128, C5);
        TQVNote* next = s.t.AddNote(128, 128, C5);
        TQVVorschlag* group = s.Grace(0, 0x11, {32});
        s.Calc(group);
        EXPECT_EQ(Play(main), "0/0");
        EXPECT_EQ(Play(group->GetNote(0)), "128/8");
        EXPECT_EQ(Play(next), "8/120");
    }
}

// The measure's refresh (and CalcAllEffects) computes the notes before the
// groups, so an appoggiatura's delay of its main note stays whatever the
// item order.
TEST(EditingEffects, NotesBeforeGroups) {
    EffectScore s;
    TQVVorschlag* group = s.Grace(0, 0, {64});
    TQVNote* main = s.t.AddNote(0, 128, C5);
    s.t.measure->UpdateEffects(0, 0);
    EXPECT_EQ(Play(main), "64/64");
    s.Calc(main);
    EXPECT_EQ(Play(main), "0/0");
    s.t.score.CalcAllEffects();
    EXPECT_EQ(Play(main), "64/64");
    EXPECT_EQ(Play(group->GetNote(0)), "0/64");
}

// The handler's settings, read back whatever it answers, and bounded: an
// arpeggio speed of 5 or 255 staggers as 4; a trill speed of 254 halves the
// strokes until one lasts a tick; tremolo strokes likewise; fermata and
// staccato values below 0 count as 0; the tremolo velocity offset keeps the
// velocity within 0..127.
TEST(EditingEffects, HandlerValuesAreBounded) {
    struct Case {
        const char* name;
        int arpeggio, trill, fermata, staccato, tremolo, velocity;
        int shift1, shift2, trillStrokes, fermataLength, staccatoLength, tremoloStrokes, tremoloVelocity;
    };
    const Case cases[] = {
        {"defaults", 2, 1, 1, 1, 1, 999, 14, 28, 8, 384, 64, 4, 64},
        {"fastest", 4, 2, 2, 3, 2, 10, 42, 85, 16, 448, 96, 8, 74},
        {"arpeggio 5", 5, 1, 1, 1, 1, 999, 42, 85, 8, 384, 64, 4, 64},
        {"arpeggio 255, trill 254", 255, 254, 1, 1, 254, 999, 42, 85, 512, 384, 64, 128, 64},
        {"below 0", -3, -9, -10, -5, -9, -500, 8, 17, 4, 320, 0, 2, 0},
        {"huge", 1 << 30, 1 << 30, 1 << 30, 1 << 30, 1 << 30, 1 << 30, 42, 85, 512, 65535, 128, 128, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectScore s;
        std::vector<int> asked;
        s.t.score.OnGetDynamics = [&](TQVObject* sender, int type, int, int& value1, int& value2) {
            EXPECT_EQ(sender, &s.t.score);
            asked.push_back(type);
            if (type == itArpeggio) value2 = c.arpeggio;
            if (type == itFermata) value1 = c.fermata;
            if (type == itStaccato) value1 = c.staccato;
            if (type == itTremolo) value1 = c.velocity;
            return 0; // read back whatever the answer
        };
        s.t.score.OnGetEffects = [&](TQVObject*, int type, int, int& value1, int&) {
            value1 = type == itTrill ? c.trill : c.tremolo;
            return 0;
        };
        // An arpeggiated chord in voice 0, then one note per effect.
        std::vector<TQVNote*> chord;
        for (const int step : {0, 2, 4})
            chord.push_back(s.t.AddNote(0, 128, P::Pitch(step, 5)));
        s.Mark(itArpeggio, 0);
        TQVNote* trilled = s.t.AddNote(128, 512, C5, 0, 512);
        s.Mark(itTrill, 128);
        s.t.staff->AddNewVoice();
        TQVNote* held = s.t.AddNote(0, 256, C5, 1);
        s.t.AddMark(itFermata, 0, 0, nullptr, 1);
        TQVNote* short1 = s.t.AddNote(256, 128, C5, 1);
        s.t.AddMark(itStaccato, 256, 0, nullptr, 1);
        TQVNote* tremolo = s.t.AddNote(384, 128, C5, 1);
        s.t.AddMark(itTremolo, 384, 0, nullptr, 1)->Data().SetBit(MarkRec::ViewFlags, 4, true);
        tremolo->Data().SetU8(NoteRec::Velocity, 64);
        s.t.measure->GetItem(s.t.measure->GetItemCount() - 1)->Data().SetU16(MarkRec::ValueWord, 1);

        for (TQVNote* note : {chord[0], chord[1], chord[2], trilled, held, short1, tremolo})
            s.Calc(note);
        EXPECT_EQ(chord[1]->Data().I16(NoteRec::PlayShift), c.shift1);
        EXPECT_EQ(chord[2]->Data().I16(NoteRec::PlayShift), c.shift2);
        EXPECT_EQ(EffectItems(trilled).size() + 1, static_cast<size_t>(c.trillStrokes));
        const int stroke = trilled->Data().U16(NoteRec::PlayLength);
        EXPECT_GE(stroke, 1);
        EXPECT_EQ(stroke * c.trillStrokes, 512);
        EXPECT_EQ(held->Data().U16(NoteRec::PlayLength), c.fermataLength);
        EXPECT_EQ(short1->Data().U16(NoteRec::PlayLength), c.staccatoLength);
        const auto strokes = EffectItems(tremolo);
        ASSERT_EQ(strokes.size() + 1, static_cast<size_t>(c.tremoloStrokes));
        EXPECT_GE(strokes.back()->Data().I16(EffectRec::Length), 1);
        EXPECT_EQ(strokes.back()->Data().U8(EffectRec::ComputedVelocity), c.tremoloVelocity);
        EXPECT_NE(std::find(asked.begin(), asked.end(), int{itTremolo}), asked.end());
    }
}

// TransposeEffects moves each effect item's key (within 0..127) and spells
// it: a black key as the sharp of the letter below.
TEST(EditingEffects, TransposeEffects) {
    struct Case {
        int key, semitones, newKey;
        uint8_t pitch, accidental;
    };
    const Case cases[] = {
        {60, 1, 61, P::Pitch(0, 5), 52},  {127, 1, 127, P::Pitch(4, 10), 0}, {61, -1, 60, P::Pitch(0, 5), 0},
        {59, 11, 70, P::Pitch(5, 5), 52}, {3, -10, 0, P::Pitch(0, 0), 0},    {64, 2, 66, P::Pitch(3, 5), 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EffectScore s;
        TQVNote* note = s.t.AddNote(0, 128, C5);
        TQVItem* effect = CreateItem(itEffect, note);
        effect->Data().SetU8(EffectRec::Key, static_cast<uint8_t>(c.key));
        effect->Data().SetU8(EffectRec::Accidental, 52);
        s.Editing().TransposeEffects(note, c.semitones);
        EXPECT_EQ(effect->Data().U8(EffectRec::Key), c.newKey);
        EXPECT_EQ(effect->Data().U8(EffectRec::Pitch), c.pitch);
        EXPECT_EQ(effect->Data().U8(EffectRec::Accidental), c.accidental);
    }
    EffectScore s;
    TQVMark* mark = s.Mark(itTrill, 0);
    s.Editing().TransposeEffects(mark, 1); // not a note: nothing
    s.Editing().TransposeEffects(nullptr, 1);
}

// "Effects calculate" computes the selected notes, then the groups of the
// selected grace notes; a change is laid out and raises OnChanged and
// OnRecalculate, without an undo step.
TEST(EditingEffects, SelectedNotesAndGroups) {
    EffectScore s;
    TQVNote* a = s.t.AddNote(0, 128, C5);
    TQVNote* main = s.t.AddNote(128, 128, C5);
    TQVVorschlag* group = s.Grace(128, 0, {64});
    s.Mark(itTurn, 0);
    int changed = 0;
    int recalculated = 0;
    s.t.score.OnChanged = [&](TQVObject*) { ++changed; };
    s.t.score.OnRecalculate = [&](TQVObject*) { ++recalculated; };

    s.Editing().CalcSelEffects();
    EXPECT_EQ(changed, 0) << "nothing selected";

    TQVSelPiece* sel = s.t.view.FSelPieces.emplace_back(std::make_unique<TQVSelPiece>()).get();
    sel->Piece = s.t.piece;
    TQVCalcItem first;
    first.Item = a;
    TQVCalcItem grace;
    grace.Item = group->GetNote(0);
    sel->GetMeasureList(0) = {&first, &grace, &first};
    s.Editing().CalcSelEffects();
    EXPECT_EQ(EffectItems(a).size(), 3u);
    EXPECT_EQ(Play(main), "64/64") << "the group of the selected grace note";
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(recalculated, 1);
    EXPECT_EQ(s.t.score.GetUndoCount(), 0);
    s.t.view.FSelPieces.clear();
}

// On a score the engine laid out, CalcAllEffects lays it out again when the
// effects changed, which gives the effect items their keys; reading a score
// file computes the effects of what was read.
TEST(EditingEffects, AfterLayoutAndAfterReading) {
    TInstalledServices services;
    const auto path = TestTempPath("effects.sfd");
    {
        TQVScore score;
        TQVScoreView view;
        auto* piece = new TQVPiece(&score);
        auto* part = new TQVPart(piece);
        (new TQVStaff(part))->AddNewVoice();
        part->EnsureMeasure(0);
        piece->EnsureColumn(0);
        static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)))->SetValueWord(0x0404);
        score.InitDefaultClef(CreateItem(itClef, part->GetMeasure(0)));
        TQVMeasure* measure = part->GetMeasure(0);
        auto* note = static_cast<TQVNote*>(CreateItem(itNote, measure));
        note->Data().SetU16(NoteRec::Duration, 512);
        note->Data().SetU16(NoteRec::Length, 512);
        note->Data().SetU8(NoteRec::Pitch, C5);
        static_cast<TQVMark*>(CreateItem(itMordent, measure))->SetValue(0);
        view.SetScore(&score);
        score.Relayout(0, -1, -1);
        score.SaveToFile(path.string());

        score.CalcAllEffects();
        const auto effects = EffectItems(note);
        ASSERT_EQ(effects.size(), 2u);
        EXPECT_EQ(effects[0]->Data().U8(EffectRec::Key), 62) << "D5, from the layout";
        EXPECT_EQ(effects[1]->Data().U8(EffectRec::Key), 60);
    }
    TQVScore read;
    read.LoadFromFile(path.string());
    std::filesystem::remove(path);
    TQVMeasure* measure = read.GetPiece(0)->GetPart(0)->GetMeasure(0);
    const TQVNote* note = nullptr;
    for (const TQVItem* item : measure->Items())
        if (item->ItemType() == itNote) note = static_cast<const TQVNote*>(item);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(Play(note), "0/64");
    EXPECT_EQ(Effects(note), "D5@64/64 C5@128/384");
}

// Working the effects out again keeps the swing of a swung piece: the
// straight lengths they start from are swung again afterwards.
TEST(EditingEffects, SwingStaysAfterAllEffects) {
    TInstalledServices services;
    TQVScore score;
    TQVScoreView view;
    auto* piece = new TQVPiece(&score);
    auto* part = new TQVPart(piece);
    (new TQVStaff(part))->AddNewVoice();
    part->EnsureMeasure(0);
    piece->EnsureColumn(0);
    static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)))->SetValueWord(0x0404);
    score.InitDefaultClef(CreateItem(itClef, part->GetMeasure(0)));
    TQVMeasure* measure = part->GetMeasure(0);
    auto note = [&](int tick, int length) {
        auto* n = static_cast<TQVNote*>(CreateItem(itNote, measure));
        n->Data().SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
        n->Data().SetU16(NoteRec::Duration, static_cast<uint16_t>(length));
        n->Data().SetU16(NoteRec::Length, static_cast<uint16_t>(length));
        n->Data().SetU8(NoteRec::Pitch, C5);
        return n;
    };
    TQVNote* first = note(0, 64);
    TQVNote* second = note(64, 64);
    note(128, 384);
    auto* mordent = static_cast<TQVMark*>(CreateItem(itMordent, measure));
    mordent->SetPosition(128);
    view.SetScore(&score);
    piece->SetJazzSwing(true);
    score.Relayout(0, -1, -1);
    score.ApplySwing(0, -1, nullptr);
    ASSERT_EQ(Play(first), "0/84");
    ASSERT_EQ(Play(second), "20/44");
    const int undoCount = score.GetUndoCount();

    score.CalcAllEffects();
    EXPECT_EQ(Play(first), "0/84");
    EXPECT_EQ(Play(second), "20/44");
    EXPECT_EQ(score.GetUndoCount(), undoCount) << "played data only: no undo step";
}
