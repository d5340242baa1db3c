// Lesson scripts: how markup becomes steps, and the tutorial player driving
// the main form with a fake pointer.
#include "tests/shell/shellfixture.h"
#include "tests/shell/shownform.h"

#include "apps/helppack/helppack.h"
#include "controls/help/xmlhelp.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/helpbubble.h"
#include "editor/shell/tutorial.h"
#include "controls/common/toolwindows.h"
#include "editor/shell/tutorialscript.h"
#include "model/item.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"

#include <QDialog>
#include <QKeyEvent>

#include <chrono>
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
        "<lesson><moveto time=300><control><name>FProgramModule.PCTools</name></control></moveto>"
        "<click><time>40</time></click></lesson>"
        "<wait time=1500></wait>");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].Kind, TQVStepKind::Move);
    EXPECT_EQ(steps[0].Move, TQVMoveKind::Control);
    EXPECT_EQ(steps[0].Time, 300);
    ASSERT_EQ(steps[0].Names.size(), 1u);
    EXPECT_EQ(steps[0].Names[0].Form, "FProgramModule");
    EXPECT_EQ(steps[0].Names[0].Component, "PCTools");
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

// The pointer of the tests: where the lesson put it, every move counted.
class TFakePointer : public qv::TQVTutorialPointer {
public:
    explicit TFakePointer(std::vector<QPoint>& moves) : FMoves(moves) {}
    QPoint Pos() override { return FPos; }
    void SetPos(const QPoint& point) override {
        FPos = point;
        FMoves.push_back(point);
    }
    QPoint FPos{5, 5};

private:
    std::vector<QPoint>& FMoves;
};

namespace fs = std::filesystem;

// The main form over a program folder of its own: the build's files and a
// Teacher folder with the shipped lesson (its pages packed) and the test's
// scripts.
class TutorialTest : public qvtest::ShellFixture {
protected:
    qv::TFProgramModule& Make(const std::vector<std::pair<std::string, std::string>>& scripts = {}) {
        const fs::path program = Folder / "program";
        fs::create_directories(program / "Teacher");
        for (const auto& entry : fs::directory_iterator(QV_PROGRAM_DIR))
            if (entry.path().filename() != "Teacher")
                fs::create_symlink(entry.path(), program / entry.path().filename());
        const fs::path assets = fs::path(QV_SOURCE_DIR) / "assets" / "Teacher";
        fs::copy_file(assets / "Lesson1.xml", program / "Teacher" / "Lesson1.xml");
        qv::WriteHelpContainer(program / "Teacher" / "Lesson1.enu.xcf",
                               qv::PackHelpFolder(assets / "Lesson1", qv::TQVCodePage::Windows1252));
        for (const auto& [name, markup] : scripts)
            std::ofstream(program / "Teacher" / (name + ".xml"), std::ios::binary) << markup;
        qv::TQVShellStart start;
        start.SettingsFile = IniFile().string();
        start.ProgramFolder = program.string() + "/";
        Form = std::make_unique<qv::TFProgramModule>(start);
        auto pointer = std::make_unique<TFakePointer>(Moves);
        Pointer = pointer.get();
        Form->SetTutorialPointer(std::move(pointer));
        Form->TutorialMessageHook = [this](const std::string& text) { Messages.push_back(text); };
        Form->ConnectHelpers();
        qvtest::ShowMainForm(*Form);
        return *Form;
    }
    // Runs the event loop until `done` or the time is up; false on time-out.
    bool RunUntil(const std::function<bool()>& done, int milliseconds = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    qv::TFShowModule* WaitingBubble() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* bubble = dynamic_cast<qv::TFShowModule*>(widget);
                bubble && bubble->isVisible() && bubble->Mode() != qv::TFShowModule::TMode::Plain)
                return bubble;
        return nullptr;
    }
    static void Key(QWidget* widget, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
        QApplication::sendEvent(widget, &press);
    }
    qv::TFFileEditor* Editor(const std::string& name) {
        for (qv::TFFileEditor* editor : Form->FEditors)
            if (editor->objectName().toStdString() == name) return editor;
        return nullptr;
    }
    static int CountNotes(qv::TQVScore& score) {
        int notes = 0;
        for (int p = 0; p < score.GetPieceCount(); ++p)
            for (int i = 0; i < score.GetPiece(p)->GetPartCount(); ++i) {
                qv::TQVPart* part = score.GetPiece(p)->GetPart(i);
                for (int m = 0; m < part->GetMeasureCount(); ++m)
                    for (int k = 0; k < part->GetMeasure(m)->GetItemCount(); ++k)
                        notes += qv::MeasureItem::IsNote(part->GetMeasure(m)->GetItem(k)) ? 1 : 0;
            }
        return notes;
    }
    std::vector<QPoint> Moves;
    TFakePointer* Pointer = nullptr;
    std::vector<std::string> Messages;
};

