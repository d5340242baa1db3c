/*
 * Feeds what the user sets on the transport controls to the selected score's window, the playback
 * module and the settings store. The constructor builds the widgets with no handlers attached;
 * FormCreate then loads the stored values and hooks the handlers up, so it has to run before the
 * controls do anything. Each handler reads its control afresh and asks ScoreWindow for a target,
 * which is null unless a score is selected. The free functions hold the arithmetic and text work
 * and keep no state, and the route's methods forward to Inner and remember how the last opening
 * went.
 */
#include "viewer/viewerplaying.h"

#include "controls/language/language.h"
#include "controls/trackbar/imagetrack.h"
#include "controls/trackbar/trackpictures.h"
#include "scorewindow/window.h"
#include "viewer/viewermodule.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace qv {

namespace {

constexpr const char* kPlaySection = "Play";
constexpr int kVolumeMaximum = 65535;

// The cast keeps the low eight bits of a stored integer without a range check: 300 reads as 44 and
// -1 as 255.
uint8_t ReadByte(const TQVSettingsStore& settings, const char* name, uint8_t fallback) {
    return static_cast<uint8_t>(settings.ReadRegInteger(kPlaySection, name, fallback));
}

} // namespace

// --- the route --------------------------------------------------------------------------------

TQVOutput TQVViewerRoute::GetOutput(int playDevice, int row) {
    if (!Inner) return {};
    // A row without an output falls back to the device's first row.
    TQVOutput output = Inner->GetOutput(playDevice, row);
    // The test for row 0 saves asking Inner the same question twice. If row 0 has no output
    // either, the empty output goes back to the caller.
    if (!output && row != 0) output = Inner->GetOutput(playDevice, 0);
    return output;
}

bool TQVViewerRoute::OpenRows(int playDevice) {
    bool opened = false;
    // An exception from Inner ends here and counts as a failed opening, as does a missing Inner.
    // Callers see just true or false, and LastOpen is written on each of these paths.
    try {
        opened = Inner && Inner->OpenRows(playDevice);
    } catch (...) {
        opened = false;
    }
    LastOpen = opened ? 1 : 0;
    return opened;
}

// --- helpers ----------------------------------------------------------------------------------

void ApplyMetronomeToWindow(const TQVViewerMetronome& metronome, TQVWindow& window) {
    window.FMetronomeDuration = metronome.Duration;
    window.FFirstNote = metronome.FirstNote;
    window.FOtherNote = metronome.OtherNote;
    window.FFirstVelocity = metronome.FirstVelocity;
    window.FOtherVelocity = metronome.OtherVelocity;
    window.FFirstChannel = metronome.FirstChannel;
    window.FOtherChannel = metronome.OtherChannel;
    window.FFirstProgram = metronome.FirstTembr;
    window.FOtherProgram = metronome.FirstTembr;
}

// With a 1080 pixel high screen, a corner at y 1000 and a popup 200 high, 1200 passes the limit of
// 1060, so the popup goes above the window: a window 600 high gives top 200. A window 900 high
// would give -100, so the popup is put at 1000 - 200 - 18 = 782 and overlaps the window.
QPoint PlaceChoosePage(QPoint bottomLeft, QSize popup, int windowHeight, QSize screen) {
    int left = bottomLeft.x();
    if (left + popup.width() > screen.width()) left = screen.width() - popup.width();
    int top = bottomLeft.y();
    if (top + popup.height() >= screen.height() - 20) {
        top = bottomLeft.y() - windowHeight - popup.height();
        if (top <= 0) top = bottomLeft.y() - popup.height() - 18;
    }
    // Clamping comes last because a popup wider or taller than the room left gives a negative
    // coordinate above; its left or top edge then stays on the screen and the far side runs off.
    return QPoint(std::max(0, left), std::max(0, top));
}

