/*
 * Checks how a TQVScore is written to and read from streams and files. BuildScore fills a score,
 * ScoreFileSave and ScoreFileLoad pass it through memory, and the tests compare bytes or values,
 * often after patching header fields or cutting the data short. The tests of disk saves work in a
 * temporary folder that they clear first, and look at permissions, leftover .tmp files and the
 * order of syncing. Two things are shared by the whole process: the table of item classes, which
 * the fixture and NestedNotesFile change, and GOnSync, which the fsync defined here calls.
 */
#include "tests/support/tempdir.h"
#include "model/column.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/exception.h"
#include "platform/base/extended.h"
#include "testitems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace qv;
using namespace qvtest;

namespace {

// A score with two parts of two measures, a voice on each staff, items in
// measures, columns and the score, texts, fonts, terms, page flags and
// bottom offsets: something of everything the file holds.
void BuildScore(TQVScore& score) {
    // Objects attach themselves to the owner passed to the constructor, so the new pieces, parts
    // and staves are reached through the score and are not deleted here.
    auto* piece = new TQVPiece(&score);
    for (int p = 0; p < 2; ++p) {
        auto* part = new TQVPart(piece);
        auto* staff = new TQVStaff(part);
        // Adds a voice only when the staff came without one, so the score holds a voice whichever
        // way the constructor behaves.
        if (staff->GetVoiceCount() == 0) staff->AddNewVoice();
        for (int m = 0; m < 2; ++m) {
            TQVMeasure* measure = part->EnsureMeasure(m);
            // The cast is right only while TestItemType is registered to create a TTestItem, so
            // BuildScore has to run inside the ScoreFile fixture. Each text names its place: part
            // 1, measure 0 gets "p1m0". The tests use these texts to tell which part or measure
            // was read, and to find it in the raw bytes.
            auto* item = static_cast<TTestItem*>(CreateItem(TestItemType, measure));
            item->Text = "p" + std::to_string(p) + "m" + std::to_string(m);
        }
    }
    piece->EnsureColumn(1);
    static_cast<TTestItem*>(CreateItem(TestItemType, piece->GetColumn(0)))->Text = "column";
    static_cast<TTestItem*>(CreateItem(TestItemType, &score))->Text = "page text";
    score.Composer = "Composer";
    score.Poet = "Poet";
    score.Rights = "Rights";
    score.Description() = {"line one", "line two"};
    score.PageFlags() = {1, 16, 0};
    // One offset is negative, so that the round trip also shows that the sign survives.
    score.StaffBottomOffsets() = {8, -16};
    score.TextFonts()[3] = {"Arial", 12};
    TQVTermEntry term;
    term.Name = "allegro";
    term.Data = std::make_unique<TQVTermData>();
    term.Data->SetValues(2, 0, 132);
    // The entry owns its data through a unique_ptr, so it can only be moved into the list, not
    // copied.
    score.Terms().push_back(std::move(term));
    score.SetPassword("secret");
}

std::vector<uint8_t> ScoreFileSave(TQVScore& score) {
    TQVMemoryStream s;
    score.SaveToStream(s);
    return s.Data();
}

// The stream is built from the bytes, so reading begins at the marker. An EQVError from the reader
// passes on to the caller.
void ScoreFileLoad(TQVScore& score, const std::vector<uint8_t>& bytes) {
    TQVMemoryStream s(bytes);
    score.LoadFromStream(s);
}

// The offset of a section in a saved plain file is found by saving the same
// score with the sections after it emptied; simpler: patch fields at known
// positions of the header.
constexpr size_t RecordAt = 1 + 2 + 17 + 2 + 2 + 2; // marker, signature, version, sections, length

// Makes a file or folder immutable (or not) where the file system and the
// user's rights allow it. Returns whether it took effect.
bool SetImmutable(const std::filesystem::path& path, bool immutable) {
    // Opening for reading is enough for the flag calls and works for folders as well as files.
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    // The present flags are read first and only the immutable bit is changed, so other attributes
    // of the file stay as they are. The kernel refuses the change to a process without the needed
    // capability, and the result is then false.
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

// Makes a folder refuse new files, also for root (whom permissions do not
// stop): an immutable folder where the file system allows it. Returns
// whether it took effect.
bool SetFolderReadOnly(const std::filesystem::path& dir, bool readOnly) {
    // Mode 0555 takes away the right to create or rename entries in the folder, which is enough
    // for an ordinary user. A caller that gets true must call again with false, or later steps in
    // the folder, its removal included, will fail.
    if (geteuid() != 0) return chmod(dir.c_str(), readOnly ? 0555 : 0755) == 0;
    return SetImmutable(dir, readOnly);
}

// Gives an empty string for a file that cannot be opened, so a missing file fails a comparison
// with expected contents.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Keeps the setuid, setgid and sticky bits as well as the nine access bits. A failed stat gives 0,
// which is none of the modes the tests expect, so a missing file shows up as a mismatch.
mode_t Permissions(const std::filesystem::path& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Every fsync of the test program passes through this handler, so that a
// test can see what is synced and when.
std::function<void(int fd)> GOnSync;

// Clears the handler on every way out of the scope, so a lambda that refers to a test's locals is
// not called after they are gone. There is one global slot and the destructor empties it rather
// than restoring an earlier handler, so these must not be nested.
struct ScopedSyncHandler {
    explicit ScopedSyncHandler(std::function<void(int)> handler) { GOnSync = std::move(handler); }
    ~ScopedSyncHandler() { GOnSync = nullptr; }
};

// An item that writes the bytes it is given as its block.
class TRawItem : public TQVItem {
public:
    using TQVItem::TQVItem;
    // Nothing is added around the bytes, so they must already begin with the block's own length
    // field.
    void SaveToStream(TQVStream& s) const override { s.WriteBuffer(Bytes.data(), Bytes.size()); }
    std::vector<uint8_t> Bytes;
};

// The block of a note that holds a note that holds a note ..., depth notes in
// all, each with an empty record (a note of defaults).
std::vector<uint8_t> NestedNoteBlock(int depth) {
    TQVMemoryStream s;
    for (int level = 0; level < depth; ++level) {
        const bool holdsOne = level + 1 < depth;
        // A level takes 10 bytes (length 4, sections 2, record length 2, child count 2) plus 1
        // type byte when it holds another. The length leaves out its own 4 bytes, so the innermost
        // is 6 and each level outward adds 11. For depth 3 the lengths are 28, 17 and 6. Writing
        // the lengths in advance lets a plain loop build a million levels without recursion.
        s.WriteU32(static_cast<uint32_t>(6 + 11 * (depth - 1 - level)));
        s.WriteU16(2); // sections: the record and the child list
        s.WriteU16(0); // an empty record
        s.WriteU16(holdsOne ? 1 : 0);
        // The type byte stands before the child's block, which the next turn of the loop writes.
        if (holdsOne) s.WriteU8(itNote);
    }
    return s.Data();
}

// A score file whose first measure holds the nested notes and after them a
// test item "after".
std::vector<uint8_t> NestedNotesFile(int depth) {
    // The normal creator is kept so that it can be put back; the readers of the returned bytes
    // need real notes, not TRawItem.
    const TQVItemCreator noteClass = ItemClassCreator(itNote);
    const auto block = NestedNoteBlock(depth);
    // While this creator is in place, a note made by CreateItem is a TRawItem that saves the
    // prepared block under the type byte of a note. The lambda refers to the local block, so it
    // must not stay registered after this function returns.
    RegisterItemClass({itNote}, [&](TQVObject* owner) {
        auto* raw = new TRawItem(owner);
        raw->Bytes = block;
        return raw;
    });
    std::vector<uint8_t> bytes;
    {
        TQVScore score;
        auto* part = new TQVPart(new TQVPiece(&score));
        new TQVStaff(part);
        TQVMeasure* measure = part->EnsureMeasure(0);
        CreateItem(itNote, measure);
        static_cast<TTestItem*>(CreateItem(TestItemType, measure))->Text = "after";
        bytes = ScoreFileSave(score);
    }
    RegisterItemClass({itNote}, noteClass);
    return bytes;
}

// Registers classes for the test item and the lyric type for each test, through members that live
// as long as the test does.
class ScoreFile : public ::testing::Test {
protected:
    ScopedItemClass FItems{TestItemType};
    ScopedItemClass FLyrics{itLyric};
};

} // namespace

// Defined in the program itself, so calls that link to fsync land here instead of in the C
// library. The handler runs before the real sync and sees the state of the disk at that moment.
// The kernel is called through syscall, because calling fsync here would recurse without end; the
// result and errno are those of the real call.
extern "C" int fsync(int fd) {
    if (GOnSync) GOnSync(fd);
    return static_cast<int>(syscall(SYS_fsync, fd));
}

TEST_F(ScoreFile, SaveLoadSaveIsByteIdentical) {
    TQVScore score;
    BuildScore(score);
    const auto first = ScoreFileSave(score);
    TQVScore copy;
    ScoreFileLoad(copy, first);
    // Equal bytes cover each stored field at once, but would also hold if a field were lost on
    // both saves. The checks below therefore look at the values themselves.
    EXPECT_EQ(ScoreFileSave(copy), first);

    ASSERT_EQ(copy.GetPieceCount(), 1);
    TQVPiece* piece = copy.GetPiece(0);
    ASSERT_EQ(piece->GetPartCount(), 2);
    EXPECT_EQ(static_cast<TTestItem*>(piece->GetPart(1)->GetMeasure(1)->GetItem(0))->Text, "p1m1");
    EXPECT_EQ(static_cast<TTestItem*>(piece->GetColumn(0)->GetItem(0))->Text, "column");
    EXPECT_EQ(static_cast<TTestItem*>(copy.GetItem(0))->Text, "page text");
    EXPECT_EQ(copy.Description(), (TQVStringList{"line one", "line two"}));
    EXPECT_EQ(copy.PageFlags(), (std::vector<uint8_t>{1, 16, 0}));
    EXPECT_EQ(copy.StaffBottomOffsets(), (std::vector<int16_t>{8, -16}));
    EXPECT_EQ(copy.TextFonts()[3], (TQVTextFont{"Arial", 12}));
    ASSERT_EQ(copy.Terms().size(), 1u);
    EXPECT_EQ(copy.Terms()[0].Data->Value2(), 132);
    // The password was set in lower case, so this also shows that the check ignores case.
    EXPECT_TRUE(copy.CheckPassword("SECRET"));
    // The number of the file format; a change of the written version has to be carried over to
    // this line.
    EXPECT_EQ(copy.FileVersion(), 1096);
}

TEST_F(ScoreFile, LockedFileWritesItemsFirstAndReadsBack) {
    TQVScore score;
    BuildScore(score);
    score.SetProtected(true);
    const auto bytes = ScoreFileSave(score);
    EXPECT_EQ(bytes[0], 252);
    // After the page settings block: the item count and the first item's
    // type byte.
    TQVMemoryStream s(bytes);
    // The settings record is 248 bytes long, so position 274 holds the length of the page settings
    // block. ReadU32 moves past that length before Skip jumps over the block, which leaves the
    // stream at the item count.
    s.SetPosition(RecordAt + 248);
    s.Skip(s.ReadU32());
    EXPECT_EQ(s.ReadU16(), 1);
    EXPECT_EQ(s.ReadU8(), TestItemType);
    TQVScore copy;
    ScoreFileLoad(copy, bytes);
    EXPECT_TRUE(copy.Protected());
    EXPECT_EQ(ScoreFileSave(copy), bytes);
    EXPECT_EQ(copy.GetItemCount(), 1);
    EXPECT_EQ(copy.GetPiece(0)->GetPartCount(), 2);
}

TEST_F(ScoreFile, TheFileNeverHoldsThePassword) {
    TQVScore score;
    score.SetPasswordField("PlainFromOldFile");
    const auto bytes = ScoreFileSave(score);
    const std::string text(bytes.begin(), bytes.end());
    // Searches the raw bytes, so the text would be found in whatever section it stood. The load
    // that follows shows that the password still works, given here in another case.
    EXPECT_EQ(text.find("PlainFromOldFile"), std::string::npos);
    TQVScore copy;
    ScoreFileLoad(copy, bytes);
    EXPECT_TRUE(copy.CheckPassword("plainfromoldfile"));
}

TEST_F(ScoreFile, ScoreLevelLyricsAreDroppedAndUnknownItemsSkipped) {
    TQVScore score;
    // The lyric belongs to the score itself, not to a measure. Only the item after it may come
    // back; the test does not tell whether the lyric goes at saving or at reading.
    CreateItem(itLyric, &score);
    static_cast<TTestItem*>(CreateItem(TestItemType, &score))->Text = "kept";
    auto bytes = ScoreFileSave(score);
    TQVScore copy;
    ScoreFileLoad(copy, bytes);
    ASSERT_EQ(copy.GetItemCount(), 1);
    EXPECT_EQ(static_cast<TTestItem*>(copy.GetItem(0))->Text, "kept");

    // An item type with no class is skipped by its block length.
    ScopedItemClass unknown(TestOwnerType);
    TQVScore other;
    CreateItem(TestOwnerType, &other);
    static_cast<TTestItem*>(CreateItem(TestItemType, &other))->Text = "after";
    bytes = ScoreFileSave(other);
    // The class is needed to save the item and is taken away before reading, so the reader meets a
    // type it cannot create. The item "after" is found only if the skip ends exactly at its type
    // byte.
    UnregisterItemClass({TestOwnerType});
    TQVScore read;
    ScoreFileLoad(read, bytes);
    ASSERT_EQ(read.GetItemCount(), 1);
    EXPECT_EQ(static_cast<TTestItem*>(read.GetItem(0))->Text, "after");
}

TEST_F(ScoreFile, SettingsRecordRulesOnReading) {
    TQVScore score;
    score.Settings().SetI32(ScoreRec::PageCount, 7);
    auto bytes = ScoreFileSave(score);
    EXPECT_EQ(bytes[RecordAt + ScoreRec::PageCount], 0); // always written as 0

    struct Case {
        int32_t pageCount;
        int32_t expected;
    };
    // The two cases stand on either side of the limit: 1000 is kept and 1001 becomes 0.
    for (const Case c : {Case{1001, 0}, Case{1000, 1000}}) {
        auto patched = bytes;
        // Writes the count as four bytes, lowest first: 1001 is 0x3E9 and becomes E9 03 00 00.
        for (int i = 0; i < 4; ++i) patched[RecordAt + ScoreRec::PageCount + i] = (c.pageCount >> (8 * i)) & 0xFF;
        // A stem length of 40 in the file is not taken; it reads as 21 in both cases.
        patched[RecordAt + ScoreRec::StemLength] = 40;
        TQVScore read;
        ScoreFileLoad(read, patched);
        EXPECT_EQ(read.Settings().I32(ScoreRec::PageCount), c.expected);
        EXPECT_EQ(read.StemLength(), 21);
    }
}

TEST_F(ScoreFile, ShortSettingsRecordCopiesTheStaffAlignment) {
    // A file with a 100-byte record and only the first section.
    TQVMemoryStream s;
    // The header is written by hand, because ScoreFileSave writes the current version and a full
    // record. The section count of 1 lets the file end right after the record.
    s.WriteU8(251);
    WriteScoreString(s, "Brasvel data file");
    s.WriteU16(1050);
    s.WriteU16(1);
    s.WriteU16(100);
    std::vector<uint8_t> record(100, 0);
    record[ScoreRec::AlignStaves] = 0;
    record[ScoreRec::AutoJoin] = 5;
    s.WriteBytes(record);
    TQVScore read;
    // Set before loading to show that a field past the 100 stored bytes keeps the value it had,
    // instead of being cleared.
    read.Settings().SetU8(ScoreRec::NoteOffset, 99);
    // Writing left the position at the end, so the stream has to be rewound before it is read.
    s.SetPosition(0);
    read.LoadFromStream(s);
    EXPECT_EQ(read.AutoJoin(), 5);
    EXPECT_EQ(read.Settings().U8(ScoreRec::AlignLastPage), 0);     // took offset 28
    EXPECT_EQ(read.Settings().U8(ScoreRec::AlignLastSystem), 1);   // preset
    EXPECT_EQ(read.Settings().U8(ScoreRec::NoteOffset), 99);       // beyond the stored record
    EXPECT_EQ(read.GetPieceCount(), 0);
    EXPECT_EQ(read.StemLength(), 21);
}

TEST_F(ScoreFile, VersionFixUps) {
    TQVScore score;
    score.Settings().SetU16(ScoreRec::BeamEighths, 24);
    score.TextFonts()[0] = {"Arial", 20};
    score.Page()->SetPaperSize(TQVPaperSize::Letter);
    auto bytes = ScoreFileSave(score);
    // Loads the same bytes under another version number, so differences between the results come
    // only from the rules for that version. The number is stored low byte first: 1032 is 0x408 and
    // becomes 08 04 at offsets 20 and 21.
    auto withVersion = [&](uint16_t version) {
        auto patched = bytes;
        patched[1 + 2 + 17] = version & 0xFF;
        patched[1 + 2 + 17 + 1] = version >> 8;
        auto read = std::make_unique<TQVScore>();
        ScoreFileLoad(*read, patched);
        return read;
    };
    {
        auto read = withVersion(1032);
        // The first page was set to Letter, so A4 shows that the second page does not take its
        // size from the first at this version.
        EXPECT_EQ(read->SecondPage()->PaperSize(), TQVPaperSize::A4);
        EXPECT_EQ(read->FileVersion(), 1032);
    }
    {
        auto read = withVersion(1039);
        // The same stored 24 gives 7.9375 here and 8.0 at version 1076 below, so the conversion of
        // the beam width depends on the version.
        EXPECT_NEAR(read->LineWidth(ScoreRec::BeamWidth), 7.9375, 1e-5);
    }
    {
        // Before 1077 the font values of the file are not taken.
        auto read = withVersion(1076);
        EXPECT_EQ(read->TextFonts()[0].Name, "Arial");
        // The name still comes from the file, but the stored size 20 gives way to 8. From version
        // 1077 on the size is taken as well.
        EXPECT_EQ(read->TextFonts()[0].Size, 8);
        EXPECT_EQ(withVersion(1077)->TextFonts()[0].Size, 20);
        EXPECT_EQ(read->LineWidth(ScoreRec::BeamWidth), 8.0f);
        EXPECT_EQ(read->SecondPage()->PaperSize(), score.SecondPage()->PaperSize());
    }
}

TEST_F(ScoreFile, ZoomAndTempoFromTheFile) {
    // Without a window both are written as 100; reading without a window
    // skips them.
    {
        TQVScore bare;
        const auto bytes = ScoreFileSave(bare);
        TQVScore target;
        TQVScoreView w;
        w.SetScore(&target);
        // Values other than 100, so that the checks below show that the file has replaced them.
        w.FZoom = 300;
        w.FTempoScale = 50;
        ScoreFileLoad(target, bytes);
        EXPECT_EQ(w.FZoom, 100);
        EXPECT_EQ(w.FTempoScale, 100);
        TQVScore windowless;
        EXPECT_NO_THROW(ScoreFileLoad(windowless, bytes));
    }

    struct Case {
        int32_t zoom;
        int32_t tempo;
        int32_t expectedZoom;
        int32_t expectedTempo;
    };
    // The first pair passes unchanged. A zoom of 1000 comes back as 100, while 999 comes back as
    // 975 and -5 as 25. The tempo is held between 10 and 1000, so 0 becomes 10 and 100000 becomes
    // 1000.
    const Case cases[] = {{150, 80, 150, 80}, {1000, 0, 100, 10}, {999, 100000, 975, 1000}, {-5, 100, 25, 100}};
    for (const auto& c : cases) {
        TQVScore source;
        TQVScoreView v;
        v.SetScore(&source);
        v.FZoom = c.zoom;
        v.FTempoScale = c.tempo;
        const auto data = ScoreFileSave(source);
        TQVScore target;
        TQVScoreView w;
        w.SetScore(&target);
        ScoreFileLoad(target, data);
        EXPECT_EQ(w.FZoom, c.expectedZoom) << c.zoom;
        EXPECT_EQ(w.FTempoScale, c.expectedTempo) << c.tempo;
    }
}

TEST_F(ScoreFile, NotAScoreFile) {
    // An empty file, an unknown marker, and a file with a known marker and version 1096 (48 04)
    // but the signature "abc". The last one shows that the marker alone is not enough.
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {7, 0, 0},
        {251, 3, 0, 'a', 'b', 'c', 0x48, 0x04, 0, 0},
    };
    for (const auto& bytes : bad) {
        TQVScore score;
        TQVMemoryStream s(bytes);
        EXPECT_THROW(score.LoadFromStream(s), EQVError);
        // The update count must be back at 0 after a failed load too, or the score would be left
        // in the middle of an update.
        EXPECT_EQ(score.UpdateCount(), 0);
    }
    try {
        TQVScore score;
        TQVMemoryStream s({9});
        score.LoadFromStream(s);
        FAIL() << "a file of marker 9 was read";
    } catch (const EQVError& e) {
        EXPECT_EQ(e.Message(), "This is not Brasvel file");
    }
}

TEST_F(ScoreFile, TruncatedFilesKeepWhatWasRead) {
    TQVScore score;
    BuildScore(score);
    const auto bytes = ScoreFileSave(score);

    // Texts of the file, each with where the read score keeps it.
    auto itemText = [](const TQVItem* item) { return item ? static_cast<const TTestItem*>(item)->Text : ""; };
    auto measureText = [&](TQVScore& s, int part, int measure) {
        const TQVPiece* piece = s.GetPiece(0);
        const TQVPart* p = piece ? piece->GetPart(part) : nullptr;
        const TQVMeasure* m = p ? p->GetMeasure(measure) : nullptr;
        return m ? itemText(m->GetItem(0)) : "";
    };
    const std::pair<std::string, std::function<std::string(TQVScore&)>> texts[] = {
        {"p0m0", [&](TQVScore& s) { return measureText(s, 0, 0); }},
        {"p0m1", [&](TQVScore& s) { return measureText(s, 0, 1); }},
        {"p1m1", [&](TQVScore& s) { return measureText(s, 1, 1); }},
        {"column", [&](TQVScore& s) {
             const TQVColumn* c = s.GetPiece(0) ? s.GetPiece(0)->GetColumn(0) : nullptr;
             return c ? itemText(c->GetItem(0)) : "";
         }},
        {"page text", [&](TQVScore& s) { return itemText(s.GetItem(0)); }},
        {"Composer", [](TQVScore& s) { return s.Composer; }},
        {"Rights", [](TQVScore& s) { return s.Rights; }},
        {"line two", [](TQVScore& s) { return s.Description().size() == 2 ? s.Description()[1] : ""; }},
        {"allegro", [](TQVScore& s) { return s.Terms().empty() ? "" : s.Terms()[0].Name; }},
    };
    std::vector<size_t> ends;
    for (const auto& [text, kept] : texts) {
        const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
        ASSERT_NE(at, bytes.end()) << text;
        // Stores the offset just past each text. The search takes the first match, so a text must
        // not occur earlier in the file for another reason. A text of 7 bytes found at offset 500
        // ends at 507: the cut at 504 does not ask for it, the cut at 511 does.
        ends.push_back(static_cast<size_t>(at - bytes.begin()) + text.size());
    }

    // Steps of 7 keep the number of loads down while the cuts still fall inside fields as well as
    // between them. The first cut is the empty file.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        TQVScore read;
        TQVMemoryStream s(part);
        try {
            read.LoadFromStream(s);
        } catch (const EQVError&) {
        }
        EXPECT_EQ(read.UpdateCount(), 0);
        for (size_t i = 0; i < ends.size(); ++i) {
            if (cut >= ends[i]) {
                EXPECT_EQ(texts[i].second(read), texts[i].first) << "cut at " << cut;
            }
        }
    }
}

