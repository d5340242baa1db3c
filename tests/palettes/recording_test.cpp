// The Record MIDI panel: its keys and options, what it stores, MIDI step
// entry from a loopback keyboard through the program's playback reading
// the panel, and its arrangements.
#include "tests/palettes/entrypalettefixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/palettes/recording.h"
#include "platform/midi/loopback.h"
#include "playback/devices/device.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"

#include <QCoreApplication>

namespace qvtest {
namespace {

using qv::TFRecording;

// Windows virtual key codes, the numbering FormKeyDown takes. Digits and capital letters have
// their character's own code there, so the tests pass '3' or 'R' as they are.
constexpr int VkEscape = 0x1B, RecordingVkSpace = 0x20, RecordingVkAdd = 0x6B, RecordingVkSubtract = 0x6D, RecordingVkPeriod = 0xBE,
              VkNumpad3 = 0x63, VkMediaStop = 0xB2;

// Output that takes every message and keeps nothing.
class TSilentRoute final : public qv::TQVOutputRoute {
public:
    // GetOutput hands out this port's address whatever it is asked for, so the route has to
    // outlive each output it gave.
    qv::TQVMidiOutput Port;
    int ChoiceCount() override { return 1; }
    qv::TQVOutput GetOutput(int, int) override { return qv::TQVOutput{nullptr, &Port}; }
    bool OpenRows(int) override { return true; }
    void CloseRows(int) override {}
    void SendShort(const qv::TQVOutput&, uint8_t, uint8_t, uint8_t, int) override {}
    void SendLong(const qv::TQVOutput&, const uint8_t*, int, int) override {}
};

class RecordingPanelTest : public TEntryPaletteTest {
protected:
    // Keep takes over the ownership, and the reference stays usable after the call. Values a test
    // wants the panel to start from must be in the store before this, as in the test of stored
    // ranges.
    TFRecording& Make() { return Keep(std::make_unique<TFRecording>(PaletteHost())); }
    void Type(TFRecording& panel, std::initializer_list<int> keys) {
        for (int key : keys) panel.FormKeyDown(key, Qt::NoModifier);
    }
    const qv::TQVSettingsValues& Values() { return DocumentHost().Settings.Values(); }
};

TEST_F(RecordingPanelTest, DurationKeysPressTheirButtonAndSetTheRecordingDuration) {
    TFRecording& panel = Make();
    EXPECT_TRUE(panel.Down("CBNote16")) << "the program's 1/16 at start";
    // The main row and the numeric pad send different codes for 3 (0x33 and 0x63), and both must
    // press the quarter. The whole note is pressed first in each round, or the second key would
    // find CBNote4 already down and prove nothing.
    for (int key : {int('3'), VkNumpad3}) {
        panel.PressDuration("CBWholeNote");
        panel.FormKeyDown(key, key == '3' ? Qt::NoModifier : Qt::KeypadModifier);
        EXPECT_TRUE(panel.Down("CBNote4")) << key;
        EXPECT_EQ(Values().RecordQuantize, 128) << key;
    }
    EXPECT_EQ(panel.Button("CBNote4")->ExpandText(), "3");
    EXPECT_EQ(panel.Button("CBWholeNote")->ExpandText(), "1");
    // The labels follow the hot keys when the main window reorders them.
    DocumentHost().Settings.HotKeys().SetDefaultHotKeys(false);
    // The digits are bound to the hot key table, not to the durations: with the other order the
    // whole note's label goes from 1 to 8.
    panel.UpdateDurationKeyLabels();
    EXPECT_EQ(panel.Button("CBWholeNote")->ExpandText(), "8");

    struct TCase {
        const char* Start;
        int Key;
        const char* Pressed;
        int Quantize;
    };
    // Add goes to the next longer duration and Subtract to the next shorter, so the quarter's 128
    // becomes 256 or 64. At the ends they wrap: from the whole note's 512 Add lands on 8, and
    // Subtract leads back.
    for (const TCase& c : {TCase{"CBWholeNote", RecordingVkAdd, "CBNote64", 8}, TCase{"CBNote64", RecordingVkSubtract, "CBWholeNote", 512},
                           TCase{"CBNote4", RecordingVkAdd, "CBNote2", 256}, TCase{"CBNote4", RecordingVkSubtract, "CBNote8", 64}}) {
        panel.PressDuration(c.Start);
        panel.FormKeyDown(c.Key, Qt::KeypadModifier);
        EXPECT_TRUE(panel.Down(c.Pressed)) << c.Start << " " << c.Key;
        EXPECT_EQ(Values().RecordQuantize, c.Quantize) << c.Start << " " << c.Key;
    }
}

TEST_F(RecordingPanelTest, OptionKeysGoToTheSettingsAndEnableTheButtons) {
    TFRecording& panel = Make();
    EXPECT_TRUE(panel.Button("CBPause")->isEnabled());
    EXPECT_TRUE(panel.Button("CBDot")->isEnabled());
    Type(panel, {'R'});
    EXPECT_TRUE(Values().RecordRealTime);
    EXPECT_FALSE(panel.Button("CBPause")->isEnabled());
    EXPECT_FALSE(panel.Button("CBDot")->isEnabled());
    // R toggles, so typing it again returns to step entry and O then starts the metronome. CBPause
    // depends on real time alone, while CBDot needs both real time and the metronome off.
    Type(panel, {'R', 'O'});
    EXPECT_FALSE(Values().RecordRealTime);
    EXPECT_TRUE(Values().RecordMetronome);
    EXPECT_TRUE(panel.Button("CBPause")->isEnabled());
    EXPECT_FALSE(panel.Button("CBDot")->isEnabled()) << "the metronome leaves no room for dots";
    // Copied before the keys are typed, because the test assumes no starting value and only asks
    // that it is inverted.
    const bool twoHands = Values().TwoHands;
    Type(panel, {'X', 'Y'});
    EXPECT_EQ(Values().TwoHands, !twoHands);
    EXPECT_TRUE(Values().PlayRecord);
    // Shown again, the panel takes the program's options.
    DocumentHost().Settings.SetRecordMetronome(false);
    // The setting was changed without the panel's buttons, so FormShow has to refresh which
    // buttons are enabled as well as which are down.
    panel.FormShow();
    EXPECT_FALSE(panel.Down("CBMetronome"));
    EXPECT_TRUE(panel.Button("CBDot")->isEnabled());
}

TEST_F(RecordingPanelTest, FlatSharpAndScaleButtonsFollowTheKeys) {
    TFRecording& panel = Make();
    qv::TQVSettingsStore& store = DocumentHost().Store;
    // AutoTone down at start: the scale direction shows, flat and sharp not.
    EXPECT_TRUE(panel.Down("CBAutoTone"));
    Type(panel, {'B'});
    // The default passed to each read is the opposite of the expected value, so a value that was
    // never written fails the check.
    EXPECT_TRUE(store.ReadRegBool("FRecording", "HalfTone", false));
    // B is stored while AutoTone is down but shows nothing yet. Its flat button appears only after
    // V has released AutoTone. isHidden asks about the button itself, whatever its parents show.
    EXPECT_TRUE(panel.Button("CBBemol")->isHidden());
    EXPECT_TRUE(panel.Button("CBDiesis")->isHidden());
    EXPECT_FALSE(panel.Button("CBUpTone")->isHidden());
    Type(panel, {'V'});
    EXPECT_FALSE(store.ReadRegBool("FRecording", "AutoTone", true));
    EXPECT_FALSE(panel.Button("CBBemol")->isHidden());
    EXPECT_TRUE(panel.Button("CBDiesis")->isHidden());
    Type(panel, {'D'});
    EXPECT_FALSE(store.ReadRegBool("FRecording", "HalfTone", true));
    EXPECT_EQ(panel.Value("HalfTone"), 0);
    EXPECT_TRUE(panel.Button("CBBemol")->isHidden());
    EXPECT_FALSE(panel.Button("CBDiesis")->isHidden());
    // The scale button turns the direction.
    Type(panel, {'V'});
    panel.Click("CBUpTone");
    EXPECT_EQ(panel.Value("ToneDirection"), 1);
    EXPECT_FALSE(panel.Button("CBDownTone")->isHidden());
    EXPECT_EQ(store.ReadRegInteger("FRecording", "ToneDirection", 0), 1);
}

TEST_F(RecordingPanelTest, NoteRestEscapeAndStopKeys) {
    TFRecording& panel = Make();
    // CBPause and CBNote share one place: the visible one tells what is entered next. NotePause is
    // stored as true for notes and false for rests.
    Type(panel, {'P'});
    EXPECT_TRUE(panel.Down("CBPause"));
    EXPECT_FALSE(panel.Button("CBPause")->isHidden());
    EXPECT_TRUE(panel.Button("CBNote")->isHidden());
    EXPECT_FALSE(DocumentHost().Store.ReadRegBool("FRecording", "NotePause", true));
    Type(panel, {'N', 'L', RecordingVkPeriod, 'T', 'J', 'M'});
    EXPECT_FALSE(panel.Down("CBPause"));
    for (const char* name : {"CBLiga", "CBDot", "CBTremolo", "CBTreole", "CBDrumNote"}) EXPECT_TRUE(panel.Down(name));
    Type(panel, {VkEscape});
    for (const char* name : {"CBLiga", "CBDot", "CBTremolo", "CBTreole", "CBDrumNote"}) EXPECT_FALSE(panel.Down(name));
    Type(panel, {VkMediaStop});
    EXPECT_EQ(PaletteHost().Stops, 1);
    // Qt numbers its special keys differently from the virtual key codes, so KeyCode has to
    // translate them before FormKeyDown can use them.
    EXPECT_EQ(TFRecording::KeyCode(Qt::Key_MediaTogglePlayPause, Qt::NoModifier), 0xB3);
    // Ctrl and Alt leave the panel alone.
    panel.FormKeyDown('L', Qt::ControlModifier);
    panel.FormKeyDown('L', Qt::AltModifier);
    EXPECT_FALSE(panel.Down("CBLiga"));
}

TEST_F(RecordingPanelTest, SpaceEntersARestOnlyInStepEntryWithActiveDown) {
    qv::TFFileEditor& editor = Open();
    TFRecording& panel = Make();
    panel.PressDuration("CBNote4");
    // The two conditions are refused one at a time: first real time with CBActive down, then step
    // entry with CBActive up.
    Window->SetRecordRealTime(true);
    Type(panel, {RecordingVkSpace});
    EXPECT_TRUE(Entry->Calls.empty());
    Window->SetRecordRealTime(false);
    panel.Click("CBActive");
    ASSERT_FALSE(panel.Down("CBActive"));
    Type(panel, {RecordingVkSpace});
    EXPECT_TRUE(Entry->Calls.empty());
    panel.Click("CBActive");
    Type(panel, {RecordingVkPeriod, RecordingVkSpace});
    ASSERT_EQ(Entry->Calls.size(), 1u);
    EXPECT_EQ(Entry->Last()->Name, "InsertRest");
    // The duration stays the plain quarter, 128, and the dot travels separately as code 45. The
    // cursor still moves by the dotted length, 128 + 64 = 192.
    EXPECT_EQ(Entry->Last()->Args[0], 128);
    EXPECT_EQ(Entry->Last()->Codes, std::vector<int>{45});
    EXPECT_EQ(Window->FCursorTick, 192) << "past the dotted quarter";
    EXPECT_EQ(editor.QVScore->FLastDuration, 192);
    // Without a document Space does nothing.
    PaletteHost().Editor = nullptr;
    Type(panel, {RecordingVkSpace});
    EXPECT_EQ(Entry->Calls.size(), 1u);
}

TEST_F(RecordingPanelTest, StoredValuesOutsideTheirRangesReadAsDefaults) {
    qv::TQVSettingsStore& store = DocumentHost().Store;
    store.WriteRegInteger("Record", "DrumStyle", -1);
    store.WriteRegInteger("Record", "Treole", 0);
    store.WriteRegInteger("Record", "Dot", 3);
    store.WriteRegInteger("Record", "Tremolo", 5);
    store.WriteRegInteger("FRecording", "ToneDirection", 2);
    store.WriteRegInteger("FRecording", "ButtonAlign", 7);
    TFRecording& panel = Make();
    // A value out of range is replaced by its default, not moved to the nearest limit: a stored
    // tuplet of 0 gives 3, and a dot count of 3 gives 1.
    EXPECT_EQ(panel.DrumStyle(), 0);
    EXPECT_EQ(panel.Treole(), 3);
    EXPECT_EQ(panel.GetDotCount(), 1);
    EXPECT_EQ(panel.GetTremolo(), 1);
    EXPECT_EQ(panel.ToneDirection(), 0);
    EXPECT_EQ(panel.ButtonAlign(), 0);
}

TEST_F(RecordingPanelTest, ChoosersSetTheTupletAndTheDrumStyle) {
    TFRecording& panel = Make();
    std::vector<std::string> opened;
    // The hook only records which chooser was asked for. The test then plays the chooser's part
    // itself by calling TupletChosen, TupletCancelled and DrumChosen.
    panel.OnOpenChooser = [&](TFRecording&, const std::string& button) { opened.push_back(button); };
    panel.Button("CBTreole")->OnButtonClick(*panel.Button("CBTreole"));
    panel.Button("CBDrumNote")->OnButtonClick(*panel.Button("CBDrumNote"));
    EXPECT_EQ(opened, (std::vector<std::string>{"CBTreole", "CBDrumNote"}));
    panel.TupletChosen(5, false);
    EXPECT_TRUE(panel.Down("CBTreole"));
    EXPECT_EQ(panel.Value("Treole"), 5);
    EXPECT_FALSE(PaletteHost().Bracket);
    // Cancelling releases the button but keeps the number: the store still holds 5 at the end of
    // the test.
    panel.TupletCancelled();
    EXPECT_FALSE(panel.Down("CBTreole"));
    panel.DrumChosen(255);
    EXPECT_TRUE(panel.Down("CBDrumNote"));
    EXPECT_EQ(panel.Value("DrumIndex"), 255) << "the score's drum map";
    EXPECT_EQ(DocumentHost().Store.ReadRegInteger("Record", "DrumStyle", 0), 255);
    EXPECT_EQ(DocumentHost().Store.ReadRegInteger("Record", "Treole", 0), 5);
}

// The playback of the program with a loopback keyboard on input 0, bound
// to the panel as the shell binds it.
class RecordingLoopbackTest : public RecordingPanelTest {
protected:
    void SetUp() override {
        RecordingPanelTest::SetUp();
        // The backend is set before the module is made, so the module meets the loopback devices
        // from its start. The host gets a plain pointer, and the fixture stays the module's owner.
        qv::SetMidiBackend(&Midi);
        Module = std::make_unique<qv::TQVPlaybackModule>();
        Module->SetRoute(&Route);
        DocumentHost().Module = Module.get();
    }
    void TearDown() override {
        // Playback stops first, because its hooks reach the panel and the document. Those go next,
        // then the module the host points to, and last the global backend pointer, since Midi dies
        // with the fixture. GoogleTest calls TearDown even after a fatal failure in SetUp, hence
        // the check for a module.
        if (Module) Module->StopPlayback(true);
        Palettes.clear();
        RecordingPanelTest::TearDown();
        Module.reset();
        qv::SetMidiBackend(nullptr);
    }
    // The form on the playback, recording in step entry, the panel bound.
    TFRecording& StartStepEntry(qv::TFFileEditor& editor) {
        TFRecording& panel = Make();
        // Holds the panel by reference, so the panel must stay alive for as long as the document
        // may ask for it.
        editor.RecordingPanel = [&panel]() -> qv::TQVPaletteAccess* { return &panel; };
        Module->ActiveDocument = [&editor] { return editor.Playback; };
        qv::TQVPlaybackHooks& hooks = Module->Hooks;
        hooks.GetHotKey = [this](const std::string& name) {
            return int(DocumentHost().Settings.HotKeys().GetHotKey(name));
        };
        qv::ConnectRecordingHooks(hooks, panel);
        FEditor = &editor;
        // Recording starts last, when the document, the hot keys and the panel's hooks are all in
        // place.
        Module->StartRecording(0);
        return panel;
    }
    void Play(std::initializer_list<std::vector<uint8_t>> messages) {
        for (const auto& message : messages) {
            // Each message is 10 later than the one before, also across calls, so time never runs
            // backwards. The event loop then runs, so that work queued by one message is done
            // before the next arrives.
            Midi.Feed(0, message, Clock += 10);
            QCoreApplication::processEvents();
        }
    }
    // A key pressed and released; the document's timer runs in between
    // (the window then follows the record position when it should).
    void Key(uint8_t key) {
        // 0x90 is note on and 0x80 note off, both on the first MIDI channel.
        Play({{0x90, key, 100}});
        FEditor->Playback->TFileEditorTimer();
        Play({{0x80, key, 0}});
        FEditor->Playback->TFileEditorTimer();
    }
    // Null until StartStepEntry sets it, and Key uses it without a check, so StartStepEntry has to
    // come first.
    qv::TFFileEditor* FEditor = nullptr;

