/*
 * Builds the fretboard and radio group controls without showing them, changes them through their
 * setters and compares the numbers they compute with sums worked out by hand. Size and nut width
 * are set before geometry is read, because fret widths and note positions derive from them. Mark
 * changes and radio clicks are observed through callbacks, and the last test saves a rendered neck
 * as a picture.
 */
#include <gtest/gtest.h>

#include <QGridLayout>

#include "controls/fretboard/checkboxes.h"
#include "controls/fretboard/guitar.h"
#include "controls/language/propertypath.h"
#include "tests/controls/buttons/mouse.h"
#include "tests/controls/grab.h"

using namespace qv;

TEST(Guitar, FretWidthsShrinkByOnePixelFromTheNut) {
    struct TCase {
        int Length, Nut, Frets;
        int Base, First, Last;
    };
    // 677 pixels after the nut, 24 frets: 677 div 25 - 12 = 15.
    // 13 frets: 13 / 2 = 6.5 rounds to 6; a short neck keeps frets 1 pixel wide.
    for (const TCase& c : {TCase{697, 20, 24, 15, 38, 15}, TCase{300, 20, 13, 14, 26, 14}, TCase{60, 20, 24, -11, 12, 1}}) {
        TECGuitar guitar;
        guitar.resize(c.Length, 85);
        guitar.SetNutWidth(c.Nut);
        guitar.SetFretCount(c.Frets);
        EXPECT_EQ(guitar.FretWidthBase(), c.Base) << c.Length;
        // Fret n is Base + Frets - n wide, so the first is 15 + 23 = 38, 14 + 12 = 26 and -11 + 23
        // = 12. The last fret equals the base, except that -11 is raised to 1.
        EXPECT_EQ(guitar.FretWidth(1), c.First) << c.Length;
        EXPECT_EQ(guitar.FretWidth(c.Frets), c.Last) << c.Length;
    }
}

TEST(Guitar, CountsBelowOneAreRefused) {
    TECGuitar guitar;
    guitar.SetStringCount(-1);
    guitar.SetStringCount(0);
    guitar.SetFretCount(0);
    EXPECT_EQ(guitar.StringCount(), 6);
    EXPECT_EQ(guitar.FretCount(), 24);
    guitar.SetStringCount(4);
    // Four strings leave five gaps, 85 / 5 = 17; no resize was made, so the 85 is the control's
    // starting size across the strings.
    EXPECT_EQ(guitar.StringSpacing(), 85 / 5);
}

TEST(Guitar, NotePositionsFollowFretsStringsAndDirection) {
    TECGuitar guitar;
    guitar.resize(697, 85);
    guitar.SetNutWidth(20);
    QPoint p;
    // Strings from the top edge, 85 div 7 = 12 apart; frets from the nut on the left.
    EXPECT_EQ(guitar.NotePosition(0, 0, p), 10);
    EXPECT_EQ(p, QPoint(10, 12));
    EXPECT_EQ(guitar.NotePosition(1, 1, p), 18);   // (38 - 1) / 2
    EXPECT_EQ(p, QPoint(20 + 18, 24));
    EXPECT_EQ(guitar.NotePosition(5, 3, p), 17);   // (36 - 1) / 2
    // Across, 112 is the nut's 20, frets 38 and 37 passed in full, then 17 into the third. Down,
    // the sixth string lies at 6 * 12 = 72.
    EXPECT_EQ(p, QPoint(20 + 38 + 37 + 17, 72));

    // Past a short neck's shrinking frets every fret is 1 pixel wide; a huge fret answers at once.
    TECGuitar shortNeck;
    shortNeck.resize(60, 85);
    shortNeck.SetNutWidth(20);
    shortNeck.NotePosition(0, 15, p);
    // Frets 1 to 12 add up to 78 and frets 13 and 14 give 1 each, so the position 100 lies beyond
    // the 60 pixel control. The half width of fret 15 is (1 - 1) / 2 = 0.
    EXPECT_EQ(p.x(), 20 + (12 + 11 + 10 + 9 + 8 + 7 + 6 + 5 + 4 + 3 + 2 + 1 + 1 + 1) + 0);
    shortNeck.NotePosition(0, 2000000000, p);
    EXPECT_GT(p.x(), 1000000000);

    // The mirrored neck counts both axes from the far edges: 697 - 38 = 659 and 85 - 24 = 61.
    // Turned upright, the two swap places, and the resize keeps the neck 697 long.
    guitar.SetDirection(gdRightTop);
    guitar.NotePosition(1, 1, p);
    EXPECT_EQ(p, QPoint(697 - 38, 85 - 24));
    guitar.SetOrientation(goVertical);
    guitar.resize(85, 697);
    guitar.NotePosition(1, 1, p);
    EXPECT_EQ(p, QPoint(85 - 24, 697 - 38));
}

