// Putting documents into tabs: the open routine behind Open, the command
// line, a second start, dropped files and the reopen list; New, a default
// document, attaching a form made elsewhere, Load and the drum map.
#include "editor/shell/programmodule.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "controls/pages/pagecontrol.h"
#include "editing/editing.h"
#include "editor/document/fileeditor.h"
#include "editor/document/viewcommands.h"
#include "editor/shell/chooserhooks.h"
#include "editor/shell/exportservices.h"
#include "editor/shell/midiimport.h"
#include "model/drummapfile.h"
#include "model/movement.h"
#include "model/readmessages.h"
#include "model/score.h"
#include "playback/dialogs/dialogservices.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QFileDialog>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace qv {

namespace fs = std::filesystem;

namespace {

// Tab and sheet colours of every document tab.
constexpr TQVColor DocumentTabColor = 0x00F1EEEC;   // RGB(236, 238, 241)
constexpr TQVColor DocumentSheetColor = 0x00DED9CF; // RGB(207, 217, 222)

// The hourglass while a file loads; restored on every way out.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

std::string ProgramCaption() {
    const std::string caption = LanguageString("FProgramModule", 13);
    return caption.empty() ? "Quavertone" : caption;
}

// What the user is told when a file cannot be opened: the file and why.
std::string OpenFailureText(const std::string& fileName, const std::string& reason) {
    return "Cannot open \"" + fileName + "\":\n" + reason;
}

// A file named as a MIDI file that is none (empty, or another kind of file):
// why, before the import options are asked for; empty when it may be one.
std::string NotMidiReason(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    char start[4] = {};
    file.read(start, 4);
    const std::streamsize read = file.gcount();
    if (read == 0) return "The file is empty: it is not a MIDI file.";
    if (read == 4 && (std::string(start, 4) == "MThd" || std::string(start, 4) == "RIFF")) return {};
    return "This is not a MIDI file (it does not begin with a MIDI header).";
}

// Message `number` of the main form with `argument` in place of its "%s".
std::string FormatText(int number, const std::string& argument) {
    std::string text = LanguageString("FProgramModule", number);
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

// A file read in part (damaged, or holding values out of range): said once,
// after it opened.
void SayReadProblems(TFProgramModule& form, const TQVScore& score, const std::string& fileName) {
    if (const std::string warning = ScoreReadWarning(fileName, score.ReadProblems); !warning.empty())
        form.ShowMessage(ProgramCaption(), warning, 0, mbOk);
}

// The path of `file` inside `folder`; empty when it lies elsewhere (links
// resolved, so "../" or a link out of the folder does not count as inside).
fs::path PathInside(const std::string& folder, const std::string& file) {
    if (folder.empty() || file.empty()) return {};
    std::error_code error;
    const fs::path base = fs::weakly_canonical(folder, error);
    if (error) return {};
    const fs::path path = fs::weakly_canonical(file, error);
    if (error) return {};
    const fs::path inside = path.lexically_relative(base);
    if (inside.empty() || *inside.begin() == ".." || *inside.begin() == ".") return {};
    return inside;
}

} // namespace

std::string TFProgramModule::ProgramCopyTarget(const std::string& fileName) const {
    if (PathInside(FProgramFolder, fileName).empty()) return {};
    const std::string documents = GetMyDocumentsPath();
    if (documents.empty()) return {};
    return (fs::path(documents) / fs::path(fileName).filename()).replace_extension(".sfd").string();
}

bool TFProgramModule::SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code error;
    const fs::path ca = fs::weakly_canonical(a, error);
    if (error) return false;
    const fs::path cb = fs::weakly_canonical(b, error);
    return !error && ca == cb;
}

std::vector<std::string> TFProgramModule::AskOpenFiles(const std::string& folder, const std::string& fileName,
                                                       bool multiple) {
    if (ChooseOpenFiles) return ChooseOpenFiles(folder, fileName, multiple);
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(QString::fromStdString(LanguageString("FProgramModule", 6)).split(";;", Qt::SkipEmptyParts));
    if (!folder.empty()) dialog.setDirectory(QString::fromStdString(folder));
    if (!fileName.empty()) dialog.selectFile(QString::fromStdString(fileName));
    std::vector<std::string> chosen;
    if (ExecDialog(dialog) != QDialog::Accepted) return chosen;
    for (const QString& name : dialog.selectedFiles()) chosen.push_back(name.toStdString());
    if (!multiple && chosen.size() > 1) chosen.resize(1);
    return chosen;
}

void TFProgramModule::StopPlayback() {
    if (TQVPlaybackModule* playback = PlaybackModule()) playback->AStopExecute();
}

// --- tabs -----------------------------------------------------------------------------------

