/*
 * Builds, lays out and takes down the instrument's editor: a top bar of buttons above a scaled
 * front plate, with the project panel over the plate. The constructor creates the bar, names its
 * buttons and connects actions and menus, and only then sets the size, which triggers the first
 * resized(), and starts the refresh timer. Each resized() stores the scale and origin with which
 * versPlaque() and versEcran() convert between component pixels and panel units. The destructor
 * ends the notes, fill and host gestures still held before it closes menus and detaches the looks.
 */
#include "editor/PlaqueEditor.h"

#include "editor/PlatePictures.h"
#include "processor/Crochets.h"
#include "processor/PresetLibrary.h"
#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui::plaque
{
namespace
{
// A build-time constant: the revision the tooltip names.
#ifndef ZANTO_SOURCE_REVISION
 #define ZANTO_SOURCE_REVISION "0000000"
#endif
const char* const revisionSource = ZANTO_SOURCE_REVISION;

/** An LCD setting from the environment: unset or empty keeps the default;
    anything else is read as a number (text that is none reads 0) and clamped. */
float reglageEnvironnement (const char* name, float defaut, float lo, float hi)
{
    const auto text = juce::SystemStats::getEnvironmentVariable (name, {});
    if (text.isEmpty())
        return defaut;
    // Text that is not a number ends at the lower limit, not at the default: "abc" for ZANTO_TXT
    // gives 0.8, not 1.5, and "9" for ZANTO_GRAS gives 6.
    return juce::jlimit (lo, hi, text.getFloatValue());
}
} // namespace

void PlaqueEditor::MarqueurGeste::mouseDown (const juce::MouseEvent&) { processeur->markEdited (-1.0); }
void PlaqueEditor::MarqueurGeste::mouseDrag (const juce::MouseEvent&) { processeur->markEdited (-1.0); }
void PlaqueEditor::MarqueurGeste::mouseUp (const juce::MouseEvent&) { processeur->markEdited (-1.0); }
void PlaqueEditor::MarqueurGeste::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    processeur->markEdited (-1.0);
}

