/*
 * Builds a group box of radio buttons from a list of lines and keeps one index in step with the
 * checked button. Each button's id in the QButtonGroup is its position in FItems, which links
 * clicks, layout and ItemIndex. User clicks arrive through Clicked and changes by code through
 * SetItemIndex.
 */
#include "controls/fretboard/checkboxes.h"

#include <QButtonGroup>
#include <QGridLayout>

#include <mutex>

#include "controls/buttons/buttonlook.h"
#include "controls/language/propertypath.h"

namespace qv {

namespace {

// Each constructor calls this, but the handler is registered once per process.
void RegisterRadioGroupLanguage() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterLanguageControl<TECRadioGroup>(
            [](QObject& control, std::string_view property, const TECLanguageValue& value) {
                if (property != "Items" || value.Kind != TECLanguageValue::Lines) return false;
                auto& group = static_cast<TECRadioGroup&>(control);
                // Read before SetItems, which can reset it; an index beyond a shorter new list
                // ends as -1.
                const int index = group.ItemIndex();
                group.SetItems(value.List);
                group.SetItemIndex(index);
                return true;
            });
    });
}

} // namespace

TECRadioGroup::TECRadioGroup(QWidget* parent)
    : QGroupBox(parent), FGroup(new QButtonGroup(this)), FLayout(new QGridLayout(this)) {
    RegisterRadioGroupLanguage();
    FGroup->setExclusive(true);
    // idClicked is not emitted by setChecked, so SetItemIndex raises OnClick itself without a
    // second call from here.
    QObject::connect(FGroup, &QButtonGroup::idClicked, this, [this](int id) { Clicked(id); });
}

QRadioButton* TECRadioGroup::Button(int index) const {
    return qobject_cast<QRadioButton*>(FGroup->button(index));
}

void TECRadioGroup::SetItems(const QStringList& value) {
    if (value == FItems) return;
    FItems = value;
    Rebuild();
}

void TECRadioGroup::Rebuild() {
    // With an equal count only the texts change, so the buttons, their checks and their places
    // stay.
    const bool sameCount = FGroup->buttons().size() == FItems.size();
    if (sameCount) {
        for (int i = 0; i < FItems.size(); ++i) FGroup->button(i)->setText(FItems[i]);
        return;
    }
    for (QAbstractButton* button : FGroup->buttons()) {
        FGroup->removeButton(button);
        delete button;
    }
    for (int i = 0; i < FItems.size(); ++i) {
        auto* button = new TECRadioButton(FItems[i], this);
        FGroup->addButton(button, i);
    }
    // The index is adjusted directly, so new items raise no OnClick.
    if (FItemIndex >= FItems.size()) FItemIndex = -1;
    if (FItemIndex >= 0) FGroup->button(FItemIndex)->setChecked(true);
    Arrange();
}

void TECRadioGroup::Arrange() {
    while (FLayout->count() > 0) delete FLayout->takeAt(0);
    const int count = static_cast<int>(FItems.size());
    if (count == 0) return;
    // Rounds up: 7 items in 3 columns give 3 per column, so item 4 lands in row 1, column 1.
    // SetColumns keeps the divisor at 1 or more.
    const int perColumn = (count + FColumns - 1) / FColumns;
    for (int i = 0; i < count; ++i) FLayout->addWidget(FGroup->button(i), i % perColumn, i / perColumn);
}

void TECRadioGroup::SetColumns(int value) {
    value = std::clamp(value, 1, 16);
    if (value == FColumns) return;
    FColumns = value;
    Arrange();
}

void TECRadioGroup::SetItemIndex(int value) {
    if (value < -1 || value >= FItems.size()) value = -1;
    if (value == FItemIndex) return;
    FItemIndex = value;
    if (value < 0) {
        if (QAbstractButton* checked = FGroup->checkedButton()) {
            // An exclusive group does not let its checked button be unchecked, so the rule is
            // lifted for this one call.
            FGroup->setExclusive(false);
            checked->setChecked(false);
            FGroup->setExclusive(true);
        }
        return;
    }
    FGroup->button(value)->setChecked(true);
    if (OnClick) OnClick(*this);
}

void TECRadioGroup::Clicked(int index) {
    // Qt reports a click on the button already checked too; that is no change.
    if (index == FItemIndex) return;
    FItemIndex = index;
    FireEvent(OnClick, *this);
}

} // namespace qv
