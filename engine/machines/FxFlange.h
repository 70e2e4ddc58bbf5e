#pragma once

#include "FxCommon.h"
#include "Machine.h"

namespace zanto
{

/** FX-FLANGE: a short delay per channel swept by a sine LFO, with feedback.
    WID turns the right channel's sweep from following the left (0) through
    standing still (64) to moving against it (127).

    Knobs: 0 DEL (0.2..8.2 ms), 1 DEP (up to 90 % of DEL), 2 SPD
    (0.02..5 Hz), 3 MIX, 4 FB, 5 WID, 6 unused, 7 INP.

    The lines hold the longest delay the knobs can ask (DEL and DEP at 127,
    at the crest of the LFO) at any sample rate, so a read never wraps onto
    fresh samples. prepare() sizes them (message thread); processEffect()
    never allocates. */
class FxFlange final : public FxMachineBase
{
public:
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;

    void processEffect (const float* inLeft, const float* inRight,
                        float* outLeft, float* outRight, int n) override;

    /** Samples each line holds at this rate. */
    static int lineLength (double sampleRate) noexcept;

private:
    static constexpr float kBaseDelaySeconds = 0.0002f;   // DEL 0
    static constexpr float kDelayRangeSeconds = 0.008f;   // added by DEL up to 127
    static constexpr float kDepthRatio = 0.9f;            // DEP 127 swings 90 % of the base delay

    FxDelayLine leftLine, rightLine;
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    float feedbackLeft = 0.0f;   // last wet signals
    float feedbackRight = 0.0f;
};

} // namespace zanto
