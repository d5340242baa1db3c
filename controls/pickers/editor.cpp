/*
 * Runs a line edit that can carry a button at its right end, opening either a list or a picker for
 * dates, times or numbers. Edit style and edit type decide which popup exists; UpdateButtonLayout
 * builds it and wires its hooks back into the editor, so keys and mouse moves caught by the popup
 * go through the same OwnerKey and TrackMouse as the editor's own. DropDown hands the text to the
 * popup and CloseUp brings the choice back, with FDroppedDown telling both, and the key and mouse
 * handlers, which state holds. FUnchangedText is the last text set or reported, and losing focus
 * reports a text that differs from it.
 */
#include "controls/pickers/editor.h"

#include "controls/common/beep.h"
#include "controls/pickers/calculator.h"
#include "controls/pickers/calendar.h"
#include "controls/pickers/popuplistbox.h"
#include "controls/pickers/timepicker.h"
#include "platform/base/exception.h"
#include "platform/graphics/canvas.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTime>

namespace qv {

namespace {

// The first character of a format that is no letter or blank: its separator.
QString SeparatorOf(const QString& format) {
    // Quotes are passed over too, because they only enclose literal text in a format: d' de
    // 'MMMM/yyyy gives "/". Without a separator the result is empty and adds nothing to the
    // characters ValidChar accepts.
    for (QChar c : format)
        if (!c.isLetter() && c != ' ' && c != '\'') return QString(c);
    return QString();
}

} // namespace

// The scroll bar's width is only the starting button width; UpdateButtonLayout replaces it when it
// creates a picker.
TECEditor::TECEditor(QWidget* parent)
    : QLineEdit(parent), FButtonWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)) {
    // Without tracking, moves arrive only while a mouse button is held, and mouseMoveEvent could
    // not notice the pointer hovering over the button.
    setMouseTracking(true);
    UpdateButtonLayout();
}

// The QPointer guards in the hooks do not help here: they are still set while the members are
// being destroyed, so OnClosed has to be cleared by hand.
TECEditor::~TECEditor() {
    // The popups must not call back into a half-destroyed editor.
    if (FList) FList->OnClosed = nullptr;
    if (FPicker && FPicker->Popup()) FPicker->Popup()->OnClosed = nullptr;
}

void TECEditor::Beep() const { ControlBeep(); }

// --- properties -----------------------------------------------------------------------

void TECEditor::SetEditType(TEditorType type) {
    // Setting the same type again must not reach the switch below, which would overwrite the
    // user's text.
    if (type == FEditType) return;
    FEditType = type;
    const QLocale locale;
    switch (type) {
    case etDate:
        setText(locale.toString(QDate::currentDate(), PickerDateFormat(locale)));
        break;
    case etTime:
        setText(locale.toString(QTime::currentTime(), PickerTimeFormat(locale)));
        break;
    case etString:
        break;
    default:
        // The number types start from a text that GetValue can convert; an empty one would make it
        // throw.
        setText("0");
        break;
    }
    UpdateButtonLayout();
}

void TECEditor::SetEditStyle(TEditorStyle style) {
    if (style == FEditStyle) return;
    // CloseUp finds the open popup through FEditStyle, so it has to run before the style changes;
    // afterwards it would look at the wrong popup and leave the open one showing.
    if (FDroppedDown) CloseUp(false);
    FEditStyle = style;
    UpdateButtonLayout();
}

// A width set here lasts until UpdateButtonLayout creates another picker, which takes the width
// from its glyph.
void TECEditor::SetButtonWidth(int width) {
    if (width == FButtonWidth) return;
    FButtonWidth = width;
    UpdateButtonLayout();
}

void TECEditor::SetFlat(bool value) {
    if (value == FFlat) return;
    FFlat = value;
    update();
}

void TECEditor::SetBlackBorder(bool value) {
    if (value == FBlackBorder) return;
    FBlackBorder = value;
    update();
}

void TECEditor::SetBorderColor(uint32_t color) {
    if (color == FBorderColor) return;
    FBorderColor = color;
    update();
}

// The list styles use the list whatever the edit type is; other styles use the picker's popup.
// Null means there is nothing to drop down, as for an ellipsis button on a string.
QWidget* TECEditor::CurrentPopup() const {
    if (FEditStyle == esDropDown || FEditStyle == esDropDownList) return FList.get();
    return FPicker ? FPicker->Popup() : nullptr;
}

