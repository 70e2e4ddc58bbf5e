#pragma once

#include "processor/ZantoAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace zanto::test
{

struct NoteLogEntry
{
    int64_t position = 0;   // samples the machine had rendered when it happened
    int note = -1;          // the note started, -1 for a note-off
};

/** A machine for processor tests: it adds a 1 kHz square wave (at 48 kHz)
    and logs its note-ons and note-offs with the number of samples it has
    rendered so far. Once a note with an endless decay and release has
    started, the track renders it every sample, so that count is the sample
    position in the processor's output. Never allocates. */
class MarkerMachine final : public Machine
{
public:
    static constexpr int kCapacity = 512;

    void prepare (double, int) override {}
    void reset() override {}
    void setParam (int, float) override {}
    void setNote (int midiNote) override { nextNote = midiNote; }
    void noteOn (float, float) override { log (nextNote); gate = true; }
    void noteOff() override { log (-1); gate = false; }
    void setFrequency (float) override {}
    bool isActive() const override { return gate; }

    void render (float* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] += (rendered + i) % 48 < 24 ? level : -level;

        rendered += n;
    }

    /** The note-ons in order, as (position, note). */
    std::vector<NoteLogEntry> noteOns() const;

    /** The note-offs logged before the given position. */
    int noteOffCount (int64_t before = INT64_MAX) const;

    NoteLogEntry entries[kCapacity];
    int count = 0;
    int64_t rendered = 0;
    float level = 0.25f;

private:
    void log (int note)
    {
        if (count < kCapacity)
            entries[count++] = { rendered, note };
    }

    int nextNote = 60;
    bool gate = false;
};

/** One processor driven the way a host drives it, without a host: built on
    the heap (it is large), prepared, and fed blocks of audio and MIDI.

    Nothing here runs the message loop, so the processor's timer fires only
    when a test calls its steps (or runs the loop itself). */
struct ProcessorRig
{
    explicit ProcessorRig (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined);
    ~ProcessorRig();

    /** Enables the six per-track buses when asked, then prepares the
        processor at 48 kHz with this block size. */
    void prepare (int blockSizeToUse = 256, bool withTrackBuses = false);

    /** Sets a host parameter to a plain (unnormalised) value, as the host does. */
    void setParameter (const juce::String& id, float plainValue);
    float rawValue (const juce::String& id) const;

    /** Puts a marker machine on every track (before prepare), with an
        endless decay and release, and returns the six machines. */
    std::array<MarkerMachine*, 6> installMarkers();

    /** Publishes a copy of the pattern and starts the internal transport. */
    void play (const Motif& pattern);

    /** Renders one block with the given MIDI (positions within the block). */
    void processBlock (const juce::MidiBuffer& midi = {});

    /** Renders blocks until at least numSamples have been rendered, with the
        MIDI events given in absolute sample positions; returns the output
        channel by channel, concatenated. */
    std::vector<std::vector<float>> render (int numSamples, const juce::MidiBuffer& midi = {});

    /** The first channel of output bus busIndex in the block buffer, -1 when
        it has none. */
    int firstChannelOfBus (int busIndex) const;

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<ZantoAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    int blockSize = 256;
    double sampleRate = 48000.0;
    int64_t samplesRendered = 0;
};

/** A pattern on the heap with track `track` triggering the given steps at
    note 60 + step index. */
std::unique_ptr<Motif> patternWithSteps (int track, std::initializer_list<int> steps);

/** 6000 samples: one sixteenth step at 120 BPM and 48 kHz. */
constexpr int kSamplesPerStep = 6000;

} // namespace zanto::test
