/*
 * Drives TECCharButton through its setters and synthetic mouse events, then checks the down state,
 * the handler counts and the pixels of the face. The group tests put several buttons under one
 * parent, because a button going down releases the others of its group among its siblings. Events
 * are sent synchronously, so a result can be read on the next line without running an event loop.
 * The look tests read colours from RenderFace or a grab of the parent and compare them exactly, so
 * text is drawn without smoothing wherever its pixels are counted.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>

#include <QPainter>
#include <QWidget>

#include "controls/buttons/buttonlook.h"
#include "controls/buttons/charbutton.h"
#include "controls/language/language.h"
#include "controls/language/propertypath.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/fonts.h"
#include "tests/controls/buttons/mouse.h"
#include "tests/controls/grab.h"

using namespace qv;
using qvtest::ClickAt;
using qvtest::CountColour;

namespace {

// Counts the two kinds of click separately. The handlers capture this object's address, so it must
// neither move nor go away before the last event is sent to the watched button.
struct TClicks {
    int Click = 0;
    int ButtonClick = 0;
    void Watch(TECCharButton& button) {
        button.OnClick = [this](TECCharButton&) { ++Click; };
        button.OnButtonClick = [this](TECCharButton&) { ++ButtonClick; };
    }
};

// Smoothed text has blended edge pixels that CountColour, which matches one exact colour, would
// miss. Without antialiasing the ink has the font's plain colour.
TQVFont SharpFont() {
    TQVFont font;
    font.Name = "Arial";
    font.Size = 14;
    font.Quality = TQVFontQuality::NonAntialiased;
    return font;
}

// The bounding box of the pixels in a colour.
QRect InkBox(const QImage& image, TQVColor colour) {
    // Starts null, and uniting a null rectangle with a pixel gives just that pixel. If no pixel
    // matches, the box stays null, which callers can test with isNull().
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (CountColour(image, colour, QRect(x, y, 1, 1))) box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// AllowAllUp is not set here, so the test also relies on false being its default.
TEST(CharButtonGroup, AllowAllUpFalseKeepsTheButtonDownUntilAnotherGoesDown) {
    QWidget parent;
    TECCharButton first(&parent), second(&parent), other(&parent);
    first.SetGroupIndex(1);
    second.SetGroupIndex(1);
    other.SetGroupIndex(2);
    TClicks clicks;
    clicks.Watch(first);

    ClickAt(first, {5, 5});
    EXPECT_TRUE(first.Down());
    EXPECT_EQ(first.State(), TButtonState::bsExclusive);
    EXPECT_EQ(clicks.Click, 1);

    // Neither a click nor the property brings it up.
    ClickAt(first, {5, 5});
    first.SetDown(false);
    EXPECT_TRUE(first.Down());
    // The second click changes no state but is still reported, so the count goes from 1 to 2.
    EXPECT_EQ(clicks.Click, 2);

    // A button of another group leaves it alone; one of its own group releases it.
    other.SetDown(true);
    EXPECT_TRUE(first.Down());
    ClickAt(second, {5, 5});
    EXPECT_TRUE(second.Down());
    EXPECT_FALSE(first.Down());
    // The state follows the release by the group: bsExclusive while latched, bsUp once second has
    // taken over.
    EXPECT_EQ(first.State(), TButtonState::bsUp);
}

// A sibling that is no button: its memory, filled with the group's index,
// would look like a down button of the group to a broadcast that took every
// sibling for a button.
struct TPatternedSibling : QWidget {
    // The value 1 must equal the group index used in the test below, otherwise the memory would
    // not resemble a member of that group.
    explicit TPatternedSibling(QWidget* parent) : QWidget(parent) { Pattern.fill(1); }
    std::array<int32_t, 256> Pattern{};
};

// One patterned sibling is created before the buttons and one after them, so the parent's child
// list has a foreign widget at either end of the group.
TEST(CharButtonGroup, PressingReachesOnlyTheButtonsAmongTheSiblings) {
    QWidget parent;
    TPatternedSibling before(&parent);
    TECCharButton first(&parent), second(&parent);
    TPatternedSibling after(&parent);
    first.SetGroupIndex(1);
    second.SetGroupIndex(1);

    first.SetDown(true);
    second.SetDown(true);
    // Shows that the group was really notified. Without this check the untouched patterns below
    // would prove nothing.
    EXPECT_FALSE(first.Down());
    // Releasing a button writes to it, so a sibling mistaken for one would show up here as a
    // changed value.
    for (const TPatternedSibling* sibling : {&before, &after})
        for (int32_t value : sibling->Pattern) ASSERT_EQ(value, 1);
}

TEST(CharButtonGroup, AllowAllUpIsSharedAndLetsTheDownButtonGoUp) {
    QWidget parent;
    TECCharButton first(&parent), second(&parent);
    first.SetGroupIndex(3);
    second.SetGroupIndex(3);
    // Set on second only, yet read back from first, whose clicks then depend on it: the setting
    // belongs to group 3 and not to one button.
    second.SetAllowAllUp(true);
    EXPECT_TRUE(first.AllowAllUp());

    ClickAt(first, {5, 5});
    ASSERT_TRUE(first.Down());
    ClickAt(first, {5, 5});
    EXPECT_FALSE(first.Down());
    EXPECT_EQ(first.State(), TButtonState::bsUp);
    // The property follows the same rule as the click: with AllowAllUp true, SetDown(false) takes
    // effect, while in the first test it is ignored.
    first.SetDown(true);
    first.SetDown(false);
    EXPECT_FALSE(first.Down());
}

TEST(CharButtonGroup, PlainButtonIsNeverDownAndComesUpAfterAClick) {
    QWidget parent;
    TECCharButton button(&parent);
    TClicks clicks;
    clicks.Watch(button);
    // No group index is set, and a button without a group ignores SetDown(true). Tests that need a
    // latched button therefore set the index first.
    button.SetDown(true);
    EXPECT_FALSE(button.Down());
    EXPECT_EQ(button.State(), TButtonState::bsUp);

    // Press and release are sent apart, so that the state in between can be seen. bsDown is the
    // held look, as opposed to the latched bsExclusive.
    qvtest::Press(button, {5, 5});
    EXPECT_EQ(button.State(), TButtonState::bsDown);
    EXPECT_TRUE(button.IsPressed());
    // Dragged out the button shows up, back in it shows down; released outside it does not click.
    qvtest::Move(button, {40, 5});
    EXPECT_EQ(button.State(), TButtonState::bsUp);
    qvtest::Move(button, {5, 5});
    EXPECT_EQ(button.State(), TButtonState::bsDown);
    // Leaves through the bottom this time, so both directions are covered, and the release at the
    // same point must end the press without a click.
    qvtest::Move(button, {5, 40});
    qvtest::Release(button, {5, 40});
    EXPECT_EQ(button.State(), TButtonState::bsUp);
    EXPECT_EQ(clicks.Click, 0);
    ClickAt(button, {5, 5});
    EXPECT_EQ(clicks.Click, 1);
    EXPECT_FALSE(button.Down());
}

// The drop part takes the rightmost 12 of the 40 pixels, x from 28 to 39. A press at x = 35 falls
// into it, one at x = 10 into the main part.
TEST(CharButtonDrop, DropPartRaisesOnlyItsOwnClickAndKeepsDown) {
    QWidget parent;
    TECCharButton button(&parent);
    button.resize(40, 23);
    button.SetGroupIndex(1);
    // Lets a main click bring the button up. That makes the later check of Down() meaningful: had
    // the drop press toggled the button, it would no longer be down.
    button.SetAllowAllUp(true);
    button.SetDown(true);
    button.SetDropWidth(12);
    TClicks clicks;
    clicks.Watch(button);

    qvtest::Press(button, {35, 5});
    EXPECT_TRUE(button.DropPressed());
    // Released anywhere, even outside.
    qvtest::Release(button, {-20, 50});
    EXPECT_FALSE(button.DropPressed());
    EXPECT_EQ(clicks.ButtonClick, 1);
    EXPECT_EQ(clicks.Click, 0);
    EXPECT_TRUE(button.Down());

    // The main part still clicks as before.
    ClickAt(button, {10, 5});
    EXPECT_EQ(clicks.Click, 1);
    // The button was down, so this click releases it, which AllowAllUp permits.
    EXPECT_FALSE(button.Down());
}

// Qt's event delivery is not made for exceptions passing through it, so the button has to stop
// them itself. ClickAt delivers the events directly, and one that got out would surface at the
// call.
TEST(CharButtonGroup, FailingHandlerStaysInsideTheEvent) {
    QWidget parent;
    TECCharButton button(&parent);
    button.SetGroupIndex(1);
    button.OnClick = [](TECCharButton&) { throw std::runtime_error("handler failed"); };
    EXPECT_NO_THROW(ClickAt(button, {5, 5}));
    // The latch must hold although the handler threw: the click completes its change of state
    // whatever becomes of the notification.
    EXPECT_TRUE(button.Down());
    EXPECT_EQ(button.State(), TButtonState::bsExclusive);
}

TEST(CharButtonDrop, DropWidthStaysWithinTheButton) {
    // With a button 40 wide, 99 is cut to 40, -3 is raised to 0, and 12 lies in range and is kept.
    struct TCase {
        int Value;
        int Stored;
    };
    for (const TCase& c : {TCase{99, 40}, TCase{-3, 0}, TCase{12, 12}}) {
        TECCharButton button;
        button.resize(40, 23);
        button.SetDropWidth(c.Value);
        EXPECT_EQ(button.DropWidth(), c.Stored) << c.Value;
    }
}

TEST(CharButtonLook, OnlyFlatButtonsTurnHot) {
    QWidget parent;
    TECCharButton raised(&parent), flat(&parent);
    flat.SetFlat(true);
    flat.SetBlackBorder(true);
    // Kept to compare whole images: entering the raised button must not change a single pixel,
    // which is stricter than looking for the hot colour.
    const QImage before = raised.RenderFace();
    qvtest::Enter(raised);
    EXPECT_FALSE(raised.IsHot());
    EXPECT_EQ(raised.RenderFace(), before);

    qvtest::Enter(flat);
    EXPECT_TRUE(flat.IsHot());
    // More than 100 pixels means an area filled with the hot colour and not just a line or a
    // corner.
    EXPECT_GT(CountColour(flat.RenderFace(), TECCharButton::HotColor), 100);
    qvtest::Leave(flat);
    EXPECT_FALSE(flat.IsHot());
    EXPECT_EQ(CountColour(flat.RenderFace(), TECCharButton::HotColor), 0);

    // Latched down: the pressed fill.
    flat.SetGroupIndex(1);
    flat.SetDown(true);
    EXPECT_GT(CountColour(flat.RenderFace(), TECCharButton::DownColor), 100);
}

TEST(CharButtonLook, DisabledButtonDrawsCharacterAndExpandTextInGrey) {
    QWidget parent;
    TECCharButton button(&parent);
    button.resize(60, 30);
    button.SetFlat(true);
    button.SetFont(SharpFont());
    button.SetByte('M');
    // A changed copy is set back, so whatever is not assigned here stays as it was. That includes
    // the colour: the blue counted below is the expand text, the black is the character.
    TQVFont expand = button.ExpandFont();
    expand.Quality = TQVFontQuality::NonAntialiased;
    expand.Size = 8;
    button.SetExpandFont(expand);
    button.SetExpandText("F5");

    const QImage enabled = button.RenderFace();
    EXPECT_GT(CountColour(enabled, clBlack), 20);
    EXPECT_GT(CountColour(enabled, clBlue), 5);
    // No grey at first, so the grey counted after disabling can only come from the texts being
    // redrawn.
    EXPECT_EQ(CountColour(enabled, clGray), 0);
    // The second text stands in the top right corner.
    const QRect blue = InkBox(enabled, clBlue);
    EXPECT_GT(blue.left(), 40);
    EXPECT_LT(blue.top(), 10);

    button.setEnabled(false);
    const QImage disabled = button.RenderFace();
    EXPECT_EQ(button.State(), TButtonState::bsDisabled);
    EXPECT_EQ(CountColour(disabled, clBlack), 0);
    EXPECT_EQ(CountColour(disabled, clBlue), 0);
    // 25 is the sum of the two lower limits above, 20 for the character and 5 for the expand text,
    // so both must have turned grey.
    EXPECT_GT(CountColour(disabled, clGray), 25);
}

TEST(CharButtonLook, CharacterCellStartsAtPosY) {
    QWidget parent;
    TECCharButton button(&parent);
    button.resize(40, 40);
    button.SetFlat(true);
    button.SetFont(SharpFont());
    button.SetByte('M');
    button.SetPosX(10);
    // The whole letter shows below its cell's top, not above a baseline there.
    button.SetPosY(2);
    const QRect ink = InkBox(button.RenderFace(), clBlack);
    // A null box has no meaningful edges, so the test stops here instead of comparing them.
    ASSERT_FALSE(ink.isNull());
    EXPECT_GE(ink.top(), 2);
    // An M has no descender. Were 2 its baseline, only about two rows of it would be left on the
    // face, far fewer than 8.
    EXPECT_GE(ink.height(), 8);
    EXPECT_GE(ink.left(), 10);
}

TEST(CharButtonLook, CustomDrawReplacesTheFaceOnlyWithAHandler) {
    QWidget parent;
    TECCharButton button(&parent);
    button.resize(40, 30);
    button.SetFlat(true);
    button.SetFont(SharpFont());
    button.SetByte('M');
    button.SetCustomDraw(true);
    // Without a handler the normal face.
    EXPECT_GT(CountColour(button.RenderFace(), clBlack), 20);

    QRect given;
    button.OnDrawCharButton = [&](TECCharButton&, TQVCanvas& canvas, const QRect& rect) {
        given = rect;
        canvas.SetBrush(clRed);
        // QRect's right() and bottom() are the last pixels inside, while FillRect takes the edge
        // after them, hence the + 1. For the rectangle (1, 1, 38, 28) the call is FillRect(1, 1,
        // 39, 29).
        canvas.FillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    };
    const QImage face = button.RenderFace();
    // The handler gets the face of 40 x 30 less one pixel on each side.
    EXPECT_EQ(given, QRect(1, 1, 38, 28));
    EXPECT_EQ(CountColour(face, clBlack), 0);
    // Exactly 1064 pixels: the whole given rectangle arrives on the face, and nothing is drawn
    // over it afterwards.
    EXPECT_EQ(CountColour(face, clRed), 38 * 28);
}

TEST(CharButtonLook, GlyphStatesComeFromTheStripOrTheFirstImage) {
    // Two frames: red for up, blue for disabled; the bottom-left pixel's colour (white) is transparent.
    QImage strip(20, 10, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    painter.fillRect(2, 2, 6, 6, Qt::red);
    painter.fillRect(12, 2, 6, 6, Qt::blue);
    // The painter must finish before the image it draws on is handed to the button.
    painter.end();
    QWidget parent;
    TECCharButton button(&parent);
    button.resize(40, 30);
    // The bare button may have white pixels of its own. They are counted before a glyph is set, so
    // that an equal count later shows the glyph's white was left out.
    const int whiteOfFrame = CountColour(button.RenderFace(), clWhite);
    button.SetGlyph(strip);
    // Splits the strip of 20 pixels into two frames of 10. Each holds a square of 6 x 6, which
    // gives the 36 pixels expected below.
    button.SetNumGlyphs(2);
    EXPECT_EQ(CountColour(button.RenderFace(), clRed), 36);
    EXPECT_EQ(CountColour(button.RenderFace(), clWhite), whiteOfFrame);
    button.setEnabled(false);
    EXPECT_EQ(CountColour(button.RenderFace(), clBlue), 36);
    // Held down, the missing down frame is the first one.
    button.setEnabled(true);
    qvtest::Press(button, {5, 5});
    EXPECT_EQ(CountColour(button.RenderFace(), clRed), 36);
    qvtest::Release(button, {5, 5});

    // The silhouette: grey where the glyph is drawn.
    TQVBitmapCanvas canvas(10, 10);
    // The canvas is as large as one frame, so the silhouette drawn at its origin fits completely.
    button.DrawGlyphShadow(canvas, 0, 0);
    EXPECT_EQ(CountColour(canvas.Image(), clGray), 36);
}

TEST(CharButtonLook, GlyphAndCaptionFollowTheLayout) {
    // A red square in a white (transparent) border.
    QImage glyph(10, 10, QImage::Format_RGB32);
    glyph.fill(Qt::white);
    // The temporary painter ends with this statement, so the glyph is free for use on the next
    // line.
    QPainter(&glyph).fillRect(1, 1, 8, 8, Qt::red);
    struct TCase {
        TButtonLayout Layout;
        // Where the caption's ink lies from the glyph's.
        bool Right, Below;
        bool Horizontal;
    };
    for (const TCase& c : {TCase{TButtonLayout::blGlyphLeft, true, false, true},
                           TCase{TButtonLayout::blGlyphRight, false, false, true},
                           TCase{TButtonLayout::blGlyphTop, false, true, false},
                           TCase{TButtonLayout::blGlyphBottom, false, false, false}}) {
        QWidget parent;
        TECCharButton button(&parent);
        button.resize(80, 60);
        button.SetFlat(true);
        button.SetFont(SharpFont());
        button.SetGlyph(glyph);
        button.SetCaption("&Mix");
        button.SetLayout(c.Layout);
        const QImage face = button.RenderFace();
        const QRect glyphBox = InkBox(face, clRed);
        const QRect textBox = InkBox(face, clBlack);
        // The square arrives whole, so the caption does not cover any of it. Its size also shows
        // that the white border was not drawn in red.
        ASSERT_EQ(glyphBox.size(), QSize(8, 8));
        ASSERT_FALSE(textBox.isNull());
        if (c.Horizontal) {
            // Each side is tested for both outcomes. With Right true the text must start after the
            // glyph and must not end before it; together the two checks also rule out an overlap.
            EXPECT_EQ(c.Right, textBox.left() > glyphBox.right()) << int(c.Layout);
            EXPECT_EQ(!c.Right, textBox.right() < glyphBox.left()) << int(c.Layout);
            // Centred as a block with the spacing of 4 between them (the text has a little side bearing).
            const int gap = c.Right ? textBox.left() - glyphBox.right() - 1 : glyphBox.left() - textBox.right() - 1;
            // The gap counts the free columns between the boxes. As right() lies inside the box,
            // one is subtracted: an edge at 30 and text from 36 leave 5.
            EXPECT_GE(gap, 4);
            EXPECT_LE(gap, 7);
        } else {
            EXPECT_EQ(c.Below, textBox.top() > glyphBox.bottom()) << int(c.Layout);
            EXPECT_EQ(!c.Below, textBox.bottom() < glyphBox.top()) << int(c.Layout);
            // The middle of 80 pixels. A square of even width has no middle column: one from 36 to
            // 43 has its centre() at 39, hence the tolerance of 1.
            EXPECT_NEAR(glyphBox.center().x(), 40, 1);
        }
    }
}

TEST(CharButtonLook, TransparentButtonShowsItsParent) {
    QWidget parent;
    parent.resize(60, 40);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(0x20, 0x80, 0x40));
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    TECCharButton button(&parent);
    button.setGeometry(10, 10, 24, 24);
    button.SetFlat(true);
    // Set while the button is still transparent, so the first grab must not show it. The test
    // never asks for transparency and so relies on it being the default.
    button.SetColor(clRed);
    parent.show();
    const QImage transparent = parent.grab().toImage();
    // The point is in the parent's coordinates and lies at (10, 10) within the button. This holds
    // for a device pixel ratio of 1, as a grab is made in device pixels.
    EXPECT_EQ(QColor(transparent.pixel(20, 20)), QColor(0x20, 0x80, 0x40));
    button.SetTransparent(false);
    const QImage opaque = parent.grab().toImage();
    EXPECT_EQ(QColor(opaque.pixel(20, 20)), QColor(Qt::red));
}

TEST(CharButtonLanguage, CaptionAndHintComeFromTheLanguageFile) {
    QWidget form;
    // The name is the first part of the paths below, by which the button is found under the form.
    // The form, as its parent, deletes it.
    auto* button = qv::Named(new TECCharButton(&form), "SBMix");
    TECLanguageValue value;
    value.String = "Mischen";
    EXPECT_TRUE(SetPropertyByPath(form, "SBMix.Caption", value));
    EXPECT_EQ(button->Caption(), "Mischen");
    value.String = "Mischt die Spuren";
    EXPECT_TRUE(SetPropertyByPath(form, "SBMix.Hint", value));
    // The path says Hint, but the value ends up in Qt's tool tip.
    EXPECT_EQ(button->toolTip(), "Mischt die Spuren");
}

TEST(CharButtonGrab, ButtonsInEachState) {
    // Rows: flat with a black border, flat plain, raised; columns: up, hot,
    // held, latched, disabled, with drop part.
    QWidget parent;
    parent.resize(400, 200);
    TQVFont music;
    music.Name = MusicFontName;
    music.Size = 16;
    const int columns = 6;
    // Cells are 36 x 34 apart with a margin of 4 at each side: 6 * 36 + 8 = 224 wide and 3 * 34 +
    // 8 = 110 high.
    QImage sheet(columns * 36 + 8, 3 * 34 + 8, QImage::Format_ARGB32);
    sheet.fill(qRgb(0xF0, 0xF0, 0xF0));
    QPainter painter(&sheet);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Each button lives only for its own cell, so the latched ones of different rows, all
            // in group 1, never meet and cannot release one another.
            TECCharButton button(&parent);
            // The last column gets 10 pixels more, as much as its drop part takes, and at 34 still
            // fits the cell of 36.
            button.resize(column == 5 ? 34 : 24, 28);
            button.SetFlat(row < 2);
            button.SetBlackBorder(row == 0);
            button.SetFont(music);
            button.SetByte(column % 2 ? 66 : 44);
            button.SetPosX(7);
            button.SetPosY(-12);
            button.SetExpandText(column == 0 ? "Q" : "");
            button.SetGroupIndex(column == 3 ? 1 : 0);
            if (column == 1) qvtest::Enter(button);
            if (column == 2) qvtest::Press(button, {5, 5});
            if (column == 3) button.SetDown(true);
            if (column == 4) button.setEnabled(false);
            if (column == 5) button.SetDropWidth(10);
            painter.drawImage(4 + column * 36, 4 + row * 34, button.RenderFace());
        }
    }
    painter.end();
    // Three times the size, pixel for pixel, to see the edges.
    EXPECT_TRUE(qvtest::SaveControlGrab(sheet.scaled(sheet.size() * 3), "glyph-buttons"));
}

// A caption wider than the face is drawn in a smaller font that fits beside
// the drop part; one that fits keeps the button's font.
TEST(CharButtonLook, CaptionShrinksToFitItsFace) {
    QWidget parent;
    // Set on the parent because child widgets inherit its font, so the buttons start from 12
    // points without a SetFont call.
    QFont big = parent.font();
    big.setPointSizeF(12);
    parent.setFont(big);
    struct TCase {
        const char* Caption;
        int Width, Drop;
        bool Smaller;
    };
    // The room is the width less the drop part and 2 pixels: 38 for Remove, 42 for Guitar and 22
    // for C.
    const TCase cases[] = {{"Remove", 40, 0, true}, {"Guitar", 56, 12, true}, {"C", 36, 12, false}};
    for (const TCase& c : cases) {
        TECCharButton button(&parent);
        button.SetFlat(true);
        button.SetCaption(c.Caption);
        button.resize(c.Width, 18);
        button.SetDropWidth(c.Drop);
        // Serves only to measure the text in the font the button chose; nothing is drawn on it.
        TQVCanvas canvas;
        canvas.SetFont(button.CaptionFont());
        EXPECT_LE(canvas.TextWidth(c.Caption), c.Width - c.Drop - 2) << c.Caption;
        EXPECT_EQ(button.CaptionFont().Size < button.Font().Size, c.Smaller) << c.Caption;
    }
}
