// The recording panel on a fake capture host: what is recorded and when, the
// temporary WAV file, the waveform and level peaks, the input volume, and
// saving as WAV, compressed WAV and MP3 into temporary folders.
#include <gtest/gtest.h>

#include "platform/audio/capturehost.h"
#include "platform/audio/inputvolume.h"
#include "playback/export/exportwave.h"
#include "playback/export/exportwavesettings.h"
#include "playback/transport/transporttexts.h"
#include "tests/playback/transport/transportfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QApplication>
#include <QTemporaryDir>

#include <sndfile.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace qv;

// A file that can't be opened gives an empty vector, not an error, because the stream iterator
// then equals the end iterator at once.
std::vector<uint8_t> ReadAll(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Reads a little-endian value, the byte order of RIFF sizes. Nothing checks the range, so at + 3
// must lie inside bytes. The top byte is cast first because a value of 0x80 or more, shifted by 24
// as an int, would reach the sign bit.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The chunks of a RIFF WAVE file: id, offset of the contents and size.
struct TChunk {
    std::string Id;
    size_t At;
    uint32_t Size;
};
// Walks the chunk headers in file order, starting at 12, behind "RIFF", the file size and "WAVE".
// It stops when fewer than eight bytes are left for a header. Size is taken from the file as it
// stands, so the tests compare it with the real length.
std::vector<TChunk> Chunks(const std::vector<uint8_t>& bytes) {
    std::vector<TChunk> chunks;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = U32(bytes, at + 4);
        chunks.push_back({std::string(bytes.begin() + at, bytes.begin() + at + 4), at + 8, size});
        // RIFF pads the contents to an even length without counting the pad byte in the size: a
        // chunk of 12345 bytes moves on by 8 + 12345 + 1.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

// Puts the low byte first, as 16-bit WAV data has it: -32768 becomes 0x00, 0x80.
std::vector<uint8_t> Samples16(std::initializer_list<int16_t> samples) {
    std::vector<uint8_t> bytes;
    for (int16_t s : samples) {
        bytes.push_back(static_cast<uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    return bytes;
}

// A capture volume the test reads and sets.
struct TFakeVolume final : TQVInputVolume {
    // Points at a variable that the test owns, so the value outlives this object and every
    // TFakeVolume made on it sees the same one. The variable must outlive them all.
    int* Value;
    explicit TFakeVolume(int* value) : Value(value) {}
    bool Available() override { return true; }
    int Read() override { return *Value; }
    bool Write(int value) override {
        *Value = value;
        return true;
    }
};

// One call of the message box hook, kept so a test can check what was asked and which buttons were
// offered.
struct TMessage {
    std::string Caption, Text;
    int Buttons;
};

// Stands in for everything around the panel: capture host, settings, message box, dialogs and
// mixer. A test first changes Settings and Hooks, then calls Make, and after that drives the panel
// through its methods and widgets. The hooks capture this, so the fixture must stay where it is
// while the panel lives.
class ExportWaveFixture {
public:
    QTemporaryDir Dir;
    // Input 0 (the default) and input 1 sit on a card, input 2 on a sound server.
    TQVFakeCaptureHost Host{{"Card input", "Server input"}, {"hw:0", "hw:0", ""}};
    TQVRecordSettings Settings;
    TQVExportWaveHooks Hooks;
    std::vector<TMessage> Messages;
    std::deque<int> Answers; // the message box's answers, Ok when none is left
    int Volume = 30000;      // the card's capture volume
    // The card name of each request for a mixer, in order.
    std::vector<std::string> VolumeCards;
    // The save dialog's answer and what it was offered.
    std::string SaveName;
    // The file type filter the dialog reports back: 1 saves as WAV, 2 as MP3.
    int SaveIndex = 1;
    std::string OfferedName;
    int SettingsShown = 0;
    // Acts as the user in the settings dialog: it runs on the dialog's widgets before the dialog
    // is accepted. Empty leaves the dialog as it opened.
    std::function<void(TFExportWaveSettings&)> Configure;
    bool AcceptSettings = true;
    bool Shown = true;
    // Declared last, so it is destroyed first, while the host, the settings and the variables
    // behind the hooks still exist.
    std::unique_ptr<TFExportWave> Panel;

    ExportWaveFixture() {
        // True means that the first start is already behind, so the panel reads the card's volume
        // and leaves it alone. With false it would set the volume to 5000.
        Settings.FirstStart = true;
        Settings.Active = true;
        // Answers come off the queue in the order of the questions. A question without a prepared
        // answer gets mrOk, so a test that needs Yes, No or Cancel has to queue it beforehand.
        Hooks.MessageBox = [this](const std::string& caption, const std::string& text, int buttons) {
            Messages.push_back({caption, text, buttons});
            if (Answers.empty()) return static_cast<int>(mrOk);
            const int answer = Answers.front();
            Answers.pop_front();
            return answer;
        };
        // Both folders lie under Dir, so whatever the panel writes disappears with the fixture.
        // They are only named here, not created.
        Hooks.TemporaryFolder = [this] { return Path("cache"); };
        Hooks.DefaultFolder = [this] { return Path("music"); };
        Hooks.PanelShown = [this] { return Shown; };
        // Each request makes a new object on the same Volume, so a change of input doesn't reset
        // the card's value.
        Hooks.InputVolume = [this](const std::string& card) -> std::unique_ptr<TQVInputVolume> {
            VolumeCards.push_back(card);
            return std::make_unique<TFakeVolume>(&Volume);
        };
        // An empty SaveName stands for a cancelled dialog. The filter index is an in-out argument
        // and is overwritten even then.
        Hooks.SaveFileName = [this](const std::string&, const std::string& name, int& index) {
            OfferedName = name;
            index = SaveIndex;
            return SaveName;
        };
        Hooks.ExecSettings = [this](TFExportWaveSettings& dialog) {
            ++SettingsShown;
            if (Configure) Configure(dialog);
            return AcceptSettings;
        };
    }
    std::string Path(const std::string& name) const { return Dir.filePath(QString::fromStdString(name)).toStdString(); }

    // A second call builds the new panel before the old one is destroyed, and references returned
    // earlier are then invalid.
    TFExportWave& Make() {
        Panel = std::make_unique<TFExportWave>(Host, Settings, Hooks);
        return *Panel;
    }
    // One recording in the panel's format, fed in pieces with timer ticks
    // between them, as the stream's thread and the 100 ms timer would.
    void Record(const std::vector<uint8_t>& bytes, size_t piece = 0) {
        // A failing ASSERT leaves only this function, not the test that called it, which is why
        // callers check the panel's state again afterwards.
        Panel->StartRecording();
        ASSERT_TRUE(Panel->IsRecording());
        // Zero means all the data in one block. With no data the loop doesn't run at all, so a
        // step of zero can't make it endless.
        if (piece == 0) piece = bytes.size();
        for (size_t at = 0; at < bytes.size(); at += piece) {
            // The last piece may be shorter: 8642 bytes in pieces of 4000 are fed as 4000, 4000
            // and 642.
            Host.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
            Panel->TExportTimer();
        }
        Panel->StopRecording();
    }
    // 16-bit samples of a saw-like tone.
    static std::vector<uint8_t> Tone(int frames, int channels) {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < frames * channels; ++i) {
            const int16_t s = static_cast<int16_t>((i * 977) % 20000 - 10000);
            bytes.push_back(static_cast<uint8_t>(s & 0xFF));
            bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
        }
        return bytes;
    }
};

// --- the capture ring and the names of cards ---

TEST(CaptureRing, WholeFramesWrapAroundAndOverflowIsCounted) {
    TQVCaptureRing ring;
    // The capacity is rounded down to whole frames: 10 bytes hold two frames of four, so 8 remain.
    ring.Reset(10, 4); // room for two frames of four bytes
    EXPECT_EQ(ring.Capacity(), 8u);
    const uint8_t a[] = {1, 2, 3, 4, 5, 6};
    ring.Write(a, 4);
    uint8_t out[16] = {};
    EXPECT_EQ(ring.Read(out, 3), 0u); // never part of a frame
    EXPECT_EQ(ring.Read(out, 16), 4u);
    const uint8_t b[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    ring.Write(b, 12); // two frames fit across the end, the third is lost
    // A full ring drops the newest data and keeps what is waiting: 10 to 17 are read back below,
    // 18 to 21 are counted as lost.
    EXPECT_EQ(ring.Lost(), 4u);
    EXPECT_EQ(ring.Read(out, 16), 8u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(b, b + 8));
    // Signed 8-bit samples become unsigned ones.
    ring.Reset(4, 1);
    // WAV stores 8-bit samples unsigned around 128, so each byte has its top bit flipped: -128
    // (0x80) becomes 0x00, 0 becomes 0x80 and -1 (0xFF) becomes 0x7F.
    const uint8_t s[] = {0x00, 0x80, 0x7F, 0xFF};
    ring.Write(s, 4, true);
    ASSERT_EQ(ring.Read(out, 4), 4u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x80, 0x00, 0xFF, 0x7F}));
}

TEST(CaptureHost, AlsaCardOfDeviceName) {
    // The card is the "hw:" part up to the comma, without the device number, whether it is the
    // whole name or stands in brackets. Names without a card, and "hw:" with nothing behind it,
    // give an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"hw:1,0", "hw:1"},
        {"HDA Intel PCH: ALC892 Analog (hw:PCH,0)", "hw:PCH"},
        {"default", ""},
        {"PulseAudio Sound Server", ""},
        {"hw:", ""},
    };
    for (const auto& [name, card] : cases) EXPECT_EQ(AlsaCardOfDeviceName(name), card) << name;
}

// CI machines have no sound card: the host lists no inputs (or those there
// are), and a start either runs or says why; nothing is thrown out.
TEST(CaptureHost, RtAudioWorksOrFailsQuietlyWithoutSoundCard) {
    TQVRtAudioCaptureHost host;
    std::vector<std::string> devices;
    EXPECT_NO_THROW(devices = host.CaptureDevices());
    EXPECT_FALSE(host.IsRunning());
    bool started = false;
    // Either outcome passes, but it has to be consistent: the return value must match IsRunning,
    // and a failure must leave an error text.
    EXPECT_NO_THROW(started = host.Start(0, TQVCaptureFormat{8000, 1, 8}));
    EXPECT_EQ(host.IsRunning(), started);
    if (!started) {
        EXPECT_FALSE(host.LastError().empty());
    }
    if (devices.empty()) {
        EXPECT_FALSE(started);
        EXPECT_EQ(host.InputCard(0), "");
    }
    EXPECT_NO_THROW(host.Stop());
    EXPECT_FALSE(host.IsRunning());
}

TEST(InputVolume, ScaleToTheControlsRangeAndBack) {
    EXPECT_EQ(ScaleToControl(0, 0, 63), 0);
    EXPECT_EQ(ScaleToControl(65535, 0, 63), 63);
    // Values outside 0 to 65535 are clamped before or while scaling, and the control's range may
    // start below zero.
    EXPECT_EQ(ScaleToControl(70000, -10, 10), 10);
    EXPECT_EQ(ScaleToControl(-5, -10, 10), -10);
    EXPECT_EQ(ScaleFromControl(63, 0, 63), 65535);
    EXPECT_EQ(ScaleFromControl(-10, -10, 10), 0);
    // With 31 steps over 65535 neighbouring positions are about 2114 apart, so rounding to the
    // nearest one can be off by about 1057. The tolerance of 1100 just covers that.
    for (int v : {0, 1000, 32768, 65535}) EXPECT_NEAR(ScaleFromControl(ScaleToControl(v, 0, 31), 0, 31), v, 1100);
    // A card without such a control is simply not available.
    TQVAlsaInputVolume none("hw:NoSuchCard");
    EXPECT_FALSE(none.Available());
    EXPECT_EQ(none.Read(), -1);
    EXPECT_FALSE(none.Write(100));
}

// --- recording ---

TEST(ExportWaveRecording, InputsVolumeAndSettings) {
    ExportWaveFixture f;
    // Makes this the very first start, which writes the volume and doesn't read it.
    f.Settings.FirstStart = false;
    f.Settings.Resolution = false;
    // An index into the list of rates, not a rate: 1 is 11025 Hz, as the started format shows
    // below.
    f.Settings.SampleRate = 1;
    TFExportWave& panel = f.Make();
    // The default input first, then each capture device.
    ASSERT_EQ(panel.CBInputDevices->count(), 3);
    EXPECT_EQ(panel.CBInputDevices->itemText(0).toStdString(), "SoundFont engine Input");
    EXPECT_EQ(panel.CBInputDevices->itemText(2).toStdString(), "Server input");
    // The first start puts both tracks at 60535, a volume of 5000.
    EXPECT_EQ(f.VolumeCards, std::vector<std::string>{"hw:0"});
    // The tracks run upside down: 65535 - 60535 = 5000 is the volume that reaches the card.
    EXPECT_EQ(panel.TBLeftVolume->value(), 60535);
    EXPECT_EQ(panel.TBRightVolume->value(), 60535);
    EXPECT_EQ(f.Volume, 5000);
    EXPECT_TRUE(panel.Settings.FirstStart);
    // Either track sets one value for all channels.
    panel.TBRightVolume->setValue(15535);
    // 65535 - 15535 = 50000, and the left track follows because the card has one value for both.
    EXPECT_EQ(f.Volume, 50000);
    EXPECT_EQ(panel.TBLeftVolume->value(), 15535);
    // A sound server's input has no card mixer.
    panel.CBInputDevices->setCurrentIndex(2);
    EXPECT_FALSE(panel.TBLeftVolume->isEnabled());
    EXPECT_FALSE(panel.TBRightVolume->isEnabled());
    EXPECT_EQ(panel.Settings.InputDevice, 2);
    // A later start reads the card: position = 65535 - volume.
    f.Volume = 40000;
    // FirstStart has become true by now, so choosing a card input takes over the 40000 found
    // there: 65535 - 40000 = 25535.
    panel.CBInputDevices->setCurrentIndex(1);
    EXPECT_TRUE(panel.TBLeftVolume->isEnabled());
    EXPECT_EQ(panel.TBLeftVolume->value(), 25535);
    // "Resolution" is read, and written when the box changes.
    EXPECT_FALSE(panel.CBResolution->isChecked());
    panel.CBResolution->click();
    EXPECT_TRUE(panel.Settings.Resolution);
    // The second click goes back to unchecked, so the recording below must start with 8 bits.
    panel.CBResolution->click();
    panel.StartRecording();
    EXPECT_EQ(f.Host.StartedFormat().Bits, 8);
    EXPECT_EQ(f.Host.StartedFormat().SampleRate, 11025);
    EXPECT_EQ(f.Host.StartedDevice(), 1);
    panel.StopRecording();
}

TEST(ExportWaveRecording, NothingRecordedWhenInactiveOrHidden) {
    struct TCase {
        bool active, shown, recorded;
    };
    // Both conditions have to hold: an active panel that is hidden records as little as a shown
    // one that is inactive.
    for (const TCase c : {TCase{false, true, false}, TCase{true, false, false}, TCase{true, true, true}}) {
        qvtest::transport::TransportFixture t;
        ExportWaveFixture f;
        f.Settings.Active = c.active;
        f.Shown = c.shown;
        TFExportWave& panel = f.Make();
        // From here on playback controls the panel: play starts a recording and stop ends it,
        // without a direct call to StartRecording.
        panel.ConnectTransport(*t.module);
        t.module->APlayExecute();
        ASSERT_TRUE(t.module->Playing());
        EXPECT_EQ(panel.IsRecording(), c.recorded) << c.active << c.shown;
        // 100 stereo frames of 16 bits are 400 bytes. In the first two cases they arrive while
        // nothing is being recorded and must leave no recording behind.
        f.Host.Feed(f.Tone(100, 2).data(), 400);
        t.module->AStopExecute();
        EXPECT_FALSE(panel.IsRecording());
        EXPECT_EQ(f.Host.StartCount(), c.recorded ? 1 : 0);
        EXPECT_EQ(panel.CBSave->isEnabled(), c.recorded);
        EXPECT_EQ(panel.HasRecording(), c.recorded);
    }
}

TEST(ExportWaveRecording, InputChangedWhileRecordingRestarts) {
    ExportWaveFixture f;
    TFExportWave& panel = f.Make();
    panel.StartRecording();
    ASSERT_TRUE(panel.IsRecording());
    EXPECT_EQ(f.Host.StartedDevice(), 0);
    const std::string first = panel.TemporaryFileName();
    f.Host.Feed(f.Tone(10, 2).data(), 40);
    // Changing the input ends the running stream and starts a second one on the new device, with a
    // temporary file of its own. Saving stays disabled until that recording is stopped.
    panel.CBInputDevices->setCurrentIndex(2);
    EXPECT_TRUE(panel.IsRecording());
    EXPECT_EQ(f.Host.StartCount(), 2);
    EXPECT_EQ(f.Host.StartedDevice(), 2);
    EXPECT_FALSE(panel.CBSave->isEnabled());
    EXPECT_NE(panel.TemporaryFileName(), first);
    panel.StopRecording();
    EXPECT_TRUE(panel.CBSave->isEnabled());
    EXPECT_TRUE(f.Messages.empty());
}

TEST(ExportWaveRecording, WavHeaderSizesMatchTheData) {
    struct TCase {
        bool stereo, sixteen;
        int rateIndex, rate;
    };
    // The second case is mono with 8 bits, so its 12345 frames are an odd number of bytes and need
    // the pad byte. The first has 12345 * 4 = 49380 bytes and needs none.
    for (const TCase c : {TCase{true, true, 6, 44100}, TCase{false, false, 0, 8000}}) {
        ExportWaveFixture f;
        f.Settings.Channels = c.stereo;
        f.Settings.Resolution = c.sixteen;
        f.Settings.SampleRate = c.rateIndex;
        TFExportWave& panel = f.Make();
        std::vector<uint8_t> data;
        const int channels = c.stereo ? 2 : 1, bytes = c.sixteen ? 2 : 1;
        // i * 7 alone would repeat every 256 bytes. The slow i / 300 shifts the pattern, so blocks
        // that are lost, doubled or swapped don't compare equal.
        for (int i = 0; i < 12345 * channels * bytes; ++i) data.push_back(static_cast<uint8_t>(i * 7 + i / 300));
        // Pieces of 1000 frames, so the last one holds only 345 and the end of the data doesn't
        // fall on a full piece.
        f.Record(data, 1000 * static_cast<size_t>(channels * bytes));
        ASSERT_TRUE(panel.HasRecording());
        EXPECT_TRUE(panel.CBSave->isEnabled());

        const std::vector<uint8_t> file = ReadAll(panel.TemporaryFileName());
        ASSERT_GE(file.size(), 44u);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
        // The RIFF size leaves out its own eight bytes of header but includes a pad byte at the
        // end.
        EXPECT_EQ(U32(file, 4), file.size() - 8);
        const std::vector<TChunk> chunks = Chunks(file);
        // Other chunks may stand between the two, so only the first and the last are checked by
        // name.
        ASSERT_GE(chunks.size(), 2u);
        EXPECT_EQ(chunks.front().Id, "fmt ");
        const size_t fmt = chunks.front().At;
        // Offsets inside "fmt ": channels at 2, sample rate at 4, bytes per second at 8 and bits
        // per sample at 14. For the first case the bytes per second are 44100 * 2 * 2 = 176400.
        EXPECT_EQ(file[fmt + 2], channels);
        EXPECT_EQ(U32(file, fmt + 4), static_cast<uint32_t>(c.rate));
        EXPECT_EQ(U32(file, fmt + 8), static_cast<uint32_t>(c.rate * channels * bytes));
        EXPECT_EQ(file[fmt + 14], bytes * 8);
        const TChunk& last = chunks.back();
        EXPECT_EQ(last.Id, "data");
        EXPECT_EQ(last.Size, data.size());
        EXPECT_EQ(last.At + last.Size + (last.Size & 1), file.size()); // an odd chunk is padded
        EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + static_cast<ptrdiff_t>(last.At)));
    }
}

