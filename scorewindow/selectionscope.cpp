// Selections by scope (the Select symbols commands), the page objects, and
// the selection a cursor move with Shift grows or cuts back in time.
#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <vector>

namespace qv {

namespace {

// Selects laid-out entries in three ways: by a numbered scope, as the objects of one or all pages,
// or by growing or cutting a time range as the cursor moves. The first two clear the old selection
// and then filter entries; the third keeps it, works out its extent with PositionOf and changes
// only the stretch up to the cursor. All of them read the window's cursor fields, so the cursor
// must already stand at its new place when ExtendSelection runs, with the old place passed in.
size_t ItemCountOf(const TQVColumnLayout& column) {
    // The smaller of the stored count and the vector's size is the bound: a count of 5 over 3
    // entries gives 3.
    return std::min<size_t>(column.ItemCount, column.Items.size());
}
size_t ItemCountOf(const TQVCalcPage& page) {
    return std::min<size_t>(page.ItemCount, page.Items.size());
}

// Gives -1 outside a measure or in a measure without a part, which matches no cursor part of 0 or
// more.
int PartIndexOf(const TQVItem& item) {
    const TQVMeasure* measure = item.GetMeasure();
    return measure && measure->Part() ? measure->Part()->PartIndex() : -1;
}

// The staff of an item: from its staff-and-voice byte inside a measure.
int StaffIndexOf(const TQVItem& item) {
    if (const TQVMeasure* measure = item.GetMeasure())
        return MeasureItem::AddressOf(*measure, &item).StaffIndex;
    return item.VoiceRef.StaffIndex;
}

// The voice index within its staff; -1 for an item without a voice byte.
int VoiceIndexOf(const TQVItem& item) {
    const int code = MeasureItem::VoiceCodeOf(&item);
    // The code is staff * 16 + voice, so the low four bits are the voice: 35 is staff 2, voice 3.
    return code < 0 ? -1 : code & 15;
}

bool InList(uint8_t t, std::initializer_list<int> types) {
    return std::find(types.begin(), types.end(), t) != types.end();
}

// --- selection by scope ---

// What no Select command selects: accolades, time signatures, measure
// numbers, the generated column entries and the opening clef of the piece.
bool NeverSelected(const TQVCalcItem& c) {
    if (c.Kind == CalcKind::BarLine || c.Kind == CalcKind::SystemBreakSign ||
        c.Kind == CalcKind::PageBreakSign || c.Kind == CalcKind::MeasureHandle)
        return true;
    // An entry without an item is not refused here; each scope decides about it.
    if (!c.Item) return false;
    const uint8_t t = c.Item->ItemType();
    if (t == itAccolade || t == itTimeSignature || t == itMeasureNumber) return true;
    if (t == itClef) {
        const TQVMeasure* measure = c.Item->GetMeasure();
        // Only a clef at tick 0 of measure 0 is refused; a later clef in the same measure can be
        // selected.
        return measure && measure->Index() == 0 && MeasureItem::StartOf(c.Item) == 0;
    }
    return false;
}

bool StaffScopeType(uint8_t t) {
    return InList(t, {2,   20,  21,  33,  34,  35,  40,  41,  43,  85,  110, 111, 112,
                      113, 114, 120, 122, 123, 124, 141, 142, 143, 162, 169, 173});
}

bool VoiceScopeType(uint8_t t) {
    return InList(t, {20, 21, 31, 40, 41, 46, 85, 131, 132, 135, 141, 142, 143, 149});
}

// The filters of scopes 0 to 4, 6 and 7 over one entry.
bool KeptByScope(const TQVWindow& w, int scope, const TQVCalcItem& c) {
    // Without an item there is no part, staff or voice to compare, so scopes 2, 3, 4 and 6 refuse
    // the entry.
    if (!c.Item) return scope <= 1 || scope == 7;
    const TQVItem& item = *c.Item;
    const uint8_t t = item.ItemType();
    switch (scope) {
    case 0:
    case 1:
        return true;
    case 6:
        // One comparison tests staff and voice together: cursor staff 1 and voice 2 give 18.
        return t == itNote && PartIndexOf(item) == w.FCursorPart &&
               MeasureItem::VoiceCodeOf(&item) == w.FCursorStaff * 16 + w.FCursorVoice;
    case 7:
        return t == itLyric;
    default:
        break;
    }
    // Scopes 2 to 4 narrow step by step: the cursor's part, then its staff, then its voice.
    if (PartIndexOf(item) != w.FCursorPart) return false;
    if (scope == 2) return true;
    // A chord symbol skips the staff test and must match the cursor's voice, even in scope 3.
    if (t == itChordSymbol) {
        if (VoiceIndexOf(item) != w.FCursorVoice) return false;
    } else if (!StaffScopeType(t) || StaffIndexOf(item) != w.FCursorStaff) {
        return false;
    }
    if (scope == 3) return true;
    // The type must be in the voice list too: type 33 on the cursor's staff is kept by scope 3 but
    // not by scope 4.
    return VoiceScopeType(t) && VoiceIndexOf(item) == w.FCursorVoice;
}

// --- extending the selection ---

// A time position (measure column, tick) with the part, staff and voice of
// the item there (-1 where the item has none).
struct TItemPos {
    int Column = 0, Tick = 0;
    int Part = -1, Staff = -1, Voice = -1;
};

// The column decides first and the tick only within one column, so 2/960 is before 3/0. Equal
// positions are not before each other.
bool Before(int c1, int t1, int c2, int t2) {
    return c1 < c2 || (c1 == c2 && t1 < t2);
}

const TQVItem* OwnerItem(const TQVItem& item) {
    return dynamic_cast<const TQVItem*>(item.Owner());
}

// A mark on a note or rest stands at its note's tick, a grace note at its
// group's.
int TickOf(const TQVItem& item) {
    // The climb can take two steps: a mark on a grace note goes to its note, and from there to the
    // start of the grace group. A note owned by another note keeps its own start.
    const TQVItem* owner = OwnerItem(item);
    if (owner && (MeasureItem::IsNote(owner) || owner->ItemType() == itRest) && !MeasureItem::IsNote(&item))
        return TickOf(*owner);
    if (owner && owner->ItemType() == itGraceGroup) return MeasureItem::StartOf(owner);
    return MeasureItem::StartOf(&item);
}

bool IsPositionedMark(uint8_t t) {
    return (t >= 110 && t <= 125) || InList(t, {40,  41,  46,  85,  130, 131, 132, 133, 135, 141,
                                                142, 143, 149, 160, 162, 169, 170, 172, 173, 175});
}

bool IsColumnLevelType(uint8_t t) {
    return (t >= 153 && t <= 159) || InList(t, {4, 7, 28, 42, 150, 151, 171});
}

// The position of a score item by its type; false for a type without one.
bool PositionOf(const TQVItem& item, TItemPos& pos) {
    // Fields that do not apply are left as the caller passed them, so the caller must hand in a
    // fresh TItemPos for -1 to mean none.
    const uint8_t t = item.ItemType();
    // These types get a column and a tick but no part, so PassesScope refuses them in scopes 2 to
    // 4.
    if (IsColumnLevelType(t)) {
        if (const auto* column = dynamic_cast<const TQVColumn*>(item.Owner()))
            pos.Column = column->ColumnIndex();
        else if (const TQVMeasure* measure = item.GetMeasure())
            pos.Column = measure->Index();
        else
            return false;
        pos.Tick = MeasureItem::StartOf(&item);
        return true;
    }
    const TQVMeasure* measure = item.GetMeasure();
    if (!measure) return false;
    const bool voiced = MeasureItem::IsNote(&item) || t == itRest;
    const bool staffed = t == itClef || t == itChordSymbol || IsLyricType(t) || t == itChordFrame;
    if (!voiced && !staffed && !IsPositionedMark(t)) return false;
    pos.Column = measure->Index();
    pos.Tick = TickOf(item);
    // A positioned mark gets its part but neither staff nor voice, so it passes scope 2 and fails
    // scopes 3 and 4.
    pos.Part = PartIndexOf(item);
    if (voiced || staffed) pos.Staff = StaffIndexOf(item);
    if (voiced) pos.Voice = VoiceIndexOf(item);
    return true;
}

bool PassesScope(const TQVWindow& w, int scope, const TItemPos& p) {
    if (scope < 2 || scope > 4) return true;
    if (p.Part < 0 || p.Part != w.FCursorPart) return false;
    if (scope >= 3 && (p.Staff < 0 || p.Staff != w.FCursorStaff)) return false;
    if (scope == 4 && (p.Voice < 0 || p.Voice != w.FCursorVoice)) return false;
    return true;
}

struct TRange {
    int FromColumn, FromTick, ToColumn, ToTick;
    bool Holds(int c, int t) const {
        // Both ends belong to the range. The one-column case must come first, since the next test
        // would check only the lower tick. The range 2/480 to 4/0 holds 2/960, all of column 3 and
        // 4/0, but not 4/240.
        if (FromColumn == ToColumn) return c == FromColumn && t >= FromTick && t <= ToTick;
        if (c == FromColumn) return t >= FromTick;
        if (c == ToColumn) return t <= ToTick;
        return c > FromColumn && c < ToColumn;
    }
};

// What keyboard extension adds: items of a voice, and the span marks that
// are tested without part, staff or voice.
bool ExtendsWithVoice(uint8_t t) {
    return IsNoteType(t) || t == itRest || t == itChordSymbol || t == itLyric || t == itExpression ||
           t == itChordFrame || t == itBend || InList(t, {40, 41, 46, 85, 131, 132, 135, 141, 142, 143, 149});
}

bool ExtendsAsSpan(uint8_t t) {
    return (t >= 110 && t <= 125 && t != itBend) ||
           InList(t, {42, 130, 133, 160, 162, 169, 170, 172, 173, 175});
}

} // namespace

void TQVWindow::SelectByScope(int scope) {
    TQVScore* score = Score();
    if (!score) return;
    // This runs before the part and piece are checked, so the call is made even when nothing can
    // be selected afterwards.
    ClearSelection(false);
    TQVPiece* piece = GetCurrentPiece();
    if (!GetCurrentPart() || !piece) return;
    auto take = [&](TQVCalcItem* c) {
        try {
            SelectLayoutItem(c, true);
        } catch (const std::exception&) {
            // One entry that cannot be selected does not end the walk.
        }
    };
    // Also refuses an entry without an item, which is why the system walk below can read c->Item
    // unchecked.
    auto inCursorPart = [&](const TQVCalcItem& c) { return c.Item && PartIndexOf(*c.Item) == FCursorPart; };

    if (scope == 5) {
        TQVColumnLayout* column = piece->GetColumnLayout(FCursorMeasure);
        if (!column) return;
        for (size_t j = 0; j < ItemCountOf(*column); ++j) {
            TQVCalcItem* c = column->Items[j].get();
            if (!NeverSelected(*c) && inCursorPart(*c)) take(c);
        }
        return;
    }
    if (scope == 8 || scope == 9) {
        const TQVColumnLayout* cursorColumn = piece->GetColumnLayout(FCursorMeasure);
        const TQVCalcSystem* system = cursorColumn ? cursorColumn->System : nullptr;
        // A cursor column that is not laid out in a system of this piece ends the command with
        // nothing selected.
        if (!system || system->Piece != piece) return;
        for (TQVColumnLayout* column : system->Columns) {
            if (!column) continue;
            for (size_t j = 0; j < ItemCountOf(*column); ++j) {
                TQVCalcItem* c = column->Items[j].get();
                if (NeverSelected(*c) || !inCursorPart(*c)) continue;
                const uint8_t t = c->Item->ItemType();
                // Scope 8 takes the notes and scope 9 the lyrics of the cursor's part, within the
                // cursor's system.
                if (scope == 8 ? t == itNote : t == itLyric) take(c);
            }
        }
        return;
    }
    const int pages = LaidOutPageCount(*score);
    for (int i = 0; i < pages; ++i) {
        const TQVCalcPage* page = LaidOutPage(*score, i);
        if (!page) continue;
        const size_t systems = std::min<size_t>(page->SystemCount, page->Systems.size());
        for (size_t s = 0; s < systems; ++s) {
            const TQVCalcSystem& system = *page->Systems[s];
            // Only scope 1 is held to the current piece; the other scopes that get here walk the
            // systems of every laid-out page.
            if (scope == 1 && system.Piece != piece) continue;
            for (TQVColumnLayout* column : system.Columns) {
                if (!column) continue;
                for (size_t j = 0; j < ItemCountOf(*column); ++j) {
                    TQVCalcItem* c = column->Items[j].get();
                    if (!NeverSelected(*c) && KeptByScope(*this, scope, *c)) take(c);
                }
            }
        }
    }
}

void TQVWindow::SelectAllObjects(bool allPages) {
    TQVScore* score = Score();
    if (!score) return;
    ClearSelection(false);
    const int pages = LaidOutPageCount(*score);
    // For a single page the loop runs at most once: cursor page 2 of 5 visits page 2, and cursor
    // page 7 of 5 visits none. A cursor page of -1 enters once and is skipped by the test below.
    for (int i = allPages ? 0 : FCursorPage; i < (allPages ? pages : std::min(FCursorPage + 1, pages)); ++i) {
        if (i < 0) continue;
        const TQVCalcPage* page = LaidOutPage(*score, i);
        if (!page) continue;
        for (size_t j = 0; j < ItemCountOf(*page); ++j) {
            TQVCalcItem* c = page->Items[j].get();
            if (c->Kind == CalcKind::Element && c->Item) SelectLayoutItem(c, true);
        }
    }
}

// Direction 0 is a move back, any other value a move forward. The selected extent and the old
// cursor place form one time range; a cursor beyond its end in the direction of the move grows it,
// and a cursor inside cuts it.
void TQVWindow::ExtendSelection(int direction, int oldMeasure, int oldTick) {
    TQVScore* score = Score();
    TQVPiece* piece = GetCurrentPiece();
    if (!score || !piece) return;
    const int scope = score->SelectionScope;
    // Measure columns of another piece do not compare with this one's.
    TQVSelPiece* record = FindSelPiece(piece);

    // The extent starts as the old cursor place alone, so with nothing selected the range grows
    // from there.
    int minColumn = oldMeasure, minTick = oldTick, maxColumn = oldMeasure, maxTick = oldTick;
    if (record)
        for (int m = 0; m < record->MeasureCount(); ++m)
            if (const std::vector<TQVCalcItem*>* list = record->MeasureList(m))
                for (const TQVCalcItem* c : *list) {
                    TItemPos p;
                    // Selected entries outside the score's scope do not stretch the extent, and
                    // are not cut later either.
                    if (!c->Item || !PositionOf(*c->Item, p) || !PassesScope(*this, scope, p)) continue;
                    if (Before(p.Column, p.Tick, minColumn, minTick)) minColumn = p.Column, minTick = p.Tick;
                    if (Before(maxColumn, maxTick, p.Column, p.Tick)) maxColumn = p.Column, maxTick = p.Tick;
                }

    bool changed = false;
    auto selectRange = [&](const TRange& range) {
        for (int m = range.FromColumn; m <= range.ToColumn; ++m) {
            TQVColumnLayout* column = piece->GetColumnLayout(m);
            if (!column || !column->System) continue;
            for (size_t j = 0; j < ItemCountOf(*column); ++j) {
                TQVCalcItem* c = column->Items[j].get();
                if (c->Kind != CalcKind::Element || !c->Item) continue;
                // An item laid out in several pieces is tested at its last
                // one (the head of its chain; an item without a chain has
                // its main layout item alone).
                const TQVItem& item = *c->Item;
                const TQVCalcItem* last = item.FirstLayoutItem ? item.FirstLayoutItem : item.LayoutItem;
                if (last && last != c) continue;
                const uint8_t t = c->Item->ItemType();
                const bool span = ExtendsAsSpan(t);
                if (!span && !ExtendsWithVoice(t)) continue;
                TItemPos p;
                if (!PositionOf(*c->Item, p)) continue;
                // With all three at -1 PassesScope refuses the mark in scopes 2 to 4, so a move
                // adds spans only in the other scopes.
                if (span) p.Part = p.Staff = p.Voice = -1;
                if (!PassesScope(*this, scope, p) || !range.Holds(p.Column, p.Tick)) continue;
                SelectLayoutItem(c, true);
                changed = true;
            }
        }
    };
    auto deselectRange = [&](const TRange& range) {
        // Without a record this piece has no selected entries to cut.
        if (!record) return;
        for (int m = 0; m < record->MeasureCount(); ++m) {
            std::vector<TQVCalcItem*>* list = record->MeasureList(m);
            if (!list) continue;
            // Walking from the back keeps the indexes still to be visited valid after an erase.
            for (size_t i = list->size(); i-- > 0;) {
                TQVCalcItem* c = (*list)[i];
                TItemPos p;
                if (!c->Item || !PositionOf(*c->Item, p) || !PassesScope(*this, scope, p) ||
                    !range.Holds(p.Column, p.Tick))
                    continue;
                list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
                // The count follows the entries (once the entry is gone).
                ForgetSelEntry(*c);
                // The last selected entry must not stay remembered once it has left the selection.
                if (FLastSelected == c) FLastSelected = nullptr;
                changed = true;
            }
        }
    };

    const int column = FCursorMeasure, tick = FCursorTick;
    if (direction == 0) {
        // A cursor exactly on the near end changes nothing.
        if (!(column == minColumn && tick == minTick)) {
            // With 2/0 to 4/0 selected, moving back to 1/0 selects 1/0 to 2/0, while moving back
            // to 3/0 drops 3/0 to 4/0, the entries at the cursor included.
            if (Before(column, tick, minColumn, minTick))
                selectRange({column, tick, minColumn, minTick});
            else if (Before(column, tick, maxColumn, maxTick))
                deselectRange({column, tick, maxColumn, maxTick});
        }
    } else if (!(column == maxColumn && tick == maxTick)) {
        // The mirror case: with 2/0 to 4/0 selected, moving forward to 5/0 adds 4/0 to 5/0, and
        // moving forward to 3/0 drops 2/0 to 3/0.
        if (Before(maxColumn, maxTick, column, tick))
            selectRange({maxColumn, maxTick, column, tick});
        else if (Before(minColumn, minTick, column, tick))
            deselectRange({minColumn, minTick, column, tick});
    }
    if (changed) InvalidateView();
}

} // namespace qv
