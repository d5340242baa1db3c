#include "editor/setup/expressionspage.h"

namespace qv {

TQVExpressionsPage::TQVExpressionsPage(TQVDocumentHost& host, QWidget* parent) : QWidget(parent), FHost(host) {}
void TQVExpressionsPage::Load(TQVScore&) {}
void TQVExpressionsPage::Apply(TQVScore&, TQVUndoRecord*) {}

} // namespace qv
