// The Chords tab: the tool panel that holds the Chords palette (qv_chordforms)
// and is its host in the program: the active document, the edit lock, the
// settings, the tool area's shape, the active tool and the keys.
#pragma once

#include "editor/chords/forms/chordspalette.h"
#include "editor/document/palette.h"
#include "editor/shell/toolpanel.h"

#include <QPointer>

namespace qv {

class TQVChordsPanel : public TQVToolPanel, public TQVChordsHost, public TQVPaletteAccess {
public:
    explicit TQVChordsPanel(TFProgramModule& owner);
    ~TQVChordsPanel() override;

    TFChords& Palette() const { return *FPalette; }
    // The palette is gone with its client panel (a docked panel's sheet
    // may free it first).
    bool HasPalette() const { return !FPalette.isNull(); }

    // --- the tool panel ----------------------------------------------------------
    void ArrangeButtons(bool rescroll) override;
    void ApplyTool() override;
    void RefreshCursor() override;
    bool HasPointTool() const override { return true; }
    bool IsPointDown() const override;
    void PointClick() override;
    int GetLevel() const override;
    void SetLevel(int level) override;
    TQVPaletteAccess* PaletteAccess() override { return this; }
    // The main form's reset of all palettes.
    void ResetTool();

    // --- the host ----------------------------------------------------------------
    TFFileEditor* ActiveEditor() override;
    bool DocumentLocked() override;
    TQVSettingsStore& Store() override;
    TQVChordFolders ChordFolders() override;
    void MakeActiveTool() override;
    void StopPlayback() override;
    void ApplyInsertLevel() override;
    bool PlayPiano() override;
    void SetInsertItem(uint8_t kind, const std::function<void(TQVItem*)>& init) override;
    bool ToolsVertical() override;
    int PaletteMargin() override;
    bool Attached() override;
    void SetAttached(bool value) override;
    QSize MainClientSize() override;
    void ShowHelpTopic(const std::string& topic, const QRect& rect) override;
    void HelpTopicDone() override;

    // --- what the document forms read -----------------------------------------------
    TQVPaletteKind Kind() override { return TQVPaletteKind::pkChords; }
    bool Down(const std::string& name) override;
    bool Quick() override;
    void Click(const std::string& name) override;
    std::string Caption(const std::string& name) override;
    int ChordLevel() override;
    int InsertLevel() override { return GetLevel(); }
    void InsertChordAtCursor(TFFileEditor& editor) override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The floating window keeps the palette's natural size (no larger than
    // the main form).
    void FitFloating();
    // "Bounds" of the floating window.
    void StoreBounds();
    QPointer<TFChords> FPalette;
};

} // namespace qv
