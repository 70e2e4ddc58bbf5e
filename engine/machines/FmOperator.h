#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zanto
{

/** Building blocks of the FM machines: sine operators, the carrier, block
    ramps, modulator envelopes, the frequency ratio table and the TONE curve.

    All of it runs at four times the track rate, inside the machines' 4x
    body. Plain structs without allocation, used only from the audio thread
    once the machine is prepared. */

/** sin (x) for a float x, as the library's sinf gives it (within one unit
    in the last place, and correctly rounded where the two differ), without
    the call and without branches, so a loop of it vectorises.

    x is reduced by multiples of pi in double precision, the rest (within
    +-pi / 2) goes through the sine's Taylor polynomial to degree 15 (7e-10
    at the ends), the parity of the multiple gives the sign, and the double
    result is rounded once to float. Exact reduction needs |x| < 1e6; beyond
    that (and for NaN or infinities, which nothing here produces) see
    fmSineNeedsLibrary. */
inline float fmSineRadians (float x) noexcept
{
    constexpr double kShifter = 6755399441055744.0;      // 1.5 * 2^52: adding it rounds to an integer
    constexpr double kOneOverPi = 0.31830988618379067;
    constexpr double kPiHigh = 3.1415926534682512;       // pi in 33 bits: k times it is exact
    constexpr double kPiLow = 1.2154201013012384e-10;    // the rest of pi

    const double d = x;
    const double shifted = d * kOneOverPi + kShifter;
    const double k = shifted - kShifter;
    const double y = (d - k * kPiHigh) - k * kPiLow;
    const double z = y * y;
    const double sine = y + y * z * (-1.0 / 6.0 + z * (1.0 / 120.0 + z * (-1.0 / 5040.0 + z * (1.0 / 362880.0
                          + z * (-1.0 / 39916800.0 + z * (1.0 / 6227020800.0 + z * (-1.0 / 1307674368000.0)))))));

    // The lowest bit of the shifted value is k's parity: an odd k flips the sign.
    std::uint64_t parity, bits;
    std::memcpy (&parity, &shifted, sizeof (parity));
    std::memcpy (&bits, &sine, sizeof (bits));
    bits ^= (parity & 1) << 63;

    double result;
    std::memcpy (&result, &bits, sizeof (result));
    return static_cast<float> (result);
}

/** True where fmSineRadians cannot reduce x exactly (|x| of 1e6 or more,
    NaN, infinities): the library's sinf is asked instead. */
inline bool fmSineNeedsLibrary (float x) noexcept
{
    return ! (std::abs (x) < 1.0e6f);
}

/** sin (2 pi x) for a phase in cycles: the product in single precision, as
    the library sine was always given it. */
inline float fmSine (float cycles) noexcept
{
    const float radians = 6.283185307f * cycles;
    return fmSineNeedsLibrary (radians) ? std::sin (radians) : fmSineRadians (radians);
}

/** fmSine of n phases into out (not the same array), in a loop without a
    carried value that runs several samples per instruction; on processors
    with AVX2 a wider copy of the loop is chosen when the program loads. */
void fmSines (const float* __restrict cycles, float* __restrict out, int n) noexcept;

/** Fractional part of a phase that is 0 or more (increments never go
    negative, see fmSafeFrequency), so truncation is the floor. */
inline float fmWrap (float phase) noexcept
{
    return phase - static_cast<float> (static_cast<int> (phase));
}

/** fmWrap (phase + increment) when both are known to lie within -0.5..1
    and -0.5..0.5 (smallSteps, checked once per block): the sum is then
    below 1.5, so one compare does what the truncation did, with the same
    result and a much shorter chain from sample to sample. */
template <bool smallSteps>
inline float fmAdvance (float phase, float increment) noexcept
{
    const float p = phase + increment;

    if constexpr (smallSteps)
        return p >= 1.0f ? p - 1.0f : p;
    else
        return fmWrap (p);
}

/** True when a ramp's increments stay within -0.5..0.5 over its block. */
inline bool fmSmallSteps (float start, float target) noexcept
{
    return std::abs (start) < 0.5f && std::abs (target) < 0.5f;
}

/** A note frequency that can be turned into phase increments: NaN, negative
    and absurd values (nothing a track chain sends) play as 0 Hz, so the
    phases stay finite and the truncating wrap stays in range. */
inline float fmSafeFrequency (float hz) noexcept
{
    return hz > 0.0f && hz < 1.0e6f ? hz : 0.0f;
}

//==============================================================================
/** One sine operator. Its output and the sample before feed its own
    feedback and self-modulation, so they carry over across notes; only the
    phase restarts at a note. */
struct FmOperator
{
    float phase = 0.0f;          // 0 <= phase < 1
    float output = 0.0f;         // last sample
    float previousOutput = 0.0f; // the sample before

    /** One 4x sample with feedback 0..1.

        Feedback fades from the mean of the last two outputs (which keeps
        moderate feedback from ringing at half the rate) to the last output
        alone as it goes from 0.75 to 1, for a harder edge at the top.

        The output feeds the sine's own argument, a loop that can magnify a
        difference of one unit in the last place until it is heard, so this
        step keeps the library's sine: the sound stays the one it always was. */
    template <bool smallSteps = false>
    float stepFed (float increment, float level, float feedback) noexcept
    {
        const float g = feedback > 0.75f ? (feedback - 0.75f) * 4.0f : 0.0f;
        const float fed = (1.0f - g) * (output + previousOutput) * 0.5f + g * output;
        const float s = std::sin (6.283185307f * (phase + feedback * 0.5f * fed)) * level;

        previousOutput = output;
        output = s;
        phase = fmAdvance<smallSteps> (phase, increment);
        return s;
    }

    /** One 4x sample with self-modulation 0..1: the output scales the next
        one (a loop that shrinks any difference, so the fast sine serves). */
    float stepSelfModulated (float increment, float level, float selfModulation) noexcept
    {
        float s = fmSine (phase) * level;

        // The division depends on the ramp alone, so it stays off the
        // sample-to-sample chain through the output.
        if (selfModulation > 0.0f)
            s *= (selfModulation * output + 1.0f) * (1.0f / (selfModulation + 1.0f));

        previousOutput = output;
        output = s;
        phase = fmWrap (phase + increment);
        return s;
    }

    /** The same step without feedback or self-modulation. */
    float step (float increment, float level) noexcept
    {
        const float s = fmSine (phase) * level;
        previousOutput = output;
        output = s;
        phase = fmWrap (phase + increment);
        return s;
    }

    /** Finishes n self-modulated steps whose sines (times their levels) were
        taken together in s: each is scaled by the output before it, in
        order, and s then holds the outputs. */
    void takeSelfModulated (float* s, const float* selfModulation, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float u = selfModulation[i];
            if (u > 0.0f)
                s[i] *= (u * output + 1.0f) * (1.0f / (u + 1.0f));

            previousOutput = output;
            output = s[i];
        }
    }

    /** Records the outputs of n steps taken elsewhere (a chunk of sines
        worked out together), so the next step sees the last two. */
    void takeOutputs (const float* outputs, int n) noexcept
    {
        if (n >= 2)
        {
            previousOutput = outputs[n - 2];
            output = outputs[n - 1];
        }
        else if (n == 1)
        {
            previousOutput = output;
            output = outputs[0];
        }
    }

    void clear() noexcept { *this = FmOperator(); }
};