PlaqueEditor::PlaqueEditor (ZantoAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      horloge ([] { return juce::Time::getMillisecondCounter(); }),
      modificateursTempsReel ([] { return juce::ModifierKeys::getCurrentModifiersRealtime(); }),
      toucheEnfoncee ([] (int code) { return juce::KeyPress::isKeyCurrentlyDown (code); }),
      positionSouris ([this] { return getMouseXYRelative().toFloat(); }),
      processeur (p),
      marqueurGeste (p),
      projet (p)
{
    // Settled before setSize() below, because the first resized() picks the bar's reference width
    // from it.
    dansFenetreAutonome = static_cast<bool> (crochets().fermeFenetre);
    // The true also delivers the events of nested children, so a drag on a bar button or in the
    // project panel stamps the edit mark too.
    addMouseListener (&marqueurGeste, true);

    grasLcd = reglageEnvironnement ("ZANTO_GRAS", 2.5f, 1.0f, 6.0f);
    pixLcd = reglageEnvironnement ("ZANTO_PIX", 0.0f, 0.0f, 8.0f);
    txtLcd = reglageEnvironnement ("ZANTO_TXT", 1.5f, 0.8f, 2.0f);

    panneauNoir = imagePanneau (true);
    panneauGris = imagePanneau (false);

    setWantsKeyboardFocus (true);

    etiquetteLogo.setText ("ZANTO", juce::dontSendNotification);
    etiquetteLogo.setFont (juce::Font (19.0f, juce::Font::bold));
    etiquetteLogo.setColour (juce::Label::textColourId, juce::Colour (0xffe0402f));
    addAndMakeVisible (etiquetteLogo);

    if (dansFenetreAutonome)
    {
        controlesFenetre.couleurTexte = juce::Colour (0xffd8d4cb).withAlpha (0.65f);
        controlesFenetre.couleurFermer = juce::Colour (0xfffd4633);
        // Presses on the logo fall through to the editor underneath instead of stopping at the
        // label.
        etiquetteLogo.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (controlesFenetre);
    }

    etiquetteVersion.setText ("v1.0.0", juce::dontSendNotification);
    etiquetteVersion.setTooltip (juce::String ("v1.0.0 | ") + revisionSource);
    etiquetteVersion.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.5f, juce::Font::bold));
    etiquetteVersion.setColour (juce::Label::textColourId, juce::Colour (0xff8d979f));
    etiquetteVersion.setJustificationType (juce::Justification::centredRight);
    if (dansFenetreAutonome)
        etiquetteVersion.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (etiquetteVersion);

    lookOption.couleurTexte = juce::Colour (0xff8d979f);
    boutonTheme.setButtonText ("LIGHT");
    // A click on the button then leaves the keyboard focus with the editor, whose keyPressed()
    // handles the shortcuts.
    boutonTheme.setWantsKeyboardFocus (false);
    boutonTheme.setLookAndFeel (&lookOption);
    boutonTheme.onClick = [this] { basculeTheme(); };
    addAndMakeVisible (boutonTheme);

    construitBarre();

    addChildComponent (projet);   // last child: it lies above everything else

    std::vector<CommandeRaccourci> commandes;
    for (int i = 0; i < kNumControls; ++i)
    {
        const auto& c = controlTable()[i];
        if (c.kind == kindButton)
        {
            juce::String libelleLong;
            // Called before the push_back because it fills libelleLong: braced elements are
            // evaluated left to right, so a call inside the braces would come after the empty
            // label had been copied.
            const auto categorie = categorieCommande (c.name, c.label, libelleLong);
            commandes.push_back ({ c.name, nomCourtControle (c.name), libelleLong, categorie });
        }
    }
    projet.commandes = std::move (commandes);
    projet.setLookAndFeel (&lookPrincipal);
    projet.lookMenus = &lookPrincipal;

    // The cell edits are the song view's. The row commands are the song
    // view's menu ids, run as if the song view were shown.
    projet.surEditionCellule = [this] (int ligne, int colonne, int delta) {
        // The panel edits the tempo itself: only columns 0..4 come here.
        const int c = juce::jlimit (0, 4, colonne);
        // The panel sends a relative step, so the new value is the cell's present one plus delta:
        // 3 with a delta of -1 writes 2.
        metCelluleSong (ligne, c, plageCelluleSong (ligne, c).valeur + delta);
    };
    projet.surCommandeSong = [this] (int action, int ligne) {
        // The panel's action number indexes this table, whose first two ids are not in numeric
        // order: action 0 runs 601, action 1 runs 600, and 2 to 4 run 602 to 604. Other numbers
        // are clamped to the nearest end.
        static constexpr int ids[] = { 601, 600, 602, 603, 604 };
        const bool vue = vueSong;
        vueSong = true;
        executeCommande (ids[juce::jlimit (0, 4, action)], ligne);
        // Puts back the view that was on before, which also discards any change the command itself
        // made to vueSong.
        vueSong = vue;
    };

    for (auto* b : { &barPresetPrev, &barPresetNext, &barSave, &barSaveAs, &barPatPrev, &barPatNext,
                     &barChange, &barLink, &barFill, &barAll, &barReload, &barMode, &barEtendue,
                     &barSteps, &barNotes, &barParams, &barSynth, &barUndo, &barRedo, &barProject,
                     &boutonTheme })
        boutonsBarre.push_back (b);
    // Names are given by position, replacing those construitBarre() set and giving boutonTheme its
    // name. The list above must therefore keep the order of barCommandNames(), or boutonBarre()
    // would return the wrong button for a command.
    for (size_t i = 0; i < boutonsBarre.size(); ++i)
        boutonsBarre[i]->nomCommande = barCommandNames()[(int) i];

    brancheBarre();
    brancheMenus();
    rechargeListePresets();

    // The start size comes first: the limits constrain the present bounds,
    // and every layout recomputes the scale from them.
    setSize (juce::roundToInt (kEchelleDepart * (float) kPlateWidth),
             juce::roundToInt (kEchelleDepart * (float) kPlateHeight) + kHauteurBarre);
    setResizable (true, true);
    setResizeLimits (851, 462, 1702, 881);
    if (auto* contrainte = getConstrainer())
        contrainte->setFixedAspectRatio (1412.0 / 738.0);

    processeur.facadeFlag.store (true);
    projet.appliqueCouleurs (themeSombre);
    // Durations counted in ticks depend on this rate: a 45-tick status text stays 1.5 s and a
    // 12-tick flash 0.4 s.
    startTimerHz (30);
}

