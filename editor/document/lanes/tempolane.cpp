// The tempo lane: its curve, scale and cursor line, clicks and level drags.
#include "editor/document/lanes/tempolane.h"

#include "editing/editframe.h"
#include "layout/columntiming.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/tempoaction.h"
#include "model/types.h"
#include "model/undo.h"
#include "scorewindow/window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace qv {

namespace {

// Across, one lane unit is 4 ticks; downwards, one unit is one step of tempo.
constexpr int TicksPerUnit = 4;
// How near, in screen pixels at any zoom, the mouse must be to a level or a ramp's end to catch
// it.
constexpr int GripPixels = 4;
// Item types that carry a tempo change in their playback attributes.
constexpr uint8_t TempoTextType = 34;
constexpr uint8_t TempoSymbolType = 160;
constexpr uint8_t QuarterBeat = 2;

// Accepts null, as the start entry has no slot. The casts to TQVMark in this file rest on this
// test.
bool IsTempoMark(const TQVPositionEntry* slot) { return slot && slot->Item && slot->Item->ItemType() == itTempo; }

// A ramp's width in lane units.
int RampUnits(int ticks) { return ticks / TicksPerUnit; }

} // namespace

TQVTempoEditor::TQVTempoEditor(QWidget* parent) : TQVLane(parent) {
    FContentHeight = LaneHeight;
    FContentWidth = FPanelWidth;
}

// Rebuilds the lane from the window's current piece. The piece's own tempo goes in first with no
// slot, so entry 0 is the start tempo and the changes follow in column order; the edits and the
// cursor search count on that. The call does nothing while an update is open, and leaves an empty
// lane if there is no piece.
void TQVTempoEditor::Fill(TQVScore* score) {
    if (UpdateCount() > 0) return;
    TQVWindow* window = LaneWindow(score);
    TQVPiece* piece = window ? window->GetCurrentPiece() : nullptr;
    BeginUpdate();
    Clear();
    FScore = score;
    if (piece) {
        AddTempoItem(nullptr, piece->Tempo());
        // The smallest of the three counts, since the columns, their placing and their layouts may
        // differ in number and the loop indexes the layouts.
        const int columns = std::min({piece->PlacedColumns(), piece->GetColumnCount(), static_cast<int>(piece->ColumnLayouts().size())});
        for (int c = 0; c < columns; ++c) {
            TQVColumnLayout* layout = piece->ColumnLayouts()[c].get();
            if (!layout) continue;
            AddMeasure(layout);
            for (const auto& slot : layout->Positions) {
                if (!slot || !slot->Item) continue;
                const uint8_t type = slot->Item->ItemType();
                // A tempo mark counts wherever it stands; a text or symbol counts only in a slot
                // of kind Tempo, as the same item types also occur without a tempo.
                if (type == itTempo || ((type == TempoTextType || type == TempoSymbolType) && slot->Kind == PositionKind::Tempo))
                    AddTempoItem(slot.get(), 0);
            }
        }
    }
    EndUpdate();
    SyncSelection();
}

void TQVTempoEditor::Clear() {
    CancelDrag();
    FLevelDrag = false;
    FRampDrag = false;
    FMeasures.clear();
    FEntries.clear();
    FActiveIndex = -1;
    FContentWidth = FPanelWidth;
    InvalidateLane();
}

void TQVTempoEditor::AddMeasure(TQVColumnLayout* layout) {
    if (!layout) return;
    // The layout pointer is borrowed from the piece's list, so the lane has to be filled again
    // once the layouts are replaced.
    FMeasures.push_back({layout, {}});
    RequestRecalculate();
    InvalidateLane();
}

