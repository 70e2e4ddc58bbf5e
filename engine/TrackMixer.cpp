#include "TrackMixer.h"

#include "ParamSlots.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>

namespace zanto
{
namespace
{
constexpr double kMasterRampSeconds = 0.02; // the master level's ramp
constexpr int kNoSource = -1;

using Vectors = juce::FloatVectorOperations;
} // namespace

//==============================================================================
TrackMixerValues::TrackMixerValues() noexcept
{
    kitLevel.store (100.0f, std::memory_order_relaxed);

    for (auto& source : sources)
        source.store (0.0f, std::memory_order_relaxed);
}

void TrackMixerValues::setSource (int track, float v) noexcept
{
    if (track >= 0 && track < (int) sources.size())
        sources[(size_t) track].store (v, std::memory_order_relaxed);
}

//==============================================================================
TrackMixer::TrackMixer() noexcept
{
    for (auto& muted : trackMuted)
        muted.store (0, std::memory_order_relaxed);
}

void TrackMixer::bindParameters (const juce::AudioProcessorValueTreeState& tree)
{
    kitLevel = tree.getRawParameterValue ("kit_lev");

    for (int t = 0; t < kNumTracks; ++t)
        sourceParams[(size_t) t] = tree.getRawParameterValue (paramIdSrc (t));
}

void TrackMixer::bindValues (TrackMixerValues& values) noexcept
{
    kitLevel = &values.kitLevel;

    for (int t = 0; t < kNumTracks; ++t)
        sourceParams[(size_t) t] = &values.sources[(size_t) t];
}

//==============================================================================
void TrackMixer::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    blockSize = std::max (0, maxBlockSize);

    mixLeft.assign ((size_t) blockSize, 0.0f);
    mixRight.assign ((size_t) blockSize, 0.0f);

    for (auto& buffer : trackBuffers)
        buffer.assign ((size_t) blockSize, 0.0f);

    // A new set-up starts at the present level: no ramp from an old value.
    masterGain.reset (sampleRate, kMasterRampSeconds);
    masterGain.setCurrentAndTargetValue (masterTarget());

    for (auto& chain : chains)
        chain.prepare (newSampleRate, maxBlockSize);

    lanes.prepare (blockSize);
    numPending = 0;
}

float TrackMixer::masterTarget() const noexcept
{
    return kitLevel != nullptr ? TrackChain::knobGain (kitLevel->load (std::memory_order_relaxed)) : 1.0f;
}

int TrackMixer::fxSourceTrack (int track) const noexcept
{
    if (track < 0 || track >= kNumTracks)
        return kNoSource;

    int v = 0;

    if (const auto* source = sourceParams[(size_t) track])
    {
        // Limited first: a hostile NaN or huge value must not reach lround.
        const float raw = source->load (std::memory_order_relaxed);
        v = raw > -1.0f ? (int) std::lround (std::min (raw, 8.0f)) : -1;
    }

    const int s = (v == 0 ? track : v) - 1;
    return s < 0 || s >= kNumTracks || s == track ? kNoSource : s;
}

//==============================================================================
void TrackMixer::renderMain (float* left, float* right, int n) noexcept
{
    renderTracks (left, right, n, nullptr, nullptr, 0);
}

void TrackMixer::renderTracks (float* left, float* right, int n,
                               float* const* trackLeft, float* const* trackRight, int offset) noexcept
{
    if (n <= 0 || n > blockSize)
        return;

    Vectors::clear (mixLeft.data(), n);
    Vectors::clear (mixRight.data(), n);

    const bool perTrack = trackLeft != nullptr && trackRight != nullptr;
    bool ownOutput[kNumTracks];
    bool toMix[kNumTracks];

    for (int t = 0; t < kNumTracks; ++t)
    {
        ownOutput[t] = perTrack && trackLeft[t] != nullptr && trackRight[t] != nullptr;

        // A vocoder-style machine takes the track before it as its input:
        // that track leaves the main mix, and nothing else.
        const auto* next = t + 1 < kNumTracks ? chains[(size_t) (t + 1)].machine.get() : nullptr;
        const bool consumed = next != nullptr && next->consumesPreviousTrack();

        toMix[t] = ! ownOutput[t] && ! consumed;
    }

    if (usesSimpleOrder())
        renderSimpleOrder (toMix, n);
    else
        renderDependencyOrder (toMix, n);

    applyMasterLevel (left, right, n, trackLeft, trackRight, ownOutput, offset);
}

