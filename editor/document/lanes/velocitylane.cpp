// The velocity lane: layout, painting, selection, mouse, keys and the
// velocity commands.
#include "editor/document/lanes/velocitylane.h"

#include "editing/editframe.h"
#include "model/bend.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/undo.h"
#include "scorewindow/window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace qv {

namespace {

// Highest velocity the lane writes. Values are clamped to 0..127 before they go into a record,
// while the painted scale and grid run on to 128 so that they divide evenly into steps of 16.
constexpr int MaxVelocity = 127;
// Pixels from the top of a velocity rectangle that start a drag.
constexpr int GripPixels = 4;

// Gives null when the entry's item is not a note, so callers test the result before reading a
// velocity through it.
TQVNote* NoteOf(const TQVVelocityEditor::TNoteEntry& e) { return dynamic_cast<TQVNote*>(e.Item->Item); }

// Follows the item without a null test: an entry must hold a valid item.
TQVMeasure* MeasureOf(const TQVVelocityEditor::TNoteEntry& e) { return e.Item->Item->GetMeasure(); }

} // namespace

TQVVelocityEditor::TQVVelocityEditor(QWidget* parent) : TQVNoteLane(parent) {
    FContentHeight = LaneHeight;
    FContentWidth = FPanelWidth;
}

void TQVVelocityEditor::SetNoteWidth(int value) {
    // A width below 1 would leave entries without a column to click on, or with a negative one.
    FNoteWidth = std::max(value, 1);
    RequestRecalculate();
    InvalidateLane();
}

void TQVVelocityEditor::SetPanelWidth(int value) {
    FPanelWidth = std::max(value, 1);
    RequestRecalculate();
    InvalidateLane();
}

int TQVVelocityEditor::AlignPosition(const TNoteEntry& e) {
    // An effect has its own start in its record, so its place comes from there and not from the
    // position of the item it belongs to.
    if (e.Effect) return e.Effect->Data().I16(EffectRec::Start);
    return LaneEntryPosition(e);
}

// Reads the raw velocity byte from the record, which sets the height of the bar. EffectiveVelocity
// asks GetVelocity instead and sets VelocityTop, so the two heights of one entry can differ. An
// item that is neither an effect nor a note counts as 0.
int TQVVelocityEditor::ComputedVelocity(const TNoteEntry& e) {
    if (e.Effect) return e.Effect->Data().U8(EffectRec::ComputedVelocity);
    const TQVNote* note = NoteOf(e);
    return note ? note->Data().U8(NoteRec::Velocity) : 0;
}

int TQVVelocityEditor::EffectiveVelocity(const TNoteEntry& e) {
    if (e.Effect) return e.Effect->GetVelocity();
    const TQVNote* note = NoteOf(e);
    return note ? note->GetVelocity() : 0;
}

// --- filling ---------------------------------------------------------------------

void TQVVelocityEditor::Clear() {
    ClearEntries();
    FContentWidth = FPanelWidth;
}

void TQVVelocityEditor::AddMeasure(TQVMeasure* measure) {
    if (!measure) return;
    // A LastEntry of -1 marks a measure without entries; Recalculate sets the real index and the
    // rectangle.
    FMeasures.push_back({measure, -1, {}});
    RequestRecalculate();
    InvalidateLane();
}

void TQVVelocityEditor::AddNote(TQVCalcItem* item) {
    const int at = InsertNoteEntry(item);
    // A negative index means that no entry was inserted, so there is nothing to lay out or
    // activate.
    if (at < 0) return;
    RequestRecalculate();
    InvalidateLane();
    if (AtCursor(at)) SetActiveIndex(at);
}

