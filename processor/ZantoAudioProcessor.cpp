#include "ZantoAudioProcessor.h"
#include "editor/PlaqueEditor.h"

#include "engine/ParameterLayout.h"
#include "engine/RomBank.h"
#include "engine/UserBanks.h"
#include "engine/machines/MachineRegistry.h"

#include <cmath>

namespace zanto
{
namespace
{
constexpr double kTailSeconds = 10.0;
constexpr int kNumTrackBuses = 6;

// Parameter values are finite by construction, but a host may write anything
// into a raw value: the integer conversions below must not be undefined.
int truncatedChoice (const std::atomic<float>* raw) noexcept
{
    if (raw == nullptr)
        return 0;

    const float v = raw->load (std::memory_order_relaxed);
    return v > -1.0f && v < 1.0e6f ? (int) v : 0;
}
} // namespace

//==============================================================================
juce::AudioProcessor::BusesProperties ZantoAudioProcessor::makeBuses()
{
    const auto stereo = juce::AudioChannelSet::stereo();
    auto buses = BusesProperties().withOutput ("Output", stereo, true);

    // The standalone program has only its main output; the host decides
    // whether the plug-in's per-track outputs exist in a session.
    if (juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_Standalone)
        for (int t = 1; t <= kNumTrackBuses; ++t)
            buses = buses.withOutput ("Track " + juce::String (t), stereo, false);

    return buses;
}

ZantoAudioProcessor::ZantoAudioProcessor()
    : juce::AudioProcessor (makeBuses()),
      parameters (*this, nullptr, "ZANTO", createParameterLayout (machineChoice))
{
    // The pattern bank and the base sound are set up after the sequencer.
    workingCopy = makeMotif();

    for (auto& mask : touchedMask)
        mask.store (0);

    for (int t = 0; t < kNumTracks; ++t)
    {
        trackBusActive[(size_t) t].store (false);
        lastNoteOn[(size_t) t].store (0);
        auditionNote[(size_t) t].store (-1);
        lastStepNote[(size_t) t] = -1;
        lastPlayedNote[(size_t) t] = -1;
    }

    drumMachineIndex = findMachine ("dp_bbox");

    // The built-in bank first; the user banks as last scanned, without a rescan.
    bankList.push_back (romBank());

    for (auto& bank : userBanks (false))
        bankList.push_back (bank);

    for (int t = 0; t < kNumTracks; ++t)
    {
        trackBankNames[(size_t) t] = "ROM";
        appliedBankNames[(size_t) t] = "ROM";
    }

    bindTracks();

    mixer.bindParameters (parameters);
    patternSelectRaw = parameters.getRawParameterValue ("pattern_select");
    patternChangeRaw = parameters.getRawParameterValue ("pattern_change");
    seqOnRaw = parameters.getRawParameterValue ("seq_on");
    seqBpmRaw = parameters.getRawParameterValue ("seq_bpm");
    currentPattern.store (juce::jlimit (0, kMotifBankSize - 1, truncatedChoice (patternSelectRaw)));

    bindParamSlots();
    initialisePatternState();

    sequencer.internalPlaying.store (false);
    sequencer.startTimeNs.store (0);

    keyboardState.addListener (this);

    // PLAY and STOP of other instances reach the sequencer from the link's thread.
    patternLink.transportCallback = [this] (bool play, juce::int64 startNs) { onLinkTransport (play, startNs); };

    // A direct change of a bank entry records its own undo step; a deferred
    // switch dropped before it played makes the song start its pattern again.
    beforeBankEntryEdit = [this] (int pattern) { recordBankEntryUndo (pattern); };
    afterBankEntryEdit = [this] (int) { retakeUndoBaseline(); };
    onTemporaryPatternDropped = [this] { song.lastSongPattern = -1; };

    loadShortcuts();

    reloadMidiLearn();

    // The first processor of the process installs the factory content.
    installFactoryContentOnce();

    // Last: in a plug-in the timer runs on the wrapper's own message thread
    // while the host thread is still here, so it must find everything built.
    startTimer (kTimerIntervalMs);
}

ZantoAudioProcessor::~ZantoAudioProcessor()
{
    // The instance link first: its thread calls into this processor.
    patternLink.stop();
    keyboardState.removeListener (this);
    stopTimer();
    releaseCrochets();
}

void ZantoAudioProcessor::bindTracks()
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto i = (size_t) t;
        machineRaw[i] = parameters.getRawParameterValue (trackMachineId (t));
        outputRaw[i] = parameters.getRawParameterValue (paramIdOut (t));

        const int choice = truncatedChoice (machineRaw[i]);
        machineChoice[i].store (choice);
        lastMachineChoice[i] = choice;

        auto& chain = mixer.chains[i];
        chain.params = TrackChain::bindParameters (parameters, t);

        const int index = usableMachineIndex (choice);
        chain.setMachine (createTrackMachine (t, index), index);
    }
}

