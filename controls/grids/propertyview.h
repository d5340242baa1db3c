// A tree-structured property grid: each data row shows one node, its
// caption in the first column (indented by its depth, with an expand mark)
// and its values in the other columns. Columns carry the titles and the
// default edit settings of their cells; a cell is edited in place by
// TPropInplaceEditor (propeditor.h), a caption only where column 0 is made
// editable, and then on request. Boolean cells are check boxes toggled
// by a click or Space.
#pragma once

#include "controls/common/imagelist.h"
#include "controls/grids/gridbase.h"
#include "controls/grids/gridtext.h"
#include "platform/graphics/graphicstypes.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TECImageList;
class TECPropertyView;
class TPropInplaceEditor;

enum TPropEditType : uint8_t { etNone, etString, etInteger, etReal, etCurrency, etDate, etTime, etBoolean };
enum TPropEditStyle : uint8_t {
    esReadOnly,
    esEdit,
    esDropDown,
    esEllipsis,
    esUpDown,
    esTrackBar,
    esEditButton
};
enum class TAlignment : uint8_t { Left, Right, Center };

// Values of the grid: the text a value shows ("True"/"False" for Booleans,
// numbers in the locale's notation, an empty text for a value that has none).
QString PropValueText(const QVariant& value);
// Whether two values compare equal as the grid compares them: values of one
// type by that type, others by number when both are numbers, else by text.
bool PropValuesEqual(const QVariant& a, const QVariant& b);
// The characters a cell of a type accepts: typed into the grid (gridKeys,
// where a real number also takes an exponent) or into the editor.
TTypedChars PropTypedChars(TPropEditType type, bool gridKeys);

class TECPropertyNode {
public:
    TECPropertyNode(const TECPropertyNode&) = delete;
    TECPropertyNode& operator=(const TECPropertyNode&) = delete;
    // Removes the node from its parent (or the view's top level) and frees
    // its children.
    ~TECPropertyNode();

    TECPropertyView* View() const { return FView; }
    TECPropertyNode* Parent() const { return FParent; }
    int Level() const { return FLevel; }
    int RowIndex() const { return FRowIndex; }

    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    TPropEditType EditType() const { return FEditType; }
    void SetEditType(TPropEditType type);
    TPropEditStyle EditStyle() const { return FEditStyle; }
    void SetEditStyle(TPropEditStyle style);
    const QStringList& DropDownList() const { return FDropDownList; }
    void SetDropDownList(const QStringList& list);
    bool ChooseOnly() const { return FChooseOnly; }
    void SetChooseOnly(bool value) { FChooseOnly = value; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment alignment);
    const TQVFont& Font() const { return FFont; }
    void SetFont(const TQVFont& font);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    void* Data() const { return FData; }
    void SetData(void* data) { FData = data; }

    // Values by value index (grid column - 1); a value never set reads as
    // an empty string.
    QVariant GetValue(int index) const;
    void SetValue(int index, const QVariant& value);
    // Editable flags by grid column; a flag never set reads true.
    bool GetEditable(int col) const;
    void SetEditable(int col, bool flag);
    // A cell by grid column: the caption in column 0, else the value of
    // index col - 1. Setting a cell raises the view's change event as an
    // edit does (SetCaption does not).
    QVariant GetCell(int col) const;
    void SetCell(int col, const QVariant& value);

    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool flag);
    // Expands the node, and with withSubtree every descendant, at once.
    void ExpandAll(bool withSubtree);
    bool Visible() const { return FVisible; }
    void SetVisible(bool flag);

    int GetIndex() const;
    void SetIndex(int index);
    int GetCount() const { return static_cast<int>(FChildren.size()); }
    TECPropertyNode* GetItem(int index) const;
    void AddChild(TECPropertyNode* child);
    void InsertChild(int index, TECPropertyNode* child);
    void RemoveChild(TECPropertyNode* child);
    // Frees every child, the last first.
    void Clear();
    // Copies caption, edit type and style, the list, image, data and expansion.
    void Assign(const TECPropertyNode& source);

private:
    friend class TECPropertyView;
    TECPropertyNode(TECPropertyView* view, TECPropertyNode* parent);

    TECPropertyView* FView;
    TECPropertyNode* FParent;
    QString FCaption;
    TPropEditType FEditType = etNone;
    TPropEditStyle FEditStyle = esReadOnly;
    QStringList FDropDownList;
    std::vector<QVariant> FValues;
    std::vector<bool> FEditable;
    bool FChooseOnly = false;
    int FImageIndex = 0;
    bool FExpanded = false;
    TAlignment FAlignment = TAlignment::Left;
    void* FData = nullptr;
    std::vector<TECPropertyNode*> FChildren;
    int FRowIndex = -1;
    int FLevel = 0;
    bool FVisible = true;
    bool FEnabled = true;
    TQVFont FFont;

    void SetLevels(int level);
    // The view's change event for the node, then the cell repainted.
    void RaiseChanged(int col);
    void PaintCell(TQVBitmapCanvas& canvas, int col, const QRect& rect);
};

