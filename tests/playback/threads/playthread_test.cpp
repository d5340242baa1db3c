// The play thread on a test clock: what it sends and when, ties and
// retriggers, mutes, tempo changes, fermatas, the loop, a start in the
// middle of a column, note-offs that match their note-ons, sound clips.
#include "tests/playback/threads/playtest.h"

#include "model/midievent.h"
#include "model/sound.h"
#include "model/tempoaction.h"
#include "model/usersymbol.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <cstring>

using namespace qv;
using namespace qvtest;

namespace {

// The default clock runs at tempo 120, with 128 ticks to a quarter and 512 to a measure, so the
// eight notes of two measures fall due at multiples of 128 ticks.
TEST(PlayThread, PlaysTheNotesInTimeAndEndsByItself) {
    TPlayWindow f(2);
    f.s.Quarters(0, 2);
    // A velocity beyond MIDI's range goes out as the highest one.
    static_cast<TQVNote*>(f.s.Measure(0, 1)->GetItem(f.s.Measure(0, 1)->GetItemCount() - 1))->SetVelocity(200);
    f.Show();
    f.Play();
    const auto ons = f.NoteOns();
    ASSERT_EQ(ons.size(), 8u);
    // The changed note is the last item of the last measure, so it is the eighth note-on; 200 does
    // not fit MIDI's seven data bits and is sent as 127.
    EXPECT_EQ(ons[7].Data2, 127);
    for (size_t i = 0; i < ons.size(); ++i) {
        EXPECT_DOUBLE_EQ(ons[i].Time, Ticks(128.0 * i)) << i;
        // Sender is an untyped pointer, so only the address of the same base part compares equal.
        // Without the inner cast the address of the whole window would be compared, which can
        // differ from that of its score view part.
        EXPECT_EQ(ons[i].Sender, static_cast<void*>(static_cast<TQVScoreView*>(f.window)));
        EXPECT_TRUE(ons[i].Show);
    }
    const auto offs = f.NoteOffs();
    ASSERT_EQ(offs.size(), 8u);
    EXPECT_DOUBLE_EQ(offs[0].Time, Ticks(128));
    // The last note starts at 7 * 128 = 896 and lasts 128 ticks, which gives 1024, the end of the
    // second measure.
    EXPECT_DOUBLE_EQ(offs.back().Time, Ticks(1024));
    EXPECT_FALSE(f.window->FPlaying);
    // The thread has to leave no note on its held list when it ends by itself, or a key would keep
    // sounding with nothing left to release it.
    EXPECT_TRUE(f.window->FHeldNotes.empty());
}

TEST(PlayThread, EndsAtOnceWithoutAnOutputOrAPlayOrder) {
    {
        TPlayWindow f(1);
        f.s.Quarters(0, 1);
        f.Show();
        f.window->OnPlayLong = nullptr;
        f.Play();
        EXPECT_TRUE(f.sent.empty());
        EXPECT_FALSE(f.window->FPlaying);
        // A clock still at 0 shows that the thread gave up before it waited for any tick, not that
        // it ran silently through the measure.
        EXPECT_EQ(f.clock.NowMs(), 0);
    }
    {
        // Nothing laid out: the loop does not turn forever.
        TPlayWindow f(1);
        f.s.Quarters(0, 1);
        f.window->SetScore(&f.s.score);
        // With repeat on, reaching the end sends playback back to the start; with no play order
        // each pass would be empty, so the thread must notice this and end.
        f.window->FPlayRepeat = true;
        f.Play();
        EXPECT_TRUE(f.NoteOns().empty());
        EXPECT_FALSE(f.window->FPlaying);
    }
}

TEST(PlayThread, ATieSoundsOnceAndARetriggerEndsTheKeyFirst) {
    TPlayWindow f(1);
    // The pointer is kept because the tie is created on the first of the two notes it joins.
    TQVNote* first = f.s.Note(0, 0, 0, 128);
    f.s.Note(0, 0, 128, 128);
    CreateItem(itLiga, first)->Data().SetU8(LigaRec::Flags, 0x10);
    // The third note is held into the fourth on the same key.
    f.s.Note(0, 0, 256, 128, 0x52)->Data().SetU16(NoteRec::PlayLength, 200);
    // The note before has a play length of 200 and would last to 256 + 200 = 456, past this onset
    // at 384, so its key is still down when it is struck again.
    f.s.Note(0, 0, 384, 128, 0x52);
    f.Show();
    f.Play();
    const auto ons = f.NoteOns();
    const auto offs = f.NoteOffs();
    // Four notes are written, but the tied pair at 0 and 128 is struck once, which leaves onsets
    // at 0, 256 and 384.
    ASSERT_EQ(ons.size(), 3u);
    EXPECT_DOUBLE_EQ(ons[0].Time, 0);
    EXPECT_DOUBLE_EQ(ons[1].Time, Ticks(256));
    EXPECT_DOUBLE_EQ(ons[2].Time, Ticks(384));
    ASSERT_EQ(offs.size(), 3u);
    EXPECT_EQ(offs[0].Data1, ons[0].Data1);
    EXPECT_DOUBLE_EQ(offs[0].Time, Ticks(256)) << "the tied note ends with the second note";
    // The retriggered key: its note-off goes before the new note-on.
    EXPECT_EQ(offs[1].Data1, ons[1].Data1);
    EXPECT_DOUBLE_EQ(offs[1].Time, Ticks(384));
    // Note-off and note-on of the retriggered key share the time 384, so only their place in the
    // list of sent messages shows which went first.
    const auto all = f.Sent([](const TPlaySent& m) { return m.IsNoteOn() || m.IsNoteOff(); });
    const auto retrigger = std::find_if(all.begin(), all.end(), [&](const TPlaySent& m) {
        return m.IsNoteOn() && m.Time == Ticks(384);
    });
    // The next check steps back one message, which is only defined when the note-on is not the
    // first in the list.
    ASSERT_NE(retrigger, all.begin());
    EXPECT_TRUE(std::prev(retrigger)->IsNoteOff());
    ExpectBalanced(f);
}

// A voice or part mute set during a note cuts it at the tick of the mute, while a staff mute lets
// it run out. A voice muted before the start sends nothing at all.
TEST(PlayThread, MutesCutAtTheNextTickOrLetTheNoteEnd) {
    enum What { VoiceMute, PartMute, StaffMute, VoiceBefore };
    struct Case {
        What what;
        // Where the only note-off is expected: 64 is the tick at which the mute is set, 512 the
        // full length of the note.
        double offAt; // -1: never sounds
    } cases[] = {
        {VoiceMute, Ticks(64)}, {PartMute, Ticks(64)}, {StaffMute, Ticks(512)}, {VoiceBefore, -1}};
    for (const Case& c : cases) {
        TPlayWindow f(1);
        f.s.Note(0, 0, 0, 512);
        f.Show();
        TQVStaff* staff = f.s.Part()->GetStaff(0);
        auto mute = [&] {
            if (c.what == PartMute) f.s.Part()->Data().SetU8(PartRec::Mute, 1);
            if (c.what == StaffMute) staff->Data().SetU8(StaffRec::Mute, 1);
            if (c.what == VoiceMute || c.what == VoiceBefore) staff->GetVoice(0)->Data().SetU8(VoiceRec::Mute, 1);
        };
        if (c.what == VoiceBefore) mute();
        else
            f.clock.OnWait = [&, done = false](double now) mutable {
                // The clock calls this at its waits, so the mute arrives in the middle of
                // playback. The flag lives in the lambda and lets it act once, at the first wait
                // at or after tick 64.
                if (!done && now >= Ticks(64)) {
                    done = true;
                    mute();
                }
            };
        f.Play();
        const auto offs = f.NoteOffs();
        if (c.offAt < 0) {
            EXPECT_TRUE(f.NoteOns().empty());
            EXPECT_TRUE(offs.empty());
            continue;
        }
        ASSERT_EQ(offs.size(), 1u) << c.what;
        EXPECT_DOUBLE_EQ(offs[0].Time, c.offAt) << c.what;
    }
}

TEST(PlayThread, TempoMarksAndTempoTermsMoveTheTime) {
    // A tempo mark of 60 at the second measure: its beats last twice as long.
    {
        TPlayWindow f(2);
        f.s.Quarters(0, 2);
        f.s.TempoMark(1, 0, 60);
        f.Show();
        f.Play();
        const auto ons = f.NoteOns();
        ASSERT_EQ(ons.size(), 8u);
        // The mark stands at the start of the second measure, so the first measure still takes 512
        // ticks at the old tempo; only the distance to the next note shows the new one.
        EXPECT_DOUBLE_EQ(ons[4].Time, Ticks(512));
        EXPECT_DOUBLE_EQ(ons[5].Time - ons[4].Time, Ticks(128, 60));
    }
    // Terms at the second beat: relative 0 (Value 100) leaves the tempo,
    // absolute 0 or less sets tempo 1, absolute 60 sets 60.
    struct Case {
        bool relative;
        int value;
        // The tempo expected after the term. A relative value is added to the running 120, so -30
        // gives 90; an absolute one replaces it, with 1 as the lowest.
        double tempo;
    } cases[] = {{true, 0, 120}, {false, 0, 1}, {false, -20, 1}, {false, 60, 60}, {true, -30, 90}};
    for (const Case& c : cases) {
        TPlayWindow f(1);
        f.s.Quarters(0, 1);
        f.s.TempoTerm(0, 0, 128, c.relative, c.value);
        f.Show();
        f.Play();
        const auto ons = f.NoteOns();
        ASSERT_EQ(ons.size(), 4u);
        // The term shares its tick with the second note, so that note still arrives at the old
        // tempo.
        EXPECT_DOUBLE_EQ(ons[1].Time, Ticks(128)) << c.value;
        // This is the first beat played wholly after the term. At tempo 1 it lasts 120 times as
        // long as at 120.
        EXPECT_NEAR(ons[2].Time - ons[1].Time, Ticks(128, c.tempo), 1e-6) << c.relative << " " << c.value;
    }
}

TEST(PlayThread, AGradualTempoChangeReachesItsTargetOverItsLength) {
    TPlayWindow f(2);
    f.s.Quarters(0, 2);
    // The transition function below recognises this mark by its address and returns 0, no gradual
    // change, for every other item.
    TQVMark* mark = f.s.TempoMark(1, 0, 60);
    // Over 64 ticks (8 counter units a tick).
    f.services.TempoTransition = [mark](const TQVItem& item) { return &item == mark ? 64 * 8 : 0; };
    f.Show();
    f.Play();
    const auto ons = f.NoteOns();
    ASSERT_EQ(ons.size(), 8u);
    EXPECT_DOUBLE_EQ(ons[4].Time, Ticks(512));
    // The change covers 64 of this beat's 128 ticks: the first half slows from 120 towards 60 and
    // the second half runs at 60. The beat must therefore last longer than one at 120 and shorter
    // than one at 60.
    const double beat = ons[5].Time - ons[4].Time;
    EXPECT_GT(beat, Ticks(128, 120));
    EXPECT_LT(beat, Ticks(128, 60));
    // Past the change the tempo is the target's.
    EXPECT_NEAR(ons[6].Time - ons[5].Time, Ticks(128, 60), 1e-6);
    EXPECT_NEAR(f.window->FPlayTempo, 60, 1e-9);
}

// A text's or user symbol's own tempo change (its action record) reaches its
// tempo over the record's ramp without a transition function of the thread.
TEST(PlayThread, ATextsTempoRecordRampsToItsTempo) {
    for (const bool symbol : {false, true}) {
        SCOPED_TRACE(symbol ? "user symbol" : "text");
        TPlayWindow f(2);
        f.s.Quarters(0, 2);
        TQVItem* item = nullptr;
        if (symbol) {
            // The symbol is added to the score's list before the mark is made; the list owns it.
            f.s.score.UserSymbols().push_back({"Slower", std::make_unique<TQVUserSymbol>()});
            auto* mark = f.s.Mark(itUserSymbol, f.s.Measure(0, 1), 0);
            mark->Data().SetU8(MarkRec::VoiceCode, 0);
            item = mark;
        } else {
            auto* text = static_cast<TQVLyric*>(CreateItem(itExpression, f.s.Measure(0, 1)));
            text->Lines = {"Slower"};
            item = text;
        }
        // An absolute 60 over 64 ticks.
        ASSERT_TRUE(SetTempoAction(item, {1, 60, 64}));
        f.Show();
        f.Play();
        const auto ons = f.NoteOns();
        ASSERT_EQ(ons.size(), 8u);
        EXPECT_DOUBLE_EQ(ons[4].Time, Ticks(512));
        // As the ramp takes half of this beat, its length lies strictly between a beat at 120 and
        // one at 60; a jump to the new tempo would give exactly the latter.
        const double beat = ons[5].Time - ons[4].Time;
        EXPECT_GT(beat, Ticks(128, 120));
        EXPECT_LT(beat, Ticks(128, 60));
        EXPECT_NEAR(ons[6].Time - ons[5].Time, Ticks(128, 60), 1e-6);
        EXPECT_NEAR(f.window->FPlayTempo, 60, 1e-9);
    }
}

TEST(PlayThread, AFermataHoldsThePositionWhileNotesCountDown) {
    TPlayWindow f(1);
    TQVNote* held = f.s.Note(0, 0, 0, 128);
    // The note is written with 128 ticks but sounds for 168, so 40 ticks are left when the
    // position reaches the next note.
    held->Data().SetU16(NoteRec::PlayLength, 128 + 40);
    f.s.Note(0, 0, 128, 128, 0x52);
    TQVMark* fermata = f.s.Mark(itFermata, f.s.Measure(0, 0), 0);
    fermata->Data().SetU8(MarkRec::VoiceCode, 0);
    f.Show();
    f.Play();
    const auto ons = f.NoteOns();
    ASSERT_EQ(ons.size(), 2u);
    // The second note is written at 128 and waits until the held note has run out, so it sounds at
    // 168, the same time as the first note-off.
    EXPECT_DOUBLE_EQ(ons[1].Time, Ticks(128 + 40));
    const auto offs = f.NoteOffs();
    ASSERT_EQ(offs.size(), 2u);
    EXPECT_DOUBLE_EQ(offs[0].Time, Ticks(128 + 40));
}

TEST(PlayThread, TheLoopReturnsToTheRangeStartOrToTheStartOfTheScore) {
    // A range over the second measure.
    {
        TPlayWindow f(3);
        f.s.Quarters(0, 3);
        f.Show();
        f.window->FPlayRepeat = true;
        // The range is given as start measure and tick, then end measure and tick: here from the
        // start of the second measure to the start of the third, four notes long.
        f.window->FPlayRange = {1, 0, 2, 0};
        // A loop has no end of its own, so the test stops it 10 ticks into the third pass: 2 * 512
        // + 10 = 1034.
        f.StopAt(Ticks(512 * 2 + 10));
        f.Play();
        const auto ons = f.NoteOns();
        ASSERT_GE(ons.size(), 5u);
        const uint8_t first = ons[0].Data1;
        EXPECT_EQ(ons[4].Data1, first) << "again from the range's start";
        // Time counts from the range's start, and the second pass follows the first without a gap,
        // so its first note comes after exactly one measure.
        EXPECT_DOUBLE_EQ(ons[4].Time, Ticks(512));
        for (const TPlaySent& m : ons) EXPECT_LT(m.Time, Ticks(512 * 2 + 10));
        ExpectBalanced(f);
    }
    // Without a range, from the score's start after the end.
    {
        TPlayWindow f(2);
        f.s.Quarters(0, 2);
        f.Show();
        f.window->FPlayRepeat = true;
        f.StopAt(Ticks(512 + 10));
        // Playback begins in the second measure and reaches the end of the score after 512 ticks.
        // The stop at 522 leaves just enough time for the first note of the next pass.
        f.Play(1);
        const auto ons = f.NoteOns();
        ASSERT_GE(ons.size(), 5u);
        EXPECT_DOUBLE_EQ(ons[4].Time, Ticks(512));
        EXPECT_EQ(ons[4].Data1, ons[0].Data1);
        // Entry 0 shows that the loop went back to the start of the score and not to the measure
        // where playback began.
        EXPECT_EQ(f.window->FPlayMeasure, 0) << "the first column's entry";
    }
    // Without the loop, the range's end ends playback.
    {
        TPlayWindow f(3);
        f.s.Quarters(0, 3);
        f.Show();
        // The end position is exclusive: the notes at ticks 0 and 128 of the measure sound, the
        // one at 256 does not.
        f.window->FPlayRange = {1, 0, 1, 256};
        f.Play();
        EXPECT_EQ(f.NoteOns().size(), 2u);
        ExpectBalanced(f);
    }
}

TEST(PlayThread, AStartInsideAColumnAppliesTheStateBeforeIt) {
    TPlayWindow f(1);
    f.s.Quarters(0, 1);
    // The tempo mark, the pedal and the MIDI event all stand before the start at tick 256. Their
    // effect must be caught up, while the notes at 0 and 128 are passed over.
    f.s.TempoMark(0, 0, 60);
    f.s.Mark(itPedal, f.s.Measure(0, 0), 0, 1);
    auto* event = static_cast<TQVMIDIEvent*>(CreateItem(itMidiEvent, f.s.piece->GetColumn(0)));
    const uint8_t message[] = {0xB0, 91, 40};
    event->SetData(message, sizeof message);
    f.Show();
    f.Play(0, 256);
    const auto ons = f.NoteOns();
    ASSERT_EQ(ons.size(), 2u) << "the notes before the start stay silent";
    // The clock begins at the start position, so the note written at 256 sounds at 0 and the one
    // at 384 a beat later.
    EXPECT_DOUBLE_EQ(ons[0].Time, 0);
    EXPECT_DOUBLE_EQ(ons[1].Time, Ticks(128, 60)) << "at the tempo of the mark before the start";
    // The mask removes the channel from the status byte; 0xB0 is a control change and controller
    // 64 is the sustain pedal, with 127 for pressed.
    const auto pedal = f.Sent([](const TPlaySent& m) { return (m.Status & 0xF0) == 0xB0 && m.Data1 == 64; });
    ASSERT_EQ(pedal.size(), 1u);
    EXPECT_EQ(pedal[0].Data2, 127);
    // Only messages sent as a byte string carry Bytes, so this picks out the MIDI event and leaves
    // the notes and the pedal aside.
    const auto longs = f.Sent([](const TPlaySent& m) { return !m.Bytes.empty(); });
    ASSERT_EQ(longs.size(), 1u);
    EXPECT_EQ(longs[0].Bytes, std::vector<uint8_t>(message, message + 3));
    EXPECT_EQ(longs[0].Device, -1);
}

TEST(PlayThread, EveryNoteOffRepeatsItsNoteOn) {
    // Rows 0 and 2 stopped in the middle of their notes.
    {
        TPlayWindow f(1, 2);
        // This part gets a device of its own, so its note-off has to go to device 2 as well; sent
        // to device 0 it would leave the note sounding.
        f.s.Part(1)->Data().SetI16(PartRec::PlayDevice, 2);
        f.s.Note(0, 0, 0, 512);
        f.s.Note(1, 0, 0, 512, 0x54);
        f.Show();
        f.StopAt(Ticks(100));
        f.Play();
        const auto ons = f.NoteOns();
        ASSERT_EQ(ons.size(), 2u);
        EXPECT_EQ(ons[0].Device, 0);
        EXPECT_EQ(ons[1].Device, 2);
        ExpectBalanced(f);
    }
    // The transposition changed over channels 1 and 3 while notes sound;
    // channel 9 is never transposed.
    {
        TPlayWindow f(1, 3);
        f.s.Part(0)->Data().SetU8(PartRec::Channel, 1);
        f.s.Part(1)->Data().SetU8(PartRec::Channel, 3);
        f.s.Part(2)->Data().SetU8(PartRec::Channel, 9);
        for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 2; ++q) f.s.Note(p, 0, q * 256, 256, static_cast<uint8_t>(0x50 + q));
        f.Show();
        f.window->SetTone(2);
        f.clock.OnWait = [&, done = false](double now) mutable {
            if (!done && now >= Ticks(100)) {
                done = true;
                // The notes struck at 0 still sound here. Their note-offs must use the key that
                // was sent, 60 + 2 = 62, and not 60 + 7 = 67, which was never struck.
                f.window->SetTone(7);
            }
        };
        f.Play();
        const auto ons = f.NoteOns();
        ASSERT_EQ(ons.size(), 6u);
        for (const TPlaySent& m : ons) {
            // The two rows of notes are keys 60 and 62 before transposition. At time 0 the shift
            // is 2, which gives 62; at tick 256 it is 7, which gives 69. Channel 9 keeps 60 and
            // 62.
            const int base = m.Time == 0 ? 60 : 62;
            if (m.Channel() == 9) EXPECT_EQ(m.Data1, base) << "channel 9";
            else EXPECT_EQ(m.Data1, base + (m.Time == 0 ? 2 : 7)) << m.Channel();
        }
        // Controller 120 is MIDI's All Sound Off. The 16 expected over the whole run equal one for
        // each MIDI channel.
        const auto cuts = f.Sent([](const TPlaySent& m) { return (m.Status & 0xF0) == 0xB0 && m.Data1 == 120; });
        EXPECT_EQ(cuts.size(), 16u);
        ExpectBalanced(f);
    }
}

