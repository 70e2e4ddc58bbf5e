/*
 * Checks that one track's sound can be stored as XML, put back on a track, compared, and listed in
 * a catalogue with three categories. The usual path is to change the processor's parameters, write
 * a sound or preset file, read it back through the processor or the catalogue, and compare slots
 * or XML. Apart from the equality test, each test first creates a ScopedHome and then, where it
 * needs a processor, a rig. That order matters because locals are destroyed in reverse, so the
 * home outlives the processor using it. Helpers address parameters by slot, and several checks
 * depend on two tracks listing their slots in the same order.
 */
#include "ProcessorRig.h"

#include "engine/ParamSlots.h"
#include "engine/machines/MachineRegistry.h"
#include "processor/PresetLibrary.h"
#include "processor/SettingsFiles.h"
#include "processor/SoundFiles.h"
#include "support/ScopedHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace zanto::test
{
namespace
{
float normalised (const ZantoAudioProcessor& p, int slot)
{
    return p.paramSlots[(size_t) slot].parameter->getValue();
}

/** v as the parameter stores it (most knobs step through 0..127). */
float snapped (const ZantoAudioProcessor& p, int slot, float v)
{
    // The trip to the plain value and back rounds to the nearest legal step. On a 0..127 knob, 0.2
    // becomes 25.4, snaps to 25 and returns as 25/127, about 0.197, so a test must compare with
    // that and not with 0.2.
    const auto* parameter = p.paramSlots[(size_t) slot].parameter;
    return parameter->convertTo0to1 (parameter->convertFrom0to1 (v));
}

void setNormalised (ZantoAudioProcessor& p, int slot, float v)
{
    p.paramSlots[(size_t) slot].parameter->setValueNotifyingHost (v);
}

// The parameter holds an index into the machine registry, while hosts set parameters in 0..1, so
// the index is converted before it is sent.
void setMachine (ZantoAudioProcessor& p, int track, const juce::String& id)
{
    auto* parameter = p.machineParams[(size_t) track];
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) findMachine (id)));
}

// Goes through usableMachineIndex before the registry lookup, so the tests compare the id of the
// machine the track can really use, not the raw parameter number.
juce::String machineOf (const ZantoAudioProcessor& p, int track)
{
    return machineInfo (usableMachineIndex ((int) p.machineRaw[(size_t) track]->load())).id;
}

/** The 71 slots a sound carries for a track. */
std::vector<int> soundSlots (int track)
{
    // The order is the page slots, the level, then the assigns, which matches c0.., lev, a0.. in a
    // sound file. Entry i therefore means the same knob on every track, and expectSameSound relies
    // on that. With 56 page slots per track, track 3 begins at slot 168, and 56 + 1 + 14 gives the
    // 71.
    std::vector<int> slots;

    for (int i = 0; i < kPageSlotsPerTrack; ++i)
        slots.push_back (track * kPageSlotsPerTrack + i);

    slots.push_back (trackLevelSlot (track));

    for (int a = 0; a < kAssignsPerTrack; ++a)
        slots.push_back (assignSlot (track, a));

    return slots;
}

/** A sound of track 0 unlike any default: another machine, every number
    moved, a bank and an FX input. */
void giveTrackASound (ZantoAudioProcessor& p, int track)
{
    setMachine (p, track, "fm_stat");
    // Kept in step with the parameter, so the recorded choice and the parameter name the same
    // machine.
    p.lastMachineChoice[(size_t) track] = findMachine ("fm_stat");

    int n = 0;

    // Spreads the values over 0..1: the first four are 0, 0.37, 0.74 and 0.10. As 101 is prime,
    // the 71 numbers all differ before the parameters round them, so two swapped knobs are likely
    // to show up in a comparison.
    for (int slot : soundSlots (track))
        setNormalised (p, slot, (float) ((n++ * 37) % 101) / 100.0f);

    p.setTrackBankName (track, "Kit Deux");
    p.setTrackSource (track, 4);
}

