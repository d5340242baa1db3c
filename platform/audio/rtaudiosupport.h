// What the output and capture hosts share of RtAudio: choosing the library's
// API, listing its devices, and opening, starting and closing one stream.
// Every failure of the library is caught here.
#pragma once

#include <RtAudio.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

enum class TQVRtDirection { Output, Input };

// A device of the library: its id and its name.
using TQVRtDevice = std::pair<unsigned int, std::string>;

// The first compiled API (JACK, PulseAudio, ALSA; never the dummy) with a
// device of the direction that has at least `channels` channels; nil when
// none has one. Each API is made for itself so that its warnings can be
// turned off before it probes; ALSA's own messages go nowhere.
std::unique_ptr<RtAudio> OpenRtAudioLibrary(TQVRtDirection direction, unsigned int channels);

// The devices of the direction with at least `channels` channels, in the
// library's order; a device that cannot be probed is not listed.
std::vector<TQVRtDevice> RtAudioDevices(RtAudio& audio, TQVRtDirection direction, unsigned int channels);

// Device n (1..count) of the list; any other index gives the library's
// default device of the direction when it is listed, else the first. False
// when the list is empty.
bool ChooseRtAudioDevice(RtAudio& audio, const std::vector<TQVRtDevice>& devices, TQVRtDirection direction,
                         int device, TQVRtDevice& chosen);

// Opens and starts a stream; gives the library's reason when it does not run
// (or `fallbackError` when it gave none), with the stream closed again.
// Errors of a running stream's own thread are dropped: the stream stops.
std::string StartRtAudioStream(RtAudio& audio, RtAudio::StreamParameters* output, RtAudio::StreamParameters* input,
                               RtAudioFormat format, unsigned int sampleRate, unsigned int& frames,
                               RtAudioCallback callback, void* user, const std::string& streamName,
                               const std::string& fallbackError);

// Stops and closes the stream, if any.
void CloseRtAudioStream(RtAudio* audio);
bool RtAudioStreamRunning(RtAudio* audio);

} // namespace qv
