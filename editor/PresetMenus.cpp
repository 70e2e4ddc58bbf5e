/*
 * Lets the user load, create, save, rename, delete, star and import presets, and link pattern
 * stepping to MIDI. A menu choice arrives as an id, which either acts on the processor at once or
 * opens a dialog; ouvreDialogue then passes the button code and the typed text to the matching
 * result method. The editor's listePresets, indexPreset and nombreFavoris feed the preset menu, so
 * the operations that change presets reload the list afterwards. One dialog is held at a time, and
 * numeroDialogue tells its callback from that of an older one.
 */
#include "editor/LigneMenuEtoile.h"
#include "editor/PlaqueEditor.h"

#include "processor/PresetLibrary.h"
#include "processor/PresetPacks.h"
#include "processor/ZantoAudioProcessor.h"

/*  The menus of the top bar's preset and pattern names, the naming and
    confirmation dialogs of the presets and the import of preset files and
    packs. Each menu and dialog is built by one function and its result
    handled by another (the handlers take a result code and the typed text,
    so they can be driven without a window). Every asynchronous callback
    holds a safe pointer to the editor: an editor closed meanwhile is never
    touched. The preset files themselves are the processor's. */
namespace zanto::ui::plaque
{
namespace
{
// Preset rows use the ids 1, 2, 3 and so on, so these commands start far above them; the list has
// to stay below 10000 entries for the two to remain distinct.
constexpr int kIdRenomme = 10000, kIdSauveSous = 10001, kIdNouveau = 10002, kIdImporte = 10003;
constexpr int kMaxImportesAffiches = 99;   // the status line has room for two digits

juce::String texteEmplacement (const ZantoAudioProcessor& p, int slot)
{
    // A slot outside the table reads as free, just like one holding a negative number; CC 0 is a
    // real link and prints as " (CC 0)".
    const int cc = slot >= 0 && slot < kNumLearnSlots ? p.midiLearn.learnedCc[(size_t) slot].load() : -1;
    return cc >= 0 ? " (CC " + juce::String (cc) + ")" : juce::String (" (free)");
}
} // namespace

//==============================================================================
// The preset menu.

juce::PopupMenu PlaqueEditor::construitMenuPresets()
{
    // Must come first: the rows, the favourites count and the current index used below all have to
    // describe the same list.
    rechargeListePresets();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookPrincipal);
    menu.addSectionHeader ("PRESETS");
    if (listePresets.isEmpty())
        menu.addItem (-1, "(none)", false);

    juce::Component::SafePointer<PlaqueEditor> moi (this);
    for (int i = 0; i < listePresets.size(); ++i)
    {
        // Favourites fill the first nombreFavoris places. With 3 of them the separator goes in
        // before index 3; if every preset is a favourite that index is never reached and no
        // separator appears.
        if (i == nombreFavoris && nombreFavoris > 0)
            menu.addSeparator();

        // The name is copied into both callbacks because positions may shift: starring a row
        // reloads listePresets while this menu may still be open.
        const auto nom = listePresets[i];
        auto ligne = std::make_unique<LigneMenuEtoile> (LigneMenuEtoile::texteDe (i + 1, nom), i < nombreFavoris,
                                                        i == indexPreset);
        // The favourite is stored by name even when the editor has gone; only the reload and
        // repaint need it alive.
        ligne->surEtoile = [moi, nom] (bool favori) {
            setFavourite (nom, favori);
            if (moi != nullptr)
            {
                moi->rechargeListePresets();
                moi->repaint();
            }
        };
        ligne->surClicDroit = [moi, nom] {
            if (moi != nullptr)
                moi->demandeSupprimePreset (nom);
        };
        // Ids start at 1 because JUCE reports a dismissed menu as 0.
        menu.addCustomItem (i + 1, std::move (ligne), nullptr, nom);
    }

    menu.addSeparator();
    menu.addItem (kIdNouveau, "New preset");
    menu.addItem (kIdRenomme, "Rename...", indexPreset >= 0 && indexPreset < listePresets.size());
    menu.addItem (kIdSauveSous, "Save as...");
    menu.addItem (kIdImporte, "Import presets...");
    return menu;
}

void PlaqueEditor::menuPresets()
{
    auto menu = construitMenuPresets();
    juce::Component::SafePointer<PlaqueEditor> moi (this);
    // The ids are positions in the list as it was built: the callback keeps
    // that list, so presets added or removed meanwhile shift nothing.
    montreMenu (menu, juce::PopupMenu::Options().withTargetComponent (&nomPreset),
                [moi, liste = listePresets] (int id) { moi->resultatMenuPresets (id, liste); });
}