TEST_F(TutorialTest, LessonOneEndToEnd) {
    qv::TFProgramModule& form = Make();
    form.AHelperExecute();
    form.StartTutorial("Lesson1");
    ASSERT_TRUE(form.TutorialRunning());
    EXPECT_EQ(form.FHelperModule, nullptr);  // the lesson closes the bubble
    // While it runs, the bubble's topics are left alone.
    form.ShowHelperTopics({"Settings"}, false, -1000, 0, 0, 0);
    EXPECT_NE(form.FHelperTopics, std::vector<std::string>{"Settings"});
    bool grabbed = false;
    int answered = 0;
    ASSERT_TRUE(RunUntil([&] {
        if (qv::TFShowModule* bubble = WaitingBubble()) {
            if (!grabbed) grabbed = qvtest::SaveShellGrab(*bubble, "tutorial_lesson_bubble");
            EXPECT_FALSE(bubble->HShow->Document().Nodes.empty()) << "the lesson's page is shown";
            Key(bubble, Qt::Key_Space);
            ++answered;
        }
        return form.FHelperModule && !form.TutorialRunning();
    })) << (Messages.empty() ? "" : Messages.front()) << " answered " << answered;
    EXPECT_TRUE(grabbed);
    EXPECT_EQ(answered, 2);  // the modal bubble and the stop bubble at the end
    EXPECT_TRUE(Messages.empty()) << Messages.front();
    // The practice document with the typed notes.
    qv::TFFileEditor* editor = Editor("LessonForm");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(fs::path(editor->FileName).filename(), "VRK Quavertone sample.sfd");
    EXPECT_EQ(CountNotes(*editor->QVScore), 4);
    // The pointer is back and the lessons page is shown.
    EXPECT_EQ(Pointer->FPos, QPoint(5, 5));
    EXPECT_EQ(form.FHelperTopics, std::vector<std::string>{"Lessons"});
    EXPECT_TRUE(form.FHelperModule->isVisible());
    EXPECT_TRUE(form.GetTutorialImageName().empty());
}

