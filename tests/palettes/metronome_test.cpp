// The metronome: its beats on a clock the test drives (tempo, beat note
// value, accents, a stall, note-offs), its tempo terms and their selection,
// its keys and stored values.
#include "editor/palettes/metronome.h"

#include "controls/settings/settingsstore.h"
#include "platform/base/clock.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The virtual clock, and after each wait the test acts on the waiting
// thread at the time reached.
class TStepClock final : public qv::TQVClock {
public:
    double NowMs() override { return Time.NowMs(); }
    void SleepUntil(double dueMs) override {
        // Time moves first, so the callback sees the time that was waited for. It may then move
        // the clock further, which looks to the beats like a wait that took too long.
        Time.SleepUntil(dueMs);
        if (OnWait) OnWait(Time.NowMs());
    }
    // Starts at 100000 and not at 0, so message times are taken relative to Start.
    qv::TQVVirtualClock Time{100000};
    // Called on the thread of the beats without a lock, so it may be set only before the beats
    // start and cleared only after they have ended.
    std::function<void(double now)> OnWait;
};

struct TMessage {
    double Time;
    uint8_t Status, Key, Velocity;
};

class MetronomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings or terms left by an earlier run would change what the form reads.
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        Store = std::make_unique<qv::TQVSettingsStore>((Folder / "settings.ini").string());
    }
    void TearDown() override {
        Store.reset();
        fs::remove_all(Folder);
    }
    std::unique_ptr<qv::TFMetronome> Make() {
        auto form = std::make_unique<qv::TFMetronome>(nullptr, Store.get(), Folder.string(), Clock,
                                                      [this](uint8_t s, uint8_t k, uint8_t v, int, int) {
                                                          // The beats send from their own thread, so the list
                                                          // is locked while it grows. Tests read it without
                                                          // the lock once the beats have stopped.
                                                          std::lock_guard lock(SentLock);
                                                          Sent.push_back({Clock.NowMs() - Start, s, k, v});
                                                      });
        // The unique_ptr owns the form. With this attribute left on, closing the window would
        // delete it a second time.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        // The first sound is the accent (key 35, velocity 127), the second the plain beat (key 33,
        // velocity 100). Channel 9 shows up in the low half of the status bytes, as 0x99 and 0x89.
        form->GetSounds = [] { return qv::TQVMetronomeSounds{{35, 127, 9}, {33, 100, 9}}; };
        return form;
    }
    // Runs the beats from the clock's time for `ms`, then stops them.
    void RunFor(qv::TFMetronome& form, double ms, std::function<void(double)> during = {}) {
        Sent.clear();
        Start = Clock.NowMs();
        std::promise<void> ended;
        bool done = false;
        Clock.OnWait = [&](double now) {
            if (during) during(now - Start);
            // The beats may wait once more after the stop request, and setting a promise twice
            // throws, so done lets this through a single time.
            if (!done && now - Start >= ms) {
                done = true;
                // The stop is asked for on the waiting thread itself. Virtual time costs no real
                // time, so if only the test's thread asked, the beats could run far past ms before
                // it woke up.
                form.Ticker().RequestStop();
                ended.set_value();
            }
        };
        form.BBStartClick();
        ended.get_future().wait();
        // Has to come before the return, because the callback refers to locals of this function.
        form.BBStopClick();
        Clock.OnWait = nullptr;
    }
    void WriteTerms(const std::string& text) { std::ofstream(Folder / "Metronome.ini") << "[Terms]\n" << text; }

    fs::path Folder = qvtest::TestTempPath("metronome");
    std::unique_ptr<qv::TQVSettingsStore> Store;
    TStepClock Clock;
    double Start = 0;
    std::mutex SentLock;
    std::vector<TMessage> Sent;
};

