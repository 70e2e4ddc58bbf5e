#pragma once

#include "editor/BoutonBarre.h"
#include "editor/Clipboard.h"
#include "editor/ControlTable.h"
#include "editor/ControlesFenetre.h"
#include "editor/DisplayModel.h"
#include "editor/EditTransactions.h"
#include "editor/LcdTypeface.h"
#include "editor/Looks.h"
#include "engine/Motif.h"
#include "processor/SongRows.h"
#include "processor/SoundFiles.h"
#include "project_panel/ProjetZanto.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace zanto
{
class Banque;
class ZantoAudioProcessor;
}

namespace zanto::ui::plaque
{
/*  The instrument's editor: a 44-pixel top bar over the front plate, drawn
    from a picture at any size while keeping its proportions. It owns every
    other piece of the user interface and the shared editing state the panel
    code reads and writes. Message thread only; the processor never holds a
    pointer to it, and whatever it hands the audio thread goes through the
    processor's atomics, its keyboard state and the sequencer's hand-over. */
class PlaqueEditor : public juce::AudioProcessorEditor,
                     public juce::Timer
{
public:
    explicit PlaqueEditor (ZantoAudioProcessor& processor);
    ~PlaqueEditor() override;

    void resized() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    /** Component pixels to panel units, and back. */
    juce::Point<float> versPlaque (juce::Point<float> pixel) const noexcept;
    juce::Point<float> versEcran (juce::Point<float> plate) const noexcept;

    /** The children scaled as top-bar items, in layout order. */
    std::vector<juce::Component*> composantsBarre();

    /** The host parameter behind a knob row, or none. */
    juce::RangedAudioParameter* parametreDuControle (const Control* c) const;

    /** The normalised value a knob row shows, -1 for nothing. */
    float valeurDuControle (const Control* c) const;

    /** The bar buttons by command name (nullptr when unknown). */
    BoutonBarre* boutonBarre (const juce::String& commande) const;

    //==========================================================================
    // Operations shared across the editor's concerns. Each lives in the file
    // of its concern (named beside it); the others call it.

    /** Status texts: shows a text in the LCD's status line for 45 ticks. (StatusTexts.cpp) */
    void afficheStatut (const juce::String& texte);

    /** Flashes a control row for 12 ticks: 'c' red, 'v' green, else white. (DisplayRefresh.cpp) */
    void flasheControle (const Control* controle, char genre);

    /** Presses of the panel's controls and step keys, by row, by absolute
        step and by command name. (ControlPresses.cpp) */
    void actionneControle (const Control& controle);
    void appuiePas (int pas);
    void relachePas (int pas);
    void appuieControle (const juce::String& commande);
    void relacheControle (const juce::String& commande);

    // Seams for tests: the millisecond clock, the real-time modifiers, the
    // key-down query and the mouse position. Each defaults to the framework's.
    std::function<juce::uint32()> horloge;
    std::function<juce::ModifierKeys()> modificateursTempsReel;
    std::function<bool (int keyCode)> toucheEnfoncee;
    std::function<juce::Point<float>()> positionSouris;

    juce::uint32 maintenant() const { return horloge(); }

    /** Stamps the processor's edit mark on every mouse press, drag, release
        and wheel step anywhere in the editor, so a mouse edit can become an
        undo step. */
    class MarqueurGeste : public juce::MouseListener
    {
    public:
        explicit MarqueurGeste (ZantoAudioProcessor& p) : processeur (&p) {}
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    private:
        ZantoAudioProcessor* processeur;
    };

    //==========================================================================
    // Frame state, in declaration order.
    bool modeleConstruit = false;
    bool dansFenetreAutonome = false;
    brevane::ControlesFenetre controlesFenetre;
    juce::ComponentDragger deplaceur;
    bool glisseFenetre = false;
    float echelleBarre = 1.0f;
    int delaiAppuiLong = 350;            // ms: a step key held this long opens the step
    float grasLcd = 2.5f, pixLcd = 0.0f, txtLcd = 1.5f;
    bool fonctionTenueSouris = false;
    ZantoAudioProcessor& processeur;
    MarqueurGeste marqueurGeste;
    juce::Image panneauNoir, panneauGris, fond;
    float echelleFond = 0.0f;
    bool themeSombre = true;
    float echelle = 1412.0f / 1702.0f;   // kEchelleDepart
    int origineX = 0, origineY = 0, largeurPlaque = 0, hauteurPlaque = 0;
    juce::Label etiquetteLogo, etiquetteVersion;
    BoutonBarre boutonTheme;
    LookOption lookOption;
    LookZanto lookPrincipal;
    juce::Label legendePreset, legendeMotif, nomPreset, nomMotif;
    BoutonBarre barPresetPrev, barPresetNext, barSave, barSaveAs, barPatPrev, barPatNext, barReload,
        barChange, barFill, barAll, barLink, barMode, barEtendue, barSteps, barNotes, barParams,
        barSynth, barUndo, barRedo, barProject;
    ProjetZanto projet;
    std::vector<BoutonBarre*> boutonsBarre;
    bool modeEffacement = false;
    juce::StringArray listePresets;      // the top bar's preset list
    int indexPreset = -1;                // the loaded preset in it, -1 none
    const Control* controleSurvole = nullptr;
    int ligneFlash = -1, decompteFlash = 0;
    juce::uint32 couleurFlash = 0;
    juce::Rectangle<float> zoneRecharge { 1194.0f, 24.0f, 70.0f, 42.0f };
    bool rechargeSurvole = false, rechargeAppuye = false;
    int noteAuditionnee = -1;
    int pisteNoteSouris = -1, noteSouris = -1;
    juce::Rectangle<int> zoneBarre;
    int separateursBarre[3] {};
    juce::String nomAppuye;
    int decompteAppuye = 0;
    juce::String texteStatut;
    int decompteStatut = 0;
    int pasOuvert = -1;
    int compteursPistes[6] {}, flashPistes[6] {};
    bool compteursLus = false;
    juce::uint32 heureAppuiPas = 0;
    bool fonctionVerrouillee = false;
    std::unique_ptr<Motif> motifAffiche { makeMotif() }; // the editor's copy of the playing pattern (a heap block: ~110 KB)
    bool navigateurSons = false;
    int decompteAudition = 0;
    bool modeSample = false;
    int padSelectionne = 0, decomptePad = 0;
    int pageVue = 0;

    // LCD typeface: decoded once and shared by every open editor.
    juce::SharedResourcePointer<PoliceEcranPartagee> policeLcd;

    //==========================================================================
    // Display model and refresh (DisplayRefresh.cpp, EditorPaint.cpp)

    ModeleAffichage modele;              // what the plate shows now; paint reads it
    ModeleAffichage modelePrecedent;     // the previous tick's, kept to find what changed
    EcranLcd ecranTravail;               // the LCD the page code draws each tick
    int pisteAuditionnee = -1;           // the track whose channel holds noteAuditionnee

    /** Rebuilds modele from the editor and the processor. */
    void construitModele();

    /** The area to repaint, component pixels; empty when nothing changed. */
    juce::Rectangle<int> repeintDifferences (const ModeleAffichage& ancien, const ModeleAffichage& nouveau) const;

    /** Rebuilds the cached background for a physical pixel scale. */
    void reconstruitFond (float s);

    /** Lights a row in the model being built (nothing for a name not in the table). */
    void metCouleurLed (const juce::String& nom, juce::uint32 couleur);

    /** A plate rectangle in component pixels, grown by 6 and rounded outward. */
    juce::Rectangle<int> zoneAReparer (juce::Rectangle<float> plaque) const;

    /** FUNCTION latched, the press made with Shift, or Shift held now. */
    bool fonctionEnCours() const;

    /** Paints the LCD from modele.ecran with the editor's LCD settings. */
    void peintEcran (juce::Graphics& g);

    /** An audition note on a track: the previous one ends first, on the
        track it was started on; relacheNoteAudition ends it. */
    void lanceNoteAudition (int piste, int note);
    void relacheNoteAudition();

    // Filled by the LED model and the LCD pages (LedModel.cpp, LcdPages.cpp,
    // PlateIndicators.cpp).
    void metAJourLeds();
    void metAJourLedsPas();
    void dessineEcran (EcranLcd& ecran);
    juce::Rectangle<float> zoneEtiquetteAleatoire() const;   // RANDOMIZE / CLEAR, panel units
    bool badgesPasCaches() const;                             // a mode uses the step keys for something else
    void dessinePointeurs (juce::Graphics& g, juce::Rectangle<int> clip) const;

    // Timer steps whose work other concerns do (RefreshSteps.cpp until they land).
    void appliqueControlesAppris();
    void transposeDepuisNote (int note);
    void auditionnePad();

    //==========================================================================
    // Status texts and editor commands (StatusTexts.cpp, EditorCommands.cpp)

    /** Undo (false) or redo (true) of the last edit step, with its status text. */
    void annuleRetablit (bool redo);

    /** "seq_bpm" in BPM, 120 without it; changeTempo clamps to 20..300 and says "BPM n". */
    float tempo() const;
    void changeTempo (float bpm);
    /** The same on a given tempo parameter, which may be missing: 120, and nothing set. */
    static float tempoDe (const juce::RangedAudioParameter* parametre);
    static float regleTempo (juce::RangedAudioParameter* parametre, float bpm);   // the clamped tempo

    /** Transport: demarre also starts lock recording when REC is armed ("LIVE REC"). */
    void demarre();
    void arrete();
    void basculeLecture();

    /** 16-step pages of the current track (1..4); choisitPageVue shows one of them. */
    int nombrePages() const;
    bool choisitPageVue (int page);

    /** The next usable machine after start in direction +1 or -1 (indexes 0..31), start when none. */
    static int machineSuivante (int start, int direction);

    /** A track's machine choice, by family, ids 200 + registry index; built, not shown. */
    juce::PopupMenu menuMachines (int piste) const;
    static constexpr int kIdMenuMachine = 200;


    /** The DARK (true) or LIGHT theme, with everything that follows it. */
    void appliqueTheme (bool sombre);
    void basculeTheme();

    /** Gives a dialog the look shared by every settings dialog of the process. */
    void appliqueLookReglages (juce::Component& composant);

    /** The top bar follows the processor (preset and pattern names, undo, link). */
    void metAJourBarre();

    BoutonBarre* boutonBarreNomme (const juce::String& commande) const { return boutonBarre (commande); }

    // One LookReglages for the whole process, alive while any editor is: a
    // SharedResourcePointer, so unloading the plug-in destroys nothing after
    // the framework has shut down.
    juce::SharedResourcePointer<LookReglages> lookReglages;

    //==========================================================================
    // Pattern edits and the step selection (EditTransactions.cpp)

    /** Step keys held beside the open step (multi-step selection); bit i = step i. */
    uint64_t pasTenus = 0;

    /** The steps "chosen step" edits reach now. */
    PasChoisis pasChoisis() const noexcept { return { pasOuvert, pasTenus }; }

    /** Hands the current track, the open step and the held steps to the
        processor (its MIDI input plays and locks the open step); called
        after every change of pasOuvert or pasTenus. */
    void publieSelectionPas();

    /** The editor's pattern copy follows the sequencer's newest one (right
        after an edit, so the display changes at once). */
    void rafraichitMotif();

    //==========================================================================
    // Looks: every component gives back the editor's looks before they go.

    /** Every component of the editor that draws with lookPrincipal or
        lookOption gets the default look back. Called by the destructor
        before any member goes. */
    void lacheLooks();

    //==========================================================================
    // Control presses and step keys: the LCD modes and key modes (ControlPresses.cpp)

    bool modeTempo = false;              // TEMPO page: up/down change the tempo
    bool modeLongueur = false;           // SCALE page: length, speed, direction
    int ligneEchelle = 0;                // its row: 0 length, 1 speed, 2 direction
    bool menuGlobal = false;             // GLOBAL menu: MACHINE, ASSIGN, OUTPUT
    int choixGlobal = 0;
    bool choixMachine = false;           // machine chooser open
    int machineCandidate = 0;            // registry index it shows
    int modeEditionPas = 0;              // what a step key toggles: 0 its trigger, 1 MUTE, 2 ACCENT, 3 SLIDE, 4 SWING
    int declencheurChoisi = 0;           // trigger kind the step keys toggle: 0 none, 1 AMP, 2 FILTER, 3 LFO
    bool muetPistes = false;             // MUTE TRACKS: the track keys mute
    int pasArpChoisi = -1;               // arpeggiator step 0..15 chosen for its note offset
    bool moitieBanques = true;           // the bank keys choose A-D (true) or E-H
    int banqueTenue = -1;                // pattern bank held for pattern selection, -1 none
    bool vueSong = false;                // the LCD shows the song
    bool songExtra = false;              // ... on its SONG EXTRA sub-page
    juce::uint32 heureTap = 0;           // ms counter at the last tap of tap tempo
    float tempoTap = 0.0f;               // the running tap estimate, 0 none
    std::array<bool, 96> appuisAppris {};   // learn slot 16 + i: its control is held

    /** The EXIT reset: every LCD and key mode off, the open step closed. */
    void reinitialiseSortie();

    /** The GLOBAL menu's chosen item: MACHINE opens the chooser, ASSIGN and OUTPUT their pages. */
    void valideChoixGlobal();

    /** Entry n of the sound browser's list chosen and applied to the current track. */
    void choisitSon (int n);

    /** The current track's trigger of step s toggled (a pattern edit). */
    void basculePasCourant (int pas);

    /** The note held on the computer keyboard a step key writes, -1 none (and on the TRANSP page). */
    int noteClavierTenue() const;

    /** The chosen steps' notes moved by delta semitones, the open step auditioned. */
    void decaleNoteOuverte (int delta);

    /** A bar button drawn held (its "tenu" property) or released. */
    static void marqueTenu (juce::Component& composant, bool tenu);

    /** The project panel takes the LCD colours of the present theme. */
    void appliqueCouleursProjet();

    // appliqueControlesAppris (declared with the refresh steps): the learned
    // panel controls' values and press and release counts, replayed each tick.

    // The states other concerns keep and the presses read or set: the song
    // view's cursor, the sound browser's list and the piano keys.
    int colonneVue = 0, ligneVue = 0, premiereLigneVue = 0;
    SoundCatalogue listeSons;
    int sonChoisi = -1, premierSonVisible = 0;
    int octaveClavier = 0;               // octave of the piano keys, -4..4
    int derniereNoteClavier = -1;        // the piano note a step key takes, -1 none

    // Commands of the song view and the sound tools the presses call
    // (SongView.cpp, SoundBrowser.cpp, SampleMode.cpp, SoundCommands.cpp).
    void basculeMuetLigne (int piste);
    void metCelluleSongNormalisee (float x);
    void ouvreNavigateurSons();
    void deplaceSonChoisi (int delta);
    void changeCategorieSons (int delta);
    void gardeSon();
    void annuleSon();
    void entreModeSample();
    void changePad (int delta);
    void changeBanquePad (int delta);
    void promptAndSaveSound (int piste);    // the save-sound dialog of a track

    //==========================================================================
    // Top bar: its buttons' actions, the preset list and the random commands (TopBar.cpp)

    bool etenduePiste = false;           // STEPS and NOTES reach the whole track (true) or the viewed page
    int nombreFavoris = 0;               // favourites at the head of listePresets

    /** Gives the bar buttons their actions and right-click learn menus,
        the labels their looks; called once by the constructor. */
    void brancheBarre();

    /** Reloads the preset list (favourites first) and finds the loaded preset in it. */
    void rechargeListePresets();

    /** Loads the preset delta places away in the list, wrapping; the list is
        read again first and the step starts from the same name. */
    void changePreset (int delta);

    /** Selects the pattern delta places away through "pattern_select", wrapping over 128. */
    void changeMotif (int delta);

    /** The MIDI-learn slot of a command: 8 and 9 for the pattern buttons,
        else the named slot (16..111), -1 none. */
    int slotApprentissage (const juce::String& nom) const;

    /** The SHORTCUTS page's category of a panel button command, and its long label. */
    static juce::String categorieCommande (const juce::String& nom, const juce::String& etiquette,
                                           juce::String& libelleLong);

    /** The four random commands' shared body: random or clear on the current
        track, then "RND " / "CLEAR " + name + " T" + track. */
    void appliqueAleatoire (const juce::String& nom, const std::function<void (int)>& aleatoire,
                            const std::function<void (int)>& efface);
    int premierPasAleatoire() const;     // 0 on the whole track, else the viewed page's first step
    int nombrePasAleatoire() const;      // -1 (to the end) on the whole track, else 16

    /** The click action of "barSteps", "barNotes", "barParams" or "barSynth". */
    void commandeAleatoire (const juce::String& commande);

    //==========================================================================
    // Random and clear of held steps (StepCommands.cpp).

    /** The random or clear of the held steps' triggers and notes (notes true),
        and of their machine-page (synth true) or sound-page locks. */
    void pasAleatoires (bool notes, uint64_t pas);
    void verrousAleatoires (bool synth, uint64_t pas);

    //==========================================================================
    // FUNCTION and the mouse (MouseInput.cpp)

    /** FUNCTION counts: latched, Shift held at the click, or Shift held now
        (the name the key and mouse code use for fonctionEnCours). */
    bool fonctionActive() const { return fonctionEnCours(); }

    //==========================================================================
    // LCD hit tests and note texts (LcdQueries.cpp)

    /** The LCD in panel units: the "display" row inset by 4 units. */
    juce::Rectangle<float> zoneEcran() const noexcept;

    /** A panel point inside the LCD, as LCD pixels (x 0..128, y 0..64). */
    bool pixelEcranSous (juce::Point<float> plaque, juce::Point<float>& lcd) const noexcept;

    /** "data1".."data8" under a panel point in the LCD's knob cells, while no LCD mode is on. */
    const Control* potardEcranSous (juce::Point<float> plaque) const noexcept;

    /** The song list's cell under a panel point: true inside the LCD, with
        the row (from premiereLigneVue, below the song's length) and the
        column 0..5 it hits, each -1 when none. */
    bool celluleSongSous (juce::Point<float> plaque, int& ligne, int& colonne) const noexcept;

    /** The field of the SONG EXTRA page under a panel point: 20 the title,
        0..5 a track's mute, 10 the BPM field, -1 none (or outside the LCD). */
    int zoneSongExtraSous (juce::Point<float> plaque) const noexcept;

    /** The step keys edit steps: no bank held, no SONG EXTRA, no ARP or SCALE page. */
    bool clavierPasLibre() const noexcept;

    /** The track plays the ZO-RUZUR machine. */
    bool estPisteDrums (int piste) const;

    /** Steps an edit of the open step reaches: 0 without an open step. */
    int nombrePasEdites() const noexcept;

    /** A note as the LCD names it on a track: the pad on a ZO-RUZUR track. */
    juce::String texteNotePiste (int piste, int note) const;

    /** pageVue within the current track's pages. */
    int pageVueBornee() const;

    /** The current track's arpeggiator is switched on in the newest pattern. */
    bool arpActifPiste() const;

    /** The tempo the LCD shows: the host's last one, else the sequencer's, else "seq_bpm". */
    float tempoCourant() const;

    //==========================================================================
    // LCD pages and the main page (LcdPages.cpp, LcdPage*.cpp, LcdMainPage.cpp,
    // LcdStatusLine.cpp)

    void dessinePageGlobal (EcranLcd& ecran) const;
    void dessinePageSample (EcranLcd& ecran);
    void dessinePageEchelle (EcranLcd& ecran) const;
    void dessinePageTempo (EcranLcd& ecran) const;
    void dessinePagePrincipale (EcranLcd& ecran) const;

    // The song page and the sound browser belong to their concerns; until
    // they land the LCD shows only its frame there (LcdPagesPending.cpp).
    void dessinePageSong (EcranLcd& ecran);
    void dessineNavigateurSons (EcranLcd& ecran);

    /** The main page's status line: the first of its rules that holds,
        cut to 11 characters, with its tint (2 ink, 1 dim). */
    juce::String texteLigneStatut (int& teinte) const;

    /** The open step in a few characters: its note, or its probability,
        timing, ratchet and transposition when it has any. */
    juce::String resumePasOuvert() const;

    /** The open step holds the lock of knob 0..7 (its own transposition on
        the TRANSP page), as the pattern copy of this tick has it. */
    bool pasOuvertVerrouille (int potard) const;

    /** The value 0..1 a step lock gives a track parameter: relative locks
        follow the knob's present position, stepped knobs never do. */
    float valeurVerrou (int piste, const Verrou& verrou) const;

    /** What the SAMPLE page's waveform was computed from. The bank is held
        weakly, so a bank rebuilt at the same address (a rescan) is never
        taken for the old one, and its data pointer and length are checked
        too. */
    struct SourceOnde
    {
        std::weak_ptr<const Banque> banque;
        int pad = -1;
        const float* donnees = nullptr;
        int longueur = 0;
    };
    SourceOnde ondeSource;
    float ondeMinMax[122][2] {};         // per column: the lowest and the highest sample, -1..1
    int calculsOnde = 0;                 // times the waveform was computed (tests see the cache work)

    //==========================================================================
    // Auditions of steps (Auditions.cpp)

    /** Plays the open step's note (or the given step's) on the current track
        until arreteAudition or the next audition. */
    void auditionnePasOuvert();
    void auditionnePas (int pas);
    void arreteAudition();

    //==========================================================================
    // Step locks from the knobs (StepLocks.cpp)

    bool pasAVerrou (int potard) const;
    void verrouillePasChoisis (int potard, float valeur);
    void basculeVerrouPas (int potard);
    void basculeTranspositionPas();

    //==========================================================================
    // Mouse input and knob gestures (MouseInput.cpp)

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& molette) override;

