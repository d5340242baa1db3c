/*
 * Paints the pictures of five window skins in code and loads them into a form designer.
 * ConfigureSkin puts the designer back to a bare state, then takes one of five settings:
 * SetCaption and SetBorder turn a TScheme and a list of sizes into gradient and line pictures, and
 * AddButton adds buttons whose states lie side by side in one strip. The caption has to be set
 * before the buttons, because AddButton reads its height back. MakeSkin does all this for a plain
 * widget and recolours it, and InstallFormSkins registers that as a hook.
 */
#include "controls/skin/skins.h"

#include "controls/globals/globals.h"
#include "controls/skin/bitmappicture.h"
#include "controls/skin/formdesigner.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace qv {

namespace {

// Fills the background of strips drawn as transparent. A face or glyph pixel of exactly this
// colour could not be told from the background.
const QColor Key(255, 0, 255);

// The colours of one look.
struct TScheme {
    // The schemes below are filled by position, so the order of these fields is part of their
    // data: swapping two would recolour the skins without a compile error.
    QColor Top, Bottom;         // active caption gradient
    QColor InactiveTop, InactiveBottom;
    QColor Outer, Middle, Inner; // active border lines
    QColor InactiveOuter, InactiveMiddle, InactiveInner;
};

const TScheme BlueScheme{QColor(36, 74, 150),   QColor(84, 128, 204),  QColor(142, 152, 178), QColor(178, 186, 206),
                         QColor(22, 44, 96),    QColor(70, 110, 184),  QColor(170, 190, 232), QColor(110, 116, 134),
                         QColor(160, 168, 188), QColor(214, 218, 228)};
const TScheme ToolScheme{QColor(62, 68, 80),    QColor(98, 106, 120),  QColor(150, 152, 158), QColor(176, 178, 184),
                         QColor(40, 44, 52),    QColor(98, 106, 120),  QColor(190, 196, 206), QColor(120, 122, 128),
                         QColor(170, 172, 178), QColor(220, 222, 226)};
const TScheme MiddleScheme{QColor(70, 96, 136),   QColor(118, 146, 186), QColor(150, 160, 176), QColor(184, 190, 202),
                           QColor(44, 62, 92),    QColor(96, 124, 164),  QColor(196, 208, 226), QColor(118, 124, 136),
                           QColor(170, 176, 188), QColor(222, 224, 230)};

enum class TPiece { Left, Centre, Right };

// A caption piece: the gradient, a light line at the top and the outer edge
// line at the window's side.
QImage CaptionPiece(int width, int height, const TScheme& scheme, bool active, TPiece piece) {
    // RGB32 keeps no transparency, so the translucent white line is blended into the gradient here
    // and the piece comes out opaque.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    // The gradient spans the full height, so left, centre and right pieces of equal height meet
    // without a step in colour.
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, active ? scheme.Top : scheme.InactiveTop);
    gradient.setColorAt(1, active ? scheme.Bottom : scheme.InactiveBottom);
    p.fillRect(image.rect(), gradient);
    const QColor outer = active ? scheme.Outer : scheme.InactiveOuter;
    p.fillRect(0, 0, width, 1, outer);
    p.fillRect(0, 1, width, 1, QColor(255, 255, 255, 70));
    // Drawn after the light line, so the outer edge runs unbroken through row 1. The centre piece
    // gets no side line.
    if (piece == TPiece::Left) p.fillRect(0, 0, 1, height, outer);
    if (piece == TPiece::Right) p.fillRect(width - 1, 0, 1, height, outer);
    return image;
}

enum class TSide { Left, Right, Bottom, LeftBottom, RightBottom };

