/*
 * Draws and edits a row of text items and converts them to chord tokens and back. Key and mouse
 * handlers change the item list, the active index and the caret; changes to text, level, anchor or
 * style then go through Changed, where Relayout computes the rectangles afresh. Painting, hit
 * testing and the caret read those rectangles, which are relative to contentsRect, so code that
 * fills the list directly has to call Relayout before they are right. The active index may lie
 * outside the list, for instance 0 in an empty one, so it is checked with ActiveValid or pulled in
 * with TakeIndexBack before it is used.
 */
#include "editor/chords/forms/chordeditor.h"

#include "platform/base/codepage.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

constexpr int SingleBorder = 2;

// The sum is formed in int and then held to the 16-bit range, so level 32767 plus 1 stays 32767
// instead of wrapping to a negative level.
int16_t StepLevel(int16_t level, int delta) {
    return static_cast<int16_t>(std::clamp<int>(level + delta, std::numeric_limits<int16_t>::min(),
                                                std::numeric_limits<int16_t>::max()));
}

} // namespace

// The token's text is read as UTF-8. The rectangle stays zero until Relayout runs on the list that
// holds the item.
TECChordItem TECChordItem::FromToken(const TQVChordToken& token) {
    TECChordItem item;
    item.Size = token.Size;
    item.Style = token.Style;
    item.Anchor = token.Anchor;
    item.Level = token.Level;
    item.Text = QString::fromStdString(token.Text);
    return item;
}

TQVChordToken TECChordItem::ToToken() const {
    TQVChordToken token;
    token.Size = Size;
    token.Style = Style;
    token.Anchor = Anchor;
    token.Level = Level;
    token.Text = Text.toStdString();
    return token;
}

TECChordEditor::TECChordEditor(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // With input methods off, typed text arrives as plain key events and so passes through
    // keyPressEvent.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

TECChordEditor::~TECChordEditor() = default;

void TECChordEditor::SetBorderSingle(bool value) {
    if (value == FBorderSingle) return;
    FBorderSingle = value;
    const int margin = value ? SingleBorder : 0;
    // The margins shrink contentsRect, which painting and mouse handling take as the origin of the
    // items, so the item rectangles need no new layout.
    setContentsMargins(margin, margin, margin, margin);
    update();
}

void TECChordEditor::SetStepY(int value) {
    FStepY = value;
    Relayout();
}

void TECChordEditor::SetColor(const QColor& value) {
    FColor = value;
    update();
}

void TECChordEditor::ClearItems() {
    FItems.clear();
    update();
}

QFont TECChordEditor::ItemFont(const TECChordItem& item) const {
    QFont result(font().family());
    // A font set in pixels reports a point size of -1, so 9 points stand in for it.
    const double points = item.Size ? item.Size : (font().pointSizeF() > 0 ? font().pointSizeF() : 9.0);
    // One point is 1/72 inch, so at 96 pixels per inch 9 points give 12 pixels and 10 points give
    // 13. The lower bound of 1 is there because Qt takes no pixel size of zero.
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0))));
    result.setBold(item.Style & 1);
    result.setItalic(item.Style & 2);
    result.setUnderline(item.Style & 4);
    result.setStrikeOut(item.Style & 8);
    return result;
}

// Measures the first characters of the text in the item's own font. The count is clamped to the
// text, so a caret index past the end gives the full width.
int TECChordEditor::TextWidth(const TECChordItem& item, int characters) const {
    const QFontMetrics metrics(ItemFont(item));
    return metrics.horizontalAdvance(item.Text.left(std::clamp(characters, 0, static_cast<int>(item.Text.size()))));
}

// Places the items in one pass from left to right. An item can only be anchored to a lower index,
// so the anchor's Right is already computed when it is needed. y0 is the bottom edge of level 0
// and grows whenever an item would stick out above the top.
void TECChordEditor::Relayout() {
    int x = 0;
    int y0 = 0;
    for (size_t i = 0; i < FItems.size(); ++i) {
        TECChordItem& item = FItems[i];
        // An anchor equal to or above the item's own index counts as none, and x still holds the
        // right edge of the previous item.
        if (item.Anchor < i) x = FItems[item.Anchor].Right;
        item.Left = x;
        x += TextWidth(item, static_cast<int>(item.Text.size()));
        item.Right = x;
        const int height = QFontMetrics(ItemFont(item)).height();
        const int top = y0 + FStepY * item.Level - height;
        // With StepY 3 and items 10 pixels high, a first item at level 0 gets top -10, so y0
        // becomes 10. A second one at level -2 gets 10 - 6 - 10 = -6, so the first item moves down
        // by 6 and y0 becomes 16.
        if (top < 0) {
            for (size_t j = 0; j < i; ++j) {
                FItems[j].Top -= top;
                FItems[j].Bottom -= top;
            }
            y0 -= top;
        }
        item.Bottom = y0 + FStepY * item.Level;
        item.Top = item.Bottom - height;
    }
    update();
}

