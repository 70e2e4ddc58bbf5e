// The track chain's voice rendered offline at 48 kHz and measured: envelope
// times, HOLD in steps of the tempo, pan and gain ramps, LFO waves, speeds
// and trigger modes, modulation assignments, the render paths and their
// allocation-free, idle-skipping behaviour.

#include "engine/Motif.h"
#include "engine/ParamSlots.h"
#include "engine/StageMath.h"
#include "engine/TrackChain.h"
#include "engine/machines/MachineRegistry.h"
#include "support/Analysis.h"
#include "support/CountingAllocator.h"
#include "support/TrackRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace zanto;
using zanto::test::gainTrace;
using zanto::test::ProbeMachine;
using zanto::test::TrackRig;

namespace
{
constexpr double kRate = 48000.0;
// Slot numbers taken by TrackRig::set. The tests below reach a parameter only by its number, so
// these must stay in step with the chain's slot layout.
constexpr int kAtk = 8, kHold = 9, kDec = 10, kRel = 11, kVol = 13, kPan = 14;
constexpr int kDtim = 27, kDsnd = 28, kDfb = 29;

// Knob positions of LFO choices (LFO1 page knobs start at slot 32).
constexpr int kLfo1 = 32;
// Offsets within one LFO's eight knobs. They are added to the LFO's first slot, so the order is
// part of the slot layout and can't be rearranged.
enum LfoKnob { kLfoPage = 0, kLfoDest, kLfoTrig, kLfoWave, kLfoMult, kLfoSpd, kLfoIntl, kLfoDpth };

// The smallest knob value that selects a choice.
float choiceKnob (int choice, int count)
{
    // Rounding up lands inside the choice's share of the 0 to 127 range, not just below it. Choice
    // 4 of 11 begins at 4 * 127 / 11 = 46.18, so the knob is 47; 46 would still select choice 3.
    return std::ceil ((float) choice * 127.0f / (float) count);
}

float waveKnob (int wave) { return choiceKnob (wave, 11); }
float trigKnob (int mode) { return choiceKnob (mode, 5); }
float pageKnob (int page) { return choiceKnob (page, 9); }
float destKnob (int dest) { return choiceKnob (dest, 8); }

double knobSamples (float v)
{
    return (double) knobTimeSeconds (v) * kRate;
}

std::unique_ptr<ProbeMachine> probe (ProbeMachine::Kind kind = ProbeMachine::Kind::mono)
{
    return std::make_unique<ProbeMachine> (kind);
}

// A rig with an envelope that opens at once and holds: the reference that
// another rig's envelope is measured against.
void setFlatEnvelope (TrackRig& rig)
{
    // ATK 0 still takes 24 samples, and DEC and REL at 127 never fall. After those 24 samples the
    // envelope stays at full level, so dividing by this rig's output leaves only what the test rig
    // does differently.
    rig.set (kAtk, 0.0f);
    rig.set (kHold, 0.0f);
    rig.set (kDec, 127.0f);
    rig.set (kRel, 127.0f);
}

// Plays the same note on both rigs and returns the test rig's gain relative
// to the reference, per sample. beforeBlock (start) runs on the test rig.
std::vector<float> envelopeTrace (TrackRig& test, int samples, const std::function<void (int)>& beforeBlock = {})
{
    // The reference takes the test rig's block size, and both play the same note from the start.
    // Their waveforms therefore line up sample by sample, and the quotient is pure gain.
    TrackRig reference (probe(), test.blockSize);
    setFlatEnvelope (reference);
    reference.chain.noteOn (60, 1.0f, true, true, true);
    test.chain.noteOn (60, 1.0f, true, true, true);

    const auto ref = reference.render (samples);
    // Only the test rig gets beforeBlock. A note-off or knob change made there is missing from the
    // reference and shows up in the trace.
    const auto out = test.render (samples, beforeBlock);
    return gainTrace (out.left, ref.left);
}

//==============================================================================
TEST (TrackChainEnvelope, AttackAt64PeaksAfterAbout3530Samples)
{
    TrackRig rig (probe());
    setFlatEnvelope (rig);
    rig.set (kAtk, 64.0f);
    const auto g = envelopeTrace (rig, 8192);

    // The search starts at sample 30 because the reference itself is still rising for its first 24
    // samples.
    const int peak = zanto::test::firstIndexAtLeast (g, 0.99999f, 30);
    EXPECT_NEAR (peak, knobSamples (64.0f), 2.0);
    // The check above only compares the chain with knobTimeSeconds, so both could drift together.
    // The literal 3530 pins the knob's time law itself.
    EXPECT_NEAR (peak, 3530, 3);

    // Linear on the way up.
    EXPECT_NEAR (g[1765], 1766.0 / knobSamples (64.0f), 1.0e-3);
}

TEST (TrackChainEnvelope, DecayAndReleaseFall60DbOverTheKnobTime)
{
    struct Case
    {
        bool release;
        float knob;
    };

    const Case cases[] = { { false, 40.0f }, { false, 64.0f }, { false, 80.0f },
                           { true, 40.0f },  { true, 64.0f },  { true, 80.0f } };
    // beforeBlock sees only block starts, so this must be a multiple of the block size (16 * 256).
    // At any other value the comparison below would never match and the note would not be
    // released.
    constexpr int kNoteOffAt = 4096;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.release ? "REL " : "DEC ") << c.knob);
        TrackRig rig (probe());
        setFlatEnvelope (rig);
        // The other of the two knobs stays at 127. A REL case therefore sits at full level until
        // its note-off, and a DEC case falls without one.
        rig.set (c.release ? kRel : kDec, c.knob);

        const double fall = knobSamples (c.knob);
        // A fall that is even in dB needs 4/3 of the knob time to get from 0 to -80 dB. The extra
        // 8192 samples leave room for that last third and for the voice to go idle.
        const int samples = kNoteOffAt + (int) fall + 8192;
        const auto g = envelopeTrace (rig, samples, [&] (int start)
        {
            if (c.release && start == kNoteOffAt)
                rig.chain.noteOff (60, false);
        });

        const int from = c.release ? kNoteOffAt : 24; // the decay starts right after the 24-sample attack
        // 0.001 is -60 dB, the depth at which the knob time is defined.
        const int down60 = zanto::test::firstIndexAtMost (g, 0.001f, from);
        EXPECT_NEAR (down60 - from, fall, fall * 0.002 + 3.0);

        // It ends at -80 dB, and the voice goes idle.
        EXPECT_EQ (g.back(), 0.0f);
        EXPECT_EQ (rig.chain.ampEnv.stage, AmpEnvelope::kIdle);
    }
}

