// The MIDI keyboard tests' frame: an entry score whose recording panel is a
// fake palette standing as the panel starts (Active down, flats, no fixed
// drum), and the active window.
#pragma once

#include "tests/document/entryfakes.h"

#include "scorewindow/window.h"

namespace qvtest {

class TKeyboardTest : public TEntryTest {
protected:
    qv::TFFileEditor& OpenWithPanel() {
        qv::TFFileEditor& editor = OpenEntryScore();
        editor.RecordingPanel = [this] { return &Panel; };
        Panel.Press("CBActive");
        Panel.Values["HalfTone"] = 1;
        Panel.Values["DrumIndex"] = 255;
        Window = editor.GetActiveWindow();
        EXPECT_NE(Window, nullptr);
        return editor;
    }
    TFakePalette Panel;
    qv::TQVWindow* Window = nullptr;
};

} // namespace qvtest
