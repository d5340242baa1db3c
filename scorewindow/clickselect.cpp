// Selection with the mouse: clicks, the rubber band and double clicks, and
// the hit tests they share.
//
// Hit tests compare client points with the rectangles of layout items placed
// on the page under the point (CalcItemClientRect). Entries of a column are
// scanned from the last drawn to the first, so that the topmost item wins.
#include "layout/layoutrecords.h"
#include "model/graphics.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/oleobject.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/text.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace qv {

namespace {

// Windows containment: left and top inclusive, right and bottom exclusive.
bool Holds(const TQVPixelRect& r, QPoint p) {
    // A rectangle without width or height holds no point, so such an entry cannot be hit this way.
    return p.x() >= r.Left && p.x() < r.Right && p.y() >= r.Top && p.y() < r.Bottom;
}

// The rectangles overlap; touching edges count.
bool Overlaps(const TQVPixelRect& a, const TQVPixelRect& b) {
    // Because equality counts, a rubber band of zero width or height still catches what it
    // crosses.
    return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

bool RowActive(const TQVCalcStaff* row) {
    // A null row counts as inactive, so callers may use the row once this has returned true.
    return row && (row->Flags & 1);
}

uint8_t TypeOf(const TQVCalcItem& c) {
    // Entries without a score item give 0, which lets callers compare types without testing Item
    // first.
    return c.Item ? c.Item->ItemType() : 0;
}

// A score item that lies in a measure whose staff row is not shown.
bool InInactiveRow(const TQVCalcItem& c) {
    return c.Item && c.Item->GetMeasure() && !RowActive(c.Row);
}

// The page-level items that are drawn: free objects with their score item.
bool IsDrawnObject(const TQVCalcItem* c) {
    return c && c->Kind == CalcKind::Element && c->Item;
}

// The background bit of a free object: drawn behind the music.
bool BehindMusic(const TQVItem& item) {
    const TQVRecord& d = item.Data();
    // The bit is bit 0 of a byte that differs by type; for a line it sits in the Caps byte. Types
    // not listed count as lying in front.
    switch (item.ItemType()) {
    case itText:
        return d.U8(TextRec::DrawFlags) & 1;
    case itImage:
        return d.U8(ImageRec::DrawFlags) & 1;
    case itLine:
        return d.U8(LineRec::Caps) & 1;
    case itRectangle:
    case itEllipse:
        return d.U8(RectRec::DrawFlags) & 1;
    case itArc:
    case itPie:
    case itArcChord:
        return d.U8(ArcRec::DrawFlags) & 1;
    case itPolyline:
    case itCurve:
        return d.U8(PolylineRec::DrawFlags) & 1;
    case itOleObject:
        return d.U8(OleRec::DrawFlags) & 1;
    case itPageMark:
        return d.U8(PageMarkRec::MarkFlags) & 1;
    default:
        return false;
    }
}

const TQVItem* OwnerItem(const TQVItem& item) {
    // The owner need not be a score item; the cast then gives null, and callers have to expect
    // that.
    return dynamic_cast<const TQVItem*>(item.Owner());
}

bool IsGraceNote(const TQVItem& item) {
    const TQVItem* owner = OwnerItem(item);
    return MeasureItem::IsNote(&item) && owner && owner->ItemType() == itGraceGroup;
}

// The tick of an item: a mark hanging on a note takes the note's, a grace
// note its group's.
int TickOf(const TQVItem& item) {
    const TQVItem* owner = OwnerItem(item);
    // The call goes up to the owner, so a mark on a grace note ends at the start of the grace
    // group, not at a tick of the note itself.
    if (owner && IsMarkType(item.ItemType()) && (MeasureItem::IsNote(owner) || owner->ItemType() == itRest))
        return TickOf(*owner);
    // IsGraceNote has already proved that the owner exists.
    if (IsGraceNote(item)) return MeasureItem::StartOf(owner);
    return MeasureItem::StartOf(&item);
}

// The part, voice and staff of an item: from its staff-and-voice byte when
// it lies in a measure.
TQVVoiceRef KeyOf(const TQVItem& item) {
    if (const TQVMeasure* measure = item.GetMeasure()) return MeasureItem::AddressOf(*measure, &item);
    return item.VoiceRef;
}

const TQVPart* MeasurePart(const TQVItem& item) {
    // Items outside a measure give null. Two of them would compare equal, so test for null where
    // that matters.
    const TQVMeasure* measure = item.GetMeasure();
    return measure ? measure->Part() : nullptr;
}

uint8_t ViewFlagsOf(const TQVItem& item, TQVViewStyle vs) {
    // The flags depend on the view style. Types other than marks and lyrics report 0 and so never
    // count as hidden.
    if (const auto* mark = dynamic_cast<const TQVMark*>(&item)) return mark->GetViewFlags(vs);
    if (const auto* lyric = dynamic_cast<const TQVLyric*>(&item)) return lyric->GetViewFlags(vs);
    return 0;
}

// The marks that belong to a voice's range of notes.
bool IsVoiceMarkType(uint8_t t) {
    switch (t) {
    case 40:
    case 41:
    case 42:
    case 46:
    case 85:
    case 120:
    case 121:
    case 125:
    case 130:
    case 131:
    case 132:
    case 133:
    case 135:
    case 141:
    case 142:
    case 143:
    case 149:
    case 162:
    case 169:
    case 170:
    case 172:
    case 173:
    case 175:
        return true;
    default:
        return t >= 110 && t <= 118;
    }
}

// A stem is hit alone, or as the first or the last stem of its beam group.
bool StemHittable(const TQVCalcItem& stem) {
    const TQVColumnLayout* column = stem.Column();
    if (!column) return true;
    // The stored count and the vector may differ in length; the smaller one keeps the index in
    // range.
    const size_t n = std::min<size_t>(column->ItemCount, column->Items.size());
    for (size_t i = 0; i < n; ++i) {
        const TQVCalcItem* c = column->Items[i].get();
        if (c->Kind != CalcKind::Beam || c->Members.empty()) continue;
        if (std::find(c->Members.begin(), c->Members.end(), &stem) == c->Members.end()) continue;
        // In a beam of four stems the first and the fourth can be hit, the two between them
        // cannot.
        return c->Members.front() == &stem || c->Members.back() == &stem;
    }
    return true;
}

// The point lies within limit pixels of the straight line through the two
// ends; a segment of no length is always hit.
bool NearLine(int x1, int y1, int x2, int y2, QPoint p, double limit) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) return true;
    // The cross product divided by the length is the distance to the endless line through both
    // ends: from (0,0) to (10,0) the point (5,3) gives 30 / 10 = 3. Nothing here stops at the
    // ends, so where that matters the caller tests the entry's rectangle as well.
    const double cross = static_cast<double>(p.x()) * dy + static_cast<double>(x2) * y1 -
                         static_cast<double>(p.y()) * dx - static_cast<double>(x1) * y2;
    return std::fabs(cross) / length < limit;
}

