// The viewer's playback: the transport actions, the play device, the
// metronome settings, the transport panel in the bottom row and the settings
// dialog. So far the least the main form needs: nothing plays yet.
#include "viewer/viewermodule.h"

#include "scorewindow/window.h"

namespace qv {

void TFViewerModule::CreatePlaying() {}
void TFViewerModule::CreatePlayback() {}
void TFViewerModule::DestroyPlayback() {}
void TFViewerModule::ShowTransport(int) {}
void TFViewerModule::ScoreShown() {}

bool TFViewerModule::ScorePlaying() const { return CMWindow && CMWindow->FPlaying; }
bool TFViewerModule::MediaPlaying() const { return MPMediaPlayer && MPMediaPlayer->Playing(); }

void TFViewerModule::APlayExecute() { UpdateActions(); }
void TFViewerModule::AStopExecute() {
    if (MPMediaPlayer && MPMediaPlayer->Playing()) MPMediaPlayer->Stop();
    UpdateActions();
}
void TFViewerModule::APrevExecute() {}
void TFViewerModule::ANextExecute() {}
void TFViewerModule::ARepeatExecute() {}
void TFViewerModule::OpenPlayDevice() {}
void TFViewerModule::ClosePlayDevice() {}
void TFViewerModule::SetOutputDevice(int index) { OutputDevice = index; }

void TFViewerModule::SetMetrDuration(uint8_t value) { MetrDuration = value; }
void TFViewerModule::SetFirstNote(uint8_t value) { FirstNote = value; }
void TFViewerModule::SetOtherNote(uint8_t value) { OtherNote = value; }
void TFViewerModule::SetFirstVelocity(uint8_t value) { FirstVelocity = value; }
void TFViewerModule::SetOtherVelocity(uint8_t value) { OtherVelocity = value; }
void TFViewerModule::SetFirstChannel(uint8_t value) { FirstChannel = value; }
void TFViewerModule::SetOtherChannel(uint8_t value) { OtherChannel = value; }
void TFViewerModule::SetFirstTembr(uint8_t value) { FirstTembr = value; }
void TFViewerModule::SetOtherTembr(uint8_t value) { OtherTembr = value; }
void TFViewerModule::ApplyMetronomeSettings() {}

void TFViewerModule::CBSettingsClick() {}
void TFViewerModule::TFileEditorTimer() {}
void TFViewerModule::PMovieResize() {}
void TFViewerModule::CMWindowChoosePage() {}

} // namespace qv
