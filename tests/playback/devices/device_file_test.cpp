// The device list and its file ".dvs": the layout of the file, versioned
// records, damaged files, change marks, copies, and the template shipped in
// the program folder.
#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "playback/devices/device.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qv;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Low byte first, so 256 becomes 00 01. The expected bytes are spelled out by hand so that they do
// not depend on the writer under test.
void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutString(Bytes& b, const std::string& s) {
    // A 16-bit length goes before the characters and there is no terminator: "GM" becomes 02 00 47
    // 4D.
    Put16(b, static_cast<uint16_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}
// The file's head up to the device count.
Bytes Head(uint16_t version, uint16_t section, uint16_t count) {
    // The count is written only when the section number is not zero, so a head without a device
    // section ends two bytes earlier.
    Bytes b{0x24};
    PutString(b, "Quavertone Device file");
    Put16(b, version);
    Put16(b, section);
    if (section) Put16(b, count);
    return b;
}

Bytes Save(const TQVDevices& devices) {
    TQVMemoryStream stream;
    devices.SaveToStream(stream);
    return stream.Data();
}

// Errors pass through to the caller, which lets the tests check both the exception and the state
// of the list afterwards.
void Load(TQVDevices& devices, const Bytes& bytes) {
    TQVMemoryStream stream(bytes);
    devices.LoadFromStream(stream);
}

// Two devices of either kind with instruments that use every field.
void Fill(TQVDevices& devices) {
    // The piano keeps the default program -1 and bank 0, the strings set both, and the synth
    // combines program 0 with a plug-in position. A reader that mixed up "unset" and zero would be
    // noticed.
    TQVDevice* fonts = devices.Add();
    fonts->Kind = 0;
    fonts->SetName("Orchestra");
    TQVDeviceInstrument* piano = fonts->AddInstrument();
    piano->SetFileName("/usr/share/sounds/sf2/TimGM6mb.sf2");
    TQVDeviceInstrument* strings = fonts->AddInstrument();
    strings->SetProgram(48);
    strings->SetBank(128);
    strings->SetFileName("Fonts/Strings.sf2");
    TQVDevice* rack = devices.Add();
    rack->Kind = 1;
    rack->SetName("Rack");
    TQVDeviceInstrument* synth = rack->AddInstrument();
    synth->SetProgram(0);
    synth->SetFileName("Synth One");
    synth->VSTIndex = 3;
}

// Puts kinds, names, instruments and their order into one string, for example "0 Last: [3,0,,0];",
// so a single comparison covers the whole list. Version, Modified and the VST pointer are not in
// it and need checks of their own.
std::string Describe(const TQVDevices& devices) {
    std::string text;
    for (int d = 0; d < devices.GetCount(); ++d) {
        const TQVDevice* device = devices.GetDevice(d);
        text += std::to_string(device->Kind) + " " + device->Name() + ":";
        for (int i = 0; i < device->GetInstrumentCount(); ++i) {
            const TQVDeviceInstrument* instrument = device->GetInstrument(i);
            text += " [" + std::to_string(instrument->Program()) + "," + std::to_string(instrument->Bank()) + "," +
                    instrument->FileName() + "," + std::to_string(instrument->VSTIndex) + "]";
        }
        text += ";";
    }
    return text;
}

TEST(DeviceFile, WritesTheDocumentedLayoutAndReadsItBack) {
    TQVDevices devices;
    TQVDevice* device = devices.Add();
    device->Kind = 0;
    device->SetName("GM");
    TQVDeviceInstrument* instrument = device->AddInstrument();
    instrument->SetProgram(-1);
    instrument->SetBank(2);
    instrument->SetFileName("a.sf2");

    // The expected bytes are put together in file order, and each variable part is preceded by its
    // length or count. Changing the writer's order or widths breaks files already saved, and this
    // comparison shows it.
    Bytes expected = Head(256, 1, 1);
    Put16(expected, 3);                                 // device block version
    expected.insert(expected.end(), {4, 0, 0, 0, 0});  // record length, kind, reserved
    PutString(expected, "GM");
    Put16(expected, 1);                                 // instruments
    Put16(expected, 3);                                 // instrument block version
    // Length of the fixed record: two 32-bit fields, program and bank. The file name and the
    // plug-in position follow outside it.
    expected.push_back(8);
    Put32(expected, 0xFFFFFFFF);                        // program -1
    Put32(expected, 2);                                 // bank
    PutString(expected, "a.sf2");
    Put32(expected, 0);                                 // plug-in position
    EXPECT_EQ(Save(devices), expected);

    TQVDevices full;
    Fill(full);
    TQVDevices read;
    Load(read, Save(full));
    EXPECT_EQ(Describe(read), Describe(full));
    EXPECT_EQ(read.Version, 256);
    // Saving the list just read must give the same bytes, which also catches stored fields that
    // Describe does not print.
    EXPECT_EQ(Save(read), Save(full));
}

// Fixed records longer than the reader's are cut to it, shorter ones keep
// the defaults of the fields they do not reach; either way the reader lands
// on the field that follows.
TEST(DeviceFile, FixedRecordsOfOtherLengths) {
    struct Case {
        uint8_t length;
        int32_t program;
        uint32_t bank;
    };
    // Program 7 and bank 9 are stored in each case as far as the length reaches. Length 4 ends
    // after the program, so the bank stays 0; length 0 leaves program -1 and bank 0; length 12
    // adds four bytes to be skipped.
    for (const Case& c : {Case{4, 7, 0}, Case{8, 7, 9}, Case{12, 7, 9}, Case{0, -1, 0}}) {
        Bytes file = Head(256, 1, 1);
        Put16(file, 3);
        // Length 6, kind 1, three reserved bytes, then two extra ones. If 0xAA and 0xBB were not
        // skipped, they would be taken for the length of the name "Rack".
        file.insert(file.end(), {6, 1, 0, 0, 0, 0xAA, 0xBB}); // a 6-byte device record
        PutString(file, "Rack");
        Put16(file, 1);
        Put16(file, 3);
        file.push_back(c.length);
        Bytes record;
        Put32(record, 7);
        Put32(record, 9);
        // Cuts the eight bytes to the case's length or pads them with 0xEE, so 12 gives four
        // filler bytes.
        record.resize(c.length, 0xEE);
        file.insert(file.end(), record.begin(), record.end());
        PutString(file, "x.sf2");
        // The last field of the file; reading 5 here shows that the record's length was honoured
        // and nothing before it slipped.
        Put32(file, 5);

        TQVDevices devices;
        // The length is converted to int because a uint8_t would be printed as a character.
        ASSERT_NO_THROW(Load(devices, file)) << int(c.length);
        ASSERT_EQ(devices.GetCount(), 1);
        const TQVDevice* device = devices.GetDevice(0);
        EXPECT_EQ(device->Kind, 1);
        EXPECT_EQ(device->Name(), "Rack");
        ASSERT_EQ(device->GetInstrumentCount(), 1);
        const TQVDeviceInstrument* instrument = device->GetInstrument(0);
        EXPECT_EQ(instrument->Program(), c.program) << int(c.length);
        EXPECT_EQ(instrument->Bank(), c.bank) << int(c.length);
        EXPECT_EQ(instrument->FileName(), "x.sf2") << int(c.length);
        EXPECT_EQ(instrument->VSTIndex, 5u) << int(c.length);
    }
}

TEST(DeviceFile, OlderBlockVersionsReadTheirFieldsOnly) {
    // Device blocks of versions 0 to 2, then one of version 3 to show the
    // reader stayed in step.
    Bytes file = Head(256, 1, 4);
    // A version 0 block is nothing but its version number, so the device keeps kind 0 and an empty
    // name.
    Put16(file, 0);
    // Version 1 adds the fixed record, here one byte long with kind 1, and still has no name.
    Put16(file, 1);
    file.insert(file.end(), {1, 1});
    // Version 2 adds the name after the record but no instrument count, so the next two bytes
    // already belong to the next device.
    Put16(file, 2);
    file.insert(file.end(), {1, 0});
    PutString(file, "Named");
    Put16(file, 3);
    file.insert(file.end(), {1, 0});
    PutString(file, "Last");
    Put16(file, 1);
    Put16(file, 1); // an instrument block of version 1: the record only
    file.insert(file.end(), {4, 3, 0, 0, 0});

    TQVDevices devices;
    Load(devices, file);
    // The instrument has program 3 from its 4-byte record; bank, file name and plug-in position
    // keep their defaults, as version 1 stores none of them.
    EXPECT_EQ(Describe(devices), "0 :;1 :;0 Named:;0 Last: [3,0,,0];");
}

TEST(DeviceFile, HeadOfTheFile) {
    struct Case {
        Bytes bytes;
        const char* error; // nullptr: accepted
        int count;
    };
    // The smallest complete version 3 device: kind 0, name "D" and no instruments.
    Bytes device;
    Put16(device, 3);
    device.insert(device.end(), {4, 0, 0, 0, 0});
    PutString(device, "D");
    Put16(device, 0);
    // Takes the head by value, so it appends the device to a copy of its own.
    auto with = [&](Bytes head) {
        head.insert(head.end(), device.begin(), device.end());
        return head;
    };
    Bytes wrongMarker = with(Head(256, 1, 1));
    wrongMarker[0] = '#';
    // The version limit is 256 itself: 0, 255 and 256 load, 257 is refused. In the last case
    // device bytes follow a head without a section, and they must be ignored rather than read as a
    // device.
    const Case cases[] = {
        {with(Head(256, 1, 1)), nullptr, 1},
        {with(Head(255, 1, 1)), nullptr, 1},
        {with(Head(0, 1, 1)), nullptr, 1},
        {with(Head(257, 1, 1)), "Version of file is more then 1.0", 0},
        {with(Head(0xFFFF, 1, 1)), "Version of file is more then 1.0", 0},
        {wrongMarker, "File is not bass", 0},
        {Head(256, 0, 0), nullptr, 0}, // no device section: an empty list
        {with(Head(256, 0, 0)), nullptr, 0},
    };
    for (const Case& c : cases) {
        TQVDevices devices;
        if (c.error) {
            try {
                Load(devices, c.bytes);
                ADD_FAILURE() << "accepted: " << c.error;
            } catch (const EQVError& error) {
                EXPECT_EQ(error.Message(), c.error);
            }
        } else {
            EXPECT_NO_THROW(Load(devices, c.bytes));
        }
        // Checked after a refusal as well, where the fresh list must still be empty.
        EXPECT_EQ(devices.GetCount(), c.count);
    }
}

// A damaged file is refused whole: a clear error, and the list, its version
// and its change mark as they were.
TEST(DeviceFile, DamagedFilesLeaveTheListAsItWas) {
    TQVDevices full;
    Fill(full);
    const Bytes file = Save(full);

    std::vector<Bytes> damaged;
    // Each proper prefix of a good file, from no bytes to one byte short, so a cut falls inside
    // every field once.
    for (size_t cut = 0; cut < file.size(); ++cut) damaged.emplace_back(file.begin(), file.begin() + cut);
    // Announces 65535 devices but supplies two. The count has a fixed width, so the size of any
    // head with a section tells where the devices start in the good file.
    Bytes manyDevices = Head(256, 1, 0xFFFF);
    manyDevices.insert(manyDevices.end(), file.begin() + static_cast<long>(Head(256, 1, 2).size()), file.end());
    damaged.push_back(manyDevices);
    // The same for instruments: 65535 announced, and the data ends right after the first one's
    // block version.
    Bytes manyInstruments = Head(256, 1, 1);
    Put16(manyInstruments, 3);
    manyInstruments.insert(manyInstruments.end(), {4, 0, 0, 0, 0});
    PutString(manyInstruments, "D");
    Put16(manyInstruments, 0xFFFF);
    Put16(manyInstruments, 3);
    damaged.push_back(manyInstruments);

    for (const Bytes& bytes : damaged) {
        TQVDevices devices;
        // Naming the device marks the list as modified, so the mark has to be cleared after this
        // line. Version 7 appears in none of the files, so a version taken over too early would
        // show.
        devices.Add()->SetName("Kept");
        devices.Version = 7;
        devices.Modified = false;
        try {
            Load(devices, bytes);
            ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
        } catch (const EQVError& error) {
            EXPECT_FALSE(error.Message().empty());
            // The stream's own wording must not reach the caller; the loader has to replace it
            // with a message about the file.
            EXPECT_EQ(std::string(error.Message()).find("Stream read error"), std::string::npos);
        }
        EXPECT_EQ(Describe(devices), "0 Kept:;");
        EXPECT_EQ(devices.Version, 7);
        EXPECT_FALSE(devices.Modified);
    }
}

TEST(DeviceFile, ChangesMarkTheListModified) {
    struct Case {
        const char* what;
        std::function<void(TQVDevice&)> change;
        bool modifies;
    };
    // Setting a value that is already there must not mark the list, while a change of letter case
    // alone counts as a change. The "same" cases for program and bank depend on the defaults -1
    // and 0.
    const Case cases[] = {
        {"same name", [](TQVDevice& d) { d.SetName("Piano"); }, false},
        {"name in other case", [](TQVDevice& d) { d.SetName("piano"); }, true},
        {"same program", [](TQVDevice& d) { d.GetInstrument(0)->SetProgram(-1); }, false},
        {"other program", [](TQVDevice& d) { d.GetInstrument(0)->SetProgram(3); }, true},
        {"same bank", [](TQVDevice& d) { d.GetInstrument(0)->SetBank(0); }, false},
        {"other bank", [](TQVDevice& d) { d.GetInstrument(0)->SetBank(1); }, true},
        {"same file", [](TQVDevice& d) { d.GetInstrument(0)->SetFileName("a.sf2"); }, false},
        {"file in other case", [](TQVDevice& d) { d.GetInstrument(0)->SetFileName("A.sf2"); }, true},
        {"move up", [](TQVDevice& d) { d.MoveInstrumentUp(1); }, true},
        {"move down", [](TQVDevice& d) { d.MoveInstrumentDown(0); }, true},
        {"add", [](TQVDevice& d) { d.AddInstrument(); }, true},
        {"remove", [](TQVDevice& d) { EXPECT_NE(d.RemoveInstrument(d.GetInstrument(0)), nullptr); }, true},
    };
    for (const Case& c : cases) {
        TQVDevices devices;
        TQVDevice* device = devices.Add();
        device->SetName("Piano");
        device->AddInstrument()->SetFileName("a.sf2");
        device->AddInstrument()->SetFileName("b.sf2");
        // Building the list sets the mark, so it is cleared just before the one change under test.
        devices.Modified = false;
        c.change(*device);
        EXPECT_EQ(devices.Modified, c.modifies) << c.what;
    }

    TQVDevices devices;
    TQVDevice* device = devices.Add();
    device->AddInstrument()->SetFileName("a.sf2");
    device->AddInstrument()->SetFileName("b.sf2");
    // Swaps indexes 1 and 0, which puts "b.sf2" first.
    device->MoveInstrumentUp(1);
    EXPECT_EQ(device->GetInstrument(0)->FileName(), "b.sf2");
    // An instrument taken out no longer reaches the list.
    std::unique_ptr<TQVDeviceInstrument> removed = device->RemoveInstrument(device->GetInstrument(0));
    // The removal itself has marked the list; without this reset the check below could not tell
    // whether SetProgram did.
    devices.Modified = false;
    removed->SetProgram(9);
    EXPECT_FALSE(devices.Modified);
    // The raw pointer stays usable as long as the returned owner holds the device.
    std::unique_ptr<TQVDevice> gone = devices.Remove(device);
    EXPECT_TRUE(devices.Modified);
    devices.Modified = false;
    gone->SetName("Other");
    EXPECT_FALSE(devices.Modified);
    EXPECT_EQ(devices.GetCount(), 0);
}

TEST(DeviceFile, AssignMakesAnIndependentCopy) {
    TQVDevices devices;
    TQVDevice* source = devices.Add();
    source->Kind = 1;
    source->SetName("Rack");
    for (int program : {0, 5, -1}) source->AddInstrument()->SetProgram(program);
    devices.Modified = false;

    // This device belongs to no list, so setting its name and instruments has to work without one.
    TQVDevice copy;
    copy.AddInstrument()->SetProgram(99); // replaced by the copy
    copy.Assign(*source);
    EXPECT_EQ(copy.Kind, 1);
    EXPECT_EQ(copy.Name(), "Rack");
    ASSERT_EQ(copy.GetInstrumentCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // Different addresses show that instruments are duplicated, not shared between the two
        // devices.
        EXPECT_NE(copy.GetInstrument(i), source->GetInstrument(i));
        EXPECT_EQ(copy.GetInstrument(i)->Program(), source->GetInstrument(i)->Program());
        // The copy now has programs 70, 71 and 72, none of which the source uses.
        copy.GetInstrument(i)->SetProgram(70 + i);
        copy.GetInstrument(i)->SetFileName("changed");
    }
    copy.SetName("Copy");
    EXPECT_EQ(source->GetInstrument(1)->Program(), 5);
    EXPECT_EQ(source->GetInstrument(1)->FileName(), "");
    EXPECT_EQ(source->Name(), "Rack");
    // Neither Assign nor the later changes to the copy may reach the list that owns the source.
    EXPECT_FALSE(devices.Modified);
    EXPECT_EQ(copy.FindInstrumentByProgram(71), copy.GetInstrument(1));
    // Program 5 was overwritten with 71 in the copy, and a search without a match gives nullptr.
    EXPECT_EQ(copy.FindInstrumentByProgram(5), nullptr);
}

TEST(DeviceFile, FindByPlugIn) {
    int a = 0, b = 0;
    // Two distinct non-null addresses serve as plug-in entries. They do not point to real
    // descriptions, so the search may compare them but must not read through them.
    auto* entryA = reinterpret_cast<TQVVSTDescription*>(&a);
    auto* entryB = reinterpret_cast<TQVVSTDescription*>(&b);
    TQVDevices devices;
    TQVDevice* fonts = devices.Add();
    // This device comes first and holds the wanted entry, so the search returns the rack only if
    // it skips devices of kind 0.
    fonts->AddInstrument()->VST = entryA; // a SoundFont device never counts
    TQVDevice* rack = devices.Add();
    rack->Kind = 1;
    // An instrument that was given no plug-in; a search for nullptr must not match it.
    rack->AddInstrument();
    rack->AddInstrument()->VST = entryA;
    EXPECT_EQ(devices.FindByVST(entryA), rack);
    EXPECT_EQ(devices.FindByVST(entryB), nullptr);
    EXPECT_EQ(devices.FindByVST(nullptr), nullptr);
}

// Gives each test a folder tree of its own, named after the process and the test so that parallel
// runs do not collide. Only the program's side is created; the user's folder is left for the code
// under test to make.
class DeviceFileFolders : public ::testing::Test {
protected:
    void SetUp() override {
        FRoot = fs::temp_directory_path() /
                ("qv-devices-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FRoot);
        fs::create_directories(FRoot / "program" / "Templates");
    }
    // Runs even when an ASSERT has ended the test early, so the folder does not stay behind.
    void TearDown() override { fs::remove_all(FRoot); }
    std::string User() const { return (FRoot / "user" / "Templates").string(); }
    std::string Program() const { return (FRoot / "program" / "Templates").string(); }
    // Creates missing parent folders first, because opening the stream would not, and replaces a
    // file that is already there.
    void Write(const fs::path& path, const Bytes& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    fs::path FRoot;
};

TEST_F(DeviceFileFolders, LoadPrefersTheUsersFileAndSaveWritesIt) {
    TQVDevices programList;
    programList.Add()->SetName("From program");
    Write(fs::path(Program()) / "Studio.dvs", Save(programList));

    TQVDevices devices;
    // The list's name selects the file: "Studio" leads to Studio.dvs in either folder.
    devices.Name = "Studio";
    devices.Load(User(), Program());
    EXPECT_EQ(Describe(devices), "0 From program:;");

    TQVDevices none;
    none.Name = "Elsewhere";
    // No file in either folder gives an empty list, not an error.
    none.Load(User(), Program());
    EXPECT_EQ(none.GetCount(), 0);

    // Saving makes the user's folder; the program folder stays as it was.
    devices.GetDevice(0)->SetName("From user");
    ASSERT_TRUE(devices.Modified);
    // Writing the file clears the change mark that SetName set.
    devices.Save(User());
    EXPECT_FALSE(devices.Modified);
    TQVDevices again;
    again.Name = "Studio";
    // Both folders now hold a Studio.dvs with different contents, so the result shows which one
    // wins.
    again.Load(User(), Program());
    EXPECT_EQ(Describe(again), "0 From user:;");
    TQVDevices original;
    original.Name = "Studio";
    // With an empty user folder the program's file is read, which proves that Save did not touch
    // it.
    original.Load("", Program());
    EXPECT_EQ(Describe(original), "0 From program:;");

    // A damaged file in the user's folder is reported and read no further.
    Bytes cut = Save(devices);
    cut.resize(cut.size() - 1);
    Write(fs::path(User()) / "Studio.dvs", cut);
    TQVDevices damaged;
    damaged.Name = "Studio";
    // The program folder still has a good file of this name, but a damaged user file must be
    // reported and not quietly replaced by it.
    EXPECT_THROW(damaged.Load(User(), Program()), EQVError);
    EXPECT_EQ(damaged.GetCount(), 0);
}

// The device list shipped in the program folder's Templates/. With
// QV_UPDATE_DEVICE_TEMPLATE=1 the test writes it again into assets/.
TEST(DeviceFile, ShippedDefaultTemplate) {
    TQVDevices devices;
    TQVDevice* device = devices.Add();
    device->Kind = 0;
    device->SetName("Default");
    TQVDeviceInstrument* instrument = device->AddInstrument();
    instrument->SetProgram(-1);
    instrument->SetBank(0);
    instrument->SetFileName("/usr/share/sounds/sf3/default-GM.sf3");
    const Bytes expected = Save(devices);

    const fs::path asset = fs::path(QV_SOURCE_DIR) / "assets" / "Templates" / "Default.dvs";
    // The variable may be unset, so the pointer is tested before it is compared; any value other
    // than "1" leaves the asset alone.
    if (const char* update = std::getenv("QV_UPDATE_DEVICE_TEMPLATE"); update && std::string(update) == "1") {
        // Happens before the comparison below, so the asset then matches at once. The copy in the
        // program folder is not written here and passes only when it holds the same bytes.
        std::ofstream(asset, std::ios::binary).write(reinterpret_cast<const char*>(expected.data()),
                                                     static_cast<std::streamsize>(expected.size()));
    }
    for (const fs::path& path : {asset, fs::path(QV_PROGRAM_DIR) / "Templates" / "Default.dvs"}) {
        // Stops before the load, so a missing file is reported by its path.
        ASSERT_TRUE(fs::exists(path)) << path;
        TQVMemoryStream stream;
        stream.LoadFromFile(path.string());
        EXPECT_EQ(stream.Data(), expected) << path;
    }
    TQVDevices loaded;
    // No name is set here, so the one a new list starts with has to lead to Default.dvs.
    loaded.Load("", (fs::path(QV_PROGRAM_DIR) / "Templates").string());
    EXPECT_EQ(Describe(loaded), "0 Default: [-1,0,/usr/share/sounds/sf3/default-GM.sf3,0];");
}

} // namespace
