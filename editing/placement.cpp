// Symbol placement commands: stepping symbols to the neighbouring note,
// lengthening line-like marks and moving their right end, aligning the
// selection horizontally, vertically or in size, and cycling the placement
// above or below.
#include "editing/commandframe.h"
#include "editing/editing.h"
#include "editing/placementfields.h"
#include "layout/layoutrecords.h"
#include "model/bend.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/elementfields.h"
#include "model/graphics.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/oleobject.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/text.h"
#include "model/undo.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>

namespace qv {

// --- placement values of every symbol class ------------------------------------------

int16_t ClampI16(int value) {
    // Saturates instead of wrapping: 32768 is kept as 32767, where a plain cast would give -32768
    // and throw the symbol to the opposite side of its anchor.
    return static_cast<int16_t>(std::clamp(value, int{std::numeric_limits<int16_t>::min()},
                                           int{std::numeric_limits<int16_t>::max()}));
}

// The classes listed here must match those in the offset getters and setters below. The align code
// relies on that: an item that passes goes to the offset setters, and any other goes to
// SetPageObjectPosition.
bool HasSymbolOffsets(const TQVItem& item) {
    return dynamic_cast<const TQVMark*>(&item) || dynamic_cast<const TQVPause*>(&item) ||
           dynamic_cast<const TQVChord*>(&item) || dynamic_cast<const TQVLyric*>(&item) ||
           dynamic_cast<const TQVFrame*>(&item) || dynamic_cast<const TQVBend*>(&item) ||
           dynamic_cast<const TQVLiga*>(&item);
}

// Tries the classes in turn and asks the first that fits. A liga has no single offset, so its
// start point stands in. The 0 for an unlisted class looks the same as a real offset of 0;
// HasSymbolOffsets tells the two apart.
int SymbolOffsetX(const TQVItem& item, TQVViewStyle vs) {
    if (auto* m = dynamic_cast<const TQVMark*>(&item)) return m->GetOffsetX(vs);
    if (auto* r = dynamic_cast<const TQVPause*>(&item)) return r->GetOffsetX(vs);
    if (auto* c = dynamic_cast<const TQVChord*>(&item)) return c->GetOffsetX(vs);
    if (auto* l = dynamic_cast<const TQVLyric*>(&item)) return l->GetOffsetX(vs);
    if (auto* f = dynamic_cast<const TQVFrame*>(&item)) return f->GetOffsetX(vs);
    if (auto* b = dynamic_cast<const TQVBend*>(&item)) return b->GetOffsetX(vs);
    if (auto* s = dynamic_cast<const TQVLiga*>(&item)) return s->GetStartX(vs);
    return 0;
}

// The vertical twin of SymbolOffsetX, with the same classes in the same order and the same
// ambiguous 0 for the rest.
int SymbolOffsetY(const TQVItem& item, TQVViewStyle vs) {
    if (auto* m = dynamic_cast<const TQVMark*>(&item)) return m->GetOffsetY(vs);
    if (auto* r = dynamic_cast<const TQVPause*>(&item)) return r->GetOffsetY(vs);
    if (auto* c = dynamic_cast<const TQVChord*>(&item)) return c->GetOffsetY(vs);
    if (auto* l = dynamic_cast<const TQVLyric*>(&item)) return l->GetOffsetY(vs);
    if (auto* f = dynamic_cast<const TQVFrame*>(&item)) return f->GetOffsetY(vs);
    if (auto* b = dynamic_cast<const TQVBend*>(&item)) return b->GetOffsetY(vs);
    if (auto* s = dynamic_cast<const TQVLiga*>(&item)) return s->GetStartY(vs);
    return 0;
}

// Writes to the same place SymbolOffsetX reads, so a value read from one item can be put into
// another of a different class. The value is saturated to 16 bits first, and an item of an
// unlisted class is left unchanged without any sign to the caller.
void SetSymbolOffsetX(TQVItem& item, TQVViewStyle vs, int value) {
    const int16_t v = ClampI16(value);
    if (auto* m = dynamic_cast<TQVMark*>(&item))
        m->SetOffsetX(vs, v);
    else if (auto* r = dynamic_cast<TQVPause*>(&item))
        r->SetOffsetX(vs, v);
    else if (auto* c = dynamic_cast<TQVChord*>(&item))
        c->SetOffsetX(vs, v);
    else if (auto* l = dynamic_cast<TQVLyric*>(&item))
        l->SetOffsetX(vs, v);
    else if (auto* f = dynamic_cast<TQVFrame*>(&item))
        f->SetOffsetX(vs, v);
    else if (auto* b = dynamic_cast<TQVBend*>(&item))
        b->SetOffsetX(vs, v);
    else if (auto* s = dynamic_cast<TQVLiga*>(&item))
        s->SetStartX(vs, v);
}

// Must cover the same classes as SymbolOffsetY; a class missing here would be read by an align but
// silently not moved.
void SetSymbolOffsetY(TQVItem& item, TQVViewStyle vs, int value) {
    const int16_t v = ClampI16(value);
    if (auto* m = dynamic_cast<TQVMark*>(&item))
        m->SetOffsetY(vs, v);
    else if (auto* r = dynamic_cast<TQVPause*>(&item))
        r->SetOffsetY(vs, v);
    else if (auto* c = dynamic_cast<TQVChord*>(&item))
        c->SetOffsetY(vs, v);
    else if (auto* l = dynamic_cast<TQVLyric*>(&item))
        l->SetOffsetY(vs, v);
    else if (auto* f = dynamic_cast<TQVFrame*>(&item))
        f->SetOffsetY(vs, v);
    else if (auto* b = dynamic_cast<TQVBend*>(&item))
        b->SetOffsetY(vs, v);
    else if (auto* s = dynamic_cast<TQVLiga*>(&item))
        s->SetStartY(vs, v);
}

// Notes carry view flags but have no offset handled here, so they pass this test and fail
// HasSymbolOffsets.
bool HasViewFlags(const TQVItem& item) {
    return HasSymbolOffsets(item) || dynamic_cast<const TQVNote*>(&item);
}

// The flags of the item for one view style. A result of 0 means either that no flag is set or that
// the class has none; HasViewFlags separates the cases.
uint8_t SymbolViewFlags(const TQVItem& item, TQVViewStyle vs) {
    if (auto* m = dynamic_cast<const TQVMark*>(&item)) return m->GetViewFlags(vs);
    if (auto* r = dynamic_cast<const TQVPause*>(&item)) return r->GetViewFlags(vs);
    if (auto* n = dynamic_cast<const TQVNote*>(&item)) return n->GetViewFlags(vs);
    if (auto* c = dynamic_cast<const TQVChord*>(&item)) return c->GetViewFlags(vs);
    if (auto* l = dynamic_cast<const TQVLyric*>(&item)) return l->GetViewFlags(vs);
    if (auto* f = dynamic_cast<const TQVFrame*>(&item)) return f->GetViewFlags(vs);
    if (auto* b = dynamic_cast<const TQVBend*>(&item)) return b->GetViewFlags(vs);
    if (auto* s = dynamic_cast<const TQVLiga*>(&item)) return s->GetViewFlags(vs);
    return 0;
}

// Frames and bends are written straight into their records, with the field offsets of the ordinary
// and the part view both handed to SetViewU8; the other classes go through their own setter. The
// whole byte is replaced, so a caller changing one bit must start from SymbolViewFlags.
void SetSymbolViewFlags(TQVItem& item, TQVViewStyle vs, uint8_t value) {
    if (auto* m = dynamic_cast<TQVMark*>(&item))
        m->SetViewFlags(vs, value);
    else if (auto* r = dynamic_cast<TQVPause*>(&item))
        r->SetViewFlags(vs, value);
    else if (auto* n = dynamic_cast<TQVNote*>(&item))
        n->SetViewFlags(vs, value);
    else if (auto* c = dynamic_cast<TQVChord*>(&item))
        c->SetViewFlags(vs, value);
    else if (auto* l = dynamic_cast<TQVLyric*>(&item))
        l->SetViewFlags(vs, value);
    else if (auto* f = dynamic_cast<TQVFrame*>(&item))
        SetViewU8(f->Data(), vs, FrameRec::ViewFlags, FrameRec::PartViewFlags, value);
    else if (auto* b = dynamic_cast<TQVBend*>(&item))
        SetViewU8(b->Data(), vs, BendRec::ViewFlags, BendRec::PartViewFlags, value);
    else if (auto* s = dynamic_cast<TQVLiga*>(&item))
        s->SetViewFlags(vs, value);
}

// Reads the size byte from the record layout of the item's own class. Lyrics, ligas, notes and
// other classes without a branch here keep the initial 100.
int SymbolSizePercent(const TQVItem& item) {
    int size = 100;
    const TQVRecord& r = item.Data();
    if (dynamic_cast<const TQVMark*>(&item))
        size = r.U8(MarkRec::SizePercent);
    else if (dynamic_cast<const TQVPause*>(&item))
        size = r.U8(RestRec::SizePercent);
    else if (dynamic_cast<const TQVChord*>(&item))
        size = r.U8(ChordRec::SizePercent);
    else if (dynamic_cast<const TQVFrame*>(&item))
        size = r.U8(FrameRec::SizePercent);
    else if (dynamic_cast<const TQVBend*>(&item))
        size = r.U8(BendRec::SizePercent);
    // A stored 0 counts as full size, so a caller can scale or divide by the result without a test
    // for zero.
    return size == 0 ? 100 : size;
}

namespace {

// The two size values of a chord diagram shown as a page object, in the
// record words between its view flags and its part-view offsets.
constexpr size_t FrameWidth = 22;
// Both are byte offsets of 16-bit words, which is why they lie two apart; AlignSelectionSize reads
// and writes them with U16 and SetU16.
constexpr size_t FrameHeight = 24;

// The stored score-view position and size of the page objects: every free
// object keeps X, Y, width and height in its first four words.
constexpr size_t StoredX = 0;
constexpr size_t StoredY = 2;
constexpr size_t StoredWidth = 4;
constexpr size_t StoredHeight = 6;

// The step of the commands that change lengths by screen pixels: one pixel
// at 96 dots per inch of the active window's zoom, 1 to 8 eighths, with the
// sign of Step. A zoom below 25 percent counts as 25.
int ZoomStep(const TQVScoreView& view, int step) {
    // The floor also keeps a zoom of 0 or less from reaching the division below.
    const int zoom = std::max(25, view.FZoom);
    // For a step of 1, zoom 100 gives 800 / 100 = 8, zoom 200 gives 4, and zoom 1000 gives 0,
    // which is raised to 1 so the command still has an effect. At zoom 50 the 16 is cut to 8. A
    // step of 0 would also come out as 1, so callers must leave on 0 before asking.
    const int size = std::clamp(std::abs(step * 800 / zoom), 1, 8);
    return step < 0 ? -size : size;
}

// An item held by no measure and no column: a page object of the score, a
// piece or a part.
bool IsPageObject(const TQVItem& item) {
    // The measure test settles the common case; the walk below is needed for items that hang from
    // a column, directly or through other items.
    if (item.GetMeasure()) return false;
    // Climbs from owner to owner and stops at the first one that is not an item, since only items
    // are asked for a further owner. A column met anywhere on the way rules the item out, so a
    // child of a column's item is not a page object either.
    for (TQVObject* owner = item.Owner(); owner;) {
        if (dynamic_cast<TQVColumn*>(owner)) return false;
        auto* ownerItem = dynamic_cast<TQVItem*>(owner);
        owner = ownerItem ? ownerItem->Owner() : nullptr;
    }
    return true;
}

// Saves what holds the item before its first change; the step takes Kind
// when this is the change that opens its record.
void SaveAs(TQVCommand& command, TQVItem* item, uint8_t kind) {
    // Must be read before Save, because Save may open the record and the answer would then be
    // lost. Later calls find a record and leave its kind alone, so in a mixed selection the first
    // changed item decides the kind of the whole step.
    const bool opens = command.Frame().Record() == nullptr;
    command.Save(item);
    if (opens)
        if (TQVUndoRecord* record = command.Frame().Record()) record->Kind = kind;
}

// The start tick of the measure and column items the step commands move.
void SetItemTick(TQVItem& item, int tick) {
    // The tick is cut to 16 bits, so callers must pass one from 0 to 65535. The classes handled
    // here are the ones ItemStartTick can read; any other item is left as it is.
    const auto t = static_cast<uint16_t>(tick);
    if (auto* mark = dynamic_cast<TQVMark*>(&item))
        mark->SetPosition(t);
    else if (dynamic_cast<TQVChord*>(&item))
        item.Data().SetU16(ChordRec::Position, t);
    else if (dynamic_cast<TQVLyric*>(&item))
        item.Data().SetU16(LyricRec::Position, t);
}

// The result -1 marks an item without a start tick of its own, and StepSelectionToNote skips such
// items. It cannot be mistaken for a chord's or lyric's tick, as those are read as unsigned words.
int ItemStartTick(const TQVItem& item) {
    if (auto* mark = dynamic_cast<const TQVMark*>(&item)) return mark->Position();
    if (dynamic_cast<const TQVChord*>(&item)) return item.Data().U16(ChordRec::Position);
    if (dynamic_cast<const TQVLyric*>(&item)) return item.Data().U16(LyricRec::Position);
    return -1;
}

// --- alignment ---

// What an align pass reads and writes of one item; Get false: the item is
// not handled.
struct TAlignAccess {
    std::function<bool(const TQVItem&, int&)> Get;
    std::function<void(TQVItem&, int)> Set;
};

// The view-style position of a page object along one axis (a line's first
// point); false for the items that are no page objects of those types.
bool PageObjectPosition(const TQVItem& item, TQVViewStyle vs, bool vertical, int& value) {
    // On a false result the value is left untouched, so the caller must test the result before
    // using it.
    if (auto* t = dynamic_cast<const TQVText*>(&item))
        value = vertical ? t->GetY(vs) : t->GetX(vs);
    else if (auto* p = dynamic_cast<const TQVImage*>(&item))
        value = vertical ? p->GetY(vs) : p->GetX(vs);
    else if (auto* b = dynamic_cast<const TQVBoxItem*>(&item))
        value = vertical ? b->GetY(vs) : b->GetX(vs);
    else if (auto* o = dynamic_cast<const TQVOleObject*>(&item))
        value = vertical ? o->GetY(vs) : o->GetX(vs);
    else if (auto* l = dynamic_cast<const TQVLine*>(&item))
        value = vertical ? l->GetY1(vs) : l->GetX1(vs);
    else
        return false;
    return true;
}

// Sets it; a line's second point follows when the line runs along the
// other axis (shape 2 horizontal for Y, shape 1 vertical for X).
void SetPageObjectPosition(TQVItem& item, TQVViewStyle vs, bool vertical, int value) {
    const int16_t v = ClampI16(value);
    if (auto* t = dynamic_cast<TQVText*>(&item))
        vertical ? t->SetY(vs, v) : t->SetX(vs, v);
    else if (auto* p = dynamic_cast<TQVImage*>(&item))
        vertical ? p->SetY(vs, v) : p->SetX(vs, v);
    else if (auto* b = dynamic_cast<TQVBoxItem*>(&item))
        vertical ? b->SetY(vs, v) : b->SetX(vs, v);
    else if (auto* o = dynamic_cast<TQVOleObject*>(&item))
        vertical ? o->SetY(vs, v) : o->SetX(vs, v);
    else if (auto* l = dynamic_cast<TQVLine*>(&item)) {
        // The shape sits in the low three bits; the bits above are masked off so they cannot
        // disturb the comparisons.
        const int shape = l->Data().U8(LineRec::Orientation) & 7;
        if (vertical) {
            l->SetY1(vs, v);
            // Keeps a horizontal line level: moved from Y 40 to 100, its second point must go to
            // 100 too, or the line would run from 100 to 40.
            if (shape == 2) l->SetY2(vs, v);
        } else {
            l->SetX1(vs, v);
            // The same for a vertical line, whose two X values must stay equal.
            if (shape == 1) l->SetX2(vs, v);
        }
    }
}

// The mark types an align handles: of the horizontal offsets (AlignsX) or
// of the vertical ones.
bool AlignedMark(uint8_t t, bool alignsX) {
    // The two lists differ only in types 141 and 142, which take part in the vertical align but
    // not in this one. A pair in inner braces is a range with both ends included.
    if (alignsX)
        return TypeIn(t, {6,
                          8,
                          27,
                          28,
                          85,
                          110,
                          {112, 118},
                          {120, 125},
                          {130, 133},
                          135,
                          143,
                          {149, 151},
                          153,
                          154,
                          160,
                          {169, 173},
                          175});
    return TypeIn(t, {6,
                      8,
                      27,
                      28,
                      85,
                      110,
                      {112, 118},
                      {120, 125},
                      {130, 133},
                      135,
                      {141, 143},
                      {149, 151},
                      153,
                      154,
                      160,
                      {169, 173},
                      175});
}

// Aligns the selection along one axis: Vertical aligns the vertical
// offsets (the horizontal align command), else the horizontal ones.
void AlignSelection(TQVScore& score, bool vertical) {
    const uint8_t itemKind = vertical ? UndoKind::AlignHorizontally : UndoKind::AlignVertically;
    const uint8_t objectKind = UndoKind::AlignVertically;
    const uint8_t secondKind = vertical ? UndoKind::AlignHorizontally : UndoKind::AlignVertically;
    // Both passes run inside this one command, so their changes share its undo step.
    TQVCommand command(score, itemKind, nullptr, TQVCommand::EndC);
    if (command.Refused()) return;
    const TQVViewStyle vs = score.ViewStyle();

    // Pass 1: the symbols and page objects of the selection.
    auto get = [&](const TQVItem& item, int& value) {
        // Marks are filtered by type, while chords, lyrics, frames and bends are taken whatever
        // their type. Everything else is tried as a page object, so notes and ligas end in a false
        // result and are left out, although ligas do have offsets.
        const uint8_t t = item.ItemType();
        if (dynamic_cast<const TQVMark*>(&item)) {
            if (!AlignedMark(t, !vertical)) return false;
        } else if (!(dynamic_cast<const TQVChord*>(&item) || dynamic_cast<const TQVLyric*>(&item) ||
                     dynamic_cast<const TQVFrame*>(&item) || dynamic_cast<const TQVBend*>(&item))) {
            return PageObjectPosition(item, vs, vertical, value);
        }
        value = vertical ? SymbolOffsetY(item, vs) : SymbolOffsetX(item, vs);
        return true;
    };
    // Called only for items that get accepted, so whatever lacks symbol offsets here is a page
    // object that SetPageObjectPosition knows.
    auto set = [&](TQVItem& item, int value) {
        if (HasSymbolOffsets(item))
            vertical ? SetSymbolOffsetY(item, vs, value) : SetSymbolOffsetX(item, vs, value);
        else
            SetPageObjectPosition(item, vs, vertical, value);
    };
    // The first accepted item in selection order supplies the reference and stays where it is; the
    // later ones are brought to it. A selection with a single item of a group therefore changes
    // nothing.
    bool haveReference = false, haveRestReference = false;
    int reference = 0, restReference = 0;
    for (TQVItem* item : command.SelectedItems(Targets::All)) {
        if (auto* rest = dynamic_cast<TQVPause*>(item)) {
            // Rests keep a reference of their own (vertical offsets only).
            if (!vertical) continue;
            const int value = rest->GetOffsetY(vs);
            if (!haveRestReference) {
                haveRestReference = true;
                restReference = value;
            } else if (value != restReference) {
                // Saving comes before the write so that the undo step holds the old offset; the
                // same order is kept at each change in these commands.
                SaveAs(command, item, itemKind);
                rest->SetOffsetY(vs, ClampI16(restReference));
            }
            continue;
        }
        int value = 0;
        if (!get(*item, value)) continue;
        if (!haveReference) {
            haveReference = true;
            reference = value;
            continue;
        }
        // Items already in line are skipped before saving, so they add nothing to the undo step.
        // With values 12, 5 and 12 the reference is 12, the second item is saved and set, and the
        // third is passed over.
        if (value == reference) continue;
        SaveAs(command, item, IsPageObject(*item) ? objectKind : itemKind);
        set(*item, reference);
    }

    // Pass 2: the selected page objects by their stored score-view values.
    TQVScoreView* view = command.View();
    const size_t stored = vertical ? StoredY : StoredX;
    // Returns false for anything but frames and the free object types. A frame is not a free
    // object with its position in the first words, so it has to be caught before the type test and
    // read by its own fields.
    auto getStored = [&](const TQVItem& item, int& value) {
        const uint8_t t = item.ItemType();
        if (auto* frame = dynamic_cast<const TQVFrame*>(&item)) {
            value = vertical ? frame->GetOffsetY(vs) : frame->Data().I16(FrameRec::OffsetX);
            return true;
        }
        // Rectangles and ellipses take their Y through the view style, while their X falls through
        // to the stored word below. The cast relies on these two type codes belonging to
        // TQVBoxItem.
        if (vertical && (t == itRectangle || t == itEllipse)) {
            value = static_cast<const TQVBoxItem&>(item).GetY(vs);
            return true;
        }
        if (!TypeIn(t, {itOleObject, itText, itImage, {itRectangle, itCurve}})) return false;
        value = item.Data().I16(stored);
        return true;
    };
    // Mirrors getStored branch by branch. If the two came to disagree, a value read from one field
    // would be written to another.
    auto setStored = [&](TQVItem& item, int value) {
        const uint8_t t = item.ItemType();
        if (auto* frame = dynamic_cast<TQVFrame*>(&item)) {
            if (vertical)
                frame->SetOffsetY(vs, ClampI16(value));
            else
                frame->Data().SetI16(FrameRec::OffsetX, ClampI16(value));
        } else if (vertical && (t == itRectangle || t == itEllipse)) {
            static_cast<TQVBoxItem&>(item).SetY(vs, ClampI16(value));
        } else {
            item.Data().SetI16(stored, ClampI16(value));
        }
    };
    // This pass starts over with its own reference, because its values come from another list and
    // partly from other fields than those of pass 1.
    haveReference = false;
    // Works on a copy of the view's list, so the loop keeps its place even if that list is changed
    // while items are saved and set.
    const std::vector<TQVCalcItem*> objects = view->FSelObjects;
    for (TQVCalcItem* entry : objects) {
        // Skips empty entries, entries of another kind and entries with no model item behind them,
        // since the code below reads the item directly.
        if (!entry || entry->Kind != CalcKind::Element || !entry->Item) continue;
        TQVItem* item = entry->Item;
        int value = 0;
        if (!getStored(*item, value)) continue;
        // Done before the comparison, so the pages of the reference and of objects already in line
        // are counted as well as those of moved objects.
        command.LowerMinPage(CalcPageIndex(*entry));
        if (!haveReference) {
            haveReference = true;
            reference = value;
            continue;
        }
        if (value == reference) continue;
        // This kind takes effect only when pass 1 changed nothing; otherwise the record is already
        // open and SaveAs keeps its kind.
        SaveAs(command, item, secondKind);
        setStored(*item, reference);
    }
}

} // namespace

// --- the commands ----------------------------------------------------------------

void TQVEditing::StepSelectionToNote(int direction) {
    TQVCommand command(FScore, UndoKind::PlayValues, nullptr, TQVCommand::EndA);
    if (command.Refused() || direction == 0) return;
    // Only the sign of the direction counts: 5 steps once forward, just as 1 does.
    const int step = direction < 0 ? -1 : 1;
    const TQVViewStyle vs = FScore.GetEffectiveViewStyle();
    for (TQVItem* item : command.SelectedItems(Targets::All)) {
        const uint8_t t = item->ItemType();
        // A rest is not moved to another tick; its horizontal offset shifts by one unit, so no
        // neighbouring event is looked up for it.
        if (auto* rest = dynamic_cast<TQVPause*>(item)) {
            command.Save(item);
            rest->SetOffsetX(vs, ClampI16(rest->GetOffsetX(vs) + step));
            continue;
        }
        if (t == itGlissando && dynamic_cast<TQVMark*>(item)) {
            command.Save(item);
            // Toggles the lowest flag bit whatever the direction, so a second step either way
            // restores the first state.
            item->Data().SetU8(MarkRec::ViewFlags, item->Data().U8(MarkRec::ViewFlags) ^ 1);
            continue;
        }
        const int tick = ItemStartTick(*item);
        // Leaves out items without a start tick of their own, such as notes and page objects.
        if (tick < 0) continue;
        // Starting from the present tick means that an item with neither a column nor a measure
        // counts as unmoved at the check below.
        int next = tick;
        auto* column = dynamic_cast<TQVColumn*>(item->Owner());
        // Both conditions are needed: a column item of another type goes on to the measure test
        // instead.
        if (column && TypeIn(t, {itTempo, itSwing, itRepeatStart, itRepeatEnd})) {
            // Over all parts of the piece; a repeat end goes on to the bar line.
            const TQVPiece* piece = column->Piece();
            if (!piece) continue;
            // The last argument is true for a repeat end alone and lets its forward step reach the
            // bar line.
            next = step < 0 ? piece->PrevEventTick(column->ColumnIndex(), tick)
                            : piece->NextEventTick(column->ColumnIndex(), tick, t == itRepeatEnd);
        } else if (TQVMeasure* measure = item->GetMeasure()) {
            // Chord symbols and lyrics are accepted by type, the plain numbers only for marks, so
            // another class with one of these codes is not moved.
            const bool moved = t == itChordSymbol || t == itLyric ||
                               (dynamic_cast<TQVMark*>(item) && TypeIn(t, {2,
                                                                           46,
                                                                           {110, 118},
                                                                           {120, 125},
                                                                           {130, 133},
                                                                           135,
                                                                           141,
                                                                           142,
                                                                           149,
                                                                           160,
                                                                           162,
                                                                           169,
                                                                           170,
                                                                           172,
                                                                           173,
                                                                           175}));
            const TQVPart* part = measure->Part();
            if (!moved || !part) continue;
            // Searches the events of the item's own part, unlike the branch above, which looks
            // across the whole piece.
            next = step < 0 ? part->PrevEventTick(measure->Index(), tick)
                            : part->NextEventTick(measure->Index(), tick);
        }
        // No new tick means no save, so a step that leads nowhere does not touch the undo step.
        if (next == tick) continue;
        command.Save(item);
        SetItemTick(*item, next);
    }
}

void TQVEditing::ChangeSymbolLength(int step) {
    TQVCommand command(FScore, UndoKind::Resize, nullptr, TQVCommand::EndA);
    if (command.Refused() || step == 0) return;
    // Worked out once, so each line-like item in the selection changes by the same amount whatever
    // its present length.
    const int size = ZoomStep(*command.View(), step);
    for (TQVItem* item : command.SelectedItems(Targets::All)) {
        const uint8_t t = item->ItemType();
        size_t offset = 0;
        int value = 0;
        if (t == itLyric && dynamic_cast<TQVLyric*>(item)) {
            offset = LyricRec::Extender;
            // The sum is formed as an int and clamped before it goes back into an unsigned word: 3
            // shortened by 8 becomes 0, where a wrapped word would hold 65531.
            value = std::clamp(item->Data().U16(offset) + size, 0, 0xFFFF);
        } else if (dynamic_cast<TQVMark*>(item) && TypeIn(t, {110, 113, 118, 120, 123, 130, 169, 170, 172})) {
            offset = MarkRec::ValueWord;
            value = std::clamp(item->Data().U16(offset) + size, 0, 0xFFFF);
        } else if (dynamic_cast<TQVMark*>(item) && t == itVolta) {
            // A volta's measure count steps by one and stays within 1..65535.
            offset = MarkRec::ValueWord;
            // The zoom step plays no part here. A count of 1 cannot go down and 65535 cannot go
            // up, while a stored 0 can still be raised to 1.
            const int count = item->Data().U16(offset);
            if ((step < 0 && count <= 1) || (step > 0 && count >= 0xFFFF)) continue;
            value = count + (step < 0 ? -1 : 1);
        } else {
            continue;
        }
        // At a limit the clamp returns the old value, for instance 0 shortened again, and the item
        // is then neither saved nor written.
        if (value == item->Data().U16(offset)) continue;
        command.Save(item);
        item->Data().SetU16(offset, static_cast<uint16_t>(value));
    }
}

void TQVEditing::ChangeSymbolEndOffset(int step) {
    TQVCommand command(FScore, UndoKind::Resize, nullptr, TQVCommand::EndA);
    if (command.Refused() || step == 0) return;
    const int size = ZoomStep(*command.View(), step);
    for (TQVItem* item : command.SelectedItems(Targets::All)) {
        auto* mark = dynamic_cast<TQVMark*>(item);
        // Takes the mark types whose length can be changed and, in addition, 3 and 171; lyrics and
        // voltas have no end offset handled here.
        if (!mark || !TypeIn(item->ItemType(), {3, 110, 113, 118, 120, 123, 130, {169, 172}})) continue;
        // The composition view's offset is the starting point for both views. With 10 there, 4 in
        // the part view and a step of 8, both end at 18, so a separate part offset is given up.
        const int16_t value = ClampI16(mark->GetEndOffsetX(TQVViewStyle::vsComposition) + size);
        // Both views must already hold the value before the item is skipped. At the upper limit
        // the composition view may stay at 32767 while the part view still has to be brought to
        // it.
        if (value == mark->GetEndOffsetX(TQVViewStyle::vsComposition) &&
            value == mark->GetEndOffsetX(TQVViewStyle::vsPart))
            continue;
        command.Save(item);
        mark->SetEndOffsetX(TQVViewStyle::vsAll, value);
    }
}

void TQVEditing::CyclePlacement(int direction) {
    TQVCommand command(FScore, UndoKind::Directions, nullptr, TQVCommand::EndA);
    if (command.Refused() || direction == 0) return;
    // A negative direction means up. It sets the turn of a liga's cycle and the way out of side 2;
    // the plain toggles below ignore it.
    const bool up = direction < 0;
    const TQVViewStyle vs = FScore.GetEffectiveViewStyle();
    for (TQVItem* item : command.SelectedItems(Targets::All)) {
        const uint8_t t = item->ItemType();
        if (auto* liga = dynamic_cast<TQVLiga*>(item)) {
            const uint8_t flags = liga->GetViewFlags(vs);
            // Bits 5 and 6 hold the placement. Going up runs 2, 1, 0 and back to 2, going down
            // runs 0, 1, 2 and back to 0, so one undoes the other. A state of 3 enters the cycle
            // at 2 going up and at 1 going down.
            const int state = (flags >> 5) & 3;
            int next;
            if (up)
                next = state == 1 ? 0 : state == 2 ? 1 : 2;
            else
                next = state == 1 ? 2 : state == 2 ? 0 : 1;
            command.Save(item);
            // Clears bits 5 and 6 before setting them, so the other flags survive: 0x21 is state
            // 1, and going down gives state 2 and 0x41.
            liga->SetViewFlags(vs, static_cast<uint8_t>((flags & ~0x60) | (next << 5)));
            // Comes after the flags are written, so that the fit is made for a liga that already
            // has its new placement.
            FScore.FitLiga(liga, vs);
            continue;
        }
        auto* mark = dynamic_cast<TQVMark*>(item);
        if (!mark) continue;
        if (TypeIn(t, {110, {113, 116}, 118, 121, 123, 125, 130, 133, 169, 170, 172, 175})) {
            const uint8_t align = mark->Data().U8(MarkRec::TextAlign);
            // The side is the low half of the byte; the high half is carried over unchanged when
            // the byte is written back.
            const int side = align & 15;
            int next = side;
            bool negate = false;
            // Sides 0 and 1 swap whatever the direction. From side 2 the direction chooses 0 or 1,
            // and nothing here leads back to 2. Any higher value stays as it is and is skipped
            // below without a save.
            if (side == 0 || side == 1) {
                next = 1 - side;
                negate = true;
            } else if (side == 2) {
                next = up ? 0 : 1;
            }
            if (next == side) continue;
            command.Save(item);
            mark->Data().SetU8(MarkRec::TextAlign, static_cast<uint8_t>((align & 0xF0) | next));
            // Mirrors the offset when the mark changes sides, so it keeps its distance: 0x31 with
            // offset 24 becomes 0x30 with offset -24. A mark coming from side 2 keeps its offset.
            // The clamp matters for -32768, whose negation does not fit in 16 bits.
            if (negate) mark->SetOffsetY(vs, ClampI16(-mark->GetOffsetY(vs)));
        } else if (TypeIn(t, {117, 122, 131, 132, 135, 141, 142, 149})) {
            // These types have two states in the lowest flag bit, so either direction flips it and
            // no offset is changed.
            command.Save(item);
            mark->SetViewFlags(vs, static_cast<uint8_t>(mark->GetViewFlags(vs) ^ 1));
        }
    }
}

void TQVEditing::AlignSelectionHorizontally() {
    // Symbols standing in a horizontal row share their vertical value, hence true for the vertical
    // axis.
    AlignSelection(FScore, true);
}

void TQVEditing::AlignSelectionVertically() {
    // The reverse case: symbols under one another share their horizontal value.
    AlignSelection(FScore, false);
}

void TQVEditing::AlignSelectionSize() {
    TQVCommand command(FScore, UndoKind::AlignVertically, nullptr, TQVCommand::EndC);
    if (command.Refused()) return;
    // Hands back field offsets and not sizes, so the same reads and writes below serve frames and
    // free objects alike, though their records differ.
    auto sizeOffsets = [](const TQVItem& item, size_t& width, size_t& height) {
        const uint8_t t = item.ItemType();
        if (dynamic_cast<const TQVFrame*>(&item)) {
            width = FrameWidth;
            height = FrameHeight;
            return true;
        }
        if (!TypeIn(t, {itOleObject, itText, itImage, {itRectangle, itCurve}})) return false;
        width = StoredWidth;
        height = StoredHeight;
        return true;
    };
    bool haveReference = false;
    uint16_t w = 0, h = 0;
    // Looks at the view's selected objects only, in their listed order, and through a copy of that
    // list as the second align pass does.
    const std::vector<TQVCalcItem*> objects = command.View()->FSelObjects;
    for (TQVCalcItem* entry : objects) {
        if (!entry || entry->Kind != CalcKind::Element || !entry->Item) continue;
        TQVItem* item = entry->Item;
        size_t width = 0, height = 0;
        if (!sizeOffsets(*item, width, height)) continue;
        command.LowerMinPage(CalcPageIndex(*entry));
        if (!haveReference) {
            haveReference = true;
            // The first object that has a size sets both measures. They are copied as raw unsigned
            // words, so no clamping is needed when they are written to the others.
            w = item->Data().U16(width);
            h = item->Data().U16(height);
            continue;
        }
        // An object is left alone only if both measures match; if one differs, both are written
        // after a single save.
        if (item->Data().U16(width) == w && item->Data().U16(height) == h) continue;
        command.Save(item);
        item->Data().SetU16(width, w);
        item->Data().SetU16(height, h);
    }
}

} // namespace qv
