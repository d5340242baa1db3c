// The playback panel: the tempo and transposition tracks over the active
// window and their hints, the panel's keys, the times, the two layouts and
// docking, what playback takes from it and how it shows while a score plays.
#include "tests/shell/shellfixture.h"
#include "tests/shell/shownform.h"

#include "controls/buttons/charbutton.h"
#include "controls/trackbar/imagetrack.h"
#include "editor/shell/playingpanel.h"
#include "model/movement.h"
#include "model/routines.h"
#include "model/score.h"
#include "platform/audio/audiohost.h"
#include "playback/devices/device.h"
#include "playback/devices/soundoutput.h"
#include "playback/dialogs/devicelist.h"
#include "playback/threads/playthreads.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/sequencer.h"
#include "scorewindow/window.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace qvtest {
namespace {

class PlayingPanelTest : public ShellFixture {
protected:
    qv::TFPlaying& Panel() {
        auto* panel = dynamic_cast<qv::TFPlaying*>(Form->ToolPanel(qv::tlPlaying));
        EXPECT_NE(panel, nullptr);
        return *panel;
    }
    // The main form shown with one document whose piece has tempo 120.
    qv::TFPlaying& PanelWithDocument() {
        ShowMainForm(MakeForm());
        qv::TFFileEditor& editor = AddDocument("a.sfd", false);
        editor.QVScore->GetPiece(0)->SetTempo(120);
        return Panel();
    }
    qv::TQVWindow& Window() { return *Form->ActiveWindow(); }
    static void Click(QWidget* widget) {
        const QPointF at(2, 2);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        }
    }
    void SaveGrab(QWidget& widget, const char* name) {
        QApplication::processEvents();
        QDir().mkpath(QString(QV_PAGES_DIR) + "/shell");
        const QImage image = widget.grab().toImage();
        EXPECT_TRUE(image.scaled(image.size() * 2).save(QString(QV_PAGES_DIR) + "/shell/" + name));
    }
};

TEST_F(PlayingPanelTest, TempoTrackSetsTheWindowAndShowsItsHintWithinItsRange) {
    qv::TFPlaying& panel = PanelWithDocument();
    EXPECT_EQ(panel.TBTempo->Position(), -100);
    // The top of the track is 200 %; the hint names the tempo it gives.
    panel.TBTempo->SetPosition(panel.TBTempo->Min());
    EXPECT_EQ(Window().FTempoScale, 200);
    EXPECT_EQ(panel.LastShownHint.toStdString(), "Tempo = 200% * 120 = 240");
    // The keypad's + at 200 % and - at 25 % change nothing; between, one percent.
    const struct {
        int Start;
        int Key;
        int Expected;
    } cases[] = {{-200, Qt::Key_Plus, 200}, {-25, Qt::Key_Minus, 25}, {-100, Qt::Key_Plus, 101}, {-100, Qt::Key_Minus, 99}};
    for (const auto& c : cases) {
        panel.SetTempoPosition(c.Start);
        EXPECT_TRUE(panel.FormKeyDown(c.Key, Qt::KeypadModifier));
        EXPECT_EQ(Window().FTempoScale, c.Expected) << c.Start << " " << c.Key;
        EXPECT_EQ(panel.TBTempo->Position(), -c.Expected);
    }
    // The labels beside the track set their percentage.
    const std::pair<QLabel*, int> labels[] = {{panel.LTempo25, 25}, {panel.LTempo200, 200}, {panel.LTempo100, 100}};
    for (const auto& [label, percent] : labels) {
        Click(label);
        EXPECT_EQ(Window().FTempoScale, percent) << label->text().toStdString();
        EXPECT_EQ(panel.TBTempo->Position(), -percent);
        EXPECT_TRUE(panel.TBTempo->toolTip().endsWith(QString("= %1% * 120 = %2").arg(percent).arg(120 * percent / 100)));
    }
    // The window's own percentage moves the track back when the hint is rebuilt.
    Window().SetTempoScale(150);
    panel.UpdateTempoHint();
    EXPECT_EQ(panel.TBTempo->Position(), -150);
}

