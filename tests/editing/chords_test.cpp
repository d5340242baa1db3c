// Chords at the cursor: chord notes (MIDI keys spelt in the key at the
// cursor), chord symbols, chord frames in the measure and on the page,
// removing them, and chord symbols named from the notes ("Calculate chords");
// each edit one undo step that gives back the saved bytes.
#include "commandscore.h"

#include "editing/entrycodes.h"
#include "model/chord.h"
#include "model/musichelpers.h"
#include "model/text.h"
#include "platform/base/exception.h"

using namespace qv;
using namespace qvtest;
using namespace qv::MeasureItem;

namespace {

using TChordNote = TQVEditing::TChordNote;

// A view that reports the accidental the key signature puts in force for a
// step (as the window does before any accidental of the measure).
struct TSpellView : TCommandView {
    // A copy of the code in the score's key signature. The view does not read the score for it, so
    // whoever adds a signature must set this as well; 0 stands for no accidentals.
    int KeyCode = 0;
    int GetAccidentalAtCursor(int, int step) override {
        // Codes 1 to 7 are the sharp keys and 11 to 17 the flat ones, so 3 is A major and 12 has
        // two flats. The answer is 1 for a sharp, -1 for a flat and 0 for a step the key leaves
        // alone or a code outside both ranges. The staff is ignored.
        if (KeyCode >= 1 && KeyCode <= 7 && KeyHasAccidental(step, KeyCode, {})) return 1;
        if (KeyCode >= 11 && KeyCode <= 17 && KeyHasAccidental(step, KeyCode, {})) return -1;
        return 0;
    }
};

// The command score with a spelling view as its active window.
struct TChordScore : TCommandScore {
    // Set as the score's active window, so the editing commands take the cursor, the selection and
    // the accidentals in force from here.
    TSpellView spell;
    int layouts = 0;

    explicit TChordScore(int staves = 1, int measures = 2) : TCommandScore(staves, 1, measures) {
        // The link is made both ways: the view needs the score, and the score needs the view as
        // its active window.
        spell.SetScore(&score);
        score.SetActiveWindow(&spell);
        // Counts the layouts the score asks for. The tests compare differences, because setting up
        // a score may already have counted some.
        score.OnRecalculate = [this](TQVObject*) { ++layouts; };
        Relayout();
    }

    // Moves the cursor's place and goes back to voice 0 and page 0. The tablature string and fret
    // are left alone, and a test that needs another page must set it after this call.
    void At(int tick, int measure = 0, int staff = 0) {
        spell.FCursorMeasure = measure;
        spell.FCursorTick = tick;
        spell.FCursorStaff = staff;
        spell.FCursorVoice = 0;
        spell.FCursorPage = 0;
    }

    // A key signature (Code, minor) at the start of measure 0.
    void KeySignature(int code, bool minor) {
        auto* mark = static_cast<TQVMark*>(CreateItem(itKeySignature, Measure()));
        mark->SetValue(static_cast<uint8_t>(code));
        // Bit 0 of the view flags tells minor from major.
        mark->Data().SetBit(MarkRec::ViewFlags, 0, minor);
        // The mark and the view's copy have to agree, or the notes would be spelt in one key and
        // checked against another.
        spell.KeyCode = code;
        Relayout();
    }

    // Gives the measure's own items in their order. Items held inside another, such as the
    // accidentals of a note or the notes of a grace group, are not found this way.
    std::vector<TQVItem*> Items(uint8_t type, int measure = 0) const {
        std::vector<TQVItem*> list;
        for (TQVItem* item : Measure(measure)->Items())
            if (item->ItemType() == type) list.push_back(item);
        return list;
    }

