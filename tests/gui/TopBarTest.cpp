// The top bar driven as a user drives it: bar buttons pressed (left and
// right), presets on disk stepped through, patterns stepped, the random
// commands on real patterns, and the bar following the processor.
#include "editor/InterfaceTypeface.h"
#include "gui/EditorFixture.h"
#include "processor/PresetLibrary.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace zanto;
using namespace zanto::test;
using zanto::ui::plaque::BoutonBarre;
using zanto::ui::plaque::PlaqueEditor;

namespace
{
// The event sits at the component's centre, with the press at the same point and time, so the
// release counts as inside the button: one click, not dragged.
juce::MouseEvent evenement (juce::Component& c, juce::ModifierKeys mods)
{
    const auto pos = c.getLocalBounds().getCentre().toFloat();
    const auto t = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, t, pos, t, 1, false };
}

/** A press and release of one mouse button on a bar button; with a drag
    in between for the right button (the real mouse is elsewhere, so a left
    drag would leave the button). */
void clique (BoutonBarre& b, juce::ModifierKeys bouton)
{
    b.mouseDown (evenement (b, bouton));
    if (bouton.isRightButtonDown())
        b.mouseDrag (evenement (b, bouton));
    // The release still carries the button in its modifiers, as JUCE sends it, so a handler can
    // tell a right release from a left one.
    b.mouseUp (evenement (b, bouton));
}

const juce::ModifierKeys kGauche (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kDroit (juce::ModifierKeys::rightButtonModifier);

// The star is not ASCII, so it has to be read as UTF-8 to become one character.
juce::String etoile() { return juce::String::fromUTF8 ("\xe2\x98\x85"); }

// The raw value is in the parameter's own units, not 0 to 1, so a pattern number reads as 127. An
// unknown id gives a null pointer, which this would follow.
float brut (ZantoAudioProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }
} // namespace

// Gives these tests their suite name; e, p and rig come from the base. Google Test builds a new
// object for each test, so no member set in one test carries into another.
class TopBar : public EditorFixture
{
};

TEST_F (TopBar, ButtonsHaveTheirTextsVisibilityAndLooks)
{
    e.setSize (1412, 738);
    struct Ligne { const char* commande; const char* texte; bool montre; };
    // The rows follow the order of boutonsBarre and are matched by index, so a button added to the
    // bar needs its row at the same place.
    const Ligne lignes[] = {
        { "barPresetPrev", "<", true }, { "barPresetNext", ">", true }, { "barSave", "SAVE", true },
        { "barSaveAs", "SAVE AS", true }, { "barPatPrev", "<", true }, { "barPatNext", ">", true },
        { "barChange", "SEQ", true }, { "barLink", "LINK", true }, { "barFill", "FILL", false },
        { "barAll", "ALL", true }, { "barReload", "RELOAD", false }, { "barMode", "RANDOM", true },
        { "barEtendue", "PAGE", true }, { "barSteps", "STEPS", false }, { "barNotes", "NOTES", false },
        { "barParams", "PARAMS", false }, { "barSynth", "SYNTH", false }, { "barUndo", "UNDO", true },
        { "barRedo", "REDO", true }, { "barProject", "PROJECT", true }, { "barTheme", "LIGHT", true },
    };
    // Must stop the test on a mismatch, since the loop below indexes the buttons by the number of
    // rows.
    ASSERT_EQ (e.boutonsBarre.size(), std::size (lignes));
    for (size_t i = 0; i < std::size (lignes); ++i)
    {
        auto* b = e.boutonsBarre[i];
        const auto& l = lignes[i];
        EXPECT_EQ (b->nomCommande, l.commande);
        EXPECT_EQ (b->getButtonText(), l.texte) << l.commande;
        EXPECT_EQ (b->isVisible(), l.montre) << l.commande;
        // A button that took the keyboard focus on a click would take the keys away from whatever
        // had it before.
        EXPECT_FALSE (b->getWantsKeyboardFocus()) << l.commande;
        EXPECT_TRUE (static_cast<bool> (b->surClicDroit)) << l.commande;
        // The theme button alone has its own look. The casts give both arms of the choice one
        // pointer type.
        EXPECT_EQ (&b->getLookAndFeel(), b == &e.boutonTheme ? static_cast<juce::LookAndFeel*> (&e.lookOption)
                                                              : static_cast<juce::LookAndFeel*> (&e.lookPrincipal))
            << l.commande;
    }
    for (auto* l : { &e.legendePreset, &e.legendeMotif, &e.nomPreset, &e.nomMotif })
    {
        // Both flags are filled in by the call. They start as true, so a call that wrote nothing
        // would fail the check; just the one for the label itself is checked.
        bool enfants = true, lui = true;
        l->getInterceptsMouseClicks (lui, enfants);
        EXPECT_FALSE (lui) << "a press on a bar label reaches the editor";
    }
    // The star stands in front of a favourite's name, so the label's font must have it or the mark
    // could not be drawn as meant.
    EXPECT_TRUE (ui::aTousLesGlyphes (e.nomPreset.getFont(), etoile())) << e.nomPreset.getFont().getTypefaceName();
}

