// One instrument of a piece: its staves (with their voices), its measures
// (one per measure column), its part-level items, MIDI settings, names,
// transposition and the layout adjustments of the part views.
#pragma once

#include "model/pluginwrappers.h"
#include "model/item.h"
#include "model/layoutarrays.h"
#include "model/measure.h"
#include "model/record.h"
#include "model/staff.h"
#include "model/voice.h"

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TQVPiece;
class TQVScore;
class TQVUndoRecord;

// Offsets in the 40-byte part record.
namespace PartRec {
constexpr size_t Size = 40;
constexpr size_t Timbre = 0;
constexpr size_t Channel = 1;
constexpr size_t Volume = 2;         // 255 = not set
constexpr size_t Pan = 3;            // 255 = not set
constexpr size_t Mute = 4;
constexpr size_t PageCount = 8;      // u32, part views; 0 = as many as needed
constexpr size_t StaffInterval = 16; // extended, tenths of a millimetre; 0 = not set
constexpr size_t InstrumentId = 26;  // u16
constexpr size_t Visible = 28;
constexpr size_t PlayDevice = 32;    // i16
constexpr size_t StaffFlags = 34;    // bit 4 synchronized staves
constexpr size_t ActivePartMode = 35;
constexpr size_t RangeTop = 36;
constexpr size_t RangeBottom = 37;
} // namespace PartRec

class TQVPart : public TQVObject, public TQVItemOwner {
public:
    // Appends itself to the piece; raises "Is not owner of the Piece" without one.
    explicit TQVPart(TQVPiece* piece);
    ~TQVPart() override;

    const char* ClassName() const override { return "TQVPart"; }

    void Assign(const TQVObject& source);

    TQVPiece* Piece() const { return FPiece; }
    TQVScore* Score() const;
    int PartIndex() const { return FPartIndex; }
    void SetPartIndex(int index) { FPartIndex = index; }
    bool PieceHasSeveralParts() const;

    // The file version the part is being read from; measures take it.
    int16_t LoadVersion() const { return FLoadVersion; }
    void SetLoadVersion(int16_t version) { FLoadVersion = version; }

    // --- staves ---
    void AddStaff(TQVStaff* staff, int index);
    void RemoveStaff(TQVStaff* staff);
    // Gives each staff from the given index on its index.
    void RenumberStaves(int from = 0);
    TQVStaff* AddNewStaff();
    int GetStaffCount() const { return FStaves.Count(); }
    TQVStaff* GetStaff(int index) const { return FStaves.Get(index); }
    int IndexOfStaff(const TQVStaff* staff) const { return FStaves.IndexOf(staff); }
    // The first staff when the staves are synchronized, else the staff at index.
    TQVStaff* GetNoteStaff(int index) const;
    bool IsSynchronized() const { return (FData.U8(PartRec::StaffFlags) >> 4) & 1; }

    // --- voices: all voices of the part, by voice identifier ---
    void RebuildVoiceList(bool notify);
    int GetVoiceCount() const { return static_cast<int>(FVoices.size()); }
    TQVVoice* GetVoice(int index) const;
    void LinkCrossStaffVoices();
    void AssignVoiceChannels();
    bool FVoiceListLock = false;

    // --- measures: measure i belongs to measure column i of the piece ---
    void AddMeasure(TQVMeasure* measure);
    void RemoveMeasure(TQVMeasure* measure);
    TQVMeasure* InsertMeasureAt(int index);
    // Puts a measure made while the list was locked into the list at Index
    // (appended past the end) and renumbers the measures.
    void PlaceMeasure(int index, TQVMeasure* measure);
    TQVMeasure* AddNewMeasure();
    TQVMeasure* EnsureMeasure(int index);
    int GetMeasureCount() const { return FMeasures.Count(); }
    TQVMeasure* GetMeasure(int index) const { return FMeasures.Get(index); }
    void RenumberMeasures();
    // Called on every change of the measure list, of a measure's item list
    // or of a measure item's type: the measures known to hold clefs are
    // found again when next asked for.
    void MeasureItemsChanged() { ++FMeasureItemsVersion; }
    // The measures that hold a clef item, in measure order.
    const std::vector<const TQVMeasure*>& ClefMeasures() const;

