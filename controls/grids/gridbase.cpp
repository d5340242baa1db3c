/*
 * Keeps a grid's size, current cell, scroll position and in-place editor in step, and paints it
 * through a back buffer. Setters that change the layout limit their input, refit the scroll bars,
 * schedule a repaint and put the editor back over its cell. Painting and mouse hits both place
 * rows from FTopRow and columns from ColLeft, so a change to one must be matched in the other.
 * Moves by key, click, SetCol or SetRow pass through FocusCell, which asks the virtual SelectCell
 * first. Scroll position travels both ways between the bars and FTopRow and FLeftOffset, with
 * FSyncingScroll stopping the echo.
 */
#include "controls/grids/gridbase.h"

#include "platform/graphics/canvas.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace qv {

TECGridBase::TECGridBase(QWidget* parent) : QAbstractScrollArea(parent) {
    FColWidths.assign(5, FDefaultColWidth);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent covers the whole exposed area from its buffer, so Qt need not erase the
    // background first, which could show as flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    UpdateScrollBars();
}

// Defined here and not in the header because the unique_ptr FBuffer needs the complete
// TQVBitmapCanvas type to delete it.
TECGridBase::~TECGridBase() = default;

// Widths of the columns that remain are kept: going from 5 to 7 appends two columns of
// FDefaultColWidth, and shrinking drops the rightmost ones. FFixedCols must be lowered before
// ClampCurrent, which takes it as its lower bound.
void TECGridBase::SetColCount(int count) {
    count = std::max(count, 0);
    if (count == ColCount()) return;
    FColWidths.resize(static_cast<size_t>(count), FDefaultColWidth);
    if (FFixedCols > count) FFixedCols = count;
    ClampCurrent();
    UpdateScrollBars();
    InvalidateGrid();
    InvalidateEditor();
}

void TECGridBase::SetRowCount(int count) {
    count = std::max(count, 0);
    if (count == FRowCount) return;
    FRowCount = count;
    if (FFixedRows > count) FFixedRows = count;
    ClampCurrent();
    UpdateScrollBars();
    InvalidateGrid();
    InvalidateEditor();
}

// The fixed rows may take up the whole grid. ClampCurrent pushes the current and top rows out of
// them: going from 1 to 3 fixed rows in a grid of 5 moves a current row 1 to row 3.
void TECGridBase::SetFixedRows(int count) {
    count = std::clamp(count, 0, FRowCount);
    if (count == FFixedRows) return;
    FFixedRows = count;
    ClampCurrent();
    UpdateScrollBars();
    InvalidateGrid();
    InvalidateEditor();
}

void TECGridBase::SetFixedCols(int count) {
    count = std::clamp(count, 0, ColCount());
    if (count == FFixedCols) return;
    FFixedCols = count;
    ClampCurrent();
    UpdateScrollBars();
    InvalidateGrid();
    InvalidateEditor();
}

// Overwrites the widths set singly by SetColWidth as well. Passing the default already in force
// returns early and leaves those widths alone.
void TECGridBase::SetDefaultColWidth(int width) {
    width = std::max(width, 0);
    if (width == FDefaultColWidth) return;
    FDefaultColWidth = width;
    std::fill(FColWidths.begin(), FColWidths.end(), width);
    UpdateScrollBars();
    InvalidateGrid();
    InvalidateEditor();
}

// The minimum of 1 keeps the row step above zero even with a grid line width of 0; VisibleRowCount
// and MouseToCell divide by that step.
void TECGridBase::SetDefaultRowHeight(int height) {
    height = std::max(height, 1);
    if (height == FDefaultRowHeight) return;
    FDefaultRowHeight = height;
    UpdateScrollBars();
    InvalidateGrid();
    InvalidateEditor();
}

int TECGridBase::ColWidth(int col) const {
    if (col < 0 || col >= ColCount()) return 0;
    return FColWidths[static_cast<size_t>(col)];
}

