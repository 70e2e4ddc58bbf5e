#include "ZantoAudioProcessor.h"

#include "PatternXml.h"
#include "SettingsFiles.h"

#include "engine/machines/MachineRegistry.h"

#include <array>
#include <cmath>

namespace zanto
{
namespace
{
constexpr int kMaxBankNameLength = 255; // a bank is a folder: no longer name exists
constexpr int kMaxSource = 6;           // 0 the previous track, 1..6 that track

int trackIndex (int track) noexcept { return juce::jlimit (0, kNumTracks - 1, track); }

constexpr int kSoundSlots = kPageSlotsPerTrack + 1 + kAssignsPerTrack; // c0..c55, lev, a0..a13

/** The attribute names of a sound's numbers, in the order they are written. */
const std::array<juce::Identifier, kSoundSlots>& soundAttributeNames()
{
    static const auto names = []
    {
        std::array<juce::Identifier, kSoundSlots> n;

        for (int i = 0; i < kPageSlotsPerTrack; ++i)
            n[(size_t) i] = "c" + juce::String (i);

        n[kPageSlotsPerTrack] = "lev";

        for (int a = 0; a < kAssignsPerTrack; ++a)
            n[(size_t) (kPageSlotsPerTrack + 1 + a)] = "a" + juce::String (a);

        return n;
    }();

    return names;
}

/** The slot of a track that sound number i (0..70) stands for. */
int soundSlot (int track, int i) noexcept
{
    if (i < kPageSlotsPerTrack)
        return track * kPageSlotsPerTrack + i;

    if (i == kPageSlotsPerTrack)
        return trackLevelSlot (track);

    return assignSlot (track, i - kPageSlotsPerTrack - 1);
}

int truncatedChoice (const std::atomic<float>* raw) noexcept
{
    const float v = raw != nullptr ? raw->load (std::memory_order_relaxed) : 0.0f;
    return v > -1.0f && v < 1.0e6f ? (int) v : 0;
}

/** A sound's number as a normalised value: not a number (or not finite)
    reads 0, and the value is clamped into 0..1. */
float soundValue (const juce::String& text)
{
    const double v = parseDoubleSafely (text);
    return std::isfinite (v) ? (float) juce::jlimit (0.0, 1.0, v) : 0.0f;
}
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> ZantoAudioProcessor::createSoundXml (int track) const
{
    const int t = trackIndex (track);
    auto sound = std::make_unique<juce::XmlElement> ("ZANTO_SOUND");

    const int machine = usableMachineIndex (truncatedChoice (machineRaw[(size_t) t]));
    sound->setAttribute ("version", 1);
    sound->setAttribute ("machine", machineInfo (machine).id);
    sound->setAttribute ("banque", trackBankNames[(size_t) t]);
    sound->setAttribute ("src", juce::jlimit (0, kMaxSource, getTrackSource (t)));

    // The parameters carry the current pattern's pattern-level locks: a sound
    // is what the track plays now.
    const auto& names = soundAttributeNames();

    for (int n = 0; n < kSoundSlots; ++n)
        if (auto* parameter = paramSlots[(size_t) soundSlot (t, n)].parameter)
            sound->setAttribute (names[(size_t) n], (double) parameter->getValue());

    return sound;
}

void ZantoAudioProcessor::applySoundXml (int track, const juce::XmlElement& sound)
{
    const int t = trackIndex (track);
    const auto i = (size_t) t;

    // What the current pattern locks keeps its pattern value; the sound
    // goes into the base that returns when the lock goes.
    auto current = makeMotif();
    sequencer.snapshot (*current);

    const int machine = findMachine (sound.getStringAttribute ("machine"));

    if (machine >= 0)
    {
        baseParams.machines[t] = (uint8_t) machine;

        if (! overridesMachine (*current, t))
        {
            // The sound brings its own machine knobs: the timer must not
            // reset them to the machine's defaults.
            lastMachineChoice[i] = machine;

            if (auto* parameter = machineParams[i])
                parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) machine));
        }
    }

    const auto& names = soundAttributeNames();

    for (int n = 0; n < kSoundSlots; ++n)
    {
        const auto& name = names[(size_t) n];

        if (! sound.hasAttribute (name.toString()))
            continue;

        const int slot = soundSlot (t, n);
        const float v = soundValue (sound.getStringAttribute (name));
        baseParams.values[slot] = v;

        if (! isSlotLocked (*current, slot))
            if (auto* parameter = paramSlots[(size_t) slot].parameter)
                parameter->setValueNotifyingHost (v);
    }

    setTrackBankName (t, sound.getStringAttribute ("banque", "ROM").substring (0, kMaxBankNameLength));
    setTrackSource (t, readIntAttribute (sound, "src", 0, 0, kMaxSource));
}

bool ZantoAudioProcessor::saveSound (int track, const juce::String& name)
{
    // The name is the user's: trimmed, made legal, and kept inside the folder.
    const auto file = soundFile (name.trim());

    if (file == juce::File())
        return false;

    const auto sound = createSoundXml (track);
    return SettingsFiles::replaceWithXml (file, *sound);
}

bool ZantoAudioProcessor::loadSound (int track, const juce::String& name)
{
    // The name is one the browser listed: it opens that very file.
    auto root = readSoundFile (listedSoundFile (name));

    if (root == nullptr || ! root->hasTagName ("ZANTO_SOUND"))
        return false;

    applySoundXml (track, *root);
    return true;
}

bool ZantoAudioProcessor::applyCatalogueSound (int track, const SoundCatalogueEntry& entry)
{
    if (entry.sound == nullptr)
        return false;

    applySoundXml (track, *entry.sound);
    return true;
}

} // namespace zanto