    // --- part-level items ---
    void AddItem(TQVItem* item);
    void RemoveItem(TQVItem* item);
    void InsertItem(int index, TQVItem* item);
    int IndexOfItem(const TQVItem* item) const { return FItems.IndexOf(item); }
    int GetItemCount() const { return FItems.Count(); }
    TQVItem* GetItem(int index) const { return FItems.Get(index); }
    void MoveItem(int from, int to) { FItems.Move(from, to); }
    const TQVItemList& Items() const { return FItems; }

    bool FListLock = false;

    // TQVItemOwner
    bool ItemListLocked() const override { return FListLock; }
    void AttachItem(TQVItem* item) override { AddItem(item); }
    void DetachItem(TQVItem* item) override { RemoveItem(item); }
    int IndexOfOwnedItem(const TQVItem* item) const override { return IndexOfItem(item); }

    // --- record values ---
    TQVRecord& Data() { return FData; }
    const TQVRecord& Data() const { return FData; }
    uint8_t Timbre() const { return FData.U8(PartRec::Timbre); }
    uint8_t Channel() const { return FData.U8(PartRec::Channel); }
    uint8_t Volume() const { return FData.U8(PartRec::Volume); }
    uint8_t Pan() const { return FData.U8(PartRec::Pan); }
    bool Mute() const { return FData.U8(PartRec::Mute) != 0; }
    bool Visible() const { return FData.U8(PartRec::Visible) != 0; }
    uint16_t InstrumentId() const { return FData.U16(PartRec::InstrumentId); }
    int16_t PlayDevice() const { return FData.I16(PartRec::PlayDevice); }
    uint8_t StaffFlags() const { return FData.U8(PartRec::StaffFlags); }
    uint8_t ActivePartMode() const { return FData.U8(PartRec::ActivePartMode); }
    uint8_t RangeTop() const { return FData.U8(PartRec::RangeTop); }
    uint8_t RangeBottom() const { return FData.U8(PartRec::RangeBottom); }
    const std::string& Name() const { return FName; }
    const std::string& Abbreviation() const { return FAbbreviation; }
    const std::string& VSTName() const { return FVSTName; }
    const TQVTransposition& Transposition() const { return FTransposition; }

    void SetTimbre(uint8_t program);
    void SetChannel(uint8_t channel);
    void SetVolume(uint8_t value);
    void SetPan(uint8_t value);
    void SetMute(bool flag);
    void SetVisible(bool flag);
    void SetActivePartMode(uint8_t value);
    void SetRangeTop(uint8_t value);
    void SetRangeBottom(uint8_t value);
    void SetStaffFlags(uint8_t flags);
    void SetInstrumentId(uint16_t id);
    void SetPlayDevice(int16_t device) { FData.SetI16(PartRec::PlayDevice, device); }
    void SetName(const std::string& text);
    void SetAbbreviation(const std::string& text);
    void SetVSTName(const std::string& text);
    // In the unit of the part views' page settings.
    double GetStaffInterval() const;
    void SetStaffInterval(double value);

    // The transposition of the part's own; re-applies key signatures and
    // respells the written pitches.
    void SetTransposition(const TQVTransposition& entries, TQVUndoRecord* undoRecord);
    // Semitones in force for a voice code (staff x 16 + voice; negative: the
    // active window's cursor): the voice's own entries, else the part's.
    int GetTransposition(int voiceCode) const;

    // OnItemChanged (the part, nil) and OnChanged (the part).
    void NotifyChanged();

