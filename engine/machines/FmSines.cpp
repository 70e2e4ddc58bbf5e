#include "FmOperator.h"

namespace zanto
{

// The same loop twice where the tool chain can pick at load time: the AVX2
// copy takes four samples per instruction instead of two. Both copies do the
// same operations in the same order (no fused multiply-adds), so their
// results are identical.
#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__)) \
    && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
__attribute__ ((target_clones ("avx2", "default")))
#endif
void fmSines (const float* __restrict cycles, float* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = fmSineRadians (6.283185307f * cycles[i]);

    for (int i = 0; i < n; ++i)
        if (fmSineNeedsLibrary (6.283185307f * cycles[i]))
            out[i] = std::sin (6.283185307f * cycles[i]);
}

} // namespace zanto
