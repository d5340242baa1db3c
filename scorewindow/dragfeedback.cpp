// The exclusive-or outlines of a dragged selection: the drag point is kept
// so that every dragged symbol stays in the zone where it may live, the
// provisional offset goes into every dragged layout item (the page drawing
// shows it at its new place), and dotted guides show the item's crosshair
// and where each item is attached.
//
// The guides go onto the back buffer in exclusive-or: a second call with the
// same state takes them off again.
#include "scorewindow/window.h"

#include "layout/layoutrecords.h"
#include "model/graphics.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"

#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace qv {

namespace {

TQVRectF ToRectF(const TQVPixelRect& r) {
    return {static_cast<double>(r.Left), static_cast<double>(r.Top), static_cast<double>(r.Right),
            static_cast<double>(r.Bottom)};
}

// The search is linear, which suits the handful of type numbers passed in; an empty list gives
// false.
bool OneOf(uint8_t type, std::initializer_list<uint8_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The marks that span time or sit at a time of a staff (dynamics, lines,
// ornaments, pedals ...).
bool IsSpanMark(uint8_t t) {
    // The ranges are closed at both ends and leave gaps: 119, 134 and 161, for instance, are not
    // span marks. IsTimedSymbol repeats these ranges beside six single types, and IsGroupJ in the
    // drop code tests the same set, so a type added here has to be considered in both.
    return (t >= 110 && t <= 118) || (t >= 120 && t <= 125) || (t >= 130 && t <= 133) || t == 135 ||
           (t >= 141 && t <= 143) || t == 149 || t == 160 || t == 162 || (t >= 169 && t <= 173) || t == 175;
}

// The symbols of the last limit row: they stay between the event before
// them and the end of the event over them.
bool IsTimedSymbol(uint8_t t) {
    return OneOf(t, {6, 8, 28, 40, 45, 85}) || (t >= 110 && t <= 118) || (t >= 120 && t <= 125) ||
           (t >= 130 && t <= 133) || t == 135 || (t >= 141 && t <= 143) || t == 149 || t == 160 || t == 162 ||
           (t >= 169 && t <= 173) || t == 175;
}

// Marks that carry a line to an end position besides their start.
bool HasEndLine(const TQVItem& item) {
    // For the listed types the type alone decides; a dynamic has an end only while its value byte
    // is 50 or 51. DrawAnchorLine uses the answer to draw a second guide to the end position.
    const uint8_t t = item.ItemType();
    if (OneOf(t, {113, 118, 120, 123, 130, 169, 170, 172})) return true;
    if (t != itDynamic) return false;
    const uint8_t value = item.Data().U8(MarkRec::Value);
    return value == 50 || value == 51;
}

// Relies on the type numbers from itText to itCurve lying next to each other: a new type numbered
// in between becomes a free object here without any other change.
bool IsFreeObject(uint8_t t) {
    return t == itOleObject || (t >= itText && t <= itCurve);
}

// Bit 0 of the flags marks a shown row. A null row counts as hidden, so an empty slot of the
// page's row list can be passed in.
bool RowShown(const TQVCalcStaff* row) {
    return row && (row->Flags & 1) != 0;
}

TQVPixelRect Moved(const TQVPixelRect& r, int dx, int dy) {
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

TQVPixelRect Grown(const TQVPixelRect& r, int m) {
    return {r.Left - m, r.Top - m, r.Right + m, r.Bottom + m};
}

// The column's x (eighths, page) of a tick: the tick table, the column's
// end past it.
int32_t TickX(const TQVColumnLayout& column, int tick) {
    // The table holds offsets from the column's start, not page positions. With StartX 800 and
    // TickX[4] = 120, tick 4 gives 920; a negative tick is read as tick 0, and a tick beyond the
    // table gives EndX, so no index leaves the table.
    if (tick < 0) tick = 0;
    if (static_cast<size_t>(tick) >= column.TickX.size()) return column.EndX;
    return column.StartX + column.TickX[static_cast<size_t>(tick)];
}

// The first x free for music: the start gap and the clef, key and time areas added to the start.
// StartX 800 with widths 16, 80, 40 and 0 gives 936.
int32_t AfterStartAreas(const TQVColumnLayout& column) {
    return column.StartX + column.StartGap + column.ClefWidth + column.KeyWidth + column.TimeWidth;
}

const TQVCalcPage* PageOfColumn(const TQVColumnLayout& column) {
    return column.System ? column.System->Page : nullptr;
}

// The rows of a system on its page, first to last.
template <class Visit> void ForEachSystemRow(const TQVCalcSystem& system, Visit&& visit) {
    // The row range of the system is closed at both ends and is cut to both the page's row count
    // and the real size of its list. A system without a page visits nothing, and hidden rows are
    // left out, so visitors need no test of their own.
    const TQVCalcPage* page = system.Page;
    if (!page) return;
    const int count = std::min<int>(page->StaffCount, static_cast<int>(page->Staves.size()));
    for (int i = system.FirstStaffRow; i <= system.LastStaffRow && i < count; ++i)
        if (const TQVCalcStaff* row = page->Staves[static_cast<size_t>(i)].get(); RowShown(row)) visit(*row);
}

// The row of a staff in a system; nil when the system does not show it.
const TQVCalcStaff* RowOfStaff(const TQVCalcSystem* system, const TQVStaff* staff) {
    // The visitor cannot stop the walk, so the test on found keeps the first matching row and
    // ignores later ones.
    const TQVCalcStaff* found = nullptr;
    if (system && staff)
        ForEachSystemRow(*system, [&](const TQVCalcStaff& row) {
            if (!found && row.Staff == staff) found = &row;
        });
    return found;
}

// The layout item of the note of a text's part and voice that starts at a
// tick of a column; nil when there is none.
const TQVCalcItem* NoteAt(const TQVColumnLayout& column, const TQVItem& text, int tick) {
    // A text without a measure, part or voice code gets no note, and the caller then falls back to
    // the tick itself.
    const TQVMeasure* measure = text.GetMeasure();
    const TQVPart* part = measure ? measure->Part() : nullptr;
    const int voice = MeasureItem::VoiceCodeOf(&text);
    if (!part || voice < 0) return nullptr;
    const size_t count = std::min<size_t>(column.ItemCount, column.Items.size());
    for (size_t i = 0; i < count; ++i) {
        const TQVCalcItem* c = column.Items[i].get();
        if (!c || c->Kind != CalcKind::Element || !c->Item || c->Item->ItemType() != itNote) continue;
        const TQVMeasure* noteMeasure = c->Item->GetMeasure();
        // Besides the part, the owner must be the measure itself: a note held by another item,
        // even one in the same measure, is not a target.
        if (!noteMeasure || noteMeasure->Part() != part || c->Item->Owner() != noteMeasure) continue;
        if (MeasureItem::StartOf(c->Item) == tick && MeasureItem::VoiceCodeOf(c->Item) == voice) return c;
    }
    return nullptr;
}

} // namespace

// --- clamp ---------------------------------------------------------------------------------

bool TQVWindow::ClampDragEndPoint() {
    // Starts again from the raw drag point on each call, so limits found for an earlier pointer
    // position do not linger. Each limited symbol then adds its shift to FDragEndPoint, from which
    // StoreDragOffsets takes the distance.
    FDragEndPoint = FDragPoint;
    for (const auto& record : FSelPieces) {
        if (!record) continue;
        for (int m = 0; m < record->MeasureCount(); ++m) {
            const std::vector<TQVCalcItem*>* list = std::as_const(*record).MeasureList(m);
            if (!list) continue;
            for (TQVCalcItem* entry : *list) {
                if (!entry || entry->Kind != CalcKind::Element || !entry->Item) continue;
                const TQVItem& item = *entry->Item;
                const uint8_t t = item.ItemType();
                // One note is enough to end the search: the true result is the notes mode, in
                // which StoreDragOffsets gives provisional offsets to notes alone. No limit is
                // worked out for the note itself.
                if (t == itNote) return true;
                const TQVColumnLayout* column = entry->Column();
                const int page = ItemPageIndex(*entry);
                if (!column || page < 0) continue;
                const bool listed = t == 2 || t == 3 || t == 4 || t == 27 || t == 30 || t == 33 || t == 34 ||
                                    t == 35 || t == 41 || t == 42 || t == 50 || t == 70 || t == 71 ||
                                    t == 72 || t == 111 || (t >= 150 && t <= 159) || IsTimedSymbol(t) ||
                                    (t >= 110 && t <= 118) || (t >= 120 && t <= 125) || t == 119 ||
                                    (t >= 141 && t <= 143) || t == 149 || t == 160;
                if (!listed) continue;

                // Worked out anew for each entry, because the entries before it may have shifted
                // the end point. The rectangle r is where this entry would land with those shifts
                // already in.
                const QPoint d = FDragEndPoint - FDragOrigin;
                const TQVPixelRect r = Moved(CalcItemRect(*entry, entry->Rect, true), d.x(), d.y());
                auto x = [&](int32_t eighths) { return UnitsXToClient(eighths, page); };
                auto y = [&](int32_t eighths) { return UnitsYToClient(eighths, page); };
                const int tick = MeasureItem::StartOf(&item);
                const TQVColumnLayout& c = *column;
                const int colLeft = x(c.StartX), colRight = x(c.EndX);
                auto tickX = [&](int at) { return x(TickX(c, at)); };
                const TQVMeasure* measure = item.GetMeasure();
                const int voice = MeasureItem::VoiceCodeOf(&item);
                // The left neighbour counts only when it really starts before this tick;
                // otherwise, or without a measure, the column's start is the limit.
                const int before = measure ? measure->GetPrevEventTick(voice, tick, 0) : 0;
                const int prevX = measure && before < tick ? tickX(before) : colLeft;
                const int nextEnd = measure ? measure->GetEventEndAfter(voice, tick, c.Length) : c.Length;
                const bool reanchor = FDragAltCtrl;

                // The shifts that bring the edges within limits: left edge
                // from lo to hi, or the right edge (for the rows that limit
                // the right edge from below).
                int shift = 0;
                // Holds the whole item inside a zone. The right edge is corrected first and the
                // left edge last, so in a zone narrower than the item the left limit wins: an item
                // at 100 to 130 in the zone 110 to 120 first goes to 90 to 120, then to 110 to
                // 140.
                auto keepLeftRight = [&](int loLeft, int hiRight) {
                    if (r.Right + shift > hiRight) shift -= r.Right + shift - hiRight;
                    if (r.Left + shift < loLeft) shift += loLeft - (r.Left + shift);
                };
                // The looser limit: the item may stick out of the zone but has to keep touching
                // it. An item at 200 to 220 whose left edge may reach 180 at most is shifted by
                // -20; one lying too far left is pushed until its right edge reaches loRight.
                auto keepRightLeft = [&](int loRight, int hiLeft) {
                    if (r.Left + shift > hiLeft) shift -= r.Left + shift - hiLeft;
                    if (r.Right + shift < loRight) shift += loRight - (r.Right + shift);
                };
                const int lead = colLeft + EighthUnitsToPixels(c.StartGap);
                // The areas at the column's start follow one another. With StartX 0, gap 16, clef
                // 80, key 40 and time 48, the clef ends at 96, the key at 136 and the time at 184
                // eighths, each then converted to client pixels.
                const int clefEnd = x(c.StartX + c.StartGap + c.ClefWidth);
                const int keyEnd = x(c.StartX + c.StartGap + c.ClefWidth + c.KeyWidth);
                const int timeEnd = x(AfterStartAreas(c));
                // Symbols at or past the column's last tick belong to its end. The test stands
                // before the rows for symbols inside the measure, since the first matching row
                // decides: a key signature at tick 768 of a 768 tick column is held left of the
                // end areas, not between its previous event and its tick.
                const bool endZone = t != 30 && t != 33 && t != 34 && t != 35 && tick >= c.Length;
                if (t == itClef && tick == 0) {
                    keepLeftRight(lead, clefEnd);
                } else if (endZone) {
                    keepLeftRight(tickX(c.Length),
                                  x(c.EndX - c.EndKeyWidth - c.EndTimeWidth - c.EndBarWidth));
                } else if (t == itKeySignature && tick == 0) {
                    keepLeftRight(clefEnd, keyEnd);
                } else if (t == itTimeSignature) {
                    if (tick == 0)
                        keepLeftRight(keyEnd, timeEnd);
                    else
                        keepLeftRight(x(c.EndX - c.EndBarWidth - c.EndTimeWidth), x(c.EndX - c.EndBarWidth));
                } else if (t == itClef || t == itKeySignature || t == 50 || t == 72 || t == 111) {
                    // These symbols stand before the event at their tick, so they may move left as
                    // far as the previous event but not right past their own tick.
                    keepLeftRight(prevX, tickX(tick));
                } else if (t == 70 || t == 71) {
                    keepLeftRight(tickX(tick), tickX(nextEnd));
                } else if (t == 41 || t == 42) {
                    keepLeftRight(colLeft, colRight);
                } else if (OneOf(t, {27, 150, 151, 155, 159})) {
                    keepRightLeft(colLeft, tickX(0));
                } else if (OneOf(t, {153, 154, 156, 157, 158})) {
                    keepRightLeft(tickX(c.Length), colRight);
                } else if (t == itLiga) {
                    keepRightLeft(prevX, tickX(nextEnd));
                } else if (t == itPartName) {
                    keepLeftRight(x(0), colLeft);
                } else if (t == itLyric) {
                    // While the drag may re-attach the lyric, the whole measure is open to it.
                    // Otherwise it has to keep touching the span from the previous event to the
                    // end of the event over it, or to the column's end when no later end is found.
                    if (reanchor)
                        keepRightLeft(colLeft, colRight);
                    else
                        keepRightLeft(prevX, nextEnd > tick ? tickX(nextEnd) : colRight);
                } else if (t == itExpression) {
                    // No horizontal limit.
                } else if (IsTimedSymbol(t)) {
                    // A dynamic or other mark follows the pointer within its
                    // measure: held between its neighbouring notes it moved
                    // only a fraction of a longer drag.
                    keepRightLeft(colLeft, colRight);
                }
                FDragEndPoint.rx() += shift;

                // Vertical: between the neighbouring rows of the item's piece.
                const TQVCalcStaff* own = entry->Row;
                const TQVCalcSystem* system = c.System;
                // The horizontal shift is already stored at this point; an item without a row or
                // system, and a part name, simply gets no vertical limit.
                if (t == itPartName || !own || !system) continue;
                const int top = r.Top, bottom = r.Bottom;
                int vshift = 0;
                const TQVCalcStaff* above = nullptr;
                const TQVCalcStaff* below = nullptr;
                const bool slur = t == itLiga;
                // The visit runs in row order, so the last row higher than the item's own is kept
                // as above and the first lower one as below. For a slur, rows of its own staff are
                // passed over and do not limit it.
                ForEachSystemRow(*system, [&](const TQVCalcStaff& row) {
                    if (&row == own || (slur && row.Staff == own->Staff)) return;
                    if (row.Top < own->Top)
                        above = &row;
                    else if (row.Top > own->Top && !below)
                        below = &row;
                });
                if (below) {
                    // A slur may reach down over the whole next row; other symbols stop at that
                    // row's top.
                    const int limit = slur ? y(below->Bottom) : y(below->Top);
                    if (bottom > limit) vshift -= bottom - limit;
                }
                // The upper limit is applied to the position already corrected for the lower one,
                // so it wins when both cannot hold. With bottom 260 against 250 the shift is -10;
                // a top of 200 then lies at 190, and a row above ending at 195 turns the shift
                // into -5.
                if (above && top + vshift < y(above->Bottom)) vshift += y(above->Bottom) - (top + vshift);
                FDragEndPoint.ry() += vshift;
            }
        }
    }
    return false;
}

// --- offsets -------------------------------------------------------------------------------

void TQVWindow::StoreDragOffsets(bool notesMode) {
    // The margin round each repainted rectangle grows with the zoom: 12 pixels at 100, 18 at 150.
    const int m = FZoom * 12 / 100;
    const QPoint d = FDragEndPoint - FDragOrigin;
    auto store = [&](TQVCalcItem& entry) {
        TQVPixelRect r = CalcItemRect(entry, entry.Rect, true);
        if (entry.Kind != CalcKind::Element || !entry.Item) return;
        const uint8_t t = entry.Item->ItemType();
        // A low nibble of 1 in DragState says that Offset is in force, so the place to repaint is
        // the shifted one of the previous step. This has to happen before Offset is overwritten
        // below, or the old image would stay on the screen.
        if ((entry.DragState & 0x0F) == 1) {
            InvalidateClientRect(Grown(Moved(r, entry.Offset.X, entry.Offset.Y), m));
        } else {
            InvalidateClientRect(Grown(r, m));
        }
        // The high nibble holds other state and is kept. The offset is the full distance from the
        // drag's origin and replaces the previous one, so repeated steps do not add up.
        entry.DragState = static_cast<uint8_t>((entry.DragState & 0xF0) | 1);
        entry.Offset = {d.x(), d.y()};
        TQVPixelRect moved;
        // The repainted area covers the vertical move and is widened by the horizontal distance on
        // both sides: 100 to 112 with a distance of -5 becomes 95 to 117.
        if (t == itNote || t == itRest || t == itHarmonicHead || t == itVolta) {
            moved = Moved(r, 0, d.y());
            moved.Left -= std::abs(d.x());
            moved.Right += std::abs(d.x());
        } else if (t == itClef || t == itKeySignature) {
            // Clefs and key signatures are repainted along the staff only, as the drop moves them
            // across only, though Offset holds both distances.
            moved = Moved(r, d.x(), 0);
        } else {
            moved = Moved(r, d.x(), d.y());
        }
        InvalidateClientRect(Grown(moved, m));
    };
    for (const auto& record : FSelPieces) {
        if (!record) continue;
        for (int i = 0; i < record->MeasureCount(); ++i) {
            const std::vector<TQVCalcItem*>* list = std::as_const(*record).MeasureList(i);
            if (!list) continue;
            for (TQVCalcItem* entry : *list)
                if (entry && entry->Item && (!notesMode || entry->Item->ItemType() == itNote)) store(*entry);
        }
    }
    // With a note in the selection the page objects stay where they are, just as the drop then
    // moves notes alone.
    if (notesMode) return;
    for (TQVCalcItem* entry : FSelObjects)
        if (entry) store(*entry);
}

// --- guides --------------------------------------------------------------------------------

void TQVWindow::DrawAnchorLine(TQVCanvas& canvas, TQVCalcItem& entry, bool& crosshair) {
    // Draws the guides of one entry and, on the way, settles FAnchorColumn and FAnchorTick, which
    // MoveSelectionBy later reads to re-attach. Only element entries with an item on a page take
    // part.
    if (entry.Kind != CalcKind::Element || !entry.Item) return;
    const TQVItem& item = *entry.Item;
    const uint8_t t = item.ItemType();
    const int page = ItemPageIndex(entry);
    if (page < 0) return;
    TQVPixelRect r = CalcItemRect(entry, entry.Rect, true);
    // Rect still holds the undragged place, so the provisional offset is added for the guides to
    // start at the dragged image.
    if ((entry.DragState & 0x0F) == 1) r = Moved(r, entry.Offset.X, entry.Offset.Y);
    const int middleY = (r.Top + r.Bottom) / 2;
    const TQVColumnLayout* column = entry.Column();
    const TQVMeasure* measure = item.GetMeasure();

    // The crosshair, once.
    const bool mouseItem = &entry == FLastSelected;
    const bool freeAnchored = IsFreeObject(t) && (measure || (column && !entry.IsPageItem()));
    const bool asks = OneOf(t, {6, 8, 28, 31, 33, 34, 36, 119, 150, 151, 153, 154}) || freeAnchored ||
                      (mouseItem && (t == 27 || t == 35 || IsSpanMark(t)));
    if (asks && !crosshair) {
        // The flag belongs to the caller and spans one whole drawing pass. In exclusive-or, a
        // second crosshair over the same lines would wipe out the first.
        crosshair = true;
        const TQVPixelRect view = GetViewRect();
        canvas.SetPen(clWhite, 1, TQVPenStyle::Dot);
        canvas.Line(r.Left, view.Top, r.Left, view.Bottom);
        canvas.Line(view.Left, middleY, view.Right, middleY);
        FDragGuideTrace.push_back({'C', r.Left, middleY, r.Left, middleY});
    }

    // One guide line from the item to an anchor point with its arrow head.
    auto guide = [&](int ax, int aTop, int aBottom, bool second) {
        QPoint from;
        QPoint to;
        // Three cases: the anchor lies wholly above the item, wholly below it, or beside it. Above
        // and below, the line starts at the middle of the facing edge, or for a second guide at
        // the corner on the anchor's side: for an item at 100 to 140 with top 200 and an anchor at
        // x 60 ending at 150, it runs from (100, 200) to (60, 150).
        if (aBottom < r.Top) {
            from = second ? QPoint(ax < r.Left ? r.Left : r.Right, r.Top)
                          : QPoint((r.Left + r.Right) / 2, r.Top);
            to = QPoint(ax, aBottom);
        } else if (aTop > r.Bottom) {
            from = second ? QPoint(ax < r.Left ? r.Left : r.Right, r.Bottom)
                          : QPoint((r.Left + r.Right) / 2, r.Bottom);
            to = QPoint(ax, aTop);
        } else {
            // The vertical ranges overlap here, so the line leaves the side facing the anchor and
            // aims at the anchor's middle height. If the anchor's x falls within the item, the
            // line starts at the bottom edge instead.
            const int aMiddle = (aTop + aBottom) / 2;
            if (ax < r.Left)
                from = QPoint(r.Left, middleY);
            else if (ax > r.Right)
                from = QPoint(r.Right, middleY);
            else
                from = QPoint(ax, r.Bottom);
            to = QPoint(ax, aMiddle);
        }
        canvas.SetPen(clWhite, 1, TQVPenStyle::Dot);
        canvas.Line(from.x(), from.y(), to.x(), to.y());
        DrawTargetArrowHead(canvas, from, to);
        FDragGuideTrace.push_back({'L', from.x(), from.y(), to.x(), to.y()});
    };

    // The anchor record and tick.
    TQVPiece* piece = column && column->System ? column->System->Piece : nullptr;
    const bool attachable = OneOf(t, {6, 7, 8, 28, 31, 33, 34, 36, 119, 150, 151, 153, 154}) ||
                            (t >= 155 && t <= 159) || IsSpanMark(t);
    const int tick = MeasureItem::StartOf(&item);
    const TQVColumnLayout* anchor = column;
    int anchorTick = tick;
    if (attachable && column) {
        // Every attachable entry writes these two fields, so the last one drawn decides which
        // column and tick the drop will use.
        FAnchorColumn = column->Index;
        FAnchorTick = tick;
        if (FDragAltCtrl && piece) {
            const bool centre = t == itChordSymbol || t == itLyric || t == itExpression || t == itChordFrame;
            // The place under the item counts, not the pointer: the middle for types that are set
            // centred on their position, the left edge for the others. UpdateMouseLocation leaves
            // its answer in the FMouse fields read below.
            const QPoint at(centre ? (r.Left + r.Right) / 2 : r.Left, middleY);
            UpdateMouseLocation(at, false);
            // Another piece, or no column under the item, leaves the item's own column and tick as
            // the anchor.
            if (FMousePiece == piece->GetIndex() && FMouseColumnLayout) {
                anchor = FMouseColumnLayout;
                FAnchorColumn = FMouseMeasure;
                // These types take the new column but keep their own tick, both in FAnchorTick and
                // in the guide; the others take the tick under the item too.
                const bool columnOnly = OneOf(t, {7, 28, 150, 151, 153, 154}) || (t >= 155 && t <= 159);
                if (!columnOnly) FAnchorTick = FMouseTick;
                anchorTick = FAnchorTick;
                if (columnOnly) anchorTick = tick;
            }
        }
    }
    if (!anchor) {
        // Page objects and items without a column: the crosshair only.
        if (t == itPartName && entry.System) {
            const int sx = UnitsXToClient(entry.System->Left, page);
            guide(sx, UnitsYToClient(entry.System->Top, page), UnitsYToClient(entry.System->Bottom, page),
                  false);
        }
        return;
    }
    const TQVColumnLayout& a = *anchor;
    // The anchor column can lie on another page than the item, so its positions are converted with
    // its own page index; the item's page serves when the column has none.
    const int aPage = [&] {
        const TQVCalcPage* p = PageOfColumn(a);
        return p ? static_cast<int>(p->PageIndex) : page;
    }();
    auto ax = [&](int32_t eighths) { return UnitsXToClient(eighths, aPage); };
    auto ay = [&](int32_t eighths) { return UnitsYToClient(eighths, aPage); };
    const int colTop = ay(a.Top), colBottom = ay(a.Bottom);
    // The row of the item's staff in the anchor column's system.
    const TQVStaff* staff = entry.Row ? entry.Row->Staff : nullptr;
    // When the system does not show the item's staff, the guides use the full height of the column
    // instead.
    const TQVCalcStaff* anchorRow = RowOfStaff(a.System, staff);
    const int rowTop = anchorRow ? ay(anchorRow->Top) : colTop;
    const int rowBottom = anchorRow ? ay(anchorRow->Bottom) : colBottom;
    // The part's rows in the anchor column's system.
    int partTop = rowTop, partBottom = rowBottom;
    if (a.System && staff && staff->Part()) {
        // Takes the top of the part's first shown row and the bottom of its last one, so that a
        // part with several staves is spanned as a whole. If none of its rows is shown, the values
        // of the single row stay.
        bool first = true;
        ForEachSystemRow(*a.System, [&](const TQVCalcStaff& row) {
            if (!row.Staff || row.Staff->Part() != staff->Part()) return;
            if (first) partTop = ay(row.Top);
            first = false;
            partBottom = ay(row.Bottom);
        });
    }
    // A tick position of the anchor column, or of another column reached by
    // going on Length ticks from a tick of it.
    auto endPosition = [&](int start, int length, int& x, int& top, int& bottom) {
        const TQVColumnLayout* c = &a;
        // Walks on through the following columns until the tick fits. From tick 48 over 96 ticks
        // in a column of 96, 144 becomes tick 48 of the next column. A tick exactly at the
        // column's end stays there, and the walk also stops at a column of length 0, at the last
        // column, or before one without a system.
        int at = start + length;
        if (piece) {
            const auto& layouts = piece->ColumnLayouts();
            size_t index = c->Index;
            while (at > c->Length && c->Length > 0 && index + 1 < layouts.size() && layouts[index + 1] &&
                   layouts[index + 1]->System) {
                at -= c->Length;
                c = layouts[++index].get();
            }
        }
        // The end may have moved to another system or page, so the page and the staff's row are
        // looked up again for the column reached.
        const TQVCalcPage* p = PageOfColumn(*c);
        const int pi = p ? p->PageIndex : aPage;
        x = UnitsXToClient(TickX(*c, at), pi);
        const TQVCalcStaff* row = RowOfStaff(c->System, staff);
        top = row ? UnitsYToClient(row->Top, pi) : UnitsYToClient(c->Top, pi);
        bottom = row ? UnitsYToClient(row->Bottom, pi) : UnitsYToClient(c->Bottom, pi);
    };
    auto startAreas = [&] { return ax(AfterStartAreas(a)); };

    if (IsFreeObject(t) && t != itOleObject) {
        // An object held by a measure or a column: to its own tick in its own
        // column, at the row it stands on (re-anchoring does not move it).
        const TQVColumnLayout& own = column ? *column : a;
        const TQVCalcPage* ownPage = PageOfColumn(own);
        const int op = ownPage ? static_cast<int>(ownPage->PageIndex) : page;
        const int x = UnitsXToClient(TickX(own, entry.Tick), op);
        const int top = entry.Row ? UnitsYToClient(entry.Row->Top, op) : UnitsYToClient(own.Top, op);
        const int bottom = entry.Row ? UnitsYToClient(entry.Row->Bottom, op) : UnitsYToClient(own.Bottom, op);
        if (t != itLine) {
            guide(x, top, bottom, false);
        } else if (const auto* line = dynamic_cast<const TQVLine*>(&item)) {
            // A line: from its own start point (at the tick, moved by its
            // offsets, and by the drag) to the row's top.
            TQVScore* score = Score();
            const TQVViewStyle vs = score ? score->GetEffectiveViewStyle() : TQVViewStyle::vsComposition;
            // A rectangle without size at the line's start point lets CalcItemRect do the
            // conversion to client pixels, the same way as for the item itself.
            const TQVCalcRect start{line->GetX1(vs), line->GetY1(vs), line->GetX1(vs), line->GetY1(vs)};
            TQVPixelRect p = CalcItemRect(entry, start, true);
            if ((entry.DragState & 0x0F) == 1) p = Moved(p, entry.Offset.X, entry.Offset.Y);
            canvas.SetPen(clWhite, 1, TQVPenStyle::Dot);
            canvas.Line(p.Left, p.Top, x, top);
            DrawTargetArrowHead(canvas, QPoint(p.Left, p.Top), QPoint(x, top));
            FDragGuideTrace.push_back({'L', p.Left, p.Top, x, top});
        }
    } else if (t == itTimeSignature) {
        const int x = tick == 0 ? ax(a.StartX) : ax(a.EndX);
        const int top = entry.Row ? ay(entry.Row->Top) : colTop;
        const int bottom = entry.Row ? ay(entry.Row->Bottom) : colBottom;
        guide(x, top, bottom, false);
    } else if (OneOf(t, {6, 8, 31, 119}) || (t == itChordFrame && measure)) {
        const bool column = t == 6 || t == 8;
        guide(ax(TickX(a, anchorTick)), column ? colTop : rowTop, column ? colBottom : rowBottom, false);
    } else if (t == 7 || (t >= 155 && t <= 159)) {
        // Tick 0 points behind the clef, key and time areas, not at the column's bare start, and
        // ticks from the column's length on point to its end.
        int x = tick <= 0 ? startAreas() : tick >= a.Length ? ax(a.EndX) : ax(TickX(a, tick));
        guide(x, colTop, colBottom, false);
    } else if (t == itMeasureNumber) {
        guide(tick <= 0 ? startAreas() : ax(TickX(a, tick - 1)), colTop, colBottom, false);
    } else if (OneOf(t, {28, 150, 151, 153, 154})) {
        // A tick above 0 that is not the column's length is looked up one lower, so tick 49 reads
        // the position of tick 48.
        int x = 0;
        if (tick <= 0)
            x = startAreas();
        else if (column && tick == column->Length)
            x = ax(a.EndX);
        else
            x = ax(TickX(a, tick - 1));
        guide(x, colTop, colBottom, false);
    } else if (t == itRest) {
        guide(ax(TickX(a, tick)), rowTop, rowBottom, false);
    } else if (t == itLyric || t == itExpression) {
        // To the note the text stands under when one of its voice starts at
        // the anchor tick, else to the tick on the text's row.
        if (const TQVCalcItem* note = NoteAt(a, item, anchorTick)) {
            const TQVPixelRect n = CalcItemRect(*note, note->Rect, true);
            guide((n.Left + n.Right) / 2, n.Top, n.Bottom, false);
        } else {
            guide(ax(TickX(a, anchorTick)), rowTop, rowBottom, false);
        }
    } else if (t == itPartName && a.System) {
        guide(ax(a.System->Left), partTop, partBottom, false);
    } else if (OneOf(t, {45, 50, 70, 71, 72})) {
        // These marks are owned by the note or other item they belong to, and their guide goes to
        // that owner's layout box: its right side for types 45, 70 and 71, its left side for 50
        // and 72. Without a laid-out owner no guide is drawn.
        const TQVItem* owner = dynamic_cast<const TQVItem*>(item.Owner());
        const TQVCalcItem* note = owner ? owner->LayoutItem : nullptr;
        if (note) {
            const TQVPixelRect n = CalcItemRect(*note, note->Rect, true);
            guide(OneOf(t, {45, 70, 71}) ? n.Right : n.Left, n.Top, n.Bottom, false);
        }
    } else if (t == itLiga) {
        const TQVItem* owner = dynamic_cast<const TQVItem*>(item.Owner());
        const TQVCalcItem* note = owner ? owner->LayoutItem : nullptr;
        if (note) {
            const TQVPixelRect n = CalcItemRect(*note, note->Rect, true);
            // Two guides: the first runs from the slur's upper left corner to the lower right
            // corner of the owning note.
            canvas.SetPen(clWhite, 1, TQVPenStyle::Dot);
            canvas.Line(r.Left, r.Top, n.Right, n.Bottom);
            DrawTargetArrowHead(canvas, QPoint(r.Left, r.Top), QPoint(n.Right, n.Bottom));
            FDragGuideTrace.push_back({'L', r.Left, r.Top, n.Right, n.Bottom});
            // The second goes to the place where the owner's length ends, which endPosition may
            // find in a later column.
            const int start = owner ? MeasureItem::StartOf(owner) : tick;
            int x = 0, top = 0, bottom = 0;
            endPosition(start, owner ? MeasureItem::LengthOf(owner) : 0, x, top, bottom);
            guide(x, partTop, partBottom, true);
        }
    } else if (t == itTuplet) {
        const auto* mark = dynamic_cast<const TQVMark*>(&item);
        const int span = mark ? MeasureItem::TupletSpan(*mark) : 0;
        guide(ax(TickX(a, tick)), rowTop, rowBottom, true);
        guide(ax(TickX(a, tick + span)), rowTop, rowBottom, true);
    } else if (IsSpanMark(t)) {
        // Span marks point to all rows of the part rather than to one staff.
        guide(ax(TickX(a, anchorTick)), partTop, partBottom, false);
        if (HasEndLine(item)) {
            int x = 0, top = 0, bottom = 0;
            // ValueWord is the length in ticks. It is added to the anchor tick, so the end guide
            // moves along when the mark is about to be re-attached.
            endPosition(anchorTick, item.Data().U16(MarkRec::ValueWord), x, top, bottom);
            guide(x, partTop, partBottom, true);
        }
    }
}

// Counts layout entries, not items: an item laid out in two entries that are both selected counts
// twice. Bar lines, measure handles and null entries add nothing.
int TQVWindow::CountSelectedEntries() const {
    int count = 0;
    auto counts = [](const TQVCalcItem* entry) {
        return entry && entry->Kind != CalcKind::BarLine && entry->Kind != CalcKind::MeasureHandle;
    };
    for (const auto& record : FSelPieces) {
        if (!record) continue;
        for (int m = 0; m < record->MeasureCount(); ++m)
            if (const std::vector<TQVCalcItem*>* list = std::as_const(*record).MeasureList(m))
                for (const TQVCalcItem* entry : *list)
                    count += counts(entry);
    }
    for (const TQVCalcItem* entry : FSelObjects)
        count += counts(entry);
    return count;
}

// One call toggles the guides. To take them off, the state has to be the same as when they were
// drawn, so such a call passes update as false: new offsets would move the lines, and the second
// pass would miss the first.
void TQVWindow::DrawDragFeedback(bool update) {
    // A drag not started yet has drawn nothing.
    if (FDragWaiting) FDragGuidesShown = false;
    if (!FSelectDrag || FDragWaiting || !HasParent()) return;
    // Once the button is up only guides still shown are taken off.
    if (!FDragMoving && !FDragGuidesShown) return;
    TQVScore* score = Score();
    if (!score) return;
    EnsureBuffer();
    // The clamp comes first because it sets FDragEndPoint, which StoreDragOffsets reads; the
    // drawing pass then reads the stored offsets.
    const bool notesMode = ClampDragEndPoint();
    if (update && FDragMoving) StoreDragOffsets(notesMode);

    // The trace describes the latest pass alone, including a pass that removes the guides.
    FDragGuideTrace.clear();
    const TQVPixelRect view = GetViewRect();
    {
        // The canvas lives in this block only, so painting on the buffer has ended before the
        // window is asked to repaint.
        TQVPaintDeviceCanvas canvas(&FBuffer, PixelsPerInch);
        canvas.Save();
        canvas.SetClipRect(ToRectF(view));
        // White in exclusive-or inverts each pixel it covers, and doing so twice restores it.
        // Antialiasing is off so that both passes cover the same whole pixels.
        canvas.SetPenMode(TQVPenMode::Xor);
        canvas.SetAntialias(false);
        canvas.SetPen(clWhite, 1, TQVPenStyle::Dot);
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        bool crosshair = false;
        try {
            for (const auto& record : FSelPieces) {
                if (!record) continue;
                for (int m = 0; m < record->MeasureCount(); ++m) {
                    const std::vector<TQVCalcItem*>* list = std::as_const(*record).MeasureList(m);
                    if (!list) continue;
                    for (TQVCalcItem* entry : *list)
                        if (entry) DrawAnchorLine(canvas, *entry, crosshair);
                }
            }
            for (TQVCalcItem* entry : FSelObjects)
                if (entry) DrawAnchorLine(canvas, *entry, crosshair);
        } catch (...) {
            // Balances Save before the exception goes on. FDragGuidesShown is then not flipped.
            canvas.Restore();
            throw;
        }
        canvas.Restore();
    }
    FDragGuidesShown = !FDragGuidesShown;
    // The class name is needed because the parameter update hides the widget's function of that
    // name. The rectangle is passed as origin, width and height, not as two corners.
    QWidget::update(QRect(view.Left, view.Top, view.Right - view.Left, view.Bottom - view.Top));
}

} // namespace qv
