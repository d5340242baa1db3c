// The Plugins menu and the plug-in loader: description files read into the
// menu, library paths, failing libraries, and the sample plug-in (C, built
// with the tests) run end to end on the main form's documents.
#include "tests/shell/shellfixture.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "editor/shell/pluginmenu.h"
#include "model/text.h"
#include "platform/base/exception.h"

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace qvtest {
namespace {

class PluginMenuTest : public ShellFixture {
protected:
    fs::path Plugins() const { return Folder / "Plugins"; }
    void WriteFile(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    qv::TFProgramModule& MakePluginForm() {
        fs::create_directories(Plugins());
        MakeForm();
        Form->PluginFolderOverride = Plugins().string();
        return *Form;
    }
    // The menu as text: "caption[hint]" entries, submenus with their
    // entries in braces.
    static std::string MenuText(const qv::TECMenuItem* menu) {
        std::string text;
        for (int i = 0; i < menu->GetCount(); ++i) {
            const qv::TECMenuItem* item = menu->GetItem(i);
            if (!text.empty()) text += " ";
            text += item->Caption().toStdString();
            if (item->GetCount() > 0) text += "{" + MenuText(item) + "}";
            else text += "[" + item->Hint().toStdString() + "]";
        }
        return text;
    }
    qv::TECMenuItem* Entry(const std::string& caption) {
        return Form->MIPlugins ? Form->MIPlugins->Find(QString::fromStdString(caption)) : nullptr;
    }
    // Answers message boxes with OK, keeping their captions and texts.
    void CollectMessages() {
        Collector = std::make_unique<QTimer>();
        Collector->setInterval(10);
        QObject::connect(Collector.get(), &QTimer::timeout, [this] {
            auto* box = dynamic_cast<qv::TFMessageBlock*>(QApplication::activeModalWidget());
            if (!box) return;
            std::string text;
            for (const std::string& line : box->Lines()) text += line + " ";
            Messages.push_back(box->windowTitle().toStdString() + ": " + text);
            box->done(qv::mrOk);
        });
        Collector->start();
    }
    void TearDown() override {
        Collector.reset();
        ShellFixture::TearDown();
    }
    std::unique_ptr<QTimer> Collector;
    std::vector<std::string> Messages;
};

std::map<std::string, std::string> ReadReport(const fs::path& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto equal = line.find('=');
        if (equal != std::string::npos) values[line.substr(0, equal)] = line.substr(equal + 1);
    }
    return values;
}

bool LibraryLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

TEST_F(PluginMenuTest, DescriptionsAreReadInNameOrderWithTheEnglishFallback) {
    fs::create_directories(Plugins());
    WriteFile(Plugins() / "b.ini", "[Name]\nENU=Bravo\nDEU=Bravo DE\n[Section]\nENU=Tools\n");
    WriteFile(Plugins() / "a.ini", "[Name]\nENU=Alpha\n[Section]\nENU=Tools\n");
    WriteFile(Plugins() / "c.ini", "[Section]\nENU=Nothing\n");          // no caption
    WriteFile(Plugins() / "d.txt", "[Name]\nENU=Not a description\n");  // not *.ini
    WriteFile(Plugins() / "e.ini", "[Name]\nENU=Big\n;" + std::string(qv::MaxPluginDescriptionSize, 'x') + "\n");
    const auto entries = qv::ReadPluginEntries(Plugins().string(), "DEU");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].FileName, "a.ini");
    EXPECT_EQ(entries[0].Caption, "Alpha"); // ENU only: the English caption under DEU
    EXPECT_EQ(entries[0].Section, "Tools");
    EXPECT_EQ(entries[1].Caption, "Bravo DE");
    EXPECT_TRUE(qv::ReadPluginEntries((Folder / "missing").string(), "ENU").empty());
}

