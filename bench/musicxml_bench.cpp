// Reading a MusicXML file of 4 parts by 742 measures: about 13,000 notes with
// chords, beams, ties, dynamics and lyrics, laid out in the file as the
// common exporters write it (indented, with positions on notes and stems),
// about 4.7 MB.
//
// BM_OpenMusicXML is the figure a user sees: each run is a new process that
// opens the file once, so nothing is warm from an earlier run (the heap, the
// pages it touched, the caches). The other runs repeat the import in one
// process: the import alone without a layout engine, and as the program
// reads it, laid out at its end. BM_ImportLongMeasure reads one measure of
// many notes (past the item limit of a measure, the import ends with its
// error). BM_ImportManyParts reads a score of thousands of one-measure
// parts; BM_LayOutManyParts lays that score out again as just read (every
// column record made anew) and paginates it. BM_ExportMusicXML writes the
// imported and laid-out score as MusicXML into memory. BM_ImportLongText
// reads a score whose part name, words or lyric is megabytes long.
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "platform/graphics/fonts.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace qv;

namespace {

constexpr int Measures = 742;

std::string Pitch(const char* step, int octave) {
    return std::string("        <pitch>\n          <step>") + step + "</step>\n          <octave>" +
           std::to_string(octave) + "</octave>\n          </pitch>\n";
}

// A note as exporters write it: its position, and the stem's.
std::string Note(const std::string& pitch, int duration, const char* type, int x,
                 const std::string& more = "", const std::string& before = "") {
    return "      <note default-x=\"" + std::to_string(x) + "\" default-y=\"-" + std::to_string(10 + x % 30) +
           "\">\n" + before + pitch + "        <duration>" + std::to_string(duration) +
           "</duration>\n        <voice>1</voice>\n        <type>" + type +
           "</type>\n        <stem default-y=\"" + std::to_string(x % 40) + "\">up</stem>\n" + more +
           "        </note>\n";
}

// The melody: a measure of beamed eighths with lyrics, then one of quarters
// tied over the bar line; a dynamic every fourth measure.
std::string Melody(int m) {
    static const char* Steps[] = {"C", "D", "E", "F", "G", "A", "B"};
    std::string xml;
    if (m % 4 == 0)
        xml += "      <direction placement=\"below\">\n        <direction-type>\n          <dynamics "
               "default-x=\"6\" "
               "default-y=\"-80\">\n            <mf/>\n            </dynamics>\n          </direction-type>\n"
               "        </direction>\n";
    if (m % 2 == 0) {
        for (int i = 0; i < 8; ++i) {
            const char* beam = i % 4 == 0 ? "begin" : i % 4 == 3 ? "end" : "continue";
            xml += Note(
                Pitch(Steps[(m + i) % 7], 5), 1, "eighth", 12 + 24 * i,
                "        <beam number=\"1\">" + std::string(beam) +
                    "</beam>\n        <lyric number=\"1\" default-x=\"6\" default-y=\"-55\" "
                    "relative-x=\"0\">\n"
                    "          <syllabic>single</syllabic>\n          <text>la</text>\n          </lyric>\n");
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            const std::string tie =
                i == 3 ? "        <tie type=\"start\"/>\n        <notations>\n          <tied "
                         "type=\"start\"/>\n          </notations>\n"
                       : "";
            xml += Note(Pitch(Steps[(m + i) % 7], 5), 2, "quarter", 12 + 48 * i, tie);
        }
    }
    return xml;
}

// Three-note chords in halves.
std::string Chords(int m) {
    std::string xml;
    for (int h = 0; h < 2; ++h) {
        xml += Note(Pitch("C", 4), 4, "half", 12 + 96 * h);
        xml += Note(Pitch("E", 4), 4, "half", 12 + 96 * h, "", "        <chord/>\n");
        xml += Note(Pitch("G", 4), 4, "half", 12 + 96 * h, "", "        <chord/>\n");
    }
    if (m % 8 == 7)
        xml += "      <direction placement=\"below\">\n        <direction-type>\n          <wedge "
               "type=\"crescendo\" "
               "number=\"1\" default-y=\"-75\"/>\n          </direction-type>\n        </direction>\n";
    return xml;
}

std::string Inner() {
    std::string xml;
    for (int i = 0; i < 4; ++i)
        xml += Note(Pitch(i % 2 ? "A" : "F", 4), 2, "quarter", 12 + 48 * i);
    return xml;
}

std::string Bass(int m) {
    std::string xml = Note(Pitch("C", 3), 4, "half", 12) + Note(Pitch("G", 2), 4, "half", 108);
    if (m % 4 == 0)
        xml += "      <direction placement=\"below\">\n        <direction-type>\n          <dynamics "
               "default-x=\"6\" "
               "default-y=\"-80\">\n            <p/>\n            </dynamics>\n          </direction-type>\n"
               "        </direction>\n";
    return xml;
}

std::string GenerateScore() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">\n"
                      "  <work>\n    <work-title>Benchmark</work-title>\n    </work>\n  <part-list>\n";
    const char* names[] = {"Melody", "Chords", "Inner", "Bass"};
    for (int p = 0; p < 4; ++p)
        xml += "    <score-part id=\"P" + std::to_string(p + 1) + "\">\n      <part-name>" + names[p] +
               "</part-name>\n      </score-part>\n";
    xml += "    </part-list>\n";
    for (int p = 0; p < 4; ++p) {
        xml += "  <part id=\"P" + std::to_string(p + 1) + "\">\n";
        for (int m = 0; m < Measures; ++m) {
            xml += "    <measure number=\"" + std::to_string(m + 1) + "\" width=\"" +
                   std::to_string(200 + m % 50) + "\">\n";
            if (m % 4 == 0 && m > 0)
                xml +=
                    "      <print new-system=\"yes\">\n        <system-layout>\n          <system-distance>"
                    "120</system-distance>\n          </system-layout>\n        </print>\n";
            if (m == 0)
                xml +=
                    "      <attributes>\n        <divisions>2</divisions>\n        <key>\n          <fifths>0"
                    "</fifths>\n          </key>\n        <time>\n          <beats>4</beats>\n          "
                    "<beat-type>4</beat-type>\n          </time>\n        <clef>\n          <sign>" +
                    std::string(p == 3 ? "F" : "G") + "</sign>\n          <line>" +
                    std::string(p == 3 ? "4" : "2") + "</line>\n          </clef>\n        </attributes>\n";
            switch (p) {
            case 0: xml += Melody(m); break;
            case 1: xml += Chords(m); break;
            case 2: xml += Inner(); break;
            default: xml += Bass(m); break;
            }
            xml += "      </measure>\n";
        }
        xml += "    </part>\n";
    }
    return xml + "  </score-partwise>\n";
}