void TECChordEditor::Changed() { Relayout(); }

void TECChordEditor::ActiveChanged() {
    if (OnActiveChanged) OnActiveChanged();
}

void TECChordEditor::SetCaretIndex(int value) {
    FCaretIndex = value;
    update();
}

void TECChordEditor::SetActiveIndex(int index) {
    if (index == FActiveIndex) return;
    FActiveIndex = index;
    update();
    ActiveChanged();
}

void TECChordEditor::SelectItem(int index) {
    if (index == FActiveIndex) return;
    const QPoint origin = contentsRect().topLeft();
    // The old and the new active item both change colour. The old index may be outside the list,
    // hence the range check.
    for (int i : {FActiveIndex, index})
        if (i >= 0 && i < static_cast<int>(FItems.size())) {
            const TECChordItem& item = FItems[static_cast<size_t>(i)];
            // The caret after the last character covers two pixels beyond Right, so the area is
            // widened by 4 to take it in.
            update(QRect(item.Left, item.Top, item.Right - item.Left + 4, item.Bottom - item.Top).translated(origin));
        }
    FActiveIndex = index;
    ActiveChanged();
}

// An index past the end goes to the end of the last item's text, a negative one to the start of
// the first item. The caret is left alone when the index was already valid.
bool TECChordEditor::TakeIndexBack() {
    if (FItems.empty()) return false;
    const int last = static_cast<int>(FItems.size()) - 1;
    if (FActiveIndex > last) {
        FActiveIndex = last;
        FCaretIndex = static_cast<int>(FItems.back().Text.size());
    } else if (FActiveIndex < 0) {
        FActiveIndex = 0;
        FCaretIndex = 0;
    }
    return true;
}

void TECChordEditor::InsertItemAt(int index, const TECChordItem& item) {
    // Later items anchored at or after the place keep their anchor item.
    for (size_t i = static_cast<size_t>(index); i < FItems.size(); ++i) {
        TECChordItem& later = FItems[i];
        // An anchor equal to the item's own index i is left as it is: the item moves to i + 1 and
        // i then names its new predecessor, where an unanchored item starts anyway. An anchor of
        // 255 cannot be raised within the byte.
        if (later.Anchor < i && later.Anchor >= index && later.Anchor < 255) ++later.Anchor;
    }
    FItems.insert(FItems.begin() + index, item);
}

void TECChordEditor::DeleteItemAt(int index) {
    if (index < 0 || index >= static_cast<int>(FItems.size())) return;
    // A copy, because its anchor is still needed after the erase.
    const TECChordItem removed = FItems[static_cast<size_t>(index)];
    FItems.erase(FItems.begin() + index);
    // Items anchored to the removed one start where it started.
    const bool removedAnchored = removed.Anchor < index;
    for (size_t i = static_cast<size_t>(index); i < FItems.size(); ++i) {
        TECChordItem& later = FItems[i];
        // Anchors were set against the indices before the removal, so they are compared with the
        // old index of each item.
        const size_t oldIndex = i + 1;
        if (later.Anchor >= oldIndex) continue;
        // With item 1 removed, an anchor of 3 becomes 2, since the item it names has moved down
        // one place.
        if (later.Anchor > index) {
            --later.Anchor;
        } else if (later.Anchor == index) {
            // If item 2 was anchored to item 0, items anchored to 2 are now anchored to 0. If it
            // was not anchored, it started at the right edge of item 1, so they get 1.
            if (removedAnchored) later.Anchor = removed.Anchor;
            else if (index > 0) later.Anchor = static_cast<uint8_t>(index - 1);
            else later.Anchor = static_cast<uint8_t>(std::min<size_t>(i, 255));
        }
    }
}

