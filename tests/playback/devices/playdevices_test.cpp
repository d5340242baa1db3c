#include "tests/support/tempdir.h"
#include "platform/audio/synth.h"
#include "platform/base/exception.h"
#include "platform/midi/loopback.h"
#include "platform/midi/midiports.h"
#include "playback/devices/device.h"
#include "playback/devices/playdevices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace qv;

namespace {

// Own devices "Synth" (opens) and "Broken" (a kind that never opens), then
// the loopback ports "Port A" and "Port B": indexes 0 to 3.
constexpr int Synth = 0, Broken = 1, PortA = 2, PortB = 3;

// A synthesiser stream whose fonts load unless their name begins with "gone".
class TPlayDevicesStream final : public TQVSynthStream {
public:
    void Render(float* stereo, int frames) override { std::fill(stereo, stereo + 2 * frames, 0.0f); }
    int FontInit(const std::string& path) override { return path.rfind("gone", 0) == 0 ? 0 : 1; }
    bool SetFonts(const std::vector<TQVSynthFont>&) override { return true; }

protected:
    bool DoEvent(int, int, int) override { return true; }
};

class PlayDevices : public ::testing::Test {
protected:
    void SetUp() override {
        SetMidiBackend(&FPorts);
        SetSynthStreamFactory([](int) { return std::make_unique<TPlayDevicesStream>(); });
        FDevices.Add()->SetName("Synth");
        FDevices.GetDevice(Synth)->AddInstrument()->SetFileName("piano.sf2");
        TQVDevice* broken = FDevices.Add();
        broken->SetName("Broken");
        broken->Kind = 7;
    }
    void TearDown() override {
        SetSynthStreamFactory(nullptr);
        SetMidiBackend(nullptr);
    }

    // A play device with rows to the given destinations, named as the
    // default list names them.
    TQVPlayDevice* Make(TQVPlayDevices& list, const std::string& name, const std::vector<int>& rows) {
        static const char* const names[] = {"Synth", "Broken", "Port A", "Port B"};
        TQVPlayDevice* device = list.Add(name);
        device->ClearRows();
        for (int row : rows) device->AppendRow(row >= 0 && row < 4 ? names[row] : "Gone", row);
        return device;
    }

    static std::string PortOf(const TQVOutput& output) { return output.Port ? output.Port->ProductName() : ""; }

    static std::vector<std::string> Names(const TQVPlayDevices& list) {
        std::vector<std::string> names;
        for (int i = 0; i < list.GetCount(); ++i) names.push_back(list.GetPlayDevice(i)->Name);
        return names;
    }

    TQVLoopbackMidi FPorts{{"Port A", "Port B"}, {}};
    TQVDevices FDevices;
};

std::vector<uint8_t> Saved(const TQVPlayDevices& list) {
    TQVMemoryStream stream;
    list.SaveToStream(stream);
    return stream.Data();
}

} // namespace

TEST_F(PlayDevices, RowsAndPlayDevicesAreClampedToTheirLists) {
    TQVPlayDevices list(FDevices);
    TQVPlayDevice* device = Make(list, "Three", {Synth, PortA, PortB});
    Make(list, "Second", {PortA});
    const std::vector<std::pair<int, int>> cases = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {1000, 2}};
    for (const auto& [asked, row] : cases) {
        EXPECT_EQ(device->GetRow(asked), device->GetRow(row)) << asked;
        EXPECT_EQ(device->GetRowName(asked), device->GetRowName(row)) << asked;
        EXPECT_EQ(list.GetPlayDevice(asked)->Name, asked <= 0 ? "Three" : "Second") << asked;
    }
    EXPECT_EQ(device->GetRowName(2), "Port B");

    device->ClearRows();
    EXPECT_EQ(device->GetRow(0), nullptr);
    EXPECT_EQ(device->GetRowName(5), "Three");
    EXPECT_FALSE(list.GetOutput(0, 0));
    list.Clear();
    EXPECT_EQ(list.GetPlayDevice(0), nullptr);
    EXPECT_FALSE(list.GetOutput(0, 0));
    EXPECT_FALSE(list.OpenRows(0));
}

