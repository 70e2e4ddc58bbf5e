/*
 * Renders audio through one track chain and measures the result. A rig binds its parameter values,
 * machine and rate to the chain, then renders block by block into zeroed stereo buffers. The probe
 * logs the calls it gets and answers with a predictable sine or a copied input, so chain gain can
 * be read by comparing two renders.
 */
#include "TrackRender.h"

#include <algorithm>
#include <cmath>

namespace zanto::test
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;
}

void ProbeMachine::noteOn (float hz, float vel)
{
    note ('O');
    ++noteOns;
    noteOnHz = hz;
    frequencyHz = hz;
    noteOnVelocity = vel;
    // Keeps the knobs as they stood at this note; a later setParam changes only the live array.
    std::copy (knobs, knobs + 8, knobsAtNoteOn);
    gate = true;
}

void ProbeMachine::render (float* out, int n)
{
    note ('R');
    renderTone (out, n);
}

// Leaves logging to its callers, so a stereo render logs one R. The gate is not consulted: the
// tone sounds whenever it is called.
void ProbeMachine::renderTone (float* out, int n)
{
    ++renders;
    const double step = kTwoPi * (followPitch ? frequencyHz : toneHz) / sampleRate;

    for (int i = 0; i < n; ++i)
    {
        out[i] += (float) std::sin (phase);
        phase += step;
    }

    // Carries the phase into the next block without a jump, yet keeps it small.
    phase = std::fmod (phase, kTwoPi);
}

void ProbeMachine::renderStereo (float* left, float* right, int n)
{
    note ('R');
    renderTone (left, n);
    // Reads left after the tone was added, so left must arrive zeroed for an exact ratio.
    for (int i = 0; i < n; ++i)
        right[i] += rightScale * left[i];
}

void ProbeMachine::processEffect (const float* inL, const float* inR, float* outL, float* outR, int n)
{
    note ('R');
    ++effectCalls;
    for (int i = 0; i < n; ++i)
    {
        outL[i] = inL != nullptr ? inL[i] : 0.0f;
        outR[i] = inR != nullptr ? inR[i] : 0.0f;
    }
}

void ProbeMachine::processKitFx (float* left, float* right, int n)
{
    note ('K');
    ++kitFxCalls;
    for (int i = 0; i < n; ++i)
    {
        left[i] += kitTail;
        right[i] += kitTail;
    }
}

//==============================================================================
TrackRig::TrackRig (std::unique_ptr<Machine> machine, int blockSizeToUse, double rate)
    : blockSize (blockSizeToUse), sampleRate (rate)
{
    chain.params = TrackChain::bindValues (values);
    chain.setMachine (std::move (machine), 0);
    chain.prepare (sampleRate, blockSize);
}

ProbeMachine* TrackRig::probe() const
{
    return dynamic_cast<ProbeMachine*> (chain.machine.get());
}

Audio TrackRig::render (int numSamples, const std::function<void (int)>& beforeBlock)
{
    Audio audio;
    audio.sampleRate = sampleRate;
    audio.left.assign ((size_t) numSamples, 0.0f);
    audio.right.assign ((size_t) numSamples, 0.0f);

    for (int start = 0; start < numSamples; start += blockSize)
    {
        if (beforeBlock)
            beforeBlock (start);

        // The last block may be shorter: 600 samples at 256 give 256, 256 and 88.
        const int n = std::min (blockSize, numSamples - start);
        chain.render (audio.left.data() + start, audio.right.data() + start, n);
    }

    return audio;
}

std::vector<float> gainTrace (const std::vector<float>& x, const std::vector<float>& ref, float minRef)
{
    std::vector<float> g (x.size(), 0.0f);
    float last = 0.0f;

    for (size_t i = 0; i < x.size() && i < ref.size(); ++i)
    {
        // Near zero crossings the ratio is unreliable, so the last one holds; it is 0 before the
        // first usable sample.
        if (std::abs (ref[i]) >= minRef)
            last = x[i] / ref[i];
        g[i] = last;
    }

    return g;
}

int firstIndexAtLeast (const std::vector<float>& x, float threshold, int start)
{
    for (int i = std::max (0, start); i < (int) x.size(); ++i)
        if (x[(size_t) i] >= threshold)
            return i;
    return -1;
}

int firstIndexAtMost (const std::vector<float>& x, float threshold, int start)
{
    for (int i = std::max (0, start); i < (int) x.size(); ++i)
        if (x[(size_t) i] <= threshold)
            return i;
    return -1;
}

} // namespace zanto::test
