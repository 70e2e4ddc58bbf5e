#include "ZantoAudioProcessor.h"

#include <cmath>

namespace zanto
{

//==============================================================================
void ZantoAudioProcessor::readPlayHead (juce::AudioPlayHead* head, PlayHeadInfo& info, bool& hasPlayHead) noexcept
{
    hasPlayHead = head != nullptr;

    if (head == nullptr)
        return;

    const auto position = head->getPosition();
    info.hasPosition = position.hasValue();

    if (! position.hasValue())
        return;

    info.isPlaying = position->getIsPlaying();

    if (const auto bpm = position->getBpm())
    {
        info.hasBpm = true;
        info.bpm = *bpm;
        hostTempo.store ((float) *bpm);
    }

    if (const auto ppq = position->getPpqPosition())
    {
        info.hasPpqPosition = true;
        info.ppqPosition = *ppq;
    }

    if (const auto ns = position->getHostTimeNs())
    {
        info.hasHostTimeNs = true;
        info.hostTimeNs = (int64_t) *ns;
    }
}

void ZantoAudioProcessor::publishSwitchValues (const Motif& pattern) noexcept
{
    for (int slot = 0; slot < kNumParamSlots; ++slot)
    {
        if ((pattern.switchBits[slot >> 6] >> (slot & 63) & 1u) == 0)
            continue;

        const auto& entry = paramSlots[(size_t) slot];

        if (entry.parameter != nullptr && entry.raw != nullptr)
            entry.raw->store (entry.parameter->convertFrom0to1 (pattern.switchValues[slot]));
    }

    for (auto& chain : mixer.chains)
        chain.takePatternMachine();

    for (int t = 0; t < kNumTracks; ++t)
        mixer.trackMuted[(size_t) t].store ((pattern.mutes >> t & 1u) != 0 ? 1 : 0);
}

// The mixer renders at most its prepared block size per call; a host that
// sends a longer block than it announced still gets every sample.
void ZantoAudioProcessor::renderStretch (float* left, float* right, float* const* trackLeft, float* const* trackRight,
                                         bool perTrack, int offset, int n) noexcept
{
    const int most = std::max (1, mixer.blockSize);

    while (n > 0)
    {
        const int count = std::min (n, most);

        if (perTrack)
            mixer.renderTracks (left + offset, right + offset, count, trackLeft, trackRight, offset);
        else
            mixer.renderMain (left + offset, right + offset, count);

        offset += count;
        n -= count;
    }
}

//==============================================================================
void ZantoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    buffer.clear();
    const int n = buffer.getNumSamples();

    if (buffer.getNumChannels() < 2 || n <= 0)
        return;

    // Ableton Link takes over the play head while it drives the standalone;
    // without it the host's play head (or none) counts.
    auto* head = followAbletonLink (n);

    PlayHeadInfo playHeadInfo;
    bool hasPlayHead = false;
    readPlayHead (head, playHeadInfo, hasPlayHead);

    for (auto& chain : mixer.chains)
        chain.takePendingMachine();

    const bool sequencerOn = seqOnRaw != nullptr && seqOnRaw->load (std::memory_order_relaxed) >= 0.5f;
    const float bpmKnob = seqBpmRaw != nullptr ? seqBpmRaw->load (std::memory_order_relaxed) : 120.0f;
    const int eventCount = sequencer.process (hasPlayHead ? &playHeadInfo : nullptr, n, sequencerOn, (double) bpmKnob);

    if (sequencer.resetRequested)
        resetTransportState();

    const bool playing = sequencer.playing.load();
    const bool switched = sequencer.switchedThisBlock;

    if (! playing || switched)
        stepTranspose.fill (0);

    if ((wasPlaying && ! playing) || switched)
        for (auto& chain : mixer.chains)
            chain.releaseDeferredNote();

    wasPlaying = playing;

    // The arpeggiators restart on a transport start and let go of their
    // notes on a stop, at this edge.
    const bool running = sequencer.ranThisBlock.load();

    if (running != prevRunning)
    {
        const auto* current = sequencer.playingPattern.load();

        for (int t = 0; t < kNumTracks; ++t)
        {
            const auto i = (size_t) t;

            if (! running)
            {
                releaseArpSound (mixer.chains[i], arpSoundingNote[i]);

                if (arpStepNote[i] >= 0 && current != nullptr)
                    arpStates[i].removeNote (arpStepNote[i], current->tracks[i].arpActiveMode);

                arpStepNote[i] = -1;
            }

            arpStates[i].resetPlayback();
        }
    }

