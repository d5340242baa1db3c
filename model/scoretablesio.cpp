// The score's drum styles, drum map and user symbols in files and in the
// score settings stream: a u16 count, then per drum entry a byte giving the
// length of its record, the record and its strings; per user symbol its name
// and its block.
#include "model/routines.h"
#include "model/score.h"

#include <algorithm>

namespace qv {

namespace {

// A record stored with a byte of its length: a longer one keeps its first
// bytes, a shorter one leaves the rest 0.
void ReadShortRecord(TQVStream& s, uint8_t* data, size_t size) {
    const uint8_t length = s.ReadU8();
    s.CheckAvailable(length);
    std::fill(data, data + size, 0);
    s.ReadBuffer(data, std::min<size_t>(length, size));
    if (length > size) s.Skip(length - size);
}

} // namespace

void TQVScore::WriteDrumStyles(TQVStream& s) const {
    const size_t count = std::min<size_t>(FDrumStyles.size(), 0xFFFF);
    s.WriteU16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const TQVDrumStyle& style = *FDrumStyles[i];
        s.WriteU8(static_cast<uint8_t>(DrumStyleRec::Size));
        s.WriteBuffer(style.Data.Data(), DrumStyleRec::Size);
        WriteScoreString(s, style.Name);
        WriteScoreString(s, style.FontName);
    }
}

void TQVScore::ReadDrumStyles(TQVStream& s) {
    const uint16_t count = s.ReadU16();
    s.CheckAvailable(count, 5);
    for (uint16_t i = 0; i < count; ++i) {
        auto style = std::make_unique<TQVDrumStyle>();
        ReadShortRecord(s, style->Data.Data(), DrumStyleRec::Size);
        ReadScoreString(s, style->Name);
        ReadScoreString(s, style->FontName);
        FDrumStyles.push_back(std::move(style));
    }
}

void TQVScore::WriteDrumMap(TQVStream& s) const {
    const size_t count = std::min<size_t>(FDrumMap.size(), 0xFFFF);
    s.WriteU16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const TQVDrumMapEntry& e = *FDrumMap[i];
        const uint8_t record[5] = {e.Key, e.StyleIndex, e.Position, e.Reserved, e.Used};
        s.WriteU8(5);
        s.WriteBuffer(record, 5);
        WriteScoreString(s, e.Name);
    }
}

void TQVScore::ReadDrumMap(TQVStream& s) {
    // The lookups follow the entries read, also when the stream ends early.
    try {
        const uint16_t count = s.ReadU16();
        s.CheckAvailable(count, 3);
        for (uint16_t i = 0; i < count; ++i) {
            uint8_t record[5];
            ReadShortRecord(s, record, 5);
            auto entry = std::make_unique<TQVDrumMapEntry>();
            entry->Key = record[0];
            entry->StyleIndex = record[1];
            entry->Position = record[2];
            entry->Reserved = record[3];
            entry->Used = record[4];
            ReadScoreString(s, entry->Name);
            FDrumMap.push_back(std::move(entry));
        }
    } catch (...) {
        RebuildDrumLookup();
        throw;
    }
    RebuildDrumLookup();
}

void TQVScore::WriteUserSymbols(TQVStream& s) const {
    const size_t count = std::min<size_t>(FUserSymbols.size(), 0xFFFF);
    s.WriteU16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        WriteScoreString(s, FUserSymbols[i].Name);
        FUserSymbols[i].Symbol->SaveToStream(s);
    }
}

void TQVScore::ReadUserSymbols(TQVStream& s) {
    const uint16_t count = s.ReadU16();
    s.CheckAvailable(count, 6);
    for (uint16_t i = 0; i < count; ++i) {
        TQVUserSymbolEntry entry;
        ReadScoreString(s, entry.Name);
        entry.Symbol = std::make_unique<TQVUserSymbol>();
        entry.Symbol->LoadFromStream(s, static_cast<uint16_t>(FFileVersion));
        FUserSymbols.push_back(std::move(entry));
    }
}

} // namespace qv
