#pragma once

#include "TrackDelay.h"

#include <memory>
#include <vector>

namespace zanto
{

/** One block of a mono track's per-sample values that do not depend on the
    sound (envelope, gain ramps, the reducer's takes, the delay's read
    positions), worked out before the stages run, and what the stages hand
    on. With these apart, the mixer can run several tracks' stages side by
    side (TrackLanes). Sized by prepare(); audio thread only
    after that. */
struct StagePlan
{
    std::vector<float> env, vol, panLeft, panRight, level;
    std::vector<float> held, heldRight; // the stages' output: EQ, filter, gains, reducer
    std::vector<float> inLeft, inRight; // what enters the delay: panned, through the kit effect
    std::unique_ptr<bool[]> take, takeRight; // the reducers take a new sample
    std::vector<TrackDelay::Tap> taps;
    const float* inputLeft = nullptr; // what the stages take: the machine's output
    const float* inputRight = nullptr; // (a mono machine's in both)
    float panFactor = 1.0f;            // two channels: an effect's pan
    bool twoChannels = false;          // a stereo machine or an effect
    bool kitFx = false;
    bool tapsResting = false;          // the delay time stands still over the block: taps left unplanned

    void prepare (int blockSize)
    {
        const auto size = (size_t) blockSize;

        for (auto* v : { &env, &vol, &panLeft, &panRight, &level, &held, &heldRight, &inLeft, &inRight })
            v->assign (size, 0.0f);

        take.reset (new bool[size > 0 ? size : 1]());
        takeRight.reset (new bool[size > 0 ? size : 1]());
        taps.assign (size, TrackDelay::Tap {});
    }
};

} // namespace zanto
