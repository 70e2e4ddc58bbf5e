#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brevane
{
/** The standalone window's three controls at the right end of the top bar:
    OPTIONS, minimise and close, each calling its hook slot. */
class ControlesFenetre : public juce::Component
{
public:
    ControlesFenetre() = default;

    juce::Colour couleurTexte { 0xff8d979f };
    juce::Colour couleurAccent { 0xfffd4633 };
    int zoneSurvolee = -1;   // -1 none

    void paint (juce::Graphics& g) override;
};
} // namespace brevane
