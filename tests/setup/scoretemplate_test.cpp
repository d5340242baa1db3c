// Score template files: the record written and read back, files built by
// hand in the documented layout, every kind of damage refused with a message
// that names it, loading and saving files, the template list and names, and
// the shipped templates.
#include "editor/setup/scoretemplate.h"
#include "platform/base/exception.h"
#include "tests/setup/setupfixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>

namespace qvtest {
namespace {

using namespace qv;

// A file's bytes put together field by field, as the format lays them out.
struct TFileBytes {
    std::vector<uint8_t> Bytes;
    TFileBytes& U8(uint8_t v) {
        Bytes.push_back(v);
        return *this;
    }
    TFileBytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    TFileBytes& I32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        return U16(u & 0xFFFF).U16(u >> 16);
    }
    TFileBytes& Str(const std::string& ansi) {
        U16(static_cast<uint16_t>(ansi.size()));
        Bytes.insert(Bytes.end(), ansi.begin(), ansi.end());
        return *this;
    }
    // The header with field count f, then the two empty text lists when f
    // reaches them.
    TFileBytes& Header(uint16_t f, uint16_t version = 1096) {
        U8(252).Str("Brasvel template file").U16(version).U16(f);
        if (f >= 1) U16(0);
        if (f >= 2) U16(0);
        return *this;
    }
    // A one-staff part record of seven fields.
    TFileBytes& Part(uint8_t clef = 1, uint16_t lines = 5) {
        U16(7).Str("P").Str("p").U8(0).U8(0);
        U16(1).U16(5).U8(clef).U16(1).U16(lines).U8(0).U16(1).U16(2).U8(255).U16(0).U16(0);
        return U16(0).U8(0);
    }
};

// Every field away from its default, two parts with braces, voices linked to
// a second staff, texts with characters of the Windows-1252 upper half.
TQVScoreTemplate RichRecord() {
    TQVScoreTemplate r;
    r.Title = {"Sonate", "für Klavier"};
    r.Composer = {"Dvořák"}; // 'ř' is not in Windows-1252: written as '?'
    r.Poet = {};
    TQVTemplatePart piano;
    piano.Name = "Piano à quatre mains";
    piano.Brief = "Pno.";
    piano.Program = 1;
    piano.Key = 13;
    TQVTemplateStaff upper;
    upper.Clef = 1;
    upper.VoiceCount = 2;
    upper.Voices = {TQVTemplateVoice{}, TQVTemplateVoice{2, 33, 2, 1}};
    TQVTemplateStaff lower;
    lower.Clef = 2;
    lower.LineCount = 5;
    lower.Voices = {TQVTemplateVoice{2, 255, 0, 0}};
    piano.Staves = {upper, lower};
    piano.Braces = {{0, 0}, {2, 1}};
    piano.StaffFlags = 16;
    TQVTemplatePart guitar;
    guitar.Name = "Guitar";
    guitar.Program = 24;
    TQVTemplateStaff tab;
    tab.Clef = 13;
    tab.LineCount = 6;
    tab.Kind = 1;
    tab.Voices = {TQVTemplateVoice{}};
    guitar.Staves = {tab};
    r.Parts = {piano, guitar};
    r.Tempo = 132;
    r.Beats = 6;
    r.BeatIndex = 2;
    r.Pickup = 1;
    r.PickupBeats = 1;
    r.PickupIndex = 2;
    r.StaffInterval = 150;
    r.Slider = 120;
    r.Beaming = 4;
    r.AlignMeasures = 0;
    r.AlignStaves = 0;
    r.PaperIndex = 3;
    r.LeftMargin = 11;
    r.TopMargin = 12;
    r.RightMargin = 13;
    r.BottomMargin = 14;
    r.Width = 2159;
    r.Height = 2794;
    r.Portrait = 0;
    r.Metric = 1;
    r.PartNames = 0;
    r.Rastrum = 0.2756;
    r.Transpositions = {0, 0xFFFE0003u}; // tag 3, -2 semitones
    r.NoteSpacing = 35;
    return r;
}

std::string Refusal(const std::vector<uint8_t>& bytes) {
    try {
        ReadScoreTemplate(bytes);
    } catch (const EQVError& e) {
        return e.Message();
    }
    return "(read)";
}

TEST(ScoreTemplate, RecordRoundTrip) {
    const TQVScoreTemplate record = RichRecord();
    const std::vector<uint8_t> bytes = WriteScoreTemplate(record);
    TQVScoreTemplate back = ReadScoreTemplate(bytes);
    TQVScoreTemplate expected = record;
    expected.Composer = {"Dvo?ák"};
    EXPECT_EQ(back, expected);
    EXPECT_EQ(back.Parts[0].Name, "Piano à quatre mains");
    EXPECT_EQ(WriteScoreTemplate(back), bytes);
}

TEST(ScoreTemplate, HeaderAndPartInTheDocumentedLayout) {
    TQVScoreTemplate record;
    TQVTemplatePart part;
    part.Name = "Flöte";
    part.Program = 73;
    part.Staves.resize(1);
    part.Staves[0].Voices.resize(1);
    record.Parts = {part};
    record.FieldCount = 3;
    TFileBytes expected;
    expected.Header(3).U16(1);
    expected.U16(7).Str("Fl\xF6te").Str("").U8(73).U8(0);
    expected.U16(1).U16(5).U8(1).U16(1).U16(5).U8(0).U16(1).U16(2).U8(255).U16(0).U16(0);
    expected.U16(0).U8(0);
    EXPECT_EQ(WriteScoreTemplate(record), expected.Bytes);
    EXPECT_EQ(ReadScoreTemplate(expected.Bytes), record);
}

// Shorter records of older files: a field is read when the count reaches it,
// the rest keep their defaults.
TEST(ScoreTemplate, FieldCountsTakeOnlyTheirFields) {
    struct Case {
        const char* Name;
        std::function<void(TQVScoreTemplate&)> Shorten;
    };
    const TQVScoreTemplate defaults;
    const Case cases[] = {
        {"F = 3: parts only", [](TQVScoreTemplate& r) { r.FieldCount = 3; }},
        {"F = 27: no transpositions, no note spacing", [](TQVScoreTemplate& r) { r.FieldCount = 27; }},
        {"part Q = 4: name, abbreviation, program, key",
         [](TQVScoreTemplate& r) { r.Parts[1].FieldCount = 4; }},
        {"staff R = 3: clef, voices, lines",
         [](TQVScoreTemplate& r) { r.Parts[0].Staves[1].FieldCount = 3; }},
        {"voice V = 1: program", [](TQVScoreTemplate& r) { r.Parts[0].Staves[0].Voices[1].FieldCount = 1; }},
        {"version 1000", [](TQVScoreTemplate& r) { r.Version = 1000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TQVScoreTemplate record = RichRecord();
        record.Composer = {"Dvorak"};
        c.Shorten(record);
        const TQVScoreTemplate back = ReadScoreTemplate(WriteScoreTemplate(record));
        TQVScoreTemplate expected = record;
        // What the shorter record leaves out reads as the defaults.
        if (record.FieldCount == 3) {
            TQVScoreTemplate head = defaults;
            head.FieldCount = 3;
            head.Title = record.Title;
            head.Composer = record.Composer;
            head.Parts = record.Parts;
            expected = head;
        } else if (record.FieldCount == 27) {
            expected.Transpositions.clear();
            expected.NoteSpacing = defaults.NoteSpacing;
        }
        for (TQVTemplatePart& part : expected.Parts) {
            const TQVTemplatePart plain;
            if (part.FieldCount < 5) part.Staves.clear();
            if (part.FieldCount < 6) part.Braces.clear();
            if (part.FieldCount < 7) part.StaffFlags = plain.StaffFlags;
            for (TQVTemplateStaff& staff : part.Staves) {
                const TQVTemplateStaff plainStaff;
                if (staff.FieldCount < 4) staff.Kind = plainStaff.Kind;
                if (staff.FieldCount < 5) staff.Voices.clear();
                for (TQVTemplateVoice& voice : staff.Voices)
                    if (voice.FieldCount < 2) voice.SecondStaff = voice.SecondIndex = 0;
            }
        }
        EXPECT_EQ(back, expected);
    }
}

TEST(ScoreTemplate, HandWrittenFileOfThreeFieldsReads) {
    TFileBytes file;
    file.Header(3).U16(2).Part(14).Part(2, 1);
    const TQVScoreTemplate record = ReadScoreTemplate(file.Bytes);
    EXPECT_EQ(record.FieldCount, 3);
    ASSERT_EQ(record.Parts.size(), 2u);
    EXPECT_EQ(record.Parts[0].Staves[0].Clef, 14);
    EXPECT_EQ(record.Parts[1].Staves[0].LineCount, 1);
    EXPECT_EQ(record.Tempo, TQVScoreTemplate{}.Tempo);
    EXPECT_TRUE(record.Transpositions.empty());
}

TEST(ScoreTemplate, WrongHeadersAreRefused) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Message;
    };
    auto header = [](auto change) {
        TFileBytes file;
        file.Header(0);
        change(file.Bytes);
        return file.Bytes;
    };
    const Case cases[] = {
        {"empty", {}, "Template file ends early: marker"},
        {"marker", header([](auto& b) { b[0] = 251; }), "This is not Brasvel template file"},
        {"signature case", header([](auto& b) { b[3] = 'b'; }), "This is not Brasvel template file"},
        {"signature length", header([](auto& b) { b[1] = 20; }), "This is not Brasvel template file"},
        {"long signature length", header([](auto& b) { b[2] = 0x20; }), "This is not Brasvel template file"},
        {"version", header([](auto& b) { b[24] = 0x49; }), "Version of file is more then $0100"},
        {"a score file", {'Q', 'V', 'S', 'F'}, "This is not Brasvel template file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Refusal(c.Bytes), c.Message);
    }
}

TEST(ScoreTemplate, FileCutAtEveryByteIsRefused) {
    const std::vector<uint8_t> bytes = WriteScoreTemplate(RichRecord());
    for (size_t length = 0; length < bytes.size(); ++length) {
        // A copy of exactly that length, so that a read past it is a read
        // past the buffer.
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        const std::string message = Refusal(cut);
        ASSERT_EQ(message.rfind("Template file ends early: ", 0), 0u)
            << "cut at " << length << ": " << message;
    }
    EXPECT_EQ(Refusal(bytes), "(read)");
}

TEST(ScoreTemplate, EndsEarlyNamesThePlace) {
    TFileBytes file;
    file.Header(3).U16(1).U16(7).Str("P").Str("p").U8(0).U8(0).U16(1).U16(5).U8(1).U16(1);
    EXPECT_EQ(Refusal(file.Bytes), "Template file ends early: part 1, staff 1: line count");
}

TEST(ScoreTemplate, LongTextsAreRefused) {
    TQVScoreTemplate record;
    record.Parts.resize(1);
    record.Parts[0].Name = std::string(5000, 'x');
    EXPECT_EQ(ReadScoreTemplate(WriteScoreTemplate(record)).Parts[0].Name.size(), 5000u);

    record.Parts[0].Name += "x";
    try {
        WriteScoreTemplate(record);
        ADD_FAILURE() << "a name of 5001 bytes was written";
    } catch (const EQVError& e) {
        EXPECT_EQ(e.Message(), "Template cannot be written: part 1: part name is longer than 5000 bytes");
    }
    TFileBytes file;
    file.Header(3).U16(1).U16(1).Str(std::string(5001, 'x'));
    EXPECT_EQ(Refusal(file.Bytes), "Bad template file: part 1: part name of 5001 bytes (at most 5000)");
    TFileBytes title;
    title.U8(252).Str("Brasvel template file").U16(1096).U16(1).U16(1).Str(std::string(5001, 'x'));
    EXPECT_EQ(Refusal(title.Bytes), "Bad template file: title of 5001 bytes (at most 5000)");
}

// Values the builder could not take: counts over the limits and values out
// of range, each refused by the reader and by the writer.
TEST(ScoreTemplate, ValuesOutOfRangeAreRefused) {
    struct Case {
        const char* Name;
        std::function<void(TFileBytes&)> File;
        std::function<void(TQVScoreTemplate&)> Record;
        std::string Fault;
    };
    // A part record with one staff of the given fields, voice records after them.
    auto partWith = [](TFileBytes& f, uint8_t clef, uint16_t voices, uint16_t lines, uint16_t second) {
        f.U16(7).Str("P").Str("").U8(0).U8(0).U16(2);
        for (int s = 0; s < 2; ++s)
            f.U16(5).U8(clef).U16(voices).U16(lines).U8(0).U16(1).U16(2).U8(255).U16(second).U16(0);
        f.U16(0).U8(0);
    };
    auto onePart = [](TQVScoreTemplate& r) -> TQVTemplatePart& {
        r.Parts.resize(1);
        r.Parts[0].Staves.resize(2);
        for (auto& s : r.Parts[0].Staves)
            s.Voices.resize(1);
        return r.Parts[0];
    };
    const Case cases[] = {
        {"65 parts",
         [](TFileBytes& f) {
             f.U16(65);
             for (int p = 0; p < 65; ++p)
                 f.U16(0);
         },
         [](TQVScoreTemplate& r) { r.Parts.resize(65); }, "65 parts (at most 64)"},
        {"11 staves",
         [](TFileBytes& f) {
             f.U16(1).U16(5).Str("").Str("").U8(0).U8(0).U16(11);
             for (int s = 0; s < 11; ++s)
                 f.U16(0);
         },
         [&](TQVScoreTemplate& r) { onePart(r).Staves.resize(11); }, "part 1: 11 staves (at most 10)"},
        {"16 voice records",
         [](TFileBytes& f) {
             f.U16(1).U16(5).Str("").Str("").U8(0).U8(0).U16(1).U16(5).U8(1).U16(1).U16(5).U8(0).U16(16);
             for (int v = 0; v < 16; ++v)
                 f.U16(0);
         },
         [&](TQVScoreTemplate& r) { onePart(r).Staves[0].Voices.resize(16); },
         "part 1, staff 1: 16 voices (at most 15)"},
        {"voice count 16", [&](TFileBytes& f) { f.U16(1), partWith(f, 1, 16, 5, 0); },
         [&](TQVScoreTemplate& r) { onePart(r).Staves[0].VoiceCount = 16; },
         "part 1, staff 1: 16 voices (at most 15)"},
        {"13 lines", [&](TFileBytes& f) { f.U16(1), partWith(f, 1, 1, 13, 0); },
         [&](TQVScoreTemplate& r) { onePart(r).Staves[0].LineCount = 13; },
         "part 1, staff 1: 13 staff lines (at most 12)"},
        {"line count in the high byte", [&](TFileBytes& f) { f.U16(1), partWith(f, 1, 1, 0x105, 0); },
         [&](TQVScoreTemplate& r) { onePart(r).Staves[0].LineCount = 0x105; },
         "part 1, staff 1: 261 staff lines (at most 12)"},
        {"clef 0", [&](TFileBytes& f) { f.U16(1), partWith(f, 0, 1, 5, 0); },
         [&](TQVScoreTemplate& r) { onePart(r).Staves[0].Clef = 0; },
         "part 1, staff 1: clef 0 is not one of 1 to 18"},
        {"clef 19", [&](TFileBytes& f) { f.U16(1), partWith(f, 19, 1, 5, 0); },
         [&](TQVScoreTemplate& r) { onePart(r).Staves[0].Clef = 19; },
         "part 1, staff 1: clef 19 is not one of 1 to 18"},
        {"second staff 3 of two", [&](TFileBytes& f) { f.U16(1), partWith(f, 1, 1, 5, 3); },
         [&](TQVScoreTemplate& r) { onePart(r).Staves[0].Voices[0].SecondStaff = 3; },
         "part 1, staff 1, voice 1: second staff 3 of a part with 2 staves"},
        {"brace kind 4",
         [](TFileBytes& f) { f.U16(2).U16(6).Str("").Str("").U8(0).U8(0).U16(0).U16(1).U8(4).U16(1).U16(0); },
         [](TQVScoreTemplate& r) {
             r.Parts.resize(2);
             r.Parts[0].Braces = {{4, 1}};
         },
         "part 1: brace kind 4 is not one of 0 to 3"},
        {"span past the last part",
         [](TFileBytes& f) { f.U16(2).U16(0).U16(6).Str("").Str("").U8(0).U8(0).U16(0).U16(1).U8(1).U16(1); },
         [](TQVScoreTemplate& r) {
             r.Parts.resize(2);
             r.Parts[1].Braces = {{1, 1}};
         },
         "part 2: a brace over 1 further parts of 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFileBytes file;
        file.U8(252).Str("Brasvel template file").U16(1096).U16(3).U16(0).U16(0);
        c.File(file);
        EXPECT_EQ(Refusal(file.Bytes), "Bad template file: " + c.Fault);
        TQVScoreTemplate record;
        c.Record(record);
        try {
            WriteScoreTemplate(record);
            ADD_FAILURE() << "written";
        } catch (const EQVError& e) {
            EXPECT_EQ(e.Message(), "Template cannot be written: " + c.Fault);
        }
    }
}

// --- files ---------------------------------------------------------------------------------------

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ScoreTemplateFile, SavedAndLoaded) {
    TSetupFolder temp;
    const fs::path file = temp.Path / "Templates" / "Mine.ctf";
    TQVScoreTemplate record = RichRecord();
    record.Composer = {"Dvorak"};
    SaveScoreTemplate(file.string(), record); // makes the folder
    EXPECT_EQ(LoadScoreTemplate(file.string()), record);

    // A record that cannot be written leaves the file as it was.
    const std::vector<uint8_t> before = ReadBytes(file);
    TQVScoreTemplate bad = record;
    bad.Parts[0].Staves[0].Clef = 40;
    EXPECT_THROW(SaveScoreTemplate(file.string(), bad), EQVError);
    EXPECT_EQ(ReadBytes(file), before);
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

    record.Tempo = 77;
    SaveScoreTemplate(file.string(), record);
    EXPECT_EQ(LoadScoreTemplate(file.string()).Tempo, 77);
}

TEST(ScoreTemplateFile, RefusalsNameTheFile) {
    TSetupFolder temp;
    const fs::path big = temp.Path / "Big.ctf";
    std::vector<uint8_t> bytes = WriteScoreTemplate(TQVScoreTemplate{});
    bytes.resize(MaxTemplateFileSize + 1);
    WriteBytes(big, bytes);
    const fs::path cut = temp.Path / "Cut.ctf";
    bytes = WriteScoreTemplate(TQVScoreTemplate{});
    bytes.resize(30);
    WriteBytes(cut, bytes);
    struct Case {
        fs::path File;
        std::string Fault;
    };
    const Case cases[] = {
        {big, "Template file is larger than 1 MiB"},
        {cut, "Template file ends early: composer"},
        {temp.Path / "None.ctf", "There is no such file."},
        {temp.Path, "There is no such file."},
    };
    for (const Case& c : cases) {
        try {
            LoadScoreTemplate(c.File.string());
            ADD_FAILURE() << c.File << " was read";
        } catch (const EQVError& e) {
            EXPECT_EQ(e.Message(), "Cannot read template \"" + c.File.string() + "\": " + c.Fault);
        }
    }
    // The reader of bytes refuses the size too.
    EXPECT_EQ(Refusal(std::vector<uint8_t>(MaxTemplateFileSize + 1, 252)),
              "Template file is larger than 1 MiB");
}

TEST(ScoreTemplateFile, ListedFromBothFoldersSortedTheUsersWinning) {
    TSetupFolder temp;
    const fs::path user = temp.Path / "user", program = temp.Path / "program";
    fs::create_directories(user);
    fs::create_directories(program);
    for (const char* name : {"b.ctf", "Piano.ctf", "notes.txt", ".hidden.ctf"})
        WriteBytes(user / name, {});
    for (const char* name : {"Piano.ctf", "Alto.CTF", "c.ctf", "Strings.ctf"})
        WriteBytes(program / name, {});
    fs::create_directories(program / "Folder.ctf");
    const std::vector<TQVTemplateEntry> list = ListScoreTemplates(user.string(), program.string());
    std::vector<std::string> names;
    for (const TQVTemplateEntry& e : list)
        names.push_back(e.Name + (e.User ? " (user)" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"Alto", "b (user)", "c", "Piano (user)", "Strings"}));
    EXPECT_EQ(list[3].FileName, (user / "Piano.ctf").string());

    EXPECT_TRUE(ListScoreTemplates((temp.Path / "none").string(), "").empty());
}

TEST(ScoreTemplateFile, NamesAreBaseNames) {
    struct Case {
        std::string Name;
        bool Valid;
    };
    const Case cases[] = {
        {"../x", false},
        {"a/b", false},
        {"a\\b", false},
        {" ", false},
        {"", false},
        {".x", false},
        {".", false},
        {"..", false},
        {"\x01", false},
        {"a\tb", false},
        {"a\x7F", false},
        {"My Piano", true},
        {"Quartett für Streicher", true},
        {"a.b", true},
        {"x..", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidTemplateName(c.Name), c.Valid) << '"' << c.Name << '"';
}

TEST(ScoreTemplateFile, ShippedTemplatesReadBack) {
    const std::string folder = QV_PROGRAM_DIR "/Templates";
    const std::vector<TQVTemplateEntry> list = ListScoreTemplates("", folder);
    std::vector<std::string> names;
    for (const TQVTemplateEntry& e : list)
        names.push_back(e.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Guitar and Tablature", "Piano", "String Quartet",
                                               "Voice and Piano"}));

