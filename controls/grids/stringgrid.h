// A string grid whose columns are typed: each column gives its cells an
// edit type, an edit style, a pick list and bounds, and the grid's in-place
// editor shows the matching button (pick list, ellipsis, arrows or a
// picker), filters typed characters by type and writes picked values back
// as cell text.
#pragma once

#include "controls/grids/gridbase.h"
#include "controls/grids/inplaceedit.h"
#include "platform/graphics/graphicstypes.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace qv {

class TECStringGrid;

// Scoped: the property grid's types and styles of the same names differ.
enum class TGridEditType : uint8_t { etInteger, etReal, etCurrency, etString, etDate, etTime };
enum class TGridEditStyle : uint8_t {
    esReadOnly,
    esEdit,
    esDropDown,
    esEllipsis,
    esDropDownList,
    esChooseEllipsis,
    esUpDown
};
enum TStringButtonKind : uint8_t { sbAuto, sbEllipsis, sbList, sbUpDown };

class TECStringColumn {
public:
    TECStringColumn(const TECStringColumn&) = delete;
    TECStringColumn& operator=(const TECStringColumn&) = delete;

    int Index() const { return FIndex; }
    TGridEditType EditType() const { return FEditType; }
    void SetEditType(TGridEditType value);
    TGridEditStyle EditStyle() const { return FEditStyle; }
    void SetEditStyle(TGridEditStyle value);
    const QStringList& DropDownList() const { return FDropDownList; }
    void SetDropDownList(const QStringList& value);
    // False hands the column's data cells and its editor's text to OnDrawCell.
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool value);
    // The bounds of the arrows.
    int Min() const { return FMin; }
    void SetMin(int value);
    int Max() const { return FMax; }
    void SetMax(int value);
    // The text of the column's cell in row 0 when the grid has a title row.
    QString Caption() const;
    void SetCaption(const QString& value);
    int Width() const;
    void SetWidth(int value);
    std::function<void(TECStringColumn&)> OnChange;

private:
    friend class TECStringGrid;
    friend class TStringInplaceEdit;
    TECStringColumn(TECStringGrid* grid, int index) : FGrid(grid), FIndex(index) {}
    void Changed();

    TECStringGrid* FGrid;
    int FIndex;
    TGridEditType FEditType = TGridEditType::etString;
    TGridEditStyle FEditStyle = TGridEditStyle::esReadOnly;
    QStringList FDropDownList;
    bool FDefaultDrawing = true;
    int FMin = 0;
    int FMax = 100;
};

class TStringInplaceEdit;

class TECStringGrid : public TECGridBase {
public:
    explicit TECStringGrid(QWidget* parent = nullptr);
    ~TECStringGrid() override;

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);

    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    TECStringColumn* Column(int index) const;
    TECStringColumn* AddColumn();
    void SetColumnCount(int count);

    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    bool BlackBorder() const { return FBlackBorder; }
    void SetBlackBorder(bool value);
    TQVColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TQVColor value);
    const TQVFont& Font() const { return FFont; }
    void SetFont(const TQVFont& font);
    bool Modified() const { return FModified; }

    // Shows the editor on the current cell and drops its list or picker down.
    void DropDownCurrent();
    TStringInplaceEdit* Editor() const;
    bool CanEditShow() override;
    bool CanEditAcceptKey(QChar key) override;
    // Raises OnChangeData with the grid when typing changed a cell.
    void CheckModified();
    void EditorTextEdited(const QString& text);

    // Sender is the grid or its editor.
    std::function<void(QObject* sender)> OnChangeData;
    std::function<void(QObject* sender)> OnError; // never raised by the grid
    std::function<void(TECStringGrid& sender)> OnEditButtonClick;
    std::function<void(QObject* sender)> OnEndInput;
    std::function<void(TECStringGrid& sender, bool& accept)> OnCanEditShow;
    std::function<void(TECStringGrid& sender)> OnScroll;
    // Draws a cell (Sender the grid) or the editor's text area (Sender the editor).
    std::function<void(QObject* sender, TQVBitmapCanvas& canvas, int col, int row, const QRect& rect,
                       unsigned state)>
        OnDrawCell;

protected:
    void DrawCell(TQVBitmapCanvas& canvas, int col, int row, const QRect& rect, unsigned state) override;
    bool SelectCell(int col, int row) override;
    QLineEdit* CreateEditor() override;
    QString GetEditText(int col, int row) override;
    void SetEditText(int col, int row, const QString& text) override;
    void UpdateEditorContents() override;
    void TopLeftChanged() override;

private:
    friend class TStringInplaceEdit;
    friend class TECStringColumn;
    std::vector<std::vector<QString>> FCells; // [row][col]
    std::vector<std::unique_ptr<TECStringColumn>> FColumns;
    bool FFlat = false;
    bool FBlackBorder = false;
    TQVColor FBorderColor = 0x000000;
    bool FModified = false;
    TQVFont FFont;

    // The column's item is owner-drawn and a handler draws it.
    bool OwnerDrawn(int col) const;
};

class TStringInplaceEdit : public TGridInplaceEdit {
public:
    explicit TStringInplaceEdit(TECStringGrid* grid);

    TECStringGrid* StringGrid() const { return FGrid; }
    TStringButtonKind StringButtonKind() const { return FStringKind; }
    void UpdateContents();
    // A picked value written into the cell as its column's type asks.
    void CommitPicked();
    void StepValue(bool up, bool repeat) override;

    // The cell text of a picked value for a column type.
    static QString PickedText(const QVariant& value, const TECStringColumn* column);

    std::function<void(QObject* sender)> OnEndInput;

protected:
    QStringList ListItems() override;
    QVariant CurrentValue() override;
    void AcceptListItem(const QString& text) override;
    void AcceptPickerValue(const QVariant& value) override;
    void PickerChanged() override;
    void EllipsisClicked() override;
    bool AcceptChar(QChar c) override;
    bool ChooseOnly() const override;
    bool PaintText(TQVBitmapCanvas& canvas, const QRect& area) override;
    void PaintButton(TQVBitmapCanvas& canvas, const QRect& button) override;
    void AfterCloseUp() override;
    bool GridKey(QKeyEvent* event) override;

private:
    TECStringGrid* FGrid;
    TStringButtonKind FStringKind = sbAuto;

    TECStringColumn* CurrentColumn() const;
    void StoreCell(const QString& text);
};

} // namespace qv
