// The setup tests' frame: the shipped catalogs load from the program folder.
#include "tests/setup/setupfixture.h"

namespace qvtest {
namespace {

TEST_F(SetupTest, ShippedCatalogsLoad) {
    EXPECT_GE(Host.Catalog.GetCount(), 128);
    EXPECT_GT(Host.Transpositions.GetCount(), 0);
}

} // namespace
} // namespace qvtest
