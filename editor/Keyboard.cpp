#include "editor/PlaqueEditor.h"

#include "engine/ParamSlots.h"
#include "engine/machines/MachineRegistry.h"
#include "processor/ZantoAudioProcessor.h"

/*  The computer keyboard. keyPressed takes commands and shortcuts, in a
    fixed order where the first step that takes a key ends it;
    keyStateChanged makes one row of letters a piano on the current track
    and releases held shortcut keys. Key codes are the framework's KeyPress
    codes of this platform (the special keys by their KeyPress constants),
    so a shortcut learned here names a key here. */
namespace zanto::ui::plaque
{
namespace
{
// The piano row. Two letters share a note where the common layouts put
// different letters on the same physical key (a/q, w/z).
constexpr const char* kRangeePiano = "aqwzsedftgyhujk";
constexpr int kDemiTons[] = { 0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
constexpr int kOctaveMax = 4;
constexpr float kVelociteClavier = 0.8f;

int pisteCourante (const ZantoAudioProcessor& p) { return juce::jlimit (0, kTracksPerMotif - 1, p.uiTrack.load()); }

/** The key of a letter, by its code in either case or its typed character
    (with Ctrl the typed character is a control code, the code the letter). */
bool estLettre (const juce::KeyPress& k, char majuscule)
{
    const int minuscule = majuscule - 'A' + 'a';
    const int code = k.getKeyCode();
    const auto texte = (int) k.getTextCharacter();
    return code == majuscule || code == minuscule || texte == majuscule || texte == minuscule;
}

bool estFleche (int code)
{
    return code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey
        || code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;
}

bool estEffacement (int code) { return code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey; }

/** A text field of the project panel has the focus: letters are typed, not played. */
bool saisieDeTexte()
{
    return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}
} // namespace

int PlaqueEditor::noteDeTouche (juce::juce_wchar caractere) const noexcept
{
    const auto c = juce::CharacterFunctions::toLowerCase (caractere);
    for (int i = 0; kRangeePiano[i] != 0; ++i)
        if ((juce::juce_wchar) kRangeePiano[i] == c)
            return juce::jlimit (0, 127, kDemiTons[i] + 12 * octaveClavier + 60);
    return -1;
}

//==============================================================================
bool PlaqueEditor::keyPressed (const juce::KeyPress& key)
{
    processeur.markEdited (-1.0);

    const int code = key.getKeyCode();
    const auto mods = key.getModifiers();
    const bool ctrl = mods.isCommandDown();
    const bool maj = mods.isShiftDown() || modificateursTempsReel().isShiftDown();
    const int t = pisteCourante (processeur);

    const auto appuie = [this] (const char* nom) {
        if (const auto* c = trouveControle (nom))
            actionneControle (*c);
    };

    // 2. The project panel keeps Escape and its list's up and down.
    if (projet.isVisible())
    {
        if (code == juce::KeyPress::escapeKey) { projet.ferme(); return true; }
        if (code == juce::KeyPress::upKey)     { projet.deplaceSelection (-1); return true; }
        if (code == juce::KeyPress::downKey)   { projet.deplaceSelection (1); return true; }
    }

    // 3. Save and undo.
    if (ctrl && estLettre (key, 'S'))
    {
        if (auto* b = boutonBarre (maj ? "barSaveAs" : "barSave"); b != nullptr && b->onClick)
            b->onClick();
        return true;
    }
    if (ctrl && estLettre (key, 'Z'))
    {
        annuleRetablit (maj);
        return true;
    }

    // 4. Key learning, then the learned shortcuts (held until the key comes up).
    if (! ctrl && code != 0)
    {
        if (controleAApprendre.isNotEmpty())
        {
            const auto nom = std::exchange (controleAApprendre, juce::String());
            afficheStatut (processeur.setShortcut (nom, code) ? "KEY " + nomCourtControle (nom) : juce::String ("KEYS FULL"));
            return true;
        }
        if (const auto nom = processeur.getShortcutControl (code); nom.isNotEmpty())
        {
            if (raccourcisTenus.count (code) == 0)   // else the key's auto-repeat
            {
                raccourcisTenus[code] = nom;
                appuieControle (nom);
            }
            return true;
        }
    }

    // 5. The song rows.
    if (vueSong && ! songExtra && ctrl)
    {
        const int id = code == juce::KeyPress::returnKey ? (maj ? 600 : 601)
                     : estLettre (key, 'D') ? 602
                     : estEffacement (code) ? 603 : 0;
        if (id != 0)
        {
            executeCommande (id, ligneVue);
            return true;
        }
    }

    // 6. Shift or FUNCTION with Backspace or Delete clears the locks of the control under the pointer.
    if (estEffacement (code) && (maj || fonctionActive()))
    {
        fonctionVerrouillee = false;
        effaceVerrousCible (controleVise());
        return true;
    }

    // 7. Space plays and stops, unless the host drives the transport.
    if (code == juce::KeyPress::spaceKey)
    {
        if (processeur.isHostTransport())
            return false;
        if (! espaceTenu)
        {
            espaceTenu = true;
            basculeLecture();
        }
        return true;
    }

    // 8. The digits mute the tracks.
    if (code >= '1' && code <= '6' && ! mods.isAnyModifierKeyDown())
    {
        const int piste = code - '1';
        const bool muet = processeur.mixer.trackMuted[(size_t) piste].load() == 0;
        processeur.setTrackMute (piste, muet);
        afficheStatut ("TRK " + juce::String (piste + 1) + (muet ? " MUTE" : " ON"));
        return true;
    }

    // 9. Copy, paste and clear of what the control under the pointer stands for.
    if (ctrl && (estLettre (key, 'C') || estLettre (key, 'V') || estLettre (key, 'X')))
    {
        const char action = estLettre (key, 'C') ? 'c' : estLettre (key, 'V') ? 'v' : 'x';
        const auto* cible = controleVise();
        if (cible == nullptr || ! cibleValide (cible))
        {
            afficheStatut ("NO TARGET");
            return true;
        }

        const auto genre = genreCible (cible);
        const int index = indexCible (cible);
        const juce::String nom (cible->name);
        int numero = index + 1;
        if (nom.startsWith ("track"))
        {
            numero = nom.getTrailingIntValue();
            processeur.uiTrack.store (juce::jlimit (0, kTracksPerMotif - 1, numero - 1));
        }

        const bool fait = action == 'c' ? copie (genre, index) : action == 'v' ? colle (genre, index) : efface (genre, index);
        if (fait)
        {
            const juce::String verbe = action == 'c' ? "COPY " : action == 'v' ? "PASTE " : "CLEAR ";
            afficheStatut (verbe + nomGenre (genre) + " " + juce::String (numero));
            flasheControle (cible, action);
        }
        return true;
    }

    // 10. SAMPLE mode: the arrows choose the pad and the bank.
    if (modeSample && ! ctrl && estFleche (code))
    {
        if (code == juce::KeyPress::leftKey)       changePad (-1);
        else if (code == juce::KeyPress::rightKey) changePad (1);
        else if (code == juce::KeyPress::upKey)    changeBanquePad (1);
        else                                        changeBanquePad (-1);
        return true;
    }

    // 11. The sound browser.
    if (navigateurSons && ! ctrl && (estFleche (code) || code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey))
    {
        if (code == juce::KeyPress::returnKey)
            gardeSon();
        else if (code == juce::KeyPress::escapeKey)
            annuleSon();
        else
        {
            const int sens = code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey ? -1 : 1;
            if (maj)
                changeCategorieSons (sens);
            else
                deplaceSonChoisi (sens);
        }
        return true;
    }

    // 12. An LCD mode: Escape and the arrows press the panel's keys.
    const bool modeEcran = menuGlobal || choixMachine || processeur.pageMode.load() >= 0 || modeLongueur || modeTempo
                        || processeur.arpPageOn.load() != 0 || processeur.transpPageOn.load() != 0 || vueSong || songExtra;
    if (! ctrl && modeEcran && (code == juce::KeyPress::escapeKey || estFleche (code)))
    {
        appuie (code == juce::KeyPress::escapeKey ? "exit"
                : code == juce::KeyPress::leftKey ? "left"
                : code == juce::KeyPress::upKey ? "up"
                : code == juce::KeyPress::rightKey ? "right" : "down");
        return true;
    }

    // 13. Backspace, Delete and Return are the panel's EXIT and ENTER.
    if (! ctrl && ! maj && ! projet.isVisible() && (estEffacement (code) || code == juce::KeyPress::returnKey))
    {
        appuie (code == juce::KeyPress::returnKey ? "enter" : "exit");
        return true;
    }

    // 14. Pattern stepping. The status names the pattern chosen (the switch
    // itself follows at the processor's next tick, or at the bar while playing).
    const bool suivant = code == juce::KeyPress::pageUpKey || (ctrl && code == juce::KeyPress::rightKey);
    const bool precedent = code == juce::KeyPress::pageDownKey || (ctrl && code == juce::KeyPress::leftKey);
    if (suivant || precedent)
    {
        const int delta = suivant ? 1 : -1;
        const int choisi = ((processeur.currentPattern.load() + delta) % kMotifBankSize + kMotifBankSize) % kMotifBankSize;
        processeur.stepPattern (delta);
        afficheStatut (patternName (choisi));
        return true;
    }

    // 15. Shift with Left or Right rotates the track while recording is armed.
    if (maj && (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey) && processeur.sequencer.recordFlag.load())
    {
        const bool droite = code == juce::KeyPress::rightKey;
        processeur.rotateTrack (t, droite ? 1 : -1);
        rafraichitMotif();
        afficheStatut (droite ? "SHIFT >" : "SHIFT <");
        return true;
    }

    // 16. The piano keys are played by keyStateChanged.
    if (code != juce::KeyPress::upKey && code != juce::KeyPress::downKey)
        return noteDeTouche (key.getTextCharacter()) >= 0;

    // 17. Up and Down.
    const int sens = code == juce::KeyPress::upKey ? 1 : -1;
    if (choixMachine)
    {
        machineCandidate = machineSuivante (machineCandidate, sens);
        afficheStatut ("KIT: " + machineInfo (machineCandidate).displayName);
    }
    else if (pasOuvert >= 0)
    {
        decaleNoteOuverte (maj ? 12 * sens : sens);
    }
    else if (maj && processeur.sequencer.recordFlag.load() && banqueTenue < 0 && processeur.arpPageOn.load() == 0
             && processeur.transpPageOn.load() == 0)
    {
        const bool fait = processeur.transposeTrack (t, sens);
        rafraichitMotif();
        afficheStatut (fait ? juce::String (sens > 0 ? "NOTES +1" : "NOTES -1") : juce::String ("NOTES: NONE / LIMIT"));
    }
    else
    {
        octaveClavier = juce::jlimit (-kOctaveMax, kOctaveMax, octaveClavier + sens);
        afficheStatut ("OCTAVE " + juce::String (octaveClavier >= 0 ? "+" : "") + juce::String (octaveClavier));
    }
    return true;
}

//==============================================================================
bool PlaqueEditor::keyStateChanged (bool)
{
    // Ctrl chords start no new notes, nor does typing into a text field;
    // notes already held still count, so they end when their keys come up.
    const bool nouvelles = ! modificateursTempsReel().isCommandDown() && ! saisieDeTexte();
    std::set<int> enfoncees;
    for (int i = 0; kRangeePiano[i] != 0; ++i)
        if (toucheEnfoncee ((int) kRangeePiano[i]))
        {
            const int note = noteDeTouche ((juce::juce_wchar) kRangeePiano[i]);
            if (note >= 0 && (nouvelles || notesClavier.count (note) != 0))
                enfoncees.insert (note);
        }
    metAJourNotesClavier (enfoncees);

    if (! toucheEnfoncee (juce::KeyPress::spaceKey))
        espaceTenu = false;

    for (auto it = raccourcisTenus.begin(); it != raccourcisTenus.end();)
    {
        if (toucheEnfoncee (it->first))
        {
            ++it;
            continue;
        }
        const auto nom = it->second;
        it = raccourcisTenus.erase (it);
        relacheControle (nom);
    }
    return false;
}

void PlaqueEditor::metAJourNotesClavier (const std::set<int>& enfoncees)
{
    if (! enfoncees.empty())
        processeur.markEdited (-1.0);

    const int t = pisteCourante (processeur);
    int noteTransposante = -1;

    for (const int note : enfoncees)
    {
        if (notesClavier.count (note) != 0)
            continue;

        if (processeur.transpPageOn.load() != 0)
        {
            notesTransposition.insert (note);
            noteTransposante = note;
            continue;
        }

        if (pasOuvert >= 0)
        {
            const auto choix = pasChoisis();
            appliqueEdition (processeur, [=] (Motif& m) { edition::metNoteChoisis (m, choix, t, note); });
            rafraichitMotif();
        }
        pistesNotesClavier[note] = t + 1;
        derniereNoteClavier = note;
        processeur.keyboardState.noteOn (t + 1, note, kVelociteClavier);
    }

    if (noteTransposante >= 0)
        transposeDepuisNote (noteTransposante);

    for (const int note : notesClavier)
    {
        if (enfoncees.count (note) != 0)
            continue;
        if (notesTransposition.erase (note) != 0)
            continue;   // it transposed and never sounded
        const auto canal = pistesNotesClavier.find (note);
        processeur.keyboardState.noteOff (canal != pistesNotesClavier.end() ? canal->second : t + 1, note, 0.0f);
        if (canal != pistesNotesClavier.end())
            pistesNotesClavier.erase (canal);
    }

    notesClavier = enfoncees;
    if (notesClavier.count (derniereNoteClavier) == 0)
        derniereNoteClavier = notesClavier.empty() ? -1 : *notesClavier.rbegin();
}

void PlaqueEditor::relacheNotesClavier()
{
    const int t = pisteCourante (processeur);
    for (const int note : notesClavier)
    {
        if (notesTransposition.count (note) != 0)
            continue;
        const auto canal = pistesNotesClavier.find (note);
        processeur.keyboardState.noteOff (canal != pistesNotesClavier.end() ? canal->second : t + 1, note, 0.0f);
    }
    notesClavier.clear();
    pistesNotesClavier.clear();
    notesTransposition.clear();
    derniereNoteClavier = -1;
}

void PlaqueEditor::relacheRaccourcisTenus()
{
    while (! raccourcisTenus.empty())
    {
        const auto nom = raccourcisTenus.begin()->second;
        raccourcisTenus.erase (raccourcisTenus.begin());
        relacheControle (nom);
    }
}

void PlaqueEditor::focusLost (FocusChangeType)
{
    // Key releases go to whoever has the focus now: without this a note or
    // a held shortcut would stay down until the keys are touched again here.
    relacheNotesClavier();
    relacheRaccourcisTenus();
    espaceTenu = false;
}
} // namespace zanto::ui::plaque
