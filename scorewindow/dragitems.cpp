// Moving the selection by a dragged distance: the drop of a selection drag.
// Symbols change their offsets (or attach to the place under them), notes
// change their pitch or string, page objects move and may change page; the
// whole drop is one undo step. Layout items that can be moved in place are
// moved, so that a drop of offsets alone repaints without a relayout.
#include "scorewindow/window.h"

#include "editing/commandframe.h"
#include "editing/editframe.h"
#include "editing/editing.h"
#include "editing/placementfields.h"
#include "layout/layoutrecords.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/graphics.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/oleobject.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/undo.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qv {

namespace {

int RoundI(double v) {
    return static_cast<int>(Round(v));
}

bool OneOf(uint8_t type, std::initializer_list<uint8_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The same set as IsSpanMark in the drag drawing: the marks whose guide follows the place under
// them are those that can be re-attached here, so the two lists have to be changed together.
bool IsGroupJ(uint8_t t) {
    return (t >= 110 && t <= 118) || (t >= 120 && t <= 125) || (t >= 130 && t <= 133) || t == 135 ||
           (t >= 141 && t <= 143) || t == 149 || t == 160 || t == 162 || (t >= 169 && t <= 173) || t == 175;
}

// Semitones of the seven natural steps above the start of an octave; it has to be indexed with a
// step from 0 to 6.
constexpr int MajorScale[7] = {0, 2, 4, 5, 7, 9, 11};
// Stands above any real page index, so the first std::min replaces it; if it is still there at the
// end, nothing was collected.
constexpr int NoPageYet = 10000;

// The page number field of a free object; -1 for other items.
int PageFieldOf(uint8_t t) {
    // The result is the field's offset in the item's record, read and written as a 16 bit value.
    // The number in that field counts from 1, and 0 stands for no page.
    switch (t) {
    case itText:
        return static_cast<int>(TextRec::Page);
    case itImage:
        return static_cast<int>(ImageRec::Page);
    case itLine:
        return static_cast<int>(LineRec::Page);
    case itRectangle:
    case itEllipse:
        return static_cast<int>(RectRec::Page);
    case itArc:
    case itPie:
    case itArcChord:
        return static_cast<int>(ArcRec::Page);
    case itPolyline:
    case itCurve:
        return static_cast<int>(PolylineRec::Page);
    case itOleObject:
        return 8;
    case itPageMark:
        return static_cast<int>(PageMarkRec::Page);
    default:
        return -1;
    }
}

// Which way a page mark's stored x runs on a laid-out page: -1 where the
// layout shows it mirrored (the left or right margin mark of an odd book
// page, measured from the other side; a turned page, measured from the
// right), else 1.
int PageMarkDirection(const TQVScore& score, const TQVItem& mark, int pageIndex) {
    const TQVPage* page = score.GetViewPage(0);
    if (!page || pageIndex < 0) return 1;
    const bool odd = pageIndex % 2 != 0;
    const int horizontal = mark.Data().U8(PageMarkRec::Placement) & 3;
    // Page indexes count from 0, so the second page is odd. Of the four placement values, 1 and 3
    // are the side margins that change sides in a book.
    const bool swapped = page->Book() && odd && (horizontal == 1 || horizontal == 3);
    const bool turned = page->Turn() && (page->TurnFirst() ? !odd : odd);
    // Two mirrorings cancel out. In a book, a side margin mark on page index 1 gives -1; if that
    // page is also turned, the result is 1 again.
    return swapped != turned ? -1 : 1;
}

// The x and y of a free object with a single position (not lines).
bool GetObjectXY(const TQVItem& item, TQVViewStyle vs, int& x, int& y) {
    // The style selects which of the item's stored positions is read. False means that the item
    // has none of these classes, and x and y are then left untouched.
    if (auto* a = dynamic_cast<const TQVText*>(&item)) {
        x = a->GetX(vs), y = a->GetY(vs);
    } else if (auto* b = dynamic_cast<const TQVImage*>(&item)) {
        x = b->GetX(vs), y = b->GetY(vs);
    } else if (auto* c = dynamic_cast<const TQVBoxItem*>(&item)) {
        x = c->GetX(vs), y = c->GetY(vs);
    } else if (auto* d = dynamic_cast<const TQVOleObject*>(&item)) {
        x = d->GetX(vs), y = d->GetY(vs);
    } else {
        return false;
    }
    return true;
}

// The counterpart of GetObjectXY; values go through ClampI16 since the positions are 16 bit. An
// item of another class is silently left alone.
void SetObjectXY(TQVItem& item, TQVViewStyle vs, int x, int y) {
    if (auto* a = dynamic_cast<TQVText*>(&item)) {
        a->SetX(vs, ClampI16(x)), a->SetY(vs, ClampI16(y));
    } else if (auto* b = dynamic_cast<TQVImage*>(&item)) {
        b->SetX(vs, ClampI16(x)), b->SetY(vs, ClampI16(y));
    } else if (auto* c = dynamic_cast<TQVBoxItem*>(&item)) {
        c->SetX(vs, ClampI16(x)), c->SetY(vs, ClampI16(y));
    } else if (auto* d = dynamic_cast<TQVOleObject*>(&item)) {
        d->SetX(vs, ClampI16(x)), d->SetY(vs, ClampI16(y));
    }
}

// The accidental marks attached to a note, last first.
std::vector<TQVMark*> AccidentalsOf(const TQVNote& note) {
    std::vector<TQVMark*> list;
    for (int i = note.GetChildCount() - 1; i >= 0; --i)
        if (auto* mark = dynamic_cast<TQVMark*>(note.GetChild(i)); mark && mark->ItemType() == itAccidental)
            list.push_back(mark);
    return list;
}

} // namespace

// Works in phases: bar lines are moved while the selection is collected, the other items are moved
// afterwards from the last to the first, and the finish object closes the edit on leaving.
// In-place moves change Rect directly, and whatever cannot be shifted that way sets relayout.
void TQVWindow::MoveSelectionBy(int dx, int dy) {
    TQVScore* score = Score();
    if (!score) return;
    // Whatever happens, no layout item keeps its provisional drag offset.
    auto clearDragStates = [this] {
        auto clear = [this](TQVCalcItem* entry) {
            // Only entries whose provisional offset is in force are touched, and the other bits of
            // DragState survive. The repaint is asked for before the state is reset.
            if (!entry || (entry->DragState & 0x0F) != 1) return;
            InvalidateClientRect(InflateRepaintRect(CalcItemRect(*entry, entry->Rect, true)));
            entry->DragState &= 0xF0;
            entry->Offset = {};
        };
        for (const auto& record : FSelPieces) {
            if (!record) continue;
            for (int m = 0; m < record->MeasureCount(); ++m)
                if (const std::vector<TQVCalcItem*>* list = std::as_const(*record).MeasureList(m))
                    for (TQVCalcItem* entry : *list)
                        clear(entry);
        }
        for (TQVCalcItem* entry : FSelObjects)
            clear(entry);
    };
    // A protected score is left unchanged, but the dragged images still have to return to their
    // places.
    if (score->IsProtected()) {
        clearDragStates();
        return;
    }
    TQVEditFrame frame(*score, UndoKind::MoveItems);
    if (frame.Refused()) {
        clearDragStates();
        return;
    }

    // The name vs is the view scale in percent here, not a view style as in the helpers above.
    // Dividing it out makes the distance independent of the view: 30 pixels at 150 give 20.
    const double vs = GetViewScale();
    const int k = RoundI(dx * 100.0 / vs), l = RoundI(dy * 100.0 / vs);
    const int ex = PixelsToEighthUnits(k), ey = PixelsToEighthUnits(l);
    // Free objects and page marks use these values, taken straight from the pixel distance without
    // the division by the view scale.
    const int fx = PixelsToEighthUnits(dx), fy = PixelsToEighthUnits(dy);
    // Old values are read in the effective style and new ones mostly written in the style the drag
    // was started with, so the two must not be exchanged.
    const TQVViewStyle eff = score->GetEffectiveViewStyle();
    const auto edit = static_cast<TQVViewStyle>(FDragViewStyle);
    const bool reanchor = FDragAltCtrl;

    int firstPage = NoPageYet;
    bool relayout = false, notes = false, pitch = false, dynamics = false, effects = false;
    bool inMeasures = false; // an item of a measure moved (not only page objects)
    std::vector<TQVItem*> items;
    // An item can have several layout entries in the selection. This set lets it into the list
    // once, or it would move by the distance more than once.
    std::unordered_set<const TQVItem*> listed;
    // The selected layout item of each item (a clef at a measure's start has
    // no main layout item of its own).
    std::unordered_map<const TQVItem*, TQVCalcItem*> entryOf;
    // A bar line can be selected through more than one entry too. The holder is saved for undo the
    // first time, before any change to it, and not again.
    std::unordered_set<const TQVObject*> barSaved;
    std::unordered_set<const TQVStaff*> savedStaves;
    // Keeps the lowest page index touched, from which the layout starts again; a negative index
    // counts as page 0.
    auto lowerPage = [&](int page) { firstPage = std::min(firstPage, std::max(page, 0)); };

    // The drop's final steps run also when a move throws.
    struct TFinish {
        std::function<void()> Run;
        ~TFinish() {
            // This runs in a destructor, possibly while another exception is on its way, and a
            // second one leaving it would end the program.
            try {
                Run();
            } catch (...) {
            }
        }
    };

    // 1. Collect.
    for (const auto& record : FSelPieces) {
        if (!record) continue;
        TQVPiece* piece = record->Piece;
        for (int m = 0; m < record->MeasureCount(); ++m) {
            const std::vector<TQVCalcItem*>* list = std::as_const(*record).MeasureList(m);
            if (!list) continue;
            for (TQVCalcItem* entry : *list) {
                if (!entry) continue;
                // Bar lines change here at once and do not enter the item list, so they also move
                // when notes are among the selection.
                if (entry->Kind == CalcKind::BarLine) {
                    TQVColumnLayout* column = entry->Column();
                    if (!column || !piece) continue;
                    const int index = column->Index;
                    // In a part's own view the distance goes into the measure of the active part,
                    // so other parts keep their spacing; in the composition view it goes into the
                    // column shared by all.
                    if (score->ViewStyle() != TQVViewStyle::vsComposition) {
                        TQVPart* part = score->GetActivePart();
                        if (!part) continue;
                        // Has to be read before EnsureMeasure, which may make the measure and so
                        // change the count. A measure made here is reported to the frame, so that
                        // undo can take it away again.
                        const bool made = index >= part->GetMeasureCount();
                        TQVMeasure* measure = part->EnsureMeasure(index);
                        if (!measure) continue;
                        if (made) frame.Inserted(measure);
                        if (barSaved.insert(measure).second) frame.Save(measure);
                        measure->Data().SetI16(MeasureRec::DragOffset,
                                               ClampI16(measure->Data().I16(MeasureRec::DragOffset) + ex));
                    } else {
                        // As with the measure above, the count is compared before EnsureColumn can
                        // change it.
                        const bool made = index >= piece->GetColumnCount();
                        TQVColumn* col = piece->EnsureColumn(index);
                        if (!col) continue;
                        if (made) frame.Inserted(col);
                        if (barSaved.insert(col).second) frame.Save(col);
                        col->Data().SetI16(ColumnRec::HorizontalOffset,
                                           ClampI16(col->Data().I16(ColumnRec::HorizontalOffset) + ex));
                    }
                    column->PlacedFlag = 0;
                    lowerPage(ItemPageIndex(*entry));
                    relayout = true;
                } else if (entry->Kind == CalcKind::Element && entry->Item) {
                    if (listed.insert(entry->Item).second) {
                        items.push_back(entry->Item);
                        entryOf.emplace(entry->Item, entry);
                    }
                    // Called even for an item already listed, because a second entry may lie on an
                    // earlier page.
                    lowerPage(ItemPageIndex(*entry));
                    inMeasures = true;
                    if (entry->Item->ItemType() == itNote) notes = true;
                }
            }
        }
    }
    // 2. Only notes move when one is among them; else the page objects too.
    if (notes) {
        // The set of listed items is not reduced; it serves below only to ask whether an owner was
        // selected.
        std::erase_if(items, [](const TQVItem* item) { return item->ItemType() != itNote; });
    } else {
        for (TQVCalcItem* entry : FSelObjects) {
            if (!entry || entry->Kind != CalcKind::Element || !entry->Item) continue;
            if (!listed.insert(entry->Item).second) continue;
            items.push_back(entry->Item);
            entryOf.emplace(entry->Item, entry);
            const int field = PageFieldOf(entry->Item->ItemType());
            // The stored number counts from 1 and the page index from 0: number 3 gives index 2,
            // while 0 or no page field gives the first page.
            const int number = field >= 0 ? entry->Item->Data().U16(static_cast<size_t>(field)) : 0;
            lowerPage(number > 0 ? number - 1 : 0);
        }
    }

    // Declared after the frame, so it is destroyed before it and can still use it on every way
    // out, including the exception case. The moves below only set the flags read here.
    TFinish finish{[&] {
        clearDragStates();
        // Nothing was collected, so there is nothing to lay out or finish.
        if (firstPage >= NoPageYet) return;
        if (reanchor && score->AutoEffect && effects) score->CalcAllEffects();
        // An item of a measure that moved is laid out again from its page, as
        // after any edit: it may need more room between the rows. Page
        // objects take no room from the music and keep where they were put.
        if (relayout || (inMeasures && frame.HasChanges())) {
            StoreSelection();
            frame.Touched(firstPage);
        } else if (frame.HasChanges()) {
            // Reached when page objects alone changed and were shifted in place: the change is
            // recorded without a new layout.
            frame.MarkChanged();
        }
        if (reanchor && score->AutoVelocity && dynamics) frame.Then([score] { score->CalcAllVelocities(); });
        const bool recalc = (score->AutoVelocity && dynamics) || (score->AutoEffect && effects);
        // The callback runs only if dynamics or effects are recalculated automatically and were
        // among the moved items, and only after a pitch change or a drag with re-attachment. The
        // functions handed to Then copy the score pointer, so they do not depend on this method's
        // locals.
        if ((pitch || reanchor) && recalc)
            frame.Then([score] {
                if (score->OnRecalculate) score->OnRecalculate(score);
            });
        frame.Finish();
    }};

    // The layout entries of an item moved in place (eighths at the system's
    // scale); without an entry the item is laid out again.
    auto layoutOf = [&](const TQVItem& item) -> TQVCalcItem* {
        // The item's own main entry comes first; the selected entry is the fallback, and null
        // means that the item has to be laid out anew.
        if (item.LayoutItem) return item.LayoutItem;
        const auto found = entryOf.find(&item);
        return found != entryOf.end() ? found->second : nullptr;
    };
    auto shiftEntries = [&](TQVItem& item, bool horizontal, bool vertical) {
        TQVCalcItem* entry = item.FirstLayoutItem ? item.FirstLayoutItem : layoutOf(item);
        if (!entry) {
            relayout = true;
            return;
        }
        // Starts at FirstLayoutItem and follows Prev, so all pieces of an item laid out in several
        // places move together. The bound keeps a ring in the chain from looping forever.
        for (int n = 0; entry && n < 10001; ++n, entry = entry->Prev) {
            const TQVCalcSystem* system = entry->System;
            if (!system && entry->Column()) system = entry->Column()->System;
            // The distance is in unscaled eighths, while the layout is at the system's scale: 16
            // at a scale of 75 moves the box by 12. A missing or zero scale counts as 100, and an
            // object outside a measure uses the score's scale.
            double s = system && system->SystemScale > 0 ? system->SystemScale : 100;
            if (item.ItemType() >= itOleObject && item.ItemType() <= itCurve && !item.GetMeasure())
                s = score->GetScale() > 0 ? score->GetScale() : 100;
            const int sx = horizontal ? RoundI(ex * s / 100) : 0, sy = vertical ? RoundI(ey * s / 100) : 0;
            entry->Rect = {entry->Rect.Left + sx, entry->Rect.Top + sy, entry->Rect.Right + sx,
                           entry->Rect.Bottom + sy};
            entry->Rect2 = {entry->Rect2.Left + sx, entry->Rect2.Top + sy, entry->Rect2.Right + sx,
                            entry->Rect2.Bottom + sy};
            // The box now contains the distance, so the provisional offset must no longer count,
            // or the item would appear moved twice.
            entry->DragState &= 0xF0;
        }
    };
    // Reads the offset that is in effect and stores the sum in the style being edited. The change
    // is permanent, so the item's holder has to be saved first.
    auto addOffsets = [&](TQVItem& item, int x, int y) {
        SetSymbolOffsetX(item, edit, SymbolOffsetX(item, eff) + x);
        SetSymbolOffsetY(item, edit, SymbolOffsetY(item, eff) + y);
    };

    // 4. Re-attachment to the measure and tick under the item; false when
    // the item stays attached where it is.
    auto reattach = [&](TQVItem& item, int vertical) -> bool {
        // FAnchorColumn and FAnchorTick were set by DrawAnchorLine during the drag. On false
        // nothing has been moved, and the caller adds plain offsets instead; on true the offsets
        // are already written and must not be added again.
        if (!reanchor) return false;
        TQVCalcItem* entry = layoutOf(item);
        TQVMeasure* measure = item.GetMeasure();
        TQVColumnLayout* own = entry ? entry->Column() : nullptr;
        TQVPiece* piece = own && own->System ? own->System->Piece : nullptr;
        if (!measure || !own || !piece || !measure->Part() || FAnchorColumn < 0) return false;
        TQVColumnLayout* target = ColumnLayoutAt(piece, FAnchorColumn);
        const int tick = MeasureItem::StartOf(&item);
        // The same column and the same tick mean no new attachment, just a shift.
        if (!target || (target == own && tick == FAnchorTick)) return false;
        auto tickX = [](const TQVColumnLayout& c, int t) -> double {
            if (t < 0) t = 0;
            if (static_cast<size_t>(t) >= c.TickX.size()) return c.EndX;
            return c.StartX + c.TickX[static_cast<size_t>(t)];
        };
        TQVPart* part = measure->Part();
        const TQVVoiceRef voice = MeasureItem::AddressOf(*measure, &item);
        if (target == own) {
            SaveHolder(frame, &item);
            // The new tick has its own x, so the offset takes up the difference and the symbol
            // stays where it was dropped. Old tick at 1000, new tick at 1200, offset 0, distance
            // 210 and scale 100 give an offset of 10.
            const int x = RoundI((tickX(*own, tick) - tickX(*own, FAnchorTick)) * 100 / vs) +
                          SymbolOffsetX(item, eff) + ex;
            const int y = SymbolOffsetY(item, eff) + vertical;
            SetSymbolOffsetX(item, eff, x);
            SetSymbolOffsetY(item, eff, y);
            int index = score->FindItemInsertIndex(measure, voice, false, 0, FAnchorTick);
            // The index was found while the item still stood in the list. Moving to a later tick
            // takes it out from before that place, so the target drops by one.
            if (tick < FAnchorTick) --index;
            const int from = measure->IndexOfItem(&item);
            if (from >= 0) measure->MoveItem(from, std::clamp(index, 0, measure->GetItemCount() - 1));
        } else {
            const bool made = target->Index >= part->GetMeasureCount();
            SaveHolder(frame, &item);
            TQVMeasure* destination = part->EnsureMeasure(target->Index);
            if (!destination) return false;
            if (made) frame.Inserted(destination);
            frame.Save(destination);
            // The column starts cancel out, which leaves the old tick's x minus the new tick's x.
            // From 2000 to 2600 with a distance of 650 at scale 100, the offset grows by 50.
            const int x = SymbolOffsetX(item, eff) +
                          RoundI((own->StartX + (tickX(*own, tick) - own->StartX) - target->StartX -
                                  (tickX(*target, FAnchorTick) - target->StartX)) *
                                 100 / vs) +
                          ex;
            // The columns can lie in different systems, so the difference of their tops goes into
            // the vertical offset in the same way.
            const int y = SymbolOffsetY(item, eff) + RoundI((own->Top - target->Top) * 100 / vs) + vertical;
            // The item leaves the old measure before it gets its new owner. The list lock is held
            // just for the change of owner, and InsertItem then puts the item at the index
            // belonging to its new tick.
            measure->RemoveItem(&item);
            destination->FListLock = true;
            item.SetOwner(destination);
            destination->FListLock = false;
            const int index = score->FindItemInsertIndex(destination, voice, false, 0, FAnchorTick);
            destination->InsertItem(std::clamp(index, 0, destination->GetItemCount()), &item);
            SetSymbolOffsetX(item, eff, x);
            SetSymbolOffsetY(item, eff, y);
        }
        // Written last, after the old tick has served for the offsets and the list position. The
        // attachment changed, so shifting the old layout entries is not enough.
        MeasureItem::SetStartOf(&item, FAnchorTick);
        relayout = true;
        return true;
    };

    // The staff space in pixels of the staff a layout item stands on.
    auto staffSpace = [&](const TQVItem& item) {
        const TQVCalcItem* entry = layoutOf(item);
        return GetStaffSpacePixels(entry ? entry->Row : nullptr);
    };

    // Notes: a new pitch (or string on a tablature staff).
    auto moveNote = [&](TQVNote& note) -> bool {
        TQVMeasure* measure = note.GetMeasure();
        TQVPart* part = measure ? measure->Part() : nullptr;
        if (!part) return false;
        // The high four bits of the voice code are the staff number within the part. In a
        // synchronized part that is the current one, the active staff takes its place and so
        // decides between a string and a pitch move.
        TQVStaff* staff = part->GetStaff(note.VoiceCode() >> 4);
        if (part->IsSynchronized() && part == GetCurrentPart() && score->GetActiveStaff())
            staff = score->GetActiveStaff();
        const int space = staffSpace(note);
        if (space <= 0 || !staff) return false;
        // True when the note belongs neither to the measure itself nor to another note. Such notes
        // skip the steps that arrange the voices of the measure.
        const bool inGrace =
            note.Owner() && dynamic_cast<TQVNote*>(note.Owner()) == nullptr && note.Owner() != measure;
        const int tick = note.Position();
        const TQVVoiceRef voice = MeasureItem::AddressOf(*measure, &note);
        auto removeAccidentals = [&] {
            // Has to run before the pitch changes, since it reports the old pitch; addAccidentals
            // is its counterpart after the new pitch is stored. Calling either on the wrong side
            // would adjust later accidentals of another pitch.
            for (TQVMark* mark : AccidentalsOf(note)) {
                const bool written = mark->Data().Bit(MarkRec::ViewFlags, 4);
                measure->FixNextAccidentalOnRemove(mark->Value(), note.GetPitchByte(written), !written, false,
                                                   tick, note.VoiceCode());
            }
        };
        auto addAccidentals = [&] {
            for (TQVMark* mark : AccidentalsOf(note)) {
                const bool written = mark->Data().Bit(MarkRec::ViewFlags, 4);
                measure->FixNextAccidentalOnAdd(mark->Value(), note.GetPitchByte(written), !written, tick,
                                                note.VoiceCode());
            }
        };
        const bool chord = note.Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord);
        if (staff->Tablature()) {
            const int strings = std::max<int>(1, staff->LineCount());
            const int oldString = note.Data().U8(NoteRec::TabString);
            // One string per staff space, and dragging up raises the string index: from string 2,
            // a dy of -16 at a space of 8 gives string 4, cut to the last string of the staff.
            const int newString =
                std::clamp(oldString - RoundI(static_cast<double>(dy) / space), 0, strings - 1);
            if (newString == oldString) return false;
            SaveHolder(frame, &note);
            removeAccidentals();
            note.Data().SetU8(NoteRec::TabString, static_cast<uint8_t>(newString));
            // The record holds the fret plus one, so a stored 6 is fret 5; a stored 0 is read as
            // fret 0.
            const int oldFret = std::max(0, note.Data().U8(NoteRec::TabFret) - 1);
            // The fret is chosen so that the sounding pitch stays the same: a string tuned to 45
            // at fret 5 gives fret 0 on a string tuned to 50.
            int fret = staff->GetStringTuning(oldString) + oldFret - staff->GetStringTuning(newString);
            int pitchByte = note.Data().U8(NoteRec::Pitch);
            // A fret below 0 cannot be played, so the note goes up by octaves: -3 becomes 9, and
            // adding 16 to the pitch byte raises its octave nibble by one. The octave limit of 9
            // ends the loop.
            if (newString > oldString) {
                while (fret < 0 && (pitchByte >> 4) < 9) {
                    pitchByte += 16;
                    fret += 12;
                }
            } else {
                // Moving the other way, a fret above 24 is brought down by octaves: 26 becomes 14
                // one octave lower.
                while (fret > 24 && (pitchByte >> 4) > 0) {
                    pitchByte -= 16;
                    fret -= 12;
                }
            }
            // The upper limit leaves room for the added one in the byte field.
            fret = std::clamp(fret, 0, 254);
            note.Data().SetU8(NoteRec::Pitch, static_cast<uint8_t>(pitchByte));
            note.Data().SetU8(NoteRec::TabFret, static_cast<uint8_t>(fret + 1));
            if (chord && !inGrace) measure->SortChordNotes(voice, tick, true, false);
            if (note.FBeamGroup != 0) measure->Rebeam(note.FBeamGroup, voice.VoiceId, true, &note, false);
            addAccidentals();
            pitch = true;
            return true;
        }
        const bool transposed = score->TransposedDisplay();
        const uint8_t oldByte = note.GetPitchByte(transposed);
        const int oldOctave = oldByte >> 4, oldStep = std::min(oldByte & 15, 6);
        // Octave and step as one number of scale steps, so that a move across an octave border is
        // plain addition: octave 5, step 2 is 37.
        const int i = oldOctave * 7 + oldStep;
        // Half a staff space is one step, and up is negative in pixels. From 37, a dy of -12 at a
        // space of 8 gives 40, which is octave 5, step 5. The limits 6 and 57 are octave 0, step 6
        // and octave 8, step 1.
        const int moved = std::clamp(i - RoundI(2.0 * dy / space), 6, 57);
        if (moved == i) return false;
        SaveHolder(frame, &note);
        if (!inGrace) removeAccidentals();
        int octave = moved / 7, step = moved % 7;
        ClampNotePitch(octave, step);
        // The interval between the natural steps, accidentals left out: from octave 5, step 2 to
        // octave 5, step 5 it is 69 - 64 = 5. It is used to transpose the note's effects.
        const int semitones = (MajorScale[step] + 12 * octave) - (12 * oldOctave + MajorScale[oldStep]);
        const auto byteOf = [](int o, int s) { return static_cast<uint8_t>(o * 16 + s); };
        if (transposed) {
            // The drag was made on the written pitch, so that one takes the new place, and the
            // concert pitch moves by the same number of scale steps. This keeps the distance
            // between the two, except where a limit cuts in.
            note.Data().SetU8(NoteRec::WrittenPitch, byteOf(octave, step));
            const uint8_t concert = note.GetPitchByte(false);
            int c = (concert >> 4) * 7 + std::min(concert & 15, 6) + (octave * 7 + step - i);
            // Limits the concert position to octaves 0 to 9, so that the octave still fits the
            // high nibble.
            c = std::clamp(c, 0, 69);
            int co = c / 7, cs = c % 7;
            ClampNotePitch(co, cs);
            note.Data().SetU8(NoteRec::Pitch, byteOf(co, cs));
        } else {
            note.Data().SetU8(NoteRec::Pitch, byteOf(octave, step));
        }
        if (chord && !inGrace) measure->SortChordNotes(voice, tick, true, false);
        // The staff remembers the voice of its rests across voice changes.
        if (TQVStaff* own = part->GetStaff(note.VoiceCode() >> 4); own && savedStaves.insert(own).second)
            frame.SaveProperties(ObjectKind::Staff, own);
        // The staff's properties were saved just above because this call may change them; the set
        // keeps a staff with several moved notes from being saved again.
        measure->UpdateMultiVoiceFlags(note.VoiceCode() >> 4, true);
        if (score->AutoStemLength) note.SetStemLength(eff, score->StemLength());
        if (!inGrace) {
            measure->ResolveVoiceCollisions(voice, tick);
            measure->SetAutoStems(0, voice, IsPartViewStyle(eff), false, tick);
            if (note.FBeamGroup != 0) {
                measure->Rebeam(note.FBeamGroup, voice.VoiceId, true, &note, false);
                if (part->IsSynchronized())
                    measure->LayoutBeamGroup(TQVViewStyle::vsTab, note.FBeamGroup, -1);
            }
        }
        if (score->AutoEffect && semitones != 0) EditingOf(*score).TransposeEffects(&note, semitones);
        // Follows the change of pitch, unlike removeAccidentals, so that the new pitch is the one
        // reported.
        addAccidentals();
        part->UpdateTabPositions(&note, false);
        pitch = true;
        return true;
    };

