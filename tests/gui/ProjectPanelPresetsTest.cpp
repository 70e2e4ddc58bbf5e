// The PROJECT page's preset column: the list, LOAD, SAVE, SAVE AS, RENAME,
// FAVORITE and NEW, driven with clicks and typed names, checked on the files
// of the test's home and on the instrument's state.
#include "gui/ProjectPanelRig.h"

using namespace zanto;
using namespace zanto::test;

namespace
{
const juce::String kLong200 = juce::String::repeatedString ("x", 200);
const juce::String kLong128 = juce::String::repeatedString ("x", 128);
// 128 two-byte characters: a legal name whose file name the file system
// refuses (more than 255 bytes).
const juce::String kTropLongOctets = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 200);

/** The presets of a case, the one loaded last (empty: none current), and
    the one selected in the list (empty: none). */
struct Depart
{
    const char* presets[3] {}; // saved first, in order; unused places stay null
    const char* courant;
    const char* selection;
};

void prepare (PanelRig& r, const Depart& d)
{
    for (auto* nom : d.presets)
    {
        if (nom != nullptr)
        {
            ASSERT_TRUE (r.p.savePreset (nom));
        }
    }
    if (juce::String (d.courant).isEmpty())
        r.p.resetToDefaults();
    else
        ASSERT_TRUE (r.p.loadPreset (d.courant, true));

    r.panel.setSize (1241, 610);
    r.panel.ouvre();
    r.panel.boitePresets.deselectAllRows();
    if (juce::String (d.selection).isNotEmpty())
        r.clicLignePreset (r.panel.nomsPresets.indexOf (d.selection));

    // Work not yet saved: any file written from now on differs from the old one.
    r.tourne ("kit_lev", 0.25f);
}
} // namespace

TEST (ProjectPanelPresets, SaveAsTable)
{
    struct Cas
    {
        const char* quoi;
        Depart depart;
        juce::String tape;
        juce::String statut;
        juce::String courantApres;
        std::vector<juce::String> ecrits, intacts, absents;
    };
    const Cas cas[] = {
        { "trimmed, without the colon", { { "Other" }, "Other", "" }, "  My:Song  ",
          "SAVED AS: MySong", "MySong", { "MySong" }, { "Other" }, { "My:Song" } },
        { "another preset's name", { { "Other", "Mine" }, "Mine", "" }, "Other",
          "NAME TAKEN: Other -- TYPE ANOTHER NAME", "Mine", {}, { "Other", "Mine" }, {} },
        { "the loaded preset's own name", { { "Other", "Mine" }, "Mine", "" }, "Mine",
          "SAVED AS: Mine", "Mine", { "Mine" }, { "Other" }, {} },
        { "names differ by case", { { "Foo" }, "", "" }, "foo",
          "SAVED AS: foo", "foo", { "foo" }, { "Foo" }, {} },
        { "empty", { { "Other" }, "Other", "" }, "", "TYPE A NAME FIRST", "Other", {}, { "Other" }, {} },
        { "only blanks", { { "Other" }, "", "" }, "   ", "TYPE A NAME FIRST", "", {}, { "Other" }, {} },
        { "200 characters", { {}, "", "" }, kLong200, "SAVED AS: " + kLong128, kLong128, { kLong128 }, {}, { kLong200 } },
        { "longer in bytes than a file name", { { "Other" }, "Other", "" }, kTropLongOctets,
          "SAVE FAILED", "Other", {}, { "Other" }, {} },
    };

    for (const auto& c : cas)
    {
        PanelRig r;
        prepare (r, c.depart);
        std::map<juce::String, juce::String> avant;
        for (auto& nom : c.intacts)
            avant[nom] = r.preset (nom).loadFileAsString();
        for (auto& nom : c.ecrits)
            avant[nom] = r.preset (nom).loadFileAsString();   // empty when new

        r.tape (c.tape);
        r.clicBouton ("saveAs");

        EXPECT_EQ (r.panel.texteStatut, c.statut) << c.quoi;
        EXPECT_EQ (r.p.currentPresetName, c.courantApres) << c.quoi;
        for (auto& nom : c.ecrits)
        {
            EXPECT_TRUE (r.preset (nom).existsAsFile()) << c.quoi << " " << nom;
            EXPECT_NE (r.preset (nom).loadFileAsString(), avant[nom]) << c.quoi << " " << nom;
            EXPECT_EQ (r.panel.presetSelectionne(), nom) << c.quoi;
        }
        for (auto& nom : c.intacts)
            EXPECT_EQ (r.preset (nom).loadFileAsString(), avant[nom]) << c.quoi << " " << nom;
        for (auto& nom : c.absents)
            EXPECT_FALSE (r.preset (nom).existsAsFile()) << c.quoi << " " << nom;
        EXPECT_EQ (r.panel.nomsPresets, listPresetsFavouritesFirst()) << c.quoi;
    }
}

