/*
 * Draws a window's caption, border and buttons from pictures in place of the system's frame, and
 * handles the mouse on them. The designer filters the form's events: painting runs through
 * PaintForm, PaintPart and PaintFrame, the mouse through AreaAt to a button or to a system move or
 * resize. Caption, border and buttons report changes through callbacks, and FrameChanged then
 * brings window flags, margins and screen into line with the settings. Painting and hit tests both
 * take the window state from FrameState and button places from ButtonPlace, so what is seen and
 * what is clicked agree.
 */
#include "controls/skin/formdesigner.h"

#include "controls/skin/bitmappicture.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/textroutines.h"

#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QWindow>

#include <algorithm>

namespace qv {

// --- caption ----------------------------------------------------------------------------

TECFormCaption::TECFormCaption() {
    FFont.Name = "Times new roman";
    FFont.Bold = true;
    FFont.Color = clWhite; // the caption text colour
}

void TECFormCaption::Changed() {
    if (OnChange) OnChange();
}

// The return leaves the setter itself, so an equal value reports nothing and causes no repaint.
// The macro therefore has to be the whole body of a setter.
#define QV_SET(field, value) \
    if ((field) == (value)) return; \
    (field) = (value); \
    Changed();

void TECFormCaption::SetHeight(int value) { QV_SET(FHeight, value) }
void TECFormCaption::SetTextLeft(int value) { QV_SET(FTextLeft, value) }
void TECFormCaption::SetTextRight(int value) { QV_SET(FTextRight, value) }
void TECFormCaption::SetIconVisible(bool value) { QV_SET(FIconVisible, value) }
void TECFormCaption::SetIconLeft(int value) { QV_SET(FIconLeft, value) }
void TECFormCaption::SetIconTop(int value) { QV_SET(FIconTop, value) }
void TECFormCaption::SetColor(TQVColor value) { QV_SET(FColor, value) }
void TECFormCaption::SetFont(const TQVFont& value) { QV_SET(FFont, value) }

// Pictures are not compared, so setting the same one again reports a change as well.
void TECFormCaption::SetPicture(TPicture which, const TQVPicture& value) {
    FPictures[which] = value;
    Changed();
}

// Copies the fields directly and reports once at the end; going through the setters would report
// up to once per field. OnChange is not copied, as it ties this caption to its own designer.
void TECFormCaption::Assign(const TECFormCaption& source) {
    if (&source == this) return;
    FPictures = source.FPictures;
    FColor = source.FColor;
    FHeight = source.FHeight;
    FTextLeft = source.FTextLeft;
    FTextRight = source.FTextRight;
    FIconLeft = source.FIconLeft;
    FIconTop = source.FIconTop;
    FIconVisible = source.FIconVisible;
    FFont = source.FFont;
    Changed();
}

// --- border -----------------------------------------------------------------------------

TECFormBorder::TECFormBorder() = default;

void TECFormBorder::Changed() {
    if (OnChange) OnChange();
}

void TECFormBorder::SetSimple(bool value) { QV_SET(FSimple, value) }
void TECFormBorder::SetPen(const TQVPen& value) { QV_SET(FPen, value) }

#undef QV_SET

void TECFormBorder::SetPicture(TPicture which, const TQVPicture& value) {
    FPictures[which] = value;
    Changed();
}

// The margins come from the side pictures of the active window. A wider corner or inactive picture
// does not widen the border, so the client area keeps its size when the window loses the focus.
int TECFormBorder::LeftWidth() const { return PictureWidth(FPictures[bpLeft]); }
int TECFormBorder::RightWidth() const { return PictureWidth(FPictures[bpRight]); }
int TECFormBorder::BottomHeight() const { return PictureHeight(FPictures[bpBottom]); }

void TECFormBorder::Assign(const TECFormBorder& source) {
    if (&source == this) return;
    FPictures = source.FPictures;
    FSimple = source.FSimple;
    FPen = source.FPen;
    Changed();
}

// --- buttons ----------------------------------------------------------------------------

TECFormButton::TECFormButton(TECFormButtons* collection)
    : FCollection(collection), FOnChange(collection ? collection->FOnChange : nullptr) {}

// The last report is made while the members still exist, since the handler asks the button for its
// place.
TECFormButton::~TECFormButton() {
    Changed(false);
}

// wholeFrame asks for new margins and a full repaint; without it the designer repaints the
// button's own rectangle.
void TECFormButton::Changed(bool wholeFrame) {
    if (FOnChange) FOnChange(this, wholeFrame);
}

#define QV_SET_BUTTON(field, value, whole) \
    if ((field) == (value)) return; \
    (field) = (value); \
    Changed(whole);

void TECFormButton::SetLeft(int value) { QV_SET_BUTTON(FLeft, value, true) }
void TECFormButton::SetTop(int value) { QV_SET_BUTTON(FTop, value, true) }
void TECFormButton::SetWidth(int value) { QV_SET_BUTTON(FWidth, value, true) }
void TECFormButton::SetHeight(int value) { QV_SET_BUTTON(FHeight, value, true) }
void TECFormButton::SetRightAlign(bool value) { QV_SET_BUTTON(FRightAlign, value, true) }
void TECFormButton::SetBottomAlign(bool value) { QV_SET_BUTTON(FBottomAlign, value, true) }
void TECFormButton::SetStyle(TECButtonStyle value) { QV_SET_BUTTON(FStyle, value, true) }
void TECFormButton::SetTransparent(bool value) { QV_SET_BUTTON(FTransparent, value, false) }
void TECFormButton::SetVisible(bool value) { QV_SET_BUTTON(FVisible, value, false) }
// Hovering and pressing come through here, so a small repaint matters: the button's rectangle is
// enough, as its place does not depend on the state.
void TECFormButton::SetState(int value) { QV_SET_BUTTON(FState, value, false) }

#undef QV_SET_BUTTON

void TECFormButton::SetPicture(const TQVPicture& value) {
    FPicture = value;
    Changed(false);
}

// Does more than answer: it first resets the effective position to the button's own, and a custom
// button's OnShow may then change both position and visibility. ButtonPlace reads the effective
// position right after this call. A standard button is hidden in the state it leads to, so
// Maximize is gone while the window is maximized.
bool TECFormButton::IsShown(int windowState) {
    FEffectiveLeft = FLeft;
    FEffectiveTop = FTop;
    switch (FStyle) {
    case TECButtonStyle::bsNormal: return FVisible && windowState != wsNormal;
    case TECButtonStyle::bsMinimized: return FVisible && windowState != wsMinimized;
    case TECButtonStyle::bsMaximized: return FVisible && windowState != wsMaximized;
    case TECButtonStyle::bsClose: return FVisible;
    case TECButtonStyle::bsCustom: {
        bool visible = FVisible;
        if (OnShow) OnShow(*this, visible, FEffectiveLeft, FEffectiveTop);
        return visible;
    }
    }
    return false;
}

// Nothing is touched after the command or the handler, because either may lead to the button or
// the designer being deleted.
void TECFormButton::Click() {
    TECFormDesigner* designer = FCollection ? FCollection->Designer() : nullptr;
    switch (FStyle) {
    case TECButtonStyle::bsNormal:
        if (designer) designer->Restore();
        break;
    case TECButtonStyle::bsMinimized:
        if (designer) designer->Minimize();
        break;
    case TECButtonStyle::bsMaximized:
        if (designer) designer->Maximize();
        break;
    case TECButtonStyle::bsClose:
        if (designer && designer->Form()) designer->Form()->close();
        break;
    case TECButtonStyle::bsCustom:
        if (OnClick) OnClick(*this);
        break;
    }
}

void TECFormButton::Assign(const TECFormButton& source) {
    if (&source == this) return;
    FLeft = source.FLeft;
    FTop = source.FTop;
    FWidth = source.FWidth;
    FHeight = source.FHeight;
    FStyle = source.FStyle;
    FRightAlign = source.FRightAlign;
    FBottomAlign = source.FBottomAlign;
    FVisible = source.FVisible;
    FPicture = source.FPicture;
    Changed(true);
}

// The buttons are destroyed after this body and would report from their destructors. Clearing the
// handlers first keeps those reports from reaching the designer.
TECFormButtons::~TECFormButtons() {
    FOnChange = nullptr;
    for (auto& item : FItems) item->FOnChange = nullptr;
}

// The list holds pointers, so the returned reference stays valid when later buttons make the list
// grow. The constructor has already copied the handler, which is why the new button can report
// here.
TECFormButton& TECFormButtons::Add() {
    FItems.push_back(std::make_unique<TECFormButton>(this));
    FItems.back()->Changed(true);
    return *FItems.back();
}

void TECFormButtons::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    // The order matters: the button leaves the list first, so a repaint no longer finds it; the
    // designer then drops its hot and pressed pointers; after that the button is destroyed. An
    // index out of range is ignored above.
    std::unique_ptr<TECFormButton> item = std::move(FItems[static_cast<size_t>(index)]);
    FItems.erase(FItems.begin() + index);
    if (FDesigner) FDesigner->ForgetButton(item.get());
    item.reset(); // tells of itself on the way out
    // A null button stands for a change of the list itself and makes ButtonChanged take the whole
    // frame.
    if (FOnChange) FOnChange(nullptr, true);
}

