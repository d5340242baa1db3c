// The Modify tab: the tool panel that holds the Modify palette (qv_tools)
// on its tab or in its floating window, answers the palette's questions
// over the main form and lets the main form refresh its toggles.
#pragma once

#include "editor/shell/toolpanel.h"
#include "editor/tools/modify.h"

#include <QPointer>

namespace qv {

class TQVModifyPanel : public TQVToolPanel, public TQVModifyHost {
public:
    explicit TQVModifyPanel(TFProgramModule& owner);
    ~TQVModifyPanel() override;

    TFModify& Palette() const { return *FPalette; }
    bool HasPalette() const { return !FPalette.isNull(); }

    void ArrangeButtons(bool rescroll) override;
    void UpdateButtons() override;

    // --- the palette's host ----------------------------------------------------------
    TFFileEditor* ActiveEditor() override;
    TQVSettingsStore* Store() override;
    TQVProgramSettings* Settings() override;
    const TQVTransports* Transports() override;
    bool DocumentProtected() override;
    bool Attached() override;
    void SetAttached(bool attached) override;
    bool ToolsVertical() override;
    bool OwnInterface() override;
    void MakeActiveTool() override;
    void KeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    // The floating window takes the palette's size, no larger than the main
    // form's client area.
    void FitFloating() override;
    void PopupClosed() override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StoreBounds();
    QPointer<TFModify> FPalette;
};

} // namespace qv
