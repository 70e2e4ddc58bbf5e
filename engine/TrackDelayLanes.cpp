// TrackLanes: the delays of the waiting tracks side by side, a lane each.

#include "TrackLanes.h"

#include "LaneVectors.h"
#include "TrackChain.h"
#include "VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zanto
{
namespace
{
using namespace lanes;

/** Every lane's delay filters (high-pass then low-pass per channel) and
    settings, one array of eight per value, and the block's interleaved
    samples: the echoes read from the lines and the inputs in, what is to
    be written to the lines and the outputs out. */
struct alignas (32) DelayLanes
{
    enum { kHighLeft, kHighRight, kLowLeft, kLowRight, kFilters };

    float send[kLanes], feedback[kLanes], threshold[kLanes];
    int32_t pingPong[kLanes]; // -1: ping-pong routing
    int32_t active[kLanes];   // -1: a track's lane
    StageLanes filters[kFilters];
    uint32_t bits[kLanes];

    const float* echoLeft;
    const float* echoRight;
    const float* inLeft;
    const float* inRight;
    const float* level;
    float* writeLeft;
    float* writeRight;
    float* outLeft;
    float* outRight;
};

inline Ints toBits (const Floats& v) noexcept
{
    Ints bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

/** TrackDelay::Runner::tick for n samples on eight lanes, in the same
    order of operations, between the reads from the lines and the writes to
    them (which the caller does, lane by lane). Without saturate, a write
    beyond full scale is not limited: then it returns false and has kept
    nothing, so the block runs again with it. */
template <bool saturate>
inline __attribute__ ((always_inline)) bool delayLanesPass (DelayLanes& d, int n) noexcept
{
    const Floats send = load (d.send), feedback = load (d.feedback), threshold = load (d.threshold);
    const Ints pingPong = loadInts (d.pingPong), active = loadInts (d.active);
    StageVector highLeft = StageVector::of (d.filters[DelayLanes::kHighLeft]);
    StageVector highRight = StageVector::of (d.filters[DelayLanes::kHighRight]);
    StageVector lowLeft = StageVector::of (d.filters[DelayLanes::kLowLeft]);
    StageVector lowRight = StageVector::of (d.filters[DelayLanes::kLowRight]);

    Ints bits {}, overSeen {};

    for (int i = 0; i < n; ++i)
    {
        const Floats echoLeft = load (d.echoLeft + i * kLanes);
        const Floats echoRight = load (d.echoRight + i * kLanes);

        const Floats fedLeft = lowLeft.lowPass (highLeft.highPass (echoLeft)) * feedback;
        const Floats fedRight = lowRight.lowPass (highRight.highPass (echoRight)) * feedback;

        const Floats l = load (d.inLeft + i * kLanes), r = load (d.inRight + i * kLanes);
        Floats writes[2] = {
            pingPong != 0 ? fedRight : l * send + fedLeft,
            pingPong != 0 ? (l + r) * send * 0.70710677f + fedLeft : r * send + fedRight
        };

        for (auto& w : writes)
        {
            // Beyond full scale the write saturates, lane by lane (rare).
            const Ints over = ((w > 1.0f) | (w < -1.0f)) & active;

            if constexpr (saturate)
            {
                int32_t anyOver = 0;
                for (int lane = 0; lane < kLanes; ++lane)
                    anyOver |= over[lane];

                if (anyOver != 0)
                {
                    alignas (32) float lanes[kLanes];
                    store (lanes, w);
                    for (int lane = 0; lane < kLanes; ++lane)
                        if (over[lane] != 0)
                            lanes[lane] = std::tanh (lanes[lane]);
                    w = load (lanes);
                }
            }
            else
            {
                overSeen |= over;
            }

            w = (w < threshold) & (w > -threshold) ? Floats {} : w;
            bits |= toBits (w);
        }

        store (d.writeLeft + i * kLanes, writes[0]);
        store (d.writeRight + i * kLanes, writes[1]);

        const Floats level = load (d.level + i * kLanes);
        store (d.outLeft + i * kLanes, level * (l + echoLeft));
        store (d.outRight + i * kLanes, level * (r + echoRight));
    }

    if constexpr (! saturate)
    {
        int32_t anyOver = 0;
        for (int lane = 0; lane < kLanes; ++lane)
            anyOver |= overSeen[lane];

        if (anyOver != 0)
            return false;
    }

    highLeft.keepStates (d.filters[DelayLanes::kHighLeft]);
    highRight.keepStates (d.filters[DelayLanes::kHighRight]);
    lowLeft.keepStates (d.filters[DelayLanes::kLowLeft]);
    lowRight.keepStates (d.filters[DelayLanes::kLowRight]);

    for (int l = 0; l < kLanes; ++l)
        d.bits[l] = (uint32_t) bits[l];

    return true;
}

/** The block's delays on eight lanes. No write depends on another write of
    the block (the reads all lie before it), so the block first runs
    without looking for saturation lane by lane on every sample, and runs
    again with it only when a write went beyond full scale. */
ZANTO_VECTOR_CLONES
void runDelayLanes (DelayLanes& d, int n) noexcept
{
    if (! delayLanesPass<false> (d, n))
        delayLanesPass<true> (d, n);
}

SvfStage* delayFiltersOf (TrackDelay& delay, int f) noexcept
{
    SvfStage* filters[DelayLanes::kFilters] = { &delay.hpLeft, &delay.hpRight, &delay.lpLeft, &delay.lpRight };
    return filters[f];
}

/** How far behind the block's first write a read lies, 1 .. length
    counted backwards around the line: a read less than a block behind the
    first write would meet the block's own writes. */
int32_t behindFirstWrite (const TrackDelay& delay, int32_t index) noexcept
{
    const int32_t d = delay.writePos - index;
    return d > 0 ? d : d + delay.length;
}

/** True when no tap of the block reads a place the block writes: every
    read lies behind the block's first write, so all reads can come first. */
bool readsBeforeBlock (const TrackDelay& delay, const TrackDelay::Tap* taps, int n) noexcept
{
    if (delay.length <= n + 2)
        return false;

    bool clear = true;

    for (int i = 0; i < n; ++i)
        clear &= behindFirstWrite (delay, taps[i].index) + n <= delay.length
              && behindFirstWrite (delay, taps[i].next) + n <= delay.length;

    return clear;
}

/** The same for a time at rest, whose reads move on one sample a tick,
    give or take the rounding of one place: the first and the last tap,
    with a place to spare either side, bound them all. */
bool restingReadsBeforeBlock (const TrackDelay& delay, int n) noexcept
{
    const int32_t length = delay.length;

    if (length <= n + 2)
        return false;

    const auto first = delay.restingTap (0);
    const auto last = delay.restingTap (n - 1);
    const auto behind = [&] (int32_t index) noexcept { return behindFirstWrite (delay, index); };

    return behind (first.index) + n + 1 <= length && behind (first.next) + n + 1 <= length
        && behind (last.index) >= 2 && behind (last.next) >= 2
        && behind (first.next) >= behind (last.next);
}

/** The echoes n planned taps read from a delay's two lines. */
void readEchoes (const float* lineLeft, const float* lineRight, const TrackDelay::Tap* taps,
                 float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        left[i] = TrackDelay::readTap (lineLeft, taps[i]);
        right[i] = TrackDelay::readTap (lineRight, taps[i]);
    }
}

/** One chain's delay the sample-by-sample way, as TrackChain renders it. */
void runOwnDelay (TrackChain& chain, float* left, float* right, int n) noexcept
{
    const float* inLeft = chain.plan.inLeft.data();
    const float* inRight = chain.plan.inRight.data();
    const float* level = chain.plan.level.data();
    const TrackDelay::Tap* taps = chain.plan.taps.data();
    TrackDelay::Runner echo (chain.delay);

    for (int i = 0; i < n; ++i)
    {
        float l = inLeft[i], r = inRight[i];
        echo.tick (taps[i], l, r, l, r);
        left[i] += level[i] * l;
        right[i] += level[i] * r;
    }

    echo.finish();
}
} // namespace

void TrackLanes::renderDelays (TrackChain* const* chains, float* const* left, float* const* right,
                               int count, int n) noexcept
{
    count = std::min (count, kLanes);

    if (count <= 0 || n <= 0 || n > blockSize)
        return;

    DelayLanes d {};
    d.echoLeft = echoLeft.data();
    d.echoRight = echoRight.data();
    d.inLeft = input.data();
    d.inRight = inputRight.data();
    d.level = env.data();
    d.writeLeft = writeLeft.data();
    d.writeRight = writeRight.data();
    d.outLeft = held.data();
    d.outRight = outRight.data();

    // A delay shorter than the block reads what the block itself writes:
    // such a track runs its own delay, sample by sample.
    int lane[kLanes];
    int numLanes = 0;
    const float* echoRowsLeft[kLanes];
    const float* echoRowsRight[kLanes];
    const float* inRowsLeft[kLanes];
    const float* inRowsRight[kLanes];
    const float* levelRows[kLanes];

    for (int c = 0; c < count; ++c)
    {
        auto& chain = *chains[c];
        auto& delay = chain.delay;

        const bool resting = chain.plan.tapsResting;

        if (resting ? ! restingReadsBeforeBlock (delay, n) : ! readsBeforeBlock (delay, chain.plan.taps.data(), n))
        {
            if (resting)
                delay.planTaps (chain.plan.taps.data(), n);

            runOwnDelay (chain, left[c], right[c], n);
            continue;
        }

        const int l = numLanes++;
        lane[l] = c;

        d.send[l] = delay.send;
        d.feedback[l] = delay.feedback;
        d.threshold[l] = delay.threshold;
        d.pingPong[l] = delay.pingPong ? -1 : 0;

        for (int f = 0; f < DelayLanes::kFilters; ++f)
            d.filters[f].take (l, *delayFiltersOf (delay, f));

        // The echoes each lane reads, in rows of its own; interleaved below.
        float* echoesLeft = rowOf (2 * l);
        float* echoesRight = rowOf (2 * l + 1);

        if (resting)
            delay.readRestingEchoes (echoesLeft, echoesRight, n);
        else
            readEchoes (delay.leftLine.data(), delay.rightLine.data(), chain.plan.taps.data(), echoesLeft, echoesRight, n);

        echoRowsLeft[l] = echoesLeft;
        echoRowsRight[l] = echoesRight;
        inRowsLeft[l] = chain.plan.inLeft.data();
        inRowsRight[l] = chain.plan.inRight.data();
        levelRows[l] = chain.plan.level.data();
    }

    if (numLanes == 0)
        return;

    for (int l = 0; l < kLanes; ++l)
        d.active[l] = l < numLanes ? -1 : 0;

    interleave (echoRowsLeft, numLanes, echoLeft.data(), n);
    interleave (echoRowsRight, numLanes, echoRight.data(), n);
    interleave (inRowsLeft, numLanes, input.data(), n);
    interleave (inRowsRight, numLanes, inputRight.data(), n);
    interleave (levelRows, numLanes, env.data(), n);

    runDelayLanes (d, n);

    // What each lane writes to its lines, in rows again (the echo rows are
    // free now); the outputs added into the tracks' buffers.
    float* writeRowsLeft[kLanes];
    float* writeRowsRight[kLanes];
    float* outRowsLeft[kLanes];
    float* outRowsRight[kLanes];

    for (int l = 0; l < numLanes; ++l)
    {
        writeRowsLeft[l] = rowOf (2 * l);
        writeRowsRight[l] = rowOf (2 * l + 1);
        outRowsLeft[l] = left[lane[l]];
        outRowsRight[l] = right[lane[l]];
    }

    deinterleave (writeLeft.data(), writeRowsLeft, numLanes, n, false);
    deinterleave (writeRight.data(), writeRowsRight, numLanes, n, false);
    deinterleave (held.data(), outRowsLeft, numLanes, n, true);
    deinterleave (outRight.data(), outRowsRight, numLanes, n, true);

    for (int l = 0; l < numLanes; ++l)
    {
        const int c = lane[l];
        auto& delay = chains[c]->delay;

        for (int f = 0; f < DelayLanes::kFilters; ++f)
            d.filters[f].giveStates (l, *delayFiltersOf (delay, f));

        float* lineLeft = delay.leftLine.data();
        float* lineRight = delay.rightLine.data();
        int32_t position = delay.writePos;

        for (int i = 0; i < n; ++i)
        {
            lineLeft[position] = writeRowsLeft[l][i];
            lineRight[position] = writeRowsRight[l][i];
            if (++position >= delay.length)
                position = 0;
        }

        delay.writePos = position;
        delay.nonZeroBits |= d.bits[l];
    }
}

} // namespace zanto
