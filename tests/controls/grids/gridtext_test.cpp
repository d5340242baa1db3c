/*
 * Checks the text helpers behind the grid cells: cutting text to a cell, reading numbers out of it
 * and filtering typed characters. Each test runs a table of cases; the drawing test reads the
 * calls recorded by a canvas instead of pixels.
 */
#include "controls/grids/gridtext.h"
#include "controls/grids/propertyview.h"
#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(GridText, TruncatedTextIsPlacedByAlignmentAndCutToItsRoom) {
    // Text widths depend on the font in use, so the cases are built from measured widths instead
    // of fixed numbers. Row four has word + 2 - 4 = word - 2 pixels of room and is cut; the last
    // row has room for the dots alone.
    TQVCanvas measure;
    const int word = measure.TextWidth("Volume");
    const int dots = measure.TextWidth("...");
    const struct {
        int width, margin;
        TAlignment alignment;
        QString text;
        bool drawn;
        int x; // expected left of the text, relative to the rectangle
        bool cut;
    } cases[] = {
        {200, 4, TAlignment::Left, "Volume", true, 4, false},
        {200, 4, TAlignment::Right, "Volume", true, 200 - word - 4, false},
        {200, 4, TAlignment::Center, "Volume", true, 100 - word / 2, false},
        {word + 2, 4, TAlignment::Left, "Volume", true, 4, true},  // 2 pixels short
        {3, 4, TAlignment::Left, "Volume", false, 0, false},       // narrower than the margin
        {4 + dots, 4, TAlignment::Left, "Volume", true, 4, false}, // no room for "...": drawn whole
    };
    for (const auto& c : cases) {
        TQVRecordingCanvas canvas;
        DrawTruncatedText(canvas, QRect(10, 20, c.width, 18), c.margin, c.alignment, c.text, 2);
        std::string out;
        for (const auto& call : canvas.Calls())
            if (call.rfind("TextOut(", 0) == 0) out = call;
        EXPECT_EQ(!out.empty(), c.drawn) << c.width;
        if (!c.drawn) continue;
        // The rectangle starts at 10, 20, so x is shifted by 10 and the final argument 2 puts the
        // text at 20 + 2 = 22.
        const std::string expectedStart = "TextOut(" + std::to_string(10 + c.x) + ",22,\"";
        EXPECT_EQ(out.rfind(expectedStart, 0), 0u) << out;
        const bool cut = out.find("...\"") != std::string::npos;
        EXPECT_EQ(cut, c.cut) << out;
        if (cut) {
            const std::string shown =
                out.substr(expectedStart.size(), out.find('"', expectedStart.size()) - expectedStart.size());
            EXPECT_LT(measure.TextWidth(shown), c.width - c.margin + 1) << shown;
        }
    }
}

TEST(GridText, LeadingNumbersAndIntegerReadings) {
    // A leading number may be followed by other text, as in 12 px, while the integer reading wants
    // the whole text to be an integer and gives 0 for 2.5 and 12 px. Blanks around 7 are ignored
    // by the integer reading but stop the leading one.
    const struct {
        QString text;
        double leading;
        int integer;
    } cases[] = {
        {"2.5", 2.5, 0}, {"-3", -3, -3}, {"12 px", 12, 0}, {"abc", 0, 0},
        {"", 0, 0},      {"1-2", 0, 0},  {" 7 ", 0, 7},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.leading) << c.text.toStdString();
        EXPECT_EQ(IntegerReading(c.text), c.integer) << c.text.toStdString();
    }
}

TEST(GridText, TypedCharactersByKind) {
    const QChar point = LocaleDecimalSeparator();
    const struct {
        TTypedChars kind;
        QString accepted, refused;
    } cases[] = {
        {TTypedChars::Integer, "+-0189", QString("aE ") + point},
        {TTypedChars::Decimal, QString("+-09") + point, "eEx"},
        {TTypedChars::Scientific, QString("+-09eE") + point, "x/"},
        {TTypedChars::Date, QString("09") + LocaleDateSeparator(), "+-x"},
        {TTypedChars::Time, QString("09") + LocaleTimeSeparator(), "+-x"},
        {TTypedChars::Any, "x+ ", ""},
    };
    for (const auto& c : cases) {
        for (QChar ch : c.accepted)
            EXPECT_TRUE(AcceptsTypedChar(c.kind, ch)) << int(c.kind) << ch.toLatin1();
        for (QChar ch : c.refused)
            EXPECT_FALSE(AcceptsTypedChar(c.kind, ch)) << int(c.kind) << ch.toLatin1();
        // Character 8 is Backspace, which has to work even in a cell that refuses letters.
        EXPECT_TRUE(AcceptsTypedChar(c.kind, QChar(8))); // control characters pass
    }
}
