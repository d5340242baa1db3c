// Writes the program's default style, Default.stl of the program folder's
// Templates: one entry per style id with the id's default element (as the
// style list editor makes a missing one), with the style's own writer. New
// items take their looks from it, and "Entering styles" lists it. Run by the
// build:
//   make_default_style OUTPUT_FOLDER
#include "playback/catalogs/styles.h"

#include <exception>
#include <iostream>

namespace {
// The ids of a style: 1 to 52.
constexpr uint32_t DefaultStyleIds = 52;
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_default_style OUTPUT_FOLDER\n";
        return 2;
    }
    try {
        qv::TQVStyle style;
        style.Name = "Default";
        for (uint32_t id = 1; id <= DefaultStyleIds; ++id) style.Get(id);
        style.Save(argv[1]);
    } catch (const std::exception& error) {
        std::cerr << "make_default_style: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
