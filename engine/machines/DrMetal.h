#pragma once

#include "Machine.h"

#include <cstdint>

namespace zanto
{

/** One sine operator of DR-METAL with feedback from its own last outputs. */
struct MetalOperatorState
{
    float phase = 0.0f;   // cycles, 0..1
    float last = 0.0f;    // last output
    float before = 0.0f;  // the output before that
};

/** One sample of a metal operator. The feedback offset is amount / 2 times
    the mean of the last two outputs, turning into the last output alone as
    the amount goes from 0.75 to 1. */
float metalOperator (MetalOperatorState& state, float increment, float amount) noexcept;

/** Modulation index of METL: 0, 1.27 at 64, 12 at 127. */
float modDepthCurve (float value) noexcept;

/** DR-METAL: a percussive metallic voice. A phase-modulated sine carrier
    with four models (BELL, BOOM, RING, SHRD), a pitch sweep into the note,
    a modulation index that decays to a floor of 12 %, its own exponential
    amplitude decay and a wave folder.

    It is the one machine that listens to the track's gate: while the
    track's envelope is in attack or hold, its own decay waits.

    Knobs: 0 MODL, 1 DEC (5 ms..4 s, 127 holds), 2 SWEP (bipolar, up to
    three octaves), 3 MDEC (0 no decay), 4 METL, 5 FBK, 6 COLR, 7 FOLD.

    Audio-thread calls never allocate. */
class DrMetal final : public Machine
{
public:
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void noteOn (float frequencyHz, float velocity) override;
    void noteOff() override { active = 0; }
    void setGate (bool open) override { gate = open ? 1 : 0; }
    void setFrequency (float frequencyHz) override { frequency = frequencyHz; }
    void render (float* out, int n) override;
    bool isActive() const override;

    enum Model { bell, boom, ring, shred };

private:
    /** What a block computes once from the knobs. */
    struct BlockSettings
    {
        float mainRatio = 0.0f;      // main modulator : carrier
        float otherRatio = 0.0f;     // ring or shred modulator : carrier
        float index = 0.0f;          // modulation index from METL
        float feedback = 0.0f;       // main modulator feedback amount
        float ringDepth = 0.0f;
        float foldMix = 0.0f;
        float foldDrive = 0.0f;      // (7 FOLD + 1) pi / 2
        float sweepDepth = 0.0f;     // octaves at the note's start
        float sweepFactor = 1.0f;    // per-sample decays
        float modulationFactor = 1.0f;
        float amplitudeFactor = 1.0f;
    };

    template <int model>
    void renderModel (float* out, int n, const BlockSettings& settings) noexcept;

    MetalOperatorState mainOperator, shredOperator, ringOperator;
    float carrierPhase = 0.0f;
    float knobValues[8] {};
    double sampleRate = 48000.0;
    float frequency = 0.0f;
    float sweep = 0.0f;       // pitch sweep envelope, 1 at a note, towards 0
    float modulation = 1.0f;  // modulation index envelope
    float amplitude = 1.0f;
    std::uint8_t active = 0;
    std::uint8_t gate = 0;
};

} // namespace zanto
