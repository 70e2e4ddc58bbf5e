/*
 * Turns pointer events on the plug-in panel into edits of the pattern, the parameters and the
 * editor's own pages. A press walks an ordered list of targets and the first match wins; it
 * records what was grabbed and its starting value in member fields. Drag events then work from
 * that recorded start, and the release clears the fields and decides whether an unmoved press was
 * a click. Parameter drags open host gestures that are collected in one list, so each is closed
 * even when a release was lost. Pattern edits go through small functions handed to the processor,
 * followed by a refresh of the displayed copy before it is read again.
 */
#include "editor/PlaqueEditor.h"

#include "engine/ParamSlots.h"
#include "engine/machines/MachineRegistry.h"
#include "processor/ZantoAudioProcessor.h"

#include <cmath>

/*  The mouse: hover, the press route, drags, release, double click and the
    wheel. Hit tests are in panel units; drag distances in component pixels,
    so a gesture covers the same distance on screen at every editor size. */
namespace zanto::ui::plaque
{
namespace
{
constexpr float kPixelsCourse = 250.0f;   // a knob's full range
constexpr float kFacteurFin = 4.0f;       // Alt: 1000 pixels for the full range
constexpr int kSeuilGlisseNote = 4;       // pixels before a step key's note moves
constexpr int kPixelsParDemiTon = 8;
constexpr float kPixelsParAppui = 6.0f;   // up/down drag on the SCALE and TEMPO pages
constexpr float kPixelsParPad = 12.0f;    // pad drag in SAMPLE mode
constexpr int kSlotKitLev = 342;          // the master level never takes a pattern lock

/** 1..8 for "data1".."data8", 0 for any other row. */
int numeroPotard (const Control* c)
{
    // The length test comes first so that a name such as "data10" is rejected. "data9" passes it
    // but falls outside 1..8 and also gives 0. Callers use n > 0 to mean one of the eight paged
    // knobs.
    if (c == nullptr)
        return 0;
    const juce::String n (c->name);
    if (n.length() != 5 || ! n.startsWith ("data"))
        return 0;
    const int k = n.getTrailingIntValue();
    return k >= 1 && k <= 8 ? k : 0;
}

/** 0..15 for "step1".."step16", -1 otherwise. */
int touchePas (const juce::String& nom)
{
    // An empty name gives -1 too, so a cleared pasAppuye reads as "no step key pressed" in the
    // drag and release code. A bare "step" has the trailing value 0 and is refused by the range
    // test.
    if (! nom.startsWith ("step"))
        return -1;
    const int k = nom.getTrailingIntValue();
    return k >= 1 && k <= 16 ? k - 1 : -1;
}

// One bit per step in a 64-bit set. The index must lie in 0..63, since a wider or negative shift
// is undefined.
uint64_t bit (int pas) { return uint64_t (1) << pas; }

int plusHautPas (uint64_t ensemble)
{
    // Scans downward so the first set bit found is the highest step. An empty set gives -1, which
    // is also the value pasOuvert uses for "no step open".
    for (int i = kStepsPerPiste - 1; i >= 0; --i)
        if ((ensemble & bit (i)) != 0)
            return i;
    return -1;
}

/** The legend strip above the four random keys. */
juce::Rectangle<float> zoneRndClr()
{
    // The two controls are looked up once, on the first call, and used without a test, so both
    // names must exist in the control table. The strip runs from the left edge of the first key to
    // the right edge of the last, and from 22 to 2 units above them.
    static const Control* const premier = trouveControle ("rndSteps");
    static const Control* const dernier = trouveControle ("rndSynth");
    return { (float) premier->x, (float) premier->y - 22.0f, (float) (dernier->x + dernier->w - premier->x), 20.0f };
}
} // namespace

// Turns wheel movement into whole presses, positive or negative, and leaves the fraction in cumul
// for the next event. With d = 0.975 each time, the first event gives 0 presses, the second
// reaches 1.95 and gives 1, leaving 0.95.
int PlaqueEditor::pressesMolette (float& cumul, float d)
{
    // A change of direction drops the old remainder, so the first movement the other way is not
    // partly cancelled by what was left over.
    if ((d > 0.0f) != (cumul > 0.0f))
        cumul = d;
    else
        cumul += d;

    int presses = 0;
    while (cumul >= 1.0f) { ++presses; cumul -= 1.0f; }
    while (cumul <= -1.0f) { --presses; cumul += 1.0f; }
    return presses;
}

int PlaqueEditor::pasAbsolu (int touche) const
{
    // A negative pageVue means no page was chosen, and the key index is used as it is. Otherwise
    // the page is capped at the last one the pattern has: key 4 with pageVue 3 in a two-page
    // pattern gives 4 + 16 * 1 = 20.
    if (pageVue < 0)
        return touche;
    return touche + 16 * juce::jmin (pageVue, nombrePages() - 1);
}

//==============================================================================
void PlaqueEditor::mouseMove (const juce::MouseEvent& brut)
{
    const auto plaque = versPlaque (brut.getEventRelativeTo (this).position);
    const auto* survole = controleProche (plaque);
    const bool recharge = zoneRecharge.contains (plaque);
    // Move events arrive in great numbers, so the panel is redrawn only when the hovered control
    // or the reload zone state changes.
    if (survole != controleSurvole || recharge != rechargeSurvole)
    {
        controleSurvole = survole;
        rechargeSurvole = recharge;
        repaint();
    }
}

void PlaqueEditor::mouseExit (const juce::MouseEvent&)
{
    if (controleSurvole != nullptr)
    {
        controleSurvole = nullptr;
        repaint();
    }
}

//==============================================================================
void PlaqueEditor::termineGestesHote()
{
    // Closes the gestures opened through commenceGeste. Clearing the list makes a second call
    // harmless, which lets both the press and the release code call it without knowing whether a
    // gesture is open.
    for (auto* p : gestesHote)
        p->endChangeGesture();
    gestesHote.clear();
}

namespace
{
// Opening the gesture and recording it belong together: a parameter begun but not listed would
// never get its end from termineGestesHote. The pointer must not be null.
void commenceGeste (std::vector<juce::RangedAudioParameter*>& gestes, juce::RangedAudioParameter* p)
{
    p->beginChangeGesture();
    gestes.push_back (p);
}
} // namespace

// The order of the tests below is the priority of the targets: bar, strip and names first, then
// the LCD page in force, then LEDs, step keys, buttons and knobs. Most branches return, so moving
// one changes which target wins where areas overlap.
void PlaqueEditor::mouseDown (const juce::MouseEvent& brut)
{
    const auto e = brut.getEventRelativeTo (this);

    // A knob gesture still open here lost its release (the mouse went to
    // another window, a menu took it): the host hears its end now.
    if (potardActif != nullptr || ! gestesHote.empty())
    {
        termineGestesHote();
        potardActif = nullptr;
        glisseToutesPistes = false;
        copieDepart.reset();
    }

    processeur.markEdited (-1.0);

    const auto pixel = e.position;
    const bool droit = e.mods.isPopupMenu();
    const auto ecran = e.getScreenPosition();
    // The two name fields are worked out ahead of the window drag because they must keep opening
    // their menus when the bar around them moves the window.
    const bool surNomPreset = nomPreset.getBoundsInParent().toFloat().contains (pixel);
    const bool surNomMotif = nomMotif.getBoundsInParent().toFloat().contains (pixel);

    // The standalone window has no title bar: its top bar moves it.
    if (dansFenetreAutonome && ! surNomPreset && ! surNomMotif
        && pixel.y < (float) juce::roundToInt ((float) kHauteurBarre * echelleBarre))
    {
        // The dragger needs positions relative to the window it moves, hence the second
        // conversion. While glisseFenetre is set, drag and release events leave at once and reach
        // none of the panel code.
        glisseFenetre = true;
        auto* fenetre = getTopLevelComponent();
        deplaceur.startDraggingComponent (fenetre, e.getEventRelativeTo (fenetre));
        return;
    }

    // JUCE expects a component to be on screen before it takes the keyboard focus.
    if (isShowing())
        grabKeyboardFocus();

    const auto plaque = versPlaque (pixel);

    if (! droit && zoneRndClr().contains (plaque))
    {
        if (barMode.onClick)
            barMode.onClick();
        repaint();
        return;
    }

    if (zoneRecharge.contains (plaque))
    {
        if (! droit)
        {
            rechargeAppuye = true;
            processeur.reloadCurrentPreset();
            afficheStatut ("RELOAD");
        }
        else
        {
            menuMidiSeul ("reload", ecran, nullptr);
        }
        return;
    }

    // Either mouse button opens these menus. The callbacks may be unset, in which case the press
    // is still used up.
    if (surNomPreset || surNomMotif)
    {
        if (auto& menu = surNomPreset ? ouvreMenuPresets : ouvreMenuMotif)
            menu (ecran);
        return;
    }

    // lcd holds a usable position only when dansEcran is true, so each test on it below checks
    // dansEcran first.
    juce::Point<float> lcd;
    const bool dansEcran = pixelEcranSous (plaque, lcd);
    const int piste = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    // The rows cover 13 to 24, 27 to 38 and 41 to 52 in LCD pixels, with the upper bound excluded.
    // A press at y = 30 gives row 1; one at y = 25 falls in the gap and gives -1.
    const auto rangee = [&lcd] {
        // The three rows of the GLOBAL and SCALE pages.
        for (int i = 0; i < 3; ++i)
            if (lcd.y >= 13.0f + 14.0f * (float) i && lcd.y < 24.0f + 14.0f * (float) i)
                return i;
        return -1;
    };

    // The top right corner steps the bank and the two lower corners step the pad by one. A press
    // elsewhere on the LCD starts a vertical drag, with the current pad kept as its base.
    if (dansEcran && modeSample)
    {
        if (droit)
            return;
        if (lcd.y < 8.0f && lcd.x >= 64.0f)
            changeBanquePad (+1);
        else if (lcd.y >= 43.0f && lcd.y < 55.0f && lcd.x < 16.0f)
            changePad (-1);
        else if (lcd.y >= 43.0f && lcd.y < 55.0f && lcd.x >= 112.0f)
            changePad (+1);
        else
        {
            glissePad = true;
            origineGlissePad = pixel.y;
            padDepart = padSelectionne;
        }
        return;
    }

    if (dansEcran && (modeLongueur || modeTempo))
    {
        if (droit)
            return;
        // Only the length page has rows to select, and a press in a gap keeps the current one. The
        // drag starts in either case.
        if (modeLongueur && rangee() >= 0)
            ligneEchelle = rangee();
        glisseHautBas = true;
        origineHautBas = pixel.y;
        // Counts the up or down presses already sent during this drag, so that mouseDrag sends
        // only the difference.
        appuisHautBas = 0;
        repaint();
        return;
    }

    if (dansEcran && menuGlobal)
    {
        if (! droit && rangee() >= 0)
        {
            // The row is stored before validation, so one click both selects and confirms it.
            choixGlobal = rangee();
            valideChoixGlobal();
            repaint();
        }
        return;
    }

    if (dansEcran && navigateurSons)
    {
        if (droit)
            return;
        // The top band steps the category. Below it the list has five rows of 8 pixels starting at
        // y = 10: y = 27 gives floor (17 / 8) = 2, the third visible sound. The test on y keeps r
        // from being negative, and r <= 4 stops below the last row.
        if (lcd.y < 9.0f)
            changeCategorieSons (+1);
        else if (const int r = (int) std::floor ((lcd.y - 10.0f) / 8.0f); lcd.y >= 10.0f && r <= 4)
            choisitSon (premierSonVisible + r);
        repaint();
        return;
    }

    // The sample name under the machine line of a ZO-RUZUR track opens SAMPLE mode.
    if (dansEcran && ! droit && ! vueSong && estPisteDrums (piste)
        && lcd.x >= 1.0f && lcd.x < 47.0f && lcd.y >= 54.0f && lcd.y < 63.0f)
    {
        entreModeSample();
        return;
    }

    // When the song view does not use the press, appuiSong returns false and the tests below still
    // get their turn.
    if (dansEcran && vueSong && appuiSong (plaque, droit, ecran, e.y))
        return;

    // The tempo readout in the LCD's top-left corner.
    if (dansEcran && lcd.x < 30.0f && lcd.y < 14.0f)
    {
        glisseTempo = true;
        yAppui = e.y;
        tempoDepart = tempo();
        return;
    }

    // The page LEDs choose the page the step keys show, adding pages when needed.
    if (! droit && banqueTenue < 0)
        if (const auto* led = controleProche (plaque); led != nullptr && juce::String (led->name).startsWith ("ledScale"))
        {
            const int n = juce::String (led->name).getTrailingIntValue();
            const int pages = nombrePages();
            // n counts from 1. With two pages, LED 2 only shows page index 1, while LED 4 extends
            // the pattern, shows index 3 and reports "+PAGES 3-4".
            if (n <= pages)
            {
                choisitPageVue (n - 1);
            }
            else
            {
                processeur.extendPatternBars (n - 1);
                // The refresh comes before the status text so that nombrePages() counts the added
                // pages.
                rafraichitMotif();
                pageVue = n - 1;
                afficheStatut (n - pages == 1 ? "+PAGE " + juce::String (n) + "/" + juce::String (nombrePages())
                                              : "+PAGES " + juce::String (pages + 1) + "-" + juce::String (n));
            }
            repaint();
            return;
        }

    // Knobs are left out here because their right click opens a different menu, further down.
    if (droit)
        if (const auto* c = controleProche (plaque); c != nullptr && c->kind != kindKnob)
        {
            if (ouvreMenuContexte)
                ouvreMenuContexte (*c, ecran);
            return;
        }

    // A knob drawn on the LCD takes precedence over a panel control at the same place.
    // mouseDoubleClick looks them up in the same order, so both act on the same knob.
    const Control* c = potardEcranSous (plaque);
    if (c == nullptr)
        c = controleEn (plaque);
    if (c == nullptr)
        return;

    // isCommandDown is the Command key on macOS and Ctrl on the other desktop systems.
    const bool ctrl = e.mods.isCommandDown();

    if (const int k = touchePas (c->name); k >= 0)
    {
        const int s = pasAbsolu (k);
        if (ctrl && clavierPasLibre())
        {
            // A step opened without Ctrl is not yet in the set, so it is added first and the
            // selection grows from it. With index 2 open, Ctrl on index 4 gives the set {2, 4}
            // with 4 open; Ctrl on 4 again removes it and 2 is open once more.
            if (pasOuvert >= 0 && pasTenus == 0)
                pasTenus |= bit (pasOuvert);
            if ((pasTenus & bit (s)) != 0)
            {
                pasTenus &= ~bit (s);
                if (s == pasOuvert)
                {
                    // The open step must belong to the selection, so removing it hands the role to
                    // the highest one left. When none is left the value is -1 and the audition
                    // stops.
                    pasOuvert = plusHautPas (pasTenus);
                    if (pasOuvert < 0)
                        arreteAudition();
                }
            }
            else
            {
                pasTenus |= bit (s);
                pasOuvert = s;
            }
            // Keeps the rule that no open step means no held steps.
            if (pasOuvert < 0)
                pasTenus = 0;
            publieSelectionPas();

            const int choisis = nombrePasEdites();
            afficheStatut (pasOuvert < 0 ? juce::String ("STEP OFF")
                           : choisis == 1 ? "STEP " + juce::String (pasOuvert + 1) + " EDIT"
                                          : juce::String (choisis) + " STEPS");
            repaint();
            return;
        }

        // The press point and the two -1 marks let mouseDrag decide later whether this becomes a
        // note drag or a painting drag. If it becomes neither, mouseUp finishes the press with
        // relachePas.
        pasAppuye = c->name;
        xAppui = e.x;
        yAppui = e.y;
        pasGlisseNote = -1;
        pasPeint = -1;
        ctrlAppuiPas = ctrl;
        appuiePas (s);
        return;
    }

    if (c->kind != kindKnob)
    {
        // Both flags carry the modifier keys of this press into actionneControle and are dropped
        // right after it, so calls made from a drag or the wheel do not inherit them.
        ctrlAppuiControle = ctrl;
        fonctionTenueSouris = e.mods.isShiftDown();
        actionneControle (*c);
        ctrlAppuiControle = false;
        fonctionTenueSouris = false;
        return;
    }

    const int n = numeroPotard (c);
    if (droit)
    {
        if (n > 0)
        {
            if (ouvreMenuPotard)
                ouvreMenuPotard (n - 1, ecran);
        }
        else
        {
            menuMidiSeul (c->name, ecran, nullptr);
        }
        return;
    }

    // Knob press.
    potardActif = c;
    yDepart = e.y;
    potardBouge = false;
    parametrePotard = nullptr;

    // In the song view LEVEL edits the selected song cell, without a host gesture.
    if (vueSong && juce::String (c->name) == "level")
    {
        valeurDepart = valeurCelluleSong();
        return;
    }

    // On the arpeggio and transposition pages the eight knobs edit values held by the processor,
    // not host parameters. parametrePotard therefore stays null and no gesture is opened.
    const bool pageSpeciale = processeur.arpPageOn.load() != 0 || processeur.transpPageOn.load() != 0;
    if (pageSpeciale && n > 0)
    {
        valeurDepart = processeur.getSpecialKnobValue (n - 1);
        // An open step with its own transposition starts the knob from that value. The range
        // -36..36 maps to 0..1: +12 gives 48 / 72 = 0.667, and mouseDrag turns it back with round
        // (0.667 * 72) - 36 = 12.
        if (processeur.transpPageOn.load() != 0 && pasOuvert >= 0 && pasOuvert < kStepsPerPiste && n == 1)
            if (const auto& pas = motifAffiche->tracks[piste].steps[pasOuvert]; pas.hasTranspose)
                valeurDepart = (float) (pas.transpose + 36) / 72.0f;
        return;
    }

    auto* parametre = parametreDuControle (c);
    const float montre = valeurDuControle (c);
    // A negative value means the control has nothing to show at present. Clearing potardActif
    // makes the drag and release ignore this press.
    if (parametre == nullptr || montre < 0.0f)
    {
        potardActif = nullptr;
        return;
    }
    parametrePotard = parametre;

    // A step open for editing: the knob writes its lock; the host value stays.
    if (pasOuvert >= 0 && processeur.pageMode.load() < 0 && n > 0)
    {
        // The drag starts from the value shown, which can differ from the host's. No gesture is
        // opened, because the edit goes to the pattern.
        valeurDepart = montre;
        return;
    }

    // The gesture is opened before any value is sent, as hosts expect when they record automation.
    valeurDepart = parametre->getValue();
    commenceGeste (gestesHote, parametre);

    // Ctrl on a knob marks its parameter as locked for the pattern, and the drag can go on to set
    // the value. A negative slot means the parameter has none. Returning here also keeps a Ctrl
    // drag to the current track.
    if (ctrl)
    {
        const int slot = processeur.getParamSlot (parametre->paramID);
        if (slot >= 0 && slot != kSlotKitLev)
        {
            const bool deja = processeur.isParamLocked (slot);
            processeur.setParamLocked (slot, true);
            rafraichitMotif();
            const auto libelle = n > 0 ? processeur.getKnobLabel (n - 1).toUpperCase().substring (0, 4)
                                       : juce::String (c->label).substring (0, 6);
            afficheStatut ((deja ? "PLK " : "+PLK ") + libelle);
        }
        return;
    }

    const bool tousActif = processeur.allTracks.load() != 0;
    // An all-track drag needs one of the eight paged knobs with pageMode off. It starts from the
    // allTracks switch, from Shift or from the function state.
    glisseToutesPistes = processeur.pageMode.load() < 0 && n > 0 && (tousActif || e.mods.isShiftDown() || fonctionEnCours());
    if (! glisseToutesPistes)
        return;

    // The latched function is released when it or Shift started the drag, but kept when the
    // allTracks switch did.
    if (! tousActif)
        fonctionVerrouillee = false;

    const int page = juce::jlimit (0, kNumKnobPages - 1, processeur.uiPage.load());
    const int machine = usableMachineIndex (processeur.machineChoice[(size_t) piste].load());
    // The mask holds one bit per track taking part, the current one included. If tracks 0 and 2
    // share a machine and track 0 is current, page 0 gives binary 101 = 5 and the status reads
    // "ALL 2 SAME".
    masquePistes = 1 << piste;
    int participants = 1;
    for (int j = 0; j < kTracksPerMotif; ++j)
    {
        // Parameter values lie in 0..1, so -1 marks a track that takes no part. The marks are
        // rewritten for each all-track drag, which keeps old participants out.
        valeursDepartPistes[j] = -1.0f;
        parametresPistes[j] = nullptr;
        if (j == piste)
            continue;
        // Machine knobs mean something else on another machine.
        if (page == 0 && usableMachineIndex (processeur.machineChoice[(size_t) j].load()) != machine)
            continue;
        if (auto* autre = processeur.parameters.getParameter (paramId (j, page, n - 1)))
        {
            commenceGeste (gestesHote, autre);
            parametresPistes[j] = autre;
            valeursDepartPistes[j] = autre->getValue();
            masquePistes |= 1 << j;
            ++participants;
        }
    }
    // The pattern as it was at the press. Locked values are shifted from this copy by the total
    // movement, so repeated drag events do not add up.
    copieDepart = makeMotif();
    processeur.sequencer.snapshot (*copieDepart);
    afficheStatut (page == 0 ? "ALL " + juce::String (participants) + " SAME" : juce::String ("ALL TRACKS"));
}

//==============================================================================
void PlaqueEditor::mouseDrag (const juce::MouseEvent& brut)
{
    const auto e = brut.getEventRelativeTo (this);

    if (glisseFenetre)
    {
        auto* fenetre = getTopLevelComponent();
        deplaceur.dragComponent (fenetre, e.getEventRelativeTo (fenetre), nullptr);
        return;
    }

    processeur.markEdited (-1.0);
    const auto pixel = e.position;
    const int piste = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());

