#include "PresetLibrary.h"

#include "GuardedXml.h"
#include "SettingsFiles.h"
#include "StateLimits.h"
#include "ZantoAudioProcessor.h"

#include <algorithm>
#include <vector>

namespace zanto
{
namespace
{
const juce::String kXml = ".xml";

// A list of every preset is a few hundred kilobytes.
constexpr GuardedXml::Limits kFavouritesLimits { 4 * 1024 * 1024, 16 }; // FAVORIS > PRESET

bool isDigits (const juce::String& s)
{
    return s.isNotEmpty() && s.containsOnly ("0123456789");
}

/** "YYYY-MM-DD HHMMSS" exactly. */
bool isTimeStamp (const juce::String& s)
{
    return s.length() == 17
        && isDigits (s.substring (0, 4)) && s[4] == '-'
        && isDigits (s.substring (5, 7)) && s[7] == '-'
        && isDigits (s.substring (8, 10)) && s[10] == ' '
        && isDigits (s.substring (11, 17));
}

/** The hidden name a whole-file write uses while it runs (".<stem>_temp<hex>.xml"):
    another instance may be saving right now, and such a file is no preset. */
bool isWriteInProgress (const juce::File& f)
{
    const auto stem = f.getFileNameWithoutExtension();
    const int mark = stem.lastIndexOf ("_temp");
    return stem.startsWithChar ('.') && mark > 0
        && stem.length() > mark + 5 && stem.substring (mark + 5).containsOnly ("0123456789abcdefABCDEF");
}

struct Version
{
    juce::File file;
    juce::int64 modified = 0;
    juce::String stamp;
    int copy = 1;       // the n of " (n)", 1 without
};

/** Parses "<stem> - <time stamp>[ (n)].xml"; false for any other name. */
bool parseVersionName (const juce::String& fileName, const juce::String& stem, Version& v)
{
    const auto head = stem + " - ";
    if (! fileName.startsWith (head) || ! fileName.endsWith (kXml))
        return false;

    const auto rest = fileName.substring (head.length(), fileName.length() - kXml.length());
    if (rest.length() < 17 || ! isTimeStamp (rest.substring (0, 17)))
        return false;

    v.stamp = rest.substring (0, 17);
    const auto suffix = rest.substring (17);
    if (suffix.isEmpty())
        return true;

    if (! suffix.startsWith (" (") || ! suffix.endsWith (")"))
        return false;

    const auto n = suffix.substring (2, suffix.length() - 1);
    if (! isDigits (n) || n.length() > 6)
        return false;

    v.copy = n.getIntValue();
    return true;
}
} // namespace

//==============================================================================
juce::File presetsFolder()
{
    auto folder = SettingsFiles::settingsFolder().getChildFile ("Presets");
    folder.createDirectory();
    return folder;
}

juce::File presetFile (const juce::String& name)
{
    return SettingsFiles::childFile (presetsFolder(), name, kXml);
}

juce::StringArray listPresets()
{
    juce::StringArray names;

    for (const auto& f : presetsFolder().findChildFiles (juce::File::findFiles, false, "*.xml"))
        if (! isWriteInProgress (f))
            names.add (f.getFileNameWithoutExtension());

    names.sortNatural();
    return names;
}

bool presetFileExists (const juce::String& name)
{
    return presetFile (name).existsAsFile();
}

void dropMissingPresets (juce::StringArray& list)
{
    for (int i = list.size(); --i >= 0;)
        if (! presetFileExists (list[i]))
            list.remove (i);
}

//==============================================================================
juce::File favouritesFile()
{
    return presetsFolder().getChildFile (".favoris");
}

juce::StringArray readFavourites()
{
    juce::StringArray names;
    const auto file = favouritesFile();
    if (! file.existsAsFile())
        return names;

    // Shared by every instance and open to anything: a list of every preset
    // is a few hundred kilobytes, so a file far beyond that or one that could
    // nest past the parser's stack reads as no favourites.
    const auto xml = GuardedXml::readFile (file, kFavouritesLimits);
    if (xml == nullptr || ! xml->hasTagName ("FAVORIS"))
        return names;

    for (auto* e : xml->getChildWithTagNameIterator ("PRESET"))
        names.addIfNotAlreadyThere (e->getStringAttribute ("nom"));

    return names;
}

void saveFavourites (juce::StringArray list)
{
    dropMissingPresets (list);
    list.sortNatural();

    const auto file = favouritesFile();
    if (list.isEmpty())
    {
        file.deleteFile();
        return;
    }

    juce::XmlElement root ("FAVORIS");
    for (const auto& name : list)
        root.createNewChildElement ("PRESET")->setAttribute ("nom", name);

    SettingsFiles::replaceWithXml (file, root);
}

juce::StringArray loadFavourites()
{
    auto list = readFavourites();
    dropMissingPresets (list);
    list.sortNatural();
    return list;
}

bool isFavourite (const juce::String& name)
{
    return name.isNotEmpty() && loadFavourites().contains (name);
}

void setFavourite (const juce::String& name, bool on)
{
    if (name.isEmpty())
        return;

    auto list = readFavourites();
    if (on)
        list.addIfNotAlreadyThere (name);
    else
        list.removeString (name);

    saveFavourites (list);
}

juce::StringArray listPresetsFavouritesFirst()
{
    auto result = loadFavourites();
    const auto favourites = result;

    for (const auto& name : listPresets())
        if (! favourites.contains (name))
            result.add (name);

    return result;
}

//==============================================================================
juce::File lastPresetFile()
{
    return presetsFolder().getChildFile (".dernier");
}

juce::File readLastPresetFile()
{
    const auto file = lastPresetFile();
    if (! file.existsAsFile())
        return {};

    // The file holds the loaded file's own name, which opens exactly that
    // file ("Pad#2" is Pad#2.xml, not the legal Pad2.xml). It is shared with
    // every other instance and may have been written by anything, so a text
    // that would leave the Presets folder names nothing. A preset name is a
    // file name: anything longer is not one.
    if (file.getSize() > 4096)
        return {};

    const auto name = file.loadFileAsString().trim();
    return SettingsFiles::listedChildFile (presetsFolder(), name, kXml);
}

//==============================================================================

juce::Array<juce::File> listPresetVersions (const juce::File& versions, const juce::String& presetStem)
{
    std::vector<Version> found;

    for (const auto& f : versions.findChildFiles (juce::File::findFiles, false, "*.xml"))
    {
        Version v;
        if (parseVersionName (f.getFileName(), presetStem, v))
        {
            v.file = f;
            v.modified = f.getLastModificationTime().toMilliseconds();
            found.push_back (v);
        }
    }

    // Newest first; backups of one millisecond fall back to their names'
    // time stamp and copy number, so the order is the order they were made.
    std::sort (found.begin(), found.end(), [] (const Version& a, const Version& b)
    {
        if (a.modified != b.modified) return a.modified > b.modified;
        if (a.stamp != b.stamp)       return a.stamp > b.stamp;
        return a.copy > b.copy;
    });

    juce::Array<juce::File> result;
    for (const auto& v : found)
        result.add (v.file);
    return result;
}

void backupPresetVersion (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    const auto versions = file.getParentDirectory().getChildFile (".versions");
    if (! versions.isDirectory() && ! versions.createDirectory().wasOk())
        return;

    // Copied through a buffer: a full state is over a hundred megabytes,
    // and the save that makes this backup holds its own state meanwhile.
    const auto stem = file.getFileNameWithoutExtension();
    const auto target = SettingsFiles::uniqueStampedFile (versions, stem, kXml);
    if (! SettingsFiles::replaceWithCopy (target, file))
        return;

    const auto all = listPresetVersions (versions, stem);
    for (int i = kMaxPresetVersions; i < all.size(); ++i)
        all.getReference (i).deleteFile();
}

//==============================================================================
std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file)
{
    return GuardedXml::readFile (file, { kMaxStateFileBytes, kMaxStateDepth });
}

} // namespace zanto
