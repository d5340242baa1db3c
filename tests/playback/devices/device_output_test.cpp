// Opening, closing and feeding own devices: SoundFont devices on a recording
// synthesiser stream, plug-in devices on recording hooks.
#include <gtest/gtest.h>

#include "platform/audio/audiohost.h"
#include "platform/audio/synth.h"
#include "platform/base/formattext.h"
#include "playback/devices/device.h"
#include "playback/devices/devicehooks.h"
#include "playback/devices/soundoutput.h"
#include "playback/transport/transporttexts.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace qv;
namespace fs = std::filesystem;

using TEvent = std::tuple<int, int, int>; // channel, type, parameter
using TEvents = std::vector<TEvent>;

// A stream that keeps what the device asks of it. Fonts "load" when the file
// exists and is not named fail*.
class TRecordingStream final : public TQVSynthStream {
public:
    // Counts the streams now in existence. It is static because the device makes and frees its
    // streams through the factory, so a test has no other way to see that the old one is gone.
    static inline int Alive = 0;
    // Static as well, because the stream is made inside OpenDevice, where a test cannot reach it
    // before SetFonts is called. SetUp puts it back to false so that one test does not affect the
    // next.
    static inline bool FailSetFonts = false;
    TRecordingStream() { ++Alive; }
    ~TRecordingStream() override { --Alive; }

    void Render(float* stereo, int frames) override { std::fill(stereo, stereo + 2 * frames, 0.0f); }
    // The path is kept before the file is looked at, so fonts that fail are recorded too and use
    // up a number. The first call gives 101 and the second 102, even if the first returned 0,
    // which stands for a font that did not load.
    int FontInit(const std::string& path) override {
        FontPaths.push_back(path);
        if (!fs::exists(path) || fs::path(path).filename().string().rfind("fail", 0) == 0) return 0;
        return 100 + static_cast<int>(FontPaths.size());
    }
    // The list is kept even when the call is made to fail, so a test can still see what the device
    // asked for.
    bool SetFonts(const std::vector<TQVSynthFont>& fonts) override {
        Fonts = fonts;
        return !FailSetFonts;
    }

    std::vector<std::string> FontPaths;
    std::vector<TQVSynthFont> Fonts;
    TEvents Events;

protected:
    // Receives what the base class passes on from Event, including events the base class adds
    // itself. One call to Event can therefore leave two entries here, as the drum channel does for
    // a program change.
    bool DoEvent(int channel, int type, int param) override {
        Events.emplace_back(channel, type, param);
        return true;
    }
};

// Gives each test a program folder of its own with a few font files, and puts recorders in place
// of the message handler and the stream factory. Those three settings outlive the test unless
// TearDown undoes them.
class DeviceOutput : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test processes that run at the same time out of each other's
        // folder.
        FFolder = fs::temp_directory_path() / ("qv-device-output-" + std::to_string(::getpid()));
        fs::create_directories(FFolder / "Fonts");
        // Only the existence of these files matters, since FontInit does not read them. "fail.sf2"
        // has to exist so that a font that is there but does not load can be told from one that is
        // missing.
        for (const char* name : {"piano.sf2", "drums.sf2", "Fonts/strings.sf2", "fail.sf2"})
            std::ofstream(FFolder / name) << "font";
        SetDeviceProgramFolder(FFolder.string());
        SetDeviceMessageHandler([this](const std::string& caption, const std::string& text) {
            Messages.push_back(caption + "|" + text);
        });
        // The rate is noted before the NoStream check, so refused requests are counted too. Last
        // does not own the stream: it is valid only as long as the device keeps what the factory
        // returned.
        SetSynthStreamFactory([this](int rate) -> std::unique_ptr<TQVSynthStream> {
            Rates.push_back(rate);
            if (NoStream) return nullptr;
            auto stream = std::make_unique<TRecordingStream>();
            Last = stream.get();
            return stream;
        });
        TRecordingStream::FailSetFonts = false;
    }
    // The handler and the factory both capture this fixture, so they must be removed before it is
    // destroyed. A later message or open would otherwise write into a dead object.
    void TearDown() override {
        SetSynthStreamFactory(nullptr);
        SetDeviceMessageHandler(nullptr);
        SetDeviceProgramFolder("");
        fs::remove_all(FFolder);
    }
    std::string Path(const std::string& name) const { return (FFolder / name).string(); }
    // The cast holds only for streams made by the fixture's factory, and the result is
    // dereferenced unchecked. Call it only after OpenDevice has succeeded.
    TRecordingStream& Stream(TQVDevice& device) { return *static_cast<TRecordingStream*>(device.Stream()); }

    fs::path FFolder;
    std::vector<std::string> Messages;
    std::vector<int> Rates;
    bool NoStream = false;
    TRecordingStream* Last = nullptr;
};

