// The chord properties dialog ("Chord"): names and files one chord of the
// user's chord library. The document form opens it with a new description
// holding the notes of the chord at the cursor, in library mode ("Save
// chord": the caller adds the description to the library on OK) or in
// export mode ("Save chord as": the chord is written to a chosen path); the
// chord list opens it to edit a library chord, with the file name hidden.
//
// The name editor's first item "X" stands for the root and is not stored.
// A library file name must be a base name (no folder, not "." or ".."); it
// becomes "<name>.chd" in the user's templates. The window's left and top
// edges are kept in "ChordProperties" / "Bounds".
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qv {

class TECChordEditor;
class TQVChordDescription;
class TQVChordLibrary;
class TQVSettingsStore;

// The message box of the chord dialogs: caption, text, icon kind (0 the
// warning, 1 the question) and buttons (mbOk, mbYes | mbNo ...); answers the
// modal result. The program's box by default; tests answer instead.
using TQVChordMessage = std::function<int(const std::string& caption, const std::string& text, uint8_t icon,
                                          uint16_t flags)>;
TQVChordMessage DefaultChordMessage();

class TFChordProperties : public QDialog {
public:
    // The library lends the groups in use and is asked to drop an entry
    // whose file is overwritten; store may be nil.
    TFChordProperties(TQVChordLibrary& library, TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFChordProperties() override;

    QLabel* LName = nullptr;
    TECChordEditor* CEName = nullptr;
    QToolButton* SBNew = nullptr;
    QToolButton* SBUp = nullptr;
    QToolButton* SBDown = nullptr;
    QToolButton* SBLeft = nullptr;
    QToolButton* SBRight = nullptr;
    QLabel* LDescription = nullptr;
    QLineEdit* EDescription = nullptr;
    QLabel* LGroup = nullptr;
    QComboBox* CBGroup = nullptr;
    QLabel* LFileName = nullptr;
    QLineEdit* EFileName = nullptr;
    QToolButton* SBBrowse = nullptr;
    QCheckBox* CBFixedOctave = nullptr;
    QPushButton* BBSave = nullptr;
    QPushButton* BBCancel = nullptr;

    // The description edited (not owned). Nil or the same one changes
    // nothing; otherwise the name editor gets "X" and a copy of each token
    // (one empty item without tokens), the fields its values, and the group
    // list every group of the library it lacks (case ignored).
    void SetDescription(TQVChordDescription* description);
    TQVChordDescription* Description() const { return FDescription; }
    // Shows or hides the file name's label, field and browse button.
    void SetFileNameVisible(bool value);
    bool ExportMode() const { return FExportMode; }
    // Export mode: the file name is a path, chosen with the browse button.
    void SetExportMode(bool value);

    // Save: checks the file name, then writes the chord (see the header).
    // Refusals and write errors show a message and keep the dialog open.
    void BBSaveClick();
    // Runs the save dialog of export mode and takes the chosen path.
    void SBBrowseClick();

    TQVChordMessage OnMessage;
    // The save dialog of export mode: the chosen path, empty on Cancel.
    std::function<std::string(const std::string& current)> OnChoosePath;

    // The form's numbered text (its English text without a language file).
    static std::string Text(int number);

private:
    // The name editor's items from the second on, as tokens.
    void TakeNameIntoDescription();
    void TakeFieldsIntoDescription();
    bool Refuse(int number, const std::string& argument);

    TQVChordLibrary& FLibrary;
    TQVSettingsStore* FStore = nullptr;
    TQVChordDescription* FDescription = nullptr;
    bool FExportMode = false;
};

// "Save chord" (library mode) and "Save chord as" (export mode) for a new
// description holding the chord's notes: on OK in library mode the
// description goes to the front of the library and true is returned;
// otherwise it is freed. Exec runs the dialog (tests answer instead).
bool ExecuteChordProperties(TQVChordLibrary& library, TQVSettingsStore* store,
                            std::unique_ptr<TQVChordDescription> description, bool exportMode,
                            QWidget* parent = nullptr, const std::function<int(TFChordProperties&)>& exec = nullptr);

} // namespace qv
