#pragma once

#include "engine/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace zanto::test
{

/** The smallest processor that owns the real host parameter tree, holding the
    machine choices before the tree as the instrument's processor does, so
    that the value-text functions never outlive what they read. */
class LayoutHost final : public juce::AudioProcessor
{
public:
    LayoutHost() : juce::AudioProcessor (BusesProperties()) {}

    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return "LayoutHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    std::array<std::atomic<int>, 6> machineChoice { { 0, 0, 0, 0, 0, 0 } };
    juce::AudioProcessorValueTreeState tree { *this, nullptr, "ZANTO", createParameterLayout (machineChoice) };
};

} // namespace zanto::test
