// The context menu of a panel control, walked as data: which sections a
// control gets, what each item says, which are ticked and enabled, and the
// ids the executor then receives.
#include "gui/EditorFixture.h"
#include "gui/MenuWalk.h"
#include "gui/PatternPeek.h"

#include "engine/ParamSlots.h"
#include "engine/machines/MachineRegistry.h"
#include "processor/ZantoAudioProcessor.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::test;
using zanto::ui::plaque::trouveControle;

namespace
{
// The glyphs are spelled as UTF-8 bytes and go through fromUTF8, so the comparison depends neither
// on the encoding of this source nor on juce::String's plain char* constructor, which expects
// ASCII.
const juce::String kCommande = juce::String::fromUTF8 ("\xe2\x8c\x98");
const juce::String kMaj = juce::String::fromUTF8 ("\xe2\x87\xa7");
const juce::String kEfface = juce::String::fromUTF8 ("\xe2\x8c\xab");

/** The first usable machine of a family. */
int machineDeFamille (int famille)
{
    // The lowest matching index wins. An entry without a create function or with a non-zero
    // legacyNumber is passed over, and -1 means the family has nothing usable, so a caller has to
    // check before using the result as an index.
    for (int i = 0; i < machineCount(); ++i)
        if (machineInfo (i).family == famille && machineInfo (i).create != nullptr && machineInfo (i).legacyNumber == 0)
            return i;
    return -1;
}

// Gives a track a machine the way a host would, through its parameter. Both piste and machine
// count from zero.
void metMachine (ZantoAudioProcessor& p, int piste, int machine)
{
    auto* param = p.parameters.getParameter (trackMachineId (piste));
    // setValueNotifyingHost takes a value from 0 to 1, hence the conversion of the machine index
    // first.
    param->setValueNotifyingHost (param->convertTo0to1 ((float) machine));
    // Called by hand, so the choice has been taken before the caller builds a menu and the test
    // need not wait for a real timer tick.
    p.timerCallback();   // the processor's timer takes the choice
}

/** Step 0 of track 0 set up by the edit, then the menu of step key 1. */
juce::PopupMenu menuDuPas (EditorRig& rig, const std::function<void (Pas&)>& regle)
{
    // Key names count from one and steps from zero, so "step1" shows what regle wrote into
    // steps[0]. The pattern has to be stored before the menu is built, because the menu is a
    // snapshot of the values at that moment.
    prepare (rig.processor(), [&] (Motif& m) { regle (m.tracks[0].steps[0]); });
    return rig.editor->construitMenuContexte (trouveControle ("step1"));
}
} // namespace

class ContextMenu : public EditorFixture
{
};

