// Writes a language file (".lrf") from its source. Run by the build:
//   make_language_file SOURCE.txt OUTPUT.lrf
// The source's name is the language code ("ENU.txt": "ENU"), which chooses
// the code page. A character the code page lacks, a text over 1024 bytes, a
// record over 2048 entries, a repeated form key, path or number and a tree
// of form keys too large for its links fail the build with the source line.
#include "controls/language/languagesource.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_language_file SOURCE.txt OUTPUT.lrf\n";
        return 2;
    }
    const std::filesystem::path sourceName(argv[1]);
    std::ifstream in(sourceName, std::ios::binary);
    if (!in) {
        std::cerr << "make_language_file: cannot open " << sourceName.string() << "\n";
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        const std::string code = sourceName.stem().string();
        const qv::TECLanguageSource source = qv::ParseLanguageSource(text, sourceName.filename().string());
        qv::TECWriteOptions options;
        options.SecondHeader = code;
        const std::string bytes = qv::WriteLanguageFile(source, qv::LanguageCodePage(code), options);
        qv::ReplaceFile(argv[2],
                        [&](qv::TQVStream& stream) { stream.WriteBuffer(bytes.data(), bytes.size()); });
        // A file beside the program, for every user who runs it.
        std::filesystem::permissions(
            argv[2], std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                         std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    } catch (const qv::EQVError& e) {
        std::cerr << "make_language_file: " << e.Message() << "\n";
        return 1;
    }
    return 0;
}
