/*
 * Synthesises metallic tones by phase modulation: a sine operator with feedback bends the phase of
 * a sine carrier, and the result may be ring modulated and folded. noteOn restarts the phases and
 * sets three envelopes to 1. render turns the knobs into constants for one block and picks a
 * model, then renderModel runs the samples and decays pitch sweep, modulation index and level.
 * Phases and envelopes persist between blocks, so a tail carries on from one call to the next.
 */
#include "DrMetal.h"

#include "SwOsc.h"
#include "../ParamSlots.h"
#include "../StageMath.h"

#include <algorithm>
#include <cmath>

namespace zanto
{
namespace
{
constexpr float kTwoPi = 6.283185307179586f;
constexpr double kSweepMs = 35.0;          // pitch sweep time constant
constexpr float kIndexFloor = 0.12f;       // the modulation index never falls below 12 %
constexpr float kSpentEnvelope = 1.0e-15f;

inline float fractionalPart (float x) noexcept
{
    // floor rounds down, so a negative phase wraps upwards: -0.25 gives 0.75. The shred model
    // needs this, as its main increment can go below zero.
    return x - std::floor (x);
}

/** Per-sample factor of an exponential decay with this time constant. */
inline float decayFactor (double milliseconds, double sampleRate) noexcept
{
    return (float) std::exp (-1000.0 / (milliseconds * sampleRate));
}
} // namespace

float metalOperator (MetalOperatorState& state, float increment, float amount) noexcept
{
    // Up to 0.75 the feedback is the mean of the last two outputs, which damps sample-to-sample
    // alternation; above that it shifts linearly to the last output alone. Amount 0.875 gives b =
    // 0.5, and amount 1 gives an offset of half a cycle times the last output.
    const float b = amount <= 0.75f ? 0.0f : (amount - 0.75f) * 4.0f;
    const float offset = (amount * 0.5f) * ((state.last + state.before) * 0.5f * (1.0f - b) + state.last * b);
    const float output = std::sin (kTwoPi * (state.phase + offset));

    state.before = state.last;
    state.last = output;
    state.phase = fractionalPart (state.phase + increment);
    return output;
}

float modDepthCurve (float value) noexcept
{
    const float a = limitKnob (value);
    const float x = a / 127.0f;
    float result = 5.0f * x * x;

    // The cubic part starts from zero at 64, so the curve has no jump there: about 1.27 at 64, and
    // 5 + 7 = 12 at 127.
    if (a > 64.0f)
    {
        const float y = (a - 64.0f) / 63.0f;
        result += 7.0f * y * y * y;
    }

    return result;
}

void DrMetal::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void DrMetal::reset()
{
    mainOperator = shredOperator = ringOperator = MetalOperatorState();
    carrierPhase = 0.0f;
    active = 0;
    frequency = 0.0f;
    sweep = 0.0f;
    modulation = 1.0f;
    amplitude = 1.0f;

    for (auto& k : knobValues)
        k = 0.0f;

    knobValues[2] = 64.0f; // SWEP centre
    // The gate flag is the track's: it stays as the chain last set it.
}

void DrMetal::noteOn (float frequencyHz, float)
{
    frequency = frequencyHz;

    // Phases restart; the output memories stay, so feedback runs on smoothly.
    mainOperator.phase = shredOperator.phase = ringOperator.phase = 0.0f;
    carrierPhase = 0.0f;
    active = 1;
    sweep = 1.0f;
    modulation = 1.0f;
    amplitude = 1.0f;
}

bool DrMetal::isActive() const
{
    // Without a held gate or an endless decay, the voice ends once its level has fallen to 0.0001.
    return active != 0 && (gate != 0 || knobValues[1] >= 127.0f || amplitude > 0.0001f);
}

void DrMetal::render (float* out, int n)
{
    if (n <= 0 || ! (frequency > 0.0f) || ! std::isfinite (frequency))
        return;

    const double sr = sampleRate;
    const float c = unitKnob (knobValues[6]);
    const float fold = unitKnob (knobValues[7]);

    BlockSettings s;
    s.index = modDepthCurve (knobValues[4]);
    s.feedback = unitKnob (knobValues[5]);
    // The folded signal fades in over the first eighth of the range, so leaving 0 makes no step,
    // while the drive grows from pi / 2 to 4 pi.
    s.foldMix = std::min (1.0f, 8.0f * fold);
    s.foldDrive = (7.0f * fold + 1.0f) * 3.14159265358979f * 0.5f;
    s.ringDepth = std::min (1.0f, 1.4f * unitKnob (knobValues[4]));
    // In octaves: a depth of 3 starts the note at eight times its pitch. After 35 ms the sweep is
    // down to 0.37 and the pitch to about 2.15 times.
    s.sweepDepth = 3.0f * bipolarKnob (knobValues[2]);
    s.sweepFactor = decayFactor (kSweepMs, sr);

    const float dec = knobValues[1];
    const float mdec = knobValues[3];
    // 0 means no decay, not the shortest one: just above it the time constant is about 5 ms,
    // rising to 2 s at 127.
    s.modulationFactor = mdec <= 0.0f ? 1.0f : decayFactor (std::pow (400.0, (double) mdec / 127.0) * 5.0, sr);
    // The level holds while the gate is on and starts to fall in the first block after it drops.
    s.amplitudeFactor = gate != 0 || dec >= 127.0f
                            ? 1.0f
                            : decayFactor (std::pow (800.0, std::min (1.0, (double) dec / 126.0)) * 5.0, sr);

    switch (knobChoiceIndex (knobValues[0], 4))
    {
        case boom:
            s.mainRatio = 7.3f + 4.0f * c;
            renderModel<boom> (out, n, s);
            break;
        case ring:
            s.mainRatio = 2.0f + 1.41f * c;
            s.otherRatio = 0.73f + 2.2f * c;
            renderModel<ring> (out, n, s);
            break;
        case shred:
            s.mainRatio = 5.2f + 3.7f * c;
            s.otherRatio = 11.1f + 5.9f * c;
            renderModel<shred> (out, n, s);
            break;
        default:
            s.mainRatio = 3.5f + 2.3f * c;
            renderModel<bell> (out, n, s);
            break;
    }
}

template <int model>
void DrMetal::renderModel (float* out, int n, const BlockSettings& s) noexcept
{
    const float sr = (float) sampleRate;
    const float steadyIncrement = frequency / sr;

    for (int i = 0; i < n; ++i)
    {
        const float d = s.sweepDepth != 0.0f ? std::exp2 (s.sweepDepth * sweep) * frequency / sr
                                             : steadyIncrement;
        sweep *= s.sweepFactor;

        const float k = modulation * 0.88f + kIndexFloor;
        modulation *= s.modulationFactor;

        float m = s.mainRatio * d;

        if constexpr (model == shred)
        {
            const float z = metalOperator (shredOperator, d * s.otherRatio, 0.0f);
            // The deviation scales with d, so the timbre follows the pitch.
            m = m + k * s.index * z * d;
        }

        const float x = metalOperator (mainOperator, m, s.feedback);
        float y = std::sin (kTwoPi * (k * s.index * x + carrierPhase));
        carrierPhase = fractionalPart (carrierPhase + d);

        if constexpr (model == ring)
        {
            const float w = metalOperator (ringOperator, d * s.otherRatio, 0.0f);
            const float q = s.ringDepth * k;
            // Crossfades from y to w * y. q stays in 0..1, which keeps y within -1..1 for the
            // folder.
            y = (q * w + 1.0f - q) * y;
        }

        if (s.foldMix > 0.0f)
            y = s.foldMix * std::sin (y * s.foldDrive) + (1.0f - s.foldMix) * y;

        out[i] += amplitude * 0.5f * y;
        amplitude *= s.amplitudeFactor;
    }

    // Spent envelopes would crawl on through the denormal range, which costs a
    // hundred cycles a multiply without FTZ. Below 1e-15 the sweep and the
    // index envelope change nothing in float any more, and the level is far
    // below hearing.
    for (auto* envelope : { &sweep, &modulation, &amplitude })
        if (*envelope < kSpentEnvelope)
            *envelope = 0.0f;
}

} // namespace zanto
