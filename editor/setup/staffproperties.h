// The staff properties dialog ("Staff properties"): line count, tablature
// (fret count, string tuning, "Show duration"), Mute and the staff's own
// size, shown as a staff height and as a percentage. Apply (and OK) writes
// them to the staff as one undo step; the notes of a tablature staff whose
// strings changed get their string and fret again in the same step.
#pragma once

#include "editor/setup/propertydialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QGroupBox;

namespace qv {

class TQVDocumentHost;
class TQVStaff;
class TQVUndoRecord;

class TFStaffProperties : public TFPropertyDialog {
public:
    explicit TFStaffProperties(TQVDocumentHost& host, QWidget* parent = nullptr);

    QComboBox* CBLineCount = nullptr;
    QCheckBox* CBMute = nullptr;
    QGroupBox* GBTab = nullptr;
    QCheckBox* CBTab = nullptr;
    QSpinBox* UDFretCount = nullptr;
    // Column 0 the row number, column 1 the open string's key name; the top
    // row is the highest string.
    QTableWidget* SGTuning = nullptr;
    QCheckBox* CBStem = nullptr;
    QCheckBox* CBRastrum = nullptr;
    QComboBox* ERastrum = nullptr;
    QLineEdit* EScale = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBApply = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBHelp = nullptr;

    // Loads a staff (nothing happens for the staff shown).
    void SetStaff(TQVStaff* staff);
    TQVStaff* Staff() const { return FStaff; }
    // Writes the dialog into the staff as one undo step (nothing without a staff).
    void Apply();

    // The line count chosen (the list's text).
    int LineCount() const;
    void SelectLineCount(int count);
    // The key named in a tuning row, -1 for none.
    int RowKey(int row) const;
    // The tablature box clicked (the preset when ticked).
    void TabClicked();
    // The staff size's box clicked: the unscaled height again.
    void RastrumClicked();

private:
    TQVStaff* FStaff = nullptr;
    bool FLoading = false;

    double LineSpace() const;
    double PieceScale() const;
    void ResizeGrid(int count);
    void TabEnabled();
    void ShowScale();
    void ScaleEdited();
    void WriteHeight(double height);
};

} // namespace qv
