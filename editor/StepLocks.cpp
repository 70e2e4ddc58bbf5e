/*
 * Finds out whether a knob is locked on the open step, and switches such locks on or off for the
 * chosen steps. The toggles look at the open step alone and give the whole choice the opposite
 * state, so steps that differed before end up alike. On the transpose page the first knob stands
 * for the step's own transposition.
 */
#include "editor/PlaqueEditor.h"

#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui::plaque
{
namespace
{
int pisteCourante (const ZantoAudioProcessor& p) { return juce::jlimit (0, kTracksPerMotif - 1, p.uiTrack.load()); }
int cibleDuPotard (const ZantoAudioProcessor& p, int potard) { return p.uiPage.load() * 8 + potard; }
} // namespace

bool PlaqueEditor::pasAVerrou (int potard) const
{
    if (pasOuvert < 0 || pasOuvert >= kStepsPerPiste || processeur.pageMode.load() >= 0)
        return false;
    auto copie = makeMotif();
    // Asks the sequencer for a fresh copy instead of reading motifAffiche, so the answer does not
    // depend on the last refresh.
    processeur.sequencer.snapshot (*copie);
    const auto& pas = copie->tracks[pisteCourante (processeur)].steps[pasOuvert];
    if (processeur.transpPageOn.load() != 0)
        return potard == 0 && pas.hasTranspose;
    if (processeur.arpPageOn.load() != 0)
        return false;
    // The lock is found by target number, page * 8 + knob, so the same knob on another page is
    // another lock.
    return findStepLock (pas, (uint8_t) cibleDuPotard (processeur, potard)) != nullptr;
}

void PlaqueEditor::verrouillePasChoisis (int potard, float valeur)
{
    if (pasOuvert < 0)
        return;
    const int t = pisteCourante (processeur);
    const int cible = cibleDuPotard (processeur, potard);
    // A lock remembers where its knob stood, so a later turn of the knob
    // moves the locked value with it.
    const int ref = processeur.presentReferencePosition (t, cible);
    // Lock values are normalised: 1.2 is stored as 1.0. No refresh follows in this method;
    // basculeVerrouPas does that after the call.
    const float v = juce::jlimit (0.0f, 1.0f, valeur);
    const auto choix = pasChoisis();
    appliqueEdition (processeur, [=] (Motif& m) { edition::metVerrouChoisis (m, choix, t, cible, v, ref); });
}

void PlaqueEditor::basculeVerrouPas (int potard)
{
    if (pasOuvert < 0)
        return;
    if (processeur.transpPageOn.load() != 0)
    {
        if (potard == 0)
            basculeTranspositionPas();
        return;
    }
    if (processeur.arpPageOn.load() != 0)
        return;

    const int t = pisteCourante (processeur);
    const auto choix = pasChoisis();
    if (pasAVerrou (potard))
    {
        const int cible = cibleDuPotard (processeur, potard);
        appliqueEdition (processeur, [=] (Motif& m) { edition::retireVerrouChoisis (m, choix, t, cible); });
        afficheStatut ("LOCK " + juce::String (potard + 1) + " OFF");
    }
    else
    {
        auto* parametre = processeur.parameters.getParameter (processeur.getKnobParamId (potard));
        // A new lock starts from the knob's present normalised value, or from 0 when no parameter
        // sits behind the knob.
        verrouillePasChoisis (potard, parametre != nullptr ? parametre->getValue() : 0.0f);
        afficheStatut ("LOCK " + juce::String (potard + 1) + " ON");
    }
    rafraichitMotif();
}

void PlaqueEditor::basculeTranspositionPas()
{
    if (pasOuvert < 0)
        return;
    const int t = pisteCourante (processeur);
    const auto choix = pasChoisis();
    if (pasAVerrou (0))
    {
        appliqueEdition (processeur, [=] (Motif& m) { edition::retireTranspositionChoisis (m, choix, t); });
        afficheStatut ("TRN LOCK OFF");
    }
    else
    {
        // The lock starts from the track's own transposition in the displayed pattern, limited to
        // the range metTranspositionPas accepts.
        const int v = juce::jlimit (-36, 36, (int) motifAffiche->tracks[t].transpose);
        appliqueEdition (processeur, [=] (Motif& m) { edition::metTranspositionChoisis (m, choix, t, v); });
        afficheStatut ("TRN LOCK ON");
    }
    rafraichitMotif();
}
} // namespace zanto::ui::plaque
