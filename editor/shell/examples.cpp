// The example scores: the one of the interface language (Help > Examples)
// and the user's own example folder (File > Examples).
#include "editor/shell/programmodule.h"

#include "controls/globals/globals.h"
#include "controls/language/languageswitch.h"

#include <QStandardPaths>

namespace qv {

namespace {

// The folder of the user's examples, in the documents folder.
constexpr const char* ExampleFolder = "Quavertone Calvero 7.x";

} // namespace

void TFProgramModule::AExamplesExecute() {
    // The language's score, else the English one (OpenDocument reports a
    // missing file).
    OpenDocument(LanguageFileName(TQVLanguageFamily::Examples, InterfaceLanguageCode(), FProgramFolder), false);
    FollowOpenedDocuments();
}

void TFProgramModule::MIFExamplesClick() {
    const std::string documents =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    const std::vector<std::string> files = AskOpenFiles(documents + "/" + ExampleFolder, std::string(), true);
    if (files.empty()) return;
    StopPlayback();
    for (const std::string& file : files) OpenDocument(file, true);
    FollowOpenedDocuments();
}

} // namespace qv
