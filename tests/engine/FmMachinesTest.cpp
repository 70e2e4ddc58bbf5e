#include "engine/ParamSlots.h"
#include "engine/machines/FmDuo.h"
#include "engine/machines/FmOperator.h"
#include "engine/machines/FmOversampler.h"
#include "engine/machines/FmSweep.h"
#include "engine/machines/FmTrio.h"
#include "engine/machines/MachineRegistry.h"
#include "support/Analysis.h"
#include "support/CountingAllocator.h"
#include "support/Render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <complex>
#include <memory>
#include <string>
#include <vector>

using namespace zanto;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kSettledSamples = 65536 + 4096; // the analysis window plus a settled start
constexpr double kSqrt2 = 1.414214;           // the table ratio at index 8
constexpr float kRatioSqrt2 = 33.0f;          // a knob value that selects it (33 * 31 / 127 = 8.06)
constexpr float kRatio3 = 61.0f;              // index 15, ratio 3

enum class Kind { duo, trio, sweep };

const Kind kAllKinds[] = { Kind::duo, Kind::trio, Kind::sweep };

std::unique_ptr<Machine> makeMachine (Kind kind)
{
    switch (kind)
    {
        case Kind::duo:   return std::make_unique<FmDuo>();
        case Kind::trio:  return std::make_unique<FmTrio>();
        case Kind::sweep: return std::make_unique<FmSweep>();
    }
    return {};
}

const char* kindName (Kind kind)
{
    switch (kind)
    {
        case Kind::duo:   return "FM-DUO";
        case Kind::trio:  return "FM-TRIO";
        case Kind::sweep: return "FM-SWEEP";
    }
    return "?";
}

/** Every operator busy, as a patch would have them. */
std::array<float, 8> busyKnobs (Kind kind)
{
    switch (kind)
    {
        case Kind::duo:   return { 20, 80, 100, 110, 61, 127, 64, 64 };
        case Kind::trio:  return { 8, 52, 20, 104, 45, 36, 70, 64 };
        case Kind::sweep: return { 8, 84, 76, 60, 73, 100, 45, 64 };
    }
    return {};
}

/** Knobs that leave the carrier alone: TONE 0, or FM-SWEEP's operators
    silent (operator 1 at 0 Hz, operator 2 without level). */
std::array<float, 8> pureKnobs (Kind kind)
{
    switch (kind)
    {
        case Kind::duo:   return { 20, 80, 100, 110, 61, 127, 0, 64 };
        case Kind::trio:  return { 8, 127, 20, 104, 45, 64, 0, 64 };
        case Kind::sweep: return { 0, 0, 0, 0, 64, 0, 0, 64 };
    }
    return {};
}

test::MachineRender makeSpec (float frequencyHz, const std::array<float, 8>& knobs, int numSamples)
{
    test::MachineRender spec;
    spec.sampleRate = kRate;
    spec.blockSize = kBlock;
    spec.numSamples = numSamples;
    spec.frequencyHz = frequencyHz;
    spec.knobs = knobs;
    return spec;
}

std::vector<float> renderKind (Kind kind, float frequencyHz, const std::array<float, 8>& knobs, int numSamples)
{
    auto machine = makeMachine (kind);
    return test::renderMachine (*machine, makeSpec (frequencyHz, knobs, numSamples)).left;
}

/** The TONE curve as designed: 5 (v / 127)^2, plus 7 ((v - 64) / 63)^3 above 64. */
double toneIndex (double v)
{
    return 5.0 * std::pow (v / 127.0, 2.0) + (v > 64.0 ? 7.0 * std::pow ((v - 64.0) / 63.0, 3.0) : 0.0);
}

/** Amplitude of the component at hz in x[start .. start + size), from a
    Blackman-Harris-windowed DFT evaluated at exactly that frequency. */
double toneAmplitude (const std::vector<float>& x, int start, int size, double hz)
{
    std::complex<double> sum = 0.0;
    double windowSum = 0.0;

    for (int i = 0; i < size; ++i)
    {
        const double t = 2.0 * M_PI * i / (size - 1);
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        sum += w * (double) x[(size_t) (start + i)] * std::polar (1.0, -2.0 * M_PI * hz * i / kRate);
        windowSum += w;
    }

    return 2.0 * std::abs (sum) / windowSum;
}

constexpr int kLineHalfWidthBins = 8; // beyond the window's main lobe

