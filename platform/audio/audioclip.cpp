/*
 * Decodes a complete audio file held in memory into interleaved float samples. WMA data goes to
 * its own decoder; the rest goes to libsndfile, which reads the bytes through a small set of
 * callbacks over a memory cursor. Each decode starts from an empty clip, and a clip becomes
 * playable only once at least one frame has been read.
 */
#include "platform/audio/audioclip.h"

#include "platform/audio/wmadecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

// Longest clip decoded: 2^31 samples (about 6 hours of 48 kHz stereo) keeps
// a damaged header from asking for an unbounded buffer.
constexpr int64_t MaxSamples = int64_t{1} << 31;

struct TMemorySource {
    const uint8_t* Data;
    sf_count_t Size;
    sf_count_t Position;
};

sf_count_t SourceLength(void* user) { return static_cast<TMemorySource*>(user)->Size; }

sf_count_t SourceSeek(sf_count_t offset, int whence, void* user) {
    auto* s = static_cast<TMemorySource*>(user);
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target = s->Position + offset;
    else if (whence == SEEK_END) target = s->Size + offset;
    // Targets outside the data are moved to its nearest end. Position thus stays within 0 to Size,
    // and SourceRead never computes a negative remainder.
    s->Position = std::clamp<sf_count_t>(target, 0, s->Size);
    return s->Position;
}

sf_count_t SourceRead(void* buffer, sf_count_t count, void* user) {
    auto* s = static_cast<TMemorySource*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, s->Size - s->Position);
    if (n > 0) std::memcpy(buffer, s->Data + s->Position, static_cast<size_t>(n));
    s->Position += n;
    return n;
}

// Fills the write slot of the callback table; the file is opened for reading only.
sf_count_t SourceWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t SourceTell(void* user) { return static_cast<TMemorySource*>(user)->Position; }

} // namespace

void TQVAudioClip::Clear() {
    FPlayable = false;
    FSampleRate = FChannels = 0;
    FFrames = 0;
    FSamples.clear();
    FError.clear();
}

bool TQVAudioClip::Decode(const uint8_t* data, size_t size) {
    Clear();
    if (!data || size == 0) {
        FError = "No audio data";
        return false;
    }
    if (LooksLikeWma(data, size)) {
        // Windows Media Audio: libsndfile does not read it.
        TQVDecodedAudio audio;
        if (!DecodeWma(data, size, MaxSamples, audio, FError)) return false;
        FSampleRate = audio.SampleRate;
        FChannels = audio.Channels;
        FFrames = static_cast<int64_t>(audio.Samples.size()) / audio.Channels;
        FSamples = std::move(audio.Samples);
        FPlayable = FFrames > 0;
        return FPlayable;
    }
    TMemorySource source{data, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{SourceLength, SourceSeek, SourceRead, SourceWrite, SourceTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &source);
    if (!file) {
        // There is no handle after a failed open, so the library's message is asked for with null.
        FError = sf_strerror(nullptr);
        return false;
    }
    // Dividing the limit avoids overflow in frames times channels: stereo allows up to 2^30
    // frames.
    bool ok = info.channels > 0 && info.samplerate > 0 && info.frames >= 0 &&
              info.frames <= MaxSamples / info.channels;
    if (ok) {
        std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
        const sf_count_t read = samples.empty() ? 0 : sf_readf_float(file, samples.data(), info.frames);
        // The decoder may deliver fewer frames than the header promised, so the buffer is cut to
        // what arrived: 1000 stereo frames announced and 900 read leave 1800 values.
        samples.resize(static_cast<size_t>(std::max<sf_count_t>(read, 0) * info.channels));
        FSamples = std::move(samples);
        FFrames = std::max<sf_count_t>(read, 0);
        FSampleRate = info.samplerate;
        FChannels = info.channels;
        FPlayable = FFrames > 0;
        if (!FPlayable) FError = "The clip holds no sound";
    } else {
        FError = "Unsupported audio layout";
    }
    sf_close(file);
    return FPlayable;
}

double TQVAudioClip::Duration() const {
    // Otherwise frames over rate: 96000 frames at 48000 Hz last 2 seconds.
    if (!FPlayable || FSampleRate <= 0) return 0;
    return static_cast<double>(FFrames) / FSampleRate;
}

} // namespace qv