// With item 1 active at level 2, a delta of -1 gives a new item 2 anchored to item 1 at level 1.
// The level is read before the insertion shifts the list, and the layout is done before the
// handler is told.
void TECChordEditor::NewItemAfterActive(uint8_t size, int levelDelta) {
    if (!TakeIndexBack()) return;
    const int old = FActiveIndex;
    TECChordItem item;
    item.Size = size;
    item.Anchor = static_cast<uint8_t>(std::min(old, 255));
    item.Level = StepLevel(FItems[static_cast<size_t>(old)].Level, levelDelta);
    InsertItemAt(old + 1, item);
    FActiveIndex = old + 1;
    FCaretIndex = 0;
    Changed();
    ActiveChanged();
}

void TECChordEditor::NewItem() { NewItemAfterActive(0, 0); }

void TECChordEditor::ItemLeft() {
    if (!ActiveValid()) return;
    TECChordItem& item = FItems[static_cast<size_t>(FActiveIndex)];
    if (item.Anchor > 0) --item.Anchor;
    Changed();
}

void TECChordEditor::ItemRight() {
    if (!ActiveValid()) return;
    TECChordItem& item = FItems[static_cast<size_t>(FActiveIndex)];
    // The anchor stops at the item just before the active one, so it stays lower than the item's
    // own index. For item 0 the condition is never true.
    if (item.Anchor < FActiveIndex - 1) ++item.Anchor;
    Changed();
}

void TECChordEditor::ItemUp() {
    if (!ActiveValid()) return;
    TECChordItem& item = FItems[static_cast<size_t>(FActiveIndex)];
    item.Level = StepLevel(item.Level, -1);
    Changed();
}

void TECChordEditor::ItemDown() {
    if (!ActiveValid()) return;
    TECChordItem& item = FItems[static_cast<size_t>(FActiveIndex)];
    item.Level = StepLevel(item.Level, 1);
    Changed();
}

// --- the hosts' interface ------------------------------------------------------------------------

void TECChordEditor::SetChordItems(const TQVChordTokenList& items) {
    FItems.clear();
    for (const TQVChordToken& token : items) FItems.push_back(TECChordItem::FromToken(token));
    // The handler is called even if the index was 0 before, because a different item now stands
    // there.
    FActiveIndex = 0;
    FCaretIndex = 0;
    Relayout();
    ActiveChanged();
}

TQVChordTokenList TECChordEditor::ChordItems() const {
    TQVChordTokenList tokens;
    for (const TECChordItem& item : FItems) tokens.push_back(item.ToToken());
    return tokens;
}

// Hosts get -1 when no item is active, although the index kept inside may then be 0 or past the
// end.
int TECChordEditor::ActiveItem() const { return ActiveValid() ? FActiveIndex : -1; }

uint8_t TECChordEditor::ActiveItemStyle() const {
    return ActiveValid() ? FItems[static_cast<size_t>(FActiveIndex)].Style : 0;
}

void TECChordEditor::SetActiveItemStyle(uint8_t style) {
    if (!ActiveValid()) return;
    FItems[static_cast<size_t>(FActiveIndex)].Style = style;
    Changed();
}

// --- painting ------------------------------------------------------------------------------------

QRect TECChordEditor::CaretRect() const {
    if (!ActiveValid()) return QRect(1, 0, 2, 12);
    const TECChordItem& item = FItems[static_cast<size_t>(FActiveIndex)];
    const int x = item.Left + TextWidth(item, FCaretIndex) + 1;
    return QRect(x, item.Top, 2, std::max(1, item.Bottom - item.Top));
}

void TECChordEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FColor);
    if (FBorderSingle) {
        QStyleOptionFrame option;
        option.initFrom(this);
        option.lineWidth = SingleBorder;
        option.midLineWidth = 0;
        option.frameShape = QFrame::StyledPanel;
        option.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, this);
    }
    const QRect client = contentsRect();
    // From here on, drawing is kept inside the border and uses the same coordinates as the item
    // rectangles.
    painter.setClipRect(client);
    painter.translate(client.topLeft());
    const QColor textColor = palette().color(QPalette::WindowText);
    for (size_t i = 0; i < FItems.size(); ++i) {
        const TECChordItem& item = FItems[i];
        const QFont itemFont = ItemFont(item);
        painter.setFont(itemFont);
        painter.setPen(static_cast<int>(i) == FActiveIndex ? QColor(Qt::red) : textColor);
        // drawText takes the baseline, not the top edge, so the ascent is added.
        painter.drawText(QPoint(item.Left, item.Top + QFontMetrics(itemFont).ascent()), item.Text);
    }
    if (hasFocus()) {
        // The caret inverts what lies under it.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(CaretRect(), Qt::white);
    }
}