// One measure of Notes notes of one tick each.
std::string LongMeasure(int notes) {
    std::string xml =
        "<?xml version=\"1.0\"?>\n<score-partwise><part-list><score-part id=\"P1\"><part-name>P"
        "</part-name></score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes>"
        "<divisions>128</divisions></attributes>\n";
    xml.reserve(xml.size() + static_cast<size_t>(notes) * 90);
    for (int i = 0; i < notes; ++i)
        xml += "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration></note>\n";
    return xml + "</measure></part></score-partwise>\n";
}

// Parts parts of one measure with one note each: the part list, then the
// parts, each found by its id.
std::string ManyParts(int parts) {
    std::string xml = "<?xml version=\"1.0\"?>\n<score-partwise><part-list>\n";
    for (int p = 1; p <= parts; ++p)
        xml += "<score-part id=\"P" + std::to_string(p) + "\"><part-name>Part " + std::to_string(p) +
               "</part-name></score-part>\n";
    xml += "</part-list>\n";
    for (int p = 1; p <= parts; ++p)
        xml += "<part id=\"P" + std::to_string(p) +
               "\"><measure number=\"1\"><attributes><divisions>1</divisions></attributes><note><pitch><step>C"
               "</step><octave>4</octave></pitch><duration>4</duration><type>whole</type></note></measure></part>\n";
    return xml + "</score-partwise>\n";
}

int CountNotes(const TQVScore& score) {
    int notes = 0;
    const TQVPiece* piece = score.GetPiece(0);
    for (int p = 0; piece && p < piece->GetPartCount(); ++p)
        for (int m = 0; m < piece->GetPart(p)->GetMeasureCount(); ++m)
            for (const TQVItem* item : piece->GetPart(p)->GetMeasure(m)->Items())
                notes += item->ItemType() == 20;
    return notes;
}

