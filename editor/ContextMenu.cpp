/*
 * Builds the right-click menus of the panel and delivers the chosen id. menuContexte has
 * construitMenuContexte assemble the menu for the kind of target clicked, adding the step section
 * or the track sections with their sound submenu, and montreMenu shows it and calls back if the
 * editor still exists. An item's id carries its value or list position, so the numbers here must
 * agree with the ranges in executeCommande. Ticks and titles are read from a pattern snapshot and
 * the processor's state while building. The two catalogue lists filled by menuSon must stay
 * unchanged until the choice has been carried out.
 */
#include "editor/PlaqueEditor.h"

#include "engine/ParamSlots.h"
#include "engine/PatternCodes.h"
#include "engine/machines/MachineRegistry.h"
#include "processor/ZantoAudioProcessor.h"

/*  The context menu of a panel control that is not a knob: built afresh
    from the instrument's state at each right click, shown asynchronously,
    and its chosen id handed to the command executor (resultatMenuContexte).
    The menu only collects choices; the building never changes anything but
    the current track (a track key's) and the lists the executor reads
    back: controleMenu and the two sound-catalogue lists. */
namespace zanto::ui::plaque
{
namespace
{
constexpr int kProbabilites[] = { 100, 90, 75, 66, 50, 33, 25, 10 };   // ids 800..807
constexpr int kRatchets[] = { 1, 2, 3, 4, 6, 8 };                      // ids 1100..1105
constexpr int kFamilleInconnue = 8;                                    // a sound whose machine is unknown

juce::String glyphe (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); }

// The shortcut is only text shown beside the item; it binds no key. PopupMenu::Item is used
// because it has a field for that text.
void ajouteAvecRaccourci (juce::PopupMenu& menu, int id, const juce::String& texte, const juce::String& raccourci,
                          bool actif, bool coche = false)
{
    juce::PopupMenu::Item item (texte);
    item.itemID = id;
    item.isEnabled = actif;
    item.isTicked = coche;
    item.shortcutKeyDescription = raccourci;
    menu.addItem (item);
}

/** A sound's machine family, 8 when the machine is unknown. */
int familleDe (const juce::String& machineId)
{
    const int i = findMachine (machineId);
    return i < 0 ? kFamilleInconnue : machineInfo (i).family;
}
} // namespace

//==============================================================================
void PlaqueEditor::brancheMenus()
{
    // The control's address is kept after this call, in controleMenu and in the pending result, so
    // the control must stay alive while its menu is open. The last two menus do not use the click
    // position.
    ouvreMenuContexte = [this] (const Control& c, juce::Point<int> ecran) { menuContexte (&c, ecran); };
    ouvreMenuPotard = [this] (int potard, juce::Point<int> ecran) { menuPotard (potard, ecran); };
    ouvreMenuPresets = [this] (juce::Point<int>) { menuPresets(); };
    ouvreMenuMotif = [this] (juce::Point<int>) { menuMotif(); };
}

void PlaqueEditor::fermeMenusEtDialogues()
{
    // An open menu draws with lookPrincipal; it lets go of it here (and its
    // result, arriving later, finds no editor).
    juce::PopupMenu::dismissAllActiveMenus();
    dialogue.reset();
    selecteurImport.reset();
}

void PlaqueEditor::montreMenu (juce::PopupMenu& menu, juce::PopupMenu::Options options, std::function<void (int)> resultat)
{
    // The editor may close while the menu is open (a host closes its
    // window): the result then finds nothing to act on.
    juce::Component::SafePointer<PlaqueEditor> moi (this);
    // showMenuAsync returns before a choice is made, so the handler is moved into the callback
    // instead of being referred to. Id 0, a menu closed without a choice, stops here, and handlers
    // see only ids above 0.
    menu.showMenuAsync (options, [moi, resultat = std::move (resultat)] (int id) {
        if (moi != nullptr && id > 0)
            resultat (id);
    });
}

