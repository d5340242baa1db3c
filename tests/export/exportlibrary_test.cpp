// The export library is there: giflib answers its version.
#include <gtest/gtest.h>

#include <gif_lib.h>

TEST(ExportLibrary, GifLibraryLinked) { EXPECT_GE(GIFLIB_MAJOR, 5); }
