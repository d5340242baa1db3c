// The chord library: kept in "Chords.ini" across starts, rewritten on every
// change; entries whose files are gone or damaged are dropped; the import
// takes chord files into the user's templates.
#include <gtest/gtest.h>

#include "chordfixture.h"

#include "platform/base/exception.h"
#include "platform/base/inifile.h"

using namespace qv;
using namespace chordtest;

namespace {

// Keeps the library's own order, so comparisons check the order as well as the content.
std::vector<std::string> Names(const TQVChordLibrary& library) {
    std::vector<std::string> names;
    for (const auto& entry : library.Entries()) names.push_back(entry->FileName);
    return names;
}

// Saves a chord file of a chord string's name and adds it, as the chord
// properties dialog does.
void Add(TQVChordLibrary& library, const std::string& name, std::vector<uint8_t> bytes) {
    // Only the tokens are replaced; the notes, description and group stay those of the minor
    // seventh.
    auto d = MinorSeventh(name);
    d->Tokens = NameTokens(std::move(bytes));
    // The list file stores names only, so the chord file must exist for the next start to find the
    // entry.
    d->SaveByName(library.Folders());
    // Ownership passes to the library; d is null afterwards.
    library.AddLibraryChord(std::move(d));
}

// Reads the list file afresh, so the checks see what is on disk and not what the library holds in
// memory.
TQVIniFile Ini(const TChordFolders& f) {
    TQVIniFile ini;
    ini.LoadFromFile(f.Folders.LibraryIni);
    return ini;
}

// One call of the import's Report hook, kept for checking after the import returns.
struct TReport {
    TQVChordImportProblem Problem;
    std::string Path, Reason;
};

} // namespace

// Each library stands for one start of the program. They share a folder, so what a later one knows
// can only have come from the files.
TEST(ChordLibrary, KeptAcrossStartsAndRewrittenOnEveryChange) {
    TChordFolders f;
    {
        TQVChordLibrary library(f.Folders);
        EXPECT_TRUE(library.Load().empty());
        EXPECT_EQ(library.Count(), 0u);
        int changes = 0;
        // Set after Load, so the count covers the three additions alone.
        library.OnChanged = [&] { ++changes; };
        Add(library, "minor7", {3, 0, 0x00, 0x20, 0x12});
        Add(library, "dominant", {2, 0, 0x00, 0x12});
        Add(library, "Sus", {3, 0, 0x00, 0x10, 0x41});
        EXPECT_EQ(changes, 3);
        // The reverse of the order of adding. A sort that ignores case would have put "Sus" last.
        EXPECT_EQ(Names(library), (std::vector<std::string>{"Sus", "dominant", "minor7"}));
    }
    // The next start: three entries, read from their files, in order.
    {
        TQVChordLibrary library(f.Folders);
        EXPECT_TRUE(library.Load().empty());
        ASSERT_EQ(Names(library), (std::vector<std::string>{"Sus", "dominant", "minor7"}));
        // The name is built from the tokens, so this shows that the chord file was read and not
        // just its name in the list.
        EXPECT_EQ(library.Entries()[0]->GetNameForRoot("G"), "Gsus4");
        EXPECT_TRUE(library.Entries()[2]->Loaded);
        EXPECT_EQ(library.Find("DOMINANT"), library.Entries()[1].get());
        // Remove (any case) rewrites the list; its stale key goes.
        EXPECT_EQ(library.RemoveLibraryChord("SUS"), 1);
        // The result is the number of entries removed, so an unknown name gives 0.
        EXPECT_EQ(library.RemoveLibraryChord("none"), 0);
        const TQVIniFile ini = Ini(f);
        // The default of -1 tells a missing key from a stored count of 0.
        EXPECT_EQ(ini.ReadInteger("Chords", "ChordMax", -1), 2);
        EXPECT_EQ(ini.ReadString("Chords", "Chord0", ""), "dominant");
        EXPECT_EQ(ini.ReadString("Chords", "Chord1", ""), "minor7");
        // Three entries had used Chord0 to Chord2. With two left, the last key must be deleted,
        // not just left beyond the count.
        EXPECT_FALSE(ini.ValueExists("Chords", "Chord2"));
    }
    {
        TQVChordLibrary library(f.Folders);
        library.Load();
        EXPECT_EQ(Names(library), (std::vector<std::string>{"dominant", "minor7"}));
        // Reordered by the chord list: written as shown.
        std::swap(library.Entries()[0], library.Entries()[1]);
        // Swapping the entries directly bypasses the library's own changes, so the new order has
        // to be written by an explicit call.
        library.WriteChordLibraryIni();
        // Empties only the memory: the next library still loads both entries from the list file.
        library.ClearChordLibrary();
        EXPECT_EQ(library.Count(), 0u);
    }
    TQVChordLibrary library(f.Folders);
    library.Load();
    EXPECT_EQ(Names(library), (std::vector<std::string>{"minor7", "dominant"}));
}

