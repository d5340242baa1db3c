// The Plugins menu and the plug-in loader of the main form.
#include "editor/shell/pluginmenu.h"

#include "controls/language/language.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/programmodule.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/base/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <map>

namespace qv {

namespace {

// A language-keyed value: the language's, else the "ENU" one.
std::string ReadLanguageValue(const TQVIniFile& ini, const std::string& section, const std::string& language) {
    // An empty language skips the first lookup, and a key that is present but empty counts as
    // missing, so both cases fall through to "ENU". The result is empty when that is missing too.
    std::string value = language.empty() ? std::string() : ini.ReadString(section, language, "");
    if (value.empty()) value = ini.ReadString(section, "ENU", "");
    return value;
}

// Reads a description file; false when it is too large or unreadable.
bool LoadDescription(const std::string& fileName, TQVIniFile& ini) {
    const QFileInfo info(QString::fromStdString(fileName));
    // The size is tested before anything is parsed. The limit itself still passes: 65536 bytes are
    // read, 65537 are not.
    if (!info.isFile() || info.size() > MaxPluginDescriptionSize) return false;
    try {
        ini.LoadFromFile(fileName);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Goes through QString so that letters outside ASCII are folded too; the result serves only as a
// map key, not as a caption.
std::string Lower(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

// Whether the description `name` of the folder lies inside it once every
// link is followed (a link leading out is no description of the folder).
bool DescriptionInside(const QDir& dir, const QString& name) {
    // canonicalFilePath gives an empty string for a path that does not exist, so a dangling link
    // fails the test below.
    const QString root = QFileInfo(dir.absolutePath()).canonicalFilePath();
    const QString resolved = QFileInfo(dir.filePath(name)).canonicalFilePath();
    // The added slash keeps a sibling with the same beginning out: with the root /app/Plugins,
    // /app/PluginsOld/a.ini does not match.
    return !root.isEmpty() && !resolved.isEmpty() && resolved.startsWith(root + QLatin1Char('/'));
}

} // namespace

std::vector<TQVPluginEntry> ReadPluginEntries(const std::string& folder, const std::string& language) {
    std::vector<TQVPluginEntry> entries;
    const QDir dir(QString::fromStdString(folder));
    // The empty name needs its own test because QDir takes an empty path as the current directory.
    if (folder.empty() || !dir.exists()) return entries;
    const QStringList names = dir.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        TQVIniFile ini;
        // A description that fails either test is passed over, so one bad file does not cost the
        // others their menu entries.
        if (!DescriptionInside(dir, name) || !LoadDescription(dir.filePath(name).toStdString(), ini)) continue;
        TQVPluginEntry entry{name.toStdString(), ReadLanguageValue(ini, "Name", language), {}};
        if (entry.Caption.empty()) continue;
        entry.Section = ReadLanguageValue(ini, "Section", language);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string PluginLibraryPath(const std::string& folder, const std::string& name) {
    if (name.empty()) throw EQVError("The plug-in names no library");
    // Built ahead because two separate checks below throw it.
    const EQVError outside("The plug-in library must be in the plug-in folder: " + name);
    const QString path = QString::fromStdString(name);
    const QString clean = QDir::cleanPath(path);
    // Tested after cleaning, so detours are seen through: "sub/../../x" becomes "../x" and is
    // refused, while "sub/../x" becomes "x" and goes on. "." would name the folder itself.
    if (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")) || clean == QLatin1String("."))
        throw outside;
    const QDir dir(QString::fromStdString(folder));
    // An absolute name is taken as it stands and gets through only if it resolves inside the
    // folder by the check below.
    const QFileInfo library(QDir::isAbsolutePath(path) ? clean : dir.filePath(clean));
    if (!library.isFile()) throw EQVError("The plug-in library cannot be found: " + library.filePath().toStdString());
    // Where the name leads once every link is followed: only a library that
    // lies inside the folder (itself resolved) is loaded, and it is loaded
    // by that resolved path.
    const QString root = QFileInfo(dir.absolutePath()).canonicalFilePath();
    const QString resolved = library.canonicalFilePath();
    if (root.isEmpty() || resolved.isEmpty() || !resolved.startsWith(root + QLatin1Char('/'))) throw outside;
    return resolved.toStdString();
}

std::string TFProgramModule::PluginFolder() const {
    // The default is joined without a separator, so FProgramFolder has to end in one.
    return PluginFolderOverride.empty() ? FProgramFolder + "Plugins" : PluginFolderOverride;
}

void TFProgramModule::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    try {
        // Runs at each show event, so description files added or removed since are picked up then.
        // A failure is reported here and ShowHelperAfterShow still runs.
        BuildPluginMenu();
    } catch (const std::exception& error) {
        ShowMessage("Plugins", error.what(), 0, mbOk);
    }
    ShowHelperAfterShow();
}

void TFProgramModule::BuildPluginMenu() {
    TECMenuItem* bar = MMProgramModule->Item();
    if (!MIPlugins) {
        // After the Service menu.
        TECMenuItem* service = bar->Find(QStringLiteral("MIService"));
        // With Service at index 3 the menu goes in at 4; without a Service menu it goes to the end
        // of the bar. The item is created once, and later calls only refill it.
        MIPlugins = bar->Insert(service ? service->GetMenuIndex() + 1 : bar->GetCount(), QStringLiteral("Plugins"));
        MIPlugins->setObjectName(QStringLiteral("MIPlugins"));
    }
    bar->BeginUpdate();
    MIPlugins->DeleteChildren();
    const std::string language = FLanguage ? FLanguage->GetLanguage() : std::string();
    // Sections that differ only in case share the submenu of the first.
    std::map<std::string, TECMenuItem*> sections;
    for (const TQVPluginEntry& entry : ReadPluginEntries(PluginFolder(), language)) {
        TECMenuItem* parent = MIPlugins;
        if (!entry.Section.empty()) {
            // The reference points into the map, so assigning the new item also records it for
            // later entries. "Tools" and then "tools" give one submenu, captioned "Tools".
            TECMenuItem*& submenu = sections[Lower(entry.Section)];
            if (!submenu) submenu = MIPlugins->AddNew(QString::fromStdString(entry.Section));
            parent = submenu;
        }
        TECMenuItem* item = parent->AddNew(QString::fromStdString(entry.Caption));
        // The hint carries the file name to RunPlugin, which reads it back to find the
        // description. Changing the hint's text breaks the click.
        item->SetHint(QString::fromStdString(entry.FileName));
        item->OnClick = [this](TECMenuItem* sender) { RunPlugin(sender); };
    }
    MIPlugins->SetVisible(MIPlugins->GetCount() > 0);
    bar->EndUpdate();
}

void TFProgramModule::RunPlugin(TECMenuItem* sender) {
    if (!sender) return;
    const std::string caption = sender->Caption().toStdString();
    try {
        const std::string fileName = sender->Hint().toStdString();
        const std::string folder = PluginFolder();
        // The hint is a file name of the folder, nothing else.
        if (fileName.empty() || fileName.find('/') != std::string::npos) return;
        const std::string description = QDir(QString::fromStdString(folder)).filePath(sender->Hint()).toStdString();
        // The file may have gone or changed since the menu was built; the click then does nothing.
        if (!QFileInfo::exists(QString::fromStdString(description)) ||
            !DescriptionInside(QDir(QString::fromStdString(folder)), sender->Hint()))
            return;
        TQVIniFile ini;
        if (!LoadDescription(description, ini)) throw EQVError("The plug-in description cannot be read: " + fileName);
        // The library name is read at the click, not when the menu is built, so an edited
        // description takes effect at once.
        RunPluginLibrary(caption, PluginLibraryPath(folder, ini.ReadString("Library", "Name", "")));
    } catch (const std::exception& error) {
        ShowMessage(caption, error.what(), 0, mbOk);
    }
}

void TFProgramModule::RunPluginLibrary(const std::string& caption, const std::string& libraryPath) {
    QLibrary library(QString::fromStdString(libraryPath));
    if (!library.load()) {
        ShowMessage(caption, "The plug-in cannot be loaded: " + library.errorString().toStdString(), 0, mbOk);
        return;
    }
    auto create = reinterpret_cast<QVCreatePluginProc>(library.resolve("CreatePlugin"));
    if (!create) {
        // QLibrary's destructor does not unload, so each path after a successful load has to do
        // it.
        library.unload();
        ShowMessage(caption, "The plug-in library has no CreatePlugin entry: " + libraryPath, 0, mbOk);
        return;
    }
    std::string failure;
    ClearPluginError();
    BeginPluginRun();
    // Starts as null so that Release is skipped when CreatePlugin sets nothing.
    IQVPlugin* plugin = nullptr;
    try {
        create(&plugin);
        if (plugin) {
            const auto check = [&](QVHRESULT result, const char* step) {
                // Keeps the first failure only, preferring the recorded error text to the step's
                // name.
                if (QV_FAILED(result) && failure.empty())
                    failure = PluginErrorText().empty() ? std::string(step) + " failed" : PluginErrorText();
            };
            check(plugin->lpVtbl->SetProgram(plugin, PluginProgram.Interface()), "SetProgram");
            if (failure.empty()) check(plugin->lpVtbl->Execute(plugin), "Execute");
        }
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "Unknown error";
    }
    // Must come before the unload, because the function table and Release are code and data of the
    // library.
    if (plugin) plugin->lpVtbl->Release(plugin);
    library.unload();
    // What element interfaces changed: laid out, repainted, marked modified
    // (scores of documents closed meanwhile are gone).
    const std::set<TQVScore*> changed = EndPluginRun();
    for (TFFileEditor* editor : FEditors) {
        TQVScore* score = editor->QVScore.get();
        // The pointers in the set are only compared with the scores of open editors, never
        // followed, as some may no longer exist.
        if (!score || !changed.count(score)) continue;
        score->Relayout(0, -1, -1);
        score->InvalidateViews();
        score->Changed();
    }
    if (!changed.empty()) UpdateActions();
    // Comes last, so the scores are already up to date when the message appears.
    if (!failure.empty()) ShowMessage(caption, failure, 0, mbOk);
}

} // namespace qv
