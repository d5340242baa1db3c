// The viewer's playback: the transport actions, the play device, the
// metronome settings, the transport panel in the bottom row, the page
// chooser and the settings dialog.
//
// A score plays through the playback module's transport with one document
// playback for CMWindow; the window's play events go straight to the
// module's output routines and its end of playback to StopRequested, which
// the 10 ms timer turns into a stop on the main thread. Stop keeps the
// position. Sounds and movies play through the media player.
#include "viewer/viewermodule.h"

#include "controls/language/language.h"
#include "controls/trackbar/imagetrack.h"
#include "editor/tools/popups/pagepopups.h"
#include "model/score.h"
#include "platform/audio/audiohost.h"
#include "platform/base/formattext.h"
#include "playback/devices/soundoutput.h"
#include "playback/dialogs/dialogservices.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"
#include "playback/transport/transporttexts.h"
#include "scorewindow/window.h"
#include "viewer/viewerplaying.h"
#include "viewer/viewersettings.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

namespace qv {

namespace {

constexpr const char* kToolsSection = "Tools";
constexpr uint32_t kPlayCursorColor = 0xFF71FF;
constexpr uint32_t kStaffCursorColor = 0x0000FFFF; // yellow

// Numbered texts of the main form used here.
enum TPlaybackText : int {
    ptWarningCaption = 4,
    ptDeviceFailed = 15,
    // "%s cannot be played: %s": a sound or movie file and the reason.
    ptMediaFailed = 40,
    // A sound or movie plays without sound: its file and the reason.
    ptMediaNoOutput = 41,
};

} // namespace

// --- start-up and shut-down ------------------------------------------------------------------

void TFViewerModule::CreatePlaying() {
    TQVSettingsStore& settings = Settings();
    const auto byte = [&](const char* name, uint8_t fallback) {
        return static_cast<uint8_t>(settings.ReadRegInteger(kToolsSection, name, fallback));
    };
    MetrDuration = byte("MetrDuration", 1);
    FirstNote = byte("FirstNote", 33);
    OtherNote = byte("OtherNote", 33);
    FirstVelocity = byte("FirstVelocity", 127);
    OtherVelocity = byte("OtherVelocity", 100);
    FirstChannel = byte("FirstChannel", 9);
    OtherChannel = byte("OtherChannel", 9);
    FirstTembr = byte("FirstTembr", 33);
    OtherTembr = byte("OtherTembr", 33);
    OutputDevice = std::max(0, settings.ReadRegInteger("Devices", "OutputDevice", 0));

    TFileEditor = new QTimer(this);
    TFileEditor->setInterval(10);
    connect(TFileEditor, &QTimer::timeout, this, [this] {
        try {
            TFileEditorTimer();
        } catch (const std::exception& e) {
            ReportError(e);
        }
    });

    Playing = new TFViewerPlaying(*this, PPlayingSlot);
    PlayRoute = &Playing->Route;
    PPlayingSlot->layout()->addWidget(Playing);
    Playing->FormCreate();
    Playing->hide();

    // Sounds and movies: the player tells its changes, the panel shows the
    // time while one plays.
    TMedia = new QTimer(this);
    TMedia->setInterval(250);
    connect(TMedia, &QTimer::timeout, this, [this] { ShowMediaTime(); });
    if (MPMediaPlayer) {
        MPMediaPlayer->OnStateChanged = [this] {
            try {
                MediaStateChanged();
            } catch (const std::exception& e) {
                ReportError(e);
            }
        };
        MPMediaPlayer->OnDisplaySizeChanged = [this] {
            // The movie's size is known once it has loaded: it shows now.
            if (!MPMediaPlayer->IsOpen()) return;
            MovieRect = QRect(QPoint(0, 0), MPMediaPlayer->DisplaySize());
            PMovieResize();
        };
    }
}

void TFViewerModule::CreatePlayback() {
    // The SoundFont devices play on the machine's audio output (the null
    // output when QV_AUDIO_OUTPUT=null asks for it).
    AudioHost = MakeProgramAudioHost();
    SoundOutput().SetHost(AudioHost.get());
    PlaybackModule = std::make_unique<TQVPlaybackModule>();
    const std::string templates = ProgramFolder + "Templates";
    PlaybackModule->LoadDevices("", templates);
    // One play device per MIDI-out port, then one per own device: the
    // settings dialog lists them in this order.
    PlaybackModule->BuildDefaultPlayDevices();
    Playing->OwnRoute =
        std::make_unique<TQVPlayDevicesRoute>(PlaybackModule->Devices(), PlaybackModule->PlayDevices());
    Playing->Route.Inner = Playing->GivenRoute ? Playing->GivenRoute : Playing->OwnRoute.get();
    PlaybackModule->SetRoute(&Playing->Route);
    PlaybackModule->SetOutputDevice(OutputDevice);
    PlaybackModule->Settings.Volume = Playing->TBVolume->Position();
    TQVPlaybackHooks& hooks = PlaybackModule->Hooks;
    // Playback's messages carry the viewer's caption: the main form's numbered
    // texts of the two programs differ.
    hooks.MessageBox = [this](const std::string&, const std::string& text) {
        const std::string caption = FLProgramModule->GetLanguageString(ptWarningCaption);
        Message(caption.empty() ? std::string("Warning") : caption, text);
    };
    // The output that cannot be opened is told in the viewer's words.
    hooks.OutputFailedText = [this] {
        const std::string text = FLProgramModule->GetLanguageString(ptDeviceFailed);
        return text.empty() ? std::string("The play device cannot be opened.") : text;
    };
    hooks.UpdateActions = [this] { UpdateActions(); };
    // The document playback sets the window's tempo and transposition from
    // these at each start; the editor's bars run the other way.
    hooks.TempoBarPosition = [this] { return -Playing->TBTempo->Position(); };
    hooks.ToneBarPosition = [this] { return -Playing->ETone->value(); };
    PlaybackModule->ActiveDocument = [this]() -> TQVDocumentPlayback* {
        const auto element = SelectedElement();
        return element && element->Kind == bkScore ? ScorePlayback.get() : nullptr;
    };
    ScorePlayback = std::make_unique<TQVDocumentPlayback>(*PlaybackModule, *CMWindow);
    // The window's events come here: the end of playback keeps the position.
    CMWindow->OnPlayShort = [this](void*, uint8_t status, uint8_t data1, uint8_t data2, int device, int instrument,
                                   bool) { CMWindowPlayShort(status, data1, data2, device, instrument); };
    CMWindow->OnPlayLong = [this](void*, const uint8_t* data, int length, int device, int instrument) {
        CMWindowPlayLong(data, length, device, instrument);
    };
    CMWindow->OnStopPlay = [this] { CMWindowStopPlay(); };
    CMWindow->OnChoosePage = [this] {
        try {
            CMWindowChoosePage();
        } catch (const std::exception& e) {
            ReportError(e);
        }
    };
}

void TFViewerModule::DestroyPlayback() {
    if (TFileEditor) TFileEditor->stop();
    if (CMWindow) {
        CMWindow->OnPlayShort = nullptr;
        CMWindow->OnPlayLong = nullptr;
        CMWindow->OnStopPlay = nullptr;
        CMWindow->OnChoosePage = nullptr;
    }
    ScorePlayback.reset();
    if (PlaybackModule) PlaybackModule->SetRoute(nullptr);
    PlaybackModule.reset();
    if (AudioHost && SoundOutput().Host() == AudioHost.get()) SoundOutput().SetHost(nullptr);
    AudioHost.reset();
    if (Playing) {
        Playing->Route.Inner = nullptr;
        Playing->OwnRoute.reset();
    }
}

void TFViewerModule::SetPlayRoute(TQVOutputRoute* route) {
    if (!Playing) return;
    Playing->GivenRoute = route;
    if (PlaybackModule) {
        // The rows of the old route close before it goes.
        PlaybackModule->SetRoute(nullptr);
        Playing->Route.Inner = route ? route : Playing->OwnRoute.get();
        PlaybackModule->SetRoute(&Playing->Route);
    }
}

void TFViewerModule::ShowTransport(int kind) {
    if (!Playing) return;
    Playing->setVisible(kind == bkScore || kind == bkSound || kind == bkMovie);
    Playing->PPlaying->setVisible(kind == bkScore);
    Playing->LMediaTime->setVisible(kind == bkSound || kind == bkMovie);
    ShowMediaTime();
}

void TFViewerModule::ScoreShown() {
    CMWindow->SetCursorType(TQVCursorType::ctStaff);
    CMWindow->SetCursorColor(kStaffCursorColor);
    if (!Playing) return;
    ApplyMetronomeSettings();
    Playing->ApplyControlsToWindow();
}

bool TFViewerModule::ScorePlaying() const { return CMWindow && CMWindow->FPlaying; }
bool TFViewerModule::MediaPlaying() const { return MPMediaPlayer && MPMediaPlayer->Playing(); }

// --- the transport ---------------------------------------------------------------------------

void TFViewerModule::APlayExecute() {
    const auto element = SelectedElement();
    if (!element) return;
    if (element->Kind == bkScore) {
        // A playback that ended by itself and whose end the timer has not
        // handled yet is finished first.
        if (PlaybackModule && PlaybackModule->Playing() && !ScorePlaying()) FinishScorePlayback();
        if (PlaybackModule && ScorePlayback && !ScorePlaying() && PlayRoute) {
            TQVPlaybackSettings& settings = PlaybackModule->Settings;
            settings.FirstNote = FirstNote;
            settings.OtherNote = OtherNote;
            settings.FirstVelocity = FirstVelocity;
            settings.OtherVelocity = OtherVelocity;
            settings.FirstChannel = FirstChannel;
            settings.OtherChannel = OtherChannel;
            settings.FirstTembr = FirstTembr;
            settings.OtherTembr = FirstTembr;
            settings.PlayMetronome = Playing->CBMetronome->isChecked();
            settings.Reverce = ARepeat->isChecked();
            StopRequested = false;
            // The module opens the play device and, when it gives no output,
            // says which and why: nothing starts then.
            PlayRoute->Reset();
            OpenBusy = true;
            PlaybackModule->StartPlayback(false);
            OpenBusy = false;
            // A short score, or one played from its end, may already have
            // ended here: the timer still runs once to close the device and
            // hand the transport back.
            if (ScorePlaying() || PlaybackModule->Playing()) {
                CMWindow->FMetronomeDuration = MetrDuration;
                TFileEditor->start();
                CMWindow->SetCursorType(TQVCursorType::ctPiece);
                CMWindow->SetCursorColor(kPlayCursorColor);
            }
        }
    } else if (element->Kind == bkSound || element->Kind == bkMovie) {
        if (MPMediaPlayer) {
            if (!MPMediaPlayer->IsOpen()) MPMediaPlayer->Open();
            MediaFailureShown = false;
            // A movie's size is known once it has loaded (at once when it
            // was played before); until then it does not show.
            MovieRect = QRect(QPoint(0, 0), MPMediaPlayer->DisplaySize());
            PMovieResize();
            MediaNoOutputPending = true;
            if (!MPMediaPlayer->Playing()) MPMediaPlayer->Play();
            if (TMedia && MPMediaPlayer->Playing()) TMedia->start();
            ShowMediaTime();
            // The player may have failed at once (and said so).
            if (MPMediaPlayer->ErrorText().isEmpty() && MPMediaPlayer->Playing() && MPMediaPlayer->Started())
                ShowMediaNoOutput();
        }
    }
    UpdateActions();
}

void TFViewerModule::ShowMediaNoOutput() {
    if (!MediaNoOutputPending || !MPMediaPlayer) return;
    MediaNoOutputPending = false;
    // Without a sound output the time runs on in silence: said once, as a
    // score says that its device cannot be opened.
    const QString noOutput = MPMediaPlayer->NoOutputText();
    if (noOutput.isEmpty()) {
        MediaNoOutputShown = false;
        return;
    }
    if (MediaNoOutputShown) return;
    MediaNoOutputShown = true;
    std::string text = FLProgramModule->GetLanguageString(ptMediaNoOutput);
    if (text.empty()) text = "%s plays without sound: %s.";
    const std::string file = QFileInfo(MPMediaPlayer->FileName()).fileName().toStdString();
    const std::string caption = FLProgramModule->GetLanguageString(ptWarningCaption);
    Message(caption.empty() ? std::string("Warning") : caption, FormatText(text, {file, noOutput.toStdString()}));
}

void TFViewerModule::MediaStateChanged() {
    if (!MPMediaPlayer) return;
    const QString error = MPMediaPlayer->ErrorText();
    const bool playing = MPMediaPlayer->Playing();
    if (TMedia) {
        if (playing) TMedia->start();
        else TMedia->stop();
    }
    ShowMediaTime();
    if (!error.isEmpty()) {
        // A file that fails is closed (it is read afresh when played again)
        // and says so once; whether it would have sounded is not said.
        MediaNoOutputPending = false;
        const std::string file = QFileInfo(MPMediaPlayer->FileName()).fileName().toStdString();
        if (MPMediaPlayer->IsOpen()) MPMediaPlayer->Close();
        if (MPMediaPlayer->Playing()) MPMediaPlayer->Stop();
        if (TMedia) TMedia->stop();
        ShowMediaTime();
        if (!FDestroying) UpdateActions();
        if (MediaFailureShown) return;
        MediaFailureShown = true;
        std::string text = FLProgramModule->GetLanguageString(ptMediaFailed);
        if (text.empty()) text = "The file %s cannot be played: %s";
        const std::string caption = FLProgramModule->GetLanguageString(ptWarningCaption);
        Message(caption.empty() ? std::string("Warning") : caption, FormatText(text, {file, error.toStdString()}));
        return;
    }
    if (!FDestroying) UpdateActions();
    if (playing && MPMediaPlayer->Started()) ShowMediaNoOutput();
}

void TFViewerModule::ShowMediaTime() {
    if (!Playing || !Playing->LMediaTime) return;
    const auto element = SelectedElement();
    const bool media = element && (element->Kind == bkSound || element->Kind == bkMovie) && MPMediaPlayer;
    Playing->LMediaTime->setText(
        media ? QString::fromStdString(MediaTimeText(MPMediaPlayer->Position(), MPMediaPlayer->Duration())) : QString());
}

void TFViewerModule::AStopExecute() {
    const auto element = SelectedElement();
    const int kind = element ? element->Kind : -1;
    if (kind == bkScore || ScorePlaying()) {
        if (PlaybackModule) {
            PlaybackModule->StopPlayback(true);
        } else if (ScorePlaying()) {
            CMWindow->StopPlayRecord(true);
        }
        if (TFileEditor && !FDestroying) TFileEditor->start();
        if (CMWindow) {
            CMWindow->SetCursorType(TQVCursorType::ctStaff);
            CMWindow->SetCursorColor(kStaffCursorColor);
        }
    }
    // Also when the selection has already moved on from the sound or movie.
    if (MPMediaPlayer) {
        if (MPMediaPlayer->IsOpen()) MPMediaPlayer->Close();
        if (MPMediaPlayer->Playing()) MPMediaPlayer->Stop();
    }
    if (TMedia) TMedia->stop();
    if (!FDestroying) {
        ShowMediaTime();
        UpdateActions();
    }
}

void TFViewerModule::APrevExecute() {
    const auto element = SelectedElement();
    if (!element) return;
    if (element->Kind == bkScore) CMWindow->GotoBegin();
    else if ((element->Kind == bkSound || element->Kind == bkMovie) && MPMediaPlayer) MPMediaPlayer->Previous();
}

void TFViewerModule::ANextExecute() {
    const auto element = SelectedElement();
    if (!element) return;
    if (element->Kind == bkScore) CMWindow->GotoEnd();
    else if ((element->Kind == bkSound || element->Kind == bkMovie) && MPMediaPlayer) MPMediaPlayer->Next();
}

void TFViewerModule::ARepeatExecute() {
    const bool repeat = ARepeat->isChecked();
    if (PlaybackModule) PlaybackModule->Settings.Reverce = repeat;
    const auto element = SelectedElement();
    if (element && element->Kind == bkScore) CMWindow->FPlayRepeat = repeat;
}

// --- the score window's events -----------------------------------------------------------------

void TFViewerModule::CMWindowPlayShort(uint8_t status, uint8_t data1, uint8_t data2, int device, int instrument) {
    if (PlaybackModule) PlaybackModule->PlayShort(status, data1, data2, device, instrument);
}

void TFViewerModule::CMWindowPlayLong(const uint8_t* data, int length, int device, int instrument) {
    if (PlaybackModule) PlaybackModule->PlayLong(data, length, device, instrument);
}

void TFViewerModule::CMWindowStopPlay() { StopRequested = true; }

void TFViewerModule::TFileEditorTimer() {
    // The end of playback: the window's stop event, or its thread ended by
    // itself while the transport still counts it as playing.
    const bool ended = !ScorePlaying() && PlaybackModule && PlaybackModule->Playing();
    if (StopRequested || ended) {
        FinishScorePlayback();
        return;
    }
    if (ScorePlaying()) {
        CMWindow->FollowPlayPosition();
    } else {
        // Nothing plays and no end is pending: the timer rests.
        TFileEditor->stop();
        UpdateActions();
    }
}

void TFViewerModule::FinishScorePlayback() {
    StopRequested = false;
    TFileEditor->stop();
    // The thread has ended: the stop only reaps it, and the cursor stays.
    if (PlaybackModule) PlaybackModule->StopPlayback(true);
    else CMWindow->StopPlayRecord(true);
    CMWindow->SetCursorType(TQVCursorType::ctStaff);
    CMWindow->SetCursorColor(kStaffCursorColor);
    if (QVScore) QVScore->InvalidateViews();
    ClosePlayDevice();
    UpdateActions();
}

// --- the play device ---------------------------------------------------------------------------

void TFViewerModule::OpenPlayDevice() {
    if (OpenBusy || !PlaybackModule) return;
    OpenBusy = true;
    PlayRoute->Reset();
    // A failure is said by the module, once until an opening succeeds.
    PlaybackModule->OpenPlayDevice();
    OpenBusy = false;
}

void TFViewerModule::ClosePlayDevice() {
    if (OpenBusy || !PlaybackModule) return;
    OpenBusy = true;
    PlaybackModule->ClosePlayDevice();
    OpenBusy = false;
}

void TFViewerModule::SetOutputDevice(int index) {
    if (index == OutputDevice) return;
    OutputDevice = index;
    if (PlaybackModule) PlaybackModule->SetOutputDevice(index);
    Settings().WriteRegInteger("Devices", "OutputDevice", index);
}

// --- the metronome ---------------------------------------------------------------------------

namespace {

void StoreByte(TFViewerModule& form, uint8_t& stored, uint8_t value, const char* name) {
    if (stored == value) return;
    stored = value;
    form.Settings().WriteRegInteger(kToolsSection, name, value);
    form.ApplyMetronomeSettings();
}

} // namespace

void TFViewerModule::SetMetrDuration(uint8_t value) { StoreByte(*this, MetrDuration, value, "MetrDuration"); }
void TFViewerModule::SetFirstNote(uint8_t value) { StoreByte(*this, FirstNote, value, "FirstNote"); }
void TFViewerModule::SetOtherNote(uint8_t value) { StoreByte(*this, OtherNote, value, "OtherNote"); }
void TFViewerModule::SetFirstVelocity(uint8_t value) { StoreByte(*this, FirstVelocity, value, "FirstVelocity"); }
void TFViewerModule::SetOtherVelocity(uint8_t value) { StoreByte(*this, OtherVelocity, value, "OtherVelocity"); }
void TFViewerModule::SetFirstChannel(uint8_t value) { StoreByte(*this, FirstChannel, value, "FirstChannel"); }
void TFViewerModule::SetOtherChannel(uint8_t value) { StoreByte(*this, OtherChannel, value, "OtherChannel"); }
void TFViewerModule::SetFirstTembr(uint8_t value) { StoreByte(*this, FirstTembr, value, "FirstTembr"); }
void TFViewerModule::SetOtherTembr(uint8_t value) { StoreByte(*this, OtherTembr, value, "OtherTembr"); }

void TFViewerModule::ApplyMetronomeSettings() {
    const auto element = SelectedElement();
    if (!element || element->Kind != bkScore || !CMWindow) return;
    TQVViewerMetronome metronome;
    metronome.Duration = MetrDuration;
    metronome.FirstNote = FirstNote;
    metronome.OtherNote = OtherNote;
    metronome.FirstVelocity = FirstVelocity;
    metronome.OtherVelocity = OtherVelocity;
    metronome.FirstChannel = FirstChannel;
    metronome.OtherChannel = OtherChannel;
    metronome.FirstTembr = FirstTembr;
    metronome.OtherTembr = OtherTembr;
    ApplyMetronomeToWindow(metronome, *CMWindow);
}

// --- settings, movie and pages -------------------------------------------------------------------

void TFViewerModule::CBSettingsClick() {
    TFViewerSettings dialog(*this, this);
    ExecDialog(dialog);
}

void TFViewerModule::PMovieResize() {
    if (!MPMediaPlayer || !PMovie) return;
    // A movie of unknown size gets no rectangle (the player shows nothing).
    MPMediaPlayer->SetDisplayRect(MovieRect.isEmpty() ? QRect() : FitMovie(PMovie->size(), MovieRect.size()));
}

void TFViewerModule::CMWindowChoosePage() {
    auto* popup = new TFChoosePage();
    popup->SetPageIndex(CMWindow->FCursorPage);
    // The laid-out pages (the score's own page count is that of its page settings).
    popup->SetPageCount(CMWindow->FPageCount);
    const QScreen* screen = CMWindow->screen() ? CMWindow->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
    QPoint place = PlaceChoosePage(CMWindow->mapToGlobal(QPoint(0, CMWindow->height())), popup->size(),
                                   CMWindow->height(), screenSize);
    // The right edge of the page button (the first button after the page text).
    const int buttonRight = CMWindow->FStatusRects[3].Right;
    if (popup->width() < buttonRight) place.rx() += buttonRight - popup->width();
    popup->move(place);
    popup->OnSelect = [this](QWidget* sender) {
        try {
            if (auto* chooser = dynamic_cast<TFChoosePage*>(sender)) CMWindow->SetCursorPage(chooser->GetPageIndex());
        } catch (const std::exception& e) {
            ReportError(e);
        }
    };
    popup->show();
    popup->activateWindow();
    popup->setFocus(Qt::PopupFocusReason);
}

} // namespace qv
