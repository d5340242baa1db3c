// The popup behind the Chords palette's "Guitar kind" drop-down: the guitars
// of the guitar catalogue by name, and four display-style buttons. The
// program keeps no guitar catalogue, so the list is empty; the palette
// stores the index it reports.
#pragma once

#include "controls/pickers/popupwindow.h"

#include <functional>
#include <string>
#include <vector>

class QListWidget;

namespace qv {

class TECCharButton;

class TFGuitarName : public TECPopupWindow {
public:
    // The names of the catalogue's guitars, in order (none).
    explicit TFGuitarName(QWidget* ownerControl, const std::vector<std::string>& guitars = {});

    // The list's selected index, -1 for none.
    int GetGuitarIndex() const;
    void SetGuitarIndex(int index);
    // 1 right-top, 2 left-bottom, 3 right-bottom, else 0.
    int GetDisplayStyle() const;
    // The style buttons show exactly for 0; above 0 the list takes their
    // place and the popup is 60 pixels narrower.
    void HideStyleButtons(int value);
    // False hides the style buttons (the popup 56 pixels narrower); true
    // changes nothing.
    void ShowStyleButtons(bool value);
    QVariant GetValue() const override { return GetGuitarIndex(); }
    void SetValue(const QVariant& value) override { SetGuitarIndex(value.toInt()); }

    void Popup(QWidget* control);
    // Reports the selection and closes (a click in the list or on a style
    // button).
    void Select();

    QListWidget* LBList = nullptr;
    TECCharButton* CBLeftTop = nullptr;
    TECCharButton* CBRightTop = nullptr;
    TECCharButton* CBLeftBottom = nullptr;
    TECCharButton* CBRightBottom = nullptr;

    std::function<void(int index, int style)> OnSelect;

protected:
    void hideEvent(QHideEvent* event) override;
    void PopupKey(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetStyleButtonsVisible(bool visible);
};

} // namespace qv
