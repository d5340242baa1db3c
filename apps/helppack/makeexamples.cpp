// qv_make_examples SOURCE.musicxml OUTPUT.sfd: reads an example score as the
// editor opens a MusicXML file and writes it as a Quavertone score. Run by
// the build for the program folder's DemoFiles/; a file it cannot read or
// write prints the reason and exits with 1.
#include "editing/editing.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "model/score.h"

#include <QApplication>

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qv_make_examples SOURCE.musicxml OUTPUT.sfd\n");
        return 2;
    }
    QApplication application(argc, argv);
    qv::InstallLayoutEngine();
    qv::InstallEditing();
    qv::InstallInterchange();
    try {
        qv::TQVDocumentHost host;
        qv::TFFileEditor editor(host);
        editor.SetFileName(argv[1]);
        const std::filesystem::path output(argv[2]);
        std::filesystem::create_directories(output.parent_path());
        const std::filesystem::path temporary = output.string() + ".tmp";
        editor.QVScore->SaveToFile(temporary.string());
        std::filesystem::rename(temporary, output);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qv_make_examples: %s\n", error.what());
        return 1;
    }
    return 0;
}
