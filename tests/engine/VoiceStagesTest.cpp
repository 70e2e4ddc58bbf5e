// The track chain's voice stages, rendered offline and measured: filter band
// edges and resonance, EQ gain at its centre, reducer hold lengths, delay echo
// times, routing, feedback and silence.

#include "engine/PeakEq.h"
#include "engine/RateReducer.h"
#include "engine/StageMath.h"
#include "engine/TrackDelay.h"
#include "engine/TrackFilter.h"
#include "support/Analysis.h"
#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace zanto;
using zanto::test::toDb;

namespace
{
constexpr double kRate = 48000.0;
constexpr double kPi = 3.141592653589793;

// Each phase is worked out in double from the index, so no rounding error builds up over long
// runs. The first sample is 0.
std::vector<float> sine (double hz, int n, float amplitude, double rate)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * kPi * hz * i / rate);
    return x;
}

// Amplitude of the hz component of y from start on, over whole periods.
double amplitudeAt (const std::vector<float>& y, double hz, double rate, int start)
{
    // At least one whole period has to fit after start, otherwise n is 0 and the final division
    // gives no usable number.
    const int available = (int) y.size() - start;
    // Whole periods keep the cosine and sine sums from leaking into each other. With 24000 samples
    // left at 48 kHz, 1000 Hz gives 500 periods and n 24000; 16.35 Hz gives 8 periods and n 23486,
    // the nearest sample count.
    const double periods = std::floor (available * hz / rate);
    const int n = (int) std::lround (periods * rate / hz);
    double c = 0.0, s = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double phase = 2.0 * kPi * hz * (start + i) / rate;
        c += y[(size_t) (start + i)] * std::cos (phase);
        s += y[(size_t) (start + i)] * std::sin (phase);
    }
    // The hypotenuse of both sums drops the phase, so a delay or phase shift in the stage under
    // test does not change the result. The factor 2 / n turns the correlation back into a peak
    // amplitude.
    return 2.0 * std::hypot (c, s) / n;
}

// Response of one analogue second-order stage at hz, after the bilinear
// pre-warp that a trapezoidal state-variable filter matches exactly.
double stageGain (bool highPass, double hz, double cutoffHz, double q, double rate)
{
    // r is the pre-warped frequency relative to the cutoff, and hz must lie below half the rate.
    // At the cutoff r is 1 and den is 1 / q, so either type has a gain of exactly q: 0.5 gives
    // -6.02 dB.
    const double r = std::tan (kPi * hz / rate) / std::tan (kPi * cutoffHz / rate);
    const double den = std::hypot (1.0 - r * r, r / q);
    return highPass ? r * r / den : 1.0 / den;
}

// The filter keeps its state and settings across the run, so the caller must call prepare and
// beginBlock first. The whole input then counts as one block.
std::vector<float> runFilter (TrackFilter& f, const std::vector<float>& x)
{
    std::vector<float> y (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = f.tick (x[i]);
    return y;
}

// Fields not set here, such as dist, fatk, fdec, bofs and wofs, keep the defaults of Params; tests
// that need them set them afterwards. The expected values for lpKey 0 place the low-pass edge by
// hpKey as well.
TrackFilter::Params bandParams (float base, float wdth, float hpq = 0.0f, float lpq = 0.0f,
                                float hpKey = 261.6256f, float lpKey = 0.0f)
{
    TrackFilter::Params p;
    p.base = base;
    p.wdth = wdth;
    p.hpq = hpq;
    p.lpq = lpq;
    p.hpKeyHz = hpKey;
    p.lpKeyHz = lpKey;
    return p;
}
} // namespace

//==============================================================================
struct BandCase
{
    double rate;
    float base, wdth, hpq, lpq, hpKey, lpKey;
    // highCutHz is the cutoff of the high-pass and so the lower edge of the band; lowCutHz is the
    // cutoff of the low-pass and so the upper edge. highQ and lowQ apply to the second stage at
    // each edge only.
    double highCutHz, lowCutHz, highQ, lowQ; // what the knobs should give
    std::vector<double> probesHz;
};

