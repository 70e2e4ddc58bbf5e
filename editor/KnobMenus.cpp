/*
 * Builds the popup menus of knobs and named controls and carries out the choice made in them. A
 * builder reads the processor's and editor's state to label and enable its items, a show function
 * passes the picked id on, and a handler reads the state again before it acts. Builder and handler
 * are tied only by the item ids, so a new item needs a change in both. Both handlers first send
 * the pattern-lock ids to executeVerrouMotif. MIDI learn arms one slot at a time, while key learn
 * waits on the control name held in controleAApprendre.
 */
#include "editor/PlaqueEditor.h"

#include "processor/ShortcutTable.h"
#include "processor/ZantoAudioProcessor.h"

/*  The knob menu of a data knob (its MIDI learn by position A..H, its step
    locks and its pattern lock), the learn menu of one named control or bar
    command, and the MIDI and KEY learn sections both share with the
    context menu. Each menu is built by one function and its chosen id
    handled by another; the learned tables themselves are the processor's. */
namespace zanto::ui::plaque
{
namespace
{
// These ids can share a menu with the pattern-lock ids, which executeApprentissage tests first, so
// a value equal to one of those would never reach the learn branches.
constexpr int kIdMidiLearn = 900, kIdOublieMidi = 901, kIdToucheLearn = 902, kIdOublieTouche = 903;

// Out-of-range knobs are pulled to the nearest end, -1 to 0 and 12 to 7, so the result can index
// the knob's learn slot.
int potardBorne (int potard) { return juce::jlimit (0, 7, potard); }
juce::String lettre (int potard) { return juce::String::charToString ((juce::juce_wchar) ('A' + potardBorne (potard))); }
} // namespace

//==============================================================================
juce::PopupMenu PlaqueEditor::construitMenuPotard (int potard)
{
    const int k = potardBorne (potard);
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    const int arme = processeur.midiLearn.learnArmSlot.load();
    const int cc = processeur.midiLearn.learnedCc[(size_t) k].load();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookPrincipal);
    menu.addSectionHeader ("KNOB " + lettre (k) + "  " + processeur.getKnobLabel (k));
    // Knobs use their own index 0..7 as learn slot, so the armed slot compares directly with k.
    if (arme == k)
        menu.addItem (400, "Cancel MIDI Learn", true, true);
    else
        menu.addItem (400, "MIDI Learn");
    if (cc >= 0)
        menu.addItem (401, "Forget MIDI (CC " + juce::String (cc) + ")");
    else
        menu.addItem (401, "Forget MIDI", false);
    menu.addSeparator();

    // Items 403 and 404 are worked out from this one copy of the motif, so their counts agree even
    // if the sequencer's motif changes meanwhile.
    auto copie = makeMotif();
    processeur.sequencer.snapshot (*copie);
    const auto& piste = copie->tracks[t];

    // This test also guards the index into piste.steps below. With no step open, item 402 stays
    // visible but disabled and item 403 is left out.
    if (pasOuvert < 0 || pasOuvert >= kStepsPerPiste)
    {
        menu.addSectionHeader ("LOCKS  (NO STEP OPEN)");
        menu.addItem (402, "Clear lock", false);
    }
    else
    {
        const auto& pas = piste.steps[pasOuvert];
        menu.addSectionHeader ("LOCKS  STEP " + juce::String (pasOuvert + 1));
        juce::PopupMenu::Item efface ("Clear lock");
        efface.itemID = 402;
        efface.isEnabled = pasAVerrou (k);
        efface.shortcutKeyDescription = juce::String (juce::CharPointer_UTF8 (kGlypheMaj))
                                        + juce::String (juce::CharPointer_UTF8 (kGlypheEfface));
        menu.addItem (efface);
        // A step with a transpose but no lock still enables this item.
        menu.addItem (403, "Clear all locks on step " + juce::String (pasOuvert + 1), pas.lockCount > 0 || pas.hasTranspose);
    }

    // Lock targets number the knobs across pages, eight to a page: page 2, knob D gives 2 * 8 + 3
    // = 19. Item 404 in basculeApprentissage must compute the same number.
    const int cible = processeur.uiPage.load() * 8 + k;
    int avecVerrou = 0;
    // Counts steps, not locks: a step adds at most one, so the label reads as the number of steps
    // where this knob is locked.
    for (const auto& pas : piste.steps)
        avecVerrou += findStepLock (pas, (uint8_t) cible) != nullptr ? 1 : 0;
    menu.addItem (404, "Clear this knob's locks on track (" + juce::String (avecVerrou) + ")", avecVerrou > 0);

