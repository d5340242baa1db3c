// The items of one part in one measure, with the measure's record and block.
#pragma once

#include "model/item.h"

#include <cstdint>
#include <vector>

namespace qv {

class TQVPart;
struct TQVCalcItem;
struct TQVColumnLayout;

// One beam group of a measure: the indexes of its first and last note in the
// measure's beamed notes, and the group's beam layout item (set by the layout).
struct TQVBeamGroup {
    uint16_t First = 0;
    uint16_t Last = 0;
    TQVCalcItem* BeamItem = nullptr;
};

// Offsets in the 32-byte measure record.
namespace MeasureRec {
constexpr size_t Size = 32;
constexpr size_t BeamStyle = 0;       // 0 none, 1 one group, 2 by time signature, n + 1 = n groups
constexpr size_t BeamStyleActive = 1; // 0: the score's automatic beaming applies
constexpr size_t Flags = 2;           // bit 0 one voice, bit 1 marked rests, bit 4 beams continue
constexpr size_t Value4 = 4;
constexpr size_t PageBreak = 20;      // i16, part views
constexpr size_t SystemBreak = 22;    // part views
constexpr size_t DragOffset = 24;     // i16, -800..800
constexpr size_t SpaceAfter = 26;     // i16, part views
constexpr size_t Value29 = 29;
} // namespace MeasureRec

class TQVMeasure : public TQVItem, public TQVItemOwner {
public:
    // Registers the measure at the end of the part's measure list; raises
    // "Is not owner of the measure" without a part.
    explicit TQVMeasure(TQVPart* part);
    ~TQVMeasure() override;

    const char* ClassName() const override { return "TQVMeasure"; }

    void Assign(const TQVObject& source) override;

    // The item list.
    void AddItem(TQVItem* item);
    void RemoveItem(TQVItem* item);
    void InsertItem(int index, TQVItem* item);
    int IndexOfItem(const TQVItem* item) const { return FItems.IndexOf(item); }
    void DeleteItemAt(int index);
    void MoveItem(int from, int to) { FItems.Move(from, to); }
    int GetItemCount() const { return FItems.Count(); }
    TQVItem* GetItem(int index) const { return FItems.Get(index); }
    const TQVItemList& Items() const { return FItems; }
    void ClearItems();
    // Frees an item; when the list holds it, its entry becomes nil so the
    // caller's list stays aligned.
    void FreeItemInList(TQVItem* item, std::vector<TQVItem*>* list);

    bool FListLock = false;

    // TQVItemOwner
    bool ItemListLocked() const override { return FListLock; }
    void AttachItem(TQVItem* item) override { AddItem(item); }
    void DetachItem(TQVItem* item) override { RemoveItem(item); }
    int IndexOfOwnedItem(const TQVItem* item) const override { return IndexOfItem(item); }

    TQVPart* Part() const { return FPart; }
    int Index() const { return FIndex; }
    void SetIndex(int index) { FIndex = index; }

    std::vector<uint16_t>& ExtraValues() { return FExtraValues; }
    const std::vector<uint16_t>& ExtraValues() const { return FExtraValues; }
    std::vector<uint8_t>& StaffFlags() { return FStaffFlags; }
    const std::vector<uint8_t>& StaffFlags() const { return FStaffFlags; }
    // The notes of the measure that belong to a beam group (not owned).
    std::vector<TQVItem*>& BeamedNotes() { return FBeamedNotes; }
    // The beam groups by group number.
    std::vector<TQVBeamGroup>& BeamGroups() { return FBeamGroups; }
    const std::vector<TQVBeamGroup>& BeamGroups() const { return FBeamGroups; }

    // Velocities of the notes and grace-note groups, through the score.
    void RecalcVelocities();
    void UpdateVelocities(int start, int length);
    void UpdateTabPositions();
    // Rebuilds the beam groups of one voice (0 = every voice).
    void Rebeam(int group, int voiceIdentifier, bool useTuplets, TQVItem* note, bool layoutStems);

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;

    // Set by the layout engine; not owned, not stored.
    TQVColumnLayout* FColumnLayout = nullptr;
    std::vector<uint16_t> FStaffCounters; // one per staff of the part
    uint8_t FLaidOut = 0;

private:
    void SetDefaults();
    void ReadSections(TQVStream& stream, class TQVBlockReader& block);

    TQVPart* FPart;
    int FIndex = 0;
    TQVItemList FItems;
    std::vector<uint16_t> FExtraValues;
    std::vector<uint8_t> FStaffFlags;
    std::vector<TQVItem*> FBeamedNotes;
    std::vector<TQVBeamGroup> FBeamGroups;
};

} // namespace qv
