/*
 * Implements a push button that can show a glyph, a caption, a single character and a small second
 * text, with an optional drop part at its right. Mouse events, setters and sibling buttons change
 * the state fields and schedule a repaint; paintEvent then has RenderFace draw the whole face into
 * an image and copies that to the widget. Buttons with the same non-zero group index under one
 * parent act as a group: latching one is broadcast to its siblings, which release themselves. A
 * mouse click and the caption's accelerator both end in Click, which fires OnClick.
 */
#include "controls/buttons/charbutton.h"

#include <QEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcutEvent>

#include <algorithm>
#include <mutex>

#include "controls/buttons/buttonlook.h"
#include "controls/common/imagelist.h"
#include "controls/language/propertypath.h"
#include "platform/graphics/canvas.h"

namespace qv {

namespace {

// The caption as drawn: "&" marks the accelerator and "&&" stands for "&".
std::string DisplayCaption(const std::string& caption) {
    std::string text;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            // A doubled mark gives one "&" and skips its partner, while a single one is dropped:
            // "A&&B" becomes "A&B" and "&Open" becomes "Open".
            if (i + 1 < caption.size() && caption[i + 1] == '&') text += '&', ++i;
            continue;
        }
        text += caption[i];
    }
    return text;
}

TQVFont FontFromQt(const QFont& font) {
    TQVFont result;
    result.Name = font.family().toStdString();
    // Qt reports no point size for a font set in pixels; its pixels are then converted at 96 to
    // the inch, so 16 pixels become 12 points.
    result.Size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
    result.Bold = font.bold();
    result.Italic = font.italic();
    result.Underline = font.underline();
    result.StrikeOut = font.strikeOut();
    result.Color = SysColor(TECSysColor::BtnText);
    return result;
}

void RegisterCharButtonLanguage() {
    static std::once_flag once;
    // The constructor calls this for every button, but the registration must happen once,
    // whichever thread comes first.
    std::call_once(once, [] {
        RegisterLanguageControl<TECCharButton>(
            [](QObject& control, std::string_view property, const TECLanguageValue& value) {
                // The cast is unchecked and relies on the handler being registered for
                // TECCharButton alone.
                auto& button = static_cast<TECCharButton&>(control);
                if (property == "Caption" && value.Kind == TECLanguageValue::Text) {
                    button.SetCaption(value.String.toStdString());
                    return true;
                }
                if (property == "ExpandText" && value.Kind == TECLanguageValue::Text) {
                    button.SetExpandText(value.String.toStdString());
                    return true;
                }
                return false;
            });
    });
}

} // namespace

TECCharButton::TECCharButton(QWidget* parent) : QWidget(parent) {
    RegisterCharButtonLanguage();
    FExpandFont.Name = "Arial";
    FExpandFont.Size = 6;
    FExpandFont.Color = clBlue;
    FColor = SysColor(TECSysColor::BtnFace);
    resize(22, 23);
    // Hover repaints by Qt are not wanted: enterEvent and leaveEvent decide themselves when the
    // look changes.
    setAttribute(Qt::WA_Hover, false);
}

// Only schedules a painting, so several changes in a row cost one. Qt's own repaint(), with a
// small r, paints at once; the two names differ by case only.
void TECCharButton::Repaint() { update(); }

// Grouping --------------------------------------------------------------------

void TECCharButton::SetDown(bool value) {
    // A button outside a group cannot stay latched, so any request to latch it becomes a request
    // to release it.
    if (FGroupIndex == 0) value = false;
    if (value == FDown) return;
    // Without FAllowAllUp the latched button of a group cannot be released from here; only a
    // sibling being latched does that, through ButtonPressed.
    if (FDown && !FAllowAllUp) return;
    FDown = value;
    if (value) {
        // A button coming from bsDown is not repainted here; mouseReleaseEvent does it after its
        // call.
        if (FState == TButtonState::bsUp) Repaint();
        FState = TButtonState::bsExclusive;
    } else {
        FState = TButtonState::bsUp;
        repaint();
    }
    // Comes after FDown is set, because the siblings read it from the sender to decide whether to
    // release themselves.
    if (value) BroadcastPressed();
}