TEST (TrackFilter, BandEdgesSitWhereTheKnobsPutThem)
{
    // The expected edges follow key * 2^(knob / 8 - 2), with base as the knob for the lower edge
    // and base + wdth for the upper. For base 16, wdth 8 and keys 440 and 880 that is 440 * 2^0 =
    // 440 Hz and 880 * 2^1 = 1760 Hz.
    const BandCase cases[] = {
        // base 0, wdth 0, no key tracking: both edges two octaves under middle C
        { kRate, 0, 0, 0, 0, 261.6256f, 0, 65.4064, 65.4064, 0.707, 0.707, { 65.4064, 130.8, 32.7 } },
        // four octaves wide
        { kRate, 0, 32, 0, 0, 261.6256f, 0, 65.4064, 1046.5, 0.707, 0.707, { 65.4064, 1046.5, 2093.0, 4186.0, 16.35, 261.6 } },
        // base 40 moves both edges up five octaves
        { kRate, 40, 16, 0, 0, 261.6256f, 0, 2093.0, 8372.0, 0.707, 0.707, { 2093.0, 8372.0, 16744.0, 1046.5, 4186.0 } },
        { 96000.0, 40, 16, 0, 0, 261.6256f, 0, 2093.0, 8372.0, 0.707, 0.707, { 2093.0, 8372.0, 16744.0, 33488.0 } },
        // wdth 127: the low-pass is clamped to 0.49 times the rate
        { kRate, 0, 127, 0, 0, 261.6256f, 0, 65.4064, 23520.0, 0.707, 0.707, { 1000.0, 10000.0, 20000.0 } },
        // key tracking with a separate low-pass key
        { kRate, 16, 8, 0, 0, 440.0f, 880.0f, 440.0, 1760.0, 0.707, 0.707, { 440.0, 1760.0, 3520.0 } },
        // full resonance on either edge: Q 18
        { kRate, 24, 24, 0, 127, 261.6256f, 0, 523.25, 4186.0, 0.707, 18.0, { 4186.0, 3000.0, 8372.0 } },
        { kRate, 24, 40, 127, 0, 261.6256f, 0, 523.25, 16744.0, 18.0, 0.707, { 523.25, 261.6, 1046.5 } },
    };

    for (const auto& c : cases)
    {
        for (double probe : c.probesHz)
        {
            // A new filter for each probe keeps the ringing of the last one out of the
            // measurement.
            TrackFilter f;
            f.prepare (c.rate);
            f.beginBlock (bandParams (c.base, c.wdth, c.hpq, c.lpq, c.hpKey, c.lpKey));

            // One second is rendered and only its second half measured, after the onset transient
            // has died down.
            const int n = (int) c.rate;
            const auto y = runFilter (f, sine (probe, n, 0.25f, c.rate));
            const double measuredDb = toDb (amplitudeAt (y, probe, c.rate, n / 2) / 0.25);
            // Each edge is two stages in series, the first with a fixed Q of 0.5 and the second
            // with the Q set by the knob, so the four gains multiply.
            const double expectedDb = toDb (stageGain (true, probe, c.highCutHz, 0.5, c.rate)
                                            * stageGain (true, probe, c.highCutHz, c.highQ, c.rate)
                                            * stageGain (false, probe, c.lowCutHz, 0.5, c.rate)
                                            * stageGain (false, probe, c.lowCutHz, c.lowQ, c.rate));

            EXPECT_NEAR (measuredDb, expectedDb, 0.15)
                << "rate " << c.rate << " base " << c.base << " wdth " << c.wdth
                << " hpq " << c.hpq << " lpq " << c.lpq << " probe " << probe << " Hz";
        }
    }
}

TEST (TrackFilter, EachEdgeIsNineDbDownAndResonanceAddsTwentyFive)
{
    // Q 0.5 then Q 0.707 at an edge far from the other: -6.02 - 3.01 dB;
    // with Q 18 on the second stage: -6.02 + 25.11 dB.
    struct Case { float base, wdth, hpq, lpq; double probeHz, expectedDb; };
    // A wdth of 48 is six octaves, so the upper edge for base 0 is 65.4 * 64 = 4186 Hz. For base
    // 40 the upper edge runs into the rate clamp, far above the 2093 Hz probe. At +19.09 dB the
    // 0.01 input comes out near 0.09.
    const Case cases[] = {
        { 0, 48, 0, 0, 4186.0, -9.03 },
        { 0, 48, 0, 127, 4186.0, 19.09 },
        { 40, 48, 0, 0, 2093.0, -9.03 },
        { 40, 48, 127, 0, 2093.0, 19.09 },
    };

    for (const auto& c : cases)
    {
        TrackFilter f;
        f.prepare (kRate);
        f.beginBlock (bandParams (c.base, c.wdth, c.hpq, c.lpq));
        const auto y = runFilter (f, sine (c.probeHz, 48000, 0.01f, kRate));
        EXPECT_NEAR (toDb (amplitudeAt (y, c.probeHz, kRate, 24000) / 0.01), c.expectedDb, 0.1)
            << "base " << c.base << " hpq " << c.hpq << " lpq " << c.lpq;
    }
}

TEST (TrackFilter, DistAttenuatesBelowZeroAndDrivesAboveIt)
{
    struct Case { float dist, amplitude; double expectedDb; };
    // Below zero each step of dist is 0.375 dB, so -32 gives -12 dB. The last case expects tanh (g
    // x) / tanh (g) with g 15.8489, which is 24 dB. At amplitude 0.001 g x is only 0.016, where
    // tanh is almost straight, and tanh (g) is so near 1 that its term all but vanishes.
    const Case cases[] = {
        { -64, 0.5f, -24.0 }, { -32, 0.5f, -12.0 }, { 0, 0.5f, 0.0 },
        { 63, 0.001f, 24.0 - toDb (std::tanh (15.8489)) }, // small signals see the whole drive
    };

    for (const auto& c : cases)
    {
        TrackFilter f;
        f.prepare (kRate);
        auto p = bandParams (0, 127); // 65 Hz .. 23.5 kHz: flat at 1 kHz
        p.dist = c.dist;
        f.beginBlock (p);
        const auto y = runFilter (f, sine (1000.0, 48000, c.amplitude, kRate));
        EXPECT_NEAR (toDb (amplitudeAt (y, 1000.0, kRate, 24000) / c.amplitude), c.expectedDb, 0.05)
            << "dist " << c.dist;
    }

    // Full drive on a full-scale sine saturates to about full scale, no more.
    TrackFilter f;
    f.prepare (kRate);
    auto p = bandParams (0, 127);
    p.dist = 63.0f;
    f.beginBlock (p);
    const auto y = runFilter (f, sine (1000.0, 48000, 1.0f, kRate));
    EXPECT_LT (zanto::test::peak (y, 24000), 1.3f);
    EXPECT_GT (zanto::test::peak (y, 24000), 0.9f);
}

