// Saving a document: the native file with numbered backup copies beside it,
// Save as with the MIDI, karaoke and MusicXML exports, the active piece or
// part as a document of its own, and the question asked when a modified
// document closes.
#include "editor/document/fileeditor.h"

#include "controls/globals/globals.h"
#include "controls/messageblock.h"
#include "controls/settings/programsettings.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/base/inifile.h"
#include "platform/base/streams.h"
#include "playback/dialogs/dialogservices.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"
#include "playback/transport/transporttexts.h"

#include <QFileDialog>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace qv {

namespace fs = std::filesystem;

namespace {

// The extension of each save filter, by index.
std::string FilterExtension(int filterIndex) {
    switch (filterIndex) {
    case TFFileEditor::sfMidi: return ".mid";
    case TFFileEditor::sfKaraoke: return ".kar";
    case TFFileEditor::sfMusicXML: return ".xml";
    default: return ".sfd";
    }
}

// The filter a chosen name asks for by its extension (".sfd", ".mid", ".kar"
// or ".xml", any letter case) when the dialog offered it among its
// `filterCount` filters; else `filterIndex`.
int FilterOfName(const std::string& chosen, int filterIndex, int filterCount) {
    const std::string extension = TFFileEditor::LowerExtension(chosen);
    int named = 0;
    if (extension == ".sfd") named = TFFileEditor::sfNative;
    else if (extension == ".mid") named = TFFileEditor::sfMidi;
    else if (extension == ".kar") named = TFFileEditor::sfKaraoke;
    else if (extension == ".xml") named = TFFileEditor::sfMusicXML;
    return named >= 1 && named <= filterCount ? named : filterIndex;
}

// The name without its extension (the folder kept).
std::string WithoutExtension(const std::string& fileName) {
    return fs::path(fileName).replace_extension().string();
}

bool IsMidiFilter(int filterIndex) {
    return filterIndex == TFFileEditor::sfMidi || filterIndex == TFFileEditor::sfKaraoke;
}

struct TBackupSettings {
    bool Save = true;
    bool Limit = true;
    int Count = 1;
};

} // namespace

// --- texts and dialogs ---------------------------------------------------------------------------

std::string TFFileEditor::SaveText(int number, const std::string& fileName) const {
    std::string text = Message(number);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, fileName);
    return text;
}

bool TFFileEditor::ChooseSaveFile(TSaveRequest& request) {
    if (SaveServices.ChooseFile) return SaveServices.ChooseFile(request);
    QFileDialog dialog(FHost.DialogParent());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    const QStringList filters = QString::fromStdString(request.Filter).split(";;", Qt::SkipEmptyParts);
    dialog.setNameFilters(filters);
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.FilterIndex - 1]);
    // The dialog opens in the proposed file's folder, made if it is missing
    // (a new user's documents folder), else in the nearest folder above it
    // that exists; a name the dialog cannot place would come back relative
    // to the working folder.
    const fs::path proposed(request.FileName);
    fs::path folder = proposed.parent_path();
    // A name without a folder (a new score's "Untitled.sfd") is proposed in
    // the user's documents folder.
    if (proposed.is_relative() && !GetMyDocumentsPath().empty()) folder = fs::path(GetMyDocumentsPath()) / folder;
    std::error_code error;
    if (!folder.empty() && !fs::is_directory(folder, error)) fs::create_directories(folder, error);
    while (!folder.empty() && !fs::is_directory(folder, error) && folder != folder.parent_path())
        folder = folder.parent_path();
    if (!folder.empty()) dialog.setDirectory(QString::fromStdString(folder.string()));
    dialog.selectFile(QString::fromStdString(proposed.filename().string()));
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    request.FileName = dialog.selectedFiles().first().toStdString();
    request.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

bool TFFileEditor::ConfirmReplace(const std::string& fileName) {
    std::error_code error;
    if (!fs::exists(fileName, error)) return true;
    return FHost.ShowMessage(SaveText(27), SaveText(34, fileName), 1, mbYes | mbNo) == mrYes;
}

void TFFileEditor::ReportSaveError(const std::string& reason) {
    std::string text = "Error saving of the file";
    if (!reason.empty()) text += ":\n" + reason;
    FHost.ShowMessage(SaveText(55), text, 0, mbOk);
}

// --- names ---------------------------------------------------------------------------------------------

std::string TFFileEditor::LowerExtension(const std::string& fileName) {
    std::string extension = fs::path(fileName).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension;
}

int TFFileEditor::BackupNumber(const std::string& numberText) {
    if (numberText.empty() || numberText.size() > 10) return 0;
    if (!std::all_of(numberText.begin(), numberText.end(), [](unsigned char c) { return std::isdigit(c); }))
        return 0;
    const long long value = std::stoll(numberText);
    return value > INT_MAX ? 0 : static_cast<int>(value);
}

bool TFFileEditor::IsBackupCopyName(const std::string& baseName) {
    const size_t at = baseName.rfind(".v");
    if (at == std::string::npos || at + 2 >= baseName.size()) return false;
    return std::all_of(baseName.begin() + static_cast<std::ptrdiff_t>(at + 2), baseName.end(),
                       [](unsigned char c) { return std::isdigit(c); });
}

