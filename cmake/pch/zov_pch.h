// What nearly every source of the project includes, precompiled once per
// build for all targets (cmake/ZovBuildSpeed.cmake): the standard headers
// used most and the COM runtime's headers. Nothing here may depend on a
// target's own definitions.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/ptr.h"
