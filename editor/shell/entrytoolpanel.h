// The tool panel of an entry palette that reaches the program through
// TQVEntryPaletteHost (the Keyboard tab and the Record MIDI panel): the
// host over the main form, the floating window's stored rectangle, the
// Attach and Rotate buttons in its corner, and the active tool on
// activation.
#pragma once

#include "editor/palettes/entrypalettehost.h"
#include "editor/shell/toolpanel.h"

#include <functional>
#include <string>

namespace qv {

class TECCharButton;

class TQVEntryToolPanel : public TQVToolPanel, public TQVEntryPaletteHost {
public:
    // Section: where "Bounds" is kept; DefaultSize: the window's size
    // without a stored rectangle.
    TQVEntryToolPanel(TFProgramModule& owner, TQVTool tool, const std::string& section, QSize defaultSize);

    // --- the host ------------------------------------------------------------------
    TFFileEditor* ActiveEditor() override;
    TQVSettingsStore& Store() override;
    TQVProgramSettings* Settings() override;
    bool DocumentProtected() override;
    void MakeActiveTool() override;
    void ClearActiveTool() override;
    bool Attached() override;
    void SetAttached(bool value) override;
    bool ToolsVertical() override;
    QSize MainClientSize() override;
    void ClearInsertCursor() override;
    void Stop() override;
    // The notes palette's drum styles and tuplet bracket option.
    const TQVDrumStyles* Drums() override;
    bool TupletBracket() override;
    void SetTupletBracket(bool value) override;

    // The palette's widget on PClient and its rotation.
    void SetPalette(QWidget* palette, std::function<void()> rotate);
    // The floating window takes the palette's size (within the main form).
    void FitFloating(QSize preferred);
    // The corner buttons (shown while floating).
    QWidget* PRotate = nullptr;
    TECCharButton* CBRotate = nullptr;
    TECCharButton* CBAttach = nullptr;

    // A handler's body with errors shown, never raised.
    void Guard(const std::function<void()>& body);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StoreBounds();
    void PlaceRotateButtons();
    std::string FSection;
    QWidget* FPalette = nullptr;
};

} // namespace qv
