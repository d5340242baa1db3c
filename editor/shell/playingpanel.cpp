// The playback panel: its controls, their two layouts, the tempo and
// transposition tracks over the active window, its keys and its binding to
// playback.
#include "editor/shell/playingpanel.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/pages/pagecontrol.h"
#include "controls/scroll/scrollpanel.h"
#include "controls/settings/programsettings.h"
#include "controls/skin/formdesigner.h"
#include "controls/trackbar/imagetrack.h"
#include "controls/trackbar/trackpictures.h"
#include "editor/shell/programmodule.h"
#include "model/routines.h"
#include "playback/devices/playdevices.h"
#include "playback/dialogs/dialogservices.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Settings section of this panel: Bounds for the floating window's place, ButtonAlign for its
// layout.
constexpr const char* Section = "FPlaying";

// Set while the panel itself moves a track or changes the window: the
// tracks' change events then do nothing.
struct TBusyScope {
    // The end of the scope sets the flag to false rather than to its former value, so scopes must
    // not be nested: an inner one would free the tracks' events too early. The track methods
    // therefore test FBusy before they open one.
    bool& Flag;
    explicit TBusyScope(bool& flag) : Flag(flag) { Flag = true; }
    ~TBusyScope() { Flag = false; }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;
};

// Size of the sliders (upright) and of the time frames.
constexpr int TrackWidth = 18;
constexpr int TrackHeight = 76;
constexpr int OutputWidth = 150;
constexpr int TimeWidth = 96;
constexpr int TimeHeight = 22;

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    // Small enough to fit the 30 pixels between a track and the next.
    QFont font = label->font();
    font.setPixelSize(10);
    label->setFont(font);
    label->adjustSize();
    return label;
}

// The minimum belongs to the top of the upright track and the maximum to the bottom, so a caller
// that wants its large values at the top passes them negated.
TECImageTrack* MakeTrack(QWidget* parent, const char* name, int min, int max) {
    auto* track = new TECImageTrack(parent);
    track->setObjectName(QString::fromLatin1(name));
    track->SetOrientation(TTrackOrientation::toVertical);
    ApplyStandardTrackLook(*track);
    track->SetMin(min);
    track->SetMax(max);
    track->resize(TrackWidth, TrackHeight);
    return track;
}

TECCharButton* MakeButton(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* button = new TECCharButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->setToolTip(QString::fromLatin1(hint));
    button->SetFlat(true);
    button->resize(button->sizeHint());
    return button;
}

// A sunken time frame with its inner frame and label ("00:00:00").
void MakeTimeFrame(QWidget* parent, const char* name, QFrame*& frame, QFrame*& inner, QLabel*& label) {
    // Frame, inner frame and label are siblings under one parent, not nested, so PlaceTimeFrame
    // has to move all three and set their stacking.
    frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->resize(TimeWidth, TimeHeight);
    inner = new QFrame(parent);
    inner->setObjectName(QString::fromLatin1(name) + "1");
    inner->setFrameStyle(QFrame::NoFrame);
    inner->setAutoFillBackground(true);
    QPalette palette = inner->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, QColor(0, 255, 0));
    inner->setPalette(palette);
    // Inner frame and label are centred in the frame: 90 x 18 in 96 x 22 leaves 3 and 2 pixels at
    // the edges, and the label's width of 82 leaves 7. PlaceTimeFrame uses these same offsets, so
    // sizes and offsets change together.
    inner->resize(TimeWidth - 6, TimeHeight - 4);
    label = new QLabel(QStringLiteral("00:00:00"), parent);
    // The label swaps the first letter of the frame's name for an L: SFullTime gives LFullTime.
    label->setObjectName(QStringLiteral("L") + QString::fromLatin1(name).mid(1));
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->resize(TimeWidth - 14, TimeHeight - 4);
}

// Places a time frame's inner frame and label by the frame.
void PlaceTimeFrame(QFrame* frame, QFrame* inner, QLabel* label, int x, int y) {
    frame->move(x, y);
    inner->move(x + 3, y + 2);
    label->move(x + 7, y + 2);
    // The label has to be raised last, or the filled inner frame would cover it.
    inner->raise();
    label->raise();
}

} // namespace

