#include "scorewindow/measuresclipreader.h"

#include "model/column.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"

#include <string>

namespace qv {

namespace {

// The most items a measure or a column block holds, and the most parts and
// columns of a piece block, as the model's readers take them.
constexpr uint16_t MaxBlockItems = 10000;
constexpr uint16_t MaxPieceLists = 10000;

// Walks the clip's bytes; every read is checked against the end of the
// innermost block, and a short or bad field raises the clip's error.
class TClipCheck {
public:
    TClipCheck(const uint8_t* data, size_t size, const char* clip) : FData(data), FEnd(size), FClip(clip) {}

    [[noreturn]] void Fail(const std::string& detail) const {
        throw EQVError(std::string("The ") + FClip + " clip is damaged: " + detail);
    }
    size_t Pos() const { return FPos; }
    size_t Left() const { return FEnd - FPos; }
    void Need(size_t count, const char* field) const {
        if (count > Left()) Fail(std::string(field) + " runs past the end");
    }
    uint8_t U8(const char* field) {
        Need(1, field);
        return FData[FPos++];
    }
    uint16_t U16(const char* field) {
        Need(2, field);
        const uint16_t v = static_cast<uint16_t>(FData[FPos] | (FData[FPos + 1] << 8));
        FPos += 2;
        return v;
    }
    uint32_t U32(const char* field) {
        Need(4, field);
        const uint32_t v =
            static_cast<uint32_t>(FData[FPos]) | (static_cast<uint32_t>(FData[FPos + 1]) << 8) |
            (static_cast<uint32_t>(FData[FPos + 2]) << 16) | (static_cast<uint32_t>(FData[FPos + 3]) << 24);
        FPos += 4;
        return v;
    }
    void Skip(size_t count, const char* field) {
        Need(count, field);
        FPos += count;
    }
    // A count of records of at least minSize bytes each that must fit in
    // what is left.
    void CheckCount(uint32_t count, size_t minSize, const char* field) const {
        if (static_cast<uint64_t>(count) * minSize > Left())
            Fail(std::string(field) + " is larger than the data");
    }

    // One block: its u32 length (which must hold the u16 section count and
    // fit in what is left) and its section count; the body checks the
    // sections it knows inside the block; reading goes on at the block's end.
    template <class Body> TQVClipBlock Block(const char* field, Body&& body) {
        TQVClipBlock block;
        block.Offset = FPos;
        const uint32_t length = U32(field);
        if (length < 2) Fail(std::string(field) + " is too short");
        Need(length, field);
        const size_t end = FPos + length;
        const size_t outer = FEnd;
        FEnd = end;
        const uint16_t sections = U16(field);
        body(sections);
        FEnd = outer;
        FPos = end;
        block.Size = end - block.Offset;
        return block;
    }
    TQVClipBlock Block(const char* field) {
        return Block(field, [](uint16_t) {});
    }

    void Record(const char* field) { Skip(U16(field), field); }
    // An item list: u16 count, then per item its type byte and its block.
    void Items(const char* field) {
        const uint16_t count = U16(field);
        if (count > MaxBlockItems) Fail(std::string(field) + ": too many items");
        CheckCount(count, 7, field);
        for (uint16_t i = 0; i < count; ++i) {
            U8(field);
            Block(field);
        }
    }

