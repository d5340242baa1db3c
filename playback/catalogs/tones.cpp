/*
 * Loads, holds and saves a list of custom key signatures, each with a major name, a minor name and
 * a 14-byte block. Reading collects the tones in a local list and appends them only after the
 * whole catalog has been read. ReadFields and WriteRecord must agree on the order of the four
 * fields.
 */
#include "playback/catalogs/tones.h"

#include "model/routines.h"
#include "playback/catalogs/catalogfile.h"

#include <algorithm>

namespace qv {

namespace {
const TQVCatalogKind TonesKind{TonesMarker, "File is not Tone", "Error reading Tone file"};
} // namespace

void TQVToneDescription::ReadFields(TQVStream& stream, uint16_t fields) {
    // The value is dropped, but it has to be read to bring the stream to the major name.
    // WriteRecord puts a 0 in its place.
    if (fields >= 1) stream.ReadU16(); // not kept
    if (fields >= 2) ReadStreamString(stream, MajorName);
    // This block has no length in front of it, so the size of Data is part of the file format.
    if (fields >= 3) stream.ReadBuffer(Data.data(), Data.size());
    if (fields >= 4) ReadStreamString(stream, MinorName);
}

void TQVToneDescription::WriteRecord(TQVStream& stream) const {
    WriteCatalogRecord(stream, 4, [&](TQVStream& s) {
        s.WriteU16(0);
        WriteStreamString(s, MajorName);
        s.WriteBuffer(Data.data(), Data.size());
        WriteStreamString(s, MinorName);
    });
}

TQVToneDescription* TQVTones::Get(int index) const {
    return index >= 0 && index < GetCount() ? FItems[index].get() : nullptr;
}

TQVToneDescription* TQVTones::Add() {
    FItems.push_back(std::make_unique<TQVToneDescription>());
    return FItems.back().get();
}

void TQVTones::LoadFromStream(TQVStream& stream) {
    std::vector<std::unique_ptr<TQVToneDescription>> read;
    ReadCatalog(stream, TonesKind, [&](TQVStream& s) {
        auto tone = std::make_unique<TQVToneDescription>();
        if (ReadCatalogRecord(s, [&](TQVStream& r, uint16_t f) { tone->ReadFields(r, f); }))
            read.push_back(std::move(tone));
    });
    // Appending in file order leaves the indexes of earlier tones unchanged, which matters because
    // key codes are 20 plus the index: the third tone has index 2 and code 22.
    for (auto& tone : read) FItems.push_back(std::move(tone));
}

void TQVTones::SaveToStream(TQVStream& stream) const {
    // Tones past 65535 are not written, as the header's count has 16 bits.
    const size_t count = std::min<size_t>(FItems.size(), 0xFFFF);
    WriteCatalogHeader(stream, TonesMarker, "Quavertone tone file", static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) FItems[i]->WriteRecord(stream);
}

void TQVTones::Load(const std::string& userTemplates, const std::string& programTemplates) {
    const std::string file = FindTemplateFile(userTemplates, programTemplates, Name + ".ton");
    // With no file in either folder the list stays as it is, without an error.
    if (file.empty()) return;
    TQVFileStream stream(file, TQVFileMode::OpenRead);
    LoadFromStream(stream);
}

} // namespace qv
