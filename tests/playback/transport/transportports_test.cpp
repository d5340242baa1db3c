// The transport on in-process MIDI ports: input from a port's own thread
// reaches recording on the main thread, a port that will not open is
// reported once, Stop releases what the play held on a port.
#include <gtest/gtest.h>

#include "platform/audio/synth.h"
#include "platform/midi/loopback.h"
#include "playback/devices/soundoutput.h"
#include "playback/transport/transporttexts.h"
#include "tests/playback/transport/transportfixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

using namespace qv;
using namespace qvtest::transport;

namespace {

struct PortsFixture {
    TQVLoopbackMidi ports;
    explicit PortsFixture(std::vector<std::string> inputs) : ports({"Synth A", "Synth B"}, std::move(inputs)) {
        SetMidiBackend(&ports);
    }
    ~PortsFixture() { SetMidiBackend(nullptr); }
};

// The play devices over the ports, the first selected: its row 0 on
// "Synth A", row 1 on "Synth B", row 2 on no port (row 0 answers for it);
// the second on "Synth B".
void UsePortRows(TransportFixture& f) {
    f.module->SetRoute(nullptr);
    TQVPlayDevices& playDevices = f.module->PlayDevices();
    TQVPlayDevice* device = playDevices.Add("Synth A");
    device->AppendRow("Synth B", 0);
    device->AppendRow("Gone", 7);
    playDevices.Add("Synth B");
    playDevices.ResolveDevices();
    f.module->SetOutputDevice(0);
}

int VolumePercent(int percent) {
    return TQVPlaybackModule::VolumeMaximum * percent / 100;
}

} // namespace

TEST(TransportPorts, MidiInputFromThePortsThreadIsRecordedOnTheMainThread) {
    PortsFixture p({"Keys"});
    TransportFixture f;
    std::vector<TQVMidiInputMessage> recorded;
    std::vector<std::thread::id> threads;
    f.document->OnRecordInput = [&](const TQVMidiInputMessage& input) {
        recorded.push_back(input);
        threads.push_back(std::this_thread::get_id());
    };
    f.module->ARecordExecute();
    ASSERT_TRUE(f.module->Recording());
    ASSERT_TRUE(f.module->MidiInputOpen());

    std::thread port([&] { p.ports.Feed(0, {0x90, 60, 100}, 12.5); });
    port.join();
    EXPECT_TRUE(recorded.empty()) << "posted, not run on the port's thread";
    f.ProcessEvents();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].Status, 0x90);
    EXPECT_EQ(recorded[0].Key, 60);
    EXPECT_EQ(recorded[0].Velocity, 100);
    EXPECT_EQ(recorded[0].Time, 12.5);
    EXPECT_EQ(threads[0], std::this_thread::get_id());

    // Keys still held at the stop are freed with the recording's lock.
    f.document->FRecordInput.Ready = true;
    f.document->FRecordInput.Records.push_back(TQVRecordInput{.Key = 60});
    f.module->AStopExecute();
    EXPECT_FALSE(f.module->Recording());
    EXPECT_FALSE(f.module->MidiInputOpen());
    EXPECT_TRUE(f.document->FRecordInput.Records.empty());
    EXPECT_FALSE(f.document->FRecordInput.Ready);
}

TEST(TransportPorts, AMissingMidiInputIsReportedOnce) {
    PortsFixture p({});
    TransportFixture f;
    f.module->OpenMidiInput();
    f.module->OpenMidiInput();
    EXPECT_FALSE(f.module->MidiInputOpen());
    EXPECT_EQ(f.messages,
              std::vector<std::string>{MainFormText(mtCaption) + ": " + MainFormText(mtInputOpenFailed)});
}

TEST(TransportPorts, PlayEventsReachThePortOfTheirRowAndAFailedRowFallsBackToRowZero) {
    PortsFixture p({});
    TransportFixture f;
    UsePortRows(f);

    f.module->PlayShort(0x90, 60, 100, 1, 0);
    f.module->PlayShort(0x80, 60, 0, -1, 0);
    f.module->PlayShort(0x91, 61, 90, 2, 0);
    f.module->PlayShort(0x92, 62, 80, 9, 0); // beyond the last row: the last row
    f.module->PlayShort(0xFF, 0x2F, 0, 0, 0);
    const uint8_t meta[] = {0xFF, 0x51, 0x03, 7, 0xA1, 0x20};
    f.module->PlayLong(meta, 6, 0, 0);
    const uint8_t sysex[] = {0xF0, 0x41, 0x10, 0xF7};
    f.module->PlayLong(sysex, 4, 0, 0);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> sent;
    for (const TQVLoopbackMidi::TSent& s : p.ports.Sent()) sent.emplace_back(s.Port, s.Bytes);
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> expected = {
        {"Synth B", {0x90, 60, 100}}, {"Synth A", {0x80, 60, 0}}, {"Synth A", {0x91, 61, 90}},
        {"Synth A", {0x92, 62, 80}},  {"Synth A", {0xF0, 0x41, 0x10, 0xF7}},
    };
    EXPECT_EQ(sent, expected);

    // Switching closes the rows of the old play device; the new one opens
    // on its first message.
    EXPECT_EQ(p.ports.OpenOutputCount(), 2);
    f.module->SetOutputDevice(1);
    EXPECT_EQ(p.ports.OpenOutputCount(), 0);
    p.ports.ClearSent();
    f.module->PlayShort(0x90, 64, 100, 0, 0);
    ASSERT_EQ(p.ports.Sent().size(), 1u);
    EXPECT_EQ(p.ports.Sent()[0].Port, "Synth B");
}

