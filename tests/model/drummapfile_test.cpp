// The program's drum map file: its values cut into entries, the lookup of
// the file (the user's data folder first), and the file the program ships.
#include "model/drummapfile.h"
#include "model/score.h"
#include "model/scoretables.h"
#include "platform/base/inifile.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace qv;

namespace {

// Walks the whole list rather than asking GetDrumMapEntry, because the tests also need entries
// whose used flag is off, which the lookup by key does not give back. Null when no entry has the
// key.
const TQVDrumMapEntry* FindEntry(const TQVScore& score, int key) {
    for (int i = 0; i < score.GetDrumMapCount(); ++i)
        if (score.GetDrumMapItem(i)->Key == key) return score.GetDrumMapItem(i);
    return nullptr;
}

// Folders of the test's own, given back to nothing at the end.
struct Folders {
    // Members are initialised in the order they are declared, so root has to stay above the two
    // paths built from it.
    std::filesystem::path root = qvtest::TestTempPath("qv-drummap");
    std::filesystem::path user = root / "user";
    std::filesystem::path program = root / "program";
    Folders() {
        std::filesystem::create_directories(user);
        std::filesystem::create_directories(program);
        // The lookup's folders are set outside any score, so this object must exist before a test
        // calls FindDrumMapFile or ApplyProgramDrumMap.
        SetDrumMapFolders(user.string(), program.string());
    }
    ~Folders() {
        // Resetting the folders before the deletion keeps later lookups from pointing into a
        // removed tree.
        SetDrumMapFolders("", "");
        std::filesystem::remove_all(root);
    }
    static void Write(const std::filesystem::path& folder, const std::string& values) {
        // The stream is a temporary: it closes at the end of this statement, so the text is on
        // disk before the next lookup. An existing file is replaced, not extended.
        std::ofstream(folder / DrumMapFileName) << "[Drums]\n" << values;
    }
};

} // namespace

TEST(DrumMapFile, ValuesAreCutIntoNameStylePositionAndUsedFlag) {
    struct Case {
        const char* value;
        const char* name;
        int style, position;
        bool used;
    };
    // Each key maps to a raw value and the entry expected from it. In "Snare,3,60" the last field,
    // 60, is taken as the flag, and as it is not 1 the entry is unused. Styles that are no number
    // or do not fit, such as x or 300, become 255, and a bad position becomes 64 without spoiling
    // the other fields.
    const std::map<int, Case> cases = {
        {30, {"Snare,3,60,1", "Snare", 3, 60, true}},
        // After the style only one field without a comma is left: the
        // position keeps its default and that field is the flag.
        {31, {"Snare,3,60", "Snare", 3, 64, false}},
        {32, {"NoComma", "", 255, 64, false}},
        {33, {"Clap,x,61,1", "Clap", 255, 61, true}},
        {34, {"Tom,300,61,1", "Tom", 255, 61, true}},
        // A place outside the MIDI keys' takes the default.
        {35, {"Low,0,10,1", "Low", 0, 64, true}},
        {36, {"High,0,98,1", "High", 0, 64, true}},
        {37, {"Bell,2,70,yes", "Bell", 2, 70, false}},
        {38, {"Bell,2,70,1 ", "Bell", 2, 70, false}},
        {39, {",,,1", "", 255, 64, true}},
    };
    // Three lines that must give no entry: keys 25 and 88 lie just outside the range 26 to 87, and
    // key 40 has an empty value. One of them slipping through would raise the count above the ten
    // cases.
    std::string text = "[Drums]\nPitch25=Below,0,60,1\nPitch88=Above,0,60,1\nPitch40=\n";
    for (const auto& [key, c] : cases)
        text += "Pitch" + std::to_string(key) + "=" + c.value + "\n";
    TQVIniFile file;
    file.LoadFromText(text);
    TQVScore score;
    ReadDrumMapEntries(score, file);

    EXPECT_EQ(score.GetDrumMapCount(), static_cast<int>(cases.size())) << "keys 26 to 87 with a value only";
    EXPECT_FALSE(score.FDrumLookupSuspended);
    for (const auto& [key, c] : cases) {
        SCOPED_TRACE(c.value);
        const TQVDrumMapEntry* entry = FindEntry(score, key);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Name, c.name);
        EXPECT_EQ(entry->StyleIndex, c.style);
        EXPECT_EQ(entry->Position, c.position);
        EXPECT_EQ(entry->Used != 0, c.used);
        // The lookups were built: a used entry is found by its key.
        EXPECT_EQ(score.GetDrumMapEntry(key) == entry, c.used);
    }
}

