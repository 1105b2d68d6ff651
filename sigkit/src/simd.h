// Loops marked with this are built twice, for AVX2 and for any x86-64, and
// the loader picks the one the machine runs. No fused multiply-add is
// enabled, so both builds give the same results.
#pragma once

// clang refuses clones of a function its header already declared plainly,
// so a clang build (the fuzzing build) takes the plain loops.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define SIGKIT_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SIGKIT_VECTOR_CLONES
#endif
