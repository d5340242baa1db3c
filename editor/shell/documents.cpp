// The active document and the state of the main form's commands: which tab's
// document every command works on, what is enabled for it, the tab caption,
// the tab events of PCFiles and the menus that set their entries on opening.
#include "editor/shell/programmodule.h"

#include "controls/language/language.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "controls/pages/pagecontrol.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/playingpanel.h"
#include "model/score.h"
#include "model/part.h"
#include "model/staff.h"
#include "model/voice.h"
#include "model/movement.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <filesystem>
#include <initializer_list>

namespace qv {

namespace {

// Enables (and keeps) each of the named actions the main form has.
void EnableActions(TFProgramModule& form, std::initializer_list<const char*> names, bool enabled) {
    // A name the form has no action for is skipped. Disabling a QAction also turns off its
    // shortcut and every menu entry or button that shows it, so these lists decide what the keys
    // do as well.
    for (const char* name : names)
        if (QAction* action = form.FindAction(name)) action->setEnabled(enabled);
}

} // namespace

// --- wiring ------------------------------------------------------------------------------------

void TFProgramModule::ConnectDocumentEvents() {
    // UpdateActions calls this on each run, and a second pass would connect every command twice,
    // so the flag lets it through once. Without PCFiles the flag stays unset and a later call
    // tries again.
    if (FDocumentEventsConnected || !PCFiles) return;
    FDocumentEventsConnected = true;
    // The handler is given allow but leaves it as it is, so no page change is refused from here.
    PCFiles->OnPageChanging = [this](TECPageControl&, TECTabSheet* sheet, bool& allow) {
        PCFilesPageChanging(sheet, allow);
    };
    PCFiles->OnPageChange = [this](TECPageControl&) { PCFilesPageChange(); };
    PCFiles->OnTabCountChanged = [this](TECPageControl&) { PCFilesTabCountChanged(); };
    // With this policy Qt sends the signal below instead of opening a menu itself. The position
    // comes in PCFiles' own coordinates, which PCFilesMouseDown expects.
    PCFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(PCFiles, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& position) { PCFilesMouseDown(Qt::RightButton, position); });
    const std::pair<QAction*, void (TFProgramModule::*)()> commands[] = {
        {AOpen, &TFProgramModule::AOpenExecute},   {ANew, &TFProgramModule::ANewExecute},
        {ALoad, &TFProgramModule::ALoadExecute},   {ASave, &TFProgramModule::ASaveExecute},
        {ASaveAs, &TFProgramModule::ASaveAsExecute}, {ASavePiece, &TFProgramModule::ASavePieceExecute},
        {ASavePart, &TFProgramModule::ASavePartExecute}, {AClose, &TFProgramModule::ACloseExecute},
        {ACloseAll, &TFProgramModule::ACloseAllExecute},
    };
    for (const auto& [action, handler] : commands) {
        if (!action) continue;
        // The member pointer is copied into the lambda because the table is a local array that is
        // gone when the action fires.
        QObject::connect(action, &QAction::triggered, this, [this, handler = handler] {
            // No exception leaves the event handler: it is shown instead.
            try {
                (this->*handler)();
            } catch (const std::exception& error) {
                ShowMessage(LanguageString("FProgramModule", 13), error.what(), 0, mbOk);
            }
        });
    }
    // The File, Edit and Document menus set their entries when they open.
    if (MMProgramModule) {
        const std::pair<const char*, void (TFProgramModule::*)()> menus[] = {
            {"MIFile", &TFProgramModule::MIFileMenuShow},
            {"MIEdit", &TFProgramModule::MIEditMenuShow},
            {"MIDocument", &TFProgramModule::MICompositionMenuShow},
        };
        TECMenuItem* bar = MMProgramModule->Item();
        for (const auto& [name, handler] : menus)
            for (int i = 0; i < bar->GetCount(); ++i) {
                TECMenuItem* menu = bar->GetItem(i);
                // An entry that already has an OnMenuShow handler keeps it; only free entries of
                // the menu bar are wired.
                if (menu->objectName() != QLatin1String(name) || menu->OnMenuShow) continue;
                menu->OnMenuShow = [this, handler = handler](TECMenuItem*) { (this->*handler)(); };
            }
    }
    // The reopen list of the last session (this runs while the form is made).
    LoadReopenList();
    ANewComposition->setVisible(false);
    ASavePiece->setVisible(false);
    ASavePart->setVisible(false);
}

