// The container the catalog files share (".int", ".ton", ".trn", ".stl"):
// a marker byte, a title, a version, the header fields (the record count)
// and the records, each framed by its byte length and the number of fields
// it holds, so that a reader takes the fields it knows and skips the rest.
#pragma once

#include "platform/base/streams.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

constexpr uint8_t InstrumentsMarker = 0xFB;
constexpr uint8_t TonesMarker = 0xFC;
constexpr uint8_t TransportsMarker = 0xFA;
constexpr uint8_t StyleMarker = 0xFD;
// Version 4.0, the highest the readers take and the one the writers write.
constexpr uint16_t CatalogVersion = 1024;
// The smallest record: its length and its field count.
constexpr int64_t MinCatalogRecordBytes = 6;

// What a catalog reader says when its file is not of its kind or damaged.
struct TQVCatalogKind {
    uint8_t Marker;
    const char* WrongMarker; // "File is not instrument"
    const char* Damaged;     // "Error reading instrument file"
};

// Reads the header (the version into version when given) and returns the record count (0 when the file has no
// header fields). A wrong marker or a version above 4.0 raise the kind's
// error; a header cut short raises the kind's damaged-file error; a record
// count that the bytes left cannot hold counts as cut short.
uint16_t ReadCatalogHeader(TQVStream& stream, const TQVCatalogKind& kind, uint16_t* version = nullptr);
void WriteCatalogHeader(TQVStream& stream, uint8_t marker, const std::string& title, uint16_t recordCount);

// Reads one record frame: its length, then, with the stream limited to the
// record, its field count and readFields(stream, fieldCount); the stream is
// left at the record's end whatever was read. Returns false when readFields
// failed inside the record (the record is to be skipped). A record whose
// length runs past the bytes the stream has left raises EQVReadError.
bool ReadCatalogRecord(TQVStream& stream, const std::function<void(TQVStream&, uint16_t)>& readFields);

// Writes a record frame: a length placeholder, the field count and what
// writeFields writes, then fills in the length.
void WriteCatalogRecord(TQVStream& stream, uint16_t fieldCount, const std::function<void(TQVStream&)>& writeFields);

// Reads a whole catalog file: the header, then readRecord once per record.
// Read errors become the kind's damaged-file error; the kind's own errors
// pass unchanged.
void ReadCatalog(TQVStream& stream, const TQVCatalogKind& kind, const std::function<void(TQVStream&)>& readRecord,
                 uint16_t* version = nullptr);

// The template file folder/name + extension to read: the user's templates
// folder first, then the program's; empty when neither has it.
std::string FindTemplateFile(const std::string& userTemplates, const std::string& programTemplates,
                             const std::string& fileName);

} // namespace qv
