#pragma once

// What the side-by-side stages share: eight-lane vectors of floats, a
// filter stage held in them, and the moves between a lane's own rows and
// the interleaved samples the vectors take.

#include "SvfStage.h"

#include <cstdint>
#include <cstring>

// The eight-lane vectors never cross a function boundary that is not
// inlined, so the warning about their calling convention does not apply.
// (Parameters are taken by reference: GCC notes a by-value one even so.)
#pragma GCC diagnostic ignored "-Wpsabi"

namespace zanto::lanes
{
constexpr int kLanes = 8;

using Floats = float __attribute__ ((vector_size (kLanes * sizeof (float))));
using Ints = int32_t __attribute__ ((vector_size (kLanes * sizeof (int32_t))));

/** One SvfStage in each lane: coefficients and states, an array of eight
    per value. */
struct alignas (32) StageLanes
{
    float a1[kLanes], a2[kLanes], a3[kLanes], k[kLanes];
    float ic1[kLanes], ic2[kLanes];

    void take (int l, const SvfStage& stage) noexcept
    {
        a1[l] = stage.a1;
        a2[l] = stage.a2;
        a3[l] = stage.a3;
        k[l] = stage.k;
        ic1[l] = stage.ic1eq;
        ic2[l] = stage.ic2eq;
    }

    void giveStates (int l, SvfStage& stage) const noexcept
    {
        stage.ic1eq = ic1[l];
        stage.ic2eq = ic2[l];
    }
};

inline Floats load (const float* p) noexcept
{
    Floats v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline Ints loadInts (const int32_t* p) noexcept
{
    Ints v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store (float* p, const Floats& v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

/** One SvfStage in each of eight lanes, held in registers over a loop:
    the same operations in the same order as SvfStage. */
struct StageVector
{
    Floats a1, a2, a3, k, ic1, ic2;

    static inline __attribute__ ((always_inline)) StageVector of (const StageLanes& lanes) noexcept
    {
        return { load (lanes.a1), load (lanes.a2), load (lanes.a3), load (lanes.k), load (lanes.ic1), load (lanes.ic2) };
    }

    inline __attribute__ ((always_inline)) void keepStates (StageLanes& lanes) const noexcept
    {
        store (lanes.ic1, ic1);
        store (lanes.ic2, ic2);
    }

    inline __attribute__ ((always_inline)) Floats lowPass (const Floats& x) noexcept
    {
        Floats y1, y2;
        step (x, y1, y2);
        return y2;
    }

    inline __attribute__ ((always_inline)) Floats highPass (const Floats& x) noexcept
    {
        Floats y1, y2;
        step (x, y1, y2);
        return x - k * y1 - y2;
    }

    inline __attribute__ ((always_inline)) void step (const Floats& x, Floats& y1, Floats& y2) noexcept
    {
        const Floats d = x - ic2;
        y1 = a1 * ic1 + a2 * d;
        y2 = ic2 + a2 * ic1 + a3 * d;
        ic1 = 2.0f * y1 - ic1;
        ic2 = 2.0f * y2 - ic2;
    }
};

/** Eight rows of eight, turned: afterwards row k holds element k of every
    row (its own inverse). */
inline __attribute__ ((always_inline)) void transpose (Floats (&r)[kLanes]) noexcept
{
    Floats u[kLanes], v[kLanes];

    for (int j = 0; j < kLanes; j += 2)
    {
        u[j] = __builtin_shufflevector (r[j], r[j + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        u[j + 1] = __builtin_shufflevector (r[j], r[j + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }

    for (int b = 0; b < kLanes; b += 4)
    {
        v[b] = __builtin_shufflevector (u[b], u[b + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        v[b + 1] = __builtin_shufflevector (u[b], u[b + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        v[b + 2] = __builtin_shufflevector (u[b + 1], u[b + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        v[b + 3] = __builtin_shufflevector (u[b + 1], u[b + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }

    for (int k = 0; k < 4; ++k)
    {
        r[k] = __builtin_shufflevector (v[k], v[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[k + 4] = __builtin_shufflevector (v[k], v[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

/** n samples of the first count rows (one a lane, 1 .. 8) into one
    interleaved array, a sample's eight lanes side by side; lanes past count
    repeat the first row and are never read back. Only moves bits. */
void interleave (const float* const* rows, int count, float* out, int n) noexcept;

/** The other way, into the first count rows: stored, or added to what
    they hold. */
void deinterleave (const float* in, float* const* rows, int count, int n, bool add) noexcept;

} // namespace zanto::lanes