TEST_F(ScoreFile, PartAndPieceFiles) {
    const auto dir = qvtest::TestTempPath("qv_scope_files");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    TQVScore score;
    BuildScore(score);
    // A second, empty piece makes the scopes differ: the piece file must hold one piece and the
    // whole file two.
    new TQVPiece(&score);
    TQVScoreView view;
    view.SetScore(&score);
    // The part to save is the one under the cursor of the view, which is why the part file is
    // expected to hold "p1m0".
    view.FCursorPart = 1;
    score.SetModified(true);

    score.SavePartToFile((dir / "part.sfd").string());
    // Saving a part does not save the whole score, so the modified mark stays. Only SaveToFile
    // below clears it. The scope must also be back at 0, or that later save would still be
    // limited.
    EXPECT_TRUE(score.Modified());
    EXPECT_EQ(score.SaveScope(), 0);
    TQVScore part;
    part.LoadFromFile((dir / "part.sfd").string());
    ASSERT_EQ(part.GetPieceCount(), 1);
    ASSERT_EQ(part.GetPiece(0)->GetPartCount(), 1);
    EXPECT_EQ(static_cast<TTestItem*>(part.GetPiece(0)->GetPart(0)->GetMeasure(0)->GetItem(0))->Text, "p1m0");
    EXPECT_EQ(part.Settings().U8(ScoreRec::ViewStyle), static_cast<uint8_t>(TQVViewStyle::vsPart));

    score.SavePieceToFile((dir / "piece.sfd").string());
    TQVScore piece;
    piece.LoadFromFile((dir / "piece.sfd").string());
    EXPECT_EQ(piece.GetPieceCount(), 1);
    EXPECT_EQ(piece.GetPiece(0)->GetPartCount(), 2);

    score.SaveToFile((dir / "whole.sfd").string());
    EXPECT_FALSE(score.Modified());
    TQVScore whole;
    whole.LoadFromFile((dir / "whole.sfd").string());
    EXPECT_EQ(whole.GetPieceCount(), 2);
    std::filesystem::remove_all(dir);
}