void TECChordEditor::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TECChordEditor::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// --- mouse ---------------------------------------------------------------------------------------

void TECChordEditor::mousePressEvent(QMouseEvent* event) {
    try {
        setFocus(Qt::MouseFocusReason);
        const QPoint p = event->position().toPoint() - contentsRect().topLeft();
        // The loop goes on after a hit, so where rectangles overlap the last item wins, which is
        // also the one painted on top. Both edges count as inside: a click on the edge shared by
        // two neighbours goes to the right one.
        for (size_t i = 0; i < FItems.size(); ++i) {
            const TECChordItem& item = FItems[i];
            if (!QRect(QPoint(item.Left, item.Top), QPoint(item.Right, item.Bottom)).contains(p)) continue;
            SelectItem(static_cast<int>(i));
            int characters = 0;
            // Counts the characters that end at or before the click. With characters 8 pixels
            // wide, a click 17 pixels into the item puts the caret after the second one.
            while (characters < item.Text.size() && item.Left + TextWidth(item, characters + 1) <= p.x())
                ++characters;
            FCaretIndex = characters;
        }
        update();
    } catch (...) {
    }
}

// --- keys ----------------------------------------------------------------------------------------

bool AcceptsCharacterImpl(QChar c) {
    if (c.unicode() < 32 || c.unicode() == 127 || c.isSurrogate()) return false;
    return Utf8ToAnsiExact(QString(c).toStdString(), AnsiCodePage()).has_value();
}

bool TECChordEditor::AcceptsCharacter(QChar c) { return AcceptsCharacterImpl(c); }

void TECChordEditor::TypeCharacter(QChar c) {
    if (FActiveIndex < FFixCount) return;
    if (FActiveIndex < 0) return;
    // An index past the end makes typing append an item of its own, as happens in an empty list.
    if (FActiveIndex >= static_cast<int>(FItems.size())) {
        TECChordItem item;
        // A font set in pixels reports -1, which becomes 0 and so means the control's own size.
        item.Size = static_cast<uint8_t>(std::clamp(font().pointSize(), 0, 255));
        FItems.push_back(item);
        FActiveIndex = static_cast<int>(FItems.size()) - 1;
        FCaretIndex = 0;
        // The index has just changed to that of the appended item, so the fixed range is checked
        // again.
        if (FActiveIndex < FFixCount) return;
    }
    TECChordItem& item = FItems[static_cast<size_t>(FActiveIndex)];
    // The caret can be set from outside without a check, so it is brought into the text before the
    // insertion.
    FCaretIndex = std::clamp(FCaretIndex, 0, static_cast<int>(item.Text.size()));
    item.Text.insert(FCaretIndex, c);
    ++FCaretIndex;
    Changed();
}