TEST_F(TutorialTest, EscEndsALongWaitAndAModalBubble) {
    qv::TFProgramModule& form = Make({{"Long", "<x><s><wait time=600000></wait></s><s><createnew>Never</createnew></s></x>"},
                                      {"Modal", "<x><s><help>Lesson1</help><show><state>modal</state>Practice.xml</show></s>"
                                                "<s><createnew>After</createnew></s></x>"}});
    form.StartTutorial("Long");
    ASSERT_TRUE(form.TutorialRunning());
    ASSERT_TRUE(RunUntil([] { return false; }, 60) == false);
    const auto pressed = std::chrono::steady_clock::now();
    Key(form.PCFiles, Qt::Key_Escape);
    ASSERT_TRUE(RunUntil([&] { return !form.TutorialRunning(); }, 5000));
    // The wait was ten minutes: the lesson ends at once, not when it runs out
    // (a loose bound, as the machine may be busy).
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(3));
    EXPECT_EQ(Editor("Never"), nullptr);
    // A modal bubble answered with Esc ends the lesson too.
    ASSERT_TRUE(RunUntil([&] { return form.FHelperModule != nullptr; }));
    form.StartTutorial("Modal");
    ASSERT_TRUE(RunUntil([&] { return WaitingBubble() != nullptr; }));
    Key(WaitingBubble(), Qt::Key_Escape);
    ASSERT_TRUE(RunUntil([&] { return !form.TutorialRunning(); }, 5000));
    EXPECT_EQ(Editor("After"), nullptr);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(TutorialTest, PlainBubblesCloseOnTheirTimeStopBubblesWait) {
    qv::TFProgramModule& form = Make({{"Notes", "<x><s><help>Lesson1</help><show time=500>Welcome.xml</show></s>"
                                                "<s><wait time=60000></wait></s></x>"},
                                      {"Stop", "<x><s><help>Lesson1</help><show time=500><state>stop</state>Done.xml</show></s>"
                                               "<s><createnew>Continued</createnew></s></x>"}});
    uint32_t now = 1000;
    form.Clock = [&] { return now; };
    const auto shownBubble = [] () -> qv::TFShowModule* {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* bubble = dynamic_cast<qv::TFShowModule*>(widget); bubble && bubble->isVisible()) return bubble;
        return nullptr;
    };
    form.StartTutorial("Notes");
    ASSERT_TRUE(RunUntil([&] { return shownBubble() != nullptr; }));
    now += 499;
    form.HelpTimerTick();
    EXPECT_NE(shownBubble(), nullptr);
    now += 1;
    form.HelpTimerTick();
    EXPECT_EQ(shownBubble(), nullptr);
    form.StopTutorial();
    // A stop bubble stays past its time; its one key continues the lesson.
    form.StartTutorial("Stop");
    ASSERT_TRUE(RunUntil([&] { return WaitingBubble() != nullptr; }));
    now += 100000;
    form.HelpTimerTick();
    ASSERT_NE(WaitingBubble(), nullptr);
    Key(WaitingBubble(), Qt::Key_Escape);
    ASSERT_TRUE(RunUntil([&] { return !form.TutorialRunning(); }));
    EXPECT_NE(Editor("Continued"), nullptr);
}

// A step bubble opens where tool windows open: clear of the main window's
// menu and tool bars.
TEST_F(TutorialTest, StepBubblesOpenClearOfTheMenus) {
    qv::TFProgramModule& form = Make({{"Notes", "<x><s><help>Lesson1</help><show time=60000>Welcome.xml</show></s>"
                                                "<s><wait time=60000></wait></s></x>"}});
    qv::TQVToolWindowArea area;
    ASSERT_TRUE(form.ToolWindowArea(area));
    ASSERT_FALSE(area.Bars.isEmpty());
    qv::TFShowModule* shown = nullptr;
    form.StartTutorial("Notes");
    ASSERT_TRUE(RunUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* bubble = dynamic_cast<qv::TFShowModule*>(widget); bubble && bubble->isVisible()) shown = bubble;
        return shown != nullptr;
    }));
    EXPECT_FALSE(shown->frameGeometry().intersects(area.Bars)) << shown->frameGeometry().y();
    EXPECT_TRUE(area.Free.intersects(shown->frameGeometry()));
    form.StopTutorial();
    ASSERT_TRUE(RunUntil([&] { return !form.TutorialRunning(); }));
}

TEST_F(TutorialTest, OkClosesTheModalDialogNeverTheMainWindow) {
    qv::TFProgramModule& form = Make({{"Ok", "<x><s><window>FQuestion</window></s><s><ok></ok></s><s><ok></ok></s></x>"}});
    QDialog dialog(&form);
    dialog.setObjectName("FQuestion");
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.open();
    dialog.activateWindow();
    form.StartTutorial("Ok");
    ASSERT_TRUE(RunUntil([&] { return !form.TutorialRunning(); }));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(form.isVisible());  // the second "ok" found no dialog
}

TEST_F(TutorialTest, ShutDownDuringAGlideDoesNotHang) {
    qv::TFProgramModule& form =
        Make({{"Glide", "<x><s><moveto time=60000><offset><x>3000</x><y>2000</y></offset></moveto></s></x>"}});
    form.StartTutorial("Glide");
    ASSERT_TRUE(RunUntil([&] { return Moves.size() > 3; }));
    const auto closing = std::chrono::steady_clock::now();
    Form.reset();
    // The glide had a minute to go: closing does not wait for it (a loose
    // bound, as the machine may be busy).
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(10));
}