template <class F> void ForEachColumn(const TQVCalcPage& page, F&& f) {
    // The walk cannot be broken off: a return inside the callback leaves just the current column.
    // Callbacks that want to stop test a flag of their own in their loops.
    const size_t systems = std::min<size_t>(page.SystemCount, page.Systems.size());
    for (size_t s = 0; s < systems; ++s)
        for (TQVColumnLayout* column : page.Systems[s]->Columns)
            if (column) f(*column);
}

size_t ItemCountOf(const TQVColumnLayout& column) {
    return std::min<size_t>(column.ItemCount, column.Items.size());
}
size_t ItemCountOf(const TQVCalcPage& page) {
    return std::min<size_t>(page.ItemCount, page.Items.size());
}

// Holds the selection events back while a mouse selection runs, then fires
// one: also when the selection raised an error.
class TSelectionHold {
public:
    // The former values are kept rather than assumed false, so that a hold inside another one
    // hands back the outer state.
    explicit TSelectionHold(TQVWindow& w) : FWindow(w), FFollowing(w.FFollowing), FLocked(w.FUpdateLocked) {
        w.FFollowing = true;
        w.FUpdateLocked = true;
    }
    void Release(bool fire) {
        // Both flags are restored before the event fires, so its handler runs with the window in
        // its former state.
        FWindow.FFollowing = FFollowing;
        FWindow.FUpdateLocked = FLocked;
        if (fire && FWindow.OnSelectedChanged) FWindow.OnSelectedChanged();
    }

private:
    TQVWindow& FWindow;
    bool FFollowing;
    bool FLocked;
};

template <class F> auto HoldingSelection(TQVWindow& w, bool fire, F&& body) {
    TSelectionHold hold(w);
    try {
        // The body has to return a value. Its result is taken first, so the event reports a
        // selection that is already complete.
        auto result = body();
        hold.Release(fire);
        return result;
    } catch (...) {
        hold.Release(fire);
        throw;
    }
}

} // namespace

// --- hit geometry --------------------------------------------------------------------

