// Entering SAMPLE mode rescans the user sample folders on the message
// thread (ZantoAudioProcessor::reloadBanks), which the host shares: measured
// here with 24 banks of 24 short drum samples (0.3 s, 44.1 kHz, 16-bit mono),
// unchanged and with one folder changed. The first scan, which reads every
// file, happens when the processor is built.
#include "engine/UserBanks.h"
#include "processor/ZantoAudioProcessor.h"
#include "support/ScopedHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr int kBanks = 24;
constexpr int kSamplesPerBank = 24;
constexpr int kSampleFrames = 13230;   // 0.3 s at 44.1 kHz

void writeDrum (const juce::File& file, float frequency)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
    if (writer == nullptr)
        return;
    juce::AudioBuffer<float> b (1, kSampleFrames);
    for (int i = 0; i < kSampleFrames; ++i)
        b.setSample (0, i, 0.8f * std::exp (-(float) i / 3000.0f) * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) i / 44100.0f));
    writer->writeFromAudioSampleBuffer (b, 0, kSampleFrames);
}

/** Fills the user sample folder of the current home with the 24 banks
    ("Kit 01" .. "Kit 24", "Hit 1.wav" .. "Hit 24.wav") and returns it. */
juce::File writeBanks()
{
    const auto folder = zanto::userSamplesFolder();
    for (int k = 0; k < kBanks; ++k)
    {
        const auto bank = folder.getChildFile ("Kit " + juce::String (k + 1).paddedLeft ('0', 2));
        bank.createDirectory();
        for (int s = 0; s < kSamplesPerBank; ++s)
            writeDrum (bank.getChildFile ("Hit " + juce::String (s + 1) + ".wav"), 60.0f + 20.0f * (float) s);
    }
    return folder;
}

void BM_ReloadBanks24x24 (benchmark::State& state)
{
    zanto::test::ScopedHome home;
    const auto folder = writeBanks();
    auto processor = std::make_unique<zanto::ZantoAudioProcessor>();
    for (auto _ : state)
    {
        processor->reloadBanks();
        benchmark::DoNotOptimize (processor->bankList.size());
    }
    state.counters["banks"] = (double) processor->bankList.size() - 1;
}
BENCHMARK (BM_ReloadBanks24x24)->Unit (benchmark::kMillisecond)->Iterations (10);

// The same with one folder's sample rewritten before each rescan: that
// folder is read again, the others kept.
void BM_ReloadBanksOneFolderChanged (benchmark::State& state)
{
    zanto::test::ScopedHome home;
    const auto folder = writeBanks();
    auto processor = std::make_unique<zanto::ZantoAudioProcessor>();
    const auto changed = folder.getChildFile ("Kit 01").getChildFile ("Hit 1.wav");
    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        changed.deleteFile();
        writeDrum (changed, 100.0f + (float) ++round);
        changed.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (round));
        state.ResumeTiming();
        processor->reloadBanks();
        benchmark::DoNotOptimize (processor->bankList.size());
    }
}
BENCHMARK (BM_ReloadBanksOneFolderChanged)->Unit (benchmark::kMillisecond)->Iterations (10);
} // namespace