TEST(PlayThread, AKeyTransposedOffTheKeyboardIsNotSent) {
    TPlayWindow f(1);
    f.s.Note(0, 0, 0, 128);
    f.s.Note(0, 0, 128, 128);
    f.Show();
    // MIDI keys end at 127, so a shift of 100 pushes any key above 27 out of range. A note dropped
    // this way must not send a note-off either.
    f.window->SetTone(100);
    f.Play();
    EXPECT_TRUE(f.NoteOns().empty());
    EXPECT_TRUE(f.NoteOffs().empty());
}

TEST(PlayThread, MetronomeClicksEndAtTheNextClickAndAtTheEnd) {
    TPlayWindow f(1);
    f.s.Quarters(0, 1);
    f.Show();
    f.window->FPlayMetronome = true;
    f.window->FFirstNote = 76;
    f.window->FOtherNote = 77;
    f.Play(0, 200); // inside the second beat: the next click at the third
    // Notes of the score are sent with Show set, as the first test checks, so short messages
    // without it are the clicks.
    const auto clicks = f.Sent([](const TPlaySent& m) { return !m.Show && m.Bytes.empty(); });
    ASSERT_EQ(clicks.size(), 4u);
    EXPECT_TRUE(clicks[0].IsNoteOn());
    EXPECT_EQ(clicks[0].Data1, 77);
    // From the start at tick 200 the third beat at 256 is 56 ticks away and the fourth at 384 is
    // 184 away. Neither opens the measure, so both use the key for the other beats, 77.
    EXPECT_DOUBLE_EQ(clicks[0].Time, Ticks(56));
    EXPECT_TRUE(clicks[1].IsNoteOff());
    EXPECT_TRUE(clicks[2].IsNoteOn());
    EXPECT_DOUBLE_EQ(clicks[2].Time, Ticks(184));
    // No further click follows the fourth beat, so the end of playback has to release this one.
    EXPECT_TRUE(clicks[3].IsNoteOff());
    EXPECT_EQ(clicks[3].Data1, 77);
}

