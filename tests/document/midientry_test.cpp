// Step entry from a MIDI keyboard: each key pressed enters at the cursor as
// the recording panel says, spelled in the key in force, and the cursor
// moves on once the last held key is released.
#include "tests/document/keyboardfixture.h"

#include "editing/entrycodes.h"
#include "editor/document/midientry.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/score.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include <QCoreApplication>

#include <thread>

namespace qvtest {
namespace {

using qv::TFFileEditor;

constexpr uint8_t NoteOn = 0x90, NoteOff = 0x80;

class MidiEntryTest : public TKeyboardTest {
protected:
    TFFileEditor& Open() { return OpenWithPanel(); }
    // A key signature (code, minor) at the start of the first measure.
    void KeySignature(TFFileEditor& editor, int code, bool minor) {
        qv::TQVScore& score = *editor.QVScore;
        qv::TQVMeasure* measure = score.GetActivePart()->GetMeasure(0);
        auto* mark = static_cast<qv::TQVMark*>(qv::CreateItem(qv::itKeySignature, measure));
        mark->SetValue(static_cast<uint8_t>(code));
        mark->Data().SetBit(qv::MarkRec::ViewFlags, 0, minor);
        score.Relayout(0, -1, -1);
    }
    std::pair<int, int> Cursor() const { return {Window->FCursorMeasure, Window->FCursorTick}; }
};

TEST_F(MidiEntryTest, HeldKeysMakeOneChordAndOneAdvance) {
    TFFileEditor& editor = Open();
    Panel.Press("CBDot");
    Panel.Values["UDDot"] = 1;
    const auto start = Cursor();
    for (uint8_t key : {60, 64, 67}) editor.MidiInput(NoteOn, key, 100, 0);
    ASSERT_EQ(Entry->Names(), std::vector<std::string>(3, "InsertNote"));
    // Each at the unchanged cursor, a sixteenth (the quantum), dotted, the
    // chord's pitches C, E, G of octave 5.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Entry->Calls[i].Args[0], 5);
        EXPECT_EQ(Entry->Calls[i].Args[1], std::vector<long long>({0, 2, 4})[i]);
        EXPECT_EQ(Entry->Calls[i].Args[2], 32);
        EXPECT_EQ(Entry->Calls[i].Codes, std::vector<int>{46});
    }
    ASSERT_EQ(EntryHost().Previews.size(), 3u);
    EXPECT_EQ(EntryHost().Previews[1].Key, 64);
    EXPECT_EQ(Cursor(), start) << "no advance while a key is down";
    EXPECT_FALSE(editor.QVScore->FChordEntry) << "the overwrite flag is cleared after each key";

