#include "interchange/interchange.h"

#include "interchange/midi/midireader.h"
#include "interchange/musicxml/musicxmlreader.h"
#include "layout/measurecanvas.h"
#include "model/score.h"

#include <QGuiApplication>

namespace qv {

void InstallInterchange() {
    SetFileImporterFactory([](TQVScore& score) { return std::make_unique<TQVInterchange>(score); });
}

TQVInterchange::TQVInterchange(TQVScore& score) : FScore(score) {}

TQVInterchange::~TQVInterchange() = default;

void TQVInterchange::LoadFromMusicXML(TQVStream& stream) {
    // Text is measured with the fonts of a running application; a reader
    // without one (a command-line tool) leaves the titles where the file's
    // page puts their left edge.
    if (!FCanvas && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        FCanvas = std::make_unique<TQVMeasureCanvas>();
    TQVMusicXMLReader reader(FScore, FCanvas.get());
    reader.Load(stream);
}

void TQVInterchange::ImportMIDI(TQVStream& stream) {
    // Track names are measured as the titles are.
    if (!FCanvas && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        FCanvas = std::make_unique<TQVMeasureCanvas>();
    TQVMidiReader reader(FScore, FCanvas.get());
    reader.Load(stream);
}

} // namespace qv