TEST(TransportPorts, StopReleasesThePedalAndAllNotesOnEachChannelThePlayUsedOnAPort) {
    PortsFixture p({});
    TransportFixture f;
    UsePortRows(f);
    using TMessages = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
    const auto releases = [](const std::string& port, std::initializer_list<int> channels) {
        TMessages out;
        for (int c : channels) {
            out.push_back({port, {static_cast<uint8_t>(0xB0 | c), 64, 0}});
            out.push_back({port, {static_cast<uint8_t>(0xB0 | c), 123, 0}});
        }
        return out;
    };
    const auto sentSince = [&](size_t from) {
        TMessages out;
        const auto sent = p.ports.Sent();
        for (size_t i = from; i < sent.size(); ++i)
            out.emplace_back(sent[i].Port, sent[i].Bytes);
        return out;
    };

    // Stop: the pedal held on channel 3, notes on channels 1, 2 (through a
    // row that falls back to row 0's port) and 6, a raw pedal on channel 4
    // through the long road. Each port is released once per channel.
    f.module->APlayExecute();
    ASSERT_TRUE(f.module->Playing());
    f.module->PlayShort(0xB2, 64, 127, -1, 0);
    f.module->PlayShort(0x90, 60, 100, 0, 0);
    f.module->PlayShort(0x95, 62, 90, 1, 0);
    f.module->PlayShort(0x91, 64, 90, 2, 0);
    const uint8_t pedal[] = {0xB3, 64, 127};
    f.module->PlayLong(pedal, 3, -1, 0);
    const size_t before = p.ports.Sent().size();
    f.module->AStopExecute();
    TMessages expected = releases("Synth A", {0, 1, 2, 3});
    for (const auto& message : releases("Synth B", {5}))
        expected.push_back(message);
    EXPECT_EQ(sentSince(before), expected);

    // Pause releases too, only the channels of this play.
    f.module->APlayExecute();
    ASSERT_TRUE(f.module->Playing());
    f.module->PlayShort(0x97, 60, 100, -1, 0);
    const size_t paused = p.ports.Sent().size();
    f.module->APauseExecute();
    EXPECT_EQ(sentSince(paused), releases("Synth A", {7}));

    // Nothing played, nothing released.
    f.module->APlayExecute();
    const size_t idle = p.ports.Sent().size();
    f.module->AStopExecute();
    EXPECT_EQ(sentSince(idle), TMessages{});
}

namespace {

// A synthesiser stream that keeps the events it is sent.
class TEventStream final : public TQVSynthStream {
public:
    void Render(float* stereo, int frames) override { std::fill(stereo, stereo + 2 * frames, 0.0f); }
    int FontInit(const std::string& path) override { return std::filesystem::exists(path) ? 1 : 0; }
    bool SetFonts(const std::vector<TQVSynthFont>&) override { return true; }
    static inline std::vector<std::tuple<int, int, int>> Events;

protected:
    bool DoEvent(int channel, int type, int param) override {
        Events.emplace_back(channel, type, param);
        return true;
    }
};

} // namespace

TEST(TransportPorts, AnOwnDeviceNamesItsInstrumentsPlaysAndReportsOnTheMainThread) {
    PortsFixture p({});
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qv-transport-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Grand Piano.sf2") << "font";
    SetSynthStreamFactory([](int) { return std::make_unique<TEventStream>(); });
    TEventStream::Events.clear();
    {
        TransportFixture f;
        f.module->SetRoute(nullptr);
        TQVDevice* own = f.module->Devices().Add();
        own->Kind = 0;
        own->SetName("Fonts");
        TQVDeviceInstrument* piano = own->AddInstrument();
        piano->SetFileName((folder / "Grand Piano.sf2").string());
        piano->SetProgram(0);
        TQVDeviceInstrument* strings = own->AddInstrument();
        strings->SetFileName((folder / "missing.sf2").string());
        strings->SetProgram(48);
        f.module->PlayDevices().Add("Fonts");
        f.module->PlayDevices().ResolveDevices();
        f.module->SetOutputDevice(0);

        EXPECT_EQ(f.module->GetInstrumentName(0), "Grand Piano");
        EXPECT_EQ(f.module->GetInstrumentName(48), "missing");
        EXPECT_EQ(f.module->GetInstrumentName(1), "Bright Acoustic Piano");
        // The device opened (above) and reported its missing file: shown
        // only once the main thread runs its events.
        EXPECT_TRUE(f.messages.empty());
        f.ProcessEvents();
        ASSERT_EQ(f.messages.size(), 1u);
        EXPECT_NE(f.messages[0].find("missing.sf2"), std::string::npos);

        TEventStream::Events.clear();
        f.module->PlayShort(0x90, 60, 100, 0, 0);
        const uint8_t end[] = {0xFF, 0x2F, 0x00};
        f.module->PlayLong(end, 3, 0, 0);
        EXPECT_EQ(TEventStream::Events,
                  (std::vector<std::tuple<int, int, int>>{{0, TQVSynthStream::evNote, 60 + 100 * 256}}));

        // The volume bar sets the sound output's level for a SoundFont device.
        f.module->TBVolumeChange(VolumePercent(50));
        EXPECT_NEAR(SoundOutput().Volume(), 0.5, 0.001);
        f.module->TBVolumeChange(TQVPlaybackModule::VolumeMaximum);
    }
    SetSynthStreamFactory(nullptr);
    std::filesystem::remove_all(folder);
}
