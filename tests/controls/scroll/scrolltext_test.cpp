/*
 * Checks a control that draws a list of text lines, each with its own font and indent, shifted up
 * by OffsetY. Layout is tested on the image from RenderFace(): rows are predicted from the height
 * of an "A" in each font, and Ink() counts the drawn pixels where text should or should not be.
 * Repainting is tested apart from that, by counting paint events on a shown widget. The last test
 * saves a page of credits as a picture.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "controls/scroll/scrolltext.h"
#include "platform/graphics/canvas.h"
#include "tests/controls/buttons/mouse.h"
#include "tests/controls/grab.h"

using namespace qv;

namespace {

TQVFont FontOf(const char* name, double size, bool bold = false) {
    TQVFont font;
    font.Name = name;
    font.Size = size;
    font.Bold = bold;
    return font;
}

TECTextItem Line(const std::string& text, const TQVFont& font, int x = 0) {
    TECTextItem item;
    item.SetText(text);
    item.SetFont(font);
    item.SetX(x);
    return item;
}

int HeightOfA(const TQVFont& font) {
    TQVCanvas canvas;
    canvas.SetFont(font);
    return canvas.TextHeight("A");
}

// Pixels drawn on the clear face inside a rectangle.
int Ink(const QImage& face, QRect area) {
    // Callers pass areas that reach past the image; cutting them to its rectangle keeps pixel()
    // within valid coordinates.
    area &= face.rect();
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside, so both loops include them.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += qAlpha(face.pixel(x, y)) > 0;
    return count;
}

// Counts the paint events a widget gets.
class TPaintCounter : public QObject {
public:
    int Count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Count;
        // Returning false passes the event on, so the widget is still painted as usual.
        return false;
    }
};

} // namespace

TEST(ScrollText, LinesAreSpacedByTheHeightOfAInTheirOwnFont) {
    TECScrollText text;
    EXPECT_EQ(text.TextHeight(), 0);
    text.resize(200, 100);
    // Without lines the face is fully transparent, which lets Ink() tell text from background by
    // alpha alone.
    EXPECT_EQ(Ink(text.RenderFace(), text.rect()), 0);

    const TQVFont big = FontOf("Arial", 20, true);
    const TQVFont small = FontOf("Arial", 8);
    text.SetText({Line("Title", big), Line("one", small, 10), Line("two", small, 10)});
    EXPECT_EQ(text.TextHeight(), HeightOfA(big) + 2 * HeightOfA(small));
    EXPECT_GT(HeightOfA(big), HeightOfA(small));

    // The third line starts where the two above end; shifted by OffsetY.
    auto inkRows = [&](int from, int to) { return Ink(text.RenderFace(), QRect(0, from, 200, to - from)); };
    const int third = HeightOfA(big) + HeightOfA(small);
    EXPECT_GT(inkRows(third, third + HeightOfA(small)), 0);
    text.SetOffsetY(HeightOfA(big));
    // The text is one big and two small rows high. Shifted up by the big row it ends at 2 *
    // HeightOfA(small), which is what the first argument comes to, and nothing may be drawn below
    // that.
    EXPECT_EQ(inkRows(third - HeightOfA(big) + HeightOfA(small), 100), 0);
    EXPECT_GT(inkRows(0, HeightOfA(small)), 0);
    // X indents the line.
    EXPECT_EQ(Ink(text.RenderFace(), QRect(0, HeightOfA(small), 10, 100)), 0);
}

TEST(ScrollText, RepaintsOnlyForOffsetChangesAndWholeLists) {
    QWidget parent;
    parent.resize(200, 200);
    TECScrollText text(&parent);
    text.resize(200, 100);
    parent.show();
    TPaintCounter counter;
    text.installEventFilter(&counter);
    auto painted = [&] {
        // Resetting the count first and then running the waiting events ties the answer to what
        // was done since the last call.
        counter.Count = 0;
        QCoreApplication::processEvents();
        return counter.Count > 0;
    };
    // Uses up the paint events caused by showing the parent, which would otherwise be counted for
    // the first check.
    painted();
    // The offset is 0 already, and setting an equal value must not cause a repaint.
    text.SetOffsetY(0);
    EXPECT_FALSE(painted());
    text.SetOffsetY(5);
    EXPECT_TRUE(painted());

    text.SetText({Line("Credits", FontOf("Arial", 10))});
    EXPECT_TRUE(painted());
    int changes = 0;
    // The handler goes on the item held by the control, after SetText has put the list in.
    // Changing that item calls the handler but does not repaint the control by itself.
    text.Items()[0].OnChange = [&](TECTextItem&) { ++changes; };
    text.Items()[0].SetText("Thanks");
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(painted());
}

TEST(ScrollTextGrab, Credits) {
    TECScrollText text;
    text.resize(260, 150);
    text.SetText({Line("Quavertone", FontOf("Arial", 18, true), 10),
                  Line("Music notation for everyone", FontOf("Arial", 9), 12),
                  Line("", FontOf("Arial", 9)),
                  Line("Programming", FontOf("Times New Roman", 12, true), 10),
                  Line("A. Composer", FontOf("Arial", 10), 30),
                  Line("B. Arranger", FontOf("Arial", 10), 30),
                  Line("Music fonts", FontOf("Times New Roman", 12, true), 10),
                  Line("C. Engraver", FontOf("Arial", 10), 30)});
    text.SetOffsetY(4);
    QImage sheet(text.size(), QImage::Format_ARGB32);
    sheet.fill(qRgb(0xFF, 0xFF, 0xE8));
    QPainter painter(&sheet);
    // The face is transparent around the letters, so it is laid over a filled sheet to give the
    // picture a background.
    painter.drawImage(0, 0, text.RenderFace());
    painter.end();
    EXPECT_TRUE(qvtest::SaveControlGrab(sheet, "scroll-text-credits"));
}
