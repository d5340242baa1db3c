// The catalog files: instruments, keys, transpositions and element styles.
#include "tests/support/tempdir.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/routines.h"
#include "model/text.h"
#include "platform/base/exception.h"
#include "playback/catalogs/instruments.h"
#include "playback/catalogs/styles.h"
#include "playback/catalogs/tones.h"
#include "playback/catalogs/transports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace qv;

namespace {

// Writes catalog bytes by hand, field by field.
struct TBytes {
    // Filled from front to back; only Record steps back in it, to put in a length.
    TQVMemoryStream S;

    // The record count is itself the header field, so with headerFields 0 it is not written and
    // the count argument has no effect.
    TBytes& Header(uint8_t marker, uint16_t version, uint16_t headerFields, uint16_t count) {
        S.WriteU8(marker);
        WriteStreamString(S, "title");
        S.WriteU16(version);
        S.WriteU16(headerFields);
        if (headerFields > 0) S.WriteU16(count);
        return *this;
    }
    // A record frame around what fields writes; length adds to the true length.
    TBytes& Record(uint16_t fieldCount, const std::function<void(TQVStream&)>& fields, int extraLength = 0) {
        // The length is known only after fields has run, so a zero holds its place and is
        // overwritten. It counts what follows its own four bytes, the field count included: 6
        // bytes of fields give 2 + 6 = 8. A non-zero extraLength makes the stated length wrong on
        // purpose.
        const int64_t start = S.Position();
        S.WriteU32(0);
        S.WriteU16(fieldCount);
        fields(S);
        const int64_t end = S.Position();
        S.SetPosition(start);
        S.WriteU32(static_cast<uint32_t>(end - start - 4 + extraLength));
        // Without this the next record would overwrite the one just written.
        S.SetPosition(end);
        return *this;
    }
    std::vector<uint8_t> Data() const { return S.Data(); }
};

// Writes the first six fields of an instrument record: fixed block, name, short name, group, clefs
// and transpositions. Localized names, the seventh, are left to the caller. The clefs carry no
// count; there are two because block[3] says two staves. blockSize must be at least 5 for the
// bytes set here.
void Instrument(TQVStream& s, uint8_t program, const std::string& name, size_t blockSize = 28) {
    s.WriteU16(static_cast<uint16_t>(blockSize));
    // The filler 0xEE tells bytes taken from the file from defaults: the test finds it again at
    // offset 27, while offset 6 must have been replaced by the transposition count.
    std::vector<uint8_t> block(blockSize, 0xEE);
    block[0] = program;
    block[3] = 2; // staves
    block[4] = 5; // lines
    s.WriteBytes(block);
    WriteStreamString(s, name);
    WriteStreamString(s, name.substr(0, 3) + ".");
    WriteStreamString(s, "Group");
    s.WriteU8(1); // clefs
    s.WriteU8(2);
    s.WriteU16(1); // transposition
    s.WriteU32(TranspositionEntry(0, -2));
}

// Covers records longer and shorter than the reader knows. Fields behind the seventh are passed
// over by means of the record length, so the next record still starts in the right place.
TEST(CatalogFiles, RecordsWithMoreFieldsThanKnownAndLongFixedBlocks) {
    TBytes b;
    b.Header(0xFB, 1024, 1, 3)
        .Record(9,
                [](TQVStream& s) {
                    Instrument(s, 56, "Trumpet");
                    s.WriteU16(0); // no localized names
                    s.WriteU32(0xDEADBEEF); // fields 8 and 9, unknown
                    WriteStreamString(s, "from a later version");
                })
        .Record(7,
                [](TQVStream& s) {
                    // The 12 bytes behind the first 28 have to be skipped, or the name would be
                    // read from inside the block.
                    Instrument(s, 40, "Violin", 40); // fixed block longer than 28
                    s.WriteU16(1);
                    TBytes n;
                    // Each localized name is a framed record of its own, inside the instrument's
                    // record. The fifth string is one more than the reader knows and is skipped
                    // the same way.
                    n.Record(5, [](TQVStream& r) {
                        for (const char* t : {"Violine", "Vl.", "Streicher", "DE", "extra"}) WriteStreamString(r, t);
                    });
                    s.WriteBytes(n.Data());
                })
        .Record(2, [](TQVStream& s) { // fewer fields: the rest keeps its defaults
            // The block is a single byte, which sets the program; one staff, five lines and the
            // first clef are defaults.
            s.WriteU16(1);
            s.WriteU8(73);
            WriteStreamString(s, "Flute");
        });
    TQVMemoryStream file(b.Data());
    TQVInstruments catalog;
    catalog.LoadFromStream(file);
    ASSERT_EQ(catalog.GetCount(), 3);

    const TQVInstrumentDescription* trumpet = catalog.Get(0);
    EXPECT_EQ(trumpet->Name, "Trumpet");
    EXPECT_EQ(trumpet->Program(), 56);
    EXPECT_EQ(trumpet->Transposition, std::vector<uint32_t>{TranspositionEntry(0, -2)});
    EXPECT_EQ(trumpet->Data[6], 1); // the transposition count follows the values read

    const TQVInstrumentDescription* violin = catalog.Get(1);
    EXPECT_EQ(violin->Name, "Violin");
    EXPECT_EQ(violin->Data[27], 0xEE);
    EXPECT_EQ(violin->GetStaffClef(0), 1);
    EXPECT_EQ(violin->GetStaffClef(1), 2);
    EXPECT_EQ(violin->GetStaffClef(2), 0); // beyond the staves
    EXPECT_EQ(violin->Transposition.size(), 1u);
    // Languages match in any case, and one without an entry, such as "fr", falls back to the
    // instrument's own name.
    EXPECT_EQ(violin->GetName("de"), "Violine");
    EXPECT_EQ(violin->GetGroupName("DE"), "Streicher");
    EXPECT_EQ(violin->GetName("fr"), "Violin");
    EXPECT_EQ(violin->GetIndex(), 1);

    const TQVInstrumentDescription* flute = catalog.Get(2);
    EXPECT_EQ(flute->Program(), 73);
    EXPECT_EQ(flute->Name, "Flute");
    EXPECT_EQ(flute->StaffCount(), 1);
    EXPECT_EQ(flute->LineCount(), 5);
    EXPECT_EQ(flute->GetStaffClef(0), 1);

    EXPECT_EQ(catalog.FindByProgram(40), violin);
    // No record has program 0, so nothing may be found.
    EXPECT_EQ(catalog.FindByProgram(0), nullptr);
    TQVInstrumentDescription probe;
    probe.CopyFrom(*violin);
    EXPECT_EQ(catalog.FindSame(probe, "DE"), violin);
    probe.Names[0].GroupName = "Holz";
    EXPECT_EQ(catalog.FindSame(probe, "de"), nullptr); // its own group name differs
    EXPECT_EQ(catalog.FindSame(probe, "fr"), violin);  // no name there: not compared
    // Clefs are compared whatever the language, so the same "fr" search that matched just before
    // now fails.
    probe.SetStaffClef(1, 3);
    EXPECT_EQ(catalog.FindSame(probe, "fr"), nullptr);
}

TEST(CatalogFiles, HeaderWithoutFieldsGivesAnEmptyCatalog) {
    TBytes b;
    b.Header(0xFA, 1024, 0, 0);
    b.S.WriteU16(5); // whatever follows is not read
    TQVMemoryStream file(b.Data());
    TQVTransports catalog;
    catalog.LoadFromStream(file);
    EXPECT_EQ(catalog.GetCount(), 0);
}

// The second record announces 60,000 values but holds one. Its stated length is right, so the
// reader can drop it and go on behind it, and "In F" becomes entry 1. A length that runs past the
// end of the file is treated differently: it fails the whole load, as
// FileCutAtAnyByteRaisesAndLeavesTheCatalogAsItWas shows.
TEST(CatalogFiles, RecordFailingInsideItsLengthIsSkipped) {
    TBytes b;
    b.Header(0xFA, 1024, 1, 3)
        .Record(2, [](TQVStream& s) { WriteStreamString(s, "In Bb"); s.WriteU16(1); s.WriteU32(TranspositionEntry(0, -2)); })
        .Record(2, [](TQVStream& s) { WriteStreamString(s, "Broken"); s.WriteU16(60000); s.WriteU32(1); })
        .Record(2, [](TQVStream& s) { WriteStreamString(s, "In F"); s.WriteU16(1); s.WriteU32(TranspositionEntry(0, -7)); });
    TQVMemoryStream file(b.Data());
    TQVTransports catalog;
    catalog.LoadFromStream(file);
    ASSERT_EQ(catalog.GetCount(), 2);
    EXPECT_EQ(catalog.Get(1)->Name, "In F");
    const uint32_t f = TranspositionEntry(0, -7);
    EXPECT_EQ(catalog.IndexOfValues(1, &f), 1);
    // The count is compared too: with a count of 0 the value behind the pointer does not matter,
    // and no entry here is without values.
    EXPECT_EQ(catalog.IndexOfValues(0, &f), -1);
}

// One header field holding a record count of 0 makes a complete file without records.
std::vector<uint8_t> WithHeader(uint8_t marker, uint16_t version) {
    TBytes b;
    b.Header(marker, version, 1, 0);
    return b.Data();
}

TEST(CatalogFiles, WrongMarkerOrNewerVersionIsRefusedAndNothingChanges) {
    using TLoad = std::function<int(const std::vector<uint8_t>&)>;
    TQVInstruments instruments;
    // Each catalog gets an entry beforehand, so that a load which clears or adds something can be
    // noticed.
    instruments.Add()->Name = "kept";
    TQVTones tones;
    tones.Add()->MajorName = "kept";
    TQVTransports transports;
    transports.Add()->Name = "kept";
    TQVStyle style;
    style.Get(1);
    const struct {
        uint8_t Marker;
        const char* Message;
        // The loaders hold the catalogs above by reference, so what one call does is still there
        // for the next.
        TLoad Load;
        int Kept; // entries after reading a file without records
    } kinds[] = {
        {0xFB, "File is not instrument",
         [&](const std::vector<uint8_t>& d) { TQVMemoryStream s(d); instruments.LoadFromStream(s); return instruments.GetCount(); }, 1},
        {0xFC, "File is not Tone",
         [&](const std::vector<uint8_t>& d) { TQVMemoryStream s(d); tones.LoadFromStream(s); return tones.GetCount(); }, 1},
        {0xFA, "File is not transport",
         [&](const std::vector<uint8_t>& d) { TQVMemoryStream s(d); transports.LoadFromStream(s); return transports.GetCount(); }, 1},
        {0xFD, "File is not Style",
         [&](const std::vector<uint8_t>& d) { TQVMemoryStream s(d); style.LoadFromStream(s); return style.GetCount(); }, 0},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.Message);
        // A marker that is valid for another kind of catalog: 0xFB for the others, and 0xFC for
        // instruments, whose own marker is 0xFB.
        const uint8_t other = kind.Marker == 0xFB ? 0xFC : 0xFB;
        // Each pair has a single thing wrong: another kind's marker with an accepted version, then
        // the right marker with 1025, the first number above the accepted 1024.
        for (const auto& [bytes, message] :
             {std::pair{WithHeader(other, 1024), kind.Message},
              std::pair{WithHeader(kind.Marker, 1025), "Version of file is more then 4.0"}}) {
            // EXPECT_THROW cannot look at the message, so the exception is caught by hand and
            // ADD_FAILURE reports a load that went through.
            try {
                kind.Load(bytes);
                ADD_FAILURE() << "no error";
            } catch (const EQVError& e) {
                EXPECT_EQ(e.Message(), message);
            }
        }
        EXPECT_THROW(kind.Load({}), EQVError);
        // The same header with version 4.0 and no records reads (a style is
        // replaced, the other catalogs are appended to).
        EXPECT_EQ(kind.Load(WithHeader(kind.Marker, 1024)), kind.Kept);
    }
}