TEST_F (TopBar, ARightPressOpensTheLearnMenuAndNeverClicks)
{
    int appels = 0;
    juce::String commande;
    // Replaces the button's own handler, so a right press is counted and no menu opens during the
    // test.
    e.barMode.surClicDroit = [&] { ++appels; commande = e.barMode.nomCommande; };

    clique (e.barMode, kDroit);
    // One call for the press, drag and release together: a handler run on two of them would give
    // 2.
    EXPECT_EQ (appels, 1);
    EXPECT_EQ (commande, "barMode");
    EXPECT_FALSE (e.modeEffacement) << "a right press, drag and release click nothing";
    EXPECT_EQ (e.barMode.getButtonText(), "RANDOM");

    // The left click goes through the same mouse calls, so it shows that the button still works
    // and that the count stays at 1.
    clique (e.barMode, kGauche);
    EXPECT_EQ (appels, 1);
    EXPECT_TRUE (e.modeEffacement);
    EXPECT_EQ (e.barMode.getButtonText(), "CLEAR");
    EXPECT_TRUE (e.barMode.getToggleState());
    EXPECT_EQ (e.texteStatut, "MODE CLEAR");
}

TEST_F (TopBar, FavouritesComeFirstWithTheirStar)
{
    ASSERT_TRUE (p.savePreset ("A"));
    ASSERT_TRUE (p.savePreset ("B"));
    // B is marked although A comes first by name, so the order checked below can only come from
    // the favourite.
    setFavourite ("B", true);

    e.rechargeListePresets();
    EXPECT_EQ (e.listePresets, juce::StringArray ({ "B", "A" }));
    EXPECT_EQ (e.nombreFavoris, 1);
    EXPECT_EQ (e.nomPreset.getText(), etoile() + " 01  B") << "B was saved last, so it is loaded";

    ASSERT_TRUE (p.loadPreset ("A", true));
    e.rechargeListePresets();
    // The number is the place in the sorted list, counted from one, not the order of saving. A is
    // no favourite and has no star.
    EXPECT_EQ (e.nomPreset.getText(), "02  A");

    ASSERT_TRUE (p.loadPreset ("B", true));
    e.rechargeListePresets();
    e.barPresetPrev.onClick();
    // B is at index 0, so one step back goes round to index 1, the last of the two entries.
    EXPECT_EQ (p.currentPresetName, "A") << "from the first entry \"<\" wraps to the last";
    EXPECT_EQ (e.nomPreset.getText(), "02  A");
}

TEST_F (TopBar, PresetSteppingWithNothingLoadedAndAcrossListChanges)
{
    for (auto* n : { "B", "D", "F" })
        ASSERT_TRUE (p.savePreset (n));

    // Leaves no preset loaded while the three files stay on disk, which is the state the two
    // buttons start from here.
    p.resetToDefaults();
    e.rechargeListePresets();
    EXPECT_EQ (e.indexPreset, -1);
    EXPECT_EQ (e.nomPreset.getText(), "--  NONE");
    e.barPresetNext.onClick();
    EXPECT_EQ (p.currentPresetName, "B") << "\">\" with nothing loaded loads the first";
    p.resetToDefaults();
    e.rechargeListePresets();
    e.barPresetPrev.onClick();
    EXPECT_EQ (p.currentPresetName, "F") << "\"<\" with nothing loaded loads the last";

    // D is loaded at index 1; a file "C" lands before it on disk between two
    // clicks: the step starts from D, not from index 1 (which is now C).
    ASSERT_TRUE (p.loadPreset ("D", true));
    e.rechargeListePresets();
    // The list is B, D, F at this point. The case below means something only if D starts at index
    // 1.
    ASSERT_EQ (e.indexPreset, 1);
    // Makes the list on disk B, C, D, F without telling the editor. From D, now at index 2, the
    // step reaches F at index 3, shown as 04; from the old index 1 it would land on D again.
    ASSERT_TRUE (presetsFolder().getChildFile ("D.xml").copyFileTo (presetsFolder().getChildFile ("C.xml")));
    e.barPresetNext.onClick();
    EXPECT_EQ (p.currentPresetName, "F");
    EXPECT_EQ (e.nomPreset.getText(), "04  F");

    // An empty list: nothing happens.
    for (auto* n : { "B", "C", "D", "F" })
        ASSERT_TRUE (presetsFolder().getChildFile (juce::String (n) + ".xml").deleteFile());
    // The test does not reload the list here: the click itself has to notice that the files are
    // gone. F stays loaded, as deleting its file does not unload it.
    e.barPresetNext.onClick();
    EXPECT_EQ (p.currentPresetName, "F");
    EXPECT_TRUE (e.listePresets.isEmpty());
}

