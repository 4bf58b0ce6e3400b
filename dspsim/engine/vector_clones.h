#pragma once

// Marks a function whose loops the compiler vectorises: on x86-64 ELF
// platforms with GCC it is built twice, for the baseline instruction set and
// for AVX2, and the loader picks the one the processor runs when the program
// starts. Elsewhere (the 32-bit Windows build, other compilers) one plain
// build for the target.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#define ZV_VECTOR_CLONES __attribute__((target_clones("avx2", "default"), noinline))
#else
#define ZV_VECTOR_CLONES
#endif
