// The check box, radio button and radio group of the dialogs. Qt's own
// controls repaint when keyboard cues turn on, so the first two add nothing;
// the radio group is a group box of radio buttons, arranged in Columns, with
// the checked one as ItemIndex.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QGridLayout;

namespace qv {

class TECCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
};

class TECRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;
};

class TECRadioGroup : public QGroupBox {
public:
    explicit TECRadioGroup(QWidget* parent = nullptr);

    // One radio button per line.
    const QStringList& Items() const { return FItems; }
    void SetItems(const QStringList& value);
    // The checked button, -1 for none; values outside the items count as -1.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int value);
    // The buttons fill the columns top to bottom, then left to right.
    int Columns() const { return FColumns; }
    void SetColumns(int value);
    QRadioButton* Button(int index) const;

    // Raised when the checked button changes, by a click or by ItemIndex.
    std::function<void(TECRadioGroup&)> OnClick;

private:
    void Rebuild();
    void Arrange();
    void Clicked(int index);

    QStringList FItems;
    int FItemIndex = -1;
    int FColumns = 1;
    QButtonGroup* FGroup;
    QGridLayout* FLayout;
};

} // namespace qv