TEST_F (TopBar, PatternSteppingWrapsOver128AndThePatternFieldShowsTheQueue)
{
    ASSERT_EQ (p.currentPattern.load(), 0);
    e.barPatPrev.onClick();
    // Bank H is 7, so H16 is 7 * 16 + 15 = 127, and one step back from 0 goes round to it. The
    // button writes the parameter, which is what is read here.
    EXPECT_FLOAT_EQ (brut (p, "pattern_select"), 127.0f) << "A1 \"<\" selects H16";

    // Set by hand, so that the next step starts from the last pattern whatever the parameter
    // change has done so far.
    p.currentPattern.store (127);
    e.barPatNext.onClick();
    EXPECT_FLOAT_EQ (brut (p, "pattern_select"), 0.0f) << "H16 \">\" selects A1";
    p.currentPattern.store (0);

    // Pattern 18 is 1 * 16 + 2, shown as B3. The field shows the current pattern, then the queued
    // one, and -1 below means that none waits.
    p.queuedPatternShown.store (18);
    e.metAJourBarre();
    EXPECT_EQ (e.nomMotif.getText(), "A1>B3");
    p.queuedPatternShown.store (-1);
    e.metAJourBarre();
    EXPECT_EQ (e.nomMotif.getText(), "A1");
}

TEST_F (TopBar, ChangeModeAllTracksAndRangeSayWhatTheyDo)
{
    // Two clicks lead back to the first state, so both texts of each switch are checked and the
    // next switch starts from the defaults.
    e.barChange.onClick();
    EXPECT_EQ (e.texteStatut, "CHANGE: IMMEDIATE");
    EXPECT_EQ (e.barChange.getButtonText(), "JUMP");
    e.barChange.onClick();
    EXPECT_EQ (e.texteStatut, "CHANGE: AT PATTERN END");
    EXPECT_EQ (e.barChange.getButtonText(), "SEQ");

    e.barAll.onClick();
    EXPECT_EQ (p.allTracks.load(), 1);
    EXPECT_EQ (e.texteStatut, "ALL TRACKS ON");
    EXPECT_TRUE (e.barAll.getToggleState());
    e.barAll.onClick();
    EXPECT_EQ (e.texteStatut, "ALL TRACKS OFF");
    EXPECT_FALSE (e.barAll.getToggleState());

    e.barEtendue.onClick();
    EXPECT_EQ (e.texteStatut, "RND : TRACK");
    EXPECT_EQ (e.barEtendue.getButtonText(), "TRACK");
    e.barEtendue.onClick();
    EXPECT_EQ (e.texteStatut, "RND : PAGE");
    EXPECT_EQ (e.barEtendue.getButtonText(), "PAGE");

    // The fill lasts as long as the button is down.
    e.barFill.setState (juce::Button::buttonDown);
    EXPECT_EQ (p.sequencer.fillActive.load(), 1);
    EXPECT_EQ (e.texteStatut, "FILL");
    // The fill follows the button's state, not its click: a click comes only with the release,
    // when the fill has to end.
    e.barFill.setState (juce::Button::buttonNormal);
    EXPECT_EQ (p.sequencer.fillActive.load(), 0);
}

