/*
 * Ticks a steady beat on a worker thread and gives it a small window for tempo, time signature,
 * start and stop. Control changes lead to UpdateInterval, which turns tempo and beat note into
 * milliseconds and hands them to the ticker under its lock; the thread reads them again on each
 * pass, so a running beat follows the controls. The constructor fills the controls from the
 * settings store before it connects their signals, and the destructor stops the thread before it
 * writes the values back. Tempo terms from an ini file tie a row of the list to the number in the
 * spin box.
 */
#include "editor/palettes/metronome.h"

#include "controls/common/toolwindows.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/palettes/storedvalues.h"
#include "platform/base/clock.h"
#include "platform/base/inifile.h"
#include "playback/dialogs/dialogservices.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace qv {

namespace {

constexpr const char* FormSection = "FMetronome";
constexpr int MinTempo = 1, MaxTempo = 512, DesignTempo = 60;
constexpr int MinBeats = 1, MaxBeats = 128, DesignBeats = 1;
constexpr int DefaultBeatNote = 4;
const char* const BeatNoteValues[] = {"2", "4", "8", "16", "32", "64", "128"};

// The leading integer of a text (spaces skipped), or nothing.
bool LeadingInteger(const std::string& text, int& value) {
    // Just the space character counts as blank here: a tab before the number makes the text fail.
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return false;
    size_t end = i;
    if (text[end] == '-' || text[end] == '+') ++end;
    const size_t digits = end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    // A sign without digits fails. Nine digits at most keep std::stoi below within a 32-bit int,
    // so it cannot throw for overflow.
    if (end == digits || end - digits > 9) return false;
    // Nothing but spaces may follow: " 60 " gives 60, "60 bpm" gives nothing and leaves value
    // untouched.
    if (text.find_first_not_of(' ', end) != std::string::npos) return false;
    value = std::stoi(text.substr(i, end - i));
    return true;
}

} // namespace

// --- the ticker --------------------------------------------------------------------------------

TQVMetronomeTicker::TQVMetronomeTicker(TQVClock& clock, TQVPlayShort playShort)
    : FClock(clock), FPlayShort(std::move(playShort)) {}

// Destroying a std::thread that is still joinable ends the program, so the thread is joined first.
TQVMetronomeTicker::~TQVMetronomeTicker() { Stop(); }

// Running() means "not yet joined", so after RequestStop a new Start still does nothing until Stop
// has been called.
void TQVMetronomeTicker::Start(double intervalMs, int beatsPerBar, const TQVMetronomeSounds& sounds) {
    if (Running()) return;
    {
        std::lock_guard lock(FLock);
        // At least 1 ms: with an interval of 0 the next beat would be due at once and the loop
        // would tick without sleeping.
        FInterval = std::max(intervalMs, 1.0);
        FBeats = std::max(beatsPerBar, 1);
        FSounds = sounds;
    }
    // Cleared before the thread exists; a stop left over from the last run would end Run on its
    // first test.
    FStop = false;
    FThread = std::thread([this] { Run(); });
}

void TQVMetronomeTicker::RequestStop() { FStop = true; }

// Waits for the thread, which sees the flag after its current sleep of at most about WakeUpMs.
// Must not be called from FPlayShort or OnBeat, since those run on the thread that would be
// joined. Calling it twice is harmless: the second time nothing is joinable.
void TQVMetronomeTicker::Stop() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
}

void TQVMetronomeTicker::SetInterval(double intervalMs) {
    std::lock_guard lock(FLock);
    FInterval = std::max(intervalMs, 1.0);
}

void TQVMetronomeTicker::SetBeatsPerBar(int beats) {
    std::lock_guard lock(FLock);
    FBeats = std::max(beats, 1);
}

