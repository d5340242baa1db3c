// The viewer's transport panel TFViewerPlaying: a form that is never shown
// as a window; its client panel sits in the main form's bottom row. A small
// toolbar bound to the main form's transport actions and, for scores, the
// metronome switch and the volume, tempo and transposition controls. The
// panel keeps its own copy of the metronome settings (section "Play").
//
// Also the route the viewer plays through (TQVViewerRoute) and the placing
// of the page chooser under the score window.
#pragma once

#include "playback/transport/playbackmodule.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <atomic>
#include <memory>
#include <cstdint>
#include <string>

class QLabel;
class QSpinBox;
class QToolBar;
class QToolButton;

namespace qv {

class TECFormLanguage;
class TECImageTrack;
class TFViewerModule;
class TQVWindow;

// The viewer's play route: the messages go to `Inner` (the playback module's
// own play devices, or a test's fake); the result of the last opening of the
// rows is kept for the main form's failure message.
class TQVViewerRoute final : public TQVOutputRoute {
public:
    explicit TQVViewerRoute(TQVOutputRoute* inner) : Inner(inner) {}
    TQVOutputRoute* Inner;
    // The last OpenRows: -1 none since Reset, 0 failed, 1 opened.
    std::atomic<int> LastOpen{-1};
    void Reset() { LastOpen = -1; }

    int ChoiceCount() override { return Inner ? Inner->ChoiceCount() : 0; }
    TQVOutput GetOutput(int playDevice, int row) override;
    bool OpenRows(int playDevice) override;
    void CloseRows(int playDevice) override {
        if (Inner) Inner->CloseRows(playDevice);
    }
    void SendShort(const TQVOutput& output, uint8_t status, uint8_t data1, uint8_t data2, int instrument) override {
        if (Inner) Inner->SendShort(output, status, data1, data2, instrument);
    }
    void SendLong(const TQVOutput& output, const uint8_t* data, int length, int instrument) override {
        if (Inner) Inner->SendLong(output, data, length, instrument);
    }
    std::string OpenError(int playDevice) override { return Inner ? Inner->OpenError(playDevice) : std::string(); }
};

// The metronome of score playback: nine bytes, kept by the main form
// (section "Tools") and by the transport panel (section "Play").
struct TQVViewerMetronome {
    uint8_t Duration = 1;
    uint8_t FirstNote = 33, OtherNote = 33;
    uint8_t FirstVelocity = 127, OtherVelocity = 100;
    uint8_t FirstChannel = 9, OtherChannel = 9;
    uint8_t FirstTembr = 33, OtherTembr = 33;
};

// Copies metronome settings into a score window: the duration, both notes,
// velocities and channels, and FirstTembr as the program of both beats.
void ApplyMetronomeToWindow(const TQVViewerMetronome& metronome, TQVWindow& window);

// Where the page chooser of `popup` size goes under a window whose
// bottom-left corner is at `bottomLeft` on a screen of `screen` size: below
// the window when it fits 20 pixels above the screen's bottom, otherwise
// above it (`windowHeight` up), or just above the corner when that is off
// the top; kept inside the screen's left and top edges.
QPoint PlaceChoosePage(QPoint bottomLeft, QSize popup, int windowHeight, QSize screen);

// The movie at its own size centred in a panel (integer halves).
QRect FitMovie(QSize panel, QSize movie);

// The time of a sound or movie in the transport panel: "1:05 / 3:00"
// (position and length in minutes and seconds); the position alone while
// the length is not known; empty with neither.
std::string MediaTimeText(int64_t positionMs, int64_t lengthMs);

// The tempo slider's hint: "<word> = 150% * 80 = 120".
std::string TempoHint(const std::string& word, int percent, int pieceTempo);

class TFViewerPlaying : public QWidget {
public:
    TFViewerPlaying(TFViewerModule& owner, QWidget* parent);
    ~TFViewerPlaying() override;

    QWidget* PClient = nullptr;
    QToolBar* MTools = nullptr;
    QWidget* PPlaying = nullptr;
    QToolButton* CBMetronome = nullptr;
    TECImageTrack* TBVolume = nullptr;
    TECImageTrack* TBTempo = nullptr;
    QSpinBox* ETone = nullptr;
    // The position and length of the sound or movie (shown for those kinds).
    QLabel* LMediaTime = nullptr;
    TECFormLanguage* FLPlaying = nullptr;
    TQVViewerMetronome Metronome;

    // The panel's settings read and its toolbar bound (made by the main form).
    void FormCreate();
    void CBMetronomeClick();
    void TBVolumeChange();
    void TBTempoChange();
    void UDToneClick();
    // The panel's metronome settings into the shown score window.
    void ApplyToWindow();
    // Tempo, transposition and metronome switch of the panel into the window.
    void ApplyControlsToWindow();
    // The hint the tempo slider showed last.
    std::string TempoHintText;
    // The route of the main form's playback, and the play devices' own
    // route it leads to unless a fake was given.
    TQVViewerRoute Route{nullptr};
    std::unique_ptr<TQVPlayDevicesRoute> OwnRoute;
    TQVOutputRoute* GivenRoute = nullptr;

private:
    TQVWindow* ScoreWindow() const;
    TFViewerModule& FOwner;
    bool FCreating = false;
};

} // namespace qv
