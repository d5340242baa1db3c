/*
 * Keeps a measure's item list and record, and reads and writes them as a block. Items reach the
 * list through the owner interface when they are created, unless FListLock is set; adding,
 * inserting, removing and clearing tell the part. Removing or clearing items also takes them out
 * of the beamed-note list, which holds plain pointers. The beam groups are not stored, so loading
 * ends with a Rebeam. Velocity and effect updates pass the affected notes and grace groups on to
 * the score and its editing services.
 */
#include "model/measure.h"

#include "model/block.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "platform/base/exception.h"

#include <algorithm>

namespace qv {

// The base class gets NoOwnerList, so registration is left to the AddMeasure call. It comes last
// so that the part receives a measure whose record already has its size and defaults.
TQVMeasure::TQVMeasure(TQVPart* part) : TQVItem(part, NoOwnerList{}), FPart(part) {
    if (!part) throw EQVError("Is not owner of the measure");
    SetDataSize(MeasureRec::Size);
    SetDefaults();
    part->AddMeasure(this);
}

// While FListLock is set, AddItem returns at once, so creating the item leaves the list alone. The
// lock has to come off on both paths: left on after an exception, it would keep every later item
// out of the list.
TQVItem* TQVMeasure::NewUnlistedItem(uint8_t type) {
    FListLock = true;
    TQVItem* item = nullptr;
    try {
        item = CreateItem(type, this);
    } catch (...) {
        FListLock = false;
        throw;
    }
    FListLock = false;
    return item;
}

TQVMeasure::~TQVMeasure() {
    ClearItems();
    if (FPart) FPart->RemoveMeasure(this);
}

void TQVMeasure::SetDefaults() {
    FData.Clear();
    FData.SetU8(MeasureRec::Value4, 8);
    FData.SetU8(MeasureRec::Value29, 1);
}

void TQVMeasure::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVMeasure*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    // This also drops the beam groups, and they are not rebuilt here, so the copy needs a Rebeam
    // before they can be used.
    ClearItems();
    FData = other->FData;
    FData.Resize(MeasureRec::Size);
    FExtraValues = other->FExtraValues;
    for (const TQVItem* src : other->FItems) {
        TQVItem* copy = CreateItem(src->ItemType(), this);
        if (copy) copy->Assign(*src);
    }
}

void TQVMeasure::AddItem(TQVItem* item) {
    if (FListLock) return;
    FItems.Add(item);
    if (FPart) FPart->MeasureItemsChanged();
}

// The item is still read after it has left the list, to find the beam lists that point to it. A
// note joined from the previous measure can be in that measure's list too. The places kept in
// FBeamGroups are not adjusted here; Rebeam sets them again.
void TQVMeasure::RemoveItem(TQVItem* item) {
    FItems.Remove(item);
    if (FPart) FPart->MeasureItemsChanged();
    if (item->ItemType() != itNote) return;
    std::erase(FBeamedNotes, item);
    if (item->Data().Bit(NoteRec::ViewFlags, NoteFlag::BeamFromPrevious) && FPart && FIndex > 0) {
        if (TQVMeasure* previous = FPart->GetMeasure(FIndex - 1)) std::erase(previous->FBeamedNotes, item);
    }
}

void TQVMeasure::InsertItem(int index, TQVItem* item) {
    FItems.Insert(index, item);
    if (FPart) FPart->MeasureItemsChanged();
}

void TQVMeasure::DeleteItemAt(int index) {
    if (TQVItem* item = FItems.Get(index)) RemoveItem(item);
}

void TQVMeasure::ClearItems() {
    FBeamedNotes.clear();
    FBeamGroups.clear();
    FItems.Clear();
    if (FPart) FPart->MeasureItemsChanged();
}

// The views are told while the item still exists, so the delete has to stay last.
void TQVMeasure::FreeItemInList(TQVItem* item, std::vector<TQVItem*>* list) {
    if (list) std::replace(list->begin(), list->end(), item, static_cast<TQVItem*>(nullptr));
    if (TQVScore* score = FPart ? FPart->Score() : nullptr)
        for (int i = 0; i < score->GetWindowCount(); ++i)
            if (TQVScoreView* view = score->GetWindow(i)) view->ItemFreed(item);
    delete item;
}

