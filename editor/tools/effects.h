// The playback effect and dynamics settings: the effects popup (staccato,
// fermata, arpeggio lengths, tremolo and trill speeds), the dynamics popup
// (the velocity of each dynamic mark and the changes of tremolo, crescendo,
// diminuendo, accent and bracket marks) and its expressions page. Each track
// writes its setting through the program settings at once.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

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

class TFEffects : public QWidget {
public:
    explicit TFEffects(TQVProgramSettings& settings, QWidget* owner = nullptr);

    // Staccato, Fermata, Arpeggio, Tremolo, Trill.
    static constexpr int TrackCount = 5;
    static const std::array<TQVEffectTrack, TrackCount>& Tracks();
    // The value label of track Index at Position: "-1/5", "+3/4", "/16".
    static std::string ValueText(int index, int position);

    TECImageTrack* Track(int index) const { return FTracks[index]; }
    QLabel* ValueLabel(int index) const { return FValues[index]; }
    TECImageTrack *ITStaccato = nullptr, *ITFermata = nullptr, *ITArpeggio = nullptr, *ITTremolo = nullptr,
                  *ITTrill = nullptr;
    QPushButton* BBDefault = nullptr;
    // Every track to its "Default" position (written as a change of each).
    void BBDefaultClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TQVProgramSettings& FSettings;
    std::array<TECImageTrack*, TrackCount> FTracks{};
    std::array<QLabel*, TrackCount> FValues{};
    bool FWasActive = false;
    int SettingOf(int index) const;
    void TrackChange(int index);
};

class TFDynamics : public QWidget {
public:
    explicit TFDynamics(TQVProgramSettings& settings, QWidget* owner = nullptr);

    // The velocity columns ppp .. sff (positions count down from 127 at the
    // top), then Tremolo, Crescendo, Diminuendo, Accentus and Bracket.
    static constexpr int VelocityCount = 14;
    static constexpr int ChangeCount = 5;
    static constexpr int TrackCount = VelocityCount + ChangeCount;
    static const std::array<TQVEffectTrack, TrackCount>& Tracks();

    TECImageTrack* Track(int index) const { return FTracks[index]; }
    QLabel* ValueLabel(int index) const { return FValues[index]; }
    // The setting track Index shows (velocity 0..127 or change).
    int SettingOf(int index) const;
    TECPageControl* PCDynamics = nullptr;
    TECTabSheet* TSSymbols = nullptr;
    QPushButton* BBDefault = nullptr;
    // The expressions page, made when the popup is first shown.
    TFTermSettings* Terms() const { return FTerms; }
    void BBDefaultClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TQVProgramSettings& FSettings;
    std::array<TECImageTrack*, TrackCount> FTracks{};
    std::array<QLabel*, TrackCount> FValues{};
    TFTermSettings* FTerms = nullptr;
    bool FWasActive = false;
    void WriteSetting(int index, int32_t value);
    void TrackChange(int index);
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
