// The barre and harmonics dialogs: the style byte both ways (and the
// types and amounts the dialog cannot show), the Roman fret strip and its
// scrolling, the remembered values held to their ranges, the line style
// with its popup and its button face, and both as the program's entry
// dialogs.
#include <gtest/gtest.h>

#include "tests/document/testhost.h"
#include "tests/setup/execanswer.h"
#include "tests/support/tempdir.h"

#include "controls/buttons/charbutton.h"
#include "controls/fretboard/checkboxes.h"
#include "controls/settings/settingsstore.h"
#include "editor/tools/barreharmonics.h"
#include "editor/tools/popups/stylepopups.h"
#include "editor/tools/tooldialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <QSpinBox>

#include <filesystem>
#include <memory>

namespace qvtest {
namespace {

using namespace qv;
namespace fs = std::filesystem;

class BarreHarmonicsTest : public ::testing::Test {
protected:
    void SetUp() override { fs::remove(Path); }
    void TearDown() override { fs::remove(Path); }
    const fs::path Path = TestTempPath("barre-harmonics.ini");
    TQVSettingsStore Store{Path.string()};
};

TEST(FretToRoman, OnesBehindTheTens) {
    const struct {
        int N;
        const char* Roman;
    } cases[] = {{1, "I"}, {4, "IV"}, {9, "IX"}, {10, "X"}, {14, "XIV"}, {19, "XIX"}, {20, "XX"}, {24, "XXIV"}};
    for (const auto& c : cases) EXPECT_EQ(FretToRoman(c.N), c.Roman) << c.N;
}

// The style byte shown and read back: type, amount, brackets; a type of 3
// shows the last entry and an amount above 5 none, both given back as they
// came until the user picks another.
TEST_F(BarreHarmonicsTest, BarreStyleBothWays) {
    TFBarreProperties dialog(nullptr);
    const auto checkedAmount = [&]() -> int {
        const QRadioButton* buttons[] = {dialog.RBAll, dialog.RB16, dialog.RB13,
                                         dialog.RB12,  dialog.RB23, dialog.RB56};
        for (int i = 0; i < 6; ++i)
            if (buttons[i]->isChecked()) return i;
        return -1;
    };
    const struct {
        int Style;
        int ShownType, ShownAmount;
        bool Brackets;
        const char* Pick; // a control the user clicks, nil for none
        int Expected;
    } cases[] = {
        {0x53, 1, 3, true, nullptr, 0x53},
        {0x00, 0, 0, false, nullptr, 0x00},
        {0x25, 2, 5, false, nullptr, 0x25},
        {0x30, 2, 0, false, nullptr, 0x30},
        {0x19, 1, -1, false, nullptr, 0x19},
        {0x7F, 2, -1, true, nullptr, 0x7F},
        {0x19, 1, -1, false, "RB13", 0x12},
        {0x32, 2, 2, false, "type0", 0x02},
        {0x14, 1, 4, false, "RBAll", 0x10},
    };
    for (const auto& c : cases) {
        dialog.SetBarreStyle(c.Style);
        EXPECT_EQ(dialog.RGType->ItemIndex(), c.ShownType) << std::hex << c.Style;
        EXPECT_EQ(checkedAmount(), c.ShownAmount) << std::hex << c.Style;
        EXPECT_EQ(dialog.CBBrackets->isChecked(), c.Brackets) << std::hex << c.Style;
        if (c.Pick && std::string(c.Pick) == "type0")
            dialog.RGType->Button(0)->click();
        else if (c.Pick)
            dialog.findChild<QRadioButton*>(c.Pick)->click();
        EXPECT_EQ(dialog.GetBarreStyle(), c.Expected) << std::hex << c.Style;
    }
}

// The first start shows fret 1, "1/2 BII" over a half and the dotted line;
// stored values out of their ranges are held to them; all three are
// written when the dialog closes, also on Cancel.
TEST_F(BarreHarmonicsTest, RememberedValuesHeldToTheirRanges) {
    {
        TFBarreProperties barre(&Store);
        EXPECT_EQ(barre.GetFret(), 1);
        EXPECT_EQ(barre.GetBarreStyle(), 19);
        EXPECT_EQ(barre.RGType->ItemIndex(), 1);
        EXPECT_TRUE(barre.RB12->isChecked());
        EXPECT_EQ(barre.LineStyle(), 2);
        TFFlajoletProperties harmonics(&Store);
        EXPECT_EQ(harmonics.PressedFret(), 0);
        EXPECT_EQ(harmonics.GetContinue(), 0);
        EXPECT_EQ(harmonics.LineStyle(), 2);
    }
    const struct {
        int Fret, Style, LineStyle;
        int BarreFret, BarreStyle, Harmonic, HarmonicContinue, Line;
    } cases[] = {
        {99, 300, 9, 31, 127, 23, 1, 6},
        {-5, -1, -3, 1, 0, 0, 0, 0},
        {7, 0x41, 4, 7, 0x41, 7, 1, 4},
    };
    for (const auto& c : cases) {
        for (const char* section : {"FBarreProperties", "FFlajoletProperties"}) {
            Store.WriteRegInteger(section, "Fret", c.Fret);
            Store.WriteRegInteger(section, "Style", c.Style);
            Store.WriteRegInteger(section, "LineStyle", c.LineStyle);
        }
        TFBarreProperties barre(&Store);
        EXPECT_EQ(barre.GetFret(), c.BarreFret) << c.Fret;
        EXPECT_EQ(barre.GetBarreStyle(), c.BarreStyle) << c.Style;
        EXPECT_EQ(barre.LineStyle(), c.Line) << c.LineStyle;
        TFFlajoletProperties harmonics(&Store);
        EXPECT_EQ(harmonics.PressedFret(), c.Harmonic) << c.Fret;
        EXPECT_EQ(harmonics.GetContinue(), c.HarmonicContinue) << c.Style;
        EXPECT_EQ(harmonics.LineStyle(), c.Line) << c.LineStyle;
    }
    {
        TFBarreProperties barre(&Store);
        barre.SetFret(12);
        barre.SetBarreStyle(0x53);
        barre.LineStyleChosen(3);
        TFFlajoletProperties harmonics(&Store);
        harmonics.SetFret(20);
        harmonics.SetContinue(1);
        harmonics.reject();
        barre.reject();
    }
    EXPECT_EQ(Store.ReadRegInteger("FBarreProperties", "Fret", 0), 12);
    EXPECT_EQ(Store.ReadRegInteger("FBarreProperties", "Style", 0), 0x53);
    EXPECT_EQ(Store.ReadRegInteger("FBarreProperties", "LineStyle", 0), 3);
    EXPECT_EQ(Store.ReadRegInteger("FFlajoletProperties", "Fret", 0), 20);
    EXPECT_EQ(Store.ReadRegInteger("FFlajoletProperties", "Style", 0), 1);
    EXPECT_FALSE(Store.ReadRegString("FFlajoletProperties", "Bounds", "").empty());
}

// The strip of 24 buttons: a fret pressed scrolls into the window of
// sixteen; the arrows (and keys) move it by a button between 0 and -184;
// a fret index past the strip presses nothing.
TEST_F(BarreHarmonicsTest, FretStripScrolls) {
    TFFlajoletProperties dialog(nullptr);
    EXPECT_EQ(dialog.PButtons->width(), 552);
    EXPECT_EQ(dialog.PFret->width(), 368);
    EXPECT_EQ(dialog.FretButton(18)->Caption(), "XIX");
    EXPECT_EQ(dialog.FretButton(1)->geometry(), QRect(23, 0, 24, 24));

    const struct {
        int Fret;
        int Offset, Got;
        bool Pressed;
    } frets[] = {{20, -115, 20, true}, {23, -184, 23, true}, {0, 0, 0, true}, {24, 0, 0, false}, {30, 0, 0, false}};
    for (const auto& c : frets) {
        dialog.SetFret(c.Fret);
        EXPECT_EQ(dialog.StripOffset(), c.Offset) << c.Fret;
        EXPECT_EQ(dialog.GetFret(), c.Got) << c.Fret;
        EXPECT_EQ(dialog.PressedFret().has_value(), c.Pressed) << c.Fret;
        EXPECT_EQ(dialog.PButtons->x(), dialog.StripOffset());
    }
    dialog.SetFret(0);
    for (int i = 0; i < 6; ++i) dialog.CBFretLeft->Click();
    EXPECT_EQ(dialog.StripOffset(), 0);
    for (int i = 0; i < 9; ++i) dialog.CBFretRight->Click();
    EXPECT_EQ(dialog.StripOffset(), -184);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &left);
    EXPECT_EQ(dialog.StripOffset(), -161);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &right);
    QApplication::sendEvent(&dialog, &right);
    EXPECT_EQ(dialog.StripOffset(), -184);
    // Pressing a button takes it.
    dialog.FretButton(9)->Click();
    EXPECT_EQ(dialog.GetFret(), 9);
}