    qv::TQVLoopbackMidi Midi{{"Out A"}, {"Keys"}};
    TSilentRoute Route;
    std::unique_ptr<qv::TQVPlaybackModule> Module;
    double Clock = 0;
};

TEST_F(RecordingLoopbackTest, AStepKeyWithDotTieAndTupletMakesOneNoteCarryingThem) {
    qv::TFFileEditor& editor = Open(4, true);
    TFRecording& panel = StartStepEntry(editor);
    // The modulation wheel picks the quarter: (40 + 1) div 16 = 2.
    Play({{0xB0, 1, 40}});
    EXPECT_TRUE(panel.Down("CBNote4"));
    EXPECT_EQ(Values().RecordQuantize, 128);
    panel.Click("CBDot");
    panel.Click("CBLiga");
    panel.Click("CBTreole");
    // Drops anything called during the setup, so the count below belongs to the one key.
    Entry->Calls.clear();
    Key(62);
    ASSERT_EQ(Entry->Calls.size(), 1u);
    const TEntryCall& call = Entry->Calls[0];
    EXPECT_EQ(call.Name, "InsertNote");
    // Key 62 is 5 x 12 + 2: octave 5, and D is step 1 when C counts as 0.
    EXPECT_EQ(call.Args[0], 5);
    EXPECT_EQ(call.Args[1], 1) << "D";
    EXPECT_EQ(call.Args[2], 128);
    EXPECT_EQ(call.Args[6], 3 * 256) << "a triplet";
    EXPECT_NE(std::find(call.Codes.begin(), call.Codes.end(), 45), call.Codes.end()) << "one dot";
    EXPECT_NE(std::find(call.Codes.begin(), call.Codes.end(), 30), call.Codes.end()) << "the tie";
    // Dot, tie and tuplet serve one note and are released by it, while CBActive stays down for the
    // next key.
    for (const char* name : {"CBDot", "CBLiga", "CBTreole", "CBTremolo"}) EXPECT_FALSE(panel.Down(name)) << name;
    EXPECT_TRUE(panel.Down("CBActive"));
    // The tuplet's other places are filled with rests.
    const std::vector<std::string> events = PartEvents(*editor.QVScore, 0, 0);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], "m0@0 N51/128/128") << "a dotted quarter in a triplet: 192 x 2 / 3";
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.find(" N") != std::string::npos; }), 1);
    // The cursor moves by the length inside the triplet, 128, not by the written 192.
    EXPECT_EQ(Window->FCursorTick, 128);
}

