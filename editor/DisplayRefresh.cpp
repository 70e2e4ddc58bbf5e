/*
 * Runs the editor's timer tick: it counts down short-lived states, trades values with the
 * processor, then rebuilds the display model and repaints the rectangle around what changed. The
 * old model is saved first, construitModele refills the current one, and repeintDifferences
 * compares the two. Changed areas are found in plate units and turned into component pixels by
 * zoneAReparer. Audition notes are remembered together with their track, so that the release
 * reaches the channel the note began on.
 */
#include "editor/PlaqueEditor.h"

#include "engine/machines/MachineRegistry.h"
#include "processor/ZantoAudioProcessor.h"

#include <cstring>

namespace zanto::ui::plaque
{
namespace
{
juce::Rectangle<float> rectangleDe (const Control& c)
{
    return { (float) c.x, (float) c.y, (float) c.w, (float) c.h };
}

/** The union the comparison accumulates: the first non-empty rectangle
    starts it, empty ones add nothing. */
struct Union
{
    void ajoute (juce::Rectangle<int> r)
    {
        if (r.isEmpty())
            return;
        zone = zone.isEmpty() ? r : zone.getUnion (r);
    }
    juce::Rectangle<int> zone;
};
} // namespace

// The latch, the mouse hold and Shift count alike. The timer and construitModele both ask here, so
// the processor and the drawn key go by the same rule.
bool PlaqueEditor::fonctionEnCours() const
{
    return fonctionVerrouillee || fonctionTenueSouris || modificateursTempsReel().isShiftDown();
}

// Scales a plate rectangle, shifts it by the plate's origin and adds a 6 pixel margin on each
// side, then rounds outwards to whole pixels. With origin 0 and scale 1.5, a control at x 10 with
// width 20 gives x 9 and width 42. The margin also gives an empty rectangle a size of 12 by 12, so
// callers test for emptiness first where that can happen.
juce::Rectangle<int> PlaqueEditor::zoneAReparer (juce::Rectangle<float> plaque) const
{
    const float x = (float) origineX + plaque.getX() * echelle - 6.0f;
    const float y = (float) origineY + plaque.getY() * echelle - 6.0f;
    const float w = juce::jmax (0.0f, plaque.getWidth() * echelle + 12.0f);
    const float h = juce::jmax (0.0f, plaque.getHeight() * echelle + 12.0f);
    return juce::Rectangle<float> (x, y, w, h).getSmallestIntegerContainer();
}

void PlaqueEditor::metCouleurLed (const juce::String& nom, juce::uint32 couleur)
{
    const int ligne = indexOf (trouveControle (nom));
    if (ligne >= 0)
        modele.couleursLed[ligne] = couleur;
}

// Arms a flash of 12 timer ticks on the control's row; a second call replaces a flash still
// running. The whole component is repainted at once, while the end of the flash is found by the
// model comparison when the countdown reaches 0. A control without a row changes nothing.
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

//==============================================================================
void PlaqueEditor::relacheNoteAudition()
{
    if (noteAuditionnee >= 0)
    {
        // The track recorded at note-on decides the channel; the current track is a fallback for
        // when none was recorded. MIDI channels count from 1, hence piste + 1 below.
        const int piste = juce::jlimit (0, kTracksPerMotif - 1, pisteAuditionnee >= 0 ? pisteAuditionnee
                                                                                     : processeur.uiTrack.load());
        processeur.keyboardState.noteOff (piste + 1, noteAuditionnee, 0.0f);
        processeur.auditionNote[(size_t) piste].store (-1);
    }
    noteAuditionnee = -1;
    pisteAuditionnee = -1;
}

void PlaqueEditor::lanceNoteAudition (int piste, int note)
{
    // The previous audition ends on the channel it began on, even when the
    // current track has changed since: otherwise that note would hang.
    relacheNoteAudition();
    // The clamped track is what gets stored, so the later release computes the same channel as
    // this note-on.
    const int t = juce::jlimit (0, kTracksPerMotif - 1, piste);
    noteAuditionnee = note;
    pisteAuditionnee = t;
    processeur.auditionNote[(size_t) t].store (note);
    processeur.keyboardState.noteOn (t + 1, note, 0.8f);
}

//==============================================================================
void PlaqueEditor::timerCallback()
{
    // 1. Keys go to the plate unless something else holds the focus.
    if (isShowing())
        if (auto* peer = getPeer())
            if (peer->isFocused() && juce::Component::getCurrentlyFocusedComponent() == nullptr
                && juce::Component::getCurrentlyModalComponent() == nullptr)
                grabKeyboardFocus();

    // 2. A tap draws its key pressed for a few ticks; 1000000 means until released.
    if (decompteAppuye > 0 && decompteAppuye < 1000000 && --decompteAppuye == 0)
        nomAppuye.clear();

    // 3, 4. The flash and the status line.
    if (decompteFlash > 0 && --decompteFlash == 0)
        ligneFlash = -1;
    if (decompteStatut > 0)
        --decompteStatut;

    // 5. The pad chosen in SAMPLE mode plays once the choice rests.
    if (decomptePad > 0 && --decomptePad == 0 && modeSample)
        auditionnePad();

    // 6. The sound browser's test note, once the browsing rests.
    if (decompteAudition > 0 && --decompteAudition == 0 && navigateurSons)
    {
        // On the drum machine the test note is 48, the base from which metNoteDansFenetre counts
        // its windows; other machines get 60.
        const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
        const bool batterie = usableMachineIndex (processeur.machineChoice[(size_t) t].load()) == findMachine ("dp_bbox");
        lanceNoteAudition (t, batterie ? 48 : 60);
    }

    // 7, 8. The TRANSP page's note latch.
    processeur.transpPageSeen.store (processeur.transpPageOn.load());
    // The exchange takes the note and leaves -1 behind, so each note is used once. It runs even
    // when the page is off, so a note that arrived then is dropped and does not transpose anything
    // when the page opens later.
    const int noteTransposee = processeur.pendingTransposeNote.exchange (-1);
    if (noteTransposee >= 0 && processeur.transpPageOn.load() != 0)
        transposeDepuisNote (noteTransposee);

    // 9. Learned panel controls.
    appliqueControlesAppris();

    // 10. A refused soft takeover says why.
    if (auto& indice = processeur.midiLearn.pickupHintText; indice.isNotEmpty())
    {
        // indice refers to the processor's own string, so the text is copied out before that
        // string is cleared; the hint is then shown once and not again on the next tick.
        const auto texte = indice;
        indice = {};
        afficheStatut (texte);
    }

    // 11, 12. A learned FUNCTION press lasts 350 ms; then FUNCTION for the processor.
    if (const int stamp = processeur.learnedFunctionTime.load(); stamp != 0)
        if ((juce::int32) (maintenant() - (juce::uint32) stamp) > 350)   // wraps with the counter
        {
            // A stamp of 0 means no learned press is pending. Without this reset the test would
            // hold on later ticks too and keep clearing a latch set by other means.
            processeur.learnedFunctionTime.store (0);
            fonctionVerrouillee = false;
        }
    // Published after the expiry above, so a press that has just timed out is already gone from
    // the processor's view in this tick.
    processeur.functionHeld.store (fonctionEnCours() ? 1 : 0);

    // 13. The pattern the panel shows.
    processeur.sequencer.snapshot (*motifAffiche);

    // 14. A track whose trigger count moved flashes its LED for 3 ticks.
    for (int i = 0; i < kTracksPerMotif; ++i)
    {
        // The first pass only records the counters, so notes played before the timer first ran do
        // not flash. After that a difference in either direction counts, and a new trigger during
        // a flash sets it back to 3.
        const int c = processeur.mixer.chains[(size_t) i].noteCounter.load();
        if (! compteursLus)
            compteursPistes[i] = c;
        else if (c != compteursPistes[i])
        {
            compteursPistes[i] = c;
            flashPistes[i] = 3;
        }
        else if (flashPistes[i] > 0)
            --flashPistes[i];
    }
    compteursLus = true;

    // 15, 16. The bar, then only what changed on the plate.
    metAJourBarre();
    // The copy has to come before the rebuild: afterwards both models would hold the new state,
    // the comparison would find nothing, and the change would not be repainted.
    copieModele (modelePrecedent, modele);
    construitModele();
    const auto zone = repeintDifferences (modelePrecedent, modele);
    if (zone.getWidth() > 0 && zone.getHeight() > 0)
        repaint (zone);
}

//==============================================================================
void PlaqueEditor::construitModele()
{
    // LEDs and knob values start from dark and from nothing, so a row that is not set during this
    // rebuild does not keep the last tick's value.
    std::fill (std::begin (modele.couleursLed), std::end (modele.couleursLed), 0u);
    remplitValeurs (modele, -1.0f);

    metAJourLeds();
    metAJourLedsPas();

    for (int ligne = 0; ligne < kNumControls; ++ligne)
        if (controlTable()[ligne].kind == kindKnob)
            modele.valeursPotards[ligne] = valeurSaine (valeurDuControle (&controlTable()[ligne]));

    dessineEcran (ecranTravail);
    copieEcran (modele, ecranTravail);

    const int pages = nombrePages();
    // The page is limited to the present page count here, while pageVue itself stays as it is.
    const int page = juce::jlimit (0, pages - 1, pageVue);
    modele.nomAppuye = nomAppuye;
    modele.ligneFlash = decompteFlash > 0 ? ligneFlash : -1;
    modele.couleurFlash = couleurFlash;
    modele.ligneSurvol = indexOf (controleSurvole);
    // Open step 37 lies on page 37 / 16 = 2 as key 37 % 16 = 5; while another page is shown the
    // model holds -1 and no key is marked.
    modele.pasOuvertVisible = pasOuvert >= 0 && pasOuvert / 16 == page ? pasOuvert % 16 : -1;
    modele.rechargeAppuye = rechargeAppuye;
    modele.rechargeSurvole = rechargeSurvole;
    modele.fonctionActive = fonctionEnCours();
    modele.fillActif = processeur.sequencer.fillActive.load();
    // Reads fonctionActive from the model, so it must stay below the line that sets it.
    modele.effacementActif = modeEffacement || modele.fonctionActive;
    modele.themeSombre = themeSombre;

    std::fill (std::begin (modele.motsPas), std::end (modele.motsPas), kMotPasSansBadge);
    if (processeur.arpPageOn.load() == 0 && ! badgesPasCaches())
    {
        const auto& piste = motifAffiche->tracks[juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load())];
        for (int i = 0; i < 16; ++i)
        {
            const int s = 16 * page + i;
            // Keys past the track's end keep the plain word filled in above. With length 20 on
            // page 1, keys 0 to 3 show steps 16 to 19 and the loop stops at key 4.
            if (s >= piste.length || s >= kStepsPerPiste)
                break;
            const auto& pas = piste.steps[s];
            modele.motsPas[i] = motDuPas (pas.mute, pas.accent, pas.ratchet, pas.condition);
        }
    }
}