// The order matters: controls first, then their handlers and texts, then the skin, the stored
// place and the settings, and ArrangeButtons at the end, as it needs the sizes, the skin flag and
// FButtonAlign.
TFPlaying::TFPlaying(TFProgramModule& owner) : TQVToolPanel(owner, tlPlaying) {
    setWindowTitle(QStringLiteral("Playback"));
    auto* layout = new QVBoxLayout(PClient);
    layout->setContentsMargins(0, 0, 0, 0);
    PPanel = new TECScrollPanel(PClient);
    PPanel->setObjectName("PPanel");
    PPanel->SetBevelOuter(TPanelBevel::bvNone);
    layout->addWidget(PPanel);

    CBOutput = new QComboBox(PPanel);
    CBOutput->setObjectName("CBOutput");
    CBOutput->resize(OutputWidth, CBOutput->sizeHint().height());
    MakeTimeFrame(PPanel, "SFullTime", SFullTime, SFullTime1, LFullTime);
    MakeTimeFrame(PPanel, "SPlayTime", SPlayTime, SPlayTime1, LPlayTime);
    // The two switches sit on a panel of their own: a glyph button's group
    // reaches all its siblings.
    PSwitches = new QWidget(PPanel);
    PSwitches->setObjectName("PSwitches");
    CBMetronome = MakeButton(PSwitches, "CBMetronome", "O", "Metronome <O>");
    CBMetronome->SetFlat(false);
    CBMetronome->SetGroupIndex(12);
    CBMetronome->SetAllowAllUp(true);
    CBConductor = MakeButton(PSwitches, "CBConductor", "C", "Conductor <C>");
    CBConductor->SetGroupIndex(13);
    CBConductor->SetAllowAllUp(true);
    CBConductor->hide();
    // Positions are negated percentages: -200 at the top is 200 %, -25 at the bottom is 25 %.
    TBTempo = MakeTrack(PPanel, "TBTempo", -200, -25);
    LTempo200 = MakeLabel(PPanel, "LTempo200", "200%");
    LTempo100 = MakeLabel(PPanel, "LTempo100", "100%");
    LTempo25 = MakeLabel(PPanel, "LTempo25", "25%");
    TBTone = MakeTrack(PPanel, "TBTone", -12, 12);
    LTone12 = MakeLabel(PPanel, "LTone12", "+12");
    LTone0 = MakeLabel(PPanel, "LTone0", "0");
    LTone_12 = MakeLabel(PPanel, "LTone_12", "-12");
    for (QLabel* label : {LTempo200, LTempo100, LTempo25, LTone12, LTone0, LTone_12}) {
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    }
    // A child of PClient and not of the scroll panel, so the corner buttons stay in place when the
    // controls scroll.
    PRotate = new QWidget(PClient);
    PRotate->setObjectName("PRotate");
    CBRotate = MakeButton(PRotate, "CBRotate", "R", "Rotate");
    CBAttach = MakeButton(PRotate, "CBAttach", "A", "Attach");
    for (TECCharButton* button : {CBRotate, CBAttach}) button->resize(16, 16);
    // The equalizer of the original form: ten bands, never shown.
    PEqualizer = new QWidget(PPanel);
    PEqualizer->setObjectName("PEqualizer");
    PEqualizer->hide();

    FLPlaying = CreateFormLanguage(this, "FPlaying");

    // The handlers run inside Guard, so a std::exception ends in a message and does not pass into
    // Qt's event loop.
    CBMetronome->OnClick = [this](TECCharButton&) { Guard([this] { CBMetronomeClick(); }); };
    CBConductor->OnClick = [this](TECCharButton&) { Guard([this] { CBConductorClick(); }); };
    CBRotate->OnClick = [this](TECCharButton&) { Guard([this] { ToggleButtonAlign(); }); };
    CBAttach->OnClick = [this](TECCharButton&) { Guard([this] { AttachToTools(); }); };
    TBTempo->OnChange = [this](TECImageTrack&) { Guard([this] { TBTempoChange(); }); };
    TBTone->OnChange = [this](TECImageTrack&) { Guard([this] { TBToneChange(); }); };
    // The activated signal comes only from a choice by the user, so FillOutputDevices can set the
    // current entry without writing the setting back.
    QObject::connect(CBOutput, &QComboBox::activated, this, [this](int index) {
        Guard([this, index] { CBOutputChange(index); });
    });
    FLPlaying->Loaded();

    // 1. The skin: its caption buttons attach and rotate; PRotate is then
    //    not needed.
    if (TECFormDesigner* skin = ApplyFormSkin(this, 3); skin && skin->Buttons().Count() > 2) {
        skin->Buttons().Items(1).OnClick = [this](TECFormButton&) { Guard([this] { AttachToTools(); }); };
        skin->Buttons().Items(2).SetVisible(true);
        skin->Buttons().Items(2).OnClick = [this](TECFormButton&) { Guard([this] { ToggleButtonAlign(); }); };
        PRotate->hide();
        // Tells ArrangeButtons that the caption buttons do the work, so it must not bring PRotate
        // back.
        FSkinned = true;
    }
    // 3. Bounds: the stored rectangle; the window stays reachable on the
    //    screen and no larger than it.
    TQVSettingsStore& store = owner.Store();
    const std::string bounds = store.ReadRegString(Section, "Bounds", "");
    RestoreBounds(*this, bounds, true);
    QSize screen(1024, 768);
    if (const QScreen* primary = QGuiApplication::primaryScreen()) screen = primary->geometry().size();
    // Size before place. On a 1920 x 1080 screen a stored width of 2500 becomes 1920, and the move
    // below keeps a stored x between -20 and 1900 and y between 0 and 1060.
    resize(std::clamp(width(), 1, screen.width()), std::clamp(height(), 1, screen.height()));
    // Without a stored place the window opens where floating tool windows
    // open (PlaceToolWindow, when it shows).
    if (!bounds.empty())
        move(std::clamp(x(), -20, std::max(-20, screen.width() - 20)),
             std::clamp(y(), 0, std::max(0, screen.height() - 20)));
    // 4. - 7.
    CBMetronome->SetDown(owner.Settings().Values().PlayMetronome);
    {
        // The new position could raise the track's change event; the flag keeps that from setting
        // the tempo of the active window.
        const TBusyScope busy(FBusy);
        TBTempo->SetPosition(-100);
    }
    // Only 1 means the tall layout; a missing or odd stored value reads as 0, the wide one.
    FButtonAlign = store.ReadRegInteger(Section, "ButtonAlign", 0) == 1 ? 1 : 0;
    FillOutputDevices();
    // The floating window's keys come here before its controls.
    qApp->installEventFilter(this);
    ArrangeButtons(false);
}