// The piano and the drums set no program and reach the stream with Preset -1, a font for every
// preset. The strings name program 48 and so are not a second or third whole font.
TEST_F(DeviceOutput, TwoWholeFontsMakeChannelTenADrumChannel) {
    TQVDevice device;
    device.AddInstrument()->SetFileName(Path("piano.sf2"));
    TQVDeviceInstrument* drums = device.AddInstrument();
    drums->SetFileName("drums.sf2"); // relative: in the program folder
    drums->SetBank(3);
    TQVDeviceInstrument* strings = device.AddInstrument();
    strings->SetFileName("Fonts/strings.sf2");
    strings->SetProgram(48);
    strings->SetBank(1);

    ASSERT_TRUE(device.OpenDevice());
    // One entry means that opening asked for exactly one stream, at the rate of the sound output.
    EXPECT_EQ(Rates, std::vector<int>{TQVSoundOutput::SampleRate});
    TRecordingStream& stream = Stream(device);
    EXPECT_EQ(stream.FontPaths,
              (std::vector<std::string>{Path("piano.sf2"), Path("drums.sf2"), Path("Fonts/strings.sf2")}));
    ASSERT_EQ(stream.Fonts.size(), 3u);
    // The numbers follow from the order of the FontInit calls: 101 for the piano, 102 for the
    // drums. Fonts therefore keep the order of the instruments.
    EXPECT_EQ(stream.Fonts[0].Font, 101);
    EXPECT_EQ(stream.Fonts[0].Preset, -1);
    EXPECT_EQ(stream.Fonts[1].Font, 102);
    EXPECT_EQ(stream.Fonts[1].Bank, 3);
    EXPECT_EQ(stream.Fonts[2].Preset, 48);
    EXPECT_EQ(stream.Fonts[2].Bank, 1);
    EXPECT_TRUE(device.DrumChannel);
    // Channels count from 0 here, so 9 is channel 10. This is the only event that opening sends.
    EXPECT_EQ(stream.Events, (TEvents{{9, TQVSynthStream::evDrums, 1}}));
    EXPECT_TRUE(Messages.empty());

    // Without a font for every preset channel 10 stays melodic.
    TQVDevice single;
    single.AddInstrument()->SetFileName(Path("piano.sf2"));
    single.GetInstrument(0)->SetProgram(0);
    ASSERT_TRUE(single.OpenDevice());
    EXPECT_FALSE(single.DrumChannel);
    EXPECT_TRUE(Stream(single).Events.empty());
}

// Fonts that are missing are told with their files; a device of which no
// font loads does not open, and why (the files it looked for) is its open
// error for the caller to say once, not a message besides.
TEST_F(DeviceOutput, FontsThatDoNotLoadAreReported) {
    struct Case {
        std::vector<std::string> files;
        bool opens;
        std::vector<std::string> messages;
        std::string error;
    };
    const std::string caption = MainFormText(mtCaption) + "|";
    // Several missing files go into one text, separated by line breaks, so the caller passes them
    // already joined.
    const auto missing = [&](const std::string& files) { return FormatText(MainFormText(mtMissingFonts), {files}); };
    const std::string none = MainFormText(mtNoFontLoaded);
    // One font that loads is enough to open: in the second case the piano does, and the two
    // missing files share a single message in the order of the instruments. When nothing loads,
    // the same text moves to the error instead and no message is sent.
    const Case cases[] = {
        {{"gone.sf2"}, false, {}, missing("gone.sf2") + ". " + none},
        {{"gone.sf2", "piano.sf2", "/nowhere/else.sf2"}, true, {caption + missing("gone.sf2\n/nowhere/else.sf2")}, ""},
        {{"fail.sf2"}, false, {}, none}, // there, but it does not load
        {{}, false, {}, none},
    };
    for (const Case& c : cases) {
        Messages.clear();
        TQVDevice device;
        for (const std::string& file : c.files) device.AddInstrument()->SetFileName(file);
        EXPECT_EQ(device.OpenDevice(), c.opens);
        EXPECT_EQ(Messages, c.messages);
        EXPECT_EQ(device.OpenError(), c.error);
        EXPECT_EQ(device.Stream() != nullptr, c.opens);
        // What the device list shows as missing.
        std::vector<std::string> gone;
        // Picks the expected files by name. "fail.sf2" is left out on purpose: it exists, so it
        // does not count as missing although it does not load.
        for (const std::string& file : c.files)
            if (file.find("gone") != std::string::npos || file.find("nowhere") != std::string::npos) gone.push_back(file);
        EXPECT_EQ(device.MissingFontFiles(), gone);
    }

    Messages.clear();
    // A stream that refuses the font list does not keep the device from opening. The user is only
    // told, with the bare text "Error" after the caption.
    TRecordingStream::FailSetFonts = true;
    TQVDevice device;
    device.AddInstrument()->SetFileName("piano.sf2");
    EXPECT_TRUE(device.OpenDevice());
    EXPECT_EQ(Messages, std::vector<std::string>{caption + "Error"});
}

