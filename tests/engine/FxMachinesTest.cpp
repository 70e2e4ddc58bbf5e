#include "engine/machines/FxComp.h"
#include "engine/machines/FxDouble.h"
#include "engine/machines/FxFlange.h"
#include "engine/machines/FxPass.h"
#include "engine/machines/FxPhase.h"
#include "engine/machines/FxRing.h"
#include "engine/machines/FxVerb.h"
#include "engine/machines/MachineRegistry.h"
#include "support/Analysis.h"
#include "support/CountingAllocator.h"
#include "support/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

using namespace zanto;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kMix = 3;
constexpr int kInp = 7;

// Registry indices of the seven effects, FX-PASS first.
constexpr int kFirstFx = 10;
constexpr int kNumFx = 7;

std::unique_ptr<Machine> makeFx (int registryIndex)
{
    return machineInfo (registryIndex).create();
}

std::string fxName (int registryIndex)
{
    return machineInfo (registryIndex).displayName.toStdString();
}

std::array<float, 8> defaultKnobs (int registryIndex)
{
    std::array<float, 8> knobs {};
    for (int k = 0; k < 8; ++k)
        knobs[(size_t) k] = machineParamDefault (registryIndex, k);
    return knobs;
}

struct Stereo
{
    std::vector<float> left, right;
};

/** Runs an effect over its input the way the track chain does: all eight
    knobs before every block, then processEffect. A null input stands for a
    track without an FX source. Outputs are pre-filled with garbage so that
    a sample the effect fails to write shows. */
Stereo processBlocks (Machine& fx, const std::vector<float>* inLeft, const std::vector<float>* inRight,
                      int numSamples, const std::array<float, 8>& knobs, int blockSize = kBlock)
{
    Stereo out;
    out.left.assign ((size_t) numSamples, 7.0f);
    out.right.assign ((size_t) numSamples, 7.0f);

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int n = std::min (blockSize, numSamples - start);

        for (int k = 0; k < 8; ++k)
            fx.setParam (k, knobs[(size_t) k]);

        fx.processEffect (inLeft != nullptr ? inLeft->data() + start : nullptr,
                          inRight != nullptr ? inRight->data() + start : nullptr,
                          out.left.data() + start, out.right.data() + start, n);
    }

    return out;
}

Stereo prepareAndProcess (Machine& fx, const std::vector<float>* inLeft, const std::vector<float>* inRight,
                          int numSamples, const std::array<float, 8>& knobs, double sampleRate = kRate,
                          int blockSize = kBlock)
{
    fx.prepare (sampleRate, blockSize);
    return processBlocks (fx, inLeft, inRight, numSamples, knobs, blockSize);
}

float maxStep (const std::vector<float>& x, int start = 1)
{
    float worst = 0.0f;
    for (size_t i = (size_t) std::max (start, 1); i < x.size(); ++i)
        worst = std::max (worst, std::abs (x[i] - x[i - 1]));
    return worst;
}

/** Centre of mass of an impulse response's magnitude, in samples. */
double centroid (const std::vector<float>& x)
{
    double sum = 0.0, weighted = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        sum += std::abs (x[i]);
        weighted += (double) i * std::abs (x[i]);
    }
    return sum > 0.0 ? weighted / sum : -1.0;
}
} // namespace

TEST (FxMachines, RegistryBuildsTheEffects)
{
    EXPECT_NE (dynamic_cast<FxPass*> (makeFx (10).get()), nullptr);
    EXPECT_NE (dynamic_cast<FxVerb*> (makeFx (11).get()), nullptr);
    EXPECT_NE (dynamic_cast<FxDouble*> (makeFx (12).get()), nullptr);
    EXPECT_NE (dynamic_cast<FxComp*> (makeFx (13).get()), nullptr);
    EXPECT_NE (dynamic_cast<FxRing*> (makeFx (14).get()), nullptr);
    EXPECT_NE (dynamic_cast<FxPhase*> (makeFx (15).get()), nullptr);
    EXPECT_NE (dynamic_cast<FxFlange*> (makeFx (16).get()), nullptr);

    for (int i = kFirstFx; i < kFirstFx + kNumFx; ++i)
    {
        SCOPED_TRACE (fxName (i));
        auto fx = makeFx (i);
        fx->prepare (kRate, kBlock);
        EXPECT_TRUE (fx->isEffect());

        // An effect sounds only through processEffect; its note only opens its gate.
        std::vector<float> out (kBlock, 0.25f);
        fx->noteOn (220.0f, 1.0f);
        fx->render (out.data(), kBlock);
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return v == 0.25f; }));
        EXPECT_TRUE (fx->isActive());
        fx->noteOff();
        EXPECT_FALSE (fx->isActive());
    }
}