    // The selection of the active view: the laid-out items.
    void SelectInSpell(const std::vector<TQVItem*>& items) {
        // The new selection replaces the old one.
        spell.FSelPieces.clear();
        TQVSelPiece* record = spell.FSelPieces.emplace_back(std::make_unique<TQVSelPiece>()).get();
        record->Piece = piece;
        for (TQVItem* item : items) {
            // The selection holds laid-out items, so the score must have been laid out after the
            // items were added. A failed assertion leaves only this helper, not the test that
            // called it.
            ASSERT_NE(item->LayoutItem, nullptr);
            record->GetMeasureList(0).push_back(item->LayoutItem);
        }
    }
};

// A note given by its MIDI key, with the spelling left to the command. The step stays at its
// default.
TChordNote KeyNote(int key, int string = 0, int fret = 0) {
    TChordNote n;
    n.Key = static_cast<int16_t>(key);
    n.TabString = static_cast<uint8_t>(string);
    n.TabFret = static_cast<uint8_t>(fret);
    return n;
}

// A note given by its written step, counted from 0 for C. The record counts steps from 1, so
// StepNote(2, 5) stores 3 and is written as E with the pitch byte 0x52.
TChordNote StepNote(int step, int octave, int code = 0) {
    TChordNote n;
    n.Step = static_cast<uint8_t>(step + 1);
    n.Octave = static_cast<int16_t>(octave);
    n.Code = static_cast<uint8_t>(code);
    return n;
}

// The accidental kind of a note's first accidental mark; -1 without one.
int AccidentalOf(const TQVItem* item) {
    const auto* note = dynamic_cast<const TQVNote*>(item);
    // A different value from the -1 of a note without a sign, so an item that is no note cannot
    // pass for one.
    if (!note) return -2;
    for (int i = 0; i < note->GetChildCount(); ++i)
        if (note->GetChild(i)->ItemType() == itAccidental)
            return note->GetChild(i)->Data().U8(MarkRec::Value);
    return -1;
}

std::vector<uint8_t> ChordBytes(const TQVItem* item) {
    const auto* chord = dynamic_cast<const TQVChord*>(item);
    // Something that is no chord symbol, or one without a record, gives an empty list, so a
    // comparison with an expected record fails instead of crashing.
    if (!chord || !chord->ChordData()) return {};
    return *chord->ChordData();
}

// --- chord notes -----------------------------------------------------------------

TEST(ChordNotes, MidiKeysSpeltInTheKeyAtTheCursor) {
    struct Case {
        const char* name;
        int keyCode;
        bool minor;
        int midiKey;
        uint8_t pitch;  // octave x 16 + step
        int accidental; // the accidental kind marked, -1 none
    };
    // The pitch byte holds only the written step and its octave; the alteration is in the mark or
    // in the key. MIDI key 70 is B flat, written on step 6 of octave 5, which is 5 x 16 + 6 =
    // 0x56. MIDI key 59 sounds as the B of octave 4, but as the tonic of C flat major it is
    // written as C of octave 5, 0x50: the octave follows the written step and not the sound.
    const Case cases[] = {
        {"B flat in F major, flat in force", 11, false, 70, 0x56, -1},
        {"B flat in C major", 0, false, 70, 0x56, AccidentalKind::Flat},
        {"C sharp in A major, sharp in force", 3, false, 61, 0x50, -1},
        {"C sharp in A minor", 0, true, 61, 0x50, AccidentalKind::Sharp},
        {"minor second in A minor: B flat", 0, true, 70, 0x56, AccidentalKind::Flat},
        {"C flat major: its tonic is C flat", 17, false, 59, 0x50, -1},
        {"C flat major: an octave up", 17, false, 71, 0x60, -1},
        {"C flat major: F natural", 17, false, 65, 0x53, AccidentalKind::Natural},
        {"free key spells as C major", FreeKey, true, 70, 0x56, AccidentalKind::Flat},
        {"E in C major", 0, false, 64, 0x52, -1},
    };
    for (const Case& c : cases) {
        // Each case has a score of its own, so no accidental or key of the case before can bear on
        // the spelling.
        TChordScore s;
        s.KeySignature(c.keyCode, c.minor);
        s.At(0);
        s.Editing().InsertChordNotes(1, {KeyNote(c.midiKey)}, 128, nullptr, 0, false);
        const std::vector<TQVItem*> notes = s.Items(itNote);
        ASSERT_EQ(notes.size(), 1u) << c.name;
        EXPECT_EQ(notes[0]->Data().U8(NoteRec::Pitch), c.pitch) << c.name;
        // A mark is expected only where the key does not already give the alteration, or where a
        // natural has to cancel it.
        EXPECT_EQ(AccidentalOf(notes[0]), c.accidental) << c.name;
    }
}

TEST(ChordNotes, OneStepOneLayoutAndTheCursorKept) {
    TChordScore s;
    s.Add(0, 512, -1);
    s.Relayout();
    s.At(128);
    // The string and fret differ from the 1 and 4 that the last chord note brings, so a cursor
    // that was moved and not put back would show.
    s.spell.FCursorString = 3;
    s.spell.FCursorFret = 7;
    s.score.AddState = TQVAddState::asInsert;
    // C E G B flat: two step records (one with an extra code), a MIDI key, a
    // skipped record; insert mode does not move the rest after the chord.
    const std::vector<TChordNote> notes = {StepNote(0, 5, EntryCode::Staccato), StepNote(2, 5), KeyNote(67),
                                           TChordNote{}, KeyNote(70, 1, 4)};
    // Five records go in and four notes come out, because the empty record between the two MIDI
    // keys is passed over.
    ExpectOneStep(
        s, [&] { s.Editing().InsertChordNotes(5, notes, 128, nullptr, 0, false); }, "chord of four",
        UndoKind::InsertChord);
    std::vector<TQVItem*> chord;
    for (TQVItem* note : s.Items(itNote))
        if (StartOf(note) == 128) chord.push_back(note);
    ASSERT_EQ(chord.size(), 4u);
    std::vector<uint8_t> pitches;
    for (TQVItem* note : chord) {
        EXPECT_TRUE(note->Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord));
        EXPECT_EQ(LengthOf(note), 128);
        pitches.push_back(note->Data().U8(NoteRec::Pitch));
    }
    // Sorted because the order of the chord's notes in the measure is not what is tested. The keys
    // 67 and 70 are G and B flat, 0x54 and 0x56.
    std::sort(pitches.begin(), pitches.end());
    EXPECT_EQ(pitches, (std::vector<uint8_t>{0x50, 0x52, 0x54, 0x56}));
    // The last key's tablature position was entered with its string.
    EXPECT_EQ(s.score.GetUndoCount(), 1);
    EXPECT_EQ(s.spell.FCursorString, 3);
    EXPECT_EQ(s.spell.FCursorFret, 7);
    // The chord entry state must not stay on once the command is done, or it could reach later
    // input.
    EXPECT_FALSE(s.score.FChordEntry);
    // The extra code of the first record gives one staccato for the chord.
    EXPECT_EQ(s.Items(itStaccato).size(), 1u);
    // Rests fill the rest of the measure: one quarter before, two after.
    int restTime = 0;
    for (TQVItem* rest : s.Items(itRest))
        restTime += LengthOf(rest);
    // The measure has 512 ticks and the chord takes 128 of them, which leaves 384.
    EXPECT_EQ(restTime, 384);
}

