// Test support of the tests that start a server from Debian's packages:
// ZOV_NEED_SERVER, the one rule for a test whose server cannot run. Under
// continuous integration the packages are always installed, so a server
// that cannot run there is a broken set-up and fails the test; on a
// developer's machine without the packages the test skips. Header only.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

namespace zov::testing {

// True under continuous integration, which sets CI (to "true").
inline bool UnderCi() {
  const char* ci = getenv("CI");
  return ci && *ci && strcmp(ci, "false") != 0 && strcmp(ci, "0") != 0;
}

}  // namespace zov::testing

// The first statement of a test (or its fixture's SetUp) that needs a
// server: `runnable` says whether it can run here, `need` what it needs.
// A server that can run but does not start is the test's own failure.
#define ZOV_NEED_SERVER(runnable, need)                                     \
  if (runnable) {                                                           \
  } else if (::zov::testing::UnderCi())                                     \
    FAIL() << "CI is set, and a server this test needs cannot run: " << need; \
  else                                                                      \
    GTEST_SKIP() << need
