#include "engine/TrackMixer.h"
#include "engine/machines/MachineRegistry.h"

#include "BenchTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace
{
namespace bench = zanto::bench;

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;
constexpr int kTracks = zanto::TrackMixer::kNumTracks;

// Page slots of the voice (page * 8 + knob).
constexpr int kAtk = 8, kDec = 10, kRel = 11;
constexpr int kBase = 16, kWdth = 17, kHpq = 18, kLpq = 19, kFatk = 20, kFdec = 21, kBofs = 22;
constexpr int kDtim = 27, kDsnd = 28, kDfb = 29;

/** The registry entry and its SYNTH knobs: every oscillator sounding with a
    moderate spread, the machines' heaviest steady case. */
struct TrackSetUp
{
    int machine;
    std::array<float, 8> knobs;
};

constexpr TrackSetUp kTrackSetUps[kTracks] = {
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
    std::array<zanto::TrackParamValues, kTracks> values;
    zanto::TrackMixerValues mixerValues;
    zanto::TrackMixer mixer;
    mixer.bindValues (mixerValues);

    for (int t = 0; t < kTracks; ++t)
    {
        auto& v = values[(size_t) t];
        const auto& setUp = kTrackSetUps[t];

        for (int k = 0; k < 8; ++k)
            v.setSlot (k, setUp.knobs[(size_t) k]);

        v.setSlot (kAtk, 10.0f);
        v.setSlot (kDec, 127.0f); // the note holds
        v.setSlot (kRel, 60.0f);
        v.setSlot (kBase, 40.0f);
        v.setSlot (kWdth, 40.0f);
        v.setSlot (kHpq, 30.0f);
        v.setSlot (kLpq, 70.0f);
        v.setSlot (kFatk, 20.0f);
        v.setSlot (kFdec, 90.0f);
        v.setSlot (kBofs, 20.0f);
        v.setSlot (kDtim, 48.0f);
        v.setSlot (kDsnd, 40.0f); // ping-pong
        v.setSlot (kDfb, 60.0f);

        auto& chain = mixer.chains[(size_t) t];
        chain.params = zanto::TrackChain::bindValues (v);
        chain.setMachine (zanto::machineInfo (setUp.machine).create(), setUp.machine);
    }

    mixer.prepare (kSampleRate, kBlockSize);

    for (int t = 0; t < kTracks; ++t)
        mixer.chains[(size_t) t].noteOn (45 + 4 * t, 0.9f, true, true, true);

    std::vector<float> left ((size_t) kBlockSize), right ((size_t) kBlockSize);
    bench::timeBlocks (state, kBlockSize, [&]
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        mixer.renderMain (left.data(), right.data(), kBlockSize);

        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    });
}
} // namespace

BENCHMARK (sixSwTracks)->Name ("TrackMixer/sixSwTracks");
