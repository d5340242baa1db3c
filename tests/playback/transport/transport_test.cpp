// The transport: routing of play events to the rows of the output play
// device, stopping through the document's timer, the device switch, preview
// notes and their note-off thread, the close timer, MIDI input dispatch and
// the volume bar.
#include <gtest/gtest.h>

#include "model/columnlayout.h"
#include "model/movement.h"
#include "model/score.h"
#include "platform/audio/audiohost.h"
#include "playback/devices/soundoutput.h"
#include "playback/transport/transporttexts.h"
#include "tests/playback/transport/transportfixture.h"

#include <QThread>

#include <thread>

using namespace qv;
using namespace qvtest::transport;

namespace {

std::vector<uint8_t> MessageBytes(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

// Calls the window's play events as the play thread does: from a thread of
// its own, with the play lock held.
void FromPlayThread(TQVWindow& window, const std::function<void()>& fire) {
    std::thread thread([&] {
        std::lock_guard lock(window.FPlayLock);
        fire();
    });
    thread.join();
}

} // namespace

TEST(Transport, PlayEventsReachTheRowTheyNameAndMetaEventsNoPort) {
    TransportFixture f;
    TQVWindow& w = *f.window;
    FromPlayThread(w, [&] {
        w.OnPlayShort(&w, 0x90, 60, 100, 1, 0, false);  // row 1: the own device
        w.OnPlayShort(&w, 0x80, 60, 0, -1, 0, false);   // -1: row 0
        w.OnPlayShort(&w, 0xFF, 0x51, 3, 0, 0, false);  // meta: nowhere
        const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0xF7};
        w.OnPlayLong(&w, sysex, 4, 0, 0);
        const uint8_t meta[] = {0xFF, 0x51, 0x03, 1, 2, 3};
        w.OnPlayLong(&w, meta, 6, 0, 0);  // a port would read System Reset
        w.OnPlayLong(&w, meta, 6, 1, 0);  // an own device skips it itself
    });
    const std::vector<TSent> expected = {
        {0, 1, false, MessageBytes({0x90, 60, 100})},
        {0, 0, false, MessageBytes({0x80, 60, 0})},
        {0, 0, true, MessageBytes({0xF0, 0x7E, 0x7F, 0xF7})},
        {0, 1, true, MessageBytes({0xFF, 0x51, 0x03, 1, 2, 3})},
    };
    EXPECT_EQ(f.route.Sent(), expected);
    EXPECT_FALSE(f.document->StopRequested());

    // Without any output everything is dropped.
    f.route.HasOutput = false;
    f.module->PlayShort(0x90, 61, 1, 0, 0);
    EXPECT_EQ(f.route.Sent().size(), expected.size());
}

TEST(Transport, EndOfTrackStopsThroughTheTimerAndReleasesThePiano) {
    // The end of track as a short message (a MIDI event item) and as a long
    // one: no output sees it, the stop waits for the main thread's timer.
    for (const bool asLong : {false, true}) {
        TransportFixture f;
        int releasedAll = 0;
        f.module->Hooks.PianoReleaseAll = [&] { ++releasedAll; };
        f.module->APlayExecute();
        ASSERT_TRUE(f.module->Playing()) << asLong;
        ASSERT_TRUE(f.window->FPlaying);
        ASSERT_TRUE(f.document->TimerEnabled());
        TQVWindow& w = *f.window;
        FromPlayThread(w, [&] {
            if (asLong) {
                const uint8_t end[] = {0xFF, 0x2F, 0x00};
                w.OnPlayLong(&w, end, 3, -1, 0);
            } else {
                w.OnPlayShort(&w, 0xFF, 0x2F, 0, -1, 0, true);
            }
        });
        EXPECT_TRUE(f.document->StopRequested());
        EXPECT_TRUE(f.module->Playing()) << "the play thread only asks";
        EXPECT_TRUE(f.route.Sent().empty());
        f.document->TFileEditorTimer();
        EXPECT_FALSE(f.module->Playing());
        EXPECT_FALSE(f.window->FPlaying);
        EXPECT_FALSE(f.document->TimerEnabled());
        EXPECT_FALSE(f.document->StopRequested());
        f.ProcessEvents();
        EXPECT_GE(releasedAll, 1) << asLong;
        EXPECT_EQ(f.route.Closed, std::vector<int>{0}) << "the device closes after playback";
    }
}

