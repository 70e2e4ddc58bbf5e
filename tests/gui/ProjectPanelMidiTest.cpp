// The project panel's MIDI page as a user drives it: the profile list, its
// buttons, the name field, double-clicks on rows, and the text block that
// names the profile in use and the MIDI inputs seen.
#include "gui/ProjectPanelRig.h"

#include "processor/MidiProfiles.h"

using namespace zanto;
using namespace zanto::test;

namespace
{
const juce::String kLpd8 = "LPD8 (knobs CC 1-8)";

/** The MIDI page at the start size. */
struct PageRig : PanelRig
{
    PageRig()
    {
        ouvrePage (5);
    }

    /** A click (or double-click) on a row of the profile list, as the list delivers it. */
    void clicLigne (int ligne, int clics = 1) { clicLigneListe (panel.boiteMidi, ligne, clics); }

    int ligne (const juce::String& nom) const { return panel.nomsProfils.indexOf (nom); }
    juce::File fichier (const juce::String& nom) const { return midiProfilesFolder().getChildFile (nom + ".xml"); }
    juce::File corbeille (const juce::String& nom) const { return midiProfilesFolder().getChildFile (".corbeille").getChildFile (nom + ".xml"); }
};

/** The process-wide device list, emptied again whatever the test does. */
struct Appareils
{
    explicit Appareils (const juce::StringArray& noms) { setMidiInputDevices (noms); }
    ~Appareils() { setMidiInputDevices ({}); }
};
} // namespace

TEST (ProjectPanelMidi, EveryButtonAnswersWithItsStatusText)
{
    // Each case starts from a page with one saved profile "Mine" and a
    // selection and a name field as given, presses one button, and checks
    // the status line, the result and the files.
    struct Cas
    {
        const char* quoi;
        const char* selection;   // row to select, "" none
        const char* nom;         // text typed into the name field
        const char* bouton;
        const char* statut;
        const char* courant;     // currentMidiProfile after
        std::vector<const char*> fichiers, corbeille;
    };
    const Cas cas[] = {
        { "load, nothing chosen", "", "", "midiLoad", "CHOOSE A PROFILE", "", { "Mine" }, {} },
        { "delete, nothing chosen", "", "", "midiDelete", "CHOOSE A PROFILE", "", { "Mine" }, {} },
        { "save, no name", "", "  ", "midiSave", "TYPE A NAME FIRST", "", { "Mine" }, {} },
        { "save, a supplied name", "", "LPD8 (knobs CC 1-8)", "midiSave", "SAVE FAILED (NAME OF A SUPPLIED PROFILE?)", "", { "Mine" }, {} },
        { "save, a new name", "", " Pads ", "midiSave", "PROFILE SAVED: Pads", "Pads", { "Mine", "Pads" }, {} },
        { "save, a name with a separator", "", "A/B", "midiSave", "PROFILE SAVED: AB", "AB", { "Mine", "AB" }, {} },
        { "load a supplied profile", "LPD8 (knobs CC 1-8)", "", "midiLoad", "MIDI PROFILE: LPD8 (knobs CC 1-8)", "LPD8 (knobs CC 1-8)", { "Mine" }, {} },
        { "load a saved profile", "Mine", "", "midiLoad", "MIDI PROFILE: Mine", "Mine", { "Mine" }, {} },
        { "delete a saved profile", "Mine", "", "midiDelete", "IN THE TRASH: Mine", "", {}, { "Mine" } },
        { "delete a supplied profile", "LPD8 (knobs CC 1-8)", "", "midiDelete", "SUPPLIED PROFILES CANNOT BE DELETED", "", { "Mine" }, {} },
    };

    for (const auto& c : cas)
    {
        PageRig r;
        r.p.midiLearn.learnedCc[2].store (30);
        ASSERT_TRUE (r.p.saveMidiProfile ("Mine", {}));
        r.p.midiLearn.currentMidiProfile.clear();
        r.p.midiLearn.learnedCc[2].store (44);
        r.panel.choisitPage (5);
        ASSERT_EQ (r.panel.nomsProfils.size(), 3) << c.quoi;

        if (*c.selection != 0)
            r.clicLigne (r.ligne (c.selection));
        r.tape (c.nom);
        r.clicBouton (c.bouton);

        EXPECT_EQ (r.panel.texteStatut, c.statut) << c.quoi;
        EXPECT_EQ (r.p.midiLearn.currentMidiProfile, c.courant) << c.quoi;
        juce::StringArray sauves;
        for (const auto& f : midiProfilesFolder().findChildFiles (juce::File::findFiles, false, "*.xml"))
            sauves.add (f.getFileNameWithoutExtension());
        sauves.sort (false);
        juce::StringArray attendus (c.fichiers.data(), (int) c.fichiers.size());
        attendus.sort (false);
        EXPECT_EQ (sauves.joinIntoString ("|"), attendus.joinIntoString ("|")) << c.quoi;
        for (auto* nom : c.corbeille)
            EXPECT_TRUE (r.corbeille (nom).existsAsFile()) << c.quoi;

        // The list follows the folder; a saved profile becomes the selected row.
        EXPECT_EQ (r.panel.nomsProfils.size(), 2 + sauves.size()) << c.quoi;
        if (juce::String (c.statut).startsWith ("PROFILE SAVED: "))
        {
            EXPECT_EQ (r.panel.ligneProfilSelectionnee(), r.ligne (c.courant)) << c.quoi;
        }

        // What was loaded is what the learn table holds now.
        if (juce::String (c.courant) == kLpd8)
            EXPECT_EQ (r.p.midiLearn.learnedCc[2].load(), 3) << c.quoi;
        else if (juce::String (c.courant) == "Mine")
            EXPECT_EQ (r.p.midiLearn.learnedCc[2].load(), 30) << c.quoi;
        else
            EXPECT_EQ (r.p.midiLearn.learnedCc[2].load(), 44) << c.quoi;
    }
}

