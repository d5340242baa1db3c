// The Modify palette's popups and the page-count dialog: the transpose
// popup, the beaming-style popup (also the shell's modal "Join notes
// style"), the measure-alignment popup and the number dialog (also the
// shell's "Add page break"). The popups report every change through
// FOnChanged and close when they lose the focus.
#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>

class QLabel;
class QSpinBox;

namespace qv {

class TQVTransports;
class TQVSettingsStore;

class TFHeightTranspose : public QWidget {
public:
    // The rows: the transposition catalog (nil: none).
    explicit TFHeightTranspose(const TQVTransports* catalog);
    void SetDirect(bool direct);
    void SetValue(int value);
    int GetValue() const;
    std::function<void(QWidget* sender, int value)> FOnChanged;
};

class TFBarUnion : public QDialog {
public:
    explicit TFBarUnion(QWidget* parent = nullptr);
    void SetDialogMode(bool dialog);
    bool GetActive() const;
    void SetActive(bool active);
    // 0 none, 1 all in one group, 2 by the time signature, n + 1: n groups.
    int GetStyle() const;
    void SetStyle(int style);
    void UpdateEnabled();
    bool FSuppressChange = false;
    std::function<void(QWidget* sender)> FOnChanged;
};

class TFAlignMeasure : public QDialog {
public:
    explicit TFAlignMeasure(QWidget* parent = nullptr);
    void SetDialogMode(bool dialog);
    bool GetActive() const;
    void SetActive(bool active);
    int GetStyle() const; // 0 evenly, 1 proportionally, 2 by position
    void SetStyle(int style);
    // Tenths of a millimetre.
    void SetAlignValue(float value);
    float FAlignValue = 0;
    int GetMeasureCount() const;
    void SetMeasureCount(int count);
    void UpdateEnabled();
    bool FSuppressChange = false;
    std::function<void(QWidget* sender)> FOnChanged;
};

class TFPageCount : public QDialog {
public:
    explicit TFPageCount(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFPageCount() override;
    QLabel* LCount = nullptr;
    QSpinBox* UDCount = nullptr;

private:
    TQVSettingsStore* FStore;
};

} // namespace qv
