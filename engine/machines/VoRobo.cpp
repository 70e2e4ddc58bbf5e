/*
 * Puts a robot effect behind an embedded VoRom. Notes, tempo and most knobs go straight to the
 * inner machine; render() then either lets it add directly to the output or, with RBO above zero,
 * collects its sound in a work buffer and adds a dry and effect mix. prepare() has to come first,
 * because the effect path needs the buffers it sizes. The ring angle, comb line and held value
 * persist between blocks, so chunks join without a seam.
 */
#include "VoRobo.h"

#include "SwOsc.h"

#include "engine/ParamSlots.h"

#include <algorithm>
#include <cmath>

namespace zanto
{

namespace
{
constexpr int kInnerDetune = 25;       // DETN: two voices about 11.8 cents apart
constexpr int kInnerChorusKnob = 5;    // the inner machine's CHOR
constexpr float kTubeFeedback = 0.8f;  // at full RBO
} // namespace

void VoRobo::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    rom.prepare (sampleRate, maxBlockSize);
    fixInnerKnobs();

    work.assign ((size_t) std::max (1, maxBlockSize), 0.0f);
    tubeLine.assign ((size_t) std::max (1L, std::lround (sampleRate * 0.0045)), 0.0f); // 216 at 48 kHz

    reset();
}

// The inner reset zeroes all of its knobs, so the two fixed ones have to be set again after it.
void VoRobo::reset()
{
    rom.reset();
    fixInnerKnobs();

    std::fill (tubeLine.begin(), tubeLine.end(), 0.0f);
    tubeIndex = 0;
    // Starting at 1 makes the first sample cross the threshold, so S&S captures at once instead of
    // holding zero.
    holdPhase = 1.0f;
    heldValue = 0.0f;
    ringAngle = 0.0;

    for (auto& k : knobValues)
        k = 0.0f;

    // The inner reset centres its own TUNE too, so both knob copies agree without a setParam call.
    knobValues[7] = 64.0f; // TUNE centre
}

void VoRobo::fixInnerKnobs() noexcept
{
    rom.setParam (4, (float) kInnerDetune);
    rom.setParam (6, 0.0f); // VSEQ OFF: every note clears the vowel offset
}

void VoRobo::setParam (int knob, float value)
{
    if (knob < 0 || knob > 7)
        return;

    storeKnobValue (knobValues, knob, value);
    const float v = knobValues[knob];

    switch (knob)
    {
        case 0: case 1: case 2: case 3: case 7: rom.setParam (knob, v); break;
        case 6: rom.setParam (kInnerChorusKnob, v); break;
        default: break; // RTYP and RBO belong to the robot stage
    }
}

// The pointers are kept here so render() can offset them per chunk, and passed on because the
// bypass path uses them unshifted.
void VoRobo::setExternalInput (const float* left, const float* right)
{
    externalLeft = left;
    externalRight = right;
    rom.setExternalInput (left, right);
}

void VoRobo::render (float* out, int n)
{
    if (n < 1)
        return;

    const float amount = unitKnob (knobValues[5]);

    // At zero the inner machine writes straight to the output and needs no chunks; the robot
    // states stand still meanwhile.
    if (amount <= 0.0f)
    {
        rom.render (out, n);
        return;
    }

    // Without prepare() there is no work buffer (and the inner machine would
    // render nothing): chunks of zero samples would never end the block.
    const int chunkLength = (int) work.size();
    if (chunkLength < 1 || tubeLine.empty())
        return;

    const int type = knobChoiceIndex (knobValues[4], 3); // RING, TUBE, S&S
    const float dry = 1.0f - amount;
    const int tubeLength = (int) tubeLine.size();
    const float tubeFeedback = kTubeFeedback * amount;
    // The comb peaks at 1 / (1 - feedback). At amount 0.5 the feedback is 0.4, the peak 1.67 and
    // the gain 0.3, which gives 0.5, the amount itself.
    const float tubeGain = amount * (1.0f - kTubeFeedback * amount); // keeps the comb's peaks near unity
    const double ringStep = 345.5751953125 / sampleRate;            // 55 Hz
    const float holdStep = (float) (6000.0 / sampleRate);
    constexpr double kTwoPi = 2.0 * M_PI;
    const bool shifted = externalLeft != nullptr || externalRight != nullptr;

    // With a buffer of 512, a block of 1200 runs as 512, 512 and 176 samples.
    for (int offset = 0; offset < n; offset += chunkLength)
    {
        const int m = std::min (chunkLength, n - offset);
        float* l = work.data();
        // The inner render adds to its buffer, so old samples would pile up without this clearing.
        std::fill (l, l + m, 0.0f);

        if (shifted)
            rom.setExternalInput (externalLeft != nullptr ? externalLeft + offset : nullptr,
                                  externalRight != nullptr ? externalRight + offset : nullptr);

        rom.render (l, m);
        float* o = out + offset;

        switch (type)
        {
            case 0:
                for (int i = 0; i < m; ++i)
                {
                    // A sine has an RMS of about 0.707, so 1.41 brings the product back near the
                    // dry level.
                    const float r = (float) std::sin (ringAngle) * l[i] * 1.41f;
                    ringAngle += ringStep;
                    if (ringAngle > kTwoPi)
                        ringAngle -= kTwoPi;
                    o[i] += dry * l[i] + amount * r;
                }
                break;

            case 1:
                for (int i = 0; i < m; ++i)
                {
                    // Reading the slot before overwriting it gives a delay of exactly the line's
                    // length.
                    const float r = l[i] + tubeFeedback * tubeLine[(size_t) tubeIndex];
                    tubeLine[(size_t) tubeIndex] = r;
                    tubeIndex = tubeIndex + 1 < tubeLength ? tubeIndex + 1 : 0;
                    o[i] += dry * l[i] + tubeGain * r;
                }
                break;

            default:
                for (int i = 0; i < m; ++i)
                {
                    // At 48 kHz the step is 0.125, so a new value is taken every 8 samples.
                    holdPhase += holdStep;
                    if (holdPhase >= 1.0f)
                    {
                        holdPhase -= 1.0f;
                        // For example 0.3 becomes 4.2, rounds to 4 and is held as 0.286.
                        heldValue = std::round (14.0f * l[i]) / 14.0f;
                    }
                    o[i] += dry * l[i] + amount * heldValue;
                }
                break;
        }
    }

    // The chunks left the inner machine pointing into the block; a later bypassed render expects
    // the block's start.
    if (shifted)
        rom.setExternalInput (externalLeft, externalRight);

    // The comb's feedback below 1 lets a silent line decay; stop it before
    // the denormal range.
    for (auto& s : tubeLine)
        if (std::abs (s) < 1.0e-15f)
            s = 0.0f;
}

} // namespace zanto