TEST (TrackFilter, EnvelopeAttacksAndDecaysOnTheKnobTimeCurve)
{
    struct Case { float knob; double seconds; };
    // Knob times run geometrically from 0.5 ms to 10 s, a ratio of 20000 over 127 steps. That
    // makes 24 samples for knob 0, about 3529 for 64 and 480000 for 127.
    const Case cases[] = { { 0, 0.0005 }, { 64, 0.0005 * std::pow (20000.0, 64.0 / 127.0) }, { 127, 10.0 } };

    for (const auto& c : cases)
    {
        TrackFilter f;
        f.prepare (kRate);
        auto p = bandParams (0, 127);
        p.fatk = c.knob;
        p.fdec = c.knob;
        f.beginBlock (p);
        f.restartEnvelope();

        int attackTicks = 0;
        // The longest attack is 480000 ticks, so the limit only ends the loop if the attack never
        // finishes. The input is silent because the envelope advances with the ticks, not with the
        // signal.
        while (f.envAttacking && attackTicks < 1000000)
        {
            f.tick (0.0f);
            ++attackTicks;
        }
        // single-precision steps: a long attack may land a little off the exact count
        EXPECT_NEAR (attackTicks, c.seconds * kRate, std::max (1.0, 0.01 * c.seconds * kRate)) << "fatk " << c.knob;
        // The attack has to land on exactly 1, even where its steps do not add up evenly.
        EXPECT_EQ (f.envValue, 1.0f);

        // The knob means different things in the two phases: the attack takes the whole time to
        // reach 1, while the decay uses it as a time constant and is down to e^-1, about 0.368,
        // after it.
        const int decayTicks = (int) std::lround (c.seconds * kRate);
        for (int i = 0; i < decayTicks; ++i)
            f.tick (0.0f);
        EXPECT_NEAR (f.envValue, std::exp (-1.0), 0.02) << "fdec " << c.knob;
    }
}

TEST (TrackFilter, EnvelopeRaisesTheBandByBofs)
{
    // Band 65..262 Hz; bofs 32 lifts it four octaves while the envelope is up.
    auto p = bandParams (0, 16);
    p.fatk = 0.0f;
    p.fdec = 127.0f; // 10 s: flat over the 0.1 s measured
    p.bofs = 32.0f;

    for (bool restarted : { false, true })
    {
        TrackFilter f;
        f.prepare (kRate);
        f.beginBlock (p);
        if (restarted)
            f.restartEnvelope();

        // Without the envelope the probe lies four octaves above the 262 Hz edge, where the two
        // low-pass stages take off about 97 dB. With it the edge rises to 4186 Hz, onto the probe.
        // Over these 4448 samples a 10 s decay loses less than one percent, or about 0.04 octave.
        const auto y = runFilter (f, sine (4186.0, 4448, 0.25f, kRate));
        const double gainDb = toDb (amplitudeAt (y, 4186.0, kRate, 2048) / 0.25);
        if (restarted)
            EXPECT_NEAR (gainDb, -9.03, 1.0); // the envelope has fallen a little by then
        else
            EXPECT_LT (gainDb, -80.0);
    }
}

TEST (TrackFilter, ExtremeResonanceStaysBoundedWhileTheEnvelopeSweeps)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        TrackFilter f;
        f.prepare (rate);
        auto p = bandParams (0, 0, 127, 127);
        p.dist = 63.0f;
        p.fatk = 20.0f;
        p.fdec = 30.0f;
        p.bofs = 127.0f;
        p.wofs = 127.0f;

        uint32_t noise = 0x12345678u;
        float worst = 0.0f;
        bool finite = true;
        for (int i = 0; i < (int) rate * 4; ++i)
        {
            if (i % 512 == 0)
                f.beginBlock (p);
            // 6000 is not a multiple of 512, so restarts also fall in the middle of blocks.
            if (i % 6000 == 0)
                f.restartEnvelope();

            // This xorshift generator gives the same sequence on every run. It must not start from
            // zero, since it would then stay there.
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const float square = (i / 37) % 2 == 0 ? 1.0f : -1.0f;
            // The input switches every 24000 samples between a full-scale square wave with a
            // period of 74 samples and noise. The top 24 bits times 2^-23, less 1, give noise from
            // -1 up to just below 1.
            const float x = (i / 24000) % 2 == 0 ? square : (float) (noise >> 8) * 1.1920929e-7f - 1.0f;

            const float y = f.tick (x);
            // The separate flag is needed because std::max keeps its first argument when the
            // second is NaN, so a NaN output would leave worst unchanged.
            finite = finite && std::isfinite (y);
            worst = std::max (worst, std::abs (y));
        }
        EXPECT_TRUE (finite) << "rate " << rate;
        EXPECT_LT (worst, 100.0f) << "rate " << rate;
    }
}

