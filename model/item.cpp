/*
 * Links an item to its owner's list, turns a type byte into an item of the right class, and reads
 * and writes lists of child items. Constructing an item or giving it a new owner attaches it
 * through the owner's TQVItemOwner interface, and destroying it detaches it. The creator table is
 * shared behind one lock and gets the built-in classes before its first lookup. ReadChildItems
 * joins the two halves: CreateItem makes a child, whose constructor may already have listed it,
 * and the child then reads its own block.
 */
#include "model/item.h"

#include "model/block.h"
#include "model/itemclasses.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/column.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/exception.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

namespace qv {

// --- TQVItem -----------------------------------------------------------------

TQVItem::TQVItem(TQVObject* owner) : FOwner(owner) { Register(); }

// Skips Register, so FInOwnerList stays false and the owner has to store the container in its own
// list.
TQVItem::TQVItem(TQVObject* owner, NoOwnerList) : FOwner(owner) {}

namespace {

// The score an item's owner belongs to (nil for an item outside one).
TQVScore* ScoreOfItemOwner(TQVObject* owner) {
    if (!owner) return nullptr;
    if (auto* score = dynamic_cast<TQVScore*>(owner)) return score;
    if (auto* measure = dynamic_cast<TQVMeasure*>(owner)) return measure->Part() ? measure->Part()->Score() : nullptr;
    if (auto* column = dynamic_cast<TQVColumn*>(owner)) return column->Score();
    if (auto* part = dynamic_cast<TQVPart*>(owner)) return part->Score();
    if (auto* piece = dynamic_cast<TQVPiece*>(owner)) return piece->Score();
    if (auto* staff = dynamic_cast<TQVStaff*>(owner)) return staff->Score();
    if (auto* voice = dynamic_cast<TQVVoice*>(owner)) return voice->Score();
    return nullptr;
}

} // namespace

TQVItem::~TQVItem() {
    // A view editing this text in place lets go of it: a later item made
    // at the same address is not taken for the edited one.
    if (FItemType == itText || FItemType == itLyric || FItemType == itExpression || FItemType == itPartName)
        if (TQVScore* score = ScoreOfItemOwner(FOwner))
            for (int i = 0; i < score->GetWindowCount(); ++i)
                if (TQVScoreView* view = score->GetWindow(i)) view->ForgetTextEditItem(this);
    // The derived destructors have already run here, so DetachItem may use the item only as a
    // plain TQVItem.
    Unregister();
}

void TQVItem::Register() {
    FInOwnerList = false;
    auto* list = dynamic_cast<TQVItemOwner*>(FOwner);
    // FInOwnerList stays false both for an owner without item lists and for a locked one, where
    // the holder of the lock does the inserting.
    if (!list || list->ItemListLocked()) return;
    list->AttachItem(this);
    FInOwnerList = true;
}

void TQVItem::Unregister() {
    auto* list = dynamic_cast<TQVItemOwner*>(FOwner);
    // FInOwnerList is not tested first: an item inserted by the code that locked the list sits in
    // that list while its flag is still false.
    if (list) list->DetachItem(this);
    FInOwnerList = false;
}

void TQVItem::Assign(const TQVObject& source) {
    const auto* item = dynamic_cast<const TQVItem*>(&source);
    if (!item) throw EQVAssignError(source.ClassName(), ClassName());
    SetType(item->FItemType);
}

void TQVItem::SetType(uint8_t type) {
    // An unchanged type returns early, which spares the part a needless MeasureItemsChanged.
    if (type == FItemType) return;
    FItemType = type;
    // The part keeps which of its measures hold clefs.
    if (auto* measure = dynamic_cast<TQVMeasure*>(FOwner); measure && measure->Part())
        measure->Part()->MeasureItemsChanged();
}

// Consumes no bytes. A class stored in child lists must override this, since ReadChildItems
// expects a block after each type byte.
void TQVItem::LoadFromStream(TQVStream&) {}

void TQVItem::SaveToStream(TQVStream&) const {}

void TQVItem::GetPropertyIds(std::vector<int>&) const {}

TQVVariant TQVItem::GetPropertyValue(TQVViewStyle, uint8_t) const { return int32_t{0}; }

void TQVItem::SetPropertyValue(TQVViewStyle, uint8_t, const TQVVariant&) {}

void TQVItem::SetOwner(TQVObject* newOwner) {
    // Must come before FOwner changes, because Unregister finds the list through FOwner. Passing
    // the current owner again detaches the item and attaches it anew.
    Unregister();
    FOwner = newOwner;
    Register();
}

int TQVItem::IndexInOwner() const {
    const auto* list = dynamic_cast<const TQVItemOwner*>(FOwner);
    return list ? list->IndexOfOwnedItem(this) : -1;
}

TQVMeasure* TQVItem::GetMeasure() const {
    if (!FOwner) return nullptr;
    if (auto* measure = dynamic_cast<TQVMeasure*>(FOwner)) return measure;
    const auto* ownerItem = dynamic_cast<const TQVItem*>(FOwner);
    if (!ownerItem) return nullptr;
    const uint8_t t = ownerItem->ItemType();
    if (t == itNote || t == itRest) {
        // A fingering on a grace note climbs from the note to its grace group and then to the
        // group's owner. A note outside a group needs only one step up.
        TQVObject* up = ownerItem->Owner();
        if (const auto* group = dynamic_cast<const TQVItem*>(up); group && group->ItemType() == itGraceGroup)
            up = group->Owner();
        return dynamic_cast<TQVMeasure*>(up);
    }
    // Climbs a single level, so the result is nil when the mark or group is not itself owned by a
    // measure.
    if (t == itGraceGroup || IsMarkType(t)) return dynamic_cast<TQVMeasure*>(ownerItem->Owner());
    return nullptr;
}

// --- the item factory --------------------------------------------------------

namespace {

std::array<TQVItemCreator, 256>& Creators() {
    // Built on first call, so registrations made during static initialisation find a ready table.
    // With 256 slots, every uint8_t is a valid index, and an empty slot means no class.
    static std::array<TQVItemCreator, 256> creators;
    return creators;
}

std::mutex& CreatorsLock() {
    static std::mutex lock;
    return lock;
}

// Set while the built-in classes register. Without it, their RegisterItemClass calls would
// re-enter the call_once that is still running.
bool GRegisteringBuiltIns = false;

void EnsureBuiltInClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        GRegisteringBuiltIns = true;
        RegisterModelItemClasses();
        GRegisteringBuiltIns = false;
    });
}

