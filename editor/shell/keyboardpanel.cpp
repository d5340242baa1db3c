// The Keyboard tab's tool panel.
#include "editor/shell/keyboardpanel.h"

#include "controls/settings/hotkeys.h"
#include "editor/palettes/entrychoosers.h"
#include "editor/palettes/keyboardpalette.h"
#include "editor/shell/palettepanels.h"
#include "editor/shell/programmodule.h"

namespace qv {

TQVKeyboardPanel::TQVKeyboardPanel(TFProgramModule& owner)
    : TQVEntryToolPanel(owner, tlKeyboard, "FKeyboard", QSize(380, 160)) {
    setWindowTitle("Keyboard");
    FPalette = new TFKeyboard(*this, PClient);
    FPalette->OnOpenChooser = OpenKeyboardChooser;
    // Rotating changes the size the palette prefers, so the floating panel is fitted again
    // afterwards.
    SetPalette(FPalette, [this] {
        FPalette->Rotate();
        FitFloating(FPalette->PreferredSize());
    });
    // Keys reach the palette while it is the active tool.
    QPointer<TQVKeyboardPanel> self(this);
    // Handlers form a chain: the one installed before is kept and gets the keys this panel does
    // not take, so the panel made last is asked first.
    auto previous = owner.PaletteKeyDown;
    owner.PaletteKeyDown = [self, previous](int key, Qt::KeyboardModifiers modifiers) {
        // The handler stays with the owner after the panel is gone; self is then null and keys
        // pass on to the previous handler. A key taken here goes no further.
        if (self && self->FPalette && self->Owner().ToolOfSheet(self->Owner().GetActiveToolSheet()) == tlKeyboard) {
            self->Guard([&] { self->FPalette->FormKeyDown(QtKeyToVirtualKey(key, modifiers), modifiers); });
            return;
        }
        if (previous) previous(key, modifiers);
    };
}

void TQVKeyboardPanel::ArrangeButtons(bool) {
    // FPalette is null before the constructor sets it and once the palette is destroyed.
    if (!FPalette) return;
    FPalette->PlaceButtons();
    FitFloating(FPalette->PreferredSize());
}

void TQVKeyboardPanel::ApplyTool() {
    if (FPalette) FPalette->SelectTool();
}

TQVPaletteAccess* TQVKeyboardPanel::PaletteAccess() { return FPalette.data(); }

TQVToolPanel* MakeKeyboardPanel(TFProgramModule& owner) { return new TQVKeyboardPanel(owner); }

} // namespace qv