TEST(ChordNotes, LaidOutOnce) {
    TChordScore s;
    s.At(0);
    // Taken before the command because building the score has already run a layout. Four notes
    // entered one after another must still cost a single layout.
    const int layouts = s.layouts;
    s.Editing().InsertChordNotes(4, {StepNote(0, 5), StepNote(2, 5), StepNote(4, 5), StepNote(6, 5)}, 128,
                                 nullptr, 0, false);
    EXPECT_EQ(s.layouts - layouts, 1);
    EXPECT_EQ(s.Items(itNote).size(), 4u);
}

TEST(ChordNotes, UndoRestoresTheMeasureANoteRanInto) {
    TChordScore s;
    // The pitch 0x52 is not in the chord entered below, so what is left of this note in the next
    // measure can be told from the chord.
    s.Add(0, 256, 0x52, 0, 0, false, 1);
    s.Add(256, 256, -1, 0, 0, false, 1);
    s.Relayout();
    // From tick 384 only 128 of the 256 ticks fit before the bar line at 512. The other 128 go to
    // the start of measure 1.
    s.At(384);
    // A half from the last quarter: each note is split and tied into the
    // next measure, whose first note gives way.
    ExpectOneStep(
        s,
        [&] {
            s.Editing().InsertChordNotes(2, {StepNote(0, 5), StepNote(4, 5)}, 256, nullptr, 0, false);
        },
        "split chord", UndoKind::InsertChord);
    std::vector<TQVItem*> next = s.Items(itNote, 1);
    // Two notes and no third: the old note's remaining half does not come back as a note of its
    // own.
    ASSERT_EQ(next.size(), 2u);
    for (TQVItem* note : next) {
        EXPECT_EQ(StartOf(note), 0);
        EXPECT_EQ(LengthOf(note), 128);
        EXPECT_NE(note->Data().U8(NoteRec::Pitch), 0x52);
    }
    // The first halves stay in measure 0, one for each chord note.
    EXPECT_EQ(s.Items(itNote, 0).size(), 2u);
}

TEST(ChordNotes, GraceChordAndBadInput) {
    TChordScore s;
    s.Add(0, 512, 0x54);
    s.Relayout();
    s.At(0);
    ExpectOneStep(
        s,
        [&] {
            // The last argument asks for grace notes, which go before the main note and take no
            // time from it.
            s.Editing().InsertChordNotes(2, {StepNote(0, 5), StepNote(2, 5)}, 64, nullptr, 0, true);
        },
        "grace chord", UndoKind::InsertChord);
    const std::vector<TQVItem*> groups = s.Items(itGraceGroup);
    ASSERT_EQ(groups.size(), 1u);
    const auto* group = dynamic_cast<const TQVVorschlag*>(groups[0]);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetNoteCount(), 2);
    // The second note stands on the first and does not follow it: same start, and the chord flag
    // set on it.
    EXPECT_EQ(StartOf(group->GetNote(0)), StartOf(group->GetNote(1)));
    EXPECT_TRUE(group->GetNote(1)->Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord));
    // The main note stays.
    EXPECT_EQ(s.Items(itNote).size(), 1u);

    ExpectNoStep(
        s,
        [&] {
            // One input for each limit: a MIDI key above 127, a step beyond the seven of the scale
            // (8 is stored as 9) and a length of zero. Each has to throw before the score is
            // touched, which the check around them confirms.
            EXPECT_THROW(s.Editing().InsertChordNotes(1, {KeyNote(128)}, 128, nullptr, 0, false), EQVError);
            EXPECT_THROW(s.Editing().InsertChordNotes(1, {StepNote(8, 5)}, 128, nullptr, 0, false), EQVError);
            EXPECT_THROW(s.Editing().InsertChordNotes(1, {StepNote(0, 5)}, 0, nullptr, 0, false), EQVError);
        },
        "bad chord notes");
}

// --- chord symbols -----------------------------------------------------------------

