/*
 * Holds the state the six pages share and carries it between the processor and the screen. Opening
 * reads the names, the pattern bank and the track from the processor, a timer then refreshes the
 * hit counts and runs down the status text, and closing stops it. User commands come from one
 * button table, built once, whose actions call the page methods. Going to a page, moving to
 * another track and closing each give back a sound under audition first. Names are always replaced
 * before their list boxes are told, because the boxes ask for the row count at once.
 */
#include "project_panel/ProjetZanto.h"

#include "processor/PresetLibrary.h"
#include "processor/SoundFiles.h"
#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui
{
namespace
{
constexpr int kMsStatut = 3000;   // a status text stays 3 s
constexpr int kMsTic = 250;       // the open panel's 4 Hz tick

void prepareListe (juce::ListBox& liste, juce::Component& parent)
{
    liste.setRowHeight (22);
    liste.setOutlineThickness (1);
    if (auto* vue = liste.getViewport())
    {
        vue->setScrollBarsShown (true, false, false, false);
        // Neither the list nor its viewport takes the keyboard, so clicking a row does not pull
        // key presses away from whoever handles them.
        vue->setWantsKeyboardFocus (false);
    }
    liste.setWantsKeyboardFocus (false);
    parent.addAndMakeVisible (liste);
}
} // namespace

ProjetZanto::ProjetZanto (ZantoAudioProcessor& p)
    : processeur (p),
      copieMotif (makeMotif())
{
    prepareListe (boitePresets, *this);
    prepareListe (boiteSons, *this);
    prepareListe (boiteMidi, *this);   // added last, it lies above the other two
    setWantsKeyboardFocus (false);

    champNom.setMultiLine (false);
    champNom.setReturnKeyStartsNewLine (false);
    champNom.setFont (policePanneau (16.0f));
    champNom.setJustification (juce::Justification::centredLeft);
    // The field also names sounds and MIDI profiles on their pages; only on
    // the PROJECT page does Return rename the selected preset. Elsewhere it
    // would rename (and so load) a preset the user cannot even see, losing
    // the instrument's unsaved state.
    champNom.onReturnKey = [this] { if (page == 0) renommePreset(); };
    champNom.onEscapeKey = [this] { ferme(); };
    addAndMakeVisible (champNom);

    construitBoutons();

    // The one-shot call does not belong to the panel and is not stopped with its timer, so each
    // step passed to it has to check for itself that the panel still exists.
    planifie = [] (int ms, std::function<void()> etape) { juce::Timer::callAfterDelay (ms, std::move (etape)); };
    horloge = [] { return juce::Time::getMillisecondCounter(); };
    montreDossier = [] (const juce::File& dossier) { dossier.revealToUser(); };

    // Until the editor hands over its palette: cream on a dark teal.
    appliqueCouleurs (0xffcbe7e4, 0xff1a2628, 0xff6f8a88);
    // The panel is built hidden, and its timer is not started until ouvre.
    setVisible (false);
}

ProjetZanto::~ProjetZanto()
{
    // The editor is going: no audition may outlive it, neither a borrowed
    // sound nor a note whose delayed note-off would now find no panel.
    termineAuditions();
}

void ProjetZanto::construitBoutons()
{
    // Adds one row with empty bounds, so a button can be neither drawn nor hit until a layout has
    // placed it. Labels such as RENAME occur on several pages, but the ids must be unique because
    // the lookups stop at the first match.
    const auto ligne = [this] (const char* id, const char* libelle, int pageBouton, std::function<void()> action)
    {
        boutons.push_back ({ id, libelle, {}, std::move (action), pageBouton });
    };

    // Row order is drawing order and hit-test order.
    ligne ("load", "LOAD", 0, [this] { chargePreset(); });
    ligne ("favori", "FAVORITE", 0, [this] { basculeFavori(); });
    ligne ("new", "NEW", 0, [this] { nouveauPreset(); });
    ligne ("save", "SAVE", 0, [this] { sauvePreset(); });
    ligne ("saveAs", "SAVE AS", 0, [this] { sauvePresetSous(); });
    ligne ("rename", "RENAME", 0, [this] { renommePreset(); });
    ligne ("saveSound", "SAVE PATCH", 0, [this] { sauvePatch(); });
    ligne ("playSon", "PLAY", 0, [this] { rejoueSon(); });
    ligne ("loadSound", "LOAD PATCH", 0, [this] { chargePatch(); });
    ligne ("close", "CLOSE", -1, [this] { ferme(); });
    // The flag is set before the move because deplaceSelection reads it to decide which of the two
    // lists to step.
    ligne ("presetUp", "UP", 0, [this] { presetsActifs = true; deplaceSelection (-1); });
    ligne ("presetDown", "DOWN", 0, [this] { presetsActifs = true; deplaceSelection (+1); });
    ligne ("patchUp", "UP", 0, [this] { presetsActifs = false; deplaceSon (-1); });
    ligne ("patchDown", "DOWN", 0, [this] { presetsActifs = false; deplaceSon (+1); });
    ligne ("inverser", "LIGHT / DARK", -1, [this] { inverseCouleurs(); });
    ligne ("defauts", "DEFAULTS", 4, [this]
    {
        processeur.resetShortcuts();
        afficheMessage ("SHORTCUTS: DEFAULTS BACK");
    });
    ligne ("dispo", "AZERTY", 4, [this]
    {
        azerty = ! azerty;
        // The button shows the layout now in use, not the one a click would bring.
        if (auto* b = bouton ("dispo"))
            b->libelle = azerty ? "AZERTY" : "QWERTY";
        resized();
        repaint();
    });
    ligne ("songMode", "SONG MODE", 1, [this] { basculeModeSong(); });
    ligne ("songPlay", "PLAY FROM ROW", 1, [this] { joueDepuisLigne(); });
    ligne ("songStop", "STOP", 1, [this] { arreteSong(); });
    ligne ("songIns", "INSERT", 1, [this] { commandeLigneSong (0); });
    ligne ("songDup", "DUPLICATE", 1, [this] { commandeLigneSong (2); });
    ligne ("songDel", "DELETE ROW", 1, [this] { commandeLigneSong (3); });
    ligne ("smpRescan", "RESCAN", 2, [this] { rescanneBanques(); });
    ligne ("smpReveal", "OPEN FOLDER", 2, [this] { ouvreDossierSamples(); });
    ligne ("sndSave", "SAVE SOUND", 3, [this] { sauveSon(); });
    ligne ("sndLoad", "LOAD SOUND", 3, [this] { chargePatch(); });
    ligne ("sndPlay", "PLAY", 3, [this] { rejoueSon(); });
    ligne ("sndRename", "RENAME", 3, [this] { renommeSon(); });
    ligne ("sndDelete", "DELETE", 3, [this] { supprimeSon(); });
    ligne ("midiLoad", "LOAD PROFILE", 5, [this] { chargeProfil(); });
    ligne ("midiSave", "SAVE AS PROFILE", 5, [this] { sauveProfil(); });
    ligne ("midiDelete", "DELETE", 5, [this] { supprimeProfil(); });
    ligne ("midiPickup", "PICKUP", 5, [this] { basculePickup(); });
}

// The pointer leads into the vector itself and would dangle if a row were added, so use it at once
// and do not store it.
BoutonProjet* ProjetZanto::bouton (const juce::String& id)
{
    for (auto& b : boutons)
        if (b.id == id)
            return &b;
    return nullptr;
}

juce::Rectangle<int> ProjetZanto::boutonParId (const juce::String& id) const
{
    for (const auto& b : boutons)
        if (b.id == id)
            return b.zone;
    return {};
}

//==============================================================================
void ProjetZanto::appliqueCouleurs (juce::uint32 premiere, juce::uint32 deuxieme, juce::uint32 accent)
{
    // The palette is stored as it was given, not swapped, so that inverseCouleurs can apply the
    // same three values again after flipping the flag.
    couleursBase = { premiere, deuxieme, accent };
    // As inverse starts out true, the first palette passed by the constructor gives the dark
    // 0xff1a2628 as background and the pale 0xffcbe7e4 as text.
    couleurFond = juce::Colour (inverse ? deuxieme : premiere);
    couleurTexte = juce::Colour (inverse ? premiere : deuxieme);
    couleurAccent = juce::Colour (accent);

    for (auto* liste : { &boitePresets, &boiteSons, &boiteMidi })
    {
        // The child components keep their own colours and would stay in the old palette if only
        // the panel were repainted.
        liste->setColour (juce::ListBox::backgroundColourId, couleurFond);
        liste->setColour (juce::ListBox::outlineColourId, couleurTexte);
        liste->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, couleurTexte);
    }

    champNom.setColour (juce::TextEditor::backgroundColourId, couleurFond);
    champNom.setColour (juce::TextEditor::textColourId, couleurTexte);
    champNom.setColour (juce::TextEditor::highlightedTextColourId, couleurFond);
    champNom.setColour (juce::TextEditor::highlightColourId, couleurTexte);
    champNom.setColour (juce::TextEditor::outlineColourId, couleurTexte);
    champNom.setColour (juce::TextEditor::focusedOutlineColourId, couleurTexte);
    champNom.setColour (juce::CaretComponent::caretColourId, couleurTexte);
    // The field's text colour only reaches text typed from now on.
    champNom.applyColourToAllText (couleurTexte);
    champNom.setTextToShowWhenEmpty ("UNTITLED", couleurAccent);
    repaint();
}