// A change of document tab shows that document's playing time.
TEST_F(PlayingPanelTest, DocumentTabChangeShowsTheDocumentsPlayingTime) {
    qv::TFPlaying& panel = PanelWithDocument();
    qv::TFFileEditor& first = *Form->FEditors[0];
    qv::TFFileEditor& second = AddDocument("b.sfd", false);
    Form->PCFiles->SetActivePage(Form->SheetOf(&second));
    panel.SetFullTime(0);
    Form->PCFiles->SetActivePage(Form->SheetOf(&first));
    const double total = first.QVWindow->GetTotalTime();
    ASSERT_GT(total, 1000.0);
    EXPECT_EQ(panel.LFullTime->text().toStdString(), qv::MillisecondsToClock(static_cast<int64_t>(total)));
}

// The document's own events keep the panel's times: a cursor move shows
// the time at the cursor and the total, a change of the score the total.
TEST_F(PlayingPanelTest, CursorMovesAndScoreChangesShowTheDocumentsTimes) {
    qv::TFPlaying& panel = PanelWithDocument();
    qv::TFFileEditor& editor = *Form->FEditors[0];
    auto clock = [](double ms) { return qv::MillisecondsToClock(static_cast<int64_t>(ms)); };
    panel.SetFullTime(0);
    panel.SetPlayTime(0);
    const int last = editor.QVScore->GetPiece(0)->GetColumnCount() - 1;
    ASSERT_GT(last, 0);
    editor.QVWindow->MoveCursorTo(last, 0, false);
    const double at = editor.QVWindow->GetTimeAt(0, last, 0);
    ASSERT_GT(at, 1000.0);
    EXPECT_EQ(panel.LPlayTime->text().toStdString(), clock(at));
    EXPECT_EQ(panel.LFullTime->text().toStdString(), clock(editor.QVWindow->GetTotalTime()));
    panel.SetFullTime(0);
    panel.SetPlayTime(0);
    editor.QVScore->Changed();
    EXPECT_EQ(panel.LFullTime->text().toStdString(), clock(editor.QVWindow->GetTotalTime()));
    EXPECT_EQ(panel.LPlayTime->text().toStdString(), clock(0)) << "a change leaves the position time";
}

TEST_F(PlayingPanelTest, TranspositionLabelsAndTrack) {
    qv::TFPlaying& panel = PanelWithDocument();
    const std::pair<QLabel*, int> labels[] = {{panel.LTone12, 12}, {panel.LTone_12, -12}, {panel.LTone0, 0}};
    for (const auto& [label, tone] : labels) {
        Click(label);
        EXPECT_EQ(Window().Tone(), tone) << label->text().toStdString();
        EXPECT_EQ(panel.TBTone->Position(), -tone);
    }
    // "+12" puts the track at its top.
    Click(panel.LTone12);
    EXPECT_EQ(panel.TBTone->Position(), panel.TBTone->Min());
    panel.TBTone->SetPosition(5);
    EXPECT_EQ(Window().Tone(), -5);
    EXPECT_EQ(panel.LastShownHint.toStdString(), "Transposition -5");
}

// Without a document the tracks move but change nothing; the next playback
// takes both values, and the panel shows while the score plays.
TEST_F(PlayingPanelTest, PlaybackTakesTheTrackValuesAndShowsThePanel) {
    ShowMainForm(MakeForm());
    qv::TFPlaying& panel = Panel();
    // Attached, its tab hidden.
    Form->SetToolAttached(qv::tlPlaying, true);
    Form->ToolSheet(qv::tlPlaying)->SetVisible(false);
    qv::TECTabSheet* notes = Form->ToolSheet(qv::tlNotes);
    Form->PCTools->SetActivePage(notes);
    panel.TBTempo->SetPosition(-150);
    panel.TBTone->SetPosition(3);
    EXPECT_TRUE(panel.LastShownHint.isEmpty());
    EXPECT_TRUE(panel.TBTempo->toolTip().isEmpty());
    AddDocument("a.sfd", false);
    EXPECT_EQ(Window().FTempoScale, 100);
    EXPECT_FALSE(Form->IsToolShown(qv::tlPlaying));
    Form->APlay->trigger();
    ASSERT_TRUE(Form->PlaybackModule()->Playing());
    EXPECT_EQ(Window().FTempoScale, 150);
    EXPECT_EQ(Window().Tone(), -3);
    EXPECT_TRUE(Form->IsToolShown(qv::tlPlaying));
    EXPECT_EQ(Form->PCTools->ActivePage(), Form->ToolSheet(qv::tlPlaying));
    EXPECT_EQ(panel.LFullTime->text().toStdString(),
              qv::MillisecondsToClock(static_cast<int64_t>(Window().GetTotalTime())));
    // A track moved while playing acts on the playing window at once.
    panel.TBTempo->SetPosition(-120);
    EXPECT_EQ(Window().FTempoScale, 120);
    // Space with Ctrl still stops; the panel goes and the tool page before comes back.
    EXPECT_TRUE(panel.FormKeyDown(Qt::Key_Space, Qt::ControlModifier));
    EXPECT_FALSE(Form->PlaybackModule()->Playing());
    EXPECT_FALSE(Form->IsToolShown(qv::tlPlaying));
    EXPECT_EQ(Form->PCTools->ActivePage(), notes);
}