// A plain edit has a button as well once its type brings a picker; only esEdit without a picker
// has none.
bool TECEditor::HasButton() const { return FEditStyle != esEdit || FPicker != nullptr; }

// Empty when there is no button or the edit is read only, which also makes OnButton false
// everywhere and PaintButton draw nothing.
QRect TECEditor::ButtonRect() const {
    if (!HasButton() || isReadOnly()) return QRect();
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    const QRect client = rect().adjusted(frame, frame, -frame, -frame);
    // QRect::right() is the last column inside, hence the + 1. In a 100 pixel wide edit with frame
    // 2 and button width 17, right() is 97 and the button covers columns 81 to 97.
    return QRect(client.right() + 1 - FButtonWidth, client.top(), FButtonWidth, client.height());
}

// --- button and picker ------------------------------------------------------------------

template <class TPopup> static void WireHooks(TPopup* popup, TECEditor* editor,
                                              const std::function<void(QPoint, bool)>& track,
                                              const std::function<bool(QPoint)>& onButton) {
    // One template serves the list and the picker popup, which offer hooks of the same names. Each
    // hook tests the guard before it calls the editor, since track and onButton hold a bare
    // pointer to it.
    QPointer<TECEditor> guard(editor);
    popup->OnKey = [guard](QKeyEvent* e) { return guard && guard->OwnerKey(e); };
    popup->OnMouseUp = [guard](bool inside) {
        if (guard) guard->CloseUp(inside);
    };
    popup->OnOwnerMouse = [guard, track](QPoint p, bool released) {
        if (guard) track(p, released);
    };
    popup->OnOutsidePress = [guard, onButton](QPoint p) { return guard && onButton(p); };
    // For a popup that closes by itself: FDroppedDown is then still true and the editor follows
    // without accepting. When CloseUp does the hiding it has cleared the flag already, so this
    // does not call it a second time.
    popup->OnClosed = [guard] {
        if (guard && guard->DroppedDown()) guard->CloseUp(false);
    };
}

// TrackMouse and OnButton are passed as functions made inside the class, so the free template
// needs no access to them. A popup of neither type gets no hooks.
void TECEditor::WirePopup(QWidget* popup) {
    auto track = [this](QPoint p, bool released) { TrackMouse(p, released); };
    auto onButton = [this](QPoint p) { return OnButton(p); };
    if (auto* list = dynamic_cast<TPopupListbox*>(popup)) WireHooks(list, this, track, onButton);
    else if (auto* window = dynamic_cast<TECPopupWindow*>(popup)) WireHooks(window, this, track, onButton);
}

// Can be called at any time: it creates only what the current style and type lack. The list, once
// made, is kept when the style changes away from it, while the picker is deleted as soon as it no
// longer suits.
void TECEditor::UpdateButtonLayout() {
    if (FEditStyle == esDropDown || FEditStyle == esDropDownList) {
        if (!FList) {
            FList = std::make_unique<TPopupListbox>(this);
            WirePopup(FList.get());
        }
        // FPicker must be null in the list styles, because CloseUp takes a set FPicker to mean
        // that the choice came from a picker.
        delete FPicker;
        FPicker = nullptr;
    } else {
        const bool wantDate = FEditType == etDate, wantTime = FEditType == etTime;
        const bool wantCalc = FEditType == etInteger || FEditType == etReal || FEditType == etCurrency;
        // A picker that still suits the type is kept: going from etInteger to etReal keeps the
        // calculator, going on to etDate replaces it with a calendar. For etString nothing fits
        // and no picker is made.
        const bool fits = FPicker && ((wantDate && dynamic_cast<TECOverCalendar*>(FPicker)) ||
                                      (wantTime && dynamic_cast<TECOverTime*>(FPicker)) ||
                                      (wantCalc && dynamic_cast<TECOverCalculator*>(FPicker)));
        if (!fits) {
            delete FPicker;
            FPicker = nullptr;
            if (wantDate) FPicker = new TECOverCalendar(this);
            else if (wantTime) FPicker = new TECOverTime(this);
            else if (wantCalc) FPicker = new TECOverCalculator(this);
            if (FPicker) {
                // Leaves 3 pixels on either side of the glyph: one 16 pixels wide gives a button
                // of 22.
                FButtonWidth = FPicker->GetGlyph().width() + 6;
                FPicker->SetOnChange([this] { PickerChanged(); });
                FPicker->SetOnResult([this](QObject*, int) { CloseUp(true); });
                WirePopup(FPicker->GetPopup());
            }
        }
    }
    // Has to follow the choice above, since both HasButton and FButtonWidth may have changed.
    SetEditRect();
    update();
}

