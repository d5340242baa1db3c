// The new piece wizard ("New composition" of "Add composition" and "Add
// lesson"): a preview piece built from chosen instruments, the Data page
// (tempo, key, time, pick-up, part names, the parts tree) and the Layout
// page (the piece's own intervals, staff size and note spacing).
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace qv {

class TECCharButton;
class TQVDocumentHost;
class TQVInstrumentPicker;
class TQVLengthEdit;
class TQVPartsTreePanel;
class TQVPiece;
class TQVScore;
class TQVSettingsStore;
class TQVWindow;

// The settings section of the wizard.
inline constexpr const char* NewPieceSection = "FNewPiece";

// The stored time signature held to what the wizard offers: beats 1..20
// (else 4), beat value 2, 4, 8 or 16 (else 4).
uint16_t HeldTimeSignature(int stored);
// The transposition list's text of a catalog entry: its name and where C4
// sounds ("Bb clarinet (C4->Bb3)" for a shift of -2).
std::string TranspositionCaption(const std::string& name, int semitones);

// The default preview piece from the stored values of the wizard's section
// (nil store: the defaults): piece 0 at (500, 700), tempo 60, no pick-up,
// the time signature when "SizeUse", the measure number, the column key and
// part 0 with its stored staves, clefs, voices, line counts and kinds.
TQVPiece* BuildStoredPiece(TQVDocumentHost& host, TQVScore& score, const TQVSettingsStore* store);
// What the wizard keeps of a piece when it closes (besides its own switches).
void WriteStoredPiece(TQVSettingsStore& store, const TQVPiece& piece);

class TFNewPiece : public QDialog {
public:
    // Document: the active document's score (page and layout taken from it); may be nil.
    TFNewPiece(TQVDocumentHost& host, TQVScore* document, QWidget* parent = nullptr);
    ~TFNewPiece() override;

    // "Add lesson": the caption, and the lesson fields shown for a lesson score.
    void SetLesson(const std::string& caption, bool showLessonFields);
    // The preview piece copied over Piece, then the lesson time and the mute bit.
    void ApplyToPiece(TQVPiece& piece);

    TQVScore& Preview();
    TQVWindow& PreviewWindow();
    TQVPiece* PreviewPiece() const;

    // Pages: 0 Instruments, 1 Data, 2 Layout.
    int PageIndex() const;
    void SetPageIndex(int index);

    // --- the steps the controls run (also for the tests) -------------------------------
    // The preview's parts made again from the chosen instruments.
    void RebuildFromInstruments();
    // Whether adding more instruments keeps the piece within 8 parts (else
    // the refusal is shown).
    bool CanAddParts(int adding);
    // The part-name labels after "Add part names" or a name changed.
    void UpdatePartNames();
    void TimeSignatureChanged();
    void UpbeatChanged();
    void UpbeatTicked();
    // A key picked in the key chooser (ignored under the layout guard).
    void KeyChosen(int code, uint8_t flags);
    // Opens the key chooser under the key button.
    void ChooseKey();
    // The Layout page.
    void ShowLayoutValues();
    void StaffIntervalTicked();
    void SystemIntervalTicked();
    void RastrumTicked();
    void RastrumEdited();
    void ScaleEdited();
    void NoteSpacingChanged();
    void UpdateStates();

    // --- controls ----------------------------------------------------------------------
    QStackedWidget* Pages = nullptr;
    QPushButton* BBPrev = nullptr;
    QPushButton* BBNext = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBHelp = nullptr;

    // Instruments.
    TQVInstrumentPicker* Picker = nullptr;

    // Data.
    QSpinBox* UDTempo = nullptr;
    TECCharButton* CBTone1 = nullptr;
    QCheckBox* CBTimeSignature = nullptr;
    QSpinBox* UDNotes = nullptr;
    QComboBox* CBSize = nullptr;
    TECCharButton* CBSymbol1 = nullptr;
    TECCharButton* CBSymbol2 = nullptr;
    QCheckBox* CBAuftakt = nullptr;
    QSpinBox* UDAufTaktNotes = nullptr;
    QComboBox* CBAuftaktSize = nullptr;
    QCheckBox* CBPartNames = nullptr;
    QLabel* LTime = nullptr;
    QSpinBox* UDTime = nullptr;
    QCheckBox* CBMute = nullptr;
    TQVPartsTreePanel* Parts = nullptr;

    // Layout.
    QLabel* LMetric = nullptr;
    QCheckBox* CBStaffInterval = nullptr;
    QLineEdit* EInterval = nullptr;
    QSpinBox* UDInterval = nullptr;
    QCheckBox* CBSystemInterval = nullptr;
    QLineEdit* ESystemInterval = nullptr;
    QSpinBox* UDSystemInterval = nullptr;
    QCheckBox* CBRastrum = nullptr;
    QComboBox* ERastrum = nullptr;
    QLineEdit* EScale = nullptr;
    QCheckBox* CBNoteInterval = nullptr;
    QRadioButton* RBEvenly = nullptr;
    QSpinBox* UDMeasureCount = nullptr;
    QRadioButton* RBProportional = nullptr;
    QLineEdit* EAlignValue = nullptr;
    QSpinBox* UDAlignValue = nullptr;
    TQVLengthEdit* FInterval = nullptr;
    TQVLengthEdit* FSystemIntervalEdit = nullptr;
    TQVLengthEdit* FAlignValue = nullptr;

    // The guards: the preview or its tree is being rebuilt; the Layout
    // page's fields are being written from the model.
    bool FTreeGuard = false;
    bool FLayoutGuard = false;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TQVDocumentHost& FHost;
    std::unique_ptr<TQVScore> FPreview;
    TQVWindow* FWindow = nullptr;

    std::string Message(int number) const;
    void BuildInstrumentsPage(QWidget* page);
    void BuildDataPage(QWidget* page);
    void BuildLayoutPage(QWidget* page);
    void SetDesignSettings(TQVScore* document);
    void BuildDefaultPiece();
    void FillTimeControls();
    void LayOut();
    void ReadSettings();
    void WriteSettings();
    void Ok();
    void Guarded(const std::function<void()>& step);
};

} // namespace qv