TFPlaying::~TFPlaying() = default;

void TFPlaying::SaveBounds() {
    // The main form's settings are gone once its own destruction has begun.
    if (Owner().FDestroying) return;
    try {
        Owner().Store().WriteRegString(Section, "Bounds", WindowBounds(*this));
    } catch (...) {
        // The place is not kept.
    }
}

void TFPlaying::Guard(const std::function<void()>& run) {
    // Catches what derives from std::exception and shows its text; anything else passes on to the
    // caller.
    try {
        run();
    } catch (const std::exception& error) {
        ShowMessageBlock(LanguageString("FProgramModule", 13), error.what(), 0, mbOk);
    }
}

TQVWindow* TFPlaying::ActiveWindow() const { return Owner().ActiveWindow(); }

std::string TFPlaying::Message(int index, const char* english) const {
    std::string text = FLPlaying ? FLPlaying->GetLanguageString(index) : std::string();
    return text.empty() ? std::string(english) : text;
}

// --- times and devices -------------------------------------------------------------------------

namespace {

std::string ClockText(double milliseconds) {
    // Not-a-number, infinite and negative times show as zero. The cap of 9.0e15 keeps the
    // conversion to int64_t in range, and the cut drops parts of a millisecond: 1999.9 becomes
    // 1999.
    if (!std::isfinite(milliseconds) || milliseconds < 0) milliseconds = 0;
    return MillisecondsToClock(static_cast<int64_t>(std::trunc(std::min(milliseconds, 9.0e15))));
}

} // namespace

void TFPlaying::SetFullTime(double milliseconds) { LFullTime->setText(QString::fromStdString(ClockText(milliseconds))); }

void TFPlaying::SetPlayTime(double milliseconds) { LPlayTime->setText(QString::fromStdString(ClockText(milliseconds))); }

