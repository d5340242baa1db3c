// MP3 encoding of a WAV file with LAME, in the program.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace qv {

struct TQVMp3Settings {
    bool Vbr = false;
    int Bitrate = 128;     // CBR: the bitrate (kbps); VBR: the lowest
    int MaxBitrate = 320;  // VBR: the highest
    int VbrQuality = 4;    // VBR: LAME's -V (0 best .. 9)
};

// The settings together with the text of LAME's command-line options that
// would ask for them: "-b 224", "-v -b 128 -B 320 -V 4".
struct TQVMp3Options {
    TQVMp3Settings Settings;
    std::string Text;
};
TQVMp3Options Mp3CbrOptions(int kbps);
// `quality` is the dialog's 0..9 (9 best); LAME's -V is 9 - quality.
TQVMp3Options Mp3VbrOptions(int minKbps, int maxKbps, int quality);

// Encodes the WAV (any rate and channel count libsndfile reads; more than two
// channels are refused) to `mp3File`, written through a temporary file that
// replaces the target only when complete. `progress` gets the fraction done
// (0..1); a set `stop` ends the encoding, leaves the target as it was and
// gives false. Raises EQVError with the reason on failure.
bool EncodeWavToMp3(const std::string& wavFile, const std::string& mp3File, const TQVMp3Settings& settings,
                    const std::function<void(double)>& progress = {}, const std::atomic<bool>* stop = nullptr);

} // namespace qv