namespace {

// The first page whose placement holds a client point; -1 when none.
int PageUnder(const TQVWindow& w, QPoint point) {
    const TQVScore* score = w.Score();
    if (!score) return -1;
    // Page places are in document coordinates, so the client point is converted once before the
    // loop.
    const QPoint d = w.ClientToDocument(point);
    const int pages = std::min(LaidOutPageCount(*score), w.FPageCount);
    for (int i = 0; i < pages; ++i) {
        const TQVPagePlace* place = w.PagePlace(i);
        if (place && Holds({place->Left, place->Top, place->Right, place->Bottom}, d)) return i;
    }
    return -1;
}

double UnitsLimit(const TQVWindow& w, int units) {
    // Zoom is a percentage: 6 units at zoom 100 and 96 pixels per inch give 6 pixels, at zoom 200
    // they give 12. The limit is not rounded, so it can be below one pixel.
    return static_cast<double>(w.Zoom()) * w.FPixelsPerInch * units / 9600;
}

TQVPixelRect EntryRect(const TQVWindow& w, const TQVCalcItem& c, int page) {
    // Holds and Overlaps expect left before right and top before bottom.
    return TQVWindow::NormalizeRect(w.CalcItemClientRect(c, c.Rect, page));
}

// The note whose head lies nearest to a client point, when no farther than
// half a staff space (at least two pixels) from it; nil when none.
template <class F>
TQVCalcItem* NearHeadAt(const TQVWindow& w, const TQVCalcPage& page, int pageIndex, QPoint point, F&& passes) {
    TQVCalcItem* nearest = nullptr;
    long best = 0;
    ForEachColumn(page, [&](TQVColumnLayout& column) {
        // Counting down with the decrement inside the test keeps the unsigned index from wrapping;
        // an empty column runs no step.
        for (size_t j = ItemCountOf(column); j-- > 0;) {
            TQVCalcItem* c = column.Items[j].get();
            if (c->Kind != CalcKind::Element || !c->Item || !MeasureItem::IsNote(c->Item) || !RowActive(c->Row))
                continue;
            if (!passes(*c)) continue;
            // A staff space of 10 pixels gives a reach of 5, one of 3 pixels is lifted to 2.
            const int reach = std::max(2, w.GetStaffSpacePixels(c->Row) / 2);
            const TQVPixelRect r = EntryRect(w, *c, pageIndex);
            // Inside the head the distance is 0. The right edge is exclusive, so a point exactly
            // on it is already 1 pixel away.
            const int dx = point.x() < r.Left ? r.Left - point.x() : point.x() >= r.Right ? point.x() - r.Right + 1 : 0;
            const int dy = point.y() < r.Top ? r.Top - point.y() : point.y() >= r.Bottom ? point.y() - r.Bottom + 1 : 0;
            // The reach is tested on each axis alone, so the accepted area is a rectangle; the
            // squared distance serves to rank the candidates.
            if (dx > reach || dy > reach) continue;
            const long distance = static_cast<long>(dx) * dx + static_cast<long>(dy) * dy;
            // The strict comparison keeps the first of two equally near heads, within a column the
            // one drawn later.
            if (!nearest || distance < best) {
                nearest = c;
                best = distance;
            }
        }
    });
    return nearest;
}

} // namespace

bool TQVWindow::HitTestLine(const TQVCalcItem* item, QPoint point, uint8_t mode) {
    const auto* line = item ? dynamic_cast<const TQVLine*>(item->Item) : nullptr;
    // This return also covers a null item, which the page lookup below dereferences.
    if (!line || !Score()) return false;
    const TQVViewStyle vs = Score()->GetEffectiveViewStyle();
    // A point beside the pages has no page under it; the line is then placed on the page that its
    // own layout entry belongs to.
    int page = PageUnder(*this, point);
    if (page < 0) page = ItemPageIndex(*item);
    const TQVPixelRect e =
        CalcItemClientRect(*item, {line->GetX1(vs), line->GetY1(vs), line->GetX2(vs), line->GetY2(vs)}, page);
    int x1 = e.Left, y1 = e.Top, x2 = e.Right, y2 = e.Bottom;
    // Modes 1 and 2 replace one pair of coordinates by its middle plus and minus 8 pixels: x ends
    // of 100 and 140 become 112 and 128. Other values test the line between its real ends.
    if (mode == 1) {
        const int m = (x1 + x2) / 2;
        x1 = m - 8, x2 = m + 8;
    } else if (mode == 2) {
        const int m = (y1 + y2) / 2;
        y1 = m - 8, y2 = m + 8;
    }
    return NearLine(x1, y1, x2, y2, point, UnitsLimit(*this, 6));
}

bool TQVWindow::HitTestBracket(const TQVCalcItem* item, QPoint point) {
    if (!item) return false;
    int page = PageUnder(*this, point);
    if (page < 0) page = ItemPageIndex(*item);
    // The bracket runs along the item's end rectangle, from the first
    // note's tick to the last one's.
    const TQVPixelRect e = CalcItemClientRect(*item, item->Rect2, page);
    // The tolerance is 8 units here, against 6 for a free line.
    return NearLine(e.Left, e.Top, e.Right, e.Bottom, point, UnitsLimit(*this, 8));
}

namespace {

// The extra rules of an entry whose rectangle holds the point: stems,
// beams, voltas, lines and tuplet brackets.
bool ShapeHit(TQVWindow& w, const TQVCalcItem& c, const TQVPixelRect& r, QPoint p) {
    // For a beam the window alone decides; the caller has already found the point inside the
    // rectangle.
    if (c.Kind == CalcKind::Beam) return w.CanSelectBeam();
    if (c.Kind == CalcKind::Stem) return StemHittable(c);
    switch (TypeOf(c)) {
    case itVolta:
        // Just the upper strip of 8 units and the right strip of 2 units count. A click in the
        // open middle falls through to the music that the volta's rectangle covers.
        return p.y() < r.Top + w.UnitsToPixels(8) || p.x() >= r.Right - w.UnitsToPixels(2);
    case itLine:
        return w.HitTestLine(&c, p, 0);
    case itTuplet:
        return w.HitTestBracket(&c, p);
    default:
        return true;
    }
}

} // namespace

// --- clicks --------------------------------------------------------------------------

