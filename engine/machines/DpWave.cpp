#include "DpWave.h"

#include "SwOsc.h"

#include <cmath>

namespace zanto
{

DpWave::DpWave() : table (waveTable()) {}

void DpWave::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void DpWave::reset()
{
    for (auto& k : knobValues)
        k = 0.0f;

    knobValues[5] = 64.0f; // SFRQ centre: sync at the pitch
    knobValues[7] = 64.0f; // TUNE centre
    frequency = 0.0f;
    syncFrequency = 0.0f;
    phase = 0.0f;
    syncPhase = 0.0f;
    positionLfoPhase = 0.0f;
    gate = false;
}

void DpWave::noteOn (float frequencyHz, float)
{
    frequency = frequencyHz;
    gate = true;

    if (knobValues[3] >= 64.0f) // WPRS
        positionLfoPhase = 0.0f;
}

void DpWave::render (float* out, int n)
{
    if (n < 1)
        return;

    const float sr = static_cast<float> (sampleRate);

    // The position LFO runs once per block, with or without a note.
    float scan = knobValues[1]; // WP
    if (knobValues[2] > 0.0f)   // WPM
    {
        positionLfoPhase += (knobValues[2] / 127.0f) * 2.0f * static_cast<float> (n) / sr;
        positionLfoPhase -= std::floor (positionLfoPhase);
        scan = positionLfoPhase * 127.0f;
    }

    const float f = tunedFrequency (frequency, knobValues[7]);
    const float increment = f / sr;

    // No note yet; an infinite pitch (or a zero rate) would turn the phase into NaN.
    if (! (increment > 0.0f && std::isfinite (increment)))
        return;

    const int w0 = waveChoice (knobValues[0]);
    const std::int16_t* waveA = table.wave (w0);
    const std::int16_t* waveB = table.wave (w0 + 1); // wave 31 scans towards wave 0
    const float t = (scan < 127.0f ? scan : 127.0f) / 128.0f;

    // A sync rate of 0 never resets, which is the same as no sync.
    float syncRate = 0.0f;
    const float mode = knobValues[4];
    if (mode >= 43.0f && mode < 86.0f)
        syncRate = f * std::pow (2.0f, 2.0f * bipolarKnob (knobValues[5])) / sr;
    else if (mode >= 86.0f && syncFrequency > 0.0f)
        syncRate = syncFrequency / sr;

    if (! (syncRate < 0.5f)) // at half the rate or above the resets would only alias
        syncRate = 0.0f;

    constexpr float gain = kWaveScale * 0.5f;

    for (int i = 0; i < n; ++i)
    {
        const float va = readWave (waveA, phase);
        const float vb = readWave (waveB, phase);
        out[i] += (va + t * (vb - va)) * gain;

        phase = advanceWrapped (phase, increment);

        syncPhase += syncRate;
        if (syncPhase >= 1.0f)
        {
            phase = 0.0f;
            syncPhase -= 1.0f; // the rate is below 0.5, so one cycle at most
        }
    }
}

} // namespace zanto