TEST_F(RecordingLoopbackTest, AMelodyPlayedThroughThePanelSurvivesSavingAndReopening) {
    qv::TFFileEditor& editor = Open(4, true);
    TFRecording& panel = StartStepEntry(editor);
    panel.FormKeyDown('3', Qt::NoModifier);
    Key(60);
    panel.FormKeyDown('4', Qt::NoModifier);
    Key(62);
    Key(64);
    panel.FormKeyDown('2', Qt::NoModifier);
    Key(65);
    panel.FormKeyDown('3', Qt::NoModifier);
    // The four notes before fill 128 + 64 + 64 + 256 = 512, a whole measure, so this quarter rest
    // opens the second one. Key is not involved here, so the document's timer is run by hand.
    panel.FormKeyDown(RecordingVkSpace, Qt::NoModifier);
    editor.Playback->TFileEditorTimer();
    Key(67);
    Key(69);
    Key(71);
    const std::vector<std::string> melody = {
        "m0@0 N50/128/128",   "m0@128 N51/64/64",   "m0@192 N52/64/64",   "m0@256 N53/256/256",
        "m1@0 R/128/128",     "m1@128 N54/128/128", "m1@256 N55/128/128", "m1@384 N56/128/128",
    };
    EXPECT_EQ(PartEvents(*editor.QVScore, 0, 1), melody);
    Module->StopPlayback(true);
    auto reopened = SaveAndReopen(editor, "recorded.sfd");
    EXPECT_EQ(PartEvents(*reopened, 0, 1), melody);
}

