#pragma once

#include "engine/Motif.h"
#include "processor/MidiProfiles.h"
#include "project_panel/ModeleMidi.h"
#include "project_panel/ToucheClavier.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace zanto
{
class ZantoAudioProcessor;
}

namespace zanto::ui
{
class ProjetZanto;

/** The model of the sound list: the names of the Sounds folder. */
class ModeleSons : public juce::ListBoxModel
{
public:
    explicit ModeleSons (ProjetZanto& p) : panneau (p) {}
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;

private:
    ProjetZanto& panneau;
};

/** One row of the panel's button table. Empty bounds: not shown, not clickable. */
struct BoutonProjet
{
    juce::String id;
    juce::String libelle;
    juce::Rectangle<int> zone;
    std::function<void()> action;   // none yet for the rows of pages still to come
    int page = -1;                  // the page that shows it, -1 every page
};

/** A row of cells laid left to right from a start, on one line: each cell
    and the gap after it take what they ask of the width still left, so at the
    smallest sizes the last cells shrink to nothing (an empty zone is neither
    drawn nor clickable). The frame lays its tabs and every page its bottom
    buttons with it. */
struct RangeeCellules
{
    int x = 0, y = 0, hauteur = 0;
    int reste = 0;   // width still free, px

    /** The next cell, at most `largeur` wide, then a gap of at most `ecart`. */
    juce::Rectangle<int> prend (int largeur, int ecart = 0)
    {
        const int w = juce::jmin (largeur, reste);
        const juce::Rectangle<int> cellule { x, y, w, hauteur };
        x += w;
        reste -= w;
        const int g = juce::jmin (ecart, reste);
        x += g;
        reste -= g;
        return cellule;
    }
};

/** One command a key of the SHORTCUTS page can carry. */
struct CommandeRaccourci
{
    juce::String nom;          // the control's command name ("track1"), as the shortcut table stores it
    juce::String libelle;      // short label
    juce::String libelleLong;  // may be empty
    juce::String categorie;    // may be empty
};

/*  The project panel: a full overlay over the front plate with six pages
    (PROJECT, SONG, SAMPLES, SOUNDS, SHORTCUTS, MIDI) chosen by a row of tabs.
    This file's class is the shared frame: the button table, colours, opening
    and closing, the tab row and status line, the common layout, and the
    dispatch of painting and mouse input to the pages. Each page lives in a
    file of its own (PageProjet.cpp, PageSong.cpp, ...).

    Message thread only. The panel reads the processor whenever it opens,
    paints or ticks, writes uiTrack with an atomic store, and changes
    everything else through the processor's operations. Its 4 Hz timer runs
    only while it is open, so a closed panel costs nothing. */
class ProjetZanto : public juce::Component,
                    public juce::ListBoxModel,
                    public juce::Timer
{
public:
    explicit ProjetZanto (ZantoAudioProcessor& processor);
    ~ProjetZanto() override;

    // Component
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // ListBoxModel of the preset list (PageProjet.cpp)
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    // Timer: every 250 ms while open.
    void timerCallback() override;

    //==========================================================================
    // Frame

    /** Background, ink and dim of the theme's LCD palette; with `inverse`
        set the first two swap (the panel is then drawn in the LCD's ink). */
    void appliqueCouleurs (juce::uint32 premiere, juce::uint32 deuxieme, juce::uint32 accent);
    /** The same with the LCD palette of the DARK (true) or LIGHT theme. */
    void appliqueCouleurs (bool themeSombre);
    void inverseCouleurs();

    void ouvre();
    void ferme();
    void choisitPage (int n);
    void choisitPiste (int n);

    /** Shows a status text in the tab row for 3000 ms. */
    void afficheMessage (const juce::String& texte);

    /** Presets, sounds and MIDI profiles read again from the processor. */
    void rechargeListes();

    /** The bounds of the button with that identifier, empty when none. */
    juce::Rectangle<int> boutonParId (const juce::String& id) const;

    void dessineBouton (juce::Graphics&, const BoutonProjet&) const;

    /** The framework's default monospaced typeface: every text of the panel. */
    static juce::Font policePanneau (float taille, int style = juce::Font::bold);

    /** Moves the preset list's selection after it was used last, else the
        sound list's (the editor's up and down arrows while the panel shows). */
    void deplaceSelection (int delta);

    //==========================================================================
    // PROJECT page (PageProjet.cpp)

    bool chargePreset();
    bool sauvePreset();
    bool sauvePresetSous();
    bool renommePreset();
    bool basculeFavori();
    void nouveauPreset();
    void choisitMotif (int motif);
    void choisitBanqueMotifs (int banque);
    void compteCoups();
    void synchroniseNom();

    int lignePresetSelectionnee() const;
    juce::String presetSelectionne() const;
    void selectionPreset (int ligne);
    int pisteCourante() const noexcept { return piste; }
    juce::Rectangle<int> celluleMotif (int motif) const;
    juce::Rectangle<int> celluleBanque (int banque) const;
    juce::Rectangle<int> cellulePiste (int piste) const;

    /** What a preset row and a pattern cell of the shown bank read. */
    juce::String texteLignePreset (int ligne) const;
    juce::String texteCelluleMotif (int cellule) const;

    //==========================================================================
    // SOUNDS page (PageSons.cpp): what the frame needs of it.

    /** Gives back the sound an audition set aside, if any. */
    void restaureSon();

    //==========================================================================
    // SONG page (PageSong.cpp): what the frame needs of it.

    int lignesVisibles() const;
    void borneSelectionSong();

    //==========================================================================
    // SONG, SAMPLES and SOUNDS pages: song cells, pads, sound auditions and
    // sound files (PageSong.cpp, PageSamples.cpp, PageSons.cpp)

    /** What a song cell reads; empty past the song's end. Column -1 is the
        row number, 6 the mutes (drawn as boxes, no text). */
    juce::String texteCelluleSong (int ligne, int colonne) const;
    /** A shown cell's rectangle in panel pixels, empty when not shown. */
    juce::Rectangle<int> rectangleCelluleSong (int ligne, int colonne) const;
    /** Columns 0..4 through the editor's song cells, 5 (BPM) here. */
    void modifieCelluleSong (int ligne, int colonne, int delta);
    void basculeModeSong();
    void joueDepuisLigne();
    void arreteSong();
    /** An editor song-row command (0 insert after, 2 duplicate, 3 delete)
        on the selected row, the selection following it. */
    void commandeLigneSong (int code);

    juce::Rectangle<int> ligneBanque (int i) const;
    juce::Rectangle<int> cellulePad (int i) const;
    /** Plays a pad of the track's bank for 900 ms. */
    void ecouterSonSample (int pad);
    void rescanneBanques();
    void ouvreDossierSamples();

    void ecoutePatch (int ligne);
    bool chargePatch();
    bool sauvePatch();
    /** A test note on the track: on 160 ms from now, off 1100 ms later. */
    void jouerApres (int pisteNote);
    void rejoueSon();
    bool sauveSon();
    bool renommeSon();
    bool supprimeSon();
    void selectionSon (int ligne);
    void deplaceSon (int delta);
    int ligneSonSelectionnee() const;
    juce::String texteNom() const;
    void ecritNom (const juce::String& texte);

    /** What closing the panel for good must end: the audition's sound is
        given back, and every audition note still sounding is released. */
    void termineAuditions();

    //==========================================================================
    // SHORTCUTS page (PageRaccourcis.cpp): the on-screen keyboard and its key menu.

    /** Rebuilds touches for the current layout inside area (kept in zoneClavier). */
    void construitClavier (juce::Rectangle<int> area);
    /** The cap of the first non-modifier key with that code; empty when none. */
    juce::Rectangle<int> toucheParCode (int code) const;
    static juce::String nomFonctionTouche (int code) { return ui::nomFonctionTouche (code); }
    /** The short label of the command of that name; the name itself when none. */
    juce::String libelleCommande (const juce::String& nom) const;
    /** The key menu: built here, shown by menuTouche, its result handled by
        resultatMenuTouche (ids: 1 the key's default, 100 + index in commandes). */
    juce::PopupMenu construitMenuTouche (const ToucheClavier& touche) const;
    void menuTouche (const ToucheClavier& touche);
    void resultatMenuTouche (int code, int resultat);
    /** Binds the command to the key; an empty name gives the key its default. */
    void assigneTouche (int code, const juce::String& nom);
    /** What a cap shows under its label: the bound command's label, else the
        key's own function; strong (ink, bold) when bound, and for SHIFT. */
    struct ApparenceTouche
    {
        juce::String commande;   // the bound command's name, empty when none
        juce::String texteBas;
        bool fort = false;
    };
    ApparenceTouche apparenceTouche (const ToucheClavier& touche) const;
    /** What the line under the keyboard lists: bound codes no cap has. */
    juce::String texteAutresTouches() const;

    /** Shows a built menu and hands its result on (0: dismissed). Empty: the
        framework's asynchronous menu; a test puts its own to read the menu. */
    std::function<void (juce::PopupMenu&, juce::PopupMenu::Options, std::function<void (int)>)> montreMenu;

    std::vector<ToucheClavier> touches;
    juce::Rectangle<int> zoneClavier;

    //==========================================================================
    // MIDI page (PageMidi.cpp): the learn profiles and soft takeover.

    bool chargeProfil();
    bool sauveProfil();
    bool supprimeProfil();
    void basculePickup();
    int ligneProfilSelectionnee() const;
    void selectionProfil (int ligne);
    /** The lines of the text block under the name field. */
    juce::StringArray lignesTexteMidi() const;

    //==========================================================================
    // State, in declaration order.

    std::function<void (int ligne, int colonne, int delta)> surEditionCellule;
    std::function<void (int code, int ligne)> surCommandeSong;
    juce::LookAndFeel* lookMenus = nullptr;

    ModeleSons modeleSons { *this };
    ModeleMidi modeleMidi { *this };
    juce::ListBox boiteMidi { "midi", &modeleMidi };
    juce::StringArray nomsProfils;
    std::vector<MidiProfileInfo> profils;

    ZantoAudioProcessor& processeur;

    juce::Colour couleurFond, couleurTexte, couleurAccent;
    std::array<juce::uint32, 3> couleursBase {};
    bool inverse = true;

    juce::ListBox boitePresets { "presets", this };
    juce::ListBox boiteSons { "sounds", &modeleSons };
    juce::TextEditor champNom { "nom" };
    juce::StringArray nomsPresets, nomsSons;

    std::vector<BoutonProjet> boutons;

    // SHORTCUTS page: the keyboard layout shown and the commands offered.
    bool azerty = true;
    std::vector<CommandeRaccourci> commandes;

    int page = 0;   // 0 PROJECT, 1 SONG, 2 SAMPLES, 3 SOUNDS, 4 SHORTCUTS, 5 MIDI
    std::array<juce::Rectangle<int>, 6> onglets;

    // Page geometry, written by resized.
    juce::Rectangle<int> grilleSong;
    juce::Rectangle<int> zoneContenu, colonneChoix, colonneContenu, colonneSauve, zoneChampNom;
    std::array<juce::Rectangle<int>, 16> cellulesMotifs;
    std::array<juce::Rectangle<int>, 8> cellulesBanques;
    std::array<juce::Rectangle<int>, 6> cellulesPistes;
    std::array<juce::Rectangle<int>, 6> cellulesPistesPage;   // SAMPLES and SOUNDS
    juce::Rectangle<int> zoneTexteSons, zoneTexteMidi;

    // SONG state.
    int ligneSong = 0, colonneSong = 0, premiereLigne = 0;
    bool glisseSong = false;
    int glisseDepartY = 0, glissePas = 0;
    float resteMolette = 0.0f;

    // PROJECT state.
    std::array<int, 16> coups {};
    int banqueAffichee = 0;
    int piste = 0;
    int lignePresetSynchro = -2;   // -2 at each opening, -1 after NEW

    // Audition state (SOUNDS page).
    juce::String sonSauvegarde;
    int pisteEcoute = -1;
    bool ecouteEnCours = false;
    bool sansEcoute = false;
    juce::uint32 heureEcoute = 0;

    bool presetsActifs = false;   // the preset list was used last

    juce::String texteStatut;
    int decompteStatut = 0;       // ms left, 0 none

    //==========================================================================
    // SONG, SAMPLES and SOUNDS pages: their hooks and state.

    /** Runs a step later on the message thread (the framework's one-shot
        delayed call); tests replace it to drive time themselves. */
    std::function<void (int ms, std::function<void()>)> planifie;
    /** The millisecond clock of the double-audition guard. */
    std::function<juce::uint32()> horloge;
    /** Shows a folder in the system's file browser (OPEN FOLDER). */
    std::function<void (const juce::File&)> montreDossier;

    /** An audition note that is sounding and whose note-off is still to
        come; the delayed note-off finds it by id. */
    struct NoteAudition
    {
        int id = 0, piste = 0, note = 0;
    };
    std::vector<NoteAudition> notesAudition;
    int prochaineNote = 1;

    juce::Rectangle<int> zoneBanques, zonePads;

private:
    void construitBoutons();
    BoutonProjet* bouton (const juce::String& id);

    /** The page body of SONG, SAMPLES, SOUNDS and MIDI: under the tabs,
        above the bottom button row. */
    juce::Rectangle<int> corpsPage() const;
    void disposeRangeeBas (int largeurBouton);
    void dessineBoutons (juce::Graphics&) const;
    void dessineTitre (juce::Graphics&, const juce::String&, juce::Rectangle<int> zone) const;

    // Page slots, each in its page's file.
    void disposePageProjet();
    void dessinePageProjet (juce::Graphics&);
    void cliquePageProjet (juce::Point<int>);

    void disposePageSong();
    void dessinePageSong (juce::Graphics&);
    void cliquePageSong (const juce::MouseEvent&);
    void glissePageSong (const juce::MouseEvent&);
    void molettePageSong (const juce::MouseEvent&, const juce::MouseWheelDetails&);
    void songModifiee();

    void disposePageSamples();
    void dessinePageSamples (juce::Graphics&);
    void cliquePageSamples (juce::Point<int>);

    void disposePageSons();
    void dessinePageSons (juce::Graphics&);
    void cliquePageSons (juce::Point<int>);

    // Auditions of the SAMPLES and SOUNDS pages (PageSons.cpp).
    void lanceNoteAudition (int pisteNote, int note, int dureeMs);
    void relacheNoteAudition (int id);
    bool cliquePistePage (juce::Point<int>);
    void dessinePistesPage (juce::Graphics&, const juce::String& titre, bool grisePasRuzur) const;
    void disposePistesPage();
    bool pisteRuzur (int t) const;
    juce::String nomMachinePiste (int t) const;

    void disposePageRaccourcis();
    void dessinePageRaccourcis (juce::Graphics&);
    void cliquePageRaccourcis (juce::Point<int>);

    void disposePageMidi();
    void dessinePageMidi (juce::Graphics&);

    // The hit counts read each pattern into this one heap copy (a Motif is
    // too large for the stack).
    std::unique_ptr<Motif> copieMotif;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjetZanto)
};
} // namespace zanto::ui