bool TQVWindow::ClickSelect(QPoint point, bool select, bool plain, bool altOnly, bool extend, bool ctrlAlt) {
    TQVScore* score = Score();
    if (!score) return false;
    const QPoint doc = ClientToDocument(point);
    const TQVViewStyle vs = score->GetEffectiveViewStyle();
    const TQVItem* edited = TextEditItem();
    // A hit on the text being edited ends the click without touching the selection.
    auto isEdited = [&](const TQVCalcItem& c) { return edited && c.Item == edited; };

    // The toggle rules and the select step on the entry that was hit.
    auto ruleP = [&](TQVCalcItem* e, bool was) {
        // A plain click on a selected entry changes nothing, on an unselected one it drops the
        // rest first. A click that is not plain toggles: it removes a selected entry and leaves
        // the adding to selectStep.
        if (plain && !was)
            ClearSelection(true);
        else if (!plain && was)
            DeselectItem(e);
    };
    auto ruleM = [&](TQVCalcItem* e, bool was, bool ctrlAltException) {
        // With Alt, extend or the Ctrl+Alt exception nothing is cleared or removed, so the
        // selection can only grow.
        if ((ctrlAltException && ctrlAlt) || altOnly || extend) return;
        if (plain && !was)
            ClearSelection(true);
        else if (!plain && was)
            DeselectItem(e);
    };
    auto selectStep = [&](TQVCalcItem* e, bool was) {
        // A press on an item already selected makes it the one the click
        // is about (the start of a slur drawn from it, the note clicked).
        if (select && was && IsSelected(e)) FLastSelected = e;
        // An entry that was selected before is not selected again, otherwise the toggle rule's
        // removal would be undone at once.
        return !select || was ? true : SelectLayoutItem(e, true);
    };
    // Several overlapping items: the one after the first selected one comes
    // next (on release), after the last the first again.
    auto cycle = [&](const std::vector<TQVCalcItem*>& main) {
        // With three entries and the second selected, the third comes next; with the third
        // selected, the first. A single selected entry leaves the pointer as the caller set it,
        // null, so the click goes on as usual.
        for (size_t k = 0; k < main.size(); ++k) {
            if (!IsSelected(main[k])) continue;
            if (k + 1 < main.size())
                FNextClickItem = main[k + 1];
            else if (k > 0)
                FNextClickItem = main[0];
            return FNextClickItem != nullptr;
        }
        return false;
    };
    auto mouseContext = [&](const TQVCalcItem& e, bool fromItem) {
        // Row, column and piece come from the layout entry alone. The fields further down need the
        // score item and are left as they were when fromItem is false.
        FMouseStaffLayout = e.Row;
        TQVColumnLayout* column = e.Column();
        FMouseColumnLayout = column;
        if (column && column->System && column->System->Piece)
            FMousePiece = column->System->Piece->PieceIndex();
        if (!fromItem || !e.Item) return;
        const TQVItem& item = *e.Item;
        // The entry's item may be the measure itself, so that is tried before asking for the
        // measure around it.
        const auto* measure = dynamic_cast<const TQVMeasure*>(&item);
        if (!measure) measure = item.GetMeasure();
        if (measure && measure->Part())
            FMousePart = measure->Part()->PartIndex();
        else
            FMousePart = item.VoiceRef.PartIndex;
        if (column) FMouseMeasure = column->Index;
        const uint8_t t = item.ItemType();
        // These types take the staff from their own address instead of from the row they are drawn
        // in.
        if (IsMarkType(t) || t == itChordSymbol || t == itChordFrame || IsLyricType(t) || t == itBend)
            FMouseStaff = KeyOf(item).StaffIndex;
        else if (e.Row && e.Row->Staff)
            FMouseStaff = e.Row->Staff->StaffIndex();
        // The tick follows the item only while no tool target is set and the item lies in a
        // measure.
        if (FToolTarget == 0 && item.GetMeasure()) FMouseTick = TickOf(item);
    };
    auto passesTool = [&](const TQVCalcItem& c) {
        // Target 2 accepts notes, 3 notes and rests, 4 whatever has a score item; other values let
        // each entry through.
        switch (FToolTarget) {
        case 2:
            return c.Item && MeasureItem::IsNote(c.Item);
        case 3:
            return c.Item && (MeasureItem::IsNote(c.Item) || c.Item->ItemType() == itRest);
        case 4:
            return c.Item != nullptr;
        default:
            return true;
        }
    };

    std::vector<TQVCalcItem*> main, hidden;
    // Within the page the passes run by precedence: objects in front, music, slurs and ties,
    // hidden marks, heads near the point, measure areas, objects behind. The first pass that takes
    // the click ends it, so moving a pass changes what wins where entries overlap.
    return HoldingSelection(*this, true, [&]() -> bool {
        bool result = false;
        bool finished = false;
        const int pages = std::min(LaidOutPageCount(*score), FPageCount);
        for (int i = 0; i < pages && !finished; ++i) {
            const TQVPagePlace* place = PagePlace(i);
            TQVCalcPage* page = LaidOutPage(*score, i);
            if (!place || !page || !Holds({place->Left, place->Top, place->Right, place->Bottom}, doc))
                continue;
            const size_t objects = ItemCountOf(*page);

            // Free objects in front of the music.
            if (FToolTarget < 2 || FToolTarget > 4) {
                for (size_t j = objects; j-- > 0 && !finished;) {
                    TQVCalcItem* c = page->Items[j].get();
                    if (!IsDrawnObject(c) || BehindMusic(*c->Item)) continue;
                    if (!Holds(EntryRect(*this, *c, i), point)) continue;
                    if (isEdited(*c)) {
                        finished = true;
                        break;
                    }
                    if (TypeOf(*c) == itLine &&
                        !HitTestLine(c, point, c->Item->Data().U8(LineRec::Orientation) & 7))
                        continue;
                    // The state has to be read before the rule runs, because the rule may change
                    // it and selectStep depends on the old value.
                    const bool was = IsSelected(c);
                    ruleP(c, was);
                    result = selectStep(c, was);
                    finished = true;
                }
                if (finished) break;
            }

            // The music.
            ForEachColumn(*page, [&](TQVColumnLayout& column) {
                for (size_t j = ItemCountOf(column); j-- > 0 && !finished;) {
                    TQVCalcItem* c = column.Items[j].get();
                    // Measure areas and slurs are left to later passes, so that smaller entries
                    // lying on them win.
                    if (c->Kind == CalcKind::MeasureHandle || TypeOf(*c) == itLiga || InInactiveRow(*c))
                        continue;
                    if (!passesTool(*c)) continue;
                    const TQVPixelRect r = EntryRect(*this, *c, i);
                    if (!Holds(r, point)) continue;
                    if (isEdited(*c)) {
                        // The return leaves this column only; the flag keeps the loops of the
                        // remaining columns from running.
                        finished = true;
                        return;
                    }
                    // Bar lines and entries without a score item count by their rectangle alone
                    // and skip the shape rules.
                    if (c->Kind == CalcKind::BarLine || !c->Item) {
                        main.push_back(c);
                    } else if (ShapeHit(*this, *c, r, point)) {
                        const uint8_t t = c->Item->ItemType();
                        // Marks and lyrics with flag 0x80 in this view are set aside. They are
                        // considered after slurs and ties, when nothing else took the click.
                        if (c->Kind == CalcKind::Element && (IsMarkType(t) || IsLyricType(t)) &&
                            (ViewFlagsOf(*c->Item, vs) & 0x80))
                            hidden.push_back(c);
                        else
                            main.push_back(c);
                    }
                }
            });
            if (finished) break;

            // Dropped before either cycle call, so that a null pointer afterwards means there is
            // nothing to cycle to.
            FNextClickItem = nullptr;
            if (!main.empty()) {
                finished = true;
                // While cycling, the selection stays as it is; the next entry waits in
                // FNextClickItem.
                if (select && cycle(main)) return true;
                TQVCalcItem* e = main[0];
                const bool was = IsSelected(e);
                ruleM(e, was, true);
                result = selectStep(e, was);
                // A newly selected beam brings in its first and last stem, the two that
                // StemHittable also accepts for single clicks.
                if (e->Kind == CalcKind::Beam && select && !was && !e->Members.empty()) {
                    SelectLayoutItem(e->Members.front(), true);
                    SelectLayoutItem(e->Members.back(), true);
                }
                mouseContext(*e, true);
                ClickExtras(e, plain, altOnly, extend);
                break;
            }

            // Slurs and ties, a thin one grown to be hit.
            ForEachColumn(*page, [&](TQVColumnLayout& column) {
                for (size_t j = ItemCountOf(column); j-- > 0;) {
                    TQVCalcItem* c = column.Items[j].get();
                    if (TypeOf(*c) != itLiga || !RowActive(c->Row)) continue;
                    TQVPixelRect r = EntryRect(*this, *c, i);
                    // A slur 3 pixels high is tested as 11 pixels, one of 8 or more as it is.
                    if (r.Bottom - r.Top < 8) r.Top -= 4, r.Bottom += 4;
                    if (Holds(r, point)) main.push_back(c);
                }
            });
            if (!main.empty()) {
                finished = true;
                if (select && cycle(main)) return true;
                TQVCalcItem* e = main[0];
                const bool was = IsSelected(e);
                // Slurs and ties get no Ctrl+Alt exception: the toggle rule applies to them unless
                // Alt or extend is set.
                ruleM(e, was, false);
                result = selectStep(e, was);
                mouseContext(*e, false);
                break;
            }

            // Marks and lyrics hidden in this view.
            if (!hidden.empty()) {
                // Hidden entries are not cycled, and the mouse fields are left alone.
                TQVCalcItem* e = hidden[0];
                const bool was = IsSelected(e);
                ruleM(e, was, true);
                result = selectStep(e, was);
                finished = true;
                break;
            }

            // A press just beside a note's head takes the note rather than
            // its measure: the head nearest to the point within half a
            // staff space of it.
            if (TQVCalcItem* e = NearHeadAt(*this, *page, i, point, [&](const TQVCalcItem& c) {
                    return passesTool(c);
                })) {
                finished = true;
                const bool was = IsSelected(e);
                ruleM(e, was, true);
                result = selectStep(e, was);
                mouseContext(*e, true);
                ClickExtras(e, plain, altOnly, extend);
                break;
            }

            // Measure areas.
            ForEachColumn(*page, [&](TQVColumnLayout& column) {
                for (size_t j = ItemCountOf(column); j-- > 0 && !finished;) {
                    TQVCalcItem* c = column.Items[j].get();
                    // RowActive comes first because it also rules out a null row before Link is
                    // read. Rows with a link take no measure click.
                    if (c->Kind != CalcKind::MeasureHandle || !RowActive(c->Row) || c->Row->Link) continue;
                    if (!Holds(EntryRect(*this, *c, i), point)) continue;
                    const bool was = IsSelected(c);
                    ruleM(c, was, false);
                    result = selectStep(c, was);
                    mouseContext(*c, false);
                    TQVPiece* piece = column.System ? column.System->Piece : nullptr;
                    // Without Alt or extend the play range collapses to the cursor. With extend
                    // just its To end moves, so the From end serves as the anchor; with Alt the
                    // range stays.
                    if (!extend && !altOnly) {
                        FPlayRangePiece = FCursorPiece;
                        FPlayRange = {FCursorMeasure, FCursorTick, FCursorMeasure, FCursorTick};
                    } else if (extend && !altOnly) {
                        FPlayRangePiece = FCursorPiece;
                        // The column of the old end is repainted before the field is overwritten,
                        // since afterwards it is no longer known.
                        RepaintColumnOf(piece, FPlayRange.ToMeasure);
                        FPlayRange.ToMeasure = FCursorMeasure;
                        FPlayRange.ToTick = FCursorTick;
                        RepaintColumnOf(piece, column.Index);
                        RepaintColumnOf(piece, FPlayRange.FromMeasure);
                    }
                    // This reads FPlayRange, so it has to follow the update above.
                    if (extend) SelectMeasureAreaRange(piece);
                    finished = true;
                }
            });
            if (finished) break;

            // Free objects behind the music: a selected one lets the click
            // through to the next one below.
            for (size_t j = objects; j-- > 0 && !finished;) {
                TQVCalcItem* c = page->Items[j].get();
                if (!IsDrawnObject(c) || !BehindMusic(*c->Item)) continue;
                if (!Holds(EntryRect(*this, *c, i), point)) continue;
                if (isEdited(*c)) {
                    finished = true;
                    break;
                }
                // Lines behind the music are tested between their real ends, whereas the pass in
                // front passes the stored orientation as the mode.
                if (TypeOf(*c) == itLine && !HitTestLine(c, point, 0)) continue;
                const bool was = IsSelected(c);
                ruleP(c, was);
                result = selectStep(c, was);
                if (!was) finished = true;
            }
        }
        // A click that nothing took, beside the pages as well, clears the selection if it is plain
        // and leaves it otherwise.
        if (!finished && plain) ClearSelection(true);
        return result;
    });
}

