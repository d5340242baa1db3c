// Writes the drum styles the program comes with, one ".drm" file each, into
// a folder (the program folder's Templates). Drums.ini lists them.
// Usage: makedrumstyles FOLDER
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds each drum style of a fixed table as a byte block in memory and writes it to its own file
// in the folder given on the command line. Numbers are 16-bit with the low byte first, and each
// string is its length followed by its characters, so a reader has to take the fields in the order
// StyleFile puts them. The first file that fails ends the run.
struct TStyle {
    const char* File;
    const char* Name;
    const char* Hint;
    uint16_t Glyph; // the music font's character
};

// Heads of "Corvant Glyphs" (assets/fonts/music-glyphs.tsv).
const TStyle Styles[] = {
    {"Cross.drm", "Cross", "Cross head: cymbals and hi-hat", 211},
    {"CircledCross.drm", "Circled cross", "Circled cross head: open hi-hat, crash", 212},
    {"Triangle.drm", "Triangle", "Triangle head: triangle, cowbell", 213},
    {"Diamond.drm", "Diamond", "Diamond head: tambourine, hand clap", 102},
    {"Square.drm", "Square", "Square head: wood block, claves", 214},
};

void PutU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutString(std::vector<uint8_t>& out, const std::string& text) {
    // The length field holds at most 65535. "Cross" becomes 05 00 and then its five characters,
    // with no closing zero.
    PutU16(out, static_cast<uint16_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

std::vector<uint8_t> StyleFile(const TStyle& style) {
    // The braces make one byte holding '('; parentheses would make forty zero bytes instead.
    std::vector<uint8_t> out{'('};
    PutString(out, "Quavertone drum style");
    PutU16(out, 800); // version
    // Must match the number of length-prefixed blocks that follow.
    PutU16(out, 4);   // name, hint, head record, face
    PutString(out, style.Name);
    PutString(out, style.Hint);
    std::vector<uint8_t> head(16, 0);
    // Glyph 211 is stored as D3 00, the same byte order as PutU16.
    head[4] = static_cast<uint8_t>(style.Glyph & 0xFF);
    head[5] = static_cast<uint8_t>(style.Glyph >> 8);
    head[8] = 100; // size in percent
    PutU16(out, static_cast<uint16_t>(head.size()));
    out.insert(out.end(), head.begin(), head.end());
    PutString(out, "Corvant Glyphs");
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makedrumstyles FOLDER\n");
        return 2;
    }
    for (const TStyle& style : Styles) {
        const std::string name = std::string(argv[1]) + "/" + style.File;
        const std::vector<uint8_t> bytes = StyleFile(style);
        std::ofstream file(name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Also catches a file that could not be opened, for instance when the folder is missing,
        // because the stream is already in a failed state then. Files written earlier in the loop
        // stay.
        if (!file) {
            std::fprintf(stderr, "makedrumstyles: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
