#include "editor/BoutonBarre.h"

namespace zanto::ui::plaque
{
void BoutonBarre::mouseDown (const juce::MouseEvent& e)
{
    // A right press never reaches the button, so it never clicks it.
    if (e.mods.isRightButtonDown())
    {
        if (surClicDroit)
            surClicDroit();
        return;
    }
    juce::TextButton::mouseDown (e);
}

void BoutonBarre::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        juce::TextButton::mouseDrag (e);
}

void BoutonBarre::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        juce::TextButton::mouseUp (e);
}
} // namespace zanto::ui::plaque