TEST (TrackChainEnvelope, Decay127HoldsAndRelease127NeverReleases)
{
    TrackRig rig (probe());
    setFlatEnvelope (rig);
    const auto g = envelopeTrace (rig, 96000, [&] (int start)
    {
        // 48128 is 188 blocks of 256, so it falls on a block start. It splits the render roughly
        // in half: DEC is tested before it and REL after it.
        if (start == 48128)
            rig.chain.noteOff (60, false);
    });

    // The stride of 997 shares no factor with the 48-sample period of the probe's 1 kHz sine, so
    // the checks wander over its phases instead of meeting the same one each time.
    for (int i = 48; i < 96000; i += 997)
        EXPECT_NEAR (g[(size_t) i], 1.0f, 1.0e-5f) << i;
    // The level alone can't tell a release that stands still from a note-off that never arrived.
    // The stage shows that the release was entered.
    EXPECT_EQ (rig.chain.ampEnv.stage, AmpEnvelope::kRelease);
}

TEST (TrackChainEnvelope, HoldLastsItsStepsOfTheTempo)
{
    struct Case
    {
        float holdKnob;
        float tempo;
        int steps;
    };

    // Each knob value is the smallest that selects its choice out of 14, as choiceKnob would
    // compute it: choice 4 begins at 4 * 127 / 14 = 36.3, hence 37. Steps follow the choice number
    // at first and then widen, with choices 9 to 12 giving 12, 16, 32 and 64.
    const Case cases[] = {
        { 0.0f, 120.0f, 0 },  { 10.0f, 120.0f, 1 },  { 37.0f, 120.0f, 4 },   { 37.0f, 90.0f, 4 },
        { 64.0f, 200.0f, 7 }, { 82.0f, 240.0f, 12 }, { 91.0f, 300.0f, 16 },  { 100.0f, 300.0f, 32 },
        { 109.0f, 300.0f, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "HOLD " << c.holdKnob << " at " << c.tempo << " BPM");
        TrackRig rig (probe());
        setFlatEnvelope (rig);
        rig.set (kHold, c.holdKnob);
        // At DEC 64 the level drops by about 0.2 % per sample, so the very first decay sample
        // already passes the 0.999 threshold used below.
        rig.set (kDec, 64.0f);
        rig.chain.tempo = c.tempo;

        // A step is a quarter of a beat. Four steps at 120 BPM make 4 * 48000 * 60 / 480 = 24000
        // samples, and at 90 BPM 32000.
        const double holdSamples = c.steps * kRate * 60.0 / (c.tempo * 4.0);
        const auto g = envelopeTrace (rig, (int) holdSamples + 8192);

        // Attack (24 samples), the hold, then the first decay sample.
        const int decayStart = zanto::test::firstIndexAtMost (g, 0.999f, 10); // both rigs attack alike
        EXPECT_NEAR (decayStart, 24.0 + holdSamples + 1.0, 3.0);
    }

    // Choice 13, the last one, has no length in steps; -1 marks the endless hold that the next
    // test plays.
    EXPECT_EQ (holdChoiceSteps (13), -1);
}

TEST (TrackChainEnvelope, TheLastHoldChoiceHoldsForEver)
{
    TrackRig rig (probe());
    setFlatEnvelope (rig);
    rig.set (kHold, 127.0f);
    // With the shortest decay, leaving the hold stage would drop the level almost at once, so a
    // full level at the end means the hold is still running.
    rig.set (kDec, 0.0f);
    const auto g = envelopeTrace (rig, 96000);
    EXPECT_NEAR (g.back(), 1.0f, 1.0e-5f);
    EXPECT_EQ (rig.chain.ampEnv.stage, AmpEnvelope::kHold);
}