// Compares the machine, bank name, input and each slot of two tracks. The slot lists are walked in
// parallel, so a failure message gives the position in the sound, not the absolute slot number.
void expectSameSound (const ZantoAudioProcessor& p, int from, int to)
{
    EXPECT_EQ (machineOf (p, to), machineOf (p, from));
    EXPECT_EQ (p.trackBankNames[(size_t) to], p.trackBankNames[(size_t) from]);
    EXPECT_EQ (p.getTrackSource (to), p.getTrackSource (from));

    const auto a = soundSlots (from);
    const auto b = soundSlots (to);

    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_FLOAT_EQ (normalised (p, b[i]), normalised (p, a[i])) << "sound number " << i;
}

/** Every file and folder under root with its size and modification time. */
std::map<juce::String, juce::String> treeOf (const juce::File& root)
{
    // Folders are recorded as "dir" alone, so a change to a folder's own time does not count as a
    // difference. The map sorts by relative path, which makes two snapshots comparable with ==.
    std::map<juce::String, juce::String> tree;

    for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                              juce::File::FollowSymlinks::no))
        tree[f.getRelativePathFrom (root)] = f.isDirectory() ? juce::String ("dir")
                                                             : juce::String (f.getSize()) + " "
                                                                   + juce::String (f.getLastModificationTime().toMilliseconds());

    return tree;
}

// Collects log lines for as long as it lives and then leaves the process with no current logger.
// The prefix filter keeps messages from the rest of the processor from upsetting the exact
// comparisons.
struct LogCapture final : juce::Logger
{
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("Sounds:"))
            lines.add (message);
    }

    juce::StringArray lines;
};

// An ASSERT here ends this helper, not the calling test: the test is marked as failed but carries
// on.
void writePreset (const juce::String& name, const juce::XmlElement& state)
{
    ASSERT_TRUE (SettingsFiles::replaceWithXml (presetFile (name), state));
}

// Points into the catalogue passed in, so the result is valid only while that catalogue lives
// unchanged. Null means that no entry has the key, which some tests expect.
const SoundCatalogueEntry* findEntry (const SoundCatalogue& c, const juce::String& key)
{
    for (const auto& e : c)
        if (e.key == key)
            return &e;

    return nullptr;
}
} // namespace

//==============================================================================
TEST (Sounds, ASavedSoundLoadsOntoAnotherTrackAsItWas)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;
    giveTrackASound (p, 0);

    // Surrounding blanks go, the colon is not a legal file-name character.
    ASSERT_TRUE (p.saveSound (0, "  Lead : 1 \t"));
    // Trimming leaves "Lead : 1", and taking out the colon leaves the two blanks around it, hence
    // the double space.
    const auto file = soundsFolder().getChildFile ("Lead  1.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (listSounds(), juce::StringArray ("Lead  1"));
    EXPECT_EQ (getSoundMachine ("Lead  1"), "fm_stat");

    const auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    EXPECT_TRUE (saved->hasTagName ("ZANTO_SOUND"));
    // Four header attributes, c0 to c55, lev, and a0 to a13 make 75. The positions checked next
    // follow from that: c0 at 4, lev at 4 + 56 = 60, and a13 last at 74.
    EXPECT_EQ (saved->getNumAttributes(), 4 + 56 + 1 + 14);
    EXPECT_EQ (saved->getAttributeName (0), "version");
    EXPECT_EQ (saved->getAttributeName (1), "machine");
    EXPECT_EQ (saved->getAttributeName (2), "banque");
    EXPECT_EQ (saved->getAttributeName (3), "src");
    EXPECT_EQ (saved->getAttributeName (4), "c0");
    EXPECT_EQ (saved->getAttributeName (60), "lev");
    EXPECT_EQ (saved->getAttributeName (74), "a13");

    // If track 3 already had this machine, the comparison after loading could not show that the
    // machine was taken from the file.
    ASSERT_NE (machineOf (p, 3), "fm_stat");
    ASSERT_TRUE (p.loadSound (3, "Lead  1"));
    expectSameSound (p, 0, 3);

    // The timer takes the new machine but keeps the sound's knobs.
    p.updateTrackMachines();
    expectSameSound (p, 0, 3);

    // The base sound follows, so it comes back with the next pattern switch.
    for (int slot : soundSlots (3))
        EXPECT_FLOAT_EQ (p.baseParams.values[slot], normalised (p, slot));

    // The machine is held in the base apart from the slot values, so it needs its own check.
    EXPECT_EQ (p.baseParams.machines[3], findMachine ("fm_stat"));
}