void PlaqueEditor::menuContexte (const Control* controle, juce::Point<int> position)
{
    if (controle == nullptr)
        return;

    auto menu = construitMenuContexte (controle);
    // Taken when the menu opens, so a choice acts on the target that was clicked even if the panel
    // shows another page by then.
    const int index = indexCible (controle);
    juce::Component::SafePointer<PlaqueEditor> moi (this);
    // moi needs no test of its own in this handler: montreMenu checks that the editor exists just
    // before calling it.
    montreMenu (menu, juce::PopupMenu::Options().withTargetScreenArea ({ position.x, position.y, 1, 1 }),
                [moi, index, controle] (int id) { moi->resultatMenuContexte (id, index, controle); });
}

//==============================================================================
juce::PopupMenu PlaqueEditor::construitMenuContexte (const Control* controle)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookPrincipal);
    if (controle == nullptr)
        return menu;

    controleMenu = controle;
    const juce::String nom (controle->name);
    const auto genre = genreCible (controle);
    const int index = indexCible (controle);
    const bool valide = cibleValide (controle);

    // A track key's menu is that track's: it becomes current before
    // anything is read, and stays current when the menu is dismissed.
    const bool cleDePiste = genre == GenreCible::TRACK;
    // The number at the end of the key's name, counted from 1. A name without one gives 0, which
    // the limit raises to 1. For n = 3 uiTrack becomes 2, and this has to happen before piste is
    // read from it below.
    const int n = cleDePiste ? juce::jlimit (1, kTracksPerMotif, nom.getTrailingIntValue()) : 0;
    if (cleDePiste)
        processeur.uiTrack.store (n - 1);
    const int piste = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());

    // One snapshot serves the step and track sections, so their ticks and counts describe the same
    // moment.
    auto copie = makeMotif();
    processeur.sequencer.snapshot (*copie);

    const auto commande = glyphe (kGlypheCommande);

    // Machine.
    if (cleDePiste)
    {
        const int machine = usableMachineIndex (processeur.machineChoice[(size_t) piste].load());
        menu.addSubMenu ("Machine: " + machineInfo (machine).displayName, menuMachines (piste));
        menu.addItem (712, "Machine for this pattern only", true, processeur.isMachineLocked (piste));
        if (estPisteDrums (piste))
            menu.addItem (530, "Sample...  " + processeur.trackBankNames[(size_t) piste], true, false);
        menu.addSeparator();
    }

    // Pages of the current track.
    if ((genre == GenreCible::NOTE || genre == GenreCible::PAGE) && banqueTenue < 0)
    {
        const int pages = nombrePages();
        const int vue = juce::jlimit (0, pages - 1, pageVue);
        juce::PopupMenu menuPages;
        // A PAGE target gets these items straight in the menu, a NOTE target in a submenu titled
        // with the page shown and the page count.
        auto& cible = genre == GenreCible::PAGE ? menu : menuPages;
        if (genre == GenreCible::PAGE)
            menu.addSectionHeader ("VIEW");
        // Four items in either case: with 2 pages they read Page 1, Page 2, Add page 3, Add page
        // 4. The ids do not tell showing from adding; the executor decides by the page count.
        for (int i = 0; i < 4; ++i)
            cible.addItem (300 + i, (i < pages ? "Page " : "Add page ") + juce::String (i + 1), true, i == vue);
        if (pages > 1)
            cible.addItem (310, "Remove last page");
        if (genre == GenreCible::NOTE)
            menu.addSubMenu ("Page " + juce::String (vue + 1) + "/" + juce::String (pages), menuPages);
        menu.addSeparator();
    }

    // Clipboard.
    const int base = 4 * (int) genre;
    menu.addSectionHeader (nomGenre (genre));
    ajouteAvecRaccourci (menu, base + 1, "Copy", commande + "C", valide);
    // Paste needs something copied and of the same kind as the target: a copied page leaves it
    // disabled on a track key.
    ajouteAvecRaccourci (menu, base + 2, "Paste", commande + "V", valide && presse.plein && presse.genre == genre);
    menu.addItem (base + 3, "Duplicate", valide);
    ajouteAvecRaccourci (menu, base + 4, genre == GenreCible::NOTE ? "Clear locks" : "Clear", commande + "X", valide);
    if (genre != GenreCible::NOTE)
        ajouteAvecRaccourci (menu, 320, "Clear locks", glyphe (kGlypheMaj) + glyphe (kGlypheEfface), valide);
    if (genre == GenreCible::PATTERN)
        menuEffaceVerrousMotif (menu, index >= 0 ? index : processeur.currentPattern.load(), valide);

    // One step.
    if (genre == GenreCible::NOTE && index >= 0 && index < kStepsPerPiste)
        ajouteSectionPas (menu, copie->tracks[piste].steps[index]);

    // The track key's own sections.
    juce::PopupMenu apprentissage;
    if (cleDePiste)
    {
        const int slot = kFirstMuteLearnSlot + n - 1;
        // A value below 0 means that no controller is linked: the learn item then reads (free) and
        // the forget item is disabled.
        const int cc = processeur.midiLearn.learnedCc[(size_t) slot].load();

        menu.addSeparator();
        ajouteAvecRaccourci (menu, 330, "Mute track " + juce::String (n), juce::String (n), true,
                             processeur.mixer.trackMuted[(size_t) piste].load() != 0);

        apprentissage.addItem (100, "MIDI Learn: MUTE track " + juce::String (n)
                                        + (cc < 0 ? juce::String (" (free)") : " (CC " + juce::String (cc) + ")"));
        apprentissage.addItem (101, "Forget MUTE link", cc >= 0);

        ajouteSectionsPiste (menu, piste, n, copie->tracks[piste]);
    }

    // Learning of a control that acts as a key.
    if (estPressable (controle))
    {
        if (cleDePiste)
        {
            // The learn items for the track's mute were collected above and reach the menu through
            // this submenu; other controls get their items straight in the menu.
            itemsApprentissage (apprentissage, nom);
            menu.addSubMenu ("MIDI / Key", apprentissage);
        }
        else
        {
            itemsApprentissage (menu, nom);
        }
    }

    return menu;
}

