// The Piano tab: the tool panel that holds the Piano palette (qv_palettes)
// and is its host in the program: the active document, the edit lock, the
// settings, the notes palette's shared options, the tool area's shape and
// the keys; it mirrors the notes playing on the palette's keyboard.
#pragma once

#include "editor/palettes/piano.h"
#include "editor/shell/toolpanel.h"

#include <QPointer>

namespace qv {

class TQVPianoPanel : public TQVToolPanel, public TQVPianoHost {
public:
    explicit TQVPianoPanel(TFProgramModule& owner);
    ~TQVPianoPanel() override;

    TFPiano& Palette() const { return *FPalette; }
    bool HasPalette() const { return !FPalette.isNull(); }
    // The tab is the active tool, or the floating window shows.
    bool PianoShown();

    // --- the tool panel
    void ArrangeButtons(bool rescroll) override;
    void ApplyTool() override;
    void RefreshCursor() override;
    // The tutorial's defaults.
    void ResetTool();
    // The piano's drum style while it is the active tool with its drum note
    // down; 255 otherwise.
    int DrumNote() const override;

    // --- the host
    TFFileEditor* ActiveEditor() override;
    bool DocumentLocked() override;
    TQVSettingsStore& Store() override;
    void MakeActiveTool() override;
    bool PlayPiano() override;
    void SetInsertCursor(const std::string& name) override;
    bool LoadCursor(const std::string& name, QCursor& cursor) override;
    bool ToolsVertical() override;
    bool Attached() override;
    void SetAttached(bool value) override;
    bool OwnInterface() override;
    QSize MainClientSize() override;
    bool NotesTreoleBracket(bool& value) override;
    void SetNotesTreoleBracket(bool value) override;
    bool NotesGraceOptions(TQVGraceOptions& options) override;
    void SetNotesGraceOptions(const TQVGraceOptions& options) override;
    const TQVDrumStyles* NotesDrums() override;
    int RegisterDrumStyle(TQVScore& score, int index) override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void StoreBounds();
    void FitFloating();
    QPointer<TFPiano> FPalette;
    bool FFitting = false;
};

} // namespace qv
