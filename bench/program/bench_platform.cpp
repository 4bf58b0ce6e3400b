/*
 * Sets up the real platform that unblocked calls forward to.
 */
#include "bench/program/bench_platform.h"

// The library name goes unused by loadDspLibrary() here, which bypasses real_.
ZeroWaitPlatform::ZeroWaitPlatform()
    : real_(QStringLiteral("Coravel Equalizer"),
            QString::fromLatin1(QtPlatform::kDspLibraryFileName)) {}
