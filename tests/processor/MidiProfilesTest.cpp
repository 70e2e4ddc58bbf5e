// MIDI profiles: named learn tables in the MidiProfiles folder, the two
// built-in ones, and the choice of a profile by the connected inputs.
#include "ProcessorRig.h"

#include "processor/MidiProfiles.h"
#include "support/ScopedHome.h"

#include <gtest/gtest.h>

#include <regex>

namespace zanto::test
{
namespace
{
const juce::String kLpd8 ("LPD8 (knobs CC 1-8)");
const juce::String kMpk218 ("MPK218 (knobs CC 70-77)");

/** A processor in a home of its own, with no connected inputs before or after. */
struct ProfileRig
{
    ProfileRig() { setMidiInputDevices ({}); }
    ~ProfileRig() { setMidiInputDevices ({}); }

    ZantoAudioProcessor& p() { return *rig.processor; }
    MidiLearnTable& table() { return rig.processor->midiLearn; }

    ScopedHome home;
    ProcessorRig rig;
};

juce::StringArray names (const std::vector<MidiProfileInfo>& list)
{
    juce::StringArray out;

    for (const auto& info : list)
        out.add (info.name);

    return out;
}

/** Every file below folder, as paths relative to it. */
juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray out;

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
        out.add (f.getRelativePathFrom (folder));

    out.sort (false);
    return out;
}
} // namespace