void TQVMetronomeTicker::Run() {
    // Real-time priority when the system grants it; the normal one otherwise.
    sched_param param{};
    // The lowest real-time level already goes ahead of threads with normal scheduling. The result
    // of the call is ignored because a refusal leaves the thread as it was.
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

    // Copied once for the whole run: unlike interval and beats, the sounds change only with the
    // next Start.
    TQVMetronomeSounds sounds;
    double interval = 0;
    {
        std::lock_guard lock(FLock);
        sounds = FSounds;
        interval = FInterval;
    }
    // The first beat is due at once.
    double lastBeat = FClock.NowMs() - interval;
    int counter = 0;
    bool sounding = false;
    // The sound of the last note-on. The note-off is built from it, so it ends the right note even
    // when First and Other differ in note or channel.
    TQVMetronomeSound held;
    auto noteOff = [&] {
        if (!sounding) return;
        // The low four bits of the status byte carry the channel: channel 9 gives 0x89 here and
        // 0x99 for the note-on below.
        if (FPlayShort) FPlayShort(static_cast<uint8_t>(0x80 | (held.Channel & 15)), held.Note, 0, -1, 0);
        sounding = false;
    };
    // Each pass either sleeps a little or plays one beat. The lock is held just while the two
    // values are copied, so a setter does not wait for a sleep or for the MIDI output.
    while (!FStop) {
        int beats = 1;
        {
            std::lock_guard lock(FLock);
            interval = FInterval;
            beats = FBeats;
        }
        const double now = FClock.NowMs();
        // lastBeat is the time a beat was due, not when it sounded, so small delays do not add up.
        // With 500 ms beats and one due at 1000, waking at 1003 puts the next at 1500; waking at
        // 1600 is 600 ms late, so the count restarts and the next is due at 2100.
        const double due = lastBeat + interval;
        if (now < due) {
            // A long wait is cut into steps of WakeUpMs, so a stop request or a shorter interval
            // is noticed in the middle of a slow beat.
            FClock.SleepUntil(std::min(due, now + WakeUpMs));
            continue;
        }
        // More than a beat late (the machine stalled): one tick now, and
        // the schedule goes on from here instead of catching up.
        lastBeat = now - due >= interval ? now : due;
        // The previous tick must end before the next note-on: both may use the same note and
        // channel, and a later note-off would cut the new tick.
        noteOff();
        held = counter == 0 ? sounds.First : sounds.Other;
        if (FPlayShort) FPlayShort(static_cast<uint8_t>(0x90 | (held.Channel & 15)), held.Note, held.Velocity, -1, 0);
        sounding = true;
        if (OnBeat) OnBeat(due, now);
        // With 4 beats the counter runs 0, 1, 2, 3 and back to 0; with 1 beat it stays 0, so each
        // tick is accented. If the bar is shortened while the counter is already past its end, it
        // returns to 0 after this tick.
        counter = counter > beats - 2 ? 0 : counter + 1;
    }
    // The tick still sounding when the stop came gets its note-off here, before Stop returns from
    // the join.
    noteOff();
}

// --- tempo terms -------------------------------------------------------------------------------

TQVTempoTerm ParseTempoTerm(const std::string& value) {
    // "Largo,40-60" gives the caption "Largo (40-60)", Low 40 and High 60. The first comma splits,
    // so further commas belong to the range.
    TQVTempoTerm term;
    std::string name, range = value;
    if (const size_t comma = value.find(','); comma != std::string::npos) {
        name = value.substr(0, comma);
        range = value.substr(comma + 1);
    }
    term.Caption = name + " (" + range + ")";
    const size_t dash = range.find('-');
    if (dash == std::string::npos) {
        term.Low = 0;
        if (!LeadingInteger(range, term.High)) term.High = 0;
        return term;
    }
    // An unreadable low bound counts as 0, while an unreadable high bound takes the low one:
    // "Largo,40-" becomes 40 to 40.
    if (!LeadingInteger(range.substr(0, dash), term.Low)) term.Low = 0;
    if (!LeadingInteger(range.substr(dash + 1), term.High)) term.High = term.Low;
    return term;
}