TEST_F(PlayDevices, DeviceMinusOneIsRowZeroAndANumberPastTheEndTheLastRow) {
    TQVPlayDevices list(FDevices);
    Make(list, "Mix", {PortA, Synth, PortB});
    EXPECT_EQ(PortOf(list.GetOutput(0, -1)), "Port A");
    EXPECT_NE(list.GetOutput(0, 1).Device, nullptr);
    EXPECT_EQ(PortOf(list.GetOutput(0, 2)), "Port B");
    EXPECT_EQ(PortOf(list.GetOutput(0, 15)), "Port B");

    // What goes to a port row reaches the port.
    list.GetOutput(0, 15).Port->PutShort(0x91, 64, 80);
    ASSERT_EQ(FPorts.Sent().size(), 1u);
    EXPECT_EQ(FPorts.Sent()[0].Port, "Port B");
    EXPECT_EQ(FPorts.Sent()[0].Bytes, (std::vector<uint8_t>{0x91, 64, 80}));
}

// A row without output is marked Failed at its first message, which goes to
// row 0; later messages go to row 0 without a new attempt, even once the
// destination could open.
TEST_F(PlayDevices, AFailingRowIsRedirectedToRowZeroForGood) {
    struct TCase {
        const char* Why;
        int Index;
        std::function<void()> Repair;
    };
    const std::vector<TCase> cases = {
        {"own device that does not open", Broken, [this] { FDevices.GetDevice(Broken)->Kind = 0; }},
        {"port that refuses to open", PortB, [this] { FPorts.SetOutputFails(1, false); }},
        {"index past every destination", 4, [this] { FPorts.SetOutputs({"Port A", "Port B", "Port C"}); }},
        {"negative index", -3, [] {}},
    };
    for (const TCase& c : cases) {
        FPorts.SetOutputs({"Port A", "Port B"});
        FPorts.SetOutputFails(1, true);
        FDevices.GetDevice(Broken)->Kind = 7;
        TQVPlayDevices list(FDevices);
        Make(list, "Mix", {PortA, c.Index});
        TQVRealDevice* row = list.GetPlayDevice(0)->GetRow(1);

        EXPECT_EQ(PortOf(list.GetOutput(0, 1)), "Port A") << c.Why;
        EXPECT_TRUE(row->Failed) << c.Why;
        EXPECT_FALSE(row->Opened) << c.Why;
        c.Repair();
        EXPECT_EQ(PortOf(list.GetOutput(0, 1)), "Port A") << c.Why;
        EXPECT_EQ(PortOf(list.GetOutput(0, 7)), "Port A") << c.Why;
        EXPECT_FALSE(row->Opened) << c.Why;
        // Opening the play device skips the failed row.
        list.CloseRows(0);
        EXPECT_TRUE(list.OpenRows(0)) << c.Why;
        EXPECT_FALSE(row->Opened) << c.Why;
    }
}

// Row 0 is where failures go, so it is never given up: a one-row play device
// whose row does not open gives nothing, and sounds once it can.
TEST_F(PlayDevices, RowZeroWithoutOutputIsAskedAgain) {
    FPorts.SetOutputFails(0, true);
    TQVPlayDevices list(FDevices);
    Make(list, "Alone", {PortA});
    for (int asked : {-1, 0, 3}) EXPECT_FALSE(list.GetOutput(0, asked)) << asked;
    EXPECT_FALSE(list.GetPlayDevice(0)->GetRow(0)->Failed);
    FPorts.SetOutputFails(0, false);
    EXPECT_EQ(PortOf(list.GetOutput(0, 3)), "Port A");
}

