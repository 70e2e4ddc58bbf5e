#pragma once

#include "editor/Looks.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace zanto
{
/** The audio and MIDI settings panel of the standalone program: the
    framework's device selector (output device, rate, buffer, MIDI inputs)
    drawn in the instrument's settings look. The look is a member of its
    own, constructed before the children and set on the panel last; the
    panel gives it back first thing in its destructor, before the children
    and the look go. Message thread only. */
class ReglagesAudio : public juce::Component
{
public:
    ReglagesAudio (juce::AudioDeviceManager& devices, int maxInputs, int maxOutputs, bool midiOutput);
    ~ReglagesAudio() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    ui::LookReglages lookReglages;
    juce::AudioDeviceSelectorComponent selecteur;

private:
    bool enMiseEnPlace = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReglagesAudio)
};
} // namespace zanto
