// One staff of a part: its look (lines, tablature, tuning, frets, scale,
// group) and the voices shown on it.
#pragma once

#include "model/pluginwrappers.h"
#include "model/object.h"
#include "model/record.h"
#include "platform/base/streams.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qv {

class TQVPart;
class TQVScore;
class TQVVoice;

// Offsets in the 24-byte staff record.
namespace StaffRec {
constexpr size_t Size = 24;
constexpr size_t Mute = 0;
constexpr size_t LineCount = 1;     // also the string count of a tablature staff
constexpr size_t Kind = 2;          // 1 tablature
constexpr size_t FretCount = 3;
constexpr size_t Group = 4;         // i16
constexpr size_t ScalePercent = 6;  // whole-percent copy of the scale
constexpr size_t ShowDuration = 7;
constexpr size_t RestVoice = 8;     // 255 = none
constexpr size_t Scale = 16;        // f64, percent
} // namespace StaffRec

constexpr int TuningSize = 24;

class TQVStaff : public TQVObject {
public:
    // Appends itself to the part; raises "Is not owner of the Line" without one.
    explicit TQVStaff(TQVPart* part);
    ~TQVStaff() override;

    const char* ClassName() const override { return "TQVStaff"; }

    void Assign(const TQVObject& source);

    TQVPart* Part() const { return FPart; }
    TQVScore* Score() const;
    int StaffIndex() const { return FStaffIndex; }
    void SetStaffIndex(int index) { FStaffIndex = index; }

    // Voices: its own and those of a neighbouring staff spread onto it.
    void ClearVoices();
    // Gives each voice from the given index on its voice number.
    void RenumberVoices(int from = 0);
    void AddVoice(TQVVoice* voice, int index);
    TQVVoice* AddNewVoice();
    void RemoveVoice(TQVVoice* voice);
    int GetVoiceCount() const { return static_cast<int>(FVoices.size()); }
    TQVVoice* GetVoice(int index) const;
    int IndexOfVoice(const TQVVoice* voice) const;
    bool HasVoiceOf(const TQVVoice* voice) const;
    // Voices whose own staff this is.
    int OwnVoiceCount() const;
    bool FListLock = false;

    TQVRecord& Data() { return FData; }
    const TQVRecord& Data() const { return FData; }
    bool Mute() const { return FData.U8(StaffRec::Mute) != 0; }
    uint8_t LineCount() const { return FData.U8(StaffRec::LineCount); }
    bool Tablature() const { return FData.U8(StaffRec::Kind) == 1; }
    uint8_t FretCount() const { return FData.U8(StaffRec::FretCount); }
    int16_t Group() const { return FData.I16(StaffRec::Group); }
    bool ShowDuration() const { return FData.U8(StaffRec::ShowDuration) != 0; }
    double Scale() const { return ReadScale(); }

    void SetMute(bool flag);
    void SetLineCount(uint8_t value);
    void SetTablature(bool value);
    void SetShowDuration(bool value);
    void SetFretCount(uint8_t value);
    void SetGroup(int16_t value);
    void SetScale(double percent);
    uint8_t GetStringTuning(int string) const;
    void SetStringTuning(int string, uint8_t key);
    const std::array<uint8_t, TuningSize>& Tuning() const { return FTuning; }

    bool PartHasSeveralStaves() const;
    void NotifyChanged();

    // Run-time: the staff's row in the column being laid out (its place in
    // the column's staves), set by the layout; not stored.
    int FRowIndex = 0;
    // Run-time: bit 0 set while pagination shows the staff in the system
    // being built (a staff whose row is hidden when empty may be left out);
    // written only by the layout, not stored.
    uint8_t FVisibility = 0;
    // Run-time: column indexes of measures of the staff that were selected
    // before a relayout, left by the window; the layout selects the bar line
    // of such a column again and takes the index out. Not stored.
    std::vector<int> FSelectedMeasures;

    void SaveToStream(TQVStream& stream) const;
    void LoadFromStream(TQVStream& stream);
    void WriteSnapshot(TQVStream& stream) const;
    void ReadSnapshot(TQVStream& stream);

private:
    double ReadScale() const;
    void StoreScale(double percent);
    void SetDefaults();
    // Store, relayout from page 0, repaint and OnChanged (the staff).
    void LookChanged();
    void WriteTuning(TQVStream& stream) const;
    void ReadTuning(TQVStream& stream);

    TQVRecord FData{StaffRec::Size};
    std::vector<TQVVoice*> FVoices;
    std::array<uint8_t, TuningSize> FTuning{};
    int FStaffIndex = 0;
    TQVPart* FPart;

public:
    // Moves a voice to another place in the list and renumbers the voices
    // (the caller rebuilds the part's voice list).
    void MoveVoiceInList(int from, int to) {
        if (from < 0 || from >= GetVoiceCount() || to < 0 || to >= GetVoiceCount() || from == to) return;
        TQVVoice* voice = FVoices[static_cast<size_t>(from)];
        FVoices.erase(FVoices.begin() + from);
        FVoices.insert(FVoices.begin() + to, voice);
        RenumberVoices();
    }
    // The part that holds the staff, for a staff moved between parts (the
    // lists are the caller's).
    void SetOwnerPart(TQVPart* part) { FPart = part; }

    // Plug-in interface
public:
    TIQVStaff& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVStaff FPluginWrapper{this};
};

} // namespace qv
