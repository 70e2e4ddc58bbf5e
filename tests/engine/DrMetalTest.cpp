#include "engine/machines/DrMetal.h"
#include "engine/machines/MachineRegistry.h"
#include "support/Analysis.h"
#include "support/CountingAllocator.h"
#include "support/Render.h"
#include "support/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace zanto;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

enum Knob { modl, dec, swep, mdec, metl, fbk, colr, fold };

/** A plain carrier: no modulation index, no sweep, no fold, no decay.
    The output is then 0.5 x amplitude x sin(2 pi carrier). */
std::array<float, 8> plainKnobs()
{
    return { 0, 127, 64, 0, 0, 0, 0, 0 };
}

test::MachineRender metalSpec (float hz, const std::array<float, 8>& knobs, int numSamples)
{
    test::MachineRender spec;
    spec.sampleRate = kRate;
    spec.blockSize = kBlock;
    spec.numSamples = numSamples;
    spec.frequencyHz = hz;
    spec.knobs = knobs;
    return spec;
}

/** Times (in samples, interpolated) where x changes sign. */
std::vector<double> zeroCrossings (const std::vector<float>& x)
{
    std::vector<double> times;
    for (size_t i = 1; i < x.size(); ++i)
    {
        const double a = x[i - 1], b = x[i];
        if ((a <= 0.0 && b > 0.0) || (a >= 0.0 && b < 0.0))
            times.push_back ((double) (i - 1) + a / (a - b));
    }
    return times;
}
} // namespace

TEST (DrMetal, RegistryBuildsIt)
{
    EXPECT_NE (dynamic_cast<DrMetal*> (machineInfo (23).create().get()), nullptr);
}

TEST (DrMetal, SilentUntilItHasAFrequency)
{
    DrMetal metal;
    metal.prepare (kRate, kBlock);
    std::vector<float> out (kBlock, 0.0f);
    metal.render (out.data(), kBlock);
    EXPECT_EQ (test::peak (out), 0.0f);

    metal.setFrequency (440.0f);
    metal.setParam (metl, 70.0f);
    metal.render (out.data(), kBlock);
    EXPECT_GT (test::peak (out), 0.1f);
}

// The amplitude decays with a time constant of 5 x 800^(DEC / 126) ms; 127
// holds. Two windows a whole number of periods apart differ exactly by the
// decay between them.
TEST (DrMetal, DecayTimeConstant)
{
    struct Case { float dec; double tauMs; };
    const Case cases[] = {
        { 0.0f, 5.0 }, { 42.0f, 46.416 }, { 63.0f, 141.421 }, { 100.0f, 1006.954 }, { 126.0f, 4000.0 },
        { 127.0f, -1.0 }, // holds
    };

    const int period = 48; // 1 kHz
    const int window = 10 * period;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("DEC " + std::to_string ((int) c.dec));
        auto knobs = plainKnobs();
        knobs[dec] = c.dec;

        const double tauSamples = c.tauMs > 0.0 ? c.tauMs * 0.001 * kRate : 4800.0;
        const int gap = std::max (window, period * (int) std::round (tauSamples / period));
        DrMetal metal;
        const auto audio = test::renderMachine (metal, metalSpec (1000.0f, knobs, window + gap + window));

        const double ratio = test::rms (audio.left, 0, window) / test::rms (audio.left, gap, gap + window);
        if (c.tauMs > 0.0)
            EXPECT_NEAR (gap / std::log (ratio) / kRate * 1000.0 / c.tauMs, 1.0, 5.0e-3);
        else
            EXPECT_NEAR (ratio, 1.0, 1.0e-5);
    }
}

// While the track's gate is open the decay waits; when it closes the sound
// decays from where it stood, like a note that has just begun.
TEST (DrMetal, GateHoldsTheDecay)
{
    auto knobs = plainKnobs();
    knobs[dec] = 40.0f; // about 41 ms
    const int period = 64; // 750 Hz
    const int closeAt = 94 * kBlock; // 376 periods
    const int window = 10 * period;

    DrMetal gated;
    auto spec = metalSpec (750.0f, knobs, closeAt + 4800);
    spec.beforeBlock = [&] (int start) { gated.setGate (start < closeAt); };
    gated.setGate (true); // prepare leaves the track's gate as it was
    const auto held = test::renderMachine (gated, spec);

    DrMetal free;
    const auto fromNote = test::renderMachine (free, metalSpec (750.0f, knobs, 4800));

    const float heldLevel = test::rms (held.left, 0, window);
    EXPECT_NEAR (test::rms (held.left, closeAt - window, closeAt) / heldLevel, 1.0, 1.0e-4);
    EXPECT_NEAR (test::rms (held.left, closeAt, closeAt + window) / test::rms (fromNote.left, 0, window), 1.0, 2.0e-3);
    EXPECT_NEAR (test::rms (held.left, closeAt + 2560, closeAt + 2560 + window)
                     / test::rms (fromNote.left, 2560, 2560 + window), 1.0, 2.0e-3);
}