    // The page a free object is on follows its y.
    auto changePage = [&](TQVItem& item, int& y, std::vector<int*> moreY) {
        const int field = PageFieldOf(item.ItemType());
        if (field < 0) return;
        const int number = item.Data().U16(static_cast<size_t>(field));
        // An object without a page number does not belong to a page and keeps its y as it is.
        if (number == 0) return;
        const TQVPage* viewPage = score->GetViewPage(0);
        const int h = viewPage ? viewPage->GetPixelHeight() : 0;
        if (h <= 0) return;
        // The page height in eighths, the unit of y. With a height of 1000 pixels, an object on
        // page 2 of 3 dropped at y 8100 goes to page 3 at y 100. One drop moves it by one page at
        // most.
        const int shift = 8 * h;
        if (y > shift && number < FPageCount) {
            y -= shift;
            // The object's other y values go along, so its shape does not change when the page
            // does.
            for (int* v : moreY)
                *v -= shift;
            item.Data().SetU16(static_cast<size_t>(field), static_cast<uint16_t>(number + 1));
            relayout = true;
        } else if (y < 0 && number > 1) {
            y += shift;
            for (int* v : moreY)
                *v += shift;
            item.Data().SetU16(static_cast<size_t>(field), static_cast<uint16_t>(number - 1));
            // The object now appears on an earlier page than the one noted when collecting: number
            // 3 becomes 2, which is index 1. Going forward needs no such step, as the old page is
            // already the lower one.
            lowerPage(number - 2);
            relayout = true;
        }
    };