// A machine whose audio output does not open.
class TNoCardHost final : public TQVAudioHost {
public:
    std::vector<std::string> OutputDevices() override { return {}; }
    bool Open(int, int, TQVAudioCallback) override { return false; }
    void Close() override {}
    bool IsOpen() const override { return false; }
    std::string LastError() const override { return "no sound card"; }
};

// A SoundFont device that cannot reach the audio output does not open: its
// stream leaves the mix and the error names the output and the reason.
TEST_F(DeviceOutput, ADeviceWithoutAnAudioOutputDoesNotOpen) {
    TNoCardHost host;
    // The sound output is shared by all devices and now holds a pointer to a local object. It must
    // be given back before the test returns, and no ASSERT may leave the test in between.
    SoundOutput().SetHost(&host);
    TQVDevice device;
    device.AddInstrument()->SetFileName("piano.sf2");
    EXPECT_FALSE(device.OpenDevice());
    // The reason at the end is the text of the host's LastError.
    EXPECT_EQ(device.OpenError(), "The audio output \"the default output\" cannot be opened: no sound card.");
    EXPECT_EQ(device.Stream(), nullptr);
    EXPECT_TRUE(Messages.empty());
    SoundOutput().SetHost(nullptr);
    // The same device opens once the host is gone, so a failed open leaves nothing behind that
    // blocks the next, and its error text is cleared.
    EXPECT_TRUE(device.OpenDevice());
    EXPECT_TRUE(device.OpenError().empty());
}

TEST_F(DeviceOutput, OpeningMakesANewStreamAndFreesTheOldOne) {
    // Later counts are compared with this value rather than with 0, so the test depends only on
    // the streams made here.
    const int before = TRecordingStream::Alive;
    {
        TQVDevice device;
        device.AddInstrument()->SetFileName("piano.sf2");
        ASSERT_TRUE(device.OpenDevice());
        TQVSynthStream* first = device.Stream();
        device.CloseDevice();
        EXPECT_EQ(device.Stream(), first); // kept until the next open
        ASSERT_TRUE(device.OpenDevice());
        // Compared with Last and not with the first stream: that one has been freed by now, and a
        // new stream could be given the same address.
        EXPECT_EQ(device.Stream(), Last);
        EXPECT_EQ(TRecordingStream::Alive, before + 1);
        EXPECT_EQ(Stream(device).FontPaths.size(), 1u); // fonts loaded again
    }
    EXPECT_EQ(TRecordingStream::Alive, before);

    // Without a stream, or of another kind, a device does not open.
    NoStream = true;
    TQVDevice device;
    EXPECT_FALSE(device.OpenDevice());
    EXPECT_EQ(device.Stream(), nullptr);
    NoStream = false;
    // The factory gives streams again, so it is the kind alone that stops the device from opening.
    device.Kind = 2;
    EXPECT_FALSE(device.OpenDevice());
    // A plug-in device without a plug-in host.
    device.Kind = 1;
    EXPECT_FALSE(device.OpenDevice());
}

