// Time signature, link, tempo, grace-note and numbering dialogs as entry dialogs.
#include "editor/tools/tooldialogs.h"

namespace qv {

std::optional<TQVSizeAnswer> TQVToolDialogs::SizeProperties(const TQVSizeAnswer& initial) { return TQVEntryDialogs::SizeProperties(initial); }

std::optional<TQVLinkValues> TQVToolDialogs::LinkProperties(const TQVLinkValues& values) { return TQVEntryDialogs::LinkProperties(values); }

std::optional<TQVTempoAnswer> TQVToolDialogs::TempoProperties(int note, int size, int style) { return TQVEntryDialogs::TempoProperties(note, size, style); }

std::optional<TQVTempoAnswer> TQVToolDialogs::TempoMarkProperties(const TQVTempoAnswer& values) { return TQVEntryDialogs::TempoMarkProperties(values); }

std::optional<TQVGraceValues> TQVToolDialogs::GraceNoteProperties(const TQVGraceValues& values) { return TQVEntryDialogs::GraceNoteProperties(values); }

std::optional<int> TQVToolDialogs::RehearsalMarkCount(int kind, int number) { return TQVEntryDialogs::RehearsalMarkCount(kind, number); }

void TQVToolDialogs::VoiceNumberProperties() { TQVEntryDialogs::VoiceNumberProperties(); }

} // namespace qv
