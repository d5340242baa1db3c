// Palette elements applied to notes and rests: at the cursor, to the
// selection and to a clicked item; accidentals, dots, ties, accents,
// staccato, feathered beams, fingerings, note heads, brackets and lines.
// Slurs and ties drawn from notes. Each step undone once gives back the
// saved score.
#include "model/chord.h"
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
#include "model/scoretables.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/streams.h"
#include "services.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace qv;

namespace {

constexpr uint8_t F5 = 0x53;

// One piece with one part of one staff and two 4/4 measures with a treble
// clef, laid out and shown in a view.
struct ElementScore {
    qvtest::TInstalledServices services;
    TQVScore score;
    TQVScoreView view;
    TQVPiece* piece = nullptr;
    TQVPart* part = nullptr;
    int changed = 0;

    explicit ElementScore(int voices = 1) {
        piece = new TQVPiece(&score);
        part = new TQVPart(piece);
        auto* staff = new TQVStaff(part);
        while (staff->GetVoiceCount() < voices)
            staff->AddNewVoice();
        part->EnsureMeasure(1);
        piece->EnsureColumn(1);
        auto* time = static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)));
        time->SetValueWord((4 << 8) | 4);
        score.InitDefaultClef(CreateItem(itClef, Measure()));
        view.SetScore(&score);
        score.OnChanged = [this](TQVObject*) { ++changed; };
    }

    void Relayout() { score.Relayout(0, -1, -1); }
    TQVMeasure* Measure(int index = 0) const { return part->GetMeasure(index); }
    TQVEditing& Editing() { return EditingOf(score); }

    TQVVoiceRef Key(int voice = 0) const {
        TQVVoiceRef ref;
        ref.VoiceIndex = static_cast<uint8_t>(voice);
        ref.VoiceId = static_cast<uint16_t>(part->GetStaff(0)->GetVoice(voice)->VoiceId());
        return ref;
    }

    // A note (or rest, pitch -1) of a voice, appended to the first measure.
    TQVItem* Add(int tick, int duration, int pitch = 0x50, int voice = 0, bool chord = false) {
        TQVItem* item = CreateItem(pitch < 0 ? itRest : itNote, Measure());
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
            r.SetBit(NoteRec::ViewFlags, NoteFlag::Chord, chord);
        }
        item->VoiceRef = Key(voice);
        return item;
    }

    TQVMark* AddMark(uint8_t type, int tick, int value) {
        auto* mark = static_cast<TQVMark*>(CreateItem(type, Measure()));
        mark->SetPosition(static_cast<uint16_t>(tick));
        mark->SetValue(static_cast<uint8_t>(value));
        mark->VoiceRef = Key();
        return mark;
    }

    void Cursor(int tick, int voice = 0) {
        view.FCursorMeasure = 0;
        view.FCursorTick = tick;
        view.FCursorVoice = voice;
    }

    TQVItem* Apply(uint8_t code, uint8_t kind, uint16_t value = 0, TQVItem* item = nullptr, int flags = 0) {
        TQVPresentation presentation;
        return Editing().ApplyElement(presentation, item, code, kind, value, flags, 0, 0);
    }

    // Selects the laid-out notes of the measure.
    void Select(const std::vector<TQVItem*>& items) {
        view.FSelPieces.clear();
        TQVSelPiece* record = view.FSelPieces.emplace_back(std::make_unique<TQVSelPiece>()).get();
        record->Piece = piece;
        for (TQVItem* item : items) {
            ASSERT_NE(item->LayoutItem, nullptr);
            record->GetMeasureList(0).push_back(item->LayoutItem);
        }
    }

    // The items of the measure: notes by tick and pitch, marks by type.
    TQVNote* Note(int tick, int pitch = 0x50) const {
        for (TQVItem* item : Measure()->Items())
            if (auto* note = dynamic_cast<TQVNote*>(item);
                note && note->Position() == tick && note->GetPitchByte(false) == pitch)
                return note;
        return nullptr;
    }
    std::vector<TQVMark*> Marks(uint8_t type) const {
        std::vector<TQVMark*> marks;
        for (TQVItem* item : Measure()->Items())
            if (item->ItemType() == type) marks.push_back(static_cast<TQVMark*>(item));
        return marks;
    }
    template <class T> static std::vector<T*> Children(const TQVAttachedItems* owner, uint8_t type) {
        std::vector<T*> found;
        for (TQVItem* child : owner->Children())
            if (child->ItemType() == type) found.push_back(static_cast<T*>(child));
        return found;
    }
    static std::vector<int> Accidentals(const TQVNote* note) {
        std::vector<int> kinds;
        for (const TQVMark* mark : Children<TQVMark>(note, itAccidental))
            kinds.push_back(mark->Value());
        return kinds;
    }

    std::vector<uint8_t> Bytes() {
        TQVMemoryStream s;
        score.SaveToStream(s);
        return s.Data();
    }

    std::string Timeline() const {
        std::string text;
        for (const TQVItem* item : Measure()->Items()) {
            if (!MeasureItem::IsTimed(item)) continue;
            if (!text.empty()) text += " ";
            text += (item->ItemType() == itRest ? "r" : "n") + std::to_string(MeasureItem::StartOf(item)) + "/" +
                    std::to_string(MeasureItem::LengthOf(item));
        }
        return text;
    }
};

