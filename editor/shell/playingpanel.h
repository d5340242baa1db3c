// The playback panel ("Playback"): the output play device, the total and the
// current playing time, the metronome switch and two upright sliders, the
// tempo percentage (25 % to 200 %) and the transposition (-12 to +12
// semitones) of the active document's score window. The main form shows it
// while a score plays; like every tool panel it sits on its tab (TSPlaying)
// or floats in a window of its own.
#pragma once

#include "editor/shell/toolpanel.h"

#include <functional>
#include <string>

class QComboBox;
class QFrame;
class QLabel;

namespace qv {

class TECCharButton;
class TECFormLanguage;
class TECImageTrack;
class TECScrollPanel;
class TQVWindow;

class TFPlaying : public TQVToolPanel {
public:
    explicit TFPlaying(TFProgramModule& owner);
    ~TFPlaying() override;

    // The controls (all on the client's scroll panel PPanel).
    TECScrollPanel* PPanel = nullptr;
    QComboBox* CBOutput = nullptr;
    QFrame* SFullTime = nullptr;
    QFrame* SFullTime1 = nullptr;
    QLabel* LFullTime = nullptr;
    QFrame* SPlayTime = nullptr;
    QFrame* SPlayTime1 = nullptr;
    QLabel* LPlayTime = nullptr;
    QWidget* PSwitches = nullptr;
    TECCharButton* CBMetronome = nullptr;
    TECCharButton* CBConductor = nullptr;
    TECImageTrack* TBTempo = nullptr;
    QLabel* LTempo200 = nullptr;
    QLabel* LTempo100 = nullptr;
    QLabel* LTempo25 = nullptr;
    TECImageTrack* TBTone = nullptr;
    QLabel* LTone12 = nullptr;
    QLabel* LTone0 = nullptr;
    QLabel* LTone_12 = nullptr;
    QWidget* PRotate = nullptr;
    TECCharButton* CBRotate = nullptr;
    TECCharButton* CBAttach = nullptr;
    QWidget* PEqualizer = nullptr;
    TECFormLanguage* FLPlaying = nullptr;

    // The playing time of the whole score and of the play position, shown
    // as hours:minutes:seconds (whole milliseconds).
    void SetFullTime(double milliseconds);
    void SetPlayTime(double milliseconds);
    // The output list: the play devices by name, the current one chosen.
    void FillOutputDevices();
    // Lays the controls out for the panel's place: the tall layout attached
    // beside a vertical tool area or floating with ButtonAlign 1, else the
    // wide one.
    void ArrangeButtons(bool rescroll) override;
    // The panel's keys: Space and the media play and stop keys stop
    // playback; without Ctrl and Alt, "O" switches the metronome and the
    // keypad's + and - move the tempo by one percent. True when used.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Floating: switches between the wide and the tall layout and stores it.
    void ToggleButtonAlign();
    // Docks the panel on its tab.
    void AttachToTools();

    // The track events and the labels beside the tracks.
    void TBTempoChange();
    void TBToneChange();
    void SetTempoPosition(int position);   // LTempo200Click: -200 ...
    void SetTonePosition(int position);    // LTone12Click: -12 ...
    void CBMetronomeClick();
    void CBConductorClick();
    void CBOutputChange(int index);
    // The hints of the two tracks from the active window (the tracks follow
    // the window unless the panel itself is moving them).
    void UpdateTempoHint();
    void UpdateToneHint();
    // Client size and place the panel takes when it is shown.
    void FormShow();
    // Writes the floating window's rectangle (FPlaying\Bounds); also when
    // the window hides.
    void SaveBounds();

    int ButtonAlign() const { return FButtonAlign; }
    int PreferredWidth() const { return FPreferredWidth; }
    int PreferredHeight() const { return FPreferredHeight; }
    // True while the tall layout is in force.
    bool TallLayout() const;
    // The last hint shown at once beside a track (tests read it).
    QString LastShownHint;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TQVWindow* ActiveWindow() const;
    std::string Message(int index, const char* english) const;
    void ShowTrackHint(TECImageTrack& track, const QString& hint);
    void PlaceRotateButtons();
    void Guard(const std::function<void()>& run);

    int FButtonAlign = 0;
    bool FBusy = false;
    // A skin's caption buttons attach and rotate: PRotate stays hidden.
    bool FSkinned = false;
    int FPreferredWidth = 0;
    int FPreferredHeight = 0;
};

// Binds the panel to playback's hooks (times, track positions, showing it
// while a score plays) and to the settings dialog's refill of the output
// list. Nothing without a playback module.
void ConnectPlayingPanel(TFProgramModule& form, TFPlaying& panel);

} // namespace qv