    TQVClipBlock Measure() {
        return Block("a measure block", [&](uint16_t sections) {
            if (sections >= 1) Record("a measure record");
            if (sections >= 2) Items("the items of a measure");
            if (sections >= 3) {
                const uint16_t count = U16("a measure's values");
                Skip(static_cast<size_t>(count) * 2, "a measure's values");
            }
            if (sections >= 4) Skip(U16("a measure's staff flags"), "a measure's staff flags");
        });
    }
    TQVClipBlock Column() {
        return Block("a column block", [&](uint16_t sections) {
            if (sections >= 1) Record("a column record");
            if (sections >= 2) Items("the items of a column");
        });
    }
    TQVClipBlock Piece() {
        return Block("the piece block", [&](uint16_t sections) {
            if (sections >= 1) Record("the piece record");
            if (sections >= 2) Skip(U16("the piece name"), "the piece name");
            if (sections >= 3) {
                const uint16_t count = U16("the part count");
                if (count > MaxPieceLists) Fail("too many parts");
                CheckCount(count, 6, "the part count");
                for (uint16_t i = 0; i < count; ++i)
                    Block("a part block");
            }
            if (sections >= 4) {
                const uint16_t count = U16("the column count");
                if (count > MaxPieceLists) Fail("too many columns");
                CheckCount(count, 6, "the column count");
                for (uint16_t i = 0; i < count; ++i)
                    Column();
            }
        });
    }

private:
    const uint8_t* FData;
    size_t FPos = 0;
    size_t FEnd;
    const char* FClip;
};

// While a clip's block is read, the piece and part take it in the current
// stream format whatever file they came from.
template <class Owner> class TCurrentVersion {
public:
    explicit TCurrentVersion(Owner* owner) : FOwner(owner) {
        if (FOwner) {
            FSaved = FOwner->LoadVersion();
            FOwner->SetLoadVersion(QVFileVersion);
        }
    }
    ~TCurrentVersion() {
        if (FOwner) FOwner->SetLoadVersion(FSaved);
    }
    TCurrentVersion(const TCurrentVersion&) = delete;
    TCurrentVersion& operator=(const TCurrentVersion&) = delete;

private:
    Owner* FOwner;
    int16_t FSaved = 0;
};

// Makes an object whose constructor joins an owner's list with that list
// locked, so that it stays out of it.
template <class T, class Owner> std::unique_ptr<T> MakeDetached(Owner& owner) {
    owner.FListLock = true;
    try {
        auto object = std::make_unique<T>(&owner);
        owner.FListLock = false;
        return object;
    } catch (...) {
        owner.FListLock = false;
        throw;
    }
}

// Reads one checked block of the clip's stream.
template <class T> void LoadBlock(TQVMemoryStream& stream, const TQVClipBlock& block, T& object) {
    stream.SetPosition(static_cast<int64_t>(block.Offset));
    TQVReadLimit limit(stream, static_cast<int64_t>(block.Offset + block.Size));
    object.LoadFromStream(stream);
}

} // namespace

TQVMeasuresClipLayout ParseMeasuresClip(const uint8_t* data, size_t size) {
    TClipCheck check(data, size, "measures");
    TQVMeasuresClipLayout layout;
    const uint16_t columns = check.U16("the column count");
    // A column record holds at least its time signature, flag and part count.
    check.CheckCount(columns, 6, "the column count");
    layout.Columns.reserve(columns);
    for (uint16_t k = 0; k < columns; ++k) {
        TQVClipColumnRecord& record = layout.Columns.emplace_back();
        record.TimeSignature = check.U16("a time signature");
        const uint16_t flag = check.U16("a column flag");
        if (flag > 1) check.Fail("a column flag is neither 0 nor 1");
        record.HasColumn = flag == 1;
        if (record.HasColumn) record.Column = check.Column();
        const uint16_t parts = check.U16("a part count");
        check.CheckCount(parts, 2, "a part count");
        record.Parts.resize(parts);
        for (auto& part : record.Parts) {
            const uint16_t measureFlag = check.U16("a measure flag");
            if (measureFlag > 1) check.Fail("a measure flag is neither 0 nor 1");
            part.Present = measureFlag == 1;
            if (part.Present) part.Measure = check.Measure();
        }
    }
    layout.End = check.Pos();
    return layout;
}

TQVClipBlock ParseSectionClip(const uint8_t* data, size_t size) {
    TClipCheck check(data, size, "section");
    return check.Piece();
}

TQVMeasuresClip::TQVMeasuresClip() = default;
TQVMeasuresClip::TQVMeasuresClip(TQVMeasuresClip&&) noexcept = default;
TQVMeasuresClip& TQVMeasuresClip::operator=(TQVMeasuresClip&&) noexcept = default;
TQVMeasuresClip::~TQVMeasuresClip() {
    // The measures go before the columns, each before its owner is touched.
    for (auto& column : Columns)
        column.Measures.clear();
}

TQVMeasuresClip ReadMeasuresClip(const uint8_t* data, size_t size, TQVPiece& host) {
    const TQVMeasuresClipLayout layout = ParseMeasuresClip(data, size);
    TQVMemoryStream stream(std::vector<uint8_t>(data, data + layout.End));
    TQVMeasuresClip clip;
    clip.Columns.reserve(layout.Columns.size());
    TCurrentVersion<TQVPiece> pieceVersion(&host);
    for (const TQVClipColumnRecord& record : layout.Columns) {
        TQVMeasuresClip::TColumn& column = clip.Columns.emplace_back();
        column.TimeSignature = record.TimeSignature;
        if (record.HasColumn) {
            column.Column = MakeDetached<TQVColumn>(host);
            LoadBlock(stream, record.Column, *column.Column);
        }
        for (size_t p = 0; p < record.Parts.size(); ++p) {
            const auto& part = record.Parts[p];
            column.Present.push_back(part.Present);
            std::unique_ptr<TQVMeasure> measure;
            if (part.Present && host.GetPartCount() > 0) {
                const bool own = static_cast<int>(p) < host.GetPartCount();
                TQVPart* owner = host.GetPart(own ? static_cast<int>(p) : 0);
                TCurrentVersion<TQVPart> partVersion(owner);
                measure = MakeDetached<TQVMeasure>(*owner);
                LoadBlock(stream, part.Measure, *measure);
                if (!own) measure.reset();
            }
            column.Measures.push_back(std::move(measure));
        }
    }
    return clip;
}

std::unique_ptr<TQVPiece> ReadSectionClip(const uint8_t* data, size_t size, TQVScore& host) {
    const TQVClipBlock block = ParseSectionClip(data, size);
    TQVMemoryStream stream(std::vector<uint8_t>(data, data + block.Offset + block.Size));
    auto piece = MakeDetached<TQVPiece>(host);
    const int version = host.FileVersion();
    host.SetFileVersion(QVFileVersion);
    try {
        LoadBlock(stream, block, *piece);
    } catch (...) {
        host.SetFileVersion(version);
        throw;
    }
    host.SetFileVersion(version);
    return piece;
}

} // namespace qv
