/*
 * Runs the EQ, four filter stages, gains and sample hold of several tracks at once, one channel
 * per vector lane. render() splits the tracks into channels and passes them on in batches. For
 * each batch renderChannels() copies the chains' state into a Lanes, interleaves the planned
 * inputs, alternates filter runs with the vector loop, then returns the state and the held samples
 * to the chains. prepare() must have sized the buffers for the block first. The delay pass uses
 * some of the same buffers, so nothing in them outlasts a call.
 */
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
// The buffers are sized with one constant and strided with the other, so the two must agree.
static_assert (TrackLanes::kLanes == lanes::kLanes);
constexpr int kStages = 4;  // high-pass 1 and 2, low-pass 1 and 2
constexpr int kChunk = 64;  // the chain's chunk: its filter runs end at these boundaries

/** Every lane's stage values, one array of eight per value. */
struct alignas (32) Lanes
{
    float eqB0[kLanes], eqB1[kLanes], eqB2[kLanes], eqA1[kLanes], eqA2[kLanes];
    float eqS1[kLanes], eqS2[kLanes];
    float inputGain[kLanes], gain[kLanes], held[kLanes];
    StageLanes stages[kStages];
    float drive[kLanes], driveNormaliser[kLanes];
    int32_t twoChannels[kLanes]; // -1: a channel of a two-channel track
    // A single set bit sends the whole batch through the tanh version of the loop.
    uint32_t driven = 0;         // bit l: lane l drives into tanh
};

/** The lanes' samples from .. to: the same operations, in the same order,
    as TrackChain's sample loop (PeakEq::Runner, TrackFilter::Runner, the
    gains and the hold). */
template <bool driven>
inline __attribute__ ((always_inline)) void runLanes (Lanes& s, const float* input, const float* env, const float* vol,
                                                      const int32_t* take, float* held, int from, int to) noexcept
{
    const Floats b0 = load (s.eqB0), b1 = load (s.eqB1), b2 = load (s.eqB2);
    const Floats ea1 = load (s.eqA1), ea2 = load (s.eqA2);
    const Floats inputGain = load (s.inputGain), gain = load (s.gain);
    const Ints twoChannels = loadInts (s.twoChannels);
    Floats s1 = load (s.eqS1), s2 = load (s.eqS2), h = load (s.held);

    StageVector high1 = StageVector::of (s.stages[0]), high2 = StageVector::of (s.stages[1]);
    StageVector low1 = StageVector::of (s.stages[2]), low2 = StageVector::of (s.stages[3]);

    // Sample i of all lanes lies together at i * kLanes, so one load fetches one sample from each
    // channel.
    for (int i = from; i < to; ++i)
    {
        const Floats x0 = load (input + i * kLanes);
        const Floats y = b0 * x0 + s1;
        // The order matters: y has used the old s1, and s1 must take the old s2 before the next
        // line replaces it.
        s1 = b1 * x0 - ea1 * y + s2;
        s2 = b2 * x0 - ea2 * y;

        Floats x = y * inputGain;

        if constexpr (driven)
        {
            // tanh runs lane by lane in scalar code. Lanes without their bit pass through
            // unchanged, as in TrackFilter::Runner::process() when drive is not above 1.
            alignas (32) float lanes[kLanes];
            store (lanes, x);

            for (int l = 0; l < kLanes; ++l)
                if ((s.driven >> l) & 1u)
                    lanes[l] = std::tanh (s.drive[l] * lanes[l]) * s.driveNormaliser[l];

            x = load (lanes);
        }

        x = low2.lowPass (low1.lowPass (high2.highPass (high1.highPass (x))));

        // A mono track scales as it goes; two channels share one scale.
        const Floats e = load (env + i * kLanes), v = load (vol + i * kLanes);
        // The brackets are deliberate: float products depend on grouping, and regrouping either
        // form could change the last bit against the chain's own loop.
        const Floats scaled = twoChannels != 0 ? x * (e * gain * v) : x * e * gain * v;
        // Where take is 0 the lane repeats its last taken sample: takes of -1, 0, 0, -1 over
        // samples a, b, c, d hold a, a, a, d.
        h = loadInts (take + i * kLanes) != 0 ? scaled : h;
        store (held + i * kLanes, h);
    }

    // The next segment loads its state from here, so a block cut into segments continues without a
    // seam.
    store (s.eqS1, s1);
    store (s.eqS2, s2);
    store (s.held, h);

    high1.keepStates (s.stages[0]);
    high2.keepStates (s.stages[1]);
    low1.keepStates (s.stages[2]);
    low2.keepStates (s.stages[3]);
}

