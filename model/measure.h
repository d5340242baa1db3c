// The items of one part in one measure, with the measure's record and block.
#pragma once

#include "model/pluginwrappers.h"
#include "model/item.h"

#include <cstdint>
#include <vector>

namespace qv {

class TQVMark;
class TQVNote;
class TQVPart;
class TQVUndoRecord;
class TQVVorschlag;
struct TQVCalcItem;
struct TQVColumnLayout;

// One beam group of a measure: the indexes of its first and last note in the
// measure's beamed notes, and the group's beam layout item (set by the layout).
struct TQVBeamGroup {
    uint16_t First = 0;
    uint16_t Last = 0;
    TQVCalcItem* BeamItem = nullptr;
};

// Offsets in the 32-byte measure record.
namespace MeasureRec {
constexpr size_t Size = 32;
constexpr size_t BeamStyle = 0;       // 0 none, 1 one group, 2 by time signature, n + 1 = n groups
constexpr size_t BeamStyleActive = 1; // 0: the score's automatic beaming applies
constexpr size_t Flags = 2;           // bit 0 one voice, bit 1 marked rests, bit 4 beams continue
constexpr size_t Value4 = 4;
constexpr size_t PageBreak = 20;      // i16, part views
constexpr size_t SystemBreak = 22;    // part views
constexpr size_t DragOffset = 24;     // i16, -800..800
constexpr size_t SpaceAfter = 26;     // i16, part views
constexpr size_t Value29 = 29;
} // namespace MeasureRec

class TQVMeasure : public TQVItem, public TQVItemOwner {
public:
    // Registers the measure at the end of the part's measure list; raises
    // "Is not owner of the measure" without a part.
    explicit TQVMeasure(TQVPart* part);
    ~TQVMeasure() override;

    const char* ClassName() const override { return "TQVMeasure"; }

    // The most items a stored measure holds: reading refuses more.
    static constexpr int MaxItems = 10000;

    void Assign(const TQVObject& source) override;

    // The item list.
    void AddItem(TQVItem* item);
    void RemoveItem(TQVItem* item);
    void InsertItem(int index, TQVItem* item);
    int IndexOfItem(const TQVItem* item) const { return FItems.IndexOf(item); }
    void DeleteItemAt(int index);
    void MoveItem(int from, int to) { FItems.Move(from, to); }
    int GetItemCount() const { return FItems.Count(); }
    TQVItem* GetItem(int index) const { return FItems.Get(index); }
    const TQVItemList& Items() const { return FItems; }
    void ClearItems();
    // Frees an item; when the list holds it, its entry becomes nil so the
    // caller's list stays aligned.
    void FreeItemInList(TQVItem* item, std::vector<TQVItem*>* list);

    bool FListLock = false;
    // A new item of the type owned by the measure but not in its list yet,
    // for the caller to insert where it belongs.
    TQVItem* NewUnlistedItem(uint8_t type);

    // TQVItemOwner
    bool ItemListLocked() const override { return FListLock; }
    void AttachItem(TQVItem* item) override { AddItem(item); }
    void DetachItem(TQVItem* item) override { RemoveItem(item); }
    int IndexOfOwnedItem(const TQVItem* item) const override { return IndexOfItem(item); }

    TQVPart* Part() const { return FPart; }
    int Index() const { return FIndex; }
    void SetIndex(int index) { FIndex = index; }

    std::vector<uint16_t>& ExtraValues() { return FExtraValues; }
    const std::vector<uint16_t>& ExtraValues() const { return FExtraValues; }
    std::vector<uint8_t>& StaffFlags() { return FStaffFlags; }
    const std::vector<uint8_t>& StaffFlags() const { return FStaffFlags; }
    // The notes of the measure that belong to a beam group (not owned).
    std::vector<TQVItem*>& BeamedNotes() { return FBeamedNotes; }
    // The beam groups by group number.
    std::vector<TQVBeamGroup>& BeamGroups() { return FBeamGroups; }
    const std::vector<TQVBeamGroup>& BeamGroups() const { return FBeamGroups; }

    // Velocities of the notes and grace-note groups, through the score.
    void RecalcVelocities();
    void UpdateVelocities(int start, int length);
    // The play effects of the notes, then of the grace-note groups, that
    // start from Start to Start + Length.
    void UpdateEffects(int start, int length);
    void UpdateTabPositions();

    // --- time edits and rests (measureedits.cpp) ---
    // Times are ticks from the measure's start. The items of a voice are
    // those of its voice identifier, or every item when the measure's items
    // form one voice (record offset 2, bit 0). Lists given to an operation
    // get nil in place of the items it frees.