// A border piece: the outer line at the window's edge, the inner line at
// the client's.
QImage BorderPiece(int width, int height, const TScheme& scheme, bool active, TSide side) {
    QImage image(width, height, QImage::Format_RGB32);
    // The middle colour covers the whole piece and the lines go on top: a left piece 4 wide ends
    // up as one outer, two middle and one inner column.
    image.fill(active ? scheme.Middle : scheme.InactiveMiddle);
    QPainter p(&image);
    const QColor outer = active ? scheme.Outer : scheme.InactiveOuter;
    const QColor inner = active ? scheme.Inner : scheme.InactiveInner;
    switch (side) {
    case TSide::Left:
        p.fillRect(0, 0, 1, height, outer);
        // At a width of 1 both lines would fall on the same column; the test lets the outer one
        // stay.
        if (width > 1) p.fillRect(width - 1, 0, 1, height, inner);
        break;
    case TSide::Right:
        p.fillRect(width - 1, 0, 1, height, outer);
        if (width > 1) p.fillRect(0, 0, 1, height, inner);
        break;
    case TSide::Bottom:
        p.fillRect(0, height - 1, width, 1, outer);
        if (height > 1) p.fillRect(0, 0, width, 1, inner);
        break;
    // Corners carry the outer line along both window edges and have no inner line.
    case TSide::LeftBottom:
        p.fillRect(0, 0, 1, height, outer);
        p.fillRect(0, height - 1, width, 1, outer);
        break;
    case TSide::RightBottom:
        p.fillRect(width - 1, 0, 1, height, outer);
        p.fillRect(0, height - 1, width, 1, outer);
        break;
    }
    return image;
}

enum class TGlyph { Close, Minimize, Maximize, Restore, Pin, Menu };

// A strip of four frames (normal, hot, pressed, inactive) of a caption
// button; on the key colour when the button is drawn transparent, else on
// the caption's gradient.
QImage ButtonStrip(int width, int height, TGlyph glyph, const TScheme& scheme, bool keyed, int captionHeight,
                   int top) {
    // For a 19 pixel button the strip is 76 wide and the inactive frame starts at x = 57.
    QImage image(width * 4, height, QImage::Format_RGB32);
    QPainter p(&image);
    for (int frame = 0; frame < 4; ++frame) {
        const QRect cell(frame * width, 0, width, height);
        if (keyed) {
            p.fillRect(cell, Key);
        } else {
            // The gradient is shifted up by the button's top so that it continues the caption
            // behind it. With top 1 in a 17 high caption it runs from -1 to 16, and row 0 of the
            // button has the colour of caption row 1.
            QLinearGradient gradient(0, -top, 0, captionHeight - top);
            gradient.setColorAt(0, frame == 3 ? scheme.InactiveTop : scheme.Top);
            gradient.setColorAt(1, frame == 3 ? scheme.InactiveBottom : scheme.Bottom);
            p.fillRect(cell, gradient);
        }
        // Soft edges would blend with the key colour into a fringe.
        p.setRenderHint(QPainter::Antialiasing, !keyed);
        // The face stays one pixel inside the cell, and the further half pixel below puts the 1
        // wide pen on pixel centres: in a 19 pixel cell the outline runs from 1.5 to 17.5.
        const QRectF face = QRectF(cell).adjusted(1, 1, -1, -1);
        QColor fill = glyph == TGlyph::Close ? QColor(196, 80, 64) : QColor(90, 130, 200);
        if (frame == 1) fill = glyph == TGlyph::Close ? QColor(232, 96, 76) : QColor(120, 165, 235);
        // The tests follow one another, so the pressed frame darkens the normal fill, not the hot
        // one, and the inactive frame drops the glyph's own colour for grey.
        if (frame == 2) fill = fill.darker(140);
        if (frame == 3) fill = QColor(168, 172, 182);
        // Pen and brush are set again for each frame, since the glyph cases below leave their own
        // behind.
        p.setPen(QPen(frame == 3 ? QColor(120, 124, 134) : QColor(255, 255, 255, 180), 1));
        p.setBrush(fill);
        p.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setRenderHint(QPainter::Antialiasing, false);
        // The glyph, in white, in the middle.
        const int s = std::max(4, std::min(width, height) / 2 - 1);
        // The frames lie in a row, so the cell's offset enters x alone. In the first frame a 19
        // pixel button gives s = 8 and a box from 5 to 12, a 14 pixel one s = 6 and a box from 4
        // to 9.
        const int cx = cell.left() + width / 2, cy = height / 2;
        const QRect box(cx - s / 2, cy - s / 2, s, s);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        switch (glyph) {
        case TGlyph::Close:
            p.setRenderHint(QPainter::Antialiasing, !keyed);
            p.drawLine(box.topLeft(), box.bottomRight());
            p.drawLine(box.topRight(), box.bottomLeft());
            break;
        case TGlyph::Minimize: p.fillRect(box.left(), box.bottom() - 1, s, 2, Qt::white); break;
        case TGlyph::Maximize:
            p.setPen(QPen(Qt::white, 1));
            // QPainter outlines a QRect one pixel beyond its width and height, so the rectangle is
            // shrunk by one to stay inside the box.
            p.drawRect(box.adjusted(0, 0, -1, -1));
            p.fillRect(box.left(), box.top(), s, 2, Qt::white);
            break;
        case TGlyph::Restore:
            p.setPen(QPen(Qt::white, 1));
            p.drawRect(box.adjusted(2, 0, -1, -3));
            // The back window is drawn first; filling the front one's area with the button colour
            // hides the back lines that would show through it.
            p.fillRect(box.adjusted(0, 2, -3, -1), fill);
            p.drawRect(box.adjusted(0, 2, -3, -1));
            break;
        case TGlyph::Pin:
            p.fillRect(cx - 1, box.top(), 3, s - 2, Qt::white);
            p.fillRect(box.left(), box.top() + s - 3, s, 1, Qt::white);
            // The needle ends one row below the box.
            p.fillRect(cx, box.top() + s - 2, 1, 3, Qt::white);
            break;
        case TGlyph::Menu:
            for (int i = 0; i < 3; ++i) p.fillRect(cx - 2 + i - 0, box.top() + 2 + i, 5 - 2 * i, 1, Qt::white);
            p.fillRect(box.left(), box.top() + 2, 1, 1, fill);
            {
                QPolygon arrow;
                arrow << QPoint(box.left(), box.top() + 2) << QPoint(box.right(), box.top() + 2)
                      << QPoint(cx, box.bottom());
                p.setBrush(Qt::white);
                p.setPen(Qt::NoPen);
                p.drawPolygon(arrow);
            }
            break;
        }
    }
    return image;
}

