/*
 * Plays the host for the processor tests: creates the processor, prepares it, feeds it MIDI block
 * by block and collects the audio. Tests install markers or set parameters, call prepare, start a
 * pattern if they need one, and then render. The buffer gets its size in prepare, so rendering
 * must come after it. samplesRendered runs on across render calls, while MIDI positions count from
 * the start of each call.
 */
#include "ProcessorRig.h"

#include "engine/ParamSlots.h"

namespace zanto::test
{

// A negative note marks a note-off in the log, so 0 still counts as a note-on.
std::vector<NoteLogEntry> MarkerMachine::noteOns() const
{
    std::vector<NoteLogEntry> ons;

    for (int i = 0; i < count; ++i)
        if (entries[i].note >= 0)
            ons.push_back (entries[i]);

    return ons;
}

// The limit is exclusive: to include a note-off at position p, pass p + 1.
int MarkerMachine::noteOffCount (int64_t before) const
{
    int offs = 0;

    for (int i = 0; i < count; ++i)
        offs += entries[i].note < 0 && entries[i].position < before ? 1 : 0;

    return offs;
}

//==============================================================================
ProcessorRig::ProcessorRig (juce::AudioProcessor::WrapperType wrapper)
{
    // What the framework's plug-in clients do before they call createPluginFilter.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapper;
    // The base class reads this type while the processor is being constructed, so it must be set
    // before createPluginFilter and is put back afterwards for the next instance.
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    processor.reset (static_cast<ZantoAudioProcessor*> (createPluginFilter()));
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
}

ProcessorRig::~ProcessorRig()
{
    processor.reset();
}

void ProcessorRig::prepare (int blockSizeToUse, bool withTrackBuses)
{
    blockSize = blockSizeToUse;

    // Buses come first: they decide the channel count that the buffer gets below, 14 with the
    // track outputs and 2 without.
    if (withTrackBuses)
        processor->enableAllBuses();

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    buffer.setSize (processor->getTotalNumOutputChannels(), blockSize);
}

void ProcessorRig::setParameter (const juce::String& id, float plainValue)
{
    // Takes the value in the parameter's own range, such as 127 for a decay, and normalises it. An
    // unknown id is ignored without an error.
    if (auto* parameter = processor->parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

float ProcessorRig::rawValue (const juce::String& id) const
{
    const auto* raw = processor->parameters.getRawParameterValue (id);
    return raw != nullptr ? raw->load() : -1.0f;
}

std::array<MarkerMachine*, 6> ProcessorRig::installMarkers()
{
    std::array<MarkerMachine*, 6> markers {};

    for (int t = 0; t < kNumTracks; ++t)
    {
        auto machine = std::make_unique<MarkerMachine>();
        // Taken before the move below. The chain owns the machine, so the pointer is good only
        // while that machine stays installed.
        markers[(size_t) t] = machine.get();

        // Registry index 0 is what the default machine choice asks for, so
        // the timer leaves the marker in place.
        processor->mixer.chains[(size_t) t].setMachine (std::move (machine), 0);
        // Endless decay and release: once started, the track never falls idle.
        setParameter (paramIdDec (t), 127.0f);
        setParameter (paramIdRel (t), 127.0f);
    }

    return markers;
}

void ProcessorRig::play (const Motif& pattern)
{
    // Publishes a copy, so the caller may change or drop its pattern afterwards.
    processor->sequencer.publish (makeMotif (pattern), false, false);
    processor->sequencer.internalPlaying.store (true);
}

void ProcessorRig::processBlock (const juce::MidiBuffer& midi)
{
    // processBlock takes a non-const buffer and may change it, so the caller's events are copied.
    juce::MidiBuffer copy (midi);
    processor->processBlock (buffer, copy);
    samplesRendered += buffer.getNumSamples();
}

std::vector<std::vector<float>> ProcessorRig::render (int numSamples, const juce::MidiBuffer& midi)
{
    std::vector<std::vector<float>> out ((size_t) buffer.getNumChannels());
    const int64_t start = samplesRendered;
    juce::MidiBuffer block;

    // Whole blocks only: 4800 samples in blocks of 256 take 19 passes and return 4864 samples per
    // channel.
    for (int done = 0; done < numSamples; done += blockSize)
    {
        block.clear();

        for (const auto metadata : midi)
        {
            // Turns a position in the call into one in this block: with blocks of 256, an event at
            // 300 lands at 44 in the second block, and one at 256 lands at its sample 0.
            const int64_t at = metadata.samplePosition - (samplesRendered - start);

            if (at >= 0 && at < blockSize)
                block.addEvent (metadata.getMessage(), (int) at);
        }

        processBlock (block);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            out[(size_t) c].insert (out[(size_t) c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize);
    }

    return out;
}

int ProcessorRig::firstChannelOfBus (int busIndex) const
{
    const auto* bus = processor->getBus (false, busIndex);

    // A disabled bus has no channels in the buffer, so it gets -1 like a missing one; check for
    // that before using the result as an index.
    if (bus == nullptr || ! bus->isEnabled())
        return -1;

    return processor->getChannelIndexInProcessBlockBuffer (false, busIndex, 0);
}

std::unique_ptr<Motif> patternWithSteps (int track, std::initializer_list<int> steps)
{
    auto pattern = makeMotif();

    for (int s : steps)
    {
        auto& pas = pattern->tracks[(size_t) track].steps[(size_t) s];
        pas.trig = true;
        // The note names its step: 62 in a marker's log means that step 2 played, unless a
        // transposition is set.
        pas.note = (uint8_t) (60 + s);
    }

    return pattern;
}

} // namespace zanto::test
