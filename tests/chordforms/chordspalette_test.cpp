#include "editor/chords/forms/chordspalette.h"

#include <gtest/gtest.h>

namespace {

class TNoHost : public qv::TQVChordsHost {};

TEST(ChordsPalette, HasItsCaption) {
    TNoHost host;
    qv::TFChords palette(host);
    EXPECT_EQ(palette.windowTitle(), "Chords");
}

} // namespace
