// The music-font templates: ".fnt" files named in "Fonts.ini".
#include "tests/support/tempdir.h"
#include "model/routines.h"
#include "platform/base/exception.h"
#include "platform/base/inifile.h"
#include "playback/catalogs/fonts.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;

namespace {

// A ".fnt" file of a version with one glyph entry.
std::vector<uint8_t> FontFile(uint16_t version, uint16_t beamSpace, int16_t offsetX, int16_t offsetY,
                              uint8_t marker = '(', uint8_t blockSize = 7) {
    // Builds the file field by field in the order the loader reads it: marker, title, version,
    // name, a length-prefixed settings block, then one glyph of three 16-bit values. The defaults
    // give a well-formed file, so a test changes just the argument it is about.
    TQVMemoryStream s;
    s.WriteU8(marker);
    WriteStreamString(s, "Quavertone Font file");
    s.WriteU16(version);
    s.WriteU16(3);
    WriteStreamString(s, "Maestro");
    s.WriteU8(blockSize);
    // Bytes past the seventh keep 0x77, so a loader that took them for glyph data would yield
    // visibly wrong values.
    std::vector<uint8_t> block(blockSize, 0x77);
    // Low byte first: scale 90, glyph count 1, beam space, beam count 2. The count has to match
    // the single glyph written below the block.
    const uint8_t fields[7] = {90, 0, 1, 0, static_cast<uint8_t>(beamSpace), static_cast<uint8_t>(beamSpace >> 8), 2};
    for (size_t i = 0; i < 7 && i < blockSize; ++i) block[i] = fields[i];
    s.WriteBytes(block);
    s.WriteU16(0xF021);
    s.WriteI16(offsetX);
    s.WriteI16(offsetY);
    return s.Data();
}

TEST(MusicFontTemplates, VersionOneStoresWholeUnits) {
    const struct {
        uint16_t Version;
        uint8_t BlockSize;
        uint16_t BeamSpace;
        int16_t OffsetX;
    } cases[] = {
        {256, 7, 24, -16}, // 1.0: times 8
        {257, 7, 3, -2},   // 1.1: as stored
        {256, 9, 24, -16}, // a longer block: its first 7 bytes
    };
    // The same stored numbers go into every case, and only the version decides their meaning: beam
    // space 3 becomes 24 and offset -2 becomes -16 under version 256, while 257 keeps 3 and -2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        TQVFonts fonts;
        TQVFontRecord* record = fonts.Add();
        TQVMemoryStream file(FontFile(c.Version, 3, -2, 5, '(', c.BlockSize));
        fonts.LoadFontFromStream(*record, file);
        EXPECT_EQ(record->Name, "Maestro");
        EXPECT_EQ(record->Scale, 90);
        EXPECT_EQ(record->BeamCount, 2);
        EXPECT_EQ(record->BeamSpace, c.BeamSpace);
        ASSERT_EQ(record->CharCount, 1);
        ASSERT_EQ(record->Chars.size(), 1u);
        // The character code is not a measure, so it comes back unscaled in both versions.
        EXPECT_EQ(record->Chars[0].Char, 0xF021);
        EXPECT_EQ(record->Chars[0].OffsetX, c.OffsetX);
        // The stored 5 becomes 5 * 8 = 40 for version 256.
        EXPECT_EQ(record->Chars[0].OffsetY, c.Version == 256 ? 40 : 5);
        EXPECT_EQ(fonts.Version, c.Version);
    }
}