void TECCharButton::SetGroupIndex(int value) {
    if (value == FGroupIndex) return;
    FGroupIndex = value;
    // A latched button that joins a group releases the one latched there, and the group takes over
    // its FAllowAllUp.
    BroadcastPressed();
}

void TECCharButton::SetAllowAllUp(bool value) {
    if (value == FAllowAllUp) return;
    FAllowAllUp = value;
    // The setting belongs to the group as a whole, so the siblings copy it from this button.
    BroadcastPressed();
}

void TECCharButton::BroadcastPressed() {
    // Only direct children of the same parent can form a group; a button without a parent has
    // nobody to tell.
    QWidget* parent = parentWidget();
    if (!parent) return;
    // The class has no meta-object of its own, so findChildren<TECCharButton*>
    // would hand back every sibling widget: pick the buttons by their type.
    for (QObject* child : parent->children())
        if (auto* button = dynamic_cast<TECCharButton*>(child); button && button != this)
            button->ButtonPressed(FGroupIndex, *this);
}

void TECCharButton::ButtonPressed(int groupIndex, TECCharButton& sender) {
    if (groupIndex != FGroupIndex || &sender == this) return;
    // The fields are set directly, since SetDown would refuse the release when FAllowAllUp is off.
    // Two latched buttons in one group are thus resolved in favour of the sender.
    if (sender.FDown && FDown) {
        FDown = false;
        FState = TButtonState::bsUp;
        Repaint();
    }
    // Copied without the setter, so that the siblings do not broadcast in turn.
    FAllowAllUp = sender.FAllowAllUp;
}

// Properties ------------------------------------------------------------------

#define QV_CHARBUTTON_SETTER(Name, Type, Field) \
    void TECCharButton::Set##Name(Type value) { \
        if (value == Field) return; \
        Field = value; \
        Repaint(); \
    }

// These setters need no more than a repaint, because Paint works out positions and sizes afresh
// each time. An unchanged value causes no painting.
QV_CHARBUTTON_SETTER(Byte, uint8_t, FByte)
QV_CHARBUTTON_SETTER(PosX, int, FPosX)
QV_CHARBUTTON_SETTER(PosY, int, FPosY)
QV_CHARBUTTON_SETTER(ExpandText, const std::string&, FExpandText)
QV_CHARBUTTON_SETTER(ExpandFont, const TQVFont&, FExpandFont)
QV_CHARBUTTON_SETTER(Color, TQVColor, FColor)
QV_CHARBUTTON_SETTER(BorderColor, TQVColor, FBorderColor)
QV_CHARBUTTON_SETTER(Flat, bool, FFlat)
QV_CHARBUTTON_SETTER(BlackBorder, bool, FBlackBorder)
QV_CHARBUTTON_SETTER(CustomDraw, bool, FCustomDraw)
QV_CHARBUTTON_SETTER(Antialiased, bool, FAntialiased)
QV_CHARBUTTON_SETTER(ArrowStyle, TECArrowStyle, FArrowStyle)
QV_CHARBUTTON_SETTER(Layout, TButtonLayout, FLayout)
QV_CHARBUTTON_SETTER(Spacing, int, FSpacing)

#undef QV_CHARBUTTON_SETTER

void TECCharButton::SetCaption(const std::string& value) {
    if (value == FCaption) return;
    FCaption = value;
    // The old accelerator is given back before the new one is taken, or the button would keep
    // answering to both. Id 0 means that the caption has none; "&Play" gives Alt+P.
    if (FShortcutId) releaseShortcut(FShortcutId);
    FShortcutId = 0;
    const QKeySequence mnemonic = QKeySequence::mnemonic(QString::fromStdString(value));
    if (!mnemonic.isEmpty()) FShortcutId = grabShortcut(mnemonic);
    Repaint();
}