TEST(DrumMapFile, TheUsersFileComesFirstAndAScoreWithAMapKeepsIt) {
    // Declared first, so that the lookups below see two empty folders and not a map installed on
    // the machine.
    Folders folders;
    TQVScore none;
    EXPECT_EQ(FindDrumMapFile(), "");
    EXPECT_FALSE(ApplyProgramDrumMap(none));
    EXPECT_EQ(none.GetDrumMapCount(), 0);

    Folders::Write(folders.program, "Pitch36=Bass Drum 1,255,61,1\n");
    TQVScore fromProgram;
    EXPECT_TRUE(ApplyProgramDrumMap(fromProgram));
    ASSERT_NE(fromProgram.GetDrumMapEntry(36), nullptr);
    EXPECT_EQ(fromProgram.GetDrumMapEntry(36)->Position, 61);

    // Same key as in the program's file but another name and position, 60 against 61, so the
    // result tells which file was read. The single entry expected below also fits a lookup that
    // takes one file and does not merge both.
    Folders::Write(folders.user, "Pitch36=Kick,255,60,1\n");
    EXPECT_EQ(FindDrumMapFile(), (folders.user / DrumMapFileName).string());
    TQVScore fromUser;
    EXPECT_TRUE(ApplyProgramDrumMap(fromUser));
    ASSERT_EQ(fromUser.GetDrumMapCount(), 1);
    EXPECT_EQ(fromUser.GetDrumMapEntry(36)->Name, "Kick");
    EXPECT_EQ(fromUser.GetDrumMapEntry(36)->Position, 60);

    TQVScore own;
    // The score's own key, 38, differs from the files' key 36. A null lookup for 36 therefore
    // proves that nothing was added to the existing map.
    own.SetDrumMapEntry(38, "Snare", true, 65, 255);
    EXPECT_FALSE(ApplyProgramDrumMap(own));
    ASSERT_EQ(own.GetDrumMapCount(), 1);
    EXPECT_EQ(own.GetDrumMapEntry(36), nullptr);

    // A folder named like the file is no file.
    std::filesystem::remove(folders.user / DrumMapFileName);
    // The file has to be removed first, since a directory cannot be created under a name that a
    // file still holds.
    std::filesystem::create_directory(folders.user / DrumMapFileName);
    EXPECT_EQ(FindDrumMapFile(), (folders.program / DrumMapFileName).string());
}