// Lays the entries out from left to right in one pass and gives each measure its rectangle when
// the next one begins. This relies on the entries of a measure standing next to each other in
// FEntries; a measure met twice would keep only its last stretch.
void TQVVelocityEditor::Recalculate() {
    if (FMeasures.empty()) {
        FContentWidth = FPanelWidth;
        UpdateScrollBars();
        return;
    }
    // Stale indices must go first, because the pass below sets only measures that have entries,
    // and the last loop tells the empty ones by -1.
    for (TMeasureEntry& m : FMeasures) m.LastEntry = -1;
    int x = FPanelWidth;
    int current = -1;
    int w = 0;
    // Ends the measure being laid out, with x still at its left edge. At the first entry no
    // measure is open yet, so the call does nothing.
    auto close = [&](int last) {
        if (current < 0 || current >= static_cast<int>(FMeasures.size())) return;
        FMeasures[current].Rect = {x, 0, x + w, 0};
        FMeasures[current].LastEntry = last;
    };
    for (int i = 0; i < static_cast<int>(FEntries.size()); ++i) {
        TNoteEntry& e = FEntries[i];
        if (e.MeasureIndex != current) {
            close(i - 1);
            x += w;
            current = e.MeasureIndex;
            // One unit is kept free at the left of each measure for the line between measures.
            // With a note width of 6 and a measure starting at 24, two entries get bars 25..30 and
            // 31..36, and the next measure starts at 37.
            w = 1;
        }
        w += FNoteWidth;
        e.VelocityTop = Baseline - EffectiveVelocity(e);
        e.Bar = {x + w - FNoteWidth, Baseline - ComputedVelocity(e), x + w - 1, Baseline};
    }
    // The loop closes a measure only when another one follows, so the last is closed here, before
    // x moves past it.
    close(static_cast<int>(FEntries.size()) - 1);
    x += w;
    FContentWidth = x;
    // A measure without entries takes no width: it sits where the next begins.
    int running = FPanelWidth;
    // Giving empty measures a place too keeps the rectangles in rising order, which the binary
    // searches in PaintLane depend on.
    for (TMeasureEntry& m : FMeasures) {
        if (m.LastEntry >= 0)
            running = m.Rect.Right;
        else
            m.Rect = {running, 0, running, 0};
    }
    UpdateScrollBars();
}

// --- geometry ----------------------------------------------------------------------

QRect TQVVelocityEditor::ColumnRect(int index) const {
    const TNoteEntry& e = FEntries[index];
    // The column reaches from the top of the lane to the baseline and one unit past the bar, so a
    // click above a low bar or in the gap after it still finds the entry.
    return LaneToClient({e.Bar.Left, 0, e.Bar.Right + 1, e.Bar.Bottom});
}

QRect TQVVelocityEditor::VelocityRect(int index) const {
    const TNoteEntry& e = FEntries[index];
    return LaneToClient({e.Bar.Left, e.VelocityTop, e.Bar.Right, e.Bar.Bottom});
}

int TQVVelocityEditor::HitTest(QPoint p) const {
    // Content scrolled under the panel must not react, so points over the panel are refused before
    // the columns are tried.
    if (p.x() < PanelPixels() || !LaneArea().contains(p)) return -1;
    for (int i = 0; i < static_cast<int>(FEntries.size()); ++i)
        if (ColumnRect(i).contains(p)) return i;
    return -1;
}

void TQVVelocityEditor::InvalidateEntry(int index) {
    if (index < 0 || index >= static_cast<int>(FEntries.size())) return;
    // As the column has the full height, one call after a velocity change repaints both the old
    // and the new top. The extra pixel covers rounding and the outline.
    InvalidateLaneRect(ColumnRect(index).adjusted(-1, -1, 1, 1));
}

// --- selection ---------------------------------------------------------------------

