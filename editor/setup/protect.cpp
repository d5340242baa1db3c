/*
 * Asks for a password in a small modal dialog of fixed size. AskPassword puts the caller's text in
 * the field, runs the dialog and copies the typed text back only when it is accepted. The dialog
 * reads its stored bounds while it is built and writes them when it is destroyed, but works out
 * its place afresh whenever it is shown.
 */
#include "editor/setup/protect.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "playback/dialogs/dialogservices.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace qv {

namespace {
constexpr const char* Section = "FProtect";
} // namespace

TFProtect::TFProtect(TQVSettingsStore* store, QWidget* parent) : QDialog(parent), FStore(store) {
    setObjectName(Section);
    setWindowTitle("Protect");
    setModal(true);
    TECFormLanguage* language = CreateFormLanguage(this, Section);
    LPassword = Named(new QLabel("Password", this), "LPassword");
    EPassword = Named(new QLineEdit(this), "EPassword");
    EPassword->setEchoMode(QLineEdit::Password);
    LPassword->setBuddy(EPassword);
    BBOk = Named(new QPushButton("OK", this), "BBOk");
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    BBOk->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LPassword);
    layout->addWidget(EPassword);
    layout->addStretch(1);
    layout->addLayout(buttons);
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);

    language->Loaded();
    ApplyFormSkin(this, 0);
    // A starting size for when there is no store to read; the restore below may replace it, and
    // only then is the size fixed.
    resize(260, sizeHint().height());
    // The stored size is taken; the place is the screen's centre.
    if (FStore) RestoreBounds(*this, FStore->ReadRegString(Section, "Bounds", std::string()), true);
    // No sizing border: the size stays what it is now.
    setFixedSize(size());
    EPassword->setFocus();
}

TFProtect::~TFProtect() {
    if (!FStore) return;
    // An exception that left a destructor would end the program, so a failed write is swallowed
    // here.
    try {
        FStore->WriteRegString(Section, "Bounds", WindowBounds(*this));
    } catch (...) {
        // A settings file that cannot be written keeps its old rectangle.
    }
}

std::string TFProtect::Password() const { return EPassword->text().toStdString(); }

void TFProtect::SetPassword(const std::string& text) { EPassword->setText(QString::fromStdString(text)); }

void TFProtect::showEvent(QShowEvent* event) {
    // A dialog with a parent opens on the parent's screen, otherwise on the primary one. Without a
    // screen the place is left alone.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

bool AskPassword(TQVSettingsStore* store, QWidget* parent, std::string& password) {
    // The dialog lives on the stack, so its bounds are written on Cancel as well as on OK. After
    // Cancel the caller's text is unchanged.
    TFProtect dialog(store, parent);
    dialog.SetPassword(password);
    const int result = ExecDialog(dialog);
    if (result != QDialog::Accepted) return false;
    password = dialog.Password();
    return true;
}

} // namespace qv
