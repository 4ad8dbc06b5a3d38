// The Qt test programs' precompiled header: the widgets' headers, Qt's test
// functions and GoogleTest's.
#include "cmake/pch/zov_qt_pch.h"

#include <QTest>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
