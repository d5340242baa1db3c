/*
 * Gives the property dialogs a common life cycle around one host. A derived dialog builds its
 * controls and calls FinishForm to skin the form and restore its place; the destructor stores the
 * place again in the same section. Showing the dialog switches the helper topics to its own
 * bubble, and hiding it hands them back to the host.
 */
#include "editor/setup/propertydialog.h"

#include "controls/globals/globals.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "playback/dialogs/dialogservices.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>

namespace qv {

// The three texts are kept as bare pointers, so they must outlive the dialog, as string literals
// do. The host is used even in the destructor.
TFPropertyDialog::TFPropertyDialog(TQVDocumentHost& host, const char* section, const char* help,
                                   const char* bubble, QWidget* parent)
    : QDialog(parent), FHost(host), FSection(section), FHelp(help), FBubble(bubble) {
    setModal(true);
}

TFPropertyDialog::~TFPropertyDialog() {
    if (TQVSettingsStore* store = FHost.SettingsStore())
        store->WriteRegString(FSection, "Bounds", WindowBounds(*this));
}

void TFPropertyDialog::FinishForm() {
    ApplyFormSkin(this, 0);
    if (TQVSettingsStore* store = FHost.SettingsStore())
        RestoreBounds(*this, store->ReadRegString(FSection, "Bounds", std::string()), true);
}

void TFPropertyDialog::ReportError(const std::exception& error) {
    ShowMessageBlock(windowTitle().toStdString(), error.what(), 0, nullptr, nullptr, mbOk);
}

void TFPropertyDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(FHelp);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFPropertyDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const QRect r = frameGeometry();
    ShowHelperTopics({FBubble}, true, r.left(), r.top(), r.width(), r.height());
    activateWindow();
}

void TFPropertyDialog::hideEvent(QHideEvent* event) {
    FHost.UpdateHelperTopics();
    QDialog::hideEvent(event);
}

QSlider* MakeSoundBar(QWidget* parent, const char* name) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(0, 127);
    bar->setTickInterval(16);
    bar->setTickPosition(QSlider::TicksBelow);
    return bar;
}

void ShowSound(uint8_t value, QCheckBox* box, QSlider* bar, QLabel* label) {
    box->setChecked(value != 255);
    // The bar clamps to its range and the label reads it back, so 200 would show as 127. A value
    // of 255 leaves the box cleared, so SoundValue returns 255 again and not 63.
    bar->setValue(value == 255 ? 63 : value);
    label->setNum(bar->value());
}

uint8_t SoundValue(const QCheckBox* box, const QSlider* bar) {
    return box->isChecked() ? static_cast<uint8_t>(bar->value()) : 255;
}

} // namespace qv
