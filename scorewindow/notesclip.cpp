// The notes clip: the selection (or the items of the cursor's staff in a
// range) written as measure blocks and page objects, and such a clip pasted
// at the cursor as one undo step. The paste reads and checks the whole clip
// before it changes anything (editing/notesclipreader.h).
#include "editing/editframe.h"
#include "editing/notesclipreader.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/graphics.h"
#include "model/itemfields.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/oleobject.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoretables.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/undo.h"
#include "model/voice.h"
#include "platform/base/exception.h"
#include "platform/base/units.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace qv {

namespace {

using namespace MeasureItem;

// How far past the piece's last column a pasted item may land.
constexpr int MaxColumnsPastEnd = 10000;
// Moving a page object pasted onto the page it came from (eighths of a unit).
constexpr int PageObjectShift = 64;

// Where an item's record keeps its tick and its staff-and-voice byte.
struct TTimeFields {
    // Byte offsets into the item's record; -1 says that the type has no such field. Signed tells
    // TimeOf and SetTimeOf whether the tick is a signed or an unsigned 16-bit value.
    int Tick = -1;
    bool Signed = false;
    int Voice = -1;
};

// Maps an item type to the offsets of its own record layout; the four helpers below reach the tick
// and the voice byte through it. The mark test stands after the switch, so a type named there gets
// its own offsets even if it also counts as a mark. A type that matches nothing gets -1 for both
// offsets.
TTimeFields TimeFieldsOf(uint8_t type) {
    if (IsNoteType(type)) return {NoteRec::Position, false, NoteRec::VoiceCode};
    if (IsLyricType(type)) return {LyricRec::Position, false, LyricRec::VoiceCode};
    switch (type) {
    case itRest: return {RestRec::Position, false, RestRec::VoiceCode};
    case itGraceGroup: return {GraceRec::Position, false, GraceRec::VoiceCode};
    case itChordSymbol: return {ChordRec::Position, false, ChordRec::VoiceCode};
    case itChordFrame: return {FrameRec::Position, false, FrameRec::VoiceCode};
    case itBend: return {BendRec::Position, false, BendRec::VoiceCode};
    case itText: return {TextRec::Tick, true, TextRec::StaffVoice};
    case itImage: return {ImageRec::Tick, true, ImageRec::StaffVoice};
    case itOleObject: return {OleRec::Tick, true, OleRec::StaffVoice};
    case itLine: return {LineRec::Tick, true, LineRec::StaffVoice};
    case itRectangle:
    case itEllipse: return {RectRec::Tick, true, RectRec::StaffVoice};
    case itArc:
    case itPie:
    case itArcChord: return {ArcRec::Tick, true, ArcRec::StaffVoice};
    case itPolyline:
    case itCurve: return {PolylineRec::Tick, true, PolylineRec::StaffVoice};
    default: break;
    }
    if (IsMarkType(type)) return {MarkRec::Position, false, MarkRec::VoiceCode};
    return {};
}

// The item's tick; -1 for an item without one.
int TimeOf(const TQVItem* item) {
    // A signed field can hold a negative tick, and an item without a tick gives -1, so callers
    // that add the result to an offset raise it to 0 first.
    const TTimeFields f = TimeFieldsOf(item->ItemType());
    if (f.Tick < 0) return -1;
    return f.Signed ? item->Data().I16(static_cast<size_t>(f.Tick)) : item->Data().U16(static_cast<size_t>(f.Tick));
}

// Writes a tick held to the field's range.
void SetTimeOf(TQVItem* item, int64_t tick) {
    const TTimeFields f = TimeFieldsOf(item->ItemType());
    if (f.Tick < 0) return;
    // A negative tick is stored as 0. At the top the field decides: 40000 becomes 32767 in a
    // signed field and stays 40000 in an unsigned one.
    if (f.Signed)
        item->Data().SetI16(static_cast<size_t>(f.Tick), static_cast<int16_t>(std::clamp<int64_t>(tick, 0, INT16_MAX)));
    else
        item->Data().SetU16(static_cast<size_t>(f.Tick), static_cast<uint16_t>(std::clamp<int64_t>(tick, 0, UINT16_MAX)));
}

// The byte holds the staff in its high four bits and the voice in its low four, so 0x21 is staff
// 2, voice 1. An item without the field gives -1, which callers test before they split the value.
int VoiceByteOf(const TQVItem* item) {
    const TTimeFields f = TimeFieldsOf(item->ItemType());
    return f.Voice < 0 ? -1 : item->Data().U8(static_cast<size_t>(f.Voice));
}

// Writes the record's byte only; the item's VoiceRef keeps its old value until TClipPaste::Clamp
// brings the two into agreement.
void SetVoiceByte(TQVItem* item, int code) {
    const TTimeFields f = TimeFieldsOf(item->ItemType());
    if (f.Voice >= 0) item->Data().SetU8(static_cast<size_t>(f.Voice), static_cast<uint8_t>(code));
}

// Keeps a shifted coordinate from wrapping round: 32760 + 64 gives 32767, not a negative number.
int16_t Clamp16(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// Relies on the type numbers from itText to itCurve being one unbroken run of page objects; a new
// type numbered inside that run would count as one too.
bool IsPageObjectType(uint8_t type) {
    return type == itOleObject || (type >= itText && type <= itCurve);
}

// Where a page object keeps its page number (1-based, 0 none).
size_t PageFieldOf(uint8_t type) {
    // The default answers for every other type, even one that has no page, so callers check
    // IsPageObjectType first.
    switch (type) {
    case itArc:
    case itPie:
    case itArcChord: return ArcRec::Page;
    default: return TextRec::Page; // offset 8 in the other object records
    }
}

// The position coordinates of a page object (score-view pairs).
std::vector<std::pair<size_t, size_t>> PositionFieldsOf(uint8_t type) {
    // Lines and the three arc types have several pairs, and each is listed, because moving them
    // all by the same amount is what keeps the shape.
    switch (type) {
    case itText: return {{TextRec::X, TextRec::Y}};
    case itImage: return {{ImageRec::X, ImageRec::Y}};
    case itOleObject: return {{OleRec::X, OleRec::Y}};
    case itLine: return {{LineRec::X1, LineRec::Y1}, {LineRec::X2, LineRec::Y2}};
    case itRectangle:
    case itEllipse: return {{RectRec::X, RectRec::Y}};
    case itArc:
    case itPie:
    case itArcChord: return {{ArcRec::X, ArcRec::Y}, {ArcRec::StartX, ArcRec::StartY}, {ArcRec::EndX, ArcRec::EndY}};
    case itPolyline:
    case itCurve: return {{PolylineRec::X, PolylineRec::Y}};
    default: return {};
    }
}

bool IsNoteOrRest(const TQVItem* item) {
    return IsNoteType(item->ItemType()) || item->ItemType() == itRest;
}

// Notes, rests and type-40 marks: what a pasted note or rest meets in its voice.
bool IsVoiceEvent(const TQVItem* item) {
    return IsNoteOrRest(item) || item->ItemType() == itBeatRepeat;
}

bool IsDotsMark(uint8_t type) {
    return type >= itDots && type <= 47;
}

// The marks of types 45 to 47 a note or rest carries.
bool HasDotsMarks(const TQVAttachedItems& holder) {
    // InsertNote and InsertRest ask this when the written value differs from the length. With such
    // a mark the difference is accepted; without one the note or rest is cut to plain power-of-two
    // values.
    for (const TQVItem* child : holder.Children())
        if (IsDotsMark(child->ItemType())) return true;
    return false;
}

// Walks from the last child down, since removing a child moves the later ones forward. The child
// is detached before it is deleted, so the holder keeps no pointer to it.
void FreeDotsMarks(TQVAttachedItems& holder) {
    for (int i = holder.GetChildCount() - 1; i >= 0; --i) {
        TQVItem* child = holder.GetChild(i);
        if (IsDotsMark(child->ItemType())) {
            holder.RemoveChild(child);
            delete child;
        }
    }
}

// The grace group a note belongs to; nil for other notes.
TQVVorschlag* GraceGroupOf(const TQVItem* item) {
    auto* group = dynamic_cast<TQVVorschlag*>(item->Owner());
    return group && group->ItemType() == itGraceGroup ? group : nullptr;
}

// The measure an item is held by directly (or through its grace group).
TQVMeasure* HoldingMeasure(const TQVItem* item) {
    // A grace note is owned by its group and the group by the measure, so the group is looked for
    // first. Items held by something other than a measure, such as a column's marks, give nil.
    if (TQVVorschlag* group = GraceGroupOf(item)) return dynamic_cast<TQVMeasure*>(group->Owner());
    return dynamic_cast<TQVMeasure*>(item->Owner());
}

// --- writing ----------------------------------------------------------------------------------

class TClipWriter {
public:
    TClipWriter(TQVWindow& window, TQVStream& stream) : FWindow(window), FStream(stream) {}
    void Write(bool drag);

private:
    // The items of one measure. Offset is the distance in ticks from the clip's start to the start
    // of that measure; it is negative for the first block when the copied music begins inside the
    // measure.
    struct TBlock {
        int32_t Offset = 0;
        std::vector<TQVItem*> Items;
    };
    TQVWindow& FWindow;
    TQVStream& FStream;
    // FListed holds the same items as FList and answers quickly whether one is listed already.
    // FList keeps the order in which they are written.
    std::unordered_set<const TQVItem*> FListed;
    std::vector<TQVItem*> FList;

    // Returns true only for an item that was not listed before; nil and repeats are refused. Write
    // counts its blocks by this result, and a tuplet reached through several of its notes is
    // listed once.
    bool Add(TQVItem* item) {
        if (!item || !FListed.insert(item).second) return false;
        FList.push_back(item);
        return true;
    }
    // Both containers must be cleared together. The first pass of Write lists the selected items,
    // and selection mode lists them again, which Add would refuse if FListed still held them.
    void Empty() {
        FListed.clear();
        FList.clear();
    }
    // The item a selected (or collected) item is copied as: a grace note's
    // group; an item attached to a note or rest travels with it (nil).
    static TQVItem* ClipItemOf(TQVItem* item) {
        // The grace group is tested first: its notes are owned by an item, so the last test would
        // otherwise drop them as attached items. A nil result needs no check by the caller,
        // because Add ignores it.
        if (TQVVorschlag* group = GraceGroupOf(item)) return group;
        TQVObject* owner = item->Owner();
        if (dynamic_cast<TQVMeasure*>(owner) || dynamic_cast<TQVColumn*>(owner)) return item;
        return dynamic_cast<TQVItem*>(owner) ? nullptr : item;
    }
    // Adds an item, a note or rest inside a tuplet after its tuplet.
    void AddWithTuplet(TQVItem* item) {
        // The tuplet has to precede its notes in the clip. The paste works through the items in
        // order, and InsertNote and InsertRest look for a tuplet already standing in the target
        // measure to fit the note or rest to it.
        if (IsNoteOrRest(item) && !GraceGroupOf(item))
            if (TQVMeasure* measure = dynamic_cast<TQVMeasure*>(item->Owner()))
                if (TQVMark* tuplet = measure->FindTupletAt(AddressOf(*measure, item), StartOf(item))) Add(tuplet);
        Add(ClipItemOf(item));
    }
    void WriteItem(const TQVItem* item) {
        FStream.WriteU8(item->ItemType());
        item->SaveToStream(FStream);
    }
    // Writes the number of blocks, then for each block its offset, its item count and its items.
    // Counts are 16-bit, and the loops stop at the same 65535 that the counts are held to, so a
    // count always matches what follows it.
    void WriteBlocks(const std::vector<TBlock>& blocks) {
        FStream.WriteU16(static_cast<uint16_t>(std::min<size_t>(blocks.size(), UINT16_MAX)));
        for (size_t b = 0; b < blocks.size() && b < UINT16_MAX; ++b) {
            FStream.WriteI32(blocks[b].Offset);
            const size_t count = std::min<size_t>(blocks[b].Items.size(), UINT16_MAX);
            FStream.WriteU16(static_cast<uint16_t>(count));
            for (size_t i = 0; i < count; ++i) WriteItem(blocks[b].Items[i]);
        }
    }
    // A column without a layout counts as 0 ticks long, so the blocks after it move no further
    // away.
    static int LaidOutLength(const TQVPiece* piece, int column) {
        if (!piece || column < 0 || column >= static_cast<int>(piece->ColumnLayouts().size())) return 0;
        return piece->ColumnLayouts()[static_cast<size_t>(column)]->Length;
    }
    void WriteObjects();
};

// Writes the common voice number, the measure blocks and the page objects, in that order. A first
// pass over the selection finds the numbers that the blocks depend on; then either selection mode
// or range mode fills the blocks. With drag set and a measure handle selected, range mode is used
// even if single items are selected as well.
void TClipWriter::Write(bool drag) {
    TQVScore* score = FWindow.Score();
    const TQVViewStyle style = score ? score->GetEffectiveViewStyle() : TQVViewStyle::vsComposition;

    // First pass: the first piece with selected measure items, its first
    // measure with items, the smallest start tick there and the voice
    // number the notes of that measure share.
    const TQVSelPiece* record = nullptr;
    // The last measure handle met before the scan stops. Besides steering the choice of mode, it
    // supplies the column to copy when the play range is empty.
    const TQVCalcItem* measureEntry = nullptr;
    int firstMeasure = -1;
    int smallest = -1;
    int common = -1;
    for (const auto& piece : FWindow.FSelPieces) {
        if (!piece) continue;
        int blocks = 0;
        int first = -1, low = -1, voice = -1;
        for (int m = 0; m < piece->MeasureCount(); ++m) {
            const std::vector<TQVCalcItem*>* list = piece->MeasureList(m);
            if (!list) continue;
            bool added = false;
            for (const TQVCalcItem* calc : *list) {
                if (!calc) continue;
                if (calc->Kind == CalcKind::MeasureHandle) {
                    measureEntry = calc;
                    continue;
                }
                if (!calc->Item) continue;
                if (first < 0 || first == m) {
                    first = m;
                    const int tick = TimeOf(calc->Item);
                    // Items without a tick (-1) do not take part in the minimum.
                    if (tick >= 0 && (low < 0 || tick < low)) low = tick;
                    const TQVItem* item = calc->Item;
                    const uint8_t t = item->ItemType();
                    // A rest whose view flags have bit 0x80 set in the current view style has no
                    // say in the common voice.
                    const bool shownRest =
                        t == itRest && !(static_cast<const TQVPause*>(item)->GetViewFlags(style) & 0x80);
                    if (IsNoteType(t) || shownRest || t == itGraceGroup) {
                        const int id = item->VoiceRef.VoiceId;
                        // The first voice number is kept until a different one turns up, and 255
                        // then stands for mixed voices: numbers 1, 1, 2 give 255. Retarget reads
                        // 255 as a reason to leave staves and voices as they were copied.
                        if (voice < 0) voice = id;
                        else if (voice != id) voice = 255;
                    }
                }
                // Bar line entries are not copied. The list built here serves only to find out
                // whether the measure contributes anything; selection mode builds its own.
                if (calc->Kind != CalcKind::BarLine && Add(calc->Item)) added = true;
            }
            if (added) ++blocks;
        }
        // The scan ends at the first piece that has something to copy; items selected in later
        // pieces do not enter the clip.
        if (blocks > 0) {
            record = piece.get();
            firstMeasure = first;
            smallest = low;
            common = voice;
            break;
        }
    }
    // Still -1 when nothing was found or when no item of the first measure has a tick; the clip
    // then starts at the measure's beginning.
    if (smallest < 0) smallest = 0;
    if (common < 0) common = 0;
    FStream.WriteU32(static_cast<uint32_t>(common));

    const bool itemsFound = record != nullptr;
    const TQVPlayRange& range = FWindow.FPlayRange;
    const bool rangeEmpty = range.FromMeasure == range.ToMeasure && range.FromTick == range.ToTick;
    std::vector<TBlock> blocks;
    // Taken for selected items unless a drag also involves a measure handle. If neither this nor
    // range mode applies, a block count of 0 is written, so the page objects still follow at the
    // expected place.
    if (itemsFound && (!drag || !measureEntry)) {
        // Selection mode: the selected items measure by measure.
        Empty();
        // Makes the earliest copied tick the zero point. With a smallest tick of 96 in a measure
        // of 384, the first block has offset -96 and the next measure 288, so an item at tick 48
        // there lies 336 ticks after the clip's start.
        int64_t offset = -smallest;
        for (int m = std::max(firstMeasure, 0); m < record->MeasureCount(); ++m) {
            if (const std::vector<TQVCalcItem*>* list = record->MeasureList(m)) {
                const size_t start = FList.size();
                for (const TQVCalcItem* calc : *list) {
                    if (!calc || !calc->Item || calc->Kind == CalcKind::MeasureHandle ||
                        calc->Kind == CalcKind::BarLine)
                        continue;
                    // FListed is not emptied between the measures here, so an item appears in one
                    // block at most.
                    AddWithTuplet(calc->Item);
                }
                if (FList.size() > start)
                    blocks.push_back({static_cast<int32_t>(offset), {FList.begin() + static_cast<long>(start), FList.end()}});
            }
            // Added for measures without selected items too; they give no block, but the gap they
            // make is kept in the later offsets.
            offset += LaidOutLength(record->Piece, m);
        }
        WriteBlocks(blocks);
    } else if ((drag && measureEntry) || (!itemsFound && (measureEntry || !rangeEmpty))) {
        // Range mode: every item of the cursor's staff in the range.
        TQVPiece* piece = FWindow.GetCurrentPiece();
        int first = 0, last = 0, firstTick = 0, lastTick = 0;
        // With an empty range this branch can only be reached through a measure handle, so
        // measureEntry is not nil in the else part. That part takes the handle's column from tick
        // 0 to its full length.
        if (!rangeEmpty) {
            // Mind the order of the arguments: lastTick goes before firstTick.
            FWindow.GetPlayRange(first, last, lastTick, firstTick);
        } else if (const TQVColumnLayout* column = measureEntry->Column()) {
            first = last = column->Index;
            lastTick = column->Length;
        }
        const TQVPart* part = piece ? piece->GetPart(FWindow.FCursorPart) : nullptr;
        int64_t offset = -firstTick;
        for (int c = first; c <= last; ++c) {
            // The list starts afresh for each column, because the whole of it becomes that
            // column's block below.
            Empty();
            const TQVColumnLayout* layout =
                piece && c >= 0 && c < static_cast<int>(piece->ColumnLayouts().size())
                    ? piece->ColumnLayouts()[static_cast<size_t>(c)].get()
                    : nullptr;
            if (layout && part) {
                // Both limits are needed: Items is read only up to ItemCount, and never past its
                // own size.
                for (size_t i = 0; i < layout->ItemCount && i < layout->Items.size(); ++i) {
                    const TQVCalcItem* calc = layout->Items[i].get();
                    if (calc->Kind != CalcKind::Element || !calc->Item) continue;
                    TQVItem* item = calc->Item;
                    const uint8_t t = item->ItemType();
                    if (t == itPartName) continue;
                    // The clef and key signature at the start of a column are left out; a change
                    // further into the measure is copied.
                    if ((t == itClef || t == itKeySignature) && calc->Tick == 0) continue;
                    // Items held by a column, such as tempo marks, have no holding measure and are
                    // dropped here, as are the items of other parts.
                    const TQVMeasure* measure = HoldingMeasure(item);
                    if (!measure || measure->Part() != part) continue;
                    // A grace note is judged by its group's staff, since the group is what gets
                    // copied. An item without a voice byte belongs to no staff and passes.
                    const int code = VoiceByteOf(GraceGroupOf(item) ? GraceGroupOf(item) : item);
                    if (code >= 0 && (code >> 4) != FWindow.FCursorStaff) continue;
                    const int tick = TimeOf(item);
                    // The two ticks limit only the outer columns, and both ends count as inside:
                    // in the first column an item at firstTick is copied, in the last one an item
                    // at lastTick. Columns in between are taken whole.
                    if (c == first && tick < firstTick) continue;
                    if (c == last && tick > lastTick) continue;
                    AddWithTuplet(item);
                }
            }
            // Unlike selection mode, this writes a block for a column even when it holds no items.
            blocks.push_back({static_cast<int32_t>(offset), FList});
            offset += layout ? layout->Length : 0;
        }
        WriteBlocks(blocks);
    } else {
        FStream.WriteU16(0);
    }
    WriteObjects();
}

// Writes the object count, the page number and the objects. The page is that of the first object
// listed, or 0 when that one is not a page object. The list is emptied first, because it may still
// hold the last measure items.
void TClipWriter::WriteObjects() {
    Empty();
    int page = 0;
    for (const TQVCalcItem* calc : FWindow.FSelObjects) {
        if (!calc || calc->Kind != CalcKind::Element || !calc->Item) continue;
        if (FList.empty() && IsPageObjectType(calc->Item->ItemType()))
            page = calc->Item->Data().U16(PageFieldOf(calc->Item->ItemType()));
        Add(calc->Item);
    }
    const size_t count = std::min<size_t>(FList.size(), UINT16_MAX);
    FStream.WriteU16(static_cast<uint16_t>(count));
    FStream.WriteU16(static_cast<uint16_t>(page));
    for (size_t i = 0; i < count; ++i) WriteItem(FList[i]);
}

// --- pasting ----------------------------------------------------------------------------------

class TClipPaste {
public:
    // The paste mode and the default flag are read once here, so the whole paste follows one
    // setting.
    TClipPaste(TQVWindow& window, TQVScore& score, TQVEditFrame& frame, TQVPiece& piece, TQVPart& part,
               TQVNotesClip& clip)
        : FWindow(window), FScore(score), FFrame(frame), FPiece(piece), FPart(part), FClip(clip),
          FMode(window.FPasteMode), FDefault(window.FDefaultPaste) {}

    // Whether every measure and column item lands within reach (checked
    // before anything changes).
    bool TargetsInReach();
    void Run();

private:
    TQVWindow& FWindow;
    TQVScore& FScore;
    TQVEditFrame& FFrame;
    TQVPiece& FPiece;
    TQVPart& FPart;
    TQVNotesClip& FClip;
    // 1 sends items to the cursor's staff and keeps their voices, 2 sends them to the cursor's
    // staff and voice; with other values Retarget decides by the clip's common voice.
    const int FMode;
    // When set, pasted notes get beam flags from their length and automatic stems.
    const bool FDefault;
    // Measures that received something, in the order first touched. Register enters each once, and
    // that is the moment its undo snapshot is taken.
    std::vector<TQVMeasure*> FTouched;
    // The touched measures that got notes or rests; only these are filled up with rests at the
    // end.
    std::unordered_set<const TQVMeasure*> FFill;
    // Measures and columns created by this paste. The frame already knows them as inserted, so
    // they must not be saved as changed as well.
    std::unordered_set<const TQVObject*> FMade;
    // Collected while pasting and worked on after it, because the notes a tremolo belongs to may
    // come later in the clip.
    std::vector<TQVMark*> FTremolos;
    std::unordered_set<int64_t> FNoteStarts; // clip ticks where a pasted note starts

    // A highest index, not a count: 20 columns and no more measures than that allow column 10020.
    int ReachLimit() const {
        return std::max(FPiece.GetColumnCount(), FPart.GetMeasureCount()) + MaxColumnsPastEnd;
    }
    // The 0 given for a column without a layout ends the walk in Target, which stops at lengths
    // below 2.
    int ColumnLength(int column) const {
        const TQVColumnLayout* layout = FPiece.GetColumnLayout(column);
        return layout ? layout->Length : 0;
    }
    // The column and tick an item at Ticks from the cursor's measure lands
    // on; false past the reach limit.
    bool Target(int64_t ticks, bool columnItem, int& column, int& tick) const;
    static bool IsColumnMark(uint8_t t) {
        return t == itAccolade || t == itTempo || t == itBarLine || t == itSwing || t == itRehearsal ||
               t == itSegno || t == itCoda || (t >= itDaCapo && t <= itPieceStart) || t == itVolta;
    }
    // The marks that may be pasted into a measure. PasteMeasureItem frees a type that is neither
    // listed here nor named in its own test.
    static bool IsMeasureMark(uint8_t t) {
        return t == itClef || t == itKeySignature || t == itBeatRepeat || t == itHarmonicHead ||
               (t >= itDynamic && t <= itBreath) || (t >= itGuitarLine && t <= itBowDirection) ||
               t == itStopped || (t >= itStaccato && t <= itTremolo) || t == itHandDirection ||
               t == itMark162 || t == itOctaveLine || t == itBarre || t == itHarmonicLine ||
               t == itBarreBracket || t == itVoiceNumber;
    }
    // These items are owned by the column shared by the parts, not by one part's measure. Run and
    // TargetsInReach both decide by this test, so the check beforehand follows the same path as
    // the paste.
    static bool IsColumnItem(uint8_t t) { return IsColumnMark(t) || t == itMultiRest; }

    TQVMeasure* TargetMeasure(int column);
    TQVColumn* TargetColumn(int column);
    void Register(TQVMeasure* measure, bool fill);
    void Retarget(TQVItem* item, bool line = false);
    void Clamp(TQVItem* item);
    void Place(TQVMeasure& measure, TQVItem* item, int index);
    void InsertAtTime(TQVMeasure& measure, TQVItem* item);

    void PasteMeasureItem(std::unique_ptr<TQVItem> item, int64_t ticks);
    void PasteColumnItem(std::unique_ptr<TQVItem> item, int64_t ticks);
    void DropOpenSlurs(TQVNote& note, int64_t start);
    void InsertNote(TQVMeasure* measure, TQVNote* note);
    TQVNote* PlacePiece(TQVMeasure& measure, TQVNote* note, int tick, int written, int length, bool tie);
    void InsertRest(TQVMeasure* measure, TQVPause* rest);
    void PlaceRest(TQVMeasure& measure, TQVPause* rest);
    void InsertMark(TQVMeasure& measure, TQVMark* mark);
    void UpdateVoiceFlags(TQVMeasure& measure, int staff);
    void FinishMeasures();
    void FixTremolos();
    void PasteObjects();
};

// Walks on from the cursor's measure, taking off each column's length. With columns of 384 ticks
// and the cursor in measure 3, 400 ticks land in measure 4 at tick 16. Exactly 384 ticks put a
// measure item at tick 0 of measure 4, while a column item stays in measure 3. Negative ticks stay
// in the cursor's measure at tick 0.
bool TClipPaste::Target(int64_t ticks, bool columnItem, int& column, int& tick) const {
    int c = FWindow.FCursorMeasure;
    const int limit = ReachLimit();
    while (ticks > 0) {
        const int length = ColumnLength(c);
        if (ticks < length || length < 2 || (columnItem && ticks <= length)) break;
        ticks -= length;
        if (++c > limit) return false;
    }
    if (c > limit) return false;
    column = c;
    tick = static_cast<int>(std::clamp<int64_t>(ticks, 0, UINT16_MAX));
    return true;
}

bool TClipPaste::TargetsInReach() {
    for (const TQVNotesClipBlock& block : FClip.Blocks)
        for (const auto& item : block.Items) {
            // The same sum as in Run; the two must stay alike, or the check would answer for other
            // places than the paste uses. It is formed in 64 bits, so a large offset from the clip
            // cannot overflow it.
            const int64_t ticks =
                static_cast<int64_t>(std::max(TimeOf(item.get()), 0)) + block.TickOffset + FWindow.FCursorTick;
            int column = 0, tick = 0;
            if (!Target(ticks, IsColumnItem(item->ItemType()), column, tick)) return false;
        }
    return true;
}

// Ensuring one measure may append several, so everything from the old count upwards is reported to
// the frame. The result can be nil, which callers check. A measure that was there before is not
// saved here; that is left to Register.
TQVMeasure* TClipPaste::TargetMeasure(int column) {
    const int before = FPart.GetMeasureCount();
    TQVMeasure* measure = FPart.EnsureMeasure(column);
    for (int i = before; i < FPart.GetMeasureCount(); ++i) {
        TQVMeasure* made = FPart.GetMeasure(i);
        // Undo takes a made measure away whole: the frame writes no
        // snapshot of it as well.
        FFrame.Inserted(made);
        FMade.insert(made);
    }
    return measure;
}

TQVColumn* TClipPaste::TargetColumn(int column) {
    const int before = FPiece.GetColumnCount();
    TQVColumn* result = FPiece.EnsureColumn(column);
    for (int i = before; i < FPiece.GetColumnCount(); ++i) {
        TQVColumn* made = FPiece.GetColumn(i);
        FFrame.Inserted(made);
        FMade.insert(made);
    }
    // The caller is about to change the column, so its old state is saved now. One made by this
    // paste needs no snapshot.
    if (result && !FMade.count(result)) FFrame.Save(result);
    return result;
}

// Must run before the first change to a measure, since the snapshot is meant to hold its old
// state. Later calls do not save again but can still add the measure to FFill, as when a mark
// arrives first and a note after it.
void TClipPaste::Register(TQVMeasure* measure, bool fill) {
    if (std::find(FTouched.begin(), FTouched.end(), measure) == FTouched.end()) {
        if (!FMade.count(measure)) FFrame.Save(measure);
        FTouched.push_back(measure);
    }
    if (fill) FFill.insert(measure);
}

// Chooses staff and voice by the paste mode, without regard to how many staves the part has; Clamp
// does that afterwards. An item without a voice byte is left alone.
void TClipPaste::Retarget(TQVItem* item, bool line) {
    const int code = VoiceByteOf(item);
    if (code < 0) return;
    int staff = code >> 4;
    int voice = code & 15;
    const TQVStaff* cursorStaff = FPart.GetStaff(FWindow.FCursorStaff);
    if (FMode == 1) {
        staff = FWindow.FCursorStaff;
    } else if (FMode == 2) {
        staff = FWindow.FCursorStaff;
        voice = FWindow.FCursorVoice;
    } else if (FClip.CommonVoice != 255 && !line) {
        // The clip's notes share one voice, so it moves to the cursor's staff with its voices held
        // to those that staff has. With the cursor on staff 1 having two voices, 0x03 becomes
        // 0x11. Lines do not take this branch and keep their own staff.
        staff = FWindow.FCursorStaff;
        if (cursorStaff && cursorStaff->GetVoiceCount() <= voice) voice = cursorStaff->GetVoiceCount() - 1;
    }
    // Each half must fit four bits. The lower bound matters too: on a staff without voices the
    // line above yields -1.
    SetVoiceByte(item, ((std::clamp(staff, 0, 15) << 4) | std::clamp(voice, 0, 15)));
}

// Limits staff and voice to what the part has, then derives VoiceRef from the result so that both
// name the same voice. In a part of two staves whose second has two voices, 0x35 becomes 0x11. It
// has to run before the calls that search or clear by VoiceRef, such as FindTupletAt, ClearRange
// and FindItemInsertIndex.
void TClipPaste::Clamp(TQVItem* item) {
    const int code = VoiceByteOf(item);
    if (code < 0 || FPart.GetStaffCount() == 0) return;
    const int staffIndex = std::min(code >> 4, FPart.GetStaffCount() - 1);
    const TQVStaff* staff = FPart.GetStaff(staffIndex);
    const int voices = staff->GetVoiceCount();
    const int voiceIndex = voices > 0 ? std::min(code & 15, voices - 1) : 0;
    SetVoiceByte(item, (staffIndex << 4) | voiceIndex);
    TQVVoiceRef ref;
    ref.PartIndex = static_cast<uint8_t>(FPart.PartIndex());
    ref.StaffIndex = static_cast<uint8_t>(staffIndex);
    ref.VoiceIndex = static_cast<uint8_t>(voiceIndex);
    if (const TQVVoice* voice = voices > 0 ? staff->GetVoice(voiceIndex) : nullptr)
        ref.VoiceId = static_cast<uint16_t>(voice->VoiceId());
    item->VoiceRef = ref;
}

// The list lock is held while the owner is set, so that listing the item is left to InsertItem,
// which puts it at the wanted index. The measure owns the item from then on.
void TClipPaste::Place(TQVMeasure& measure, TQVItem* item, int index) {
    measure.FListLock = true;
    item->SetOwner(&measure);
    measure.FListLock = false;
    measure.InsertItem(index, item);
}

// Needs the item's tick and VoiceRef in their final state, because the index is looked up from
// both.
void TClipPaste::InsertAtTime(TQVMeasure& measure, TQVItem* item) {
    Place(measure, item, FScore.FindItemInsertIndex(&measure, item->VoiceRef, false, 0, std::max(TimeOf(item), 0)));
}

void TClipPaste::Run() {
    // Where the clip's notes start, from the cursor: a slur of a pasted
    // note whose end note is not among them is left out.
    for (const TQVNotesClipBlock& block : FClip.Blocks)
        for (const auto& item : block.Items)
            if (IsNoteType(item->ItemType()))
                FNoteStarts.insert(static_cast<int64_t>(std::max(TimeOf(item.get()), 0)) + block.TickOffset);
    // Items are moved out of the clip here, so the note starts had to be gathered in a pass of
    // their own.
    for (TQVNotesClipBlock& block : FClip.Blocks)
        for (auto& item : block.Items) {
            const int64_t ticks =
                static_cast<int64_t>(std::max(TimeOf(item.get()), 0)) + block.TickOffset + FWindow.FCursorTick;
            if (IsColumnItem(item->ItemType()))
                PasteColumnItem(std::move(item), ticks);
            else
                PasteMeasureItem(std::move(item), ticks);
        }
    // Waits until all items are in: filling rests earlier would put them into gaps that later
    // notes of the clip still take.
    FinishMeasures();
    FixTremolos();
    PasteObjects();
}

// Finds the target measure, saves it, gives the item its new tick, staff and voice, and then
// follows the rules of its type. The item is held by a unique_ptr until a list takes it, so each
// early return frees it.
void TClipPaste::PasteMeasureItem(std::unique_ptr<TQVItem> item, int64_t ticks) {
    const uint8_t t = item->ItemType();
    const bool note = IsNoteType(t), rest = t == itRest;
    // Page objects are accepted here only if their record has a tick, as one is written below.
    const bool known = note || rest || t == itGraceGroup || t == itChordSymbol || IsLyricType(t) ||
                       t == itChordFrame || t == itTuplet || IsMeasureMark(t) || t == itMeasureRepeat ||
                       (IsPageObjectType(t) && TimeFieldsOf(t).Tick >= 0);
    if (!known) return; // freed
    int column = 0, tick = 0;
    if (!Target(ticks, false, column, tick)) return;
    TQVMeasure* measure = TargetMeasure(column);
    if (!measure) return;
    Register(measure, note || rest);
    // FNoteStarts counts from the clip's start, without the cursor's tick, so that tick is taken
    // off again.
    if (note) DropOpenSlurs(static_cast<TQVNote&>(*item), ticks - FWindow.FCursorTick);
    if (t != itMeasureRepeat) SetTimeOf(item.get(), tick);
    Retarget(item.get(), t == itLine);
    if (note) return InsertNote(measure, static_cast<TQVNote*>(item.release()));
    if (rest) return InsertRest(measure, static_cast<TQVPause*>(item.release()));
    TQVItem* raw = item.get();
    if (t == itGraceGroup) {
        auto* group = static_cast<TQVVorschlag*>(raw);
        const int code = VoiceByteOf(group);
        for (int i = 0; i < group->GetNoteCount(); ++i)
            SetVoiceByte(group->GetNote(i), code);
        Clamp(group);
        // Only after Clamp is the group's staff and voice settled. The notes take over both the
        // byte and the VoiceRef, so that they stay in the group's voice.
        for (int i = 0; i < group->GetNoteCount(); ++i) {
            SetVoiceByte(group->GetNote(i), VoiceByteOf(group));
            group->GetNote(i)->VoiceRef = group->VoiceRef;
        }
        InsertAtTime(*measure, item.release());
        const TQVStaff* staff = FPart.GetStaff(VoiceByteOf(group) >> 4);
        // Pasted notes keep their sounding pitch whatever the paste mode:
        // their signs follow the key in force where they land.
        if (!(staff && staff->Tablature()))
            for (int i = 0; i < group->GetNoteCount(); ++i)
                if (auto* n = dynamic_cast<TQVNote*>(group->GetNote(i))) measure->RefreshNoteAccidentals(n);
        return;
    }
    raw->FRunFlags |= RunFlag::Selected;
    if (t == itTuplet) {
        Clamp(raw);
        auto* tuplet = static_cast<TQVMark*>(raw);
        // A tuplet that would run past the measure's end is freed. The clip's notes that belonged
        // to it are then pasted like other notes, unless a tuplet already stands at their place.
        if (tuplet->Position() + TupletSpan(*tuplet) > MeasureLengthOf(*measure)) return;
        // A tuplet already at this tick in the same voice gives way to the pasted one. The loop
        // runs backwards because deleting an item shortens the list.
        for (int i = measure->GetItemCount() - 1; i >= 0; --i) {
            TQVItem* other = measure->GetItem(i);
            if (other->ItemType() == itTuplet && TimeOf(other) == tuplet->Position() &&
                AddressOf(*measure, other).VoiceId == tuplet->VoiceRef.VoiceId)
                delete other;
        }
        InsertAtTime(*measure, item.release());
        // The measure owns the tuplet now, so the pointer remains valid after the release.
        // InsertRest uses the slots computed here to place rests inside the tuplet.
        tuplet->CalcTupletSlots();
        return;
    }
    // Objects inside a measure are appended at the end of its list and are not sorted in by tick.
    if (IsPageObjectType(t)) {
        measure->FListLock = true;
        raw->SetOwner(measure);
        measure->FListLock = false;
        measure->AddItem(item.release());
        return;
    }
    // A measure repeat takes the place of its voice's music, so that voice is cleared from tick 0
    // before the repeat goes in.
    if (t == itMeasureRepeat) {
        Clamp(raw);
        measure->ClearRange(raw->VoiceRef, 0, nullptr, 10000);
    }
    if (IsMarkType(t)) {
        auto* mark = static_cast<TQVMark*>(item.release());
        InsertMark(*measure, mark);
        return;
    }
    // Chord symbols, lyrics, chord frames and bends.
    Clamp(raw);
    InsertAtTime(*measure, item.release());
}

// Takes ownership at once, so a mark that does not fit is freed on return.
void TClipPaste::InsertMark(TQVMeasure& measure, TQVMark* mark) {
    std::unique_ptr<TQVMark> owned(mark);
    Clamp(mark);
    const int tick = mark->Position();
    if (mark->ItemType() == itBeatRepeat) {
        const int length = LengthOf(mark);
        if (MeasureLengthOf(measure) < tick + length) return;
        // Looks for the first voice event at or after the mark, ordered by tick and then by voice
        // number, and judges by that one alone. If it is a note, the mark's span is cleared in the
        // mark's voice. If it is a rest or beat repeat with the same start, length and voice, it
        // is replaced. Otherwise nothing is removed.
        for (int i = 0; i < measure.GetItemCount(); ++i) {
            TQVItem* other = measure.GetItem(i);
            if (!IsVoiceEvent(other)) continue;
            const int at = StartOf(other);
            if (at < tick || (at == tick && other->VoiceRef.VoiceId < mark->VoiceRef.VoiceId)) continue;
            if (IsNoteType(other->ItemType())) {
                measure.ClearRange(mark->VoiceRef, tick, nullptr, length);
            } else if (at == tick && LengthOf(other) == length &&
                       other->VoiceRef.VoiceId == mark->VoiceRef.VoiceId) {
                delete other;
            }
            break;
        }
    }
    if (mark->ItemType() == itTremolo) FTremolos.push_back(mark);
    InsertAtTime(measure, owned.release());
}

// An item for the column itself. Its tick is computed but not stored, as the column alone fixes
// its place.
void TClipPaste::PasteColumnItem(std::unique_ptr<TQVItem> item, int64_t ticks) {
    int column = 0, tick = 0;
    if (!Target(ticks, true, column, tick)) return;
    TQVColumn* target = TargetColumn(column);
    if (!target) return;
    const uint8_t t = item->ItemType();
    if (t == itMultiRest) {
        // A multi-measure rest stands for empty measures in all parts, so each part's measure in
        // this column loses its notes, rests, beat repeats and tuplets. Measures that existed
        // before are saved first.
        for (int p = 0; p < FPiece.GetPartCount(); ++p) {
            TQVMeasure* measure = FPiece.GetPart(p)->GetMeasure(column);
            if (!measure) continue;
            if (!FMade.count(measure)) FFrame.Save(measure);
            for (int i = measure->GetItemCount() - 1; i >= 0; --i) {
                TQVItem* other = measure->GetItem(i);
                const uint8_t o = other->ItemType();
                if (IsNoteOrRest(other) || o == itBeatRepeat || o == itTuplet) delete other;
            }
        }
    } else {
        // A column keeps the mark it has: a tempo pasted where one already stands is dropped.
        for (int i = 0; i < target->GetItemCount(); ++i)
            if (target->GetItem(i)->ItemType() == t) return; // freed
        item->FRunFlags |= RunFlag::Selected;
    }
    // Setting the owner also enters the item in the column's list, so the unique_ptr must let go
    // of it without deleting it.
    item->SetOwner(target);
    item.release();
}

// A slur lasts Span ticks from its note's start. For a note at 96 with a span of 192 it stays only
// if a pasted note starts at 288. Ties and slurs with span 0 are kept without this test.
void TClipPaste::DropOpenSlurs(TQVNote& note, int64_t start) {
    for (int i = note.GetChildCount() - 1; i >= 0; --i) {
        TQVItem* child = note.GetChild(i);
        if (child->ItemType() != itLiga) continue;
        const TQVRecord& r = child->Data();
        if (r.U8(LigaRec::Flags) & 0x10) continue; // a tie
        const int span = r.U16(LigaRec::Span);
        if (span == 0 || FNoteStarts.count(start + span)) continue;
        note.RemoveChild(child);
        delete child;
    }
}

// Pastes a note in one of three ways: fitted to a tuplet standing at its tick, split into tied
// pieces, or whole. PlacePiece does the actual insertion in each case; the lines at the end then
// update the measure that holds the last piece.
void TClipPaste::InsertNote(TQVMeasure* measure, TQVNote* note) {
    std::unique_ptr<TQVNote> owned(note);
    Clamp(note);
    int tick = note->Position();
    int length = note->Length();
    const int written = note->Duration();
    TQVNote* last = nullptr;
    if (TQVMark* tuplet = measure->FindTupletAt(note->VoiceRef, tick)) {
        // Fitted to the tuplet's grid, whole and without a tie.
        const int n = std::max<int>(tuplet->Value(), 1);
        // Both numbers are raised to at least 1 because each serves as a divisor.
        const int b = std::max(GetTupletBase(*tuplet), 1);
        const int s = tuplet->Position();
        int64_t u = Round(static_cast<double>(tick - s) * n / b);
        // Rounds down to an even number, which removes a stray tick left by rounding. The length
        // is then taken from the rounded end, so neighbours meet. With n = 3, b = 2 and written
        // values of 32, notes at 0, 21 and 43 get lengths 21, 22 and 21 and fill 64 ticks; the
        // third computes 64.5, which becomes 64.
        u = (u / 2) * 2;
        length = static_cast<int>(Round(static_cast<double>(u + written) * b / n)) + s - tick;
        length = std::clamp(length, 1, static_cast<int>(UINT16_MAX));
        last = PlacePiece(*measure, owned.release(), tick, written, length, false);
    } else {
        if (!LayoutOf(*measure)) return;
        int limit = MeasureLengthOf(*measure);
        const bool timed = TimeSignatureOf(*measure) != 0;
        // Splitting is needed when the note crosses the end of a measure that has a time
        // signature, or when its written value differs from its length without a dots mark to
        // account for it, as for a note copied out of a tuplet.
        if ((tick + length > limit && timed) || (written != length && !HasDotsMarks(*note))) {
            FreeDotsMarks(*note);
            int remaining = length;
            int piece = written;
            TQVMeasure* current = measure;
            TQVNote* source = note;
            while (remaining > 0) {
                // Takes the largest power of two that fits both the remaining length and the space
                // up to the measure's end. A length of 192 at tick 288 of a 384-tick measure gives
                // 64 and 32 there, then 64 and 32 in a next measure of the same length.
                for (int i = 0; i <= 9; ++i)
                    if (remaining < (1 << i) || limit < tick + (1 << i)) {
                        piece = i == 0 ? 0 : 1 << (i - 1);
                        break;
                    }
                // Pieces shorter than 8 ticks are not written; the remainder is dropped.
                if (piece < 8) break;
                TQVNote* target = nullptr;
                if (owned) {
                    target = owned.release();
                } else {
                    // A further piece: a new note like the pasted one, with
                    // its accidentals and glissando marks.
                    target = static_cast<TQVNote*>(CreateItem(itNote, nullptr));
                    target->CopyRecord(*source);
                    target->Text = source->Text;
                    target->VoiceRef = source->VoiceRef;
                    target->Data().SetBit(NoteRec::ViewFlags, NoteFlag::Chord, false);
                    for (const TQVItem* child : source->Children()) {
                        const uint8_t c = child->ItemType();
                        // Slurs and ties are not copied to a further piece; PlacePiece creates the
                        // tie that joins it to the next one.
                        if (c != itAccidental && (c < itGlissando || c > itLift)) continue;
                        if (TQVItem* copy = CreateItem(c, target)) copy->Assign(*child);
                    }
                }
                // Tied on only if at least 8 ticks remain, the shortest piece the loop places.
                last = PlacePiece(*current, target, tick, piece, piece, remaining - piece > 7);
                source = last;
                if (tick + piece < limit) {
                    tick += piece;
                } else {
                    // The lines after the loop treat only the measure of the last piece, so this
                    // one is completed before the loop leaves it.
                    current->UpdateTransposedPitches(nullptr, nullptr);
                    if (FDefault)
                        current->SetAutoStems(last->FBeamGroup, last->VoiceRef, false, false, last->Position());
                    // The rest of the note goes on, tied, into the next
                    // measure, made when the part has none there yet.
                    const int nextIndex = current->Index() + 1;
                    TQVMeasure* next = nextIndex <= ReachLimit() ? TargetMeasure(nextIndex) : nullptr;
                    if (!next || !LayoutOf(*next)) break;
                    current = next;
                    limit = MeasureLengthOf(*next);
                    tick = 0;
                    // The measure must be saved before a piece goes into it. The current piece is
                    // not yet taken off the remaining length, hence the subtraction.
                    if (remaining - piece > 0) Register(next, true);
                }
                remaining -= piece;
            }
            if (!last) return; // nothing fitted: the note is freed
            // The loop may have moved on to a measure that received no piece, so the measure is
            // taken from the last note placed.
            measure = last->GetMeasure();
        } else {
            last = PlacePiece(*measure, owned.release(), tick, written, length, false);
        }
    }
    if (!last || !measure) return;
    const int staff = last->VoiceCode() >> 4;
    UpdateVoiceFlags(*measure, staff);
    measure->UpdateTransposedPitches(nullptr, nullptr);
    // Beaming comes before the stems, because these are set for the beam group the note belongs to
    // afterwards.
    measure->Rebeam(0, last->VoiceRef.VoiceId, true, last, false);
    if (FDefault) {
        measure->SetAutoStems(last->FBeamGroup, last->VoiceRef, false, false, last->Position());
        measure->LayoutBeamGroupAllViews(last->FBeamGroup, staff);
    }
}

// Puts one note into the measure and makes room for it, depending on what its voice has at that
// tick. The note's VoiceRef and voice byte must already be final. The measure owns the note
// afterwards.
TQVNote* TClipPaste::PlacePiece(TQVMeasure& measure, TQVNote* note, int tick, int written, int length, bool tie) {
    const TQVVoiceRef ref = note->VoiceRef;
    const uint8_t code = note->VoiceCode();
    int sounding = length;
    bool chord = false;
    bool stemDown = note->Data().Bit(NoteRec::ViewFlags, NoteFlag::StemDown);
    TQVItem* found = nullptr;
    for (int i = 0; i < measure.GetItemCount(); ++i) {
        TQVItem* other = measure.GetItem(i);
        if (!IsVoiceEvent(other)) continue;
        const int at = StartOf(other);
        if (at > tick || (at == tick && other->VoiceRef.VoiceId >= ref.VoiceId)) {
            found = other;
            break;
        }
    }
    // A note with the same start, length and voice byte forms a chord with the new one: both get
    // the chord flag, and the new note takes over the stem direction. A rest or beat repeat of
    // exactly this span is replaced. In other cases the span is cleared in this voice.
    if (found && IsNoteType(found->ItemType()) && StartOf(found) == tick && LengthOf(found) == length &&
        VoiceCodeOf(found) == code) {
        found->Data().SetBit(NoteRec::ViewFlags, NoteFlag::Chord, true);
        chord = true;
        stemDown = found->Data().Bit(NoteRec::ViewFlags, NoteFlag::StemDown);
        sounding = LengthOf(found);
    } else if (found && !IsNoteType(found->ItemType()) && StartOf(found) == tick && LengthOf(found) == length &&
               found->VoiceRef.VoiceId == ref.VoiceId) {
        delete found;
    } else {
        measure.ClearRange(ref, tick, nullptr, length);
    }
    TQVRecord& r = note->Data();
    r.SetBit(NoteRec::ViewFlags, NoteFlag::Chord, chord);
    r.SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, stemDown);
    r.SetU16(NoteRec::Duration, static_cast<uint16_t>(std::clamp(written, 0, static_cast<int>(UINT16_MAX))));
    r.SetU16(NoteRec::Length, static_cast<uint16_t>(std::clamp(sounding, 0, static_cast<int>(UINT16_MAX))));
    r.SetU16(NoteRec::Position, static_cast<uint16_t>(std::clamp(tick, 0, static_cast<int>(UINT16_MAX))));
    note->FRunFlags |= RunFlag::Selected;
    if (FDefault) {
        // Goes by the length, not the written value: 16 ticks add 0x20, while 64 ticks add
        // nothing.
        const uint8_t beam = length == 4 ? 0x40 : length == 8 ? 0x30 : length == 16 ? 0x20 : length == 32 ? 0x10 : 0;
        r.SetU8(NoteRec::BeamFlags, static_cast<uint8_t>(r.U8(NoteRec::BeamFlags) | beam));
    }
    // The note may have changed staff or voice, so its slurs and ties are made to end in the voice
    // it landed in.
    for (TQVItem* child : note->Children())
        if (child->ItemType() == itLiga) child->Data().SetU8(LigaRec::EndVoice, code);
    // The index is looked up only now, since the deletions above have changed the list.
    Place(measure, note, FScore.FindItemInsertIndex(&measure, ref, false, 0, tick));
    if (tie) {
        if (TQVItem* liga = CreateItem(itLiga, note)) {
            // Both values contain the 0x10 bit by which DropOpenSlurs recognizes a tie. The span
            // equals the piece's length, so the tie ends where the next piece starts.
            liga->Data().SetU8(LigaRec::Flags, stemDown ? 16 : 17);
            liga->Data().SetU16(LigaRec::Span, static_cast<uint16_t>(std::clamp(sounding, 0, static_cast<int>(UINT16_MAX))));
            liga->Data().SetU8(LigaRec::EndVoice, code);
        }
    }
    const TQVStaff* staff = FPart.GetStaff(code >> 4);
    if (!(staff && staff->Tablature())) measure.RefreshNoteAccidentals(note);
    if (chord) measure.SortChordNotes(ref, tick, true, false);
    return note;
}

// Pastes a rest into a tuplet's slot, whole, or cut to one power of two. Unlike a note it is not
// carried on into the next measure.
void TClipPaste::InsertRest(TQVMeasure* measure, TQVPause* rest) {
    std::unique_ptr<TQVPause> owned(rest);
    Clamp(rest);
    TQVRecord& r = rest->Data();
    const int tick = r.U16(RestRec::Position);
    const int length = r.U16(RestRec::Length);
    const int written = r.U16(RestRec::Duration);
    if (TQVMark* tuplet = measure->FindTupletAt(rest->VoiceRef, tick)) {
        if (tuplet->Slots().empty()) tuplet->CalcTupletSlots();
        int start = tuplet->Position();
        for (uint16_t slot : tuplet->Slots()) {
            // Finds the slot that contains the rest's tick and gives the rest that slot's start
            // and length. With slots of 64 from tick 0, a rest at 70 moves to 64 with length 64. A
            // tick behind the last slot leaves the rest's own values.
            if (tick - tuplet->Position() < start - tuplet->Position() + slot) {
                r.SetU16(RestRec::Position, static_cast<uint16_t>(start));
                r.SetU16(RestRec::Length, slot);
                r.SetU16(RestRec::Duration, tuplet->ValueWord());
                break;
            }
            start += slot;
        }
        FreeDotsMarks(*rest);
        return PlaceRest(*measure, owned.release());
    }
    if (!LayoutOf(*measure)) return;
    const int limit = MeasureLengthOf(*measure);
    // A rest of 512 ticks at the start of a shorter measure goes in uncut, though its length
    // exceeds the measure.
    if (length == 512 && tick == 0 && limit < 512) return PlaceRest(*measure, owned.release());
    if (tick + length <= limit && (written == length || HasDotsMarks(*rest)))
        return PlaceRest(*measure, owned.release());
    FreeDotsMarks(*rest);
    if (length == 0) return;
    int piece = written;
    // The same search as for notes, but done once: a rest of 100 ticks at tick 0 is cut to 64. The
    // gap that remains is left to FillRests in FinishMeasures.
    for (int i = 0; i <= 9; ++i)
        if (length < (1 << i) || limit < tick + (1 << i)) {
            piece = i == 0 ? 0 : 1 << (i - 1);
            break;
        }
    if (piece < 8) return;
    r.SetU16(RestRec::Length, static_cast<uint16_t>(piece));
    r.SetU16(RestRec::Duration, static_cast<uint16_t>(piece));
    PlaceRest(*measure, owned.release());
}

// Makes room as PlacePiece does, but a rest never joins a chord. If the first event from its place
// on is a note, the voice is also beamed anew, since clearing may have removed notes from a beam.
void TClipPaste::PlaceRest(TQVMeasure& measure, TQVPause* rest) {
    const TQVVoiceRef ref = rest->VoiceRef;
    const int tick = rest->Position();
    const int length = rest->Length();
    TQVItem* found = nullptr;
    for (int i = 0; i < measure.GetItemCount(); ++i) {
        TQVItem* other = measure.GetItem(i);
        if (!IsVoiceEvent(other)) continue;
        const int at = StartOf(other);
        if (at > tick || (at == tick && other->VoiceRef.VoiceId >= ref.VoiceId)) {
            found = other;
            break;
        }
    }
    if (found && IsNoteType(found->ItemType())) {
        measure.ClearRange(ref, tick, nullptr, length);
        measure.Rebeam(0, ref.VoiceId, true, nullptr, false);
    } else if (found && StartOf(found) == tick && LengthOf(found) == length &&
               found->VoiceRef.VoiceId == ref.VoiceId) {
        delete found;
    } else {
        measure.ClearRange(ref, tick, nullptr, length);
    }
    rest->FRunFlags |= RunFlag::Selected;
    Place(measure, rest, FScore.FindItemInsertIndex(&measure, ref, false, 0, tick));
    UpdateVoiceFlags(measure, rest->VoiceCode() >> 4);
}

// The multi-voice flags of a staff (-1: every staff); a staff whose
// remembered rest voice changes with them is saved for undo first.
void TClipPaste::UpdateVoiceFlags(TQVMeasure& measure, int staff) {
    // Runs once for a given staff and over all the part's staves for -1.
    for (int s = staff < 0 ? 0 : staff; s < (staff < 0 ? FPart.GetStaffCount() : staff + 1); ++s) {
        TQVStaff* record = FPart.GetStaff(s);
        const uint8_t before = record ? record->Data().U8(StaffRec::RestVoice) : 0;
        measure.UpdateMultiVoiceFlags(s, FDefault);
        if (!record || record->Data().U8(StaffRec::RestVoice) == before) continue;
        const uint8_t now = record->Data().U8(StaffRec::RestVoice);
        // The update has already changed the rest voice, so the old value is put back while the
        // frame saves the staff and the new one is restored after it. The window's cursor staff
        // points at the saved staff during the call and must be set back as well.
        record->Data().SetU8(StaffRec::RestVoice, before);
        const int32_t cursorStaff = FWindow.FCursorStaff;
        FWindow.FCursorStaff = s;
        FFrame.SaveProperties(ObjectKind::Staff, record);
        FWindow.FCursorStaff = cursorStaff;
        record->Data().SetU8(StaffRec::RestVoice, now);
    }
}

void TClipPaste::FinishMeasures() {
    for (TQVMeasure* measure : FTouched) {
        // Measures that got only marks or other items keep their rests and beams as they were.
        if (!FFill.count(measure)) continue;
        UpdateVoiceFlags(*measure, -1);
        measure->FillRests(FDefault, 0, true, -1, false);
        measure->Rebeam(0, -1, true, nullptr, false);
    }
}

// Doubles the written value of the notes at a tremolo mark and of those that start where the first
// of them ends, in the mark's voice. This relies on the measure's items being in tick order, since
// the first note's length leads to the second.
void TClipPaste::FixTremolos() {
    for (TQVMark* mark : FTremolos) {
        TQVMeasure* measure = mark->GetMeasure();
        if (!measure) continue;
        const int time = mark->Position();
        int firstLength = -1;
        for (TQVItem* item : measure->Items()) {
            if (!IsNoteType(item->ItemType())) continue;
            if (item->VoiceRef.PartIndex != mark->VoiceRef.PartIndex ||
                item->VoiceRef.VoiceId != mark->VoiceRef.VoiceId ||
                item->VoiceRef.StaffIndex != mark->VoiceRef.StaffIndex)
                continue;
            const int at = StartOf(item);
            if (at != time && (firstLength < 0 || at != time + firstLength)) continue;
            const int d = LengthOf(item);
            if (firstLength < 0) firstLength = d;
            const int w = DurationOf(item);
            int value = 2 * d;
            // The dots are taken off before doubling. With a written value of 64, lengths of 64
            // (plain), 96 (one dot) and 112 (two dots) all give 128.
            if (w + w / 2 == d) value = 2 * (d - w / 2);
            else if (w + w / 2 + w / 4 == d) value = 2 * (d - w / 2 - w / 4);
            item->Data().SetU16(NoteRec::Duration, static_cast<uint16_t>(std::clamp(value, 0, static_cast<int>(UINT16_MAX))));
        }
    }
}

// Adds the clip's page objects to the part in a part view and to the score otherwise, behind the
// leading objects whose page is not later than the cursor's. Objects without a page count as page
// 0 and so are passed over too.
void TClipPaste::PasteObjects() {
    const bool partView = IsPartViewStyle(FScore.ViewStyle());
    const int page = FWindow.FCursorPage + 1;
    for (auto& object : FClip.Objects) {
        TQVItem* item = object.get();
        const uint8_t t = item->ItemType();
        const bool placed = IsPageObjectType(t);
        auto pageOf = [](const TQVItem* o) {
            return IsPageObjectType(o->ItemType()) ? o->Data().U16(PageFieldOf(o->ItemType())) : 0;
        };
        int index = 0;
        if (partView) {
            while (index < FPart.GetItemCount() && pageOf(FPart.GetItem(index)) <= page) ++index;
            FPart.FListLock = true;
            item->SetOwner(&FPart);
            FPart.FListLock = false;
            FPart.InsertItem(index, object.release());
        } else {
            while (index < FScore.GetItemCount() && pageOf(FScore.GetItem(index)) <= page) ++index;
            FScore.FListLock = true;
            item->SetOwner(&FScore);
            FScore.FListLock = false;
            FScore.InsertItem(index, object.release());
        }
        FFrame.SaveItem(item);
        if (!placed) continue;
        const size_t field = PageFieldOf(t);
        const int own = item->Data().U16(field);
        // An object from another page keeps its coordinates and only changes page. One from this
        // page, or without a page number, is shifted instead, so that the copy does not cover its
        // original: an X of 100 becomes 164.
        if (own != 0 && own != page) {
            item->Data().SetU16(field, static_cast<uint16_t>(page));
        } else {
            for (const auto& [x, y] : PositionFieldsOf(t)) {
                item->Data().SetI16(x, Clamp16(item->Data().I16(x) + PageObjectShift));
                item->Data().SetI16(y, Clamp16(item->Data().I16(y) + PageObjectShift));
            }
        }
        item->FRunFlags |= RunFlag::Selected;
    }
}

} // namespace

