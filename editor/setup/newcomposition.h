// The new-score wizard ("New composition"): a preview score built live from
// five pages (Title, Instruments, Data, Layout, Page), kept in the settings
// section "FNewComposition" and loadable from score templates. OK leaves the
// finished preview for the caller to copy into a new document.
#pragma once

#include "editor/setup/titletexts.h"
#include "model/routines.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QToolButton;

namespace qv {

class TECFormLanguage;
class TQVDocumentHost;
class TQVInstrumentPicker;
class TQVLengthEdit;
class TQVPartsTreePanel;
class TQVPiece;
class TQVScore;
class TQVSettingsStore;
class TQVWindow;
struct TQVScoreTemplate;

class TFNewComposition : public QDialog {
public:
    // Mode 0 a new score, 1 new lessons (time and "Mute" shown, no title page).
    TFNewComposition(TQVDocumentHost& host, int mode, QWidget* parent = nullptr);
    ~TFNewComposition() override;

    // The preview score (the new document's score after OK) and its window.
    TQVScore& Preview();
    TQVWindow& PreviewWindow();
    // What the caller reads at OK: "Time (seconds)" x 100, the leading pages
    // ("Page count" with "Create title page", else 0) and "Mute".
    int LessonTime() const;
    int LeadingPages() const;
    bool Mute() const;

    // --- the builds of the preview ---------------------------------------------------
    // The built-in defaults (the Default button).
    void BuildDefault();
    // The stored settings of "FNewComposition" (held to the controls' ranges).
    void ReadSettings();
    // Every value the settings keep, from the preview and the controls.
    void WriteSettings();
    // One part per chosen instrument of the Instruments page.
    void BuildPartsFromInstruments();
    // The template list: an empty first row, then the user's and the
    // program's templates; a chosen row loads its file.
    void FillTemplateList();
    // Loads a template file; false when it was refused (a message said why
    // and nothing changed).
    bool LoadTemplate(const std::string& fileName);
    // The record a Save would write: the controls and the preview's parts.
    TQVScoreTemplate MakeTemplate() const;
    // Save: asks a name (the selected template's by default) and writes the
    // record into the user's template folder as "<name>.ctf"; an existing
    // file is replaced only when the question is answered Yes. The list is
    // filled again with the new name selected.
    void SaveTemplateAs();
    // The title texts and the part-name labels of the preview.
    void PlaceTitleTexts();
    void UpdatePartNames(bool force = false);
    // OK: the last changes, the settings written, the dialog accepted.
    void Finish();
    // The wizard's page unit (the measuring-unit list).
    TQVMetrix Unit() const;
    bool Busy() const { return FBusy > 0; }

    // --- controls ---------------------------------------------------------------------
    QSplitter* Splitter = nullptr;
    QTabWidget* Pages = nullptr;
    // Title
    QPlainTextEdit* MTitle = nullptr;
    QPlainTextEdit* MComposer = nullptr;
    QPlainTextEdit* MPoet = nullptr;
    QPlainTextEdit* MCopyright = nullptr;
    QCheckBox* CBTitlePage = nullptr;
    QSpinBox* EPageCount = nullptr;
    QCheckBox* CBPartNames = nullptr;
    // Instruments
    QComboBox* CBTemplates = nullptr;
    TQVInstrumentPicker* Picker = nullptr;
    // Data
    QSpinBox* ETempo = nullptr;
    QCheckBox* CBSize = nullptr;
    QSpinBox* EBeats = nullptr;
    QComboBox* CBBeatValue = nullptr;
    QToolButton* SBCommonTime = nullptr;
    QToolButton* SBCutTime = nullptr;
    QCheckBox* CBPickup = nullptr;
    QSpinBox* EPickupBeats = nullptr;
    QComboBox* CBPickupValue = nullptr;
    QToolButton* CBTone = nullptr;
    QLabel* LTime = nullptr;
    QSpinBox* ETime = nullptr;
    QCheckBox* CBMute = nullptr;
    TQVPartsTreePanel* PartsTree = nullptr;
    // Layout
    QLineEdit* EInterval = nullptr;
    QSpinBox* SEInterval = nullptr;
    QComboBox* CBRastrum = nullptr;
    QLineEdit* EScale = nullptr;
    QLineEdit* ELineInterval = nullptr;
    QSpinBox* SELineInterval = nullptr;
    QCheckBox* CBSystemInterval = nullptr;
    QLineEdit* ESystemInterval = nullptr;
    QSpinBox* SESystemInterval = nullptr;
    QCheckBox* CBAlignMeasures = nullptr;
    QCheckBox* CBAlignStaves = nullptr;
    QCheckBox* CBAlignLastPage = nullptr;
    QCheckBox* CBAlignLastStaff = nullptr;
    QLineEdit* ENoteSpacing = nullptr;
    QSpinBox* SENoteSpacing = nullptr;
    QCheckBox* CBMeasureCount = nullptr;
    QSpinBox* SEMeasureCount = nullptr;
    QRadioButton* RBNoBeam = nullptr;
    QRadioButton* RBTimeBeam = nullptr;
    QRadioButton* RBOneGroup = nullptr;
    QRadioButton* RBGroups = nullptr;
    QSpinBox* SEGroups = nullptr;
    QCheckBox* CBDrums = nullptr;
    QSpinBox* SEDrums = nullptr;
    // Page
    QComboBox* CBPaper = nullptr;
    QLineEdit* EWidth = nullptr;
    QSpinBox* SEWidth = nullptr;
    QLineEdit* ELength = nullptr;
    QSpinBox* SELength = nullptr;
    QRadioButton* RBPortrait = nullptr;
    QRadioButton* RBLandscape = nullptr;
    QLineEdit* ELeftMargin = nullptr;
    QSpinBox* SELeftMargin = nullptr;
    QLineEdit* ERightMargin = nullptr;
    QSpinBox* SERightMargin = nullptr;
    QLineEdit* ETopMargin = nullptr;
    QSpinBox* SETopMargin = nullptr;
    QLineEdit* EBottomMargin = nullptr;
    QSpinBox* SEBottomMargin = nullptr;
    QCheckBox* CBTurn = nullptr;
    QCheckBox* CBTurnFirst = nullptr;
    QLabel* IPicture = nullptr;
    QPushButton* BLoadPicture = nullptr;
    QPushButton* BClearPicture = nullptr;
    QCheckBox* CBStretch = nullptr;
    // Bottom row
    QComboBox* CBMetric = nullptr;
    QPushButton* BBHelp = nullptr;
    QPushButton* BBDefault = nullptr;
    QPushButton* BBSave = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBPrev = nullptr;
    QPushButton* BBNext = nullptr;

