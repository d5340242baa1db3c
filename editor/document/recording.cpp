// Real-time MIDI recording and score following in the document: the start
// from the program's Record settings, the capture of each key with its
// position and length as it is played, and the record step that writes the
// released keys into the score.
#include "editor/document/fileeditor.h"
#include "editor/document/midientry.h"

#include "editing/editing.h"
#include "editor/document/palette.h"
#include "model/score.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <exception>
#include <mutex>

namespace qv {

namespace {

// Connects MIDI key input to the score while a recording or score following runs. A start request
// copies the program's Record settings into the active window and empties the shared list of key
// records. Each key press then adds a record with its place in the score, and the matching release
// turns that record's start clock into a length. The record step writes the released records and
// leaves the held ones for a later step. Start, capture and step all take the list's lock, and
// echoes to the output go out after it is released.
constexpr uint32_t RecordCursorColor = 0xFFFF00; // aqua

// Clamps rather than masks, so a value out of range stays at the nearest end of the MIDI data
// range: 130 gives 127 and -5 gives 0.
uint8_t Byte(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 127));
}

// The step of a key outside the drum map: the sharp spelling, but C sharp,
// F sharp and G sharp take the step above.
int UnmappedDrumStep(int key) {
    // Indexed by the key within its octave, with 0 for C and steps counted from 0. Key 61 is 1 in
    // its octave and gives step 1 (D), while key 63 also gives step 1, being D sharp.
    static constexpr int Steps[12] = {0, 1, 1, 1, 2, 3, 4, 4, 5, 5, 5, 6};
    return Steps[key % 12];
}

} // namespace

void TFFileEditor::ConnectMidiInput() {
    if (!Playback) return;
    // Both callbacks capture this editor by pointer, so it must outlive their use by the playback
    // object.
    Playback->OnRecordInput = [this](const TQVMidiInputMessage& message) {
        MidiInput(message.Status, message.Key, message.Velocity, static_cast<uint32_t>(message.Time));
    };
    Playback->OnRecordStart = [this](int mode) { Guarded([&] { StartRecording(mode == 1); }); };
}

// Mode 1 from the playback side arrives here as following; any other mode is plain recording.
// Without an active window nothing is changed.
void TFFileEditor::StartRecording(bool following) {
    TQVWindow* window = GetActiveWindow();
    if (!window) return;
    const TQVRecordSettings settings = TQVRecordSettings::Of(FHost.ProgramSettings());
    QVScore->FRecordQuantize = settings.Quantize;
    QVScore->FTwoHands = settings.TwoHands;
    window->SetRecordRealTime(settings.RealTime);
    window->SetRecordTrim(settings.Trim);
    window->SetRecordSmoothing(settings.Smoothing);
    window->SetRecordMetronome(settings.Metronome);
    window->SetRecordSplitPoint(Byte(settings.SplitPoint));
    window->SetScoreFollowing(following);
    // The metronome's click: the other beats take their own timbre.
    window->FMetronomeDuration = static_cast<uint8_t>(std::clamp(settings.MetrDuration, 0, 255));
    window->FFirstVelocity = Byte(settings.FirstVelocity);
    window->FOtherVelocity = Byte(settings.OtherVelocity);
    window->FFirstNote = Byte(settings.FirstNote);
    window->FOtherNote = Byte(settings.OtherNote);
    // Channels wrap into 0 to 15 instead of being clamped: 16 becomes 0.
    window->FFirstChannel = static_cast<uint8_t>(settings.FirstChannel & 15);
    window->FOtherChannel = static_cast<uint8_t>(settings.OtherChannel & 15);
    window->FFirstProgram = Byte(settings.FirstTembr);
    window->FOtherProgram = Byte(settings.OtherTembr);
    window->SetPlayRecord(settings.PlayRecord);
    window->StartRecord();
    window->SetCursorColor(RecordCursorColor);
    window->SendVoiceProgram(0);
    TQVRecordInputs& inputs = RecordInputs();
    std::lock_guard lock(inputs.Lock);
    // Keys left from an earlier take must not reach the new one. Ready is set under the same lock,
    // so no holder of the lock sees it raised here with the old records still in place.
    inputs.Records.clear();
    inputs.Ready = true;
}

// --- capture --------------------------------------------------------------------------------

