// Guitar bend signs (119) and the additional sounding segments of a note
// (effects, 22).
#pragma once

#include "model/pluginwrappers.h"
#include "model/item.h"

#include <string>

namespace qv {

// Offsets in the 44-byte bend record.
namespace BendRec {
constexpr size_t Size = 44;
constexpr size_t Kind = 0;      // 0 pre-bend .. 5 bend up release over time
constexpr size_t Semitones = 1; // the bend's semitones less 1
constexpr size_t Position = 2;
constexpr size_t Segment1 = 4;  // lengths of the segments, score views
constexpr size_t Segment2 = 6;
constexpr size_t Segment3 = 8;
constexpr size_t Height = 10;
constexpr size_t OffsetX = 12;
constexpr size_t OffsetY = 14;
constexpr size_t Third = 16;    // third offset value
constexpr size_t VoiceCode = 18;
constexpr size_t SizePercent = 19;
constexpr size_t Color = 20;    // i32
constexpr size_t ViewFlags = 26;
constexpr size_t PartOffsetX = 28;
constexpr size_t PartOffsetY = 30;
constexpr size_t PartThird = 32;
constexpr size_t PartViewFlags = 34;
constexpr size_t PartSegment1 = 38;
constexpr size_t PartSegment2 = 40;
constexpr size_t PartSegment3 = 42;
} // namespace BendRec

class TQVBend : public TQVItem {
public:
    explicit TQVBend(TQVObject* owner);
    const char* ClassName() const override { return "TQVBend"; }

    void Assign(const TQVObject& source) override;

    int16_t GetOffsetX(TQVViewStyle style) const;
    int16_t GetOffsetY(TQVViewStyle style) const;
    void SetOffsetX(TQVViewStyle style, int16_t value);
    void SetOffsetY(TQVViewStyle style, int16_t value);
    // Segments 1 to 3.
    int16_t GetSegment(int segment, TQVViewStyle style) const;
    void SetSegment(int segment, TQVViewStyle style, int16_t value);
    uint8_t GetViewFlags(TQVViewStyle style) const;
    int16_t Height() const { return FData.I16(BendRec::Height); }

    // The segments the kind uses become 80 and the height 160, in both copies.
    void SetDefaultShape();

    std::string Text;
    std::string SecondText;

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;
    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVBend& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVBend FPluginWrapper{this};
};

// Offsets in the 11-byte effect record.
namespace EffectRec {
constexpr size_t Size = 11;
constexpr size_t Pitch = 0;      // pitch byte of the sounding segment
constexpr size_t Start = 2;      // i16 time units
constexpr size_t Length = 4;     // i16 time units
constexpr size_t ComputedVelocity = 6; // default 64
constexpr size_t Accidental = 7; // 50 flat, 52 sharp, 54 natural
constexpr size_t Origin = 8;     // 143 for tremolo segments
constexpr size_t OwnVelocity = 9; // 0 = the computed one
constexpr size_t Key = 10;       // MIDI key, written by the layout
} // namespace EffectRec

class TQVEffect : public TQVItem {
public:
    explicit TQVEffect(TQVObject* owner);
    const char* ClassName() const override { return "TQVEffect"; }

    void Assign(const TQVObject& source) override;

    // The own velocity when set, else the computed one.
    uint8_t GetVelocity() const;
    void SetVelocity(uint8_t value) { FData.SetU8(EffectRec::OwnVelocity, value); }

    // Play fields the layout copies from the owning note; not stored.
    uint8_t PlayChannel = 0;
    uint8_t PlayProgram = 0;
    uint16_t PlayDevice = 0;
    TQVVoiceRef PlayVoice;
    uint8_t PlayKey = 0;

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVEffect& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVEffect FPluginWrapper{this};
};

} // namespace qv