// Cuts a file of three instruments at each length from 0 to one byte short. Many of the cuts fall
// behind a complete record, so records already read must not stay in the catalog when a later one
// fails.
TEST(CatalogFiles, FileCutAtAnyByteRaisesAndLeavesTheCatalogAsItWas) {
    TQVInstruments full;
    for (int i = 0; i < 3; ++i) {
        TQVInstrumentDescription* d = full.Add();
        d->SetProgram(static_cast<uint8_t>(i));
        d->Name = "Instrument " + std::to_string(i);
        d->Names.push_back({"Name", "N.", "Group", "DE"});
    }
    TQVMemoryStream whole;
    full.SaveToStream(whole);
    const std::vector<uint8_t>& bytes = whole.Data();

    TQVInstruments catalog;
    catalog.Add()->Name = "kept";
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TQVMemoryStream file(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        EXPECT_THROW(catalog.LoadFromStream(file), EQVError) << "cut at " << cut;
        // Asserted and not just expected: once an entry has slipped in, each further cut would
        // fail as well.
        ASSERT_EQ(catalog.GetCount(), 1) << "cut at " << cut;
    }
    TQVMemoryStream file(bytes);
    catalog.LoadFromStream(file);
    ASSERT_EQ(catalog.GetCount(), 4); // appended
    // The entry "kept" stays at 0, so the file's three instruments stand at 1 to 3.
    EXPECT_EQ(catalog.Get(3)->Name, "Instrument 2");
    EXPECT_EQ(catalog.Get(3)->GetName("de"), "Name");

    // A record whose length runs past the end of the file.
    TBytes b;
    // The stated length is 100 more than the file holds, so there is no next record to go on with
    // and the load fails as a whole.
    b.Header(0xFA, 1024, 1, 1).Record(1, [](TQVStream& s) { WriteStreamString(s, "x"); }, 100);
    TQVMemoryStream past(b.Data());
    TQVTransports transports;
    try {
        transports.LoadFromStream(past);
        ADD_FAILURE() << "no error";
    } catch (const EQVError& e) {
        EXPECT_EQ(e.Message(), "Error reading transport file");
    }
    // A record count the file cannot hold.
    TBytes many;
    // The header promises 60,000 records and the file ends right behind it.
    many.Header(0xFC, 1024, 1, 60000);
    TQVMemoryStream manyFile(many.Data());
    TQVTones tones;
    EXPECT_THROW(tones.LoadFromStream(manyFile), EQVError);
}

