# Sanitizer and fuzzing builds.
#
# PELMAR_SANITIZE: a comma-separated list for -fsanitize= applied to every target, e.g.
# "address,undefined" (what `scripts/test --sanitize` builds) or "thread". Any error stops the
# program (no recovery), so a test that trips one fails.
#
# PELMAR_FUZZ: builds the targets in fuzz/ as libFuzzer programs (needs clang); every library is
# instrumented for coverage, and address and undefined-behaviour checks are on unless
# PELMAR_SANITIZE names others. Without it the fuzz targets are built with a driver that replays
# their corpus, as CTest tests.
set(PELMAR_SANITIZE "" CACHE STRING "Sanitizers for the whole build (address,undefined / thread)")
option(PELMAR_FUZZ "Build the fuzz targets as libFuzzer programs (clang only)" OFF)

if(PELMAR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PELMAR_FUZZ needs clang (configure with CXX=clang++-14 CC=clang-14)")
  endif()
  if(NOT PELMAR_SANITIZE)
    set(PELMAR_SANITIZE "address,undefined")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(PELMAR_SANITIZE)
  add_compile_options(-fsanitize=${PELMAR_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  if(NOT PELMAR_FUZZ)
    # -O1 (given after the build type's -O2, so it wins): with the checks in, the optimiser's
    # work at -O2 doubles the compile time of the test sources for little run-time gain, and
    # CI builds this way on two cores.
    add_compile_options(-O1)
  endif()
  # Line tables only (given after the build type's -g, so it wins): enough for the runtime's
  # reports to name files and lines, at a fifth less compile time and half the object size,
  # which also shortens the links of the large test programs.
  add_compile_options(-g1)
  add_link_options(-fsanitize=${PELMAR_SANITIZE})
  # Lets tests that size stacks or probe signals know that the runtime is there, whichever
  # compiler built them (GCC has no macro for the undefined-behaviour checks).
  add_compile_definitions(PELMAR_SANITIZED=1)
endif()
