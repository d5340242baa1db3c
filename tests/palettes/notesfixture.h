// The notes palette's test frame: a document host that has the palette as
// its active tool and answers the main form's palette services, over a real
// document form when a test opens one.
#pragma once

#include "tests/document/testhost.h"

#include "controls/buttons/charbutton.h"
#include "controls/settings/programsettings.h"
#include "editor/palettes/notes.h"
#include "playback/catalogs/tones.h"

#include <memory>
#include <string>
#include <vector>

namespace qvtest {

class TNotesHost : public TTestHost {
public:
    using TTestHost::TTestHost;

    qv::TFFileEditor* Active = nullptr;
    qv::TFNotes* Notes = nullptr;
    qv::TQVTones Tones;
    bool ToolsVertical = false;
    QPoint DragStart;
    std::vector<bool> AttachCalls;
    int ActiveToolCalls = 0;
    int QuickCaretCalls = 0;
    int InsertLevelCalls = 0;

    qv::TFFileEditor* ActiveEditor() override { return Active; }
    qv::TQVPaletteAccess* GetActiveTool() override { return Notes; }
    qv::TQVPaletteAccess* Palettes() override { return Notes; }
    bool IsPointToolDown() override { return Notes && Notes->CBPointNotes->Down(); }
    void SetActiveTool(QWidget*) override { ++ActiveToolCalls; }
    void UpdateQuickCaret() override { ++QuickCaretCalls; }
    void ApplyInsertLevel() override { ++InsertLevelCalls; }
    qv::TQVTones* KeyCatalog() override { return &Tones; }
    bool IsToolsVertical() override { return ToolsVertical; }
    QPoint ToolDragStart() override { return DragStart; }
    void SetNotesAttached(bool attached) override { AttachCalls.push_back(attached); }
    uint16_t GetHotKey(const std::string& name) override { return Settings.HotKeys().GetHotKey(name); }
};

class TNotesTest : public TDocumentTest {
protected:
    void TearDown() override {
        if (NotesHost()) NotesHost()->Notes = nullptr;
        Palette.reset();
        TDocumentTest::TearDown();
    }
    TNotesHost& MakeNotesHost() {
        if (!Host) Host = std::make_unique<TNotesHost>(Ini);
        return *NotesHost();
    }
    TNotesHost* NotesHost() { return static_cast<TNotesHost*>(Host.get()); }
    // The palette on the host (settings written before are read).
    qv::TFNotes& MakeNotes() {
        TNotesHost& host = MakeNotesHost();
        Palette = std::make_unique<qv::TFNotes>(host);
        host.Notes = Palette.get();
        return *Palette;
    }
    // A score of `measures` measures, open as the active document.
    qv::TFFileEditor& OpenActive(int measures = 4) {
        MakeNotesHost();
        qv::TFFileEditor& editor = OpenScore("song.sfd", measures, 1);
        NotesHost()->Active = &editor;
        return editor;
    }
    // Clicks a button as the mouse does: a grouped button toggles, then its
    // click handler runs.
    void ClickButton(qv::TECCharButton* button) {
        ASSERT_NE(button, nullptr);
        button->SetDown(!button->Down());
        button->Click();
    }
    std::unique_ptr<qv::TFNotes> Palette;
};

} // namespace qvtest
