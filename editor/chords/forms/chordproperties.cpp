/*
 * Lets the user edit one chord description and writes it to a chord file. SetDescription copies
 * the description into the controls, and BBSaveClick checks the file name, copies the controls
 * back and saves, so Cancel leaves the description as it was. The dialog only borrows the
 * description; ExecuteChordProperties owns it while the dialog runs and hands it to the library
 * after an accepted save. Export mode writes to a free path and never adds to the library.
 */
#include "editor/chords/forms/chordproperties.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/chords/chordlibrary.h"
#include "editor/chords/forms/chordeditor.h"
#include "editor/document/chorditemeditor.h"
#include "platform/base/formattext.h"
#include "playback/dialogs/dialogservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace qv {

namespace {

constexpr const char* Section = "ChordProperties";

} // namespace

TQVChordMessage DefaultChordMessage() {
    return [](const std::string& caption, const std::string& text, uint8_t icon, uint16_t flags) {
        return ShowMessageBlock(caption, text, icon, nullptr, nullptr, flags);
    };
}

// A text from the language file wins; an empty one falls back to the English. In texts 1 and 2 the
// "%s" is filled by FormatText, with the path of the existing file and the label of the name
// field. Other numbers give an empty string.
std::string TFChordProperties::Text(int number) {
    std::string text = LanguageString("FChordProperties", number);
    if (!text.empty()) return text;
    switch (number) {
    case 0: return "Chord";
    case 1: return "The file \"%s\" exists already. Replace it?";
    case 2: return "Please enter a valid \"%s\": a name without a folder.";
    default: return std::string();
    }
}

TFChordProperties::TFChordProperties(TQVChordLibrary& library, TQVSettingsStore* store, QWidget* parent)
    : QDialog(parent), FLibrary(library), FStore(store) {
    setObjectName("FChordProperties");
    setWindowTitle("Chord");
    OnMessage = DefaultChordMessage();

    LName = Named(new QLabel("Name", this), "LName");
    CEName = Named(new TECChordEditor(this), "CEName");
    CEName->SetBorderSingle(true);
    CEName->SetFixCount(1);
    CEName->setMinimumSize(220, 64);
    SBNew = ChordItemButton(this, "SBNew", "+", "New item");
    SBUp = ChordItemButton(this, "SBUp", "\u2191", "Move up");
    SBDown = ChordItemButton(this, "SBDown", "\u2193", "Move down");
    SBLeft = ChordItemButton(this, "SBLeft", "\u2190", "Move left");
    SBRight = ChordItemButton(this, "SBRight", "\u2192", "Move right");
    LDescription = Named(new QLabel("Description", this), "LDescription");
    EDescription = Named(new QLineEdit(this), "EDescription");
    LGroup = Named(new QLabel("Group", this), "LGroup");
    CBGroup = Named(new QComboBox(this), "CBGroup");
    CBGroup->setEditable(true);
    CBGroup->setInsertPolicy(QComboBox::NoInsert);
    LFileName = Named(new QLabel("File name", this), "LFileName");
    EFileName = Named(new QLineEdit(this), "EFileName");
    SBBrowse = ChordItemButton(this, "SBBrowse", "...", "");
    // Stays hidden until SetExportMode or SetFileNameVisible finds that both export mode and the
    // name field call for it.
    SBBrowse->hide();
    CBFixedOctave = Named(new QCheckBox("Fixed octave", this), "CBFixedOctave");
    // Although hidden, the box carries the description's FixedOctave from SetDescription to the
    // save, so the setting survives an edit.
    CBFixedOctave->hide();
    BBSave = Named(new QPushButton("Save", this), "BBSave");
    BBSave->setDefault(true);
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");

    auto* tools = new QHBoxLayout;
    for (QToolButton* button : {SBNew, SBUp, SBDown, SBLeft, SBRight}) tools->addWidget(button);
    tools->addStretch(1);
    auto* fields = new QGridLayout;
    fields->addWidget(LDescription, 0, 0);
    fields->addWidget(EDescription, 0, 1, 1, 2);
    fields->addWidget(LGroup, 1, 0);
    fields->addWidget(CBGroup, 1, 1, 1, 2);
    fields->addWidget(LFileName, 2, 0);
    fields->addWidget(EFileName, 2, 1);
    fields->addWidget(SBBrowse, 2, 2);
    fields->addWidget(CBFixedOctave, 3, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBSave);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LName);
    layout->addWidget(CEName, 1);
    layout->addLayout(tools);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // Wraps the handlers that work with files, because an exception must not leave a Qt slot. The
    // error text is shown and the dialog stays open, so the user can correct the entry and save
    // again. The handler is captured by value since this wrapper is gone once the constructor
    // ends.
    const auto guarded = [this](void (TFChordProperties::*handler)()) {
        return [this, handler] {
            try {
                (this->*handler)();
            } catch (const std::exception& error) {
                if (OnMessage) OnMessage(Text(0), error.what(), 0, mbOk);
            }
        };
    };
    connect(SBNew, &QToolButton::clicked, this, [this] { CEName->NewItem(); });
    connect(SBUp, &QToolButton::clicked, this, [this] { CEName->ItemUp(); });
    connect(SBDown, &QToolButton::clicked, this, [this] { CEName->ItemDown(); });
    connect(SBLeft, &QToolButton::clicked, this, [this] { CEName->ItemLeft(); });
    connect(SBRight, &QToolButton::clicked, this, [this] { CEName->ItemRight(); });
    connect(SBBrowse, &QToolButton::clicked, this, guarded(&TFChordProperties::SBBrowseClick));
    connect(BBSave, &QPushButton::clicked, this, guarded(&TFChordProperties::BBSaveClick));
    connect(BBCancel, &QPushButton::clicked, this, [this] { reject(); });

    CreateFormLanguage(this, "FChordProperties")->Loaded();
    ApplyFormSkin(this, 0);
    resize(340, 260);
    if (FStore) RestoreBounds(*this, FStore->ReadRegString(Section, "Bounds", std::string()), false);
    CEName->setFocus();
}

