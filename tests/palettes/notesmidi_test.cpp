// MIDI step entry on the notes palette: the spelling of played keys, the
// modulation wheel's note values, and a loopback keyboard played from its
// port's thread into a real document form.
#include "tests/palettes/notesinputfixture.h"

#include "model/mark.h"
#include "platform/midi/loopback.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/cursorcontext.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>

using namespace qv;
using namespace qvtest;

namespace {

class NotesMidi : public TNotesInputTest {
protected:
    void TearDown() override {
        Document.reset();
        if (Module) {
            Module->CloseMidiInput();
            Module.reset();
        }
        SetMidiBackend(nullptr);
        Loopback.reset();
        TNotesInputTest::TearDown();
    }
    // A key signature (code, minor) at the start of the first measure.
    void SetKey(int code, bool minor) {
        auto* mark = static_cast<TQVMark*>(CreateItem(itKeySignature, Editor->QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0)));
        mark->SetValue(static_cast<uint8_t>(code));
        mark->Data().SetBit(MarkRec::ViewFlags, 0, minor);
        Editor->QVScore->Relayout(0, -1, -1);
    }
    // The step number the cursor line stands for (60: middle C's line with
    // no clef offset).
    int CursorStepNumber() { return Window().FCursorLine + Window().GetClefOffsetAt(-1, -1, -1, -1); }
    // The playback module wired as the main form wires it, over the form.
    TQVPlaybackModule& MakeModule() {
        Module = std::make_unique<TQVPlaybackModule>();
        Document = std::make_unique<TQVDocumentPlayback>(*Module, Window());
        Module->ActiveDocument = [this] { return Document.get(); };
        TQVPlaybackHooks& hooks = Module->Hooks;
        hooks.NotesMidiEntry = [this] { return Notes->CBMIDIEvent->Down(); };
        hooks.NotesChordDown = [this] { return Notes->CBChord->Down(); };
        hooks.NotesGraceDown = [this] { return Notes->CBVorschlag->Down(); };
        hooks.NotesAddChordKey = [this](int key) {
            Played.push_back(key);
            Notes->EnterMidiKey(key);
        };
        hooks.NotesKeyDown = [this](int key) { Notes->FormKeyDown(key, Qt::NoModifier); };
        hooks.GetHotKey = [this](const std::string& name) { return int(NotesHost().GetHotKey(name)); };
        hooks.EntryLength = [this] {
            ++Advances;
            return 128;
        };
        Notes->CBMIDIEvent->SetDown(true);
        return *Module;
    }

    std::unique_ptr<TQVLoopbackMidi> Loopback;
    std::unique_ptr<TQVPlaybackModule> Module;
    std::unique_ptr<TQVDocumentPlayback> Document;
    std::vector<int> Played;
    int Advances = 0;
};

TEST_F(NotesMidi, KeysAreSpeltInTheKeyAtTheCursor) {
    struct Case {
        int code;
        bool minor;
        int direction;
        int key;
        int stepNumber;           // 60 C of octave 5
        const char* accidental;   // the accidental button down, "" none
    };
    const Case cases[] = {
        {0, false, 0, 61, 60, "CBDiesis"},      // C sharp
        {0, false, 0, 70, 66, "CBBemol"},       // B flat
        {0, false, 1, 61, 61, "CBBemol"},       // D flat
        {0, false, 1, 66, 63, "CBDiesis"},      // F sharp
        {0, true, 0, 68, 64, "CBDiesis"},       // A minor: G sharp
        {0, true, 0, 70, 66, "CBBemol"},        // A minor: B flat
        {1, false, 0, 66, 63, ""},              // G major: F sharp in force
        {1, false, 0, 65, 63, "CBBecarre"},     // G major: F natural
        {0, false, 0, 60, 60, ""},              // middle C
    };
    for (const Case& c : cases) {
        TFNotes& notes = Open();
        if (c.code != 0 || c.minor) SetKey(c.code == 0 && c.minor ? 0 : c.code, c.minor);
        notes.FToneDirection = c.direction;
        // The accidental stays down after the insertion.
        notes.CBMultiplySymbols->SetDown(true);
        notes.EnterMidiKey(c.key);
        EXPECT_EQ(CursorStepNumber(), c.stepNumber) << c.key << " in " << c.code << (c.minor ? "m" : "");
        std::string accidental;
        for (TECCharButton* button : notes.Accidentals())
            if (button->Down()) accidental = button->objectName().toStdString();
        EXPECT_EQ(accidental, c.accidental) << c.key << " in " << c.code << (c.minor ? "m" : "");
        // Without a note value the eighth is taken.
        EXPECT_TRUE(notes.CBNote8->Down());
        Notes.reset();
        Editor.reset();
    }
}