    if (glisseTempo)
    {
        // Half a unit of tempo per pixel, measured from the press: 20 pixels up from 120 gives
        // 130.
        changeTempo (tempoDepart + (float) (yAppui - e.y) * 0.5f);
        return;
    }

    if (glisseHautBas)
    {
        // The target is the net number of presses for the whole distance, six pixels each: 13
        // pixels up gives 2. The loops send what is missing in either direction, so going back to
        // the start undoes them. Because of the floor, the first pixel downward already gives -1.
        const int cible = (int) std::floor ((origineHautBas - pixel.y) / kPixelsParAppui);
        const auto* haut = trouveControle ("up");
        const auto* bas = trouveControle ("down");
        while (appuisHautBas < cible) { actionneControle (*haut); ++appuisHautBas; }
        while (appuisHautBas > cible) { actionneControle (*bas); --appuisHautBas; }
        return;
    }

    if (glisseCellule)
    {
        glisseSong (e.y, e.mods.isAltDown());
        return;
    }

    if (glissePad)
    {
        // Twelve pixels a pad, round the bank.
        const auto banque = processeur.getTrackBank (piste);
        const int n = banque != nullptr ? (int) banque->samples.size() : 0;
        if (n > 0)
        {
            const int decalage = (int) std::floor ((origineGlissePad - pixel.y) / kPixelsParPad);
            // The added n keeps the result positive, since % keeps the sign in C++. With 16 pads,
            // a start at pad 2 and 40 pixels down, decalage is -4, (-4 + 2) % 16 is -2, and 16 - 2
            // gives pad 14.
            const int pad = (n + (decalage + padDepart) % n) % n;
            // changePad takes a relative step, so the difference from the current pad is passed
            // and an unchanged pad is left alone.
            if (pad != padSelectionne)
                changePad (pad - padSelectionne);
        }
        return;
    }

