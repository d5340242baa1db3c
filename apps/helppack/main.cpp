// qv_helppack OUTPUT.xcf FOLDER [CODEPAGE]: packs the folder's help pages and
// pictures into a help container; CODEPAGE (1252, 1251 or 1250; 1252 when
// left out) is the single-byte code page the pages are stored in. A refused
// folder prints the reason, writes nothing and exits with 1.
#include "apps/helppack/helppack.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: qv_helppack OUTPUT.xcf FOLDER [CODEPAGE]\n");
        return 2;
    }
    qv::TQVCodePage codePage = qv::TQVCodePage::Windows1252;
    if (argc == 4) {
        const std::string page = argv[3];
        if (page == "1251")
            codePage = qv::TQVCodePage::Windows1251;
        else if (page == "1250")
            codePage = qv::TQVCodePage::Windows1250;
        else if (page != "1252") {
            std::fprintf(stderr, "qv_helppack: unknown code page %s\n", argv[3]);
            return 2;
        }
    }
    try {
        qv::WriteHelpContainer(argv[1], qv::PackHelpFolder(argv[2], codePage));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qv_helppack: %s\n", error.what());
        return 1;
    }
    return 0;
}
