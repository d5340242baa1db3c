// The calculator panel's keys and the calculator popup.
#include "controls/pickers/calculator.h"

#include "tests/controls/grab.h"
#include "tests/controls/pickers/pickerinput.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QLabel>

#include <cmath>

namespace {

using qv::TCalcState;
using qv::TECCalculatorPanel;
using pickertest::TBeepCounter;
using pickertest::TLocaleScope;

// Keys as the panel reads them: "<" is Backspace, "~" Esc, "!" Enter.
void Keys(TECCalculatorPanel& panel, const QString& keys) {
    for (QChar c : keys) {
        if (c == '<') c = QChar(8);
        else if (c == '~') c = QChar(27);
        else if (c == '!') c = QChar(13);
        panel.ProcessKey(c);
    }
}

TEST(CalculatorPanel, KeySequencesGiveTheDisplay) {
    TLocaleScope locale("en_GB");
    struct Case {
        const char* keys;
        const char* display;
        int results;   // OnResult(1) raised
        int beeps;
    } cases[] = {
        {"2+3=", "5", 1, 0},
        {"200+10%", "220", 1, 0},
        {"200*10%", "20", 1, 0},
        {"200-10%", "180", 1, 0},
        {"50/10%", "500", 1, 0},
        {"7*6!", "42", 1, 0},
        {"2+3=4", "4", 1, 0},           // a digit after a result starts a new number
        {"2+3*4=", "20", 1, 0},         // operators apply from left to right
        {"1/0=", "Error", 1, 1},
        {"1/0=5", "Error", 1, 1},       // every key but C is dropped in the error state
        {"1/0=C", "0", 1, 1},
        {"1/0=~", "0", 1, 1},
        {"9Q", "3", 0, 0},
        {"9_Q", "Error", 0, 1},         // square root of a negative number
        {"4R", "0.25", 0, 0},
        {"0R", "Error", 0, 1},
        {"5_<", "0", 0, 0},             // "-5" Backspace
        {"123<", "12", 0, 0},
        {"1.5.2", "1.52", 0, 0},        // one separator only
        {"1,5", "1.5", 0, 0},           // a comma is the separator key too
        {"000", "0", 0, 0},
        {"1234567890123456", "123456789012345", 0, 1},   // 15 digits, the 16th beeps
        {"5_1234567890123456", "-512345678901234", 0, 2}, // the sign does not count
        {"3+", "3", 0, 0},
    };
    for (const Case& c : cases) {
        TBeepCounter beeps;
        TECCalculatorPanel panel(true);
        int results = 0;
        panel.OnResult = [&](QObject* sender, int result) {
            EXPECT_EQ(sender, &panel);
            EXPECT_EQ(result, 1);
            ++results;
        };
        Keys(panel, c.keys);
        EXPECT_EQ(panel.DisplayText(), c.display) << c.keys;
        EXPECT_EQ(results, c.results) << c.keys;
        EXPECT_EQ(beeps.Count, c.beeps) << c.keys;
    }
}

TEST(CalculatorPanel, ResultsThatAreNotFiniteShowError) {
    TLocaleScope locale("en_GB");
    TBeepCounter beeps;
    TECCalculatorPanel panel(false);
    int errors = 0;
    panel.OnError = [&] { ++errors; };
    panel.ShowValue(1e300);
    EXPECT_EQ(panel.DisplayText(), "1E300");
    EXPECT_EQ(panel.State(), TCalcState::First);
    panel.ProcessKey('*');
    QApplication::clipboard()->setText("1E300");
    panel.ProcessKey(QChar(22));   // Ctrl+V
    panel.ProcessKey('=');
    EXPECT_EQ(panel.DisplayText(), "Error");
    EXPECT_EQ(panel.State(), TCalcState::Error);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(beeps.Count, 1);
    EXPECT_EQ(panel.DisplayValue(), 0);
}

TEST(CalculatorPanel, PasteCopyAndMemory) {
    TLocaleScope locale("en_GB");
    TECCalculatorPanel panel(true);
    QApplication::clipboard()->setText(QLocale().currencySymbol() + " 12.5 ");
    panel.ProcessKey(QChar(22));
    EXPECT_EQ(panel.DisplayText(), "12.5");
    QApplication::clipboard()->setText("twelve");
    panel.ProcessKey(QChar(22));
    EXPECT_EQ(panel.DisplayText(), "0");
    Keys(panel, "42");
    panel.ProcessKey(QChar(3));   // Ctrl+C
    EXPECT_EQ(QApplication::clipboard()->text(), "42");

    // Memory store, plus, recall and clear, with the "M" indicator.
    panel.ButtonClick(TECCalculatorPanel::kMemoryStore);
    EXPECT_EQ(panel.Memory(), 42);
    EXPECT_EQ(panel.MemoryIndicator()->text(), "M");
    Keys(panel, "8");
    EXPECT_EQ(panel.DisplayText(), "8");   // the store made the next digit start anew
    panel.ButtonClick(TECCalculatorPanel::kMemoryPlus);
    EXPECT_EQ(panel.Memory(), 50);
    Keys(panel, "~");
    panel.ButtonClick(TECCalculatorPanel::kMemoryRecall);
    EXPECT_EQ(panel.DisplayText(), "50");
    Keys(panel, "1");
    EXPECT_EQ(panel.DisplayText(), "501");   // recalled as the number being entered
    panel.ButtonClick(TECCalculatorPanel::kMemoryClear);
    EXPECT_EQ(panel.Memory(), 0);
    EXPECT_EQ(panel.MemoryIndicator()->text(), "");

    // OK in the error state only beeps; Cancel is raised.
    TBeepCounter beeps;
    int oks = 0, cancels = 0;
    panel.OnOk = [&] { ++oks; };
    panel.OnCancel = [&] { ++cancels; };
    Keys(panel, "C0R");
    panel.ButtonClick(TECCalculatorPanel::kOk);
    EXPECT_EQ(oks, 0);
    EXPECT_EQ(beeps.Count, 2);
    Keys(panel, "C7");
    panel.ButtonClick(TECCalculatorPanel::kOk);
    panel.ButtonClick(TECCalculatorPanel::kCancel);
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(cancels, 1);
}

TEST(CalculatorPanel, GermanSeparatorAndFormsOfButtons) {
    TLocaleScope locale("de_DE");
    TECCalculatorPanel compact(false);
    Keys(compact, "1.5*2=");
    EXPECT_EQ(compact.DisplayText(), "3");
    Keys(compact, "7,25");
    EXPECT_EQ(compact.DisplayText(), "7,25");
    EXPECT_EQ(compact.DisplayValue(), 7.25);
    EXPECT_EQ(compact.Button(12)->text(), ",");
    // The compact form has no square root, percent, reciprocal, memory, OK or Cancel.
    EXPECT_EQ(compact.size(), QSize(98, 124));
    for (int kind : {17, 18, 19, 23, 24, 25, 26, 27, 28}) EXPECT_EQ(compact.Button(kind), nullptr) << kind;
    EXPECT_EQ(compact.Button(20)->geometry(), QRect(52, 98, 44, 21));
    TECCalculatorPanel full(true);
    EXPECT_EQ(full.size(), QSize(240, 129));
    EXPECT_EQ(full.Button(21)->geometry(), QRect(145, 6, 44, 22));
    EXPECT_EQ(full.Button(1)->Tag(), 0);
    EXPECT_EQ(full.Button(28)->Tag(), -1);
    qvtest::SaveControlGrab(full, "pickers-calculator-full");
}

TEST(CalculatorPopup, SetValueIsReplacedByTheFirstDigitAndKeysFindButtons) {
    TLocaleScope locale("en_GB");
    qv::TECPopupCalculator popup(nullptr);
    auto* calc = popup.Calculator();
    popup.SetValue(QString("12.5"));
    EXPECT_EQ(calc->DisplayText(), "12.5");
    EXPECT_EQ(calc->PendingOperator(), '=');
    pickertest::Type(&popup, "3");
    EXPECT_EQ(calc->DisplayText(), "3");
    popup.SetValue(QString("abc"));
    EXPECT_EQ(calc->DisplayText(), "0");
    popup.SetValue(QVariant());
    EXPECT_EQ(calc->DisplayText(), "0");
    popup.SetValue(2.5);
    EXPECT_EQ(popup.GetValue().toDouble(), 2.5);

    // Characters go through the buttons (shown pressed); "%" has no compact
    // button and goes to the calculator directly; Backspace by key.
    std::vector<int> results;
    calc->OnResult = [&](QObject*, int r) { results.push_back(r); };
    pickertest::Type(&popup, "20*");
    EXPECT_TRUE(calc->Button(14)->isDown());   // "*" shown pressed a moment
    pickertest::Type(&popup, "50%");
    EXPECT_EQ(calc->DisplayText(), "10");
    pickertest::Type(&popup, "99");
    pickertest::Key(&popup, Qt::Key_Backspace);
    EXPECT_EQ(calc->DisplayText(), "9");
    pickertest::Key(&popup, Qt::Key_Escape);
    EXPECT_EQ(results, (std::vector<int>{1, 2}));

    // In the error state the value reads as 0 with a beep.
    TBeepCounter beeps;
    pickertest::Type(&popup, "C0R");
    EXPECT_EQ(popup.GetValue().toString(), "0");
    EXPECT_EQ(beeps.Count, 2);
    popup.show();
    qvtest::SaveControlGrab(popup, "pickers-calculator-popup");
}

TEST(CalculatorPicker, TextValidCharsAndKeys) {
    TLocaleScope locale("en_GB");
    QWidget owner;
    qv::TECOverCalculator picker(&owner);
    EXPECT_EQ(picker.GetText(), "");   // no popup yet
    EXPECT_TRUE(picker.IsValidChar('e'));
    EXPECT_FALSE(picker.IsValidChar('*'));
    EXPECT_FALSE(picker.IsValidKey('*'));
    picker.GetPopup();
    EXPECT_TRUE(picker.IsValidKey('*'));
    EXPECT_FALSE(picker.IsValidKey('%'));   // no compact button
    picker.SetText("0.1");
    EXPECT_EQ(picker.GetText(), "0.1");
    picker.SetText("1e20");
    EXPECT_EQ(picker.GetText(), "1E20");
    EXPECT_EQ(picker.GetGlyph().size(), QSize(14, 12));
}

TEST(CalculatorFormat, GeneralFormat) {
    const QLocale c = QLocale::c();
    struct Case {
        double value;
        int digits;
        const char* text;
    } cases[] = {{0, 15, "0"}, {5, 15, "5"}, {-2.5, 15, "-2.5"}, {0.1 + 0.2, 15, "0.3"},
                 {1e300, 15, "1E300"}, {123456789012345, 15, "123456789012345"},
                 {1234567890123456, 15, "1.23456789012346E15"}, {0.00001, 15, "0.00001"},
                 {0.000001, 15, "1E-6"}, {1.0 / 3, 15, "0.333333333333333"}, {2.0 / 3, 2, "0.67"}};
    for (const Case& k : cases) EXPECT_EQ(qv::FormatGeneral(k.value, k.digits, c), k.text) << k.value;
}

} // namespace
