#include "editor/palettes/notes.h"

#include "controls/buttons/charbutton.h"
#include "controls/scroll/scrollpanel.h"
#include "editor/document/documenthost.h"
#include "editor/palettes/paletteupdown.h"

namespace qv {

void TFNotes::Arrange(bool resetScroll) {}
bool TFNotes::ColumnLayout() const { return FAttached ? FHost.IsToolsVertical() : FButtonAlign == 1; }
void TFNotes::Attach() {}
void TFNotes::Rotate() {}
void TFNotes::CBRotateClick(TECCharButton& sender) { Rotate(); }
void TFNotes::CBAttachClick(TECCharButton& sender) { Attach(); }
void TFNotes::FormEndDock(int x, int y) {}
void TFNotes::FitToContent() {}
void TFNotes::DrawButtonFace(TECCharButton& sender, TQVCanvas& canvas, const QRect& rect) {}
void TFNotes::UpdateMicroToneFace() {}
void TFNotes::UpdateBracketCaption() {}
void TFNotes::UpdateRepeatHints() {}
void TFNotes::SetAcceptsExpanded(bool expanded) {}
void TFNotes::ArrangeRows() {}
void TFNotes::ArrangeColumns() {}
void TFNotes::PlaceRotatePanel() {}

void TFNotes::showEvent(QShowEvent* event) { QWidget::showEvent(event); }
void TFNotes::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }
void TFNotes::closeEvent(QCloseEvent* event) { QWidget::closeEvent(event); }
void TFNotes::changeEvent(QEvent* event) { QWidget::changeEvent(event); }
bool TFNotes::eventFilter(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }

} // namespace qv