    // The first tuplet of the voice whose span covers Tick; nil when none.
    TQVMark* FindTupletAt(const TQVVoiceRef& voice, int tick) const;
    // Frees the notes, rests and beat repeats of the voice that overlap
    // Start..Start + Length, the voice's measure repeats and the multi-measure
    // rests of its staff; the furthest end of what was freed, -1 for nothing.
    int ClearRange(const TQVVoiceRef& voice, int start, std::vector<TQVItem*>* list, int length);
    // Makes room for Length ticks at Tick (insert mode): the voice's later
    // items move; what is pushed past the measure's end is shortened or freed.
    void InsertTime(const TQVVoiceRef& voice, int tick, std::vector<TQVItem*>* list, int length);
    // Closes a gap of Length ticks at Tick (delete mode).
    void RemoveTime(const TQVVoiceRef& voice, int tick, int length);
    // Lays the notes and rests of a tuplet's voice out one after the other
    // on the tuplet's slots.
    void RespaceTuplet(TQVMark* tuplet);
    // Fills the gaps of the part's voices with rests up to Length (0: the
    // measure's length); Mode frees the rests of voices without notes and
    // puts a whole-measure rest in their staff's first voice. Staff >= 0
    // fills that staff only.
    void FillRests(bool mode, int length, bool adjustOffsets, int staff, bool forceWholeRest);
    // What filling the gaps of a voice asks of its items, gathered once for
    // all its gaps: its tuplets in list order and the start of its last note
    // (-1 without one).
    struct TVoiceGapFacts {
        std::vector<TQVMark*> Tuplets;
        int LastNoteStart = -1;
    };
    TVoiceGapFacts VoiceGapFacts(const TQVVoiceRef& voice) const;
    // Fills one gap From..To of a voice with rests, inserting them from
    // Index on; the index after the last rest made. Facts, when given, are
    // the voice's (VoiceGapFacts), else they are gathered here.
    int FillGap(const TQVVoiceRef& voice, int from, int limit, int index, int to,
                const TVoiceGapFacts* facts = nullptr);
    // Shows the voice's rests up to its last shown note or rest.
    void ShowRestsBeforeLastNote(const TQVVoiceRef& voice);
    // Clears the fill mark of the rests before Tick (every rest for Tick < 0).
    void ClearRestMarks(int tick);
    // Joins runs of plain rests of a voice within one beat into longer rests.
    void MergeRests(const TQVVoiceRef& voice, int from, std::vector<TQVItem*>* list, int to);
    // Puts the items with a time into time order; the others keep their places.
    void SortItems();
    // The start of the last note, beat repeat or rest in the list; 0 for none.
    int LastItemTime() const;
    // The start of the voice's last note, rest or beat repeat before Tick.
    int PreviousStart(const TQVVoiceRef& voice, int tick, int defaultTick) const;
    // The tremolo of the voice at Tick, or at its last note or rest before it.
    TQVMark* FindType143MarkAt(const TQVVoiceRef& voice, int tick) const;
    // The end of the voice's first note, rest or beat repeat ending after Tick.
    int EndOfItemAt(const TQVVoiceRef& voice, int tick, int defaultTick) const;

    // --- beams, stems and voices (measurebeams.cpp) ---
    // Orders the chord notes of a voice at Tick from low to high (true when
    // anything moved) and arranges their heads. From: the list place from
    // which the chord's notes stand (a reader that appends a chord gives
    // where it began, and the places before are not looked at).
    bool SortChordNotes(const TQVVoiceRef& voice, int tick, bool firstRule, bool clearLoneFlags, int from = 0);
    // Puts the heads of seconds in a chord on alternate sides of the stem.
    void ArrangeChordHeads(const TQVVoiceRef& voice, int tick, bool firstRule, int from = 0);
    // Decides which staves hold more than one voice in this measure (staff
    // -1: all); UpdateItems re-stems the notes and moves the rests of a
    // staff whose flag changed.
    void UpdateMultiVoiceFlags(int staff, bool updateItems);
    bool IsMultiVoiceStaff(int staff) const;
    // Shifts the heads of other voices that lie a second from voice 0.
    void ResolveVoiceCollisions(const TQVVoiceRef& voice, int tick);
    void ResolveAllCollisions();
    // Automatic stem directions of a beam group (or, for group 0, of the
    // voice's notes at Tick), in the score views or the part views.
    void SetAutoStems(int group, const TQVVoiceRef& voice, bool partView, bool ties, int tick);
    // Curves the first half of a chord's ties down and the second half up.
    static void SplitChordTies(const std::vector<TQVItem*>& ties);
    // Join bits of every note from the beaming style in force, then Rebeam.
    void ApplyBeamingStyle();
    // Join bits of a note and its predecessor from the beats of the measure.
    void JoinByBeats(TQVNote* note, bool quarterBeats);
    // Rebuilds the beam groups of one voice identifier (-1: every voice).
    void Rebeam(int group, int voiceIdentifier, bool useTuplets, TQVItem* note, bool layoutStems);
    // Stem lengths of a beam group (0: every group) in the score and part views.
    void LayoutBeamGroupAllViews(int group, int staff);
    int LayoutBeamGroup(TQVViewStyle view, int group, int staff);
    // The score's stem length for the voice's notes (of one group, unless 0).
    void ResetStemLengths(const TQVVoiceRef& voice, int group);
    // Staff-position offset of the clef in force for the voice's staff at
    // Tick, from the column layout; 0 without one.
    int ClefOffsetAt(const TQVVoiceRef& voice, int tick) const;