// A width of 0 is allowed: paintEvent then skips the column's cells, while ColLeft still counts
// its grid line.
void TECGridBase::SetColWidth(int col, int width) {
    if (col < 0 || col >= ColCount()) return;
    width = std::max(width, 0);
    if (FColWidths[static_cast<size_t>(col)] == width) return;
    FColWidths[static_cast<size_t>(col)] = width;
    UpdateScrollBars();
    InvalidateGrid();
    InvalidateEditor();
}

void TECGridBase::SetGridLineWidth(int width) {
    width = std::max(width, 0);
    if (width == FGridLineWidth) return;
    FGridLineWidth = width;
    UpdateScrollBars();
    InvalidateGrid();
    InvalidateEditor();
}

void TECGridBase::SetOptions(unsigned options) {
    if (options == FOptions) return;
    FOptions = options;
    InvalidateGrid();
    // Losing goEditing closes an open editor by way of EditorHiding. Losing only
    // goAlwaysShowEditor leaves an open editor as it is.
    if (!(FOptions & goEditing))
        HideEditor();
    else if (FOptions & goAlwaysShowEditor)
        ShowEditor();
}

void TECGridBase::SetColor(uint32_t color) {
    if (color == FColor) return;
    FColor = color;
    InvalidateGrid();
}

void TECGridBase::SetFixedColor(uint32_t color) {
    if (color == FFixedColor) return;
    FFixedColor = color;
    InvalidateGrid();
}

// --- geometry --------------------------------------------------------------------

int TECGridBase::FixedHeight() const {
    // Each row takes its height and one line: 2 fixed rows of 24 with a line of 1 take 50 pixels.
    return FFixedRows * (FDefaultRowHeight + FGridLineWidth);
}

int TECGridBase::FixedWidth() const {
    int width = 0;
    for (int c = 0; c < FFixedCols; ++c)
        width += ColWidth(c) + FGridLineWidth;
    return width;
}

int TECGridBase::ScrollWidth() const {
    int width = 0;
    for (int c = FFixedCols; c < ColCount(); ++c)
        width += ColWidth(c) + FGridLineWidth;
    return width;
}

// Sums the columns to the left and shifts only the scrolled ones. With one fixed column, widths of
// 64, lines of 1 and an offset of 30, column 2 starts at 130 - 30 = 100, while column 0 stays at
// 0. ColCount() is a valid argument and gives the right end of the last column.
int TECGridBase::ColLeft(int col) const {
    int x = 0;
    for (int c = 0; c < col && c < ColCount(); ++c)
        x += ColWidth(c) + FGridLineWidth;
    if (col >= FFixedCols) x -= FLeftOffset;
    return x;
}

// Counts whole rows only: a viewport 260 high with 25 fixed pixels and a step of 25 gives 235 / 25
// = 9. The result can be 0, so the callers that page or scroll raise it to 1.
int TECGridBase::VisibleRowCount() const {
    const int free = viewport()->height() - FixedHeight();
    return std::max(0, free / (FDefaultRowHeight + FGridLineWidth));
}

// With a step of 25, one fixed row and FTopRow 3, row 5 starts at 25 + 2 * 25 = 75. Rows scrolled
// away above FTopRow or starting below the viewport give an empty rectangle.
QRect TECGridBase::CellRect(int col, int row) const {
    if (col < 0 || col >= ColCount() || row < 0 || row >= FRowCount) return {};
    int top;
    if (row < FFixedRows)
        top = row * (FDefaultRowHeight + FGridLineWidth);
    else if (row < FTopRow)
        return {};
    else
        top = FixedHeight() + (row - FTopRow) * (FDefaultRowHeight + FGridLineWidth);
    if (top >= viewport()->height()) return {};
    const int left = ColLeft(col);
    const int width = ColWidth(col);
    // Empty only when the fixed columns cover the cell completely. A partly covered cell keeps its
    // full rectangle, whose left part lies under them.
    if (col >= FFixedCols && left + width <= FixedWidth()) return {};
    return QRect(left, top, width, FDefaultRowHeight);
}

