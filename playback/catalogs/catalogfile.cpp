/*
 * Reads and writes the framing shared by the catalog files and leaves the fields of a record to
 * callbacks. ReadCatalog takes the header and then calls readRecord once per record, which can use
 * ReadCatalogRecord to confine a bad record to its own bytes. Writing mirrors this: the header
 * with its record count goes first, then the records, so the count must be known beforehand.
 */
#include "playback/catalogs/catalogfile.h"

#include "model/routines.h"
#include "platform/base/exception.h"

#include <filesystem>

namespace qv {

uint16_t ReadCatalogHeader(TQVStream& stream, const TQVCatalogKind& kind, uint16_t* version) {
    try {
        if (stream.ReadU8() != kind.Marker) throw EQVError(kind.WrongMarker);
        std::string title;
        ReadStreamString(stream, title);
        const uint16_t fileVersion = stream.ReadU16();
        if (fileVersion > CatalogVersion) throw EQVError("Version of file is more then 4.0");
        if (version) *version = fileVersion;
        if (stream.ReadU16() == 0) return 0;
        const uint16_t count = stream.ReadU16();
        // Refuses an impossible count before any record is read: 100 records need at least 600
        // bytes.
        stream.CheckAvailable(count, MinCatalogRecordBytes);
        return count;
    } catch (const EQVReadError&) {
        throw EQVReadError(kind.Damaged);
    }
}

void WriteCatalogHeader(TQVStream& stream, uint8_t marker, const std::string& title, uint16_t recordCount) {
    stream.WriteU8(marker);
    WriteStreamString(stream, title);
    stream.WriteU16(CatalogVersion);
    stream.WriteU16(1);
    stream.WriteU16(recordCount);
}

bool ReadCatalogRecord(TQVStream& stream, const std::function<void(TQVStream&, uint16_t)>& readFields) {
    const uint32_t length = stream.ReadU32();
    stream.CheckAvailable(length);
    const int64_t end = stream.Position() + length;
    bool read = true;
    {
        // The limit ends with this block, before the stream is moved to the record's end.
        TQVReadLimit limit(stream, end);
        try {
            const uint16_t fields = stream.ReadU16();
            readFields(stream, fields);
        } catch (const std::exception&) {
            read = false;
        }
    }
    // Skips fields the reader does not know and resumes at the next record after a failure.
    stream.SetPosition(end);
    return read;
}

void WriteCatalogRecord(TQVStream& stream, uint16_t fieldCount, const std::function<void(TQVStream&)>& writeFields) {
    const int64_t start = stream.Position();
    stream.WriteU32(0);
    stream.WriteU16(fieldCount);
    writeFields(stream);
    const int64_t end = stream.Position();
    stream.SetPosition(start);
    // The length leaves out its own 4 bytes but counts the field count: 10 bytes of fields give
    // 12.
    stream.WriteU32(static_cast<uint32_t>(end - start - 4));
    stream.SetPosition(end);
}

void ReadCatalog(TQVStream& stream, const TQVCatalogKind& kind, const std::function<void(TQVStream&)>& readRecord,
                 uint16_t* version) {
    const uint16_t count = ReadCatalogHeader(stream, kind, version);
    try {
        for (uint16_t i = 0; i < count; ++i) readRecord(stream);
    } catch (const EQVReadError&) {
        throw EQVReadError(kind.Damaged);
    }
}

std::string FindTemplateFile(const std::string& userTemplates, const std::string& programTemplates,
                             const std::string& fileName) {
    std::error_code error;
    for (const std::string& folder : {userTemplates, programTemplates}) {
        if (folder.empty()) continue;
        const std::filesystem::path path = std::filesystem::path(folder) / fileName;
        // With the error code, a folder that cannot be examined counts as not having the file
        // instead of throwing.
        if (std::filesystem::is_regular_file(path, error)) return path.string();
    }
    return {};
}

} // namespace qv
