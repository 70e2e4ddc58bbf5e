// The project panel's frame: status line, tabs and layout, opening and
// closing, colours, and the order in which a click is dispatched.
#include "gui/ProjectPanelRig.h"

#include "processor/MidiProfiles.h"
#include "processor/SoundFiles.h"

using namespace zanto;
using namespace zanto::test;
using zanto::ui::ProjetZanto;

namespace
{
using R = juce::Rectangle<int>;
constexpr int kPleinW = 1241, kPleinH = 610;   // the panel over the plate at the editor's start size
constexpr int kPetitW = 749, kPetitH = 369;    // the same at the editor's smallest size

void montre (ProjetZanto& panel, int w, int h, int page)
{
    panel.setSize (w, h);
    panel.choisitPage (page);
}
} // namespace

TEST (ProjectPanelFrame, StatusTextLastsTwelveTicksAndANewTextStartsAgain)
{
    PanelRig r;
    r.panel.ouvre();

    r.panel.afficheMessage ("LOADED: A");
    for (int i = 0; i < 11; ++i)
        r.panel.timerCallback();
    EXPECT_EQ (r.panel.texteStatut, "LOADED: A");
    r.panel.timerCallback();
    EXPECT_EQ (r.panel.texteStatut, "");

    r.panel.afficheMessage ("SAVED: A");
    for (int i = 0; i < 6; ++i)
        r.panel.timerCallback();
    r.panel.afficheMessage ("SAVED: B");
    for (int i = 0; i < 11; ++i)
        r.panel.timerCallback();
    EXPECT_EQ (r.panel.texteStatut, "SAVED: B");
    r.panel.timerCallback();
    EXPECT_EQ (r.panel.texteStatut, "");
    EXPECT_EQ (r.panel.decompteStatut, 0);
}

TEST (ProjectPanelFrame, TabsAndSharedButtonsAtFullAndSmallestSize)
{
    struct Cas
    {
        const char* quoi;
        int w, h;
        std::array<R, 6> onglets;
        R inverser, fermer;
    };
    const Cas cas[] = {
        { "full", kPleinW, kPleinH,
          { R (14, 14, 150, 30), R (172, 14, 110, 30), R (290, 14, 130, 30), R (428, 14, 130, 30), R (566, 14, 170, 30), R (744, 14, 100, 30) },
          R (1037, 14, 190, 26), R (1137, 566, 90, 30) },
        // Narrower than the six tabs: SHORTCUTS shrinks and MIDI has no width.
        { "smallest", kPetitW, kPetitH,
          { R (14, 14, 150, 30), R (172, 14, 110, 30), R (290, 14, 130, 30), R (428, 14, 130, 30), R (566, 14, 169, 30), R (735, 14, 0, 30) },
          R (545, 14, 190, 26), R (645, 325, 90, 30) },
        // Too low for CLOSE: it keeps its bottom edge and loses height.
        { "very low", 400, 30,
          { R (14, 14, 150, 2), R (172, 14, 110, 2), R (290, 14, 96, 2), R (386, 14, 0, 2), R (386, 14, 0, 2), R (386, 14, 0, 2) },
          R (196, 14, 190, 26), R (296, 0, 90, 16) },
    };
    for (const auto& c : cas)
    {
        PanelRig r;
        for (int page = 0; page < 6; ++page)
        {
            montre (r.panel, c.w, c.h, page);
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ (r.panel.onglets[(size_t) i], c.onglets[(size_t) i]) << c.quoi << " tab " << i;
            EXPECT_EQ (r.panel.boutonParId ("inverser"), c.inverser) << c.quoi << " page " << page;
            EXPECT_EQ (r.panel.boutonParId ("close"), c.fermer) << c.quoi << " page " << page;
        }
    }
}

