// "Measure properties": the time signature change, staff and page breaks,
// the own beaming style and the alignment switch of the measure at the
// cursor. The dialog only holds the values; the caller reads them from the
// score before and writes them back (one step) after OK.
#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace qv {

class TECCharButton;
class TECImageList;
class TQVSettingsStore;

inline constexpr const char* MeasurePropertiesSection = "FMeasureProperties";

class TFMeasureProperties : public QDialog {
public:
    explicit TFMeasureProperties(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFMeasureProperties() override;

    // Beats << 8 | note value; 0: no time signature in this measure.
    uint16_t TimeSignature() const;
    void SetTimeSignature(uint16_t value);
    bool StaffBreak() const;
    void SetStaffBreak(bool value);
    // 0 none; n + 1: a page break followed by n empty pages.
    int PageBreak() const;
    void SetPageBreak(int value);
    bool BeamActive() const;
    void SetBeamActive(bool value);
    // 0 do not beam, 1 one group, 2 by the time signature, n + 1 n groups.
    int BeamStyle() const;
    void SetBeamStyle(int value);
    bool Align() const;
    void SetAlign(bool value);

    QCheckBox* CBSizeActive = nullptr;
    QLabel* LNoteCount = nullptr;
    QSpinBox* UDNoteCount = nullptr;
    QLabel* LNoteSize = nullptr;
    QComboBox* CBNoteSize = nullptr;
    QCheckBox* CBLineBreak = nullptr;
    QCheckBox* CBPageBreak = nullptr;
    QLabel* LEmptyPages = nullptr;
    QSpinBox* UDEmptyPages = nullptr;
    QCheckBox* CBJoinActive = nullptr;
    TECCharButton* CBJoinNone = nullptr;
    TECCharButton* CBJoinFull = nullptr;
    TECCharButton* CBJoinSize = nullptr;
    TECCharButton* CBJoinCustom = nullptr;
    QLabel* LJoinNone = nullptr;
    QLabel* LJoinFull = nullptr;
    QLabel* LJoinSize = nullptr;
    QLabel* LJoinCustom = nullptr;
    QSpinBox* UDJoinCount = nullptr;
    QCheckBox* CBAlign = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBHelp = nullptr;

    // The enables of the dependent controls from the boxes and buttons.
    void UpdateControls();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TQVSettingsStore* FStore;
    TECImageList* FImages = nullptr;
    void CreateControls();
};

} // namespace qv
