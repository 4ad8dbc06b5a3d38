// The posting import of live sales: a "SALES" element handed to
// "Ledgrin.Sales" posts each "SALE" through the members, one unit each,
// with its taxes worked out after its departments are totalled.
#include <gtest/gtest.h>

#include "ledgrin/posting/sale_xml_test_support.h"

namespace zov::testing {
namespace {

class SalePostImportTest : public ShiftDataFixture {};

}  // namespace
}  // namespace zov::testing