TEST(Transport, PauseKeepsTheCursorAndStopReturnsIt) {
    struct Case {
        bool pause;
        bool cursorAtPlayPosition;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        TransportFixture f;
        const TQVPiece* piece = f.score.GetPiece(0);
        ASSERT_GE(piece->FPlayEntryCount, 2);
        const int startMeasure = f.window->FCursorMeasure, startTick = f.window->FCursorTick;
        f.module->APlayExecute();
        ASSERT_TRUE(f.window->FPlaying);
        {
            std::lock_guard lock(f.window->FPlayLock);
            f.window->FPlayPiece = 0;
            f.window->FPlayMeasure = 1;
            f.window->FPlayTick = 64;
        }
        f.document->TFileEditorTimer();
        const int playMeasure = piece->FPlayEntries[1].Column;
        ASSERT_EQ(f.window->FCursorMeasure, playMeasure);
        if (c.pause)
            f.module->APauseExecute();
        else
            f.module->AStopExecute();
        EXPECT_FALSE(f.window->FPlaying);
        EXPECT_EQ(f.window->FCursorMeasure, c.cursorAtPlayPosition ? playMeasure : startMeasure) << c.pause;
        EXPECT_EQ(f.window->FCursorTick, c.cursorAtPlayPosition ? 64 : startTick) << c.pause;
    }
}

TEST(Transport, StartSetsUpTheWindowAndNeedsAnOutput) {
    TransportFixture f;
    f.module->Settings.Reverce = true;
    f.module->Settings.FirstTembr = 40;
    f.module->Settings.OtherTembr = 41;
    f.module->Settings.PlayMetronome = true;
    f.module->Hooks.TempoBarPosition = [] { return -150; };
    double fullTime = -1;
    f.module->Hooks.SetFullTime = [&](double ms) { fullTime = ms; };

    f.route.HasOutput = false;
    f.module->APlayExecute();
    EXPECT_FALSE(f.module->Playing());
    EXPECT_EQ(f.messages.size(), 1u) << "the user is told";

    f.route.HasOutput = true;
    f.route.Opens = 0;
    f.module->APlayExecute();
    ASSERT_TRUE(f.module->Playing());
    EXPECT_EQ(f.route.Opens, 1);
    EXPECT_EQ(f.messages.size(), 1u);
    EXPECT_TRUE(f.window->FPlayRepeat);
    EXPECT_TRUE(f.window->FPlayMetronome);
    EXPECT_EQ(f.window->FFirstProgram, 40);
    // The other beats click with their own timbre, not the first beat's.
    EXPECT_EQ(f.window->FOtherProgram, 41);
    EXPECT_EQ(f.window->FTempoScale, 150);
    EXPECT_GT(fullTime, 0);
    // The Repeat switch reaches the running playback at once.
    f.module->AReverceExecute(false);
    EXPECT_FALSE(f.window->FPlayRepeat);
    f.module->AReverceExecute(true);
    EXPECT_TRUE(f.window->FPlayRepeat);
    EXPECT_TRUE(f.module->Settings.Reverce);
}

TEST(Transport, StopReachesThePlayingDocumentWhateverIsActiveAndClosingItStops) {
    {
        TransportFixture f;
        f.module->APlayExecute();
        ASSERT_TRUE(f.window->FPlaying);
        f.module->ActiveDocument = [] { return nullptr; }; // another tab, without a document
        f.module->AStopExecute();
        EXPECT_FALSE(f.window->FPlaying);
        EXPECT_FALSE(f.module->Playing());
        EXPECT_FALSE(f.document->TimerEnabled());
    }
    TransportFixture f;
    f.module->APlayExecute();
    ASSERT_TRUE(f.module->Playing());
    f.document.reset();
    EXPECT_FALSE(f.module->Playing());
    EXPECT_FALSE(f.window->FPlaying);
    EXPECT_EQ(f.route.Closed, std::vector<int>{0});
}

