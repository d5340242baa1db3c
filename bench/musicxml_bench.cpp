// Reading a MusicXML file of 4 parts by 742 measures: about 13,000 notes with
// chords, beams, ties, dynamics and lyrics. The import alone is timed without
// a layout engine, so that the score is not laid out; a second run reads it
// as the program does, laid out at its end.
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "platform/base/streams.h"
#include "platform/graphics/fonts.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <string>

using namespace qv;

namespace {

constexpr int Measures = 742;

std::string Pitch(const char* step, int octave) {
    return std::string("<pitch><step>") + step + "</step><octave>" + std::to_string(octave) + "</octave></pitch>";
}

std::string Note(const std::string& pitch, int duration, const char* type, const std::string& more = "",
                 const std::string& before = "") {
    return "<note>" + before + pitch + "<duration>" + std::to_string(duration) + "</duration><voice>1</voice><type>" +
           type + "</type>" + more + "</note>\n";
}

// The melody: a measure of beamed eighths with lyrics, then one of quarters
// tied over the bar line; a dynamic every fourth measure.
std::string Melody(int m) {
    static const char* Steps[] = {"C", "D", "E", "F", "G", "A", "B"};
    std::string xml;
    if (m % 4 == 0) xml += "<direction placement=\"below\"><direction-type><dynamics><mf/></dynamics></direction-type></direction>\n";
    if (m % 2 == 0) {
        for (int i = 0; i < 8; ++i) {
            const char* beam = i % 4 == 0 ? "begin" : i % 4 == 3 ? "end" : "continue";
            xml += Note(Pitch(Steps[(m + i) % 7], 5), 1, "eighth",
                        "<beam number=\"1\">" + std::string(beam) + "</beam><lyric number=\"1\"><syllabic>single"
                        "</syllabic><text>la</text></lyric>");
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            const std::string tie = i == 3 ? "<tie type=\"start\"/><notations><tied type=\"start\"/></notations>" : "";
            xml += Note(Pitch(Steps[(m + i) % 7], 5), 2, "quarter", tie);
        }
    }
    return xml;
}

// Three-note chords in halves.
std::string Chords(int m) {
    std::string xml;
    for (int h = 0; h < 2; ++h) {
        xml += Note(Pitch("C", 4), 4, "half");
        xml += Note(Pitch("E", 4), 4, "half", "", "<chord/>");
        xml += Note(Pitch("G", 4), 4, "half", "", "<chord/>");
    }
    if (m % 8 == 7) xml += "<direction><direction-type><wedge type=\"crescendo\"/></direction-type></direction>\n";
    return xml;
}

std::string Inner() {
    std::string xml;
    for (int i = 0; i < 4; ++i) xml += Note(Pitch(i % 2 ? "A" : "F", 4), 2, "quarter", i == 0 ? "<stem>up</stem>" : "");
    return xml;
}

std::string Bass(int m) {
    std::string xml = Note(Pitch("C", 3), 4, "half") + Note(Pitch("G", 2), 4, "half");
    if (m % 4 == 0) xml += "<direction><direction-type><dynamics><p/></dynamics></direction-type></direction>\n";
    return xml;
}

std::string GenerateScore() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">\n"
                      "<work><work-title>Benchmark</work-title></work>\n<part-list>\n";
    const char* names[] = {"Melody", "Chords", "Inner", "Bass"};
    for (int p = 0; p < 4; ++p)
        xml += "<score-part id=\"P" + std::to_string(p + 1) + "\"><part-name>" + names[p] + "</part-name></score-part>\n";
    xml += "</part-list>\n";
    for (int p = 0; p < 4; ++p) {
        xml += "<part id=\"P" + std::to_string(p + 1) + "\">\n";
        for (int m = 0; m < Measures; ++m) {
            xml += "<measure number=\"" + std::to_string(m + 1) + "\">\n";
            if (m == 0)
                xml += "<attributes><divisions>2</divisions><key><fifths>0</fifths></key><time><beats>4</beats>"
                       "<beat-type>4</beat-type></time><clef><sign>" + std::string(p == 3 ? "F" : "G") + "</sign>"
                       "<line>" + std::string(p == 3 ? "4" : "2") + "</line></clef></attributes>\n";
            switch (p) {
            case 0: xml += Melody(m); break;
            case 1: xml += Chords(m); break;
            case 2: xml += Inner(); break;
            default: xml += Bass(m); break;
            }
            xml += "</measure>\n";
        }
        xml += "</part>\n";
    }
    return xml + "</score-partwise>\n";
}

void Import(benchmark::State& state) {
    const std::string xml = GenerateScore();
    const std::vector<uint8_t> bytes(xml.begin(), xml.end());
    state.counters["bytes"] = static_cast<double>(bytes.size());
    for (auto _ : state) {
        TQVScore score;
        TQVMemoryStream stream(bytes);
        score.BeginUpdate();
        score.LoadFromMusicXML(stream);
        score.EndUpdate();
        int notes = 0;
        const TQVPiece* piece = score.GetPiece(0);
        for (int p = 0; p < piece->GetPartCount(); ++p)
            for (int m = 0; m < piece->GetPart(p)->GetMeasureCount(); ++m)
                for (const TQVItem* item : piece->GetPart(p)->GetMeasure(m)->Items()) notes += item->ItemType() == 20;
        state.counters["notes"] = notes;
    }
}

void BM_ImportMusicXML(benchmark::State& state) {
    SetLayoutDriverFactory({});
    Import(state);
}

void BM_ImportMusicXMLAndLayOut(benchmark::State& state) {
    InstallLayoutEngine();
    Import(state);
    SetLayoutDriverFactory({});
}

} // namespace

BENCHMARK(BM_ImportMusicXML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportMusicXMLAndLayOut)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Titles and the layout measure texts without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    RegisterMusicFonts(QV_PROGRAM_DIR);
    InstallInterchange();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
