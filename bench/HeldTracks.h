#pragma once

#include "engine/TrackChain.h"
#include "engine/TrackMixer.h"
#include "engine/machines/MachineRegistry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

/*  What the track-chain and mixer benchmarks set up alike: knob values per
    page slot, the main bus of one block, and six tracks each with its own
    machine and a held note, through the whole chain and the mixer. */
namespace zanto::bench
{
/** One page slot (page * 8 + knob) of a track and its value, 0..127. */
struct SlotValue
{
    int slot;
    float value;
};

// Page slots of the voice.
constexpr int kAtk = 8, kDec = 10, kRel = 11;
constexpr int kBase = 16, kWdth = 17, kHpq = 18, kLpq = 19, kFatk = 20, kFdec = 21, kBofs = 22;
constexpr int kDtim = 27, kDsnd = 28, kDfb = 29;

inline void setSlots (TrackParamValues& values, std::initializer_list<SlotValue> slots)
{
    for (const auto& s : slots)
        values.setSlot (s.slot, s.value);
}

/** The two channels of one block of the main bus, cleared before each
    render and kept from being optimised away after it. */
class StereoBlock
{
public:
    explicit StereoBlock (int blockSize) : left ((size_t) blockSize), right ((size_t) blockSize) {}

    /** render (left, right, blockSize) adds one block into the cleared bus. */
    template <typename Render>
    void operator() (Render&& render)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        render (left.data(), right.data(), (int) left.size());

        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

private:
    std::vector<float> left, right;
};

/** Six tracks on the mixer. Each track gets its knob values before its
    machine, as the processor's binding has them; then prepare, and a held
    note on every track. */
struct HeldTracks
{
    static constexpr int kTracks = TrackMixer::kNumTracks;

    HeldTracks() { mixer.bindValues (mixerValues); }

    /** Track t plays the registry's machine with these SYNTH knobs and the
        voice and chain slots given. */
    void setTrack (int t, int machine, const std::array<float, 8>& knobs, std::initializer_list<SlotValue> voice)
    {
        auto& v = values[(size_t) t];
        for (int k = 0; k < 8; ++k)
            v.setSlot (k, knobs[(size_t) k]);
        setSlots (v, voice);

        auto& chain = mixer.chains[(size_t) t];
        chain.params = TrackChain::bindValues (v);
        chain.setMachine (machineInfo (machine).create(), machine);
    }

    /** Prepares the mixer and holds note firstNote + t * noteStep on track t. */
    void holdNotes (double sampleRate, int blockSize, int firstNote, int noteStep)
    {
        mixer.prepare (sampleRate, blockSize);
        for (int t = 0; t < kTracks; ++t)
            mixer.chains[(size_t) t].noteOn (firstNote + noteStep * t, 0.9f, true, true, true);
    }

    void renderMain (float* left, float* right, int n) { mixer.renderMain (left, right, n); }

    std::array<TrackParamValues, kTracks> values;
    TrackMixerValues mixerValues;
    TrackMixer mixer;
};
} // namespace zanto::bench
