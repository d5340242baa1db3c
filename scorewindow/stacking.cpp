// Bring to front and Send to back: the drawing order of the selected objects
// (their place in their item list and their behind-the-music bit), and the
// selected embedded object.
#include "model/graphics.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/oleobject.h"
#include "model/part.h"
#include "model/score.h"
#include "model/text.h"
#include "scorewindow/window.h"

#include <algorithm>

namespace qv {

namespace {

// Texts of lyric kind (not syllables), embedded objects and drawings.
bool IsGraphicKind(uint8_t type) {
    // The closing test takes in each type code from itText to itCurve, so a type numbered between
    // those two counts as a graphic without being named here.
    return type == itExpression || type == itPartName || type == itOleObject || (type >= itText && type <= itCurve);
}

// Used by BringSelectionToFront alone, where these marks take their new place by start tick
// instead of going straight to the end of the list.
bool IsSpanMark(uint8_t type) {
    return (type >= 110 && type <= 114) || (type >= 116 && type <= 118) || (type >= 120 && type <= 125) ||
           type == 130 || (type >= 141 && type <= 143) || type == 162 || type == 169 || type == 170 ||
           type == 172 || type == 173;
}

// The byte whose bit 0 draws a page object behind the music; 0 for none.
size_t BehindFlagOffset(uint8_t type) {
    // Offset 0 doubles as the answer for "no such byte", so a flag stored in the first byte of a
    // record could not be reached through this function.
    switch (type) {
    case itOleObject: return OleRec::DrawFlags;
    case itText: return TextRec::DrawFlags;
    case itImage: return ImageRec::DrawFlags;
    // For a line the bit shares the Caps byte, so the other bits of that byte have to survive a
    // change.
    case itLine: return LineRec::Caps;
    case itRectangle: case itEllipse: return RectRec::DrawFlags;
    case itArc: case itPie: case itArcChord: return ArcRec::DrawFlags;
    case itPolyline: case itCurve: return PolylineRec::DrawFlags;
    case itPageMark: return PageMarkRec::MarkFlags;
    default: return 0;
    }
}

// Sets or clears the bit; true when it changed.
bool SetBehind(TQVItem& item, bool behind) {
    const size_t offset = BehindFlagOffset(item.ItemType());
    if (offset == 0) return false;
    const uint8_t old = item.Data().U8(offset);
    // Touches bit 0 and keeps the rest: 0x06 sent behind becomes 0x07, and 0x07 brought forward
    // becomes 0x06. Asking for the state the byte already has gives the same value, so the result
    // is false and the callers see no change.
    const uint8_t value = behind ? old | 1 : old & ~1;
    item.Data().SetU8(offset, value);
    return value != old;
}

// The list of page objects of the view style: the score's, the cursor
// piece's or the cursor part's.
struct TPageObjects {
    // Score is set for all three kinds of list and doubles as the mark of validity. Part is looked
    // at first, then Piece, and with both null the score's own list is meant. The pointers are
    // borrowed, so the struct must not outlive the score.
    TQVScore* Score = nullptr;
    TQVPiece* Piece = nullptr;
    TQVPart* Part = nullptr;
    // Has to be true before the other methods are called, because with Score, Piece and Part all
    // null they would go through a null pointer.
    bool Valid() const { return Score != nullptr; }
    int Count() const {
        return Part ? Part->GetItemCount() : Piece ? Piece->GetItemCount() : Score->GetItemCount();
    }
    TQVItem* Get(int i) const { return Part ? Part->GetItem(i) : Piece ? Piece->GetItem(i) : Score->GetItem(i); }
    int IndexOf(const TQVItem* item) const {
        return Part ? Part->IndexOfItem(item) : Piece ? Piece->IndexOfItem(item) : Score->IndexOfItem(item);
    }
    void Move(int from, int to) const {
        if (Part) Part->MoveItem(from, to);
        else if (Piece) Piece->MoveItem(from, to);
        else Score->MoveItem(from, to);
    }
};

// Picks one list by view style. A piece or part index that finds nothing gives an invalid list,
// not the score's list, so the callers must ask Valid() before they look an object up.
TPageObjects PageObjectsOf(TQVScore& score, int pieceIndex, int partIndex) {
    TPageObjects list;
    const TQVViewStyle vs = score.ViewStyle();
    if (vs == TQVViewStyle::vsComposition) {
        list.Score = &score;
        return list;
    }
    TQVPiece* piece = score.GetPiece(pieceIndex);
    if (!piece) return list;
    if (vs == TQVViewStyle::vsPiece) {
        list.Score = &score;
        list.Piece = piece;
        return list;
    }
    // Reached for the styles other than composition and piece; here the part's list is used, and
    // Piece stays null.
    if (TQVPart* part = piece->GetPart(partIndex)) {
        list.Score = &score;
        list.Part = part;
    }
    return list;
}

int PageNumber(const TQVItem* item) { return GetItemPage(item); }

} // namespace

// Works in two passes: first the selected items that measures own, then the selected page objects.
// An item that moves is dropped from the selection, while one already in its place stays selected.
// The score is laid out again once at the end, and only if a place or a bit changed.
void TQVWindow::SendSelectionToBack() {
    TQVScore* score = Score();
    if (!score || score->IsProtected()) return;
    bool changed = false;
    for (auto& record : FSelPieces) {
        if (!record) continue;
        for (int m = 0; m < record->MeasureCount(); ++m) {
            std::vector<TQVCalcItem*>* list = record->MeasureList(m);
            if (!list) continue;
            // Runs from the last entry down, because the body erases entry i; the entries still to
            // be visited have lower indices and do not shift.
            for (int i = static_cast<int>(list->size()) - 1; i >= 0; --i) {
                TQVItem* item = (*list)[static_cast<size_t>(i)]->Item;
                // Items whose direct owner is not a measure are left alone, as there is no measure
                // list to reorder them in.
                auto* measure = item ? dynamic_cast<TQVMeasure*>(item->Owner()) : nullptr;
                if (!measure || !IsGraphicKind(item->ItemType())) continue;
                const int from = measure->IndexOfItem(item);
                if (from < 0) continue;
                // Finds the first graphic of the measure, so notes and other items listed before
                // it keep their places. With two notes, a text and a line at indices 0 to 3,
                // sending the line back stops at index 2. If the item is itself the first graphic,
                // the search ends on it and nothing moves.
                int to = 0;
                while (to < from && !IsGraphicKind(measure->GetItem(to)->ItemType())) ++to;
                if (to == from) continue;
                measure->MoveItem(from, to);
                // The pointer is taken out before the erase, since the slot that holds it is gone
                // afterwards and ForgetSelEntry still needs the entry.
                TQVCalcItem* entry = (*list)[static_cast<size_t>(i)];
                list->erase(list->begin() + i);
                ForgetSelEntry(*entry);
                changed = true;
            }
        }
    }
    const TPageObjects objects = PageObjectsOf(*score, FCursorPiece, FCursorPart);
    for (int i = static_cast<int>(FSelObjects.size()) - 1; i >= 0; --i) {
        TQVItem* item = FSelObjects[static_cast<size_t>(i)]->Item;
        if (!item || BehindFlagOffset(item->ItemType()) == 0) continue;
        // An object that is not in the list of the current view gets -1. It keeps its place, but
        // its bit is still set below.
        const int from = objects.Valid() ? objects.IndexOf(item) : -1;
        if (from >= 0) {
            const int k = PageNumber(item) & 0xFF;
            // Looks backwards for the nearest object on a lower page and takes the place right
            // after it, so the object stays within its page's run. With pages 0, 0, 1, 1, 1 and
            // the object at index 4, the search stops at index 1 and the target is 2. Without a
            // lower page the target is 0.
            int to = 0;
            for (int j = from - 1; j >= 0; --j)
                if (PageNumber(objects.Get(j)) < k) {
                    to = j + 1;
                    break;
                }
            if (to != from) {
                objects.Move(from, to);
                TQVCalcItem* entry = FSelObjects[static_cast<size_t>(i)];
                FSelObjects.erase(FSelObjects.begin() + i);
                ForgetSelEntry(*entry);
                changed = true;
            }
        }
        // Runs whether or not the object moved: one that is already first on its page can still go
        // behind the music, and it then stays selected.
        if (SetBehind(*item, true)) changed = true;
    }
    if (!changed) return;
    score->Relayout(0, -1, -1);
    InvalidateView();
    score->Changed();
}

// Takes the same two passes as SendSelectionToBack and clears the bit. It accepts more: span marks
// in measures, and page objects of graphic kind that have no flag byte, which can move although
// SetBehind does nothing for them.
void TQVWindow::BringSelectionToFront() {
    TQVScore* score = Score();
    if (!score || score->IsProtected()) return;
    bool changed = false;
    for (auto& record : FSelPieces) {
        if (!record) continue;
        for (int m = 0; m < record->MeasureCount(); ++m) {
            std::vector<TQVCalcItem*>* list = record->MeasureList(m);
            if (!list) continue;
            for (int i = static_cast<int>(list->size()) - 1; i >= 0; --i) {
                TQVItem* item = (*list)[static_cast<size_t>(i)]->Item;
                auto* measure = item ? dynamic_cast<TQVMeasure*>(item->Owner()) : nullptr;
                if (!measure) continue;
                const uint8_t type = item->ItemType();
                const int from = measure->IndexOfItem(item);
                const int last = measure->GetItemCount() - 1;
                if (from < 0) continue;
                // Starting from the present place means that a type which is neither a graphic nor
                // a span mark falls through to the test below and is skipped.
                int to = from;
                if (IsGraphicKind(type)) {
                    to = last;
                } else if (IsSpanMark(type)) {
                    const int tick = MeasureItem::StartOf(item);
                    to = last;
                    // Looks at later span marks only and passes those with the same or a lower
                    // start tick. For a mark at tick 10 followed by marks at ticks 10 and 20, the
                    // search stops at the second of them.
                    for (int j = from + 1; j <= last; ++j) {
                        const TQVItem* other = measure->GetItem(j);
                        if (IsSpanMark(other->ItemType()) && MeasureItem::StartOf(other) > tick) {
                            to = j;
                            break;
                        }
                    }
                }
                if (to == from) continue;
                measure->MoveItem(from, to);
                TQVCalcItem* entry = (*list)[static_cast<size_t>(i)];
                list->erase(list->begin() + i);
                ForgetSelEntry(*entry);
                changed = true;
            }
        }
    }
    const TPageObjects objects = PageObjectsOf(*score, FCursorPiece, FCursorPart);
    for (int i = static_cast<int>(FSelObjects.size()) - 1; i >= 0; --i) {
        TQVItem* item = FSelObjects[static_cast<size_t>(i)]->Item;
        if (!item) continue;
        const uint8_t type = item->ItemType();
        // Page marks are let in by name beside the graphic kinds; other types keep both their
        // place and their bit.
        if (!IsGraphicKind(type) && type != itPageMark) continue;
        const int from = objects.Valid() ? objects.IndexOf(item) : -1;
        if (from >= 0) {
            const int k = PageNumber(item) & 0xFF;
            int to = objects.Count() - 1;
            for (int j = from + 1; j < objects.Count(); ++j)
                if (PageNumber(objects.Get(j)) > k) {
                    to = j;
                    break;
                }
            if (to != from) {
                objects.Move(from, to);
                TQVCalcItem* entry = FSelObjects[static_cast<size_t>(i)];
                FSelObjects.erase(FSelObjects.begin() + i);
                ForgetSelEntry(*entry);
                changed = true;
            }
        }
        if (SetBehind(*item, false)) changed = true;
    }
    if (!changed) return;
    score->Relayout(0, -1, -1);
    InvalidateView();
    score->Changed();
}

// Page objects are searched before measure items and the first match wins, so with several
// embedded objects selected the rest are ignored. Returns null when none is selected.
TQVOleObject* TQVWindow::GetSelectedOleObject() const {
    for (TQVCalcItem* c : FSelObjects)
        if (c && c->Item && c->Item->ItemType() == itOleObject) return static_cast<TQVOleObject*>(c->Item);
    for (const auto& record : FSelPieces) {
        if (!record) continue;
        for (int m = 0; m < record->MeasureCount(); ++m)
            if (const std::vector<TQVCalcItem*>* list = std::as_const(*record).MeasureList(m))
                for (TQVCalcItem* c : *list)
                    if (c && c->Item && c->Item->ItemType() == itOleObject)
                        return static_cast<TQVOleObject*>(c->Item);
    }
    return nullptr;
}

// Opening runs an object's server, which this system does not have: the
// object is found and left as it is.
void TQVWindow::OpenSelectedOleObject() { GetSelectedOleObject(); }

} // namespace qv
