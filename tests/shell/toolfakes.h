// Tool panels that record what the main form asks of them, and a shell
// fixture with tool tabs, documents of two windows each and the window that
// records its tool feedback.
#pragma once

#include "controls/pages/pagecontrol.h"
#include "editor/document/palette.h"
#include "editor/shell/toolpanel.h"
#include "scorewindow/window.h"
#include "tests/shell/shellfixture.h"

#include <memory>
#include <string>
#include <vector>

namespace qvtest {

// The palette access of a fake panel: records the buttons clicked.
class FakePalette : public qv::TQVPaletteAccess {
public:
    std::vector<std::string> Clicks;
    bool AttachToPage = true;
    void Click(const std::string& name) override { Clicks.push_back(name); }
    bool GetAttachToPage() override { return AttachToPage; }
};

class FakePanel : public qv::TQVToolPanel {
public:
    FakePanel(qv::TFProgramModule& owner, qv::TQVTool tool) : TQVToolPanel(owner, tool) {}
    std::vector<std::string> Calls;
    bool PointDown = true;
    int Duration = 0;
    int Level = 0;
    FakePalette Palette;

    void ApplyTool() override { Calls.push_back("ApplyTool"); }
    void RefreshCursor() override { Calls.push_back("RefreshCursor"); }
    void UpdateButtons() override { Calls.push_back("UpdateButtons"); }
    bool HasPointTool() const override { return true; }
    bool IsPointDown() const override { return PointDown; }
    void PointClick() override { Calls.push_back("PointClick"); }
    int GetNoteDuration() const override { return Duration; }
    void SetNoteDuration(int duration) override { Calls.push_back("SetNoteDuration " + std::to_string(duration)); }
    int GetLevel() const override { return Level; }
    void SetLevel(int level) override { Calls.push_back("SetLevel " + std::to_string(level)); }
    qv::TQVPaletteAccess* PaletteAccess() override { return &Palette; }
};

// A score window that records its tool feedback calls.
class FeedbackWindow : public qv::TQVWindow {
public:
    using TQVWindow::TQVWindow;
    std::vector<bool> Feedback;
    void DrawToolFeedback(bool update) override { Feedback.push_back(update); }
};

class ToolFixture : public ShellFixture {
protected:
    // The main form with a fake panel on the sheet of every tool that has
    // a panel.
    void MakeToolForm() {
        MakeForm();
        Panels.assign(qv::QVToolCount, nullptr);
        for (qv::TQVTool tool : {qv::tlNotes, qv::tlSymbols, qv::tlChords, qv::tlDesign, qv::tlPiano, qv::tlKeyboard,
                                 qv::tlModify, qv::tlNavigator, qv::tlRecording}) {
            auto* panel = new FakePanel(*Form, tool);
            Panels[static_cast<size_t>(tool)] = panel;
            Form->InstallToolPanel(tool, panel);
        }
    }
    FakePanel& Panel(int tool) { return *Panels[static_cast<size_t>(tool)]; }
    void ClearCalls() {
        for (FakePanel* panel : Panels)
            if (panel) panel->Calls.clear();
    }
    // The active document: a document with a second window (recording its feedback) on its score.
    qv::TFFileEditor& AddTwoWindowDocument(const std::string& name) {
        qv::TFFileEditor& editor = AddDocument(name, false);
        Form->PCFiles->SetActivePage(Form->PCFiles->GetPage(Form->PCFiles->GetPageCount() - 1));
        auto* second = new FeedbackWindow(editor.QVWindow->parentWidget());
        second->SetScore(editor.QVScore.get());
        SecondWindows.push_back(second);
        return editor;
    }
    std::vector<FakePanel*> Panels;
    std::vector<FeedbackWindow*> SecondWindows;
};

} // namespace qvtest