/** Energy of the spectral line at hz, summed over its main lobe. */
double lineEnergy (const std::vector<double>& mag, double hz)
{
    const int centre = (int) std::lround (hz * (2.0 * (double) mag.size()) / kRate);
    double e = 0.0;
    for (int k = std::max (1, centre - kLineHalfWidthBins); k <= std::min ((int) mag.size() - 1, centre + kLineHalfWidthBins); ++k)
        e += mag[(size_t) k] * mag[(size_t) k];
    return e;
}

/** Energy of everything but DC and the line at f0, relative to that line, in
    dB: harmonic distortion and noise together. */
double distortionAndNoiseDb (const std::vector<float>& x, double f0)
{
    constexpr int size = 65536;
    const auto mag = test::magnitudeSpectrum (x, (int) x.size() - size, size);
    const double fundamental = lineEnergy (mag, f0);

    double total = 0.0;
    for (size_t k = kLineHalfWidthBins; k < mag.size(); ++k)
        total += mag[k] * mag[k];

    return 10.0 * std::log10 (std::max (total - fundamental, 1.0e-300) / fundamental);
}

} // namespace

//==============================================================================
TEST (FmMachines, TheOperatorSineIsTheLibrarySineWithinOneUnitInTheLastPlace)
{
    // Every argument an FM body can form (phase plus index 12 times three
    // full-level operators, and more), dense near 0 and across the range.
    const auto ulpsApart = [] (float a, float b)
    {
        std::int32_t ia, ib;
        std::memcpy (&ia, &a, sizeof (ia));
        std::memcpy (&ib, &b, sizeof (ib));
        if (ia < 0) ia = std::numeric_limits<std::int32_t>::min() - ia;
        if (ib < 0) ib = std::numeric_limits<std::int32_t>::min() - ib;
        return std::abs ((std::int64_t) ia - (std::int64_t) ib);
    };

    std::int64_t worst = 0;
    int libraryRoundsCorrectly = 0, oursRoundsCorrectly = 0;

    for (int i = -2000000; i <= 2000000; ++i)
    {
        for (const float x : { (float) i * 1.5e-4f, (float) i * 1.0e-7f })
        {
            const float library = std::sin (x), ours = fmSineRadians (x);
            const auto exact = (float) std::sin ((long double) x); // the true sine, rounded once
            worst = std::max (worst, ulpsApart (library, ours));
            libraryRoundsCorrectly += library == exact ? 1 : 0;
            oursRoundsCorrectly += ours == exact ? 1 : 0;
        }
    }

    // Where the two differ, ours is the correctly rounded one.
    EXPECT_LE (worst, 1);
    EXPECT_GE (oursRoundsCorrectly, libraryRoundsCorrectly);

    // Beyond exact reduction the library answers.
    for (const float x : { 1.0e6f, -3.0e7f, 1.0e30f })
        EXPECT_EQ (fmSine (x / 6.283185307f), std::sin (6.283185307f * (x / 6.283185307f)));
}

TEST (FmMachines, RegistryBuildsTheFmMachines)
{
    EXPECT_NE (dynamic_cast<FmDuo*> (machineInfo (6).create().get()), nullptr);
    EXPECT_NE (dynamic_cast<FmTrio*> (machineInfo (7).create().get()), nullptr);
    EXPECT_NE (dynamic_cast<FmSweep*> (machineInfo (8).create().get()), nullptr);
}

TEST (FmMachines, RatioTablePlaysTheRatioThePanelShows)
{
    // Every knob position, fractions included: the label the panel prints
    // names the ratio the operator plays.
    for (int step = 0; step <= 127 * 8; ++step)
    {
        const float v = (float) step / 8.0f;
        const auto label = machineValueText (kFlagRatio, v);
        const double shown = label.containsChar ('/')
                               ? label.upToFirstOccurrenceOf ("/", false, false).getDoubleValue()
                                     / label.fromFirstOccurrenceOf ("/", false, false).getDoubleValue()
                               : label.getDoubleValue();

        EXPECT_NEAR (fmTableRatio (v), shown, 0.0051 * shown) << "knob " << v << " label " << label;
    }

    EXPECT_FLOAT_EQ (fmTableRatio (0.0f), 0.25f);
    EXPECT_FLOAT_EQ (fmTableRatio (127.0f), 22.627417f);
    EXPECT_FLOAT_EQ (fmTableRatio (-3.0f), 0.25f);
    EXPECT_FLOAT_EQ (fmTableRatio (500.0f), 22.627417f);
}