void TFPlaying::FillOutputDevices() {
    CBOutput->clear();
    TQVPlaybackModule* playback = Owner().PlaybackModule();
    if (!playback) return;
    playback->BuildDefaultPlayDevices();
    TQVPlayDevices& devices = playback->PlayDevices();
    // Entries go in device order, so the row in the list is the device index that CBOutputChange
    // hands to the settings.
    for (int i = 0; i < devices.GetCount(); ++i) CBOutput->addItem(QString::fromStdString(devices.GetPlayDevice(i)->Name));
    // A device index past the list is held to the last entry, index 5 with 3 devices giving row 2;
    // an empty list has no current row.
    CBOutput->setCurrentIndex(CBOutput->count() ? std::clamp(playback->OutputDevice(), 0, CBOutput->count() - 1) : -1);
}

void TFPlaying::CBOutputChange(int index) {
    if (index < 0) return;
    Owner().Settings().SetOutputDevice(index);
}

void TFPlaying::CBMetronomeClick() { Owner().Settings().SetPlayMetronome(CBMetronome->Down()); }

void TFPlaying::CBConductorClick() { Owner().Settings().SetConductor(CBConductor->Down()); }

// --- layout ---------------------------------------------------------------------------------------

bool TFPlaying::TallLayout() const {
    // Attached, the tool area's shape decides; FButtonAlign counts only for the floating window.
    return Owner().IsToolAttached(tlPlaying) ? Owner().IsToolsVertical() : FButtonAlign == 1;
}

void TFPlaying::ArrangeButtons(bool) {
    // The preferred sizes include the window frame, whose size can still be 0 before the window
    // has been shown; FormShow therefore arranges again.
    const int frameWidth = frameGeometry().width() - width();
    const int frameHeight = frameGeometry().height() - height();
    FPreferredWidth = frameWidth + 64;
    FPreferredHeight = frameHeight + 64;
    const int h = CBOutput->height();
    CBOutput->move(2, 2);
    // The conductor's button one pixel right of the metronome's.
    CBMetronome->move(0, 0);
    CBConductor->move(CBMetronome->width() + 1, 0);
    PSwitches->resize(CBConductor->geometry().right() + 1, CBMetronome->height());
    int trackLeft = 0, trackTop = 0;
    if (TallLayout()) {
        PlaceTimeFrame(SFullTime, SFullTime1, LFullTime, 2, h + 3);
        // bottom() is the last row inside a rectangle, so the first 1 steps out of it and the
        // second is the gap. With h = 24 the full time covers rows 27 to 48 and the play time
        // starts at 50.
        PlaceTimeFrame(SPlayTime, SPlayTime1, LPlayTime, 2, SFullTime->geometry().bottom() + 1 + 1);
        PSwitches->move(2, SPlayTime->geometry().bottom() + 1 + 4);
        trackLeft = 2;
        trackTop = PSwitches->y() + CBMetronome->height() + 4;
        TBTempo->move(trackLeft, trackTop);
        TBTone->move(trackLeft + 48, trackTop);
        FPreferredHeight = trackTop + TBTempo->height() + 25 + frameHeight;
        FPreferredWidth = std::max(FPreferredWidth, frameWidth + CBOutput->width() + 4);
        LTempo100->move(TBTempo->x() + 18, trackTop + 34);
        LTone0->move(TBTone->x() + 18, trackTop + 29);
    } else {
        PlaceTimeFrame(SFullTime, SFullTime1, LFullTime, 2, h + 4);
        PlaceTimeFrame(SPlayTime, SPlayTime1, LPlayTime, 2, SFullTime->geometry().bottom() + 1 + 1);
        PSwitches->move(SFullTime->width() + 6, h + 4);
        // First column right of the device list: 2 + 150 = 152. The tempo track then stands at 156
        // and the tone track at 204, the same 48 pixels apart as in the tall layout, and the panel
        // asks for a width of 252 plus the frame.
        const int r = CBOutput->geometry().right() + 1;
        trackLeft = r + 4;
        trackTop = 2;
        TBTempo->move(trackLeft, trackTop);
        TBTone->move(r + 52, trackTop);
        FPreferredWidth = r + 100 + frameWidth;
        // The tracks and their lowest labels need more than 64 pixels.
        FPreferredHeight = std::max(FPreferredHeight, frameHeight + TrackHeight + 6);
        LTempo100->move(TBTempo->x() + 18, 36);
        LTone0->move(TBTone->x() + 18, 31);
    }
    LTempo200->move(TBTempo->x() + 18, trackTop);
    LTempo25->move(TBTempo->x() + 18, trackTop + 58);
    LTone12->move(TBTone->x() + 18, trackTop);
    LTone_12->move(TBTone->x() + 18, trackTop + 58);
    // Floating, the Attach button shows in the corner beside Rotate; the
    // corner's buttons get room of their own beside the labels. Attached,
    // the tool pages set the layout: neither button has anything to do.
    const bool attached = Owner().IsToolAttached(tlPlaying);
    CBAttach->setVisible(!attached);
    CBRotate->setVisible(!attached);
    // With a skin PRotate was hidden for good in the constructor and must stay so.
    if (!FSkinned) PRotate->setVisible(!attached);
    // The tall layout grows by a row of 16 pixels, the wide one by a column. isHidden is asked
    // because isVisible would also be false while the window itself is not shown yet.
    if (!PRotate->isHidden()) (TallLayout() ? FPreferredHeight : FPreferredWidth) += 16;
    PlaceRotateButtons();
}