// --- the active document --------------------------------------------------------------------

TFFileEditor* TFProgramModule::ActiveEditor() {
    // The document linked to the sheet through Data() comes first. Without such a link the sheet's
    // index is used, so an unlinked third page stands for FEditors[2], and an index past the end
    // of the list gives null.
    auto editorOf = [this](TECTabSheet* sheet) -> TFFileEditor* {
        if (!sheet) return nullptr;
        if (auto* editor = dynamic_cast<TFFileEditor*>(sheet->Data())) return editor;
        // A sheet added without its link stands for the document at its place.
        const int index = PCFiles->IndexOfPage(sheet);
        return index >= 0 && index < static_cast<int>(FEditors.size()) ? FEditors[index] : nullptr;
    };
    TFFileEditor* editor = nullptr;
    // Without a page control there is no document: editor stays null and FActiveEditor is cleared
    // with it.
    if (!PCFiles) {
    } else if (TECTabSheet* active = PCFiles->ActivePage()) {
        editor = editorOf(active);
    } else if (PCFiles->GetPageCount() > 0) {
        // Pages exist but none is active, so the first is made active. Asking for the active
        // document can therefore change the page control, and callers should not take this method
        // for a plain getter.
        PCFiles->SetActivePage(PCFiles->GetPage(0));
        editor = editorOf(PCFiles->ActivePage());
    }
    // What the rest of the main form reads as the active document.
    FActiveEditor = editor;
    return editor;
}

// The reverse of the lookup in ActiveEditor: first the page whose Data() is this editor, then the
// page at the editor's place in FEditors. Null means that no page can be matched to the document.
TECTabSheet* TFProgramModule::SheetOf(const TFFileEditor* editor) const {
    if (!PCFiles || !editor) return nullptr;
    for (int i = 0; i < PCFiles->GetPageCount(); ++i)
        if (PCFiles->GetPage(i)->Data() == editor) return PCFiles->GetPage(i);
    const auto found = std::find(FEditors.begin(), FEditors.end(), editor);
    const int index = static_cast<int>(found - FEditors.begin());
    if (found == FEditors.end() || index >= PCFiles->GetPageCount()) return nullptr;
    TECTabSheet* sheet = PCFiles->GetPage(index);
    // A match by place counts only for a sheet without a link. If it has one, it belongs to
    // another document, because the loop above would have found this editor's own link.
    return sheet->Data() ? nullptr : sheet;
}

// The entries of MIWindow carry their sheet's address as a number in Data. It is only compared
// here, never turned back into a pointer; WindowMenuItemClick relies on the same number.
TECMenuItem* TFProgramModule::WindowItemOf(const TFFileEditor* editor) const {
    TECTabSheet* sheet = SheetOf(editor);
    if (!MIWindow || !sheet) return nullptr;
    for (int i = 0; i < MIWindow->GetCount(); ++i)
        if (MIWindow->GetItem(i)->Data == reinterpret_cast<intptr_t>(sheet)) return MIWindow->GetItem(i);
    return nullptr;
}

std::string TFProgramModule::TabCaption(const TFFileEditor& editor) {
    // stem() drops the folder and only the last extension: "scores/Waltz.v2.sfd" becomes
    // "Waltz.v2", and "Waltz.v2 *" once the document is modified.
    std::string caption = std::filesystem::path(editor.FileName).stem().string();
    if (editor.Modified) caption += " *";
    return caption;
}

// --- the commands' state --------------------------------------------------------------------