//==============================================================================
TEST (TrackChainGains, PanGainsAtTheEndsAndTheCentre)
{
    struct Case
    {
        float pan;
        float left, right;
    };

    // PAN runs from -64 to 63, and the angle is (pan + 64) / 127 of a quarter turn. The range has
    // no exact middle, so pan 0 sits at 64/127, slightly to the right, and its two gains differ.
    const Case cases[] = {
        { -64.0f, 1.0f, 0.0f },
        { 0.0f, std::cos (64.0f / 127.0f * 1.5707964f), std::sin (64.0f / 127.0f * 1.5707964f) },
        { 63.0f, 0.0f, 1.0f },
    };

    // The table's centre row is computed with the same formula the chain is expected to use. These
    // literals guard against an error in the table itself.
    EXPECT_NEAR (cases[1].left, 0.7027f, 1.0e-4f);
    EXPECT_NEAR (cases[1].right, 0.7115f, 1.0e-4f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pan " << c.pan);
        TrackRig rig (probe());
        setFlatEnvelope (rig);
        rig.set (kPan, c.pan);

        // After resetVoice both start at centre and ramp over 20 ms.
        rig.chain.resetVoice();
        // This is cos 45 degrees, the true equal-power centre, not the 0.7027 that pan 0 gives.
        // Even the centre case therefore has a short ramp to finish.
        EXPECT_FLOAT_EQ (rig.chain.panLeftGain.getCurrentValue(), 0.70710677f);
        rig.chain.noteOn (60, 1.0f, true, true, true);
        // 4800 samples are 100 ms, five times the ramp, so the gains read below are settled.
        const auto audio = rig.render (4800);
        EXPECT_NEAR (rig.chain.panLeftGain.getCurrentValue(), c.left, 1.0e-6f);
        EXPECT_NEAR (rig.chain.panRightGain.getCurrentValue(), c.right, 1.0e-6f);

        // The mono signal splits in that ratio.
        const float l = zanto::test::rms (audio.left, 2400);
        // The measurement skips the first 2400 samples, which contain the 960-sample ramp; its
        // changing gains would distort the ratio.
        const float r = zanto::test::rms (audio.right, 2400);
        // The ends are handled apart because a ratio would divide by zero or nearly so. Hard left
        // can demand an exact 0 on the right, since sin (0) is exactly 0.
        if (c.left == 0.0f)
            EXPECT_LT (l, 1.0e-6f); // cos of a float pi/2 is not quite 0
        else if (c.right == 0.0f)
            EXPECT_EQ (r, 0.0f);
        else
            EXPECT_NEAR (l / r, c.left / c.right, 1.0e-4f);
    }
}

TEST (TrackChainGains, EffectMachinesGetTheRootTwoFactorAndStereoOnesKeepTheirChannels)
{
    struct Case
    {
        ProbeMachine::Kind kind;
        float leftRatio, rightRatio; // against the mono render at the same pan
    };

    // The ratios are relative to the mono render, so the pan gains cancel out. For an effect at
    // pan 0 the factor nearly undoes the pan law's loss: 0.7027 * 1.4142 = 0.994, so a centred
    // effect passes its input at about unity.
    const Case cases[] = {
        { ProbeMachine::Kind::mono, 1.0f, 1.0f },
        { ProbeMachine::Kind::stereo, 1.0f, 0.5f },
        { ProbeMachine::Kind::effect, 1.4142135f, 1.4142135f },
    };

    // The effect's input: the same 1 kHz sine the probe plays.
    constexpr int kSamples = 9600;
    std::vector<float> input ((size_t) kSamples);
    for (int i = 0; i < kSamples; ++i)
        input[(size_t) i] = (float) std::sin (6.283185307179586 * 1000.0 * i / kRate);

    auto renderKind = [&] (ProbeMachine::Kind kind)
    {
        TrackRig rig (probe (kind));
        setFlatEnvelope (rig);
        rig.chain.noteOn (60, 1.0f, true, true, true);
        return rig.render (kSamples, [&] (int start)
        {
            // The chain is handed bare pointers into input, moved on before each block. The vector
            // has to outlive the render and must not be resized during it.
            rig.chain.externalLeft = input.data() + start;
            rig.chain.externalRight = input.data() + start;
        });
    };

    const auto mono = renderKind (ProbeMachine::Kind::mono);

    for (const auto& c : cases)
    {
        const auto audio = renderKind (c.kind);
        const auto gl = gainTrace (audio.left, mono.left);
        const auto gr = gainTrace (audio.right, mono.right);
        for (int i = 100; i < kSamples; i += 331)
        {
            EXPECT_NEAR (gl[(size_t) i], c.leftRatio, 2.0e-4f) << (int) c.kind << " at " << i;
            EXPECT_NEAR (gr[(size_t) i], c.rightRatio, 2.0e-4f) << (int) c.kind << " at " << i;
        }
    }
}

TEST (TrackChainGains, VolumeAndLevelFollowTheSquareLawAndRampOver20Ms)
{
    struct Case
    {
        bool level;
        float knob;
    };

    // The 200 case lies above the knob's range and must act like 127, giving 1.27 squared, or
    // 1.613. The zero cases must reach exact silence within the tolerance.
    const Case cases[] = { { false, 50.0f }, { false, 127.0f }, { false, 0.0f }, { true, 50.0f }, { true, 0.0f }, { true, 200.0f } };
    constexpr int kChangeAt = 9728; // a block boundary
    constexpr int kRamp = 960;      // 20 ms

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.level ? "lev " : "vol ") << c.knob);
        TrackRig rig (probe());
        setFlatEnvelope (rig);
        const auto g = envelopeTrace (rig, kChangeAt + 4 * kRamp, [&] (int start)
        {
            if (start == kChangeAt)
                c.level ? rig.values.setLevel (c.knob) : rig.set (kVol, c.knob);
        });

        // A knob at 100 gives gain 1, and 50 gives 0.25. The target is compared directly with the
        // trace, which works only while the reference rig's default VOL and level come to a gain
        // of 1.
        const float target = std::pow (std::min (c.knob, 127.0f) * 0.01f, 2.0f);
        EXPECT_NEAR (g[kChangeAt - 1], 1.0f, 1.0e-5f);
        // The k-th sample after the change has made k of 960 equal steps. For knob 50, the 480th
        // sample is at 1 - 0.75 * 0.5 = 0.625, which tells a linear ramp in gain from a ramp of
        // the knob before squaring.
        for (int k : { 240, 480, 720 })
            EXPECT_NEAR (g[(size_t) (kChangeAt + k - 1)], 1.0f + (target - 1.0f) * (float) k / kRamp, 2.0e-3f) << k;
        EXPECT_NEAR (g[kChangeAt + kRamp + 10], target, 1.0e-5f);
        EXPECT_NEAR (g.back(), target, 1.0e-5f);
    }
}