TEST (Sounds, MissingUnreadableOrForeignFilesLoadNothing)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;
    // Snapshot of the track, compared after every refused load to show that nothing was applied
    // halfway.
    const auto before = p.createSoundXml (2);

    soundsFolder().getChildFile ("broken.xml").replaceWithText ("<ZANTO_SOUND machine=\"fm_stat\"");
    soundsFolder().getChildFile ("state.xml").replaceWithText ("<ZANTO machine=\"fm_stat\" c0=\"1\"/>");

    // Far larger than any sound: not read at all.
    juce::String huge ("<ZANTO_SOUND machine=\"fm_stat\" c0=\"1\" pad=\"");
    huge << juce::String::repeatedString ("x", 200000) << "\"/>";
    soundsFolder().getChildFile ("huge.xml").replaceWithText (huge);

    // In order: no such file, a tag cut short, a wrong root tag, a file over the size limit, and
    // no name at all.
    for (auto* name : { "none", "broken", "state", "huge", "" })
    {
        EXPECT_FALSE (p.loadSound (2, name)) << name;
        EXPECT_TRUE (soundsEqual (*p.createSoundXml (2), *before)) << name;
    }

    // Reading the machine is more lenient than loading: this file was refused above for its root
    // tag, yet its machine attribute is still reported.
    EXPECT_EQ (getSoundMachine ("state"), "fm_stat"); // any root tag
    EXPECT_EQ (getSoundMachine ("broken"), juce::String());
    EXPECT_EQ (getSoundMachine ("none"), juce::String());

    // Three names with nothing left to use as a file name: empty, blanks only, and illegal
    // characters only.
    EXPECT_FALSE (p.saveSound (0, ""));
    EXPECT_FALSE (p.saveSound (0, " \t "));
    EXPECT_FALSE (p.saveSound (0, ":?*"));
}

TEST (Sounds, AFileNestedAsDeepAsItsSizeAllowsIsRefusedBeforeTheParser)
{
    ScopedHome home;

    // Under the size cap, "<a>" repeated still nests over twenty thousand
    // levels; read on a thread with a 4 MB stack, as a host's may have.
    const auto file = soundsFolder().getChildFile ("deep.xml");
    // The text is 13 + 21000 * 3 = 63013 characters long, and no element is closed, so each one
    // nests inside the one before.
    ASSERT_TRUE (file.replaceWithText ("<ZANTO_SOUND>" + juce::String::repeatedString ("<a>", 21000)));

    // Runs readSoundFile on a thread with a fixed stack size, so the result does not depend on how
    // large the test runner's own stack is. The file is set before the thread starts, and the flag
    // is atomic because one thread writes it and another reads it.
    struct Reader final : juce::Thread
    {
        explicit Reader (juce::File f) : juce::Thread ("sound reader", 4 * 1024 * 1024), file (std::move (f)) {}
        void run() override { refused = readSoundFile (file) == nullptr; }
        juce::File file;
        // Starts as false, so a thread that never reaches the end of its read counts as a failure.
        std::atomic<bool> refused { false };
    };

    Reader reader (file);
    ASSERT_TRUE (reader.startThread());
    // The limit is in milliseconds, so a read that hangs fails the test after 20 seconds.
    ASSERT_TRUE (reader.waitForThreadToExit (20000));
    EXPECT_TRUE (reader.refused.load());
    EXPECT_EQ (getSoundMachine ("deep"), juce::String());
}

