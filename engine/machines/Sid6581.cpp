#include "Sid6581.h"

#include "../ParamSlots.h"
#include "../StageMath.h"
#include "SwOsc.h"

#include <cmath>

namespace zanto
{
namespace
{
constexpr int kMaxCode = Sid6581::kDacCodes - 1;

enum SidWave { kTriangle, kSaw, kPulse, kMix, kNoise };

constexpr float kClipOffset = 0.65270669f; // tanh (0.78): the biased clipper's output at rest
constexpr float kClipScale = 0.98902738f;  // tanh (2.6)
constexpr float kLofiScale = 0.71629786f;  // tanh (0.9)

inline std::uint32_t xorshift (std::uint32_t x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

/** The top 24 bits of a generator state as -1..1. */
inline float bipolarNoise (std::uint32_t x) noexcept
{
    return static_cast<float> (x >> 8) * (1.0f / 8388608.0f) - 1.0f;
}

/** A 12-bit code 0..4095 as -1..1 (2c / 4095 - 1). */
inline float codeLevel (int code) noexcept
{
    return static_cast<float> (code) * 0.0004884005f - 1.0f;
}

// The ramps can leave a phase a rounding error below 0, so codes are
// limited at both ends before they index or combine anything.
inline int toCode (float v) noexcept
{
    const int c = static_cast<int> (4096.0f * v);
    return c < 0 ? 0 : (c > kMaxCode ? kMaxCode : c);
}

inline int sawCode (float phase) noexcept { return toCode (phase); }

inline int triangleCode (float phase) noexcept
{
    return toCode (phase < 0.5f ? 2.0f * phase : 2.0f * (1.0f - phase));
}

/** The nearest code to v, halves rounded up (as lround does for v >= 0),
    limited to 0..4095. */
inline int roundToCode (float v) noexcept
{
    if (! (v > 0.0f))
        return 0;
    if (v >= static_cast<float> (kMaxCode))
        return kMaxCode;

    const int whole = static_cast<int> (v);
    return whole + (v - static_cast<float> (whole) >= 0.5f ? 1 : 0);
}

/** An increment that would reach half the rate (or is not positive, or not a
    number) holds the oscillator instead. */
inline float playableIncrement (float increment) noexcept
{
    return increment > 0.0f && increment < 0.5f ? increment : 0.0f;
}
} // namespace

// What the per-sample loop needs from the block set-up.
struct Sid6581::BlockSetup
{
    float pulseWidth;
    float masterStep, slaveStep;
    float driftOffset;     // slow drift of the pitch factor, this block
    float noiseStep;       // noise clock advance per sample
    float dcCoefficient;   // pole of the 5 Hz DC blocker
    float lofiStep;        // hold clock advance per sample
    bool sync, ring;
};

//==============================================================================
Sid6581::Sid6581 (SidConfig c) : config (c)
{
    // A resistor ladder whose bits weigh 2.4 times the next lower one instead
    // of twice: steps are tiny near code 0 and a third of the range at the
    // top bit. The weight is the single-precision 2.4, summed in double.
    double weights[12];
    double total = 0.0;
    double w = 1.0;

    for (auto& weight : weights)
    {
        weight = w;
        total += w;
        w *= static_cast<double> (2.4f);
    }

    for (int code = 0; code < kDacCodes; ++code)
    {
        double sum = 0.0;
        for (int bit = 0; bit < 12; ++bit)
            if ((code >> bit) & 1)
                sum += weights[bit];

        dacTable[code] = static_cast<float> (2.0 * sum / total - 1.0);

        // Biased, so the two halves of the wave clip unevenly (about -1.62 at
        // code 0, +0.35 at the top); the DC blocker removes the offset.
        clippedDac[code] = (std::tanh (2.6f * (dacTable[code] + 0.3f)) - kClipOffset) / kClipScale;
    }

    for (int step = -kLofiSteps; step <= kLofiSteps; ++step)
        lofiLevels[step + kLofiSteps] = std::tanh (static_cast<float> (step) * 0.125f * 0.9f) / kLofiScale;

    const int which = (config.analogStage ? 4 : 0) | (config.drift ? 2 : 0) | (config.lofi ? 1 : 0);

    switch (which)
    {
        case 0: chooseKernels<false, false, false>(); break;
        case 1: chooseKernels<false, false, true>(); break;
        case 2: chooseKernels<false, true, false>(); break;
        case 3: chooseKernels<false, true, true>(); break;
        case 4: chooseKernels<true, false, false>(); break;
        case 5: chooseKernels<true, false, true>(); break;
        case 6: chooseKernels<true, true, false>(); break;
        default: chooseKernels<true, true, true>(); break;
    }
}

/** The lo-fi stage's new held value: z rounded to eighths (halves away from
    zero), then soft-clipped. */
float Sid6581::lofiLevel (float z) const noexcept
{
    const float step = std::round (8.0f * z);

    if (step >= -static_cast<float> (kLofiSteps) && step <= static_cast<float> (kLofiSteps))
        return lofiLevels[static_cast<int> (step) + kLofiSteps];

    return std::tanh (step * 0.125f * 0.9f) / kLofiScale;
}

template <bool analogStage, bool drift, bool lofi>
void Sid6581::chooseKernels()
{
    kernels[kTriangle] = &Sid6581::renderKernel<kTriangle, analogStage, drift, lofi>;
    kernels[kSaw] = &Sid6581::renderKernel<kSaw, analogStage, drift, lofi>;
    kernels[kPulse] = &Sid6581::renderKernel<kPulse, analogStage, drift, lofi>;
    kernels[kMix] = &Sid6581::renderKernel<kMix, analogStage, drift, lofi>;
    kernels[kNoise] = &Sid6581::renderKernel<kNoise, analogStage, drift, lofi>;
}

void Sid6581::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void Sid6581::reset()
{
    masterPhase = slavePhase = 0.0f;
    masterIncrement = slaveIncrement = 0.0f;
    pwmPhase = 0.0f;
    noiseValue = 0.0f;
    noiseClock = 1.0f;
    dcInput = dcOutput = 0.0f;
    frequency = 0.0f;
    syncFrequency = 0.0f;
    active = false;

    // The drift replays from its start after a reset; the noise runs on.
    driftState = 0x0DDC10C4u;
    driftPhase = 0.0f;
    lofiAccumulator = 1.0f;
    lofiHeld = 0.0f;

    for (auto& k : knobValues)
        k = 0.0f;

    knobValues[0] = 64.0f; // PW centre
    knobValues[6] = 64.0f; // MFRQ at the note
    knobValues[7] = 64.0f; // TUNE centre
}

void Sid6581::noteOn (float frequencyHz, float)
{
    frequency = frequencyHz;
    masterPhase = slavePhase = 0.0f;
    active = true;

    if (knobValues[2] >= 64.0f) // PWRS ON
        pwmPhase = 0.0f;
}

//==============================================================================
void Sid6581::render (float* out, int n)
{
    if (n < 1)
        return;

    const float sr = static_cast<float> (sampleRate);
    const float blockLength = static_cast<float> (n);
    const float f = tunedFrequency (frequency, knobValues[7]);

    // The 0.8 Hz width LFO moves once per block, as a 0..1 triangle.
    pwmPhase += blockLength * 0.8f / sr;
    pwmPhase -= std::floor (pwmPhase);
    const float lfo = 2.0f * (pwmPhase < 0.5f ? pwmPhase : 1.0f - pwmPhase);

    BlockSetup block;
    block.pulseWidth = limitTo (limitKnob (knobValues[1]) * 0.007874016f * 0.45f * lfo
                                    + 0.47f * bipolarKnob (knobValues[0]) + 0.5f,
                                0.03f, 0.97f);

    const int wave = knobChoiceIndex (knobValues[3], 5);
    const int modulation = knobChoiceIndex (knobValues[4], 4);
    const bool fromPreviousTrack = knobChoiceIndex (knobValues[5], 2) == 1;

    // Following a silent previous track there is nothing to sync or ring with.
    const bool modulatorSounds = ! fromPreviousTrack || syncFrequency > 0.0f;
    block.sync = modulatorSounds && (modulation == 2 || modulation == 3);
    block.ring = modulatorSounds && (modulation == 1 || modulation == 3);

    const float masterTarget = playableIncrement (f / sr);
    const float slaveHz = fromPreviousTrack ? syncFrequency
                                            : f * std::pow (2.0f, 3.0f * bipolarKnob (knobValues[6]));
    const float slaveTarget = playableIncrement (slaveHz / sr);

    block.masterStep = (masterTarget - masterIncrement) / blockLength;
    block.slaveStep = (slaveTarget - slaveIncrement) / blockLength;

    block.driftOffset = 0.0f;
    if (config.drift)
    {
        block.driftOffset = 0.007f * std::sin (2.0f * static_cast<float> (M_PI) * driftPhase);
        driftPhase += blockLength * 0.9f / sr;
        driftPhase -= std::floor (driftPhase);
    }

    // The noise is clocked from the pitch, 32 new values a cycle.
    block.noiseStep = f > 0.0f ? f * 32.0f / sr : 1.0f;
    block.dcCoefficient = 1.0f - 31.415928f / sr; // 2 pi 5 Hz
    block.lofiStep = 6000.0f / sr;

    (this->*kernels[wave]) (out, n, block);
}

template <int wave, bool analogStage, bool drift, bool lofi>
void Sid6581::renderKernel (float* out, int n, const BlockSetup& block)
{
    float master = masterPhase;
    float slave = slavePhase;
    float masterInc = masterIncrement;
    float slaveInc = slaveIncrement;
    float clock = noiseClock;
    float noise = noiseValue;
    float dcIn = dcInput;
    float dcOut = flushTiny (dcOutput); // a steady wave leaves the blocker decaying for ever
    float accumulator = lofiAccumulator;
    float held = lofiHeld;
    std::uint32_t noiseX = noiseState;
    std::uint32_t driftX = driftState;

    for (int i = 0; i < n; ++i)
    {
        masterInc += block.masterStep;
        slaveInc += block.slaveStep;

        float p = 1.0f;
        if constexpr (drift)
        {
            driftX = xorshift (driftX);
            p = 1.0f + block.driftOffset + 0.004f * bipolarNoise (driftX);
        }

        slave += p * slaveInc;
        if (slave >= 1.0f)
            slave -= 1.0f;

        clock += p * block.noiseStep;
        if (clock >= 1.0f)
        {
            clock -= std::floor (clock);
            noiseX = xorshift (noiseX);
            noise = bipolarNoise (noiseX);
        }

        const float phase = block.sync ? slave : master;
        const float ringSource = block.sync ? master : slave;

        float y;
        if constexpr (wave == kTriangle)
            y = codeLevel (triangleCode (phase));
        else if constexpr (wave == kSaw)
            y = codeLevel (sawCode (phase));
        else if constexpr (wave == kPulse)
            y = codeLevel (block.pulseWidth > phase ? kMaxCode : 0);
        else if constexpr (wave == kMix)
            y = codeLevel (block.pulseWidth > phase ? (sawCode (phase) & triangleCode (phase)) : 0);
        else
            y = noise;

        if constexpr (analogStage)
            y = 0.35f * (2.0f * phase - 1.0f) + 0.65f * y;

        if (block.ring && ringSource >= 0.5f)
            y = -y;

        if constexpr (analogStage)
        {
            const int code = roundToCode ((y + 1.0f) * 0.5f * 4095.0f);
            y = clippedDac[code];
        }

        float z = y - dcIn + block.dcCoefficient * dcOut;
        dcIn = y;
        dcOut = z;

        if constexpr (lofi)
        {
            accumulator += block.lofiStep;
            if (accumulator >= 1.0f)
            {
                accumulator -= 1.0f;
                held = lofiLevel (z);
            }
            z = held;
        }

        if constexpr (drift)
        {
            driftX = xorshift (driftX);
            z += std::abs (z) * 0.07f * bipolarNoise (driftX);
        }

        out[i] += 0.5f * z;

        master += p * masterInc;
        if (master >= 1.0f)
        {
            master -= 1.0f;
            if (block.sync)
                slave = 0.0f;
        }
    }

    masterPhase = master;
    slavePhase = slave;
    masterIncrement = masterInc;
    slaveIncrement = slaveInc;
    noiseClock = clock;
    noiseValue = noise;
    dcInput = dcIn;
    dcOutput = dcOut;
    lofiAccumulator = accumulator;
    lofiHeld = held;
    noiseState = noiseX;
    driftState = driftX;
}

} // namespace zanto