    /** Wheel movement not yet acted on: a turn in the other direction
        drops the remainder. Returns the presses due (up positive). */
    static int pressesMolette (float& cumul, float d);

    /** Step key 0..15 to the absolute step on the page shown. */
    int pasAbsolu (int touche) const;

    /** Ends every host change gesture the mouse began (the release, a press
        whose release never came, the editor going). */
    void termineGestesHote();

    // The right-click menus of controls and knobs and the menus of the
    // preset and pattern names; the menus fill these, and an empty one
    // opens nothing. Points are in screen pixels. (The learn menu of "level",
    // "master" and the RELOAD zone is menuMidiSeul.)
    std::function<void (const Control&, juce::Point<int>)> ouvreMenuContexte;
    std::function<void (int potard, juce::Point<int>)> ouvreMenuPotard;
    std::function<void (juce::Point<int>)> ouvreMenuPresets, ouvreMenuMotif;

    // Knob gesture.
    const Control* potardActif = nullptr;
    float valeurDepart = 0.0f;
    int yDepart = 0;
    bool potardBouge = false;
    bool glisseToutesPistes = false;
    float valeursDepartPistes[6] { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
    int masquePistes = 0;
    std::unique_ptr<Motif> copieDepart;  // the pattern as an all-tracks gesture found it
    juce::RangedAudioParameter* parametrePotard = nullptr;
    juce::RangedAudioParameter* parametresPistes[6] {};
    std::vector<juce::RangedAudioParameter*> gestesHote;  // begun and not yet ended

    // Step-key gesture.
    juce::String pasAppuye;
    int xAppui = 0, yAppui = 0;
    bool ctrlAppuiPas = false, ctrlAppuiControle = false;
    int pasGlisseNote = -1, noteDepartGlisse = 0;
    int pasPeint = -1;
    bool etatPeint = false;

    // LCD drags and the wheel.
    bool glisseHautBas = false;
    float origineHautBas = 0.0f;
    int appuisHautBas = 0;
    bool glissePad = false;
    float origineGlissePad = 0.0f;
    int padDepart = 0;
    bool glisseTempo = false;
    float tempoDepart = 120.0f;
    float cumulMolette = 0.0f;
    bool fillSouris = false;

    //==========================================================================
    // Clipboard: copy, clear, paste and duplicate of a step, a page, a track
    // or a pattern (Clipboard.cpp)

    PressePapiers presse;                // what was copied
    SauvegardeEffacement sauvegarde;     // what the last clear or paste destroyed
    bool resultatPresse = false;         // the last clipboard command did what was asked

    /** On the current track; index < 0 asks for the kind's default target.
        Each sets the status text and returns true when it did what was
        asked (efface: false when it put the previous clear back). */
    bool copie (GenreCible genre, int index);
    bool efface (GenreCible genre, int index);
    bool colle (GenreCible genre, int index);
    bool duplique (GenreCible genre, int index);

    /** The target a control names: its kind, its index (-1 none), and
        whether it names one at all (a track key always does). */
    GenreCible genreCible (const Control* controle) const;
    int indexCible (const Control* controle) const;
    bool cibleValide (const Control* controle) const;

    /** NOTE with a step open, PAGE on the SCALE page, else PATTERN. */
    GenreCible genreParDefaut() const noexcept;

    /** The control nearest the mouse pointer, or none. */
    const Control* controleVise() const;

    //==========================================================================
    // Lock, random and step-edit commands (StepCommands.cpp; the knob locks in StepLocks.cpp)

    static constexpr int kIdEffaceVerrousMotif = 700, kIdVerrouMotif = 710, kIdRetireVerrouMotif = 711;

    /** Opens step 0..63 alone for editing, or closes the open step (-1). */
    void ouvrePas (int pas);

    /** Track parameter 0..55 of a data knob 0..7 on the page shown. */
    int indexParametrePiste (int potard) const noexcept;

    /** Knob 1 edits the open step's own transposition (TRANSP page, plain step editing). */
    bool editionTranspositionPas() const;
    void metTranspositionPas (int valeur);
    void retireTranspositionPas();

    /** Clears the locks a control stands for: a knob's on the chosen steps,
        a track's, or those of the step, page or pattern it targets. */
    void effaceVerrousCible (const Control* controle);

    /** Locks the current track's machine page (synth) or sound pages into
        the pattern and randomises them, or removes those pattern locks. */
    void verrouilleOuAleaPage (bool synth, bool efface);

    /** Back to plain step editing: every LCD and key mode off. */
    void retourPas();

    /** The pattern-lock slot behind a data knob or "level", -1 none. */
    int emplacementDuControle (const juce::String& nom) const;

    /** The pattern-lock items of the menus (built here, shown by the menus). */
    void menuEffaceVerrousMotif (juce::PopupMenu& menu, int motif, bool permis) const;
    void menuVerrouMotif (juce::PopupMenu& menu, int emplacement) const;
    void executeVerrouMotif (int id, int emplacement);

    //==========================================================================
    // Computer keyboard: shortcuts, commands and the piano row (Keyboard.cpp)

    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType cause) override;