    // --- layout adjustments of the part views (grow on demand) ---
    TQVLayoutArray<int16_t>& RowOffsets() { return FRowOffsets; }
    TQVLayoutArray<int16_t>& SystemLeftOffsets() { return FSystemLeftOffsets; }
    TQVLayoutArray<int16_t>& SystemRightOffsets() { return FSystemRightOffsets; }
    TQVLayoutArray<int16_t>& MeasureSpaces() { return FMeasureSpaces; }
    TQVSystemAlignment& SystemAlignment() { return FSystemAlignment; }
    TQVLayoutArray<uint8_t>& PageFlags() { return FPageFlags; }
    TQVLayoutArray<uint8_t>& RowFlags() { return FRowFlags; }
    TQVLayoutArray<int16_t>& BottomOffsets() { return FBottomOffsets; }
    uint8_t GetPageFlags(int page) const { return FPageFlags.Get(page); }
    // Sets (replace) or adds a value at the active window's cursor system.
    void ChangeSystemLeftOffset(int value, bool replace);

    // --- lookups in the measures ---
    int CountMeasuresToContent(int from) const;
    int PrevEventTick(int measure, int tick) const;
    int NextEventTick(int measure, int tick) const;
    int SnapDurationBack(int measure, int tick, int duration) const;
    int SnapDurationForward(int measure, int tick, int duration) const;

    // --- pitch, tablature and velocity operations ---
    // The alteration (-2..2) in force for a step and octave just before Tick
    // in one voice of a measure: the key signature of the measure's laid-out
    // column, then the accidentals of the voice's earlier notes.
    int GetAccidentalAt(const TQVMeasure* measure, int octave, int tick, const TQVVoiceRef& voice, int step) const;
    // The written pitches of every measure from From on.
    void UpdateTransposedPitches(TQVUndoRecord* undoRecord, int from);
    // Tablature string and fret of the notes of the note's measure with its
    // voice and concert pitch from its tick on (after it only, AfterOnly).
    void UpdateTabPositions(TQVItem* note, bool afterOnly);
    // The free string nearest to the note's key, with its fret.
    void AssignTabPosition(TQVItem* note);
    void UpdateStaffTabPositions(int staff);
    // Spells the notes from their play keys in the keys in force (up to the
    // next key signature after the start, ToNextKey).
    void RespellPitches(int fromMeasure, int fromTick, TQVUndoRecord* undoRecord, bool toNextKey = false);
    // Moves the notes after a key change by the key's shift (Mode: the
    // direction, 1 up, -1 down) up to the next key signature.
    void UpdateNotesAfterKeyChange(int fromMeasure, int fromTick, TQVUndoRecord* undoRecord, int mode,
                                   TQVItem* keyMark);
    // The notes' computed velocities from the dynamics in force: every note
    // from Measure and Tick on (All), else the notes of Measure at Tick. A
    // measure whose velocities change is first saved into UndoRecord (when
    // given), so that undoing the edit gives them back.
    void UpdateVelocitiesFrom(int measure, int tick, bool all, TQVUndoRecord* undoRecord = nullptr);

    void SaveToStream(TQVStream& stream) const;
    void LoadFromStream(TQVStream& stream);
    void WriteSnapshot(TQVStream& stream) const;
    void ReadSnapshot(TQVStream& stream);

private:
    void SetDefaults();
    void ReadSections(TQVStream& stream, class TQVBlockReader& block);
    void ReadItems(TQVStream& stream);
    void SendLive(uint8_t status, uint8_t data1, uint8_t data2);
    bool AnyVoiceUsesPartTimbre() const;
    int ColumnLength(int column) const;

