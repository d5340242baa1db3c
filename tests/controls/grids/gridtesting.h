// Input and helpers for the grid tests: keys and clicks sent to a widget as
// the application delivers them, and a picker that stands in for the
// library's pickers.
#pragma once

#include "controls/grids/gridpicker.h"
#include "controls/pickers/popupwindow.h"
#include "tests/controls/keyinput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QString>
#include <QWidget>

namespace gridtest {

using qvtest::Key;
using qvtest::Type;

inline void Mouse(QWidget* target, QEvent::Type type, QPoint local,
                  Qt::MouseButtons buttons = Qt::LeftButton) {
    const QPointF p(local);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, p, p, QPointF(target->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void Press(QWidget* target, QPoint local) {
    Mouse(target, QEvent::MouseButtonPress, local);
}
inline void Release(QWidget* target, QPoint local) {
    Mouse(target, QEvent::MouseButtonRelease, local, Qt::NoButton);
}
inline void Click(QWidget* target, QPoint local) {
    Press(target, local);
    Release(target, local);
}

// A popup holding one value, with a glyph the size of the library's.
class TFakePopup : public qv::TECPopupWindow {
public:
    using TECPopupWindow::TECPopupWindow;
    QVariant GetValue() const override { return Value; }
    void SetValue(const QVariant& value) override { Value = value; }
    QVariant Value;
};

class TFakePicker : public qv::TGridPicker {
public:
    TFakePicker(qv::TGridPickerKind kind, QWidget* owner) : FKind(kind), FOwner(owner) {}
    ~TFakePicker() override { delete FPopup; }
    qv::TGridPickerKind Kind() const override { return FKind; }
    QImage Glyph() override {
        QImage glyph(14, 12, QImage::Format_ARGB32);
        glyph.fill(Qt::transparent);
        QPainter painter(&glyph);
        painter.setPen(Qt::black);
        painter.drawRect(1, 1, 11, 9);
        painter.drawLine(4, 4, 9, 4);
        painter.drawLine(4, 7, 9, 7);
        return glyph;
    }
    qv::TECPopupWindow* Popup() override {
        if (!FPopup) {
            FPopup = new TFakePopup(FOwner);
            FPopup->resize(120, 90);
            FPopup->OnResult = [this](qv::TECPopupWindow*, bool accept) {
                if (OnResult) OnResult(accept);
            };
        }
        return FPopup;
    }
    QVariant Value() override { return FPopup ? FPopup->Value : QVariant(); }
    void SetValue(const QVariant& value) override {
        if (FPopup) FPopup->Value = value;
    }
    // What a user's pick does: the value changes and the owner hears of it.
    void Pick(const QVariant& value) {
        FPopup->Value = value;
        if (OnChange) OnChange();
    }
    TFakePopup* Shown() const { return FPopup; }

private:
    qv::TGridPickerKind FKind;
    QWidget* FOwner;
    TFakePopup* FPopup = nullptr;
};

// Installs fake pickers for the life of the object; the last one made is kept.
struct TFakePickers {
    TFakePicker* Last = nullptr;
    TFakePickers() {
        qv::SetGridPickerFactory([this](qv::TGridPickerKind kind, QWidget* owner) {
            auto picker = std::make_unique<TFakePicker>(kind, owner);
            Last = picker.get();
            return picker;
        });
    }
    ~TFakePickers() { qv::SetGridPickerFactory(nullptr); }
};

} // namespace gridtest
