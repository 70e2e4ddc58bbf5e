// The processor's side of the preset library: saving, loading, reloading,
// renaming and deleting presets, the last preset used, the reset to the
// default instrument and the import of preset packs. Message thread.
#include "ZantoAudioProcessor.h"

#include "PresetLibrary.h"
#include "PresetPacks.h"
#include "SettingsFiles.h"

#include "engine/UserBanks.h"

namespace zanto
{
namespace
{
void setPatternSelectDeep (juce::XmlElement& e, int pattern)
{
    for (auto* child : e.getChildIterator())
    {
        if (child->hasTagName ("PARAM") && child->getStringAttribute ("id") == "pattern_select")
            child->setAttribute ("value", pattern);

        setPatternSelectDeep (*child, pattern);
    }
}
} // namespace

//==============================================================================
bool ZantoAudioProcessor::savePreset (const juce::String& name)
{
    auto xml = createStateXml();
    if (xml == nullptr)
        return false;

    // A name that cannot be a file inside the Presets folder is refused
    // rather than written as ".xml" or outside it.
    const auto file = presetFile (name);
    if (file == juce::File())
        return false;

    backupPresetVersion (file);

    if (! SettingsFiles::replaceWithXml (file, *xml))
        return false;

    currentPresetName = name;
    currentPresetFile = file;
    writeLastPreset (file);
    return true;
}

bool ZantoAudioProcessor::loadPresetFile (const juce::File& file, bool resetSequencer)
{
    auto xml = readPresetXml (file);
    if (xml == nullptr)
        return false;

    // A document of another kind parses, changes nothing, and still counts
    // as loaded.
    applyStateXml (*xml, resetSequencer);
    setLiveMode (false);

    currentPresetName = file.getFileNameWithoutExtension();
    currentPresetFile = file;
    writeLastPreset (file);
    return true;
}

bool ZantoAudioProcessor::loadPreset (const juce::String& name, bool resetSequencer)
{
    const auto file = presetFile (name);
    return file != juce::File() && loadPresetFile (file, resetSequencer);
}

bool ZantoAudioProcessor::reloadCurrentPreset()
{
    if (! currentPresetFile.existsAsFile())
        return false;

    auto xml = readPresetXml (currentPresetFile);
    if (xml == nullptr)
        return false;

    // The reload brings the file's sound and patterns back but not its
    // pattern position: the pattern playing now stays current.
    const int playing = juce::jlimit (0, kMotifBankSize - 1, currentPattern.load());
    setPatternSelectDeep (*xml, playing);

    const int queued = queuedPatternIndex;
    const int track = uiTrack.load();
    const int page = uiPage.load();

    std::array<int, kNumLearnSlots> learnedControllers {};
    for (int s = 0; s < kNumLearnSlots; ++s)
        learnedControllers[(size_t) s] = midiLearn.learnedCc[(size_t) s].load();
    const auto learnedNames = midiLearn.controlNames;
    const auto keptShortcuts = shortcuts;

    applyStateXml (*xml, false);

    for (int s = 0; s < kNumLearnSlots; ++s)
        midiLearn.learnedCc[(size_t) s].store (learnedControllers[(size_t) s]);
    midiLearn.controlNames = learnedNames;
    shortcuts = keptShortcuts;

    uiTrack.store (juce::jlimit (0, kNumTracks - 1, track));
    uiPage.store (juce::jlimit (0, 6, page));

    if (queued >= 0 && queued != currentPattern.load())
    {
        if (auto* select = parameters.getParameter ("pattern_select"))
            select->setValueNotifyingHost (select->convertTo0to1 ((float) queued));

        updatePatternSelection();
    }

    return true;
}

void ZantoAudioProcessor::resetToDefaults()
{
    // A freshly built processor holds the default instrument; it never
    // installs factory content (only the first processor of a process does).
    std::unique_ptr<juce::XmlElement> defaults;
    {
        auto fresh = std::make_unique<ZantoAudioProcessor>();
        fresh->writesSettingsFiles = false;
        defaults = fresh->createStateXml();
    }

    if (defaults != nullptr)
        applyStateXml (*defaults, true);

    setLiveMode (false);
    currentPresetName = {};
    currentPresetFile = juce::File();
}

bool ZantoAudioProcessor::renamePreset (const juce::String& oldName, const juce::String& newName)
{
    const auto source = presetFile (oldName);
    const auto target = presetFile (newName);

    if (newName.isEmpty() || newName == oldName || source == juce::File() || target == juce::File()
        || ! source.existsAsFile() || target.existsAsFile() || target.exists())
        return false;

    const bool wasFavourite = oldName.isNotEmpty() && loadFavourites().contains (oldName);

    if (! source.moveFileTo (target))
        return false;

    if (wasFavourite)
    {
        setFavourite (oldName, false);
        setFavourite (newName, true);
    }

    return loadPresetFile (target, false);
}

bool deletePreset (ZantoAudioProcessor& processor, const juce::String& name)
{
    const auto file = presetFile (name);
    if (! file.existsAsFile())
        return false;

    // A name already in the trash gets the time-stamped form, and one more
    // deletion within the same second a numbered one: nothing trashed is lost.
    if (! SettingsFiles::moveToTrash (file, presetsFolder().getChildFile (".corbeille")))
        return false;

    setFavourite (name, false);

    if (processor.currentPresetFile == file)
    {
        processor.currentPresetFile = juce::File();
        processor.currentPresetName = {};
    }

    return true;
}

//==============================================================================
void ZantoAudioProcessor::writeLastPreset (const juce::File& file)
{
    if (file != juce::File())
        SettingsFiles::replaceWithText (lastPresetFile(), file.getFileNameWithoutExtension());
}

bool ZantoAudioProcessor::loadLastPreset()
{
    const auto file = readLastPresetFile();
    return file.existsAsFile() && loadPresetFile (file, true);
}

void ZantoAudioProcessor::recallLastPresetOnce()
{
    // Only the standalone program reopens the last preset, and only with its
    // first editor: the plug-in's host restores its own state.
    if (! isStandalone() || lastPresetRecalled)
        return;

    lastPresetRecalled = true;
    loadLastPreset();
}

//==============================================================================
PackImportResult ZantoAudioProcessor::importPresetPack (const juce::File& pack)
{
    auto result = importPackFiles (pack, presetsFolder(), userSamplesFolder());

    // New sample folders become banks.
    if (result.samplesAdded > 0)
        reloadBanks();

    return result;
}

} // namespace zanto