    /** The note a typed character plays on the piano row, -1 for none. */
    int noteDeTouche (juce::juce_wchar caractere) const noexcept;

    /** Plays, writes or releases what changed between notesClavier and the
        piano notes now down. */
    void metAJourNotesClavier (const std::set<int>& enfoncees);

    /** Every piano note still sounding ends on the track that started it,
        and every held shortcut is released. */
    void relacheNotesClavier();
    void relacheRaccourcisTenus();

    // octaveClavier and derniereNoteClavier: with the presses' states above.
    bool espaceTenu = false;             // Space is down: its auto-repeat is ignored
    std::set<int> notesClavier;          // piano notes down, as last seen
    std::map<int, int> pistesNotesClavier;   // note -> track + 1 it was started on
    std::set<int> notesTransposition;    // piano notes pressed on the TRANSP page: they sound nothing
    juce::String controleAApprendre;     // the control waiting for its shortcut key
    std::map<int, juce::String> raccourcisTenus;   // shortcut key code held -> control it pressed

    //==========================================================================
    // Menu commands and the song rows (CommandExecutor.cpp)

    /** Performs one menu item id with its argument (a step, a song row, a
        pattern or a clipboard index; negative for none); ids <= 0 do nothing. */
    void executeCommande (int id, int b);

    /** The context menu's result: learn items go to the learn commands, a
        clipboard command that acted flashes its control. */
    void resultatMenuContexte (int id, int index, const Control* controle);

