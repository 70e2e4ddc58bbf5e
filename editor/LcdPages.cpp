#include "editor/PlaqueEditor.h"

// The LCD pages. Until the main page and the others are here the display
// shows only the status line.
namespace zanto::ui::plaque
{
void PlaqueEditor::dessineEcran (EcranLcd& ecran)
{
    ecran.reinitialise();
    ecran.enregistreTraces = true;
    if (decompteStatut > 0)
        texteAligne (ecran, 64 - 2 * texteStatut.length(), 29, texteStatut, 2, 0, kLargeurLcd, 1);
}

juce::Rectangle<float> PlaqueEditor::zoneEtiquetteAleatoire() const { return {}; }
bool PlaqueEditor::badgesPasCaches() const { return false; }
} // namespace zanto::ui::plaque
