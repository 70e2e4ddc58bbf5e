/*
 * Turns raw knob values and the tempo into the steps, factors and counts that tick() applies;
 * level, stage and a running hold count stay untouched.
 */
#include "AmpEnvelope.h"

#include "ParamSlots.h"
#include "StageMath.h"

#include <cmath>

namespace zanto
{
namespace
{
constexpr int holdSteps[14] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 32, 64, -1 };

// Multiplier per sample that falls 60 dB over the knob time; 0 when that time
// is shorter than one sample.
float fallFactor (float knob, double sampleRate) noexcept
{
    const double samples = (double) knobTimeSeconds (knob) * sampleRate;
    // Multiplied over all the samples, the factor gives exp (-6.9078), about 0.001.
    return samples < 1.0 ? 0.0f : (float) std::exp (-6.9078 / samples);
}
} // namespace

int holdChoiceSteps (int choice) noexcept
{
    return holdSteps[choice < 0 ? 0 : (choice > 13 ? 13 : choice)];
}

void AmpEnvelope::setUp (float atk, float hold, float dec, float rel, float tempo) noexcept
{
    const double attackSamples = (double) knobTimeSeconds (atk) * sampleRate;
    // At least one sample, so the step never exceeds 1.
    attackStep = (float) (1.0 / (attackSamples > 1.0 ? attackSamples : 1.0));

    const int steps = holdChoiceSteps (knobChoiceIndex (hold, 14));
    holdInfinite = steps < 0;

    const double bpm = tempo > 1.0f ? (double) tempo : 120.0;
    // Four steps make a beat: 4 steps at 120 BPM and 48 kHz give 24000 samples.
    holdSamples = holdInfinite ? 0 : (int32_t) std::lround ((double) steps * sampleRate * 60.0 / (bpm * 4.0));

    decayInfinite = dec >= 127.0f;
    releaseInfinite = rel >= 127.0f;
    decayFactor = fallFactor (dec, sampleRate);
    releaseFactor = fallFactor (rel, sampleRate);
}

} // namespace zanto
