// The frame of the lanes whose entries are rows in measure columns (the
// MIDI event lane, the sound lane): the columns of the active piece, each
// with its rows in tick order, the chosen row and the marks, the lane
// cursor (a column and a tick) that moves the score window's cursor with
// it, the levels rows stack on where they overlap, and the mouse and key
// steps both lanes take alike.
//
// TQVRowLaneBase holds what does not depend on a row's type; TQVRowLane
// adds the columns of rows. A lane derives from TQVRowLane<its row>, fills
// a column's rows (AddColumnRows), places a row on its level's line
// (StackLevels' placing step) and keeps its own painting, drag and keys.
#pragma once

#include "editor/document/lanes/lane.h"

#include <QColor>
#include <QFontMetrics>
#include <QPen>
#include <QPoint>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace qv {

struct TQVColumnLayout;
class TQVEditFrame;
class TQVItem;
class TQVPiece;

// What every row has: the item it shows, its tick in the column, its mark,
// its level and its rectangle in lane units.
template <class TItem> struct TQVLaneRow {
    TItem* Item = nullptr;
    int Tick = 0;
    bool Marked = false;
    int Level = 0;
    TQVLaneRect Rect;
};

class TQVRowLaneBase : public TQVLane {
public:
    static constexpr int LevelCount = 128;

    // A row by place; Column -1 is none.
    struct TRowRef {
        int Column = -1;
        int Row = -1;
        bool operator==(const TRowRef&) const = default;
        bool Valid() const { return Column >= 0; }
    };

    TLaneEvent OnSelectChanged;
    TLaneEvent OnInsertClick;
    TLaneEvent OnEnterClick;
    TLaneEvent OnDeleteClick;

    // Shows a score (nil: nothing), rebuilt and scrolled to the cursor.
    void SetScore(TQVScore* score);
    // Builds the rows again from the active piece; every mark is cleared,
    // the chosen row is the one at the lane cursor.
    void Rebuild();
    // The host's refill after a layout: the score, rebuilt.
    void Fill(TQVScore* score) {
        SetScore(score);
        Rebuild();
    }
    // Follows the active window's cursor (nothing while the lane moves it).
    void SyncToCursor();
    // The window's cursor shown or hidden: the lane keeps its line.
    void CursorVisibilityChanged(bool) {}

    TRowRef CurrentRow() const { return FCurrent; }
    int CursorColumn() const { return FCursorColumn; }
    int CursorTick() const { return FCursorTick; }
    int HighestLevel() const { return FHighestLevel; }

protected:
    // ticksPerUnit: ticks in one lane unit horizontally.
    TQVRowLaneBase(QWidget* parent, int ticksPerUnit);

    virtual void BuildRows() = 0;
    // Drops every row and the chosen one.
    virtual void ForgetRows() = 0;
    virtual void SelectRowAtCursor() = 0;
    virtual void ClearMarks() = 0;
    virtual void SetCursorFromLaneX(int x) = 0;
    virtual void UpdateDragFeedback() = 0;
    virtual void PressMouse(QMouseEvent* event, bool doubleClick) = 0;
    // After the chosen row changed and the host heard of it.
    virtual void ChosenRowChanged() {}

    void SetCurrentRow(TRowRef ref);
    // Moves the lane cursor and the window's cursor (snapped) to a column
    // and tick, then chooses the row there.
    void MoveCursor(int column, int tick, bool selectRow = true);
    // A press beside the rows: marks cleared, the cursor to the pressed
    // place in the lane area, the row there chosen.
    void PressOffRows(QPoint pos);
    void StartDrag(int x);
    // Follows the mouse while dragging; false when no drag runs.
    bool DragTo(int x);
    // Fires the handler of Return, Enter, Insert and Delete; false for
    // other keys.
    bool FireKey(int key);

    // The active piece (nil without a score or piece), the number of its
    // columns that have a layout and the layout of one of them.
    TQVPiece* ActivePiece() const;
    static int LaidOutColumns(TQVPiece& piece);
    static TQVColumnLayout* LayoutOf(TQVPiece& piece, int column);
    // A column's length in ticks: its layout's, at least 1.
    static int LayoutLength(const TQVColumnLayout* layout);

    // The lowest level whose frontier lies right of a rectangle's end, its
    // frontier moved to the rectangle's start; -1 when none fits before an
    // untouched level.
    static int TakeLevel(std::vector<int>& frontiers, std::vector<bool>& used, const TQVLaneRect& rect);

