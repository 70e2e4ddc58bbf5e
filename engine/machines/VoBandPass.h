#pragma once

#include "../StageMath.h"

#include <cmath>

namespace zanto
{

/** The band-pass sections of the VO-ROM filter banks, side by side: a bank
    of N constant-peak band-passes (0 dB at the centre, Q = divisor / 2) in
    transposed direct form with the zero middle coefficient dropped.

    One array per coefficient across the bands (VoBandCoefficients) and one
    per state (VoBandStates), so the per-sample loop over the bands runs four
    of them per vector instruction. Each band computes exactly what one
    section on its own would:  y = b0 x + s1;  s1 = s2 - a1 y;  s2 = b2 x - a2 y.
    Several rows of states may share one set of coefficients (a cascade of
    two identical sections).

    Plain structs, used only from the audio thread once prepare() has set
    the coefficients. */
template <int N>
struct VoBandCoefficients
{
    alignas (16) float b0[N] {};
    alignas (16) float b2[N] {};
    alignas (16) float a1[N] {};
    alignas (16) float a2[N] {};

    /** Band's centre in Hz, limited to 0.45 x the sample rate so the section
        stays stable whatever the rate; the states are kept. */
    void setCentre (int band, double centreHz, double divisor, double sampleRate) noexcept
    {
        const double limit = 0.45 * sampleRate;
        const double c = centreHz < limit ? centreHz : limit;
        const double w = 2.0 * M_PI * c / sampleRate;
        const double alpha = std::sin (w) / divisor;
        const double norm = 1.0 / (1.0 + alpha);

        b0[band] = static_cast<float> (alpha * norm);
        b2[band] = static_cast<float> (-alpha * norm);
        a1[band] = static_cast<float> (-2.0 * std::cos (w) * norm);
        a2[band] = static_cast<float> ((1.0 - alpha) * norm);
    }
};

template <int N>
struct VoBandStates
{
    alignas (16) float s1[N] {};
    alignas (16) float s2[N] {};

    void clear() noexcept
    {
        for (int b = 0; b < N; ++b)
            s1[b] = s2[b] = 0.0f;
    }

    /** Zeroes states too small to hear before they turn denormal. */
    void flushTinyStates() noexcept
    {
        for (int b = 0; b < N; ++b)
        {
            s1[b] = flushTiny (s1[b]);
            s2[b] = flushTiny (s2[b]);
        }
    }

    /** One sample of every band: the same input x into each, out[b] the
        band's output. */
    void process (const VoBandCoefficients<N>& c, float x, float* out) noexcept
    {
        for (int b = 0; b < N; ++b)
        {
            const float y = c.b0[b] * x + s1[b];
            s1[b] = s2[b] - c.a1[b] * y;
            s2[b] = c.b2[b] * x - c.a2[b] * y;
            out[b] = y;
        }
    }

    /** One sample of every band, each with its own input in[b] (the output
        of the section before it); in and out may be the same array. */
    void processEach (const VoBandCoefficients<N>& c, const float* in, float* out) noexcept
    {
        for (int b = 0; b < N; ++b)
        {
            const float x = in[b];
            const float y = c.b0[b] * x + s1[b];
            s1[b] = s2[b] - c.a1[b] * y;
            s2[b] = c.b2[b] * x - c.a2[b] * y;
            out[b] = y;
        }
    }
};

} // namespace zanto
