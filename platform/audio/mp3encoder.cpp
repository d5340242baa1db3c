#include "platform/audio/mp3encoder.h"

#include "platform/base/exception.h"

namespace qv {

// Placeholder until the encoder lands.
TQVMp3Options Mp3CbrOptions(int kbps) { return {{false, kbps, 320, 4}, "-b " + std::to_string(kbps)}; }
TQVMp3Options Mp3VbrOptions(int minKbps, int maxKbps, int quality) {
    return {{true, minKbps, maxKbps, 9 - quality}, ""};
}
void EncodeWavToMp3(const std::string&, const std::string&, const TQVMp3Settings&, const std::function<void(double)>&,
                    const std::atomic<bool>*) {
    throw EQVError("MP3 encoding is not available");
}

} // namespace qv