TEST_F (TopBar, ALinkThatCannotStartSaysLinkErrorAndStaysUnlit)
{
    // The button is reached before the descriptors run out: the sanitizers'
    // type check of a first member access opens descriptors of its own.
    auto& lien = e.barLink;
    // The test needs a link that is off, since the same click would otherwise switch it off and
    // start nothing.
    ASSERT_FALSE (lien.getToggleState());

    // No descriptor left for the link's socket.
    rlimit avant {};
    ASSERT_EQ (getrlimit (RLIMIT_NOFILE, &avant), 0);
    // On Linux this folder has one entry for each descriptor the process has open.
    const auto ouverts = juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one back without special rights.
    rlimit serre = avant;
    // A new descriptor must have a number below the limit. With 0 to 11 in use and 12 counted, the
    // limit becomes 11 and no number is free for a socket; those already open keep working. The
    // floor of 3 leaves the standard streams their numbers.
    serre.rlim_cur = (rlim_t) juce::jmax (3, ouverts - 1);
    ASSERT_EQ (setrlimit (RLIMIT_NOFILE, &serre), 0);
    lien.onClick();
    // Restored straight after the click, before any result is checked, because reporting a failure
    // or any later step may need to open a file.
    ASSERT_EQ (setrlimit (RLIMIT_NOFILE, &avant), 0);

    EXPECT_EQ (e.texteStatut, "LINK ERROR");
    EXPECT_FALSE (p.instanceLinkEnabled) << "switched off again";
    EXPECT_FALSE (e.barLink.getToggleState());

    // With descriptors available again the same button works, so a failed start does not leave the
    // link unusable.
    e.barLink.onClick();
    EXPECT_EQ (e.texteStatut, "LINK ON");
    EXPECT_TRUE (e.barLink.getToggleState());
    e.barLink.onClick();
    EXPECT_EQ (e.texteStatut, "LINK OFF");
    EXPECT_FALSE (e.barLink.getToggleState());
}

TEST_F (TopBar, RandomCommandsReachThePageOrTheWholeTrack)
{
    // Sets a trig and a note on every step, also past the track's length, so a step cleared
    // outside the expected range would show. The editor is then told to read the pattern again.
    auto remplit = [&] (int longueur) {
        auto m = makeMotif();
        p.getPatternCopy (*m, 0);
        m->tracks[0].length = longueur;
        for (auto& pas : m->tracks[0].steps)
        {
            pas.trig = true;
            pas.note = 70;
        }
        p.storePattern (0, *m);
        e.rafraichitMotif();
    };
    // Reads the stored pattern back and lists the steps of track 1 that lost their trig, in rising
    // order, to be compared with the list from plage.
    auto pasEffaces = [&] {
        auto m = makeMotif();
        p.getPatternCopy (*m, 0);
        std::vector<int> effaces;
        for (int s = 0; s < kStepsPerPiste; ++s)
            if (! m->tracks[0].steps[s].trig)
                effaces.push_back (s);
        return effaces;
    };
    // The end is not included: 32 and 48 give steps 32 to 47.
    auto plage = [] (int de, int a) {
        std::vector<int> v;
        for (int s = de; s < a; ++s)
            v.push_back (s);
        return v;
    };

    struct Cas
    {
        const char* quoi;
        int longueur, page;
        bool piste, toutes;
        const char* statut;
        int premier, fin;
    };
    // Pages have 16 steps, so page index 2 starts at 32. A track of 32 steps has no such page and
    // its last one is used, 16 to 32. The TRACK range and ALL TRACKS both drop the page and say
    // STEPS.
    const Cas cas[] = {
        { "page 3 of four", 64, 2, false, false, "CLEAR PAGE T1", 32, 48 },
        { "page 3 of a two-page track", 32, 2, false, false, "CLEAR PAGE T1", 16, 32 },
        { "the TRACK range", 64, 2, true, false, "CLEAR STEPS T1", 0, 64 },
        { "ALL TRACKS on", 64, 2, false, true, "CLEAR STEPS T1", 0, 64 },
    };
    e.barMode.onClick();   // CLEAR: the range shows as default steps
    for (const auto& c : cas)
    {
        // Filled again for each row, or the steps cleared by the row before would be counted as
        // cleared by this one.
        remplit (c.longueur);
        e.pageVue = c.page;
        e.etenduePiste = c.piste;
        p.allTracks.store (c.toutes ? 1 : 0);
        e.barSteps.onClick();
        EXPECT_EQ (e.texteStatut, c.statut) << c.quoi;
        EXPECT_EQ (pasEffaces(), plage (c.premier, c.fin)) << c.quoi;
    }

    e.barMode.onClick();   // RANDOM again
    p.allTracks.store (0);
    e.etenduePiste = false;
    // Back to the first page and the page range, so the text below names the page again and not
    // the whole track.
    e.pageVue = 0;
    e.barSteps.onClick();
    EXPECT_EQ (e.texteStatut, "RND PAGE T1");
    p.uiTrack.store (2);
    // The first entry spells out std::pair so that the braced ones after it can take its type.
    // Track index 2 is shown as T3.
    for (auto [bouton, statut] : { std::pair { &e.barNotes, "RND NOTES T3" }, { &e.barParams, "RND PARAMS T3" },
                                   { &e.barSynth, "RND SYNTH T3" } })
    {
        bouton->onClick();
        EXPECT_EQ (e.texteStatut, statut);
    }

    // With steps held beside the open one the command reaches those steps.
    e.texteStatut = "-";
    e.pasOuvert = 3;
    // Bits 3 and 5, a mask of 40. Held steps go before the page, so the text counts two steps
    // instead of naming a page.
    e.pasTenus = (1u << 3) | (1u << 5);
    e.barSteps.onClick();
    EXPECT_EQ (e.texteStatut, "RND STEP 2S");
}