    const int touche = touchePas (pasAppuye);

    // Note drag: vertical movement from a step key moves the step's note.
    if (touche >= 0 && pasPeint < 0 && clavierPasLibre())
    {
        const int dy = e.y - yAppui;
        const int dx = e.x - xAppui;
        // The movement must pass the threshold and be steeper than it is wide, so a sideways
        // stroke across the keys is left to painting.
        if (pasGlisseNote < 0 && std::abs (dy) > kSeuilGlisseNote && std::abs (dy) > std::abs (dx))
        {
            pasGlisseNote = pasAbsolu (touche);
            // The displayed pattern is refreshed before its note is read, because that note is the
            // base for the whole drag.
            rafraichitMotif();
            noteDepartGlisse = motifAffiche->tracks[piste].steps[pasGlisseNote].note;
            processeur.selectedStepTrack.store (piste);
            processeur.selectedStep.store (pasGlisseNote);
        }
        if (pasGlisseNote >= 0)
        {
            // Toward zero: a few pixels either way of the press leave the note.
            const int note = juce::jlimit (0, 127, noteDepartGlisse + (yAppui - e.y) / kPixelsParDemiTon);
            // Several drag events fall on the same semitone. Editing only on a change gives one
            // edit and one audition per note instead of one per event. From note 60, 17 pixels up
            // gives 60 + 17 / 8 = 62.
            if (note != motifAffiche->tracks[piste].steps[pasGlisseNote].note)
            {
                const int s = pasGlisseNote;
                appliqueEdition (processeur, [=] (Motif& m) { edition::metNotePas (m, piste, s, note); });
                rafraichitMotif();
                auditionnePas (s);
                const auto nom = texteNotePiste (piste, note);
                const auto texte = "STEP " + juce::String (s + 1) + " " + nom;
                // "STEP 12 " is 8 characters long, so a note name of 4 reaches the limit of 12 and
                // the shorter "S12 " form is shown.
                afficheStatut (texte.length() >= 12 ? "S" + juce::String (s + 1) + " " + nom : texte);
            }
            repaint();
            return;
        }
    }

