#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace zanto::bench
{

/** Runs body once per benchmark iteration, each call rendering one block of
    blockSize output samples, and reports nanoseconds per output sample; with
    a sample rate also the real-time factor (processing time over the audio's
    duration: below 1 is faster than real time, the per-core budget). */
template <typename Body>
void timeBlocks (benchmark::State& state, int blockSize, Body&& body, double sampleRate = 0.0)
{
    const auto started = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        body();
        benchmark::ClobberMemory();
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    const double samples = (double) state.iterations() * blockSize;

    state.SetItemsProcessed ((int64_t) samples);
    state.counters["ns_per_sample"] = samples > 0.0 ? elapsed.count() * 1.0e9 / samples : 0.0;

    if (sampleRate > 0.0)
        state.counters["realtime_factor"] = samples > 0.0 ? elapsed.count() * sampleRate / samples : 0.0;
}

} // namespace zanto::bench