TQVFont TECCharButton::Font() const {
    // With the parent font in use, the font is looked up at each call, so a change in the parent
    // is followed without a stored copy.
    if (FParentFont && parentWidget()) return FontFromQt(parentWidget()->font());
    if (FParentFont) return FontFromQt(font());
    return FFont;
}

int TECCharButton::CaptionRoom() const {
    // The frame takes one pixel on each side of a flat button and two of a raised one, matching
    // what Paint leaves as the face. A raised button 22 wide without drop part or glyph has 18
    // pixels of room.
    int room = width() - FDropWidth - (FFlat ? 2 : 4);
    const bool horizontal = FLayout == TButtonLayout::blGlyphLeft || FLayout == TButtonLayout::blGlyphRight;
    const QImage glyph = GlyphImage(FState);
    // Only a glyph beside the caption takes width from it; the automatic spacing of -1 counts as
    // no gap here.
    if (horizontal && !glyph.isNull()) room -= glyph.width() + std::max(FSpacing, 0);
    return room;
}

TQVFont TECCharButton::CaptionFont() const {
    TQVFont font = Font();
    const std::string caption = DisplayCaption(FCaption);
    if (caption.empty()) return font;
    const int room = CaptionRoom();
    if (room <= 0) return font;
    TQVCanvas canvas;
    canvas.SetFont(font);
    // Shrinks until the caption fits or the lower limit is reached, 7 for a cell height and 5
    // points for a size; at the limit the caption may still be too wide. Each pass makes the font
    // smaller or leaves the loop, so it ends: 6.3 points goes to 5.8, 5.3 and 5.
    while (canvas.TextWidth(caption) > room) {
        // A font given by its cell height shrinks by pixels, else by half points.
        if (font.CellHeight > 0) {
            if (font.CellHeight <= 7) break;
            --font.CellHeight;
        } else {
            if (font.Size <= 5) break;
            font.Size = std::max(5.0, font.Size - 0.5);
        }
        // The canvas must be given the smaller font before the loop condition measures again.
        canvas.SetFont(font);
    }
    return font;
}

void TECCharButton::SetFont(const TQVFont& value) {
    // An equal font is still accepted while the parent font is in use, because the call must also
    // switch that off.
    if (!FParentFont && value == FFont) return;
    FFont = value;
    FParentFont = false;
    Repaint();
}

void TECCharButton::SetParentFont(bool value) {
    if (value == FParentFont) return;
    // Takes over the font now showing, so that leaving the parent font does not change the look.
    // It must run before FParentFont changes, since Font() reads that flag.
    if (!value) FFont = Font();
    FParentFont = value;
    Repaint();
}

void TECCharButton::SetTransparent(bool value) {
    if (value == FTransparent) return;
    FTransparent = value;
    // Tells Qt whether the button covers all its pixels itself. A transparent button must not
    // claim so, or the parent would not be painted behind it.
    setAttribute(Qt::WA_OpaquePaintEvent, !value);
    Repaint();
}

void TECCharButton::SetDropWidth(int value) {
    // The limit is the width at the time of the call, so the size should be set first.
    value = std::clamp(value, 0, width());
    if (value == FDropWidth) return;
    FDropWidth = value;
    Repaint();
}

void TECCharButton::SetGlyph(const QImage& value) {
    FGlyph = value;
    Repaint();
}

void TECCharButton::SetNumGlyphs(int value) {
    // The lower limit of 1 also keeps GlyphImage from dividing by zero.
    value = std::clamp(value, 1, 4);
    if (value == FNumGlyphs) return;
    FNumGlyphs = value;
    Repaint();
}

void TECCharButton::SetMargin(int value) {
    // A margin of -1 asks for automatic placing; smaller values are ignored.
    if (value < -1 || value == FMargin) return;
    FMargin = value;
    Repaint();
}

