// The drop-down pickers the grids' in-place editors open in number, date
// and time cells (a calculator, a calendar, a clock). The editors see a
// picker through this interface; CreateGridPicker makes the library's
// pickers, and a program or a test may put a factory of its own in place.
#pragma once

#include <QImage>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace qv {

class TECPopupWindow;

enum class TGridPickerKind : uint8_t { None, Calculator, Calendar, Time };

class TGridPicker {
public:
    virtual ~TGridPicker() = default;
    virtual TGridPickerKind Kind() const = 0;
    // The picture of the editor's button.
    virtual QImage Glyph() = 0;
    // The popup, made on the first call (its owner is the picker's owner).
    virtual TECPopupWindow* Popup() = 0;
    virtual QVariant Value() = 0;
    virtual void SetValue(const QVariant& value) = 0;

    // Raised by the picker: the picked value changed; the pick ended
    // (accepted or not).
    std::function<void()> OnChange;
    std::function<void(bool accept)> OnResult;
};

using TGridPickerFactory = std::function<std::unique_ptr<TGridPicker>(TGridPickerKind kind, QWidget* owner)>;

// A new picker of a kind for an editor (its owner); none for TGridPickerKind::None.
std::unique_ptr<TGridPicker> CreateGridPicker(TGridPickerKind kind, QWidget* owner);
// Replaces the library's pickers; an empty factory brings them back.
void SetGridPickerFactory(TGridPickerFactory factory);

} // namespace qv
