/*
 * Checks the Sid6581 machine by rendering notes and measuring the samples, in a plain and a full
 * configuration. Knob arrays become a render spec, the spec drives a machine block by block, and
 * the left channel comes back for analysis. Tests that need the wave itself first run the output
 * DC blocker backwards, then match shapes, count resets or measure duty on the recovered levels,
 * which span -1 to 1. Most expected numbers are worked out here from formulas, so a change to a
 * constant in the machine has to be matched in these helpers and tables. Tests of carried-over
 * state keep one machine across renders; the others build a new one so that results can be
 * compared bit for bit.
 */
#include "engine/machines/MachineRegistry.h"
#include "engine/machines/Sid6581.h"
#include "support/Analysis.h"
#include "support/CountingAllocator.h"
#include "support/Render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace zanto;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// Knob values that pick each choice in the middle of its range.
enum Knob { kPw, kPwad, kPwrs, kWave, kMod, kMsrc, kMfrq, kTune };
// The WAVE knob is split into five equal parts of 0..127, each about 25.4 wide, so these values
// stay clear of the borders that WaveKnobPicksTheWaveform probes.
constexpr float kTri = 12.0f, kSaw = 40.0f, kPuls = 63.0f, kMix = 90.0f, kNois = 115.0f;
constexpr float kModOff = 0.0f, kModRing = 48.0f, kModSync = 80.0f, kModBoth = 127.0f;
constexpr float kFromKnob = 0.0f, kFromPreviousTrack = 127.0f;

const SidConfig kPlain {};
const SidConfig kFull { true, true, true };

struct Variant
{
    const char* name;
    SidConfig config;
};

// The configurations are copied, so kPlain and kFull have to be defined above this table. The name
// labels failure messages, and tests branch on config.drift where the two are expected to differ.
const Variant kVariants[] = { { "SID-6581", kPlain }, { "SID-2", kFull } };

/** A square-ish pulse of width 0.5 with no LFO, the chosen wave, no modulation, in tune. */
std::array<float, 8> plainKnobs (float wave)
{
    // The order must follow the Knob enum, since tests overwrite single entries by it. MFRQ 64
    // means a modulator at the note's own frequency, because mfrqFor (1.0) = 64.
    return { 64, 0, 127, wave, kModOff, kFromKnob, 64, 64 };
}

// Leaves beforeBlock unset; a caller that needs a per-block action adds it to the returned spec.
test::MachineRender makeSpec (float frequencyHz, const std::array<float, 8>& knobs, int numSamples, double rate = kRate)
{
    test::MachineRender spec;
    spec.sampleRate = rate;
    spec.blockSize = kBlock;
    spec.numSamples = numSamples;
    spec.frequencyHz = frequencyHz;
    spec.knobs = knobs;
    return spec;
}

std::vector<float> renderSid (const SidConfig& config, float frequencyHz, const std::array<float, 8>& knobs,
                              int numSamples, float syncHz = 0.0f, double rate = kRate)
{
    Sid6581 sid (config);
    auto spec = makeSpec (frequencyHz, knobs, numSamples, rate);
    // The sync frequency is handed over again ahead of each block, and 0 stands for a silent
    // previous track. The machine is captured by reference, so the spec must not be used after
    // this function returns.
    spec.beforeBlock = [&sid, syncHz] (int) { sid.setSyncFrequency (syncHz); };
    return test::renderMachine (sid, spec).left;
}

/** The plain machine's wave before its 5 Hz DC blocker: the blocker's
    difference equation run backwards from the rest state that prepare() leaves.
    Its rounding errors add up slowly, about 1e-5 over a second. */
std::vector<double> undoDcBlocker (const std::vector<float>& out, double rate = kRate)
{
    // The pole is worked out in single precision and only then widened. At 48 kHz it is about
    // 0.999346. It has to match the machine's own pole closely: the recursion below sums up its
    // input, so even a small mismatch would grow into a slope across the recovered wave.
    const double pole = 1.0f - 31.415928f / (float) rate;
    std::vector<double> raw (out.size());
    double previousRaw = 0.0, previousBlocked = 0.0;

    for (size_t i = 0; i < out.size(); ++i)
    {
        const double blocked = 2.0 * out[i]; // the machine adds half of the blocker's output
        // The blocker computes blocked = raw - previousRaw + pole * previousBlocked; this is that
        // equation solved for raw. Since each value builds on the one before, the input must start
        // at the first sample after prepare(), and a later excerpt would come out shifted.
        raw[i] = previousRaw + blocked - pole * previousBlocked;
        previousRaw = raw[i];
        previousBlocked = blocked;
    }
    return raw;
}

// The factor is 2 / 4095, so code 0 gives -1, code 4095 gives 1 and code 2048 lands just above 0,
// at about 0.00024.
double codeLevel (int code) { return code * 0.0004884005 - 1.0; }

int sawCode (double phase) { return std::min (4095, (int) (4096.0 * phase)); }
// The clamp matters at the peak: phase 0.5 gives 4096.0, one past the largest 12-bit code, and is
// held at 4095. Phase 0.25 gives 2048.
int triangleCode (double phase) { return std::min (4095, (int) (4096.0 * (phase < 0.5 ? 2.0 * phase : 2.0 * (1.0 - phase)))); }

