#include "model/oleobject.h"

#include "model/block.h"
#include "model/elementfields.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/score.h"

#include <algorithm>

namespace qv {

namespace {
constexpr uint16_t PartViewVersion = 1033;
}

// --- TQVOleContainer -------------------------------------------------------------

void TQVOleContainer::SetStorage(std::vector<uint8_t> storage, uint32_t drawAspect) {
    FStorage = std::move(storage);
    FDrawAspect = drawAspect;
    FHasObject = !FStorage.empty();
}

void TQVOleContainer::Clear() {
    FStorage.clear();
    FDrawAspect = AspectContent;
    FHasObject = false;
}

void TQVOleContainer::Assign(const TQVOleContainer& source) {
    FHasObject = source.FHasObject;
    FDrawAspect = source.FDrawAspect;
    FStorage = source.FStorage;
}

void TQVOleContainer::LoadFromStream(TQVStream& stream) {
    Clear();
    const uint32_t signature = stream.ReadU32();
    if (signature != Signature) throw EQVOleError("Invalid stream format");
    const uint32_t aspect = stream.ReadU32();
    const uint32_t size = stream.ReadU32();
    stream.CheckAvailable(size);
    std::vector<uint8_t> storage = stream.ReadBytes(size);
    SetStorage(std::move(storage), aspect);
}

void TQVOleContainer::SaveToStream(TQVStream& stream) const {
    if (!FHasObject) throw EQVOleError("Operation not allowed on an empty OLE container");
    stream.WriteU32(Signature);
    stream.WriteU32(FDrawAspect);
    stream.WriteU32(static_cast<uint32_t>(FStorage.size()));
    stream.WriteBuffer(FStorage.data(), FStorage.size());
}

std::string TQVOleContainer::ObjectName() const { return FHasObject ? "Embedded object" : "Empty object"; }

bool TQVOleContainer::InsertObjectDialog() { return false; }

void TQVOleContainer::DoVerb(int) {
    throw EQVOleError("Embedded objects cannot be opened on this system");
}

// --- TQVOleObject ----------------------------------------------------------------

TQVOleObject::TQVOleObject(TQVObject* owner) : TQVItem(owner) {
    FItemType = itOleObject;
    SetDataSize(OleRec::Size);
}

TQVOleObject::~TQVOleObject() { FBusy = true; }

void TQVOleObject::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVOleObject*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    FData = other->FData;
    FContainer.Assign(other->FContainer);
}

int16_t TQVOleObject::GetX(TQVViewStyle s) const { return GetViewI16(FData, s, OleRec::X, OleRec::PartX); }
int16_t TQVOleObject::GetY(TQVViewStyle s) const { return GetViewI16(FData, s, OleRec::Y, OleRec::PartY); }
void TQVOleObject::SetX(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, OleRec::X, OleRec::PartX, v); }
void TQVOleObject::SetY(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, OleRec::Y, OleRec::PartY, v); }

TQVScore* TQVOleObject::OwnerScore() const {
    if (auto* score = dynamic_cast<TQVScore*>(Owner())) return score;
    if (auto* measure = dynamic_cast<TQVMeasure*>(Owner())) return measure->Part() ? measure->Part()->Score() : nullptr;
    return nullptr;
}

void TQVOleObject::HostFormClosed(int containerWidth, int containerHeight) {
    TQVScore* score = OwnerScore();
    if (!score) return;
    FData.SetU16(OleRec::Width, static_cast<uint16_t>(containerWidth * 8));
    FData.SetU16(OleRec::Height, static_cast<uint16_t>(containerHeight * 8));
    score->Relayout(std::max(FData.U16(OleRec::Page) - 1, 0), -1, -1);
    score->InvalidateViews();
    score->Changed();
}

void TQVOleObject::ObjectChanged() {
    if (FBusy) return;
    FBusy = true;
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{FBusy};
    if (TQVScore* score = OwnerScore()) {
        score->InvalidateViews();
        score->Changed();
    }
}

void TQVOleObject::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) {
            try {
                FContainer.LoadFromStream(stream);
            } catch (...) {
                // A damaged container stream leaves the container empty.
                FContainer.Clear();
                throw;
            }
        }
        if (StreamVersion() != 0 && StreamVersion() < PartViewVersion) {
            FData.SetI16(OleRec::PartX, FData.I16(OleRec::X));
            FData.SetI16(OleRec::PartY, FData.I16(OleRec::Y));
            FData.SetU8(OleRec::PartDrawFlags, FData.U8(OleRec::DrawFlags));
        }
    });
}

void TQVOleObject::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 2);
    WriteRecordSection(stream, FData);
    if (FContainer.HasObject()) {
        FContainer.SaveToStream(stream);
    } else {
        // An empty container would fail the whole save: it is written as a
        // storage of length 0 and reads back empty.
        stream.WriteU32(TQVOleContainer::Signature);
        stream.WriteU32(FContainer.DrawAspect());
        stream.WriteU32(0);
    }
    block.Finish();
}

void TQVOleObject::GetPropertyIds(std::vector<int>& list) const {
    AddPropertyIds(*this, list, {piOffsetX, piOffsetY, piWidth, piHeight, piOnEveryPage}, 4);
}

TQVVariant TQVOleObject::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    switch (id) {
    case piOffsetX: return GetX(vs);
    case piOffsetY: return GetY(vs);
    case piWidth: return FData.U16(OleRec::Width);
    case piHeight: return FData.U16(OleRec::Height);
    case piOnEveryPage: return FData.U16(OleRec::Page) == 0;
    default: return {};
    }
}

void TQVOleObject::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    const int64_t n = VariantToInt(value);
    switch (id) {
    case piOffsetX: SetX(vs, static_cast<int16_t>(n)); break;
    case piOffsetY: SetY(vs, static_cast<int16_t>(n)); break;
    case piWidth: FData.SetU16(OleRec::Width, static_cast<uint16_t>(n)); break;
    case piHeight: FData.SetU16(OleRec::Height, static_cast<uint16_t>(n)); break;
    case piOnEveryPage: SetOnEveryPage(*this, OleRec::Page, VariantToBool(value)); break;
    default: break;
    }
}

} // namespace qv