void ZantoAudioProcessor::bindParamSlots()
{
    const auto bind = [this] (int slot, const juce::String& id)
    {
        auto& entry = paramSlots[(size_t) slot];
        entry.parameter = parameters.getParameter (id);
        entry.raw = id.isNotEmpty() ? parameters.getRawParameterValue (id) : nullptr;
        slotByParamId.set (id, slot);
    };

    for (int t = 0; t < kNumTracks; ++t)
    {
        for (int page = 0; page < kNumKnobPages; ++page)
            for (int knob = 0; knob < kKnobsPerPage; ++knob)
                bind (pageSlot (t, page, knob), paramId (t, page, knob));

        bind (trackLevelSlot (t), paramIdLev (t));
        machineParams[(size_t) t] = parameters.getParameter (trackMachineId (t));

        for (int a = 0; a < kAssignsPerTrack; ++a)
            bind (assignSlot (t, a), assignParamId (t, a));
    }

    bind (kKitLevelSlot, "kit_lev");
}

//==============================================================================
std::unique_ptr<Machine> ZantoAudioProcessor::createTrackMachine (int track, int registryIndex)
{
    const int t = juce::jlimit (0, kNumTracks - 1, track);
    const auto& info = machineInfo (registryIndex);
    auto machine = info.create != nullptr ? info.create() : machineInfo (0).create();

    if (registryIndex == drumMachineIndex && machine != nullptr && ! bankList.empty())
    {
        const int found = findBank (trackBankNames[(size_t) t]);
        machine->setBank (bankList[(size_t) (found >= 0 ? found : 0)]);
        appliedBankNames[(size_t) t] = trackBankNames[(size_t) t];
    }

    return machine;
}

int ZantoAudioProcessor::findBank (const juce::String& name) const
{
    for (size_t i = 0; i < bankList.size(); ++i)
        if (bankList[i] != nullptr && juce::String (juce::CharPointer_UTF8 (bankList[i]->name.c_str())) == name)
            return (int) i;

    return -1;
}

//==============================================================================
const juce::String ZantoAudioProcessor::getName() const { return "ZANTO"; }

void ZantoAudioProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    const double rate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 48000.0;
    const int block = std::max (samplesPerBlock, kMinPreparedBlock);
    sampleRate.store (rate);
    blockSize.store (block);

    // The Ableton Link session learns the host's own rate and block size.
    abletonLink.setAudioParams (newSampleRate, samplesPerBlock);

    if (isStandalone())
    {
        installCrochets();

        if (abletonSync.load())
            abletonLink.setEnabled (true);
    }

    mixer.prepare (rate, block);
    sequencer.prepare (rate, block);

    // A machine posted before this call was prepared for the old set-up; no
    // block runs now, and the timer never touches a slot that is full.
    for (auto& chain : mixer.chains)
        for (auto* slot : { &chain.pendingMachine, &chain.patternMachine })
            if (auto* waiting = slot->load())
                waiting->prepare (rate, block);

    keyboardState.reset();

    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto i = (size_t) t;
        lastStepNote[i] = -1;
        lastPlayedNote[i] = -1;
        auditionNote[i].store (-1);
        stepTranspose[i] = 0;
        liveHeldNotes[i].clear();
    }

    // The arpeggiators' notes and states are reset here too.
    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto i = (size_t) t;
        arpStates[i].reset();
        arpHeldNotes[i].clear();
        arpSoundingNote[i] = -1;
        arpStepNote[i] = -1;
    }

    prevRunning = false;
}

void ZantoAudioProcessor::releaseResources() {}

double ZantoAudioProcessor::getTailLengthSeconds() const { return kTailSeconds; }
bool ZantoAudioProcessor::acceptsMidi() const { return true; }
bool ZantoAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* ZantoAudioProcessor::createEditor()
{
    // The host or the standalone window owns the editor. In the standalone,
    // the first call is where the last preset (".dernier") is loaded.
    recallLastPresetOnce();
    return new ui::plaque::PlaqueEditor (*this);
}

bool ZantoAudioProcessor::hasEditor() const { return true; }

int ZantoAudioProcessor::getNumPrograms() { return 1; }
int ZantoAudioProcessor::getCurrentProgram() { return 0; }
void ZantoAudioProcessor::setCurrentProgram (int) {}
const juce::String ZantoAudioProcessor::getProgramName (int) { return {}; }
void ZantoAudioProcessor::changeProgramName (int, const juce::String&) {}

// getStateInformation and setStateInformation: StateXml.cpp.

bool ZantoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty())
        return false;

    if (layouts.outputBuses.isEmpty() || layouts.outputBuses.getReference (0) != juce::AudioChannelSet::stereo())
        return false;

    for (int i = 1; i < layouts.outputBuses.size(); ++i)
    {
        const auto& set = layouts.outputBuses.getReference (i);

        if (! set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

} // namespace zanto

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zanto::ZantoAudioProcessor();
}
