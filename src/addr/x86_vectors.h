#pragma once

// The x86 vector intrinsics, for the passes chosen by what the CPU runs.
// GCC 12's 512-bit ones start from an undefined vector, which its warnings
// take for an uninitialized one: they are kept quiet here alone.

#if defined(__x86_64__) || defined(__SSE2__)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
