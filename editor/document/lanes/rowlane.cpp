// The row lanes' frame: the score, rebuilds, the chosen row, the lane
// cursor and the window's, the pieces of painting and input both lanes
// share, and their guards.
#include "editor/document/lanes/rowlane.h"

#include "controls/messageblock.h"
#include "editing/editframe.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/movement.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace qv {

// The ticks in a unit are held to at least 1 because the cursor and beat positions divide by them.
TQVRowLaneBase::TQVRowLaneBase(QWidget* parent, int ticksPerUnit)
    : TQVLane(parent), FTicksPerUnit(std::max(ticksPerUnit, 1)) {}

// The same score pointer returns at once, so a changed score needs Rebuild; Fill calls both for
// that reason.
void TQVRowLaneBase::SetScore(TQVScore* score) {
    if (score == FScore) return;
    FScore = score;
    BuildRows();
    Recalculate();
    InvalidateLane();
    ScrollToActive();
}

void TQVRowLaneBase::Rebuild() {
    CancelDrag();
    BuildRows();
    Recalculate();
    InvalidateLane();
}

// Only the cursor line follows the window here: the chosen row stays as it is.
void TQVRowLaneBase::SyncToCursor() {
    TQVWindow* window = LaneWindow(FScore);
    if (FSyncing || !window) return;
    FCursorColumn = window->FCursorMeasure;
    FCursorTick = window->FCursorTick;
    InvalidateLane();
    ScrollToActive();
}

// FCurrent is set before the event fires, so a handler that reads CurrentRow gets the new row. An
// unchanged row fires nothing.
void TQVRowLaneBase::SetCurrentRow(TRowRef ref) {
    if (ref == FCurrent) return;
    FCurrent = ref;
    InvalidateLane();
    if (OnSelectChanged) OnSelectChanged(this);
    ChosenRowChanged();
}

void TQVRowLaneBase::MoveCursor(int column, int tick, bool selectRow) {
    FCursorColumn = column;
    FCursorTick = tick;
    // The lane's own column and tick are set first, so if the window's move throws, the rebuild in
    // Synced already chooses the row at the new place.
    if (TQVWindow* window = LaneWindow(FScore)) Synced([&] { window->MoveCursorTo(column, tick, true); });
    if (selectRow) SelectRowAtCursor();
    InvalidateLane();
    ScrollToActive();
}

// At zoom 200, a press 100 pixels into the area with the bar at 100 gives (100 + 100) * 100 / 200
// = lane unit 100. A press outside the area leaves the cursor where it is, yet the row there is
// still chosen.
void TQVRowLaneBase::PressOffRows(QPoint pos) {
    ClearMarks();
    const QRect area = LaneArea();
    if (area.contains(pos)) SetCursorFromLaneX((pos.x() - area.left() + HorzBar()->value()) * 100 / FZoom);
    SelectRowAtCursor();
}

void TQVRowLaneBase::StartDrag(int x) {
    FDragging = true;
    FDragStartX = FDragX = x;
    UpdateDragFeedback();
}

bool TQVRowLaneBase::DragTo(int x) {
    if (!FDragging) return false;
    if (x != FDragX) {
        FDragX = x;
        UpdateDragFeedback();
    }
    // A move that keeps x still counts as handled, since the drag goes on.
    return true;
}

bool TQVRowLaneBase::FireKey(int key) {
    const TLaneEvent* handler = nullptr;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: handler = &OnEnterClick; break;
    case Qt::Key_Insert: handler = &OnInsertClick; break;
    case Qt::Key_Delete: handler = &OnDeleteClick; break;
    default: return false;
    }
    // A key of this group counts as handled even when the host set no handler.
    if (*handler) (*handler)(this);
    return true;
}

TQVPiece* TQVRowLaneBase::ActivePiece() const { return FScore ? FScore->GetActivePiece() : nullptr; }

int TQVRowLaneBase::LaidOutColumns(TQVPiece& piece) {
    // The smallest of the three counts keeps every column below it a valid index for LayoutOf,
    // which checks no range.
    return std::max(0, std::min({piece.PlacedColumns(), piece.GetColumnCount(),
                                 static_cast<int>(piece.ColumnLayouts().size())}));
}

TQVColumnLayout* TQVRowLaneBase::LayoutOf(TQVPiece& piece, int column) {
    return piece.ColumnLayouts()[column].get();
}

int TQVRowLaneBase::LayoutLength(const TQVColumnLayout* layout) {
    return layout ? std::max<int>(layout->Length, 1) : 1;
}

// Rows arrive from the end of the piece backwards, so a frontier is the left edge of the last row
// put on its level. With frontiers starting at 100, a row 60..80 takes level 0; 40..70 overlaps it
// and takes level 1; 20..50 ends before 60 and goes back to level 0. A row ending exactly on a
// frontier does not fit.
int TQVRowLaneBase::TakeLevel(std::vector<int>& frontiers, std::vector<bool>& used, const TQVLaneRect& rect) {
    for (size_t k = 0; k < frontiers.size(); ++k) {
        if (frontiers[k] > rect.Right) {
            frontiers[k] = rect.Left;
            used[k] = true;
            return static_cast<int>(k);
        }
        // An untouched level still has the starting frontier, as do those above it, so searching
        // further cannot help.
        if (!used[k]) return -1;
    }
    return -1;
}

