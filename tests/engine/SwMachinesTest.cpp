#include "engine/machines/SwEns.h"
#include "engine/machines/SwPulse.h"
#include "engine/machines/SwSaw.h"
#include "support/Analysis.h"
#include "support/CountingAllocator.h"
#include "support/Render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace zanto;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kSettledSamples = 65536 + 4096; // the analysis window plus a settled start

enum class Kind { saw, pulse, ens };

std::unique_ptr<Machine> makeMachine (Kind kind)
{
    switch (kind)
    {
        case Kind::saw:   return std::make_unique<SwSaw>();
        case Kind::pulse: return std::make_unique<SwPulse>();
        case Kind::ens:   return std::make_unique<SwEns>();
    }
    return {};
}

const char* kindName (Kind kind)
{
    switch (kind)
    {
        case Kind::saw:   return "SW-RAMP";
        case Kind::pulse: return "SW-PWM";
        case Kind::ens:   return "SW-CHOIR";
    }
    return "?";
}

/** Knobs that sound the main oscillator alone, in tune and centred. */
std::array<float, 8> plainKnobs (Kind kind)
{
    switch (kind)
    {
        case Kind::saw:   return { 0, 0, 0, 0, 0, 0, 0, 64 };
        case Kind::pulse: return { 0, 0, 0, 0, 64, 0, 0, 64 };
        case Kind::ens:   return { 0, 0, 0, 0, 64, 0, 0, 64 };
    }
    return {};
}

/** Knobs that use every oscillator the machine has. */
std::array<float, 8> busyKnobs (Kind kind)
{
    switch (kind)
    {
        case Kind::saw:   return { 90, 40, 70, 0, 60, 50, 40, 64 };
        case Kind::pulse: return { 90, 40, 60, 50, 30, 20, 127, 64 };
        case Kind::ens:   return { 53, 50, 13, 40, 90, 100, 100, 64 };
    }
    return {};
}

test::MachineRender makeSpec (Kind kind, float frequencyHz, const std::array<float, 8>& knobs, int numSamples)
{
    test::MachineRender spec;
    spec.sampleRate = kRate;
    spec.blockSize = kBlock;
    spec.numSamples = numSamples;
    spec.frequencyHz = frequencyHz;
    spec.knobs = knobs;
    spec.stereo = kind == Kind::ens;
    return spec;
}

test::Audio renderKind (Kind kind, float frequencyHz, const std::array<float, 8>& knobs, int numSamples)
{
    auto machine = makeMachine (kind);
    return test::renderMachine (*machine, makeSpec (kind, frequencyHz, knobs, numSamples));
}

double levelAt (const std::vector<float>& x, double hz) { return test::levelNear (x, hz, kRate); }

/** A rising saw without any step correction, for comparison. */
std::vector<float> naiveSaw (float frequencyHz, int numSamples)
{
    std::vector<float> x ((size_t) numSamples);
    const float increment = frequencyHz / (float) kRate;
    float phase = 0.0f;
    for (auto& s : x)
    {
        s = 0.5f * (2.0f * phase - 1.0f);
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
    return x;
}

const Kind kAllKinds[] = { Kind::saw, Kind::pulse, Kind::ens };
} // namespace

//==============================================================================
TEST (SwMachines, FundamentalFollowsNoteAndTune)
{
    const int notes[] = { 45, 49, 53, 57, 61, 65, 69, 73, 77, 81 };
    const float tunes[] = { 0.0f, 64.0f, 127.0f };

    for (auto kind : kAllKinds)
        for (int note : notes)
            for (float tune : tunes)
            {
                auto knobs = plainKnobs (kind);
                knobs[7] = tune;
                const float hz = test::noteToHz ((float) note);
                const double expected = test::tunedPitch (hz, tune);

                const auto audio = renderKind (kind, hz, knobs, kSettledSamples);
                const double measured = test::estimateFundamental (audio.left, kRate, 0.8 * expected, 1.25 * expected);

                EXPECT_NEAR (measured / expected, 1.0, 0.003)
                    << kindName (kind) << " note " << note << " tune " << tune << ": " << measured << " Hz";
            }
}