// Reverses the row arithmetic of CellRect, so a grid line belongs to the cell above it or to its
// left. With the same figures, y = 80 gives 3 + 55 / 25 = row 5. Fixed cells count as hits too.
// The row may be written even when the result is false, so callers should use the outputs only on
// true.
bool TECGridBase::MouseToCell(QPoint point, int& col, int& row) const {
    const int step = FDefaultRowHeight + FGridLineWidth;
    if (point.y() < 0 || point.x() < 0) return false;
    if (point.y() < FixedHeight())
        row = point.y() / step;
    else
        row = FTopRow + (point.y() - FixedHeight()) / step;
    if (row >= FRowCount) return false;
    int x = point.x();
    // Going from the left lets the fixed columns win over scrolled ones that slid beneath them: at
    // an offset of 30 column 1 starts at 35, yet x = 40 belongs to column 0.
    for (int c = 0; c < ColCount(); ++c) {
        const int left = ColLeft(c);
        if (c >= FFixedCols && left < FixedWidth() && x < FixedWidth()) continue;
        if (x >= left && x < left + ColWidth(c) + FGridLineWidth) {
            col = c;
            return true;
        }
    }
    return false;
}

// --- current cell and scrolling ----------------------------------------------------

bool TECGridBase::SelectCell(int, int) {
    // The base grid refuses no cell; an override that returns false makes FocusCell leave the
    // current cell unchanged.
    return true;
}

bool TECGridBase::FocusCell(int col, int row) {
    if (col < FFixedCols || col >= ColCount() || row < FFixedRows || row >= FRowCount) return false;
    // Choosing the current cell again asks nobody, but still brings it back into view if it was
    // scrolled away.
    if (col == FCol && row == FRow) {
        ScrollInView(col, row);
        return true;
    }
    if (!SelectCell(col, row)) return false;
    const int oldCol = FCol, oldRow = FRow;
    const bool hadEditor = FEditorMode;
    // The editor has to close while FCol and FRow still name the old cell, because EditorHiding
    // may store its text there.
    if (hadEditor) HideEditor();
    FCol = col;
    FRow = row;
    InvalidateCell(oldCol, oldRow);
    // With row selection the whole old and new rows change their look, so repainting the two cells
    // is not enough.
    if (FOptions & goRowSelect) {
        InvalidateGrid();
    }
    InvalidateCell(FCol, FRow);
    ScrollInView(col, row);
    if ((FOptions & goEditing) && ((FOptions & goAlwaysShowEditor) || hadEditor)) ShowEditor();
    return true;
}

// Pulls the current cell and top row back into the scrolled area without asking SelectCell:
// shrinking from 5 rows to 3 takes a current row 4 to 2. The inner max keeps the bounds in order
// for std::clamp. When all rows are fixed, FRow equals FRowCount and names no cell, which CellRect
// and CanEditShow check for.
void TECGridBase::ClampCurrent() {
    const int oldCol = FCol, oldRow = FRow;
    FCol = std::clamp(FCol, FFixedCols, std::max(FFixedCols, ColCount() - 1));
    FRow = std::clamp(FRow, FFixedRows, std::max(FFixedRows, FRowCount - 1));
    FTopRow = std::clamp(FTopRow, FFixedRows, std::max(FFixedRows, FRowCount - 1));
    if (oldCol != FCol || oldRow != FRow) InvalidateGrid();
}

// Scrolls by the least amount needed. With 10 visible rows, going to row 13 from a top row of 1
// makes the top 13 - 10 + 1 = 4, so row 13 becomes the last whole one.
void TECGridBase::ScrollInView(int col, int row) {
    if (row >= FFixedRows) {
        const int visible = std::max(1, VisibleRowCount());
        if (row < FTopRow)
            SetTopRow(row);
        else if (row >= FTopRow + visible)
            SetTopRow(row - visible + 1);
    }
    if (col >= FFixedCols && col < ColCount()) {
        int left = 0;
        for (int c = FFixedCols; c < col; ++c)
            left += ColWidth(c) + FGridLineWidth;
        // Here left is measured from the first scrolled column. With room for 200 pixels, a column
        // at 195 of width 64 needs an offset of 259 - 200 = 59. For a column wider than the room,
        // the min prefers showing its left edge.
        const int room = viewport()->width() - FixedWidth();
        if (left < FLeftOffset)
            SetLeftOffset(left);
        else if (left + ColWidth(col) > FLeftOffset + room)
            SetLeftOffset(std::min(left, left + ColWidth(col) - room));
    }
}