//==============================================================================
TEST (TrackLfoWaves, ShapesAtTheirPhases)
{
    struct Case
    {
        int wave;
        float phase;
        float value;
    };

    const float e = std::exp (-3.5f);
    // An odd-numbered wave is the inverse of the one before it. The saw is 2 * phase - 1 and shows
    // the range rule: a phase above 1 stays at the end value, as a one-shot LFO needs, while one
    // below 0 wraps, so -0.25 reads as 0.75 and gives 0.5.
    const Case cases[] = {
        { 0, 0.1f, 0.4f },    { 0, 0.5f, 0.0f },   { 0, 0.9f, -0.4f },  { 1, 0.1f, -0.4f },
        { 2, 0.25f, -0.5f },  { 3, 0.25f, 0.5f },  { 2, 1.0f, 1.0f },   { 2, 1.25f, 1.0f },  { 2, -0.25f, 0.5f },
        { 4, 0.3f, 1.0f },    { 4, 0.7f, -1.0f },  { 5, 0.3f, -1.0f },
        { 6, 0.0f, 1.0f },    { 6, 1.0f, e },      { 7, 0.5f, -std::exp (-1.75f) },
        { 8, 0.6f, 0.8f },    { 8, 0.8f, 0.0f },   { 9, 0.6f, -0.8f },
        { 10, 0.3f, 0.123f },
    };

    // The third argument is what wave 10 returns. It is passed to the other waves too, so any that
    // let it leak into their result would fail.
    for (const auto& c : cases)
        EXPECT_NEAR (lfoWave (c.wave, c.phase, 0.123f), c.value, 1.0e-6f) << c.wave << " at " << c.phase;
}

// An LFO on SYNTH knob 0 around 64: the probe sees the modulated knob each block.
struct LfoRig
{
    // LFO n owns the eight slots from 32 + 8 * n, so LfoRig (1) drives slots 40 to 47 while knob 0
    // is still the one observed.
    explicit LfoRig (int lfo = 0) : rig (probe()), firstSlot (kLfo1 + 8 * lfo)
    {
        setFlatEnvelope (rig);
        rig.set (0, 64.0f);
        set (kLfoPage, pageKnob (0));
        set (kLfoDest, destKnob (0));
        set (kLfoWave, waveKnob (2)); // SAW
        // With the base at 64 and depth 64 the saw sweeps the full range, 64 + 64 * -1 = 0 up to
        // 128, which is clamped to 127.
        set (kLfoDpth, 64.0f);
    }

    void set (int knob, float v) { rig.set (firstSlot + knob, v); }

    // Knob 0 as the machine saw it in each of the next blocks.
    std::vector<float> knobTrace (int blocks)
    {
        std::vector<float> trace;
        for (int b = 0; b < blocks; ++b)
        {
            // One render of exactly one block gives one knob reading, so the index in the trace is
            // time in blocks. The LFO keeps its phase between calls, and a second trace goes on
            // where the first ended.
            rig.render (rig.blockSize);
            trace.push_back (rig.probe()->knobs[0]);
        }
        return trace;
    }

    TrackRig rig;
    int firstSlot;
};

TEST (TrackLfoSpeed, CyclesInBeatsOfTheTempoTimesTheMultiplier)
{
    struct Case
    {
        float spd;
        int mult;
        float tempo;
        double cycleSeconds;
    };

    // A cycle lasts 512 / spd beats, divided by 2 to the power of mult. For spd 32 and mult 1 that
    // is 16 / 2 = 8 beats, which take 8 seconds at 60 BPM.
    const Case cases[] = {
        { 64.0f, 0, 120.0f, 4.0 },                   // 8 beats
        { 127.0f, 0, 120.0f, 512.0 / 127.0 * 0.5 },
        { 64.0f, 2, 120.0f, 1.0 },
        { 32.0f, 1, 60.0f, 8.0 },
        { 64.0f, 3, 20.0f, 2.0 },                    // tempo limited to 30 BPM
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "spd " << c.spd << " mult " << c.mult << " at " << c.tempo);
        LfoRig lfo;
        lfo.set (kLfoSpd, c.spd);
        lfo.set (kLfoMult, choiceKnob (c.mult, 12));
        lfo.rig.chain.tempo = c.tempo;

        // 2.2 cycles guarantee two wraps, at the ends of the first and second cycle, with a fifth
        // of a cycle to spare for rounding down to whole blocks.
        const int blocks = (int) (2.2 * c.cycleSeconds * kRate / lfo.rig.blockSize);
        const auto trace = lfo.knobTrace (blocks);

        // The saw wraps once a cycle: the big downward steps.
        std::vector<int> wraps;
        // Between wraps the saw only rises, so a fall of more than 32 can't be mistaken for
        // anything but the jump from near 127 to near 0.
        for (size_t b = 1; b < trace.size(); ++b)
            if (trace[b] < trace[b - 1] - 32.0f)
                wraps.push_back ((int) b);

        ASSERT_GE (wraps.size(), 2u);
        const double measured = (wraps[1] - wraps[0]) * (double) lfo.rig.blockSize / kRate;
        // The knob is seen once a block, so the distance between two wraps can be off by one
        // block. The factor 1.01 absorbs floating-point rounding at that limit.
        EXPECT_NEAR (measured, c.cycleSeconds, lfo.rig.blockSize / kRate * 1.01);
    }
}

TEST (TrackLfoSpeed, MultipliersArePowersOfTwo)
{
    LfoRig lfo;
    lfo.set (kLfoSpd, 1.0f);
    lfo.knobTrace (1);
    const float base = lfo.rig.chain.lfos[0].phaseStep;

    for (int m = 1; m < 12; ++m)
    {
        lfo.set (kLfoMult, choiceKnob (m, 12));
        // A block has to be rendered after the knob changes, because phaseStep is read from the
        // LFO's state, which the render brings up to date.
        lfo.knobTrace (1);
        // The ratio goes up to 2048 for m = 11, so the tolerance grows with it and stays at 0.1 %.
        EXPECT_NEAR (lfo.rig.chain.lfos[0].phaseStep / base, std::exp2 ((float) m), 1.0e-3f * std::exp2 ((float) m)) << m;
    }
}

