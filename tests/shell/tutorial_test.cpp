// Lesson scripts: how markup becomes steps, and the tutorial player driving
// the main form with a fake pointer.
#include <gtest/gtest.h>

#include "editor/shell/tutorialscript.h"

#include <string>
#include <vector>

namespace {

using qv::AssembleTutorialScript;
using qv::TQVMoveKind;
using qv::TQVStepKind;

TEST(TutorialScript, StepsUnderTheRootInOrderAttributesAsChildren) {
    // An attribute means the same as a child element of that name; a
    // keyword element at the root's own level also closes the step before.
    const auto steps = AssembleTutorialScript(
        "<lesson><moveto time=300><control><name>FProgramModule.PCFiles</name></control></moveto>"
        "<click><time>40</time></click></lesson>"
        "<wait time=1500></wait>");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].Kind, TQVStepKind::Move);
    EXPECT_EQ(steps[0].Move, TQVMoveKind::Control);
    EXPECT_EQ(steps[0].Time, 300);
    ASSERT_EQ(steps[0].Names.size(), 1u);
    EXPECT_EQ(steps[0].Names[0].Form, "FProgramModule");
    EXPECT_EQ(steps[0].Names[0].Component, "PCFiles");
    EXPECT_EQ(steps[1].Kind, TQVStepKind::Click);
    EXPECT_EQ(steps[1].Time, 40);
    EXPECT_EQ(steps[2].Kind, TQVStepKind::Wait);
    EXPECT_EQ(steps[2].Time, 1500);
}

TEST(TutorialScript, ContextRuleAndTextOwnership) {
    // "x" counts only under offset or control; "index" only under control
    // or click; text belongs to the nearest keyword above that takes text.
    const auto steps = AssembleTutorialScript(
        "<s><type><x>5</x>abc</type></s>"
        "<s><moveto><offset><x>7</x><y>-3</y></offset></moveto></s>"
        "<s><wait><index>4</index></wait></s>"
        "<s><show>Intro<state>modal stop</state><help>Lesson1</help></show></s>");
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].Kind, TQVStepKind::Type);
    EXPECT_EQ(steps[0].X, 0);          // ignored outside its context: its text goes to "type"
    EXPECT_EQ(steps[0].Typed, "abc");  // the last text of "type" wins ("5" came first)
    EXPECT_EQ(steps[1].Move, TQVMoveKind::Offset);
    EXPECT_EQ(steps[1].X, 7);
    EXPECT_EQ(steps[1].Y, -3);
    EXPECT_EQ(steps[2].Index, -1);
    EXPECT_EQ(steps[3].Text, "Intro");
    EXPECT_TRUE(steps[3].Modal);
    EXPECT_TRUE(steps[3].Stop);
    EXPECT_EQ(steps[3].HelpPage, "Lesson1");
}

TEST(TutorialScript, LastKindWinsAndDefaultsResetEachStep) {
    const auto steps = AssembleTutorialScript(
        "<x><s><wait/><click><index>3</index><time>9</time></click><help>P</help><tmpfile>pic</tmpfile></s>"
        "<s><moveto><control><octave>3</octave><string>2</string></control></moveto></s>"
        "<s><createnew>Sample<kind>DRUM</kind></createnew></s>"
        "<s><createnew>Other<kind>banjo</kind></createnew></s></x>");
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].Kind, TQVStepKind::Click);
    EXPECT_EQ(steps[0].Index, 3);
    // Reset at the next step: Index -1, Time 0, Octave 5 unless given.
    EXPECT_EQ(steps[1].Index, -1);
    EXPECT_EQ(steps[1].Time, 0);
    EXPECT_EQ(steps[1].Octave, 3);
    EXPECT_EQ(steps[1].String, 2);
    EXPECT_EQ(steps[2].Octave, 5);
    // Kept from step to step: the help page and the picture file.
    EXPECT_EQ(steps[3].HelpPage, "P");
    EXPECT_EQ(steps[3].TmpFile, "pic");
    EXPECT_EQ(steps[2].DocKind, qv::TutorialDocDrum);
    EXPECT_EQ(steps[3].DocKind, qv::TutorialDocNormal);  // an unknown kind leaves the default
}

TEST(TutorialScript, CaptionButtonMovesAndNames) {
    const auto steps = AssembleTutorialScript(
        "<x><s><moveto><button><name>FSettings.Close</name></button></moveto></s>"
        "<s><moveto><button><name>Move</name></button></moveto></s>"
        "<s><moveto><control><button>DropDown</button><name>CBStyle</name></control></moveto></s></x>");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].Move, TQVMoveKind::CaptionButton);
    EXPECT_EQ(steps[0].Names[0].Form, "FSettings");
    EXPECT_EQ(steps[0].Button, "Close");
    EXPECT_TRUE(steps[1].Names[0].Clear);
    EXPECT_EQ(steps[1].Button, "Move");
    // Under control the button is a parameter only.
    EXPECT_EQ(steps[2].Move, TQVMoveKind::Control);
    EXPECT_EQ(steps[2].Button, "DropDown");
    EXPECT_EQ(steps[2].Names[0].Component, "CBStyle");
}

TEST(TutorialScript, ContextSkipAndIntegersAndWhitespace) {
    const auto steps = AssembleTutorialScript(
        "<x><s><wait time=12x></wait><context>Solo</context></s>"
        "<s><wait time=5></wait><context>Calvero Pro</context></s>"
        "<s><type>\n\t  a b \r\n</type><moveto><control><page>  2 </page></control></moveto></s></x>");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_FALSE(steps[0].ForThisEdition());
    EXPECT_EQ(steps[0].Time, 0);  // not a plain integer
    EXPECT_TRUE(steps[1].ForThisEdition());
    EXPECT_EQ(steps[2].Typed, "a b");
    EXPECT_EQ(steps[2].Page, "  2 ");  // page text is not trimmed
    EXPECT_EQ(steps[2].Kind, TQVStepKind::Move);  // the last kind read wins
}

TEST(TutorialScript, PlainNames) {
    struct Case { const char* Name; bool Plain; };
    const Case cases[] = {
        {"Lesson1", true},      {"Intro_2-b", true},  {"References/NewComposition", true},
        {"", false},            {"../x", false},      {"a/../b", false},
        {"/abs", false},        {"a//b", false},      {"a.b", false},
        {"c:x", false},         {"a b", false},       {"trail/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(qv::IsPlainHelpName(c.Name), c.Plain) << c.Name;
    EXPECT_TRUE(qv::IsPlainHelpName(std::string(100, 'a')));
    EXPECT_FALSE(qv::IsPlainHelpName(std::string(101, 'a')));
}

} // namespace