    // Painting drag: across the step keys, writing the pressed key's new state.
    if (potardActif == nullptr && touche >= 0 && modeEditionPas == 0 && declencheurChoisi == 0
        && clavierPasLibre() && pasGlisseNote < 0)
    {
        const auto* sous = controleEn (versPlaque (pixel));
        const int toucheSous = sous != nullptr ? touchePas (sous->name) : -1;
        if (toucheSous < 0)
            return;
        const int pasPresse = pasAbsolu (touche);
        const int s = pasAbsolu (toucheSous);
        // Painting begins when another key is reached. The pressed step is toggled first and its
        // new state becomes the brush: if step 1 was off, it turns on and the steps crossed
        // afterwards are set on as well.
        if (pasPeint < 0 && toucheSous != touche)
        {
            appliqueEdition (processeur, [=] (Motif& m) { edition::basculePas (m, piste, pasPresse); });
            rafraichitMotif();
            etatPeint = motifAffiche->tracks[piste].steps[pasPresse].trig;
            pasPeint = pasPresse;
        }
        // pasPeint remembers the last step written, so resting on a key does not edit it again. On
        // the first crossing this test also succeeds, and the key just reached is written in the
        // same event.
        if (pasPeint >= 0 && s != pasPeint)
        {
            const bool etat = etatPeint;
            appliqueEdition (processeur, [=] (Motif& m) { edition::metPas (m, piste, s, etat); });
            rafraichitMotif();
            pasPeint = s;
        }
        repaint();
        return;
    }

