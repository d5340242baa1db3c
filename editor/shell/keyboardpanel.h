// The Keyboard tab: the tool panel over the computer-keyboard palette
// (qv_palettes), its host in the program.
#pragma once

#include "editor/shell/entrytoolpanel.h"

#include <QPointer>

namespace qv {

class TFKeyboard;

class TQVKeyboardPanel : public TQVEntryToolPanel {
public:
    explicit TQVKeyboardPanel(TFProgramModule& owner);

    TFKeyboard& Palette() const { return *FPalette; }

    void ArrangeButtons(bool rescroll) override;
    // The palette became the active tool.
    void ApplyTool() override;
    TQVPaletteAccess* PaletteAccess() override;

private:
    QPointer<TFKeyboard> FPalette;
};

} // namespace qv