void TQVWindow::ClickExtras(TQVCalcItem* e, bool plain, bool altOnly, bool extend) {
    // Widens the selection around the entry just clicked: Alt works along its system, extend
    // between the click anchor and the cursor. Both may apply to one click. The cursor fields are
    // read here, not set.
    TQVColumnLayout* column = e->Column();
    if (!column) return;
    TQVCalcSystem* system = column->System;
    TQVPiece* piece = system ? system->Piece : nullptr;
    if (e->Kind == CalcKind::BarLine) {
        // The measure handles of the whole column are selected, so the bar line stands for its
        // measure on each staff that has one.
        if (altOnly || !plain)
            for (size_t j = 0; j < ItemCountOf(*column); ++j)
                if (column->Items[j]->Kind == CalcKind::MeasureHandle)
                    SelectLayoutItem(column->Items[j].get(), true);
        if (extend) SelectMeasureAreaRange(piece);
        return;
    }
    const TQVItem* item = e->Item;
    if (!item || e->Kind != CalcKind::Element) return;
    const uint8_t t = item->ItemType();
    // Grace notes are left out: they neither start a voice selection nor extend one.
    const bool voiceItem = (MeasureItem::IsNote(item) && !IsGraceNote(*item)) || t == itRest;

    if (altOnly && system) {
        const TQVPart* part = MeasurePart(*item);
        const TQVVoiceRef key = KeyOf(*item);
        auto select = [&](TQVColumnLayout& col, auto&& like) {
            for (size_t j = ItemCountOf(col); j-- > 0;) {
                TQVCalcItem* c = col.Items[j].get();
                // Only entries of the clicked item's own type are candidates; the callback narrows
                // them further.
                if (c->Kind == CalcKind::Element && c->Item && c->Item->ItemType() == t && like(*c->Item))
                    SelectLayoutItem(c, true);
            }
        };
        if (t == itLyric) {
            // A lyric takes its whole line in the system: same part, same address and same verse,
            // so the other verses stay out.
            const uint8_t verse = item->Data().U8(LyricRec::Verse);
            for (TQVColumnLayout* col : system->Columns)
                if (col)
                    select(*col, [&](const TQVItem& other) {
                        return MeasurePart(other) == part && MeasureItem::SameAddress(KeyOf(other), key) &&
                               other.Data().U8(LyricRec::Verse) == verse;
                    });
        } else if (t == itPartName) {
            // Part names are gathered from this one column, whichever part they belong to.
            select(*column, [](const TQVItem&) { return true; });
        } else if (voiceItem || (IsMarkType(t) && item->GetMeasure()) || t == itChordSymbol ||
                   t == itChordFrame || t == itBend || (t == itExpression && item->GetMeasure())) {
            for (TQVColumnLayout* col : system->Columns)
                if (col)
                    select(*col, [&](const TQVItem& other) {
                        return part && MeasurePart(other) == part &&
                               MeasureItem::SameAddress(KeyOf(other), key) && !IsGraceNote(other);
                    });
        }
    }

    if (extend && voiceItem && FClickAnchorMeasure >= 0 && piece && FindSelPiece(piece)) {
        int firstMeasure = FClickAnchorMeasure, firstTick = FClickAnchorTick;
        int lastMeasure = FCursorMeasure, lastTick = FCursorTick;
        // Clicking before the anchor swaps the ends: anchor measure 5 tick 0 with the cursor at
        // measure 3 tick 480 becomes 3/480 to 5/0. Ticks decide when both lie in the same measure.
        if (lastMeasure < firstMeasure || (lastMeasure == firstMeasure && lastTick < firstTick)) {
            std::swap(firstMeasure, lastMeasure);
            std::swap(firstTick, lastTick);
        }
        const int voiceId = KeyOf(*item).VoiceId;
        for (int m = firstMeasure; m <= lastMeasure; ++m) {
            TQVColumnLayout* col = piece->GetColumnLayout(m);
            if (!col) continue;
            for (size_t j = 0; j < ItemCountOf(*col); ++j) {
                TQVCalcItem* c = col->Items[j].get();
                if (c->Kind != CalcKind::Element || !c->Item) continue;
                const TQVItem& other = *c->Item;
                const uint8_t ot = other.ItemType();
                if (!MeasureItem::IsNote(&other) && ot != itRest && !IsVoiceMarkType(ot)) continue;
                const TQVPart* part = MeasurePart(other);
                // Part and voice have to match, the staff is not compared, so a voice that changes
                // staff is followed within its part.
                if (!part || part->PartIndex() != FCursorPart || KeyOf(other).VoiceId != voiceId) continue;
                const int tick = TickOf(other);
                // Both ends are inclusive, and the ticks matter only in the first and last
                // measure; those between are taken whole.
                if ((m == firstMeasure && tick < firstTick) || (m == lastMeasure && tick > lastTick))
                    continue;
                SelectLayoutItem(c, true);
            }
        }
    }
}

