#include "editor/PlaqueEditor.h"

#include "engine/Banque.h"
#include "processor/ZantoAudioProcessor.h"

/*  SAMPLE mode of a ZO-RUZUR track: the step keys, the direction keys and
    the LCD choose a pad of the track's bank, or the bank itself. Pad p is
    played by note 48 + p; with a step open the choice is written into the
    chosen steps. Every audition ends on the track that started it. */
namespace zanto::ui::plaque
{
namespace
{
constexpr int kNotePad0 = 48;
constexpr int kPadsParFenetre = 24;

int nombreSamples (const std::shared_ptr<Banque>& banque) { return banque != nullptr ? (int) banque->samples.size() : 0; }
} // namespace

void PlaqueEditor::entreModeSample()
{
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    if (! estPisteDrums (t))
    {
        afficheStatut ("NOT ZO-RUZUR");
        return;
    }

    // Sample folders added since the last scan appear.
    processeur.reloadBanks();
    songExtra = vueSong = false;
    modeSample = true;

    const int n = nombreSamples (processeur.getTrackBank (t));
    if (pasOuvert >= 0 && pasOuvert < kStepsPerPiste)
    {
        rafraichitMotif();
        const int note = motifAffiche->tracks[t].steps[pasOuvert].note;
        padSelectionne = ((note - kNotePad0) % kPadsParFenetre + kPadsParFenetre) % kPadsParFenetre;
    }
    padSelectionne = juce::jlimit (0, juce::jmax (n - 1, 0), padSelectionne);
    repaint();
}

void PlaqueEditor::changePad (int delta)
{
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    const int n = nombreSamples (processeur.getTrackBank (t));
    if (n <= 0)
        return;
    padSelectionne = ((padSelectionne + delta) % n + n) % n;
    if (pasOuvert >= 0)
    {
        const auto choix = pasChoisis();
        const int pad = padSelectionne;
        appliqueEdition (processeur, [&] (Motif& m) { edition::metNoteDansFenetre (m, choix, t, pad); });
        rafraichitMotif();
    }
    auditionnePad();
    repaint();
}

void PlaqueEditor::changeBanquePad (int delta)
{
    const int c = (int) processeur.bankList.size();
    if (c <= 0)
        return;
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    const int d = processeur.findBank (processeur.trackBankNames[(size_t) t]);
    // A bank name no bank carries goes to the first bank, the built-in "ROM".
    const int e = d < 0 ? 0 : ((d + delta) % c + c) % c;
    const auto banque = processeur.getBank (e);
    if (banque == nullptr)
        return;
    processeur.setTrackBankName (t, juce::String (banque->name));
    padSelectionne = juce::jlimit (0, juce::jmax (nombreSamples (banque) - 1, 0), padSelectionne);
    decomptePad = 4;   // the pad plays once the choice rests
    repaint();
}

void PlaqueEditor::auditionnePad()
{
    if (pasOuvert >= 0)
        return auditionnePasOuvert();
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    lanceNoteAudition (t, kNotePad0 + padSelectionne);
}
} // namespace zanto::ui::plaque
