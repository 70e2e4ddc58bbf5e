#pragma once

#include "../StageMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zanto
{

/** The input gain every effect applies from INP (knob 7): silence at 0,
    unity at 64, about -11.8 dB at 1 and +11.8 dB at 127. */
inline float fxInputGain (float inpKnob) noexcept
{
    const float v = limitKnob (inpKnob);

    if (v <= 0.0f)
        return 0.0f;

    return std::pow (10.0f, ((v - 64.0f) / 64.0f) * 12.0f / 20.0f);
}

/** One channel of an effect's input, already multiplied by the input gain
    (the "dry" signal). A track without an FX source hands over null
    pointers: they read as silence through a zero stride, so the per-sample
    loops carry no test for it. */
class FxInput
{
public:
    FxInput (const float* source, float inputGain) noexcept
        : samples (source != nullptr ? source : &silence),
          stride (source != nullptr ? 1 : 0),
          gain (source != nullptr ? inputGain : 0.0f)
    {
    }

    float operator[] (int i) const noexcept { return samples[i * stride] * gain; }

private:
    static constexpr float silence = 0.0f;

    const float* samples;
    int stride;
    float gain;
};

/** Puts a machine's eight knob values at its reset values. */
inline void loadKnobValues (float (&knobs)[8], const float (&values)[8]) noexcept
{
    std::copy (values, values + 8, knobs);
}

/** A circular delay line of the modulated effects. allocate() runs in
    prepare; write() and read() never allocate. */
struct FxDelayLine
{
    std::vector<float> buffer;
    int length = 0;
    int writePosition = 0;

    void allocate (int samples)
    {
        buffer.assign ((size_t) std::max (samples, 1), 0.0f);
        length = (int) buffer.size();
        writePosition = 0;
    }

    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writePosition = 0;
    }

    void write (float x) noexcept
    {
        buffer[(size_t) writePosition] = x;

        if (++writePosition >= length)
            writePosition = 0;
    }

    /** The line read delaySamples behind the write position, with linear
        interpolation; after write(), a delay of 1 is the sample just written.
        The delay must stay below the length: callers size the line for the
        longest delay their knobs can ask. */
    float read (float delaySamples) const noexcept
    {
        float r = (float) writePosition - delaySamples;

        while (r < 0.0f)
            r += (float) length;

        int j = (int) r;
        const float fraction = r - (float) j;

        // A position a hair below 0 that became exactly the length in float.
        if (j >= length)
            j -= length;

        const int next = j + 1 < length ? j + 1 : 0;
        const float* b = buffer.data();
        return b[j] + fraction * (b[next] - b[j]);
    }
};

} // namespace zanto