TEST (Sounds, HostileNamesStayInsideTheSoundsFolder)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;
    const auto settings = SettingsFiles::settingsFolder();
    const auto sounds = soundsFolder();

    // A real sound beside the Sounds folder, and one at the top of the home.
    ASSERT_TRUE (p.saveSound (1, "bait"));
    // Both copies are valid sounds, so a name that did lead out of the folder would load
    // successfully and be noticed, instead of failing for lack of a file.
    ASSERT_TRUE (sounds.getChildFile ("bait.xml").copyFileTo (settings.getChildFile ("outside.xml")));
    ASSERT_TRUE (sounds.getChildFile ("bait.xml").copyFileTo (home.home.getChildFile ("top.xml")));

    // Covers parent steps, bare dot names, an absolute path, backslashes, a path that first goes
    // down and then up, and a home shortcut.
    const char* const hostile[] = { "../outside", "..", ".", "../../top", "/tmp/zanto-sound",
                                    "..\\outside", "a/../../outside", "~/top",
                                    "./../outside" };

    for (auto* name : hostile)
    {
        EXPECT_FALSE (p.loadSound (2, name)) << name;
        EXPECT_EQ (getSoundMachine (name), juce::String()) << name;
    }

    // The return value is ignored on purpose: a name may be refused or turned into a legal one,
    // and what counts is where the files end up.
    for (auto* name : hostile)
        p.saveSound (0, name);

    // Whatever was saved lies directly in the Sounds folder.
    for (const auto& f : home.home.findChildFiles (juce::File::findFiles, true, "*.xml"))
    {
        if (f.getParentDirectory() != sounds)
        {
            EXPECT_TRUE (f == settings.getChildFile ("outside.xml") || f == home.home.getChildFile ("top.xml"))
                << f.getFullPathName();
        }
    }

    // The search above covers the scoped home alone, so the absolute path needs its own check.
    EXPECT_FALSE (juce::File ("/tmp/zanto-sound.xml").exists());
}

TEST (Sounds, AListedNameOpensTheVeryFileItWasListedFrom)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;
    const auto sounds = soundsFolder();

    // "Kick 1.xml" is the legal form of "Kick #1" and holds another sound;
    // "Kick #1.xml" came from elsewhere.
    setMachine (p, 0, "fm_stat");
    ASSERT_TRUE (p.saveSound (0, "Kick 1"));
    setMachine (p, 0, "dp_bbox");
    ASSERT_TRUE (p.saveSound (0, "Scratch"));
    // Saving would drop the "#", so the file is renamed directly to get a name that saveSound does
    // not produce.
    ASSERT_TRUE (sounds.getChildFile ("Scratch.xml").moveFileTo (sounds.getChildFile ("Kick #1.xml")));
    const auto other = sounds.getChildFile ("Kick 1.xml");
    // Text and time are both kept: the text shows a changed content, the time also shows a rewrite
    // with the same content.
    const auto otherText = other.loadFileAsString();
    const auto otherTime = other.getLastModificationTime();

    const auto names = listSounds();
    EXPECT_EQ (names.size(), 2);
    EXPECT_TRUE (names.contains ("Kick #1") && names.contains ("Kick 1"));
    EXPECT_EQ (getSoundMachine ("Kick #1"), "dp_bbox");

    const auto mine = p.buildSoundCatalogue (kSoundCategoryMine);
    const auto listed = std::find_if (mine.begin(), mine.end(), [] (const auto& e) { return e.key == "Kick #1"; });
    ASSERT_NE (listed, mine.end());
    EXPECT_EQ (listed->machine, "dp_bbox");
    EXPECT_EQ (mine.size(), 2u);

    ASSERT_TRUE (p.loadSound (3, "Kick #1"));
    EXPECT_EQ (machineOf (p, 3), "dp_bbox");
    // The catalogue path must reach the same sound as loading by name, so it is tried on another
    // track.
    EXPECT_TRUE (p.applyCatalogueSound (4, *listed));
    EXPECT_EQ (machineOf (p, 4), "dp_bbox");

    // Kick 1.xml was neither read for it nor written.
    EXPECT_EQ (other.loadFileAsString(), otherText);
    EXPECT_EQ (other.getLastModificationTime(), otherTime);

    // Without its own file the listed name loads nothing, not its legal twin.
    ASSERT_TRUE (sounds.getChildFile ("Kick #1.xml").deleteFile());
    EXPECT_FALSE (p.loadSound (3, "Kick #1"));
    EXPECT_EQ (getSoundMachine ("Kick #1"), juce::String());

    // A typed name for saving still takes the legal form.
    ASSERT_TRUE (p.saveSound (0, "Snare #2"));
    EXPECT_TRUE (sounds.getChildFile ("Snare 2.xml").existsAsFile());
}