    if (potardActif == nullptr)
        return;

    const int n = numeroPotard (potardActif);
    // The distance is measured from the press, not from the previous event, so rounding cannot
    // build up. 125 pixels up adds 0.5, or 0.125 with Alt. Pressing Alt during the drag rescales
    // the whole distance.
    const float delta = (float) (yDepart - e.y) / (kPixelsCourse * (e.mods.isAltDown() ? kFacteurFin : 1.0f));
    const float valeur = juce::jlimit (0.0f, 1.0f, valeurDepart + delta);
    // A movement of one pixel still counts as a click. Once set, the flag stays set even if the
    // pointer returns to its start.
    if (std::abs (yDepart - e.y) > 1)
        potardBouge = true;

    const int page = juce::jlimit (0, kNumKnobPages - 1, processeur.uiPage.load());
    // Eight knobs per page: page 2, knob 3 gives 2 * 8 + 3 - 1 = 18. The result is meaningful only
    // when n > 0, and the branches using it check that.
    const int cible = page * 8 + n - 1;
    const bool transp = processeur.transpPageOn.load() != 0;

    // These branches follow the order of the cases in mouseDown, which chose the start value and
    // whether a gesture was opened. A different order could apply a movement to the wrong base.
    if (vueSong && juce::String (potardActif->name) == "level")
    {
        metCelluleSongNormalisee (valeur);
    }
    else if ((processeur.arpPageOn.load() != 0 || transp) && n > 0)
    {
        if (transp && pasOuvert >= 0 && n == 1)
        {
            if (potardBouge)
            {
                const int v = juce::jlimit (-36, 36, juce::roundToInt (valeur * 72.0f) - 36);
                const auto choix = pasChoisis();
                appliqueEdition (processeur, [=] (Motif& m) { edition::metTranspositionChoisis (m, choix, piste, v); });
                rafraichitMotif();
            }
        }
        else
        {
            processeur.setSpecialKnobValue (n - 1, valeur);
        }
    }
    else if (pasOuvert >= 0 && processeur.pageMode.load() < 0 && n > 0)
    {
        if (potardBouge && parametrePotard != nullptr)
        {
            // The parameter's present value on a 0..127 scale goes along with the lock: 0.25 gives
            // 31.75, rounded to 32. The parameter itself is not changed.
            const int ref = juce::jlimit (0, 127, juce::roundToInt (127.0f * parametrePotard->getValue()));
            const auto choix = pasChoisis();
            appliqueEdition (processeur, [=] (Motif& m) { edition::metVerrouChoisis (m, choix, piste, cible, valeur, ref); });
            rafraichitMotif();
        }
    }
    else if (parametrePotard != nullptr)
    {
        parametrePotard->setValueNotifyingHost (valeur);
        const bool suivi = n > 0 && processeur.pageMode.load() < 0;
        if (suivi)
            processeur.noteControlTouched (piste, cible);
        if (glisseToutesPistes)
        {
            // Each track moves by the same amount from its own start, which keeps the differences
            // between tracks. A start of 0.9 with a movement of 0.3 stops at 1.0 and returns to
            // 0.9 when the knob comes back, since the start value is kept.
            for (int j = 0; j < kTracksPerMotif; ++j)
                if (valeursDepartPistes[j] >= 0.0f && parametresPistes[j] != nullptr)
                {
                    parametresPistes[j]->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, valeursDepartPistes[j] + delta));
                    processeur.noteControlTouched (j, cible);
                }
            if (copieDepart != nullptr)
                processeur.offsetLockedParam (*copieDepart, cible, masquePistes, delta);
        }
    }
    repaint();
}