TEST (TrackLfoTrigger, ModesOnANote)
{
    // spd 127 at 16X: one cycle in 6047 samples, 23.6 blocks.
    auto fastSaw = [] (int mode)
    {
        auto lfo = std::make_unique<LfoRig>();
        lfo->set (kLfoSpd, 127.0f);
        lfo->set (kLfoMult, choiceKnob (4, 12));
        lfo->set (kLfoTrig, trigKnob (mode));
        // Ten blocks are 2560 samples, which leaves the phase near 0.42. A restarted cycle and an
        // undisturbed one then give clearly different knob values.
        lfo->knobTrace (10); // runs freely up to here
        return lfo;
    };

    {
        SCOPED_TRACE ("FREE: the note changes nothing");
        auto lfo = fastSaw (TrackLfo::kFree);
        // The phase is copied, since the note-on could change the LFO's own field before the
        // comparison.
        const float phase = lfo->rig.chain.lfos[0].phase;
        lfo->rig.chain.noteOn (60, 1.0f, true, true, true);
        EXPECT_EQ (lfo->rig.chain.lfos[0].phase, phase);
        EXPECT_TRUE (lfo->rig.chain.lfos[0].triggered);
    }
    {
        SCOPED_TRACE ("TRIG: the note restarts the cycle");
        auto lfo = fastSaw (TrackLfo::kTrig);
        lfo->rig.chain.noteOn (60, 1.0f, true, true, true);
        EXPECT_EQ (lfo->knobTrace (1)[0], 0.0f); // 64 + 64 * saw (0)
    }
    {
        SCOPED_TRACE ("HOLD: the note samples the wave and holds it");
        auto lfo = fastSaw (TrackLfo::kHold);
        // This is a reference to the running LFO, so expected has to be worked out before the
        // note-on and the renders move it. At phase 0.42 the saw gives about -0.15, and the held
        // knob is about 54.
        const auto& l = lfo->rig.chain.lfos[0];
        const float expected = limitKnob (64.0f + 64.0f * lfoWave (2, l.phase, 0.0f));
        lfo->rig.chain.noteOn (60, 1.0f, true, true, true);
        // Thirty blocks are longer than the cycle of 23.6, so a wave that kept running would be
        // caught.
        for (float v : lfo->knobTrace (30))
            EXPECT_FLOAT_EQ (v, expected);
    }
    for (int mode : { (int) TrackLfo::kOne, (int) TrackLfo::kHalf })
    {
        SCOPED_TRACE (mode == TrackLfo::kOne ? "ONE: one sweep, then the end value" : "HALF: half a sweep");
        auto lfo = fastSaw (mode);
        lfo->rig.chain.noteOn (60, 1.0f, true, true, true);
        const auto trace = lfo->knobTrace (60);
        EXPECT_EQ (trace[0], 0.0f);
        const float end = mode == TrackLfo::kOne ? 127.0f : 64.0f; // 64 + 64 * saw (1) clamps to 127
        // The full sweep is over by block 24 and the half sweep by block 12. From block 30 on,
        // both must rest at their end value.
        for (size_t b = 30; b < trace.size(); ++b)
            EXPECT_FLOAT_EQ (trace[b], end) << b;
        EXPECT_FALSE (lfo->rig.chain.lfos[0].running);

        // The next note sweeps again.
        lfo->rig.chain.noteOn (62, 1.0f, true, true, true);
        EXPECT_EQ (lfo->knobTrace (1)[0], 0.0f);
    }
}

TEST (TrackLfoWaves, RandomStepsEveryEighthAndSpeedZeroStandsStill)
{
    LfoRig lfo;
    lfo.set (kLfoWave, waveKnob (10));
    lfo.set (kLfoSpd, 127.0f);
    lfo.set (kLfoMult, choiceKnob (4, 12)); // 6047 samples a cycle
    const auto trace = lfo.knobTrace (236);   // ten cycles

    std::set<float> values (trace.begin(), trace.end());
    // Ten cycles of eight steps draw 80 values, with one more possible at the edge. Fewer distinct
    // ones are allowed because draws can coincide or be clamped to the same knob value.
    EXPECT_GE (values.size(), 70u);
    EXPECT_LE (values.size(), 81u);
    int changes = 0;
    for (size_t b = 1; b < trace.size(); ++b)
        changes += trace[b] != trace[b - 1] ? 1 : 0;
    // A step lasts 756 samples, nearly three blocks, so no step is short enough to slip between
    // two readings.
    EXPECT_NEAR (changes, 80, 3);

    LfoRig still;
    still.set (kLfoWave, waveKnob (3)); // iSAW: +1 at phase 0
    still.set (kLfoSpd, 0.0f);
    for (float v : still.knobTrace (50))
        EXPECT_EQ (v, 127.0f); // 64 - 64 * (2 * 0 - 1)
}

TEST (TrackLfoWaves, InterleaveChopsHalfTheBlocks)
{
    LfoRig lfo;
    lfo.set (kLfoWave, waveKnob (4)); // SQR: +1 for the first half
    lfo.set (kLfoSpd, 64.0f);         // 750 blocks a cycle: render within its first half
    lfo.set (kLfoIntl, 127.0f);       // the gate runs 32 times faster
    // 360 blocks stay below the 375 of the square's first half. Within them the wave is constantly
    // +1, and each return to 64 must come from the gate.
    const auto trace = lfo.knobTrace (360);

    int open = 0;
    for (float v : trace)
    {
        EXPECT_TRUE (v == 64.0f || v == 127.0f) << v;
        open += v == 127.0f ? 1 : 0;
    }
    // A gate cycle takes 750 / 32 = 23.4 blocks, and half of it is open. The render ends part-way
    // through a gate cycle, so the count may miss 180 by about half a cycle, hence the 12.
    EXPECT_NEAR (open, 180, 12);
}

