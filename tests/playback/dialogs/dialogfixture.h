// The device dialogs under test: the transport's module on its real play
// devices, own SoundFont devices on a recording synthesiser stream, the
// loopback port "Port A", and dialog services that answer as the test says
// and keep what was asked.
#pragma once

#include "platform/audio/synth.h"
#include "platform/midi/loopback.h"
#include "playback/devices/device.h"
#include "playback/devices/playdevices.h"
#include "playback/dialogs/dialogservices.h"
#include "tests/playback/transport/transportfixture.h"
#include "tests/support/tempdir.h"

#include <QDialog>
#include <QUrl>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace qvtest::dialogs {

namespace fs = std::filesystem;

// channel, event type, parameter; as the synthesiser streams received them.
using TEvent = std::tuple<int, int, int>;

class TLoggingStream final : public qv::TQVSynthStream {
public:
    explicit TLoggingStream(std::vector<TEvent>& log) : FLog(log) {}
    void Render(float* stereo, int frames) override { std::fill(stereo, stereo + 2 * frames, 0.0f); }
    int FontInit(const std::string& path) override { return fs::exists(path) ? 1 : 0; }
    bool SetFonts(const std::vector<qv::TQVSynthFont>&) override { return true; }

protected:
    bool DoEvent(int channel, int type, int param) override {
        FLog.emplace_back(channel, type, param);
        return true;
    }

private:
    std::vector<TEvent>& FLog;
};

// Set before the transport's fixture and gone after it: the ports outlive
// the rows that opened them.
struct PortsAndFolder {
    qv::TQVLoopbackMidi ports{{"Port A"}, {}};
    fs::path folder = TestTempPath("qv-device-dialogs");
    PortsAndFolder() {
        qv::SetMidiBackend(&ports);
        fs::remove_all(folder);
        fs::create_directories(folder / "user");
        for (const char* name : {"piano.sf2", "strings.sf2", "organ.sf2"}) std::ofstream(folder / name) << "font";
    }
    ~PortsAndFolder() {
        qv::SetMidiBackend(nullptr);
        fs::remove_all(folder);
    }
};

struct DialogFixture : PortsAndFolder, transport::TransportFixture {
    std::vector<TEvent> events;
    std::deque<bool> answers; // answers to questions; Yes when none is left
    std::vector<std::string> asked, warned, help;
    std::vector<QUrl> opened;
    std::string chosenFont;
    qv::TQVVSTDescription* chosenPlugIn = nullptr;
    std::vector<qv::TQVVSTDescription*> plugInCurrent; // what the picker was given
    std::function<int(QDialog&)> exec = [](QDialog&) { return int(QDialog::Rejected); };

    DialogFixture() {
        module->SetRoute(nullptr);
        qv::SetDeviceProgramFolder(folder.string());
        qv::SetSynthStreamFactory(
            [this](int) -> std::unique_ptr<qv::TQVSynthStream> { return std::make_unique<TLoggingStream>(events); });
        qv::DeviceDialogSettings() = {};
    }
    ~DialogFixture() {
        // Every stream closed while the log is still there.
        clock.Free();
        module->JoinPreviewThread();
        for (int i = 0; i < module->PlayDevices().GetCount(); ++i) module->PlayDevices().CloseRows(i);
        qv::SetSynthStreamFactory(nullptr);
        qv::SetDeviceProgramFolder("");
        qv::DeviceDialogSettings() = {};
    }

    std::string Font(const std::string& name) const { return (folder / name).string(); }
    std::string UserTemplates() const { return (folder / "user").string(); }

    // An own SoundFont device with instruments of these (file, program, bank).
    qv::TQVDevice* AddDevice(const std::string& name,
                             const std::vector<std::tuple<std::string, int, int>>& instruments = {}) {
        qv::TQVDevice* device = module->Devices().Add();
        device->SetName(name);
        for (const auto& [file, program, bank] : instruments) {
            qv::TQVDeviceInstrument* instrument = device->AddInstrument();
            instrument->SetFileName(Font(file));
            instrument->SetProgram(program);
            instrument->SetBank(static_cast<uint32_t>(bank));
        }
        return device;
    }
    // The play devices as the program starts with them: own devices, then ports.
    void Ready() {
        module->PlayDevices().BuildDefault();
        module->Devices().Modified = false;
    }
    // Lets the preview notes of a test note end.
    void EndPreviews() {
        clock.WaitForWaiter();
        clock.Advance(5000);
        module->JoinPreviewThread();
    }
    int PlayDeviceIndex(const std::string& name) {
        qv::TQVPlayDevices& list = module->PlayDevices();
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetPlayDevice(i)->Name == name) return i;
        return -1;
    }

    qv::TQVDialogServices Services() {
        qv::TQVDialogServices s = qv::DialogServices();
        s.Ask = [this](QWidget*, const std::string& caption, const std::string& text) {
            asked.push_back(caption + ": " + text);
            if (answers.empty()) return true;
            const bool answer = answers.front();
            answers.pop_front();
            return answer;
        };
        s.Warn = [this](QWidget*, const std::string& caption, const std::string& text) {
            warned.push_back(caption + ": " + text);
        };
        s.ShowHelpTopic = [this](const std::string& topic) { help.push_back(topic); };
        s.Exec = [this](QDialog& dialog) { return exec(dialog); };
        s.ChooseSoundFont = [this](QWidget*, const std::string&) { return chosenFont; };
        s.SelectPlugIn = [this](QWidget*, qv::TQVVSTDescription* current) {
            plugInCurrent.push_back(current);
            return chosenPlugIn;
        };
        s.OpenUrl = [this](const QUrl& url) { opened.push_back(url); };
        return s;
    }
};

} // namespace qvtest::dialogs