void TFPlaying::PlaceRotateButtons() {
    if (!PRotate) return;
    if (CBAttach->isHidden()) {
        PRotate->resize(16, 16);
        CBRotate->move(0, 0);
    } else if (FButtonAlign == 0) {
        // Stacked, the buttons fill the column of 16 pixels that ArrangeButtons adds to the width;
        // the other case puts them side by side in the added row.
        PRotate->resize(16, 32);
        CBAttach->move(0, 0);
        CBRotate->move(0, 16);
    } else {
        PRotate->resize(32, 16);
        CBAttach->move(0, 0);
        CBRotate->move(16, 0);
    }
    // Bottom right corner of the client area; PRotate must be raised because the scroll panel
    // fills the same area.
    PRotate->move(PClient->width() - PRotate->width(), PClient->height() - PRotate->height());
    PRotate->raise();
}

void TFPlaying::ToggleButtonAlign() {
    if (Owner().IsToolAttached(tlPlaying)) return;
    FButtonAlign = FButtonAlign == 1 ? 0 : 1;
    ArrangeButtons(false);
    FormShow();
    Owner().Store().WriteRegInteger(Section, "ButtonAlign", FButtonAlign);
}

void TFPlaying::AttachToTools() { Owner().SetToolAttached(tlPlaying, true); }

void TFPlaying::FormShow() {
    FillOutputDevices();
    // The window's frame is known once it is shown.
    ArrangeButtons(false);
    if (!Owner().IsToolAttached(tlPlaying)) {
        const QSize limit = Owner().size();
        const int frameWidth = frameGeometry().width() - width();
        const int frameHeight = frameGeometry().height() - height();
        // The preferred size is for the whole window while resize takes the area inside the frame,
        // so the frame comes off. Without a skin the wide layout ends at 252 + 16 = 268 pixels,
        // unless the main window is narrower.
        resize(std::clamp(FPreferredWidth - frameWidth, 1, std::max(1, limit.width())),
               std::clamp(FPreferredHeight - frameHeight, 1, std::max(1, limit.height())));
    }
    if (TQVWindow* window = ActiveWindow()) SetFullTime(window->GetTotalTime());
}

// --- tempo and transposition ----------------------------------------------------------------

void TFPlaying::ShowTrackHint(TECImageTrack& track, const QString& hint) {
    track.setToolTip(hint);
    LastShownHint = hint;
    // Shown at once beside the track, without touching the program's
    // tooltip delay.
    QToolTip::hideText();
    if (track.isVisible()) QToolTip::showText(track.mapToGlobal(QPoint(20, 20)), hint, &track);
}

void TFPlaying::TBTempoChange() {
    TQVWindow* window = ActiveWindow();
    if (FBusy || !window) return;
    const TBusyScope busy(FBusy);
    window->SetTempoScale(-TBTempo->Position());
    // The scope above is still open, so this renews the hint text only and leaves the track where
    // the user has it.
    UpdateTempoHint();
    ShowTrackHint(*TBTempo, TBTempo->toolTip());
}

