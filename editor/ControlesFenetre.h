#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brevane
{
/** The standalone window's three controls at the right end of the top bar:
    OPTIONS, minimise and close. The window has no title bar, so these are
    its only buttons; each click calls its hook slot (0, 1, 2) of the
    process-wide registry, which the standalone window fills. In the
    plug-in the slots stay empty and the component is never shown.

    Zones by x in component pixels: x < 64 OPTIONS, 64 <= x < 92 minimise,
    x >= 92 close; drawn for a width of at least 120. Message thread only. */
class ControlesFenetre : public juce::Component
{
public:
    ControlesFenetre() = default;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The zone under x: 0 OPTIONS, 1 minimise, 2 close. */
    static int zoneEn (float x) noexcept;

    int zoneSurvolee = -1;                    // -1 none
    juce::Colour couleurTexte { 0xff8d979f }; // frame, text and glyphs at rest
    juce::Colour couleurFermer { 0xfffd4633 };// the close cross under the mouse

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlesFenetre)
};
} // namespace brevane