TEST (TrackFilter, SilenceSettlesToExactZerosWithoutDenormals)
{
    TrackFilter f;
    f.prepare (kRate);
    // With a 10 Hz key the formula would put the edges at 2.5 and 5 Hz, so the floor holds both.
    // The Q of 18 there gives a decay time constant of about 0.57 s.
    auto p = bandParams (0, 8, 127, 127, 10.0f); // edges at the 10 Hz floor, slowest decay
    p.fdec = 0.0f;
    f.beginBlock (p);
    f.restartEnvelope();

    f.tick (1.0f);
    float last = 1.0f;
    // 40 s is about 70 time constants. Decay alone would still leave values around 1e-30, which
    // are normal floats, so the exact zeros below need the stages to drop tiny values themselves.
    for (int i = 0; i < 48000 * 40; ++i)
        last = f.tick (0.0f);

    EXPECT_EQ (last, 0.0f);
    EXPECT_EQ (f.envValue, 0.0f);
    // The output can be zero while a stage still holds a residue, so the states are checked too.
    for (const SvfStage* s : { &f.highPass1, &f.highPass2, &f.lowPass1, &f.lowPass2 })
        EXPECT_TRUE (s->stateIsZero());
}

//==============================================================================
TEST (PeakEq, GainAtTheCentreFrequencyFollowsEqg)
{
    struct Case { float eqf, eqg; double centreHz, expectedDb; };
    // Gain is 0.5625 dB per step of eqg, so 32 gives 18 dB and -64 gives -36 dB. The centre runs
    // geometrically from 30 Hz at eqf 0 to 16 kHz at 127, which puts 64 at 30 * 533.33^(64 / 127)
    // = 710 Hz.
    const Case cases[] = {
        { 64, 63, 710.161, 35.4375 }, { 64, -64, 710.161, -36.0 }, { 64, 32, 710.161, 18.0 },
        { 64, -16, 710.161, -9.0 }, { 0, 32, 30.0, 18.0 }, { 127, -32, 16000.0, -18.0 },
    };

    for (const auto& c : cases)
    {
        PeakEq eq;
        eq.prepare (kRate);
        eq.beginBlock (c.eqf, c.eqg);
        ASSERT_FALSE (eq.bypass);

        const auto x = sine (c.centreHz, 96000, 0.01f, kRate);
        std::vector<float> y (x.size());
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = eq.tick (x[i]);

        EXPECT_NEAR (toDb (amplitudeAt (y, c.centreHz, kRate, 48000) / 0.01), c.expectedDb, 0.1)
            << "eqf " << c.eqf << " eqg " << c.eqg;
    }
}

TEST (PeakEq, GainWithinAHundredthOfADbPassesTheInputUntouched)
{
    struct Case { float eqg; bool bypassed; };
    // The threshold falls between 0.0177 * 0.5625 = 0.00996 dB and 0.02 * 0.5625 = 0.01125 dB.
    const Case cases[] = { { 0.0f, true }, { 0.0177f, true }, { -0.0177f, true }, { 0.02f, false } };
    const auto x = sine (710.161, 4800, 0.5f, kRate);

    for (const auto& c : cases)
    {
        PeakEq eq;
        eq.prepare (kRate);
        eq.beginBlock (64.0f, c.eqg);
        EXPECT_EQ (eq.bypass, c.bypassed) << "eqg " << c.eqg;

        bool identical = true;
        // The comparison is exact on purpose: a bypassed stage must return the very same value,
        // and one just past the threshold must change at least one sample.
        for (float v : x)
            identical = identical && eq.tick (v) == v;
        EXPECT_EQ (identical, c.bypassed) << "eqg " << c.eqg;
    }
}

TEST (PeakEq, SilenceSettlesToExactZerosWithoutDenormals)
{
    // The narrowest, lowest band rings longest. The test process does not
    // flush denormals, as a host of the engine alone may not.
    PeakEq eq;
    eq.prepare (kRate);
    eq.beginBlock (0.0f, 63.0f);
    float y = eq.tick (1.0f);
    int subnormals = 0;

    // This is 3750 blocks, or 20 s. Calling beginBlock again for each block checks that setting
    // unchanged knobs does not disturb the decay.
    for (int block = 0; block < 48000 * 20 / 256; ++block)
    {
        eq.beginBlock (0.0f, 63.0f);
        for (int i = 0; i < 256; ++i)
        {
            y = eq.tick (0.0f);
            // Subnormals are counted at the output on each tick, since a tail could pass through
            // that range and still end at zero.
            subnormals += std::fpclassify (y) == FP_SUBNORMAL ? 1 : 0;
        }
    }

    EXPECT_EQ (subnormals, 0);
    EXPECT_EQ (y, 0.0f);
    EXPECT_EQ (eq.s1, 0.0f);
    EXPECT_EQ (eq.s2, 0.0f);
}

