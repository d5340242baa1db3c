// The reader of language files over files cut at every byte and files with
// scrambled bytes. Built with the address sanitizer: the data block is a
// buffer of its exact size, so any read outside it fails the test.
#include "controls/language/languagedata.h"
#include "controls/language/languagesource.h"
#include "tests/controls/languagefiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using namespace qv;
using qvtest::SourceEntry;

namespace {

// Two records with every kind of entry (one of kind 7) and numbered texts,
// under the keys "AB" and "B" (so "A" ends on a node without a record).
std::string File() {
    TECLanguageSource source;
    for (const char* key : {"AB", "B"}) {
        source.Records.push_back({key, {}, {{0, "text 0"}, {2, "text 2"}}, {}, 1});
        auto& entries = source.Records.back().Entries;
        entries.push_back(SourceEntry("Caption", ekText, "Title"));
        TECSourceEntry lines = SourceEntry("LB.Items", ekLines);
        lines.Lines = {"one", "two"};
        entries.push_back(lines);
        TECSourceEntry font = SourceEntry("L.Font", ekFont, "Arial");
        font.Size = 9;
        entries.push_back(font);
        entries.push_back(SourceEntry("Odd", 7));
        entries.push_back(SourceEntry("E.Text", ekText10, "ten"));
    }
    return WriteLanguageFile(source, TQVCodePage::Windows1252);
}

std::string Block() {
    const std::optional<TECLanguageData> data = TECLanguageData::FromFile(File());
    return data ? std::string(data->Block().begin(), data->Block().end()) : std::string();
}

// Everything a reader may ask of a block, counted so that the work is not
// optimised away.
size_t ReadEverything(const TECLanguageData& data) {
    size_t seen = 0;
    for (const char* key : {"AB", "B", "A", "ABC", "C", ""}) {
        const auto record = data.FindFormRecord(key);
        if (!record) continue;
        data.WalkEntries(*record, [&](const TECLanguageEntry& entry) {
            seen += entry.Path.size() + entry.Text.size() + entry.Lines.size();
            for (std::string_view line : entry.Lines)
                seen += line.size();
        });
        const int count = data.NumberedTextCount(*record);
        for (int n = -1; n <= count; ++n)
            if (const auto text = data.NumberedText(*record, n)) seen += text->size();
    }
    return seen;
}

TECLanguageData Exact(const std::string& bytes) {
    return TECLanguageData(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

} // namespace

TEST(LanguageBounds, TheWholeBlockReadsCompletely) {
    const TECLanguageData data = Exact(Block());
    const auto record = data.FindFormRecord("AB");
    ASSERT_TRUE(record);
    int entries = 0;
    EXPECT_EQ(data.WalkEntries(*record, [&](const TECLanguageEntry&) { ++entries; }), TECWalkEnd::Complete);
    EXPECT_EQ(entries, 5);
    EXPECT_EQ(data.NumberedText(*data.FindFormRecord("B"), 2), "text 2");
}

TEST(LanguageBounds, ABlockCutAtEveryByteIsReadWithinItself) {
    const std::string block = Block();
    for (size_t cut = 0; cut <= block.size(); ++cut)
        ReadEverything(Exact(block.substr(0, cut)));
    // Cut inside the last record: its walk ends as damaged.
    const TECLanguageData whole = Exact(block);
    const uint32_t last = std::max(*whole.FindFormRecord("AB"), *whole.FindFormRecord("B"));
    const TECLanguageData cut = Exact(block.substr(0, last + 20));
    EXPECT_EQ(cut.WalkEntries(last, [](const TECLanguageEntry&) {}), TECWalkEnd::Damaged);
    EXPECT_EQ(cut.NumberedTextCount(last), 0);
    // Whole files cut anywhere, headers included.
    const std::string file = File();
    for (size_t cut = 0; cut <= file.size(); ++cut)
        if (auto data = TECLanguageData::FromFile(file.substr(0, cut))) ReadEverything(*data);
}

TEST(LanguageBounds, ScrambledBlocksAreReadWithinThemselves) {
    const std::string block = Block();
    std::mt19937 random(20240601);
    std::uniform_int_distribution<size_t> place(0, block.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 20000; ++round) {
        std::string scrambled = block;
        const int changes = 1 + round % 8;
        for (int c = 0; c < changes; ++c) {
            const size_t at = place(random);
            // Large values where lengths, links and offsets lie, else any byte.
            scrambled[at] = static_cast<char>(round % 3 == 0 ? 0xFF : byte(random));
        }
        ReadEverything(Exact(scrambled.substr(0, block.size() - round % 40)));
    }
}
