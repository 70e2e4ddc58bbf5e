#pragma once

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <cstdint>

namespace zanto::bench
{

/** Runs body once per benchmark iteration, each call rendering one block of
    blockSize output samples, and reports nanoseconds per output sample; with
    a sample rate also "x_real_time" (the audio's duration over the processing
    time: 100 means a hundred times faster than real time on one core).

    The body runs with denormals flushed, as the processor's audio callback
    runs the engine, so a decaying tail is timed as a host would hear it. */
template <typename Body>
void timeBlocks (benchmark::State& state, int blockSize, Body&& body, double sampleRate = 0.0)
{
    const juce::ScopedNoDenormals noDenormals;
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
        state.counters["x_real_time"] = elapsed.count() > 0.0 ? samples / sampleRate / elapsed.count() : 0.0;
}

} // namespace zanto::bench