// Mouse -----------------------------------------------------------------------

bool TECCharButton::Inside(const QPoint& p) const {
    return p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() <= height();
}

void TECCharButton::mousePressEvent(QMouseEvent* event) {
    // Fired before the tests below, so the handler hears of every mouse button that reaches the
    // widget, not just the left.
    FireEvent(OnMouseDown, *this, *event);
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    // The drop part keeps its own pressed flag and leaves FDragging off, so its release goes to
    // OnButtonClick and never latches or clicks the main part.
    if (FDropWidth > 0 && event->position().x() > width() - FDropWidth) {
        FDropPressed = true;
        Repaint();
        return;
    }
    // A latched button keeps its latched look while pressed.
    if (!FDown) {
        FState = TButtonState::bsDown;
        Repaint();
    }
    FDragging = true;
}

void TECCharButton::mouseMoveEvent(QMouseEvent* event) {
    FireEvent(OnMouseMove, *this, *event);
    if (!FDragging) return;
    // During a drag the button looks pressed only while the mouse is over it; a latched one looks
    // latched in both places.
    TButtonState state = FDown ? TButtonState::bsExclusive : TButtonState::bsUp;
    if (Inside(event->position().toPoint())) state = FDown ? TButtonState::bsExclusive : TButtonState::bsDown;
    if (state != FState) {
        FState = state;
        Repaint();
    }
}

void TECCharButton::mouseReleaseEvent(QMouseEvent* event) {
    FireEvent(OnMouseUp, *this, *event);
    if (event->button() != Qt::LeftButton) return;
    if (FDropPressed) {
        FDropPressed = false;
        Repaint();
        FireEvent(OnButtonClick, *this);
        return;
    }
    // A release without a press that began on the main part is no click. Paint also clears the
    // flag when the button is disabled in between.
    if (!FDragging) return;
    FDragging = false;
    const bool inside = Inside(event->position().toPoint());
    if (FGroupIndex == 0) {
        FState = TButtonState::bsUp;
        Repaint();
    } else if (inside) {
        // SetDown may refuse to release the only latched button of a group; the button then stays
        // latched, and Click below still fires.
        SetDown(!FDown);
        // SetDown does not repaint when it latches from the pressed state, which is the usual case
        // here.
        if (FDown) Repaint();
    } else {
        // Released outside: latched buttons show latched, the others up.
        FState = FDown ? TButtonState::bsExclusive : TButtonState::bsUp;
        Repaint();
    }
    // Comes last, so the handler sees the settled state and FDown.
    if (inside) Click();
}

void TECCharButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends a double-click event in place of the second press, so it is handled as a press;
    // otherwise the second of two fast clicks would be lost.
    mousePressEvent(event);
    if (FDown) FireEvent(OnDblClick, *this);
}

void TECCharButton::Click() {
    // FDown is not touched here, so the accelerator fires OnClick on a group button without
    // latching it.
    FireEvent(OnClick, *this);
}

void TECCharButton::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Only flat buttons have a hot look, and it is held back while some widget has grabbed the
    // mouse.
    if (FFlat && !FMouseInControl && isEnabled() && !QWidget::mouseGrabber()) {
        FMouseInControl = true;
        Repaint();
    }
}

void TECCharButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (FFlat && FMouseInControl && isEnabled() && !FDragging) {
        FMouseInControl = false;
        Repaint();
    }
}

void TECCharButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A font or parent change matters because Font() may take the parent's font. The change of the
    // enabled state is painted at once, which also lets Paint bring FState up to date.
    if (event->type() == QEvent::EnabledChange) repaint();
    else if (event->type() == QEvent::FontChange || event->type() == QEvent::ParentChange) Repaint();
}

