/*
 * Carries out the editor's commands: tempo, transport, step pages, the choice of machine and the
 * theme. Tempo goes through the host-visible seq_bpm parameter and transport through the
 * processor's calls, while the page and the theme are fields of the editor itself. basculeLecture
 * picks between demarre and arrete from the sequencer's playing flag, and arrete ends lock
 * recording together with playback. The commands report through afficheStatut, so where two could
 * write a text, the order of calls decides which one stays.
 */
#include "editor/PlaqueEditor.h"

#include "engine/machines/MachineRegistry.h"
#include "processor/ZantoAudioProcessor.h"

#include <cmath>

namespace zanto::ui::plaque
{
float PlaqueEditor::tempoDe (const juce::RangedAudioParameter* parametre)
{
    return parametre != nullptr ? parametre->convertFrom0to1 (parametre->getValue()) : 120.0f;
}

float PlaqueEditor::regleTempo (juce::RangedAudioParameter* parametre, float bpm)
{
    // The limited value is returned even when there is no parameter to set, so a request for 350
    // reports BPM 300 either way.
    const float limite = juce::jlimit (20.0f, 300.0f, bpm);
    if (parametre != nullptr)
        parametre->setValueNotifyingHost (parametre->convertTo0to1 (limite));
    return limite;
}

float PlaqueEditor::tempo() const { return tempoDe (processeur.parameters.getParameter ("seq_bpm")); }

void PlaqueEditor::changeTempo (float bpm)
{
    const float limite = regleTempo (processeur.parameters.getParameter ("seq_bpm"), bpm);
    afficheStatut ("BPM " + juce::String (juce::roundToInt (limite)));
}

void PlaqueEditor::demarre()
{
    processeur.setPlaying (true);
    if (processeur.sequencer.recordFlag.load())
    {
        processeur.setLockRecording (true);
        afficheStatut ("LIVE REC");
    }
}

void PlaqueEditor::arrete()
{
    processeur.setPlaying (false);
    processeur.setLockRecording (false);
}

void PlaqueEditor::basculeLecture()
{
    if (processeur.sequencer.playing.load())
    {
        arrete();
        afficheStatut ("STOP");
    }
    else
    {
        // Read before demarre, which prints LIVE REC itself when recording is armed; PLAY would
        // overwrite that text.
        const bool enregistrement = processeur.sequencer.recordFlag.load();
        demarre();
        if (! enregistrement)
            afficheStatut ("PLAY");
    }
    repaint();
}

int PlaqueEditor::nombrePages() const
{
    const int piste = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    const int longueur = motifAffiche->tracks[piste].length;
    if (longueur <= 0)
        return 1;
    // Rounds up to pages of 16 steps: 16 steps give 31 / 16 = 1 page, 17 give 32 / 16 = 2.
    return (juce::jmin (longueur, kStepsPerPiste) + 15) / 16;
}

bool PlaqueEditor::choisitPageVue (int page)
{
    const int pages = nombrePages();
    // A page out of range leaves the view and the status untouched. Pages count from 0 here and
    // from 1 in the status.
    if (page < 0 || page >= pages)
        return false;
    pageVue = page;
    afficheStatut ("PAGE " + juce::String (page + 1) + "/" + juce::String (pages));
    return true;
}

int PlaqueEditor::machineSuivante (int start, int direction)
{
    // Stored choices run 0..31; indexes 27..31 name no entry and are skipped.
    const int pas = direction < 0 ? -1 : 1;
    int i = start;
    for (int essai = 0; essai < kNumMachineChoices; ++essai)
    {
        // In C++ the remainder keeps the sign, so the size is added before the second one: going
        // down from 0 with 32 choices, -1 becomes 31.
        i = ((i + pas) % kNumMachineChoices + kNumMachineChoices) % kNumMachineChoices;
        if (! isMachineIndexInvalid (i) && machineInfo (i).create != nullptr && machineInfo (i).legacyNumber == 0)
            return i;
    }
    return start;
}

juce::PopupMenu PlaqueEditor::menuMachines (int piste) const
{
    const int t = juce::jlimit (0, kTracksPerMotif - 1, piste);
    const int present = usableMachineIndex (processeur.machineChoice[(size_t) t].load());

    juce::PopupMenu menu;
    for (const int famille : { kFamilyDr, kFamilySw, kFamilyDp, kFamilyFm, kFamilyFx, kFamilyGnd, kFamilySid, kFamilyVo })
    {
        // The header waits for the first machine offered, so a family with none leaves no empty
        // heading.
        bool entete = false;
        for (int i = 0; i < machineCount(); ++i)
        {
            const auto& info = machineInfo (i);
            if (info.family != famille || info.create == nullptr || info.legacyNumber != 0)
                continue;
            if (! entete)
            {
                menu.addSectionHeader (familyName (famille));
                entete = true;
            }
            menu.addItem (kIdMenuMachine + i, info.displayName, true, i == present);
        }
    }
    return menu;
}

void PlaqueEditor::appliqueTheme (bool sombre)
{
    themeSombre = sombre;
    zoneRecharge = { 1194.0f, 24.0f, 70.0f, 42.0f };
    boutonTheme.setButtonText (sombre ? "LIGHT" : "DARK");   // the theme it switches to
    projet.appliqueCouleurs (sombre);

    // The next paint rebuilds the background from the other picture.
    fond = {};
    repaint();
}

void PlaqueEditor::basculeTheme() { appliqueTheme (! themeSombre); }

void PlaqueEditor::appliqueLookReglages (juce::Component& composant)
{
    // The component does not own the look: it must be destroyed or given another look before this
    // one goes away.
    composant.setLookAndFeel (&lookReglages.get());
}
} // namespace zanto::ui::plaque