// The shared input gain, seen through the dry path: with MIX at 0 every
// effect outputs its input times the INP gain, whatever its other knobs.
TEST (FxMachines, InputGainScalesTheInput)
{
    struct Case { float inp; double gainDb; };
    const Case cases[] = {
        { 0.0f, -1000.0 },      // silence
        { 1.0f, -11.8125 },     // (1 - 64) / 64 * 12 dB
        { 64.0f, 0.0 },
        { 127.0f, 11.8125 },
    };

    const auto input = test::whiteNoise (4800, 0.5f);
    const auto inputRight = test::whiteNoise (4800, 0.5f, 12345u);

    for (int i = kFirstFx; i < kFirstFx + kNumFx; ++i)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (fxName (i) + " INP " + std::to_string ((int) c.inp));
            auto fx = makeFx (i);
            auto knobs = defaultKnobs (i);
            knobs[kMix] = 0.0f;
            knobs[kInp] = c.inp;

            const auto out = prepareAndProcess (*fx, &input, &inputRight, 4800, knobs);
            const double gain = c.gainDb < -999.0 ? 0.0 : std::pow (10.0, c.gainDb / 20.0);

            float worst = 0.0f;
            for (size_t s = 0; s < input.size(); ++s)
            {
                worst = std::max (worst, std::abs (out.left[s] - (float) (gain * input[s])));
                worst = std::max (worst, std::abs (out.right[s] - (float) (gain * inputRight[s])));
            }
            EXPECT_LT (worst, 2.0e-6f);

            if (c.inp == 0.0f)
            {
                EXPECT_EQ (test::peak (out.left), 0.0f);
                EXPECT_EQ (test::peak (out.right), 0.0f);
            }
        }
    }
}

// At INP 0 nothing new enters: what the lines already hold still plays out.
TEST (FxMachines, InputGainZeroLeavesOnlyTheTail)
{
    const auto input = test::whiteNoise (96000, 0.5f);

    for (int i : { 11, 12, 16 }) // the effects that hold audio in lines or a tank
    {
        SCOPED_TRACE (fxName (i));
        auto fx = makeFx (i);
        auto knobs = defaultKnobs (i);
        prepareAndProcess (*fx, &input, &input, 24000, knobs);

        knobs[kInp] = 0.0f;
        const auto tail = processBlocks (*fx, &input, &input, 96000, knobs);
        EXPECT_GT (test::rms (tail.left, 0, 256), 1.0e-3f);
        EXPECT_LT (test::rms (tail.left, 90000), test::rms (tail.left, 0, 256) * 0.01f);
    }
}

TEST (FxMachines, NullInputsReadAsSilence)
{
    const auto input = test::whiteNoise (9600, 0.5f);

    for (int i = kFirstFx; i < kFirstFx + kNumFx; ++i)
    {
        SCOPED_TRACE (fxName (i));

        // No FX source at all: every output sample is written, and is 0.
        {
            auto fx = makeFx (i);
            auto knobs = defaultKnobs (i);
            knobs[kInp] = 127.0f;
            fx->prepare (kRate, kBlock);
            fx->noteOn (220.0f, 1.0f);
            const auto out = processBlocks (*fx, nullptr, nullptr, 9600, knobs);
            EXPECT_EQ (test::peak (out.left), 0.0f);
            EXPECT_EQ (test::peak (out.right), 0.0f);
        }

        // One side missing: its dry signal is silence.
        {
            auto fx = makeFx (i);
            auto knobs = defaultKnobs (i);
            knobs[kMix] = 0.0f;
            const auto out = prepareAndProcess (*fx, &input, nullptr, 9600, knobs);
            EXPECT_GT (test::rms (out.left), 0.1f);
            EXPECT_EQ (test::peak (out.right), 0.0f);
        }
    }

    // FX-PASS has no MIX: its missing side is 0 whatever the knobs.
    FxPass pass;
    const auto out = prepareAndProcess (pass, nullptr, &input, 9600, defaultKnobs (10));
    EXPECT_EQ (test::peak (out.left), 0.0f);
    EXPECT_EQ (out.right, input);
}