TEST(CatalogFiles, TonesRoundTrip) {
    TQVTones tones;
    TQVToneDescription* t = tones.Add();
    t->MajorName = "Makam";
    t->MinorName = "Makam minor";
    // The bytes count up from 1, so a lost or shifted byte would show in the comparison.
    for (size_t i = 0; i < t->Data.size(); ++i) t->Data[i] = static_cast<uint8_t>(i + 1);
    TQVMemoryStream s;
    tones.SaveToStream(s);
    // Saving leaves the position behind what was written; the load starts from the current
    // position.
    s.SetPosition(0);
    TQVTones back;
    back.LoadFromStream(s);
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_EQ(back.Get(0)->MajorName, "Makam");
    EXPECT_EQ(back.Get(0)->MinorName, "Makam minor");
    EXPECT_EQ(back.Get(0)->Data, t->Data);
}

// Each accessor of the fixed block reads and writes its own byte (the bank
// word low byte first) and leaves the others alone.
TEST(CatalogFiles, InstrumentBlockAccessors) {
    TQVInstrumentDescription d;
    // Offset i holds i + 1, so each value expected below is its offset plus one: KeyCode, at
    // offset 1, reads 2.
    for (size_t i = 0; i < d.Data.size(); ++i) d.Data[i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(d.KeyCode(), 2);
    EXPECT_EQ(d.BraceKind(), 3);
    EXPECT_EQ(d.StaffKind(), 9);
    EXPECT_TRUE(d.ClefFlag());
    EXPECT_EQ(d.GroupKind(), 11);
    // Offsets 12 and 13 hold 13 and 14; with the low byte first that is 13 + 14 x 256 = 3597.
    EXPECT_EQ(d.BankWord(), 13 + 14 * 256);
    EXPECT_TRUE(d.Synchronized());
    EXPECT_EQ(d.RangeTop(), 17);
    EXPECT_EQ(d.RangeBottom(), 18);
    EXPECT_EQ(d.GuitarDefinition(), 25);

    const auto before = d.Data;
    d.SetKeyCode(101);
    d.SetBraceKind(TQVInstrumentDescription::NoBrace);
    d.SetStaffKind(102);
    d.SetClefFlag(false);
    d.SetGroupKind(103);
    // Splits into 0x05 at offset 12 and 0x81 at offset 13. The top bit is set, so a signed step on
    // the way would show.
    d.SetBankWord(0x8105);
    d.SetSynchronized(false);
    d.SetRangeTop(104);
    d.SetRangeBottom(105);
    d.SetGuitarDefinition(106);
    const std::pair<size_t, int> written[] = {{1, 101}, {2, 255}, {8, 102}, {9, 0}, {10, 103}, {12, 0x05},
                                              {13, 0x81}, {15, 0}, {16, 104}, {17, 105}, {24, 106}};
    auto expected = before;
    // Only the listed offsets change in the copy, so the comparison also fails when a setter
    // touches a neighbouring byte.
    for (const auto& [at, value] : written) expected[at] = static_cast<uint8_t>(value);
    EXPECT_EQ(d.Data, expected);
    EXPECT_FALSE(d.HasBrace());
}

// The number is a count of semitones from C4. Octave numbers change at C, so -2 falls to Bb3,
// while 14 is an octave and two semitones up, D5. The upward sign is written out, and black keys
// are spelled with flats.
TEST(CatalogFiles, FormatTransport) {
    const struct {
        int N;
        const char* Text;
    } cases[] = {
        {0, " (C4->C4, 0)"},
        {3, " (C4->Eb4, +3)"},
        {-2, " (C4->Bb3, -2)"},
        {-12, " (C4->C3, -12)"},
        {14, " (C4->D5, +14)"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTransport(c.N), c.Text) << c.N;
}

// Gives each test a user and a program template folder under a fresh root. Only the program folder
// is created: Save has to make the user folder itself.
class StyleFiles : public ::testing::Test {
protected:
    void SetUp() override {
        FRoot = qvtest::TestTempPath("qv-styles");
        std::filesystem::remove_all(FRoot);
        FUser = (FRoot / "user" / "Templates").string();
        FProgram = (FRoot / "program" / "Templates").string();
        std::filesystem::create_directories(FProgram);
    }
    void TearDown() override { std::filesystem::remove_all(FRoot); }

    std::filesystem::path FRoot;
    std::string FUser;
    std::string FProgram;
};

TEST_F(StyleFiles, DefaultElementsOfTheStyleIds) {
    TQVStyle style;
    // Find only looks. Get adds an entry with the default element of the id when there is none,
    // which marks the style as modified, and returns the same entry when asked again.
    EXPECT_EQ(style.Find(8), nullptr);
    TQVStyleItem* page = style.Get(8);
    EXPECT_TRUE(style.Modified);
    EXPECT_EQ(style.Get(8), page);
    ASSERT_TRUE(page->Item);
    EXPECT_EQ(page->Item->ItemType(), itPageMark);
    EXPECT_EQ(page->Item->Data().U8(PageMarkRec::MarkKind), 0); // a page number, not a date
    EXPECT_EQ(page->Item->Data().U8(PageMarkRec::FontSize), 12);
    EXPECT_NE(page->Item->FRunFlags & 0x08, 0);

    auto* title = dynamic_cast<TQVText*>(style.Get(1)->Item.get());
    // The cast gives null for an element of another class, so the assertion has to come before the
    // element is used.
    ASSERT_TRUE(title);
    EXPECT_EQ(title->Data().U8(TextRec::TextKind), 1);
    EXPECT_EQ(title->FontSize(), 26.0f);
    auto* tempo = dynamic_cast<TQVMark*>(style.Get(7)->Item.get());
    ASSERT_TRUE(tempo);
    EXPECT_EQ(tempo->GetOffsetY(TQVViewStyle::vsComposition), -140);
    auto* tuplet = dynamic_cast<TQVMark*>(style.Get(52)->Item.get());
    ASSERT_TRUE(tuplet);
    EXPECT_EQ(tuplet->ItemType(), itTuplet);
    EXPECT_EQ(tuplet->Value(), 8);
    EXPECT_EQ(tuplet->GetViewFlags(TQVViewStyle::vsComposition), 2);
    EXPECT_EQ(style.Get(18)->Item->ItemType(), 122);
    EXPECT_EQ(style.Get(37)->Item->ItemType(), itBend);
    EXPECT_EQ(style.Get(38)->Item->ItemType(), itChordSymbol);
    EXPECT_EQ(style.Get(45)->Item->ItemType(), itNote);
    EXPECT_EQ(style.Get(46)->Item->ItemType(), itRest);
    EXPECT_EQ(style.Get(99)->Item, nullptr); // no element for the id, still an entry
    // Ten different ids were asked for: 8, 1, 7, 52, 18, 37, 38, 45, 46 and 99. Neither the Find
    // nor the second Get of 8 added an entry.
    EXPECT_EQ(style.GetCount(), 10);
}

TEST_F(StyleFiles, SaveAndLoadRoundTrip) {
    TQVStyle style;
    auto* title = dynamic_cast<TQVText*>(style.Get(1)->Item.get());
    title->SetFontSize(30);
    title->FontName = "Liberation Serif";
    dynamic_cast<TQVLyric*>(style.Get(4)->Item.get())->SetFontSize(14);
    // Set for vsAll and read back below for vsComposition, so the value has to reach the single
    // view as well.
    dynamic_cast<TQVMark*>(style.Get(9)->Item.get())->SetOffsetY(TQVViewStyle::vsAll, -77);
    // Ids 8 and 99 stay at their defaults, 99 without an element. With 1, 4 and 9 they make the
    // five entries expected after loading.
    style.Get(8);
    style.Get(99);
    style.Save(FUser);
    EXPECT_FALSE(style.Modified);
    const std::filesystem::path file = std::filesystem::path(FUser) / "Default.stl";
    ASSERT_TRUE(std::filesystem::exists(file));

    TQVStyle back;
    back.LoadFromTemplate(FUser, FProgram);
    ASSERT_EQ(back.GetCount(), 5);
    EXPECT_EQ(back.Version, 1024);
    // Loading creates entries too but, unlike Get, must not leave the style marked as modified.
    EXPECT_FALSE(back.Modified);
    // Entries come back in the order they were added, not sorted by id.
    for (int i = 0; i < back.GetCount(); ++i) EXPECT_EQ(back.GetEntry(i)->Id, style.GetEntry(i)->Id);
    auto* t = dynamic_cast<TQVText*>(back.Find(1)->Item.get());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->FontSize(), 30.0f);
    EXPECT_EQ(t->FontName, "Liberation Serif");
    EXPECT_NE(t->FRunFlags & 0x08, 0);
    EXPECT_EQ(dynamic_cast<TQVLyric*>(back.Find(4)->Item.get())->Data().Single(LyricRec::FontSize), 14.0f);
    EXPECT_EQ(dynamic_cast<TQVMark*>(back.Find(9)->Item.get())->GetOffsetY(TQVViewStyle::vsComposition), -77);
    EXPECT_EQ(back.Find(8)->Item->Data().U8(PageMarkRec::FontSize), 12);
    EXPECT_EQ(back.Find(99)->Item, nullptr);

    // Saved again over the old file; the folder holds the template only.
    back.Get(45);
    back.Save(FUser);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(FUser)) ++files;
    EXPECT_EQ(files, 1);
    TQVStyle again;
    again.LoadFromTemplate(FUser, FProgram);
    // The five from before and id 45.
    EXPECT_EQ(again.GetCount(), 6);

    // Without a user template the program's is read; without either nothing changes.
    std::filesystem::rename(file, std::filesystem::path(FProgram) / "Default.stl");
    TQVStyle fromProgram;
    fromProgram.LoadFromTemplate(FUser, FProgram);
    EXPECT_EQ(fromProgram.GetCount(), 6);
    TQVStyle none;
    none.Get(3);
    // The name picks the file. Neither folder has a "Missing.stl", so the entry made by Get(3) has
    // to stay.
    none.Name = "Missing";
    none.LoadFromTemplate(FUser, FProgram);
    EXPECT_EQ(none.GetCount(), 1);
}