TEST_F (ContextMenu, TrackKeyMakesItsTrackCurrentFirstAndOffersItsMachines)
{
    // Starting from track 0 makes the 2 below meaningful: only building the menu can have changed
    // it.
    p.uiTrack.store (0);
    const auto menu = rig.editor->construitMenuContexte (trouveControle ("track3"));
    EXPECT_EQ (p.uiTrack.load(), 2);

    // The stored choice goes through usableMachineIndex before it is compared, and the menu id is
    // 200 plus that index. The same index gives the expected title and the expected item text.
    const int machine = usableMachineIndex (p.machineChoice[2].load());
    juce::String titre;
    const auto* machines = sous (menu, "Machine: ", &titre);
    ASSERT_NE (machines, nullptr);
    EXPECT_EQ (titre, "Machine: " + machineInfo (machine).displayName);
    const auto present = item (*machines, 200 + machine);
    EXPECT_TRUE (present.coche);
    EXPECT_EQ (present.texte, machineInfo (machine).displayName);

    // The track key's sections, in order, and its mute with the track's number as hint.
    const auto tout = textes (menu);
    // Each heading must lie further down than the one before it. A heading that is not found
    // leaves trouve at -1, which is never greater than precedent, so absence fails just like a
    // wrong order.
    int precedent = -1;
    for (const auto* debut : { "Machine: ", "Machine for this pattern only", "TRACK", "Mute track 3", "Pattern  (", "Sound",
                               "Output  main", "MIDI / Key" })
    {
        int trouve = -1;
        for (int i = 0; i < tout.size(); ++i)
            if (tout[i].startsWith (debut)) { trouve = i; break; }
        EXPECT_GT (trouve, precedent) << debut;
        precedent = trouve;
    }
    // The whole menu is passed here, not a sub-menu. item also looks inside sub-menus, as the
    // later search for id 100 in apres shows.
    EXPECT_EQ (item (menu, 330).raccourci, "3");
    EXPECT_EQ (textes (menu).indexOf ("Input  prev"), -1);   // not an effect machine: no input

    const auto* apprendre = sous (menu, "MIDI / Key");
    ASSERT_NE (apprendre, nullptr);
    EXPECT_EQ (item (*apprendre, 100).texte, "MIDI Learn: MUTE track 3 (free)");
    // With no controller learned there is nothing for 101 to act on, so it is present but
    // disabled. It becomes enabled once the slot below holds a controller number.
    EXPECT_FALSE (item (*apprendre, 101).actif);
    // Writing the slot directly skips arming and learning. The menu is built again afterwards
    // because the first one keeps the texts and states it was built with.
    p.midiLearn.learnedCc[12].store (21);   // track 3's mute slot
    const auto apres = rig.editor->construitMenuContexte (trouveControle ("track3"));
    EXPECT_EQ (item (apres, 100).texte, "MIDI Learn: MUTE track 3 (CC 21)");
    EXPECT_TRUE (item (apres, 101).actif);
    EXPECT_EQ (item (apres, 900).texte, "MIDI Learn");   // the learn sections sit in the same sub-menu
    // The editor keeps the control the menu was last built for.
    EXPECT_EQ (rig.editor->controleMenu, trouveControle ("track3"));
}

TEST_F (ContextMenu, PagesOfTheStepKeyMenu)
{
    {
        const auto menu = rig.editor->construitMenuContexte (trouveControle ("step2"));
        juce::String titre;
        const auto* pages = sous (menu, "Page ", &titre);
        ASSERT_NE (pages, nullptr);
        // The title gives the viewed page and the page count, both from one. With a single page
        // the list offers pages 2 to 4 to add and nothing to remove.
        EXPECT_EQ (titre, "Page 1/1");
        EXPECT_EQ (textes (*pages), juce::StringArray ({ "Page 1", "Add page 2", "Add page 3", "Add page 4" }));
        EXPECT_TRUE (item (*pages, 300).coche);
        // An id that the menu does not contain comes back as an item with id 0, which is how these
        // tests check for absence.
        EXPECT_EQ (item (*pages, 310).id, 0);
    }
    p.extendPatternBars (3);
    // The pattern was lengthened in the processor, so the editor has to reread it before it can
    // count four pages.
    rig.editor->rafraichitMotif();
    // pageVue counts from zero: 2 gives the title "Page 3/4" and ticks id 300 + 2 = 302. With all
    // four pages present, the add items make way for the remove item.
    rig.editor->pageVue = 2;
    const auto menu = rig.editor->construitMenuContexte (trouveControle ("step2"));
    juce::String titre;
    const auto* pages = sous (menu, "Page ", &titre);
    ASSERT_NE (pages, nullptr);
    EXPECT_EQ (titre, "Page 3/4");
    EXPECT_EQ (textes (*pages), juce::StringArray ({ "Page 1", "Page 2", "Page 3", "Page 4", "Remove last page" }));
    EXPECT_TRUE (item (*pages, 302).coche);

    // A page LED targets a page: the items sit in the menu under VIEW.
    const auto led = rig.editor->construitMenuContexte (trouveControle ("ledScale2"));
    EXPECT_TRUE (textes (led).contains ("VIEW"));
    EXPECT_EQ (item (led, 303).texte, "Page 4");
    // Clipboard ids come in blocks of four per kind of target, with copy first, paste second and
    // clear last. A step's copy is 1, a page's 4 * 1 + 1 = 5, a track's 9 and a pattern's 13.
    EXPECT_EQ (item (led, 4 * 1 + 1).texte, "Copy");
}

