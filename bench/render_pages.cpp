// render-pages: a developer's look at the pages of a score and the time they
// take. Loads a score file (whatever the score opens: its own files and
// MusicXML), gives a score without a drum map the program's (DrumMap.ini,
// the user's data folder first), draws every page into a 96 ppi bitmap and
// writes it as OUTDIR/page-NNN.png (with --pdf also all pages into one PDF),
// then prints the page count and the milliseconds spent loading, laying out
// and drawing, their total and the processor time of that road. The score
// lays itself out as it loads, as in the program: "layout" is the time of
// those layout runs, "load" the rest of the load. With --save FILE the
// laid-out score is also written by FILE's extension (".xml" and ".musicxml"
// as MusicXML, ".mid" and ".kar" as a MIDI file, ".wav" and ".mp3" as sound
// through the audio export at 44.1 kHz, MP3 at 224 kbps, else a score file).
// The sound is made with the first SoundFont device of the program's device
// list, or with --soundfont FILE; its loudness is then printed per half
// second ("#" sounding, "." silent).
//
//   render-pages [--zoom PERCENT] [--pdf FILE] [--save FILE] [--soundfont FILE] [--no-write] SCOREFILE OUTDIR
#include "bench/benchservices.h"
#include "editing/editing.h"
#include "editor/chords/chordtokens.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "model/drummapfile.h"
#include "model/page.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/fonts.h"
#include "playback/devices/device.h"
#include "playback/export/exportaudio.h"
#include "scorewindow/drawpage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStandardPaths>

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace qv;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The processor time of the process so far, in ms.
double ProcessorMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The layout engine, timing its runs.
class TTimedLayoutEngine final : public TQVLayoutEngine {
public:
    using TQVLayoutEngine::TQVLayoutEngine;
    void RunLayout(int firstPage, int firstColumn, int lastColumn) override {
        const auto start = Clock::now();
        TQVLayoutEngine::RunLayout(firstPage, firstColumn, lastColumn);
        FSpentMs += Ms(start);
    }
    double SpentMs() const { return FSpentMs; }

private:
    double FSpentMs = 0;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: render-pages [--zoom PERCENT] [--pdf FILE] [--save FILE] [--soundfont FILE] [--no-write] "
                 "SCOREFILE OUTDIR\n");
    return 2;
}

struct TOptions {
    int Zoom = 100;
    std::string Pdf;
    std::string Save;
    std::string SoundFont;
    bool Write = true;
    std::string Score;
    std::string OutDir;
};

bool ParseArguments(int argc, char** argv, TOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--zoom" && i + 1 < argc) {
            o.Zoom = std::atoi(argv[++i]);
            if (o.Zoom < 25 || o.Zoom > 975) return false;
        } else if (a == "--pdf" && i + 1 < argc) {
            o.Pdf = argv[++i];
        } else if (a == "--save" && i + 1 < argc) {
            o.Save = argv[++i];
        } else if (a == "--soundfont" && i + 1 < argc) {
            o.SoundFont = argv[++i];
        } else if (a == "--no-write") {
            o.Write = false;
        } else if (!a.empty() && a[0] == '-') {
            return false;
        } else if (o.Score.empty()) {
            o.Score = a;
        } else if (o.OutDir.empty()) {
            o.OutDir = a;
        } else {
            return false;
        }
    }
    return !o.Score.empty() && !o.OutDir.empty();
}

std::string ProgramFolder() {
    const std::string beside = QCoreApplication::applicationDirPath().toStdString();
    return std::filesystem::is_directory(std::filesystem::path(beside) / "Templates") ? beside : QV_PROGRAM_DIR;
}

// The user's data folder, laid out like the program folder.
std::string UserDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() +
           "/Quavertone";
}

// Prints the loudness of a sound file per half second: "#" above -36 dB
// (root mean square of both channels), "." below. A note at the program's
// level is about -25 dB; the reverberation after it falls below -36 dB
// within half a second.
void PrintLoudness(const std::string& fileName) {
    SF_INFO info{};
    SNDFILE* file = sf_open(fileName.c_str(), SFM_READ, &info);
    if (!file) throw EQVFileError("Cannot read " + fileName + ": " + sf_strerror(nullptr));
    const sf_count_t span = info.samplerate / 2;
    std::vector<float> samples(static_cast<size_t>(span * info.channels));
    std::string map;
    sf_count_t frames = 0;
    for (sf_count_t n; (n = sf_readf_float(file, samples.data(), span)) > 0;) {
        double sum = 0;
        for (sf_count_t i = 0; i < n * info.channels; ++i) sum += double(samples[size_t(i)]) * samples[size_t(i)];
        map += std::sqrt(sum / double(n * info.channels)) > 0.0158 ? '#' : '.';
        frames += n;
    }
    sf_close(file);
    std::printf("sound: %d Hz, %.2f s; by half seconds: %s\n", info.samplerate, double(frames) / info.samplerate,
                map.c_str());
}

