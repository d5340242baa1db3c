#include "controls/grids/gridpicker.h"

namespace qv {

namespace {
TGridPickerFactory& Factory() {
    static TGridPickerFactory factory;
    return factory;
}

// The library's pickers. Until the calculator, calendar and time pickers are
// linked here, number, date and time cells open no picker.
std::unique_ptr<TGridPicker> LibraryPicker(TGridPickerKind) { return nullptr; }
} // namespace

std::unique_ptr<TGridPicker> CreateGridPicker(TGridPickerKind kind) {
    if (kind == TGridPickerKind::None) return nullptr;
    if (Factory()) return Factory()(kind);
    return LibraryPicker(kind);
}

void SetGridPickerFactory(TGridPickerFactory factory) { Factory() = std::move(factory); }

} // namespace qv