    /** The song rows: the cursor row moves within the song, rows are
        inserted and deleted with the control rows' targets following them. */
    void deplaceLigneVue (int delta);
    void insereLigneSong (int index, const LigneSong& ligne);
    void supprimeLigneSong (int index);
    void ligneAuCurseur (bool insere);

    /** Lengthens the current pattern's tracks up to page 0..3 and shows it. */
    void ajoutePages (int page);

    /** The learn items of the menus (900 MIDI learn, 901 unlink, 902 key learn, 903 key clear). */
    void executeApprentissage (int id, const juce::String& nom);

    // ligneVue (the song view's selected row) and premiereLigneVue (the first
    // of its seven shown rows): with the presses' states above.
    const Control* controleMenu = nullptr;   // the control of the last context menu
    SoundCatalogue sonsDePresets, sonsUsine; // the sounds the last track menu listed

    //==========================================================================
    // Menus and dialogs: the control context menu (ContextMenu.cpp), the knob
    // and learn menus (KnobMenus.cpp), the preset and pattern menus, the
    // preset dialogs and the import (PresetMenus.cpp). Each menu is built by
    // one function and its chosen id handled by another; dialog results go
    // through handlers taking the result code and the typed text.

    /** Gives the mouse route's menu hooks their menus; called once by the constructor. */
    void brancheMenus();