void TECEditor::SetEditRect() {
    // Keeps text and caret clear of the button with a gap of 2 pixels: a button 17 wide reserves
    // 19 on the right.
    setTextMargins(0, 0, HasButton() ? FButtonWidth + 2 : 0, 0);
}

// Copies the picker's value into the edit while the popup is still open. OnChangeData is not
// called here; that is left to CloseUp or to the loss of focus.
void TECEditor::PickerChanged() {
    if (!FPicker) return;
    // While this is set CloseUp returns at once, so whatever setText sets off cannot close the
    // popup halfway through the copy.
    FReadingPicker = true;
    setText(FPicker->GetText());
    FReadingPicker = false;
}

// --- drop-down ----------------------------------------------------------------------------

void TECEditor::DropDown() {
    if (FDroppedDown) return;
    QWidget* popup = CurrentPopup();
    if (!popup) return;
    if (popup == FList.get()) {
        // An empty list is not opened and FDroppedDown stays false, so the keys keep going to the
        // edit.
        if (FDropDownList.isEmpty()) return;
        QPalette pal = FList->palette();
        pal.setColor(QPalette::Base, palette().color(QPalette::Base));
        FList->setPalette(pal);
        FList->setFont(font());
        FList->SetItems(FDropDownList);
        FList->FitToItems(width());
        FList->SelectText(text());
        FList->ShowUnder(this);
    } else {
        // The picker takes over the edit's text before it is shown, so it opens on the current
        // value.
        FPicker->SetText(text());
        static_cast<TECPopupWindow*>(popup)->ShowUnder(this);
    }
    FDroppedDown = true;
    update();
}

// The order matters: the choice is read while the popup is still open, the flag is cleared, the
// popup is hidden, and only then is the text changed and reported. Does nothing when already
// closed, so callers need not check.
void TECEditor::CloseUp(bool accept) {
    if (!FDroppedDown || FReadingPicker) return;
    QWidget* popup = CurrentPopup();
    QString picked;
    bool havePicked = false;
    if (popup && popup == FList.get()) {
        const int index = FList->SelectedIndex();
        if (index >= 0) {
            picked = FList->item(index)->text();
            havePicked = true;
        }
    } else if (FPicker) {
        picked = FPicker->GetText();
        havePicked = true;
    }
    // Cleared before hide(), because hiding can call OnClosed, which would come back here if
    // DroppedDown() were still true.
    FDroppedDown = false;
    if (popup) popup->hide();
    update();
    if (!accept || !havePicked) return;
    QPointer<TECEditor> guard(this);
    if (FPicker) {
        if (picked != text()) {
            setText(picked);
            // Updated before the handler runs: if the handler takes the focus away, by opening a
            // dialog for instance, focusOutEvent finds no difference and does not report the same
            // change again.
            FUnchangedText = text();
            if (OnChangeData) OnChangeData();
        } else if (dynamic_cast<TECOverCalculator*>(FPicker)) {
            // The calculator's result is reported even when the edit already shows it, as it does
            // once PickerChanged has copied it. With the other pickers an equal text is left to
            // focusOutEvent, which compares it with FUnchangedText.
            FUnchangedText = text();
            if (OnChangeData) OnChangeData();
        }
    } else if (CanModify()) {
        // A choice from the list is reported even if it equals the old text.
        setText(picked);
        FUnchangedText = text();
        if (OnChangeData) OnChangeData();
    }
}

// --- values -------------------------------------------------------------------------------

