/*
 * Runs the control side of one track's voice: it swaps the machine, starts and ends notes, and
 * keeps the locks and slides that stand in for knob values. A machine moves from a posting slot
 * through installMachine() into use, and the one it replaces goes to the retired slot, which must
 * be emptied before the next swap. prepare(), resetVoice() and restart() all build on reset() and
 * then deal with the delay line. A step's locks have to be applied before its noteOn(), which
 * sends locked knob values to the machine ahead of the note. currentNote and deferredRelease link
 * noteOn(), noteOff() and releaseDeferredNote(), so that a release can wait for the hold.
 */
#include "TrackChain.h"

#include "Motif.h"
#include "ParamSlots.h"
#include "StageMath.h"

#include <algorithm>
#include <cmath>

namespace zanto
{
namespace
{
constexpr double kGainRampSeconds = 0.02; // volume, level and pan ramps
// 1 / sqrt (2): both sides at this gain sum to unit power, 0.5 + 0.5.
constexpr float kCentrePanGain = 0.70710677f;
} // namespace

TrackChain::TrackChain() = default;

TrackChain::~TrackChain()
{
    machine.reset();
    // The slots are raw pointers that own their machine, so whatever was posted or retired and not
    // yet collected has to be deleted by hand.
    delete pendingMachine.exchange (nullptr);
    delete retiredMachine.exchange (nullptr);
    delete patternMachine.exchange (nullptr);
}

//==============================================================================
void TrackChain::setMachine (std::unique_ptr<Machine> newMachine, int registryIndex)
{
    machine = std::move (newMachine);
    machineIndex.exchange (registryIndex);

    // blockSize stays 0 until prepare() has run, so a machine set before that is left for
    // prepare() to set up.
    if (machine != nullptr && sampleRate > 0.0 && blockSize > 0)
        machine->prepare (sampleRate, blockSize);
}

bool TrackChain::canPostMachine() const noexcept
{
    // Both kinds of post park the old machine in the same retired slot, so only one new machine
    // may be on its way at a time.
    return pendingMachine.load() == nullptr
        && retiredMachine.load() == nullptr
        && patternMachine.load() == nullptr;
}

void TrackChain::postMachine (std::unique_ptr<Machine> newMachine, int registryIndex)
{
    pendingMachineIndex.exchange (registryIndex);
    // A machine still in the slot was never taken, so it is ours to delete.
    delete pendingMachine.exchange (newMachine.release());
}

void TrackChain::postPatternMachine (std::unique_ptr<Machine> newMachine, int registryIndex)
{
    patternMachineIndex.exchange (registryIndex);
    delete patternMachine.exchange (newMachine.release());
}

void TrackChain::freeRetiredMachine()
{
    // Until this empties the slot, canPostMachine() stays false and neither take function installs
    // anything.
    delete retiredMachine.exchange (nullptr);
}

TrackParamTable TrackChain::bindParameters (const juce::AudioProcessorValueTreeState& tree, int track)
{
    return bindTrackParameters (tree, track);
}

TrackParamTable TrackChain::bindValues (TrackParamValues& values) noexcept
{
    return bindTrackValues (values);
}

//==============================================================================
void TrackChain::takePendingMachine() noexcept
{
    // Only this thread fills the retired slot, and the posting rule keeps it
    // empty while a machine is pending; the test only guards against a post
    // that broke the rule, whose old machine could otherwise never be freed.
    if (retiredMachine.load() != nullptr)
        return;

    if (auto* incoming = pendingMachine.exchange (nullptr))
        installMachine (incoming, pendingMachineIndex.load());
}

void TrackChain::takePatternMachine() noexcept
{
    if (retiredMachine.load() != nullptr)
        return; // the pattern machine waits for a later change

    if (auto* incoming = patternMachine.exchange (nullptr))
        installMachine (incoming, patternMachineIndex.load());
}

void TrackChain::installMachine (Machine* incoming, int32_t registryIndex) noexcept
{
    // The old machine's note ends with it; filters, LFOs, delay and locks carry on.
    ampEnv.stop();
    // With no current note, a late note-off for the old note is ignored instead of reaching a
    // machine that never got its note-on.
    currentNote.store (-1, std::memory_order_relaxed);
    deferredRelease = false;

    // Both callers have found the retired slot empty, so the pointer returned here is null and may
    // be dropped; a machine still parked there would leak. On the first installation machine is
    // null and the slot simply stays empty.
    retiredMachine.exchange (machine.release());
    machine.reset (incoming);
    machineIndex.exchange (registryIndex);
}

//==============================================================================
void TrackChain::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    blockSize = std::max (0, maxBlockSize);

