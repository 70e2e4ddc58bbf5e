#include "editor/PlaqueEditor.h"

namespace zanto::ui::plaque
{
void PlaqueEditor::afficheStatut (const juce::String& texte)
{
    texteStatut = texte;
    decompteStatut = 45;   // ticks of 1/30 s: 1.5 s
    repaint();
}
} // namespace zanto::ui::plaque