bool TECCharButton::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        auto* shortcut = static_cast<QShortcutEvent*>(event);
        // A match is reported as handled even when the button is disabled or hidden and does not
        // click.
        if (shortcut->shortcutId() == FShortcutId && FShortcutId != 0) {
            if (isEnabled() && isVisible() && parentWidget() && parentWidget()->isVisible()) Click();
            return true;
        }
    }
    return QWidget::event(event);
}

// Painting --------------------------------------------------------------------

QImage TECCharButton::GlyphImage(TButtonState state) const {
    if (FGlyph.isNull()) return {};
    // The glyph is a strip of equal frames in the order up, disabled, down, latched. A strip 64
    // wide with 4 frames has 16-pixel frames, and the down frame starts at x 32. A strip with
    // fewer pixels than frames gives width 0 and no glyph.
    const int frameWidth = FGlyph.width() / FNumGlyphs;
    if (frameWidth <= 0) return {};
    int index = 0;
    switch (state) {
    case TButtonState::bsUp: index = 0; break;
    case TButtonState::bsDisabled: index = 1; break;
    case TButtonState::bsDown: index = 2; break;
    case TButtonState::bsExclusive: index = FNumGlyphs > 3 ? 3 : 2; break;
    }
    // Stands in for a frame the strip lacks: the up frame for down and latched, and -1 for
    // disabled, which means the up frame greyed below.
    if (index >= FNumGlyphs) index = state == TButtonState::bsDisabled ? -1 : 0;
    QImage frame = FGlyph.copy(std::max(index, 0) * frameWidth, 0, frameWidth, FGlyph.height())
                       .convertToFormat(QImage::Format_ARGB32);
    // The bottom left pixel of the whole strip names the transparent colour. Alpha is left out of
    // the comparison, and matching pixels become fully clear.
    const QRgb transparent = FGlyph.pixel(0, FGlyph.height() - 1);
    for (int y = 0; y < frame.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (transparent & 0xFFFFFF)) line[x] = 0;
    }
    // Greyed last, so that the comparison above still sees the original colours.
    if (index < 0) frame = DisabledImage(frame);
    return frame;
}

void TECCharButton::DrawGlyphShadow(TQVCanvas& canvas, int x, int y) const {
    // Each pixel that is not fully clear becomes solid grey, which keeps the glyph's outline and
    // size for the shadow.
    QImage image = GlyphImage(FState);
    if (image.isNull()) return;
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < image.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int col = 0; col < image.width(); ++col)
            line[col] = qAlpha(line[col]) ? qRgb(0x80, 0x80, 0x80) : 0;
    }
    canvas.DrawImage(x, y, image);
}

