// StringListToVariantArray: element types, order, bounds and the empty list.
#include "platform/com/string_list.h"

#include <gtest/gtest.h>

#include "platform/com/ptr.h"

namespace zov {
namespace {

TEST(StringList, ArrayOfBstrVariantsInListOrder) {
  for (const std::vector<std::string>& list :
       {std::vector<std::string>{}, {"b", ""}, {"C:\\LOGS\\A.LOG", "caf\xC3\xA9", "x"}}) {
    Variant v;
    ASSERT_EQ(StringListToVariantArray(v.Get(), list), S_OK);
    ASSERT_EQ(v.Type(), VT_ARRAY | VT_VARIANT);
    SAFEARRAY* a = v.Get()->parray;
    LONG lower = -1, upper = -2;
    EXPECT_EQ(SafeArrayGetDim(a), 1u);
    SafeArrayGetLBound(a, 1, &lower);
    SafeArrayGetUBound(a, 1, &upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, static_cast<LONG>(list.size()) - 1);
    for (LONG i = 0; i <= upper; ++i) {
      Variant element;
      ASSERT_EQ(SafeArrayGetElement(a, &i, element.Get()), S_OK);
      ASSERT_EQ(element.Type(), VT_BSTR);
      EXPECT_EQ(Utf8FromBstr(element.Get()->bstrVal), list[i]);
    }
  }
  EXPECT_EQ(StringListToVariantArray(nullptr, {"a"}), E_POINTER);
}

}  // namespace
}  // namespace zov