TEST(Guitar, SettingTheSameFretTwiceClearsTheMark) {
    TECGuitar guitar;
    std::vector<std::tuple<int, int, int>> events;
    guitar.OnFretChanged = [&](TECGuitar&, int s, int oldFret, int newFret) { events.emplace_back(s, oldFret, newFret); };
    guitar.SetFret(2, 3);
    guitar.SetFret(2, 3);
    EXPECT_EQ(guitar.Fret(2), 0);
    EXPECT_EQ(events, (std::vector<std::tuple<int, int, int>>{{2, 0, 3}, {2, 3, 0}}));

    // Clamped to FretCount + 1; strings outside ignored; 0 on an unmarked string does nothing.
    events.clear();
    guitar.SetFret(0, 99);
    EXPECT_EQ(guitar.Fret(0), 25);
    guitar.SetFret(6, 2);
    guitar.SetFret(-1, 2);
    guitar.SetFret(1, 0);
    EXPECT_EQ(events.size(), 1u);
    // More strings: the new ones start unmarked and take marks.
    guitar.SetStringCount(7);
    guitar.SetFret(6, 2);
    EXPECT_EQ(guitar.Fret(6), 2);
}

TEST(RadioGroup, ItemsColumnsAndItemIndex) {
    TECRadioGroup group;
    int clicks = 0;
    group.OnClick = [&](TECRadioGroup&) { ++clicks; };
    group.SetItems({"Up", "Down", "Left", "Right", "None"});
    group.SetColumns(2);
    EXPECT_EQ(group.ItemIndex(), -1);
    // Three rows: the first column holds items 0 to 2.
    auto* layout = static_cast<QGridLayout*>(group.layout());
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    // Five items in two columns need three rows, so item 3 starts the second column at row 0.
    layout->getItemPosition(layout->indexOf(group.Button(3)), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(QPoint(column, row), QPoint(1, 0));

    group.SetItemIndex(2);
    EXPECT_TRUE(group.Button(2)->isChecked());
    EXPECT_EQ(clicks, 1);
    group.Button(4)->click();
    EXPECT_EQ(group.ItemIndex(), 4);
    EXPECT_FALSE(group.Button(2)->isChecked());
    EXPECT_EQ(clicks, 2);
    group.SetItemIndex(9);
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_EQ(group.Button(4)->isChecked(), false);

    // The localisation renames the items and keeps the choice.
    group.SetItemIndex(1);
    QWidget form;
    group.setParent(&form);
    group.setObjectName("RGDirection");
    TECLanguageValue value;
    value.Kind = TECLanguageValue::Lines;
    value.List = {"Oben", "Unten", "Links", "Rechts", "Keine"};
    EXPECT_TRUE(SetPropertyByPath(form, "RGDirection.Items", value));
    EXPECT_EQ(group.Button(1)->text(), "Unten");
    EXPECT_EQ(group.ItemIndex(), 1);
    // The form is declared after the group and is destroyed first; as parent it would delete the
    // group, which lives on the stack.
    group.setParent(nullptr);
}

TEST(GuitarGrab, NeckWithMarks) {
    TECGuitar guitar;
    guitar.resize(697, 85);
    guitar.SetNutWidth(20);
    guitar.SetFret(0, 3);
    guitar.SetFret(1, 2);
    guitar.SetFret(4, 12);
    guitar.OnGetNoteName = [](TECGuitar&, int, int fret) { return std::to_string(fret); };
    EXPECT_TRUE(qvtest::SaveControlGrab(guitar.RenderFace(), "fretboard"));
}