TEST(ExportWaveRecording, WaveformTakesEachSamplesMagnitude) {
    struct TCase {
        bool stereo, sixteen;
        std::vector<uint8_t> block;
        std::vector<int> waveform;
        int left, right;
    };
    // The magnitude of -32768 is 32768, which doesn't fit 16 bits, so these values are ints. In
    // stereo the frames are (-32768, 0) and (-1, 3), averaged to 16384 and (1 + 3) / 2 = 2. With 8
    // bits the distance from 128 counts: 127 gives 1, 0 gives 128 and 255 gives 127. These stay on
    // the 8-bit scale, and in mono the right peak stays 0.
    const TCase cases[] = {
        {false, true, Samples16({0, -1, -32768, 5}), {0, 1, 32768, 5}, 32768, 0},
        // Stereo: the waveform averages the channels, the bars take each one's peak.
        {true, true, Samples16({-32768, 0, -1, 3}), {16384, 2}, 32768, 3},
        {false, false, {128, 127, 0, 255}, {0, 1, 128, 127}, 128, 0},
    };
    for (const TCase& c : cases) {
        ExportWaveFixture f;
        f.Settings.Channels = c.stereo;
        f.Settings.Resolution = c.sixteen;
        TFExportWave& panel = f.Make();
        panel.resize(400, 200);
        panel.StartRecording();
        f.Host.Feed(c.block.data(), c.block.size());
        panel.TExportTimer();
        EXPECT_EQ(panel.Waveform(), c.waveform);
        EXPECT_EQ(panel.LeftPeak(), c.left);
        EXPECT_EQ(panel.RightPeak(), c.right);
        panel.StopRecording();
        // The waveform belongs to the running recording and is emptied by the stop, so it has to
        // be read before.
        EXPECT_TRUE(panel.Waveform().empty());
    }
}

