// The top bar: what each bar button does, the preset list behind the preset
// name, stepping through presets and patterns, the random commands, and the
// refresh that makes the bar follow the processor.
#include "editor/PlaqueEditor.h"

#include "engine/ParamSlots.h"
#include "processor/PresetLibrary.h"
#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui::plaque
{
namespace
{
constexpr juce::uint32 kTexteLegende = 0xff17181a;   // caption text on its sand background

// An id without a parameter reads as 0, which the callers here treat as the switch being off.
float valeurBrute (ZantoAudioProcessor& p, const char* id)
{
    auto* brut = p.parameters.getRawParameterValue (id);
    return brut != nullptr ? brut->load() : 0.0f;
}
} // namespace

void PlaqueEditor::brancheBarre()
{
    for (auto* l : { &legendePreset, &legendeMotif })
    {
        l->setFont (lookPrincipal.polices->police (14.0f, juce::Font::bold));
        l->setColour (juce::Label::textColourId, juce::Colour (kTexteLegende));
        l->setColour (juce::Label::backgroundColourId, juce::Colour (couleurs::sable));
        l->setJustificationType (juce::Justification::centred);
    }
    // The star of a favourite must have a glyph: the widget typeface has it.
    for (auto* l : { &nomPreset, &nomMotif })
    {
        l->setFont (lookPrincipal.polices->police (14.5f, juce::Font::bold));
        l->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        l->setJustificationType (juce::Justification::centred);
    }
    nomPreset.setColour (juce::Label::textColourId, juce::Colour (couleurs::sable));
    nomMotif.setColour (juce::Label::textColourId, juce::Colour (couleurs::accent));

    // A press on a name reaches the editor, which opens the preset or pattern menu.
    for (auto* l : { &legendePreset, &legendeMotif, &nomPreset, &nomMotif })
        l->setInterceptsMouseClicks (false, false);

    barPresetPrev.onClick = [this] { changePreset (-1); };
    barPresetNext.onClick = [this] { changePreset (+1); };
    barSave.onClick = [this] {
        // Without a current preset there is no name to write to, so the button then acts like
        // save-as.
        if (processeur.currentPresetName.isEmpty())
        {
            promptAndSavePreset();
            return;
        }
        processeur.savePreset (processeur.currentPresetName);
        // Saving can bring back a file that had gone from the folder, so the list and the index
        // are built again.
        rechargeListePresets();
    };
    barSaveAs.onClick = [this] { promptAndSavePreset(); };
    barPatPrev.onClick = [this] { changeMotif (-1); };
    barPatNext.onClick = [this] { changeMotif (+1); };
    barReload.onClick = [this] { processeur.reloadCurrentPreset(); };

    barChange.onClick = [this] {
        // setValueNotifyingHost takes a normalised value, so the two states are written as 0 and
        // 1, and the host learns of the change as with any parameter.
        if (auto* p = processeur.parameters.getParameter ("pattern_change"))
            p->setValueNotifyingHost (valeurBrute (processeur, "pattern_change") != 0.0f ? 0.0f : 1.0f);
        metAJourBarre();
        // The value is read back instead of assumed, so the text tells what the parameter really
        // holds.
        afficheStatut (valeurBrute (processeur, "pattern_change") != 0.0f ? "CHANGE: IMMEDIATE" : "CHANGE: AT PATTERN END");
    };

    // The fill lasts exactly as long as the button is held down.
    barFill.onStateChange = [this] {
        // The callback also fires when the mouse merely enters or leaves the button. Comparing
        // with the flag keeps those calls from storing it again and repeating the status text.
        const bool enfonce = barFill.isDown();
        if (enfonce != (processeur.sequencer.fillActive.load() != 0))
        {
            processeur.sequencer.fillActive.store (enfonce ? 1 : 0);
            if (enfonce)
                afficheStatut ("FILL");
        }
    };

    barLink.onClick = [this] {
        const bool etait = processeur.instanceLinkEnabled;
        // A false result counts as an error only when switching on; when switching off it is
        // ignored.
        const bool ok = processeur.setLinkEnabled (! etait);
        if (! etait && ! ok)
        {
            // A link that cannot bind its socket is switched off again, not left half on.
            processeur.setLinkEnabled (false);
            afficheStatut ("LINK ERROR");
        }
        else
        {
            afficheStatut (etait ? "LINK OFF" : "LINK ON");
        }
        // Needed on both paths: the button takes its state from the processor, so after a failed
        // start it does not stay lit by the click alone.
        metAJourBarre();
    };

    barAll.onClick = [this] {
        // fetch_xor flips the bit in one atomic step and returns the value from before, so an old
        // 0 means that the switch is now on.
        const bool maintenant = processeur.allTracks.fetch_xor (1) == 0;   // the audio thread reads it
        afficheStatut (maintenant ? "ALL TRACKS ON" : "ALL TRACKS OFF");
        metAJourBarre();
    };

    barMode.onClick = [this] {
        // Changes no pattern by itself. The flag is read later by the random commands, which then
        // clear instead of draw.
        modeEffacement = ! modeEffacement;
        barMode.setToggleState (modeEffacement, juce::dontSendNotification);
        barMode.setButtonText (modeEffacement ? "CLEAR" : "RANDOM");
        afficheStatut (modeEffacement ? "MODE CLEAR" : "MODE RANDOM");
    };

    barEtendue.onClick = [this] {
        // Widens the step and note commands from the 16 steps of the page to the whole track. The
        // parameter and synth commands take no step range and ignore it.
        etenduePiste = ! etenduePiste;
        barEtendue.setToggleState (etenduePiste, juce::dontSendNotification);
        barEtendue.setButtonText (etenduePiste ? "TRACK" : "PAGE");
        afficheStatut (etenduePiste ? "RND : TRACK" : "RND : PAGE");
    };

    // The handler keeps its own copy of the pointer b. commandeAleatoire tells the four buttons
    // apart by nomCommande alone, so a renamed button must be renamed there too.
    for (auto* b : { &barSteps, &barNotes, &barParams, &barSynth })
        b->onClick = [this, b] { commandeAleatoire (b->nomCommande); };

    barUndo.onClick = [this] { annuleRetablit (false); };
    barRedo.onClick = [this] { annuleRetablit (true); };

    barProject.onClick = [this] {
        // Colours are handed over on each click, before the panel opens, so a theme changed while
        // it was closed still reaches it.
        projet.appliqueCouleurs (themeSombre);
        if (projet.isVisible())
            projet.ferme();
        else
            projet.ouvre();
    };

    boutonTheme.onClick = [this] { basculeTheme(); };

    for (auto* b : boutonsBarre)
    {
        // Without this a click on the bar would take the keyboard focus away from the component
        // that has it.
        b->setWantsKeyboardFocus (false);
        b->surClicDroit = [this, b] { menuMidiSeul (b->nomCommande, {}, b); };
    }
}

//==============================================================================
void PlaqueEditor::metAJourBarre()
{
    // No notification goes out, because a refresh must not run the button's onClick as if it had
    // been pressed.
    barLink.setToggleState (processeur.instanceLinkEnabled, juce::dontSendNotification);
    barAll.setToggleState (processeur.allTracks.load() != 0, juce::dontSendNotification);

    juce::String preset ("--  NONE");
    // An index of -1, or one past the end of the list, keeps the NONE text.
    if (indexPreset >= 0 && indexPreset < listePresets.size())
    {
        preset.clear();
        // Favourites stand at the front of the list, so a comparison with their number is enough
        // to tell them. Index 4 with the name Bass reads "05  BASS", with a star before it when
        // there are at least five favourites.
        if (indexPreset < nombreFavoris)
            preset << juce::String::fromUTF8 ("\xe2\x98\x85") << " ";   // ★
        preset << juce::String (indexPreset + 1).paddedLeft ('0', 2) << "  " << listePresets[indexPreset].toUpperCase();
    }
    nomPreset.setText (preset, juce::dontSendNotification);

    juce::String motif = patternName (processeur.currentPattern.load());
    // A negative value means that no pattern is waiting; otherwise the waiting one follows the
    // current one after a ">".
    const int enAttente = processeur.queuedPatternShown.load();
    if (enAttente >= 0)
        motif << ">" << patternName (enAttente);
    nomMotif.setText (motif, juce::dontSendNotification);

    const juce::String change = valeurBrute (processeur, "pattern_change") != 0.0f ? "JUMP" : "SEQ";
    if (barChange.getButtonText() != change)
        barChange.setButtonText (change);

    // An edit waiting for its undo step can already be undone.
    const auto& historique = processeur.undoHistory;
    // These are the same conditions annuleRetablit tests; they must change together, or an enabled
    // button would answer NO UNDO.
    barUndo.setEnabled (! historique.undoStack.empty() || historique.undoPending);
    barRedo.setEnabled (! historique.redoStack.empty());
}

void PlaqueEditor::rechargeListePresets()
{
    listePresets = listPresetsFavouritesFirst();
    nombreFavoris = 0;
    // Only favourites present in the list are counted. If three are stored and one has no preset
    // left, the count is 2; counting 3 would put a star on an ordinary preset.
    for (const auto& favori : loadFavourites())
        if (listePresets.contains (favori))
            ++nombreFavoris;
    // A name that is not in the list gives -1, which the bar shows as no preset.
    indexPreset = listePresets.indexOf (processeur.currentPresetName);
    metAJourBarre();
}

void PlaqueEditor::changePreset (int delta)
{
    // The name must be taken before the list is replaced, since afterwards the same index may
    // point at another preset.
    const auto nomAvant = indexPreset >= 0 && indexPreset < listePresets.size() ? listePresets[indexPreset] : juce::String();
    const auto listeAvant = listePresets;

    listePresets = listPresetsFavouritesFirst();
    nombreFavoris = 0;
    for (const auto& favori : loadFavourites())
        if (listePresets.contains (favori))
            ++nombreFavoris;

    // Files come and go between two clicks: the step starts from the same
    // name, not from the same place in the list.
    if (listePresets != listeAvant)
    {
        // The preset last shown is preferred if it still exists, then the loaded one. If neither
        // is in the list the index becomes -1, and the step below starts from one end.
        const auto& nom = nomAvant.isNotEmpty() && listePresets.contains (nomAvant) ? nomAvant
                                                                                     : processeur.currentPresetName;
        indexPreset = listePresets.indexOf (nom);
    }

    const int n = listePresets.size();
    // Must come before the wrap below, which would otherwise divide by zero.
    if (n == 0)
        return;

    // In C++ the remainder of a negative number is negative, hence the added n: with 5 presets,
    // one back from 0 gives (-1 % 5 + 5) % 5 = 4. Without a valid index, a step forward takes the
    // first preset and a step back the last.
    if (indexPreset >= 0 && indexPreset < n)
        indexPreset = ((indexPreset + delta) % n + n) % n;
    else
        indexPreset = delta <= 0 ? n - 1 : 0;

    // The index moves on even when the file cannot be read: the label names it.
    processeur.loadPreset (listePresets[indexPreset], true);
    metAJourBarre();
}

void PlaqueEditor::changeMotif (int delta)
{
    auto* choix = processeur.parameters.getParameter ("pattern_select");
    if (choix == nullptr)
        return;
    // Counts from currentPattern, not from a waiting pattern, so a second click before the change
    // takes place aims at the same neighbour again. The bank wraps at both ends.
    const int i = ((processeur.currentPattern.load() + delta) % kMotifBankSize + kMotifBankSize) % kMotifBankSize;
    // The change goes through the parameter, so the host is told; the index must first be
    // converted to the normalised range.
    choix->setValueNotifyingHost (choix->convertTo0to1 ((float) i));
}

int PlaqueEditor::slotApprentissage (const juce::String& nom) const
{
    // The two pattern arrows have fixed learn slots of their own; other names are looked up in the
    // processor.
    if (nom == "barPatPrev")
        return kLearnSlotPrevPattern;
    if (nom == "barPatNext")
        return kLearnSlotNextPattern;
    return processeur.findLearnSlot (nom);
}

juce::String PlaqueEditor::categorieCommande (const juce::String& nom, const juce::String& etiquette,
                                              juce::String& libelleLong)
{
    // The caption is the default long label, and the branches below replace it where it says too
    // little. The first matching test returns, so the order counts when a name could fit two of
    // them.
    libelleLong = etiquette;
    auto un = [&nom] (std::initializer_list<const char*> noms) {
        for (auto* n : noms)
            if (nom == n)
                return true;
        return false;
    };

    if (nom.startsWith ("track"))
    {
        // Takes one character only, which fits track numbers up to 9; step numbers can be longer
        // and are read whole.
        libelleLong = "Track " + nom.getLastCharacters (1);
        return "Tracks";
    }
    if (nom.startsWith ("step"))
    {
        libelleLong = "Step " + juce::String (nom.getTrailingIntValue());
        return "Steps";
    }
    if (un ({ "copy", "clear", "paste" }))
    {
        // The names differ from what the keys do in this list: copy is shown as REC, clear as PLAY
        // and paste as STOP.
        libelleLong = nom == "copy" ? "REC" : nom == "clear" ? "PLAY" : "STOP";
        return "Transport";
    }
    if (un ({ "fill", "tempo" }))
        return "Transport";
    if (un ({ "pagePrev", "pageNext" }))
    {
        libelleLong = nom == "pagePrev" ? "EDIT -" : "EDIT +";
        return "Navigation";
    }
    if (un ({ "up", "down", "left", "right", "enter", "exit", "function" }))
        return "Navigation";
    if (nom.startsWith ("rnd"))
    {
        libelleLong = "Random " + etiquette;
        return "Random";
    }
    if (nom == "global")
    {
        libelleLong = "GLOBAL (machine / song)";
        return "Kit & song";
    }
    if (nom == "kit")
    {
        libelleLong = "KIT (sounds)";
        return "Kit & song";
    }
    if (nom == "poly")
    {
        libelleLong = "PATTERN / SONG";
        return "Kit & song";
    }
    if (un ({ "bank", "arp", "transp", "swing", "slide", "scaleSetup", "trigSelect" }))
        return "Bank & modes";
    // A control that no test above knows is grouped here, so a new one needs its own entry to
    // appear elsewhere.
    return "Other";
}

//==============================================================================
int PlaqueEditor::premierPasAleatoire() const
{
    if (etenduePiste || processeur.allTracks.load() != 0)
        return 0;
    // The page is held within the existing ones. pageVue 2 gives step 32 when there are four
    // pages, but 16 when there are only two; a negative page counts as the first.
    return 16 * juce::jmin (juce::jmax (pageVue, 0), nombrePages() - 1);
}

int PlaqueEditor::nombrePasAleatoire() const
{
    // A count of -1 goes with the start at 0 and stands for the whole track. Both methods must
    // test the same condition, or start and count would no longer belong together.
    return etenduePiste || processeur.allTracks.load() != 0 ? -1 : 16;
}

void PlaqueEditor::appliqueAleatoire (const juce::String& nom, const std::function<void (int)>& aleatoire,
                                      const std::function<void (int)>& efface)
{
    // Read once, so the action and the status text speak of the same track even if the selection
    // changes meanwhile.
    const int piste = processeur.uiTrack.load();
    if (modeEffacement)
        efface (piste);
    else
        aleatoire (piste);
    metAJourBarre();
    afficheStatut ((modeEffacement ? "CLEAR " : "RND ") + nom + " T" + juce::String (piste + 1));
}

void PlaqueEditor::commandeAleatoire (const juce::String& commande)
{
    // Steps held beside the open one take the command for themselves.
    const bool surPasTenus = pasOuvert >= 0 && pasTenus != 0 && banqueTenue < 0 && ! (vueSong && songExtra)
                             && processeur.arpPageOn.load() == 0 && ! modeLongueur;
    // Returns even for a command it does not know, so a command given with steps held never
    // reaches the page or the track as well.
    if (surPasTenus)
    {
        if (commande == "barSteps")
            pasAleatoires (false, pasTenus);
        else if (commande == "barNotes")
            pasAleatoires (true, pasTenus);
        else if (commande == "barParams")
            verrousAleatoires (false, pasTenus);
        else if (commande == "barSynth")
            verrousAleatoires (true, pasTenus);
        return;
    }

    auto& p = processeur;
    // The label follows the range: STEPS for the whole track, PAGE for 16 steps. The range itself
    // is worked out inside the lambdas, when the action runs.
    if (commande == "barSteps")
        appliqueAleatoire (etenduePiste || p.allTracks.load() != 0 ? "STEPS" : "PAGE",
                           [this, &p] (int t) { p.randomiseSteps (t, premierPasAleatoire(), nombrePasAleatoire()); },
                           [this, &p] (int t) { p.clearSteps (t, premierPasAleatoire(), nombrePasAleatoire()); });
    else if (commande == "barNotes")
        appliqueAleatoire ("NOTES",
                           [this, &p] (int t) { p.randomiseNotes (t, premierPasAleatoire(), nombrePasAleatoire()); },
                           [this, &p] (int t) { p.resetNotes (t, premierPasAleatoire(), nombrePasAleatoire()); });
    else if (commande == "barParams")
        appliqueAleatoire ("PARAMS", [&p] (int t) { p.randomiseSoundPages (t); }, [&p] (int t) { p.resetSoundPages (t); });
    else if (commande == "barSynth")
        appliqueAleatoire ("SYNTH", [&p] (int t) { p.randomiseMachinePage (t); }, [&p] (int t) { p.resetMachinePage (t); });
}

//==============================================================================
void PlaqueEditor::lacheLooks()
{
    // The framework wants no component to use a look when the look is
    // destroyed; the theme button is declared before its look, and a
    // component may have been given one anywhere in the tree.
    std::function<void (juce::Component&)> lache = [&] (juce::Component& c) {
        // getLookAndFeel also reports a look inherited from a parent. Each component is therefore
        // handled before its children: once the parent has let go, a child still showing one of
        // the two looks has it set on itself.
        const auto* look = &c.getLookAndFeel();
        if (look == &lookPrincipal || look == &lookOption)
            c.setLookAndFeel (nullptr);
        for (auto* enfant : c.getChildren())
            lache (*enfant);
    };
    // Starts at the editor itself, because a look set there is inherited by the components below
    // it.
    lache (*this);
}
} // namespace zanto::ui::plaque