// Runs one edit as one undo step of a kind: undoing it gives back the saved
// score, redoing it the edited one.
void ElementsExpectOneStep(ElementScore& s, const std::function<void()>& edit, const std::string& name,
                   uint8_t kind = UndoKind::ApplyElement) {
    const std::vector<uint8_t> before = s.Bytes();
    const int records = s.score.GetUndoCount();
    const int changed = s.changed;
    edit();
    const std::vector<uint8_t> after = s.Bytes();
    EXPECT_NE(after, before) << name << ": the edit changed nothing";
    EXPECT_EQ(s.changed, changed + 1) << name;
    ASSERT_EQ(s.score.GetUndoCount(), records + 1) << name;
    EXPECT_EQ(s.score.GetUndoRecord(records)->Kind, kind) << name;
    s.score.Undo(1);
    EXPECT_TRUE(s.Bytes() == before) << name << ": undo";
    s.score.Redo(1);
    EXPECT_TRUE(s.Bytes() == after) << name << ": redo";
}

// An edit that changes nothing: no record, no Changed, the same score.
void ExpectNoStep(ElementScore& s, const std::function<void()>& edit, const std::string& name) {
    const std::vector<uint8_t> before = s.Bytes();
    const int records = s.score.GetUndoCount();
    const int changed = s.changed;
    edit();
    EXPECT_TRUE(s.Bytes() == before) << name;
    EXPECT_EQ(s.score.GetUndoCount(), records) << name;
    EXPECT_EQ(s.changed, changed) << name;
}

} // namespace

// Accidentals at the cursor: a sharp on a sharp doubles it, once more takes
// it off and leaves the next F of the voice the double sharp it had; a flat
// replaces a natural; the changed note is the preview note.
TEST(ApplyElement, AccidentalsCycleAndKeepTheNextNote) {
    ElementScore s;
    TQVNote* first = static_cast<TQVNote*>(s.Add(0, 128, F5));
    s.Add(128, 128, F5);
    s.Add(256, 256, -1);
    TQVMark* sharp = static_cast<TQVMark*>(CreateItem(itAccidental, first));
    sharp->SetValue(AccidentalKind::Sharp);
    s.Relayout();
    s.Cursor(0);

    struct Step {
        const char* name;
        uint8_t kind;
        std::vector<int> first, next;
    };
    const Step steps[] = {
        {"sharp on a sharp", AccidentalKind::Sharp, {AccidentalKind::DoubleSharp}, {}},
        {"sharp on a double sharp", AccidentalKind::Sharp, {}, {AccidentalKind::DoubleSharp}},
        {"natural on nothing", AccidentalKind::Natural, {AccidentalKind::Natural}, {AccidentalKind::DoubleSharp}},
        {"flat on a natural", AccidentalKind::Flat, {AccidentalKind::Flat}, {AccidentalKind::DoubleSharp}},
    };
    for (const Step& step : steps) {
        s.score.FPreviewNote = nullptr;
        ElementsExpectOneStep(s, [&] { s.Apply(itAccidental, step.kind); }, step.name);
        EXPECT_EQ(ElementScore::Accidentals(s.Note(0, F5)), step.first) << step.name;
        EXPECT_EQ(ElementScore::Accidentals(s.Note(128, F5)), step.next) << step.name;
    }
    // The preview note of the last step (taken before the undo and redo).
    s.score.FPreviewNote = nullptr;
    s.Apply(itAccidental, AccidentalKind::Flat);
    EXPECT_EQ(s.score.FPreviewNote, s.Note(0, F5));
    EXPECT_EQ(ElementScore::Accidentals(s.Note(0, F5)), std::vector<int>{AccidentalKind::DoubleFlat});
}

