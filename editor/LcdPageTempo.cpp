#include "editor/LcdPageParts.h"
#include "editor/PlaqueEditor.h"

#include "processor/ZantoAudioProcessor.h"

// The TEMPO page: the tempo large, with how to change it.
namespace zanto::ui::plaque
{
void PlaqueEditor::dessinePageTempo (EcranLcd& e) const
{
    titrePage (e, "TEMPO");
    const juce::String valeur (tempo(), 1);   // 120 without "seq_bpm"
    texteCentre (e, (131 - 12 * valeur.length()) / 2, 20, valeur, 2, 3);
    texteCentre (e, 58, 41, "BPM", 1);
    indicePage (e, 20, 58, "DRAG OR WHEEL  FN X10");
}
} // namespace zanto::ui::plaque
