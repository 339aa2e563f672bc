# Helpers that keep every library folder's CMakeLists.txt to a few lines.

# Flags for code we write; third-party headers come in as system includes. The Clang
# fuzz build shows warnings without stopping on them: the normal build holds the line.
function(zj_own_code target)
  if(ZJ_FUZZ)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  endif()
endfunction()

# zj_add_library(NAME <target> DIRS <folder>... [EXCLUDE <folder>...] [DEPS <lib>...] [PRIVATE_DEPS <lib>...])
# Sources are every .cpp/.c below the folders, apart from their tests/ folders and the
# EXCLUDE folders (which another target builds).
# Each folder with a tests/ folder gets one test binary, <folder with _>_tests.
function(zj_add_library)
  cmake_parse_arguments(ARG "" "NAME" "DIRS;EXCLUDE;DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.c")
    list(FILTER found EXCLUDE REGEX "/tests/")
    foreach(excluded IN LISTS ARG_EXCLUDE)
      list(FILTER found EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${excluded}/")
    endforeach()
    list(APPEND sources ${found})
  endforeach()
  add_library(${ARG_NAME} STATIC ${sources})
  target_include_directories(${ARG_NAME} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS} Threads::Threads PRIVATE ${ARG_PRIVATE_DEPS})
  zj_own_code(${ARG_NAME})
  foreach(dir IN LISTS ARG_DIRS)
    zj_add_tests(DIR ${dir} DEPS ${ARG_NAME} ${ARG_TEST_DEPS})
  endforeach()
endfunction()

# Test code is glue around the libraries, which keep the build type's optimisation: in an
# optimised build it is compiled with -Og and line tables only, which more than halves its
# compile time and still gives backtraces with lines (a Debug build keeps full -g -O0).
set(ZJ_TEST_COMPILE_OPTIONS
  $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-Og -g1>)

# GoogleTest and GoogleMock are parsed once for all test binaries: a precompiled header
# built by this object library (no definitions of its own, so every test target may reuse
# it) is shared through REUSE_FROM.
function(zj_test_pch_target out)
  if(NOT TARGET zj_test_pch)
    file(WRITE "${CMAKE_BINARY_DIR}/zj_test_pch.cpp" "// Builds the test binaries' shared precompiled header.\n")
    add_library(zj_test_pch OBJECT "${CMAKE_BINARY_DIR}/zj_test_pch.cpp")
    # Test binaries are executables (-fPIE); the header must be built alike to be usable.
    set_target_properties(zj_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(zj_test_pch PRIVATE -fPIE ${ZJ_TEST_COMPILE_OPTIONS})
    target_link_libraries(zj_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(zj_test_pch PRIVATE
      <gmock/gmock.h> <gtest/gtest.h>
      <algorithm> <chrono> <cstdint> <cstring> <filesystem> <fstream> <functional> <map>
      <memory> <mutex> <sstream> <string> <thread> <vector>)
    zj_own_code(zj_test_pch)
  endif()
  set(${out} zj_test_pch PARENT_SCOPE)
endfunction()

# A test binary's files are compiled in batches of ZJ_UNITY_BATCH_SIZE (a unity build):
# on a cold build their objects take about half the compile time. A batch puts its files'
# anonymous namespaces together, so each file's helpers need names of their own, or one
# definition in a test header the files share; the binaries below still have files whose
# helpers collide and compile one file at a time until theirs are renamed or moved. OFF
# gives the quicker rebuild of one edited file.
option(ZJ_UNITY_TESTS "Compile the test binaries' files in batches (unity build)" ON)
set(ZJ_UNITY_BATCH_SIZE 8 CACHE STRING "Test files compiled together in a unity build")
set(ZJ_UNITY_TESTS_NOT_YET game_level_tests platform_d3d9_tests)

# Seconds before CTest ends a test as failed: one test of a binary, and a binary run whole.
set(ZJ_TEST_TIMEOUT 120)
set(ZJ_WHOLE_TEST_TIMEOUT 900)

# zj_add_tests(DIR <folder> DEPS <lib>... [TIMEOUT <seconds>]): one GoogleTest binary from
# <folder>/tests; TIMEOUT replaces the one-test time-out for a binary whose tests are long.
function(zj_add_tests)
  cmake_parse_arguments(ARG "" "DIR;TIMEOUT" "DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${ZJ_TEST_TIMEOUT})
  endif()
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/${ARG_DIR}/tests/*.cpp")
  if(NOT tests)
    return()
  endif()
  string(REPLACE "/" "_" name "${ARG_DIR}_tests")
  add_executable(${name} ${tests})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  zj_own_code(${name})
  target_compile_options(${name} PRIVATE ${ZJ_TEST_COMPILE_OPTIONS})
  zj_test_pch_target(pch)
  target_precompile_headers(${name} REUSE_FROM ${pch})
  if(ZJ_UNITY_TESTS AND NOT name IN_LIST ZJ_UNITY_TESTS_NOT_YET)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZJ_UNITY_BATCH_SIZE})
  endif()
  # A hang fails with the test's name after the time-out instead of stopping the suite.
  # Listing the tests takes a few seconds on a loaded machine: the default bound is 5.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX "${ARG_DIR}:"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ENVIRONMENT "ZJ_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}" TIMEOUT ${ARG_TIMEOUT})
  # The binary once more as one process, so that no test leans on what another left behind.
  add_test(NAME "${ARG_DIR}:whole" COMMAND ${name} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  set_tests_properties("${ARG_DIR}:whole" PROPERTIES COST 1000 TIMEOUT ${ZJ_WHOLE_TEST_TIMEOUT}
    ENVIRONMENT "ZJ_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# zj_add_benchmark(NAME <name> SOURCES <file>... DEPS <lib>...)
# Benchmarks name their runs ".../ours..." and ".../reference..."; the shared main
# prints the ratio of each pair.
function(zj_add_benchmark)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} zj_bench_main benchmark::benchmark)
  zj_own_code(${ARG_NAME})
endfunction()

# zj_expect_no_links(TARGET <target> NOT <target>...): a test that fails while target
# links any of the NOT targets, directly or through its libraries.
function(zj_expect_no_links)
  cmake_parse_arguments(ARG "" "TARGET" "NOT" ${ARGN})
  set(seen)
  set(todo ${ARG_TARGET})
  while(todo)
    list(POP_FRONT todo current)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" current "${current}")
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(imported ${current} IMPORTED)
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT imported)
      list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property IN LISTS properties)
      get_target_property(links ${current} ${property})
      if(links)
        list(APPEND todo ${links})
      endif()
    endforeach()
  endwhile()
  set(found)
  foreach(unwanted IN LISTS ARG_NOT)
    if(unwanted IN_LIST seen)
      list(APPEND found ${unwanted})
    endif()
  endforeach()
  add_test(NAME links:${ARG_TARGET} COMMAND sh -c "test -z \"$1\" || { echo \"${ARG_TARGET} links $1\"; exit 1; }" sh "${found}")
  set_tests_properties(links:${ARG_TARGET} PROPERTIES TIMEOUT ${ZJ_TEST_TIMEOUT})
endfunction()
