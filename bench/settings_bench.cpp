// The program settings: reading a settings file that holds every value (the
// start-up's share), and the settings dialog's OK, which runs every setter in
// one batch with one commit of the file, with two documents open.
#include "controls/globals/globals.h"
#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

using namespace qv;

namespace {

// Points at a local of main, which sets it before the benchmarks run. FilePath dereferences it
// unchecked, so nothing may call that earlier, such as the initializer of a global.
QTemporaryDir* Folder = nullptr;

std::string FilePath(const char* name) {
    return Folder->filePath(name).toStdString();
}

// Every value of the table, each other than its default.
void WriteEveryValue(const std::string& path) {
    TQVSettingsStore store(path);
    store.BeginBatch();
    for (const TQVSettingRow& row : SettingsTable()) {
        switch (row.Kind) {
        case TQVSettingKind::skBoolean:
            store.WriteRegBool(row.Section, row.Name, !row.BoolDefault);
            break;
        case TQVSettingKind::skInteger:
            // Moves one step up, or one step down when the default already sits at the maximum:
            // with a Max of 10, a default of 4 becomes 5 and a default of 10 becomes 9.
            store.WriteRegInteger(row.Section, row.Name,
                                  row.IntDefault < row.Max ? row.IntDefault + 1 : row.IntDefault - 1);
            break;
        case TQVSettingKind::skFloat:
            store.WriteRegFloat(row.Section, row.Name, row.FloatDefault + 0.25);
            break;
        case TQVSettingKind::skText:
            // Rows with a rule of their own get text in the form of that rule; the rest share one
            // plain string.
            store.WriteRegString(row.Section, row.Name,
                                 row.Rule == TQVTextRule::trLanguage      ? "DEU"
                                 : row.Rule == TQVTextRule::trWindowState ? "wsNormal"
                                 : row.Rule == TQVTextRule::trBounds      ? "10,20,800,600"
                                                                          : "Stored text");
            break;
        // Secret rows get no entry from this loop.
        case TQVSettingKind::skSecret:
            break;
        }
    }
    // The numbered keys are written by hand beside the table: N1 to N12 here, then T1-1 to T2-18,
    // which adds 12 + 36 = 48 entries.
    for (int i = 1; i <= 12; ++i)
        store.WriteRegString("Notes", "N" + std::to_string(i), "N");
    for (int row = 1; row <= 2; ++row)
        for (int entry = 1; entry <= 18; ++entry)
            store.WriteRegString("Tones", "T" + std::to_string(row) + "-" + std::to_string(entry), "Key");
    store.EndBatch();
}

void BM_LoadEveryValue(benchmark::State& state) {
    const std::string path = FilePath("every-value.ini");
    WriteEveryValue(path);
    for (auto _ : state) {
        // A new store and settings object for each pass keeps values from carrying over, so each
        // Load starts afresh from the file written once before the loop. The settings are declared
        // second and so are destroyed before the store they were built on.
        TQVSettingsStore store(path);
        TQVProgramSettings settings(store);
        settings.Load();
        benchmark::DoNotOptimize(settings.Values().CursorStyle);
    }
}
BENCHMARK(BM_LoadEveryValue)->Unit(benchmark::kMillisecond);

// Gives the settings something to act on: two documents with two windows each, reached through the
// overridden methods. The settings hold only a pointer to it, so it has to stay alive while
// setters run.
struct TDocuments : TQVSettingsTargets {
    // Members are destroyed in reverse order, so the score outlives the host widget that the
    // windows were created under. The pointers in windows own nothing.
    struct TDocument {
        TQVScore score;
        QWidget host;
        std::vector<TQVWindow*> windows;
    };
    // Held by pointer because a QWidget can't be moved, and because the windows are given the
    // address of their document's score, which must stay put when the vector grows.
    std::vector<std::unique_ptr<TDocument>> documents;