//==============================================================================
TEST (FmMachines, PureCarrierIsASineAtTheTunedFrequency)
{
    const int notes[] = { 33, 45, 57, 69, 81, 93, 105 };
    const float tunes[] = { 0.0f, 64.0f, 127.0f };

    for (auto kind : kAllKinds)
        for (int note : notes)
            for (float tune : tunes)
            {
                auto knobs = pureKnobs (kind);
                knobs[7] = tune;
                const float hz = test::noteToHz ((float) note);
                const double expected = test::tunedPitch (hz, tune);

                const auto x = renderKind (kind, hz, knobs, kSettledSamples);
                const double measured = test::estimateFundamental (x, kRate, 0.8 * expected, 1.25 * expected);

                EXPECT_NEAR (measured / expected, 1.0, 1.0e-4)
                    << kindName (kind) << " note " << note << " tune " << tune << ": " << measured << " Hz";
                EXPECT_LT (distortionAndNoiseDb (x, expected), -60.0)
                    << kindName (kind) << " note " << note << " tune " << tune;
                EXPECT_NEAR (test::rms (x, kSettledSamples - 65536), 0.5 / std::sqrt (2.0), 0.005)
                    << kindName (kind) << " note " << note << " tune " << tune;
            }
}

TEST (FmMachines, ToneZeroIgnoresTheOperators)
{
    for (auto kind : { Kind::duo, Kind::trio })
    {
        auto quiet = pureKnobs (kind);
        for (int k : { 0, 1, 2, 3, 4, 5 })
            quiet[(size_t) k] = 0.0f;

        EXPECT_EQ (renderKind (kind, 330.0f, pureKnobs (kind), 8 * kBlock), renderKind (kind, 330.0f, quiet, 8 * kBlock))
            << kindName (kind);
    }
}

TEST (FmMachines, ModulatedPatchesStayInTune)
{
    // Integer ratios put every line on a harmonic of the tuned note.
    struct Case { Kind kind; std::array<float, 8> knobs; };
    const Case cases[] = {
        { Kind::duo,   { 20, 64, 100, 60, kRatio3, 100, 64, 100 } },  // ratios 1 and 3, feedback, self-modulation
        { Kind::trio,  { 20, 64, kRatio3, 64, 45, 80, 50, 20 } },     // ratios 1, 3 and 2
        { Kind::sweep, { 16, 0, 80, 0, 80, 64, 45, 64 } },            // ratios 2 and 2, no sweep
    };
    const float hz = 277.18f;

    for (const auto& c : cases)
    {
        const double f0 = test::tunedPitch (hz, c.knobs[7]);
        const auto x = renderKind (c.kind, hz, c.knobs, kSettledSamples);
        EXPECT_LT (test::inharmonicLevelDb (x, kRate, f0, 65536, 20000.0), -60.0) << kindName (c.kind);
        EXPECT_GT (test::rms (x), 0.1f) << kindName (c.kind);
    }
}

//==============================================================================
TEST (FmMachines, ToneCurveSetsTheModulationIndex)
{
    // One operator at ratio sqrt 2 and full level against the carrier: line k
    // of the spectrum (at F + k sqrt 2 F, folded at 0 Hz) holds |J_k(2 pi I)|
    // of the amplitude, and the lines never fall on one another.
    const double hz = 100.0;
    constexpr int size = 65536;

    for (float tone : { 8.0f, 24.0f, 40.0f, 64.0f, 72.0f, 96.0f, 127.0f })
    {
        const double beta = 2.0 * M_PI * toneIndex (tone);
        const auto x = renderKind (Kind::duo, (float) hz, { kRatioSqrt2, 64, 64, 0, 0, 0, tone, 64 }, kSettledSamples);
        const auto mag = test::magnitudeSpectrum (x, (int) x.size() - size, size);

        double total = 0.0;
        for (size_t k = 1; k < mag.size(); ++k)
            total += mag[k] * mag[k];

        const int lines = (int) beta + 12;
        double worst = 0.0;
        for (int k = -lines; k <= lines; ++k)
        {
            const double measured = std::sqrt (lineEnergy (mag, std::abs (hz * (1.0 + kSqrt2 * k))) / total);
            const double expected = std::abs (std::cyl_bessel_j ((double) std::abs (k), beta));
            worst = std::max (worst, std::abs (measured - expected));
        }

        EXPECT_LT (worst, 0.01) << "TONE " << tone << " (index " << toneIndex (tone) << ")";
    }
}

