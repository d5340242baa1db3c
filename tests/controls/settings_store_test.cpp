/*
 * Runs TQVSettingsStore against a real file and checks both what the typed reads return and what
 * ends up on disk. A typical case prepares the file through TSettingsFile, opens a store on its
 * path, then reads, writes or deletes values by section and name. To prove that a change was
 * saved, a second store opens the same path or the raw text is examined. The last cases use files
 * that cannot be written or are damaged, where the store speaks through OnReport.
 */
#include "settings_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

using namespace qv;
using qvtest::TSettingsFile;

namespace {

// Keeps only the nine permission bits, so 0600 compares directly. A file that cannot be examined
// gives 0, which differs from the mode expected below.
mode_t FileMode(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

} // namespace

TEST(SettingsStore, AMissingSectionGivesTheDefaultsAndTheFirstWriteMakesItReadableByItsUserOnly) {
    TSettingsFile file;
    TQVSettingsStore store(file.path);
    EXPECT_EQ(store.ReadRegString("Tools", "Style", "Default"), "Default");
    EXPECT_EQ(store.ReadRegInteger("Tools", "AddState", 7), 7);
    EXPECT_EQ(store.ReadRegFloat("Music", "FontSize", 10.5), 10.5);
    EXPECT_TRUE(store.ReadRegBool("Effects", "PlayMIDI", true));
    EXPECT_EQ(store.ReadRegDateTime("News", "Last", 45000.25), 45000.25);
    EXPECT_FALSE(std::filesystem::exists(file.path));

    store.WriteRegInteger("Tools", "AddState", 1);
    EXPECT_TRUE(file.Holds("[Tools]\nAddState=1\n")) << file.Text();
    EXPECT_EQ(FileMode(file.path), 0600u);
    EXPECT_FALSE(store.Failed());
}

// The first store is gone before the second opens, so each value has to come back from the file
// and not from memory.
TEST(SettingsStore, EveryKindReadsBackWhatWasWritten) {
    TSettingsFile file;
    {
        TQVSettingsStore store(file.path);
        // One string carries the characters that could be taken for file syntax, and a non-ASCII
        // letter that could be garbled.
        store.WriteRegString("Mail", "MailName", "Zoë, \"@home\" = ; #1");
        store.WriteRegString("Notes", "N1", "@Do");
        store.WriteRegInteger("Dinamics", "Bracket", -20);
        store.WriteRegInteger("Effects", "ColorPlayback", INT32_MIN);
        // 0.1 has no exact binary form, so the exact comparison below holds only if the text
        // parses back to the same double; 1e-300 would become 0 with a fixed few decimals.
        store.WriteRegFloat("Positions", "OffsetLyricY", 0.1);
        store.WriteRegFloat("Music", "FontSize", 1e-300);
        store.WriteRegBool("Effects", "HideShow", true);
        store.WriteRegDateTime("News", "Last", 45123.75);
    }
    TQVSettingsStore store(file.path);
    EXPECT_EQ(store.ReadRegString("Mail", "MailName", ""), "Zoë, \"@home\" = ; #1");
    EXPECT_EQ(store.ReadRegString("Notes", "N1", ""), "@Do");
    EXPECT_EQ(store.ReadRegInteger("Dinamics", "Bracket", 0), -20);
    EXPECT_EQ(store.ReadRegInteger("Effects", "ColorPlayback", 0), INT32_MIN);
    EXPECT_EQ(store.ReadRegFloat("Positions", "OffsetLyricY", 0), 0.1);
    EXPECT_EQ(store.ReadRegFloat("Music", "FontSize", 0), 1e-300);
    EXPECT_TRUE(store.ReadRegBool("Effects", "HideShow", false));
    EXPECT_EQ(store.ReadRegDateTime("News", "Last", 0), 45123.75);
    // Numbers in the C locale, Booleans as words.
    EXPECT_TRUE(file.Holds("OffsetLyricY=0.1\n"));
    EXPECT_TRUE(file.Holds("HideShow=true\n"));
    EXPECT_TRUE(file.Holds("Last=45123.75\n"));
}

TEST(SettingsStore, AValueNotOfItsKindReadsAsTheDefault) {
    TSettingsFile file;
    const std::string longText(MaxSettingsStringBytes + 1, 'a');
    // Each entry fails in its own way: 12x has trailing text, 99999999999 is above the 32-bit
    // limit of 2147483647, inf and nan are not finite. The escape in bell ends before z, which is
    // no hex digit, so a control byte stands between two letters. The string long is one byte over
    // the limit, ok exactly on it.
    file.Write("[T]\nint=x\nint2=12x\nint3=99999999999\nbool=maybe\nfloat=abc\ninf=inf\nnan=nan\n"
               "date=1899-12-30\nbell=a\x07z\nlong=" +
               longText + "\nok=" + std::string(MaxSettingsStringBytes, 'b') + "\n");
    TQVSettingsStore store(file.path);
    EXPECT_EQ(store.ReadRegInteger("T", "int", 5), 5);
    EXPECT_EQ(store.ReadRegInteger("T", "int2", 5), 5);
    EXPECT_EQ(store.ReadRegInteger("T", "int3", 5), 5);
    // Asked with both defaults, because a fixed answer for an unreadable word would satisfy one of
    // them.
    EXPECT_TRUE(store.ReadRegBool("T", "bool", true));
    EXPECT_FALSE(store.ReadRegBool("T", "bool", false));
    EXPECT_EQ(store.ReadRegFloat("T", "float", 2.5), 2.5);
    EXPECT_EQ(store.ReadRegFloat("T", "inf", 2.5), 2.5);
    EXPECT_EQ(store.ReadRegFloat("T", "nan", 2.5), 2.5);
    EXPECT_EQ(store.ReadRegDateTime("T", "date", 1.5), 1.5);
    EXPECT_EQ(store.ReadRegString("T", "bell", "d"), "d");
    EXPECT_EQ(store.ReadRegString("T", "long", "d"), "d");
    EXPECT_EQ(store.ReadRegString("T", "ok", "d").size(), MaxSettingsStringBytes);
    // Nor is such a string written.
    store.WriteRegString("T", "new", longText);
    store.WriteRegString("T", "new2", "line\nbreak");
    EXPECT_FALSE(store.ValueExists("T", "new"));
    EXPECT_FALSE(store.ValueExists("T", "new2"));
}

TEST(SettingsStore, BooleansReadWordsAndIntegersAndAreWrittenAsWords) {
    TSettingsFile file;
    file.Write("[Effects]\nA=5\nB=0\nC=TRUE\nD=False\nE=-1\n");
    TQVSettingsStore store(file.path);
    // Integers go by zero or not, so 5 and -1 are true; the words are matched in upper or mixed
    // case too.
    EXPECT_TRUE(store.ReadRegBool("Effects", "A", false));
    EXPECT_FALSE(store.ReadRegBool("Effects", "B", true));
    EXPECT_TRUE(store.ReadRegBool("Effects", "C", false));
    EXPECT_FALSE(store.ReadRegBool("Effects", "D", true));
    EXPECT_TRUE(store.ReadRegBool("Effects", "E", false));
    store.WriteRegBool("Effects", "A", store.ReadRegBool("Effects", "A", false));
    EXPECT_TRUE(file.Holds("A=true\n")) << file.Text();
}

TEST(SettingsStore, AHandWrittenListReadsAsItsText) {
    TSettingsFile file;
    file.Write("[FProgramModule]\nBounds=10, 20,800,600\n");
    TQVSettingsStore store(file.path);
    // The space after the first comma is lost: 10, 20 comes back as 10,20. As an integer the list
    // is refused whole, not read as its leading 10.
    EXPECT_EQ(store.ReadRegString("FProgramModule", "Bounds", ""), "10,20,800,600");
    EXPECT_EQ(store.ReadRegInteger("FProgramModule", "Bounds", 3), 3);
}

TEST(SettingsStore, AnIntegerWrittenOverAStringReplacesIt) {
    TSettingsFile file;
    file.Write("[Tools]\nAddState=insert\n");
    TQVSettingsStore store(file.path);
    store.WriteRegInteger("Tools", "AddState", 1);
    EXPECT_EQ(TQVSettingsStore(file.path).ReadRegInteger("Tools", "AddState", 0), 1);
}

TEST(SettingsStore, DeletingAValueKeepsTheSectionsOtherValues) {
    TSettingsFile file;
    file.Write("[Mail]\nSMTPServer=smtp.example.org\nPort=587\n[Tools]\nStyle=Jazz\n");
    TQVSettingsStore store(file.path);
    store.DeleteRegValue("Mail", "Missing");
    store.DeleteRegValue("Nowhere", "Missing");
    store.DeleteRegValue("Mail", "SMTPServer");
    // The first store is still open here, so the deletion reached the file without waiting for its
    // destructor.
    TQVSettingsStore again(file.path);
    EXPECT_FALSE(again.ValueExists("Mail", "SMTPServer"));
    EXPECT_EQ(again.ReadRegInteger("Mail", "Port", 25), 587);
    EXPECT_EQ(again.ReadRegString("Tools", "Style", ""), "Jazz");
}

TEST(SettingsStore, ABatchCommitsOnceAtItsEnd) {
    TSettingsFile file;
    TQVSettingsStore store(file.path);
    store.BeginBatch();
    // Batches nest: the first EndBatch closes only the inner one, so nothing is on disk yet, while
    // reads through the same store already see 2.
    store.BeginBatch();
    store.WriteRegInteger("Effects", "CursorStyle", 2);
    store.WriteRegBool("Effects", "HideShow", true);
    store.EndBatch();
    EXPECT_FALSE(file.Holds("CursorStyle"));
    EXPECT_EQ(store.ReadRegInteger("Effects", "CursorStyle", 0), 2);
    store.EndBatch();
    EXPECT_TRUE(file.Holds("CursorStyle=2\nHideShow=true\n")) << file.Text();
}

// A file that cannot be written: read-only (not for root), or below a
// "folder" that is a file.
TEST(SettingsStore, AFileThatCannotBeWrittenKeepsTheValuesForTheSessionAndReportsOnce) {
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only file" : "folder is a file");
        // Root may write a file whatever its permission bits, so this half would not fail as
        // intended.
        if (readOnly && geteuid() == 0) continue;
        TSettingsFile file;
        std::string path = file.path;
        if (readOnly) {
            file.Write("[Effects]\nCursorStyle=1\n");
            std::filesystem::permissions(path, std::filesystem::perms::owner_read);
        } else {
            file.Write("not a folder");
            // The parent of this path is a regular file, so nothing can be created below it, even
            // by root.
            path += "/Quavertone7.ini";
        }
        TQVSettingsStore store(path);
        std::vector<std::string> reports;
        store.OnReport = [&](const std::string& message) { reports.push_back(message); };
        store.WriteRegInteger("Effects", "CursorStyle", 2);
        store.WriteRegBool("Effects", "HideShow", true);
        EXPECT_EQ(store.ReadRegInteger("Effects", "CursorStyle", 0), 2);
        EXPECT_TRUE(store.ReadRegBool("Effects", "HideShow", false));
        // Two writes but one report; ASSERT stops the test here because reports[0] is read next.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(path), std::string::npos);
        EXPECT_TRUE(store.Failed());
        EXPECT_EQ(file.Text(), readOnly ? "[Effects]\nCursorStyle=1\n" : "not a folder");
    }
}