//==============================================================================
void PlaqueEditor::ajouteSectionPas (juce::PopupMenu& menu, const Pas& pas) const
{
    menu.addSeparator();
    if (estPisteDrums (juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load())))
        menu.addItem (530, "Sample...");
    menu.addItem (102, "Accent", true, pas.accent);
    menu.addItem (1330, "Mute step", true, pas.mute);

    juce::PopupMenu micro;
    // An offset of -3 has id 1349 and reads -3/24. The executor subtracts the same 1352, so both
    // must change together.
    for (int i = -12; i <= 12; ++i)
        micro.addItem (1352 + i, (i > 0 ? "+" : "") + juce::String (i) + "/24", true, i == pas.micro);
    menu.addSubMenu ("Micro  " + juce::String (pas.micro) + "/24", micro);

    juce::PopupMenu probabilite;
    // The tick compares values, so a probability that is not in the table, such as 80, ticks no
    // item and shows in the submenu's title only.
    for (int i = 0; i < 8; ++i)
        probabilite.addItem (800 + i, juce::String (kProbabilites[i]) + " %", true, kProbabilites[i] == pas.probability);
    menu.addSubMenu ("Probability  " + juce::String (pas.probability) + " %", probabilite);

    juce::PopupMenu ratchet;
    for (int i = 0; i < 6; ++i)
        ratchet.addItem (1100 + i, kRatchets[i] == 1 ? juce::String ("Off") : "x" + juce::String (kRatchets[i]), true,
                         kRatchets[i] == pas.ratchet);
    menu.addSubMenu ("Ratchet  " + (pas.ratchet < 2 ? juce::String ("off") : "x" + juce::String (pas.ratchet)), ratchet);

    juce::PopupMenu condition;
    // i is both the condition's code and its place in the ids. The executor takes 1200 to 1215,
    // which leaves room for 16 conditions.
    for (int i = 0; i < kConditionCount; ++i)
    {
        if (i == 1 || i == 10 || i == 12 || i == 14)   // before "1:2", "FILL", "PRE" and "1ST"
            condition.addSeparator();
        condition.addItem (1200 + i, conditionName (i), true, i == pas.condition);
    }
    menu.addSubMenu ("Condition  " + juce::String (conditionName (pas.condition)), condition);

    menu.addSeparator();
    const juce::String mot (modeEffacement ? "Clear" : "Random");
    menu.addItem (103, mot + " locks SYNTH");
    menu.addItem (104, mot + " locks PARAMS");
}

