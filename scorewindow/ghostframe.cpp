// The insertion ghost: note-position feedback, the prototype's frame, the
// crosshair, the attachment connector and the note hint.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::ShowNoteHint(QPoint, bool) {}
void TQVWindow::DrawToolGhost(TQVCanvas&) {}
void TQVWindow::DrawPrototypeGhost(TQVCanvas&, bool) {}
void TQVWindow::DrawGhostCrosshair(TQVCanvas&) {}
void TQVWindow::DrawAttachConnector(TQVCanvas&, const TQVPixelRect&, const TQVPixelRect&) {}
void TQVWindow::DrawConnectorArrowHead(TQVCanvas&, QPoint, QPoint) {}
TQVGhostGlyph TQVWindow::GhostGlyph(const TQVGhostFrame&, int, uint8_t, double) const { return {}; }
void TQVWindow::WriteGhostGlyph(TQVGhostFrame&, const TQVGhostGlyph&, int, int) {}
void TQVWindow::WriteGhostText(TQVGhostFrame&, const TQVFont&, const std::string&, int, int) {}

} // namespace qv
