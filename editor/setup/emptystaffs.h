// The staff selection ("Select staves please!"): the parts and staves of the
// current system of the score's active window, each staff with a check box;
// OK hides (or shows again) the ticked staves' rows of that system in one
// undo step. Hiding offers (enables) the rows the layout shows now, showing
// the rows it hides now (bit 0 of the staff-row record's flags); OK acts on
// the ticked rows that are enabled.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QPushButton;

namespace qv {

class TECPropertyNode;
class TECPropertyView;
class TQVScore;
class TQVSettingsStore;
class TQVStaff;
struct TQVCalcStaff;

class TFEmptyStaffs : public QDialog {
public:
    // The window's place and size are kept in the store's section
    // "FEmptyStaffs" (nil: not kept).
    explicit TFEmptyStaffs(TQVSettingsStore* store = nullptr, QWidget* parent = nullptr);
    ~TFEmptyStaffs() override;

    // Columns "Name" and the check column ("Hide/Show").
    TECPropertyView* PVTracks = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBAll = nullptr;
    QPushButton* BBClear = nullptr;

    // The caption of a part without a name: its program's name (the
    // General MIDI name by default).
    std::function<std::string(int program)> InstrumentName;

    // Lists the parts and staves of the current system (once per score).
    void SetScore(TQVScore* score);
    // True: OK hides the ticked staves; false (the default) shows them.
    // Set before SetScore, which enables the rows by it.
    void SetHideMode(bool hide) { FHide = hide; }

    // One listed staff row: its node and staff-row record (nil when the
    // system has none for it).
    struct TStaffRow {
        TECPropertyNode* Node = nullptr;
        TQVStaff* Staff = nullptr;
        const TQVCalcStaff* Record = nullptr;
    };
    const std::vector<TStaffRow>& StaffRows() const { return FRows; }
    bool Ticked(const TStaffRow& row) const;

    void BBAllClick() { TickAll(true); }
    void BBClearClick() { TickAll(false); }
    // "&Ok": the step over the ticked enabled rows, then closes with OK.
    void BBOkClick();

private:
    void TickAll(bool tick);

    TQVSettingsStore* FStore;
    TQVScore* FScore = nullptr;
    bool FHide = false;
    std::vector<TStaffRow> FRows;
};

} // namespace qv