TEST(ExportWaveRecording, FailuresAndLostSamplesAreReported) {
    ExportWaveFixture f;
    f.Settings.Channels = false;
    f.Settings.Resolution = false;
    f.Settings.SampleRate = 0; // 8000 Hz, 8 bits mono: a ring of 80000 bytes
    TFExportWave& panel = f.Make();
    // 128 is silence in unsigned 8-bit samples. This recording is the one that the failed start
    // below must not lose.
    f.Record(std::vector<uint8_t>(500, 128));
    const std::string kept = panel.TemporaryFileName();

    // A start that fails says so and keeps the last recording.
    f.Host.FailNextStart = "Device busy";
    panel.StartRecording();
    EXPECT_FALSE(panel.IsRecording());
    ASSERT_EQ(f.Messages.size(), 1u);
    EXPECT_EQ(f.Messages[0].Caption, MainFormText(mtRecordCaption));
    EXPECT_EQ(f.Messages[0].Text, ExportWaveText(ewRecordFailed) + "\nDevice busy");
    EXPECT_TRUE(panel.CBSave->isEnabled());
    EXPECT_EQ(panel.TemporaryFileName(), kept);

    // More than the ring holds between two timer ticks: the rest is lost and
    // reported after the stop, the rest is kept.
    f.Messages.clear();
    panel.StartRecording();
    // One block with no tick behind it, so nothing empties the ring: 80000 bytes fit and 100 are
    // lost.
    f.Host.Feed(std::vector<uint8_t>(80100, 100).data(), 80100);
    EXPECT_TRUE(f.Messages.empty());
    // The timer never ran in this recording, so the stop itself has to move what is left in the
    // ring into the file. Without that, the 80000 frames checked below would be missing.
    panel.StopRecording();
    ASSERT_EQ(f.Messages.size(), 1u);
    EXPECT_EQ(f.Messages[0].Text, FormatText(ExportWaveText(ewSamplesLost), {"100"}));
    SF_INFO info{};
    SNDFILE* file = sf_open(panel.TemporaryFileName().c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    EXPECT_EQ(info.frames, 80000);

    // A stream that ends by itself ends the recording on the next tick.
    panel.StartRecording();
    f.Host.Feed(std::vector<uint8_t>(300, 90).data(), 300);
    f.Host.Break();
    // The tick both notices that the stream is gone and finishes the recording: the 300 bytes fed
    // before the break can still be saved.
    panel.TExportTimer();
    EXPECT_FALSE(panel.IsRecording());
    EXPECT_TRUE(panel.CBSave->isEnabled());
}

// --- saving ---

class ExportWaveSaving : public ::testing::Test, public ExportWaveFixture {
protected:
    // The settings are filled in before Make builds the panel. Resolution keeps its default, which
    // has to be 16 bits because Tone makes 16-bit samples. Rate index 0 is 8000 Hz and 6 is 44100
    // Hz.
    void RecordTone(bool stereo, int rateIndex, int frames) {
        Settings.Channels = stereo;
        Settings.SampleRate = rateIndex;
        Make();
        Record(Tone(frames, stereo ? 2 : 1), 4000);
        ASSERT_TRUE(Panel->CBSave->isEnabled());
    }
};

TEST_F(ExportWaveSaving, WavFilterForcesTheExtensionAndCopiesTheRecording) {
    RecordTone(true, 6, 3000);
    const std::vector<uint8_t> recording = ReadAll(Panel->TemporaryFileName());
    std::filesystem::create_directories(Path("out/dir.x"));
    // The WAV filter replaces another extension and adds a missing one. In the third case the dot
    // belongs to the folder, so it must not be taken for the start of an extension.
    const std::pair<std::string, std::string> cases[] = {
        {"out/take.mp3", "out/take.wav"},
        {"out/take", "out/take.wav"},
        {"out/dir.x/take", "out/dir.x/take.wav"},
    };
    for (const auto& [chosen, saved] : cases) {
        // A successful save disables the button, so it is enabled again to save the same recording
        // once more.
        Panel->CBSave->setEnabled(true);
        SaveName = Path(chosen);
        SaveIndex = 1;
        // Has to be looked up before the save creates the file. The second case ends at the same
        // target as the first and is therefore the one that asks.
        const bool exists = std::filesystem::exists(Path(saved));
        Messages.clear();
        Answers = {mrYes};
        Panel->CBSaveClick();
        EXPECT_EQ(Messages.size(), exists ? 1u : 0u); // the overwrite question
        EXPECT_EQ(Panel->FRecordedFile, Path(saved));
        // Without compression the saved file is the temporary file byte for byte.
        EXPECT_EQ(ReadAll(Path(saved)), recording) << chosen;
        EXPECT_FALSE(Panel->CBSave->isEnabled());
        EXPECT_TRUE(Panel->CBOpen->isEnabled());
    }
    EXPECT_FALSE(std::filesystem::exists(Path("out/take.mp3")));
}

TEST_F(ExportWaveSaving, TargetWithoutFolderGoesToTheDefaultFolder) {
    // Set before RecordTone, because Make hands the hooks to the panel there.
    Hooks.DocumentFileName = [] { return std::string("Song.sfd"); };
    RecordTone(false, 0, 800);
    SaveName.clear(); // cancelled
    Panel->CBSaveClick();
    // The offered name is the document's name without its extension, in the default folder because
    // the document has none of its own.
    EXPECT_EQ(OfferedName, Path("music") + "/Song");
    EXPECT_TRUE(Panel->CBSave->isEnabled());
    // The main form's close query: Cancel keeps the program open, and so
    // does Yes with the save cancelled; No lets it close.
    Answers = {mrCancel, mrYes, mrNo};
    // Each call takes the next answer. The second one gets Yes and goes on to the save dialog,
    // where SaveName is still empty, so the save counts as cancelled.
    EXPECT_FALSE(Panel->CloseQuery());
    EXPECT_FALSE(Panel->CloseQuery());
    EXPECT_TRUE(Panel->CloseQuery());
    ASSERT_EQ(Messages.size(), 3u);
    EXPECT_EQ(Messages[0].Text, FormatText(MainFormText(mtSaveRecording), {"Song"}));
    EXPECT_EQ(Messages[0].Buttons, mbYes | mbNo | mbCancel);
    // Another document: the target name goes, the recording stays offered.
    Panel->FRecordedFile = Path("music/Old.wav");
    Panel->DocumentChanged();
    EXPECT_TRUE(Panel->FRecordedFile.empty());
    EXPECT_TRUE(Panel->CBSave->isEnabled());
    EXPECT_TRUE(Panel->CloseQuery());
}

TEST_F(ExportWaveSaving, NoInTheOverwriteQuestionLeavesTheFile) {
    RecordTone(false, 0, 800);
    std::filesystem::create_directories(Path("out"));
    // The temporary stream is closed at the end of the statement, so the contents are on disk
    // before the panel looks at the file.
    std::ofstream(Path("out/old.wav")) << "old contents";
    SaveName = Path("out/old.wav");
    Answers = {mrNo};
    Panel->CBSaveClick();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, FormatText(ExportWaveText(ewOverwrite), {Path("out/old.wav")}));
    EXPECT_EQ(Messages[0].Buttons, mbYes | mbNo);
    // The overwrite question comes before the settings dialog, so No ends the save without showing
    // it.
    EXPECT_EQ(SettingsShown, 0);
    const std::vector<uint8_t> old = ReadAll(Path("out/old.wav"));
    EXPECT_EQ(std::string(old.begin(), old.end()), "old contents");
    EXPECT_TRUE(Panel->CBSave->isEnabled());
    // Yes replaces it.
    Answers = {mrYes};
    Panel->CBSaveClick();
    EXPECT_EQ(ReadAll(Path("out/old.wav")), ReadAll(Panel->TemporaryFileName()));
}

