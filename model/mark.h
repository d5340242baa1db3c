// The element class of most score symbols (clefs, key and time signatures,
// tempo marks, bar lines, repeats, dynamics, ornaments, articulations,
// accidentals, dots, tuplets, lines ...): one class for many item types, the
// type byte saying which symbol a mark is.
#pragma once

#include "model/pluginwrappers.h"
#include "model/item.h"
#include "model/musichelpers.h"
#include "model/termdata.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// Offsets in the 56-byte mark record.
namespace MarkRec {
constexpr size_t Size = 56;
constexpr size_t Value = 0;           // kind or value of the symbol
constexpr size_t Variant = 1;         // the variant byte of the presentation that made the mark
constexpr size_t Position = 2;        // u16 ticks
constexpr size_t ValueWord = 4;       // u16
constexpr size_t ViewFlags = 6;       // score views; bit 7 hidden
constexpr size_t OffsetX = 8;         // i16, score views
constexpr size_t OffsetY = 10;        // i16
constexpr size_t Extent = 12;         // i16
constexpr size_t VoiceCode = 14;      // staff x 16 + voice
constexpr size_t SizePercent = 15;    // score views
constexpr size_t Color = 16;          // i32
constexpr size_t LineStyle = 20;
constexpr size_t SymbolSet = 21;
constexpr size_t EndOffsetX = 22;     // i16
constexpr size_t EndOffsetY = 24;     // i16
constexpr size_t FontStyle = 26;      // bits 0-3 bold, italic, underline, strike-out; bit 4 smooth
constexpr size_t SecondValue = 27;
constexpr size_t ThirdValue = 28;
constexpr size_t TimeFlags = 29;
constexpr size_t PartOffsetX = 30;
constexpr size_t PartOffsetY = 32;
constexpr size_t PartExtent = 34;
constexpr size_t PartEndOffsetX = 36;
constexpr size_t PartEndOffsetY = 38;
constexpr size_t PartViewFlags = 40;
constexpr size_t FontSizeRounded = 41;
constexpr size_t SymbolFontSize = 42; // i16 whole points
constexpr size_t CreationMarker = 44;
constexpr size_t FontSize = 48;       // IEEE single, points
constexpr size_t TextAlign = 52;      // bits 0-3
constexpr size_t PartSizePercent = 53;
} // namespace MarkRec

// The optional action of a mark that the play order follows: kind 4 a jump
// (target kind 0 to the start, 1 to the measure numbered PassCount,
// otherwise to the text named TargetName), kind 5 the end of playing once
// the jumps taken reach PassCount - 1.
struct TQVMarkAction {
    uint8_t Kind = 0;
    uint16_t TargetKind = 0;
    uint32_t PassCount = 0;
    std::string TargetName;
    bool operator==(const TQVMarkAction&) const = default;
};

// Items whose layout keeps the bytes of a MIDI message they send (marks and
// texts with a MIDI term, MIDI events).
class TQVMidiMessageHolder {
public:
    virtual ~TQVMidiMessageHolder() = default;
    virtual const std::vector<uint8_t>& MidiMessage() const = 0;
};

class TQVMark : public TQVItem, public TQVMidiMessageHolder, public TQVTermSource {
public:
    explicit TQVMark(TQVObject* owner);
    ~TQVMark() override;

    const char* ClassName() const override { return "TQVMark"; }

    // Key and time signatures get their 14-byte block (zero-filled) here.
    void SetType(uint8_t type) override;
    void Assign(const TQVObject& source) override;

    // View-dependent geometry, flags and size.
    int16_t GetOffsetX(TQVViewStyle vs) const;
    int16_t GetOffsetY(TQVViewStyle vs) const;
    int16_t GetEndOffsetX(TQVViewStyle vs) const;
    int16_t GetEndOffsetY(TQVViewStyle vs) const;
    int16_t GetExtent(TQVViewStyle vs) const;
    uint8_t GetViewFlags(TQVViewStyle vs) const;
    uint8_t GetSizePercent(TQVViewStyle vs) const;
    void SetOffsetX(TQVViewStyle vs, int16_t value);
    void SetOffsetY(TQVViewStyle vs, int16_t value);
    void SetEndOffsetX(TQVViewStyle vs, int16_t value);
    void SetEndOffsetY(TQVViewStyle vs, int16_t value);
    void SetExtent(TQVViewStyle vs, int16_t value);
    void SetViewFlags(TQVViewStyle vs, uint8_t value);
    void SetSizePercent(TQVViewStyle vs, uint8_t value);
    // The side of a tuplet's bracket: bit 4 of the view flags set is below.
    bool IsAbove(TQVViewStyle vs) const { return !((GetViewFlags(vs) >> 4) & 1); }
    void SetAbove(TQVViewStyle vs);
    void SetBelow(TQVViewStyle vs);
    // Stores the size and its whole-point copy.
    void SetFontSize(float size);
    float FontSize() const { return FData.Single(MarkRec::FontSize); }
    // The whole-point size the mark's text is drawn at (0: its role's size),
    // with the stored size kept equal.
    int TextSize() const { return FData.I16(MarkRec::SymbolFontSize); }
    void SetTextSize(int points);

