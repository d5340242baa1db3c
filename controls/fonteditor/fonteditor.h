// A glyph grid for music-font mappings. In the single mode it shows the
// characters 32..255 of its font in square cells, several per row (the
// characters a mapping may take). In the two-cell mode each row shows one
// character of the control's font beside the glyph mapped to it from
// another face (FontName), with a strip of four arrows that nudge the
// mapped glyph. The mapping table holds one entry per character code.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;
class QScrollBar;

namespace qv {

struct TECFontChar {
    uint16_t Char = 0; // the mapped character; 0 = not mapped
    int16_t OffsetX = 0;
    int16_t OffsetY = 0;
};

class TECFontEditor : public QWidget {
public:
    explicit TECFontEditor(QWidget* parent = nullptr);
    ~TECFontEditor() override;

    static constexpr int FirstChar = 32;
    static constexpr int LastChar = 255;
    static constexpr int ScrollBarWidth = 17;
    static constexpr int ArrowWidth = 16;

    // The grid's arrangement for a client size, a cell side and a count of
    // characters: the columns (one in the two-cell mode) and the height of
    // all rows.
    struct TLayout {
        int Columns = 1;
        int ContentHeight = 0;
    };
    static TLayout ComputeLayout(int clientWidth, int cell, bool single, int characters);

    bool Single() const { return FSingle; }
    void SetSingle(bool value);
    // The face of the mapped glyphs; empty draws none.
    const QString& FontName() const { return FFontName; }
    void SetFontName(const QString& value);
    // The mapped glyphs' size in percent of the control's font.
    int FontScale() const { return FFontScale; }
    void SetFontScale(int value);
    int ColumnCount() const { return FColumnCount; }
    int CellSize() const { return FCell; }
    int ContentHeight() const { return FContentHeight; }
    QScrollBar* ScrollBar() const { return FScrollBar; }

    // The mapping table.
    void ClearTable();
    int TableSize() const { return static_cast<int>(FTable.size()); }
    TECFontChar Entry(int index) const;
    // Grows the table with zero entries up to the index.
    void SetChar(int index, uint16_t value);
    void SetEntry(int index, uint16_t ch, int16_t offsetY, int16_t offsetX);
    int OffsetX(int index) const;
    int OffsetY(int index) const;
    // Nothing beyond the table's end; the matching event when it changes.
    void SetOffsetX(int index, int value);
    void SetOffsetY(int index, int value);
    // Whether a character has a mapped glyph to draw.
    bool IsMapped(int code) const;

    int Selected() const { return FSelected; }
    // Clamped to 32..255; repaints both cells and scrolls it into view.
    void SetSelected(int code);

    // An offset in eighths of an eighteenth of the font size, in pixels.
    int OffsetPixels(int offset) const;
    // The cell of a character in client coordinates.
    QRect CellRect(int code) const;
    // In the two-cell mode: where the mapped glyph starts and where its
    // width marker stands (its width plus OffsetX), in client coordinates.
    int GlyphLeft(int code) const;
    int WidthMarkerX(int code) const;
    // Scrolls to a position, clamped to the range.
    void ScrollTo(int position);

    std::function<void(TECFontEditor& sender)> OnOffsetXChanged;
    std::function<void(TECFontEditor& sender)> OnOffsetYChanged;
    // Non-zero: the handler drew the cell itself.
    std::function<int(TECFontEditor& sender, int ch, const QRect& rect, QPainter& painter)> OnCustomDraw;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Relayout();
    void ScrollIntoView(int code);
    void InvalidateCell(int code);
    void PaintSingleCell(QPainter& p, int code, const QRect& cell);
    void PaintMappingRow(QPainter& p, int code, const QRect& cell);
    void PaintArrows(QPainter& p, const QRect& strip);
    QFont MappedFont() const;
    int FontPoints() const;

    QScrollBar* FScrollBar;
    QString FFontName;
    int FFontScale = 100;
    bool FSingle = true;
    int FColumnCount = 1;
    int FCell = 16;
    int FAscent = 12;
    int FContentHeight = 0;
    int FSelected = FirstChar;
    // 0 up, 1 left, 2 right, 3 down; -1 none pressed.
    int FPressedArrow = -1;
    std::vector<TECFontChar> FTable;
};

} // namespace qv
