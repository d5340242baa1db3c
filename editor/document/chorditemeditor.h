// The name of a chord symbol as a row of styled text items, edited in the
// chord-name dialog ("Chord"): the "Edit chord" action of the document form.
//
// The editor control itself lives with the chord widgets above this library;
// the document side reaches it through TQVChordItemEditor and a factory the
// program sets at start. Without a factory the action does nothing.
#pragma once

#include "model/chordrecord.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QToolButton;

namespace qv {

class TFFileEditor;
class TQVSettingsStore;

// The chord-name editor control as its hosts use it. Items carry the five
// format fields and the text of a chord token (size, style, anchor, level,
// text); the placement fields are the control's own.
class TQVChordItemEditor {
public:
    virtual ~TQVChordItemEditor() = default;

    // The control (owned by the parent it was made with).
    virtual QWidget* EditorWidget() = 0;
    // Replaces the items by copies of the tokens' format fields and texts
    // and lays them out; the first item becomes the active one.
    virtual void SetChordItems(const TQVChordTokenList& items) = 0;
    // The items' format fields and texts, in order.
    virtual TQVChordTokenList ChordItems() const = 0;
    // The item receiving typing; -1 when the active index names no item.
    virtual int ActiveItem() const = 0;
    // The active item's style bits (1 bold, 2 italic, 4 underline, 8
    // strike-out); setting them relays and repaints. No active item: 0,
    // and setting does nothing.
    virtual uint8_t ActiveItemStyle() const = 0;
    virtual void SetActiveItemStyle(uint8_t style) = 0;
    // The item commands of the hosts' buttons.
    virtual void NewItem() = 0;
    virtual void ItemUp() = 0;
    virtual void ItemDown() = 0;
    virtual void ItemLeft() = 0;
    virtual void ItemRight() = 0;
    // Called when another item becomes the active one.
    virtual void SetActiveChangedHandler(std::function<void()> handler) = 0;
};

// Makes the control as a child of the parent; nil when none can be made.
using TQVChordItemEditorFactory = std::function<TQVChordItemEditor*(QWidget* parent)>;
void SetChordItemEditorFactory(TQVChordItemEditorFactory factory);
// The control from the factory set, nil without one.
TQVChordItemEditor* CreateChordItemEditor(QWidget* parent);
// True once the program has set a factory.
bool HasChordItemEditor();

// A small button of the chord dialogs' item rows (24 x 22, takes no focus).
QToolButton* ChordItemButton(QWidget* parent, const char* name, const char* caption, const char* hint,
                             bool toggle = false);

// The chord-name dialog: the editor control with buttons for a new item,
// moving the active item, its four style bits, Ok and Cancel. Its window
// rectangle is kept in "ChordEditor" / "Bounds".
class TFChordEditor : public QDialog {
public:
    // Needs a factory (CreateChordItemEditor); store may be nil.
    TFChordEditor(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFChordEditor() override;

    QLabel* LName = nullptr;
    TQVChordItemEditor* CEName = nullptr;
    QToolButton* SBNew = nullptr;
    QToolButton* SBUp = nullptr;
    QToolButton* SBDown = nullptr;
    QToolButton* SBLeft = nullptr;
    QToolButton* SBRight = nullptr;
    QToolButton* SBBold = nullptr;
    QToolButton* SBItalic = nullptr;
    QToolButton* SBUnderline = nullptr;
    QToolButton* SBStrikeOut = nullptr;
    QPushButton* BBSave = nullptr;
    QPushButton* BBCancel = nullptr;

    // The items of the name; an empty list gives one empty item. The style
    // toggles show the active item's style.
    void SetItems(const TQVChordTokenList& items);
    TQVChordTokenList GetItems() const;

    // Ok: refused (message, the dialog stays) while the name is empty or
    // one item without text.
    void BBSaveClick();
    // A style toggle: the active item's style from the four toggles.
    void SBBoldClick();
    // The toggles show the active item's style.
    void CENameActiveChanged();

    // The message box (tests answer instead); the program's by default.
    std::function<void(const std::string& caption, const std::string& text)> OnMessage;

private:
    TQVChordItemEditor& Editor() const;

    TQVSettingsStore* FStore = nullptr;
};

// "Edit chord": the name of the first selected chord symbol in the
// chord-name dialog; on Ok the edited name goes to every selected chord
// symbol in one undo step. A protected document gets the program's message
// and nothing changes. Returns true when chord symbols were changed.
// Exec runs the dialog modally (tests answer instead).
bool EditChordSymbols(TFFileEditor& form, const std::function<int(TFChordEditor& dialog)>& exec = nullptr);

} // namespace qv