/** One cycle of each pitched 12-bit wave at pulse width 0.5, in WAVE order. */
std::vector<double> referenceCycle (int wave, int period)
{
    std::vector<double> cycle ((size_t) period);
    for (int j = 0; j < period; ++j)
    {
        const double phase = (double) j / period;
        int code = 0;
        switch (wave)
        {
            case 0: code = triangleCode (phase); break;
            case 1: code = sawCode (phase); break;
            case 2: code = phase < 0.5 ? 4095 : 0; break;
            // MIX is the bitwise AND of the saw and triangle codes, silenced to code 0 in the
            // second half by the pulse. At phase 0.375 the saw is 1536 and the triangle 3072,
            // which share just one bit, giving 1024.
            default: code = phase < 0.5 ? (sawCode (phase) & triangleCode (phase)) : 0; break;
        }
        cycle[(size_t) j] = codeLevel (code);
    }
    return cycle;
}

/** Best Pearson correlation of x[start, start + period) with any rotation of cycle. */
double bestCorrelation (const std::vector<double>& x, int start, const std::vector<double>& cycle)
{
    const int period = (int) cycle.size();
    // Removes the mean and scales to unit energy, so that a plain dot product of two results is
    // their Pearson correlation. A constant input has no energy; it is divided by 1 instead and
    // stays all zeros, which correlates at 0 with anything.
    const auto centred = [] (std::vector<double> v) {
        double mean = 0.0;
        for (double s : v) mean += s;
        mean /= (double) v.size();
        double energy = 0.0;
        for (double& s : v) { s -= mean; energy += s * s; }
        for (double& s : v) s /= std::sqrt (energy > 0.0 ? energy : 1.0);
        return v;
    };

    const auto a = centred (std::vector<double> (x.begin() + start, x.begin() + start + period));
    const auto b = centred (cycle);
    double best = -1.0;
    // The phase at start is not known, so each rotation is tried. The cost grows with the square
    // of the period, about a million products per reference wave at 1024 samples.
    for (int shift = 0; shift < period; ++shift)
    {
        double sum = 0.0;
        for (int j = 0; j < period; ++j)
            sum += a[(size_t) j] * b[(size_t) ((j + shift) % period)];
        best = std::max (best, sum);
    }
    return best;
}

/** Which of TRI, SAW, PULS, MIX (0..3) the plain machine's wave is, 4 for
    noise, -1 for none of them. */
int classifyWave (const std::vector<double>& raw, int start, int period)
{
    int bestWave = -1;
    double best = 0.0;
    for (int wave = 0; wave < 4; ++wave)
    {
        const double c = bestCorrelation (raw, start, referenceCycle (wave, period));
        if (c > best) { best = c; bestWave = wave; }
    }
    // A clean wave has to match almost perfectly, which keeps similar shapes apart. Results from
    // 0.4 to 0.995 are reported as -1 rather than guessed. The answer 4 rests on the lack of a
    // match, so a flat stretch, with correlation 0, gives 4 as well.
    if (best > 0.995)
        return bestWave;
    return best < 0.4 ? 4 : -1;
}

/** Fraction of the samples in raw[start, start + count) above 0: the pulse's duty. */
double dutyOf (const std::vector<double>& raw, int start, int count)
{
    // The threshold 0 lies midway between the pulse's two levels. The count should cover whole
    // cycles, otherwise the result depends on where in the cycle it starts.
    int high = 0;
    for (int i = start; i < start + count; ++i)
        high += raw[(size_t) i] > 0.0 ? 1 : 0;
    return (double) high / count;
}

/** Downward jumps larger than half the range: one per cycle of a plain saw,
    one more at every sync reset. */
int countResets (const std::vector<double>& raw, int start, int count)
{
    // Compares each sample with the one before it, so start must be at least 1. The recovered saw
    // spans 2, so a full wrap drops by nearly 2 and a sync reset at mid-ramp by about 1; both pass
    // the 0.5 threshold, while the rising ramp does not.
    int resets = 0;
    for (int i = start; i < start + count; ++i)
        resets += raw[(size_t) i] - raw[(size_t) i - 1] < -0.5 ? 1 : 0;
    return resets;
}

double levelAt (const std::vector<float>& x, double hz) { return test::levelNear (x, hz, kRate); }

/** MFRQ knob value that puts the modulator at ratio times the note. */
float mfrqFor (double ratio) { return (float) (64.0 + 64.0 * std::log2 (ratio) / 3.0); }

} // namespace

//==============================================================================
TEST (SidMachine, ASteadyWaveSettlesToExactZeroWithoutDenormals)
{
    // A 0 Hz note holds the wave at one level; only the DC blocker moves,
    // decaying towards 0. The test process does not flush denormals, as a
    // host of the engine alone may not.
    for (const auto& v : kVariants)
    {
        // The blocker decays roughly as exp (-31.4 t), which takes a level near 1 into the
        // subnormal range of float after about 2.8 s. Six seconds therefore cover that crossing
        // and leave a last second in which the output must be exactly 0.
        const auto x = renderSid (v.config, 0.0f, plainKnobs (kTri), (int) (6.0 * kRate));

        int subnormals = 0;
        for (const float y : x)
            subnormals += std::fpclassify (y) == FP_SUBNORMAL ? 1 : 0;

        // Makes sure there was a level to decay, since a machine that is silent from the start
        // would meet the other two checks.
        EXPECT_GT (test::peak (x, 0, 256), 0.01f) << v.name;
        EXPECT_EQ (subnormals, 0) << v.name;
        EXPECT_EQ (test::peak (x, (int) (5.0 * kRate)), 0.0f) << v.name;
    }
}