bool ScoreFileMade = false;

std::filesystem::path ScoreFile() {
    static const std::filesystem::path path = [] {
        ScoreFileMade = true;
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("qv-bench-" + std::to_string(getpid()) + ".xml");
        const std::string xml = GenerateScore();
        TQVMemoryStream(std::vector<uint8_t>(xml.begin(), xml.end())).SaveToFile(file.string());
        return file;
    }();
    return path;
}

std::string ProgramPath;

// The page faults and the processor time (user and system) of the process.
struct TUsage {
    long Faults = 0;
    double Seconds = 0;
};

TUsage Usage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {usage.ru_minflt + usage.ru_majflt, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// The child: opens the file once as the program does and prints the time
// taken, the notes read, the page faults and the processor time of the
// opening (which a busy machine does not stretch).
int OpenOnce(const std::string& file, bool layout) {
    if (layout)
        InstallLayoutEngine();
    else
        SetLayoutDriverFactory({});
    TQVScore score;
    const TUsage before = Usage();
    const auto start = std::chrono::steady_clock::now();
    score.LoadFromFile(file);
    const auto end = std::chrono::steady_clock::now();
    const TUsage after = Usage();
    std::printf("%.6f %d %ld %.6f\n", std::chrono::duration<double>(end - start).count(), CountNotes(score),
                after.Faults - before.Faults, after.Seconds - before.Seconds);
    return 0;
}

void OpenInNewProcess(benchmark::State& state, bool layout) {
    const std::string command =
        "'" + ProgramPath + "' --open-once '" + ScoreFile().string() + "'" + (layout ? " --layout" : "");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(ScoreFile()));
    double processorTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        double seconds = 0;
        int notes = 0;
        long faults = 0;
        double processor = 0;
        const bool read =
            child && std::fscanf(child, "%lf %d %ld %lf", &seconds, &notes, &faults, &processor) == 4;
        if (child) pclose(child);
        if (!read) {
            state.SkipWithError("the child process gave no time");
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["notes"] = notes;
        state.counters["faults"] = static_cast<double>(faults);
        processorTotal += processor;
        ++runs;
    }
    // The mean processor time of a run, beside the mean time the runs took.
    if (runs > 0) state.counters["cpu_ms"] = processorTotal * 1000 / runs;
}

void BM_OpenMusicXML(benchmark::State& state) {
    OpenInNewProcess(state, false);
}

void BM_OpenMusicXMLAndLayOut(benchmark::State& state) {
    OpenInNewProcess(state, true);
}

void Import(benchmark::State& state, const std::string& xml) {
    const std::vector<uint8_t> bytes(xml.begin(), xml.end());
    state.counters["bytes"] = static_cast<double>(bytes.size());
    for (auto _ : state) {
        TQVScore score;
        TQVMemoryStream stream(bytes);
        score.BeginUpdate();
        score.LoadFromMusicXML(stream);
        score.EndUpdate();
        state.counters["notes"] = CountNotes(score);
    }
}

void BM_ImportMusicXML(benchmark::State& state) {
    SetLayoutDriverFactory({});
    Import(state, GenerateScore());
}

void BM_ImportMusicXMLAndLayOut(benchmark::State& state) {
    InstallLayoutEngine();
    Import(state, GenerateScore());
    SetLayoutDriverFactory({});
}

void BM_ImportLongMeasure(benchmark::State& state) {
    SetLayoutDriverFactory({});
    const std::string xml = LongMeasure(static_cast<int>(state.range(0)));
    const std::vector<uint8_t> bytes(xml.begin(), xml.end());
    for (auto _ : state) {
        TQVScore score;
        TQVMemoryStream stream(bytes);
        score.BeginUpdate();
        try {
            score.LoadFromMusicXML(stream);
            state.counters["refused"] = 0;
        } catch (const EQVError&) {
            state.counters["refused"] = 1;
        }
        score.EndUpdate();
    }
}

void BM_ImportManyParts(benchmark::State& state) {
    SetLayoutDriverFactory({});
    Import(state, ManyParts(static_cast<int>(state.range(0))));
}

