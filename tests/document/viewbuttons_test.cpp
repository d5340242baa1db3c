// The view buttons of the document and the window's ruler and page buttons:
// each click changes the view, shows the button of the next state and
// writes the user's choice, which the next document reads.
#include "tests/document/testhost.h"

#include "controls/buttons/charbutton.h"

namespace qvtest {
namespace {

using namespace qv;

using ViewButtonsTest = TDocumentTest;

// The one button of a cycle that shows.
template <size_t N>
TECCharButton* VisibleOf(const std::array<TECCharButton*, N>& buttons) {
    // The result stays null when the whole cycle is hidden. Two showing buttons are recorded as a
    // failure without leaving the loop, and the later one is returned.
    TECCharButton* shown = nullptr;
    for (TECCharButton* b : buttons) {
        // isHidden tells the button's own state. isVisible would also be false for a shown button
        // whose parent window is not on the screen.
        if (b->isHidden()) continue;
        EXPECT_EQ(shown, nullptr) << "two buttons of one cycle show";
        shown = b;
    }
    return shown;
}

// The button that shows stands for the current layout and its click brings the next:
// CBPagePerHorz1 shows at first and gives 2, then CBPagePerHorz2 gives 10000, then CBPagePerHorzN
// gives 1. After the third click the index (2 + 1) % 3 is 0, so the first button is back.
TEST_F(ViewButtonsTest, PageLayoutCyclesOneTwoManyAndIsWritten) {
    TFFileEditor& editor = OpenScore();
    const std::array<TECCharButton*, 3> buttons = {editor.CBPagePerHorz1, editor.CBPagePerHorz2,
                                                   editor.CBPagePerHorzN};
    const int expected[] = {2, 10000, 1};
    ASSERT_EQ(VisibleOf(buttons), editor.CBPagePerHorz1);
    for (int step = 0; step < 3; ++step) {
        ClickWidget(VisibleOf(buttons));
        EXPECT_EQ(editor.QVWindow->PagePerHorz, expected[step]);
        // The default of -1 is none of the expected values, so a setting that was not written
        // fails the comparison.
        EXPECT_EQ(Host->Store.ReadRegInteger("FFileEditor", "PagePerHorz", -1), expected[step]);
        EXPECT_EQ(VisibleOf(buttons), buttons[(step + 1) % 3]);
    }
}

// Unlike the page layout buttons, these are listed by the style their click brings: CBActiveVoice
// shows while the style is still normal. The cycle is closed when it shows again after the third
// click.
TEST_F(ViewButtonsTest, VoiceColouringCyclesAndIsWritten) {
    TFFileEditor& editor = OpenScore();
    const std::array<TECCharButton*, 3> buttons = {editor.CBActiveVoice, editor.CBColorVoices,
                                                   editor.CBNormalState};
    const TQVDataStyle styles[] = {TQVDataStyle::dsActiveVoice, TQVDataStyle::dsColorVoices,
                                   TQVDataStyle::dsNormal};
    for (int step = 0; step < 3; ++step) {
        ASSERT_EQ(VisibleOf(buttons), buttons[step]);
        ClickWidget(buttons[step]);
        EXPECT_EQ(editor.QVWindow->DataStyle, styles[step]);
        EXPECT_EQ(Host->Store.ReadRegInteger("Score", "ViewStyle", -1), static_cast<int>(styles[step]));
    }
    EXPECT_EQ(VisibleOf(buttons), editor.CBActiveVoice);
}

// The toggles: the window follows the button, the setting the window, and
// the main form's actions are refreshed.
TEST_F(ViewButtonsTest, TogglesFollowTheButtonAndAreWritten) {
    TFFileEditor& editor = OpenScore();
    struct Case {
        TECCharButton* Button;
        const char* Setting;
        // Reads the live window at each call, so the same function serves before and after a
        // click.
        std::function<bool()> State;
    };
    const Case cases[] = {
        {editor.CBNoteShow, "NoteShow", [&] { return editor.QVWindow->FNoteShow; }},
        {editor.CBSpecialShow, "SpecialShow", [&] { return editor.QVWindow->FSpecialShow; }},
        {editor.CBRule, "RuleShow", [&] { return editor.QVWindow->Rule().Visible(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Setting);
        const bool before = c.State();
        // The first click turns over whatever state the document opened with and the second brings
        // it back, so the test does not depend on the defaults.
        for (bool expected : {!before, before}) {
            const int actions = Host->UpdateActionsCount;
            ClickWidget(c.Button);
            EXPECT_EQ(c.Button->Down(), expected);
            EXPECT_EQ(c.State(), expected);
            // The default is the opposite of what is expected, so a missing setting cannot pass
            // for a written one.
            EXPECT_EQ(Host->Store.ReadRegBool("Score", c.Setting, !expected), expected);
            // Only a rise is asked for; how often one click refreshes the actions is left open.
            EXPECT_GT(Host->UpdateActionsCount, actions);
        }
    }
}

TEST_F(ViewButtonsTest, ChoicesHoldForTheNextDocument) {
    {
        // The reference lives in this inner block because the document it names is destroyed right
        // after it.
        TFFileEditor& editor = OpenScore();
        ClickWidget(editor.CBSpecialShow);
        // The later check for false means something only if this click really switched the symbols
        // off from a document that opened with them on.
        ASSERT_FALSE(editor.QVWindow->FSpecialShow);
        ClickWidget(editor.CBActiveVoice);
        ClickWidget(editor.CBPagePerHorz1);
    }
    // Closed; the program starts again and opens the document.
    Editor.reset();
    // With the document and its host both gone, only what outlives them can carry the choices over
    // to the reopened document.
    Host.reset();
    TFFileEditor& reopened = OpenScore();
    EXPECT_FALSE(reopened.QVWindow->FSpecialShow);
    EXPECT_FALSE(reopened.CBSpecialShow->Down());
    EXPECT_EQ(reopened.QVWindow->DataStyle, TQVDataStyle::dsActiveVoice);
    // One click on CBPagePerHorz1 moved the layout from 1 to 2, so 2 has to come back.
    EXPECT_EQ(reopened.QVWindow->PagePerHorz, 2);
}

// Go by the values here: CBPieceClick leads to vsPart and CBPartClick leads back to vsComposition.
TEST_F(ViewButtonsTest, WholeDocumentAndActivePartSetTheViewStyleOnce) {
    TFFileEditor& editor = OpenScore();
    int changes = 0;
    // The counter is put in front of the document's own handler and passes the call on, so the
    // document still reacts to the change as usual.
    auto changed = editor.QVScore->OnChanged;
    editor.QVScore->OnChanged = [&](TQVObject* sender) {
        ++changes;
        changed(sender);
    };
    editor.CBPieceClick();
    EXPECT_EQ(editor.QVScore->ViewStyle(), TQVViewStyle::vsPart);
    // The number of notifications for the first switch is only noted, not fixed. The second call
    // with the same style must add none to it and must leave the page count alone.
    const int afterFirst = changes;
    const int pages = editor.QVWindow->FPageCount;
    editor.CBPieceClick();
    EXPECT_EQ(editor.QVScore->ViewStyle(), TQVViewStyle::vsPart);
    EXPECT_EQ(changes, afterFirst);
    EXPECT_EQ(editor.QVWindow->FPageCount, pages);
    editor.CBPartClick();
    EXPECT_EQ(editor.QVScore->ViewStyle(), TQVViewStyle::vsComposition);
}

TEST_F(ViewButtonsTest, TransposeButtonSetsTheTransposedDisplay) {
    TFFileEditor& editor = OpenScore();
    // The button is shown by hand, so the click does not depend on whether this score would show
    // it.
    editor.CBTranspose->show();
    ASSERT_FALSE(editor.QVScore->TransposedDisplay());
    ClickWidget(editor.CBTranspose);
    EXPECT_TRUE(editor.QVScore->TransposedDisplay());
    ClickWidget(editor.CBTranspose);
    EXPECT_FALSE(editor.QVScore->TransposedDisplay());
}

TEST_F(ViewButtonsTest, RulerButtonHintsAndClicks) {
    // The host is made by hand because the actions have to be added to it before the document
    // opens.
    TTestHost& host = MakeHost();
    std::map<std::string, int> runs;
    // Each action gets its own name as its text, so the hints expected below cannot have come from
    // the actions. The lambda keeps the name as a pointer, which stays valid because it points to
    // a string literal.
    for (const char* name : {"AStaffLeftOffset", "AStaffRightOffset", "AStaffTopOffset", "AMeasureOffset",
                             "ADoleOffset", "AStaffBottomOffset"})
        QObject::connect(host.AddAction(name, name), &QAction::triggered, [&runs, name] { ++runs[name]; });
    TFFileEditor& editor = OpenScore();
    const char* hints[] = {"Left offset of the staff", "Right offset of the staff", "Top offset of the staff",
                           "Space after the measure",  "Space before the note",     "Page margins",
                           "Indent",                   "Bottom offset of the staff"};
    // Null marks the buttons that have a hint but run none of these actions: numbers 6 and 7, the
    // page margins and the indent.
    const char* actions[] = {"AStaffLeftOffset", "AStaffRightOffset", "AStaffTopOffset", "AMeasureOffset",
                             "ADoleOffset",      nullptr,             nullptr,           "AStaffBottomOffset"};
    // Buttons count from 1 and the arrays from 0, hence button - 1.
    for (int button = 1; button <= 8; ++button) {
        SCOPED_TRACE(button);
        EXPECT_EQ(editor.QVWindow->OnGetRuleButton(button), hints[button - 1]);
        runs.clear();
        editor.QVWindow->OnRuleButtonClick(button);
        // Comparing the whole map shows both that the right action ran exactly once and that no
        // other of the six ran with it.
        if (actions[button - 1])
            EXPECT_EQ(runs, (std::map<std::string, int>{{actions[button - 1], 1}}));
        else
            EXPECT_TRUE(runs.empty());
    }
    runs.clear();
    // Both neighbours of the range 1 to 8 and a negative number give an empty hint and run
    // nothing.
    for (int outside : {0, 9, -1}) {
        EXPECT_EQ(editor.QVWindow->OnGetRuleButton(outside), "");
        editor.QVWindow->OnRuleButtonClick(outside);
    }
    EXPECT_TRUE(runs.empty());
}

TEST_F(ViewButtonsTest, PageButtonHints) {
    TTestHost& host = MakeHost();
    host.AddAction("AGotoBegin", "Go to beginning");
    host.AddAction("AGotoEnd", "Go to end");
    host.AddAction("AAddPage", "Increase page count");
    host.AddAction("ADeletePage", "Decrease page count");
    TFFileEditor& editor = OpenScore();
    // Numbers 1, 5, 6 and 7 repeat the texts given to the four actions above; the other five hints
    // come without an action.
    const char* hints[] = {"Go to beginning",     "Previous page",       "Next page", "Go to page", "Go to end",
                           "Increase page count", "Decrease page count", "Number",    "Page settings"};
    for (int button = 1; button <= 9; ++button)
        EXPECT_EQ(editor.QVWindow->OnGetPageButton(button), hints[button - 1]) << button;
    EXPECT_EQ(editor.QVWindow->OnGetPageButton(10), "");
    // Without the main form's actions their hints are empty.
    Editor.reset();
    // The actions go only after the document that was opened with them is closed. The host itself
    // stays, so the reference is still good, and the new editor finds no action to take a hint
    // from.
    host.Actions.clear();
    EXPECT_EQ(MakeEditor().QVWindow->OnGetPageButton(1), "");
}

} // namespace
} // namespace qvtest