TEST(ChordLibrary, StartDropsWhatItCannotRead) {
    TChordFolders f;
    MinorSeventh("good")->SaveByName(f.Folders);
    // Saved in the program's templates only, so the entry loads through the second folder
    // searched.
    MinorSeventh("shipped")->SaveToFile(f.Program("shipped"));
    // The marker and an empty text, then the end where the version should follow.
    WriteBytes(f.User("damaged"), {31, 0, 0});
    // The version bytes 0x71, 0x03 are low byte first: 0x0371 is 881, one above the newest version
    // accepted, 880.
    WriteBytes(f.User("future"), {31, 0, 0, 0x71, 0x03, 0, 0});
    // 2 MiB, over the 1 MiB limit for a chord file.
    std::vector<uint8_t> big(2 << 20, 31);
    WriteBytes(f.User("big"), big);
    // Something that must never be reached as "../secret".
    MinorSeventh("secret")->SaveToFile(f.Root() + "/data/secret.chd");
    WriteBytes(f.Folders.LibraryIni,
               [] {
                   const std::string text = "[Other]\nKeep=1\n[Chords]\nChordMax=9\nChord0=good\nChord1=missing\n"
                                            "Chord2=damaged\nChord3=../secret\nChord4=GOOD\nChord5=shipped\n"
                                            "Chord6=future\nChord7=big\nChord8=\n";
                   return std::vector<uint8_t>(text.begin(), text.end());
               }());
    TQVChordLibrary library(f.Folders);
    const std::vector<std::string> problems = library.Load();
    // Nine keys, two kept. The seven problems are the missing, damaged, future and oversized
    // files, the path "../secret", the empty name, and "GOOD", which repeats "good" in another
    // case.
    EXPECT_EQ(problems.size(), 7u);
    EXPECT_EQ(Names(library), (std::vector<std::string>{"good", "shipped"}));
    // The list file now names what is there; other sections stay.
    const TQVIniFile ini = Ini(f);
    // Load has already rewritten the list, without any call from the test. "shipped" moves from
    // Chord5 to Chord1.
    EXPECT_EQ(ini.ReadInteger("Chords", "ChordMax", -1), 2);
    EXPECT_EQ(ini.ReadString("Chords", "Chord1", ""), "shipped");
    EXPECT_FALSE(ini.ValueExists("Chords", "Chord2"));
    EXPECT_EQ(ini.ReadString("Other", "Keep", ""), "1");
}

TEST(ChordLibrary, TheCountIsBounded) {
    const struct {
        const char* ChordMax;
        // Negative and non-numeric counts give no entries, and 2 leaves Chord2 unread although its
        // file exists. With 2147483647 the three present keys are loaded, and Load must not walk
        // through the rest of the range.
        size_t Entries;
    } cases[] = {{"-5", 0}, {"x", 0}, {"2", 2}, {"2147483647", 3}};
    for (const auto& c : cases) {
        // A fresh folder for each case, since Load may rewrite the list and would alter the next
        // case's input.
        TChordFolders f;
        for (const char* name : {"a", "b", "c"}) MinorSeventh(name)->SaveByName(f.Folders);
        const std::string text =
            std::string("[Chords]\nChordMax=") + c.ChordMax + "\nChord0=a\nChord1=b\nChord2=c\n";
        WriteBytes(f.Folders.LibraryIni, std::vector<uint8_t>(text.begin(), text.end()));
        TQVChordLibrary library(f.Folders);
        library.Load();
        EXPECT_EQ(library.Count(), c.Entries) << c.ChordMax;
    }
    // No list file, or one that is not a file: an empty library.
    TChordFolders f;
    TQVChordLibrary library(f.Folders);
    EXPECT_TRUE(library.Load().empty());
    // Puts a directory at the list file's own path, so it exists but cannot be read. That counts
    // as one problem, while a list that is absent counts as none.
    std::filesystem::create_directories(f.Folders.LibraryIni);
    EXPECT_EQ(library.Load().size(), 1u);
    EXPECT_EQ(library.Count(), 0u);
}

