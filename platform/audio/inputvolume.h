// The capture volume of the card behind an input: the ALSA simple mixer's
// capture control, one value for all channels, given as 0..65535.
#pragma once

#include <memory>
#include <string>

namespace qv {

class TQVInputVolume {
public:
    static constexpr int Maximum = 65535;
    virtual ~TQVInputVolume() = default;
    // Whether the input has a capture volume to read and set.
    virtual bool Available() = 0;
    // The volume, 0..65535; -1 when it cannot be read.
    virtual int Read() = 0;
    // Sets every channel to the volume (clamped to 0..65535); false when the
    // mixer refuses it.
    virtual bool Write(int value) = 0;
};

// The first capture volume control of the card's simple mixer ("Capture"
// when it has one). A card that cannot be opened, or has no capture volume,
// is not available. `card` is an ALSA control name ("hw:0", "hw:PCH").
class TQVAlsaInputVolume final : public TQVInputVolume {
public:
    explicit TQVAlsaInputVolume(std::string card);
    ~TQVAlsaInputVolume() override;
    TQVAlsaInputVolume(const TQVAlsaInputVolume&) = delete;
    TQVAlsaInputVolume& operator=(const TQVAlsaInputVolume&) = delete;

    bool Available() override;
    int Read() override;
    bool Write(int value) override;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// Maps 0..65535 onto a control's range and back, rounding to the nearest step.
long ScaleToControl(int value, long minimum, long maximum);
int ScaleFromControl(long value, long minimum, long maximum);

} // namespace qv