TEST_F(PlayingPanelTest, KeysOfThePanelAndThroughTheMainWindow) {
    qv::TFPlaying& panel = PanelWithDocument();
    const bool metronome = Form->Settings().Values().PlayMetronome;
    // With Ctrl or Alt, "O" does nothing.
    for (Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::AltModifier}) {
        EXPECT_FALSE(panel.FormKeyDown(Qt::Key_O, modifier));
        EXPECT_EQ(Form->Settings().Values().PlayMetronome, metronome);
    }
    EXPECT_TRUE(panel.FormKeyDown(Qt::Key_O, Qt::NoModifier));
    EXPECT_EQ(Form->Settings().Values().PlayMetronome, !metronome);
    EXPECT_EQ(panel.CBMetronome->Down(), !metronome);
    // While the Playing tab is the active tool, the main window hands its
    // keys to the panel.
    Form->SetActiveTool(Form->ToolSheet(qv::tlPlaying));
    EXPECT_TRUE(Form->FormKeyDown(Qt::Key_O, Qt::NoModifier));
    EXPECT_EQ(Form->Settings().Values().PlayMetronome, metronome);
    EXPECT_TRUE(Form->FormKeyDown(Qt::Key_Minus, Qt::KeypadModifier));
    EXPECT_EQ(Window().FTempoScale, 99);
    // The media stop key stops what plays.
    Form->APlay->trigger();
    ASSERT_TRUE(Form->PlaybackModule()->Playing());
    EXPECT_TRUE(panel.FormKeyDown(Qt::Key_MediaStop, Qt::NoModifier));
    EXPECT_FALSE(Form->PlaybackModule()->Playing());
}

TEST_F(PlayingPanelTest, TimesShowHoursMinutesAndWholeSeconds) {
    ShowMainForm(MakeForm());
    qv::TFPlaying& panel = Panel();
    const std::pair<double, const char*> cases[] = {{3725999.9, "01:02:05"},
                                                    {0, "00:00:00"},
                                                    {59999, "00:00:59"},
                                                    {-5, "00:00:00"},
                                                    {std::numeric_limits<double>::quiet_NaN(), "00:00:00"}};
    for (const auto& [ms, text] : cases) {
        panel.SetFullTime(ms);
        panel.SetPlayTime(ms);
        EXPECT_EQ(panel.LFullTime->text().toStdString(), text) << ms;
        EXPECT_EQ(panel.LPlayTime->text().toStdString(), text) << ms;
    }
    // Playback's hooks reach the labels.
    Form->PlaybackModule()->Hooks.SetPlayTime(61000);
    EXPECT_EQ(panel.LPlayTime->text().toStdString(), "00:01:01");
}