    menuVerrouMotif (menu, processeur.getKnobParamSlot (k));
    return menu;
}

void PlaqueEditor::menuPotard (int potard, juce::Point<int> position)
{
    auto menu = construitMenuPotard (potard);
    const int k = potardBorne (potard);
    // The editor can be destroyed while the menu is open; the SafePointer then turns null instead
    // of dangling. The lambda keeps the bounded k, not the raw knob number.
    juce::Component::SafePointer<PlaqueEditor> moi (this);
    montreMenu (menu, juce::PopupMenu::Options().withTargetScreenArea ({ position.x, position.y, 1, 1 }),
                [moi, k] (int id) { moi->basculeApprentissage (id, k); });
}

void PlaqueEditor::basculeApprentissage (int id, int potard)
{
    const int k = potardBorne (potard);
    // These ids leave before markEdited and the final repaint, so executeVerrouMotif has to do
    // whatever its edits need.
    if (id == kIdEffaceVerrousMotif || id == kIdVerrouMotif || id == kIdRetireVerrouMotif)
        return executeVerrouMotif (id, processeur.getKnobParamSlot (k));

    processeur.markEdited (-1.0);
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    const auto l = lettre (k);

    if (id == 400)
    {
        // Choosing the item again for the armed knob cancels; arming another knob moves the single
        // armed slot to it. Slot -1 disarms.
        if (processeur.midiLearn.learnArmSlot.load() == k)
        {
            processeur.armMidiLearn (-1);
            afficheStatut ("LEARN OFF");
        }
        else
        {
            processeur.armMidiLearn (k);
            afficheStatut ("LEARN " + l);
        }
    }
    else if (id == 401)
    {
        processeur.clearMidiLearn (k);
        afficheStatut ("MIDI " + l + " OFF");
    }
    else if (id == 402)
    {
        // The item's enabled state dates from when the menu was built, so the open step and its
        // lock are checked again here.
        if (pasOuvert >= 0 && pasAVerrou (k))
            basculeVerrouPas (k);
    }
    else if (id == 403)
    {
        if (pasOuvert >= 0)
        {
            // The chosen steps are fetched before the edit and captured by value with t, so the
            // edit function needs nothing from the editor.
            const auto choix = pasChoisis();
            appliqueEdition (processeur, [=] (Motif& m) { edition::effaceVerrousChoisis (m, choix, t); });
            rafraichitMotif();
            afficheStatut ("LOCKS OFF");
        }
    }
    else if (id == 404)
    {
        // The page is read when the choice is handled, so the locks removed are those of the knob
        // on the page showing at that moment.
        const int cible = processeur.uiPage.load() * 8 + k;
        appliqueEdition (processeur, [=] (Motif& m) { edition::retireVerrouPiste (m, t, cible); });
        rafraichitMotif();
        afficheStatut (l + " LOCKS OFF T" + juce::String (t + 1));
    }
    repaint();
}

//==============================================================================
void PlaqueEditor::itemsApprentissage (juce::PopupMenu& menu, const juce::String& nom) const
{
    const int slot = slotApprentissage (nom);
    // A name without a learn slot gives a negative slot; the range test then skips the table and
    // leaves cc at -1, which disables the forget item.
    const int cc = slot >= 0 && slot < kNumLearnSlots ? processeur.midiLearn.learnedCc[(size_t) slot].load() : -1;
    // The slot >= 0 test matters because -1 is also what disarms learning: a control without a
    // slot would otherwise look armed whenever nothing is.
    const bool arme = slot >= 0 && slot == processeur.midiLearn.learnArmSlot.load();
    const auto etiquette = nomCourtControle (nom);

    menu.addSeparator();
    menu.addSectionHeader ("MIDI  " + etiquette);
    if (arme)
        menu.addItem (kIdMidiLearn, "Cancel MIDI Learn", true, true);
    else
        menu.addItem (kIdMidiLearn, "MIDI Learn");
    if (cc != -1)
        menu.addItem (kIdOublieMidi, "Forget MIDI (CC " + juce::String (cc) + ")");
    else
        menu.addItem (kIdOublieMidi, "Forget MIDI", false);

    menu.addSeparator();
    menu.addSectionHeader ("KEY  " + etiquette);
    if (controleAApprendre == nom)
        menu.addItem (kIdToucheLearn, "Cancel Key Learn", true, true);
    else
        menu.addItem (kIdToucheLearn, "Key Learn");
    // Key code 0 stands for no shortcut, so the forget item is then shown disabled.
    if (const int code = processeur.getShortcutKey (nom); code != 0)
        menu.addItem (kIdOublieTouche, "Forget key (" + keyCodeText (code) + ")");
    else
        menu.addItem (kIdOublieTouche, "Forget key", false);
}

