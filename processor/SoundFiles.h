#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace zanto
{

/*  Sound files: one track's sound (machine, sample bank, FX input, the 56
    page parameters, the level and the 14 modulation assignments) as a
    ZANTO_SOUND element, kept as <name>.xml in the "Sounds" folder of the
    settings folder.

    The sound catalogue lists, for the panel's sound browser, the user's
    sound files (MY SOUNDS), every track sound found in the presets
    (PRESETS) and one factory sound per machine (FACTORY). The processor
    builds it (ZantoAudioProcessor::buildSoundCatalogue).

    Message thread only: everything here touches files or allocates.
*/

/** One sound of the catalogue. The sound XML is shared with the process-wide
    caches, so it is never changed through an entry. */
struct SoundCatalogueEntry
{
    int category = 0;            // 0 MY SOUNDS, 1 PRESETS, 2 FACTORY
    juce::String key;            // file name, "<preset>|T<n>" or machine id
    juce::String label;
    juce::String preset;         // PRESETS only
    int track = 0;               // PRESETS: the track 0..5 in the preset
    juce::String machine;        // registry id
    std::shared_ptr<const juce::XmlElement> sound;
};

using SoundCatalogue = std::vector<SoundCatalogueEntry>;

constexpr int kSoundCategoryMine = 0;
constexpr int kSoundCategoryPresets = 1;
constexpr int kSoundCategoryFactory = 2;

/** 1 "PRESETS", 2 "FACTORY", anything else "MY SOUNDS". */
juce::String soundCategoryName (int category);

/** Releases the entries and their references to the sound XMLs. */
void destroySoundCatalogue (SoundCatalogue& catalogue);

/** settings folder/"Sounds", created when missing. */
juce::File soundsFolder();

/** Sounds/<legal name>.xml for a typed name (saving), or an invalid File
    when the legal name is empty or would not lie directly inside the
    folder. */
juce::File soundFile (const juce::String& name);

/** Sounds/<name>.xml for a name as listSounds gives it, unchanged ("Kick #1"
    is "Kick #1.xml"), or an invalid File when it would not be exactly that
    file directly inside the folder. */
juce::File listedSoundFile (const juce::String& name);

/** The names (without ".xml") of the "*.xml" files directly in the Sounds
    folder that do not begin with ".", in natural order. */
juce::StringArray listSounds();

/** The "machine" attribute of Sounds/<name>.xml, name unchanged (any root
    tag); empty when the file is missing or does not parse. */
juce::String getSoundMachine (const juce::String& name);

/** The parsed document of a sound file, or null when the file is missing,
    far larger than any sound, or not a whole document. The root tag is not
    checked. */
std::unique_ptr<juce::XmlElement> readSoundFile (const juce::File& file);

/** Two sounds are equal when they have the same number of attributes and
    each attribute of a exists in b with the same text or, for any attribute
    but "machine" and "banque", a number within 2e-4. */
bool soundsEqual (const juce::XmlElement& a, const juce::XmlElement& b);

} // namespace zanto