    /** Closes the menus, the dialog and the file chooser still open, before
        the looks they draw with go; called by the destructor. */
    void fermeMenusEtDialogues();

    /** Shows a menu asynchronously; resultat runs with a chosen id > 0 while the editor lives. */
    void montreMenu (juce::PopupMenu& menu, juce::PopupMenu::Options options, std::function<void (int)> resultat);

    /** A control's context menu (a track key makes its track current first),
        shown at a screen point; its id goes to resultatMenuContexte. */
    juce::PopupMenu construitMenuContexte (const Control* controle);
    void menuContexte (const Control* controle, juce::Point<int> position);
    void ajouteSectionPas (juce::PopupMenu& menu, const Pas& pas) const;
    void ajouteSectionsPiste (juce::PopupMenu& menu, int piste, int n, const Piste& donnees);
    juce::PopupMenu menuSon();           // a track's sounds; refills sonsDePresets and sonsUsine

    /** A data knob's menu (0..7) and its items. */
    juce::PopupMenu construitMenuPotard (int potard);
    void menuPotard (int potard, juce::Point<int> position);
    void basculeApprentissage (int id, int potard);

    /** The learn menu of one command, beside anchor when given, else at position. */
    juce::PopupMenu construitMenuMidiSeul (const juce::String& nom);
    void menuMidiSeul (const juce::String& nom, juce::Point<int> position, juce::Component* ancre);

