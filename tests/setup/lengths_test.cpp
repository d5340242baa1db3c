// Lengths in the setup dialogs: their texts in each measuring unit, the
// numbers read back, the characters a length edit takes, and an edit with
// its spin control bound to a model value.
#include "tests/setup/setupfixture.h"

#include "controls/grids/gridtext.h"
#include "editor/setup/lengths.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <limits>

namespace qvtest {
namespace {

using namespace qv;

// The texts below are written with '.', the separator of the C locale the
// tests run in.
std::string Local(std::string text) {
    const char separator = LocaleDecimalSeparator().toLatin1();
    for (char& c : text)
        if (c == '.') c = separator;
    return text;
}

TEST(Lengths, FormatInEachUnit) {
    const struct {
        double Value;
        TQVMetrix Metrix;
        const char* Text;
    } cases[] = {
        {14, TQVMetrix::rmMM, "14.000"},
        {1.75, TQVMetrix::rmMM, "1.750"},
        {0.0005, TQVMetrix::rmMM, "0.001"},
        {123456.5, TQVMetrix::rmMM, "123456.500"},
        {0.5512, TQVMetrix::rmInches, "0.5512"},
        {8.26771, TQVMetrix::rmInches, "8.2677"},
        {52.9, TQVMetrix::rmPixels, "53"},
        {52.4, TQVMetrix::rmPixels, "52"},
        {-3.5, TQVMetrix::rmMM, "-3.500"},
        {std::numeric_limits<double>::quiet_NaN(), TQVMetrix::rmMM, "0"},
        {std::numeric_limits<double>::infinity(), TQVMetrix::rmPixels, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatLength(c.Value, c.Metrix), Local(c.Text)) << c.Value;
}

TEST(Lengths, ParseTheLeadingNumber) {
    const struct {
        const char* Text;
        double Value;
        bool Ok;
    } cases[] = {
        {"12.5mm", 12.5, true},
        {"14.000", 14, true},
        {"  7.25", 7.25, true},
        {"53", 53, true},
        {".5", 0.5, true},
        {"3.", 3, true},
        {"", 0, true},
        {"-", 0, true},
        {"-4", 0, true},
        {"mm12", 0, true},
        {".", 0, true},
        {"1.2.3", 0, false},
        {"1..", 0, false},
    };
    for (const auto& c : cases) {
        bool ok = !c.Ok;
        EXPECT_DOUBLE_EQ(ParseLength(Local(c.Text), &ok), c.Value) << c.Text;
        EXPECT_EQ(ok, c.Ok) << c.Text;
    }
    EXPECT_DOUBLE_EQ(ParseLength(Local("2.5")), 2.5);
}

TEST(Lengths, TypedCharacters) {
    const QChar separator = LocaleDecimalSeparator();
    const struct {
        QChar Char;
        TQVMetrix Metrix;
        bool AllowMinus;
        bool Accepted;
    } cases[] = {
        {'7', TQVMetrix::rmMM, false, true},
        {'0', TQVMetrix::rmPixels, false, true},
        {separator, TQVMetrix::rmMM, false, true},
        {separator, TQVMetrix::rmInches, false, true},
        {separator, TQVMetrix::rmPixels, false, false},
        {'\b', TQVMetrix::rmPixels, false, true},
        {QChar(3), TQVMetrix::rmMM, false, true}, // Ctrl+C
        {'-', TQVMetrix::rmMM, false, false},
        {'-', TQVMetrix::rmMM, true, true},
        {'a', TQVMetrix::rmMM, false, false},
        {' ', TQVMetrix::rmMM, false, false},
        {'+', TQVMetrix::rmMM, true, false},
        {QChar(0x0663), TQVMetrix::rmMM, false, false}, // an Arabic-Indic digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(AcceptLengthChar(c.Char, c.Metrix, c.AllowMinus), c.Accepted) << static_cast<int>(c.Char.unicode());
}

class LengthEdit : public ::testing::Test {
protected:
    void SetUp() override {
        Spin.setRange(0, 10000);
        Binding.Get = [this] { return Value; };
        Binding.Set = [this](double v) {
            Value = v;
            ++Sets;
        };
        Binding.Metrix = [this] { return Metrix; };
        Binding.Busy = [this] { return IsBusy; };
        Binding.BeforeStep = [this] { ++BeforeSteps; };
        Binding.Changed = [this] { ++Changes; };
        Binding.Show();
        Sets = 0;
    }
    void Key(int key) { QTest::keyClick(&Edit, static_cast<Qt::Key>(key), Qt::NoModifier); }

    QWidget Form;
    QLineEdit Edit{&Form};
    QSpinBox Spin{&Form};
    TQVLengthEdit Binding{&Edit, &Spin};
    double Value = 14;
    TQVMetrix Metrix = TQVMetrix::rmMM;
    bool IsBusy = false;
    int Sets = 0, BeforeSteps = 0, Changes = 0;
};

TEST_F(LengthEdit, ShowWritesUnderTheGuard) {
    EXPECT_EQ(Edit.text().toStdString(), Local("14.000"));
    EXPECT_EQ(Spin.value(), 140);
    Value = 0.5512;
    Metrix = TQVMetrix::rmInches;
    Binding.Show();
    EXPECT_EQ(Edit.text().toStdString(), Local("0.5512"));
    EXPECT_EQ(Spin.value(), 6);
    // Its own writes set nothing.
    EXPECT_EQ(Sets, 0);
    EXPECT_EQ(Changes, 0);
    EXPECT_FALSE(Binding.Guarded());
}

TEST_F(LengthEdit, TypingSetsTheModelAndTheSpin) {
    Edit.clear();
    QTest::keyClicks(&Edit, QString::fromStdString(Local("12.5mm")));
    // The letters are refused; the number reaches the model.
    EXPECT_EQ(Edit.text().toStdString(), Local("12.5"));
    EXPECT_DOUBLE_EQ(Value, 12.5);
    EXPECT_EQ(Spin.value(), 125);
    EXPECT_GT(Changes, 0);
    // A second separator: the model keeps its value.
    QTest::keyClicks(&Edit, QString(LocaleDecimalSeparator()) + "3");
    EXPECT_DOUBLE_EQ(Value, 12.5);
    // Leaving the edit shows the model's value again.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&Edit, &out);
    EXPECT_EQ(Edit.text().toStdString(), Local("12.500"));
    // In pixels the separator is refused.
    Metrix = TQVMetrix::rmPixels;
    Edit.clear();
    QTest::keyClicks(&Edit, QString::fromStdString(Local("4.5")));
    EXPECT_EQ(Edit.text().toStdString(), "45");
    EXPECT_DOUBLE_EQ(Value, 45);
}

TEST_F(LengthEdit, ArrowKeysAndSpinClicksStep) {
    Key(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(Value, 14.1);
    EXPECT_EQ(Edit.text().toStdString(), Local("14.100"));
    EXPECT_EQ(Spin.value(), 141);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_DOUBLE_EQ(Value, 13.9);
    EXPECT_EQ(BeforeSteps, 3);
    EXPECT_EQ(Changes, 3);
    // The spin's arrows step the same way.
    Spin.stepUp();
    EXPECT_DOUBLE_EQ(Value, 14.0);
    Spin.stepDown();
    Spin.stepDown();
    EXPECT_DOUBLE_EQ(Value, 13.8);
    EXPECT_EQ(Edit.text().toStdString(), Local("13.800"));
    EXPECT_EQ(BeforeSteps, 6);
    // The owner's preparation runs before the step: a value of 0 starting
    // from the page's value.
    Value = 0;
    Binding.BeforeStep = [this] {
        if (Value == 0) Value = 20;
    };
    Key(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(Value, 20.1);
    // No step below 0.
    Value = 0.05;
    Binding.BeforeStep = nullptr;
    Key(Qt::Key_Down);
    EXPECT_DOUBLE_EQ(Value, 0);
}

TEST_F(LengthEdit, BusyOwnerIgnoresChanges) {
    IsBusy = true;
    Edit.setText("3");
    Key(Qt::Key_Up);
    Spin.stepUp();
    EXPECT_DOUBLE_EQ(Value, 14);
    EXPECT_EQ(Sets, 0);
    EXPECT_EQ(Changes, 0);
    // A text set by the owner outside the guard applies it.
    IsBusy = false;
    Edit.setText(QString::fromStdString(Local("7.25")));
    EXPECT_DOUBLE_EQ(Value, 7.25);
    EXPECT_EQ(Spin.value(), 73);
}

} // namespace
} // namespace qvtest
