#pragma once

#include <cmath>

namespace zanto
{

/** One trapezoidal state-variable filter stage (two integrators, bilinear
    pre-warped, so the response at the cut-off is exact and the stage stays
    stable for any cut-off and damping, even while both move).

    The low-pass and high-pass outputs share one state update: a stage is
    used as one or the other, never both. Audio thread only; no allocation. */
struct SvfStage
{
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float k = 2.0f; // damping, 1 / Q

    /** Cut-off in Hz (the caller keeps it below half the rate), damping 1/Q. */
    void setCutoff (float cutoffHz, float damping, double sampleRate) noexcept
    {
        setWarpedCutoff (warpedCutoff (cutoffHz, sampleRate), damping);
    }

    /** The pre-warped gain g of a cut-off, which stages sharing a cut-off
        can share. */
    static float warpedCutoff (float cutoffHz, double sampleRate) noexcept
    {
        return static_cast<float> (std::tan (3.141592653589793 * cutoffHz / sampleRate));
    }

    void setWarpedCutoff (float g, float damping) noexcept
    {
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    float lowPass (float x) noexcept
    {
        float y1, y2;
        step (x, y1, y2);
        return y2;
    }

    float highPass (float x) noexcept
    {
        float y1, y2;
        step (x, y1, y2);
        return x - k * y1 - y2;
    }

    void reset() noexcept
    {
        ic1eq = 0.0f;
        ic2eq = 0.0f;
    }

    /** Zeroes states too small to matter, before they turn denormal. */
    void flushTinyState (float limit) noexcept
    {
        if (std::abs (ic1eq) < limit)
            ic1eq = 0.0f;
        if (std::abs (ic2eq) < limit)
            ic2eq = 0.0f;
    }

    bool stateIsZero() const noexcept { return ic1eq == 0.0f && ic2eq == 0.0f; }

private:
    void step (float x, float& y1, float& y2) noexcept
    {
        const float d = x - ic2eq;
        y1 = a1 * ic1eq + a2 * d;
        y2 = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * y1 - ic1eq;
        ic2eq = 2.0f * y2 - ic2eq;
    }
};

} // namespace zanto
