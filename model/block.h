// The self-delimiting block every stored object is written in: a u32 length of
// what follows, a u16 section count, then the sections. Readers take the
// sections they know, skip the rest, and never read past the block's end.
#pragma once

#include "platform/base/exception.h"
#include "platform/base/streams.h"

#include <cstdint>
#include <exception>

namespace qv {

class TQVRecord;

// Writes a block frame: the constructor leaves room for the length and writes
// the section count; Finish writes the length back and moves to the end.
class TQVBlockWriter {
public:
    TQVBlockWriter(TQVStream& stream, uint16_t sectionCount);
    void Finish();

private:
    TQVStream& FStream;
    int64_t FStart;
};

// Reads a block frame. The constructor reads the length (a length beyond what
// is left ends the block at the end of the enclosing one) and the section
// count, and limits reading to the block; Finish moves to the block's end.
class TQVBlockReader {
public:
    explicit TQVBlockReader(TQVStream& stream);
    ~TQVBlockReader();
    TQVBlockReader(const TQVBlockReader&) = delete;
    TQVBlockReader& operator=(const TQVBlockReader&) = delete;

    uint16_t SectionCount() const { return FSections; }
    bool Has(int section) const { return FSections >= section; }
    int64_t End() const { return FEnd; }
    // The stored length runs past what was left to read: the block was cut.
    bool Cut() const { return FCut; }
    // Ends the block: restores the enclosing limit and moves to the end.
    void Finish();

private:
    TQVStream& FStream;
    int64_t FSavedLimit;
    int64_t FEnd;
    uint16_t FSections = 0;
    bool FCut = false;
    bool FFinished = false;
};

// Reads the frame and runs body inside it; an exception inside the body ends
// the block (what was read stays), and reading goes on at the block's end.
template <class Body>
void ReadBlock(TQVStream& stream, Body&& body) {
    TQVBlockReader block(stream);
    try {
        body(block);
    } catch (const EQVError&) {
        // A damaged block: keep what was read and go on after it.
    } catch (const std::exception&) {
        // The same for a failure the damage makes a library raise (a size
        // read from the block that no allocation can take).
    }
    block.Finish();
}

// The record section: u16 stored length and the bytes. A longer stored record
// is cut to the record's size, a shorter one leaves the remaining bytes as
// they are.
void ReadRecordSection(TQVStream& stream, TQVRecord& record);
void WriteRecordSection(TQVStream& stream, const TQVRecord& record);

// Skips one block whose u32 length comes next.
void SkipBlock(TQVStream& stream);

} // namespace qv
