// The property grid's in-place editor: the grid's line edit with the
// button its cell's edit style asks for. Accepted values are stored in the
// current node, and the editor shows the stored value's text again.
#pragma once

#include "controls/grids/inplaceedit.h"

namespace qv {

class TECPropertyNode;
class TECPropertyView;

enum TPropButtonKind : uint8_t { pbEdit, pbAuto, pbEllipsis, pbList, pbUpDown, pbTrack };

class TPropInplaceEditor : public TGridInplaceEdit {
public:
    explicit TPropInplaceEditor(TECPropertyView* view);

    TECPropertyView* View() const { return FView; }
    TPropButtonKind PropButtonKind() const { return FPropKind; }

    // Reads the current cell: button kind, picker, width, text and font.
    void UpdateContents();
    // Widens the current cell's column by the button, as far as the grid's
    // width allows and the value beside the button needs (a new cell, a
    // resized or shown grid).
    void FitColumn();
    // Stores the editor's text (Enter) or the picker's value (a change
    // while the picker is dropped) in the node.
    void CommitValue();
    // One step of the arrows.
    void StepValue(bool up, bool repeat) override;

protected:
    QStringList ListItems() override;
    QVariant CurrentValue() override;
    void AcceptListItem(const QString& text) override;
    void AcceptPickerValue(const QVariant& value) override;
    void PickerChanged() override;
    void EllipsisClicked() override;
    bool AcceptChar(QChar c) override;
    bool ChooseOnly() const override;
    bool CanModify() const override;
    bool MarginForButton() const override;
    bool PaintText(TQVBitmapCanvas& canvas, const QRect& area) override;
    bool GridKey(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TECPropertyView* FView;
    TPropButtonKind FPropKind = pbAuto;
    // The button's width the current cell's column is widened by.
    int FButtonRoom = 0;
    bool FFitting = false;
    // Room left and right of a value's text.
    static constexpr int ValueMargin = 3;

    TECPropertyNode* Node() const;
    // Stores a value in the current node and shows the stored value's text.
    void Store(const QVariant& value);
};

} // namespace qv