TEST_F(PlayDevices, OpenRowsOpensTheFirstRowThatOpensAndTheOthersAtFirstUse) {
    TQVPlayDevices list(FDevices);
    Make(list, "Ports", {PortA, PortB});
    Make(list, "Broken first", {Broken, PortB, PortA});
    EXPECT_TRUE(list.OpenRows(0));
    EXPECT_EQ(FPorts.OpenOutputCount(), 1);
    EXPECT_TRUE(list.GetPlayDevice(0)->GetRow(0)->Opened);
    EXPECT_FALSE(list.GetPlayDevice(0)->GetRow(1)->Opened);
    EXPECT_EQ(PortOf(list.GetOutput(0, 1)), "Port B");
    EXPECT_EQ(FPorts.OpenOutputCount(), 2);
    // An open row gives its output without opening again.
    list.GetOutput(0, 0);
    list.GetOutput(0, 1);
    EXPECT_EQ(FPorts.OutputOpens(), 2);
    list.CloseRows(0);
    EXPECT_EQ(FPorts.OpenOutputCount(), 0);
    EXPECT_FALSE(list.GetPlayDevice(0)->GetRow(1)->Opened);

    // A row that does not open is passed over (and not marked).
    EXPECT_TRUE(list.OpenRows(1));
    EXPECT_FALSE(list.GetPlayDevice(1)->GetRow(0)->Failed);
    EXPECT_TRUE(list.GetPlayDevice(1)->GetRow(1)->Opened);
    EXPECT_FALSE(list.GetPlayDevice(1)->GetRow(2)->Opened);
    Make(list, "Nothing", {Broken, 9});
    EXPECT_FALSE(list.OpenRows(2));
}

// Why the rows gave no output: the first row that failed, with its
// destination and the reason its opening gave.
TEST_F(PlayDevices, TheOpenErrorNamesTheRowAndItsReason) {
    FPorts.SetOutputFails(1, true);
    TQVPlayDevices list(FDevices);
    Make(list, "Fine", {PortA});
    Make(list, "Broken first", {Broken, PortB});
    EXPECT_TRUE(list.OpenRows(0));
    EXPECT_EQ(list.OpenError(0), "");
    EXPECT_FALSE(list.OpenRows(1));
    EXPECT_EQ(list.OpenError(1), "\"Broken\" of the play device \"Broken first\": "
                                 "The device is of an unknown kind.");
    list.GetPlayDevice(1)->GetRow(0)->SetDeviceIndex(PortB);
    EXPECT_FALSE(list.OpenRows(1));
    EXPECT_NE(list.OpenError(1).find("The MIDI port does not open"), std::string::npos) << list.OpenError(1);

    // A SoundFont device none of whose fonts is there names them.
    TQVDevice* gone = FDevices.Add();
    gone->SetName("Gone fonts");
    gone->AddInstrument()->SetFileName("gone.sf2");
    TQVPlayDevice* device = list.Add("Gone fonts");
    device->ClearRows();
    device->AppendRow("Gone fonts", FDevices.GetCount() - 1);
    EXPECT_FALSE(list.GetOutput(2, 0));
    EXPECT_NE(list.OpenError(2).find("gone.sf2"), std::string::npos) << list.OpenError(2);
}

// An own-device row plays a copy of the device as it was defined when the
// row opened.
TEST_F(PlayDevices, AnOwnDeviceRowOpensACopyOfTheDevice) {
    TQVPlayDevices list(FDevices);
    Make(list, "Synth", {Synth});
    FDevices.GetDevice(Synth)->GetInstrument(0)->SetProgram(5);
    const TQVOutput output = list.GetOutput(0, 0);
    ASSERT_NE(output.Device, nullptr);
    EXPECT_NE(output.Device, FDevices.GetDevice(Synth));
    EXPECT_EQ(output.Device->Name(), "Synth");
    EXPECT_EQ(output.Device->GetInstrumentCount(), 1);
    EXPECT_EQ(list.GetOutput(0, 0).Device, output.Device);
}

// A row closes what it opened, whatever its index has come to mean since.
TEST_F(PlayDevices, ARowClosesWhatItOpened) {
    TQVPlayDevices list(FDevices);
    Make(list, "A", {PortA});
    TQVRealDevice* row = list.GetPlayDevice(0)->GetRow(0);
    ASSERT_EQ(PortOf(list.GetOutput(0, 0)), "Port A");
    // A new own device: index 2 now names it, but the port is what is open.
    FDevices.Add()->SetName("New");
    list.CloseRows(0);
    EXPECT_EQ(FPorts.OpenOutputCount(), 0);
    EXPECT_FALSE(row->Opened);

    // The index changed to another kind of destination while open.
    row->SetDeviceIndex(PortB + 1);
    ASSERT_EQ(PortOf(list.GetOutput(0, 0)), "Port B");
    row->SetDeviceIndex(Synth);
    EXPECT_NE(list.GetOutput(0, 0).Device, nullptr);
    EXPECT_EQ(FPorts.OpenOutputCount(), 0);
}

