/*
 * Paints a scrolling grid of character cells and turns mouse and key input into a selection and
 * offset edits. Relayout derives the cell side, column count, content height and scroll range from
 * the widget's size, font and mode. CellRect places a code by those values, and painting, hit
 * testing and scrolling rest on them too, so a change of size, font or mode has to pass through
 * Relayout. Edits of single table entries and of the selection mark just the touched cells for
 * repaint. The scroll bar's value is the one record of the scroll position.
 */
#include "controls/fonteditor/fonteditor.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QWheelEvent>

#include <algorithm>

namespace qv {

namespace {
const QColor SelectionColor(181, 190, 214);
constexpr int CharacterCount = TECFontEditor::LastChar - TECFontEditor::FirstChar + 1;
// Pixels per wheel notch, and the least page step of the scroll bar.
constexpr int ScrollLarge = 50;
constexpr int ScrollSmall = 10;

QString CharText(int code) { return QString(QChar(static_cast<char16_t>(code))); }
} // namespace

TECFontEditor::TECFontEditor(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // The whole client area is painted here: no background erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FScrollBar = new QScrollBar(Qt::Vertical, this);
    FScrollBar->setObjectName(QStringLiteral("ScrollBar"));
    // Keyboard focus stays with the grid, whose key handler moves the selection.
    FScrollBar->setFocusPolicy(Qt::NoFocus);
    FScrollBar->setSingleStep(ScrollSmall);
    connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int) { update(); });
    // Has to follow the creation of the scroll bar, whose geometry and range it sets.
    Relayout();
}

TECFontEditor::~TECFontEditor() = default;

// With a width of 217, a cell of 20 and 224 characters, the single mode gets (217 - 17) / 20 = 10
// columns. The height is 224 * 20 / 10 = 448, and the 4 characters left over add 20, giving 468.
// Cell and columns are held at 1 or more, so a very narrow widget causes no division by zero.
TECFontEditor::TLayout TECFontEditor::ComputeLayout(int clientWidth, int cell, bool single, int characters) {
    TLayout layout;
    cell = std::max(1, cell);
    layout.Columns = single ? std::max(1, (clientWidth - ScrollBarWidth) / cell) : 1;
    // The characters' area spread over the columns, and a cell more for a
    // part row.
    layout.ContentHeight = characters * cell / layout.Columns;
    if (characters % layout.Columns != 0) layout.ContentHeight += cell;
    return layout;
}

void TECFontEditor::Relayout() {
    const QFontMetrics metrics(font());
    FCell = std::max(1, metrics.height());
    FAscent = metrics.ascent();
    const TLayout layout = ComputeLayout(width(), FCell, FSingle, CharacterCount);
    FColumnCount = layout.Columns;
    FContentHeight = layout.ContentHeight;
    // When all the content fits, the page equals its height and the scroll range becomes 0 to 0.
    const int page = std::min(height(), FContentHeight);
    FScrollBar->setGeometry(width() - ScrollBarWidth, 0, ScrollBarWidth, height());
    FScrollBar->setPageStep(std::max(page, ScrollLarge));
    FScrollBar->setRange(0, std::max(0, FContentHeight - page));
    FSelected = std::clamp(FSelected, FirstChar, LastChar);
    update();
}

void TECFontEditor::SetSingle(bool value) {
    if (value == FSingle) return;
    FSingle = value;
    Relayout();
}

void TECFontEditor::SetFontName(const QString& value) {
    if (value == FFontName) return;
    FFontName = value;
    // The mapped face and its scale have no part in the cell size, so a repaint without Relayout
    // is enough.
    update();
}

void TECFontEditor::SetFontScale(int value) {
    if (value == FFontScale) return;
    FFontScale = value;
    update();
}

// --- the table ----------------------------------------------------------------------------------

void TECFontEditor::ClearTable() {
    FTable.clear();
    update();
}

// Answers a blank entry outside the table, so OffsetX, OffsetY and WidthMarkerX need no bounds
// check of their own.
TECFontChar TECFontEditor::Entry(int index) const {
    if (index < 0 || index >= TableSize()) return {};
    return FTable[static_cast<size_t>(index)];
}

// Replaces just the character; offsets stored at the index stay. The index is the character code
// itself, not code - FirstChar, so entries 0 to 31 can exist without a cell.
void TECFontEditor::SetChar(int index, uint16_t value) {
    if (index < 0) return;
    if (index >= TableSize()) FTable.resize(static_cast<size_t>(index) + 1);
    FTable[static_cast<size_t>(index)].Char = value;
    InvalidateCell(index);
}