std::string MediaTimeText(int64_t positionMs, int64_t lengthMs) {
    // Whole seconds are cut, not rounded, so 59999 ms shows as 0:59. Minutes are not split into
    // hours: 3600000 ms gives 60:00. A negative time counts as zero.
    const auto clock = [](int64_t ms) {
        const int64_t seconds = std::max<int64_t>(ms, 0) / 1000;
        const int64_t rest = seconds % 60;
        return std::to_string(seconds / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
    };
    if (lengthMs <= 0) return positionMs > 0 ? clock(positionMs) : std::string();
    // A position past the end is held at the length, so 200000 of 180000 ms reads "3:00 / 3:00".
    return clock(std::min(positionMs, lengthMs)) + " / " + clock(lengthMs);
}

// A movie larger than the panel gets a negative offset and is cut equally on both sides: 400 wide
// in a panel of 300 starts at -50. Nothing is scaled.
QRect FitMovie(QSize panel, QSize movie) {
    return QRect((panel.width() - movie.width()) / 2, (panel.height() - movie.height()) / 2, movie.width(),
                 movie.height());
}

// The product is taken before the division to keep the precision, and the fraction is then
// dropped: 75% of 90 shows 67, not 67.5.
std::string TempoHint(const std::string& word, int percent, int pieceTempo) {
    return word + " = " + std::to_string(percent) + "%" + " * " + std::to_string(pieceTempo) + " = " +
           std::to_string(pieceTempo * percent / 100);
}

// --- the panel ------------------------------------------------------------------------------

TFViewerPlaying::TFViewerPlaying(TFViewerModule& owner, QWidget* parent) : QWidget(parent), FOwner(owner) {
    setObjectName(QStringLiteral("FPlaying"));
    setWindowTitle(QStringLiteral("Playing"));
    FLPlaying = CreateFormLanguage(this, "FPlaying");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PClient = Named(new QWidget(this), "PClient");
    PClient->setAutoFillBackground(true);
    QPalette palette = PClient->palette();
    palette.setColor(QPalette::Window, QColor(0xD2, 0xD8, 0xEE)); // $EED8D2
    PClient->setPalette(palette);
    layout->addWidget(PClient);
    auto* client = new QHBoxLayout(PClient);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(2);

    MTools = Named(new QToolBar(PClient), "MTools");
    MTools->setIconSize(QSize(16, 16));
    MTools->setFixedHeight(24);
    MTools->setMinimumWidth(105);
    client->addWidget(MTools);

    PPlaying = Named(new QWidget(PClient), "PPlaying");
    PPlaying->setFixedWidth(240);
    auto* playing = new QHBoxLayout(PPlaying);
    playing->setContentsMargins(0, 0, 0, 0);
    playing->setSpacing(2);
    CBMetronome = Named(new QToolButton(PPlaying), "CBMetronome");
    CBMetronome->setCheckable(true);
    CBMetronome->setAutoRaise(true);
    CBMetronome->setText(QStringLiteral("\u2669"));
    CBMetronome->setToolTip(QStringLiteral("Metronome"));
    CBMetronome->setFixedSize(24, 24);
    playing->addWidget(CBMetronome);
    TBVolume = Named(new TECImageTrack(PPlaying), "TBVolume");
    TBTempo = Named(new TECImageTrack(PPlaying), "TBTempo");
    for (TECImageTrack* track : {TBVolume, TBTempo}) {
        ApplyStandardTrackLook(*track);
        playing->addWidget(track, 1);
    }
    TBVolume->setToolTip(QStringLiteral("Volume"));
    TBVolume->SetMax(kVolumeMaximum);
    TBVolume->SetPosition(kVolumeMaximum);
    TBTempo->setToolTip(QStringLiteral("Tempo"));
    TBTempo->SetMax(200);
    // The slider works in percent of the piece's own tempo: 50 is half speed, 100 unchanged and
    // 200 double.
    TBTempo->SetMin(50);
    TBTempo->SetPosition(100);
    ETone = Named(new QSpinBox(PPlaying), "ETone");
    ETone->setToolTip(QStringLiteral("Tonality"));
    ETone->setRange(-12, 12);
    ETone->setValue(0);
    // The up-down changes it, typing does not.
    ETone->findChild<QLineEdit*>()->setReadOnly(true);
    ETone->setFixedWidth(44);
    playing->addWidget(ETone);
    client->addWidget(PPlaying);
    // The position and length of a sound or movie ("0:01 / 0:03").
    LMediaTime = Named(new QLabel(PClient), "LMediaTime");
    LMediaTime->setMinimumWidth(90);
    LMediaTime->hide();
    client->addWidget(LMediaTime);
    FLPlaying->Loaded();
}

// The sliders are child widgets, deleted by the QWidget base after this destructor has finished.
// Their OnChange lambdas capture this panel, so they are dropped while it is still whole.
TFViewerPlaying::~TFViewerPlaying() {
    for (TECImageTrack* track : {TBVolume, TBTempo})
        if (track) track->OnChange = nullptr;
}

// Looked up on each use instead of being kept, because the selection can change between two
// events. Callers must test for null, which is the normal answer for a sound or movie or with
// nothing selected.
TQVWindow* TFViewerPlaying::ScoreWindow() const {
    const auto element = FOwner.SelectedElement();
    return element && element->Kind == bkScore ? FOwner.CMWindow : nullptr;
}

// Meant to run once: a second call would connect the click and value handlers again, and each
// event would then be handled twice. FCreating keeps the sliders' handlers quiet until the end, so
// loading a stored value does not write it back.
void TFViewerPlaying::FormCreate() {
    FCreating = true;
    const QStyle* style = QApplication::style();
    const std::pair<QAction*, QStyle::StandardPixmap> items[] = {
        {FOwner.APrev, QStyle::SP_MediaSkipBackward},
        {FOwner.APlay, QStyle::SP_MediaPlay},
        {FOwner.AStop, QStyle::SP_MediaStop},
        {FOwner.ANext, QStyle::SP_MediaSkipForward},
        {FOwner.ARepeat, QStyle::SP_BrowserReload},
    };
    for (const auto& [action, icon] : items) {
        // An action the main form has not made is left out, and the toolbar is simply shorter.
        if (!action) continue;
        action->setIcon(style->standardIcon(icon));
        MTools->addAction(action);
    }
    if (FOwner.ARepeat) FOwner.ARepeat->setToolTip(QStringLiteral("Repeats"));
    // The metronome starts released.
    CBMetronome->setChecked(false);
    const TQVSettingsStore& settings = FOwner.Settings();
    TBVolume->SetPosition(settings.ReadRegInteger(kPlaySection, "Volume", kVolumeMaximum));
    TBTempo->SetPosition(settings.ReadRegInteger(kPlaySection, "Tempo", 100));
    Metronome.FirstNote = ReadByte(settings, "FirstNote", 33);
    Metronome.OtherNote = ReadByte(settings, "OtherNote", 33);
    Metronome.FirstVelocity = ReadByte(settings, "FirstVelocity", 127);
    Metronome.OtherVelocity = ReadByte(settings, "OtherVelocity", 100);
    Metronome.FirstChannel = ReadByte(settings, "FirstChannel", 9);
    Metronome.OtherChannel = ReadByte(settings, "OtherChannel", 9);
    Metronome.FirstTembr = ReadByte(settings, "FirstTembr", 33);
    Metronome.OtherTembr = ReadByte(settings, "OtherTembr", 33);
    TBVolume->OnChange = [this](TECImageTrack&) {
        if (!FCreating) TBVolumeChange();
    };
    TBTempo->OnChange = [this](TECImageTrack&) {
        if (!FCreating) TBTempoChange();
    };
    connect(CBMetronome, &QToolButton::clicked, this, [this] { CBMetronomeClick(); });
    connect(ETone, &QSpinBox::valueChanged, this, [this] { UDToneClick(); });
    ApplyToWindow();
    FCreating = false;
}

void TFViewerPlaying::ApplyToWindow() {
    if (TQVWindow* window = ScoreWindow()) ApplyMetronomeToWindow(Metronome, *window);
}

// Pushes the present state of the controls without storing it, for a window that has not seen the
// earlier changes. Stored metronome notes and channels go separately, through ApplyToWindow.
void TFViewerPlaying::ApplyControlsToWindow() {
    TQVWindow* window = ScoreWindow();
    if (!window) return;
    window->SetTempoScale(TBTempo->Position());
    window->SetTone(ETone->value());
    window->SetPlayMetronome(CBMetronome->isChecked());
}

// Reads the button instead of toggling it, so code that has called setChecked, which emits no
// clicked signal, can call this to store and pass on the new state.
void TFViewerPlaying::CBMetronomeClick() {
    const bool down = CBMetronome->isChecked();
    FOwner.Settings().WriteRegBool(kPlaySection, "PlayMetronome", down);
    if (FOwner.PlaybackModule) FOwner.PlaybackModule->Settings.PlayMetronome = down;
    if (TQVWindow* window = ScoreWindow()) window->SetPlayMetronome(down);
}

void TFViewerPlaying::TBVolumeChange() {
    const int position = TBVolume->Position();
    try {
        if (FOwner.PlaybackModule) FOwner.PlaybackModule->TBVolumeChange(position);
    } catch (...) {
        // A port that refuses a volume keeps its own.
    }
    // Outside the try block, so the position is stored even when the playback module threw.
    FOwner.Settings().WriteRegInteger(kPlaySection, "Volume", position);
}

void TFViewerPlaying::TBTempoChange() {
    const int percent = TBTempo->Position();
    TQVWindow* window = ScoreWindow();
    if (window) window->SetTempoScale(percent);
    FOwner.Settings().WriteRegInteger(kPlaySection, "Tempo", percent);
    std::string word = FLPlaying->GetLanguageString(0);
    while (!word.empty() && word.back() == ' ') word.pop_back();
    if (word.empty()) word = "Tempo";
    // With no score window a piece tempo of 60 stands in, so 150% then reads "Tempo = 150% * 60 =
    // 90". Trailing blanks were cut from the word because TempoHint adds its own spacing.
    TempoHintText = TempoHint(word, percent, window ? window->GetPieceTempo() : 60);
    const QString hint = QString::fromStdString(TempoHintText);
    TBTempo->setToolTip(hint);
    // Shown at once, not after the hint pause.
    QToolTip::hideText();
    if (TBTempo->isVisible()) QToolTip::showText(TBTempo->mapToGlobal(QPoint(0, TBTempo->height())), hint, TBTempo);
}

// Unlike volume and tempo, the tone is not written to the settings, so it starts at 0 with each
// new panel.
void TFViewerPlaying::UDToneClick() {
    if (TQVWindow* window = ScoreWindow()) window->SetTone(ETone->value());
}

} // namespace qv
