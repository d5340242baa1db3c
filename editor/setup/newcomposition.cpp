#include "editor/setup/newcomposition.h"

#include "model/score.h"
#include "scorewindow/window.h"

namespace qv {

TFNewComposition::TFNewComposition(TQVDocumentHost& host, int mode, QWidget* parent)
    : QDialog(parent), FHost(host), FMode(mode), FPreview(std::make_unique<TQVScore>()) {
    FWindow = new TQVWindow(this);
}
TFNewComposition::~TFNewComposition() = default;
TQVScore& TFNewComposition::Preview() { return *FPreview; }
TQVWindow& TFNewComposition::PreviewWindow() { return *FWindow; }
int TFNewComposition::LessonTime() const { return 6000; }
int TFNewComposition::LeadingPages() const { return 0; }
bool TFNewComposition::Mute() const { return false; }

} // namespace qv
