// What the computer-keyboard palette and the Record MIDI panel ask of the
// program: the active document, the settings, the protection guard, the
// tool area and the notes palette's shared state. The shell implements it
// over the main form; every answer has a harmless default so a palette also
// works on its own (tests, pictures).
#pragma once

#include <QSize>

#include <functional>
#include <string>

namespace qv {

class TFFileEditor;
class TQVProgramSettings;
class TQVSettingsStore;
class TQVDrumStyles;

class TQVEntryPaletteHost {
public:
    virtual ~TQVEntryPaletteHost() = default;

    // The document entry goes to; nil without one.
    virtual TFFileEditor* ActiveEditor() = 0;
    // Where the palette keeps its values.
    virtual TQVSettingsStore& Store() = 0;
    // The program settings (hot keys, Record options, PlayMouse); nil: the
    // defaults.
    virtual TQVProgramSettings* Settings() { return nullptr; }
    // The active document is edit-protected (after its message).
    virtual bool DocumentProtected() { return false; }
    // The palette becomes the active tool; closing it clears the active tool.
    virtual void MakeActiveTool() {}
    virtual void ClearActiveTool() {}
    // Docked in the main form's tool area, and the change of it.
    virtual bool Attached() { return false; }
    virtual void SetAttached(bool value) {}
    // The tool area is a column at the side of the main form.
    virtual bool ToolsVertical() { return false; }
    // The main form's client size (a floating palette stays within it).
    virtual QSize MainClientSize() { return {1280, 800}; }
    // The windows of the active document show no insertion cursor and
    // point at nothing.
    virtual void ClearInsertCursor() {}
    // The main window's Stop action (ends a recording).
    virtual void Stop() {}
    // The notes palette's drum descriptions (nil: none) and its tuplet
    // bracket option.
    virtual const TQVDrumStyles* Drums() { return nullptr; }
    virtual bool TupletBracket() { return true; }
    virtual void SetTupletBracket(bool value) {}
};

} // namespace qv