// With a slot this adds a change, whose tempo argument is not used: Recalculate works the tempo
// out from the slot. Without one it sets the start tempo, which is always the front entry, so a
// second such call replaces the first one's entry.
void TQVTempoEditor::AddTempoItem(TQVPositionEntry* slot, int tempo) {
    TTempoEntry entry;
    entry.Source = slot;
    if (slot) {
        entry.Tick = slot->Tick;
        entry.MeasureIndex = static_cast<int>(slot->ColumnIndex);
        // This inner tempo is the item's record and hides the parameter. A negative ramp counts as
        // none.
        if (const auto tempo = TempoActionOf(slot->Item)) entry.RampTicks = std::max(tempo->Ramp, 0);
        FEntries.push_back(entry);
    } else {
        entry.Tempo = tempo;
        if (FEntries.empty())
            FEntries.push_back(entry);
        else
            FEntries.front() = entry;
    }
    RequestRecalculate();
}

// Places the measures from left to right, then the entries, which need the measures' left edges.
// The entries have to be taken in order, because a relative change builds on the tempo before it.
void TQVTempoEditor::Recalculate() {
    int x = FPanelWidth;
    for (TMeasureEntry& m : FMeasures) {
        // Width and advance use the same rounded value, so neighbouring measures meet without a
        // gap: 386 ticks give 96 units in both.
        m.Rect = {x, 0, x + m.Layout->Length / TicksPerUnit, LaneHeight};
        x += m.Layout->Length / TicksPerUnit;
    }
    FContentWidth = x;
    // The base for a relative change with nothing before it; after Fill the start entry replaces
    // it at once.
    int previous = 60;
    for (size_t i = 0; i < FEntries.size(); ++i) {
        TTempoEntry& e = FEntries[i];
        int left = FPanelWidth;
        if (e.Source) {
            const bool known = e.MeasureIndex >= 0 && e.MeasureIndex < static_cast<int>(FMeasures.size());
            left = (known ? FMeasures[e.MeasureIndex].Rect.Left : FPanelWidth) + e.Tick / TicksPerUnit;
            if (IsTempoMark(e.Source)) {
                const auto& mark = static_cast<const TQVMark&>(*e.Source->Item);
                // Bits 4 and 5 of ViewFlags are the number of dots, so flags of 0x20 mean two.
                // BeatTempo turns beat, number and dots into the tempo that the curve shows.
                e.Tempo = static_cast<int>(
                    BeatTempo(mark.Value(), mark.ValueWord(), (mark.Data().U8(MarkRec::ViewFlags) >> 4) & 3));
            } else {
                // The slot holds the value plus 100, and Extra marks it as relative. A stored 220
                // without Extra is tempo 120; a stored 90 with Extra is -10, so after tempo 130 it
                // gives 120.
                const int value = static_cast<int16_t>(e.Source->Value) - 100;
                e.Tempo = e.Source->Extra ? previous + value : value;
                if (e.Tempo < MinTempo) e.Tempo = MinTempo;
            }
        }
        previous = e.Tempo;
        // An entry reaches to the start of the next one, so its right edge is known only now. Two
        // changes at the same place leave the earlier one with no width.
        if (i > 0) FEntries[i - 1].Rect.Right = left;
        // Faster is higher: tempo 120 has its top at 125, tempo 140 at 105.
        e.Rect = {left, 245 - e.Tempo, left, 250 - e.Tempo};
    }
    // The last tempo holds to the end of the content, but never ends left of its own start.
    if (!FEntries.empty()) FEntries.back().Rect.Right = std::max(FContentWidth, FEntries.back().Rect.Left);
    UpdateScrollBars();
}

// --- following ---------------------------------------------------------------------

void TQVTempoEditor::SetActiveIndex(int index) {
    const int count = static_cast<int>(FEntries.size());
    // An index out of range is ignored, which lets the arrow keys step past either end without a
    // check of their own.
    if (index < 0 || index >= count) return;
    if (FActiveIndex >= 0 && FActiveIndex < count) FEntries[FActiveIndex].Selected = false;
    FActiveIndex = index;
    FEntries[index].Selected = true;
    // The start entry has no place of its own and leaves the cursor measure as it is.
    if (FEntries[index].Source) FCursorMeasure = FEntries[index].MeasureIndex;
    InvalidateLane();
    ScrollToActive();
}

