// One line of notes within a staff, with optional MIDI settings of its own
// that override those of its part, a name and an optional transposition.
#pragma once

#include "model/pluginwrappers.h"
#include "model/object.h"
#include "model/record.h"
#include "platform/base/streams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TQVPart;
class TQVScore;
class TQVStaff;
class TQVUndoRecord;

// One entry of a transposition: a tag copied from the transposition catalog
// and a number of semitones; the transposition in force is the sum of the
// semitones.
struct TQVTransposeEntry {
    int16_t Tag = 0;
    int16_t Semitones = 0;
    bool operator==(const TQVTransposeEntry&) const = default;
};
using TQVTransposition = std::vector<TQVTransposeEntry>;

int TranspositionSemitones(const TQVTransposition& entries);
// u16 count and 4 bytes per entry.
void WriteTransposition(TQVStream& stream, const TQVTransposition& entries);
void ReadTransposition(TQVStream& stream, TQVTransposition& entries);

// Offsets in the 16-byte voice record.
namespace VoiceRec {
constexpr size_t Size = 16;
constexpr size_t Timbre = 0;          // 255 = the part's
constexpr size_t Channel = 1;
constexpr size_t Mute = 2;
constexpr size_t Volume = 4;          // 255 = the part's
constexpr size_t Pan = 5;             // 255 = the part's
constexpr size_t InstrumentId = 6;    // i16
constexpr size_t SecondStaffNumber = 8;   // u16, second staff index + 1; 0 = none
constexpr size_t SecondStaffPosition = 10; // u16, place in the second staff's list
constexpr size_t Visible = 12;
constexpr size_t PlayDevice = 14;     // i16, -1 = the part's
} // namespace VoiceRec

constexpr uint8_t OwnTimbreNone = 255;

class TQVVoice : public TQVObject {
public:
    // Appends itself to the staff; raises "Is not owner of the Voice" without one.
    explicit TQVVoice(TQVStaff* staff);
    // Takes itself out of its staff and of its second staff.
    ~TQVVoice() override;

    const char* ClassName() const override { return "TQVVoice"; }

    void Assign(const TQVObject& source);

    TQVStaff* Staff() const { return FStaff; }
    TQVStaff* SecondStaff() const { return FSecondStaff; }
    void SetSecondStaffLink(TQVStaff* staff) { FSecondStaff = staff; }
    TQVPart* Part() const;
    TQVScore* Score() const;

    // Index in the staff's voice list (-1 when absent); the voice number
    // without a staff.
    int GetIndex(const TQVStaff* staff) const;
    int VoiceNumber() const { return FVoiceNumber; }
    void SetVoiceNumber(int n) { FVoiceNumber = n; }
    // Index in the part's voice list; items name their voice by it.
    int VoiceId() const { return FVoiceId; }
    void SetVoiceId(int id) { FVoiceId = id; }

    bool CanAddSecondStaff() const;
    // Spreads the voice onto a neighbouring staff, or takes it back.
    void SetTwoStaves(bool on);
    bool SharesStaff() const;

    TQVRecord& Data() { return FData; }
    const TQVRecord& Data() const { return FData; }
    uint8_t Timbre() const { return FData.U8(VoiceRec::Timbre); }
    uint8_t Channel() const { return FData.U8(VoiceRec::Channel); }
    bool Mute() const { return FData.U8(VoiceRec::Mute) != 0; }
    uint8_t Volume() const { return FData.U8(VoiceRec::Volume); }
    uint8_t Pan() const { return FData.U8(VoiceRec::Pan); }
    int16_t InstrumentId() const { return FData.I16(VoiceRec::InstrumentId); }
    bool Visible() const { return FData.U8(VoiceRec::Visible) != 0; }
    int16_t PlayDevice() const { return FData.I16(VoiceRec::PlayDevice); }
    bool HasOwnTimbre() const { return Timbre() != OwnTimbreNone; }
    // The voice plays on its own channel only with a timbre of its own (its
    // channel byte, 0 by default, means nothing otherwise) and a channel
    // that is not 0xFF.
    bool HasOwnChannel() const { return HasOwnTimbre() && Channel() != 0xFF; }
    const std::string& Name() const { return FName; }
    const TQVTransposition& Transposition() const { return FTransposition; }

    void SetTimbre(uint8_t program);
    void SetName(const std::string& text);
    void SetTransposition(const TQVTransposition& entries, TQVUndoRecord* undoRecord);
    void SetChannel(uint8_t channel);
    void SetMute(bool flag);
    void SetVisible(bool flag);
    void SetVolume(uint8_t value);
    void SetPan(uint8_t value);
    void SetInstrumentId(int16_t id);
    void SetPlayDevice(int16_t device) { FData.SetI16(VoiceRec::PlayDevice, device); }

    // OnItemChanged (the voice, the score's owner) and the score's Changed.
    void NotifyChanged();

    // Run-time: the ticks of the notes and rests the layout has placed in
    // the voice in the column being laid out; not stored.
    uint32_t FLayoutTicks = 0;

    void SaveToStream(TQVStream& stream) const;
    void LoadFromStream(TQVStream& stream);
    void WriteSnapshot(TQVStream& stream) const;
    void ReadSnapshot(TQVStream& stream);

private:
    void SetDefaults();
    // The second-staff fields of the record, set just before writing.
    TQVRecord RecordToWrite() const;
    void SendControl(uint8_t controller, uint8_t value);

    TQVRecord FData{VoiceRec::Size};
    std::string FName;
    TQVStaff* FStaff;
    TQVStaff* FSecondStaff = nullptr;
    int FVoiceNumber = 0;
    int FVoiceId = 0;
    TQVTransposition FTransposition;

public:
    // The staff that holds the voice, for a voice moved between staves (the
    // lists are the caller's).
    void SetOwnerStaff(TQVStaff* staff) { FStaff = staff; }

    // Plug-in interface
public:
    TIQVVoice& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVVoice FPluginWrapper{this};
};

} // namespace qv
