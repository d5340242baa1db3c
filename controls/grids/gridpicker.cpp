/*
 * Supplies the drop-down pickers for grid editors, either from an installed factory or by wrapping
 * the library's own calculator, calendar and time editors. CreateGridPicker looks at the shared
 * factory on each call, so replacing it affects later pickers and not those already made.
 */
#include "controls/grids/gridpicker.h"

#include "controls/pickers/calculator.h"
#include "controls/pickers/calendar.h"
#include "controls/pickers/timepicker.h"

namespace qv {

namespace {
TGridPickerFactory& Factory() {
    // Built on first use, so it is ready even if a static initializer elsewhere calls
    // SetGridPickerFactory.
    static TGridPickerFactory factory;
    return factory;
}

// The library's calculator, calendar and time pickers seen as grid pickers.
class TLibraryPicker : public TGridPicker {
public:
    TLibraryPicker(TGridPickerKind kind, std::unique_ptr<TECOverEditor> picker)
        : FKind(kind), FPicker(std::move(picker)) {
        // The callbacks look up OnChange and OnResult when they fire, so handlers may be assigned
        // after construction. Capturing this is sound because FPicker belongs to this object and
        // is destroyed before the inherited handlers.
        FPicker->SetOnChange([this] {
            if (OnChange) OnChange();
        });
        FPicker->SetOnResult([this](QObject*, int result) {
            if (OnResult) OnResult(result == mrOk);
        });
    }
    TGridPickerKind Kind() const override { return FKind; }
    QImage Glyph() override { return FPicker->GetGlyph(); }
    TECPopupWindow* Popup() override { return FPicker->GetPopup(); }
    QVariant Value() override { return FPicker->GetValue(); }
    void SetValue(const QVariant& value) override { FPicker->SetValue(value); }

private:
    TGridPickerKind FKind;
    std::unique_ptr<TECOverEditor> FPicker;
};

std::unique_ptr<TGridPicker> LibraryPicker(TGridPickerKind kind, QWidget* owner) {
    std::unique_ptr<TECOverEditor> picker;
    switch (kind) {
    case TGridPickerKind::Calculator:
        picker = std::make_unique<TECOverCalculator>(owner);
        break;
    case TGridPickerKind::Calendar:
        picker = std::make_unique<TECOverCalendar>(owner);
        break;
    case TGridPickerKind::Time:
        picker = std::make_unique<TECOverTime>(owner);
        break;
    default:
        return nullptr;
    }
    return std::make_unique<TLibraryPicker>(kind, std::move(picker));
}
} // namespace

std::unique_ptr<TGridPicker> CreateGridPicker(TGridPickerKind kind, QWidget* owner) {
    // Checked before the factory, which is therefore never asked for None. What a factory returns,
    // null included, goes to the caller unchanged.
    if (kind == TGridPickerKind::None) return nullptr;
    if (Factory()) return Factory()(kind, owner);
    return LibraryPicker(kind, owner);
}

void SetGridPickerFactory(TGridPickerFactory factory) {
    Factory() = std::move(factory);
}

} // namespace qv
