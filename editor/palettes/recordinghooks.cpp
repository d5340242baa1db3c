// The Record MIDI panel bound to playback's recording hooks.
#include "editor/palettes/recording.h"

#include "controls/messageblock.h"
#include "playback/transport/playbackmodule.h"

#include <QPointer>

#include <exception>

namespace qv {

void ConnectRecordingHooks(TQVPlaybackHooks& hooks, TFRecording& panel) {
    // The hooks may outlive the panel. QPointer turns null when the panel is destroyed, and the
    // hooks then do nothing or answer false.
    QPointer<TFRecording> self(&panel);
    hooks.RecordingKeyDown = [self](int key) {
        if (!self) return;
        // Shows the error here instead of letting it pass into playback.
        try {
            self->FormKeyDown(key, Qt::NoModifier);
        } catch (const std::exception& e) {
            ShowMessageBlock(self->windowTitle().toStdString(), e.what(), 1, 0);
        }
    };
    hooks.RecordingPanelActive = [self] { return self && self->FollowsRecording(); };
}

} // namespace qv
