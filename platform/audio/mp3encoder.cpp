/*
 * Builds LAME settings and encodes a WAV file to MP3 with them. The two option makers fill the
 * settings and the matching option text from the same values; the encoder takes only the settings.
 * It pulls blocks of 16-bit samples from libsndfile through LAME into one growing buffer, flushes
 * the encoder, puts the VBR header over the start of that buffer, and only then writes the target.
 * Leaving early, by a stop or an exception, closes both library handles through their deleters.
 */
#include "platform/audio/mp3encoder.h"

#include "platform/base/exception.h"
#include "platform/base/inifile.h"
#include "platform/base/streams.h"

#include <lame/lame.h>
#include <sndfile.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace qv {

TQVMp3Options Mp3CbrOptions(int kbps) {
    TQVMp3Options options;
    options.Settings.Vbr = false;
    options.Settings.Bitrate = kbps;
    options.Text = "-b " + std::to_string(kbps);
    return options;
}

TQVMp3Options Mp3VbrOptions(int minKbps, int maxKbps, int quality) {
    TQVMp3Options options;
    options.Settings.Vbr = true;
    options.Settings.Bitrate = minKbps;
    options.Settings.MaxBitrate = maxKbps;
    // A quality outside 0..9 lands on the nearer end: 12 gives -3, clamped to 0. The text is built
    // from the clamped value, so it names what the encoder gets.
    options.Settings.VbrQuality = std::clamp(9 - quality, 0, 9);
    options.Text = "-v -b " + std::to_string(minKbps) + " -B " + std::to_string(maxKbps) + " -V " +
                   std::to_string(options.Settings.VbrQuality);
    return options;
}

namespace {

struct TSndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
struct TLameCloser {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

constexpr int BlockFrames = 4096;

} // namespace

bool EncodeWavToMp3(const std::string& wavFile, const std::string& mp3File, const TQVMp3Settings& settings,
                    const std::function<void(double)>& progress, const std::atomic<bool>* stop) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, TSndFileCloser> input(sf_open(wavFile.c_str(), SFM_READ, &info));
    if (!input) throw EQVError("Cannot read \"" + wavFile + "\": " + sf_strerror(nullptr));
    if (info.channels < 1 || info.channels > 2)
        throw EQVError("MP3 takes one or two channels, \"" + wavFile + "\" has " + std::to_string(info.channels));

    std::unique_ptr<lame_global_flags, TLameCloser> lame(lame_init());
    if (!lame) throw EQVError("The MP3 encoder cannot start");
    lame_set_in_samplerate(lame.get(), info.samplerate);
    lame_set_num_channels(lame.get(), info.channels);
    if (info.channels == 1) lame_set_mode(lame.get(), MONO);
    if (settings.Vbr) {
        lame_set_VBR(lame.get(), vbr_default);
        lame_set_VBR_min_bitrate_kbps(lame.get(), settings.Bitrate);
        // A highest bitrate below the lowest is raised to it: 128 and 96 give 128 for both.
        lame_set_VBR_max_bitrate_kbps(lame.get(), std::max(settings.Bitrate, settings.MaxBitrate));
        lame_set_VBR_q(lame.get(), std::clamp(settings.VbrQuality, 0, 9));
        lame_set_bWriteVbrTag(lame.get(), 1);
    } else {
        lame_set_VBR(lame.get(), vbr_off);
        lame_set_brate(lame.get(), settings.Bitrate);
        lame_set_bWriteVbrTag(lame.get(), 0);
    }
    // LAME works out its internal state here, so every setting has to be made before this call and
    // no block may be encoded before it.
    if (lame_init_params(lame.get()) < 0)
        throw EQVError("The MP3 encoder does not take these settings (" + std::to_string(info.samplerate) + " Hz, " +
                       std::to_string(settings.Bitrate) + " kbps)");

    // The whole file is made in memory first: the VBR header at its start is
    // known only at the end, and the target is replaced in one step.
    std::vector<unsigned char> mp3;
    std::vector<short> pcm(static_cast<size_t>(BlockFrames) * info.channels);
    // Room for LAME's worst case in one call, 1.25 bytes per frame plus 7200: 4096 * 5 / 4 + 7200
    // = 12320. It grows with BlockFrames; the flush and the VBR header use the same buffer.
    std::vector<unsigned char> block(static_cast<size_t>(BlockFrames * 5 / 4 + 7200));
    // With no known length the total is 0, and progress is reported just once, as 1.0 after the
    // write.
    const double total = info.frames > 0 ? static_cast<double>(info.frames) : 0.0;
    sf_count_t done = 0;
    for (;;) {
        if (stop && stop->load()) return false;
        const sf_count_t frames = sf_readf_short(input.get(), pcm.data(), BlockFrames);
        if (frames <= 0) break;
        const int n = static_cast<int>(frames);
        // The interleaved call reads two samples per frame, so mono goes through the call with
        // separate channels. A result of 0 bytes is normal, as LAME holds samples back until a
        // frame is full.
        const int bytes =
            info.channels == 2
                ? lame_encode_buffer_interleaved(lame.get(), pcm.data(), n, block.data(), static_cast<int>(block.size()))
                : lame_encode_buffer(lame.get(), pcm.data(), pcm.data(), n, block.data(), static_cast<int>(block.size()));
        if (bytes < 0) throw EQVError("The MP3 encoder failed (" + std::to_string(bytes) + ")");
        mp3.insert(mp3.end(), block.begin(), block.begin() + bytes);
        done += frames;
        if (progress && total > 0) progress(std::min(1.0, static_cast<double>(done) / total));
    }
    // The loop ends alike on the end of the sound and on a read error; without this check a broken
    // read would pass for a complete, shorter file.
    if (sf_error(input.get()) != SF_ERR_NO_ERROR)
        throw EQVError("Cannot read \"" + wavFile + "\": " + sf_strerror(input.get()));
    const int tail = lame_encode_flush(lame.get(), block.data(), static_cast<int>(block.size()));
    if (tail < 0) throw EQVError("The MP3 encoder failed (" + std::to_string(tail) + ")");
    mp3.insert(mp3.end(), block.begin(), block.begin() + tail);
    if (settings.Vbr) {
        // With the tag on, LAME keeps a frame free at the start of the stream. The finished header
        // overwrites it in place, so no later byte moves; it is asked for after the flush, when
        // the totals are final.
        const size_t tagSize = lame_get_lametag_frame(lame.get(), block.data(), block.size());
        if (tagSize > 0 && tagSize <= mp3.size()) std::copy_n(block.begin(), tagSize, mp3.begin());
    }
    // The last point where a stop counts: from here on the target is replaced.
    if (stop && stop->load()) return false;
    WriteFileReplacing(mp3File, [&](TQVStream& stream) { stream.WriteBuffer(mp3.data(), mp3.size()); });
    if (progress) progress(1.0);
    return true;
}

} // namespace qv
