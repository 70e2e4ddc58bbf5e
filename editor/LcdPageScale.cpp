/*
 * Draws a title and three rows for the track selected in the interface, read from the editor's own
 * copy of the motif, with the row at index ligneEchelle highlighted.
 */
#include "editor/LcdPageParts.h"
#include "editor/LcdTexts.h"
#include "editor/PlaqueEditor.h"

#include "processor/ZantoAudioProcessor.h"

// The SCALE page: the current track's length, step rate and direction.
namespace zanto::ui::plaque
{
void PlaqueEditor::dessinePageEchelle (EcranLcd& e) const
{
    // The shared index is clamped before it subscripts tracks. The title counts from 1, so index 0
    // reads SCALE T1.
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    const auto& piste = motifAffiche->tracks[t];
    titrePage (e, "SCALE T" + juce::String (t + 1));

    const juce::String lignes[3] = { "LENGTH " + juce::String (clampedLength (piste)),
                                     juce::String ("SPEED  ") + nomVitesse (piste.speed),
                                     juce::String ("DIR    ") + nomDirection (piste.direction) };
    lignesChoix (e, lignes, ligneEchelle);
    indicePage (e, 36, 58, "CLICK AND DRAG");
}
} // namespace zanto::ui::plaque
