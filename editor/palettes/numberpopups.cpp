/*
 * Small settings popups made of radio groups and check boxes that report each user click through
 * one callback. The base class builds the controls, places the window, stores its bounds under the
 * form name and closes it on Escape or loss of focus. A derived constructor sets the title, adds
 * its controls and calls Finish last. Programmatic changes stay silent, so a caller can load
 * values without triggering OnSettingChange.
 */
#include "editor/palettes/numberpopups.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "playback/dialogs/dialogservices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

TQVSettingPopup::TQVSettingPopup(QWidget* caller, const char* formName, TQVSettingsStore* store)
    : QWidget(caller ? caller->window() : nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FFormName(formName), FStore(store) {
    setObjectName(QLatin1String(formName));
    // Closing also deletes the popup, so a pointer to it must not be kept past close().
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    new QVBoxLayout(this);
}

TQVSettingPopup::~TQVSettingPopup() {
    if (!FStore) return;
    // An exception leaving a destructor would end the program, so a failed write only loses the
    // position.
    try {
        FStore->WriteRegString(FFormName, "Bounds", WindowBounds(*this));
    } catch (...) {
    }
}

QButtonGroup* TQVSettingPopup::AddRadioGroup(const char* name, const QString& caption, const QStringList& items) {
    auto* box = new QGroupBox(caption, this);
    box->setObjectName(QLatin1String(name));
    auto* column = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    group->setObjectName(QLatin1String(name));
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], box);
        // The button id is the item's index, so caption order defines the stored value: in None,
        // Rectangle, Circle, a click on Circle gives 2.
        group->addButton(button, i);
        column->addWidget(button);
    }
    layout()->addWidget(box);
    // idClicked fires on user clicks but not on setChecked, which keeps Check from reaching
    // Changed.
    connect(group, &QButtonGroup::idClicked, this, [this](int) { Changed(); });
    return group;
}

QCheckBox* TQVSettingPopup::AddCheck(const char* name, const QString& caption) {
    auto* box = Named(new QCheckBox(caption, this), name);
    layout()->addWidget(box);
    connect(box, &QCheckBox::clicked, this, [this](bool) { Changed(); });
    return box;
}

void TQVSettingPopup::Finish() {
    // Runs after all controls exist. The size is computed after the language and skin steps, and
    // saved bounds come last so that adjustSize cannot override them.
    CreateFormLanguage(this, FFormName)->Loaded();
    ApplyFormSkin(this, 2);
    adjustSize();
    if (FStore) RestoreBounds(*this, FStore->ReadRegString(FFormName, "Bounds", std::string()), false);
}

int TQVSettingPopup::Checked(const QButtonGroup* group) {
    // checkedId is -1 when nothing is checked; max turns that into 0, the same answer as the first
    // item.
    return group ? std::max(0, group->checkedId()) : 0;
}

void TQVSettingPopup::Check(QButtonGroup* group, int index) {
    // An index without a button, such as 3 in a group of three, leaves the current choice as it
    // is.
    if (QAbstractButton* button = group ? group->button(index) : nullptr) button->setChecked(true);
}

void TQVSettingPopup::ShowAt(QWidget* control) {
    if (control) PlacePopupForm(control, this);
    show();
    raise();
    activateWindow();
}

void TQVSettingPopup::Changed() {
    // Filling lets a caller mute the callback while it sets up the controls.
    if (Filling || !OnSettingChange) return;
    try {
        OnSettingChange(this);
    } catch (const std::exception& error) {
        ShowMessageBlock(windowTitle().toStdString(), error.what(), 0, nullptr, nullptr, mbOk);
    }
}

bool TQVSettingPopup::event(QEvent* event) {
    // Deletion on close is deferred to the event loop, so the base call below still has a live
    // object.
    if (event->type() == QEvent::WindowDeactivate && !FMoving && isVisible()) close();
    return QWidget::event(event);
}

void TQVSettingPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TQVSettingPopup::moveEvent(QMoveEvent* event) {
    FMoving = true;
    QWidget::moveEvent(event);
    FMoving = false;
}

// --- rehearsal marks ----------------------------------------------------------------------------

TFRehearsalMark::TFRehearsalMark(QWidget* caller, TQVSettingsStore* store)
    : TQVSettingPopup(caller, "FRehearsalMark", store) {
    setWindowTitle("Rehearsal marks settings");
    RGNumeration = AddRadioGroup("RGNumeration", " Numeration ", {"Auto", "Custom"});
    RGKind = AddRadioGroup("RGKind", " Kind", {"Letters", "Digits"});
    RGBorder = AddRadioGroup("RGBorder", " Border ", {"None", "Rectangle", "Circle"});
    Finish();
}

// --- measure numbering --------------------------------------------------------------------------

TFNumber::TFNumber(QWidget* caller, TQVSettingsStore* store) : TQVSettingPopup(caller, "FNumber", store) {
    setWindowTitle("Measure numeration");
    // Inserting a caption in the middle would shift the later ids; "On each system" is 4 here.
    RGPlacement = AddRadioGroup("RGPlacement", " Placement ",
                                {"On each measure", "On first measure of system", "On first measure of page",
                                 "On each 10 measure", "On each system"});
    RGBorder = AddRadioGroup("RGBorder", " Border ", {"None", "Rectangle", "Circle"});
    CBGroup = AddCheck("CBGroup", "By groups");
    Finish();
}

bool TFNumber::GetGroup() const { return CBGroup->isChecked(); }
void TFNumber::SetGroup(bool value) { CBGroup->setChecked(value); }

} // namespace qv