TEST_F (ContextMenu, StepDetailsShowTheStepsValues)
{
    {
        const auto menu = menuDuPas (rig, [] (Pas& s) { s.micro = 5; s.ratchet = 6; s.condition = 20; s.probability = 66; s.accent = true; });
        juce::String titre;
        const auto* micro = sous (menu, "Micro  ", &titre);
        ASSERT_NE (micro, nullptr);
        EXPECT_EQ (titre, "Micro  5/24");
        // Micro-timing ids are 1352 plus the value, so +5 is 1357, 0 is 1352 and -12 is 1340. The
        // range -12 to +12 gives the 25 lines counted below.
        const auto cinq = item (*micro, 1357);
        EXPECT_EQ (cinq.texte, "+5/24");
        EXPECT_TRUE (cinq.coche);
        EXPECT_EQ (item (*micro, 1340).texte, "-12/24");
        EXPECT_EQ (item (*micro, 1352).texte, "0/24");
        EXPECT_EQ (lignes (*micro).size(), 25u);

        const auto* ratchet = sous (menu, "Ratchet  ", &titre);
        ASSERT_NE (ratchet, nullptr);
        EXPECT_EQ (titre, "Ratchet  x6");
        // Ratchet ids number the choices, not the repeats: 1100 is "Off", while x6 has 1104 rather
        // than 1106.
        EXPECT_TRUE (item (*ratchet, 1104).coche);
        EXPECT_EQ (item (*ratchet, 1104).texte, "x6");

        const auto* condition = sous (menu, "Condition  ", &titre);
        ASSERT_NE (condition, nullptr);
        // The list holds sixteen conditions, so the stored 20 matches none of them. The title
        // falls back to ALWAYS, yet no line is ticked, not even ALWAYS itself.
        EXPECT_EQ (titre, "Condition  ALWAYS");
        for (const auto& l : lignes (*condition))
            EXPECT_FALSE (l.coche) << l.texte;
        // Separators appear as "---" in this walk, so the comparison fixes the grouping of the
        // conditions as well as their order.
        EXPECT_EQ (textes (*condition), juce::StringArray ({ "ALWAYS", "---", "1:2", "2:2", "1:3", "2:3", "3:3", "1:4", "2:4",
                                                             "3:4", "4:4", "---", "FILL", "NOT FILL", "---", "PRE", "NOT PRE",
                                                             "---", "1ST", "NOT 1ST" }));

        // Only the title is wanted here, so the returned sub-menu is dropped.
        sous (menu, "Probability  ", &titre);
        EXPECT_EQ (titre, "Probability  66 %");
        EXPECT_TRUE (item (menu, 803).coche);
        EXPECT_TRUE (item (menu, 102).coche);
        EXPECT_FALSE (item (menu, 1330).coche);
        EXPECT_EQ (item (menu, 103).texte, "Random locks SYNTH");
        EXPECT_EQ (item (menu, 4).texte, "Clear locks");   // a step's clear clears its locks
    }
    {
        // A ratchet of 1 is a single hit and reads as off. Condition 3 is the fourth entry when
        // separators are not counted, "1:3", and its id is 1200 + 3.
        const auto menu = menuDuPas (rig, [] (Pas& s) { s.ratchet = 1; s.condition = 3; });
        juce::String titre;
        const auto* ratchet = sous (menu, "Ratchet  ", &titre);
        EXPECT_EQ (titre, "Ratchet  off");
        EXPECT_EQ (item (*ratchet, 1100).texte, "Off");
        EXPECT_TRUE (item (*ratchet, 1100).coche);
        sous (menu, "Condition  ", &titre);
        EXPECT_EQ (titre, "Condition  1:3");
        EXPECT_TRUE (item (menu, 1203).coche);
    }
    // The same ids 103 and 104 change their wording with this mode: 103 read "Random locks SYNTH"
    // before and now reads "Clear locks SYNTH". The menu is built after the switch so that it
    // picks the mode up.
    rig.editor->modeEffacement = true;
    const auto menu = rig.editor->construitMenuContexte (trouveControle ("step1"));
    EXPECT_EQ (item (menu, 103).texte, "Clear locks SYNTH");
    EXPECT_EQ (item (menu, 104).texte, "Clear locks PARAMS");
}