//==============================================================================
TEST (MidiProfiles, BuiltInsReplaceTheWholeTable)
{
    ProfileRig r;
    r.table().learnedCc[12].store (40);
    r.table().learnedCc[30].store (41);
    r.table().controlNames[14] = "level";

    struct Case { const juce::String& name; int firstCc; };
    const Case cases[] = { { kLpd8, 1 }, { kMpk218, 70 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (r.p().loadMidiProfile (c.name));
        EXPECT_EQ (r.table().currentMidiProfile, c.name);

        for (int k = 0; k < kNumLearnSlots; ++k)
            EXPECT_EQ (r.table().learnedCc[(size_t) k].load(), k < 8 ? c.firstCc + k : -1) << k;

        for (const auto& name : r.table().controlNames)
            EXPECT_TRUE (name.isEmpty());
    }

    // The next tick keeps the table and the profile's name.
    r.p().applyLearnedControls();
    const auto xml = juce::parseXML (midiLearnFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("profil"), kMpk218);
    EXPECT_EQ (xml->getNumChildElements(), 8);
}

TEST (MidiProfiles, SaveLoadListAndDelete)
{
    ProfileRig r;
    const auto folder = midiProfilesFolder();
    r.table().learnedCc[2].store (33);
    r.table().learnedCc[11].store (34);
    r.table().learnedCc[40].store (35);
    r.table().controlNames[40 - kNumFixedLearnSlots] = "barFill";
    r.table().learnedCc[41].store (36);   // bound but unnamed: not saved

    // Trimmed, and without a known input no device is recorded.
    ASSERT_TRUE (r.p().saveMidiProfile ("  My Pad  ", ""));
    const auto file = folder.getChildFile ("My Pad.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (r.table().currentMidiProfile, "My Pad");
    {
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "MIDIPROFIL");
        EXPECT_FALSE (xml->hasAttribute ("appareil"));
        EXPECT_EQ (xml->getNumChildElements(), 3);
    }

    // A device typed in, or else the first connected input, is recorded.
    ASSERT_TRUE (r.p().saveMidiProfile ("Typed", "Launchkey"));
    setMidiInputDevices ({ "nanoKONTROL2", "Other" });
    ASSERT_TRUE (r.p().saveMidiProfile ("pad 10", ""));
    ASSERT_TRUE (r.p().saveMidiProfile ("Pad 9", "Kbd"));
    setMidiInputDevices ({});

    const auto list = listMidiProfiles();
    EXPECT_EQ (names (list), juce::StringArray (kLpd8, kMpk218, "My Pad", "Pad 9", "pad 10", "Typed"));
    ASSERT_EQ (list.size(), 6u);
    EXPECT_TRUE (list[0].builtIn);
    EXPECT_EQ (list[0].deviceName, "LPD8");
    EXPECT_EQ (list[1].deviceName, "MPK218");
    EXPECT_FALSE (list[2].builtIn);
    EXPECT_EQ (list[2].deviceName, "");
    EXPECT_EQ (list[4].deviceName, "nanoKONTROL2");
    EXPECT_EQ (list[5].deviceName, "Launchkey");

    // Loading brings exactly the saved table back.
    ASSERT_TRUE (r.p().loadMidiProfile (kLpd8));
    ASSERT_TRUE (r.p().loadMidiProfile ("My Pad"));
    EXPECT_EQ (r.table().currentMidiProfile, "My Pad");
    EXPECT_EQ (r.table().learnedCc[0].load(), -1);
    EXPECT_EQ (r.table().learnedCc[2].load(), 33);
    EXPECT_EQ (r.table().learnedCc[11].load(), 34);
    EXPECT_EQ (r.table().learnedCc[40].load(), 35);
    EXPECT_EQ (r.p().getLearnControlName (40), "barFill");
    EXPECT_EQ (r.table().learnedCc[41].load(), -1);

    // Deleting moves the file to the trash; a second one of the same name
    // gets the time in its name.
    const auto trash = folder.getChildFile (".corbeille");
    ASSERT_TRUE (r.p().deleteMidiProfile ("My Pad"));
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (trash.getChildFile ("My Pad.xml").existsAsFile());
    EXPECT_EQ (r.table().currentMidiProfile, "");
    EXPECT_FALSE (r.p().deleteMidiProfile ("My Pad"));

    ASSERT_TRUE (r.p().saveMidiProfile ("My Pad", ""));
    ASSERT_TRUE (r.p().deleteMidiProfile ("My Pad"));
    const auto trashed = trash.findChildFiles (juce::File::findFiles, false, "My Pad - *.xml");
    ASSERT_EQ (trashed.size(), 1);
    EXPECT_TRUE (std::regex_match (trashed[0].getFileName().toStdString(),
                                   std::regex ("My Pad - [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{6}\\.xml")));
    EXPECT_EQ (r.table().currentMidiProfile, "");

    // The trash is not listed.
    EXPECT_EQ (names (listMidiProfiles()), juce::StringArray (kLpd8, kMpk218, "Pad 9", "pad 10", "Typed"));
}

TEST (MidiProfiles, RefusalsChangeNothing)
{
    ProfileRig r;
    const auto folder = midiProfilesFolder();
    r.table().learnedCc[5].store (50);
    r.table().currentMidiProfile = "Mine";

    EXPECT_FALSE (r.p().saveMidiProfile ("", ""));
    EXPECT_FALSE (r.p().saveMidiProfile ("   ", ""));
    EXPECT_FALSE (r.p().saveMidiProfile (kLpd8, ""));
    EXPECT_FALSE (r.p().saveMidiProfile (" " + kMpk218 + " ", ""));
    EXPECT_FALSE (r.p().deleteMidiProfile (kLpd8));
    EXPECT_FALSE (r.p().deleteMidiProfile ("missing"));
    EXPECT_FALSE (r.p().loadMidiProfile ("missing"));
    EXPECT_FALSE (folder.exists());

    // A profile that does not parse is listed without a device and not loaded.
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("Broken.xml").replaceWithText ("<MIDIPROFIL appareil=\"LPD8\"><MIDILEARN"));
    EXPECT_FALSE (r.p().loadMidiProfile ("Broken"));

    const auto list = listMidiProfiles();
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[2].name, "Broken");
    EXPECT_EQ (list[2].deviceName, "");

    EXPECT_EQ (r.table().learnedCc[5].load(), 50);
    EXPECT_EQ (r.table().currentMidiProfile, "Mine");
}