void TECChordEditor::keyPressEvent(QKeyEvent* event) {
    try {
        // The editing keys come first; only keys that HandleKey leaves are looked at as text.
        if (HandleKey(event->key(), event->modifiers())) {
            event->accept();
            return;
        }
        const QString text = event->text();
        bool typed = false;
        for (QChar c : text)
            if (AcceptsCharacter(c)) {
                TypeCharacter(c);
                typed = true;
            }
        // A printable character that the code page lacks is still taken, so it does not travel on
        // to the parent. Text starting with a control character, as from Escape or Return, goes to
        // the base class.
        if (typed || (!text.isEmpty() && text.at(0).unicode() >= 32)) {
            event->accept();
            return;
        }
    } catch (...) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TECChordEditor::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    // Taken on entry and not updated by a removal further down.
    const int count = static_cast<int>(FItems.size());
    const auto activeText = [this]() -> const QString* {
        return ActiveValid() ? &FItems[static_cast<size_t>(FActiveIndex)].Text : nullptr;
    };
    // No active item counts as empty too.
    const auto activeEmpty = [&] { return !activeText() || activeText()->isEmpty(); };
    const auto activate = [this](int index, int caret) {
        const bool changed = index != FActiveIndex;
        FActiveIndex = index;
        FCaretIndex = caret;
        update();
        if (changed) ActiveChanged();
    };
    const auto length = [this](int index) { return static_cast<int>(FItems[static_cast<size_t>(index)].Text.size()); };

    switch (key) {
    case Qt::Key_Backspace: {
        if (count == 0 || FActiveIndex < FFixCount) return true;
        TakeIndexBack();
        // TakeIndexBack may have lowered the index into the fixed items, so the test is repeated.
        if (FActiveIndex < FFixCount) return true;
        QString& text = FItems[static_cast<size_t>(FActiveIndex)].Text;
        FCaretIndex = std::clamp(FCaretIndex, 0, static_cast<int>(text.size()));
        if (FCaretIndex > 0) {
            text.remove(FCaretIndex - 1, 1);
            --FCaretIndex;
        } else if (FActiveIndex > 0) {
            if (text.isEmpty()) DeleteItemAt(FActiveIndex);
            FActiveIndex -= 1;
            FCaretIndex = length(FActiveIndex);
            if (FActiveIndex >= FFixCount && FCaretIndex > 0) {
                FItems[static_cast<size_t>(FActiveIndex)].Text.chop(1);
                --FCaretIndex;
            }
        }
        Changed();
        return true;
    }
    case Qt::Key_End:
        if (!TakeIndexBack()) return true;
        if (ctrl) activate(count - 1, length(count - 1));
        else activate(FActiveIndex, length(FActiveIndex));
        return true;
    case Qt::Key_Home:
        if (ctrl) {
            if (count > 0) activate(0, 0);
        } else {
            FCaretIndex = 0;
            update();
        }
        return true;
    case Qt::Key_Left:
        if (shift) {
            ItemLeft();
            return true;
        }
        if (!ctrl && FCaretIndex > 0 && ActiveValid()) {
            FCaretIndex = std::min(FCaretIndex, length(FActiveIndex)) - 1;
            update();
            return true;
        }
        if (FActiveIndex > 0 && TakeIndexBack() && FActiveIndex > 0) {
            const int previous = FActiveIndex - 1;
            // An empty item is dropped when the caret leaves it to the left. The previous index is
            // lower than the removed one, so it stays valid.
            if (activeEmpty() && FActiveIndex >= FFixCount) {
                DeleteItemAt(FActiveIndex);
                Changed();
            }
            activate(previous, ctrl ? 0 : length(previous));
        }
        return true;
    case Qt::Key_Right:
        if (shift) {
            ItemRight();
            return true;
        }
        if (!TakeIndexBack()) return true;
        if (!ctrl && FCaretIndex < length(FActiveIndex)) {
            ++FCaretIndex;
            update();
        } else if (FActiveIndex + 1 < count) {
            activate(FActiveIndex + 1, 0);
        }
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool up = key == Qt::Key_Up;
        // The new item gets the control's point size explicitly, while Insert stores 0. On an
        // empty item Ctrl is ignored here, so the key goes on to the cases below and no second
        // empty item is stacked on it.
        if (ctrl && !activeEmpty()) {
            const uint8_t size = static_cast<uint8_t>(std::clamp(font().pointSize(), 0, 255));
            NewItemAfterActive(size, up ? -1 : 1);
            return true;
        }
        if (shift) {
            if (up) ItemUp();
            else ItemDown();
            return true;
        }
        if (!TakeIndexBack()) return true;
        if (up) {
            if (FActiveIndex + 1 < count) activate(FActiveIndex + 1, length(FActiveIndex + 1));
        } else if (FActiveIndex > 0) {
            activate(FActiveIndex - 1, 0);
        }
        return true;
    }
    case Qt::Key_Insert:
        NewItem();
        return true;
    case Qt::Key_Delete: {
        if (count == 0 || FActiveIndex < FFixCount) return true;
        TakeIndexBack();
        if (FActiveIndex < FFixCount) return true;
        QString& text = FItems[static_cast<size_t>(FActiveIndex)].Text;
        FCaretIndex = std::clamp(FCaretIndex, 0, static_cast<int>(text.size()));
        if (FCaretIndex < text.size()) {
            // At the end of the text, Delete acts on the next item, whose index is above the
            // active one and therefore also outside the fixed range.
            text.remove(FCaretIndex, 1);
        } else if (FActiveIndex + 1 < count) {
            QString& next = FItems[static_cast<size_t>(FActiveIndex + 1)].Text;
            if (next.isEmpty()) DeleteItemAt(FActiveIndex + 1);
            else next.remove(0, 1);
        }
        Changed();
        return true;
    }
    default:
        return false;
    }
}

} // namespace qv