PlaqueEditor::~PlaqueEditor()
{
    removeMouseListener (&marqueurGeste);
    // boutonTheme is declared before lookOption and so is destroyed after it; it has to let go of
    // that look while the look still exists.
    boutonTheme.setLookAndFeel (nullptr);
    stopTimer();
    processeur.transpPageSeen.store (0);

    // Nothing this editor started may outlive it: a host gesture of a knob
    // still held, an audition, a fill held by the mouse, a note held by the
    // mouse or the piano all end here.
    termineGestesHote();
    relacheNoteAudition();
    // Only a fill begun with this editor's mouse is switched off; one started elsewhere goes on.
    if (fillSouris)
        processeur.sequencer.fillActive.store (false);
    if (pisteNoteSouris >= 0)
    {
        // Keyboard-state channels count from 1 and tracks from 0, so track 0 releases its note on
        // channel 1.
        processeur.keyboardState.noteOff (pisteNoteSouris + 1, noteSouris, 0.0f);
        pisteNoteSouris = -1;
        noteSouris = -1;
    }
    relacheNotesClavier();
    // Comes before lacheLooks(), since open menus and dialogs may still draw with the editor's
    // looks.
    fermeMenusEtDialogues();

    lacheLooks();
}

// Shared setup of a bar button. It also makes the button visible, so a button meant to start
// hidden has to be hidden after this call.
void PlaqueEditor::metEnPlaceBarre (BoutonBarre& b, const juce::String& commande, const juce::String& texte)
{
    b.nomCommande = commande;
    b.setButtonText (texte);
    b.setWantsKeyboardFocus (false);
    addAndMakeVisible (b);
}

void PlaqueEditor::construitBarre()
{
    for (auto* l : { &legendePreset, &legendeMotif, &nomPreset, &nomMotif })
        addAndMakeVisible (*l);
    legendePreset.setText ("PRESET", juce::dontSendNotification);
    legendeMotif.setText ("PATTERN", juce::dontSendNotification);

    metEnPlaceBarre (barPresetPrev, "barPresetPrev", "<");
    metEnPlaceBarre (barPresetNext, "barPresetNext", ">");
    metEnPlaceBarre (barSave, "barSave", "SAVE");
    metEnPlaceBarre (barSaveAs, "barSaveAs", "SAVE AS");
    metEnPlaceBarre (barPatPrev, "barPatPrev", "<");
    metEnPlaceBarre (barPatNext, "barPatNext", ">");
    metEnPlaceBarre (barReload, "barReload", "RELOAD");
    // resized() gives this button no bounds, only the bar's transform.
    barReload.setVisible (false);
    metEnPlaceBarre (barChange, "barChange", "SEQ");
    metEnPlaceBarre (barFill, "barFill", "FILL");
    metEnPlaceBarre (barAll, "barAll", "ALL");
    metEnPlaceBarre (barLink, "barLink", "LINK");
    metEnPlaceBarre (barMode, "barMode", "RANDOM");
    metEnPlaceBarre (barEtendue, "barEtendue", "PAGE");
    metEnPlaceBarre (barSteps, "barSteps", "STEPS");
    metEnPlaceBarre (barNotes, "barNotes", "NOTES");
    metEnPlaceBarre (barParams, "barParams", "PARAMS");
    metEnPlaceBarre (barSynth, "barSynth", "SYNTH");
    for (auto* b : { &barSteps, &barNotes, &barParams, &barSynth })
        b->setVisible (false);
    metEnPlaceBarre (barUndo, "barUndo", "UNDO");
    metEnPlaceBarre (barRedo, "barRedo", "REDO");
    metEnPlaceBarre (barProject, "barProject", "PROJECT");
    // boutonTheme is left out because it draws with lookOption.
    for (auto* b : { &barPresetPrev, &barPresetNext, &barSave, &barSaveAs, &barPatPrev, &barPatNext, &barReload,
                     &barChange, &barFill, &barAll, &barLink, &barMode, &barEtendue, &barSteps, &barNotes,
                     &barParams, &barSynth, &barUndo, &barRedo, &barProject })
        b->setLookAndFeel (&lookPrincipal);
}

