/*
 * Asks the user for one or two numbers in a modal dialog and hands them back, or nothing on
 * cancel. The constructor builds the widgets and then restores the window place and both check
 * boxes from the store, and the destructor writes them back. TQVEntryDialogs::MeasureNumber ties
 * this together: it creates the dialog on the stack, chooses the visible fields, runs it and reads
 * the spin boxes while it still exists.
 */
#include "editor/document/measurenumber.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/entrydialogs.h"
#include "playback/dialogs/dialogservices.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv {

namespace {
constexpr const char* Section = "FMeasureNumber";
constexpr int MaxNumber = 10000;

// The spin box keeps its value within 1 to MaxNumber, so callers never receive zero or a negative
// number.
QSpinBox* NumberBox(QWidget* parent, const char* name) {
    auto* box = Named(new QSpinBox(parent), name);
    box->setRange(1, MaxNumber);
    box->setValue(1);
    return box;
}
} // namespace

TFMeasureNumber::TFMeasureNumber(TQVSettingsStore* store, QWidget* parent) : QDialog(parent), FStore(store) {
    setWindowTitle("Properties");
    setModal(true);
    TECFormLanguage* language = CreateFormLanguage(this, Section);
    LStart = Named(new QLabel("Start number", this), "LStart");
    UDStart = NumberBox(this, "UDStart");
    LSecondNumber = Named(new QLabel("Second number", this), "LSecondNumber");
    UDSecondNumber = NumberBox(this, "UDSecondNumber");
    CBActivePartOnly = Named(new QCheckBox("In active part only", this), "CBActivePartOnly");
    CBBeforeAfter = Named(new QCheckBox("Before/After current", this), "CBBeforeAfter");
    BBOk = Named(new QPushButton("&Ok", this), "BBOk");
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    BBOk->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(LStart, 0, 0);
    grid->addWidget(UDStart, 0, 1);
    grid->addWidget(LSecondNumber, 1, 0);
    grid->addWidget(UDSecondNumber, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(CBActivePartOnly);
    layout->addWidget(CBBeforeAfter);
    layout->addLayout(buttons);
    // Both the second number and the before/after box start hidden, and a caller has to show what
    // it needs. A hidden check box still has its state restored and saved.
    ShowSecondNumber(false);
    CBBeforeAfter->hide();

    // A second number below the start number is raised to it.
    connect(UDStart, &QSpinBox::valueChanged, this, [this](int start) {
        // Only a change of the start number triggers this: going from 1 to 5 lifts a second number
        // of 1 to 5, and going back to 2 leaves it at 5.
        if (UDSecondNumber->value() < start) UDSecondNumber->setValue(start);
    });
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);

    language->Loaded();
    ApplyFormSkin(this, 0);
    if (FStore) {
        RestoreBounds(*this, FStore->ReadRegString(Section, "Bounds", std::string()), false);
        CBActivePartOnly->setChecked(FStore->ReadRegBool(Section, "ActivePartOnly", false));
        CBBeforeAfter->setChecked(FStore->ReadRegBool(Section, "BeforeAfter", false));
    }
}

// Runs however the dialog was closed, so a cancelled dialog saves its options too. The check boxes
// can still be read here because Qt deletes child widgets later, in the base class destructor. An
// exception must not leave a destructor, since that would end the program.
TFMeasureNumber::~TFMeasureNumber() {
    if (!FStore) return;
    try {
        FStore->WriteRegString(Section, "Bounds", WindowBounds(*this));
        FStore->WriteRegBool(Section, "ActivePartOnly", CBActivePartOnly->isChecked());
        FStore->WriteRegBool(Section, "BeforeAfter", CBBeforeAfter->isChecked());
    } catch (...) {
        // A settings file that cannot be written keeps its old values.
    }
}

void TFMeasureNumber::UseCountCaption() {
    const std::string caption = LanguageString(Section, 0);
    LStart->setText(caption.empty() ? QStringLiteral("Number of measures") : QString::fromStdString(caption));
}

void TFMeasureNumber::ShowSecondNumber(bool shown) {
    LSecondNumber->setVisible(shown);
    UDSecondNumber->setVisible(shown);
}

std::optional<TQVMeasureNumberAnswer> TQVEntryDialogs::MeasureNumber(bool activePartOnlyShown, bool secondNumberShown) {
    TFMeasureNumber dialog(DialogStore, QApplication::activeWindow());
    dialog.CBActivePartOnly->setVisible(activePartOnlyShown);
    dialog.ShowSecondNumber(secondNumberShown);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The second number is filled in even when its field was hidden, so callers that hid it should
    // ignore it.
    return TQVMeasureNumberAnswer{dialog.UDStart->value(), dialog.UDSecondNumber->value()};
}

} // namespace qv