std::vector<TQVTempoTerm> ReadTempoTerms(const std::string& programFolder) {
    std::vector<TQVTempoTerm> terms;
    TQVIniFile ini;
    try {
        ini.LoadFromFile((std::filesystem::path(programFolder) / "Metronome.ini").string());
    } catch (const std::exception&) {
        return terms; // an unreadable list is no list
    }
    const int count = ini.ReadInteger("Terms", "TermCount", 0);
    // The cap bounds the loop when TermCount is absurdly large; a negative count reads nothing.
    for (int i = 0; i < count && i < 1000; ++i) {
        const std::string value = ini.ReadString("Terms", "Term" + std::to_string(i), std::string());
        // Skipped entries leave no gap in the list, so a row number need not equal the number in
        // the "Term" key.
        if (!value.empty()) terms.push_back(ParseTempoTerm(value));
    }
    return terms;
}

// --- the window --------------------------------------------------------------------------------

TFMetronome::TFMetronome(QWidget* owner, TQVSettingsStore* store, const std::string& programFolder,
                         TQVClock& clock, TQVPlayShort playShort)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), FStore(store), FTicker(clock, std::move(playShort)) {
    setObjectName(FormSection);
    setWindowTitle("Metronome");
    // Closing deletes the window and thereby runs the destructor that stores the values. A pointer
    // kept by the opener is dead after that.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* tempoBox = Named(new QGroupBox("Tempo", this), "GBTempo");
    CBTempo = Named(new QComboBox(tempoBox), "CBTempo");
    CBTempo->setMaxVisibleItems(20);
    CBTempo->setMinimumWidth(150);
    ETempo = Named(new QSpinBox(tempoBox), "ETempo");
    ETempo->setRange(MinTempo, MaxTempo);
    ETempo->setValue(DesignTempo);
    auto* tempoRow = new QHBoxLayout(tempoBox);
    tempoRow->addWidget(CBTempo, 1);
    tempoRow->addWidget(ETempo);

    auto* sizeBox = Named(new QGroupBox("Time signature", this), "GBSize");
    ENotes = Named(new QSpinBox(sizeBox), "ENotes");
    ENotes->setRange(MinBeats, MaxBeats);
    ENotes->setValue(DesignBeats);
    CBSize = Named(new QComboBox(sizeBox), "CBSize");
    // BeatNoteValue turns these texts back into numbers, so each entry has to stay a plain
    // integer.
    for (const char* value : BeatNoteValues) CBSize->addItem(QString::fromLatin1(value));
    auto* sizeRow = new QHBoxLayout(sizeBox);
    sizeRow->addWidget(ENotes);
    sizeRow->addWidget(Named(new QLabel("/", sizeBox), "LSlash"));
    sizeRow->addWidget(CBSize);

    BBStart = Named(new QPushButton("Start", this), "BBStart");
    BBStop = Named(new QPushButton("Stop ", this), "BBStop");
    // One of Start and Stop shows at a time; the two click handlers swap them.
    BBStop->hide();
    BBSettings = Named(new QPushButton("Settings", this), "BBSettings");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BBStart);
    buttons->addWidget(BBStop);
    buttons->addStretch(1);
    buttons->addWidget(BBSettings);

    auto* column = new QVBoxLayout(this);
    column->addWidget(tempoBox);
    column->addWidget(sizeBox);
    column->addLayout(buttons);

    CreateFormLanguage(this, FormSection)->Loaded();
    ApplyFormSkin(this, 0);
    adjustSize();

    // The stored values; the signals are not connected yet.
    const int tempo = FStore ? ReadRangedInteger(*FStore, FormSection, "Tempo", MinTempo, MaxTempo, DesignTempo)
                             : DesignTempo;
    const std::string tempoName = FStore ? FStore->ReadRegString(FormSection, "TempoName", std::string()) : "";
    if (FStore) RestoreBounds(*this, FStore->ReadRegString(FormSection, "Bounds", std::string()), false);
    ETempo->setValue(tempo);
    // ETempoChange compares the new tempo with this to tell rising from falling, so it must hold
    // the shown tempo before the signals are connected.
    FLastTempo = tempo;
    LoadTerms(programFolder);
    int selected = -1;
    for (size_t i = 0; i < FTerms.size(); ++i) {
        // With a stored name the first row of that caption wins, compared without case, and no
        // match leaves nothing selected. Without a name the last row whose low bound equals the
        // tempo is taken.
        if (!tempoName.empty()) {
            if (selected < 0 &&
                QString::fromStdString(FTerms[i].Caption).compare(QString::fromStdString(tempoName),
                                                                  Qt::CaseInsensitive) == 0)
                selected = static_cast<int>(i);
        } else if (FTerms[i].Low == tempo) {
            selected = static_cast<int>(i);
        }
    }
    CBTempo->setCurrentIndex(selected);
    ENotes->setValue(FStore ? ReadRangedInteger(*FStore, FormSection, "Notes", MinBeats, MaxBeats, DesignBeats)
                            : DesignBeats);
    // A stored size that is not in the list selects nothing, and BeatNoteValue then answers 4.
    SelectSize(FStore ? FStore->ReadRegInteger(FormSection, "Size", DefaultBeatNote) : DefaultBeatNote);
    UpdateInterval();

    // activated comes from the user's choice, not from setCurrentIndex. That lets ETempoChange
    // move the row without CBTempoChange setting the tempo to the middle of the new term.
    connect(CBTempo, &QComboBox::activated, this, [this](int) { CBTempoChange(); });
    connect(ETempo, &QSpinBox::valueChanged, this, [this](int) { ETempoChange(); });
    connect(ENotes, &QSpinBox::valueChanged, this, [this](int) { UpdateInterval(); });
    connect(CBSize, &QComboBox::currentIndexChanged, this, [this](int) { UpdateInterval(); });
    connect(BBStart, &QPushButton::clicked, this, [this] { BBStartClick(); });
    connect(BBStop, &QPushButton::clicked, this, [this] { BBStopClick(); });
    // OnSettings is looked up at the click, so it may be set after construction. Exceptions are
    // caught because they must not pass through Qt's signal delivery.
    connect(BBSettings, &QPushButton::clicked, this, [this] {
        try {
            if (OnSettings) OnSettings();
        } catch (const std::exception& error) {
            ShowMessageBlock(windowTitle().toStdString(), error.what(), 0, mbOk);
        }
    });
    // The window sees the keys of its controls first.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