TQVFont CaptionFont() {
    TQVFont font;
    font.Name = "MS Sans Serif";
    font.SetHeight(-11);
    font.Bold = true;
    font.Color = clWhite;
    return font;
}

// Filled by position: {24, 10, -1, 76, 70, 70, 8, 58} means height 24, text offsets 10 and -1,
// then the widths from Left to MinRight. MinRight is the one width tested for 0; the others go
// straight into an image size and have to be positive.
struct TCaptionSizes {
    int Height, TextLeft, TextRight;
    int Left, Right, InactiveRight, Centre, MinRight; // widths; 0: none
};

void SetCaption(TECFormCaption& caption, const TScheme& scheme, const TCaptionSizes& s, TQVColor color) {
    caption.SetHeight(s.Height);
    caption.SetTextLeft(s.TextLeft);
    caption.SetTextRight(s.TextRight);
    caption.SetColor(color);
    caption.SetFont(CaptionFont());
    caption.SetActiveLeftPicture(BitmapPicture(CaptionPiece(s.Left, s.Height, scheme, true, TPiece::Left)));
    caption.SetDeactiveLeftPicture(BitmapPicture(CaptionPiece(s.Left, s.Height, scheme, false, TPiece::Left)));
    caption.SetActiveRightPicture(BitmapPicture(CaptionPiece(s.Right, s.Height, scheme, true, TPiece::Right)));
    caption.SetDeactiveRightPicture(
        BitmapPicture(CaptionPiece(s.InactiveRight, s.Height, scheme, false, TPiece::Right)));
    caption.SetActiveCenterPicture(BitmapPicture(CaptionPiece(s.Centre, s.Height, scheme, true, TPiece::Centre)));
    caption.SetDeactiveCenterPicture(BitmapPicture(CaptionPiece(s.Centre, s.Height, scheme, false, TPiece::Centre)));
    // This piece has no inactive counterpart and is at most 24 high, so the 29 high caption of
    // kind 1 gets a 24 high one.
    if (s.MinRight > 0)
        caption.SetActiveMinRightPicture(
            BitmapPicture(CaptionPiece(s.MinRight, std::min(s.Height, 24), scheme, true, TPiece::Right)));
}

struct TBorderSizes {
    QSize Side, Right, Bottom, LeftBottom, RightBottom, LeftTop, RightTop;
};

