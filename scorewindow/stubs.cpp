/*
 * Gives the window's layout, zoom, scrolling, coordinate and painting methods bodies that do
 * nothing, so that calls to them return at once. The commands change no state, so no order of
 * calls matters between them. Queries answer with zero, an empty value, null or -1, while most
 * coordinate conversions hand their input back.
 */
#include "scorewindow/window.h"
#include <QPaintEvent>
namespace qv {
// The answer is 0 whatever the input, as in the four methods below, so a caller must not divide by
// it.
int TQVWindow::UnitsToPixels(double) const { return 0; }
int TQVWindow::PixelsToUnits(double) const { return 0; }
int TQVWindow::EighthUnitsToPixels(double) const { return 0; }
int TQVWindow::PixelsToEighthUnits(double) const { return 0; }
int TQVWindow::GetStaffSpacePixels(const TQVCalcStaff*) const { return 0; }
void TQVWindow::LayoutPages(int) {}
TQVPixelRect TQVWindow::GetPageExtent(int) const { return {}; }
int TQVWindow::GetPagesPerRow() const { return 0; }
void TQVWindow::UpdateScrollBars() {}
void TQVWindow::ResetScrollBars(bool) {}
void TQVWindow::SetZoom(int32_t) {}
void TQVWindow::SetPagePerHorz(int) {}
void TQVWindow::ZoomToPageWidth() {}
void TQVWindow::ZoomToPageHeight() {}
void TQVWindow::UpdateRuleMarkers() {}
void TQVWindow::SetInsertLevel(int) {}
TQVPixelRect TQVWindow::GetDragRect(int, int) const { return {}; }
// Edges are not swapped: a rectangle with Left greater than Right comes back the same way.
TQVPixelRect TQVWindow::NormalizeRect(const TQVPixelRect& r) { return r; }
void TQVWindow::DrawRubberBand(int, int, bool) {}
QPoint TQVWindow::GetPagePoint(int) const { return {}; }
// The point is not written to, so the caller has to give it a value beforehand.
void TQVWindow::GetScrollBarPoint(bool, int, QPoint&) const {}
QPoint TQVWindow::GetRuleMarkerPoint(int) const { return {}; }
// Scrolling and zoom do not enter into it, so going to document coordinates and back gives the
// starting point.
QPoint TQVWindow::ClientToDocument(QPoint p) const { return p; }
TQVPixelRect TQVWindow::ClientToDocumentRect(const TQVPixelRect& r) const { return r; }
TQVPixelRect TQVWindow::DocumentToClientRect(const TQVPixelRect& r) const { return r; }
QPoint TQVWindow::ClientToPageUnits(QPoint p, int) const { return p; }
TQVPixelRect TQVWindow::ClientRectToPageUnits(const TQVPixelRect& r, int) const { return r; }
int TQVWindow::UnitsXToClient(int x, int) const { return x; }
int TQVWindow::UnitsYToClient(int y, int) const { return y; }
QPoint TQVWindow::DocumentToPage(QPoint p) const { return p; }
QPoint TQVWindow::PageToCursorAnchor(QPoint p) const { return p; }
TQVPixelRect TQVWindow::PageToCursorAnchorRect(const TQVPixelRect& r) const { return r; }
TQVPixelRect TQVWindow::InflateRepaintRect(const TQVPixelRect& r) { return r; }
int TQVWindow::ItemPageIndex(const TQVCalcItem&) const { return -1; }
TQVPixelRect TQVWindow::CalcItemRect(const TQVCalcItem&, const TQVCalcRect&, bool) const { return {}; }
TQVPixelRect TQVWindow::CalcItemClientRect(const TQVCalcItem&, const TQVCalcRect&, int) const { return {}; }
QPoint TQVWindow::CalcItemClientPoint(const TQVCalcItem&, QPoint p, int) const { return p; }
// Null for each index, so the result must be tested before use.
const TQVPagePlace* TQVWindow::PagePlace(int) const { return nullptr; }
TQVPixelRect TQVWindow::GetClientAreaRect() const { return {}; }
TQVPixelRect TQVWindow::GetViewRect() const { return {}; }
void TQVWindow::DrawPaper(TQVCanvas&) {}
void TQVWindow::DrawCaret(bool) {}
void TQVWindow::SetCursorShown(bool) {}
void TQVWindow::LayoutStatusButtons() {}
void TQVWindow::UpdateStatusButtons() {}
void TQVWindow::DrawStatusBar(TQVCanvas&) {}
// The position passed by reference keeps the value it came in with.
void TQVWindow::ScrollBarScroll(QScrollBar*, TQVScrollCode, int&) {}
void TQVWindow::InvalidateRuleOnPageTurn(int) {}
void TQVWindow::RenderPending() {}
// The base class is not called either, so nothing is painted from here.
void TQVWindow::paintEvent(QPaintEvent*) {}
void TQVWindow::resizeEvent(QResizeEvent*) {}
void TQVWindow::PlaceScrollBars() {}
void TQVWindow::ScrollBarAction(QScrollBar*, int) {}
}
