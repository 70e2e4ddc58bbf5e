#pragma once

#include <juce_core/juce_core.h>

namespace zanto
{

class ZantoAudioProcessor;

/** The preset library: one state XML file per preset in the Presets folder
    of the settings folder, with version backups (".versions"), a trash
    (".corbeille"), the favourites (".favoris") and the last preset used
    (".dernier").

    Message thread only. Nothing is cached: every call reads the files, so
    several instances sharing the folder always see each other's changes.
    Every name given to an operation passes the legal-file-name rule and
    must name a file directly inside the Presets folder
    (SettingsFiles::childFile); a name that cannot is treated as a preset
    that does not exist. The last-preset file alone names a file as it
    stands (SettingsFiles::listedChildFile). */

/** settings folder/"Presets", created when missing. */
juce::File presetsFolder();

/** Presets/<legal name>.xml, or an invalid File when name cannot name a
    file directly inside the Presets folder (empty, "..", ...). */
juce::File presetFile (const juce::String& name);

/** The listed names (file names without ".xml") of the "*.xml" files
    directly in the Presets folder, in natural order. */
juce::StringArray listPresets();

/** True when Presets/<legal name>.xml exists as a file. */
bool presetFileExists (const juce::String& name);

/** Removes, from the end towards the start, every name whose preset file
    does not exist. */
void dropMissingPresets (juce::StringArray& list);

//==============================================================================
/** Presets/".favoris". */
juce::File favouritesFile();

/** The "nom" of every PRESET of ".favoris" (root FAVORIS), in file order,
    each name once; empty when the file is missing, unreadable or not a
    favourites list. */
juce::StringArray readFavourites();

/** Drops missing presets, sorts naturally and writes ".favoris" whole, or
    deletes it when nothing is left. A failed write is not reported. */
void saveFavourites (juce::StringArray list);

/** The favourites whose preset file exists, in natural order. */
juce::StringArray loadFavourites();

/** False for an empty name; else whether loadFavourites contains name exactly. */
bool isFavourite (const juce::String& name);

/** Adds name (once) or removes every entry equal to it; nothing for an empty name. */
void setFavourite (const juce::String& name, bool on);

/** The favourites, then every other preset, each part in natural order. */
juce::StringArray listPresetsFavouritesFirst();

//==============================================================================
/** Presets/".dernier": the listed name of the preset last saved or loaded. */
juce::File lastPresetFile();

/** The preset named in ".dernier" (trimmed, otherwise unchanged: the file
    it names, not its legal form), or an invalid File when there is none or
    it names nothing directly inside the Presets folder. */
juce::File readLastPresetFile();

//==============================================================================
/** The number of backups of one preset that a save keeps. */
constexpr int kMaxPresetVersions = 20;

/** When file exists: copies it whole into <its folder>/".versions" as
    "<name> - <time stamp>.xml" (with " (2)", " (3)", ... added when a backup
    of the same second exists, so none is lost), then deletes all but the 20
    newest backups of that preset. Backups of other presets, even ones whose
    names start the same way, are never touched. Failures are not reported. */
void backupPresetVersion (const juce::File& file);

/** The backups of the preset file's name in versions, newest first. */
juce::Array<juce::File> listPresetVersions (const juce::File& versions, const juce::String& presetStem);

/** Moves Presets/<legal name>.xml into Presets/".corbeille" (a clashing name
    gets the time-stamped form), drops it from the favourites and, when it
    is processor's current preset, clears the current preset. False when the
    file does not exist or cannot be moved. */
bool deletePreset (ZantoAudioProcessor& processor, const juce::String& name);

/** Parses a preset or state file: null when it is missing, larger than any
    state the instrument writes allows for (kMaxStateFileBytes), nested
    deeper than a state, or not a whole document (cut off, damaged, a
    document type). */
std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file);

} // namespace zanto
