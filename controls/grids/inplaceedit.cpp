/*
 * Turns mouse and key input on a line edit into drop-downs, value steps and button clicks, while
 * the cell's values are read and written only through the virtual hooks of the derived editor.
 * DropDown loads CurrentValue into the pick list or the picker and shows it; CloseUp reads the
 * choice back, hides the popup and passes the choice to an accept hook. Callbacks from the popups
 * lead into the same CloseUp and DropDownKey that the editor's own handlers use, so FDropped,
 * FTracking and FPressed describe one shared state. ChoosePicker has to run before SetButtonKind
 * asks for a picker button, because without a picker that kind becomes None.
 */
#include "controls/grids/inplaceedit.h"

#include "controls/common/beep.h"
#include "controls/grids/gridbase.h"
#include "controls/pickers/popuplistbox.h"
#include "controls/pickers/popupwindow.h"
#include "platform/graphics/canvas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>

namespace qv {

namespace {
// Greys of the button faces and edges; kShadow also colours the arrow of a list button that has no
// entries.
constexpr TQVColor kFace = 0xF0F0F0;
constexpr TQVColor kShadow = 0x808080;
constexpr TQVColor kDarkShadow = 0x404040;
} // namespace

int GridScrollBarWidth() {
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

// Each dot is a square of an eighth of the button's width, at least 1 pixel, with a gap of the
// same size between dots. A width of 17 gives side 2, so around cx = 10 the dots cover x 5-6, 9-10
// and 13-14.
void DrawEllipsisDots(TQVCanvas& canvas, int cx, int cy, int width) {
    const int side = width <= 7 ? 1 : width / 8;
    canvas.SetBrush(0x000000);
    for (int i = -1; i <= 1; ++i) {
        const int x = cx + i * 2 * side - side / 2;
        canvas.FillRect(x, cy - side / 2, x + side, cy - side / 2 + side);
    }
}

// The parent is the grid's viewport, so the editor's position is in viewport coordinates. Mouse
// tracking is needed because mouseMoveEvent follows the pointer for the cursor and hover state
// even with no button held.
TGridInplaceEdit::TGridInplaceEdit(TECGridBase* grid)
    : QLineEdit(grid->viewport()), FGrid(grid), FButtonWidth(GridScrollBarWidth()) {
    setFrame(false);
    setMouseTracking(true);
    hide();
}

// The callbacks capture this, and the derived part of the editor is already gone here. They are
// cleared first so that tearing down the list or the picker cannot lead back into CloseUp. The
// picker itself is freed afterwards by its unique_ptr.
TGridInplaceEdit::~TGridInplaceEdit() {
    StopRepeat();
    if (FPickList) {
        FPickList->OnClosed = nullptr;
        FPickList->OnMouseUp = nullptr;
        FPickList->OnKey = nullptr;
        FPickList->OnOutsidePress = nullptr;
        FPickList->OnOwnerMouse = nullptr;
        delete FPickList;
    }
    if (FPicker) {
        FPicker->OnChange = nullptr;
        FPicker->OnResult = nullptr;
    }
}

// In an editor 100 wide with a 17 wide button the strip covers x 83 to 99. Track has no strip: the
// whole editor counts as the button.
QRect TGridInplaceEdit::ButtonRect() const {
    switch (FKind) {
    case TInplaceButton::None:
        return {};
    case TInplaceButton::Track:
        return rect();
    default:
        return QRect(width() - FButtonWidth, 0, FButtonWidth, height());
    }
}

QWidget* TGridInplaceEdit::ActiveDropDown() const {
    if (FKind == TInplaceButton::List) return FPickList;
    if (FKind == TInplaceButton::Picker && FPicker) return FPicker->Popup();
    return nullptr;
}

bool TGridInplaceEdit::MarginForButton() const {
    return FKind != TInplaceButton::None;
}

// Asks the virtual MarginForButton, so a derived editor can reserve the strip even when no button
// is shown. It must run again whenever the button width or that answer changes.
void TGridInplaceEdit::UpdateMargins() {
    setTextMargins(0, 0, MarginForButton() ? FButtonWidth : 0, 0);
}

// A picker of the same kind is kept together with its callbacks. When CreateGridPicker returns
// none, FPicker stays empty and SetButtonKind later falls back to no button.
void TGridInplaceEdit::ChoosePicker(TGridPickerKind kind) {
    if (kind == TGridPickerKind::None) {
        if (FPicker && FDropped) CloseUp(false);
        FPicker.reset();
        return;
    }
    if (FPicker && FPicker->Kind() == kind) return;
    // Closing comes before the replacement, since CloseUp reads the value of the old picker and
    // hides its popup.
    if (FPicker && FDropped) CloseUp(false);
    FPicker = CreateGridPicker(kind, this);
    if (!FPicker) return;
    // Changes count only while dropped. DropDown sets the picker's value before it sets FDropped,
    // so loading the cell's value does not store it again.
    FPicker->OnChange = [this] {
        if (FDropped) PickerChanged();
    };
    // The pick ends with acceptance whatever its result.
    FPicker->OnResult = [this](bool) { CloseUp(true); };
}

// For a picker the hooks are set on each call, because ChoosePicker may just have made a new one
// whose popup has none. The list is made once, on first need, and keeps its hooks until the
// destructor.
void TGridInplaceEdit::SetButtonKind(TInplaceButton kind, int width) {
    if (kind == TInplaceButton::Picker && FPicker) {
        FKind = kind;
        FButtonWidth = width;
        HookDropDown();
    } else {
        if (kind == TInplaceButton::Picker) kind = TInplaceButton::None;
        if (kind == FKind && width == FButtonWidth) return;
        // The drop-down is closed while FKind still names it; after the change ActiveDropDown
        // would look for another popup and leave this one open.
        if (FDropped) CloseUp(false);
        FKind = kind;
        FButtonWidth = width;
        if (kind == TInplaceButton::List && !FPickList) {
            FPickList = new TPopupListbox(this);
            FPickList->hide();
            HookDropDown();
        }
    }
    UpdateMargins();
    update();
}

// The list and the picker popup offer callbacks of the same names, so one generic lambda serves
// both types.
void TGridInplaceEdit::HookDropDown() {
    auto hook = [this](auto* popup) {
        popup->OnKey = [this](QKeyEvent* event) { return DropDownKey(event); };
        popup->OnMouseUp = [this](bool inside) { CloseUp(inside); };
        // Answers true for a press that lands on the editor's own button; the position is global
        // and has to be mapped into the editor first.
        popup->OnOutsidePress = [this](QPoint global) {
            return ButtonRect().contains(mapFromGlobal(global));
        };
        popup->OnOwnerMouse = [this](QPoint global, bool released) { TrackIntoDropDown(global, released); };
        // Handles a popup that closes by itself. When CloseUp does the hiding it has cleared
        // FDropped already, so this does not run it a second time.
        popup->OnClosed = [this] {
            if (FDropped) CloseUp(false);
        };
    };
    if (FKind == TInplaceButton::List && FPickList) hook(FPickList);
    if (FKind == TInplaceButton::Picker && FPicker)
        if (TECPopupWindow* popup = FPicker->Popup()) hook(popup);
}

// Continues a button press whose mouse moves are reported by the popup. Until the pointer enters
// the drop-down, only the pressed look of the button follows it; a release before that ends the
// press without a pick.
void TGridInplaceEdit::TrackIntoDropDown(QPoint global, bool released) {
    if (released) {
        FTracking = false;
        FPressed = false;
        update();
        return;
    }
    const bool pressed = ButtonRect().contains(mapFromGlobal(global));
    if (pressed != FPressed) {
        FPressed = pressed;
        update();
    }
    QWidget* drop = ActiveDropDown();
    if (!FDropped || !drop || !drop->isVisible() || !drop->rect().contains(drop->mapFromGlobal(global)))
        return;
    // Pressed on the button and dragged into the drop-down: it takes the
    // press over, so that the release picks there.
    FTracking = false;
    FPressed = false;
    update();
    if (drop == FPickList) {
        FPickList->BeginTracking();
        // The entry under the pointer becomes current at once, without waiting for another move.
        // itemAt expects viewport coordinates, hence the mapping through the list's viewport.
        if (QListWidgetItem* entry = FPickList->itemAt(FPickList->viewport()->mapFromGlobal(global)))
            FPickList->setCurrentItem(entry);
    } else {
        static_cast<TECPopupWindow*>(drop)->BeginTracking();
    }
}

// Does nothing when already open, read-only or without a popup, so callers need not check.
void TGridInplaceEdit::DropDown() {
    if (FDropped || isReadOnly()) return;
    QWidget* drop = ActiveDropDown();
    if (!drop) return;
    if (FKind == TInplaceButton::List) {
        // Font, base colour, entries and width are taken anew on each opening, because the editor
        // moves between cells that may differ in all of them.
        FPickList->setFont(font());
        QPalette colours = FPickList->palette();
        colours.setColor(QPalette::Base, palette().color(QPalette::Base));
        FPickList->setPalette(colours);
        FPickList->SetItems(ListItems());
        FPickList->FitToItems(width());
        FPickList->SelectText(CurrentValue().toString());
        // Set before the popup is shown, so that a callback arriving during ShowUnder finds the
        // open state.
        FDropped = true;
        FPickList->ShowUnder(this);
    } else {
        // The value goes in while FDropped is still false, which makes the OnChange handler ignore
        // any change this raises.
        FPicker->SetValue(CurrentValue());
        FDropped = true;
        static_cast<TECPopupWindow*>(drop)->ShowUnder(this);
    }
    update();
    // With the focus here, keys arrive in keyPressEvent, which passes them on to the open
    // drop-down.
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
}

// Ends the drop-down, storing its choice only when accept is true. While the derived editor is
// storing a value (SetCommitting) the request is ignored, so a live change from a picker does not
// close its own popup.
void TGridInplaceEdit::CloseUp(bool accept) {
    if (!FDropped || FCommitting) return;
    // Stays a null string unless an entry is selected. The test further down is isNull and not
    // isEmpty, so that no selection is told apart from a blank entry.
    QString item;
    QVariant picked;
    const bool list = FKind == TInplaceButton::List && FPickList;
    if (list) {
        const int index = FPickList->SelectedIndex();
        if (index >= 0 && index < FPickList->count()) item = FPickList->item(index)->text();
    } else if (FPicker) {
        picked = FPicker->Value();
    }
    // Cleared before the popup is hidden: hiding can raise OnClosed, which would otherwise enter
    // CloseUp again and end the same drop-down twice.
    FDropped = false;
    if (QWidget* drop = ActiveDropDown()) drop->hide();
    FTracking = false;
    FPressed = false;
    update();
    // The accept hooks run only after the popup is hidden and the flags are reset, so they see a
    // closed editor. The choice was read before that.
    if (accept) {
        // A list closed with nothing selected keeps the value.
        if (list && !item.isNull())
            AcceptListItem(item);
        else if (!list && FPicker)
            AcceptPickerValue(picked);
    }
    AfterCloseUp();
}

// Serves both the editor's keys and the popup's OnKey; true means the key is used up. Alt+Up and
// Alt+Down open a closed drop-down and accept an open one. Enter and Escape are taken only while
// it is open, so on a closed one they still reach GridKey.
bool TGridInplaceEdit::DropDownKey(QKeyEvent* event) {
    const bool alt = event->modifiers() & Qt::AltModifier;
    const int key = event->key();
    if (alt && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (FDropped)
            CloseUp(true);
        else
            DropDown();
        return true;
    }
    if (!alt && FDropped && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        CloseUp(key != Qt::Key_Escape);
        return true;
    }
    return false;
}

// --- repeat ---------------------------------------------------------------------------

bool TGridInplaceEdit::RepeatActive() const {
    return FRepeatTimer != nullptr;
}

// Gives the first interval until the first tick and the repeat interval after it; 0 when no arrow
// is held.
int TGridInplaceEdit::RepeatInterval() const {
    return FRepeatTimer ? FRepeatTimer->interval() : 0;
}

// With intervals of 200 and 50 ms, the press steps at 0 ms, the tick at 200 ms only shortens the
// interval, and further steps come at about 250, 300 and 350 ms.
void TGridInplaceEdit::RepeatTick() {
    if (!FRepeatTimer) return;
    if (!FRepeating) {
        FRepeating = true;
        FRepeatTimer->setInterval(FNextInterval);
        return;
    }
    StepValue(FDirection == 0, true);
}

// Safe to call with no timer running. Resetting FRepeating makes the next press wait for the long
// first interval again.
void TGridInplaceEdit::StopRepeat() {
    delete FRepeatTimer;
    FRepeatTimer = nullptr;
    FRepeating = false;
}

// --- input ----------------------------------------------------------------------------

bool TGridInplaceEdit::GridKey(QKeyEvent* event) {
    // Alt combinations are left out because they belong to the button. The movement keys are
    // handed to the grid at once through sendEvent, and true keeps the line edit from seeing them
    // too.
    if (event->modifiers() & Qt::AltModifier) return false;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        QCoreApplication::sendEvent(FGrid, event);
        return true;
    default:
        return false;
    }
}

// The order decides who gets a key: the drop-down keys first, then an open drop-down, then the
// grid, then the character filter, and last the line edit.
void TGridInplaceEdit::keyPressEvent(QKeyEvent* event) {
    GuardEvent([&] {
        if (FKind == TInplaceButton::List || FKind == TInplaceButton::Picker) {
            if (DropDownKey(event)) return;
            if (FDropped) {
                // While a drop-down is open it gets each remaining key, so typing cannot change
                // the text beneath it.
                if (QWidget* drop = ActiveDropDown()) QCoreApplication::sendEvent(drop, event);
                return;
            }
        }
        if (GridKey(event)) return;
        const QString text = event->text();
        // Ctrl and Alt combinations can carry text as well, for example a control code for Ctrl+C;
        // they are commands and skip the character filter.
        const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        if (!text.isEmpty() && !shortcut) {
            const QChar c = text[0];
            // A choose-only cell refuses anything that carries text. In other cells codes below
            // 32, such as Backspace (8), pass without asking AcceptChar.
            if (ChooseOnly() || (c.unicode() >= 32 && !AcceptChar(c))) {
                ControlBeep();
                return;
            }
            if (!CanModify()) return;
        }
        // Catches the edits that the branch above misses: Delete may carry no text, and paste and
        // cut usually come with Ctrl.
        if (!CanModify() && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace ||
                             event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)))
            return;
        QLineEdit::keyPressEvent(event);
    });
}

