// Presets carry the whole instrument: a saved preset loads back into the
// running processor, a reload keeps the player's position and tables, and
// the reset brings the default instrument.
#include "PatternRig.h"

#include "processor/PresetLibrary.h"
#include "processor/SettingsFiles.h"
#include "support/ScopedHome.h"

#include "engine/ParamSlots.h"

#include <gtest/gtest.h>

namespace zanto::test
{
namespace
{
// Runs audio blocks and timer callbacks in turn, because a change may need both sides to take
// effect. The timer is called by hand, so the test does not wait for a message loop.
void settle (ProcessorRig& rig)
{
    for (int i = 0; i < 6; ++i)
    {
        rig.processBlock();
        rig.processor->timerCallback();
    }
}

// Compares two processors through their saved state. The false argument makes the order of
// attributes matter too, and a state that could not be created counts as different.
bool sameState (ZantoAudioProcessor& a, ZantoAudioProcessor& b)
{
    auto x = a.createStateXml();
    auto y = b.createStateXml();
    return x != nullptr && y != nullptr && x->isEquivalentTo (y.get(), false);
}
} // namespace

// Saves, resets and loads, then compares whole states, so a value lost on the way is noticed even
// if it has no check of its own.
TEST (PresetState, SaveThenLoadRestoresTheInstrument)
{
    // Declared before the rig, so the scoped home is in place when the processor is built and is
    // released only after it.
    ScopedHome home;
    ProcessorRig rig;
    rig.prepare (256);
    auto& p = *rig.processor;

    rig.setParameter ("seq_bpm", 133.0f);
    rig.setParameter (paramId (2, 1, 3), 17.0f);
    rig.setParameter (trackMachineId (4), 6.0f);
    // Pattern 3 goes in through storePattern and pattern 9 straight into the bank; both must come
    // back from the preset.
    p.storePattern (3, *patternWithSteps (1, { 0, 5, 9 }));
    fillTrack0 (p.patternBank[9], 48);
    const auto saved = p.createStateXml();
    ASSERT_NE (saved, nullptr);

    ASSERT_TRUE (p.savePreset ("Round"));
    const auto onDisk = juce::parseXML (presetsFolder().getChildFile ("Round.xml"));
    ASSERT_NE (onDisk, nullptr);
    EXPECT_TRUE (onDisk->isEquivalentTo (saved.get(), false));
    EXPECT_FALSE (onDisk->hasAttribute ("link") || onDisk->hasAttribute ("abl") || onDisk->hasAttribute ("facade"));

    // Everything changes, then the preset comes back.
    p.resetToDefaults();
    EXPECT_TRUE (p.currentPresetName.isEmpty());
    EXPECT_EQ (p.currentPresetFile, juce::File());
    // Proves that the reset really changed the values, without which the load below could pass by
    // doing nothing.
    EXPECT_NE (rig.rawValue ("seq_bpm"), 133.0f);
    EXPECT_FALSE (p.patternHasContent (3));

    ASSERT_TRUE (p.loadPreset ("Round", true));
    EXPECT_EQ (p.currentPresetName, "Round");
    EXPECT_FLOAT_EQ (rig.rawValue ("seq_bpm"), 133.0f);
    EXPECT_FLOAT_EQ (rig.rawValue (paramId (2, 1, 3)), 17.0f);
    EXPECT_TRUE (p.patternHasContent (3));
    EXPECT_TRUE (p.patternHasContent (9));

    auto loaded = p.createStateXml();
    ASSERT_NE (loaded, nullptr);
    EXPECT_TRUE (loaded->isEquivalentTo (saved.get(), false));

    // The loaded pattern bank plays: pattern 9's note comes from track 0.
    std::vector<LoggedStep> log;
    // With pattern_change at 1 the selection does not wait for the end of the pattern, so pattern
    // 9 is current once settle has run.
    rig.setParameter ("pattern_change", 1.0f);
    rig.setParameter ("pattern_select", 9.0f);
    p.timerCallback();
    settle (rig);
    ASSERT_EQ (p.currentPattern.load(), 9);
    rig.play (p.patternBank[9]);
    renderLogged (rig, 20000, log, 4);
    // 48 is the note fillTrack0 wrote into pattern 9, and -1 means that it was not found in the
    // log.
    EXPECT_NE (firstNoteAt (log, 0, 48), -1);
}

// Compares with a newly built processor and not with fixed values, so the test holds when defaults
// change. Saving first gives the processor a preset name that the reset has to clear.
TEST (PresetState, ResetGivesTheStateOfAFreshInstrument)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;

