/*
 * Lets the user edit a description's fields and writes its symbol file. SetDescription fills the
 * controls and keeps a plain pointer, so the description must outlive its use here. BBSaveClick
 * checks the input, copies the controls into the description through TakeFields and then saves,
 * either by base name under UserTemplates or, in save-as mode, to a path. Questions and the file
 * chooser go through the replaceable functions Message and ChooseFile.
 */
#include "editor/tools/symbolproperties.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/tools/symbollibrary.h"
#include "platform/base/exception.h"
#include "platform/base/formattext.h"
#include "playback/dialogs/dialogservices.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace qv {

namespace {

constexpr const char* Section = "FSymbolProperties";

// A decimal integer; any other text gives 0.
int32_t IntegerOf(const QLineEdit* edit) {
    // Blanks around the number are dropped. " 120 " gives 120; "12.5", an empty field or a number
    // too large for int gives 0.
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

TFSymbolProperties::TFSymbolProperties(TQVSettingsStore* store, QWidget* parent) : QDialog(parent), FStore(store) {
    setWindowTitle("Symbol");
    setModal(true);
    FLSymbolProperties = CreateFormLanguage(this, Section);
    LGroup = Named(new QLabel("Group", this), "LGroup");
    CBGroup = Named(new QComboBox(this), "CBGroup");
    CBGroup->setEditable(true);
    LDescription = Named(new QLabel("Name", this), "LDescription");
    EDescription = Named(new QLineEdit(this), "EDescription");
    LFileName = Named(new QLabel("File name", this), "LFileName");
    EFileName = Named(new QLineEdit(this), "EFileName");
    SBBrowse = Named(new QToolButton(this), "SBBrowse");
    SBBrowse->setText("...");
    SBBrowse->setVisible(false);
    LWidth = Named(new QLabel("Width", this), "LWidth");
    EWidth = Named(new QLineEdit(this), "EWidth");
    LHeight = Named(new QLabel("Height", this), "LHeight");
    EHeight = Named(new QLineEdit(this), "EHeight");
    BBSave = Named(new QPushButton("Save", this), "BBSave");
    BBSave->setDefault(true);
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");

    auto* grid = new QGridLayout;
    grid->addWidget(LGroup, 0, 0);
    grid->addWidget(CBGroup, 0, 1, 1, 3);
    grid->addWidget(LDescription, 1, 0);
    grid->addWidget(EDescription, 1, 1, 1, 3);
    grid->addWidget(LFileName, 2, 0);
    auto* file = new QHBoxLayout;
    file->addWidget(EFileName, 1);
    file->addWidget(SBBrowse);
    grid->addLayout(file, 2, 1, 1, 3);
    grid->addWidget(LWidth, 3, 0);
    grid->addWidget(EWidth, 3, 1);
    grid->addWidget(LHeight, 3, 2);
    grid->addWidget(EHeight, 3, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBSave);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(360, 180);

    connect(BBSave, &QPushButton::clicked, this, [this] { BBSaveClick(); });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(SBBrowse, &QToolButton::clicked, this, [this] { SBBrowseClick(); });

    Message = [](const std::string& caption, const std::string& text, uint16_t flags) {
        return ShowMessageBlock(caption, text, flags & mbYes ? 1 : 0, nullptr, nullptr, flags);
    };
    ChooseFile = [this](const std::string& current) {
        return QFileDialog::getSaveFileName(this, QString(), Q(current), "Symbol file (*.smb);;All files (*)")
            .toStdString();
    };

    // Texts and skin are applied once the controls exist. The stored bounds come last, so they win
    // over the resize above.
    FLSymbolProperties->Loaded();
    ApplyFormSkin(this, 0);
    if (FStore) RestoreBounds(*this, FStore->ReadRegString(Section, "Bounds", std::string()), false);
}

TFSymbolProperties::~TFSymbolProperties() {
    if (FStore) FStore->WriteRegString(Section, "Bounds", WindowBounds(*this));
}

std::string TFSymbolProperties::Text(int index) const { return FLSymbolProperties->GetLanguageString(index); }

int TFSymbolProperties::Say(const std::string& text, uint16_t flags) {
    // Without a Message function the answer is mrOk. That is not mrYes, so the overwrite question
    // in BBSaveClick then leaves the existing file alone.
    return Message ? Message(Text(2), text, flags) : mrOk;
}

void TFSymbolProperties::SetDescription(TQVSymbolDescription* description, const TQVSymbolLibrary* library) {
    // Setting the same description again returns early, so what the user has typed is not
    // overwritten.
    if (!description || description == FDescription) return;
    FDescription = description;
    EDescription->setText(Q(description->Name));
    EFileName->setText(Q(description->FileName));
    EWidth->setText(QString::number(description->Width));
    EHeight->setText(QString::number(description->Height));
    CBGroup->clear();
    if (!description->Group.empty()) CBGroup->addItem(Q(description->Group));
    if (library)
        for (const std::string& group : library->Groups())
            if (CBGroup->findText(Q(group), Qt::MatchFixedString) < 0) CBGroup->addItem(Q(group));
    // Has to follow the filling: an empty combo box selects the first item added, so a description
    // without a group would otherwise show the library's first one.
    CBGroup->setEditText(Q(description->Group));
}

void TFSymbolProperties::SetSaveAs(bool saveAs) {
    FSaveAs = saveAs;
    SBBrowse->setVisible(saveAs);
}

void TFSymbolProperties::SBBrowseClick() {
    if (!ChooseFile) return;
    const std::string path = ChooseFile(EFileName->text().toStdString());
    if (!path.empty()) EFileName->setText(Q(path));
}

// Needs a description, which BBSaveClick has tested. The file name is left out because its meaning
// depends on the mode; normal mode sets it separately, and save-as leaves it unchanged.
void TFSymbolProperties::TakeFields() {
    FDescription->Name = EDescription->text().toStdString();
    FDescription->Group = CBGroup->currentText().toStdString();
    FDescription->Width = IntegerOf(EWidth);
    FDescription->Height = IntegerOf(EHeight);
}

void TFSymbolProperties::BBSaveClick() {
    if (!FDescription) return;
    std::string missing;
    if (CBGroup->currentText().isEmpty()) missing = LGroup->text().toStdString();
    // The label texts are joined, so the message names the fields in the dialog's language, such
    // as "Group,File name" when both are empty.
    if (EFileName->text().isEmpty()) missing += (missing.empty() ? "" : ",") + LFileName->text().toStdString();
    if (!missing.empty()) {
        Say(FormatText(Text(1), {missing}), mbOk);
        return;
    }
    const std::string typed = EFileName->text().toStdString();
    try {
        // Save-as accepts a full path, so the base name test below does not apply. Ending with
        // reject() tells the caller not to add the symbol to the library.
        if (FSaveAs) {
            TakeFields();
            FDescription->SaveToFile(SymbolFileName(typed));
            reject();
            return;
        }
        if (!IsSymbolBaseName(typed)) {
            Say(FormatText(Text(3), {typed}), mbOk);
            return;
        }
        // Must be built the same way as TargetPath, or the question would be about another file
        // than the one SaveByName replaces.
        const std::string target = (std::filesystem::path(UserTemplates) / SymbolFileName(typed)).string();
        std::error_code error;
        if (std::filesystem::exists(target, error) && Say(FormatText(Text(0), {target}), mbYes | mbNo) != mrYes)
            return;
        // The description is filled only after the user has agreed, and before the save, because
        // the file is written from the description.
        TakeFields();
        FDescription->FileName = typed;
        FDescription->SaveByName({UserTemplates, {}});
    } catch (const std::exception& e) {
        // Nothing was replaced: the dialog stays for another name or folder.
        Say(e.what(), mbOk);
        return;
    }
    accept();
}

void TFSymbolProperties::keyPressEvent(QKeyEvent* event) {
    // Escape ends like Cancel. Other keys go on to QDialog, where Enter presses the default
    // button, Save.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace qv
