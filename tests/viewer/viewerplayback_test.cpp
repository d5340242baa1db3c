// The viewer's playback: the transport on a score into a recording route,
// the end of playback, Space, repeat, the failure message of the play
// device, the metronome settings, the transport panel's controls, the movie
// fitting and the page chooser's place.
#include "tests/viewer/viewerfixture.h"

#include "controls/trackbar/imagetrack.h"
#include "editor/tools/popups/pagepopups.h"
#include "layout/layoutrecords.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include "tests/playback/transport/gateclock.h"
#include "tests/viewer/mediafiles.h"

#include <QKeyEvent>
#include <QTest>
#include <QVideoWidget>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace qvtest {
namespace {

using qv::bkMovie;
using qv::bkScore;

class ViewerPlaybackTest : public ViewerFixture {};

TEST_F(ViewerPlaybackTest, ScorePlaysIntoTheDeviceAndItsEndGivesTheTransportBack) {
    MakeForm();
    Select("Score");
    ASSERT_EQ(Form->VisiblePane(), Form->CMWindow);
    EXPECT_TRUE(Form->APlay->isEnabled());
    EXPECT_FALSE(Form->AStop->isEnabled());
    Form->APlay->trigger();
    EXPECT_TRUE(Route.Opens > 0);
    // The end of playback closes the play device and hands the cursor back.
    ASSERT_TRUE(RunUntil([&] { return !Route.ClosedRows().empty(); }));
    EXPECT_FALSE(Form->ScorePlaying());
    EXPECT_FALSE(Form->PlaybackModule->Playing());
    EXPECT_TRUE(Form->APlay->isEnabled());
    EXPECT_FALSE(Form->AStop->isEnabled());
    // One note of each part.
    EXPECT_EQ(NoteOns(), (std::vector<int>{60, 64}));
    EXPECT_EQ(Form->CMWindow->CursorType, qv::TQVCursorType::ctStaff);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ViewerPlaybackTest, SpaceStartsAndStopsAndRepeatLoopsUntilStop) {
    MakeForm();
    Select("Score");
    Form->ARepeat->setChecked(true);
    Form->ARepeat->trigger(); // a triggered checkable action toggles
    ASSERT_FALSE(Form->ARepeat->isChecked());
    Form->ARepeat->trigger();
    ASSERT_TRUE(Form->ARepeat->isChecked());
    PressSpace();
    ASSERT_TRUE(Form->ScorePlaying());
    EXPECT_TRUE(Form->AStop->isEnabled());
    // The score comes round again and again while repeat is on.
    ASSERT_TRUE(RunUntil([&] { return NoteOns().size() >= 6; }));
    EXPECT_TRUE(Form->ScorePlaying());
    PressSpace();
    EXPECT_FALSE(Form->ScorePlaying());
    EXPECT_TRUE(Form->APlay->isEnabled());
    // Stop keeps the position: the window is not sent back to where it began.
    const int measure = Form->CMWindow->FCursorMeasure;
    RunEvents();
    EXPECT_EQ(Form->CMWindow->FCursorMeasure, measure);
    PressSpace();
    EXPECT_TRUE(Form->ScorePlaying());
    PressSpace();
    EXPECT_FALSE(Form->ScorePlaying());
}

// A play device without an output, or one that does not open: each Play
// says so once, in the viewer's words with the reason, and nothing starts.
TEST_F(ViewerPlaybackTest, EachPlayThatCannotOpenTheDeviceSaysWhyAndNothingStarts) {
    MakeForm();
    Select("Score");
    const auto attempt = [&] {
        Form->APlay->trigger();
        RunEvents();
        EXPECT_FALSE(Form->ScorePlaying());
        EXPECT_FALSE(Form->PlaybackModule->Playing());
        EXPECT_TRUE(Form->APlay->isEnabled());
        EXPECT_FALSE(Form->AStop->isEnabled());
    };
    Route.HasOutput = false;
    attempt();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], (std::pair<std::string, std::string>{
                               "Warning", "The play device cannot be opened. Choose another one in the settings."}));
    Route.HasOutput = true;
    Route.OpenSucceeds = false;
    Route.Error = "\"Piano\" of the play device \"Piano\": no sound card";
    attempt();
    attempt();
    ASSERT_EQ(Messages.size(), 3u);
    EXPECT_EQ(Messages[2].second,
              "The play device cannot be opened. Choose another one in the settings. " + Route.Error);
    // An opening that works plays (round and round, so that the short
    // score has not ended before it is looked at).
    Route.OpenSucceeds = true;
    Form->ARepeat->setChecked(false);
    Form->ARepeat->trigger();
    Form->APlay->trigger();
    EXPECT_TRUE(Form->ScorePlaying());
    Form->AStop->trigger();
    EXPECT_EQ(Messages.size(), 3u);
}