//==============================================================================
TEST (StageMath, RoundHalfAwayMatchesTheLibraryRoundForEveryKindOfValue)
{
    // 0.49999997 is the largest float below 0.5; adding 0.5 to it in single precision rounds up to
    // 1, which would give the wrong answer. 8388607.5 is the last value with a half, since floats
    // from 2^23 on are whole. 1e9 and above test magnitudes where going through an integer type
    // may overflow.
    std::vector<float> values = { 0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -2.5f, 0.49999997f, -0.49999997f,
                                  8388607.5f, -8388607.5f, 8388608.0f, 1.0e9f, -1.0e30f,
                                  std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::denorm_min() };
    // The sweep covers about -2500 to 2500 in sixteenths. The offset is zero for multiples of 7,
    // so exact halves such as 56 / 16 = 3.5 remain among the values just off them.
    for (int i = -40000; i <= 40000; ++i)
        values.push_back ((float) i * 0.0625f + (float) (i % 7) * 1.0e-3f);

    for (const float x : values)
    {
        const float expected = std::round (x), actual = roundHalfAway (x);
        // 0.0 == -0.0 is true, so the sign bit is compared separately; -0.49999997 must round to
        // -0.0.
        EXPECT_TRUE (actual == expected && std::signbit (actual) == std::signbit (expected)) << x;
    }

    EXPECT_TRUE (std::isnan (roundHalfAway (std::numeric_limits<float>::quiet_NaN())));
}

//==============================================================================
TEST (RateReducer, HoldsEachSampleForTheDesignedLength)
{
    struct Case { double rate; float srr; double holdSamples; };
    // The hold length is (rate / 2800)^(srr / 127), never below 1. At 48 kHz srr 127 gives 48000 /
    // 2800 = 17.14 samples and srr 64 gives 4.187.
    const Case cases[] = {
        { kRate, 0, 1.0 }, { kRate, 64, 4.18697 }, { kRate, 127, 17.142857 },
        { 44100.0, 127, 15.75 }, { 2000.0, 127, 1.0 }, // below 2.8 kHz nothing is reduced
    };

    for (const auto& c : cases)
    {
        RateReducer r;
        r.prepare (c.rate);
        r.beginBlock (c.srr);

        const int n = 100000;
        std::vector<float> y ((size_t) n);
        // Feeding the index makes each output name the tick at which it was taken. Floats hold
        // whole numbers up to 2^24 exactly, so 100000 is well within range.
        for (int i = 0; i < n; ++i)
            y[(size_t) i] = r.tick ((float) i); // every input distinct

        EXPECT_EQ (y[0], 0.0f) << "the first tick takes a sample";

        // Runs of one held value are floor or ceil of the hold length.
        int runs = 0, runStart = 0;
        bool lengthsOk = true;
        // The loop goes one step past the data to close the last run. That run may be cut short by
        // the end, so its length is not checked.
        for (int i = 1; i <= n; ++i)
        {
            if (i < n && y[(size_t) i] == y[(size_t) i - 1])
                continue;
            if (i < n)
            {
                const int run = i - runStart;
                lengthsOk = lengthsOk && run >= (int) std::floor (c.holdSamples) && run <= (int) std::ceil (c.holdSamples);
                EXPECT_EQ (y[(size_t) i], (float) i) << "a new hold takes the current input";
                ++runs;
            }
            runStart = i;
        }
        EXPECT_TRUE (lengthsOk) << "srr " << c.srr << " at " << c.rate;
        // The average shows that the fraction of the hold length is carried over. Holds of always
        // 4 samples would pass the length check for 4.187 but miss this one by over 4 percent. The
        // + 1 counts the last run.
        EXPECT_NEAR ((double) n / (runs + 1), c.holdSamples, c.holdSamples * 0.002) << "srr " << c.srr;
    }
}

//==============================================================================
namespace
{
struct DelayKnobs
{
    // The sign of dsnd picks the routing, negative for normal and positive for ping-pong, and its
    // size over 64 is the send level, so -64 sends at full level. dfb is also scaled by 64, and
    // with these defaults an echo returns unchanged.
    float dsnd = -64.0f, dtim = 64.0f, dfb = 0.0f, dbas = 0.0f, dwid = 127.0f, tempo = 120.0f;
};

// Runs the delay in 256-sample blocks over the inputs; returns the added echo.
void runDelay (TrackDelay& d, const DelayKnobs& k, const std::vector<float>& inLeft,
               const std::vector<float>& inRight, std::vector<float>& outLeft, std::vector<float>& outRight)
{
    // Besides sizing the outputs this clears them, so vectors reused from an earlier run add
    // nothing to the echo. inRight must be at least as long as inLeft.
    outLeft.assign (inLeft.size(), 0.0f);
    outRight.assign (inLeft.size(), 0.0f);
    for (size_t i = 0; i < inLeft.size(); ++i)
    {
        if (i % 256 == 0)
            d.beginBlock (k.dsnd, k.dtim, k.dfb, k.dbas, k.dwid, k.tempo);
        d.tick (inLeft[i], inRight[i], outLeft[i], outRight[i]);
    }
}

std::vector<float> impulse (size_t n, float level = 1.0f)
{
    std::vector<float> x (n, 0.0f);
    x[0] = level;
    return x;
}
} // namespace