TEST_F(PlayDevices, TheDefaultListHasOwnDevicesThenPortsAndIsNotBuiltOverAnOpenRow) {
    TQVPlayDevices list(FDevices);
    list.BuildDefault();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Synth", "Broken", "Port A", "Port B"}));
    for (int i = 0; i < list.GetCount(); ++i) {
        EXPECT_EQ(list.GetPlayDevice(i)->GetRowCount(), 1);
        EXPECT_EQ(list.GetPlayDevice(i)->GetRowName(0), list.GetPlayDevice(i)->Name);
        EXPECT_EQ(list.GetPlayDevice(i)->GetRow(0)->DeviceIndex(), i);
    }
    EXPECT_TRUE(list.Modified);

    ASSERT_TRUE(list.OpenRows(3));
    FPorts.SetOutputs({"Port C"});
    list.BuildDefault();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Synth", "Broken", "Port A", "Port B"}));
    EXPECT_TRUE(list.GetPlayDevice(3)->GetRow(0)->Opened);
    list.CloseRows(3);
    list.BuildDefault();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Synth", "Broken", "Port C"}));
}

TEST_F(PlayDevices, SynchronizeFollowsTheDevicesAndPorts) {
    TQVPlayDevices list(FDevices);
    list.BuildDefault();
    TQVPlayDevice* mix = list.Add("Mix");
    mix->SetRowName(0, "Port B");
    mix->AppendRow("Synth", 0);
    list.Modified = false;

    // A new own device: its play device comes at the end, pointing at it,
    // and the ports' rows move up by one. "Mix" names nothing and goes.
    FDevices.Add()->SetName("Strings");
    list.Synchronize();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Synth", "Broken", "Port A", "Port B", "Strings"}));
    EXPECT_EQ(list.FindByName("Mix"), nullptr);
    EXPECT_EQ(list.FindByName("strings")->GetRow(0)->DeviceIndex(), 2);
    EXPECT_EQ(list.FindByName("Port B")->GetRow(0)->DeviceIndex(), 4);
    EXPECT_TRUE(list.Modified);

    // A renamed device's play device goes and one with the new name comes
    // at the end; a port that went away loses its play device.
    FDevices.GetDevice(Synth)->SetName("Piano");
    FPorts.SetOutputs({"Port B"});
    list.Synchronize();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Broken", "Port B", "Strings", "Piano"}));
    EXPECT_EQ(list.FindByName("Piano")->GetRow(0)->DeviceIndex(), 0);
    EXPECT_EQ(list.FindByName("Port B")->GetRow(0)->DeviceIndex(), 3);
}

// Deleting or moving rows leaves the device numbers of parts as they are:
// a number addresses whatever row has it now.
TEST_F(PlayDevices, DeletingOrMovingRowsChangesWhatANumberAddresses) {
    TQVPlayDevices list(FDevices);
    TQVPlayDevice* device = Make(list, "Mix", {PortA, PortB, Synth});
    list.Modified = false;
    EXPECT_TRUE(device->MoveRow(0, 2));
    EXPECT_TRUE(list.Modified);
    EXPECT_EQ(device->GetRowName(0), "Port B");
    EXPECT_EQ(device->GetRowName(1), "Synth");
    EXPECT_EQ(device->GetRowName(2), "Port A");
    EXPECT_EQ(PortOf(list.GetOutput(0, 2)), "Port A");
    for (const auto& [index, delta] : std::vector<std::pair<int, int>>{{0, -1}, {2, 1}, {1, 5}, {-1, 1}, {3, -1}})
        EXPECT_FALSE(device->MoveRow(index, delta)) << index << " " << delta;

    device->DeleteRow(0);
    EXPECT_EQ(device->GetRowCount(), 2);
    EXPECT_NE(list.GetOutput(0, 0).Device, nullptr);
    EXPECT_EQ(PortOf(list.GetOutput(0, 1)), "Port A");
    EXPECT_EQ(PortOf(list.GetOutput(0, 2)), "Port A");
    device->DeleteRow(5);
    EXPECT_EQ(device->GetRowCount(), 2);

    // A new row copies row 0.
    device->AddRow();
    EXPECT_EQ(device->GetRowName(2), "Synth");
    EXPECT_EQ(device->GetRow(2)->DeviceIndex(), Synth);
}

