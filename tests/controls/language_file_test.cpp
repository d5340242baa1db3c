// The language file: its source, the writer and tool that make it, and the
// reader of its data block.
#include "controls/language/language.h"
#include "controls/language/languagedata.h"
#include "controls/language/languagesource.h"
#include "platform/base/exception.h"
#include "tests/controls/languagefiles.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <fstream>
#include <iterator>

using namespace qv;

namespace {

// Runs a source text through the whole chain of parser, writer and reader, so a test compares what
// the reader gives back with what the source said. Refusals by the parser or the writer leave as
// exceptions. If the reader refuses the file, the failure is recorded and an empty TECLanguageData
// returned, so the caller goes on without touching an empty optional.
TECLanguageData DataOf(const std::string& source, TQVCodePage codePage = TQVCodePage::Windows1252,
                       const TECWriteOptions& options = {}) {
    const std::string file = WriteLanguageFile(ParseLanguageSource(source, "test.txt"), codePage, options);
    std::optional<TECLanguageData> data = TECLanguageData::FromFile(file);
    EXPECT_TRUE(data);
    return data ? std::move(*data) : TECLanguageData();
}

// Collects what the walk delivers, including the entries that came before an early stop, and
// passes the reason for the end through `end`. With a missing key `end` keeps its former value.
// The lines of an entry are string views that own no bytes, so a test keeps `data` in a variable
// while it uses the result.
std::vector<TECLanguageEntry> Entries(const TECLanguageData& data, const std::string& key,
                                      TECWalkEnd* end = nullptr) {
    std::vector<TECLanguageEntry> entries;
    const auto record = data.FindFormRecord(key);
    // EXPECT, not ASSERT: a fatal assertion can only stand in a function that returns void.
    EXPECT_TRUE(record) << key;
    if (!record) return entries;
    const TECWalkEnd walked =
        data.WalkEntries(*record, [&](const TECLanguageEntry& e) { entries.push_back(e); });
    if (end) *end = walked;
    return entries;
}

// The two marks in angle brackets keep a missing record and a missing text apart from an empty
// text, which is a valid answer.
std::string Numbered(const TECLanguageData& data, const std::string& key, int index) {
    const auto record = data.FindFormRecord(key);
    if (!record) return "<no record>";
    const auto text = data.NumberedText(*record, index);
    return text ? std::string(*text) : "<none>";
}

// Binary mode keeps line ends as they are, which the comparison of file bytes needs. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(LanguageFile, EveryKindOfItemSurvivesSourceWriterAndReader) {
    // Blanks before a path are dropped and those after += are kept. A semicolon starts a comment
    // at the start of a line but belongs to the text further on. The suffix :font selects the kind
    // and is no part of the path.
    const TECLanguageData data = DataOf(R"(; a comment line
[FDialog]
Caption=Dialog caption
  BBOk.Caption=&Ok
LBox.Items+=First
LBox.Items+=  second; with blanks
LBox.Items+=
Label.Font:font=Liberation Sans, 204, 12
Memo.Text=line\nnext\ttab \\ end
#0=Zero
#3=Three %s;
[FDialog2]
Caption=Other
)");
    TECWalkEnd end{};
    const std::vector<TECLanguageEntry> entries = Entries(data, "FDialog", &end);
    EXPECT_EQ(end, TECWalkEnd::Complete);
    // Seven lines with paths give five entries, since the three += lines of LBox.Items become one.
    // The numbered texts are counted apart. Fatal, because the checks below index up to 4.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].Path, "Caption");
    EXPECT_EQ(entries[0].Kind, ekText);
    EXPECT_EQ(entries[0].Text, "Dialog caption");
    EXPECT_EQ(entries[1].Path, "BBOk.Caption");
    EXPECT_EQ(entries[1].Text, "&Ok");
    EXPECT_EQ(entries[2].Kind, ekLines);
    // The third += has nothing after it and still counts as a line, an empty one.
    EXPECT_EQ(entries[2].Lines, (std::vector<std::string_view>{"First", "  second; with blanks", ""}));
    EXPECT_EQ(entries[3].Path, "Label.Font");
    EXPECT_EQ(entries[3].Kind, ekFont);
    EXPECT_EQ(entries[3].Text, "Liberation Sans");
    // The source gives a font as name, charset and size, in that order: 204 is the charset and 12
    // the size.
    EXPECT_EQ(entries[3].Charset, 204);
    EXPECT_EQ(entries[3].Size, 12);
    // The doubled backslash of the raw source has become one; this literal is not raw, so its pair
    // also stands for one.
    EXPECT_EQ(entries[4].Text, "line\nnext\ttab \\ end");
    // Numbers left out are empty texts.
    EXPECT_EQ(Numbered(data, "FDialog", 0), "Zero");
    // With #0 and #3 given the record has four texts, 0 to 3. Numbers 1 and 2 exist and are empty,
    // while 4 and -1 lie outside and give nothing.
    EXPECT_EQ(Numbered(data, "FDialog", 1), "");
    EXPECT_EQ(Numbered(data, "FDialog", 3), "Three %s;");
    EXPECT_EQ(Numbered(data, "FDialog", 4), "<none>");
    EXPECT_EQ(Numbered(data, "FDialog", -1), "<none>");
    // FDialog2 begins with the whole of the other key, so a lookup that stopped early would return
    // five entries here.
    EXPECT_EQ(Entries(data, "FDialog2").size(), 1u);
}

