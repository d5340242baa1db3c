// The chord list ("Chords list"): the user's chord library as a list of
// names and descriptions, with Add (the palette's import of chord files),
// Edit (the chord properties dialog), Remove (optionally with the files),
// Move up and Move down. Every change of the library rewrites "Chords.ini"
// and lets the palette rebuild its buttons (the library's OnChanged). The
// window's left and top edges are kept in "ChordList" / "Bounds".
#pragma once

#include "editor/chords/forms/chordproperties.h"

#include <QDialog>

#include <functional>
#include <string>

class QPushButton;
class QTreeWidget;

namespace qv {

class TQVChordDescription;
class TQVChordLibrary;
class TQVSettingsStore;

// Lets the palette rebuild its buttons after the entries changed in place
// and rewrites the list file; a list file that cannot be written is
// reported through the message.
void LibraryEntriesChanged(TQVChordLibrary& library, const TQVChordMessage& message);

class TFChordList : public QDialog {
public:
    TFChordList(TQVChordLibrary& library, TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFChordList() override;

    // Columns "Name" and "Description"; several rows selectable.
    QTreeWidget* LVChords = nullptr;
    QPushButton* BBAdd = nullptr;
    QPushButton* BBEdit = nullptr;
    QPushButton* BBDelete = nullptr;
    QPushButton* BBUp = nullptr;
    QPushButton* BBDown = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBHelp = nullptr;

    // Rebuilds the rows from the library (reading entries not read yet) and
    // selects the row selected before (the last when the list is shorter,
    // the first when none was).
    void FillList();
    // The description of a row.
    TQVChordDescription* RowDescription(int row) const;

    void BBAddClick();
    void BBEditClick();
    void BBDeleteClick();
    void BBUpClick();
    void BBDownClick();
    void BBHelpClick();

    TQVChordMessage OnMessage;
    // The palette's import of chord files (its file dialog and messages);
    // true when a file was taken. Unset: Add does nothing.
    std::function<bool()> OnImport;
    // Runs the properties dialog of Edit (tests answer instead); the result
    // of its exec.
    std::function<int(TFChordProperties& dialog)> OnExecProperties;

    // The form's numbered text (its English text without a language file).
    static std::string Text(int number);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Move(int delta);
    void Guard(const std::function<void()>& run);

    TQVChordLibrary& FLibrary;
    TQVSettingsStore* FStore = nullptr;
};

} // namespace qv