void TQVVelocityEditor::SetActiveIndex(int index) {
    if (index == FActiveIndex) return;
    const int count = static_cast<int>(FEntries.size());
    // The old index is checked again because the entries may have been cleared or refilled since
    // it was set.
    if (FActiveIndex >= 0 && FActiveIndex < count) {
        FEntries[FActiveIndex].Selected = false;
        InvalidateEntry(FActiveIndex);
    }
    FActiveIndex = index;
    if (index < 0 || index >= count) {
        FActiveIndex = -1;
        return;
    }
    TNoteEntry& e = FEntries[index];
    FActiveMeasure = e.MeasureIndex;
    e.Selected = true;
    InvalidateEntry(index);
    TQVWindow* window = LaneWindow(FScore);
    // While a sync is running the cursor is already being handled, so only the lane's own state
    // changes; moving the cursor again would send the two round in a circle.
    if (FSyncing || !window) return;
    ScrollToActive();
    TQVMeasure* measure = MeasureOf(e);
    const int before = window->FCursorMeasure;
    // The flag keeps the cursor calls below from coming back into this method's window part.
    FSyncing = true;
    window->SetCursorMeasure(measure->Index());
    window->SetCursorTick(LaneEntryPosition(e));
    window->ValidateCursor(false);
    FSyncing = false;
    // Reports of the cursor move were held off by FSyncing, so a change of measure is taken up
    // here, after the flag is cleared.
    if (window->FCursorMeasure != before) SyncToCursor();
}

// --- scrolling ---------------------------------------------------------------------

void TQVVelocityEditor::ScrollToActive() {
    // During a mouse press or release the content must stay still, or the entry would slide away
    // from under the pointer.
    if (FMouseHoldsScroll) return;
    const int count = static_cast<int>(FEntries.size());
    const bool entry = FActiveIndex >= 0 && FActiveIndex < count;
    TQVLaneRect target;
    if (entry) {
        // The bar with its own velocity above it, when that is higher.
        target = FEntries[FActiveIndex].Bar;
        target.Top = std::min(target.Top, FEntries[FActiveIndex].VelocityTop);
    } else if (FActiveMeasure >= 0 && FActiveMeasure < static_cast<int>(FMeasures.size()))
        target = FMeasures[FActiveMeasure].Rect;
    else
        return;
    QScrollBar* h = HorzBar();
    // The panel covers the left of the view, so the entry has to come to rest beside it and not at
    // the edge of the widget.
    const int left = Scaled(target.Left) - PanelPixels();
    const int right = Scaled(target.Right);
    if (left < h->value())
        ScrollBarTo(h, left);
    else if (right > h->value() + h->pageStep())
        ScrollBarTo(h, right - h->pageStep());
    QScrollBar* v = VertBar();
    // A measure has no height of its own to aim at, so the lane shows its top.
    if (!entry) {
        ScrollBarTo(v, 0);
        return;
    }
    // With a top of 20, a bottom of 120 and a page of 60, the bottom alone would ask for 60 and
    // hide the top; the smaller value, 20, is taken.
    const int top = Scaled(target.Top);
    const int bottom = Scaled(target.Bottom);
    // A bar taller than the lane keeps its top in sight.
    if (top < v->value())
        ScrollBarTo(v, top);
    else if (bottom > v->value() + v->pageStep())
        ScrollBarTo(v, std::min(bottom - v->pageStep(), top));
}

// --- painting ----------------------------------------------------------------------