TEST_F(ExportWaveSaving, UnavailableFormatShowsMainText0AndWritesNothing) {
    RecordTone(true, 6, 2000);
    SaveName = Path("packed.wav");
    Configure = [](TFExportWaveSettings& dialog) {
        dialog.CBCompression->setChecked(true);
        dialog.CBCompressions->clear(); // nothing usable chosen
    };
    Panel->CBSaveClick();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, MainFormText(mtWarningCaption));
    EXPECT_EQ(Messages[0].Text, ExportWaveText(ewFormatUnavailable));
    EXPECT_FALSE(std::filesystem::exists(Path("packed.wav")));
    // A format that can't be used ends the save like a cancel: no target file is made and the
    // recording can be saved again.
    EXPECT_TRUE(Panel->CBSave->isEnabled());
    // GSM 6.10 takes mono only.
    EXPECT_FALSE(Panel->FindCompressedFormat(WaveCodecDriver(), 0x31));
    EXPECT_TRUE(Panel->FindCompressedFormat(WaveCodecDriver(), 0x11));
    EXPECT_FALSE(Panel->FindCompressedFormat("another driver", 0x11));
}

TEST_F(ExportWaveSaving, StopOfThePanelEndsAConversionAndKeepsTheTarget) {
    // At 44100 Hz a block of 100 ms is 4410 frames, so 20000 frames make four full blocks and a
    // shorter fifth.
    RecordTone(false, 6, 20000); // five blocks of 100 ms
    std::ofstream(Path("kept.wav")) << "old contents";
    SaveName = Path("kept.wav");
    Answers = {mrYes};
    Configure = [](TFExportWaveSettings& dialog) { dialog.CBCompression->setChecked(true); };
    // The stop arrives while the first block is converted.
    QMetaObject::invokeMethod(
        qApp, [this] { Panel->StopRecording(); }, Qt::QueuedConnection);
    // The queued stop runs only when events are handled, so this works because the conversion lets
    // the event loop run between blocks. If it did not, the stop would come after the save and the
    // old contents would be gone.
    Panel->CBSaveClick();
    const std::vector<uint8_t> kept = ReadAll(Path("kept.wav"));
    // Agreeing to the overwrite isn't enough to lose the old file: it is replaced only by a
    // conversion that ran to its end.
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old contents");
    EXPECT_TRUE(Panel->CBSave->isEnabled());
    EXPECT_EQ(Messages.size(), 1u); // the overwrite question only
    // Saved again without a stop, it is replaced.
    Answers = {mrYes};
    Panel->CBSaveClick();
    SF_INFO info{};
    SNDFILE* file = sf_open(Path("kept.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    // Configure only ticks the compression box, so this is the codec the dialog chooses by itself.
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
    EXPECT_FALSE(Panel->CBSave->isEnabled());
}

TEST_F(ExportWaveSaving, EachOfferedCodecReadsBackWithTheFrameCount) {
    struct TCase {
        bool stereo;
        int rateIndex;
        std::vector<std::string> offered;
    };
    // Stereo at 44100 Hz leaves out the two codecs that are offered for mono at 8000 Hz only. The
    // order counts too, since the names are compared as a list.
    const TCase cases[] = {
        {true, 6, {"IMA ADPCM", "Microsoft ADPCM", "CCITT A-Law", "CCITT u-Law"}},
        {false, 0, {"IMA ADPCM", "Microsoft ADPCM", "CCITT A-Law", "CCITT u-Law", "GSM 6.10", "G.721 ADPCM"}},
    };
    for (const TCase& c : cases) {
        Messages.clear();
        RecordTone(c.stereo, c.rateIndex, 4321);
        const TQVCaptureFormat format = Panel->RecordingFormat();
        std::vector<std::string> names;
        for (const TQVWaveCodec& codec : UsableWaveCodecs(format.Channels, format.SampleRate)) {
            names.push_back(codec.Name);
            SCOPED_TRACE(codec.Name);
            Panel->CBSave->setEnabled(true);
            // Tag and channels make each name unique, so no overwrite question appears and
            // Messages can be expected to stay empty.
            SaveName = Path("codec-" + std::to_string(codec.Tag) + (c.stereo ? "-stereo" : "-mono") + ".wav");
            // Captures this round's codec by reference, so it must be set again in each round and
            // not be used after the loop.
            Configure = [&](TFExportWaveSettings& dialog) {
                dialog.CBCompression->setChecked(true);
                dialog.CBCompressions->setCurrentIndex(dialog.CBCompressions->findData(codec.Tag));
                // A failing ASSERT here leaves only the lambda; the save then still goes on.
                ASSERT_EQ(dialog.CBDrivers->count(), 1);
                EXPECT_EQ(dialog.ChosenDriver(), "libsndfile");
            };
            Panel->CBSaveClick();
            EXPECT_TRUE(Messages.empty());
            EXPECT_FALSE(Panel->CBSave->isEnabled());

            SF_INFO info{};
            SNDFILE* file = sf_open(SaveName.c_str(), SFM_READ, &info);
            ASSERT_NE(file, nullptr);
            sf_close(file);
            // The subtype shows that the chosen codec was really used and not the dialog's first
            // one.
            EXPECT_EQ(info.format, SF_FORMAT_WAV | codec.Subtype);
            EXPECT_EQ(info.channels, format.Channels);
            EXPECT_EQ(info.samplerate, format.SampleRate);
            // ADPCM and GSM decode whole blocks: the last one is padded.
            EXPECT_GE(info.frames, 4321);
            EXPECT_LT(info.frames, 4321 + 2048);
            // "fmt ", "fact" with the frames converted, "data".
            const std::vector<uint8_t> bytes = ReadAll(SaveName);
            std::vector<std::string> ids;
            for (const TChunk& chunk : Chunks(bytes)) {
                ids.push_back(chunk.Id);
                if (chunk.Id == "fact") {
                    // "fact" holds the length before padding. It is the only place where the exact
                    // 4321 can be read, since the decoded length may be up to a block longer.
                    EXPECT_EQ(U32(bytes, chunk.At), 4321u);
                }
            }
            EXPECT_EQ(ids, (std::vector<std::string>{"fmt ", "fact", "data"}));
        }
        EXPECT_EQ(names, c.offered);
    }
}

TEST_F(ExportWaveSaving, Mp3SaveDecodesToTheRecordingsLength) {
    RecordTone(true, 6, 44100); // one second
    SaveName = Path("take");
    SaveIndex = 2;
    Panel->CBSaveClick();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Panel->FRecordedFile, Path("take.mp3"));
    EXPECT_FALSE(Panel->CBSave->isEnabled());
    EXPECT_TRUE(Panel->CBOpen->isEnabled());
    SF_INFO info{};
    // Reading the file back needs a libsndfile built with MPEG support.
    SNDFILE* file = sf_open(Path("take.mp3").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    // MP3 works in whole frames and the encoder adds some delay and padding, so the length is only
    // compared to within a tenth of a second.
    EXPECT_NEAR(static_cast<double>(info.frames), 44100.0, 4410.0);
}

TEST_F(ExportWaveSaving, FailingMp3WriteKeepsTheRecording) {
    RecordTone(true, 6, 2000);
    const std::string recording = Panel->TemporaryFileName();
    // The folder doesn't exist, so the file can't be opened for writing. The name also shows that
    // the MP3 filter replaces ".wav".
    SaveName = Path("missing-folder/take.wav");
    SaveIndex = 2;
    Panel->CBSaveClick();
    // The target name is set before anything is written and stays set after the failure.
    EXPECT_EQ(Panel->FRecordedFile, Path("missing-folder/take.mp3"));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, ExportWaveText(ewCaption));
    // Checks only that the text starts with the message, because details may follow it.
    EXPECT_EQ(Messages[0].Text.rfind(ExportWaveText(ewSaveFailed), 0), 0u);
    EXPECT_TRUE(Panel->CBSave->isEnabled());
    EXPECT_TRUE(Panel->HasRecording());
    EXPECT_EQ(Panel->TemporaryFileName(), recording);
    EXPECT_TRUE(std::filesystem::exists(recording));
    EXPECT_FALSE(std::filesystem::exists(Path("missing-folder")));
}

TEST(ExportWaveSettingsDialog, ModesStoredValuesAndMp3Options) {
    TQVRecordSaveSettings settings;
    settings.Codec = 0x31; // not offered in stereo: the first one is chosen
    int changes = 0;
    {
        TFExportWaveSettings dialog(TFExportWaveSettings::wmWave, 2, 44100, settings, [&] { ++changes; });
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Save properties");
        EXPECT_FALSE(dialog.CBCompression->isHidden());
        EXPECT_TRUE(dialog.RBCBR->isHidden());
        EXPECT_EQ(dialog.ChosenCodec(), 0x11);
        // Falling back to the first codec while the dialog opens is no change by the user, so the
        // callback isn't called.
        EXPECT_EQ(changes, 0);
        // The second entry in stereo is Microsoft ADPCM, tag 2. A choice is written to settings at
        // once, without waiting for the dialog to be accepted.
        dialog.CBCompressions->setCurrentIndex(1);
        EXPECT_EQ(settings.Codec, 0x0002);
    }
    // Built on the same settings but without a callback, which is optional.
    TFExportWaveSettings dialog(TFExportWaveSettings::wmMp3, 2, 44100, settings);
    EXPECT_TRUE(dialog.CBCompression->isHidden());
    EXPECT_EQ(dialog.CBBitRate->currentText().toStdString(), "224 kbps");
    EXPECT_EQ(dialog.Mp3Options().Text, "-b 224");
    // Switching to a variable bit rate swaps the controls: the constant rate's box is hidden and
    // the quality slider appears.
    dialog.RBVBR->click();
    EXPECT_FALSE(settings.CRB);
    EXPECT_TRUE(dialog.CBBitRate->isHidden());
    EXPECT_FALSE(dialog.ITQuality->isHidden());
    dialog.CBBitRate1->setCurrentIndex(8); // 128 kbps
    dialog.ITQuality->setValue(9);
    EXPECT_EQ(settings.BitRate1, 8);
    EXPECT_EQ(settings.Quality, 9);
    const TQVMp3Options options = dialog.Mp3Options();
    EXPECT_TRUE(options.Settings.Vbr);
    // With a variable bit rate the rate comes from CBBitRate1, not from the hidden CBBitRate,
    // which still stands at 224.
    EXPECT_EQ(options.Settings.Bitrate, 128);
    EXPECT_EQ(options.Settings.MaxBitrate, 320);
    // The two quality scales run in opposite directions: 9 on the slider comes out as 0 here.
    EXPECT_EQ(options.Settings.VbrQuality, 0);
}

} // namespace