void TECFormButtons::Clear() {
    while (!FItems.empty()) Delete(Count() - 1);
}

// The old buttons are destroyed, not reused, so references to them end here. The check for the
// same object comes first, as Clear would otherwise empty the source.
void TECFormButtons::Assign(const TECFormButtons& source) {
    if (&source == this) return;
    Clear();
    for (const auto& item : source.FItems) Add().Assign(*item);
}

// Each button holds its own copy of the handler, so the new one is handed to those already in the
// list; Add serves later ones. An empty handler silences them all.
void TECFormButtons::SetOnChange(std::function<void(TECFormButton*, bool)> handler) {
    FOnChange = std::move(handler);
    for (auto& item : FItems) item->FOnChange = FOnChange;
}

// --- designer ---------------------------------------------------------------------------

namespace {

// The owner as a form, checked before anything is made.
QObject* CheckedOwner(QObject* owner) {
    // Runs while the QObject base is being initialized, so a throw here leaves no child on the
    // form and no event filter installed.
    if (!owner) throw DException("Component must be have class");
    auto* form = qobject_cast<QWidget*>(owner);
    if (!form) throw DException("Owner must be a TForm class");
    int designers = 0;
    for (QObject* child : form->children())
        if (dynamic_cast<TECFormDesigner*>(child)) ++designers;
    if (designers >= 2) throw DException("May be only one TECFormDisigner component on the Form");
    return owner;
}

int StateOf(const QWidget& form) {
    const Qt::WindowStates states = form.windowState();
    // Qt can report minimized and maximized together, for a window minimized while it was
    // maximized, so minimized is tested first. Full screen counts as maximized.
    if (states & Qt::WindowMinimized) return wsMinimized;
    if (states & (Qt::WindowMaximized | Qt::WindowFullScreen)) return wsMaximized;
    return wsNormal;
}

TQVColor ColorOf(const QColor& color) {
    return RGBColor(color.red(), color.green(), color.blue());
}

void Draw(TQVCanvas& canvas, int x, int y, const QImage& image) {
    if (!image.isNull()) canvas.DrawImage(x, y, image);
}

} // namespace