void BM_LayOutManyParts(benchmark::State& state) {
    InstallLayoutEngine();
    const std::string xml = ManyParts(static_cast<int>(state.range(0)));
    TQVScore score;
    TQVMemoryStream stream(std::vector<uint8_t>(xml.begin(), xml.end()));
    score.BeginUpdate();
    score.LoadFromMusicXML(stream);
    score.EndUpdate();
    TQVPiece* piece = score.GetPiece(0);
    for (auto _ : state) {
        state.PauseTiming();
        piece->ColumnLayouts().clear();
        piece->FCalcColumnCount = 0;
        state.ResumeTiming();
        score.Relayout(0, -1, -1);
    }
    state.counters["parts"] = piece->GetPartCount();
    state.counters["columns"] = piece->FCalcColumnCount;
    SetLayoutDriverFactory({});
}

// A one-part score whose part name (Kind 0), words (1) or lyric syllable (2)
// is a text of the given megabytes.
std::string LongText(int kind, int megabytes) {
    const std::string text(static_cast<size_t>(megabytes) << 20, 'a');
    const std::string name = kind == 0 ? text : "Voice";
    const std::string words =
        kind == 1 ? "<direction><direction-type><words>" + text + "</words></direction-type></direction>" : "";
    const std::string lyric = kind == 2 ? "<lyric><syllabic>single</syllabic><text>" + text + "</text></lyric>" : "";
    return "<?xml version=\"1.0\"?><score-partwise version=\"3.1\"><part-list><score-part id=\"P1\"><part-name>" +
           name + "</part-name></score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes>"
           "<divisions>1</divisions></attributes>" + words + "<note><pitch><step>C</step><octave>5</octave></pitch>"
           "<duration>4</duration><type>whole</type>" + lyric + "</note></measure></part></score-partwise>";
}

// Reading and laying out a score with one very long text: the text is cut
// to what the score can show, so the time and memory do not grow with it.
// The peak memory of the process is in "max_rss_mb".
void BM_ImportLongText(benchmark::State& state) {
    InstallLayoutEngine();
    const std::string xml = LongText(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::vector<uint8_t> bytes(xml.begin(), xml.end());
    state.counters["bytes"] = static_cast<double>(bytes.size());
    for (auto _ : state) {
        TQVScore score;
        TQVMemoryStream stream(bytes);
        score.BeginUpdate();
        score.LoadFromMusicXML(stream);
        score.EndUpdate();
        state.counters["problems"] = static_cast<double>(score.ReadProblems.size());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
    SetLayoutDriverFactory({});
}

void BM_ExportMusicXML(benchmark::State& state) {
    InstallLayoutEngine();
    const std::string xml = GenerateScore();
    TQVScore score;
    TQVMemoryStream in(std::vector<uint8_t>(xml.begin(), xml.end()));
    score.BeginUpdate();
    score.LoadFromMusicXML(in);
    score.EndUpdate();
    for (auto _ : state) {
        TQVMemoryStream out;
        score.SaveToMusicXML(out);
        state.counters["bytes"] = static_cast<double>(out.Data().size());
    }
    SetLayoutDriverFactory({});
}

} // namespace

// The generated score, for the other benchmarks of this program.
std::string GenerateBenchmarkScore() { return GenerateScore(); }

// The runs in new processes come first, before this process read anything.
BENCHMARK(BM_OpenMusicXML)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenMusicXMLAndLayOut)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportMusicXML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportMusicXMLAndLayOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportLongMeasure)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportManyParts)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayOutManyParts)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportMusicXML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportLongText)
    ->ArgNames({"kind", "mb"})
    ->ArgsProduct({{0, 1, 2}, {1, 20}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) {
    // Titles and the layout measure texts without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    RegisterMusicFonts(QV_PROGRAM_DIR);
    InstallInterchange();
    if (argc >= 3 && std::strcmp(argv[1], "--open-once") == 0)
        return OpenOnce(argv[2], argc >= 4 && std::strcmp(argv[3], "--layout") == 0);
    // The file itself, to look at or to profile the opening with.
    if (argc >= 3 && std::strcmp(argv[1], "--write-score") == 0) {
        const std::string xml = GenerateScore();
        TQVMemoryStream(std::vector<uint8_t>(xml.begin(), xml.end())).SaveToFile(argv[2]);
        return 0;
    }
    ProgramPath = std::filesystem::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (ScoreFileMade) {
        std::error_code error;
        std::filesystem::remove(ScoreFile(), error);
    }
    return 0;
}