TEST (TrackLfoDestinations, EarlierLfosModulateLaterOnesNotTheReverse)
{
    // LFO1: SQR at phase 0 (+1) times 64 into LFO2's depth; LFO2: iSAW (+1 at phase 0) into knob 0.
    LfoRig lfo (1);
    lfo.set (kLfoWave, waveKnob (3));
    // With its own depth at 0, LFO2 moves nothing unless LFO1 raises that depth. LFO1 adds 32 to
    // it, and LFO2's +1 then puts knob 0 at 64 + 32.
    lfo.set (kLfoDpth, 0.0f);
    lfo.rig.set (kLfo1 + kLfoPage, pageKnob (kPageLfo2));
    lfo.rig.set (kLfo1 + kLfoDest, destKnob (kLfoDpth));
    lfo.rig.set (kLfo1 + kLfoWave, waveKnob (4));
    lfo.rig.set (kLfo1 + kLfoDpth, 32.0f);
    EXPECT_EQ (lfo.knobTrace (1)[0], 64.0f + 32.0f);

    // LFO3 into LFO2's depth comes too late for LFO2.
    lfo.rig.set (kLfo1 + kLfoDpth, 0.0f);
    // 16 slots past LFO1 are LFO3's knobs. LFO1's depth was set back to 0 just before, so LFO3 is
    // the only one left acting on LFO2.
    lfo.rig.set (kLfo1 + 16 + kLfoPage, pageKnob (kPageLfo2));
    lfo.rig.set (kLfo1 + 16 + kLfoDest, destKnob (kLfoDpth));
    lfo.rig.set (kLfo1 + 16 + kLfoWave, waveKnob (4));
    lfo.rig.set (kLfo1 + 16 + kLfoDpth, 64.0f);
    // The LFOs take effect in index order. LFO2 has already used its depth of 0 by the time LFO3
    // changes it, so knob 0 stays at its base.
    EXPECT_EQ (lfo.knobTrace (1)[0], 64.0f);
}

TEST (TrackLfoDestinations, PitchAndMidiPages)
{
    struct Case
    {
        int page;
        int wave;     // at spd 0: SQR gives +1, iSQR -1
        int range;    // pitch range choice
        float depth;
        double semitones;
    };

    // On the pitch page the destination knob picks a range instead of a slot: choice 3 is one
    // octave and choice 4 two. Full depth moves the pitch by half the range, so 127 gives 6
    // semitones of 12.
    const Case cases[] = {
        { kPagePtch, 4, 3, 127.0f, 6.0 },   // 127 / 254 of one octave
        { kPagePtch, 5, 3, 127.0f, -6.0 },
        { kPagePtch, 4, 4, 63.5f, 6.0 },    // a quarter of two octaves
        { kPageMidi, 4, 3, 127.0f, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "page " << c.page << " wave " << c.wave << " range " << c.range);
        TrackRig rig (probe());
        setFlatEnvelope (rig);
        // Without this the probe plays its fixed 1 kHz sine, and the measured fundamental would
        // say nothing about the modulation.
        rig.probe()->followPitch = true;
        rig.set (kLfo1 + kLfoPage, pageKnob (c.page));
        rig.set (kLfo1 + kLfoDest, destKnob (c.range));
        rig.set (kLfo1 + kLfoWave, waveKnob (c.wave));
        rig.set (kLfo1 + kLfoDpth, c.depth);
        rig.set (0, 50.0f);

        rig.chain.noteOn (57, 1.0f, true, true, true); // 220 Hz
        const auto audio = rig.render (48000);
        const double expected = 220.0 * std::pow (2.0, c.semitones / 12.0);
        EXPECT_NEAR (zanto::test::estimateFundamental (audio.left, kRate, 60.0, 1000.0, 32768), expected, 0.3);
        // Knob 0 was set to 50 as a witness: neither page may write through to a machine slot.
        EXPECT_EQ (rig.probe()->knobs[0], 50.0f); // no slot moved
    }
}

//==============================================================================
TEST (TrackChainAssignments, VelocityAndKeyAddToTheirDestination)
{
    struct Case
    {
        int set;          // 0, 1 velocity; 2, 3 key
        int page;
        int dest;
        float add;
        int note;
        float velocity;
        float knob0;      // knob 0 seen by the machine
        double semitones; // pitch modulation
    };

    // The amount counts double and is scaled by the source, velocity or key / 127. Add 32 at
    // velocity 0.5 gives 32 * 2 * 0.5 = 32, so knob 0 goes from 50 to 82; the top key at -64 takes
    // 128 away and is clamped at 0.
    const Case cases[] = {
        { 0, kPageSynth, 0, 32.0f, 60, 0.5f, 50.0f + 32.0f, 0.0 },
        { 1, kPageSynth, 0, 63.0f, 60, 1.0f, 127.0f, 0.0 },           // 50 + 126, clamped
        { 2, kPageSynth, 0, -64.0f, 127, 1.0f, 0.0f, 0.0 },           // the top key takes away 128
        { 3, kPageSynth, 0, -64.0f, 0, 1.0f, 50.0f, 0.0 },            // the bottom key adds nothing
        { 0, kPageMidi, 0, 63.0f, 60, 1.0f, 50.0f, 0.0 },
        { 1, kPagePtch, 3, 32.0f, 60, 1.0f, 50.0f, 6.0 },             // 32 * 2 / 128 octave
        { 2, kPagePtch, 4, -16.0f, 127, 1.0f, 50.0f, -6.0 },          // -16 * 2 / 128 * 2 octaves
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "set " << c.set << " page " << c.page << " add " << c.add);
        TrackRig rig (probe());
        setFlatEnvelope (rig);
        rig.set (0, 50.0f);
        // A set takes three consecutive assign entries, page, destination and amount, so set 2
        // begins at entry 6.
        rig.values.setAssign (c.set * 3, pageKnob (c.page));
        rig.values.setAssign (c.set * 3 + 1, destKnob (c.dest));
        rig.values.setAssign (c.set * 3 + 2, c.add);

        rig.chain.noteOn (c.note, c.velocity, true, true, true);
        rig.render (256);
        EXPECT_FLOAT_EQ (rig.probe()->knobs[0], c.knob0);
        EXPECT_NEAR (rig.chain.pitchOffset, c.semitones, 1.0e-5);
        if (c.semitones != 0.0)
        {
            // pitchOffset alone could be right without ever reaching the machine. Note 60 raised
            // by 6 semitones must arrive there as the frequency of note 66.
            EXPECT_FLOAT_EQ (rig.probe()->frequencyHz, TrackChain::pitchToHz ((float) (c.note + c.semitones)));
        }
    }
}

