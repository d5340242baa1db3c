// The glyph button of the palettes, tool panels and dialogs: a speed button
// whose face shows one character of a font (usually a symbol of the music
// font) at a pixel offset, optionally a bitmap glyph with a caption, a small
// second text in the top right corner and a drop-arrow part at its right end
// with a click of its own. Buttons with a GroupIndex act as radio or toggle
// buttons among the glyph buttons of the same parent.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

#include "platform/graphics/graphicstypes.h"

namespace qv {

class TQVCanvas;

enum class TECArrowStyle { asDown, asUp, asLeft, asRight };
enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
// The look of the button: up, disabled, down (held with the mouse) and
// exclusive (latched down).
enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

class TECCharButton : public QWidget {
public:
    // Draws a custom face into the canvas, within the face rectangle.
    using TDrawEvent = std::function<void(TECCharButton& sender, TQVCanvas& canvas, const QRect& rect)>;

    explicit TECCharButton(QWidget* parent = nullptr);

    // Grouping. A button with GroupIndex 0 is a plain button and never down.
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    bool Down() const { return FDown; }
    void SetDown(bool value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value);

    // The face.
    uint8_t Byte() const { return FByte; }
    void SetByte(uint8_t value);
    int PosX() const { return FPosX; }
    void SetPosX(int value);
    int PosY() const { return FPosY; }
    void SetPosY(int value);
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value);
    const std::string& ExpandText() const { return FExpandText; }
    void SetExpandText(const std::string& value);
    // The font of the character and the caption; the parent's font while
    // ParentFont is on (setting a font turns it off).
    TQVFont Font() const;
    void SetFont(const TQVFont& value);
    // The font the caption is drawn in: Font(), made smaller where the
    // caption would not fit the face beside its glyph (not below 5 points).
    TQVFont CaptionFont() const;
    // The width the caption has on the face: the face within the frame and
    // left of the drop part, less the glyph and its spacing beside it.
    int CaptionRoom() const;
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value);
    const TQVFont& ExpandFont() const { return FExpandFont; }
    void SetExpandFont(const TQVFont& value);
    TQVColor Color() const { return FColor; }
    void SetColor(TQVColor value);
    TQVColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TQVColor value);
    static constexpr TQVColor HotColor = 0xD6BEB5;
    static constexpr TQVColor DownColor = 0xC9A99C;
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    bool BlackBorder() const { return FBlackBorder; }
    void SetBlackBorder(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool CustomDraw() const { return FCustomDraw; }
    void SetCustomDraw(bool value);
    bool Antialiased() const { return FAntialiased; }
    void SetAntialiased(bool value);
    TECArrowStyle ArrowStyle() const { return FArrowStyle; }
    void SetArrowStyle(TECArrowStyle value);
    // Width of the drop-arrow part at the right end, kept within 0 .. Width.
    int DropWidth() const { return FDropWidth; }
    void SetDropWidth(int value);

    // Bitmap glyph and caption layout. The glyph holds NumGlyphs (1 to 4)
    // images side by side for up, disabled, down and exclusive; the colour
    // of its bottom-left pixel is transparent.
    const QImage& Glyph() const { return FGlyph; }
    void SetGlyph(const QImage& value);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    // -1 centres; values below -1 are refused.
    int Margin() const { return FMargin; }
    void SetMargin(int value);

    TButtonState State() const { return FState; }
    // The hot (hovered) look of a flat button.
    bool IsHot() const { return FMouseInControl; }
    // The pressed look: held with the mouse or latched down.
    bool IsPressed() const { return FState == TButtonState::bsDown || FState == TButtonState::bsExclusive; }
    bool DropPressed() const { return FDropPressed; }

    // The grey silhouette of the glyph image of the current state at (x, y)
    // on another canvas; nothing without a glyph.
    void DrawGlyphShadow(TQVCanvas& canvas, int x, int y) const;

    // Runs the click step (OnClick), as a click inside the main part does.
    void Click();

    // The face as painted, for tests and pictures.
    QImage RenderFace();

    std::function<void(TECCharButton&)> OnClick;
    std::function<void(TECCharButton&)> OnButtonClick;
    std::function<void(TECCharButton&)> OnDblClick;
    std::function<void(TECCharButton&, QMouseEvent&)> OnMouseDown;
    std::function<void(TECCharButton&, QMouseEvent&)> OnMouseMove;
    std::function<void(TECCharButton&, QMouseEvent&)> OnMouseUp;
    TDrawEvent OnDrawCharButton;

    QSize sizeHint() const override { return {22, 23}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Paint(TQVCanvas& canvas);
    void PaintGlyphAndCaption(TQVCanvas& canvas, const QRect& face, int dx, int dy, bool shadowOnly);
    // The glyph image of a state (derived from the first when the strip lacks it).
    QImage GlyphImage(TButtonState state) const;
    void ButtonPressed(int groupIndex, TECCharButton& sender);
    void BroadcastPressed();
    bool Inside(const QPoint& p) const;
    void Repaint();

    int FGroupIndex = 0;
    QImage FGlyph;
    int FNumGlyphs = 1;
    bool FDown = false;
    bool FDragging = false;
    bool FAllowAllUp = false;
    TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
    int FSpacing = 4;
    bool FTransparent = true;
    int FMargin = -1;
    bool FFlat = false;
    bool FMouseInControl = false;
    uint8_t FByte = 0;
    int FPosX = 0;
    int FPosY = 0;
    std::string FCaption;
    int FShortcutId = 0;
    std::string FExpandText;
    bool FCustomDraw = false;
    int FDropWidth = 0;
    bool FBlackBorder = false;
    TQVColor FBorderColor = clBlack;
    TECArrowStyle FArrowStyle = TECArrowStyle::asDown;
    bool FAntialiased = false;
    TQVFont FFont;
    bool FParentFont = true;
    TQVFont FExpandFont;
    TQVColor FColor;
    TButtonState FState = TButtonState::bsUp;
    bool FDropPressed = false;
};

} // namespace qv
