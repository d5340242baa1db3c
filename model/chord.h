// Chord symbols (31) and guitar chord diagrams (36).
#pragma once

#include "model/pluginwrappers.h"
#include "model/chordrecord.h"
#include "model/item.h"

#include <array>
#include <optional>
#include <string>

namespace qv {

// Offsets in the 24-byte chord symbol record.
namespace ChordRec {
constexpr size_t Size = 24;
constexpr size_t Position = 0;     // u16 time units (whole note 512)
constexpr size_t ViewFlags = 2;    // bits 2-3 brackets, bit 4 follows a diagram, bit 7 hidden
constexpr size_t OffsetX = 4;
constexpr size_t OffsetY = 6;
constexpr size_t VoiceCode = 8;
constexpr size_t SizePercent = 9;  // 0 reads as 100
constexpr size_t Color = 12;
constexpr size_t FontSize = 16;    // points
constexpr size_t FontStyle = 17;
constexpr size_t PartOffsetX = 18;
constexpr size_t PartOffsetY = 20;
constexpr size_t PartViewFlags = 22;
constexpr size_t Alignment = 23;   // bits 0-3 text alignment
} // namespace ChordRec

// Offsets in the 36-byte chord diagram record.
namespace FrameRec {
constexpr size_t Size = 36;
constexpr size_t Position = 0;
constexpr size_t OffsetX = 2;
constexpr size_t OffsetY = 4;
constexpr size_t VoiceCode = 6;
constexpr size_t SizePercent = 7;
constexpr size_t StringCount = 8;
constexpr size_t FretCount = 9;    // default 24
constexpr size_t FretRows = 10;    // default 5
constexpr size_t FirstFret = 11;   // 0 at the nut, else fret value + 1
constexpr size_t Color = 12;
constexpr size_t FontStyle = 16;
constexpr size_t Page = 18;        // u16, for a diagram placed as a page object
constexpr size_t ViewFlags = 20;   // bit 7 hidden
constexpr size_t PartOffsetX = 26;
constexpr size_t PartOffsetY = 28;
constexpr size_t PartViewFlags = 32;
} // namespace FrameRec

class TQVChord : public TQVItem {
public:
    explicit TQVChord(TQVObject* owner);
    const char* ClassName() const override { return "TQVChord"; }

    void Assign(const TQVObject& source) override;

    // Stores a copy of the record's b0 + b1 + 2 bytes (missing bytes 0) and
    // asks the score's GetChordText for the display segments.
    void SetChordData(std::span<const uint8_t> record);
    void ResizeChordData(size_t size);
    const std::optional<TQVChordRecord>& ChordData() const { return FChordData; }
    void FreeSegments() { Segments.clear(); }

    int16_t GetOffsetX(TQVViewStyle style) const;
    int16_t GetOffsetY(TQVViewStyle style) const;
    void SetOffsetX(TQVViewStyle style, int16_t value);
    void SetOffsetY(TQVViewStyle style, int16_t value);
    uint8_t GetViewFlags(TQVViewStyle style) const;
    void SetViewFlags(TQVViewStyle style, uint8_t value);

    std::string FontName;
    TQVChordTokenList Segments;

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;
    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

private:
    std::optional<TQVChordRecord> FChordData;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVChord& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVChord FPluginWrapper{this};
};

// The chord diagram as the chords subsystem keeps it; a diagram item takes
// copies of these when it is inserted.
struct TQVGuitarFrame {
    uint8_t StringCount = 6;
    uint8_t FretCount = 24;
    uint8_t FretRows = 5;
    uint8_t FirstFret = 0;
    TQVChordRecord Chord;
    // A string as the diagram keeps it: the open string's key; the finger
    // (0 open, 1..4, 5 the thumb, 6 a dot without a number, 255 muted); the
    // fret row of the dot (0 open, 1.. the shown rows, 255 muted).
    struct TString {
        uint8_t Note = 0;
        uint8_t Finger = 0;
        uint8_t Fret = 0;
    };
    std::vector<TString> Strings;
    std::vector<uint8_t> FretFlags;
};

class TQVFrame : public TQVItem {
public:
    // One string: 0 the open string's MIDI key (Note), 1 the finger (0 open,
    // 1-4, 5 thumb, 6 a dot without a number, 255 muted), 2 the fret row of
    // the dot (0 open, 255 muted).
    using TStringEntry = std::array<uint8_t, 3>;

    explicit TQVFrame(TQVObject* owner);
    const char* ClassName() const override { return "TQVFrame"; }

    void Assign(const TQVObject& source) override;
    // Takes the counts, chord, string entries and fret-row flags of a diagram.
    void AssignGuitarFrame(const TQVGuitarFrame& frame);

    void SetChordData(std::span<const uint8_t> record);
    const std::optional<TQVChordRecord>& ChordData() const { return FChordData; }

    uint8_t StringCount() const { return FData.U8(FrameRec::StringCount); }
    uint8_t FretRowCount() const { return FData.U8(FrameRec::FretRows); }
    void SetStringCount(uint8_t count);
    void SetFretRowCount(uint8_t count);
    // Out of range: the first entry, zeros when there is none.
    TStringEntry GetStringEntry(int index) const;
    // Ignored at or past the string count.
    void SetStringEntry(int index, uint8_t byte0, uint8_t byte2, uint8_t byte1);
    // Out of range: row 0's flag (0 without rows).
    uint8_t GetFretFlag(int row) const;
    void SetFretFlag(int row, uint8_t value);
    const std::vector<uint8_t>& FretFlags() const { return FFretFlags; }
    const std::vector<TStringEntry>& StringEntries() const { return FStrings; }

    int16_t GetOffsetX(TQVViewStyle style) const;
    int16_t GetOffsetY(TQVViewStyle style) const;
    void SetOffsetX(TQVViewStyle style, int16_t value);
    void SetOffsetY(TQVViewStyle style, int16_t value);
    uint8_t GetViewFlags(TQVViewStyle style) const;

    std::string Text;

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;
    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

private:
    std::optional<TQVChordRecord> FChordData;
    std::vector<uint8_t> FFretFlags;
    std::vector<TStringEntry> FStrings;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVFrame& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVFrame FPluginWrapper{this};
};

// The chord record section: u16 length (0 when there is none) and the bytes.
void ReadChordRecordSection(TQVStream& stream, std::optional<TQVChordRecord>& record);
void WriteChordRecordSection(TQVStream& stream, const std::optional<TQVChordRecord>& record);

} // namespace qv