TEST (ProjectPanelPresets, RenameTable)
{
    struct Cas
    {
        const char* quoi;
        Depart depart;
        juce::String tape;
        juce::String statut;
        juce::String courantApres;
        std::vector<juce::String> presents, absents;
    };
    const Cas cas[] = {
        { "no preset chosen", { { "A" }, "A", "" }, "B", "CHOOSE A PRESET, THEN TYPE ITS NEW NAME", "A", { "A" }, { "B" } },
        { "no new name", { { "A" }, "A", "A" }, " ", "CHOOSE A PRESET, THEN TYPE ITS NEW NAME", "A", { "A" }, {} },
        { "same name", { { "A" }, "A", "A" }, " A ", "SAME NAME", "A", { "A" }, {} },
        { "taken", { { "A", "B" }, "B", "A" }, "B", "NAME TAKEN OR RENAME FAILED", "B", { "A", "B" }, {} },
        { "the loaded preset", { { "A", "B" }, "A", "A" }, "C:", "RENAMED: C", "C", { "B", "C" }, { "A" } },
        // Renaming another preset loads it under its new name, as the
        // processor's rename always does.
        { "another preset", { { "A", "B" }, "A", "B" }, "C", "RENAMED: C", "C", { "A", "C" }, { "B" } },
        { "by case only", { { "Foo" }, "Foo", "Foo" }, "foo", "RENAMED: foo", "foo", { "foo" }, { "Foo" } },
        { "200 characters", { { "A" }, "A", "A" }, kLong200, "RENAMED: " + kLong128, kLong128, { kLong128 }, { "A", kLong200 } },
        { "longer in bytes than a file name", { { "A" }, "A", "A" }, kTropLongOctets, "NAME TAKEN OR RENAME FAILED", "A", { "A" }, {} },
    };

    for (const auto& c : cas)
    {
        PanelRig r;
        prepare (r, c.depart);
        r.tape (c.tape);
        r.clicBouton ("rename");

        EXPECT_EQ (r.panel.texteStatut, c.statut) << c.quoi;
        EXPECT_EQ (r.p.currentPresetName, c.courantApres) << c.quoi;
        for (auto& nom : c.presents)
            EXPECT_TRUE (r.preset (nom).existsAsFile()) << c.quoi << " " << nom;
        for (auto& nom : c.absents)
            EXPECT_FALSE (r.preset (nom).existsAsFile()) << c.quoi << " " << nom;
        if (c.statut.startsWith ("RENAMED: "))
        {
            EXPECT_EQ (r.panel.presetSelectionne(), c.courantApres) << c.quoi;
        }
        EXPECT_EQ (r.panel.nomsPresets, listPresets()) << c.quoi;
    }
}

