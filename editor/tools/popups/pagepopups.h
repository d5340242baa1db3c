// The volume and page-chooser popups of the document form, the track list
// and the viewer: TFVolumeBalance sets one 0..127 value of a track or clears
// it (-1), TFChoosePage shows a button per page and reports the one clicked.
// Both report through OnSelect, close by themselves and free themselves.
#pragma once

#include <QWidget>

#include <functional>

class QSlider;

namespace qv {

class TECCheckBox;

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
};

class TFChoosePage : public QWidget {
public:
    TFChoosePage();
    void SetPageIndex(int index);
    void SetPageCount(int count);
    int GetPageIndex() const { return FPageIndex; }
    int GetPageCount() const { return FPageCount; }
    std::function<void(QWidget* sender)> OnSelect;

protected:
    int FPageIndex = 0;
    int FPageCount = 0;
};

} // namespace qv