TEST (SidMachine, LadderDacHasItsUnevenSteps)
{
    // Bit weights 2.4^k: the top bit alone is 2 * 1.4 * 2.4^11 / (2.4^12 - 1) - 1 of the range.
    double weights = 0.0, top = 0.0;
    for (int k = 0; k < 12; ++k)
    {
        // Widening 2.4f instead of writing 2.4 keeps the rounding of the single precision
        // constant, so the reference shares its exact value.
        const double w = std::pow ((double) 2.4f, k);
        weights += w;
        if (k == 11)
            top = w;
    }
    // The top bit carries 1.4 / 2.4 = 0.5833 of the total weight, which maps to 0.1667 on -1..1.
    // The eleven lower bits together carry the other 0.4167, which maps to -0.1667. Going from
    // code 2047 to 2048 thus jumps by a third of a unit.
    const double middle = 2.0 * top / weights - 1.0;

    for (const auto& variant : kVariants)
    {
        const Sid6581 sid (variant.config);
        EXPECT_EQ (sid.dacLevel (0), -1.0f) << variant.name;
        EXPECT_EQ (sid.dacLevel (4095), 1.0f) << variant.name;
        EXPECT_NEAR (sid.dacLevel (2048), middle, 1.0e-6) << variant.name;
        EXPECT_NEAR (sid.dacLevel (2048), 0.1667, 1.0e-4) << variant.name;
        EXPECT_NEAR (sid.dacLevel (2047), -0.1667, 1.0e-4) << variant.name;
        // The lowest bit has weight 1 out of a total of about 26086, so one step on the range of 2
        // is 2 / 26086 = 7.67e-5.
        EXPECT_NEAR (sid.dacLevel (1) - sid.dacLevel (0), 7.67e-5, 0.1e-5) << variant.name;

        for (int code = 1; code < Sid6581::kDacCodes; ++code) // a ratio above 2 keeps the ladder rising
            ASSERT_GT (sid.dacLevel (code), sid.dacLevel (code - 1)) << variant.name << " code " << code;
    }
}

TEST (SidMachine, WaveKnobPicksTheWaveform)
{
    struct Case { float wave; int expected; };
    // The cases sit on both sides of each border. One fifth of 127 is 25.4, so 25 is still TRI and
    // 26 is SAW; the next borders are 50.8, 76.2 and 101.6.
    const Case cases[] = {
        { 0, 0 }, { 25, 0 }, { 26, 1 }, { 40, 1 }, { 50, 1 }, { 51, 2 }, { 63, 2 },
        { 76, 2 }, { 77, 3 }, { 101, 3 }, { 102, 4 }, { 127, 4 },
    };

    // A whole number of samples per cycle lets one recovered cycle line up with the reference
    // sample by sample.
    constexpr int period = 1024; // 46.875 Hz
    for (const auto& c : cases)
    {
        const auto out = renderSid (kPlain, (float) kRate / period, plainKnobs (c.wave), 8 * period);
        EXPECT_EQ (classifyWave (undoDcBlocker (out), 6 * period, period), c.expected) << "WAVE " << c.wave;
    }
}

TEST (SidMachine, PlainSawIsTwelveBitAtHalfAmplitude)
{
    // At 1024 samples per cycle the saw moves by 4 codes a sample, so the highest code met is
    // around 4092, not 4095. The render is kept short because the error of undoing the blocker
    // grows with time: 1e-5 would already be 0.02 of a code, against the 0.05 allowed below.
    const auto out = renderSid (kPlain, 46.875f, plainKnobs (kSaw), 8192);
    const auto raw = undoDcBlocker (out);

    int lowest = 4095, highest = 0;
    for (size_t i = 0; i < raw.size(); ++i)
    {
        // The inverse of codeLevel(): a 12-bit wave must land on whole numbers here.
        const double code = (raw[i] + 1.0) / 0.0004884005;
        ASSERT_NEAR (code, std::round (code), 0.05) << "sample " << i;
        lowest = std::min (lowest, (int) std::round (code));
        highest = std::max (highest, (int) std::round (code));
    }
    // Full scale, -1..1 before the blocker; the machine adds half of it.
    EXPECT_EQ (lowest, 0);
    EXPECT_GE (highest, 4090);
}

TEST (SidMachine, PitchedWavesPlayTheTunedFrequency)
{
    const float waves[] = { kTri, kSaw, kPuls, kMix };
    const int notes[] = { 45, 57, 69, 81 };
    const float tunes[] = { 0.0f, 64.0f, 127.0f };

    for (const auto& variant : kVariants)
        for (float wave : waves)
            for (int note : notes)
                for (float tune : tunes)
                {
                    auto knobs = plainKnobs (wave);
                    knobs[kTune] = tune;
                    const float hz = test::noteToHz ((float) note);
                    const double expected = test::tunedPitch (hz, tune);

                    const auto out = renderSid (variant.config, hz, knobs, 65536 + 4096);
                    // The search range of 0.8 to 1.25 times the expected pitch leaves out the
                    // octaves above and below, so a strong harmonic cannot be taken for the
                    // fundamental.
                    const double measured = test::estimateFundamental (out, kRate, 0.8 * expected, 1.25 * expected);

                    // SID-2 drifts by up to 0.7 % around the note.
                    const double tolerance = variant.config.drift ? 0.008 : 0.002;
                    EXPECT_NEAR (measured / expected, 1.0, tolerance)
                        << variant.name << " WAVE " << wave << " note " << note << " tune " << tune;
                }
}

