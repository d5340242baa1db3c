// A rest (item type 21) with the marks attached to it, and a grace-note group
// (item type 32) holding the grace notes of one main note.
#pragma once

#include "model/pluginwrappers.h"
#include "model/attached.h"
#include "model/item.h"

#include <cstdint>
#include <string>

namespace qv {

// Offsets in the 28-byte rest record.
namespace RestRec {
constexpr size_t Size = 28;
constexpr size_t Position = 0;     // u16 ticks
constexpr size_t Duration = 2;     // u16 notated value
constexpr size_t Length = 4;       // u16 after dots and tuplets
constexpr size_t VoiceCode = 6;    // staff x 16 + voice
constexpr size_t OffsetY = 8;      // i16, score views
constexpr size_t ViewFlags = 10;   // score views: bit 0 shifted, bits 2-3 brackets, bit 4 fill rest, bit 7 hidden
constexpr size_t Color = 12;       // i32
constexpr size_t SymbolSet = 16;
constexpr size_t SizePercent = 17;
constexpr size_t PartOffsetY = 20; // i16
constexpr size_t PartViewFlags = 22;
constexpr size_t OffsetX = 24;     // i16, score views
constexpr size_t PartOffsetX = 26; // i16
} // namespace RestRec

// Offsets in the 12-byte grace-note group record.
namespace GraceRec {
constexpr size_t Size = 12;
constexpr size_t Position = 0;    // u16 ticks of the main note
constexpr size_t VoiceCode = 2;
constexpr size_t Flags = 3;       // bit 0 after the main note, bit 1 strike-out, bit 4 short
constexpr size_t Duration = 4;    // u16, 0 the default
constexpr size_t Spacing = 7;
constexpr size_t OffsetX = 8;     // i16, score views
constexpr size_t PartOffsetX = 10;
} // namespace GraceRec

class TQVPause : public TQVItem, public TQVAttachedItems {
public:
    explicit TQVPause(TQVObject* owner);
    ~TQVPause() override;

    const char* ClassName() const override { return "TQVPause"; }

    void Assign(const TQVObject& source) override;

    int16_t GetOffsetX(TQVViewStyle vs) const;
    int16_t GetOffsetY(TQVViewStyle vs) const;
    uint8_t GetViewFlags(TQVViewStyle vs) const;
    void SetOffsetX(TQVViewStyle vs, int16_t value);
    void SetOffsetY(TQVViewStyle vs, int16_t value);
    void SetViewFlags(TQVViewStyle vs, uint8_t value);

    uint16_t Position() const { return FData.U16(RestRec::Position); }
    uint16_t Length() const { return FData.U16(RestRec::Length); }
    uint8_t VoiceCode() const { return FData.U8(RestRec::VoiceCode); }

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;
    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

    std::string Text;
    // What the palette asked for: bit 0 a grace rest, bit 1 after, bit 2
    // short, bit 3 tied to the main note.
    uint8_t FGraceRequest = 0;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVPause& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVPause FPluginWrapper{this};
};

class TQVVorschlag : public TQVItem, public TQVAttachedItems {
public:
    explicit TQVVorschlag(TQVObject* owner);
    ~TQVVorschlag() override;

    const char* ClassName() const override { return "TQVVorschlag"; }

    void Assign(const TQVObject& source) override;

    // The notes of the group (rests may be among them).
    void AddNote(TQVItem* item) { AddChild(item); }
    void RemoveNote(TQVItem* item) { RemoveChild(item); }
    // Takes the entry out without freeing it.
    void DeleteNote(int index) { FChildren.Detach(index); }
    int IndexOfNote(const TQVItem* item) const { return IndexOfChild(item); }
    int GetNoteCount() const { return GetChildCount(); }
    TQVItem* GetNote(int index) const { return GetChild(index); }
    void FreeNotes() { FreeChildren(); }

    int16_t GetOffsetX(TQVViewStyle vs) const;
    void SetOffsetX(TQVViewStyle vs, int16_t value);

    uint16_t Position() const { return FData.U16(GraceRec::Position); }

    // Orders the chord notes of a voice at a position by pitch (true when
    // anything moved), then arranges their heads.
    bool SortChordNotes(const TQVVoiceRef& voice, int position, bool clearSingle);
    // Puts the heads of seconds on alternate sides of the stem.
    void ArrangeChordHeads(const TQVVoiceRef& voice, int position);
    // Stem directions of the notes of a beam group (or, for 0, at a position).
    void SetGraceStems(int beamGroup, const TQVVoiceRef& voice, int position);

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;
    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVVorschlag& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVVorschlag FPluginWrapper{this};
};

} // namespace qv