std::string TFFileEditor::SafeFileNamePart(const std::string& text) {
    std::string result = text;
    for (char& c : result)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return result;
}

std::string TFFileEditor::SaveAsFileName(const std::string& chosen, int filterIndex) {
    const std::string wanted = FilterExtension(filterIndex);
    const std::string extension = LowerExtension(chosen);
    if (extension == wanted) return chosen;
    if (extension == ".sfd" || extension == ".mid" || extension == ".kar" || extension == ".xml")
        return WithoutExtension(chosen) + wanted;
    return chosen + wanted;
}

// --- backups -------------------------------------------------------------------------------------------

std::string TFFileEditor::MakeBackup(const std::string& fileName) {
    TBackupSettings settings;
    if (const TQVProgramSettings* program = FHost.ProgramSettings()) {
        settings.Save = program->Values().SaveBackUp;
        settings.Limit = program->Values().LimitBackUp;
        settings.Count = program->Values().CountBackUp;
    }
    settings.Count = std::clamp(settings.Count, 1, 100);
    const fs::path path(fileName);
    const std::string base = path.stem().string();
    if (!settings.Save || IsBackupCopyName(base)) return {};
    const fs::path folder = path.parent_path();
    const std::string prefix = base + ".v";
    const std::string suffix = ".sfb";
    auto copyName = [&](int number) { return folder / (prefix + std::to_string(number) + suffix); };

    // The copies there are: every entry named base + ".v" ... ".sfb".
    std::vector<int> numbers;
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() < prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        numbers.push_back(BackupNumber(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size())));
    }
    const int highest = numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
    const int next = highest < INT_MAX ? std::max(1, highest + 1) : INT_MAX;

    // The file as it is on the disk, before the new content replaces it; a
    // document never written has nothing to copy. The copy is written whole
    // or not at all (through a temporary file of the document's); one that
    // fails is answered, and the older copies are then kept.
    error.clear();
    if (!fs::is_regular_file(path, error)) return {};
    const fs::path copy = copyName(next);
    try {
        TQVFileStream source(fileName, TQVFileMode::OpenRead);
        WriteFileReplacing(
            copy.string(),
            [&source](TQVStream& target) {
                std::vector<char> buffer(1 << 20);
                for (int64_t left = source.Size(); left > 0;) {
                    const size_t count = source.Read(buffer.data(), static_cast<size_t>(
                                                                        std::min<int64_t>(left, buffer.size())));
                    if (count == 0) throw EQVReadError();
                    target.WriteBuffer(buffer.data(), count);
                    left -= static_cast<int64_t>(count);
                }
            },
            fileName);
        // The copy is readable by whom the document is.
        const fs::perms mode = fs::status(path, error).permissions();
        if (!error) fs::permissions(copy, mode & fs::perms::mask, error);
    } catch (const std::exception& e) {
        return "The backup copy " + copy.string() + " could not be made (" + e.what() + ")";
    }

    if (!settings.Limit || static_cast<int>(numbers.size()) < settings.Count) return {};
    std::sort(numbers.begin(), numbers.end());
    size_t remaining = numbers.size();
    for (const int number : numbers) {
        if (static_cast<int>(remaining) < settings.Count) break;
        error.clear();
        fs::remove(copyName(number), error);
        --remaining;
    }
    return {};
}

// --- saving ----------------------------------------------------------------------------------------------

bool TFFileEditor::Save() {
    const bool saved = HasFileName ? SaveToFile(FileName, sfNative) : SaveAs(true);
    if (saved) HasFileName = true;
    return saved;
}

bool TFFileEditor::SaveAs(bool fromSave) {
    if (!fromSave && FHost.IsDocumentProtected(*this)) return false;
    TSaveRequest request;
    request.Filter = SaveText(fromSave ? 82 : 28);
    request.FileName = FileName;
    request.FilterIndex = sfNative;
    if (!ChooseSaveFile(request) || request.FileName.empty()) return false;
    // A name typed with another format's extension is saved in that format,
    // never silently under a changed name.
    const int offered = static_cast<int>(QString::fromStdString(request.Filter).split(";;", Qt::SkipEmptyParts).size());
    const int filter = FilterOfName(request.FileName, request.FilterIndex, offered);
    const std::string name = SaveAsFileName(request.FileName, filter);
    if (IsMidiFilter(filter)) {
        bool skipMuted = QVScore->ExportSkipMuted;
        if (SaveServices.MidiOptions && !SaveServices.MidiOptions(skipMuted)) return false;
        QVScore->ExportSkipMuted = skipMuted;
    }
    if (!ConfirmReplace(name)) return false;
    if (!SaveToFile(name, filter)) return false;
    // Saved in its own format: Save writes there from now on without asking.
    FileName = name;
    HasFileName = true;
    FCaption = fs::path(name).stem().string();
    FHost.DocumentRenamed(*this);
    FHost.UpdateActions();
    return true;
}

