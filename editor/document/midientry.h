// Helpers MIDI step entry and recording share: the program's Record and
// Effects values they read (with their defaults when the program has no
// settings) and the pitch of a played key.
#pragma once

#include <cstdint>

namespace qv {

class TQVProgramSettings;
class TQVScore;

struct TQVRecordSettings {
    int Quantize = 32;
    bool PlayPiano = true;
    bool PlayMIDI = true;
    bool RealTime = false;
    bool Trim = false;
    bool Smoothing = true;
    bool Metronome = false;
    bool TwoHands = true;
    int SplitPoint = 60;
    int FirstNote = 33, OtherNote = 33;
    int FirstVelocity = 127, OtherVelocity = 100;
    int FirstChannel = 9, OtherChannel = 9;
    int FirstTembr = 33, OtherTembr = 33;
    int MetrDuration = 1;
    // Negative: the played velocity.
    int DefaultVelocity = -1;
    bool PlayRecord = false;

    static TQVRecordSettings Of(const TQVProgramSettings* settings);
};

// The drum map's staff positions count from this byte (the lowest written
// position it can name).
constexpr int DrumPositionBase = 23;

struct TQVKeyPitch {
    int Octave = 0;
    int Step = 0;
    // In semitones.
    int Accidental = 0;

    // Octave = key div 12, the step of the sharp spelling, +1 for a black key.
    static TQVKeyPitch Plain(int key);
    // The written position of a key the score's drum map names and its head
    // (255 none); false (nothing set) without an entry or for a position
    // below DrumPositionBase.
    static bool FromDrumMap(const TQVScore& score, int key, TQVKeyPitch& pitch, uint8_t& drumStyle);
    // The insert operations' tuplet argument for a tuplet of Count notes.
    static uint16_t TupletArgument(int count);
};

} // namespace qv