// Dots: the quarter's length with one, two and three dots, taken off again;
// the note covers what follows in its voice and the rests are filled in; a
// dot past the measure's end is refused and the last length becomes 0; a
// rest takes dots too.
TEST(ApplyElement, DotsToggleTheLength) {
    struct Case {
        const char* name;
        uint16_t value;
        int length;
        const char* timeline;
    };
    const Case cases[] = {
        {"one dot", 0, 192, "n0/192 r192/64 r256/256"},
        {"two dots", 1, 224, "n0/224 r224/32 r256/256"},
        {"three dots", 2, 240, "n0/240 r240/16 r256/256"},
    };
    for (const Case& c : cases) {
        ElementScore s;
        s.Add(0, 128);
        s.Add(128, 128, 0x52);
        s.Add(256, 256, -1);
        s.Relayout();
        s.Cursor(0);
        ElementsExpectOneStep(s, [&] { s.Apply(itDots, 0, c.value); }, c.name);
        TQVNote* note = s.Note(0);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->Length(), c.length) << c.name;
        EXPECT_EQ(s.Timeline(), c.timeline) << c.name << ": the next note is covered";
        EXPECT_EQ(s.score.FLastDuration, 64) << c.name;
        const auto dots = ElementScore::Children<TQVMark>(note, itDots);
        ASSERT_EQ(dots.size(), 1u) << c.name;
        EXPECT_EQ(dots[0]->ValueWord(), c.value) << c.name;

        ElementsExpectOneStep(s, [&] { s.Apply(itDots, 0, c.value); }, std::string(c.name) + " taken off");
        EXPECT_EQ(s.Note(0)->Length(), 128) << c.name;
        EXPECT_TRUE(ElementScore::Children<TQVMark>(s.Note(0), itDots).empty()) << c.name;
    }

    ElementScore s;
    s.Add(0, 256, -1);
    s.Add(256, 128, -1);
    s.Add(384, 128);
    s.Relayout();
    s.Cursor(384);
    s.score.FLastDuration = 128;
    ExpectNoStep(s, [&] { EXPECT_EQ(s.Apply(itDots, 0), nullptr); }, "past the measure's end");
    EXPECT_EQ(s.Note(384)->Length(), 128);
    EXPECT_EQ(s.score.FLastDuration, 0);

    s.Cursor(0);
    ElementsExpectOneStep(s, [&] { s.Apply(itDots, 0); }, "rest");
    EXPECT_EQ(s.Timeline(), "r0/384 n384/128");
    s.Cursor(384);
    ExpectNoStep(s, [&] { s.Apply(itDots, 0, 1); }, "a rest past the measure's end");
}

