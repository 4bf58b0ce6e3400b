/*
 * Constructs the wrapped real_ platform with a fixed name and library file.
 */
#include "bench/bench_platform.h"

ZeroWaitPlatform::ZeroWaitPlatform()
    : real_(QStringLiteral("Coravel Equalizer"), QtPlatform::kDspLibraryFileName) {}
