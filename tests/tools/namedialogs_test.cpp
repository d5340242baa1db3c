// The instrument-name dialog as the document form runs it (font shown,
// size and face lists, colour, the empty text refused) and the element
// action dialog (what each kind shows and gives back).
#include <gtest/gtest.h>

#include "tests/setup/execanswer.h"
#include "tests/tools/namesfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/trackbar/imagetrack.h"
#include "editor/tools/namedialogs.h"
#include "editor/tools/popups/stylepopups.h"
#include "editor/tools/tooldialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <functional>
#include <memory>

namespace qvtest {
namespace {

using namespace qv;

constexpr int NameDialogsOk = QDialog::Accepted;

// Tests that go through Tools call On first: it stores the act, and the fixture's Answer runs that
// act when the program executes a dialog. An act stays in place until the next On replaces it, and
// with none set the dialog is rejected. Tests that build a dialog themselves and never execute it
// need no act.
class NameDialogsTest : public EntryDialogsFixture {};

// Gives an empty string when no row is selected, so comparing with "" is how the tests check for
// no selection.
QString SelectedRow(const QListWidget& list) {
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text();
}

// --- the instrument name ------------------------------------------------------------------------

// The request's font and texts are shown; a size of 0 shows 8; the lines
// come back as the user left them.
TEST_F(NameDialogsTest, NameDialogShowsTheFontAndGivesBackBothTexts) {
    TQVNameRequest request;
    // No face is set either, so the checks below cover both fallbacks: size 8 and the face Arial.
    request.FontSize = 0;
    // The value is 9: bit 1 is read back as the bold box and bit 8 as the strike-out box, while
    // italic has to stay off.
    request.FontStyle = 1 | 8; // bold, strike-out
    request.Color = 0x0000FF;
    request.Text = {"Violin"};
    request.Brief = {"Vl."};
    On<TFNameProperties>([&](TFNameProperties& d) {
        EXPECT_EQ(d.windowTitle(), "Text properties");
        EXPECT_EQ(d.UDSize->value(), 8);
        EXPECT_EQ(SelectedRow(*d.LBSize), "8");
        EXPECT_EQ(d.EName->text(), "Arial") << "no face asked: the designed one";
        EXPECT_TRUE(d.CBBold->isChecked());
        EXPECT_TRUE(d.CBStrike->isChecked());
        EXPECT_FALSE(d.CBItalic->isChecked());
        EXPECT_EQ(d.CBColor->Color(), 0x0000FFu);
        EXPECT_EQ(d.MText->toPlainText(), "Violin");
        EXPECT_EQ(d.MBrief->toPlainText(), "Vl.");
        EXPECT_EQ(d.MBrief->font(), d.MText->font()) << "the abbreviation shares the font";
        // The line break is what splits the memo into two entries of the answer's Text.
        d.MText->setPlainText("First violin\nsolo");
        // A cleared memo has to come back as a list without entries, not as a list holding one
        // empty line.
        d.MBrief->clear();
        return ClickOk(d);
    });
    // The act above runs inside this call, so its expectations are checked before the answer
    // exists.
    const auto answer = Tools->NameProperties(request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Text, TQVWideStringList({"First violin", "solo"}));
    EXPECT_TRUE(answer->Brief.empty()) << "the abbreviation may be empty";
    EXPECT_TRUE(Boxes.empty());
    // The fixture points DialogStore at the host's store, so the dialog's Bounds entry has to be
    // found there after the run.
    EXPECT_FALSE(Host->Store.ReadRegString("FNameProperties", "Bounds", "").empty());
}

// An empty full text is refused with the message; the dialog stays open.
TEST_F(NameDialogsTest, NameDialogRefusesAnEmptyText) {
    On<TFNameProperties>([&](TFNameProperties& d) {
        // ClickOk sets the result to -1 before clicking, so -1 afterwards means that OK did not
        // close the dialog. The same act can then fill in the text and click again.
        EXPECT_EQ(ClickOk(d), -1);
        d.MText->setPlainText("Flute");
        return ClickOk(d);
    });
    const auto answer = Tools->NameProperties(TQVNameRequest{});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Text, TQVWideStringList{"Flute"});
    // Exactly one box: the refused click raises it, the accepted second click adds none.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Caption, "Error");
    EXPECT_EQ(Boxes[0].Text, "Input text, Please!");
}

// The size field and its list, the face field and its list, the style
// boxes: both memos follow every change.
TEST_F(NameDialogsTest, NameDialogSizeFaceAndStyleFollowTheControls) {
    TFNameProperties d(nullptr);
    // 14 and 72 are rows of the size list and get selected; 13 is not, so the size is still
    // applied but the selection has to be cleared.
    const struct {
        QString Typed;
        int Size;
        QString Selected;
    } sizes[] = {{"14", 14, "14"}, {"13", 13, ""}, {"72", 72, "72"}};
    for (const auto& c : sizes) {
        d.ESize->setText(c.Typed);
        // Makes the spin box turn the typed text into its value now, without waiting for Enter or
        // a change of focus.
        d.UDSize->interpretText();
        EXPECT_EQ(d.UDSize->value(), c.Size) << c.Typed.toStdString();
        EXPECT_EQ(SelectedRow(*d.LBSize), c.Selected) << c.Typed.toStdString();
        EXPECT_EQ(d.MBrief->font().pointSize(), c.Size);
        EXPECT_EQ(d.TextFont().Size, c.Size);
    }
    // The argument is a row index, not a size: row 1 holds 9.
    d.LBSizeClick(1);
    EXPECT_EQ(d.UDSize->value(), 9);

    // Asserted rather than expected, because the code below takes the last row and would ask for
    // row -1 of an empty list.
    ASSERT_GT(d.LBName->count(), 0) << "the screen's faces are listed";
    for (int row = 1; row < d.LBName->count(); ++row) {
        // Neighbours are compared without case, and a result of 0 is accepted, so equal names may
        // follow each other.
        EXPECT_LE(d.LBName->item(row - 1)->text().compare(d.LBName->item(row)->text(), Qt::CaseInsensitive), 0);
        EXPECT_FALSE(d.LBName->item(row)->text().startsWith('@'));
    }
    const QString listed = d.LBName->item(d.LBName->count() - 1)->text();
    d.LBNameClick(d.LBName->count() - 1);
    EXPECT_EQ(d.EName->text(), listed);
    EXPECT_EQ(SelectedRow(*d.LBName), listed);
    EXPECT_EQ(d.TextFont().Name, listed.toStdString());
    // Only the field's spelling changes; the selected row keeps the spelling of the list.
    d.EName->setText(listed.toUpper());
    EXPECT_EQ(SelectedRow(*d.LBName), listed) << "found without case";
    d.EName->setText("No Such Face 123");
    EXPECT_EQ(SelectedRow(*d.LBName), "") << "used as typed, nothing selected";
    EXPECT_EQ(d.TextFont().Name, "No Such Face 123");

    d.CBItalic->click();
    d.CBUnderline->click();
    EXPECT_TRUE(d.TextFont().Italic && d.TextFont().Underline && !d.TextFont().Bold);
    EXPECT_TRUE(d.MText->font().italic() && d.MBrief->font().underline());
    // The second click takes italic back and has to reach the abbreviation's memo too.
    d.CBItalic->click();
    EXPECT_FALSE(d.MBrief->font().italic());
}

// The colour chooser: its choice colours the text and the button; white
// text gets a money-green background, any other a white one.
TEST_F(NameDialogsTest, NameDialogColourFromTheChooser) {
    TFNameProperties d(nullptr);
    // White comes first, so the black case also proves that the green background is taken away
    // again.
    const struct {
        uint32_t Chosen;
        QColor Background;
    } cases[] = {{0xFFFFFF, QColor(0xC0, 0xDC, 0xC0)}, {0x000000, Qt::white}, {0x00FF00, Qt::white}};
    for (const auto& c : cases) {
        int shown = 0;
        // Stands in for showing the popup: it calls OnSelect directly, as a user's choice would.
        // It captures the loop's locals by reference, so it is set anew in each round.
        d.RunColorsPopup = [&](TFColors& popup) {
            ++shown;
            EXPECT_TRUE(popup.OnSelect);
            popup.OnSelect(&popup, static_cast<int>(c.Chosen));
        };
        d.CBColor->Click();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(d.TextFont().Color, c.Chosen);
        EXPECT_EQ(d.CBColor->Color(), c.Chosen);
        // Base is the palette role a text edit paints behind its text.
        EXPECT_EQ(d.MText->palette().color(QPalette::Base), c.Background) << std::hex << c.Chosen;
    }
}

// --- the element action -------------------------------------------------------------------------

struct TActionCase {
    TQVElementAction In;
    // -1 when no button matches the kind, as in the row with kind 9.
    int Kind;                  // the chosen kind button
    // Compared only for Dynamic and Tempo; in the other rows the numbers are not looked at.
    int Low, High, Position;   // the track's range and position (Dynamic, Tempo)
    // Names separated by spaces; each control of the checked list that is not named here must be
    // hidden.
    const char* Shown;         // the controls shown, by name
    TQVElementAction Out;      // GetAction without changes
};

// SetAction shows each kind with its controls; confirmed unchanged,
// GetAction answers by the kind (Stop, Tacit and Timbre keep what they do
// not show).
TEST_F(NameDialogsTest, ActionDialogShowsEachKindAndAnswersIt) {
    using A = TQVElementAction;
    // Each action lists kind, sub-kind, text and value. The sub-kind selects the track's range,
    // and the value is pulled into it: Tempo with 0 runs from -100 to 100 and keeps -40, with 1 it
    // runs from 0 to 200 and turns -40 into 0. Dynamic with 0 ends at 127, so 300 becomes 127. A
    // MIDI event gives back its text but value 0 instead of 9, and None drops everything.
    const TActionCase cases[] = {
        {{A::None, 1, "x", 5}, A::None, -63, 63, 0, "", {}},
        {{A::Tempo, 0, "", -40}, A::Tempo, -100, 100, -40, "LValue1 ITValue2 CBValue1", {A::Tempo, 0, "", -40}},
        {{A::Tempo, 1, "", -40}, A::Tempo, 0, 200, 0, "LValue1 ITValue2 CBValue1", {A::Tempo, 1, "", 0}},
        {{A::Dynamic, 1, "", -20}, A::Dynamic, -63, 63, -20, "LValue1 ITValue2 CBValue1", {A::Dynamic, 1, "", -20}},
        {{A::Dynamic, 0, "", 300}, A::Dynamic, 0, 127, 127, "LValue1 ITValue2 CBValue1", {A::Dynamic, 0, "", 127}},
        {{A::MidiEvent, 0, "903C64", 9}, A::MidiEvent, 0, 0, 0, "CBValue1 PData1", {A::MidiEvent, 0, "903C64", 0}},
        {{A::Movement, 2, "Coda", 1}, A::Movement, 0, 0, 0, "RBHome RBMeasure RBInscription EData2",
         {A::Movement, 2, "Coda", 1}},
        {{A::Movement, 1, "", 12}, A::Movement, 0, 0, 0, "RBHome RBMeasure RBInscription UDValue2",
         {A::Movement, 1, "", 12}},
        {{A::Stop, 7, "keep", 12}, A::Stop, 0, 0, 0, "LValue1 UDValue2", {A::Stop, 7, "keep", 12}},
        {{A::Tacit, 1, "d", 33}, A::Tacit, 0, 0, 0, "CBValue1", {A::Tacit, 1, "d", 33}},
        {{A::Timbre, 3, "t", 40}, A::Timbre, 0, 0, 0, "", {A::Timbre, 3, "t", 40}},
        {{9, 2, "odd", 4}, -1, 0, 0, 0, "", {9, 2, "odd", 4}},
    };
    // BBChoose is named in no row, so it has to stay hidden for every kind.
    const char* controls[] = {"LValue1",       "ITValue2", "CBValue1", "RBHome",  "RBMeasure",
                              "RBInscription", "UDValue2", "PData1",   "EData2", "BBChoose"};
    // A new dialog for each row, so nothing one kind has set can leak into the next.
    for (const TActionCase& c : cases) {
        TFFunctionProperties d(nullptr);
        d.SetAction(c.In);
        // Needed before the visibility checks: isVisible is false for every child while the window
        // itself is hidden.
        d.show();
        const std::string label = "kind " + std::to_string(c.In.Kind) + "/" + std::to_string(c.In.SubKind);
        EXPECT_EQ(d.ChosenKind(), c.Kind) << label;
        if (c.Kind == A::Dynamic || c.Kind == A::Tempo) {
            EXPECT_EQ(d.ITValue2->Min(), c.Low) << label;
            EXPECT_EQ(d.ITValue2->Max(), c.High) << label;
            EXPECT_EQ(d.ITValue2->Position(), c.Position) << label;
            EXPECT_EQ(d.LValue1->text().toInt(), c.Position) << label;
        }
        // The spaces at both ends let the search match whole names only; an empty list matches
        // none.
        const std::string shown = std::string(" ") + c.Shown + " ";
        for (const char* name : controls) {
            auto* control = d.findChild<QWidget*>(name);
            ASSERT_NE(control, nullptr) << name;
            EXPECT_EQ(control->isVisible(), shown.find(std::string(" ") + name + " ") != std::string::npos)
                << label << ": " << name;
        }
        EXPECT_EQ(d.GetAction(), c.Out) << label;
        int kind = 0, subKind = 0, value = 0;
        std::string data;
        // The form with output parameters has to agree with the one that returns the action.
        d.GetAction(kind, subKind, data, value);
        EXPECT_EQ(kind, c.Out.Kind) << label;
        EXPECT_EQ(value, c.Out.Value) << label;
    }
}

// The user's changes: the option moves the track's range and pulls the
// value into it; kinds and starts switch the controls; the event editor
// opens the MIDI event dialog on its text.
TEST_F(NameDialogsTest, ActionDialogFollowsTheUser) {
    using A = TQVElementAction;
    // The third argument supplies the inscriptions to choose from, which fill EData2.
    TFFunctionProperties d(nullptr, nullptr, {"Fine", "Coda"});
    EXPECT_EQ(d.windowTitle(), "Action properties");
    EXPECT_EQ(d.EData2->count(), 2);
    d.show();
    d.RBDynamic->click();
    EXPECT_EQ(d.ITValue2->Min(), 0);
    EXPECT_EQ(d.ITValue2->Max(), 127);
    d.ITValue2->SetPosition(100);
    EXPECT_EQ(d.LValue1->text(), "100");
    // Checking the option changes the range from 0..127 to -63..63, so the position 100 set above
    // drops to 63.
    d.CBValue1->click();
    EXPECT_EQ(d.ITValue2->Min(), -63);
    EXPECT_EQ(d.ITValue2->Max(), 63);
    EXPECT_EQ(d.ITValue2->Position(), 63) << "pulled into the new range";
    EXPECT_EQ(d.GetAction(), (A{A::Dynamic, 1, "", 63}));
    // Back to 0..127, where -5 is stopped at 0.
    d.CBValue1->click();
    d.ITValue2->SetPosition(-5);
    EXPECT_EQ(d.ITValue2->Position(), 0);

    // Choosing this kind starts with RBHome, which has no number to enter, so UDValue2 stays
    // hidden until RBMeasure is chosen.
    d.RBRepeat->click();
    EXPECT_TRUE(d.RBHome->isChecked());
    EXPECT_FALSE(d.UDValue2->isVisible());
    d.RBMeasure->click();
    EXPECT_TRUE(d.UDValue2->isVisible());
    // The field stops at 1000, so 2000 is answered as 1000.
    d.UDValue2->setValue(2000);
    EXPECT_EQ(d.GetAction(), (A{A::Movement, 1, "", 1000}));
    d.RBInscription->click();
    EXPECT_FALSE(d.UDValue2->isVisible());
    d.EData2->setCurrentIndex(1);
    // The value is still 1000 although its field is now hidden: switching the start does not reset
    // it.
    EXPECT_EQ(d.GetAction(), (A{A::Movement, 2, "Coda", 1000}));

    d.RBEvent->click();
    std::vector<std::string> asked;
    // The first call answers with a new text, the second with nothing, which is how a cancelled
    // editor reports back.
    d.EditEvent = [&](const std::string& text) -> std::optional<std::string> {
        asked.push_back(text);
        if (asked.size() == 1) return std::string("B00740");
        return std::nullopt;
    };
    d.EData1->setText("903C64");
    d.EData1Button->click();
    EXPECT_EQ(d.EData1->text(), "B00740");
    d.EData1Button->click();
    EXPECT_EQ(d.EData1->text(), "B00740") << "Cancel keeps the text";
    // The second request carries B00740, so the editor is opened on the current text and not on
    // the first one.
    EXPECT_EQ(asked, std::vector<std::string>({"903C64", "B00740"}));
    // The 1000 left from the movement is not carried into a MIDI event.
    EXPECT_EQ(d.GetAction(), (A{A::MidiEvent, 0, "B00740", 0}));
}

// Run as the program runs it: the event editor is the entry dialogs' event
// dialog; Cancel gives nothing back.
TEST_F(NameDialogsTest, ActionDialogRunsThroughTheEntryDialogs) {
    using A = TQVElementAction;
    On<TFFunctionProperties>([](TFFunctionProperties& d) {
        EXPECT_EQ(d.ChosenKind(), A::Stop);
        d.UDValue2->setValue(12);
        return ClickOk(d);
    });
    // Only the value shown by the dialog changes, from 3 to 12; sub-kind 1 and the text "x" pass
    // through untouched.
    EXPECT_EQ(RunFunctionProperties(*Tools, A{A::Stop, 1, "x", 3}), (A{A::Stop, 1, "x", 12}));
    // Replaces the act above; a rejected dialog has to give an empty answer, not the action passed
    // in.
    On<TFFunctionProperties>([](TFFunctionProperties&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(RunFunctionProperties(*Tools, A{A::Stop, 1, "x", 3}));
}

// Both dialogs as the user sees them.
TEST_F(NameDialogsTest, Pictures) {
    const auto save = SavePicture;
    {
        TFNameProperties d(nullptr);
        TQVFont font;
        font.Name = "Liberation Serif";
        font.Size = 14;
        font.Italic = true;
        font.Color = 0x800000;
        d.SetTextFont(font);
        TFNameProperties::SetLines(*d.MText, {"Violoncello", "solo"});
        TFNameProperties::SetLines(*d.MBrief, {"Vc."});
        // SavePicture shows, grabs and hides the dialog without executing it, so no act is needed
        // here.
        save(d, "nameproperties");
    }
    const TQVElementAction actions[] = {{TQVElementAction::Dynamic, 1, "", -20},
                                        {TQVElementAction::Movement, 2, "Coda", 1},
                                        {TQVElementAction::MidiEvent, 0, "903C64", 0}};
    const char* names[] = {"functionproperties-dynamic", "functionproperties-movement", "functionproperties-event"};
    for (int i = 0; i < 3; ++i) {
        // "Coda" is offered as an inscription because the movement action below names it.
        TFFunctionProperties d(nullptr, nullptr, {"Coda"});
        d.SetAction(actions[i]);
        save(d, names[i]);
    }
}

} // namespace
} // namespace qvtest