TEST(LanguageFile, TheTreeFindsEveryKeyAndNothingElse) {
    // Keys that share beginnings, end inside other keys, and sort apart.
    std::string source;
    // F, FA, FAB and FABC each end inside the next key, and FFile ends inside FFileEditor. "A" and
    // "a" differ only in case. The last key starts with a letter of two bytes in UTF-8 that is one
    // byte in the code page.
    const std::vector<std::string> keys = {"F",           "FA",    "FAB", "FABC", "FB", "FProgramModule",
                                           "FFileEditor", "FFile", "A",   "Z",    "a",  "\xC3\x84rger"};
    // The text of each record is its own key, so a lookup that lands on the wrong record shows in
    // the value.
    for (const std::string& key : keys)
        source += "[" + key + "]\n#0=" + key + "\n";
    const TECLanguageData data = DataOf(source);
    // Keys are looked up as the file holds them, in its code page.
    for (const std::string& key : keys) {
        const std::string stored = Utf8ToAnsi(key, TQVCodePage::Windows1252);
        EXPECT_EQ(Numbered(data, stored, 0), stored);
    }
    // The misses fail at different places: FAC leaves the tree after FA, FABCD and FProgramModules
    // run one letter past a key, FFil and FProgram stop inside one, and "f" differs from F in
    // case.
    for (const char* missing : {"", "FAC", "FABCD", "FFil", "FProgram", "f", "B", "FProgramModules"})
        EXPECT_FALSE(data.FindFormRecord(missing)) << missing;
}

TEST(LanguageFile, ARecordOver2048EntriesAndTextsOver1024BytesAreRead) {
    std::string source;
    // The last count that is read and the first that is refused.
    for (int count : {2048, 2049}) {
        source += "[F" + std::to_string(count) + "]\n";
        for (int i = 0; i < count; ++i)
            source += "P" + std::to_string(i) + ".Caption=" + std::to_string(i) + "\n";
    }
    // The same pair for the length of a text: 1024 bytes are read, 1025 are not.
    const std::string long1024(1024, 'x'), long1025(1025, 'y');
    source += "[FLong]\nA.Caption=before\nB.Caption=" + long1025 + "\nC.Caption=after\n#0=" + long1024 +
              "\n#1=" + long1025 + "\n#2=last\n";
    source += "[FLongLine]\nA.Items+=ok\nA.Items+=" + long1025 + "\nB.Caption=after\n";
    source += "[FLongFont]\nA.Caption=before\nA.Font:font=" + long1025 + ",0,9\n";
    TECWriteOptions unchecked;
    // With its limits on, the writer throws on these records, and the reader's own limits could
    // not be reached.
    unchecked.CheckLimits = false;
    const TECLanguageData data = DataOf(source, TQVCodePage::Windows1252, unchecked);

    TECWalkEnd end{};
    EXPECT_EQ(Entries(data, "F2048", &end).size(), 2048u);
    EXPECT_EQ(end, TECWalkEnd::Complete);
    // Not even the first 2048 entries are delivered: a record over the limit gives none.
    EXPECT_EQ(Entries(data, "F2049", &end).size(), 0u);
    EXPECT_EQ(end, TECWalkEnd::TooManyEntries);
    // A long text ends the walk there: what came before stays.
    for (const char* key : {"FLong", "FLongLine", "FLongFont"}) {
        const auto entries = Entries(data, key, &end);
        EXPECT_EQ(end, TECWalkEnd::LongText) << key;
        // FLong and FLongFont keep their A.Caption. In FLongLine the long text is the second line
        // of the first entry, so that entry is dropped whole, its good line "ok" included.
        EXPECT_EQ(entries.size(), std::string(key) == "FLongLine" ? 0u : 1u) << key;
    }
    EXPECT_EQ(Numbered(data, "FLong", 0), long1024);
    // Numbered texts are fetched one by one, so a long one hides only itself and #2 after it is
    // still found.
    EXPECT_EQ(Numbered(data, "FLong", 1), "<none>");
    EXPECT_EQ(Numbered(data, "FLong", 2), "last");
}