//==============================================================================
void PlaqueEditor::mouseUp (const juce::MouseEvent&)
{
    if (glisseFenetre)
    {
        glisseFenetre = false;
        return;
    }

    processeur.markEdited (-1.0);
    rechargeAppuye = false;
    // The fill lasts as long as the mouse button is held, so the release switches it off in the
    // sequencer.
    if (fillSouris)
    {
        fillSouris = false;
        processeur.sequencer.fillActive.store (false);
    }

    if (pisteNoteSouris >= 0)
    {
        // MIDI channels in JUCE count from 1 and tracks from 0, hence the + 1. The note must be
        // ended before its number is forgotten, or it would keep sounding.
        processeur.keyboardState.noteOff (pisteNoteSouris + 1, noteSouris, 0.0f);
        pisteNoteSouris = -1;
        noteSouris = -1;
    }

    if (glisseTempo || glisseCellule)
    {
        glisseTempo = glisseCellule = false;
        return;
    }
    if (glissePad || glisseHautBas)
    {
        glissePad = glisseHautBas = false;
        return;
    }

    if (potardActif != nullptr)
    {
        const int n = numeroPotard (potardActif);
        const bool arp = processeur.arpPageOn.load() != 0;
        const bool transp = processeur.transpPageOn.load() != 0;

        // A click without movement on a paged knob toggles that knob's lock on the open step. It
        // is left out on the arpeggio page, where knob 8 falls through to the branch below and
        // switches the arpeggiator.
        if (! potardBouge && n > 0 && pasOuvert >= 0 && processeur.pageMode.load() < 0
            && ((! arp && ! transp)
                || (transp && ! arp && banqueTenue < 0 && ! songExtra && ! modeLongueur)))
        {
            basculeVerrouPas (n - 1);
        }
        else if (arp && n == 8 && ! potardBouge)
        {
            processeur.toggleArp();
            // The refresh comes first so that the status text reads the state after the toggle.
            rafraichitMotif();
            afficheStatut (motifAffiche->tracks[juce::jlimit (0, 5, processeur.uiTrack.load())].arpActiveMode != 0
                               ? "ARP ON" : "ARP OFF");
        }

        // Lock-like gestures never began one; every other gesture ends here,
        // on every track that took part.
        termineGestesHote();
        glisseToutesPistes = false;
        copieDepart.reset();
        potardActif = nullptr;
        parametrePotard = nullptr;
        potardBouge = false;
    }
    else if (pasGlisseNote >= 0 || pasPeint >= 0)
    {
        // The steps were already edited during the drag, so relachePas is skipped; otherwise the
        // release would also count as a plain key press. Only a note drag starts an audition, so
        // only that one stops it.
        if (pasGlisseNote >= 0)
            arreteAudition();
        pasGlisseNote = -1;
        pasPeint = -1;
        pasAppuye.clear();
        nomAppuye.clear();
        decompteAppuye = 0;
    }
    else if (const int touche = touchePas (pasAppuye); touche >= 0)
    {
        relachePas (pasAbsolu (touche));
        pasAppuye.clear();
    }

    publieSelectionPas();
    repaint();
}

