// The main timer (autosave, the splash window, a document's close request)
// and the key preview.
#include "tests/shell/shellfixture.h"
#include "platform/midi/loopback.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/toolpanel.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QTimer>

#include <map>

namespace qv {
uint32_t AutosaveInterval(int32_t choice);
}

namespace qvtest {

class TimerKeysTest : public ShellFixture {
protected:
    // The form shown with one document in its tab; its score window has
    // the keyboard focus.
    qv::TFProgramModule& FormWithFocusedDocument() {
        auto& form = MakeForm();
        form.show();
        auto& editor = AddDocument("a.sfd", false);
        if (editor.PClient) {
            editor.PClient->setParent(form.PCFiles->GetPage(0));
            editor.PClient->show();
        }
        if (editor.QVWindow) editor.QVWindow->setFocus();
        return form;
    }
};

TEST_F(TimerKeysTest, AutosaveIntervals) {
    const std::pair<int, uint32_t> cases[] = {{0, 300000}, {1, 600000}, {2, 1200000}, {3, 1800000},
                                              {4, 3600000}, {-1, 3600000}, {99, 3600000}};
    for (const auto& [choice, ms] : cases) EXPECT_EQ(qv::AutosaveInterval(choice), ms) << choice;
}

// Only modified documents saved under a name of their own, last saved
// longer ago than the interval, are saved; a pass runs every 30 seconds.
TEST_F(TimerKeysTest, AutosaveSavesOnlyNamedModifiedDocumentsPastTheInterval) {
    {
        qv::TQVSettingsStore store(IniFile().string());
        store.WriteRegBool("Editor", "AutoSave", true);
        store.WriteRegInteger("Editor", "IntervalAutosave", 0);
    }
    uint32_t now = 10'000'000;
    auto& form = MakeForm();
    form.MainTimer->stop();
    form.Clock = [&now] { return now; };
    form.LastAutosaveCheck = now;
    auto& old = AddDocument("old.sfd", true);
    old.LastSaveTick = now - 6 * 60000;
    auto& recent = AddDocument("recent.sfd", true);
    recent.LastSaveTick = now - 60000;
    auto& never = AddDocument("Untitled.sfd", true, false);
    never.LastSaveTick = now - 6 * 60000;
    auto& imported = AddDocument("song.mid", true, false);
    imported.LastSaveTick = now - 6 * 60000;
    auto& clean = AddDocument("clean.sfd", false);
    clean.LastSaveTick = now - 6 * 60000;

    // Within 30 seconds of the last pass: nothing.
    now += 20000;
    form.TMainTimer();
    EXPECT_TRUE(old.Modified);
    now += 11000;
    form.TMainTimer();
    EXPECT_FALSE(old.Modified);
    EXPECT_EQ(old.LastSaveTick, now);
    EXPECT_TRUE(recent.Modified);
    EXPECT_TRUE(never.Modified);
    EXPECT_TRUE(imported.Modified);
    EXPECT_NE(clean.LastSaveTick, now);
    EXPECT_TRUE(BoxTexts.empty());
}

// A save that asks (a file that cannot be written) and is answered Cancel is
// not asked again every 30 seconds: only once the answer would differ (the
// file can be written now) or the user has saved. A pass while its question
// is up opens no second box.
TEST_F(TimerKeysTest, AutosaveAsksOncePerDocumentAndNeverStacksItsQuestions) {
    {
        qv::TQVSettingsStore store(IniFile().string());
        store.WriteRegBool("Editor", "AutoSave", true);
        store.WriteRegInteger("Editor", "IntervalAutosave", 0);
    }
    uint32_t now = 10'000'000;
    auto& form = MakeForm();
    form.MainTimer->stop();
    form.Clock = [&now] { return now; };
    form.LastAutosaveCheck = now;
    auto& locked = AddDocument("locked.sfd", true);
    locked.LastSaveTick = now - 6 * 60000;
    bool writable = false;
    locked.SaveServices.FileWritable = [&](const std::string&) { return writable; };

    // The question is up when the next pass comes: it returns at once.
    // (Were a second box opened, the answers would close both.)
    QTimer::singleShot(30, [&] {
        AnswerBoxes({qv::mrCancel, qv::mrCancel});
        now += 31000;
        form.TMainTimer();
    });
    now += 31000;
    form.TMainTimer();
    EXPECT_EQ(BoxTexts.size(), 1u);
    EXPECT_TRUE(locked.Modified);
    // Answered Cancel: later passes leave the document alone.
    for (int pass = 0; pass < 3; ++pass) {
        now += 31000;
        form.TMainTimer();
    }
    EXPECT_EQ(BoxTexts.size(), 1u);
    EXPECT_TRUE(locked.Modified);
    // The file can be written now: the next pass saves without a question.
    writable = true;
    now += 31000;
    form.TMainTimer();
    EXPECT_FALSE(locked.Modified);
    EXPECT_EQ(locked.LastSaveTick, now);
    EXPECT_EQ(BoxTexts.size(), 1u);
}

TEST_F(TimerKeysTest, AutosaveOffSavesNothing) {
    uint32_t now = 10'000'000;
    auto& form = MakeForm();
    form.MainTimer->stop();
    form.Clock = [&now] { return now; };
    auto& old = AddDocument("old.sfd", true);
    old.LastSaveTick = now - 3'000'000;
    now += 40000;
    form.TMainTimer();
    EXPECT_TRUE(old.Modified);
}

TEST_F(TimerKeysTest, SplashClosesOneSecondAfterTheFormWasMade) {
    uint32_t now = 5000;
    auto& form = MakeForm();
    form.MainTimer->stop();
    form.Clock = [&now] { return now; };
    QWidget splash;
    splash.show();
    form.SplashWindow = &splash;
    form.SplashTick = now;
    now += 1000;
    form.TMainTimer();
    EXPECT_TRUE(splash.isVisible());
    now += 1;
    form.TMainTimer();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(form.SplashWindow, nullptr);
}

TEST_F(TimerKeysTest, ACloseRequestRunsCloseOnTheNextTick) {
    auto& form = MakeForm();
    form.MainTimer->stop();
    auto& editor = AddDocument("a.sfd", false);
    int closes = 0;
    QObject::connect(form.AClose, &QAction::triggered, [&closes] { ++closes; });
    form.RequestClose(editor);
    EXPECT_EQ(closes, 0);
    form.TMainTimer();
    EXPECT_EQ(closes, 1);
    form.TMainTimer();
    EXPECT_EQ(closes, 1);
}

namespace {

// Sends a key press to the widget with the keyboard focus, as the user
// typing does.
void PressKey(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

} // namespace

TEST_F(TimerKeysTest, AltDigitActivatesAnExistingTabOnly) {
    auto& form = MakeForm();
    form.show();
    AddDocument("a.sfd", false);
    AddDocument("b.sfd", false);
    form.PCFiles->SetActivePage(form.PCFiles->GetPage(1));
    PressKey(form, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(form.PCFiles->ActivePage(), form.PCFiles->GetPage(1));
    PressKey(form, Qt::Key_0, Qt::AltModifier);
    EXPECT_EQ(form.PCFiles->ActivePage(), form.PCFiles->GetPage(0));
    // Ctrl+Tab: the next tab, after the last the first.
    PressKey(form, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form.PCFiles->ActivePage(), form.PCFiles->GetPage(1));
    PressKey(form, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form.PCFiles->ActivePage(), form.PCFiles->GetPage(0));
}

TEST_F(TimerKeysTest, SpaceAndMediaKeysRunTheTransportActions) {
    auto& form = FormWithFocusedDocument();
    std::map<std::string, int> runs;
    for (QAction* action : {form.APlay, form.APlayChord, form.AStop, form.AGotoBegin, form.AGotoEnd}) {
        const std::string name = action->objectName().toStdString();
        QObject::connect(action, &QAction::triggered, [&runs, name] { ++runs[name]; });
    }
    int paletteKeys = 0;
    form.PaletteKeyDown = [&paletteKeys](int, Qt::KeyboardModifiers) { ++paletteKeys; };
    // Space plays, and stops what plays.
    PressKey(form, Qt::Key_Space);
    EXPECT_EQ(runs["APlay"], 1);
    ASSERT_TRUE(form.PlaybackModule()->Playing());
    PressKey(form, Qt::Key_Space);
    EXPECT_EQ(runs["AStop"], 1);
    EXPECT_FALSE(form.PlaybackModule()->Playing());
    // Shift+Space plays the chord at the cursor.
    PressKey(form, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(runs["APlayChord"], 1);
    form.PlaybackModule()->StopPlayback(false);
    // The media keys: play, stop, to the beginning and to the end.
    PressKey(form, Qt::Key_MediaPlay);
    EXPECT_EQ(runs["APlay"], 2);
    EXPECT_TRUE(form.PlaybackModule()->Playing());
    PressKey(form, Qt::Key_MediaPrevious);
    PressKey(form, Qt::Key_MediaNext);
    PressKey(form, Qt::Key_MediaStop);
    EXPECT_EQ(runs["AStop"], 2);
    EXPECT_FALSE(form.PlaybackModule()->Playing());
    EXPECT_EQ(runs["AGotoBegin"], 1);
    EXPECT_EQ(runs["AGotoEnd"], 1);
    // None of these reached the palette; a digit does, once.
    EXPECT_EQ(paletteKeys, 0);
    PressKey(form, Qt::Key_5);
    EXPECT_EQ(paletteKeys, 1);
}

// While MIDI recording runs, Space neither stops nor starts anything: it
// goes on to the palette's key handler.
TEST_F(TimerKeysTest, SpacePassesOnWhileRecording) {
    auto& form = FormWithFocusedDocument();
    int plays = 0, stops = 0, paletteSpaces = 0;
    QObject::connect(form.APlay, &QAction::triggered, [&plays] { ++plays; });
    QObject::connect(form.AStop, &QAction::triggered, [&stops] { ++stops; });
    form.PaletteKeyDown = [&paletteSpaces](int key, Qt::KeyboardModifiers) { paletteSpaces += key == Qt::Key_Space; };
    // A recording takes a MIDI input.
    qv::TQVLoopbackMidi ports({}, {"Keys:In"});
    qv::SetMidiBackend(&ports);
    // The input port closes before its backend goes.
    struct TBackendBack {
        qv::TQVPlaybackModule& Playback;
        ~TBackendBack() {
            Playback.StopPlayback(false);
            Playback.CloseMidiInput();
            qv::SetMidiBackend(nullptr);
        }
    } backendBack{*form.PlaybackModule()};
    form.PlaybackModule()->ARecordExecute();
    ASSERT_TRUE(form.PlaybackModule()->Recording());
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)})
        PressKey(form, Qt::Key_Space, modifiers);
    EXPECT_EQ(plays, 0);
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(paletteSpaces, 2);
    EXPECT_TRUE(form.PlaybackModule()->Recording());
    EXPECT_FALSE(form.PlaybackModule()->Playing());
    // Once recording stopped, Space plays again.
    form.PlaybackModule()->StopPlayback(false);
    ASSERT_FALSE(form.PlaybackModule()->Recording());
    PressKey(form, Qt::Key_Space);
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(paletteSpaces, 2);
    form.PlaybackModule()->StopPlayback(false);
}

TEST_F(TimerKeysTest, InsertTogglesTheAddState) {
    auto& form = MakeForm();
    form.show();
    const int before = form.Settings().Values().AddState;
    PressKey(form, Qt::Key_Insert);
    EXPECT_NE(form.Settings().Values().AddState, before);
    PressKey(form, Qt::Key_Insert);
    EXPECT_EQ(form.Settings().Values().AddState, before);
}

} // namespace qvtest