TEST(LanguageFile, AnEntryOfAnUnknownKindHasNoValue) {
    // Kind 7 straight before the next entry's path; kind 10 is a text.
    TECLanguageSource source;
    source.Records.push_back({"F", {}, {{0, "zero"}}, {}, 1});
    // A reference into the last record: adding another record while it is in use could move the
    // records and leave it dangling.
    auto& entries = source.Records.back().Entries;
    entries.push_back(qvtest::SourceEntry("A.Caption", ekText, "a"));
    entries.push_back(qvtest::SourceEntry("Odd.Caption", 7));
    entries.push_back(qvtest::SourceEntry("B.Caption", ekText10, "b"));
    const std::string file = WriteLanguageFile(source, TQVCodePage::Windows1252);
    const std::optional<TECLanguageData> data = TECLanguageData::FromFile(file);
    ASSERT_TRUE(data);
    TECWalkEnd end{};
    const auto read = Entries(*data, "F", &end);
    EXPECT_EQ(end, TECWalkEnd::Complete);
    ASSERT_EQ(read.size(), 3u);
    // The entry is delivered with its path and kind, and the walk goes on. If the reader took any
    // bytes as a value for kind 7, it would lose its place and B.Caption would come out wrong.
    EXPECT_EQ(read[1].Kind, 7);
    EXPECT_EQ(read[1].Path, "Odd.Caption");
    EXPECT_EQ(read[2].Text, "b");
    EXPECT_EQ(Numbered(*data, "F", 0), "zero");
}

TEST(LanguageFile, TextsAreWrittenInTheCodePageOfTheLanguage) {
    // The literal is split before the "d" because a hex escape takes every hex digit that follows,
    // so \xB3d would be read as one escape.
    const std::string source = "[F]\nA.Caption=\xC5\x81\xC3\xB3"
                               "d\xC5\xBA\n#0=\xE2\x82\xAC\n";
    const TECLanguageData polish = DataOf(source, TQVCodePage::Windows1250);
    // Each accented letter takes two bytes in the UTF-8 source and one in the file: C5 81 becomes
    // A3, C3 B3 becomes F3 and C5 BA becomes 9F. The euro sign goes from three bytes to 80.
    EXPECT_EQ(Entries(polish, "F")[0].Text, "\xA3\xF3"
                                            "d\x9F");
    EXPECT_EQ(Numbered(polish, "F", 0), "\x80");
    // Codes are accepted in any mix of case: "plk", "RUS" and "Ukr" all find their code page.
    EXPECT_EQ(LanguageCodePage("plk"), TQVCodePage::Windows1250);
    EXPECT_EQ(LanguageCodePage("RUS"), TQVCodePage::Windows1251);
    EXPECT_EQ(LanguageCodePage("Ukr"), TQVCodePage::Windows1251);
    EXPECT_EQ(LanguageCodePage("DEU"), TQVCodePage::Windows1252);
}

TEST(LanguageFile, TheWriterRefusesWhatTheFileCannotHold) {
    const std::string long1025(1025, 'x');
    std::string manyEntries = "[F]\n";
    // One entry more than a record may have.
    for (int i = 0; i < 2049; ++i)
        manyEntries += "P" + std::to_string(i) + ".Caption=x\n";
    struct Case {
        const char* name;
        std::string source;
        TQVCodePage codePage;
        const char* message;
    };
    const Case cases[] = {
        {"missing character", "[F]\n\n#2=\xD0\x96\n", TQVCodePage::Windows1252, "test.txt:3: a character"},
        {"missing in a path", "[F]\nA\xC5\x81.Caption=x\n", TQVCodePage::Windows1252,
         "test.txt:2: a character"},
        {"text over 1024", "[F]\nA.Caption=" + long1025 + "\n", TQVCodePage::Windows1252,
         "test.txt:2: the text"},
        {"numbered over 1024", "[F]\n#0=" + long1025 + "\n", TQVCodePage::Windows1252,
         "test.txt:2: the text"},
        {"line over 1024", "[F]\nA.Items+=" + long1025 + "\n", TQVCodePage::Windows1252,
         "test.txt:2: the text"},
        {"2049 entries", manyEntries, TQVCodePage::Windows1252, "test.txt:1: the record [F] has 2049"},
    };
    for (const Case& c : cases) {
        try {
            // The limits are left at their default here, so the writer checks them.
            WriteLanguageFile(ParseLanguageSource(c.source, "test.txt"), c.codePage);
            ADD_FAILURE() << c.name << ": written";
        } catch (const EQVError& e) {
            // rfind with position 0 can only match at the start, so this asks whether the message
            // begins with the expected text.
            EXPECT_EQ(e.Message().rfind(c.message, 0), 0u) << c.name << ": " << e.Message();
        }
    }
    // A tree whose links cannot reach: many long keys under one first letter.
    std::string wide;
    // The keys already differ in their digits, so the twenty k's after them cannot be shared: 700
    // times 20 makes 14000 letters below the one F.
    for (int i = 0; i < 700; ++i)
        wide += "[F" + std::to_string(1000 + i) + std::string(20, 'k') + "]\n";
    EXPECT_THROW(WriteLanguageFile(ParseLanguageSource(wide, "test.txt"), TQVCodePage::Windows1252),
                 EQVError);
}