// A spontaneous event comes from the window system, for example when the window is restored after
// minimizing; placing the window then would move it under the user.
void TFMetronome::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Where the user last put it, else where tool windows open; never over
    // the main window's menus.
    if (!event->spontaneous()) PlaceToolWindow(*this);
}

TFMetronome::~TFMetronome() {
    // Comes before the store test, so the beats end even when no values are kept. The controls
    // read below are children and still exist at this point.
    FTicker.Stop();
    if (!FStore) return;
    try {
        FStore->WriteRegString(FormSection, "Bounds", WindowBounds(*this));
        FStore->WriteRegInteger(FormSection, "Tempo", ETempo->value());
        FStore->WriteRegInteger(FormSection, "Notes", ENotes->value());
        // Without a selected beat note the stored one is left alone instead of being replaced by
        // the fallback of 4.
        if (CBSize->currentIndex() >= 0) FStore->WriteRegInteger(FormSection, "Size", BeatNoteValue());
    } catch (...) {
    }
}

void TFMetronome::LoadTerms(const std::string& programFolder) {
    FTerms = ReadTempoTerms(programFolder);
    CBTempo->clear();
    for (const TQVTempoTerm& term : FTerms) CBTempo->addItem(QString::fromStdString(term.Caption));
}

void TFMetronome::SelectSize(int size) {
    // findText gives -1 for an unknown size, which clears the selection.
    CBSize->setCurrentIndex(CBSize->findText(QString::number(size)));
}

int TFMetronome::BeatNoteValue() const {
    return CBSize->currentIndex() >= 0 ? CBSize->currentText().toInt() : DefaultBeatNote;
}

void TFMetronome::UpdateInterval() {
    // The tempo counts quarter notes and 240000 ms is four minutes' worth of one: 120 with note
    // value 4 gives 500 ms, 120 with 8 gives 250 ms. The spin box starts at 1, so the divisor is
    // not 0.
    FInterval = 240000.0 / (static_cast<double>(ETempo->value()) * BeatNoteValue());
    FTicker.SetInterval(FInterval);
    FTicker.SetBeatsPerBar(ENotes->value());
}

