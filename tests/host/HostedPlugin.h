#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace zanto::test
{

/** The built ZANTO.vst3 as a host sees it, loaded through JUCE's own VST3
    hosting: the bundle's description, then an instance of it.

    Threads: the test's thread, which is the host's message thread (a
    juce::ScopedJuceInitialiser_GUI must be alive). The plug-in runs its own
    message thread for its timer, as it does in any Linux host. */
struct HostedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;

    /** The bundle the build made (ZANTO_VST3_BUNDLE). */
    static juce::File bundle();

    /** Scans the bundle and creates an instance at the given rate and block
        size; on failure instance is null and error says why. */
    static HostedPlugin load (double sampleRate = 48000.0, int blockSize = 256);
};

/** The host parameter a JUCE plug-in publishes for one of its parameter IDs:
    JUCE's VST3 wrapper numbers a parameter by the hash of its ID with the top
    bit cleared. Null when the instance has no such parameter. */
juce::AudioProcessorParameter* findHostParameter (juce::AudioPluginInstance& plugin, const juce::String& paramId);

/** Restores a session the way JUCE's VST3 hosting saves one: the plug-in's
    component state (what its getState wrote: for ZANTO, the processor's
    state chunk) in the host's state block. */
void restoreComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentState);

/** A host transport for the play head: running at a fixed tempo from
    quarter note 0, advanced by the renderer after every block. */
class HostTransport final : public juce::AudioPlayHead
{
public:
    HostTransport (double bpmToUse, double sampleRateToUse) : bpm (bpmToUse), sampleRate (sampleRateToUse) {}

    juce::Optional<PositionInfo> getPosition() const override;
    void advance (int numSamples) noexcept { samplesPlayed += numSamples; }

    bool playing = true;

private:
    double bpm, sampleRate;
    juce::int64 samplesPlayed = 0;
};

/** One MIDI message at an absolute sample position of a render. */
struct TimedMidi
{
    int samplePosition;
    juce::MidiMessage message;
};

/** Every output channel of a render, as the host's process buffer lays them
    out (see channelOfBus). */
struct HostedAudio
{
    std::vector<std::vector<float>> channels;

    int size() const { return channels.empty() ? 0 : (int) channels[0].size(); }
};

/** Renders numSamples in host blocks of blockSize through processBlock,
    handing each MIDI message to the block that contains it at its offset
    there. The instance must be prepared. With a transport, it becomes the
    play head and advances with every block. */
HostedAudio renderHosted (juce::AudioPluginInstance& plugin, int numSamples, int blockSize,
                          const std::vector<TimedMidi>& midi, HostTransport* transport = nullptr);

/** The index in HostedAudio::channels of channel 0 or 1 of output bus bus,
    -1 when the bus is disabled. */
int channelOfBus (juce::AudioPluginInstance& plugin, int bus, int channel);

} // namespace zanto::test
