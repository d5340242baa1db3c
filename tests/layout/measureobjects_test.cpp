// Graphic objects and texts in a measure: their boxes with room for the
// handles, measured and kept text sizes, turned texts and the anchors of
// aligned texts.
#include "model/graphics.h"
#include "model/oleobject.h"
#include "passtree.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::PassTree;

// Makes an item in the first part's measure of the first column, the column the tests lay out. The
// cast is unchecked, so the type code must be the one that CreateItem turns into a T.
template <class T>
T* Object(PassTree& tree, uint8_t type) {
    return static_cast<T*>(CreateItem(type, tree.Measure(0, 0)));
}

// Encodes a blank picture entirely in memory, so the image test needs no file; only its pixel size
// matters there.
std::vector<uint8_t> PngOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // A QImage made from a size alone has uninitialised pixels, so they are filled before
    // encoding.
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named because a buffer has no file suffix to take it from.
    image.save(&buffer, "PNG");
    // The two iterators select the vector's range constructor, which copies the bytes out before
    // the local array goes away.
    return {bytes.begin(), bytes.end()};
}

// Each kind of figure is placed by its own fields and laid out in one pass; the expected boxes are
// those bounds widened on every side by a margin that depends on the kind.
TEST(MeasureObjects, FiguresGetTheirBoxWithRoomForTheHandles) {
    PassTree tree;
    auto* rectangle = Object<TQVRectangle>(tree, itRectangle);
    rectangle->SetX(TQVViewStyle::vsAll, 10);
    rectangle->SetY(TQVViewStyle::vsAll, 20);
    rectangle->Data().SetU16(RectRec::Width, 100);
    rectangle->Data().SetU16(RectRec::Height, 50);
    auto* line = Object<TQVLine>(tree, itLine);
    line->SetX2(TQVViewStyle::vsAll, 100);
    line->SetY2(TQVViewStyle::vsAll, 50);
    // The same diagonal as the line above, but running from its lower right end to its upper left.
    auto* backwards = Object<TQVLine>(tree, itLine);
    backwards->SetX1(TQVViewStyle::vsAll, 100);
    backwards->SetY1(TQVViewStyle::vsAll, 50);
    auto* polyline = Object<TQVPolyline>(tree, itPolyline);
    polyline->SetX(TQVViewStyle::vsAll, -8);
    polyline->SetWidth(TQVViewStyle::vsComposition, 40);
    polyline->SetHeight(TQVViewStyle::vsComposition, 16);
    auto* arc = Object<TQVArc>(tree, itArc);
    arc->Data().SetU16(ArcRec::Width, 80);
    arc->Data().SetU16(ArcRec::Height, 40);
    arc->Data().SetI16(ArcRec::StartX, 120); // a radial point right of the box
    arc->Data().SetI16(ArcRec::EndY, -30);   // one above it
    auto* ole = Object<TQVOleObject>(tree, itOleObject);
    ole->Data().SetU16(OleRec::Width, 64);
    ole->Data().SetU16(OleRec::Height, 32);
    // Set before the layout so that the check further down can show the pass clears it.
    ole->FRunFlags |= RunFlag::Selected;
    tree.LayoutColumn(0);

    // The margin is 24: 10 - 24 = -14 and 20 - 24 = -4, then 10 + 100 + 24 = 134 and 20 + 50 + 24
    // = 94.
    EXPECT_EQ(rectangle->LayoutItem->Rect, (TQVCalcRect{-14, -4, 134, 94}));
    // The room around a line depends on its direction: 88 on each side here, 40 for the reversed
    // one below.
    EXPECT_EQ(line->LayoutItem->Rect, (TQVCalcRect{-88, -88, 188, 138}));
    EXPECT_EQ(backwards->LayoutItem->Rect, (TQVCalcRect{-40, -40, 140, 90}));
    EXPECT_EQ(polyline->LayoutItem->Rect, (TQVCalcRect{-32, -24, 56, 40}));
    // Rect2 is the 80 x 40 box with its margin of 24, without regard to the radial points. Rect
    // also takes those in: 120 + 24 = 144 on the right and -30 - 24 = -54 at the top.
    EXPECT_EQ(arc->LayoutItem->Rect2, (TQVCalcRect{-24, -24, 104, 64}));
    EXPECT_EQ(arc->LayoutItem->Rect, (TQVCalcRect{-24, -54, 144, 64}));
    EXPECT_EQ(ole->LayoutItem->Rect, (TQVCalcRect{-24, -24, 88, 56}));
    EXPECT_FALSE(ole->FRunFlags & RunFlag::Selected);
    // The element type is spelled out because the pointers are of different classes and would not
    // deduce to one.
    for (const TQVItem* item : std::vector<const TQVItem*>{rectangle, line, polyline, arc, ole}) {
        EXPECT_EQ(item->LayoutItem->Anchor, AnchorX::AtTick | AnchorY::SystemTop);
        EXPECT_EQ(item->LayoutItem->StaffObject, tree.parts[0]->GetStaff(0));
    }
}

