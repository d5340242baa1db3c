// The View menu's commands and the zoom box on the active document.
#include "tests/document/testhost.h"

#include "controls/buttons/charbutton.h"
#include "editor/document/viewcommands.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <functional>

namespace qvtest {
namespace {

using namespace qv;

using ViewCommandsTest = TDocumentTest;

// The zoom every command leaves in the settings.
int StoredZoom(TTestHost& host) { return host.Store.ReadRegInteger("FProgramModule", "Zoom", -1); }

// Each zoom command from a starting zoom: the zoom it leaves, which is also
// what it stores (the stored value is spoiled before each command, so an
// unchanged zoom must still be written).
TEST_F(ViewCommandsTest, ZoomCommandsChangeAndStoreTheZoom) {
    TFFileEditor& editor = OpenScore();
    struct TCase {
        const char* Name;
        int Start;
        std::function<void(TFFileEditor*)> Command;
        int Expected;
    };
    auto text = [](const char* value) { return [value](TFFileEditor* d) { ViewZoomTextChanged(d, value); }; };
    auto item = [](int index) { return [index](TFFileEditor* d) { ViewZoomMenuItem(d, index); }; };
    const TCase cases[] = {
        {"in below 900", 890, ViewZoomIn, 915},
        {"in at 900", 900, ViewZoomIn, 900},
        {"in above 900", 950, ViewZoomIn, 950},
        {"out to 15 is held at 25", 40, ViewZoomOut, 25},
        {"out at 25", 25, ViewZoomOut, 25},
        {"out", 150, ViewZoomOut, 125},
        {"actual scale", 300, ViewActualScale, 100},
        {"typed 900 is not applied", 150, text("900"), 150},
        {"typed 899", 150, text("899"), 899},
        {"typed 25", 150, text("25"), 25},
        {"typed 24 is not applied", 150, text("24"), 150},
        {"typed letters apply 100", 150, text("abc"), 100},
        {"typed nothing applies 100", 150, text(""), 100},
        {"menu 25 %", 150, item(2), 25},
        {"menu 200 %", 150, item(9), 200},
        {"menu 900 %", 150, item(15), 900},
    };
    for (const TCase& c : cases) {
        editor.SetZoom(c.Start);
        ASSERT_EQ(editor.GetZoom(), c.Start) << c.Name;
        Host->Store.WriteRegInteger("FProgramModule", "Zoom", 1);
        c.Command(&editor);
        EXPECT_EQ(editor.QVWindow->Zoom(), c.Expected) << c.Name;
        EXPECT_EQ(StoredZoom(*Host), c.Expected) << c.Name;
    }
    // An index outside the menu does nothing at all.
    Host->Store.WriteRegInteger("FProgramModule", "Zoom", 1);
    for (int index : {-1, ZoomMenuItemCount}) ViewZoomMenuItem(&editor, index);
    EXPECT_EQ(editor.GetZoom(), 900);
    EXPECT_EQ(StoredZoom(*Host), 1);
}

TEST_F(ViewCommandsTest, ZoomMenuListsFitsAndPercentages) {
    const auto& captions = ZoomMenuCaptions();
    EXPECT_STREQ(captions[0], "By width");
    EXPECT_STREQ(captions[1], "By height");
    EXPECT_STREQ(captions[2], "25 %");
    EXPECT_STREQ(captions[ZoomMenuItemCount - 1], "900 %");

    TFFileEditor& editor = OpenScore();
    TQVWindow& window = *editor.QVWindow;
    editor.PClient->show();
    editor.PClient->activateWindow();
    QApplication::processEvents();
    ASSERT_GT(window.width(), 100);
    // The page fills the client width, or its height, at the zoom it gives.
    ViewZoomMenuItem(&editor, 0);
    const int byWidth = window.Zoom();
    const int clientWidth = window.width() - (window.VertScrollBar()->isHidden() ? 0 : window.VertScrollBar()->width());
    // Zooms are whole percents: the page may fall short by up to one
    // percent of its width.
    EXPECT_LE(window.GetPageExtent().Right, clientWidth + 3);
    EXPECT_GE(window.GetPageExtent().Right, clientWidth - window.GetPageExtent().Right / byWidth - 3);
    EXPECT_EQ(StoredZoom(*Host), byWidth);
    EXPECT_TRUE(window.hasFocus());
    ViewZoomMenuItem(&editor, 1);
    const int clientHeight =
        window.height() - (window.HorzScrollBar()->isHidden() ? 0 : window.HorzScrollBar()->height());
    EXPECT_NEAR(window.GetPageExtent().Bottom, clientHeight, 3);
    EXPECT_NE(window.Zoom(), byWidth);
    EXPECT_EQ(StoredZoom(*Host), window.Zoom());
}

// Without an open document every command does nothing and writes nothing,
// and the View menu shows its commands disabled.
TEST_F(ViewCommandsTest, NoDocumentDoesNothing) {
    MakeHost();
    for (auto command : {ViewZoomIn, ViewZoomOut, ViewActualScale, ViewNormalState, ViewActiveVoice,
                         ViewColorVoices, ViewNoteNames, ViewShowRules, ViewSpecialShow, ApplyStoredZoom})
        command(nullptr);
    ViewZoomMenuItem(nullptr, 3);
    ViewZoomTextChanged(nullptr, "200");
    EXPECT_FALSE(Host->Store.ValueExists("FProgramModule", "Zoom"));
    EXPECT_FALSE(Host->Store.ValueExists("Score", "ViewStyle"));
    const TQVViewMenuState state = MIViewMenuShow(nullptr);
    for (const TQVViewCommandState* command :
         {&state.AllComposition, &state.ActivePart, &state.Transpose, &state.NormalState, &state.ActiveVoice,
          &state.ColorVoices, &state.NoteNames, &state.ShowRules, &state.SpecialShow}) {
        EXPECT_FALSE(command->Enabled);
        EXPECT_FALSE(command->Checked);
    }
}

// The three colourings: each command sets the window's data style and
// stores it, and the View menu then checks exactly that one.
TEST_F(ViewCommandsTest, DataStyleCommandsCheckExactlyOne) {
    TFFileEditor& editor = OpenScore();
    const std::pair<void (*)(TFFileEditor*), TQVDataStyle> cases[] = {
        {ViewActiveVoice, TQVDataStyle::dsActiveVoice},
        {ViewColorVoices, TQVDataStyle::dsColorVoices},
        {ViewNormalState, TQVDataStyle::dsNormal},
    };
    for (const auto& [command, style] : cases) {
        command(&editor);
        EXPECT_EQ(editor.QVWindow->DataStyle, style);
        EXPECT_EQ(Host->Store.ReadRegInteger("Score", "ViewStyle", -1), static_cast<int>(style));
        const TQVViewMenuState state = MIViewMenuShow(&editor);
        const bool checks[] = {state.NormalState.Checked, state.ActiveVoice.Checked, state.ColorVoices.Checked};
        EXPECT_EQ(std::count(std::begin(checks), std::end(checks), true), 1);
        EXPECT_TRUE(checks[static_cast<int>(style)]);
        EXPECT_TRUE(state.NormalState.Enabled && state.ActiveVoice.Enabled && state.ColorVoices.Enabled);
        // The document's buttons show the next colouring of the cycle.
        EXPECT_EQ(editor.CBActiveVoice->isVisibleTo(editor.PClient), style == TQVDataStyle::dsNormal);
        EXPECT_EQ(editor.CBColorVoices->isVisibleTo(editor.PClient), style == TQVDataStyle::dsActiveVoice);
        EXPECT_EQ(editor.CBNormalState->isVisibleTo(editor.PClient), style == TQVDataStyle::dsColorVoices);
    }
}

// The three display toggles flip the document's button, apply it to the
// window, store it, and the View menu checks them accordingly; a second
// run turns each back.
TEST_F(ViewCommandsTest, DisplayTogglesFlipTheDocumentsButtons) {
    TFFileEditor& editor = OpenScore();
    TQVWindow& window = *editor.QVWindow;
    struct TCase {
        const char* Name;
        void (*Command)(TFFileEditor*);
        TECCharButton* Button;
        std::function<bool()> Shown;
        const char* Setting;
        TQVViewCommandState TQVViewMenuState::*Item;
    };
    const TCase cases[] = {
        {"note names", ViewNoteNames, editor.CBNoteShow, [&] { return window.FNoteShow; }, "NoteShow",
         &TQVViewMenuState::NoteNames},
        {"rulers", ViewShowRules, editor.CBRule, [&] { return window.Rule().Visible(); }, "RuleShow",
         &TQVViewMenuState::ShowRules},
        {"service symbols", ViewSpecialShow, editor.CBSpecialShow, [&] { return window.FSpecialShow; },
         "SpecialShow", &TQVViewMenuState::SpecialShow},
    };
    for (const TCase& c : cases) {
        const bool before = c.Shown();
        EXPECT_EQ(c.Button->Down(), before) << c.Name;
        EXPECT_EQ((MIViewMenuShow(&editor).*c.Item).Checked, before) << c.Name;
        for (bool expected : {!before, before}) {
            c.Command(&editor);
            EXPECT_EQ(c.Shown(), expected) << c.Name;
            EXPECT_EQ(c.Button->Down(), expected) << c.Name;
            EXPECT_EQ(Host->Store.ReadRegBool("Score", c.Setting, !expected), expected) << c.Name;
            const TQVViewCommandState item = MIViewMenuShow(&editor).*c.Item;
            EXPECT_TRUE(item.Enabled) << c.Name;
            EXPECT_EQ(item.Checked, expected) << c.Name;
        }
    }
}

// The whole-document, active-part and transpose commands are hidden (their
// buttons are on the document) but follow the score.
TEST_F(ViewCommandsTest, ViewMenuFollowsTheScore) {
    TFFileEditor& editor = OpenScore();
    TQVViewMenuState state = MIViewMenuShow(&editor);
    EXPECT_FALSE(state.SeparatorsVisible);
    for (const TQVViewCommandState* command : {&state.AllComposition, &state.ActivePart, &state.Transpose}) {
        EXPECT_FALSE(command->Visible);
        EXPECT_TRUE(command->Enabled);
    }
    EXPECT_TRUE(state.AllComposition.Checked);
    EXPECT_FALSE(state.ActivePart.Checked);
    EXPECT_FALSE(state.Transpose.Checked);

    editor.QVScore->SetViewStyle(TQVViewStyle::vsPart);
    editor.QVScore->SetTransposedDisplay(true);
    state = MIViewMenuShow(&editor);
    EXPECT_FALSE(state.AllComposition.Checked);
    EXPECT_TRUE(state.ActivePart.Checked);
    EXPECT_TRUE(state.Transpose.Checked);
}

// A document just opened takes the stored zoom; without one it keeps its own.
TEST_F(ViewCommandsTest, OpenedDocumentTakesTheStoredZoom) {
    TFFileEditor& first = OpenScore();
    const int own = first.GetZoom();
    ApplyStoredZoom(&first);
    EXPECT_EQ(first.GetZoom(), own);
    Editor.reset();
    Host->Store.WriteRegInteger("FProgramModule", "Zoom", 175);
    TFFileEditor& second = OpenScore();
    ApplyStoredZoom(&second);
    EXPECT_EQ(second.GetZoom(), 175);
}

} // namespace
} // namespace qvtest
