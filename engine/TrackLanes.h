#pragma once

#include <cstdint>
#include <vector>

namespace zanto
{

class TrackChain;

/** Runs the filter stages of several mono tracks side by side, one track a
    lane of eight: EQ band, DIST, the four filter stages, envelope, velocity,
    volume and the rate reducer's hold.

    Each stage is a recursion from sample to sample, so one track's stages
    wait on their own last result; eight tracks in one vector wait once for
    all. Every lane does the same operations in the same order as the
    chain's own sample loop, so its output is exactly that track's.

    The chains come from TrackChain::renderLeavingStages() (the block's plan
    made); the stages' output lands in each chain's plan.held. Audio thread,
    after prepare() (which allocates); nothing else allocates. */
class TrackLanes
{
public:
    static constexpr int kLanes = 8;

    void prepare (int maxBlockSize);

    /** The stages of n samples (at most the prepared size) of up to kLanes
        chains. */
    void render (TrackChain* const* chains, int count, int n) noexcept;

private:
    // Interleaved, a sample's eight lanes side by side.
    std::vector<float> input, env, vol, held;
    std::vector<int32_t> take;
    int blockSize = 0;
};

} // namespace zanto