    for (auto& buffer : workBuffers)
        buffer.assign ((size_t) blockSize, 0.0f);

    plan.prepare (blockSize);

    ampEnv.prepare (sampleRate);
    filterLeft.prepare (sampleRate);
    filterRight.prepare (sampleRate);
    eqLeft.prepare (sampleRate);
    eqRight.prepare (sampleRate);
    eqLeft.reset();
    eqRight.reset();
    reducerLeft.prepare (sampleRate);
    reducerRight.prepare (sampleRate);
    reducerLeft.reset();
    reducerRight.reset();

    delay.prepare (sampleRate);

    for (auto* gain : { &volumeGain, &levelGain, &panLeftGain, &panRightGain })
    {
        gain->reset (sampleRate, kGainRampSeconds);
        gain->setCurrentAndTargetValue (gain->getTargetValue());
    }

    for (auto& lfo : lfos)
        lfo.prepare (sampleRate);

    if (machine != nullptr && blockSize > 0)
        machine->prepare (sampleRate, blockSize);

    // Has to follow the prepare calls, because it also resets the machine and the filters. It sets
    // the volume and level gains but not the pan gains, which are therefore centred separately
    // below.
    reset();
    delay.clear();
    panLeftGain.setCurrentAndTargetValue (kCentrePanGain);
    panRightGain.setCurrentAndTargetValue (kCentrePanGain);
}

void TrackChain::reset() noexcept
{
    ampEnv.stop();
    deferredRelease = false;

    filterLeft.reset();
    filterRight.reset();
    eqLeft.reset();
    eqRight.reset();
    reducerLeft.reset();
    reducerRight.reset();

    for (auto& lfo : lfos)
        lfo.reset();

    clearLocks();
    pitchOffset = 0.0f;
    lastPitchOffset = 0.0f;
    velocityMod = 0.0f;
    keyMod = 0.0f;
    assignPitch = 0.0f;

    if (machine != nullptr)
        machine->reset();

    currentNote.store (-1, std::memory_order_relaxed);
    // pitch keeps its old value; with this flag false the next noteOn() overwrites it instead of
    // gliding from it.
    hasPlayed = false;
    glideStep = 0.0f;
    velocity = 1.0f;

    // Current and target value are set together so that the first block starts at the knob's gain
    // instead of ramping from an old one.
    volumeGain.setCurrentAndTargetValue (knobGain (rawParam (TrackParamTable::kVol, 100.0f)));
    levelGain.setCurrentAndTargetValue (knobGain (rawParam (TrackParamTable::kLev, 100.0f)));
}

void TrackChain::resetVoice() noexcept
{
    reset();
    delay.clear();
    panLeftGain.setCurrentAndTargetValue (kCentrePanGain);
    panRightGain.setCurrentAndTargetValue (kCentrePanGain);
}

void TrackChain::restart() noexcept
{
    reset();

    // A line that has written nothing but zeros for its whole length holds
    // only zeros: rewinding it saves clearing 4.5 s of two buffers.
    if (delay.silentCount >= delay.length && (delay.nonZeroBits & 0x7fffffffu) == 0)
        rewindSilentDelay();
    else
        delay.clear();

    if (machine == nullptr)
        return;

    // reset() has just cleared all locks, so the live knob values go to the machine as they are.
    for (int k = 0; k < kKnobsPerPage; ++k)
        if (const auto* value = params.named[(size_t) k])
            machine->setParam (k, value->load (std::memory_order_relaxed));
}

