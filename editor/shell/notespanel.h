// The Notes tab: the tool panel that holds the notes palette (qv_palettes).
// The palette reaches the main form through the document host; the panel
// answers the main form's tool questions from it and sizes the floating
// window to the palette's content.
#pragma once

#include "editor/palettes/notes.h"
#include "editor/shell/toolpanel.h"

#include <QPointer>

namespace qv {



class TQVNotesPanel : public TQVToolPanel {
public:
    explicit TQVNotesPanel(TFProgramModule& owner);
    ~TQVNotesPanel() override;

    TFNotes& Palette() const { return *FPalette; }
    bool HasPalette() const { return !FPalette.isNull(); }

    void ArrangeButtons(bool rescroll) override;
    void ApplyTool() override;
    void RefreshCursor() override;
    bool HasPointTool() const override { return true; }
    bool IsPointDown() const override;
    void PointClick() override;
    int GetNoteDuration() const override;
    void SetNoteDuration(int duration) override;
    TQVPaletteAccess* PaletteAccess() override;
    // The tutorial's reset.
    void ResetModes();

protected:
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The floating window takes the palette's content size, no larger than
    // the main form.
    void FitFloating();
    void StoreBounds();
    QPointer<TFNotes> FPalette;
};

// The note-value hot keys ("NOTE" .. "NOTE128") and Escape on the notes
// palette, for the main form's key handler while the palette's own
// keyboard commands are not routed to it: a hot key presses its note button
// and enters a note at the cursor of the active document, moving on; Escape
// returns to point mode. True when the key was used.
bool NotesHotKeyDown(TFProgramModule& form, int key, Qt::KeyboardModifiers modifiers);

} // namespace qv