void TQVVelocityEditor::PaintLane(QPainter& p, const QRect& clip) {
    const int pw = PanelPixels();
    const int ch = Scaled(LaneHeight);
    const int sy = VertBar()->value();
    const int right = LaneArea().width();
    const int bottom = LaneArea().height();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Panel, note area and the space below the content.
    p.fillRect(clip, Qt::white);
    p.fillRect(QRect(0, -sy, pw, ch), palette().color(QPalette::Button));
    p.fillRect(QRect(QPoint(4, -sy), QPoint(pw - 7, ch - sy - 1)), Qt::white);
    // Grid across the note area.
    auto level = [&](int v) { return ch - Scaled(10) - Scaled(v) - sy; };
    p.setPen(LaneColor(0xC0C0C0));
    for (int v = 0; v <= 128; v += 16) p.drawLine(pw, level(v), right, level(v));
    // Scale.
    QFont font("Arial");
    // Qt needs a point size above zero. The size is 6 at a zoom of 100, and small zooms stop at 1.
    font.setPointSizeF(std::max(1.0, FZoom * 6 / 100.0));
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetrics metrics(font);
    for (int v : {0, 64, 128}) {
        const QString label = QString::number(v);
        const int x = (pw - metrics.horizontalAdvance(label) - 2) / 2;
        p.drawText(x, level(v) - metrics.height() / 2 + metrics.ascent(), label);
    }
    for (int v = 16; v <= 112; v += 16)
        if (v != 64) p.drawLine(Scaled(8), level(v), pw - Scaled(10), level(v));
    for (int v = 8; v <= 120; v += 16) p.drawLine(Scaled(10), level(v), pw - Scaled(12), level(v));

    // Entries and measures right of the panel, only the visible measures'.
    p.setClipRect(QRect(QPoint(pw, 0), QPoint(right, bottom)).intersected(clip));
    const int sx = HorzBar()->value();
    // Finds the first measure whose right edge is not left of the panel's edge. Both searches
    // compare scaled content positions, so the scroll value is added to the client ones.
    auto first = std::lower_bound(FMeasures.begin(), FMeasures.end(), sx + pw,
                                  [&](const TMeasureEntry& m, int x) { return Scaled(m.Rect.Right) < x; });
    auto last = std::upper_bound(first, FMeasures.end(), sx + right,
                                 [&](int x, const TMeasureEntry& m) { return x < Scaled(m.Rect.Left); });
    for (auto m = first; m != last; ++m) {
        if (m->LastEntry < 0) continue;
        // Only the last index of a measure is stored, so its entries are walked backwards until
        // one belongs to another measure.
        for (int i = m->LastEntry; i >= 0 && FEntries[i].MeasureIndex == static_cast<int>(m - FMeasures.begin()); --i) {
            const TNoteEntry& e = FEntries[i];
            const QRect bar = LaneToClient(e.Bar);
            const QRect vel = VelocityRect(i);
            if (!bar.intersects(clip) && !vel.intersects(clip)) continue;
            QColor barColour, velColour;
            if (InSelection(i)) {
                barColour = LaneColor(FFocused ? 0x0000FF : 0x808080);
                velColour = LaneColor(FFocused ? 0x7F7FFF : 0xFFFF80);
            } else {
                // Doubling spreads 0..127 over nearly the whole colour range: velocity 0 gives
                // pure blue, 64 an even mix (128 green, 127 blue) and 127 almost pure green.
                const int c = std::clamp(ComputedVelocity(e) * 2, 0, 255);
                barColour = QColor(0, c, 255 - c);
                velColour = QColor(239, c, 255 - c);
            }
            // Both rectangles stand on the same baseline, so the taller is painted first; the
            // other way round it would cover the shorter one.
            if (bar.height() > vel.height()) {
                p.fillRect(bar, barColour);
                p.fillRect(vel, velColour);
            } else {
                p.fillRect(vel, velColour);
                p.fillRect(bar, barColour);
            }
            if (i == FActiveIndex && FZoom >= 50) {
                p.setPen(Qt::black);
                p.setBrush(Qt::NoBrush);
                p.drawRect(vel.adjusted(0, 0, -1, -1));
            }
        }
    }
    p.setFont(font);
    // A second pass, so that the measure lines and numbers lie on top of the bars.
    for (auto m = first; m != last; ++m) {
        if (m->LastEntry < 0) continue;
        const QRect r = LaneToClient(m->Rect);
        p.setPen(LaneColor(0x808080));
        const int y = ch - Scaled(10) - sy;
        p.drawLine(r.right() + 1, y, r.right() + 1, y - Scaled(128));
        const TQVColumnLayout* layout = m->Measure->FColumnLayout;
        if (!layout) continue;
        p.setPen(Qt::black);
        p.drawText(r.left() + 1, metrics.ascent(), QString::number(layout->MeasureNumber));
    }
}

