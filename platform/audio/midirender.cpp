// Offline rendering of a MIDI file: the file player of the synthesiser,
// pulled block by block through the peak limiter into a WAV file written by
// libsndfile.
#include "platform/audio/midirender.h"

#include "platform/audio/limiter.h"
#include "platform/audio/synth.h"
#include "platform/base/exception.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace qv {

namespace {

struct TSndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

} // namespace

TQVMidiRenderResult RenderMidiToWav(const std::string& midiFile, const std::string& wavFile, int sampleRate,
                                    const std::function<void(TQVSynthStream&)>& applyFonts,
                                    const std::function<void()>& onBlock, const std::atomic<bool>* stop) {
    if (sampleRate < MidiRenderMinRate || sampleRate > MidiRenderMaxRate)
        throw EQVError("Sample rate " + std::to_string(sampleRate) + " Hz is not supported");
    std::unique_ptr<TQVSynthFilePlayer> player = NewFluidSynthFilePlayer(sampleRate, midiFile);
    if (!player) throw EQVError("Cannot render the MIDI file " + midiFile);
    if (applyFonts) applyFonts(player->Stream());

    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::unique_ptr<SNDFILE, TSndFileCloser> wav(sf_open(wavFile.c_str(), SFM_WRITE, &info));
    if (!wav) throw EQVFileError("Cannot create the file " + wavFile + ": " + sf_strerror(nullptr));

    if (!player->Play()) throw EQVError("Cannot render the MIDI file " + midiFile);
    // The synthesiser runs ahead of the file by the limiter's latency, so
    // that what is written stays in time with the score.
    TQVPeakLimiter limiter(sampleRate, MidiRenderCeiling);
    std::vector<float> sound(static_cast<size_t>(std::max(MidiRenderBlockFrames, limiter.Latency())) * 2);
    player->Stream().Render(sound.data(), limiter.Latency());
    limiter.Process(sound.data(), sound.data(), limiter.Latency());

    TQVMidiRenderResult result;
    std::vector<int16_t> block(static_cast<size_t>(MidiRenderBlockFrames) * 2);
    // Release tails after the file's end: at most one second, whole blocks.
    const int64_t tailBlocks = (sampleRate + MidiRenderBlockFrames - 1) / MidiRenderBlockFrames;
    int64_t tail = 0;
    for (;;) {
        if (stop && stop->load()) {
            result.Stopped = true;
            break;
        }
        if (!player->Playing()) {
            if (player->ActiveVoices() == 0 || tail >= tailBlocks) break;
            ++tail;
        }
        player->Stream().Render(sound.data(), MidiRenderBlockFrames);
        limiter.Process(sound.data(), sound.data(), MidiRenderBlockFrames);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<int16_t>(std::lrint(sound[i] * 32767.0f));
        if (sf_writef_short(wav.get(), block.data(), MidiRenderBlockFrames) != MidiRenderBlockFrames)
            throw EQVWriteError("Error writing the file " + wavFile);
        result.Frames += MidiRenderBlockFrames;
        if (onBlock) onBlock();
    }
    if (sf_close(wav.release()) != 0) throw EQVWriteError("Error writing the file " + wavFile);
    return result;
}

} // namespace qv