TEST (TrackDelay, OneEchoAtTheTempoSyncedTime)
{
    struct Case { float dtim, tempo; int expectedSamples; };
    // The delay is dtim / 64 beats: 127 / 64 * 60 / 120 * 48000 = 47625 samples. The tempo is held
    // within 30 to 300, so 1000 acts like 300 and 10 like 30, and dtim 0 still gives one sample.
    const Case cases[] = {
        { 64, 120, 24000 }, { 32, 120, 12000 }, { 127, 120, 47625 }, { 64, 30, 96000 },
        { 64, 300, 9600 }, { 64, 1000, 9600 }, { 64, 10, 96000 }, { 0, 120, 1 }, { 127, 30, 190500 },
    };

    for (const auto& c : cases)
    {
        TrackDelay d;
        d.prepare (kRate);
        DelayKnobs k;
        k.dtim = c.dtim;
        k.tempo = c.tempo;

        const size_t n = (size_t) c.expectedSamples + 2000;
        std::vector<float> outL, outR;
        runDelay (d, k, impulse (n), impulse (n), outL, outR);

        // Exact arrival needs the first beginBlock after prepare to take the delay time at once;
        // only later changes may glide.
        EXPECT_EQ (outL[(size_t) c.expectedSamples], 1.0f) << "dtim " << c.dtim << " at " << c.tempo;
        EXPECT_EQ (outR[(size_t) c.expectedSamples], 1.0f);
        int stray = 0;
        for (size_t i = 0; i < n; ++i)
            if (i != (size_t) c.expectedSamples && (outL[i] != 0.0f || outR[i] != 0.0f))
                ++stray;
        EXPECT_EQ (stray, 0) << "dfb 0 gives exactly one echo";
    }
}

// The line holds 4.5 s: echoes written before its end and read after the
// write position has wrapped to its start arrive on time, tick by tick and
// in blocks whose planned reads cross the end.
TEST (TrackDelay, EchoesAcrossTheLineEndArriveOnTime)
{
    // At 48 kHz the line is 216000 samples. The first kick is written and read before the end, the
    // last is written after the wrap, and the others are written before it and read after: 192003
    // comes back at 216003.
    const size_t kicks[] = { 180000, 192003, 192006, 192050, 200001, 215990, 216010 };
    constexpr size_t kEcho = 24000; // dtim 64 at 120 BPM
    constexpr size_t n = 250000;

    std::vector<float> in (n, 0.0f);
    for (auto at : kicks)
        in[at] = 1.0f;

    DelayKnobs k;

    for (const int blockSize : { 1, 100, 256 })
    {
        TrackDelay d;
        d.prepare (kRate);
        std::vector<float> outL (n, 0.0f), outR (n, 0.0f);
        std::vector<TrackDelay::Tap> taps ((size_t) blockSize);

        for (size_t start = 0; start < n; start += (size_t) blockSize)
        {
            // The last block can be shorter: 250000 samples leave 144 for blocks of 256. Both
            // planTaps and the tick loop use this length.
            const int length = (int) std::min ((size_t) blockSize, n - start);
            d.beginBlock (k.dsnd, k.dtim, k.dfb, k.dbas, k.dwid, k.tempo);
            // The order matters: beginBlock sets the knobs, planTaps works out the reads for them,
            // the Runner ticks through those taps in order, and finish closes the block before the
            // next beginBlock.
            d.planTaps (taps.data(), length);

            TrackDelay::Runner echo (d);
            for (int i = 0; i < length; ++i)
                echo.tick (taps[(size_t) i], in[start + (size_t) i], in[start + (size_t) i],
                           outL[start + (size_t) i], outR[start + (size_t) i]);
            echo.finish();
        }

        int onTime = 0, stray = 0;
        for (size_t i = 0; i < n; ++i)
        {
            // For i below kEcho the unsigned subtraction wraps to a huge value that matches no
            // kick, so early samples count as silence expected.
            const bool expected = std::find (std::begin (kicks), std::end (kicks), i - kEcho) != std::end (kicks);
            onTime += expected && outL[i] == 1.0f && outR[i] == 1.0f;
            stray += ! expected && (outL[i] != 0.0f || outR[i] != 0.0f);
        }

        EXPECT_EQ (onTime, (int) std::size (kicks)) << "blocks of " << blockSize;
        EXPECT_EQ (stray, 0) << "blocks of " << blockSize;
    }
}

TEST (TrackDelay, FractionalDelaySplitsTheEchoBetweenNeighbours)
{
    TrackDelay d;
    d.prepare (kRate);
    DelayKnobs k;
    k.dtim = 100.0f;
    k.tempo = 133.0f; // 33834.586 samples
    std::vector<float> outL, outR;
    runDelay (d, k, impulse (36000), impulse (36000), outL, outR);

    // The read position is single precision: near 2^17 samples it resolves 1/64 sample.
    EXPECT_NEAR (outL[33834] + outL[33835], 1.0f, 1.0f / 64.0f);
    // The later neighbour gets the fraction 0.586 and the earlier one the remaining 0.414, as in
    // linear interpolation.
    EXPECT_NEAR (outL[33835], 0.586f, 1.0f / 64.0f);
    // The end index has to be exclusive, because sample 33834 already holds part of the echo.
    EXPECT_EQ (zanto::test::peak (outL, 0, 33834), 0.0f);
    EXPECT_EQ (zanto::test::peak (outL, 33836), 0.0f);
}