TEST_F(PluginMenuTest, TheMenuIsRebuiltOnEveryShowAndHiddenWithoutEntries) {
    MakePluginForm();
    Form->BuildPluginMenu();
    ASSERT_NE(Form->MIPlugins, nullptr);
    EXPECT_FALSE(Form->MIPlugins->Visible());

    WriteFile(Plugins() / "a.ini", "[Name]\nENU=Alpha\n[Section]\nENU=Tools\n");
    WriteFile(Plugins() / "b.ini", "[Name]\nENU=Bravo\n[Section]\nENU=TOOLS\n");
    WriteFile(Plugins() / "c.ini", "[Name]\nENU=Charlie\n");
    WriteFile(Plugins() / "d.ini", "[Library]\nName=x.so\n");
    // A description that is a link leading out of the folder is not listed;
    // one linked inside it is.
    WriteFile(Folder / "outside" / "e.ini", "[Name]\nENU=Echo from outside\n");
    fs::create_symlink(Folder / "outside" / "e.ini", Plugins() / "e.ini");
    WriteFile(Plugins() / "sub" / "f.txt", "[Name]\nENU=Foxtrot\n");
    fs::create_symlink(Plugins() / "sub" / "f.txt", Plugins() / "f.ini");
    Form->show();
    const std::string expected = "Tools{Alpha[a.ini] Bravo[b.ini]} Charlie[c.ini] Foxtrot[f.ini]";
    EXPECT_EQ(MenuText(Form->MIPlugins), expected);
    EXPECT_TRUE(Form->MIPlugins->Visible());
    Form->hide();
    Form->show();
    EXPECT_EQ(MenuText(Form->MIPlugins), expected);
    SaveShellGrab(*Form, "plugins-menu");

    for (const char* name : {"a.ini", "b.ini", "c.ini", "f.ini"}) fs::remove(Plugins() / name);
    Form->BuildPluginMenu();
    EXPECT_EQ(Form->MIPlugins->GetCount(), 0);
    EXPECT_FALSE(Form->MIPlugins->Visible());
}

TEST_F(PluginMenuTest, LibraryPathsResolveInsideThePluginFolderOnly) {
    // The folder is reached through a link of its own; its libraries by
    // name, by absolute path and through links that stay inside are taken
    // (as their resolved paths), links and absolute names that lead
    // outside are refused, as are names that climb out and missing files.
    const fs::path real = Folder / "real-plugins";
    WriteFile(real / "x.so", "x");
    WriteFile(real / "sub" / "y.so", "y");
    WriteFile(Folder / "outside.so", "o");
    fs::create_symlink(real, Plugins());
    fs::create_symlink(real / "x.so", real / "inside-link.so");
    fs::create_symlink("sub", real / "inside-dir");
    fs::create_symlink(Folder / "outside.so", real / "outside-link.so");
    fs::create_symlink(Folder, real / "outside-dir");
    const std::string folder = Plugins().string();
    const std::string resolved = fs::canonical(real).string();
    const std::vector<std::pair<std::string, std::string>> taken = {
        {"x.so", resolved + "/x.so"},
        {"sub/./y.so", resolved + "/sub/y.so"},
        {folder + "/x.so", resolved + "/x.so"},
        {"inside-link.so", resolved + "/x.so"},
        {"inside-dir/y.so", resolved + "/sub/y.so"},
    };
    for (const auto& [name, path] : taken) EXPECT_EQ(qv::PluginLibraryPath(folder, name), path) << name;
    const std::vector<std::string> refused = {"../x.so", "sub/../../x.so", "", ".", "..", "outside-link.so",
                                              "outside-dir/outside.so", (Folder / "outside.so").string(),
                                              "missing.so", "sub"};
    for (const std::string& name : refused)
        EXPECT_THROW(qv::PluginLibraryPath(folder, name), qv::EQVError) << name;
}

