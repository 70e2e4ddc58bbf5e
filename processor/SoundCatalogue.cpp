// The sound catalogue of the panel's sound browser: the user's sound files,
// the track sounds found in the presets, and one factory sound per machine.
// Message thread.
#include "ZantoAudioProcessor.h"

#include "PatternXml.h"
#include "PresetLibrary.h"

#include "engine/machines/MachineRegistry.h"

#include <map>

namespace zanto
{
namespace
{
constexpr int kMaxLabelLength = 29; // preset name and suffix together, as the browser shows them

/** What one preset file gave, valid while its time and size are unchanged. */
struct PresetRecord
{
    juce::Time modified;
    juce::int64 size = 0;
    SoundCatalogue entries;
};

/** The process-wide caches: the factory sounds, built once, and the sounds
    of each preset file by full path. They go with the framework at shutdown
    (before the leak checks), and are built again should it start anew. */
class SoundCatalogueCache final : public juce::DeletedAtShutdown
{
public:
    ~SoundCatalogueCache() override { clearSingletonInstance(); }

    bool factoryBuilt = false;
    SoundCatalogue factory;
    std::map<juce::String, PresetRecord> presets;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (SoundCatalogueCache)
};

JUCE_IMPLEMENT_SINGLETON (SoundCatalogueCache)

/** A processor built only to turn files into sounds: it keeps no timer and
    never writes a settings file (a preset's KEYLEARN would otherwise write
    "Shortcuts.xml" when none exists). */
std::unique_ptr<ZantoAudioProcessor> makeScratchProcessor()
{
    auto p = std::make_unique<ZantoAudioProcessor>();
    p->stopTimer();
    p->writesSettingsFiles = false;
    return p;
}

/** Tracks 0..5 that have at least one step in some pattern of the state. */
std::array<bool, kNumTracks> tracksWithSteps (const juce::XmlElement& state)
{
    std::array<bool, kNumTracks> steps {};

    for (auto* motif : state.getChildWithTagNameIterator ("MOTIF"))
        for (auto* piste : motif->getChildWithTagNameIterator ("PISTE"))
        {
            const int t = readIntAttribute (*piste, "i", -1, -1, kNumTracks);

            if (t >= 0 && t < kNumTracks && piste->getChildByName ("PAS") != nullptr)
                steps[(size_t) t] = true;
        }

    return steps;
}

/** The processor that reads the presets of one catalogue request, with the
    default sound of each track, made before any preset is applied. */
struct PresetReader
{
    std::unique_ptr<ZantoAudioProcessor> processor;
    std::array<std::unique_ptr<juce::XmlElement>, kNumTracks> defaults;
    std::unique_ptr<juce::XmlElement> defaultState;
    bool touched = false;

    ZantoAudioProcessor& get()
    {
        if (processor == nullptr)
        {
            processor = makeScratchProcessor();

            for (int t = 0; t < kNumTracks; ++t)
                defaults[(size_t) t] = processor->createSoundXml (t);

            defaultState = processor->createStateXml();
        }

        return *processor;
    }