TEST (ProjectPanelFrame, EachPageShowsItsListsAndOnlyItsOwnButtons)
{
    struct Cas
    {
        int page;
        bool presets, sons, midi, champ;
        std::vector<std::pair<const char*, R>> boutons;   // some rows of the page at full size
    };
    const Cas cas[] = {
        { 0, true, true, false, true,
          { { "load", R (14, 526, 127, 30) }, { "favori", R (147, 526, 127, 30) }, { "new", R (280, 526, 129, 30) },
            { "presetUp", R (221, 78, 80, 24) }, { "presetDown", R (309, 78, 100, 24) },
            { "save", R (832, 172, 193, 30) }, { "saveAs", R (1033, 172, 194, 30) }, { "rename", R (832, 210, 193, 30) },
            { "patchUp", R (1039, 300, 80, 24) }, { "patchDown", R (1127, 300, 100, 24) },
            { "saveSound", R (832, 526, 126, 30) }, { "playSon", R (966, 526, 126, 30) }, { "loadSound", R (1100, 526, 127, 30) } } },
        { 1, false, false, false, false,
          { { "songMode", R (14, 566, 150, 30) }, { "songPlay", R (174, 566, 150, 30) }, { "songDel", R (814, 566, 150, 30) } } },
        { 2, false, false, false, false, { { "smpRescan", R (14, 566, 160, 30) }, { "smpReveal", R (184, 566, 160, 30) } } },
        { 3, false, true, false, true, { { "sndSave", R (14, 566, 140, 30) }, { "sndDelete", R (614, 566, 140, 30) } } },
        { 4, false, false, false, false, {} },
        { 5, false, false, true, true, { { "midiLoad", R (14, 566, 190, 30) }, { "midiPickup", R (614, 566, 190, 30) } } },
    };

    PanelRig r;
    for (const auto& c : cas)
    {
        // Visit another page first: nothing of it may stay behind.
        montre (r.panel, kPleinW, kPleinH, (c.page + 5) % 6);
        montre (r.panel, kPleinW, kPleinH, c.page);
        EXPECT_EQ (r.panel.boitePresets.isVisible(), c.presets) << c.page;
        EXPECT_EQ (r.panel.boiteSons.isVisible(), c.sons) << c.page;
        EXPECT_EQ (r.panel.boiteMidi.isVisible(), c.midi) << c.page;
        EXPECT_EQ (r.panel.champNom.isVisible(), c.champ) << c.page;

        for (const auto& [id, zone] : c.boutons)
            EXPECT_EQ (r.panel.boutonParId (id), zone) << c.page << " " << id;
        for (const auto& b : r.panel.boutons)
            if (b.page != c.page && b.page != -1)
            {
                EXPECT_TRUE (b.zone.isEmpty()) << c.page << " " << b.id;
            }
    }

    // The PROJECT page's lists and field.
    montre (r.panel, kPleinW, kPleinH, 0);
    EXPECT_EQ (r.panel.boitePresets.getBounds(), R (14, 110, 395, 408));
    EXPECT_EQ (r.panel.champNom.getBounds(), R (832, 132, 395, 30));
    EXPECT_EQ (r.panel.boiteSons.getBounds(), R (832, 332, 395, 186));

    // At the smallest size the MIDI page's last button gets what is left.
    montre (r.panel, kPetitW, kPetitH, 5);
    EXPECT_EQ (r.panel.boutonParId ("midiPickup"), R (614, 325, 31, 30));
}

TEST (ProjectPanelFrame, PageChoiceIsClampedAndOpeningKeepsPageAndSelections)
{
    PanelRig r;
    for (auto* nom : { "A", "B", "C" })
        ASSERT_TRUE (r.p.savePreset (nom));
    r.p.resetToDefaults();   // nothing current

    auto& panel = r.panel;
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (panel.isTimerRunning());
    panel.ouvre();
    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (panel.isTimerRunning());
    EXPECT_EQ (panel.getTimerInterval(), 250);

    // A preset made elsewhere shows once a page at MIDI or beyond is chosen.
    ASSERT_TRUE (r.p.savePreset ("D"));
    panel.choisitPage (9);
    EXPECT_EQ (panel.page, 5);
    EXPECT_TRUE (panel.nomsPresets.contains ("D"));
    panel.choisitPage (-3);
    EXPECT_EQ (panel.page, 0);

    // Entering SAMPLES or SOUNDS takes the instrument's track.
    r.p.uiTrack.store (4);
    panel.choisitPage (3);
    EXPECT_EQ (panel.pisteCourante(), 4);

    panel.selectionPreset (1);
    panel.choisitBanqueMotifs (6);
    panel.ferme();
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (panel.isTimerRunning());

    r.p.resetToDefaults();
    panel.ouvre();
    EXPECT_EQ (panel.page, 3);
    EXPECT_EQ (panel.lignePresetSelectionnee(), 1);

    // Opening shows the current pattern's bank, the current track, and the
    // loaded preset's row with its name in the field.
    ASSERT_TRUE (r.p.loadPreset ("C", true));
    r.p.uiTrack.store (2);
    panel.ferme();
    panel.champNom.setText ("typed", juce::dontSendNotification);
    panel.ouvre();
    EXPECT_EQ (panel.presetSelectionne(), "C");
    EXPECT_EQ (panel.champNom.getText(), "C");
    EXPECT_EQ (panel.banqueAffichee, 0);
    EXPECT_EQ (panel.pisteCourante(), 2);
}

