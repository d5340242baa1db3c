// One piece (movement) of a score: its parts, measure columns and piece-level
// items, playback settings, its own layout settings and the layout
// adjustments of the score views, and the column layout records the layout
// engine builds for it.
#pragma once

#include "model/pluginwrappers.h"
#include "model/columnlayout.h"
#include "model/item.h"
#include "model/layoutarrays.h"
#include "model/record.h"
#include "model/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class TQVColumn;
class TQVMeasure;
class TQVPart;
class TQVScore;
class TQVUndoRecord;

// Offsets in the 72-byte piece record.
namespace PieceRec {
constexpr size_t Size = 72;
constexpr size_t Tempo = 4;            // u16, quarter notes per minute
constexpr size_t Pickup = 6;           // u16, beats << 8 | note value; 0 = none
constexpr size_t Separate = 12;
constexpr size_t StartPage = 14;       // u16: page (1-based) of a separate piece; 0 every page
constexpr size_t X = 16;               // i16
constexpr size_t Y = 18;               // i16
constexpr size_t PageCount = 20;       // i32
constexpr size_t Time = 24;            // i32, seconds x 100
constexpr size_t Flags = 28;           // bit 0 mute, bit 7 tempo unstated
constexpr size_t JazzSwing = 29;
constexpr size_t Scale = 32;           // f64, percent; 0 = the score's
constexpr size_t StaffInterval = 40;   // extended, tenths of a millimetre
constexpr size_t SystemInterval = 56;  // extended, tenths of a millimetre
constexpr size_t NoteSpacingMode = 66;
constexpr size_t NoteSpacing = 68;     // f32
} // namespace PieceRec

class TQVPiece : public TQVObject, public TQVItemOwner {
public:
    // Appends itself to the score; raises "Is not owner of the Score" without one.
    explicit TQVPiece(TQVScore* score);
    ~TQVPiece() override;

    const char* ClassName() const override { return "TQVPiece"; }

    void Assign(const TQVObject& source);

    TQVScore* Score() const { return FScore; }
    int PieceIndex() const { return FPieceIndex; }
    void SetPieceIndex(int index) { FPieceIndex = index; }
    // Index in the score; -1 without one.
    int GetIndex() const;
    int16_t LoadVersion() const { return FLoadVersion; }
    void SetLoadVersion(int16_t version) { FLoadVersion = version; }
    bool Loading() const { return FLoading; }

    // --- parts ---
    void AddPartToList(TQVPart* part, int index);
    void RemovePart(TQVPart* part);
    // Creates a part at the end and lays the piece out again.
    TQVPart* AddPart();
    void ClearParts();
    // Gives each part from the given index on its index.
    void RenumberParts(int from = 0);
    int GetPartCount() const { return FParts.Count(); }
    TQVPart* GetPart(int index) const { return FParts.Get(index); }
    // The part's own index when it holds there (at once), else a search.
    int IndexOfPart(const TQVPart* part) const;

    // --- measure columns: column i is measure i of every part ---
    void AddColumn(TQVColumn* column);
    void RemoveColumn(TQVColumn* column);
    TQVColumn* InsertColumnAt(int index);
    // Puts a column made while the list was locked into the list at Index
    // (appended past the end) and renumbers the columns.
    void PlaceColumn(int index, TQVColumn* column);
    TQVColumn* AddNewColumn();
    TQVColumn* EnsureColumn(int index);
    void ClearColumns();
    void RenumberColumns();
    int GetColumnCount() const;
    TQVColumn* GetColumn(int index) const;

    // --- piece-level items ---
    void AddItem(TQVItem* item);
    void RemoveItem(TQVItem* item);
    void InsertItem(int index, TQVItem* item) { FItems.Insert(index, item); }
    int IndexOfItem(const TQVItem* item) const { return FItems.IndexOf(item); }
    int GetItemCount() const { return FItems.Count(); }
    TQVItem* GetItem(int index) const { return FItems.Get(index); }
    void MoveItem(int from, int to) { FItems.Move(from, to); }
    void ClearItems() { FItems.Clear(); }
    bool FListLock = false;        // parts and columns
    bool FItemListLock = false;    // piece items