TEST (TrackDelay, PingPongSendsTheFirstEchoRightThenLeft)
{
    TrackDelay d;
    d.prepare (kRate);
    DelayKnobs k;
    k.dsnd = 63.0f; // ping-pong, send 63/64
    k.dfb = 64.0f;  // feedback 1
    const size_t n = 80000;
    std::vector<float> outL, outR;
    // Only the left side gets an impulse, so whatever appears on the right came through the cross
    // routing.
    runDelay (d, k, impulse (n), std::vector<float> (n, 0.0f), outL, outR);

    // The expected level is 0.984 * 0.7071, about 0.696.
    EXPECT_FLOAT_EQ (outR[24000], 63.0f / 64.0f * 0.70710677f) << "a left input echoes first on the right";
    EXPECT_EQ (zanto::test::peak (outL, 0, 48000), 0.0f);
    EXPECT_EQ (zanto::test::peak (outR, 0, 24000), 0.0f);
    EXPECT_EQ (zanto::test::peak (outR, 24001, 72000), 0.0f);
    // The second echo has been through the feedback high-pass, so a short window and a loose limit
    // are used instead of an exact value.
    EXPECT_GT (zanto::test::peak (outL, 48000, 48200), 0.3f) << "the second echo comes back on the left";

    // Normal routing keeps the sides apart.
    TrackDelay normal;
    normal.prepare (kRate);
    k.dsnd = -64.0f;
    runDelay (normal, k, impulse (n), std::vector<float> (n, 0.0f), outL, outR);
    EXPECT_EQ (outL[24000], 1.0f);
    EXPECT_EQ (zanto::test::peak (outR), 0.0f);
}

TEST (TrackDelay, EachRepeatIsScaledByTheFeedback)
{
    struct Case { float dfb; double ratio; };
    const Case cases[] = { { 16, 0.25 }, { 32, 0.5 }, { 48, 0.75 }, { 64, 1.0 } };
    const int delay = 12000; // dtim 32 at 120 BPM

    for (const auto& c : cases)
    {
        TrackDelay d;
        d.prepare (kRate);
        DelayKnobs k;
        k.dtim = 32.0f;
        k.dfb = c.dfb;

        const size_t n = (size_t) (3 * delay);
        auto burst = sine (1000.0, (int) n, 0.4f, kRate);
        // The 4800-sample burst is shorter than the 12000-sample delay, so the repeats do not
        // overlap and each can be measured alone.
        std::fill (burst.begin() + 4800, burst.end(), 0.0f);
        std::vector<float> outL, outR;
        runDelay (d, k, burst, burst, outL, outR);

        // Windows start once the 20 Hz feedback high-pass has settled on the burst.
        const float first = zanto::test::rms (outL, delay + 1800, delay + 4200);
        // Each window is 2400 samples, 50 whole periods of 1 kHz, and ends before the burst does,
        // so neither its phase nor the burst's edges affect the level.
        const float second = zanto::test::rms (outL, 2 * delay + 1800, 2 * delay + 4200);
        EXPECT_NEAR (first, 0.4f / std::sqrt (2.0f), 1.0e-4f) << "the first echo is unfiltered";
        EXPECT_NEAR (toDb (second / first), toDb (c.ratio), 0.1) << "dfb " << c.dfb;
    }
}

TEST (TrackDelay, FullFeedbackRingsOnButStaysBounded)
{
    TrackDelay d;
    d.prepare (kRate);
    DelayKnobs k;
    k.dtim = 8.0f;
    k.dfb = 127.0f; // 1.984
    k.dsnd = 63.0f;
    d.voiceIdle = false;

    const size_t n = 48000 * 10;
    auto burst = sine (440.0, (int) n, 1.0f, kRate);
    // The delay is 3000 samples, so the 4800-sample burst is still playing when its first echo
    // returns, and input and feedback add up in the loop.
    std::fill (burst.begin() + 4800, burst.end(), 0.0f);
    std::vector<float> outL, outR;
    runDelay (d, k, burst, burst, outL, outR);

    EXPECT_LE (zanto::test::peak (outL), 1.0f);
    EXPECT_LE (zanto::test::peak (outR), 1.0f);
    EXPECT_GT (zanto::test::rms (outL, (int) n - 48000), 0.1f) << "the loop sustains itself";
}

