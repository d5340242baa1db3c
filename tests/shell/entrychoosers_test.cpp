// The piano, Keyboard and Record MIDI tabs on the real main form open their
// choosers from their drop parts, and a chooser that showed its own help
// topics gives the bubble back to the main form when it closes.
#include "tests/shell/documentfixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/palettes/choosers.h"
#include "editor/palettes/keyboardpalette.h"
#include "editor/palettes/piano.h"
#include "editor/palettes/recording.h"
#include "editor/shell/keyboardpanel.h"
#include "editor/shell/pianopanel.h"
#include "editor/shell/recordingpanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace qvtest {
namespace {

// Sends hand-made mouse and key events to the real main form and finds the chooser that results by
// scanning the application's top-level widgets, because a click hands nothing back. A test first
// brings the tool forward with ShowTool, then uses ClickDrop on a button, then asks Shown, which
// gives the first visible chooser or null. Since Shown can't tell an old chooser from a new one, a
// chooser has to be closed before the next click.
qv::TQVChooserForm* Shown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* chooser = dynamic_cast<qv::TQVChooserForm*>(w); chooser && chooser->isVisible()) return chooser;
    return nullptr;
}

// A press and release on the drop part (the arrow at the right) of a button.
void ClickDrop(qv::TECCharButton* button) {
    // Three pixels in from the right edge, at half height: a button 40 wide and 21 high is hit at
    // (37, 10), as the integer division drops the half.
    const QPointF at(button->width() - 3, button->height() / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // Qt's buttons argument is the state after the event, so the press carries the left button
        // and the release carries none.
        QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
}

// The tool's tab comes to the front (the tabs behind it are disabled); a
// floating panel is shown.
void ShowTool(qv::TFProgramModule& form, int tool) {
    if (form.IsToolAttached(tool))
        form.ToolBarClick(tool);
    else
        form.ToolPanel(tool)->show();
}

class EntryChoosersShellTest : public DocumentFixture {
protected:
    // A failed ASSERT leaves its test early with the chooser still open, so the closing is
    // repeated here. The loop ends once no chooser is visible.
    void TearDown() override {
        while (qv::TQVChooserForm* chooser = Shown()) chooser->close();
        // Deferred deletions normally wait for the event loop, which no test runs here; asking for
        // this event type delivers them at once, before the base fixture tears down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DocumentFixture::TearDown();
    }
};

TEST_F(EntryChoosersShellTest, TheTabsDropPartsOpenTheirChoosers) {
    qv::TFProgramModule& form = MakeForm();
    ASSERT_TRUE(form.OpenDocument(WriteScore("a.sfd")));
    auto* piano = dynamic_cast<qv::TQVPianoPanel*>(form.ToolPanel(qv::tlPiano));
    auto* keyboard = dynamic_cast<qv::TQVKeyboardPanel*>(form.ToolPanel(qv::tlKeyboard));
    auto* recording = dynamic_cast<qv::TQVRecordingPanel*>(form.ToolPanel(qv::tlRecording));
    // The casts give null for a panel of another type, and the table below dereferences all three.
    ASSERT_TRUE(piano && keyboard && recording);
    struct TCase {
        int Tool;
        qv::TECCharButton* Button;
        const char* Chooser;
    };
    const TCase cases[] = {
        {qv::tlPiano, piano->Palette().CBTreole, "FChooseTreole"},
        {qv::tlPiano, piano->Palette().CBDrumNote, "FChooseDrum"},
        {qv::tlPiano, piano->Palette().CBVorschlag, "FChooseVorschlag"},
        {qv::tlKeyboard, keyboard->Palette().Button("CBTreole"), "FChooseTreole"},
        {qv::tlKeyboard, keyboard->Palette().Button("CBBracketStyle"), "FBracketStyles"},
        {qv::tlRecording, recording->Palette().Button("CBTreole"), "FChooseTreole"},
        {qv::tlRecording, recording->Palette().Button("CBDrumNote"), "FChooseDrum"},
    };
    for (const TCase& c : cases) {
        // Keyboard and recording buttons are looked up by name, so a null is caught before
        // ClickDrop uses it.
        ASSERT_NE(c.Button, nullptr) << c.Chooser;
        ShowTool(form, c.Tool);
        ClickDrop(c.Button);
        qv::TQVChooserForm* chooser = Shown();
        ASSERT_NE(chooser, nullptr) << c.Button->objectName().toStdString();
        EXPECT_EQ(chooser->objectName().toStdString(), c.Chooser) << c.Button->objectName().toStdString();
        chooser->close();
        // Several cases expect the same chooser name, so one left over from an earlier case could
        // pass for the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(EntryChoosersShellTest, AChooserWithItsOwnTopicsGivesTheBubbleBackWhenItCloses) {
    qv::TFProgramModule& form = MakeForm();
    form.ConnectHelpers();
    form.UpdateHelperTopics(false);
    // A copy, because FHelperTopics itself changes while the chooser is open.
    const std::vector<std::string> mainTopics = form.FHelperTopics;
    ASSERT_FALSE(mainTopics.empty());
    auto* piano = dynamic_cast<qv::TQVPianoPanel*>(form.ToolPanel(qv::tlPiano));
    ASSERT_NE(piano, nullptr);
    ShowTool(form, qv::tlPiano);
    ClickDrop(piano->Palette().CBVorschlag);
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(form.FHelperTopics, std::vector<std::string>{"Vorschlag"});
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes straight to the chooser, so the test doesn't depend on which widget has the
    // focus.
    QApplication::sendEvent(Shown(), &escape);
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_EQ(form.FHelperTopics, mainTopics);
}

} // namespace
} // namespace qvtest