QRect TGridInplaceEdit::PressArea() const {
    return FKind == TInplaceButton::None ? QRect() : ButtonRect();
}

void TGridInplaceEdit::mousePressEvent(QMouseEvent* event) {
    GuardEvent([&] {
        const QPoint point = event->position().toPoint();
        const bool onButton = PressArea().contains(point) && !isReadOnly();
        // A left press outside an open drop-down closes it without a pick. On the button the press
        // ends there, since going on would open the drop-down again at once.
        if (event->button() == Qt::LeftButton && FDropped) {
            CloseUp(false);
            if (onButton) return;
        }
        if (event->button() == Qt::LeftButton && onButton) {
            switch (FKind) {
            case TInplaceButton::List:
            case TInplaceButton::Picker:
                // The press stays live after the drop-down opens, so that dragging into the list
                // or picker can hand it over in TrackIntoDropDown.
                FTracking = true;
                FPressed = true;
                DropDown();
                update();
                return;
            case TInplaceButton::Ellipsis:
                // The press only arms the button; the click is raised on release, and sliding off
                // the button first cancels it.
                FTracking = true;
                FPressed = true;
                update();
                return;
            case TInplaceButton::UpDown: {
                const QRect button = ButtonRect();
                // The upper half steps up. At a height of 21 the rows 0 to 9 are up and 10 to 20
                // are down, the same split PaintButton draws.
                FDirection = point.y() < button.top() + button.height() / 2 ? 0 : 1;
                FTracking = true;
                FPressed = true;
                update();
                // The first step is made at once. A timer left from an earlier press is removed
                // before the new one replaces it.
                StepValue(FDirection == 0, false);
                StopRepeat();
                FRepeatTimer = new QTimer(this);
                FRepeatTimer->setInterval(FFirstInterval);
                QObject::connect(FRepeatTimer, &QTimer::timeout, this,
                                 [this] { GuardEvent([this] { RepeatTick(); }); });
                FRepeatTimer->start();
                return;
            }
            default:
                break;
            }
        }
        QLineEdit::mousePressEvent(event);
    });
}

