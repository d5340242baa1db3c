// A look-ahead peak limiter for interleaved stereo floats: what comes out
// never exceeds the ceiling, and what stays under it passes unchanged. The
// gain falls ahead of a peak over the look-ahead time (so it never jumps) and
// comes back over the release time. The sound comes out `Latency()` frames
// late: feed that many frames first and drop what comes out for them to keep
// the output in time with the input.
#pragma once

#include <vector>

namespace qv {

class TQVPeakLimiter {
public:
    // `ceiling` is the largest magnitude let out (linear, above 0, at most 1).
    TQVPeakLimiter(int sampleRate, float ceiling, double lookAheadSeconds = 0.005,
                   double releaseSeconds = 0.15);

    int Latency() const { return FLength - 1; }
    float Ceiling() const { return FCeiling; }
    // Limits `frames` frames of `in` into `out` (the two may be the same).
    void Process(const float* in, float* out, int frames);
    // The smallest gain applied since the start (1: the limiter never acted).
    float LeastGain() const { return FLeastGain; }

private:
    float FCeiling;
    int FLength;     // the look-ahead window, in frames
    double FRelease; // per frame: how much of the way back to 1 the gain goes
    // The delay line of the sound (stereo), written at FAt.
    std::vector<float> FDelay;
    int FAt = 0;
    long long FFrame = 0; // frames taken in so far
    // The least wanted gain of the last FLength frames: a ring of candidates
    // (frame, gain) with rising gains, the oldest first.
    std::vector<long long> FMinFrame;
    std::vector<float> FMinGain;
    int FMinFirst = 0;
    int FMinCount = 0;
    // The released gain, and the mean of its last FLength values.
    double FReleased = 1;
    std::vector<double> FWindow;
    double FWindowSum = 0;
    float FLeastGain = 1;
};

} // namespace qv
