#include "controls/grids/gridpicker.h"

namespace qv {

namespace {
TGridPickerFactory& Factory() {
    static TGridPickerFactory factory;
    return factory;
}

// The library's pickers. Until the calculator, calendar and time pickers are
// linked here, number, date and time cells open no picker.
std::unique_ptr<TGridPicker> LibraryPicker(TGridPickerKind, QWidget*) { return nullptr; }
} // namespace

std::unique_ptr<TGridPicker> CreateGridPicker(TGridPickerKind kind, QWidget* owner) {
    if (kind == TGridPickerKind::None) return nullptr;
    if (Factory()) return Factory()(kind, owner);
    return LibraryPicker(kind, owner);
}

void SetGridPickerFactory(TGridPickerFactory factory) { Factory() = std::move(factory); }

} // namespace qv
