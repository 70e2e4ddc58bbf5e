/*
 * Sounds the note stored in a step of the current track, whether or not that step has a trig, and
 * releases it on request.
 */
#include "editor/PlaqueEditor.h"

#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui::plaque
{
void PlaqueEditor::auditionnePasOuvert()
{
    if (pasOuvert >= 0)
        auditionnePas (pasOuvert);
}

void PlaqueEditor::auditionnePas (int pas)
{
    if (pas < 0 || pas >= kStepsPerPiste)
        return;
    // Clamped because t indexes the snapshot's tracks directly.
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    auto copie = makeMotif();
    processeur.sequencer.snapshot (*copie);
    lanceNoteAudition (t, copie->tracks[t].steps[pas].note);
}

void PlaqueEditor::arreteAudition() { relacheNoteAudition(); }
} // namespace zanto::ui::plaque
