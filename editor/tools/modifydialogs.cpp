// The Modify palette's popups and the page-count dialog (see modifydialogs.h).
#include "editor/tools/modifydialogs.h"

namespace qv {

TFHeightTranspose::TFHeightTranspose(const TQVTransports*) : QWidget(nullptr, Qt::Tool) {
    setAttribute(Qt::WA_DeleteOnClose);
}
void TFHeightTranspose::SetDirect(bool) {}
void TFHeightTranspose::SetValue(int) {}
int TFHeightTranspose::GetValue() const { return 0; }

TFBarUnion::TFBarUnion(QWidget* parent) : QDialog(parent) {}
void TFBarUnion::SetDialogMode(bool) {}
bool TFBarUnion::GetActive() const { return false; }
void TFBarUnion::SetActive(bool) {}
int TFBarUnion::GetStyle() const { return 0; }
void TFBarUnion::SetStyle(int) {}
void TFBarUnion::UpdateEnabled() {}

TFAlignMeasure::TFAlignMeasure(QWidget* parent) : QDialog(parent) {}
void TFAlignMeasure::SetDialogMode(bool) {}
bool TFAlignMeasure::GetActive() const { return false; }
void TFAlignMeasure::SetActive(bool) {}
int TFAlignMeasure::GetStyle() const { return 0; }
void TFAlignMeasure::SetStyle(int) {}
void TFAlignMeasure::SetAlignValue(float value) { FAlignValue = value; }
int TFAlignMeasure::GetMeasureCount() const { return 0; }
void TFAlignMeasure::SetMeasureCount(int) {}
void TFAlignMeasure::UpdateEnabled() {}

TFPageCount::TFPageCount(TQVSettingsStore* store, QWidget* parent) : QDialog(parent), FStore(store) {}
TFPageCount::~TFPageCount() = default;

} // namespace qv