// Makes the tempo in force at the score cursor active. While FSyncing is set the call returns at
// once, so a cursor move that began in this lane does not come back to it.
void TQVTempoEditor::SyncToCursor() {
    TQVWindow* window = LaneWindow(FScore);
    if (FSyncing || !window || FEntries.empty()) return;
    FCursorMeasure = window->FCursorMeasure;
    FCursorTick = window->FCursorTick;
    int active = 0;
    for (int i = 1; i < static_cast<int>(FEntries.size()); ++i) {
        const TTempoEntry& e = FEntries[i];
        // The last match wins, and entry 0 stands when there is none. With changes at ticks 0 and
        // 96 of measure 2, a cursor at tick 95 gives the first and at tick 96 the second.
        if (e.MeasureIndex < FCursorMeasure || (e.MeasureIndex == FCursorMeasure && e.Tick <= FCursorTick)) active = i;
    }
    FSyncing = true;
    SetActiveIndex(active);
    FSyncing = false;
    // Making the change in force active puts the line at its mark; the line
    // stands at the score cursor, and the lane follows it there.
    FCursorMeasure = window->FCursorMeasure;
    FCursorTick = window->FCursorTick;
    ScrollToActive();
    InvalidateLane();
}

void TQVTempoEditor::SyncSelection() {
    if (FSyncing) return;
    // SetActiveIndex takes the flag only from the entry that was active before, so the others are
    // cleared here.
    for (TTempoEntry& e : FEntries) e.Selected = false;
    SyncToCursor();
}

void TQVTempoEditor::ScrollToActive() {
    QScrollBar* v = VertBar();
    if (FActiveIndex >= 0 && FActiveIndex < static_cast<int>(FEntries.size())) {
        const int margin = Scaled(10);
        // The level is brought into view with 10 units to spare above and below.
        const int top = Scaled(FEntries[FActiveIndex].Rect.Top) - margin;
        const int bottom = Scaled(FEntries[FActiveIndex].Rect.Bottom) + margin;
        if (top < v->value())
            ScrollBarTo(v, top);
        else if (bottom > v->value() + v->pageStep())
            ScrollBarTo(v, bottom - v->pageStep());
    } else {
        ScrollBarTo(v, 0);
    }
    if (FCursorMeasure < 0 || FCursorMeasure >= static_cast<int>(FMeasures.size())) return;
    QScrollBar* h = HorzBar();
    const TQVLaneRect& r = FMeasures[FCursorMeasure].Rect;
    // The scale covers the left PanelPixels of the lane, so a measure's start has to be scrolled
    // to the right of it.
    if (Scaled(r.Left) - PanelPixels() < h->value())
        ScrollBarTo(h, Scaled(r.Left) - PanelPixels());
    else if (Scaled(r.Right) > h->value() + h->pageStep())
        ScrollBarTo(h, Scaled(r.Right) - h->pageStep());
}

// --- painting ----------------------------------------------------------------------