    // --- accidentals and written pitches (measurepitch.cpp) ---
    // After an accidental of Kind was put on (taken off) a note at Tick,
    // brings the next note of that pitch and staff-and-voice byte in step:
    // the concert pitch when Sounding, else the written pitch. True when the
    // next note's accidental changed.
    bool FixNextAccidentalOnAdd(int kind, int pitch, bool sounding, int tick, int staffVoice);
    void FixNextAccidentalOnRemove(int kind, int pitch, bool sounding, bool keepNatural, int tick,
                                   int staffVoice);
    // Moves a note by a transposition (or, for 0, by the shift of a key
    // change) and spells it with its accidentals.
    void UpdateWrittenPitch(TQVNote* note, const TQVItem* keyMark, int transposition, int direction);
    // The written pitches and written accidentals of a transposing part's
    // notes (of the notes up to Note when given).
    void UpdateTransposedPitches(TQVUndoRecord* undo, TQVNote* note);

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;

    // Set by the layout engine; not owned, not stored.
    TQVColumnLayout* FColumnLayout = nullptr;
    std::vector<uint16_t> FStaffCounters; // one per staff of the part
    uint8_t FLaidOut = 0;

private:
    void SetDefaults();
    // Vertical offsets of the rests of the staves that hold several voices.
    void AdjustRestOffsets();
    // The beam groups of the notes of one voice in item order (measurebeams.cpp).
    void GroupVoiceNotes(const std::vector<TQVNote*>& notes, const std::vector<TQVVorschlag*>& graceGroups,
                         int& group, std::vector<TQVItem*>& kept);
    // Join bits of a drum staff's short notes in runs of Count units.
    void JoinDrumGroups(int voiceId, int count);
    // The clef in force on a staff at Tick: from the column layout, else the
    // last one going back through the part's measures.
    const TQVMark* ClefAt(int staff, int tick) const;
    void ReadSections(TQVStream& stream, class TQVBlockReader& block);

    TQVPart* FPart;
    int FIndex = 0;
    TQVItemList FItems;
    std::vector<uint16_t> FExtraValues;
    std::vector<uint8_t> FStaffFlags;
    std::vector<TQVItem*> FBeamedNotes;
    std::vector<TQVBeamGroup> FBeamGroups;

public:
    // --- notesclip: accidentals of a note put into the measure (noteaccidentals.cpp) ---
    // Re-derives a note's concert accidental mark (type 50) from the key
    // signature and the accidentals in force before it: the note keeps the
    // alteration it sounded with (its own accidental, else the key it was
    // written in), and shows a mark only where that differs from what is in
    // force. A percussion note keeps its marks.
    void RefreshNoteAccidentals(TQVNote* note);
    // --- end of notesclip ---

    // --- dragsel: the events of a staff and voice around a tick (measureevents.cpp) ---
    // The events are the notes, rests and beat repeats whose staff-and-voice
    // byte is StaffVoice (every one when the measure's items form one voice).
    // The start of the last event that starts before Tick; Default when none.
    int GetPrevEventTick(int staffVoice, int tick, int defaultTick) const;
    // The end (start + length) of the first event that ends after Tick;
    // Default when none.
    int GetEventEndAfter(int staffVoice, int tick, int defaultTick) const;
    // --- end of dragsel ---

    // Plug-in interface
public:
    TIQVMeasure& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVMeasure FPluginWrapper{this};
};

} // namespace qv