TEST_F(PlayDevices, TheFileReadsBackAsItWasWritten) {
    TQVPlayDevices list(FDevices);
    list.BuildDefault();
    TQVPlayDevice* mix = Make(list, "Mix ä", {PortB, Synth, 77, -2});
    mix->GetRow(1)->Reserved = -123456;
    mix->SetRowName(2, "Somewhere else");
    const auto bytes = Saved(list);

    TQVPlayDevices read(FDevices);
    Make(read, "Old", {Synth});
    TQVMemoryStream stream(bytes);
    read.LoadFromStream(stream);
    EXPECT_FALSE(read.Modified);
    EXPECT_EQ(Saved(read), bytes);
    EXPECT_EQ(Names(read), (std::vector<std::string>{"Synth", "Broken", "Port A", "Port B", "Mix ä"}));
    const TQVPlayDevice* back = read.GetPlayDevice(4);
    ASSERT_EQ(back->GetRowCount(), 4);
    EXPECT_EQ(back->GetRowName(2), "Somewhere else");
    EXPECT_EQ(back->GetRow(1)->Reserved, -123456);
    EXPECT_EQ(back->GetRow(2)->DeviceIndex(), 77);
    EXPECT_EQ(back->GetRow(3)->DeviceIndex(), -2);
    // Loaded rows report their changes to the list.
    read.GetPlayDevice(4)->GetRow(0)->SetDeviceIndex(1);
    EXPECT_TRUE(read.Modified);
}

TEST_F(PlayDevices, OlderBlocksAndAListVersionOfZero) {
    // Play device "P" of block version 1 (no rows), play device "Q" of
    // version 2 with no rows, one with a row of block version 1.
    const std::vector<uint8_t> older = {
        1, 0, 3, 0,                            // list version 1, three play devices
        1, 0, 1, 0, 'P',                       // version 1: the name only
        2, 0, 1, 0, 'Q', 0, 0,                 // version 2: no rows
        2, 0, 1, 0, 'R', 1, 0, 1, 0, 'S', 1, 0, 3, 0, 0, 0 // a row block of version 1: index 3
    };
    TQVPlayDevices list(FDevices);
    TQVMemoryStream stream(older);
    list.LoadFromStream(stream);
    ASSERT_EQ(Names(list), (std::vector<std::string>{"P", "Q", "R"}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list.GetPlayDevice(i)->GetRowCount(), 1);
        EXPECT_EQ(list.GetPlayDevice(i)->GetRowName(0), list.GetPlayDevice(i)->Name);
    }
    EXPECT_EQ(list.GetPlayDevice(2)->GetRowName(0), "S");
    EXPECT_EQ(list.GetPlayDevice(2)->GetRow(0)->DeviceIndex(), 3);
    EXPECT_EQ(list.GetPlayDevice(2)->GetRow(0)->Reserved, 0);

    // Version 0 leaves the list as it is, and no default is built for it.
    const auto before = Saved(list);
    TQVMemoryStream zero(std::vector<uint8_t>{0, 0, 5, 0});
    list.LoadFromStream(zero);
    EXPECT_EQ(Saved(list), before);

    const auto folder = qvtest::TestTempPath("pdv-zero");
    std::filesystem::create_directories(folder);
    TQVMemoryStream(std::vector<uint8_t>{0, 0}).SaveToFile((folder / "Default.pdv").string());
    TQVPlayDevices atStart(FDevices);
    atStart.Load(folder.string(), "");
    EXPECT_EQ(atStart.GetCount(), 0);
    EXPECT_FALSE(atStart.Modified);
    std::filesystem::remove_all(folder);
}