void TGridInplaceEdit::mouseMoveEvent(QMouseEvent* event) {
    GuardEvent([&] {
        const QPoint point = event->position().toPoint();
        const bool over = PressArea().contains(point);
        setCursor(over ? Qt::ArrowCursor : Qt::IBeamCursor);
        // During a press only the pressed look follows the pointer. The direction stays the one
        // pressed, and the line edit gets no moves, so no text is selected.
        if (FTracking) {
            if (over != FPressed) {
                FPressed = over;
                update();
            }
            return;
        }
        if (FKind == TInplaceButton::UpDown && over) {
            const QRect button = ButtonRect();
            const int direction = point.y() < button.top() + button.height() / 2 ? 0 : 1;
            if (direction != FDirection) {
                FDirection = direction;
                update();
            }
        }
        if (over != FHover) {
            FHover = over;
            update();
        }
        QLineEdit::mouseMoveEvent(event);
    });
}

void TGridInplaceEdit::mouseReleaseEvent(QMouseEvent* event) {
    GuardEvent([&] {
        if (FTracking && event->button() == Qt::LeftButton) {
            // Worked out before the flags are cleared, because it needs the pressed state as it
            // was at the release.
            const bool clicked = FPressed && PressArea().contains(event->position().toPoint());
            FTracking = false;
            FPressed = false;
            StopRepeat();
            update();
            // Raised last, when the button is already up and nothing is tracked, because the
            // handler may run for long or move the focus.
            if (FKind == TInplaceButton::Ellipsis && clicked) EllipsisClicked();
            return;
        }
        QLineEdit::mouseReleaseEvent(event);
    });
}

void TGridInplaceEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    GuardEvent([&] {
        // Swallowed over the button, where the line edit would otherwise select a word.
        if (PressArea().contains(event->position().toPoint())) return;
        QLineEdit::mouseDoubleClickEvent(event);
    });
}

void TGridInplaceEdit::focusOutEvent(QFocusEvent* event) {
    GuardEvent([&] {
        // Opening a popup can itself take the focus, with the popup reason; closing on that would
        // end the drop-down as soon as it opens. Any other loss of focus closes it without a pick.
        if (event->reason() != Qt::PopupFocusReason) CloseUp(false);
        QLineEdit::focusOutEvent(event);
    });
}

void TGridInplaceEdit::enterEvent(QEnterEvent* event) {
    GuardEvent([&] { QLineEdit::enterEvent(event); });
}

void TGridInplaceEdit::leaveEvent(QEvent* event) {
    GuardEvent([&] {
        if (FHover) {
            FHover = false;
            update();
        }
        QLineEdit::leaveEvent(event);
    });
}

void TGridInplaceEdit::resizeEvent(QResizeEvent* event) {
    GuardEvent([&] {
        QLineEdit::resizeEvent(event);
        UpdateMargins();
    });
}

// --- painting -------------------------------------------------------------------------

void TGridInplaceEdit::paintEvent(QPaintEvent* event) {
    // Painting goes one of two ways. When PaintText accepts, the text and the button share one
    // bitmap that covers the whole editor; when it declines, that bitmap is dropped, the line edit
    // paints itself and the button is laid over it.
    GuardEvent([&] {
        // Kept at 1 or more so that the bitmap has a valid size even when the editor has none.
        const int w = std::max(1, width()), h = std::max(1, height());
        const QRect button = (isReadOnly() ? QRect() : ButtonRect());
        const bool paintsButton = !button.isEmpty() && FKind != TInplaceButton::Track;
        QRect textArea = rect();
        if (paintsButton) textArea.setRight(button.left() - 1);
        {
            TQVBitmapCanvas canvas(w, h);
            canvas.SetBrush(0xFFFFFF);
            canvas.FillRect(0, 0, w, h);
            if (PaintText(canvas, textArea)) {
                if (paintsButton) PaintButton(canvas, button);
                QPainter painter(this);
                painter.drawImage(0, 0, canvas.Image());
                return;
            }
        }
        QLineEdit::paintEvent(event);
        if (!paintsButton) return;
        TQVBitmapCanvas canvas(button.width(), button.height());
        // The bitmap holds just the button, so its rectangle starts at 0,0 here but at the strip's
        // left edge in the other path. PaintButton must therefore place everything relative to the
        // rectangle it gets.
        PaintButton(canvas, QRect(0, 0, button.width(), button.height()));
        QPainter painter(this);
        painter.drawImage(button.topLeft(), canvas.Image());
    });
}