void TFProgramModule::UpdateActions() {
    if (FDestroying || !PCFiles) return;
    // The events are wired on the first update that finds PCFiles, ahead of the state set below.
    ConnectDocumentEvents();
    TFFileEditor* editor = ActiveEditor();
    // A document may have no active window, so the playing commands below test window and the
    // document commands test editor.
    TQVWindow* window = editor ? editor->GetActiveWindow() : nullptr;
    const bool hasTabs = PCFiles->GetPageCount() > 0;

    if (PReopen) {
        if (FSettings.Values().IsReopen) {
            // The panel and the tabs exclude each other, so equal values mean that the panel is
            // out of date. The thumbnails are thus built only when it goes from hidden to shown,
            // not on every update. isVisibleTo also gives the right answer while the main form
            // itself is still hidden.
            if (PReopen->isVisibleTo(this) == hasTabs) {
                PReopen->setVisible(!hasTabs);
                if (!hasTabs) BuildReopenThumbnails();
            }
        } else {
            PReopen->setVisible(false);
        }
    }
    PCFiles->setVisible(hasTabs);

    const bool document = editor != nullptr;
    TQVPlaybackModule* playback = PlaybackModule();
    // Recording is asked of the playback module and holds for whichever document is active, while
    // playing is read from the active document's window alone.
    const bool recording = playback && playback->Recording();
    const bool playing = window && window->FPlaying;
    UpdatePrintActions(document);
    EnableActions(*this, {"AClose", "ACloseAll", "ALoad", "ASaveAs", "AGotoBegin", "AGotoEnd",
                          "AReverce", "AZoomIn", "AZoomOut", "AActualScale", "ADelete", "AHide", "AHideItems"},
                  document);
    EnableActions(*this, {"ASave"}, document && editor->Modified);
    // This list and the next are opposites: with a window exactly one of them is enabled, and
    // without a window both are off.
    EnableActions(*this, {"APlay", "APlayChord", "ARecord", "AFollowing"}, window && !playing && !recording);
    EnableActions(*this, {"AStop", "APause"}, window && (playing || recording));
    // The test of document must stay in front, since it keeps a null editor from being
    // dereferenced; the same holds for the lines that follow.
    EnableActions(*this, {"AUndo"}, document && editor->QVScore->CanUndo());
    EnableActions(*this, {"ARedo"}, document && editor->QVScore->CanRedo());
    EnableActions(*this, {"ACut", "ACopy"}, document && editor->CanCopy());
    EnableActions(*this, {"APaste"}, document && editor->CanPaste());
    // The first list enabled this action for any document; here it is also hidden unless the
    // document is a lessons one.
    if (QAction* hideItems = FindAction("AHideItems")) hideItems->setVisible(document && editor->GetLesson());

    if (editor) {
        if (TECTabSheet* sheet = SheetOf(editor); sheet && PCFiles->ActivePage() == sheet)
            sheet->SetCaption(QString::fromStdString(TabCaption(*editor)));
    }
    // The window's title names the document the user works on.
    const QString program = QStringLiteral("Quavertone Calvero 7");
    // For a modified "Waltz.sfd" the title reads "Waltz * - " followed by the program's name;
    // without a document it is the program's name alone.
    setWindowTitle(editor ? QString::fromStdString(TabCaption(*editor)) + " - " + program : program);
    ShowZoom();
    // A command whose dialog does not exist stays off whatever the document.
    DisableMissingDialogCommands();
}

void TFProgramModule::DocumentRenamed(TFFileEditor& editor) {
    // This works for any open document, whereas UpdateActions refreshes the caption of the active
    // tab only. The hint takes the file name with its folder, which the caption leaves out.
    if (TECTabSheet* sheet = SheetOf(&editor)) {
        sheet->SetCaption(QString::fromStdString(TabCaption(editor)));
        sheet->SetHint(QString::fromStdString(editor.FileName));
    }
    // Windows > Files names it as its tab does.
    if (TECMenuItem* item = WindowItemOf(&editor)) item->SetCaption(QString::fromStdString(editor.Caption()));
}

// --- tab events --------------------------------------------------------------------------------

void TFProgramModule::PCFilesPageChanging(TECTabSheet*, bool&) {
    // The flag serves as a lock: a page change that arrives while tools are loading, or from
    // within CloseFloatingLanes, does nothing here.
    if (FToolsLoading) return;
    FToolsLoading = true;
    // The document that stops being active closes its floating lanes.
    try {
        if (TFFileEditor* editor = ActiveEditor()) editor->CloseFloatingLanes();
    } catch (...) {
        // The flag has to be cleared before the error goes on. Left set, it would make each later
        // page change return at the top, and floating lanes would stay open.
        FToolsLoading = false;
        throw;
    }
    FToolsLoading = false;
}