void TQVTempoEditor::PaintLane(QPainter& p, const QRect& clip) {
    const int pw = PanelPixels();
    const int sx = HorzBar()->value();
    const int sy = VertBar()->value();
    const QRect area = LaneArea();
    const int bottom = Scaled(LaneHeight) - sy;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(clip, LaneColor(0xEED8D2));
    // Scale.
    QFont font("Arial");
    // A font size must be above zero, so it is held at 1 point or more; zoom 100 gives 8 points.
    font.setPointSizeF(std::max(1.0, FZoom * 8 / 100.0));
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawLine(pw - 1, -sy, pw - 1, bottom);
    const QFontMetrics metrics(font);
    for (int t = 0; t <= 240; t += 10) {
        const int y = Scaled(245 - t) - sy - 5;
        p.drawLine(pw - 4, y, pw - 1, y);
        // Every third line has its number. drawText takes the baseline, so half the height is
        // taken off and the ascent added to centre the digits on the line.
        if (t % 30 == 0) p.drawText(0, y - metrics.height() / 2 + metrics.ascent(), QString::number(t));
    }
    // Measures and the curve, right of the scale.
    p.setClipRect(QRect(QPoint(pw, 0), area.bottomRight()).intersected(clip));
    // Finds the first measure that reaches past the scale by binary search, which works because
    // Recalculate places the measures in rising order.
    auto first = std::lower_bound(FMeasures.begin(), FMeasures.end(), sx + pw,
                                  [&](const TMeasureEntry& m, int x) { return Scaled(m.Rect.Right) < x; });
    for (auto m = first; m != FMeasures.end() && Scaled(m->Rect.Left) - sx <= area.width(); ++m) {
        const QRect r = LaneToClient(m->Rect);
        p.setPen(Qt::black);
        p.drawLine(r.right() + 1, r.top(), r.right() + 1, bottom);
        p.drawLine(r.left(), bottom - 3, r.right() + 1, bottom - 3);
        p.drawText(r.left() + 2, r.top() + metrics.ascent(), QString::number(m->Layout->MeasureNumber));
        // The high byte holds the number of beats: 0x0304 gives 3 and so two dotted lines. With 0
        // or 1 beats the loop does not run, and nothing is divided by zero.
        const int beats = m->Layout->TimeSignature >> 8;
        QPen dotted(Qt::gray);
        dotted.setStyle(Qt::DotLine);
        p.setPen(dotted);
        for (int j = 1; j < beats; ++j) {
            // Example at zoom 100: 384 ticks in 4 beats are 96 / 4 = 24 units each, with lines at
            // 24, 48 and 72.
            const int x = r.left() + Scaled(j * (m->Layout->Length / TicksPerUnit / beats));
            p.drawLine(x, r.top(), x, bottom);
        }
    }
    for (int i = 0; i < static_cast<int>(FEntries.size()); ++i) {
        const TTempoEntry& e = FEntries[i];
        const QRect r = LaneToClient(e.Rect);
        // The pixel to spare is for the lines drawn at right() + 1.
        if (r.right() < clip.left() - 1 || r.left() > clip.right() + 1) continue;
        const bool marked = e.Selected || i == FActiveIndex;
        p.setPen(QPen(marked ? QColor(Qt::red) : FFocused ? LaneColor(0x800000) : QColor(Qt::gray)));
        // The ramp from the tempo before, then the level.
        const int rampEnd = r.left() + Scaled(RampUnits(e.RampTicks));
        // Without a ramp, rampEnd equals the left edge and this is an upright step between the two
        // levels.
        if (i > 0) p.drawLine(r.left(), LaneToClient(FEntries[i - 1].Rect).top(), rampEnd, r.top());
        // A ramp may be longer than the stretch up to the next change; the level line is then a
        // single point instead of running backwards.
        p.drawLine(rampEnd, r.top(), std::max(rampEnd, r.right() + 1), r.top());
        const int half = std::max(1, FZoom * 3 / 100);
        p.setPen(Qt::red);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rampEnd - half, r.top() - half, 2 * half, 2 * half);
    }
    // The score cursor's line.
    if (FCursorMeasure >= 0 && FCursorMeasure < static_cast<int>(FMeasures.size())) {
        const int x = LaneToClient(FMeasures[FCursorMeasure].Rect).left() + Scaled(FCursorTick / TicksPerUnit);
        // Exclusive or keeps whatever lies under the line visible. The usual mode is set again
        // afterwards, or later painting would be inverted too.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(FFocused ? QColor(Qt::yellow) : LaneColor(0x808000), 3));
        p.drawLine(x, -sy, x, bottom);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

// --- edits, mouse and keys -----------------------------------------------------------

bool TQVTempoEditor::HasRecord(int index) const {
    // Index 0, the start tempo, is refused, so callers that pass this test can read the entry
    // before.
    return index > 0 && index < static_cast<int>(FEntries.size()) && FEntries[index].Source &&
           CarriesTempoAction(FEntries[index].Source->Item);
}

// Writes the record of a text or symbol as one undo step. The entry must have a slot, which the
// callers make sure of with HasRecord.
void TQVTempoEditor::WriteTempoAction(int index, int value, int ramp) {
    TTempoEntry& e = FEntries[index];
    TQVItem* item = e.Source->Item;
    TQVTempoAction tempo = TempoActionOf(item).value_or(TQVTempoAction{});
    // Equal values end here without an undo step, but only if the item already has a record: one
    // that matches the default values still has to be written.
    if (tempo.Value == value && tempo.Ramp == ramp && TempoActionOf(item)) return;
    tempo.Value = value;
    tempo.Ramp = ramp;
    {
        TQVEditFrame frame(*FScore, UndoKind::ItemProperties);
        if (frame.Refused()) return;
        frame.SaveItem(item);
        SetTempoAction(item, tempo);
        // The tempo goes on from here: every later column plays it.
        frame.Touched(0);
        WhileSyncing([&] { frame.Finish(); });
    }
    // Fill clears the active index and then picks one by the cursor, so the edited entry is made
    // active again. References into FEntries, such as e, are no longer valid after Fill.
    const int active = FActiveIndex;
    Fill(FScore);
    SetActiveIndex(active);
}

// Changes a tempo by d in one of three places: the piece's own tempo for the start entry, the mark
// itself for a tempo mark, the item's record for a text or symbol.
void TQVTempoEditor::ChangeTempo(int index, int d) {
    TQVWindow* window = LaneWindow(FScore);
    TQVPiece* piece = window ? window->GetCurrentPiece() : nullptr;
    if (!piece || index < 0 || index >= static_cast<int>(FEntries.size())) return;
    const TTempoEntry& e = FEntries[index];
    // The limits apply to the tempo that results, not to the stored value, which may be a negative
    // difference.
    const int tempo = std::clamp(e.Tempo + d, MinTempo, MaxTempo);
    if (e.Source && !IsTempoMark(e.Source)) {
        // A text or symbol: its record's value, the tempo itself or the
        // change from the tempo before.
        if (!HasRecord(index)) return;
        const TQVTempoAction action = TempoActionOf(e.Source->Item).value_or(TQVTempoAction{});
        // Example: the tempo before is 100, this one 90 and d is 5. An absolute record gets 95, a
        // relative one 95 - 100 = -5.
        WriteTempoAction(index, action.Absolute() ? tempo : tempo - FEntries[index - 1].Tempo, action.Ramp);
        return;
    }
    {
        TQVEditFrame frame(*FScore, UndoKind::ItemProperties);
        if (frame.Refused()) return;
        if (!e.Source) {
            if (tempo == piece->Tempo()) return;
            frame.SaveProperties(ObjectKind::Piece, piece);
            piece->SetTempo(tempo);
            frame.Touched(0);
        } else {
            auto& mark = static_cast<TQVMark&>(*e.Source->Item);
            const int dots = (mark.Data().U8(MarkRec::ViewFlags) >> 4) & 3;
            // The curve shows the tempo in quarters, so an edited mark is written as an undotted
            // quarter with that number, whatever beat it had. One that already says so returns
            // before anything is saved.
            if (mark.Value() == QuarterBeat && dots == 0 && mark.ValueWord() == tempo) return;
            TQVObject* owner = mark.Owner();
            frame.Save(owner);
            mark.Data().SetU8(MarkRec::Value, QuarterBeat);
            // Clears the two dot bits and keeps the rest: 0x75 becomes 0x45.
            mark.Data().SetU8(MarkRec::ViewFlags, mark.Data().U8(MarkRec::ViewFlags) & ~0x30);
            mark.Data().SetU16(MarkRec::ValueWord, static_cast<uint16_t>(tempo));
            frame.Touched(0);
        }
        WhileSyncing([&] { frame.Finish(); });
    }
    const int active = FActiveIndex;
    Fill(FScore);
    SetActiveIndex(active);
}

void TQVTempoEditor::ChangeRamp(int index, int units) {
    if (!HasRecord(index) || units == 0) return;
    const TTempoEntry& e = FEntries[index];
    const auto action = TempoActionOf(e.Source->Item);
    // A new record keeps the tempo the item plays now.
    const int value = action ? action->Value : e.Tempo - FEntries[index - 1].Tempo;
    // One unit is 4 ticks. A ramp of 48 pulled back by 20 units would be 48 - 80 = -32 and becomes
    // 0; the upper limit is the largest signed 16-bit number.
    const int ramp = std::clamp((action ? action->Ramp : 0) + units * TicksPerUnit, 0, 0x7FFF);
    WriteTempoAction(index, value, ramp);
}

void TQVTempoEditor::IncTempo() { ChangeTempo(FActiveIndex, 1); }
void TQVTempoEditor::DecTempo() { ChangeTempo(FActiveIndex, -1); }

// Only the horizontal place decides, at any height within the lane. The pixel after right() counts
// as well and the first match wins, so an earlier entry takes a pixel it shares with the next. The
// scale and the space below the lane give -1.
int TQVTempoEditor::HitTest(QPoint p) const {
    if (p.x() < PanelPixels() || !LaneArea().contains(p) || p.y() > Scaled(LaneHeight) - VertBar()->value()) return -1;
    for (int i = 0; i < static_cast<int>(FEntries.size()); ++i) {
        const QRect r = LaneToClient(FEntries[i].Rect);
        if (p.x() >= r.left() && p.x() <= r.right() + 1) return i;
    }
    return -1;
}

void TQVTempoEditor::MoveWindowCursor(int measure, int tick) {
    TQVWindow* window = LaneWindow(FScore);
    FCursorMeasure = measure;
    FCursorTick = tick;
    InvalidateLane();
    if (!window) return;
    // Set around the call so that SyncToCursor does nothing if the moved cursor reports back here.
    FSyncing = true;
    window->MoveCursorTo(measure, tick, true);
    FSyncing = false;
}

void TQVTempoEditor::UpdateFeedback() {
    if ((!FLevelDrag && !FRampDrag) || FActiveIndex < 0 || FActiveIndex >= static_cast<int>(FEntries.size())) {
        HideFeedback();
        return;
    }
    const TTempoEntry& e = FEntries[FActiveIndex];
    const QRect r = LaneToClient(e.Rect);
    if (FRampDrag) {
        // The ramp from the tempo before to the end where the mouse has it.
        const int before = LaneToClient(FEntries[FActiveIndex - 1].Rect).top();
        // The end moves by the distance dragged, not to the mouse itself, so it does not jump when
        // caught slightly off. Below it is held at the entry's left edge, where the ramp has no
        // length.
        const int end = r.left() + Scaled(RampUnits(e.RampTicks)) + FDragAt.x() - FDragStart.x();
        SetFeedbackLine(QPoint(r.left(), before), QPoint(std::max(end, r.left()), r.top()));
        return;
    }
    const int y = r.top() + FDragAt.y() - FDragStart.y();
    SetFeedback(QRect(QPoint(r.left(), y), QPoint(r.right() + 1, y)));
}

// A record without a ramp has its end at the entry's left edge, so a new ramp can be pulled out
// from there. The grip runs from 4 pixels before the end to 3 after it.
bool TQVTempoEditor::AtRampEnd(int index, QPoint p) const {
    if (!HasRecord(index)) return false;
    const QRect r = LaneToClient(FEntries[index].Rect);
    const int end = r.left() + Scaled(RampUnits(FEntries[index].RampTicks));
    return p.x() >= end - GripPixels && p.x() < end + GripPixels;
}

void TQVTempoEditor::mousePressEvent(QMouseEvent* event) {
    setFocus();
    const QPoint pos = event->position().toPoint();
    const int hit = HitTest(pos);
    if (hit < 0) {
        for (TTempoEntry& e : FEntries) e.Selected = false;
        InvalidateLane();
        return;
    }
    SetActiveIndex(hit);
    // The cursor goes to the click.
    for (int m = 0; m < static_cast<int>(FMeasures.size()); ++m) {
        const QRect r = LaneToClient(FMeasures[m].Rect);
        // The first measure whose right edge lies past the click is the one that was hit.
        if (r.right() + 1 > pos.x()) {
            // Pixels to ticks: 30 pixels into the measure are 120 ticks at zoom 100 and 60 at zoom
            // 200.
            MoveWindowCursor(m, (pos.x() - r.left()) * 100 / FZoom * TicksPerUnit);
            break;
        }
    }
    const QRect r = LaneToClient(FEntries[hit].Rect);
    // A drag starts only on a press less than 4 pixels above or below the level; elsewhere the
    // click just chooses the entry and moves the cursor.
    if (std::abs(pos.y() - r.top()) < GripPixels) {
        // At the ramp's end of a change with a ramp the end moves sideways;
        // elsewhere the level moves.
        FRampDrag = AtRampEnd(hit, pos);
        FLevelDrag = !FRampDrag;
        FDragging = true;
        FDragStart = FDragAt = pos;
        UpdateFeedback();
    }
}

void TQVTempoEditor::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (FDragging) {
        FDragAt = pos;
        UpdateFeedback();
        return;
    }
    const int hit = HitTest(pos);
    // The same tests as in the press, so the pointer's shape tells which drag a press would start.
    if (hit >= 0 && std::abs(pos.y() - LaneToClient(FEntries[hit].Rect).top()) < GripPixels)
        setCursor(AtRampEnd(hit, pos) ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    else
        unsetCursor();
}

void TQVTempoEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (!FDragging) return;
    FDragging = false;
    HideFeedback();
    // The kind of drag is copied and the flags are cleared before the edit, which fills the lane
    // again.
    const bool level = FLevelDrag;
    const bool ramp = FRampDrag;
    FLevelDrag = false;
    FRampDrag = false;
    const QPoint pos = event->position().toPoint();
    try {
        // Screen y grows downwards, so start minus end makes an upward drag raise the tempo: 20
        // pixels up are +20 at zoom 100 and +10 at zoom 200.
        if (level) ChangeTempo(FActiveIndex, (FDragStart.y() - pos.y()) * 100 / FZoom);
        else if (ramp) ChangeRamp(FActiveIndex, (pos.x() - FDragStart.x()) * 100 / FZoom);
    } catch (const std::exception&) {
    }
}