// --- writing -----------------------------------------------------------------------

void TQVVelocityEditor::WriteVelocities(const std::vector<std::pair<int, int>>& changes) {
    if (!FScore || changes.empty()) return;
    BeginUpdate();
    {
        TQVEditFrame frame(*FScore, UndoKind::VelocityLane);
        // A refused edit changes nothing; the update is still ended and the focus still taken
        // below.
        if (!frame.Refused()) {
            for (const auto& [index, value] : changes) {
                TNoteEntry& e = FEntries[index];
                // The measure is saved before its note or effect is touched, since undo needs the
                // old state.
                frame.Save(MeasureOf(e));
                // The clamp has to come before the narrowing to a byte, where -1 would turn into
                // 255.
                const auto own = static_cast<uint8_t>(std::clamp(value, 0, MaxVelocity));
                if (e.Effect)
                    e.Effect->SetVelocity(own);
                else if (TQVNote* note = NoteOf(e))
                    note->SetVelocity(own);
                // Only the velocity's top is brought up to date here; the bar's height is set by
                // Recalculate.
                e.VelocityTop = Baseline - EffectiveVelocity(e);
                InvalidateEntry(index);
            }
            frame.MarkChanged();
            // The score's change reports come back while the lane syncs.
            FSyncing = true;
            try {
                frame.Finish();
            } catch (...) {
                // The callers in the mouse and key handlers swallow the exception and the lane
                // lives on, so a flag left set would stop it from moving the cursor, and an open
                // update would stay open.
                FSyncing = false;
                EndUpdate();
                throw;
            }
            FSyncing = false;
        }
    }
    EndUpdate();
    if (hasFocus() || !isVisible()) return;
    setFocus();
}

// Raises each selected entry by one from its effective velocity. Entries already at 127 are left
// out, so when all are there the list is empty and no edit is made.
void TQVVelocityEditor::IncVelocity() {
    std::vector<std::pair<int, int>> changes;
    for (int i = 0; i < static_cast<int>(FEntries.size()); ++i)
        if (InSelection(i) && EffectiveVelocity(FEntries[i]) < MaxVelocity)
            changes.push_back({i, EffectiveVelocity(FEntries[i]) + 1});
    WriteVelocities(changes);
}

void TQVVelocityEditor::DecVelocity() {
    std::vector<std::pair<int, int>> changes;
    for (int i = 0; i < static_cast<int>(FEntries.size()); ++i)
        if (InSelection(i) && EffectiveVelocity(FEntries[i]) != 0)
            changes.push_back({i, EffectiveVelocity(FEntries[i]) - 1});
    WriteVelocities(changes);
}

// Puts the entries between the first and the last selected one on a straight line between the
// velocities of those two, by their distance in time. The ends keep their values, and entries in
// between are written whether selected or not.
void TQVVelocityEditor::AlignVelocity() {
    TQVWindow* window = LaneWindow(FScore);
    TQVPiece* piece = window ? window->GetCurrentPiece() : nullptr;
    if (!piece) return;
    int a = -1, n = -1;
    for (int i = 0; i < static_cast<int>(FEntries.size()); ++i)
        if (InSelection(i)) {
            if (a < 0) a = i;
            n = i;
        }
    // One selected entry, or none, gives no line to follow.
    if (a < 0 || n == a) return;
    const int ma = MeasureOf(FEntries[a])->Index();
    const int pa = AlignPosition(FEntries[a]);
    // Distance from the first entry: the lengths of the measures from its own up to the one before
    // entry i, plus the difference of the positions within their measures. In the same measure the
    // range of measures is empty.
    auto distance = [&](int i) {
        return piece->SumColumnLengths(ma, MeasureOf(FEntries[i])->Index() - 1) + AlignPosition(FEntries[i]) - pa;
    };
    int span = distance(n);
    // Entries that sound together have no distance between them, and the division below needs a
    // divisor other than zero.
    if (span == 0) span = 1;
    const int va = EffectiveVelocity(FEntries[a]);
    const int vn = EffectiveVelocity(FEntries[n]);
    std::vector<std::pair<int, int>> changes;
    // From 40 to 100 over a span of 960, an entry at 480 gets 40 + 480 * 60 / 960 = 70.
    // Multiplying first keeps the precision that integer division would lose.
    for (int i = a + 1; i < n; ++i) changes.push_back({i, va + distance(i) * (vn - va) / span});
    WriteVelocities(changes);
}

