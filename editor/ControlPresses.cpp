// The press dispatcher: what every key and switch of the front plate does in
// the present mode, the step keys' short and long presses, presses and
// releases by command name (shortcuts, learned controllers), and the replay
// of MIDI-learned controls. Message thread only.
#include "editor/PlaqueEditor.h"

#include "editor/LcdTexts.h"

#include "engine/ParamSlots.h"
#include "engine/machines/MachineRegistry.h"
#include "processor/ZantoAudioProcessor.h"

#include <cstring>

namespace zanto::ui::plaque
{
namespace
{
// Values of modeEditionPas, where 0 means no step edition. The number is also handed to
// edition::basculeDrapeauPas as the flag to toggle; relachePas reads 2 as the accent, which has no
// constant here.
constexpr int kEditionMute = 1, kEditionSlide = 3, kEditionSwing = 4;
constexpr int kTicksAppui = 4;            // a tapped key is drawn pressed this many ticks
constexpr int kAppuiTenu = 1000000;       // ... or until released
constexpr int kDelaiBarreMs = 170;        // a bar command run by name is drawn held this long
// Both bounds still count as a tap: 251 ms is about 239 BPM and 2999 ms just over 20 BPM.
constexpr juce::uint32 kTapMinMs = 251, kTapMaxMs = 2999;   // taps further apart restart the estimate

juce::String lettreBanque (int banque) { return juce::String::charToString ((juce::juce_wchar) ('A' + banque)); }

/** The number at the end of a name made of a prefix and 1..n ("track3", "mute6"), else 0. */
int numeroApres (const juce::String& nom, const char* prefixe, int n)
{
    // "track3" after the prefix "track" leaves "3" and gives 3. "muteMode" after "mute" leaves
    // "Mode", fails the digit test and gives 0. Since valid numbers start at 1, callers can use 0
    // as "not this family of names".
    if (! nom.startsWith (prefixe))
        return 0;
    const auto reste = nom.substring ((int) std::strlen (prefixe));
    if (reste.isEmpty() || ! reste.containsOnly ("0123456789"))
        return 0;
    const int v = reste.getIntValue();
    return v >= 1 && v <= n ? v : 0;
}

bool estDirection (const juce::String& n) { return n == "up" || n == "down" || n == "left" || n == "right"; }
} // namespace

//==============================================================================
void PlaqueEditor::actionneControle (const Control& controle)
{
    const juce::String nom (controle.name);
    processeur.markEdited (-1.0);
    // Starts the short pressed look of the key. Step keys do not come through here: appuiePas
    // gives them kAppuiTenu and relachePas ends it.
    nomAppuye = nom;
    decompteAppuye = kTicksAppui;

    // Clamped because it indexes the track arrays of the pattern further down.
    const int piste = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    // Read once for the whole dispatch. Branches drop the latch and still test this copy
    // afterwards, so a new branch must use it rather than call fonctionEnCours() again.
    const bool fonction = fonctionEnCours();
    // Makes a latched FUNCTION modify a single press. Branches that honour FUNCTION call it,
    // including when the press changes nothing else.
    auto consommeLatch = [this] { fonctionVerrouillee = false; };
    auto fermeArpTransp = [this] {
        processeur.arpPageOn.store (0);
        processeur.transpPageOn.store (0);
    };
    // Snapshots taken before the branches open or close the pages, so later tests describe the
    // state the key was pressed in.
    const bool pageArp = processeur.arpPageOn.load() != 0;
    const bool pageTransp = processeur.transpPageOn.load() != 0;
    const bool haut = nom == "up", bas = nom == "down", gauche = nom == "left", droite = nom == "right";
    const bool entree = nom == "enter";

    // A page key leaves ASSIGN / OUTPUT and the ARP and TRANSP pages first.
    if (nom.startsWith ("page"))
    {
        // pageMode is -1 when neither is open, 0 or 1 for the two ASSIGN pages and 2 for OUTPUT.
        if (processeur.pageMode.load() >= 0)
            processeur.pageMode.store (-1);
        if (pageArp || pageTransp)
        {
            fermeArpTransp();
            // The chosen arp step has a meaning only on the ARP page, so it is dropped wherever
            // that page is closed.
            pasArpChoisi = -1;
        }
    }

    // The first line that matches acts.
    [&] {
        // In this immediately called lambda a return ends the dispatch, not the method, so the
        // repaint() below runs whichever branch acted. The order of the branches is their
        // priority: the arrows and ENTER belong to the first open mode that claims them, and
        // moving a branch changes which mode wins.
        const int apprentissageArme = processeur.midiLearn.learnArmSlot.load();

        // While a learn slot is armed, EXIT falls through to the branch further down that clears
        // that link, and the editor's modes stay as they are.
        if (nom == "exit" && apprentissageArme < 0)
            return reinitialiseSortie();

        // With FUNCTION or in track mute mode the key mutes its track. Otherwise the first press
        // selects the track and a press on the track already selected plays it.
        if (const int n = numeroApres (nom, "track", kTracksPerMotif); n > 0)
        {
            if (fonction || muetPistes)
            {
                consommeLatch();
                // The new state, not the present one: a stored 0 means the track sounds now and is
                // about to be muted.
                const bool muet = processeur.mixer.trackMuted[(size_t) (n - 1)].load() == 0;
                processeur.setTrackMute (n - 1, muet);
                return afficheStatut ("TRK " + juce::String (n) + (muet ? " MUTE" : " ON"));
            }

            // The exchange returns the track selected before, which tells a new selection from a
            // repeated press in one step.
            const int avant = processeur.uiTrack.exchange (n - 1);
            if (avant == n - 1)
            {
                // The current track's key plays its last note while it is held.
                if (pisteNoteSouris >= 0)
                    processeur.keyboardState.noteOff (pisteNoteSouris + 1, noteSouris, 0.0f);
                // Stored one above the note number, so 0 means nothing was played yet and becomes
                // -1 here.
                const int derniere = processeur.lastNoteOn[(size_t) (n - 1)].load() - 1;
                // Without a last note, a drum track plays 48 and other tracks play 60 shifted by
                // the keyboard octave: octave 1 gives 72. The clamp keeps extreme octaves within
                // the MIDI range.
                const int note = derniere >= 0 ? derniere
                               : estPisteDrums (n - 1) ? 48
                                                       : juce::jlimit (0, 127, 60 + 12 * octaveClavier);
                // relacheControle needs both fields to end this note. Only one such note is
                // remembered, which is why an earlier one is released above before they are
                // overwritten.
                pisteNoteSouris = n - 1;
                noteSouris = note;
                // The channel is the track index plus one, so n fits here directly and the
                // matching noteOff uses pisteNoteSouris + 1.
                processeur.keyboardState.noteOn (n, note, 0.8f);
            }
            return;
        }

        // The position in this table is the uiPage value, so "pageLfo1" selects page 4. A change
        // of length must also reach the loop bound and the modulo 7 of pageNext and pagePrev.
        static const char* const pages[] = { "pageSynth", "pageAmp", "pageFltr", "pageFx", "pageLfo1", "pageLfo2", "pageLfo3" };
        for (int i = 0; i < 7; ++i)
            if (nom == pages[i])
                return processeur.uiPage.store (i);

        if (nom == "scaleSetup")
        {
            // Three uses in order: with FUNCTION it toggles the SCALE mode, with no bank held it
            // turns to the next page of steps, and with a bank held it moves to the next bank.
            if (fonction)
            {
                consommeLatch();
                modeLongueur = ! modeLongueur;
                ligneEchelle = 0;
                menuGlobal = false;
                processeur.pageMode.store (-1);
                return afficheStatut (modeLongueur ? "SCALE" : "SCALE OFF");
            }
            if (banqueTenue < 0)
            {
                const int nombre = nombrePages();
                // Wraps after the last page: with 4 pages, page index 3 is followed by 0, shown as
                // "PAGE 1/4".
                pageVue = (pageVueBornee() + 1) % nombre;
                return afficheStatut ("PAGE " + juce::String (pageVue + 1) + "/" + juce::String (nombre));
            }
            // Steps through the two low bits and keeps bit 2, so the bank stays in its half: D (3)
            // goes back to A (0), and H (7) goes back to E (4).
            banqueTenue = ((banqueTenue + 1) & 3) | (banqueTenue & 4);
            return afficheStatut ("BANK " + lettreBanque (banqueTenue) + " ?");
        }

        if ((gauche || droite) && modeLongueur)
        {
            ligneEchelle = (ligneEchelle + (droite ? 1 : 2)) % 3;
            return;
        }

        // Must stay ahead of the plain "trigSelect" branch, which does not look at FUNCTION and
        // would take the press.
        if (nom == "midiSeq" || (nom == "trigSelect" && fonction))
        {
            consommeLatch();
            // Leaving sample mode goes through the full EXIT reset, so the other modes and the
            // open step are closed as well.
            if (modeSample)
                return reinitialiseSortie();
            return entreModeSample();
        }

        if (nom == "trigSelect")
        {
            // Cycles 0 to 3, where 0 is no trigger edition. relachePas reads 1 as the amp trigger,
            // 2 as the filter and 3 as the LFO.
            declencheurChoisi = (declencheurChoisi + 1) % 4;
            return afficheStatut (juce::String ("TRIG ") + nomDeclencheur (declencheurChoisi));
        }

        if (nom == "pageNext")
            return processeur.uiPage.store ((processeur.uiPage.load() + 1) % 7);
        // Adding 6 modulo 7 is one page back: page 0 goes to 6.
        if (nom == "pagePrev")
            return processeur.uiPage.store ((processeur.uiPage.load() + 6) % 7);

        if (nom == "rndSteps" || nom == "rndNotes" || nom == "rndParams" || nom == "rndSynth")
        {
            // FUNCTION turns this one press into a clear.
            const bool avant = modeEffacement;
            // Raised just for the call below and put back afterwards, so a clear mode that was
            // already on survives and one raised by FUNCTION does not outlast this press.
            modeEffacement = avant || fonction;
            consommeLatch();
            const bool page = nom == "rndParams" || nom == "rndSynth";
            // The two page keys go to verrouilleOuAleaPage when ctrlAppuiControle is set, except
            // with a step open while clavierPasLibre() holds. In the other cases the key runs the
            // click handler of the matching bar button, so both share one action.
            if (ctrlAppuiControle && page && (pasOuvert < 0 || ! clavierPasLibre()))
                verrouilleOuAleaPage (nom == "rndSynth", modeEffacement);
            else if (auto* b = boutonBarre (nom == "rndSteps" ? "barSteps" : nom == "rndNotes" ? "barNotes"
                                            : nom == "rndParams" ? "barParams" : "barSynth");
                     b != nullptr && b->onClick)
                b->onClick();
            modeEffacement = avant;
            return;
        }

        if ((nom == "copy" || nom == "clear" || nom == "paste") && fonction)
        {
            consommeLatch();
            // The target follows what is open, the narrowest first: the open step, then the viewed
            // page in SCALE mode, and the current pattern when neither applies.
            GenreCible genre = GenreCible::PATTERN;
            int index = processeur.currentPattern.load();
            if (pasOuvert >= 0)
            {
                genre = GenreCible::NOTE;
                index = pasOuvert;
            }
            else if (modeLongueur)
            {
                genre = GenreCible::PAGE;
                index = pageVueBornee();
            }
            if (nom == "copy")
                copie (genre, index);
            else if (nom == "clear")
                efface (genre, index);
            else
                colle (genre, index);
            return;
        }

        // Without FUNCTION the same three keys drive the transport: clear starts, paste stops and
        // copy toggles recording. These branches rely on the FUNCTION case above having returned.
        if (nom == "clear")
            return demarre();
        if (nom == "paste")
            return arrete();
        if (nom == "copy")
        {
            auto& enregistrement = processeur.sequencer.recordFlag;
            if (enregistrement.load())
            {
                enregistrement.store (false);
                processeur.setLockRecording (false);
                return afficheStatut ("REC OFF");
            }
            enregistrement.store (true);
            // Parameter locks are recorded along with the notes when the sequencer is running.
            // Armed at a standstill, lock recording is switched off explicitly so that an earlier
            // setting does not linger.
            if (processeur.sequencer.ranThisBlock.load())
            {
                processeur.setLockRecording (true);
                return afficheStatut ("LIVE REC");
            }
            processeur.setLockRecording (false);
            return afficheStatut ("REC ON");
        }

        if (nom == "function")
        {
            // Only toggles the latch; the next key that honours FUNCTION consumes it.
            fonctionVerrouillee = ! fonctionVerrouillee;
            return;
        }

        // Placed ahead of the menu, sound list and song branches, so during swing edition up and
        // down change the swing even when one of those is open.
        if ((haut || bas) && modeEditionPas == kEditionSwing)
        {
            // One percent a press, held between 50 and 80: at 80, up stays at 80.
            const int swing = juce::jlimit (50, 80, clampedSwing (*motifAffiche) + (haut ? 1 : -1));
            appliqueEdition (processeur, [swing] (Motif& m) { edition::metSwing (m, swing); });
            rafraichitMotif();
            return afficheStatut ("SWING " + juce::String (swing) + "%");
        }

        if (nom == "fill")
        {
            // Stays on past this press; relacheControle with "fill" clears both flags.
            processeur.sequencer.fillActive.store (true);
            fillSouris = true;
            return afficheStatut ("FILL");
        }

        // A second press keeps the sound being tried, as ENTER does. Leaving the browser by EXIT
        // cancels it through annuleSon() instead.
        if (nom == "kit")
            return navigateurSons ? gardeSon() : ouvreNavigateurSons();

        if (nom == "global")
        {
            consommeLatch();
            // In song mode the key toggles the song view and never reaches the menu below. Closing
            // the machine choice, SCALE and the ARP and TRANSP pages leaves the arrows to the song
            // grid.
            if (processeur.liveMode.load())
            {
                vueSong = ! vueSong;
                songExtra = false;
                colonneVue = 0;
                fermeArpTransp();
                choixMachine = false;
                modeLongueur = false;
                pasArpChoisi = -1;
                deplaceLigneVue (0);
                return afficheStatut (vueSong ? "EDIT SONG" : "SONG OFF");
            }
            // Outside song mode the key backs out of one thing at a time: the machine choice, then
            // ASSIGN or OUTPUT, then the menu. The menu opens only when none of them was open.
            if (choixMachine)
            {
                choixMachine = false;
                return afficheStatut ("KIT CANCEL");
            }
            if (const int mode = processeur.pageMode.load(); mode >= 0)
            {
                afficheStatut (mode == 2 ? "OUTPUT OFF" : "ASSIGN OFF");
                return processeur.pageMode.store (-1);
            }
            if (menuGlobal)
            {
                menuGlobal = false;
                return afficheStatut ("KIT OFF");
            }
            menuGlobal = true;
            choixGlobal = 0;
            fermeArpTransp();
            modeLongueur = false;
            pasArpChoisi = -1;
            return;
        }

        if (menuGlobal && (estDirection (nom) || entree))
        {
            if (entree)
                return valideChoixGlobal();
            // Right and down go forward, left and up go back, over the three entries handled by
            // valideChoixGlobal.
            choixGlobal = (choixGlobal + (droite || bas ? 1 : 2)) % 3;
            return;
        }

        // 1 - mode flips between the two ASSIGN pages, so left and right do the same. OUTPUT (2)
        // is left out and its arrows go on to the branches below.
        if (const int mode = processeur.pageMode.load(); (mode == 0 || mode == 1) && (gauche || droite))
            return processeur.pageMode.store (1 - mode);

        if (choixMachine && (haut || bas || entree))
        {
            // Up and down move the candidate alone; the track's machine changes on ENTER.
            // setValueNotifyingHost takes a value from 0 to 1, hence the conversion of the index.
            if (entree)
            {
                if (auto* p = processeur.parameters.getParameter (trackMachineId (piste)))
                    p->setValueNotifyingHost (p->convertTo0to1 ((float) machineCandidate));
                choixMachine = false;
                return afficheStatut ("MACHINE " + machineInfo (machineCandidate).displayName);
            }
            machineCandidate = machineSuivante (machineCandidate, haut ? 1 : -1);
            return afficheStatut ("KIT: " + machineInfo (machineCandidate).displayName);
        }

        if (apprentissageArme >= 0 && nom == "exit")
        {
            // Reached by EXIT with a slot armed, which the first branch let through. Slots 0 to 7
            // are shown by letter, so slot 2 reads "LEARN C CLEARED"; higher ones read "UNLINKED".
            processeur.clearMidiLearn (apprentissageArme);
            return afficheStatut (apprentissageArme > 7 ? juce::String ("UNLINKED")
                                                        : "LEARN " + lettreBanque (apprentissageArme) + " CLEARED");
        }

        if (modeSample && estDirection (nom))
            return gauche || droite ? changePad (droite ? 1 : -1) : changeBanquePad (haut ? 1 : -1);

        if (navigateurSons && (estDirection (nom) || entree))
        {
            if (entree)
                return gardeSon();
            const int delta = droite || bas ? 1 : -1;
            // FUNCTION makes the arrows move by category instead of by sound.
            if (fonction)
            {
                consommeLatch();
                return changeCategorieSons (delta);
            }
            return deplaceSonChoisi (delta);
        }

        if (vueSong && songExtra && (entree || gauche || droite))
        {
            // Left and right are swallowed here, otherwise the next branch would move the column
            // cursor behind the extra view. ENTER goes back to the grid.
            if (entree)
            {
                songExtra = false;
                afficheStatut ("EDIT SONG");
            }
            return;
        }
        if (vueSong && (gauche || droite))
        {
            // Six columns: adding 5 modulo 6 is one to the left, so column 0 goes to 5.
            colonneVue = (colonneVue + (droite ? 1 : 5)) % 6;
            return;
        }

        // Comes before the micro timing branch, so with recording armed FUNCTION plus left or
        // right rotates the track even if a step is open. A held bank or an open ARP or TRANSP
        // page rules it out.
        if ((gauche || droite) && processeur.sequencer.recordFlag.load() && fonction && banqueTenue < 0
            && ! pageArp && ! pageTransp)
        {
            consommeLatch();
            processeur.rotateTrack (piste, droite ? 1 : -1);
            rafraichitMotif();
            return afficheStatut (droite ? "SHIFT >" : "SHIFT <");
        }

        if ((gauche || droite) && pasOuvert >= 0 && clavierPasLibre())
        {
            // One unit a press, six with FUNCTION: from 0, FUNCTION and left ask for -6, a quarter
            // of the 24 shown in the status.
            const int delta = (fonction ? 6 : 1) * (gauche ? -1 : 1);
            consommeLatch();
            // The edit covers the whole set of chosen steps, while the status below reports the
            // open one.
            const auto choix = pasChoisis();
            appliqueEdition (processeur, [&] (Motif& m) { edition::decaleMicroChoisis (m, choix, piste, delta); });
            rafraichitMotif();
            // Read back from the refreshed pattern rather than added up here, so the text shows
            // what the edit stored. rafraichitMotif() therefore has to come first, as in the other
            // branches that report a result.
            const int micro = motifAffiche->tracks[piste].steps[pasOuvert].micro;
            return afficheStatut ("MICRO " + juce::String (micro > 0 ? "+" : "") + juce::String (micro) + "/24");
        }

        if (vueSong && (haut || bas || entree))
        {
            if (entree)
            {
                const int ligne = juce::jlimit (0, kSongRows - 1, ligneVue);
                // The last column opens the extra view, but only on a row that has a pattern; a
                // negative pattern marks an empty row, where ENTER goes on to the play command.
                if (colonneVue == 5 && processeur.song.rows[(size_t) ligne].pattern >= 0)
                {
                    songExtra = true;
                    return afficheStatut ("SONG EXTRA");
                }
                return executeCommande (604, ligneVue);   // play from the selected row
            }
            // With FUNCTION, down adds a row at the cursor and up removes one. Without it the
            // cursor moves, up towards row 0.
            if (fonction)
            {
                consommeLatch();
                afficheStatut (bas ? "ROW +" : "ROW -");
                return ligneAuCurseur (bas);
            }
            return deplaceLigneVue (haut ? -1 : 1);
        }

        if (modeTempo && (haut || bas))
        {
            // Steps of 1 BPM, or 10 with FUNCTION.
            const float pas = fonction ? 10.0f : 1.0f;
            if (fonction)
                consommeLatch();
            return changeTempo (tempo() + (haut ? pas : -pas));
        }

        if (pageArp && entree)
        {
            processeur.toggleArp();
            rafraichitMotif();
            return afficheStatut (motifAffiche->tracks[piste].arpActiveMode != 0 ? "ARP ON" : "ARP OFF");
        }

        if (pageArp && (haut || bas))
        {
            const int delta = (fonction ? 12 : 1) * (haut ? 1 : -1);
            consommeLatch();
            // With no arp step chosen the press is still swallowed, so on the ARP page up and down
            // cannot fall through and shift the notes of an open step.
            if (pasArpChoisi >= 0)
            {
                const int k = pasArpChoisi;
                appliqueEdition (processeur, [=] (Motif& m) { edition::decaleNoteArp (m, piste, k, delta); });
                rafraichitMotif();
            }
            return;
        }

        if (modeLongueur && (haut || bas))
        {
            const int ligne = ligneEchelle;
            // Moves the setting of the chosen line by one on the current track; FUNCTION is passed
            // on to apply it to all tracks.
            appliqueEdition (processeur, [=] (Motif& m) { edition::decaleReglagePiste (m, piste, haut ? 1 : -1, ligne, fonction); });
            consommeLatch();
            rafraichitMotif();
            if (fonction)
                afficheStatut ("ALL TRACKS");
            // The edit may have shortened the track. If the view stood on page index 3 and two
            // pages remain, it drops to index 1.
            pageVue = juce::jmin (pageVue, nombrePages() - 1);
            return;
        }

        if (haut || bas)
        {
            // Last meaning of up and down, when no mode above claimed them: shift the note of the
            // open step by 1, or by 12 with FUNCTION. With no step open there is nothing to shift
            // and a status is all that happens.
            if (pasOuvert < 0)
                return afficheStatut (nom.toUpperCase() + " M4");
            const int delta = (fonction ? 12 : 1) * (haut ? 1 : -1);
            consommeLatch();
            return decaleNoteOuverte (delta);
        }

        if (nom == "bank")
        {
            // Decides which half the four bank keys below address; a bank already held is not
            // changed.
            moitieBanques = ! moitieBanques;
            return afficheStatut (moitieBanques ? "BANK A-D" : "BANK E-H");
        }

        static const char* const touchesBanque[] = { "arp", "transp", "swing", "slide" };
        // With FUNCTION these four names keep their own roles, handled further down, so the loop
        // is skipped.
        if (! fonction)
            for (int k = 0; k < 4; ++k)
                if (nom == touchesBanque[k])
                {
                    // "swing" is key 2, so it holds bank C (2) in the first half and G (6) in the
                    // second. relachePas then picks pattern 16 * bank + step. The key of the bank
                    // already held lets it go.
                    const int banque = moitieBanques ? k : 4 + k;
                    if (banque == banqueTenue)
                    {
                        banqueTenue = -1;
                        return afficheStatut ("BANK OFF");
                    }
                    banqueTenue = banque;
                    return afficheStatut ("BANK " + lettreBanque (banque) + " ?");
                }

        if (nom == "tempo" && fonction)
        {
            // Unsigned, so an interval across the counter's wrap is still the interval.
            consommeLatch();
            const juce::uint32 maintenantMs = maintenant();
            const juce::uint32 intervalle = maintenantMs - heureTap;
            heureTap = maintenantMs;
            if (intervalle < kTapMinMs || intervalle > kTapMaxMs)
            {
                // Forgets the estimate. This tap then only marks a start, the status shows "TAP
                // ...", and the next one in range gives a tempo.
                tempoTap = 0.0f;
            }
            else
            {
                // The first interval counts in full, later ones for 40 percent. Taps 500 ms apart
                // give 120; a following 480 ms is 125, so the estimate becomes 0.4 * 125 + 0.6 *
                // 120 = 122.
                float bpm = 60000.0f / (float) intervalle;
                if (tempoTap > 0.0f)
                    bpm = 0.4f * bpm + 0.6f * tempoTap;
                tempoTap = bpm;
                changeTempo (bpm);
            }
            return afficheStatut (tempoTap > 0.0f ? "TAP " + juce::String (juce::roundToInt (tempoTap)) : juce::String ("TAP ..."));
        }

        if (nom == "tempo")
        {
            modeTempo = ! modeTempo;
            // SCALE and the ARP and TRANSP pages also use up and down, so they close before the
            // arrows turn to the tempo.
            modeLongueur = false;
            fermeArpTransp();
            pasArpChoisi = -1;
            return afficheStatut (modeTempo ? "BPM " + juce::String (juce::roundToInt (tempo())) : juce::String ("TEMPO OFF"));
        }

        if (nom == "poly")
        {
            if (fonction)
            {
                consommeLatch();
                return afficheStatut ("POLY V2");
            }
            // The state being switched to: liveMode on is reported as song mode. Leaving it also
            // closes the song view, which GLOBAL opens only in that mode.
            const bool song = ! processeur.liveMode.load();
            processeur.setLiveMode (song);
            if (! song)
                songExtra = vueSong = false;
            return afficheStatut (song ? "SONG MODE" : "PATT MODE");
        }

        if (nom == "muteMode")
        {
            // Two exclusive modes share the key: with FUNCTION the step keys toggle step mutes,
            // without it the track keys mute tracks. Entering one switches the other off.
            if (fonction)
            {
                consommeLatch();
                muetPistes = false;
                modeEditionPas = modeEditionPas == kEditionMute ? 0 : kEditionMute;
                return afficheStatut (modeEditionPas == 0 ? "MUTE OFF" : "MUTE STEPS");
            }
            fonctionVerrouillee = false;
            modeEditionPas = 0;
            muetPistes = ! muetPistes;
            return afficheStatut (muetPistes ? "MUTE TRACKS" : "MUTE OFF");
        }

        if ((nom == "arp" || nom == "transp") && fonction)
        {
            consommeLatch();
            const bool arp = nom == "arp";
            auto& page = arp ? processeur.arpPageOn : processeur.transpPageOn;
            const bool ouverte = page.load() == 0;
            page.store (ouverte ? 1 : 0);
            // The two pages exclude each other, so opening one closes the other.
            if (ouverte)
                (arp ? processeur.transpPageOn : processeur.arpPageOn).store (0);
            pasArpChoisi = -1;
            modeLongueur = false;
            menuGlobal = false;
            processeur.pageMode.store (-1);
            // Opening the ARP page on a track whose arp is off also starts the arp. Closing the
            // page leaves the arp as it is.
            if (arp && ouverte && motifAffiche->tracks[piste].arpActiveMode == 0)
            {
                processeur.toggleArp();
                rafraichitMotif();
            }
            if (arp)
                return afficheStatut (ouverte ? "ARP ON" : "ARP CLOSED");
            return afficheStatut (ouverte ? "TRANSPOSE" : "TRANSP CLOSED");
        }

        if ((nom == "swing" || nom == "slide") && fonction)
        {
            const int genre = nom == "swing" ? kEditionSwing : kEditionSlide;
            // Pressing the key of the edition already on turns it off; another one replaces it
            // directly.
            modeEditionPas = modeEditionPas == genre ? 0 : genre;
            muetPistes = false;
            consommeLatch();
            return afficheStatut (juce::String (nomEditionPas (genre)) + (modeEditionPas == 0 ? " OFF" : " ON"));
        }

        if (const int n = numeroApres (nom, "mute", kTracksPerMotif); n > 0)
        {
            if (fonction)
            {
                const auto bit = (uint8_t) (1u << (n - 1));
                // fetch_xor returns the mask from before the flip, so a clear bit there means the
                // solo has just come on. For track 3 the bit is 4: a mask of 0 becomes 4 and the
                // status reads "SOLO 3 ON".
                const bool solo = (processeur.mixer.soloMask.fetch_xor (bit) & bit) == 0;
                consommeLatch();
                return afficheStatut ("SOLO " + juce::String (n) + (solo ? " ON" : " OFF"));
            }
            const bool muet = processeur.mixer.trackMuted[(size_t) (n - 1)].load() == 0;
            processeur.setTrackMute (n - 1, muet);
            return afficheStatut ("MUTE " + juce::String (n) + (muet ? " ON" : " OFF"));
        }

        // Last resort for names no branch above handled: those with a label show it after their
        // first six letters, the rest do nothing.
        if (const auto etiquette = etiquetteAVenir (nom); etiquette.isNotEmpty())
            return afficheStatut (nom.toUpperCase().substring (0, 6) + " " + etiquette);
    }();

    repaint();
}

//==============================================================================
void PlaqueEditor::reinitialiseSortie()
{
    // Stops the audition before pasOuvert is cleared, since pasOuvert is what tells that a step
    // was open.
    if (pasOuvert >= 0)
        arreteAudition();
    pasOuvert = -1;
    pasTenus = 0;
    // Comes after both fields are reset, so what is published is the empty selection.
    publieSelectionPas();
    modeEditionPas = 0;
    muetPistes = false;
    banqueTenue = -1;
    modeTempo = false;
    modeLongueur = false;
    processeur.arpPageOn.store (0);
    processeur.transpPageOn.store (0);
    pasArpChoisi = -1;
    choixMachine = false;
    menuGlobal = false;
    processeur.pageMode.store (-1);
    songExtra = false;
    vueSong = false;
    modeSample = false;
    // Leaving this way gives up the sound being tried; "kit" or ENTER in the browser keeps it.
    if (navigateurSons)
        annuleSon();
    declencheurChoisi = 0;
    fonctionVerrouillee = false;
    afficheStatut ("STEPS T" + juce::String (processeur.uiTrack.load() + 1));
}

void PlaqueEditor::valideChoixGlobal()
{
    menuGlobal = false;
    // Entry 0 starts the machine choice from the track's present machine, changing nothing until
    // ENTER. Entry 1 opens ASSIGN on its first page (0) and entry 2 opens OUTPUT (2).
    if (choixGlobal == 0)
    {
        const int piste = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
        choixMachine = true;
        machineCandidate = usableMachineIndex (processeur.machineChoice[(size_t) piste].load());
        afficheStatut ("KIT: " + machineInfo (machineCandidate).displayName);
        return;
    }
    processeur.pageMode.store (choixGlobal == 1 ? 0 : 2);
    processeur.arpPageOn.store (0);
    processeur.transpPageOn.store (0);
    pasArpChoisi = -1;
}

void PlaqueEditor::choisitSon (int n)
{
    if (n < 0 || n >= (int) listeSons.size())
        return;
    sonChoisi = n;
    // Scrolls a window of five rows just far enough to show the choice: with row 2 on top,
    // choosing 7 puts 3 on top and shows 3 to 7.
    if (n < premierSonVisible)
        premierSonVisible = n;
    if (n >= premierSonVisible + 5)
        premierSonVisible = n - 4;
    suitPisteCourante();
    // The sound is applied at once so that it can be heard while browsing; gardeSon() or
    // annuleSon() settles it later.
    processeur.applyCatalogueSound (pisteNavigateur, listeSons[(size_t) n]);
    decompteAudition = 4;   // the test note follows once the choice rests
}

void PlaqueEditor::basculePasCourant (int pas)
{
    const int piste = processeur.uiTrack.load();
    appliqueEdition (processeur, [=] (Motif& m) { edition::basculePas (m, piste, pas); });
    rafraichitMotif();
}

int PlaqueEditor::noteClavierTenue() const
{
    // Notes pressed on the TRANSP page transposed and never sounded: not theirs to write.
    if (processeur.transpPageOn.load() != 0)
        return -1;
    // Prefers the latest key, then looks back from the end of notesClavier for one that was not
    // used to transpose. The result is -1 when none is left, and relachePas then toggles the step
    // instead of writing a note.
    if (derniereNoteClavier >= 0 && notesTransposition.count (derniereNoteClavier) == 0)
        return derniereNoteClavier;
    for (auto note = notesClavier.rbegin(); note != notesClavier.rend(); ++note)
        if (notesTransposition.count (*note) == 0)
            return *note;
    return -1;
}

void PlaqueEditor::decaleNoteOuverte (int delta)
{
    if (pasOuvert < 0)
        return;
    const int piste = processeur.uiTrack.load();
    // All chosen steps are shifted, but only the open one is played back, after the refresh so
    // that its new pitch is heard.
    const auto choix = pasChoisis();
    appliqueEdition (processeur, [&] (Motif& m) { edition::decaleNoteChoisis (m, choix, piste, delta); });
    rafraichitMotif();
    auditionnePasOuvert();
}

void PlaqueEditor::marqueTenu (juce::Component& composant, bool tenu)
{
    // Changing a component property does not redraw anything by itself, hence the repaint.
    composant.getProperties().set ("tenu", tenu);
    composant.repaint();
}

void PlaqueEditor::appliqueCouleursProjet() { projet.appliqueCouleurs (themeSombre); }

//==============================================================================
void PlaqueEditor::appuiePas (int pas)
{
    // relachePas measures the press from here to tell a short one from a long one.
    heureAppuiPas = maintenant();
    // pas counts over the whole track while the keys are numbered 1 to 16: step index 18 lights
    // "step3".
    nomAppuye = "step" + juce::String (pas % 16 + 1);
    decompteAppuye = kAppuiTenu;
    if (clavierPasLibre())
    {
        // The MIDI input and learned controls play and lock the pressed step.
        processeur.selectedStepTrack.exchange (processeur.uiTrack.load());
        // Stored after the track, so that whoever reads the new step finds its track already in
        // place.
        processeur.selectedStep.exchange (pas);
        processeur.selectedStepMask.exchange (0);
    }
    repaint();
}

void PlaqueEditor::relachePas (int pas)
{
    // k is the key within the page, from 0 to 15, used for patterns, song tracks and arp steps.
    // pas is the step within the whole track, used for the pattern's own steps.
    const int k = pas % 16;
    const int piste = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    // The subtraction is unsigned, so it stays right if the millisecond counter wraps during the
    // press.
    const juce::uint32 duree = maintenant() - heureAppuiPas;
    const bool long_ = duree >= (juce::uint32) delaiAppuiLong;
    nomAppuye.clear();
    decompteAppuye = 0;

    auto ouvreSeul = [&] {
        pasOuvert = pas;
        pasTenus = 0;
        publieSelectionPas();
    };
    auto ferme = [&] {
        arreteAudition();
        pasOuvert = -1;
        pasTenus = 0;
        publieSelectionPas();
    };
    auto etat = [] (bool on) { return juce::String (on ? " ON" : " OFF"); };

    [&] {
        if (modeSample && clavierPasLibre())
        {
            pasOuvert = pas;
            // One bit per step: this selects the pressed step alone.
            pasTenus = (uint64_t) 1 << pas;
            publieSelectionPas();
            // Folds the note onto 24 pads from 48 up: note 75 gives pad 3. C++ keeps the sign of a
            // remainder, so note 47 gives -1, and the added 24 makes it pad 23.
            padSelectionne = ((motifAffiche->tracks[piste].steps[pas].note - 48) % 24 + 24) % 24;
            return auditionnePasOuvert();
        }

        if (banqueTenue >= 0)
        {
            // Bank C (2) with the fifth key (k = 4) gives pattern 36. The bank stays held
            // afterwards, so further keys go on choosing or chaining.
            const int motif = 16 * banqueTenue + k;
            if (ctrlAppuiPas)
            {
                processeur.appendChainPattern (motif);
                return afficheStatut ("CHAIN " + juce::String ((int) processeur.song.liveChain.size()));
            }
            // A plain choice drops the chain first. The pattern then changes through its
            // parameter, which expects a value from 0 to 1.
            processeur.clearChain();
            if (auto* choix = processeur.parameters.getParameter ("pattern_select"))
                choix->setValueNotifyingHost (choix->convertTo0to1 ((float) motif));
            return afficheStatut (patternName (motif));
        }

        if (vueSong && songExtra)
        {
            // The first keys toggle the row's mute for their track; keys beyond the number of
            // tracks are swallowed so that they do not edit the pattern.
            if (k < kTracksPerMotif)
                basculeMuetLigne (k);
            return;
        }

        if (processeur.arpPageOn.load() != 0)
        {
            // A long press, or one with ctrlAppuiPas set, chooses the arp step that up and down
            // will shift, or releases it if already chosen. A short press on the chosen step only
            // releases it; on another one it toggles the gate.
            if (ctrlAppuiPas || long_)
            {
                pasArpChoisi = pasArpChoisi == k ? -1 : k;
                return;
            }
            if (pasArpChoisi == k)
            {
                pasArpChoisi = -1;
                return;
            }
            appliqueEdition (processeur, [=] (Motif& m) { edition::basculePorteArp (m, piste, k); });
            rafraichitMotif();
            return afficheStatut ("ARP S" + juce::String (k + 1) + etat (motifAffiche->tracks[piste].arpGates[k]));
        }

        if (modeLongueur)
        {
            // The pressed step becomes the last one: index 11 gives a length of 12.
            appliqueEdition (processeur, [=] (Motif& m) { edition::metLongueur (m, piste, pas + 1); });
            rafraichitMotif();
            return afficheStatut ("LEN " + juce::String (pas + 1));
        }

        if (modeEditionPas != 0)
        {
            const int genre = modeEditionPas;
            appliqueEdition (processeur, [=] (Motif& m) { edition::basculeDrapeauPas (m, piste, pas, genre); });
            rafraichitMotif();
            const auto& p = motifAffiche->tracks[piste];
            // Reads back the flag that was just toggled. Swing flags sit in the track's
            // swingSteps, the others in the step itself.
            const bool on = genre == 1 ? p.steps[pas].mute : genre == 2 ? p.steps[pas].accent
                          : genre == kEditionSwing ? p.swingSteps[pas] : p.steps[pas].slide;
            return afficheStatut (juce::String (nomEditionPas (genre)) + " " + juce::String (pas + 1) + etat (on));
        }

        if (declencheurChoisi != 0)
        {
            const int genre = declencheurChoisi;
            appliqueEdition (processeur, [=] (Motif& m) { edition::basculeDeclencheur (m, piste, pas, genre); });
            rafraichitMotif();
            const auto& s = motifAffiche->tracks[piste].steps[pas];
            const bool on = genre == 1 ? s.trigAmp : genre == 2 ? s.trigFilter : s.trigLfo;
            return afficheStatut (juce::String (nomDeclencheur (genre)) + " " + juce::String (pas + 1) + etat (on));
        }

        // A short press tries its meanings in order: close the open step or a multiple selection,
        // clear the step's details with FUNCTION, write the keyboard note being held, and
        // otherwise toggle the step.
        if (! long_)
        {
            if (pas == pasOuvert)
                return ferme();
            if (pasOuvert >= 0 && nombrePasEdites() > 1)
                return ferme();
            if (fonctionEnCours())
            {
                appliqueEdition (processeur, [=] (Motif& m) { edition::reinitialiseDetailsPas (m, piste, pas); });
                fonctionVerrouillee = false;
                rafraichitMotif();
                return afficheStatut ("STEP " + juce::String (pas + 1) + " CLEARED");
            }
            if (const int note = noteClavierTenue(); note >= 0)
            {
                appliqueEdition (processeur, [=] (Motif& m) { edition::metNotePas (m, piste, pas, note); });
                rafraichitMotif();
                return afficheStatut ("S" + juce::String (pas + 1) + " " + texteNotePiste (piste, note));
            }
            return basculePasCourant (pas);
        }

        // A long press opens the step for editing; on the open step it closes it.
        if (pas != pasOuvert || nombrePasEdites() > 1)
            return ouvreSeul();
        ferme();
    }();

    repaint();
}

//==============================================================================
void PlaqueEditor::appuieControle (const juce::String& commande)
{
    processeur.markEdited (-1.0);

    // Has its own branch ahead of the bar buttons because it lasts until relacheControle, whereas
    // they act once and are drawn released by a timer.
    if (commande == "barFill")
    {
        processeur.sequencer.fillActive.store (true);
        afficheStatut ("FILL");
        marqueTenu (barFill, true);
        return;
    }

    if (auto* bouton = boutonBarre (commande))
    {
        if (bouton->onClick)
            bouton->onClick();

        // Drawn held a moment. The delayed release reaches the button only
        // if it (and so the editor) still exists, and only for the latest press.
        const int jeton = (int) bouton->getProperties().getWithDefault ("tenuJeton", 0) + 1;
        bouton->getProperties().set ("tenuJeton", jeton);
        marqueTenu (*bouton, true);
        // Pressed at 0 and 100 ms, a button holds token 2 when the first timer fires at about 170,
        // so that one does nothing and the second releases it at about 270.
        juce::Timer::callAfterDelay (kDelaiBarreMs, [sur = juce::Component::SafePointer<BoutonBarre> (bouton), jeton] {
            if (auto* b = sur.getComponent(); b != nullptr && (int) b->getProperties()["tenuJeton"] == jeton)
                marqueTenu (*b, false);
        });
        return;
    }

    if (commande == "reload")
    {
        rechargeAppuye = true;
        processeur.reloadCurrentPreset();
        afficheStatut ("RELOAD");
        return;
    }

    const auto* controle = trouveControle (commande);
    // A name that matches no control of the plate is ignored, which covers shortcuts and learned
    // names alike.
    if (controle == nullptr)
        return;

    if (const int n = numeroApres (commande, "step", 16); n > 0)
    {
        // Sets up the state of a plain press of the step: no drag, no painting, no Ctrl. The name
        // is kept because relacheControle accepts the release of this step only.
        pasAppuye = commande;
        pasGlisseNote = -1;
        ctrlAppuiPas = false;
        pasPeint = -1;
        appuiePas (pasAbsolu (n - 1));
        return;
    }
    // The other controls act on the press. "fill" and the track keys also need their release,
    // handled in relacheControle.
    actionneControle (*controle);
}

void PlaqueEditor::relacheControle (const juce::String& commande)
{
    if (commande == "reload")
    {
        rechargeAppuye = false;
        return;
    }
    if (commande == "barFill")
    {
        processeur.sequencer.fillActive.store (false);
        marqueTenu (barFill, false);
        return;
    }
    if (commande == "fill")
    {
        fillSouris = false;
        processeur.sequencer.fillActive.store (false);
        return;
    }
    if (numeroApres (commande, "track", kTracksPerMotif) > 0)
    {
        // Ends the note started by pressing the selected track's key, whichever track key is
        // released. The -1 keeps a second release from sending another noteOff.
        if (pisteNoteSouris >= 0)
        {
            processeur.keyboardState.noteOff (pisteNoteSouris + 1, noteSouris, 0.0f);
            pisteNoteSouris = -1;
            noteSouris = -1;
        }
        return;
    }
    // A release acts only for the step recorded at the press, so a stray or repeated one changes
    // nothing.
    if (const int n = numeroApres (commande, "step", 16); n > 0 && commande == pasAppuye)
    {
        relachePas (pasAbsolu (n - 1));
        pasAppuye.clear();
        // appuiePas may have pointed the processor at the pressed step, and some paths of
        // relachePas, such as a plain toggle, publish nothing. This brings the published selection
        // back to the editor's own.
        publieSelectionPas();
    }
}

//==============================================================================
void PlaqueEditor::appliqueControlesAppris()
{
    auto& table = processeur.midiLearn;
    // Covers the slots after the fixed ones. Press and release counters exist for these alone, so
    // they are indexed by i, while the value table is indexed by slot.
    for (int slot = kNumFixedLearnSlots; slot < kNumLearnSlots; ++slot)
    {
        const int i = slot - kNumFixedLearnSlots;

        // Exchanges: a press arriving from the MIDI input meanwhile is kept for the next tick.
        const float valeur = table.learnedValue[(size_t) slot].exchange (-1.0f);
        int appuis = table.pressCount[(size_t) i].exchange (0);
        int relaches = table.releaseCount[(size_t) i].exchange (0);
        // A negative value means that no new one arrived since the last tick, so the slot is idle.
        if (valeur < 0.0f && appuis == 0 && relaches == 0)
            continue;

        const auto nom = processeur.getLearnControlName (slot);
        // The exchanges have already emptied the slot, so events for one without a control name
        // are dropped rather than saved up.
        if (nom.isEmpty())
            continue;

        if (nom != "level" && nom != "master")
        {
            // Presses and releases alternate from the held state; a second
            // press without a release between acts once.
            bool tenu = appuisAppris[(size_t) i];
            // From released, 2 presses and 1 release run as press, release, press and leave the
            // control held. With 2 presses and no release the first acts and the other is dropped.
            // From held, 1 of each runs as release, then press.
            for (;;)
            {
                if (tenu && relaches > 0)
                {
                    --relaches;
                    tenu = appuisAppris[(size_t) i] = false;
                    relacheControle (nom);
                }
                else if (! tenu && appuis > 0)
                {
                    --appuis;
                    tenu = appuisAppris[(size_t) i] = true;
                    appuieControle (nom);
                }
                else
                {
                    break;
                }
            }
            continue;
        }

        // Level and master follow values; their press and release counts are discarded.
        if (valeur < 0.0f)
            continue;
        processeur.markEdited (-1.0);
        // In the song view the level control writes the selected cell instead of the parameter,
        // without the takeover test below.
        if (vueSong && nom == "level")
        {
            metCelluleSongNormalisee (valeur);
            continue;
        }
        auto* parametre = parametreDuControle (trouveControle (nom));
        if (parametre == nullptr)
            continue;
        // The value is applied only once softTakeover accepts it against the parameter's present
        // value, which keeps a controller standing elsewhere from making it jump.
        if (processeur.softTakeover (slot, nom == "level" ? "LEV" : "MST", valeur, parametre->getValue()))
        {
            parametre->setValueNotifyingHost (valeur);
            // The target is what the parameter reports after the change, not the raw controller
            // value, as the two may differ.
            processeur.setPickupTarget (slot, parametre->getValue());
        }
    }
}
} // namespace zanto::ui::plaque
