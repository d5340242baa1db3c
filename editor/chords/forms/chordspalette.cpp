#include "editor/chords/forms/chordspalette.h"

namespace qv {

TFChords::TFChords(TQVChordsHost& host, QWidget* parent) : QWidget(parent), FHost(host) {
    setWindowTitle("Chords");
}

TFChords::~TFChords() = default;

} // namespace qv