TEST_F(ScoreFile, LoadFromFileByExtension) {
    const auto dir = qvtest::TestTempPath("qv_load_ext");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    TQVScore score;
    new TQVPiece(&score);
    // A missing file is reported and changes nothing.
    try {
        score.LoadFromFile((dir / "missing.sfd").string());
        FAIL();
    } catch (const EQVError& e) {
        EXPECT_NE(e.Message().find("missing.sfd"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(score.GetPieceCount(), 1);

    for (const char* name : {"a.MID", "b.midi", "c.kar", "d.xml", "e.gp4", "f.musicxml", "g.MusicXML"}) {
        // The temporary stream is closed at the end of the statement, so the contents are on file
        // before the load opens it.
        std::ofstream((dir / name).string()) << "data";
        EXPECT_THROW(score.LoadFromFile((dir / name).string()), EQVError) << name;
    }
    // MusicXML under both its extensions, without a reader installed; a
    // compressed one names what it is.
    const std::pair<const char*, const char*> messages[] = {
        {"d.xml", "Reading MusicXML files is not supported yet"},
        {"f.musicxml", "Reading MusicXML files is not supported yet"},
        {"h.mxl", "Reading compressed MusicXML files (.mxl) is not supported yet"}};
    for (const auto& [name, message] : messages) {
        std::ofstream((dir / name).string()) << "PK";
        try {
            score.LoadFromFile((dir / name).string());
            ADD_FAILURE() << name;
        } catch (const EQVError& e) {
            EXPECT_EQ(e.Message(), message) << name;
        }
    }
    // Without their readers those formats leave the score as it was.
    EXPECT_EQ(score.GetPieceCount(), 1);
    // An extension that belongs to no other format goes to the native reader, whose marker check
    // gives the message.
    std::ofstream((dir / "plain.txt").string()) << "not a score";
    try {
        score.LoadFromFile((dir / "plain.txt").string());
        FAIL();
    } catch (const EQVError& e) {
        EXPECT_EQ(e.Message(), "This is not Brasvel file");
    }
    // A native file cut short says so (not only "Stream read error").
    TQVScore full;
    BuildScore(full);
    const auto bytes = Save(full);
    const auto cut = dir / "cut.sfd";
    // 40 bytes take in the 26-byte header and 14 bytes of the settings record, so the file is
    // recognised as a score before the data runs out.
    std::ofstream(cut.string(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 40);
    try {
        score.LoadFromFile(cut.string());
        FAIL();
    } catch (const EQVError& e) {
        EXPECT_NE(e.Message().find("damaged or cut short"), std::string::npos) << e.Message();
    }
    std::filesystem::remove_all(dir);
}

TEST_F(ScoreFile, FailedSavesLeaveTheOldFile) {
    const auto dir = qvtest::TestTempPath("qv_failed_save");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string target = (dir / "score.sfd").string();
    std::ofstream(target) << "old contents";
    TQVScore score;
    BuildScore(score);

    // A folder that does not exist: nothing can be written there.
    EXPECT_THROW(score.SaveToFile((dir / "missing" / "x.sfd").string()), EQVError);

    // A folder that takes no new files.
    if (SetFolderReadOnly(dir, true)) {
        EXPECT_THROW(score.SaveToFile(target), EQVError);
        // Must come before the next steps, which create folders inside dir and in the end remove
        // it.
        SetFolderReadOnly(dir, false);
    }
    // The target is a folder: the new file cannot take its place.
    std::filesystem::create_directories(dir / "folder.sfd" / "inside");
    // A rename cannot put a file in the place of a folder, so this save fails at its last step,
    // when the temporary file already exists.
    EXPECT_THROW(score.SaveToFile((dir / "folder.sfd").string()), EQVError);

    std::ifstream in(target);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "old contents");
    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    std::filesystem::remove_all(dir);
}

TEST_F(ScoreFile, SavingOverAFileKeepsItsPermissions) {
    const auto dir = qvtest::TestTempPath("qv_save_mode");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto target = dir / "score.sfd";
    TQVScore score;
    BuildScore(score);
    for (const mode_t mode : {0600, 0640, 0444, 0755}) {
        // Removed first because an ordinary user could not open the file left with mode 0444 by
        // the turn before.
        std::filesystem::remove(target);
        std::ofstream(target) << "old";
        // Set with chmod because the mode of a newly created file is cut down by the umask. With
        // 0444 the save must succeed although the old file cannot be opened for writing.
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        score.SaveToFile(target.string());
        EXPECT_EQ(Permissions(target), mode) << std::oct << mode;
        TQVScore read;
        read.LoadFromFile(target.string());
        EXPECT_EQ(read.GetPieceCount(), 1);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(ScoreFile, ANewFileFollowsTheUmaskAndAFailedSaveNamesTheFileAndTheReason) {
    const auto dir = qvtest::TestTempPath("qv_new_mode");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    TQVScore score;
    BuildScore(score);
    for (const mode_t mask : {022, 077, 002}) {
        // The umask belongs to the whole process, so it is put back right after the save and
        // before anything else creates files.
        const mode_t previous = umask(mask);
        const auto target = dir / ("new" + std::to_string(mask) + ".sfd");
        score.SaveToFile(target.string());
        umask(previous);
        // A new file starts from 0666 less the mask: 022 gives 0644, 077 gives 0600 and 002 gives
        // 0664.
        EXPECT_EQ(Permissions(target), 0666u & ~mask) << std::oct << mask;
    }
    // A folder the user may not write in (unless the tests run as root).
    const auto locked = dir / "locked";
    std::filesystem::create_directories(locked);
    chmod(locked.c_str(), 0500);
    const auto target = locked / "score.sfd";
    // (Run as root, every folder is writable: that half is left out.)
    if (access(locked.c_str(), W_OK) != 0) {
        try {
            score.SaveToFile(target.string());
            ADD_FAILURE() << "saved into a read-only folder";
        } catch (const EQVError& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find(target.string()), std::string::npos) << text;
            EXPECT_NE(text.find("Permission denied"), std::string::npos) << text;
        }
    }
    chmod(locked.c_str(), 0700);
    std::filesystem::remove_all(dir);
}

TEST_F(ScoreFile, ARefusedRenameLeavesTheOldFileAsItWas) {
    const auto dir = qvtest::TestTempPath("qv_refused_rename");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto target = dir / "score.sfd";
    std::ofstream(target) << "old contents";
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    // The temporary file is written beside an immutable target, which it
    // cannot replace.
    if (!SetImmutable(target, true)) GTEST_SKIP() << "no immutable files here";
    TQVScore score;
    BuildScore(score);
    EXPECT_THROW(score.SaveToFile(target.string()), EQVError);
    // The flag has to come off before the folder is removed, since an immutable file cannot be
    // deleted.
    SetImmutable(target, false);
    EXPECT_EQ(FileText(target), "old contents");
    EXPECT_EQ(Permissions(target), 0600u);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    std::filesystem::remove_all(dir);
}

TEST_F(ScoreFile, SavingSyncsTheFolderAfterTheRename) {
    const auto dir = qvtest::TestTempPath("qv_sync_folder");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto target = dir / "score.sfd";
    std::ofstream(target) << "old";
    TQVScore score;
    BuildScore(score);
    // The expected size of the new file. The old one holds 3 bytes, so the size alone tells the
    // handler which of the two stands under the target name.
    const auto size = ScoreFileSave(score).size();
    struct stat folder {};
    ASSERT_EQ(stat(dir.c_str(), &folder), 0);
    int folderSyncs = 0;
    bool renamedBefore = false;
    {
        ScopedSyncHandler handler([&](int fd) {
            struct stat st {};
            // A descriptor carries no path, so the folder is recognised by its device and inode.
            // Syncs of other files, such as the one being written, are passed over.
            if (fstat(fd, &st) != 0 || st.st_dev != folder.st_dev || st.st_ino != folder.st_ino) return;
            ++folderSyncs;
            // Runs before the sync itself: the new size here means that the rename was done first,
            // so the folder sync covers it.
            renamedBefore = std::filesystem::file_size(target) == size;
        });
        score.SaveToFile(target.string());
    }
    EXPECT_EQ(folderSyncs, 1);
    EXPECT_TRUE(renamedBefore);
    std::filesystem::remove_all(dir);
}

TEST_F(ScoreFile, SettingsStreamReadsWhatItWrites) {
    TQVScore score;
    score.Composer = "Someone";
    score.Description() = {"about"};
    score.TextFonts()[5] = {"Courier New", 13};
    score.AddDrumStyle("x", 1, 2, 90, "Corvant Glyphs", 211, 3, 4);
    TQVTermEntry term;
    term.Name = "rit.";
    term.Data = std::make_unique<TQVTermData>();
    term.Data->SetValues(2, 1, -20);
    score.Terms().push_back(std::move(term));
    score.SecondPage()->SetPaperSize(TQVPaperSize::A5);
    score.SetAutoJoin(4);
    TQVMemoryStream s;
    score.SaveSettingsToStream(s);

    TQVScore read;
    s.SetPosition(0);
    read.LoadSettingsFromStream(s);
    // Reading must use up the stream exactly; bytes left over would mean that the writer and the
    // reader disagree on the layout.
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(read.Settings(), score.Settings());
    EXPECT_EQ(read.Composer, "Someone");
    EXPECT_EQ(read.Description(), (TQVStringList{"about"}));
    EXPECT_EQ(read.TextFonts()[5], (TQVTextFont{"Courier New", 13}));
    EXPECT_EQ(read.GetDrumStyleCount(), 1);
    ASSERT_EQ(read.Terms().size(), 1u);
    EXPECT_EQ(read.Terms()[0].Data->Value2(), -20);
    EXPECT_EQ(read.SecondPage()->PaperSize(), TQVPaperSize::A5);
}

TEST_F(ScoreFile, UndoOfScoreSettingsRestoresThem) {
    TQVScore score;
    TQVScoreView view;
    view.SetScore(&score);
    TQVUndoRecord* record = score.BeginUndo(UndoKind::PropertyDialogs);
    // The properties are saved before they are changed, since the undo record has to hold the old
    // values. The new ones do not exist yet at this point, so they must be captured later for Redo
    // to bring back 7 and Arial 30.
    score.UndoSaveProperties(record, ObjectKind::Score, &score);
    score.SetAutoJoin(7);
    score.TextFonts()[0] = {"Arial", 30};
    score.Undo(1);
    // 2, and Times New Roman at 8 below, are the values of a new score, which the test never set.
    EXPECT_EQ(score.AutoJoin(), 2);
    EXPECT_EQ(score.TextFonts()[0], (TQVTextFont{"Times New Roman", 8}));
    score.Redo(1);
    EXPECT_EQ(score.AutoJoin(), 7);
    EXPECT_EQ(score.TextFonts()[0], (TQVTextFont{"Arial", 30}));
}

TEST_F(ScoreFile, DeeplyNestedItemsAreCutAtTheNestingLimit) {
    struct Case {
        int depth; // notes nested in the file
        int kept;  // notes nested after reading
    };
    // About 22,000 levels took the reader past the end of its stack; a
    // million goes past any stack.
    const int limit = MaxItemNesting + 1;
    for (const Case c : {Case{limit, limit}, Case{22000, limit}, Case{1000000, limit}}) {
        TQVScore read;
        ScoreFileLoad(read, NestedNotesFile(c.depth));
        ASSERT_EQ(read.GetPieceCount(), 1);
        TQVMeasure* measure = read.GetPiece(0)->GetPart(0)->GetMeasure(0);
        // Both items must be there: the cut drops only the inner notes, and the reader still has
        // to find the item that follows the whole nested block.
        ASSERT_EQ(measure->GetItemCount(), 2) << c.depth;
        int depth = 0;
        // Walks down in a loop, not by recursion. The count goes up after each note, also after
        // the innermost one, so it ends as the number of notes.
        for (const TQVItem* item = measure->GetItem(0); item; ++depth) {
            const auto* note = dynamic_cast<const TQVNote*>(item);
            ASSERT_NE(note, nullptr);
            item = note->GetChildCount() > 0 ? note->GetChild(0) : nullptr;
        }
        EXPECT_EQ(depth, c.kept) << c.depth;
        EXPECT_EQ(static_cast<TTestItem*>(measure->GetItem(1))->Text, "after");
        // The hand-made file is not compared with the save, since the deeper notes are gone. What
        // was kept must instead come through another round trip unchanged.
        const auto saved = ScoreFileSave(read);
        TQVScore again;
        ScoreFileLoad(again, saved);
        EXPECT_EQ(ScoreFileSave(again), saved);
    }
}
