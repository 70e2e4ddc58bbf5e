#pragma once

#include "TrackDelay.h"

#include <memory>
#include <vector>

namespace zanto
{

/** One block of a mono track's per-sample values that do not depend on the
    sound (envelope, gain ramps, the reducer's takes, the delay's read
    positions), worked out before the filter stages run, and the stages'
    output. With these apart, the mixer can run several tracks' filter
    stages side by side (TrackLanes). Sized by prepare(); audio thread only
    after that. */
struct StagePlan
{
    std::vector<float> env, vol, panLeft, panRight, level;
    std::vector<float> held;           // the stages' output: EQ, filter, gains, reducer
    std::unique_ptr<bool[]> take;      // the reducer takes a new sample
    std::vector<TrackDelay::Tap> taps; // planned only without kit effects
    bool kitFx = false;

    void prepare (int blockSize)
    {
        const auto size = (size_t) blockSize;

        for (auto* v : { &env, &vol, &panLeft, &panRight, &level, &held })
            v->assign (size, 0.0f);

        take.reset (new bool[size > 0 ? size : 1]());
        taps.assign (size, TrackDelay::Tap {});
    }
};

} // namespace zanto
