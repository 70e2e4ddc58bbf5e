/*
 * Loads the built VST3 bundle into the test process and drives it block by block, so tests can
 * inspect the result as plain sample vectors. A caller loads an instance, sets its bus layout and
 * prepares it, then renders. During a render the plug-in can read its position from the transport,
 * which moves on only after the block is processed. State and parameters go through the same
 * hosted instance.
 */
#include "HostedPlugin.h"

#include <algorithm>
#include <cmath>

namespace zanto::test
{

juce::File HostedPlugin::bundle()
{
    return juce::File (ZANTO_VST3_BUNDLE);
}

HostedPlugin HostedPlugin::load (double sampleRate, int blockSize)
{
    HostedPlugin hosted;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;

    format.findAllTypesForFile (types, bundle().getFullPathName());

    if (types.isEmpty())
    {
        hosted.error = "no plug-in found in " + bundle().getFullPathName();
        return hosted;
    }

    // Only the first type found is used; a failed creation leaves its reason in error.
    hosted.description = *types[0];
    hosted.instance = format.createInstanceFromDescription (hosted.description, sampleRate, blockSize, hosted.error);
    return hosted;
}

juce::AudioProcessorParameter* findHostParameter (juce::AudioPluginInstance& plugin, const juce::String& paramId)
{
    // The cast comes before the mask, so a negative hash stays well defined: -1 becomes
    // 0xffffffff, then 2147483647, compared as decimal text.
    const auto vstId = (juce::uint32) paramId.hashCode() & 0x7fffffffu;
    const auto hostId = juce::String (vstId);

    for (auto* parameter : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == hostId)
                return parameter;

    return nullptr;
}

void restoreComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentState)
{
    juce::XmlElement session ("VST3PluginState");
    session.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock block;
    // Wraps the XML in JUCE's binary header, without which the hosting side could not read the
    // block back as XML.
    juce::AudioProcessor::copyXmlToBinary (session, block);
    plugin.setStateInformation (block.getData(), (int) block.getSize());
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostTransport::getPosition() const
{
    PositionInfo info;
    const double seconds = (double) samplesPlayed / sampleRate;

    info.setIsPlaying (playing);
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setTimeInSamples (samplesPlayed);
    info.setTimeInSeconds (seconds);
    info.setPpqPosition (seconds * bpm / 60.0);
    // At 120 BPM, 5 seconds is quarter note 10, so the bar began at 8.
    info.setPpqPositionOfLastBarStart (std::floor (seconds * bpm / 60.0 / 4.0) * 4.0);
    return info;
}

HostedAudio renderHosted (juce::AudioPluginInstance& plugin, int numSamples, int blockSize,
                          const std::vector<TimedMidi>& midi, HostTransport* transport)
{
    const int numChannels = plugin.getTotalNumOutputChannels();
    HostedAudio out;
    out.channels.assign ((size_t) numChannels, std::vector<float> ((size_t) numSamples, 0.0f));

    plugin.setPlayHead (transport);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer block;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int n = std::min (blockSize, numSamples - start);
        // The last block may be shorter: 1000 samples in blocks of 256 end with 232. The existing
        // allocation is kept.
        buffer.setSize (numChannels, n, false, false, true);
        buffer.clear();
        block.clear();

        // The range is half open, so an event at 256 opens the second block at offset 0 and is
        // never sent twice.
        for (const auto& event : midi)
            if (event.samplePosition >= start && event.samplePosition < start + n)
                block.addEvent (event.message, event.samplePosition - start);

        plugin.processBlock (buffer, block);

        for (int c = 0; c < numChannels; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n,
                       out.channels[(size_t) c].begin() + start);

        if (transport != nullptr)
            transport->advance (n);
    }

    // The transport belongs to the caller, so the plug-in must not keep its pointer after the
    // render.
    plugin.setPlayHead (nullptr);
    return out;
}

int channelOfBus (juce::AudioPluginInstance& plugin, int bus, int channel)
{
    auto* b = plugin.getBus (false, bus);

    if (b == nullptr || ! b->isEnabled() || channel >= b->getNumberOfChannels())
        return -1;

    // Disabled buses take no channels: with a stereo main output and only bus 2 on, its channel 0
    // is index 2.
    return plugin.getChannelIndexInProcessBlockBuffer (false, bus, channel);
}

} // namespace zanto::test
