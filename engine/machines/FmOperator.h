#pragma once

#include <cmath>

namespace zanto
{

/** Building blocks of the FM machines: sine operators, the carrier, block
    ramps, modulator envelopes, the frequency ratio table and the TONE curve.

    All of it runs at four times the track rate, inside the machines' 4x
    body. Plain structs without allocation, used only from the audio thread
    once the machine is prepared. */

/** sin (2 pi x) for a phase in cycles. */
inline float fmSine (float cycles) noexcept
{
    return std::sin (6.283185307f * cycles);
}

/** Fractional part of a phase that is 0 or more (increments never go
    negative, see fmSafeFrequency), so truncation is the floor. */
inline float fmWrap (float phase) noexcept
{
    return phase - static_cast<float> (static_cast<int> (phase));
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

    /** One 4x sample with feedback 0..1 and self-modulation 0..1.

        Feedback fades from the mean of the last two outputs (which keeps
        moderate feedback from ringing at half the rate) to the last output
        alone as it goes from 0.75 to 1, for a harder edge at the top. */
    float step (float increment, float level, float feedback, float selfModulation) noexcept
    {
        const float g = feedback > 0.75f ? (feedback - 0.75f) * 4.0f : 0.0f;
        const float fed = (1.0f - g) * (output + previousOutput) * 0.5f + g * output;
        float s = fmSine (phase + feedback * 0.5f * fed) * level;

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
