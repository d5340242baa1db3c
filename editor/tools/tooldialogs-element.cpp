// The small element dialogs, barre and harmonics as entry dialogs.
#include "editor/tools/tooldialogs.h"

namespace qv {

std::optional<int> TQVToolDialogs::PauseCount(const std::string& label, int minimum, int position) { return TQVEntryDialogs::PauseCount(label, minimum, position); }

std::optional<TQVToneAnswer> TQVToolDialogs::ToneForm(int modify) { return TQVEntryDialogs::ToneForm(modify); }

std::optional<int> TQVToolDialogs::BluseProperties() { return TQVEntryDialogs::BluseProperties(); }

std::optional<int> TQVToolDialogs::BendProperties(int variant) { return TQVEntryDialogs::BendProperties(variant); }

std::optional<TQVPartCompositionAnswer> TQVToolDialogs::PartComposition() { return TQVEntryDialogs::PartComposition(); }

std::optional<TQVClefValues> TQVToolDialogs::ClefProperties(const TQVClefValues& values) { return TQVEntryDialogs::ClefProperties(values); }

std::optional<TQVKeyValues> TQVToolDialogs::ToneEditProperties(const TQVKeyValues& values) { return TQVEntryDialogs::ToneEditProperties(values); }

std::optional<TQVRepeatValues> TQVToolDialogs::RepeatProperties(const TQVRepeatValues& values) { return TQVEntryDialogs::RepeatProperties(values); }

std::optional<TQVVoltaValues> TQVToolDialogs::VoltaProperties(const TQVVoltaValues& values) { return TQVEntryDialogs::VoltaProperties(values); }

std::optional<TQVAccoladeValues> TQVToolDialogs::AccoladeProperties(const TQVAccoladeValues& values) { return TQVEntryDialogs::AccoladeProperties(values); }

std::optional<TQVPageNumberValues> TQVToolDialogs::PageNumberProperties(const TQVPageNumberValues& values) { return TQVEntryDialogs::PageNumberProperties(values); }

std::optional<TQVTupletValues> TQVToolDialogs::TupletProperties(const TQVTupletValues& values) { return TQVEntryDialogs::TupletProperties(values); }

std::optional<TQVBarreAnswer> TQVToolDialogs::BarreProperties() { return TQVEntryDialogs::BarreProperties(); }

std::optional<TQVFlajoletAnswer> TQVToolDialogs::FlajoletProperties() { return TQVEntryDialogs::FlajoletProperties(); }

std::optional<TQVBarreValues> TQVToolDialogs::BarreItemProperties(const TQVBarreValues& values) { return TQVEntryDialogs::BarreItemProperties(values); }

std::optional<TQVHarmonicValues> TQVToolDialogs::HarmonicProperties(const TQVHarmonicValues& values) { return TQVEntryDialogs::HarmonicProperties(values); }

} // namespace qv
