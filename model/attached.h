// The list of items attached to an element (the marks, slurs and lyrics of a
// note or rest, the notes of a grace-note group): created with the element,
// owned by it, and closed to new entries while its attach lock is set.
#pragma once

#include "model/elementfields.h"
#include "model/item.h"

namespace qv {

class TQVAttachedItems : public TQVItemOwner {
public:
    // The element frees its items in its own destructor (FreeChildren), while
    // it is still whole.
    ~TQVAttachedItems() override { FChildren.Clear(); }

    // Appends; ignored while the attach lock is set.
    void AddChild(TQVItem* item) {
        if (!FAttachLock && item && FChildren.IndexOf(item) < 0) FChildren.Add(item);
    }
    // Inserts at index (appends out of range); ignored while locked.
    void InsertChild(int index, TQVItem* item) {
        if (!FAttachLock && item && FChildren.IndexOf(item) < 0) FChildren.Insert(index, item);
    }
    // Takes an item out without freeing it; nothing when it is not attached.
    void RemoveChild(TQVItem* item) { FChildren.Remove(item); }
    int IndexOfChild(const TQVItem* item) const { return FChildren.IndexOf(item); }
    int GetChildCount() const { return FChildren.Count(); }
    TQVItem* GetChild(int index) const { return FChildren.Get(index); }
    void FreeChildren() { FChildren.Clear(); }
    const TQVItemList& Children() const { return FChildren; }

    bool FAttachLock = false;

    // TQVItemOwner
    bool ItemListLocked() const override { return FAttachLock; }
    void AttachItem(TQVItem* item) override { AddChild(item); }
    void DetachItem(TQVItem* item) override { RemoveChild(item); }
    int IndexOfOwnedItem(const TQVItem* item) const override { return IndexOfChild(item); }

protected:
    // Copies of the source's attached items, made through the item factory.
    void CopyChildren(const TQVAttachedItems& source, TQVObject* self) {
        for (const TQVItem* child : source.FChildren) {
            TQVItem* copy = CreateItem(child->ItemType(), self);
            if (!copy) continue;
            if (!copy->InOwnerList()) {
                delete copy; // the lock is set: nothing can be attached
                continue;
            }
            copy->Assign(*child);
        }
    }

    TQVItemList FChildren;
};

// The view-dependent rule of the display fields held twice: readers take
// the part-view copy for vsPart and vsVoice and the score copy otherwise
// (ViewOffset, model/elementfields.h); writers set the part-view copy for
// vsPart and vsVoice, both for vsAll and the score copy otherwise.
template <class Set>
void WriteByView(TQVViewStyle vs, size_t score, size_t part, Set set) {
    if (IsPartViewStyle(vs)) {
        set(part);
    } else if (vs == TQVViewStyle::vsAll) {
        set(score);
        set(part);
    } else {
        set(score);
    }
}

// Fills an item's voice address from its staff-and-voice byte: the part
// index from the measure's part, the staff and voice indices from the byte,
// and the voice identifier from that voice when the part has it; without a
// measure only the part index is set, to 0.
void FillVoiceRef(TQVItem& item, uint8_t voiceCode);

} // namespace qv
