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
    void ImportMIDI(TQVStream& stream) override;

private:
    TQVScore& FScore;
    // Measures title texts; made on first use when the program has a
    // graphical application to measure with.
    std::unique_ptr<TQVMeasureCanvas> FCanvas;
};

// Every score made after this call reads MusicXML and MIDI files.
void InstallInterchange();

} // namespace qv