QVariant TECEditor::GetValue() const {
    const QLocale locale;
    // Surrounding blanks are dropped for the conversions, while the string type returns the text
    // untouched. A text that cannot be converted, an empty one included, throws EQVError for the
    // number, date and time types.
    const QString t = text().trimmed();
    bool ok = false;
    switch (FEditType) {
    case etInteger: {
        // Unlike the reals below, this does not follow the locale: digits with group separators
        // fail, and so does a number beyond the range of int.
        const int value = t.toInt(&ok);
        if (!ok) throw EQVError("'" + text().toStdString() + "' is not a valid integer value");
        return value;
    }
    case etReal:
    case etCurrency: {
        // Read with the locale's decimal sign, so "1,5" is 1.5 under a German locale.
        const double value = locale.toDouble(t, &ok);
        if (!ok) throw EQVError("'" + text().toStdString() + "' is not a valid floating point value");
        return value;
    }
    case etDate: {
        const QDate date = ReadPickerDate(t, locale);
        if (!date.isValid()) throw EQVError("'" + text().toStdString() + "' is not a valid date");
        return date;
    }
    case etTime: {
        const QTime time = ReadPickerTime(t, locale);
        if (!time.isValid()) throw EQVError("'" + text().toStdString() + "' is not a valid time");
        return time;
    }
    default:
        return text();
    }
}

void TECEditor::SetValue(const QVariant& value) {
    const QLocale locale;
    QString t;
    // The variant's own type picks the format, not the edit type. Only a QDateTime asks FEditType,
    // to decide which half of it to show.
    switch (value.typeId()) {
    case QMetaType::QDate:
        t = locale.toString(value.toDate(), PickerDateFormat(locale));
        break;
    case QMetaType::QDateTime:
        t = FEditType == etTime ? locale.toString(value.toDateTime().time(), PickerTimeFormat(locale))
                                : locale.toString(value.toDateTime().date(), PickerDateFormat(locale));
        break;
    case QMetaType::QTime:
        t = locale.toString(value.toTime(), PickerTimeFormat(locale));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        t = FormatGeneral(value.toDouble(), 15, locale);
        break;
    default:
        // Integers and strings come here, and a null variant, which empties the edit.
        t = value.toString();
        break;
    }
    setText(t);
    // A value set by the program counts as unchanged, so losing focus does not report it. text()
    // is read back because a maximum length or a mask can alter what was set.
    FUnchangedText = text();
}

// --- keys ---------------------------------------------------------------------------------

bool TECEditor::ValidChar(QChar c) const {
    // A handler replaces the built-in sets entirely, for the string type too.
    if (OnValidChar) return OnValidChar(const_cast<TECEditor*>(this), c);
    const QLocale locale;
    // Characters are judged one at a time, so "1--2" can be typed; whether the whole text is a
    // value shows only in GetValue.
    QString accepted = "+-0123456789";
    switch (FEditType) {
    case etInteger:
        break;
    case etReal:
    case etCurrency:
        accepted += locale.decimalPoint();
        break;
    case etDate:
        // Replaces the set instead of adding to it: with dd.MM.yyyy digits and "." pass, while
        // signs are refused.
        accepted = "0123456789" + SeparatorOf(PickerDateFormat(locale));
        break;
    case etTime:
        accepted = "0123456789" + SeparatorOf(PickerTimeFormat(locale));
        break;
    default:
        return true;
    }
    return accepted.contains(c);
}

// Handles the keys that work the button and the popup, and returns true when the key is used up.
// It is reached from keyPressEvent and, through OnKey, from the popup, so a key acts the same
// wherever it arrives.
bool TECEditor::OwnerKey(QKeyEvent* event) {
    if (!HasButton()) return false;
    const bool alt = event->modifiers() & Qt::AltModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if ((enter || key == Qt::Key_Escape) && !alt && FDroppedDown) {
        // Enter accepts the choice, Escape drops it.
        CloseUp(enter);
        return true;
    }
    if (alt && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (FEditStyle == esEllipsis) {
            if (OnEditButtonClick) OnEditButtonClick();
        } else if (FEditStyle == esDropDown || FEditStyle == esDropDownList) {
            if (FDroppedDown) CloseUp(true);
            else DropDown();
        }
        return true;
    }
    if (ctrl && enter && FEditStyle == esEllipsis) {
        if (OnEditButtonClick) OnEditButtonClick();
        return true;
    }
    return false;
}

