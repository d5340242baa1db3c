// The readers of other file formats, as the score's load routine reaches
// them through its file importer (model/services.h).
#pragma once

#include "model/services.h"

#include <memory>

namespace qv {

class TQVMeasureCanvas;
class TQVScore;

class TQVInterchange : public TQVFileImporter {
public:
    explicit TQVInterchange(TQVScore& score);
    ~TQVInterchange() override;

    void LoadFromMusicXML(TQVStream& stream) override;
    void ReadGuitarPro(TQVStream& stream) override;
    void ImportMIDI(TQVStream& stream) override;

private:
    TQVScore& FScore;
    // Measures title texts; made on first use when the program has a
    // graphical application to measure with.
    std::unique_ptr<TQVMeasureCanvas> FCanvas;
};

// The writers of other file formats, as the score's save routines reach
// them through its file exporter.
class TQVInterchangeExporter : public TQVFileExporter {
public:
    explicit TQVInterchangeExporter(TQVScore& score) : FScore(score) {}
    void SaveToMusicXML(TQVStream& stream) override;
    void ExportMIDI(TQVStream& stream) override;

private:
    TQVScore& FScore;
};

// The page an imported score starts with (a file's own page layout replaces
// it): A4 portrait, margins of 20 mm left, 18 mm top, 10 mm right and 19 mm
// bottom.
void SetImportedScorePage(TQVScore& score);

// Every score made after this call reads MusicXML, Guitar Pro and MIDI files
// and writes MusicXML and MIDI files.
void InstallInterchange();

} // namespace qv
