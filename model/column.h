// One measure position of a piece across all its parts: time signature,
// breaks, the column-level marks, the layout adjustments of the score views
// and the title of a movement that starts here.
#pragma once

#include "model/pluginwrappers.h"
#include "model/item.h"
#include "model/layoutarrays.h"

#include <cstdint>
#include <string>

namespace qv {

class TQVPiece;
class TQVScore;

// Offsets in the 40-byte column record.
namespace ColumnRec {
constexpr size_t Size = 40;
constexpr size_t PageBreak = 10;      // i16; value - 1 empty pages follow
constexpr size_t SystemBreak = 12;    // 0 none, else a break (SystemBreakKind)
constexpr size_t TimeSignature = 14;  // u16, beats << 8 | note value; 0 = running
constexpr size_t FrameLineWidth = 16;
constexpr size_t FrameLineStyle = 17;
constexpr size_t HorizontalOffset = 32; // i16, -800..800
constexpr size_t LayoutFlags = 34;    // bit 5 not aligned, bit 6 number hidden, bit 7 hidden
constexpr size_t SpaceAfter = 36;     // i16
constexpr size_t ReservedTail = 38;   // 2 bytes, carried as read
} // namespace ColumnRec

// The system-break byte of a column (and of a measure in the part views).
namespace SystemBreakKind {
constexpr uint8_t Break = 1;
// A break a file asked for: kept where the measures since the break before
// it stand on one system. A system that starts with the measures its
// predecessor could not hold passes over the first such break it meets.
constexpr uint8_t WhereItFits = 2;
// With the column's page break: a page break a file asked for, kept where
// the page holds the systems since the page break before it. A page that
// starts with the systems its predecessor could not hold passes over the
// first such page break it meets, which then breaks the system only (as
// WhereItFits does).
constexpr uint8_t PageWhereItFits = 3;
} // namespace SystemBreakKind

class TQVColumn : public TQVItem, public TQVItemOwner {
public:
    // Appends itself to the piece's columns (unless the piece's list lock is
    // set); raises "Is not owner of the Piece" without one.
    explicit TQVColumn(TQVPiece* piece);
    ~TQVColumn() override;

    const char* ClassName() const override { return "TQVColumn"; }

    // Copies the record, the space-before array and the items; the movement
    // title stays.
    void Assign(const TQVObject& source) override;

    TQVPiece* Piece() const { return FPiece; }
    TQVScore* Score() const;
    int ColumnIndex() const { return FColumnIndex; }
    void SetColumnIndex(int index) { FColumnIndex = index; }

    void AddItem(TQVItem* item);
    void InsertItem(int index, TQVItem* item);
    void RemoveItem(TQVItem* item);
    int IndexOfItem(const TQVItem* item) const { return FItems.IndexOf(item); }
    int GetItemCount() const { return FItems.Count(); }
    TQVItem* GetItem(int index) const { return FItems.Get(index); }
    const TQVItemList& Items() const { return FItems; }
    void ClearItems() { FItems.Clear(); }
    // Frees the multi-measure rest marks (type 42).
    void DeleteMultiRests();
    bool FListLock = false;

    // TQVItemOwner
    bool ItemListLocked() const override { return FListLock; }
    void AttachItem(TQVItem* item) override { AddItem(item); }
    void DetachItem(TQVItem* item) override { RemoveItem(item); }
    int IndexOfOwnedItem(const TQVItem* item) const override { return IndexOfItem(item); }

    uint16_t TimeSignature() const { return FData.U16(ColumnRec::TimeSignature); }
    TQVLayoutArray<int16_t>& SpaceBefore() { return FSpaceBefore; }
    const TQVLayoutArray<int16_t>& SpaceBefore() const { return FSpaceBefore; }
    const std::string& MovementTitle() const { return FMovementTitle; }
    void SetMovementTitle(const std::string& title) { FMovementTitle = title; }

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;

private:
    void ReadSections(TQVStream& stream, class TQVBlockReader& block);

    TQVItemList FItems;
    TQVLayoutArray<int16_t> FSpaceBefore;
    std::string FMovementTitle;
    TQVPiece* FPiece;
    int FColumnIndex = 0;

    // Plug-in interface
public:
    TIQVSystem& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVSystem FPluginWrapper{this};
};

} // namespace qv
