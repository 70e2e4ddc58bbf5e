#include "engine/machines/GndNoise.h"
#include "engine/machines/GndNone.h"
#include "engine/machines/GndSine.h"
#include "engine/machines/MachineRegistry.h"
#include "support/Analysis.h"
#include "support/CountingAllocator.h"
#include "support/Render.h"
#include "support/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

using namespace zanto;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

test::MachineRender sineSpec (float hz, float tune = 64.0f, int numSamples = 48000)
{
    test::MachineRender spec;
    spec.sampleRate = kRate;
    spec.blockSize = kBlock;
    spec.numSamples = numSamples;
    spec.frequencyHz = hz;
    spec.knobs = { 0, 0, 0, 0, 0, 0, 0, tune };
    return spec;
}

test::MachineRender noiseSpec (float hz, float st, float red, float ston, int numSamples)
{
    test::MachineRender spec;
    spec.sampleRate = kRate;
    spec.blockSize = kBlock;
    spec.numSamples = numSamples;
    spec.frequencyHz = hz;
    spec.knobs = { st, red, ston, 0, 0, 0, 0, 64 };
    spec.stereo = ston >= 64.0f;
    return spec;
}

/** The noise generator as designed: xorshift from the fixed start state,
    24 bits scaled to -1..1. */
std::vector<float> designedNoise (int count)
{
    std::uint32_t s = 0x1D2E3F4Bu;
    std::vector<float> x ((size_t) count);
    for (auto& v : x)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        v = (float) (s >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
    return x;
}

double correlation (const std::vector<float>& a, const std::vector<float>& b)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ab += (double) a[i] * b[i];
        aa += (double) a[i] * a[i];
        bb += (double) b[i] * b[i];
    }
    return ab / std::sqrt (aa * bb);
}
} // namespace

TEST (GndMachines, RegistryBuildsThem)
{
    EXPECT_NE (dynamic_cast<GndNone*> (machineInfo (17).create().get()), nullptr);
    EXPECT_NE (dynamic_cast<GndSine*> (machineInfo (18).create().get()), nullptr);
    EXPECT_NE (dynamic_cast<GndNoise*> (machineInfo (19).create().get()), nullptr);
}

TEST (GndNone, SilentButActiveWhileHeld)
{
    GndNone none;
    const auto audio = test::renderMachine (none, sineSpec (440.0f));
    EXPECT_EQ (test::peak (audio.left), 0.0f);
    EXPECT_TRUE (none.isActive());
    none.noteOff();
    EXPECT_FALSE (none.isActive());
}

// Half amplitude, at the note's pitch detuned by TUNE (a semitone down at 0,
// 98.4 cents up at 127).
TEST (GndSine, AmplitudeAndPitch)
{
    struct Case { float hz, tune; double cents; };
    const Case cases[] = {
        { 440.0f, 64.0f, 0.0 },
        { 110.0f, 64.0f, 0.0 },
        { 3520.0f, 64.0f, 0.0 },
        { 440.0f, 0.0f, -100.0 },
        { 440.0f, 127.0f, 98.4375 },
        { 440.0f, 96.0f, 50.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.hz) + " Hz, TUNE " + std::to_string ((int) c.tune));
        GndSine sine;
        const auto audio = test::renderMachine (sine, sineSpec (c.hz, c.tune, 96000));
        const double expectedHz = c.hz * std::pow (2.0, c.cents / 1200.0);

        EXPECT_NEAR (test::estimateFundamental (audio.left, kRate) / expectedHz, 1.0, 2.0e-4);
        EXPECT_NEAR (test::peak (audio.left, 48000), 0.5f, 2.0e-3f);
        EXPECT_NEAR (test::rms (audio.left, 48000), 0.5 / std::sqrt (2.0), 1.0e-3);
        EXPECT_LT (test::inharmonicLevelDb (audio.left, kRate, expectedHz), -80.0);
    }
}

TEST (GndSine, SilentAtHalfTheRateAndAbove)
{
    for (float hz : { 24000.0f, 30000.0f, 96000.0f, 0.0f, -440.0f, std::nanf ("") })
    {
        SCOPED_TRACE (hz);
        GndSine sine;
        const auto audio = test::renderMachine (sine, sineSpec (hz, 64.0f, 4800));
        EXPECT_EQ (test::peak (audio.left), 0.0f);
    }

    // Just below, it sounds.
    GndSine sine;
    const auto audio = test::renderMachine (sine, sineSpec (20000.0f, 64.0f, 4800));
    EXPECT_GT (test::peak (audio.left, 256), 0.4f);
}

