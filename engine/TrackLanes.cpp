#include "TrackLanes.h"

#include "TrackChain.h"
#include "VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The eight-lane vectors never cross a function boundary that is not
// inlined, so the warning about their calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace zanto
{
namespace
{
constexpr int kLanes = TrackLanes::kLanes;
constexpr int kStages = 4;  // high-pass 1 and 2, low-pass 1 and 2
constexpr int kChunk = 64;  // the chain's chunk: its filter runs end at these boundaries

using Floats = float __attribute__ ((vector_size (kLanes * sizeof (float))));
using Ints = int32_t __attribute__ ((vector_size (kLanes * sizeof (int32_t))));

/** One SvfStage in each lane: coefficients and states, an array of eight
    per value. */
struct alignas (32) StageLanes
{
    float a1[kLanes], a2[kLanes], a3[kLanes], k[kLanes];
    float ic1[kLanes], ic2[kLanes];

    void take (int l, const SvfStage& stage) noexcept
    {
        a1[l] = stage.a1;
        a2[l] = stage.a2;
        a3[l] = stage.a3;
        k[l] = stage.k;
        ic1[l] = stage.ic1eq;
        ic2[l] = stage.ic2eq;
    }

    void giveStates (int l, SvfStage& stage) const noexcept
    {
        stage.ic1eq = ic1[l];
        stage.ic2eq = ic2[l];
    }
};

/** Every lane's stage values, one array of eight per value. */
struct alignas (32) Lanes
{
    float eqB0[kLanes], eqB1[kLanes], eqB2[kLanes], eqA1[kLanes], eqA2[kLanes];
    float eqS1[kLanes], eqS2[kLanes];
    float inputGain[kLanes], gain[kLanes], held[kLanes];
    StageLanes stages[kStages];
    float drive[kLanes], driveNormaliser[kLanes];
    int32_t twoChannels[kLanes]; // -1: a channel of a two-channel track
    uint32_t driven = 0;         // bit l: lane l drives into tanh
};

inline Floats load (const float* p) noexcept
{
    Floats v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline Ints loadInts (const int32_t* p) noexcept
{
    Ints v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store (float* p, Floats v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

/** One SvfStage in each of eight lanes, held in registers over a loop:
    the same operations in the same order as SvfStage. */
struct StageVector
{
    Floats a1, a2, a3, k, ic1, ic2;

    static inline __attribute__ ((always_inline)) StageVector of (const StageLanes& lanes) noexcept
    {
        return { load (lanes.a1), load (lanes.a2), load (lanes.a3), load (lanes.k), load (lanes.ic1), load (lanes.ic2) };
    }

    inline __attribute__ ((always_inline)) void keepStates (StageLanes& lanes) const noexcept
    {
        store (lanes.ic1, ic1);
        store (lanes.ic2, ic2);
    }

    inline __attribute__ ((always_inline)) Floats lowPass (Floats x) noexcept
    {
        Floats y1, y2;
        step (x, y1, y2);
        return y2;
    }

    inline __attribute__ ((always_inline)) Floats highPass (Floats x) noexcept
    {
        Floats y1, y2;
        step (x, y1, y2);
        return x - k * y1 - y2;
    }

    inline __attribute__ ((always_inline)) void step (Floats x, Floats& y1, Floats& y2) noexcept
    {
        const Floats d = x - ic2;
        y1 = a1 * ic1 + a2 * d;
        y2 = ic2 + a2 * ic1 + a3 * d;
        ic1 = 2.0f * y1 - ic1;
        ic2 = 2.0f * y2 - ic2;
    }
};

/** Eight rows of eight, turned: afterwards row k holds element k of every
    row (its own inverse). */
inline __attribute__ ((always_inline)) void transpose (Floats (&r)[kLanes]) noexcept
{
    Floats u[kLanes], v[kLanes];

    for (int j = 0; j < kLanes; j += 2)
    {
        u[j] = __builtin_shufflevector (r[j], r[j + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        u[j + 1] = __builtin_shufflevector (r[j], r[j + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }

    for (int b = 0; b < kLanes; b += 4)
    {
        v[b] = __builtin_shufflevector (u[b], u[b + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        v[b + 1] = __builtin_shufflevector (u[b], u[b + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        v[b + 2] = __builtin_shufflevector (u[b + 1], u[b + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        v[b + 3] = __builtin_shufflevector (u[b + 1], u[b + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }

    for (int k = 0; k < 4; ++k)
    {
        r[k] = __builtin_shufflevector (v[k], v[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[k + 4] = __builtin_shufflevector (v[k], v[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

/** n samples of eight rows (one a lane) into one interleaved array, a
    sample's eight lanes side by side. Only moves bits. */
ZANTO_VECTOR_CLONES
void interleave (const float* const* rows, float* out, int n) noexcept
{
    int i = 0;

    for (; i + kLanes <= n; i += kLanes)
    {
        Floats r[kLanes];
        for (int l = 0; l < kLanes; ++l)
            r[l] = load (rows[l] + i);

        transpose (r);

        for (int k = 0; k < kLanes; ++k)
            store (out + (i + k) * kLanes, r[k]);
    }

    for (; i < n; ++i)
        for (int l = 0; l < kLanes; ++l)
            std::memcpy (out + i * kLanes + l, rows[l] + i, sizeof (float));
}

/** The other way, into the first count rows: stored, or added to what
    they hold. */
ZANTO_VECTOR_CLONES
void deinterleave (const float* in, float* const* rows, int count, int n, bool add) noexcept
{
    int i = 0;

    for (; i + kLanes <= n; i += kLanes)
    {
        Floats r[kLanes];
        for (int k = 0; k < kLanes; ++k)
            r[k] = load (in + (i + k) * kLanes);

        transpose (r);

        for (int l = 0; l < count; ++l)
            store (rows[l] + i, add ? load (rows[l] + i) + r[l] : r[l]);
    }

    for (; i < n; ++i)
        for (int l = 0; l < count; ++l)
            rows[l][i] = add ? rows[l][i] + in[i * kLanes + l] : in[i * kLanes + l];
}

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

    for (int i = from; i < to; ++i)
    {
        const Floats x0 = load (input + i * kLanes);
        const Floats y = b0 * x0 + s1;
        s1 = b1 * x0 - ea1 * y + s2;
        s2 = b2 * x0 - ea2 * y;

        Floats x = y * inputGain;

        if constexpr (driven)
        {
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
        const Floats scaled = twoChannels != 0 ? x * (e * gain * v) : x * e * gain * v;
        h = loadInts (take + i * kLanes) != 0 ? scaled : h;
        store (held + i * kLanes, h);
    }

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

inline Ints toBits (Floats v) noexcept
{
    Ints bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

/** TrackDelay::Runner::tick for n samples on eight lanes, in the same
    order of operations, between the reads from the lines and the writes to
    them (which the caller does, lane by lane). */
ZANTO_VECTOR_CLONES
void runDelayLanes (DelayLanes& d, int n) noexcept
{
    const Floats send = load (d.send), feedback = load (d.feedback), threshold = load (d.threshold);
    const Ints pingPong = loadInts (d.pingPong), active = loadInts (d.active);
    StageVector highLeft = StageVector::of (d.filters[DelayLanes::kHighLeft]);
    StageVector highRight = StageVector::of (d.filters[DelayLanes::kHighRight]);
    StageVector lowLeft = StageVector::of (d.filters[DelayLanes::kLowLeft]);
    StageVector lowRight = StageVector::of (d.filters[DelayLanes::kLowRight]);

    Ints bits {};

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

            w = (w < threshold) & (w > -threshold) ? Floats {} : w;
            bits |= toBits (w);
        }

        store (d.writeLeft + i * kLanes, writes[0]);
        store (d.writeRight + i * kLanes, writes[1]);

        const Floats level = load (d.level + i * kLanes);
        store (d.outLeft + i * kLanes, level * (l + echoLeft));
        store (d.outRight + i * kLanes, level * (r + echoRight));
    }

    highLeft.keepStates (d.filters[DelayLanes::kHighLeft]);
    highRight.keepStates (d.filters[DelayLanes::kHighRight]);
    lowLeft.keepStates (d.filters[DelayLanes::kLowLeft]);
    lowRight.keepStates (d.filters[DelayLanes::kLowRight]);

    for (int l = 0; l < kLanes; ++l)
        d.bits[l] = (uint32_t) bits[l];
}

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
    for (int j = 0; j < kStages; ++j)
        s.stages[j].giveStates (l, *stagesOf (filter, j));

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

        for (int j = 0; j < kStages; ++j)
            s.stages[j].take (l, *stagesOf (filter, j)); // coefficients follow at the first run

        s.gain[l] = chain.velocity;
        s.held[l] = (right ? chain.reducerRight : chain.reducerLeft).heldValue;
        s.twoChannels[l] = plan.twoChannels ? -1 : 0;
    }

    // Lanes past count repeat the first lane's samples and are never read
    // back.
    for (int l = count; l < kLanes; ++l)
    {
        sources[l] = sources[0];
        envs[l] = envs[0];
        vols[l] = vols[0];
        takeBits[l] = takeBits[0];
    }

    interleave (sources, input.data(), n);
    interleave (envs, env.data(), n);
    interleave (vols, vol.data(), n);
    interleave (takeBits, reinterpret_cast<float*> (take.data()), n);

    // Each lane's filter moves on in its own runs, as in its chain; a
    // segment runs until the next lane needs new coefficients.
    int remaining[kLanes] {};
    const auto run = s.driven != 0 ? runDrivenLanes : runPlainLanes;

    for (int start = 0; start < n; start += kChunk)
    {
        const int chunkEnd = std::min (n, start + kChunk);

        for (int i = start; i < chunkEnd;)
        {
            int segment = chunkEnd - i;

            for (int l = 0; l < count; ++l)
            {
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

    deinterleave (held.data(), outs, count, n, false);
}

TrackFilter& TrackLanes::filterOf (const Channel& channel) noexcept
{
    return channel.right ? channel.chain->filterRight : channel.chain->filterLeft;
}

} // namespace zanto

namespace zanto
{
namespace
{
SvfStage* delayFiltersOf (TrackDelay& delay, int f) noexcept
{
    SvfStage* filters[DelayLanes::kFilters] = { &delay.hpLeft, &delay.hpRight, &delay.lpLeft, &delay.lpRight };
    return filters[f];
}

/** True when no tap of the block reads a place the block writes: every
    read lies behind the block's first write, so all reads can come first. */
bool readsBeforeBlock (const TrackDelay& delay, const TrackDelay::Tap* taps, bool resting, int n) noexcept
{
    const int32_t length = delay.length;

    if (length <= n + 2)
        return false;

    // How far behind the block's first write each read lies, 1 .. length
    // counted backwards around the line: a read less than a block behind
    // the first write would meet the block's own writes.
    const auto behind = [&] (int32_t index) noexcept
    {
        const int32_t d = delay.writePos - index;
        return d > 0 ? d : d + length;
    };

    // At rest the reads move on one sample a tick, give or take the
    // rounding of one place: the first and the last tap, with a place to
    // spare either side, bound them all.
    if (resting)
    {
        const auto& first = taps[0];
        const auto& last = taps[n - 1];
        return behind (first.index) + n + 1 <= length && behind (first.next) + n + 1 <= length
            && behind (last.index) >= 2 && behind (last.next) >= 2
            && behind (first.next) >= behind (last.next);
    }

    bool clear = true;

    for (int i = 0; i < n; ++i)
        clear &= behind (taps[i].index) + n <= length && behind (taps[i].next) + n <= length;

    return clear;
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

        if (! readsBeforeBlock (delay, chain.plan.taps.data(), chain.plan.tapsResting, n))
        {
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
        const float* lineLeft = delay.leftLine.data();
        const float* lineRight = delay.rightLine.data();
        const TrackDelay::Tap* taps = chain.plan.taps.data();
        float* echoesLeft = rowOf (2 * l);
        float* echoesRight = rowOf (2 * l + 1);

        for (int i = 0; i < n; ++i)
        {
            const auto& tap = taps[i];
            echoesLeft[i] = lineLeft[tap.index] + tap.fraction * (lineLeft[tap.next] - lineLeft[tap.index]);
            echoesRight[i] = lineRight[tap.index] + tap.fraction * (lineRight[tap.next] - lineRight[tap.index]);
        }

        echoRowsLeft[l] = echoesLeft;
        echoRowsRight[l] = echoesRight;
        inRowsLeft[l] = chain.plan.inLeft.data();
        inRowsRight[l] = chain.plan.inRight.data();
        levelRows[l] = chain.plan.level.data();
    }

    if (numLanes == 0)
        return;

    // Lanes past numLanes repeat the first lane's samples and are never
    // read back.
    for (int l = 0; l < kLanes; ++l)
    {
        d.active[l] = l < numLanes ? -1 : 0;

        if (l >= numLanes)
        {
            echoRowsLeft[l] = echoRowsLeft[0];
            echoRowsRight[l] = echoRowsRight[0];
            inRowsLeft[l] = inRowsLeft[0];
            inRowsRight[l] = inRowsRight[0];
            levelRows[l] = levelRows[0];
        }
    }

    interleave (echoRowsLeft, echoLeft.data(), n);
    interleave (echoRowsRight, echoRight.data(), n);
    interleave (inRowsLeft, input.data(), n);
    interleave (inRowsRight, inputRight.data(), n);
    interleave (levelRows, env.data(), n);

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