void TQVWindow::SelectMeasureAreaRange(TQVPiece* piece) {
    if (!piece || !FindSelPiece(piece)) return;
    // The To end may lie before the From end after a click to the left, so the order is settled
    // here and the stored range stays as it is.
    const int from = std::min(FPlayRange.FromMeasure, FPlayRange.ToMeasure);
    const int to = std::max(FPlayRange.FromMeasure, FPlayRange.ToMeasure);
    for (const auto& column : piece->ColumnLayouts()) {
        if (!column || !column->System) continue;
        const bool inside = column->Index >= from && column->Index <= to;
        for (size_t j = 0; j < ItemCountOf(*column); ++j) {
            TQVCalcItem* c = column->Items[j].get();
            if (c->Kind != CalcKind::MeasureHandle) continue;
            // Handles outside are deselected, which lets a range shrink: from 2 to 6 cut back to
            // 4, measures 5 and 6 drop out.
            if (inside)
                SelectLayoutItem(c, true);
            else if (IsSelected(c))
                DeselectItem(c);
        }
    }
}

void TQVWindow::RepaintColumnOf(TQVPiece* piece, int measure) {
    TQVColumnLayout* column = piece ? piece->GetColumnLayout(measure) : nullptr;
    // A null piece or a measure without layout ends here, so callers may pass stale or missing
    // values.
    if (!column || !HasParent()) return;
    for (size_t j = 0; j < ItemCountOf(*column); ++j) {
        const TQVCalcItem& c = *column->Items[j];
        if (c.Kind == CalcKind::MeasureHandle)
            InvalidateClientRect(InflateRepaintRect(CalcItemRect(c, c.Rect, true)));
    }
}

