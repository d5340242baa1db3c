// A notes palette on the document tests' host with one real document form
// that is the active document: keys and MIDI keys reach the form as the
// main form passes them on.
#pragma once

#include "controls/buttons/charbutton.h"
#include "editor/palettes/notes.h"
#include "editor/palettes/paletteupdown.h"
#include "tests/document/testhost.h"

#include <memory>

namespace qvtest {

class TNotesInputHost : public TTestHost {
public:
    using TTestHost::TTestHost;
    qv::TFFileEditor* Active = nullptr;
    qv::TQVPaletteAccess* Tool = nullptr;
    qv::TFFileEditor* ActiveEditor() override { return Active; }
    qv::TQVPaletteAccess* GetActiveTool() override { return Tool; }
    uint16_t GetHotKey(const std::string& name) override { return Settings.GetHotKey(name); }
    uint16_t GetHotKeyAlternate(const std::string& name) override { return Settings.GetHotKeyAlt(name); }
};

class TNotesInputTest : public TDocumentTest {
protected:
    void TearDown() override {
        Notes.reset();
        TDocumentTest::TearDown();
    }
    // The host, a score of `measures` measures open and active, and the
    // palette as the active tool.
    qv::TFNotes& Open(int measures = 4) {
        Host = std::make_unique<TNotesInputHost>(Ini);
        NotesHost().Settings.HotKeys().SetDefaultHotKeys(true);
        qv::TFFileEditor& editor = OpenScore("song.sfd", measures);
        NotesHost().Active = &editor;
        Notes = std::make_unique<qv::TFNotes>(*Host);
        NotesHost().Tool = Notes.get();
        SetQuick(false);
        return *Notes;
    }
    TNotesInputHost& NotesHost() { return static_cast<TNotesInputHost&>(*Host); }
    qv::TQVWindow& Window() { return *Editor->GetActiveWindow(); }
    // Switches the palette's mode without its handlers.
    void SetQuick(bool quick) {
        Notes->FQuickInput = quick;
        Notes->CBQuickNotes->setVisible(quick);
        Notes->CBMultiplyNotes->setVisible(!quick);
    }
    // The key through the palette's handler; true when it was used.
    bool Key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        int key = code;
        Notes->FormKeyDown(key, modifiers);
        return key == 0;
    }
    // The buttons down but the point tool.
    std::string DownNames() const {
        std::string names;
        for (qv::TECCharButton* button : Notes->Buttons())
            if (button->Down() && button != Notes->CBPointNotes) names += button->objectName().toStdString() + " ";
        return names;
    }

    std::unique_ptr<qv::TFNotes> Notes;
};

} // namespace qvtest
