/*
 * Offers learn tables as named profiles, some built from a table in the code and others kept as
 * XML files in a settings subfolder. Both kinds become a root element with MIDILEARN children, so
 * loadMidiProfile applies them in the same way. Saving writes the present table under a cleaned
 * name, and deleting moves the file to a trash folder. autoSelectMidiProfile compares the shared
 * list of connected inputs with the device text of each profile and loads the first match. The
 * name of the profile in use is kept in midiLearn.currentMidiProfile.
 */
#include "MidiProfiles.h"
#include "GuardedXml.h"
#include "SettingsFiles.h"
#include "ZantoAudioProcessor.h"

#include <algorithm>

namespace zanto
{
namespace
{
struct BuiltInProfile
{
    // Also the key by which a profile is loaded, and a name that saveMidiProfile refuses for user
    // files.
    const char* name;
    // Looked for inside the input's name, ignoring case, so "LPD8" matches an input called "lpd8
    // midi 1".
    const char* device;
    int firstCc;    // encoders 1..8 on firstCc..firstCc + 7
};

// These are listed ahead of the user files, so for the same input a built-in profile is selected
// before a user's.
constexpr BuiltInProfile kBuiltInProfiles[] = {
    { "LPD8 (knobs CC 1-8)", "LPD8", 1 },
    { "MPK218 (knobs CC 70-77)", "MPK218", 70 },
};

// A full learn table is about 10 KB with 113 elements: anything far beyond
// that is not one. A table is two levels deep (MIDIGLOBAL or MIDIPROFIL >
// MIDILEARN).
constexpr GuardedXml::Limits kLearnLimits { 256 * 1024, 16, 4096 };

// Being local statics, the lock and the list are built on first use, whatever the order in which
// other globals are initialised.
juce::CriticalSection& deviceListLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::StringArray& deviceList()
{
    static juce::StringArray names;
    return names;
}

// Lies inside the profiles folder; listMidiProfiles does not search subfolders, so deleted
// profiles stay out of the list.
constexpr const char* kTrashFolderName = ".corbeille";
} // namespace

//==============================================================================
juce::File midiLearnFile()
{
    return SettingsFiles::settingsFolder().getChildFile ("MidiLearn.xml");
}

juce::File midiProfilesFolder()
{
    return SettingsFiles::settingsFolder().getChildFile ("MidiProfiles");
}

bool isBuiltInMidiProfile (const juce::String& name)
{
    for (const auto& profile : kBuiltInProfiles)
        if (name == profile.name)
            return true;

    return false;
}

std::unique_ptr<juce::XmlElement> builtInMidiProfileXml (const juce::String& name)
{
    for (const auto& profile : kBuiltInProfiles)
    {
        if (name != profile.name)
            continue;

        auto root = std::make_unique<juce::XmlElement> ("MIDIPROFIL");

        for (int k = 0; k < 8; ++k)
        {
            auto* child = root->createNewChildElement ("MIDILEARN");
            child->setAttribute ("encodeur", k);
            // For firstCc 70, slot 0 gets controller 70 and slot 7 gets 77.
            child->setAttribute ("cc", profile.firstCc + k);
        }

        return root;
    }

    return nullptr;
}

std::unique_ptr<juce::XmlElement> readLearnDocument (const juce::File& file)
{
    return GuardedXml::readFile (file, kLearnLimits);
}

std::vector<MidiProfileInfo> listMidiProfiles()
{
    std::vector<MidiProfileInfo> list;

    for (const auto& profile : kBuiltInProfiles)
        list.push_back ({ profile.name, profile.device, true });

    auto files = midiProfilesFolder().findChildFiles (juce::File::findFiles, false, "*.xml");

    // Natural order puts "Pad 2" before "Pad 10"; the false makes the comparison ignore case.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFileName().compareNatural (b.getFileName(), false) < 0;
    });

    for (const auto& file : files)
    {
        MidiProfileInfo info;
        info.name = file.getFileNameWithoutExtension();

        // Each call parses every user file just for this attribute, so avoid calling it on every
        // tick.
        if (auto root = readLearnDocument (file))
            info.deviceName = root->getStringAttribute ("appareil");

        list.push_back (info);
    }

    return list;
}

