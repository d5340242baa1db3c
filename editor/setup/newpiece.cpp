/*
 * Gives the dialog a default-made preview score of its own and a score window made as the dialog's
 * child, and hands out both by reference.
 */
#include "editor/setup/newpiece.h"

#include "model/score.h"
#include "scorewindow/window.h"

namespace qv {

TFNewPiece::TFNewPiece(TQVDocumentHost& host, TQVScore*, QWidget* parent)
    : QDialog(parent), FHost(host), FPreview(std::make_unique<TQVScore>()) {
    FWindow = new TQVWindow(this);
}
TFNewPiece::~TFNewPiece() = default;
void TFNewPiece::SetLesson(const std::string&, bool) {}
void TFNewPiece::ApplyToPiece(TQVPiece&) {}
TQVScore& TFNewPiece::Preview() { return *FPreview; }
TQVWindow& TFNewPiece::PreviewWindow() { return *FWindow; }

} // namespace qv
