// The main form's commands on the active document's score: the Edit,
// Document, Format and View menus and the Edit tool bar. Each is a row of
// one table: its action, whether the protection guard runs first, the
// dialog it needs (the command is disabled without it) and what it runs.
#include "editor/shell/programmodule.h"

#include "controls/buttons/charbutton.h"
#include "controls/language/language.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "editing/editframe.h"
#include "editing/editing.h"
#include "editor/document/fileeditor.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/undo.h"
#include "model/voice.h"
#include "platform/base/formattext.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <QAction>

#include <functional>
#include <string>
#include <vector>

namespace qv {

namespace {

using TRun = std::function<void(TFProgramModule& form, TFFileEditor& editor)>;
using TNeeds = std::function<bool(const TQVShellDialogs& dialogs)>;

// One command of the table. The action is kept as a pointer to a member and not as a QAction, so a
// single static table serves any form: form.*row.Action gives that form's own action.
struct TCommandRow {
    QAction* TFProgramModule::*Action;
    // When true, RunScoreCommand asks IsDocumentProtected first and runs nothing if the answer is
    // yes.
    bool Guarded;
    TNeeds Needs; // nil: needs no dialog
    TRun Run;
};

// The editing object of the editor's score. It dereferences QVScore, so the editor must have a
// score.
TQVEditing& Editing(TFFileEditor& editor) { return EditingOf(*editor.QVScore); }

// An operation of the document's active window; nothing without one.
TRun OnWindow(std::function<void(TQVWindow& window)> body) {
    // The window is looked up when the command runs, not when the table is built, so the body gets
    // whichever window is active then.
    return [body](TFProgramModule&, TFFileEditor& editor) {
        if (TQVWindow* window = editor.GetActiveWindow()) body(*window);
    };
}

// Wraps a body that needs only the editing object, which is fetched anew at each run.
TRun OnEditing(std::function<void(TQVEditing& editing)> body) {
    return [body](TFProgramModule&, TFFileEditor& editor) { body(Editing(editor)); };
}

// The scope number is passed on unchanged to SelectSymbols. The table uses 0 to 9, one for each
// row built with this function, so the numbers must stay in step with what SelectSymbols accepts.
TRun SelectScope(int scope) {
    return OnEditing([scope](TQVEditing& e) { e.SelectSymbols(scope); });
}

// Builds the test for one dialog member. The member is read each time the test is called, so a
// dialog assigned after the table was built counts as present.
template <class TMember> TNeeds Needs(TMember TQVShellDialogs::*member) {
    return [member](const TQVShellDialogs& dialogs) { return static_cast<bool>(dialogs.*member); };
}

// The offset dialog on a value in eighths of a pixel: the page's unit, the
// current value in, the typed value written.
TRun OffsetCommand(std::function<int(TFFileEditor&)> get, std::function<void(TFFileEditor&, int)> set) {
    // Without a page the unit passed is 0. If the dialog returns false, set is not called and the
    // score stays as it was. The setters take the value as it comes, except that of AChangeBeam,
    // which divides by 8 and drops the remainder: 20 becomes 2, and 7 becomes 0.
    return [get, set](TFProgramModule& form, TFFileEditor& editor) {
        const TQVPage* page = editor.QVScore->Page();
        const int metrix = page ? static_cast<int>(page->Metrix()) : 0;
        int value = get(editor);
        if (form.Dialogs.OffsetValue(metrix, value)) set(editor, value);
    };
}

// The Modify palette follows a break or alignment change.
TRun ThenModify(TRun body) {
    // The buttons are refreshed after the body, so they read the new state. If the body throws,
    // the refresh is skipped.
    return [body](TFProgramModule& form, TFFileEditor& editor) {
        body(form, editor);
        if (form.UpdateModifyButtons) form.UpdateModifyButtons();
    };
}

// Runs Body (a change of the score's structure) in one update batch; the
// document form then takes its active window, also after an error.
void InBatchThenActive(TFFileEditor& editor, const std::function<void()>& body) {
    // The small struct calls QVWindowActiveChanged in its destructor, which covers both the normal
    // end and an error. It runs when the function is left, after EndUpdate on either path, so the
    // window change takes place outside the batch. The active voice is asked for only at that
    // moment, because the body may have changed it.
    TQVScore& score = *editor.QVScore;
    struct TActiveAfter {
        TFFileEditor& Editor;
        ~TActiveAfter() { Editor.QVWindowActiveChanged(Editor.QVScore->GetActiveVoice()); }
    } after{editor};
    score.BeginUpdate();
    try {
        // BeginUpdate and EndUpdate must stay paired. The catch closes the batch and throws the
        // error on, so the caller still learns of it.
        body();
    } catch (...) {
        score.EndUpdate();
        throw;
    }
    score.EndUpdate();
}

// Add part: at most 8 parts in a piece; the dialog's presets are the first
// free channel and the part names the piece shows already.
void AddPart(TFProgramModule& form, TFFileEditor& editor) {
    // The limit is tested before the dialog opens: with 7 parts an eighth can be added, with 8
    // only the message appears.
    TQVScore& score = *editor.QVScore;
    TQVPiece* piece = score.GetActivePiece();
    if (!piece) return;
    if (piece->GetPartCount() >= 8) {
        form.ShowMessage(form.AAddPart->text().toStdString(), FormatText(form.MainText(48), {"8"}), 0, mbOk);
        return;
    }
    TQVShellDialogs::TNewPart request;
    // The channel is worked out before the dialog is shown, so the dialog opens with it as its
    // preset.
    request.Channel = piece->FindFreeChannel(nullptr);
    request.PartNames = false;
    // Only the first measure of each part is searched for a part name item, and one found in any
    // part is enough to end the search. Parts without measures are passed over.
    for (int p = 0; p < piece->GetPartCount() && !request.PartNames; ++p) {
        TQVPart* part = piece->GetPart(p);
        TQVMeasure* first = part && part->GetMeasureCount() > 0 ? part->GetMeasure(0) : nullptr;
        if (!first) continue;
        for (TQVItem* item : first->Items())
            if (item->ItemType() == itPartName) {
                request.PartNames = true;
                break;
            }
    }
    // A cancelled dialog returns before the batch begins, so neither the score nor the active
    // window is touched.
    if (!form.Dialogs.NewPart(request)) return;
    // The dialog's settings are applied inside the same batch as the insertion. InsertPart may
    // give no part, and Apply may be empty; both are tested.
    InBatchThenActive(editor, [&] {
        TQVPart* part = Editing(editor).InsertPart();
        if (part && request.Apply) request.Apply(*part);
    });
}

// Increase (+1) or decrease (-1) the page count: from the laid-out count
// while the request is below it, else from the request.
void StepPageCount(TFFileEditor& editor, int step) {
    // With a request of 0 and 3 pages laid out, the base is 3: adding gives 4 and removing gives
    // 2. With a request of 5 and 3 laid out, the base is 5, and adding gives 6. Stepping from the
    // request alone would make the first case ask for 1 page, fewer than are already there. The
    // result does not go below 0.
    TQVScore& score = *editor.QVScore;
    const int requested = score.GetPageCount();
    const int laid = LaidOutPageCount(score);
    const int base = requested < laid ? laid : requested;
    score.SetPageCount(std::max(0, base + step));
}

// Movement properties: the title of the movement the cursor is in, as one
// undo step that lays the score out again and marks the document changed.
void MovementProperties(TFProgramModule& form, TFFileEditor& editor) {
    // Does nothing when the cursor is in no movement, the dialog is cancelled or the title comes
    // back unchanged, so no undo step is made for an edit without effect.
    TQVScore& score = *editor.QVScore;
    TQVColumn* column = Editing(editor).FindMovementColumn();
    if (!column) return;
    std::string title = column->MovementTitle();
    if (!form.Dialogs.GetName(title) || title == column->MovementTitle()) return;
    // The frame may refuse the edit, and this has to be asked before anything is saved or changed.
    TQVEditFrame frame(score, UndoKind::InsertMark);
    if (frame.Refused()) return;
    // The column is saved before its title is set. In the reverse order the undo step would hold
    // the new title instead of the old one.
    frame.Save(column);
    column->SetMovementTitle(title);
    frame.Touched(0);
    frame.Finish();
}

// The table is built at the first call and then shared. Its functions hold no form or editor; both
// arrive as arguments at each run, so the rows stay valid when documents or forms come and go. A
// new command needs only a row here to be connected, guarded and disabled without its dialog.
const std::vector<TCommandRow>& CommandTable() {
    using F = TFProgramModule;
    using D = TQVShellDialogs;
    static const std::vector<TCommandRow> rows = {
        // --- Edit ----------------------------------------------------------------------------
        {&F::ASelectSymbols, true, nullptr, SelectScope(0)},
        {&F::ASelectSymbolsAll, true, nullptr, [](F&, TFFileEditor& e) { e.SelectAll(); }},
        {&F::ASelectSymbolsPiece, true, nullptr, SelectScope(1)},
        {&F::ASelectSymbolsPart, true, nullptr, SelectScope(2)},
        {&F::ASelectSymbolsStaff, true, nullptr, SelectScope(3)},
        {&F::ASelectSymbolsVoice, true, nullptr, SelectScope(4)},
        {&F::ASelectMeasureSymbols, true, nullptr, SelectScope(5)},
        {&F::ASelectNotes, true, nullptr, SelectScope(6)},
        {&F::ASelectLyric, true, nullptr, SelectScope(7)},
        {&F::ASelectSystemNotes, true, nullptr, SelectScope(8)},
        {&F::ASelectSystemLyric, true, nullptr, SelectScope(9)},
        {&F::ASelectDesignAll, true, nullptr, OnEditing([](TQVEditing& e) { e.SelectPageObjects(true); })},
        {&F::ASelectDesignPage, true, nullptr, OnEditing([](TQVEditing& e) { e.SelectPageObjects(false); })},
        {&F::ACut, true, nullptr, [](F&, TFFileEditor& e) { e.Cut(); }},
        {&F::ACopy, true, nullptr, [](F&, TFFileEditor& e) { e.Copy(); }},
        {&F::APaste, true, nullptr, [](F&, TFFileEditor& e) { e.Paste(); }},
        {&F::ADelete, true, nullptr, [](F&, TFFileEditor& e) { e.DeleteSelection(); }},
        {&F::ACopyMeasure, true, nullptr, OnWindow([](TQVWindow& w) { w.CopyMeasuresToClipboard(); })},
        {&F::ACopyPiece, true, nullptr, OnWindow([](TQVWindow& w) { w.CopySectionToClipboard(); })},
        {&F::APasteMeasure, true, nullptr, OnWindow([](TQVWindow& w) { w.PasteMeasuresFromClipboard(); })},
        {&F::APastePiece, true, nullptr, OnWindow([](TQVWindow& w) { w.PasteSectionFromClipboard(); })},
        {&F::AToActiveStaff, true, nullptr, OnWindow([](TQVWindow& w) { w.PasteFromClipboard(1); })},
        {&F::AToActiveVoice, true, nullptr, OnWindow([](TQVWindow& w) { w.PasteFromClipboard(2); })},
        {&F::AHide, true, nullptr, OnEditing([](TQVEditing& e) { e.ToggleHidden(); })},
        {&F::AHideItems, true, nullptr, OnEditing([](TQVEditing& e) { e.ToggleHiddenInLesson(); })},
        {&F::ABringToFront, true, nullptr, OnWindow([](TQVWindow& w) { w.BringSelectionToFront(); })},
        {&F::ASendToBack, true, nullptr, OnWindow([](TQVWindow& w) { w.SendSelectionToBack(); })},
        // --- Document ------------------------------------------------------------------------
        {&F::ACompositionProperties, false, Needs(&D::CompositionProperties),
         [](F& f, TFFileEditor& e) { f.Dialogs.CompositionProperties(*e.QVScore, e.FileName); }},
        {&F::AAddPiece, true, Needs(&D::NewPiece),
         [](F& f, TFFileEditor& e) { f.AddPieceFromDialog(e, "New composition", false); }},
        {&F::ADeletePiece, true, nullptr, OnEditing([](TQVEditing& e) { e.DeletePiece(); })},
        {&F::APieceProperties, true, Needs(&D::PieceProperties),
         [](F& f, TFFileEditor& e) {
             // The text of the action itself is passed as the dialog's caption. As in the part,
             // staff and voice rows below, nothing opens when the score has no active object of
             // that kind.
             if (TQVPiece* piece = e.QVScore->GetActivePiece())
                 f.Dialogs.PieceProperties(*e.QVScore, *piece, f.APieceProperties->text().toStdString(), false);
         }},
        {&F::AAddPart, true, Needs(&D::NewPart), AddPart},
        {&F::ADeletePart, true, nullptr, OnEditing([](TQVEditing& e) { e.DeletePart(); })},
        {&F::APartProperties, true, Needs(&D::PartProperties),
         [](F& f, TFFileEditor& e) {
             if (TQVPart* part = e.QVScore->GetActivePart()) f.Dialogs.PartProperties(*e.QVScore, *part);
         }},
        {&F::AAddMovement, true, Needs(&D::GetName),
         [](F& f, TFFileEditor& e) {
             // The name starts empty. Confirming it empty makes the same call as the
             // ADeleteMovement row, SetMovement with an empty string.
             std::string name;
             if (f.Dialogs.GetName(name)) Editing(e).SetMovement(name);
         }},
        {&F::ADeleteMovement, true, nullptr, OnEditing([](TQVEditing& e) { e.SetMovement(std::string()); })},
        {&F::AMovementProperties, true, Needs(&D::GetName), MovementProperties},
        {&F::AAddStaff, true, nullptr,
         [](F&, TFFileEditor& e) {
             // The order matters: the staff is added, the score is laid out with it, and then the
             // editor is told of the voice that is active now.
             Editing(e).AddStaff();
             e.QVScore->Relayout(0, -1, -1);
             e.QVWindowActiveChanged(e.QVScore->GetActiveVoice());
         }},
        {&F::ADeleteStaff, true, nullptr, OnEditing([](TQVEditing& e) { e.DeleteStaff(); })},
        {&F::AStaffProperties, true, Needs(&D::StaffProperties),
         [](F& f, TFFileEditor& e) {
             if (TQVStaff* staff = e.QVScore->GetActiveStaff()) f.Dialogs.StaffProperties(*e.QVScore, *staff);
         }},
        {&F::AHideEmptyStaves, true, Needs(&D::EmptyStaffs),
         [](F& f, TFFileEditor& e) { f.Dialogs.EmptyStaffs(*e.QVScore, true); }},
        {&F::AShowEmptyStaves, true, Needs(&D::EmptyStaffs),
         [](F& f, TFFileEditor& e) { f.Dialogs.EmptyStaffs(*e.QVScore, false); }},
        {&F::AAddVoice, true, nullptr,
         [](F&, TFFileEditor& e) {
             // Follows the same steps as adding a staff, with the views invalidated between the
             // layout and the change of the active voice.
             Editing(e).AddVoice();
             e.QVScore->Relayout(0, -1, -1);
             e.QVScore->InvalidateViews();
             e.QVWindowActiveChanged(e.QVScore->GetActiveVoice());
         }},
        {&F::ADeleteVoice, true, nullptr, OnEditing([](TQVEditing& e) { e.DeleteVoice(); })},
        {&F::AVoiceProperties, true, Needs(&D::VoiceProperties),
         [](F& f, TFFileEditor& e) {
             if (TQVVoice* voice = e.QVScore->GetActiveVoice()) f.Dialogs.VoiceProperties(*e.QVScore, *voice);
         }},
        {&F::AVoiceTwoStaves, true, nullptr,
         [](F&, TFFileEditor& e) {
             if (TQVVoice* voice = e.QVScore->GetActiveVoice()) voice->SetTwoStaves(true);
         }},
        {&F::AVoiceOneStaff, true, nullptr,
         [](F&, TFFileEditor& e) {
             if (TQVVoice* voice = e.QVScore->GetActiveVoice()) voice->SetTwoStaves(false);
         }},
        {&F::AAddMeasure, true, Needs(&D::MeasureNumber),
         [](F& f, TFFileEditor& e) {
             // ShowPlace is set only for adding, where the answer's Before is used. The delete row
             // below leaves it at its default and reads just the count and the part choice.
             TQVShellDialogs::TMeasureCount request;
             request.ShowPlace = true;
             if (f.Dialogs.MeasureNumber(request))
                 e.QVScore->AddMeasures(request.Count, request.ActivePartOnly, request.Before);
         }},
        {&F::ADeleteMeasure, true, Needs(&D::MeasureNumber),
         [](F& f, TFFileEditor& e) {
             TQVShellDialogs::TMeasureCount request;
             if (f.Dialogs.MeasureNumber(request)) e.QVScore->DeleteMeasures(request.Count, request.ActivePartOnly);
         }},
        {&F::AMeasureProperties, true, Needs(&D::MeasureProperties),
         [](F& f, TFFileEditor& e) {
             // The dialog works on a copy filled from the current measure. All six values are
             // written back together, so those the user leaves alone return as they were read. A
             // cancelled dialog writes nothing.
             TQVShellDialogs::TMeasureProperties p;
             Editing(e).GetMeasureProperties(p.TimeSignature, p.SystemBreak, p.Align, p.BeamStyle, p.BeamActive,
                                             p.PageBreak);
             if (f.Dialogs.MeasureProperties(p))
                 Editing(e).SetMeasureProperties(p.TimeSignature, p.SystemBreak, p.Align, p.BeamStyle, p.BeamActive,
                                                 p.PageBreak);
         }},
        {&F::AMeasureUnion, true, Needs(&D::BarUnion),
         [](F& f, TFFileEditor& e) {
             // The current beaming is read first, so the dialog opens on it: the flag is the
             // return value and the style comes back through the argument.
             uint8_t style = 0;
             bool active = Editing(e).GetMeasureBeaming(style);
             if (f.Dialogs.BarUnion(active, style)) Editing(e).SetMeasureBeaming(active, style);
         }},
        {&F::AAddPage, true, nullptr, [](F&, TFFileEditor& e) { StepPageCount(e, 1); }},
        {&F::ADeletePage, true, nullptr, [](F&, TFFileEditor& e) { StepPageCount(e, -1); }},
        // --- Format --------------------------------------------------------------------------
        {&F::ALineUp, true, nullptr, OnEditing([](TQVEditing& e) { e.SetUpDownDirection(-1); })},
        {&F::ALineDown, true, nullptr, OnEditing([](TQVEditing& e) { e.SetUpDownDirection(1); })},
        {&F::AUnionNotes, true, nullptr, OnEditing([](TQVEditing& e) { e.BeamNotes(false); })},
        {&F::ASplitNotes, true, nullptr, OnEditing([](TQVEditing& e) { e.BeamNotes(true); })},
        {&F::AChangeBeam, true, Needs(&D::OffsetValue),
         OffsetCommand([](TFFileEditor&) { return 1; },
                       [](TFFileEditor& e, int value) { Editing(e).ChangeStemLength(value / 8, false); })},
        {&F::ASplitNote, true, nullptr, OnEditing([](TQVEditing& e) { e.SplitNotePair(true); })},
        {&F::AUnionNote, true, nullptr, OnEditing([](TQVEditing& e) { e.SplitNotePair(false); })},
        {&F::AHorzAlign, true, nullptr, OnEditing([](TQVEditing& e) { e.AlignSelectionHorizontally(); })},
        {&F::AVertAlign, true, nullptr, OnEditing([](TQVEditing& e) { e.AlignSelectionVertically(); })},
        {&F::AMoveUp, false, nullptr, OnWindow([](TQVWindow& w) { w.MoveSelectionUpDown(-1); })},
        {&F::AMoveDown, false, nullptr, OnWindow([](TQVWindow& w) { w.MoveSelectionUpDown(1); })},
        {&F::AOctaveUp, false, nullptr, OnWindow([](TQVWindow& w) { w.MoveSelectionUpDown(-7); })},
        {&F::AOctaveDown, false, nullptr, OnWindow([](TQVWindow& w) { w.MoveSelectionUpDown(7); })},
        {&F::AMoveLeft, false, nullptr, OnWindow([](TQVWindow& w) { w.MoveSelectionLeftRight(-1); })},
        {&F::AMoveRight, false, nullptr, OnWindow([](TQVWindow& w) { w.MoveSelectionLeftRight(1); })},
        {&F::ASizeIncrease, false, nullptr, OnWindow([](TQVWindow& w) { w.ResizeSelection(1); })},
        {&F::ASizeDecrease, false, nullptr, OnWindow([](TQVWindow& w) { w.ResizeSelection(-1); })},
        {&F::ADefaultPosition, true, nullptr, OnEditing([](TQVEditing& e) { e.ResetSymbolPositions(); })},
        {&F::ADoleOffset, true, Needs(&D::OffsetValue),
         OffsetCommand([](TFFileEditor& e) { return Editing(e).GetSpaceBefore(); },
                       [](TFFileEditor& e, int v) { Editing(e).SetSpaceBefore(v); })},
        {&F::AMeasureOffset, true, Needs(&D::OffsetValue),
         OffsetCommand([](TFFileEditor& e) { return Editing(e).GetMeasureSpace(); },
                       [](TFFileEditor& e, int v) { Editing(e).SetMeasureSpace(v); })},
        {&F::ADefaultSpace, true, nullptr, OnEditing([](TQVEditing& e) { e.ResetSpacing(); })},
        {&F::AStaffTopOffset, true, Needs(&D::OffsetValue),
         OffsetCommand([](TFFileEditor& e) { return Editing(e).GetStaffOffset(); },
                       [](TFFileEditor& e, int v) { Editing(e).SetStaffOffset(v); })},
        {&F::AStaffLeftOffset, true, Needs(&D::OffsetValue),
         OffsetCommand([](TFFileEditor& e) { return Editing(e).GetStaffLeftOffset(); },
                       [](TFFileEditor& e, int v) { Editing(e).SetStaffLeftOffset(v); })},
        {&F::AStaffRightOffset, true, Needs(&D::OffsetValue),
         OffsetCommand([](TFFileEditor& e) { return Editing(e).GetStaffRightOffset(); },
                       [](TFFileEditor& e, int v) { Editing(e).SetStaffRightOffset(v); })},
        {&F::AStaffBottomOffset, true, Needs(&D::OffsetValue),
         OffsetCommand([](TFFileEditor& e) { return Editing(e).GetStaffBottomOffset(); },
                       [](TFFileEditor& e, int v) { Editing(e).SetStaffBottomOffset(v); })},
        {&F::ADefaultOffset, true, nullptr, OnEditing([](TQVEditing& e) { e.ResetStaffOffsets(); })},
        {&F::AMeasureSize, true, Needs(&D::OffsetValue),
         OffsetCommand([](TFFileEditor& e) { return static_cast<int>(e.QVScore->GetMeasureSize()); },
                       [](TFFileEditor& e, int v) { e.QVScore->SetMeasureSize(v); })},
        {&F::AMeasureAlign, true, nullptr,
         ThenModify(OnEditing([](TQVEditing& e) {
             // The extra value is read first and handed back with the new alignment; without this
             // step the call would pass 0 in its place.
             int32_t extra = 0;
             e.GetSystemMeasureAlignStyle(0xFF, extra);
             e.SetSystemMeasureAlign(128, 127, extra);
         }))},
        {&F::ADeleteMeasureAlign, true, nullptr,
         ThenModify(OnEditing([](TQVEditing& e) {
             // The same read and write as for setting the alignment, with 0 in place of 128.
             int32_t extra = 0;
             e.GetSystemMeasureAlignStyle(0xFF, extra);
             e.SetSystemMeasureAlign(0, 127, extra);
         }))},
        {&F::AStaffAlign, true, nullptr, ThenModify(OnEditing([](TQVEditing& e) { e.SetPageFlags(1, 254, -1); }))},
        {&F::ADeleteStaffAlign, true, nullptr,
         ThenModify(OnEditing([](TQVEditing& e) { e.SetPageFlags(0, 254, -1); }))},
        {&F::AAddStaffBreak, true, nullptr, ThenModify(OnEditing([](TQVEditing& e) { e.SetStaffBreak(1); }))},
        {&F::ADeleteStaffBreak, true, nullptr, ThenModify(OnEditing([](TQVEditing& e) { e.SetStaffBreak(0); }))},
        {&F::AAddPageBreak, true, Needs(&D::PageCount),
         ThenModify([](F& f, TFFileEditor& e) {
             // SetPageBreak(0) is how the ADeletePageBreak row removes a break, so the count is
             // sent one higher: an answer of 0 goes out as 1, and 3 as 4. The result has to fit a
             // uint16_t, which allows counts up to 65534.
             int count = 0;
             if (f.Dialogs.PageCount(count)) Editing(e).SetPageBreak(static_cast<uint16_t>(count + 1));
         })},
        {&F::ADeletePageBreak, true, nullptr, ThenModify(OnEditing([](TQVEditing& e) { e.SetPageBreak(0); }))},
        // --- View ----------------------------------------------------------------------------
        {&F::ATranspose, false, nullptr,
         [](F&, TFFileEditor& e) {
             // The button is turned over before its click handler is called, so the handler finds
             // the new state. An editor without the button ignores the command.
             if (!e.CBTranspose) return;
             e.CBTranspose->SetDown(!e.CBTranspose->Down());
             e.CBTransposeClick();
         }},
        {&F::AAllComposition, false, nullptr, [](F&, TFFileEditor& e) { e.CBPartClick(); }},
        {&F::AActivePart, false, nullptr, [](F&, TFFileEditor& e) { e.CBPieceClick(); }},
    };
    return rows;
}

// Finds the row by comparing action pointers in this form. A null action is turned away first,
// because it would otherwise match a row whose action the form has not created.
const TCommandRow* FindRow(const TFProgramModule& form, const QAction* action) {
    if (!action) return nullptr;
    for (const TCommandRow& row : CommandTable())
        if (form.*row.Action == action) return &row;
    return nullptr;
}

} // namespace

// The result says whether the action belongs to the table, not whether anything ran. True is also
// returned when protection, a missing document or a missing dialog stops the command; false means
// that the caller has an action from elsewhere.
bool TFProgramModule::RunScoreCommand(QAction* action) {
    const TCommandRow* row = FindRow(*this, action);
    if (!row) return false;
    // Protection is asked about before the editor and the dialog are looked at, so a guarded
    // command on a protected document ends here.
    if (row->Guarded && IsDocumentProtected(true)) return true;
    TFFileEditor* editor = FActiveEditor;
    // The dialog is tested again at the time of running, because the Execute methods below call
    // this function directly, whatever the enabled state of the action.
    if (!editor || (row->Needs && !row->Needs(Dialogs))) return true;
    editor->Guarded([&] { row->Run(*this, *editor); });
    return true;
}

// The flag makes later calls do nothing. A second set of connections would run each command twice
// for one click.
void TFProgramModule::ConnectCommandActions() {
    if (FCommandsConnected) return;
    FCommandsConnected = true;
    for (const TCommandRow& row : CommandTable()) {
        QAction* action = this->*row.Action;
        if (!action) continue;
        // The lambda keeps the action and not the row, so a click takes the same way through
        // RunScoreCommand as a direct call.
        QObject::connect(action, &QAction::triggered, this, [this, action] { RunScoreCommand(action); });
    }
    // Commands with a method of their own, outside the table. They do not pass through
    // RunScoreCommand, so its protection test and dialog test do not cover them.
    const std::pair<QAction*, void (TFProgramModule::*)()> own[] = {
        {ASetProtect, &TFProgramModule::ASetProtectExecute},
        {AResetProtect, &TFProgramModule::AResetProtectExecute},
        {AAddLesson, &TFProgramModule::AAddLessonExecute},
        {ADeleteLesson, &TFProgramModule::ADeleteLessonExecute},
        {ALessonProperties, &TFProgramModule::ALessonPropertiesExecute},
        {AUndo, &TFProgramModule::AUndoExecute},
        {ARedo, &TFProgramModule::ARedoExecute},
    };
    for (const auto& [action, handler] : own) {
        if (!action) continue;
        // The handler is captured by value, since the local array is gone by the time the action
        // fires. Errors are caught inside the lambda because an exception must not leave a Qt
        // slot. The table's commands run inside the editor's Guarded instead.
        QObject::connect(action, &QAction::triggered, this, [this, handler] {
            try {
                (this->*handler)();
            } catch (const std::exception& error) {
                ShowMessage(MainText(13), error.what(), 0, mbOk);
            }
        });
    }
    if (MIDefaultPaste) {
        // A check-box entry: the click turns its check over first.
        MIDefaultPaste->SetKind(TECItemKind::ikCheckBox);
        MIDefaultPaste->OnClick = [this](TECMenuItem* sender) { SetDefaultPaste(sender->Checked()); };
        MIDefaultPaste->SetChecked(FSettings.Values().DefaultPaste);
    }
    // Only the drop-down part of the undo and redo entries is bound here; the actions themselves
    // are connected above.
    if (MITUndo) MITUndo->OnDropDownClick = [this](TECMenuItem*) { MITUndoDropDownClick(); };
    if (MITRedo) MITRedo->OnDropDownClick = [this](TECMenuItem*) { MITRedoDropDownClick(); };
}

// Sets the enabled state of just those commands that depend on a dialog, in both directions: a
// present dialog enables the action, a missing one disables it. Rows without Needs keep the state
// they have.
void TFProgramModule::DisableMissingDialogCommands() {
    for (const TCommandRow& row : CommandTable()) {
        QAction* action = this->*row.Action;
        if (action && row.Needs) action->setEnabled(row.Needs(Dialogs));
    }
    // The same rule for commands outside the table. Setting and removing protection share one
    // dialog, so they are enabled or disabled together.
    const std::pair<QAction*, bool> own[] = {
        {ASetProtect, static_cast<bool>(Dialogs.Protect)},
        {AResetProtect, static_cast<bool>(Dialogs.Protect)},
        {AAddLesson, static_cast<bool>(Dialogs.NewPiece)},
        {ANewLessons, static_cast<bool>(Dialogs.NewScore)},
        {ALessonProperties, static_cast<bool>(Dialogs.PieceProperties)},
    };
    for (const auto& [action, available] : own)
        if (action) action->setEnabled(available);
}

// Serves both a new piece and a new lesson; the lesson flag goes only to the dialog.
void TFProgramModule::AddPieceFromDialog(TFFileEditor& editor, const std::string& caption, bool lesson) {
    TQVApplySettings<TQVPiece> apply;
    // The dialog fills apply with the chosen settings. A missing or cancelled dialog returns
    // before the batch, so no empty piece is left behind.
    if (!Dialogs.NewPiece || !Dialogs.NewPiece(caption, lesson, apply)) return;
    // The default piece is added first and then given the settings, both in one batch. With an
    // empty apply the piece keeps its defaults.
    InBatchThenActive(editor, [&] {
        TQVPiece* piece = EditingOf(*editor.QVScore).AddDefaultPiece();
        if (piece && apply) apply(*piece);
    });
}

// These three go through the table too, so a direct call meets the same protection test as a click
// on the action.
void TFProgramModule::AHorzAlignExecute() { RunScoreCommand(AHorzAlign); }
void TFProgramModule::AVertAlignExecute() { RunScoreCommand(AVertAlign); }
void TFProgramModule::AHideExecute() { RunScoreCommand(AHide); }

// Only mode 1 passes true to ToggleBeamLink; any other number passes false.
void TFProgramModule::ToggleNoteMarks(int mode) {
    if (TFFileEditor* editor = FActiveEditor)
        editor->Guarded([&] { EditingOf(*editor->QVScore).ToggleBeamLink(mode == 1); });
}

void TFProgramModule::EnharmonicFlip() {
    if (TFFileEditor* editor = FActiveEditor) editor->Guarded([&] { EditingOf(*editor->QVScore).EnharmonicFlip(); });
}

void TFProgramModule::SetDefaultPaste(bool value) {
    // The settings object writes "Tools"\"DefaultPaste" and tells the active
    // window when the value changes.
    FSettings.SetDefaultPaste(value);
    // The active window has a flag of its own, which is set here as well. With no document or
    // window open, only the setting changes.
    if (TFFileEditor* editor = FActiveEditor)
        if (TQVWindow* window = editor->GetActiveWindow()) window->FDefaultPaste = value;
}

// Runs inside the editor's Guarded, like the table's commands, and does nothing without an active
// document.
void TFProgramModule::MIUnionPiecesClick() {
    if (TFFileEditor* editor = FActiveEditor) editor->Guarded([&] { editor->QVScore->UnionPieces(); });
}

void TFProgramModule::MINewStyleClick() {
    if (TFFileEditor* editor = FActiveEditor)
        editor->Guarded([&] {
            // Both settings are made in one guarded call, so an error in the first leaves the
            // second unset.
            editor->QVScore->SetAlign(50);
            editor->QVScore->SetStyleFlags(95);
        });
}

} // namespace qv