// One item per grid column: its title and the default edit settings of its cells.
class TECPropertyColumn {
public:
    TECPropertyColumn(const TECPropertyColumn&) = delete;
    TECPropertyColumn& operator=(const TECPropertyColumn&) = delete;

    int Index() const { return FIndex; }

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& value);
    TQVColor Color() const { return FColor; }
    void SetColor(TQVColor value);
    const TQVFont& Font() const { return FFont; }
    void SetFont(const TQVFont& value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int value);
    bool ChooseOnly() const { return FChooseOnly; }
    void SetChooseOnly(bool value);
    TPropEditType EditType() const { return FEditType; }
    void SetEditType(TPropEditType value);
    TPropEditStyle EditStyle() const { return FEditStyle; }
    void SetEditStyle(TPropEditStyle value);
    // Kept for event handlers; the grid does not use them.
    int Min() const { return FMin; }
    void SetMin(int value);
    int Max() const { return FMax; }
    void SetMax(int value);
    int Step() const { return FStep; }
    void SetStep(int value);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool value);
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& value);
    const QStringList& DropDownList() const { return FDropDownList; }
    void SetDropDownList(const QStringList& value);
    // The grid's width of the column (0 without rows, title row or column).
    int Width() const;
    void SetWidth(int value);
    // Copies everything but the colour flags and the font flags.
    void Assign(const TECPropertyColumn& source);

private:
    friend class TECPropertyView;
    friend class TPropInplaceEditor;
    TECPropertyColumn(TECPropertyView* view, int index);

    TECPropertyView* FView;
    int FIndex;
    TAlignment FAlignment = TAlignment::Left;
    QString FCaption;
    TQVColor FColor;
    TQVFont FFont;
    int FImageIndex = -1;
    bool FParentColor = false;
    bool FParentFont = true;
    int FSpacing = -1;
    int FButtonWidth = -1;
    int FRememberedWidth = 0;
    bool FChooseOnly = false;
    TPropEditType FEditType = etNone;
    TPropEditStyle FEditStyle = esReadOnly;
    int FMin = 0;
    int FMax = 100;
    int FStep = 1;
    bool FDefaultDrawing = true;
    QString FHint;
    QStringList FDropDownList;

    void Changed();
    void PaintTitle(TQVBitmapCanvas& canvas, const QRect& rect);
};

class TECPropertyView : public TECGridBase {
public:
    explicit TECPropertyView(QWidget* parent = nullptr);
    ~TECPropertyView() override;

