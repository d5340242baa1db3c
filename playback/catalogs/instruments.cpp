/*
 * Keeps a list of instrument descriptions and moves it to and from a catalog stream. Loading
 * builds the descriptions in a local list and moves them into the catalog only once the whole
 * stream has been read, and at that point they receive their back pointer to it. Each description
 * pairs a raw byte block with strings and vectors; the staff count and transposition count live in
 * the block, so the setters update block and vectors together. Lookups walk the list from the
 * front, so the first match wins.
 */
#include "playback/catalogs/instruments.h"

#include "model/routines.h"
#include "playback/catalogs/catalogfile.h"

#include <algorithm>

namespace qv {

namespace {

const TQVCatalogKind InstrumentsKind{InstrumentsMarker, "File is not instrument", "Error reading instrument file"};

// The count is checked against the stream at 4 bytes per value before the vector grows, so a count
// of 3 needs 12 more bytes. A damaged count therefore fails before memory is taken for it.
void ReadTransposition(TQVStream& stream, std::vector<uint32_t>& values) {
    const uint16_t count = stream.ReadU16();
    stream.CheckAvailable(count, 4);
    values.resize(count);
    for (uint32_t& v : values) v = stream.ReadU32();
}

// The count field is 16 bits wide, so values past 65535 are dropped. The loop uses the same capped
// count, which keeps the number written and the values that follow in agreement.
void WriteTransposition(TQVStream& stream, const std::vector<uint32_t>& values) {
    const size_t count = std::min<size_t>(values.size(), 0xFFFF);
    stream.WriteU16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) stream.WriteU32(values[i]);
}

// Fields are cumulative and have a fixed order: a record with 2 fields fills Name and Brief and
// leaves the other two strings empty.
void ReadName(TQVStream& stream, uint16_t fields, TQVInstrumentName& name) {
    if (fields >= 1) ReadStreamString(stream, name.Name);
    if (fields >= 2) ReadStreamString(stream, name.Brief);
    if (fields >= 3) ReadStreamString(stream, name.GroupName);
    if (fields >= 4) ReadStreamString(stream, name.Language);
}

} // namespace

// --- the description ---------------------------------------------------------

TQVInstrumentDescription::TQVInstrumentDescription() {
    // The block starts as zeros; the staff count set here must match the single entry in Clefs.
    Data[InstrumentBlock::StaffCount] = 1;
    Data[InstrumentBlock::LineCount] = 5;
    Clefs = {1};
}

// Catalog and StoredIndex are left alone, so the target stays in its own catalog at its own place.
void TQVInstrumentDescription::CopyFrom(const TQVInstrumentDescription& source) {
    if (&source == this) return;
    Data = source.Data;
    Name = source.Name;
    Brief = source.Brief;
    GroupName = source.GroupName;
    Clefs = source.Clefs;
    Transposition = source.Transposition;
    Names = source.Names;
}

// Returns a pointer into Names, which holds only until that vector is changed. With duplicate
// languages the first entry is used.
const TQVInstrumentName* TQVInstrumentDescription::FindLanguage(const std::string& language) const {
    for (const TQVInstrumentName& n : Names)
        if (SameText(n.Language, language)) return &n;
    return nullptr;
}

// A localized entry wins even when its text is empty; the default is used only when the language
// has no entry at all.
std::string TQVInstrumentDescription::GetName(const std::string& language) const {
    const TQVInstrumentName* n = FindLanguage(language);
    return n ? n->Name : Name;
}

std::string TQVInstrumentDescription::GetBrief(const std::string& language) const {
    const TQVInstrumentName* n = FindLanguage(language);
    return n ? n->Brief : Brief;
}

std::string TQVInstrumentDescription::GetGroupName(const std::string& language) const {
    const TQVInstrumentName* n = FindLanguage(language);
    return n ? n->GroupName : GroupName;
}

// Both bounds matter because Data and Clefs are public and can get out of step. An index outside
// either one yields 0.
uint8_t TQVInstrumentDescription::GetStaffClef(int index) const {
    return index >= 0 && index < static_cast<int>(Clefs.size()) && index < StaffCount() ? Clefs[index] : 0;
}