// --- mouse and keys ----------------------------------------------------------------

void TQVVelocityEditor::UpdateFeedback() {
    if (!FDragging || FActiveIndex < 0 || FActiveIndex >= static_cast<int>(FEntries.size())) {
        HideFeedback();
        return;
    }
    QRect r = VelocityRect(FActiveIndex);
    // Shows the dragged top without writing anything. QRect's bottom is inclusive, so one is added
    // to get the baseline, and the height stops at velocity 127.
    r.setTop(std::max(r.top() + FDragY - FDragStartY, r.bottom() + 1 - Scaled(MaxVelocity)));
    // Dragged below the baseline, the rectangle would turn inside out; it stays one row high
    // instead.
    if (r.top() > r.bottom()) r.setTop(r.bottom());
    SetFeedback(r.adjusted(0, 0, -1, 0));
}

namespace {

// Holds a flag set for a scope.
struct TVelocityFlagHold {
    bool& Flag;
    const bool Was;
    explicit TVelocityFlagHold(bool& flag) : Flag(flag), Was(flag) { Flag = true; }
    // Puts back the earlier value and not simply false, so holds can be nested, and does so on
    // early returns and exceptions too.
    ~TVelocityFlagHold() { Flag = Was; }
};

} // namespace

void TQVVelocityEditor::mousePressEvent(QMouseEvent* event) {
    const TVelocityFlagHold hold(FMouseHoldsScroll);
    setFocus();
    try {
        const QPoint pos = event->position().toPoint();
        const Qt::KeyboardModifiers shift = event->modifiers();
        const int hit = HitTest(pos);
        if (hit < 0) {
            ClearSelection();
            return;
        }
        // Kept before the selection changes, because the Shift and Ctrl branches need the entry
        // that was active until now.
        const int previous = FActiveIndex;
        auto fromClick = [&] {
            // Takes the click back to lane units: 100 pixels below the lane's top, scrolled by 20,
            // at a zoom of 200, is (100 + 20) * 100 / 200 = 60 units down, and the velocity is
            // Baseline less 60.
            const int v = Baseline - ((pos.y() + VertBar()->value() - LaneArea().top()) * 100 / FZoom);
            WriteVelocities({{hit, std::clamp(v, 0, MaxVelocity)}});
        };
        if (shift & Qt::ShiftModifier) {
            ClearSelection();
            SetActiveIndex(hit);
            SelectInWindow(hit);
            if (previous >= 0 && previous < static_cast<int>(FEntries.size())) {
                // Walks from the old active entry towards the clicked one in either direction and
                // stops before it, as that one is handled above. From 7 to 4 it adds 7, 6 and 5.
                const int step = previous < hit ? 1 : -1;
                for (int i = previous; i != hit; i += step) {
                    FEntries[i].Selected = true;
                    InvalidateEntry(i);
                    SelectInWindow(i);
                }
            }
            return;
        }
        if (shift & Qt::ControlModifier) {
            if (shift & Qt::AltModifier) {
                ClearSelection();
                SetActiveIndex(hit);
                SelectInWindow(hit);
                fromClick();
                return;
            }
            SetActiveIndex(hit);
            SelectInWindow(hit);
            if (previous >= 0 && previous < static_cast<int>(FEntries.size())) {
                // SetActiveIndex has just taken the mark off the old active entry; it is set again
                // so that a Ctrl click adds to the selection.
                FEntries[previous].Selected = true;
                InvalidateEntry(previous);
            }
            return;
        }
        ClearSelection();
        SetActiveIndex(hit);
        SelectInWindow(hit);
        // This comes before the grip test, so the top has moved to the pointer and the same press
        // can go on as a drag.
        if (shift & Qt::AltModifier) fromClick();
        if (FActiveIndex >= 0 && std::abs(pos.y() - VelocityRect(FActiveIndex).top()) < GripPixels) {
            FDragging = true;
            FDragStartY = FDragY = pos.y();
            UpdateFeedback();
        }
    } catch (const std::exception&) {
        // An error must not leave a drag running after the press.
        CancelDrag();
    }
}