TEST_F(TutorialTest, AnErrorEndsTheLessonWithAMessageAndThePointerBack) {
    qv::TFProgramModule& form = Make({{"Bad", "<x><s><moveto><offset><x>40</x><y>30</y></offset></moveto></s>"
                                              "<s><createnew>9 bad</createnew></s><s><createnew>Later</createnew></s></x>"},
                                      {"Outside", "<x><s><help>../Lesson1</help><show>Welcome.xml</show></s></x>"}});
    form.StartTutorial("Bad");
    ASSERT_TRUE(RunUntil([&] { return !form.TutorialRunning(); }));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("Bad.xml"), std::string::npos) << Messages[0];
    EXPECT_NE(Messages[0].find("not a valid name"), std::string::npos) << Messages[0];
    EXPECT_NE(std::find(Moves.begin(), Moves.end(), QPoint(45, 35)), Moves.end());
    EXPECT_EQ(Pointer->FPos, QPoint(5, 5));
    EXPECT_EQ(Editor("Later"), nullptr);
    // A page name that leaves the lesson folder is refused the same way;
    // names from links are refused before anything starts.
    form.StartTutorial("Outside");
    ASSERT_TRUE(RunUntil([&] { return !form.TutorialRunning(); }));
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_NE(Messages[1].find("not a plain name"), std::string::npos) << Messages[1];
    form.StartTutorial("../Teacher/Lesson1");
    EXPECT_FALSE(form.TutorialRunning());
    QApplication::processEvents();
    EXPECT_EQ(form.FHelperModule, nullptr);  // no lessons page after an error
}

TEST_F(TutorialTest, CreateNewDrumTwiceMakesOnePercussionPart) {
    qv::TFProgramModule& form = Make({{"Drums", "<x><s><createnew><kind>drum</kind>Practice</createnew></s>"
                                                "<s><createnew><kind>DRUM</kind>Practice</createnew></s></x>"}});
    form.StartTutorial("Drums");
    ASSERT_TRUE(RunUntil([&] { return !form.TutorialRunning(); }));
    EXPECT_TRUE(Messages.empty()) << Messages.front();
    ASSERT_EQ(form.FEditors.size(), 1u);
    qv::TQVScore& score = *form.FEditors[0]->QVScore;
    ASSERT_EQ(score.GetPieceCount(), 1);
    qv::TQVPiece& piece = *score.GetPiece(0);
    ASSERT_EQ(piece.GetPartCount(), 2);
    int percussion = 0;
    for (int i = 0; i < piece.GetPartCount(); ++i) {
        qv::TQVMeasure* measure = piece.GetPart(i)->GetMeasure(0);
        for (int k = 0; measure && k < measure->GetItemCount(); ++k)
            if (auto* mark = dynamic_cast<qv::TQVMark*>(measure->GetItem(k));
                mark && mark->ItemType() == qv::itClef && mark->Value() == 14)
                ++percussion;
    }
    EXPECT_EQ(percussion, 1);
    // The practice score's second staff has the bass clef.
    EXPECT_EQ(piece.GetPart(0)->GetStaffCount(), 2);
}

TEST_F(TutorialTest, ControlMoveGlidesInTimeByTenMoves) {
    qv::TFProgramModule& form =
        Make({{"Glide", "<x><s><moveto time=300><control><name>FProgramModule.PCTools</name></control></moveto></s></x>"},
              {"Jump", "<x><s><moveto time=0><control><name>FProgramModule.PCTools</name><x>3</x></control></moveto></s></x>"}});
    const QPoint middle = form.PCTools->mapToGlobal(QPoint(form.PCTools->width() / 2, form.PCTools->height() / 2));
    form.StartTutorial("Glide");
    ASSERT_TRUE(RunUntil([&] { return !form.TutorialRunning(); }));
    // 30 moves there, then the pointer goes back where it was.
    ASSERT_GE(Moves.size(), 2u);
    EXPECT_EQ(Moves[Moves.size() - 2], middle);
    EXPECT_EQ(Moves.size() - 1, 30u);
    Moves.clear();
    form.StartTutorial("Jump");
    ASSERT_TRUE(RunUntil([&] { return !form.TutorialRunning(); }));
    EXPECT_EQ(Moves, (std::vector<QPoint>{middle + QPoint(3, 0), QPoint(5, 5)}));
}

} // namespace
