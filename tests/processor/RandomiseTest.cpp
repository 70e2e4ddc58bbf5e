#include "FacadeRig.h"

#include "processor/RandomRanges.h"

#include <map>
#include <set>

namespace zanto::test
{
namespace
{
constexpr int kTrack = 2;
constexpr juce::int64 kSeed = 20261221;
constexpr int scale[5] = { 0, 3, 5, 7, 10 };

/** Content on every track, so that a change outside the asked scope shows:
    trigs, notes, lengths, velocities, step locks of machine and sound
    knobs, arpeggiator settings. */
std::unique_ptr<Motif> busyPattern()
{
    auto m = makeMotif();

    for (int t = 0; t < kNumTracks; ++t)
    {
        auto& piste = m->tracks[t];
        piste.length = 16;
        piste.arpSpeed = (uint8_t) (3 + t);

        for (int s = 0; s < kStepsPerPiste; ++s)
        {
            auto& pas = piste.steps[s];
            pas.trig = s % 3 != 1;
            pas.note = (uint8_t) (30 + s + t);
            pas.length = (uint8_t) (1 + s % 4);
            pas.velocity = 0.25f + 0.01f * (float) s;
            pas.mute = s % 5 == 0;

            if (s % 2 == 0)
            {
                setStepLock (pas, 1, kLockNoRef, 0.1f);
                setStepLock (pas, 7, 40, 0.7f);   // TUNE of the pitched machines
                setStepLock (pas, 12, kLockNoRef, 0.3f);
                setStepLock (pas, 44, kLockNoRef, 0.9f); // an LFO knob
            }
        }
    }

    m->transpose = 3;
    return m;
}

struct RandomRig
{
    explicit RandomRig (int machine = 0)
    {
        rig.prepare (256);

        if (machine != 0)
            playMachine (rig, kTrack, machine);

        p().random.setSeed (kSeed);
    }

    ZantoAudioProcessor& p() { return *rig.processor; }

    /** Publishes the pattern and lets the audio thread take it, so that a
        later edit is the only copy waiting. */
    void load (const Motif& m)
    {
        p().editReplacePattern (m);
        rig.processBlock();
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *p().parameters.getParameter (id); }

    /** What a parameter reads back after being set to a normalised value. */
    float stored (const juce::String& id, float normalised)
    {
        auto& param = parameter (id);
        return param.convertTo0to1 (param.convertFrom0to1 (normalised));
    }