TEST(ChordLibrary, ImportTakesFilesIntoTheUsersTemplates) {
    TChordFolders f;
    TQVChordLibrary library(f.Folders);
    std::vector<TReport> reports;
    std::vector<std::string> asked;
    // The hook captures this by reference, so setting it later changes the reply without building
    // new hooks.
    bool answer = false;
    TQVChordImportHooks hooks;
    hooks.Report = [&](TQVChordImportProblem p, const std::string& path, const std::string& reason) {
        reports.push_back({p, path, reason});
    };
    hooks.AskReplace = [&](const std::string& name) {
        asked.push_back(name);
        return answer;
    };
    const std::string outside = f.Root() + "/elsewhere/minor7.chd";
    std::filesystem::create_directories(f.Root() + "/elsewhere");
    MinorSeventh()->SaveToFile(outside);
    // Kept because the outside file is overwritten below; the template copy is compared with these
    // bytes after the answer No.
    const std::vector<uint8_t> original = FileBytes(outside);

    // Copied byte for byte and added.
    EXPECT_TRUE(library.ImportChordFiles({outside}, hooks));
    EXPECT_EQ(FileBytes(f.User("minor7")), original);
    EXPECT_EQ(Names(library), (std::vector<std::string>{"minor7"}));
    EXPECT_EQ(Ini(f).ReadInteger("Chords", "ChordMax", -1), 1);

    // Again: the user is asked; No keeps everything, Yes replaces the entry.
    auto changed = MinorSeventh();
    // The file name and tokens stay the same, so the import meets an existing chord, while the
    // description tells the new content from the old.
    changed->Description = "changed";
    changed->SaveToFile(outside);
    EXPECT_FALSE(library.ImportChordFiles({outside}, hooks));
    // The question shows the chord's display name, with X for the root, and not its file name.
    EXPECT_EQ(asked, (std::vector<std::string>{"Xm7"}));
    EXPECT_EQ(FileBytes(f.User("minor7")), original);
    answer = true;
    EXPECT_TRUE(library.ImportChordFiles({outside}, hooks));
    // Replacing swaps the entry for the new one; a second entry of the same name would make this
    // 2.
    ASSERT_EQ(library.Count(), 1u);
    EXPECT_EQ(library.Entries()[0]->Description, "changed");
    EXPECT_EQ(FileBytes(f.User("minor7")), FileBytes(outside));

    // The file in the templates itself: never copied onto itself, added once.
    library.ClearChordLibrary();
    const std::vector<uint8_t> before = FileBytes(f.User("minor7"));
    EXPECT_TRUE(library.ImportChordFiles({f.User("minor7")}, hooks));
    EXPECT_TRUE(library.ImportChordFiles({f.User("minor7")}, hooks));
    EXPECT_EQ(library.Count(), 1u);
    EXPECT_EQ(FileBytes(f.User("minor7")), before);
    // Still the two questions from the No and Yes imports above: importing a file from the
    // templates folder asks nothing.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(reports.empty());
}

TEST(ChordLibrary, ImportStopsAtAMissingOrRefusedFile) {
    TChordFolders f;
    std::filesystem::create_directories(f.Root() + "/in");
    const std::string good = f.Root() + "/in/good.chd";
    MinorSeventh()->SaveToFile(good);
    const std::vector<uint8_t> bytes = FileBytes(good);
    std::vector<TReport> reports;
    TQVChordImportHooks hooks;
    hooks.Report = [&](TQVChordImportProblem p, const std::string& path, const std::string& reason) {
        reports.push_back({p, path, reason});
    };

    TQVChordLibrary library(f.Folders);
    // Files are taken in the order given, and the first failure ends the import. The good file
    // stands second, so a count of 0 proves that it was never reached.
    EXPECT_FALSE(library.ImportChordFiles({f.Root() + "/in/none.chd", good}, hooks));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Problem, TQVChordImportProblem::Missing);
    EXPECT_EQ(reports[0].Path, f.Root() + "/in/none.chd");
    EXPECT_EQ(library.Count(), 0u);

    // A file cut at any byte is refused with its reason; nothing is copied.
    const std::string cut = f.Root() + "/in/cut.chd";
    // Runs from an empty file to one lacking just its last byte.
    for (size_t length = 0; length < bytes.size(); ++length) {
        reports.clear();
        WriteBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
        EXPECT_FALSE(library.ImportChordFiles({cut, good}, hooks)) << length;
        ASSERT_EQ(reports.size(), 1u) << length;
        EXPECT_EQ(reports[0].Problem, TQVChordImportProblem::Unreadable);
        EXPECT_FALSE(reports[0].Reason.empty());
    }
    EXPECT_EQ(library.Count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(f.User("cut")));
    // The list is written only when the library changes, so refused imports must not even create
    // it.
    EXPECT_FALSE(std::filesystem::exists(f.Folders.LibraryIni));

    // A copy that cannot be written is reported, the library unchanged.
    std::filesystem::create_directories(f.User("good") + "/inside");
    reports.clear();
    TQVChordImportHooks yes = hooks;
    // Agreeing to replace rules out a refusal by the user as the cause of the failure. The copied
    // Report hook still fills the same list.
    yes.AskReplace = [](const std::string&) { return true; };
    EXPECT_FALSE(library.ImportChordFiles({good}, yes));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Problem, TQVChordImportProblem::NotWritten);
    EXPECT_EQ(library.Count(), 0u);
}