void TFPlaying::SetTempoPosition(int position) {
    TQVWindow* window = ActiveWindow();
    if (FBusy || !window) return;
    const TBusyScope busy(FBusy);
    TBTempo->SetPosition(position);
    // Read back from the track rather than taken from the argument, so window and track agree.
    window->SetTempoScale(-TBTempo->Position());
    UpdateTempoHint();
}

void TFPlaying::UpdateTempoHint() {
    TQVWindow* window = ActiveWindow();
    if (!window) return;
    const int percent = window->FTempoScale;
    const int tempo = window->GetPieceTempo();
    // The result is cut to a whole number: 50 % of 125 shows as 62.
    TBTempo->setToolTip(QString::fromStdString(Message(0, "Tempo") + " = " + std::to_string(percent) + "%" + " * " +
                                               std::to_string(tempo) + " = " + std::to_string(tempo * percent / 100)));
    // Called from a track's handler, the method ends here. From elsewhere, as when playback
    // starts, the track is moved to the window's scale, with the flag set so that the move is not
    // applied again.
    if (FBusy) return;
    const TBusyScope busy(FBusy);
    TBTempo->SetPosition(-percent);
}

void TFPlaying::TBToneChange() {
    TQVWindow* window = ActiveWindow();
    if (FBusy || !window) return;
    const TBusyScope busy(FBusy);
    window->SetTone(-TBTone->Position());
    UpdateToneHint();
    ShowTrackHint(*TBTone, TBTone->toolTip());
    UpdateTempoHint();
}

void TFPlaying::SetTonePosition(int position) {
    TQVWindow* window = ActiveWindow();
    if (FBusy || !window) return;
    const TBusyScope busy(FBusy);
    TBTone->SetPosition(position);
    window->SetTone(-TBTone->Position());
    UpdateToneHint();
}

void TFPlaying::UpdateToneHint() {
    TQVWindow* window = ActiveWindow();
    if (!window) return;
    TBTone->setToolTip(QString::fromStdString(Message(1, "Transposition") + " " + std::to_string(window->Tone())));
    if (FBusy) return;
    const TBusyScope busy(FBusy);
    TBTone->SetPosition(-window->Tone());
}

// --- keys ---------------------------------------------------------------------------------------------

bool TFPlaying::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // Tested before the modifiers, so these keys work with Ctrl or Alt too. The key counts as used
    // even without a playback module.
    if (key == Qt::Key_Space || key == Qt::Key_MediaStop || key == Qt::Key_MediaPlay ||
        key == Qt::Key_MediaTogglePlayPause) {
        if (TQVPlaybackModule* playback = Owner().PlaybackModule()) playback->AStopExecute();
        return true;
    }
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
    if (key == Qt::Key_O) {
        CBMetronome->SetDown(!CBMetronome->Down());
        CBMetronomeClick();
        return true;
    }
    // Keypad only. From 100 % the plus key moves the track from -100 to -101, which is 101 %.
    if ((modifiers & Qt::KeypadModifier) && (key == Qt::Key_Plus || key == Qt::Key_Minus)) {
        // Up the track is faster; the track's change applies it.
        TBTempo->SetPosition(TBTempo->Position() + (key == Qt::Key_Plus ? -1 : 1));
        return true;
    }
    return false;
}

// --- events -------------------------------------------------------------------------------------------

bool TFPlaying::eventFilter(QObject* watched, QEvent* event) {
    // Nothing reaches the main form once its destruction has begun.
    if (Owner().FDestroying) return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        // Each label sits beside its own mark on a track and sets that position; the signs are
        // turned, so the +12 label gives -12.
        const std::pair<QObject*, std::function<void()>> clicks[] = {
            {LTempo200, [this] { SetTempoPosition(-200); }}, {LTempo100, [this] { SetTempoPosition(-100); }},
            {LTempo25, [this] { SetTempoPosition(-25); }},   {LTone12, [this] { SetTonePosition(-12); }},
            {LTone0, [this] { SetTonePosition(0); }},        {LTone_12, [this] { SetTonePosition(12); }},
        };
        for (const auto& [label, run] : clicks)
            if (watched == label) Guard(run);
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    // The floating window's keys (attached, the main window's key preview
    // hands them over).
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this || Owner().IsToolAttached(tlPlaying)) return false;
    // An ignored key press travels up to the parent widgets and passes this filter for each of
    // them. Taking it only at the focus widget, or at the window itself when nothing has the
    // focus, runs the command once.
    QWidget* focus = QApplication::focusWidget();
    if (focus ? widget != focus : widget != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    bool used = false;
    // If the command fails, used stays false and the key goes on to the widget; a used key stops
    // here, so Space does not also press the focused button.
    Guard([&] { used = FormKeyDown(key->key(), key->modifiers()); });
    return used;
}

