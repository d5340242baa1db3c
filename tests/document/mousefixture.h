// What the mouse tests of the document form share: a form on the entry host
// with a score of four quarter notes a measure, the notes' places in the
// window, presses and releases as the window gets them, and the page
// objects the score laid out.
#pragma once

#include "tests/document/entryfakes.h"

#include "layout/layoutrecords.h"
#include "model/columnlayout.h"
#include "platform/midi/midiports.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/drawpage.h"

#include <QCoreApplication>

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace qvtest {

// The output of the program's playback: every short message sent.
class TSoundRoute final : public qv::TQVOutputRoute {
public:
    int ChoiceCount() override { return 1; }
    qv::TQVOutput GetOutput(int, int) override { return {nullptr, &Port}; }
    bool OpenRows(int) override { return true; }
    void CloseRows(int) override {}
    void SendShort(const qv::TQVOutput&, uint8_t status, uint8_t data1, uint8_t data2, int) override {
        std::lock_guard lock(FLock);
        FSent.push_back({status, data1, data2});
    }
    void SendLong(const qv::TQVOutput&, const uint8_t*, int, int) override {}
    // The note-ons sent (status 0x9n): channel, key and velocity.
    std::vector<std::array<int, 3>> NoteOns() {
        std::lock_guard lock(FLock);
        std::vector<std::array<int, 3>> ons;
        for (const auto& m : FSent)
            if ((m[0] & 0xF0) == 0x90) ons.push_back({m[0] & 15, m[1], m[2]});
        return ons;
    }

private:
    qv::TQVMidiOutput Port;
    std::mutex FLock;
    std::vector<std::array<uint8_t, 3>> FSent;
};

// The entry host that may protect the document and may have the program's
// playback (set before the form is made).
class TMouseHost : public TEntryHost {
public:
    explicit TMouseHost(const fs::path& ini) : TEntryHost(ini) { Module.SetRoute(&Route); }
    ~TMouseHost() override { Module.SetRoute(nullptr); }
    bool Protected = false;
    bool WithPlayback = false;
    TSoundRoute Route;
    qv::TQVPlaybackModule Module;
    bool IsDocumentProtected(qv::TFFileEditor&) override { return Protected; }
    qv::TQVPlaybackModule* PlaybackModule() override { return WithPlayback ? &Module : nullptr; }
};

class TMouseTest : public TEntryTest {
protected:
    TMouseHost& MouseHost() {
        if (!Host) Host = std::make_unique<TMouseHost>(Ini);
        return static_cast<TMouseHost&>(*Host);
    }
    qv::TFFileEditor& Open(int measures = 4) {
        MouseHost();
        qv::TFFileEditor& editor = OpenEntryScore(measures);
        editor.PClient->show();
        // The drawing measures the staff rows the hit tests read.
        Window().RenderPending();
        return editor;
    }
    qv::TQVWindow& Window() { return *Editor->QVWindow; }
    qv::TQVScore& Score() { return *Editor->QVScore; }

    // The layout item of the index-th note or rest (0..3) of a measure.
    qv::TQVCalcItem* NoteItem(int measure, int index) {
        qv::TQVColumnLayout* column = Score().GetPiece(0)->GetColumnLayout(measure);
        if (!column) return nullptr;
        for (size_t i = 0; i < column->ItemCount && i < column->Items.size(); ++i) {
            qv::TQVCalcItem* item = column->Items[i].get();
            if (item->Kind != qv::CalcKind::Element || !item->Item || item->Tick != index * 128) continue;
            const uint8_t type = item->Item->ItemType();
            if (type == qv::itNote || type == qv::itRest) return item;
        }
        return nullptr;
    }
    // Its centre in the window.
    QPoint NotePoint(int measure, int index) {
        qv::TQVCalcItem* item = NoteItem(measure, index);
        if (!item) return {};
        const qv::TQVPixelRect r =
            qv::TQVWindow::NormalizeRect(Window().CalcItemRect(*item, item->Rect, true));
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // A press and a release at a client point, as the window gets them.
    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton, bool doubleClick = false) {
        Window().MouseDown(button, Qt::NoModifier, doubleClick, at.x(), at.y());
    }
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Window().MouseUp(button, Qt::NoModifier, at.x(), at.y());
    }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Press(at, button);
        Release(at, button);
    }
    // Runs what the handlers left for the event loop.
    static void RunQueued() { QCoreApplication::processEvents(); }

    // The laid-out page objects of a type on the cursor's page.
    std::vector<qv::TQVCalcItem*> PageObjects(uint8_t type) {
        std::vector<qv::TQVCalcItem*> found;
        qv::TQVCalcPage* page = qv::LaidOutPage(Score(), Window().FCursorPage);
        if (!page) return found;
        for (size_t i = 0; i < page->ItemCount && i < page->Items.size(); ++i) {
            qv::TQVCalcItem* item = page->Items[i].get();
            if (item && item->Item && item->Item->ItemType() == type) found.push_back(item);
        }
        return found;
    }
    // The recorded calls of one operation.
    std::vector<TEntryCall> CallsOf(const std::string& name) const {
        std::vector<TEntryCall> calls;
        for (const TEntryCall& call : Entry->Calls)
            if (call.Name == name) calls.push_back(call);
        return calls;
    }
};

} // namespace qvtest
