// Windows Media Audio clips (an ASF file with a WMA stream), which
// libsndfile does not read, decoded with FFmpeg's libraries: the ASF reader
// and the WMA decoders only, from memory, into interleaved float samples.
#include "platform/audio/wmadecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <memory>

namespace qv {

namespace {

// The first bytes of every ASF file (its header object's GUID).
constexpr uint8_t AsfHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr int MaxChannels = 8;
// Only the starting size: the library may swap the buffer for one of its own while it reads, which
// is why TIoDeleter frees whatever the context holds at the end.
constexpr int IoBufferSize = 32768;

// A read position over the caller's bytes, which it does not own: they must stay valid until the
// AVIOContext is gone. ReadPacket and Seek keep Position within 0..Size.
struct TMemoryReader {
    const uint8_t* Data;
    int64_t Size;
    int64_t Position;
};

// Copies what is left, up to the size asked for. With Size 100 and Position 90, a request for 32
// bytes gives 10, and the next call gives AVERROR_EOF, since the library expects that code at the
// end and not a count of 0.
int ReadPacket(void* user, uint8_t* buffer, int size) {
    auto* r = static_cast<TMemoryReader*>(user);
    const int64_t n = std::clamp<int64_t>(size, 0, r->Size - r->Position);
    if (n <= 0) return AVERROR_EOF;
    std::memcpy(buffer, r->Data + r->Position, static_cast<size_t>(n));
    r->Position += n;
    return static_cast<int>(n);
}

int64_t Seek(void* user, int64_t offset, int whence) {
    auto* r = static_cast<TMemoryReader*>(user);
    // A size query, answered without moving the position.
    if (whence & AVSEEK_SIZE) return r->Size;
    int64_t target = offset;
    // AVSEEK_FORCE is a flag added to the origin, so it is masked out before the origin is
    // compared.
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: target = r->Position + offset; break;
    case SEEK_END: target = r->Size + offset; break;
    default: return -1;
    }
    // A target equal to Size is allowed; the next read then reports the end. A refused seek leaves
    // the position as it was.
    if (target < 0 || target > r->Size) return -1;
    r->Position = target;
    return target;
}

// An ASF file can carry audio of other codecs too, so the container alone does not prove that a
// stream is WMA.
bool IsWmaCodec(AVCodecID id) {
    return id == AV_CODEC_ID_WMAV1 || id == AV_CODEC_ID_WMAV2 || id == AV_CODEC_ID_WMAPRO ||
           id == AV_CODEC_ID_WMALOSSLESS || id == AV_CODEC_ID_WMAVOICE;
}

// Owners of the library's objects, freed whatever way the decoding ends.
struct TIoDeleter {
    void operator()(AVIOContext* io) const {
        // avio_context_free leaves the buffer alone, so it goes first, through the context's own
        // pointer and not the one DecodeWma allocated.
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct TFormatDeleter {
    // With AVFMT_FLAG_CUSTOM_IO set, closing the input does not free its pb, which stays with the
    // AVIOContext owner.
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct TCodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct TPacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct TFrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct TResamplerDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

} // namespace

bool LooksLikeWma(const uint8_t* data, size_t size) {
    return data && size >= sizeof(AsfHeaderGuid) && std::memcmp(data, AsfHeaderGuid, sizeof(AsfHeaderGuid)) == 0;
}

// Opens the image through the memory reader, picks a stream, then feeds its packets to the decoder
// and gathers the converted frames. `out` is cleared first and filled only after the last packet,
// so a failure on the way leaves no partial sound in it. The owners are destroyed in reverse order
// of declaration, so the format context closes while the I/O context it reads from still exists.
bool DecodeWma(const uint8_t* data, size_t size, int64_t maxSamples, TQVDecodedAudio& out, std::string& error) {
    out = TQVDecodedAudio();
    if (!LooksLikeWma(data, size)) {
        error = "Not a Windows Media Audio file";
        return false;
    }
    // The library's own messages would go to the terminal.
    av_log_set_level(AV_LOG_QUIET);
    TMemoryReader reader{data, static_cast<int64_t>(size), 0};
    auto* buffer = static_cast<uint8_t*>(av_malloc(IoBufferSize));
    if (!buffer) {
        error = "No memory to decode the clip";
        return false;
    }
    std::unique_ptr<AVIOContext, TIoDeleter> io(
        avio_alloc_context(buffer, IoBufferSize, 0, &reader, ReadPacket, nullptr, Seek));
    if (!io) {
        // No context took the buffer over, so it has to be freed by hand here.
        av_free(buffer);
        error = "No memory to decode the clip";
        return false;
    }
    AVFormatContext* opened = avformat_alloc_context();
    if (!opened) {
        error = "No memory to decode the clip";
        return false;
    }
    // The context must have its reader before avformat_open_input, which is given no file name to
    // open.
    opened->pb = io.get();
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Only the ASF reader is offered the bytes.
    const AVInputFormat* asf = av_find_input_format("asf");
    if (!asf || avformat_open_input(&opened, nullptr, asf, nullptr) < 0) {
        // avformat_open_input frees the context when it fails.
        error = "The Windows Media file cannot be read";
        return false;
    }
    std::unique_ptr<AVFormatContext, TFormatDeleter> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        error = "The Windows Media file cannot be read";
        return false;
    }
    // The first WMA audio stream wins; further ones are ignored.
    int streamIndex = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO && IsWmaCodec(p->codec_id)) {
            streamIndex = static_cast<int>(i);
            break;
        }
    }
    if (streamIndex < 0) {
        error = "The file holds no Windows Media Audio stream";
        return false;
    }
    const AVCodecParameters* parameters = format->streams[streamIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    // An unknown codec gives an empty owner, which the next test turns into the same error as a
    // decoder that fails to open.
    std::unique_ptr<AVCodecContext, TCodecDeleter> decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        error = "The Windows Media Audio stream cannot be decoded";
        return false;
    }
    // Taken from the opened decoder, as these values size the buffers and set up the converter
    // below.
    const int channels = decoder->ch_layout.nb_channels;
    const int rate = decoder->sample_rate;
    if (channels <= 0 || channels > MaxChannels || rate <= 0 || rate > 384000) {
        error = "Unsupported audio layout";
        return false;
    }
    // Every decoded frame becomes interleaved float at its own rate.
    SwrContext* made = nullptr;
    AVChannelLayout layout;
    // The default layout for this channel count is the output order. The rate is the same on both
    // sides, so only sample format and channel order can change and the length stays the same.
    av_channel_layout_default(&layout, channels);
    if (swr_alloc_set_opts2(&made, &layout, AV_SAMPLE_FMT_FLT, rate, &decoder->ch_layout, decoder->sample_fmt, rate, 0,
                            nullptr) < 0) {
        av_channel_layout_uninit(&layout);
        error = "Unsupported audio layout";
        return false;
    }
    av_channel_layout_uninit(&layout);
    std::unique_ptr<SwrContext, TResamplerDeleter> resampler(made);
    if (swr_init(resampler.get()) < 0) {
        error = "Unsupported audio layout";
        return false;
    }
    std::unique_ptr<AVPacket, TPacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, TFrameDeleter> frame(av_frame_alloc());
    if (!packet || !frame) {
        error = "No memory to decode the clip";
        return false;
    }
    std::vector<float> samples;
    bool tooLong = false;
    // Takes every frame the decoder has ready, as one packet may yield none or several. It ends
    // when the decoder wants more input, has finished or fails.
    auto drain = [&]() {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            const int count = frame->nb_samples;
            // The converter is set up for one channel count, so a frame with another count is left
            // out.
            if (count > 0 && frame->ch_layout.nb_channels == channels) {
                // The limit counts single values, not frames: with maxSamples 1000 and 900 held, a
                // stereo frame of 64 needs 128 values where 100 are free, and the clip is too
                // long.
                const int64_t room = maxSamples - static_cast<int64_t>(samples.size());
                if (int64_t{count} * channels > room) {
                    tooLong = true;
                    av_frame_unref(frame.get());
                    return;
                }
                // Grows the vector for the whole frame, converts straight into it, then cuts it to
                // what was written. A stereo frame of 512 adds 1024 values; if 500 come back, 1000
                // stay, and an error code counts as 0.
                const size_t at = samples.size();
                samples.resize(at + static_cast<size_t>(count) * static_cast<size_t>(channels));
                // Taken after the resize, which may move the samples. Packed float output needs
                // just this one plane.
                auto* target = reinterpret_cast<uint8_t*>(samples.data() + at);
                const int converted =
                    swr_convert(resampler.get(), &target, count, const_cast<const uint8_t**>(frame->extended_data), count);
                samples.resize(at + static_cast<size_t>(std::max(converted, 0)) * static_cast<size_t>(channels));
            }
            av_frame_unref(frame.get());
        }
    };
    while (!tooLong && av_read_frame(format.get(), packet.get()) >= 0) {
        // Packets of other streams are read and dropped. One the decoder refuses is skipped, and
        // decoding goes on with the next.
        if (packet->stream_index == streamIndex && avcodec_send_packet(decoder.get(), packet.get()) >= 0) drain();
        av_packet_unref(packet.get());
    }
    // A null packet tells the decoder that the input has ended, so that it hands out the frames it
    // still holds; without it the end of the clip could be lost.
    if (!tooLong && avcodec_send_packet(decoder.get(), nullptr) >= 0) drain();
    if (tooLong) {
        error = "The clip is too long";
        return false;
    }
    out.SampleRate = rate;
    out.Channels = channels;
    out.Samples = std::move(samples);
    if (out.Samples.empty()) {
        error = "The clip holds no sound";
        return false;
    }
    return true;
}

} // namespace qv