TEST_F(DeviceOutput, ShortMessagesBecomeStreamEvents) {
    struct Case {
        uint8_t status, data1, data2;
        TEvents events;
    };
    // The channel is the low half of the status byte. Note on packs key and velocity into one
    // number: 0x93, 60, 100 gives channel 3 and 60 + 100 * 256 = 25660. Note off uses the same
    // type with the key alone, so velocity 0 means release and the release velocity of 64 is lost.
    const Case cases[] = {
        {0x93, 60, 100, {{3, 1, 60 + 100 * 256}}},
        {0x83, 60, 64, {{3, 1, 60}}},
        {0xB3, 7, 100, {{3, 12, 100}}},
        {0xB0, 0, 2, {{0, 10, 2}}},
        {0xB0, 1, 5, {{0, 11, 5}}},
        {0xB0, 5, 5, {{0, 20, 5}}},
        {0xB0, 10, 64, {{0, 13, 64}}},
        {0xB0, 11, 90, {{0, 14, 90}}},
        {0xB0, 64, 127, {{0, 15, 127}}},
        {0xB0, 65, 1, {{0, 19, 1}}},
        {0xB0, 71, 3, {{0, 26, 3}}},
        {0xB0, 74, 4, {{0, 25, 4}}},
        {0xB0, 84, 60, {{0, 21, 60}}},
        {0xB0, 91, 40, {{0, 23, 40}}},
        {0xB0, 93, 30, {{0, 24, 30}}},
        {0xB0, 120, 0, {{0, 16, 0}}},
        {0xB0, 121, 0, {{0, 17, 0}}},
        {0xB0, 123, 0, {{0, 18, 0}}},
        {0xB0, 126, 1, {{0, 22, 1}}},
        {0xBF, 127, 0, {{15, 22, 0}}},
        {0xB3, 2, 100, {}},   // an unlisted controller
        {0xC5, 40, 0, {{5, 2, 40}}},
        {0xD2, 77, 0, {{2, 3, 77}}},
        {0xE3, 0, 64, {}},    // pitch bend
        {0xA3, 60, 20, {}},   // key pressure
        {0xF0, 1, 2, {}},
        {0xFF, 0x2F, 0, {}},  // end of track
        {0x40, 1, 2, {}},     // a data byte
    };
    TQVDevice device;
    device.AddInstrument()->SetFileName("piano.sf2");
    device.GetInstrument(0)->SetProgram(0);
    ASSERT_TRUE(device.OpenDevice());
    for (const Case& c : cases) {
        // Clearing before each case also drops anything that opening the device put there.
        Stream(device).Events.clear();
        device.SendShortMessage(c.status, c.data1, c.data2, 0);
        // The casts to int are needed because a uint8_t would be printed as a character.
        EXPECT_EQ(Stream(device).Events, c.events) << std::hex << int(c.status) << " " << std::dec << int(c.data1);
    }
}

TEST_F(DeviceOutput, RawBuffersAreWalkedWithinTheirLength) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint16_t length;
        TEvents events;
    };
    // Key and velocity packed as for short messages: 25660 and 25664.
    const int on60 = 60 + 100 * 256, on64 = 64 + 100 * 256;
    // Running status lasts across meta events and unlisted controllers. In "controllers", 0xB2
    // serves three pairs: 7, 99 gives type 12, then 2, 50 gives nothing but is still consumed, and
    // 91, 10 gives type 23. Program change and channel pressure take one data byte each. Channel
    // pressure gives no event here, although it does as a short message.
    const Case cases[] = {
        {"running status", {0x90, 60, 100, 64, 100}, 5, {{0, 1, on60}, {0, 1, on64}}},
        {"meta event", {0xFF, 0x51, 0x03, 7, 8, 9}, 6, {}},
        {"meta between", {0x90, 60, 100, 0xFF, 0x01, 0x02, 'h', 'i', 64, 100}, 10, {{0, 1, on60}, {0, 1, on64}}},
        {"meta, then a status", {0x90, 60, 100, 0xFF, 0x01, 0x00, 0x80, 60, 0}, 9, {{0, 1, on60}, {0, 1, 60}}},
        {"long meta length", {0xFF, 0x01, 0x81, 0x00}, 4, {}},
        {"meta cut short", {0xFF, 0x01, 0x85}, 3, {}},
        {"message cut off", {0x90, 60, 100, 64}, 4, {{0, 1, on60}}},
        {"length shorter than the bytes", {0x90, 60, 100, 64, 100}, 4, {{0, 1, on60}}},
        {"status only", {0x91}, 1, {}},
        {"data without status", {60, 100}, 2, {}},
        {"controllers", {0xB2, 7, 99, 2, 50, 91, 10}, 7, {{2, 12, 99}, {2, 23, 10}}},
        {"program and pressure", {0xC1, 5, 0xD1, 30, 0xC1, 6}, 6, {{1, 2, 5}, {1, 2, 6}}},
        {"bend and key pressure skipped", {0xE0, 0, 64, 0xA0, 60, 5, 0x80, 60, 0}, 9, {{0, 1, 60}}},
        {"system exclusive ends the walk", {0xF0, 0x7E, 0xF7, 0x90, 60, 100}, 6, {}},
        {"empty", {}, 0, {}},
    };
    TQVDevice device;
    device.AddInstrument()->SetFileName("piano.sf2");
    device.GetInstrument(0)->SetProgram(0);
    ASSERT_TRUE(device.OpenDevice());
    for (const Case& c : cases) {
        Stream(device).Events.clear();
        // A buffer of exactly Length bytes, so that a read past it is caught.
        std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.begin() + c.length);
        // An empty buffer is passed as a null pointer, so a length of 0 must be enough to keep the
        // device from reading.
        device.SendMidiBuffer(exact.empty() ? nullptr : exact.data(), c.length, 0);
        EXPECT_EQ(Stream(device).Events, c.events) << c.what;
    }
}