TEST(DrumMapFile, TheShippedMapHasEveryKeyWithItsNameAndTheDrumSetWhereADrummerReadsIt) {
    const std::filesystem::path path = std::filesystem::path(QV_PROGRAM_DIR) / DrumMapFileName;
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
    TQVIniFile file;
    file.LoadFromFile(path.string());
    // Ordered by key from FirstDrumMapKey, 26, so the index is the key minus 26: "Acoustic Bass
    // Drum" at index 9 belongs to key 35.
    const char* const names[] = {"Finger Snap",    "High Q",
                                 "Slap",           "Scratch Push",
                                 "Scratch Pull",   "Sticks",
                                 "Square Click",   "Metronome Click",
                                 "Metronome Bell", "Acoustic Bass Drum",
                                 "Bass Drum 1",    "Side Stick",
                                 "Acoustic Snare", "Hand Clap",
                                 "Electric Snare", "Low Floor Tom",
                                 "Closed Hi Hat",  "High Floor Tom",
                                 "Pedal Hi-Hat",   "Low Tom",
                                 "Open Hi-Hat",    "Low-Mid Tom",
                                 "Hi-Mid Tom",     "Crash Cymbal 1",
                                 "High Tom",       "Ride Cymbal 1",
                                 "Chinese Cymbal", "Ride Bell",
                                 "Tambourine",     "Splash Cymbal",
                                 "Cowbell",        "Crash Cymbal 2",
                                 "Vibraslap",      "Ride Cymbal 2",
                                 "Hi Bongo",       "Low Bongo",
                                 "Mute Hi Conga",  "Open Hi Conga",
                                 "Low Conga",      "High Timbale",
                                 "Low Timbale",    "High Agogo",
                                 "Low Agogo",      "Cabasa",
                                 "Maracas",        "Short Whistle",
                                 "Long Whistle",   "Short Guiro",
                                 "Long Guiro",     "Claves",
                                 "Hi Wood Block",  "Low Wood Block",
                                 "Mute Cuica",     "Open Cuica",
                                 "Mute Triangle",  "Open Triangle",
                                 "Shaker",         "Jingle Bell",
                                 "Bell Tree",      "Castanets",
                                 "Mute Surdo",     "Open Surdo"};
    // 87 - 26 + 1 = 62 names. A name added or lost stops the build, which keeps the index in the
    // loop below within the array.
    static_assert(std::size(names) == LastDrumMapKey - FirstDrumMapKey + 1);
    TQVScore score;
    ReadDrumMapEntries(score, file);
    ASSERT_EQ(score.GetDrumMapCount(), 62);
    for (int key = FirstDrumMapKey; key <= LastDrumMapKey; ++key) {
        // This lookup finds used entries only, so the shipped file must flag each key as used. The
        // later loops dereference their entries without a check and rely on the assertion here.
        const TQVDrumMapEntry* entry = score.GetDrumMapEntry(key);
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_EQ(entry->Name, names[key - FirstDrumMapKey]) << key;
    }

    // Places: 61 the bottom space, 65 the third space, 69 the space above
    // the staff; style 255 an ordinary head, 0 the cross head.
    constexpr int Normal = 255, Cross = 0;
    struct Drum {
        int key, position, style;
    };
    const Drum kit[] = {
        {35, 61, Normal}, {36, 61, Normal}, {38, 65, Normal}, {40, 65, Normal}, {42, 69, Cross},
        {46, 69, Cross},  {44, 59, Cross},  {51, 68, Cross},  {49, 70, Cross},  {57, 71, Cross},
    };
    for (const Drum& d : kit) {
        EXPECT_EQ(score.GetDrumMapEntry(d.key)->Position, d.position) << d.key;
        EXPECT_EQ(score.GetDrumMapEntry(d.key)->StyleIndex, d.style) << d.key;
    }
    // The toms, ordinary heads from the bottom line to the top space, the
    // higher tom never lower on the staff.
    const int toms[] = {41, 43, 45, 47, 48, 50};
    // The keys rise with the pitch of the toms, and each place must be strictly above the one
    // before, so two toms cannot share a line or space.
    for (size_t i = 0; i < std::size(toms); ++i) {
        const TQVDrumMapEntry* tom = score.GetDrumMapEntry(toms[i]);
        EXPECT_EQ(tom->StyleIndex, Normal) << toms[i];
        EXPECT_TRUE(tom->Position >= 60 && tom->Position <= 67) << toms[i];
        if (i > 0) {
            EXPECT_GT(tom->Position, score.GetDrumMapEntry(toms[i - 1])->Position) << toms[i];
        }
    }
    // A note without a drum style of the score on a drum set place plays a
    // drum set key: no other percussion shares those places.
    for (int key = 35; key <= 51; ++key) {
        const TQVDrumMapEntry* entry = score.GetDrumMapEntry(key);
        // Goes back from a place on the staff to a key, with 0 as the style. The key found may
        // differ from the one asked about, as 35 and 36 share place 61. What counts is that it is
        // at most 59, because the hand percussion from "Hi Bongo" on starts at 60.
        const TQVDrumMapEntry* found = score.GetDrumMapSlot(DrumPositionKey(entry->Position), 0);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_LE(found->Key, 59) << key << " is played as " << found->Name;
    }
}