    /** The MIDI and KEY learn sections of a command (ids 900..903), appended to a menu. */
    void itemsApprentissage (juce::PopupMenu& menu, const juce::String& nom) const;

    /** The menus of the preset and the pattern names. */
    juce::PopupMenu construitMenuPresets();
    void menuPresets();
    void resultatMenuPresets (int id, const juce::StringArray& liste);
    juce::PopupMenu construitMenuMotif();
    void menuMotif();
    void resultatMenuMotif (int id);

    /** The preset dialogs: save under a name, rename the loaded preset, delete one. */
    void promptAndSavePreset();
    void resultatSauvePreset (int code, const juce::String& texte);
    void promptAndRenamePreset();
    void resultatRenommePreset (int code, const juce::String& ancien, const juce::String& texte);
    void demandeSupprimePreset (const juce::String& nom);
    void resultatSupprimePreset (int code, const juce::String& nom);

    /** The import: a file chooser starting in ~/Downloads (else home), then
        each chosen file imported and one status text shown. */
    void demandeImportPresets();
    static juce::File dossierImport();
    void afficheResultatImport (const juce::Array<juce::File>& fichiers);

    /** A naming or confirmation dialog: modal, with the settings look, owned
        here until its result is handled (or the editor goes). */
    static std::unique_ptr<juce::AlertWindow> fenetreDialogue (const juce::String& titre, const juce::String& message,
                                                               const juce::String& confirme);
    void ouvreDialogue (std::unique_ptr<juce::AlertWindow> fenetre, const juce::String& champ,
                        std::function<void (int, const juce::String&)> resultat);
    std::unique_ptr<juce::AlertWindow> dialogue;   // the dialog open, none
    int numeroDialogue = 0;                        // counts dialogs opened, so a replaced one's result is dropped
    std::unique_ptr<juce::FileChooser> selecteurImport;

