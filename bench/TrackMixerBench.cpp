#include "engine/SvfStage.h"
#include "engine/TrackMixer.h"

#include "BenchTiming.h"
#include "HeldTracks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
namespace bench = zanto::bench;
using namespace zanto::bench;   // the page slots

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;

/** The registry entry and its SYNTH knobs: every oscillator sounding with a
    moderate spread, the machines' heaviest steady case. */
struct TrackSetUp
{
    int machine;
    std::array<float, 8> knobs;
};

constexpr TrackSetUp kTrackSetUps[HeldTracks::kTracks] = {
    { 0, { 90, 40, 70, 0, 60, 50, 40, 64 } },      // SW-RAMP
    { 1, { 90, 40, 60, 50, 30, 20, 127, 64 } },    // SW-PWM
    { 2, { 53, 50, 13, 40, 90, 100, 100, 64 } },   // SW-CHOIR
    { 0, { 90, 40, 70, 0, 60, 50, 40, 64 } },
    { 1, { 90, 40, 60, 50, 30, 20, 127, 64 } },
    { 2, { 53, 50, 13, 40, 90, 100, 100, 64 } },
};

/** Six SW tracks through the whole chain (envelope held, moving band filter
    with resonance, EQ, ping-pong delay with feedback) and the mixer, a held
    note on every track. Reports nanoseconds per output sample: one stereo
    frame of the main bus, all six tracks included. */
void sixSwTracks (benchmark::State& state)
{
    HeldTracks tracks;
    for (int t = 0; t < HeldTracks::kTracks; ++t)
        tracks.setTrack (t, kTrackSetUps[t].machine, kTrackSetUps[t].knobs,
                         { { kAtk, 10.0f }, { kDec, 127.0f },   // the note holds
                           { kRel, 60.0f }, { kBase, 40.0f }, { kWdth, 40.0f }, { kHpq, 30.0f }, { kLpq, 70.0f },
                           { kFatk, 20.0f }, { kFdec, 90.0f }, { kBofs, 20.0f },
                           { kDtim, 48.0f }, { kDsnd, 40.0f },  // ping-pong
                           { kDfb, 60.0f } });
    tracks.holdNotes (kSampleRate, kBlockSize, 45, 4);

    StereoBlock bus (kBlockSize);
    bench::timeBlocks (state, kBlockSize, [&] { bus ([&] (float* l, float* r, int n) { tracks.renderMain (l, r, n); }); },
                       kSampleRate);
}

/** A mono machine that only adds a precomputed 220 Hz tone: what is timed
    around it is the chain. */
class ToneMachine final : public zanto::Machine
{
public:
    void prepare (double rate, int maxBlock) override
    {
        tone.resize ((size_t) std::max (1, maxBlock));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * std::sin (6.2831853f * 220.0f * (float) i / (float) rate);
    }

    void reset() override {}
    void setParam (int, float) override {}
    void noteOn (float, float) override { gate = true; }
    void noteOff() override { gate = false; }
    void setFrequency (float) override {}
    bool isActive() const override { return gate; }

    void render (float* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] += tone[(size_t) i];
    }

private:
    std::vector<float> tone;
    bool gate = false;
};

/** One track chain with every stage working as in Plain/trackChain: a
    +12 dB peak near 1 kHz, the filter band moved by its envelope with both
    resonances up, the rate reducer at half rate, a ping-pong delay of 0.75
    beats with feedback 0.9, volume and level; the machine costs next to
    nothing. The ratio to Plain/trackChain is the chain's overhead. */
void oneTrackChain (benchmark::State& state)
{
    zanto::TrackParamValues values;
    zanto::TrackChain chain;
    chain.params = zanto::TrackChain::bindValues (values);

    setSlots (values, { { kAtk, 0.0f }, { kDec, 127.0f },   // the note holds
                        { kBase, 56.0f }, { kWdth, 40.0f }, { kHpq, 40.0f }, { kLpq, 70.0f },
                        { kFdec, 80.0f }, { kBofs, 20.0f },
                        { 24, 75.0f },   // eqf, about 1 kHz
                        { 25, 21.0f },   // eqg, +12 dB
                        { 26, 15.0f },   // srr
                        { kDtim, 48.0f }, { kDsnd, 38.0f },   // ping-pong, send 0.6
                        { kDfb, 58.0f } });

    chain.setMachine (std::make_unique<ToneMachine>(), 0);
    chain.prepare (kSampleRate, kBlockSize);
    chain.noteOn (57, 0.9f, true, true, true);

    StereoBlock bus (kBlockSize);
    bench::timeBlocks (state, kBlockSize, [&] { bus ([&] (float* l, float* r, int n) { chain.render (l, r, n); }); },
                       kSampleRate);
}

/** The engine's own filter stage on the input of Plain/svf2Pole. */
void svfStage (benchmark::State& state)
{
    std::vector<float> input ((size_t) kBlockSize), out ((size_t) kBlockSize);
    for (int i = 0; i < kBlockSize; ++i)
        input[(size_t) i] = 0.5f * std::sin (6.2831853f * 220.0f * (float) i / (float) kSampleRate);

    zanto::SvfStage stage;
    stage.setCutoff (1000.0f, 0.5f, kSampleRate);

    bench::timeBlocks (state, kBlockSize, [&]
    {
        for (int i = 0; i < kBlockSize; ++i)
            out[(size_t) i] = stage.lowPass (input[(size_t) i]);

        benchmark::DoNotOptimize (out.data());
    }, kSampleRate);
}
} // namespace

BENCHMARK (sixSwTracks)->Name ("TrackMixer/sixSwTracks");
BENCHMARK (oneTrackChain)->Name ("TrackChain/oneTrack");
BENCHMARK (svfStage)->Name ("SvfStage/lowPass");