TEST (MidiProfiles, HostileNamesStayInsideTheFolder)
{
    ProfileRig r;
    const auto folder = midiProfilesFolder();
    r.table().learnedCc[1].store (7);
    r.p().applyLearnedControls();   // MidiLearn.xml, which no profile name may reach
    const auto learnText = midiLearnFile().loadFileAsString();
    const auto filesBefore = filesBelow (r.home.home);

    struct Case { const char* name; const char* fileName; };   // null: refused
    const Case cases[] = {
        { "../MidiLearn",             "..MidiLearn.xml" },
        { "../../../../tmp/zanto",    "........tmpzanto.xml" },
        { "/etc/passwd",              "etcpasswd.xml" },
        { "sub\\..\\x",               "sub..x.xml" },
        { "a:b*c?",                   "abc.xml" },
        { " tail :",                  "tail.xml" },
        { "..",                       nullptr },
        { " .. ",                     nullptr },
        { ".",                        nullptr },
        { "///",                      nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const bool saved = r.p().saveMidiProfile (c.name, "dev");
        EXPECT_EQ (saved, c.fileName != nullptr);

        if (c.fileName == nullptr)
            continue;

        // The profile is known by its file's name from then on.
        const auto file = folder.getChildFile (c.fileName);
        const auto listed = file.getFileNameWithoutExtension();
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (r.table().currentMidiProfile, listed);
        EXPECT_TRUE (r.p().loadMidiProfile (listed));
        EXPECT_EQ (r.table().learnedCc[1].load(), 7);
        EXPECT_TRUE (r.p().deleteMidiProfile (listed));
        EXPECT_FALSE (file.exists());
    }

    // Reading, loading and deleting through such names never reach outside.
    EXPECT_FALSE (r.p().loadMidiProfile ("../../MidiLearn"));
    EXPECT_FALSE (r.p().deleteMidiProfile ("../MidiLearn"));
    EXPECT_FALSE (r.p().deleteMidiProfile (".."));
    EXPECT_EQ (midiLearnFile().loadFileAsString(), learnText);

    // Every file written since lies in the profiles folder's trash.
    for (const auto& path : filesBelow (r.home.home))
    {
        if (! filesBefore.contains (path))
        {
            EXPECT_TRUE (path.contains ("MidiProfiles/.corbeille/")) << path;
        }
    }

    EXPECT_FALSE (juce::File ("/tmp/zanto.xml").exists());
}

TEST (MidiProfiles, ConnectedInputsChooseAProfileOncePerChange)
{
    ProfileRig r;
    ASSERT_TRUE (r.p().saveMidiProfile ("Studio keys", "Keystation"));

    // No inputs: nothing happens.
    r.p().applyLearnedControls();
    EXPECT_EQ (r.table().currentMidiProfile, "Studio keys");

    // A device whose name holds LPD8 in any case picks the built-in.
    setMidiInputDevices ({ "Port 1: akai lpd8 mk2" });
    r.p().applyLearnedControls();
    EXPECT_EQ (r.table().currentMidiProfile, kLpd8);
    EXPECT_EQ (r.table().learnedCc[0].load(), 1);

    // The user's own choice stands while the inputs stay the same.
    ASSERT_TRUE (r.p().loadMidiProfile ("Studio keys"));
    setMidiInputDevices ({ "Port 1: akai lpd8 mk2" });
    r.p().applyLearnedControls();
    EXPECT_EQ (r.table().currentMidiProfile, "Studio keys");

    // The first device that matches anything decides, in device order; the
    // built-ins are looked at first for each device.
    setMidiInputDevices ({ "USB Keystation 49", "MPK218" });
    r.p().applyLearnedControls();
    EXPECT_EQ (r.table().currentMidiProfile, "Studio keys");
    setMidiInputDevices ({ "Some synth", "MPK218 Port A", "Keystation" });
    r.p().applyLearnedControls();
    EXPECT_EQ (r.table().currentMidiProfile, kMpk218);
    EXPECT_EQ (r.table().learnedCc[7].load(), 77);

    // Unplugged, then plugged back: chosen again.
    r.p().clearMidiLearn (7);
    setMidiInputDevices ({});
    r.p().applyLearnedControls();
    EXPECT_EQ (r.table().learnedCc[7].load(), -1);
    setMidiInputDevices ({ "Some synth", "MPK218 Port A", "Keystation" });
    r.p().applyLearnedControls();
    EXPECT_EQ (r.table().learnedCc[7].load(), -1);   // already the profile in use: not reloaded

    // Devices nothing matches choose nothing.
    r.table().currentMidiProfile = "Mine";
    setMidiInputDevices ({ "Nothing known" });
    r.p().applyLearnedControls();
    EXPECT_EQ (r.table().currentMidiProfile, "Mine");
    EXPECT_EQ (getMidiInputDevices(), juce::StringArray ({ "Nothing known" }));
}

} // namespace zanto::test
