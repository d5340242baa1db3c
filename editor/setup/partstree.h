// The parts tree of the setup dialogs and the panel under it: the parts,
// staves and voices of the preview's piece 0 kept in step with the score's
// events, and the editors of the selected node (a part's names, timbre,
// transposition, brace and synchronization; a staff's clef, line count and
// tablature; a voice's timbre and second staff), with add, delete and move.
// The new part dialog uses the staff half: staves at the top, no part nodes.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class TQVDocumentHost;
class TQVObject;
class TQVPart;
class TQVPiece;
class TQVScore;
class TQVStaff;
class TQVVoice;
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
    // The handlers already set keep running first. Score and window may be
    // freed before or after the panel.
    void Bind(TQVScore& score, TQVWindow& window);
    // A rebuild of the piece runs between these (nestable): the tree's
    // updates and the score's events are held; End makes the nodes again
    // from the score and shows the current one. Every build that frees
    // parts, staves or pieces wholesale (ClearParts, ClearPieces) must run
    // inside: those free their objects without events.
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

    // --- the commands of the buttons and keys ---------------------------------------------------
    // Add, Delete and Move act on the current node's kind at the window's
    // cursor (moved to the node first).
    void AddNode();
    void DeleteNode();
    void MoveNode(int delta);
    // The current part's brace: a click adds one more, a kind from the
    // chooser (255 none) sets or frees the first, the span grows or shrinks
    // by one within the parts that follow.
    void AddBrace();
    void SetBraceKind(int kind);
    void ChangeBraceSpan(int delta);
    // The current staff's clef from the chooser (percussion clefs route
    // the staff to the drum channel).
    void SetClef(int clef);
    // The timbre chooser for the current part or voice.
    void ChooseTimbre();

    // --- what the tree shows --------------------------------------------------------------------
    // The object of a node (nil for none) and whether it is a voice's node
    // under its second staff.
    static TQVObject* NodeObject(const QTreeWidgetItem* node);
    static bool IsSecondNode(const QTreeWidgetItem* node);
    // The node of an object (of a voice under its second staff: Second).
    QTreeWidgetItem* NodeOf(const TQVObject* object, bool second = false) const;
    // The current node's object; nil while a rebuild runs.
    TQVObject* CurrentObject() const;
    // Makes a node current as a click does (the window's cursor follows).
    void SelectNode(QTreeWidgetItem* node);

    // The clef and brace of the part's first measure the buttons show.
    int CurrentBraceKind() const;
    int CurrentClef() const;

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
    // The drop parts of the brace and clef buttons.
    QToolButton* CBChooseAccolade = nullptr;
    QToolButton* CBChooseClef = nullptr;
    QLabel* LName = nullptr;
    QLabel* LInstrument = nullptr;
    QLabel* LTransport = nullptr;
    QLabel* LAccolade = nullptr;
    QLabel* LClef = nullptr;
    QLabel* LLineCount = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void Hook();
    bool Held() const { return FBusy > 0 || FGuard > 0; }
    // Runs a handler's step: held off while the panel writes, errors shown.
    void Guarded(const std::function<void()>& step);
    void Report(const std::exception& error);
    // Score events.
    void ScoreAdd(TQVObject* sender, TQVObject* owner);
    void ScoreDelete(TQVObject* sender, TQVObject* owner);
    void ScoreChanged(TQVObject* sender, TQVObject* owner);
    void ScoreMoved(TQVObject* sender, TQVObject* owner);
    void WindowActiveChanged(TQVVoice* voice);
    // Nodes.
    TQVPiece* ShownPiece() const;
    bool Shows(const TQVPart* part) const;
    void AddNodeFor(TQVObject* object, TQVObject* owner);
    void FreeNode(QTreeWidgetItem* node);
    void Forget(QTreeWidgetItem* node);
    void Caption(QTreeWidgetItem* node);
    void CaptionChildren(QTreeWidgetItem* parent);
    QTreeWidgetItem* ParentNodeOf(TQVObject* object, bool second) const;
    void PlaceNode(QTreeWidgetItem* node, int index);
    void MakeCurrent(QTreeWidgetItem* node);
    void TreeCurrentChanged(QTreeWidgetItem* node);
    void MoveCursorTo(QTreeWidgetItem* node);
    // The panel.
    void UpdateControls();
    void ShowPartLimit();
    void Relayout();
    // The model objects of the current node.
    TQVPart* CurrentPart() const;
    TQVStaff* CurrentStaff() const;
    TQVVoice* CurrentVoice() const;
    // Editor handlers.
    void NameEdited();
    void BriefEdited();
    void TransportChosen(int index);
    void SynchronizationClicked(bool on);
    void LineCountChosen(int index);
    void TablatureClicked(bool on);
    void TwoStavesClicked(bool on);
    void OpenBraceChooser();
    void OpenClefChooser();

    TQVDocumentHost& FHost;
    TQVPartsTreeOptions FOptions;
    TQVScore* FScore = nullptr;
    TQVWindow* FWindow = nullptr;
    int FBusy = 0;
    int FGuard = 0;
    // The piece whose parts the tree shows.
    TQVPiece* FPiece = nullptr;
    // Nodes by object; a voice's node under its second staff apart.
    std::unordered_map<const TQVObject*, QTreeWidgetItem*> FNodes;
    std::unordered_map<const TQVObject*, QTreeWidgetItem*> FSecondNodes;
    // Cleared when the panel goes: the score's and window's handlers keep
    // a copy and skip the panel once it is gone.
    std::shared_ptr<TQVPartsTreePanel*> FSelf;
};

} // namespace qv
