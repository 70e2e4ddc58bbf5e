// The track chain's notes, locks, slides, glide, parameter binding and the
// slot-value functions, driven the way the sequencer and the processor drive
// them and checked on what reaches the machine.

#include "engine/Motif.h"
#include "engine/ParamSlots.h"
#include "engine/ParameterLayout.h"
#include "engine/StageMath.h"
#include "engine/TrackChain.h"
#include "support/LayoutHost.h"
#include "support/Analysis.h"
#include "support/TrackRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zanto;
using zanto::test::ProbeMachine;
using zanto::test::TrackRig;

namespace
{
// Slot numbers run in pages of eight: the page is slot / 8 and the knob slot % 8, so pan at 14 is
// knob 6 of page 1.
constexpr int kAtk = 8, kHold = 9, kDec = 10, kRel = 11, kPan = 14, kPort = 15;
constexpr int kLfo1Wave = 35;

std::unique_ptr<ProbeMachine> probeMachine()
{
    return std::make_unique<ProbeMachine>();
}

// Builds a step through setStepLock. A lock's value is a 0..1 share of the knob's range, while its
// reference is a knob position on the 0..127 scale, for bipolar knobs too.
Pas stepWithLocks (std::initializer_list<Verrou> locks)
{
    Pas step;
    for (const auto& lock : locks)
        setStepLock (step, lock.target, lock.ref, lock.value);
    return step;
}

//==============================================================================
TEST (TrackSlotValues, BipolarSlotsAndRanges)
{
    // Runs past both ends of the 56 slots: a number that is no slot has to answer false.
    for (int slot = -3; slot < 60; ++slot)
        EXPECT_EQ (isBipolarSlot (slot), slot == 12 || slot == 14 || slot == 25 || slot == 28) << slot;

    struct Case { int slot; float in; float clamped; };
    // NaN fails every comparison, so a clamp may let it through. The cases demand the bottom of
    // the slot's range instead: 0, or -64 on a bipolar slot.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { 13, 200.0f, 127.0f }, { 13, -5.0f, 0.0f }, { 13, 63.5f, 63.5f }, { 13, nan, 0.0f },
        { 14, 80.0f, 63.0f },   { 14, -100.0f, -64.0f }, { 14, -0.5f, -0.5f }, { 14, nan, -64.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (clampSlotValue (c.slot, c.in), c.clamped) << c.slot << " " << c.in;
}

// A plain slot maps x to x * 127 and a bipolar one to x * 127 - 64, so 0.5 gives 63.5 on slot 0
// and -0.5 on slot 14. Input outside 0..1 is held to the ends: 1.5 on slot 13 gives 127.
TEST (TrackSlotValues, NormalisedValuesRoundTrip)
{
    struct Case { int slot; float x; float value; };
    const Case cases[] = {
        { 0, 0.5f, 63.5f }, { 13, 1.5f, 127.0f }, { 13, -1.0f, 0.0f },
        { 14, 0.5f, -0.5f }, { 25, 0.0f, -64.0f }, { 28, 1.0f, 63.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (slotValueFromNormalised (c.slot, c.x), c.value) << c.slot;

    for (int slot = 0; slot < 56; ++slot)
        for (float x : { 0.0f, 0.25f, 0.5f, 1.0f })
            EXPECT_NEAR (normaliseTrackParam (slot, slotValueFromNormalised (slot, x)), x, 1.0e-6f) << slot;

    // The way back clamps as well, so an out-of-range knob value cannot give a result outside
    // 0..1.
    EXPECT_EQ (normaliseTrackParam (14, -100.0f), 0.0f);
    EXPECT_EQ (normaliseTrackParam (13, 300.0f), 1.0f);
}

using HostedTree = test::LayoutHost;

TEST (TrackParamBinding, EveryTrackBindsItsOwnHostParameters)
{
    // Declared before the host, so JUCE is running while the parameter tree is built and until it
    // is gone.
    juce::ScopedJuceInitialiser_GUI juceInit;
    HostedTree host;

    for (int track = 0; track < kNumTracks; ++track)
    {
        const auto table = TrackChain::bindParameters (host.tree, track);
        const auto prefix = trackPrefix (track);

        for (int i = 0; i < TrackParamTable::kNumNamed; ++i)
        {
            // Checked for null first, because the tree also returns null for an unknown id, and
            // two nulls would pass the comparison below.
            ASSERT_NE (table.named[(size_t) i], nullptr) << track << " " << trackParamSuffix (i);
            EXPECT_EQ (table.named[(size_t) i], host.tree.getRawParameterValue (prefix + trackParamSuffix (i)));
        }

        for (int s = 0; s < 56; ++s)
        {
            ASSERT_NE (table.slots[(size_t) s], nullptr) << track << " " << s;
            EXPECT_EQ (table.slots[(size_t) s], host.tree.getRawParameterValue (paramId (track, s / 8, s % 8)));
        }

        // SYNTH .. FX slots share their values with the named pointers; lev is no slot.
        for (int s = 0; s < 32; ++s)
            EXPECT_EQ (table.slots[(size_t) s], table.named[(size_t) (s < 16 ? s : s + 1)]) << s;
        // Slots 16 to 31 sit one entry later in the named list, slot 16 at entry 17. Entry 16
        // therefore has no slot, and lev is looked up by an id of its own.
        EXPECT_EQ (table.named[TrackParamTable::kLev], host.tree.getRawParameterValue (paramIdLev (track)));

        for (int a = 0; a < 14; ++a)
            EXPECT_EQ (table.assigns[(size_t) a], host.tree.getRawParameterValue (assignParamId (track, a)));
    }
}

// The two tables point at different storage, so this compares the loaded values and not the
// pointers. A changed default in the layout has to be matched in TrackParamValues.
TEST (TrackParamBinding, StandAloneValuesStartAtTheHostDefaults)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    HostedTree host;
    TrackParamValues values;
    const auto hosted = TrackChain::bindParameters (host.tree, 2);
    const auto standAlone = TrackChain::bindValues (values);

    for (int i = 0; i < TrackParamTable::kNumNamed; ++i)
        EXPECT_EQ (standAlone.named[(size_t) i]->load(), hosted.named[(size_t) i]->load()) << trackParamSuffix (i);

    for (int s = 0; s < 56; ++s)
        EXPECT_EQ (standAlone.slots[(size_t) s]->load(), hosted.slots[(size_t) s]->load()) << s;

    for (int a = 0; a < 14; ++a)
        EXPECT_EQ (standAlone.assigns[(size_t) a]->load(), hosted.assigns[(size_t) a]->load()) << a;

    // Setting a slot moves the named value that shares it.
    values.setSlot (kPan, -20.0f);
    EXPECT_EQ (standAlone.named[TrackParamTable::kPan]->load(), -20.0f);
}

//==============================================================================
class TrackChainNotes : public ::testing::Test
{
protected:
    // Every test gets a fresh rig around a probe machine, with no attack time and the longest
    // decay setting, so the level is up almost at once. Tests that need other times set them
    // before their first note.
    TrackChainNotes() : rig (probeMachine())
    {
        rig.set (kAtk, 0.0f);
        rig.set (kDec, 127.0f);
        rig.set (kRel, 64.0f);
    }

    ProbeMachine& probe() { return *rig.probe(); }
    AmpEnvelope& env() { return rig.chain.ampEnv; }
    void renderFor (int samples) { rig.render (samples); }

    TrackRig rig;
};

TEST_F (TrackChainNotes, ANoteOffForAnotherNoteIsIgnored)
{
    rig.chain.noteOn (60, 1.0f, true, true, true);
    renderFor (1024);
    rig.chain.noteOn (64, 1.0f, true, true, true);
    // The late note-off of a key that a newer note has already replaced. It must not cut the new
    // note, so the chain compares it with currentNote.
    rig.chain.noteOff (60, false);

    EXPECT_EQ (rig.chain.currentNote.load(), 64);
    EXPECT_NE (env().stage, AmpEnvelope::kRelease);
    EXPECT_EQ (probe().noteOffs, 0);

    rig.chain.noteOff (64, false);
    EXPECT_EQ (env().stage, AmpEnvelope::kRelease);
    EXPECT_EQ (rig.chain.currentNote.load(), -1);
    EXPECT_EQ (probe().noteOffs, 1);
}

TEST_F (TrackChainNotes, RetriggerInReleaseRestartsTheAttackFromThePresentLevel)
{
    rig.set (kAtk, 40.0f);
    rig.chain.noteOn (60, 1.0f, true, true, true);
    renderFor (4800);
    rig.chain.noteOff (60, false);
    renderFor (1024);

    const float released = env().level;
    // The level has to be clearly between silence and full here, or a restart from zero or a jump
    // to full could not be told from a continued one.
    ASSERT_GT (released, 0.05f);
    ASSERT_LT (released, 0.9f);

    // A tie only moves the pitch.
    rig.chain.noteOn (67, 0.5f, false, false, false);
    // With the third argument false the envelope, the velocity and the machine's note-on count
    // stay as they were, and currentNote stays -1. Only the frequency is new.
    EXPECT_EQ (env().stage, AmpEnvelope::kRelease);
    EXPECT_EQ (rig.chain.currentNote.load(), -1);
    EXPECT_EQ (probe().noteOns, 1);
    EXPECT_FLOAT_EQ (probe().frequencyHz, TrackChain::pitchToHz (67.0f));
    EXPECT_EQ (rig.chain.velocity, 1.0f);

    rig.chain.noteOn (72, 0.5f, true, false, false);
    EXPECT_EQ (env().stage, AmpEnvelope::kAttack);
    // The stage changes but the level is kept exactly, so the retrigger makes no jump in the
    // sound.
    EXPECT_EQ (env().level, released);
    EXPECT_EQ (probe().noteOns, 2);
    EXPECT_EQ (rig.chain.velocity, 0.5f);

    // The level climbs on from there.
    rig.chain.ampEnv.setUp (40.0f, 0.0f, 127.0f, 64.0f, 120.0f);
    // One tick must rise, but by less than 0.01, which rules out both a fall and a leap to the
    // top.
    const float next = env().tick();
    EXPECT_GT (next, released);
    EXPECT_LT (next, released + 0.01f);
}

// A release is deferred only when the caller allows it and a hold is still running. With hold 0
// there is nothing to wait for, and with allowHold false the hold is cut short.
TEST_F (TrackChainNotes, NoteOffWithHoldAllowedWaitsForTheHold)
{
    struct Case
    {
        float holdKnob;
        bool allowHold;
        bool deferred;
    };

    // HOLD 37 is choice 4: four sixteenths, 24000 samples at 120 BPM.
    const Case cases[] = {
        { 0.0f, true, false },
        { 37.0f, true, true },
        { 37.0f, false, false },
        { 127.0f, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "hold " << c.holdKnob << " allow " << c.allowHold);
        // A new rig for each case, so no hold, note or deferred flag carries over.
        TrackRig r (probeMachine());
        r.set (kAtk, 0.0f);
        r.set (kHold, c.holdKnob);
        r.set (kDec, 127.0f);
        r.chain.noteOn (60, 1.0f, true, true, true);
        // 256 samples are past the short attack and far inside the 24000-sample hold, so the
        // note-off arrives while the hold runs.
        r.render (256);

        r.chain.noteOff (60, c.allowHold);
        EXPECT_EQ (r.chain.deferredRelease, c.deferred);
        // While the release waits, the note still counts as sounding: currentNote stays 60 and the
        // machine has not heard a note-off.
        EXPECT_EQ (r.chain.currentNote.load(), c.deferred ? 60 : -1);
        EXPECT_EQ (r.probe()->noteOffs, c.deferred ? 0 : 1);
        EXPECT_EQ (r.chain.ampEnv.stage == AmpEnvelope::kRelease, ! c.deferred);
    }
}

TEST_F (TrackChainNotes, ADeferredReleaseStartsWhenTheHoldEnds)
{
    rig.set (kHold, 37.0f); // four sixteenths = 24000 samples
    rig.chain.noteOn (60, 1.0f, true, true, true);
    renderFor (2560);
    rig.chain.noteOff (60, true);

    int releasedAt = -1;
    rig.render (48000, [&] (int start)
    {
        // Keeps only the first block in which the note-off shows. The start positions count from
        // the beginning of this render call.
        if (releasedAt < 0 && probe().noteOffs > 0)
            releasedAt = start;
    });

    // The release may have run out within the 48000 samples, so either stage is right.
    EXPECT_EQ (env().stage == AmpEnvelope::kRelease || env().stage == AmpEnvelope::kIdle, true);
    EXPECT_EQ (rig.chain.currentNote.load(), -1);
    EXPECT_FALSE (rig.chain.deferredRelease);
    EXPECT_EQ (probe().noteOffs, 1);

    // The machine hears the note-off in the first block after the hold.
    const int holdEnd = 24 + 24000 - 2560;
    // The hold ends at 24 attack samples + 24000 - 2560 already rendered = 21464. Two blocks of
    // slack cover a note-off that waits for a block boundary and is seen only once per block.
    EXPECT_GE (releasedAt, holdEnd);
    EXPECT_LE (releasedAt, holdEnd + 2 * rig.blockSize);
}

TEST_F (TrackChainNotes, AnEndlessHoldEndsOnlyByReleasingTheDeferredNote)
{
    rig.set (kHold, 127.0f);
    rig.chain.noteOn (60, 1.0f, true, true, true);
    renderFor (512);
    rig.chain.noteOff (60, true);
    // Four times the length of the hold at 37, so a hold that was merely long would have ended.
    renderFor (96000);

    EXPECT_EQ (env().stage, AmpEnvelope::kHold);
    EXPECT_EQ (env().level, 1.0f);
    EXPECT_EQ (probe().noteOffs, 0);

    rig.chain.releaseDeferredNote();
    EXPECT_EQ (env().stage, AmpEnvelope::kRelease);
    EXPECT_EQ (rig.chain.currentNote.load(), -1);
    EXPECT_EQ (probe().noteOffs, 1);

    // Only once.
    rig.chain.releaseDeferredNote();
    // The first call uses up the deferred release, so a second one must not send the machine
    // another note-off.
    EXPECT_EQ (probe().noteOffs, 1);
}

TEST_F (TrackChainNotes, GlideNeedsAFirstNoteAndLandsExactlyOnTheTarget)
{
    rig.set (kPort, 64.0f); // 73.5 ms
    // Makes the probe's sound follow its frequency, which the measurement at the end of this test
    // needs.
    probe().followPitch = true;

    // A reset drops the pitch of the last note, so the next note has nothing to glide from and
    // starts on its own pitch.
    rig.chain.reset();
    rig.chain.noteOn (60, 1.0f, true, true, true);
    EXPECT_EQ (rig.chain.pitch, 60.0f);
    EXPECT_EQ (rig.chain.glideStep, 0.0f);
    EXPECT_FLOAT_EQ (probe().noteOnHz, TrackChain::pitchToHz (60.0f));

    renderFor (4096);
    rig.chain.noteOn (72, 1.0f, true, true, true);
    EXPECT_EQ (rig.chain.pitch, 60.0f); // the note starts where the glide starts
    EXPECT_FLOAT_EQ (probe().noteOnHz, TrackChain::pitchToHz (60.0f));

    const double glideSamples = (double) knobTimeSeconds (64.0f) * 48000.0;
    // The step is in semitones per sample: 73.5 ms are about 3528 samples, and 12 / 3528 is about
    // 0.0034.
    EXPECT_NEAR (rig.chain.glideStep, 12.0 / glideSamples, 1.0e-9);

    int landedAt = -1;
    rig.render (8192, [&] (int start)
    {
        // A step of zero marks the end of the glide. The 8192 samples rendered leave ample room
        // after the 3528 it takes.
        if (landedAt < 0 && rig.chain.glideStep == 0.0f)
            landedAt = start;
    });

    // Compared exactly: thousands of small float steps would hardly add up to 72, so the glide has
    // to finish by setting the target itself.
    EXPECT_EQ (rig.chain.pitch, 72.0f);
    EXPECT_FLOAT_EQ (probe().frequencyHz, TrackChain::pitchToHz (72.0f));
    EXPECT_NEAR (landedAt, glideSamples, rig.blockSize);

    // After a reset the first note starts on its own pitch again.
    rig.chain.reset();
    rig.chain.noteOn (48, 1.0f, true, true, true);
    EXPECT_EQ (rig.chain.pitch, 48.0f);
    EXPECT_EQ (rig.chain.glideStep, 0.0f);

    const auto audio = rig.render (48000);
    EXPECT_NEAR (zanto::test::estimateFundamental (audio.left, 48000.0, 50.0, 2000.0, 32768),
                 TrackChain::pitchToHz (48.0f), 0.5);
}

TEST_F (TrackChainNotes, LockedKnobsReachTheMachineBeforeItsNote)
{
    rig.set (0, 100.0f);
    rig.set (1, 30.0f);
    // Lets the live values reach the machine before the locks are applied, so they do not turn up
    // in the call log later.
    renderFor (256);

    // Knob 0 relative (recorded at 40, value 0.5), knob 1 absolute.
    const auto step = stepWithLocks ({ Verrou (0, 40, 0.5f), Verrou (1, kLockNoRef, 0.25f) });
    rig.chain.applyStepLocks (&step);
    probe().clearLog();
    rig.chain.noteOn (60, 0.8f, true, true, true);

    // The two P entries are the two locked knobs, and they stand before the closing note-on. The
    // other knobs have not changed and are not sent again.
    EXPECT_EQ (probe().calls(), "NPPO");
    EXPECT_EQ (probe().lastNote, 60);
    // A relative lock plays its value plus the knob's move since recording: 63.5 + (100 - 40) =
    // 123.5. The absolute one below plays 0.25 * 127 = 31.75, whatever the live knob says.
    EXPECT_FLOAT_EQ (probe().knobsAtNoteOn[0], 63.5f + 100.0f - 40.0f);
    EXPECT_FLOAT_EQ (probe().knobsAtNoteOn[1], 31.75f);
    EXPECT_FLOAT_EQ (probe().noteOnVelocity, 0.8f);
}

TEST_F (TrackChainNotes, ARelativeLockFollowsTheLiveKnob)
{
    struct Case { float live; float plays; };
    const Case cases[] = { { 40.0f, 63.5f }, { 0.0f, 23.5f }, { 100.0f, 123.5f }, { 127.0f, 127.0f } };

    const auto step = stepWithLocks ({ Verrou (0, 40, 0.5f) });
    rig.chain.applyStepLocks (&step);
    ASSERT_TRUE (rig.chain.lockRelative[0]);

    // The lock is applied once and only the knob moves, so the offset must be worked out anew from
    // the live value. At 127 the sum is 63.5 + 87 = 150.5, held to 127.
    for (const auto& c : cases)
    {
        rig.set (0, c.live);
        renderFor (256);
        EXPECT_FLOAT_EQ (probe().knobs[0], c.plays) << c.live;
    }

    // On a bipolar slot the reference is centred too: 40 is -24 on the pan knob.
    const auto panStep = stepWithLocks ({ Verrou (kPan, 40, 0.5f) });
    rig.chain.applyStepLocks (&panStep);
    // The lock's 0.5 is -0.5 on this scale. A live 0 is 24 above the reference and plays 23.5; a
    // live 63 would give 86.5 and is held to 63.
    EXPECT_FLOAT_EQ (rig.chain.lockedSlotValue (kPan, -24.0f), -0.5f);
    EXPECT_FLOAT_EQ (rig.chain.lockedSlotValue (kPan, 0.0f), 23.5f);
    EXPECT_FLOAT_EQ (rig.chain.lockedSlotValue (kPan, 63.0f), 63.0f);
}

// A choice knob's value picks an option, so adding the knob's movement to it would land on an
// unrelated one. Such a lock therefore ignores its reference.
TEST_F (TrackChainNotes, ChoiceKnobLocksAreAlwaysAbsolute)
{
    struct Case
    {
        int machine;
        uint8_t target;
        uint8_t ref;
        bool relative;
    };

    const Case cases[] = {
        { 0, 0, 40, true },                 // SW-RAMP UNIL: a plain knob
        { 0, 0, kLockNoRef, false },        // no reference
        { 0, 0, kLockRecordingRef, false }, // still being recorded
        { 1, 6, 40, false },                // SW-PWM PWRS: OFF/ON
        { 1, 5, 40, true },                 // SW-PWM PWAD
        { 0, kLfo1Wave, 40, false },        // LFO1 WAVE
        { 0, 37, 40, true },                // LFO1 SPD
        { 0, 16, 40, true },                // FLTR BASE
    };

    for (const auto& c : cases)
    {
        TrackChain chain;
        // The probe is the same in every case. Only the index given with it tells the chain which
        // of the machine's knobs are choices.
        chain.setMachine (probeMachine(), c.machine);
        const auto step = stepWithLocks ({ Verrou (c.target, c.ref, 0.75f) });
        chain.applyStepLocks (&step);
        EXPECT_TRUE (chain.lockActive[c.target]);
        EXPECT_EQ (chain.lockRelative[c.target], c.relative) << "machine " << c.machine << " slot " << (int) c.target;
        // The stored value is 0.75 * 127 = 95.25 either way; the reference matters only when the
        // lock is played.
        EXPECT_FLOAT_EQ (chain.lockValue[c.target], 95.25f);
    }
}

TEST_F (TrackChainNotes, StepLocksSkipBadTargetsAndReadAtMost32)
{
    Pas step;
    // Written straight into the records, not through setStepLock, to plant a bad target: record 3
    // points at 56, one past the last slot.
    for (int i = 0; i < kLocksPerStep; ++i)
        step.locks[i] = Verrou ((uint8_t) (i == 3 ? 56 : i), kLockNoRef, 1.0f);
    step.lockCount = 40; // a hostile count reads only the 32 records there are

    rig.chain.applyStepLocks (&step);

    // Slot 3 stays free because the record that would have locked it points elsewhere. The bad
    // record is skipped without ending the scan, so the ones after it still count.
    for (int s = 0; s < 56; ++s)
        EXPECT_EQ (rig.chain.lockActive[s], s < 32 && s != 3) << s;
    EXPECT_EQ (rig.chain.lockValue[kPan], 63.0f); // bipolar slots lock to -64..63
}

TEST_F (TrackChainNotes, ANullStepClearsEveryLockButRunningSlides)
{
    const auto step = stepWithLocks ({ Verrou (8, kLockNoRef, 0.5f), Verrou (16, 40, 0.5f), Verrou (20, kLockNoRef, 0.0f) });
    rig.chain.applyStepLocks (&step);
    // The slide starts from the locked 0 on slot 20 and heads for 127 over 10000 samples.
    rig.chain.rampParam (20, 1.0f, 10000.0);

    // A null step acts like a step without locks. Slot 20 survives it only because its slide still
    // has samples to go.
    rig.chain.applyStepLocks (nullptr);
    EXPECT_FALSE (rig.chain.lockActive[8]);
    EXPECT_FALSE (rig.chain.lockActive[16]);
    EXPECT_TRUE (rig.chain.lockActive[20]);

    // The slide moves block by block and lands on its target exactly.
    renderFor (5120);
    // Halfway through: 127 * 5120 / 10000 is about 65.02. The next 5120 samples pass the end at
    // 10000, where the value must stop on 127 and not overshoot.
    EXPECT_NEAR (rig.chain.lockValue[20], 127.0f * 5120.0f / 10000.0f, 1.0e-3f);
    renderFor (5120);
    EXPECT_EQ (rig.chain.lockValue[20], 127.0f);
    EXPECT_EQ (rig.chain.rampRemaining[20], 0.0);
    EXPECT_TRUE (rig.chain.lockActive[20]);

    // Once it has ended the next step clears it like any lock.
    rig.chain.applyStepLocks (nullptr);
    EXPECT_FALSE (rig.chain.lockActive[20]);
}

TEST_F (TrackChainNotes, SlidesIgnoreBadArgumentsAndALockEndsThem)
{
    // Refused outright: two slots outside 0..55, and a length of less than one sample. None of
    // them may leave a lock behind.
    rig.chain.rampParam (-1, 1.0f, 1000.0);
    rig.chain.rampParam (56, 1.0f, 1000.0);
    rig.chain.rampParam (3, 1.0f, 0.5);
    for (int s = 0; s < 56; ++s)
        EXPECT_FALSE (rig.chain.lockActive[s]) << s;

    rig.chain.rampParam (3, 1.0f, 1000.0);
    const auto step = stepWithLocks ({ Verrou (3, kLockNoRef, 0.25f) });
    rig.chain.applyStepLocks (&step);
    // A lock on a sliding slot takes over and sets the remaining length to zero. Otherwise the
    // value would have moved on to 127 within the 2048 samples below.
    EXPECT_EQ (rig.chain.rampRemaining[3], 0.0);
    renderFor (2048);
    EXPECT_FLOAT_EQ (probe().knobs[3], 31.75f);
}

TEST_F (TrackChainNotes, WithoutAMachineNothingIsCounted)
{
    // A bare chain with neither a machine nor bound parameters; every call below has to cope with
    // that.
    TrackChain chain;
    chain.noteOn (60, 1.0f, true, true, true);
    EXPECT_EQ (chain.noteCounter.load(), 0);
    EXPECT_EQ (chain.currentNote.load(), -1);
    EXPECT_FALSE (chain.hasPlayed);

    float l[16] {}, r[16] {};
    chain.render (l, r, 16);
    // -1 equals the idle currentNote, so the comparison that drops note-offs for other notes would
    // not stop this one.
    chain.noteOff (-1, true);
    chain.releaseDeferredNote();
    chain.reset();
    chain.restart();
    EXPECT_EQ (chain.currentNote.load(), -1);
}

TEST_F (TrackChainNotes, RetriggeredNotesCountAndSetTheModulationSources)
{
    rig.chain.noteOn (100, 1.7f, true, true, true);
    rig.chain.noteOn (100, 0.5f, false, true, true);
    rig.chain.noteOn (127, -3.0f, true, true, true);

    // Three calls but a count of 2, since the middle one does not retrigger. The last note sets
    // the rest: velocity -3 is held to 0, and key 127 gives a full 1.0.
    EXPECT_EQ (rig.chain.noteCounter.load(), 2);
    EXPECT_EQ (rig.chain.velocity, 0.0f);
    EXPECT_EQ (rig.chain.velocityMod, 0.0f);
    EXPECT_EQ (rig.chain.keyMod, 1.0f);
}

TEST_F (TrackChainNotes, RestartSendsTheKnobsAgainAndKeepsASilentDelayUncleared)
{
    for (int k = 0; k < 8; ++k)
        rig.set (k, 10.0f + (float) k);
    renderFor (256);
    // Changes the probe behind the chain's back. The chain has already sent 10 to 17 and sees no
    // knob move, so only a forced resend in restart can bring them back.
    for (int k = 0; k < 8; ++k)
        probe().setParam (k, 0.0f);

    rig.chain.restart();
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (probe().knobs[k], 10.0f + (float) k) << k;
    EXPECT_TRUE (rig.chain.delay.isSilent());
    EXPECT_EQ (rig.chain.delay.writePos, 0);

    // A delay with something in its line is cleared.
    rig.set (28, -64.0f);
    rig.chain.noteOn (60, 1.0f, true, true, true);
    renderFor (2048);
    // Without sound in the line, the check after the restart would pass even if nothing was
    // cleared.
    ASSERT_FALSE (rig.chain.delay.isSilent());
    rig.chain.restart();
    EXPECT_TRUE (rig.chain.delay.isSilent());
    EXPECT_EQ (rig.chain.currentNote.load(), -1);
    EXPECT_EQ (rig.chain.ampEnv.stage, AmpEnvelope::kIdle);
}

} // namespace
