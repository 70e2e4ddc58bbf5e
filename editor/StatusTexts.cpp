#include "editor/PlaqueEditor.h"

#include "engine/ParamSlots.h"
#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui::plaque
{
void PlaqueEditor::afficheStatut (const juce::String& texte)
{
    texteStatut = texte;
    decompteStatut = 45;   // ticks of 1/30 s: 1.5 s
    repaint();
}

void PlaqueEditor::annuleRetablit (bool redo)
{
    auto& historique = processeur.undoHistory;

    // An edit the processor has not recorded yet (it waits for the edits to
    // rest) can still be undone: undo records it first.
    const bool possible = redo ? ! historique.redoStack.empty()
                               : (! historique.undoStack.empty() || historique.undoPending);
    if (! possible)
    {
        afficheStatut (redo ? "NO REDO" : "NO UNDO");
        return;
    }

    if (redo)
        processeur.redo();
    else
        processeur.undo();

    // The step may belong to another pattern than the one on the panel: say which.
    juce::String texte (redo ? "REDO" : "UNDO");
    const int restaure = historique.lastRestoredPattern;
    if (restaure >= 0 && restaure != processeur.currentPattern.load())
        texte << " " << patternName (restaure);
    afficheStatut (texte);
    metAJourBarre();
    repaint();
}
} // namespace zanto::ui::plaque