TEST_F(ViewerPlaybackTest, MetronomeSettersStoreChangesUnderTheirNamesAndReachTheWindow) {
    MakeForm();
    Select("Score");
    Form->SetMetrDuration(32);
    Form->SetFirstTembr(40);
    Form->SetFirstNote(35);
    Form->SetOtherChannel(3);
    EXPECT_EQ(Form->Settings().ReadRegInteger("Tools", "MetrDuration", 0), 32);
    EXPECT_FALSE(Form->Settings().ValueExists("Tools", "Duration"));
    EXPECT_EQ(Form->Settings().ReadRegInteger("Tools", "FirstNote", 0), 35);
    EXPECT_EQ(Form->Settings().ReadRegInteger("Tools", "OtherChannel", 0), 3);
    qv::TQVWindow& window = *Form->CMWindow;
    EXPECT_EQ(window.FMetronomeDuration, 32);
    EXPECT_EQ(window.FFirstNote, 35);
    EXPECT_EQ(window.FOtherChannel, 3);
    // The first beat's program serves both beats.
    EXPECT_EQ(window.FFirstProgram, 40);
    EXPECT_EQ(window.FOtherProgram, 40);
    // An unchanged value writes nothing.
    Form->Settings().DeleteRegValue("Tools", "FirstNote");
    Form->SetFirstNote(35);
    EXPECT_FALSE(Form->Settings().ValueExists("Tools", "FirstNote"));
}

TEST_F(ViewerPlaybackTest, StoredMetronomeAndDeviceAreReadAtStart) {
    WriteSettings([](qv::TQVSettingsStore& s) {
        s.WriteRegInteger("Tools", "MetrDuration", 64);
        s.WriteRegInteger("Tools", "OtherVelocity", 90);
        s.WriteRegInteger("Play", "Tempo", 120);
        s.WriteRegInteger("Play", "FirstChannel", 4);
        s.WriteRegInteger("Devices", "OutputDevice", 1);
    });
    MakeForm();
    EXPECT_EQ(Form->MetrDuration, 64);
    EXPECT_EQ(Form->OtherVelocity, 90);
    EXPECT_EQ(Form->OutputDevice, 1);
    EXPECT_EQ(Form->Playing->TBTempo->Position(), 120);
    EXPECT_EQ(Form->Playing->Metronome.FirstChannel, 4);
    EXPECT_EQ(Form->Playing->Metronome.OtherChannel, 9);
}

TEST_F(ViewerPlaybackTest, PanelControlsReachTheScoreWindowAndAreStored) {
    MakeForm();
    Select("Score");
    qv::TFViewerPlaying& panel = *Form->Playing;
    EXPECT_FALSE(panel.isHidden());
    EXPECT_FALSE(panel.PPlaying->isHidden());
    panel.TBTempo->SetPosition(150);
    EXPECT_EQ(Form->CMWindow->FTempoScale, 150);
    EXPECT_EQ(Form->Settings().ReadRegInteger("Play", "Tempo", 0), 150);
    const int tempo = Form->CMWindow->GetPieceTempo();
    // The language file's word, then the figures.
    EXPECT_EQ(panel.TempoHintText, "Tempo = 150% * " + std::to_string(tempo) + " = " + std::to_string(tempo * 150 / 100));
    panel.ETone->setValue(-12);
    EXPECT_EQ(Form->CMWindow->Tone(), -12);
    panel.CBMetronome->click();
    EXPECT_TRUE(Form->CMWindow->FPlayMetronome);
    EXPECT_TRUE(Form->Settings().ReadRegBool("Play", "PlayMetronome", false));
    panel.TBVolume->SetPosition(30000);
    EXPECT_EQ(Form->Settings().ReadRegInteger("Play", "Volume", 0), 30000);
    // The playing controls are for scores; a movie keeps the toolbar only.
    Select("Movie");
    EXPECT_FALSE(panel.isHidden());
    EXPECT_TRUE(panel.PPlaying->isHidden());
    Select("Cover");
    EXPECT_TRUE(panel.isHidden());
}

