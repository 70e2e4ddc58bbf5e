#include "editor/PlaqueEditor.h"

namespace zanto::ui::plaque
{
void PlaqueEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101012));

    const auto hauteurBarre = juce::roundToInt (echelleBarre * (float) kHauteurBarre);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff26282d), 0.0f, 0.0f,
                                             juce::Colour (0xff121316), 0.0f, (float) hauteurBarre, false));
    g.fillRect (0, 0, getWidth(), hauteurBarre);
    g.setColour (juce::Colour (0xff8a7a52));
    g.fillRect (0, hauteurBarre - 1, getWidth(), 1);

    const auto& image = themeSombre ? panneauNoir : panneauGris;
    if (image.isValid())
        g.drawImage (image, juce::Rectangle<int> (origineX, origineY, largeurPlaque, hauteurPlaque).toFloat());
}
} // namespace zanto::ui::plaque