    /** Puts the preset into the processor. A state leaves out what it does
        not hold, so the defaults go back first: a preset's sounds never
        depend on which preset was read before it. */
    void apply (const juce::XmlElement& state)
    {
        auto& p = get();

        if (touched && defaultState != nullptr)
            p.applyStateXml (*defaultState, true);

        p.applyStateXml (state, true);
        touched = true;
    }
};

SoundCatalogue presetEntries (const juce::String& name, const juce::XmlElement& state, PresetReader& reader)
{
    SoundCatalogue entries;
    const auto steps = tracksWithSteps (state);
    reader.apply (state);

    for (int t = 0; t < kNumTracks; ++t)
    {
        std::shared_ptr<const juce::XmlElement> sound = reader.processor->createSoundXml (t);

        if (! steps[(size_t) t] && reader.defaults[(size_t) t] != nullptr
            && soundsEqual (*sound, *reader.defaults[(size_t) t]))
            continue;

        const auto machineId = sound->getStringAttribute ("machine");
        const int machine = findMachine (machineId);

        if (machine < 0)
            continue;

        const auto suffix = " T" + juce::String (t + 1) + " " + machineInfo (machine).displayName;

        SoundCatalogueEntry e;
        e.category = kSoundCategoryPresets;
        e.key = name + "|T" + juce::String (t + 1);
        e.label = name.substring (0, juce::jmax (kMaxLabelLength - suffix.length(), 1)) + suffix;
        e.preset = name;
        e.track = t;
        e.machine = machineId;
        e.sound = std::move (sound);
        entries.push_back (std::move (e));
    }

    return entries;
}

SoundCatalogue buildFactorySounds()
{
    SoundCatalogue entries;
    auto p = makeScratchProcessor();
    const auto base = p->createSoundXml (0);

    for (int i = 0; i < machineCount(); ++i)
    {
        const auto& info = machineInfo (i);

        if (info.create == nullptr || info.legacyNumber != 0)
            continue;

        auto sound = std::make_shared<juce::XmlElement> (*base);
        sound->setAttribute ("machine", info.id);

        // The machine's own knob defaults, through track 1's knob ranges.
        for (int k = 0; k < kKnobsPerPage; ++k)
            if (auto* parameter = p->paramSlots[(size_t) pageSlot (0, kPageSynth, k)].parameter)
                sound->setAttribute ("c" + juce::String (k), (double) parameter->convertTo0to1 (machineParamDefault (i, k)));

        SoundCatalogueEntry e;
        e.category = kSoundCategoryFactory;
        e.key = info.id;
        e.label = info.displayName;
        e.machine = info.id;
        e.sound = std::move (sound);
        entries.push_back (std::move (e));
    }

    return entries;
}

SoundCatalogue buildMySounds()
{
    SoundCatalogue entries;

    // Unreadable and foreign files are left out without a word.
    for (const auto& name : listSounds())
    {
        std::shared_ptr<const juce::XmlElement> sound = readSoundFile (listedSoundFile (name));

        if (sound == nullptr || ! sound->hasTagName ("ZANTO_SOUND"))
            continue;

        SoundCatalogueEntry e;
        e.category = kSoundCategoryMine;
        e.key = name;
        e.label = name;
        e.machine = sound->getStringAttribute ("machine");
        e.sound = std::move (sound);
        entries.push_back (std::move (e));
    }

    return entries;
}

SoundCatalogue buildPresetSounds (SoundCatalogueCache& cache)
{
    SoundCatalogue entries;
    PresetReader reader;

    for (const auto& name : listPresetsFavouritesFirst())
    {
        const auto file = presetFile (name);

        if (file == juce::File())
            continue;

        const auto path = file.getFullPathName();
        const auto modified = file.getLastModificationTime();
        const auto size = file.getSize();

        auto found = cache.presets.find (path);

        if (found == cache.presets.end() || found->second.modified != modified || found->second.size != size)
        {
            PresetRecord record { modified, size, {} };
            const auto state = readPresetXml (file);

            if (state == nullptr || ! state->hasTagName ("ZANTO"))
                juce::Logger::writeToLog ("Sounds: preset illisible, saute : " + name);
            else
                record.entries = presetEntries (name, *state, reader);

            found = cache.presets.insert_or_assign (path, std::move (record)).first;
        }

        entries.insert (entries.end(), found->second.entries.begin(), found->second.entries.end());
    }

    return entries;
}
} // namespace

//==============================================================================
SoundCatalogue ZantoAudioProcessor::buildSoundCatalogue (int category)
{
    if (category == kSoundCategoryPresets)
        return buildPresetSounds (*SoundCatalogueCache::getInstance());

    if (category == kSoundCategoryFactory)
    {
        auto& cache = *SoundCatalogueCache::getInstance();

        if (! cache.factoryBuilt)
        {
            cache.factory = buildFactorySounds();
            cache.factoryBuilt = true;
        }

        return cache.factory;
    }

    return buildMySounds();
}

} // namespace zanto
