#include "processor/ZantoAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
/** A bank whose first `patterns` entries hold trigs on every track, each step with
    four step locks, and every pattern locks eight slots and one machine.
    A host saves and restores this on its message thread: the full bank is
    the worst case, a song of eight such patterns the common one. */
void fillBank (zanto::ZantoAudioProcessor& processor, int patterns)
{
    for (int p = 0; p < patterns; ++p)
    {
        auto& m = processor.patternBank[p];
        zanto::initMotif (m);
        m.swing = 50 + p % 30;

        for (int t = 0; t < zanto::kTracksPerMotif; ++t)
            for (int s = 0; s < 16; s += 2)
            {
                auto& step = m.tracks[t].steps[s];
                step.trig = true;
                step.note = (uint8_t) (36 + (p + s) % 48);
                step.velocity = 0.7f;

                for (int l = 0; l < 4; ++l)
                    zanto::setStepLock (step, (uint8_t) (l * 9 + t), (uint8_t) (l * 20), 0.1f * (float) (l + 1));
            }

        for (int k = 0; k < 8; ++k)
        {
            const int slot = (p * 13 + k * 41) % zanto::kKitLevelSlot;
            m.lockBits[slot / 64] |= (uint64_t) 1 << (slot % 64);
            m.lockValues[slot] = 0.5f;
        }

        m.machineMask = (uint8_t) (1u << (p % zanto::kNumTracks));
        m.machines[p % zanto::kNumTracks] = (uint8_t) (p % 27);
    }
}

struct StateFixture
{
    explicit StateFixture (int patterns)
    {
        processor = std::make_unique<zanto::ZantoAudioProcessor>();
        processor->prepareToPlay (48000.0, 256);
        fillBank (*processor, patterns);
        processor->getStateInformation (chunk);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<zanto::ZantoAudioProcessor> processor;
    juce::MemoryBlock chunk;
};

StateFixture& fixture (int patterns)
{
    static StateFixture full (zanto::kMotifBankSize);
    static StateFixture common (8);
    return patterns == 8 ? common : full;
}

void BM_GetState (benchmark::State& state)
{
    auto& f = fixture ((int) state.range (0));

    for (auto _ : state)
    {
        juce::MemoryBlock block;
        f.processor->getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }

    state.counters["chunk_kB"] = (double) f.chunk.getSize() / 1024.0;
}

void BM_SetState (benchmark::State& state)
{
    auto& f = fixture ((int) state.range (0));

    for (auto _ : state)
    {
        f.processor->setStateInformation (f.chunk.getData(), (int) f.chunk.getSize());
        f.processor->sequencer.freeRetired();
    }
}
} // namespace

// Argument: the number of non-empty patterns (8 or 128).
BENCHMARK (BM_GetState)->Arg (8)->Arg (128)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SetState)->Arg (8)->Arg (128)->Unit (benchmark::kMillisecond);