// A WAV file of silence: 8000 frames a second, 16-bit mono.
std::vector<uint8_t> SilentWav(double seconds) {
    const uint32_t frames = static_cast<uint32_t>(seconds * 8000);
    TQVMemoryStream s;
    auto u32 = [&](uint32_t v) { s.WriteU32(v); };
    auto u16 = [&](uint16_t v) { s.WriteU16(v); };
    s.WriteBuffer("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 44 header bytes less 8 is 36, plus
    // two bytes a frame. Three seconds give 24000 frames and a size of 48036.
    u32(36 + frames * 2);
    s.WriteBuffer("WAVEfmt ", 8);
    // The format block has 16 bytes: PCM as 1, one channel, the frame rate, the bytes a second
    // (8000 * 2), the bytes a frame and the bits a sample. These must agree with each other, since
    // a clip's length follows from them.
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    s.WriteBuffer("data", 4);
    u32(frames * 2);
    const std::vector<uint8_t> zero(frames * 2, 0);
    s.WriteBuffer(zero.data(), zero.size());
    return s.Data();
}

TEST(PlayThread, ASoundItemsClipStartsAtItsOffsetAndStopsAtTheEnd) {
    struct Case {
        int startMeasure;
        // Seconds into the clip at which it must start, or -1 for no call. A measure at tempo 120
        // lasts 2 seconds, so the second measure starts the clip at 2.0, and the third, at 4
        // seconds, lies past its 3 seconds.
        double from;
    } cases[] = {{0, 0}, {1, 2.0}, {2, -1}};
    for (const Case& c : cases) {
        TPlayWindow f(3);
        f.s.Quarters(0, 3);
        auto* sound = static_cast<TQVSound*>(CreateItem(itSound, f.s.piece->GetColumn(0)));
        sound->Data().SetI16(SoundItemRec::SoundNumber, -1);
        sound->Data().SetU8(SoundItemRec::Volume, 100);
        TQVMemoryStream wav(SilentWav(3.0));
        sound->LoadData(wav);
        f.Show();
        f.Play(c.startMeasure);
        if (c.from < 0) {
            EXPECT_TRUE(f.clips.Calls.empty()) << "the clip ended before the start";
            continue;
        }
        ASSERT_EQ(f.clips.Calls.size(), 2u) << c.startMeasure;
        EXPECT_TRUE(f.clips.Calls[0].Start);
        EXPECT_EQ(f.clips.Calls[0].Key, sound);
        EXPECT_NEAR(f.clips.Calls[0].From, c.from, 1e-9);
        // A start after the clip's beginning does not delay it: it begins at once, moved forward
        // to the right offset.
        EXPECT_DOUBLE_EQ(f.clips.Calls[0].Time, 0);
        EXPECT_FALSE(f.clips.Calls[1].Start);
        // The stop comes when playback ends, even though the clip itself has run out by then: from
        // the second measure it has 1 second left while the score goes on for 4.
        EXPECT_DOUBLE_EQ(f.clips.Calls[1].Time, f.clock.NowMs());
    }
}

} // namespace