// A note restarts the phase at 0; a new frequency keeps it, and the
// increment glides linearly across the block to land on the new one.
TEST (GndSine, PhaseRules)
{
    GndSine sine;
    auto spec = sineSpec (440.0f, 64.0f, 4 * kBlock + 100); // ends mid-cycle
    const auto first = test::renderMachine (sine, spec);
    EXPECT_EQ (first.left[0], 0.0f);
    EXPECT_GT (std::abs (first.left.back()), 0.05f);

    // Retrigger: the very next sample is sin(0) again, then one increment on.
    sine.noteOn (440.0f, 1.0f);
    const auto retriggered = test::continueMachine (sine, spec, kBlock);
    EXPECT_EQ (retriggered.left[0], 0.0f);
    EXPECT_NEAR (retriggered.left[1], 0.5 * std::sin (2.0 * M_PI * 440.0 / kRate), 1.0e-6);

    // A jump to 880 Hz without a note: the phase runs on, and the block's
    // increments are old + (i + 1) (new - old) / n.
    const double oldIncrement = 440.0 / kRate, newIncrement = 880.0 / kRate;
    double phase = 0.0;
    for (int i = 0; i < kBlock; ++i)
        phase += oldIncrement;
    sine.setFrequency (880.0f);
    const auto glide = test::continueMachine (sine, spec, 2 * kBlock);

    for (int i = 0; i < 2 * kBlock; ++i)
    {
        const double expected = 0.5 * std::sin (2.0 * M_PI * phase);
        ASSERT_NEAR (glide.left[(size_t) i], expected, 2.0e-4) << "sample " << i;
        const double increment = i < kBlock ? oldIncrement + (i + 1) * (newIncrement - oldIncrement) / kBlock
                                            : newIncrement;
        phase += increment;
    }
}

// RED 0 is white: the sections pass the generator's values straight through
// at unity gain, so the output is half the designed noise sequence.
TEST (GndNoise, WhiteNoiseIsTheGeneratorItself)
{
    GndNoise noise;
    const auto audio = test::renderMachine (noise, noiseSpec (440.0f, 0, 0, 0, 4800));
    const auto expected = designedNoise (4800);

    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR (audio.left[i], 0.5f * expected[i], 2.0e-6f) << "sample " << i;

    EXPECT_FLOAT_EQ (noise.outputGain(), 1.0f);
}

TEST (GndNoise, TwoFreshMachinesRenderTheSameNoise)
{
    for (float ston : { 0.0f, 127.0f })
    {
        GndNoise a, b;
        const auto spec = noiseSpec (220.0f, 90, 70, ston, 24000);
        const auto first = test::renderMachine (a, spec);
        const auto second = test::renderMachine (b, spec);
        EXPECT_EQ (first.left, second.left);
        EXPECT_EQ (first.right, second.right);
    }
}

// The generator is set only when the object is built: prepare and reset
// clear the filters and the ring, but the sequence runs on.
TEST (GndNoise, SequenceContinuesAcrossPrepareAndReset)
{
    const auto expected = designedNoise (3 * 4800);
    GndNoise noise;
    const auto spec = noiseSpec (440.0f, 0, 0, 0, 4800);
    test::renderMachine (noise, spec);

    const auto afterPrepare = test::renderMachine (noise, spec);
    noise.reset();
    noise.noteOn (440.0f, 1.0f);
    const auto afterReset = test::continueMachine (noise, spec, 4800);

    for (int i = 0; i < 4800; ++i)
    {
        ASSERT_NEAR (afterPrepare.left[(size_t) i], 0.5f * expected[(size_t) (4800 + i)], 2.0e-6f);
        ASSERT_NEAR (afterReset.left[(size_t) i], 0.5f * expected[(size_t) (9600 + i)], 2.0e-6f);
    }
}

