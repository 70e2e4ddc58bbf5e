#include "ZantoAudioProcessor.h"

#include "engine/TrackSlotValues.h"

namespace zanto
{
namespace
{
constexpr int kAllSoundOff = 120;
constexpr int kAllNotesOff = 123;
constexpr float kAccentGain = 1.35f;
} // namespace

//==============================================================================
// Keyboard FIFO: the message thread writes, the audio thread reads.

void ZantoAudioProcessor::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    pushKeyboardEvent (true, midiChannel, midiNoteNumber, velocity);
}

void ZantoAudioProcessor::handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    pushKeyboardEvent (false, midiChannel, midiNoteNumber, velocity);
}

void ZantoAudioProcessor::pushKeyboardEvent (bool on, int channel, int note, float velocity) noexcept
{
    const auto scope = keyboardFifo.write (1);

    scope.forEach ([&] (int index)
    {
        auto& entry = keyboardEvents[(size_t) index];
        entry.on = on ? 1 : 0;
        entry.channel = (uint8_t) juce::jlimit (1, 16, channel);
        entry.note = (uint8_t) juce::jlimit (0, 127, note);
        entry.velocity = velocity;
    });
}

void ZantoAudioProcessor::drainKeyboardFifo() noexcept
{
    const auto scope = keyboardFifo.read (keyboardFifo.getNumReady());

    scope.forEach ([this] (int index)
    {
        const auto& entry = keyboardEvents[(size_t) index];
        const float velocity = juce::jlimit (0.0f, 1.0f, entry.velocity);
        const auto message = entry.on != 0 ? juce::MidiMessage::noteOn (entry.channel, entry.note, velocity)
                                           : juce::MidiMessage::noteOff (entry.channel, entry.note, velocity);
        handleMidiInput (message, true);
    });
}

bool ZantoAudioProcessor::pushLiveRecordEvent (const LiveRecordEvent& event) noexcept
{
    const auto scope = liveRecordFifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 < 1)
        return false;

    liveRecordEvents[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = event;
    return true;
}