TEST (SidMachine, Sid2HoldsEachValueForASixThousandthOfASecond)
{
    struct Case { double rate; int hold; };
    // The hold is the sample rate divided by 6000: 48000 / 6000 = 8, and likewise 16 and 4.
    const Case cases[] = { { 48000.0, 8 }, { 96000.0, 16 }, { 24000.0, 4 } };

    for (const auto& c : cases)
    {
        const int numSamples = (int) c.rate / 2;
        const auto out = renderSid (kFull, 220.0f, plainKnobs (kSaw), numSamples, 0.0f, c.rate);
        ASSERT_GT (test::rms (out), 0.05f) << c.rate;

        // The first value is taken at sample 0, the next one hold - 1 samples later.
        int steppedGroups = 0;
        // With a hold of 8 the groups are samples 7..14, 15..22 and so on. Starting at 0 or 8
        // instead would mix two held values in one group. A last group that does not fit is left
        // out.
        for (int start = c.hold - 1; start + c.hold <= numSamples; start += c.hold)
        {
            float smallest = 1.0e9f, largest = 0.0f;
            bool positive = false, negative = false;
            for (int i = start; i < start + c.hold; ++i)
            {
                const float s = out[(size_t) i];
                smallest = std::min (smallest, std::abs (s));
                largest = std::max (largest, std::abs (s));
                positive |= s > 0.0f;
                negative |= s < 0.0f;
            }
            // The noise scales a held value by 0.93 to 1.07, which is always positive, so both
            // signs in one group would mean that the value changed inside it.
            ASSERT_FALSE (positive && negative) << c.rate << " group at " << start;

            // Every sample is one quantised level times 1 +- 7 % of noise.
            bool onALevel = largest == 0.0f;
            // Candidate levels are steps of 1/8 sent through a tanh curve and halved: step 1 gives
            // about 0.079, step 8 exactly 0.5 and step 24 about 0.69. All samples of a group must
            // fit the band of one and the same step. Bands of neighbouring high steps overlap, so
            // what is tested there is mainly the spread within the group, at most 1.07 / 0.93 or
            // about 15 %.
            for (int step = 1; step <= 24 && ! onALevel; ++step)
            {
                const double level = 0.5 * std::tanh (step * 0.125 * 0.9) / std::tanh (0.9);
                onALevel = largest <= level * 1.07 + 1.0e-6 && smallest >= level * 0.93 - 1.0e-6;
            }
            ASSERT_TRUE (onALevel) << c.rate << " group at " << start << ": " << smallest << " .. " << largest;

            // The first group is left out by start > c.hold, so the count covers changes between
            // two complete groups.
            steppedGroups += start > c.hold && out[(size_t) start] != out[(size_t) start - 1] ? 1 : 0;
        }
        EXPECT_GT (steppedGroups, 0) << c.rate;
    }
}

TEST (SidMachine, Sid2PitchDriftsAndSid6581StaysPut)
{
    constexpr int window = 8192;
    constexpr int numSamples = 48000 * 3;
    const float hz = 440.0f;

    for (const auto& variant : kVariants)
    {
        const auto out = renderSid (variant.config, hz, plainKnobs (kSaw), numSamples);
        double lowest = 1.0e9, highest = 0.0, sum = 0.0;
        int windows = 0;
        // Windows start every 50 ms and overlap. Their starts span 2.7 s, more than two cycles of
        // the 0.9 Hz drift, so both extremes are met and the average comes back close to the note.
        for (int start = 4096; start + window <= numSamples; start += 2400)
        {
            const std::vector<float> part (out.begin() + start, out.begin() + start + window);
            const double f = test::estimateFundamental (part, kRate, 400.0, 480.0, window);
            lowest = std::min (lowest, f);
            highest = std::max (highest, f);
            sum += f;
            ++windows;
        }

        EXPECT_NEAR (sum / windows / hz, 1.0, 0.003) << variant.name;
        if (variant.config.drift)
        {
            // +-0.7 % at 0.9 Hz, a little less once averaged over a window.
            EXPECT_GT (highest / lowest, 1.010) << variant.name;
            // The full swing would be 1.007 / 0.993 = 1.014, which lies between the two limits.
            EXPECT_LT (highest / lowest, 1.017) << variant.name;
        }
        else
        {
            EXPECT_LT (highest / lowest, 1.0005) << variant.name;
        }
    }
}