namespace {

// Draws a button face, flat with a single outline when pressed, otherwise with light upper and
// left edges and dark lower and right ones. The + 1 is needed because QRect's right and bottom are
// inclusive. Antialiasing is switched off for sharp edges and left on at the end.
void RaisedEdge(TQVBitmapCanvas& canvas, const QRect& r, bool flat) {
    canvas.SetBrush(kFace);
    canvas.FillRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    canvas.SetAntialias(false);
    if (flat) {
        canvas.SetPen(kShadow);
        canvas.SetBrush(kFace, TQVBrushStyle::Clear);
        canvas.Rectangle(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    } else {
        canvas.SetPen(0xFFFFFF);
        canvas.Line(r.left(), r.top(), r.right(), r.top());
        canvas.Line(r.left(), r.top(), r.left(), r.bottom());
        canvas.SetPen(kDarkShadow);
        canvas.Line(r.left(), r.bottom(), r.right() + 1, r.bottom());
        canvas.Line(r.right(), r.top(), r.right(), r.bottom());
        canvas.SetPen(kShadow);
        canvas.Line(r.left() + 1, r.bottom() - 1, r.right(), r.bottom() - 1);
        canvas.Line(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    }
    canvas.SetAntialias(true);
}

// The arrow is 6 wide and 3 high around its centre: pointing down at (8, 10) its corners are (5,
// 8.5), (11, 8.5) and (8, 11.5).
void Triangle(TQVBitmapCanvas& canvas, double cx, double cy, bool up, TQVColor color) {
    canvas.SetAntialias(false);
    canvas.SetPen(color);
    canvas.SetBrush(color);
    if (up)
        canvas.Polygon({{cx - 3, cy + 1.5}, {cx + 3, cy + 1.5}, {cx, cy - 1.5}});
    else
        canvas.Polygon({{cx - 3, cy - 1.5}, {cx + 3, cy - 1.5}, {cx, cy + 1.5}});
    canvas.SetAntialias(true);
}

} // namespace

void TGridInplaceEdit::PaintPickerButton(TQVBitmapCanvas& canvas, const QRect& button) {
    RaisedEdge(canvas, button, FPressed);
    if (!FPicker) return;
    const QImage glyph = FPicker->Glyph();
    if (glyph.isNull()) return;
    // A glyph that fits inside the one-pixel border is centred and moves by 1 while pressed: 9 x
    // 10 in a 17 x 20 button lands at offset 4, 5. A larger one is scaled to the inner area,
    // without keeping its proportions.
    if (glyph.width() <= button.width() - 2 && glyph.height() <= button.height() - 2) {
        const int shift = FPressed ? 1 : 0;
        canvas.DrawImage(button.left() + (button.width() - glyph.width()) / 2 + shift,
                         button.top() + (button.height() - glyph.height()) / 2 + shift, glyph);
    } else {
        const QImage fitted = glyph.scaled(std::max(1, button.width() - 2), std::max(1, button.height() - 2));
        canvas.DrawImage(button.left() + 1, button.top() + 1, fitted);
    }
}

void TGridInplaceEdit::PaintButton(TQVBitmapCanvas& canvas, const QRect& b) {
    switch (FKind) {
    case TInplaceButton::Picker:
        PaintPickerButton(canvas, b);
        break;
    case TInplaceButton::List: {
        RaisedEdge(canvas, b, FPressed);
        // Asked at each paint, so the arrow turns grey as soon as the cell has no entries.
        const bool active = FPickList && !ListItems().isEmpty();
        const int shift = FPressed ? 1 : 0;
        Triangle(canvas, b.left() + b.width() / 2.0 + shift, b.top() + b.height() / 2.0 + shift, false,
                 active ? 0x000000 : kShadow);
        break;
    }
    case TInplaceButton::Ellipsis: {
        RaisedEdge(canvas, b, FPressed);
        const int shift = FPressed ? 1 : 0;
        DrawEllipsisDots(canvas, b.left() + b.width() / 2 - 1 + shift, b.top() + b.height() / 2 - 1 + shift, b.width());
        break;
    }
    case TInplaceButton::UpDown: {
        // With an odd height the lower half gets the extra row: 21 splits into 10 and 11. Only the
        // half named by FDirection is drawn pressed.
        const QRect upper(b.left(), b.top(), b.width(), b.height() / 2);
        const QRect lower(b.left(), b.top() + b.height() / 2, b.width(), b.height() - b.height() / 2);
        RaisedEdge(canvas, upper, FPressed && FDirection == 0);
        RaisedEdge(canvas, lower, FPressed && FDirection == 1);
        Triangle(canvas, upper.left() + upper.width() / 2.0, upper.top() + upper.height() / 2.0, true, 0);
        Triangle(canvas, lower.left() + lower.width() / 2.0, lower.top() + lower.height() / 2.0, false, 0);
        break;
    }
    default:
        break;
    }
}

} // namespace qv