TEST(Transport, AFailingOpenIsReportedOnceUntilAnOpenSucceeds) {
    TransportFixture f;
    const std::vector<bool> results = {false, false, true, false};
    const std::vector<size_t> shown = {1, 1, 1, 2};
    for (size_t i = 0; i < results.size(); ++i) {
        f.route.OpenResult = results[i];
        f.module->OpenPlayDevice();
        EXPECT_EQ(f.messages.size(), shown[i]) << i;
    }
    EXPECT_EQ(f.messages.back(), MainFormText(mtCaption) + ": " + MainFormText(mtOutputOpenFailed));
}

// A Play whose output does not open says which destination and why, each
// time, and leaves everything as it was before: no playing state, no thread,
// no timer, the rows closed again.
TEST(Transport, PlayWithoutAnOutputSaysWhyAndStaysStopped) {
    TransportFixture f;
    bool panelShown = false;
    f.module->Hooks.ShowPlayingPanel = [&](bool shown) { panelShown = shown; };
    f.route.OpenResult = false;
    f.route.Error = "\"Default\" of the play device \"Default\": no sound card";
    const std::string said = MainFormText(mtCaption) + ": " + MainFormText(mtOutputOpenFailed) + " " + f.route.Error;
    for (size_t press = 1; press <= 2; ++press) {
        f.route.Closed.clear();
        f.module->APlayExecute();
        EXPECT_FALSE(f.module->Playing());
        EXPECT_FALSE(f.window->FPlaying);
        EXPECT_EQ(f.window->FPlayThread, nullptr);
        EXPECT_FALSE(f.document->TimerEnabled());
        EXPECT_FALSE(panelShown);
        EXPECT_EQ(f.route.Closed, std::vector<int>{0});
        ASSERT_EQ(f.messages.size(), press) << "each Play that fails says so once";
        EXPECT_EQ(f.messages.back(), said);
    }
    f.route.OpenResult = true;
    f.module->APlayExecute();
    EXPECT_TRUE(f.module->Playing());
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(f.messages.size(), 2u);
}

// The audio output the own device plays into stops by itself while a score
// plays: playback stops where it is and the user is told.
TEST(Transport, AnAudioOutputLostWhilePlayingStopsPlaybackAndSaysSo) {
    TransportFixture f;
    TQVPullAudioHost host({"Card"});
    SoundOutput().SetHost(&host);
    SoundOutput().SetDevice(1);
    std::string error;
    ASSERT_TRUE(SoundOutput().OpenOutput(error));
    f.route.DeviceFirst = true;
    f.module->APlayExecute();
    ASSERT_TRUE(f.module->Playing());
    f.module->PollTimers();
    EXPECT_TRUE(f.module->Playing()) << "the output runs";
    host.Close();
    f.module->PollTimers();
    EXPECT_FALSE(f.module->Playing());
    EXPECT_FALSE(f.window->FPlaying);
    EXPECT_EQ(f.messages, std::vector<std::string>{MainFormText(mtCaption) + ": The audio output \"Card\" stopped."});
    SoundOutput().Close();
    SoundOutput().SetDevice(0);
    SoundOutput().SetHost(nullptr);
}

TEST(Transport, MessagesDuringADeviceSwitchAreLost) {
    TransportFixture f;
    // A message sent while the old device's rows close (the same thread
    // here, so the lock lets it in) is dropped, not kept for the new device.
    f.route.OnCloseRows = [&] { f.module->PlayShort(0x90, 60, 100, 0, 0); };
    f.module->SetOutputDevice(1);
    EXPECT_EQ(f.module->OutputDevice(), 1);
    EXPECT_EQ(f.route.Closed, std::vector<int>{0});
    EXPECT_TRUE(f.route.Sent().empty());

    f.route.OnCloseRows = nullptr;
    f.module->PlayShort(0x90, 62, 100, 0, 0);
    EXPECT_EQ(f.route.Sent().size(), 1u) << "after the switch messages flow again";

    // Beyond the choices: the last one; the same index changes nothing.
    f.module->SetOutputDevice(99);
    EXPECT_EQ(f.module->OutputDevice(), 2);
    f.module->SetOutputDevice(2);
    EXPECT_EQ(f.route.Closed, (std::vector<int>{0, 1}));
}