    TQVRecord FData{PartRec::Size};
    std::string FName;
    std::string FAbbreviation;
    std::string FVSTName;
    TQVPiece* FPiece;
    int FPartIndex = 0;
    int16_t FLoadVersion = 0;
    TQVOwnedList<TQVStaff> FStaves;
    TQVOwnedList<TQVMeasure> FMeasures;
    uint64_t FMeasureItemsVersion = 0;
    mutable uint64_t FClefMeasuresVersion = ~uint64_t{0};
    mutable std::vector<const TQVMeasure*> FClefMeasures;
    TQVItemList FItems;
    std::vector<TQVVoice*> FVoices;
    TQVTransposition FTransposition;
    TQVLayoutArray<int16_t> FRowOffsets;
    TQVLayoutArray<int16_t> FSystemLeftOffsets;
    TQVLayoutArray<int16_t> FSystemRightOffsets;
    TQVLayoutArray<int16_t> FMeasureSpaces;
    TQVSystemAlignment FSystemAlignment;
    TQVLayoutArray<uint8_t> FPageFlags;
    TQVLayoutArray<uint8_t> FRowFlags;
    TQVLayoutArray<int16_t> FBottomOffsets;

public:
    // Moves a staff to another place in the list and renumbers the staves.
    void MoveStaffInList(int from, int to) {
        FStaves.Move(from, to);
        RenumberStaves();
    }
    // The piece that holds the part, for a part moved between pieces (the
    // lists are the caller's).
    void SetOwnerPiece(TQVPiece* piece) { FPiece = piece; }

    // --- text editing: ExtendLyric ---
    // The extender length (ticks from Tick in measure Column) of a lyric
    // grown so that its line reaches the next note, rest or beat-repeat start
    // after its current end, walking on through the part's measures;
    // Extension itself when Column lies beyond the measures or no later
    // start is found.
    int ExtendLyric(int column, int tick, int extension) const;
    // --- end of text editing ---

    // --- keyshapes: spans cut back or grown to the part's event boundaries ---
    // A span of Span ticks from Tick in measure Column, counted on through
    // the following measures. The boundaries are the starts and ends of the
    // part's notes, rests and beat repeats (every voice) and the measure
    // bar lines. ShortenSpan answers the span to the last boundary after
    // Tick and before the span's end, LengthenSpan the span to the first
    // boundary after its end (at most MaxSpan); Span itself when there is
    // none or Column lies beyond the measures.
    static constexpr int MaxSpan = 10000;
    int ShortenSpan(int column, int tick, int span) const;
    int LengthenSpan(int column, int tick, int span) const;
    // --- end of keyshapes ---

    // Plug-in interface
public:
    // The part's component name (run time only, never stored): what a plug-in names it.
    std::string ComponentName;
    TIQVPart& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVPart FPluginWrapper{this};
};

// TQVPart::GetAccidentalAt for the notes a reader adds to one voice of a
// measure in order of time, without a pass over the measure for each note.
// TakeIn(Place) takes in the notes of the list places before Place: the
// reader asks for it when every note there starts before the tick it asks
// about next and no note from Place on does. When the accidentals of a note
// taken in change, Forget takes the notes in again from the start. The
// column's key signature is read once, when the object is made.
class TQVAlterationsInForce {
public:
    TQVAlterationsInForce(const TQVPart& part, const TQVMeasure& measure, const TQVVoiceRef& voice);
    void TakeIn(int place);
    void Forget();
    // The alteration in force at the octave and step (as a note's pitch
    // byte has them) after the notes taken in.
    int At(int octave, int step) const;
    // The alteration the column's key signature gives the step (in force
    // before the measure's first tick).
    int KeyAlteration(int step) const;
    const TQVMeasure& Measure() const { return FMeasure; }
    const TQVVoiceRef& Voice() const { return FVoice; }

private:
    static constexpr int8_t NoNote = INT8_MIN;
    const TQVPart& FPart;
    const TQVMeasure& FMeasure;
    TQVVoiceRef FVoice;
    std::array<int, 16> FKey{};                      // by step
    std::array<std::array<int8_t, 16>, 16> FNotes{}; // by octave and step; NoNote: none taken in
    int FTaken = 0;
};

// Sets a part's voice list lock for a scope, so that a reader adding many
// voices rebuilds the list once rather than after each voice. The scope that
// set the lock first rebuilds the list when it ends, also when it ends by an
// exception (failing change handlers are then passed over).
class TQVVoiceListLock {
public:
    explicit TQVVoiceListLock(TQVPart* part);
    ~TQVVoiceListLock();
    TQVVoiceListLock(const TQVVoiceListLock&) = delete;
    TQVVoiceListLock& operator=(const TQVVoiceListLock&) = delete;

private:
    TQVPart* FPart;
};

} // namespace qv