TEST (Sounds, ALockedParameterKeepsItsPatternValueAndTheBaseTakesTheSound)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;
    const int cutoff = pageSlot (1, kPageFltr, 0);
    const int level = trackLevelSlot (1);

    setNormalised (p, cutoff, 0.2f);
    // Locking comes after the value is set, so 0.2 is what the pattern holds when the sound
    // arrives.
    p.setParamLocked (cutoff, true);
    ASSERT_TRUE (p.isParamLocked (cutoff));

    auto sound = p.createSoundXml (1);
    // c16 is the same knob as cutoff, counted from the track's first page slot. The level is
    // changed too, but is not locked, so it shows the normal case next to the locked one.
    sound->setAttribute ("c16", 0.9);
    sound->setAttribute ("lev", 0.3);
    p.applySoundXml (1, *sound);

    EXPECT_FLOAT_EQ (normalised (p, cutoff), snapped (p, cutoff, 0.2f));
    // The base keeps the number as the sound gives it, without rounding to a knob step, so this
    // compares with 0.9 itself and not with snapped().
    EXPECT_FLOAT_EQ (p.baseParams.values[cutoff], 0.9f);
    EXPECT_FLOAT_EQ (normalised (p, level), snapped (p, level, 0.3f));

    p.setParamLocked (cutoff, false);
    // Unlocking brings the base value back into the parameter, where it is rounded: on a 0..127
    // knob, 0.9 becomes 114/127, about 0.898.
    EXPECT_FLOAT_EQ (normalised (p, cutoff), snapped (p, cutoff, 0.9f));
}

TEST (Sounds, AnUnknownMachineKeepsTheTrackMachineAndStillAppliesTheRest)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;
    const auto machine = machineOf (p, 2);

    // applySoundXml takes any root tag. The check on the tag belongs to loading from a file, as
    // the "state" case above shows.
    juce::XmlElement sound ("ANY_ROOT");
    sound.setAttribute ("machine", "no_such_machine");
    sound.setAttribute ("banque", "Autre");
    sound.setAttribute ("src", 99);
    sound.setAttribute ("c3", 0.25);
    sound.setAttribute ("c4", "nan");
    sound.setAttribute ("c5", -3.0);
    sound.setAttribute ("c6", 7.0);
    sound.setAttribute ("a2", "not a number");
    p.applySoundXml (2, sound);

    EXPECT_EQ (machineOf (p, 2), machine);
    EXPECT_EQ (p.trackBankNames[2], "Autre");
    // An input number that is too high is brought down to 6 and not rejected.
    EXPECT_EQ (p.getTrackSource (2), 6);
    EXPECT_FLOAT_EQ (normalised (p, pageSlot (2, 0, 3)), snapped (p, pageSlot (2, 0, 3), 0.25f));
    // Text that is not a usable number counts as 0, and numbers outside 0..1 go to the nearer end:
    // -3 gives 0 and 7 gives 1. One bad attribute does not stop the others from being applied.
    EXPECT_FLOAT_EQ (normalised (p, pageSlot (2, 0, 4)), 0.0f);
    EXPECT_FLOAT_EQ (normalised (p, pageSlot (2, 0, 5)), 0.0f);
    EXPECT_FLOAT_EQ (normalised (p, pageSlot (2, 0, 6)), 1.0f);
    EXPECT_FLOAT_EQ (normalised (p, assignSlot (2, 2)), 0.0f);

    // Without "banque" and "src" the track goes back to the built-in bank and input 0.
    p.applySoundXml (2, juce::XmlElement ("ZANTO_SOUND"));
    EXPECT_EQ (p.trackBankNames[2], "ROM");
    EXPECT_EQ (p.getTrackSource (2), 0);
}

