// Embedded objects of other applications (161). This system has no OLE: the
// container keeps the object's stored data (draw aspect and storage bytes)
// and writes it back unchanged; the object is drawn as a placeholder box and
// can be neither inserted nor activated here. Nothing stored is ever run.
#pragma once

#include "model/pluginwrappers.h"
#include "model/item.h"
#include "platform/base/exception.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Failures of the OLE container, with the messages the user sees.
class EQVOleError : public EQVError {
public:
    using EQVError::EQVError;
};

namespace OleRec {
constexpr size_t Size = 20;
constexpr size_t X = 0;
constexpr size_t Y = 2;
constexpr size_t Width = 4;   // u16, container width in pixels x 8
constexpr size_t Height = 6;
constexpr size_t Page = 8;
constexpr size_t DrawFlags = 10;
constexpr size_t StaffVoice = 11;
constexpr size_t Tick = 12;
constexpr size_t PartX = 14;
constexpr size_t PartY = 16;
constexpr size_t PartDrawFlags = 18;
} // namespace OleRec

// The container stream: u32 signature "BDOC", u32 draw aspect, u32 size, the
// compound-file storage of the object.
class TQVOleContainer {
public:
    static constexpr uint32_t Signature = 0x434F4442;
    static constexpr uint32_t AspectContent = 1;
    static constexpr uint32_t AspectIcon = 4;

    bool HasObject() const { return FHasObject; }
    uint32_t DrawAspect() const { return FDrawAspect; }
    const std::vector<uint8_t>& Storage() const { return FStorage; }
    // Takes the stored data of an object (as read from a file elsewhere).
    void SetStorage(std::vector<uint8_t> storage, uint32_t drawAspect = AspectContent);
    void Clear();
    void Assign(const TQVOleContainer& source);

    // Destroys the object held, then reads the container stream; a wrong
    // signature raises "Invalid stream format". A storage of length 0 leaves
    // the container empty.
    void LoadFromStream(TQVStream& stream);
    // Raises "Operation not allowed on an empty OLE container" when empty.
    void SaveToStream(TQVStream& stream) const;

    // The name shown in the placeholder box: the object's type as its stored
    // data names it ("Microsoft Excel Worksheet"), else "Embedded object";
    // "Empty object" for an empty container.
    std::string ObjectName() const;

    // Inserting and activating need OLE, which this system does not have:
    // the dialog creates nothing and a verb raises an EQVOleError.
    bool InsertObjectDialog();
    void DoVerb(int verb);

private:
    bool FHasObject = false;
    uint32_t FDrawAspect = AspectContent;
    std::vector<uint8_t> FStorage;
};

class TQVOleObject : public TQVItem {
public:
    explicit TQVOleObject(TQVObject* owner);
    ~TQVOleObject() override;
    const char* ClassName() const override { return "TQVOleObject"; }

    // Copies the record and the container's stored data (copy, paste and
    // undo rely on it).
    void Assign(const TQVObject& source) override;

    int16_t GetX(TQVViewStyle style) const;
    int16_t GetY(TQVViewStyle style) const;
    void SetX(TQVViewStyle style, int16_t value);
    void SetY(TQVViewStyle style, int16_t value);

    TQVOleContainer& Container() { return FContainer; }
    const TQVOleContainer& Container() const { return FContainer; }

    // The host window closed with the container at the given size in pixels:
    // for an item of the score or of a measure the size is taken over, the
    // score laid out again from the item's page, repainted and changed.
    void HostFormClosed(int containerWidth, int containerHeight);
    // The object changed: repaints the score and raises its changed event;
    // never twice at once, nothing while the item is being destroyed.
    void ObjectChanged();

    // An empty container is written as a storage of length 0.
    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;
    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

private:
    class TQVScore* OwnerScore() const;
    TQVOleContainer FContainer;
    bool FBusy = false;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVOleObject& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVOleObject FPluginWrapper{this};
};

} // namespace qv