bool TFPlaying::event(QEvent* event) {
    if (Owner().FDestroying) return TQVToolPanel::event(event);
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (!Owner().IsToolAttached(tlPlaying)) Guard([this] { Owner().SetActiveTool(Sheet()); });
        break;
    case QEvent::Show:
        Guard([this] { FormShow(); });
        break;
    default:
        break;
    }
    return TQVToolPanel::event(event);
}

void TFPlaying::changeEvent(QEvent* event) {
    TQVToolPanel::changeEvent(event);
    if (Owner().FDestroying) return;
    // Minimising the floating window docks the panel on its tab instead.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
        !Owner().IsToolAttached(tlPlaying)) {
        // The minimised state is taken off first, and the docking waits for the next turn of the
        // event loop, after this state change has been dealt with. With this as context the
        // timer's call is dropped if the panel is gone by then.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        QTimer::singleShot(0, this, [this] { Guard([this] { AttachToTools(); }); });
    }
}

void TFPlaying::closeEvent(QCloseEvent* event) {
    if (Owner().FDestroying) return;
    TQVToolPanel::closeEvent(event);
    if (event->isAccepted()) Guard([this] { Owner().SetActiveTool(nullptr); });
}

void TFPlaying::hideEvent(QHideEvent* event) {
    TQVToolPanel::hideEvent(event);
    // The floating window's place, kept whenever it goes (closed, attached,
    // the program ending).
    if (!event->spontaneous()) SaveBounds();
}

void TFPlaying::resizeEvent(QResizeEvent* event) {
    TQVToolPanel::resizeEvent(event);
    if (!Owner().FDestroying) PlaceRotateButtons();
}

// --- binding ------------------------------------------------------------------------------------

void ConnectPlayingPanel(TFProgramModule& form, TFPlaying& panel) {
    // The hooks hold a plain reference to the panel, so the panel must live as long as they can be
    // called.
    form.FillOutputDevicesHook = [&panel] { panel.FillOutputDevices(); };
    TQVPlaybackModule* playback = form.PlaybackModule();
    if (!playback) return;
    TQVPlaybackHooks& hooks = playback->Hooks;
    hooks.SetFullTime = [&panel](double ms) { panel.SetFullTime(ms); };
    hooks.SetPlayTime = [&panel](double ms) { panel.SetPlayTime(ms); };
    // Raw track positions, sign included: 100 % reads as -100.
    hooks.TempoBarPosition = [&panel] { return panel.TBTempo->Position(); };
    hooks.ToneBarPosition = [&panel] { return panel.TBTone->Position(); };
    // Shown while a score plays: the tool page active before comes back
    // after the stop.
    hooks.ShowPlayingPanel = [&form, &panel, before = QPointer<TECTabSheet>()](bool shown) mutable {
        if (shown) {
            // The guarded pointer is kept inside the hook from start to stop and turns null if the
            // page is deleted meanwhile.
            before = form.PCTools ? form.PCTools->ActivePage() : nullptr;
            form.ToolActionExecute(tlPlaying);
            // No busy scope is open here, so both calls also move the tracks to the window's
            // values, which may belong to another score than last time.
            panel.UpdateTempoHint();
            panel.UpdateToneHint();
            return;
        }
        if (form.IsToolAttached(tlPlaying)) {
            if (TECTabSheet* sheet = form.ToolSheet(tlPlaying)) sheet->SetVisible(false);
        } else {
            panel.hide();
        }
        form.UpdateToolMenuItems();
        // Goes back only to a page that still exists and is still shown; otherwise the tool pages
        // stay as they are.
        if (before && form.PCTools && before->Visible()) form.PCTools->SetActivePage(before);
    };
}

} // namespace qv
