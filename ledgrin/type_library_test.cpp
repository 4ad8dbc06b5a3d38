// The type library that libledgrin.so exports joins the interfaces of every
// folder's IDL file. Clients bind by DISPID, so every member keeps its
// identifier: the list in testdata/dispids.txt is what the library answered
// before the interfaces were split into folders, and grows with each object.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/com/typedesc.h"

namespace {

std::vector<std::string> DescribedMembers(const ZovTypeLibDesc* desc) {
  std::vector<std::string> lines;
  char line[512];
  for (UINT i = 0; i < desc->interfaceCount; ++i) {
    const ZovInterfaceDesc& iface = desc->interfaces[i];
    for (UINT m = 0; m < iface.memberCount; ++m) {
      const ZovMemberDesc& member = iface.members[m];
      std::snprintf(line, sizeof line, "%s %s %d 0x%08X", iface.name, member.name, static_cast<int>(member.kind),
                    static_cast<unsigned>(member.memid));
      lines.push_back(line);
    }
  }
  for (UINT c = 0; c < desc->coclassCount; ++c) lines.push_back(std::string("coclass ") + desc->coclasses[c].name);
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(LedgrinTypeLibrary, KeepsEveryDispatchIdentifier) {
  void* library = dlopen(ZOV_LEDGRIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto describe = reinterpret_cast<const ZovTypeLibDesc* (*)()>(dlsym(library, "ZovGetTypeLibDesc"));
  ASSERT_NE(describe, nullptr);
  std::vector<std::string> now = DescribedMembers(describe());
  std::set<std::string> present(now.begin(), now.end());

  std::ifstream in(std::string(ZOV_SOURCE_DIR) + "/ledgrin/testdata/dispids.txt");
  ASSERT_TRUE(in);
  std::string expected;
  size_t count = 0;
  while (std::getline(in, expected)) {
    if (expected.empty()) continue;
    ++count;
    EXPECT_TRUE(present.count(expected)) << "missing or renumbered: " << expected;
  }
  EXPECT_GT(count, 100u);
  // No interface may be described twice (an import read twice would).
  EXPECT_EQ(std::adjacent_find(now.begin(), now.end()), now.end());
}

}  // namespace