TECFormDesigner::TECFormDesigner(QObject* owner)
    : QObject(CheckedOwner(owner)), FForm(qobject_cast<QWidget*>(owner)),
      FButtons(std::make_unique<TECFormButtons>(this)) {
    // The callbacks capture this, which the destructor undoes before anything else. They are set
    // before the event filter, so the designer is wired up when the first event arrives.
    FBorder.OnChange = [this] { SettingsChanged(); };
    FCaption.OnChange = [this] { SettingsChanged(); };
    FButtons->SetOnChange([this](TECFormButton* button, bool wholeFrame) { ButtonChanged(button, wholeFrame); });
    FForm->installEventFilter(this);
    UpdateRegion();
}

TECFormDesigner::~TECFormDesigner() {
    FButtons->SetOnChange(nullptr);
    FBorder.OnChange = nullptr;
    FCaption.OnChange = nullptr;
    if (FForm) {
        FForm->removeEventFilter(this);
        // The form's own frame comes back, unless the form is going away
        // (it then deletes its children and no longer lists this one).
        if (FFrameOn && FForm->children().contains(this)) ApplyFrame(false);
    }
}

void TECFormDesigner::SetActive(bool value) {
    if (value == FActive) return;
    FActive = value;
    // Inside Assign the value is merely stored; Assign calls FrameChanged once when the whole look
    // is in place.
    if (FAssigning) return;
    FrameChanged();
    UpdateRegion();
    if (FForm) FForm->update();
}

void TECFormDesigner::SetFullScreen(bool value) {
    if (value == FFullScreen) return;
    FFullScreen = value;
    FrameChanged();
}

void TECFormDesigner::SetWidthEllipse(int value) {
    if (value == FWidthEllipse) return;
    FWidthEllipse = value;
    UpdateRegion();
}

void TECFormDesigner::SetHeightEllipse(int value) {
    if (value == FHeightEllipse) return;
    FHeightEllipse = value;
    UpdateRegion();
}

void TECFormDesigner::SetWallPaper(const TQVPicture& value) {
    FWallPaper = value;
    if (FForm) FForm->update();
}

// The flag holds back FrameChanged while the parts are copied one by one, so the form does not
// pass through half-copied looks, and a window's flags change at most once. After a failure the
// flag is cleared and the frame is fitted to what was copied so far before the exception goes on.
void TECFormDesigner::Assign(const TECFormDesigner& source) {
    if (&source == this) return;
    FAssigning = true;
    try {
        FBorder.Assign(source.FBorder);
        FCaption.Assign(source.FCaption);
        FButtons->Assign(*source.FButtons);
        FWallPaper = source.FWallPaper;
        SetActive(source.FActive);
        SetWidthEllipse(source.FWidthEllipse);
        SetHeightEllipse(source.FHeightEllipse);
    } catch (...) {
        FAssigning = false;
        FrameChanged();
        throw;
    }
    FAssigning = false;
    FrameChanged();
    UpdateRegion();
}

// A form placed inside another widget is no window and gets no frame, even while the designer is
// active.
bool TECFormDesigner::Skinned() const {
    return FActive && FForm && FForm->isWindow();
}

int TECFormDesigner::FrameState() const {
    // While RunCommand is at work the state it asked for counts, since events sent during the
    // change may come before the form reports its new state. -1 means that no command is running.
    if (FCommand >= 0) return FCommand;
    return FForm ? StateOf(*FForm) : wsNormal;
}

QMargins TECFormDesigner::ClientMargins() const {
    // In full-screen mode PaintFrame draws nothing, so the client area takes the whole window.
    if (FFullScreen) return QMargins();
    const int caption = FCaption.Height();
    if (FBorder.Simple()) {
        // The pen width is cut to a whole number. Right and bottom get one pixel more, to go with
        // the outline that PaintFrame ends at W - 1 and H - 1. With a pen of 1 and a caption of 24
        // the margins are 1 left, 24 top, 2 right and 2 bottom.
        const int pen = static_cast<int>(FBorder.Pen().Width);
        return QMargins(pen, caption, pen + 1, pen + 1);
    }
    return QMargins(FBorder.LeftWidth(), caption, FBorder.RightWidth(), FBorder.BottomHeight());
}

// --- frame on and off ---------------------------------------------------------------------

