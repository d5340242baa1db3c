// The interface language at start: the English language file the build
// wrote is read and the records of 20 forms are applied.
//
// - BM_LoadAndApply20Forms: TECLanguage::ApplyLanguage("ENU"), which reads
//   the file and applies every registered form, with 20 forms registered.
//   The forms are made from the records of the English source that name
//   controls (the playback dialogs), in turn, each with a control of the
//   right kind for every path of its record.
// - BM_NumberedText: one numbered text looked up, as the program's messages
//   ask for them.
#include "controls/language/language.h"
#include "controls/language/languagesource.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>

using namespace qv;

namespace {

constexpr int FormCount = 20;

// A control that takes what `path` names: a list for Items, a grid for a
// column, a button for a caption or hint.
void AddControl(QWidget& form, const TECSourceEntry& entry) {
    const size_t dot = entry.Path.find('.');
    if (dot == std::string::npos) return; // a property of the form itself
    const QString name = QString::fromStdString(entry.Path.substr(0, dot));
    if (form.findChild<QObject*>(name)) return;
    const std::string property = entry.Path.substr(dot + 1);
    QObject* control = nullptr;
    if (property == "Items")
        control = new QComboBox(&form);
    else if (property.rfind("Columns[", 0) == 0)
        control = new QTableWidget(0, 4, &form);
    else if (property == "Text")
        control = new QLineEdit(&form);
    else if (name.startsWith('A'))
        control = new QAction(&form);
    else
        control = new QPushButton(&form);
    control->setObjectName(name);
}

struct TForms {
    std::unique_ptr<TECLanguage> Language;
    std::vector<std::unique_ptr<QWidget>> Forms;

    TForms() {
        std::ifstream in(QV_SOURCE_DIR "/assets/languages/ENU.txt", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const TECLanguageSource source = ParseLanguageSource(text, "ENU.txt");
        std::vector<const TECSourceRecord*> records;
        for (const TECSourceRecord& record : source.Records)
            if (!record.Entries.empty()) records.push_back(&record);
        Language = std::make_unique<TECLanguage>(nullptr, QV_PROGRAM_DIR "/Quavertone7");
        for (int i = 0; i < FormCount && !records.empty(); ++i) {
            const TECSourceRecord& record = *records[static_cast<size_t>(i) % records.size()];
            auto form = std::make_unique<QWidget>();
            for (const TECSourceEntry& entry : record.Entries)
                AddControl(*form, entry);
            CreateFormLanguage(form.get(), record.Key.c_str());
            Forms.push_back(std::move(form));
        }
    }
};

TForms& Shared() {
    static TForms forms;
    return forms;
}

void BM_LoadAndApply20Forms(benchmark::State& state) {
    TForms& forms = Shared();
    for (auto _ : state)
        forms.Language->ApplyLanguage("ENU");
    if (!forms.Language->DataLoaded()) state.SkipWithError("Quavertone7.ENU.lrf was not found");
    state.counters["forms"] = static_cast<double>(forms.Forms.size());
}

void BM_NumberedText(benchmark::State& state) {
    TForms& forms = Shared();
    forms.Language->ApplyLanguage("ENU");
    for (auto _ : state)
        benchmark::DoNotOptimize(LanguageString("FFileEditor", 175));
}

} // namespace

BENCHMARK(BM_LoadAndApply20Forms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumberedText)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Measuring needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