// One set of border pictures (empty sizes: none).
void SetBorder(TECFormBorder& border, const TScheme& scheme, bool active, const TBorderSizes& s) {
    // A size written as {} is an invalid QSize, which isEmpty() reports as empty, so it yields an
    // empty picture and no image is painted.
    auto piece = [&](QSize size, TSide side) {
        return size.isEmpty() ? TQVPicture() : BitmapPicture(BorderPiece(size.width(), size.height(), scheme, active, side));
    };
    // The offsets rely on the enum: from bpLeft and from bpDeLeft the seven pictures must follow
    // without gaps in the order left, right, bottom, left bottom, right bottom, left top, right
    // top. Reordering TPicture would put pieces in the wrong places without an error.
    const int base = active ? TECFormBorder::bpLeft : TECFormBorder::bpDeLeft;
    auto at = [&](int offset) { return static_cast<TECFormBorder::TPicture>(base + offset); };
    border.SetPicture(at(0), piece(s.Side, TSide::Left));
    border.SetPicture(at(1), piece(s.Right, TSide::Right));
    border.SetPicture(at(2), piece(s.Bottom, TSide::Bottom));
    border.SetPicture(at(3), piece(s.LeftBottom, TSide::LeftBottom));
    border.SetPicture(at(4), piece(s.RightBottom, TSide::RightBottom));
    // The top corners are drawn as plain side pieces and have no top line.
    border.SetPicture(at(5), piece(s.LeftTop, TSide::Left));
    border.SetPicture(at(6), piece(s.RightTop, TSide::Right));
}

// Adds one square button. The caption height is read from the designer at this moment, so
// SetCaption has to come first; with an older height the gradient behind an opaque button would
// not line up with the caption. Strips on the key colour do not depend on it.
void AddButton(TECFormDesigner& designer, TECButtonStyle style, int left, int top, int size, bool transparent,
               TGlyph glyph, const TScheme& scheme, bool visible = true) {
    TECFormButton& button = designer.Buttons().Add();
    button.SetStyle(style);
    button.SetLeft(left);
    button.SetTop(top);
    button.SetWidth(size);
    button.SetHeight(size);
    button.SetRightAlign(true);
    button.SetTransparent(transparent);
    button.SetVisible(visible);
    button.SetPicture(
        BitmapPicture(ButtonStrip(size, size, glyph, scheme, transparent, designer.CaptionSetting().Height(), top)));
}

} // namespace

// Read as 0x00BBGGRR, 15855340 is red 236, green 238, blue 241, and 15653074 is red 210, green
// 216, blue 238. A kind outside 0..4 also gets the second colour.
TQVColor SkinFormColor(int kind) {
    return kind == 3 || kind == 4 ? TQVColor(15855340) : TQVColor(15653074);
}