// A tie applied at a chord of three: three ties, the lowest bends down, the
// highest up, the middle one keeps the side it was made with.
TEST(ApplyElement, TiesOfAChordAtTheCursor) {
    ElementScore s;
    s.Add(0, 128, 0x50);
    s.Add(0, 128, 0x54, 0, true);
    s.Add(0, 128, 0x57, 0, true);
    // The chord again: a tie joins equal pitches only.
    s.Add(128, 128, 0x50);
    s.Add(128, 128, 0x54, 0, true);
    s.Add(128, 128, 0x57, 0, true);
    s.Add(256, 256, -1);
    s.Relayout();
    s.Cursor(0);
    const bool middleLow = s.score.IsNoteLow(s.Note(0, 0x54), false);
    ElementsExpectOneStep(s, [&] { s.Apply(itLiga, 0x10); }, "tie");
    const int pitches[] = {0x50, 0x54, 0x57};
    std::vector<bool> down;
    for (const int pitch : pitches) {
        const auto ties = ElementScore::Children<TQVLiga>(s.Note(0, pitch), itLiga);
        ASSERT_EQ(ties.size(), 1u) << pitch;
        EXPECT_TRUE(ties[0]->Data().Bit(LigaRec::Flags, 4)) << "a tie";
        EXPECT_EQ(ties[0]->Data().U16(LigaRec::Span), 128);
        EXPECT_EQ(ties[0]->GetViewFlags(TQVViewStyle::vsComposition),
                  ties[0]->GetViewFlags(TQVViewStyle::vsPart));
        down.push_back(!ties[0]->IsCurveUp(TQVViewStyle::vsComposition));
    }
    EXPECT_EQ(down, (std::vector<bool>{true, middleLow, false}));

    // Applied again, every tie turns by its stem, the chord split again.
    ElementsExpectOneStep(s, [&] { s.Apply(itLiga, 0x10); }, "tie again");
    for (const int pitch : pitches) {
        const auto ties = ElementScore::Children<TQVLiga>(s.Note(0, pitch), itLiga);
        ASSERT_EQ(ties.size(), 1u);
        EXPECT_TRUE(ties[0]->Data().Bit(LigaRec::Flags, 5)) << pitch;
    }
    EXPECT_FALSE(ElementScore::Children<TQVLiga>(s.Note(0, 0x50), itLiga)[0]->IsCurveUp(TQVViewStyle::vsAll));
    EXPECT_TRUE(ElementScore::Children<TQVLiga>(s.Note(0, 0x57), itLiga)[0]->IsCurveUp(TQVViewStyle::vsAll));
}

// A slur by stem (the palette's automatic direction) goes round the heads,
// away from the stems, in one voice; with two voices it keeps to its
// voice's stem side. A tie to a note of another pitch is not made.
TEST(ApplyElement, SlursAwayFromTheStemsAndTiesToTheSamePitch) {
    ElementScore s;
    s.Add(0, 64, 0x50);  // a low note: stem up
    s.Add(64, 64, 0x62); // a high note: stem down
    s.Add(128, 64, 0x50);
    s.Add(192, 64, 0x52);
    s.Add(256, 64, 0x54);
    s.Add(320, 64, 0x54);
    s.Add(384, 128, -1);
    for (const size_t flags : {NoteRec::ViewFlags, NoteRec::PartViewFlags})
        s.Note(64, 0x62)->Data().SetBit(flags, NoteFlag::StemDown, true);
    s.Relayout();
    ASSERT_TRUE(s.Note(0)->IsStemUp(TQVViewStyle::vsComposition));
    ASSERT_FALSE(s.Note(64, 0x62)->IsStemUp(TQVViewStyle::vsComposition));
    for (const auto& [tick, pitch, down] : {std::tuple{0, 0x50, true}, std::tuple{64, 0x62, false}}) {
        s.Apply(itLiga, 0x20, 0, s.Note(tick, pitch));
        const auto slurs = ElementScore::Children<TQVLiga>(s.Note(tick, pitch), itLiga);
        ASSERT_EQ(slurs.size(), 1u) << tick;
        EXPECT_EQ(!slurs[0]->IsCurveUp(TQVViewStyle::vsComposition), down) << tick;
        EXPECT_EQ(!slurs[0]->IsCurveUp(TQVViewStyle::vsPart), down) << tick;
    }
    // C then D: no tie; E then E: tied.
    EXPECT_EQ(s.Apply(itLiga, 0x30, 0, s.Note(128)), nullptr);
    EXPECT_TRUE(ElementScore::Children<TQVLiga>(s.Note(128), itLiga).empty());
    EXPECT_NE(s.Apply(itLiga, 0x30, 0, s.Note(256, 0x54)), nullptr);
    EXPECT_EQ(ElementScore::Children<TQVLiga>(s.Note(256, 0x54), itLiga).size(), 1u);
}

