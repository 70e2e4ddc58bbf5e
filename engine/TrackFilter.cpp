#include "TrackFilter.h"

#include "StageMath.h"

#include <algorithm>

namespace zanto
{

namespace
{
// Below this a state or the envelope is inaudible (-300 dB); zeroing it keeps
// the decaying envelope and a silent filter out of the denormal range, where
// a multiply by a factor close to 1 no longer shrinks the value.
constexpr float kTinyValue = 1.0e-15f;

float resonanceDamping (float q) noexcept
{
    const float r = limitKnob (q) / 127.0f;
    return 1.0f / (0.707f + 17.293f * r * r); // Q 0.707 .. 18
}
} // namespace

void TrackFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    shapeCurrent = false;
    reset();
}

void TrackFilter::beginBlock (const Params& p) noexcept
{
    base = p.base;
    wdth = p.wdth;
    hpq = p.hpq;
    lpq = p.lpq;
    fatk = p.fatk;
    fdec = p.fdec;
    bofs = p.bofs;
    wofs = p.wofs;
    dist = limitTo (p.dist, -64.0f, 63.0f);
    hpKeyHz = p.hpKeyHz;
    lpKeyHz = p.lpKeyHz;

    envAttackStep = static_cast<float> (1.0 / std::max (1.0, knobTimeSeconds (fatk) * sampleRate));
    envDecayFactor = static_cast<float> (std::exp (-1.0 / std::max (1.0, knobTimeSeconds (fdec) * sampleRate)));

    inputGain = dist < 0.0f ? std::pow (10.0f, dist / 64.0f * 24.0f / 20.0f) : 1.0f;
    drive = dist > 0.0f ? std::pow (10.0f, dist / 63.0f * 24.0f / 20.0f) : 1.0f;
    driveNormaliser = drive > 1.0f ? 1.0f / std::tanh (drive) : 1.0f;

    coefCountdown = 0;
}

void TrackFilter::reset() noexcept
{
    highPass1.reset();
    highPass2.reset();
    lowPass1.reset();
    lowPass2.reset();
    envValue = 0.0f;
    envAttacking = false;
    coefCountdown = 0;
}

void TrackFilter::refreshCoefficients() noexcept
{
    if (envValue < kTinyValue)
        envValue = 0.0f;

    highPass1.flushTinyState (kTinyValue);
    highPass2.flushTinyState (kTinyValue);
    lowPass1.flushTinyState (kTinyValue);
    lowPass2.flushTinyState (kTinyValue);

    const float b = limitKnob (envValue * bofs + base);
    const float w = limitKnob (envValue * wofs + wdth);
    const float lowKey = lpKeyHz > 0.0f ? lpKeyHz : hpKeyHz;

    // The same inputs give the same coefficients (NaN keys never compare
    // equal, so they are always worked out afresh).
    if (shapeCurrent && b == shapeBase && w == shapeWidth && hpKeyHz == shapeHighKey
        && lowKey == shapeLowKey && hpq == shapeHpq && lpq == shapeLpq)
        return;

    shapeCurrent = true;
    shapeBase = b;
    shapeWidth = w;
    shapeHighKey = hpKeyHz;
    shapeLowKey = lowKey;
    shapeHpq = hpq;
    shapeLpq = lpq;

    const float bandStart = std::exp2 (b / 8.0f - 2.0f);
    const auto top = static_cast<float> (0.49 * sampleRate);

    const float highCut = limitTo (bandStart * hpKeyHz, 10.0f, top);
    const float lowCut = limitTo (bandStart * lowKey * std::exp2 (w / 8.0f), 10.0f, top);

    // Each pair shares its cut-off: one tangent each.
    const float highWarped = SvfStage::warpedCutoff (highCut, sampleRate);
    const float lowWarped = SvfStage::warpedCutoff (lowCut, sampleRate);
    highPass1.setWarpedCutoff (highWarped, 2.0f);
    highPass2.setWarpedCutoff (highWarped, resonanceDamping (hpq));
    lowPass1.setWarpedCutoff (lowWarped, 2.0f);
    lowPass2.setWarpedCutoff (lowWarped, resonanceDamping (lpq));
}

} // namespace zanto
