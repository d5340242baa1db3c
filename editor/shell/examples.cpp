// The example scores: the one of the interface language (Help > Examples)
// and the user's own example folder (File > Examples).
#include "editor/shell/programmodule.h"

#include "controls/globals/globals.h"
#include "controls/language/languageswitch.h"

#include <filesystem>
#include <system_error>

namespace qv {

namespace fs = std::filesystem;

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
    const std::vector<std::string> files = AskOpenFiles(UserExamplesFolder(), std::string(), true);
    if (files.empty()) return;
    StopPlayback();
    for (const std::string& file : files) OpenDocument(file, true);
    FollowOpenedDocuments();
}

std::string TFProgramModule::UserExamplesFolder() {
    // The user's documents folder may not exist yet on a new account.
    const std::string documents = GetMyDocumentsPath();
    if (documents.empty()) return std::string();
    const fs::path folder = fs::path(documents) / ExampleFolder;
    std::error_code error;
    if (fs::is_directory(folder, error)) return folder.string();
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder, error)) return fs::is_directory(documents, error) ? documents : std::string();
    // A new folder starts with the program's example score, so that the
    // command shows the examples at once.
    const std::string example =
        LanguageFileName(TQVLanguageFamily::Examples, InterfaceLanguageCode(), FProgramFolder);
    if (fs::is_regular_file(example, error))
        fs::copy_file(example, folder / fs::path(example).filename(), fs::copy_options::skip_existing, error);
    return folder.string();
}

} // namespace qv