void TECFormDesigner::ApplyFrame(bool on) {
    if (!FForm || on == FFrameOn) return;
    // Makes HandleEvent pass over a ParentChange that arrives while the flags are being set, which
    // would otherwise lead back into FrameChanged.
    FChangingFrame = true;
    QWidget& form = *FForm;
    // Setting window flags hides a visible window, so its visibility is noted here and restored at
    // the end.
    const bool visible = form.isVisible();
    if (on) {
        // Flags, margins and tracking are saved before the first change, as switching the frame
        // off puts back these values.
        FSavedFlags = form.windowFlags();
        FSavedMargins = form.contentsMargins();
        FSavedTracking = form.hasMouseTracking();
        // No caption buttons of the system's: the border icons are empty.
        // The form's other hints stay (a stay-on-top form stays on top).
        constexpr Qt::WindowFlags captionHints = Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                  Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
                                                  Qt::WindowContextHelpButtonHint | Qt::CustomizeWindowHint;
        form.setWindowFlags((FSavedFlags & ~captionHints) | Qt::FramelessWindowHint);
        // Without tracking Qt sends moves while a mouse button is down and not otherwise, so
        // neither hot buttons nor resize cursors would work.
        form.setMouseTracking(true);
    } else {
        // The hints come back; the kind stays what it is now: a form put
        // into another widget since is a part of it, not a window again.
        form.setWindowFlags((FSavedFlags & ~Qt::WindowType_Mask) | (form.windowFlags() & Qt::WindowType_Mask));
        form.setContentsMargins(FSavedMargins);
        form.setMouseTracking(FSavedTracking);
        form.clearMask();
    }
    // Must be set before show(): the Show event calls FrameChanged, which compares this flag with
    // Skinned and would apply the frame a second time.
    FFrameOn = on;
    if (visible && !form.isVisible()) form.show();
    FChangingFrame = false;
}

void TECFormDesigner::FrameChanged() {
    // The meeting point of the changes. It switches the frame when Skinned and the frame disagree,
    // and then sets the margins, which depend on caption height, border pictures and full-screen
    // mode. Calling it again without a change does no harm beyond a repaint.
    if (FAssigning || !FForm) return;
    const bool skinned = Skinned();
    if (skinned != FFrameOn) ApplyFrame(skinned);
    if (FFrameOn) FForm->setContentsMargins(ClientMargins());
    FForm->update();
}

void TECFormDesigner::SettingsChanged() {
    // An inactive designer ignores the report; SetActive fits the frame to the current settings
    // later.
    if (!FForm || !FActive || FAssigning) return;
    FrameChanged();
}

void TECFormDesigner::ButtonChanged(TECFormButton* button, bool wholeFrame) {
    if (!FForm || !FActive || FAssigning) return;
    // A null button, as Delete sends it, has no rectangle and falls through to the whole frame.
    if (!wholeFrame && button) {
        if (Skinned()) FForm->update(ButtonRect(*button));
        return;
    }
    FrameChanged();
}