    std::map<std::string, TQVScoreTemplate> shipped;
    for (const TQVTemplateEntry& e : list)
        shipped[e.Name] = LoadScoreTemplate(e.FileName);
    const TQVScoreTemplate& guitar = shipped["Guitar and Tablature"];
    ASSERT_EQ(guitar.Parts.size(), 1u);
    ASSERT_EQ(guitar.Parts[0].Staves.size(), 2u);
    EXPECT_EQ(guitar.Parts[0].Program, 24);
    EXPECT_EQ(guitar.Parts[0].StaffFlags, 16);
    EXPECT_EQ(guitar.Parts[0].Staves[0].Clef, 5);
    EXPECT_EQ(guitar.Parts[0].Staves[1].Clef, 13);
    EXPECT_EQ(guitar.Parts[0].Staves[1].LineCount, 6);
    EXPECT_EQ(guitar.Parts[0].Staves[1].Kind, 1);

    const TQVScoreTemplate& quartet = shipped["String Quartet"];
    ASSERT_EQ(quartet.Parts.size(), 4u);
    EXPECT_EQ(quartet.Parts[0].Braces, (std::vector<TQVTemplateBrace>{{1, 3}}));
    EXPECT_EQ(quartet.Parts[2].Staves[0].Clef, 3);
    EXPECT_EQ(quartet.Parts[3].Staves[0].Clef, 2);

    const TQVScoreTemplate& piano = shipped["Piano"];
    ASSERT_EQ(piano.Parts.size(), 1u);
    EXPECT_EQ(piano.Parts[0].Staves.size(), 2u);
    EXPECT_EQ(piano.Parts[0].Braces, (std::vector<TQVTemplateBrace>{{0, 0}}));

    const TQVScoreTemplate& song = shipped["Voice and Piano"];
    ASSERT_EQ(song.Parts.size(), 2u);
    EXPECT_EQ(song.Beats, 3);
    EXPECT_EQ(song.BeatIndex, 1);
    for (const auto& [name, record] : shipped) {
        SCOPED_TRACE(name);
        EXPECT_EQ(record.FieldCount, 29);
        EXPECT_EQ(record.PaperIndex, 8);
        EXPECT_EQ(record.Transpositions.size(), record.Parts.size());
    }
}

} // namespace
} // namespace qvtest