TEST(Transport, InstrumentNamesComeFromGeneralMidiForPortsAndOutsideTheTable) {
    TransportFixture f;
    struct Case {
        int program;
        std::string name;
    };
    for (const Case& c : {Case{0, "Acoustic Grand Piano"}, Case{127, "Gunshot"}, Case{128, "Percussion"},
                          Case{129, ""}, Case{255, ""}, Case{256, ""}, Case{-1, ""}})
        EXPECT_EQ(f.module->GetInstrumentName(c.program), c.name) << c.program;
    f.route.HasOutput = false;
    EXPECT_EQ(f.module->GetInstrumentName(40), "Violin");
}

// --- preview notes ------------------------------------------------------------------------

TEST(Transport, APreviewTwiceIsCutAndStruckAgainWithTwoEntries) {
    TransportFixture f;
    f.module->PlayPreviewNote(3, 60, 64, false, 90);
    f.module->PlayPreviewNote(3, 60, 64, false, 90);
    const std::vector<TSent> struck = {
        {0, 0, false, MessageBytes({0x83, 60, 90})},
        {0, 0, false, MessageBytes({0x93, 60, 90})},
        {0, 0, false, MessageBytes({0x83, 60, 90})},
        {0, 0, false, MessageBytes({0x93, 60, 90})},
    };
    EXPECT_EQ(f.route.Sent(), struck);
    EXPECT_EQ(f.module->PreviewQueue().size(), 2u);
    EXPECT_EQ(f.module->PreviewState(), 1);
    EXPECT_FALSE(f.module->CloseTimerEnabled());

    f.clock.WaitForWaiter();
    f.clock.Advance(1000);
    f.module->JoinPreviewThread();
    const std::vector<TSent> sent = f.route.Sent();
    ASSERT_EQ(sent.size(), 6u);
    for (size_t i = 4; i < 6; ++i) {
        EXPECT_EQ(sent[i].Bytes, MessageBytes({0x83, 60, 64})) << "the note-offs of both entries";
        EXPECT_LE(sent[i].Time, 1000);
    }
    EXPECT_TRUE(f.module->PreviewQueue().empty());
    EXPECT_EQ(f.module->PreviewState(), 2);
    EXPECT_FALSE(f.module->PreviewRunning());
}

TEST(Transport, ShortPreviewsEndOnTheFirstPass) {
    // Duration 0 (a note too long to preview) and 1 end without the thread
    // waiting once: the clock never moves here. 0 keeps its key.
    for (const int duration : {0, 1}) {
        TransportFixture f;
        f.module->PlayPreviewNote(0, 72, duration, false, 100);
        f.module->JoinPreviewThread();
        const std::vector<TSent> sent = f.route.Sent();
        ASSERT_EQ(sent.size(), 3u) << duration;
        EXPECT_EQ(sent[2].Bytes, MessageBytes({0x80, 72, 64})) << duration;
        EXPECT_EQ(sent[2].Time, 0) << duration;
    }
}

TEST(Transport, TheDeviceClosesThreeSecondsAfterTheLastPreview) {
    TransportFixture f;
    f.module->PlayPreviewNote(0, 60, 64, true, 100);
    f.clock.WaitForWaiter();
    f.clock.Advance(1000);
    f.module->JoinPreviewThread();
    f.module->PollTimers();
    EXPECT_TRUE(f.route.Closed.empty());

    // Another preview at 1000 ms moves the close to 4000 ms.
    f.module->PlayPreviewNote(0, 62, 64, true, 100);
    f.clock.WaitForWaiter();
    f.clock.Advance(1999); // 2999
    f.module->JoinPreviewThread();
    f.module->PollTimers();
    EXPECT_TRUE(f.route.Closed.empty()) << "kept open while previews follow";
    f.clock.Advance(1000); // 3999
    f.module->PollTimers();
    EXPECT_TRUE(f.route.Closed.empty());
    EXPECT_TRUE(f.module->CloseTimerEnabled());
    f.clock.Advance(1); // 4000
    f.module->PollTimers();
    EXPECT_EQ(f.route.Closed, std::vector<int>{0});
    EXPECT_FALSE(f.module->CloseTimerEnabled());
}

