// The Record audio tool: the audio recorder on its tab or in its window.
// (Apart from the other panels: the recorder's header has message-box
// constants of its own.)
#include "editor/shell/programmodule.h"
#include "editor/shell/toolpanel.h"

#include "editor/document/fileeditor.h"
#include "platform/audio/capturehost.h"
#include "playback/export/exportwave.h"

#include <QEvent>
#include <QLayout>
#include <QVBoxLayout>

namespace qv {

// --- the audio recorder ------------------------------------------------------------------------

TQVExportWavePanel::TQVExportWavePanel(TFProgramModule& owner) : TQVToolPanel(owner, tlExportWave) {
    auto* layout = new QVBoxLayout(PClient);
    layout->setContentsMargins(0, 0, 0, 0);
    PClient->installEventFilter(this);
}

TQVExportWavePanel::~TQVExportWavePanel() {
    // The recorder stops before its capture host goes.
    delete FRecorder.data();
}

TFExportWave* TQVExportWavePanel::Recorder() const { return static_cast<TFExportWave*>(FRecorder.data()); }

TFExportWave* TQVExportWavePanel::MakeRecorder(std::unique_ptr<TQVCaptureHost> host) {
    if (FRecorder) return Recorder();
    FHost = host ? std::move(host) : std::make_unique<TQVRtAudioCaptureHost>();
    TQVExportWaveHooks hooks;
    TFProgramModule* owner = &Owner();
    hooks.MessageBox = [owner](const std::string& caption, const std::string& text, int buttons) {
        return owner->ShowMessage(caption, text, 1, static_cast<uint16_t>(buttons));
    };
    hooks.Attach = [owner](bool attach) { owner->SetToolAttached(tlExportWave, attach); };
    hooks.PanelShown = [owner] { return owner->IsToolShown(tlExportWave); };
    hooks.DocumentFileName = [owner] {
        TFFileEditor* editor = owner->ActiveEditor();
        return editor ? editor->FileName : std::string();
    };
    auto* recorder = new TFExportWave(*FHost, TQVRecordSettings{}, std::move(hooks), PClient);
    FRecorder = recorder;
    PClient->layout()->addWidget(recorder);
    if (TQVPlaybackModule* playback = owner->PlaybackModule()) recorder->ConnectTransport(*playback);
    return recorder;
}

bool TQVExportWavePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PClient && event->type() == QEvent::Show && !FRecorder) {
        try {
            MakeRecorder();
        } catch (...) {
            // Without a recorder the panel stays empty.
        }
    }
    return false;
}

} // namespace qv