TEST(LanguageFile, TheSourceRefusesMalformedLines) {
    // The += lines of one path must stand together: after B.Caption has come between, A.Items
    // counts as repeated. The backslashes are doubled for C++, so the parser sees a single one
    // before the q, and one at the very end of a line.
    const std::pair<const char*, const char*> cases[] = {
        {"A.Caption=x\n", "test.txt:1: an entry before the first [form key]"},
        {"[F]\n[F]\n", "test.txt:2: the form key F is repeated"},
        {"[F\n", "test.txt:1: a form key needs its closing"},
        {"[ ]\n", "test.txt:1: a form key is empty"},
        {"[F]\nA.Caption\n", "test.txt:2: the line has no"},
        {"[F]\n=x\n", "test.txt:2: the entry has no path"},
        {"[F]\nA.Caption=x\nA.Caption=y\n", "test.txt:3: the path A.Caption is repeated"},
        {"[F]\nA.Items+=x\nB.Caption=y\nA.Items+=z\n", "test.txt:4: the path A.Items is repeated"},
        {"[F]\n#1=x\n#1=y\n", "test.txt:3: text #1 is repeated"},
        {"[F]\n#x=y\n", "test.txt:2: a text number"},
        {"[F]\n#-1=y\n", "test.txt:2: a text number"},
        {"[F]\nA.Caption=a\\qb\n", "test.txt:2: unknown escape \"\\q\""},
        {"[F]\nA.Caption=a\\\n", "test.txt:2: unknown escape"},
        {"[F]\nA.Font:font=Arial,1\n", "test.txt:2: a font is written"},
        {"[F]\nA.Font:font=Arial,x,9\n", "test.txt:2: a font is written"},
    };
    for (const auto& [source, message] : cases) {
        try {
            ParseLanguageSource(source, "test.txt");
            // Reached only when the parser throws nothing, which is the failure this test looks
            // for.
            ADD_FAILURE() << source << ": read";
        } catch (const EQVError& e) {
            EXPECT_EQ(e.Message().rfind(message, 0), 0u) << source << ": " << e.Message();
        }
    }
}

TEST(LanguageFile, HeadersAndVersionAreChecked) {
    const std::string good =
        WriteLanguageFile(ParseLanguageSource("[F]\n#0=x\n", "t"), TQVCodePage::Windows1252);
    ASSERT_TRUE(TECLanguageData::FromFile(good));
    std::string other = good;
    // The first two bytes hold the length of the first header, low byte first, and the version
    // follows that header. A length of 5 puts it at 2 + 5 = 7. The casts matter where char is
    // signed: a byte above 7F would otherwise turn negative and spoil the sum.
    const size_t version = 2 + (static_cast<uint8_t>(good[0]) | static_cast<uint8_t>(good[1]) << 8);
    other[version] = 15;
    EXPECT_FALSE(TECLanguageData::FromFile(other));
    // Every cut that loses the version byte or one of the two bytes after it is refused. From
    // version + 3 bytes on the file is accepted, even with nothing behind them.
    for (size_t cut = 0; cut < version + 3; ++cut)
        EXPECT_FALSE(TECLanguageData::FromFile(good.substr(0, cut)));
    EXPECT_TRUE(TECLanguageData::FromFile(good.substr(0, version + 3)));
}

