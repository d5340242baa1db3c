// The chord-name editor control: a chord name as a row of text items at
// different heights, whose texts, heights and horizontal anchoring the user
// edits with the keyboard and the mouse. The chord properties dialog names a
// library chord with it, the diagram dialog shows a chord read-only, the
// chord-name dialog edits a chord symbol's name.
//
// An item starts at the right edge of the item its Anchor names when that
// index is lower than its own, else right after the previous item; its Level
// moves it StepY pixels down per step (negative: up). The layout moves the
// whole row down so that the highest item touches the top edge.
//
// Keys: Insert a new item; Shift+arrows move the active item (anchor, level);
// Ctrl+Up / Ctrl+Down a new item above / below; Left, Right, Home, End move
// the caret (with Ctrl by item); Up / Down step through the items; Backspace
// and Delete remove characters and empty items. The first FixCount items
// take no typing, Backspace or Delete. New items go right after the active
// one and anchors of later items follow every insertion and removal.
#pragma once

#include "editor/document/chorditemeditor.h"
#include "model/chordrecord.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

// One item: the format fields of a chord token, its text and the rectangle
// the layout gives it (client pixels).
struct TECChordItem {
    uint8_t Size = 0;   // point size; 0 the control's font size
    uint8_t Style = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
    uint8_t Anchor = 0; // lower than its own index: starts at that item's right edge
    int16_t Level = 0;  // steps of StepY pixels, negative higher
    QString Text;
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    // The same five format fields and text as a chord token (and back).
    static TECChordItem FromToken(const TQVChordToken& token);
    TQVChordToken ToToken() const;
};

class TECChordEditor : public QWidget, public TQVChordItemEditor {
public:
    explicit TECChordEditor(QWidget* parent = nullptr);
    ~TECChordEditor() override;

    // --- properties ---
    bool BorderSingle() const { return FBorderSingle; }
    void SetBorderSingle(bool value);
    int StepY() const { return FStepY; }
    void SetStepY(int value);
    int FixCount() const { return FFixCount; }
    void SetFixCount(int value) { FFixCount = value; }
    QColor Color() const { return FColor; }
    void SetColor(const QColor& value);

    // --- items ---
    // The hosts fill the list between ClearItems and Relayout.
    std::vector<TECChordItem>& Items() { return FItems; }
    const std::vector<TECChordItem>& Items() const { return FItems; }
    void ClearItems();
    // Recomputes every item's rectangle and repaints.
    void Relayout();
    int ActiveIndex() const { return FActiveIndex; }
    int CaretIndex() const { return FCaretIndex; }
    void SetCaretIndex(int value);
    // Repaints and fires OnActiveChanged when the index changes.
    void SetActiveIndex(int index);
    // The same, repainting only the two items' rectangles.
    void SelectItem(int index);
    // A new empty item right after the active one, which it is anchored to,
    // at the active item's level; it becomes active, caret 0. Nothing while
    // there are no items.
    void NewItem() override;
    // The active item's anchor one item left / right, its level one step up / down.
    void ItemLeft() override;
    void ItemRight() override;
    void ItemUp() override;
    void ItemDown() override;

    std::function<void()> OnActiveChanged;

    // --- the hosts' interface ---
    QWidget* EditorWidget() override { return this; }
    void SetChordItems(const TQVChordTokenList& items) override;
    TQVChordTokenList ChordItems() const override;
    int ActiveItem() const override;
    uint8_t ActiveItemStyle() const override;
    void SetActiveItemStyle(uint8_t style) override;
    void SetActiveChangedHandler(std::function<void()> handler) override { OnActiveChanged = std::move(handler); }

    // An item's font: the control's family, the item's size (the control's
    // when 0) and style bits, measured at 96 pixels per inch.
    QFont ItemFont(const TECChordItem& item) const;
    // Whether typing takes the character: it must be printable and held by
    // the code page chord names are stored in.
    static bool AcceptsCharacter(QChar c);

    QSize sizeHint() const override { return {200, 60}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The index taken back to the last item when it lies past it; false
    // when there is no item.
    bool TakeIndexBack();
    bool ActiveValid() const { return FActiveIndex >= 0 && FActiveIndex < static_cast<int>(FItems.size()); }
    // Inserts an item at an index; later anchors follow.
    void InsertItemAt(int index, const TECChordItem& item);
    // Removes an item; items anchored to it take its place's anchor.
    void DeleteItemAt(int index);
    // A new empty item after the active one, at the active level + delta.
    void NewItemAfterActive(uint8_t size, int levelDelta);
    // The caret's rectangle in client pixels.
    QRect CaretRect() const;
    int TextWidth(const TECChordItem& item, int characters) const;
    void Changed();
    void ActiveChanged();
    // The keys of the table; true when the key was taken.
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
    void TypeCharacter(QChar c);

    std::vector<TECChordItem> FItems;
    int FActiveIndex = 0;
    int FCaretIndex = 0;
    int FStepY = 3;
    int FFixCount = 0;
    bool FBorderSingle = false;
    QColor FColor = Qt::white;
};

} // namespace qv
