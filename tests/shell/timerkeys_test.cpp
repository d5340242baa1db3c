// The main timer (autosave, the splash window, a document's close request)
// and the key preview.
#include "tests/shell/shellfixture.h"

#include "controls/settings/settingsstore.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include <QKeyEvent>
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
    // Without a MIDI input the recording starts after its message.
    AnswerBoxes({qv::mrOk});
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
