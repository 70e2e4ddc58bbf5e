#include "processor/ZantoAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
/** A full bank: all 128 patterns hold trigs on every track, each step with
    four step locks, and every pattern locks eight slots and one machine.
    A host saves and restores this on its message thread. */
void fillBank (zanto::ZantoAudioProcessor& processor)
{
    for (int p = 0; p < zanto::kMotifBankSize; ++p)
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
    StateFixture()
    {
        processor = std::make_unique<zanto::ZantoAudioProcessor>();
        processor->prepareToPlay (48000.0, 256);
        fillBank (*processor);
        processor->getStateInformation (chunk);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<zanto::ZantoAudioProcessor> processor;
    juce::MemoryBlock chunk;
};

StateFixture& fixture()
{
    static StateFixture instance;
    return instance;
}

void BM_GetState128Patterns (benchmark::State& state)
{
    auto& f = fixture();

    for (auto _ : state)
    {
        juce::MemoryBlock block;
        f.processor->getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }

    state.counters["chunk_kB"] = (double) f.chunk.getSize() / 1024.0;
}

void BM_SetState128Patterns (benchmark::State& state)
{
    auto& f = fixture();

    for (auto _ : state)
    {
        f.processor->setStateInformation (f.chunk.getData(), (int) f.chunk.getSize());
        f.processor->sequencer.freeRetired();
    }
}
} // namespace

BENCHMARK (BM_GetState128Patterns)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SetState128Patterns)->Unit (benchmark::kMillisecond);
