#include "editor/setup/newpart.h"

#include "model/score.h"
#include "scorewindow/window.h"

namespace qv {

TFNewPart::TFNewPart(TQVDocumentHost& host, TQVScore*, QWidget* parent)
    : QDialog(parent), FHost(host), FPreview(std::make_unique<TQVScore>()) {
    FWindow = new TQVWindow(this);
}
TFNewPart::~TFNewPart() = default;
void TFNewPart::SetChannel(int) {}
void TFNewPart::SetPartNames(bool) {}
void TFNewPart::ApplyToPart(TQVPart&) {}
TQVScore& TFNewPart::Preview() { return *FPreview; }
TQVWindow& TFNewPart::PreviewWindow() { return *FWindow; }

} // namespace qv
