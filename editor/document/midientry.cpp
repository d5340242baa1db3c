// The MIDI keyboard at the document: each key pressed is entered at the
// cursor of the active window as a note or rest in the manner the recording
// panel says (keys held together make a chord), and the cursor moves on
// once every held key is released. While the window records in real time
// the keys are captured instead, for the record step (recording.cpp).
#include "editor/document/fileeditor.h"
#include "editor/document/midientry.h"

#include "controls/settings/programsettings.h"
#include "editing/editing.h"
#include "editor/document/entryoperations.h"
#include "editor/document/palette.h"
#include "model/item.h"
#include "model/score.h"
#include "playback/transport/documentplayback.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <exception>

namespace qv {

namespace {

// Diatonic step of a pitch class, a black key taken as the sharp of the step
// below, and the black keys.
constexpr int SharpSteps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr bool BlackKeys[12] = {false, true, false, true, false, false, true, false, true, false, true, false};

// The recording panel as it starts: Active down, note mode, the other
// buttons up, tuplets of 3, automatic accidentals and flats, no fixed drum.
class TRecordingDefaults final : public TQVPaletteAccess {
public:
    // Every button not named here reads as up and every value not listed below as 0, so a new
    // panel control needs an entry only if it starts otherwise.
    bool Down(const std::string& name) override { return name == "CBActive" || name == "CBAutoTone"; }
    int Value(const std::string& name) override {
        if (name == "Treole") return 3;
        if (name == "HalfTone") return 1;
        if (name == "DrumIndex") return 255;
        return 0;
    }
};

} // namespace

// Copies the values, so a later settings change does not alter a result already taken; StepNoteOn
// takes a new copy for each key.
TQVRecordSettings TQVRecordSettings::Of(const TQVProgramSettings* settings) {
    TQVRecordSettings result;
    if (!settings) return result;
    const TQVSettingsValues& v = settings->Values();
    result.Quantize = v.RecordQuantize;
    result.PlayPiano = v.PlayPiano;
    result.PlayMIDI = v.PlayMIDI;
    result.RealTime = v.RecordRealTime;
    result.Trim = v.RecordTrim;
    result.Smoothing = v.RecordSmoothing;
    result.Metronome = v.RecordMetronome;
    result.TwoHands = v.TwoHands;
    result.SplitPoint = v.RecordSplitPoint;
    result.FirstNote = v.FirstNote;
    result.OtherNote = v.OtherNote;
    result.FirstVelocity = v.FirstVelocity;
    result.OtherVelocity = v.OtherVelocity;
    result.FirstChannel = v.FirstChannel;
    result.OtherChannel = v.OtherChannel;
    result.FirstTembr = v.FirstTembr;
    result.OtherTembr = v.OtherTembr;
    result.MetrDuration = v.MetrDuration;
    result.DefaultVelocity = v.DefaultVelocity;
    result.PlayRecord = v.PlayRecord;
    return result;
}

// Key 61 gives octave 5 and remainder 1, hence step 0 with accidental 1. The key must not be
// negative, because the remainder indexes the tables.
TQVKeyPitch TQVKeyPitch::Plain(int key) {
    TQVKeyPitch pitch;
    pitch.Octave = key / 12;
    pitch.Step = SharpSteps[key % 12];
    pitch.Accidental = BlackKeys[key % 12] ? 1 : 0;
    return pitch;
}

bool TQVKeyPitch::FromDrumMap(const TQVScore& score, int key, TQVKeyPitch& pitch, uint8_t& drumStyle) {
    const TQVDrumMapEntry* entry = score.GetDrumMapEntry(key);
    // A staff position below the lowest one the map can name is no entry.
    if (!entry || entry->Position < DrumPositionBase) return false;
    // Seven staff positions make an octave: position 60 gives 37, which is octave 5, step 2.
    const int p = entry->Position - DrumPositionBase;
    pitch.Octave = p / 7;
    pitch.Step = p % 7;
    pitch.Accidental = 0;
    drumStyle = entry->StyleIndex == 255 ? 255 : static_cast<uint8_t>(entry->StyleIndex + 5);
    return true;
}

// The count sits in the high byte and the low byte stays zero, so 3 becomes 768. The clamp keeps
// the shifted value within 16 bits.
uint16_t TQVKeyPitch::TupletArgument(int count) {
    return static_cast<uint16_t>(std::clamp(count, 0, 255) << 8);
}

// With a playback object the held keys live in its record, otherwise in one created here on first
// use. Callers fetch the reference anew for each event, as the answer changes once Playback is
// set.
TQVRecordInputs& TFFileEditor::RecordInputs() {
    if (Playback) return Playback->FRecordInput;
    if (!FOwnRecordInput) FOwnRecordInput = std::make_shared<TQVRecordInputs>();
    return *FOwnRecordInput;
}

TQVPaletteAccess& TFFileEditor::RecordingState() {
    if (RecordingPanel)
        if (TQVPaletteAccess* panel = RecordingPanel()) return *panel;
    if (!FRecordingDefaults) FRecordingDefaults = std::make_shared<TRecordingDefaults>();
    return *FRecordingDefaults;
}

int TFFileEditor::GetNotesDrumStyle() {
    return FHost.GetNotesDrumStyle();
}

// Gives the head for a drum fixed on the panel, indexes 0 to 254. An index of 255 means no fixed
// drum; StepNoteOn then looks the key up in the drum map instead.
int TFFileEditor::GetRecordingDrumStyle() {
    TQVPaletteAccess& panel = RecordingState();
    if (!panel.Down("CBDrumNote")) return 0;
    const int index = panel.Value("DrumIndex");
    if (index < 0 || index >= 255 || !QVScore) return 0;
    return FHost.RegisterNotesDrumStyle(*QVScore, index);
}

void TFFileEditor::MidiInput(uint8_t status, uint8_t key, uint8_t velocity, uint32_t) {
    Guarded([&] {
        if (key > 127) return;
        // The low four bits carry the MIDI channel and are dropped, so 0x93 counts as 0x90. By
        // MIDI convention a note-on with velocity 0 is a release.
        const int kind = status & 0xF0;
        const bool noteOn = kind == 0x90 && velocity > 0;
        const bool noteOff = kind == 0x80 || (kind == 0x90 && velocity == 0);
        if (!noteOn && !noteOff) return;
        TQVPaletteAccess& panel = RecordingState();
        TQVWindow* window = GetActiveWindow();
        if (window && window->FRecordRealTime) {
            if (noteOn)
                RealTimeNoteOn(panel, *window, status, key, velocity);
            else
                RealTimeNoteOff(panel, *window, status, key, velocity);
            return;
        }
        if (noteOff) {
            StepNoteOff(panel, window, key);
            return;
        }
        // The note is written before the key is listed as held, so if writing throws, the key is
        // not added to the list.
        if (window) StepNoteOn(panel, *window, key, velocity);
        // The key is held even when nothing was written.
        TQVRecordInput record;
        record.Key = key;
        record.Velocity = velocity;
        record.Start = window ? window->GetRecordClock() : 0;
        RecordInputs().Records.push_back(record);
    });
}

// Turns one key into a rest, a drum-map note or a spelled note, collecting attribute codes on the
// way. It needs a score, as QVScore is dereferenced at once. With CBActive up nothing is written,
// but the pitch is still worked out so that the preview can sound.
void TFFileEditor::StepNoteOn(TQVPaletteAccess& panel, TQVWindow& window, uint8_t key, uint8_t velocity) {
    ApplyInsertDefaults();
    const TQVRecordSettings settings = TQVRecordSettings::Of(FHost.ProgramSettings());
    TQVKeyPitch pitch = TQVKeyPitch::Plain(key);
    std::vector<int> codes;
    uint16_t tuplet = 0;
    uint8_t drumStyle = 0;
    bool preview = false;
    const bool active = panel.Down("CBActive");
    TQVScore& score = *QVScore;
    // The note goes over whatever is at the cursor, whatever the entry mode.
    const bool overwrite = score.FChordEntry;
    score.FChordEntry = true;
    score.BeginUpdate();
    try {
        // UDDot counts from zero: 0 adds code 45 and 1 adds 46. Dot and tuplet are read before the
        // rest branch because they apply to rests as well.
        if (panel.Down("CBDot")) codes.push_back(45 + panel.Value("UDDot"));
        if (panel.Down("CBTreole")) tuplet = TQVKeyPitch::TupletArgument(panel.Value("Treole"));
        const int duration = settings.Quantize;
        if (panel.Down("CBPause")) {
            if (active) EntryOperations().InsertRest(Presentation(46), duration, &codes, 0, tuplet);
        } else {
            if (panel.Down("CBDrumNote") && panel.Value("DrumIndex") >= 255) {
                // A key without a usable map entry leaves pitch untouched, so the note falls back
                // to the plain spelling with style 0.
                if (!TQVKeyPitch::FromDrumMap(score, key, pitch, drumStyle)) drumStyle = 0;
                if (panel.Down("CBTremolo")) codes.push_back(143 + panel.Value("UDTremolo"));
                if (panel.Down("CBLiga")) codes.push_back(30);
                if (active)
                    EntryOperations().InsertNote(Presentation(45), pitch.Octave, pitch.Step, duration, &codes, 0,
                                                 drumStyle, false, tuplet);
            } else {
                const bool flats = panel.Value("HalfTone") != 0;
                if (panel.Down("CBAutoTone")) {
                    const TSpelling spelling = SpellAtCursor(window, key, panel.Value("ToneDirection") == 1);
                    pitch.Octave = spelling.Octave;
                    pitch.Step = spelling.Step;
                    // The accidental is the distance from the unaltered step to the played key:
                    // key 61 spelled on a step whose plain key is 62 gives -1. The preview below
                    // needs it to sound the played key.
                    pitch.Accidental = key - TFFileEditor::PitchKey(pitch.Octave, pitch.Step, 0);
                    if (spelling.Code != 0) codes.push_back(spelling.Code);
                } else {
                    if (pitch.Accidental != 0 && flats) {
                        // Key 61 changes from step 0 raised to step 1 lowered. Black keys have
                        // steps 0 to 5, so the step never passes 6 and the octave stays valid.
                        ++pitch.Step;
                        pitch.Accidental = -1;
                    }
                    const int inForce = window.GetAccidentalAtCursor(pitch.Octave, pitch.Step);
                    // A code is added only if the accidental differs from the one already in force
                    // at the cursor. A white key where a sharp is in force gets 54, while a black
                    // key matching that sharp gets none.
                    if (pitch.Accidental != inForce) codes.push_back(pitch.Accidental == 0 ? 54 : flats ? 50 : 52);
                }
                if (panel.Down("CBTremolo")) codes.push_back(143 + panel.Value("UDTremolo"));
                if (panel.Down("CBLiga")) codes.push_back(30);
                // CBDrumNote being down here means a fixed drum, as the drum-map case was taken
                // above. The head is kept apart from drumStyle, which stays 0 for the preview.
                const int head = panel.Down("CBDrumNote") ? GetRecordingDrumStyle() : GetNotesDrumStyle();
                if (active) {
                    // While the window follows the score, the played pitch is checked at the
                    // cursor position and no note is inserted.
                    if (window.FScoreFollowing)
                        EditingOf(score).CheckFollowedNote(window.FCursorMeasure, window.FCursorTick, pitch.Octave,
                                                           pitch.Step, codes, 64);
                    else
                        EntryOperations().InsertNote(Presentation(45), pitch.Octave, pitch.Step, duration, &codes,
                                                     0, static_cast<uint8_t>(head), false, tuplet);
                }
            }
            // Set for both kinds of note but not for a rest, which has no pitch to play.
            preview = settings.PlayPiano;
        }
        if (preview)
            PlayPreviewPitch(TFFileEditor::PitchKey(pitch.Octave, pitch.Step, pitch.Accidental),
                             FHost.GetPreviewDuration(score.FLastDuration), drumStyle == 255 ? 0 : drumStyle, 0);
    } catch (...) {
        // The entry mode and the update bracket must be restored on failure too, or the score
        // would stay in chord entry with an update open. The exception then goes on to the caller.
        score.FChordEntry = overwrite;
        score.EndUpdate();
        throw;
    }
    score.FChordEntry = overwrite;
    score.EndUpdate();
}

void TFFileEditor::StepNoteOff(TQVPaletteAccess& panel, TQVWindow* window, uint8_t key) {
    std::vector<TQVRecordInput>& records = RecordInputs().Records;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        // The search runs from the newest press, so a key listed twice loses its latest record. A
        // reverse iterator's base lies one element further on, hence the step before erasing; the
        // loop must end there because erasing invalidates the iterator.
        if (it->Key == key && it->State != 2) {
            records.erase(std::next(it).base());
            break;
        }
    }
    // With two keys held, the first release leaves one record and returns here; the second empties
    // the list, and only then does the cursor advance, by the last duration. The panel's buttons
    // are released at that point even without a window.
    if (!records.empty()) return;
    if (window) window->AdvanceCursor(QVScore->FLastDuration, -1, -1, true);
    panel.ReleaseButtons(std::string(), 0);
}

} // namespace qv
