#pragma once

#include <cmath>

namespace zanto
{

/** One formant of the VO-VOX vocal tract: a two-pole resonator with unity
    gain at 0 Hz, so a cascade of them keeps the level of the source and
    only shapes its spectrum.

    A plain struct of five floats, used only from the audio thread. */
struct VoxResonator
{
    float b0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f; // past outputs

    /** Centre and bandwidth in Hz. The centre stays within 10 Hz .. 0.45 x the
        rate, where the pole pair is stable and does not fold over. Computed in
        double: at low centres b0 is a small difference of numbers near 2 and 1,
        taken from the rounded poles so the gain at 0 Hz stays 1. */
    void setCentre (double centreHz, double bandwidthHz, double sampleRate) noexcept
    {
        const double f = centreHz > 10.0 ? (centreHz < 0.45 * sampleRate ? centreHz : 0.45 * sampleRate) : 10.0;
        const double poleA2 = -std::exp (-2.0 * M_PI * bandwidthHz / sampleRate);
        const double poleA1 = 2.0 * std::exp (-M_PI * bandwidthHz / sampleRate) * std::cos (2.0 * M_PI * f / sampleRate);

        a1 = static_cast<float> (poleA1);
        a2 = static_cast<float> (poleA2);
        b0 = static_cast<float> (1.0 - static_cast<double> (a1) - static_cast<double> (a2)); // of the rounded poles
    }

    float process (float x) noexcept
    {
        const float y = b0 * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }

    void clear() noexcept { y1 = y2 = 0.0f; }
};

} // namespace zanto