bool NamesOtherObject(uint8_t type) { return type >= ObjectKind::Item && type <= ObjectKind::Score; }

} // namespace

void RegisterItemClass(std::initializer_list<uint8_t> types, TQVItemCreator creator) {
    // The built-in classes come first, so a later registration replaces them.
    if (!GRegisteringBuiltIns) EnsureBuiltInClasses();
    // Taken only after EnsureBuiltInClasses, whose registrations lock this same non-recursive
    // mutex.
    std::lock_guard guard(CreatorsLock());
    for (uint8_t t : types) {
        // Refused bytes are passed over silently, and the other types in the list are still
        // registered.
        if (NamesOtherObject(t)) continue;
        Creators()[t] = creator;
    }
}

void UnregisterItemClass(std::initializer_list<uint8_t> types) {
    // Runs first, or the built-in registration would later refill the slots cleared here.
    EnsureBuiltInClasses();
    std::lock_guard guard(CreatorsLock());
    for (uint8_t t : types) Creators()[t] = nullptr;
}

TQVItemCreator ItemClassCreator(uint8_t type) {
    EnsureBuiltInClasses();
    std::lock_guard guard(CreatorsLock());
    return Creators()[type];
}

bool IsItemType(uint8_t type) {
    EnsureBuiltInClasses();
    std::lock_guard guard(CreatorsLock());
    return static_cast<bool>(Creators()[type]);
}

TQVItem* CreateItem(uint8_t type, TQVObject* owner) {
    EnsureBuiltInClasses();
    TQVItemCreator creator;
    {
        // The creator is copied under the lock but called after its release, so a creator may use
        // the factory itself without deadlocking.
        std::lock_guard guard(CreatorsLock());
        creator = Creators()[type];
    }
    if (!creator) return nullptr;
    TQVItem* item = creator(owner);
    // One class can serve several type bytes, as TQVLyric does for 33, 34 and 35, so the creator
    // cannot tell which one was asked for.
    item->SetType(type);
    return item;
}

