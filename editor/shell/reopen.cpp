// The reopen list: the files of recently closed documents, newest first, as
// the File menu's Reopen entries, the Open button's drop-down and the
// thumbnails of the reopen panel. Read at start, grown by closing, shrunk by
// opening, written at the end (the documents still open first).
#include "editor/shell/programmodule.h"

#include "controls/language/language.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "controls/pages/pagecontrol.h"
#include "editor/document/fileeditor.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr const char* ReopenSection = "Reopen";
// The most entries written, and the values cleared before writing.
constexpr int StoredReopenLimit = 19;
constexpr int ClearedReopenValues = 20;

std::string ReopenValueName(int index) { return "Reopen" + std::to_string(index); }

bool FileExists(const std::string& fileName) {
    std::error_code error;
    return !fileName.empty() && fs::exists(fileName, error);
}

std::string DateText(int64_t day) {
    return QLocale::system().toString(QDate::fromJulianDay(day), QLocale::ShortFormat).toStdString();
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

} // namespace

int TFProgramModule::ReopenLimit() const {
    const TQVSettingsValues& values = FSettings.Values();
    return std::max(values.ReopenHorz * values.ReopenVert, 40);
}

int64_t TFProgramModule::Today() const {
    return TodayHook ? TodayHook() : QDate::currentDate().toJulianDay();
}

void TFProgramModule::MirrorReopenMenus() {
    // The Reopen entries and the drop-down items, one for each list entry,
    // reused where they exist.
    for (TECMenuItem* menu : {MIReopen, MITOpen}) {
        if (!menu) continue;
        menu->BeginUpdate();
        for (size_t i = 0; i < FReopenList.size(); ++i) {
            const int index = static_cast<int>(i);
            TECMenuItem* item = index < menu->GetCount() ? menu->GetItem(index)
                                                         : menu->AddNew(QString());
            item->SetCaption(QString::fromStdString(FReopenList[i].FileName));
            item->Data = static_cast<intptr_t>(FReopenList[i].Day);
            item->OnClick = [this](TECMenuItem* sender) {
                try {
                    ReopenItemClick(sender);
                } catch (const std::exception& error) {
                    ShowMessage(LanguageString("FProgramModule", 13), error.what(), 0, mbOk);
                }
            };
        }
        while (menu->GetCount() > static_cast<int>(FReopenList.size())) menu->Delete(menu->GetCount() - 1);
        menu->EndUpdate();
    }
}

void TFProgramModule::LoadReopenList() {
    FReopenList.clear();
    const int count = FStore.ReadRegInteger(ReopenSection, "ReopenCount", -1);
    // Without a count the values are read up to the first empty one.
    for (int k = 0; count < 0 || k < count; ++k) {
        const std::string value = FStore.ReadRegString(ReopenSection, ReopenValueName(k), std::string());
        if (value.empty()) {
            if (count < 0) break;
            continue;
        }
        const size_t comma = value.find(',');
        const std::string dateText = comma == std::string::npos ? std::string() : value.substr(0, comma);
        const std::string fileName = comma == std::string::npos ? value : value.substr(comma + 1);
        if (fileName.empty()) continue;
        const QDate date = QLocale::system().toDate(QString::fromStdString(dateText), QLocale::ShortFormat);
        FReopenList.push_back({fileName, date.isValid() ? date.toJulianDay() : Today()});
    }
    if (static_cast<int>(FReopenList.size()) > ReopenLimit()) FReopenList.resize(ReopenLimit());
    BuildReopenThumbnails();
}

void TFProgramModule::SaveReopenList() {
    FStore.BeginBatch();
    for (int k = 0; k < ClearedReopenValues; ++k) FStore.DeleteRegValue(ReopenSection, ReopenValueName(k));
    int count = 0;
    auto listed = [&](const std::string& fileName) {
        return std::any_of(FReopenList.begin(), FReopenList.end(),
                           [&](const TQVReopenEntry& entry) { return SameFile(entry.FileName, fileName); });
    };
    // The documents still open come first.
    for (int i = 0; PCFiles && i < PCFiles->GetPageCount() && count < StoredReopenLimit; ++i) {
        auto* editor = dynamic_cast<TFFileEditor*>(PCFiles->GetPage(i)->Data());
        if (!editor || editor->DocumentKind != 0 || listed(editor->FileName)) continue;
        if (editor->FileName.find("Untitled.sfd") != std::string::npos) continue;
        if (!FileExists(editor->FileName) && !FileExists(FProgramFolder + editor->FileName)) continue;
        FStore.WriteRegString(ReopenSection, ReopenValueName(count++), DateText(Today()) + "," + editor->FileName);
    }
    for (size_t i = 0; i < FReopenList.size() && count < StoredReopenLimit; ++i)
        FStore.WriteRegString(ReopenSection, ReopenValueName(count++),
                              DateText(FReopenList[i].Day) + "," + FReopenList[i].FileName);
    FStore.WriteRegInteger(ReopenSection, "ReopenCount", count);
    FStore.EndBatch();
}

