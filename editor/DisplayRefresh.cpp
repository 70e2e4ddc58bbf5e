#include "editor/PlaqueEditor.h"

namespace zanto::ui::plaque
{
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