TEST(MeasureObjects, AnImageWithoutASizeTakesItsPicturesAndKeepsIt) {
    PassTree tree;
    auto* image = Object<TQVImage>(tree, itImage);
    image->Picture.NewGraphic(TQVGraphicKind::Png)->LoadFromBytes(PngOf(30, 20));
    auto* sized = Object<TQVImage>(tree, itImage);
    sized->Picture.NewGraphic(TQVGraphicKind::Png)->LoadFromBytes(PngOf(30, 20));
    sized->Data().SetU16(ImageRec::Width, 100);
    sized->Data().SetU16(ImageRec::Height, 60);
    tree.LayoutColumn(0);
    // Eight layout units per pixel: 30 x 8 = 240 and 20 x 8 = 160. The size is written back into
    // the image's record, while the second image keeps the size it was given.
    EXPECT_EQ(image->Data().U16(ImageRec::Width), 240);
    EXPECT_EQ(image->Data().U16(ImageRec::Height), 160);
    EXPECT_EQ(image->LayoutItem->Rect, (TQVCalcRect{-24, -24, 264, 184}));
    EXPECT_EQ(sized->LayoutItem->Rect, (TQVCalcRect{-24, -24, 124, 84}));
}

TEST(MeasureObjects, ATextAtEveryAnchor) {
    // A kept size of 200 x 60 at (16, 8): free at the tick, or hanging from
    // the page's left margin, centre or right margin.
    struct Case {
        uint8_t placement;
        // Placements 1 to 3 ignore the text's X of 16 and put its left edge, middle or right edge
        // at 0 of the anchor; Y stays 8 in all four cases.
        uint16_t anchor;
        TQVCalcRect rect;
    };
    const Case cases[] = {
        {0, AnchorX::AtTick | AnchorY::SystemTop, {16, 8, 216, 68}},
        {1, AnchorX::PageLeft | AnchorY::SystemTop, {0, 8, 200, 68}},
        {2, AnchorX::PageCentre | AnchorY::SystemTop, {-100, 8, 100, 68}},
        {3, AnchorX::PageRight | AnchorY::SystemTop, {-200, 8, 0, 68}},
    };
    for (const Case& c : cases) {
        PassTree tree;
        auto* text = Object<TQVText>(tree, itText);
        text->Lines = {"Andante"};
        text->SetX(TQVViewStyle::vsAll, 16);
        text->SetY(TQVViewStyle::vsAll, 8);
        text->Data().SetU16(TextRec::Width, 200);
        text->Data().SetU16(TextRec::Height, 60);
        // The placement sits in the high four bits of its byte.
        text->Data().SetU8(TextRec::Placement, static_cast<uint8_t>(c.placement << 4));
        text->Data().SetI16(TextRec::Tick, 128);
        text->SecondText = "link";
        tree.LayoutColumn(0);
        // Ends the test here rather than dereferencing a null layout item below.
        ASSERT_TRUE(text->LayoutItem) << int{c.placement};
        EXPECT_EQ(text->LayoutItem->Anchor, c.anchor) << int{c.placement};
        EXPECT_EQ(text->LayoutItem->Rect, c.rect) << int{c.placement};
        EXPECT_EQ(text->LayoutItem->Tick, 128);
        // With no link handler set, the second text arrives unchanged.
        EXPECT_EQ(text->LayoutItem->Text, "link");
    }
}

TEST(MeasureObjects, ATextIsMeasuredOnceAndAnEmptyOneIsStillLaidOut) {
    PassTree tree;
    auto* text = Object<TQVText>(tree, itText);
    text->Lines = {"Allegro ma non troppo", "dolce"};
    text->SetFontSize(12);
    auto* empty = Object<TQVText>(tree, itText);
    auto* turned = Object<TQVText>(tree, itText);
    turned->Lines = {"espressivo"};
    turned->Data().SetU16(TextRec::Angle, 90);
    // Brackets make the handler's work visible in the laid out text.
    tree.score.OnParceLink = [](TQVObject*, const std::string& link) { return "[" + link + "]"; };
    tree.LayoutColumn(0);

    // Measured, and the size kept in the text.
    const int width = text->Data().U16(TextRec::Width);
    const int height = text->Data().U16(TextRec::Height);
    EXPECT_GT(width, 64);
    EXPECT_GT(height, 0);
    // Unlike the figures, a text's box gets no margin for handles.
    EXPECT_EQ(text->LayoutItem->Rect, (TQVCalcRect{0, 0, width, height}));
    // The handler runs even for an empty second text.
    EXPECT_EQ(text->LayoutItem->Text, "[]");
    // Without lines: 128 high, and laid out all the same.
    ASSERT_TRUE(empty->LayoutItem);
    EXPECT_EQ(empty->Data().U16(TextRec::Height), 128);
    EXPECT_EQ(empty->LayoutItem->Rect, (TQVCalcRect{0, 0, empty->Data().U16(TextRec::Width), 128}));
    // Turned a quarter: the box stands on end; its size is not kept.
    ASSERT_TRUE(turned->LayoutItem);
    const TQVCalcRect box = turned->LayoutItem->Rect;
    EXPECT_EQ(turned->Data().U16(TextRec::Width), 0);
    // Unturned, this single line would be wider than high, so a box higher than wide shows that
    // the turn was applied.
    EXPECT_GT(box.Bottom - box.Top, box.Right - box.Left);
    EXPECT_EQ(turned->LayoutItem->Rect2.Top, box.Top);

    // A second layout uses the kept size.
    text->Data().SetU16(TextRec::Width, 300);
    tree.LayoutColumn(0);
    EXPECT_EQ(text->LayoutItem->Rect.Right, 300);
}

} // namespace