namespace {

// Sends a message to the first row of the output (nothing without playback).
void Echo(TQVDocumentHost& host, uint8_t status, int key, uint8_t velocity) {
    if (TQVPlaybackModule* module = host.PlaybackModule()) module->PlayShort(status, Byte(key), velocity, -1, 0);
}

} // namespace

// Keeps the key as struck for matching the release and for spelling, and separately the transposed
// key that sounds. When recording is not active, the key is only echoed, with its original status.
void TFFileEditor::RealTimeNoteOn(TQVPaletteAccess& panel, TQVWindow& window, uint8_t status, uint8_t key,
                                  uint8_t velocity) {
    const TQVRecordSettings settings = TQVRecordSettings::Of(FHost.ProgramSettings());
    const int transposition = window.GetCursorTransposition();
    if (!panel.Down("CBActive")) {
        if (settings.PlayMIDI) Echo(FHost, status, key + transposition, velocity);
        return;
    }
    TQVRecordInput record;
    record.Key = key;
    record.Velocity = velocity;
    record.PlayKey = Byte(key + transposition);
    if (settings.PlayMIDI && !panel.Down("CBPause") && panel.Down("CBDrumNote") && panel.Value("DrumIndex") >= 255) {
        TQVPlaybackModule* module = FHost.PlaybackModule();
        const int drum = module ? module->GetDrumNote() : 255;
        QVScore->MapDrumNote(static_cast<uint8_t>(std::clamp(drum, 0, 255)), record.Channel, record.PlayKey);
    }
    {
        // The lock covers the position reading and the append together, and ends before the echo.
        TQVRecordInputs& inputs = RecordInputs();
        std::lock_guard lock(inputs.Lock);
        // What was played during the lead-in is not kept.
        if (window.GetRecordRealTimeState() != 0) inputs.Records.clear();
        // Start holds the clock reading while the key is down; the release replaces it with the
        // length.
        record.Start = window.GetRecordClock();
        // In real time the place comes from the running record position, otherwise from the
        // cursor, where the key will be entered.
        const bool realTime = window.FRecordRealTime;
        record.Measure = static_cast<uint16_t>(realTime ? window.GetRecordMeasure() : window.FCursorMeasure);
        record.Tick = static_cast<uint16_t>(realTime ? window.GetRecordTick() : window.FCursorTick);
        inputs.Records.push_back(record);
    }
    if (settings.PlayMIDI) Echo(FHost, static_cast<uint8_t>(0x90 | record.Channel), record.PlayKey, velocity);
}

// Closes the record of the released key and echoes the note-off. A release whose press was not
// kept, such as one from the lead-in, finds no record and is echoed with its own status and the
// current transposition.
void TFFileEditor::RealTimeNoteOff(TQVPaletteAccess& panel, TQVWindow& window, uint8_t status, uint8_t key,
                                   uint8_t velocity) {
    const TQVRecordSettings settings = TQVRecordSettings::Of(FHost.ProgramSettings());
    bool found = false;
    TQVRecordInput closed;
    if (panel.Down("CBActive")) {
        TQVRecordInputs& inputs = RecordInputs();
        std::lock_guard lock(inputs.Lock);
        // Searched from the newest, so that when the same key has several open records the latest
        // press is closed. State 2 marks one already released.
        for (auto it = inputs.Records.rbegin(); it != inputs.Records.rend(); ++it) {
            if (it->Key != key || it->State == 2) continue;
            it->State = 2;
            // From here Start is a length: pressed at clock 1000 and released at 1480, it becomes
            // 480.
            it->Start = window.GetRecordClock() - it->Start;
            // Copied because the record step may erase the record once the lock is released.
            closed = *it;
            found = true;
            break;
        }
    }
    if (!settings.PlayMIDI) return;
    // The note-off repeats the channel and key stored at the press. If key 60 sounded as 62 and
    // the cursor's transposition has changed since, 62 is still the one that stops.
    if (found)
        Echo(FHost, static_cast<uint8_t>(0x80 | closed.Channel), closed.PlayKey, velocity);
    else
        Echo(FHost, status, key + window.GetCursorTransposition(), velocity);
}

// --- the record step --------------------------------------------------------------------------