    TDocuments() {
        for (int d = 0; d < 2; ++d) {
            auto& document = *documents.emplace_back(std::make_unique<TDocument>());
            for (int w = 0; w < 2; ++w) {
                auto* window = new TQVWindow(&document.host);
                window->SetScore(&document.score);
                document.windows.push_back(window);
            }
        }
    }
    // Names both documents by index, so it relies on the constructor's loop making exactly two.
    std::vector<TQVScore*> Scores() override { return {&documents[0]->score, &documents[1]->score}; }
    std::vector<TQVWindow*> Windows() override {
        std::vector<TQVWindow*> all;
        for (auto& d : documents)
            all.insert(all.end(), d->windows.begin(), d->windows.end());
        return all;
    }
    // The active score and the active window both come from the second document, which keeps the
    // two answers consistent.
    TQVScore* ActiveScore() override { return &documents[1]->score; }
    TQVWindow* ActiveWindow() override { return documents[1]->windows.front(); }
    // Four devices are reported, so the indexes 0 and 1 that PressOk passes to SetOutputDevice lie
    // within the count, while selecting one does nothing.
    int OutputDeviceCount() override { return 4; }
    void SelectOutputDevice(int) override {}
};

// Every setter the settings dialog calls, with the values of one of two
// choices, so that each OK changes them all.
void PressOk(TQVProgramSettings& s, bool b) {
    // Turns the choice into an offset, so numeric settings differ between the two calls: 1 + i
    // gives 1 or 2, and 32 << i gives 32 or 64. A setter added below needs two differing values as
    // well.
    const int i = b ? 1 : 0;
    s.Store().BeginBatch();
    s.SetSaveBackUp(b);
    s.SetLimitBackUp(b);
    s.SetCountBackUp(1 + i);
    s.SetAutoSave(b);
    s.SetIntervalAutosave(i);
    s.SetPlayMouse(b);
    s.SetPlayDrag(b);
    s.SetPlayPiano(b);
    s.SetPlayGuitar(b);
    s.SetPlayMIDI(b);
    s.SetShowNoteHint(b);
    s.SetShowPianoNote(b);
    s.SetShowPlayback(b);
    s.SetColorPlayback(255 + i);
    s.SetPlayDuration(static_cast<uint16_t>(64 + i));
    s.SetCursorBlink(b);
    s.SetCursorStyle(static_cast<uint8_t>(i));
    s.SetSpecialShow(b);
    s.SetHideShow(b);
    s.SetAutoEffect(b);
    s.SetAutoVelocity(b);
    s.SetAutoMeasure(b);
    s.SetAutoStem(b);
    s.SetAutoTreole(b);
    s.SetAutoPage(b);
    s.SetAutoFillMeasure(i);
    s.SetNews(b);
    s.SetDisplayNews(b);
    s.SetUseCoordinationStyle(b);
    s.SetUseFontStyle(b);
    s.SetUseMusicStyle(b);
    s.SetInvertText(b);
    s.SetNoteDurationOption(b);
    s.SetOutputDevice(i);
    s.SetSoundInput(i);
    s.SetSoundOutput(i);
    s.SetASIODriver(i);
    s.SetBassUpdatePeriod(20 + i);
    s.SetBassBuffer(100 + i);
    s.SetOwnInterface(b);
    s.SetPictureFile(b ? "" : "paper.png");
    s.SetIsReopen(b);
    s.SetRecordQuantize(32 << i);
    s.SetRecordRealTime(b);
    s.SetRecordTrim(b);
    s.SetRecordSmoothing(b);
    s.SetDefaultVelocity(i - 1);
    s.SetTwoHands(b);
    s.SetRecordSplitPoint(static_cast<uint8_t>(60 + i));
    s.SetMetrDuration(static_cast<uint8_t>(8 << i));
    s.SetFirstChannel(static_cast<uint8_t>(9 - i));
    s.SetFirstNote(static_cast<uint8_t>(33 + i));
    s.SetFirstTembr(static_cast<uint8_t>(33 + i));
    // Counts down from 127, giving 127 or 126, so the value never goes above 127.
    s.SetFirstVelocity(static_cast<uint8_t>(127 - i));
    s.SetOtherChannel(static_cast<uint8_t>(9 - i));
    s.SetOtherNote(static_cast<uint8_t>(33 + i));
    s.SetOtherTembr(static_cast<uint8_t>(33 + i));
    s.SetOtherVelocity(static_cast<uint8_t>(100 + i));
    s.SetRecordMetronome(b);
    s.SetPlayMetronome(b);
    s.SetMetronomeSize(b);
    s.SetConductor(b);
    s.SetMailAddress(b ? "ann@example.org" : "bob@example.org");
    s.SetMailName(b ? "Ann" : "Bob");
    s.SetSMTPServer(b ? "smtp.example.org" : "mail.example.org");
    s.SetMailPort(25 + i);
    s.SetMailAuthentication(b);
    s.SetMailUserId(b ? "ann" : "bob");
    s.SetMailPassword(b ? "one" : "two");
    s.SetPianoPianissimo(23 + i);
    s.SetPianissimo(33 + i);
    s.SetMezzoPiano(43 + i);
    s.SetPiano(53 + i);
    s.SetFortePiano(64 + i);
    s.SetForte(73 + i);
    s.SetMezzoForte(83 + i);
    s.SetFortissimo(93 + i);
    s.SetForteFortissimo(103 + i);
    s.SetForzando(73 + i);
    s.SetSForzando(83 + i);
    s.SetSForzandissimo(103 + i);
    s.SetSForzato(83 + i);
    s.SetExtraForzato(103 + i);
    s.SetTremolo(-20 + i);
    s.SetCrechendo(20 + i);
    s.SetDiminuendo(20 + i);
    s.SetAccentus(20 + i);
    s.SetBracket(-20 + i);
    s.SetStaccato(4 + i);
    s.SetArpeggio(i);
    s.SetFermata(1 + i);
    s.SetETremolo(i);
    s.SetETrill(i);
    s.SetAddState(static_cast<uint8_t>(i));
    s.SetDefaultPaste(b);
    s.SetHelperAtStart(b);
    // The variant number changes with b, so the names differ between passes just as the scalar
    // values do.
    TQVPitchNames names = PitchNameVariant(b ? 1 : 2);
    s.ApplyDialogPitchNames(names, {b ? "Fl." : "Flag.", static_cast<uint8_t>(i), static_cast<uint8_t>(i), b,
                                    static_cast<uint8_t>(i), b});
    s.StoreKeyNames(KeyNameVariant(b ? 1 : 2));
    // Closes the batch opened at the top, so the commit falls inside the measured call.
    s.Store().EndBatch();
}

void BM_SettingsDialogOk(benchmark::State& state) {
    TQVSettingsStore store(FilePath("dialog.ini"));
    TQVProgramSettings settings(store);
    TDocuments documents;
    settings.SetTargets(&documents);
    settings.Load();
    bool b = false;
    for (auto _ : state) {
        PressOk(settings, b);
        // Without this flip, every pass after the first would set values that are already in
        // place, and the cost of a change would go unmeasured.
        b = !b;
    }
}
BENCHMARK(BM_SettingsDialogOk)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt reads this variable while constructing the application, so it has to be set first; the
    // offscreen platform lets the widgets exist without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before TDocuments creates its widgets, since Qt allows no QWidget without an
    // application object.
    QApplication app(argc, argv);
    // The directory and the files in it are removed when this local is destroyed at the end of
    // main, after all benchmarks have finished.
    QTemporaryDir folder;
    Folder = &folder;
    // Needs Folder to be set, as FilePath builds on it, and comes before the run so that the
    // benchmarks see program paths based in the temporary directory.
    InitProgramPaths(FilePath("Quavertone7"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
