// The items of the program's own menus and tool bars.
//
// A menu is a tree of TECMenuItem objects. The bar control TECMenu shows the
// children of its root item as a menu bar or a tool bar; the children of any
// other item are shown in a popup list window (TECSubMenu) while the item is
// open; TECContextMenu shows the children of its root item at a screen
// point. Every list is managed by its parent item: the parent lays out its
// children in the list window, paints them, hit-tests the mouse, keeps the
// selected child and the child whose popup is open.
//
// Items are QObjects: a child item is a QObject child of its parent item, so
// a form's language record finds items by their objectName.
#pragma once

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "platform/graphics/graphicstypes.h"
#include "platform/graphics/picture.h"

namespace qv {

class TQVCanvas;
class TECImageList;
class TECMenuItem;
class TECMenuListWindow;
class TECMenuItemLink;

enum class TECItemKind : uint8_t { ikButton, ikCheckBox, ikSeparator, ikSpace, ikDropDown, ikUpDown };
enum class TECItemOrientation : uint8_t { ioVertical, ioHorizontal };
enum class TECItemStyle : uint8_t { isMenuItem, isButton, isHotKey };
enum class TECMenuStyle : uint8_t { msMenu, msToolbar };
enum class TECAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// The mouse state of one item.
enum TECItemState : uint8_t {
    isNormal = 0, isHotMain = 1, isHotArrow = 2, isPressedMain = 3, isPressedArrow = 4
};

// A rectangle in list coordinates; Right and Bottom lie outside it.
struct TECItemRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TECItemRect&) const = default;
};

constexpr TQVColor clMenuFace = 0xF0F0F0;
constexpr TQVColor clWindow = 0xFFFFFF;
// Outline of highlight boxes, frame and separator lines of the menus.
constexpr TQVColor clMenuOutline = 12937027;
constexpr TQVColor clMenuFrame = 11186872;
constexpr TQVColor clMenuHot = 14073525;
constexpr TQVColor clMenuPressed = 13546408;

// A caption as drawn: the first "&" taken out and the index (in code points
// of the result) of the character after it, -1 when there is none.
struct TECAcceleratedText {
    QString Text;
    int Underlined = -1;
};
TECAcceleratedText SplitAccelerator(const QString& caption);
// The width of a text as the menus draw it: the canvas's measure, or the
// platform renderer's where its glyphs come out wider. Lists are laid out
// by it, so that no caption runs past its list's edge.
int DrawnTextWidth(const std::string& text, const TQVFont& font);

// Menus keep the pictures of the texts they have drawn; this forgets them.
void ClearMenuTextPictures();

// What the menus of a tree share: the bar control or the context menu.
class TECMenuOwner {
public:
    virtual ~TECMenuOwner();
    virtual TECMenuItem* RootItem() const = 0;
    // The image list the items draw from, held by QPointer; a change of its
    // pictures repaints the root's list.
    TECImageList* ImageList() const;
    void SetImageList(TECImageList* images);
    virtual unsigned HoverInterval() const = 0;
    // True for the bar control, false for a context menu.
    virtual bool IsBar() const = 0;
    virtual bool ImagingOn() const { return true; }
    // The control a popup of this tree is parented to.
    virtual QWidget* PopupParent(TECMenuItem* parent) const = 0;
    // A bar gives the keyboard back to the window that had it before a
    // handler runs; a context menu does nothing.
    virtual void RestoreFocus() {}
    // The hover timer's work for this menu.
    void HoverTick();

    // Armed (a bar) or active (a context menu): hovering opens popups.
    bool Armed = false;
    bool OpenedByTimer = false;
    // The item whose popup the hover timer opened last.
    QPointer<TECMenuItem> TimerItem;

private:
    QPointer<QObject> FImages;
    int FImagesListener = 0;
};

class TECMenuItem : public QObject {
public:
    explicit TECMenuItem(QObject* owner = nullptr);
    ~TECMenuItem() override;

