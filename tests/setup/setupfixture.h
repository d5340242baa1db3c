// The frame of the score setup tests: the document tests' host with the
// program's shipped catalogs (instruments, transpositions) loaded from the
// program folder, template folders in a temporary folder, and the palettes'
// defaults.
#pragma once

#include "tests/document/testhost.h"
#include "tests/support/tempdir.h"

#include "playback/catalogs/instruments.h"
#include "playback/catalogs/transports.h"

#include <filesystem>
#include <string>

namespace qvtest {

class TSetupHost : public TTestHost {
public:
    explicit TSetupHost(const fs::path& folder)
        : TTestHost(folder / "settings.ini"), Folder(folder) {
        fs::create_directories(folder / "user");
        Catalog.Load((folder / "user").string(), QV_PROGRAM_DIR "/Templates");
        Transpositions.Load((folder / "user").string(), QV_PROGRAM_DIR "/Templates");
    }
    fs::path Folder;
    qv::TQVInstruments Catalog;
    qv::TQVTransports Transpositions;
    bool Tutorial = false;

    qv::TQVInstruments* Instruments() override { return &Catalog; }
    qv::TQVTransports* TransportCatalog() override { return &Transpositions; }
    std::string UserTemplatesFolder() override { return (Folder / "user").string(); }
    std::string ProgramTemplatesFolder() override { return QV_PROGRAM_DIR "/Templates"; }
    bool IsTutorialRunning() override { return Tutorial; }
};

// A temporary folder of its own for each test, removed afterwards.
struct TSetupFolder {
    fs::path Path;
    TSetupFolder() {
        static int counter = 0;
        Path = TestTempPath("setup-test-" + std::to_string(++counter));
        fs::remove_all(Path);
        fs::create_directories(Path);
    }
    ~TSetupFolder() {
        std::error_code ignored;
        fs::remove_all(Path, ignored);
    }
};

// The fixture: a temporary folder and the host over it.
class SetupTest : public ::testing::Test {
protected:
    TSetupFolder Temp;
    TSetupHost Host{Temp.Path};
};

} // namespace qvtest
