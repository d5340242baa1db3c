#include "editor/setup/instrumentpicker.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

namespace qv {

TQVInstrumentPicker::TQVInstrumentPicker(TQVDocumentHost& host, QWidget* parent) : QWidget(parent), FHost(host) {}
TQVInstrumentPicker::~TQVInstrumentPicker() = default;
void TQVInstrumentPicker::SetCatalog(TQVInstruments* catalog) { FCatalog = catalog; }
std::string TQVInstrumentPicker::Language() const { return {}; }
std::vector<const TQVInstrumentDescription*> TQVInstrumentPicker::Chosen() const { return {}; }
void TQVInstrumentPicker::Clear() {}
void TQVInstrumentPicker::RebuildFromPiece(const TQVPiece&) {}
void TQVInstrumentPicker::Add() {}
void TQVInstrumentPicker::Remove() {}
void TQVInstrumentPicker::RemoveAll() {}

} // namespace qv