void TECFontEditor::SetEntry(int index, uint16_t ch, int16_t offsetY, int16_t offsetX) {
    if (index < 0) return;
    if (index >= TableSize()) FTable.resize(static_cast<size_t>(index) + 1);
    // The struct holds OffsetX before OffsetY, the reverse of the parameter order.
    FTable[static_cast<size_t>(index)] = {ch, offsetX, offsetY};
    InvalidateCell(index);
}

int TECFontEditor::OffsetX(int index) const { return Entry(index).OffsetX; }
int TECFontEditor::OffsetY(int index) const { return Entry(index).OffsetY; }

void TECFontEditor::SetOffsetX(int index, int value) {
    if (index < 0 || index >= TableSize()) return;
    int16_t& offset = FTable[static_cast<size_t>(index)].OffsetX;
    // Compared after narrowing to the stored 16 bits; an equal value ends here with no repaint and
    // no event.
    if (offset == static_cast<int16_t>(value)) return;
    offset = static_cast<int16_t>(value);
    InvalidateCell(index);
    // Raised after the store, so a handler that reads OffsetX gets the new value.
    if (OnOffsetXChanged) OnOffsetXChanged(*this);
}

void TECFontEditor::SetOffsetY(int index, int value) {
    if (index < 0 || index >= TableSize()) return;
    int16_t& offset = FTable[static_cast<size_t>(index)].OffsetY;
    if (offset == static_cast<int16_t>(value)) return;
    offset = static_cast<int16_t>(value);
    InvalidateCell(index);
    if (OnOffsetYChanged) OnOffsetYChanged(*this);
}

// Gates both the drawing of the mapped glyph and the arrow clicks, so an entry with offsets but no
// character shows no arrows.
bool TECFontEditor::IsMapped(int code) const {
    return !FFontName.isEmpty() && code >= 0 && code < TableSize() && FTable[static_cast<size_t>(code)].Char != 0;
}

// --- geometry -----------------------------------------------------------------------------------

int TECFontEditor::FontPoints() const {
    const QFont& f = font();
    if (f.pointSizeF() > 0) return static_cast<int>(f.pointSizeF());
    // A font given in pixels: points at 96 pixels per inch.
    return f.pixelSize() * 72 / 96;
}

// Multiplies before dividing, so that small offsets are not lost early. At 36 points an offset of
// 10 gives 360 / 18 / 8 = 2 pixels, while -3 gives -108 / 18 / 8 = 0.
int TECFontEditor::OffsetPixels(int offset) const {
    // Integer division truncates toward zero.
    return FontPoints() * offset / 18 / 8;
}

// With 10 columns and a cell of 20, code 65 has index 33, so column 3 and row 3: x is 60 and y is
// 60 less the scroll position. In the two-cell mode this is the left cell only.
QRect TECFontEditor::CellRect(int code) const {
    const int index = code - FirstChar;
    const int x = (index % FColumnCount) * FCell;
    const int y = (index / FColumnCount) * FCell - FScrollBar->value();
    return {x, y, FCell, FCell};
}

int TECFontEditor::GlyphLeft(int code) const {
    const QFontMetrics metrics(font());
    // Centres the font's widest character, not the mapped glyph, so that the start is the same in
    // each row. If that character is wider than the cell, the last term is negative and the start
    // moves into the first cell.
    return CellRect(code).left() + FCell + (FCell - metrics.maxWidth()) / 2;
}

// Scales in whichever unit the control's font was given, as a QFont set in points reports a pixel
// size of -1. At 12 points and a scale of 150 the result is 18 points. The floor of 1 keeps a zero
// scale from asking for a size QFont rejects.
QFont TECFontEditor::MappedFont() const {
    QFont mapped(FFontName);
    const QFont& own = font();
    if (own.pixelSize() > 0) mapped.setPixelSize(std::max(1, own.pixelSize() * FFontScale / 100));
    else mapped.setPointSizeF(std::max(1.0, own.pointSizeF() * FFontScale / 100.0));
    mapped.setStyleStrategy(QFont::PreferAntialias);
    return mapped;
}

int TECFontEditor::WidthMarkerX(int code) const {
    const TECFontChar entry = Entry(code);
    const int width = QFontMetrics(MappedFont()).horizontalAdvance(CharText(entry.Char));
    return GlyphLeft(code) + OffsetPixels(entry.OffsetX) + width;
}

void TECFontEditor::InvalidateCell(int code) {
    if (code < FirstChar || code > LastChar) return;
    QRect r = CellRect(code);
    // Takes in the mapped cell and the separator line, which paintEvent draws one pixel beyond the
    // two cells.
    if (!FSingle) r.setWidth(2 * FCell + 1);
    update(r.adjusted(0, 0, 1, 1));
}

void TECFontEditor::SetSelected(int code) {
    code = std::clamp(code, FirstChar, LastChar);
    if (code == FSelected) {
        ScrollIntoView(code);
        return;
    }
    // The old cell is marked before FSelected changes, or its highlight would stay on screen.
    InvalidateCell(FSelected);
    FSelected = code;
    InvalidateCell(code);
    ScrollIntoView(code);
}

