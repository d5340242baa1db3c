// The form skin: a designer on a top-level form draws the form's frame
// (caption, border and caption buttons) from pictures in place of the
// system's, makes the client area the form's contents margins, cuts the
// window to a rounded mask, can tile a wallpaper over the client area, and
// runs the caption buttons (minimize, maximize, restore, close and custom
// buttons with click events).
//
// The designer is an event filter on its form: while active it makes the
// form frameless (its window flags are given back when it stops), paints the
// frame in the form's paint events, moves the window by its caption and
// resizes it by its border through the window system. A form that lies
// inside another widget (docked) keeps its look and is not skinned.
#pragma once

#include "platform/base/exception.h"
#include "platform/graphics/graphicstypes.h"
#include "platform/graphics/picture.h"

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace qv {

class TQVCanvas;
class TECFormDesigner;

// Construction errors of the control library.
class DException : public EQVError {
public:
    using EQVError::EQVError;
};

// A caption colour that means "no background fill".
constexpr TQVColor clBtnFace = 0x8000000F;

enum class TECButtonStyle : uint8_t { bsCustom, bsNormal, bsMinimized, bsMaximized, bsClose };

// The window states the frame is painted for.
enum TECWindowState : int { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// The caption: its height, text placement, icon, background, font and the
// left, centre and right pictures for the active and inactive window.
class TECFormCaption {
public:
    enum TPicture {
        cpIcon, cpActiveLeft, cpDeactiveLeft, cpActiveRight, cpDeactiveRight, cpActiveCenter, cpDeactiveCenter,
        cpActiveMinRight, cpDeactiveMinRight, cpCount
    };
    TECFormCaption();

    int Height() const { return FHeight; }
    void SetHeight(int value);
    // x of the text from the window's left edge; negative: after the pictures and icon.
    int TextLeft() const { return FTextLeft; }
    void SetTextLeft(int value);
    // The text's right limit from the window's right edge; negative: the right picture's start.
    int TextRight() const { return FTextRight; }
    void SetTextRight(int value);
    bool IconVisible() const { return FIconVisible; }
    void SetIconVisible(bool value);
    int IconLeft() const { return FIconLeft; }
    void SetIconLeft(int value);
    int IconTop() const { return FIconTop; }
    void SetIconTop(int value);
    // The background; clBtnFace fills nothing.
    TQVColor Color() const { return FColor; }
    void SetColor(TQVColor value);
    const TQVFont& Font() const { return FFont; }
    void SetFont(const TQVFont& value);

    const TQVPicture& Picture(TPicture which) const { return FPictures[which]; }
    void SetPicture(TPicture which, const TQVPicture& value);
#define QV_CAPTION_PICTURE(Name, Index)                                   \
    const TQVPicture& Name() const { return FPictures[Index]; }           \
    void Set##Name(const TQVPicture& value) { SetPicture(Index, value); }
    QV_CAPTION_PICTURE(Icon, cpIcon)
    QV_CAPTION_PICTURE(ActiveLeftPicture, cpActiveLeft)
    QV_CAPTION_PICTURE(DeactiveLeftPicture, cpDeactiveLeft)
    QV_CAPTION_PICTURE(ActiveRightPicture, cpActiveRight)
    QV_CAPTION_PICTURE(DeactiveRightPicture, cpDeactiveRight)
    QV_CAPTION_PICTURE(ActiveCenterPicture, cpActiveCenter)
    QV_CAPTION_PICTURE(DeactiveCenterPicture, cpDeactiveCenter)
    QV_CAPTION_PICTURE(ActiveMinRightPicture, cpActiveMinRight)
    QV_CAPTION_PICTURE(DeactiveMinRightPicture, cpDeactiveMinRight)
#undef QV_CAPTION_PICTURE

    // Copies every setting, then tells of the change once.
    void Assign(const TECFormCaption& source);
    // Told of every change (the designer's).
    std::function<void()> OnChange;

private:
    int FHeight = 16;
    int FTextLeft = -1;
    int FTextRight = -1;
    bool FIconVisible = false;
    int FIconLeft = 4;
    int FIconTop = 3;
    TQVColor FColor = clBlack;
    TQVFont FFont;
    std::array<TQVPicture, cpCount> FPictures;
    void Changed();
};

// The border: one rounded rectangle drawn with a pen (Simple), or pictures
// for the sides, the bottom and the corners, with an inactive set.
class TECFormBorder {
public:
    enum TPicture {
        bpLeft, bpRight, bpBottom, bpLeftBottom, bpRightBottom, bpLeftTop, bpRightTop,
        bpDeLeft, bpDeRight, bpDeBottom, bpDeLeftBottom, bpDeRightBottom, bpDeLeftTop, bpDeRightTop, bpCount
    };
    TECFormBorder();

    bool Simple() const { return FSimple; }
    void SetSimple(bool value);
    const TQVPen& Pen() const { return FPen; }
    void SetPen(const TQVPen& value);
    const TQVPicture& Picture(TPicture which) const { return FPictures[which]; }
    void SetPicture(TPicture which, const TQVPicture& value);
#define QV_BORDER_PICTURE(Name, Index)                                    \
    const TQVPicture& Name() const { return FPictures[Index]; }           \
    void Set##Name(const TQVPicture& value) { SetPicture(Index, value); }
    QV_BORDER_PICTURE(LeftPicture, bpLeft)
    QV_BORDER_PICTURE(RightPicture, bpRight)
    QV_BORDER_PICTURE(BottomPicture, bpBottom)
    QV_BORDER_PICTURE(LeftBottomPicture, bpLeftBottom)
    QV_BORDER_PICTURE(RightBottomPicture, bpRightBottom)
    QV_BORDER_PICTURE(LeftTopPicture, bpLeftTop)
    QV_BORDER_PICTURE(RightTopPicture, bpRightTop)
    QV_BORDER_PICTURE(DeLeftPicture, bpDeLeft)
    QV_BORDER_PICTURE(DeRightPicture, bpDeRight)
    QV_BORDER_PICTURE(DeBottomPicture, bpDeBottom)
    QV_BORDER_PICTURE(DeLeftBottomPicture, bpDeLeftBottom)
    QV_BORDER_PICTURE(DeRightBottomPicture, bpDeRightBottom)
    QV_BORDER_PICTURE(DeLeftTopPicture, bpDeLeftTop)
    QV_BORDER_PICTURE(DeRightTopPicture, bpDeRightTop)
#undef QV_BORDER_PICTURE

    // The widths of the left and right pictures, the height of the bottom one.
    int LeftWidth() const;
    int RightWidth() const;
    int BottomHeight() const;

    void Assign(const TECFormBorder& source);
    std::function<void()> OnChange;

private:
    bool FSimple = false;
    TQVPen FPen;
    std::array<TQVPicture, bpCount> FPictures;
    void Changed();
};

class TECFormButtons;

// A caption button: its place in the caption (Left from the right edge when
// RightAlign), its size, style and a strip of frames Width wide (0 normal,
// 1 hot, 2 pressed, 3 inactive window).
class TECFormButton {
public:
    explicit TECFormButton(TECFormButtons* collection);
    ~TECFormButton();
    TECFormButton(const TECFormButton&) = delete;
    TECFormButton& operator=(const TECFormButton&) = delete;

    int Left() const { return FLeft; }
    void SetLeft(int value);
    int Top() const { return FTop; }
    void SetTop(int value);
    int Width() const { return FWidth; }
    void SetWidth(int value);
    int Height() const { return FHeight; }
    void SetHeight(int value);
    bool RightAlign() const { return FRightAlign; }
    void SetRightAlign(bool value);
    // The button's top is the caption's bottom less its height.
    bool BottomAlign() const { return FBottomAlign; }
    void SetBottomAlign(bool value);
    TECButtonStyle Style() const { return FStyle; }
    void SetStyle(TECButtonStyle value);
    const TQVPicture& Picture() const { return FPicture; }
    void SetPicture(const TQVPicture& value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // 0 normal, 1 hot, 2 pressed.
    int State() const { return FState; }
    void SetState(int value);

    // Custom buttons: the click, and the last word on visibility and place
    // (x, y: the effective left and top).
    std::function<void(TECFormButton& sender)> OnClick;
    std::function<void(TECFormButton& sender, bool& visible, int& x, int& y)> OnShow;

    // Resets the effective place to Left and Top and tells whether the
    // button shows in a window state.
    bool IsShown(int windowState);
    int EffectiveLeft() const { return FEffectiveLeft; }
    int EffectiveTop() const { return FEffectiveTop; }
    // Runs the button: the window commands, Close, or OnClick.
    void Click();

    // Left, Top, Width, Height, Style, RightAlign, BottomAlign, Visible and
    // Picture (not Transparent, not the events).
    void Assign(const TECFormButton& source);
    TECFormButtons* Collection() const { return FCollection; }

private:
    friend class TECFormButtons;
    TECFormButtons* FCollection;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 16;
    int FHeight = 14;
    bool FRightAlign = false;
    bool FBottomAlign = false;
    TECButtonStyle FStyle = TECButtonStyle::bsCustom;
    TQVPicture FPicture;
    bool FTransparent = false;
    bool FVisible = true;
    int FState = 0;
    int FEffectiveLeft = 0;
    int FEffectiveTop = 0;
    std::function<void(TECFormButton*, bool wholeFrame)> FOnChange;
    void Changed(bool wholeFrame);
};

// The caption buttons, in order; owned by their designer.
class TECFormButtons {
public:
    explicit TECFormButtons(TECFormDesigner* designer) : FDesigner(designer) {}
    ~TECFormButtons();
    TECFormButtons(const TECFormButtons&) = delete;
    TECFormButtons& operator=(const TECFormButtons&) = delete;

    TECFormDesigner* Designer() const { return FDesigner; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TECFormButton& Items(int index) const { return *FItems.at(static_cast<size_t>(index)); }
    TECFormButton& Add();
    void Delete(int index);
    void Clear();
    // The items are made anew as copies of the source's.
    void Assign(const TECFormButtons& source);
    // The change handler of the designer, given to every item.
    void SetOnChange(std::function<void(TECFormButton*, bool wholeFrame)> handler);

private:
    friend class TECFormButton;
    TECFormDesigner* FDesigner;
    std::vector<std::unique_ptr<TECFormButton>> FItems;
    std::function<void(TECFormButton*, bool wholeFrame)> FOnChange;
};

// Where the pointer is on a skinned form.
enum class TECFrameArea : uint8_t {
    faClient, faCaption, faButton, faLeft, faRight, faBottom, faBottomLeft, faBottomRight
};

class TECFormDesigner : public QObject {
public:
    // The owner must be a form (a widget); a form may carry two designers at
    // most. Raises DException before anything is made.
    explicit TECFormDesigner(QObject* owner);
    ~TECFormDesigner() override;

    QWidget* Form() const { return FForm; }

    bool Active() const { return FActive; }
    void SetActive(bool value);
    // The client area is the whole window and no frame is painted.
    bool FullScreen() const { return FFullScreen; }
    void SetFullScreen(bool value);
    // Stored and copied only.
    bool FullMaxSize() const { return FFullMaxSize; }
    void SetFullMaxSize(bool value) { FFullMaxSize = value; }
    // The corner ellipse of the window's rounded mask; 0 in either: no mask.
    int WidthEllipse() const { return FWidthEllipse; }
    void SetWidthEllipse(int value);
    int HeightEllipse() const { return FHeightEllipse; }
    void SetHeightEllipse(int value);
    // The border can be dragged to resize the window.
    bool Sizeable() const { return FSizeable; }
    void SetSizeable(bool value) { FSizeable = value; }

    TECFormBorder& BorderSetting() { return FBorder; }
    TECFormCaption& CaptionSetting() { return FCaption; }
    TECFormButtons& Buttons() { return *FButtons; }
    const TQVPicture& WallPaper() const { return FWallPaper; }
    void SetWallPaper(const TQVPicture& value);

    // Raised when the form becomes active or inactive (skinned or not).
    std::function<void(TECFormDesigner& sender, bool active)> OnChangeActive;
    // The window's mask in place of the rounded one; an empty region removes it.
    std::function<QRegion(TECFormDesigner& sender)> OnCreateRgn;

    // Copies another designer's border, caption, buttons, wallpaper, Active
    // and ellipse, then brings the frame up to date.
    void Assign(const TECFormDesigner& source);

    // Active and the form is a window of its own (not docked into another widget).
    bool Skinned() const;
    // The state the frame shows: the target of a window command in progress,
    // else the form's.
    int FrameState() const;
    // The client area's distances from the window's edges.
    QMargins ClientMargins() const;
    // The frame of a window of the form's size, active or not, drawn as the
    // form shows it (caption, border, buttons; nothing with FullScreen).
    void PaintFrame(TQVCanvas& canvas, bool active);
    // The whole window as painted: background, wallpaper and frame.
    QImage RenderWindow(bool active);
    // The place of a button in a window state (x not positive: not drawn);
    // false when it does not show.
    bool ButtonPlace(TECFormButton& button, int windowState, QPoint& place);
    // The frame of the strip drawn for a button in its state.
    int ButtonFrame(const TECFormButton& button, bool active, int windowState) const;
    // The first shown button covering a point of the window; nil when none.
    TECFormButton* ButtonAt(const QPoint& point);
    TECFrameArea AreaAt(const QPoint& point);
    TECFormButton* PressedButton() const { return FPressed; }
    TECFormButton* HotButton() const { return FHot; }

    // The window commands of the caption buttons.
    void Restore();
    void Minimize();
    void Maximize();

    // Sets the mask from OnCreateRgn or the ellipse.
    void UpdateRegion();
    // Brings the frame (window flags, client margins) up to date and repaints it.
    void FrameChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TECFormButton;
    friend class TECFormButtons;
    QPointer<QWidget> FForm;
    bool FActive = false;
    bool FFullScreen = false;
    bool FFullMaxSize = false;
    bool FSizeable = false;
    int FWidthEllipse = 0;
    int FHeightEllipse = 0;
    TECFormBorder FBorder;
    TECFormCaption FCaption;
    std::unique_ptr<TECFormButtons> FButtons;
    TQVPicture FWallPaper;
    TECFormButton* FPressed = nullptr;
    TECFormButton* FHot = nullptr;
    bool FCaptured = false;
    bool FAssigning = false;
    int FCommand = -1; // the target state of a window command in progress
    // The form as it was before the frame was taken over.
    bool FFrameOn = false;
    bool FChangingFrame = false;
    Qt::WindowFlags FSavedFlags;
    QMargins FSavedMargins;
    bool FSavedTracking = false;

    bool HasWallPaper() const;
    // Paints a part of the window (window coordinates) onto a canvas of its size.
    void PaintPart(TQVCanvas& canvas, const QRect& part, bool active);
    // Paints the frame (and the wallpaper) in the form's paint event.
    void PaintForm(QPainter& painter, bool active);
    void ButtonChanged(TECFormButton* button, bool wholeFrame);
    void SettingsChanged();
    void ApplyFrame(bool on);
    void RunCommand(int state);
    bool HandleEvent(QEvent* event);
    bool MousePress(const QPoint& point);
    bool MouseRelease(const QPoint& point);
    void SetHot(TECFormButton* button);
    void ForgetButton(TECFormButton* button);
    QRect ButtonRect(TECFormButton& button);
};

} // namespace qv