// Runs however the dialog ended, so the window position is kept after Cancel too.
TFChordProperties::~TFChordProperties() {
    if (FStore) FStore->WriteRegString(Section, "Bounds", WindowBounds(*this));
}

void TFChordProperties::SetDescription(TQVChordDescription* description) {
    // Setting the same description again returns early and so keeps what the user has typed.
    if (!description || description == FDescription) return;
    FDescription = description;
    CEName->ClearItems();
    TECChordItem root;
    root.Text = "X";
    CEName->Items().push_back(root);
    for (const TQVChordToken& token : description->Tokens) CEName->Items().push_back(TECChordItem::FromToken(token));
    // Item 0 is always the "X", so a description without tokens needs this blank item for index 1,
    // made active below, to exist.
    if (description->Tokens.empty()) CEName->Items().emplace_back();
    CEName->SetActiveIndex(1);
    CEName->SetCaretIndex(0);
    // The items were changed directly through Items(), so the layout is renewed once they are
    // complete.
    CEName->Relayout();
    EDescription->setText(QString::fromStdString(description->Description));
    EFileName->setText(QString::fromStdString(description->FileName));
    CBGroup->setEditText(QString::fromStdString(description->Group));
    CBFixedOctave->setChecked(description->FixedOctave);
    for (const TQVChordDescriptionPtr& entry : FLibrary.Entries()) {
        const QString group = QString::fromStdString(entry->Group);
        // Of groups that differ only in case, such as "Jazz" and "jazz", the list keeps the first
        // one met.
        if (CBGroup->findText(group, Qt::MatchFixedString) < 0) CBGroup->addItem(group);
    }
    // Set again because Qt makes the first item added to an empty combo box current, which
    // overwrites the edit text.
    CBGroup->setEditText(QString::fromStdString(description->Group));
}

void TFChordProperties::SetFileNameVisible(bool value) {
    LFileName->setVisible(value);
    EFileName->setVisible(value);
    SBBrowse->setVisible(value && FExportMode);
}

void TFChordProperties::SetExportMode(bool value) {
    if (value == FExportMode) return;
    FExportMode = value;
    // Asks isHidden() and not isVisible(), because the mode is set before the dialog is shown and
    // every child still counts as not visible then.
    SBBrowse->setVisible(value && !EFileName->isHidden());
}