    prevRunning = running;

    const float hostBpm = hostTempo.load();
    const float cueBpm = sequencer.tempoOverride.load();
    const float tempo = hostBpm > 1.0f ? hostBpm : (cueBpm > 0.0f ? cueBpm : bpmKnob);

    for (auto& chain : mixer.chains)
        chain.tempo = tempo;

    mixer.muteMask.store (sequencer.cueMutes.load());

    const auto* pattern = sequencer.playingPattern.load();

    if (switched && pattern != nullptr)
        publishSwitchValues (*pattern);

    // Output routing: a track with its own output and an enabled stereo bus
    // renders there, every other track into the main bus.
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    float* trackLeft[kNumTracks] {};
    float* trackRight[kNumTracks] {};
    bool perTrack = false;

    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto* bus = getBus (false, t + 1);
        bool active = false;

        if (bus != nullptr && bus->isEnabled() && bus->getNumberOfChannels() >= 2)
        {
            const int first = getChannelIndexInProcessBlockBuffer (false, t + 1, 0);
            active = first >= 0 && first + 1 < buffer.getNumChannels();

            const float out = outputRaw[(size_t) t] != nullptr ? outputRaw[(size_t) t]->load (std::memory_order_relaxed) : 0.0f;

            if (active && out >= 1.0f && out < 2.0f) // the choice truncates to 1: its own output
            {
                trackLeft[t] = buffer.getWritePointer (first);
                trackRight[t] = buffer.getWritePointer (first + 1);
                perTrack = true;
            }
        }

        trackBusActive[(size_t) t].store (active, std::memory_order_relaxed);
    }

    // With the arpeggiators, a track whose arpeggiator is off lets go of its
    // arpeggiated note here.
    if (pattern != nullptr)
    {
        for (int t = 0; t < kNumTracks; ++t)
        {
            const auto i = (size_t) t;

            if (pattern->tracks[i].arpActiveMode != kArpOff)
                continue;

            arpStates[i].reset();
            releaseArpSound (mixer.chains[i], arpSoundingNote[i]);
            arpStepNote[i] = -1;
        }
    }

    drainKeyboardFifo();

    // The render loop: MIDI messages and step events in sample order, a MIDI
    // message first at one position, one of each per pass, with nothing
    // rendered between them. Anything at n or later waits for no one: the
    // loop ends when rendering reaches n.
    auto midiIt = midi.cbegin();
    const auto midiEnd = midi.cend();
    int eventIndex = 0;
    int pos = 0;

    for (;;)
    {
        const int midiPos = midiIt != midiEnd ? juce::jlimit (0, n, (*midiIt).samplePosition) : n;
        const int eventPos = eventIndex < eventCount
                           ? juce::jlimit (0, n, sequencer.events[(size_t) eventIndex].sampleOffset) : n;
        const int next = std::min (midiPos, eventPos);

        if (next > pos)
        {
            renderStretch (left, right, trackLeft, trackRight, perTrack, pos, next - pos);
            pos = next;
        }

        if (pos >= n)
            break;

        if (midiIt != midiEnd && midiPos == pos)
        {
            const auto metadata = *midiIt;

            // Longer messages (system exclusive) are not for the instrument.
            if (metadata.numBytes > 0 && metadata.numBytes <= 3)
                handleMidiInput (metadata.getMessage(), false);

            ++midiIt;
        }

        if (eventIndex < eventCount && eventPos == pos)
            handleSequencerEvent (sequencer.events[(size_t) eventIndex++]);
    }
}

void ZantoAudioProcessor::resetTransportState() noexcept
{
    for (auto& chain : mixer.chains)
        chain.restart();

    // The arpeggiators' held notes and states start afresh here too.

    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto i = (size_t) t;
        arpHeldNotes[i].clear();
        arpStates[i].reset();
        arpSoundingNote[i] = -1;
        arpStepNote[i] = -1;
        liveHeldNotes[i].clear();
        lastStepNote[i] = -1;
        lastPlayedNote[i] = -1;
        stepTranspose[i] = 0;
    }
}

} // namespace zanto