void TrackChain::rewindSilentDelay() noexcept
{
    // The buffers are not touched, so the caller must have checked that they hold only zeros.
    // silentCount ends at the full length, which keeps the line marked silent and lets the next
    // restart take this short path again.
    delay.writePos = 0;
    delay.lastWritePos = 0;
    delay.nonZeroBits = 0;
    delay.hpLeft.reset();
    delay.hpRight.reset();
    delay.lpLeft.reset();
    delay.lpRight.reset();
    delay.delaySamples = 0.0f;
    delay.started = false;
    delay.silentCount = delay.length;
}

//==============================================================================
void TrackChain::noteOn (int note, float noteVelocity, bool retrigger, bool restartFilterEnvelope, bool restartLfos) noexcept
{
    if (machine == nullptr)
        return;

    // A tie leaves currentNote at the note that started the voice, and the note-off must carry
    // that number: after 60 tied to 64, noteOff (64) is ignored and noteOff (60) ends the voice.
    if (retrigger)
    {
        currentNote.store (note, std::memory_order_relaxed);
        // A release still waiting for the previous note's hold must not end this one;
        // releaseAfterHold is cleared below for the same reason.
        deferredRelease = false;
        velocity = limitTo (noteVelocity, 0.0f, 1.0f);
        velocityMod = velocity;
    }

    keyMod = limitKnob ((float) note) / 127.0f;
    targetPitch = (float) note;

    // Glide needs a previous pitch, so the first note after a reset starts on its own.
    const float port = rawParam (TrackParamTable::kPort, 0.0f);
    if (hasPlayed && port > 0.0f)
    {
        // The knob sets the time of the glide, not its speed, so wide intervals move faster. At 48
        // kHz a knob of 127 gives 10 s or 480000 samples, and an octave up then moves 12 / 480000
        // = 0.000025 semitones per sample. The start is the present pitch, even in the middle of
        // another glide.
        const double glideSamples = std::max (1.0, (double) knobTimeSeconds (port) * sampleRate);
        glideStep = (float) ((double) (targetPitch - pitch) / glideSamples);
    }
    else
    {
        pitch = targetPitch;
        glideStep = 0.0f;
    }
    hasPlayed = true;

    if (restartLfos)
        for (auto& lfo : lfos)
            lfo.noteTrigger();

    // Tested before the tie returns below, so a tied note can restart the filter envelopes while
    // the amplitude envelope runs on.
    if (restartFilterEnvelope)
    {
        filterLeft.restartEnvelope();
        filterRight.restartEnvelope();
    }

    if (! retrigger)
    {
        // Uses pitch, not targetPitch: when a glide begins, this is still its starting point.
        machine->setFrequency (pitchToHz (pitch));
        return;
    }

    noteCounter.fetch_add (1);
    ampEnv.stage = AmpEnvelope::kAttack; // from the present level: no click on a retrigger
    ampEnv.releaseAfterHold = false;

    machine->setNote (note);

    // Locked knobs reach the machine before its note starts, as the values
    // the block will play: a relative lock is moved by its knob's live value.
    for (int k = 0; k < kKnobsPerPage; ++k)
        if (const auto* value = params.named[(size_t) k])
            if (lockActive[k])
                machine->setParam (k, lockedSlotValue (k, value->load (std::memory_order_relaxed)));

    machine->noteOn (pitchToHz (pitch), velocity);
}

void TrackChain::noteOff (int note, bool allowHold) noexcept
{
    if (note != currentNote.load (std::memory_order_relaxed))
        return;

    // An envelope that has already run out stays idle, but the note is still cleared and the
    // machine still gets its note-off.
    if (ampEnv.stage != AmpEnvelope::kIdle)
    {
        if (allowHold && ampEnv.holdsNote() && ampEnv.isGateOpen())
        {
            // Render sends the machine's note-off once the hold has ended.
            ampEnv.releaseAfterHold = true;
            // currentNote stays set during the wait, so a second note-off for it with allowHold
            // false still matches and cuts the hold short.
            deferredRelease = true;
            return;
        }

        ampEnv.stage = AmpEnvelope::kRelease;
    }

    deferredRelease = false;
    currentNote.store (-1, std::memory_order_relaxed);

    if (machine != nullptr)
        machine->noteOff();
}

