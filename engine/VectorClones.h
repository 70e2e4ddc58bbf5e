#pragma once

/*  ZANTO_VECTOR_CLONES before a function that loops over arrays: on x86-64
    Linux the tool chain builds it twice, for the baseline and for AVX2, and
    the program picks the copy its processor runs when it loads. The AVX2
    copy takes eight floats per instruction instead of four. Both copies do
    the same operations in the same order (fused multiply-adds are never
    formed), so their results are identical. Elsewhere, and in sanitizer
    builds, it is nothing.
*/
#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__)) \
    && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
 #define ZANTO_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define ZANTO_VECTOR_CLONES
#endif