juce::PopupMenu PlaqueEditor::construitMenuMidiSeul (const juce::String& nom)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookPrincipal);
    itemsApprentissage (menu, nom);
    // Only "level" gets the pattern-lock items here; their ids come back through the first test in
    // executeApprentissage.
    if (nom == "level")
        menuVerrouMotif (menu, emplacementDuControle ("level"));
    return menu;
}

void PlaqueEditor::menuMidiSeul (const juce::String& nom, juce::Point<int> position, juce::Component* ancre)
{
    auto menu = construitMenuMidiSeul (nom);
    // An anchor component wins over the position, which otherwise becomes a one-pixel target area.
    auto options = ancre != nullptr ? juce::PopupMenu::Options().withTargetComponent (ancre)
                                    : juce::PopupMenu::Options().withTargetScreenArea ({ position.x, position.y, 1, 1 });
    juce::Component::SafePointer<PlaqueEditor> moi (this);
    montreMenu (menu, options, [moi, nom] (int id) { moi->executeApprentissage (id, nom); });
}

void PlaqueEditor::executeApprentissage (int id, const juce::String& nom)
{
    if (id == kIdEffaceVerrousMotif || id == kIdVerrouMotif || id == kIdRetireVerrouMotif)
        return executeVerrouMotif (id, emplacementDuControle (nom));

    // The two pattern commands own fixed learn slots; any other name keeps -1 and gets its slot
    // from armMidiLearnForControl.
    const int fixe = nom == "barPatPrev" ? kLearnSlotPrevPattern : nom == "barPatNext" ? kLearnSlotNextPattern : -1;
    const auto etiquette = nomCourtControle (nom);

    if (id == kIdMidiLearn)
    {
        const int present = slotApprentissage (nom);
        // A control without a slot must go on to arm one. Comparing alone could match its -1 with
        // a disarmed slot and cancel instead.
        if (present < 0 || present != processeur.midiLearn.learnArmSlot.load())
        {
            int slot = fixe;
            if (fixe >= 0)
                processeur.armMidiLearn (fixe);
            else
                slot = processeur.armMidiLearnForControl (nom);
            if (slot < 0)
                processeur.armMidiLearn (-1);   // full: nothing stays armed, not even an older slot
            // Press flags exist only for the slots after the fixed ones and are indexed from 0, so
            // slot kNumFixedLearnSlots + 2 uses entry 2. Arming clears the flag so the new link
            // does not inherit an old press.
            if (slot >= kNumFixedLearnSlots)
                appuisAppris[(size_t) (slot - kNumFixedLearnSlots)] = false;
            afficheStatut (slot < 0 ? juce::String ("LEARN FULL") : "LRN " + etiquette + " ?");
        }
        else
        {
            processeur.armMidiLearn (-1);
            afficheStatut ("LEARN OFF");
        }
    }
    else if (id == kIdOublieMidi)
    {
        // Forgetting follows the same split as arming: fixed slots by number, other controls by
        // name.
        if (fixe >= 0)
            processeur.clearMidiLearn (fixe);
        else
            processeur.clearMidiLearnForControl (nom);
        afficheStatut ("UNLINKED");
    }
    else if (id == kIdToucheLearn)
    {
        // Only one name can wait for a key, so starting on another control replaces the earlier
        // one, and choosing the same control again cancels.
        if (controleAApprendre != nom)
        {
            controleAApprendre = nom;
            afficheStatut ("KEY " + etiquette + " ?");
        }
        else
        {
            controleAApprendre.clear();
            afficheStatut ("KEY OFF");
        }
    }
    else if (id == kIdOublieTouche)
    {
        processeur.removeShortcut (nom);
        afficheStatut ("KEY CLEARED");
    }
    repaint();
}
} // namespace zanto::ui::plaque
