/*
 * Converts between one row per lane and interleaved samples: blocks of eight go through an 8 by 8
 * transpose, the remaining samples one by one.
 */
#include "LaneVectors.h"

#include "VectorClones.h"

namespace zanto::lanes
{

ZANTO_VECTOR_CLONES
void interleave (const float* const* laneRows, int count, float* out, int n) noexcept
{
    // Unused lanes point at row 0, so every load has a row to read; count must be at least 1.
    const float* rows[kLanes];
    for (int l = 0; l < kLanes; ++l)
        rows[l] = laneRows[l < count ? l : 0];

    int i = 0;

    for (; i + kLanes <= n; i += kLanes)
    {
        Floats r[kLanes];
        for (int l = 0; l < kLanes; ++l)
            r[l] = load (rows[l] + i);

        transpose (r);

        // Row k now holds sample i + k of all lanes: i = 8, k = 2 goes to out + 80.
        for (int k = 0; k < kLanes; ++k)
            store (out + (i + k) * kLanes, r[k]);
    }

    for (; i < n; ++i)
        for (int l = 0; l < kLanes; ++l)
            std::memcpy (out + i * kLanes + l, rows[l] + i, sizeof (float));
}

ZANTO_VECTOR_CLONES
void deinterleave (const float* in, float* const* rows, int count, int n, bool add) noexcept
{
    int i = 0;

    for (; i + kLanes <= n; i += kLanes)
    {
        Floats r[kLanes];
        for (int k = 0; k < kLanes; ++k)
            r[k] = load (in + (i + k) * kLanes);

        transpose (r);

        // Lanes from count on are dropped.
        for (int l = 0; l < count; ++l)
            store (rows[l] + i, add ? load (rows[l] + i) + r[l] : r[l]);
    }

    for (; i < n; ++i)
        for (int l = 0; l < count; ++l)
            rows[l][i] = add ? rows[l][i] + in[i * kLanes + l] : in[i * kLanes + l];
}

} // namespace zanto::lanes