//==============================================================================
TEST (FmMachines, ModulatorEnvelopesHoldGlideOrDecay)
{
    // A modulator at ratio sqrt 2 with a small index, so its first sideband
    // (at F + sqrt 2 F) is 0.5 J1 (beta L), nearly proportional to the
    // operator level L. Above 64 the level decays from 1 with time constant
    // 4.095 / (v - 64) s; at or below it holds v / 64.
    const double hz = 1000.0;
    const double sideband = hz * (1.0 + kSqrt2);
    const double beta = 2.0 * M_PI * toneIndex (8.0);
    constexpr int window = 2048;
    const int t1 = (int) (0.03 * kRate);

    struct Case { Kind kind; int op; };
    const Case operators[] = { { Kind::duo, 0 }, { Kind::trio, 0 }, { Kind::trio, 1 }, { Kind::trio, 2 } };

    for (const auto& c : operators)
        for (float env : { 0.0f, 32.0f, 64.0f, 65.0f, 96.0f, 127.0f })
        {
            std::array<float, 8> knobs {};
            if (c.kind == Kind::duo)
                knobs = { kRatioSqrt2, 64, env, 0, 0, 0, 8, 64 };
            else
            {
                knobs = { 0, 0, 0, 0, 0, 0, 8, 64 };
                knobs[(size_t) (2 * c.op)] = kRatioSqrt2;
                knobs[(size_t) (2 * c.op + 1)] = env;
            }

            const double tau = env > 64.0f ? 4.095 / (env - 64.0) : 0.0;
            const double dt = tau > 0.0 ? 2.0 * tau : 1.0;
            const int t2 = t1 + (int) std::lround (dt * kRate);
            const auto x = renderKind (c.kind, (float) hz, knobs, t2 + window);

            const double a1 = toneAmplitude (x, t1, window, sideband);
            const double a2 = toneAmplitude (x, t2, window, sideband);
            const auto where = std::string (kindName (c.kind)) + " operator " + std::to_string (c.op + 1)
                             + " ENV " + std::to_string ((int) env);

            if (env <= 0.0f)
            {
                EXPECT_LT (a1, 1.0e-5) << where;
                continue;
            }

            const double expectedRatio = tau > 0.0 ? std::exp (-dt / tau) : 1.0;
            EXPECT_NEAR (a2 / a1, expectedRatio, 0.005 * expectedRatio + 1.0e-4) << where;

            if (tau <= 0.0)
            {
                EXPECT_NEAR (a1, 0.5 * std::cyl_bessel_j (1.0, beta * env / 64.0), 0.003 * a1) << where;
            }
        }
}

TEST (FmMachines, SweepStartsAboveTheRatioAndFallsBackToIt)
{
    // Operator 1 at ratio 12 / 8 with a small level, so the carrier's upper
    // sideband sits at F + f1 and follows operator 1's frequency
    // f1 = F (1.5 + 8 x^2 e^(-t / tau)), tau = 0.4 * 0.05^x s (1FEN read as x).
    const double hz = 1000.0;
    constexpr int window = 1024;

    for (float depthKnob : { 0.0f, 20.0f, 40.0f, 64.0f, 90.0f })
    {
        const double x1 = depthKnob / 127.0;
        const double tau = 0.4 * std::pow (0.05, x1);
        const double depth = 8.0 * x1 * x1 * hz;
        const auto x = renderKind (Kind::sweep, (float) hz, { 12, depthKnob, 3, 0, 64, 0, 0, 64 }, 24000);

        for (double t : { 0.02, 0.05, 0.1, 0.2, 0.3 })
        {
            const double expected = 2.5 * hz + depth * std::exp (-t / tau);
            const int start = (int) std::lround (t * kRate) - window / 2;
            const auto mag = test::magnitudeSpectrum (x, start, window);
            const double binHz = kRate / window;

            int best = (int) (2.3 * hz / binHz);
            for (int k = best; k < (int) ((2.8 * hz + depth) / binHz); ++k)
                if (mag[(size_t) k] > mag[(size_t) best])
                    best = k;
            const double l = std::log (mag[(size_t) best - 1]), c = std::log (mag[(size_t) best]), r = std::log (mag[(size_t) best + 1]);
            const double measured = (best + 0.5 * (l - r) / (l - 2.0 * c + r)) * binHz;

            EXPECT_NEAR (measured, expected, 0.01 * (expected - 2.5 * hz) + 3.0) << "1FEN " << depthKnob << " at " << t << " s";
        }
    }
}

