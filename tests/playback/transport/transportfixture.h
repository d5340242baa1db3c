// The transport under test: a playback module on a clock the test steps, an
// output route that records what reaches each row, and a document with a
// score window.
#pragma once

#include "model/movement.h"
#include "platform/base/clock.h"
#include "platform/midi/midiports.h"
#include "playback/devices/device.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/sequencer.h"
#include "tests/playback/transport/gateclock.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <QCoreApplication>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qvtest::transport {

// One message that reached an output.
struct TSent {
    int PlayDevice = 0;
    int Row = 0; // the row asked for, clamped
    bool Long = false;
    std::vector<uint8_t> Bytes;
    double Time = 0;
    bool operator==(const TSent& other) const {
        return PlayDevice == other.PlayDevice && Row == other.Row && Long == other.Long && Bytes == other.Bytes;
    }
};

// Play devices of two rows: row 0 a port, row 1 an own device.
class TRecordingRoute final : public qv::TQVOutputRoute {
public:
    explicit TRecordingRoute(qv::TQVClock& clock) : FClock(clock) { Device.Kind = 0; }
    qv::TQVMidiOutput Port;
    qv::TQVDevice Device;
    int Choices = 3;
    bool HasOutput = true;
    bool OpenResult = true;
    // Row 0 gives the own device (and row 1 the port) when set.
    bool DeviceFirst = false;
    // What OpenError answers.
    std::string Error;
    int Opens = 0;
    std::vector<int> Closed; // play devices whose rows were closed
    std::function<void()> OnCloseRows;

    int ChoiceCount() override { return Choices; }
    qv::TQVOutput GetOutput(int, int row) override {
        if (!HasOutput) return {};
        return (row == 1) != DeviceFirst ? qv::TQVOutput{&Device, nullptr} : qv::TQVOutput{nullptr, &Port};
    }
    std::string OpenError(int) override { return Error; }
    bool OpenRows(int) override {
        ++Opens;
        return OpenResult;
    }
    void CloseRows(int playDevice) override {
        Closed.push_back(playDevice);
        if (OnCloseRows) OnCloseRows();
    }
    void SendShort(const qv::TQVOutput& output, uint8_t status, uint8_t data1, uint8_t data2, int) override {
        Record(output, false, {status, data1, data2});
    }
    void SendLong(const qv::TQVOutput& output, const uint8_t* data, int length, int) override {
        Record(output, true, std::vector<uint8_t>(data, data + length));
    }
    std::vector<TSent> Sent() {
        std::lock_guard lock(FLock);
        return FSent;
    }
    // The play device messages are looked up in: set by the test alongside
    // the module's output index.
    int PlayDevice = 0;

private:
    void Record(const qv::TQVOutput& output, bool isLong, std::vector<uint8_t> bytes) {
        std::lock_guard lock(FLock);
        FSent.push_back({PlayDevice, output.Device ? 1 : 0, isLong, std::move(bytes), FClock.NowMs()});
    }
    qv::TQVClock& FClock;
    std::mutex FLock;
    std::vector<TSent> FSent;
};

struct TransportFixture : WindowFixture {
    TGateClock clock;
    TRecordingRoute route{clock};
    std::unique_ptr<qv::TQVPlaybackModule> module = std::make_unique<qv::TQVPlaybackModule>(&clock);
    std::unique_ptr<qv::TQVDocumentPlayback> document;
    std::vector<std::string> messages;

    TransportFixture() : WindowFixture("systems", 0, 800, 600) {
        qv::SetSequencerFactory(nullptr);
        score.GetPiece(0)->SetTempo(120);
        document = std::make_unique<qv::TQVDocumentPlayback>(*module, *window);
        module->SetRoute(&route);
        module->ActiveDocument = [this] { return document.get(); };
        module->Hooks.MessageBox = [this](const std::string& caption, const std::string& text) {
            messages.push_back(caption + ": " + text);
        };
    }
    ~TransportFixture() {
        clock.Free();
        if (module->Playing() || module->Recording()) module->AStopExecute();
        document.reset();
        module.reset();
        host.reset();
    }
    static void ProcessEvents() { QCoreApplication::processEvents(); }
};

} // namespace qvtest::transport
