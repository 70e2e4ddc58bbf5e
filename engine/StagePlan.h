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
    std::vector<float> held;           // the stages' output: EQ, filter, gains, reducer
    std::vector<float> inLeft, inRight; // what enters the delay: panned, through the kit effect
    std::unique_ptr<bool[]> take;      // the reducer takes a new sample
    std::vector<TrackDelay::Tap> taps;
    bool kitFx = false;

    void prepare (int blockSize)
    {
        const auto size = (size_t) blockSize;

        for (auto* v : { &env, &vol, &panLeft, &panRight, &level, &held, &inLeft, &inRight })
            v->assign (size, 0.0f);

        take.reset (new bool[size > 0 ? size : 1]());
        taps.assign (size, TrackDelay::Tap {});
    }
};

} // namespace zanto