TEST (ProjectPanelFrame, ColoursStartTealFollowThePaletteAndSwap)
{
    {
        PanelRig r;
        ProjetZanto seul (r.p);   // before any editor palette
        EXPECT_EQ (seul.couleurFond, juce::Colour (0xff1a2628));
        EXPECT_EQ (seul.couleurTexte, juce::Colour (0xffcbe7e4));
        EXPECT_EQ (seul.couleurAccent, juce::Colour (0xff6f8a88));
    }

    PanelRig r;
    auto& panel = r.panel;
    panel.setSize (kPleinW, kPleinH);
    panel.ouvre();

    const auto pixelFond = [&panel]
    {
        return panel.createComponentSnapshot (panel.getLocalBounds()).getPixelAt (8, 300);   // margin, inside the outline
    };
    const auto suitLesCouleurs = [&panel] (const char* quoi)
    {
        for (auto* liste : { &panel.boitePresets, &panel.boiteSons, &panel.boiteMidi })
        {
            EXPECT_EQ (liste->findColour (juce::ListBox::backgroundColourId), panel.couleurFond) << quoi;
            EXPECT_EQ (liste->findColour (juce::ListBox::outlineColourId), panel.couleurTexte) << quoi;
            EXPECT_EQ (liste->getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId), panel.couleurTexte) << quoi;
        }
        auto& champ = panel.champNom;
        EXPECT_EQ (champ.findColour (juce::TextEditor::backgroundColourId), panel.couleurFond) << quoi;
        EXPECT_EQ (champ.findColour (juce::TextEditor::textColourId), panel.couleurTexte) << quoi;
        EXPECT_EQ (champ.findColour (juce::TextEditor::highlightColourId), panel.couleurTexte) << quoi;
        EXPECT_EQ (champ.findColour (juce::TextEditor::highlightedTextColourId), panel.couleurFond) << quoi;
        EXPECT_EQ (champ.findColour (juce::TextEditor::outlineColourId), panel.couleurTexte) << quoi;
        EXPECT_EQ (champ.findColour (juce::TextEditor::focusedOutlineColourId), panel.couleurTexte) << quoi;
        EXPECT_EQ (champ.findColour (juce::CaretComponent::caretColourId), panel.couleurTexte) << quoi;
        EXPECT_EQ (champ.getTextToShowWhenEmpty(), "UNTITLED") << quoi;
    };

    // The editor gave the DARK LCD palette: drawn inverted, ink as background.
    EXPECT_EQ (panel.couleurFond, juce::Colour (0xff000000));
    EXPECT_EQ (panel.couleurTexte, juce::Colour (0xffffffd8));
    EXPECT_EQ (panel.couleurAccent, juce::Colour (0xff6a6a55));
    EXPECT_EQ (pixelFond(), juce::Colour (0xff000000));
    suitLesCouleurs ("dark");

    r.clicBouton ("inverser");
    EXPECT_FALSE (panel.inverse);
    EXPECT_EQ (panel.couleurFond, juce::Colour (0xffffffd8));
    EXPECT_EQ (panel.couleurTexte, juce::Colour (0xff000000));
    EXPECT_EQ (panel.couleurAccent, juce::Colour (0xff6a6a55));
    EXPECT_EQ (pixelFond(), juce::Colour (0xffffffd8));
    suitLesCouleurs ("swapped");

    // A theme change keeps the swap.
    panel.appliqueCouleurs (false);
    EXPECT_EQ (panel.couleurFond, juce::Colour (0xfff3f3ef));
    EXPECT_EQ (panel.couleurTexte, juce::Colour (0xff1b1d1c));
    EXPECT_EQ (panel.couleurAccent, juce::Colour (0xff6c706c));
    suitLesCouleurs ("light, swapped");

    r.clicBouton ("inverser");
    EXPECT_EQ (panel.couleurFond, juce::Colour (0xff1b1d1c));
    EXPECT_EQ (pixelFond(), juce::Colour (0xff1b1d1c));
}