TEST (SidMachine, PulseWidthFollowsPwAndItsLfoWithinBounds)
{
    struct Case { float pw, pwad; double lowest, highest; };
    // The numbers fit a width of 0.03 + 0.94 * PW / 128, to which the LFO adds between 0 and 0.45
    // * PWAD / 127, held at 0.97. For PW 40 and PWAD 80 that is 0.324 at the bottom and 0.324 +
    // 0.283 = 0.607 at the top. The LFO widens the pulse but does not narrow it, so the lowest
    // duty is that of PW alone.
    const Case cases[] = {
        { 64, 0, 0.5, 0.5 },
        { 0, 0, 0.03, 0.03 },
        { 127, 0, 0.963, 0.963 },
        { 0, 127, 0.03, 0.48 },
        { 127, 127, 0.963, 0.97 },  // the LFO would go far past the top
        { 40, 80, 0.324, 0.607 },   // the defaults
        { 100, 127, 0.764, 0.97 },
    };

    constexpr int period = 512; // 93.75 Hz
    constexpr int numSamples = 48000 * 3 / 2; // beyond one 0.8 Hz LFO cycle
    for (const auto& c : cases)
    {
        auto knobs = plainKnobs (kPuls);
        knobs[kPw] = c.pw;
        knobs[kPwad] = c.pwad;
        const auto raw = undoDcBlocker (renderSid (kPlain, (float) kRate / period, knobs, numSamples));

        double lowest = 1.0, highest = 0.0;
        // Each window is exactly one cycle long, so its duty does not depend on the phase at which
        // it starts, and windows may begin at half cycles.
        for (int start = 2 * period; start + period <= numSamples; start += period / 2)
        {
            const double duty = dutyOf (raw, start, period);
            lowest = std::min (lowest, duty);
            highest = std::max (highest, duty);
        }

        EXPECT_NEAR (lowest, c.lowest, 0.01) << "PW " << c.pw << " PWAD " << c.pwad;
        EXPECT_NEAR (highest, c.highest, 0.01) << "PW " << c.pw << " PWAD " << c.pwad;
        // The hard limits are 0.03 and 0.97. The slack of two samples in 512, about 0.004, allows
        // for edges that fall between samples.
        EXPECT_GE (lowest, 0.03 - 2.0 / period) << "PW " << c.pw << " PWAD " << c.pwad;
        EXPECT_LE (highest, 0.97 + 2.0 / period) << "PW " << c.pw << " PWAD " << c.pwad;
    }
}

TEST (SidMachine, PwrsRestartsTheWidthLfoAtEachNote)
{
    // A second note half an LFO cycle after the first: running on, the LFO
    // sits near its top (width about 0.95); restarted, near 0.5.
    constexpr int period = 512;
    // Has to be a multiple of kBlock, because beforeBlock is called with block starts and compares
    // for equality; any other value would never trigger the note. 117 * 256 = 29952 samples is
    // 0.624 s, against half an LFO cycle of 0.625 s at 0.8 Hz.
    constexpr int secondNoteAt = 117 * kBlock; // ~0.62 s
    struct Case { float pwrs; double expectedDuty; };
    // The switch lies between 63 and 64. The duties are averages over the first cycle after the
    // note, during which the LFO keeps moving, hence 0.504 rather than 0.5.
    const Case cases[] = { { 127, 0.504 }, { 64, 0.504 }, { 63, 0.947 }, { 0, 0.947 } };

    for (const auto& c : cases)
    {
        Sid6581 sid (kPlain);
        auto knobs = plainKnobs (kPuls);
        knobs[kPwad] = 127;
        knobs[kPwrs] = c.pwrs;
        auto spec = makeSpec ((float) kRate / period, knobs, secondNoteAt + 4 * period);
        // Sends the same frequency again, so the note restart is the one thing that can change the
        // width. Both captures are references, and sid and spec outlive the render.
        spec.beforeBlock = [&sid, &spec] (int start) {
            if (start == secondNoteAt)
                sid.noteOn (spec.frequencyHz, 1.0f);
        };
        const auto raw = undoDcBlocker (test::renderMachine (sid, spec).left);

        EXPECT_NEAR (dutyOf (raw, secondNoteAt, period), c.expectedDuty, 0.01) << "PWRS " << c.pwrs;
    }
}

TEST (SidMachine, SyncFollowsTheModulatorFrequency)
{
    // The synced saw restarts at every cycle of the note, so it resets once
    // per cycle of its own and once more at the note's cycle.
    constexpr int period = 512; // 93.75 Hz
    const float hz = (float) kRate / period;
    struct Case { const char* what; float mod, source, mfrq, syncRatio; int resetsPerCycle; };
    // At ratio 2.5 the saw wraps twice and is then cut off at phase 0.5, which makes 3 resets per
    // cycle; at 3.5 it makes 4. Ratios ending in one half put the cut at mid-ramp, where the drop
    // of about 1 is easy to count, whereas at a whole ratio it would coincide with a wrap. The
    // 3.5x knob case also passes a track frequency of 7x, which must be ignored when MFRQ is the
    // source.
    const Case cases[] = {
        { "no modulation", kModOff, kFromPreviousTrack, 64, 2.5f, 1 },
        { "previous track at 2.5x", kModSync, kFromPreviousTrack, 64, 2.5f, 3 },
        { "previous track at 3.5x", kModSync, kFromPreviousTrack, 64, 3.5f, 4 },
        { "MFRQ at 2.5x", kModSync, kFromKnob, mfrqFor (2.5), 0.0f, 3 },
        { "MFRQ at 3.5x", kModSync, kFromKnob, mfrqFor (3.5), 7.0f, 4 },
        { "silent previous track", kModSync, kFromPreviousTrack, 64, 0.0f, 1 },
    };

    constexpr int cycles = 20;
    for (const auto& c : cases)
    {
        auto knobs = plainKnobs (kSaw);
        knobs[kMod] = c.mod;
        knobs[kMsrc] = c.source;
        knobs[kMfrq] = c.mfrq;
        const auto out = renderSid (kPlain, hz, knobs, 48000, c.syncRatio * hz);
        const auto raw = undoDcBlocker (out);

        // A window of 20 whole cycles contains the same number of resets wherever it starts. It
        // ends at sample 34240, inside the render.
        EXPECT_EQ (countResets (raw, 24000, cycles * period), c.resetsPerCycle * cycles) << c.what;
        // Sync changes the shape but not the repeat rate: the pitch must stay at the note although
        // the saw itself runs faster.
        EXPECT_NEAR (test::estimateFundamental (out, kRate, 0.8 * hz, 1.25 * hz, 32768), hz, 0.3) << c.what;
    }
}

