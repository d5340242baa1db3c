// The parts tree of the setup dialogs and the panel under it: the parts,
// staves and voices of the preview's piece 0 kept in step with the score's
// events, and the editors of the selected node (a part's names, timbre,
// transposition, brace and synchronization; a staff's clef, line count and
// tablature; a voice's timbre and second staff), with add, delete and move.
// The new part dialog uses the staff half: staves at the top, no part nodes.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace qv {

class TQVDocumentHost;
class TQVPart;
class TQVScore;
class TQVWindow;

struct TQVPartsTreeOptions {
    // The owner's numbered texts (its form's language record).
    std::function<std::string(int number)> Message;
    // Message numbers: hints of Add and Delete for a part, staff and voice
    // (six in a row from HintBase), the staff and voice captions, the
    // voice's "the part's timbre" text, the part limit (formatted with "8").
    int HintBase = 0;
    int StaffCaption = 11;
    int VoiceCaption = 12;
    int PartTimbre = 13;
    int PartLimit = 15;
    // The first row of the transposition list.
    int NoTransposition = 9;
    // The text of a catalog transposition in the list (its name and semitones).
    std::function<std::string(int index)> TranspositionText;
    // The registry section whose "Accolade" takes a chosen brace kind.
    std::string Section;
    // Adding a staff applies the column key signature (the new piece wizard).
    bool KeyStepOnAddStaff = false;
    // Staves at the top level and no part editors (the new part dialog).
    bool StaffOnly = false;
};

class TQVPartsTreePanel : public QWidget {
public:
    TQVPartsTreePanel(TQVDocumentHost& host, TQVPartsTreeOptions options, QWidget* parent = nullptr);
    ~TQVPartsTreePanel() override;

    // Shows piece 0 of the score at the window's cursor; hooks the score's
    // add, delete, change and move events and the window's cursor moves.
    void Bind(TQVScore& score, TQVWindow& window);
    // A rebuild of the piece runs between these: the tree's updates are
    // held and the score's events do not feed back; End shows the
    // selected node.
    void BeginRebuild();
    void EndRebuild();
    bool Busy() const;
    // The nodes made again from the score, and the panel for the current one.
    void Reload();
    void ShowCurrent();

    // The owner's follow-ups: the part-name labels (a name, abbreviation or
    // program changed) and the structure (a node added or deleted).
    std::function<void()> OnPartNamesChanged;
    std::function<void()> OnStructureChanged;

    QTreeWidget* TVParts = nullptr;
    QLineEdit* EName = nullptr;
    QLineEdit* EBrief = nullptr;
    QLineEdit* EInstrument = nullptr;
    QToolButton* SBInstrument = nullptr;
    QComboBox* CBTransport = nullptr;
    QToolButton* CBAccolade = nullptr;
    QToolButton* CBIncAccolade = nullptr;
    QToolButton* CBDecAccolade = nullptr;
    QCheckBox* CBSynchronization = nullptr;
    QToolButton* CBClef = nullptr;
    QComboBox* CBLineCount = nullptr;
    QCheckBox* CBTab = nullptr;
    QCheckBox* CBTwoStaves = nullptr;
    QToolButton* SBAdd = nullptr;
    QToolButton* SBDelete = nullptr;
    QToolButton* CBMoveUp = nullptr;
    QToolButton* CBMoveDown = nullptr;

private:
    TQVDocumentHost& FHost;
    TQVPartsTreeOptions FOptions;
    TQVScore* FScore = nullptr;
    TQVWindow* FWindow = nullptr;
    int FBusy = 0;
};

} // namespace qv