// Glyph and caption in the face rectangle, moved by (dx, dy); with shadowOnly
// the glyph's silhouette and the caption in grey.
void TECCharButton::PaintGlyphAndCaption(TQVCanvas& canvas, const QRect& face, int dx, int dy, bool shadowOnly) {
    const std::string caption = DisplayCaption(FCaption);
    const QImage glyph = GlyphImage(FState);
    const TQVFont font = CaptionFont();
    canvas.SetFont(font);
    const QSize client = face.size();
    QSize textSize(0, 0);
    if (!caption.empty()) textSize = QSize(canvas.TextWidth(caption), canvas.TextHeight(caption));
    const QSize glyphSize = glyph.isNull() ? QSize(0, 0) : glyph.size();
    const bool horizontal = FLayout == TButtonLayout::blGlyphLeft || FLayout == TButtonLayout::blGlyphRight;
    TButtonLayout layout = FLayout;
    // In a right-to-left layout the glyph changes sides; top and bottom placing stay as they are.
    if (layoutDirection() == Qt::RightToLeft) {
        if (layout == TButtonLayout::blGlyphLeft) layout = TButtonLayout::blGlyphRight;
        else if (layout == TButtonLayout::blGlyphRight) layout = TButtonLayout::blGlyphLeft;
    }
    QPoint glyphPos, textPos;
    if (horizontal) {
        // Centres across the layout direction. The added 1 puts an odd leftover pixel before the
        // content: height 19 with a glyph of 10 starts at 5 and leaves 4 below.
        glyphPos.setY((client.height() - glyphSize.height() + 1) / 2);
        textPos.setY((client.height() - textSize.height() + 1) / 2);
    } else {
        glyphPos.setX((client.width() - glyphSize.width() + 1) / 2);
        textPos.setX((client.width() - textSize.width() + 1) / 2);
    }
    int spacing = FSpacing;
    int margin = FMargin;
    // A gap makes sense only between two things, so a lone glyph or caption is placed without one.
    if (textSize.width() == 0 || glyphSize.width() == 0) spacing = 0;
    const int clientLength = horizontal ? client.width() : client.height();
    const int glyphLength = horizontal ? glyphSize.width() : glyphSize.height();
    const int textLength = horizontal ? textSize.width() : textSize.height();
    // Works out what is left automatic along the layout direction. For a length of 60, a glyph of
    // 16 and a text of 20: with both at -1, margin and gap are 24 / 3 = 8; with a gap of 4, the
    // margin is 21 / 2 = 10; with a margin of 5 and an automatic gap, the gap is 19 / 2 = 9.
    // Content longer than the face gives a negative margin and starts outside it.
    if (margin == -1) {
        if (spacing == -1) {
            margin = (clientLength - (glyphLength + textLength)) / 3;
            spacing = margin;
        } else {
            margin = (clientLength - (glyphLength + spacing + textLength) + 1) / 2;
        }
    } else if (spacing == -1) {
        spacing = (clientLength - (margin + glyphLength) - textLength) / 2;
    }
    switch (layout) {
    case TButtonLayout::blGlyphLeft:
        glyphPos.setX(margin);
        textPos.setX(glyphPos.x() + glyphSize.width() + spacing);
        break;
    case TButtonLayout::blGlyphRight:
        // Right and bottom placing count the margin from the far edge, and the text goes before
        // the glyph.
        glyphPos.setX(client.width() - margin - glyphSize.width());
        textPos.setX(glyphPos.x() - spacing - textSize.width());
        break;
    case TButtonLayout::blGlyphTop:
        glyphPos.setY(margin);
        textPos.setY(glyphPos.y() + glyphSize.height() + spacing);
        break;
    case TButtonLayout::blGlyphBottom:
        glyphPos.setY(client.height() - margin - glyphSize.height());
        textPos.setY(glyphPos.y() - spacing - textSize.height());
        break;
    }
    // Up to here the positions are relative to the face; this adds its corner and the shift for
    // the hot look.
    const QPoint origin = face.topLeft() + QPoint(dx, dy);
    glyphPos += origin;
    textPos += origin;
    if (!glyph.isNull()) {
        if (shadowOnly) DrawGlyphShadow(canvas, glyphPos.x(), glyphPos.y());
        else canvas.DrawImage(glyphPos.x(), glyphPos.y(), glyph);
    }
    if (caption.empty()) return;
    canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
    TQVFont textFont = font;
    if (shadowOnly) {
        // Beside a glyph the caption casts no shadow of its own.
        if (!glyph.isNull()) return;
        textFont.Color = clGray;
        canvas.SetFont(textFont);
        canvas.TextOut(textPos.x(), textPos.y(), caption);
    } else if (FState == TButtonState::bsDisabled) {
        // The disabled caption is etched: a light copy one pixel down and right, then the dark one
        // over it. The order matters, as the two overlap.
        textFont.Color = SysColor(TECSysColor::BtnHighlight);
        canvas.SetFont(textFont);
        canvas.TextOut(textPos.x() + 1, textPos.y() + 1, caption);
        textFont.Color = SysColor(TECSysColor::BtnShadow);
        canvas.SetFont(textFont);
        canvas.TextOut(textPos.x(), textPos.y(), caption);
    } else {
        canvas.TextOut(textPos.x(), textPos.y(), caption);
    }
}