TEST_F(PlayingPanelTest, FloatingLayoutsRotateAndMinimiseAttaches) {
    ShowMainForm(MakeForm());
    qv::TFPlaying& panel = Panel();
    ASSERT_TRUE(Form->IsToolAttached(qv::tlPlaying) == false);
    // The default: floating (PlayingAttached false), wide.
    panel.show();
    QApplication::processEvents();
    EXPECT_FALSE(panel.TallLayout());
    EXPECT_EQ(panel.TBTempo->pos(), QPoint(panel.CBOutput->geometry().right() + 1 + 4, 2));
    EXPECT_GT(panel.TBTempo->x(), panel.SFullTime->geometry().right());
    SaveGrab(panel, "playing-wide.png");
    EXPECT_FALSE(panel.CBRotate->isHidden());
    // Rotate: tall, stored.
    panel.CBRotate->Click();
    EXPECT_TRUE(panel.TallLayout());
    EXPECT_EQ(Form->Store().ReadRegInteger("FPlaying", "ButtonAlign", -1), 1);
    EXPECT_EQ(panel.TBTempo->x(), 2);
    EXPECT_GT(panel.TBTempo->y(), panel.PSwitches->geometry().bottom());
    EXPECT_EQ(panel.TBTone->x(), panel.TBTempo->x() + 48);
    QApplication::processEvents();
    EXPECT_GE(panel.PClient->height(), panel.LTempo25->geometry().bottom());
    SaveGrab(panel, "playing-tall.png");
    // Minimising docks it instead; attached, Rotate does nothing.
    panel.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_TRUE(Form->IsToolAttached(qv::tlPlaying));
    EXPECT_FALSE(panel.isMinimized());
    EXPECT_FALSE(panel.TallLayout());
    EXPECT_TRUE(panel.CBAttach->isHidden());
    // No Rotate on the tool pages, where it would do nothing.
    EXPECT_TRUE(panel.CBRotate->isHidden());
    EXPECT_TRUE(panel.PRotate->isHidden());
    SaveGrab(*Form->PCTools, "playing-attached.png");
    panel.ToggleButtonAlign();
    EXPECT_EQ(panel.ButtonAlign(), 1);
    EXPECT_EQ(Form->Store().ReadRegInteger("FPlaying", "ButtonAlign", -1), 1);
    // A new panel reads the layout back.
    Form.reset();
    ShowMainForm(MakeForm());
    EXPECT_EQ(Panel().ButtonAlign(), 1);
}

TEST_F(PlayingPanelTest, StoredBoundsStayOnTheScreen) {
    {
        qv::TQVSettingsStore store(IniFile().string());
        store.WriteRegString("FPlaying", "Bounds", "90000,-400,99999,99999");
    }
    MakeForm();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    qv::TFPlaying& panel = Panel();
    EXPECT_LE(panel.width(), screen.width());
    EXPECT_LE(panel.height(), screen.height());
    EXPECT_LE(panel.x(), screen.width() - 20);
    EXPECT_GE(panel.y(), 0);
    // The floating window's place is kept when it goes.
    panel.show();
    panel.move(30, 40);
    panel.resize(300, 120);
    panel.hide();
    Form.reset();
    MakeForm();
    EXPECT_EQ(Panel().pos(), QPoint(30, 40));
    EXPECT_EQ(Panel().size(), QSize(300, 120));
}

TEST_F(PlayingPanelTest, OutputListFollowsThePlayDevices) {
    ShowMainForm(MakeForm());
    qv::TFPlaying& panel = Panel();
    qv::TQVPlaybackModule& playback = *Form->PlaybackModule();
    ASSERT_EQ(panel.CBOutput->count(), playback.PlayDevices().GetCount());
    EXPECT_EQ(panel.CBOutput->currentIndex(), panel.CBOutput->count() ? playback.OutputDevice() : -1);
    if (panel.CBOutput->count() > 1) {
        panel.CBOutputChange(1);
        EXPECT_EQ(playback.OutputDevice(), 1);
        EXPECT_EQ(Form->Settings().Values().OutputDevice, 1);
    }
    // The settings dialog's refill reaches the panel.
    panel.CBOutput->clear();
    ASSERT_TRUE(Form->FillOutputDevicesHook);
    Form->FillOutputDevicesHook();
    EXPECT_EQ(panel.CBOutput->count(), playback.PlayDevices().GetCount());
}

// The real main form with the null output (QV_AUDIO_OUTPUT=null, which the
// fixture sets) and the
// program's play threads, as its entry installs them: the shipped default
// device (Debian's default-GM.sf3) plays a score, the panel's time runs, the
// position line moves on with the music and the samples reach the output.
class PlayingPanelSoundTest : public PlayingPanelTest {
protected:
    void SetUp() override {
        PlayingPanelTest::SetUp();
        qv::InstallPlaybackThreads(nullptr, &qv::SoundOutput());
    }
    void TearDown() override {
        PlayingPanelTest::TearDown();
        qv::SetSequencerFactory(nullptr);
    }
    // The main form shown with an eight-measure score opened from its file.
    qv::TQVWindow& OpenSong() {
        ShowMainForm(MakeForm());
        const fs::path file = FilePath("song.sfd");
        WriteTestScore(file, 8);
        EXPECT_TRUE(Form->OpenDocument(file.string(), false));
        return Window();
    }
    template <class F> bool WaitFor(F done, int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < until) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
};