TEST_F(PluginMenuTest, ALibraryThatFailsIsReportedUnderItsCaptionAndUnloaded) {
    MakePluginForm();
    // Loading the library marks the file: a library outside the folder, named
    // by its absolute path or reached through a link in the folder, is never
    // loaded (its constructor would run).
    const fs::path mark = Folder / "loaded.txt";
    qputenv("QV_PLUGIN_LOADED_MARK", QByteArray::fromStdString(mark.string()));
    fs::copy_file(QV_NOEXPORT_PLUGIN, Plugins() / "noexport.so");
    fs::create_symlink(QV_NOEXPORT_PLUGIN, Plugins() / "linked.so");
    WriteFile(Plugins() / "a.ini", "[Name]\nENU=No entry\n[Library]\nName=noexport.so\n");
    WriteFile(Plugins() / "b.ini", "[Name]\nENU=Missing\n[Library]\nName=missing.so\n");
    WriteFile(Plugins() / "c.ini", "[Name]\nENU=Outside\n[Library]\nName=../x.so\n");
    WriteFile(Plugins() / "d.ini", std::string("[Name]\nENU=Absolute\n[Library]\nName=") + QV_NOEXPORT_PLUGIN + "\n");
    WriteFile(Plugins() / "e.ini", "[Name]\nENU=Linked\n[Library]\nName=linked.so\n");
    Form->BuildPluginMenu();
    CollectMessages();
    for (const char* caption : {"No entry", "Missing", "Outside", "Absolute", "Linked"}) {
        qv::TECMenuItem* item = Entry(caption);
        ASSERT_NE(item, nullptr) << caption;
        item->OnClick(item);
    }
    qunsetenv("QV_PLUGIN_LOADED_MARK");
    ASSERT_EQ(Messages.size(), 5u);
    EXPECT_EQ(Messages[0].rfind("No entry: ", 0), 0u) << Messages[0];
    EXPECT_NE(Messages[0].find("CreatePlugin"), std::string::npos) << Messages[0];
    EXPECT_EQ(Messages[1].rfind("Missing: ", 0), 0u) << Messages[1];
    EXPECT_EQ(Messages[2].rfind("Outside: ", 0), 0u) << Messages[2];
    for (size_t i = 3; i < 5; ++i)
        EXPECT_NE(Messages[i].find("must be in the plug-in folder"), std::string::npos) << Messages[i];
    // Only the library inside the folder was loaded, once.
    std::ifstream marks(mark);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(marks), {}), "loaded\n");
    EXPECT_FALSE(LibraryLoaded((Plugins() / "noexport.so").string()));
    EXPECT_FALSE(LibraryLoaded(QV_NOEXPORT_PLUGIN));
    // A description file that went away: nothing happens.
    fs::remove(Plugins() / "a.ini");
    Entry("No entry")->OnClick(Entry("No entry"));
    EXPECT_EQ(Messages.size(), 5u);
}

TEST_F(PluginMenuTest, TheSamplePluginRunsOnTheDocumentsAndIsUnloadedAfterEachRun) {
    MakePluginForm();
    const fs::path report = Folder / "report.txt";
    qputenv("QV_SAMPLE_PLUGIN_REPORT", QByteArray::fromStdString(report.string()));
    qunsetenv("QV_SAMPLE_PLUGIN_FAIL");
    // The bare name is looked up in the plug-in folder.
    fs::copy_file(QV_SAMPLE_PLUGIN, Plugins() / "sample.so");
    WriteFile(Plugins() / "sample.ini", "[Name]\nENU=Sample\n[Library]\nName=sample.so\n");
    qv::TFFileEditor* original = Form->NewDefaultDocument();
    auto* text = new qv::TQVText(original->QVScore.get());
    text->Data().SetU16(0, 100);
    original->QVScore->SetModified(false);
    original->Modified = false;
    Form->show();
    qv::TECMenuItem* item = Entry("Sample");
    ASSERT_NE(item, nullptr);
    CollectMessages();

    item->OnClick(item);
    auto values = ReadReport(report);
    EXPECT_EQ(values["runs"], "1");
    EXPECT_EQ(values["active"], "1");
    EXPECT_EQ(values["text"], "100,180");
    EXPECT_EQ(values["modified_during_run"], "0");
    EXPECT_EQ(values["new_distinct"], "1");
    EXPECT_EQ(values["scores_distinct"], "1");
    EXPECT_TRUE(Messages.empty()) << Messages.front();
    // Two new documents, the second closed again; the first is active, with
    // one tab.
    ASSERT_EQ(Form->FEditors.size(), 2u);
    EXPECT_EQ(Form->FEditors[0], original);
    EXPECT_EQ(Form->ActiveEditor(), Form->FEditors[1]);
    EXPECT_EQ(Form->PCFiles->GetPageCount(), 2);
    // The moved text is laid out and the document asks to be saved.
    EXPECT_EQ(text->Data().U16(0), 180);
    EXPECT_TRUE(original->QVScore->Modified());
    EXPECT_TRUE(original->Modified);
    EXPECT_FALSE(LibraryLoaded((Plugins() / "sample.so").string()));
    SaveShellGrab(*Form, "plugins-sample-run");

    // The second click loads the library anew.
    fs::remove(report);
    item->OnClick(item);
    values = ReadReport(report);
    EXPECT_EQ(values["runs"], "1");
    EXPECT_EQ(Form->FEditors.size(), 3u);
    EXPECT_FALSE(LibraryLoaded((Plugins() / "sample.so").string()));
    qunsetenv("QV_SAMPLE_PLUGIN_REPORT");
}