TEST (DrMetal, ActiveWhileHeldOrSounding)
{
    struct Case { float dec; bool gateOpen; bool activeAfterASecond; };
    const Case cases[] = {
        { 0.0f, false, false },  // decayed below 1e-4
        { 0.0f, true, true },    // the gate holds it
        { 127.0f, false, true }, // DEC 127 never decays
        { 110.0f, false, true }, // still sounding
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("DEC " + std::to_string ((int) c.dec) + (c.gateOpen ? " gate open" : ""));
        DrMetal metal;
        metal.setGate (c.gateOpen);
        auto knobs = plainKnobs();
        knobs[dec] = c.dec;
        test::renderMachine (metal, metalSpec (440.0f, knobs, 48000));
        EXPECT_EQ (metal.isActive(), c.activeAfterASecond);
        metal.noteOff();
        EXPECT_FALSE (metal.isActive());
    }
}

// SWEP starts the pitch at 2^(3 b) times the note (b bipolar) and glides to
// it with a 35 ms time constant. Each half period between zero crossings
// is checked against that curve, and the pitch after half a second against
// the note.
TEST (DrMetal, SweepStartAndEndPitch)
{
    struct Case { float swep; float hz; double octaves; };
    const Case cases[] = {
        { 127.0f, 220.0f, 3.0 * 63.0 / 64.0 }, // almost three octaves above
        { 96.0f, 440.0f, 1.5 },
        { 0.0f, 880.0f, -3.0 },                // three octaves below
        { 64.0f, 440.0f, 0.0 },                // steady
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("SWEP " + std::to_string ((int) c.swep));
        auto knobs = plainKnobs();
        knobs[swep] = c.swep;
        DrMetal metal;
        const auto audio = test::renderMachine (metal, metalSpec (c.hz, knobs, 48000 + 16384));

        const auto crossings = zeroCrossings (audio.left);
        ASSERT_GT (crossings.size(), 20u);
        ASSERT_NEAR (crossings[0], 0.0, 1.0e-9); // the carrier starts at phase 0

        for (size_t i = 1; i < crossings.size() && crossings[i] < 0.1 * kRate; ++i)
        {
            const double measured = kRate / (2.0 * (crossings[i] - crossings[i - 1]));
            const double t = 0.5 * (crossings[i] + crossings[i - 1]) / kRate;
            const double expected = c.hz * std::pow (2.0, c.octaves * std::exp (-t / 0.035));
            ASSERT_NEAR (measured / expected, 1.0, 0.01) << "half period " << i << " at " << t << " s";
        }

        const std::vector<float> late (audio.left.begin() + 48000, audio.left.end());
        EXPECT_NEAR (test::estimateFundamental (late, kRate, 20.0, 20000.0, 16384) / c.hz, 1.0, 1.0e-3);
    }
}

// The fold is sin(y (7 FOLD / 127 + 1) pi / 2), mixed with the plain signal
// up to FOLD 16 and alone above. On a sine it makes the odd harmonics of
// sin(D sin theta): 2 J_k(D) each (Jacobi-Anger), and no even ones.
TEST (DrMetal, FoldShapesTheWave)
{
    const int period = 100; // 480 Hz
    const int length = 480 * period;

    for (float foldValue : { 0.0f, 8.0f, 16.0f, 64.0f, 127.0f })
    {
        SCOPED_TRACE ("FOLD " + std::to_string ((int) foldValue));
        auto knobs = plainKnobs();
        knobs[fold] = foldValue;
        DrMetal metal;
        const auto audio = test::renderMachine (metal, metalSpec (480.0f, knobs, length));

        const double h = foldValue / 127.0;
        const double mix = std::min (1.0, 8.0 * h);
        const double drive = (7.0 * h + 1.0) * M_PI / 2.0;

        for (int k = 1; k <= 9; ++k)
        {
            double expected = 0.0;
            if (k % 2 == 1)
                expected = std::abs (mix * 2.0 * std::cyl_bessel_j ((double) k, drive) + (k == 1 ? 1.0 - mix : 0.0));
            EXPECT_NEAR (test::toneAmplitude (audio.left, 0, length, 480.0 * k, kRate), 0.5 * expected, 1.0e-3)
                << "harmonic " << k;
        }

        EXPECT_LE (test::peak (audio.left), 0.5f);
    }
}

