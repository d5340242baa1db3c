// The plug-in catalog against the plug-in world: VST.ini entries whose
// plug-in is missing, names changed in case only, shared groups, URIs with
// commas; and the instruments of a ".dvs" file bound to the catalog by name.
#include "platform/base/inifile.h"
#include "platform/base/streams.h"
#include "platform/vst/lv2plugin.h"
#include "playback/devices/device.h"
#include "playback/plugins/vst.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv {
namespace {

namespace fs = std::filesystem;

class VSTCatalogFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadPlugInBundle(QV_TEST_LV2_BUNDLE)); }
    void SetUp() override {
        Folder = fs::temp_directory_path() / ("qv-vstini-" + std::to_string(getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }
    void Write(const std::string& text) { std::ofstream(Folder / "VST.ini") << text; }
    std::string Read() {
        std::ifstream file(Folder / "VST.ini");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    fs::path Folder;
};

TEST_F(VSTCatalogFile, DropsAMissingPlugInAndForgetsItAtTheNextSave) {
    Write("[VST]\nVSTMax=3\nVST0=urn:quavertone:test:stereo,Strings,Orchestra\n"
          "VST1=urn:quavertone:test:removed,Gone,Orchestra\nVST2=urn:quavertone:test:mono,Flute,\n");
    TQVVST catalog;
    catalog.Load(Folder.string(), "");
    ASSERT_EQ(catalog.Count(), 2);
    EXPECT_EQ(catalog.Get(0)->Name(), "Strings");
    EXPECT_EQ(catalog.Get(1)->Path(), "urn:quavertone:test:mono");
    EXPECT_EQ(catalog.FindByName("gone"), nullptr);
    EXPECT_FALSE(catalog.Modified());
    catalog.Save();
    const std::string text = Read();
    EXPECT_EQ(text.find("removed"), std::string::npos) << text;
    EXPECT_NE(text.find("VSTMax=2"), std::string::npos) << text;
}

TEST_F(VSTCatalogFile, KeepsNamesChangedInCaseOnlyAndListsASharedGroupOnce) {
    TQVVST catalog;
    catalog.SetSaveFolder(Folder.string());
    for (const char* name : {"A", "B", "C"}) {
        TQVVSTDescription* entry = catalog.Add();
        entry->SetPath(std::string("urn:quavertone:test:") + (name[0] == 'B' ? "mono" : "stereo"));
        entry->SetName(name);
        if (name[0] != 'B') entry->SetGroup("G");
    }
    catalog.Save();
    EXPECT_FALSE(catalog.Modified());
    catalog.Get(0)->SetName("a");
    catalog.Get(2)->SetGroup("g");
    EXPECT_FALSE(catalog.Modified());
    EXPECT_EQ(catalog.Get(0)->Name(), "A");
    EXPECT_EQ(catalog.GetGroups(), std::vector<std::string>{"G"});
    catalog.Get(0)->SetName("Alto");
    EXPECT_TRUE(catalog.Modified());
}

TEST_F(VSTCatalogFile, KeepsACommaOfAUriThroughTheFile) {
    EXPECT_EQ(EncodeVSTPath("urn:x,y%z"), "urn:x%2Cy%25z");
    EXPECT_EQ(DecodeVSTPath("urn:x%2cy%25z"), "urn:x,y%z");
    TQVVST catalog;
    catalog.SetSaveFolder(Folder.string());
    TQVVSTDescription* entry = catalog.Add();
    entry->SetPath("urn:x,y");
    entry->SetName("Comma");
    catalog.Save();
    TQVVST again;
    again.Load(Folder.string(), "", [](const std::string& uri) { return uri == "urn:x,y"; });
    ASSERT_EQ(again.Count(), 1);
    EXPECT_EQ(again.Get(0)->Name(), "Comma");
}

// A plug-in device of a ".dvs" file whose instruments name their plug-ins.
class DeviceBinding : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"A", "B", "C"}) {
            TQVVSTDescription* entry = Catalog.Add();
            entry->SetName(name);
            entry->SetPath("urn:quavertone:test:stereo");
        }
    }
    // Writes a device with instruments (name, stored position) and reads it back.
    void ReadDevice(const std::vector<std::pair<std::string, uint32_t>>& instruments) {
        TQVDevices written;
        TQVDevice* device = written.Add();
        device->Kind = 1;
        for (const auto& [name, position] : instruments) {
            TQVDeviceInstrument* instrument = device->AddInstrument();
            instrument->SetFileName(name);
            instrument->VSTIndex = position;
        }
        TQVMemoryStream stream;
        written.SaveToStream(stream);
        TQVMemoryStream reading(stream.Data());
        Devices.LoadFromStream(reading);
    }
    TQVDeviceInstrument& Instrument(int index) { return *Devices.GetDevice(0)->GetInstrument(index); }

    TQVVST Catalog;
    TQVDevices Devices;
};

TEST_F(DeviceBinding, FindsAPlugInByNameWhenAnEntryBeforeItWasRemoved) {
    // Saved as C at position 2 and B at 1; A is removed since.
    ReadDevice({{"C", 2}, {"b", 1}, {"Renamed", 1}, {"", 0}, {"Lost", 7}});
    TQVVSTDescription* c = Catalog.Get(2);
    Catalog.Remove(Catalog.Get(0));
    Devices.BindPlugIns(Catalog);
    EXPECT_EQ(Instrument(0).VST, c);
    EXPECT_EQ(Instrument(0).VSTIndex, 1u);
    EXPECT_EQ(Instrument(1).VST, Catalog.FindByName("B"));
    // No name matches: the stored position, where it is in the catalog.
    EXPECT_EQ(Instrument(2).VST, c);
    // No name: no plug-in (a file stores position 0 for none too).
    EXPECT_EQ(Instrument(3).VST, nullptr);
    EXPECT_EQ(Instrument(4).VST, nullptr);
}

TEST_F(DeviceBinding, LeavesSoundFontDevicesAlone) {
    TQVDevice* fonts = Devices.Add();
    fonts->Kind = 0;
    TQVDeviceInstrument* instrument = fonts->AddInstrument();
    instrument->SetFileName("A");
    Devices.BindPlugIns(Catalog);
    EXPECT_EQ(instrument->VST, nullptr);
}

} // namespace
} // namespace qv