bool TFFileEditor::SaveToFile(const std::string& fileName, int filterIndex) {
    if (IsMidiFilter(filterIndex) || filterIndex == sfMusicXML) {
        // Exports write a whole new file or leave the old one; the document
        // keeps its name, kind and modified state.
        try {
            if (filterIndex == sfMusicXML) {
                ReplaceFile(fileName, [&](TQVStream& file) { QVScore->SaveToMusicXML(file); });
            } else {
                TQVMemoryStream midi;
                QVScore->ExportMIDI(midi);
                ReplaceFile(fileName,
                            [&](TQVStream& file) { file.WriteBuffer(midi.Data().data(), midi.Data().size()); });
            }
        } catch (const std::exception& e) {
            ReportSaveError(e.what());
        }
        return false;
    }

    try {
        if (QVScore->FileVersion() < 1024 &&
            FHost.ShowMessage(SaveText(55), SaveText(54, fileName), 1, mbYes | mbNo) != mrYes)
            return false;
        std::error_code error;
        if (fs::exists(fileName, error)) {
            const bool writable = SaveServices.FileWritable ? SaveServices.FileWritable(fileName)
                                                            : ::access(fileName.c_str(), W_OK) == 0;
            if (!writable) {
                // Renaming over the file would replace it in spite of that.
                if (FHost.ShowMessage(SaveText(55), SaveText(175, fileName), 1, mbOk | mbCancel) != mrOk)
                    return false;
                return SaveAs(false);
            }
        }
        // A backup copy that failed is told with the save's own outcome,
        // after it: only what happened is said.
        const std::string backupFailure = MakeBackup(fileName);
        try {
            if (SaveServices.WriteScore) SaveServices.WriteScore(*QVScore, fileName);
            else QVScore->SaveToFile(fileName);
        } catch (const std::exception& e) {
            ReportSaveError(std::string(e.what()) + (backupFailure.empty() ? "" : "\n" + backupFailure + "."));
            return false;
        }
        DocumentKind = 0;
        MarkUnchanged();
        LastSaveTick = FHost.TickCount();
        FHost.UpdateActions();
        if (!backupFailure.empty())
            FHost.ShowMessage(SaveText(55), backupFailure + "; the document is saved without it.", 0, mbOk);
        return true;
    } catch (const std::exception& e) {
        ReportSaveError(e.what());
        return false;
    }
}

// --- closing -----------------------------------------------------------------------------------------------

bool TFFileEditor::QueryClose() {
    bool result = true;
    if (Modified) {
        const int answer = FHost.ShowMessage(SaveText(26), SaveText(25, FileName), 1, mbYes | mbNo | mbCancel);
        if (answer != mrYes && answer != mrNo) return false;
        if (answer == mrYes) result = Save();
    }
    if (Playback) Playback->StopPlayback(false);
    return result;
}

// --- the active piece or part as a document -------------------------------------------------------------

bool TFFileEditor::SaveScopeCopy(const std::string& proposed, void (TQVScore::*write)(const std::string&)) {
    TSaveRequest request;
    request.Filter = SaveText(82);
    request.FileName = proposed;
    if (!ChooseSaveFile(request) || request.FileName.empty()) return false;
    std::string name = request.FileName;
    if (LowerExtension(name) == ".sfd") name = WithoutExtension(name);
    name += ".sfd";
    if (!ConfirmReplace(name)) return false;
    try {
        (QVScore.get()->*write)(name);
        return true;
    } catch (const std::exception& e) {
        ReportSaveError(e.what());
        return false;
    }
}

bool TFFileEditor::SavePiece() {
    if (FHost.IsDocumentProtected(*this)) return false;
    TQVPiece* piece = QVScore->GetActivePiece();
    if (!piece) return false;
    std::string title = piece->Name();
    if (title.empty()) title = SaveText(QVScore->FLessonMode != 0 ? 96 : 44) + std::to_string(piece->GetIndex() + 1);
    return SaveScopeCopy(WithoutExtension(FileName) + " " + SafeFileNamePart(title) + ".sfd",
                         &TQVScore::SavePieceToFile);
}

bool TFFileEditor::SavePart() {
    if (FHost.IsDocumentProtected(*this)) return false;
    TQVPart* part = QVScore->GetActivePart();
    if (!part) return false;
    std::string title = part->Name();
    if (title.empty()) {
        if (part->Channel() == 9) title = SaveText(180);
        else if (TQVPlaybackModule* module = FHost.PlaybackModule()) title = module->GetInstrumentName(part->Timbre());
        else title = GeneralMidiName(part->Timbre());
    }
    char number[16];
    std::snprintf(number, sizeof number, "%02d", part->PartIndex() + 1);
    const fs::path document(FileName);
    const std::string name = std::string(number) + " " + document.stem().string() + " " + SafeFileNamePart(title);
    return SaveScopeCopy((document.parent_path() / (name + ".sfd")).string(), &TQVScore::SavePartToFile);
}

} // namespace qv