    rig.setParameter ("seq_bpm", 77.0f);
    fillTrack0 (p.patternBank[12], 50);
    ASSERT_TRUE (p.savePreset ("Before"));

    p.resetToDefaults();
    ProcessorRig fresh;
    EXPECT_TRUE (sameState (p, *fresh.processor));
    EXPECT_TRUE (p.currentPresetName.isEmpty());
    EXPECT_FALSE (p.liveMode.load());
}

// Separates what a reload takes from the preset, such as the tempo, from what stays as the player
// left it: position, queued pattern, panel, learned controls and shortcuts.
TEST (PresetState, ReloadKeepsPositionQueueLearnAndShortcuts)
{
    ScopedHome home;
    ProcessorRig rig;
    rig.prepare (256);
    auto& p = *rig.processor;

    // Each pattern gets a note of its own: 60, 65 and 67 for patterns 0, 5 and 7. The log can then
    // tell which one is playing.
    for (int i : { 0, 5, 7 })
        fillTrack0 (p.patternBank[i], 60 + i);
    rig.setParameter ("seq_bpm", 120.0f);
    rig.setParameter ("pattern_change", 0.0f);   // SEQ: selections wait for the end of the pattern
    rig.play (p.patternBank[0]);
    settle (rig);
    ASSERT_TRUE (p.savePreset ("Live"));

    // Pattern 5 plays, 7 waits for the end of the pattern; the sound, the
    // panel, the learn and the shortcut tables have moved on since the save.
    rig.setParameter ("pattern_change", 1.0f);
    rig.setParameter ("pattern_select", 5.0f);
    p.timerCallback();
    settle (rig);
    ASSERT_EQ (p.currentPattern.load(), 5);
    // Back to waiting mode before 7 is selected, so 7 is queued while 5 goes on playing.
    rig.setParameter ("pattern_change", 0.0f);
    rig.setParameter ("pattern_select", 7.0f);
    p.timerCallback();
    ASSERT_EQ (p.queuedPatternIndex, 7);

    // The preset was saved at 120, so finding 120 after the reload shows that the file was really
    // read.
    rig.setParameter ("seq_bpm", 150.0f);
    p.uiTrack.store (3);
    p.uiPage.store (2);
    p.midiLearn.learnedCc[0].store (20);
    p.midiLearn.controlNames[0] = "mute1";
    p.midiLearn.learnedCc[16].store (21);
    ASSERT_TRUE (p.shortcuts.bind ("play", 'p'));
    // A copy of the whole table, taken after the new binding, so the comparison would reveal a
    // lost or an altered shortcut.
    const auto shortcutsBefore = p.shortcuts;

    ASSERT_TRUE (p.reloadCurrentPreset());
    EXPECT_FLOAT_EQ (rig.rawValue ("seq_bpm"), 120.0f);
    EXPECT_EQ (p.currentPattern.load(), 5);
    EXPECT_EQ ((int) rig.rawValue ("pattern_select"), 7);
    EXPECT_EQ (p.queuedPatternIndex, 7);
    EXPECT_EQ (p.uiTrack.load(), 3);
    EXPECT_EQ (p.uiPage.load(), 2);
    EXPECT_EQ (p.midiLearn.learnedCc[0].load(), 20);
    EXPECT_EQ (p.midiLearn.learnedCc[16].load(), 21);
    EXPECT_EQ (p.midiLearn.controlNames[0], "mute1");
    EXPECT_TRUE (p.shortcuts == shortcutsBefore);
    EXPECT_EQ (p.currentPresetName, "Live");

    // The queued switch still happens at the end of the pattern.
    std::vector<LoggedStep> log;
    renderLogged (rig, 100000, log, 8);
    EXPECT_EQ (p.currentPattern.load(), 7);
    // 67 is the note of pattern 7, so the queued pattern was heard and not just marked as current.
    EXPECT_NE (firstNoteAt (log, 0, 67), -1);
}