// The last allowed top row still fills the view: 100 rows with 10 visible stop at 90. The bar
// counts from the first scrolled row, so with one fixed row it then stands at 89.
void TECGridBase::SetTopRow(int row) {
    const int visible = std::max(1, VisibleRowCount());
    const int last = std::max(FFixedRows, FRowCount - visible);
    row = std::clamp(row, FFixedRows, last);
    if (row == FTopRow) return;
    FTopRow = row;
    // Moving the bar calls scrollContentsBy at once; the flag makes that call return without
    // setting the position again.
    if (!FSyncingScroll) {
        FSyncingScroll = true;
        verticalScrollBar()->setValue(FTopRow - FFixedRows);
        FSyncingScroll = false;
    }
    InvalidateGrid();
    TopLeftChanged();
}

void TECGridBase::SetLeftOffset(int pixels) {
    const int room = viewport()->width() - FixedWidth();
    pixels = std::clamp(pixels, 0, std::max(0, ScrollWidth() - room));
    if (pixels == FLeftOffset) return;
    FLeftOffset = pixels;
    if (!FSyncingScroll) {
        FSyncingScroll = true;
        horizontalScrollBar()->setValue(FLeftOffset);
        FSyncingScroll = false;
    }
    InvalidateGrid();
    TopLeftChanged();
}

// An override should call this version too, or the editor stays behind when the grid scrolls and
// OnTopLeftChanged is not raised.
void TECGridBase::TopLeftChanged() {
    InvalidateEditor();
    if (OnTopLeftChanged) OnTopLeftChanged(*this);
}