TEST(Transport, TheDeviceStaysOpenWhilePlayingOrWhileAPreviewSounds) {
    TransportFixture f;
    f.module->PlayPreviewNote(0, 60, 64, true, 100);
    f.clock.WaitForWaiter();
    f.module->ClosePlayDevice();
    EXPECT_TRUE(f.route.Closed.empty()) << "a queued preview keeps the device";
    f.clock.Advance(3000);
    f.module->JoinPreviewThread();
    f.module->APlayExecute();
    f.module->PollTimers();
    EXPECT_TRUE(f.route.Closed.empty()) << "playback keeps the device";
    f.module->AStopExecute();
    EXPECT_EQ(f.route.Closed, std::vector<int>{0});
}

TEST(Transport, APlayedNoteWhileEditingSendsItsProgramAndAPreview) {
    TransportFixture f;
    f.module->Settings.PlayDuration = 0;
    // A drum style is a style of the drum map, which only a percussion
    // staff plays through: this staff sounds the note's own key.
    f.module->Hooks.GetDrumNote = [] { return 0; };
    f.window->OnPlayNote(f.window, 2, 25, 64, 1, 80, -1, 0);
    f.module->JoinPreviewThread();
    const std::vector<TSent> expected = {
        {0, 0, false, MessageBytes({0xC2, 25, 0})},
        {0, 0, false, MessageBytes({0x82, 64, 80})},
        {0, 0, false, MessageBytes({0x92, 64, 80})},
        {0, 0, false, MessageBytes({0x82, 64, 64})},
    };
    EXPECT_EQ(f.route.Sent(), expected);

    f.module->Settings.PlayDrag = false;
    f.window->OnPlayNote(f.window, 2, 25, 64, 1, 80, -1, 0);
    EXPECT_EQ(f.route.Sent().size(), expected.size());
}

TEST(Transport, PreviewDurationFollowsThePlayDurationOption) {
    TransportFixture f;
    struct Case {
        uint16_t option;
        int duration, result;
    };
    for (const Case c : {Case{64, 300, 64}, Case{0, 300, 300}, Case{0, 9999, 9999}, Case{0, 12000, 0}}) {
        f.module->Settings.PlayDuration = c.option;
        EXPECT_EQ(f.module->GetPreviewDuration(c.duration), c.result) << c.option << " " << c.duration;
    }
}

// --- MIDI input -----------------------------------------------------------------------------