bool TrackMixer::usesSimpleOrder() const noexcept
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto* m = chains[(size_t) t].machine.get();
        const auto* source = sourceParams[(size_t) t];

        if (m == nullptr || source == nullptr || ! m->isEffect())
            continue;

        const float raw = source->load (std::memory_order_relaxed);
        if (! (std::abs (raw) < 0.5f)) // rounds to anything but "Prev" (NaN included)
            return false;
    }

    return true;
}

void TrackMixer::renderSimpleOrder (const bool* toMix, int n) noexcept
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        // Here a track reads only the one before it. That one is finished
        // at once, so the tracks waiting before it wait on; and a track
        // that would run alone in the lanes runs its own loops, which cost
        // less for one.
        const bool readNext = t + 1 < kNumTracks && readsOtherTracks (t + 1);
        const bool alone = numPending == 0 && t + 1 == kNumTracks;
        startTrack (t, t > 0 ? t - 1 : kNoSource, n, ! (readNext || alone));
    }

    flushLanes (n);

    // Summed in track order, as if each were added when it ended.
    for (int t = 0; t < kNumTracks; ++t)
        if (toMix[t])
            addToMix (t, n);
}

void TrackMixer::renderDependencyOrder (const bool* toMix, int n) noexcept
{
    bool done[kNumTracks] {};

    // Tracks that sound by themselves first, each fed by the one before only
    // when that one has already rendered here.
    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto* m = chains[(size_t) t].machine.get();
        if (m != nullptr && m->isEffect())
            continue;

        if (readsOtherTracks (t))
            flushLanes (n);

        startTrack (t, t > 0 && done[t - 1] ? t - 1 : kNoSource, n, true);
        done[t] = true;
    }

    flushLanes (n);

    // Then the effects, each once its source has rendered; six passes settle
    // any chain of effects feeding effects.
    for (int pass = 0; pass < kNumTracks; ++pass)
    {
        for (int t = 0; t < kNumTracks; ++t)
        {
            if (done[t])
                continue;

            const int source = fxSourceTrack (t);
            if (source != kNoSource && ! done[source])
                continue;

            renderTrack (t, source, n);
            done[t] = true;
        }
    }

    // What is left waits on itself: a cycle of effect sources.
    for (int t = 0; t < kNumTracks; ++t)
        if (! done[t])
            renderTrack (t, kNoSource, n);

    for (int t = 0; t < kNumTracks; ++t)
        if (toMix[t])
            addToMix (t, n);
}

void TrackMixer::renderTrack (int track, int source, int n) noexcept
{
    startTrack (track, source, n, false);
    flushLanes (n);
}

bool TrackMixer::readsOtherTracks (int track) const noexcept
{
    const auto* m = chains[(size_t) track].machine.get();
    return m != nullptr && m->readsOtherTracks();
}

void TrackMixer::startTrack (int track, int source, int n, bool mayWait) noexcept
{
    if (track < 0 || track >= kNumTracks || n <= 0 || n > blockSize)
        return;

    auto& chain = chains[(size_t) track];
    float* left = trackLeftBuffer (track);
    float* right = trackRightBuffer (track);

    Vectors::clear (left, n);
    Vectors::clear (right, n);

    if (source >= 0 && source < kNumTracks && source != track)
    {
        chain.externalLeft = trackLeftBuffer (source);
        chain.externalRight = trackRightBuffer (source);
    }
    else
    {
        chain.externalLeft = nullptr;
        chain.externalRight = nullptr;
    }

    // Sync always follows the track before, whatever feeds the effect input.
    const auto& previous = chains[(size_t) (track > 0 ? track - 1 : 0)];
    chain.syncFrequency = track > 0 && previous.hasPlayed ? TrackChain::pitchToHz (previous.pitch) : 0.0f;

    if (! mayWait)
    {
        chain.render (left, right, n);
        endTrack (track, n);
    }
    else if (chain.renderLeavingStages (left, right, n))
    {
        pending[(size_t) numPending++] = track;
    }
    else
    {
        endTrack (track, n);
    }
}