// The English file the build wrote holds exactly what its source says.
TEST(LanguageFile, TheEnglishFileHoldsItsSource) {
    const std::string sourceName = QV_SOURCE_DIR "/assets/languages/ENU.txt";
    const TECLanguageSource source = ParseLanguageSource(ReadFile(sourceName), "ENU.txt");
    const std::optional<TECLanguageData> data =
        TECLanguageData::FromFile(ReadFile(QV_PROGRAM_DIR "/Quavertone7.ENU.lrf"));
    ASSERT_TRUE(data) << "the build writes Quavertone7.ENU.lrf";
    // Without records the loop below would check nothing and the test would pass.
    ASSERT_FALSE(source.Records.empty());
    for (const TECSourceRecord& record : source.Records) {
        TECWalkEnd end{};
        const auto entries = Entries(*data, record.Key, &end);
        EXPECT_EQ(end, TECWalkEnd::Complete);
        ASSERT_EQ(entries.size(), record.Entries.size()) << record.Key;
        for (size_t i = 0; i < entries.size(); ++i) {
            const TECSourceEntry& expected = record.Entries[i];
            EXPECT_EQ(entries[i].Path, expected.Path);
            EXPECT_EQ(entries[i].Kind, expected.Kind) << expected.Path;
            // The reader leaves the text of a lines entry empty; its content is compared line by
            // line below.
            EXPECT_EQ(AnsiToUtf8(entries[i].Text, TQVCodePage::Windows1252),
                      expected.Kind == ekLines ? "" : expected.Text)
                << expected.Path;
            ASSERT_EQ(entries[i].Lines.size(), expected.Lines.size()) << expected.Path;
            for (size_t l = 0; l < expected.Lines.size(); ++l)
                EXPECT_EQ(AnsiToUtf8(entries[i].Lines[l], TQVCodePage::Windows1252), expected.Lines[l]);
        }
        // The count is the highest number plus one, since gaps are filled with empty texts: a
        // record with #13 alone has 14.
        const int count = record.Numbered.empty() ? 0 : record.Numbered.rbegin()->first + 1;
        EXPECT_EQ(data->NumberedTextCount(*data->FindFormRecord(record.Key)), count) << record.Key;
        for (const auto& [number, text] : record.Numbered)
            EXPECT_EQ(AnsiToUtf8(Numbered(*data, record.Key, number), TQVCodePage::Windows1252), text)
                << record.Key << " #" << number;
    }
}

// The build's tool: a good source gives the writer's bytes; a refused one
// fails with its line and writes nothing.
TEST(LanguageFile, TheToolWritesTheFileOrFailsTheBuild) {
    qvtest::TLanguageFolder folder;
    const std::string good = "[F]\nA.Caption=Caf\xC3\xA9\n#1=x\n";
    const std::string bad = "[F]\nA.Caption=\xD0\x96\n";
    // Writes CODE.txt, lets the tool turn it into the language file of that code, and returns the
    // exit code, with the error output in `output`. The tool is given only the two paths, so the
    // language reaches it through the file names alone.
    const auto run = [&](const std::string& code, const std::string& text, std::string& output) {
        const std::string source = (folder.Folder() / (code + ".txt")).string();
        // The stream is a temporary, closed at the end of the statement, so the source is complete
        // on disk before the tool starts.
        std::ofstream(source, std::ios::binary) << text;
        QProcess tool;
        tool.start(QV_LANGUAGE_TOOL,
                   {QString::fromStdString(source), QString::fromStdString(folder.FileOf(code))});
        // Waiting this way needs no running event loop. It also returns false if the tool cannot
        // be started.
        EXPECT_TRUE(tool.waitForFinished(30000));
        output = tool.readAllStandardError().toStdString();
        return tool.exitCode();
    };
    std::string output;
    EXPECT_EQ(run("ENU", good, output), 0) << output;
    TECWriteOptions options;
    // The tool puts the language code into the second header, so the writer must be given the same
    // one for the bytes to be equal.
    options.SecondHeader = "ENU";
    EXPECT_EQ(ReadFile(folder.FileOf("ENU")),
              WriteLanguageFile(ParseLanguageSource(good, "ENU.txt"), TQVCodePage::Windows1252, options));
    // The same character is refused in English and taken in Russian.
    EXPECT_EQ(run("DEU", bad, output), 1);
    EXPECT_NE(output.find("DEU.txt:2: a character"), std::string::npos) << output;
    // A refused source leaves no partial language file behind.
    EXPECT_FALSE(std::filesystem::exists(folder.FileOf("DEU")));
    EXPECT_EQ(run("RUS", bad, output), 0) << output;
}