TEST (SwMachines, PreparedMachinesPlayInTuneAndCentredBeforeAnyKnobArrives)
{
    // prepare() centres the bipolar knobs, so TUNE and PW mean nothing yet.
    for (auto kind : kAllKinds)
    {
        auto machine = makeMachine (kind);
        machine->prepare (kRate, kBlock);
        machine->noteOn (440.0f, 1.0f);

        std::vector<float> left ((size_t) kSettledSamples, 0.0f), right = left;
        for (int start = 0; start < kSettledSamples; start += kBlock)
            machine->renderStereo (left.data() + start, right.data() + start, kBlock);

        EXPECT_NEAR (test::estimateFundamental (left, kRate, 300.0, 600.0), 440.0, 440.0 * 0.003) << kindName (kind);

        if (kind != Kind::saw) // a centred pulse is a square: no DC
        {
            double sum = 0.0;
            for (float s : left)
                sum += s;
            EXPECT_NEAR (sum / left.size(), 0.0, 0.005) << kindName (kind);
        }
    }
}

//==============================================================================
// The two-sample step correction leaves its residue mostly within a few kHz
// of half the rate, where hearing is weakest: over the whole band a 2 kHz saw
// keeps its aliases only about 28 dB down, but below 12 kHz more than 40 dB.
constexpr double kAudibleAliasHz = 12000.0;

TEST (SwMachines, HighSawKeepsAliasesFortyDecibelsDown)
{
    const float hz = test::noteToHz (95.0f); // ~1976 Hz: aliases fall between the harmonics
    const auto audio = renderKind (Kind::saw, hz, plainKnobs (Kind::saw), kSettledSamples);
    const auto naive = naiveSaw (hz, kSettledSamples);

    EXPECT_LE (test::inharmonicLevelDb (audio.left, kRate, hz, 65536, kAudibleAliasHz), -40.0);
    EXPECT_LE (test::inharmonicLevelDb (audio.left, kRate, hz), -25.0);

    // The measurement has teeth: a saw without the step correction fails both.
    EXPECT_GT (test::inharmonicLevelDb (naive, kRate, hz, 65536, kAudibleAliasHz), -20.0);
    EXPECT_GT (test::inharmonicLevelDb (naive, kRate, hz), -15.0);
}

TEST (SwMachines, EveryMachineStaysBandLimitedHighUp)
{
    const float hz = test::noteToHz (93.0f); // ~1760 Hz

    for (auto kind : kAllKinds)
    {
        const auto audio = renderKind (kind, hz, plainKnobs (kind), kSettledSamples);
        EXPECT_LE (test::inharmonicLevelDb (audio.left, kRate, hz, 65536, kAudibleAliasHz), -40.0) << kindName (kind);
        EXPECT_LE (test::inharmonicLevelDb (audio.left, kRate, hz), -25.0) << kindName (kind);
    }
}

//==============================================================================
TEST (SwMachines, PitchAtOrAboveHalfTheRateFadesOutWithinTheBlockAndStaysSilent)
{
    // At exactly half the rate only the oscillators tuned to the note are hit;
    // well above it, the detuned ones as well.
    struct Case { float hz; bool unison; };
    const Case cases[] = { { 24000.0f, false }, { 30000.0f, true }, { 1.0e6f, true } };

    for (auto kind : kAllKinds)
        for (const auto& c : cases)
        {
            const float hz = c.hz;
            // Sub-oscillators and lower choir voices would still be below half the rate.
            auto knobs = c.unison ? busyKnobs (kind) : plainKnobs (kind);
            if (kind == Kind::saw)
                knobs[4] = knobs[5] = knobs[6] = 0.0f;
            if (kind == Kind::pulse)
                knobs[2] = knobs[3] = 0.0f;
            if (kind == Kind::ens && c.unison)
                knobs[1] = knobs[2] = 53.0f;

            auto machine = makeMachine (kind);
            const auto spec = makeSpec (kind, 440.0f, knobs, 8 * kBlock);
            const auto playing = test::renderMachine (*machine, spec);
            ASSERT_GT (test::peak (playing.left, 7 * kBlock), 0.1f);

            machine->setFrequency (hz);
            const auto fading = test::continueMachine (*machine, spec, 9 * kBlock);

            // The fade is linear across the first block, so its tail is nearly silent ...
            EXPECT_LT (test::rms (fading.left, kBlock - 8, kBlock), 0.1f * test::rms (fading.left, 0, 64))
                << kindName (kind) << " at " << hz << " Hz";
            // ... and afterwards nothing sounds at all.
            EXPECT_EQ (test::peak (fading.left, kBlock), 0.0f) << kindName (kind) << " at " << hz << " Hz";
            EXPECT_EQ (test::peak (fading.right, kBlock), 0.0f) << kindName (kind) << " at " << hz << " Hz";
        }
}