//==============================================================================
void PlaqueEditor::mouseDoubleClick (const juce::MouseEvent& brut)
{
    const auto plaque = versPlaque (brut.getEventRelativeTo (this).position);
    const Control* c = potardEcranSous (plaque);
    if (c == nullptr)
        c = controleEn (plaque);
    // Only knobs with a value to show go back to their default. The begin and end calls around the
    // change make it a complete gesture of its own for the host.
    if (c == nullptr || c->kind != kindKnob || valeurDuControle (c) < 0.0f)
        return;
    if (auto* parametre = parametreDuControle (c))
    {
        parametre->beginChangeGesture();
        parametre->setValueNotifyingHost (parametre->getDefaultValue());
        parametre->endChangeGesture();
        repaint();
    }
}

//==============================================================================
void PlaqueEditor::mouseWheelMove (const juce::MouseEvent& brut, const juce::MouseWheelDetails& molette)
{
    const auto plaque = versPlaque (brut.getEventRelativeTo (this).position);
    juce::Point<float> lcd;
    // The wheel acts only over the LCD. Leaving it drops the remainder, so the next turn there
    // starts from zero.
    if (! pixelEcranSous (plaque, lcd))
    {
        cumulMolette = 0.0f;
        return;
    }

    // One notch is about 0.234 on Windows and 0.195 on X11: one notch there
    // is less than one press, and the remainder waits for the next.
    const float d = 5.0f * molette.deltaY * (molette.isReversed ? -1.0f : 1.0f);

    if (vueSong)
    {
        moletteSong (plaque, d);
        return;
    }

    if ((modeLongueur || modeTempo) && ! vueSong)
    {
        const int presses = pressesMolette (cumulMolette, d);
        // With no complete press the lookup falls on "down", but the loop then runs zero times and
        // nothing is triggered.
        if (const auto* c = trouveControle (presses > 0 ? "up" : "down"))
            for (int i = 0; i < std::abs (presses); ++i)
                actionneControle (*c);
    }
    else if (modeSample || navigateurSons)
    {
        // The browser and SAMPLE mode share one accumulator and move one entry per press. If both
        // flags are set, the browser gets the movement.
        const int presses = pressesMolette (cumulMolette, d);
        for (int i = 0; i < std::abs (presses); ++i)
        {
            if (navigateurSons)
                deplaceSonChoisi (presses > 0 ? 1 : -1);
            else
                changePad (presses > 0 ? 1 : -1);
        }
    }
}
} // namespace zanto::ui::plaque