// Every knob at its floor, at its ceiling and at the defaults: the effects
// stay finite and bounded, even with all feedback up.
TEST (FxMachines, EveryKnobExtremeStaysBounded)
{
    const auto input = test::whiteNoise (48000, 0.5f);

    for (int i = kFirstFx; i < kFirstFx + kNumFx; ++i)
    {
        for (int setting = 0; setting < 3; ++setting)
        {
            SCOPED_TRACE (fxName (i) + " setting " + std::to_string (setting));
            std::array<float, 8> knobs {};
            if (setting == 1)
                knobs.fill (127.0f);
            if (setting == 2)
                knobs = defaultKnobs (i);

            for (double rate : { 44100.0, 96000.0 })
            {
                auto fx = makeFx (i);
                fx->noteOn (330.0f, 1.0f);
                const auto out = prepareAndProcess (*fx, &input, &input, 48000, knobs, rate);

                for (const auto* channel : { &out.left, &out.right })
                    for (float v : *channel)
                        ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 100.0f) << v;
            }
        }
    }
}

TEST (FxMachines, NothingAllocatesAfterPrepare)
{
    const auto input = test::whiteNoise (kBlock, 0.5f);

    for (int i = kFirstFx; i < kFirstFx + kNumFx; ++i)
    {
        SCOPED_TRACE (fxName (i));
        auto fx = makeFx (i);
        fx->prepare (kRate, kBlock);
        std::vector<float> left (kBlock), right (kBlock);
        const auto knobs = defaultKnobs (i);

        test::AllocationCounter counter;
        fx->noteOn (220.0f, 1.0f);

        for (int b = 0; b < 40; ++b)
        {
            for (int k = 0; k < 8; ++k)
                fx->setParam (k, knobs[(size_t) k]);
            fx->processEffect (input.data(), input.data(), left.data(), right.data(), kBlock);
            fx->processEffect (nullptr, nullptr, left.data(), right.data(), kBlock);
        }

        fx->noteOff();
        fx->reset();
        EXPECT_EQ (counter.allocations(), 0u);
    }
}

// The reverb gate: GATE 0 closes 20 ms after each note, 1..126 later, 127
// never. The tank runs on underneath, so a note re-opens onto a full tail.
TEST (FxMachines, FeedbackTailsFallToExactSilenceWithoutDenormals)
{
    // Long tails: the largest room, the deepest feedback. The test process
    // does not flush denormals, as a host of the engine alone may not.
    struct Case { int fx; std::array<float, 8> knobs; double seconds; };
    const Case cases[] = {
        { 11, { 90, 20, 127, 100, 0, 127, 0, 64 }, 12.0 },  // FX-VERB
        { 15, { 64, 90, 30, 100, 127, 64, 0, 64 }, 4.0 },   // FX-PHASE
        { 16, { 40, 90, 30, 100, 127, 64, 0, 64 }, 4.0 },   // FX-FLANGE
    };

    for (const auto& c : cases)
    {
        const int numSamples = (int) (c.seconds * kRate);
        std::vector<float> input ((size_t) numSamples, 0.0f);
        std::uint32_t seed = 0x2545F491u;
        for (int i = 0; i < (int) (0.5 * kRate); ++i)
        {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            input[(size_t) i] = (float) (seed >> 8) * (1.0f / 8388608.0f) - 1.0f;
        }

        auto fx = makeFx (c.fx);
        const auto out = prepareAndProcess (*fx, &input, &input, numSamples, c.knobs);

        int subnormals = 0;
        for (const auto* channel : { &out.left, &out.right })
            for (const float y : *channel)
                subnormals += std::fpclassify (y) == FP_SUBNORMAL ? 1 : 0;

        EXPECT_EQ (subnormals, 0) << fxName (c.fx);
        EXPECT_EQ (test::peak (out.left, numSamples - (int) kRate), 0.0f) << fxName (c.fx);
        EXPECT_EQ (test::peak (out.right, numSamples - (int) kRate), 0.0f) << fxName (c.fx);
    }
}

