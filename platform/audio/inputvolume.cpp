/*
 * Finds one capture control on an ALSA card and translates between its own range and the 0..65535
 * scale. The constructor opens the mixer and picks the control once; Read and Write then work on
 * that element, and the destructor closes the mixer. A non-null Element means that the mixer is
 * open and the range is known, which is what the methods test.
 */
#include "platform/audio/inputvolume.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstring>

namespace qv {

long ScaleToControl(int value, long minimum, long maximum) {
    value = std::clamp(value, 0, TQVInputVolume::Maximum);
    if (maximum <= minimum) return minimum;
    // The wide type keeps the product from overflowing where long has 32 bits. Adding half the
    // divisor rounds to the nearest step: on a range of 0..31, 32768 gives step 16, and
    // ScaleFromControl turns 16 into 33825.
    const long long span = static_cast<long long>(maximum) - minimum;
    return minimum + static_cast<long>((span * value + TQVInputVolume::Maximum / 2) / TQVInputVolume::Maximum);
}

int ScaleFromControl(long value, long minimum, long maximum) {
    if (maximum <= minimum) return 0;
    value = std::clamp(value, minimum, maximum);
    const long long span = static_cast<long long>(maximum) - minimum;
    return static_cast<int>(((static_cast<long long>(value) - minimum) * TQVInputVolume::Maximum + span / 2) / span);
}

struct TQVAlsaInputVolume::TImpl {
    std::string Card;
    snd_mixer_t* Mixer = nullptr;
    snd_mixer_elem_t* Element = nullptr; // owned by the mixer
    long Minimum = 0;
    long Maximum = 0;

    void Open() {
        if (Card.empty()) return;
        if (snd_mixer_open(&Mixer, 0) < 0) {
            Mixer = nullptr;
            return;
        }
        // The order matters: loading builds the simple elements through the class registered just
        // before.
        if (snd_mixer_attach(Mixer, Card.c_str()) < 0 || snd_mixer_selem_register(Mixer, nullptr, nullptr) < 0 ||
            snd_mixer_load(Mixer) < 0) {
            Close();
            return;
        }
        snd_mixer_elem_t* first = nullptr;
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(Mixer); e; e = snd_mixer_elem_next(e)) {
            if (!snd_mixer_selem_is_active(e) || !snd_mixer_selem_has_capture_volume(e)) continue;
            // Kept as the fallback while the search goes on for a control named "Capture".
            if (!first) first = e;
            if (std::strcmp(snd_mixer_selem_get_name(e), "Capture") == 0) {
                first = e;
                break;
            }
        }
        if (!first || snd_mixer_selem_get_capture_volume_range(first, &Minimum, &Maximum) < 0) {
            Close();
            return;
        }
        Element = first;
    }

    void Close() {
        // Closing frees the elements too, so Element must not outlive the mixer.
        if (Mixer) snd_mixer_close(Mixer);
        Mixer = nullptr;
        Element = nullptr;
    }
};

TQVAlsaInputVolume::TQVAlsaInputVolume(std::string card) : FImpl(std::make_unique<TImpl>()) {
    FImpl->Card = std::move(card);
    FImpl->Open();
}

TQVAlsaInputVolume::~TQVAlsaInputVolume() { FImpl->Close(); }

bool TQVAlsaInputVolume::Available() { return FImpl->Element != nullptr; }

int TQVAlsaInputVolume::Read() {
    if (!FImpl->Element) return -1;
    // Takes in pending changes, such as those made by another program; without it the mixer could
    // report an outdated value.
    snd_mixer_handle_events(FImpl->Mixer);
    long value = 0;
    snd_mixer_selem_channel_id_t channel = SND_MIXER_SCHN_FRONT_LEFT;
    if (!snd_mixer_selem_has_capture_channel(FImpl->Element, channel)) channel = SND_MIXER_SCHN_MONO;
    if (snd_mixer_selem_get_capture_volume(FImpl->Element, channel, &value) < 0) return -1;
    return ScaleFromControl(value, FImpl->Minimum, FImpl->Maximum);
}

bool TQVAlsaInputVolume::Write(int value) {
    if (!FImpl->Element) return false;
    return snd_mixer_selem_set_capture_volume_all(FImpl->Element,
                                                  ScaleToControl(value, FImpl->Minimum, FImpl->Maximum)) >= 0;
}

} // namespace qv