    //==========================================================================
    // Song view: the cells of the song rows, their LCD texts, the song page,
    // its mouse and the row menu (SongView.cpp). The rows are the processor's,
    // edited in place; every change raises its songChanged.

    /** A cell's range and value; no range is min = max = 0 (nothing changes). */
    struct PlageCellule
    {
        int min = 0, max = 0, valeur = 0;
        bool aPlage() const noexcept { return max > min; }
    };

    /** Column 0..5 of a row (clamped to 0..199) by the row's kind; the
        tempo (column 5 of a pattern row) only in SONG EXTRA. */
    PlageCellule plageCelluleSong (int ligne, int colonne) const;

    /** Writes v (clamped) into a cell of a row inside the song; a tempo
        below 30 is stored as 0 (none). */
    void metCelluleSong (int ligne, int colonne, int v);

    /** The selected cell, 0..1 (0 without range). */
    float valeurCelluleSong() const;

    /** A row as the LCD writes it ("05 A01 x01 +00 00 -- --"). */
    juce::String texteLigneSong (int ligne) const;

    /** The row menu (ids 600..604, handled by executeCommande), built apart
        from showing it; menuSong shows it at a screen point. */
    juce::PopupMenu construitMenuSong (int ligne);
    void menuSong (int ligne, juce::Point<int> position);