    // Tree.
    TECMenuItem* Parent() const { return FParent; }
    TECMenuOwner* OwnerMenu() const { return FOwnerMenu; }
    int GetCount() const { return static_cast<int>(FChildren.size()); }
    TECMenuItem* GetItem(int index) const;
    int GetMenuIndex() const;
    void SetMenuIndex(int index);
    void Add(TECMenuItem* item);
    TECMenuItem* AddNew(const QString& caption);
    TECMenuItem* Insert(int index, const QString& caption);
    void Delete(int index);
    void DeleteChildren();
    void Remove(TECMenuItem* item);
    // The first child whose name or caption equals `text`, ignoring case.
    TECMenuItem* Find(const QString& text) const;
    void BeginUpdate();
    void EndUpdate();
    // Copies the look and the children of another item (updates held).
    void Assign(const TECMenuItem& source);

    // Properties.
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& value);
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& value);
    const QString& ShortCutText() const { return FShortCutText; }
    void SetShortCutText(const QString& value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool value);
    TECAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TECAlignment value);
    int Image() const { return FImage; }
    void SetImage(int value);
    int OverImage() const { return FOverImage; }
    void SetOverImage(int value);
    int PressImage() const { return FPressImage; }
    void SetPressImage(int value);
    int DisableImage() const { return FDisableImage; }
    void SetDisableImage(int value);
    TECItemKind Kind() const { return FKind; }
    void SetKind(TECItemKind value);
    TECItemOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TECItemOrientation value);
    TECMenuStyle MenuStyle() const { return FMenuStyle; }
    void SetMenuStyle(TECMenuStyle value);
    TECItemStyle Style() const { return FStyle; }
    void SetStyle(TECItemStyle value);
    int Height() const { return FHeight; }
    void SetHeight(int value);
    int MenuHeight() const { return FMenuHeight; }
    void SetMenuHeight(int value);
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int value);
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    int Offset() const { return FOffset; }
    void SetOffset(int value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value) { FShowHint = value; }
    bool Hide() const { return FHide; }
    void SetHide(bool value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool value) { FFlat = value; }
    bool AutoMenu() const { return FAutoMenu; }
    void SetAutoMenu(bool value) { FAutoMenu = value; }
    int TextOffset() const { return FTextOffset; }
    void SetTextOffset(int value);
    TQVColor Color() const { return FColor; }
    void SetColor(TQVColor value);
    TQVColor PanelColor() const { return FPanelColor; }
    void SetPanelColor(TQVColor value);
    const TQVFont& Font() const { return FFont; }
    void SetFont(const TQVFont& value);
    const TQVFont& ShortCutFont() const { return FShortCutFont; }
    void SetShortCutFont(const TQVFont& value);
    int Margin() const { return FMargin; }
    void SetMargin(int value);
    bool MenuArrow() const { return FMenuArrow; }
    void SetMenuArrow(bool value);
    const TQVPicture& Picture() const { return FPicture; }
    void SetPicture(const TQVPicture& value);
    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* value);
    // The action the item follows; nil frees the link.
    QAction* Action() const;
    void SetAction(QAction* action);
    // The user's own value (what the program keeps with an item).
    intptr_t Data = 0;

    std::function<void(TECMenuItem* sender)> OnClick;
    std::function<void(TECMenuItem* sender)> OnDropDownClick;
    std::function<void(TECMenuItem* sender)> OnMenuShow;
    // Fired last when an item is painted, with the list's canvas and the
    // item's rectangle in it.
    std::function<void(TECMenuItem* sender, TQVCanvas& canvas, const TECItemRect& rect)> OnDrawItem;

    // State.
    TECItemState State() const { return FState; }
    void SetState(TECItemState value);
    bool DownPressed() const { return FDownPressed; }
    TECMenuItem* Selected() const { return FSelected; }
    TECMenuItem* OpenChild() const { return FOpenChild; }
    TECMenuListWindow* ListWindow() const;
    const TECItemRect& ItemRect() const { return FItemRect; }
    const TECItemRect& ContentBounds() const { return FContent; }
    int PanelWidth() const { return FPanelWidth; }
    bool Shown() const { return FVisible; }
    bool HasShownChildren() const;
    int BlinkCount() const { return FBlinkCount; }
    // The index of the image drawn now in the owner's image list; -1 for none.
    int CurrentImage() const;

    // Layout and painting of this item's list.
    void Realign();
    // Paints the list into `canvas` (list coordinates shifted up by the
    // list window's scroll position); items outside the band [visibleTop,
    // visibleBottom) of list coordinates are skipped.
    void PaintList(TQVCanvas& canvas, int clientWidth, int clientHeight, int scroll) const;
    void PaintItem(TQVCanvas& canvas, int scroll, int clientHeight) const;

    // Selection, hit test, input of the list (coordinates in the list).
    void SetSelected(TECMenuItem* child);
    bool CanSelect() const;
    TECMenuItem* ItemAt(int x, int y) const;
    bool InArrowPart(const TECMenuItem* child, int x) const;
    void ListButtonDown(int x, int y);
    void ListMouseMove(int x, int y, bool leftDown);
    void ListButtonUp(int x, int y);
    void ListMouseLeave();
    void KeyDown(int key);
    void Click();

    // Popups.
    bool OpenSelected();
    void ClosePopup();
    void CloseAll();
    // Flashes the item's image: hidden while the blink count is 1 or 2.
    void Blink(bool reset);

    // The list window (the bar, a popup) that shows this item's children.
    void SetListWindow(TECMenuListWindow* window);
    // Makes this item and its children part of a menu's tree (a root item).
    void SetOwnerMenu(TECMenuOwner* owner) { SetOwnerMenuTree(owner); }