// A new value is drawn at 512 times the (tuned) note frequency, at most once
// a sample; a frequency of 0 draws on every sample.
TEST (GndNoise, DrawRateFollowsTheNote)
{
    struct Case { float hz; double drawsPerSample; };
    const Case cases[] = {
        { 9.375f, 0.1 },    // 512 x 9.375 / 48000
        { 46.875f, 0.5 },
        { 440.0f, 1.0 },    // above one a sample: still one
        { 0.0f, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        GndNoise noise;
        const auto audio = test::renderMachine (noise, noiseSpec (c.hz, 0, 0, 0, 48000));
        int changes = 0;
        for (size_t i = 1; i < audio.left.size(); ++i)
            if (std::abs (audio.left[i] - audio.left[i - 1]) > 1.0e-5f)
                ++changes;

        EXPECT_NEAR (changes / 47999.0, c.drawsPerSample, 0.002);
    }
}

// RED tilts the spectrum: white at 0, -3 dB per octave at 64, -6 at 127,
// measured as a line fitted through octave-band levels of an averaged
// spectrum from 80 Hz to 10 kHz.
TEST (GndNoise, ColourSlopes)
{
    struct Case { float red; double slopeDbPerOctave; };
    const Case cases[] = { { 0.0f, 0.0 }, { 64.0f, -3.0 }, { 127.0f, -6.0 } };

    const int size = 8192;
    const int segments = 48;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("RED " + std::to_string ((int) c.red));
        GndNoise noise;
        const auto audio = test::renderMachine (noise, noiseSpec (440.0f, 0, c.red, 0, size * (segments + 1)));

        std::vector<double> power ((size_t) size / 2, 0.0);
        for (int s = 1; s <= segments; ++s)
        {
            const auto mag = test::magnitudeSpectrum (audio.left, s * size, size);
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += mag[k] * mag[k];
        }

        // Mean power density per octave band, 80 Hz .. 10.24 kHz.
        std::vector<double> octaves, levels;
        for (double lo = 80.0; lo < 10000.0; lo *= 2.0)
        {
            const int a = (int) std::ceil (lo / kRate * size), b = (int) std::floor (2.0 * lo / kRate * size);
            double sum = 0.0;
            for (int k = a; k < b; ++k)
                sum += power[(size_t) k];
            octaves.push_back (std::log2 (lo));
            levels.push_back (10.0 * std::log10 (sum / (b - a)));
        }

        const double n = (double) octaves.size();
        const double mx = std::accumulate (octaves.begin(), octaves.end(), 0.0) / n;
        const double my = std::accumulate (levels.begin(), levels.end(), 0.0) / n;
        double sxy = 0.0, sxx = 0.0;
        for (size_t i = 0; i < octaves.size(); ++i)
        {
            sxy += (octaves[i] - mx) * (levels[i] - my);
            sxx += (octaves[i] - mx) * (octaves[i] - mx);
        }

        EXPECT_NEAR (sxy / sxx, c.slopeDbPerOctave, 0.5);

        // The make-up gain: base^(2.25 c), about 16.9 dB per unit of colour.
        const double colour = c.red <= 64.0f ? c.red / 64.0 : 1.0 + (c.red - 64.0) / 63.0;
        EXPECT_NEAR (noise.outputGain(), std::pow (1000.0, 0.125 * 2.25 * colour), 1.0e-3 * noise.outputGain());
    }
}

// STON below 64 is mono (renderStereo copies it to the right); from 64 the
// delayed copy goes in with opposite signs, so full ST leaves the two sides
// uncorrelated, and no ST leaves them equal.
TEST (GndNoise, StereoWidth)
{
    struct Case { float ston, st; bool stereo; double correlationLo, correlationHi; };
    const Case cases[] = {
        { 0.0f, 127.0f, false, 1.0, 1.0 },
        { 63.0f, 64.0f, false, 1.0, 1.0 },
        { 127.0f, 0.0f, true, 1.0, 1.0 },
        { 64.0f, 127.0f, true, -0.05, 0.05 },
        { 127.0f, 64.0f, true, 0.5, 0.65 },  // (1 - w^2) / (1 + w^2) with w = 0.504
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("STON " + std::to_string ((int) c.ston) + " ST " + std::to_string ((int) c.st));
        GndNoise noise;
        auto spec = noiseSpec (440.0f, c.st, 0, c.ston, 48000);
        spec.stereo = true; // render through renderStereo whatever the machine reports
        const auto audio = test::renderMachine (noise, spec);
        EXPECT_EQ (noise.isStereo(), c.stereo);

        if (c.correlationLo == 1.0)
            EXPECT_EQ (audio.left, audio.right);
        else
        {
            const double r = correlation (audio.left, audio.right);
            EXPECT_GE (r, c.correlationLo);
            EXPECT_LE (r, c.correlationHi);
        }
    }
}

TEST (GndMachines, NothingAllocatesAfterPrepare)
{
    GndSine sine;
    GndNoise noise;
    std::vector<float> left (kBlock), right (kBlock);
    sine.prepare (kRate, kBlock);
    noise.prepare (kRate, kBlock);

    test::AllocationCounter counter;
    sine.noteOn (440.0f, 1.0f);
    noise.noteOn (440.0f, 1.0f);

    for (int b = 0; b < 40; ++b)
    {
        noise.setParam (1, (float) (b * 3)); // a moving colour recomputes the sections
        noise.setParam (2, b % 2 == 0 ? 127.0f : 0.0f);
        sine.setFrequency (200.0f + 10.0f * (float) b);
        sine.render (left.data(), kBlock);
        noise.render (left.data(), kBlock);
        noise.renderStereo (left.data(), right.data(), kBlock);
    }

    sine.reset();
    noise.reset();
    EXPECT_EQ (counter.allocations(), 0u);
}