ZANTO_VECTOR_CLONES
void runPlainLanes (Lanes& s, const float* input, const float* env, const float* vol,
                    const int32_t* take, float* held, int from, int to) noexcept
{
    runLanes<false> (s, input, env, vol, take, held, from, to);
}

ZANTO_VECTOR_CLONES
void runDrivenLanes (Lanes& s, const float* input, const float* env, const float* vol,
                     const int32_t* take, float* held, int from, int to) noexcept
{
    runLanes<true> (s, input, env, vol, take, held, from, to);
}

// The order must match the stages runLanes() loads: 0 and 1 are high-pass, 2 and 3 low-pass.
SvfStage* stagesOf (TrackFilter& f, int j) noexcept
{
    SvfStage* stages[kStages] = { &f.highPass1, &f.highPass2, &f.lowPass1, &f.lowPass2 };
    return stages[j];
}

/** Hands lane l's filter states back to its filter, starts the filter's
    next run (which may refresh coefficients and flush tiny states) and
    takes states and coefficients again. Returns the run's length. */
int beginLaneRun (Lanes& s, int l, TrackFilter& filter, int maxLength) noexcept
{
    // Until this copy the filter still has the states of its previous run; skipping it would make
    // the take() below rewind the lane.
    for (int j = 0; j < kStages; ++j)
        s.stages[j].giveStates (l, *stagesOf (filter, j));

    // The envelope moves over the whole run here, so the lane must then process exactly that many
    // samples before its next call.
    const int run = filter.beginRun (maxLength);

    for (int j = 0; j < kStages; ++j)
        s.stages[j].take (l, *stagesOf (filter, j));

    return run;
}
} // namespace

void TrackLanes::prepare (int maxBlockSize)
{
    blockSize = std::max (0, maxBlockSize);
    const auto size = (size_t) blockSize * kLanes;

    for (auto* v : { &input, &env, &vol, &held, &inputRight, &echoLeft, &echoRight, &writeLeft, &writeRight, &outRight })
        v->assign (size, 0.0f);

    take.assign (size, 0);
    takeRows.assign (size, 0);
    // Two rows per lane: renderDelays() uses rows 2l and 2l + 1 for the left and right of lane l.
    rows.assign (2 * size, 0.0f);
}

void TrackLanes::render (TrackChain* const* chains, int count, int n) noexcept
{
    if (count <= 0 || n <= 0 || n > blockSize)
        return;

    // A track of two channels takes two lanes.
    Channel channels[2 * kLanes];
    int numChannels = 0;

    for (int c = 0; c < std::min (count, kLanes); ++c)
    {
        channels[numChannels++] = { chains[c], false };
        if (chains[c]->plan.twoChannels)
            channels[numChannels++] = { chains[c], true };
    }

    // Eight tracks, five of them with two channels, make 13 channels: with eight lanes, a batch of
    // 8 and one of 5. A pair may be split between batches, since each channel has its own EQ,
    // filter and hold state.
    for (int first = 0; first < numChannels; first += kLanes)
        renderChannels (channels + first, std::min (kLanes, numChannels - first), n);
}

