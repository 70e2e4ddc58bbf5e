#include "engine/machines/SwEns.h"
#include "engine/machines/SwPulse.h"
#include "engine/machines/SwSaw.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;
constexpr float kNoteHz = 220.0f; // note 57, a sustained A3

/** Renders blocks of a sustained note the way the track chain does: all
    eight knobs before every block, then render or renderStereo. Reports
    nanoseconds per output sample. */
void renderSustained (benchmark::State& state, zanto::Machine& machine, const std::array<float, 8>& knobs)
{
    std::vector<float> left ((size_t) kBlockSize), right ((size_t) kBlockSize);
    const bool stereo = machine.isStereo();

    machine.prepare (kSampleRate, kBlockSize);
    for (int k = 0; k < 8; ++k)
        machine.setParam (k, knobs[(size_t) k]);
    machine.noteOn (kNoteHz, 1.0f);

    const auto started = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        for (int k = 0; k < 8; ++k)
            machine.setParam (k, knobs[(size_t) k]);

        if (stereo)
            machine.renderStereo (left.data(), right.data(), kBlockSize);
        else
            machine.render (left.data(), kBlockSize);

        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - started;
    const double samples = (double) state.iterations() * kBlockSize;

    state.SetItemsProcessed ((int64_t) samples);
    state.counters["ns_per_sample"] = samples > 0.0 ? elapsed.count() / samples : 0.0;
}

// Every oscillator sounding, with a moderate spread: the machines' heaviest steady case.
void swSaw (benchmark::State& state)
{
    zanto::SwSaw machine;
    renderSustained (state, machine, { 90, 40, 70, 0, 60, 50, 40, 64 });
}

void swPulse (benchmark::State& state)
{
    zanto::SwPulse machine;
    renderSustained (state, machine, { 90, 40, 60, 50, 30, 20, 127, 64 });
}

void swEns (benchmark::State& state)
{
    zanto::SwEns machine;
    renderSustained (state, machine, { 53, 50, 13, 40, 90, 100, 100, 64 });
}
} // namespace

BENCHMARK (swSaw)->Name ("SwSaw/render");
BENCHMARK (swPulse)->Name ("SwPulse/render");
BENCHMARK (swEns)->Name ("SwEns/renderStereo");

BENCHMARK_MAIN();