/** The carrier: half-level sine pushed by the modulation (index times the
    operators' outputs of this sample), read before its phase advances. */
inline float fmCarrier (float& phase, float increment, float modulation) noexcept
{
    const float out = 0.5f * fmSine (phase + modulation);
    phase = fmWrap (phase + increment);
    return out;
}

//==============================================================================
/** A value that moves linearly from where the last block left it to this
    block's target, by one step per 4x sample, moved before it is used. */
struct FmRamp
{
    float value = 0.0f;
    float step = 0.0f;

    void setTarget (float target, float numSamples) noexcept { step = (target - value) / numSamples; }
    void jumpTo (float target) noexcept { value = target; step = 0.0f; }
    float next() noexcept { return value += step; }
    void clear() noexcept { *this = FmRamp(); }
};

//==============================================================================
/** A modulator level: an exponential decay or a linear glide, one update
    per 4x sample (level = level * coefficient + addend).

    Level and coefficient are doubles: at 192 kHz a 4-second decay moves the
    level by about 1.3e-6 of itself per sample, barely 21 single-precision
    steps, and in floats the time constant came out 1.5 % long at 48 kHz and
    worse at higher rates. */
struct FmEnvelope
{
    double rate = 48000.0; // the 4x sample rate
    double level = 0.0;
    double coefficient = 1.0;
    double addend = 0.0;

