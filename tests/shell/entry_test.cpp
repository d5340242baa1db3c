// The entry: the files the command line and a hand-over open, the single
// instance between processes, and the program's start report.
#include "tests/shell/shellfixture.h"
#include "tests/shell/documentfixture.h"

#include "editor/shell/entry.h"
#include "editor/shell/midiimport.h"
#include "editor/shell/splash.h"
#include "controls/settings/settingsstore.h"
#include "playback/transport/playbackmodule.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QSysInfo>
#include <QThread>

#include <fstream>

namespace qvtest {

using EntryTest = ShellFixture;

namespace {

void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

// Runs the program with the test's folders; its exit code, or -1 when it
// did not end in time. The test's event loop runs meanwhile, so that an
// instance in this process can answer.
void StartProgram(QProcess& process, const fs::path& folder, const QStringList& arguments, const QString& report = {},
                  const fs::path& workingFolder = {}) {
    if (!workingFolder.empty()) process.setWorkingDirectory(QString::fromStdString(workingFolder.string()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((folder / "config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((folder / "data").string()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((folder / "runtime").string()));
    if (!report.isEmpty()) environment.insert("QV_START_REPORT", report);
    process.setProcessEnvironment(environment);
    process.start(QV_EDITOR_PROGRAM, arguments);
}

int RunProgram(const fs::path& folder, const QStringList& arguments, const QString& report = {},
               const fs::path& workingFolder = {}) {
    QProcess process;
    StartProgram(process, folder, arguments, report, workingFolder);
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning && timer.elapsed() < 30000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForFinished(20);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

} // namespace

TEST_F(EntryTest, ArgumentsThatAreOpenedOrEndTheProgram) {
    for (const char* name : {"a.sfd", "b.SFB", "c.mid", "d.midi", "e.kar", "f.xml", "g.musicxml", "h.gp3", "i.gp4",
                             "j.gp5", "k.txt", "noext"})
        Touch(FilePath(name));
    fs::create_directories(FilePath("folder.sfd"));
    const std::pair<std::string, bool> cases[] = {
        {"a.sfd", true},  {"b.SFB", true},  {"c.mid", true},  {"d.midi", true},      {"e.kar", true},
        {"f.xml", true},  {"g.musicxml", true}, {"h.gp3", true}, {"i.gp4", true},    {"j.gp5", true},
        {"k.txt", false}, {"noext", false}, {"missing.sfd", false}, {"folder.sfd", false},
    };
    for (const auto& [name, openable] : cases)
        EXPECT_EQ(qv::IsOpenableDocumentFile(FilePath(name).string()), openable) << name;
    for (const char* text : {"-Embedding", "-EMBEDDING", "-embedding"}) EXPECT_TRUE(qv::IsEmbeddingArgument(text));
    for (const char* text : {"-Embed", "Embedding", "", "/a"}) EXPECT_FALSE(qv::IsEmbeddingArgument(text));
}

namespace {

// The main form with a recorder in place of the open routine.
class TRecordingModule : public qv::TFProgramModule {
public:
    using TFProgramModule::TFProgramModule;
    bool OpenDocument(const std::string& fileName) override {
        Opened.push_back(fileName);
        // As after a real open: there is a document to play.
        APlay->setEnabled(true);
        return true;
    }
    std::vector<std::string> Opened;
};

} // namespace

TEST_F(EntryTest, CommandLineOpensKnownFilesThenPlays) {
    Touch(FilePath("one.sfd"));
    Touch(FilePath("two.mid"));
    Touch(FilePath("notes.txt"));
    qv::TQVShellStart start;
    start.SettingsFile = IniFile().string();
    start.ProgramFolder = std::string(QV_PROGRAM_DIR) + "/";
    TRecordingModule form(start);
    int plays = 0, prints = 0;
    QObject::connect(form.APlay, &QAction::triggered, [&plays] { ++plays; });
    QObject::connect(form.APrint, &QAction::triggered, [&prints] { ++prints; });
    // A score, "/p", a MIDI file and "/a": both files, then play (the later
    // switch). A missing file goes to the open routine, which names it; a
    // text file is said not to be read; an option of Qt's is passed over.
    AnswerBoxes({qv::mrOk});
    form.ProcessCommandLine({FilePath("one.sfd").string(), "/p", FilePath("two.mid").string(), "/A",
                             FilePath("notes.txt").string(), FilePath("gone.sfd").string(), "-style"});
    EXPECT_EQ(form.Opened, (std::vector<std::string>{FilePath("one.sfd").string(), FilePath("two.mid").string(),
                                                     FilePath("gone.sfd").string()}));
    EXPECT_EQ(BoxTexts.size(), 1u) << "the text file is said";
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(prints, 0);
    // A hand-over: kind 1 only; any file goes to the open routine (which
    // says why it cannot open it), from the event loop, in the order
    // received; the window comes to the front as it was (maximized stays
    // maximized, minimized comes back maximized).
    form.Opened.clear();
    form.showMaximized();
    form.ReceiveHandOver(2, FilePath("one.sfd").string());
    form.ReceiveHandOver(1, "");
    form.ReceiveHandOver(1, "/a");
    QApplication::processEvents();
    EXPECT_TRUE(form.Opened.empty());
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    form.showMinimized();
    form.ReceiveHandOver(1, FilePath("two.mid").string());
    form.ReceiveHandOver(1, FilePath("notes.txt").string());
    EXPECT_TRUE(form.Opened.empty()) << "opened inside the request's own call";
    EXPECT_EQ(form.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), Qt::WindowMaximized);
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    EXPECT_EQ(form.Opened, (std::vector<std::string>{FilePath("two.mid").string(), FilePath("notes.txt").string()}));
    // Dropped files: the first local one only.
    form.Opened.clear();
    form.DropFiles({QUrl::fromLocalFile(QString::fromStdString(FilePath("one.sfd").string())),
                    QUrl::fromLocalFile(QString::fromStdString(FilePath("two.mid").string()))});
    form.DropFiles({QUrl("https://example.org/a.sfd")});
    EXPECT_EQ(form.Opened, std::vector<std::string>{FilePath("one.sfd").string()});
}

TEST_F(EntryTest, TheFirstInstanceHoldsTheLockAndALaterOneIsRefused) {
    const QString folder = QString::fromStdString((Folder / "runtime").string());
    qv::TQVSingleInstance first(folder);
    ASSERT_TRUE(first.Acquire());
    EXPECT_TRUE(first.Listening());
    qv::TQVSingleInstance second(folder);
    EXPECT_FALSE(second.Acquire());
}

// The lock of a program that was killed is taken over.
TEST_F(EntryTest, AStaleLockIsTakenOver) {
    const QString folder = QString::fromStdString((Folder / "runtime").string());
    QProcess first;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((Folder / "config").string()));
    environment.insert("XDG_RUNTIME_DIR", folder);
    first.setProcessEnvironment(environment);
    first.start(QV_EDITOR_PROGRAM, {});
    QElapsedTimer timer;
    timer.start();
    while (!fs::exists(Folder / "runtime" / "Quavertone7.socket") && timer.elapsed() < 20000) QThread::msleep(20);
    ASSERT_TRUE(fs::exists(Folder / "runtime" / "Quavertone7.socket"));
    qv::TQVSingleInstance whileRunning(folder);
    EXPECT_FALSE(whileRunning.Acquire());
    first.kill();
    first.waitForFinished();
    EXPECT_TRUE(fs::exists(Folder / "runtime" / "Quavertone7.lock"));
    qv::TQVSingleInstance instance(folder);
    EXPECT_TRUE(instance.Acquire());
    EXPECT_TRUE(instance.Listening());
}

// A later start hands its first argument over and ends with 0 at once;
// requests wait until the receiver exists, and each is delivered.
TEST_F(EntryTest, ALaterStartHandsItsArgumentOverAndEnds) {
    const QString folder = QString::fromStdString((Folder / "runtime").string());
    qv::TQVSingleInstance instance(folder);
    ASSERT_TRUE(instance.Acquire());
    std::vector<std::pair<int, std::string>> received;
    Touch(FilePath("one.sfd"));
    const std::string file = FilePath("one.sfd").string();
    EXPECT_EQ(RunProgram(Folder, {QString::fromStdString(file), "/a"}), 0);
    // Without an argument: an empty text (the window only comes to the front).
    EXPECT_EQ(RunProgram(Folder, {}), 0);
    // A name relative to the later start's working folder goes over whole.
    EXPECT_EQ(RunProgram(Folder, {"one.sfd"}, {}, FilePath("")), 0);
    // The later starts ended before the receiver came (the main form is not
    // shown yet): their requests waited for it.
    instance.SetReceiver([&](int kind, const std::string& argument) { received.emplace_back(kind, argument); });
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0], std::make_pair(1, file));
    EXPECT_EQ(received[1], std::make_pair(1, std::string()));
    EXPECT_EQ(received[2], std::make_pair(1, file));
}

TEST_F(EntryTest, HandOverWithoutAnInstanceGivesUp) {
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(qv::HandOver(QString::fromStdString((Folder / "runtime" / "none.socket").string()), "x", 300));
    EXPECT_LT(timer.elapsed(), 5000);
}

// The program alone: "-Embedding" ends it at once; a plain start writes its
// report after the first paint, exits 0 and writes its settings.
TEST_F(EntryTest, ProgramStartsReportsAndEnds) {
    const fs::path report = Folder / "report.txt";
    EXPECT_EQ(RunProgram(Folder, {"-EMBEDDING"}, QString::fromStdString(report.string())), 0);
    EXPECT_FALSE(fs::exists(report));
    EXPECT_EQ(RunProgram(Folder, {}, QString::fromStdString(report.string())), 0);
    ASSERT_TRUE(fs::exists(report));
    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("tabs=0"), std::string::npos) << text;
    EXPECT_NE(text.find("firstpaint_ms="), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(report.string() + ".png"));
    const fs::path ini = Folder / "config" / "Quavertone" / "Quavertone7" / "Quavertone7.ini";
    qv::TQVSettingsStore store(ini.string());
    EXPECT_EQ(store.ReadRegString("FProgramModule", "WindowState", ""), "wsMaximized");
    EXPECT_EQ(store.ReadRegString("Tools", "Language", ""), "ENU");
    // The lock is free again: a new start is the first.
    qv::TQVSingleInstance instance(QString::fromStdString((Folder / "runtime").string()));
    EXPECT_TRUE(instance.Acquire());
}

TEST_F(EntryTest, SplashOutlineAndMissingPicture) {
    // No picture in the folder: no splash window.
    EXPECT_EQ(qv::ShowSplashWindow((Folder / "files").string() + "/"), nullptr);
    const QRegion outline = qv::TFSplash::Outline(540, 410);
    EXPECT_TRUE(outline.contains(QPoint(270, 200)));   // the body
    EXPECT_TRUE(outline.contains(QPoint(480, 10)));    // the figure's head
    EXPECT_FALSE(outline.contains(QPoint(100, 40)));   // above the body, beside the figure
    EXPECT_FALSE(outline.contains(QPoint(1, 80)));     // the rounded corner
    // An unreadable picture: the design size.
    Touch(FilePath("About.bmp"));
    auto splash = qv::ShowSplashWindow((Folder / "files").string() + "/");
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->size(), QSize(540, 410));
    // Keys and clicks leave it open.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(splash.get(), &key);
    EXPECT_TRUE(splash->isVisible());
}