void PlaqueEditor::resultatMenuPresets (int id, const juce::StringArray& liste)
{
    // Covers a dismissed menu (0) and the "(none)" row (-1).
    if (id <= 0)
        return;
    // The command ids are tested before the id is read as a position; id 3, for example, loads
    // liste[2].
    if (id == kIdRenomme)
        return promptAndRenamePreset();
    if (id == kIdSauveSous)
        return promptAndSavePreset();
    if (id == kIdImporte)
        return demandeImportPresets();

    if (id == kIdNouveau)
    {
        processeur.resetToDefaults();
        rechargeListePresets();
        afficheStatut ("NEW PRESET");
        repaint();
        return;
    }

    // A preset that vanished since the menu was built fails silently.
    if (id - 1 < liste.size())
        processeur.loadPreset (liste[id - 1], true);
    // Runs whether or not the load succeeded, so the menu name and index follow the actual state.
    rechargeListePresets();
    repaint();
}

//==============================================================================
// The pattern menu.

juce::PopupMenu PlaqueEditor::construitMenuMotif()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookPrincipal);
    menu.addSectionHeader ("PATTERN");
    // The suffix is read while the menu is built, so a link learned later shows up the next time
    // it opens.
    menu.addItem (1, "MIDI Learn: previous" + texteEmplacement (processeur, kLearnSlotPrevPattern));
    menu.addItem (2, "MIDI Learn: next" + texteEmplacement (processeur, kLearnSlotNextPattern));
    menu.addSeparator();
    menu.addItem (3, "Forget both links");
    menuEffaceVerrousMotif (menu, processeur.currentPattern.load(), true);
    return menu;
}

void PlaqueEditor::menuMotif()
{
    auto menu = construitMenuMotif();
    juce::Component::SafePointer<PlaqueEditor> moi (this);
    montreMenu (menu, juce::PopupMenu::Options().withTargetComponent (&nomMotif),
                [moi] (int id) { moi->resultatMenuMotif (id); });
}

void PlaqueEditor::resultatMenuMotif (int id)
{
    // The pattern is read again here, so the command applies to the one current at the moment of
    // the choice, not when the menu opened.
    if (id == kIdEffaceVerrousMotif)
        return executeCommande (kIdEffaceVerrousMotif, processeur.currentPattern.load());

    if (id == 1)
    {
        processeur.armMidiLearn (kLearnSlotPrevPattern);
        afficheStatut ("LEARN PREV ?");
    }
    else if (id == 2)
    {
        processeur.armMidiLearn (kLearnSlotNextPattern);
        afficheStatut ("LEARN NEXT ?");
    }
    else if (id == 3)
    {
        // Both slots are cleared together, whether or not each one held a link.
        processeur.clearMidiLearn (kLearnSlotPrevPattern);
        processeur.clearMidiLearn (kLearnSlotNextPattern);
        afficheStatut ("LINKS CLEARED");
    }
    repaint();
}

//==============================================================================
// The dialogs.

void PlaqueEditor::ouvreDialogue (std::unique_ptr<juce::AlertWindow> fenetre, const juce::String& champ,
                                  std::function<void (int, const juce::String&)> resultat)
{
    appliqueLookReglages (*fenetre);
    // The raw pointer is taken before the move, which leaves fenetre empty.
    auto* w = fenetre.get();
    // The number goes up before the older window is destroyed, so if that window's callback still
    // runs it finds a different number and stops.
    const int numero = ++numeroDialogue;
    dialogue = std::move (fenetre);   // an older dialog still open goes now (its result is dropped)

    juce::Component::SafePointer<PlaqueEditor> moi (this);
    w->enterModalState (true, juce::ModalCallbackFunction::create ([moi, numero, champ, resultat] (int code) {
        // The editor, or this dialog with a newer one in its place, may be
        // gone: then nothing is handled.
        if (moi == nullptr || moi->numeroDialogue != numero || moi->dialogue == nullptr)
            return;
        // Moving the window out first empties the member, so a result that opens another dialog
        // cannot destroy this window while its callback is still running.
        const auto garde = std::move (moi->dialogue);   // the window goes once its result is handled
        // Read before the handler runs; a dialog without a field of that name, such as the delete
        // one, yields an empty text.
        const auto texte = garde->getTextEditorContents (champ);
        resultat (code, texte);
    }),
                        false);
}

// Every dialog here shares these codes: 1 for the confirming button or Return, 0 for Cancel or
// Escape. The result methods act on 1 alone.
std::unique_ptr<juce::AlertWindow> PlaqueEditor::fenetreDialogue (const juce::String& titre, const juce::String& message,
                                                                  const juce::String& confirme)
{
    auto w = std::make_unique<juce::AlertWindow> (titre, message, juce::MessageBoxIconType::NoIcon, nullptr);
    w->addButton (confirme, 1, juce::KeyPress (juce::KeyPress::returnKey));
    w->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return w;
}

void PlaqueEditor::promptAndSavePreset()
{
    auto w = fenetreDialogue ("Preset", "Preset name:", "Save");
    w->addTextEditor ("name", processeur.currentPresetName, {}, false);
    juce::Component::SafePointer<PlaqueEditor> moi (this);
    ouvreDialogue (std::move (w), "name", [moi] (int code, const juce::String& texte) { moi->resultatSauvePreset (code, texte); });
}