private:
    friend class TECMenuItemLink;
    void SetOwnerMenuTree(TECMenuOwner* owner);
    void AttachChild(TECMenuItem* item, int index);
    void RelayoutParent();
    void RelayoutOwn();
    void RequestRealign(int first, int last);
    void InvalidateList(const TECItemRect* rect = nullptr);
    void InvalidateParentList(const TECItemRect* rect = nullptr);
    void RepaintItem();
    TECMenuItem* Selectable(int from, int step) const;
    TECMenuItem* TreeRoot() const;
    bool InTool() const;
    int TextWidthOf(const QString& text, const TQVFont& font) const;

    TECMenuItem* FParent = nullptr;
    TECMenuOwner* FOwnerMenu = nullptr;
    QPointer<TECMenuListWindow> FListWindow;
    QPointer<QWidget> FControl;
    QString FCaption, FHint, FShortCutText;
    bool FChecked = false;
    TECAlignment FAlignment = TECAlignment::taLeftJustify;
    int FImage = -1, FOverImage = -1, FPressImage = -1, FDisableImage = -1;
    TECItemKind FKind = TECItemKind::ikButton;
    TECItemOrientation FOrientation = TECItemOrientation::ioVertical;
    TECMenuStyle FMenuStyle = TECMenuStyle::msMenu;
    TECItemStyle FStyle = TECItemStyle::isMenuItem;
    TECItemState FState = isNormal;
    int FHeight = -1, FMenuHeight = -1;
    int FButtonHeight = 20, FButtonWidth = 24;
    bool FTransparent = false, FVisible = true, FEnabled = true, FHide = false, FFlat = true;
    TQVColor FColor = clWhite, FPanelColor = clMenuFace;
    TQVFont FFont, FShortCutFont;
    int FMargin = 0;
    bool FAutoMenu = false, FShowHint = false, FMenuArrow = true;
    int FTextOffset = 0;
    TQVPicture FPicture;
    std::vector<TECMenuItem*> FChildren;
    TECMenuItemLink* FLink = nullptr;
    QPointer<TECMenuItem> FSelected;
    TECItemRect FContent;
    TECItemRect FItemRect;
    int FPanelWidth = 0;
    bool FClicking = false;
    TECItemRect FDirty{1000, 1000, 0, 0};
    int FUpdateCount = 0;
    int FPendingFirst = -1, FPendingLast = -1;
    int FOffset = 4;
    static constexpr int ArrowMargin = 4;
    QPointer<TECMenuItem> FOpenChild;
    bool FMouseDown = false;
    bool FPressOnArrow = false;
    int FBlinkCount = 0;
    double FBlinkTime = -1e12;
    bool FDownPressed = false;
    bool FDestroying = false;
};

// The link between an item and a QAction: the item follows the action's
// text, checked state, enabled state, tool tip and visibility as long as its
// own value still equals the action's, and clicking the item executes it.
class TECMenuItemLink : public QObject {
public:
    TECMenuItemLink(TECMenuItem* client, QAction* action);
    QAction* Action() const { return FAction; }
    // Takes the action's values; with checkDefaults only those the item
    // leaves at their defaults.
    void ActionChange(bool checkDefaults);

private:
    void Changed();
    TECMenuItem* FClient;
    QPointer<QAction> FAction;
    QString FText, FHint;
    bool FChecked = false, FEnabled = true, FVisible = true;
};

} // namespace qv