void TFProgramModule::AddDocumentTab(TFFileEditor* editor, const std::string& caption) {
    ConnectDocumentEvents();
    InstallPropertyChoosers(*editor);
    InstallExportServices(*this, *editor);
    auto* sheet = new TECTabSheet;
    sheet->SetData(editor);
    sheet->SetCaption(QString::fromStdString(caption));
    sheet->SetHint(QString::fromStdString(editor->FileName));
    sheet->SetTabBrush(TQVBrush{DocumentTabColor, TQVBrushStyle::Solid});
    sheet->SetBrush(TQVBrush{DocumentSheetColor, TQVBrushStyle::Solid});
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor->PClient);
    editor->PClient->show();
    FEditors.push_back(editor);
    sheet->SetPageControl(PCFiles);
    PCFiles->SetActivePage(sheet);
    if (MIWindow) {
        TECMenuItem* item = MIWindow->AddNew(QString::fromStdString(caption));
        item->SetTextOffset(12);
        item->SetKind(TECItemKind::ikCheckBox);
        item->Data = reinterpret_cast<intptr_t>(sheet);
        item->OnClick = [this](TECMenuItem* sender) { WindowMenuItemClick(sender); };
    }
}

void TFProgramModule::FreeDocument(TFFileEditor* editor) {
    if (!editor) return;
    if (TECMenuItem* item = WindowItemOf(editor)) delete item;
    TECTabSheet* sheet = SheetOf(editor);
    // The client panel goes back to the form, which frees it with itself.
    if (editor->PClient) editor->PClient->setParent(nullptr);
    std::erase(FEditors, editor);
    if (FActiveEditor == editor) FActiveEditor = nullptr;
    delete sheet;
    delete editor;
}

void TFProgramModule::FocusDocument(TFFileEditor& editor) {
    editor.QVWindowActiveChanged(editor.QVScore->GetActiveVoice());
    if (editor.QVWindow && editor.QVWindow->isVisible()) editor.QVWindow->setFocus();
}

// --- the open routine --------------------------------------------------------------------------

bool TFProgramModule::OpenDocument(const std::string& requested, bool ask) {
    // Relative names are taken from the working folder here and now: the
    // document, the reopen list and later starts see the whole path.
    std::error_code pathError;
    const std::string fileName = requested.empty() ? requested
                                                   : fs::absolute(requested, pathError).lexically_normal().string();
    // A file of the program folder is open under the name it is to be saved as.
    const std::string copyTarget = ProgramCopyTarget(fileName);
    for (TFFileEditor* editor : FEditors) {
        const bool same = SameFile(editor->FileName, fileName) ||
                          (!copyTarget.empty() && !editor->HasFileName && editor->FileName == copyTarget);
        if (editor->DocumentKind == 1 || !same) continue;
        if (!ask) {
            PCFiles->SetActivePage(SheetOf(editor));
            return true;
        }
        if (ShowMessage(ProgramCaption(), FormatText(14, fileName), 1, mbYes | mbNo) == mrYes) {
            // Read from where it was opened, kept under its name to be.
            const std::string name = editor->FileName;
            if (!copyTarget.empty()) editor->FileName = fileName;
            try {
                {
                    TWaitCursor wait;
                    editor->LoadFile();
                    editor->MarkUnchanged();
                }
                SayReadProblems(*this, *editor->QVScore, fileName);
            } catch (const std::exception& error) {
                ShowMessage(ProgramCaption(), OpenFailureText(fileName, error.what()), 0, mbOk);
            }
            if (!copyTarget.empty()) editor->FileName = name;
            UpdateActions();
        }
        return true;
    }
    std::error_code error;
    if (!fs::is_regular_file(fileName, error)) {
        ShowMessage(ProgramCaption(), "Wrong file name!\n\"" + fileName + "\" " +
                                          (fs::is_directory(fileName, error) ? "is a folder." : "does not exist."),
                    0, mbOk);
        return false;
    }
    if (IsMidiImportFile(fileName)) {
        if (const std::string reason = NotMidiReason(fileName); !reason.empty()) {
            ShowMessage(ProgramCaption(), OpenFailureText(fileName, reason), 0, mbOk);
            return false;
        }
    }
    // A MIDI file is read with the options the user chooses; Cancel opens nothing.
    TQVMidiImportOptions importOptions;
    if (IsMidiImportFile(fileName) && Dialogs.ImportMIDI && !Dialogs.ImportMIDI(importOptions)) return false;
    auto* editor = new TFFileEditor(*this, this);
    if (IsMidiImportFile(fileName)) editor->QVScore->MidiImport = importOptions;
    editor->SetHasFileName(true);
    try {
        TWaitCursor wait;
        editor->QVScore->BeginUpdate();
        try {
            editor->SetFileName(fileName);
            // The program's own files (the examples) are never written over:
            // their save is a Save As that starts in the documents folder,
            // as do the exports.
            if (!copyTarget.empty()) {
                editor->SetHasFileName(false);
                editor->FileName = copyTarget;
            }
            ApplyDrumMap(*editor);
        } catch (...) {
            editor->QVScore->EndUpdate();
            throw;
        }
        RemoveFromReopenList(editor->FileName);
        AddDocumentTab(editor, editor->Caption());
        editor->QVScore->EndUpdate();
    } catch (const std::exception& error) {
        // A file that cannot be read leaves no tab and no form behind.
        FreeDocument(editor);
        ShowMessage(ProgramCaption(), OpenFailureText(fileName, error.what()), 0, mbOk);
        UpdateActions();
        return false;
    }
    FocusDocument(*editor);
    // It starts with the zoom the zoom commands kept.
    ApplyStoredZoom(editor);
    // As set up now it is what its file holds: undoing back to here leaves
    // nothing to save.
    if (!editor->Modified) editor->MarkUnchanged();
    UpdateActions();
    SayReadProblems(*this, *editor->QVScore, fileName);
    return true;
}

