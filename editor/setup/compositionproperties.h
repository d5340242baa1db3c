// The Document properties dialog: the score-wide settings of a document on
// eight pages (General, Page, Drum Map, Expressions, Print settings, Layout,
// Fonts, Signature). The dialog edits working copies (two page objects
// without a score, the layout values, scales and system intervals) and
// writes them back in one undoable step at Apply; values the score cannot
// take are refused with a message before anything is written.
#pragma once

#include "model/routines.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;

namespace qv {

class TECFormLanguage;
class TQVDocumentHost;
class TQVDrumMapPage;
class TQVExpressionsPage;
class TQVLengthEdit;
class TQVPage;
class TQVScore;
class TQVSettingsStore;
class TQVUndoRecord;

// A layout distance of the Layout page: its score field (eighths of a
// layout unit) and the range its arrows reach, in tenths of the page unit
// (whole units for the " Default " group).
struct TQVLayoutDistance {
    int Group;           // the Layout page's group box
    const char* Name;    // the edit's object name
    const char* Caption; // its label
    size_t Offset;       // ScoreRec field
    int Low, High;       // arrow positions
    bool WholeUnits;     // " Default ": the arrows step by one unit
};
// A thickness or length of the Layout page (a float in tenths of a mm).
struct TQVLayoutWidth {
    int Group;
    const char* Name;
    const char* Caption;
    size_t Offset;
};

// The sample of the Page page: paper and margin outlines.
class TQVPageSample : public QWidget {
public:
    explicit TQVPageSample(QWidget* parent = nullptr);
    // The page copy shown and whether the book and mirror options apply.
    std::function<const TQVPage*()> Page;
    std::function<bool()> Book;
    std::function<bool()> Mirror;
    // The outlines for a sample box of Size (paper first, then one margin
    // outline per page half).
    static std::vector<QRect> Outlines(const TQVPage& page, bool book, bool mirror, QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TFCompositionProperties : public QDialog {
public:
    static constexpr int DistanceCount = 14;
    static constexpr int WidthCount = 11;
    // The page indexes in tab order.
    enum TPage { pgGeneral, pgPage, pgDrumMap, pgExpressions, pgPrint, pgLayout, pgFonts, pgSignature };

    explicit TFCompositionProperties(TQVDocumentHost& host, QWidget* parent = nullptr);
    ~TFCompositionProperties() override;

    // Loads the dialog from a score; nothing for nil or the score already loaded.
    void SetScore(TQVScore* score);
    TQVScore* Score() const { return FScore; }
    // The values checked, then written in one step; false when a value was
    // refused (a message said which; nothing was written) or without a score.
    bool Apply();
    // Apply, then close with OK.
    void Ok();
    // The first value the score cannot take, as the message shown for it;
    // empty when all are fine.
    std::string CheckValues() const;

    bool PartMode() const { return FPartMode; }
    TQVMetrix Unit() const;
    // The page copy the paper, margin and interval fields edit.
    TQVPage& PageInUse() const;
    TQVPage& ScorePageCopy() const { return *FScorePage; }
    TQVPage& PartPageCopy() const { return *FPartPage; }
    double ScaleInUse() const { return FScale[FPartMode ? 1 : 0]; }
    bool Busy() const { return FBusy > 0; }

    // --- controls -------------------------------------------------------------------------
    QTabWidget* Pages = nullptr;
    QLineEdit* EFileName = nullptr;
    // General
    QLineEdit* ELineInterval = nullptr;
    QSpinBox* UDLineInterval = nullptr;
    QLineEdit* EInterval = nullptr;
    QSpinBox* UDInterval = nullptr;
    QCheckBox* CBSystemInterval = nullptr;
    QLineEdit* ESystemInterval = nullptr;
    QSpinBox* UDSystemInterval = nullptr;
    QLineEdit* EScale = nullptr;
    QComboBox* ERastrum = nullptr;
    QSpinBox* EPageBreak = nullptr;
    QCheckBox* CBHorzAlign = nullptr;
    QCheckBox* CBVertAlign = nullptr;
    QCheckBox* CBAlignLastStaff = nullptr;
    QCheckBox* CBAlignLastPage = nullptr;
    QLineEdit* EAlignValue = nullptr;
    QSpinBox* UDAlignValue = nullptr;
    QCheckBox* LMeasureCount = nullptr;
    QSpinBox* EMeasureCount = nullptr;
    QRadioButton* RBNoBeam = nullptr;
    QRadioButton* RBOneGroup = nullptr;
    QRadioButton* RBTimeBeam = nullptr;
    QRadioButton* RBGroups = nullptr;
    QSpinBox* EUnionCount = nullptr;
    QCheckBox* CBDrumJoin = nullptr;
    QSpinBox* EJoinDrumCount = nullptr;
    QCheckBox* CBSubGroups = nullptr;
    QSpinBox* ESubGroups = nullptr;
    QCheckBox* CBVorschlagTone = nullptr;
    QCheckBox* CBUseStyleProperties = nullptr;
    QRadioButton* RBComposition1 = nullptr;
    QRadioButton* RBPart1 = nullptr;
    // Page
    QGroupBox* GBPaperSize = nullptr;
    QComboBox* CBPaperSize = nullptr;
    QLineEdit* EWidthPaper = nullptr;
    QSpinBox* UDWidthPaper = nullptr;
    QLineEdit* ELengthPaper = nullptr;
    QSpinBox* UDLengthPaper = nullptr;
    QRadioButton* RBPortrait = nullptr;
    QRadioButton* RBLandscape = nullptr;
    QCheckBox* CBBook = nullptr;
    QGroupBox* GBMargin = nullptr;
    QLineEdit* ELeftMargin = nullptr;
    QSpinBox* UDLeftMargin = nullptr;
    QLineEdit* ETopMargin = nullptr;
    QSpinBox* UDTopMargin = nullptr;
    QLineEdit* ERightMargin = nullptr;
    QSpinBox* UDRightMargin = nullptr;
    QLineEdit* EBottomMargin = nullptr;
    QSpinBox* UDBottomMargin = nullptr;
    QCheckBox* CBTurn = nullptr;
    QCheckBox* CBTurnFirst = nullptr;
    QLabel* IImage = nullptr;
    QPushButton* BLoadImage = nullptr;
    QPushButton* BClearImage = nullptr;
    QCheckBox* CBStretch = nullptr;
    TQVPageSample* Sample = nullptr;
    QCheckBox* CBUsePageProperties = nullptr;
    QRadioButton* RBComposition = nullptr;
    QRadioButton* RBPart = nullptr;
    // Drum Map and Expressions
    TQVDrumMapPage* DrumMap = nullptr;
    TQVExpressionsPage* Expressions = nullptr;
    // Print settings
    QCheckBox* CBPrintEmptyMeasures = nullptr;
    QCheckBox* CBPrintMeasureNumbers = nullptr;
    QCheckBox* CBPrintEmptyLines = nullptr;
    QCheckBox* CBPrintBackground = nullptr;
    QCheckBox* CBPrintVoiceColors = nullptr;
    // Layout: the distances and widths in the order of their tables.
    std::array<QLineEdit*, DistanceCount> EDistance{};
    std::array<QSpinBox*, DistanceCount> UDDistance{};
    std::array<QLineEdit*, WidthCount> EWidth{};
    std::array<QSpinBox*, WidthCount> UDWidth{};
    // Fonts
    QTableWidget* SGFonts = nullptr;
    QMenu* CMFontName = nullptr;
    // Signature
    QLineEdit* EComposer = nullptr;
    QLineEdit* EPoet = nullptr;
    QLineEdit* ERights = nullptr;
    QPlainTextEdit* MDescription = nullptr;
    // Bottom panel
    QComboBox* CBMetric = nullptr;
    QPushButton* BBHelp = nullptr;
    QPushButton* BBApply = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBUpdate = nullptr;

    // The Layout page's tables (the order Apply writes them in).
    static const TQVLayoutDistance Distances[DistanceCount];
    static const TQVLayoutWidth Widths[WidthCount];
    // Working values of the Layout page.
    int Distance(int index) const { return FDistances[index]; }
    float Width(int index) const { return FWidths[index]; }
    // The kinds of the Fonts grid: kind index per row (row 1 on), sorted by name.
    const std::vector<int>& FontRows() const { return FFontRows; }
    // The font menu's families (built on first use).
    QStringList FontFamilies();
    void ChooseFont(int row, const QString& family);

    // The picture file the Load button asks for (the tests answer it).
    std::function<std::string(const std::string& start)> ChoosePictureFile;

    // --- handlers (public for the tests) --------------------------------------------------
    void MetricChanged();
    void PaperChosen();
    void OrientationChanged(bool portrait);
    void BookClicked();
    void MatchPaperSize();
    void ScaleTyped();
    void RastrumChosen();
    void SystemIntervalClicked();
    void UsePropertiesClicked();
    void UpdateEnabled();
    void ShowLayoutValues();
    void LoadPicture();
    void ClearPicture();

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TQVDocumentHost& FHost;
    TQVScore* FScore = nullptr;
    TECFormLanguage* FLanguage = nullptr;
    std::unique_ptr<TQVPage> FScorePage;
    std::unique_ptr<TQVPage> FPartPage;
    bool FPartMode = false;
    int FBusy = 0;
    std::array<int, DistanceCount> FDistances{};
    std::array<float, WidthCount> FWidths{};
    float FNoteSpacing = 0;
    double FScale[2] = {100, 0};
    double FSystemInterval[2] = {0, 0}; // tenths of a millimetre
    bool FSystemSet[2] = {false, false};
    std::vector<int> FFontRows;
    QStringList FFamilies;
    std::vector<TQVLengthEdit*> FLengths;      // every length edit bound to a page copy or value
    std::vector<TQVLengthEdit*> FPageLengths;  // paper and margins
    TQVLengthEdit* FLineInterval = nullptr;
    TQVLengthEdit* FInterval = nullptr;
    TQVLengthEdit* FSystemIntervalEdit = nullptr;
    TQVLengthEdit* FNoteSpacingEdit = nullptr;
    std::array<TQVLengthEdit*, DistanceCount> FDistanceEdits{};
    std::array<TQVLengthEdit*, WidthCount> FWidthEdits{};

    void MakeGeneralPage(QWidget* page);
    void MakePagePage(QWidget* page);
    void MakePrintPage(QWidget* page);
    void MakeLayoutPage(QWidget* page);
    void MakeFontsPage(QWidget* page);
    void MakeSignaturePage(QWidget* page);
    void MakeLengthEdits();
    void UpdateStepSizes();
    void UpdateClicked();
    void Connect();
    void LoadFonts();
    void ShowPageValues();
    void ShowRastrum();
    void ShowMeasureCount(int align);
    int BeamingValue() const;
    // The steps of Apply's one undo step (compositionpropertiesapply.cpp).
    void WriteScore(TQVUndoRecord* record);
    void WriteFonts(TQVUndoRecord* record);
    void KeepTexts(TQVUndoRecord* record, bool columns);
    void ForgetLyricSizes();
    // A distance as its field's text gives it, in eighths (a leading "-"
    // makes it negative).
    int FieldDistance(int index) const;
    std::string Message(int number) const;
    std::string RangeMessage(const std::string& field, double low, double high) const;
    TQVSettingsStore* Store() const;
    void Safely(const std::function<void()>& step);
    void Guard(const std::function<void()>& step);
    void UpdateHelpTopics();
};

} // namespace qv