void TFProgramModule::PCFilesPageChange() {
    if (RefreshActiveToolHook) RefreshActiveToolHook();
    UpdateActions();
    if (PositionHideShowButtonsHook) PositionHideShowButtonsHook();
    TFFileEditor* editor = ActiveEditor();
    FActiveEditor = editor;
    // After the last tab has closed, the tools and commands above still had to be refreshed, but
    // there is no score to prepare.
    if (!editor) return;
    const TQVSettingsValues& values = FSettings.Values();
    TQVScore& score = *editor->QVScore;
    RegisterDrumStyles(score);
    // The settings belong to the program and are copied into the score each time its tab becomes
    // active. A value changed in between reaches a document in the background when the user turns
    // to it.
    score.AutoVelocity = values.AutoVelocity;
    score.AutoEffect = values.AutoEffect;
    // A document of kind 2 keeps the page, measure and stem values its score already has.
    if (editor->DocumentKind != 2) {
        score.AutoPages = values.AutoPage;
        score.SetAutoMeasure(values.AutoMeasure);
        score.AutoStemLength = values.AutoStem;
    }
    // Only the low byte of the setting is used, so a stored 258 would count as 2.
    score.AutoFillMeasure = static_cast<TQVAutoFillMeasure>(values.AutoFillMeasure & 0xFF);
    editor->FillAllLanes();
    // The playback panel shows the document's playing time.
    if (auto* playing = dynamic_cast<TFPlaying*>(ToolPanel(tlPlaying)); playing && editor->QVWindow)
        playing->SetFullTime(editor->QVWindow->GetTotalTime());
    // The keyboard goes to the score after a tab change, but only if its window is on screen.
    if (editor->QVWindow && editor->QVWindow->isVisible()) editor->QVWindow->setFocus();
}

void TFProgramModule::PCFilesTabCountChanged() {
    if (PositionHideShowButtonsHook) PositionHideShowButtonsHook();
}

void TFProgramModule::PCFilesMouseDown(Qt::MouseButton button, const QPoint& position) {
    if (button != Qt::RightButton || !PCFiles) return;
    // The menu belongs to the tab row: a right click in a document (its
    // score, its track list) that the document left to its parents opens
    // nothing here.
    if (!PCFiles->TabSetting().Visible() || !PCFiles->GetStripRect(true).contains(position)) return;
    // The menu is built at the first right click and then reused. It holds the form's own actions,
    // so the state set by UpdateActions shows in it without rebuilding.
    auto* menu = static_cast<QMenu*>(CMFiles);
    if (!menu) {
        menu = new QMenu(this);
        menu->setObjectName("CMFiles");
        CMFiles = menu;
        // A null name stands for a separator. An action the form lacks is left out, while the
        // separators around it remain.
        const char* names[] = {"AClose", nullptr, "ASave", "ASaveAs", nullptr, "APrint", "APreview"};
        for (const char* name : names) {
            if (!name) {
                menu->addSeparator();
            } else if (QAction* action = FindAction(name)) {
                menu->addAction(action);
            }
        }
    }
    // popup returns at once, so the menu has to outlive this call; the form owns it as its parent.
    menu->popup(PCFiles->mapToGlobal(position));
}

// --- menus -------------------------------------------------------------------------------------

void TFProgramModule::MIFileMenuShow() {
    // UpdateActions does not name the commands listed here, so their state is the one found when
    // the File menu last opened.
    const bool document = ActiveEditor() != nullptr;
    EnableActions(*this, {"AExportImage", "AExportPDF", "AExportHTML5", "AMailTo", "APublishQuavertone",
                          "APublishSite", "ASavePiece", "ASavePart"},
                  document);
    // The export submenu is a menu item and not an action, so EnableActions cannot reach it and it
    // is switched separately.
    if (TECMenuItem* file = MMProgramModule ? MMProgramModule->Item()->Find("MIFile") : nullptr)
        if (TECMenuItem* exports = file->Find("MIExport")) exports->SetEnabled(document);
}

void TFProgramModule::MIEditMenuShow() {
    TFFileEditor* editor = ActiveEditor();
    TQVWindow* window = editor ? editor->GetActiveWindow() : nullptr;
    // Copying measures needs a selection, while copying a piece needs only a window. The two paste
    // commands each ask the window whether it can take what they would insert.
    EnableActions(*this, {"ACopyMeasure"}, window && window->HasSelectedMeasures());
    EnableActions(*this, {"ACopyPiece"}, window != nullptr);
    EnableActions(*this, {"APasteMeasure"}, window && window->CanPasteMeasures());
    EnableActions(*this, {"APastePiece"}, window && window->CanPasteSection());
    EnableActions(*this, {"AToActiveStaff", "AToActiveVoice"}, editor && editor->CanPaste());
    EnableActions(*this, {"ABringToFront", "ASendToBack"}, editor != nullptr);
    // Its submenus ("Select design items", "Select staff symbols", "Special
    // paste") work on a document.
    if (TECMenuItem* menu = MMProgramModule ? MMProgramModule->Item()->Find("MIEdit") : nullptr)
        for (int i = 0; i < menu->GetCount(); ++i)
            if (menu->GetItem(i)->GetCount() > 0) menu->GetItem(i)->SetEnabled(editor != nullptr);
}