void TFProgramModule::FollowOpenedDocuments() {
    UpdateActions();
    if (RefreshActiveToolHook) RefreshActiveToolHook();
    if (UpdateHelperTopicsHook) UpdateHelperTopicsHook();
}

void TFProgramModule::AOpenExecute() {
    const std::vector<std::string> files = AskOpenFiles(std::string(), std::string(), true);
    if (files.empty()) return;
    StopPlayback();
    for (const std::string& file : files) OpenDocument(file, true);
    UpdateActions();
    if (UpdateHelperTopicsHook) UpdateHelperTopicsHook();
    if (RefreshActiveToolHook) RefreshActiveToolHook();
}

// --- new documents --------------------------------------------------------------------------------

void TFProgramModule::ANewExecute() { NewDocument(false); }

TFFileEditor* TFProgramModule::NewDocument(bool lessons) {
    if (!Dialogs.NewScore) {
        TFFileEditor* editor = NewDefaultDocument();
        FNextDocumentName.clear();
        return editor;
    }
    StopPlayback();
    TQVShellDialogs::TNewScore request;
    request.Lessons = lessons;
    if (!Dialogs.NewScore(request)) return nullptr;
    TFFileEditor* editor = OpenNewDocument([&](TFFileEditor& made) {
        TQVScore& score = *made.QVScore;
        if (request.Apply) request.Apply(score);
        // A score without a piece cannot be edited: it starts as the default one.
        if (score.GetPieceCount() == 0) EditingOf(score).AddDefaultPiece();
        made.SetLesson(lessons);
        if (TQVPiece* first = score.GetPiece(0)) {
            first->Data().SetI32(PieceRec::Time, request.LessonTime);
            first->SetMute(request.Mute);
        }
        score.SetLeadingPages(static_cast<int16_t>(request.LeadingPages));
    });
    FNextDocumentName.clear();
    return editor;
}

TFFileEditor* TFProgramModule::NewDefaultDocument() {
    StopPlayback();
    return OpenNewDocument([](TFFileEditor& editor) { EditingOf(*editor.QVScore).AddDefaultPiece(); });
}

TFFileEditor* TFProgramModule::OpenNewDocument(const std::function<void(TFFileEditor& editor)>& fill) {
    auto* editor = new TFFileEditor(*this, this);
    TQVScore& score = *editor->QVScore;
    try {
        score.BeginUpdate();
        try {
            fill(*editor);
        } catch (...) {
            score.EndUpdate();
            throw;
        }
        score.EndUpdate();
    } catch (...) {
        delete editor;
        throw;
    }
    // The content is where the document starts, not a step to undo.
    score.ClearUndoStack();
    editor->MarkUnchanged();
    editor->SetFileName("Untitled.sfd");
    ApplyDrumMap(*editor);
    RegisterDrumStyles(score);
    AddDocumentTab(editor, editor->Caption());
    FocusDocument(*editor);
    ApplyStoredZoom(editor);
    UpdateActions();
    if (UpdateHelperTopicsHook) UpdateHelperTopicsHook();
    return editor;
}

void TFProgramModule::AttachEditor(TFFileEditor* editor) {
    if (!editor) return;
    if (TECTabSheet* sheet = SheetOf(editor)) {
        PCFiles->SetActivePage(sheet);
        return;
    }
    ApplyDrumMap(*editor);
    AddDocumentTab(editor, editor->Caption());
    FocusDocument(*editor);
    UpdateActions();
    if (UpdateHelperTopicsHook) UpdateHelperTopicsHook();
}

void TFProgramModule::ALoadExecute() {
    TFFileEditor* editor = ActiveEditor();
    if (!editor) return;
    const std::vector<std::string> files = AskOpenFiles(std::string(), std::string(), false);
    if (files.empty()) return;
    StopPlayback();
    try {
        {
            TWaitCursor wait;
            editor->QVScore->LoadFromFile(files.front());
        }
        SayReadProblems(*this, *editor->QVScore, files.front());
    } catch (const std::exception& error) {
        ShowMessage(ProgramCaption(), OpenFailureText(files.front(), error.what()), 0, mbOk);
    }
    UpdateActions();
}

void TFProgramModule::ApplyDrumMap(TFFileEditor& editor) { ApplyProgramDrumMap(*editor.QVScore); }

} // namespace qv
