// The playback effect and dynamics settings: the effects popup (staccato,
// fermata, arpeggio lengths, tremolo and trill speeds), the dynamics popup
// (the velocity of each dynamic mark and the changes of tremolo, crescendo,
// diminuendo, accent and bracket marks) and its expressions page. Each track
// writes its setting through the program settings at once.
#pragma once

#include "editor/tools/modifydialogs.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class TECImageTrack;
class TECPageControl;
class TECScrollWinControl;
class TECTabSheet;
class TQVProgramSettings;
class TFTermSettings;

// One track of the popups: its name, caption, range and the position the
// "Default" button gives it.
struct TQVEffectTrack {
    const char* Track;    // the track's name
    const char* Caption;  // its caption (column label or row caption)
    int32_t Low, High;    // the track's range
    int32_t Default;      // the position "Default" gives it
};

// A stay-on-top popup of setting tracks, each with its value label, and the
// "Default" button that moves every track to its default position (each
// move written as a change of the track).
class TQVTrackPopup : public TQVClosingPopup {
public:
    TECImageTrack* Track(int index) const { return FTracks[index]; }
    QLabel* ValueLabel(int index) const { return FValues[index]; }
    QPushButton* BBDefault = nullptr;
    void BBDefaultClick();

protected:
    TQVTrackPopup(TQVProgramSettings& settings, QWidget* owner, const char* name, const QString& caption);
    // Every track's OnChange runs TrackChange with its index; "Default" runs
    // BBDefaultClick.
    void ConnectTracks();
    virtual void TrackChange(int index) = 0;
    TQVProgramSettings& FSettings;
    std::vector<TECImageTrack*> FTracks;
    std::vector<QLabel*> FValues;
    std::vector<int> FDefaults;
};

class TFEffects : public TQVTrackPopup {
public:
    explicit TFEffects(TQVProgramSettings& settings, QWidget* owner = nullptr);

    // Staccato, Fermata, Arpeggio, Tremolo, Trill.
    static constexpr int TrackCount = 5;
    static const std::array<TQVEffectTrack, TrackCount>& Tracks();
    // The value label of track Index at Position: "-1/5", "+3/4", "/16".
    static std::string ValueText(int index, int position);

    TECImageTrack *ITStaccato = nullptr, *ITFermata = nullptr, *ITArpeggio = nullptr, *ITTremolo = nullptr,
                  *ITTrill = nullptr;

protected:
    void TrackChange(int index) override;

private:
    int SettingOf(int index) const;
};

class TFDynamics : public TQVTrackPopup {
public:
    explicit TFDynamics(TQVProgramSettings& settings, QWidget* owner = nullptr);

    // The velocity columns ppp .. sff (positions count down from 127 at the
    // top), then Tremolo, Crescendo, Diminuendo, Accentus and Bracket.
    static constexpr int VelocityCount = 14;
    static constexpr int ChangeCount = 5;
    static constexpr int TrackCount = VelocityCount + ChangeCount;
    static const std::array<TQVEffectTrack, TrackCount>& Tracks();

    // The setting track Index shows (velocity 0..127 or change).
    int SettingOf(int index) const;
    TECPageControl* PCDynamics = nullptr;
    TECTabSheet* TSSymbols = nullptr;
    // The expressions page, made when the popup is first shown.
    TFTermSettings* Terms() const { return FTerms; }

protected:
    void showEvent(QShowEvent* event) override;
    void TrackChange(int index) override;

private:
    TFTermSettings* FTerms = nullptr;
};

// The expressions page of the dynamics popup: a row per dynamic expression
// of the expressions palette. The editor has no such palette, so the page
// holds its placeholder row "----------" alone.
class TFTermSettings : public QWidget {
public:
    explicit TFTermSettings(QWidget* parent = nullptr);
    TECScrollWinControl* SBTermSettings = nullptr;
    // The hidden track whose pictures the rows' tracks copy (-100..100).
    TECImageTrack* ITPattern = nullptr;
    // The row shown when no dynamic expression exists.
    QLineEdit* EmptyRow = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace qv