void ProjetZanto::appliqueCouleurs (bool themeSombre)
{
    // The LCD palettes {background, ink, dim} of the two themes.
    if (themeSombre)
        appliqueCouleurs (0xffffffd8, 0xff000000, 0xff6a6a55);
    else
        appliqueCouleurs (0xfff3f3ef, 0xff1b1d1c, 0xff6c706c);
}

void ProjetZanto::inverseCouleurs()
{
    inverse = ! inverse;
    appliqueCouleurs (couleursBase[0], couleursBase[1], couleursBase[2]);
}

//==============================================================================
void ProjetZanto::ouvre()
{
    // The lists come first, since the preset is looked up and selected by its row further down.
    rechargeListes();

    // A bank holds 16 patterns, so pattern 37 opens bank 2, counted from 0.
    banqueAffichee = juce::jlimit (0, 7, processeur.currentPattern.load() / 16);
    piste = juce::jlimit (0, 5, processeur.uiTrack.load());
    // Reset to a value that is neither a row number nor the -1 used after NEW, before
    // synchroniseNom runs below.
    lignePresetSynchro = -2;

    const auto& courant = processeur.currentPresetName;
    if (courant.isNotEmpty())
    {
        // A preset name that is not in the list leaves the selection as it was.
        const int ligne = nomsPresets.indexOf (courant);   // case-sensitive
        if (ligne >= 0)
            boitePresets.selectRow (ligne);
    }

    synchroniseNom();
    compteCoups();

    setVisible (true);
    toFront (false);
    resized();
    startTimer (kMsTic);
    repaint();
}

