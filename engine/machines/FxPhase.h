#pragma once

#include "Machine.h"

namespace zanto
{

/** FX-PHASE: an eight-stage phaser per channel. A sine LFO swings the
    coefficient of the all-pass stages around CNTR; the right channel's
    swing is scaled by WID like FX-FLANGE's. The notches come from MIX
    blending the phase-shifted signal with the dry one.

    Knobs: 0 CNTR, 1 DEP, 2 SPD (0.02..6 Hz), 3 MIX, 4 FB, 5 WID,
    6 unused, 7 INP.

    The coefficients move every 16 samples counted from the block start.
    Audio-thread calls never allocate. */
class FxPhase final : public FxMachineBase
{
public:
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;

    void processEffect (const float* inLeft, const float* inRight,
                        float* outLeft, float* outRight, int n) override;

private:
    static constexpr int kNumStages = 8;
    static constexpr int kCoefficientInterval = 16; // samples

    struct Channel
    {
        float coefficient = 0.0f;  // shared by the eight stages
        float states[kNumStages] {};
        float feedback = 0.0f;     // last wet signal

        float process (float x) noexcept;
    };

    Channel leftChannel, rightChannel;
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
};

} // namespace zanto