// MDEC 0 keeps the full modulation index; otherwise it falls towards a floor
// of 12 %. Read through the carrier line, which phase modulation of index
// beta leaves at J0(beta) (BELL's 3.5 ratio puts no sideband on it).
TEST (DrMetal, ModulationIndexDecay)
{
    struct Case { float mdec; double indexShare; };
    const Case cases[] = {
        { 0.0f, 1.0 },                                                       // no decay
        { 1.0f, 0.12 },                                                      // 5.2 ms: long at the floor
        { 127.0f, 0.88 * std::exp (-0.5 / 2.0) + 0.12 },                     // 2 s time constant, at 0.5 s
    };

    const double index = 5.0 * std::pow (20.0 / 127.0, 2.0); // METL 20
    const int window = 480; // 10 ms: whole cycles of the 1 kHz carrier and its 3.5 kHz modulator

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("MDEC " + std::to_string ((int) c.mdec));
        std::array<float, 8> knobs { 0, 127, 64, c.mdec, 20, 0, 0, 0 };
        DrMetal metal;
        const auto audio = test::renderMachine (metal, metalSpec (1000.0f, knobs, 24000 + window));
        const double beta = 2.0 * M_PI * index * c.indexShare;
        EXPECT_NEAR (test::toneAmplitude (audio.left, 24000, window, 1000.0, kRate), 0.5 * std::cyl_bessel_j (0.0, beta), 3.0e-3);
    }
}

// A note restarts every phase at 0 but keeps the operators' last outputs, so
// with feedback the modulator's first sample already carries the old note's
// memory; without feedback a retriggered note starts at exactly 0.
TEST (DrMetal, RetriggerKeepsTheFeedbackMemory)
{
    for (float feedback : { 0.0f, 127.0f })
    {
        SCOPED_TRACE ("FBK " + std::to_string ((int) feedback));
        const std::array<float, 8> knobs { 0, 127, 64, 0, 100, feedback, 40, 0 };
        DrMetal metal;
        auto spec = metalSpec (330.0f, knobs, 1000);
        const auto first = test::renderMachine (metal, spec);
        EXPECT_EQ (first.left[0], 0.0f); // fresh operators: nothing to feed back

        metal.noteOn (330.0f, 1.0f);
        const auto again = test::continueMachine (metal, spec, kBlock);
        if (feedback > 0.0f)
            EXPECT_GT (std::abs (again.left[0]), 1.0e-3f);
        else
            EXPECT_EQ (again.left[0], 0.0f);
    }
}

// Every model with every knob at its extremes: finite, never above 0.5, and
// the four models sound different.
TEST (DrMetal, ModelsStayBoundedAndDistinct)
{
    const float models[] = { 0.0f, 40.0f, 70.0f, 100.0f }; // BELL, BOOM, RING, SHRD
    std::vector<std::vector<float>> byModel;

    for (float model : models)
    {
        for (float extreme : { 0.0f, 127.0f })
        {
            SCOPED_TRACE ("MODL " + std::to_string ((int) model) + " knobs at " + std::to_string ((int) extreme));
            std::array<float, 8> knobs;
            knobs.fill (extreme);
            knobs[modl] = model;
            knobs[dec] = 127.0f;
            DrMetal metal;
            const auto audio = test::renderMachine (metal, metalSpec (1200.0f, knobs, 24000));
            for (float v : audio.left)
                ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 0.5f) << v;
        }

        const std::array<float, 8> defaults { model, 127, 64, 78, 70, 20, 40, 0 };
        DrMetal metal;
        byModel.push_back (test::renderMachine (metal, metalSpec (220.0f, defaults, 9600)).left);
    }

    for (size_t a = 0; a < byModel.size(); ++a)
        for (size_t b = a + 1; b < byModel.size(); ++b)
        {
            std::vector<float> difference (byModel[a].size());
            for (size_t i = 0; i < difference.size(); ++i)
                difference[i] = byModel[a][i] - byModel[b][i];
            EXPECT_GT (test::rms (difference), 0.05f) << "models " << a << " and " << b;
        }
}

TEST (DrMetal, NothingAllocatesAfterPrepare)
{
    DrMetal metal;
    metal.prepare (kRate, kBlock);
    std::vector<float> out (kBlock);

    test::AllocationCounter counter;
    for (int b = 0; b < 64; ++b)
    {
        if (b % 16 == 0)
            metal.noteOn (110.0f * (float) (1 + b / 16), 1.0f);
        metal.setParam (modl, (float) (b * 2));
        metal.setParam (fold, (float) b);
        metal.setParam (swep, 100.0f);
        metal.setGate (b % 3 == 0);
        metal.render (out.data(), kBlock);
    }
    metal.reset();
    EXPECT_EQ (counter.allocations(), 0u);
}
