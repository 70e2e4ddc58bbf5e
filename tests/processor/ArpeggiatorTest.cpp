#include "LockCounter.h"
#include "ProcessorRig.h"

#include "processor/Arpeggiator.h"
#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

namespace zanto::test
{
namespace
{
using Notes = std::vector<std::pair<int64_t, int>>;

Piste arpSettings (int order, int rangeKnob, int jump = 0)
{
    Piste p;
    p.arpActiveMode = kArpKey;
    p.arpOrder = (uint8_t) order;
    p.arpRange = (uint8_t) rangeKnob;
    p.arpJump = (uint8_t) jump;
    return p;
}

std::vector<int> playNotes (ArpState& state, const Piste& settings, int count)
{
    std::vector<int> played;

    for (int i = 0; i < count; ++i)
        played.push_back (state.nextNote (settings));

    return played;
}

Notes notesOf (const MarkerMachine& machine)
{
    Notes notes;

    for (const auto& entry : machine.noteOns())
        notes.emplace_back (entry.position, entry.note);

    return notes;
}

/** The marker machine counts only the samples it has rendered, and a track
    renders from its first note on; so its log gives note times from the
    first note. This moves expected absolute times the same way. */
Notes fromFirst (Notes notes)
{
    const int64_t first = notes.empty() ? 0 : notes.front().first;

    for (auto& note : notes)
        note.first -= first;

    return notes;
}

juce::MidiMessage on (int channel, int note) { return juce::MidiMessage::noteOn (channel, note, 0.8f); }
juce::MidiMessage off (int channel, int note) { return juce::MidiMessage::noteOff (channel, note); }

juce::MidiBuffer midiOf (std::initializer_list<std::pair<int, juce::MidiMessage>> messages)
{
    juce::MidiBuffer midi;

    for (const auto& [position, message] : messages)
        midi.addEvent (message, position);

    return midi;
}

/** A pattern whose track 0 arpeggiates in the given mode, UP over one
    octave at one tick per step unless the caller changes it. */
std::unique_ptr<Motif> arpPattern (int mode)
{
    auto pattern = makeMotif();
    auto& piste = pattern->tracks[0];
    piste.arpMode = (uint8_t) mode;
    piste.arpActiveMode = (uint8_t) mode;
    piste.arpOrder = kArpUp;
    piste.arpRange = 0;
    return pattern;
}

/** The same with one trigged step 0 of that note and length on track 0. */
std::unique_ptr<Motif> arpPatternWithStep (int mode, int note, int length)
{
    auto pattern = arpPattern (mode);
    auto& step = pattern->tracks[0].steps[0];
    step.trig = true;
    step.note = (uint8_t) note;
    step.length = (uint8_t) length;
    return pattern;
}
} // namespace

//==============================================================================
// The note order of every play order over one to four octaves.

struct OrderCase
{
    const char* name;
    std::vector<int> collected;   // in order of arrival
    int order;
    int rangeKnob;
    int jump;
    std::vector<int> expected;
};

TEST (ArpState, EveryOrderPlaysItsNotesOverTheOctaveRange)
{
    const std::vector<OrderCase> cases {
        { "UP, one octave", { 64, 60, 67 }, kArpUp, 0, 0, { 60, 64, 67, 60, 64, 67 } },
        { "UP, two octaves", { 64, 60, 67 }, kArpUp, 64, 0, { 60, 64, 67, 72, 76, 79, 60 } },
        { "UP, four octaves", { 64, 60 }, kArpUp, 127, 0, { 60, 64, 72, 76, 84, 88, 96, 100, 60 } },
        { "DOWN, one octave", { 64, 60, 67 }, kArpDown, 0, 0, { 67, 64, 60, 67, 64 } },
        { "DOWN, three octaves", { 64, 60, 67 }, kArpDown, 85, 0, { 67, 64, 60, 79, 76, 72, 91, 88, 84, 67 } },
        { "CYCL plays each end once", { 64, 60, 67 }, kArpCycle, 0, 0, { 60, 64, 67, 64, 60, 64, 67 } },
        { "CYCL over two octaves", { 64, 60, 67 }, kArpCycle, 64, 0, { 60, 64, 67, 76, 72, 76, 79, 64, 60 } },
        { "CYCL of two notes", { 67, 60 }, kArpCycle, 0, 0, { 60, 67, 60, 67 } },
        { "CYCL of one note climbs the octaves", { 60 }, kArpCycle, 64, 0, { 60, 72, 60, 72 } },
        { "octave jump 1 steps up after the 2nd and 3rd notes", { 60, 64, 67 }, kArpUp, 64, 1, { 60, 64, 79, 60, 64, 79 } },
        { "octave jump 2 steps up after every note", { 60, 64, 67 }, kArpUp, 64, 2, { 60, 76, 67, 72, 64, 79, 60 } },
        { "octave jump is taken modulo the note count", { 60, 64, 67 }, kArpUp, 64, 100, { 60, 64, 79, 60, 64, 79 } },
        { "the upper octave clamps at 127", { 120 }, kArpUp, 64, 0, { 120, 127, 120, 127 } },
        { "TRUE plays the notes as they came", { 64, 60, 67 }, kArpAsPlayed, 0, 0, { 64, 60, 67, 64, 60 } },
        // The RND order draws from the xorshift generator that starts at 0x2545f491.
        { "RND, one octave", { 71, 60, 67, 64 }, kArpRandom, 0, 0, { 67, 71, 60, 67, 71, 71, 67, 64, 60, 64, 64, 64 } },
        { "RND, two octaves", { 71, 60, 67, 64 }, kArpRandom, 64, 0, { 67, 71, 72, 79, 83, 71, 79, 76, 72, 76, 76, 76 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ArpState state;

        for (int note : c.collected)
            state.addNote (note, kArpKey);

        EXPECT_EQ (playNotes (state, arpSettings (c.order, c.rangeKnob, c.jump), (int) c.expected.size()), c.expected);
    }
}

TEST (ArpState, RandomOrderStartsOverAfterEveryReset)
{
    const auto settings = arpSettings (kArpRandom, 127);
    ArpState state;

    for (int note : { 60, 62, 64, 65, 67 })
        state.addNote (note, kArpAdd);

    const auto first = playNotes (state, settings, 64);

    state.reset();
    for (int note : { 60, 62, 64, 65, 67 })
        state.addNote (note, kArpAdd);

    EXPECT_EQ (playNotes (state, settings, 64), first);

    // The draw reaches every collected note.
    for (int note : { 60, 62, 64, 65, 67 })
        EXPECT_NE (std::find_if (first.begin(), first.end(), [note] (int n) { return n % 12 == note % 12; }), first.end()) << note;
}

TEST (ArpState, ModesCollectAndReleaseTheirOwnWay)
{
    {
        SCOPED_TRACE ("SID");
        ArpState state;
        state.addNote (60, kArpSid);
        EXPECT_FALSE (state.active);     // one note is no chord
        state.addNote (64, kArpSid);
        EXPECT_TRUE (state.active);
        state.removeNote (60, kArpSid);
        state.removeNote (64, kArpSid);
        EXPECT_TRUE (state.active);      // plays on after the keys are let go
        EXPECT_EQ (state.count, 2);
        state.addNote (67, kArpSid);     // no key held: a new collection
        EXPECT_EQ (state.count, 1);
        EXPECT_EQ (state.noteAt (0, kArpUp), 67);
    }
    {
        SCOPED_TRACE ("KEY");
        ArpState state;
        state.addNote (60, kArpKey);
        EXPECT_TRUE (state.active);
        state.addNote (64, kArpKey);
        state.addNote (67, kArpKey);
        state.position = 2;
        state.removeNote (60, kArpKey);
        EXPECT_EQ (state.count, 2);
        EXPECT_EQ (state.noteAt (0, kArpAsPlayed), 64);
        EXPECT_EQ (state.position, 0);   // the position fell off the end
        state.removeNote (64, kArpKey);
        state.removeNote (67, kArpKey);
        EXPECT_FALSE (state.active);
    }
    {
        SCOPED_TRACE ("ADD");
        ArpState state;
        state.addNote (60, kArpAdd);
        state.addNote (64, kArpAdd);
        state.removeNote (60, kArpAdd);
        EXPECT_EQ (state.count, 2);      // released notes stay while a key is held
        EXPECT_TRUE (state.active);
        state.removeNote (64, kArpAdd);
        EXPECT_EQ (state.count, 0);
        EXPECT_FALSE (state.active);
    }
    {
        SCOPED_TRACE ("eight notes at most, each once");
        ArpState state;

        for (int note : { 60, 61, 62, 63, 60, 64, 65, 66, 67, 68 })
            state.addNote (note, kArpAdd);

        EXPECT_EQ (state.count, 8);
        EXPECT_EQ (state.noteAt (7, kArpAsPlayed), 67);
        EXPECT_EQ (state.noteAt (7, kArpUp), 67);
    }
    {
        SCOPED_TRACE ("off");
        ArpState state;
        state.addNote (60, kArpOff);
        EXPECT_EQ (state.count, 0);
        EXPECT_FALSE (state.anyHeld);
    }
}

//==============================================================================
// The arpeggiator inside the processor, driven like a host drives it.

TEST (ProcessorArpeggiator, HeldMidiNotesPlayInOrderAtEveryTickUntilReleased)
{
    ProcessorRig rig;
    auto markers = rig.installMarkers();
    rig.prepare (256);
    auto pattern = arpPattern (kArpKey);
    pattern->tracks[0].arpRange = 64;
    rig.play (*pattern);

    // The tick at 0 finds nothing to play; the chord is there by the next one.
    constexpr int releaseAt = 7 * kSamplesPerStep - 100;
    rig.render (9 * kSamplesPerStep, midiOf ({ { 1, on (1, 64) }, { 2, on (1, 60) }, { 3, on (1, 67) },
                                               { releaseAt - 2, off (1, 60) }, { releaseAt - 1, off (1, 67) },
                                               { releaseAt, off (1, 64) } }));

    const Notes expected { { 6000, 60 }, { 12000, 64 }, { 18000, 67 }, { 24000, 72 }, { 30000, 76 }, { 36000, 79 } };
    EXPECT_EQ (notesOf (*markers[0]), fromFirst (expected));

    // Only the last key lets the sounding note go; nothing sounds after it.
    EXPECT_EQ (markers[0]->noteOffCount (releaseAt - 6000), 0);
    EXPECT_EQ (markers[0]->noteOffCount(), 1);
}

TEST (ProcessorArpeggiator, SpeedSetsTheTickSpacingInTrackSteps)
{
    struct RateCase { int speed; int64_t spacing; };

    for (const auto& c : { RateCase { 1, 1000 }, RateCase { 3, 3000 }, RateCase { 6, 6000 },
                           RateCase { 9, 9000 }, RateCase { 12, 12000 }, RateCase { 24, 24000 } })
    {
        SCOPED_TRACE ("SPD " + std::to_string (c.speed));
        ProcessorRig rig;
        auto markers = rig.installMarkers();
        rig.prepare (512);
        auto pattern = arpPattern (kArpKey);
        pattern->tracks[0].arpSpeed = (uint8_t) c.speed;
        rig.play (*pattern);
        rig.render (6 * kSamplesPerStep, midiOf ({ { 1, on (1, 60) } }));

        // Blocks are whole, so the render may run a little past six steps.
        Notes expected;
        for (int64_t at = c.spacing; at < rig.samplesRendered; at += c.spacing)
            expected.emplace_back (at, 60);

        EXPECT_EQ (notesOf (*markers[0]), fromFirst (expected));
    }
}

TEST (ProcessorArpeggiator, StepNotesFeedTheArpeggiatorUntilTheirEnd)
{
    ProcessorRig rig;
    auto markers = rig.installMarkers();
    rig.prepare (256);
    auto pattern = arpPatternWithStep (kArpKey, 60, 4);
    auto& piste = pattern->tracks[0];
    piste.arpRange = 64;
    piste.arpSpeed = 3;            // two ticks a step
    piste.transpose = 2;           // the arpeggiator gets the transposed note
    rig.play (*pattern);
    rig.render (6 * kSamplesPerStep);

    // The step's note-on comes before the tick at the same sample, so the
    // first tick plays it; its note-off after four steps ends the playing.
    Notes expected;
    for (int k = 0; k < 8; ++k)
        expected.emplace_back (k * 3000, k % 2 == 0 ? 62 : 74);

    EXPECT_EQ (notesOf (*markers[0]), expected);
    EXPECT_EQ (markers[0]->noteOffCount (4 * kSamplesPerStep), 0);
    EXPECT_EQ (markers[0]->noteOffCount (4 * kSamplesPerStep + 1), 1);
}

TEST (ProcessorArpeggiator, AStepThatBeganBeforeTheArpeggiatorCameOnStillEnds)
{
    ProcessorRig rig;
    auto markers = rig.installMarkers();
    rig.prepare (256);
    auto pattern = arpPatternWithStep (kArpOff, 60, 4);
    auto& piste = pattern->tracks[0];
    rig.play (*pattern);
    rig.render (kSamplesPerStep);
    ASSERT_EQ (notesOf (*markers[0]), (Notes { { 0, 60 } }));

    // The arpeggiator comes on while the step sounds on the chain: the
    // step's own end must still let its note go.
    piste.arpActiveMode = kArpKey;
    rig.processor->sequencer.publish (std::make_unique<Motif> (*pattern), false, false);
    rig.render (5 * kSamplesPerStep);

    EXPECT_EQ (markers[0]->noteOffCount (4 * kSamplesPerStep + 1), 1);
    EXPECT_EQ (rig.processor->mixer.chains[0].currentNote.load(), -1);
}

TEST (ProcessorArpeggiator, HeldAndStepNotesShareOneCollection)
{
    ProcessorRig rig;
    auto markers = rig.installMarkers();
    rig.prepare (256);
    auto pattern = arpPatternWithStep (kArpAdd, 64, 0);     // step held until the track's next note
    rig.play (*pattern);

    // The held key silences the track's later steps, but the arpeggiator
    // plays the step note and the key together.
    rig.render (5 * kSamplesPerStep - 1000, midiOf ({ { 100, on (1, 57) } }));

    const Notes expected { { 0, 64 }, { 6000, 57 }, { 12000, 64 }, { 18000, 57 }, { 24000, 64 } };
    EXPECT_EQ (notesOf (*markers[0]), expected);
}

TEST (ProcessorArpeggiator, AStepNoteLeavesTheCollectionAtItsEndWhileAKeyIsHeld)
{
    ProcessorRig rig;
    auto markers = rig.installMarkers();
    rig.prepare (256);
    auto pattern = arpPatternWithStep (kArpKey, 60, 2);
    rig.play (*pattern);

    // The key joins the step note (UP plays 60 again, then 64); the step
    // ends just before the tick at two steps, the key a step later, and
    // then nothing is left to play.
    constexpr int keyUp = 3 * kSamplesPerStep - 500;
    rig.render (7 * kSamplesPerStep - 1000, midiOf ({ { 100, on (1, 64) }, { keyUp, off (1, 64) } }));

    const Notes expected { { 0, 60 }, { 6000, 60 }, { 12000, 64 } };
    EXPECT_EQ (notesOf (*markers[0]), expected);
    EXPECT_EQ (rig.processor->arpStates[0].count, 0);
    EXPECT_EQ (rig.processor->mixer.chains[0].currentNote.load(), -1);
}

TEST (ProcessorArpeggiator, ClosedGatesLeaveTheNoteSoundingAndOffsetsShiftIt)
{
    ProcessorRig rig;
    auto markers = rig.installMarkers();
    rig.prepare (256);
    auto pattern = arpPattern (kArpKey);
    auto& piste = pattern->tracks[0];
    piste.arpLength = 3;
    piste.arpGates[1] = false;
    piste.arpOffsets[2] = 7;
    rig.play (*pattern);
    rig.render (7 * kSamplesPerStep - 1000, midiOf ({ { 1, on (1, 60) }, { 2, on (1, 64) } }));

    // Cells 0, 1, 2 from the tick at 6000: 60, nothing, 64 + 7, then again.
    const Notes expected { { 6000, 60 }, { 18000, 71 }, { 24000, 60 }, { 36000, 71 } };
    EXPECT_EQ (notesOf (*markers[0]), fromFirst (expected));
    EXPECT_EQ (markers[0]->noteOffCount(), 0);
}

TEST (ProcessorArpeggiator, WithoutAmpRetriggerOnlyTheFirstNoteStartsAndTheReleaseStillEndsIt)
{
    ProcessorRig rig;
    auto markers = rig.installMarkers();
    rig.prepare (256);
    auto pattern = arpPattern (kArpKey);
    pattern->tracks[0].arpTrigAmp = false;
    pattern->tracks[0].arpRange = 127;
    rig.play (*pattern);
    rig.render (6 * kSamplesPerStep, midiOf ({ { 1, on (1, 60) }, { 5 * kSamplesPerStep + 10, off (1, 60) } }));

    // Later ticks move the pitch of the voice the first one started.
    const Notes expected { { 0, 60 } };
    EXPECT_EQ (notesOf (*markers[0]), expected);
    EXPECT_EQ (markers[0]->noteOffCount(), 1);
    EXPECT_EQ (rig.processor->mixer.chains[0].currentNote.load(), -1);
}

TEST (ProcessorArpeggiator, MidiNotesPlayDirectlyWhileStoppedOrWithTheArpeggiatorOff)
{
    {
        SCOPED_TRACE ("stopped");
        ProcessorRig rig;
        auto markers = rig.installMarkers();
        rig.prepare (256);
        rig.processor->sequencer.publish (arpPattern (kArpKey), false, false);
        rig.render (3 * kSamplesPerStep, midiOf ({ { 500, on (1, 60) }, { 700, on (1, 64) } }));
        EXPECT_EQ (notesOf (*markers[0]), fromFirst ({ { 500, 60 }, { 700, 64 } }));
    }
    {
        SCOPED_TRACE ("arpeggiator off");
        ProcessorRig rig;
        auto markers = rig.installMarkers();
        rig.prepare (256);
        rig.play (*arpPattern (kArpOff));
        rig.render (3 * kSamplesPerStep, midiOf ({ { 500, on (1, 60) } }));
        EXPECT_EQ (notesOf (*markers[0]), fromFirst ({ { 500, 60 } }));
    }
}

TEST (ProcessorArpeggiator, StoppingTheTransportSwitchingItOffOrAVoiceResetEndsIt)
{
    enum Ending { stop, switchOff, voiceReset };

    for (auto ending : { stop, switchOff, voiceReset })
    {
        SCOPED_TRACE (ending == stop ? "transport stop" : ending == switchOff ? "arpeggiator switched off" : "voice reset");
        ProcessorRig rig;
        auto markers = rig.installMarkers();
        rig.prepare (256);
        rig.play (*arpPattern (kArpSid));
        rig.render (kSamplesPerStep + 3000, midiOf ({ { 1, on (1, 60) }, { 2, on (1, 64) },
                                                   { 10, off (1, 60) }, { 11, off (1, 64) } }));
        ASSERT_EQ (notesOf (*markers[0]).size(), 1u); // SID plays on after the keys are let go
        EXPECT_EQ (markers[0]->noteOffCount(), 0);

        if (ending == stop)
            rig.processor->sequencer.internalPlaying.store (false);
        else if (ending == switchOff)
            rig.processor->sequencer.publish (arpPattern (kArpOff), false, false);
        else
            rig.processor->sequencer.publish (arpPattern (kArpSid), false, true);

        rig.render (4 * kSamplesPerStep);

        // A voice reset restarts the chain instead of releasing the note;
        // either way the collection is gone or paused and nothing more plays.
        EXPECT_EQ (markers[0]->noteOffCount(), ending == voiceReset ? 0 : 1);
        EXPECT_EQ (notesOf (*markers[0]).size(), 1u);
        EXPECT_EQ (rig.processor->arpSoundingNote[0], -1);
        EXPECT_EQ (rig.processor->arpStates[0].count, ending == stop ? 2 : 0);
    }
}

TEST (ProcessorArpeggiator, AudioPathAllocatesNothingAndTakesNoLockWithSixArpeggiators)
{
    ProcessorRig rig;
    constexpr int block = 128;
    rig.prepare (block);

    auto pattern = makeMotif();

    for (int t = 0; t < kNumTracks; ++t)
    {
        auto& piste = pattern->tracks[(size_t) t];
        piste.arpActiveMode = (uint8_t) (1 + t % 3);
        piste.arpOrder = (uint8_t) (t % 5);
        piste.arpRange = (uint8_t) (t * 25);
        piste.arpJump = (uint8_t) t;
        piste.arpSpeed = (uint8_t) (1 + t);
        piste.arpLength = (uint8_t) (3 + t);
        piste.arpGates[1] = false;
        piste.arpOffsets[2] = 12;
        piste.arpTrigAmp = t % 2 == 0;

        for (int s = 0; s < 16; s += 3)
        {
            piste.steps[(size_t) s].trig = true;
            piste.steps[(size_t) s].note = (uint8_t) (48 + s + t);
            piste.steps[(size_t) s].length = (uint8_t) (s % 3);
        }
    }

    rig.play (*pattern);

    size_t allocations = 0, locks = 0;

    for (int b = 0; b < 600; ++b)
    {
        juce::MidiBuffer midi;
        const int channel = 1 + b % 6;
        midi.addEvent (on (channel, 50 + b % 30), (b * 7) % block);
        midi.addEvent (off (1 + (b + 3) % 6, 50 + (b + 27) % 30), (b * 11) % block);

        // Stop and start now and then: the arpeggiators' transport edges.
        rig.processor->sequencer.internalPlaying.store (b % 200 < 180);

        AllocationCounter counter;
        LockCounter lockCounter;
        rig.processor->processBlock (rig.buffer, midi);
        allocations += counter.allocations();
        locks += lockCounter.locks();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
}

} // namespace zanto::test
