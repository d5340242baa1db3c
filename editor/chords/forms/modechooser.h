// The small popup under the Chords palette's mode button that chooses how
// the palette writes chords: as chord symbols (text), as notes, or as the
// names of chord frames.
#pragma once

#include "controls/pickers/popupwindow.h"

#include <functional>

class QScrollArea;

namespace qv {

class TECCharButton;

class TFChooseChordMode : public TECPopupWindow {
public:
    explicit TFChooseChordMode(QWidget* ownerControl);

    // 0 text (CBDefChordAddition), 1 notes (CBChordAddition), 2 frame
    // (CBFrameAddition): the pressed button's.
    int GetMode() const;
    void SetMode(int mode);
    QVariant GetValue() const override { return GetMode(); }
    void SetValue(const QVariant& value) override { SetMode(value.toInt()); }

    // Shows the popup under the control (placed as the program's popups are).
    void Popup(QWidget* control);
    // Reports the pressed mode and closes.
    void Choose();

    QScrollArea* SBModes = nullptr;
    TECCharButton* CBDefChordAddition = nullptr;
    TECCharButton* CBChordAddition = nullptr;
    TECCharButton* CBFrameAddition = nullptr;

    // The choice (the palette switches to it).
    std::function<void(int mode)> OnModeChosen;
    // Shown: the help bubble's topic beside the popup's rectangle; hidden:
    // the bubble goes back to the main form's topics.
    std::function<void(const QRect& rect)> OnHelp;
    std::function<void()> OnHelpDone;

protected:
    void PopupKey(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TECCharButton* ModeButton(int mode) const;
};

} // namespace qv