// Writes the score as sound through the audio export.
void SaveAudio(TQVScore& score, const std::string& fileName, bool mp3, const std::string& soundFont) {
    const std::string folder = ProgramFolder();
    SetDeviceProgramFolder(folder);
    SetDeviceMessageHandler([](const std::string& caption, const std::string& text) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    });
    TQVDevices devices;
    TQVDevice* device = nullptr;
    if (!soundFont.empty()) {
        device = devices.Add();
        device->Kind = 0;
        device->SetName(std::filesystem::path(soundFont).stem().string());
        TQVDeviceInstrument* instrument = device->AddInstrument();
        instrument->SetFileName(soundFont);
        instrument->SetProgram(-1);
    } else {
        devices.Load(UserDataFolder() + "/Templates", folder + "/Templates");
        for (int i = 0; i < devices.GetCount() && !device; ++i)
            if (devices.GetDevice(i)->Kind == 0) device = devices.GetDevice(i);
        if (!device) throw EQVError("There is no SoundFont device to render the score with");
    }
    TQVAudioExportOptions options;
    options.SampleRate = 44100;
    options.Mp3 = mp3;
    options.Mp3Settings = Mp3CbrOptions(224).Settings;
    const TQVAudioExportResult result = ExportScoreAudio(score, *device, score.ExportSkipMuted, fileName, options);
    if (!result.EncodeError.empty())
        throw EQVError(result.EncodeError + " (the rendered sound is kept in " + result.KeptWav + ")");
    std::printf("sound of %s: %s\n", device->Name().c_str(), fileName.c_str());
    PrintLoudness(fileName);
}

// Writes the score by the file's extension.
void SaveScore(TQVScore& score, const std::string& fileName, const std::string& soundFont) {
    std::string ext = std::filesystem::path(fileName).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".wav" || ext == ".mp3") {
        SaveAudio(score, fileName, ext == ".mp3", soundFont);
    } else if (ext == ".mid" || ext == ".kar") {
        TQVMemoryStream memory;
        score.ExportMIDI(memory);
        ReplaceFile(fileName, [&](TQVStream& file) { file.WriteBuffer(memory.Data().data(), memory.Data().size()); });
    } else if (ext == ".xml" || ext == ".musicxml") {
        ReplaceFile(fileName, [&](TQVStream& file) { score.SaveToMusicXML(file); });
    } else {
        score.SaveToFile(fileName);
    }
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    if (!ParseArguments(argc, argv, options)) return Usage();
    // Pictures need no screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qvbench::InstallProgramServices();
    SetLayoutDriverFactory([](TQVScore& score) { return std::make_unique<TTimedLayoutEngine>(score); });

    TQVScore score;
    TQVScoreView view;
    view.SetScore(&score);
    view.Style = TQVWindowStyle::wsExport;
    auto* engine = dynamic_cast<TTimedLayoutEngine*>(score.LayoutDriver());

    const double processorStart = ProcessorMs();
    const auto loadStart = Clock::now();
    try {
        SetDrumMapFolders(UserDataFolder(), ProgramFolder());
        // As the program opens a document: the file and, for a score without
        // a drum map of its own, the program's, in one batch whose end lays
        // the score out once.
        score.BeginUpdate();
        try {
            score.LoadFromFile(options.Score);
            ApplyProgramDrumMap(score);
        } catch (...) {
            score.EndUpdate();
            throw;
        }
        score.EndUpdate();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const double layoutMs = engine ? engine->SpentMs() : 0;
    const double loadMs = Ms(loadStart) - layoutMs;
    double processorMs = ProcessorMs() - processorStart;

    if (!options.Save.empty()) {
        try {
            SaveScore(score, options.Save, options.SoundFont);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }

    const int pages = LaidOutPageCount(score);
    const TQVPage& page = *score.GetViewPage(0);
    const int width = std::max(1, page.GetPixelWidth() * options.Zoom / 100);
    const int height = std::max(1, page.GetPixelHeight() * options.Zoom / 100);
    std::error_code error;
    if (options.Write) std::filesystem::create_directories(options.OutDir, error);

    const double drawProcessorStart = ProcessorMs();
    const auto drawStart = Clock::now();
    // One bitmap for all pages, white again before each.
    TQVBitmapCanvas bitmap(width, height);
    for (int p = 0; p < pages; ++p) {
        if (p > 0) {
            bitmap.SetBrush(clWhite);
            bitmap.FillRect(0, 0, width, height);
        }
        DrawPage(view, p, bitmap, bitmap, options.Zoom, options.Zoom, 0, 0, 0);
        if (options.Write) {
            char name[32];
            std::snprintf(name, sizeof name, "page-%03d.png", p + 1);
            const std::string file = (std::filesystem::path(options.OutDir) / name).string();
            if (!bitmap.SaveToPng(file)) {
                std::fprintf(stderr, "Cannot write %s\n", file.c_str());
                return 1;
            }
        }
    }
    if (!options.Pdf.empty() && pages > 0) {
        // Printed pages: the PDF's resolution, sizes as on paper.
        const int ppi = 300;
        TQVPdfCanvas pdf(options.Pdf, page.TenthsMM(PageDim::Width) / 254 * 72,
                         page.TenthsMM(PageDim::Height) / 254 * 72, ppi);
        view.Style = TQVWindowStyle::wsPrint;
        for (int p = 0; p < pages; ++p) {
            if (p > 0) pdf.NewPage();
            DrawPage(view, p, pdf, pdf, ppi * 100 / 96, ppi * 100 / 96, 0, 0, 0);
        }
        pdf.End();
    }
    const double drawMs = Ms(drawStart);

    processorMs += ProcessorMs() - drawProcessorStart;
    std::printf("%d pages; load %.1f ms, layout %.1f ms, draw %.1f ms; total %.1f ms, processor %.1f ms\n",
                pages, loadMs, layoutMs, drawMs, loadMs + layoutMs + drawMs, processorMs);
    return 0;
}