// Returns one bounding rectangle around the changed parts, so unchanged controls lying between two
// changes are repainted too. Equal models give an empty rectangle, which the timer does not
// repaint. A theme change returns the whole component at once.
juce::Rectangle<int> PlaqueEditor::repeintDifferences (const ModeleAffichage& ancien, const ModeleAffichage& nouveau) const
{
    if (ancien.themeSombre != nouveau.themeSombre)
        return getLocalBounds();

    Union u;
    // The range test lets callers pass the model's -1 for no row directly.
    auto ligne = [this, &u] (int i) {
        if (i >= 0 && i < kNumControls)
            u.ajoute (zoneAReparer (rectangleDe (controlTable()[i])));
    };
    auto nommee = [&ligne] (const juce::String& nom) {
        if (nom.isNotEmpty())
            ligne (indexOf (trouveControle (nom)));
    };
    // Keys count from 0 in the model but from 1 in the control names: key 0 is "step1", key 15 is
    // "step16".
    auto touche = [&nommee] (int i) { nommee ("step" + juce::String (i + 1)); };

    for (int i = 0; i < kNumControls; ++i)
        if (ancien.couleursLed[i] != nouveau.couleursLed[i] || ancien.valeursPotards[i] != nouveau.valeursPotards[i])
            ligne (i);

    if (std::memcmp (ancien.ecran.pixels, nouveau.ecran.pixels, sizeof (ancien.ecran.pixels)) != 0)
        nommee ("display");

    // Both rows are added, the old one to lose its highlight and the new one to gain it; the
    // flash, the pressed key and the open step follow the same pattern.
    if (ancien.ligneSurvol != nouveau.ligneSurvol)
    {
        ligne (ancien.ligneSurvol);
        ligne (nouveau.ligneSurvol);
    }
    // The colour is compared as well, because a new flash on the same row can differ in colour
    // alone.
    if (ancien.ligneFlash != nouveau.ligneFlash || ancien.couleurFlash != nouveau.couleurFlash)
    {
        ligne (ancien.ligneFlash);
        ligne (nouveau.ligneFlash);
    }
    if (ancien.nomAppuye != nouveau.nomAppuye)
    {
        nommee (ancien.nomAppuye);
        nommee (nouveau.nomAppuye);
    }
    if (ancien.pasOuvertVisible != nouveau.pasOuvertVisible)
    {
        if (ancien.pasOuvertVisible >= 0)
            touche (ancien.pasOuvertVisible);
        if (nouveau.pasOuvertVisible >= 0)
            touche (nouveau.pasOuvertVisible);
    }
    for (int i = 0; i < 16; ++i)
        if (ancien.motsPas[i] != nouveau.motsPas[i])
            touche (i);

    if (ancien.fonctionActive != nouveau.fonctionActive)
        nommee ("function");
    if (ancien.fillActif != nouveau.fillActif)
        nommee ("fill");

    // This area is given as a rectangle, not as a table row. It is tested before zoneAReparer,
    // whose margin would turn an empty zone into a small real one and stretch the union towards
    // it.
    if (ancien.effacementActif != nouveau.effacementActif)
        if (const auto r = zoneEtiquetteAleatoire(); ! r.isEmpty())
            u.ajoute (zoneAReparer (r));
    if (ancien.rechargeAppuye != nouveau.rechargeAppuye || ancien.rechargeSurvole != nouveau.rechargeSurvole)
        if (! zoneRecharge.isEmpty())
            u.ajoute (zoneAReparer (zoneRecharge));

    return u.zone;
}
} // namespace zanto::ui::plaque