namespace qvtest {

namespace {

// The main form with a protection answer the test sets.
class TGuardedModule : public qv::TFProgramModule {
public:
    using TFProgramModule::TFProgramModule;
    bool IsDocumentProtected(qv::TFFileEditor&) override { return Protected; }
    bool Protected = false;
};

} // namespace

// Ctrl+T respells the notes at the cursor (one undo step), not on a
// protected document, nor while playing.
TEST_F(TimerKeysTest, CtrlTRespellsUnlessProtected) {
    qv::TQVShellStart start;
    start.SettingsFile = IniFile().string();
    start.ProgramFolder = std::string(QV_PROGRAM_DIR) + "/";
    auto* form = new TGuardedModule(start);
    Form.reset(form);
    form->show();
    auto& editor = AddDocument("a.sfd", false);
    ASSERT_TRUE(editor.QVScore);
    qv::TQVScore& score = *editor.QVScore;
    const int before = score.GetUndoCount();
    form->Protected = true;
    PressKey(*form, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(score.GetUndoCount(), before);
    form->Protected = false;
    PressKey(*form, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(score.GetUndoCount(), before + 1);
}

} // namespace qvtest

namespace qvtest {

// The playback reads its own copy of the settings: a change reaches it by
// the next tick.
TEST_F(TimerKeysTest, PlaybackSettingsFollowTheHeldValues) {
    auto& form = MakeForm();
    form.MainTimer->stop();
    form.Settings().SetPlayDuration(200);
    form.Settings().SetColorPlayback(0x00FF00);
    form.TMainTimer();
    EXPECT_EQ(form.PlaybackModule()->Settings.PlayDuration, 200);
    EXPECT_EQ(form.PlaybackModule()->Settings.ColorPlayback, 0x00FF00u);
}

} // namespace qvtest

namespace qvtest {

// What fails in the key preview or in the news check after a tick is said
// as a failing tick is: in a message box the first time its text occurs
// (the key is spent), never dropped without a word.
TEST_F(TimerKeysTest, FailuresOfTheKeyPreviewAndTheNewsCheckAreSaid) {
    auto& form = FormWithFocusedDocument();
    form.MainTimer->stop();
    AnswerBoxes({qv::mrOk, qv::mrOk, qv::mrOk});
    const auto settle = [] {
        for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    // A key the palette's handler fails on, twice: one message.
    form.PaletteKeyDown = [](int, Qt::KeyboardModifiers) { throw std::runtime_error("the palette's key failed"); };
    PressKey(form, Qt::Key_5);
    settle();
    PressKey(form, Qt::Key_5);
    settle();
    // The news check at the end of a tick.
    form.StartNewsFetcher = [](const std::string&) { throw std::runtime_error("the news fetcher is not there"); };
    ASSERT_TRUE(QMetaObject::invokeMethod(form.MainTimer, "timeout"));
    settle();
    EXPECT_EQ(BoxMessages, (std::vector<std::string>{"the palette's key failed", "the news fetcher is not there"}));
}

} // namespace qvtest

namespace qvtest {

// Alt with a menu's underlined letter opens that menu with the keyboard in
// the bar (Escape gives the keyboard back); the File commands carry the
// keys of the program's key list, Save as Ctrl+Shift+S among them.
TEST_F(TimerKeysTest, AltLettersOpenTheMenusAndTheFileKeysAreSet) {
    auto& form = FormWithFocusedDocument();
    form.activateWindow();
    QApplication::processEvents();
    form.ActiveEditor()->QVWindow->setFocus();
    qv::TECMenuItem* bar = form.MMProgramModule->Item();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    const std::pair<int, const char*> menus[] = {
        {Qt::Key_F, "MIFile"}, {Qt::Key_T, "MIEdit"},    {Qt::Key_U, "MIDocument"}, {Qt::Key_O, "MIFormat"},
        {Qt::Key_A, "MITemplates"}, {Qt::Key_I, "MIView"}, {Qt::Key_W, "MIWindow"},   {Qt::Key_E, "MIService"},
        {Qt::Key_H, "MIHelp"},
    };
    for (const auto& [key, name] : menus) {
        PressKey(form, key, Qt::AltModifier);
        qv::TECMenuItem* open = bar->OpenChild();
        ASSERT_NE(open, nullptr) << name;
        EXPECT_EQ(open->objectName().toStdString(), name);
        EXPECT_TRUE(form.MMProgramModule->hasFocus()) << name;
        form.MMProgramModule->Escape();
        EXPECT_EQ(bar->OpenChild(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), focus) << name;
    }
    // A tool's Alt key stays the tool's.
    EXPECT_EQ(form.FToolActions[qv::tlNotes]->shortcut(), QKeySequence(Qt::ALT | Qt::Key_N));
    const std::pair<QAction*, QKeySequence> keys[] = {
        {form.ANew, QKeySequence(Qt::CTRL | Qt::Key_N)},     {form.AOpen, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {form.ASave, QKeySequence(Qt::CTRL | Qt::Key_S)},    {form.ASaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {form.APrint, QKeySequence(Qt::CTRL | Qt::Key_P)},   {form.AExit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {form.AUndo, QKeySequence(Qt::CTRL | Qt::Key_Z)},    {form.ARedo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
    };
    for (const auto& [action, key] : keys)
        EXPECT_TRUE(action->shortcuts().contains(key)) << action->objectName().toStdString();
}

} // namespace qvtest

namespace qvtest {

namespace {

// Records the regions the window repaints.
class TPaintRecorder : public QObject {
public:
    explicit TPaintRecorder(QWidget* window) : Window(window) {
        window->installEventFilter(this);
        for (QWidget* part : window->findChildren<QWidget*>()) part->installEventFilter(this);
    }
    QWidget* Window;
    QRegion Painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        // In the window's coordinates (its parts paint their own areas).
        auto* widget = static_cast<QWidget*>(watched);
        Painted += static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(Window, QPoint(0, 0)));
        return false;
    }
};

} // namespace

// The caret moving on to the next measures with the Right key repaints the
// status bar's measure number (it stayed at the first one).
TEST_F(TimerKeysTest, TheStatusBarsMeasureNumberFollowsTheCaret) {
    WriteTestScore(FilePath("long.sfd"), 12);
    auto& form = MakeForm();
    form.resize(1200, 800);
    form.show();
    ASSERT_TRUE(form.OpenDocument(FilePath("long.sfd").string(), false));
    qv::TQVWindow& window = *form.ActiveEditor()->QVWindow;
    for (int k = 0; k < 5; ++k) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window.isVisible());
    ASSERT_TRUE(window.visibleRegion().contains(QPoint((window.FStatusRects[8].Left + window.FStatusRects[8].Right) / 2,
                                                       (window.FStatusRects[8].Top + window.FStatusRects[8].Bottom) / 2)));
    TPaintRecorder recorder(&window);
    const qv::TQVPixelRect& number = window.FStatusRects[8];
    const QPoint middle((number.Left + number.Right) / 2, (number.Top + number.Bottom) / 2);
    for (int i = 0; i < 6; ++i) {
        const int measure = window.FCursorMeasure;
        recorder.Painted = QRegion();
        window.MoveCursorRight(false, false, false, false);
        for (int k = 0; k < 5; ++k) QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (window.FCursorMeasure == measure) continue;
        EXPECT_TRUE(recorder.Painted.contains(middle))
            << "measure " << window.FCursorMeasure + 1 << " at " << middle.x() << "," << middle.y() << " painted "
            << recorder.Painted.boundingRect().x() << "," << recorder.Painted.boundingRect().y() << " "
            << recorder.Painted.boundingRect().width() << "x" << recorder.Painted.boundingRect().height();
    }
}

} // namespace qvtest