    // The chord symbols that stand on a chord frame of a measure (view
    // flag 0x10, the frame's staff and voice byte and tick) follow its
    // vertical move; across, the layout keeps them at their own tick.
    auto shiftFrameChords = [&](TQVItem& frameItem) {
        TQVMeasure* measure = frameItem.GetMeasure();
        const TQVCalcItem* frameEntry = layoutOf(frameItem);
        // A purely horizontal move changes nothing here, and without a measure there are no
        // symbols to look for.
        if (!measure || !frameEntry || ey == 0) return;
        const TQVCalcSystem* system = frameEntry->System;
        if (!system && frameEntry->Column()) system = frameEntry->Column()->System;
        const double s = system && system->SystemScale > 0 ? system->SystemScale : 100;
        const int frameShift = RoundI(ey * s / 100);
        const TQVRecord& f = frameItem.Data();
        for (TQVItem* other : measure->Items()) {
            if (!other || other->ItemType() != itChordSymbol) continue;
            const TQVRecord& c = other->Data();
            if (!(c.U8(ChordRec::ViewFlags) & 0x10) || c.U8(ChordRec::VoiceCode) != f.U8(FrameRec::VoiceCode) ||
                c.U16(ChordRec::Position) != f.U16(FrameRec::Position))
                continue;
            TQVCalcItem* entry = other->FirstLayoutItem ? other->FirstLayoutItem : other->LayoutItem;
            if (!entry) {
                relayout = true;
                continue;
            }
            // The same walk over all entries of an item as in shiftEntries, but vertical only. At
            // a scale of 100 and a symbol size of 50, a frame shift of 40 moves the symbol by 20.
            for (int n = 0; entry && n < 10001; ++n, entry = entry->Prev) {
                // The symbol's box is the frame's top at the symbol's own size.
                const double size = entry->SizePercent > 0 ? entry->SizePercent : 100;
                const int sy = RoundI(frameShift * s * size / 10000);
                entry->Rect.Top += sy;
                entry->Rect.Bottom += sy;
                entry->Rect2.Top += sy;
                entry->Rect2.Bottom += sy;
            }
        }
    };