//==============================================================================
TEST (TrackChainPaths, CallsTheMachineInOrderEachBlock)
{
    TrackRig rig (probe());
    setFlatEnvelope (rig);
    rig.set (kAtk, 100.0f); // still in its attack: the gate is open
    rig.chain.noteOn (60, 1.0f, true, true, true);
    // The log is cleared after the note-on, so it holds only what the one following block calls.
    rig.probe()->clearLog();
    rig.render (256);
    // The eight P's are the machine's eight knobs, and R is the render, which comes last so that
    // the machine has its state for this block before it makes sound.
    EXPECT_EQ (rig.probe()->calls(), "PPPPPPPPSTEGR");

    rig.chain.syncFrequency = 123.0f;
    rig.chain.tempo = 133.0f;
    rig.render (256);
    EXPECT_EQ (rig.probe()->syncHz, 123.0f);
    EXPECT_EQ (rig.probe()->tempoBpm, 133.0f);
    EXPECT_TRUE (rig.probe()->gateOpen);
}

TEST (TrackChainPaths, AnIdleTrackWithASilentDelayDoesNoPerSampleWork)
{
    TrackRig rig (probe());
    rig.render (1024);

    // The buffers start with values that are neither zero nor alike. Had the idle track cleared
    // them, added to them or swapped them, it would show.
    std::vector<float> left (256, 0.25f), right (256, -0.5f);
    const int writePos = rig.chain.delay.writePos;
    rig.probe()->clearLog();
    rig.chain.render (left.data(), right.data(), 256);

    EXPECT_EQ (rig.probe()->calls(), "PPPPPPPPSTEG"); // knobs and state only, no render
    EXPECT_EQ (rig.probe()->renders, 0);
    // Skipping the work must not stop the delay's clock. The write position still moves by a
    // block, modulo the line's length, as it would have with sound.
    EXPECT_EQ (rig.chain.delay.writePos, (writePos + 256) % rig.chain.delay.length);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (left[(size_t) i], 0.25f);
        ASSERT_EQ (right[(size_t) i], -0.5f);
    }
}

TEST (TrackChainPaths, AnIdleTrackPlaysOutItsDelayTailToExactSilence)
{
    TrackRig rig (probe());
    setFlatEnvelope (rig);
    rig.set (kRel, 20.0f);
    rig.set (kDsnd, -64.0f); // full send, normal routing
    rig.set (kDtim, 16.0f);  // a quarter beat: 6000 samples
    rig.set (kDfb, 32.0f);   // feedback 0.5
    rig.chain.noteOn (60, 1.0f, true, true, true);
    rig.render (2048);
    rig.chain.noteOff (60, false);
    rig.render (4096);
    ASSERT_EQ (rig.chain.ampEnv.stage, AmpEnvelope::kIdle);

    // The echo of the note comes out of the idle voice...
    const auto tail = rig.render (12000);
    // The note began 6144 samples before this render, and its first echo runs from 6000 to a
    // little past 8048. The start of the tail therefore still holds most of that echo.
    EXPECT_GT (zanto::test::peak (tail.left, 0, 6000), 0.1f);
    // 2048 samples are eight blocks of held note; the ninth is the block in which the short
    // release runs out.
    EXPECT_EQ (rig.probe()->renders, 9); // the machine ran only while the note sounded

    // ...and dies away to exact zeros, after which blocks are skipped.
    const auto later = rig.render (48000 * 20);
    // At a quarter beat per pass, 20 seconds hold 160 passes at feedback 0.5. The last second must
    // be exactly zero, not merely quiet.
    EXPECT_TRUE (rig.chain.delay.isSilent());
    EXPECT_EQ (zanto::test::peak (later.left, 48000 * 19), 0.0f);
    EXPECT_EQ (zanto::test::peak (later.right, 48000 * 19), 0.0f);
}

TEST (TrackChainPaths, KitEffectsRingOnAfterTheNote)
{
    TrackRig rig (probe());
    auto& p = *rig.probe();
    p.kitFx = true;
    p.kitTail = 0.25f;
    // No note has been played at this point, so ringing is the only thing that keeps the kit
    // effect running.
    p.ringing = true;

    auto audio = rig.render (512);
    EXPECT_EQ (p.kitFxCalls, 2);
    EXPECT_EQ (audio.left[100], 0.25f);
    EXPECT_EQ (audio.right[300], 0.25f);

    p.ringing = false;
    audio = rig.render (512);
    // The count stays at 2 although two more blocks were rendered: once ringing ends, an idle
    // voice no longer calls the effect.
    EXPECT_EQ (p.kitFxCalls, 2);
    EXPECT_EQ (zanto::test::peak (audio.left), 0.0f);

    // While a note plays, the kit effect runs on the panned voice.
    setFlatEnvelope (rig);
    rig.chain.noteOn (60, 1.0f, true, true, true);
    rig.render (512);
    // ringing is still false here, so these two further calls come from the sounding voice alone.
    EXPECT_EQ (p.kitFxCalls, 4);
    EXPECT_NE (p.calls().find ("RK"), std::string::npos);
}

