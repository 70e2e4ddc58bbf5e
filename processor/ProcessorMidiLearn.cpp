#include "MidiProfiles.h"
#include "SettingsFiles.h"
#include "ZantoAudioProcessor.h"

#include "engine/TrackSlotValues.h"

#include <cmath>

namespace zanto
{
namespace
{
bool isLearnSlot (int slot) noexcept { return slot >= 0 && slot < kNumLearnSlots; }

/** A press edge of a fixed slot: true on a rising edge across 0.5. */
bool takePress (std::atomic<bool>& pressed, float value) noexcept
{
    const bool down = value >= 0.5f;
    const bool wasDown = pressed.exchange (down);
    return down && ! wasDown;
}

/** One learned encoder value v (0..1) on the panel's present page: the ARP
    and TRANSP pages take it as it comes; a sound-page knob passes soft
    takeover first, then goes into the open steps as a lock or into its
    parameter, and on to the other tracks when all tracks are on. */
void applyLearnedEncoder (ZantoAudioProcessor& p, int j, float v)
{
    // A learned move is the user's own edit: undo records it.
    p.markEdited (-1.0);

    if (p.transpPageOn.load() != 0 || p.arpPageOn.load() != 0)
    {
        p.setSpecialKnobValue (j, v);
        return;
    }

    const int mode = p.pageMode.load();
    const int page = juce::jlimit (0, kNumKnobPages - 1, p.uiPage.load());
    const int track = juce::jlimit (0, kNumTracks - 1, p.uiTrack.load());
    const int target = juce::jlimit (0, kPageSlotsPerTrack - 1, page * kKnobsPerPage + j);
    auto* parameter = p.parameters.getParameter (p.getKnobParamId (j));

    const int openStep = p.selectedStep.load();
    const bool stepOpen = openStep >= 0 && openStep < kStepsPerPiste && mode == -1;
    const int stepTrack = juce::jlimit (0, kNumTracks - 1, p.selectedStepTrack.load());

    // The value the controller has to reach: the open step's lock on this
    // knob when it has one, else the parameter.
    float g = parameter != nullptr ? parameter->getValue() : 0.0f;

    if (stepOpen)
    {
        auto pattern = makeMotif();
        p.sequencer.snapshot (*pattern);
        const auto& pas = pattern->tracks[(size_t) stepTrack].steps[(size_t) openStep];

        if (const auto* lock = findStepLock (pas, (uint8_t) target))
            g = lock->value;
    }

    if (! p.softTakeover (j, juce::String::charToString ((juce::juce_wchar) ('A' + j)), v, g))
        return;

    p.setPickupTarget (j, v);

    if (stepOpen)
    {
        const auto* raw = p.mixer.chains[(size_t) stepTrack].params.slots[(size_t) target];
        const float present = raw != nullptr ? raw->load (std::memory_order_relaxed) : 0.0f;
        const int ref = juce::jlimit (0, 127, (int) std::lrint (127.0 * (double) normaliseTrackParam (target, present)));
        const uint64_t mask = p.selectedStepMask.load() | (uint64_t (1) << openStep);
        p.editSetLockOnSteps (stepTrack, mask, target, v, ref);
        return;
    }

    if (parameter != nullptr)
    {
        const float before = parameter->getValue();
        parameter->setValueNotifyingHost (v);
        p.setPickupTarget (j, parameter->getValue());

        if (mode != -1)
            return;

        const bool allOn = p.allTracks.load() != 0;
        const bool momentary = p.functionHeld.load() != 0;

        if (allOn || momentary)
            p.applyAllTracksOffset (j, v - before);

        if (momentary && ! allOn)
            p.learnedFunctionTime.store (juce::jmax (1, (int) juce::Time::getMillisecondCounter()));
    }

    if (mode == -1)
        p.noteControlTouched (track, target);
}
} // namespace

//==============================================================================
void ZantoAudioProcessor::armMidiLearn (int slot)
{
    midiLearn.learnArmSlot.store (isLearnSlot (slot) ? slot : -1);
}

void ZantoAudioProcessor::clearMidiLearn (int slot)
{
    if (isLearnSlot (slot))
        midiLearn.learnedCc[(size_t) slot].store (-1);

    midiLearn.learnArmSlot.store (-1);
}

int ZantoAudioProcessor::findLearnSlot (const juce::String& control) const
{
    if (control.isEmpty())
        return -1;

    for (int i = 0; i < kNumNamedLearnSlots; ++i)
        if (midiLearn.controlNames[(size_t) i] == control)
            return kNumFixedLearnSlots + i;

    return -1;
}

int ZantoAudioProcessor::armMidiLearnForControl (const juce::String& control)
{
    int slot = findLearnSlot (control);

    if (slot < 0)
    {
        const int armed = midiLearn.learnArmSlot.load();

        for (int i = 0; i < kNumNamedLearnSlots && slot < 0; ++i)
        {
            const int k = kNumFixedLearnSlots + i;
            const bool unbound = midiLearn.learnedCc[(size_t) k].load() == -1 && k != armed;

            if (midiLearn.controlNames[(size_t) i].isEmpty() || unbound)
                slot = k;
        }

        if (slot < 0)
            return -1;

        const auto i = (size_t) (slot - kNumFixedLearnSlots);
        midiLearn.controlNames[i] = control;
        midiLearn.learnedValue[(size_t) slot].store (-1.0f);
        midiLearn.pressCount[i].store (0);
        midiLearn.releaseCount[i].store (0);
    }

    midiLearn.learnArmSlot.store (slot);
    return slot;
}

void ZantoAudioProcessor::clearMidiLearnForControl (const juce::String& control)
{
    const int slot = findLearnSlot (control);

    if (slot < 0)
        return;

    midiLearn.learnedCc[(size_t) slot].store (-1);
    midiLearn.learnArmSlot.store (-1);
    midiLearn.controlNames[(size_t) (slot - kNumFixedLearnSlots)].clear();
}

juce::String ZantoAudioProcessor::getLearnControlName (int slot) const
{
    if (slot < kNumFixedLearnSlots || slot >= kNumLearnSlots)
        return {};

    return midiLearn.controlNames[(size_t) (slot - kNumFixedLearnSlots)];
}

bool ZantoAudioProcessor::softTakeover (int slot, const juce::String& name, float incoming, float target)
{
    return midiLearn.softTakeover (slot, name, incoming, target);
}

void ZantoAudioProcessor::setPickupTarget (int slot, float value)
{
    if (isLearnSlot (slot))
        midiLearn.pickup[(size_t) slot].target = value;
}

//==============================================================================
void ZantoAudioProcessor::applyMidiLearnXml (const juce::XmlElement& root)
{
    midiLearn.readLearnChildren (root, false);
}

void ZantoAudioProcessor::reloadMidiLearn()
{
    midiLearn.savedCc.fill (-1);

    // A missing or broken file changes nothing: the table stays as it is.
    const auto root = readLearnDocument (midiLearnFile());

    if (root == nullptr)
        return;

    applyMidiLearnXml (*root);
    midiLearn.currentMidiProfile = root->getStringAttribute ("profil");
    midiLearn.savedProfile = midiLearn.currentMidiProfile;
    midiLearn.pickupEnabled.store (root->getIntAttribute ("pickup", 1) != 0);
    midiLearn.savedPickup = midiLearn.pickupEnabled.load();
    midiLearn.learnFileRead = true;
    midiLearn.markSaved();
}

void ZantoAudioProcessor::saveMidiLearn()
{
    if (! writesSettingsFiles || ! midiLearn.differsFromSaved())
        return;

    juce::XmlElement root ("MIDIGLOBAL");

    if (midiLearn.currentMidiProfile.isNotEmpty())
        root.setAttribute ("profil", midiLearn.currentMidiProfile);

    if (! midiLearn.pickupEnabled.load())
        root.setAttribute ("pickup", 0);

    midiLearn.writeLearnChildren (root);

    // Every instance shares the file: it is replaced whole. A failed write
    // is not retried every tick; the next change writes again.
    SettingsFiles::replaceWithXml (midiLearnFile(), root);

    midiLearn.markSaved();
    midiLearn.learnFileRead = true;
}

// The state carries the table too, but once "MidiLearn.xml" was read or
// written that file governs it and a state's MIDILEARN changes nothing.
// States without "learnSain" wrote controller 0 for "none" on slots 8..15.
void ZantoAudioProcessor::writeMidiLearnXml (juce::XmlElement& root) const
{
    midiLearn.writeLearnChildren (root);
}

void ZantoAudioProcessor::readMidiLearnXml (const juce::XmlElement& state)
{
    if (! midiLearn.learnFileRead)
        midiLearn.readLearnChildren (state, ! state.hasAttribute ("learnSain"));

    midiLearn.learnArmSlot.store (-1);
}

//==============================================================================
void ZantoAudioProcessor::applyLearnedControls()
{
    autoSelectMidiProfile();
    saveMidiLearn();

    // Previous and next pattern act on a press.
    for (int slot : { kLearnSlotPrevPattern, kLearnSlotNextPattern })
    {
        const float v = midiLearn.takeValue (slot);

        if (v < 0.0f)
            continue;

        if (! takePress (midiLearn.timerPressed[(size_t) (slot - kLearnSlotPrevPattern)], v))
            continue;

        const int current = currentPattern.load();
        const int target = slot == kLearnSlotPrevPattern ? (current - 1 + kMotifBankSize) % kMotifBankSize
                                                         : (current + 1) % kMotifBankSize;

        if (auto* parameter = parameters.getParameter ("pattern_select"))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) target));
    }

    // Track mutes toggle on a press.
    for (int t = 0; t < kNumTracks; ++t)
    {
        const int slot = kFirstMuteLearnSlot + t;
        const float v = midiLearn.takeValue (slot);

        if (v >= 0.0f && takePress (midiLearn.timerPressed[(size_t) (slot - kLearnSlotPrevPattern)], v))
            setTrackMute (t, mixer.trackMuted[(size_t) t].load() == 0);
    }

    for (int j = 0; j < kKnobsPerPage; ++j)
    {
        const float v = midiLearn.takeValue (j);

        if (v >= 0.0f)
            applyLearnedEncoder (*this, j, v);
    }
}

} // namespace zanto
