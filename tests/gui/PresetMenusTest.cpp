// The preset and pattern menus walked as data, their star rows clicked, the
// preset dialogs' results handled as the dialogs hand them over (and one
// dialog driven for real), and the import given real files made here.
#include "gui/EditorFixture.h"
#include "gui/MenuWalk.h"

#include "editor/LigneMenuEtoile.h"
#include "engine/UserBanks.h"
#include "processor/PresetLibrary.h"
#include "processor/ZantoAudioProcessor.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::test;
using zanto::ui::LigneMenuEtoile;

namespace
{
constexpr int kFinEtoileTest = 25;   // x of the star column's right edge in a row

void pompe (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** Three presets, "Bravo" a favourite, none loaded. */
void troisPresets (ZantoAudioProcessor& p)
{
    for (const auto* nom : { "Alpha", "Bravo", "Charlie" })
        ASSERT_TRUE (p.savePreset (nom));
    setFavourite ("Bravo", true);
    p.resetToDefaults();
}

/** The message of an alert window, as it tells screen readers: its title, ". " and the message. */
juce::String message (const juce::AlertWindow& w) { return w.getDescription().fromFirstOccurrenceOf (w.getName() + ". ", false, false); }

juce::MouseEvent evenementLigne (LigneMenuEtoile& l, int x, juce::ModifierKeys mods)
{
    const juce::Point<float> pos ((float) x, 12.0f);
    const auto t = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &l, &l, t, pos, t, 1, false };
}

/** The preset rows of the menus on screen now. */
std::vector<LigneMenuEtoile*> lignesAffichees()
{
    std::vector<LigneMenuEtoile*> trouvees;
    std::function<void (juce::Component&)> fouille = [&] (juce::Component& c) {
        if (auto* l = dynamic_cast<LigneMenuEtoile*> (&c); l != nullptr && l->isShowing())
            trouvees.push_back (l);
        for (auto* enfant : c.getChildren())
            fouille (*enfant);
    };
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        fouille (*juce::Desktop::getInstance().getComponent (i));
    return trouvees;
}

/** A zip of the given entries (name -> text). */
juce::File fabriqueZip (const juce::File& dossier, const juce::String& nom,
                        const std::vector<std::pair<juce::String, juce::String>>& entrees)
{
    juce::ZipFile::Builder b;
    for (const auto& [chemin, texte] : entrees)
        b.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (texte.toRawUTF8(), texte.getNumBytesAsUTF8()), true), 9,
                    chemin, juce::Time::getCurrentTime());
    const auto f = dossier.getChildFile (nom);
    f.deleteFile();
    juce::FileOutputStream out (f);
    b.writeToStream (out, nullptr);
    return f;
}
} // namespace

class PresetMenus : public EditorFixture
{
};

TEST_F (PresetMenus, FavouritesFirstThenRowsThenCommands)
{
    troisPresets (rig.processor());

    const auto menu = e.construitMenuPresets();
    EXPECT_EQ (textes (menu), juce::StringArray ({ "PRESETS", "Bravo", "---", "Alpha", "Charlie", "---", "New preset", "Rename...",
                                                   "Save as...", "Import presets..." }));
    const auto vues = lignes (menu);
    auto* favori = dynamic_cast<LigneMenuEtoile*> (vues[1].propre);
    auto* autre = dynamic_cast<LigneMenuEtoile*> (vues[3].propre);
    ASSERT_NE (favori, nullptr);
    ASSERT_NE (autre, nullptr);
    EXPECT_EQ (vues[1].id, 1);
    EXPECT_EQ (favori->texte, "01  BRAVO");
    EXPECT_TRUE (favori->favori);
    EXPECT_EQ (autre->texte, "02  ALPHA");
    EXPECT_FALSE (autre->favori);
    EXPECT_FALSE (autre->courant);
    EXPECT_FALSE (item (menu, 10000).actif);   // nothing loaded: nothing to rename
    EXPECT_TRUE (item (menu, 10001).actif);

    int l = 0, h = 0;
    autre->getIdealSize (l, h);
    EXPECT_EQ (h, 24);
    EXPECT_EQ (l, juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::bold).getStringWidth ("02  ALPHA") + 90);

    // Choosing a row loads it; the menu's own copy of the list decides the name.
    e.resultatMenuPresets (2, { "Bravo", "Alpha", "Charlie" });
    EXPECT_EQ (rig.processor().currentPresetName, "Alpha");
    const auto apres = e.construitMenuPresets();
    EXPECT_TRUE (item (apres, 10000).actif);
    EXPECT_TRUE (dynamic_cast<LigneMenuEtoile*> (lignes (apres)[3].propre)->courant);

    // A preset gone since the menu was built fails quietly.
    e.resultatMenuPresets (3, { "Bravo", "Alpha", "Gone" });
    EXPECT_EQ (rig.processor().currentPresetName, "Alpha");

    e.resultatMenuPresets (10002, {});
    EXPECT_EQ (e.texteStatut, "NEW PRESET");
    EXPECT_TRUE (rig.processor().currentPresetName.isEmpty());

    // No preset at all.
    for (const auto* nom : { "Alpha", "Bravo", "Charlie" })
        presetFile (nom).deleteFile();
    const auto vide = e.construitMenuPresets();
    EXPECT_EQ (item (vide, -1).texte, "(none)");
    EXPECT_FALSE (item (vide, -1).actif);
}