TEST (SidMachine, RingMultipliesByTheModulatorSquare)
{
    // A square at the note times a square at the modulator has energy only at
    // sums and differences of their odd harmonics: none at the note itself.
    const float hz = 300.0f, modulatorHz = 411.0f;
    struct Case { const char* what; float source, mfrq, syncHz; };
    // The expected sidebands are 411 + 300 = 711 Hz and 411 - 300 = 111 Hz. No other pair of odd
    // harmonics falls back on 300 Hz, as that would need an even multiple of 411. This relies on
    // PW 64, since a width other than 0.5 brings in even harmonics.
    const Case cases[] = {
        { "previous track", kFromPreviousTrack, 64, modulatorHz },
        { "MFRQ", kFromKnob, mfrqFor (modulatorHz / hz), 0.0f },
    };

    for (const auto& c : cases)
    {
        auto knobs = plainKnobs (kPuls);
        knobs[kMsrc] = c.source;
        knobs[kMfrq] = c.mfrq;
        const auto plain = renderSid (kPlain, hz, knobs, 65536 + 4096, c.syncHz);
        knobs[kMod] = kModRing;
        const auto ring = renderSid (kPlain, hz, knobs, 65536 + 4096, c.syncHz);

        // MFRQ lands within a rounding error of 411 Hz; the bins are 0.73 Hz wide.
        const double note = levelAt (ring, hz);
        // The note is compared with the unmodulated render to show that it vanished, and then with
        // the sidebands to show that the energy moved there instead of being lost.
        EXPECT_LT (test::toDb (note / levelAt (plain, hz)), -30.0) << c.what;
        EXPECT_GT (test::toDb (levelAt (ring, modulatorHz + hz) / note), 20.0) << c.what;
        EXPECT_GT (test::toDb (levelAt (ring, modulatorHz - hz) / note), 20.0) << c.what;
    }
}

TEST (SidMachine, SilentPreviousTrackLeavesThePlainWave)
{
    const float mods[] = { kModRing, kModSync, kModBoth };
    for (const auto& variant : kVariants)
    {
        auto knobs = plainKnobs (kSaw);
        knobs[kMsrc] = kFromPreviousTrack;
        knobs[kMfrq] = 100; // not used: the previous track is the source
        const auto plain = renderSid (variant.config, 220.0f, knobs, 24000, 0.0f);

        for (float mod : mods)
        {
            knobs[kMod] = mod;
            // The comparison is exact, so modulation without a source must leave the signal path
            // bit for bit the same, not merely multiply by something close to 1.
            EXPECT_EQ (renderSid (variant.config, 220.0f, knobs, 24000, 0.0f), plain) << variant.name << " MOD " << mod;
            // Counterpart of the check above: with a track at 330 Hz the same knobs do change the
            // sound, so the equality is not due to a MOD setting without effect.
            EXPECT_NE (renderSid (variant.config, 220.0f, knobs, 24000, 330.0f), plain) << variant.name << " MOD " << mod;
        }
    }
}

TEST (SidMachine, NotesAtHalfTheRateOrAboveHoldThePhaseAndFadeToSilence)
{
    struct Case { float hz, tune; };
    // The last case starts below 24000 Hz and is meant to reach the limit through TUNE, so the
    // limit has to apply to the tuned pitch and not to the note as received.
    const Case cases[] = { { 24000, 64 }, { 30000, 64 }, { 100000, 64 }, { 23000, 127 } };
    const float waves[] = { kTri, kSaw, kPuls, kMix };

    for (const auto& variant : kVariants)
        for (const auto& c : cases)
            for (float wave : waves)
            {
                auto knobs = plainKnobs (wave);
                knobs[kTune] = c.tune;
                const auto out = renderSid (variant.config, c.hz, knobs, 48000);
                // A held phase is a constant level, which the DC blocker removes. By sample 36000,
                // or 0.75 s, it has decayed by a factor of about e^-23.6, far below the limit.
                EXPECT_LT (test::rms (out, 36000), 1.0e-5f) << variant.name << " " << c.hz << " Hz WAVE " << wave;
            }
}

