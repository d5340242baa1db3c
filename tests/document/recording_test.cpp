// Real-time recording in the document: keys captured with their record
// position as they are played, and the record step that writes the
// released ones into the score.
#include "tests/document/keyboardfixture.h"

#include "model/item.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "playback/devices/device.h"
#include "platform/midi/midiports.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

namespace qvtest {
namespace {

using qv::TFFileEditor;
using qv::TQVRecordInput;

constexpr uint8_t RecordingNoteOn = 0x90, RecordingNoteOff = 0x80;

// The entry host whose presentations fail from the Nth asked for on.
class TFailingHost : public TEntryHost {
public:
    using TEntryHost::TEntryHost;
    int FailAt = -1;
    void GetPresentation(int styleId, bool coordinated, float x, float y, qv::TQVPresentation& p) override {
        TEntryHost::GetPresentation(styleId, coordinated, x, y, p);
        if (FailAt >= 0 && static_cast<int>(Styles.size()) == FailAt + 1) throw qv::EQVError("no presentation");
    }
};

// The output the echo goes to: every short message sent.
class TEchoRoute final : public qv::TQVOutputRoute {
public:
    qv::TQVMidiOutput Port;
    std::vector<std::vector<int>> Sent;
    int ChoiceCount() override { return 1; }
    qv::TQVOutput GetOutput(int, int) override { return qv::TQVOutput{nullptr, &Port}; }
    bool OpenRows(int) override { return true; }
    void CloseRows(int) override {}
    void SendShort(const qv::TQVOutput&, uint8_t status, uint8_t data1, uint8_t data2, int) override {
        Sent.push_back({status, data1, data2});
    }
    void SendLong(const qv::TQVOutput&, const uint8_t*, int, int) override {}
};

// The failing host with the program's playback on the echo route.
class TEchoHost : public TFailingHost {
public:
    explicit TEchoHost(const fs::path& ini) : TFailingHost(ini) { Module->SetRoute(&Route); }
    ~TEchoHost() override { Module->SetRoute(nullptr); }
    TEchoRoute Route;
    std::unique_ptr<qv::TQVPlaybackModule> Module = std::make_unique<qv::TQVPlaybackModule>();
    qv::TQVPlaybackModule* PlaybackModule() override { return Module.get(); }
};

class RecordingTest : public TKeyboardTest {
protected:
    TFFileEditor& Open(bool echo = false) {
        if (echo)
            Host = std::make_unique<TEchoHost>(Ini);
        else
            Host = std::make_unique<TFailingHost>(Ini);
        TFFileEditor& editor = OpenWithPanel();
        // The record thread's state, as it would stand, without the thread.
        Window->FRecording = true;
        editor.RecordInputs().Ready = true;
        return editor;
    }
    void TearDown() override {
        if (Window) Window->FRecording = false;
        TKeyboardTest::TearDown();
    }
    TFailingHost& Failing() { return static_cast<TFailingHost&>(EntryHost()); }
    std::vector<TQVRecordInput>& Records() { return Editor->RecordInputs().Records; }
    void Add(uint8_t key, uint8_t state, int ticks, int measure, int tick, uint8_t velocity = 100) {
        TQVRecordInput record;
        record.Key = key;
        record.Velocity = velocity;
        record.State = state;
        record.Start = ticks;
        record.Measure = static_cast<uint16_t>(measure);
        record.Tick = static_cast<uint16_t>(tick);
        Records().push_back(record);
    }
    // The notes of a pitch byte (octave x 16 + step) in a measure of the
    // active part at a tick (the test score has others of its own there).
    std::vector<qv::TQVItem*> NotesAt(int measure, int tick, int pitch) {
        std::vector<qv::TQVItem*> notes;
        for (qv::TQVItem* item : Editor->QVScore->GetActivePart()->GetMeasure(measure)->Items())
            if (item->ItemType() == qv::itNote && item->Data().U16(qv::NoteRec::Position) == tick &&
                item->Data().U8(qv::NoteRec::Pitch) == pitch)
                notes.push_back(item);
        return notes;
    }
};

TEST_F(RecordingTest, AHeldKeyIsWrittenOnceAfterItsReleaseWhereItWentDown) {
    TFFileEditor& editor = Open();
    Add(67, 0, 0, 1, 128);
    const int undo = editor.QVScore->GetUndoCount();
    editor.RecordStep();
    editor.RecordStep();
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].State, 1) << "seen by a step";
    EXPECT_EQ(editor.QVScore->GetUndoCount(), undo);

