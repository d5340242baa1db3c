// The in-place editor both grids show over their current cell: a line edit
// with a button area on its right edge. The button drops a pick list or a
// picker down, raises the grid's edit-button event (ellipsis), or steps the
// value with auto-repeat (arrows). Each grid derives its editor and says
// what the cell holds, what a pick stores and how a step reads the text.
#pragma once

#include "controls/grids/gridpicker.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>

#include <memory>

class QTimer;

namespace qv {

class TQVCanvas;

class TECGridBase;
class TECPopupWindow;
class TPopupListbox;
class TQVBitmapCanvas;

enum class TInplaceButton : uint8_t {
    None,     // no button
    Picker,   // opens the cell's picker
    Ellipsis, // raises the edit-button event
    List,     // drops the pick list down
    UpDown,   // two arrows
    Track,    // the whole editor is the button area
};

class TGridInplaceEdit : public QLineEdit {
public:
    explicit TGridInplaceEdit(TECGridBase* grid);
    ~TGridInplaceEdit() override;

    TECGridBase* Grid() const { return FGrid; }
    TInplaceButton ButtonKind() const { return FKind; }
    int ButtonWidth() const { return FButtonWidth; }
    // The button area in the editor's coordinates (empty without one).
    QRect ButtonRect() const;

    TGridPicker* Picker() const { return FPicker.get(); }
    bool PickerInUse() const { return FPicker != nullptr; }
    TPopupListbox* PickList() const { return FPickList; }
    // The list or the picker's popup the button drops down; nil for none.
    QWidget* ActiveDropDown() const;
    bool Dropped() const { return FDropped; }
    bool Tracking() const { return FTracking; }
    bool Pressed() const { return FPressed; }
    // 0 up, 1 down.
    int Direction() const { return FDirection; }

    void DropDown();
    void CloseUp(bool accept);

    // The auto-repeat of a held arrow: the timer runs while an arrow is
    // held; its first tick only moves to the repeat interval, each later
    // one steps.
    bool RepeatActive() const;
    int RepeatInterval() const;
    void RepeatTick();

protected:
    // --- what the grid's editor says
    // The kind and width of the button for the current cell, and the
    // picker it needs (for TInplaceButton::Picker cells).
    virtual QStringList ListItems() = 0;
    // The current value as the list and the picker see it.
    virtual QVariant CurrentValue() = 0;
    virtual void AcceptListItem(const QString& text) = 0;
    virtual void AcceptPickerValue(const QVariant& value) = 0;
    // The picker changed its value while dropped.
    virtual void PickerChanged() = 0;
    // One step of the arrows; repeat is false for the first step.
    virtual void StepValue(bool up, bool repeat) = 0;
    virtual void EllipsisClicked() = 0;
    // A character typed (code 32 or more): false refuses it with a beep.
    virtual bool AcceptChar(QChar c) = 0;
    // Whether the text may be changed by keys (Delete, Backspace, paste).
    virtual bool ChooseOnly() const { return false; }
    virtual bool CanModify() const { return true; }
    // The text area reserves the button strip.
    virtual bool MarginForButton() const;
    // Paints the text area itself; true when it did (the line edit then
    // paints no text).
    virtual bool PaintText(TQVBitmapCanvas&, const QRect&) { return false; }
    virtual void PaintButton(TQVBitmapCanvas& canvas, const QRect& button);
    // A list or picker close-up ended (accepted or not).
    virtual void AfterCloseUp() {}
    // Whether a key-down is the editor's own or goes to the grid (moves).
    virtual bool GridKey(QKeyEvent* event);

    void SetButtonKind(TInplaceButton kind, int width);
    // Keeps a picker of the kind or makes one; None frees it.
    void ChoosePicker(TGridPickerKind kind);
    void SetRepeatIntervals(int first, int next) {
        FFirstInterval = first;
        FNextInterval = next;
    }
    void UpdateMargins();
    // Draws the picker's glyph in a raised button.
    void PaintPickerButton(TQVBitmapCanvas& canvas, const QRect& button);
    // Hides the caret (choose-only cells paint their text themselves).
    bool Committing() const { return FCommitting; }
    void SetCommitting(bool on) { FCommitting = on; }
    bool Hover() const { return FHover; }

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TECGridBase* FGrid;
    int FButtonWidth;
    TPopupListbox* FPickList = nullptr;
    std::unique_ptr<TGridPicker> FPicker;
    TInplaceButton FKind = TInplaceButton::None;
    bool FDropped = false;
    bool FTracking = false;
    bool FPressed = false;
    bool FCommitting = false;
    bool FHover = false;
    int FDirection = 0;
    QTimer* FRepeatTimer = nullptr;
    bool FRepeating = false;
    int FFirstInterval = 200;
    int FNextInterval = 50;

    void StopRepeat();
    // A press on the button moving on while the drop-down has the mouse.
    void TrackIntoDropDown(QPoint global, bool released);
    void HookDropDown();
    bool DropDownKey(QKeyEvent* event);
    QRect PressArea() const;
};

// The system's vertical scroll-bar width, the button width of plain cells.
int GridScrollBarWidth();

// The three dots of an ellipsis button of width `width`, centred on (cx, cy).
void DrawEllipsisDots(TQVCanvas& canvas, int cx, int cy, int width);

} // namespace qv
