// Chord files: what a description writes it reads back; older files, fewer
// sections and longer token heads are read; damaged, cut and oversized
// files are refused and change nothing.
#include <gtest/gtest.h>

#include "chordfixture.h"

#include "platform/base/exception.h"

#include <random>

using namespace qv;
using namespace chordtest;

namespace {

// Builds chord file bytes by hand.
struct TBytes {
    std::vector<uint8_t> Data;
    TBytes& U8(uint8_t v) {
        Data.push_back(v);
        return *this;
    }
    TBytes& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
    TBytes& Text(const std::string& s) {
        U16(static_cast<uint16_t>(s.size()));
        Data.insert(Data.end(), s.begin(), s.end());
        return *this;
    }
    TBytes& Head(uint8_t marker, uint16_t version, uint16_t sections) {
        return U8(marker).Text("Quavertone Chord file").U16(version).U16(sections);
    }
};

// A description with every field set, to see what a read leaves.
std::unique_ptr<TQVChordDescription> Filled() {
    auto d = std::make_unique<TQVChordDescription>();
    d->Tokens = NameTokens({2, 0, 0x00, 0x13});
    d->Description = "old description";
    d->Group = "old group";
    d->FileName = "old";
    d->FixedOctave = true;
    d->AddNote(Note(0x61));
    return d;
}

std::string State(const TQVChordDescription& d) {
    return TokensText(d) + "|" + d.Description + "|" + NotesText(d) + "|" + d.Group + "|" +
           (d.FixedOctave ? "fixed" : "free") + "|" + (d.Loaded ? "loaded" : "new") + "|" + std::to_string(d.Version);
}

void Read(TQVChordDescription& d, const std::vector<uint8_t>& bytes) {
    TQVMemoryStream stream(bytes);
    d.ReadFromStream(stream);
}

} // namespace

TEST(ChordFile, WrittenAndReadBack) {
    const auto written = MinorSeventh();
    TQVChordDescription read;
    EXPECT_FALSE(read.Loaded);
    Read(read, Bytes(*written));
    EXPECT_EQ(TokensText(read), TokensText(*written));
    EXPECT_EQ(TokensText(read), "[m 0 0 0 1 0][7 0 0 2 1 0]");
    EXPECT_EQ(read.Description, "Minor seventh");
    EXPECT_EQ(NotesText(read), "50 52:0 54 56:0");
    EXPECT_EQ(read.Group, "Sevenths");
    EXPECT_FALSE(read.FixedOctave);
    EXPECT_TRUE(read.Loaded);
    EXPECT_EQ(read.Version, ChordFileVersion);
    EXPECT_EQ(read.ChordDisplayName(), "Xm7");
    EXPECT_EQ(read.GetNameForRoot("Eb"), "Ebm7");
    // The layout's fields are stored as the format says.
    const std::vector<uint8_t> bytes = Bytes(*written);
    ASSERT_GT(bytes.size(), 30u);
    EXPECT_EQ(bytes[0], 31);
    EXPECT_EQ(bytes[24] | bytes[25] << 8, 880);
    EXPECT_EQ(bytes[26] | bytes[27] << 8, 5);
    EXPECT_EQ(bytes.back(), 0); // not a fixed octave
}