TEST (FxVerb, GateClosesTheSetTimeAfterEachNote)
{
    struct Case { float gate; double fromMs, toMs; bool open; };
    const Case cases[] = {
        { 0.0f, 2.0, 18.0, true },        // still open just after the note
        { 0.0f, 150.0, 250.0, false },    // closed: 20 ms + about five 26 ms smoothing constants
        { 64.0f, 400.0, 550.0, true },    // 64 / 127 x 1.2 + 0.02 = 0.625 s
        { 64.0f, 850.0, 1000.0, false },
        { 127.0f, 1200.0, 1400.0, true }, // never closes
    };

    const int lead = 24000; // the tank fills (and a short gate shuts) before the note
    const int length = lead + 72000;
    const auto input = test::whiteNoise (length, 0.5f);
    const auto inputRight = test::whiteNoise (length, 0.5f, 777u);

    auto wetWith = [&] (float gate)
    {
        FxVerb verb;
        auto knobs = defaultKnobs (11);
        knobs[2] = gate;
        knobs[kMix] = 127.0f; // wet only
        verb.prepare (kRate, kBlock);
        const std::vector<float> leadL (input.begin(), input.begin() + lead);
        const std::vector<float> leadR (inputRight.begin(), inputRight.begin() + lead);
        auto first = processBlocks (verb, &leadL, &leadR, lead, knobs);

        verb.noteOn (220.0f, 1.0f);
        const std::vector<float> restL (input.begin() + lead, input.end());
        const std::vector<float> restR (inputRight.begin() + lead, inputRight.end());
        auto after = processBlocks (verb, &restL, &restR, length - lead, knobs);
        first.left.insert (first.left.end(), after.left.begin(), after.left.end());
        first.right.insert (first.right.end(), after.right.begin(), after.right.end());
        return first;
    };

    const auto neverGated = wetWith (127.0f);
    auto window = [&] (const Stereo& s, double fromMs, double toMs)
    {
        const int a = lead + (int) (fromMs * 0.001 * kRate);
        const int b = lead + (int) (toMs * 0.001 * kRate);
        return std::sqrt (0.5 * (std::pow (test::rms (s.left, a, b), 2.0) + std::pow (test::rms (s.right, a, b), 2.0)));
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("GATE " + std::to_string ((int) c.gate) + " at " + std::to_string (c.fromMs) + " ms");
        const auto wet = wetWith (c.gate);
        const double reference = window (neverGated, c.fromMs, c.toMs);
        ASSERT_GT (reference, 0.01);
        const double levelDb = test::toDb (window (wet, c.fromMs, c.toMs) / reference);

        if (c.open)
            EXPECT_NEAR (levelDb, 0.0, 1.0);
        else
            EXPECT_LT (levelDb, -40.0);
    }

    // Before the note a GATE 0 reverb has long been shut; the note brings the
    // running tail straight back instead of a tank that starts from silence.
    const auto shortGate = wetWith (0.0f);
    const double before = test::rms (shortGate.left, lead - 4800, lead);
    const double justAfter = test::rms (shortGate.left, lead + 96, lead + 960);
    EXPECT_LT (test::toDb (before / test::rms (neverGated.left, lead - 4800, lead)), -40.0);
    EXPECT_NEAR (test::toDb (justAfter / test::rms (neverGated.left, lead + 96, lead + 960)), 0.0, 1.5);
}

