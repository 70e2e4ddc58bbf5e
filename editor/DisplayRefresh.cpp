#include "editor/PlaqueEditor.h"

namespace zanto::ui::plaque
{
void PlaqueEditor::timerCallback()
{
    // A tap draws its key pressed for a few ticks; 1000000 means until released.
    if (decompteAppuye > 0 && decompteAppuye < 1000000 && --decompteAppuye == 0)
        nomAppuye.clear();

    if (decompteFlash > 0 && --decompteFlash == 0)
        ligneFlash = -1;

    // The status line shows texteStatut while this is above 0.
    if (decompteStatut > 0)
        --decompteStatut;
}

void PlaqueEditor::flasheControle (const Control* controle, char genre)
{
    const int ligne = indexOf (controle);
    if (ligne < 0 || ligne >= kNumControls)
        return;
    ligneFlash = ligne;
    decompteFlash = 12;
    couleurFlash = genre == 'c' ? 0xfffd4633u : genre == 'v' ? 0xff4fd46au : 0xffffffffu;
    repaint();
}
} // namespace zanto::ui::plaque