// The marks of the measure at the note: an accent cycles 0 -> 1 -> gone; a
// right-hand fingering turns a left-hand finger 2 into 12; staccato applied
// to two selected notes of a chord makes one mark.
TEST(ApplyElement, MeasureMarksAtTheNote) {
    {
        ElementScore s;
        s.Add(0, 128);
        s.Add(128, 384, -1);
        s.Relayout();
        s.Cursor(0);
        int velocities = 0;
        s.score.OnRecalculate = [&](TQVObject*) { ++velocities; };
        const std::vector<int> kinds[] = {{0}, {1}, {}};
        for (const auto& expected : kinds) {
            ElementsExpectOneStep(s, [&] { s.Apply(itArticulation, 0); }, "accent");
            std::vector<int> found;
            for (const TQVMark* mark : s.Marks(itArticulation)) {
                found.push_back(mark->Value());
                EXPECT_EQ(mark->Position(), 0);
                EXPECT_EQ(mark->Data().U8(MarkRec::ViewFlags), 16);
            }
            EXPECT_EQ(found, expected);
        }
        EXPECT_GE(velocities, 3) << "OnRecalculate after each";
    }
    {
        ElementScore s;
        s.Add(0, 128);
        s.Add(128, 384, -1);
        s.AddMark(itFingering, 0, 2);
        s.Relayout();
        s.Cursor(0);
        ElementsExpectOneStep(s, [&] { EXPECT_EQ(s.Apply(itFingering, 11), nullptr) << "nothing made"; }, "fingering");
        const auto fingerings = s.Marks(itFingering);
        ASSERT_EQ(fingerings.size(), 1u);
        EXPECT_EQ(fingerings[0]->Value(), 12);
    }
    {
        ElementScore s;
        s.Add(0, 128, 0x50);
        s.Add(0, 128, 0x54, 0, true);
        s.Add(128, 384, -1);
        s.Relayout();
        s.Select({s.Note(0, 0x50), s.Note(0, 0x54)});
        TQVItem* made = nullptr;
        ElementsExpectOneStep(s, [&] { made = s.Apply(itStaccato, 0); }, "staccato");
        const auto marks = s.Marks(itStaccato);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(s.view.FSelPieces[0]->MeasureCount(), 0) << "the selection was read and emptied";
        // The tremolo at the cursor takes the flag byte 0.
        s.Cursor(0);
        ElementsExpectOneStep(s, [&] { s.Apply(itTremolo, 0, 2); }, "tremolo");
        ASSERT_EQ(s.Marks(itTremolo).size(), 1u);
        EXPECT_EQ(s.Marks(itTremolo)[0]->Data().U8(MarkRec::ViewFlags), 0);
        EXPECT_EQ(s.Marks(itTremolo)[0]->ValueWord(), 2);
    }
}

// A crescendo beam on a beamed group sets 1 on each of its notes, and
// clears it again; a note outside the group keeps its byte.
TEST(ApplyElement, CrescendoBeamTogglesTheGroup) {
    ElementScore s;
    for (int tick = 0; tick < 256; tick += 64) {
        TQVItem* note = s.Add(tick, 64);
        note->Data().SetU8(NoteRec::BeamFlags, static_cast<uint8_t>(tick < 192 ? 0x11 : 0x10));
    }
    s.Add(256, 128);
    s.Add(384, 128, -1);
    s.Measure()->Rebeam(0, -1, true, nullptr, true);
    s.Relayout();
    ASSERT_NE(s.Note(0)->FBeamGroup, 0);
    ASSERT_EQ(s.Note(192)->FBeamGroup, s.Note(0)->FBeamGroup);
    s.Cursor(64);
    for (const int expected : {1, 0}) {
        ElementsExpectOneStep(s, [&] { s.Apply(145, 0); }, "crescendo " + std::to_string(expected));
        for (int tick = 0; tick < 256; tick += 64)
            EXPECT_EQ(s.Note(tick)->Data().U8(NoteRec::StemFlags) & 7, expected) << tick;
        EXPECT_EQ(s.Note(256)->Data().U8(NoteRec::StemFlags) & 7, 0);
    }
}

