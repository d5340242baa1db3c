// The gain a frame needs is ceiling / peak (1 under the ceiling). Its least
// value over the look-ahead window, released slowly upwards and then averaged
// over the same window, is at every frame at most the gain that the frame
// leaving the delay line (the oldest of the window) needs: each averaged value
// covers that frame, so the output stays under the ceiling.
#include "platform/audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace qv {

TQVPeakLimiter::TQVPeakLimiter(int sampleRate, float ceiling, double lookAheadSeconds, double releaseSeconds)
    : FCeiling(ceiling > 0 && ceiling <= 1 ? ceiling : 1) {
    const int rate = std::max(sampleRate, 1);
    FLength = std::max(1, static_cast<int>(std::lround(lookAheadSeconds * rate)) + 1);
    FRelease = releaseSeconds > 0 ? 1 - std::exp(-1.0 / (releaseSeconds * rate)) : 1;
    FDelay.assign(static_cast<size_t>(FLength) * 2, 0.0f);
    FMinFrame.assign(static_cast<size_t>(FLength), 0);
    FMinGain.assign(static_cast<size_t>(FLength), 1.0f);
    FWindow.assign(static_cast<size_t>(FLength), 1.0);
    FWindowSum = FLength;
}

void TQVPeakLimiter::Process(const float* in, float* out, int frames) {
    for (int i = 0; i < frames; ++i) {
        float left = in[2 * i], right = in[2 * i + 1];
        // A NaN or an infinity from the synthesiser becomes silence.
        if (!std::isfinite(left)) left = 0;
        if (!std::isfinite(right)) right = 0;
        const float peak = std::max(std::fabs(left), std::fabs(right));
        const float wanted = peak > FCeiling ? FCeiling / peak : 1.0f;

        // The least wanted gain of the window: candidates not less than the
        // new one can never be the least again.
        while (FMinCount > 0 &&
               FMinGain[static_cast<size_t>((FMinFirst + FMinCount - 1) % FLength)] >= wanted)
            --FMinCount;
        const size_t back = static_cast<size_t>((FMinFirst + FMinCount) % FLength);
        FMinFrame[back] = FFrame;
        FMinGain[back] = wanted;
        ++FMinCount;
        if (FMinFrame[static_cast<size_t>(FMinFirst)] <= FFrame - FLength) {
            FMinFirst = (FMinFirst + 1) % FLength;
            --FMinCount;
        }
        const double least = FMinGain[static_cast<size_t>(FMinFirst)];

        // Down at once, back up slowly; then the mean over the window.
        FReleased = std::min(least, FReleased + (1 - FReleased) * FRelease);
        const size_t slot = static_cast<size_t>(FFrame % FLength);
        FWindowSum += FReleased - FWindow[slot];
        FWindow[slot] = FReleased;
        // The running sum gathers rounding errors: summed afresh once a window.
        if (slot == 0) {
            FWindowSum = 0;
            for (double g : FWindow)
                FWindowSum += g;
        }
        const float gain = static_cast<float>(std::min(1.0, FWindowSum / FLength));
        FLeastGain = std::min(FLeastGain, gain);

        // The frame leaving the delay line is the oldest of the window
        // (with a window of one frame, the frame just taken in).
        FDelay[static_cast<size_t>(FAt) * 2] = left;
        FDelay[static_cast<size_t>(FAt) * 2 + 1] = right;
        FAt = (FAt + 1) % FLength;
        const size_t oldest = static_cast<size_t>(FAt) * 2;
        out[2 * i] = std::clamp(FDelay[oldest] * gain, -FCeiling, FCeiling);
        out[2 * i + 1] = std::clamp(FDelay[oldest + 1] * gain, -FCeiling, FCeiling);
        ++FFrame;
    }
}

} // namespace qv
