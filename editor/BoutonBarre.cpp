#include "editor/BoutonBarre.h"

namespace zanto::ui::plaque
{
void BoutonBarre::mouseDown (const juce::MouseEvent& e)
{
    pressionDroite = e.mods.isPopupMenu();
    if (pressionDroite)
    {
        if (surClicDroit)
            surClicDroit();
        return;   // a right press never clicks the button
    }
    juce::TextButton::mouseDown (e);
}

void BoutonBarre::mouseUp (const juce::MouseEvent& e)
{
    if (pressionDroite)
    {
        pressionDroite = false;
        return;
    }
    juce::TextButton::mouseUp (e);
}
} // namespace zanto::ui::plaque