TEST (FmMachines, SweepBoostDecaysFasterTheLargerItIs)
{
    // FM-SWEEP's 1VEN adds x^2 to operator 1's level at the note and decays
    // with time constant 0.4 * 0.05^x s. With 1VOL at 0 the boost is the
    // whole level; index 1.5 keeps the first sideband nearly linear in it.
    const double hz = 1000.0;
    const double sideband = hz * 2.5; // operator 1 at ratio 12 / 8
    constexpr int window = 2048;
    const int t1 = (int) (0.03 * kRate);

    for (float boost : { 8.0f, 14.0f })
    {
        const double x3 = boost / 127.0;
        const double tau = 0.4 * std::pow (0.05, x3);
        const int t2 = t1 + (int) std::lround (tau * kRate);
        const auto x = renderKind (Kind::sweep, (float) hz, { 12, 0, 0, boost, 64, 0, 0, 64 }, t2 + window);

        const double a1 = toneAmplitude (x, t1, window, sideband);
        const double a2 = toneAmplitude (x, t2, window, sideband);
        EXPECT_NEAR (a2 / a1, std::exp (-1.0), 0.005) << "1VEN " << boost;

        // At the note the sideband is 0.5 J1 (2 pi 1.5 x^2).
        const double atNote = a1 * std::exp ((t1 + window / 2) / kRate / tau);
        EXPECT_NEAR (atNote, 0.5 * std::cyl_bessel_j (1.0, 2.0 * M_PI * 1.5 * x3 * x3), 0.02 * atNote) << "1VEN " << boost;
    }
}

//==============================================================================
TEST (FmMachines, OversamplingKeepsAliasesFarBelowTheSameAlgorithmAtTheTrackRate)
{
    // One operator at ratio 3 and full level, no feedback. The same carrier
    // and operator stepped at 48 kHz fold every sideband above 24 kHz back
    // between the harmonics; at 4x only the decimator's stop band lets any
    // through. The note is chosen so the folds miss the harmonics.
    struct Case { double hz; float tone; };
    const Case cases[] = { { 1900.0, 40.0f }, { 1330.0, 64.0f }, { 830.0, 80.0f } };
    constexpr double kAudibleHz = 20000.0;

    for (const auto& c : cases)
    {
        const auto oversampled = renderKind (Kind::duo, (float) c.hz, { kRatio3, 64, 64, 0, 0, 0, c.tone, 64 }, kSettledSamples);

        std::vector<float> reference ((size_t) kSettledSamples);
        FmOperator op;
        float carrierPhase = 0.0f;
        const float increment = (float) (c.hz / kRate);
        const float index = fmToneIndex (c.tone);
        for (auto& s : reference)
            s = fmCarrier (carrierPhase, increment, index * op.step (3.0f * increment, 1.0f));

        const double withOversampling = test::inharmonicLevelDb (oversampled, kRate, c.hz, 65536, kAudibleHz);
        const double without = test::inharmonicLevelDb (reference, kRate, c.hz, 65536, kAudibleHz);

        EXPECT_LT (withOversampling, -50.0) << c.hz << " Hz TONE " << c.tone;
        EXPECT_GT (without, -35.0) << c.hz << " Hz TONE " << c.tone; // the measurement has teeth
        EXPECT_GT (without - withOversampling, 25.0) << c.hz << " Hz TONE " << c.tone;
    }
}

