/*
 * Turns a track's LFO knobs into one modulation value per block. update() re-reads the knobs,
 * takes the output at the present phase, then moves phase, random value and gate on by n samples
 * before adding the output to a slot or to the pitch. noteTrigger() acts between updates and uses
 * the wave, trigger mode and phase the last update() left behind.
 */
#include "TrackLfo.h"

#include "ParamSlots.h"
#include "StageMath.h"
#include "TrackSlotValues.h"

#include <algorithm>
#include <cmath>

namespace zanto
{

float lfoWave (int wave, float phase, float random) noexcept
{
    if (wave >= 10)
        return random;

    // Exactly 1 must not wrap: a finished ONE sweep rests there, and EXP then stays at about 0.03
    // instead of jumping back to 1.
    const float p = phase >= 1.0f ? 1.0f : phase - std::floor (phase);
    float y;

    // Waves come in pairs: 6 and 7 both reach case 3, and the low bit negates 7 at the end.
    switch ((wave < 0 ? 0 : wave) / 2)
    {
        case 0:  y = p < 0.25f ? 4.0f * p : (p < 0.75f ? 2.0f - 4.0f * p : 4.0f * p - 4.0f); break; // triangle
        case 1:  y = 2.0f * p - 1.0f; break;                                                          // saw
        case 2:  y = p < 0.5f ? 1.0f : -1.0f; break;                                                  // square
        case 3:  y = std::exp (-3.5f * p); break;                                                     // exponential
        default: y = p < 0.75f ? p / 0.75f : 0.0f; break;                                             // ramp with a gap
    }

    return (wave & 1) != 0 ? -y : y;
}

void TrackLfo::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    reset();
}

void TrackLfo::reset() noexcept
{
    phase = 0.0f;
    gatePhase = 0.0f;
    running = true;
    triggered = false;
    heldValue = 0.0f;
    randomValue = 0.0f;
    lastEighth = -1;
    // Reseeding makes the random sequence repeat identically after each reset.
    rngState = kRandomSeed;
}

void TrackLfo::noteTrigger() noexcept
{
    switch (trigMode)
    {
        case kTrig:
            restart();
            break;

        case kHold:
            heldValue = lfoWave (wave, phase, randomValue);
            break;

        case kOne:
        case kHalf:
            running = true;
            restart();
            break;

        default:
            break;
    }

    triggered = true;
}

void TrackLfo::restart() noexcept
{
    phase = 0.0f;
    gatePhase = 0.0f;
    lastEighth = -1;
    nextRandom();
}

void TrackLfo::nextRandom() noexcept
{
    // A xorshift step; a nonzero state never becomes zero, which would otherwise stick.
    uint32_t x = rngState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rngState = x;
    randomValue = (float) (x >> 8) * (1.0f / 8388608.0f) - 1.0f; // 24 bits onto [-1, 1)
}

void TrackLfo::update (float* slotValues, int page, int n, float tempo, float& pitchOffset) noexcept
{
    const float* knobs = slotValues + page * kKnobsPerPage;

    wave = knobChoiceIndex (knobs[3], 11);
    trigMode = knobChoiceIndex (knobs[2], 5);
    depth = limitKnob (knobs[7]);
    interleave = limitKnob (knobs[6]);
    const auto multiplier = (float) (1 << knobChoiceIndex (knobs[4], 12));

    const float spd = knobs[5];
    if (spd > 0.0f)
    {
        // At speed 64 and 1X this is 8 beats: 4 seconds at tempo 120, so 192000 samples per cycle
        // at 48 kHz.
        const double cycleBeats = 512.0 / (double) (std::min (spd, 127.0f) * multiplier);
        const double secondsPerBeat = 60.0 / (double) limitTo (tempo, 30.0f, 300.0f);
        phaseStep = (float) (1.0 / (secondsPerBeat * cycleBeats * sampleRate));
    }
    else
    {
        phaseStep = 0.0f;
    }

    // Until the first note arrives, HOLD puts out the moving wave.
    float out = trigMode == kHold && triggered ? heldValue : lfoWave (wave, phase, randomValue);
    if (interleave > 0.0f && gatePhase >= 0.5f)
        out = 0.0f;

    const float moved = phase + (float) n * phaseStep;
    if (trigMode == kOne || trigMode == kHalf)
    {
        const float end = trigMode == kOne ? 1.0f : 0.5f;
        if (running)
        {
            phase = moved;
            if (moved >= end)
            {
                // Pinned to the end, so the output rests on the sweep's last value until a note
                // restarts it.
                phase = end;
                running = false;
            }
        }
    }
    else
    {
        phase = moved - std::floor (moved);
    }

    const auto eighth = (int32_t) (phase * 8.0f);
    // One draw per block at most, even if the phase crossed several eighths.
    if (eighth != lastEighth)
    {
        lastEighth = eighth;
        nextRandom(); // the random wave steps on every eighth of a cycle
    }

    if (interleave > 0.0f)
    {
        // INTL chops the output with a square gate 1..32 times faster than the LFO.
        const float g = gatePhase + (interleave / 127.0f * 31.0f + 1.0f) * phaseStep * (float) n;
        gatePhase = g - std::floor (g);
    }
    else
    {
        gatePhase = 0.0f;
    }

    out *= depth;
    // Returns only now, so phase and gate keep moving at zero depth.
    if (out == 0.0f)
        return;

    const int target = knobChoiceIndex (knobs[0], kNumDestinationPages);
    const int dest = knobChoiceIndex (knobs[1], kKnobsPerPage);

    if (target >= kPagePtch)
    {
        // A full output of 127 gives 6 semitones times the destination's multiplier.
        pitchOffset += out / 254.0f * lfoMultiplier (dest) * 12.0f;
    }
    else if (target < kPageMidi)
    {
        const int slot = target * kKnobsPerPage + dest;
        slotValues[slot] = clampSlotValue (slot, slotValues[slot] + out);
    }
}

} // namespace zanto