TEST_F(DeviceOutput, ApplyFontsToStreamForRendering) {
    TQVDevice device;
    device.AddInstrument()->SetFileName("piano.sf2");
    device.AddInstrument()->SetFileName("gone.sf2");
    TRecordingStream stream;
    // The result is the number of fonts that loaded, here one of two. The stream belongs to the
    // caller and the device was not opened, so the missing font is told by a message.
    EXPECT_EQ(device.ApplyFontsToStream(stream), 1);
    EXPECT_EQ(stream.Fonts.size(), 1u);
    EXPECT_FALSE(device.DrumChannel); // not touched here
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].rfind(MainFormText(mtCaption) + "|", 0), 0u);

    // Program events on channel 10 select program 1 there.
    stream.Event(9, TQVSynthStream::evProgram, 5);
    stream.Event(3, TQVSynthStream::evProgram, 5);
    // On channel 9 the asked program 5 is passed on first and program 1 follows it, so 1 is what
    // stays selected. Channel 3 gets its program once.
    EXPECT_EQ(stream.Events, (TEvents{{9, 2, 5}, {9, 2, 1}, {3, 2, 5}}));
}

// Hooks that record what a plug-in device asks of the host, with one queue
// per entry.
class TRecordingHooks final : public TQVDeviceHooks {
public:
    bool HasPlugInHost() const override { return true; }
    void LockVSTEvents() override { ++Depth; }
    void UnlockVSTEvents() override { --Depth; }
    void ClearEvents(TQVVSTDescription& entry) override {
        Check();
        Queues[&entry].clear();
    }
    // Looks the entry up without adding it, so asking for a count does not create a queue.
    int PendingEvents(const TQVVSTDescription& entry) override {
        Check();
        auto found = Queues.find(&entry);
        return found == Queues.end() ? 0 : static_cast<int>(found->second.size());
    }
    void QueueEvent(TQVVSTDescription& entry, uint32_t delta, uint8_t status, uint8_t data1, uint8_t data2) override {
        Check();
        Queues[&entry].push_back({delta, status, data1, data2});
    }
    uint32_t MsSinceLastEvent(const TQVVSTDescription&) override { return Elapsed; }
    void StartPlugIn(TQVVSTDescription& entry) override { Calls.push_back("start " + Name(entry)); }
    // The call is recorded before the throw, so a test sees each attempt. Since it throws for each
    // plug-in, closing has to catch the failure separately for each one to reach the next.
    void StopPlugIn(TQVVSTDescription& entry) override {
        Calls.push_back("stop " + Name(entry));
        throw std::runtime_error("plug-in fails to close");
    }
    bool CanReceiveMidi(TQVVSTDescription& entry) override { return !Deaf; }
    void StartAsioOutput() override { Calls.push_back("start output"); }
    void StopAsioOutput() override { Calls.push_back("stop output"); }
    // No time passes; a wait is only noted. While Draining is set, each wait takes the oldest
    // event from every queue that has one, so a queue of three is empty after three waits.
    void Sleep(int ms) override {
        Calls.push_back("sleep " + std::to_string(ms));
        // The output delivers one event per wait.
        for (auto& [entry, queue] : Queues)
            if (Draining && !queue.empty()) queue.erase(queue.begin());
    }
    // Depth must be exactly 1: 0 means the lock was not taken, 2 that it was taken twice.
    void Check() const { EXPECT_EQ(Depth, 1) << "a queue changed outside the lock"; }
    std::string Name(const TQVVSTDescription& entry) const { return &entry == A ? "A" : "B"; }

