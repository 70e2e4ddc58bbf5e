#include "PeakEq.h"

#include "StageMath.h"

#include <algorithm>
#include <cmath>

namespace zanto
{

void PeakEq::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    shapeCurrent = false;
    reset();
}

void PeakEq::beginBlock (float eqf, float eqg) noexcept
{
    // Silence through the band leaves its state decaying for ever.
    s1 = flushTiny (s1);
    s2 = flushTiny (s2);

    // NaN knobs never compare equal, so they are always worked out afresh.
    if (shapeCurrent && eqf == shapeEqf && eqg == shapeEqg)
        return;

    shapeCurrent = true;
    shapeEqf = eqf;
    shapeEqg = eqg;

    const float gainDb = limitTo (eqg / 64.0f, -1.0f, 1.0f) * 36.0f;

    if (std::abs (gainDb) < 0.01f)
    {
        bypass = true;
        return;
    }

    bypass = false;
    const float A = std::pow (10.0f, gainDb / 40.0f);
    const auto centreHz = static_cast<float> (std::min (0.45 * sampleRate,
        (double) (30.0f * std::pow (533.3333f, limitKnob (eqf) / 127.0f))));
    const auto w = static_cast<float> (2.0 * 3.141592653589793 * centreHz / sampleRate);
    const float alpha = std::sin (w) * 0.5f; // Q 1
    const float d = 1.0f + alpha / A;

    b0 = (1.0f + alpha * A) / d;
    b1 = -2.0f * std::cos (w) / d;
    a1 = b1;
    b2 = (1.0f - alpha * A) / d;
    a2 = (1.0f - alpha / A) / d;
}

} // namespace zanto