void TQVInstrumentDescription::SetStaffClef(int index, uint8_t value) {
    if (index >= 0 && index < static_cast<int>(Clefs.size()) && index < StaffCount()) Clefs[index] = value;
}

// The count has to fit one byte, so 300 becomes 255 and negative numbers become 0. Shrinking drops
// the clefs of the removed staves for good.
void TQVInstrumentDescription::SetStaffCount(int count) {
    count = std::clamp(count, 0, 255);
    Data[InstrumentBlock::StaffCount] = static_cast<uint8_t>(count);
    Clefs.resize(count, 0);
}

void TQVInstrumentDescription::SetTransposition(int count, const uint32_t* values) {
    if (count <= 0 || !values) Transposition.clear();
    else Transposition.assign(values, values + std::min(count, 0xFFFF));
    // The block repeats the count, low byte first: 300 entries (0x012C) are stored as 0x2C, then
    // 0x01.
    Data[InstrumentBlock::TranspositionCount] = static_cast<uint8_t>(Transposition.size() & 0xFF);
    Data[InstrumentBlock::TranspositionCount + 1] = static_cast<uint8_t>(Transposition.size() >> 8);
}

// The position is searched for on each call, so it follows changes in the catalog's list; the cost
// grows with the list's length.
int TQVInstrumentDescription::GetIndex() const {
    if (Catalog) return Catalog->IndexOf(this);
    return StoredIndex;
}

// Each field is read only if the record's field count reaches it, and the order must match
// WriteRecord. A shorter record keeps the values the description already had for the rest.
void TQVInstrumentDescription::ReadFields(TQVStream& stream, uint16_t fields) {
    if (fields >= 1) {
        const uint16_t size = stream.ReadU16();
        // The block carries its own length, so other sizes can be read. With 32 bytes, 28 are
        // taken and 4 skipped; with 20, the last 8 bytes of Data keep their earlier values.
        const size_t taken = std::min<size_t>(size, InstrumentBlock::Size);
        stream.ReadBuffer(Data.data(), taken);
        stream.Skip(size - static_cast<int64_t>(taken));
        // The staff count has just come in with the block, so Clefs is fitted to it even if the
        // record ends before the clef field.
        Clefs.resize(StaffCount(), 0);
    }
    if (fields >= 2) ReadStreamString(stream, Name);
    if (fields >= 3) ReadStreamString(stream, Brief);
    if (fields >= 4) ReadStreamString(stream, GroupName);
    if (fields >= 5) {
        // The clef field has no count of its own; its length is the staff count from the block,
        // which must therefore be read first.
        Clefs.resize(StaffCount());
        stream.ReadBuffer(Clefs.data(), Clefs.size());
    }
    if (fields >= 6) {
        std::vector<uint32_t> values;
        ReadTransposition(stream, values);
        // Going through the setter also rewrites the count bytes that came in with the block, so
        // they match the values really read.
        SetTransposition(static_cast<int>(values.size()), values.data());
    }
    if (fields >= 7) {
        const uint16_t count = stream.ReadU16();
        stream.CheckAvailable(count, MinCatalogRecordBytes);
        for (uint16_t i = 0; i < count; ++i) {
            TQVInstrumentName name;
            // Each name is a record inside the record. One that cannot be read is left out, and
            // the loop goes on with the next.
            if (ReadCatalogRecord(stream, [&](TQVStream& s, uint16_t f) { ReadName(s, f, name); }))
                Names.push_back(std::move(name));
        }
    }
}

