#include "standalone/ReglagesAudio.h"

namespace zanto
{
ReglagesAudio::ReglagesAudio (juce::AudioDeviceManager& devices, int maxInputs, int maxOutputs, bool midiOutput)
    : selecteur (devices, 0, maxInputs, 0, maxOutputs,
                 true,          // MIDI inputs: the instrument plays from them
                 midiOutput,
                 true,          // channels as stereo pairs
                 false)
{
    setOpaque (true);
    addAndMakeVisible (selecteur);
    setSize (500, 550);
    setLookAndFeel (&lookReglages);
}

ReglagesAudio::~ReglagesAudio()
{
    setLookAndFeel (nullptr);
}

void ReglagesAudio::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void ReglagesAudio::resized()
{
    const juce::ScopedValueSetter<bool> enCours (enMiseEnPlace, true);
    selecteur.setBounds (getLocalBounds());
}

// The selector sets its own height to what its rows need (more rows once a
// device is open): the panel, and so its dialog, follows.
void ReglagesAudio::childBoundsChanged (juce::Component* child)
{
    if (child == &selecteur && ! enMiseEnPlace)
        setSize (getWidth(), selecteur.getHeight());
}
} // namespace zanto