//==============================================================================
TEST (FmMachines, OversamplerDecimatesWhatTheBodyWritesInItsOwnBuffer)
{
    // A 1 kHz sine written at 4x comes out at the track rate at its level; a
    // 60 kHz one (it would fold to 12 kHz) is stopped. Every block hands the
    // body the buffer prepare() found, and the oversampler still keeps its
    // up-sampled channel there after blocks of every length.
    FmOversampler oversampler;
    EXPECT_EQ (oversampler.upsampledBuffer(), nullptr);
    oversampler.prepare (kBlock);
    float* const found = oversampler.locateUpsampledBuffer();
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (oversampler.upsampledBuffer(), found);

    for (double hz : { 1000.0, 60000.0 })
    {
        oversampler.reset();
        std::vector<float> out ((size_t) kSettledSamples, 0.0f);
        double phase = 0.0;
        int start = 0;
        const int lengths[] = { kBlock, 1, 100, kBlock + 1, 0, 37, kBlock };

        for (int b = 0; start < kSettledSamples; ++b)
        {
            const int n = std::min (lengths[b % 7], kSettledSamples - start);
            oversampler.process (out.data() + start, n, [&] (float* up, int numUp) {
                EXPECT_EQ (up, found);
                EXPECT_EQ (numUp, 4 * n);
                for (int i = 0; i < numUp; ++i, phase += hz / (4.0 * kRate))
                    up[i] = (float) (0.5 * std::sin (2.0 * M_PI * phase));
            });
            if (oversampler.canProcess (n))
                start += n;
        }

        const double level = toneAmplitude (out, kSettledSamples - 65536, 65536, hz < 24000.0 ? hz : 12000.0);
        if (hz < 24000.0)
            EXPECT_NEAR (level, 0.5, 0.005);
        else
            EXPECT_LT (test::toDb (level / 0.5), -55.0f);
    }

    EXPECT_EQ (oversampler.locateUpsampledBuffer(), found);
    oversampler.reset();
    EXPECT_EQ (oversampler.locateUpsampledBuffer(), found);
}

TEST (FmMachines, BlockLongerThanPreparedAddsNothingAndChangesNothing)
{
    for (auto kind : kAllKinds)
    {
        auto touched = makeMachine (kind);
        auto untouched = makeMachine (kind);
        const auto spec = makeSpec (330.0f, busyKnobs (kind), 4 * kBlock + 17);
        test::renderMachine (*touched, spec);
        test::renderMachine (*untouched, spec);

        std::vector<float> guard ((size_t) kBlock + 8, 3.0f);
        for (int n : { kBlock + 1, kBlock + 8, 0, -1 })
            touched->render (guard.data(), n);
        EXPECT_EQ (guard, std::vector<float> ((size_t) kBlock + 8, 3.0f)) << kindName (kind);

        const auto a = test::continueMachine (*touched, spec, 4 * kBlock);
        const auto b = test::continueMachine (*untouched, spec, 4 * kBlock);
        EXPECT_GT (test::peak (a.left), 0.1f) << kindName (kind);
        EXPECT_EQ (a.left, b.left) << kindName (kind);
    }
}

TEST (FmMachines, UnpreparedMachinesAreSilentAndAZeroBlockSizeMeansOne)
{
    for (auto kind : kAllKinds)
    {
        auto fresh = makeMachine (kind);
        const auto knobs = busyKnobs (kind);
        for (int k = 0; k < 8; ++k)
            fresh->setParam (k, knobs[(size_t) k]);
        fresh->noteOn (440.0f, 1.0f);
        std::vector<float> guard (16, 3.0f);
        fresh->render (guard.data(), 16);
        EXPECT_EQ (guard, std::vector<float> (16, 3.0f)) << kindName (kind);

        // Prepared for blocks of 0 (or less): single samples play, pairs do not.
        auto tiny = makeMachine (kind);
        tiny->prepare (kRate, -4);
        for (int k = 0; k < 8; ++k)
            tiny->setParam (k, knobs[(size_t) k]);
        tiny->noteOn (440.0f, 1.0f);
        std::vector<float> single (2000, 0.0f);
        for (auto& s : single)
            tiny->render (&s, 1);
        EXPECT_GT (test::peak (single), 0.1f) << kindName (kind);

        std::vector<float> pair (2, 3.0f);
        tiny->render (pair.data(), 2);
        EXPECT_EQ (pair, std::vector<float> (2, 3.0f)) << kindName (kind);
    }
}

TEST (FmMachines, RenderAllocatesNothingAfterPrepare)
{
    for (auto kind : kAllKinds)
    {
        auto machine = makeMachine (kind);
        machine->prepare (kRate, kBlock);
        const auto knobs = busyKnobs (kind);
        std::vector<float> out (kBlock, 0.0f);

        test::AllocationCounter counter;
        machine->noteOn (440.0f, 1.0f);
        for (int block = 0; block < 16; ++block)
        {
            for (int k = 0; k < 8; ++k)
                machine->setParam (k, knobs[(size_t) k] - (float) block);
            machine->setFrequency (440.0f + 10.0f * block);
            machine->render (out.data(), block % 2 == 0 ? kBlock : 100);
        }
        machine->noteOff();
        machine->reset();
        machine->render (out.data(), kBlock);
        EXPECT_EQ (counter.allocations(), 0u) << kindName (kind);
    }
}
