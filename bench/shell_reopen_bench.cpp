// The editor's start with the reopen panel on: the main form made and shown
// with nine recent files of which no thumbnail is kept yet (the seven
// layout test scores, a damaged score and a MIDI file of 100 chords of
// 2,048 notes, 1.6 MB), its events run until every thumbnail is done; /0
// is the same start without recent files, for comparison.
// Counters: the longest the window's thread went without running a 5 ms
// timer ("blocked_ms"), and the time from the first paint until every
// thumbnail was done ("thumbnails_ms"; /0: a second of events).
#include <benchmark/benchmark.h>

#include "controls/settings/settingsstore.h"
#include "editor/shell/programmodule.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A MIDI file (one track, 96 ticks to the quarter) of quarter-note chords
// of every key on every channel, 2,048 notes each.
std::string DenseChordsMidi(int chords) {
    std::string track;
    for (int c = 0; c < chords; ++c)
        for (int on = 1; on >= 0; --on)
            for (int channel = 0; channel < 16; ++channel)
                for (int key = 0; key < 128; ++key) {
                    track += static_cast<char>(channel == 0 && key == 0 && !on ? 96 : 0);
                    track += static_cast<char>((on ? 0x90 : 0x80) | channel);
                    track += static_cast<char>(key);
                    track += static_cast<char>(on ? 90 : 0);
                }
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string file("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14);
    file += "MTrk";
    for (int shift = 24; shift >= 0; shift -= 8) file += static_cast<char>((track.size() >> shift) & 0xFF);
    return file + track;
}

void BM_StartWithRecentFiles(benchmark::State& state) {
    double blocked = 0, thumbnails = 0;
    for (auto _ : state) {
        // A new user each time: the recent files in the settings, and an
        // empty cache.
        state.PauseTiming();
        QTemporaryDir folder;
        const fs::path files = folder.filePath("files").toStdString();
        fs::create_directories(files);
        QDir(folder.path()).mkpath("config");
        QDir(folder.path()).mkpath("data");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(folder.filePath("cache")));
        std::vector<std::string> recent;
        if (state.range(0)) {
            std::ofstream(files / "chords.mid", std::ios::binary) << DenseChordsMidi(100);
            recent.push_back((files / "chords.mid").string());
            std::ofstream(files / "damaged.sfd", std::ios::binary) << "damaged";
            recent.push_back((files / "damaged.sfd").string());
            for (const auto& entry : fs::directory_iterator(QV_SOURCE_DIR "/tests/data/layout"))
                if (entry.path().extension() == ".sfd") {
                    fs::copy_file(entry.path(), files / entry.path().filename());
                    recent.push_back((files / entry.path().filename()).string());
                }
        }
        qv::TQVShellStart start;
        start.SettingsFile = folder.filePath("config/Quavertone7.ini").toStdString();
        start.ProgramFolder = QV_PROGRAM_DIR "/";
        {
            qv::TQVSettingsStore store(start.SettingsFile);
            store.WriteRegInteger("Reopen", "ReopenCount", static_cast<int>(recent.size()));
            for (size_t i = 0; i < recent.size(); ++i) {
                const std::string name = QString("Reopen%1").arg(i).toStdString();
                store.WriteRegString("Reopen", name, QString("-,%1").arg(QString::fromStdString(recent[i])).toStdString());
            }
        }
        state.ResumeTiming();

        auto form = std::make_unique<qv::TFProgramModule>(start);
        QElapsedTimer clock;
        clock.start();
        form->setWindowState(Qt::WindowNoState);
        form->resize(1280, 800);
        form->show();
        QApplication::processEvents();
        const qint64 shown = clock.elapsed();
        qint64 last = shown, longest = 0;
        QTimer ticks;
        ticks.setInterval(5);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
        });
        ticks.start();
        const auto& shownThumbnails = form->FReopenThumbnails;
        auto done = [&] {
            if (recent.empty()) return clock.elapsed() - shown >= 1000;
            return !shownThumbnails.empty() && std::all_of(shownThumbnails.begin(), shownThumbnails.end(),
                                                           [](const auto& t) { return t.Read; });
        };
        // The ticks wake the loop; it sleeps between events.
        while (!done() && clock.elapsed() < 300000) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A thumbnail read on the window's thread is done once the loop is
        // back.
        QApplication::processEvents();
        longest = std::max(longest, clock.elapsed() - last);
        blocked += static_cast<double>(longest);
        thumbnails += static_cast<double>(clock.elapsed() - shown);
        state.counters["count"] = static_cast<double>(shownThumbnails.size());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    state.counters["blocked_ms"] = blocked / static_cast<double>(state.iterations());
    state.counters["thumbnails_ms"] = thumbnails / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartWithRecentFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
