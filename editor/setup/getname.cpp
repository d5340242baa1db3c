/*
 * Asks for one line of text in a modal dialog, which the caller reads back with Name after OK. OK
 * first consults OnAccept and closes only if that agrees, so a refused name stays in the field for
 * correction.
 */
#include "editor/setup/getname.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "playback/dialogs/dialogservices.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {
constexpr const char* Section = "FGetName";
}

TFGetName::TFGetName(TQVSettingsStore* store, QWidget* parent) : QDialog(parent), FStore(store) {
    setWindowTitle("Name");
    setModal(true);
    TECFormLanguage* language = CreateFormLanguage(this, Section);
    EName = Named(new QLineEdit(this), "EName");
    BBOk = Named(new QPushButton("&Ok", this), "BBOk");
    BBOk->setDefault(true);
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    connect(BBOk, &QPushButton::clicked, this, [this] { BBOkClick(); });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EName);
    layout->addLayout(buttons);
    resize(320, 90);
    language->Loaded();
    ApplyFormSkin(this, 0);
    // Follows resize, so that stored bounds can replace the default size.
    if (FStore) RestoreBounds(*this, FStore->ReadRegString(Section, "Bounds", std::string()), false);
}

TFGetName::~TFGetName() {
    // Runs however the dialog was closed, so Cancel keeps the window's place as well.
    if (FStore) FStore->WriteRegString(Section, "Bounds", WindowBounds(*this));
}

std::string TFGetName::Name() const { return EName->text().toStdString(); }

void TFGetName::SetName(const std::string& name) { EName->setText(QString::fromStdString(name)); }

void TFGetName::BBOkClick() {
    // Without OnAccept any text is accepted, an empty one included. The name is passed as typed,
    // with no trimming.
    if (OnAccept && !OnAccept(Name())) return;
    accept();
}

void TFGetName::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done on each showing, so a dialog that is reused also starts with the cursor in the line.
    EName->setFocus();
}

} // namespace qv