void TECEditor::keyPressEvent(QKeyEvent* event) {
    // Handlers set by the program may throw, and Qt does not allow exceptions to pass through its
    // event loop, so they end here.
    try {
        if (OwnerKey(event)) return;
        if (FDroppedDown) {
            // The popup holds the keys while it is shown.
            if (QWidget* popup = CurrentPopup()) QApplication::sendEvent(popup, event);
            return;
        }
        const QString typed = event->text();
        const int key = event->key();
        if (FEditStyle == esDropDownList) {
            // The value comes only from the list.
            if (!typed.isEmpty() || key == Qt::Key_Backspace || key == Qt::Key_Delete) {
                Beep();
                return;
            }
            QLineEdit::keyPressEvent(event);
            return;
        }
        const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        // Codes below 32 are control characters such as Backspace and must pass unchecked. Ctrl
        // and Alt combinations are commands, not input.
        if (!typed.isEmpty() && typed.at(0).unicode() >= 32 && !command) {
            for (QChar c : typed)
                if (!ValidChar(c)) {
                    Beep();
                    return;
                }
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !command) {
            // Enter switches between two states. With "12" and no selection everything gets
            // selected; pressed again, the selection covers both characters and the caret goes to
            // the end. An empty text counts as fully selected.
            if (selectionStart() <= 0 && selectedText().size() == text().size() && (hasSelectedText() || text().isEmpty()))
                end(false);
            else
                selectAll();
            return;
        }
        // The event stays accepted, as with Enter above, so a parent such as a dialog does not get
        // the key.
        if (key == Qt::Key_Escape && !command) return;
        QLineEdit::keyPressEvent(event);
        update();
    } catch (...) {
    }
}

// --- mouse --------------------------------------------------------------------------------

bool TECEditor::OnButton(QPoint global) const { return ButtonRect().contains(mapFromGlobal(global)); }

// Follows a press that began on the button, from the editor's own mouse events or from the popup's
// OnOwnerMouse. The button looks pressed only while the pointer is over it, and a release counts
// as a click only if it still was at the last move.
void TECEditor::TrackMouse(QPoint global, bool released) {
    if (!released) {
        const bool pressed = OnButton(global);
        if (pressed != FPressed) {
            FPressed = pressed;
            update();
        }
        QWidget* popup = CurrentPopup();
        if (FDroppedDown && popup && popup->isVisible() && popup->rect().contains(popup->mapFromGlobal(global))) {
            // Pressed on the button and dragged into the popup: the popup
            // takes the press over.
            FTracking = false;
            // The button comes up here, so a later release in the popup does not also count as a
            // click on the button.
            FPressed = false;
            update();
            if (popup == FList.get()) {
                FList->BeginTracking();
                if (QListWidgetItem* entry = FList->itemAt(FList->viewport()->mapFromGlobal(global)))
                    FList->setCurrentItem(entry);
            } else {
                static_cast<TECPopupWindow*>(popup)->BeginTracking();
            }
        }
        return;
    }
    FTracking = false;
    const bool wasPressed = FPressed;
    // The state is reset before the handler runs, so the button is not left pressed while the
    // handler shows a window of its own.
    FPressed = false;
    update();
    if (wasPressed && OnEditButtonClick) OnEditButtonClick();
}

void TECEditor::mousePressEvent(QMouseEvent* event) {
    try {
        const QPoint global = event->globalPosition().toPoint();
        if (event->button() == Qt::LeftButton && HasButton() && !isReadOnly()) {
            if (FDroppedDown) {
                // The press ends here; going on would open the popup again when it hits the
                // button.
                CloseUp(false);
                return;
            }
            if (OnButton(global)) {
                FTracking = true;
                FPressed = true;
                update();
                // A click handler takes the place of the drop-down and is called on release by
                // TrackMouse; an ellipsis button does not drop down either.
                if (FEditStyle != esEllipsis && CurrentPopup() && !OnEditButtonClick) DropDown();
                return;
            }
        }
        QLineEdit::mousePressEvent(event);
    } catch (...) {
    }
}

void TECEditor::mouseMoveEvent(QMouseEvent* event) {
    try {
        const QPoint global = event->globalPosition().toPoint();
        // While the button is held, moves are kept from QLineEdit, which would select text.
        if (FTracking) {
            TrackMouse(global, false);
            return;
        }
        const bool hot = OnButton(global);
        if (hot != FHot) {
            FHot = hot;
            setCursor(hot ? Qt::ArrowCursor : Qt::IBeamCursor);
            update();
        }
        QLineEdit::mouseMoveEvent(event);
    } catch (...) {
    }
}

