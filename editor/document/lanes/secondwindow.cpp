/*
 * Passes the split window's zoom and velocity buttons on to the document's editor, each call made
 * inside the editor's Guarded, and ignores a click while no Editor is set.
 */
#include "editor/document/lanes/secondwindow.h"

namespace qv {

namespace {
// The zoom kind of the split view's window.
constexpr int SplitZoomKind = 5;
} // namespace

TFWindow::TFWindow(TFFileEditor* editor, TQVSettingsStore* store, QWidget* owner)
    : TQVLaneHostForm(editor, TQVLaneKind::lkSplit, store, owner) {}

void TFWindow::CBZoomInClick() {
    if (TFFileEditor* editor = Editor) editor->Guarded([&] { editor->ZoomIn(SplitZoomKind); });
}

void TFWindow::CBZoomOutClick() {
    if (TFFileEditor* editor = Editor) editor->Guarded([&] { editor->ZoomOut(SplitZoomKind); });
}

// The three velocity handlers differ only in the member pointer they hand in here.
void TFWindow::OnEditor(void (TFFileEditor::*command)()) {
    if (TFFileEditor* editor = Editor) editor->Guarded([&] { (editor->*command)(); });
}

void TFWindow::SBIncVelocityClick() { OnEditor(&TFFileEditor::SBIncVelocityClick); }
void TFWindow::SBDecVelocityClick() { OnEditor(&TFFileEditor::SBDecVelocityClick); }
void TFWindow::SBAlignVelocityClick() { OnEditor(&TFFileEditor::SBAlignVelocityClick); }

} // namespace qv
