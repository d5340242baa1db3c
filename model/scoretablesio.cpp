// The score's drum and user-symbol tables in files. The tables themselves
// come with the drum notation and user symbol classes; until then their
// entries are read past and none are written.
#include "model/routines.h"
#include "model/score.h"

namespace qv {

namespace {
void SkipRecordAndStrings(TQVStream& s, int strings) {
    const uint8_t length = s.ReadU8();
    s.Skip(length);
    std::string text;
    for (int i = 0; i < strings; ++i) ReadScoreString(s, text);
}
} // namespace

void TQVScore::WriteDrumStyles(TQVStream& s) const { s.WriteU16(0); }

void TQVScore::ReadDrumStyles(TQVStream& s) {
    const uint16_t count = s.ReadU16();
    s.CheckAvailable(count, 5);
    for (uint16_t i = 0; i < count; ++i) SkipRecordAndStrings(s, 2);
}

void TQVScore::ClearDrumStyles() {}

void TQVScore::WriteDrumMap(TQVStream& s) const { s.WriteU16(0); }

void TQVScore::ReadDrumMap(TQVStream& s) {
    const uint16_t count = s.ReadU16();
    s.CheckAvailable(count, 3);
    for (uint16_t i = 0; i < count; ++i) SkipRecordAndStrings(s, 1);
}

void TQVScore::ClearDrumMap() {}

void TQVScore::WriteUserSymbols(TQVStream& s) const { s.WriteU16(0); }

void TQVScore::ReadUserSymbols(TQVStream& s) {
    const uint16_t count = s.ReadU16();
    s.CheckAvailable(count, 6);
    std::string name;
    for (uint16_t i = 0; i < count; ++i) {
        ReadScoreString(s, name);
        const uint32_t length = s.ReadU32();
        s.Skip(length);
    }
}

void TQVScore::RebuildDrumLookups() {}

} // namespace qv