TEST (SidMachine, NoiseRunsOnAcrossResetsWhileTheDriftRestarts)
{
    // Takes the machine by reference so that its state carries over from one render to the next,
    // which is what this test is about.
    const auto render = [] (Sid6581& sid, float wave) {
        return test::renderMachine (sid, makeSpec (440.0f, plainKnobs (wave), 4096)).left;
    };

    for (const auto& variant : kVariants)
    {
        Sid6581 first (variant.config), second (variant.config);
        const auto noise = render (first, kNois);
        EXPECT_GT (test::rms (noise), 0.1f) << variant.name;
        EXPECT_EQ (render (second, kNois), noise) << variant.name << ": every machine starts its noise alike";
        EXPECT_NE (render (first, kNois), noise) << variant.name << ": prepare() does not restart the noise";
        first.reset();
        EXPECT_NE (render (first, kNois), noise) << variant.name << ": reset() does not restart the noise";

        // The drift (and everything else a pitched wave uses) starts again.
        Sid6581 pitched (variant.config);
        const auto saw = render (pitched, kSaw);
        // Bit equality also covers the SID-2 variant, whose held levels carry noise of their own.
        // That noise has to restart with prepare() and reset(), unlike the noise wave.
        EXPECT_EQ (render (pitched, kSaw), saw) << variant.name;
        pitched.reset();
        EXPECT_EQ (render (pitched, kSaw), saw) << variant.name;
    }
}

TEST (SidMachine, AnalogStageShowsTheLadderAndTheBiasedClipper)
{
    // A saw through the ladder and the clipper alone: the clipper's bias makes
    // it lopsided, and the ladder's top bit makes a jump of half the range in
    // the middle of the ramp.
    const auto clip = [] (double dac) { return (std::tanh (2.6 * (dac + 0.3)) - std::tanh (0.78)) / std::tanh (2.6); };
    // Used just for its dacLevel() table, which LadderDacHasItsUnevenSteps expects to hold the
    // same key values in both configurations.
    const Sid6581 ladder (kPlain);

    // Sets the first flag alone, which leaves out the sample hold and drift that would blur the
    // shape of a single ramp.
    const auto raw = undoDcBlocker (renderSid (SidConfig { true, false, false }, 46.875f, plainKnobs (kSaw), 8192));
    double lowest = 0.0, highest = 0.0, largestRise = 0.0;
    for (size_t i = 2048; i < raw.size(); ++i)
    {
        lowest = std::min (lowest, raw[i]);
        highest = std::max (highest, raw[i]);
        largestRise = std::max (largestRise, raw[i] - raw[i - 1]);
    }

    EXPECT_NEAR (lowest, clip (-1.0), 0.005);  // about -1.62
    EXPECT_NEAR (highest, clip (1.0), 0.005);  // about +0.35
    // The ladder steps from about -0.167 to 0.167 here, which the clipper turns into a rise of
    // about 0.51. One sample spans 4 codes, so the measured rise includes a few tiny steps next to
    // the big one, well within the tolerance.
    EXPECT_NEAR (largestRise, clip (ladder.dacLevel (2048)) - clip (ladder.dacLevel (2047)), 0.02);
    EXPECT_GT (largestRise, 0.45);
}

TEST (SidMachine, Sid2SoundsApartFromSid6581)
{
    // The same knobs and note: SID-6581 moves every sample, SID-2 holds 7 of every 8.
    const auto plain = renderSid (kPlain, 220.0f, plainKnobs (kSaw), 48000);
    const auto full = renderSid (kFull, 220.0f, plainKnobs (kSaw), 48000);

    int heldPlain = 0, heldFull = 0;
    for (size_t i = 24000; i < 24800; ++i)
    {
        heldPlain += plain[i] == plain[i - 1] ? 1 : 0;
        // Held samples still differ by their noise of +-7 %, so two neighbours count as held when
        // they lie within about 15 % of each other. Of the 800 pairs, 700 fall inside a held
        // group, which leaves a margin to the limit of 650.
        heldFull += std::abs (full[i] - full[i - 1]) <= 0.15f * std::abs (full[i]) ? 1 : 0;
    }
    // The saw moves by 4096 * 220 / 48000, or about 19 codes a sample, so no two neighbours can be
    // equal.
    EXPECT_EQ (heldPlain, 0);
    EXPECT_GT (heldFull, 650);
    EXPECT_GT (test::rms (full), 0.1f);
    EXPECT_GT (test::rms (plain), 0.1f);
}

TEST (SidMachine, RegistryBuildsBothConfigurations)
{
    struct Case { const char* id; int index; SidConfig config; };
    const Case cases[] = { { "sid_6581", 20, kPlain }, { "sid_2", 22, kFull } };

    for (const auto& c : cases)
    {
        // The position in the registry is pinned along with the id, so moving either machine
        // within the list fails here. The assertion ends the test, because the lookups below
        // depend on this index.
        ASSERT_EQ (findMachine (c.id), c.index);
        auto machine = machineInfo (c.index).create();
        ASSERT_NE (dynamic_cast<Sid6581*> (machine.get()), nullptr) << c.id;

        auto spec = makeSpec (220.0f, {}, 8192);
        for (int k = 0; k < 8; ++k)
            spec.knobs[(size_t) k] = machineParamDefault (c.index, k);

        // The registry's choice of configuration is checked through the sound: a machine built
        // directly with the expected one must give identical samples from the same spec.
        Sid6581 expected (c.config);
        const auto out = test::renderMachine (*machine, spec).left;
        EXPECT_EQ (out, test::renderMachine (expected, spec).left) << c.id;
        EXPECT_GT (test::rms (out), 0.1f) << c.id;
    }
}

