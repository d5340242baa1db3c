// Slurs and ties: a cubic curve from its start note (the owner) to a later
// note, with end points and control points kept per view.
#pragma once

#include "model/pluginwrappers.h"
#include "model/item.h"

namespace qv {

// Offsets in the 60-byte slur record.
namespace LigaRec {
constexpr size_t Size = 60;
constexpr size_t Span = 0;      // u16 time from the start note; 0 = the start note's length
constexpr size_t EndVoice = 2;  // staff << 4 | voice of the end note
constexpr size_t Flags = 3;     // bit 0 down, bit 1 split, bits 2-3 placement, bit 4 tie, bits 5-6 stem side, bit 7 hidden
constexpr size_t StartX = 4;
constexpr size_t StartY = 6;
constexpr size_t EndX = 8;
constexpr size_t EndY = 10;
constexpr size_t Control1X = 12; // 0 = computed shape
constexpr size_t Control1Y = 14;
constexpr size_t Control2X = 16;
constexpr size_t Control2Y = 18;
constexpr size_t Color = 20;     // i32
constexpr size_t LineStyle = 24;
constexpr size_t SymbolSet = 25;
constexpr size_t PartStartX = 28; // part-view copies of StartX .. Control2Y
constexpr size_t PartFlags = 44;
constexpr size_t LineWidth = 48;  // f32; 0 = the default width
constexpr size_t TabStartX = 52;  // tablature copies of StartX .. EndY
constexpr size_t TabStartY = 54;
constexpr size_t TabEndX = 56;
constexpr size_t TabEndY = 58;
// The part-view copy of a score field between StartX and Control2Y.
constexpr size_t Part(size_t scoreOffset) { return scoreOffset + (PartStartX - StartX); }
} // namespace LigaRec

// Bits of a slur's run-time shape byte (TQVLiga::FShape).
namespace LigaShape {
// The next pagination computes the control offsets anew even when they are
// set, and clears the byte.
constexpr uint8_t Pending = 0x10;
} // namespace LigaShape

// What a slur needs to know of its start note: the note class implements it.
class TQVStemSource {
public:
    virtual ~TQVStemSource() = default;
    virtual bool IsStemUp(TQVViewStyle style) const = 0;
};

class TQVLiga : public TQVItem {
public:
    explicit TQVLiga(TQVObject* owner);
    const char* ClassName() const override { return "TQVLiga"; }

    void Assign(const TQVObject& source) override;

    int16_t GetStartX(TQVViewStyle style) const;
    int16_t GetStartY(TQVViewStyle style) const;
    int16_t GetEndX(TQVViewStyle style) const;
    int16_t GetEndY(TQVViewStyle style) const;
    void SetStartX(TQVViewStyle style, int16_t value);
    void SetStartY(TQVViewStyle style, int16_t value);
    void SetEndX(TQVViewStyle style, int16_t value);
    void SetEndY(TQVViewStyle style, int16_t value);
    // Control points have no tablature copy: vsTab uses the score copy.
    int16_t GetControl1X(TQVViewStyle style) const;
    int16_t GetControl1Y(TQVViewStyle style) const;
    int16_t GetControl2X(TQVViewStyle style) const;
    int16_t GetControl2Y(TQVViewStyle style) const;
    void SetControl1X(TQVViewStyle style, int16_t value);
    void SetControl1Y(TQVViewStyle style, int16_t value);
    void SetControl2X(TQVViewStyle style, int16_t value);
    void SetControl2Y(TQVViewStyle style, int16_t value);

    uint8_t GetViewFlags(TQVViewStyle style) const;
    void SetViewFlags(TQVViewStyle style, uint8_t value);
    bool IsCurveUp(TQVViewStyle style) const { return (GetViewFlags(style) & 1) == 0; }
    void SetCurveUp(TQVViewStyle style);
    void SetCurveDown(TQVViewStyle style);

    // Gives the start and end horizontal offsets their defaults from the
    // placement, the tie and stem-side bits, the start note's stem and its
    // staff's line count.
    void SetDefaultOffsets(TQVViewStyle style);
    // The same with the start note's stem direction and staff given.
    void SetDefaultOffsets(TQVViewStyle style, bool stemUp, bool singleLineStaff);

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;
    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

    // Run-time requests to the next pagination (LigaShape); not stored.
    uint8_t FShape = 0;

private:
    int16_t GetWithTab(TQVViewStyle style, size_t scoreOffset, size_t tabOffset) const;
    void SetWithTab(TQVViewStyle style, size_t scoreOffset, size_t tabOffset, int16_t value);

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVLiga& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVLiga FPluginWrapper{this};
};

} // namespace qv
