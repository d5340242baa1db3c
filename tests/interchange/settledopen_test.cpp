// A file opened as the program opens a document (the file and the program's
// drum map in one update batch, with a window on the score) is laid out
// once, and that layout is settled: one more layout changes nothing that
// plays. Checked on every file of the MusicXML suite and on the shared MIDI
// and Guitar Pro files, through the MIDI file the score writes.
#include "musicxmltest.h"

#include "layout/layoutengine.h"
#include "model/drummapfile.h"
#include "model/measureitems.h"
#include "model/scoreview.h"

#include <filesystem>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// The layout engine, counting its runs.
class TCountingLayoutEngine final : public TQVLayoutEngine {
public:
    using TQVLayoutEngine::TQVLayoutEngine;
    void RunLayout(int firstPage, int firstColumn, int lastColumn) override {
        ++Runs;
        TQVLayoutEngine::RunLayout(firstPage, firstColumn, lastColumn);
    }
    int Runs = 0;
};

struct TOpenedFile {
    std::unique_ptr<TQVScore> Score;
    TQVScoreView View;
    TCountingLayoutEngine* Engine = nullptr;

    explicit TOpenedFile(const std::filesystem::path& file) {
        InstallReaders(); // before the factory: the readers install the program's engine once
        SetLayoutDriverFactory([](TQVScore& score) { return std::make_unique<TCountingLayoutEngine>(score); });
        Score = NewScore();
        InstallLayoutEngine(); // the next scores get the program's engine again
        Engine = dynamic_cast<TCountingLayoutEngine*>(Score->LayoutDriver());
        View.SetScore(Score.get());
        View.Style = TQVWindowStyle::wsExport;
        SetDrumMapFolders("", QV_PROGRAM_DIR);
        Score->BeginUpdate();
        try {
            Score->LoadFromFile(file.string());
            ApplyProgramDrumMap(*Score);
        } catch (...) {
            Score->EndUpdate();
            throw;
        }
        Score->EndUpdate();
    }
    ~TOpenedFile() { View.SetScore(nullptr); }

    std::vector<uint8_t> Midi() {
        TQVMemoryStream stream;
        Score->ExportMIDI(stream);
        return stream.Data();
    }
};

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder, const std::vector<std::string>& extensions) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        for (const std::string& extension : extensions)
            if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Each file opened; one more layout gives the same MIDI file.
void ExpectSettled(const std::vector<std::filesystem::path>& files) {
    int opened = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::unique_ptr<TOpenedFile> score;
        try {
            score = std::make_unique<TOpenedFile>(file);
        } catch (const std::exception&) {
            continue; // a file the readers refuse: their own tests say why
        }
        ++opened;
        const std::vector<uint8_t> atOpen = score->Midi();
        score->Score->LayoutDriver()->RunLayout(0, -1, -1);
        EXPECT_EQ(score->Midi(), atOpen);
    }
    EXPECT_GT(opened, 0);
}

TEST(SettledOpen, MusicXMLSuiteFiles) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    ExpectSettled(SuiteFiles());
}

TEST(SettledOpen, SharedMidiAndGuitarProFiles) {
    std::vector<std::filesystem::path> files = FilesIn(std::filesystem::path(QV_MIDI_SUITE_DIR) / "midi", {".mid"});
    const auto tabs = FilesIn(QV_GUITARPRO_SUITE_DIR, {".gp3", ".gp4"});
    files.insert(files.end(), tabs.begin(), tabs.end());
    if (files.empty()) GTEST_SKIP() << "the shared MIDI and Guitar Pro files are not beside the source tree";
    ExpectSettled(files);
}

// A staccato note plays short after opening, and still after another layout:
// the swing pass that follows the ornaments leaves a length it did not write.
TEST(SettledOpen, StaccatoNotesPlayShortAfterOpeningAndAfterAnEdit) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    TOpenedFile score(SuiteFolder() / "42b-MultiVoice-MidMeasureClefChange.xml");
    // The file's first note: an eighth with a staccato dot.
    TQVItem* first = nullptr;
    for (TQVItem* item : score.Score->GetPiece(0)->GetPart(0)->GetMeasure(0)->Items())
        if (item->ItemType() == itNote) {
            first = item;
            break;
        }
    ASSERT_NE(first, nullptr);
    const int length = MeasureItem::LengthOf(first);
    EXPECT_EQ(first->Data().U16(NoteRec::PlayLength), length / 2);
    score.Score->LayoutDriver()->RunLayout(0, -1, -1);
    EXPECT_EQ(first->Data().U16(NoteRec::PlayLength), length / 2);
}

// A document without ornaments is laid out once as it opens.
TEST(SettledOpen, AScoreWithoutOrnamentsIsLaidOutOnce) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    TOpenedFile score(SuiteFolder() / "01a-Pitches-Pitches.xml");
    ASSERT_NE(score.Engine, nullptr);
    EXPECT_EQ(score.Engine->Runs, 1);
}

} // namespace