// The saver's preset becomes the last one used. The plugin is asked first and must ignore it,
// while the standalone built afterwards still recalls it.
TEST (PresetState, OnlyTheStandaloneRecallsTheLastPresetAndOnlyOnce)
{
    ScopedHome home;
    {
        ProcessorRig saver;
        saver.setParameter ("seq_bpm", 141.0f);
        ASSERT_TRUE (saver.processor->savePreset ("Lead"));
    }

    ProcessorRig plugin (juce::AudioProcessor::wrapperType_VST3);
    plugin.processor->recallLastPresetOnce();
    EXPECT_NE (plugin.rawValue ("seq_bpm"), 141.0f);
    EXPECT_TRUE (plugin.processor->currentPresetName.isEmpty());

    ProcessorRig standalone (juce::AudioProcessor::wrapperType_Standalone);
    standalone.processor->recallLastPresetOnce();
    EXPECT_FLOAT_EQ (standalone.rawValue ("seq_bpm"), 141.0f);
    EXPECT_EQ (standalone.processor->currentPresetName, "Lead");

    standalone.setParameter ("seq_bpm", 100.0f);
    // The second call must leave the tempo at 100; another recall would bring back 141.
    standalone.processor->recallLastPresetOnce();
    EXPECT_FLOAT_EQ (standalone.rawValue ("seq_bpm"), 100.0f);
}

// A file that does not parse must leave both the state and the preset name as they were. A
// well-formed file with a foreign root counts as loaded and changes only the name.
TEST (PresetState, FilesThatAreNotPresetsAreHandledSafely)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;
    rig.setParameter ("seq_bpm", 111.0f);
    const auto before = p.createStateXml();
    const auto folder = presetsFolder();

    struct Case { const char* name; juce::String text; bool loads; };
    juce::String deep;
    // Opens 5000 nested elements and closes none, so Deep.xml is both very deep and incomplete.
    for (int i = 0; i < 5000; ++i)
        deep << "<a>";
    const Case cases[] = {
        { "Other.xml",   "<OTHER><PARAM id=\"seq_bpm\" value=\"60\"/></OTHER>", true },  // parses: counts as loaded, changes nothing
        { "Broken.xml",  "<ZANTO><PARAM", false },
        { "Empty.xml",   "", false },
        { "Deep.xml",    "<ZANTO>" + deep, false },
        { "Doctype.xml", "<!DOCTYPE z [<!ENTITY e \"x\">]><ZANTO/>", false },
    };

    for (const auto& c : cases)
    {
        const auto f = folder.getChildFile (c.name);
        ASSERT_TRUE (SettingsFiles::replaceWithText (f, c.text));
        // Set anew for each case, because a load that succeeds replaces it: Other.xml gives
        // "Other", while a failed load must leave "Kept".
        p.currentPresetName = "Kept";
        EXPECT_EQ (p.loadPresetFile (f, true), c.loads) << c.name;
        EXPECT_EQ (p.currentPresetName, c.loads ? f.getFileNameWithoutExtension() : juce::String ("Kept")) << c.name;
        auto now = p.createStateXml();
        // The tempo of 60 in Other.xml must not arrive, since its root is not ZANTO; the state
        // keeps 111.
        EXPECT_TRUE (now->isEquivalentTo (before.get(), false)) << c.name;
    }

    EXPECT_FALSE (p.loadPresetFile (folder.getChildFile ("Missing.xml"), true));
    // reloadCurrentPreset works from the remembered file, so one that no longer exists has to give
    // false.
    p.currentPresetFile = folder.getChildFile ("Missing.xml");
    EXPECT_FALSE (p.reloadCurrentPreset());
}

} // namespace zanto::test