TEST(ChordFile, OlderFilesFewerSectionsAndLongHeads) {
    // Version 870, one section: one token of the stored text.
    auto d = Filled();
    Read(*d, TBytes().Head(31, 870, 1).Text("maj7").Data);
    EXPECT_EQ(TokensText(*d), "[maj7 0 0 0 0 0]");
    EXPECT_EQ(d->Description, "old description");
    EXPECT_EQ(d->Version, 870);
    EXPECT_TRUE(d->Loaded);

    // Two sections: tokens and description; notes, group and flag stay.
    d = Filled();
    Read(*d, TBytes().Head(31, 880, 2).U16(1).U8(5).U8(0).U8(2).U8(0).U8(1).U8(0).Text("sus4").Text("new").Data);
    EXPECT_EQ(State(*d), "[sus4 0 2 0 1 0]|new|61|old group|fixed|loaded|880");

    // A head longer than five bytes keeps its first five; the text follows.
    d = Filled();
    Read(*d, TBytes().Head(31, 880, 1).U16(2).U8(7).U8(1).U8(2).U8(3).U8(0xFE).U8(0xFF).U8(9).U8(9).Text("a")
                 .U8(3).U8(4).U8(5).U8(6).Text("b").Data);
    EXPECT_EQ(TokensText(*d), "[a 1 2 3 254 255][b 4 5 6 0 0]");
    EXPECT_EQ(d->Tokens[0].Level, -2);

    // The older marker's notes: step + 21 and octave, marks by letter code.
    d = Filled();
    Read(*d, TBytes().Head(51, 870, 5).Text("m").Text("older").U16(3)
                 .U8(2).U8(21).U8(5).U16(0)
                 .U8(3).U8(23).U8(5).U8(0).U16(2).U8(1).U8('g').U8(2).U8('z').U8(0)
                 .U8(2).U8(27).U8(4).U16(1).U8(1).U8('t')
                 .Text("grp").U8(0).Data);
    EXPECT_EQ(State(*d), "[m 0 0 0 0 0]|older|50 52:0 46:6|grp|free|loaded|870");
}

TEST(ChordFile, RefusedFilesChangeNothing) {
    const std::vector<uint8_t> good = Bytes(*MinorSeventh());
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        std::string Message;
    } cases[] = {
        {"marker 0", TBytes().Head(0, 880, 0).Data, "File is not chord"},
        {"version 881", TBytes().Head(31, 881, 0).Data, "Version of file is more then 3.2"},
        {"token count past the end", TBytes().Head(31, 880, 1).U16(40000).Data, ""},
        {"note count past the end", TBytes().Head(31, 880, 3).U16(0).Text("").U16(9000).Data, ""},
        {"older note past the step", TBytes().Head(51, 870, 3).Text("").Text("").U16(1).U8(2).U8(28).U8(5).U16(0).Data,
         "The chord file holds a damaged note"},
        {"empty", {}, ""},
    };
    for (const auto& c : cases) {
        auto d = Filled();
        const std::string before = State(*d);
        try {
            Read(*d, c.Bytes);
            ADD_FAILURE() << c.Name << " was read";
        } catch (const EQVError& e) {
            if (!c.Message.empty()) EXPECT_EQ(e.Message(), c.Message) << c.Name;
        }
        EXPECT_EQ(State(*d), before) << c.Name;
    }

    // A file cut at any byte is refused whole.
    for (size_t length = 0; length < good.size(); ++length) {
        auto d = Filled();
        const std::string before = State(*d);
        EXPECT_THROW(Read(*d, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(length))), EQVError)
            << length;
        EXPECT_EQ(State(*d), before) << length;
    }
}