// A constant input above the threshold settles at threshold + excess / ratio,
// times the make-up gain; one gain serves both channels.
TEST (FxComp, SteadyLevelForAConstantInput)
{
    struct Case { float thrs, rat, gain, rms, input; double expected; };
    const Case cases[] = {
        { 14, 127, 0, 0, 0.5f, 0.111765 },   // 0.110 + 0.390 / 255
        { 64, 127, 0, 0, 0.8f, 0.505098 },
        { 14, 64, 0, 0, 0.5f, 0.134117 },    // ratio 255^(64/127) = 16.3
        { 32, 96, 0, 0, 0.6f, 0.257247 },
        { 14, 127, 64, 0, 0.5f, 0.449810 },  // make-up +12.1 dB
        { 14, 127, 0, 64, 0.5f, 0.111765 },  // a smoothed detector settles alike
        { 14, 0, 0, 0, 0.5f, 0.5 },          // ratio 1
        { 64, 127, 0, 0, 0.3f, 0.3 },        // below the threshold
        { 0, 127, 127, 0, 0.1f, 1.584893 },  // THRS 0: make-up (+24 dB) only
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("THRS " + std::to_string ((int) c.thrs) + " RAT " + std::to_string ((int) c.rat)
                      + " GAIN " + std::to_string ((int) c.gain) + " RMS " + std::to_string ((int) c.rms));
        FxComp comp;
        const std::array<float, 8> knobs { 6, 30, c.thrs, 127, c.rat, c.gain, c.rms, 64 };
        const std::vector<float> left (96000, c.input), right (96000, -c.input);
        const auto out = prepareAndProcess (comp, &left, &right, 96000, knobs);

        // A smoothed detector stalls a hair short of a constant level (float
        // steps below half an ulp), hence the 0.05 % allowance.
        EXPECT_NEAR (out.left.back(), c.expected, 5.0e-4 * c.expected);
        EXPECT_NEAR (out.right.back(), -c.expected, 5.0e-4 * c.expected);
    }
}

TEST (FxComp, AttackIsFastAndReleaseSlow)
{
    // A step from quiet to loud: the gain falls with the attack time
    // constant; back to quiet it recovers with the release one.
    FxComp comp;
    const std::array<float, 8> knobs { 64, 64, 14, 127, 127, 0, 0, 64 };
    std::vector<float> input (144000, 0.05f);
    std::fill (input.begin() + 48000, input.begin() + 96000, 0.5f);
    const auto out = prepareAndProcess (comp, &input, &input, 144000, knobs);

    // ATK 64: 200^(64/127) x 0.5 ms = 7.2 ms; REL 64: 100^(64/127) x 50 ms = 508 ms.
    const double attackSeconds = std::pow (200.0, 64.0 / 127.0) * 0.0005;
    const double releaseSeconds = std::pow (100.0, 64.0 / 127.0) * 0.05;
    const double settledLoud = out.left[95999] / 0.5;  // gain when loud
    const double gainAfterAttack = out.left[48000 + (int) (attackSeconds * kRate)] / 0.5;
    EXPECT_NEAR ((1.0 - gainAfterAttack) / (1.0 - settledLoud), 1.0 - std::exp (-1.0), 0.03);

    const double gainAfterRelease = out.left[96000 + (int) (releaseSeconds * kRate)] / 0.05;
    EXPECT_NEAR ((gainAfterRelease - settledLoud) / (1.0 - settledLoud), 1.0 - std::exp (-1.0), 0.03);
}

// The carrier plays the effect track's note (440 Hz before any): a sine
// input comes out as the sum and difference lines.
TEST (FxRing, SumAndDifferenceLines)
{
    struct Case { float wave, ext; float noteHz; double carrierHz, sidebandLevel, inputLevel; };
    const Case cases[] = {
        { 0, 127, 300.0f, 300.0, 0.25, 0.0 },  // full ring modulation: input line gone
        { 0, 64, 300.0f, 300.0, 0.25 * 64.0 / 127.0, 0.5 * 63.0 / 127.0 },
        { 0, 0, 300.0f, 300.0, 0.0, 0.5 },     // EXT 0: the input untouched
        { 0, 127, 0.0f, 440.0, 0.25, 0.0 },    // no note yet
        { 127, 127, 300.0f, 300.0, 0.25 * 8.0 / (M_PI * M_PI), 0.0 }, // triangle fundamental 8 / pi^2
    };

    const auto input = test::sineWave (96000, 1000.0, 0.5f, kRate);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("WAVE " + std::to_string ((int) c.wave) + " EXT " + std::to_string ((int) c.ext)
                      + " note " + std::to_string (c.noteHz));
        FxRing ring;
        ring.prepare (kRate, kBlock);
        if (c.noteHz > 0.0f)
            ring.noteOn (c.noteHz, 1.0f);

        const std::array<float, 8> knobs { c.wave, c.ext, 0, 127, 0, 0, 0, 64 };
        const auto out = processBlocks (ring, &input, &input, 96000, knobs);

        for (const auto* channel : { &out.left, &out.right })
        {
            EXPECT_NEAR (test::toneAmplitude (*channel, 48000, 48000, 1000.0 - c.carrierHz, kRate), c.sidebandLevel, 2.0e-3);
            EXPECT_NEAR (test::toneAmplitude (*channel, 48000, 48000, 1000.0 + c.carrierHz, kRate), c.sidebandLevel, 2.0e-3);
            EXPECT_NEAR (test::toneAmplitude (*channel, 48000, 48000, 1000.0, kRate), c.inputLevel, 2.0e-3);
        }
    }
}