// The build draws the program's own picture: it fills the outline, the
// figure dark on the light body, and the window takes its size.
TEST_F(EntryTest, TheProgramsSplashPictureFitsItsOutline) {
    auto splash = qv::ShowSplashWindow(std::string(QV_PROGRAM_DIR) + "/");
    ASSERT_NE(splash, nullptr);
    const QImage& picture = splash->Picture();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(540, 410));
    EXPECT_EQ(splash->size(), QSize(540, 410));
    const auto lightness = [&](int x, int y) { return QColor(picture.pixel(x, y)).lightness(); };
    EXPECT_LT(lightness(480, 10), 80);     // the figure's head
    EXPECT_LT(lightness(447, 75), 80);     // its foot on the body's edge
    EXPECT_GT(lightness(270, 100), 200);   // the body under the figure's row
    EXPECT_GT(lightness(20, 390), 180);    // the body's lower corner
    // Every row of the body has the frame's dark edge at its left end.
    EXPECT_LT(lightness(1, 245), 120);
    SaveShellGrab(*splash, "splash");
}

} // namespace qvtest

namespace qvtest {

// The program with a native score, a MusicXML file and a Guitar Pro 4 file
// on its command line: three tabs, the last one active, exit 0, settings
// written, a picture of the window.
TEST_F(EntryTest, ProgramOpensTheFilesOfItsCommandLine) {
    WriteTestScore(FilePath("first.sfd"), 8);
    fs::copy_file(fs::path(QV_TEST_DATA_DIR) / "scorewindow" / "kyrie.musicxml", FilePath("kyrie.musicxml"));
    fs::copy_file(fs::path(QV_TEST_DATA_DIR) / "fuzz-guitarpro" / "every-block.gp4", FilePath("every-block.gp4"));
    const fs::path report = Folder / "report.txt";
    EXPECT_EQ(RunProgram(Folder,
                         {QString::fromStdString(FilePath("first.sfd").string()),
                          QString::fromStdString(FilePath("kyrie.musicxml").string()),
                          QString::fromStdString(FilePath("every-block.gp4").string())},
                         QString::fromStdString(report.string())),
              0);
    ASSERT_TRUE(fs::exists(report));
    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("tabs=3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("tab0=0,"), std::string::npos) << text;
    EXPECT_NE(text.find("tab1=1,"), std::string::npos) << text;  // imported
    EXPECT_NE(text.find("tab2=1,"), std::string::npos) << text;
    EXPECT_NE(text.find("active=2\n"), std::string::npos) << text;
    const fs::path ini = Folder / "config" / "Quavertone" / "Quavertone7" / "Quavertone7.ini";
    qv::TQVSettingsStore store(ini.string());
    EXPECT_FALSE(store.ReadRegString("FProgramModule", "Bounds", "").empty());
    // The native score is on the reopen list the close wrote; the imports are not.
    EXPECT_NE(store.ReadRegString("Reopen", "Reopen0", "").find("first.sfd"), std::string::npos);
    const QString pages = QString(QV_PAGES_DIR) + "/shell";
    QDir().mkpath(pages);
    QFile::remove(pages + "/program-three-files.png");
    EXPECT_TRUE(QFile::copy(QString::fromStdString(report.string()) + ".png", pages + "/program-three-files.png"));
}

} // namespace qvtest

namespace qvtest {

// A hand-over opens the file in a new tab, and only activates it the
// second time; a dropped file opens as well.
TEST_F(EntryTest, HandOverAndDropOpenDocuments) {
    WriteTestScore(FilePath("one.sfd"), 4);
    WriteTestScore(FilePath("two.sfd"), 4);
    auto& form = MakeForm();
    form.show();
    form.ReceiveHandOver(1, FilePath("one.sfd").string());
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    ASSERT_EQ(form.FEditors.size(), 1u);
    form.DropFiles({QUrl::fromLocalFile(QString::fromStdString(FilePath("two.sfd").string()))});
    ASSERT_EQ(form.FEditors.size(), 2u);
    form.ReceiveHandOver(1, FilePath("one.sfd").string());
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(form.FEditors.size(), 2u);
    EXPECT_EQ(form.FActiveEditor, form.FEditors[0]);
}

} // namespace qvtest

namespace qvtest {

using CommandLineTest = DocumentFixture;

// The command line's switches act after all files are open, on the document
// opened last; of "/a" (play) and "/p" (print) the later one wins.
TEST_F(CommandLineTest, TheLaterSwitchActsOnTheDocumentOpenedLast) {
    const std::string score = WriteScore("one.sfd");
    const std::string tune = WriteMidi("two.mid");
    struct TCase {
        std::vector<std::string> Arguments;
        bool Plays;
        int Prints;
    };
    const TCase cases[] = {
        {{score, "/p", tune, "/a"}, true, 0},
        {{tune, "/A", score, "/P"}, false, 1},
        {{score, tune}, false, 0},
    };
    for (const TCase& c : cases) {
        PrintDialogsShown = 0;
        auto& form = MakeForm(c.Arguments);
        EXPECT_EQ(PrintDialogsShown, c.Prints) << c.Arguments.back();
        ASSERT_EQ(form.FEditors.size(), 2u);
        qv::TFFileEditor* last = form.FEditors.back();
        EXPECT_EQ(form.FActiveEditor, last);
        EXPECT_EQ(form.PlaybackModule()->Playing(), c.Plays) << c.Arguments.back();
        EXPECT_EQ(last->QVWindow->FPlaying.load(), c.Plays);
        EXPECT_FALSE(form.FEditors.front()->QVWindow->FPlaying.load());
        form.PlaybackModule()->StopPlayback(false);
        Form.reset();
    }
}

} // namespace qvtest

namespace qvtest {

namespace {

// Runs the event loop until `done` or `ms` milliseconds passed.
template <typename Done>
bool WaitFor(Done done, int ms = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

// The program's own later start hands a MIDI file over while a changed
// score is open: it ends at once, while the Import MIDI dialog it caused
// is still up (the first program reads the request whole and opens the
// file afterwards), and answering the dialog then opens the file beside the
// score, which keeps its changes.
TEST_F(CommandLineTest, ALaterStartEndsBeforeTheDialogItsFileAsks) {
    const std::string score = WriteScore("one.sfd");
    const std::string tune = WriteMidi("two.mid");
    qv::TQVShellStart start;
    start.SettingsFile = IniFile().string();
    start.ProgramFolder = ProgramDir;
    start.AskImportOptions = true;
    Form = std::make_unique<qv::TFProgramModule>(start);
    qv::TFProgramModule& form = *Form;
    form.show();
    ASSERT_TRUE(form.OpenDocument(score));
    form.FEditors[0]->Modified = true;
    qv::TQVSingleInstance instance(QString::fromStdString((Folder / "runtime").string()));
    ASSERT_TRUE(instance.Acquire());
    instance.SetReceiver([&form](int kind, const std::string& argument) { form.ReceiveHandOver(kind, argument); });

    QProcess later;
    bool dialogShown = false;
    int laterEnd = -1;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<qv::TFImportMIDI*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialogShown = true;
        if (later.state() == QProcess::NotRunning) {
            laterEnd = later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -2;
            dialog->BBOk->click();
        } else if (elapsed.elapsed() > 20000) {
            dialog->BBCancel->click();
        }
    });
    answer.start(20);
    StartProgram(later, Folder, {QString::fromStdString(tune)});
    EXPECT_TRUE(WaitFor([&] { return form.FEditors.size() == 2 || elapsed.elapsed() > 25000; }));
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(laterEnd, 0) << "the later start ended while the dialog was up";
    ASSERT_EQ(form.FEditors.size(), 2u);
    EXPECT_TRUE(form.FEditors[0]->Modified);
    EXPECT_EQ(form.FActiveEditor, form.FEditors[1]);
    later.waitForFinished();
}

// Files handed over by three later starts while a dialog is up wait for it
// to close; then their messages come one at a time, in the order of the
// starts, never two boxes at once.
TEST_F(CommandLineTest, FilesHandedOverWhileADialogIsUpOpenOneAtATime) {
    auto& form = MakeForm();
    form.show();
    qv::TQVSingleInstance instance(QString::fromStdString((Folder / "runtime").string()));
    ASSERT_TRUE(instance.Acquire());
    instance.SetReceiver([&form](int kind, const std::string& argument) { form.ReceiveHandOver(kind, argument); });
    int boxesAtOnce = 0;
    std::vector<std::string> texts;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        int boxes = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (dynamic_cast<qv::TFMessageBlock*>(window) && window->isVisible()) ++boxes;
        boxesAtOnce = std::max(boxesAtOnce, boxes);
        auto* box = dynamic_cast<qv::TFMessageBlock*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        std::string text;
        for (const std::string& line : box->Lines()) text += line + " ";
        texts.push_back(text);
        box->done(qv::mrOk);
    });
    answer.start(20);
    QDialog dialog(&form);
    std::vector<int> ends;
    size_t boxesWhileUp = 0;
    QTimer::singleShot(0, [&] {
        for (const char* name : {"gone1.sfd", "gone2.sfd", "gone3.sfd"})
            ends.push_back(RunProgram(Folder, {QString::fromStdString(FilePath(name).string())}));
        WaitFor([] { return false; }, 300);
        boxesWhileUp = texts.size();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(ends, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(boxesWhileUp, 0u) << "no message over the dialog";
    EXPECT_TRUE(WaitFor([&] { return texts.size() >= 3; }, 10000));
    WaitFor([] { return false; }, 200);
    ASSERT_EQ(texts.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(texts[size_t(i)].find("gone" + std::to_string(i + 1)), std::string::npos) << texts[size_t(i)];
    EXPECT_EQ(boxesAtOnce, 1);
    EXPECT_TRUE(form.FEditors.empty());
}

} // namespace qvtest

namespace qvtest {

// A file on the command line that asks something at start (a MIDI file's
// Import MIDI dialog): the splash steps aside before the dialog shows, and
// the file opens once it is answered.
TEST_F(CommandLineTest, TheSplashStepsAsideForAQuestionOfStartUp) {
    const std::string tune = WriteMidi("two.mid");
    auto splash = qv::ShowSplashWindow(ProgramDir);
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(splash->isVisible());
    bool splashUnderDialog = true;
    bool dialogShown = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<qv::TFImportMIDI*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        dialogShown = true;
        splashUnderDialog = splash->isVisible();
        dialog->BBOk->click();
    });
    answer.start(10);
    qv::TQVShellStart start;
    start.SettingsFile = IniFile().string();
    start.ProgramFolder = ProgramDir;
    start.Arguments = {tune};
    start.AskImportOptions = true;
    Form = std::make_unique<qv::TFProgramModule>(start);
    EXPECT_TRUE(dialogShown);
    EXPECT_FALSE(splashUnderDialog);
    EXPECT_EQ(Form->FEditors.size(), 1u);
}

} // namespace qvtest