TEST_F (PresetMenus, StarClickTogglesTheFavouriteAndKeepsTheMenuOpen)
{
    e.setSize (1412, 738);
    e.addToDesktop (0);
    e.setVisible (true);
    troisPresets (rig.processor());

    // The menu is clicked at once: on a display without a window manager no
    // window of the test ever becomes the active one, and an open menu
    // closes itself (with no choice) once it sees that.
    e.menuPresets();
    auto rangs = lignesAffichees();
    ASSERT_EQ (rangs.size(), 3u);
    auto* alpha = rangs[1];
    ASSERT_EQ (alpha->texte, "02  ALPHA");

    // A click on the star: the file changes, the row fills, the menu stays
    // and nothing is chosen.
    alpha->mouseUp (evenementLigne (*alpha, 10, {}));
    EXPECT_TRUE (alpha->favori);
    EXPECT_TRUE (isFavourite ("Alpha"));
    EXPECT_EQ (lignesAffichees().size(), 3u);
    EXPECT_EQ (e.nombreFavoris, 2);
    alpha->mouseUp (evenementLigne (*alpha, kFinEtoileTest, {}));   // the star column's last pixel
    EXPECT_FALSE (alpha->favori);
    EXPECT_FALSE (isFavourite ("Alpha"));
    alpha->mouseUp (evenementLigne (*alpha, 10, {}));
    pompe (50);
    EXPECT_TRUE (rig.processor().currentPresetName.isEmpty());
    juce::PopupMenu::dismissAllActiveMenus();
    pompe (20);

    // A click right of the star chooses the row: the menu closes and the preset loads.
    e.menuPresets();
    rangs = lignesAffichees();
    ASSERT_EQ (rangs.size(), 3u);
    EXPECT_EQ (rangs[0]->texte, "01  ALPHA");
    rangs[0]->mouseUp (evenementLigne (*rangs[0], kFinEtoileTest + 1, {}));
    pompe (50);
    EXPECT_TRUE (lignesAffichees().empty());
    EXPECT_EQ (rig.processor().currentPresetName, "Alpha");

    // Reopened, the preset sits among the favourites.
    const auto menu = e.construitMenuPresets();
    EXPECT_EQ (textes (menu), juce::StringArray ({ "PRESETS", "Alpha", "Bravo", "---", "Charlie", "---", "New preset", "Rename...",
                                                   "Save as...", "Import presets..." }));

    // A right click closes the menu, then asks about deleting that row.
    e.menuPresets();
    rangs = lignesAffichees();
    ASSERT_EQ (rangs.size(), 3u);
    rangs[2]->mouseUp (evenementLigne (*rangs[2], 60, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    pompe (50);
    EXPECT_TRUE (lignesAffichees().empty());
    ASSERT_NE (e.dialogue, nullptr);
    EXPECT_EQ (e.dialogue->getName(), "Delete preset");
    EXPECT_TRUE (message (*e.dialogue).startsWith ("Delete \"Charlie\" ?\n(moved to Presets/.corbeille)"));
    e.dialogue->exitModalState (1);
    pompe (50);
    EXPECT_EQ (e.dialogue, nullptr);
    EXPECT_EQ (e.texteStatut, "DELETED");
    EXPECT_FALSE (presetFileExists ("Charlie"));
    e.removeFromDesktop();
}

TEST_F (PresetMenus, SaveDialogResults)
{
    troisPresets (p);
    ASSERT_TRUE (p.loadPreset ("Alpha", true));
    e.rechargeListePresets();

    // The loaded preset's own name overwrites it without asking.
    const auto avant = presetFile ("Alpha").getLastModificationTime();
    presetFile ("Alpha").setLastModificationTime (avant - juce::RelativeTime::hours (1));
    e.texteStatut = "-";
    e.resultatSauvePreset (1, "  Alpha ");
    EXPECT_EQ (e.texteStatut, "-");
    EXPECT_GT (presetFile ("Alpha").getLastModificationTime(), avant - juce::RelativeTime::minutes (1));

    // Another preset's name is refused; blanks and Cancel do nothing.
    const auto bravo = presetFile ("Bravo").loadFileAsString();
    e.resultatSauvePreset (1, "Bravo");
    EXPECT_EQ (e.texteStatut, "NAME TAKEN");
    EXPECT_EQ (presetFile ("Bravo").loadFileAsString(), bravo);
    e.texteStatut = "-";
    const auto avantBlancs = listPresets();
    e.resultatSauvePreset (1, "   ");
    e.resultatSauvePreset (0, "Delta");
    EXPECT_EQ (listPresets(), avantBlancs);
    EXPECT_EQ (e.texteStatut, "-");

    // A new name saves and becomes the loaded preset; characters a file name cannot hold go.
    e.resultatSauvePreset (1, "Del/ta");
    EXPECT_TRUE (presetFileExists ("Delta"));
    EXPECT_EQ (p.currentPresetName, "Delta");
    EXPECT_TRUE (e.listePresets.contains ("Delta"));

    // The dialog itself, driven as a user would: its field holds the loaded name.
    e.promptAndSavePreset();
    ASSERT_NE (e.dialogue, nullptr);
    EXPECT_EQ (e.dialogue->getName(), "Preset");
    EXPECT_EQ (message (*e.dialogue), "Preset name:");
    EXPECT_EQ (e.dialogue->getTextEditorContents ("name"), "Delta");
    EXPECT_EQ (&e.dialogue->getLookAndFeel(), &e.lookReglages.get());
    e.dialogue->getTextEditor ("name")->setText ("Echo");
    e.dialogue->exitModalState (1);
    pompe (50);
    EXPECT_TRUE (presetFileExists ("Echo"));
    EXPECT_EQ (e.dialogue, nullptr);

    // A second dialog replaces the first: only the newer one's answer counts.
    e.promptAndSavePreset();
    auto* premier = e.dialogue.get();
    premier->getTextEditor ("name")->setText ("Foxtrot");
    e.promptAndSavePreset();
    ASSERT_NE (e.dialogue.get(), nullptr);
    e.dialogue->getTextEditor ("name")->setText ("Golf");
    e.dialogue->exitModalState (1);
    pompe (50);
    EXPECT_FALSE (presetFileExists ("Foxtrot"));
    EXPECT_TRUE (presetFileExists ("Golf"));
}

TEST_F (PresetMenus, RenameAndDeleteDialogResults)
{
    troisPresets (p);

    // Nothing loaded: no rename dialog.
    e.promptAndRenamePreset();
    EXPECT_EQ (e.dialogue, nullptr);

    ASSERT_TRUE (p.loadPreset ("Alpha", true));
    e.rechargeListePresets();
    e.promptAndRenamePreset();
    ASSERT_NE (e.dialogue, nullptr);
    EXPECT_EQ (e.dialogue->getName(), "Rename");
    EXPECT_EQ (message (*e.dialogue), "New name:");
    EXPECT_EQ (e.dialogue->getTextEditorContents ("nom"), "Alpha");
    e.dialogue.reset();

    struct Cas { const char* ancien; const char* nouveau; const char* statut; };
    for (const auto& k : { Cas { "Alpha", "Bravo", "NAME TAKEN" }, Cas { "Alpha", "Alpha", "NAME TAKEN" },
                           Cas { "Vanished", "Zulu", "RENAME ?" }, Cas { "Alpha", " Alice ", "RENAMED" } })
    {
        e.resultatRenommePreset (1, k.ancien, k.nouveau);
        EXPECT_EQ (e.texteStatut, k.statut) << k.ancien << " -> " << k.nouveau;
    }
    EXPECT_TRUE (presetFileExists ("Alice"));
    EXPECT_FALSE (presetFileExists ("Alpha"));
    EXPECT_EQ (p.currentPresetName, "Alice");

    // Delete: moved into the trash, or said to have failed.
    e.resultatSupprimePreset (0, "Bravo");
    EXPECT_TRUE (presetFileExists ("Bravo"));
    e.resultatSupprimePreset (1, "Bravo");
    EXPECT_EQ (e.texteStatut, "DELETED");
    EXPECT_FALSE (presetFileExists ("Bravo"));
    EXPECT_TRUE (presetsFolder().getChildFile (".corbeille").getChildFile ("Bravo.xml").existsAsFile());
    EXPECT_FALSE (e.listePresets.contains ("Bravo"));
    e.resultatSupprimePreset (1, "Bravo");
    EXPECT_EQ (e.texteStatut, "DELETE FAILED");
}

TEST_F (PresetMenus, ImportCountsWhatCameAndKeepsEntriesInTheirFolders)
{
    const auto dossier = rig.home.home.getChildFile ("packs");
    ASSERT_TRUE (dossier.createDirectory());
    const juce::String preset ("<?xml version=\"1.0\"?>\n<ZANTO/>\n");

    std::vector<std::pair<juce::String, juce::String>> cent50;
    for (int i = 0; i < 150; ++i)
        cent50.push_back ({ "Pack/Preset " + juce::String (i) + ".xml", preset });
    const auto gros = fabriqueZip (dossier, "big.zip", cent50);
    const auto echantillons = fabriqueZip (dossier, "samples.zip", { { "Samples/Kit/kick.wav", "RIFF" } });
    const auto abime = dossier.getChildFile ("broken.zip");
    abime.replaceWithText ("PK this is no archive");
    const auto grimpeur = fabriqueZip (dossier, "climb.zip", { { "../outside.xml", preset },
                                                               { "Pack/../../escaped.xml", preset },
                                                               { "Samples/../../../sneaky.wav", "RIFF" } });

    e.afficheResultatImport ({});
    EXPECT_TRUE (e.texteStatut.isEmpty());   // the user cancelled: nothing at all

    struct Cas { juce::File fichier; const char* statut; };
    for (const auto& k : { Cas { gros, "IMPORTED 99" }, Cas { gros, "ALREADY IN" }, Cas { echantillons, "NOTHING NEW" },
                           Cas { abime, "IMPORT FAIL" }, Cas { grimpeur, "NOTHING NEW" } })
    {
        e.afficheResultatImport ({ k.fichier });
        EXPECT_EQ (e.texteStatut, k.statut) << k.fichier.getFileName();
    }
    EXPECT_EQ (listPresets().size(), 150);
    EXPECT_EQ (e.listePresets.size(), 150);
    EXPECT_TRUE (userSamplesFolder().getChildFile ("Kit").getChildFile ("kick.wav").existsAsFile());

    // Nothing of the climbing archive lies anywhere under the home.
    for (const auto* nom : { "outside.xml", "escaped.xml", "sneaky.wav" })
    {
        EXPECT_TRUE (rig.home.home.findChildFiles (juce::File::findFiles, true, nom).isEmpty()) << nom;
        EXPECT_FALSE (rig.home.home.getSiblingFile (nom).exists()) << nom;
    }

    // Several files at once: one status for all of them.
    const auto petit = fabriqueZip (dossier, "small.zip", { { "New one.xml", preset } });
    e.afficheResultatImport ({ abime, petit, gros });
    EXPECT_EQ (e.texteStatut, "IMPORTED 1");
}

TEST_F (PresetMenus, ImportStartsInDownloadsWhenThereIsOne)
{
    const auto maison = rig.home.home;
    EXPECT_EQ (ui::plaque::PlaqueEditor::dossierImport(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    ASSERT_TRUE (maison.getChildFile ("Downloads").createDirectory());
    EXPECT_EQ (ui::plaque::PlaqueEditor::dossierImport(), maison.getChildFile ("Downloads"));
}

TEST_F (PresetMenus, PatternMenuLearnsThePatternStepsAndClearsLocks)
{
    {
        const auto menu = e.construitMenuMotif();
        EXPECT_EQ (textes (menu), juce::StringArray ({ "PATTERN", "MIDI Learn: previous (free)", "MIDI Learn: next (free)", "---",
                                                       "Forget both links", "---", "Clear pattern locks" }));
        EXPECT_FALSE (item (menu, 700).actif);
    }
    p.midiLearn.learnedCc[8].store (20);
    ASSERT_GE (p.getParamSlot ("t1_atk"), 0);
    p.setParamLocked (p.getParamSlot ("t1_atk"), true);
    {
        const auto menu = e.construitMenuMotif();
        EXPECT_EQ (item (menu, 1).texte, "MIDI Learn: previous (CC 20)");
        EXPECT_EQ (item (menu, 700).texte, "Clear pattern locks (1)");
        EXPECT_TRUE (item (menu, 700).actif);
    }

    struct Cas { int id; const char* statut; };
    for (const auto& k : { Cas { 1, "LEARN PREV ?" }, Cas { 2, "LEARN NEXT ?" }, Cas { 3, "LINKS CLEARED" },
                           Cas { 700, "CLR PLK A1" } })
    {
        e.resultatMenuMotif (k.id);
        EXPECT_EQ (e.texteStatut, k.statut) << k.id;
    }
    EXPECT_EQ (p.midiLearn.learnedCc[8].load(), -1);
    EXPECT_EQ (p.countPatternLocks (p.currentPattern.load()), 0);
}