    // Brings the lane cursor into view horizontally in a column spanning
    // left..right (lane units).
    void ScrollCursorInto(int left, int right);
    // Draws the lane cursor in a column starting at left (lane units), from
    // top to bottom - 2 in lane area pixels.
    void PaintCursorAt(QPainter& p, int left, int top, int bottom);
    // What painting the rows takes: the metrics of the lane font at the
    // zoom, the pen of the beat lines and the fill of chosen and marked rows.
    struct TRowPaint {
        QFontMetrics Metrics;
        QPen Dotted;
        QColor Chosen;
    };
    // Clears the clip and sets the lane font; nothing more to paint (none)
    // without a score.
    std::optional<TRowPaint> BeginPaint(QPainter& p, const QRect& clip);
    // A column's measure number and its dotted beat lines down to bottom.
    void PaintMeasure(QPainter& p, const QRect& r, const TQVColumnLayout* layout, int length,
                      const QFontMetrics& metrics, int bottom, const QPen& dotted);
    // A row's box: the tick mark at its left and the filled shape.
    void PaintRowBox(QPainter& p, const QRect& box, const QColor& fill);
    // The lanes' font at a zoom: "Arial" 8, scaled.
    static QFont LaneFont(int zoom);

    // Runs an event handler's work; what it throws ends a drag and is
    // reported.
    void Guarded(const std::function<void()>& body);
    // Runs a step that moves the window or lays the score out with the
    // window's reports back ignored; a failure rebuilds the rows (they may
    // point at items the failed step changed).
    void Synced(const std::function<void()>& body);
    // Ends a step that freed items: the rows, which point at them until
    // the next rebuild, are dropped, then the step is recorded.
    void FinishDelete(TQVEditFrame& frame);
    // The undo record keeps an item's column, or the item alone when it
    // stands in none.
    static void SaveOwnerOf(TQVEditFrame& frame, TQVItem* item);
    // What an event handler could not do is told, never raised further.
    static void Report(const std::exception& e);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    const int FTicksPerUnit;
    TRowRef FCurrent;
    int FCursorColumn = 0;
    int FCursorTick = 0;
    int FHighestLevel = 0;
    int FDragStartX = 0;
    int FDragX = 0;
};