// With no depth, the chorus and the flanger are plain delays: an impulse
// comes out one sample short of the base delay (a delay of 1 reads the
// sample just written).
TEST (FxDelays, BaseDelayFollowsDel)
{
    struct Case { int machine; float del; double delaySamples; };
    const Case cases[] = {
        { 12, 0, 96.0 },                                       // FX-DOUBLE: 2 ms
        { 12, 64, (64.0 / 127.0 * 0.03 + 0.002) * kRate },
        { 12, 127, 1536.0 },                                   // 32 ms
        { 16, 0, 9.6 },                                        // FX-FLANGE: 0.2 ms
        { 16, 64, (64.0 / 127.0 * 0.008 + 0.0002) * kRate },
        { 16, 127, 393.6 },                                    // 8.2 ms
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (fxName (c.machine) + " DEL " + std::to_string ((int) c.del));
        auto fx = makeFx (c.machine);
        std::array<float, 8> knobs { c.del, 0, 64, 127, 0, 127, 127, 64 };
        std::vector<float> impulse (4096, 0.0f);
        impulse[0] = 1.0f;
        const auto out = prepareAndProcess (*fx, &impulse, &impulse, 4096, knobs);

        // Linear interpolation splits the impulse over two samples, summing to
        // 1 (up to the float resolution of a read position thousands of
        // samples into the line).
        EXPECT_NEAR (centroid (out.left), c.delaySamples - 1.0, 1.0e-3);
        EXPECT_NEAR (centroid (out.right), c.delaySamples - 1.0, 1.0e-3);
        EXPECT_NEAR (std::accumulate (out.left.begin(), out.left.end(), 0.0), 1.0, 5.0e-4);
    }
}

// The flanger's line holds the longest delay its knobs can ask (DEL and DEP
// at 127, at the crest of the LFO), at every rate. On a slow ramp a correct
// read is the ramp a little while ago, rising by at most 1.24 steps a sample
// (the delay moves by up to 0.24 samples a sample); a read that wrapped onto
// the newest samples would jump by the whole line's worth of ramp.
TEST (FxFlange, FullKnobRangeRendersWithoutWrapAround)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const int length = (int) rate;
        std::vector<float> ramp ((size_t) length);
        for (int i = 0; i < length; ++i)
            ramp[(size_t) i] = (float) i / (float) length - 0.5f;
        const float bound = 1.5f / (float) length;

        for (float del : { 0.0f, 64.0f, 127.0f })
            for (float dep : { 0.0f, 64.0f, 127.0f })
                for (float wid : { 0.0f, 64.0f, 127.0f })
                    for (float spd : { 40.0f, 127.0f })
                    {
                        SCOPED_TRACE ("rate " + std::to_string ((int) rate) + " DEL " + std::to_string ((int) del)
                                      + " DEP " + std::to_string ((int) dep) + " WID " + std::to_string ((int) wid)
                                      + " SPD " + std::to_string ((int) spd));
                        FxFlange flange;
                        const std::array<float, 8> knobs { del, dep, spd, 127, 0, wid, 0, 64 };
                        const auto out = prepareAndProcess (flange, &ramp, &ramp, length, knobs, rate);

                        // Past the first pass through the line, which starts from silence.
                        const int settled = FxFlange::lineLength (rate);
                        ASSERT_LT (maxStep (out.left, settled), bound);
                        ASSERT_LT (maxStep (out.right, settled), bound);
                    }
    }
}

