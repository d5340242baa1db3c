// "Composition properties" (and, under the caption "Lesson properties",
// the same dialog with the lesson time and "Mute"): one piece's name,
// tempo, pick-up, own staff and system intervals, own staff size and own
// note spacing. Apply writes everything as one undoable step.
#pragma once

#include "model/routines.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qv {

class TQVLengthEdit;
class TQVPiece;
class TQVScore;
class TQVSettingsStore;

// The settings section of the dialog ("Bounds").
inline constexpr const char* PiecePropertiesSection = "FPieceProperties";

// The note-spacing mode byte the dialog writes: 0 without own spacing, 50
// proportional, 50 + Count with "Measure count". A mode below 50 other
// than 0 (even spacing, written by the new piece wizard) is kept as long as
// the user leaves the mode's controls alone (Kept: the stored mode).
uint8_t PieceSpacingMode(bool own, bool measureCount, int count, bool touched, uint8_t kept);
// The pick-up word written: (beats << 8) | beat value when on (a beat value
// of 0 reads 4, 0 beats read 1 so that the first measure keeps a length);
// 4, no pick-up, when off.
uint16_t PiecePickupWord(bool on, int beats, int beatValue);

class TFPieceProperties : public QDialog {
public:
    explicit TFPieceProperties(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFPieceProperties() override;

    // Loads a piece (nothing when it is the one shown; nil is kept and
    // nothing loaded). The caller may set the caption and show the lesson
    // fields before.
    void SetPiece(TQVPiece* piece);
    TQVPiece* Piece() const { return FPiece; }
    // The lesson time and "Mute" shown (lesson scores).
    void ShowLessonFields(bool show);
    // Writes the controls into the piece shown: one undo step.
    void Apply();

    // The working values (for the tests).
    double StaffInterval() const { return FStaffInterval; }
    double SystemInterval() const { return FSystemInterval; }
    uint8_t SpacingMode() const { return FSpacingMode; }
    float SpacingValue() const { return FSpacingValue; }
    double ScaleValue() const { return FScale; }

    QLineEdit* EName = nullptr;
    QSpinBox* UDTempo = nullptr;
    QLabel* LTime = nullptr;
    QSpinBox* UDTime = nullptr;
    QCheckBox* CBMute = nullptr;
    QCheckBox* CBAuftakt = nullptr;
    QSpinBox* UDAufTaktNotes = nullptr;
    QComboBox* CBAuftaktSize = nullptr;
    QCheckBox* CBJazzSwing = nullptr;
    QCheckBox* CBStaffInterval = nullptr;
    QLineEdit* EInterval = nullptr;
    QSpinBox* UDInterval = nullptr;
    QCheckBox* CBSystemInterval = nullptr;
    QLineEdit* ESystemInterval = nullptr;
    QSpinBox* UDSystemInterval = nullptr;
    QCheckBox* CBRastrum = nullptr;
    QComboBox* ERastrum = nullptr;
    QLineEdit* EScale = nullptr;
    QGroupBox* GBNoteInterval = nullptr;
    QCheckBox* CBNoteInterval = nullptr;
    QCheckBox* LMeasureCount = nullptr;
    QSpinBox* UDMeasureCount = nullptr;
    QLabel* LNoteInterval = nullptr;
    QLineEdit* EAlignValue = nullptr;
    QSpinBox* UDAlignValue = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBApply = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBHelp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TQVSettingsStore* FStore;
    TQVPiece* FPiece = nullptr;
    TQVLengthEdit* FInterval = nullptr;
    TQVLengthEdit* FSystem = nullptr;
    TQVLengthEdit* FSpacing = nullptr;
    double FStaffInterval = 0;
    double FSystemInterval = 0;
    // The piece's own scale (percent, 0 the score's) as the controls give it.
    double FScale = 0;
    uint8_t FSpacingMode = 0;
    uint8_t FLoadedMode = 0;
    bool FModeTouched = false;
    float FSpacingValue = 0;
    bool FLoading = false;
    int32_t FLoadedTime = 0;
    int FShownTime = 0;

    void CreateControls();
    TQVScore* Score() const;
    TQVMetrix Metrix() const;
    double LineSpace() const;
    double ScoreSystemInterval() const;
    double PageInterval() const;
    void Load();
    void ShowScale();
    void ScaleFromRastrum();
    void RastrumChanged();
    void ScaleTextChanged();
    void RastrumBoxClicked();
    void StaffBoxClicked();
    void SystemBoxClicked();
    void RecomputeSpacing();
    void EnableSpacing();
    void Guarded(const std::function<void()>& step);
};

} // namespace qv
