#include "DpDdrw.h"

#include "SwOsc.h"

#include <algorithm>
#include <cmath>

namespace zanto
{
namespace
{
/** Bit-depth reduction of one oscillator for a block: v = floor(v L) / L. */
struct BitReducer
{
    bool active = false;
    float levels = 1.0f;  // L = 2^(12 - 11 x / 127) / 2
    float topStep = 0.0f; // highest step floor(v L) may take for v up to 1

    explicit BitReducer (float knob)
    {
        if (! (knob > 0.0f))
            return;

        active = true;
        levels = std::pow (2.0f, 12.0f - 11.0f * knob / 127.0f) / 2.0f;
        // A full-scale sample (exactly 1) would land on step L when L is a
        // whole number, one level more than the reduction has: at BR 127 the
        // square's top half would read +1 instead of 0.
        topStep = std::ceil (levels) - 1.0f;
    }

    float apply (float v) const noexcept
    {
        const float scaled = v * levels;
        float step = static_cast<float> (static_cast<int> (scaled)); // |scaled| <= 2048
        if (scaled < step)
            step -= 1.0f;
        return (step < topStep ? step : topStep) / levels;
    }
};

/** The oscillator's value at its phase, crossfading between its two waves. */
inline float morphValue (const DpWaveTable& table, int previousWave, int currentWave, float crossfade, float phase) noexcept
{
    const float current = readWave (table.wave (currentWave), phase);

    if (crossfade >= 1.0f)
        return current;

    const float previous = readWave (table.wave (previousWave), phase);
    return previous + crossfade * (current - previous);
}
} // namespace

void DpDdrw::Oscillator::choose (int wave) noexcept
{
    if (wave == currentWave)
        return;

    previousWave = currentWave;
    currentWave = wave;
    crossfade = 0.0f;
}

DpDdrw::DpDdrw() : table (waveTable()) {}

void DpDdrw::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void DpDdrw::reset()
{
    oscA = Oscillator();
    oscB = Oscillator();

    for (auto& k : knobValues)
        k = 0.0f;

    knobValues[1] = 64.0f; // MIX: both oscillators
    knobValues[7] = 64.0f; // TUNE centre
    frequency = 0.0f;
    gate = false;
}

void DpDdrw::noteOn (float frequencyHz, float)
{
    frequency = frequencyHz;
    gate = true;
}

void DpDdrw::render (float* out, int n)
{
    if (n < 1)
        return;

    const float sr = static_cast<float> (sampleRate);
    const float f = tunedFrequency (frequency, knobValues[7]);
    const float incrementA = f / sr;

    // No note yet; an infinite pitch (or a zero rate) would turn the phases into NaN.
    if (! (incrementA > 0.0f && std::isfinite (incrementA)))
        return;

    const float width = unitKnob (knobValues[5]);
    const float incrementB = f * std::pow (2.0f, 2.0f * width * width) / sr; // unison to two octaves up

    const float time = knobValues[3];
    const float crossfadeRate = time > 0.0f ? 1.0f / (0.005f * std::pow (400.0f, time / 127.0f) * sr) : 1.0f; // 5 ms .. 2 s

    oscA.choose (waveChoice (knobValues[0]));
    oscB.choose (waveChoice (knobValues[2]));

    const float mixB = unitKnob (knobValues[1]);
    const float mixA = 1.0f - mixB;
    const BitReducer reduceA (knobValues[4]);
    const BitReducer reduceB (knobValues[6]);

    for (int i = 0; i < n; ++i)
    {
        float va = morphValue (table, oscA.previousWave, oscA.currentWave, oscA.crossfade, oscA.phase) * kWaveScale;
        float vb = morphValue (table, oscB.previousWave, oscB.currentWave, oscB.crossfade, oscB.phase) * kWaveScale;

        if (reduceA.active)
            va = reduceA.apply (va);
        if (reduceB.active)
            vb = reduceB.apply (vb);

        out[i] += (vb * mixB + va * mixA) * 0.5f;

        oscA.phase = advanceWrapped (oscA.phase, incrementA);
        oscB.phase = advanceWrapped (oscB.phase, incrementB);

        if (oscA.crossfade < 1.0f)
            oscA.crossfade = std::min (1.0f, oscA.crossfade + crossfadeRate);
        if (oscB.crossfade < 1.0f)
            oscB.crossfade = std::min (1.0f, oscB.crossfade + crossfadeRate);
    }
}

} // namespace zanto