    // A page mark: its distance from the page's side and its height. The
    // stored x runs against the drag on a page that shows it mirrored, and
    // each page showing the mark moves it the way that page runs.
    auto movePageMark = [&](TQVItem& mark) {
        frame.SaveItem(&mark);
        TQVRecord& r = mark.Data();
        const TQVCalcItem* grabbed = layoutOf(mark);
        // The direction comes from the page on which the mark was grabbed; without an entry, index
        // -1 gives the plain direction 1.
        const int direction = PageMarkDirection(*score, mark, grabbed ? ItemPageIndex(*grabbed) : -1);
        const int oldX = r.I16(PageMarkRec::X), oldY = r.I16(PageMarkRec::Y);
        r.SetI16(PageMarkRec::X, ClampI16(oldX + direction * fx));
        r.SetI16(PageMarkRec::Y, ClampI16(oldY + fy));
        // Taken from the stored values rather than from the drag, so that the boxes move exactly
        // as far as the record did, even where ClampI16 changed the result.
        const int movedX = r.I16(PageMarkRec::X) - oldX, movedY = r.I16(PageMarkRec::Y) - oldY;
        TQVCalcItem* entry = mark.FirstLayoutItem ? mark.FirstLayoutItem : layoutOf(mark);
        if (!entry) {
            relayout = true;
            return;
        }
        for (int n = 0; entry && n < 10001; ++n, entry = entry->Prev) {
            // Each entry is mirrored by its own page. A drag of 40 on a mirrored page stores -40;
            // that moves the mark by 40 there and by -40 on a page that is not mirrored.
            const int sx = movedX * PageMarkDirection(*score, mark, ItemPageIndex(*entry));
            entry->Rect = {entry->Rect.Left + sx, entry->Rect.Top + movedY, entry->Rect.Right + sx,
                           entry->Rect.Bottom + movedY};
            entry->Rect2 = {entry->Rect2.Left + sx, entry->Rect2.Top + movedY, entry->Rect2.Right + sx,
                            entry->Rect2.Bottom + movedY};
            entry->DragState &= 0xF0;
        }
    };