void TrackLanes::renderChannels (const Channel* channels, int count, int n) noexcept
{
    Lanes s {};
    const float* sources[kLanes];
    const float* envs[kLanes];
    const float* vols[kLanes];
    const float* takeBits[kLanes];
    float* outs[kLanes];

    for (int l = 0; l < count; ++l)
    {
        auto& chain = *channels[l].chain;
        const bool right = channels[l].right;
        const auto& plan = chain.plan;
        const bool* takes = right ? plan.takeRight.get() : plan.take.get();
        int32_t* takeRow = takeRows.data() + (size_t) l * (size_t) blockSize;

        // All bits set or none, the form in which vector comparisons give their masks.
        for (int i = 0; i < n; ++i)
            takeRow[i] = takes[i] ? -1 : 0;

        sources[l] = right ? plan.inputRight : plan.inputLeft;
        envs[l] = plan.env.data();
        vols[l] = plan.vol.data();
        takeBits[l] = reinterpret_cast<const float*> (takeRow); // moved as bits only
        outs[l] = (right ? chain.plan.heldRight : chain.plan.held).data();

        // A bypassed band is the identity on a zero state; its own state
        // waits untouched.
        const auto& eq = right ? chain.eqRight : chain.eqLeft;
        // With b0 = 1 and the rest 0, y equals the input and both states stay 0, so the loop needs
        // no branch for bypass.
        s.eqB0[l] = eq.bypass ? 1.0f : eq.b0;
        s.eqB1[l] = eq.bypass ? 0.0f : eq.b1;
        s.eqB2[l] = eq.bypass ? 0.0f : eq.b2;
        s.eqA1[l] = eq.bypass ? 0.0f : eq.a1;
        s.eqA2[l] = eq.bypass ? 0.0f : eq.a2;
        s.eqS1[l] = eq.bypass ? 0.0f : eq.s1;
        s.eqS2[l] = eq.bypass ? 0.0f : eq.s2;

        auto& filter = right ? chain.filterRight : chain.filterLeft;
        s.inputGain[l] = filter.inputGain;
        s.drive[l] = filter.drive;
        s.driveNormaliser[l] = filter.driveNormaliser;
        if (filter.drive > 1.0f)
            s.driven |= 1u << l;

        // The states are needed already: the first beginLaneRun() hands them back to the filter
        // before it does anything else.
        for (int j = 0; j < kStages; ++j)
            s.stages[j].take (l, *stagesOf (filter, j)); // coefficients follow at the first run

        s.gain[l] = chain.velocity;
        s.held[l] = (right ? chain.reducerRight : chain.reducerLeft).heldValue;
        s.twoChannels[l] = plan.twoChannels ? -1 : 0;
    }

    interleave (sources, count, input.data(), n);
    interleave (envs, count, env.data(), n);
    interleave (vols, count, vol.data(), n);
    interleave (takeBits, count, reinterpret_cast<float*> (take.data()), n);

    // Each lane's filter moves on in its own runs, as in its chain; a
    // segment runs until the next lane needs new coefficients.
    int remaining[kLanes] {};
    const auto run = s.driven != 0 ? runDrivenLanes : runPlainLanes;

    for (int start = 0; start < n; start += kChunk)
    {
        const int chunkEnd = std::min (n, start + kChunk);

        for (int i = start; i < chunkEnd;)
        {
            // The segment is the shortest run left in any lane. With 16 and 5 samples remaining it
            // is 5, after which the first lane has 11 left and only the second begins a new run.
            int segment = chunkEnd - i;

            for (int l = 0; l < count; ++l)
            {
                // No run is longer than the rest of the chunk, so every lane reaches 0 exactly at
                // the chunk's end and no envelope is ahead of its samples when the block ends.
                if (remaining[l] == 0)
                    remaining[l] = beginLaneRun (s, l, filterOf (channels[l]), chunkEnd - i);

                segment = std::min (segment, remaining[l]);
            }

            run (s, input.data(), env.data(), vol.data(), take.data(), held.data(), i, i + segment);

            for (int l = 0; l < count; ++l)
                remaining[l] -= segment;

            i += segment;
        }
    }

    for (int l = 0; l < count; ++l)
    {
        auto& chain = *channels[l].chain;
        const bool right = channels[l].right;
        auto& filter = filterOf (channels[l]);

        for (int j = 0; j < kStages; ++j)
            s.stages[j].giveStates (l, *stagesOf (filter, j));

        auto& eq = right ? chain.eqRight : chain.eqLeft;
        if (! eq.bypass)
        {
            eq.s1 = s.eqS1[l];
            eq.s2 = s.eqS2[l];
        }

        (right ? chain.reducerRight : chain.reducerLeft).heldValue = s.held[l];
    }

    // This has to happen before returning, because the next batch writes into the same held
    // buffer.
    deinterleave (held.data(), outs, count, n, false);
}

TrackFilter& TrackLanes::filterOf (const Channel& channel) noexcept
{
    return channel.right ? channel.chain->filterRight : channel.chain->filterLeft;
}

} // namespace zanto
