// The drop-down settings of rehearsal marks (`TFRehearsalMark`) and of
// measure numbering (`TFNumber`), opened from the symbols palette's
// buttons. The opener fills the controls under `Filling`, then every click
// on a group or the check box reports at once through `OnSettingChange`.
// Each closes on Esc and when it loses activation, frees itself on close
// and keeps its place.
#pragma once

#include <QWidget>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;

namespace qv {

class TQVSettingsStore;

class TQVSettingPopup : public QWidget {
public:
    // The popup floats over the caller's window; without a store it keeps
    // no place.
    TQVSettingPopup(QWidget* caller, const char* formName, TQVSettingsStore* store);
    ~TQVSettingPopup() override;

    // Places the popup at a control and shows it, not modal.
    void ShowAt(QWidget* control);

    // Set while the opener fills the controls: no change is reported.
    bool Filling = false;
    std::function<void(QWidget* sender)> OnSettingChange;

protected:
    // A group of radio buttons named `name` with these captions, its clicks
    // reported.
    QButtonGroup* AddRadioGroup(const char* name, const QString& caption, const QStringList& items);
    QCheckBox* AddCheck(const char* name, const QString& caption);
    // Ends the layout: the language, the skin, the stored place.
    void Finish();
    static int Checked(const QButtonGroup* group);
    static void Check(QButtonGroup* group, int index);

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void Changed();
    const char* FFormName;
    TQVSettingsStore* FStore;
    bool FMoving = false;
};

class TFRehearsalMark : public TQVSettingPopup {
public:
    explicit TFRehearsalMark(QWidget* caller, TQVSettingsStore* store = nullptr);
    // 0 auto, 1 custom.
    int GetNumeration() const { return Checked(RGNumeration); }
    void SetNumeration(int value) { Check(RGNumeration, value); }
    // 0 letters, 1 digits.
    int GetKind() const { return Checked(RGKind); }
    void SetKind(int value) { Check(RGKind, value); }
    // 0 none, 1 rectangle, 2 circle.
    int GetBorder() const { return Checked(RGBorder); }
    void SetBorder(int value) { Check(RGBorder, value); }
    int GetBorderWidth() const { return 1; }
    void SetBorderWidth(int) {}

    QButtonGroup* RGNumeration = nullptr;
    QButtonGroup* RGKind = nullptr;
    QButtonGroup* RGBorder = nullptr;
};

class TFNumber : public TQVSettingPopup {
public:
    explicit TFNumber(QWidget* caller, TQVSettingsStore* store = nullptr);
    // 0 each measure, 1 first of system, 2 first of page, 3 each tenth,
    // 4 each system.
    int GetPlacement() const { return Checked(RGPlacement); }
    void SetPlacement(int value) { Check(RGPlacement, value); }
    int GetBorder() const { return Checked(RGBorder); }
    void SetBorder(int value) { Check(RGBorder, value); }
    bool GetGroup() const;
    void SetGroup(bool value);

    QButtonGroup* RGPlacement = nullptr;
    QButtonGroup* RGBorder = nullptr;
    QCheckBox* CBGroup = nullptr;
};

} // namespace qv
