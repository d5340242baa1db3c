#include "interchange/interchange.h"

#include "interchange/guitarpro/gpreader.h"
#include "interchange/midi/midiwriter.h"
#include "interchange/midi/midireader.h"
#include "interchange/musicxml/musicxmlreader.h"
#include "interchange/musicxml/musicxmlwriter.h"
#include "layout/measurecanvas.h"
#include "model/page.h"
#include "model/score.h"

#include <QGuiApplication>

namespace qv {

void SetImportedScorePage(TQVScore& score) {
    TQVPage* page = score.GetViewPage(0);
    page->SetOrientation(TQVPrinterOrientation::poPortrait);
    page->SetPaperSize(TQVPaperSize::A4);
    page->PushMetrix(TQVMetrix::rmMM);
    const std::pair<int, double> lengths[] = {{PageDim::Width, 210},     {PageDim::Height, 297},
                                              {PageDim::LeftMargin, 20}, {PageDim::TopMargin, 18},
                                              {PageDim::RightMargin, 10}, {PageDim::BottomMargin, 19}};
    for (const auto& [dimension, mm] : lengths) page->SetDimension(dimension, mm);
    page->PopMetrix();
}

void InstallInterchange() {
    SetFileImporterFactory([](TQVScore& score) { return std::make_unique<TQVInterchange>(score); });
    SetFileExporterFactory([](TQVScore& score) { return std::make_unique<TQVInterchangeExporter>(score); });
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

void TQVInterchange::ReadGuitarPro(TQVStream& stream) {
    // The title heights are measured as the MusicXML titles are; without a
    // graphical application the reader takes fixed heights.
    if (!FCanvas && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        FCanvas = std::make_unique<TQVMeasureCanvas>();
    SetImportedScorePage(FScore);
    TQVGPReader reader(FScore, stream, FCanvas.get());
    reader.Execute();
}

void TQVInterchangeExporter::SaveToMusicXML(TQVStream& stream) { WriteMusicXML(FScore, stream); }

void TQVInterchangeExporter::ExportMIDI(TQVStream& stream) {
    WriteMidiFile(FScore, stream);
}

void TQVInterchange::ImportMIDI(TQVStream& stream) {
    // Track names are measured as the titles are.
    if (!FCanvas && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        FCanvas = std::make_unique<TQVMeasureCanvas>();
    SetImportedScorePage(FScore);
    TQVMidiReader reader(FScore, FCanvas.get());
    reader.Load(stream);
}

} // namespace qv