TEST (SwMachines, FrequencyZeroIsSilent)
{
    for (auto kind : kAllKinds)
    {
        const auto audio = renderKind (kind, 0.0f, busyKnobs (kind), 4 * kBlock);
        EXPECT_EQ (test::peak (audio.left), 0.0f) << kindName (kind);
        EXPECT_EQ (test::peak (audio.right), 0.0f) << kindName (kind);

        auto silentSinceReset = makeMachine (kind); // no note at all
        silentSinceReset->prepare (kRate, kBlock);
        std::vector<float> left (kBlock, 0.0f), right (kBlock, 0.0f);
        silentSinceReset->renderStereo (left.data(), right.data(), kBlock);
        EXPECT_EQ (test::peak (left), 0.0f) << kindName (kind);
    }
}

TEST (SwMachines, SawSubOscillatorsOutliveTheMainSawNearHalfTheRate)
{
    // At 30 kHz the saws drop out, while the sine an octave down still sounds at 15 kHz.
    auto knobs = busyKnobs (Kind::saw);
    knobs[4] = knobs[6] = 0.0f; // SUB1 only
    const auto audio = renderKind (Kind::saw, 30000.0f, knobs, kSettledSamples);

    EXPECT_GT (test::rms (audio.left), 0.1f);
    EXPECT_NEAR (test::estimateFundamental (audio.left, kRate), 15000.0, 15000.0 * 0.003);
}

//==============================================================================
TEST (SwMachines, UnisonAndSubOscillatorsSoundWhereTheirKnobsSay)
{
    // Spectral lines below the note (or between its harmonics), where only a
    // detuned or sub oscillator can put them. UNIW v spreads by d = 2^((v/127)^2).
    const double d64 = std::pow (2.0, std::pow (64.0 / 127.0, 2.0));
    struct Case { Kind kind; std::vector<std::pair<int, float>> knobs; double ratio; bool present; };
    const Case cases[] = {
        { Kind::saw,   { { 0, 127 }, { 1, 64 } },             1.0 / d64, true },
        { Kind::saw,   { { 0, 127 }, { 1, 127 }, { 2, 127 } }, 0.25, true },  // outer pair at f / d^2
        { Kind::saw,   { { 0, 127 }, { 1, 127 }, { 2, 0 } },   0.25, false },
        { Kind::saw,   { { 0, 0 }, { 1, 127 }, { 2, 127 } },   0.5, false },  // no UNIL, no unison
        { Kind::saw,   { { 0, 0 }, { 1, 127 }, { 2, 127 } },   0.25, false },
        { Kind::saw,   { { 4, 127 } },                         0.5, true },   // square sub ...
        { Kind::saw,   { { 4, 127 } },                         1.5, true },   // ... with its third harmonic
        { Kind::saw,   { { 5, 127 } },                         0.5, true },   // sine sub ...
        { Kind::saw,   { { 5, 127 } },                         1.5, false },  // ... without
        { Kind::saw,   { { 6, 127 } },                         0.25, true },
        { Kind::pulse, { { 0, 127 }, { 1, 64 } },             1.0 / d64, true },
        { Kind::pulse, { { 0, 0 }, { 1, 64 } },               1.0 / d64, false },
        { Kind::pulse, { { 2, 127 } },                         0.5, true },
        { Kind::pulse, { { 3, 127 } },                         0.25, true },
        { Kind::pulse, { { 3, 127 } },                         0.5, false },
    };
    const float hz = 440.0f;

    for (const auto& c : cases)
    {
        auto knobs = plainKnobs (c.kind);
        for (const auto& [knob, value] : c.knobs)
            knobs[(size_t) knob] = value;

        const auto audio = renderKind (c.kind, hz, knobs, kSettledSamples);
        const double relative = levelAt (audio.left, c.ratio * hz) / levelAt (audio.left, hz);

        if (c.present)
            EXPECT_GT (relative, 0.3) << kindName (c.kind) << " ratio " << c.ratio;
        else
            EXPECT_LT (relative, 0.01) << kindName (c.kind) << " ratio " << c.ratio;
    }
}

