#include "editor/setup/drummappage.h"

namespace qv {

TQVDrumMapPage::TQVDrumMapPage(TQVDocumentHost& host, QWidget* parent) : QWidget(parent), FHost(host) {}
void TQVDrumMapPage::Load(TQVScore&) {}
void TQVDrumMapPage::Apply(TQVScore&, TQVUndoRecord*) {}

} // namespace qv