TEST (ProjectPanelPresets, RenamingAFavouriteKeepsItAFavourite)
{
    PanelRig r;
    prepare (r, { { "A", "B" }, "A", "B" });
    setFavourite ("B", true);
    r.tape ("Z");
    r.clicBouton ("rename");
    EXPECT_EQ (r.panel.texteStatut, "RENAMED: Z");
    EXPECT_TRUE (isFavourite ("Z"));
    EXPECT_FALSE (isFavourite ("B"));
    EXPECT_EQ (r.panel.nomsPresets, juce::StringArray ({ "Z", "A" }));
    EXPECT_EQ (r.panel.lignePresetSelectionnee(), 0);
}

TEST (ProjectPanelPresets, LoadLeavesTheStateAloneWhenTheFileIsBadAndLoadsAGoodOne)
{
    PanelRig r;
    ASSERT_TRUE (r.p.savePreset ("Good"));
    const float niveauSauve = r.p.parameters.getParameter ("kit_lev")->getValue();
    ASSERT_TRUE (r.p.savePreset ("Gone"));
    r.preset ("Broken").replaceWithText ("<?xml version=\"1.0\"?>\n<ZANTO_STATE version=\"1\"><PARAM id=");
    r.p.resetToDefaults();
    r.panel.setSize (1241, 610);
    r.panel.ouvre();
    r.tourne ("kit_lev", 0.7f);

    // Nothing chosen.
    r.clicBouton ("load");
    EXPECT_EQ (r.panel.texteStatut, "NO PRESET CHOSEN");

    // A file that does not parse, and one deleted behind the panel's back:
    // the instrument stays byte for byte as it was.
    r.preset ("Gone").deleteFile();
    for (auto* nom : { "Broken", "Gone" })
    {
        const auto avant = r.etat();
        r.clicLignePreset (r.panel.nomsPresets.indexOf (nom));
        r.clicBouton ("load");
        EXPECT_EQ (r.panel.texteStatut, juce::String ("COULD NOT LOAD: ") + nom);
        EXPECT_EQ (r.etat(), avant) << nom;
        EXPECT_EQ (r.p.currentPresetName, "") << nom;
    }

    r.clicLignePreset (r.panel.nomsPresets.indexOf ("Good"));
    r.clicBouton ("load");
    EXPECT_EQ (r.panel.texteStatut, "LOADED: Good");
    EXPECT_EQ (r.p.currentPresetName, "Good");
    EXPECT_EQ (r.p.parameters.getParameter ("kit_lev")->getValue(), niveauSauve);
    EXPECT_EQ (r.panel.texteLignePreset (r.panel.nomsPresets.indexOf ("Good")), "    3  Good   <- current");

    // A double-click loads too, and copies the name into the field.
    r.tourne ("kit_lev", 0.7f);
    r.tape ("typed");
    r.panel.boitePresets.deselectAllRows();
    r.clicLignePreset (r.panel.nomsPresets.indexOf ("Good"), 2);
    EXPECT_EQ (r.panel.texteStatut, "LOADED: Good");
    EXPECT_EQ (r.panel.champNom.getText(), "Good");
    EXPECT_EQ (r.p.parameters.getParameter ("kit_lev")->getValue(), niveauSauve);
}

TEST (ProjectPanelPresets, SaveWritesTheCurrentPresetOrAsksForAName)
{
    PanelRig r;
    prepare (r, { { "Mine" }, "Mine", "" });
    const auto avant = r.preset ("Mine").loadFileAsString();
    r.clicBouton ("save");
    EXPECT_EQ (r.panel.texteStatut, "SAVED: Mine");
    EXPECT_NE (r.preset ("Mine").loadFileAsString(), avant);

    // NEW: nothing is current any more, so SAVE is SAVE AS.
    r.clicBouton ("new");
    EXPECT_EQ (r.panel.texteStatut, "NEW PRESET -- NAME IT, THEN SAVE AS");
    EXPECT_EQ (r.p.currentPresetName, "");
    EXPECT_EQ (r.panel.lignePresetSelectionnee(), -1);
    EXPECT_EQ (r.panel.champNom.getText(), "");
    EXPECT_EQ (r.panel.lignePresetSynchro, -1);
    r.clicBouton ("save");
    EXPECT_EQ (r.panel.texteStatut, "TYPE A NAME FIRST");

    r.tape ("Fresh");
    r.clicBouton ("save");
    EXPECT_EQ (r.panel.texteStatut, "SAVED AS: Fresh");
    EXPECT_EQ (r.p.currentPresetName, "Fresh");
    EXPECT_EQ (r.panel.presetSelectionne(), "Fresh");
}

