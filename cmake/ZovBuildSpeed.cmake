# Build speed, kept in one place so that no folder needs its own settings
# (the budget and where the time goes are in the README's developer notes):
#   - ccache, when it is installed, in front of the compiler;
#   - precompiled headers: the standard and COM runtime headers every source
#     includes (cmake/pch/zov_pch.h), and for the test programs GoogleTest's
#     as well (cmake/pch/zov_test_pch.h), each made once per build by a small
#     donor target and reused by every target;
#   - unity builds of the test programs: their sources compiled in batches,
#     so that GoogleTest's templates are parsed and instantiated once a batch.
#
# Every target gets its precompiled header from zov_precompile_targets(),
# called once after all folders are added. A test source that cannot share a
# batch with the others (a name clash in an anonymous namespace) is better
# renamed; SKIP_UNITY_BUILD_INCLUSION on the source is the way out.

option(ZOV_CCACHE "Compile through ccache when it is installed" ON)
option(ZOV_PCH "Precompile the headers that every source includes" ON)
option(ZOV_UNITY_TESTS "Compile the sources of each test program in batches" ON)
set(ZOV_UNITY_BATCH 6 CACHE STRING "Test sources per unity batch")

if(ZOV_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(ZOV_CCACHE_PROGRAM ccache)
  if(ZOV_CCACHE_PROGRAM)
    # ccache caches compilations that use precompiled headers only with
    # these settings.
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        ${ZOV_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
endif()

set(ZOV_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

# The donors. GCC takes a precompiled header only from a compilation with
# the same code model (-fPIC for libraries, -fPIE for programs), and the
# servers' hidden visibility must hold for the precompiled declarations too,
# so there is one donor for each kind of target.
if(ZOV_PCH)
  add_library(zov_pch_library STATIC ${ZOV_PCH_DIR}/pch_donor.cpp)
  target_precompile_headers(zov_pch_library PRIVATE ${ZOV_PCH_DIR}/zov_pch.h)

  add_library(zov_pch_server STATIC ${ZOV_PCH_DIR}/pch_donor.cpp)
  target_precompile_headers(zov_pch_server PRIVATE ${ZOV_PCH_DIR}/zov_pch.h)
  set_target_properties(zov_pch_server PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  add_library(zov_pch_program OBJECT ${ZOV_PCH_DIR}/pch_donor.cpp)
  target_precompile_headers(zov_pch_program PRIVATE ${ZOV_PCH_DIR}/zov_pch.h)
  set_target_properties(zov_pch_program PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(zov_pch_program PRIVATE -fPIE)

  add_library(zov_pch_test OBJECT ${ZOV_PCH_DIR}/pch_donor.cpp)
  target_precompile_headers(zov_pch_test PRIVATE ${ZOV_PCH_DIR}/zov_test_pch.h)
  set_target_properties(zov_pch_test PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(zov_pch_test PRIVATE -fPIE)
  target_link_libraries(zov_pch_test PRIVATE GTest::gtest GTest::gmock Threads::Threads)
endif()

# Marks a target that uses Qt's widgets. Qt wants its users compiled as
# position-independent code (-fPIC, executables included) and its headers
# are the longest part of such a source, so these targets get donors of
# their own, made with Qt's flags and with the widgets' headers precompiled.
# The donors are made in the folder of the first target marked, so that
# Qt's test module defines the same build folder for the test donor as for
# that folder's test program (a precompiled header is used only when every
# definition matches).
function(zov_use_qt target)
  set_property(TARGET ${target} PROPERTY ZOV_QT ON)
  if(ZOV_PCH)
    zov_make_qt_donors()
  endif()
endfunction()

function(zov_make_qt_donors)
  if(TARGET zov_pch_qt_library)
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  add_library(zov_pch_qt_library STATIC ${ZOV_PCH_DIR}/pch_donor.cpp)
  target_precompile_headers(zov_pch_qt_library PRIVATE ${ZOV_PCH_DIR}/zov_qt_pch.h)
  target_link_libraries(zov_pch_qt_library PRIVATE Qt6::Widgets)

  add_library(zov_pch_qt_program OBJECT ${ZOV_PCH_DIR}/pch_donor.cpp)
  target_precompile_headers(zov_pch_qt_program PRIVATE ${ZOV_PCH_DIR}/zov_qt_pch.h)
  set_target_properties(zov_pch_qt_program PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_link_libraries(zov_pch_qt_program PRIVATE Qt6::Widgets)

  add_library(zov_pch_qt_test OBJECT ${ZOV_PCH_DIR}/pch_donor.cpp)
  target_precompile_headers(zov_pch_qt_test PRIVATE ${ZOV_PCH_DIR}/zov_qt_test_pch.h)
  set_target_properties(zov_pch_qt_test PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_link_libraries(zov_pch_qt_test PRIVATE Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock Threads::Threads)
endfunction()

# Marks a test program: its own precompiled header and unity batches.
function(zov_speed_up_test target)
  set_property(TARGET ${target} PROPERTY ZOV_TEST_PROGRAM ON)
  if(ZOV_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZOV_UNITY_BATCH})
  endif()
endfunction()

# The C++ targets defined in `dir` and the folders below it.
function(zov_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    zov_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives every library and program of the build the precompiled header of
# its kind. Called once, after the last add_subdirectory.
function(zov_precompile_targets)
  if(NOT ZOV_PCH)
    return()
  endif()
  zov_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    if(target MATCHES "^zov_pch_" OR target MATCHES "_autogen$")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    get_target_property(test ${target} ZOV_TEST_PROGRAM)
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    get_target_property(sources ${target} SOURCES)
    get_target_property(qt ${target} ZOV_QT)
    if(NOT sources MATCHES "\\.cpp")
      continue()
    endif()
    if(qt)
      if(test)
        set(donor zov_pch_qt_test)
      elseif(type STREQUAL "EXECUTABLE")
        set(donor zov_pch_qt_program)
      else()
        set(donor zov_pch_qt_library)
      endif()
    elseif(test)
      set(donor zov_pch_test)
    elseif(type STREQUAL "EXECUTABLE")
      set(donor zov_pch_program)
    elseif(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
      if(visibility STREQUAL "hidden")
        set(donor zov_pch_server)
      else()
        set(donor zov_pch_library)
      endif()
    else()
      continue()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
  endforeach()
endfunction()
