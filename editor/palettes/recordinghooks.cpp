// The Record MIDI panel bound to playback's recording hooks.
#include "editor/palettes/recording.h"

#include "controls/messageblock.h"
#include "playback/transport/playbackmodule.h"

#include <QPointer>

#include <exception>

namespace qv {

void ConnectRecordingHooks(TQVPlaybackHooks& hooks, TFRecording& panel, std::function<bool()> isActiveTool) {
    QPointer<TFRecording> self(&panel);
    hooks.RecordingKeyDown = [self](int key) {
        if (!self) return;
        try {
            self->FormKeyDown(key, Qt::NoModifier);
        } catch (const std::exception& e) {
            ShowMessageBlock(self->windowTitle().toStdString(), e.what(), 1, 0);
        }
    };
    hooks.RecordingPanelActive = [self] { return self && self->FollowsRecording(); };
    auto previous = hooks.GetDrumNote;
    hooks.GetDrumNote = [self, previous, isActiveTool] {
        if (self && isActiveTool && isActiveTool() && self->Down("CBDrumNote")) return self->DrumStyle();
        return previous ? previous() : 255;
    };
}

} // namespace qv