TEST_F(PluginMenuTest, AFailingExecuteReachesTheErrorReportWithTheModelsText) {
    MakePluginForm();
    // Named by its absolute path inside the folder.
    fs::copy_file(QV_SAMPLE_PLUGIN, Plugins() / "sample.so");
    WriteFile(Plugins() / "sample.ini",
              "[Name]\nENU=Sample\n[Library]\nName=" + (Plugins() / "sample.so").string() + "\n");
    Form->NewDefaultDocument();
    Form->BuildPluginMenu();
    qputenv("QV_SAMPLE_PLUGIN_FAIL", "1");
    CollectMessages();
    Entry("Sample")->OnClick(Entry("Sample"));
    qunsetenv("QV_SAMPLE_PLUGIN_FAIL");
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].rfind("Sample: ", 0), 0u) << Messages[0];
    EXPECT_GT(Messages[0].size(), std::string("Sample: ").size() + 2);
    EXPECT_FALSE(LibraryLoaded((Plugins() / "sample.so").string()));
}

TEST_F(PluginMenuTest, ProgramDocumentAndWindowObjectsAnswerHostSide) {
    MakePluginForm();
    IQVProgram* program = Form->PluginProgram.Interface();
    IQVFileEditor* document = reinterpret_cast<IQVFileEditor*>(1);
    ASSERT_EQ(program->lpVtbl->GetActiveDocument(program, &document), QV_S_OK);
    EXPECT_EQ(document, nullptr); // no document open
    EXPECT_EQ(program->lpVtbl->GetActiveDocument(program, nullptr), QV_E_POINTER);
    void* out = &document;
    EXPECT_EQ(program->lpVtbl->Reserved11(program, 5, &out), QV_S_OK);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(program->lpVtbl->Reserved15(program, 5, nullptr), QV_S_OK);

    qv::TFFileEditor* editor = Form->NewDefaultDocument();
    program->lpVtbl->GetActiveDocument(program, &document);
    ASSERT_EQ(document, editor->PluginEditor.Interface());
    IQVScore* score = nullptr;
    document->lpVtbl->GetScore(document, &score);
    EXPECT_EQ(score, editor->QVScore->PluginWrapper().Interface());
    // Showing the active document again makes no second tab; an object of
    // another interface is refused.
    EXPECT_EQ(program->lpVtbl->ShowDocument(program, document), QV_S_OK);
    EXPECT_EQ(Form->PCFiles->GetPageCount(), 1);
    EXPECT_EQ(program->lpVtbl->ShowDocument(program, reinterpret_cast<IQVFileEditor*>(score)), QV_E_FAIL);
    EXPECT_EQ(program->lpVtbl->CloseDocument(program, nullptr), QV_S_OK);
    EXPECT_EQ(Form->FEditors.size(), 1u);

    // The window: zoom clamped, bookmarks above 9 ignored, the tick as given,
    // the position operations in their own order.
    IQVWindow* window = editor->QVWindow->PluginWrapper().Interface();
    int32_t value = 0;
    window->lpVtbl->SetZoom(window, 2000);
    window->lpVtbl->GetZoom(window, &value);
    EXPECT_EQ(value, 975);
    uint8_t set = 7;
    window->lpVtbl->SetBookmark(window, 10);
    window->lpVtbl->IsBookmarkSet(window, 10, &set);
    EXPECT_EQ(set, 0);
    window->lpVtbl->SetBookmark(window, 2);
    window->lpVtbl->IsBookmarkSet(window, 2, &set);
    EXPECT_EQ(set, 1);
    window->lpVtbl->SetCursorTick(window, 100000);
    window->lpVtbl->GetCursorTick(window, &value);
    EXPECT_EQ(value, 100000);
    window->lpVtbl->SetBounds(window, 3, 4, 150, 120);
    window->lpVtbl->SetWidth(window, 160);
    int32_t left = 0, top = 0, width = 0, height = 0;
    window->lpVtbl->GetBounds(window, &left, &top, &width, &height);
    EXPECT_EQ(std::vector<int32_t>({left, top, width, height}), std::vector<int32_t>({3, 4, 160, 120}));
    EXPECT_EQ(window->lpVtbl->GetBounds(window, &left, nullptr, &width, &height), QV_E_POINTER);
}

} // namespace
} // namespace qvtest