TEST(ChordSymbols, SetTwiceUpdatesTheFirstAndGoesBeforeTheNotes) {
    TChordScore s(2);
    s.Add(128, 128, 0x50);
    s.Relayout();
    int asked = 0;
    // Supplies the text when the caller brings no tokens. It puts the record's third byte, the
    // root, into the text, so the test can see which record was asked about.
    s.score.GetChordText = [&](TQVObject*, const TQVChordRecord& data, TQVChordTokenList& list) {
        ++asked;
        list.assign(1, TQVChordToken{});
        list[0].Text = "root " + std::to_string(data.size() > 2 ? data[2] : 0);
    };
    s.At(128);
    TQVPresentation presentation;
    InitPresentation(0, presentation, 10, -30);
    presentation.FontName = "Serif";
    presentation.FontSize = 11.6f;
    // The first byte counts the bytes that follow the second: 2 here, for the root and one more,
    // and 3 in the record with three such bytes used further down.
    const TQVChordRecord c = {2, 0, 0x00, 0x10};
    ExpectOneStep(
        s, [&] { s.Editing().SetChordSymbol(presentation, c, nullptr, 16); }, "new symbol",
        UndoKind::InsertChord);
    std::vector<TQVItem*> symbols = s.Items(itChordSymbol);
    ASSERT_EQ(symbols.size(), 1u);
    auto* chord = static_cast<TQVChord*>(symbols[0]);
    EXPECT_EQ(ChordBytes(chord), c);
    EXPECT_EQ(chord->Data().U16(ChordRec::Position), 128);
    EXPECT_EQ(chord->Data().U8(ChordRec::VoiceCode), 0);
    // The last argument of the call ends up in the symbol's view flags.
    EXPECT_EQ(chord->GetViewFlags(TQVViewStyle::vsComposition), 16);
    EXPECT_EQ(chord->GetOffsetX(TQVViewStyle::vsPart), 10);
    EXPECT_EQ(chord->GetOffsetY(TQVViewStyle::vsComposition), -30);
    EXPECT_EQ(chord->FontName, "Serif");
    // The font size is kept as a whole number, so 11.6 is rounded to 12.
    EXPECT_EQ(chord->Data().U8(ChordRec::FontSize), 12);
    EXPECT_EQ(chord->VoiceRef, s.Key());
    // A symbol has to come before the notes of its tick in the measure's item order, although it
    // was added after them.
    EXPECT_LT(s.Measure()->IndexOfItem(chord), s.Measure()->IndexOfItem(s.Items(itNote).at(0)));
    ASSERT_EQ(chord->Segments.size(), 1u);
    // No tokens were passed, so the text came from the callback, with the root byte 0 of this
    // record.
    EXPECT_EQ(chord->Segments[0].Text, "root 0");

    // Again at the same tick and staff, with the caller's tokens: the same
    // symbol takes the new chord and the tokens.
    TQVChordTokenList tokens(2);
    // With a list from the caller the symbol takes these texts and levels as they are. Two
    // segments afterwards, in place of the one the callback would give, show that it did.
    tokens[0].Text = "E";
    tokens[1].Text = "m";
    tokens[1].Level = 1;
    const TQVChordRecord e = {3, 0, 0x02, 0x10, 0x20};
    ExpectOneStep(
        s, [&] { s.Editing().SetChordSymbol(presentation, e, &tokens, 0); }, "same symbol",
        UndoKind::InsertChord);
    symbols = s.Items(itChordSymbol);
    // Still one symbol: the place is taken by tick and staff, and a second call there changes the
    // symbol instead of adding another.
    ASSERT_EQ(symbols.size(), 1u);
    chord = static_cast<TQVChord*>(symbols[0]);
    EXPECT_EQ(ChordBytes(chord), e);
    ASSERT_EQ(chord->Segments.size(), 2u);
    EXPECT_EQ(chord->Segments[1].Text, "m");
    EXPECT_EQ(chord->Segments[1].Level, 1);

    // The other staff at the same tick has a symbol of its own.
    s.At(128, 0, 1);
    s.Editing().SetChordSymbol(presentation, c, nullptr, 0);
    symbols = s.Items(itChordSymbol);
    ASSERT_EQ(symbols.size(), 2u);
    // The staff is in the high half of the voice code, so staff 1 with voice 0 gives 0x10.
    EXPECT_EQ(symbols[1]->Data().U8(ChordRec::VoiceCode), 0x10);
    EXPECT_GT(asked, 0);
}

TEST(ChordSymbols, PrototypeGivesOffsetsAndFont) {
    TChordScore s;
    // The scale matters for the font: the prototype's size of 10 becomes 10 x 150 / 100 = 15 in
    // the new symbol, while its offsets are taken over unscaled.
    s.score.Settings().SetDouble(ScoreRec::Scale, 150);
    // Belongs to no score. It only carries values to copy, and has to live until the command has
    // run.
    TQVChord prototype(nullptr);
    prototype.SetOffsetX(TQVViewStyle::vsComposition, 5);
    prototype.SetOffsetY(TQVViewStyle::vsComposition, -40);
    prototype.SetOffsetY(TQVViewStyle::vsPart, -20);
    prototype.Data().SetU8(ChordRec::Alignment, 2);
    prototype.Data().SetU8(ChordRec::FontSize, 10);
    prototype.Data().SetU8(ChordRec::FontStyle, 1);
    prototype.FontName = "Sans";
    TQVPresentation presentation;
    // The offsets of 99 are there to be overruled: were they used in place of the prototype's, the
    // checks below would show it.
    InitPresentation(1, presentation, 99, 99);
    presentation.UseFontStyle = 1;
    presentation.StyleItem = &prototype;
    s.At(0);
    s.Editing().SetChordSymbol(presentation, {2, 0, 0x04, 0x10}, nullptr, 0);
    const std::vector<TQVItem*> symbols = s.Items(itChordSymbol);
    ASSERT_EQ(symbols.size(), 1u);
    const auto* chord = static_cast<TQVChord*>(symbols[0]);
    EXPECT_EQ(chord->GetOffsetX(TQVViewStyle::vsComposition), 5);
    EXPECT_EQ(chord->GetOffsetY(TQVViewStyle::vsComposition), -40);
    EXPECT_EQ(chord->GetOffsetY(TQVViewStyle::vsPart), -20);
    EXPECT_EQ(chord->Data().U8(ChordRec::Alignment), 2);
    EXPECT_EQ(chord->Data().U8(ChordRec::FontSize), 15);
    EXPECT_EQ(chord->Data().U8(ChordRec::FontStyle), 1);
    EXPECT_EQ(chord->FontName, "Sans");
}

