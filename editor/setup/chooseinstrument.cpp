#include "editor/setup/chooseinstrument.h"

#include <QTreeWidget>

namespace qv {

TFChooseInstrument::TFChooseInstrument(TQVInstruments* catalog, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), FCatalog(catalog) {}
void TFChooseInstrument::Fill(const std::string&) {}
const TQVInstrumentDescription* TFChooseInstrument::GetSelected() const { return nullptr; }

} // namespace qv
