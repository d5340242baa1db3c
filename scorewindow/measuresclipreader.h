// Reading a measures clip and a section clip (the clipboard's
// application/x-qv-measures and application/x-qv-section data) before
// anything of the score changes.
//
// A clip comes from the clipboard, where any program may put these types, so
// its bytes are not trusted. The readers work in two stages:
//
// - ParseMeasuresClip and ParseSectionClip look at the bytes alone: every
//   count, flag and block length is checked against what the bytes hold, down
//   to the items of each measure and column block. They make no model object.
// - ReadMeasuresClip and ReadSectionClip parse first and then read the blocks
//   into columns, measures or a piece created detached (the owner's list lock
//   set while they are made), so that the owner's lists stay as they were.
//
// A damaged clip raises EQVError; nothing of the host changes then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

class TQVColumn;
class TQVMeasure;
class TQVPiece;
class TQVScore;

// A block of the clip's bytes: its offset (where its u32 length starts) and
// its size with the length field.
struct TQVClipBlock {
    size_t Offset = 0;
    size_t Size = 0;
};

// One column record of a measures clip: the time signature in force at the
// copied column (readers skip it), the column block when there was one, and
// one entry per part record (Present false: the part's measure was not copied).
struct TQVClipColumnRecord {
    uint16_t TimeSignature = 0;
    bool HasColumn = false;
    TQVClipBlock Column;
    struct TPart {
        bool Present = false;
        TQVClipBlock Measure;
    };
    std::vector<TPart> Parts;
};

struct TQVMeasuresClipLayout {
    std::vector<TQVClipColumnRecord> Columns;
    // Where the clip's own data ends; the bytes after it are not the clip's.
    size_t End = 0;
};

// Checks a measures clip; raises EQVError for a damaged one.
TQVMeasuresClipLayout ParseMeasuresClip(const uint8_t* data, size_t size);
// Checks a section clip (one piece block); raises EQVError for a damaged one.
TQVClipBlock ParseSectionClip(const uint8_t* data, size_t size);

// A measures clip read into detached objects of a host piece. Measures of
// part records the host lacks are read into a detached measure of its first
// part and dropped (nil entries, with Present telling what the clip held).
struct TQVMeasuresClip {
    struct TColumn {
        uint16_t TimeSignature = 0;
        std::unique_ptr<TQVColumn> Column;
        std::vector<bool> Present;
        std::vector<std::unique_ptr<TQVMeasure>> Measures;
    };
    std::vector<TColumn> Columns;
    TQVMeasuresClip();
    TQVMeasuresClip(TQVMeasuresClip&&) noexcept;
    TQVMeasuresClip& operator=(TQVMeasuresClip&&) noexcept;
    ~TQVMeasuresClip();
};

// Parses the clip and reads it against the host piece; the host's parts and
// columns keep their lists. Raises EQVError for a damaged clip.
TQVMeasuresClip ReadMeasuresClip(const uint8_t* data, size_t size, TQVPiece& host);
// Parses the clip and reads it into a piece of the host score that is not in
// its piece list. Raises EQVError for a damaged clip.
std::unique_ptr<TQVPiece> ReadSectionClip(const uint8_t* data, size_t size, TQVScore& host);

} // namespace qv