// --- chord frames ------------------------------------------------------------------

struct TFrameArgs {
    // The defaults make a complete frame, and a test changes only the fields it is about. There
    // are three fret flags for the three rows and six entries for the six strings that InsertFrame
    // passes.
    TQVChordRecord chord = {2, 0, 0x00, 0x10};
    std::vector<uint8_t> fretFlags = {1, 0, 2};
    std::vector<std::array<uint8_t, 3>> strings = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2},
                                                   {2, 0, 3}, {0, 0, 0}, {3, 1, 4}};
};

void InsertFrame(TChordScore& s, bool page, const TFrameArgs& a = {}, int16_t x = 7, int16_t y = -9) {
    // The plain numbers are 6 strings, 20 frets, 3 rows and the first fret 2, as the first frame
    // test reads them back. The page flag chooses between a frame in the measure at the cursor and
    // one on the page.
    s.Editing().InsertChordFrame(page, a.chord, a.fretFlags, a.strings, 6, 20, 3, 2, x, y);
}

TEST(ChordFrames, InMeasureFilledAndFilledAgain) {
    TChordScore s;
    s.Add(0, 512, 0x50);
    s.Relayout();
    s.At(0);
    ExpectOneStep(
        s, [&] { InsertFrame(s, false); }, "frame", UndoKind::InsertChord);
    std::vector<TQVItem*> frames = s.Items(itChordFrame);
    ASSERT_EQ(frames.size(), 1u);
    auto* frame = static_cast<TQVFrame*>(frames[0]);
    // Like a symbol, the frame goes before the notes of its tick.
    EXPECT_LT(s.Measure()->IndexOfItem(frame), s.Measure()->IndexOfItem(s.Items(itNote).at(0)));
    EXPECT_EQ(frame->StringCount(), 6);
    EXPECT_EQ(frame->Data().U8(FrameRec::FretCount), 20);
    EXPECT_EQ(frame->FretRowCount(), 3);
    EXPECT_EQ(frame->Data().U8(FrameRec::FirstFret), 2);
    EXPECT_EQ(frame->FretFlags(), (std::vector<uint8_t>{1, 0, 2}));
    EXPECT_EQ(frame->GetStringEntry(5), (TQVFrame::TStringEntry{3, 1, 4}));
    EXPECT_EQ(frame->GetOffsetX(TQVViewStyle::vsComposition), 7);
    // One offset pair is given for both view styles; x is checked in one and y in the other.
    EXPECT_EQ(frame->GetOffsetY(TQVViewStyle::vsPart), -9);
    EXPECT_EQ(frame->VoiceRef, s.Key());
    ASSERT_TRUE(frame->ChordData());
    EXPECT_EQ(*frame->ChordData(), (TQVChordRecord{2, 0, 0x00, 0x10}));

    // Again at the same place: the frame is filled again, its offsets kept.
    TFrameArgs other;
    // The second filling differs in each count, so anything kept from the first would show. Six
    // string entries are passed again but with a count of 4, and the count decides.
    other.chord = {3, 0, 0x05, 0x10, 0x20};
    other.fretFlags = {4};
    ExpectOneStep(
        s,
        [&] {
            s.Editing().InsertChordFrame(false, other.chord, other.fretFlags, other.strings, 4, 24, 1, 0, 1,
                                         1);
        },
        "frame again", UndoKind::InsertChord);
    frames = s.Items(itChordFrame);
    ASSERT_EQ(frames.size(), 1u);
    frame = static_cast<TQVFrame*>(frames[0]);
    EXPECT_EQ(frame->StringCount(), 4);
    EXPECT_EQ(frame->FretFlags(), (std::vector<uint8_t>{4}));
    // The call passed 1 for the offsets, yet 7 stays: a frame that is already there keeps its
    // place.
    EXPECT_EQ(frame->GetOffsetX(TQVViewStyle::vsComposition), 7);

    // Renaming the frame at the cursor.
    const TQVChordRecord name = {2, 0, 0x01, 0x10};
    // Changes the chord record of the frame at the cursor. At a tick without a frame, as tried
    // below, nothing happens and no undo step is left.
    ExpectOneStep(
        s, [&] { s.Editing().SetChordFrameData(name); }, "rename", UndoKind::InsertChord);
    EXPECT_EQ(*static_cast<TQVFrame*>(s.Items(itChordFrame)[0])->ChordData(), name);
    s.At(128);
    ExpectNoStep(
        s, [&] { s.Editing().SetChordFrameData(name); }, "no frame to rename");
}