// Note heads, brackets and lines on a clicked note (the selection is
// cleared first); a glissando or slide applied twice leaves none.
TEST(ApplyElement, ClickedNoteHeadsBracketsAndLines) {
    struct Case {
        const char* name;
        uint8_t code, kind;
        std::function<int(const TQVNote&)> read;
        int first, second;
    };
    auto style = [](const TQVNote& n) { return int(n.Data().U8(NoteRec::HeadStyle)); };
    auto bracket = [](const TQVNote& n) { return int(n.Data().U8(NoteRec::BeamFlags) & 0x0C); };
    auto lines = [](uint8_t kind) {
        return [kind](const TQVNote& n) {
            int count = 0;
            for (const TQVLiga* liga : ElementScore::Children<TQVLiga>(&n, itLiga))
                if ((liga->Data().U8(LigaRec::Flags) & 0x0C) == kind) ++count;
            return count;
        };
    };
    auto attached = [](uint8_t type) {
        return [type](const TQVNote& n) {
            const auto marks = ElementScore::Children<TQVMark>(&n, type);
            return marks.empty() ? -1 : int(marks.size()) * 10 + marks[0]->Value();
        };
    };
    const Case cases[] = {
        {"head form 2", 41, 2, style, 2, 0},
        {"head form 3", 42, 0, style, 3, 0},
        {"head form 1", 43, 0, style, 1, 0},
        {"head form 4", 44, 0, style, 4, 0},
        {"drum note style 7", 40, 7, style, 7, 0},
        {"brackets of form 2", 79, 1, bracket, 8, 0},
        {"glissando", itGlissando, 1, lines(4), 1, 0},
        {"slide", 29, 0, lines(8), 1, 0},
        {"harmonic head", itHarmonicHead, 0, attached(itHarmonicHead), 10, -1},
        {"lift", itLift, 0, attached(itLift), 10, -1},
        {"fall 0 then 1", itFall, 0, attached(itFall), 10, 11},
    };
    for (const Case& c : cases) {
        ElementScore s;
        s.Add(0, 128);
        s.Add(128, 384, -1);
        s.Relayout();
        s.Select({s.Note(0)});
        ElementsExpectOneStep(s, [&] { s.Apply(c.code, c.kind, 0, s.Note(0)); }, c.name);
        EXPECT_EQ(c.read(*s.Note(0)), c.first) << c.name;
        ElementsExpectOneStep(s, [&] { s.Apply(c.code, c.kind, 0, s.Note(0)); }, std::string(c.name) + " again");
        EXPECT_EQ(c.read(*s.Note(0)), c.second) << c.name;
    }

    // A glissando beside a slide: each line is of its own kind.
    ElementScore s;
    s.Add(0, 128);
    s.Add(128, 384, -1);
    s.Relayout();
    s.Apply(29, 0, 0, s.Note(0));
    TQVItem* made = s.Apply(itGlissando, 1, 0, s.Note(0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ItemType(), itLiga);
    EXPECT_EQ(made->Data().U8(LigaRec::Flags), 5);
    EXPECT_EQ(made->Data().U8(LigaRec::PartFlags), 5);
    EXPECT_EQ(made->Data().U16(LigaRec::Span), 128);
    EXPECT_EQ(ElementScore::Children<TQVLiga>(s.Note(0), itLiga).size(), 2u);
}

// Nothing selected and no note at the cursor: nothing changes, no step, no
// Changed; marks are only bracketed.
TEST(ApplyElement, NothingToApplyTo) {
    ElementScore s;
    s.Add(0, 128);
    s.Add(128, 384, -1);
    s.Relayout();
    for (const uint8_t code : {uint8_t(itAccidental), uint8_t(itDots), uint8_t(itLiga), uint8_t(itArticulation)}) {
        s.Cursor(256);
        ExpectNoStep(s, [&] { EXPECT_EQ(s.Apply(code, 0), nullptr); }, "empty tick, code " + std::to_string(code));
        s.Cursor(0, 1);
        ExpectNoStep(s, [&] { EXPECT_EQ(s.Apply(code, 0), nullptr); }, "other voice, code " + std::to_string(code));
    }
    // A selected rest takes brackets and dots only.
    s.Cursor(256);
    TQVItem* rest = nullptr;
    for (TQVItem* item : s.Measure()->Items())
        if (item->ItemType() == itRest) rest = item;
    ASSERT_NE(rest, nullptr);
    s.Select({rest});
    ExpectNoStep(s, [&] { s.Apply(itAccidental, 2); }, "accidental on a rest");
    s.Select({rest});
    ElementsExpectOneStep(s, [&] { s.Apply(79, 0); }, "brackets on a rest");
    for (TQVItem* item : s.Measure()->Items())
        if (item->ItemType() == itRest) {
            EXPECT_EQ(item->Data().U8(RestRec::ViewFlags) & 0x0C, 4);
        }
}

// Slurs drawn from a note: the arguments go into the curve; the piano
// palette's request turns the curve away from the stem once; selected notes
// each get one; one undo step of its kind each time.
TEST(InsertLiga, CurvesFromNotes) {
    ElementScore s(2);
    s.Add(0, 128);
    s.Add(128, 128, 0x62);
    s.Add(256, 256, -1);
    s.Add(0, 512, 0x45, 1);
    s.Relayout();
    TQVPresentation presentation;
    TQVLiga* liga = nullptr;
    ElementsExpectOneStep(
        s, [&] { liga = s.Editing().InsertLiga(presentation, s.Note(0, 0x45), 0, 200, 0x01, 40, -24); },
        "drawn", UndoKind::InsertLiga);
    auto ligas = ElementScore::Children<TQVLiga>(s.Note(0, 0x45), itLiga);
    ASSERT_EQ(ligas.size(), 1u);
    EXPECT_EQ(ligas[0]->Data().U16(LigaRec::Span), 200);
    EXPECT_EQ(ligas[0]->Data().U8(LigaRec::EndVoice), 0x01);
    // The score view's horizontal offsets are its defaults.
    for (const TQVViewStyle vs : {TQVViewStyle::vsPart, TQVViewStyle::vsTab})
        EXPECT_EQ(ligas[0]->GetEndX(vs), 40);
    for (const TQVViewStyle vs : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart, TQVViewStyle::vsTab})
        EXPECT_EQ(ligas[0]->GetEndY(vs), -24);

    const bool up = s.Note(128, 0x62)->IsStemUp(TQVViewStyle::vsComposition);
    s.score.FLigaStemRequest = true;
    liga = s.Editing().InsertLiga(presentation, s.Note(128, 0x62), 0, 0, 0, 0, 0);
    ASSERT_NE(liga, nullptr);
    EXPECT_EQ(!liga->IsCurveUp(TQVViewStyle::vsComposition), up);
    EXPECT_FALSE(s.score.FLigaStemRequest) << "one shot";

    s.Select({s.Note(0), s.Note(128, 0x62)});
    ElementsExpectOneStep(
        s, [&] { liga = s.Editing().InsertLiga(presentation, nullptr, 0x10, 0, 0, 0, 0); }, "selected",
        UndoKind::InsertLiga);
    EXPECT_EQ(ElementScore::Children<TQVLiga>(s.Note(0), itLiga).size(), 1u);
    EXPECT_EQ(ElementScore::Children<TQVLiga>(s.Note(128, 0x62), itLiga).size(), 2u);
    ExpectNoStep(
        s, [&] { EXPECT_EQ(s.Editing().InsertLiga(presentation, nullptr, 0, 0, 0, 0, 0), nullptr); },
        "nothing selected");
}