TEST(ShippedCatalogs, GeneralMidiInstrumentsAndTranspositions) {
    // QV_PROGRAM_DIR has to come from the build as a string. The test reads the catalogs in that
    // folder, so an edit to those files can break it without a change in the code.
    const std::string templates = std::string(QV_PROGRAM_DIR) + "/Templates";
    TQVInstruments instruments;
    instruments.Load("", templates);
    // The General MIDI programs in order, then "Guitar and Tablature".
    ASSERT_EQ(instruments.GetCount(), 129);
    for (int i = 0; i < 128; ++i) {
        const TQVInstrumentDescription* d = instruments.Get(i);
        // For the first 128 entries index and program number are the same; tests below rely on
        // this when they name instruments by index.
        EXPECT_EQ(d->Program(), i);
        EXPECT_FALSE(d->Name.empty());
        EXPECT_FALSE(d->Brief.empty());
        EXPECT_FALSE(d->GroupName.empty());
        EXPECT_GE(d->StaffCount(), 1);
    }
    const struct {
        int Program;
        const char* Name;
        const char* Group;
        int Staves;
        int Semitones; // 99: none
    } expected[] = {
        {0, "Acoustic Grand Piano", "Piano", 2, 99},
        {24, "Acoustic Guitar (nylon)", "Guitar", 1, -12},
        {40, "Violin", "Strings", 1, 99},
        {56, "Trumpet", "Brass", 1, -2},
        {65, "Alto Sax", "Reed", 1, -9},
        {127, "Gunshot", "Sound Effects", 1, 99},
    };
    for (const auto& e : expected) {
        // Program 24 occurs twice, at index 24 and again at 128 for the guitar with tablature. The
        // search must give the first, as the expected name shows.
        const TQVInstrumentDescription* d = instruments.FindByProgram(static_cast<uint8_t>(e.Program));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Name, e.Name);
        EXPECT_EQ(d->GroupName, e.Group);
        EXPECT_EQ(d->StaffCount(), e.Staves);
        if (e.Semitones == 99) EXPECT_TRUE(d->Transposition.empty()) << e.Name;
        else {
            ASSERT_EQ(d->Transposition.size(), 1u) << e.Name;
            EXPECT_EQ(TranspositionSemitones(d->Transposition[0]), e.Semitones);
        }
    }
    EXPECT_EQ(instruments.Get(0)->GetStaffClef(1), 2); // the piano's bass staff

    // The fixed block's group, brace, staff and range bytes.
    const struct {
        // The place in the catalog, not the program: the last row is entry 128, whose program is
        // 24.
        int Index;
        int Brace;
        int GroupKind;
        int Lines;
        int StaffKind;
        bool Synchronized;
        // Range ends are MIDI key numbers: 108 down to 21 are the 88 keys of a piano. Both are 0
        // where an instrument has no range.
        int Top, Bottom;
    } blocks[] = {
        {0, 0, igOwn, 5, 0, false, 108, 21},       // piano: braced, a group of its own
        {40, 1, igByName, 5, 0, false, 103, 55},   // violin: strings under one bracket
        {42, 1, igByName, 5, 0, false, 76, 36},    // cello
        {47, 255, igNone, 5, 0, false, 57, 40},    // timpani: no group
        {56, 1, igByName, 5, 0, false, 82, 52},    // trumpet
        {68, 1, igByName, 5, 0, false, 91, 58},    // oboe
        {73, 1, igByName, 5, 0, false, 96, 60},    // flute
        {118, 255, igNone, 5, 0, false, 0, 0},     // synth drum: no range
        {128, 255, igNone, 6, 1, true, 83, 40},    // guitar over its tablature
    };
    for (const auto& e : blocks) {
        const TQVInstrumentDescription* d = instruments.Get(e.Index);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->BraceKind(), e.Brace) << d->Name;
        // 255 is the byte that stands for no brace; 0 is a brace number like any other.
        EXPECT_EQ(d->HasBrace(), e.Brace != 255) << d->Name;
        EXPECT_EQ(d->GroupKind(), e.GroupKind) << d->Name;
        EXPECT_EQ(d->LineCount(), e.Lines) << d->Name;
        EXPECT_EQ(d->StaffKind(), e.StaffKind) << d->Name;
        EXPECT_EQ(d->Synchronized(), e.Synchronized) << d->Name;
        EXPECT_EQ(d->RangeTop(), e.Top) << d->Name;
        EXPECT_EQ(d->RangeBottom(), e.Bottom) << d->Name;
        // The key code, the bank word and the clef flag are zero for each instrument listed, so
        // they have no column in the table.
        EXPECT_EQ(d->KeyCode(), 0) << d->Name;
        EXPECT_EQ(d->BankWord(), 0) << d->Name;
        EXPECT_FALSE(d->ClefFlag()) << d->Name;
    }
    const TQVInstrumentDescription* guitar = instruments.Get(128);
    EXPECT_EQ(guitar->Name, "Guitar and Tablature");
    EXPECT_EQ(guitar->Program(), 24);
    ASSERT_EQ(guitar->StaffCount(), 2);
    EXPECT_EQ(guitar->GetStaffClef(0), 5);
    EXPECT_EQ(guitar->GetStaffClef(1), 13);

    TQVTransports transports;
    transports.Load("", templates);
    ASSERT_GE(transports.GetCount(), 10);
    // IndexOfValues takes a count and a pointer, so the single value needs a variable of its own.
    const uint32_t bFlat = TranspositionEntry(0, -2);
    const int index = transports.IndexOfValues(1, &bFlat);
    // A failed search gives -1, which must not reach Get below.
    ASSERT_GE(index, 0);
    EXPECT_EQ(FormatTransport(TranspositionSemitones(transports.Get(index)->Values[0])), " (C4->Bb3, -2)");
}

} // namespace