TEST_F (TopBar, UndoIsEnabledAsSoonAsAnEditIsPending)
{
    // Times are passed in by the test, so no real waiting is needed. This first checkpoint records
    // no step to undo.
    p.checkpointUndo (1000.0);
    e.metAJourBarre();
    EXPECT_FALSE (e.barUndo.isEnabled()) << "a fresh instance has nothing to undo";
    EXPECT_FALSE (e.barRedo.isEnabled());

    p.markEdited (5000.0);
    p.setTrackMute (1, true);
    // Just 100 after the edit, the change is still pending and the undo stack is empty.
    p.checkpointUndo (5100.0);   // the edit waits for its pause: not a step yet
    ASSERT_TRUE (p.undoHistory.undoStack.empty());
    ASSERT_TRUE (p.undoHistory.undoPending);
    e.metAJourBarre();
    // The button must look at the pending edit as well as at the stack; with the stack alone it
    // would stay disabled just after a change.
    EXPECT_TRUE (e.barUndo.isEnabled());

    // Undoing while the edit is still pending must work as well, and leave something to redo.
    e.barUndo.onClick();
    EXPECT_EQ (e.texteStatut, "UNDO");
    EXPECT_TRUE (e.barRedo.isEnabled());
}

TEST_F (TopBar, CommandCategoriesAndLongLabels)
{
    struct Cas { const char* nom; const char* etiquette; const char* categorie; const char* longue; };
    // The long label is not always the short one: "copy", "clear" and "paste" are listed as REC,
    // PLAY and STOP, and bare step numbers get the word Step.
    const Cas cas[] = {
        { "track3", "TRACK 3", "Tracks", "Track 3" },
        { "step12", "12", "Steps", "Step 12" },
        { "copy", "COPY", "Transport", "REC" },
        { "clear", "CLEAR", "Transport", "PLAY" },
        { "paste", "PASTE", "Transport", "STOP" },
        { "tempo", "TEMPO", "Transport", "TEMPO" },
        { "pagePrev", "EDIT -", "Navigation", "EDIT -" },
        { "exit", "EXIT", "Navigation", "EXIT" },
        { "rndNotes", "NOTES", "Random", "Random NOTES" },
        { "global", "GLOBAL", "Kit & song", "GLOBAL (machine / song)" },
        { "kit", "KIT", "Kit & song", "KIT (sounds)" },
        { "poly", "POLY", "Kit & song", "PATTERN / SONG" },
        { "trigSelect", "TRIG SELECT", "Bank & modes", "TRIG SELECT" },
        { "level", "LEVEL", "Other", "LEVEL" },
    };
    for (const auto& c : cas)
    {
        // Declared inside the loop, so each case starts from an empty text and cannot pass on the
        // label left by the case before.
        juce::String longue;
        // This call fills longue, so it has to come before the long label is compared.
        EXPECT_EQ (PlaqueEditor::categorieCommande (c.nom, c.etiquette, longue), c.categorie) << c.nom;
        EXPECT_EQ (longue, c.longue) << c.nom;
    }

    const auto& liste = rig.editor->projet.commandes;
    // Reading the front of an empty list is undefined, so the test stops here if no command was
    // listed.
    ASSERT_FALSE (liste.empty());
    EXPECT_EQ (liste.front().nom, "track1");
    EXPECT_EQ (liste.front().categorie, "Tracks");
    EXPECT_EQ (liste.front().libelleLong, "Track 1");
}

TEST_F (TopBar, LearnSlotsOfBarCommands)
{
    // The two pattern buttons have fixed slots. A command without one gives -1 until it is armed.
    EXPECT_EQ (e.slotApprentissage ("barPatPrev"), 8);
    EXPECT_EQ (e.slotApprentissage ("barPatNext"), 9);
    EXPECT_EQ (e.slotApprentissage ("barSave"), -1);
    const int slot = p.armMidiLearnForControl ("barSave");
    // Armed commands get their slot from 16 up, clear of the fixed 8 and 9. From then on the
    // lookup must return the same number that arming gave.
    ASSERT_GE (slot, 16);
    EXPECT_EQ (e.slotApprentissage ("barSave"), slot);
}
