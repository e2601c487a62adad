#pragma once
// What the fuzz targets assert beyond "no crash": a broken promise of the code under test is
// reported and aborts, which libFuzzer and the replay driver both count as a failure.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                          \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)
