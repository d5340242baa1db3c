// The timbre chooser ("MIDI instruments"): a MIDI program and, when the
// caller asks for it, a bank-select word.
//
// The list follows the output play device's first row: a MIDI-out port (or
// no own device) gives the General MIDI list, 16 bold group rows of eight
// programs each; an own synthesiser device lists its instruments first (by
// program as stored, with the SoundFont's bare file name) and then the groups
// holding only the General MIDI programs it has no instrument for. Every row
// carries a number: the program, 255 for a group row, -1 for the none row.
//
// Callers: make it; SetNoneEntry, SetTembr and SetBank as they need (in any
// order); run it modally; on OK read GetTembr and GetBank.
#pragma once

#include "playback/dialogs/dialogservices.h"

#include <QDialog>

#include <functional>
#include <map>
#include <string>

class QCheckBox;
class QPushButton;
class QSpinBox;
class QWidget;

namespace qv {

class TECPropertyNode;
class TECPropertyView;
class TQVPlaybackModule;

// What a chooser made without an explicit module uses: the program's
// playback (its output device gives the list, Test sounds on it; nil: the
// General MIDI list and a silent Test) and the stored window place (section
// "FChooseTembr", value "Bounds": read when the chooser is made, written when
// it goes).
struct TQVChooseTembrContext {
    TQVPlaybackModule* Module = nullptr;
    std::function<std::string()> ReadBounds;
    std::function<void(const std::string& bounds)> WriteBounds;
};
TQVChooseTembrContext& ChooseTembrContext();

class TFChooseTembr : public QDialog {
public:
    // The program's playback from ChooseTembrContext; `withNone` adds the
    // none row at once.
    explicit TFChooseTembr(bool withNone = false, QWidget* parent = nullptr);
    // An explicit playback (nil: the General MIDI list, Test silent).
    TFChooseTembr(TQVPlaybackModule* module, QWidget* parent);
    ~TFChooseTembr() override;

    TQVDialogServices Services = DialogServices();

    // Two read-only columns: the program's caption and its source.
    TECPropertyView* CVInstruments = nullptr;
    QCheckBox* CBBankMSB = nullptr;
    QSpinBox* EBankMSB = nullptr; // 0..127, typed or stepped
    QCheckBox* CBBankLSB = nullptr;
    QSpinBox* EBankLSB = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBTest = nullptr;
    QPushButton* BBHelp = nullptr; // kept hidden; F1 shows the topic

    // Whether the list is the General MIDI list alone (no own device).
    bool GeneralMidiOnly() const { return FGeneralMidiOnly; }

    // With Show, a none row (-1) on top unless there is one; without, it goes.
    void SetNoneEntry(bool show);
    // 0..254: the first row carrying the number, a group's children searched
    // right after the group row (the group opened); none carrying it: no row
    // selected. Any other number selects the first top-level row.
    void SetTembr(int program);
    // The selected row's number: a group row gives its first child (an empty
    // group -1, nothing to choose), the none row -1; 0 with no row selected.
    int GetTembr() const;
    // Shows the bank controls and presets them from a bank-select word.
    void SetBank(int word);
    int GetBank() const;

    // The older names of the two above.
    void SetProgram(int program) { SetTembr(program); }
    int Program() const { return GetTembr(); }

    // Sounds the selection on the output device: bank selects when ticked,
    // the program change for 0..127 only, then a preview note.
    void BBTestClick();
    void BBHelpClick();
    // OK, Enter and a double click: closes with OK unless an empty group
    // row is selected.
    void Choose();

    // The number a row carries (0 for a node of another view).
    int RowNumber(const TECPropertyNode* node) const;
    // The row selected now; nil when none is.
    TECPropertyNode* SelectedRow() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build();
    void FillList();
    TECPropertyNode* AddRow(TECPropertyNode* parent, const QString& caption, const QString& source, int number,
                            bool bold);
    void AddGroups(const std::function<bool(int program)>& listed);

    TQVPlaybackModule* FModule = nullptr;
    bool FUseContext = false;
    bool FGeneralMidiOnly = true;
    bool FNothingSelected = false;
    QWidget* FBank = nullptr;
    std::map<const TECPropertyNode*, int> FNumbers;
};

} // namespace qv
