// The base class of every element of the score tree that lives in an item
// list, the owners that hold items, and the item factory keyed by type byte.
#pragma once

#include "model/itemtypes.h"
#include "model/object.h"
#include "model/propertyids.h"
#include "model/record.h"
#include "model/types.h"
#include "platform/base/streams.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace qv {

class TQVItem;
class TQVMeasure;
struct TQVCalcItem;
struct TQVPositionEntry;

using TQVItemList = TQVOwnedList<TQVItem>;

// Bits of an item's run-time flag byte.
namespace RunFlag {
constexpr uint8_t Selected = 0x10; // selected before a relayout: the new layout item is selected again
// Inserted and not placed yet: the next pagination that reaches the item's
// page moves it clear of its neighbours once (layout/autoplacement.cpp).
constexpr uint8_t AutoPlace = 0x20;
// Edited in place by a window (or being advanced to): a lyric is laid out
// even while it shows no text.
constexpr uint8_t Edited = 0x08;
} // namespace RunFlag

// A container that holds items in one of its lists. While its list lock is
// set, a newly constructed item is not appended: the code that set the lock
// inserts it at the index it chooses.
class TQVItemOwner {
public:
    virtual ~TQVItemOwner() = default;
    virtual bool ItemListLocked() const = 0;
    // Appends (takes ownership of) an item that names this owner.
    virtual void AttachItem(TQVItem* item) = 0;
    // Takes an item out of the list without freeing it.
    virtual void DetachItem(TQVItem* item) = 0;
    virtual int IndexOfOwnedItem(const TQVItem* item) const = 0;
};

class TQVItem : public TQVObject {
public:
    // Stores the owner and, unless the owner's list lock is set, appends the
    // item to the owner's list.
    explicit TQVItem(TQVObject* owner);
    // Takes the item out of its owner's list. Lists the item owns are freed by
    // each class's own destructor.
    ~TQVItem() override;

    const char* ClassName() const override { return "TQVItem"; }

    TQVObject* Owner() const { return FOwner; }
    uint8_t ItemType() const { return FItemType; }
    uint16_t DataSize() const { return static_cast<uint16_t>(FData.Size()); }
    TQVRecord& Data() { return FData; }
    const TQVRecord& Data() const { return FData; }
    uint16_t StreamVersion() const { return FStreamVersion; }
    void SetStreamVersion(uint16_t version) { FStreamVersion = version; }

    // Copies the type byte from another item; other sources raise
    // EQVAssignError. Element classes copy their record and lists too.
    virtual void Assign(const TQVObject& source);
    virtual void SetType(uint8_t type);
    virtual void* GetPluginInterface() { return nullptr; }
    virtual void LoadFromStream(TQVStream& stream);
    virtual void SaveToStream(TQVStream& stream) const;
    // The property ids the item offers, in the order an editor shows them.
    virtual void GetPropertyIds(std::vector<int>& list) const;
    virtual TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const;
    virtual void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value);

    // Items that hold lines of text (lyrics, texts) empty them, and say when
    // they show no text; the undo replay of an in-place edit uses these.
    virtual void ClearTextLines() {}
    virtual bool TextIsEmpty() const { return false; }

    // Moves the item to another owner's list (the new owner's lock is honoured).
    void SetOwner(TQVObject* newOwner);
    // Index in the owner's list; -1 when the owner holds no such list or the
    // item is not in it.
    int IndexInOwner() const;
    // The measure that holds the item, through notes, rests, grace-note groups
    // and marks; nil for items of a column, part, piece or the score.
    TQVMeasure* GetMeasure() const;
    // Whether the owner holds the item in one of its lists.
    bool InOwnerList() const { return FInOwnerList; }

    // Run-time values, never stored.
    uint8_t FRunFlags = 0;
    TQVVoiceRef VoiceRef;
    // Links to the layout entries that show the item, set by the layout and
    // valid until its column is laid out again; not owned.
    TQVCalcItem* FirstLayoutItem = nullptr; // the last of the item's chain of layout items
    TQVCalcItem* LayoutItem = nullptr;      // the item's main layout item
    TQVPositionEntry* PositionEntry = nullptr;

protected:
    // For containers (measures, columns) that are held by their owner in a
    // list of their own, not in an item list.
    struct NoOwnerList {};
    TQVItem(TQVObject* owner, NoOwnerList);
    // Sets the length of the fixed data record (once, in the constructor).
    void SetDataSize(uint16_t size) { FData.Resize(size); }

    uint8_t FItemType = 0;
    TQVRecord FData;

private:
    void Register();
    void Unregister();

    TQVObject* FOwner = nullptr;
    uint16_t FStreamVersion = 0;
    bool FInOwnerList = false;
};

// --- the item factory --------------------------------------------------------

using TQVItemCreator = std::function<TQVItem*(TQVObject* owner)>;

// Registers the class created for the given type bytes. The bytes 244 to 251
// name other objects and are refused.
void RegisterItemClass(std::initializer_list<uint8_t> types, TQVItemCreator creator);
void UnregisterItemClass(std::initializer_list<uint8_t> types);
// The creator registered for a type byte (empty when none).
TQVItemCreator ItemClassCreator(uint8_t type);
// Creates the item for a type byte with the given owner and sets its type;
// nil (and nothing created) for a byte with no class.
TQVItem* CreateItem(uint8_t type, TQVObject* owner);
bool IsItemType(uint8_t type);
// The type bytes of the mark classes (clefs, keys, lines and other symbols).
bool IsMarkType(uint8_t type);

// How deep child item lists nest at most when read: scores go a few levels
// deep (a grace-note group's notes and their marks); deeper lists are skipped.
constexpr int MaxItemNesting = 64;

// Reads a child item list section: u16 count, then per child its type byte and
// block. A type byte with no class is skipped with its block. Children get the
// given stream version before they read themselves. A list nested more than
// MaxItemNesting lists deep is skipped whole. An owner that keeps its
// children in a list of its own (List) gets them appended there; otherwise
// a child its owner holds no list for is dropped.
void ReadChildItems(TQVStream& stream, TQVObject* owner, uint16_t streamVersion, TQVItemList* list = nullptr);
// Writes a child item list section.
void WriteChildItems(TQVStream& stream, const TQVItemList* items);

} // namespace qv