TEST (SwMachines, ChoirIsMonoWithoutChorusWidthAndWideWithIt)
{
    auto knobs = busyKnobs (Kind::ens);

    knobs[6] = 0.0f; // CHRW
    const auto narrow = renderKind (Kind::ens, 220.0f, knobs, 16 * kBlock);
    ASSERT_GT (test::peak (narrow.left), 0.1f);
    EXPECT_EQ (narrow.left, narrow.right);

    knobs[6] = 127.0f;
    const auto wide = renderKind (Kind::ens, 220.0f, knobs, 16 * kBlock);
    EXPECT_NE (wide.left, wide.right);

    std::vector<float> difference (wide.left.size());
    for (size_t i = 0; i < difference.size(); ++i)
        difference[i] = wide.left[i] - wide.right[i];
    EXPECT_GT (test::rms (difference), 0.05f);

    // With both chorus knobs full, the upward-detuned slots sound on the left
    // and the downward ones on the right, 25 cents each way.
    auto fullChorus = plainKnobs (Kind::ens);
    fullChorus[5] = fullChorus[6] = 127.0f;
    const auto split = renderKind (Kind::ens, 440.0f, fullChorus, kSettledSamples);
    const double c = std::pow (2.0, 25.0 / 1200.0);
    EXPECT_NEAR (test::estimateFundamental (split.left, kRate, 400.0, 480.0) / (440.0 * c), 1.0, 0.001);
    EXPECT_NEAR (test::estimateFundamental (split.right, kRate, 400.0, 480.0) / (440.0 / c), 1.0, 0.001);

    // The mono render is the mid signal of the stereo one.
    SwEns mono;
    auto monoSpec = makeSpec (Kind::ens, 220.0f, knobs, 16 * kBlock);
    monoSpec.stereo = false;
    const auto mid = test::renderMachine (mono, monoSpec);
    for (size_t i = 0; i < mid.left.size(); ++i)
        ASSERT_NEAR (mid.left[i], 0.5f * (wide.left[i] + wide.right[i]), 1.0e-5f) << "sample " << i;
}

TEST (SwMachines, ChoirIntervalKnobsPickTheVoicePitch)
{
    struct Case { float knob; double ratio; };
    const Case cases[] = {
        { 53.0f, 1.5 }, { 90.0f, 1.5 }, { 127.0f, 1.5 },    // every value from 53 is a fifth
        { 50.0f, 1.2 }, { 51.0f, 1.25 }, { 52.0f, 4.0 / 3.0 },
        { 32.0f, std::pow (2.0, 7.0 / 12.0) },                 // +7 semitones
        { 13.0f, 0.5 }, { 1.0f, 0.25 }, { 49.4f, 4.0 },        // -12, -24, +24 (rounded)
    };
    const float hz = 200.0f;

    auto knobs = plainKnobs (Kind::ens); // saw wave, no chorus detune
    const auto root = renderKind (Kind::ens, hz, knobs, kSettledSamples);
    const double rootLevel = levelAt (root.left, hz);

    for (const auto& c : cases)
    {
        knobs[0] = c.knob;
        const auto audio = renderKind (Kind::ens, hz, knobs, kSettledSamples);
        const double target = c.ratio * hz;

        // The second voice adds a saw at r * f as loud as the root's fundamental.
        EXPECT_GT (levelAt (audio.left, target) - levelAt (root.left, target), 0.8 * rootLevel)
            << "PCH2 " << c.knob;
    }

    // A fifth is there only when a voice plays it.
    EXPECT_LT (levelAt (root.left, 1.5 * hz), 0.01 * rootLevel);
}

