// A SoundFont synthesiser stream: 16 MIDI channels rendered at a fixed rate.
// The devices load SoundFont files into a stream, hand it the table of font
// entries and send it MIDI events by event-type number; the sound output pulls
// its frames with Render. The program's streams come from a factory that
// tests replace with a recording stream.
#pragma once

#include "platform/audio/audiosource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// One entry of a stream's font table: a font of FontInit, the preset it
// serves (-1 every preset) and its bank (for -1 the amount added to the
// font's own banks).
struct TQVSynthFont {
    int Font = 0;
    int32_t Preset = -1;
    int32_t Bank = 0;
};

// Called for each program event the stream applies (channel, program).
using TQVProgramSync = std::function<void(int channel, int program)>;

class TQVSynthStream : public TQVAudioSource {
public:
    // Event types, with their parameter.
    enum : int {
        evNote = 1,          // key + velocity x 256; velocity 0 releases the key
        evProgram = 2,       // program 0..127
        evChannelPressure = 3,
        evDrums = 6,         // 1 makes the channel a drum channel, 0 melodic
        evBank = 10,         // bank number, taken at the next program event
        evModulation = 11,
        evVolume = 12,
        evPan = 13,
        evExpression = 14,
        evSustain = 15,
        evSoundOff = 16,
        evReset = 17,        // reset all controllers
        evNotesOff = 18,
        evPortamento = 19,
        evPortamentoTime = 20,
        evPortamentoNote = 21,
        evMode = 22,         // 0 poly mode, otherwise mono mode
        evReverb = 23,
        evChorus = 24,
        evCutoff = 25,
        evResonance = 26,
    };

    ~TQVSynthStream() override = default;

    // Makes a SoundFont file ready for SetFonts; its handle (above 0), or 0
    // when the file does not load.
    virtual int FontInit(const std::string& path) = 0;
    // Gives the stream its fonts: on a preset, the first entry that serves it
    // wins. False when an entry could not be attached.
    virtual bool SetFonts(const std::vector<TQVSynthFont>& fonts) = 0;
    // Applies one event on a channel 0..15; false for an unknown type or
    // channel. A program event then calls the program sync (not for the
    // events the sync itself sends).
    bool Event(int channel, int type, int param);
    // Installs the callback Event calls after each program event; empty: none.
    void SetProgramSync(TQVProgramSync sync);

protected:
    virtual bool DoEvent(int channel, int type, int param) = 0;

private:
    TQVProgramSync FProgramSync;
    bool FInSync = false;
};

// Makes a stream at a sample rate; nil when it cannot be made.
using TQVSynthStreamFactory = std::function<std::unique_ptr<TQVSynthStream>(int sampleRate)>;

// A stream from the installed factory (FluidSynth unless one was installed).
std::unique_ptr<TQVSynthStream> CreateSynthStream(int sampleRate);
// Installs a factory (tests); an empty one returns to FluidSynth.
void SetSynthStreamFactory(TQVSynthStreamFactory factory);
// The FluidSynth stream: every channel melodic until a drums event; nil when
// the synthesiser cannot be made.
std::unique_ptr<TQVSynthStream> NewFluidSynthStream(int sampleRate);

// A Standard MIDI File played into a FluidSynth stream as the stream renders,
// timed by the rendered samples (offline rendering, no audio driver). The
// file's program and bank changes go through the stream's Event, so that its
// program sync sees them; its other events go to the synthesiser as they are.
// Channel 10 is the drum channel, as in every General MIDI file.
class TQVSynthFilePlayer {
public:
    virtual ~TQVSynthFilePlayer() = default;
    // The stream the file plays into: give it its fonts before Play. Its
    // Render renders the next frames and moves the file on.
    virtual TQVSynthStream& Stream() = 0;
    // Starts the file from its beginning; false when it cannot start.
    virtual bool Play() = 0;
    // True while the file still has events to play.
    virtual bool Playing() = 0;
    // The voices still sounding (notes and their release).
    virtual int ActiveVoices() = 0;
};
// Nil when the file is no Standard MIDI File or the synthesiser cannot be made.
std::unique_ptr<TQVSynthFilePlayer> NewFluidSynthFilePlayer(int sampleRate, const std::string& midiFile);

} // namespace qv