TEST_F(NotesMidi, KeysBeyondTheStaffLinesEnterNothing) {
    TFNotes& notes = Open();
    const int line = Window().FCursorLine;
    const int items = Editor->QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0)->GetItemCount();
    for (const int key : {0, 127, -1, 128}) {
        notes.EnterMidiKey(key);
        EXPECT_EQ(Window().FCursorLine, line) << key;
        EXPECT_EQ(DownNames(), "") << key;
    }
    EXPECT_EQ(Editor->QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0)->GetItemCount(), items);
    // Without a document nothing is entered either.
    NotesHost().Active = nullptr;
    notes.EnterMidiKey(61);
    EXPECT_EQ(DownNames(), "");
}

TEST_F(NotesMidi, TheModulationWheelPicksTheNoteValue) {
    TFNotes& notes = Open();
    TQVPlaybackModule& module = MakeModule();
    struct Case {
        int value;
        TECCharButton* button;
    };
    for (const Case c : {Case{0, notes.CBNote}, Case{14, notes.CBNote}, Case{40, notes.CBNote4},
                         Case{47, notes.CBNote8}, Case{126, notes.CBNote128}}) {
        module.MIScoreMidiInput(0xB0, 1, static_cast<uint8_t>(c.value), 0);
        EXPECT_TRUE(c.button->Down()) << c.value << ": " << DownNames();
    }
    // 127 sends no key: the value stays.
    module.MIScoreMidiInput(0xB0, 1, 127, 0);
    EXPECT_TRUE(notes.CBNote128->Down());
}

TEST_F(NotesMidi, AChordPlayedOnTheLoopbackKeyboardMovesTheCursorOnce) {
    Open();
    Loopback = std::make_unique<TQVLoopbackMidi>(std::vector<std::string>{}, std::vector<std::string>{"Keys"});
    TQVLoopbackMidi& loopback = *Loopback;
    SetMidiBackend(&loopback);
    TQVPlaybackModule& module = MakeModule();
    module.OpenMidiInput();
    ASSERT_TRUE(module.MidiInputOpen());
    module.MidiInput().Start();
    const int tick = Window().FCursorTick, measure = Window().FCursorMeasure;
    const auto play = [&](std::vector<std::vector<uint8_t>> messages) {
        std::thread port([&] {
            for (const auto& message : messages) loopback.Feed(0, message, 0);
        });
        port.join();
        QCoreApplication::processEvents();
    };
    // Three keys held with aftertouch and the pedal let go between them: a
    // chord at one place.
    play({{0x90, 60, 100}, {0xA0, 60, 0}, {0x90, 64, 90}, {0xB0, 64, 0}, {0x90, 67, 80}, {0xD0, 0}});
    EXPECT_EQ(Played, (std::vector<int>{60, 64, 67}));
    EXPECT_EQ(module.HeldKeyCount(), 3);
    // One chord of the three keys at the cursor, which has not moved.
    std::array<TQVChordTone, 8> tones{};
    const int count = Window().GetNotesAtPosition(tones);
    std::vector<int> keys;
    for (int i = 0; i < count; ++i) keys.push_back(tones[static_cast<size_t>(i)].Key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int>{60, 64, 67}));
    play({{0x80, 60, 0}, {0x90, 64, 0}, {0xB0, 64, 0}});
    EXPECT_EQ(Advances, 0);
    EXPECT_EQ(Window().FCursorTick, tick);
    // The last key let go: one move on.
    play({{0x80, 67, 64}});
    EXPECT_EQ(Advances, 1);
    EXPECT_EQ(module.HeldKeyCount(), 0);
    EXPECT_TRUE(Window().FCursorTick != tick || Window().FCursorMeasure != measure);
    // A stray note-off and a key of another channel's release change nothing.
    const int movedTick = Window().FCursorTick;
    play({{0x80, 60, 0}, {0x91, 62, 100}, {0x80, 62, 0}});
    EXPECT_EQ(Advances, 1);
    EXPECT_EQ(module.HeldKeyCount(), 1);
    EXPECT_EQ(Window().FCursorTick, movedTick);
    play({{0x81, 62, 0}});
    EXPECT_EQ(Advances, 2);
}

} // namespace
