// Offline rendering of a Standard MIDI File with the SoundFont synthesiser
// into a 16-bit stereo WAV file, as fast as the synthesiser goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

class TQVSynthStream;

// The render advances in blocks of this many bytes of 16-bit stereo (1250 frames).
constexpr int MidiRenderBlockBytes = 5000;
constexpr int MidiRenderBlockFrames = MidiRenderBlockBytes / 4;
constexpr int MidiRenderMinRate = 8000;
constexpr int MidiRenderMaxRate = 48000;
// The largest magnitude written, 1 dB under full scale: the peak limiter
// keeps every sample under it, and an MP3 made from the file room for the
// encoder's overshoot.
constexpr float MidiRenderCeiling = 0.891251f;

struct TQVMidiRenderResult {
    int64_t Frames = 0;   // frames written to the WAV file
    bool Stopped = false; // the stop flag ended the render
};

// Renders `midiFile` at `sampleRate` (8000..48000 Hz) into `wavFile` (16-bit
// PCM stereo WAV). `applyFonts` gives the synthesiser stream its fonts (and its
// program sync) before the file starts. `onBlock` is called after each block
// written; a set `stop` ends the render after the block being written and
// leaves a valid WAV file of what was rendered. After the file's last event the
// notes still sounding are rendered to their end, for at most one second. The
// sound passes a peak limiter: no sample goes above MidiRenderCeiling.
// Raises EQVError when the rate is out of range, the file is no MIDI file, the
// synthesiser cannot be made or the WAV file cannot be written.
TQVMidiRenderResult RenderMidiToWav(const std::string& midiFile, const std::string& wavFile, int sampleRate,
                                    const std::function<void(TQVSynthStream&)>& applyFonts,
                                    const std::function<void()>& onBlock = {},
                                    const std::atomic<bool>* stop = nullptr);

} // namespace qv