// Scrolls no further than needed and keeps ArrowWidth pixels free below the cell. With a cell of
// 20, a page of 200 and position 0, row 9 ends at 200, beyond 184, so the position becomes 16.
void TECFontEditor::ScrollIntoView(int code) {
    const int index = code - FirstChar;
    const int top = (index / FColumnCount) * FCell;
    const int bottom = top + FCell;
    const int position = FScrollBar->value();
    const int page = std::min(height(), FContentHeight);
    if (top < position) ScrollTo(std::max(0, top));
    else if (bottom > position + page - ArrowWidth) ScrollTo(bottom - page + ArrowWidth);
}

void TECFontEditor::ScrollTo(int position) {
    // A changed value repaints the grid through the valueChanged connection.
    FScrollBar->setValue(std::clamp(position, 0, FScrollBar->maximum()));
}

// --- painting -----------------------------------------------------------------------------------

void TECFontEditor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int gridWidth = width() - ScrollBarWidth;
    // The widget is marked as opaque, so this fill is what removes the previous picture.
    p.fillRect(QRect(0, 0, gridWidth, height()), palette().color(QPalette::Base));
    p.setClipRect(QRect(0, 0, gridWidth, height()));
    const int scroll = FScrollBar->value();
    // Only rows in view are painted: at scroll 30, cell 20 and height 100 these are rows 1 to 6,
    // with row 6 starting at y = 90.
    const int firstRow = scroll / FCell;
    const int lastRow = (scroll + height()) / FCell;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < FColumnCount; ++column) {
            const int code = FirstChar + row * FColumnCount + column;
            if (code > LastChar) break;
            const QRect cell = CellRect(code);
            p.save();
            if (FSingle) PaintSingleCell(p, code, cell);
            else PaintMappingRow(p, code, cell);
            // Drops the clip set by the cell painter, which would cut off the separator drawn at 2
            // * FCell.
            p.restore();
            // The grid lines: each cell's last column, each row's last line.
            p.setPen(Qt::black);
            const int right = FSingle ? cell.right() : cell.left() + 2 * FCell;
            p.drawLine(right, cell.top(), right, cell.bottom());
            if (!FSingle) p.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
        }
        const int y = row * FCell - scroll + FCell - 1;
        p.setPen(Qt::black);
        p.drawLine(0, y, FSingle ? FColumnCount * FCell - 1 : 2 * FCell, y);
    }
}

void TECFontEditor::PaintSingleCell(QPainter& p, int code, const QRect& cell) {
    p.setClipRect(cell, Qt::IntersectClip);
    p.setPen(Qt::black);
    // A handler that answers non-zero replaces the highlight as well as the character; the grid
    // lines still follow in paintEvent.
    if (OnCustomDraw && OnCustomDraw(*this, code, cell, p) != 0) return;
    if (code == FSelected) p.fillRect(cell, hasFocus() ? SelectionColor : QColor(Qt::lightGray));
    QFont smooth = font();
    smooth.setStyleStrategy(QFont::PreferAntialias);
    p.setFont(smooth);
    const QString text = CharText(code);
    const int x = cell.left() + (cell.width() - QFontMetrics(smooth).horizontalAdvance(text)) / 2;
    p.drawText(x, cell.top() + FAscent, text);
}

void TECFontEditor::PaintMappingRow(QPainter& p, int code, const QRect& cell) {
    const QRect both(cell.left(), cell.top(), 2 * FCell, FCell);
    p.setClipRect(both, Qt::IntersectClip);
    const bool mapped = IsMapped(code);
    // The highlight comes first because it fills both cells and would cover lines and glyphs drawn
    // earlier.
    if (code == FSelected) {
        p.fillRect(both, hasFocus() ? SelectionColor : QColor(Qt::lightGray));
        if (mapped) PaintArrows(p, QRect(cell.left() + FCell, cell.top(), ArrowWidth, FCell));
    }
    const int baseline = cell.top() + FAscent;
    QPen dotted(Qt::gray, 1, Qt::DotLine);
    p.setPen(dotted);
    p.drawLine(cell.left(), baseline, cell.right(), baseline);
    const int ownLeft = cell.left() + (FCell - QFontMetrics(font()).maxWidth()) / 2;
    p.drawLine(ownLeft, cell.top(), ownLeft, cell.bottom());
    p.setPen(Qt::black);
    p.setFont(font());
    p.drawText(ownLeft, baseline, CharText(code));
    if (!mapped) return;
    const TECFontChar entry = Entry(code);
    const int left = GlyphLeft(code);
    p.setPen(Qt::red);
    p.drawLine(left, cell.top(), left, cell.bottom());
    const int marker = WidthMarkerX(code);
    p.drawLine(marker, cell.top(), marker, cell.bottom());
    p.setFont(MappedFont());
    // Only OffsetY moves the drawn glyph; OffsetX shows in the position of the width marker.
    p.drawText(left, baseline + OffsetPixels(entry.OffsetY), CharText(entry.Char));
}