void TFProgramModule::AddToReopenList(const std::string& fileName) {
    if (SameTextIgnoringCase(fs::path(fileName).filename().string(), "Untitled.sfd") || !FileExists(fileName)) return;
    const bool listed = std::any_of(FReopenList.begin(), FReopenList.end(),
                                    [&](const TQVReopenEntry& entry) { return SameFile(entry.FileName, fileName); });
    if (!listed) {
        FReopenList.insert(FReopenList.begin(), TQVReopenEntry{fileName, Today()});
        if (static_cast<int>(FReopenList.size()) > ReopenLimit()) FReopenList.resize(ReopenLimit());
        MirrorReopenMenus();
    }
    if (ReopenResizeHook) ReopenResizeHook();
}

void TFProgramModule::RemoveFromReopenList(const std::string& fileName) {
    const size_t before = FReopenList.size();
    std::erase_if(FReopenList, [&](const TQVReopenEntry& entry) { return SameFile(entry.FileName, fileName); });
    if (FReopenList.size() != before) MirrorReopenMenus();
    if (ReopenResizeHook) ReopenResizeHook();
}

void TFProgramModule::BuildReopenThumbnails() {
    MirrorReopenMenus();
    const TQVSettingsValues& values = FSettings.Values();
    const size_t limit = static_cast<size_t>(std::max(0, values.ReopenHorz * values.ReopenVert));
    // Thumbnails are made only while the panel that shows them is shown: a
    // start with documents open reads no file for them.
    const bool shown = !PReopen || PReopen->isVisibleTo(this);
    if (values.IsReopen && shown) {
        for (size_t i = 0; i < FReopenList.size() && i < limit; ++i) {
            const std::string& fileName = FReopenList[i].FileName;
            auto found = std::find_if(FReopenThumbnails.begin(), FReopenThumbnails.end(),
                                      [&](const TQVReopenThumbnail& t) { return SameFile(t.FileName, fileName); });
            if (found != FReopenThumbnails.end()) {
                const size_t j = static_cast<size_t>(found - FReopenThumbnails.begin());
                if (j != i && i < FReopenThumbnails.size()) {
                    TQVReopenThumbnail moved = std::move(*found);
                    FReopenThumbnails.erase(found);
                    FReopenThumbnails.insert(FReopenThumbnails.begin() + static_cast<std::ptrdiff_t>(i),
                                             std::move(moved));
                }
                continue;
            }
            TQVReopenThumbnail thumbnail;
            thumbnail.FileName = fileName;
            // The window keeps an empty score: a reader process draws the file
            // once the panel has been painted (PReopenResize).
            thumbnail.Score = std::make_shared<TQVScore>();
            if (PReopen) {
                auto* window = new TQVWindow(PReopen);
                window->Style = TQVWindowStyle::wsPreview;
                // A page's picture: no rulers, no scroll bars.
                window->Rule().SetVisible(false);
                window->SetScrollVisible(false);
                window->SetScore(thumbnail.Score.get());
                window->setWindowTitle(QString::fromStdString(fileName));
                window->hide();
                thumbnail.Window = window;
            }
            const size_t at = std::min(i, FReopenThumbnails.size());
            FReopenThumbnails.insert(FReopenThumbnails.begin() + static_cast<std::ptrdiff_t>(at),
                                     std::move(thumbnail));
        }
    }
    while (FReopenThumbnails.size() > limit) FReopenThumbnails.pop_back();
    if (ReopenResizeHook) ReopenResizeHook();
}

void TFProgramModule::FreeReopenThumbnails() {
    FReopenThumbnails.clear();
}

void TFProgramModule::ReopenItemClick(TECMenuItem* sender) {
    if (!sender) return;
    const std::string listed = sender->Caption().toStdString();
    std::string fileName = listed;
    // The file the question names: the listed one, or for a name without
    // its folder the one in the program folder, where it was looked for.
    std::string missing = listed;
    if (!FileExists(fileName)) {
        // A name written from the program folder ("\DemoFiles\..." or a
        // relative one) is found there.
        std::string relative = listed;
        if (!relative.empty() && (relative.front() == '\\' || relative.front() == '/')) relative.erase(0, 1);
        const std::string below = FProgramFolder + relative;
        if (FileExists(below))
            fileName = below;
        else if (!fs::path(listed).is_absolute())
            missing = below;
    }
    if (!FileExists(fileName)) {
        std::string question = LanguageString("FProgramModule", 11);
        if (const size_t at = question.find("%s"); at != std::string::npos) question.replace(at, 2, missing);
        if (ShowMessage(LanguageString("FProgramModule", 13), question, 1, mbYes | mbNo) != mrYes) return;
        // The open dialog starts where the file was, or in the nearest
        // folder above it that is still there.
        const fs::path path(missing);
        std::error_code error;
        fs::path folder = path.parent_path();
        while (!folder.empty() && !fs::is_directory(folder, error) && folder != folder.parent_path())
            folder = folder.parent_path();
        if (!fs::is_directory(folder, error)) folder.clear();
        const std::vector<std::string> chosen = AskOpenFiles(folder.string(), path.filename().string(), false);
        if (chosen.empty()) return;
        fileName = chosen.front();
    }
    if (FileExists(fileName)) {
        StopPlayback();
        OpenDocument(fileName, false);
        FollowOpenedDocuments();
    }
    RemoveFromReopenList(fileName);
}

} // namespace qv