    // TQVItemOwner
    bool ItemListLocked() const override { return FItemListLock; }
    void AttachItem(TQVItem* item) override { AddItem(item); }
    void DetachItem(TQVItem* item) override { RemoveItem(item); }
    int IndexOfOwnedItem(const TQVItem* item) const override { return IndexOfItem(item); }

    // --- column layout records (filled by the layout engine) ---
    std::vector<std::unique_ptr<TQVColumnLayout>>& ColumnLayouts() { return FColumnLayouts; }
    const std::vector<std::unique_ptr<TQVColumnLayout>>& ColumnLayouts() const { return FColumnLayouts; }
    int PlacedColumns() const { return FPlacedColumnCount; }
    void SetPlacedColumns(int count) { FPlacedColumnCount = count; }
    // Columns laid out by the last layout, placed on pages by pagination,
    // and taken into the play order; only that many records are valid.
    int FCalcColumnCount = 0;
    // The measure columns of all earlier pieces, written by pagination: a
    // column's index plus it is the column's measure index in the score.
    int32_t MeasureOffset = 0;
    int FPlacedColumnCount = 0;
    int FPlayColumnCount = 0;
    // The lowest column index at which a measure column, or a measure of one
    // of the piece's parts, was made, put into its list or taken out of it
    // since the layout last ran (-1: none). The pages that showed that column
    // were laid out without the change: the next layout starts at the first
    // of them at the latest (TQVLayoutEngine::RunLayout).
    int FirstAlteredColumn() const { return FFirstAlteredColumn; }
    void ColumnsAltered(int index) {
        index = index < 0 ? 0 : index;
        if (FFirstAlteredColumn < 0 || index < FFirstAlteredColumn) FFirstAlteredColumn = index;
    }
    void ClearAlteredColumns() { FFirstAlteredColumn = -1; }
    // The play order: the columns in the order they are played. The list
    // only grows; FPlayEntryCount entries are valid.
    std::vector<TQVPlayEntry> FPlayEntries;
    int FPlayEntryCount = 0;
    // The piece's running time in ms (its start time before the play order
    // walks it).
    double FStartTime = 0;
    // Nil when nothing is placed; an index at or past the placed count gives
    // the last placed column's record.
    TQVColumnLayout* GetColumnLayout(int index) const;
    int SumColumnLengths(int from, int to) const;

    // --- record values ---
    TQVRecord& Data() { return FData; }
    const TQVRecord& Data() const { return FData; }
    const std::string& Name() const { return FName; }
    uint16_t Tempo() const { return FData.U16(PieceRec::Tempo); }
    uint16_t Pickup() const { return FData.U16(PieceRec::Pickup); }
    bool Separate() const { return FData.U8(PieceRec::Separate) != 0; }
    bool JazzSwing() const { return FData.U8(PieceRec::JazzSwing) != 0; }
    bool Mute() const { return FData.Bit(PieceRec::Flags, 0); }
    double Scale() const;
    uint8_t NoteSpacingMode() const { return FData.U8(PieceRec::NoteSpacingMode); }
    float NoteSpacing() const { return FData.Single(PieceRec::NoteSpacing); }

    void NotifyChanged();
    void SetName(const std::string& text);
    void SetScale(double percent);
    // The lyric and text font sizes from the piece's scale to a new one.
    void RescaleTexts(double newPercent);
    // The lyric and text font sizes of the piece that follow the score's
    // scale, by the ratio of its new to its old value.
    void RescaleScoreFonts(double factor);
    void SetJazzSwing(bool flag);
    // Tempos below 1 are stored as 1.
    void SetTempo(int value);
    // The file the piece was read from gave no tempo (the reader's default
    // plays): a writer leaves it unstated. Kept in bit 7 of the record's
    // flags, so that a score file saved from it keeps it; cleared by SetTempo.
    bool TempoUnstated() const { return FData.Bit(PieceRec::Flags, 7); }
    void SetTempoUnstated(bool flag) { FData.SetBit(PieceRec::Flags, 7, flag); }
    void SetPickup(uint16_t value);
    void SetSeparate(bool flag);
    void SetMute(bool flag);
    void SetNoteSpacingMode(uint8_t value);
    void SetNoteSpacing(float value);
    // In the unit of the score's page settings.
    double GetStaffInterval() const;
    void SetStaffInterval(double value);
    double GetSystemInterval() const;
    void SetSystemInterval(double value);

