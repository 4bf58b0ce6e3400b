#pragma once

#include <cstdio>
#include <cstdlib>

// A property that must hold for every input. A broken one aborts, which
// libFuzzer reports like a crash and saves the input for a regression case.
#define ZV_FUZZ_CHECK(condition)                                                         \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)