void TECCharButton::Paint(TQVCanvas& canvas) {
    canvas.SetAntialias(false);
    const int w = width();
    const int h = height();
    // 1. State refresh.
    if (!isEnabled()) {
        // The disabled state is derived here at painting time, while FDown is left alone, so a
        // latched button shows latched again once enabled. Clearing FDragging drops a press in
        // progress.
        FState = TButtonState::bsDisabled;
        FDragging = false;
    } else if (FState == TButtonState::bsDisabled) {
        FState = FDown && FGroupIndex != 0 ? TButtonState::bsExclusive : TButtonState::bsUp;
    }
    if (!FTransparent) {
        canvas.SetBrush(FColor);
        canvas.FillRect(0, 0, w, h);
    }
    // 2. The face rectangle.
    int left = 0, top = 0, right = w - FDropWidth, bottom = h;
    const bool hot = FFlat && FMouseInControl;
    const bool pressedLook = FState == TButtonState::bsDown || FState == TButtonState::bsExclusive;
    // 3. A latched button shows the checkered face.
    if (FState == TButtonState::bsExclusive && !hot && right > left && bottom > top) {
        QImage pattern(right - left, bottom - top, QImage::Format_RGB32);
        const TQVColor face = SysColor(TECSysColor::BtnFace);
        const TQVColor light = SysColor(TECSysColor::BtnHighlight);
        const QRgb a = qRgb(RedOf(face), GreenOf(face), BlueOf(face));
        const QRgb b = qRgb(RedOf(light), GreenOf(light), BlueOf(light));
        for (int y = 0; y < pattern.height(); ++y)
            for (int x = 0; x < pattern.width(); ++x) pattern.setPixel(x, y, ((x + y) & 1) ? b : a);
        canvas.DrawImage(left, top, pattern);
    }
    // 4. Frame.
    if (FFlat) {
        if (!FTransparent) {
            canvas.SetBrush(FColor);
            canvas.FillRect(left, top, right, bottom);
        }
        if (FBlackBorder) {
            // The hot test comes first, so a latched button under the mouse takes the hot fill,
            // while one being pressed takes the down fill.
            if (hot && FState != TButtonState::bsDown) {
                canvas.SetPen(FlatOutlineColor);
                canvas.SetBrush(HotColor);
            } else if (FState == TButtonState::bsDown || FState == TButtonState::bsExclusive) {
                canvas.SetPen(FlatOutlineColor);
                canvas.SetBrush(DownColor);
            } else {
                canvas.SetPen(FBorderColor);
                canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
            }
            if (right > left) {
                canvas.SetAntialias(true);
                canvas.RoundRect(left, top, right, bottom, 4, 4);
                canvas.SetAntialias(false);
            }
        } else if (pressedLook) {
            DrawEdge(canvas, left, top, right, bottom, SysColor(TECSysColor::BtnShadow),
                     SysColor(TECSysColor::BtnHighlight));
        } else if (hot && isEnabled()) {
            DrawEdge(canvas, left, top, right, bottom, SysColor(TECSysColor::BtnHighlight),
                     SysColor(TECSysColor::BtnShadow));
        }
        // The flat frame takes its pixel even when no edge is drawn, so the content does not jump
        // when the mouse enters.
        ++left;
        ++top;
        --right;
        --bottom;
    } else {
        DrawPushButtonFrame(canvas, left, top, right, bottom, pressedLook);
        // The frame has filled the inside with the system face colour, so only another colour
        // needs a second fill.
        if (FColor != SysColor(TECSysColor::BtnFace)) {
            canvas.SetBrush(FColor);
            canvas.FillRect(1, 1, w - 2, h - 2);
        }
    }
    // QRect takes its second point as the last pixel inside, hence the - 1. A raised button of 22
    // by 23 without a drop part has a face of 18 by 19 at (2, 2).
    const QRect face(QPoint(left, top), QPoint(right - 1, bottom - 1));
    // 5. Face content.
    if (FCustomDraw && OnDrawCharButton) {
        // Replaces glyph, caption and character only; the drop part and the second text still
        // follow. The handler is called without FireEvent, so an exception from it ends the
        // painting and is caught in paintEvent.
        OnDrawCharButton(*this, canvas, face);
    } else {
        const bool hasGlyph = !FGlyph.isNull();
        if (pressedLook) {
            PaintGlyphAndCaption(canvas, face, 0, 0, false);
        } else if (hot) {
            // The hot look lifts the content: a grey shadow one pixel down and right first, then
            // the content one pixel up and left over it.
            PaintGlyphAndCaption(canvas, face, 1, 1, true);
            PaintGlyphAndCaption(canvas, face, -1, -1, false);
        } else if (!FCaption.empty() || hasGlyph) {
            PaintGlyphAndCaption(canvas, face, 0, 0, false);
        }
        // A character code of 0 means none. The character is drawn over glyph and caption, and
        // smoothing applies to it alone.
        if (FByte != 0) {
            TQVFont font = Font();
            if (FState == TButtonState::bsDisabled) font.Color = clGray;
            if (FAntialiased) font.Quality = TQVFontQuality::Antialiased;
            canvas.SetAntialias(FAntialiased);
            canvas.SetFont(font);
            // The character's cell starts at (PosX, PosY); glyphs are drawn at their baseline.
            const double ascent = canvas.TextMetrics().Ascent;
            if (pressedLook) {
                canvas.DrawGlyph(FPosX, FPosY + ascent, FByte);
            } else if (hot) {
                TQVFont grey = font;
                grey.Color = clGray;
                canvas.SetFont(grey);
                canvas.DrawGlyph(FPosX + 1, FPosY + 1 + ascent, FByte);
                canvas.SetFont(font);
                canvas.DrawGlyph(FPosX - 1, FPosY - 1 + ascent, FByte);
            } else {
                canvas.DrawGlyph(FPosX, FPosY + ascent, FByte);
            }
            canvas.SetAntialias(false);
        }
    }
    // 6. Drop part.
    if (FDropWidth > 0) {
        // Indexed by the number of FArrowStyle, so the order must follow that type; it differs
        // from the order of TECArrowDirection.
        static constexpr TECArrowDirection directions[] = {TECArrowDirection::Down, TECArrowDirection::Up,
                                                           TECArrowDirection::Left, TECArrowDirection::Right};
        const TECArrowButtonState look = FDropPressed ? TECArrowButtonState::Pressed
                                         : hot        ? TECArrowButtonState::Hot
                                                      : TECArrowButtonState::Normal;
        DrawScrollArrowButton(canvas, w - FDropWidth, 0, w, h, directions[static_cast<int>(FArrowStyle)], look,
                              isEnabled());
    }
    // 7. The second text in the top right corner.
    if (!FExpandText.empty()) {
        TQVFont font = FExpandFont;
        if (FState == TButtonState::bsDisabled) font.Color = clGray;
        canvas.SetFont(font);
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        // The text ends two pixels left of the drop part: width 40, drop part 12 and text 8 give x
        // 18.
        canvas.TextOut(w - FDropWidth - canvas.TextWidth(FExpandText) - 2, 1, FExpandText);
    }
}

QImage TECCharButton::RenderFace() {
    // Paint also updates FState and FDragging, so rendering a face is more than a read of the
    // button.
    return DrawFaceImage(width(), height(), FTransparent, [this](TQVCanvas& canvas) { Paint(canvas); });
}

void TECCharButton::paintEvent(QPaintEvent*) {
    try {
        // The face is complete before PaintFaceImage opens a painter on the widget, so a failure
        // while drawing leaves no half-painted button.
        PaintFaceImage(*this, RenderFace());
    } catch (...) {
        // A failed face leaves the old pixels; nothing may leave the event handler.
    }
}

} // namespace qv