TEST (SidMachine, EmptyRenderChangesNothing)
{
    for (const auto& variant : kVariants)
    {
        Sid6581 a (variant.config), b (variant.config);
        // The noise wave is used because its generator keeps running state, so a single extra step
        // taken by an empty render would show in the continuation.
        const auto spec = makeSpec (440.0f, plainKnobs (kNois), 2048);
        test::renderMachine (a, spec);
        test::renderMachine (b, spec);

        float untouched = 0.25f;
        b.render (&untouched, 0);
        // A negative count must act like 0. One float stands in for the buffer, so any write would
        // show in untouched.
        b.render (&untouched, -3);
        EXPECT_EQ (untouched, 0.25f) << variant.name;
        EXPECT_EQ (test::continueMachine (a, spec, 2048).left, test::continueMachine (b, spec, 2048).left) << variant.name;
    }
}

TEST (SidMachine, RenderAllocatesNothingAfterPrepare)
{
    const float waves[] = { kTri, kSaw, kPuls, kMix, kNois };
    const float mods[] = { kModOff, kModRing, kModSync, kModBoth };

    for (const auto& variant : kVariants)
    {
        Sid6581 sid (variant.config);
        sid.prepare (kRate, kBlock);
        std::vector<float> buffer ((size_t) kBlock, 0.0f);

        // Has to come after prepare() and after the buffer is created, as both may allocate; from
        // here on the calls are those made while playing.
        test::AllocationCounter counter;
        for (float wave : waves)
            for (float mod : mods)
            {
                sid.setParam (kWave, wave);
                sid.setParam (kMod, mod);
                // Splits the two sources over the modes: off and ring at 48 use the knob, sync at
                // 80 and both at 127 use the previous track.
                sid.setParam (kMsrc, mod > 64.0f ? kFromPreviousTrack : kFromKnob);
                sid.setSyncFrequency (330.0f);
                sid.noteOn (220.0f, 1.0f);
                for (int b = 0; b < 8; ++b)
                    sid.render (buffer.data(), kBlock);
                sid.setFrequency (440.0f);
                sid.render (buffer.data(), kBlock);
                sid.noteOff();
                sid.render (buffer.data(), kBlock);
            }
        EXPECT_EQ (counter.allocations(), 0u) << variant.name;
    }
}

TEST (SidMachine, OutputStaysFiniteAndBoundedOverKnobExtremes)
{
    std::vector<std::array<float, 8>> knobSets;
    knobSets.push_back ({ 0, 0, 0, 0, 0, 0, 0, 0 });
    knobSets.push_back ({ 127, 127, 127, 127, 127, 127, 127, 127 });
    // Each knob in turn takes both ends, values outside 0..127 and NaN, while the others keep
    // ordinary settings. With the two sets above this makes 42, and the random sets below bring it
    // to 82.
    for (int k = 0; k < 8; ++k)
        for (float v : { 0.0f, 127.0f, -50.0f, 1000.0f, std::nanf ("") })
        {
            std::array<float, 8> knobs { 40, 80, 127, 63, 0, 0, 64, 64 };
            knobs[(size_t) k] = v;
            knobSets.push_back (knobs);
        }

    std::uint32_t seed = 12345u;
    for (int i = 0; i < 40; ++i)
    {
        std::array<float, 8> knobs {};
        for (auto& v : knobs)
        {
            // Unsigned arithmetic wraps at 2^32 by definition, so the sequence is the same on each
            // platform and a failing set number can be reproduced. The low 8 bits are dropped
            // because they repeat quickly in this kind of generator.
            seed = seed * 1664525u + 1013904223u;
            v = (float) ((seed >> 8) % 128u);
        }
        knobSets.push_back (knobs);
    }

    // The last two notes lie just below and well above half the sample rate, and the sync
    // frequencies include one above it, so both the played and the held phase are covered.
    const float notes[] = { 8.0f, 220.0f, 4000.0f, 23900.0f, 60000.0f };
    const float syncs[] = { 0.0f, 55.0f, 20000.0f, 90000.0f };

    for (const auto& variant : kVariants)
    {
        float loudest = 0.0f;
        for (size_t set = 0; set < knobSets.size(); ++set)
            for (float hz : notes)
                for (float sync : syncs)
                {
                    const auto out = renderSid (variant.config, hz, knobSets[set], 4096, sync);
                    // Must come before the peak is taken: std::max keeps its first argument when
                    // compared with NaN, so a NaN peak could go unnoticed in loudest.
                    ASSERT_TRUE (test::allFinite (out)) << variant.name << " set " << set << " " << hz << " Hz sync " << sync;
                    loudest = std::max (loudest, test::peak (out));
                }
        // A pulse that jumps from -1 to 1 after the blocker has settled gives a swing of up to 2,
        // halved to 1.0 at the output; the limit leaves 5 % above that.
        EXPECT_LE (loudest, 1.05f) << variant.name;
        // Shows that the bound was tested with real signal and not met by silence.
        EXPECT_GT (loudest, 0.3f) << variant.name;
    }
}