TEST_F(RecordingPanelTest, EveryArrangementIsTidyAndRotateFitsTheWindow) {
    QWidget window;
    window.resize(420, 90);
    // The window owns the panel as its Qt parent and deletes it. Passing it to Keep as well would
    // give it two owners.
    auto& panel = *new TFRecording(PaletteHost(), &window);
    ExpectTidy(panel, "rows");
    SavePaletteGrab(window, "recording-floating");
    const QSize rows = panel.PreferredSize();
    EXPECT_GT(rows.width(), rows.height());
    panel.Rotate();
    EXPECT_EQ(DocumentHost().Store.ReadRegInteger("FRecording", "ButtonAlign", 0), 1);
    ExpectTidy(panel, "column");
    EXPECT_GT(panel.PreferredSize().height(), panel.PreferredSize().width());
    EXPECT_EQ(window.size(), panel.PreferredSize());
    SavePaletteGrab(window, "recording-floating-rotated");
    // Docked: the tool area's shape rules, Rotate does nothing.
    PaletteHost().IsAttached = true;
    panel.Rotate();
    EXPECT_EQ(panel.ButtonAlign(), 1);
    panel.ArrangeControls();
    // ButtonAlign is still 1, yet the docked panel has the size of the rows again: while attached,
    // the host's Vertical decides and the stored arrangement waits.
    EXPECT_EQ(panel.PreferredSize(), rows);
    SavePaletteGrab(panel, "recording-docked");
    PaletteHost().Vertical = true;
    panel.ArrangeControls();
    ExpectTidy(panel, "docked vertical");
    SavePaletteGrab(panel, "recording-docked-vertical");
}

} // namespace
} // namespace qvtest
