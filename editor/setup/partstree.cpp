#include "editor/setup/partstree.h"

namespace qv {

TQVPartsTreePanel::TQVPartsTreePanel(TQVDocumentHost& host, TQVPartsTreeOptions options, QWidget* parent)
    : QWidget(parent), FHost(host), FOptions(std::move(options)) {}
TQVPartsTreePanel::~TQVPartsTreePanel() = default;
void TQVPartsTreePanel::Bind(TQVScore& score, TQVWindow& window) {
    FScore = &score;
    FWindow = &window;
}
void TQVPartsTreePanel::BeginRebuild() { ++FBusy; }
void TQVPartsTreePanel::EndRebuild() { --FBusy; }
bool TQVPartsTreePanel::Busy() const { return FBusy > 0; }
void TQVPartsTreePanel::Reload() {}
void TQVPartsTreePanel::ShowCurrent() {}

} // namespace qv
