// The typed one-line edit of the dialogs: a value type that decides which
// characters may be typed and how the text converts to a value; a button at
// the right edge (a drop-down list, a read-only drop-down list, an ellipsis);
// a drop-down picker chosen by the value type (a calculator for numbers, a
// calendar for dates, a time picker for times); a flat look with hover
// colours; and OnChangeData when an edit ends with a changed text.
#pragma once

#include "controls/pickers/overeditor.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

namespace qv {

class TPopupListbox;

enum TEditorType { etInteger, etReal, etCurrency, etString, etDate, etTime };
enum TEditorStyle { esEdit, esDropDown, esDropDownList, esEllipsis };

class TECEditor : public QLineEdit {
public:
    explicit TECEditor(QWidget* parent = nullptr);
    ~TECEditor() override;

    TEditorType EditType() const { return FEditType; }
    // A new type sets the text: today's date, the current time, "0" for the
    // numbers; a string keeps it. The button follows.
    void SetEditType(TEditorType type);
    TEditorStyle EditStyle() const { return FEditStyle; }
    void SetEditStyle(TEditorStyle style);
    // The entries of the drop-down list (copied).
    QStringList DropDownList() const { return FDropDownList; }
    void SetDropDownList(const QStringList& list) { FDropDownList = list; }
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int width);
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    bool BlackBorder() const { return FBlackBorder; }
    void SetBlackBorder(bool value);
    uint32_t BorderColor() const { return FBorderColor; }
    void SetBorderColor(uint32_t color);

    // The text converted by the type: int, QString, QDate, QTime or double.
    // Text that does not convert fails with EQVError.
    QVariant GetValue() const;
    // Shows a value (a date as a date text); the text shown becomes the
    // unchanged text.
    void SetValue(const QVariant& value);
    QString UnchangedText() const { return FUnchangedText; }

    void DropDown();
    void CloseUp(bool accept);
    bool DroppedDown() const { return FDroppedDown; }
    // The list (null until a list style needs it), the picker (null for
    // strings and list styles) and the popup that drops down.
    TPopupListbox* List() const { return FList.get(); }
    TECOverEditor* Picker() const { return FPicker; }
    QWidget* CurrentPopup() const;
    // The button's rectangle; empty when there is none (esEdit without
    // picker, or read-only).
    QRect ButtonRect() const;
    bool HasButton() const;
    bool Pressed() const { return FPressed; }
    bool Hot() const { return FHot; }

    // The key and character handling; true when the key was taken. The
    // popup offers its keys here first.
    bool OwnerKey(QKeyEvent* event);

    std::function<void()> OnChangeData;
    std::function<void()> OnEditButtonClick;
    // Replaces the character filter when set.
    std::function<bool(QObject* sender, QChar key)> OnValidChar;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    TEditorType FEditType = etInteger;
    TEditorStyle FEditStyle = esEdit;
    QStringList FDropDownList;
    int FButtonWidth;
    bool FFlat = false;
    bool FBlackBorder = false;
    uint32_t FBorderColor = 0x808080;
    std::unique_ptr<TPopupListbox> FList;
    TECOverEditor* FPicker = nullptr;   // a child of the editor
    bool FDroppedDown = false;
    bool FTracking = false;
    bool FPressed = false;
    bool FHot = false;
    bool FMouseInside = false;
    bool FFocused = false;
    bool FReadingPicker = false;
    QString FUnchangedText;

    void UpdateButtonLayout();
    void SetEditRect();
    bool ValidChar(QChar c) const;
    bool CanModify() const { return !isReadOnly(); }
    // A press on the editor tracked while the popup holds the mouse.
    void TrackMouse(QPoint global, bool released);
    bool OnButton(QPoint global) const;
    void PickerChanged();
    void PaintButton(QPainter& painter);
    void PaintListText(QPainter& painter);
    void WirePopup(QWidget* popup);
    void Beep() const;
};

} // namespace qv