TEST(ViewerTempoHint, PercentOfThePieceTempo) {
    struct Case {
        int Percent, Tempo;
        const char* Expected;
    };
    for (const Case& c : {Case{150, 80, "Tempo = 150% * 80 = 120"}, Case{50, 75, "Tempo = 50% * 75 = 37"},
                          Case{100, 60, "Tempo = 100% * 60 = 60"}})
        EXPECT_EQ(qv::TempoHint("Tempo", c.Percent, c.Tempo), c.Expected);
}

TEST_F(ViewerPlaybackTest, MovieIsCentredAtItsOwnSizeAndStopsWithTheSelection) {
    MakeForm();
    Select("Movie");
    Media->Size = QSize(320, 240);
    Form->PMovie->resize(700, 500);
    Form->APlay->trigger();
    EXPECT_TRUE(Media->Opened);
    EXPECT_TRUE(Media->IsPlaying);
    EXPECT_EQ(Media->Rect, QRect(190, 130, 320, 240));
    EXPECT_TRUE(Form->AStop->isEnabled());
    Form->PMovie->resize(900, 500);
    Form->PMovieResize();
    EXPECT_EQ(Media->Rect, QRect(290, 130, 320, 240));
    Form->ANext->trigger();
    EXPECT_EQ(Media->Moves, "N");
    Form->APrev->trigger();
    EXPECT_EQ(Media->Moves, "NP");
    // A new selection closes the movie, also one that ran to its end.
    Media->IsPlaying = false;
    Select("Score");
    EXPECT_FALSE(Media->IsPlaying);
    EXPECT_FALSE(Media->Opened);
}

// A movie's size is known only once it has loaded: until then it shows
// nothing (no empty box in the panel, also after a resize); then it is
// centred, and follows the panel's size.
TEST_F(ViewerPlaybackTest, AMovieShowsOnceItsSizeIsKnownAndFollowsThePanel) {
    MakeForm();
    Select("Movie");
    Form->PMovie->resize(700, 500);
    Form->APlay->trigger();
    ASSERT_TRUE(Media->IsPlaying);
    EXPECT_TRUE(Media->Rect.isEmpty());
    Form->PMovie->resize(800, 500);
    Form->PMovieResize();
    EXPECT_TRUE(Media->Rect.isEmpty()) << "no box for a movie of unknown size";
    Media->Loaded(QSize(320, 240));
    EXPECT_EQ(Media->Rect, QRect(240, 130, 320, 240));
    Form->PMovie->resize(700, 500);
    Form->PMovieResize();
    EXPECT_EQ(Media->Rect, QRect(190, 130, 320, 240));
    // Closed, a late size report changes nothing.
    Form->AStop->trigger();
    Media->Rect = QRect();
    Media->Loaded(QSize(100, 100));
    EXPECT_TRUE(Media->Rect.isEmpty());
}

// A sound shows its position and length while it plays, and its end gives
// the transport back; a file that fails is said once, with its reason.
TEST_F(ViewerPlaybackTest, ASoundShowsItsTimeAndItsEndOrFailureGivesTheTransportBack) {
    MakeForm();
    Select("Tone");
    const QLabel* time = Form->Playing->LMediaTime;
    EXPECT_FALSE(time->isHidden());
    EXPECT_TRUE(Form->Playing->PPlaying->isHidden());
    Media->Length = 3000;
    Media->At = 1200;
    Form->APlay->trigger();
    ASSERT_TRUE(Media->IsPlaying);
    EXPECT_TRUE(Form->AStop->isEnabled());
    EXPECT_EQ(time->text(), "0:01 / 0:03");
    Media->End();
    EXPECT_TRUE(Form->APlay->isEnabled());
    EXPECT_FALSE(Form->AStop->isEnabled());
    EXPECT_EQ(time->text(), "0:03 / 0:03");
    EXPECT_TRUE(Messages.empty());
    // Played again, it fails: one message, the transport stopped.
    Form->APlay->trigger();
    ASSERT_TRUE(Media->IsPlaying);
    Media->End("Could not open file");
    Media->End("Could not open file");
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].second, "The file tone.wav cannot be played: Could not open file");
    EXPECT_TRUE(Form->APlay->isEnabled());
    Select("Score");
    EXPECT_TRUE(time->isHidden());
}