TEST (Sounds, EqualityAllowsTinyNumberDifferencesButNotAnotherMachineOrBank)
{
    struct Case
    {
        const char* attribute;
        const char* value;
        bool equal;
    };

    // The tolerance lies between 0.0002 and 0.0003: 0.4998 still equals 0.5, while 0.5003 does
    // not. Text in place of a number, another input or an additional attribute makes the sounds
    // differ.
    const Case cases[] = {
        { "c0", "0.5", true },       { "c0", "0.5001", true },   { "c0", "0.4998", true },
        { "c0", "0.5003", false },   { "c0", "junk", false },    { "lev", "0.70019", true },
        { "machine", "sw_pulse", false }, { "banque", "Kit", false }, { "extra", "1", false },
        { "src", "2", false },
    };

    juce::XmlElement a ("ZANTO_SOUND");
    a.setAttribute ("machine", "sw_saw");
    a.setAttribute ("banque", "ROM");
    a.setAttribute ("src", 0);
    a.setAttribute ("c0", 0.5);
    a.setAttribute ("lev", 0.7);

    for (const auto& c : cases)
    {
        juce::XmlElement b (a);
        b.setAttribute (c.attribute, c.value);
        EXPECT_EQ (soundsEqual (a, b), c.equal) << c.attribute << "=" << c.value;
        // Both directions are tried because "extra" exists in b alone: a comparison that walked
        // the attributes of its first argument only would miss it one way round.
        EXPECT_EQ (soundsEqual (b, a), c.equal) << c.attribute << "=" << c.value;
    }
}

//==============================================================================
TEST (SoundCatalogue, MySoundsListsReadableSoundFilesInNaturalOrder)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;

    // Chosen to tell sort orders apart. Sorting by character code would put "Pad 9" before "bass",
    // and ignoring case without reading numbers would put "pad 10" before "Pad 9".
    for (auto* name : { "pad 10", "Pad 9", "bass" })
        ASSERT_TRUE (p.saveSound (0, name));

    soundsFolder().getChildFile ("broken.xml").replaceWithText ("<ZANTO_SOUND");
    soundsFolder().getChildFile ("foreign.xml").replaceWithText ("<ZANTO/>");
    // The content is a proper sound, so the leading dot is what keeps it out of the list.
    soundsFolder().getChildFile (".hidden.xml").replaceWithText ("<ZANTO_SOUND machine=\"sw_saw\"/>");

    LogCapture log;
    auto catalogue = p.buildSoundCatalogue (kSoundCategoryMine);
    juce::StringArray keys;

    for (const auto& e : catalogue)
    {
        keys.add (e.key);
        EXPECT_EQ (e.category, 0);
        EXPECT_EQ (e.label, e.key);
        EXPECT_EQ (e.machine, machineOf (p, 0));
        ASSERT_NE (e.sound, nullptr);
    }

    EXPECT_EQ (keys.joinIntoString ("|"), "bass|Pad 9|pad 10");
    // Unreadable files in the Sounds folder are left out silently, unlike unreadable presets,
    // which are logged.
    EXPECT_TRUE (log.lines.isEmpty());

    EXPECT_EQ (soundCategoryName (0), "MY SOUNDS");
    EXPECT_EQ (soundCategoryName (1), "PRESETS");
    EXPECT_EQ (soundCategoryName (2), "FACTORY");
    // A number outside the known categories falls back to the first name.
    EXPECT_EQ (soundCategoryName (-4), "MY SOUNDS");

    ASSERT_TRUE (p.applyCatalogueSound (4, catalogue[0]));
    EXPECT_EQ (machineOf (p, 4), machineOf (p, 0));
    // An entry left at its defaults is refused, so callers can tell from the result that the track
    // was not given a sound.
    EXPECT_FALSE (p.applyCatalogueSound (4, SoundCatalogueEntry()));

    // Empties the list it is given, so it has to come after the last use of its entries, and the
    // catalogue cannot be const here.
    destroySoundCatalogue (catalogue);
    EXPECT_TRUE (catalogue.empty());
}