TEST_F(MetronomeTest, BeatsFollowTempoBeatNoteAndBarWithANoteOffForEveryTick) {
    struct Case {
        int tempo;
        const char* size;
        int beats;
        std::vector<double> times;
        std::vector<int> velocities;
    };
    // The tempo counts quarters whatever the beat note is, so a beat lasts 240000 / (tempo * size)
    // ms: 60 with 4 gives 1000, 60 with 8 gives 500, 120 with 2 gives 1000. With one beat to the
    // bar each tick is an accent.
    const Case cases[] = {
        {60, "4", 4, {0, 1000, 2000, 3000, 4000}, {127, 100, 100, 100, 127}},
        {60, "8", 4, {0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500},
         {127, 100, 100, 100, 127, 100, 100, 100, 127, 100}},
        {120, "2", 1, {0, 1000, 2000, 3000, 4000}, {127, 127, 127, 127, 127}},
    };
    for (const Case& c : cases) {
        auto form = Make();
        form->ETempo->setValue(c.tempo);
        form->CBSize->setCurrentIndex(form->CBSize->findText(c.size));
        form->ENotes->setValue(c.beats);
        // Just short of 5000: the wait that reaches 5000 ends the run before that tick sounds, so
        // the last ones are at 4000, or at 4500 for eighths.
        RunFor(*form, 4999);
        std::vector<double> times;
        std::vector<int> velocities;
        int on = 0, off = 0;
        for (const TMessage& m : Sent) {
            if (m.Status == 0x99) {
                times.push_back(m.Time);
                velocities.push_back(m.Velocity);
                EXPECT_EQ(m.Key, m.Velocity == 127 ? 35 : 33);
                // The previous tick's note ends before this one sounds.
                EXPECT_EQ(on, off) << c.tempo << "/" << c.size << " at " << m.Time;
                ++on;
            } else {
                EXPECT_EQ(m.Status, 0x89);
                ++off;
            }
        }
        EXPECT_EQ(times, c.times) << c.tempo << "/" << c.size;
        EXPECT_EQ(velocities, c.velocities) << c.tempo << "/" << c.size;
        EXPECT_EQ(off, on) << "every note-on has its note-off";
        ASSERT_FALSE(Sent.empty());
        EXPECT_EQ(Sent.back().Status, 0x89) << "Stop ends the last tick";
        EXPECT_FALSE(form->Running());
        // The form is never shown, so isVisible would be false for both buttons. isVisibleTo tells
        // which one would appear with it.
        EXPECT_TRUE(form->BBStart->isVisibleTo(form.get()));
        EXPECT_FALSE(form->BBStop->isVisibleTo(form.get()));
    }
}

TEST_F(MetronomeTest, AfterAStallOneTickSoundsAndTheScheduleGoesOnFromThen) {
    auto form = Make();
    form->ETempo->setValue(60);
    form->ENotes->setValue(4);
    bool stalled = false;
    RunFor(*form, 6000, [&](double at) {
        if (!stalled && at >= 1500) {
            stalled = true;
            // Stretches the wait that ends at 1500 to 3500. The tick due at 2000 sounds late at
            // 3500, the one due at 3000 is dropped, and the next follow a full beat apart at 4500
            // and 5500.
            Clock.Time.Advance(2000);
        }
    });
    std::vector<double> times;
    for (const TMessage& m : Sent)
        if (m.Status == 0x99) times.push_back(m.Time);
    EXPECT_EQ(times, (std::vector<double>{0, 1000, 3500, 4500, 5500}));
    // Closing a running window ends its tick too.
    Sent.clear();
    std::promise<void> ticked;
    bool once = false;
    Clock.OnWait = [&](double) {
        // Lets the test go on once the beats have reached their first wait; the flag keeps later
        // waits from setting the promise again.
        if (!once) ticked.set_value();
        once = true;
    };
    form->BBStartClick();
    ticked.get_future().wait();
    // Destroys the form while its beats run. The callback and the list are touched only after
    // this, when the beats have ended.
    form.reset();
    Clock.OnWait = nullptr;
    ASSERT_GE(Sent.size(), 2u);
    int on = 0, off = 0;
    for (const TMessage& m : Sent) (m.Status == 0x99 ? on : off)++;
    EXPECT_EQ(on, off);
    EXPECT_EQ(Sent.back().Status, 0x89);
}

TEST_F(MetronomeTest, TermsGiveRangesAsTwoIntegers) {
    struct Case {
        const char* value;
        const char* caption;
        int low, high;
    };
    // Without a comma the name is empty and the caption starts with a space. A single number is
    // the upper end with 0 below it. An upper end that is no number takes the lower one, and a
    // lower end that is no number reads as 0.
    const Case cases[] = {
        {"Presto,168-300", "Presto (168-300)", 168, 300},
        {"40-60", " (40-60)", 40, 60},
        {"Lento,52", "Lento (52)", 0, 52},
        {"Odd,50-fast", "Odd (50-fast)", 50, 50},
        {"Odd,slow-60", "Odd (slow-60)", 0, 60},
    };
    for (const Case& c : cases) {
        const qv::TQVTempoTerm term = qv::ParseTempoTerm(c.value);
        EXPECT_EQ(term.Caption, c.caption) << c.value;
        EXPECT_EQ(term.Low, c.low) << c.value;
        EXPECT_EQ(term.High, c.high) << c.value;
    }
    // The count says four, but Term1 is empty and Term3 is absent. Both are passed over, so Presto
    // comes second in the list.
    WriteTerms("TermCount=4\nTerm0=A,40-60\nTerm1=\nTerm2=Presto,168-300\n");
    const auto terms = qv::ReadTempoTerms(Folder.string());
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_EQ(terms[1].High, 300);
    fs::remove(Folder / "Metronome.ini");
    EXPECT_TRUE(qv::ReadTempoTerms(Folder.string()).empty());
}