void TFFileEditor::RecordStep() {
    std::exception_ptr failure;
    {
        TQVRecordInputs& inputs = RecordInputs();
        std::lock_guard lock(inputs.Lock);
        TQVWindow* window = GetActiveWindow();
        if (!window) return;
        TQVPaletteAccess& panel = RecordingState();
        ApplyInsertDefaults();
        // The index moves on only past held keys, since erasing brings the next record to the same
        // place. With released, held, released, the first and third are written and the held one
        // remains at index 0.
        for (size_t i = 0; i < inputs.Records.size();) {
            TQVRecordInput& record = inputs.Records[i];
            if (record.State != 2) {
                // State 1 means a step has met the key while it was still down; its release still
                // finds it, as only state 2 is skipped.
                record.State = 1;
                ++i;
                continue;
            }
            // A record that cannot be written is dropped all the same; the
            // first failure is reported once the lock is released.
            try {
                WriteRecord(panel, *window, record);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
            inputs.Records.erase(inputs.Records.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (failure) Guarded([&] { std::rethrow_exception(failure); });
}

// Expects a released record. Apart from the key, place, length and velocity, everything is read
// from the panel and settings at writing time, not at the press.
void TFFileEditor::WriteRecord(TQVPaletteAccess& panel, TQVWindow& window, const TQVRecordInput& record) {
    TQVScore& score = *QVScore;
    TQVEditing& editing = EditingOf(score);
    const TQVRecordSettings settings = TQVRecordSettings::Of(FHost.ProgramSettings());
    // The release has already turned Start into the length.
    const int duration = record.Start;
    std::vector<int> codes;
    uint16_t tuplet = 0;
    if (!window.FRecordRealTime && !window.FRecordMetronome && panel.Down("CBDot"))
        codes.push_back(45 + panel.Value("UDDot"));
    if (panel.Down("CBTremolo")) codes.push_back(143 + panel.Value("UDTremolo"));
    if (panel.Down("CBTreole")) tuplet = TQVKeyPitch::TupletArgument(panel.Value("Treole"));
    if (panel.Down("CBLiga")) codes.push_back(30);
    const bool notes = !panel.Down("CBPause");
    if (notes && panel.Down("CBDrumNote") && panel.Value("DrumIndex") >= 255) {
        TQVKeyPitch pitch;
        uint8_t drumStyle = 0;
        if (!TQVKeyPitch::FromDrumMap(score, record.Key, pitch, drumStyle)) {
            // A key outside the drum map gets its place from the key number: 61 gives octave 5 and
            // step 1.
            pitch.Octave = record.Key / 12;
            pitch.Step = UnmappedDrumStep(record.Key);
            drumStyle = 0;
        }
        // Drum notes take the velocity as played; the default velocity and the following check
        // apply only in the other branch.
        editing.InsertRecordedNote(Presentation(45), record.Measure, record.Tick, pitch.Octave, pitch.Step, duration,
                                   &codes, record.Velocity, drumStyle, tuplet);
    } else {
        const TSpelling spelling = SpellAtCursor(window, record.Key, panel.Value("ToneDirection") == 1);
        if (spelling.Code != 0) codes.push_back(spelling.Code);
        if (!notes) {
            editing.InsertRecordedRest(Presentation(46), record.Measure, record.Tick, duration, &codes, tuplet);
        } else if (window.FScoreFollowing) {
            // While following, the key is handed over for checking instead of being inserted here,
            // and its length is not passed.
            editing.CheckFollowedNote(record.Measure, record.Tick, spelling.Octave, spelling.Step, codes,
                                      record.Velocity);
        } else {
            const int head = panel.Down("CBDrumNote") ? GetRecordingDrumStyle() : GetNotesDrumStyle();
            // A negative default keeps the played velocity, while 0 already counts as a set value:
            // with 80 set, a key struck at 100 is written with 80.
            const int velocity = settings.DefaultVelocity >= 0 ? settings.DefaultVelocity : record.Velocity;
            editing.InsertRecordedNote(Presentation(45), record.Measure, record.Tick, spelling.Octave, spelling.Step,
                                       duration, &codes, velocity, static_cast<uint8_t>(head), tuplet);
        }
    }
    // Outside real time the cursor is advanced after each record, with the record's own place
    // passed along, since the cursor may have moved since the press.
    if (!window.FRecordRealTime) window.AdvanceCursor(score.FLastDuration, record.Measure, record.Tick, true);
}

} // namespace qv