void PlaqueEditor::resultatSauvePreset (int code, const juce::String& texte)
{
    if (code != 1)
        return;
    // The name is cleaned before it is compared, so the check sees the name that will be saved: "
    // My/Kit " becomes "MyKit". A name with nothing left is dropped without a message.
    const auto nom = juce::File::createLegalFileName (texte.trim());
    if (nom.isEmpty())
        return;
    // Another preset's name never overwrites it; the loaded one's does.
    if (nom != processeur.currentPresetName && listPresets().contains (nom))
    {
        afficheStatut ("NAME TAKEN");
        return;
    }
    if (processeur.savePreset (nom))
        rechargeListePresets();
}

void PlaqueEditor::promptAndRenamePreset()
{
    // Repeats the menu's enabling test, since the index may have moved since the menu was built.
    if (indexPreset < 0 || indexPreset >= listePresets.size())
        return;
    // The old name is kept by value, so a list reloaded while the dialog is open cannot redirect
    // the rename to another preset.
    const auto ancien = listePresets[indexPreset];
    auto w = fenetreDialogue ("Rename", "New name:", "Rename");
    w->addTextEditor ("nom", ancien, {}, false);
    juce::Component::SafePointer<PlaqueEditor> moi (this);
    ouvreDialogue (std::move (w), "nom",
                   [moi, ancien] (int code, const juce::String& texte) { moi->resultatRenommePreset (code, ancien, texte); });
}

void PlaqueEditor::resultatRenommePreset (int code, const juce::String& ancien, const juce::String& texte)
{
    if (code != 1)
        return;
    const auto nouveau = texte.trim();
    if (processeur.renamePreset (ancien, nouveau))
    {
        rechargeListePresets();
        afficheStatut ("RENAMED");
    }
    else
    {
        // The cause is worked out only after the failure: an existing file of that name means it
        // is taken, anything else gives the general message.
        afficheStatut (presetFileExists (nouveau) ? "NAME TAKEN" : "RENAME ?");
    }
    repaint();
}

void PlaqueEditor::demandeSupprimePreset (const juce::String& nom)
{
    auto w = fenetreDialogue ("Delete preset", "Delete \"" + nom + "\" ?\n(moved to Presets/.corbeille)", "Delete");
    juce::Component::SafePointer<PlaqueEditor> moi (this);
    ouvreDialogue (std::move (w), {}, [moi, nom] (int code, const juce::String&) { moi->resultatSupprimePreset (code, nom); });
}

void PlaqueEditor::resultatSupprimePreset (int code, const juce::String& nom)
{
    // Cancelling skips the deletion but still reloads the list below.
    if (code == 1)
        afficheStatut (deletePreset (processeur, nom) ? "DELETED" : "DELETE FAILED");
    rechargeListePresets();
    repaint();
}

//==============================================================================
// The import.

juce::File PlaqueEditor::dossierImport()
{
    const auto maison = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto telechargements = maison.getChildFile ("Downloads");
    return telechargements.isDirectory() ? telechargements : maison;
}

void PlaqueEditor::demandeImportPresets()
{
    // The chooser is a member because it must outlive this call: the asynchronous launch returns
    // before the user has picked anything.
    selecteurImport = std::make_unique<juce::FileChooser> ("Import presets (.zip or .xml)", dossierImport(),
                                                           "*.zip;*.xml", true, false, nullptr);
    juce::Component::SafePointer<PlaqueEditor> moi (this);
    selecteurImport->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::canSelectMultipleItems,
                                  [moi] (const juce::FileChooser& selecteur) {
                                      if (moi != nullptr)
                                          moi->afficheResultatImport (selecteur.getResults());
                                  });
}

void PlaqueEditor::afficheResultatImport (const juce::Array<juce::File>& fichiers)
{
    // An empty result is a cancelled chooser, so the status line is left alone.
    if (fichiers.isEmpty())
        return;

    int ajoutes = 0, presents = 0;
    bool erreur = false;
    for (const auto& f : fichiers)
    {
        // Each file is tried even after one has failed, and the counts add up over all of them.
        const auto r = processeur.importPresetPack (f);
        ajoutes += r.presetsAdded;
        presents += r.alreadyPresent;
        erreur = erreur || r.error.isNotEmpty();
    }

    // The best outcome wins: two presets added and one bad file show "IMPORTED 2", with the error
    // left out. A count of 120 is shown as 99.
    afficheStatut (ajoutes > 0    ? "IMPORTED " + juce::String (juce::jmin (ajoutes, kMaxImportesAffiches))
                   : presents > 0 ? juce::String ("ALREADY IN")
                   : erreur       ? juce::String ("IMPORT FAIL")
                                  : juce::String ("NOTHING NEW"));
    rechargeListePresets();
    repaint();
}
} // namespace zanto::ui::plaque