void PlaqueEditor::ajouteSectionsPiste (juce::PopupMenu& menu, int piste, int n, const Piste& donnees)
{
    // Pattern: rhythm tools of the track.
    const int longueur = clampedLength (donnees);
    int coups = 0;
    for (int s = 0; s < longueur; ++s)
        coups += donnees.steps[s].trig ? 1 : 0;

    juce::PopupMenu motif;
    motif.addSectionHeader ("EUCLID  " + juce::String (coups) + "/" + juce::String (longueur));
    juce::PopupMenu euclide;
    // No more hits than the track has steps, and at most 16, where the executor's range ends.
    // Without that cap the item for 20 hits would carry 1020, the id of Rotate <.
    for (int j = 1; j <= juce::jmin (longueur, 16); ++j)
        euclide.addItem (1000 + j, juce::String (j) + " hits");
    motif.addSubMenu ("Euclid", euclide);
    motif.addItem (1020, "Rotate <");
    motif.addItem (1021, "Rotate >");

    juce::PopupMenu vitesse, vitesseToutes;
    // The ids are made from the speed code, not from the place in the menu, so kSpeedMenuOrder can
    // list the speeds in another order without changing what an item does.
    for (const int code : kSpeedMenuOrder)
    {
        vitesse.addItem (1310 + code, speedCodeName (code), true, code == donnees.speed);
        vitesseToutes.addItem (1400 + code, speedCodeName (code));
    }
    motif.addSubMenu ("Speed  " + juce::String (speedCodeName (donnees.speed)), vitesse);
    motif.addSubMenu ("Speed - all tracks", vitesseToutes);

    juce::PopupMenu sens;
    for (int i = 0; i < kDirectionCount; ++i)
        sens.addItem (1320 + i, directionName (i), true, i == donnees.direction);
    motif.addSubMenu ("Direction  " + juce::String (directionName (donnees.direction)), sens);

    motif.addSeparator();
    juce::PopupMenu transposition;
    transposition.addItem (1300, "-12  (octave down)");
    transposition.addItem (1301, "-1");
    transposition.addItem (1302, "+1");
    transposition.addItem (1303, "+12  (octave up)");
    motif.addSubMenu ("Transpose all patterns", transposition);

    menu.addSeparator();
    menu.addSubMenu ("Pattern  (" + juce::String (speedCodeName (donnees.speed)) + ", "
                         + directionName (donnees.direction) + ")",
                     motif);

    // Sound.
    menu.addSubMenu ("Sound", menuSon());

    // Input, for an effect machine.
    const int machine = usableMachineIndex (processeur.machineChoice[(size_t) piste].load());
    if (machineInfo (machine).family == kFamilyFx)
    {
        const int source = processeur.getTrackSource (piste);
        juce::PopupMenu entree;
        // piste counts from 0, so it is also the shown number of the track before: track 3 has
        // piste = 2 and reads Track 2. The first track has none before it.
        entree.addItem (520, piste == 0 ? juce::String ("Previous track (none)")
                                        : "Previous track (Track " + juce::String (piste) + ")",
                        true, source == 0);
        for (int k = 1; k <= kTracksPerMotif; ++k)
            if (k != n)
                entree.addItem (520 + k, "Track " + juce::String (k), true, source == k);
        menu.addSubMenu ("Input  " + (source == 0 ? juce::String ("prev") : "T" + juce::String (source)), entree);
    }

    // Output.
    const auto* sortie = processeur.parameters.getParameter (paramIdOut (piste));
    // getValue gives 0 to 1, so it is turned back into the parameter's own range and rounded
    // before the comparison; 1 means the separate output. A parameter that is not found counts as
    // the main mix.
    const bool separe = sortie != nullptr
                        && juce::roundToInt (sortie->convertFrom0to1 (sortie->getValue())) == 1;
    juce::PopupMenu sorties;
    sorties.addItem (500, "Main mix", true, ! separe);
    sorties.addItem (501, "Separate out (Track " + juce::String (n) + ")"
                              + (separe && ! processeur.trackBusActive[(size_t) piste].load() ? "  - not connected" : ""),
                     true, separe);
    sorties.addItem (502, "All tracks separate");
    sorties.addItem (503, "All tracks to main");
    menu.addSubMenu (separe ? "Output  separate" : "Output  main", sorties);
}