// --- the rubber band ------------------------------------------------------------------

bool TQVWindow::SelectInRect(const TQVPixelRect& rect, bool replace) {
    TQVScore* score = Score();
    if (!score) return false;
    return HoldingSelection(*this, true, [&]() -> bool {
        bool result = false;
        bool cleared = false;
        auto take = [&](TQVCalcItem* c) {
            // Clearing waits for the first entry caught, so a band over empty space keeps the old
            // selection even when it should replace it.
            if (replace && !cleared) {
                ClearSelection(true);
                cleared = true;
            }
            if (SelectLayoutItem(c, true)) result = true;
        };
        const int pages = std::min(LaidOutPageCount(*score), FPageCount);
        for (int i = 0; i < pages; ++i) {
            TQVCalcPage* page = LaidOutPage(*score, i);
            if (!page) continue;
            ForEachColumn(*page, [&](TQVColumnLayout& column) {
                for (size_t j = 0; j < ItemCountOf(column); ++j) {
                    TQVCalcItem* c = column.Items[j].get();
                    if (c->Flags & CalcFlag::Hidden) continue;
                    // Inside these switches continue goes on with the next entry of the loop,
                    // while break falls through to the overlap test.
                    switch (c->Kind) {
                    case CalcKind::BarLine:
                    case CalcKind::Accidental:
                    case CalcKind::SystemBreakSign:
                    case CalcKind::PageBreakSign:
                    case CalcKind::MeasureHandle:
                        continue;
                    default:
                        break;
                    }
                    if (c->Item) {
                        switch (c->Item->ItemType()) {
                        case itAccolade:
                        case itKeySignature:
                        case itTimeSignature:
                        case itMeasureNumber:
                        case itLiga:
                        case itDots:
                        case itAccidental:
                        case itGlissando:
                        case itFall:
                        case itLift:
                            continue;
                        case itClef: {
                            // The clef at the start of the first measure,
                            // also where a system start shows it again.
                            const TQVMeasure* measure = c->Item->GetMeasure();
                            // A clef at tick 0 of the first measure is left out; later clefs can
                            // be caught.
                            if (measure && measure->Index() == 0 && MeasureItem::StartOf(c->Item) == 0)
                                continue;
                            break;
                        }
                        default:
                            break;
                        }
                    }
                    if (InInactiveRow(*c)) continue;
                    if (!Overlaps(EntryRect(*this, *c, i), rect)) continue;
                    // The inner stems of a beam group are skipped here as they are for clicks.
                    if (c->Kind == CalcKind::Stem && !StemHittable(*c)) continue;
                    take(c);
                }
            });
            // Free objects are taken whether they lie in front or behind, and a line counts by its
            // rectangle without the distance test.
            for (size_t j = ItemCountOf(*page); j-- > 0;) {
                TQVCalcItem* c = page->Items[j].get();
                if (IsDrawnObject(c) && Overlaps(EntryRect(*this, *c, i), rect)) take(c);
            }
        }
        return result;
    });
}