void TECEditor::mouseReleaseEvent(QMouseEvent* event) {
    try {
        if (event->button() == Qt::LeftButton && (FTracking || FPressed)) {
            TrackMouse(event->globalPosition().toPoint(), true);
            return;
        }
        QLineEdit::mouseReleaseEvent(event);
    } catch (...) {
    }
}

void TECEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    // Otherwise a fast second click on the button would select a word in the edit.
    if (OnButton(event->globalPosition().toPoint())) return;
    QLineEdit::mouseDoubleClickEvent(event);
}

void TECEditor::enterEvent(QEnterEvent* event) {
    QLineEdit::enterEvent(event);
    // The inside state is needed only for the flat look, whose button changes its colours under
    // the pointer.
    if (FFlat && isEnabled() && !FMouseInside) {
        FMouseInside = true;
        update();
    }
}

void TECEditor::leaveEvent(QEvent* event) {
    QLineEdit::leaveEvent(event);
    if (FMouseInside || FHot) {
        FMouseInside = false;
        FHot = false;
        update();
    }
}

// --- focus --------------------------------------------------------------------------------

void TECEditor::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    FFocused = true;
    update();
}

void TECEditor::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The editor's own popup takes the keys while it is shown.
    if (event->reason() == Qt::PopupFocusReason) return;
    try {
        FFocused = false;
        update();
        // Leaving the edit closes the popup without taking its current choice.
        CloseUp(false);
        if (text() != FUnchangedText) {
            // Reported once: the text is now the unchanged one.
            FUnchangedText = text();
            if (OnChangeData) OnChangeData();
        }
    } catch (...) {
    }
}

bool TECEditor::event(QEvent* event) {
    // Both changes decide whether the button is drawn at all, so the edit has to be repainted.
    if (event->type() == QEvent::ReadOnlyChange || event->type() == QEvent::EnabledChange) update();
    return QLineEdit::event(event);
}

void TECEditor::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    SetEditRect();
}

// --- painting -----------------------------------------------------------------------------