// Without a sound output a sound or movie still counts its time, and the
// viewer says once that it plays without sound; once an output is found the
// next loss is said again.
TEST_F(ViewerPlaybackTest, SoundsAndMoviesWithoutAnOutputSaySoOnce) {
    MakeForm();
    Media->NoOutput = "the system has no sound output device";
    struct TCase {
        const char* Element;
        bool Said;
    };
    for (const TCase c : {TCase{"Tone", true}, TCase{"Tone", false}, TCase{"Movie", false}}) {
        Messages.clear();
        Select(c.Element);
        Form->APlay->trigger();
        EXPECT_TRUE(Media->IsPlaying) << c.Element;
        ASSERT_EQ(Messages.size(), c.Said ? 1u : 0u) << c.Element;
        if (c.Said) EXPECT_EQ(Messages[0].second, "tone.wav plays without sound: the system has no sound output device.");
        Form->AStop->trigger();
    }
    Media->NoOutput.clear();
    Select("Tone");
    Form->APlay->trigger();
    Form->AStop->trigger();
    Media->NoOutput = "the system has no sound output device";
    Messages.clear();
    Select("Movie");
    Form->APlay->trigger();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].second, "m.mp4 plays without sound: the system has no sound output device.");
    // A score says nothing of the media library.
    Messages.clear();
    Select("Score");
    Form->APlay->trigger();
    EXPECT_TRUE(Messages.empty());
}

// The platform's player itself: a sound plays to its end and says so; a
// Motion-JPEG movie says its size once loaded, shows in the panel at that
// size and is hidden again when closed.
TEST(ViewerQtMedia, ASoundEndsByItselfAndAMovieShowsAtItsOwnSize) {
    const fs::path folder = TestTempPath("viewer-qt-media");
    fs::create_directories(folder);
    qvtest::media::WriteToneWav((folder / "tone.wav").string(), 0.6);
    qvtest::media::WriteMjpegAvi((folder / "movie.avi").string(), 160, 120, 15, 25);
    QWidget panel;
    panel.resize(700, 500);
    panel.show();
    std::unique_ptr<qv::TQVViewerMedia> media = qv::MakeQtViewerMedia(&panel);
    auto* video = panel.findChild<QVideoWidget*>();
    ASSERT_NE(video, nullptr);
    int changes = 0;
    media->OnStateChanged = [&] { ++changes; };
    QSize size;
    media->OnDisplaySizeChanged = [&] {
        size = media->DisplaySize();
        media->SetDisplayRect(qv::FitMovie(panel.size(), size));
    };
    const auto waitFor = [](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done() && std::chrono::steady_clock::now() < until) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };

    media->SetFileName(QString::fromStdString((folder / "tone.wav").string()));
    media->Open();
    media->Play();
    ASSERT_TRUE(waitFor([&] { return media->Playing(); }));
    ASSERT_TRUE(waitFor([&] { return !media->Playing(); })) << "the sound ends by itself";
    EXPECT_GE(changes, 2);
    EXPECT_NEAR(media->Duration(), 600, 50);
    EXPECT_EQ(media->Position(), media->Duration());
    EXPECT_TRUE(media->ErrorText().isEmpty()) << media->ErrorText().toStdString();
    EXPECT_TRUE(video->isHidden()) << "a sound shows no picture";

    media->SetFileName(QString::fromStdString((folder / "movie.avi").string()));
    media->Open();
    media->Play();
    ASSERT_TRUE(waitFor([&] { return size.isValid(); })) << "the movie's size becomes known";
    EXPECT_EQ(size, QSize(160, 120));
    EXPECT_FALSE(video->isHidden());
    EXPECT_EQ(video->geometry(), QRect(270, 190, 160, 120));
    EXPECT_TRUE(waitFor([&] { return !media->Playing(); }));
    media->Close();
    EXPECT_TRUE(video->isHidden());
    media.reset();
    fs::remove_all(folder);
}