TEST_F (ContextMenu, ClipboardItemsCarryTheirKeysAndFollowTheClipboard)
{
    // NOTE: copy, paste (empty clipboard), duplicate, clear locks, with their key glyphs.
    {
        const auto menu = e.construitMenuContexte (trouveControle ("step1"));
        EXPECT_TRUE (textes (menu).contains ("NOTE"));
        EXPECT_EQ (item (menu, 1).raccourci, kCommande + "C");
        EXPECT_EQ (item (menu, 2).raccourci, kCommande + "V");
        EXPECT_EQ (item (menu, 4).raccourci, kCommande + "X");
        EXPECT_TRUE (item (menu, 1).actif);
        // With nothing copied, paste stays in the menu but is disabled, so the layout does not
        // shift when the clipboard fills.
        EXPECT_FALSE (item (menu, 2).actif);
        EXPECT_EQ (item (menu, 320).id, 0);   // a step has no separate clear locks
    }

    // The clipboard holds a NOTE: paste is offered on a step, not on a track.
    e.resultatMenuContexte (1, 0, trouveControle ("step1"));
    // Everything after this depends on a filled clipboard, hence an assertion that stops the test.
    ASSERT_TRUE (e.presse.plein);
    EXPECT_TRUE (item (e.construitMenuContexte (trouveControle ("step3")), 2).actif);
    const auto piste = e.construitMenuContexte (trouveControle ("track1"));
    EXPECT_TRUE (textes (piste).contains ("TRACK"));
    EXPECT_TRUE (item (piste, 9).actif);    // copy TRACK
    // The clipboard remembers what kind of thing it holds. A NOTE enables id 2 on a step but
    // leaves the track's paste, id 10, disabled, while copying the track is still possible.
    EXPECT_FALSE (item (piste, 10).actif);  // paste TRACK
    EXPECT_EQ (item (piste, 12).texte, "Clear");
    EXPECT_EQ (item (piste, 320).raccourci, kMaj + kEfface);

    // A held bank makes a step key a pattern: clear pattern locks follows, disabled without locks.
    e.banqueTenue = 1;
    // With a bank held, "step3" no longer means a step of the current track, so its clipboard ids
    // move to the pattern block that begins at 13.
    const auto motif = e.construitMenuContexte (trouveControle ("step3"));
    EXPECT_TRUE (textes (motif).contains ("PATTERN"));
    EXPECT_EQ (item (motif, 13).texte, "Copy");
    EXPECT_EQ (item (motif, 700).texte, "Clear pattern locks");
    EXPECT_FALSE (item (motif, 700).actif);
    // sous answers null when no sub-menu has a title with this prefix.
    EXPECT_EQ (sous (motif, "Page "), nullptr);   // no page section while a bank is held
}

TEST_F (ContextMenu, PatternSubMenuOfATrack)
{
    // Track 2 gets values that differ from the defaults, so its titles cannot be right by
    // accident. The length of 5 splits the three triggers: steps 0 and 3 lie inside it, step 9
    // outside.
    prepare (rig.processor(), [] (Motif& m) {
        m.tracks[1].length = 5;
        m.tracks[1].steps[0].trig = true;
        m.tracks[1].steps[3].trig = true;
        m.tracks[1].steps[9].trig = true;   // beyond the length: not counted
        m.tracks[1].speed = 2;
        m.tracks[1].direction = 2;
    });
    const auto menu = rig.editor->construitMenuContexte (trouveControle ("track2"));
    juce::String titre;
    const auto* motif = sous (menu, "Pattern  (", &titre);
    ASSERT_NE (motif, nullptr);
    EXPECT_EQ (titre, "Pattern  (1X, PING)");
    // Two triggers inside five steps give 2/5; counting step 9 too would give 3/5.
    EXPECT_EQ (textes (*motif)[0], "EUCLID  2/5");
    const auto* euclide = sous (*motif, "Euclid");
    ASSERT_NE (euclide, nullptr);
    // One line per possible number of hits, from 1 up to the track length of 5, and the id is 1000
    // plus the hits.
    EXPECT_EQ (textes (*euclide), juce::StringArray ({ "1 hits", "2 hits", "3 hits", "4 hits", "5 hits" }));
    EXPECT_EQ (item (*euclide, 1005).id, 1005);

    const auto* vitesse = sous (*motif, "Speed  ", &titre);
    EXPECT_EQ (titre, "Speed  1X");
    EXPECT_EQ (textes (*vitesse), juce::StringArray ({ "1/8X", "1/4X", "1/2X", "3/4X", "1X", "3/2X", "2X" }));
    // Speed ids follow the stored value, not the place in the list: value 2 is 1310 + 2 = 1312,
    // although "1X" stands fifth. Sorting the list differently must therefore leave the ids alone.
    EXPECT_TRUE (item (*vitesse, 1312).coche);
    const auto* toutes = sous (*motif, "Speed - all tracks");
    EXPECT_EQ (item (*toutes, 1406).texte, "1/8X");
    sous (*motif, "Direction  ", &titre);
    EXPECT_EQ (titre, "Direction  PING");
    // Direction works the same way, with 1320 + 2 for PING.
    EXPECT_TRUE (item (*motif, 1322).coche);
    EXPECT_EQ (item (*motif, 1303).texte, "+12  (octave up)");

    // A long track offers 16 hits at most.
    prepare (rig.processor(), [] (Motif& m) { m.tracks[1].length = 40; });
    const auto long40 = rig.editor->construitMenuContexte (trouveControle ("track2"));
    std::vector<int> tous;
    ids (long40, tous);
    // The two searches pin the limit from both sides: 1016 must be there and 1017 must not, even
    // though the track has 40 steps.
    EXPECT_NE (std::find (tous.begin(), tous.end(), 1016), tous.end());
    EXPECT_EQ (std::find (tous.begin(), tous.end(), 1017), tous.end());
}