// --- the item under the insertion tool ---------------------------------------------------

TQVItem* TQVWindow::GetItemAtPoint(QPoint point) {
    TQVScore* score = Score();
    if (!score) return nullptr;
    const QPoint doc = ClientToDocument(point);
    const int pages = std::min(LaidOutPageCount(*score), FPageCount);
    for (int i = 0; i < pages; ++i) {
        const TQVPagePlace* place = PagePlace(i);
        TQVCalcPage* page = LaidOutPage(*score, i);
        if (!place || !page || !Holds({place->Left, place->Top, place->Right, place->Bottom}, doc)) continue;
        for (size_t j = ItemCountOf(*page); j-- > 0;) {
            TQVCalcItem* c = page->Items[j].get();
            // Objects behind the music are passed over and never returned, not even where the
            // music has nothing at the point.
            if (!IsDrawnObject(c) || BehindMusic(*c->Item) || !Holds(EntryRect(*this, *c, i), point))
                continue;
            if (TypeOf(*c) == itLine && !HitTestLine(c, point, 0)) continue;
            return c->Item;
        }
        const TQVCalcItem* found = nullptr;
        ForEachColumn(*page, [&](TQVColumnLayout& column) {
            for (size_t j = ItemCountOf(column); j-- > 0 && !found;) {
                const TQVCalcItem* c = column.Items[j].get();
                // Measure handles are accepted in inactive rows too, unlike the other entries that
                // belong to a measure.
                if (c->Kind != CalcKind::MeasureHandle && InInactiveRow(*c)) continue;
                const TQVPixelRect r = EntryRect(*this, *c, i);
                if (Holds(r, point) && ShapeHit(*this, *c, r, point)) found = c;
            }
        });
        // The topmost entry may have no score item; the result is then null, and nothing beneath
        // it is tried.
        if (found) return found->Item;
    }
    return nullptr;
}

// --- double clicks ---------------------------------------------------------------------

bool TQVWindow::DoubleClickEdit(QPoint point) {
    TQVScore* score = Score();
    if (!score) return false;
    const QPoint doc = ClientToDocument(point);
    auto startEditing = [&](TQVCalcItem* c) {
        SetTextEditItem(c->Item);
        // The editor may not have taken the item, so the layout entry is remembered only when it
        // is now the edited one.
        if (TextEditItem() == c->Item) FTextEditCalcItem = c;
        MoveCursorToMouse(point, false);
    };
    // Fires no selection event, because the double click starts editing instead of reporting a new
    // selection.
    return HoldingSelection(*this, false, [&]() -> bool {
        const int pages = std::min(LaidOutPageCount(*score), FPageCount);
        for (int i = 0; i < pages; ++i) {
            const TQVPagePlace* place = PagePlace(i);
            TQVCalcPage* page = LaidOutPage(*score, i);
            if (!place || !page || !Holds({place->Left, place->Top, place->Right, place->Bottom}, doc))
                continue;
            TQVCalcItem* hit = nullptr;
            ForEachColumn(*page, [&](TQVColumnLayout& column) {
                for (size_t j = ItemCountOf(column); j-- > 0 && !hit;) {
                    TQVCalcItem* c = column.Items[j].get();
                    // A measure area covers its whole staff, also the texts
                    // of the next columns that reach into it.
                    if (c->Kind == CalcKind::MeasureHandle) continue;
                    if (Holds(EntryRect(*this, *c, i), point)) hit = c;
                }
            });
            if (hit) {
                const uint8_t t = TypeOf(*hit);
                // The topmost entry decides: if it is neither lyric nor text, the double click is
                // refused without looking at what lies under it.
                if (!IsLyricType(t) && t != itText) return false;
                startEditing(hit);
                return true;
            }
            // Free texts are tried when no music entry was hit, whether in front or behind. This
            // loop runs forwards, so of two overlapping texts the one drawn first is edited.
            for (size_t j = 0; j < ItemCountOf(*page); ++j) {
                TQVCalcItem* c = page->Items[j].get();
                if (!IsDrawnObject(c) || TypeOf(*c) != itText || !Holds(EntryRect(*this, *c, i), point))
                    continue;
                startEditing(c);
                return true;
            }
        }
        return false;
    });
}

} // namespace qv