void TQVVelocityEditor::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int hit = HitTest(pos);
    if (FDragging) {
        FDragY = pos.y();
        UpdateFeedback();
    }
    const bool grip = hit >= 0 && std::abs(pos.y() - VelocityRect(hit).top()) < GripPixels;
    if (grip || FDragging)
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void TQVVelocityEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (!FDragging) return;
    const TVelocityFlagHold hold(FMouseHoldsScroll);
    FDragY = event->position().toPoint().y();
    FDragging = false;
    HideFeedback();
    if (FActiveIndex < 0 || FActiveIndex >= static_cast<int>(FEntries.size())) return;
    const TNoteEntry& e = FEntries[FActiveIndex];
    // Pixels become lane units before they are added to the old top. At a zoom of 200, a velocity
    // of 80 dragged up by 30 pixels rises by 15 to 95; the clamp keeps the result within 0..127.
    const int top = std::clamp(e.VelocityTop + (FDragY - FDragStartY) * 100 / FZoom, e.Bar.Bottom - MaxVelocity,
                               e.Bar.Bottom);
    try {
        WriteVelocities({{FActiveIndex, e.Bar.Bottom - top}});
    } catch (const std::exception&) {
    }
}

void TQVVelocityEditor::FollowKey(int index) {
    SetActiveIndex(index);
    ClearSelection();
    SelectInWindow(index);
}

void TQVVelocityEditor::keyPressEvent(QKeyEvent* event) {
    const int count = static_cast<int>(FEntries.size());
    const bool alt = event->modifiers() & Qt::AltModifier;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const bool active = FActiveIndex >= 0 && FActiveIndex < count;
    try {
        switch (event->key()) {
        case Qt::Key_End:
        case Qt::Key_Home:
            if (count > 0) FollowKey(event->key() == Qt::Key_End ? count - 1 : 0);
            return;
        case Qt::Key_Left:
            if (!active) {
                // With no active entry, Left starts at the last entry and Right at the first. This
                // sets the active entry without FollowKey's change of the window's selection.
                if (count > 0) SetActiveIndex(count - 1);
            } else if (FActiveIndex > 0)
                FollowKey(FActiveIndex - 1);
            return;
        case Qt::Key_Right:
            if (!active) {
                if (count > 0) SetActiveIndex(0);
            } else if (FActiveIndex < count - 1)
                FollowKey(FActiveIndex + 1);
            return;
        case Qt::Key_Up:
            // Without Alt the key does nothing, yet it is still used up here and not passed on to
            // QWidget.
            if (alt) IncVelocity();
            return;
        case Qt::Key_Down:
            if (alt) DecVelocity();
            return;
        case Qt::Key_Plus:
            if (keypad) IncVelocity();
            return;
        case Qt::Key_Minus:
            if (keypad) DecVelocity();
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    } catch (const std::exception&) {
    }
}

} // namespace qv