TEST (SoundCatalogue, FactorySoundsCarryEachMachinesOwnKnobDefaults)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;
    const auto defaultSound = p.createSoundXml (0);

    const auto catalogue = p.buildSoundCatalogue (kSoundCategoryFactory);
    ASSERT_FALSE (catalogue.empty());

    // Starts below the first index so that machine 0 passes. The strict comparison then rules out
    // duplicates as well as a wrong order.
    int previous = -1;

    for (const auto& e : catalogue)
    {
        const int index = findMachine (e.key);
        ASSERT_GT (index, previous) << "registry order";
        previous = index;
        EXPECT_EQ (e.category, 2);
        EXPECT_EQ (e.machine, e.key);
        EXPECT_EQ (e.label, machineInfo (index).displayName);

        // Only the machine and its knobs differ from the default track 1 sound.
        auto expected = std::make_unique<juce::XmlElement> (*defaultSound);
        expected->setAttribute ("machine", e.key);

        // These eight knobs are copied from the entry itself, so the comparison below says nothing
        // about their values. They are checked further down, after the sound has been applied.
        for (int k = 0; k < 8; ++k)
            expected->setAttribute ("c" + juce::String (k), e.sound->getStringAttribute ("c" + juce::String (k)));

        EXPECT_TRUE (soundsEqual (*e.sound, *expected)) << e.key;

        // Applied to a track, it plays the machine with its default knobs.
        ASSERT_TRUE (p.applyCatalogueSound (5, e));
        EXPECT_EQ (machineOf (p, 5), e.key);

        // Compares plain knob values, not 0..1 values, with the registry defaults. The small
        // margin absorbs the rounding from the trip through the XML.
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR (p.paramSlots[(size_t) pageSlot (5, 0, k)].raw->load(), machineParamDefault (index, k), 1.0e-3)
                << e.key << " knob " << k;
    }

    // Built once: later requests share the same sounds.
    const auto again = p.buildSoundCatalogue (kSoundCategoryFactory);
    ASSERT_EQ (again.size(), catalogue.size());
    // Equal addresses prove sharing; a rebuilt list would hold equal sounds at other addresses.
    EXPECT_EQ (again[0].sound.get(), catalogue[0].sound.get());
}

TEST (SoundCatalogue, PresetSoundsSkipAndLogUnreadablePresetsAndUntouchedTracks)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;

    // "Alpha": track 1 with its own sound, track 3 with one step and the
    // default sound. Every other track is untouched and unused.
    auto pristine = p.createStateXml();
    giveTrackASound (p, 0);
    // Tracks count from 0 in code and from 1 in keys and labels, so track 2 appears as T3. The
    // single step is what gets it listed, since its sound is still the default.
    p.editReplacePattern (*patternWithSteps (2, { 0 }));
    auto alpha = p.createStateXml();
    writePreset ("Alpha", *alpha);

    // A long name is cut so that name and suffix take 29 characters.
    writePreset ("A very long preset name indeed", *alpha);

    juce::XmlElement foreign ("NOT_A_STATE");
    writePreset ("Foreign", foreign);
    ASSERT_TRUE (presetFile ("Broken").replaceWithText ("<ZANTO><PARAM"));
    // A readable preset in which each track is untouched and unused, so it must add neither an
    // entry nor a log line.
    writePreset ("Default", *pristine);

    LogCapture log;
    const auto catalogue = p.buildSoundCatalogue (kSoundCategoryPresets);
    juce::StringArray keys, labels;

    for (const auto& e : catalogue)
    {
        keys.add (e.key);
        labels.add (e.label);
        EXPECT_EQ (e.category, 1);
        EXPECT_LE (e.label.length(), 29);
    }

    // Entries are ordered by preset name and then by track. The same state under two names is
    // listed twice, as the preset is part of the key.
    EXPECT_EQ (keys.joinIntoString (","), "A very long preset name indeed|T1,A very long preset name indeed|T3,Alpha|T1,Alpha|T3");
    const auto suffix1 = " T1 " + machineInfo (findMachine ("fm_stat")).displayName;
    // The name is cut, not the suffix: with a suffix of 12 characters, 17 of the name's 30 remain.
    // Track and machine thus stay readable.
    EXPECT_EQ (labels[0], juce::String ("A very long preset name indeed").substring (0, 29 - suffix1.length()) + suffix1);
    EXPECT_EQ (labels[2], "Alpha" + suffix1);

    const auto* alpha1 = findEntry (catalogue, "Alpha|T1");
    ASSERT_NE (alpha1, nullptr);
    EXPECT_EQ (alpha1->preset, "Alpha");
    EXPECT_EQ (alpha1->track, 0);
    EXPECT_EQ (alpha1->machine, "fm_stat");
    // The processor's track has not changed since the preset was written, so its current sound
    // serves as the expected one.
    EXPECT_TRUE (soundsEqual (*alpha1->sound, *p.createSoundXml (0)));

    const auto* alpha3 = findEntry (catalogue, "Alpha|T3");
    ASSERT_NE (alpha3, nullptr);
    EXPECT_EQ (alpha3->track, 2);

    EXPECT_EQ (log.lines, juce::StringArray ("Sounds: preset illisible, saute : Broken",
                                             "Sounds: preset illisible, saute : Foreign"));

    // Cached: nothing is read again, so nothing is logged again...
    log.lines.clear();
    EXPECT_EQ (p.buildSoundCatalogue (kSoundCategoryPresets).size(), catalogue.size());
    EXPECT_TRUE (log.lines.isEmpty());

    // ... until the file changes.
    ASSERT_TRUE (presetFile ("Broken").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));
    p.buildSoundCatalogue (kSoundCategoryPresets);
    // The time was moved backwards, so a different time is enough to trigger a new read; it need
    // not be later. Foreign is not logged again because its file kept its time.
    EXPECT_EQ (log.lines, juce::StringArray ("Sounds: preset illisible, saute : Broken"));
}

