/*
 * Draws random values at a rate tied to the note, holds each until the next draw, combs them with
 * a delayed copy and tilts the spectrum through a chain of shelves. render() and renderStereo()
 * share renderNoise(), which refreshes the shelf coefficients at the start of a block if RED has
 * moved. Output is added whether or not a note is active; the flag only reports the gate.
 */
#include "GndNoise.h"

#include "SwOsc.h"
#include "../StageMath.h"

#include <algorithm>
#include <cmath>

namespace zanto
{

void GndNoise::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    restart();
}

void GndNoise::reset()
{
    restart();
}

void GndNoise::restart() noexcept
{
    for (auto& v : ring)
        v = 0.0f;

    writeIndex = 0;

    for (int k = 0; k < kNumSections; ++k)
    {
        leftSections[k].x1 = leftSections[k].y1 = 0.0f;
        rightSections[k].x1 = rightSections[k].y1 = 0.0f;
    }

    held = 0.0f;
    holdAccumulator = 1.0f;
    frequency = 0.0f;
    active = 0;

    for (auto& k : knobValues)
        k = 0.0f;

    knobValues[7] = 64.0f; // TUNE centre
    // No real colour is negative, so this forces a recompute; without it a new sample rate would
    // keep the old coefficients, as the check compares colour alone.
    colour = -1.0f;
    updateNoiseColour();
}

void GndNoise::noteOn (float frequencyHz, float)
{
    frequency = frequencyHz;
    active = 1;
}

bool GndNoise::isStereo() const
{
    return knobValues[2] >= 64.0f;
}

void GndNoise::updateNoiseColour() noexcept
{
    const float red = limitKnob (knobValues[1]);
    // Two straight pieces put 64 exactly at 1 and 127 at 2.
    const float c = red <= 64.0f ? red / 64.0f : 1.0f + (red - 64.0f) / 63.0f;

    if (std::abs (c - colour) < 1.0e-6f)
        return;

    colour = c;

    // Nine corners from 20 Hz to 20 kHz, about 1.25 octaves apart; each
    // shelf lowers the spectrum by a between its corner and a times it.
    const double base = std::pow (1000.0, 0.125);
    const double a = std::pow (base, 0.5 * (double) c);

    for (int k = 0; k < kNumSections; ++k)
    {
        const double corner = 20.0 * std::pow (base, (double) k);
        const double pole = std::exp (-2.0 * M_PI * corner / sampleRate);
        const double zero = std::exp (-2.0 * M_PI * corner * a / sampleRate);
        // Makes the gain 1 at 0 Hz. At RED 0, a is 1, zero equals pole and the section passes its
        // input unchanged.
        const double g = std::abs (1.0 - zero) <= 1.0e-12 ? 1.0 : (1.0 - pole) / (1.0 - zero);

        for (auto* section : { &leftSections[k], &rightSections[k] })
        {
            section->g = (float) g;
            section->d = (float) zero;
            section->c = (float) pole;
        }
    }

    // The square root of the nine shelves' combined cut, a to the 9th: about 7 at c = 1.
    gain = (float) std::pow (base, (double) c * 0.25 * 9.0);
}

void GndNoise::renderNoise (float* left, float* right, int n) noexcept
{
    if (n < 1)
        return;

    updateNoiseColour();

    const float width = limitKnob (knobValues[0]) * 0.007874016f;
    // Two independent draws add in power, so this keeps the level steady as ST rises; at width 1
    // it is 0.707.
    const float norm = 1.0f / std::sqrt (1.0f + width * width);

    float hold = tunedFrequency (frequency, knobValues[7]) * 512.0f;
    // A tuned 46.875 Hz at 48 kHz gives 0.5, a draw every second sample; zero or NaN draws on
    // every sample.
    hold = hold > 0.0f ? hold / (float) sampleRate : 1.0f;

    // Above one draw a sample the step changes nothing audible; capping it
    // keeps an infinite frequency from turning the accumulator into NaN.
    hold = std::min (hold, 1.0f);

    const bool stereo = right != nullptr && isStereo();
    const float outScale = gain * 0.5f;

    for (int i = 0; i < n; ++i)
    {
        holdAccumulator += hold;

        if (holdAccumulator >= 1.0f)
        {
            // Keeping the fraction holds the average draw rate exact when the step does not divide
            // evenly.
            holdAccumulator -= std::floor (holdAccumulator);
            generator ^= generator << 13;
            generator ^= generator >> 17;
            generator ^= generator << 5;
            // The top 24 bits fit a float exactly and map to -1 up to just below 1.
            held = (float) (generator >> 8) * (1.0f / 8388608.0f) - 1.0f;
        }

        ring[writeIndex] = held;
        const float p = ring[(writeIndex + kRingReadOffset) & (kRingSize - 1)] * width;
        writeIndex = (writeIndex + 1) & (kRingSize - 1);

        float x = (held + p) * norm;

        for (auto& section : leftSections)
            x = section.process (x);

        const float outLeft = outScale * x;
        left[i] += outLeft;

        if (stereo)
        {
            float y = (held - p) * norm;

            for (auto& section : rightSections)
                y = section.process (y);

            right[i] += outScale * y;
        }
        else if (right != nullptr)
        {
            right[i] += outLeft;
        }
    }
}

} // namespace zanto
