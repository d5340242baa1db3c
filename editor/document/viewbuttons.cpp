// The view buttons of the document (whole document or active part, voice
// colouring, note names, service symbols, transposed display, pages per
// row, rulers) and the hints and clicks of the window's ruler and page
// buttons. The user's display choices are written to the settings at once.
#include "editor/document/fileeditor.h"

#include "controls/buttons/charbutton.h"
#include "scorewindow/window.h"

#include <QAction>

namespace qv {

namespace {

// The pages-per-row value the page-layout click sets for "many".
constexpr int ManyPagesPerRow = 10000;

} // namespace

void TFFileEditor::AdjustViewStyle() {
    if (QVScore->FLessonMode != 0) {
        if (QVScore->ViewStyle() != TQVViewStyle::vsPiece) QVScore->SetViewStyle(TQVViewStyle::vsPiece);
    } else if (QVScore->ViewStyle() == TQVViewStyle::vsPiece) {
        QVScore->SetViewStyle(TQVViewStyle::vsComposition);
    }
    // The track list's "Composition" and "Lesson" items follow the kind once
    // the track list exists.
}

void TFFileEditor::UpdateViewButtons() {
    TQVWindow* window = GetActiveWindow();
    const int perRow = window ? window->PagePerHorz : 0;
    CBPagePerHorz1->setVisible(window && perRow == 1);
    CBPagePerHorz2->setVisible(window && perRow == 2);
    CBPagePerHorzN->setVisible(window && perRow > 2);
    const TQVDataStyle style = window ? window->DataStyle : TQVDataStyle::dsNormal;
    CBActiveVoice->setVisible(window && style == TQVDataStyle::dsNormal);
    CBColorVoices->setVisible(window && style == TQVDataStyle::dsActiveVoice);
    CBNormalState->setVisible(window && style == TQVDataStyle::dsColorVoices);
    CBNoteShow->SetDown(window && window->FNoteShow);
    CBSpecialShow->SetDown(window && window->FSpecialShow);
    CBNoteShow->setVisible(window != nullptr);
    CBSpecialShow->setVisible(window != nullptr);
    CBRule->setVisible(window != nullptr);
    if (window) CBRule->SetDown(window->Rule().Visible());
    CBTranspose->SetDown(QVScore->TransposedDisplay());
    ArrangePanels();
}

void TFFileEditor::ViewChanged() { UpdateViewButtons(); }

// --- whole document or active part ---------------------------------------------------------------

void TFFileEditor::CBPieceClick() {
    if (QVScore->ViewStyle() == TQVViewStyle::vsPart) return;
    // The track list's rows of the pieces placed apart collapse once the
    // track list exists.
    QVScore->SetViewStyle(TQVViewStyle::vsPart);
    ViewChanged();
}

void TFFileEditor::CBPartClick() {
    if (QVScore->ViewStyle() == TQVViewStyle::vsComposition) return;
    QVScore->SetViewStyle(TQVViewStyle::vsComposition);
    ViewChanged();
}

// --- voice colouring ---------------------------------------------------------------------------------

void TFFileEditor::SetDataStyle(TQVDataStyle style) {
    TQVWindow* window = GetActiveWindow();
    if (!window) return;
    window->SetDataStyle(style);
    WriteInteger("Score", "ViewStyle", static_cast<int>(style));
    ViewChanged();
}

void TFFileEditor::CBActiveVoiceClick() { SetDataStyle(TQVDataStyle::dsActiveVoice); }
void TFFileEditor::CBColorVoicesClick() { SetDataStyle(TQVDataStyle::dsColorVoices); }
void TFFileEditor::CBNormalStateClick() { SetDataStyle(TQVDataStyle::dsNormal); }

// --- toggles -----------------------------------------------------------------------------------------------

void TFFileEditor::CBNoteShowClick() {
    TQVWindow* window = GetActiveWindow();
    if (!window) return;
    window->SetNoteShow(CBNoteShow->Down());
    WriteBool("Score", "NoteShow", window->FNoteShow);
    FHost.UpdateActions();
}

void TFFileEditor::CBSpecialShowClick() {
    TQVWindow* window = GetActiveWindow();
    if (!window) return;
    window->SetSpecialShow(CBSpecialShow->Down());
    WriteBool("Score", "SpecialShow", window->FSpecialShow);
    FHost.UpdateActions();
}

void TFFileEditor::CBTransposeClick() { QVScore->SetTransposedDisplay(CBTranspose->Down()); }

void TFFileEditor::CBRuleClick() {
    TQVWindow* window = GetActiveWindow();
    if (!window) return;
    window->Rule().SetVisible(CBRule->Down());
    WriteBool("Score", "RuleShow", window->Rule().Visible());
    FHost.UpdateActions();
}

// --- pages per row ----------------------------------------------------------------------------------------

void TFFileEditor::SetPagePerHorz(int value) {
    TQVWindow* window = GetActiveWindow();
    if (!window) return;
    window->SetPagePerHorz(value);
    WriteInteger("FFileEditor", "PagePerHorz", value);
    ViewChanged();
}

void TFFileEditor::CBPagePerHorz1Click() { SetPagePerHorz(2); }
void TFFileEditor::CBPagePerHorz2Click() { SetPagePerHorz(ManyPagesPerRow); }
void TFFileEditor::CBPagePerHorzNClick() { SetPagePerHorz(1); }

// --- the window's ruler and page buttons ----------------------------------------------------------------------

std::string TFFileEditor::QVWindowGetRuleButton(int button) {
    static const int messages[] = {65, 66, 69, 67, 68, 80, 264, 70};
    if (button < 1 || button > 8) return {};
    return Message(messages[button - 1]);
}

std::string TFFileEditor::QVWindowRuleButtonClick(int button) {
    static const char* const actions[] = {"AStaffLeftOffset", "AStaffRightOffset", "AStaffTopOffset",
                                          "AMeasureOffset",   "ADoleOffset",       nullptr,
                                          nullptr,            "AStaffBottomOffset"};
    if (button < 1 || button > 8 || !actions[button - 1]) return {};
    if (QAction* action = FHost.FindAction(actions[button - 1])) action->trigger();
    return {};
}

std::string TFFileEditor::QVWindowGetPageButton(int button) {
    auto caption = [this](const char* name) -> std::string {
        QAction* action = FHost.FindAction(name);
        return action ? action->text().toStdString() : std::string();
    };
    switch (button) {
    case 1: return caption("AGotoBegin");
    case 2: return Message(84);
    case 3: return Message(85);
    case 4: return Message(83);
    case 5: return caption("AGotoEnd");
    case 6: return caption("AAddPage");
    case 7: return caption("ADeletePage");
    case 8: return Message(107);
    case 9: return Message(79);
    default: return {};
    }
}

} // namespace qv
