// The list helpers that need no database: the ids of a mapped item-group
// list.
#include "ledgrin/base/list_finds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zov {
namespace {

TEST(MappedItemGroupList, QuotedIdsSeparatedByCommas) {
  const struct {
    const char* text;
    bool valid;
    std::vector<std::string> ids;
  } cases[] = {
      {"'A'", true, {"A"}},
      {"'A','B'", true, {"A", "B"}},
      {"  'A' ,\t'B'  ", true, {"A", "B"}},
      {"'O''Neil'", true, {"O'Neil"}},
      {"''''", true, {"'"}},
      {"''", true, {""}},
      {"'a,b'", true, {"a,b"}},
      {"", false, {}},
      {"   ", false, {}},
      {"A", false, {}},
      {"'A", false, {}},
      {"'A'B'", false, {}},
      {"'A',", false, {}},
      {",'A'", false, {}},
      {"'A' 'B'", false, {}},
      {"\"A\"", false, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> ids = {"left over"};
    EXPECT_EQ(ParseQuotedIdList(c.text, &ids), c.valid) << c.text;
    EXPECT_EQ(ids, c.ids) << c.text;
  }
}

}  // namespace
}  // namespace zov