void TQVMeasure::RecalcVelocities() {
    TQVScore* score = FPart ? FPart->Score() : nullptr;
    if (!score) return;
    for (TQVItem* item : FItems)
        if (item->ItemType() == itNote || item->ItemType() == itGraceGroup) score->CalcItemVelocity(item);
}

void TQVMeasure::UpdateVelocities(int start, int length) {
    TQVScore* score = FPart ? FPart->Score() : nullptr;
    if (!score) return;
    // A note holds its start at record offset 2, a grace-note group at 0.
    for (TQVItem* item : FItems) {
        if (item->ItemType() != itNote && item->ItemType() != itGraceGroup) continue;
        const int tick =
            item->Data().U16(item->ItemType() == itNote ? NoteRec::Position : GraceRec::Position);
        // Both ends count: with start 0 and length 128 an item at tick 128 is updated too.
        if (tick >= start && tick <= start + length) score->CalcItemVelocity(item);
    }
}

void TQVMeasure::UpdateEffects(int start, int length) {
    TQVScore* score = FPart ? FPart->Score() : nullptr;
    TQVEditingServices* editing = score ? score->Editing() : nullptr;
    if (!editing) return;
    for (const uint8_t type : {uint8_t{itNote}, uint8_t{itGraceGroup}})
        for (TQVItem* item : FItems) {
            if (item->ItemType() != type) continue;
            const int tick = item->Data().U16(type == itNote ? NoteRec::Position : GraceRec::Position);
            if (tick >= start && tick <= start + length) editing->CalcEffects(item);
        }
}

void TQVMeasure::UpdateTabPositions() {
    if (!FPart) return;
    for (TQVItem* item : FItems)
        if (item->ItemType() == itNote) FPart->UpdateTabPositions(item, false);
}

void TQVMeasure::LoadFromStream(TQVStream& stream) {
    if (FPart) SetStreamVersion(static_cast<uint16_t>(FPart->LoadVersion()));
    ReadBlock(stream, [&](TQVBlockReader& block) { ReadSections(stream, block); });
    Rebeam(0, -1, true, nullptr, false);
}

void TQVMeasure::ReadSections(TQVStream& stream, TQVBlockReader& block) {
    if (block.Has(1)) ReadRecordSection(stream, FData);
    if (block.Has(2)) {
        const uint16_t count = stream.ReadU16();
        if (count > MaxItems) throw EQVError("Error reading measure items");
        stream.CheckAvailable(count, 5);
        for (uint16_t i = 0; i < count; ++i) {
            const uint8_t type = stream.ReadU8();
            TQVItem* item = CreateItem(type, this);
            if (!item) throw EQVError("Error item");
            item->SetStreamVersion(StreamVersion());
            item->LoadFromStream(stream);
            // Among more than 1000 items the lyrics are dropped, but each is loaded first so that
            // the stream stands at the next item.
            if (count > 1000 && type == itLyric) delete item;
        }
    }
    if (block.Has(3)) {
        const uint16_t count = stream.ReadU16();
        stream.CheckAvailable(count, 2);
        FExtraValues.assign(count, 0);
        for (uint16_t i = 0; i < count; ++i) FExtraValues[i] = stream.ReadU16();
    }
    if (block.Has(4)) {
        const uint16_t count = stream.ReadU16();
        FStaffFlags = stream.ReadBytes(count);
    }
}

void TQVMeasure::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 4);
    WriteRecordSection(stream, FData);
    WriteChildItems(stream, &FItems);
    // The count is written in 16 bits, so at most 65535 values are stored; looping to the capped
    // number keeps count and data in step.
    const size_t extra = std::min<size_t>(FExtraValues.size(), 0xFFFF);
    stream.WriteU16(static_cast<uint16_t>(extra));
    for (size_t i = 0; i < extra; ++i) stream.WriteU16(FExtraValues[i]);
    const size_t flags = std::min<size_t>(FStaffFlags.size(), 0xFFFF);
    stream.WriteU16(static_cast<uint16_t>(flags));
    stream.WriteBuffer(FStaffFlags.data(), flags);
    block.Finish();
}

} // namespace qv