// The 7 fields here mirror the steps of ReadFields; a new field belongs at the end, with a higher
// count, so that the existing positions keep their meaning.
void TQVInstrumentDescription::WriteRecord(TQVStream& stream) const {
    WriteCatalogRecord(stream, 7, [&](TQVStream& s) {
        s.WriteU16(InstrumentBlock::Size);
        s.WriteBuffer(Data.data(), Data.size());
        WriteStreamString(s, Name);
        WriteStreamString(s, Brief);
        WriteStreamString(s, GroupName);
        // Asking GetStaffClef rather than writing Clefs directly gives exactly one byte per staff,
        // with 0 for a staff that has no clef entry, which is the length the reader expects.
        for (int i = 0; i < StaffCount(); ++i) s.WriteU8(GetStaffClef(i));
        WriteTransposition(s, Transposition);
        const size_t count = std::min<size_t>(Names.size(), 0xFFFF);
        s.WriteU16(static_cast<uint16_t>(count));
        for (size_t i = 0; i < count; ++i)
            WriteCatalogRecord(s, 4, [&](TQVStream& r) {
                WriteStreamString(r, Names[i].Name);
                WriteStreamString(r, Names[i].Brief);
                WriteStreamString(r, Names[i].GroupName);
                WriteStreamString(r, Names[i].Language);
            });
    });
}

// --- the catalog ---------------------------------------------------------------

TQVInstrumentDescription* TQVInstruments::Get(int index) const {
    return index >= 0 && index < GetCount() ? FItems[index].get() : nullptr;
}

int TQVInstruments::IndexOf(const TQVInstrumentDescription* description) const {
    for (int i = 0; i < GetCount(); ++i)
        if (FItems[i].get() == description) return i;
    return -1;
}

// The catalog keeps ownership. The pointer stays good while the list grows, because only the
// owning pointers move, and ends with Clear or the catalog itself.
TQVInstrumentDescription* TQVInstruments::Add() {
    FItems.push_back(std::make_unique<TQVInstrumentDescription>());
    FItems.back()->Catalog = this;
    return FItems.back().get();
}

TQVInstrumentDescription* TQVInstruments::FindSame(const TQVInstrumentDescription& description,
                                                   const std::string& language) const {
    const TQVInstrumentName* own = description.FindLanguage(language);
    for (const auto& entry : FItems) {
        // An entry without this language is compared by its default group name, since GetGroupName
        // falls back to it. The comparison is case-sensitive, unlike the language lookup.
        if (own && entry->GetGroupName(language) != own->GroupName) continue;
        if (entry->Program() != description.Program() || entry->StaffCount() != description.StaffCount() ||
            entry->LineCount() != description.LineCount())
            continue;
        bool sameClefs = true;
        // The staff counts are already known to be equal here, so running over the entry's staves
        // covers both sides.
        for (int i = 0; i < entry->StaffCount(); ++i)
            sameClefs = sameClefs && entry->GetStaffClef(i) == description.GetStaffClef(i);
        if (sameClefs) return entry.get();
    }
    return nullptr;
}

TQVInstrumentDescription* TQVInstruments::FindByProgram(uint8_t program) const {
    for (const auto& entry : FItems)
        if (entry->Program() == program) return entry.get();
    return nullptr;
}

// New entries are added behind the existing ones, so loading the same file twice doubles them;
// call Clear first to replace the list.
void TQVInstruments::LoadFromStream(TQVStream& stream) {
    std::vector<std::unique_ptr<TQVInstrumentDescription>> read;
    ReadCatalog(stream, InstrumentsKind, [&](TQVStream& s) {
        auto description = std::make_unique<TQVInstrumentDescription>();
        if (ReadCatalogRecord(s, [&](TQVStream& r, uint16_t f) { description->ReadFields(r, f); }))
            read.push_back(std::move(description));
    });
    // Reached only when ReadCatalog has not raised, which is what keeps a failed load from
    // changing the catalog.
    for (auto& description : read) {
        description->Catalog = this;
        FItems.push_back(std::move(description));
    }
}

// The header's count is 16 bits, so at most 65535 descriptions are written, and the loop stops at
// the same number.
void TQVInstruments::SaveToStream(TQVStream& stream) const {
    const size_t count = std::min<size_t>(FItems.size(), 0xFFFF);
    WriteCatalogHeader(stream, InstrumentsMarker, "Quavertone instrument file", static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) FItems[i]->WriteRecord(stream);
}

void TQVInstruments::Load(const std::string& userTemplates, const std::string& programTemplates) {
    const std::string file = FindTemplateFile(userTemplates, programTemplates, Name + ".int");
    if (file.empty()) return;
    TQVFileStream stream(file, TQVFileMode::OpenRead);
    LoadFromStream(stream);
}

} // namespace qv