void TQVRowLaneBase::ScrollCursorInto(int left, int right) {
    const QRect area = LaneArea();
    QScrollBar* h = HorzBar();
    const int x = Scaled(left) + FZoom * FCursorTick / 100 / FTicksPerUnit;
    const int end = Scaled(right);
    int hpos = h->value();
    if (x <= hpos + 4)
        hpos = x - 2;
    else if (x - hpos >= area.width() - 4)
        hpos = x + area.width() - 2 < end ? x - area.width() + 2 : end - area.width() + 2;
    ScrollBarTo(h, hpos);
}

void TQVRowLaneBase::PaintCursorAt(QPainter& p, int left, int top, int bottom) {
    const int x = Scaled(left) + FZoom * FCursorTick / 100 / FTicksPerUnit - HorzBar()->value();
    // Xor keeps the line visible over rows of different colours; the mode is put back so that
    // later painting is normal.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(FFocused ? QColor(Qt::yellow) : QColor(Qt::darkCyan), 3));
    p.drawLine(x, top, x, bottom - 2);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

std::optional<TQVRowLaneBase::TRowPaint> TQVRowLaneBase::BeginPaint(QPainter& p, const QRect& clip) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(clip, palette().color(QPalette::Base));
    if (!FScore) return std::nullopt;
    const QFont font = LaneFont(FZoom);
    p.setFont(font);
    QPen dotted(Qt::gray);
    dotted.setStyle(Qt::DotLine);
    return TRowPaint{QFontMetrics(font, p.device()), dotted, FFocused ? QColor(Qt::red) : QColor(Qt::gray)};
}

void TQVRowLaneBase::PaintMeasure(QPainter& p, const QRect& r, const TQVColumnLayout* layout, int length,
                                  const QFontMetrics& metrics, int bottom, const QPen& dotted) {
    if (layout) p.drawText(r.left() + 2, r.top() + metrics.ascent(), QString::number(layout->MeasureNumber));
    // The beats stand above the low byte: 0x0304 gives 3, so a length of 1440 ticks has lines at
    // 480 and 960. With 0 or 1 beats the loop never runs, so nothing is divided by zero.
    const int beats = layout ? layout->TimeSignature >> 8 : 0;
    p.setPen(dotted);
    for (int i = 1; i < beats; ++i) {
        const int x = r.left() + i * (length / beats) * FZoom / 100 / FTicksPerUnit;
        p.drawLine(x, r.top(), x, bottom);
    }
}

void TQVRowLaneBase::PaintRowBox(QPainter& p, const QRect& box, const QColor& fill) {
    p.setPen(Qt::black);
    p.drawLine(box.left(), box.bottom() - 2, box.left(), box.bottom());
    const QRect shape(QPoint(box.left(), box.top() + 1), QPoint(box.right(), box.bottom() - 1));
    // Below zoom 50 the outline takes the fill colour, as black edges would cover much of a small
    // box.
    p.setPen(FZoom < 50 ? fill : QColor(Qt::black));
    p.setBrush(fill);
    // drawRect's outline reaches one pixel past the rectangle's size, hence the smaller width and
    // height.
    p.drawRect(shape.adjusted(0, 0, -1, -1));
}

QFont TQVRowLaneBase::LaneFont(int zoom) {
    QFont font("Arial");
    font.setPointSizeF(std::max(1.0, zoom * 8 / 100.0));
    return font;
}

// Only std::exception is caught here; anything else passes on to the caller.
void TQVRowLaneBase::Guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        CancelDrag();
        Report(e);
    }
}

// The failure is thrown on after the rebuild, so the step that called still stops and Guarded can
// report it.
void TQVRowLaneBase::Synced(const std::function<void()>& body) {
    try {
        WhileSyncing(body);
    } catch (...) {
        Rebuild();
        throw;
    }
}

void TQVRowLaneBase::FinishDelete(TQVEditFrame& frame) {
    // The rows go before Finish, so nothing that runs during it can reach a freed item through
    // them.
    ForgetRows();
    frame.Touched(0);
    Synced([&] { frame.Finish(); });
}

void TQVRowLaneBase::SaveOwnerOf(TQVEditFrame& frame, TQVItem* item) {
    if (auto* column = dynamic_cast<TQVColumn*>(item->Owner()))
        frame.Save(column);
    else
        frame.SaveItem(item);
}

void TQVRowLaneBase::Report(const std::exception& e) { ShowMessageBlock("Quavertone", e.what(), 0, mbOk); }

void TQVRowLaneBase::mousePressEvent(QMouseEvent* event) {
    Guarded([&] { PressMouse(event, false); });
}

// Qt sends an ordinary press before the double click, so PressMouse runs for both: first with
// false, then with true.
void TQVRowLaneBase::mouseDoubleClickEvent(QMouseEvent* event) {
    Guarded([&] { PressMouse(event, true); });
}

} // namespace qv