TEST(Transport, MidiInputSelectsNoteValuesEntersNotesOrRecords) {
    TransportFixture f;
    bool midiEntry = true;
    bool chordDown = false;
    std::vector<std::string> asked;
    std::vector<int> notesKeys, recordingKeys, chordKeys;
    std::vector<TQVMidiInputMessage> recorded;
    f.module->Hooks.NotesMidiEntry = [&] { return midiEntry; };
    f.module->Hooks.NotesChordDown = [&] { return chordDown; };
    f.module->Hooks.GetHotKey = [&](const std::string& name) {
        asked.push_back(name);
        return 1000 + static_cast<int>(asked.size());
    };
    f.module->Hooks.NotesKeyDown = [&](int key) { notesKeys.push_back(key); };
    f.module->Hooks.RecordingKeyDown = [&](int key) { recordingKeys.push_back(key); };
    f.module->Hooks.NotesAddChordKey = [&](int key) { chordKeys.push_back(key); };
    f.module->Hooks.EntryLength = [] { return 128; };
    f.document->OnRecordInput = [&](const TQVMidiInputMessage& input) { recorded.push_back(input); };

    // The modulation wheel on channel 0: value groups of 16 pick the note
    // value; 127 gives key 0.
    f.module->MIScoreMidiInput(0xB0, 1, 0, 0);
    f.module->MIScoreMidiInput(0xB0, 1, 40, 0);
    f.module->MIScoreMidiInput(0xB0, 1, 126, 0);
    f.module->MIScoreMidiInput(0xB0, 1, 127, 0);
    EXPECT_EQ(asked, (std::vector<std::string>{"NOTE", "NOTE4", "NOTE128"}));
    EXPECT_EQ(notesKeys, (std::vector<int>{1001, 1002, 1003, 0}));
    midiEntry = false;
    f.module->MIScoreMidiInput(0xB0, 1, 15, 0);
    EXPECT_EQ(recordingKeys, std::vector<int>{1004});
    // On another channel it is a message like any other.
    f.module->MIScoreMidiInput(0xB1, 1, 40, 12.5);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].Status, 0xB1);
    EXPECT_EQ(recorded[0].Key, 1);
    EXPECT_EQ(recorded[0].Velocity, 40);
    EXPECT_EQ(recorded[0].Time, 12.5);

    // Step entry: a chord of two keys advances the cursor once, when the
    // last key is let go; a pedal let go with no key held does nothing.
    midiEntry = true;
    const int tick = f.window->FCursorTick, measure = f.window->FCursorMeasure;
    f.module->MIScoreMidiInput(0x90, 60, 100, 0);
    f.module->MIScoreMidiInput(0x90, 64, 100, 0);
    f.module->MIScoreMidiInput(0x80, 60, 0, 0);
    EXPECT_EQ(f.window->FCursorTick, tick);
    f.module->MIScoreMidiInput(0x90, 64, 0, 0);
    EXPECT_EQ(chordKeys, (std::vector<int>{60, 64}));
    EXPECT_TRUE(f.window->FCursorTick != tick || f.window->FCursorMeasure != measure) << "advanced";
    const int advancedTick = f.window->FCursorTick, advancedMeasure = f.window->FCursorMeasure;
    f.module->MIScoreMidiInput(0xB0, 64, 0, 0);
    chordDown = true;
    f.module->MIScoreMidiInput(0x90, 67, 100, 0);
    f.module->MIScoreMidiInput(0x80, 67, 0, 0);
    EXPECT_EQ(f.window->FCursorTick, advancedTick);
    EXPECT_EQ(f.window->FCursorMeasure, advancedMeasure);
    EXPECT_EQ(recorded.size(), 1u);
}

// --- volume and messages --------------------------------------------------------------------

TEST(Transport, TheVolumeBarsScaleJumpsToItsSteps) {
    struct Case {
        int x, y, width;
        int position; // -1: unchanged
    };
    const Case cases[] = {
        {0, 0, 60, 30000},   // (0 + 10) div 10 = 1
        {25, 5, 60, 47600},  // 3
        {59, 15, 60, 65535}, // 6: beyond the bar's maximum
        {30, 16, 60, -1},    // below the scale
        {3, 0, 5, -1},       // a bar under 6 pixels has no steps
        {0, 0, 6, 30000},
    };
    for (const Case& c : cases) {
        TransportFixture f;
        f.module->TBVolumeChange(1000);
        f.module->TBVolumeMouseDown(c.x, c.y, c.width);
        EXPECT_EQ(f.module->VolumePosition(), c.position < 0 ? 1000 : c.position) << c.x << " " << c.width;
    }
    TransportFixture f;
    EXPECT_EQ(f.module->TBVolumeChange(47600), MainFormText(mtVolume) + " 72%");
    EXPECT_EQ(f.module->Settings.Volume, 47600);
}

TEST(Transport, DeviceMessagesAreShownOnTheMainThread) {
    TransportFixture f;
    std::vector<Qt::HANDLE> threads;
    f.module->Hooks.MessageBox = [&](const std::string&, const std::string& text) {
        threads.push_back(QThread::currentThreadId());
        f.messages.push_back(text);
    };
    std::thread reporter([&] { f.module->DeviceMessage("Playback", "missing.sf2"); });
    reporter.join();
    EXPECT_TRUE(f.messages.empty());
    f.ProcessEvents();
    ASSERT_EQ(f.messages, std::vector<std::string>{"missing.sf2"});
    EXPECT_EQ(threads[0], QThread::currentThreadId());
}