TEST (ProjectPanelMidi, AClickSelectsADoubleClickLoadsAndTheRowInUseIsMarked)
{
    PageRig r;
    ASSERT_EQ (r.panel.nomsProfils.joinIntoString ("|"), kLpd8 + "|MPK218 (knobs CC 70-77)");

    r.clicLigne (1);
    EXPECT_EQ (r.panel.ligneProfilSelectionnee(), 1);
    EXPECT_EQ (r.p.midiLearn.currentMidiProfile, "");
    EXPECT_EQ (r.panel.texteStatut, "");
    EXPECT_EQ (r.panel.lignesTexteMidi()[0], "CURRENT: (your own links)");

    r.clicLigne (0, 2);
    EXPECT_EQ (r.panel.ligneProfilSelectionnee(), 0);
    EXPECT_EQ (r.p.midiLearn.currentMidiProfile, kLpd8);
    EXPECT_EQ (r.panel.texteStatut, "MIDI PROFILE: " + kLpd8);
    EXPECT_EQ (r.panel.lignesTexteMidi()[0], "CURRENT: " + kLpd8);
    EXPECT_EQ (r.p.midiLearn.learnedCc[0].load(), 1);

    // The row in use starts with ">  ": its ink is drawn further right than
    // that of a row with three blanks.
    const auto encre = [&r] (int ligne) {
        juce::Image image (juce::Image::ARGB, 300, 22, true);
        juce::Graphics g (image);
        r.panel.modeleMidi.paintListBoxItem (ligne, g, 300, 22, false);
        for (int x = 0; x < 300; ++x)
            for (int y = 0; y < 22; ++y)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return x;
        return -1;
    };
    const int marque = encre (0), autre = encre (1);
    EXPECT_GE (marque, 0);
    EXPECT_LT (marque, autre);   // the ">" is ink where the other row is blank
    EXPECT_EQ (encre (7), -1);   // past the list: nothing
}

TEST (ProjectPanelMidi, ThePickupSwitchAndTheTextBlock)
{
    PageRig r;
    ASSERT_TRUE (r.p.midiLearn.pickupEnabled.load());
    EXPECT_EQ (r.panel.boutons[33].libelle, "PICKUP: ON");

    r.clicBouton ("midiPickup");
    EXPECT_FALSE (r.p.midiLearn.pickupEnabled.load());
    EXPECT_EQ (r.panel.boutons[33].libelle, "PICKUP: OFF");
    EXPECT_EQ (r.panel.texteStatut, "PICKUP OFF");

    r.clicBouton ("midiPickup");
    EXPECT_TRUE (r.p.midiLearn.pickupEnabled.load());
    EXPECT_EQ (r.panel.boutons[33].libelle, "PICKUP: ON");
    EXPECT_EQ (r.panel.texteStatut, "PICKUP ON");

    // A change made elsewhere shows at the next paint.
    r.p.midiLearn.pickupEnabled.store (false);
    (void) r.panel.createComponentSnapshot (r.panel.getLocalBounds());
    EXPECT_EQ (r.panel.boutons[33].libelle, "PICKUP: OFF");

    // In a plug-in nothing is seen, and the page says so plainly.
    EXPECT_EQ (r.panel.lignesTexteMidi()[1], "DEVICES: none seen (a plug-in does not see them)");
    {
        Appareils appareils ({ "LPD8", "Keystation 49" });
        EXPECT_EQ (r.panel.lignesTexteMidi()[1], "DEVICES: LPD8, Keystation 49");

        // A profile saved now is tagged with the first device seen.
        r.tape ("Tagged");
        r.clicBouton ("midiSave");
        const auto profils = listMidiProfiles();
        const auto it = std::find_if (profils.begin(), profils.end(), [] (const MidiProfileInfo& i) { return i.name == "Tagged"; });
        ASSERT_NE (it, profils.end());
        EXPECT_EQ (it->deviceName, "LPD8");
    }
    EXPECT_EQ (r.panel.lignesTexteMidi().size(), 9);
    EXPECT_EQ (r.panel.lignesTexteMidi()[8], "current value (no jumps). Screen: A 87>64.");

    // The title counts the rows; the field is laid out in the right column.
    EXPECT_EQ (r.panel.boiteMidi.getBounds(), juce::Rectangle<int> (14, 84, 793, 470));
    EXPECT_EQ (r.panel.champNom.getBounds(), juce::Rectangle<int> (823, 106, 404, 30));
    EXPECT_EQ (r.panel.zoneTexteMidi, juce::Rectangle<int> (823, 146, 404, 408));
}
