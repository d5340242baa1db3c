// The volume and page-chooser popups (see pagepopups.h).
#include "editor/tools/popups/pagepopups.h"

namespace qv {

TFVolumeBalance::TFVolumeBalance() : QWidget(nullptr, Qt::Tool) { setAttribute(Qt::WA_DeleteOnClose); }
void TFVolumeBalance::SetValue(int) {}
int TFVolumeBalance::GetValue() const { return -1; }

TFChoosePage::TFChoosePage() : QWidget(nullptr, Qt::Popup) { setAttribute(Qt::WA_DeleteOnClose); }
void TFChoosePage::SetPageIndex(int index) { FPageIndex = index; }
void TFChoosePage::SetPageCount(int count) { FPageCount = count; }

} // namespace qv
