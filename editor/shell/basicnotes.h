// The main form's stand-in notes palette until the real one exists: eight
// note buttons (whole to 128th) and the Point state while none is down. Its
// hot keys ("NOTE" .. "NOTE128") press their button and enter a note at the
// cursor line of the active document, moving the cursor on; the button
// stays down and arms the score windows with a note prototype, so a click
// enters at the mouse line. Escape releases it (Point). Multiple input, no
// attributes, new tuplets as stored.
#pragma once

#include "editor/document/palette.h"

#include <Qt>

#include <array>
#include <string>

namespace qv {

class TFFileEditor;
class TQVProgramSettings;

class TQVBasicNotes : public TQVPaletteAccess {
public:
    explicit TQVBasicNotes(TQVProgramSettings& settings) : FSettings(settings) {}

    struct TButton {
        const char* Name;    // the palette's button
        const char* HotKey;  // its hot-key entry
        int Duration;        // units, 512 a whole
    };
    static const std::array<TButton, 8>& Buttons();

    // --- the palette as the document form reads it --------------------------------
    TQVPaletteKind Kind() override { return TQVPaletteKind::pkNotes; }
    bool HasNotesPalette() override { return true; }
    bool Down(const std::string& name) override;
    void Click(const std::string& name) override;
    // Note buttons stay down (mode 7 keeps the durations).
    void ReleaseButtons(const std::string& except, int mode) override {}

    // The button down ("" for Point) and its duration (0 for Point).
    const std::string& DownButton() const { return FDown; }
    int NoteDuration() const;
    bool PointDown() const { return FDown.empty(); }

    // A key of the main form: a note hot key presses its button, enters at
    // the editor's cursor (when there is one) and advances; Escape releases
    // a pressed button. True when the key was used.
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers, TFFileEditor* editor);
    // Arms (a button down) or disarms (Point) the editor's score windows.
    void ApplyTool(TFFileEditor* editor);

private:
    TQVProgramSettings& FSettings;
    std::string FDown;
};

} // namespace qv