void TQVTempoEditor::keyPressEvent(QKeyEvent* event) {
    const int count = static_cast<int>(FEntries.size());
    const bool alt = event->modifiers() & Qt::AltModifier;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    try {
        switch (event->key()) {
        case Qt::Key_Home:
        case Qt::Key_End:
            if (count > 0) SetActiveIndex(event->key() == Qt::Key_End ? count - 1 : 0);
            return;
        case Qt::Key_Left:
            // With nothing active Left begins at the last entry and Right at the first. In an
            // empty lane the index is -1 and SetActiveIndex ignores it.
            SetActiveIndex(FActiveIndex < 0 ? count - 1 : FActiveIndex - 1);
            return;
        case Qt::Key_Right:
            SetActiveIndex(FActiveIndex < 0 ? 0 : FActiveIndex + 1);
            return;
        case Qt::Key_Up:
            // Up and Down change the tempo only with Alt, plus and minus only on the keypad.
            // Without them the keys are still taken and do nothing.
            if (alt) IncTempo();
            return;
        case Qt::Key_Down:
            if (alt) DecTempo();
            return;
        case Qt::Key_Plus:
            if (keypad) IncTempo();
            return;
        case Qt::Key_Minus:
            if (keypad) DecTempo();
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    } catch (const std::exception&) {
    }
}

} // namespace qv