    float next() noexcept
    {
        level = level * coefficient + addend;
        return static_cast<float> (level);
    }

    /** An exponential decay towards 0 with this time constant. */
    void setDecay (double timeConstantSeconds) noexcept
    {
        coefficient = std::exp (-1.0 / (rate * timeConstantSeconds));
        addend = 0.0;

        // A decayed level would crawl through the denormal range for
        // minutes at a crippling cost per sample; it is long inaudible here.
        if (level < 1.0e-20)
            level = 0.0;
    }

    /** A linear glide to the target over the block. */
    void setGlide (double target, double numSamples) noexcept
    {
        coefficient = 1.0;
        addend = (target - level) / numSamples;
    }

    /** Block set-up from an ENV knob: above 64 a decay with time constant
        4.095 / (v - 64) s (4.095 s at 65, 0.065 s at 127); at or below 64 a
        steady level v / 64 reached by a glide across the block. */
    void setUpFromKnob (float knob, double numSamples) noexcept
    {
        const double v = clampKnob (knob);

        if (v - 64.0 > 0.0)
            setDecay (4.095 / (v - 64.0));
        else
            setGlide (v / 64.0, numSamples);
    }

    /** The level a note starts from: full when the knob decays, the steady
        amount at or below 64. */
    void startFromKnob (float knob) noexcept
    {
        const double v = clampKnob (knob);
        level = v >= 64.0 ? 1.0 : v / 64.0;
    }

    void clear() noexcept
    {
        level = 0.0;
        coefficient = 1.0;
        addend = 0.0;
    }

    static double clampKnob (float knob) noexcept
    {
        return knob > 0.0f ? (knob < 127.0f ? (double) knob : 127.0) : 0.0;
    }
};

//==============================================================================
/** The operator frequency ratios of the flag-1 knobs, index 0..31. The panel
    prints them as "1/4" ... "22.6". */
constexpr float kFmRatios[32] = {
    0.25f,     0.333333f, 0.5f,      0.666667f, 0.75f, 1.0f,  1.25f,      1.333333f,
    1.414214f, 1.5f,      1.666667f, 2.0f,      2.25f, 2.5f,  2.828427f,  3.0f,
    3.141593f, 3.5f,      4.0f,      4.5f,      5.0f,  5.656854f, 6.0f,   7.0f,
    8.0f,      9.0f,      10.0f,     11.0f,     12.0f, 14.0f, 16.0f,      22.627417f
};

/** The ratio a knob value selects: the nearest of the 32 entries, rounded
    (halves away from 0) exactly as the panel picks its label. */
inline float fmTableRatio (float knob) noexcept
{
    const float v = knob > 0.0f ? (knob < 127.0f ? knob : 127.0f) : 0.0f;
    const long index = std::lround (v * 0.007874016f * 31.0f); // single-precision 1/127
    return kFmRatios[index < 0 ? 0 : (index > 31 ? 31 : index)];
}

/** The TONE curve: modulation index 5 (v / 127)^2, plus 7 ((v - 64) / 63)^3
    above 64; 0 at 0, about 1.27 at 64, 12 at 127. */
inline float fmToneIndex (float knob) noexcept
{
    const float v = knob > 0.0f ? (knob < 127.0f ? knob : 127.0f) : 0.0f;
    const float x = v / 127.0f;
    float index = 5.0f * x * x;

    if (v > 64.0f)
    {
        const float y = (v - 64.0f) / 63.0f;
        index += 7.0f * y * y * y;
    }

    return index;
}

} // namespace zanto