TEST (SwMachines, ChoirRootPairDoublesAndZeroSilencesAVoice)
{
    const float hz = 200.0f;
    auto knobs = plainKnobs (Kind::ens);
    const auto root = renderKind (Kind::ens, hz, knobs, 16 * kBlock);

    knobs[1] = 25.0f; // PCH3 at the root
    const auto doubled = renderKind (Kind::ens, hz, knobs, 16 * kBlock);
    EXPECT_NEAR (test::rms (doubled.left) / test::rms (root.left), 2.0, 1.0e-3);

    for (float silent : { 0.0f, 0.3f })
    {
        knobs[1] = silent;
        knobs[2] = silent;
        EXPECT_EQ (renderKind (Kind::ens, hz, knobs, 16 * kBlock).left, root.left) << "PCH " << silent;
    }
}

//==============================================================================
TEST (SwMachines, PulseDutyFollowsPw)
{
    // The mean of a pulse of duty D and level 0.5 is 0.5 (2D - 1), with D = 0.5 + 0.47 b.
    const float pws[] = { 0.0f, 16.0f, 32.0f, 64.0f, 96.0f, 127.0f };

    for (float pw : pws)
    {
        auto knobs = plainKnobs (Kind::pulse);
        knobs[4] = pw;
        const auto audio = renderKind (Kind::pulse, 240.0f, knobs, 48000); // 200 samples a cycle

        const int end = kBlock + 200 * 238;
        double sum = 0.0;
        for (int i = kBlock; i < end; ++i)
            sum += audio.left[(size_t) i];
        const double mean = sum / (end - kBlock);

        const double duty = 0.5 + 0.47 * std::min (1.0, (pw - 64.0) / 64.0);
        EXPECT_NEAR (mean, 0.5 * (2.0 * duty - 1.0), 0.005) << "PW " << pw;
    }
}

TEST (SwMachines, PulseWidthLfoReplacesPwUntilItStops)
{
    auto knobs = plainKnobs (Kind::pulse);
    knobs[5] = 40.0f; // PWAD
    knobs[4] = 0.0f;
    const auto narrowPw = renderKind (Kind::pulse, 240.0f, knobs, 32 * kBlock);
    knobs[4] = 127.0f;
    const auto widePw = renderKind (Kind::pulse, 240.0f, knobs, 32 * kBlock);
    EXPECT_EQ (narrowPw.left, widePw.left);

    // With PWAD back at 0 the very next block follows PW again.
    SwPulse machine;
    auto spec = makeSpec (Kind::pulse, 240.0f, knobs, 32 * kBlock);
    test::renderMachine (machine, spec);
    spec.knobs[5] = 0.0f;
    spec.knobs[4] = 0.0f; // duty 0.03
    const auto after = test::continueMachine (machine, spec, 48000); // 240 whole cycles
    double sum = 0.0;
    for (float s : after.left)
        sum += s;
    EXPECT_NEAR (sum / after.size(), 0.5 * (2.0 * 0.03 - 1.0), 0.005);
}

TEST (SwMachines, PwrsRestartsTheLfoAtEachNote)
{
    // PWAD at 127: the LFO phase (and w) rises by 2 * 256 / 48000 a block and
    // sets the duty 0.5 + 0.47 w. At 187.5 Hz a block is one cycle, whose mean
    // is then 0.5 (2D - 1) = 0.47 w. A second note comes after 56 blocks.
    const double perBlock = 2.0 * kBlock / kRate;
    struct Case { float pwrs; double meanLfoPhase; };
    const Case cases[] = { { 127.0f, perBlock * 4.5 }, { 0.0f, perBlock * (56 + 4.5) } };

    for (const auto& c : cases)
    {
        auto knobs = plainKnobs (Kind::pulse);
        knobs[5] = 127.0f;
        knobs[6] = c.pwrs;

        SwPulse machine;
        const auto spec = makeSpec (Kind::pulse, 187.5f, knobs, 56 * kBlock);
        test::renderMachine (machine, spec);
        machine.noteOn (187.5f, 1.0f);
        const auto after = test::continueMachine (machine, spec, 8 * kBlock);

        double sum = 0.0;
        for (float s : after.left)
            sum += s;
        EXPECT_NEAR (sum / after.size(), 0.47 * c.meanLfoPhase, 0.005) << "PWRS " << c.pwrs;
    }
}

