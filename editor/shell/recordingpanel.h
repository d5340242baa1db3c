// The Record MIDI tool panel over the recording panel (qv_palettes): its
// host in the program, bound to playback's recording hooks, to the main
// form's keys and to the documents' MIDI entry.
#pragma once

#include "editor/shell/entrytoolpanel.h"

#include <QPointer>

namespace qv {

class TFRecording;

class TQVRecordingPanel : public TQVEntryToolPanel {
public:
    explicit TQVRecordingPanel(TFProgramModule& owner);

    TFRecording& Palette() const { return *FPalette; }

    void ArrangeButtons(bool rescroll) override;
    TQVPaletteAccess* PaletteAccess() override;
    // The panel's drum style while it is the active tool with its drum note
    // down; 255 otherwise.
    int DrumNote() const override;
    // Shown for a recording (every open document's MIDI entry reads the
    // panel from then on) and hidden after it. A recording without MIDI
    // input says so, each time.
    void ShowForRecording(bool shown);

private:
    void ConnectHooks();
    QPointer<TFRecording> FPalette;
};

} // namespace qv