TEST_F(PlayingPanelSoundTest, PlayIntoTheNullOutputRunsTheTimeAndMovesThePosition) {
    if (!fs::exists("/usr/share/sounds/sf3/default-GM.sf3")) GTEST_SKIP() << "default-GM.sf3 is not installed";
    qv::TQVWindow& window = OpenSong();
    auto* host = dynamic_cast<qv::TQVNullAudioHost*>(qv::SoundOutput().Host());
    ASSERT_NE(host, nullptr) << "QV_AUDIO_OUTPUT=null chooses the null output";
    std::atomic<bool> heard{false};
    host->OnBlock = [&](const float* stereo, int frames) {
        for (int i = 0; i < 2 * frames && !heard; ++i) heard = std::fabs(stereo[i]) > 1e-4f;
    };
    AnswerBoxes({qv::mrOk});
    const int start = window.FCursorMeasure;
    Form->APlay->trigger();
    ASSERT_TRUE(Form->PlaybackModule()->Playing());
    ASSERT_TRUE(window.FPlaying);
    EXPECT_TRUE(WaitFor([&] { return window.FCursorMeasure > start && Panel().LPlayTime->text() != "00:00:00"; }, 8000))
        << "position " << window.FCursorMeasure << ", time " << Panel().LPlayTime->text().toStdString();
    EXPECT_TRUE(WaitFor([&] { return heard.load(); }, 2000)) << "the notes reach the output";
    EXPECT_TRUE(BoxTexts.empty());
    Form->AStop->trigger();
    EXPECT_FALSE(Form->PlaybackModule()->Playing());
    EXPECT_FALSE(window.FPlaying);
    EXPECT_EQ(window.FCursorMeasure, start) << "Stop returns to where playback began";
    host->OnBlock = nullptr;
}

// A device whose SoundFont is not there: Play says which file, once, and
// nothing is left playing; Space tries again and says it again.
TEST_F(PlayingPanelSoundTest, PlayWithAMissingSoundFontSaysWhichFileAndStaysStopped) {
    // The user's device file names a SoundFont that is not there.
    {
        qv::TQVDevices devices;
        qv::TQVDevice* device = devices.Add();
        device->SetName("Default");
        device->AddInstrument()->SetFileName("/nowhere/missing.sf2");
        devices.Save(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString() + "/Templates");
    }
    qv::TQVWindow& window = OpenSong();
    AnswerBoxes({qv::mrOk, qv::mrOk});
    Form->APlay->trigger();
    EXPECT_FALSE(Form->PlaybackModule()->Playing());
    EXPECT_FALSE(window.FPlaying);
    EXPECT_TRUE(Form->APlay->isEnabled());
    ASSERT_EQ(BoxMessages.size(), 1u);
    EXPECT_NE(BoxMessages[0].find("missing.sf2"), std::string::npos) << BoxMessages[0];
    // Space tries again and says it again.
    Form->FormKeyDown(Qt::Key_Space, Qt::NoModifier);
    EXPECT_FALSE(Form->PlaybackModule()->Playing());
    EXPECT_EQ(BoxMessages.size(), 2u);
}

// Service > Devices shows the device list over the main form's devices: the
// device whose SoundFont is not there stands in red with the file in its
// hint; closing it brings the playback panel's output list in line.
TEST_F(PlayingPanelSoundTest, DevicesCommandShowsTheDeviceListWithTheMissingFontMarked) {
    {
        qv::TQVDevices devices;
        qv::TQVDevice* device = devices.Add();
        device->SetName("Lost font");
        device->AddInstrument()->SetFileName("/nowhere/missing.sf2");
        devices.Save(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString() + "/Templates");
    }
    OpenSong();
    ASSERT_NE(Form->findChild<QObject*>("MIBassList"), nullptr) << "the Service menu has Devices";
    std::string name, hint;
    QColor colour;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<qv::TFDeviceList*>(QApplication::activeModalWidget());
        if (!dialog) return;
        shown = true;
        if (QTreeWidgetItem* item = dialog->LVDevices->topLevelItem(0)) {
            name = item->text(0).toStdString();
            hint = item->toolTip(0).toStdString();
            colour = item->foreground(0).color();
        }
        dialog->BBClose->click();
    });
    Form->ABassList->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(name, "Lost font");
    EXPECT_NE(hint.find("/nowhere/missing.sf2"), std::string::npos) << hint;
    EXPECT_EQ(colour, QColor(Qt::red));
    EXPECT_EQ(Panel().CBOutput->count(), Form->PlaybackModule()->PlayDevices().GetCount());
}

} // namespace
} // namespace qvtest
