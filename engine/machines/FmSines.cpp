#include "FmOperator.h"

#include "../VectorClones.h"

namespace zanto
{

// With AVX2 the loop takes four samples per instruction instead of two.
ZANTO_VECTOR_CLONES
void fmSines (const float* __restrict cycles, float* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = fmSineRadians (6.283185307f * cycles[i]);

    for (int i = 0; i < n; ++i)
        if (fmSineNeedsLibrary (6.283185307f * cycles[i]))
            out[i] = std::sin (6.283185307f * cycles[i]);
}

} // namespace zanto
