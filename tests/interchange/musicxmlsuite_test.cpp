// Every file of the public MusicXML test suite is read: the MusicXML files
// give a score that saves and reads back as a native file, and the
// compressed file gives the native reader's error.
#include "musicxmltest.h"

#include <algorithm>

using namespace qvtest;

namespace {

std::vector<std::filesystem::path> SuiteFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(SuiteFolder()))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The score read is whole: it has its piece and parts, and it goes through
// the native file and back.
void ExpectWholeScore(qv::TQVScore& score) {
    ASSERT_EQ(score.GetPieceCount(), 1);
    EXPECT_GT(Piece(score)->GetPartCount(), 0);
    qv::TQVMemoryStream file;
    score.SaveToStream(file);
    auto again = NewScore();
    file.SetPosition(0);
    again->LoadFromStream(file);
    ASSERT_EQ(again->GetPieceCount(), 1);
    EXPECT_EQ(Piece(*again)->GetPartCount(), Piece(score)->GetPartCount());
    for (int p = 0; p < Piece(score)->GetPartCount(); ++p)
        EXPECT_EQ(Part(*again, p)->GetMeasureCount(), Part(score, p)->GetMeasureCount());
}

} // namespace

TEST(MusicXMLSuite, EveryFileReadsOrGivesTheReadersError) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    int read = 0;
    for (const std::filesystem::path& path : SuiteFiles()) {
        SCOPED_TRACE(path.filename().string());
        const std::string ext = path.extension().string();
        auto score = NewScore();
        try {
            if (ext == ".musicxml") {
                // Not an extension the load routine reads as MusicXML: the
                // reader is given the file itself.
                qv::TQVFileStream file(path.string(), qv::TQVFileMode::OpenRead);
                score->BeginUpdate();
                try {
                    score->LoadFromMusicXML(file);
                } catch (...) {
                    score->EndUpdate();
                    throw;
                }
                score->EndUpdate();
            } else {
                score->LoadFromFile(path.string());
            }
        } catch (const qv::EQVError& error) {
            if (ext == ".mxl") {
                // A compressed file goes to the native reader, which refuses it.
                EXPECT_EQ(error.Message(), "This is not Brasvel file");
            } else {
                // A file that is not well-formed XML is refused as damaged.
                EXPECT_EQ(error.Message().rfind("The MusicXML file is damaged: ", 0), 0u) << error.Message();
            }
            continue;
        }
        EXPECT_NE(ext, ".mxl");
        ExpectWholeScore(*score);
        ++read;
    }
    EXPECT_GE(read, 140);
}