    uint8_t Value() const { return FData.U8(MarkRec::Value); }
    void SetValue(uint8_t value) { FData.SetU8(MarkRec::Value, value); }
    uint16_t ValueWord() const { return FData.U16(MarkRec::ValueWord); }
    void SetValueWord(uint16_t value) { FData.SetU16(MarkRec::ValueWord, value); }
    uint16_t Position() const { return FData.U16(MarkRec::Position); }
    void SetPosition(uint16_t tick) { FData.SetU16(MarkRec::Position, tick); }
    uint8_t VoiceCode() const { return FData.U8(MarkRec::VoiceCode); }

    // Texts: the symbol's text or font name, and the second text (volta
    // numbers; a tempo mark's font name, its text being its wording).
    std::string Text;
    std::string SecondText;
    // The seven entries of a key or time signature's block; empty for others.
    std::vector<uint16_t>& ExtraBlock() { return FExtra; }
    const std::vector<uint16_t>& ExtraBlock() const { return FExtra; }
    // The entries of a free key.
    TQVKeyEntries KeyEntries() const;
    // A tuplet's slot lengths (one per note of the tuplet); never copied.
    std::vector<uint16_t>& Slots() { return FSlots; }
    const std::vector<uint16_t>& Slots() const { return FSlots; }
    // Fills the slots from the value byte, value word and base.
    void CalcTupletSlots();
    // The action record; nil when the mark has none.
    const TQVMarkAction* Action() const { return FAction.get(); }
    void SetAction(const TQVMarkAction* action);

    // Items hung on the mark: the tuplets nested in a tuplet. Stored in a
    // section of their own after the eight of every mark, written only when
    // there are any.
    int GetChildCount() const { return FChildItems.Count(); }
    TQVItem* GetChild(int index) const { return FChildItems.Get(index); }
    void AddChildItem(TQVItem* item) { FChildItems.Add(item); }
    void FreeChildren() { FChildItems.Clear(); }

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;
    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

    // Run-time values the layout writes: a MIDI message the mark sends, and
    // for a key signature the previous key and the part's channel and program.
    std::vector<uint8_t> MidiBuffer;
    const std::vector<uint8_t>& MidiMessage() const override { return MidiBuffer; }
    uint8_t PreviousKey = 0;
    // A tempo mark's tempo as the layout read it (the record's extent word).
    uint16_t LayoutTempo = 0;
    uint8_t LayoutChannel = 0;
    uint8_t LayoutProgram = 0;
    // A mark placed at its note: the note's layout item; nil when none.
    TQVCalcItem* AttachedNote = nullptr;
    // A user symbol's own term record; nil without one. Run-time: neither
    // stored nor copied.
    std::unique_ptr<TQVTermData> TermData;

    // TQVTermSource: the own term record; a mark names no term by text.
    bool GetTermRecord(bool& relative, int& amount) const override;
    std::vector<std::string> TermLines() const override { return {}; }

private:
    void ReadSections(TQVStream& stream, class TQVBlockReader& block);
    void ApplyVersionFixups();

    std::vector<uint16_t> FExtra;
    std::vector<uint16_t> FSlots;
    std::unique_ptr<TQVMarkAction> FAction;
    TQVItemList FChildItems;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVMark& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVMark FPluginWrapper{this};
};

// --- the mark-taking forms of the music helpers -------------------------------

// The key mark's alteration of a step and whether its key is major.
void GetKeyAccidental(const TQVMark& keyMark, int step, int& alteration, bool& isMajor);
// Whether the key mark alters the step.
bool KeyHasAccidental(int step, const TQVMark& keyMark);
// The normal-note count of a tuplet mark (its explicit base or the table's).
int GetTupletBase(const TQVMark& tuplet);
// Whether a volta plays in a repeat pass (0 when it does), and its highest
// number: by the volta number byte and the number text (second text).
int VoltaMatches(const TQVMark& volta, int pass);
int GetVoltaMaxNumber(const TQVMark& volta);
// The staff-position offset of a clef mark (its kind in the value byte).
int GetClefLineOffset(const TQVMark& clef);

} // namespace qv