    // 3. Move each item, last first.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        TQVItem& item = **it;
        const uint8_t t = item.ItemType();
        if (OneOf(t, {1, 2, 3, 4, 6, 8, 27, 28, 37, 40, 41, 42, 45, 50, 70, 71, 72, 85})) {
            // These marks hang on an owner. When the owner is selected too, the mark is passed
            // over, so that it does not get the distance on top of its owner's move.
            if (OneOf(t, {45, 50, 70, 71, 72})) {
                if (const auto* owner = dynamic_cast<const TQVItem*>(item.Owner());
                    owner && listed.count(owner))
                    continue;
            }
            SaveHolder(frame, &item);
            // Clefs and key signatures keep their height: the vertical distance goes neither into
            // the offset nor into the boxes.
            const bool across = t == itClef || t == itKeySignature;
            addOffsets(item, ex, across ? 0 : ey);
            shiftEntries(item, true, !across);
        } else if (t == itBarLine || t == 150 || t == 151 || (t >= 153 && t <= 159)) {
            SaveHolder(frame, &item);
            auto* column = dynamic_cast<TQVColumn*>(item.Owner());
            TQVColumnLayout* own = layoutOf(item) ? layoutOf(item)->Column() : nullptr;
            TQVPiece* piece = own && own->System ? own->System->Piece : nullptr;
            TQVColumnLayout* target =
                piece && FAnchorColumn >= 0 ? ColumnLayoutAt(piece, FAnchorColumn) : nullptr;
            // Re-attachment here goes from column to column, as these items are owned by a column
            // and not by a part's measure. Within the same column they just get new offsets.
            if (reanchor && column && own && target && target != own) {
                const int tick = MeasureItem::StartOf(&item);
                // The item stays at the same end of a column: tick 0 remains 0, and any other tick
                // becomes the new column's length, so an item at 768 lands at 576 in a column of
                // that length.
                const int newTick = tick == 0 ? 0 : target->Length;
                const bool made = target->Index >= piece->GetColumnCount();
                TQVColumn* destination = piece->EnsureColumn(target->Index);
                if (destination) {
                    if (made) frame.Inserted(destination);
                    frame.Save(destination);
                    auto x0 = [](const TQVColumnLayout& c, int at) -> double {
                        return static_cast<size_t>(at) < c.TickX.size()
                                   ? c.StartX + c.TickX[static_cast<size_t>(at)]
                                   : c.EndX;
                    };
                    // As in reattach, the difference of the two tick positions goes into the
                    // offset, so the item stays where it was dropped.
                    const int x = SymbolOffsetX(item, eff) +
                                  RoundI((x0(*own, tick) - x0(*target, newTick)) * 100 / vs) + ex;
                    const int y = SymbolOffsetY(item, eff) + RoundI((own->Top - target->Top) * 100 / vs) + ey;
                    column->RemoveItem(&item);
                    item.SetOwner(destination);
                    // The test avoids entering the item twice if the change of owner has already
                    // put it into the column's list.
                    if (destination->IndexOfOwnedItem(&item) < 0) destination->AddItem(&item);
                    MeasureItem::SetStartOf(&item, newTick);
                    SetSymbolOffsetX(item, eff, x);
                    SetSymbolOffsetY(item, eff, y);
                    relayout = true;
                }
            } else {
                addOffsets(item, ex, ey);
                if (OneOf(t, {150, 151, 153, 154}))
                    shiftEntries(item, true, true);
                else
                    relayout = true;
            }
        } else if (t == itNote || t == itAuxNote) {
            auto& note = static_cast<TQVNote&>(item);
            const bool moved = moveNote(note);
            // An auxiliary note can also move sideways, and does so even when its pitch stays the
            // same.
            if (t == itAuxNote && ex != 0) {
                SaveHolder(frame, &item);
                SetSymbolOffsetX(item, edit, SymbolOffsetX(item, eff) + ex);
                relayout = true;
            }
            if (!moved) continue;
            // A slur shaped by hand fitted the old pitch, so its control points go back to 0 in
            // all view styles and it is laid out afresh.
            for (int c = 0; c < note.GetChildCount(); ++c) {
                TQVItem* child = note.GetChild(c);
                if (!child || child->ItemType() != itLiga) continue;
                for (uint8_t id : {piControl1X, piControl1Y, piControl2X, piControl2Y})
                    child->SetPropertyValue(TQVViewStyle::vsAll, id, TQVVariant(int16_t{0}));
            }
            relayout = true;
        } else if (t == itRest) {
            SaveHolder(frame, &item);
            // A rest moves vertically only, since its tick fixes its horizontal place; its dots
            // are shifted with it so that they do not stay behind until the next layout.
            SetSymbolOffsetY(item, edit, SymbolOffsetY(item, eff) + ey);
            shiftEntries(item, false, true);
            if (auto* owner = dynamic_cast<TQVAttachedItems*>(&item))
                for (int c = 0; c < owner->GetChildCount(); ++c)
                    if (TQVItem* child = owner->GetChild(c); child && child->ItemType() == itDots)
                        shiftEntries(*child, false, true);
        } else if (t == itLiga) {
            auto* liga = dynamic_cast<TQVLiga*>(&item);
            if (!liga) continue;
            SaveHolder(frame, &item);
            // Both ends move by the same distance, so the slur keeps its length and slope.
            liga->SetStartX(edit, ClampI16(liga->GetStartX(eff) + ex));
            liga->SetStartY(edit, ClampI16(liga->GetStartY(eff) + ey));
            liga->SetEndX(edit, ClampI16(liga->GetEndX(eff) + ex));
            liga->SetEndY(edit, ClampI16(liga->GetEndY(eff) + ey));
            shiftEntries(item, true, true);
        } else if (t == itChordSymbol || t == itBend || t == itPartName) {
            SaveHolder(frame, &item);
            // Part names are not tied to a tick, so reattach is not even tried for them.
            if (t == itPartName || !reattach(item, ey)) {
                addOffsets(item, ex, ey);
                shiftEntries(item, true, true);
            }
        } else if (t == itLyric || t == itExpression) {
            SaveHolder(frame, &item);
            if (!reattach(item, ey)) {
                addOffsets(item, ex, ey);
                // An expression can be shifted in place, whereas a lyric needs a new layout after
                // its offset has changed.
                if (t == itExpression)
                    shiftEntries(item, true, true);
                else
                    relayout = true;
            }
        } else if (t == itChordFrame) {
            // A frame held by a measure or column is saved through its holder, a free one by
            // itself.
            if (item.GetMeasure() || dynamic_cast<TQVColumn*>(item.Owner()))
                SaveHolder(frame, &item);
            else
                frame.SaveItem(&item);
            if (!reattach(item, RoundI(l * 800.0 / std::max(1, FZoom)))) {
                addOffsets(item, ex, ey);
                shiftEntries(item, true, true);
                // The chord symbols standing on the frame are shifted in place here; after a
                // re-attachment the new layout places everything instead.
                shiftFrameChords(item);
            }
        } else if (t == itHarmonicHead) {
            // The steps follow the staff space of the mark's own staff (of
            // the note it is attached to when it has no row).
            int space = staffSpace(item);
            // A mark without a usable row borrows the staff space of its owner. If that is missing
            // too, space stays 0 and the pitch is left alone, which also avoids a division by
            // zero.
            if (space <= 0)
                if (const auto* owner = dynamic_cast<const TQVItem*>(item.Owner()))
                    space = staffSpace(*owner);
            const uint8_t old = item.Data().U8(MarkRec::Value);
            // The value byte packs octave and step like a note's pitch, and a drag changes it by
            // the same rule of two steps per staff space with the same limits.
            const int i = (old >> 4) * 7 + std::min(old & 15, 6);
            int moved = i;
            if (space > 0) moved = i - RoundI(2.0 * dy / space);
            moved = std::clamp(moved, 6, 57);
            if (moved != i) {
                SaveHolder(frame, &item);
                int octave = moved / 7, step = moved % 7;
                ClampNotePitch(octave, step);
                item.Data().SetU8(MarkRec::Value, static_cast<uint8_t>(octave * 16 + step));
            }
            relayout = true;
        } else if (IsGroupJ(t)) {
            SaveHolder(frame, &item);
            if (!reattach(item, ey)) {
                addOffsets(item, ex, ey);
                TQVCalcItem* entry = item.FirstLayoutItem ? item.FirstLayoutItem : layoutOf(item);
                if (!entry) {
                    relayout = true;
                } else if (t == itVolta || AnchorXOf(entry->Anchor) == AnchorX::TickToEndTick) {
                    const TQVCalcSystem* system = entry->System;
                    if (!system && entry->Column()) system = entry->Column()->System;
                    const double s = system && system->SystemScale > 0 ? system->SystemScale : 100;
                    const int sx = RoundI(ex * s / 100), sy = RoundI(ey * s / 100);
                    for (int n = 0; entry && n < 10001; ++n, entry = entry->Prev) {
                        entry->Rect.Left += sx;
                        entry->Rect2.Left += sx;
                        entry->Rect.Top += sy;
                        entry->Rect2.Top += sy;
                        if (t != itVolta) {
                            entry->Rect.Bottom += sy;
                            entry->Rect2.Bottom += sy;
                        }
                        entry->DragState &= 0xF0;
                    }
                } else {
                    shiftEntries(item, true, true);
                }
            }
            // The two flags are set whether the mark was re-attached or only shifted; the finish
            // step decides whether velocities or effects are calculated again.
            if (t == 110 || t == 117) dynamics = true;
            if (OneOf(t, {111, 113, 114, 115, 116, 141, 162})) effects = true;
        } else if (OneOf(t, {itOleObject, itImage, itRectangle, itEllipse, itPolyline, itCurve, itText})) {
            SaveHolder(frame, &item);
            int x = 0, y = 0;
            if (!GetObjectXY(item, eff, x, y)) continue;
            x += fx, y += fy;
            // The page comes before the position is stored, because changing it turns y into a
            // height on the new page.
            changePage(item, y, {});
            SetObjectXY(item, edit, x, y);
            // The stored x still changes for such a text, but its layout boxes move down or up
            // only.
            const bool verticalOnly = t == itText && (item.Data().U8(TextRec::DrawFlags) >> 4) != 0;
            shiftEntries(item, !verticalOnly, true);
        } else if (t == itLine) {
            auto* line = dynamic_cast<TQVLine*>(&item);
            if (!line) continue;
            SaveHolder(frame, &item);
            int x1 = line->GetX1(eff) + fx, y1 = line->GetY1(eff) + fy;
            int x2 = line->GetX2(eff) + fx, y2 = line->GetY2(eff) + fy;
            // The first point decides about the page and the second follows it, so a line that
            // crosses the page's edge is not torn apart.
            changePage(item, y1, {&y2});
            line->SetX1(edit, ClampI16(x1));
            line->SetY1(edit, ClampI16(y1));
            line->SetX2(edit, ClampI16(x2));
            line->SetY2(edit, ClampI16(y2));
            shiftEntries(item, true, true);
        } else if (t == itPageMark) {
            movePageMark(item);
        } else if (t == itArc || t == itPie || t == itArcChord) {
            SaveHolder(frame, &item);
            int x = 0, y = 0;
            if (!GetObjectXY(item, eff, x, y)) continue;
            TQVRecord& r = item.Data();
            // The start and end points are stored as positions of their own, not relative to the
            // box, so they take the same distance and the same change of page as y.
            int sx = r.I16(ArcRec::StartX) + fx, sy = r.I16(ArcRec::StartY) + fy;
            int ex2 = r.I16(ArcRec::EndX) + fx, ey2 = r.I16(ArcRec::EndY) + fy;
            x += fx, y += fy;
            changePage(item, y, {&sy, &ey2});
            SetObjectXY(item, eff, x, y);
            r.SetI16(ArcRec::StartX, ClampI16(sx));
            r.SetI16(ArcRec::StartY, ClampI16(sy));
            r.SetI16(ArcRec::EndX, ClampI16(ex2));
            r.SetI16(ArcRec::EndY, ClampI16(ey2));
            shiftEntries(item, true, true);
        }
        // Any other type (and stems, beams, measure widths) stays.
    }
}

} // namespace qv
