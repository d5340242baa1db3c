// The grid both grids of the library stand on: fixed title rows and
// columns, column widths, one row height, a current cell moved by the mouse
// and by the arrow, Home, End and Page keys, vertical scrolling by rows and
// horizontal scrolling by pixels, and an in-place editor placed over the
// current cell. Cells are painted by the derived grid into a back buffer.
#pragma once

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;

namespace qv {

class TQVBitmapCanvas;

// The platform grid's options that the grids use.
enum TGridOption : unsigned {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goEditing = 1u << 4,
    goAlwaysShowEditor = 1u << 5,
    goRowSelect = 1u << 6,
    goColSizing = 1u << 7,
};

// State of a painted cell.
// Runs an event handler's work; an exception (from a handler of the
// control's events) ends the work and goes no further than the event.
template <class TWork> void GuardEvent(TWork&& work) noexcept {
    try {
        work();
    } catch (...) {
    }
}

enum TGridDrawState : unsigned { gdSelected = 1u << 0, gdFocused = 1u << 1, gdFixed = 1u << 2 };

class TECGridBase : public QAbstractScrollArea {
public:
    explicit TECGridBase(QWidget* parent = nullptr);
    ~TECGridBase() override;

    int ColCount() const { return static_cast<int>(FColWidths.size()); }
    void SetColCount(int count);
    int RowCount() const { return FRowCount; }
    void SetRowCount(int count);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int count);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int count);
    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int height);
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);
    int GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int width);
    unsigned Options() const { return FOptions; }
    void SetOptions(unsigned options);

    // The current cell; setting it asks SelectCell first.
    int Col() const { return FCol; }
    int Row() const { return FRow; }
    void SetCol(int col) { FocusCell(col, FRow); }
    void SetRow(int row) { FocusCell(FCol, row); }
    // Moves the current cell when SelectCell allows it and scrolls it into
    // view; false when refused or outside the grid.
    bool FocusCell(int col, int row);
    // The first scrolled row shown under the fixed rows.
    int TopRow() const { return FTopRow; }
    void SetTopRow(int row);
    int LeftOffset() const { return FLeftOffset; }
    void SetLeftOffset(int pixels);
    // Rows that fit wholly under the fixed rows.
    int VisibleRowCount() const;

    // The rectangle of a cell in viewport coordinates; empty when not shown.
    QRect CellRect(int col, int row) const;
    // The cell under a viewport point; false outside every cell.
    bool MouseToCell(QPoint point, int& col, int& row) const;

    // The in-place editor: made on first need by CreateEditor.
    QLineEdit* InplaceEditor() const { return FEditor; }
    bool EditorMode() const { return FEditorMode; }
    void SetEditorMode(bool on);
    void ShowEditor();
    void HideEditor();
    // Puts the editor back over the current cell (after scrolling or a
    // change of widths).
    void InvalidateEditor();
    void InvalidateCell(int col, int row);
    void InvalidateGrid();

    // The grid's background and the colour of the fixed cells (0x00BBGGRR).
    uint32_t Color() const { return FColor; }
    void SetColor(uint32_t color);
    uint32_t FixedColor() const { return FFixedColor; }
    void SetFixedColor(uint32_t color);

    std::function<void(TECGridBase&)> OnTopLeftChanged;

protected:
    // What the derived grids define.
    virtual void DrawCell(TQVBitmapCanvas& canvas, int col, int row, const QRect& rect, unsigned state) = 0;
    virtual bool SelectCell(int col, int row);
    virtual bool CanEditShow();
    virtual bool CanEditAcceptKey(QChar key);
    virtual QLineEdit* CreateEditor();
    virtual QString GetEditText(int col, int row);
    virtual void SetEditText(int col, int row, const QString& text);
    // Called after the editor was placed and shown on a cell, to fill it.
    virtual void UpdateEditorContents();
    // After the visible part moved.
    virtual void TopLeftChanged();
    // Runs before the editor is hidden (a pending text may be stored).
    virtual void EditorHiding() {}

    // Fills a rectangle of the back buffer with a colour.
    void FillCell(TQVBitmapCanvas& canvas, const QRect& rect, uint32_t color);
    // True while the editor or the grid holds the focus.
    bool GridFocused() const;
    bool FlagUpdatingDraw = false; // set by derived grids to skip cell drawing

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

    // The key moves of the grid (arrows, Home, End, Page keys); true when
    // the key was one of them.
    bool MoveByKey(int key, Qt::KeyboardModifiers modifiers);

private:
    int FRowCount = 5;
    int FFixedRows = 1;
    int FFixedCols = 1;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    int FGridLineWidth = 1;
    unsigned FOptions = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
    std::vector<int> FColWidths;
    int FCol = 1;
    int FRow = 1;
    int FTopRow = 1;
    int FLeftOffset = 0;
    uint32_t FColor = 0xFFFFFF;
    uint32_t FFixedColor = 0xF0F0F0;
    QPointer<QLineEdit> FEditor;
    bool FEditorMode = false;
    bool FSyncingScroll = false;
    bool FPlacingBars = false;
    std::unique_ptr<TQVBitmapCanvas> FBuffer;

    int FixedHeight() const;
    int FixedWidth() const;
    int ScrollWidth() const;
    int ColLeft(int col) const;
    void ClampCurrent();
    void ScrollInView(int col, int row);
    void UpdateScrollBars();
    void PlaceEditor();
};

} // namespace qv