void TrackMixer::flushLanes (int n) noexcept
{
    if (numPending == 0)
        return;

    TrackChain* waiting[kNumTracks];
    for (int i = 0; i < numPending; ++i)
        waiting[i] = &chains[(size_t) pending[(size_t) i]];

    float* lefts[kNumTracks];
    float* rights[kNumTracks];
    for (int i = 0; i < numPending; ++i)
    {
        lefts[i] = trackLeftBuffer (pending[(size_t) i]);
        rights[i] = trackRightBuffer (pending[(size_t) i]);
    }

    lanes.render (waiting, numPending, n);

    for (int i = 0; i < numPending; ++i)
        waiting[i]->panStages (n);

    lanes.renderDelays (waiting, lefts, rights, numPending, n);

    for (int i = 0; i < numPending; ++i)
        endTrack (pending[(size_t) i], n);

    numPending = 0;
}

void TrackMixer::endTrack (int track, int n) noexcept
{
    float* left = trackLeftBuffer (track);
    float* right = trackRightBuffer (track);

    // The chain still runs while silenced, so its state moves on with time;
    // the cleared buffers also feed silence to any effect that uses this track.
    const bool silenced = isSilenced (track);
    silencedThisCall[(size_t) track] = silenced;

    if (silenced)
    {
        Vectors::clear (left, n);
        Vectors::clear (right, n);
    }
}

bool TrackMixer::isSilenced (int track) const noexcept
{
    const auto bit = (uint8_t) (1u << track);
    const auto solo = soloMask.load (std::memory_order_relaxed);

    return trackMuted[(size_t) track].load (std::memory_order_relaxed) != 0
        || (muteMask.load (std::memory_order_relaxed) & bit) != 0
        || (solo != 0 && (solo & bit) == 0);
}

void TrackMixer::addToMix (int track, int n) noexcept
{
    if (silencedThisCall[(size_t) track])
        return;

    Vectors::add (mixLeft.data(), trackLeftBuffer (track), n);
    Vectors::add (mixRight.data(), trackRightBuffer (track), n);
}

void TrackMixer::applyMasterLevel (float* left, float* right, int n,
                                   float* const* trackLeft, float* const* trackRight,
                                   const bool* ownOutput, int offset) noexcept
{
    masterGain.setTargetValue (masterTarget());

    if (! masterGain.isSmoothing())
    {
        const float gain = masterGain.getTargetValue();
        Vectors::addWithMultiply (left, mixLeft.data(), gain, n);
        Vectors::addWithMultiply (right, mixRight.data(), gain, n);

        for (int t = 0; t < kNumTracks; ++t)
        {
            if (! ownOutput[t])
                continue;

            Vectors::addWithMultiply (trackLeft[t] + offset, trackLeftBuffer (t), gain, n);
            Vectors::addWithMultiply (trackRight[t] + offset, trackRightBuffer (t), gain, n);
        }
        return;
    }

    // While the level ramps, every output takes the same per-sample gains:
    // each replays a copy of the ramp from where this call starts.
    for (int t = 0; t < kNumTracks; ++t)
    {
        if (! ownOutput[t])
            continue;

        auto ramp = masterGain;
        float* outLeft = trackLeft[t] + offset;
        float* outRight = trackRight[t] + offset;
        const float* inLeft = trackLeftBuffer (t);
        const float* inRight = trackRightBuffer (t);

        for (int i = 0; i < n; ++i)
        {
            const float gain = ramp.getNextValue();
            outLeft[i] += gain * inLeft[i];
            outRight[i] += gain * inRight[i];
        }
    }

    const float* sumLeft = mixLeft.data();
    const float* sumRight = mixRight.data();

    for (int i = 0; i < n; ++i)
    {
        const float gain = masterGain.getNextValue();
        left[i] += gain * sumLeft[i];
        right[i] += gain * sumRight[i];
    }
}

} // namespace zanto
