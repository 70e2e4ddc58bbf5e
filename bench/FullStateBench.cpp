// Saving and loading the largest state there is (all 128 patterns filled to
// the limit): as a preset file and as the host's state chunk. Reports the
// time per operation, the file or chunk size and the peak memory the
// operation takes above the instrument's resting state.
#include "processor/PresetLibrary.h"
#include "processor/ZantoAudioProcessor.h"
#include "tests/processor/FullState.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <malloc.h>

namespace
{
/** Peak resident memory of this process during a span, above what it held
    when the span began (Linux: /proc/self/status, reset through clear_refs). */
class PeakMemory
{
public:
    void start()
    {
        // Freed memory the allocator still holds would hide what the
        // operation takes: hand it back first.
        ::malloc_trim (0);
        std::ofstream ("/proc/self/clear_refs") << "5";
        base = kilobytes ("VmRSS:");
    }

    double peakMegabytes() const { return (double) (kilobytes ("VmHWM:") - base) / 1024.0; }

private:
    static long long kilobytes (const std::string& key)
    {
        std::ifstream status ("/proc/self/status");
        std::string word;

        while (status >> word)
            if (word == key && status >> word)
                return std::stoll (word);

        return 0;
    }

    long long base = 0;
};

/** A settings folder of the benchmark's own and one full instrument. */
struct FullFixture
{
    FullFixture()
    {
        char folder[] = "/tmp/zanto-bench-XXXXXX";
        home = ::mkdtemp (folder);
        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);

        processor = std::make_unique<zanto::ZantoAudioProcessor>();
        zanto::test::fillToTheLimit (*processor);
        processor->savePreset ("Full");
        processor->getStateInformation (chunk);
    }

    ~FullFixture()
    {
        processor.reset();
        juce::File (home).deleteRecursively();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::string home;
    std::unique_ptr<zanto::ZantoAudioProcessor> processor;
    juce::MemoryBlock chunk;
};

FullFixture& fixture()
{
    static FullFixture f;
    return f;
}

template <typename Operation>
void measure (benchmark::State& state, Operation&& operation)
{
    PeakMemory memory;
    double peak = 0.0;

    for (auto _ : state)
    {
        memory.start();
        operation();
        peak = std::max (peak, memory.peakMegabytes());
    }

    state.counters["peak_MB"] = peak;
}

void BM_SaveFullPreset (benchmark::State& state)
{
    auto& f = fixture();
    measure (state, [&] { benchmark::DoNotOptimize (f.processor->savePreset ("Full")); });
    state.counters["file_MB"] = (double) zanto::presetsFolder().getChildFile ("Full.xml").getSize() / (1024.0 * 1024.0);
}

void BM_LoadFullPreset (benchmark::State& state)
{
    auto& f = fixture();
    measure (state, [&] { benchmark::DoNotOptimize (f.processor->loadPreset ("Full", true)); });
    state.counters["file_MB"] = (double) zanto::presetsFolder().getChildFile ("Full.xml").getSize() / (1024.0 * 1024.0);
}

void BM_GetFullState (benchmark::State& state)
{
    auto& f = fixture();
    measure (state, [&]
    {
        juce::MemoryBlock block;
        f.processor->getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    });
    state.counters["chunk_MB"] = (double) f.chunk.getSize() / (1024.0 * 1024.0);
}

void BM_SetFullState (benchmark::State& state)
{
    auto& f = fixture();
    measure (state, [&]
    {
        f.processor->setStateInformation (f.chunk.getData(), (int) f.chunk.getSize());
        f.processor->sequencer.freeRetired();
    });
    state.counters["chunk_MB"] = (double) f.chunk.getSize() / (1024.0 * 1024.0);
}
} // namespace

BENCHMARK (BM_SaveFullPreset)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_LoadFullPreset)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_GetFullState)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_SetFullState)->Unit (benchmark::kMillisecond)->Iterations (3);