//==============================================================================
TEST (SwMachines, EmptyRenderChangesNothing)
{
    for (auto kind : kAllKinds)
    {
        auto touched = makeMachine (kind);
        auto untouched = makeMachine (kind);
        const auto spec = makeSpec (kind, 330.0f, busyKnobs (kind), 4 * kBlock + 17);
        test::renderMachine (*touched, spec);
        test::renderMachine (*untouched, spec);

        std::vector<float> guard (8, 3.0f);
        for (int n : { 0, -1, -256 })
        {
            touched->render (guard.data(), n);
            touched->renderStereo (guard.data(), guard.data(), n);
        }
        EXPECT_EQ (guard, std::vector<float> (8, 3.0f)) << kindName (kind);

        const auto a = test::continueMachine (*touched, spec, 4 * kBlock);
        const auto b = test::continueMachine (*untouched, spec, 4 * kBlock);
        EXPECT_EQ (a.left, b.left) << kindName (kind);
        EXPECT_EQ (a.right, b.right) << kindName (kind);
    }
}

TEST (SwMachines, RenderAllocatesNothingAfterPrepare)
{
    for (auto kind : kAllKinds)
    {
        auto machine = makeMachine (kind);
        machine->prepare (kRate, kBlock);
        const auto knobs = busyKnobs (kind);
        std::vector<float> left (kBlock, 0.0f), right (kBlock, 0.0f);

        test::AllocationCounter counter;
        machine->noteOn (440.0f, 1.0f);
        for (int block = 0; block < 16; ++block)
        {
            for (int k = 0; k < 8; ++k)
                machine->setParam (k, knobs[(size_t) k]);
            machine->setFrequency (440.0f + 10.0f * block);
            machine->render (left.data(), kBlock);
            machine->renderStereo (left.data(), right.data(), kBlock);
        }
        machine->noteOff();
        EXPECT_EQ (counter.allocations(), 0u) << kindName (kind);
    }
}

//==============================================================================
TEST (SwMachines, FirstBlockAfterResetFadesInFromSilence)
{
    // The main oscillator (or the root pair) has level 0.5 in all; after reset
    // it starts from 0 and ramps linearly to its level across the first block.
    for (auto kind : kAllKinds)
    {
        const auto audio = renderKind (kind, 440.0f, plainKnobs (kind), 4 * kBlock);

        for (int i = 0; i < kBlock; ++i)
            ASSERT_LE (std::abs (audio.left[(size_t) i]), 0.5f * (float) (i + 1) / kBlock + 1.0e-6f)
                << kindName (kind) << " sample " << i;

        EXPECT_GT (test::peak (audio.left, kBlock), 0.4f) << kindName (kind);
    }
}

//==============================================================================
TEST (SwMachines, KnobJumpsGlideWithoutClicks)
{
    // A sine sub switched fully on between blocks. Against the same render
    // without the jump, what is left is the sub alone: with the level ramp its
    // steepest slope stays that of the steady sine, where a step would be 0.5.
    struct Case { Kind kind; int knob; };
    const Case cases[] = { { Kind::saw, 5 }, { Kind::saw, 6 }, { Kind::pulse, 2 }, { Kind::pulse, 3 } };

    for (const auto& c : cases)
    {
        auto spec = makeSpec (c.kind, 880.0f, plainKnobs (c.kind), 8 * kBlock);
        auto steady = makeMachine (c.kind);
        auto jumping = makeMachine (c.kind);
        test::renderMachine (*steady, spec);
        test::renderMachine (*jumping, spec);

        const auto without = test::continueMachine (*steady, spec, 8 * kBlock);
        spec.knobs[(size_t) c.knob] = 127.0f;
        const auto with = test::continueMachine (*jumping, spec, 8 * kBlock);

        // Up to the jump both renders are the same, so the difference starts at 0.
        float steepest = 0.0f, steadySteepest = 0.0f, before = 0.0f;
        for (int i = 0; i < with.size(); ++i)
        {
            const float now = with.left[(size_t) i] - without.left[(size_t) i];
            auto& slot = i < kBlock ? steepest : steadySteepest;
            slot = std::max (slot, std::abs (now - before));
            before = now;
        }

        EXPECT_GT (steadySteepest, 0.01f);
        EXPECT_LE (steepest, 1.05f * steadySteepest) << kindName (c.kind) << " knob " << c.knob;
    }
}