juce::PopupMenu PlaqueEditor::menuSon()
{
    juce::PopupMenu son;
    son.addItem (540, "Save sound...");

    // The user's sound files by family; a file's machine is read from the
    // file itself (the Sounds folder holds only small files).
    const auto sons = listSounds();
    // Each sound's family is looked up once and kept, since the nine passes below would otherwise
    // read each file again and again.
    std::vector<int> familles ((size_t) sons.size());
    for (int i = 0; i < sons.size(); ++i)
        familles[(size_t) i] = familleDe (getSoundMachine (sons[i]));
    juce::PopupMenu charge;
    for (int j = 0; j <= kFamilleInconnue; ++j)
    {
        bool entete = false;
        for (int i = 0; i < sons.size(); ++i)
            if (familles[(size_t) i] == j)
            {
                if (! entete)
                    charge.addSectionHeader (familyName (j));
                entete = true;
                // i is the place in listSounds(), not in the menu, because the executor indexes
                // that list with id - 2000.
                charge.addItem (2000 + i, sons[i]);
            }
    }
    son.addSubMenu ("Load sound", charge, ! sons.isEmpty());

    // The processor keeps what each preset file gave (by its time and size)
    // and the factory sounds, so a large preset folder is read once, not at
    // every open of this menu.
    destroySoundCatalogue (sonsDePresets);
    destroySoundCatalogue (sonsUsine);
    // Both lists stay in members because the item ids are positions in them, and the executor
    // looks the chosen sound up there after this method has returned.
    sonsDePresets = processeur.buildSoundCatalogue (kSoundCategoryPresets);
    sonsUsine = processeur.buildSoundCatalogue (kSoundCategoryFactory);

    juce::PopupMenu presets;
    // No increment here: the inner loop moves k past the entries with the same preset name, and
    // takes at least one since the first compares equal to itself. Only neighbours are grouped, so
    // the list has to come ordered by preset; a name that returned later would get a second
    // submenu.
    for (size_t k = 0; k < sonsDePresets.size();)
    {
        const auto& preset = sonsDePresets[k].preset;
        juce::PopupMenu sousMenu;
        for (; k < sonsDePresets.size() && sonsDePresets[k].preset == preset; ++k)
        {
            const auto& e = sonsDePresets[k];
            const int i = findMachine (e.machine);
            sousMenu.addItem (20000 + (int) k, "T" + juce::String (e.track + 1) + "   "
                                                   + (i < 0 ? juce::String() : machineInfo (i).displayName));
        }
        presets.addSubMenu (preset, sousMenu);
    }
    son.addSubMenu ("From presets", presets, ! sonsDePresets.empty());

    juce::PopupMenu usine;
    // Stops before the unknown family, so a factory sound whose machine is not found gets no item.
    for (int j = 0; j < kFamilleInconnue; ++j)
    {
        usine.addSectionHeader (familyName (j));
        for (size_t k = 0; k < sonsUsine.size(); ++k)
            if (findMachine (sonsUsine[k].machine) >= 0 && familleDe (sonsUsine[k].machine) == j)
                usine.addItem (30000 + (int) k, sonsUsine[k].label);
    }
    son.addSubMenu ("Factory", usine, ! sonsUsine.empty());

    son.addItem (541, "Sound browser...");
    return son;
}
} // namespace zanto::ui::plaque
