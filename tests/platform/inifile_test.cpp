/*
 * Checks the ini store through its text form and through files: values survive whole, names match
 * in any case, the first of repeated keys wins, and what the format cannot hold is refused. Each
 * test gets an empty folder that is removed afterwards, so it can count what a write leaves
 * behind. The later tests go down to WriteFileReplacing, which fills a temporary file before it
 * takes the target's place, and look at failures, a kill half-way and the clearing of what that
 * leaves.
 */
#include "tests/support/tempdir.h"
#include "platform/base/exception.h"
#include "platform/base/inifile.h"
#include "platform/base/streams.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qv;

namespace {

// SetUp removes the folder before making it, because a run that was broken off never reached
// TearDown and its files would spoil the counts of OtherFiles.
class IniFile : public ::testing::Test {
protected:
    void SetUp() override {
        FFolder = qvtest::TestTempPath("qv-inifile");
        std::filesystem::remove_all(FFolder);
        std::filesystem::create_directories(FFolder);
    }
    void TearDown() override { std::filesystem::remove_all(FFolder); }

    static std::string ReadAll(const std::filesystem::path& path) {
        // Binary mode keeps line ends as they are, so comparisons are byte for byte.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Files in the folder other than the given one (left-over temporaries).
    int OtherFiles(const std::string& name) const {
        int count = 0;
        // The listing does not descend, and a subfolder counts as one entry like a file;
        // FailedWriteKeepsTheOldFile relies on that.
        for (const auto& entry : std::filesystem::directory_iterator(FFolder))
            if (entry.path().filename() != name) ++count;
        return count;
    }

    std::filesystem::path FFolder;
};

TEST_F(IniFile, RoundTripKeepsValuesWhole) {
    // Values as plug-in lists and window bounds store them: commas, '=' signs
    // and spaces belong to the value.
    const struct {
        const char* Key;
        const char* Value;
    } cases[] = {
        {"Bounds", "10,20,300,400"},
        {"Plugin0", "urn:x,Synth%2CPad,Group A"},
        {"Formula", "a=b=c"},
        {"Spaced", "  two  spaces  "},
        {"Empty", ""},
        {"Semicolon", "x;y # not a comment"},
    };
    TQVIniFile ini;
    for (const auto& c : cases) ini.WriteString("Section One", c.Key, c.Value);
    ini.WriteInteger("Fonts", "FontMax", -3);
    ini.WriteBool("Fonts", "Shown", true);
    const std::string file = (FFolder / "a.ini").string();
    ini.SaveToFile(file);

    TQVIniFile back;
    back.LoadFromFile(file);
    // The default "?" is none of the stored values, so a lost key cannot pass for the empty value
    // of "Empty".
    for (const auto& c : cases) EXPECT_EQ(back.ReadString("Section One", c.Key, "?"), c.Value) << c.Key;
    EXPECT_EQ(back.ReadInteger("fonts", "fontmax", 0), -3); // names ignore case
    EXPECT_TRUE(back.ReadBool("Fonts", "Shown", false));
    EXPECT_EQ(back.ReadSections(), (std::vector<std::string>{"Section One", "Fonts"}));
    EXPECT_EQ(back.ReadSection("Section One").front(), "Bounds");
    // Equal text shows that order and spelling of sections and keys came through as well as the
    // values.
    EXPECT_EQ(back.ToText(), ini.ToText());
    EXPECT_EQ(OtherFiles("a.ini"), 0);
}

TEST_F(IniFile, ReadsHandWrittenText) {
    TQVIniFile ini;
    // A key before the first section and a line without '=' are dropped. "[broken" has no closing
    // bracket and makes no section, yet the key after it is not given to the section before it
    // either.
    ini.LoadFromText("ignored=1\r\n; comment\r\n[ VST ]\r\n Path = /x,y \r\nPath=second\r\nnoequals\r\n"
                     "[broken\r\nLost=1\r\n[vst]\r\nCount=x2\r\n");
    EXPECT_EQ(ini.ReadString("VST", "Path", "?"), " /x,y "); // key trimmed, value whole; first wins
    EXPECT_EQ(ini.ReadInteger("VST", "Count", 7), 7);          // no integer: the default
    EXPECT_FALSE(ini.ValueExists("VST", "Lost"));
    EXPECT_FALSE(ini.ValueExists("", "ignored"));
    EXPECT_EQ(ini.ReadSections().size(), 1u);                  // [vst] merges into [ VST ]
    ini.DeleteKey("vst", "PATH");
    EXPECT_FALSE(ini.ValueExists("VST", "Path"));
    ini.EraseSection("Vst");
    EXPECT_FALSE(ini.SectionExists("VST"));
}

TEST_F(IniFile, ManyKeysAndSectionsKeepTheirLookups) {
    // A drum map of 30,000 keys in one section, every fifth written again
    // in other letters (the first stays), and 2,000 small sections.
    std::string text = "[Drums]\n";
    for (int i = 0; i < 30000; ++i) {
        text += "Pitch" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
        // Adds 6,000 repeated names, none of which may raise the count of 30,000 checked below.
        if (i % 5 == 0) text += "PITCH" + std::to_string(i) + "=again\n";
    }
    for (int i = 0; i < 2000; ++i) text += "[S" + std::to_string(i) + "]\nK=" + std::to_string(i) + "\n";
    TQVIniFile ini;
    ini.LoadFromText(text);
    ASSERT_EQ(ini.ReadSection("drums").size(), 30000u);
    // 0, 5 and 12345 were written twice, so "v" plus the number must come back and not "again"; 1
    // and 29999 were written once.
    for (const int i : {0, 1, 5, 12345, 29999})
        EXPECT_EQ(ini.ReadString("DRUMS", "pitch" + std::to_string(i), "?"), "v" + std::to_string(i)) << i;
    EXPECT_EQ(ini.ReadInteger("s1999", "k", -1), 1999);

    // Deleting keys and sections leaves the others found where they are.
    ini.DeleteKey("Drums", "Pitch100");
    ini.EraseSection("S5");
    EXPECT_FALSE(ini.ValueExists("Drums", "Pitch100"));
    EXPECT_EQ(ini.ReadString("Drums", "Pitch101", "?"), "v101");
    EXPECT_EQ(ini.ReadString("Drums", "Pitch29999", "?"), "v29999");
    // With Pitch100 gone, Pitch101 moves from position 101 to 100 and the keys behind it move up
    // too, so a lookup by name has to follow the shift right to the last key.
    EXPECT_EQ(ini.ReadSection("Drums")[100], "Pitch101");
    EXPECT_FALSE(ini.SectionExists("S5"));
    EXPECT_EQ(ini.ReadInteger("S6", "K", -1), 6);
    // Writing under another spelling changes the value but keeps the key's place and its first
    // spelling. S5, erased above, comes back as the last section.
    ini.WriteString("drums", "PITCH101", "new");
    ini.WriteString("S5", "K", "back");
    EXPECT_EQ(ini.ReadString("Drums", "Pitch101", "?"), "new");
    EXPECT_EQ(ini.ReadSection("Drums")[100], "Pitch101");
    EXPECT_EQ(ini.ReadSections().back(), "S5");
}

TEST_F(IniFile, AFileAbove16MiBIsRefused) {
    // Sparse files: no disk space is taken.
    const std::filesystem::path limit = FFolder / "limit.ini", above = FFolder / "above.ini";
    for (const auto& [file, size] : {std::pair(limit, 16 * 1024 * 1024), std::pair(above, 16 * 1024 * 1024 + 1)}) {
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before resize_file extends it with zero bytes.
        std::ofstream(file) << "[A]\nB=1\n";
        std::filesystem::resize_file(file, size);
    }
    TQVIniFile ini;
    // 16 x 1024 x 1024 = 16,777,216 bytes are still read; one byte more is refused.
    ini.LoadFromFile(limit.string());
    EXPECT_EQ(ini.ReadInteger("A", "B", 0), 1);
    EXPECT_THROW(ini.LoadFromFile(above.string()), EQVFileError);
}

TEST_F(IniFile, MissingFileIsEmpty) {
    TQVIniFile ini;
    // Set beforehand to show that loading a missing file empties the store and raises nothing.
    ini.WriteString("A", "B", "C");
    ini.LoadFromFile((FFolder / "none.ini").string());
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_EQ(ini.ReadString("A", "B", "default"), "default");
}

TEST_F(IniFile, NamesAndValuesTheFileCannotHoldAreRefused) {
    TQVIniFile ini;
    // Written out, these would read back as something else: a line break ends the value, and key
    // "B=C" with value "x" would give "B=C=x", which reads as key "B" with value "C=x".
    EXPECT_THROW(ini.WriteString("A", "B", "line\nbreak"), EQVError);
    EXPECT_THROW(ini.WriteString("A", "B=C", "x"), EQVError);
    EXPECT_THROW(ini.WriteString("A", "[B]", "x"), EQVError);
    EXPECT_THROW(ini.WriteString("A]", "B", "x"), EQVError);
    EXPECT_THROW(ini.WriteString("", "B", "x"), EQVError);
    // A refused write leaves nothing behind, not even the section "A" it named.
    EXPECT_TRUE(ini.ReadSections().empty());
}

TEST_F(IniFile, FailedWriteKeepsTheOldFile) {
    const std::filesystem::path file = FFolder / "VST.ini";
    TQVIniFile ini;
    ini.WriteString("VST", "Count", "1");
    ini.SaveToFile(file.string());
    const std::string before = ReadAll(file);

    // The new content fails half-way.
    EXPECT_THROW(WriteFileReplacing(file.string(),
                                    [](TQVStream& stream) {
                                        // Four bytes are already written when the exception comes.
                                        // The old content survives because they went to another
                                        // file, and that file has to be gone when the exception
                                        // reaches the caller.
                                        stream.WriteU32(0x41414141);
                                        throw EQVWriteError();
                                    }),
                 EQVWriteError);
    EXPECT_EQ(ReadAll(file), before);
    EXPECT_EQ(OtherFiles("VST.ini"), 0);

    // The new file cannot take the target's place (a folder of that name).
    const std::filesystem::path blocked = FFolder / "blocked.ini";
    // The folder has something in it, so no file can be renamed onto it.
    std::filesystem::create_directories(blocked / "inside");
    EXPECT_THROW(ini.SaveToFile(blocked.string()), EQVError);
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
    EXPECT_EQ(OtherFiles("VST.ini"), 1); // the folder only

    // A folder that does not exist.
    EXPECT_THROW(ini.SaveToFile((FFolder / "no" / "x.ini").string()), EQVError);
}

// EXPECT_EXIT runs its statement in a child process, so the signal ends that one while this test
// goes on to inspect the folder.
TEST_F(IniFile, AWriteKilledHalfWayIsClearedByTheNextWriteOfThatFile) {
    const std::filesystem::path file = FFolder / "Song.sfd";
    WriteFileReplacing(file.string(), [](TQVStream& stream) { stream.WriteBuffer("old", 3); });
    // Killed once the temporary file holds the new content.
    EXPECT_EXIT(WriteFileReplacing(file.string(),
                                   [](TQVStream& stream) {
                                       stream.WriteBuffer("new content", 11);
                                       // SIGKILL runs no destructors, so bytes still buffered
                                       // would be lost; the flush gets them into the file first.
                                       // The cast relies on WriteFileReplacing handing its
                                       // callback a TQVFileStream.
                                       static_cast<TQVFileStream&>(stream).Flush();
                                       std::raise(SIGKILL);
                                   }),
                ::testing::KilledBySignal(SIGKILL), "");
    // The prefix is formed from the target's name, which lets a later write tell its own
    // left-overs from those of another file.
    const std::string prefix = TemporaryFilePrefix("Song.sfd");
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(FFolder))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) left.push_back(entry.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(ReadAll(left[0]), "new content");
    EXPECT_EQ(ReadAll(file), "old");

    // Another file's write leaves it; the next write of this one removes it.
    WriteFileReplacing((FFolder / "Other.sfd").string(), [](TQVStream& stream) { stream.WriteBuffer("x", 1); });
    EXPECT_TRUE(std::filesystem::exists(left[0]));
    WriteFileReplacing(file.string(), [](TQVStream& stream) { stream.WriteBuffer("newer", 5); });
    EXPECT_FALSE(std::filesystem::exists(left[0]));
    EXPECT_EQ(ReadAll(file), "newer");
    EXPECT_EQ(OtherFiles("Song.sfd"), 1); // Other.sfd
}

} // namespace