TEST (SoundCatalogue, APresetsSoundDoesNotDependOnThePresetReadBeforeIt)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;

    // "A" changes track 2's level; "B" is an old state that leaves the level
    // out altogether, so it must read as the default level.
    const auto pristine = p.createStateXml();
    setNormalised (p, trackLevelSlot (1), 0.1f);
    writePreset ("A", *p.createStateXml());

    auto b = std::make_unique<juce::XmlElement> (*pristine);

    for (auto* param : b->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == paramIdLev (1))
        {
            // The element is deleted here, so the loop must end at once: the iterator would
            // otherwise step on from freed memory.
            b->removeChildElement (param, true);
            break;
        }

    writePreset ("B", *b);

    const auto catalogue = p.buildSoundCatalogue (kSoundCategoryPresets);
    // Shows that the changed level does get a track listed. Without this, the absence of B's track
    // 2 below would prove nothing: if A's 0.1 were carried over, B would be listed too.
    EXPECT_NE (findEntry (catalogue, "A|T2"), nullptr);
    EXPECT_EQ (findEntry (catalogue, "B|T2"), nullptr);
}

TEST (SoundCatalogue, BuildingTheCatalogueWritesNoFile)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;

    // A preset whose key learn would be written to Shortcuts.xml if the
    // catalogue's own processor were allowed to write it.
    giveTrackASound (p, 0);
    auto state = p.createStateXml();
    auto* key = state->createNewChildElement ("KEYLEARN");
    key->setAttribute ("controle", "step1");
    key->setAttribute ("key", 65);
    writePreset ("Keys", *state);
    ASSERT_TRUE (p.saveSound (0, "mine"));
    ASSERT_TRUE (presetFile ("Broken").replaceWithText ("<ZANTO"));
    // The file must be absent at the start, so that its creation would show up as a new entry in
    // the tree.
    ASSERT_FALSE (shortcutsFile().exists());

    // Taken after the last write made by the test itself, so any later difference comes from
    // building the catalogue.
    const auto before = treeOf (home.home);

    // Presets are requested twice, to cover the first read and the later request that can use the
    // cache. The broken preset takes the failure path along as well.
    for (int category : { 0, 1, 2, 1 })
        EXPECT_FALSE (p.buildSoundCatalogue (category).empty()) << category;

    EXPECT_EQ (treeOf (home.home), before);
}

} // namespace zanto::test
