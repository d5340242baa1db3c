#include "platform/base/exception.h"
#include "platform/midi/loopback.h"
#include "platform/midi/midiports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

using namespace qv;

namespace {

using TBytes = std::vector<uint8_t>;

class MidiPorts : public ::testing::Test {
protected:
    void SetUp() override { SetMidiBackend(&FPorts); }
    void TearDown() override { SetMidiBackend(nullptr); }

    std::vector<TBytes> SentTo(const std::string& port) const {
        std::vector<TBytes> result;
        for (const auto& sent : FPorts.Sent())
            if (sent.Port == port) result.push_back(sent.Bytes);
        return result;
    }

    TQVLoopbackMidi FPorts{{"Synth:Out", "Keys:Out"}, {"Keys:In"}};
};

} // namespace

TEST(MidiPortNames, ClientAndPortNumbersAreStripped) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
        {"FLUID Synth (1234):Synth input port (1234:0) 128:0", "FLUID Synth (1234):Synth input port (1234:0)"},
        {"USB Keys:USB Keys MIDI 1 20:1", "USB Keys:USB Keys MIDI 1"},
        // Nothing that is not a client:port pair at the end is taken away.
        {"Port 7", "Port 7"},
        {"Port 14:", "Port 14:"},
        {"Port :0", "Port :0"},
        {"Port 1a:0", "Port 1a:0"},
        {"14:0", "14:0"},
        {"", ""},
    };
    for (const auto& [name, product] : cases) EXPECT_EQ(PortProductName(name), product) << name;
}

TEST_F(MidiPorts, ShortMessagesTakeTheirLengthAndMetaEventsNeverReachThePort) {
    TQVMidiOutput output;
    EXPECT_EQ(output.RefreshPortCount(), 2);
    output.SetDeviceID(1);
    EXPECT_EQ(output.ProductName(), "Keys:Out");
    // Nothing goes out before the port is open.
    output.PutShort(0x90, 60, 100);
    ASSERT_TRUE(output.Open());
    EXPECT_EQ(output.Error(), 0);

    const std::vector<std::tuple<uint8_t, uint8_t, uint8_t, TBytes>> cases = {
        {0x90, 60, 100, {0x90, 60, 100}}, // note on
        {0x83, 60, 64, {0x83, 60, 64}},   // note off
        {0xB2, 7, 90, {0xB2, 7, 90}},     // controller
        {0xE0, 0, 64, {0xE0, 0, 64}},     // pitch bend
        {0xC5, 19, 0, {0xC5, 19}},        // program change
        {0xD1, 40, 0, {0xD1, 40}},        // channel pressure
        {0xF8, 0, 0, {0xF8}},             // clock
        {0xFF, 0x2F, 0, {}},              // end of track: a reset on the wire
        {0xFF, 0x51, 3, {}},              // tempo meta event
        {0xF0, 1, 2, {}},                 // system exclusive needs a long message
        {0x40, 1, 2, {}},                 // a data byte is no status
    };
    for (const auto& [status, data1, data2, wire] : cases) {
        FPorts.ClearSent();
        output.PutShort(status, data1, data2);
        const auto sent = SentTo("Keys:Out");
        if (wire.empty())
            EXPECT_TRUE(sent.empty()) << int(status);
        else
            EXPECT_EQ(sent, std::vector<TBytes>{wire}) << int(status);
    }
    EXPECT_TRUE(SentTo("Synth:Out").empty());
}

TEST_F(MidiPorts, LongMessagesGoOutWholeUnlessTheyBeginWithAMetaEvent) {
    TQVMidiOutput output;
    output.RefreshPortCount();
    output.SetDeviceID(0);
    ASSERT_TRUE(output.Open());
    const TBytes sysex = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const TBytes twoNotes = {0x90, 60, 100, 64, 100};
    const TBytes meta = {0xFF, 0x2F, 0x00};
    output.PutLong(sysex.data(), sysex.size());
    output.PutLong(meta.data(), meta.size());
    output.PutLong(twoNotes.data(), twoNotes.size());
    output.PutLong(sysex.data(), 0);
    EXPECT_EQ(SentTo("Synth:Out"), (std::vector<TBytes>{sysex, twoNotes}));

    output.Close();
    output.PutLong(sysex.data(), sysex.size());
    EXPECT_EQ(SentTo("Synth:Out").size(), 2u);
    EXPECT_EQ(FPorts.OpenOutputCount(), 0);
}

TEST_F(MidiPorts, ChoosingAndOpeningPortsThatAreNotThere) {
    TQVMidiOutput output;
    output.RefreshPortCount();
    output.SetDeviceID(1);
    // No such port: an error, and the name stays the one chosen before.
    for (int id : {-1, 2, 1000}) {
        EXPECT_THROW(output.SetDeviceID(id), EQVError) << id;
        EXPECT_EQ(output.ProductName(), "Keys:Out");
        EXPECT_EQ(output.DeviceID(), 1);
    }
    // A port that refuses to open.
    FPorts.SetOutputFails(1, true);
    EXPECT_FALSE(output.Open());
    EXPECT_NE(output.Error(), 0);
    EXPECT_FALSE(output.IsOpen());
    FPorts.SetOutputFails(1, false);
    EXPECT_TRUE(output.Open());
    EXPECT_EQ(output.Error(), 0);
    // Another port chosen while open: the open one is let go.
    output.SetDeviceID(0);
    EXPECT_FALSE(output.IsOpen());
    EXPECT_EQ(FPorts.OpenOutputCount(), 0);
    // A port that went away after it was chosen.
    FPorts.SetOutputs({});
    EXPECT_FALSE(output.Open());
    EXPECT_EQ(output.RefreshPortCount(), 0);
}

