# pelmar_library(name DIRS dir... [DEPS target...])
# One static library per top-level folder; its sources are every .cpp under the given folders,
# so adding a class never means editing a CMake file.
function(pelmar_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A folder with headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# The test programs' sources all parse GoogleTest, GoogleMock and much of the standard library,
# and most of them the platform's view classes: precompiled once per test program, those
# headers are read once instead of once per source. That saves compiler time in the plain build
# (the framework's tests 7%, the app's some 15%), but cost it in GCC's sanitized build (the
# framework's tests 8% more: each source loads a precompiled header of some 200 MB and the
# time saved in parsing is small beside the instrumented code's), so sanitized and fuzzing
# builds go without unless PELMAR_PCH=ON is given. (Under clang at -O0, as the sanitized build
# now compiles, one test batch took a fifth less with them: not yet measured on a whole build.)
if(PELMAR_SANITIZE OR PELMAR_FUZZ)
  set(pch_default OFF)
else()
  set(pch_default ON)
endif()
option(PELMAR_PCH "Precompile the heavy headers of the test programs" ${pch_default})
set(PELMAR_TEST_PCH <gtest/gtest.h> <gmock/gmock.h> <algorithm> <chrono> <cstdint> <filesystem>
    <fstream> <functional> <map> <memory> <optional> <set> <sstream> <string> <vector>)

# The test programs' sources compile in batches, each batch one translation unit that includes
# them in turn (a unity build): GoogleTest's, the standard library's and the platform's headers
# are then parsed, and their templates instantiated and instrumented, once per batch instead of
# once per source. In the sanitized build that is a third less compiler time for the test
# sources; batches of 16 save no more than batches of 8, and leave fewer jobs to run side by side.
# A batch's sources share one translation unit, so a test file keeps its helpers to itself: the
# names it declares outside its tests (in its anonymous namespace too) differ from every other
# test file's of its program, helpers several files share live in a header, it defines no
# macros, and a namespace it opens with `using namespace` stays open for the files after it in
# its batch (a program's files open the same few). A fixture in a file's anonymous namespace has
# its tests (TEST_F, TEST_P, derived fixtures) in that namespace too: a test class outside it
# would be a type of the whole program built on one of this file alone, which GCC reports
# (-Wsubobject-linkage) for every file a batch includes. A source with compile definitions or
# options of its own, or SKIP_UNITY_BUILD_INCLUSION set (before pelmar_tests is called), compiles
# on its own.
# The batches are written here rather than by CMake's UNITY_BUILD, whose sources include the test
# files by their absolute paths: these name them relative to the source tree (found through its
# include path), so a batch's object is the same in every checkout and the compiler cache serves
# it to them all, as it does the objects of single sources.
# PELMAR_UNITY_TESTS is the batch size; 0 or OFF compiles each test source on its own (a quicker
# rebuild of one changed test file), ON the default size.
set(PELMAR_UNITY_TESTS_DEFAULT 8)
set(PELMAR_UNITY_TESTS ${PELMAR_UNITY_TESTS_DEFAULT} CACHE STRING
    "Test sources compiled together as one translation unit (0 or OFF: each on its own)")

# pelmar_unity_batches(name sources_var): replaces the list in sources_var by the batches of
# program `name` and the sources that compile on their own; the batched sources stay in the
# list as header-only files, for the editors that read the program's sources.
function(pelmar_unity_batches name sources_var)
  if(PELMAR_UNITY_TESTS MATCHES "^[0-9]+$")
    set(size ${PELMAR_UNITY_TESTS})
  else()
    set(size ${PELMAR_UNITY_TESTS_DEFAULT})
  endif()
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${name}.batches")
  set(alone)
  set(batched)
  set(batches)
  set(content "")
  set(count 0)
  foreach(source IN LISTS ${sources_var})
    get_source_file_property(skip "${source}" SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(definitions "${source}" COMPILE_DEFINITIONS)
    get_source_file_property(options "${source}" COMPILE_OPTIONS)
    if(skip OR definitions OR options)
      list(APPEND alone "${source}")
      continue()
    endif()
    list(APPEND batched "${source}")
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL size)
      list(LENGTH batches index)
      # Written only when changed, so that a new configuration rebuilds no batch it left alone.
      file(CONFIGURE OUTPUT "${folder}/batch_${index}.cpp" CONTENT "${content}" @ONLY)
      list(APPEND batches "${folder}/batch_${index}.cpp")
      set(content "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    list(LENGTH batches index)
    file(CONFIGURE OUTPUT "${folder}/batch_${index}.cpp" CONTENT "${content}" @ONLY)
    list(APPEND batches "${folder}/batch_${index}.cpp")
  endif()
  # Batches of an earlier, smaller batch size.
  file(GLOB written "${folder}/batch_*.cpp")
  foreach(file IN LISTS written)
    if(NOT file IN_LIST batches)
      file(REMOVE "${file}")
    endif()
  endforeach()
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  set(${sources_var} ${batches} ${alone} ${batched} PARENT_SCOPE)
endfunction()

# pelmar_tests(name DIR dir [TIMEOUT seconds] [PCH header...] DEPS target...): one GoogleTest
# executable for the .cpp files in dir; each test may take TIMEOUT seconds (120 unless given).
# PCH names project headers most of its sources include, precompiled with GoogleTest's.
#
# ctest runs each test suite (the tests of one fixture) in a process of its own, named after the
# suite: a process's start and end (the program's loading, the sanitizers' set-up and leak
# check, the fonts and the display server) cost more than most tests, so they are paid once per
# suite. Each test keeps its own limit (testing/main/TestMain.cpp ends the process at it, naming
# the test); the suite's process may take its tests' limits together.
function(pelmar_tests name)
  cmake_parse_arguments(ARG "" "DIR;TIMEOUT;PROCESSORS" "DEPS;PCH" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(NOT ARG_PROCESSORS)
    set(ARG_PROCESSORS 1)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  if(PELMAR_UNITY_TESTS)
    pelmar_unity_batches(${name} sources)
  else()
    file(REMOVE_RECURSE "${CMAKE_CURRENT_BINARY_DIR}/${name}.batches")
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock pelmar_test_main)
  # A position-independent test program has every pointer in its data relocated by the loader
  # at each start: with the sanitizers' checks that is millions of relocations (130 MB of them
  # in the app's tests) written across 150 MB of data, about half of a short sanitized test's
  # time. Linked at a fixed address, the program starts without them.
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  if(PELMAR_PCH)
    # Named as the sources name them (found through the include path), so the precompiled
    # header's source does not depend on where the checkout is.
    set(project_headers)
    foreach(header ${ARG_PCH})
      list(APPEND project_headers "\"${header}\"")
    endforeach()
    target_precompile_headers(${name} PRIVATE ${PELMAR_TEST_PCH} ${project_headers})
    if(CMAKE_CXX_COMPILER_LAUNCHER AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # ccache caches a compile that uses a precompiled header only with these sloppinesses;
      # in its preprocessor mode GCC must name the header in its output (-fpch-preprocess).
      # A fresh build folder takes the precompiled header and the objects from the cache; one
      # rebuilt in place (a header in it changed) differs byte for byte, so the target's
      # sources compile again, as they would for the changed header anyway.
      set_property(TARGET ${name} PROPERTY CXX_COMPILER_LAUNCHER
                   ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
                   ${CMAKE_CXX_COMPILER_LAUNCHER})
      target_compile_options(${name} PRIVATE -fpch-preprocess)
    endif()
  endif()
  # The suites are listed when ctest starts (cmake/TestSuites.cmake), from the program as built.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(PELMAR_TESTS_PROGRAM \"$<TARGET_FILE:${name}>\")
set(PELMAR_TESTS_NAME \"${name}\")
set(PELMAR_TESTS_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")
set(PELMAR_TESTS_LIMIT ${ARG_TIMEOUT})
set(PELMAR_TESTS_PROCESSORS ${ARG_PROCESSORS})
include(\"${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