TEST (ProjectPanelPresets, FavouriteMovesTheRowToTheTopAndBack)
{
    PanelRig r;
    prepare (r, { { "A", "B", "C" }, "", "C" });
    ASSERT_EQ (r.panel.lignePresetSelectionnee(), 2);
    EXPECT_EQ (r.panel.texteLignePreset (2), "    3  C");

    r.clicBouton ("favori");
    EXPECT_EQ (r.panel.texteStatut, "FAVORITE: C");
    EXPECT_EQ (r.panel.nomsPresets, juce::StringArray ({ "C", "A", "B" }));
    EXPECT_EQ (r.panel.presetSelectionne(), "C");
    EXPECT_EQ (r.panel.lignePresetSelectionnee(), 0);
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "C" }));
    EXPECT_TRUE (favouritesFile().existsAsFile());
    EXPECT_EQ (r.panel.texteLignePreset (0), "*   1  C");

    r.clicBouton ("favori");
    EXPECT_EQ (r.panel.texteStatut, "NOT A FAVORITE: C");
    EXPECT_EQ (r.panel.nomsPresets, juce::StringArray ({ "A", "B", "C" }));
    EXPECT_EQ (r.panel.lignePresetSelectionnee(), 2);
    EXPECT_FALSE (favouritesFile().existsAsFile());

    r.panel.boitePresets.deselectAllRows();
    r.clicBouton ("favori");
    EXPECT_EQ (r.panel.texteStatut, "NO PRESET CHOSEN");
}

TEST (ProjectPanelPresets, UpAndDownStepThroughTheListAndCopyTheName)
{
    {
        PanelRig r;   // an empty Presets folder
        prepare (r, { {}, "", "" });
        EXPECT_EQ (r.panel.getNumRows(), 0);
        r.clicBouton ("presetDown");
        r.clicBouton ("presetUp");
        EXPECT_EQ (r.panel.lignePresetSelectionnee(), -1);
        r.clicBouton ("load");
        EXPECT_EQ (r.panel.texteStatut, "NO PRESET CHOSEN");
    }

    PanelRig r;
    prepare (r, { { "A", "B", "C" }, "", "" });
    r.clicBouton ("presetUp");
    EXPECT_EQ (r.panel.presetSelectionne(), "A");   // UP with nothing chosen starts at the top
    r.panel.boitePresets.deselectAllRows();
    r.clicBouton ("presetDown");
    EXPECT_EQ (r.panel.presetSelectionne(), "A");
    EXPECT_EQ (r.panel.champNom.getText(), "A");
    for (int i = 0; i < 4; ++i)
        r.clicBouton ("presetDown");
    EXPECT_EQ (r.panel.presetSelectionne(), "C");   // stays on the last row
    EXPECT_EQ (r.panel.champNom.getText(), "C");
    EXPECT_TRUE (r.panel.presetsActifs);

    // A click on a row selects it without touching the field.
    r.tape ("typed");
    r.clicLignePreset (1);
    EXPECT_EQ (r.panel.presetSelectionne(), "B");
    EXPECT_EQ (r.panel.champNom.getText(), "typed");

    // The editor's arrow keys follow the list used last.
    r.clicBouton ("patchDown");
    EXPECT_FALSE (r.panel.presetsActifs);
    r.panel.deplaceSelection (-1);
    EXPECT_EQ (r.panel.presetSelectionne(), "B");
    r.clicLignePreset (2);
    r.panel.deplaceSelection (-1);
    EXPECT_EQ (r.panel.presetSelectionne(), "B");
    EXPECT_EQ (r.panel.champNom.getText(), "B");
}