TEST(ChordFrames, OnThePageInPageOrder) {
    TChordScore s;
    // Page items belong to the score and not to a measure, and each carries its page number in its
    // record.
    auto text = [&](int page) {
        auto* item = CreateItem(itText, &s.score);
        item->Data().SetU16(TextRec::Page, static_cast<uint16_t>(page));
        return item;
    };
    TQVItem* first = text(1);
    TQVItem* third = text(3);
    s.Relayout();
    s.At(0);
    // Set after At, which puts the page back to 0. The cursor counts pages from 0 and the record
    // from 1, so 1 here means page 2, between the two texts.
    s.spell.FCursorPage = 1;
    ExpectOneStep(
        s, [&] { InsertFrame(s, true); }, "page frame", UndoKind::AddPicture);
    ASSERT_EQ(s.score.GetItemCount(), 3);
    EXPECT_EQ(s.score.GetItem(0), first);
    EXPECT_EQ(s.score.GetItem(2), third);
    const auto* frame = dynamic_cast<const TQVFrame*>(s.score.GetItem(1));
    // Found at index 1, so the frame was put in by page and not added at the end.
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Data().U16(FrameRec::Page), 2);
    EXPECT_EQ(frame->StringCount(), 6);
    EXPECT_TRUE(s.Items(itChordFrame).empty());
}

// Starts from three items: a symbol and a frame at tick 0 and another symbol at tick 128. The one
// at 128 must survive the first removal.
TEST(ChordFrames, RemoveChordTakesOneSymbolOrFrameOrTheChordNotes) {
    TChordScore s;
    s.At(0);
    TQVPresentation presentation;
    InitPresentation(0, presentation, 0, 0);
    s.Editing().SetChordSymbol(presentation, {2, 0, 0x00, 0x10}, nullptr, 0);
    InsertFrame(s, false);
    s.At(128);
    s.Editing().SetChordSymbol(presentation, {2, 0, 0x01, 0x10}, nullptr, 0);
    s.At(0);
    // Range 0: the last of the symbols and frames at the tick, in item order.
    TQVItem* last = nullptr;
    // The last item is looked up instead of assumed, so the test holds whichever of the symbol and
    // the frame comes later.
    for (TQVItem* item : s.Measure()->Items())
        if ((item->ItemType() == itChordSymbol || item->ItemType() == itChordFrame) && StartOf(item) == 0)
            last = item;
    ASSERT_NE(last, nullptr);
    // Read before the removal, after which the item may no longer exist.
    const uint8_t lastType = last->ItemType();
    ExpectOneStep(
        s, [&] { s.Editing().RemoveChord(0); }, "remove symbol", UndoKind::InsertChord);
    EXPECT_EQ(s.Items(itChordSymbol).size() + s.Items(itChordFrame).size(), 2u);
    // If the frame went, both symbols are left; if the symbol went, the one frame is. Either way
    // it is the other kind that is counted in full.
    EXPECT_EQ(s.Items(lastType == itChordFrame ? itChordSymbol : itChordFrame).size(),
              lastType == itChordFrame ? 2u : 1u);

    // Range > 0: the chord notes of the cursor's voice from the tick over
    // the range, both ends included; rests take their place.
    s.Editing().InsertChordNotes(2, {StepNote(0, 5), StepNote(4, 5)}, 128, nullptr, 0, false);
    s.At(256);
    s.Editing().InsertChordNotes(2, {StepNote(1, 5), StepNote(5, 5)}, 128, nullptr, 0, false);
    s.At(384);
    s.Editing().InsertChordNotes(2, {StepNote(2, 5), StepNote(6, 5)}, 128, nullptr, 0, false);
    s.At(0);
    // Chords stand at 0, 256 and 384. A range of 256 from tick 0 takes in the one at 256 as well,
    // and only the one at 384 stays.
    ExpectOneStep(
        s, [&] { s.Editing().RemoveChord(256); }, "remove notes", UndoKind::InsertChord);
    const std::vector<TQVItem*> notes = s.Items(itNote);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(StartOf(notes[0]), 384);
    int restTime = 0;
    for (TQVItem* rest : s.Items(itRest))
        restTime += LengthOf(rest);
    // Rests now cover the measure from 0 up to the chord that is left at 384.
    EXPECT_EQ(restTime, 384);

    // Measure 1 holds neither symbols nor chord notes, so both kinds of removal find nothing and
    // must leave no undo step.
    s.At(128, 1);
    ExpectNoStep(
        s, [&] { s.Editing().RemoveChord(0); }, "nothing to remove");
    ExpectNoStep(
        s, [&] { s.Editing().RemoveChord(64); }, "no chord notes");
}

// --- chords named from their notes ----------------------------------------------------