    // Released in another order: one advance, by the last entered length,
    // and the one-shot buttons go up with the last key.
    editor.MidiInput(NoteOff, 64, 0, 0);
    editor.MidiInput(NoteOn, 67, 0, 0); // a note-on of velocity 0 releases
    EXPECT_EQ(Cursor(), start);
    EXPECT_TRUE(Panel.Releases.empty());
    editor.MidiInput(NoteOff, 60, 0, 0);
    EXPECT_NE(Cursor(), start);
    EXPECT_EQ(Panel.Releases.size(), 1u);
    EXPECT_TRUE(editor.RecordInputs().Records.empty());
    EXPECT_TRUE(EntryHost().Messages.empty());
}

// Whatever is written, the held keys come and go and the cursor advances.
TEST_F(MidiEntryTest, InactivePanelRestModeAndAStrayRelease) {
    struct Case {
        const char* Name;
        bool Active, Rests, Press;
        std::vector<std::string> Calls;
        size_t Previews;
    };
    const Case cases[] = {
        // Nothing written, but the key still sounds.
        {"Active up", false, false, true, {}, 1},
        {"rest mode", true, true, true, {"InsertRest"}, 0},
        {"release without press", true, false, false, {}, 0},
    };
    for (const Case& c : cases) {
        TFFileEditor& editor = Open();
        EntryHost().Previews.clear();
        EntryHost().Styles.clear();
        if (!c.Active) Panel.DownButtons.erase("CBActive");
        if (c.Rests) Panel.Press("CBPause");
        editor.QVScore->FLastDuration = 128;
        const auto start = Cursor();
        if (c.Press) editor.MidiInput(NoteOn, 62, 90, 0);
        EXPECT_EQ(Entry->Names(), c.Calls) << c.Name;
        EXPECT_EQ(EntryHost().Previews.size(), c.Previews) << c.Name;
        if (c.Rests) {
            EXPECT_EQ(Entry->Calls[0].Args[0], 32) << c.Name;
            EXPECT_EQ(EntryHost().Styles, std::vector<int>{46}) << c.Name;
        }
        editor.MidiInput(NoteOff, 62, 0, 0);
        EXPECT_NE(Cursor(), start) << c.Name;
        EXPECT_TRUE(editor.RecordInputs().Records.empty()) << c.Name;
        Panel = TFakePalette();
        Editor.reset();
    }
}

TEST_F(MidiEntryTest, SpellingInTheKeyOrByThePanelsPreference) {
    struct Case {
        const char* Name;
        int Code;
        bool Minor, Auto, Flats, Descending;
        int Key, Step;
        std::vector<int> Codes;
    };
    using namespace qv::EntryCode;
    const Case cases[] = {
        {"G major F sharp", 1, false, true, true, false, 66, 3, {}},
        {"G major F natural", 1, false, true, true, false, 65, 3, {CourtesyNatural}},
        {"B flat major", 12, false, true, true, false, 70, 6, {}},
        {"D minor C sharp", 11, true, true, true, false, 61, 0, {Sharp}},
        {"C major descending", 0, false, true, true, true, 61, 1, {Flat}},
        {"no auto, flats", 0, false, false, true, false, 61, 1, {Flat}},
        {"no auto, sharps", 0, false, false, false, false, 61, 0, {Sharp}},
        {"no auto, white key", 1, false, false, true, false, 65, 3, {CourtesyNatural}},
    };
    for (const Case& c : cases) {
        TFFileEditor& editor = Open();
        EntryHost().Previews.clear();
        if (c.Code) KeySignature(editor, c.Code, c.Minor);
        if (c.Auto) Panel.Press("CBAutoTone");
        Panel.Values["HalfTone"] = c.Flats ? 1 : 0;
        Panel.Values["ToneDirection"] = c.Descending ? 1 : 0;
        Entry->Forward = false;
        editor.MidiInput(NoteOn, static_cast<uint8_t>(c.Key), 100, 0);
        ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertNote"}) << c.Name;
        EXPECT_EQ(Entry->Calls[0].Args[1], c.Step) << c.Name;
        EXPECT_EQ(Entry->Calls[0].Codes, c.Codes) << c.Name;
        // The preview sounds the key played.
        ASSERT_EQ(EntryHost().Previews.size(), 1u) << c.Name;
        EXPECT_EQ(EntryHost().Previews[0].Key, c.Key) << c.Name;
        Panel = TFakePalette();
        Editor.reset();
    }
}

TEST_F(MidiEntryTest, DrumEntryTakesTheMapsPositionAndHead) {
    struct Case {
        const char* Name;
        int Position; // 0: no entry
        int Octave, Step, Head;
    };
    const Case cases[] = {
        {"mapped key", 23 + 30, 4, 2, 2 + 5},
        {"unmapped key", 0, 3, 1, 0},
        // Below the lowest position the map names: as if unmapped.
        {"position byte 10", 10, 3, 1, 0},
    };
    for (const Case& c : cases) {
        TFFileEditor& editor = Open();
        Panel.Press("CBDrumNote");
        Panel.Press("CBLiga");
        if (c.Position) editor.QVScore->SetDrumMapEntry(39, "Clap", true, static_cast<uint8_t>(c.Position), 2);
        Entry->Forward = false;
        editor.MidiInput(NoteOn, 39, 100, 0);
        ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertNote"}) << c.Name;
        const TEntryCall& call = Entry->Calls[0];
        EXPECT_EQ(call.Args[0], c.Octave) << c.Name;
        EXPECT_EQ(call.Args[1], c.Step) << c.Name;
        EXPECT_EQ(call.Args[4], c.Head) << c.Name;
        EXPECT_EQ(call.Codes, std::vector<int>{30}) << c.Name;
        Panel = TFakePalette();
        Editor.reset();
    }
}

// The panel's tuplet goes to the insert operation as its count in the
// high byte; without a panel its defaults hold (Active, automatic flats).
TEST_F(MidiEntryTest, TupletArgumentAndPanelDefaults) {
    TFFileEditor& editor = Open();
    Panel.Press("CBTreole");
    Panel.Values["Treole"] = 3;
    Entry->Forward = false;
    editor.MidiInput(NoteOn, 60, 100, 0);
    ASSERT_EQ(Entry->Calls.size(), 1u);
    EXPECT_EQ(Entry->Calls[0].Args[6], 3 << 8);

    editor.RecordingPanel = nullptr;
    editor.MidiInput(NoteOn, 70, 100, 0);
    ASSERT_EQ(Entry->Calls.size(), 2u);
    EXPECT_EQ(Entry->Calls[1].Args[1], 6) << "B flat, not A sharp";
    EXPECT_EQ(Entry->Calls[1].Codes, std::vector<int>{qv::EntryCode::Flat});
    EXPECT_EQ(Entry->Calls[1].Args[6], 0);
}

// The entry host with the program's playback, so the form's MIDI input
// comes through the transport as the keyboard's port delivers it.
class TPortHost : public TEntryHost {
public:
    using TEntryHost::TEntryHost;
    std::unique_ptr<qv::TQVPlaybackModule> Module = std::make_unique<qv::TQVPlaybackModule>();
    qv::TQVPlaybackModule* PlaybackModule() override { return Module.get(); }
};

TEST_F(MidiEntryTest, AKeyFromThePortsThreadIsEnteredOnTheMainThread) {
    Host = std::make_unique<TPortHost>(Ini);
    TFFileEditor& editor = Open();
    qv::TQVPlaybackModule& module = *static_cast<TPortHost&>(*Host).Module;
    ASSERT_NE(editor.Playback, nullptr);
    module.ActiveDocument = [&] { return editor.Playback; };
    const auto start = Cursor();
    std::thread port([&] { module.MidiInput().OnMidiInput(NoteOn, 60, 100, 5.0); });
    port.join();
    EXPECT_TRUE(Entry->Calls.empty()) << "posted, not run on the port's thread";
    QCoreApplication::processEvents();
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertNote"});
    EXPECT_EQ(EntryHost().Previews.size(), 1u);
    EXPECT_EQ(Cursor(), start);
    // The held key is the playback's.
    EXPECT_EQ(editor.Playback->FRecordInput.Records.size(), 1u);
    editor.MidiInput(NoteOff, 60, 0, 0);
    EXPECT_NE(Cursor(), start);
    module.ActiveDocument = nullptr;
}

} // namespace
} // namespace qvtest