void TECEditor::PaintListText(QPainter& painter) {
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
    // The text field, left of the button inside the frame.
    const int frameWidth = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    // Ends where ButtonRect begins: width 100, frame 2 and button 17 give 79 columns, 2 to 80,
    // with the button from 81.
    const QRect field(frameWidth, frameWidth, width() - 2 * frameWidth - FButtonWidth, height() - 2 * frameWidth);
    QColor ink = palette().color(QPalette::Text);
    // The closed list shows its text like a selected entry while it has the focus. With the list
    // open the highlight is left out here.
    if (FFocused && !FDroppedDown && isEnabled()) {
        painter.fillRect(field, palette().color(QPalette::Highlight));
        ink = palette().color(QPalette::HighlightedText);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = field;
        focus.backgroundColor = palette().color(QPalette::Highlight);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    painter.setPen(ink);
    painter.setFont(font());
    Qt::Alignment align = alignment() & Qt::AlignHorizontal_Mask;
    QRect textRect = field;
    // Right-aligned text keeps 3 pixels from the button, left-aligned text 2 from the frame;
    // centred text needs no gap.
    if (align & Qt::AlignRight) textRect.adjust(0, 0, -3, 0);
    else if (!(align & Qt::AlignHCenter)) textRect.adjust(2, 0, 0, 0);
    painter.drawText(textRect, static_cast<int>(align | Qt::AlignVCenter), text());
}

void TECEditor::PaintButton(QPainter& painter) {
    QRect br = ButtonRect();
    if (br.isEmpty() || !isEnabled()) return;
    // The flat button is drawn one pixel smaller on each side.
    if (FFlat) br.adjust(1, 1, -1, -1);
    if (br.width() <= 0 || br.height() <= 0) return;
    const int w = br.width(), h = br.height();
    // The button is drawn into its own picture and copied over the edit.
    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    picture.fill(palette().color(FFlat ? QPalette::Base : QPalette::Button));
    if (!FFlat) {
        QPainter p(&picture);
        if (FEditStyle == esDropDown || FEditStyle == esDropDownList) {
            QStyleOptionButton option;
            option.initFrom(this);
            option.rect = QRect(0, 0, w, h);
            option.state |= FPressed ? QStyle::State_Sunken : QStyle::State_Raised;
            style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &p, this);
            // The arrow takes the middle half of the button: 17 by 18 gives a square of 9 at (4,
            // 4).
            option.rect = QRect(w / 4, h / 4, w - w / 2, h - h / 2);
            if (FPressed) option.rect.translate(1, 1);
            style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &p, this);
        } else {
            // A raised edge, flat while pressed.
            QStyleOptionButton option;
            option.initFrom(this);
            option.rect = QRect(0, 0, w, h);
            option.state |= FPressed ? QStyle::State_Sunken : QStyle::State_Raised;
            style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &p, this);
        }
    }
    // The style's drawing becomes the background of a second canvas, on which border and symbol
    // are drawn without smoothing to keep small shapes sharp.
    TQVBitmapCanvas canvas(w, h);
    canvas.SetAntialias(false);
    canvas.DrawImage(0, 0, picture);
    const bool hovered = FMouseInside && FHot && !FPressed;
    if (FFlat && FBlackBorder) {
        if (hovered || FPressed) {
            canvas.SetPen(0xC56743);
            canvas.SetBrush(FPressed ? 0xB59284 : 0xD6BEB5);
        } else {
            canvas.SetPen(FBorderColor);
            canvas.SetBrush(0, TQVBrushStyle::Clear);
        }
        canvas.RoundRect(0, 0, w, h, 4, 4);
    }
    // The symbol moves one pixel right and down while pressed.
    const int shift = FPressed ? 1 : 0;
    if (FFlat && FEditStyle == esDropDownList) {
        auto triangle = [&](int dx, TQVColor color) {
            canvas.SetPen(color);
            canvas.SetBrush(color);
            // With w = 17 the corners are (6, 7), (10, 7) and (8, 10), a small triangle pointing
            // down; dx moves it diagonally for the shadow.
            canvas.Polygon({{6.0 + dx, 7.0 + dx}, {w - 7.0 + dx, 7.0 + dx}, {(w - 1) / 2.0 + dx, 10.0 + dx}});
        };
        if (hovered) {
            const QColor shadow = palette().color(QPalette::Dark);
            // The canvas colour has red in its lowest byte: red 0x11, green 0x22, blue 0x33 become
            // 0x332211.
            triangle(1, static_cast<TQVColor>(shadow.red() | (shadow.green() << 8) | (shadow.blue() << 16)));
        }
        triangle(0, clBlack);
    } else if (FEditStyle == esEllipsis) {
        // Three square dots, two sides apart from centre to centre. With w = 17 and no shift, side
        // is 2 and the left edges lie at 3, 7 and 11. Below 8 pixels w / 8 would be 0, so the side
        // is held at 1.
        const int side = w < 8 ? 1 : w / 8;
        const int cx = w / 2 + shift, cy = h / 2 + shift;
        canvas.SetBrush(clBlack);
        for (int dx : {-2 * side, 0, 2 * side})
            canvas.FillRect(cx + dx - side / 2, cy - side / 2, cx + dx - side / 2 + side, cy - side / 2 + side);
    } else if (FPicker) {
        const QImage glyph = FPicker->GetGlyph();
        // A glyph that fits is centred; a larger one is scaled to leave a one pixel margin, with
        // at least 1 by 1 so that the scaled image is never empty.
        if (glyph.width() <= w && glyph.height() <= h)
            canvas.DrawImage((w - glyph.width()) / 2 + shift, (h - glyph.height()) / 2 + shift, glyph);
        else
            canvas.DrawImage(1, 1, glyph.scaled(std::max(w - 2, 1), std::max(h - 2, 1)));
    }
    painter.drawImage(br.topLeft(), canvas.Image());
}

void TECEditor::paintEvent(QPaintEvent* event) {
    try {
        const bool drawButton = isEnabled() && !isReadOnly() && HasButton();
        // This style paints the whole edit itself, as QLineEdit would show a caret and its own
        // selection. Disabled or read only it falls through to the normal painting, without a
        // button.
        if (FEditStyle == esDropDownList && drawButton) {
            QPainter painter(this);
            PaintListText(painter);
            PaintButton(painter);
            return;
        }
        QLineEdit::paintEvent(event);
        // The button comes after the base painting, which would otherwise cover it.
        if (drawButton) {
            QPainter painter(this);
            PaintButton(painter);
        }
    } catch (...) {
    }
}

} // namespace qv
