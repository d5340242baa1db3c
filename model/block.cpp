/*
 * Frames stored objects as length-prefixed blocks that can nest. The writer reserves the length
 * and fills it in on Finish; the reader narrows the stream's limit to its block and later gives
 * the enclosing limit back, so inner blocks must end before outer ones.
 */
#include "model/block.h"

#include "model/record.h"
#include "platform/base/exception.h"

namespace qv {

TQVBlockWriter::TQVBlockWriter(TQVStream& stream, uint16_t sectionCount) : FStream(stream) {
    FStart = stream.Position();
    stream.WriteU32(0);
    stream.WriteU16(sectionCount);
}

void TQVBlockWriter::Finish() {
    const int64_t end = FStream.Position();
    FStream.SetPosition(FStart);
    // The length leaves out its own four bytes: a block from 100 to 150 stores 46.
    FStream.WriteU32(static_cast<uint32_t>(end - FStart - 4));
    FStream.Seek(0, TQVSeekOrigin::End);
}

TQVBlockReader::TQVBlockReader(TQVStream& stream) : FStream(stream), FSavedLimit(stream.Limit()) {
    const uint32_t length = stream.ReadU32();
    const int64_t available = stream.BytesLeft();
    // A length beyond what is left means the block is damaged: it ends where
    // the enclosing block (or the stream) ends.
    FCut = length > available;
    // A stored length of 500 with 200 bytes left ends the block 200 bytes on.
    FEnd = stream.Position() + std::min<int64_t>(length, available);
    stream.SetLimit(FEnd);
    try {
        FSections = stream.ReadU16();
    } catch (const EQVReadError&) {
        // A block too short for its section count holds no sections.
        FSections = 0;
    }
}

TQVBlockReader::~TQVBlockReader() {
    // Without Finish the limit is restored but the position stays.
    if (!FFinished) FStream.SetLimit(FSavedLimit);
}

void TQVBlockReader::Finish() {
    if (FFinished) return;
    FFinished = true;
    FStream.SetLimit(FSavedLimit);
    FStream.SetPosition(FEnd);
}

void ReadRecordSection(TQVStream& stream, TQVRecord& record) {
    const uint16_t stored = stream.ReadU16();
    stream.CheckAvailable(stored);
    const size_t own = record.Size();
    // For a 44-byte record, 50 stored bytes fill it and skip 6, so the next section lines up; 30
    // leave the last 14 untouched.
    if (stored > own) {
        stream.ReadBuffer(record.Data(), own);
        stream.Skip(stored - own);
    } else {
        stream.ReadBuffer(record.Data(), stored);
    }
}

void WriteRecordSection(TQVStream& stream, const TQVRecord& record) {
    stream.WriteU16(static_cast<uint16_t>(record.Size()));
    stream.WriteBuffer(record.Data(), record.Size());
}

void SkipBlock(TQVStream& stream) {
    const uint32_t length = stream.ReadU32();
    stream.Skip(length);
}

} // namespace qv