TEST (TrackChainPaths, AnEffectIsGatedByItsOwnTracksEnvelope)
{
    std::vector<float> input (4096, 0.0f);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) std::sin (0.1 * (double) i);

    TrackRig rig (probe (ProbeMachine::Kind::effect));
    setFlatEnvelope (rig);
    auto feed = [&] (int start)
    {
        rig.chain.externalLeft = input.data() + start % 2048;
        rig.chain.externalRight = input.data() + start % 2048;
    };

    const auto quiet = rig.render (2048, feed);
    // The input is being fed all along, so silence here shows that the closed envelope blocks it;
    // the effect isn't even called.
    EXPECT_EQ (zanto::test::peak (quiet.left), 0.0f);
    EXPECT_EQ (rig.probe()->effectCalls, 0);

    rig.chain.noteOn (60, 1.0f, true, true, true);
    const auto heard = rig.render (2048, feed);
    EXPECT_GT (zanto::test::rms (heard.left, 512), 0.3f);
    // 1792 is the start of the last 256-sample block before 2048. Equal addresses show that the
    // machine reads the caller's buffer itself and not a copy.
    EXPECT_EQ (rig.probe()->inputLeft, input.data() + 1792);
}

//==============================================================================
TEST (TrackChainRealTime, RenderNotesAndHandOverAllocateNothingAfterPrepare)
{
    TrackRig rig (machineInfo (0).create());
    setFlatEnvelope (rig);
    rig.set (kDsnd, 40.0f);
    rig.set (kLfo1 + kLfoSpd, 90.0f);
    rig.set (kLfo1 + kLfoDpth, 50.0f);
    rig.set (kLfo1 + kLfoWave, waveKnob (10));
    rig.set (kLfo1 + 8 + kLfoPage, pageKnob (kPagePtch));
    rig.set (kLfo1 + 8 + kLfoSpd, 40.0f);
    rig.set (kLfo1 + 8 + kLfoDpth, 20.0f);
    rig.values.setAssign (0, pageKnob (kPageFltr));
    rig.values.setAssign (2, 30.0f);
    rig.set (15, 30.0f); // glide

    // Machines are built and prepared on the message thread, before.
    std::unique_ptr<Machine> machines[6];
    for (int i = 0; i < 6; ++i)
    {
        machines[i] = machineInfo (i % 3).create();
        machines[i]->prepare (kRate, rig.blockSize);
    }

    Pas step;
    setStepLock (step, 0, 40, 0.5f);
    setStepLock (step, 16, kLockNoRef, 0.8f);

    std::vector<float> left ((size_t) rig.blockSize), right ((size_t) rig.blockSize);
    std::vector<std::unique_ptr<Machine>> retired;
    // The vector is filled inside the counted loop with at most six machines. Reserving now keeps
    // emplace_back from allocating and spoiling the count.
    retired.reserve (8);

    zanto::test::AllocationCounter counter;

    for (int block = 0; block < 600; ++block)
    {
        if (block % 100 == 50)
        {
            // Posts happen at blocks 50, 150 and so on to 550, using each of the six machines
            // once. The second argument repeats the i % 3 with which that machine was created, so
            // type and object agree.
            rig.chain.postMachine (std::move (machines[block / 100]), (block / 100) % 3);
        }

        rig.chain.takePendingMachine();

        switch (block % 25)
        {
            case 0:  rig.chain.applyStepLocks (&step); rig.chain.noteOn (48 + block % 24, 0.9f, true, true, true); break;
            case 3:  rig.chain.rampParam (16, 0.1f, 3000.0); break;
            case 8:  rig.chain.noteOn (60, 0.7f, false, false, false); break;
            // The block number less 12 is that of case 0 in the same round, so this releases the
            // very note started there: block 37 gives 48 + 25 % 24 = 49. These note-offs are
            // deferred until case 16.
            case 12: rig.chain.noteOff (60, true); rig.chain.noteOff (48 + (block - 12) % 24, true); break;
            case 16: rig.chain.releaseDeferredNote(); rig.chain.applyStepLocks (nullptr); break;
            default: break;
        }

        // 400 and 450 are multiples of 25, so restart and resetVoice both strike right after a
        // note-on, with the voice busy.
        if (block == 400)
            rig.chain.restart();
        if (block == 450)
            rig.chain.resetVoice();

        rig.chain.render (left.data(), right.data(), rig.blockSize);

        if (block % 100 == 60)
        {
            // Stands in for the message thread's timer, outside the count.
            auto* old = rig.chain.retiredMachine.exchange (nullptr);
            // The exchange above handed over ownership of a raw pointer, which has to be wrapped
            // here or the machine would leak. It comes ten blocks after a post, so the slot is
            // empty again before the next one.
            if (old != nullptr)
                retired.emplace_back (old);
        }
    }

    EXPECT_EQ (counter.allocations(), 0u);
    // Six hand-overs can retire the rig's first machine and five of the posted ones; one may be
    // missing.
    EXPECT_GE (retired.size(), 5u);
    // Case 0 alone plays 600 / 25 = 24 notes. The check makes sure the allocation count was taken
    // over real playing and not over an idle chain.
    EXPECT_GT (rig.chain.noteCounter.load(), 20);
}

} // namespace