//==============================================================================
void ZantoAudioProcessor::handleMidiInput (const juce::MidiMessage& message, bool fromKeyboard) noexcept
{
    if (message.isController())
    {
        // All sound off and all notes off hand the tracks back to the
        // sequencer; the notes that sound go on until their own note-off.
        const int controller = message.getControllerNumber();

        if (controller == kAllSoundOff || controller == kAllNotesOff)
            for (auto& held : liveHeldNotes)
                held.clear();

        midiLearn.takeController (controller, message.getControllerValue());
        return;
    }

    const bool isOn = message.isNoteOn();    // velocity above 0
    const bool isOff = message.isNoteOff();  // a note-on at velocity 0 counts as a note-off

    if (! isOn && ! isOff)
        return;

    const int channel = juce::jlimit (1, 16, message.getChannel());
    const int note = message.getNoteNumber();

    // The note latch: while the panel shows its transposition page, a played
    // MIDI note sets a transposition instead of sounding, and its release is
    // swallowed. The panels' own keyboards are never latched.
    if (! fromKeyboard)
    {
        auto& latched = heldNotesByChannel[(size_t) (channel - 1)];

        if (isOn)
        {
            if (transpPageSeen.load() != 0)
            {
                latched.add (note);
                pendingTransposeNote.store (note);
                return;
            }

            latched.remove (note);
        }
        else if (latched.contains (note))
        {
            latched.remove (note);
            return;
        }
    }

    const int track = channel - 1;

    if (track >= kNumTracks)
        return;

    const auto t = (size_t) track;

    if (isOn)
    {
        lastNoteOn[t].store (note + 1);

        // An audition note must not keep the sequencer off the track.
        if (note != auditionNote[t].load())
            liveHeldNotes[t].add (note);
    }
    else
    {
        liveHeldNotes[t].remove (note);
    }

    if (sequencer.recordFlag.load() && sequencer.playing.load())
    {
        LiveRecordEvent recorded;
        recorded.track = track;
        recorded.step = sequencer.currentStep (track);
        recorded.note = note;
        recorded.velocity = isOn ? message.getFloatVelocity() : 0.0f;
        recorded.release = isOn ? 0 : 1;
        recorded.lockValue = 0.0f;
        pushLiveRecordEvent (recorded);
    }

    // With the arpeggiators, a note for a track whose arpeggiator is on
    // feeds the arpeggiator here instead of sounding.
    const auto* arpPattern = sequencer.playingPattern.load();
    const int arpMode = arpPattern != nullptr ? arpPattern->tracks[t].arpActiveMode : 0;

    if (isOn && arpMode != kArpOff && sequencer.ranThisBlock.load())
    {
        arpHeldNotes[t].add (note);
        arpStates[t].addNote (note, arpMode);
        return;
    }

    if (isOff && arpHeldNotes[t].contains (note))
    {
        arpHeldNotes[t].remove (note);
        arpReleaseNote (track, note, arpMode);
        return;
    }

    if (isOn)
        arpHeldNotes[t].remove (note);

    auto& chain = mixer.chains[t];

    if (isOff)
    {
        chain.noteOff (note, false);
        return;
    }

    // A note played on the track of the step open in the editor previews
    // that step's sound; while stopped, any other note plays the plain sound.
    const int open = selectedStep.load();

    if (selectedStepTrack.load() == track && open >= 0 && open < kStepsPerPiste)
    {
        if (const auto* pattern = sequencer.playingPattern.load())
            chain.applyStepLocks (&pattern->tracks[t].steps[open]);
    }
    else if (! sequencer.playing.load())
    {
        chain.applyStepLocks (nullptr);
    }

    chain.noteOn (note, message.getFloatVelocity(), true, true, true);
}

//==============================================================================
void ZantoAudioProcessor::handleSequencerEvent (const StepEvent& event) noexcept
{
    const int track = event.track;

    if (track < 0 || track >= kNumTracks)
        return;

    const auto t = (size_t) track;

    // Arpeggiator ticks belong to the arpeggiator alone.
    if (event.arpTick)
    {
        if (const auto* playing = sequencer.playingPattern.load())
            playArpTick (arpStates[t], playing->tracks[t], mixer.chains[t], arpSoundingNote[t]);

        return;
    }

    // A note held on the track's MIDI channel silences its sequencer; only
    // the end of a step note the arpeggiator holds still reaches it, or the
    // arpeggiator would go on playing a step that is over.
    if (liveHeldNotes[t].any())
    {
        const int ending = event.note == lastStepNote[t] ? lastPlayedNote[t] : event.note;

        if (! event.noteOff || arpStepNote[t] < 0 || ending != arpStepNote[t])
            return;
    }

    auto& chain = mixer.chains[t];
    const auto* pattern = sequencer.playingPattern.load();

    if (event.noteOff)
    {
        // A step's note-off names the untransposed note; the voice plays the
        // transposed one. With the arpeggiators, an arpeggiated track's step
        // note is released through its arpeggiator instead.
        const int note = event.note == lastStepNote[t] ? lastPlayedNote[t] : event.note;

        if (pattern != nullptr && pattern->tracks[t].arpActiveMode != kArpOff)
        {
            if (arpStepNote[t] == note)
            {
                arpStepNote[t] = -1;
                arpReleaseNote (track, note, pattern->tracks[t].arpActiveMode);
                return;
            }

            // A step that started before the arpeggiator came on sounds on
            // the chain itself and ends there, unless the arpeggiator has
            // taken the voice over since.
            if (arpSoundingNote[t] < 0)
                chain.noteOff (note, event.holdable);

            return;
        }

        chain.noteOff (note, event.holdable);
        return;
    }

    const Pas* step = event.step;

    if (step != nullptr && step->mute)
        return;

    float velocity = event.velocity;

    if (step != nullptr && step->accent)
        velocity = std::min (1.0f, velocity * kAccentGain);

    if (lockRecording.load() && step != nullptr)
        recordTouchedLocks (track, event.stepIndex);

    chain.applyStepLocks (step);

    if (step != nullptr && step->slide && step->lockCount > 0 && pattern != nullptr)
        startSlides (track, event, *pattern);

    int transpose = songTranspose.load();

    if (pattern != nullptr)
    {
        const auto& piste = pattern->tracks[t];
        transpose = piste.transpose;

        // Drum pads are picked by note: only the track's own transposition moves them.
        if (chain.machineIndex.load() != drumMachineIndex)
            transpose += pattern->transpose + songTranspose.load();
    }

    if (step != nullptr && step->hasTranspose)
        stepTranspose[t] = step->transpose;

    const int note = juce::jlimit (0, 127, event.note + stepTranspose[t] + transpose);

    if (step == nullptr || step->trigAmp)
    {
        lastStepNote[t] = event.note;
        lastPlayedNote[t] = note;
        lastNoteOn[t].store (event.note + 1);
    }

    // With the arpeggiators, a step on a track whose arpeggiator is on
    // becomes an arpeggiator note here instead of sounding.
    if (step != nullptr && step->trigAmp && pattern != nullptr && pattern->tracks[t].arpActiveMode != kArpOff)
    {
        const int mode = pattern->tracks[t].arpActiveMode;

        if (arpStepNote[t] >= 0 && arpStepNote[t] != note)
            arpReleaseNote (track, arpStepNote[t], mode);

        arpStates[t].addNote (note, mode);
        arpStepNote[t] = note;
        return;
    }

    if (step == nullptr)
        chain.noteOn (note, velocity, true, true, true);
    else
        chain.noteOn (note, velocity, step->trigAmp, step->trigFilter, step->trigLfo);
}

