// SplitByString, TrimCharacters and the server-list rule of Connect.
#include "wirrow/transfer/server_list.h"

#include <gtest/gtest.h>

namespace zov {
namespace {

using Pieces = std::vector<std::string>;

TEST(SplitByString, Table) {
  struct {
    const char* text;
    const char* separator;
    Pieces pieces;
  } cases[] = {
      {"", ";", {}},
      {"a", ";", {"a"}},
      {"a;b", ";", {"a", "b"}},
      {"a;b;", ";", {"a", "b"}},
      {";a", ";", {"", "a"}},
      {"a;;b", ";", {"a", "", "b"}},
      {";", ";", {""}},
      {"a<>b<><>c", "<>", {"a", "b", "", "c"}},
      {"aaa", "aa", {"", "a"}},  // left to right, no overlap
      {"abc", "", {"abc"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitByString(c.text, c.separator), c.pieces) << c.text;
}

TEST(TrimCharacters, FromBothEnds) {
  EXPECT_EQ(TrimCharacters(" \thost\r\n", " \t\r\n"), "host");
  EXPECT_EQ(TrimCharacters("xxaxx", "x"), "a");
  EXPECT_EQ(TrimCharacters("\r\n \t", " \t\r\n"), "");
  EXPECT_EQ(TrimCharacters("a b", " "), "a b");
}

TEST(ConnectToServerList, TriesEachHostUntilOneSucceeds) {
  std::vector<std::string> tried;
  auto failing = [&](const std::string& host, VARIANT_BOOL* ok) {
    tried.push_back(host);
    *ok = VARIANT_FALSE;
    return S_OK;
  };
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(ConnectToServerList(" first;;second\r\n", failing, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(tried, (Pieces{"first", "second"}));

  // Separators only, or nothing: nobody is tried.
  for (const char* server : {";", "", " ; \t;\r\n"}) {
    tried.clear();
    ok = VARIANT_TRUE;
    EXPECT_EQ(ConnectToServerList(server, failing, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_TRUE(tried.empty());
  }

  // The first success ends the list; a failing HRESULT does not.
  tried.clear();
  auto mixed = [&](const std::string& host, VARIANT_BOOL* result) {
    tried.push_back(host);
    *result = host == "good" ? VARIANT_TRUE : VARIANT_FALSE;
    return host == "broken" ? E_POINTER : S_OK;
  };
  EXPECT_EQ(ConnectToServerList("broken;good;never", mixed, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(tried, (Pieces{"broken", "good"}));
  tried.clear();
  EXPECT_EQ(ConnectToServerList("bad;broken", mixed, &ok), E_POINTER);
  EXPECT_EQ(ok, VARIANT_FALSE);
}

}  // namespace
}  // namespace zov