void TQVWindow::WriteNotesClip(TQVStream& stream, int drag) {
    TClipWriter(*this, stream).Write(drag != 0);
}

// Reads the clip, checks the targets, and only then clears the selection and pastes, so an error
// thrown by the reader or by the reach check leaves the score unchanged. It returns quietly when
// there is no piece, part or staff at the cursor, or when the score is protected. The reader
// function is called with its namespace because this method has the same name.
void TQVWindow::ReadNotesClip(TQVStream& stream) {
    TQVScore* score = Score();
    if (!score || FCursorPiece < 0 || FCursorPiece >= score->GetPieceCount()) return;
    if (score->IsProtected()) return;
    // The whole clip first: a damaged one is refused before anything changes.
    TQVNotesClip clip = qv::ReadNotesClip(stream);
    TQVPiece* piece = score->GetPiece(FCursorPiece);
    TQVPart* part = piece ? piece->GetPart(FCursorPart) : nullptr;
    if (!part || !part->GetStaff(FCursorStaff)) return;
    TQVEditFrame frame(*score, UndoKind::Paste);
    if (frame.Refused()) return;
    TClipPaste paste(*this, *score, frame, *piece, *part, clip);
    if (!paste.TargetsInReach())
        throw EQVError("The notes clip would place items more than 10000 measures past the end of the piece");
    // Clears the old selection so that the pasted items, which carry the selected flag, form the
    // new one.
    ClearSelection(true);
    paste.Run();
    frame.Touched(0);
    // Closes the undo step, so it has to follow every change made by Run.
    frame.Finish();
}

} // namespace qv
