#include "processor/ZantoAudioProcessor.h"

#include "engine/ParamSlots.h"

#include "BenchTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace
{
namespace bench = zanto::bench;

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;
constexpr int kTracks = zanto::kNumTracks;

/** One machine of each kind a session mixes: subtractive, FM, wavetable,
    the drum machine, the chip voice, and a reverb on the track before it. */
constexpr int kMachines[kTracks] = {
    0,   // SW-RAMP
    6,   // FM-DUO (4x oversampled)
    3,   // DP-TABLE
    9,   // ZO-RUZUR
    20,  // SID-6581
    11,  // FX-VERB, fed by track 5
};

void setParameter (zanto::ZantoAudioProcessor& processor, const juce::String& id, float plainValue)
{
    if (auto* parameter = processor.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** A busy pattern: every track plays eight steps of the sixteen, with
    different notes, lengths and accents, and the delay sends open. */
std::unique_ptr<zanto::Motif> busyPattern()
{
    auto pattern = zanto::makeMotif();

    for (int t = 0; t < kTracks; ++t)
    {
        for (int s = 0; s < 16; ++s)
        {
            auto& step = pattern->tracks[t].steps[s];
            step.trig = (s + t) % 2 == 0;
            step.note = (uint8_t) (36 + 7 * t + (s * 5) % 12);
            step.length = (uint8_t) (1 + s % 3);
            step.accent = s % 4 == 0;
        }
    }

    return pattern;
}

/** The whole instrument as a host runs it: ZantoAudioProcessor with its six
    tracks on the given machines (and, when synthKnob2 is not negative, every
    track's second SYNTH knob at that value), the internal transport playing a busy
    pattern at 120 BPM, rendered in blocks of 256 at 48 kHz. Reports how many
    times faster than real time it runs ("x_real_time", one core) and
    nanoseconds per output sample (one stereo frame of the main bus, all six
    tracks included). */
void runInstrument (benchmark::State& state, const int (&machines)[kTracks], float synthKnob2, bool mustSound,
                    bool (*runsAsMeant) (const zanto::Machine&) = nullptr)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    auto processor = std::make_unique<zanto::ZantoAudioProcessor>();

    for (int t = 0; t < kTracks; ++t)
    {
        setParameter (*processor, zanto::trackMachineId (t), (float) machines[t]);
        setParameter (*processor, zanto::paramIdDsnd (t), 30.0f);
    }

    processor->prepareToPlay (kSampleRate, kBlockSize);

    // The timer's work, here on the benchmark's thread (no message loop
    // runs): create the machines and post them; the next block takes them.
    processor->timerCallback();

    juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), kBlockSize);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    for (int t = 0; t < kTracks; ++t)
    {
        if (processor->mixer.chains[(size_t) t].machineIndex.load() != machines[t])
        {
            state.SkipWithError ("a track did not take its machine");
            return;
        }
    }

    // The hand-over gives each new machine its defaults, so the knobs are
    // set after it; the next block passes them on to the machines.
    if (synthKnob2 >= 0.0f)
    {
        for (int t = 0; t < kTracks; ++t)
            setParameter (*processor, zanto::synthParamId (t, 1), synthKnob2);

        processor->processBlock (buffer, midi);
    }

    if (runsAsMeant != nullptr)
    {
        for (int t = 0; t < kTracks; ++t)
        {
            if (! runsAsMeant (*processor->mixer.chains[(size_t) t].machine))
            {
                state.SkipWithError ("a machine does not run the case measured");
                return;
            }
        }
    }

    processor->sequencer.publish (busyPattern(), false, false);
    processor->sequencer.internalPlaying.store (true);

    // One bar in, so every voice, tail and delay line is in use.
    float loudest = 0.0f;

    for (int i = 0; i < (int) (2.0 * kSampleRate) / kBlockSize; ++i)
    {
        processor->processBlock (buffer, midi);
        loudest = std::max (loudest, buffer.getMagnitude (0, 0, kBlockSize));
    }

    if (mustSound && ! (loudest > 1.0e-3f))
    {
        state.SkipWithError ("the pattern does not sound");
        return;
    }

    bench::timeBlocks (state, kBlockSize, [&]
    {
        processor->processBlock (buffer, midi);

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }, kSampleRate);
}

/** Six different machines: subtractive, FM, wavetable, drums, chip, reverb. */
void sixTracksWithSequencer (benchmark::State& state)
{
    runInstrument (state, kMachines, -1.0f, true);
}

/** The heaviest case: six VO-ROM tracks in vocoder mode (MODE 127, VOCO),
    each analysing the track before it through its 20 bands. */
void sixVoRomVocoders (benchmark::State& state)
{
    static constexpr int voRom = 24;
    static constexpr int vocoders[kTracks] = { voRom, voRom, voRom, voRom, voRom, voRom };
    runInstrument (state, vocoders, 127.0f, false,
                   [] (const zanto::Machine& m) { return m.consumesPreviousTrack(); }); // only VOCO consumes
}
} // namespace

BENCHMARK (sixVoRomVocoders)->Name ("Instrument/sixVoRomVocoders")->Unit (benchmark::kMicrosecond);
BENCHMARK (sixTracksWithSequencer)->Name ("Instrument/sixTracksWithSequencer")->Unit (benchmark::kMicrosecond);
