/*
 * Finds, lists, reads and compares sounds kept as XML files in one folder. Typed names and listed
 * names become paths by separate routes, but both start from soundsFolder, which makes sure the
 * folder exists on each call. Reading is bounded by the limits below, and getSoundMachine chains
 * the listed path with that reader. soundsEqual works on parsed elements alone and touches no
 * file.
 */
#include "SoundFiles.h"

#include "GuardedXml.h"
#include "PatternXml.h"
#include "SettingsFiles.h"

#include <cmath>

namespace zanto
{
namespace
{
// A sound file holds one element of about 75 short attributes (some 3 kB).
// Anything far larger is not one of ours and is not read.
constexpr GuardedXml::Limits kSoundLimits { 64 * 1024, 16 }; // a sound is one element

constexpr double kSoundTolerance = 2.0e-4; // two sounds whose numbers differ this little are one
} // namespace

juce::String soundCategoryName (int category)
{
    if (category == kSoundCategoryPresets)
        return "PRESETS";

    if (category == kSoundCategoryFactory)
        return "FACTORY";

    return "MY SOUNDS";
}

void destroySoundCatalogue (SoundCatalogue& catalogue)
{
    // clear() could keep the vector's capacity; the swapped temporary takes the storage with it
    // when the statement ends.
    SoundCatalogue().swap (catalogue);
}

juce::File soundsFolder()
{
    const auto folder = SettingsFiles::settingsFolder().getChildFile ("Sounds");
    folder.createDirectory();
    return folder;
}

juce::File soundFile (const juce::String& name)
{
    return SettingsFiles::childFile (soundsFolder(), name);
}

juce::File listedSoundFile (const juce::String& name)
{
    return SettingsFiles::listedChildFile (soundsFolder(), name);
}

juce::StringArray listSounds()
{
    juce::StringArray names;

    for (const auto& f : soundsFolder().findChildFiles (juce::File::findFiles, false, "*.xml"))
        if (! f.getFileName().startsWithChar ('.'))
            names.add (f.getFileNameWithoutExtension());

    names.sortNatural();
    return names;
}

std::unique_ptr<juce::XmlElement> readSoundFile (const juce::File& file)
{
    return GuardedXml::readFile (file, kSoundLimits);
}

juce::String getSoundMachine (const juce::String& name)
{
    if (auto root = readSoundFile (listedSoundFile (name)))
        return root->getStringAttribute ("machine");

    return {};
}

bool soundsEqual (const juce::XmlElement& a, const juce::XmlElement& b)
{
    // With equal counts and unique names, finding each of a's attributes in b also proves b has no
    // extra one.
    if (a.getNumAttributes() != b.getNumAttributes())
        return false;

    for (int i = 0; i < a.getNumAttributes(); ++i)
    {
        const auto& name = a.getAttributeName (i);

        if (! b.hasAttribute (name))
            return false;

        const auto& left = a.getAttributeValue (i);
        const auto right = b.getStringAttribute (name);

        if (left == right)
            continue;

        if (name == "machine" || name == "banque")
            return false;

        const double x = parseDoubleSafely (left);
        const double y = parseDoubleSafely (right);

        // Written as a negated <= so that a NaN difference counts as unequal. 0.5 and 0.5001
        // match; 0.5 and 0.5003 do not.
        if (! (std::abs (x - y) <= kSoundTolerance))
            return false;
    }

    return true;
}

} // namespace zanto