    Records()[0].State = 2;
    Records()[0].Start = 128;
    editor.RecordStep();
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(NotesAt(1, 128, 0x54).size(), 1u) << "G of octave 5";
    editor.RecordStep();
    EXPECT_EQ(NotesAt(1, 128, 0x54).size(), 1u) << "written once";
    // Not in real time: the cursor follows the written note.
    EXPECT_EQ(Window->FCursorMeasure, 1);
    EXPECT_GT(Window->FCursorTick, 128);
}

TEST_F(RecordingTest, VelocityOfRecordedNotes) {
    struct Case {
        const char* Name;
        int DefaultVelocity;
        bool Drum;
        int Velocity;
    };
    const Case cases[] = {
        {"played", -1, false, 100},
        {"default velocity", 80, false, 80},
        // Drum notes mapped by the drum map keep what was played.
        {"drum-map note", 80, true, 100},
    };
    for (const Case& c : cases) {
        TFFileEditor& editor = Open();
        Failing().Settings.SetDefaultVelocity(c.DefaultVelocity);
        if (c.Drum) {
            Panel.Press("CBDrumNote");
            editor.QVScore->SetDrumMapEntry(38, "Snare", true, 23 + 30, 0);
        }
        Add(38, 2, 128, 0, 256, 100);
        editor.RecordStep();
        const auto notes = NotesAt(0, 256, c.Drum ? 0x42 : 0x31);
        ASSERT_EQ(notes.size(), 1u) << c.Name;
        EXPECT_EQ(notes[0]->Data().U8(qv::NoteRec::Velocity), c.Velocity) << c.Name;
        if (c.Drum) EXPECT_EQ(notes[0]->Data().U8(qv::NoteRec::HeadStyle), 5) << c.Name;
        Window->FRecording = false;
        Panel = TFakePalette();
        Editor.reset();
        Window = nullptr;
    }
}

TEST_F(RecordingTest, ARecordThatFailsIsDroppedAndTheNextWritten) {
    TFFileEditor& editor = Open();
    Failing().FailAt = 0;
    Add(60, 2, 128, 0, 0);
    Add(64, 0, 0, 0, 128);
    Add(67, 2, 128, 1, 0);
    editor.RecordStep();
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].Key, 64);
    EXPECT_EQ(Records()[0].State, 1);
    EXPECT_EQ(NotesAt(0, 0, 0x50).size(), 1u) << "only the score's own C";
    EXPECT_EQ(NotesAt(1, 0, 0x54).size(), 1u) << "the next record is written";
    ASSERT_EQ(Failing().Messages.size(), 1u);
    EXPECT_NE(Failing().Messages[0].Text.find("no presentation"), std::string::npos);
    // The lock was let go.
    std::unique_lock lock(editor.RecordInputs().Lock, std::try_to_lock);
    EXPECT_TRUE(lock.owns_lock());
}

