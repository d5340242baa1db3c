// The chord library: a start that reads "Chords.ini" and 500 chord files
// (the palette's buttons come on top of this), a change of a library of 500
// (one list-file rewrite), and the chord tones and names of palette chords.
#include "editing/chordnaming.h"
#include "editor/chords/chordlibrary.h"
#include "editor/chords/chordtones.h"
#include "editor/chords/forms/allchordspopup.h"
#include "model/item.h"
#include "model/mark.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

using namespace qv;

namespace {

constexpr int LibrarySize = 500;

// A folder with 500 chord files of four notes each and their list file.
struct TLibraryFolder {
    QTemporaryDir Dir;
    TQVChordFolders Folders;

    TLibraryFolder() {
        const std::string root = Dir.path().toStdString();
        Folders = {root + "/Templates", root + "/program", root + "/Chords.ini"};
        TQVChordLibrary library(Folders);
        for (int i = 0; i < LibrarySize; ++i) {
            auto d = std::make_unique<TQVChordDescription>();
            ChordToTokens(std::vector<uint8_t>{3, 0, 0x00, 0x20, static_cast<uint8_t>(0x10 + i % 6)}, d->Tokens);
            d->Tokens.erase(d->Tokens.begin());
            d->Description = "Chord number " + std::to_string(i);
            d->Group = "Group " + std::to_string(i % 12);
            d->FileName = "chord" + std::to_string(i);
            for (uint8_t pitch : {0x50, 0x52, 0x54, 0x56}) {
                auto note = std::make_unique<TQVNote>(nullptr);
                note->Data().SetU8(NoteRec::Pitch, pitch);
                if (pitch == 0x52) static_cast<TQVMark*>(CreateItem(itAccidental, note.get()))->SetValue(0);
                d->AddNote(std::move(note));
            }
            d->SaveByName(Folders);
            library.Entries().push_back(std::move(d));
        }
        library.WriteChordLibraryIni();
    }
};

TLibraryFolder& Folder() {
    static TLibraryFolder folder;
    return folder;
}

void BM_LibraryStartWith500Chords(benchmark::State& state) {
    TLibraryFolder& folder = Folder();
    for (auto _ : state) {
        TQVChordLibrary library(folder.Folders);
        const std::vector<std::string> problems = library.Load();
        if (library.Count() != LibrarySize || !problems.empty()) state.SkipWithError("library not read whole");
        benchmark::DoNotOptimize(library.Count());
    }
}
BENCHMARK(BM_LibraryStartWith500Chords)->Unit(benchmark::kMillisecond);

// Adding a chord to a library of 500 and removing it again: two rewrites of
// the list file and one chord file.
void BM_AddAndRemoveInALibraryOf500(benchmark::State& state) {
    TLibraryFolder& folder = Folder();
    TQVChordLibrary library(folder.Folders);
    library.Load();
    for (auto _ : state) {
        auto d = std::make_unique<TQVChordDescription>();
        d->FileName = "added";
        d->SaveByName(folder.Folders);
        library.AddLibraryChord(std::move(d));
        library.RemoveLibraryChord("added");
    }
}
BENCHMARK(BM_AddAndRemoveInALibraryOf500)->Unit(benchmark::kMillisecond);

// The tones of a chord string and the name of those tones, as following
// the cursor in notes mode does.
void BM_TonesAndNameOfAChord(benchmark::State& state) {
    const std::vector<uint8_t> bytes = {6, 1, 0x26, 0x20, 0x13, 0x70, 0x96, 0xE6, 0x04};
    std::array<TQVChordTone, ChordToneCount> tones{};
    for (auto _ : state) {
        const int count = ChordToTones(bytes, tones);
        benchmark::DoNotOptimize(NameChordNotes(std::span(tones).first(static_cast<size_t>(count))));
    }
}
BENCHMARK(BM_TonesAndNameOfAChord);

// The widgets need an application; one is made offscreen when the program
// has none yet.
void EnsureWidgetApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_chords";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The all-chords popup of a library of 500 (12 groups): made, its buttons
// and labels built, shown and painted.
void BM_AllChordsPopupOf500Shown(benchmark::State& state) {
    EnsureWidgetApplication();
    TQVChordLibrary library(Folder().Folders);
    library.Load();
    for (auto _ : state) {
        auto* popup = new TFAllChords(library, nullptr, nullptr);
        popup->show();
        QCoreApplication::processEvents();
        if (popup->ChordButtons().size() != LibrarySize) state.SkipWithError("not one button per chord");
        delete popup;
    }
}
BENCHMARK(BM_AllChordsPopupOf500Shown)->Unit(benchmark::kMillisecond);

} // namespace