TEST_F(MetronomeTest, TheTermRowFollowsTheTempo) {
    WriteTerms("TermCount=3\nTerm0=A,40-60\nTerm1=B,60-80\nTerm2=C,80-100\n");
    // The stored name finds its row whatever the case of its letters. Tempo 80 lies in both B and
    // C, and the name decides for B.
    Store->WriteRegString("FMetronome", "TempoName", "b (60-80)");
    Store->WriteRegInteger("FMetronome", "Tempo", 80);
    auto form = Make();
    EXPECT_EQ(form->CBTempo->currentIndex(), 1);
    EXPECT_EQ(form->ETempo->value(), 80);
    form->StepTempo(1);
    EXPECT_EQ(form->CBTempo->currentIndex(), 2) << "81 is C's";
    form->CBTempo->setCurrentIndex(1);
    form->CBTempoChange();
    // Choosing a row sets the middle of its range: (60 + 80) / 2 = 70.
    EXPECT_EQ(form->ETempo->value(), 70) << "choosing B";
    EXPECT_EQ(Store->ReadRegString("FMetronome", "TempoName", ""), "B (60-80)");
    form->ETempo->setValue(60);
    // 60 also belongs to A, but the row already chosen is kept as long as it contains the tempo.
    EXPECT_EQ(form->CBTempo->currentIndex(), 1);
    form->StepTempo(-1);
    EXPECT_EQ(form->CBTempo->currentIndex(), 0) << "59 is A's";
    form->ETempo->setValue(30);
    EXPECT_EQ(form->CBTempo->currentIndex(), 0) << "below A stays on A";
    // The form writes its own values to the store when it goes, so it must be gone before the next
    // ones are written.
    form.reset();

    // A name no row has: no row, the stored tempo.
    Store->WriteRegString("FMetronome", "TempoName", "Gone (1-2)");
    Store->WriteRegInteger("FMetronome", "Tempo", 75);
    auto gone = Make();
    EXPECT_EQ(gone->CBTempo->currentIndex(), -1);
    EXPECT_EQ(gone->ETempo->value(), 75);
    gone.reset();
    // No name: the last row starting at the tempo.
    Store->WriteRegString("FMetronome", "TempoName", "");
    Store->WriteRegInteger("FMetronome", "Tempo", 60);
    EXPECT_EQ(Make()->CBTempo->currentIndex(), 1);
}

TEST_F(MetronomeTest, StoredValuesOutsideTheirRangesReadAsDefaultsAndAreWrittenBack) {
    Store->WriteRegInteger("FMetronome", "Tempo", 0);
    Store->WriteRegInteger("FMetronome", "Notes", 129);
    Store->WriteRegInteger("FMetronome", "Size", 3);
    auto form = Make();
    EXPECT_EQ(form->ETempo->value(), 60);
    EXPECT_EQ(form->ENotes->value(), 1);
    EXPECT_EQ(form->CBSize->currentIndex(), -1);
    // With no beat note chosen the interval counts as for size 4: 240000 / (60 * 4) = 1000.
    EXPECT_DOUBLE_EQ(form->Interval(), 1000) << "no beat note: a quarter";
    form->ETempo->setValue(90);
    form->ENotes->setValue(3);
    form->CBSize->setCurrentIndex(form->CBSize->findText("8"));
    EXPECT_DOUBLE_EQ(form->Interval(), 240000.0 / (90 * 8));
    form.reset();
    EXPECT_EQ(Store->ReadRegInteger("FMetronome", "Tempo", 0), 90);
    EXPECT_EQ(Store->ReadRegInteger("FMetronome", "Notes", 0), 3);
    EXPECT_EQ(Store->ReadRegInteger("FMetronome", "Size", 0), 8);
}

TEST_F(MetronomeTest, KeysStartStopStepTheTempoAndClose) {
    auto form = Make();
    int settings = 0;
    form->OnSettings = [&] { ++settings; };
    form->show();
    QApplication::processEvents();
    // Each wait asks the beats to stop, so they cannot race on through virtual time. The buttons
    // still show them as started until the second Space.
    Clock.OnWait = [&](double) { form->Ticker().RequestStop(); };
    // Space on the focused Settings button toggles the beats and opens nothing.
    form->BBSettings->setFocus();
    QTest::keyClick(form->BBSettings, Qt::Key_Space);
    EXPECT_TRUE(form->BBStop->isVisible());
    QTest::keyClick(form->BBSettings, Qt::Key_Space);
    EXPECT_TRUE(form->BBStart->isVisible());
    EXPECT_EQ(settings, 0);
    form->BBSettings->click();
    EXPECT_EQ(settings, 1);
    QTest::keyClick(form->ETempo, Qt::Key_Up);
    EXPECT_EQ(form->ETempo->value(), 61);
    // Down on the term list lowers the tempo and does not move through the rows: two presses take
    // 61 to 59.
    QTest::keyClick(form->CBTempo, Qt::Key_Down);
    QTest::keyClick(form->CBTempo, Qt::Key_Down);
    EXPECT_EQ(form->ETempo->value(), 59);

    QDir().mkpath(QV_PAGES_DIR "/palettes");
    form->grab().save(QV_PAGES_DIR "/palettes/metronome.png");

    QTest::keyClick(form->ETempo, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    Clock.OnWait = nullptr;
}

} // namespace
