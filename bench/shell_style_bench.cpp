// The style bar's font drop-down with every installed family, and switching
// the active tool with three documents of two windows each, on the main
// form made in a temporary folder.
#include "controls/menus/contextmenu.h"
#include "controls/menus/menuwindow.h"
#include "controls/pages/pagecontrol.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/stylebar.h"
#include "editor/shell/toolpanel.h"
#include "editing/editing.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qv;

// The folder is declared before the form, so destruction runs the other way: the form goes first,
// while its settings file's folder still exists.
struct TBenchShell {
    QTemporaryDir folder;
    std::unique_ptr<TFProgramModule> form;

    TBenchShell() {
        // Both variables must be set before the form is made, so that lookups made by its
        // constructor already lead into the temporary folder.
        qputenv("XDG_CONFIG_HOME", QDir(folder.path()).filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", QDir(folder.path()).filePath("data").toUtf8());
        TQVShellStart start;
        start.SettingsFile = QDir(folder.path()).filePath("Quavertone7.ini").toStdString();
        start.ProgramFolder = std::string(QV_PROGRAM_DIR) + "/";
        form = std::make_unique<TFProgramModule>(start);
        // Without a page control the form gets one with a sheet for each tool index, which the
        // loop below needs to hang its panels on.
        if (!form->PCTools) {
            form->PCTools = new TECPageControl(form.get());
            for (int i = 0; i < QVToolCount; ++i) new TECTabSheet(form->PCTools);
        }
        // Only tools that have no panel yet get one; existing panels stay.
        for (int i = 0; i < QVToolCount; ++i)
            if (!form->ToolPanel(i)) form->ToolSheet(i)->SetData(new TQVToolPanel(*form, static_cast<TQVTool>(i)));
    }
    // A document with a second window on its score.
    void AddDocument() {
        auto* editor = new TFFileEditor(*form);
        auto* second = new TQVWindow(editor->QVWindow->parentWidget());
        second->SetScore(editor->QVScore.get());
        form->FEditors.push_back(editor);
        // The document added last ends up as the active one.
        form->FActiveEditor = editor;
    }
};

void BM_FontDropDown(benchmark::State& state) {
    TBenchShell shell;
    TQVStyleBar& bar = *shell.form->StyleBar();
    for (auto _ : state) {
        // The menu is built anew in each pass, and the index it returns is the row to scroll to
        // once the popup is open.
        const int top = bar.BuildFontMenu();
        bar.CMFontName->Popup(10, 10);
        bar.CMFontName->ScrollToItem(top);
        bar.CMFontName->Item()->CloseAll();
    }
    state.counters["families"] = static_cast<double>(TQVStyleBar::InstalledFamilies().size());
}
BENCHMARK(BM_FontDropDown)->Unit(benchmark::kMillisecond);

void BM_SetActiveTool(benchmark::State& state) {
    TBenchShell shell;
    for (int i = 0; i < 3; ++i) shell.AddDocument();
    bool notes = false;
    for (auto _ : state) {
        // Flipped before use: pass 1 picks tlNotes, pass 2 tlModify, so no two calls in a row ask
        // for the same tool.
        notes = !notes;
        shell.form->SetActiveTool(shell.form->ToolSheet(notes ? tlNotes : tlModify));
    }
}
BENCHMARK(BM_SetActiveTool)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // QApplication picks its platform plugin when constructed, so the default comes first; a value
    // already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    RegisterMusicFonts(QV_PROGRAM_DIR);
    InstallLayoutEngine();
    InstallEditing();
    InstallInterchange();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows; anything left over ends the run with 1 before a
    // benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
