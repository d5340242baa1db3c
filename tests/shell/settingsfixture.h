// The settings dialog's and the first-start wizard's tests: the main form in
// temporary folders, a recording output route, loopback MIDI ports and a
// settable tick count.
#pragma once

#include "tests/shell/shellfixture.h"

#include "platform/midi/loopback.h"
#include "playback/transport/playbackmodule.h"

#include <QScreen>
#include <QGuiApplication>

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <tuple>

namespace qvtest {

// Records what playback sends; every row of every play device has an output.
class TRecordingOutput final : public qv::TQVOutputRoute {
public:
    int Choices = 3;
    qv::TQVMidiOutput Port;
    int ChoiceCount() override { return Choices; }
    // Set: the rows do not open, and OpenError says this.
    std::string Fails;
    qv::TQVOutput GetOutput(int, int) override { return Fails.empty() ? qv::TQVOutput{nullptr, &Port} : qv::TQVOutput{}; }
    bool OpenRows(int) override { return Fails.empty(); }
    std::string OpenError(int) override { return Fails; }
    void CloseRows(int playDevice) override {
        std::lock_guard lock(FLock);
        Closed.push_back(playDevice);
    }
    void SendShort(const qv::TQVOutput&, uint8_t status, uint8_t data1, uint8_t data2, int) override {
        std::lock_guard lock(FLock);
        Shorts.emplace_back(status, data1, data2);
    }
    void SendLong(const qv::TQVOutput&, const uint8_t*, int, int) override {}
    std::vector<std::tuple<int, int, int>> SentShorts() {
        std::lock_guard lock(FLock);
        return Shorts;
    }
    std::vector<int> ClosedRows() {
        std::lock_guard lock(FLock);
        return Closed;
    }

private:
    std::mutex FLock;
    std::vector<std::tuple<int, int, int>> Shorts;
    std::vector<int> Closed;
};

class SettingsFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        qv::SetMidiBackend(&Midi);
    }
    void TearDown() override {
        if (Form && Form->PlaybackModule()) Form->PlaybackModule()->SetRoute(nullptr);
        ShellFixture::TearDown();
        qv::SetMidiBackend(nullptr);
    }
    // The main form with the recording route and a second play device;
    // its tick count is Now.
    qv::TFProgramModule& MakeSettingsForm() {
        MakeForm();
        Form->Clock = [this] { return Now; };
        Form->PlaybackModule()->SetRoute(&Route);
        auto& devices = Form->PlaybackModule()->PlayDevices();
        while (devices.GetCount() < 2) devices.Add("Second " + std::to_string(devices.GetCount()));
        return *Form;
    }
    // The settings file as a set of lines "[section]name=value".
    std::set<std::string> IniLines() const {
        std::set<std::string> lines;
        std::ifstream in(IniFile());
        std::string line, section;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            if (line.front() == '[') section = line;
            else lines.insert(section + line);
        }
        return lines;
    }
    static std::set<std::string> Difference(const std::set<std::string>& a, const std::set<std::string>& b) {
        std::set<std::string> out;
        for (const auto& line : a)
            if (!b.count(line)) out.insert(line);
        return out;
    }
    static QSize ScreenSize() { return QGuiApplication::primaryScreen()->geometry().size(); }

    qv::TQVLoopbackMidi Midi{{"Out A"}, {"In A", "In B"}};
    TRecordingOutput Route;
    uint32_t Now = 1000;
};

} // namespace qvtest
