// The pages of a score do not depend on what was laid out before: every
// file of the MusicXML suite and the shared MIDI and Guitar Pro files,
// opened as the program opens a document, keeps its systems on its pages
// when it is laid out again, after a title or a music character is
// inserted and taken back, and when it is saved as a score file and opened
// again.
#include "musicxmltest.h"

#include "layout/layoutrecords.h"
#include "model/drummapfile.h"
#include "model/scoreview.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"
#include "tests/support/tempdir.h"

#include <filesystem>
#include <sstream>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

struct TSteadyPagesScore {
    std::unique_ptr<TQVScore> Score = NewScore();
    TQVScoreView View;

    explicit TSteadyPagesScore(const std::filesystem::path& file) {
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
    ~TSteadyPagesScore() { View.SetScore(nullptr); }

    int Pages() const { return LaidOutPageCount(*Score); }

    // What a reader sees of the pages: each page's systems as their first
    // column, column count, vertical extent and the columns' places across
    // the system, then everything drawn on the page.
    std::vector<std::string> Drawn() {
        std::vector<std::string> lines;
        for (int p = 0; p < Pages(); ++p) {
            const TQVCalcPage* page = LaidOutPage(*Score, p);
            std::ostringstream out;
            out << "page " << p + 1 << ":";
            for (int s = 0; page && s < page->SystemCount && s < static_cast<int>(page->Systems.size()); ++s) {
                const TQVCalcSystem& system = *page->Systems[s];
                out << " [" << (system.ColumnCount > 0 ? system.Columns[0]->Index : -1) << "+" << system.ColumnCount
                    << " " << system.Top << ".." << system.Bottom;
                for (int c = 0; c < system.ColumnCount && c < static_cast<int>(system.Columns.size()); ++c)
                    if (system.Columns[c]) out << " " << system.Columns[c]->StartX;
                out << "]";
            }
            lines.push_back(out.str());
            TQVRecordingCanvas canvas;
            DrawPage(View, p, canvas, canvas, 100, 100, 0, 0, 0);
            lines.insert(lines.end(), canvas.Calls().begin(), canvas.Calls().end());
        }
        return lines;
    }

    // The cursor on the first measure of the middle page.
    void CursorOnMiddlePage() {
        const int page = Pages() / 2;
        View.FCursorPage = page;
        View.FCursorPiece = 0;
        View.FCursorPart = 0;
        View.FCursorStaff = 0;
        View.FCursorVoice = 0;
        View.FCursorTick = 0;
        View.FCursorMeasure = 0;
        if (const TQVCalcPage* laid = LaidOutPage(*Score, page))
            if (laid->SystemCount > 0 && !laid->Systems.empty() && laid->Systems[0]->ColumnCount > 0)
                View.FCursorMeasure = laid->Systems[0]->Columns[0]->Index;
    }
};

// The first difference of two page drawings ("" when they are alike).
std::string SteadyPagesDifference(const std::vector<std::string>& was, const std::vector<std::string>& now) {
    size_t i = 0;
    while (i < was.size() && i < now.size() && was[i] == now[i])
        ++i;
    if (i == was.size() && i == now.size()) return "";
    return "at line " + std::to_string(i) + " of " + std::to_string(was.size()) + ": \"" +
           (i < was.size() ? was[i] : "(end)") + "\" became \"" + (i < now.size() ? now[i] : "(end)") + "\"";
}

TQVPresentation SteadyPagesLook(const std::string& font, float size) {
    TQVPresentation p;
    p.FontName = font;
    p.FontSize = size;
    return p;
}

std::vector<std::filesystem::path> SteadyPagesFilesIn(const std::filesystem::path& folder,
                                                      const std::vector<std::string>& extensions) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        for (const std::string& extension : extensions)
            if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void ExpectSteadyPages(const std::vector<std::filesystem::path>& files) {
    const std::filesystem::path saved = TestTempPath("steady-pages").string() + ".sfd";
    int opened = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::unique_ptr<TSteadyPagesScore> s;
        try {
            s = std::make_unique<TSteadyPagesScore>(file);
        } catch (const std::exception&) {
            continue; // a file the readers refuse: their own tests say why
        }
        ++opened;
        const std::vector<std::string> fresh = s->Drawn();
        TQVScore& score = *s->Score;

        score.LayoutDriver()->RunLayout(0, -1, -1);
        EXPECT_EQ(SteadyPagesDifference(fresh, s->Drawn()), "") << "laid out again";

        struct TEdit {
            const char* Name;
            uint8_t AttachMode;
            uint8_t Kind;
            const char* Text;
            bool MusicFont;
        };
        for (const TEdit& edit : {TEdit{"title", 2, 1, "Title", false}, TEdit{"segno", 1, 0, "x", true}}) {
            s->CursorOnMiddlePage();
            score.FAttachMode = edit.AttachMode;
            const int steps = score.GetUndoCount();
            EditingOf(score).InsertTextObject(
                SteadyPagesLook(edit.MusicFont ? score.MusicFontName() : "Times New Roman", edit.MusicFont ? 20 : 24),
                edit.Kind, {edit.Text}, 0, edit.Kind == 1 ? 16 : 0);
            if (score.GetUndoCount() == steps) continue; // no place for it
            score.Undo(1);
            // The view lets go of the text it was editing when the text goes
            // (else a later item made at its address is drawn as edited).
            EXPECT_EQ(s->View.TextEditItem(), nullptr) << edit.Name << " taken back, still edited";
            EXPECT_EQ(SteadyPagesDifference(fresh, s->Drawn()), "") << edit.Name << " inserted and taken back";
        }

        score.SaveToFile(saved.string());
        TSteadyPagesScore reopened(saved);
        EXPECT_EQ(SteadyPagesDifference(fresh, reopened.Drawn()), "") << "saved and opened again";
    }
    std::filesystem::remove(saved);
    EXPECT_GT(opened, 0);
}

} // namespace

TEST(SteadyPages, MusicXMLSuiteFiles) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    ExpectSteadyPages(SuiteFiles());
}

TEST(SteadyPages, SharedMidiAndGuitarProFiles) {
    std::vector<std::filesystem::path> files =
        SteadyPagesFilesIn(std::filesystem::path(QV_MIDI_SUITE_DIR) / "midi", {".mid"});
    const auto tabs = SteadyPagesFilesIn(QV_GUITARPRO_SUITE_DIR, {".gp3", ".gp4"});
    files.insert(files.end(), tabs.begin(), tabs.end());
    if (files.empty()) GTEST_SKIP() << "the shared MIDI and Guitar Pro files are not beside the source tree";
    ExpectSteadyPages(files);
}


// A quartet's trilled half notes ended by grace notes with accidentals (the
// signs were placed from what an earlier layout left behind, so the file
// opened again drew them elsewhere).
TEST(SteadyPages, GraceNotesEndingATrill) {
    ExpectSteadyPages({std::filesystem::path(QV_TEST_DATA_DIR) / "musicxml" / "trill-endings.xml"});
}