TEST (TrackDelay, IdleTailDecaysToExactZerosAndReportsSilent)
{
    TrackDelay d;
    d.prepare (kRate);
    EXPECT_TRUE (d.isSilent()) << "a cleared delay is silent";

    DelayKnobs k;
    k.dtim = 8.0f; // 3000 samples
    k.dfb = 40.0f; // 0.625
    d.voiceIdle = true;

    uint32_t noise = 0x9e3779b9u;
    float outL = 0.0f, outR = 0.0f;
    int reportedAt = -1;
    const int limit = 48000 * 30;
    for (int i = 0; i < limit && reportedAt < 0; ++i)
    {
        if (i % 256 == 0)
        {
            d.beginBlock (k.dsnd, k.dtim, k.dfb, k.dbas, k.dwid, k.tempo);
            // 4864 is 19 * 256, the first block start after the 4800-sample burst.
            if (i == 4864)
            {
                EXPECT_FALSE (d.isSilent()) << "ringing after the burst";
            }
            // Block 0 is left out because a cleared delay already reports silent before any input.
            if (d.isSilent() && i > 0)
                reportedAt = i;
        }
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        const float x = i < 4800 ? (float) (noise >> 8) * 1.1920929e-7f - 1.0f : 0.0f;
        d.tick (x, x, outL, outR);
    }
    // If silence was never reported, reportedAt is still -1 and this fails as well.
    ASSERT_GT (reportedAt, 4800 + d.length) << "silent only after a whole line of zeros";

    // From the report on, ticking silence adds exactly nothing.
    bool allZero = true;
    for (int i = 0; i < 48000 * 2; ++i)
    {
        if (i % 256 == 0)
            d.beginBlock (k.dsnd, k.dtim, k.dfb, k.dbas, k.dwid, k.tempo);
        float l = 0.0f, r = 0.0f;
        d.tick (0.0f, 0.0f, l, r);
        allZero = allZero && l == 0.0f && r == 0.0f;
    }
    EXPECT_TRUE (allZero);
    EXPECT_TRUE (d.isSilent());
    // The stored samples are checked directly, so the result does not rest on isSilent alone.
    for (float v : d.leftLine)
        ASSERT_EQ (v, 0.0f);
}

TEST (TrackDelay, SkippingASilentBlockMatchesTickingIt)
{
    TrackDelay ticked, skipped;
    for (TrackDelay* d : { &ticked, &skipped })
    {
        d->prepare (kRate);
        // This first block sets 24000 samples directly; the new dtim in the loop then starts a
        // glide to 12000.
        d->beginBlock (-64.0f, 64.0f, 40.0f, 0.0f, 127.0f, 120.0f);
    }

    // A new delay time glides in while both stay silent.
    for (int block = 0; block < 100; ++block)
    {
        float l = 0.0f, r = 0.0f;
        ticked.beginBlock (-64.0f, 32.0f, 40.0f, 0.0f, 127.0f, 120.0f);
        skipped.beginBlock (-64.0f, 32.0f, 40.0f, 0.0f, 127.0f, 120.0f);
        ASSERT_TRUE (skipped.isSilent());
        for (int i = 0; i < 256; ++i)
            ticked.tick (0.0f, 0.0f, l, r);
        // Skipping must move the write position and the glide by as much as 256 ticks would, or
        // the next echo after the silence would come at a different time. The checks below
        // therefore compare for exact equality.
        skipped.skipSilentBlock (256);
    }

    EXPECT_EQ (skipped.writePos, ticked.writePos);
    EXPECT_EQ (skipped.delaySamples, ticked.delaySamples);
    // 25600 samples of the 150 ms glide from 24000 towards 12000 samples.
    EXPECT_NEAR (ticked.delaySamples, 12000.0 + 12000.0 * std::exp (-25600.0 / 7200.0), 5.0);
}

//==============================================================================
TEST (VoiceStages, ProcessingAllocatesNothingAfterPrepare)
{
    TrackFilter filter;
    PeakEq eq;
    RateReducer reducer;
    TrackDelay delay;
    filter.prepare (kRate);
    eq.prepare (kRate);
    reducer.prepare (kRate);
    delay.prepare (kRate);

    const auto x = sine (220.0, 512, 0.5f, kRate);
    // The counter starts after the prepare calls and the test signal, whose allocations are
    // allowed.
    zanto::test::AllocationCounter counter;

    for (int block = 0; block < 200; ++block)
    {
        auto p = bandParams ((float) (block % 128), 60.0f, 90.0f, 90.0f);
        p.dist = 40.0f;
        p.bofs = 20.0f;
        filter.beginBlock (p);
        if (block % 10 == 0)
            filter.restartEnvelope();
        // block % 128 - 64 walks eqg through its whole range from -64 to 63, including 0, where
        // the EQ is bypassed.
        eq.beginBlock (64.0f, (float) (block % 128) - 64.0f);
        reducer.beginBlock ((float) (block % 128));
        delay.voiceIdle = block > 100;
        delay.beginBlock (block % 2 == 0 ? 40.0f : -40.0f, (float) (block % 128), 70.0f, 10.0f, 60.0f, 120.0f);
        if (delay.isSilent())
        {
            delay.skipSilentBlock (512);
            continue;
        }

        for (float v : x)
        {
            float l = 0.0f, r = 0.0f;
            const float held = reducer.tick (filter.tick (eq.tick (v)));
            delay.tick (held, held, l, r);
        }
    }

    EXPECT_EQ (counter.allocations(), 0u);
}