// Files that cannot play, with the platform's player through the form: a
// text file as a sound, a text file as a movie, a movie cut after its
// header (the player takes it for one that plays and shows nothing). Each
// Play says once that the file cannot be played, never that it plays
// without sound, and gives the transport back; so does playing it again.
TEST_F(ViewerPlaybackTest, AMediaFileThatCannotPlaySaysSoOnceAndLeavesTheTransportStopped) {
    qvtest::media::WriteMjpegAvi((Folder / "whole.avi").string(), 160, 120, 15, 25);
    {
        std::ifstream in(Folder / "whole.avi", std::ios::binary);
        std::string header(400, '\0');
        in.read(header.data(), std::streamsize(header.size()));
        std::ofstream(Folder / "cut.avi", std::ios::binary) << header;
    }
    std::ofstream(Folder / "book.xml") << "<xml>\r\n"
                                          "<element name=\"Tone\" kind=Sound>tone.wav</element>\r\n"
                                          "<element name=\"Movie\" kind=Movie>m.mp4</element>\r\n"
                                          "<element name=\"Cut\" kind=Movie>cut.avi</element>\r\n"
                                          "</xml>\r\n";
    PlatformMediaStall = 1500;
    MakeForm();
    ASSERT_EQ(Media, nullptr);
    const struct {
        const char* Element;
        std::string File;
    } cases[] = {{"Tone", "tone.wav"}, {"Movie", "m.mp4"}, {"Cut", "cut.avi"}};
    for (const auto& [element, file] : cases) {
        Select(element);
        for (int round = 0; round < 2; ++round) {
            Messages.clear();
            Form->APlay->trigger();
            // The player fails within its stall time and a little more.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (Messages.empty() && std::chrono::steady_clock::now() < until) {
                QApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // Nothing more comes after the failure.
            const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
            while (std::chrono::steady_clock::now() < settle) {
                QApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_EQ(Messages.size(), 1u) << element << " " << round;
            EXPECT_EQ(Messages[0].second.rfind("The file " + file + " cannot be played: ", 0), 0u)
                << Messages[0].second;
            EXPECT_FALSE(Form->MediaPlaying()) << element << " " << round;
            EXPECT_TRUE(Form->APlay->isEnabled()) << element << " " << round;
            EXPECT_FALSE(Form->AStop->isEnabled()) << element << " " << round;
        }
    }
}

TEST(ViewerMediaTime, MinutesAndSecondsOfPositionAndLength) {
    EXPECT_EQ(qv::MediaTimeText(1200, 3000), "0:01 / 0:03");
    EXPECT_EQ(qv::MediaTimeText(65000, 180000), "1:05 / 3:00");
    EXPECT_EQ(qv::MediaTimeText(4000, 3000), "0:03 / 0:03");
    EXPECT_EQ(qv::MediaTimeText(2000, 0), "0:02");
    EXPECT_EQ(qv::MediaTimeText(0, 0), "");
}

TEST(ViewerMovieFit, CentredWithIntegerHalves) {
    EXPECT_EQ(qv::FitMovie(QSize(700, 500), QSize(320, 240)), QRect(190, 130, 320, 240));
    EXPECT_EQ(qv::FitMovie(QSize(901, 501), QSize(320, 240)), QRect(290, 130, 320, 240));
    // A movie larger than its panel overhangs on both sides.
    EXPECT_EQ(qv::FitMovie(QSize(300, 200), QSize(321, 240)), QRect(-10, -20, 321, 240));
}

TEST(ViewerChoosePagePlace, BelowTheWindowUnlessTheScreenEnds) {
    const QSize popup(200, 150);
    struct Case {
        QPoint BottomLeft;
        int WindowHeight;
        int ScreenHeight;
        QPoint Expected;
    };
    for (const Case& c : {
             Case{{100, 500}, 400, 1024, {100, 500}},   // room below
             Case{{100, 1014}, 600, 1024, {100, 264}},  // 10 pixels above the bottom: above the window
             Case{{100, 1014}, 900, 1024, {100, 846}},  // no room above the window: just above the corner
             Case{{1200, 500}, 400, 1024, {1080, 500}}, // the right edge kept on the screen
             Case{{-30, 100}, 50, 1024, {0, 100}},      // a negative left edge becomes 0
             Case{{0, 160}, 10, 300, {0, 0}},           // above the corner is off the top: 0
         })
        EXPECT_EQ(qv::PlaceChoosePage(c.BottomLeft, popup, c.WindowHeight, QSize(1280, c.ScreenHeight)), c.Expected)
            << c.BottomLeft.x() << "," << c.BottomLeft.y();
}

TEST_F(ViewerPlaybackTest, PageChooserOpensOnTheCursorPageAndMovesTheCursor) {
    MakeForm();
    Select("Score");
    Form->CMWindow->OnChoosePage();
    qv::TFChoosePage* chooser = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<qv::TFChoosePage*>(widget); found && found->isVisible()) chooser = found;
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->GetPageIndex(), Form->CMWindow->FCursorPage);
    // The window's laid-out pages, a button each.
    EXPECT_EQ(chooser->GetPageCount(), Form->CMWindow->FPageCount);
    EXPECT_EQ(int(chooser->PageButtons().size()), Form->CMWindow->FPageCount);
    EXPECT_GT(chooser->width(), 10);
    EXPECT_GE(chooser->x(), 0);
    EXPECT_GE(chooser->y(), 0);
    ASSERT_TRUE(chooser->OnSelect);
    chooser->SetPageIndex(0);
    chooser->OnSelect(chooser);
    EXPECT_EQ(Form->CMWindow->FCursorPage, 0);
    chooser->close();
    RunEvents();
}

