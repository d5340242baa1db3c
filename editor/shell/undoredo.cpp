// Undo and redo of the active document's score: the commands (one step)
// and the history lists of the Edit bar's Undo and Redo buttons (several
// steps at once).
#include "editor/shell/programmodule.h"

#include "controls/language/language.h"
#include "controls/menus/menubar.h"
#include "controls/menus/popupmenu.h"
#include "editor/document/fileeditor.h"
#include "model/score.h"
#include "model/undo.h"

#include <QString>

namespace qv {

namespace {

// The text of the document form's record that names an undo step of a kind
// (the kind byte of its record); 24 ("Change") for a kind not listed.
int UndoKindText(uint8_t kind) {
    static const std::pair<uint8_t, uint8_t> texts[] = {
        {1, 0},   {2, 1},   {3, 2},   {4, 3},   {5, 4},   {6, 5},   {7, 6},   {8, 2},   {9, 41},  {10, 42},
        {12, 2},  {15, 7},  {16, 8},  {17, 9},  {18, 50}, {19, 10}, {20, 11}, {21, 12}, {22, 13}, {24, 14},
        {25, 15}, {27, 30}, {28, 33}, {29, 12}, {30, 16}, {31, 17}, {32, 40}, {33, 58}, {35, 39}, {36, 51},
        {37, 73}, {40, 18}, {41, 19}, {50, 20}, {51, 21}, {60, 48}, {61, 52}, {70, 49}, {71, 53}, {80, 23},
        {81, 22}, {90, 75}, {91, 74}, {95, 86}, {100, 59}, {101, 37}, {102, 15},
    };
    for (const auto& [listed, text] : texts)
        if (listed == kind) return text;
    return 24;
}

} // namespace

// A step's name in the history lists: the caption its operation gave it,
// else the name of its kind in the program's language.
std::string UndoStepName(const TQVUndoRecord& record) {
    if (!record.Caption.empty()) return record.Caption;
    return LanguageString("FFileEditor", UndoKindText(record.Kind));
}

void TFProgramModule::RunHistory(bool undo, int count) {
    // The guard shows its message; an error of the replay is shown too.
    if (IsDocumentProtected(true)) return;
    TFFileEditor* editor = FActiveEditor;
    if (!editor) return;
    editor->Guarded([&] {
        if (undo)
            editor->QVScore->Undo(count);
        else
            editor->QVScore->Redo(count);
    });
    UpdateActions();
}

void TFProgramModule::AUndoExecute() { RunHistory(true, 1); }
void TFProgramModule::ARedoExecute() { RunHistory(false, 1); }

std::vector<std::string> TFProgramModule::HistoryNames(bool undo) const {
    std::vector<std::string> names;
    const TFFileEditor* editor = FActiveEditor;
    if (!editor || !editor->QVScore) return names;
    const TQVScore& score = *editor->QVScore;
    // The stacks keep their newest record last.
    const int count = undo ? score.GetUndoCount() : score.GetRedoCount();
    for (int i = count - 1; i >= 0; --i) {
        const TQVUndoRecord* record = undo ? score.GetUndoRecord(i) : score.GetRedoRecord(i);
        names.push_back(record ? UndoStepName(*record) : std::string());
    }
    return names;
}

void TFProgramModule::ShowHistoryList(bool undo) {
    if (!FActiveEditor) return;
    if (FHistoryList) FHistoryList->Release();
    auto* list = new TECPopupMenu();
    QStringList items;
    for (const std::string& name : HistoryNames(undo)) items << QString::fromStdString(name);
    list->SetItems(items);
    list->OnGetMessage = [this](TECPopupMenu* sender, QString& text) { UndoListMessage(sender, text); };
    if (undo)
        list->OnClick = [this](TECPopupMenu* sender, int index) { UndoListClick(sender, index); };
    else
        list->OnClick = [this](TECPopupMenu* sender, int index) { RedoListClick(sender, index); };
    FHistoryList = list;
    QPoint at(0, 0);
    if (QWidget* bar = MTEdit) at = bar->mapToGlobal(QPoint(0, bar->height()));
    list->ShowAt(at.x(), at.y());
}

void TFProgramModule::MITUndoDropDownClick() { ShowHistoryList(true); }
void TFProgramModule::MITRedoDropDownClick() { ShowHistoryList(false); }

void TFProgramModule::UndoListMessage(TECPopupMenu* menu, QString& text) {
    const int count = menu ? menu->Highlight() + 1 : 0;
    text = QString::fromStdString(MainText(29) + " " + std::to_string(count) + " " + MainText(15));
}

void TFProgramModule::UndoListClick(TECPopupMenu*, int index) {
    if (index >= 0) RunHistory(true, index + 1);
}

void TFProgramModule::RedoListClick(TECPopupMenu*, int index) {
    if (index >= 0) RunHistory(false, index + 1);
}

} // namespace qv