void TFChordProperties::SBBrowseClick() {
    std::string path;
    if (OnChoosePath) {
        path = OnChoosePath(EFileName->text().toStdString());
    } else {
        path = QFileDialog::getSaveFileName(this, windowTitle(), EFileName->text(),
                                            "Chord files (*.chd);;All files (*)")
                   .toStdString();
    }
    // An empty path means the choice was cancelled, so the name already in the field stays.
    if (!path.empty()) EFileName->setText(QString::fromStdString(path));
}

bool TFChordProperties::Refuse(int number, const std::string& argument) {
    if (OnMessage) OnMessage(Text(0), FormatText(Text(number), {argument}), 0, mbOk);
    return false;
}

// Starts at 1 to leave out the "X": items "X", "m" and "7" become two tokens. The old tokens are
// cleared first, as the editor holds the complete name. FDescription must be set, which
// BBSaveClick checks before calling.
void TFChordProperties::TakeNameIntoDescription() {
    FDescription->ClearTokens();
    const std::vector<TECChordItem>& items = CEName->Items();
    for (size_t i = 1; i < items.size(); ++i) FDescription->Tokens.push_back(items[i].ToToken());
}

void TFChordProperties::TakeFieldsIntoDescription() {
    FDescription->Description = EDescription->text().toStdString();
    FDescription->Group = CBGroup->currentText().toStdString();
    FDescription->FixedOctave = CBFixedOctave->isChecked();
}

// All refusals come before the first change to the description, so a refused name leaves it
// untouched. A hidden name field is checked as well, but without the question about replacing,
// since the chord being edited is expected to have its file already.
void TFChordProperties::BBSaveClick() {
    if (!FDescription) return;
    const std::string fileName = EFileName->text().trimmed().toStdString();
    const std::string label = LFileName->text().toStdString();
    if (fileName.empty()) {
        Refuse(2, label);
        return;
    }
    if (FExportMode) {
        // The chosen path, with the chord file's extension.
        const std::string path = std::filesystem::path(fileName).replace_extension(".chd").string();
        TakeNameIntoDescription();
        TakeFieldsIntoDescription();
        FDescription->SaveToFile(path);
        // Closes with the rejected result even though the file was written, so that an export is
        // not taken for a chord to add to the library.
        reject();
        return;
    }
    if (!EFileName->isHidden()) {
        if (!IsChordBaseName(fileName)) {
            Refuse(2, label);
            return;
        }
        const std::string path = ChordFilePath(FLibrary.Folders().UserTemplates, fileName);
        // With an error code the test does not throw; if the path cannot be examined it counts as
        // not existing and the save goes ahead.
        std::error_code error;
        if (std::filesystem::exists(path, error)) {
            // Without a message handler nobody can agree to the replacement, so nothing is
            // written. Any answer but Yes also returns to the open dialog.
            if (!OnMessage || OnMessage(Text(0), FormatText(Text(1), {path}), 1, mbYes | mbNo) != mrYes) return;
            // The old entry goes before the caller adds the new one, so the library does not end
            // up with two entries for one file.
            FLibrary.RemoveLibraryChord(fileName);
        }
    } else if (!IsChordBaseName(fileName)) {
        Refuse(2, label);
        return;
    }
    TakeNameIntoDescription();
    TakeFieldsIntoDescription();
    // SaveByName is given only the folders, so the name has to be in the description before the
    // call.
    FDescription->FileName = fileName;
    FDescription->SaveByName(FLibrary.Folders());
    // Reached only if the save did not throw; after an error the dialog stays open and the caller
    // adds nothing.
    accept();
}

bool ExecuteChordProperties(TQVChordLibrary& library, TQVSettingsStore* store,
                            std::unique_ptr<TQVChordDescription> description, bool exportMode, QWidget* parent,
                            const std::function<int(TFChordProperties&)>& exec) {
    if (!description) return false;
    // The inner block destroys the dialog, which holds a plain pointer to the description, before
    // ownership moves to the library.
    bool accepted = false;
    {
        TFChordProperties dialog(library, store, parent);
        dialog.SetExportMode(exportMode);
        dialog.SetDescription(description.get());
        accepted = (exec ? exec(dialog) : dialog.exec()) == QDialog::Accepted;
    }
    // Cancel and export both end here, and the description is freed on return. The mode is tested
    // as well as the result because a supplied exec may answer Accepted in export mode.
    if (!accepted || exportMode) return false;
    library.AddLibraryChord(std::move(description));
    return true;
}

} // namespace qv