void TrackChain::releaseDeferredNote() noexcept
{
    if (! deferredRelease)
        return;

    deferredRelease = false;
    currentNote.store (-1, std::memory_order_relaxed);

    if (ampEnv.stage != AmpEnvelope::kIdle)
        ampEnv.stage = AmpEnvelope::kRelease;

    if (machine != nullptr)
        machine->noteOff();
}

//==============================================================================
void TrackChain::applyStepLocks (const Pas* step) noexcept
{
    for (int s = 0; s < kNumSlots; ++s)
        if (! (rampRemaining[s] > 0.0))
            lockActive[s] = false; // a running slide keeps its slot

    if (step == nullptr)
        return;

    // Which knobs of a page are choices can depend on the machine, so the index is read once and
    // used for the whole lock set.
    const int machineChoice = machineIndex.load();
    const int count = clampedLockCount (*step);

    for (int i = 0; i < count; ++i)
    {
        const auto& lock = step->locks[i];
        const int s = lock.target;

        if (s >= kNumSlots)
            continue;

        lockActive[s] = true;
        lockValue[s] = clampSlotValue (s, slotValueFromNormalised (s, lock.value));

        // A choice knob always plays the locked choice: shifting it by the
        // knob would land on an unrelated entry.
        if (! hasLockReference (lock.ref) || isSteppedPageKnob (s / kKnobsPerPage, s % kKnobsPerPage, machineChoice))
        {
            lockRelative[s] = false;
        }
        else
        {
            lockRelative[s] = true;
            // Brings the recorded knob position into the slot's own units: a ref of 100 becomes
            // 100, or 36 on a bipolar slot.
            lockReference[s] = limitTo ((float) lock.ref / 127.0f, 0.0f, 1.0f) * 127.0f
                             - (isBipolarSlot (s) ? 64.0f : 0.0f);
        }

        rampRemaining[s] = 0.0; // a lock ends a running slide on its slot
    }
}

void TrackChain::clearLocks() noexcept
{
    for (int s = 0; s < kNumSlots; ++s)
    {
        // Unlike applyStepLocks(), this ends running slides too, so no slot stays locked.
        lockActive[s] = false;
        lockRelative[s] = false;
        rampRemaining[s] = 0.0;
    }
}

void TrackChain::rampParam (int slot, float normalisedValue, double samples) noexcept
{
    // Written as a negated test so that a NaN length is refused as well; the division below then
    // has a divisor of at least 1.
    if (slot < 0 || slot >= kNumSlots || ! (samples >= 1.0))
        return;

    rampTarget[slot] = clampSlotValue (slot, slotValueFromNormalised (slot, normalisedValue));
    // The slide starts from lockValue as it stands, so call this after applyStepLocks(); the other
    // way round, a lock on the same slot would cancel the slide. Going from 20 to 84 over 6400
    // samples gives a step of 0.01.
    rampStep[slot] = (float) ((double) (rampTarget[slot] - lockValue[slot]) / samples);
    rampRemaining[slot] = samples;
    lockActive[slot] = true;
}

float TrackChain::lockedSlotValue (int slot, float liveValue) const noexcept
{
    if (! lockRelative[slot])
        return lockValue[slot];

    // A lock of 80 recorded with the knob at 60 plays 80 + 70 - 60 = 90 once the knob stands at
    // 70.
    return clampSlotValue (slot, lockValue[slot] + liveValue - lockReference[slot]);
}

//==============================================================================
float TrackChain::pitchToHz (float p) noexcept
{
    // Note 69 gives 440 Hz and 81, twelve semitones higher, 880 Hz; fractions of a semitone work
    // the same way.
    return 440.0f * std::exp2 ((p - 69.0f) / 12.0f);
}

float TrackChain::knobGain (float v) noexcept
{
    // The square makes the lower half of the knob finer: 50 gives 0.25, about -12 dB, while 127
    // gives about 1.61, about +4 dB.
    const float g = limitKnob (v) * 0.01f;
    return g * g;
}

float TrackChain::rawParam (int named, float fallback) const noexcept
{
    // Reads the live knob without locks, so a locked glide time or volume has no effect on
    // noteOn() and reset(), which read through here.
    return TrackParamTable::read (params.named[(size_t) named], fallback);
}

} // namespace zanto
