// The second window ("Second window"): the floating frame of a document's
// second score window on the same score. It stays on top as a tool window
// with the program's skin of kind 3, steps the window's zoom with its two
// buttons (25 at a time, up to 900 and down to 25), passes every key to the
// main form first and docks the window into the document instead of being
// minimised (the skin's caption button 1, or the attach button where the
// window manager offers no minimise box). "FWindow"\"Bounds" keeps its
// rectangle.
#pragma once

#include "editor/document/lanes/hostforms.h"

namespace qv {

class TFWindow : public TQVLaneHostForm {
public:
    TFWindow(TFFileEditor* editor, TQVSettingsStore* store, QWidget* owner);

    // The document's first second score window, one zoom step.
    void CBZoomInClick();
    void CBZoomOutClick();
    // The window docks into its document; this form closes.
    void Attach() { AttachCommand(); }
    // The document form's velocity commands of the same names.
    void SBIncVelocityClick();
    void SBDecVelocityClick();
    void SBAlignVelocityClick();

    // The hosted score window (nil before the document puts it in).
    TQVSplitWindow* Window() const { return dynamic_cast<TQVSplitWindow*>(Lane()); }

private:
    void OnEditor(void (TFFileEditor::*command)());
};

} // namespace qv