    std::map<const TQVVSTDescription*, std::vector<std::vector<uint32_t>>> Queues;
    std::vector<std::string> Calls;
    int Depth = 0;
    uint32_t Elapsed = 0;
    bool Deaf = false;
    bool Draining = true;
    const TQVVSTDescription* A = nullptr;
};

// A device with three instruments: plug-in A for program 0, plug-in B for every program, and
// program 7 with no plug-in at all. The tests choose between them by the program they set on a
// channel.
class DevicePlugIns : public ::testing::Test {
protected:
    void SetUp() override {
        Hooks.A = A;
        InstallDeviceHooks(&Hooks);
        Device.Kind = 1;
        TQVDeviceInstrument* zero = Device.AddInstrument();
        zero->SetProgram(0);
        zero->VST = A;
        TQVDeviceInstrument* every = Device.AddInstrument();
        every->SetProgram(-1);
        every->VST = B;
        Device.AddInstrument()->SetProgram(7); // no plug-in
    }
    // Done before the members are destroyed, so that the installed pointer does not outlive Hooks.
    void TearDown() override { InstallDeviceHooks(nullptr); }
    // Indexing adds an empty queue for an entry that has none, so it can be asked before anything
    // was sent.
    size_t Queued(const TQVVSTDescription* entry) { return Hooks.Queues[entry].size(); }

    // These only lend their addresses to A and B. No description exists behind the pointers, so
    // the hooks may compare them and use them as keys but must not read through them.
    int FA = 0, FB = 0;
    TQVVSTDescription* A = reinterpret_cast<TQVVSTDescription*>(&FA);
    TQVVSTDescription* B = reinterpret_cast<TQVVSTDescription*>(&FB);
    TRecordingHooks Hooks;
    TQVDevice Device;
};

TEST_F(DevicePlugIns, OpeningSilencesEachPlugInAndStartsTheOutput) {
    Device.ChannelPrograms[4] = 9;
    Hooks.Queues[A].push_back({1, 2, 3, 4}); // left over from before
    ASSERT_TRUE(Device.OpenDevice());
    EXPECT_EQ(Device.ChannelPrograms[4], 0);
    EXPECT_EQ(Hooks.Calls, (std::vector<std::string>{"start A", "start B", "start output"}));
    EXPECT_EQ(Hooks.Depth, 0);
    for (const TQVVSTDescription* entry : {A, B}) {
        const auto& queue = Hooks.Queues[entry];
        // 128 note offs, one per key and all on channel 0, then controller 123 on each of the 16
        // channels: 128 + 16 = 144. The left-over event is gone, since the queue begins with the
        // note off for key 0.
        ASSERT_EQ(queue.size(), 144u);
        EXPECT_EQ(queue[0], (std::vector<uint32_t>{0, 0x80, 0, 0}));
        EXPECT_EQ(queue[127], (std::vector<uint32_t>{0, 0x80, 127, 0}));
        EXPECT_EQ(queue[128], (std::vector<uint32_t>{0, 0xB0, 123, 0}));
        EXPECT_EQ(queue[143], (std::vector<uint32_t>{0, 0xBF, 123, 0}));
    }
}