TEST(CalculateChords, ChordRecordsFromTheNotes) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, int>> notes; // pitch byte, accidental kind (-1 none)
        TQVChordRecord record;
    };
    // The third byte of a record is the root: its low digit is the step from C as 0 and its high
    // digit the alteration, 0 for none, 1 for a sharp and 2 for a flat. F sharp is therefore 0x13
    // and B flat 0x26. The bytes after it describe the chord, and the first byte grows with their
    // number.
    const Case cases[] = {
        {"C-E-G", {{0x50, -1}, {0x52, -1}, {0x54, -1}}, {2, 0, 0x00, 0x10}},
        {"C-Eb-G", {{0x50, -1}, {0x52, AccidentalKind::Flat}, {0x54, -1}}, {3, 0, 0x00, 0x20, 0x10}},
        {"C-E-G-Bb",
         {{0x50, -1}, {0x52, -1}, {0x54, -1}, {0x56, AccidentalKind::Flat}},
         {2, 0, 0x00, 0x12}},
        {"C-Eb-G-B",
         {{0x50, -1}, {0x52, AccidentalKind::Flat}, {0x54, -1}, {0x56, -1}},
         {5, 0, 0x00, 0x20, 0x70, 0x30, 0x12}},
        {"C9",
         {{0x50, -1}, {0x52, -1}, {0x54, -1}, {0x56, AccidentalKind::Flat}, {0x61, -1}},
         {2, 0, 0x00, 0x13}},
        {"C11",
         {{0x50, -1}, {0x52, -1}, {0x54, -1}, {0x56, AccidentalKind::Flat}, {0x61, -1}, {0x63, -1}},
         {2, 0, 0x00, 0x14}},
        {"C13 with the eleventh",
         {{0x50, -1},
          {0x52, -1},
          {0x54, -1},
          {0x56, AccidentalKind::Flat},
          {0x61, -1},
          {0x63, -1},
          {0x65, -1}},
         {4, 0, 0x00, 0x15, 0x70, 0xD0}},
        {"C7 flat nine",
         {{0x50, -1}, {0x52, -1}, {0x54, -1}, {0x56, AccidentalKind::Flat}, {0x61, AccidentalKind::Flat}},
         {3, 0, 0x00, 0x12, 0xC6}},
        {"C9 sharp eleven",
         {{0x50, -1},
          {0x52, -1},
          {0x54, -1},
          {0x56, AccidentalKind::Flat},
          {0x61, -1},
          {0x63, AccidentalKind::Sharp}},
         {3, 0, 0x00, 0x13, 0xD5}},
        {"C6 add nine",
         {{0x50, -1}, {0x52, -1}, {0x54, -1}, {0x55, -1}, {0x61, -1}},
         {4, 0, 0x00, 0x11, 0x80, 0xC0}},
        {"F sharp minor",
         {{0x43, AccidentalKind::Sharp}, {0x45, -1}, {0x50, AccidentalKind::Sharp}},
         {3, 0, 0x13, 0x20, 0x10}},
        {"B flat major", {{0x46, AccidentalKind::Flat}, {0x51, -1}, {0x53, -1}}, {2, 0, 0x26, 0x10}},
    };
    for (const Case& c : cases) {
        TChordScore s;
        std::vector<TQVItem*> notes;
        for (const auto& [pitch, accidental] : c.notes) {
            auto* note = static_cast<TQVNote*>(s.Add(128, 128, pitch, 0, 0, true));
            // Negative means no sign. Here the accidental is hung on the note by hand, since the
            // pitch byte has no room for it.
            if (accidental >= 0)
                AttachNoteMark(s.score, *note, itAccidental, static_cast<uint8_t>(accidental), 0, 0, false);
            notes.push_back(note);
        }
        s.Relayout();
        // One selected note is enough: the command takes in the whole chord it belongs to. The
        // layout just before is needed because the selection is made of laid-out items.
        s.SelectInSpell({notes[1]});
        ExpectOneStep(
            s, [&] { s.Editing().CalcChords(); }, c.name, UndoKind::InsertChord);
        const std::vector<TQVItem*> symbols = s.Items(itChordSymbol);
        ASSERT_EQ(symbols.size(), 1u) << c.name;
        EXPECT_EQ(ChordBytes(symbols[0]), c.record) << c.name;
        // The symbol stands at the tick of its chord and not at the start of the measure.
        EXPECT_EQ(symbols[0]->Data().U16(ChordRec::Position), 128) << c.name;
    }
}