void TECFontEditor::PaintArrows(QPainter& p, const QRect& strip) {
    // The middle parts take up the rounding, so the four fill the strip exactly: a height of 22
    // splits into 5, 6, 6 and 5.
    const int quarter = strip.height() / 4;
    const QRect parts[4] = {
        QRect(strip.left(), strip.top(), strip.width(), quarter),
        QRect(strip.left(), strip.top() + quarter, strip.width(), strip.height() / 2 - quarter),
        QRect(strip.left(), strip.top() + strip.height() / 2, strip.width(), strip.height() - strip.height() / 2 - quarter),
        QRect(strip.left(), strip.bottom() - quarter + 1, strip.width(), quarter)};
    // The order has to match the FPressedArrow values and the switch in mousePressEvent.
    const QStyle::PrimitiveElement arrows[4] = {QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowLeft,
                                                QStyle::PE_IndicatorArrowRight, QStyle::PE_IndicatorArrowDown};
    for (int i = 0; i < 4; ++i) {
        QStyleOption option;
        option.initFrom(this);
        option.rect = parts[i];
        option.state |= QStyle::State_Enabled;
        if (FPressedArrow == i) option.state |= QStyle::State_Sunken;
        p.fillRect(parts[i], palette().color(FPressedArrow == i ? QPalette::Mid : QPalette::Button));
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(parts[i].adjusted(0, 0, -1, -1));
        style()->drawPrimitive(arrows[i], &option, &p, this);
    }
}

// --- input --------------------------------------------------------------------------------------

void TECFontEditor::keyPressEvent(QKeyEvent* event) {
    // SetSelected clamps the result, so Up from code 35 with 10 columns gives 25 and selects 32.
    // Other keys go to QWidget and are not accepted here.
    switch (event->key()) {
    case Qt::Key_Left: SetSelected(FSelected - 1); break;
    case Qt::Key_Right: SetSelected(FSelected + 1); break;
    case Qt::Key_Up: SetSelected(FSelected - FColumnCount); break;
    case Qt::Key_Down: SetSelected(FSelected + FColumnCount); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void TECFontEditor::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    if (pos.x() >= width() - ScrollBarWidth) return;
    const int row = (pos.y() + FScrollBar->value()) / FCell;
    // A press right of the first cell nudges only when it falls on the selected, mapped row; on
    // another row it goes on to select that row.
    if (!FSingle && pos.x() >= FCell) {
        const QRect cell = CellRect(FSelected);
        if (IsMapped(FSelected) && pos.y() >= cell.top() && pos.y() <= cell.bottom()) {
            // The height within the cell picks the arrow: 12 pixels down a cell of 20 gives 12 * 4
            // / 20 = 2, the right arrow.
            const int quarter = std::clamp((pos.y() - cell.top()) * 4 / FCell, 0, 3);
            FPressedArrow = quarter;
            switch (quarter) {
            case 0: SetOffsetY(FSelected, OffsetY(FSelected) - 1); break;
            case 1: SetOffsetX(FSelected, OffsetX(FSelected) - 1); break;
            case 2: SetOffsetX(FSelected, OffsetX(FSelected) + 1); break;
            default: SetOffsetY(FSelected, OffsetY(FSelected) + 1); break;
            }
            InvalidateCell(FSelected);
            return;
        }
    }
    // The leftover strip beside the last column counts as that column, and a press below the last
    // character selects LastChar.
    const int column = FSingle ? std::min(pos.x() / FCell, FColumnCount - 1) : 0;
    SetSelected(std::min(LastChar, FirstChar + row * FColumnCount + column));
}

void TECFontEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (FPressedArrow >= 0) {
        FPressedArrow = -1;
        InvalidateCell(FSelected);
    }
    QWidget::mouseReleaseEvent(event);
}

void TECFontEditor::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 for a usual wheel notch, positive when turned away from the user, hence the
    // subtraction.
    ScrollTo(FScrollBar->value() - event->angleDelta().y() / 120 * ScrollLarge);
    event->accept();
}

void TECFontEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void TECFontEditor::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The cell side and baseline come from the font's metrics, so a new font needs a full layout.
    if (event->type() == QEvent::FontChange) Relayout();
}

void TECFontEditor::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The highlight's colour depends on focus, so the selected cell is repainted here and on focus
    // loss.
    InvalidateCell(FSelected);
}

void TECFontEditor::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    InvalidateCell(FSelected);
}

} // namespace qv