TEST_F(DevicePlugIns, MessagesFollowTheChannelsProgram) {
    ASSERT_TRUE(Device.OpenDevice());
    // Removes the 144 silencing events of each plug-in, so that the counts below are those of the
    // messages sent here.
    Hooks.Queues.clear();
    Hooks.Elapsed = 1000;
    // A channel never given a program looks for program 0 first.
    Device.SendShortMessage(0x92, 60, 100, 0);
    EXPECT_EQ(Queued(A), 1u);
    EXPECT_EQ(Hooks.Queues[A][0], (std::vector<uint32_t>{44, 0x92, 60, 100}));
    // Program 5 has no instrument of its own: the one for every program.
    Device.SendShortMessage(0xC2, 5, 0, 0);
    // The program change itself already went to B: the channel's program is updated first, and the
    // message then follows the new one.
    Device.SendShortMessage(0x92, 62, 100, 0);
    Device.SendShortMessage(0x82, 62, 0, 0);
    EXPECT_EQ(Device.ChannelPrograms[2], 5);
    ASSERT_EQ(Queued(B), 3u);
    EXPECT_EQ(Hooks.Queues[B][0], (std::vector<uint32_t>{44, 0xC2, 5, 0})); // 990 ms
    EXPECT_EQ(Hooks.Queues[B][2], (std::vector<uint32_t>{44, 0x82, 62, 0}));
    // Pitch bend, key pressure and system messages are not sent.
    for (uint8_t status : {0xE2, 0xA2, 0xF0, 0xFF}) Device.SendShortMessage(status, 1, 2, 0);
    EXPECT_EQ(Queued(A) + Queued(B), 4u);
    // A program whose instrument has no plug-in drops the message.
    Device.SendShortMessage(0xC3, 7, 0, 0);
    // Program 7 has an instrument of its own, so the one for every program is not tried, even
    // though B could play the note.
    Device.SendShortMessage(0x93, 60, 1, 0);
    EXPECT_EQ(Queued(A) + Queued(B), 4u);
    // So does a plug-in that takes no MIDI events.
    Hooks.Deaf = true;
    Device.SendShortMessage(0x92, 60, 1, 0);
    EXPECT_EQ(Queued(B), 3u);
    EXPECT_EQ(Hooks.Depth, 0);
}

TEST_F(DevicePlugIns, AFullQueueDropsTheMessage) {
    ASSERT_TRUE(Device.OpenDevice());
    // Only the length of the queue matters here, so its entries may be empty. Neither message may
    // take it past 2047.
    Hooks.Queues[A].resize(MaxPendingVSTEvents - 1);
    Device.SendShortMessage(0x90, 60, 100, 0);
    EXPECT_EQ(Queued(A), 2047u);
    Device.SendShortMessage(0x90, 61, 100, 0);
    EXPECT_EQ(Queued(A), 2047u);
}

TEST(DeviceHooks, DeltaFramesOfQueuedEvents) {
    struct Case {
        uint32_t elapsed;
        bool program;
        uint32_t frames;
    };
    // Frames are the milliseconds times 0.0441, rounded: 12 gives 0.53 and so 1. A program change
    // counts 10 ms less, so 12 becomes 2 and gives 0, while 5 stops at 0 instead of wrapping
    // around. The largest value shows that the product does not overflow 32 bits.
    for (const Case& c : {Case{0, false, 0}, Case{1000, false, 44}, Case{1000, true, 44}, Case{12, false, 1},
                          Case{12, true, 0}, Case{5, true, 0}, Case{100000, false, 4410},
                          Case{0xFFFFFFFFu, false, 189408058}}) {
        EXPECT_EQ(VSTDeltaFrames(c.elapsed, c.program), c.frames) << c.elapsed << " " << c.program;
    }
}

TEST_F(DevicePlugIns, ClosingWaitsForTheQueuesAndStopsThePlugIns) {
    ASSERT_TRUE(Device.OpenDevice());
    // Cuts the 144 events from opening down to three, and B is emptied, so the number of waits
    // depends on A alone.
    Hooks.Queues[A].resize(3);
    Hooks.Queues[B].clear();
    Hooks.Calls.clear();
    Device.CloseDevice();
    // Three waits drain the queue; a plug-in failing to close is passed over.
    EXPECT_EQ(Hooks.Calls, (std::vector<std::string>{"sleep 100", "sleep 100", "sleep 100", "stop output", "stop A",
                                                     "stop B"}));
    // A queue that never drains is given twelve waits.
    Hooks.Draining = false;
    Hooks.Queues[B].resize(1);
    Hooks.Calls.clear();
    Device.CloseDevice();
    // Twelve waits of 100 ms limit closing to about 1.2 seconds, even with an event left in B.
    EXPECT_EQ(std::count(Hooks.Calls.begin(), Hooks.Calls.end(), "sleep 100"), 12);
    // The lock is released as often as it was taken, also when waiting is given up and plug-ins
    // throw.
    EXPECT_EQ(Hooks.Depth, 0);
}

} // namespace
