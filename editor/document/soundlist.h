// The sound list window "Sound list": the named audio clips of one
// document's score, with buttons that add a clip from a file and remove an
// entry. It opens as a drop-down below the document's "Sound list of
// document" button and closes when it loses the activation, on Esc or when
// an entry is clicked (the click is reported first); once the user drags it
// away it stays open as an ordinary tool window and keeps reporting clicks.
// One window exists at a time; it belongs to the document it lists and goes
// with that document's form.
#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

class QListWidget;
class QListWidgetItem;

namespace qv {

class TECCharButton;
class TECFormDesigner;
class TFFileEditor;

class TFChooseSound : public QWidget {
public:
    // The open window; nil when there is none.
    static TFChooseSound* Instance();

    // A window over a document's form (nil: no document, the list stays
    // empty and the buttons do nothing), filled from its score's list.
    TFChooseSound(TFFileEditor* editor, QWidget* parent);
    ~TFChooseSound() override;

    TFFileEditor* Editor() const { return FEditor; }

    // Behaves as a drop-down (true at creation).
    bool Popup = true;
    TECFormDesigner* Skin = nullptr;
    // Set by the opener once it has placed and shown the window.
    bool Placed() const { return FPlaced; }
    void SetPlaced(bool value);
    // Raised with the clicked entry's index.
    std::function<void(int index)> OnChoose;

    QWidget* PLeft = nullptr;
    TECCharButton* CBPlus = nullptr;
    TECCharButton* CBMinus = nullptr;
    QListWidget* LBSounds = nullptr;

    // The list's selected index (-1: none); selecting by index.
    int SelectedIndex() const;
    void SelectIndex(int index);

    // Add: a file from the open dialog becomes an entry of the score's list
    // and of the window's. Remove: the selected entry after a question.
    void CBPlusClick();
    void CBMinusClick();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFFileEditor* FEditor;
    bool FPlaced = false;
    QPoint FPlacedAt;
    // A press on the left panel drags the window.
    bool FDragging = false;
    QPoint FDragOffset;
    void Fill();
    void EntryClicked(QListWidgetItem* item);
    void EndPopup();
    std::string Text(int number) const;
};

} // namespace qv