TEST(ChordFile, RandomCountsAndBytesNeverReadPastTheData) {
    const std::vector<uint8_t> good = Bytes(*MinorSeventh());
    std::mt19937 random(73);
    // Counts above what the bytes hold are refused.
    const size_t tokenCount = 28, noteCount = [&] {
        // After the tokens and the description.
        TQVMemoryStream stream(good);
        TQVChordDescription d;
        d.ReadFromStream(stream);
        size_t at = tokenCount + 2;
        for (const TQVChordToken& t : d.Tokens) at += 1 + 5 + 2 + t.Text.size();
        return at + 2 + d.Description.size();
    }();
    ASSERT_EQ(good[noteCount] | good[noteCount + 1] << 8, 4);
    for (int i = 0; i < 200; ++i) {
        for (const size_t at : {tokenCount, noteCount}) {
            std::vector<uint8_t> bytes = good;
            const auto count = static_cast<uint16_t>(std::uniform_int_distribution<int>(300, 0xFFFF)(random));
            bytes[at] = static_cast<uint8_t>(count);
            bytes[at + 1] = static_cast<uint8_t>(count >> 8);
            auto d = Filled();
            const std::string before = State(*d);
            EXPECT_THROW(Read(*d, bytes), EQVError) << at << " " << count;
            EXPECT_EQ(State(*d), before);
        }
    }
    // Random damage: read or refused, never half-read (run under ASan too).
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> bytes = good;
        const int changes = std::uniform_int_distribution<int>(1, 4)(random);
        for (int k = 0; k < changes; ++k)
            bytes[std::uniform_int_distribution<size_t>(1, bytes.size() - 1)(random)] =
                static_cast<uint8_t>(random());
        auto d = Filled();
        const std::string before = State(*d);
        try {
            Read(*d, bytes);
            EXPECT_TRUE(d->Loaded);
        } catch (const EQVError&) {
            EXPECT_EQ(State(*d), before);
        }
    }
}

TEST(ChordFile, FilesOnDisk) {
    TChordFolders f;
    auto d = MinorSeventh();
    d->SaveByName(f.Folders);
    ASSERT_TRUE(std::filesystem::exists(f.User("minor7")));
    EXPECT_EQ(FileBytes(f.User("minor7")), Bytes(*d));

    // Found by name in the user's templates, then the program's.
    TQVChordDescription byName;
    byName.FileName = "minor7";
    EXPECT_TRUE(byName.LoadByName(f.Folders));
    EXPECT_EQ(byName.Group, "Sevenths");
    std::filesystem::copy_file(f.User("minor7"), f.Program("shipped"));
    TQVChordDescription shipped;
    shipped.FileName = "shipped";
    EXPECT_TRUE(shipped.LoadByName(f.Folders));
    TQVChordDescription missing;
    missing.FileName = "none";
    EXPECT_FALSE(missing.LoadByName(f.Folders));
    EXPECT_FALSE(missing.Loaded);

    // LoadFromFile names the description after its file.
    TQVChordDescription fromFile;
    EXPECT_TRUE(fromFile.LoadFromFile(f.Program("shipped")));
    EXPECT_EQ(fromFile.FileName, "shipped");
    EXPECT_FALSE(fromFile.LoadFromFile(f.Root() + "/nothing.chd"));

    // Over 1 MiB: refused unread.
    std::vector<uint8_t> big = Bytes(*d);
    big.resize(2 << 20, 0);
    WriteBytes(f.Root() + "/big.chd", big);
    TQVChordDescription large;
    EXPECT_THROW(large.LoadFromFile(f.Root() + "/big.chd"), EQVError);
    EXPECT_FALSE(large.Loaded);
    EXPECT_EQ(large.FileName, "");

    // A name that is no base name is never made a path.
    for (const char* name : {"../x", "a/b", "a\\b", "..", ".", "", "tab\there"}) {
        auto bad = MinorSeventh(name);
        EXPECT_THROW(bad->SaveByName(f.Folders), EQVError) << name;
        TQVChordDescription load;
        load.FileName = name;
        EXPECT_FALSE(load.LoadByName(f.Folders)) << name;
        EXPECT_FALSE(IsChordBaseName(name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(f.Root() + "/data/x.chd"));
    EXPECT_TRUE(IsChordBaseName("Dominant 7 (jazz)"));

    // A write that cannot take the target's place leaves it as it was and
    // no temporary file behind.
    std::filesystem::create_directories(f.User("taken") + "/inside");
    EXPECT_THROW(MinorSeventh("taken")->SaveByName(f.Folders), EQVError);
    EXPECT_TRUE(std::filesystem::is_directory(f.User("taken") + "/inside"));
    for (const auto& entry : std::filesystem::directory_iterator(f.Folders.UserTemplates))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}