TEST_F(MidiPorts, InputPassesStartedMessagesWithoutClockAndActiveSensing) {
    struct TReceived {
        uint8_t Status, Data1, Data2;
        double Time;
    };
    std::vector<TReceived> received;
    TQVMidiInput input;
    input.OnMidiInput = [&](uint8_t status, uint8_t data1, uint8_t data2, double timeMs) {
        received.push_back({status, data1, data2, timeMs});
    };
    ASSERT_TRUE(input.Open());
    // Opened but not started: nothing arrives.
    FPorts.Feed(0, {0x90, 60, 100}, 1.0);
    EXPECT_TRUE(received.empty());

    input.Start();
    FPorts.Feed(0, {0x90, 60, 100}, 10.0);
    FPorts.Feed(0, {0xF8}, 11.0);
    FPorts.Feed(0, {0xFE}, 12.0);
    FPorts.Feed(0, {0xC3, 5}, 13.5);
    FPorts.Feed(0, {0xF0, 0x7E, 0xF7}, 14.0);
    FPorts.Feed(0, {}, 15.0);
    FPorts.Feed(0, {0x80, 60, 0}, 20.25);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].Status, 0x90);
    EXPECT_EQ(received[0].Data1, 60);
    EXPECT_EQ(received[0].Data2, 100);
    EXPECT_EQ(received[0].Time, 10.0);
    EXPECT_EQ(received[1].Status, 0xC3);
    EXPECT_EQ(received[1].Data1, 5);
    EXPECT_EQ(received[1].Data2, 0);
    EXPECT_EQ(received[2].Status, 0x80);
    EXPECT_EQ(received[2].Time, 20.25);

    // Closed: nothing more, and opening again needs a new start.
    input.Close();
    FPorts.Feed(0, {0x90, 61, 100}, 30.0);
    ASSERT_TRUE(input.Open());
    FPorts.Feed(0, {0x90, 62, 100}, 31.0);
    EXPECT_EQ(received.size(), 3u);

    TQVMidiInput missing;
    missing.DeviceID = 1;
    EXPECT_FALSE(missing.Open());
    missing.Start();
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(input.OpenError(), "");
}

// A failed opening says which port and why.
TEST_F(MidiPorts, AnInputThatDoesNotOpenSaysWhichAndWhy) {
    struct TCase {
        std::vector<std::string> Inputs;
        int DeviceID;
        std::string Error;
    };
    const TCase cases[] = {
        {{}, 0, "No MIDI input port is connected to this computer."},
        {{"Keys:In"}, 2, "The chosen input 3 is not there (1 port connected)."},
        {{"Keys:In", "Pads:In"}, -1, "The chosen input 0 is not there (2 ports connected)."},
    };
    for (const TCase& c : cases) {
        TQVLoopbackMidi ports({}, c.Inputs);
        SetMidiBackend(&ports);
        TQVMidiInput input;
        input.DeviceID = c.DeviceID;
        EXPECT_FALSE(input.Open());
        EXPECT_EQ(input.OpenError(), c.Error);
        SetMidiBackend(&FPorts);
    }
}

// The sequencer backend on a machine without a sequencer has no ports and
// raises nothing, whether the device is missing or RtMidi fails to reach it.
TEST(RtMidiPorts, WithoutASequencerThereAreNoPorts) {
    const bool noSequencer = !std::filesystem::exists("/dev/snd/seq");
    std::vector<std::string> devices = {"/nonexistent/snd/seq"};
    // Present but no sequencer: RtMidi is asked, and fails.
    if (noSequencer) devices.push_back("/dev/null");
    for (const std::string& device : devices) {
        std::unique_ptr<TQVMidiBackend> backend;
        ASSERT_NO_THROW(backend = MakeRtMidiBackend(device)) << device;
        EXPECT_TRUE(backend->OutputNames().empty()) << device;
        EXPECT_TRUE(backend->InputNames().empty()) << device;
        EXPECT_EQ(backend->OpenOutput(0), nullptr) << device;
        EXPECT_EQ(backend->OpenInput(0, [](const std::vector<uint8_t>&, double) {}), nullptr) << device;
    }
    if (!noSequencer) return;
    // The program's own backend on such a machine.
    SetMidiBackend(nullptr);
    TQVMidiOutput output;
    EXPECT_EQ(output.RefreshPortCount(), 0);
    EXPECT_THROW(output.SetDeviceID(0), EQVError);
    EXPECT_FALSE(output.Open());
    TQVMidiInput input;
    EXPECT_FALSE(input.Open());
}