void ProjetZanto::ferme()
{
    // Only the borrowed sound is given back here. Test notes still sounding need nothing, because
    // the panel object lives on and their delayed note-offs still arrive.
    if (ecouteEnCours)
        restaureSon();
    stopTimer();
    setVisible (false);
}

void ProjetZanto::choisitPage (int n)
{
    // Even choosing the page already shown ends an audition, since the old and new page are not
    // compared.
    if (ecouteEnCours)
        restaureSon();
    page = juce::jlimit (0, 5, n);
    // Entering the MIDI page reads the names from disk again, so profiles added since the panel
    // was opened appear.
    if (n >= 5)
        rechargeListes();
    // These two pages start from the editor's current track, which may have changed since the
    // panel was opened; the other pages keep the panel's own choice.
    if (page == 2 || page == 3)
        piste = juce::jlimit (0, 5, processeur.uiTrack.load());
    borneSelectionSong();
    resized();
    repaint();
}

void ProjetZanto::choisitPiste (int n)
{
    // Choosing the track that is being auditioned keeps the audition running, while any other
    // choice gives the sound back before piste changes.
    if (ecouteEnCours && n != pisteEcoute)
        restaureSon();
    piste = juce::jlimit (0, 5, n);
    // The choice is written to the processor too, so the next reading of uiTrack in ouvre or
    // choisitPage finds the same track.
    processeur.uiTrack.store (piste);
    repaint();
}

void ProjetZanto::afficheMessage (const juce::String& texte)
{
    texteStatut = texte;
    // A new text starts the full time again, whatever was left of the previous one.
    decompteStatut = kMsStatut;
    repaint();
}

void ProjetZanto::rechargeListes()
{
    nomsPresets = listPresetsFavouritesFirst();
    nomsSons = listSounds();
    profils = listMidiProfiles();
    // Kept in step with profils, entry for entry, so one row number serves both.
    nomsProfils.clear();
    for (const auto& profil : profils)
        nomsProfils.add (profil.name);

    // A list box keeps its selection by row number, not by name, so after a change of order the
    // caller has to select the wanted name again.
    boitePresets.updateContent();
    boiteSons.updateContent();
    boiteMidi.updateContent();
}

void ProjetZanto::timerCallback()
{
    if (decompteStatut > 0)
    {
        // From 3000 in steps of 250 the text goes at the twelfth tick. The first tick may come at
        // once, so it stays between 2.75 and 3 seconds.
        decompteStatut -= kMsTic;
        if (decompteStatut <= 0)
            texteStatut.clear();
    }
    // Counted again at each tick so that edits made while the panel is open show up.
    compteCoups();
    repaint();
}

void ProjetZanto::deplaceSelection (int delta)
{
    if (presetsActifs)
    {
        const int n = nomsPresets.size();
        int r = lignePresetSelectionnee() + delta;
        // Of ten presets, a step down from row 9 gives 10 and is brought back to 9. With no
        // presets the upper bound is held at 0 and the next test skips the selection.
        r = r < 0 ? 0 : juce::jmin (r, juce::jmax (0, n - 1));
        if (n > 0)
            boitePresets.selectRow (r);
        synchroniseNom();
        return;
    }

    deplaceSon (delta);   // selecting a sound auditions it
}

//==============================================================================
juce::Font ProjetZanto::policePanneau (float taille, int style)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), taille, style);
}

std::unique_ptr<juce::ComponentTraverser> ProjetZanto::createKeyboardFocusTraverser()
{
    return nullptr;   // the panel takes no part in focus traversal
}
} // namespace zanto::ui