    /** The mouse on the LCD while the song view is on: a press (true when it
        took it), a cell drag (y in pixels, Alt for fine steps), the wheel. */
    bool appuiSong (juce::Point<float> plaque, bool droit, juce::Point<int> ecran, int y);
    void glisseSong (int y, bool fin);
    void moletteSong (juce::Point<float> plaque, float d);

    bool glisseCellule = false;          // a cell drag is under way
    int ligneGlisse = 0, colonneGlisse = 0, yGlisse = 0, valeurGlisse = 0;
    float cumulMoletteSong = 0.0f;       // wheel movement not yet acted on

    //==========================================================================
    // Sound tools: the LCD sound browser (SoundBrowser.cpp), SAMPLE mode
    // (SampleMode.cpp) and the save-sound dialog (SoundCommands.cpp).

    int categorieSons = 0;               // the browser's category: 0 MY SOUNDS, 1 PRESETS, 2 FACTORY
    int pisteNavigateur = 0;             // the track whose sound sonAvantNavigateur holds
    std::unique_ptr<juce::XmlElement> sonAvantNavigateur;   // that track's sound before the browser tried any

    /** The browser tries sounds on the current track: when that changed
        since, the track it tried them on gets its own sound back first,
        and the current track's is set aside. */
    void suitPisteCourante();

    /** The save-sound dialog's result: code 1 saves the track's sound under the typed name. */
    void resultatSauveSon (int code, int piste, const juce::String& texte);

private:
    void construitBarre();
    void metEnPlaceBarre (BoutonBarre& b, const juce::String& commande, const juce::String& texte);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaqueEditor)
};

/** The reference widths the top bar is laid out in: the standalone leaves
    room for its window controls. */
constexpr int kLargeurBarre = 1412;
constexpr int kLargeurBarreAutonome = 1538;   // 1412 + 120 + 6
constexpr int kHauteurBarre = 44;
constexpr float kEchelleDepart = 1412.0f / 1702.0f;   // panel units to pixels at the start size
} // namespace zanto::ui::plaque
