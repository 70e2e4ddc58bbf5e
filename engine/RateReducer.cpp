/*
 * Turns the sample rate and srr into the phase step that advance() adds per sample.
 */
#include "RateReducer.h"

#include "StageMath.h"

#include <cmath>

namespace zanto
{

void RateReducer::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    reset();
}

void RateReducer::beginBlock (float srr) noexcept
{
    const float amount = limitKnob (srr);
    // At 48 kHz, srr 127 gives 2800 / 48000 = 0.058, a take about every 17 samples.
    phaseStep = amount > 0.0f
                    ? std::pow (static_cast<float> (2800.0 / sampleRate), amount / 127.0f)
                    : 1.0f;
    if (phaseStep > 1.0f) // rates below 2.8 kHz: nothing to reduce
        phaseStep = 1.0f;
}

} // namespace zanto
