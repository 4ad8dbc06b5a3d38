// The test programs' precompiled headers: the project's common headers and
// GoogleTest's, which dominate the time a test source takes to compile.
#include "cmake/pch/zov_pch.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
