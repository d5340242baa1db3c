// Typing into the text being edited in place.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::TypeChar(char16_t, bool) {}
void TQVWindow::TextBackspace() {}
void TQVWindow::TextDelete() {}
void TQVWindow::TextEnter() {}
void TQVWindow::TextHome(bool) {}
void TQVWindow::TextEnd(bool) {}
void TQVWindow::TextLeft(bool, bool) {}
void TQVWindow::TextRight(bool, bool) {}
void TQVWindow::TextUp(bool) {}
void TQVWindow::TextDown(bool) {}

} // namespace qv