// RegisterModelItemClasses builds its TQVMark registrations from this switch, and GetMeasure
// relies on it too. A new mark type left out here gets no class from that loop.
bool IsMarkType(uint8_t t) {
    switch (t) {
    case itAccolade: case itClef: case itKeySignature: case itTimeSignature: case itTempo: case itBarLine:
    case itSwing: case itStaffLines: case itMeasureNumber: case itRehearsal: case itBlockSeparator:
    case itBeatRepeat: case itMeasureRepeat: case itMultiRest: case itDots: case itHarmonicHead:
    case itAccidental: case itGlissando: case itFall: case itLift: case itTuplet: case itDynamic:
    case itArpeggio: case itHang: case itTrill: case itTurn: case itMordent: case itFermata:
    case itArticulation:
    case itBracket: case itVibrato: case itPedal: case itFingering: case itStringNumber: case itLegato:
    case itBreath: case itGuitarLine: case itOpenHiHat: case itHalfOpenHiHat: case itBowDirection:
    case itStopped: case itStaccato: case itPortamento: case itTremolo: case itHandDirection: case itSegno:
    case itCoda: case itDaCapo: case itDalSegno: case itRepeatStart: case itRepeatEnd: case itSectionEnd:
    case itPieceEnd: case itPieceStart: case itUserSymbol: case itMark162: case itOctaveLine: case itBarre:
    case itVolta: case itHarmonicLine: case itBarreBracket: case itVoiceNumber: case itHideStaff:
        return true;
    default: return false;
    }
}

namespace {
// How many child lists the reader is inside of on this thread.
thread_local int GChildListDepth = 0;

// Restores the depth even when a read throws; a count left too high would make later reads on this
// thread skip good lists. Copying is barred because a copy would decrement without having
// incremented.
class TNestingLevel {
public:
    TNestingLevel() { ++GChildListDepth; }
    ~TNestingLevel() { --GChildListDepth; }
    TNestingLevel(const TNestingLevel&) = delete;
    TNestingLevel& operator=(const TNestingLevel&) = delete;
};
} // namespace

void ReadChildItems(TQVStream& stream, TQVObject* owner, uint16_t streamVersion, TQVItemList* list) {
    const uint16_t count = stream.ReadU16();
    // Each child takes at least its type byte and its block length.
    stream.CheckAvailable(count, 5);
    const TNestingLevel level;
    // Children nested deeper than any score goes come from a damaged file:
    // their blocks are skipped, so reading never runs out of stack.
    if (GChildListDepth > MaxItemNesting) {
        // Still steps over each type byte and block, so the enclosing list resumes at its next
        // child. The 65th nested list is the first one skipped.
        for (uint16_t i = 0; i < count; ++i) {
            stream.ReadU8();
            SkipBlock(stream);
        }
        return;
    }
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t type = stream.ReadU8();
        TQVItem* item = CreateItem(type, owner);
        if (!item) {
            SkipBlock(stream);
            continue;
        }
        // An owner that holds no list for it cannot keep the child.
        const bool kept = item->InOwnerList() || list;
        // A child nobody keeps is still loaded, which moves the stream past its block, and is then
        // freed at the end of the pass or when loading throws.
        std::unique_ptr<TQVItem> orphan(kept ? nullptr : item);
        if (list && !item->InOwnerList()) list->Add(item);
        item->SetStreamVersion(streamVersion);
        item->LoadFromStream(stream);
    }
}

void WriteChildItems(TQVStream& stream, const TQVItemList* items) {
    // The loop uses the clamped count, so the header matches what follows: of 70000 children, the
    // first 65535 are written. A nil list writes a count of 0.
    const int count = items ? std::min(items->Count(), 0xFFFF) : 0;
    stream.WriteU16(static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) {
        const TQVItem* item = (*items)[i];
        stream.WriteU8(item->ItemType());
        item->SaveToStream(stream);
    }
}

} // namespace qv
