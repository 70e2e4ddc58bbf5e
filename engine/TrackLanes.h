#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zanto
{

class TrackChain;
struct TrackFilter;

/** Runs the stages of several tracks side by side, eight lanes a vector:
    first EQ band, DIST, the four filter stages, envelope, velocity, volume
    and the rate reducer's hold, a lane per mono track and two per stereo
    machine; then, past pan and kit effect, the delay with its feedback
    filters and the level, a lane per channel. An effect takes two lanes
    like a stereo machine: the track it reads finishes on its own first,
    and the tracks before that one wait on beside it.

    Each stage is a recursion from sample to sample, so one track's stages
    wait on their own last result; eight tracks in one vector wait once for
    all. Every lane does the same operations in the same order as the
    chain's own sample loop, so its output is exactly that track's.

    The chains come from TrackChain::renderLeavingStages(), their block
    planned. Audio thread, after prepare() (which allocates); nothing else
    allocates. */
class TrackLanes
{
public:
    static constexpr int kLanes = 8;

    void prepare (int maxBlockSize);

    /** The filter stages of n samples (at most the prepared size) of up to
        kLanes chains, into each chain's plan.held (and plan.heldRight). */
    void render (TrackChain* const* chains, int count, int n) noexcept;

    /** Then, once each chain has panned its block (TrackChain::panStages),
        their delays, each track's echo and level added into its left[l]
        and right[l]. */
    void renderDelays (TrackChain* const* chains, float* const* left, float* const* right, int count, int n) noexcept;

private:
    /** One lane's work: a mono track, or one channel of a two-channel one. */
    struct Channel
    {
        TrackChain* chain;
        bool right;
    };

    void renderChannels (const Channel* channels, int count, int n) noexcept;
    static TrackFilter& filterOf (const Channel& channel) noexcept;

    // Interleaved, a sample's eight lanes side by side.
    // (The delay's pass reuses input, env and held for its left input,
    // level and left output.)
    std::vector<float> input, env, vol, held;
    std::vector<float> inputRight, echoLeft, echoRight, writeLeft, writeRight, outRight;
    std::vector<int32_t> take, takeRows;
    std::vector<float> rows; // 2 * kLanes rows of a block: one lane's samples in order
    float* rowOf (int r) noexcept { return rows.data() + (size_t) r * (size_t) blockSize; }
    int blockSize = 0;
};

} // namespace zanto
