// The sound output of the program: one stereo stream at 44100 Hz on the
// chosen audio device (the setting Music\SoundOutput, 0 the default device),
// into which the open SoundFont devices and the clips of sound items are
// mixed. Without a host the mix is only made when Render is called (tests,
// a machine without a sound card).
//
// AddSource, RemoveSource, StartClip and StopClip may be called from any
// thread (the play thread, the main thread) while the host's thread renders.
#pragma once

#include "platform/audio/audiosource.h"
#include "platform/audio/clipplayer.h"

#include <memory>
#include <string>

namespace qv {

class TQVAudioHost;

class TQVSoundOutput final : public TQVClipPlayer {
public:
    static constexpr int SampleRate = 44100;
    // The frames the host is asked to render per callback (about 12 ms).
    static constexpr int BlockFrames = 512;

    TQVSoundOutput();
    ~TQVSoundOutput() override;
    TQVSoundOutput(const TQVSoundOutput&) = delete;
    TQVSoundOutput& operator=(const TQVSoundOutput&) = delete;

    // The host the mix goes to; nil: none (the mix is pulled with Render).
    // The output device opens when the first source or clip starts and stays
    // open until Close. A device open on the old host is closed and opened on
    // the new one. The host must outlive its use here: set nil before freeing it.
    void SetHost(TQVAudioHost* host);
    TQVAudioHost* Host() const;
    // The output device by the host's index (0 the default); an open output
    // moves to it.
    void SetDevice(int index);
    void Close();
    // Opens the output device now when it is not open. True when the mix
    // reaches the device (or nobody but the caller pulls it: no host);
    // otherwise `error` says which device could not be opened and why. A
    // failure is kept (each try probes the machine's audio system) until
    // RetryOpen, a device or host chosen, or Close.
    bool OpenOutput(std::string& error);
    // The next OpenOutput tries the device again (the user asked to play).
    void RetryOpen();
    // The device opened and then stopped taking the stream by itself (it
    // vanished, its server went away): true with the reason in `error`. A
    // device closed on purpose or never opened is not lost.
    bool Lost(std::string& error);
    // The name of the chosen device on the host ("the default output" for 0).
    std::string DeviceName();

    // A source joins the mix (a SoundFont device that opens) and leaves it;
    // RemoveSource returns once the audio thread no longer reads it.
    void AddSource(TQVAudioSource* source);
    void RemoveSource(TQVAudioSource* source);

    void StartClip(const void* key, const TQVAudioClip& clip, double fromSeconds, double gain) override;
    void StopClip(const void* key) override;
    void StopAllClips();

    // The output level 0..1 applied to the whole mix.
    void SetVolume(double level);
    double Volume() const;

    // Writes the next frames of the mix (interleaved stereo floats); called
    // by the host's callback, or by whoever pulls the output.
    void Render(float* stereo, int frames);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// The program's sound output.
TQVSoundOutput& SoundOutput();

} // namespace qv