    ProcessorRig rig;
};

/** Every parameter but those named keeps its value exactly; the named ones
    read the expected values. */
void expectParameters (ZantoAudioProcessor& p, const std::vector<float>& before,
                       const std::map<juce::String, float>& changed)
{
    const auto ids = parameterIds (p);
    const auto after = parameterValues (p);
    ASSERT_EQ (after.size(), before.size());

    for (size_t i = 0; i < after.size(); ++i)
    {
        const auto found = changed.find (ids[(int) i]);

        if (found == changed.end())
            EXPECT_EQ (after[i], before[i]) << ids[(int) i];
        else
            EXPECT_FLOAT_EQ (after[i], found->second) << ids[(int) i];
    }
}

void expectSamePattern (const Motif& actual, const Motif& expected)
{
    for (int t = 0; t < kNumTracks; ++t)
        for (int s = 0; s < kStepsPerPiste; ++s)
            EXPECT_TRUE (actual.tracks[t].steps[s] == expected.tracks[t].steps[s]) << "track " << t << " step " << s;

    EXPECT_TRUE (actual == expected) << "outside the steps";
}
} // namespace

//==============================================================================
TEST (Randomise, RandomRangesOfTheSoundPages)
{
    struct Case
    {
        int page, knob;
        bool has;
        float minimum, maximum;
    };

    const Case cases[] = {
        { 1, 0, true, 0.0f, 0.35f }, { 1, 2, true, 0.35f, 1.0f }, { 1, 5, false, 0, 0 },     { 1, 7, true, 0.0f, 0.3f },
        { 2, 1, true, 0.45f, 1.0f }, { 2, 5, true, 0.2f, 0.9f },  { 3, 1, true, 0.42f, 0.58f }, { 3, 7, true, 0.0f, 1.0f },
        { 0, 0, false, 0, 0 },       { 4, 0, false, 0, 0 },       { 1, 8, false, 0, 0 },      { 2, -1, false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        float minimum = -5.0f, maximum = -5.0f;
        EXPECT_EQ (getRandomRange (c.page, c.knob, minimum, maximum), c.has) << c.page << "/" << c.knob;

        if (c.has)
        {
            EXPECT_EQ (minimum, c.minimum) << c.page << "/" << c.knob;
            EXPECT_EQ (maximum, c.maximum) << c.page << "/" << c.knob;
        }
    }
}

// The AMP, FLTR and FX knobs of one track take draws inside their ranges,
// in page and knob order; AMP VOL and every other parameter stay.
TEST (Randomise, SoundPagesDrawInsideTheirRangesAndLeaveVolume)
{
    RandomRig r;
    r.rig.setParameter (paramIdVol (kTrack), 77.0f);
    const auto before = parameterValues (r.p());

    r.p().randomiseSoundPages (kTrack);

    juce::Random reference (kSeed);
    std::map<juce::String, float> expected;

    for (int page = 1; page <= 3; ++page)
        for (int k = 0; k < 8; ++k)
        {
            float minimum = 0, maximum = 0;

            if (! getRandomRange (page, k, minimum, maximum))
                continue;

            const auto id = paramId (kTrack, page, k);
            const float v = minimum + reference.nextFloat() * (maximum - minimum);
            expected[id] = r.stored (id, v);

            // Inside the range, give or take the parameter's integer step.
            const float got = r.parameter (id).getValue();
            const float step = 0.5f / (float) r.parameter (id).getNormalisableRange().getRange().getLength();
            EXPECT_GE (got, minimum - step) << id;
            EXPECT_LE (got, maximum + step) << id;
        }

    ASSERT_EQ (expected.size(), 23u);
    expectParameters (r.p(), before, expected);
    EXPECT_EQ (r.rig.rawValue (paramIdVol (kTrack)), 77.0f);

    // The same seed gives the same sound in another instance.
    RandomRig other;
    other.rig.setParameter (paramIdVol (kTrack), 77.0f);
    other.p().randomiseSoundPages (kTrack);
    EXPECT_EQ (parameterValues (other.p()), parameterValues (r.p()));
}

// The machine page draws once per plain knob: never the unused knobs or TUNE.
TEST (Randomise, MachinePageDrawsOnlyItsPlainKnobs)
{
    struct Case
    {
        int machine;
        std::vector<int> plain;
    };

    const Case cases[] = {
        { 0, { 0, 1, 2, 4, 5, 6 } },          // SW-RAMP: knob 3 unused, 7 TUNE
        { 9, { 0, 1, 2, 3, 4, 5, 6, 7 } },    // ZO-RUZUR: no TUNE
        { 10, { 7 } },                        // FX-PASS: INP only
        { 17, {} },                           // GND-NONE
        { 20, { 0, 1, 2, 3, 4, 5, 6 } },      // SID-6581
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (machineInfo (c.machine).id);
        RandomRig r (c.machine);
        const auto before = parameterValues (r.p());
        r.p().randomiseMachinePage (kTrack);

        juce::Random reference (kSeed);
        std::map<juce::String, float> expected;

        for (int k : c.plain)
            expected[synthParamId (kTrack, k)] = r.stored (synthParamId (kTrack, k), reference.nextFloat());

        expectParameters (r.p(), before, expected);

        // The next draw is the one after those: nothing more was drawn.
        EXPECT_EQ (r.p().random.nextInt(), reference.nextInt());
    }
}

// A reset gives the machine its defaults but keeps TUNE; the sound pages
// go back to their defaults but keep AMP VOL.
TEST (Randomise, ResetsKeepTuneAndVolume)
{
    for (int machine : { 0, 9 })
    {
        SCOPED_TRACE (machineInfo (machine).id);
        RandomRig r (machine);

        for (int k = 0; k < 8; ++k)
            r.rig.setParameter (synthParamId (kTrack, k), 90.0f + (float) k);

        r.rig.setParameter (synthParamId (1, 0), 5.0f);
        r.p().randomiseSoundPages (kTrack);
        r.rig.setParameter (paramIdVol (kTrack), 77.0f);
        const auto before = parameterValues (r.p());

        r.p().resetMachinePage (kTrack);
        std::map<juce::String, float> expected;

        for (int k = 0; k < 8; ++k)
        {
            const bool tune = machineInfo (machine).params[(size_t) k].id == "tune";
            const auto id = synthParamId (kTrack, k);
            expected[id] = r.parameter (id).convertTo0to1 (tune ? 97.0f : machineParamDefault (machine, k));
        }

        expectParameters (r.p(), before, expected);

        const auto beforeSound = parameterValues (r.p());
        r.p().resetSoundPages (kTrack);
        expected.clear();

        for (int page = 1; page <= 3; ++page)
            for (int k = 0; k < 8; ++k)
                if (! (page == 1 && k == 5))
                    expected[paramId (kTrack, page, k)] = r.parameter (paramId (kTrack, page, k)).getDefaultValue();

        expectParameters (r.p(), beforeSound, expected);
        EXPECT_EQ (r.rig.rawValue (paramIdVol (kTrack)), 77.0f);
    }
}

//==============================================================================
// Step locks: the same eight (or 24) drawn values on every selected step,
// with the knob's present position as reference; one draw per knob whether
// it is used or not; nothing else of the pattern changes.
TEST (Randomise, MachineLocksPutTheSameDrawsOnEverySelectedStep)
{
    RandomRig r (0); // SW-RAMP: knob 3 unused, knob 7 TUNE
    r.load (*busyPattern());
    const uint64_t mask = (1u << 1) | (1u << 4) | (1u << 9);

    auto expected = latestPattern (r.p());
    r.p().randomiseMachineLocks (kTrack, mask);

    juce::Random reference (kSeed);
    float values[8];

    for (auto& v : values)
        v = reference.nextFloat();

    for (int s : { 1, 4, 9 })
        for (int k : { 0, 1, 2, 4, 5, 6 })
            setStepLock (expected->tracks[kTrack].steps[s], (uint8_t) k,
                         (uint8_t) r.p().presentReferencePosition (kTrack, k), values[k]);

    expectSamePattern (*latestPattern (r.p()), *expected);
    EXPECT_EQ (r.p().random.nextInt(), reference.nextInt());

    // An empty mask neither draws nor publishes.
    r.rig.processBlock();
    r.p().randomiseMachineLocks (kTrack, 0);
    EXPECT_EQ (r.p().sequencer.pendingPattern.load(), nullptr);
    EXPECT_EQ (r.p().random.nextInt(), reference.nextInt());
}

TEST (Randomise, SoundLocksUseTheRangesAndSkipVolume)
{
    RandomRig r;
    r.load (*busyPattern());
    const uint64_t mask = (uint64_t (1) << 0) | (uint64_t (1) << 15) | (uint64_t (1) << 40);

    auto expected = latestPattern (r.p());
    r.p().randomiseSoundLocks (kTrack, mask);

    juce::Random reference (kSeed);
    float values[24];
    bool enabled[24];

    for (int j = 0; j < 24; ++j)
    {
        float minimum = 0, maximum = 0;
        enabled[j] = getRandomRange (1 + j / 8, j % 8, minimum, maximum);
        const float x = reference.nextFloat();
        values[j] = minimum + x * (maximum - minimum);
    }

    EXPECT_FALSE (enabled[5]);

    for (int s : { 0, 15, 40 })
        for (int j = 0; j < 24; ++j)
            if (enabled[j])
                setStepLock (expected->tracks[kTrack].steps[s], (uint8_t) (8 + j),
                             (uint8_t) r.p().presentReferencePosition (kTrack, 8 + j), values[j]);

    const auto after = latestPattern (r.p());
    expectSamePattern (*after, *expected);
    EXPECT_EQ (findStepLock (after->tracks[kTrack].steps[15], 13), nullptr); // AMP VOL
    EXPECT_EQ (r.p().random.nextInt(), reference.nextInt());
}

TEST (Randomise, ClearingStepLocksKeepsTuneAndTheOtherPages)
{
    RandomRig r (0);
    auto m = busyPattern();

    for (int s : { 2, 3 })
        for (int target = 0; target < 32; ++target)
            setStepLock (m->tracks[kTrack].steps[s], (uint8_t) target, kLockNoRef, 0.5f);

    r.load (*m);
    const uint64_t mask = (1u << 2) | (1u << 3) | (1u << 6);

    auto expected = latestPattern (r.p());
    r.p().clearMachineStepLocks (kTrack, mask);

    for (int s : { 2, 3, 6 })
        for (int k = 0; k < 7; ++k)
            removeStepLock (expected->tracks[kTrack].steps[s], (uint8_t) k);

    expectSamePattern (*latestPattern (r.p()), *expected);
    EXPECT_NE (findStepLock (latestPattern (r.p())->tracks[kTrack].steps[2], 7), nullptr);

    r.p().clearSoundStepLocks (kTrack, mask);

    for (int s : { 2, 3, 6 })
        for (int target = 8; target < 32; ++target)
            removeStepLock (expected->tracks[kTrack].steps[s], (uint8_t) target);

    expectSamePattern (*latestPattern (r.p()), *expected);

    r.rig.processBlock();
    r.p().clearMachineStepLocks (kTrack, 0);
    r.p().clearSoundStepLocks (kTrack, 0);
    EXPECT_EQ (r.p().sequencer.pendingPattern.load(), nullptr);
}

//==============================================================================
// Random steps: four draws per step of the range, notes in the minor
// pentatonic over three octaves above the root that step 0's note gives.
TEST (Randomise, StepsInTheRangeGetDrawnTrigsNotesAndLengths)
{
    struct Case
    {
        int first, count;
        int from, to; // the steps expected to change, end exclusive
    };

    const Case cases[] = {
        { 12, 10, 12, 16 },  // stops at the track's length
        { 4, -1, 4, 16 },    // a negative count: to the end of the track
        { -3, 5, 0, 2 },
        { 20, 3, 16, 16 },   // beyond the track: nothing, but a copy is published
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("first " + juce::String (c.first) + " count " + juce::String (c.count));
        RandomRig r;
        auto m = busyPattern();
        m->tracks[kTrack].steps[0].note = 47; // root 59
        r.load (*m);

        auto expected = latestPattern (r.p());
        r.p().randomiseSteps (kTrack, c.first, c.count);
        ASSERT_NE (r.p().sequencer.pendingPattern.load(), nullptr);

        juce::Random reference (kSeed);

        for (int s = c.from; s < c.to; ++s)
        {
            const float x = reference.nextFloat();
            const int i = reference.nextInt (5);
            const int o = reference.nextInt (3);
            const int l = reference.nextInt (2);
            auto& pas = expected->tracks[kTrack].steps[s];
            pas.trig = pas.trigAmp = pas.trigFilter = pas.trigLfo = x < 0.45f;
            pas.note = (uint8_t) (59 + scale[i] + 12 * o);
            pas.length = (uint8_t) (l + 1);
            pas.mute = false;
        }

        expectSamePattern (*latestPattern (r.p()), *expected);
        EXPECT_EQ (r.p().random.nextInt(), reference.nextInt());
    }
}

TEST (Randomise, RandomNotesKeepStepZerosPitchClassInTheOctaveFrom48)
{
    struct Case
    {
        int stepZeroNote, root;
    };

    for (const auto& c : { Case { 47, 59 }, Case { 60, 48 }, Case { 0, 48 }, Case { 127, 55 }, Case { 50, 50 } })
    {
        SCOPED_TRACE ("step 0 note " + juce::String (c.stepZeroNote));
        RandomRig r;
        auto m = busyPattern();
        m->tracks[kTrack].steps[0].note = (uint8_t) c.stepZeroNote;
        r.load (*m);

        auto expected = latestPattern (r.p());
        r.p().randomiseNotes (kTrack, 0, -1);

        juce::Random reference (kSeed);
        std::set<int> seen;

        for (int s = 0; s < 16; ++s)
        {
            const int i = reference.nextInt (5);
            const int o = reference.nextInt (3);
            expected->tracks[kTrack].steps[s].note = (uint8_t) (c.root + scale[i] + 12 * o);
        }

        const auto after = latestPattern (r.p());
        expectSamePattern (*after, *expected);

        for (int s = 0; s < 16; ++s)
        {
            const int above = after->tracks[kTrack].steps[s].note - c.root;
            const std::set<int> inScale { 0, 3, 5, 7, 10 };
            EXPECT_TRUE (above >= 0 && above <= 34 && inScale.count (above % 12) == 1) << s;
        }
    }
}

TEST (Randomise, RandomNotesOfADrumTrackPickAnyOfItsPads)
{
    RandomRig r (findMachine ("dp_bbox"));
    auto m = busyPattern();
    m->tracks[kTrack].length = 64;
    r.load (*m);

    auto expected = latestPattern (r.p());
    r.p().randomiseNotes (kTrack, 8, 100);

    juce::Random reference (kSeed);

    for (int s = 8; s < 64; ++s)
        expected->tracks[kTrack].steps[s].note = (uint8_t) (48 + reference.nextInt (24));

    const auto after = latestPattern (r.p());
    expectSamePattern (*after, *expected);

    std::set<int> notes;

    for (int s = 8; s < 64; ++s)
        notes.insert (after->tracks[kTrack].steps[s].note);

    EXPECT_GE (*notes.begin(), 48);
    EXPECT_LE (*notes.rbegin(), 71);
    EXPECT_GT (notes.size(), 12u); // spread over the pads, not one octave of a scale
}

// Resetting notes covers the range on all 64 steps, whatever the length.
TEST (Randomise, ResetNotesSetsTheRangeTo60)
{
    struct Case
    {
        int first, count, from, to;
    };

    for (const auto& c : { Case { 10, -1, 10, 64 }, Case { 60, 10, 60, 64 }, Case { -5, 3, 0, 3 }, Case { 70, 2, 64, 64 } })
    {
        SCOPED_TRACE ("first " + juce::String (c.first) + " count " + juce::String (c.count));
        RandomRig r;
        r.load (*busyPattern());
        auto expected = latestPattern (r.p());
        r.p().resetNotes (kTrack, c.first, c.count);

        for (int s = c.from; s < c.to; ++s)
            expected->tracks[kTrack].steps[s].note = 60;

        expectSamePattern (*latestPattern (r.p()), *expected);
    }
}

TEST (Randomise, TrackArgumentsClamp)
{
    RandomRig r;
    r.load (*busyPattern());
    auto expected = latestPattern (r.p());
    r.p().resetNotes (9, 0, 2);
    r.p().resetNotes (-4, 0, 1);
    expected->tracks[5].steps[0].note = expected->tracks[5].steps[1].note = 60;
    expected->tracks[0].steps[0].note = 60;
    expectSamePattern (*latestPattern (r.p()), *expected);

    const auto before = parameterValues (r.p());
    r.p().resetSoundPages (17);
    std::map<juce::String, float> changed;

    for (int page = 1; page <= 3; ++page)
        for (int k = 0; k < 8; ++k)
            if (! (page == 1 && k == 5))
                changed[paramId (5, page, k)] = r.parameter (paramId (5, page, k)).getDefaultValue();

    expectParameters (r.p(), before, changed);
}

} // namespace zanto::test
