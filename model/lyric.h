// Texts at a time position of a voice: lyric syllables (33), expression texts
// (34, which may carry a play-order action) and part names (35).
#pragma once

#include "model/pluginwrappers.h"
#include "model/columnlayout.h"
#include "model/item.h"
#include "model/mark.h"
#include "model/routines.h"
#include "model/termdata.h"

#include <memory>
#include <optional>
#include <string>

namespace qv {

// Offsets in the 52-byte lyric record.
namespace LyricRec {
constexpr size_t Size = 52;
constexpr size_t Position = 0;     // u16 time units from the measure start
constexpr size_t VoiceCode = 2;    // staff << 4 | voice
constexpr size_t ViewFlags = 3;    // bit 0 a syllable's hyphen, a short part name (a block's own layout
                                   // item); bit 3 kept without visible text, bits 4-5, bit 7 hidden
constexpr size_t OffsetX = 4;
constexpr size_t OffsetY = 6;
constexpr size_t FontSizeByte = 8; // the rounded FontSize
constexpr size_t FontStyle = 9;    // bits 0-3 bold, italic, underline, strike-out; bit 4 smooth
constexpr size_t Color = 12;       // i32
constexpr size_t Rotation = 16;    // u16 degrees
constexpr size_t WidthCache = 18;
constexpr size_t HeightCache = 20;
constexpr size_t Verse = 22;       // 0-based
constexpr size_t PartOffsetX = 24;
constexpr size_t PartOffsetY = 26;
constexpr size_t PartViewFlags = 28; // bit 4 verse number shown; bits 4-5 = 2 bound to its voice; bit 7 hidden
constexpr size_t Extender = 30;    // u16 time units; 0 = none
constexpr size_t Nibbles = 34;
constexpr size_t Remeasure = 35;   // 1: the layout measures the text again
constexpr size_t Alignment = 36;   // bits 0-3
constexpr size_t BackColor = 40;   // i32
constexpr size_t BackSwitch = 44;
constexpr size_t FontSize = 48;    // f32 points
} // namespace LyricRec

// Bits of the lyric's score view flags (LyricRec::ViewFlags).
namespace LyricFlag {
constexpr uint8_t OwnBlockItem = 0x01; // a lyric block (part name) keeps a layout item of its own
constexpr uint8_t Hyphen = 0x01;       // a syllable: a hyphen joins it to the syllable before
constexpr uint8_t KeepEmpty = 0x08;    // laid out even without visible text
} // namespace LyricFlag

// The play-order action an expression text may carry: kind 4 jumps (target
// kind 0 to the start, 1 to the measure numbered PassCount, else to the text
// named TargetName), kind 5 ends playing once the jumps taken reach
// PassCount - 1.
struct TQVLyricAction {
    uint8_t Kind = 0;
    uint16_t TargetKind = 0;
    int32_t PassCount = 0;
    std::string TargetName;
    bool operator==(const TQVLyricAction&) const = default;
};

class TQVLyric : public TQVItem, public TQVTermSource, public TQVMidiMessageHolder {
public:
    explicit TQVLyric(TQVObject* owner);
    const char* ClassName() const override { return "TQVLyric"; }

    void Assign(const TQVObject& source) override;

    int16_t GetOffsetX(TQVViewStyle style) const;
    int16_t GetOffsetY(TQVViewStyle style) const;
    void SetOffsetX(TQVViewStyle style, int16_t value);
    void SetOffsetY(TQVViewStyle style, int16_t value);
    uint8_t GetViewFlags(TQVViewStyle style) const;
    void SetViewFlags(TQVViewStyle style, uint8_t value);

    float FontSize() const { return FData.Single(LyricRec::FontSize); }
    // Stores the size and its rounded byte.
    void SetFontSize(float size);
    // A part name starts at the system's start: its horizontal offset goes
    // back to 0 in both copies. Other types are left alone.
    void ResetNameOffset();

    std::string Text;
    // Further lines (for instance further verses).
    TQVWideStringList Lines;
    void ClearLines() { Lines.clear(); }
    void ClearTextLines() override { ClearLines(); }
    // No line, or a single line of spaces.
    bool TextIsEmpty() const override {
        return Lines.empty() || (Lines.size() == 1 && Lines[0].find_first_not_of(' ') == std::string::npos);
    }
    std::optional<TQVLyricAction> Action;
    // Run-time: the next syllable of the same verse, voice and part, linked
    // by pagination's lyric spacing; not stored.
    TQVLyric* NextSyllable = nullptr;
    // The MIDI message of the text's term, as the layout read it; not stored.
    std::vector<uint8_t> MidiBuffer;
    const std::vector<uint8_t>& MidiMessage() const override { return MidiBuffer; }
    // The text's own term record; nil when its lines name the term (the
    // score's term table answers). Run-time: neither stored nor copied.
    std::unique_ptr<TQVTermData> TermData;
    // The channel the layout gave the lyric (its voice's, else its part's).
    uint8_t LayoutChannel = 0;
    // A lyric block's layout item of its own (outside the column's pool),
    // kept from one layout to the next.
    std::unique_ptr<TQVCalcItem> BlockItem;

    // TQVTermSource: the own term record when there is one; the text and
    // lines name the term otherwise.
    bool GetTermRecord(bool& relative, int& amount) const override;
    std::vector<std::string> TermLines() const override;

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;
    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVLyric& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVLyric FPluginWrapper{this};
};

// The action record section shared by marks and lyrics: a u16 length (7, or 0
// when there is none), then the 7 bytes and the target name.
void ReadLyricAction(TQVStream& stream, std::optional<TQVLyricAction>& action);
void WriteLyricAction(TQVStream& stream, const std::optional<TQVLyricAction>& action);

} // namespace qv