TEST(MusicFontTemplates, DamagedFilesLeaveTheRecordAsItWas) {
    // Version 257 with default marker and block. The "glyphs cut" case drops its last byte, which
    // is the high byte of the glyph's vertical offset, so everything before it is readable.
    const std::vector<uint8_t> good = FontFile(257, 3, -2, 5);
    const struct {
        const char* What;
        std::vector<uint8_t> Bytes;
        const char* Message;
    } cases[] = {
        {"marker", FontFile(257, 3, -2, 5, '['), "File is not font"},
        {"version", FontFile(258, 3, -2, 5), "Version of file is more then 1.0"},
        {"glyphs cut", std::vector<uint8_t>(good.begin(), good.end() - 1), "Error reading font file"},
        {"empty", {}, "Error reading font file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TQVFonts fonts;
        TQVFontRecord* record = fonts.Add();
        // A value the file does not contain ("Maestro" is stored there), so an early write to the
        // record would show.
        record->Name = "kept";
        TQVMemoryStream file(c.Bytes);
        try {
            fonts.LoadFontFromStream(*record, file);
            ADD_FAILURE() << "no error";
        } catch (const EQVError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_EQ(record->Name, "kept");
        EXPECT_TRUE(record->Chars.empty());
    }
    // Cut anywhere: an error, never a record half read.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        TQVFonts fonts;
        TQVFontRecord* record = fonts.Add();
        TQVMemoryStream file(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
        EXPECT_THROW(fonts.LoadFontFromStream(*record, file), EQVError) << cut;
        // 100 is the scale of a new record and the file holds 90. Cuts behind the settings block
        // therefore prove that values already read are held back until the glyphs are complete.
        EXPECT_EQ(record->Scale, 100) << cut;
    }
}

TEST(MusicFontTemplates, GlyphTableAndNames) {
    TQVFonts fonts;
    TQVFontRecord* record = fonts.Add();
    EXPECT_EQ(record->Scale, 100);
    record->Name = "Maestro";
    // Setting a glyph at an index equal to the current count appends it, so ten calls give indexes
    // 0 to 9.
    for (int i = 0; i < 10; ++i) fonts.SetGlyphChar(record, i, static_cast<uint16_t>(0x100 + i));
    fonts.SetGlyphOffsetX(record, 9, 4);
    // Index 10 is one past the last glyph. Only SetGlyphChar grows the table; the offset setters
    // leave it at ten.
    fonts.SetGlyphOffsetY(record, 10, 4); // beyond the glyphs: ignored
    EXPECT_EQ(record->Chars.size(), 10u);

    // Jumping from 10 glyphs to index 40 fills 10 to 39 with default entries, and CharCount has to
    // follow the new size of 41.
    fonts.SetGlyphChar(record, 40, 0x41);
    ASSERT_EQ(record->Chars.size(), 41u);
    EXPECT_EQ(record->CharCount, 41);
    EXPECT_EQ(record->Chars[9], (TQVFontChar{0x109, 4, 0}));
    for (int i = 10; i < 40; ++i) EXPECT_EQ(record->Chars[i], TQVFontChar{}) << i;
    EXPECT_EQ(record->Chars[40].Char, 0x41);

    // Inserting at 0 moves "Maestro" to index 1, which the lookups below rely on. They ignore case
    // and give -1 for an unknown name.
    fonts.Insert(0)->Name = "Opus";
    EXPECT_EQ(fonts.IndexOf("maestro"), 1);
    EXPECT_EQ(fonts.IndexOf("OPUS"), 0);
    EXPECT_EQ(fonts.IndexOf("Petrucci"), -1);

    TQVFonts copy;
    copy.Assign(fonts);
    // Removes "Maestro" from the source after the copy was made; the copy still has both records
    // and all 41 glyphs, so it owns its own.
    fonts.Remove(fonts.Get(1));
    EXPECT_EQ(fonts.GetCount(), 1);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.Get(1)->Chars.size(), 41u);

    // An extension is replaced, not added to, and names made of path steps give an empty string
    // instead of a file name.
    EXPECT_EQ(TQVFonts::FontFileName("Maestro"), "Maestro.fnt");
    EXPECT_EQ(TQVFonts::FontFileName("Maestro.ttf"), "Maestro.fnt");
    EXPECT_EQ(TQVFonts::FontFileName("../../etc/passwd"), "");
    EXPECT_EQ(TQVFonts::FontFileName(".."), "");
}

TEST(MusicFontTemplates, FontsIniRoundTrip) {
    const std::filesystem::path root = qvtest::TestTempPath("qv-fonts");
    std::filesystem::remove_all(root);
    const std::string user = (root / "user").string();
    const std::string program = (root / "program").string();
    // Only the program's folder is made here, so Save has to create the user's folder and its
    // Templates by itself.
    std::filesystem::create_directories(root / "program" / "Templates");

    TQVFonts fonts;
    TQVFontRecord* a = fonts.Add();
    a->Name = "Maestro";
    a->BeamSpace = 20;
    a->BeamCount = 3;
    fonts.SetGlyphChar(a, 2, 0x26);
    fonts.SetGlyphOffsetY(a, 2, -12);
    TQVFontRecord* b = fonts.Add();
    // The comma and the space have to survive both as a value in the ini file and as part of the
    // template's file name.
    b->Name = "Opus, Std";
    b->Scale = 120;
    fonts.Save(user);

    TQVIniFile ini;
    ini.LoadFromFile((root / "user" / "Fonts.ini").string());
    // FontMax is the number of names, and the keys count from 0: Font0 and Font1 for two fonts.
    EXPECT_EQ(ini.ReadInteger("Fonts", "FontMax", 0), 2);
    EXPECT_EQ(ini.ReadString("Fonts", "Font1", ""), "Opus, Std");

    TQVFonts back;
    back.Load(user, program);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.Version, FontFileVersion);
    EXPECT_EQ(back.Get(0)->Name, "Maestro");
    EXPECT_EQ(back.Get(0)->BeamSpace, 20);
    EXPECT_EQ(back.Get(0)->BeamCount, 3);
    ASSERT_EQ(back.Get(0)->Chars.size(), 3u);
    EXPECT_EQ(back.Get(0)->Chars[2], (TQVFontChar{0x26, 0, -12}));
    EXPECT_EQ(back.Get(1)->Name, "Opus, Std");
    EXPECT_EQ(back.Get(1)->Scale, 120);

    // A name without a file is skipped; a FontMax beyond the names reads what is there.
    ini.WriteInteger("Fonts", "FontMax", 1000000);
    ini.WriteString("Fonts", "Font2", "Nowhere");
    ini.SaveToFile((root / "user" / "Fonts.ini").string());
    back.Load(user, program);
    EXPECT_EQ(back.GetCount(), 2);

    // A damaged template: an error, the list as it was.
    std::filesystem::resize_file(root / "user" / "Templates" / "Opus, Std.fnt", 10);
    // "Maestro" comes first and is still whole, yet the count stays at 2 and does not drop to 1: a
    // failed load must not leave a partly built list behind.
    EXPECT_THROW(back.Load(user, program), EQVError);
    EXPECT_EQ(back.GetCount(), 2);

    // Without a user list the program's is read; without either the list is empty.
    std::filesystem::remove(root / "user" / "Templates" / "Opus, Std.fnt");
    // The moved list still names "Opus, Std" and "Nowhere", but only Maestro.fnt moves with it, so
    // one font is left to load.
    std::filesystem::rename(root / "user" / "Fonts.ini", root / "program" / "Fonts.ini");
    std::filesystem::rename(root / "user" / "Templates" / "Maestro.fnt", root / "program" / "Templates" / "Maestro.fnt");
    back.Load(user, program);
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_EQ(back.Get(0)->Name, "Maestro");
    // Finding no list at all is not an error, and it clears the font loaded before.
    back.Load(user, (root / "nowhere").string());
    EXPECT_EQ(back.GetCount(), 0);
    std::filesystem::remove_all(root);
}

} // namespace