template <class TRowT> class TQVRowLane : public TQVRowLaneBase {
public:
    using TRow = TRowT;
    struct TColumn {
        TQVColumnLayout* Layout = nullptr;
        int Index = 0;
        int Length = 0; // ticks
        TQVLaneRect Rect;
        std::vector<TRow> Rows;
    };

    const std::vector<TColumn>& Columns() const { return FColumns; }
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    const TRow* Row(TRowRef ref) const {
        if (ref.Column < 0 || ref.Column >= ColumnCount()) return nullptr;
        const auto& rows = FColumns[ref.Column].Rows;
        return ref.Row >= 0 && ref.Row < static_cast<int>(rows.size()) ? &rows[ref.Row] : nullptr;
    }
    // The row under a client point; none when the point is on no row.
    TRowRef RowAt(QPoint p) const {
        if (!LaneArea().contains(p)) return {};
        for (int c = ColumnCount() - 1; c >= 0; --c) {
            const auto& rows = FColumns[c].Rows;
            for (int r = static_cast<int>(rows.size()) - 1; r >= 0; --r)
                if (LaneToClient(rows[r].Rect).contains(p)) return {c, r};
        }
        return {};
    }

protected:
    TQVRowLane(QWidget* parent, int ticksPerUnit)
        : TQVRowLaneBase(parent, ticksPerUnit), FFrontiers(LevelCount, 0) {}

    // Fills a column's rows; its Index, Layout and Length are set and its
    // rows empty.
    virtual void AddColumnRows(TColumn& column, TQVPiece& piece) = 0;

    TRow* MutableRow(TRowRef ref) { return const_cast<TRow*>(Row(ref)); }
    bool CursorColumnKnown() const { return FCursorColumn >= 0 && FCursorColumn < ColumnCount(); }

    void BuildRows() override {
        const bool hadRow = FCurrent.Valid();
        FCurrent = {};
        TQVPiece* piece = ActivePiece();
        if (!piece) {
            FColumns.clear();
            if (hadRow && OnSelectChanged) OnSelectChanged(this);
            return;
        }
        const int count = LaidOutColumns(*piece);
        FColumns.resize(count);
        for (int c = 0; c < count; ++c) {
            TColumn& column = FColumns[c];
            // Fresh rows (the lists keep their room): no mark outlives the
            // items it was given for.
            column.Rows.clear();
            column.Index = c;
            column.Layout = LayoutOf(*piece, c);
            column.Length = LayoutLength(column.Layout);
            AddColumnRows(column, *piece);
        }
        SelectRowAtCursor();
        // The chosen row was dropped with the old rows: the host hears of it.
        if (hadRow && !FCurrent.Valid() && OnSelectChanged) OnSelectChanged(this);
    }

    void ForgetRows() override {
        FColumns.clear();
        FCurrent = {};
    }

    void SelectRowAtCursor() override {
        TRowRef found;
        if (CursorColumnKnown()) {
            const auto& rows = FColumns[FCursorColumn].Rows;
            for (int r = 0; r < static_cast<int>(rows.size()); ++r)
                if (rows[r].Tick == FCursorTick) {
                    found = {FCursorColumn, r};
                    break;
                }
        }
        SetCurrentRow(found);
    }

    void ClearMarks() override {
        for (TColumn& column : FColumns)
            for (TRow& row : column.Rows) row.Marked = false;
        InvalidateLane();
    }

    // A Ctrl click: the row's mark flips and it becomes the chosen one.
    void ToggleMark(TRowRef ref) {
        TRow* row = MutableRow(ref);
        row->Marked = !row->Marked;
        FCurrent = ref;
        InvalidateLane();
        if (OnSelectChanged) OnSelectChanged(this);
    }

    void SetCursorFromLaneX(int x) override {
        for (const TColumn& column : FColumns)
            if (column.Rect.Right > x) {
                MoveCursor(column.Index, std::max(0, (x - column.Rect.Left) * FTicksPerUnit), false);
                return;
            }
    }

    // The row becomes the chosen one and the cursor goes to its start.
    void ChooseRow(TRowRef ref) {
        const TRow* row = Row(ref);
        if (!row) return;
        SetCurrentRow(ref);
        MoveCursor(FColumns[ref.Column].Index, row->Tick, false);
    }

    // The chosen row's neighbour in a direction, across columns.
    void StepRow(int direction) {
        if (!Row(FCurrent)) return;
        TRowRef next{FCurrent.Column, FCurrent.Row + direction};
        // Past the column's rows: the nearest column that has rows.
        while (!Row(next)) {
            next.Column += direction;
            if (next.Column < 0 || next.Column >= ColumnCount()) return;
            next.Row = direction < 0 ? static_cast<int>(FColumns[next.Column].Rows.size()) - 1 : 0;
        }
        ChooseRow(next);
    }

    // Lays the columns side by side; the end of the last in lane units.
    int PlaceColumns() {
        int end = 0;
        for (TColumn& column : FColumns) {
            column.Rect.Left = end;
            end += column.Length / FTicksPerUnit;
            column.Rect.Right = end;
        }
        return end;
    }

    // Levels from the end of the piece backwards: place gives a row its
    // left and right, then it takes the lowest level whose frontier lies
    // right of its end; a row that fits none stays on the level before.
    template <class TPlace> void StackLevels(int end, TPlace&& place) {
        std::fill(FFrontiers.begin(), FFrontiers.end(), end);
        std::vector<bool> used(LevelCount, false);
        int highest = 0;
        int previous = 0;
        for (int c = ColumnCount() - 1; c >= 0; --c) {
            TColumn& column = FColumns[c];
            for (int r = static_cast<int>(column.Rows.size()) - 1; r >= 0; --r) {
                TRow& row = column.Rows[r];
                place(column, row);
                int level = TakeLevel(FFrontiers, used, row.Rect);
                if (level < 0) level = previous;
                previous = level;
                row.Level = level;
                highest = std::max(highest, level);
            }
        }
        FHighestLevel = highest;
    }

    // The content's size and the rows' lines: the highest level at
    // firstTop, each level below it rowHeight further down.
    void FinishLevels(int end, int contentBase, int firstTop, int rowHeight) {
        const int highest = FHighestLevel;
        FContentWidth = end;
        FContentHeight = contentBase + rowHeight * highest;
        for (TColumn& column : FColumns) {
            column.Rect.Top = 0;
            column.Rect.Bottom = FContentHeight;
            for (TRow& row : column.Rows) {
                row.Rect.Top = firstTop + rowHeight * (highest - row.Level);
                row.Rect.Bottom = row.Rect.Top + rowHeight;
            }
        }
        UpdateScrollBars();
    }

    // The lane cursor comes into view horizontally; false without a score
    // or with the cursor in no column.
    bool ScrollCursorIntoView() {
        if (!FScore || !CursorColumnKnown()) return false;
        ScrollCursorInto(FColumns[FCursorColumn].Rect.Left, FColumns[FCursorColumn].Rect.Right);
        return true;
    }

    void PaintCursor(QPainter& p, int top, int bottom) {
        if (CursorColumnKnown()) PaintCursorAt(p, FColumns[FCursorColumn].Rect.Left, top, bottom);
    }

    std::vector<TColumn> FColumns;

private:
    std::vector<int> FFrontiers;
};

} // namespace qv