TEST (ProjectPanelFrame, ClicksGoToTabsFirstThenThePagesButtonsThenItsTargets)
{
    PanelRig r;
    auto& panel = r.panel;
    panel.setSize (kPetitW, kPetitH);
    panel.ouvre();

    // At the smallest size LIGHT / DARK lies over the SHORTCUTS tab: the tab wins.
    const auto dessous = panel.boutonParId ("inverser").getIntersection (panel.onglets[4]);
    ASSERT_FALSE (dessous.isEmpty());
    r.clic (dessous.getCentre());
    EXPECT_EQ (panel.page, 4);
    EXPECT_TRUE (panel.inverse);

    // A click on the zero-width MIDI tab finds nothing.
    ASSERT_EQ (panel.onglets[5].getWidth(), 0);
    r.clic (panel.onglets[5].getPosition().translated (0, 5));
    EXPECT_EQ (panel.page, 4);

    // A button of another page does nothing: on MIDI, where PROJECT has LOAD,
    // its pattern cells and its track cells.
    panel.setSize (kPleinW, kPleinH);
    panel.choisitPage (0);
    const auto load = panel.boutonParId ("load");
    const auto motif = panel.celluleMotif (5);
    const auto pisteCell = panel.cellulePiste (3);
    panel.choisitPage (5);
    const auto selection = r.p.parameters.getRawParameterValue ("pattern_select")->load();
    for (auto zone : { load, motif, pisteCell })
        r.clic (zone);
    EXPECT_EQ (panel.texteStatut, "");
    EXPECT_EQ (r.p.parameters.getRawParameterValue ("pattern_select")->load(), selection);
    EXPECT_EQ (r.p.uiTrack.load(), 0);

    // On PROJECT the same places act: the button, then the page's targets.
    panel.choisitPage (0);
    r.clic (load);
    EXPECT_EQ (panel.texteStatut, "NO PRESET CHOSEN");
    r.clic (pisteCell);
    EXPECT_EQ (panel.pisteCourante(), 3);
    EXPECT_EQ (r.p.uiTrack.load(), 3);

    // CLOSE is on every page.
    panel.choisitPage (2);
    r.clicBouton ("close");
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (panel.isTimerRunning());
}

TEST (ProjectPanelFrame, ReturnInTheNameFieldRenamesOnlyOnTheProjectPage)
{
    PanelRig r;
    ASSERT_TRUE (r.p.savePreset ("Other"));
    ASSERT_TRUE (r.p.savePreset ("Live"));
    r.tourne ("kit_lev", 0.3f);   // unsaved work on the loaded preset
    const float niveau = r.p.parameters.getParameter ("kit_lev")->getValue();

    auto& panel = r.panel;
    panel.setSize (kPleinW, kPleinH);
    panel.ouvre();
    r.clicLignePreset (panel.nomsPresets.indexOf ("Other"));
    ASSERT_EQ (panel.presetSelectionne(), "Other");

    // A sound or profile name typed on SOUNDS or MIDI, then Return.
    for (int page : { 3, 5 })
    {
        panel.choisitPage (page);
        ASSERT_TRUE (panel.champNom.isVisible());
        r.tape ("Kick");
        r.entree();
        EXPECT_TRUE (r.preset ("Other").existsAsFile()) << page;
        EXPECT_FALSE (r.preset ("Kick").existsAsFile()) << page;
        EXPECT_EQ (r.p.currentPresetName, "Live") << page;
        EXPECT_EQ (r.p.parameters.getParameter ("kit_lev")->getValue(), niveau) << page;
        EXPECT_EQ (panel.texteStatut, "") << page;
    }

    // On PROJECT, Return renames the selected preset.
    panel.choisitPage (0);
    r.tape ("Renamed");
    r.entree();
    EXPECT_EQ (panel.texteStatut, "RENAMED: Renamed");
    EXPECT_TRUE (r.preset ("Renamed").existsAsFile());
    EXPECT_FALSE (r.preset ("Other").existsAsFile());
}

TEST (ProjectPanelFrame, EscapeInTheNameFieldClosesThePanel)
{
    PanelRig r;
    r.panel.ouvre();
    r.panel.champNom.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_FALSE (r.panel.isVisible());
}