void TECFormDesigner::UpdateRegion() {
    if (!Skinned()) return;
    // A region from the handler takes the place of the rounded corners; an empty one means an
    // unmasked, rectangular window.
    if (OnCreateRgn) {
        const QRegion region = OnCreateRgn(*this);
        if (region.isEmpty())
            FForm->clearMask();
        else
            FForm->setMask(region);
        return;
    }
    if (FWidthEllipse == 0 || FHeightEllipse == 0) return;
    QPainterPath path;
    // The ellipse sizes are whole widths and heights, as in RoundRect, while Qt wants radii: 20
    // becomes 10.
    path.addRoundedRect(QRectF(0, 0, FForm->width(), FForm->height()), FWidthEllipse / 2.0, FHeightEllipse / 2.0);
    FForm->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// --- painting ---------------------------------------------------------------------------

int TECFormDesigner::ButtonFrame(const TECFormButton& button, bool active, int windowState) const {
    // The picture holds the frames side by side: 0 normal, 1 hot, 2 pressed, 3 inactive. A frame
    // exists when its left edge lies inside the strip. With a button width of 20 and a strip of
    // 60, frame 2 starts at 40 and exists, frame 3 would start at 60 and is replaced by frame 0.
    const int strip = PictureWidth(button.Picture());
    auto exists = [&](int frame) { return button.Width() > 0 && frame * button.Width() < strip; };
    auto pick = [&](int frame) { return exists(frame) ? frame : 0; };
    switch (button.State()) {
    case 1: return active ? pick(1) : pick(3);
    case 2: return pick(2);
    // A button at rest in an inactive window takes frame 3, but a minimized one keeps its normal
    // look, as the caption does.
    default: return active || windowState == wsMinimized ? 0 : pick(3);
    }
}

bool TECFormDesigner::ButtonPlace(TECFormButton& button, int windowState, QPoint& place) {
    if (!button.IsShown(windowState)) return false;
    int offset = button.EffectiveLeft();
    // A minimized window moves its restore button by 16 pixels. For a right-aligned button the
    // smaller offset means further right: width 400, offset 40 and button width 20 give x = 340,
    // and 356 when minimized.
    if (button.Style() == TECButtonStyle::bsNormal && windowState == wsMinimized) offset -= 16;
    const int width = FForm ? FForm->width() : 0;
    const int x = button.RightAlign() ? width - offset - button.Width() : offset;
    // A bottom-aligned button stands on the caption's lower edge and its top is ignored: caption
    // 24 and button height 20 give y = 4.
    const int y = button.BottomAlign() ? FCaption.Height() - button.Height() : button.EffectiveTop();
    place = QPoint(x, y);
    return true;
}

QRect TECFormDesigner::ButtonRect(TECFormButton& button) {
    QPoint place;
    if (!ButtonPlace(button, FrameState(), place)) return QRect();
    return QRect(place.x(), place.y(), button.Width(), button.Height());
}

TECFormButton* TECFormDesigner::ButtonAt(const QPoint& point) {
    const int state = FrameState();
    for (int i = 0; i < FButtons->Count(); ++i) {
        TECFormButton& button = FButtons->Items(i);
        QPoint place;
        // PaintFrame skips buttons with the same test, so a button that is not drawn at or left of
        // the window's edge cannot be hit either.
        if (!ButtonPlace(button, state, place) || place.x() <= 0) continue;
        if (QRect(place.x(), place.y(), button.Width(), button.Height()).contains(point)) return &button;
    }
    return nullptr;
}

TECFrameArea TECFormDesigner::AreaAt(const QPoint& point) {
    if (!FForm || !Skinned() || FFullScreen) return TECFrameArea::faClient;
    const QMargins m = ClientMargins();
    const int w = FForm->width(), h = FForm->height();
    // The caption is tested first and takes the full width, upper corners included, so there is no
    // resizing from the top.
    if (point.y() < m.top()) return ButtonAt(point) ? TECFrameArea::faButton : TECFrameArea::faCaption;
    const bool left = point.x() < m.left(), right = point.x() >= w - m.right();
    if (point.y() >= h - m.bottom()) {
        // The corners reach at least 8 pixels along the bottom, so they can be caught with a thin
        // border: with a left margin of 4, a point at x = 6 still counts as the corner.
        if (left || point.x() < 8) return TECFrameArea::faBottomLeft;
        if (right || point.x() >= w - 8) return TECFrameArea::faBottomRight;
        return TECFrameArea::faBottom;
    }
    if (left) return TECFrameArea::faLeft;
    if (right) return TECFrameArea::faRight;
    return TECFrameArea::faClient;
}

void TECFormDesigner::PaintFrame(TQVCanvas& canvas, bool active) {
    // The layers are drawn from back to front: background, border, caption pictures, icon, text,
    // buttons. A later layer covers what an earlier one left beneath it, so the order must stay.
    if (FFullScreen || !FForm) return;
    const int W = FForm->width(), H = FForm->height();
    const int state = FrameState();
    const bool minimized = state == wsMinimized;
    const int captionHeight = FCaption.Height();
    // 1. The caption's background.
    if (FCaption.Color() != clBtnFace && captionHeight > 0) {
        // A caption in clBtnFace gets no fill of its own, and the window colour that PaintPart
        // laid down shows through.
        canvas.SetBrush(FCaption.Color());
        canvas.FillRect(0, 0, W, captionHeight);
    }
    // 2. The border.
    if (!minimized) {
        if (FBorder.Simple()) {
            canvas.SetPen(FBorder.Pen());
            // The clear brush leaves the inside unpainted; a filled rectangle would cover the
            // client area and the wallpaper drawn before.
            canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
            canvas.RoundRect(0, 0, W - 1, H - 1, FWidthEllipse, FHeightEllipse);
        } else {
            // An inactive window takes each inactive picture it has.
            auto part = [&](TECFormBorder::TPicture activePart, TECFormBorder::TPicture inactivePart) {
                // Decided picture by picture: where the inactive one is missing the active one is
                // used, so a skin may supply some of them.
                if (!active && HasGraphic(FBorder.Picture(inactivePart)))
                    return PictureImage(FBorder.Picture(inactivePart), false);
                return PictureImage(FBorder.Picture(activePart), false);
            };
            auto side = [&](int x, const QImage& corner, const QImage& piece) {
                // The corner goes right below the caption and the side piece repeats down to the
                // window's end. With a caption of 24, a corner of 30 and a piece of 50 in a window
                // of height 200, pieces start at 54, 104 and 154. What runs into the bottom strip
                // is painted over next.
                int y = captionHeight;
                if (!corner.isNull()) {
                    canvas.DrawImage(x, y, corner);
                    y += corner.height();
                }
                if (!piece.isNull())
                    for (; y < H; y += piece.height()) canvas.DrawImage(x, y, piece);
            };
            if (FBorder.LeftWidth() > 0)
                side(0, part(TECFormBorder::bpLeftTop, TECFormBorder::bpDeLeftTop),
                     part(TECFormBorder::bpLeft, TECFormBorder::bpDeLeft));
            if (FBorder.RightWidth() > 0)
                side(W - FBorder.RightWidth(), part(TECFormBorder::bpRightTop, TECFormBorder::bpDeRightTop),
                     part(TECFormBorder::bpRight, TECFormBorder::bpDeRight));
            if (FBorder.BottomHeight() > 0) {
                const int y = H - FBorder.BottomHeight();
                const QImage leftCorner = part(TECFormBorder::bpLeftBottom, TECFormBorder::bpDeLeftBottom);
                const QImage rightCorner = part(TECFormBorder::bpRightBottom, TECFormBorder::bpDeRightBottom);
                const QImage piece = part(TECFormBorder::bpBottom, TECFormBorder::bpDeBottom);
                int x = 0;
                if (!leftCorner.isNull()) {
                    canvas.DrawImage(0, y, leftCorner);
                    x = leftCorner.width();
                }
                // The bottom piece repeats up to the right corner. Its last copy may run past this
                // point, so the corner is drawn after it.
                const int end = W - (rightCorner.isNull() ? 0 : rightCorner.width());
                if (!piece.isNull())
                    for (; x < end; x += piece.width()) canvas.DrawImage(x, y, piece);
                Draw(canvas, end, y, rightCorner);
            }
        }
    }
    // Without a caption height there is no room for pictures, icon, text or buttons, and the
    // painting ends here.
    if (captionHeight <= 0) return;
    // 3. The caption's pictures.
    auto choose = [&](TECFormCaption::TPicture activePart, TECFormCaption::TPicture inactivePart) {
        // A minimized window keeps the active pictures, whether it has the focus or not.
        if (!active && !minimized && HasGraphic(FCaption.Picture(inactivePart)))
            return PictureImage(FCaption.Picture(inactivePart), false);
        return PictureImage(FCaption.Picture(activePart), false);
    };
    // These two mark the room between the left and right pictures. The centre picture repeats in
    // it, and the title takes its automatic limits from it.
    int stripLeft = 0, stripRight = W;
    const QImage left = choose(TECFormCaption::cpActiveLeft, TECFormCaption::cpDeactiveLeft);
    if (!left.isNull()) {
        canvas.DrawImage(0, 0, left);
        stripLeft += left.width();
    }
    QImage right;
    if (minimized && HasGraphic(FCaption.ActiveMinRightPicture()))
        right = PictureImage(FCaption.ActiveMinRightPicture(), false);
    else if (!active && !minimized && HasGraphic(FCaption.DeactiveRightPicture()))
        right = PictureImage(FCaption.DeactiveRightPicture(), false);
    else
        right = PictureImage(FCaption.ActiveRightPicture(), false);
    if (!right.isNull()) stripRight -= right.width();
    const QImage centre = choose(TECFormCaption::cpActiveCenter, TECFormCaption::cpDeactiveCenter);
    if (!centre.isNull())
        for (int x = stripLeft; x < stripRight; x += centre.width()) canvas.DrawImage(x, 0, centre);
    // Drawn after the centre, whose last copy may reach beyond stripRight.
    Draw(canvas, stripRight, 0, right);
    // 4. The icon.
    int textStart = stripLeft;
    if (FCaption.IconVisible()) {
        const QIcon icon = FForm->windowIcon();
        if (HasGraphic(FCaption.Icon())) {
            const int side = captionHeight - 8;
            if (!icon.isNull() && side > 0)
                canvas.DrawImage(FCaption.IconLeft(), FCaption.IconTop(), icon.pixmap(side, side).toImage());
            textStart = std::max(textStart, FCaption.IconLeft() + PictureWidth(FCaption.Icon()));
        } else if (!icon.isNull()) {
            canvas.DrawImage(FCaption.IconLeft(), FCaption.IconTop(), icon.pixmap(16, 16).toImage());
            // Moves the text clear of the icon unless the left picture already did. With a caption
            // of 24 and an icon at 4 the test is against 20: a start of 0 becomes 16 + 2 * 4 = 24,
            // a start of 30 stays.
            if (textStart < captionHeight - 8 + FCaption.IconLeft())
                textStart = captionHeight - 8 + 2 * FCaption.IconLeft();
        }
    }
    // 5. The text, shortened with ".." to its room.
    const std::string title = FForm->windowTitle().toStdString();
    if (!title.empty()) {
        canvas.SetFont(FCaption.Font());
        // A negative TextLeft or TextRight stands for automatic. TextRight counts from the right
        // edge: 90 in a window of 400 ends the text at 310.
        const int start = FCaption.TextLeft() >= 0 ? FCaption.TextLeft() : textStart;
        const int limit = FCaption.TextRight() >= 0 ? W - FCaption.TextRight() : stripRight;
        const std::string shown = FitTextToWidth(canvas, title, limit - start);
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        canvas.TextOut(start, (captionHeight - canvas.TextHeight(shown)) / 2, shown);
    }
    // 6. The buttons, in order.
    for (int i = 0; i < FButtons->Count(); ++i) {
        TECFormButton& button = FButtons->Items(i);
        QPoint place;
        if (!ButtonPlace(button, state, place) || place.x() <= 0) continue;
        const QImage strip = PictureImage(button.Picture(), button.Transparent());
        if (strip.isNull() || button.Width() <= 0) continue;
        const int frame = ButtonFrame(button, active, state);
        // Cuts one frame out of the strip: frame 2 of a button 20 wide starts at x = 40.
        canvas.DrawImage(place.x(), place.y(), strip.copy(frame * button.Width(), 0, button.Width(), button.Height()));
    }
}

bool TECFormDesigner::HasWallPaper() const {
    // A picture without width or height is no wallpaper.
    return PictureWidth(FWallPaper) > 0 && PictureHeight(FWallPaper) > 0;
}

void TECFormDesigner::PaintPart(TQVCanvas& canvas, const QRect& part, bool active) {
    if (!FForm) return;
    const int w = FForm->width(), h = FForm->height();
    // Shifts the origin so that the code below can go on in window coordinates: for a part at (4,
    // 196) that point lands on (0, 0) of the canvas.
    canvas.SetViewportOrigin(-part.left(), -part.top());
    canvas.SetBrush(ColorOf(FForm->palette().color(QPalette::Window)));
    // right() and bottom() of a QRect name the last pixel inside, while FillRect gets the edge
    // behind it, hence the + 1.
    canvas.FillRect(part.left(), part.top(), part.right() + 1, part.bottom() + 1);
    const QRect client = QRect(0, 0, w, h).marginsRemoved(ClientMargins());
    if (HasWallPaper() && client.intersects(part)) {
        // Rows and columns from the client's corner, as far as this part reaches.
        const QImage wallpaper = PictureImage(FWallPaper, false);
        const QRect area = client.intersected(part);
        canvas.Save();
        // Keeps the wallpaper's tiles, which are drawn whole, inside the client area of this part.
        canvas.SetClipRect(TQVRectF{double(area.left()), double(area.top()), double(area.right() + 1),
                                    double(area.bottom() + 1)});
        // Integer division rounds down to a whole tile, so the pattern is fixed to the client's
        // corner whichever part is painted. With the area at 130, the client at 24 and tiles of
        // 50, 106 becomes 100 and the first tile starts at 124.
        const int firstRow = (area.top() - client.top()) / wallpaper.height() * wallpaper.height();
        const int firstColumn = (area.left() - client.left()) / wallpaper.width() * wallpaper.width();
        for (int y = firstRow; client.top() + y <= area.bottom(); y += wallpaper.height())
            for (int x = firstColumn; client.left() + x <= area.right(); x += wallpaper.width())
                canvas.DrawImage(client.left() + x, client.top() + y, wallpaper);
        canvas.Restore();
    }
    PaintFrame(canvas, active);
}

QImage TECFormDesigner::RenderWindow(bool active) {
    // A canvas of at least 1 x 1 is made even for a missing or empty form.
    const int w = FForm ? std::max(1, FForm->width()) : 1, h = FForm ? std::max(1, FForm->height()) : 1;
    TQVBitmapCanvas canvas(w, h);
    PaintPart(canvas, QRect(0, 0, w, h), active);
    return canvas.Image();
}

void TECFormDesigner::PaintForm(QPainter& painter, bool active) {
    // The frame's four strips, each through a back-buffer of its own size,
    // and the client area too when the wallpaper covers it.
    const int w = FForm->width(), h = FForm->height();
    const QMargins m = ClientMargins();
    // The side strips start below the caption and run to the window's end, and the bottom strip
    // fills the gap between them, so the four do not overlap. Without a wallpaper the client area
    // stays out of the list and is left to the form.
    std::vector<QRect> parts = {QRect(0, 0, w, m.top()), QRect(0, m.top(), m.left(), h - m.top()),
                                QRect(w - m.right(), m.top(), m.right(), h - m.top()),
                                QRect(m.left(), h - m.bottom(), w - m.left() - m.right(), m.bottom())};
    if (HasWallPaper()) parts.push_back(QRect(0, 0, w, h).marginsRemoved(m));
    for (const QRect& part : parts) {
        if (part.width() <= 0 || part.height() <= 0) continue;
        TQVBitmapCanvas canvas(part.width(), part.height());
        PaintPart(canvas, part, active);
        painter.drawImage(part.topLeft(), canvas.Image());
    }
}

// --- window commands ----------------------------------------------------------------------

void TECFormDesigner::RunCommand(int state) {
    if (!FForm) return;
    // The show calls run event handlers, which may delete the designer, so the command is cleared
    // only if it still exists.
    QPointer<TECFormDesigner> self(this);
    FCommand = state;
    if (state == wsNormal)
        FForm->showNormal();
    else if (state == wsMinimized)
        FForm->showMinimized();
    else
        FForm->showMaximized();
    if (self) FCommand = -1;
}

void TECFormDesigner::Restore() { RunCommand(wsNormal); }
void TECFormDesigner::Minimize() { RunCommand(wsMinimized); }
void TECFormDesigner::Maximize() { RunCommand(wsMaximized); }

// --- events -----------------------------------------------------------------------------

void TECFormDesigner::SetHot(TECFormButton* button) {
    if (button == FHot) return;
    // The old button is reset before the new one lights up, so there is one hot button at a time.
    // A null button puts the light out.
    if (FHot) FHot->SetState(0);
    FHot = button;
    if (FHot) FHot->SetState(1);
}

void TECFormDesigner::ForgetButton(TECFormButton* button) {
    // Delete calls this before the button is destroyed, so neither pointer outlives it. The
    // capture ends along with a pressed button, as there is nothing left to click.
    if (FHot == button) FHot = nullptr;
    if (FPressed == button) {
        FPressed = nullptr;
        FCaptured = false;
    }
}

bool TECFormDesigner::MousePress(const QPoint& point) {
    const TECFrameArea area = AreaAt(point);
    // Here and in MouseRelease, false leaves the event to the form and true ends it at the frame.
    if (area == TECFrameArea::faClient) return false;
    if (area == TECFrameArea::faButton || area == TECFrameArea::faCaption) {
        FPressed = ButtonAt(point);
        if (FPressed) {
            FPressed->SetState(2);
            FCaptured = true;
        } else if (QWindow* window = FForm->windowHandle()) {
            // Dragging is handed to the window system. The form has no window handle until its
            // native window is made, and the press is then swallowed without a move.
            window->startSystemMove();
        }
        return true;
    }
    // A border that cannot be dragged still swallows the press, so the form gets no clicks from
    // its frame.
    if (!FSizeable || FrameState() != wsNormal) return true;
    Qt::Edges edges;
    switch (area) {
    case TECFrameArea::faLeft: edges = Qt::LeftEdge; break;
    case TECFrameArea::faRight: edges = Qt::RightEdge; break;
    case TECFrameArea::faBottom: edges = Qt::BottomEdge; break;
    case TECFrameArea::faBottomLeft: edges = Qt::BottomEdge | Qt::LeftEdge; break;
    case TECFrameArea::faBottomRight: edges = Qt::BottomEdge | Qt::RightEdge; break;
    default: return true;
    }
    if (QWindow* window = FForm->windowHandle()) window->startSystemResize(edges);
    return true;
}

bool TECFormDesigner::MouseRelease(const QPoint& point) {
    if (!FCaptured) return AreaAt(point) != TECFrameArea::faClient;
    // Capture and pressed pointer are cleared before the click, since the command may run further
    // events or delete the button.
    FCaptured = false;
    TECFormButton* pressed = FPressed;
    FPressed = nullptr;
    if (!pressed) return true;
    pressed->SetState(0);
    // The click counts when the mouse is released over the button it was pressed on; dragging off
    // it cancels the command. The guarded pointer covers a click that deletes the designer.
    if (ButtonAt(point) == pressed) {
        QPointer<TECFormDesigner> self(this);
        pressed->Click();
        if (self) FrameChanged();
    }
    return true;
}

bool TECFormDesigner::HandleEvent(QEvent* event) {
    // Runs before the form sees the event; true keeps the event from it. Resize, Show and the
    // state changes return false, because the form needs them as well.
    switch (event->type()) {
    case QEvent::Paint: {
        if (!Skinned() || FFullScreen) return false;
        QPainter painter(FForm);
        PaintForm(painter, FForm->isActiveWindow());
        return HasWallPaper(); // the wallpaper stands for the form's own painting
    }
    case QEvent::Resize:
        // The mask is made for one window size and has to follow the new one.
        UpdateRegion();
        return false;
    case QEvent::Show:
        FrameChanged();
        UpdateRegion();
        return false;
    case QEvent::ActivationChange:
        if (Skinned()) {
            UpdateRegion();
            FForm->update();
        }
        if (OnChangeActive) OnChangeActive(*this, FForm->isActiveWindow());
        return false;
    case QEvent::WindowTitleChange:
    case QEvent::WindowIconChange:
    case QEvent::WindowStateChange:
        if (Skinned()) FForm->update();
        return false;
    case QEvent::ParentChange:
        // A form moved into another widget, or made a window again, gains or loses its frame here.
        // Changes caused by ApplyFrame itself are passed over.
        if (!FChangingFrame) FrameChanged();
        return false;
    case QEvent::Leave:
        SetHot(nullptr);
        return false;
    default: break;
    }
    if (!Skinned()) return false;
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse) return false;
    const QPoint point = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseMove: {
        // While a button is held, moves are swallowed without a new hot button, so the pressed
        // look stays until the release.
        if (FCaptured) {
            if (!FPressed) SetHot(nullptr);
            return true;
        }
        const TECFrameArea area = AreaAt(point);
        SetHot(area == TECFrameArea::faButton ? ButtonAt(point) : nullptr);
        Qt::CursorShape shape = Qt::ArrowCursor;
        // The resize cursors appear under the same condition as MousePress starts a resize, so the
        // cursor does not promise what a press would not do.
        if (FSizeable && FrameState() == wsNormal) {
            if (area == TECFrameArea::faLeft || area == TECFrameArea::faRight) shape = Qt::SizeHorCursor;
            if (area == TECFrameArea::faBottom) shape = Qt::SizeVerCursor;
            if (area == TECFrameArea::faBottomLeft) shape = Qt::SizeBDiagCursor;
            if (area == TECFrameArea::faBottomRight) shape = Qt::SizeFDiagCursor;
        }
        if (area != TECFrameArea::faClient) FForm->setCursor(shape);
        else FForm->unsetCursor();
        return area != TECFrameArea::faClient;
    }
    case QEvent::MouseButtonPress:
        // Other mouse buttons do nothing on the frame, but their events are kept from the form
        // there too.
        return mouse->button() == Qt::LeftButton ? MousePress(point) : AreaAt(point) != TECFrameArea::faClient;
    case QEvent::MouseButtonRelease:
        return mouse->button() == Qt::LeftButton ? MouseRelease(point) : AreaAt(point) != TECFrameArea::faClient;
    case QEvent::MouseButtonDblClick: {
        const TECFrameArea area = AreaAt(point);
        if (area == TECFrameArea::faClient) return false;
        if (area != TECFrameArea::faCaption || mouse->button() != Qt::LeftButton) return true;
        // Only a form whose border icons offer both minimize and maximize.
        const Qt::WindowFlags flags = FForm->windowFlags();
        if ((flags & Qt::WindowMinimizeButtonHint) && (flags & Qt::WindowMaximizeButtonHint)) {
            if (FrameState() != wsNormal)
                Restore();
            else
                Maximize();
        }
        return true;
    }
    default: return false;
    }
}

bool TECFormDesigner::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FForm) return false;
    try {
        return HandleEvent(event);
    } catch (const std::exception&) {
        // A handler's failure leaves the event to the form.
        return false;
    }
}

} // namespace qv