// A file cut anywhere, or one whose counts promise more than it holds, is an
// error with a message, and the list stays as it was.
TEST_F(PlayDevices, ADamagedFileLeavesTheListUnchanged) {
    TQVPlayDevices source(FDevices);
    source.BuildDefault();
    Make(source, "Mix", {PortB, Synth});
    const auto bytes = Saved(source);

    TQVPlayDevices list(FDevices);
    Make(list, "Kept", {PortA, Synth});
    list.Modified = false;
    const auto before = Saved(list);
    auto expectRefused = [&](std::vector<uint8_t> damaged, const std::string& what) {
        TQVMemoryStream stream(std::move(damaged));
        try {
            list.LoadFromStream(stream);
            ADD_FAILURE() << what << " was read";
        } catch (const EQVError& e) {
            EXPECT_NE(e.Message().find("damaged"), std::string::npos) << what;
        }
        EXPECT_EQ(Saved(list), before) << what;
        EXPECT_FALSE(list.Modified) << what;
    };
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        expectRefused(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)), "cut at " + std::to_string(cut));

    std::vector<uint8_t> manyDevices = bytes;
    manyDevices[2] = manyDevices[3] = 0xFF;
    expectRefused(manyDevices, "65535 play devices");
    // The first play device ("Synth") with 65535 rows.
    std::vector<uint8_t> manyRows = bytes;
    const size_t rowCount = 4 + 2 + 2 + 5;
    manyRows[rowCount] = manyRows[rowCount + 1] = 0xFF;
    expectRefused(manyRows, "65535 rows");
}

TEST_F(PlayDevices, LoadSaveAndTheFileWrittenAtShutdown) {
    const auto root = qvtest::TestTempPath("pdv-files");
    std::filesystem::remove_all(root);
    const auto user = root / "user" / "Templates";
    const auto program = root / "program" / "Templates";
    std::filesystem::create_directories(program);
    {
        // In the program's folder only.
        TQVPlayDevices shipped(FDevices);
        Make(shipped, "Shipped", {PortA});
        shipped.Save(program.string());
        EXPECT_FALSE(shipped.Modified);
    }
    ASSERT_TRUE(std::filesystem::exists(program / "Default.pdv"));
    {
        TQVPlayDevices list(FDevices);
        list.SaveFolder = user.string();
        list.Load(user.string(), program.string());
        EXPECT_EQ(Names(list), std::vector<std::string>{"Shipped"});
        // Unchanged: nothing is written.
    }
    EXPECT_FALSE(std::filesystem::exists(user));
    {
        TQVPlayDevices list(FDevices);
        list.SaveFolder = user.string();
        list.Load(user.string(), program.string());
        list.Add("Mine");
    }
    // Written into the user's folder, made for it; read from there first.
    ASSERT_TRUE(std::filesystem::exists(user / "Default.pdv"));
    {
        TQVPlayDevices list(FDevices);
        list.Load(user.string(), program.string());
        EXPECT_EQ(Names(list), (std::vector<std::string>{"Shipped", "Mine"}));
    }
    {
        // Neither folder has "Other.pdv": the default list, written at the end.
        TQVPlayDevices list(FDevices);
        list.Name = "Other";
        list.SaveFolder = user.string();
        list.Load(user.string(), program.string());
        EXPECT_EQ(Names(list), (std::vector<std::string>{"Synth", "Broken", "Port A", "Port B"}));
    }
    ASSERT_TRUE(std::filesystem::exists(user / "Other.pdv"));

    // A damaged file: an error naming it, and the file stays for the user.
    const auto size = std::filesystem::file_size(user / "Default.pdv");
    std::filesystem::resize_file(user / "Default.pdv", size - 1);
    {
        TQVPlayDevices list(FDevices);
        list.SaveFolder = user.string();
        try {
            list.Load(user.string(), program.string());
            ADD_FAILURE() << "a damaged file was read";
        } catch (const EQVError& e) {
            EXPECT_NE(e.Message().find("Default.pdv"), std::string::npos) << e.Message();
        }
        EXPECT_EQ(list.GetCount(), 0);
    }
    EXPECT_EQ(std::filesystem::file_size(user / "Default.pdv"), size - 1);
    std::filesystem::remove_all(root);
}