    // The picture file the Load button asks for (the tests answer it).
    std::function<std::string(const std::string& start)> ChoosePictureFile;

    // The measuring unit list chose another unit.
    void MetricChanged();
    // The Data page's time signature follows its controls.
    void UpdateTimeSignature();
    void UpdateSymbolButtons();
    void PickupClicked();
    void KeyChosen(int key, uint8_t flags);
    void MatchPaperSize();
    void PaperChosen();
    void ApplyMeasureCount();
    void ApplyBeaming();
    void ShowPaperSize();
    void ShowLengths();
    void Next(int step);

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TQVDocumentHost& FHost;
    int FMode;
    std::unique_ptr<TQVScore> FPreview;
    TQVWindow* FWindow = nullptr;
    TECFormLanguage* FLanguage = nullptr;
    int FBusy = 0;
    bool FGuard = false;
    TQVTitleSizes FTitleSizes;
    std::vector<std::string> FTemplateFiles; // row i + 1 of the template list
    int FTemplateRow = 0;                    // the row the preview was last built from
    std::vector<TQVLengthEdit*> FLengths;
    TQVLengthEdit* FInterval = nullptr;
    TQVLengthEdit* FLineInterval = nullptr;
    TQVLengthEdit* FSystemInterval = nullptr;
    TQVLengthEdit* FNoteSpacing = nullptr;
    TQVLengthEdit* FWidth = nullptr;
    TQVLengthEdit* FLength = nullptr;
    TQVLengthEdit* FMargins[4] = {};
    double FPaperEdits[2] = {100, 80}; // "Width" and "Height" shown while the page keeps its size

    friend class TNewCompositionBatch;
    void MakeTitlePage(QWidget* page);
    void MakeInstrumentsPage(QWidget* page);
    void MakeDataPage(QWidget* page);
    void MakeLayoutPage(QWidget* page);
    void MakePagePage(QWidget* page);
    void MakeLengthEdits();
    void Connect();
    TQVPiece* StartBuild(bool timeSignature, uint16_t value, uint8_t style, bool tempo);
    void EndBuild();
    void ApplyTemplate(const TQVScoreTemplate& record);
    void SetBeamingControls(int autoJoin);
    int BeamingValue() const;
    void SetMeasureCountCode(int code);
    void ShowRastrum();
    void RastrumChosen();
    void ScaleTyped();
    void SystemIntervalClicked();
    void ShowTone();
    void OpenToneChooser();
    void LoadPicture();
    void ClearPicture();
    void SetPaperIndex(int index);
    void UpdateHelpTopics(bool move);
    std::string Message(int number) const;
    TQVSettingsStore* Store() const;
    // Runs a handler's step: a fault is reported, never passed on to Qt;
    // the preview then shows what the step changed.
    void Safely(const std::function<void()>& step);
    void RefreshPreview();
    void Guard(const std::function<void()>& step);
};

} // namespace qv