void TFMetronome::BBStartClick() {
    // When the output does not open, nothing has changed yet and Start stays visible.
    if (OpenOutput && !OpenOutput()) return;
    UpdateInterval();
    FTicker.Start(FInterval, ENotes->value(), GetSounds ? GetSounds() : TQVMetronomeSounds{});
    BBStart->hide();
    BBStop->show();
}

void TFMetronome::BBStopClick() {
    FTicker.Stop();
    BBStop->hide();
    BBStart->show();
}

void TFMetronome::CBTempoChange() {
    const int row = CBTempo->currentIndex();
    if (row < 0 || row >= static_cast<int>(FTerms.size())) return;
    // Stored at the choice, since the destructor writes the tempo but not the term's name.
    if (FStore) FStore->WriteRegString(FormSection, "TempoName", FTerms[static_cast<size_t>(row)].Caption);
    const TQVTempoTerm& term = FTerms[static_cast<size_t>(row)];
    // 40 to 60 sets 50. If the number changes, ETempoChange runs inside this call, and as the
    // middle lies within the term's bounds it finds the same row again.
    ETempo->setValue((term.Low + term.High) / 2);
}

// Moves the selected term along with the tempo. The search starts at the current row and goes in
// the direction of the change, so where terms overlap the row stays as long as it fits. It relies
// on rows sorted by rising tempo.
void TFMetronome::ETempoChange() {
    UpdateInterval();
    const int tempo = ETempo->value();
    const int selected = CBTempo->currentIndex();
    const int rows = static_cast<int>(FTerms.size());
    if (selected >= 0 && selected < rows) {
        int row = -1;
        // Falling: with rows 40-60 and 60-66 and the second selected, 59 is below its low bound of
        // 60, so the first is taken. Row 0 is not tested in the loop; it is the fallback for
        // whatever is lower.
        if (tempo < FLastTempo) {
            for (int i = selected; i >= 1 && row < 0; --i)
                if (FTerms[static_cast<size_t>(i)].Low <= tempo) row = i;
            if (row < 0) row = 0;
        } else {
            // Rising or equal: from row 40-60 a tempo of 61 exceeds the high bound 60 and moves to
            // 60-66. Beyond the last high bound the last row stays selected.
            for (int i = selected; i < rows && row < 0; ++i)
                if (FTerms[static_cast<size_t>(i)].High >= tempo) row = i;
            if (row < 0) row = rows - 1;
        }
        CBTempo->setCurrentIndex(row);
    }
    FLastTempo = tempo;
}

void TFMetronome::StepTempo(int delta) {
    // At 512 a further step up leaves the value as it is, so no change signal comes.
    ETempo->setValue(std::clamp(ETempo->value() + delta, MinTempo, MaxTempo));
    UpdateInterval();
}

bool TFMetronome::FormKeyDown(int key) {
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
        if (Running()) BBStopClick();
        else BBStartClick();
        return true;
    case Qt::Key_Up:
        StepTempo(1);
        return true;
    case Qt::Key_Down:
        StepTempo(-1);
        return true;
    case Qt::Key_Escape:
        // Qt defers the deletion that close() causes, so this object is still valid while the key
        // handler returns.
        close();
        return true;
    default:
        return false;
    }
}

bool TFMetronome::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Combinations with Ctrl or Alt are left to the controls and to shortcuts.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return QWidget::eventFilter(watched, event);
        try {
            // Space on a focused button toggles the beats and presses nothing.
            if (FormKeyDown(key->key())) return true;
        } catch (const std::exception& error) {
            ShowMessageBlock(windowTitle().toStdString(), error.what(), 0, mbOk);
            // The key counts as used even though its action failed; otherwise the focused control
            // would act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFMetronome::keyPressEvent(QKeyEvent* event) {
    try {
        // Serves keys that reach the window itself. Those pressed in a child are handled in
        // eventFilter and do not arrive here once used.
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && FormKeyDown(event->key())) {
            event->accept();
            return;
        }
    } catch (const std::exception& error) {
        ShowMessageBlock(windowTitle().toStdString(), error.what(), 0, mbOk);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace qv