class ViewerPlayClickTest : public ViewerFixture {
protected:
    void TearDown() override {
        Gate.Free();
        ViewerFixture::TearDown();
    }
    // Never advanced: the play thread is held at its first wait, and the
    // play position stands still while the test clicks.
    transport::TGateClock Gate;
};

// While the score plays, a click on a staff moves the play position there;
// a click on the empty paper below the music leaves it where it was, however
// the pointer stood on the music before playback started.
TEST_F(ViewerPlayClickTest, AClickWhilePlayingMovesThePlayPositionOnlyOnTheMusic) {
    MakeForm();
    qv::InstallPlaybackThreads(&Gate, nullptr);
    Select("Score");
    Form->resize(1000, 700);
    Form->show();
    RunEvents();
    qv::TQVWindow& window = *Form->CMWindow;
    // The middle line of the first staff in the last measure, and the paper
    // below the last staff row of the page.
    const QPoint onLastMeasure = window.GetNotePoint(0, 0, 0, 2, 0, 4, -1);
    ASSERT_TRUE(window.rect().contains(onLastMeasure)) << onLastMeasure.x() << "," << onLastMeasure.y();
    qv::TQVPiece* piece = window.Score()->GetPiece(0);
    const qv::TQVCalcPage* page = piece->ColumnLayouts()[2]->System->Page;
    ASSERT_NE(page, nullptr);
    int musicBottom = 0;
    for (const auto& row : page->Staves)
        if (row) musicBottom = std::max(musicBottom, std::max(row->GapBelow, row->ItemBottom));
    const qv::TQVPagePlace* place = window.PagePlace(window.FCursorPage);
    ASSERT_NE(place, nullptr);
    const int pageBottom = window.UnitsYToClient(0, window.FCursorPage) + place->Bottom - place->Top;
    const QPoint belowMusic(onLastMeasure.x(), window.UnitsYToClient(musicBottom, window.FCursorPage) + 40);
    ASSERT_LT(belowMusic.y(), std::min(pageBottom, window.height() - 30)) << "no paper below the music";

    // The pointer rests on the last measure; playback starts at the first
    // and is held at its first tick.
    QTest::mouseMove(&window, onLastMeasure);
    window.GotoBegin();
    ASSERT_EQ(window.FCursorMeasure, 0);
    Form->APlay->trigger();
    ASSERT_TRUE(Form->ScorePlaying());
    ASSERT_TRUE(RunUntil([&] { return Gate.Waiting(); }));
    const int playTick = window.FPlayTick;

    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, belowMusic);
    EXPECT_EQ(window.FPlayMeasure, 0);
    EXPECT_EQ(window.FPlayTick, playTick);
    QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, belowMusic);
    EXPECT_EQ(window.FPlayMeasure, 0);
    EXPECT_EQ(window.FPlayTick, playTick);
    // On the staff: the play position goes where the click is.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, onLastMeasure);
    EXPECT_EQ(window.FPlayMeasure, 2);
    EXPECT_EQ(window.FPlayTick, 0);
    // The next click below the music leaves that place.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, belowMusic);
    EXPECT_EQ(window.FPlayMeasure, 2);

    Gate.Free();
    Form->AStop->trigger();
    EXPECT_FALSE(Form->ScorePlaying());
}

TEST_F(ViewerPlaybackTest, GrabOfTheTransportPanel) {
    MakeForm();
    Select("Score");
    Form->resize(1000, 700);
    Form->show();
    RunEvents();
    SaveGrab(Form->PTools->grab(), "transport-panel.png");
    SaveGrab(Form->grab(), "viewer-score.png");
}

} // namespace
} // namespace qvtest
