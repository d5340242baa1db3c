// The viewer's start: from nothing to the window showing the bench score
// first (the book names the bench score as its first element), and the
// viewer's own share of it (the form without loading the score).
#include "bench/benchscore.h"
#include "editing/editing.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "model/score.h"
#include "platform/graphics/fonts.h"
#include "viewer/viewermodule.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The program folder of the bench: the book and the bench score.
struct TBenchBook {
    QTemporaryDir folder;
    std::string Folder() const { return folder.path().toStdString() + "/"; }
    explicit TBenchBook(bool withScore) {
        if (withScore) {
            qv::TQVScore score;
            qvbench::BuildScore(score);
            score.SaveToFile(Folder() + "bench.sfd");
        }
        QFile book(folder.filePath("book.xml"));
        book.open(QIODevice::WriteOnly);
        book.write("<xml>\r\n<caption>Bench</caption>\r\n"
                   "\t<element name=\"Bench score\" kind=Quavertone>\r\n\t\tbench.sfd\r\n\t</element>\r\n</xml>\r\n");
    }
};

qv::TQVViewerStart Start(const TBenchBook& book) {
    qv::TQVViewerStart start;
    start.ProgramFolder = book.Folder();
    start.SettingsFile = book.Folder() + "QuavertonePagora.ini";
    start.LanguageBase = std::string(QV_PROGRAM_DIR) + "/QuavertonePagora";
    start.WebPane = false;
    start.Message = [](const std::string&, const std::string&) {};
    return start;
}

void BM_ViewerStartToBenchScore(benchmark::State& state) {
    TBenchBook book(true);
    for (auto _ : state) {
        qv::TFViewerModule form(Start(book));
        form.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.VisiblePane());
    }
}
BENCHMARK(BM_ViewerStartToBenchScore)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ViewerOwnShare(benchmark::State& state) {
    TBenchBook book(false);
    for (auto _ : state) {
        qv::TFViewerModule form(Start(book));
        form.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.VisiblePane());
    }
}
BENCHMARK(BM_ViewerOwnShare)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    qv::RegisterMusicFonts(QV_PROGRAM_DIR);
    qv::InstallLayoutEngine();
    qv::InstallEditing();
    qv::InstallInterchange();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
