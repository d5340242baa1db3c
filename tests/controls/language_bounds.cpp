// The reader of language files over files cut at every byte and files with
// scrambled bytes. Built with the address sanitizer: the data block is a
// buffer of its exact size, so any read outside it fails the test.
#include "controls/language/languagedata.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace qv;

namespace {

void PutU16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

void PutU32(std::string& out, uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

void PutText(std::string& out, const std::string& text) {
    PutU16(out, static_cast<uint32_t>(text.size()));
    out += text;
}

// A record with every kind of entry and three numbered texts.
std::string Record() {
    std::string entries;
    PutText(entries, "Caption");
    entries += '\x01';
    PutText(entries, "Title");
    PutText(entries, "LB.Items");
    entries += '\x02';
    PutU16(entries, 2);
    PutText(entries, "one");
    PutText(entries, "two");
    PutText(entries, "L.Font");
    entries += '\x03';
    PutText(entries, "Arial");
    PutU16(entries, 0);
    PutU16(entries, 9);
    PutText(entries, "Odd");
    entries += '\x07';
    PutText(entries, "E.Text");
    entries += '\x0A';
    PutText(entries, "ten");
    std::string record;
    PutU32(record, static_cast<uint32_t>(2 + entries.size()));
    PutU16(record, 5);
    record += entries;
    PutU16(record, 3);
    const size_t table = record.size();
    record.append(12, '\0');
    for (int n = 0; n < 3; ++n) {
        const uint32_t at = static_cast<uint32_t>(record.size());
        for (int b = 0; b < 4; ++b) record[table + 4 * n + b] = static_cast<char>(at >> (8 * b) & 0xFF);
        PutText(record, "text " + std::to_string(n));
    }
    return record;
}

// Two keys, "AB" and "B": root 'A' (higher link to 'B'), its equal child 'B'.
std::string Block() {
    const std::string record = Record();
    std::string block(33, '\0');
    const auto node = [&](size_t at, char c, uint32_t rec, uint16_t lower, uint16_t equal, uint16_t higher) {
        block[at] = c;
        for (int b = 0; b < 4; ++b) block[at + 1 + b] = static_cast<char>(rec >> (8 * b) & 0xFF);
        const uint16_t links[3] = {lower, equal, higher};
        for (int l = 0; l < 3; ++l) {
            block[at + 5 + 2 * l] = static_cast<char>(links[l] & 0xFF);
            block[at + 6 + 2 * l] = static_cast<char>(links[l] >> 8);
        }
    };
    node(0, 'A', 0, 0, 11 - 7, 22 - 9);
    node(11, 'B', 33, 0, 0, 0);
    node(22, 'B', static_cast<uint32_t>(33 + record.size()), 0, 0, 0);
    return block + record + record;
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
            for (std::string_view line : entry.Lines) seen += line.size();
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
    for (size_t cut = 0; cut <= block.size(); ++cut) ReadEverything(Exact(block.substr(0, cut)));
    // Cut inside the first record: its walk ends as damaged.
    const TECLanguageData cut = Exact(block.substr(0, 60));
    EXPECT_EQ(cut.WalkEntries(*cut.FindFormRecord("AB"), [](const TECLanguageEntry&) {}), TECWalkEnd::Damaged);
    EXPECT_EQ(cut.NumberedTextCount(*cut.FindFormRecord("AB")), 0);
    // Whole files cut anywhere, headers included.
    std::string file;
    PutText(file, "header");
    file += static_cast<char>(LanguageFileVersion);
    PutText(file, "ENU");
    file += block;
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