    // --- nodes
    TECPropertyNode* AddNode(TECPropertyNode* parent, const QString& caption, TPropEditStyle editStyle,
                             void* data);
    TECPropertyNode* InsertNode(int index, TECPropertyNode* parent, const QString& caption,
                                TPropEditStyle editStyle, void* data);
    // Frees the top-level nodes from the last down to index.
    void ClearFrom(int index);
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }
    int GetNodeCount() const { return static_cast<int>(FNodes.size()); }
    TECPropertyNode* GetNode(int index) const;
    // The length of the row table (its capacity, not the rows shown).
    int GetRowCount() const { return static_cast<int>(FRows.size()); }
    TECPropertyNode* GetRowNode(int index) const;
    TECPropertyNode* GetCurrentNode() const;
    void SelectNode(TECPropertyNode* node);
    // The accordion step (with AutoExpand).
    void ToggleCurrent();
    void RepaintFromRow(int rowIndex);
    void CommitPendingText();
    // Closes the editor of the caption cell until it is asked for again.
    void EndCaptionEdit();
    void RebuildRows(int fromRow = 0);

    // --- columns: item N describes grid column N
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    TECPropertyColumn* Column(int index) const;
    TECPropertyColumn* AddColumn();
    void SetColumnCount(int count);
    // Copies the items of another view's columns.
    void AssignColumns(const TECPropertyView& source);

    // --- cell settings
    TPropEditType GetCellEditType(int col, int row) const;
    TPropEditStyle GetCellEditStyle(int col, int row) const;
    // The style that decides the editor's button.
    TPropEditStyle GetCellButtonStyle(int col, int row) const;
    int GetCellButtonWidth(int col) const;
    bool GetCellChooseOnly(int col, int row) const;
    QStringList GetCellDropDownList(int col, int row) const;
    bool CanEditModify() const;

    // --- properties
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool ShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool value);
    bool AutoExpand() const { return FAutoExpand; }
    void SetAutoExpand(bool value) { FAutoExpand = value; }
    // A left click on a value cell (or on the caption of a row without
    // children) opens that value's editor at once, with its button, rather
    // than only making the cell current (a second click would open it).
    bool EditOnClick() const { return FEditOnClick; }
    void SetEditOnClick(bool value) { FEditOnClick = value; }
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool value);
    TECImageList* Images() const { return FImages; }
    void SetImages(TECImageList* images);
    const TQVFont& Font() const { return FFont; }
    void SetFont(const TQVFont& font);

    TPropInplaceEditor* Editor() const;
    bool Storing() const { return FStoring; }
    bool RestoringWidths() const { return FRestoringWidths; }
    bool InEditButtonHandler() const { return FEditButtonHandler; }
    // Runs OnEditButtonClick with the edit-button flag set.
    void EditButtonClick();
    // The editor's text changed by typing.
    void EditorTextEdited(const QString& text);
    bool CanEditShow() override;
    bool CanEditAcceptKey(QChar key) override;
    // Keys the editor passes on (moves, Enter, Space, Ctrl+arrows).
    void GridKey(QKeyEvent* event) { keyPressEvent(event); }

    // --- events
    using TDrawCellEvent = std::function<void(TECPropertyView& sender, TQVBitmapCanvas& canvas, int col,
                                              int row, const QRect& rect, unsigned state)>;
    TDrawCellEvent OnDrawTitleCell, OnDrawIndicatorCell, OnDrawPropertyCell, OnDrawValueCell;
    std::function<void(TECPropertyView& sender)> OnEditButtonClick;
    std::function<void(TECPropertyView& sender, int col, int row, bool& canSelect)> OnSelectCell;
    std::function<void(TECPropertyNode& sender)> OnChangeData;
    std::function<bool(TECPropertyView& sender)> OnCanEditShow;
    // Sender is the view or its editor; true: the handler has drawn.
    std::function<bool(QWidget* sender, TQVBitmapCanvas& canvas, int col, int row, const QRect& rect)>
        OnDrawData;

protected:
    void DrawCell(TQVBitmapCanvas& canvas, int col, int row, const QRect& rect, unsigned state) override;
    bool SelectCell(int col, int row) override;
    QLineEdit* CreateEditor() override;
    QString GetEditText(int col, int row) override;
    void UpdateEditorContents() override;
    void EditorHiding() override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class TECPropertyNode;
    friend class TECPropertyColumn;
    friend class TPropInplaceEditor;

    std::vector<TECPropertyNode*> FNodes;
    std::vector<std::unique_ptr<TECPropertyColumn>> FColumns;
    QPointer<TECImageList> FImages;
    int FImagesListener = 0;
    int FUpdateCount = 0;
    int FPendingRebuild = -1;
    std::vector<TECPropertyNode*> FRows;
    // Nodes whose change handler runs; a freed one is set to nil.
    std::vector<TECPropertyNode*> FChangingNodes;
    bool FStoring = false;
    bool FInternalRowChange = false;
    bool FToggling = false;
    bool FEditButtonHandler = false;
    int FHintColumn = 0;
    bool FTextPending = false;
    QString FPendingText;
    bool FRestoringWidths = false;
    // The caption cell was asked to edit (F2 or a typed key); dropped when
    // the current cell changes.
    bool FCaptionEditing = false;
    bool FDestroying = false;
    bool FAutoSize = false;
    bool FShowButtons = false;
    bool FAutoExpand = false;
    bool FEditOnClick = false;
    bool FDefaultDrawing = true;
    TQVFont FFont;

    std::vector<TECPropertyNode*>& SiblingsOf(TECPropertyNode* node);
    // Column 0 edits only where its column item gives it an edit type and a
    // style other than read-only, and the node allows it (its style and its
    // flag for column 0); then it edits on request (F2 or a typed key), never
    // by itself, so that clicks on a row's caption keep reaching the rows.
    bool CaptionEditable(const TECPropertyNode* node) const;
    void NodeChanged();
    void RefreshEditor();
    void ApplyAutoSize();
    // The in-place editor's column takes its room again for the grid's new
    // size, and the editor follows its cell.
    void FitEditorColumn();
    // The box of the plus/minus mark of a row's caption cell, relative to the view.
    QRect ButtonBox(TECPropertyNode* node, const QRect& cell) const;
};

} // namespace qv