TEST_F (ContextMenu, EffectInputAndOutputRouting)
{
    const int fx = machineDeFamille (kFamilyFx);
    // A -1 from the search must not reach metMachine, where it would be converted as if it were a
    // machine index.
    ASSERT_GE (fx, 0);
    // Track 1 has no track before it and track 3 has one, so the two cover both wordings of
    // "Previous track".
    metMachine (p, 0, fx);
    metMachine (p, 2, fx);

    {
        const auto menu = rig.editor->construitMenuContexte (trouveControle ("track1"));
        juce::String titre;
        const auto* entree = sous (menu, "Input  ", &titre);
        ASSERT_NE (entree, nullptr);
        EXPECT_EQ (titre, "Input  prev");
        EXPECT_EQ (textes (*entree)[0], "Previous track (none)");
        EXPECT_TRUE (item (*entree, 520).coche);
    }
    // The track counts from zero but the source from one: this feeds track 3 from track 5. Its
    // menu id is 520 + 5 = 525, while 520 itself stands for the previous track.
    p.setTrackSource (2, 5);
    {
        const auto menu = rig.editor->construitMenuContexte (trouveControle ("track3"));
        juce::String titre;
        const auto* entree = sous (menu, "Input  ", &titre);
        ASSERT_NE (entree, nullptr);
        EXPECT_EQ (titre, "Input  T5");
        // The list leaves out track 3 itself, so a track is not offered as its own input.
        EXPECT_EQ (textes (*entree), juce::StringArray ({ "Previous track (Track 2)", "Track 1", "Track 2", "Track 4",
                                                          "Track 5", "Track 6" }));
        EXPECT_TRUE (item (*entree, 525).coche);
        EXPECT_FALSE (item (*entree, 520).coche);

        // Sub-menus in the order Pattern, Sound, Input, Output.
        const auto tout = textes (menu);
        const int motif = tout.indexOf ("Pattern  (1X, FWD)"), son = tout.indexOf ("Sound"), sortie = tout.indexOf ("Output  main");
        const int entreeIndex = tout.indexOf ("Input  T5");
        EXPECT_LT (motif, son);
        EXPECT_LT (son, entreeIndex);
        EXPECT_LT (entreeIndex, sortie);
    }

    // Separate output with the host's bus off: said so.
    p.setTrackOutput (3, 1);
    // The flag is set directly to stand for a host that has not enabled the bus. The chosen
    // routing is kept and stays ticked; only the item text tells the user that it leads nowhere.
    p.trackBusActive[3].store (false);
    {
        const auto menu = rig.editor->construitMenuContexte (trouveControle ("track4"));
        juce::String titre;
        const auto* sortie = sous (menu, "Output  ", &titre);
        ASSERT_NE (sortie, nullptr);
        EXPECT_EQ (titre, "Output  separate");
        EXPECT_EQ (item (*sortie, 501).texte, "Separate out (Track 4)  - not connected");
        EXPECT_TRUE (item (*sortie, 501).coche);
        EXPECT_FALSE (item (*sortie, 500).coche);
    }
    p.trackBusActive[3].store (true);
    const auto menu = rig.editor->construitMenuContexte (trouveControle ("track4"));
    EXPECT_EQ (item (menu, 501).texte, "Separate out (Track 4)");
}