// Linear search with an exact, case-sensitive match. It finds nothing until the constructor has
// filled boutonsBarre.
BoutonBarre* PlaqueEditor::boutonBarre (const juce::String& commande) const
{
    for (auto* b : boutonsBarre)
        if (b->nomCommande == commande)
            return b;
    return nullptr;
}

// resized() scales exactly these components. A new bar item must be added here too, or it would
// keep its nominal size while the rest of the bar shrinks. controlesFenetre is listed in both
// modes, though only the standalone window adds it as a child.
std::vector<juce::Component*> PlaqueEditor::composantsBarre()
{
    return { &etiquetteLogo, &controlesFenetre, &boutonTheme, &etiquetteVersion,
             &legendePreset, &legendeMotif, &nomPreset, &nomMotif,
             &barPresetPrev, &barPresetNext, &barSave, &barSaveAs, &barPatPrev, &barPatNext,
             &barChange, &barLink, &barFill, &barAll, &barReload, &barMode, &barEtendue,
             &barSteps, &barNotes, &barParams, &barSynth, &barUndo, &barRedo, &barProject };
}

// Lays out the bar in nominal units and shrinks it with a transform, then fits the plate into the
// remaining height. The plate's scale is separate from the bar's, which never exceeds 1.
void PlaqueEditor::resized()
{
    const int w = getWidth();
    const int reference = dansFenetreAutonome ? kLargeurBarreAutonome : kLargeurBarre;
    // At a width of 1000 in a host this is 1000 / 1412, about 0.71: the bar is laid out 1412 wide,
    // drawn 1000 wide, and takes 31 pixels of height. Above the reference width the scale stays 1
    // and the strip simply gets longer.
    echelleBarre = juce::jmin ((float) w / (float) reference, 1.0f);
    const int largeurBarre = echelleBarre < 1.0f ? reference : w;
    // Limited to the editor's height so that the plate area below cannot get a negative one.
    const int hauteurBarre = juce::jmin (juce::roundToInt (echelleBarre * (float) kHauteurBarre), getHeight());
    const juce::Rectangle<int> zonePlaque (0, hauteurBarre, w, getHeight() - hauteurBarre);

    const auto transform = juce::AffineTransform::scale (echelleBarre);
    // The scaling is about the editor's top left corner, so it moves the items as well as
    // shrinking them, and the bounds set below can stay in nominal units.
    for (auto* c : composantsBarre())
        c->setTransform (transform);

    // The bar is a strip from which each item takes its nominal width, or
    // what is left of the strip when that is less.
    juce::Rectangle<int> bande (0, 0, largeurBarre, kHauteurBarre);
    auto depuisDroite = [&bande] (int n) { return bande.removeFromRight (juce::jmin (n, bande.getWidth())); };
    auto depuisGauche = [&bande] (int n) { return bande.removeFromLeft (juce::jmin (n, bande.getWidth())); };

    if (dansFenetreAutonome)
    {
        // Taken first, so the controls sit at the far right. These 120 units and the gap of 6 are
        // the difference between the two reference widths, which leaves the other items the same
        // room in both modes.
        controlesFenetre.setBounds (depuisDroite (120));
        depuisDroite (6);
    }
    etiquetteLogo.setBounds (depuisGauche (90).reduced (8, 0));
    boutonTheme.setBounds (depuisDroite (80).reduced (6, 5));
    etiquetteVersion.setBounds (depuisDroite (40));
    // In a host at the reference width this starts at x 96 and is 1190 wide; the items placed
    // below use 1040 of it. Like separateursBarre, it is in nominal units, before echelleBarre.
    zoneBarre = bande.reduced (6, 4);

    auto zone = zoneBarre;
    // Cuts n units, or what is left, from the strip's left end and puts the component there. A
    // null component only reserves the width, which is how the separators get their place.
    auto place = [&zone] (juce::Component* c, int n) {
        auto r = zone.removeFromLeft (juce::jmin (n, zone.getWidth()));
        if (c != nullptr)
            c->setBounds (r.getX(), 4, r.getWidth(), 36);
        return r;
    };
    auto saute = [&zone] (int n) { zone.removeFromLeft (juce::jmin (n, zone.getWidth())); };

    place (&legendePreset, 59);  saute (3);
    place (&barPresetPrev, 28);  saute (3);
    place (&nomPreset, 82);      saute (3);
    place (&barPresetNext, 28);  saute (7);
    place (&barSave, 56);        saute (3);
    place (&barSaveAs, 64);      saute (3);
    // The x of the line is the right edge of a 6-unit gap: 441 in a host at the reference width.
    separateursBarre[0] = place (nullptr, 6).getRight();
    saute (7);
    place (&legendeMotif, 66);   saute (3);
    place (&barPatPrev, 28);     saute (3);
    place (&nomMotif, 61);       saute (3);
    place (&barPatNext, 28);     saute (7);
    place (&barChange, 50);      saute (3);
    place (&barLink, 42);        saute (3);
    place (&barAll, 36);         saute (3);
    separateursBarre[1] = place (nullptr, 6).getRight();
    saute (7);
    place (&barMode, 68);        saute (3);
    place (&barEtendue, 57);     saute (5);
    separateursBarre[2] = place (nullptr, 6).getRight();
    saute (7);
    place (&barUndo, 54);        saute (3);
    place (&barRedo, 54);        saute (8);
    place (&barProject, 74);

    barFill.setVisible (false);
    // These buttons have no place in the bar and are parked outside the visible area, yet they
    // remain in boutonsBarre, so boutonBarre() still finds them.
    for (auto* b : { &barFill, &barSteps, &barNotes, &barParams, &barSynth })
        b->setBounds (-100, -100, 40, 20);

    // The smaller of the two ratios, so the whole plate fits; the space left over in the other
    // direction is split evenly by the origin below.
    echelle = juce::jmin ((float) zonePlaque.getHeight() / (float) kPlateHeight,
                          (float) zonePlaque.getWidth() / (float) kPlateWidth);
    largeurPlaque = juce::roundToInt (echelle * (float) kPlateWidth);
    hauteurPlaque = juce::roundToInt (echelle * (float) kPlateHeight);
    origineX = zonePlaque.getX() + (zonePlaque.getWidth() - largeurPlaque) / 2;
    origineY = zonePlaque.getY() + (zonePlaque.getHeight() - hauteurPlaque) / 2;

    // Leaves a margin of 6 percent on each side: on a plate 1000 pixels wide the panel starts 60
    // pixels in and is 880 wide.
    const int marqueX = juce::roundToInt (0.06f * (float) largeurPlaque);
    const int marqueY = juce::roundToInt (0.06f * (float) hauteurPlaque);
    projet.setBounds (origineX + marqueX, origineY + marqueY,
                      juce::jmax (0, largeurPlaque - 2 * marqueX), juce::jmax (0, hauteurPlaque - 2 * marqueY));
}

// Runs when the editor gains or changes a parent and colours only the nearest enclosing
// DocumentWindow. Where there is none, nothing happens.
void PlaqueEditor::parentHierarchyChanged()
{
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (parent))
        {
            window->setBackgroundColour (juce::Colour (0xff26282d));
            return;
        }
}

juce::Point<float> PlaqueEditor::versPlaque (juce::Point<float> p) const noexcept
{
    // With a scale of 0.5 and the origin at (10, 44), pixel (110, 94) becomes panel point (200,
    // 100), and versEcran() turns that back into (110, 94). The scale must not be zero.
    return { (p.x - (float) origineX) / echelle, (p.y - (float) origineY) / echelle };
}

juce::Point<float> PlaqueEditor::versEcran (juce::Point<float> p) const noexcept
{
    return { (float) origineX + echelle * p.x, (float) origineY + echelle * p.y };
}
} // namespace zanto::ui::plaque