// Must run after whatever changes the row or column sizes, the counts or the viewport. The flag is
// held while the ranges change, since a shrinking range moves the bar's value and would otherwise
// scroll the grid halfway through.
void TECGridBase::UpdateScrollBars() {
    FSyncingScroll = true;
    const int visible = std::max(1, VisibleRowCount());
    const int rows = std::max(0, FRowCount - FFixedRows);
    verticalScrollBar()->setRange(0, std::max(0, rows - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    const int room = std::max(0, viewport()->width() - FixedWidth());
    horizontalScrollBar()->setRange(0, std::max(0, ScrollWidth() - room));
    horizontalScrollBar()->setPageStep(std::max(1, room));
    horizontalScrollBar()->setSingleStep(8);
    FSyncingScroll = false;
    // A bar shows only while there is something to scroll; showing or hiding
    // one resizes the viewport, which comes back here once.
    if (!FPlacingBars) {
        // The nested call caused by a resize refits the ranges but leaves the policies alone, so
        // the bars cannot keep switching each other on and off.
        FPlacingBars = true;
        const auto policy = [](int maximum) {
            return maximum > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        };
        if (verticalScrollBarPolicy() != policy(verticalScrollBar()->maximum()))
            setVerticalScrollBarPolicy(policy(verticalScrollBar()->maximum()));
        if (horizontalScrollBarPolicy() != policy(horizontalScrollBar()->maximum()))
            setHorizontalScrollBarPolicy(policy(horizontalScrollBar()->maximum()));
        FPlacingBars = false;
    }
    // Ranges may have shrunk under the shown part.
    const int top = FTopRow, left = FLeftOffset;
    // Setting the same values again runs them through the limits: with 100 rows, a top row of 90
    // becomes 80 when the viewport grows from 10 visible rows to 20.
    SetTopRow(top);
    SetLeftOffset(left);
}

// The deltas are ignored and the position is read from the bars. Holding the flag keeps the
// setters from writing back to the bar the user is dragging.
void TECGridBase::scrollContentsBy(int, int) {
    GuardEvent([&] {
        if (FSyncingScroll) return;
        FSyncingScroll = true;
        SetTopRow(FFixedRows + verticalScrollBar()->value());
        SetLeftOffset(horizontalScrollBar()->value());
        FSyncingScroll = false;
    });
}

void TECGridBase::resizeEvent(QResizeEvent* event) {
    GuardEvent([&] {
        QAbstractScrollArea::resizeEvent(event);
        UpdateScrollBars();
        InvalidateEditor();
    });
}

// --- painting ----------------------------------------------------------------------

void TECGridBase::InvalidateCell(int col, int row) {
    const QRect r = CellRect(col, row);
    // The rectangle is widened by the line width so that the lines to the right and below are
    // repainted too. A cell that is not shown schedules nothing.
    if (!r.isEmpty()) viewport()->update(r.adjusted(0, 0, FGridLineWidth, FGridLineWidth));
}

void TECGridBase::InvalidateGrid() {
    viewport()->update();
}

void TECGridBase::FillCell(TQVBitmapCanvas& canvas, const QRect& rect, uint32_t color) {
    canvas.SetBrush(color);
    // QRect's right() and bottom() name the last pixel inside, so one is added to get the outer
    // edge: a cell at 0 of width 64 has right() 63 and passes 64.
    canvas.FillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
}

// Counts the editor as well, because ShowEditor moves the focus there and the current cell should
// still be drawn as focused.
bool TECGridBase::GridFocused() const {
    return hasFocus() || viewport()->hasFocus() || (FEditor && FEditor->hasFocus());
}

void TECGridBase::paintEvent(QPaintEvent* event) {
    GuardEvent([&] {
        QWidget* port = viewport();
        const int w = std::max(1, port->width()), h = std::max(1, port->height());
        // The buffer follows the viewport's size exactly, with a minimum of 1 by 1. Replacing it
        // loses the earlier picture.
        if (!FBuffer || FBuffer->Image().width() != w || FBuffer->Image().height() != h)
            FBuffer = std::make_unique<TQVBitmapCanvas>(w, h);
        TQVBitmapCanvas& canvas = *FBuffer;
        const QRect area = event->rect();
        // With FlagUpdatingDraw set, the drawing is skipped and the buffer's present content is
        // copied to the screen as it is.
        if (!FlagUpdatingDraw) {
            canvas.ResetClip();
            canvas.SetClipRect({double(area.left()), double(area.top()), double(area.right() + 1),
                                double(area.bottom() + 1)});
            // Grid lines show through the gaps between cells.
            FillCell(canvas, area, 0xC0C0C0);
            const int step = FDefaultRowHeight + FGridLineWidth;
            auto paintRow = [&](int row, int top) {
                for (int pass = 0; pass < 2; ++pass) {
                    // Scrolled columns first, the fixed ones over them.
                    const int from = pass == 0 ? FFixedCols : 0;
                    const int to = pass == 0 ? ColCount() : FFixedCols;
                    for (int c = from; c < to; ++c) {
                        const int left = ColLeft(c);
                        const QRect cell(left, top, ColWidth(c), FDefaultRowHeight);
                        if (cell.right() < area.left() || cell.left() > area.right()) continue;
                        if (cell.width() <= 0) continue;
                        unsigned state = 0;
                        if (row < FFixedRows || c < FFixedCols) state |= gdFixed;
                        // With goRowSelect every cell of the current row is drawn selected, but
                        // only the current cell can be focused.
                        if (row == FRow && (c == FCol || (FOptions & goRowSelect))) state |= gdSelected;
                        if (row == FRow && c == FCol && GridFocused()) state |= gdFocused;
                        const int saved = canvas.Save();
                        // Scrolled cells are clipped at the edge of the fixed columns, so a
                        // half-hidden cell cannot paint over them. Save and Restore also keep a
                        // clip set in DrawCell from reaching the next cell.
                        if (pass == 0)
                            canvas.IntersectClipRect({double(FixedWidth()), double(top), double(w),
                                                      double(top + FDefaultRowHeight)});
                        DrawCell(canvas, c, row, cell, state);
                        canvas.Restore(saved);
                    }
                }
            };
            int top = 0;
            for (int r = 0; r < FFixedRows; ++r, top += step)
                if (top <= area.bottom() && top + step > area.top()) paintRow(r, top);
            // The top carries on from the fixed rows, so FTopRow lands directly under them. Rows
            // outside the exposed area are passed over, but still advance the top.
            for (int r = FTopRow; r < FRowCount && top <= area.bottom(); ++r, top += step)
                if (top + step > area.top()) paintRow(r, top);
            // Below the last row and right of the last column: the background.
            if (top <= area.bottom()) FillCell(canvas, QRect(0, top, w, h - top), FColor);
            // Uses the top left by the row loops as its height, so it fills only beside the rows;
            // the part below them was filled just before.
            const int right = ColLeft(ColCount());
            if (right < w) FillCell(canvas, QRect(right, 0, w - right, top), FColor);
            canvas.ResetClip();
        }
        QPainter painter(port);
        painter.drawImage(area, canvas.Image(), area);
    });
}

// The base class handles the event first and its result is returned whatever happens in the
// guarded work.
bool TECGridBase::viewportEvent(QEvent* event) {
    const bool result = QAbstractScrollArea::viewportEvent(event);
    // The viewport also changes size when a scroll bar comes or goes.
    if (event->type() == QEvent::Resize)
        GuardEvent([this] {
            UpdateScrollBars();
            InvalidateEditor();
        });
    return result;
}

// --- input --------------------------------------------------------------------------

bool TECGridBase::MoveByKey(int key, Qt::KeyboardModifiers modifiers) {
    // Works out a target cell, limits it to the scrolled area and hands it to FocusCell. The key
    // counts as handled even when the cell does not change, as with Left in the first scrolled
    // column or a refusal by SelectCell.
    const bool ctrl = modifiers & Qt::ControlModifier;
    const int page = std::max(1, VisibleRowCount());
    int col = FCol, row = FRow;
    switch (key) {
    case Qt::Key_Up:
        row -= 1;
        break;
    case Qt::Key_Down:
        row += 1;
        break;
    case Qt::Key_Left:
        col -= 1;
        break;
    case Qt::Key_Right:
        col += 1;
        break;
    case Qt::Key_PageUp:
        row -= page;
        break;
    case Qt::Key_PageDown:
        row += page;
        break;
    case Qt::Key_Home:
        if (ctrl)
            row = FFixedRows;
        else
            col = FFixedCols;
        break;
    case Qt::Key_End:
        if (ctrl)
            row = FRowCount - 1;
        else
            col = ColCount() - 1;
        break;
    default:
        return false;
    }
    col = std::clamp(col, FFixedCols, std::max(FFixedCols, ColCount() - 1));
    row = std::clamp(row, FFixedRows, std::max(FFixedRows, FRowCount - 1));
    if (key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
        // A page key moves the shown rows by a page with the current row.
        const int top = FTopRow + (key == Qt::Key_PageDown ? page : -page);
        // The top was computed beforehand because FocusCell may scroll. With a page of 10, top row
        // 1 and current row 3, PageDown goes to row 13 and top row 11, keeping the cell at the
        // same height on screen.
        FocusCell(col, row);
        SetTopRow(top);
        return true;
    }
    FocusCell(col, row);
    return true;
}

void TECGridBase::keyPressEvent(QKeyEvent* event) {
    GuardEvent([&] {
        // Movement keys come first, so they never start the editor.
        if (MoveByKey(event->key(), event->modifiers())) return;
        if ((event->key() == Qt::Key_F2 || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            (FOptions & goEditing)) {
            ShowEditor();
            return;
        }
        const QString text = event->text();
        // Only printable text without Ctrl or Alt starts editing. A character refused by
        // CanEditAcceptKey is dropped and not passed to the base class.
        if (!text.isEmpty() && text[0].unicode() >= 32 && (FOptions & goEditing) &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (!CanEditAcceptKey(text[0])) return;
            ShowEditor();
            // ShowEditor may have refused. Otherwise the key that opened the editor is sent on to
            // it, and since the old text is selected, the character replaces it.
            if (FEditorMode && FEditor) {
                QKeyEvent forwarded(QEvent::KeyPress, event->key(), event->modifiers(), text);
                QCoreApplication::sendEvent(FEditor, &forwarded);
            }
            return;
        }
        QAbstractScrollArea::keyPressEvent(event);
    });
}

void TECGridBase::mousePressEvent(QMouseEvent* event) {
    GuardEvent([&] {
        int col = 0, row = 0;
        if (!MouseToCell(event->position().toPoint(), col, row)) return;
        setFocus(Qt::MouseFocusReason);
        // The first click on a cell selects it; a left click on the cell that is already current
        // opens the editor. Clicks on fixed cells end in FocusCell, which refuses them.
        if (col == FCol && row == FRow) {
            if ((FOptions & goEditing) && event->button() == Qt::LeftButton) ShowEditor();
            return;
        }
        FocusCell(col, row);
    });
}

void TECGridBase::focusInEvent(QFocusEvent* event) {
    GuardEvent([&] {
        QAbstractScrollArea::focusInEvent(event);
        InvalidateCell(FCol, FRow);
        if ((FOptions & goEditing) && (FOptions & goAlwaysShowEditor) && !FEditorMode) ShowEditor();
    });
}

void TECGridBase::focusOutEvent(QFocusEvent* event) {
    GuardEvent([&] {
        QAbstractScrollArea::focusOutEvent(event);
        InvalidateCell(FCol, FRow);
    });
}

// --- editor -----------------------------------------------------------------------------

bool TECGridBase::CanEditShow() {
    // Row selection rules out editing altogether. The range checks cover grids without scrolled
    // cells, where FCol or FRow names no real cell.
    return (FOptions & goEditing) && !(FOptions & goRowSelect) && FRow >= FFixedRows && FCol >= FFixedCols &&
           FRow < FRowCount && FCol < ColCount();
}

bool TECGridBase::CanEditAcceptKey(QChar) {
    return true;
}

QLineEdit* TECGridBase::CreateEditor() {
    return new QLineEdit(viewport());
}

QString TECGridBase::GetEditText(int, int) {
    return {};
}

void TECGridBase::SetEditText(int, int, const QString&) {}

void TECGridBase::UpdateEditorContents() {
    if (FEditor) FEditor->setText(GetEditText(FCol, FRow));
}

void TECGridBase::SetEditorMode(bool on) {
    if (on)
        ShowEditor();
    else
        HideEditor();
}

// Opens the editor, or places and fills it again when it is already open. If editing is not
// possible now, an open editor is closed instead.
void TECGridBase::ShowEditor() {
    if (!CanEditShow()) {
        HideEditor();
        return;
    }
    if (!FEditor) {
        // Created once and reused for later cells. It must be a child of the viewport because
        // CellRect gives viewport coordinates. An override may return null, and then no editing
        // starts.
        FEditor = CreateEditor();
        if (!FEditor) return;
        FEditor->setParent(viewport());
        FEditor->setFrame(false);
    }
    // An editor started, or taken up again from the grid, holds its text
    // selected: what is typed next takes the old value's place.
    const bool starting = !FEditorMode || !FEditor->hasFocus();
    FEditorMode = true;
    PlaceEditor();
    UpdateEditorContents();
    PlaceEditor();
    FEditor->show();
    // The editor takes the focus only from the grid itself, so showing it from program code does
    // not pull the focus away from another control.
    if (hasFocus() || viewport()->hasFocus()) FEditor->setFocus(Qt::OtherFocusReason);
    if (starting) FEditor->selectAll();
}

void TECGridBase::HideEditor() {
    if (!FEditorMode) return;
    EditorHiding();
    // Cleared only after EditorHiding, which still sees the editor as open, and before the focus
    // moves, so a nested HideEditor returns at once.
    FEditorMode = false;
    if (FEditor) {
        // Read before hiding, because a hidden widget loses the focus; the grid takes it back so
        // the keyboard goes on working there.
        const bool hadFocus = FEditor->hasFocus();
        FEditor->hide();
        if (hadFocus) setFocus(Qt::OtherFocusReason);
    }
}

void TECGridBase::InvalidateEditor() {
    if (FEditorMode) PlaceEditor();
}

void TECGridBase::PlaceEditor() {
    if (!FEditor) return;
    const QRect r = CellRect(FCol, FRow);
    if (r.isEmpty()) {
        // Moved out of sight and not hidden, so that it keeps the focus and its unsaved text while
        // its cell is scrolled away.
        FEditor->move(-10000, -10000);
        return;
    }
    FEditor->setGeometry(r);
}

} // namespace qv