    // --- layout adjustments of the score views (grow on demand) ---
    TQVLayoutArray<int16_t>& RowOffsets() { return FRowOffsets; }
    TQVLayoutArray<int16_t>& SystemLeftOffsets() { return FSystemLeftOffsets; }
    TQVLayoutArray<int16_t>& SystemRightOffsets() { return FSystemRightOffsets; }
    TQVLayoutArray<int16_t>& MeasureSpaces() { return FMeasureSpaces; }
    TQVSystemAlignment& SystemAlignment() { return FSystemAlignment; }
    TQVLayoutArray<uint8_t>& RowFlags() { return FRowFlags; }

    // --- operations over the parts ---
    void UpdateNotesAfterKeyChange(int fromMeasure, int fromTick, TQVUndoRecord* undoRecord, int mode,
                                   TQVItem* keyMark);
    void RespellPitches(int fromMeasure, int fromTick, TQVUndoRecord* undoRecord, bool toNextKey = false);
    // The first channel 1..15 (9 skipped) that no other part uses; 0 when none.
    int FindFreeChannel(const TQVPart* part) const;
    void AssignChannels();
    // Fits the cursor's measures to a new length: opens the time (longer) or
    // clears it (shorter) in every voice and fills the gaps with rests.
    void RefitMeasureLength(int oldLength, int newLength, TQVUndoRecord* undoRecord);
    // Writes the column's key (negative: every placed column) into each
    // part's measure, moved against the part's transposition.
    void ApplyKeySignature(int column, TQVUndoRecord* undoRecord);
    // The start and end velocities of the dynamics entries of the placed
    // columns, part by part from level 64. Its working lists are kept, so
    // that a second pass takes nothing from the heap.
    void ComputeDynamics();
    int GetVelocityAt(const TQVMeasure* measure, int tick, const TQVVoiceRef& voice) const;
    int PrevEventTick(int column, int tick) const;
    int NextEventTick(int column, int tick, bool useLength) const;

    // With onlyPart, the block holds that part alone (a file of one part).
    void SaveToStream(TQVStream& stream, const TQVPart* onlyPart = nullptr) const;
    void LoadFromStream(TQVStream& stream);
    void WriteSnapshot(TQVStream& stream) const;
    void ReadSnapshot(TQVStream& stream);

private:
    void ReadSections(TQVStream& stream, class TQVBlockReader& block);
    void RelayoutPiece();
    void ClampTempo();
    // A scale percent with 0 taken as the score's (100 without one).
    double EffectiveScale(double percent) const;
    // The expression texts and texts of the columns by a factor.
    void RescaleColumnTexts(double factor);

    TQVRecord FData{PieceRec::Size};
    std::string FName;
    TQVScore* FScore;
    int FPieceIndex = 0;
    int16_t FLoadVersion = 0;
    bool FLoading = false;
    TQVOwnedList<TQVPart> FParts;
    TQVOwnedList<TQVColumn> FColumns;
    TQVItemList FItems;
    TQVLayoutArray<int16_t> FRowOffsets;
    TQVLayoutArray<int16_t> FSystemLeftOffsets;
    TQVLayoutArray<int16_t> FSystemRightOffsets;
    TQVLayoutArray<int16_t> FMeasureSpaces;
    TQVSystemAlignment FSystemAlignment;
    TQVLayoutArray<uint8_t> FRowFlags;
    std::vector<std::unique_ptr<TQVColumnLayout>> FColumnLayouts;
    int FFirstAlteredColumn = -1;
    // ComputeDynamics: the level of each part, and the gradual changes of a
    // column worked out after its other entries.
    std::vector<int> FDynamicLevels;
    std::vector<std::pair<TQVDynamicEntry*, std::pair<int, int>>> FDeferredDynamics;

public:
    // Moves a part to another place in the list and renumbers the parts; no
    // event.
    void MovePartInList(int from, int to) {
        FParts.Move(from, to);
        RenumberParts();
    }

    // Plug-in interface
public:
    TIQVSection& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVSection FPluginWrapper{this};
};

} // namespace qv