// The notes are named as they sound: the key signature and the accidentals
// written earlier in the measure alter the notes without signs of their own.
TEST(CalculateChords, NotesNamedAsTheySound) {
    struct TPitch {
        uint8_t pitch;
        int accidental; // accidental kind, -1 none
    };
    struct Case {
        const char* name;
        int keyCode;
        // Written at tick 0 of measure 0, ahead of the chord at tick 128, so that their
        // accidentals are already in force when the chord is read.
        std::vector<TPitch> earlier; // notes before the chord in its measure
        int measure;                 // the chord's measure
        std::vector<TPitch> chord;
        TQVChordRecord record;
    };
    // In the first case the key's two sharps raise F, so D F A sounds as D F sharp A and is D
    // major, root 0x01. A sign in the measure goes before the key and holds for its own octave
    // only: a sharp on 0x43 leaves 0x53 as it is. At the bar line it ends and the key counts
    // again.
    const Case cases[] = {
        {"D F A with two sharps: D", 2, {}, 0, {{0x51, -1}, {0x53, -1}, {0x55, -1}}, {2, 0, 0x01, 0x10}},
        {"B D F with two flats: B flat", 12, {}, 0, {{0x46, -1}, {0x51, -1}, {0x53, -1}}, {2, 0, 0x26, 0x10}},
        {"F A C# after an F# of the measure: F# minor",
         0,
         {{0x53, AccidentalKind::Sharp}},
         0,
         {{0x53, -1}, {0x55, -1}, {0x60, AccidentalKind::Sharp}},
         {3, 0, 0x13, 0x20, 0x10}},
        {"F A C after an F# of the measure: F# diminished",
         0,
         {{0x53, AccidentalKind::Sharp}},
         0,
         {{0x53, -1}, {0x55, -1}, {0x60, -1}},
         {3, 0, 0x13, 0x10, 0x98}},
        {"a natural cancels the key: D minor in D major",
         2,
         {},
         0,
         {{0x51, -1}, {0x53, AccidentalKind::Natural}, {0x55, -1}},
         {3, 0, 0x01, 0x20, 0x10}},
        {"a natural earlier in the measure cancels the key",
         2,
         {{0x53, AccidentalKind::Natural}},
         0,
         {{0x51, -1}, {0x53, -1}, {0x55, -1}},
         {3, 0, 0x01, 0x20, 0x10}},
        {"a written sharp in the key's sharp: D",
         2,
         {},
         0,
         {{0x51, -1}, {0x53, AccidentalKind::Sharp}, {0x55, -1}},
         {2, 0, 0x01, 0x10}},
        {"an F# an octave lower leaves F: F major",
         0,
         {{0x43, AccidentalKind::Sharp}},
         0,
         {{0x53, -1}, {0x55, -1}, {0x60, -1}},
         {2, 0, 0x03, 0x10}},
        {"the bar line ends the F#: F major", 0, {{0x53, AccidentalKind::Sharp}}, 1, {{0x53, -1}, {0x55, -1}, {0x60, -1}},
         {2, 0, 0x03, 0x10}},
        {"the key reaches later measures: D", 2, {}, 1, {{0x51, -1}, {0x53, -1}, {0x55, -1}}, {2, 0, 0x01, 0x10}},
    };
    for (const Case& c : cases) {
        TChordScore s;
        // Without a code no signature is written at all, so these cases also cover a score that
        // has none.
        if (c.keyCode) s.KeySignature(c.keyCode, false);
        auto add = [&](int tick, int measure, const TPitch& p, bool chord) {
            auto* note = static_cast<TQVNote*>(s.Add(tick, 128, p.pitch, 0, 0, chord, measure));
            if (p.accidental >= 0)
                AttachNoteMark(s.score, *note, itAccidental, static_cast<uint8_t>(p.accidental), 0, 0, false);
            return note;
        };
        for (const TPitch& p : c.earlier) add(0, 0, p, false);
        std::vector<TQVItem*> notes;
        for (const TPitch& p : c.chord) notes.push_back(add(128, c.measure, p, true));
        s.Relayout();
        // The second note is selected and not the root, so the root has to be worked out from the
        // whole chord.
        s.SelectInSpell({notes[1]});
        ExpectOneStep(
            s, [&] { s.Editing().CalcChords(); }, c.name, UndoKind::InsertChord);
        // Looked for in the chord's own measure, which two of the cases place after the bar line.
        const std::vector<TQVItem*> symbols = s.Items(itChordSymbol, c.measure);
        ASSERT_EQ(symbols.size(), 1u) << c.name;
        EXPECT_EQ(ChordBytes(symbols[0]), c.record) << c.name;
    }
}

TEST(CalculateChords, CursorFallbackReplaceAndNothingToName) {
    TChordScore s(2);
    // The chord is on staff 1 and the single note on staff 0, so the cursor's staff alone decides
    // which of them is found at tick 0.
    for (uint8_t pitch : {0x50, 0x52, 0x54})
        s.Add(0, 128, pitch, 1, 0, true);
    TQVItem* single = s.Add(0, 128, 0x54, 0, 0);
    s.Relayout();
    // Gives the height for new symbols. It is expected in the whole-score view only; the part view
    // keeps 0.
    s.score.GetChordLevel = [](TQVObject*) { return -300; };
    int recalculated = 0;
    // Takes the place of the counter set by TChordScore, so layouts no longer grows in this test.
    s.score.OnRecalculate = [&](TQVObject*) { ++recalculated; };
    int texts = 0;
    s.score.GetChordText = [&](TQVObject*, const TQVChordRecord&, TQVChordTokenList& list) {
        ++texts;
        list.assign(1, TQVChordToken{});
    };

    // A single note at the cursor: nothing named, no step.
    s.At(0);
    ExpectNoStep(
        s, [&] { s.Editing().CalcChords(); }, "one note");
    // A selected single note names nothing either; the cursor's chord is
    // named instead.
    s.SelectInSpell({single});
    s.At(0, 0, 1);
    ExpectOneStep(
        s,
        [&] {
            s.Editing().CalcChords();
            // Checked inside the edit, because the step's own check may lay the score out again
            // afterwards.
            EXPECT_EQ(recalculated, 1);
        },
        "cursor chord", UndoKind::InsertChord);
    std::vector<TQVItem*> symbols = s.Items(itChordSymbol);
    ASSERT_EQ(symbols.size(), 1u);
    auto* chord = static_cast<TQVChord*>(symbols[0]);
    EXPECT_EQ(chord->Data().U8(ChordRec::VoiceCode), 0x10);
    EXPECT_EQ(chord->GetOffsetY(TQVViewStyle::vsComposition), -300);
    EXPECT_EQ(chord->GetOffsetY(TQVViewStyle::vsPart), 0);
    EXPECT_EQ(ChordBytes(chord), (TQVChordRecord{2, 0, 0x00, 0x10}));
    EXPECT_GT(texts, 0);

    // A second run replaces the record of the symbol there.
    chord->SetChordData(TQVChordRecord{2, 0, 0x04, 0x10});
    ExpectOneStep(
        s, [&] { s.Editing().CalcChords(); }, "replace", UndoKind::InsertChord);
    symbols = s.Items(itChordSymbol);
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(ChordBytes(symbols[0]), (TQVChordRecord{2, 0, 0x00, 0x10}));
}

} // namespace
