// The volume and page-chooser popups of the document form, the track list
// and the viewer: TFVolumeBalance sets one 0..127 value of a track or clears
// it (-1), TFChoosePage shows a button per page and reports the one clicked.
// Both report through OnSelect, close by themselves and free themselves.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QSlider;

namespace qv {

class TECCharButton;
class TECCheckBox;
class TECScrollWinControl;

class TFVolumeBalance : public QWidget {
public:
    TFVolumeBalance();
    // A negative value: slider at 63, CBLock cleared; else the value, checked.
    void SetValue(int value);
    // The slider's position while CBLock is checked, else -1.
    int GetValue() const;
    std::function<void(QWidget* sender, int value)> OnSelect;
    TECCheckBox* CBLock = nullptr;
    QSlider* TBValue = nullptr;

    // Shown without waiting with its top-right corner at a screen point.
    void ShowAt(QPoint topRight);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Report();
    bool FSetting = false;
};

class TFChoosePage : public QWidget {
public:
    TFChoosePage();
    void SetPageIndex(int index);
    void SetPageCount(int count);
    int GetPageIndex() const { return FPageIndex; }
    int GetPageCount() const { return FPageCount; }
    std::function<void(QWidget* sender)> OnSelect;

    // The page buttons, by page index, on SBPages.
    const std::vector<TECCharButton*>& PageButtons() const { return FButtons; }
    TECScrollWinControl* SBPages = nullptr;
    // Places the popup under Control (PlacePopupForm) and shows it.
    void ShowUnder(QWidget* control);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    int FPageIndex = 0;
    int FPageCount = 0;

private:
    void BuildPageButtons();
    void PageClick(int index);
    std::vector<TECCharButton*> FButtons;
    QWidget* FSheet = nullptr;
};

} // namespace qv
