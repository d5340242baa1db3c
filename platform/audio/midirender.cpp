// Offline rendering of a MIDI file: the file player of the synthesiser,
// pulled block by block into a WAV file written by libsndfile.
#include "platform/audio/midirender.h"

#include "platform/audio/synth.h"
#include "platform/base/exception.h"

#include <sndfile.h>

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
        player->WriteS16(block.data(), MidiRenderBlockFrames);
        if (sf_writef_short(wav.get(), block.data(), MidiRenderBlockFrames) != MidiRenderBlockFrames)
            throw EQVWriteError("Error writing the file " + wavFile);
        result.Frames += MidiRenderBlockFrames;
        if (onBlock) onBlock();
    }
    if (sf_close(wav.release()) != 0) throw EQVWriteError("Error writing the file " + wavFile);
    return result;
}

} // namespace qv