void TFProgramModule::MICompositionMenuShow() {
    TFFileEditor* editor = ActiveEditor();
    // The score stays owned by the editor; this pointer serves only for the length of the call.
    TQVScore* score = editor ? editor->QVScore.get() : nullptr;
    // The "Composition" submenu without a document or for a composition,
    // the "Lesson" submenu for a lessons document only.
    const bool lessons = editor && editor->GetLesson();
    if (TECMenuItem* menu = MMProgramModule ? MMProgramModule->Item()->Find("MIDocument") : nullptr) {
        // The two submenus take turns: exactly one of them is set visible, and without a document
        // it is this one.
        if (TECMenuItem* composition = menu->Find("MIPieceSeparator")) composition->SetVisible(!lessons);
        if (TECMenuItem* lesson = menu->Find("MILesson")) lesson->SetVisible(lessons);
        // A locked score can always be unlocked: "Reset protection" shows
        // while the active document is protected ("Set protection" stays
        // hidden).
        const bool locked = score && score->Protected();
        // The separator follows its entry, so no stray line is left in the menu when the score is
        // not protected.
        if (TECMenuItem* separator = menu->Find("MICompositionSeparator4")) separator->SetVisible(locked);
        if (TECMenuItem* reset = menu->Find("MIResetProtect")) reset->SetVisible(locked);
    }
    EnableActions(*this, {"AAddPiece", "APieceProperties", "AAddLesson", "ALessonProperties", "AAddPart",
                          "APartProperties", "AAddMovement", "ADeleteMovement", "AMovementProperties",
                          "AAddStaff", "AStaffProperties", "AHideEmptyStaves", "AShowEmptyStaves", "AAddVoice",
                          "AVoiceProperties", "AAddMeasure", "ADeleteMeasure", "AMeasureUnion",
                          "AMeasureProperties", "AAddPage", "ADeletePage", "ASetProtect", "AResetProtect",
                          "ACompositionProperties", "AStatistic"},
                  score != nullptr);
    // The last piece cannot be deleted. Lessons are counted by GetPieceCount as well, so both
    // commands share the test.
    EnableActions(*this, {"ADeletePiece", "ADeleteLesson"}, score && score->GetPieceCount() > 1);
    TQVPart* part = score ? score->GetActivePart() : nullptr;
    TQVStaff* staff = score ? score->GetActiveStaff() : nullptr;
    TQVVoice* voice = score ? score->GetActiveVoice() : nullptr;
    // The count is taken within the part's own piece. In a score of two pieces with one part each,
    // deleting a part stays disabled; staves are counted within their part in the same way.
    EnableActions(*this, {"ADeletePart"}, part && part->Piece() && part->Piece()->GetPartCount() > 1);
    EnableActions(*this, {"ADeleteStaff"}, staff && staff->Part() && staff->Part()->GetStaffCount() > 1);
    EnableActions(*this, {"ADeleteVoice"}, voice && voice->SharesStaff());
    // A second staff can be added only if the voice allows it, and going back to one staff needs a
    // second staff to give up.
    EnableActions(*this, {"AVoiceTwoStaves"}, voice && voice->CanAddSecondStaff());
    EnableActions(*this, {"AVoiceOneStaff"}, voice && voice->SecondStaff() != nullptr);
}

void TFProgramModule::WindowMenuItemClick(TECMenuItem* sender) {
    if (!sender || !PCFiles) return;
    // The entry's number is compared with the pages that exist now, so an entry that matches none
    // of them does nothing.
    for (int i = 0; i < PCFiles->GetPageCount(); ++i)
        if (reinterpret_cast<intptr_t>(PCFiles->GetPage(i)) == sender->Data) {
            PCFiles->SetActivePage(PCFiles->GetPage(i));
            return;
        }
}

} // namespace qv