TEST (FxFlange, LineHoldsTheDeepestSweep)
{
    // 8.2 ms x 1.9 at each rate, plus the interpolation's next sample.
    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        EXPECT_GE ((double) FxFlange::lineLength (rate), 0.0082 * 1.9 * rate + 2.0);
        EXPECT_LE ((double) FxFlange::lineLength (rate), 0.0082 * 1.9 * rate + 6.0);
    }
}

// Eight all-pass stages mixed half and half with the dry signal cut deep
// notches; the all-pass path alone keeps the spectrum flat.
TEST (FxPhase, MixCutsNotches)
{
    const int size = 4096;
    const int segments = 24;
    const auto input = test::whiteNoise (size * (segments + 1), 0.5f);

    auto spectrumWith = [&] (float mix)
    {
        FxPhase phaser;
        const std::array<float, 8> knobs { 40, 0, 0, mix, 0, 64, 0, 64 };
        const auto out = prepareAndProcess (phaser, &input, &input, (int) input.size(), knobs);
        std::vector<double> power ((size_t) size / 2, 0.0);
        for (int s = 1; s <= segments; ++s)
        {
            const auto mag = test::magnitudeSpectrum (out.left, s * size, size);
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += mag[k] * mag[k];
        }
        return power;
    };

    auto dipDb = [&] (const std::vector<double>& power)
    {
        const size_t lo = (size_t) (100.0 / kRate * size), hi = (size_t) (20000.0 / kRate * size);
        std::vector<double> band (power.begin() + (long) lo, power.begin() + (long) hi);
        const double deepest = *std::min_element (band.begin(), band.end());
        std::nth_element (band.begin(), band.begin() + (long) band.size() / 2, band.end());
        return 10.0 * std::log10 (deepest / band[band.size() / 2]);
    };

    EXPECT_LT (dipDb (spectrumWith (64.0f)), -20.0);
    EXPECT_GT (dipDb (spectrumWith (127.0f)), -10.0);
}

// The coefficients move on samples 0, 16, 32, ... of each block, so blocks
// of any multiple of 16 give the very same sound.
TEST (FxPhase, CoefficientsMoveEverySixteenSamplesOfABlock)
{
    const auto input = test::whiteNoise (19200, 0.5f);
    const auto knobs = defaultKnobs (15);

    FxPhase a, b, c;
    const auto byBlocksOf16 = prepareAndProcess (a, &input, &input, 19200, knobs, kRate, 16);
    const auto byBlocksOf48 = prepareAndProcess (b, &input, &input, 19200, knobs, kRate, 48);
    const auto byBlocksOf256 = prepareAndProcess (c, &input, &input, 19200, knobs, kRate, 256);
    EXPECT_EQ (byBlocksOf16.left, byBlocksOf256.left);
    EXPECT_EQ (byBlocksOf16.right, byBlocksOf256.right);
    EXPECT_EQ (byBlocksOf48.left, byBlocksOf256.left);
}

// FX-DOUBLE's feedback runs through its LP filter: a dark setting lets the
// high band pass once, an open one lets it ring in the feedback as well.
TEST (FxDouble, FeedbackTone)
{
    const auto input = test::whiteNoise (96000, 0.5f);
    auto bandPower = [&] (float lp, double loHz, double hiHz)
    {
        FxDouble chorus;
        const std::array<float, 8> knobs { 20, 0, 0, 127, 127, 64, lp, 64 };
        const auto out = prepareAndProcess (chorus, &input, &input, 96000, knobs);
        const auto mag = test::magnitudeSpectrum (out.left, 48000, 32768);
        double sum = 0.0;
        for (size_t k = 1; k < mag.size(); ++k)
        {
            const double hz = k * kRate / 32768;
            if (hz >= loHz && hz < hiHz)
                sum += mag[k] * mag[k];
        }
        return sum;
    };

    const double lowRatio = bandPower (0.0f, 20.0, 150.0) / bandPower (127.0f, 20.0, 150.0);
    EXPECT_NEAR (test::toDb (std::sqrt (lowRatio)), 0.0, 1.0); // both ring below 200 Hz
    EXPECT_LT (bandPower (0.0f, 4000.0, 8000.0), 0.6 * bandPower (127.0f, 4000.0, 8000.0));
}
