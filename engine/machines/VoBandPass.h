#pragma once

#include <cmath>

namespace zanto
{

/** One band-pass section of the VO-ROM filter banks: a constant-peak
    band-pass (0 dB at the centre) with Q = divisor / 2, in transposed direct
    form with its zero middle coefficient dropped.

    A plain struct of six floats, used only from the audio thread once
    prepare() has set its coefficients. */
struct VoBandPass
{
    float b0 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    /** Centre in Hz, limited to 0.45 x the sample rate so the section stays
        stable whatever the rate; the states are kept. */
    void setCentre (double centreHz, double divisor, double sampleRate) noexcept
    {
        const double limit = 0.45 * sampleRate;
        const double c = centreHz < limit ? centreHz : limit;
        const double w = 2.0 * M_PI * c / sampleRate;
        const double alpha = std::sin (w) / divisor;
        const double norm = 1.0 / (1.0 + alpha);

        b0 = static_cast<float> (alpha * norm);
        b2 = static_cast<float> (-alpha * norm);
        a1 = static_cast<float> (-2.0 * std::cos (w) * norm);
        a2 = static_cast<float> ((1.0 - alpha) * norm);
    }

    void copyCoefficients (const VoBandPass& other) noexcept
    {
        b0 = other.b0;
        b2 = other.b2;
        a1 = other.a1;
        a2 = other.a2;
    }

    float process (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = s2 - a1 * y;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void clear() noexcept
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }

    /** Zeroes states too small to hear before they turn denormal, where a
        decaying filter would cost a hundred cycles a multiply without FTZ. */
    void flushTinyState() noexcept
    {
        if (std::abs (s1) < 1.0e-15f)
            s1 = 0.0f;
        if (std::abs (s2) < 1.0e-15f)
            s2 = 0.0f;
    }
};

} // namespace zanto