void ConfigureSkin(TECFormDesigner& designer, int kind) {
    // Leaves before anything is touched, so a bad kind cannot clear a designer that is already set
    // up.
    if (kind < 0 || kind > 4) return;
    TECFormCaption& caption = designer.CaptionSetting();
    TECFormBorder& border = designer.BorderSetting();
    // The designer may still carry another skin. Without this the buttons of both would add up.
    designer.Buttons().Clear();
    designer.SetFullScreen(false);
    designer.SetFullMaxSize(false);
    designer.SetSizeable(kind <= 1);
    caption.SetIconVisible(false);
    // Kinds 2 and 4 set no inactive border below, so pictures of an earlier skin would stay in
    // those places.
    for (int i = 0; i < TECFormBorder::bpCount; ++i) border.SetPicture(static_cast<TECFormBorder::TPicture>(i), TQVPicture());
    switch (kind) {
    case 0:
        designer.SetWidthEllipse(4);
        designer.SetHeightEllipse(4);
        SetCaption(caption, BlueScheme, {24, 10, -1, 76, 70, 70, 8, 58}, clBtnFace);
        for (bool active : {true, false})
            SetBorder(border, BlueScheme, active,
                      {{7, 4}, {7, 4}, {4, 7}, {7, 7}, {7, 7}, {7, 4}, {7, 4}});
        AddButton(designer, TECButtonStyle::bsClose, 4, 3, 19, true, TGlyph::Close, BlueScheme);
        break;
    case 1:
        designer.SetWidthEllipse(9);
        designer.SetHeightEllipse(9);
        SetCaption(caption, BlueScheme, {29, 32, 70, 100, 94, 94, 8, 58}, clBtnFace);
        caption.SetIconVisible(true);
        caption.SetIconLeft(6);
        caption.SetIconTop(6);
        SetBorder(border, BlueScheme, true, {{9, 8}, {9, 8}, {8, 9}, {9, 9}, {9, 9}, {9, 6}, {9, 6}});
        SetBorder(border, BlueScheme, false, {{9, 4}, {9, 4}, {4, 9}, {9, 9}, {9, 9}, {9, 6}, {9, 4}});
        // The offsets 6, 25 and 44 differ by the button size, which sets three 19 pixel buttons
        // edge to edge.
        AddButton(designer, TECButtonStyle::bsClose, 6, 5, 19, true, TGlyph::Close, BlueScheme);
        AddButton(designer, TECButtonStyle::bsMinimized, 44, 5, 19, true, TGlyph::Minimize, BlueScheme);
        AddButton(designer, TECButtonStyle::bsMaximized, 25, 5, 19, true, TGlyph::Maximize, BlueScheme);
        // Restore has the same place as maximize and differs in style and glyph; move one and the
        // other has to follow.
        AddButton(designer, TECButtonStyle::bsNormal, 25, 5, 19, true, TGlyph::Restore, BlueScheme);
        break;
    case 2:
        designer.SetWidthEllipse(2);
        designer.SetHeightEllipse(2);
        SetCaption(caption, BlueScheme, {17, 4, 20, 10, 20, 16, 8, 0}, clBtnFace);
        SetBorder(border, BlueScheme, true, {{2, 8}, {2, 8}, {8, 2}, {}, {}, {}, {}});
        AddButton(designer, TECButtonStyle::bsClose, 3, 1, 14, false, TGlyph::Close, BlueScheme);
        break;
    case 3:
        designer.SetWidthEllipse(2);
        designer.SetHeightEllipse(2);
        SetCaption(caption, ToolScheme, {17, 4, 18, 10, 10, 16, 8, 0}, clBlack);
        SetBorder(border, ToolScheme, true, {{3, 4}, {4, 4}, {4, 4}, {3, 4}, {4, 4}, {}, {}});
        SetBorder(border, ToolScheme, false, {{3, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {}, {}});
        AddButton(designer, TECButtonStyle::bsClose, 2, 1, 14, false, TGlyph::Close, ToolScheme);
        // Offsets 2, 15 and 28 step by 13 for 14 pixel buttons, so neighbours overlap by one
        // pixel. The style does not tell this button from the next one, as both are bsCustom.
        AddButton(designer, TECButtonStyle::bsCustom, 15, 1, 14, false, TGlyph::Pin, ToolScheme);
        AddButton(designer, TECButtonStyle::bsCustom, 28, 1, 14, false, TGlyph::Menu, ToolScheme, false);
        break;
    case 4:
        designer.SetWidthEllipse(4);
        designer.SetHeightEllipse(4);
        SetCaption(caption, MiddleScheme, {24, 2, 16, 76, 70, 70, 8, 0}, clBtnFace);
        SetBorder(border, MiddleScheme, true, {{2, 8}, {2, 8}, {8, 2}, {}, {}, {}, {}});
        AddButton(designer, TECButtonStyle::bsClose, 2, 2, 19, false, TGlyph::Close, MiddleScheme);
        break;
    }
}

TECFormDesigner* MakeSkin(QWidget* form, int kind) {
    // The kind is tested before the designer is created, because ConfigureSkin would return
    // quietly and leave the form with one that was never set up.
    if (!form || kind < 0 || kind > 4) return nullptr;
    auto* designer = new TECFormDesigner(form);
    ConfigureSkin(*designer, kind);
    const TQVColor color = SkinFormColor(kind);
    // One role is changed on a copy, so the form's other palette colours stay as they are.
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, QColor(RedOf(color), GreenOf(color), BlueOf(color)));
    form->setPalette(palette);
    // Qt does not fill a child widget with its Window colour unless this is on.
    form->setAutoFillBackground(true);
    // Comes last, when the pictures and the form colour are in place.
    designer->SetActive(true);
    return designer;
}

void InstallFormSkins() {
    // The lambda captures nothing, so the hook depends on no object's lifetime.
    SetFormSkinHook([](QWidget* form, int kind) { return MakeSkin(form, kind); });
}

} // namespace qv