void setMidiInputDevices (const juce::StringArray& names)
{
    const juce::ScopedLock lock (deviceListLock());
    deviceList() = names;
}

juce::StringArray getMidiInputDevices()
{
    // The returned copy is made before the lock is released, so callers can go through it without
    // holding the lock.
    const juce::ScopedLock lock (deviceListLock());
    return deviceList();
}

//==============================================================================
bool ZantoAudioProcessor::loadMidiProfile (const juce::String& name)
{
    // Built-in names are tried first, so a file with the same name in the folder is not reached.
    auto root = builtInMidiProfileXml (name);

    if (root == nullptr)
    {
        const auto file = SettingsFiles::childFile (midiProfilesFolder(), name);

        if (file == juce::File())
            return false;

        root = readLearnDocument (file);

        if (root == nullptr)
            return false;
    }

    // Every failure has returned by now, so a profile that cannot be read leaves both the table
    // and the current name untouched.
    applyMidiLearnXml (*root);
    midiLearn.currentMidiProfile = name;
    return true;
}

bool ZantoAudioProcessor::saveMidiProfile (const juce::String& name, const juce::String& device)
{
    // Trimmed on both sides of the legal rule: removing a character may
    // leave a blank at an end.
    const auto legal = SettingsFiles::legalName (name.trim()).trim();

    // The cleaned name is tested, not the typed one, because cleaning could turn a different text
    // into a built-in name.
    if (legal.isEmpty() || isBuiltInMidiProfile (legal))
        return false;

    const auto file = SettingsFiles::childFile (midiProfilesFolder(), legal);

    if (file == juce::File())
        return false;

    juce::XmlElement root ("MIDIPROFIL");
    auto appareil = device;

    // Without a given device, the first connected input is recorded. With none connected the
    // attribute is left out, and autoSelectMidiProfile passes over the profile.
    if (appareil.isEmpty())
    {
        const auto devices = getMidiInputDevices();

        if (! devices.isEmpty())
            appareil = devices[0];
    }

    if (appareil.isNotEmpty())
        root.setAttribute ("appareil", appareil);

    midiLearn.writeLearnChildren (root);

    if (! SettingsFiles::replaceWithXml (file, root))
        return false;

    // Set only once the file is written, and to the cleaned name, which is the one the list will
    // show.
    midiLearn.currentMidiProfile = legal;
    return true;
}

bool ZantoAudioProcessor::deleteMidiProfile (const juce::String& name)
{
    if (isBuiltInMidiProfile (name))
        return false;

    const auto folder = midiProfilesFolder();
    const auto file = SettingsFiles::childFile (folder, name);

    if (! file.existsAsFile())
        return false;

    if (! SettingsFiles::moveToTrash (file, folder.getChildFile (kTrashFolderName)))
        return false;

    // Only the name is dropped; the bindings the profile brought stay in use.
    if (midiLearn.currentMidiProfile == name)
        midiLearn.currentMidiProfile.clear();

    return true;
}

void ZantoAudioProcessor::autoSelectMidiProfile()
{
    const auto devices = getMidiInputDevices();

    if (devices.isEmpty())
    {
        // Forgetting the inputs makes plugging the same device back in count as a change.
        midiLearn.lastDeviceSignature.clear();
        return;
    }

    // Only a change in the connected inputs chooses a profile: the user's
    // own choice stands until then.
    const auto signature = devices.joinIntoString ("|");

    if (signature == midiLearn.lastDeviceSignature)
        return;

    // Stored before the search, so inputs that match no profile do not cause every file to be
    // parsed again on each call.
    midiLearn.lastDeviceSignature = signature;

    const auto profiles = listMidiProfiles();

    // The order of the inputs decides first, then the order of the profiles: a match for the first
    // input beats any match for the second.
    for (const auto& device : devices)
    {
        for (const auto& profile : profiles)
        {
            if (profile.deviceName.isEmpty() || ! device.containsIgnoreCase (profile.deviceName))
                continue;

            // A profile already in use is not loaded again, which keeps bindings learned since it
            // was loaded.
            if (profile.name != midiLearn.currentMidiProfile)
                loadMidiProfile (profile.name);

            return;
        }
    }
}

} // namespace zanto