// The popup under the line-style button shows the current style and its
// pick becomes the dialog's; the button face draws its two rows of the
// pen style (none for the clear pen).
TEST_F(BarreHarmonicsTest, LineStylePickedFromThePopup) {
    TFBarreProperties dialog(nullptr);
    dialog.show();
    TFLineStyles* popup = dialog.CBLineStyleButtonClick();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->OnSelect);
    popup->OnSelect(popup, 0);
    EXPECT_EQ(dialog.LineStyle(), 0);
    popup->close();
    const auto navyPixels = [&] {
        const QImage face = dialog.CBLineStyle->RenderFace();
        int count = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                if (face.pixelColor(x, y) == QColor(0, 0, 0x80)) ++count;
        return count;
    };
    const int solid = navyPixels();
    EXPECT_GT(solid, 40);
    dialog.LineStyleChosen(2);
    const int dotted = navyPixels();
    EXPECT_GT(dotted, 0);
    EXPECT_LT(dotted, solid);
    dialog.LineStyleChosen(5);
    EXPECT_EQ(navyPixels(), 0);
}

// Both as the program's entry dialogs: inserted with the remembered values;
// edited with the item's, a barre type, amount or harmonic fret the dialog
// cannot show given back as it came.
TEST_F(BarreHarmonicsTest, EntryDialogsInsertAndEdit) {
    TTestHost host(TestTempPath("barre-harmonics-host.ini"));
    TQVToolDialogs tools(host);
    tools.DialogStore = &Store;
    std::function<int(QDialog&)> act;
    TExecAnswer answer([&](QDialog& dialog) { return act(dialog); });

    act = [](QDialog& dialog) {
        auto& barre = dynamic_cast<TFBarreProperties&>(dialog);
        barre.SetFret(5);
        barre.CBBrackets->setChecked(true);
        return int(QDialog::Accepted);
    };
    const auto inserted = tools.BarreProperties();
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->Fret, 5);
    EXPECT_EQ(inserted->Flags, 19 | 0x40);

    const struct {
        TQVBarreValues In;
        TQVBarreValues Out;
    } barres[] = {
        {{7, 3, 9, false, 4}, {7, 3, 9, false, 4}},
        {{2, 1, 3, true, 0}, {2, 1, 3, true, 0}},
        {{31, 0, 5, false, 6}, {31, 0, 5, false, 6}},
    };
    act = [](QDialog&) { return int(QDialog::Accepted); };
    for (const auto& c : barres) {
        const auto out = tools.BarreItemProperties(c.In);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->Fret, c.Out.Fret);
        EXPECT_EQ(out->Type, c.Out.Type) << c.In.Type;
        EXPECT_EQ(out->Amount, c.Out.Amount) << c.In.Amount;
        EXPECT_EQ(out->Brackets, c.Out.Brackets);
        EXPECT_EQ(out->LineStyle, c.Out.LineStyle);
    }

    const struct {
        TQVHarmonicValues In;
        int Press; // -1: nothing pressed
        TQVHarmonicValues Out;
    } harmonics[] = {
        {{-1, true, 3}, -1, {-1, true, 3}},  // a fret of 30 on the item
        {{-1, false, 1}, 5, {5, false, 1}},
        {{12, false, 2}, -1, {12, false, 2}},
        {{12, true, 2}, 0, {0, true, 2}},
    };
    for (const auto& c : harmonics) {
        act = [&](QDialog& dialog) {
            auto& flajolet = dynamic_cast<TFFlajoletProperties&>(dialog);
            EXPECT_EQ(flajolet.PressedFret().value_or(-1), c.In.Fret);
            if (c.Press >= 0) flajolet.FretButton(c.Press)->Click();
            return int(QDialog::Accepted);
        };
        const auto out = tools.HarmonicProperties(c.In);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->Fret, c.Out.Fret) << c.In.Fret << " " << c.Press;
        EXPECT_EQ(out->Continue, c.Out.Continue);
        EXPECT_EQ(out->LineStyle, c.Out.LineStyle);
    }
    act = [](QDialog&) { return int(QDialog::Accepted); };
    const auto flajolet = tools.FlajoletProperties();
    ASSERT_TRUE(flajolet);
    EXPECT_EQ(flajolet->FretIndex, 0); // the last edit's button
    EXPECT_TRUE(flajolet->Continue);
    fs::remove(TestTempPath("barre-harmonics-host.ini"));
}

} // namespace
} // namespace qvtest
