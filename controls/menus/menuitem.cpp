// Menu items: the tree, held updates, layout, painting, input and clicking.
#include "controls/menus/menuitem.h"

#include <QFontMetricsF>
#include <QAction>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "controls/common/imagelist.h"
#include "controls/language/propertypath.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menutimer.h"
#include "controls/menus/menuwindow.h"
#include "platform/graphics/canvas.h"

namespace qv {

namespace {

TQVFont DefaultMenuFont() {
    TQVFont font;
    font.Name = "Tahoma";
    font.Size = 8;
    return font;
}

// One canvas serves all measuring and keeps the font set last, so every user must set its own font
// before asking for a size.
TQVCanvas& MeasureCanvas() {
    static TQVCanvas canvas;
    return canvas;
}

std::string Utf8(const QString& text) { return text.toStdString(); }

// Texts of the menus drawn once as pictures by the platform's text renderer
// (which keeps its glyphs) and kept: drawing a text through the canvas
// outlines its glyphs each time, and menus show the same captions again and
// again. Positions and widths still come from the canvas's measuring.
struct TTextPictures {
    std::unordered_map<std::string, QImage> Pictures;
};

TTextPictures& TextPictures() {
    static TTextPictures pictures;
    return pictures;
}

// Whatever changes the look of a drawn text has to be part of this key. Without the colour, for
// instance, a disabled item would be shown with the picture made for the enabled one. The
// separator keeps neighbouring fields apart: size 1 with style 23 and size 12 with style 3 would
// otherwise both read "123".
std::string TextKey(const std::string& text, const TQVFont& font) {
    return text + '\x1f' + font.Name + '\x1f' + std::to_string(font.Size) + '\x1f' +
           std::to_string(font.StyleBits()) + '\x1f' + std::to_string(font.Color) + '\x1f' +
           std::to_string(font.CellHeight);
}

// The cell height of "A" and the ascent of a font, measured once.
struct TFontFigures {
    int CellHeight = 0;
    double Ascent = 0;
};

// The key is built with an empty text, so it stands for the font alone. The returned reference
// stays valid while further fonts are added, because an unordered_map does not move its elements
// when it grows, and nothing is ever erased here.
const TFontFigures& FontFigures(const TQVFont& font) {
    static std::unordered_map<std::string, TFontFigures> figures;
    const std::string key = TextKey(std::string(), font);
    auto found = figures.find(key);
    if (found == figures.end()) {
        TQVCanvas& measure = MeasureCanvas();
        measure.SetFont(font);
        found = figures.emplace(key, TFontFigures{measure.TextHeight("A"), measure.TextMetrics().Ascent}).first;
    }
    return found->second;
}

// The font a text picture is drawn in (on a 96 dpi picture).
QFont PictureFont(const TQVFont& font) {
    TQVCanvas& measure = MeasureCanvas();
    measure.SetFont(font);
    QFont qfont = measure.QtFont(font);
    // The em height in pixels is turned into points for a 96 dpi device: 16 pixels become 12
    // points. This matches the 3780 dots per metre given to the images (3780 * 0.0254 is about
    // 96), so the text comes out at the pixel size the canvas measures with.
    qfont.setPointSizeF(measure.EmPixels(font) * 72.0 / 96.0);
    qfont.setUnderline(font.Underline);
    qfont.setStrikeOut(font.StrikeOut);
    return qfont;
}

} // namespace

// Takes the larger of two measurements, the canvas's own and the advance of the font the pictures
// are drawn with. Layout and pictures both rely on it, so that neither way of drawing runs out of
// room.
int DrawnTextWidth(const std::string& text, const TQVFont& font) {
    const QFont qfont = PictureFont(font);
    // The single pixel is never drawn on; the image only gives the font metrics a 96 dpi device to
    // measure for.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(3780);
    device.setDotsPerMeterY(3780);
    const int drawn = static_cast<int>(std::ceil(QFontMetricsF(qfont, &device).horizontalAdvance(QString::fromStdString(text))));
    TQVCanvas& measure = MeasureCanvas();
    measure.SetFont(font);
    return std::max(measure.TextWidth(text), drawn);
}

namespace {

QImage TextPicture(const std::string& text, const TQVFont& font) {
    TQVCanvas& measure = MeasureCanvas();
    measure.SetFont(font);
    // Three spare columns leave room for strokes reaching past the advance width. The lower bound
    // of 1, here and for the height, matters because an image without any extent is null and
    // cannot be painted on.
    const int width = std::max(1, DrawnTextWidth(text, font) + 3);
    measure.SetFont(font);
    const int height = std::max(1, measure.TextHeight(text) + 1);
    const double ascent = FontFigures(font).Ascent;
    const QFont qfont = PictureFont(font);
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.setDotsPerMeterX(3780);
    picture.setDotsPerMeterY(3780);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(qfont);
    painter.setPen(QColor(RedOf(font.Color), GreenOf(font.Color), BlueOf(font.Color)));
    // drawText places the baseline, not the top, at the given y; passing the ascent puts the top
    // of the text cell at row 0.
    painter.drawText(QPointF(0, ascent), QString::fromStdString(text));
    // Ended by hand so that the painter has let go of the image before it is returned.
    painter.end();
    return picture;
}

// Draws a text with its cell's top-left corner at (x, y) in the canvas's
// font; a canvas that records its calls gets the text call itself.
void MenuText(TQVCanvas& canvas, double x, double y, const std::string& text) {
    if (text.empty()) return;
    if (!dynamic_cast<TQVPaintDeviceCanvas*>(&canvas)) {
        canvas.TextOut(x, y, text);
        return;
    }
    auto& pictures = TextPictures().Pictures;
    const std::string key = TextKey(text, canvas.Font());
    auto found = pictures.find(key);
    if (found == pictures.end()) {
        // The store is emptied as a whole once it holds more than 4000 pictures, which bounds its
        // memory. That happens before the new picture goes in, so the iterator used for drawing
        // below is a fresh one.
        if (pictures.size() > 4000) pictures.clear();
        found = pictures.emplace(key, TextPicture(text, canvas.Font())).first;
    }
    canvas.DrawImage(x, y, found->second);
}

// These two kinds are split into a main part and an arrow part at the right, and the layout, the
// painting and the mouse handling all ask here.
bool IsDropKind(TECItemKind kind) {
    return kind == TECItemKind::ikDropDown || kind == TECItemKind::ikUpDown;
}

// Menu items take their caption and hint from the form's language record.
const bool LanguageRegistered = [] {
    // Runs when the program's static objects are initialised. The cast in the setter needs no
    // check of its own, because the registration template calls the setter only for objects that
    // pass a dynamic_cast to TECMenuItem.
    RegisterLanguageControl<TECMenuItem>(
        [](QObject& control, std::string_view property, const TECLanguageValue& value) {
            auto& item = static_cast<TECMenuItem&>(control);
            if (value.Kind != TECLanguageValue::Text) return false;
            if (property == "Caption") {
                item.SetCaption(value.String);
                return true;
            }
            if (property == "Hint") {
                item.SetHint(value.String);
                return true;
            }
            return false;
        });
    return true;
}();

} // namespace

// Only the pictures go; each is drawn again when it is next needed. The measured font figures are
// kept.
void ClearMenuTextPictures() { TextPictures().Pictures.clear(); }

// "Save &As" becomes the text "Save As" with the underline at 5. Only the first "&" is taken out.
// One at the very end, as in "Save&", is removed too but marks no letter, because position 4 is
// not inside the four characters left.
TECAcceleratedText SplitAccelerator(const QString& caption) {
    TECAcceleratedText result;
    const qsizetype amp = caption.indexOf(QLatin1Char('&'));
    if (amp < 0) {
        result.Text = caption;
        return result;
    }
    result.Text = caption.left(amp) + caption.mid(amp + 1);
    if (amp < result.Text.size()) result.Underlined = static_cast<int>(amp);
    return result;
}

TECMenuOwner::~TECMenuOwner() {
    // The listener captures this owner, so it must be off the image list before the owner is gone.
    // TECMenu and TECContextMenu detach earlier, in their own destructors, while RootItem can
    // still be answered.
    if (TECImageList* images = ImageList()) images->RemoveChangeListener(FImagesListener);
}

TECImageList* TECMenuOwner::ImageList() const { return static_cast<TECImageList*>(FImages.data()); }

void TECMenuOwner::SetImageList(TECImageList* images) {
    if (ImageList() == images) return;
    // The old list has to be asked before FImages changes: ImageList() reads that pointer, and the
    // listener's number belongs to the old list. Passing null just detaches.
    if (TECImageList* old = ImageList()) old->RemoveChangeListener(FImagesListener);
    FImages = images;
    FImagesListener = 0;
    if (images)
        FImagesListener = images->AddChangeListener([this] {
            if (TECMenuItem* root = RootItem(); root && root->ListWindow()) root->ListWindow()->InvalidateList();
        });
    if (TECMenuItem* root = RootItem(); root && root->ListWindow()) root->ListWindow()->InvalidateList();
}

// --- Tree ------------------------------------------------------------------

TECMenuItem::TECMenuItem(QObject* owner) : QObject(owner), FFont(DefaultMenuFont()), FShortCutFont(DefaultMenuFont()) {
    (void)LanguageRegistered;
}

TECMenuItem::~TECMenuItem() {
    // Set before anything is deleted: each child takes itself out through Remove, which then skips
    // the relayout of a list that is going away. That removal is also what empties FChildren and
    // ends the loop below.
    FDestroying = true;
    // The link goes first, so that a change of the action can no longer reach an item that is
    // partly taken down.
    delete FLink;
    FLink = nullptr;
    // Popups of the children close with them.
    while (!FChildren.empty()) delete FChildren.back();
    if (auto* popup = dynamic_cast<TECSubMenu*>(FListWindow.data())) {
        if (!FParent || !FParent->FDestroying) popup->Release();
    }
    if (FParent) FParent->Remove(this);
}

TECMenuItem* TECMenuItem::GetItem(int index) const {
    return index >= 0 && index < GetCount() ? FChildren[static_cast<size_t>(index)] : nullptr;
}

int TECMenuItem::GetMenuIndex() const {
    if (!FParent) return -1;
    const auto& list = FParent->FChildren;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

// The index is the position after the move. With A, B, C, moving A to 2 first leaves B, C and then
// inserts at 2, giving B, C, A. An index outside the list, or the present one, changes nothing.
void TECMenuItem::SetMenuIndex(int index) {
    if (!FParent) return;
    auto& list = FParent->FChildren;
    const int current = GetMenuIndex();
    if (index < 0 || index >= static_cast<int>(list.size()) || index == current) return;
    list.erase(list.begin() + current);
    list.insert(list.begin() + index, this);
    FParent->RequestRealign(0, FParent->GetCount() - 1);
    FParent->InvalidateList();
}

// Each item stores the owner itself instead of looking it up at the root, so a subtree that is
// attached or removed has to be walked completely.
void TECMenuItem::SetOwnerMenuTree(TECMenuOwner* owner) {
    FOwnerMenu = owner;
    for (TECMenuItem* child : FChildren) child->SetOwnerMenuTree(owner);
}

// Moves the item here from wherever it was and takes ownership through the QObject parent. The
// index is clamped only after the removal from the former parent, because that may be this very
// list: re-adding one of three children at 3 finds two left and clamps to 2.
void TECMenuItem::AttachChild(TECMenuItem* item, int index) {
    if (!item || item == this) return;
    if (item->FParent) item->FParent->Remove(item);
    item->setParent(this);
    index = std::clamp(index, 0, GetCount());
    FChildren.insert(FChildren.begin() + index, item);
    item->FParent = this;
    item->SetOwnerMenuTree(FOwnerMenu);
    RequestRealign(index, GetCount() - 1);
    InvalidateList();
}

void TECMenuItem::Add(TECMenuItem* item) { AttachChild(item, GetCount()); }

TECMenuItem* TECMenuItem::AddNew(const QString& caption) { return Insert(GetCount(), caption); }

TECMenuItem* TECMenuItem::Insert(int index, const QString& caption) {
    auto* item = new TECMenuItem(this);
    // Written straight to the field: the item is in no list yet, and AttachChild asks for the
    // layout that will use the caption.
    item->FCaption = caption;
    AttachChild(item, index);
    return item;
}

// An index out of range gives a null pointer, whose deletion does nothing. Otherwise the item's
// destructor takes it out of this list.
void TECMenuItem::Delete(int index) { delete GetItem(index); }

void TECMenuItem::DeleteChildren() {
    // Each deletion asks for a relayout through Remove; held together they cost a single one at
    // EndUpdate.
    BeginUpdate();
    while (!FChildren.empty()) delete FChildren.back();
    EndUpdate();
}

// Unlinks the item without deleting it, and its QObject parent stays until another is set. The
// selection and the open child are cleared with it, since the list must not go on referring to an
// item it no longer holds. The owner is taken from the whole subtree.
void TECMenuItem::Remove(TECMenuItem* item) {
    auto found = std::find(FChildren.begin(), FChildren.end(), item);
    if (found == FChildren.end()) return;
    FChildren.erase(found);
    if (FSelected == item) FSelected = nullptr;
    if (FOpenChild == item) FOpenChild = nullptr;
    item->FParent = nullptr;
    item->SetOwnerMenuTree(nullptr);
    if (!FDestroying) {
        InvalidateList();
        RequestRealign(0, GetCount() - 1);
    }
}

// Looks at direct children only and returns the first match in list order, ignoring case: by
// object name, by the caption as written, or by the caption without its mark, so "open" finds
// "&Open".
TECMenuItem* TECMenuItem::Find(const QString& text) const {
    // A caption is found with or without its accelerator's "&".
    for (TECMenuItem* child : FChildren)
        if (child->objectName().compare(text, Qt::CaseInsensitive) == 0 ||
            child->FCaption.compare(text, Qt::CaseInsensitive) == 0 ||
            SplitAccelerator(child->FCaption).Text.compare(text, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

TECMenuItem* TECMenuItem::TreeRoot() const {
    auto* item = const_cast<TECMenuItem*>(this);
    while (item->FParent) item = item->FParent;
    return item;
}

// An item whose children are all hidden counts as a leaf: it gets no arrow, opens no popup, and a
// click on it closes the menu.
bool TECMenuItem::HasShownChildren() const {
    return std::any_of(FChildren.begin(), FChildren.end(), [](TECMenuItem* c) { return c->Shown(); });
}

TECMenuListWindow* TECMenuItem::ListWindow() const { return FListWindow; }

void TECMenuItem::SetListWindow(TECMenuListWindow* window) { FListWindow = window; }

// --- Held updates, relayout, invalidation --------------------------------

void TECMenuItem::BeginUpdate() { ++FUpdateCount; }

// Calls nest, and only the outermost one does the collected work; a call without a matching
// BeginUpdate is ignored.
void TECMenuItem::EndUpdate() {
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount > 0) return;
    if (FPendingFirst >= 0) {
        // The whole list is laid out, however small the pending range. If nobody named a dirty
        // area, the new content as a whole counts as dirty.
        Realign();
        if (FDirty.Left > FDirty.Right) FDirty = FContent;
    }
    const bool dirty = FDirty.Left <= FDirty.Right && FDirty.Top <= FDirty.Bottom;
    FPendingFirst = FPendingLast = -1;
    // An inverted rectangle stands for "nothing dirty". It lets the first min and max take over
    // the incoming values as they are: {5, 0, 60, 20} gives exactly {5, 0, 60, 20}.
    FDirty = {1000, 1000, 0, 0};
    if (dirty && FListWindow) FListWindow->InvalidateList();
}

// Outside a held update the list is laid out at once and the range plays no part. Inside one, a
// first index of 0 or more marks the work as pending. That holds for an emptied list too: it
// passes 0 and -1, and 0 is enough to have the layout run.
void TECMenuItem::RequestRealign(int first, int last) {
    if (FUpdateCount > 0) {
        FPendingFirst = FPendingFirst < 0 ? first : std::min(FPendingFirst, first);
        FPendingLast = std::max(FPendingLast, last);
        return;
    }
    Realign();
}

// A null rectangle means the whole content. While updates are held the areas are joined into one
// bounding box; otherwise the entire window is redrawn, whichever rectangle was given.
void TECMenuItem::InvalidateList(const TECItemRect* rect) {
    const TECItemRect whole = rect ? *rect : FContent;
    if (FUpdateCount > 0) {
        FDirty.Left = std::min(FDirty.Left, whole.Left);
        FDirty.Top = std::min(FDirty.Top, whole.Top);
        FDirty.Right = std::max(FDirty.Right, whole.Right);
        FDirty.Bottom = std::max(FDirty.Bottom, whole.Bottom);
        return;
    }
    if (FListWindow) FListWindow->InvalidateList();
}

// For properties that decide how much room this item takes in the list it stands in. A root item
// stands in none, so nothing happens there.
void TECMenuItem::RelayoutParent() {
    if (!FParent) return;
    const int index = GetMenuIndex();
    FParent->RequestRealign(index, index);
    FParent->InvalidateList();
}

// The counterpart for properties that shape the list of this item's own children.
void TECMenuItem::RelayoutOwn() {
    RequestRealign(0, GetCount() - 1);
    InvalidateList();
}

void TECMenuItem::InvalidateParentList(const TECItemRect* rect) {
    if (FParent) FParent->InvalidateList(rect);
}

// Redraws this one item instead of its list, which suits state changes that leave every position
// alone. During a held update the item's rectangle joins the parent's dirty area instead.
void TECMenuItem::RepaintItem() {
    if (!FParent) return;
    if (FParent->FUpdateCount > 0) {
        FParent->InvalidateList(&FItemRect);
        return;
    }
    if (FParent->FListWindow) FParent->FListWindow->RepaintItem(this);
}

// --- Setters ----------------------------------------------------------------

#define QV_SET_RELAYOUT_PARENT(Field, value) \
    if (Field == value) return;              \
    Field = value;                           \
    RelayoutParent();

// The setters built this way return early on an equal value, so writing the same caption again
// costs no layout and no redraw.
void TECMenuItem::SetCaption(const QString& value) { QV_SET_RELAYOUT_PARENT(FCaption, value) }
// No layout or redraw is needed, because a hint is neither measured nor painted; the mouse
// handling reads it when the pointer arrives.
void TECMenuItem::SetHint(const QString& value) { FHint = value; }
void TECMenuItem::SetShortCutText(const QString& value) { QV_SET_RELAYOUT_PARENT(FShortCutText, value) }
void TECMenuItem::SetAlignment(TECAlignment value) { QV_SET_RELAYOUT_PARENT(FAlignment, value) }
void TECMenuItem::SetImage(int value) { QV_SET_RELAYOUT_PARENT(FImage, value) }
void TECMenuItem::SetOverImage(int value) { QV_SET_RELAYOUT_PARENT(FOverImage, value) }
void TECMenuItem::SetPressImage(int value) { QV_SET_RELAYOUT_PARENT(FPressImage, value) }
void TECMenuItem::SetDisableImage(int value) { QV_SET_RELAYOUT_PARENT(FDisableImage, value) }
void TECMenuItem::SetKind(TECItemKind value) { QV_SET_RELAYOUT_PARENT(FKind, value) }
void TECMenuItem::SetStyle(TECItemStyle value) { QV_SET_RELAYOUT_PARENT(FStyle, value) }
void TECMenuItem::SetHeight(int value) { QV_SET_RELAYOUT_PARENT(FHeight, value) }
void TECMenuItem::SetTextOffset(int value) { QV_SET_RELAYOUT_PARENT(FTextOffset, value) }
void TECMenuItem::SetFont(const TQVFont& value) { QV_SET_RELAYOUT_PARENT(FFont, value) }
void TECMenuItem::SetShortCutFont(const TQVFont& value) { QV_SET_RELAYOUT_PARENT(FShortCutFont, value) }
void TECMenuItem::SetHide(bool value) { QV_SET_RELAYOUT_PARENT(FHide, value) }

void TECMenuItem::SetControl(QWidget* value) {
    if (FControl == value) return;
    FControl = value;
    RelayoutParent();
}

#undef QV_SET_RELAYOUT_PARENT

#define QV_SET_RELAYOUT_OWN(Field, value) \
    if (Field == value) return;           \
    Field = value;                        \
    RelayoutOwn();

void TECMenuItem::SetOrientation(TECItemOrientation value) { QV_SET_RELAYOUT_OWN(FOrientation, value) }
void TECMenuItem::SetMenuStyle(TECMenuStyle value) { QV_SET_RELAYOUT_OWN(FMenuStyle, value) }
void TECMenuItem::SetMenuHeight(int value) { QV_SET_RELAYOUT_OWN(FMenuHeight, value) }
void TECMenuItem::SetButtonHeight(int value) { QV_SET_RELAYOUT_OWN(FButtonHeight, value) }
void TECMenuItem::SetMargin(int value) { QV_SET_RELAYOUT_OWN(FMargin, value) }

#undef QV_SET_RELAYOUT_OWN

// Pictures are not compared, so each assignment lays the list out again, even with the same
// picture.
void TECMenuItem::SetPicture(const TQVPicture& value) {
    FPicture = value;
    RelayoutOwn();
}

// These properties can also change how the parent looks in the list above it: hiding the last
// shown child, for example, takes away the parent's sub-menu arrow. So that area is invalidated as
// well, if there is a list above.
#define QV_SET_RELAYOUT_BOTH(Field, value)                            \
    if (Field == value) return;                                       \
    Field = value;                                                    \
    RelayoutParent();                                                 \
    if (FParent) FParent->InvalidateParentList(&FParent->FItemRect);

void TECMenuItem::SetButtonWidth(int value) { QV_SET_RELAYOUT_BOTH(FButtonWidth, value) }
void TECMenuItem::SetTransparent(bool value) { QV_SET_RELAYOUT_BOTH(FTransparent, value) }
void TECMenuItem::SetOffset(int value) { QV_SET_RELAYOUT_BOTH(FOffset, value) }
void TECMenuItem::SetVisible(bool value) { QV_SET_RELAYOUT_BOTH(FVisible, value) }

#undef QV_SET_RELAYOUT_BOTH

void TECMenuItem::SetChecked(bool value) {
    if (FChecked == value) return;
    FChecked = value;
    // A redraw is enough: Realign reserves the mark's column for every check box item, whether it
    // is checked or not.
    InvalidateParentList();
}

void TECMenuItem::SetMenuArrow(bool value) {
    if (FMenuArrow == value) return;
    FMenuArrow = value;
    InvalidateParentList();
}

void TECMenuItem::SetColor(TQVColor value) {
    if (FColor == value) return;
    FColor = value;
    // The colour is the background of this item's own list, which its children read from their
    // parent; the item's look in its parent's list does not depend on it.
    InvalidateList();
}

void TECMenuItem::SetPanelColor(TQVColor value) {
    if (FPanelColor == value) return;
    FPanelColor = value;
    InvalidateList();
}

void TECMenuItem::SetEnabled(bool value) {
    if (FEnabled == value) return;
    FEnabled = value;
    InvalidateParentList();
    RepaintItem();
}

void TECMenuItem::SetState(TECItemState value) {
    if (FState == value) return;
    FState = value;
    RepaintItem();
}

QAction* TECMenuItem::Action() const { return FLink ? FLink->Action() : nullptr; }

void TECMenuItem::SetAction(QAction* action) {
    if (Action() == action) return;
    // Deleting the link ends its connection to the old action. With a null action the item keeps
    // the texts and flags it last took over; with a new one all of them are overwritten at once.
    delete FLink;
    FLink = nullptr;
    if (!action) return;
    FLink = new TECMenuItemLink(this, action);
    FLink->ActionChange(false);
}

// Copies the look and, recursively, the children, replacing those already here. Handlers, the
// action, the hint, the shortcut text and the checked state are not carried over, so copied
// children start without them.
void TECMenuItem::Assign(const TECMenuItem& source) {
    if (&source == this) return;
    BeginUpdate();
    FCaption = source.FCaption;
    FImage = source.FImage;
    FOverImage = source.FOverImage;
    FPressImage = source.FPressImage;
    FDisableImage = source.FDisableImage;
    FKind = source.FKind;
    FOrientation = source.FOrientation;
    FStyle = source.FStyle;
    FVisible = source.FVisible;
    FEnabled = source.FEnabled;
    FHide = source.FHide;
    FMargin = source.FMargin;
    FColor = source.FColor;
    FPanelColor = source.FPanelColor;
    FFont = source.FFont;
    FShortCutFont = source.FShortCutFont;
    while (!FChildren.empty()) delete FChildren.back();
    for (const TECMenuItem* child : source.FChildren) {
        auto* copy = new TECMenuItem(this);
        // Filled before it is attached: without a parent the copy has no surrounding list to lay
        // out, and this list handles it once, on attaching.
        copy->Assign(*child);
        AttachChild(copy, GetCount());
    }
    RequestRealign(0, GetCount() - 1);
    InvalidateList();
    EndUpdate();
    // The fields were written directly, past their setters, so the list this item stands in still
    // has to learn of the new caption, image or visibility.
    RelayoutParent();
}

// --- Layout -----------------------------------------------------------------

int TECMenuItem::TextWidthOf(const QString& text, const TQVFont& font) const {
    return DrawnTextWidth(Utf8(SplitAccelerator(text).Text), font);
}

// Works in two passes. The first walks the shown children along the list's direction, gives each
// its start and end, and collects the size across. The second sets the two remaining sides, which
// need the final width or height. Hidden children keep their old rectangles, so code using a
// rectangle must check Shown first, as painting and hit testing do.
void TECMenuItem::Realign() {
    const bool horizontal = FOrientation == TECItemOrientation::ioHorizontal;
    const bool toolbar = FMenuStyle == TECMenuStyle::msToolbar;
    TQVCanvas& canvas = MeasureCanvas();
    int x = FMargin, y = FMargin;
    int height = horizontal && toolbar ? FButtonHeight : 0;
    int width = 0;
    FPanelWidth = 0;
    for (TECMenuItem* child : FChildren) {
        if (!child->Shown()) continue;
        const bool marked = child->FKind == TECItemKind::ikCheckBox || child->FImage >= 0;
        const bool dropper = IsDropKind(child->FKind) ||
                             (child->FKind == TECItemKind::ikButton && child->HasShownChildren());
        int extent = 0;
        if (child->FControl) {
            if (horizontal) {
                // A hosted control sets the item's size: one 100 wide with a text offset of 4 in a
                // drop-down item takes 100 + 8 + 12 = 120, the 12 being the arrow part.
                extent = child->FControl->width() + 2 * child->FTextOffset + (IsDropKind(child->FKind) ? 12 : 0);
                child->FControl->move(x + child->FTextOffset, child->FControl->y());
            } else {
                extent = child->FControl->height();
                child->FControl->move(child->FControl->x(), y);
            }
        } else if (!toolbar && horizontal) {
            if (marked) FPanelWidth = 24;
            extent = TextWidthOf(child->FCaption, child->FFont) + FTextOffset + 2 * FOffset + ArrowMargin +
                     (marked ? 24 : 0);
            height = std::max(height, child->FButtonHeight);
        } else if (!toolbar) {
            if (marked) FPanelWidth = 24;
            int needed = TextWidthOf(child->FCaption, child->FFont) + FTextOffset + 4 * child->FOffset + ArrowMargin;
            if (!child->FShortCutText.isEmpty()) needed += TextWidthOf(child->FShortCutText, child->FShortCutFont) + child->FOffset;
            width = std::max(width, needed);
            // Here 0 is a real height and a negative value means "not set": the item's own height
            // comes first, then the list's, then the height of its font.
            if (child->FHeight >= 0) extent = child->FHeight;
            else if (FButtonHeight >= 0) extent = FButtonHeight;
            else extent = FontFigures(child->FFont).CellHeight;
        } else if (horizontal) {
            // In a horizontal tool bar FHeight serves as the item's width, and 0 counts as not
            // set. A drop-down without an image is only its arrow, 12 wide; with an image and a
            // button width of 24 it takes 36.
            if (child->FHeight > 0) extent = child->FHeight;
            else if (dropper) extent = child->FImage >= 0 ? FButtonWidth + 12 : 12;
            else extent = FButtonWidth;
        } else {
            extent = child->FHeight >= 0 ? child->FHeight : FButtonHeight;
            // Once one child has asked for 36 the column stays there, since the maximum taken for
            // later children cannot lower it.
            FPanelWidth = dropper && child->HasShownChildren() ? 36 : std::max(FPanelWidth, 24);
            width = FPanelWidth;
        }
        if (horizontal) {
            child->FItemRect.Left = x;
            child->FItemRect.Right = x + extent;
            x += extent;
        } else {
            child->FItemRect.Top = y;
            child->FItemRect.Bottom = y + extent;
            y += extent;
            if (child->FControl) width = std::max(width, child->FControl->width());
        }
    }
    if (horizontal) {
        height = std::max(height, 10);
        FContent = {0, 0, x + FMargin, height + FMargin};
        for (TECMenuItem* child : FChildren) {
            if (!child->Shown()) continue;
            child->FItemRect.Top = FMargin;
            child->FItemRect.Bottom = height - FMargin;
            if (child->FControl)
                child->FControl->move(child->FControl->x(), (height - child->FControl->height()) / 2);
        }
    } else {
        // Added only after the loop, because any child, even the last, may be the one that calls
        // for an image column.
        if (!toolbar) width += FPanelWidth;
        // A root list already shown wider (a docked vertical bar) fills its window.
        if (!FParent && FListWindow && FListWindow->isVisible() && FListWindow->ClientWidth() > width + FMargin / 2)
            width = FListWindow->ClientWidth();
        else
            width += FMargin / 2;
        FContent = {0, 0, width, y + FMargin};
        if (toolbar) FPanelWidth = width;
        for (TECMenuItem* child : FChildren) {
            if (!child->Shown()) continue;
            child->FItemRect.Left = FMargin;
            child->FItemRect.Right = width - FMargin;
        }
    }
    auto* popup = dynamic_cast<TECSubMenu*>(FListWindow.data());
    if (popup && (FParent || (FOwnerMenu && !FOwnerMenu->IsBar()))) {
        // A list taller than the screen scrolls at the screen's height.
        int limit = FMenuHeight;
        const int screenHeight = MenuScreenRect(popup->pos()).height() - 2;
        // With a screen rectangle 1080 high the limit is 1078. A list of 1500 without a menu
        // height of its own is then shown in a popup 1080 high with a scroll range of 1504. A
        // smaller FMenuHeight stays in force.
        if (FContent.Bottom > screenHeight && (limit < 0 || limit > screenHeight)) limit = screenHeight;
        if (limit >= 0 && limit < FContent.Bottom) {
            popup->resize(FContent.Right + 2, limit + 2);
            popup->SetScrolling(true, FContent.Bottom + 4, limit + 2);
        } else {
            popup->SetScrolling(false, 0, 0);
            popup->resize(FContent.Right + 2, FContent.Bottom + 2);
        }
    }
}

// --- Images -------------------------------------------------------------------

int TECMenuItem::CurrentImage() const {
    TECImageList* list = FOwnerMenu ? FOwnerMenu->ImageList() : nullptr;
    // From here on FOwnerMenu is known to be set, since a list can only have come from it; the
    // tests below use it unchecked.
    if (!list) return -1;
    // The plain image is the fallback, and the first special case that applies and has an image
    // replaces it: disabled, then checked in a bar, then hot, then pressed. An index past the end
    // of the image list gives -1, which callers treat as no image.
    int index = FImage;
    if (!FEnabled && FDisableImage >= 0) {
        index = FDisableImage;
    } else if (FOwnerMenu->IsBar() && FKind == TECItemKind::ikCheckBox && FChecked && FState >= 1 &&
               FPressImage >= 0) {
        index = FPressImage;
    } else if ((FState == isHotMain || FState == isHotArrow) && FOverImage >= 0) {
        index = FOverImage;
    } else if ((FState == isPressedMain || FState == isPressedArrow) && FPressImage >= 0) {
        index = FPressImage;
    }
    return index >= list->Count() ? -1 : index;
}

// --- Painting -------------------------------------------------------------------

bool TECMenuItem::InTool() const { return FParent && FParent->FMenuStyle == TECMenuStyle::msToolbar; }

void TECMenuItem::PaintList(TQVCanvas& canvas, int clientWidth, int clientHeight, int scroll) const {
    canvas.Save();
    canvas.SetAntialias(false);
    // Items keep their content coordinates and the canvas is moved instead; bottom is therefore
    // the last visible row counted in the content, not in the window.
    canvas.TranslateTransform(0, -scroll);
    const int bottom = clientHeight + scroll;
    const bool horizontal = FOrientation == TECItemOrientation::ioHorizontal;
    const TQVGraphic* picture = FPicture.Graphic();
    // The size test also protects the loops below, which step by the picture's width or height and
    // would never end with a step of 0.
    if (picture && picture->Width() > 0 && picture->Height() > 0 && (!FOwnerMenu || FOwnerMenu->ImagingOn())) {
        const QImage image = picture->DrawableImage();
        if (horizontal)
            for (int px = 0; px < clientWidth; px += picture->Width()) canvas.DrawImage(px, 0, image);
        else
            for (int py = 0; py < bottom; py += picture->Height()) canvas.DrawImage(0, py, image);
    } else {
        canvas.SetPen(FColor, 1, TQVPenStyle::Clear);
        // Items paint their own backgrounds, so only the parts of the window they do not cover are
        // filled here: the strip below the content, with the image column carried on downwards,
        // and the one to its right.
        if (bottom > FContent.Bottom) {
            canvas.SetBrush(FPanelColor);
            const int panel = horizontal ? 0 : std::min(FPanelWidth, clientWidth);
            canvas.FillRect(0, FContent.Bottom, panel, bottom);
            canvas.SetBrush(FColor);
            canvas.FillRect(panel, FContent.Bottom, clientWidth, bottom);
        }
        if (clientWidth > FContent.Right) {
            canvas.SetBrush(FColor);
            canvas.FillRect(FContent.Right, 0, clientWidth, std::min(FContent.Bottom, bottom));
        }
    }
    for (const TECMenuItem* child : FChildren) child->PaintItem(canvas, scroll, clientHeight);
    if (FMargin > 0) {
        // The frame comes after the items, so that a highlight reaching the edge does not cover
        // it.
        canvas.SetBrush(clMenuFrame);
        canvas.FillRect(0, 0, FMargin, FContent.Bottom);
        canvas.FillRect(0, 0, FContent.Right, FMargin);
        canvas.FillRect(FContent.Right - 1, 0, FContent.Right, FContent.Bottom);
        canvas.FillRect(0, FContent.Bottom - FMargin, FContent.Right, FContent.Bottom);
    }
    canvas.Restore();
}

namespace {

void Box(TQVCanvas& canvas, int left, int top, int right, int bottom, TQVColor fill) {
    canvas.SetPen(clMenuOutline);
    canvas.SetBrush(fill);
    canvas.Rectangle(left, top, right, bottom);
}

void Triangle(TQVCanvas& canvas, const std::vector<TQVPointF>& points, TQVColor color) {
    canvas.SetPen(color);
    canvas.SetBrush(color);
    canvas.Polygon(points);
}

// A triangle that looks pressed: grey, then black one pixel up and left.
void Arrow(TQVCanvas& canvas, std::vector<TQVPointF> points, bool enabled, bool pressed) {
    if (pressed) {
        Triangle(canvas, points, clGray);
        for (auto& p : points) {
            p.X -= 1;
            p.Y -= 1;
        }
    }
    Triangle(canvas, points, enabled ? clBlack : clGray);
}

// The flip mirrors each point at cy before the shift. With cy 0, (0, -1) becomes (0, 1), which is
// how the up-down item makes its lower arrow from the upper one.
std::vector<TQVPointF> Shifted(std::vector<TQVPointF> points, double dx, double dy, bool flip, double cy) {
    for (auto& p : points) {
        if (flip) p.Y = 2 * cy - p.Y;
        p.X += dx;
        p.Y += dy;
    }
    return points;
}

} // namespace

// Paints from back to front, each numbered step over the ones before, using the rectangles of the
// last Realign. Nothing in the item changes, so it can be repeated at any time.
void TECMenuItem::PaintItem(TQVCanvas& canvas, int scroll, int clientHeight) const {
    if (!FParent || !Shown()) return;
    const TECItemRect r = FItemRect;
    // Items wholly outside the visible part are skipped. The edges are half open: an item whose
    // bottom equals the scroll position has no visible row left.
    if (r.Bottom <= scroll || r.Top >= scroll + clientHeight || r.Right <= r.Left) return;
    const TECMenuItem& parent = *FParent;
    const bool tool = parent.FMenuStyle == TECMenuStyle::msToolbar;
    const bool parentHorizontal = parent.FOrientation == TECItemOrientation::ioHorizontal;
    // The highlight depends on the parent's selection, not on the state alone: an item that is no
    // longer selected loses it even if its state still says hot.
    const bool selected = parent.FSelected == this && FKind != TECItemKind::ikSeparator;
    const int inner = tool ? 3 : FOffset;
    const int arrowX = r.Right - ArrowMargin - inner;
    const int middle = (r.Top + r.Bottom) / 2;
    // The image column: the whole list's in a drop-down list, the item's own in a bar.
    const bool marked = FKind == TECItemKind::ikCheckBox || FImage >= 0;
    const int panel = parentHorizontal ? (!tool && marked ? 24 : 0) : (tool ? 0 : parent.FPanelWidth);
    const auto* bar = FOwnerMenu && FOwnerMenu->IsBar() ? FOwnerMenu : nullptr;

    // 1. Background.
    if (!FTransparent || !(bar == nullptr || bar->ImagingOn())) {
        // A transparent item skips this, so that the list's picture shows through. In a bar whose
        // pictures are turned off there is nothing to show through, and it is filled like any
        // other item.
        canvas.SetPen(parent.FColor, 1, TQVPenStyle::Clear);
        canvas.SetBrush(parent.FColor);
        canvas.FillRect(r.Left, r.Top, r.Right, r.Bottom);
        if (!parentHorizontal && !tool && parent.FPanelWidth > r.Left) {
            canvas.SetBrush(parent.FPanelColor);
            canvas.FillRect(r.Left, r.Top, std::min(parent.FPanelWidth, r.Right), r.Bottom);
        }
    }
    // 2. A raised button frame.
    if (!FFlat) {
        const int left = r.Left + (parentHorizontal ? 0 : panel);
        // The light and dark edges change places while the item is pressed, which makes the raised
        // frame look sunken.
        const bool down = FState == isPressedMain;
        canvas.SetPen(down ? clGray : clWhite);
        canvas.Line(left, r.Top, r.Right - 1, r.Top);
        canvas.Line(left, r.Top, left, r.Bottom - 1);
        canvas.SetPen(down ? clWhite : clGray);
        canvas.Line(left, r.Bottom - 1, r.Right - 1, r.Bottom - 1);
        canvas.Line(r.Right - 1, r.Top, r.Right - 1, r.Bottom);
    }
    // 3. Highlight.
    if (!selected) {
        if (FKind == TECItemKind::ikCheckBox && FChecked && tool && CurrentImage() < 0)
            Box(canvas, r.Left, r.Top, r.Right, r.Bottom, clMenuPressed);
    } else if (FStyle == TECItemStyle::isMenuItem) {
        const TQVColor fill = FState == isPressedMain ? clMenuPressed : clMenuHot;
        const TQVColor arrowFill = FState == isPressedArrow ? clMenuPressed : clMenuHot;
        if (FKind == TECItemKind::ikDropDown) {
            // The main part and the arrow get separate boxes, so that one can look pressed while
            // the other is only hot. With the right edge at 100 and inner 3, the first is given 86
            // as its right side and the second starts at 87.
            Box(canvas, r.Left, r.Top, r.Right - inner - 11, r.Bottom, fill);
            Box(canvas, r.Right - inner - 10, r.Top, r.Right, r.Bottom, arrowFill);
        } else if (FKind == TECItemKind::ikUpDown) {
            if (FImage >= 0 || FControl) Box(canvas, r.Left, r.Top, r.Right - inner - 11, r.Bottom, fill);
            if (FDownPressed)
                Box(canvas, r.Right - inner - 10, middle, r.Right, r.Bottom, arrowFill);
            else
                Box(canvas, r.Right - inner - 10, r.Top, r.Right, middle + 1, arrowFill);
        } else {
            Box(canvas, r.Left, r.Top, r.Right, r.Bottom, fill);
        }
    }
    // 4. Image.
    const int image = CurrentImage();
    TECImageList* list = FOwnerMenu ? FOwnerMenu->ImageList() : nullptr;
    // A blink count other than 0 leaves the image out for that phase; Blink moves the count on.
    if (list && image >= 0 && FBlinkCount == 0) {
        const int iy = (r.Top + r.Bottom - list->Height()) / 2;
        int ix = r.Left + FOffset;
        const int wide = IsDropKind(FKind) ? 28 : 16;
        if (tool && FAlignment == TECAlignment::taRightJustify) ix = r.Right - FOffset - ArrowMargin - 16;
        else if (tool && FAlignment == TECAlignment::taCenter) ix = (r.Right + r.Left - FOffset - wide) / 2;
        // An item with a disabled image of its own has it drawn as if enabled, because that
        // picture already shows the state.
        const bool enabled = FDisableImage >= 0 || FEnabled;
        if (selected && FState == isHotMain && FOverImage < 0) {
            QImage shadow = list->Image(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&shadow);
            // This mode keeps the image's alpha and replaces its colours, which turns it into a
            // grey silhouette. Drawn one pixel down and right, with the image one pixel up and
            // left, it makes the hot image seem to float.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(shadow.rect(), QColor(128, 128, 128));
            painter.end();
            canvas.DrawImage(ix + 1, iy + 1, shadow);
            list->Draw(canvas, ix - 1, iy - 1, image, enabled);
        } else {
            list->Draw(canvas, ix, iy, image, enabled);
        }
    }
    // 5 and 6. Text.
    TQVFont font = FFont;
    if (!FEnabled) font.Color = clSilver;
    canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
    if (FKind == TECItemKind::ikSeparator) {
        canvas.SetPen(clMenuFrame);
        if (tool && parentHorizontal) {
            const int cx = (r.Left + r.Right) / 2;
            canvas.Line(cx, r.Top, cx, r.Bottom);
        } else {
            // A captioned separator draws its line under the caption; "-"
            // only marks the item as a separator and is no caption.
            int sy = middle;
            if (!tool && !FCaption.isEmpty() && FCaption != QLatin1String("-")) sy += FontFigures(font).CellHeight / 2;
            canvas.Line(r.Left + (tool ? 0 : panel) + FOffset, sy, r.Right - FOffset, sy);
        }
    } else if (FKind != TECItemKind::ikSpace && !FControl && (!tool || image < 0) && !(tool && FImage >= 0 && list)) {
        if (!tool && ((selected && FStyle == TECItemStyle::isHotKey) || (FKind == TECItemKind::ikCheckBox && FChecked)))
            font.Underline = true;
        canvas.SetFont(font);
        // Tool bar captions are shown as written, "&" included, and underline no letter.
        const TECAcceleratedText shown = tool ? TECAcceleratedText{FCaption, -1} : SplitAccelerator(FCaption);
        QString text = shown.Text;
        // Keeps the text up to the marked letter and at most 100 characters after it.
        if (shown.Underlined >= 0) text = text.left(shown.Underlined + 101);
        const std::string utf8 = Utf8(text);
        const TFontFigures& figures = FontFigures(font);
        const int height = figures.CellHeight;
        // Centred by the height of the font, not of this text, so neighbouring captions share a
        // baseline: a height of 13 in an item from 0 to 22 starts at 4.
        const int ty = (r.Top + r.Bottom - height) / 2;
        int tx = r.Left + panel + FOffset + FTextOffset;
        // With a shortcut at the right edge the caption stays at the left, whatever alignment is
        // set, so that the two do not meet.
        const bool plainLeft = !tool && !FShortCutText.isEmpty();
        if (!plainLeft && FAlignment == TECAlignment::taRightJustify) {
            tx = r.Right - FOffset - ArrowMargin - FTextOffset - canvas.TextWidth(utf8);
        } else if (!plainLeft && FAlignment == TECAlignment::taCenter) {
            const int width = canvas.TextWidth(utf8);
            tx = tool ? (r.Left + r.Right - width) / 2 : (r.Left + r.Right + panel - width - 2 * FOffset) / 2;
        }
        MenuText(canvas, tx, ty, utf8);
        if (shown.Underlined >= 0) {
            // Under the letter as drawn.
            const int ux = tx + DrawnTextWidth(Utf8(text.left(shown.Underlined)), font);
            const int uw = std::max(1, DrawnTextWidth(Utf8(text.mid(shown.Underlined, 1)), font));
            const int uy = ty + static_cast<int>(figures.Ascent) + 1;
            canvas.SetPen(font.Color);
            canvas.Line(ux, uy, ux + uw - 1, uy);
        }
        if (!tool && !FShortCutText.isEmpty()) {
            TQVFont shortFont = FShortCutFont;
            if (!FEnabled) shortFont.Color = clSilver;
            canvas.SetFont(shortFont);
            const std::string keys = Utf8(FShortCutText);
            int right = r.Right - FOffset;
            // Leaves room for the scroll bar, which would otherwise cover the end of the shortcut.
            if (parent.FListWindow && parent.FListWindow->ScrollBarShown()) right -= 17;
            MenuText(canvas, right - canvas.TextWidth(keys), ty, keys);
        }
    }
    // 7. Arrows and the check mark.
    const bool hotArrow = selected && FState == isHotArrow;
    // The sub-menu arrow points to where the popup opens: beside a drop-down
    // list's item; a bar's popups open below their item and show none.
    if (FKind == TECItemKind::ikButton && HasShownChildren() && FMenuArrow && !parentHorizontal) {
        Arrow(canvas, {{double(arrowX), double(middle)}, {double(arrowX - 4), double(middle - 4)},
                       {double(arrowX - 4), double(middle + 4)}},
              FEnabled, false);
    } else if (FKind == TECItemKind::ikDropDown) {
        const std::vector<TQVPointF> down =
            parentHorizontal ? std::vector<TQVPointF>{{2, -1}, {-2, -1}, {0, 1}}
                             : std::vector<TQVPointF>{{2, -2}, {-6, -2}, {-2, 2}};
        Arrow(canvas, Shifted(down, arrowX, middle, false, 0), FEnabled, hotArrow);
    } else if (FKind == TECItemKind::ikUpDown) {
        const std::vector<TQVPointF> shape = parentHorizontal ? std::vector<TQVPointF>{{2, 1}, {-2, 1}, {0, -1}}
                                                              : std::vector<TQVPointF>{{2, 2}, {-6, 2}, {-2, -2}};
        const int h = r.Bottom - r.Top;
        // The arrows sit at one and three quarters of the height: in an item 24 high, 6 and 18
        // below its top. The half pressed last decides which of them looks pressed.
        Arrow(canvas, Shifted(shape, arrowX, r.Top + h / 4, false, 0), FEnabled, hotArrow && !FDownPressed);
        Arrow(canvas, Shifted(shape, arrowX, r.Top + 3 * h / 4, true, 0), FEnabled, hotArrow && FDownPressed);
    } else if (FKind == TECItemKind::ikCheckBox && FChecked && image < 0 && !tool) {
        const double cx = r.Left + inner + 2, cy = middle;
        Triangle(canvas, {{cx, cy}, {cx, cy + 1}, {cx + 2, cy + 3}, {cx + 7, cy - 2}, {cx + 7, cy - 3}, {cx + 2, cy + 2}},
                 clBlack);
    }
    // 8. The owner's drawing.
    if (OnDrawItem) OnDrawItem(const_cast<TECMenuItem*>(this), canvas, r);
}

// Meant to be called often: it acts at most once per hover interval. The count runs 0, 1, 2 and
// back to 0, and the image is drawn only at 0, so it shows for one step in three. A reset returns
// to 0, but it too waits for the interval to pass.
void TECMenuItem::Blink(bool reset) {
    const double now = MenuNow();
    const double interval = FOwnerMenu ? FOwnerMenu->HoverInterval() : 300;
    if (now - FBlinkTime < interval) return;
    FBlinkTime = now;
    FBlinkCount = reset || FBlinkCount > 1 ? 0 : FBlinkCount + 1;
    InvalidateParentList();
}

// --- Selection and input --------------------------------------------------------

bool TECMenuItem::CanSelect() const {
    return Shown() && FEnabled && FKind != TECItemKind::ikSeparator && FKind != TECItemKind::ikSpace;
}

// A child that cannot be selected or belongs to another list is refused and the old selection
// stays; null always clears it. Besides redrawing the two items, this records the child and the
// time in the hover state shared by all menus.
void TECMenuItem::SetSelected(TECMenuItem* child) {
    if (child && (!child->CanSelect() || child->FParent != this)) return;
    if (FSelected == child) return;
    TECMenuItem* old = FSelected;
    FSelected = child;
    if (old) old->RepaintItem();
    if (child) child->RepaintItem();
    auto& hover = MenuHoverState();
    hover.SelectionTime = MenuNow();
    hover.Pending = child;
    // A list that selects again keeps its popups; one that lost its
    // selection has the open one closed by the timer.
    if (!child) hover.Collapse = this;
    else if (hover.Collapse == this) hover.Collapse = nullptr;
}

// Searches from the given index in one direction without wrapping round. A start of -1 or one past
// the end is allowed and gives null, so callers need not check for the ends.
TECMenuItem* TECMenuItem::Selectable(int from, int step) const {
    for (int i = from; i >= 0 && i < GetCount(); i += step)
        if (FChildren[static_cast<size_t>(i)]->CanSelect()) return FChildren[static_cast<size_t>(i)];
    return nullptr;
}

TECMenuItem* TECMenuItem::ItemAt(int x, int y) const {
    const bool horizontal = FOrientation == TECItemOrientation::ioHorizontal;
    for (TECMenuItem* child : FChildren) {
        if (!child->Shown()) continue;
        const TECItemRect& r = child->FItemRect;
        // Across the list the whole content counts, so the margin beside an item belongs to it.
        // Along the list the edges are half open: a point exactly on a shared edge falls to the
        // later item, never to both.
        if (horizontal ? (x >= r.Left && x < r.Right && y >= FContent.Top && y < FContent.Bottom)
                       : (y >= r.Top && y < r.Bottom && x >= FContent.Left && x < FContent.Right))
            return child;
    }
    return nullptr;
}

bool TECMenuItem::InArrowPart(const TECMenuItem* child, int x) const {
    // With the item's right edge at 120 and FOffset 4, the arrow part starts at 104.
    return child && IsDropKind(child->FKind) && x >= child->FItemRect.Right - (FOffset + 12);
}

void TECMenuItem::ListButtonDown(int x, int y) {
    // Noted even if no item was hit, so a press on an empty spot followed by a release on an item
    // still goes through ListButtonUp.
    FMouseDown = true;
    TECMenuItem* child = ItemAt(x, y);
    if (!child) return;
    FPressOnArrow = InArrowPart(child, x);
    if (child->FKind == TECItemKind::ikUpDown)
        child->FDownPressed = y >= (child->FItemRect.Top + child->FItemRect.Bottom) / 2;
    if (child->CanSelect()) SetSelected(child);
    child->SetState(FPressOnArrow ? isPressedArrow : isPressedMain);
}

// Runs on each pointer movement over the list: it updates the state of the item under the pointer
// and moves the selection along, which in turn restarts the hover time through SetSelected.
void TECMenuItem::ListMouseMove(int x, int y, bool leftDown) {
    TECMenuItem* child = ItemAt(x, y);
    if (child) {
        const bool arrow = InArrowPart(child, x);
        if (child->FKind == TECItemKind::ikUpDown)
            child->FDownPressed = y >= (child->FItemRect.Top + child->FItemRect.Bottom) / 2;
        child->SetState(leftDown ? (arrow ? isPressedArrow : isPressedMain) : (arrow ? isHotArrow : isHotMain));
        // Comparing with the selection tells whether the pointer has just come onto this item, so
        // it has to happen before SetSelected below. An item without a hint shows its caption.
        if (FMenuStyle == TECMenuStyle::msToolbar && child->FShowHint && FListWindow && FSelected != child)
            FListWindow->setToolTip(child->FHint.isEmpty() ? child->FCaption : child->FHint);
    }
    // A separator or a space keeps the selection as it is.
    if (!child || child->CanSelect()) SetSelected(child);
    if (FOwnerMenu) FOwnerMenu->OpenedByTimer = false;
    // For the item of this name every movement restarts the hover time, so its delay counts from
    // the last movement and not from the moment it was selected.
    if (child && child->objectName() == QLatin1String("MITmpSymbols")) MenuHoverState().SelectionTime = MenuNow();
}

void TECMenuItem::ListMouseLeave() {
    // While a popup is open its item stays highlighted, as the pointer is probably on its way
    // there.
    if (!FOpenChild) SetSelected(nullptr);
    // Has to come last: clearing the selection has just named this list as the one to collapse.
    MenuHoverState().Collapse = nullptr;
}

// Does nothing without a press in this list before. A release on the item whose popup is open
// closes that popup in a bar; on any other enabled item it opens the popup, runs the click, or
// both. Handlers can free or rebuild the list, so afterwards it goes on only if the list still
// exists, and looks the item up again.
void TECMenuItem::ListButtonUp(int x, int y) {
    if (!FMouseDown) return;
    FMouseDown = false;
    TECMenuItem* child = ItemAt(x, y);
    const bool onArrow = child && InArrowPart(child, x);
    // The text is kept instead of the pointer, because the click may replace the items; Find then
    // picks the item that now bears it.
    const QString noted = child ? (child->FCaption.isEmpty() ? child->objectName() : child->FCaption) : QString();
    QPointer<TECMenuItem> self(this);
    TECMenuOwner* owner = FOwnerMenu;
    if (owner) {
        const bool bar = owner->IsBar();
        if (bar && !FParent) {
            StopMenuTimer();
            owner->Armed = false;
        }
        if (FOpenChild && FOpenChild == FSelected) {
            if (bar && !FParent) {
                // If the timer opened this popup, the click that follows is taken as the wish to
                // open it: the popup stays and hovering is armed again. Without this, clicking
                // just after the hover delay would close what had only just appeared.
                if (owner->TimerItem && owner->TimerItem == FOpenChild) {
                    owner->Armed = true;
                    owner->TimerItem = nullptr;
                    StartMenuTimer();
                } else {
                    FOpenChild->ClosePopup();
                }
            }
        } else if (child && child->FEnabled) {
            QPointer<TECMenuItem> selected = FSelected;
            // The main part of a split item with a click handler runs that handler without opening
            // the popup; outside a bar it also closes this list.
            const bool mainOfDropper = selected && IsDropKind(selected->FKind) && selected->OnClick && !onArrow;
            if (!mainOfDropper) OpenSelected();
            else if (!bar) ClosePopup();
            // A press on a drop-down's arrow only opens its popup. An up-down item in a bar is
            // clicked by its arrows too, but not in a context menu.
            const bool skipClick = selected && onArrow &&
                                   (selected->FKind == TECItemKind::ikDropDown ||
                                    (!bar && selected->FKind == TECItemKind::ikUpDown));
            if (self && selected && !skipClick) selected->Click();
            if (!self) return;
            // The handler may have taken this list out of its menu.
            if (FOwnerMenu) FOwnerMenu->TimerItem = nullptr;
        }
    }
    if (!self || noted.isEmpty()) return;
    TECMenuItem* again = Find(noted);
    if (!again) return;
    if (!onArrow) {
        again->SetState(isHotMain);
        return;
    }
    QPointer<TECMenuItem> guard(again);
    // The drop-down handler runs only if the arrow part still looks pressed, so a click whose
    // handler has changed the state meanwhile does not set it off.
    if (again->FEnabled && again->FState == isPressedArrow && again->OnDropDownClick) {
        const auto handler = again->OnDropDownClick;  // outlives the item if the handler frees it
        handler(again);
    }
    if (guard) guard->SetState(isHotArrow);
}

void TECMenuItem::KeyDown(int key) {
    const bool horizontal = FOrientation == TECItemOrientation::ioHorizontal;
    const int index = FSelected ? FSelected->GetMenuIndex() : -1;
    auto previous = [&] {
        // With nothing selected, going back starts at the last item and going forward at the
        // first. At either end the search finds nothing and the selection stays put.
        TECMenuItem* to = index < 0 ? Selectable(GetCount() - 1, -1) : Selectable(index - 1, -1);
        if (to) SetSelected(to);
    };
    auto next = [&] {
        TECMenuItem* to = index < 0 ? Selectable(0, 1) : Selectable(index + 1, 1);
        if (to) SetSelected(to);
    };
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The click may free this list, so nothing may be touched after it.
        if (FSelected) FSelected->Click();
        return;
    case Qt::Key_Home:
        if (auto* to = Selectable(0, 1)) SetSelected(to);
        return;
    case Qt::Key_End:
        if (auto* to = Selectable(GetCount() - 1, -1)) SetSelected(to);
        return;
    case Qt::Key_Escape: {
        // Escape in a bar item's popup closes it and leaves the bar's
        // hover: the bar keeps the keyboard, but resting the pointer on
        // its items opens nothing until the next click.
        TECMenuOwner* owner = FOwnerMenu;
        // True for a list directly below the bar's root only; deeper popups just close themselves.
        // It is worked out before ClosePopup changes anything.
        const bool barPopup = owner && owner->IsBar() && FParent && !FParent->FParent;
        ClosePopup();
        if (barPopup) {
            owner->Armed = false;
            StopMenuTimer();
        }
        return;
    }
    default:
        break;
    }
    if (horizontal) {
        // In a horizontal list Left and Right move and Down opens. Up asks to close, which for the
        // bar's own root does nothing.
        if (key == Qt::Key_Left) previous();
        else if (key == Qt::Key_Right) next();
        else if (key == Qt::Key_Down) OpenSelected();
        else if (key == Qt::Key_Up) ClosePopup();
    } else {
        if (key == Qt::Key_Up) previous();
        else if (key == Qt::Key_Down) next();
        else if (key == Qt::Key_Right) {
            // Right enters the selected item's popup if it has one and otherwise closes this list,
            // as Left does.
            if (FSelected && FSelected->HasShownChildren()) OpenSelected();
            else ClosePopup();
        } else if (key == Qt::Key_Left) {
            ClosePopup();
        }
    }
}

void TECMenuItem::Click() {
    // Stops a click from starting again inside itself. The action link sets the same flag while it
    // copies the check, so a click arriving during that is dropped as well.
    if (FClicking) return;
    QPointer<TECMenuItem> self(this);
    TECMenuOwner* owner = FOwnerMenu;
    // A leaf closes the open popups before its handler runs, so a window opened by the handler
    // does not meet a menu still on the screen.
    if (!HasShownChildren()) TreeRoot()->CloseAll();
    QAction* action = Action();
    // The keyboard goes back to where it was before a handler runs; an item
    // that only opens its popup keeps it in the bar.
    if (owner && owner->IsBar() && (action || OnClick)) owner->RestoreFocus();
    // Giving the focus back runs other widgets' focus handlers, and one of them may have deleted
    // this item.
    if (!self) return;
    // The check turns over from what it shows once the keyboard is back: the
    // window that takes the keyboard may show its own state in the bar first
    // (the style bar shows the selected text's), and the click turns that.
    if (FKind == TECItemKind::ikCheckBox) {
        if (action) {
            // An action that is not checkable ignores setChecked. The item itself is not set here:
            // the action's change signal brings the new check back through the link.
            action->setCheckable(true);
            action->setChecked(!action->isChecked());
        } else {
            SetChecked(!FChecked);
        }
    }
    // Handlers run from a copy: one that frees its own item frees the original.
    if (action && OnClick) {
        const auto handler = OnClick;
        handler(this);
    } else if (action) {
        // The check was already turned over above; trigger() would turn a checkable action a
        // second time, so only the signal is sent.
        if (FKind == TECItemKind::ikCheckBox) emit action->triggered(action->isChecked());
        else action->trigger();
    } else if (OnClick) {
        const auto handler = OnClick;
        handler(this);
    } else if (FOwnerMenu && FOwnerMenu->IsBar()) {
        // A bar item with neither handler nor action is there to open its popup, so the click arms
        // hovering for the bar.
        FOwnerMenu->Armed = true;
        StartMenuTimer();
    }
}

// --- Popups --------------------------------------------------------------------------

bool TECMenuItem::OpenSelected() {
    TECMenuItem* child = FSelected;
    if (FOpenChild && FOpenChild == child) return false;
    if (FOpenChild) FOpenChild->ClosePopup();
    if (!child || !(child->FKind == TECItemKind::ikButton || IsDropKind(child->FKind)) || !child->HasShownChildren() ||
        !FListWindow || !FOwnerMenu)
        return false;
    auto* popup = new TECSubMenu(FOwnerMenu->PopupParent(this));
    // The item is set before the size is read, since the placement below depends on the size its
    // list needs.
    popup->SetItem(child);
    const QSize size = popup->size();
    TECMenuListWindow* window = FListWindow;
    QPoint point;
    const int scroll = window->ScrollPosition();
    const QPoint origin = window->mapToGlobal(window->ClientOrigin());
    if (FOrientation == TECItemOrientation::ioHorizontal) {
        point = origin + QPoint(child->FItemRect.Left, child->FItemRect.Bottom - scroll);
    } else {
        const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
        // The popup overlaps its list by FOffset: a list at 100, 150 wide, with FOffset 4 puts it
        // at 246.
        point = QPoint(frame.left() + frame.width() - FOffset, origin.y() + child->FItemRect.Top - scroll);
    }
    // Stay on the screen: a nested popup goes to the left of its list, a
    // bar's popup ends at the screen's right edge.
    const QRect screen = MenuScreenRect(point);
    if (point.x() + size.width() > screen.right() + 1) {
        // Moved to the other side it overlaps by the same amount: a list at 1800 with a popup 200
        // wide and FOffset 4 gives 1604.
        if (FOrientation == TECItemOrientation::ioVertical)
            point.setX(window->mapToGlobal(QPoint(0, 0)).x() + FOffset - size.width());
        else
            point.setX(screen.right() + 1 - size.width());
    }
    if (point.y() + size.height() > screen.bottom() + 1) point.setY(point.y() + FOffset - size.height());
    // The left and top limits come last, so a popup too large for the screen loses its far end and
    // not its beginning.
    point.setX(std::max(point.x(), screen.left()));
    point.setY(std::max(point.y(), screen.top()));
    QPointer<TECMenuItem> self(this);
    // Set before the popup appears, so code that runs while it is being shown already finds this
    // child as the open one. That code may also free this list, hence the guard.
    FOpenChild = child;
    popup->PopupAt(point);
    if (!self) return true;
    MenuHoverState().SelectionTime = MenuNow();
    return true;
}

void TECMenuItem::ClosePopup() {
    auto& hover = MenuHoverState();
    // A root item has no parent list to clean up. In a bar its list is the bar itself and stays;
    // in a context menu the root popup is released after the popups below it.
    if (!FParent) {
        if (!FOwnerMenu || FOwnerMenu->IsBar()) return;
        SetSelected(nullptr);
        hover.Pending = nullptr;
        if (FOpenChild) FOpenChild->ClosePopup();
        FOpenChild = nullptr;
        if (auto* popup = dynamic_cast<TECSubMenu*>(FListWindow.data())) popup->Release();
        return;
    }
    auto* popup = dynamic_cast<TECSubMenu*>(FListWindow.data());
    if (!popup) return;
    SetSelected(nullptr);
    hover.Pending = nullptr;
    // A closed list has nothing left for the timer to close: left waiting,
    // it would close the popup of the next opening of this item.
    if (hover.Collapse == this) hover.Collapse = nullptr;
    // Deeper popups close first, each through its own call, so the chain is taken down from the
    // innermost level outwards.
    if (FOpenChild) FOpenChild->ClosePopup();
    popup->Release();
    FListWindow = nullptr;
    // Without this the parent would take the popup for open and OpenSelected would refuse to open
    // it again.
    if (FParent->FOpenChild == this) FParent->FOpenChild = nullptr;
}

// The timer stops first, so no popup can open while the others are closing. A bar loses its
// selection and its armed state but stays visible; a context menu disappears altogether.
void TECMenuItem::CloseAll() {
    StopMenuTimer();
    if (FOwnerMenu) {
        FOwnerMenu->Armed = false;
        if (FOwnerMenu->IsBar()) SetSelected(nullptr);
    }
    if (FOpenChild) FOpenChild->ClosePopup();
    if (FOwnerMenu && !FOwnerMenu->IsBar()) ClosePopup();
}

// --- Action link ------------------------------------------------------------------------

TECMenuItemLink::TECMenuItemLink(TECMenuItem* client, QAction* action) : QObject(client), FClient(client), FAction(action) {
    // The link is the context of the connection, so deleting it disconnects; as a QObject child of
    // the item it goes at the latest with the item.
    connect(action, &QAction::changed, this, [this] { Changed(); });
}

// With checkDefaults set, only properties that still look untouched are filled from the action,
// such as an empty caption or one equal to the object name. Without it everything is overwritten.
void TECMenuItemLink::ActionChange(bool checkDefaults) {
    if (!FAction) return;
    TECMenuItem& item = *FClient;
    if (!checkDefaults || item.FCaption.isEmpty() || item.FCaption == item.objectName()) item.SetCaption(FAction->text());
    if (!checkDefaults || !item.FChecked) {
        // The flag makes Click return at once, so taking over the check cannot be turned into a
        // click.
        item.FClicking = true;
        item.SetChecked(FAction->isChecked());
        item.FClicking = false;
    }
    if (!checkDefaults || item.FEnabled) item.SetEnabled(FAction->isEnabled());
    if (!checkDefaults || item.FHint.isEmpty()) item.SetHint(FAction->toolTip());
    if (!checkDefaults || item.FVisible) item.SetVisible(FAction->isVisible());
    // The action's values are remembered as they are now; Changed compares the item with them to
    // see which properties still follow.
    FText = FAction->text();
    FHint = FAction->toolTip();
    FChecked = FAction->isChecked();
    FEnabled = FAction->isEnabled();
    FVisible = FAction->isVisible();
}

// If the action said "Open" and the item's caption was since translated, the two differ, and later
// texts of the action leave the caption alone. A property that still equals the remembered value
// takes over the new one.
void TECMenuItemLink::Changed() {
    if (!FAction) return;
    TECMenuItem& item = *FClient;
    // A property follows the action while it still holds the action's value.
    if (item.FCaption == FText) item.SetCaption(FAction->text());
    if (item.FChecked == FChecked) {
        item.FClicking = true;
        item.SetChecked(FAction->isChecked());
        item.FClicking = false;
    }
    if (item.FEnabled == FEnabled) item.SetEnabled(FAction->isEnabled());
    if (item.FHint == FHint) item.SetHint(FAction->toolTip());
    if (item.FVisible == FVisible) item.SetVisible(FAction->isVisible());
    // Refreshed only after all comparisons, which need the old values, and also for properties
    // that no longer follow: one that comes to match the action again will follow it again.
    FText = FAction->text();
    FHint = FAction->toolTip();
    FChecked = FAction->isChecked();
    FEnabled = FAction->isEnabled();
    FVisible = FAction->isVisible();
}

} // namespace qv
