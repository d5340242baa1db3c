/*
 * Keeps a list of named transposition lists, finds one by its leading entries, and renders a
 * semitone shift as the move of C4. Loading goes from the template lookup to the catalog reader,
 * which hands each record's fields to ReadFields; new records are gathered apart and join the list
 * at the end. Saving writes a header with the count and then one record per description, in the
 * field order ReadFields expects. Loading appends, so a caller that wants a fresh list clears it
 * first.
 */
#include "playback/catalogs/transports.h"

#include "model/routines.h"
#include "playback/catalogs/catalogfile.h"

#include <algorithm>

namespace qv {

namespace {

const TQVCatalogKind TransportsKind{TransportsMarker, "File is not transport", "Error reading transport file"};
const char* const NoteNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};

// div and mod toward zero, as the note table is indexed.
std::string NoteOf(int key) { return std::string(NoteNames[((key % 12) + 12) % 12]) + std::to_string(key / 12); }

} // namespace

std::string FormatTransport(int n) {
    // Key 48 is C4, since 48 / 12 = 4 with remainder 0. For n = 3, key 51 gives Eb4 and the text "
    // (C4->Eb4, +3)"; only positive shifts need the sign added.
    const int key = n + 48;
    // Below C0 the note and octave come out as integer division gives them;
    // no transposition of the catalog goes four octaves down.
    return " (C4->" + NoteOf(key) + ", " + (n >= 1 ? "+" : "") + std::to_string(n) + ")";
}

// A record with fewer fields leaves the later members as they were.
void TQVTransportDescription::ReadFields(TQVStream& stream, uint16_t fields) {
    if (fields >= 1) ReadStreamString(stream, Name);
    if (fields >= 2) {
        const uint16_t count = stream.ReadU16();
        stream.CheckAvailable(count, 4);
        Values.resize(count);
        for (uint32_t& v : Values) v = stream.ReadU32();
    }
}

void TQVTransportDescription::WriteRecord(TQVStream& stream) const {
    WriteCatalogRecord(stream, 2, [&](TQVStream& s) {
        WriteStreamString(s, Name);
        // The count is a 16-bit word, so entries past 65535 are not written and count and data
        // stay in step.
        const size_t count = std::min<size_t>(Values.size(), 0xFFFF);
        s.WriteU16(static_cast<uint16_t>(count));
        for (size_t i = 0; i < count; ++i) s.WriteU32(Values[i]);
    });
}

TQVTransportDescription* TQVTransports::Get(int index) const {
    return index >= 0 && index < GetCount() ? FItems[index].get() : nullptr;
}

TQVTransportDescription* TQVTransports::Add() {
    FItems.push_back(std::make_unique<TQVTransportDescription>());
    return FItems.back().get();
}

int TQVTransports::IndexOfValues(int count, const uint32_t* values) const {
    if (count <= 0 || !values) return -1;
    for (int i = 0; i < GetCount(); ++i) {
        const std::vector<uint32_t>& own = FItems[i]->Values;
        // A longer list still matches by its beginning: two given values match a list of three
        // that starts with them.
        if (own.empty() || static_cast<int>(own.size()) < count) continue;
        if (std::equal(values, values + count, own.begin())) return i;
    }
    return -1;
}

void TQVTransports::LoadFromStream(TQVStream& stream) {
    std::vector<std::unique_ptr<TQVTransportDescription>> read;
    ReadCatalog(stream, TransportsKind, [&](TQVStream& s) {
        auto transport = std::make_unique<TQVTransportDescription>();
        if (ReadCatalogRecord(s, [&](TQVStream& r, uint16_t f) { transport->ReadFields(r, f); }))
            read.push_back(std::move(transport));
    });
    // Reached only when ReadCatalog returns; an exception before this drops the records read so
    // far and leaves FItems alone.
    for (auto& transport : read) FItems.push_back(std::move(transport));
}

void TQVTransports::SaveToStream(TQVStream& stream) const {
    const size_t count = std::min<size_t>(FItems.size(), 0xFFFF);
    WriteCatalogHeader(stream, TransportsMarker, "Quavertone transport file", static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) FItems[i]->WriteRecord(stream);
}

void TQVTransports::Load(const std::string& userTemplates, const std::string& programTemplates) {
    const std::string file = FindTemplateFile(userTemplates, programTemplates, Name + ".trn");
    // Having no template is not an error: the list stays as it is.
    if (file.empty()) return;
    TQVFileStream stream(file, TQVFileMode::OpenRead);
    LoadFromStream(stream);
}

} // namespace qv