TEST(SettingsStore, ADamagedFileIsKeptBesideTheFileTheFirstWriteMakes) {
    TSettingsFile file;
    std::string bytes = "[Tools]\nStyle=Jazz\n[Effects\nCursorStyle=\x01\xff\xfe";
    // Appended by itself because a literal would end at a zero byte when made into a std::string.
    bytes.push_back('\0');
    bytes += " zz\n=\n[[]]\n";
    file.Write(bytes);
    TQVSettingsStore store(file.path);
    std::vector<std::string> reports;
    store.OnReport = [&](const std::string& message) { reports.push_back(message); };
    EXPECT_EQ(store.ReadRegString("Tools", "Style", ""), "Jazz");
    EXPECT_EQ(store.ReadRegInteger("Effects", "CursorStyle", 0), 0);
    store.WriteRegInteger("Mail", "Port", 587);
    // The second write must neither report again nor replace the saved copy with the file the
    // first write made.
    store.WriteRegInteger("Mail", "Port", 588);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(".damaged"), std::string::npos) << reports[0];
    EXPECT_FALSE(store.Failed());
    std::ifstream copy(file.path + ".damaged", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), bytes);
    TQVSettingsStore again(file.path);
    EXPECT_EQ(again.ReadRegInteger("Mail", "Port", 25), 588);
    EXPECT_EQ(again.ReadRegString("Tools", "Style", ""), "Jazz");
}