TEST_F(RecordingTest, CaptureInRealTime) {
    TFFileEditor& editor = Open();
    Window->FRecordRealTime = true;
    {
        std::lock_guard lock(Window->FRecordLock);
        Window->FRealTimeState = 1; // the lead-in
        Window->FRecordClock = 0;
        Window->FRecordMeasure = 0;
        Window->FRecordTick = 0;
    }
    // Keys of the lead-in: only the last one stays.
    editor.MidiInput(RecordingNoteOn, 60, 90, 0);
    editor.MidiInput(RecordingNoteOn, 62, 91, 0);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].Key, 62);
    {
        std::lock_guard lock(Window->FRecordLock);
        Window->FRealTimeState = 0;
        Window->FRecordClock = 100;
        Window->FRecordMeasure = 2;
        Window->FRecordTick = 64;
    }
    // The same key twice: the release closes the newer record.
    editor.MidiInput(RecordingNoteOn, 64, 100, 0);
    editor.MidiInput(RecordingNoteOn, 64, 101, 0);
    {
        std::lock_guard lock(Window->FRecordLock);
        Window->FRecordClock = 160;
    }
    editor.MidiInput(RecordingNoteOff, 64, 0, 0);
    ASSERT_EQ(Records().size(), 3u);
    EXPECT_EQ(Records()[1].State, 0);
    EXPECT_EQ(Records()[2].State, 2);
    EXPECT_EQ(Records()[2].Start, 60) << "the duration in ticks";
    EXPECT_EQ(Records()[2].Measure, 2);
    EXPECT_EQ(Records()[2].Tick, 64);
    EXPECT_EQ(Records()[2].Velocity, 101);
    EXPECT_TRUE(Entry->Calls.empty()) << "nothing is entered at the cursor";

    // With the panel's Active button up nothing is captured.
    Panel.DownButtons.erase("CBActive");
    editor.MidiInput(RecordingNoteOn, 65, 100, 0);
    editor.MidiInput(RecordingNoteOff, 62, 0, 0);
    EXPECT_EQ(Records().size(), 3u);
    EXPECT_EQ(Records()[0].State, 0);
}

TEST_F(RecordingTest, StartTakesTheRecordSettings) {
    TFFileEditor& editor = Open();
    Window->FRecording = false;
    editor.RecordInputs().Ready = false;
    Add(60, 0, 0, 0, 0); // a key of step entry still held
    qv::TQVProgramSettings& settings = Failing().Settings;
    settings.SetRecordQuantize(64);
    settings.SetRecordRealTime(true);
    settings.SetRecordSplitPoint(55);
    settings.SetOtherTembr(40);
    editor.StartRecording(true);
    EXPECT_TRUE(Window->FRecording);
    Window->StopPlayRecord(true);
    EXPECT_EQ(editor.QVScore->FRecordQuantize, 64);
    EXPECT_TRUE(Window->FRecordRealTime);
    EXPECT_TRUE(Window->FScoreFollowing);
    EXPECT_EQ(Window->FRecordSplitPoint, 55);
    EXPECT_EQ(Window->FFirstProgram, 33);
    EXPECT_EQ(Window->FOtherProgram, 40) << "the other beats take their own timbre";
    EXPECT_TRUE(editor.RecordInputs().Ready);
    EXPECT_TRUE(Records().empty());
}

// Keys go on to the output as played, moved by the cursor part's
// transposition; a release closes with the key its press went out with.
TEST_F(RecordingTest, EchoOfPlayedKeys) {
    TFFileEditor& editor = Open(true);
    TEchoRoute& route = static_cast<TEchoHost&>(*Host).Route;
    Window->FRecordRealTime = true;
    route.Sent.clear();
    editor.MidiInput(RecordingNoteOn, 60, 100, 0);
    editor.MidiInput(RecordingNoteOff, 60, 0, 0);
    editor.MidiInput(RecordingNoteOff, 61, 0, 0); // no open record: as received
    Panel.DownButtons.erase("CBActive");
    editor.MidiInput(RecordingNoteOn, 62, 90, 0); // nothing captured, still echoed
    EXPECT_EQ(route.Sent, (std::vector<std::vector<int>>{{0x90, 60, 100}, {0x80, 60, 0}, {0x80, 61, 0}, {0x90, 62, 90}}));
    EXPECT_EQ(Records().size(), 1u);

    // Without PlayMIDI nothing goes out.
    Failing().Settings.SetPlayMIDI(false);
    route.Sent.clear();
    editor.MidiInput(RecordingNoteOn, 64, 90, 0);
    EXPECT_TRUE(route.Sent.empty());
    Window->FRecording = false;
    Editor.reset();
    Window = nullptr;
}

TEST_F(RecordingTest, StopFreesHeldKeysOnlyOfARecording) {
    qv::TQVRecordInputs inputs;
    inputs.Records.push_back(TQVRecordInput{.Key = 60});
    inputs.Free();
    EXPECT_EQ(inputs.Records.size(), 1u) << "step entry's held keys stay";
    inputs.Ready = true;
    inputs.Free();
    EXPECT_TRUE(inputs.Records.empty());
    EXPECT_FALSE(inputs.Ready);
}

} // namespace
} // namespace qvtest