void ZantoAudioProcessor::recordTouchedLocks (int track, int stepIndex) noexcept
{
    const auto t = (size_t) track;
    uint64_t touched = touchedMask[t].exchange (0);
    const auto& slots = mixer.chains[t].params.slots;

    for (int p = 0; touched != 0 && p < kPageSlotsPerTrack; ++p, touched >>= 1)
    {
        if ((touched & 1u) == 0)
            continue;

        LiveRecordEvent lock;
        lock.track = track;
        lock.step = stepIndex;
        lock.note = 60;
        lock.velocity = 0.8f;
        lock.isLock = 1;
        lock.lockTarget = p;
        lock.lockValue = slots[(size_t) p] != nullptr
                       ? normaliseTrackParam (p, slots[(size_t) p]->load (std::memory_order_relaxed)) : 0.0f;
        pushLiveRecordEvent (lock); // a full FIFO drops it
    }
}

// Each lock of a sliding step ramps towards the same target's lock on the
// next triggered step that has one, arriving as that step starts.
void ZantoAudioProcessor::startSlides (int track, const StepEvent& event, const Motif& pattern) noexcept
{
    const auto& piste = pattern.tracks[(size_t) track];
    const int length = clampedLength (piste);
    const double samplesPerStep = sequencer.samplesPerStep (track);
    const auto& step = *event.step;
    auto& chain = mixer.chains[(size_t) track];

    for (int k = 0; k < clampedLockCount (step); ++k)
    {
        const auto target = step.locks[k].target;

        for (int j = 1; j <= length; ++j)
        {
            const int index = ((event.stepIndex + j) % length + length) % length;
            const auto& later = piste.steps[index];

            if (! later.trig)
                continue;

            if (const auto* lock = findStepLock (later, target))
            {
                chain.rampParam (target, lock->value, j * samplesPerStep);
                break;
            }
        }
    }
}

} // namespace zanto
