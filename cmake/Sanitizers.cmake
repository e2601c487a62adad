# Sanitizer and fuzzing builds.
#
# PELMAR_SANITIZE: a comma-separated list for -fsanitize= applied to every target, e.g.
# "address,undefined" (what `scripts/test --sanitize` builds, with clang and PELMAR_FUZZ) or
# "thread". Any error stops the program (no recovery), so a test that trips one fails.
#
# PELMAR_FUZZ: builds the targets in fuzz/ as libFuzzer programs (needs clang); the libraries
# under them are also compiled for libFuzzer's coverage (fuzz/CMakeLists.txt), and address and
# undefined-behaviour checks are on unless PELMAR_SANITIZE names others. The test programs and
# the rest of the build stay as in any sanitized build, so one build serves both the suite and
# the fuzz targets (their corpora replayed as the CTest tests fuzz_replay.*). Without it the
# fuzz targets are built with a driver that replays their corpus, as CTest tests.
set(PELMAR_SANITIZE "" CACHE STRING "Sanitizers for the whole build (address,undefined / thread)")
option(PELMAR_FUZZ "Build the fuzz targets as libFuzzer programs (clang only)" OFF)

if(PELMAR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PELMAR_FUZZ needs clang (configure with CXX=clang++-14 CC=clang-14)")
  endif()
  if(NOT PELMAR_SANITIZE)
    set(PELMAR_SANITIZE "address,undefined")
  endif()
endif()

if(PELMAR_SANITIZE)
  add_compile_options(-fsanitize=${PELMAR_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  # Given after the build type's -O2, so it wins. With the address and undefined-behaviour
  # checks (CI's build, on two cores) clang compiles at -O0: the optimiser's work on the
  # instrumented code is most of the compile time, a test batch takes a third of its time at
  # -O1 and a library source some 40%; the platform library, under every test and where most
  # of their time goes (drawing, layout, parsing), stays at -O1 (pelmar_sanitized_optimise).
  # ThreadSanitizer (built with GCC) keeps -O1: its checks slow unoptimised code far more.
  if(PELMAR_SANITIZE MATCHES "thread")
    add_compile_options(-O1)
  else()
    add_compile_options(-O0)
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

# pelmar_sanitized_optimise(target): the target's own sources compile at -O1 in a sanitized build
# (the rest of it at -O0, above); elsewhere nothing changes.
function(pelmar_sanitized_optimise target)
  if(PELMAR_SANITIZE)
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()