TEST_F (ContextMenu, SoundsFromFilesPresetsAndFactoryLoadWhatTheySay)
{
    // Without sound files or presets only the factory has sounds.
    {
        const auto menu = e.construitMenuContexte (trouveControle ("track1"));
        const auto* son = sous (menu, "Sound");
        ASSERT_NE (son, nullptr);
        EXPECT_EQ (textes (*son), juce::StringArray ({ "Save sound...", "Load sound", "From presets", "Factory", "Sound browser..." }));
        // The lines are taken by position here: 1 is "Load sound", 2 "From presets" and 3
        // "Factory". Empty sources are shown disabled instead of being left out.
        EXPECT_FALSE (lignes (*son)[1].actif);
        EXPECT_FALSE (lignes (*son)[2].actif);
        EXPECT_TRUE (lignes (*son)[3].actif);
        EXPECT_FALSE (e.sonsUsine.empty());
        const auto* usine = sous (*son, "Factory");
        EXPECT_EQ (textes (*usine)[0], "SW");
        // Factory ids are 30000 plus the index into sonsUsine, the same list the executor's side
        // can index. The line before it in the sub-menu, "SW", is a heading.
        EXPECT_EQ (item (*usine, 30000).texte, e.sonsUsine[0].label);
    }

    // A sound file, and two presets with steps on tracks 1 and 2.
    ASSERT_TRUE (p.saveSound (1, "Deep bass"));
    // The triggers go in before the presets are saved, so both files contain them.
    prepare (p, [] (Motif& m) { m.tracks[0].steps[0].trig = true; m.tracks[1].steps[0].trig = true; });
    ASSERT_TRUE (p.savePreset ("Alpha"));
    ASSERT_TRUE (p.savePreset ("Beta"));

    const auto menu = e.construitMenuContexte (trouveControle ("track1"));
    const auto* son = sous (menu, "Sound");
    ASSERT_NE (son, nullptr);
    const auto* charge = sous (*son, "Load sound");
    ASSERT_NE (charge, nullptr);
    EXPECT_TRUE (lignes (*son)[1].actif);
    EXPECT_EQ (item (*charge, 2000).texte, "Deep bass");

    const auto* presets = sous (*son, "From presets");
    ASSERT_NE (presets, nullptr);
    EXPECT_EQ (textes (*presets), juce::StringArray ({ "Alpha", "Beta" }));
    const auto* alpha = sous (*presets, "Alpha");
    ASSERT_NE (alpha, nullptr);
    // The next line takes element 0, so the size is asserted first.
    ASSERT_GE (e.sonsDePresets.size(), 2u);
    const auto& premier = e.sonsDePresets[0];
    // Preset sounds use 20000 plus the index into sonsDePresets. The label shows the track from
    // one, then the display name of the machine found by its stored identifier.
    EXPECT_EQ (item (*alpha, 20000).texte,
               "T" + juce::String (premier.track + 1) + "   " + machineInfo (findMachine (premier.machine)).displayName);

    // The ids go to the executor: a sound file, a preset's track sound.
    e.resultatMenuContexte (2000, -1, trouveControle ("track1"));
    // The status shows the name in capitals and cut to fit: "SND " and seven characters of "Deep
    // bass" make "SND DEEP BA".
    EXPECT_EQ (e.texteStatut, "SND DEEP BA");
    e.resultatMenuContexte (20000, -1, trouveControle ("track1"));
    // A sound taken from a preset is announced by the preset's name, not by the machine in its
    // label.
    EXPECT_EQ (e.texteStatut, "SND ALPHA");
}
