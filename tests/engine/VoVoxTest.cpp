/*
 * Renders single notes of the VoVo6 machine offline and checks consonant timing, levels, formant
 * positions, noise continuity and robustness. Most tests build an array of eight knob values with
 * voxKnobs, pass it through makeSpec and renderMachine, and measure the samples that come back.
 * Renders through renderVox use a new machine each time, so two of them can be compared sample by
 * sample. Tests about state kept between notes hold on to one machine instead. Expected lengths
 * and formant frequencies are computed here independently, so changing the machine's timing or
 * formant formulas means changing these helpers too.
 */
#include "engine/machines/MachineRegistry.h"
#include "engine/machines/VoVo6.h"
#include "support/Analysis.h"
#include "support/CountingAllocator.h"
#include "support/Render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace zanto;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// The order is the machine's parameter order: these values index both the knob arrays and
// setParam.
enum Knob { kVoc1, kVoc2, kVsw, kVoic, kCons, kClen, kCvol, kTune };
// V-SW settings: at 127 the vowel follows the consonant, at 0 the note falls silent after it.
constexpr float kVowelAfter = 127.0f, kSilentAfter = 0.0f;

/** The CONS knob value in the middle of a consonant's range. */
float consValue (int index) { return (float) ((index + 0.5) * 127.0 / 21.0); }

// Looks up a row by its exact name, so tests don't depend on row numbers. An unknown name records
// a failure and yields row 0, which keeps the result usable as an index.
int consonantNamed (const char* name)
{
    for (int i = 0; i < kVoxConsonantCount; ++i)
        if (std::strcmp (kVoxConsonants[i].name, name) == 0)
            return i;
    ADD_FAILURE() << "no consonant " << name;
    return 0;
}

/** A voiced vowel (the default VOC1 and VOC2), the given consonant, in tune. */
std::array<float, 8> voxKnobs (const char* consonant = "-", float vsw = kVowelAfter, float clen = 64.0f)
{
    // Listed in Knob order. VOIC 0 gives pure voice without breath, and CVOL 64 is the level at
    // which consonant noise has a ratio of 1.
    return { 102, 28, vsw, 0, consValue (consonantNamed (consonant)), clen, 64, 64 };
}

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

std::vector<float> renderVox (const std::array<float, 8>& knobs, int numSamples, float frequencyHz = 110.0f,
                              double rate = kRate)
{
    // A fresh machine starts its noise at the same point each time, which is what makes exact
    // comparisons between two renders possible.
    VoVo6 vox;
    return test::renderMachine (vox, makeSpec (frequencyHz, knobs, numSamples, rate)).left;
}

// Compares with exact zero, so even the faintest sample counts as sound. Returns -1 when the whole
// signal is silent.
int firstNonZero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return (int) i;
    return -1;
}

int lastNonZero (const std::vector<float>& x)
{
    // The index is unsigned, so it is tested before the decrement. The body sees size - 1 down to
    // 0, and an empty vector skips the loop.
    for (size_t i = x.size(); i-- > 0;)
        if (x[i] != 0.0f)
            return (int) i;
    return -1;
}

/** Power spectrum of x[start, end) averaged over half-overlapping windows
    of `size`, then smoothed over three bins. */
std::vector<double> averagedSpectrum (const std::vector<float>& x, int start, int end, int size = 2048)
{
    std::vector<double> sum ((size_t) size / 2 + 1, 0.0);
    // Only whole windows count, and a remainder shorter than `size` is dropped. For 2400 to 18000
    // with size 2048 the step is 1024, giving 14 windows. A range shorter than one window leaves
    // the spectrum at zero.
    for (int at = start; at + size <= end; at += size / 2)
    {
        const auto mag = test::magnitudeSpectrum (x, at, size);
        for (size_t k = 0; k < sum.size() && k < mag.size(); ++k)
            sum[k] += mag[k] * mag[k];
    }

    // The first and last bins stay zero because they lack a neighbour. The three-bin sums are not
    // divided by three, since only comparisons between bins matter.
    std::vector<double> smooth (sum.size(), 0.0);
    for (size_t k = 1; k + 1 < sum.size(); ++k)
        smooth[k] = sum[k - 1] + sum[k] + sum[k + 1];
    return smooth;
}

/** The frequency of the spectrum's largest bin between loHz and hiHz. */
double peakHz (const std::vector<double>& spectrum, double loHz, double hiHz, int size = 2048, double rate = kRate)
{
    // `size` and `rate` must match those behind the spectrum, or the bins map to wrong
    // frequencies. At 48000 Hz and 2048 samples a bin is 23.4 Hz wide, so a tolerance of 40 or 45
    // Hz is just under two bins.
    const double binHz = rate / size;
    // Rounding up keeps the search from starting below loHz. On a tie the lower bin wins.
    size_t best = (size_t) std::ceil (loHz / binHz);
    for (size_t k = best; k < spectrum.size() && k * binHz <= hiHz; ++k)
        if (spectrum[k] > spectrum[best])
            best = k;
    return best * binHz;
}

// Maps VOC1 0 to 127 onto 250 to 850 Hz; the default 102 gives about 732 Hz.
double vowelF1 (float voc1) { return voc1 / 127.0f * 600.0f + 250.0f; }
// Maps VOC2 0 to 127 onto 700 to 2500 Hz; the default 28 gives about 1097 Hz.
double vowelF2 (float voc2) { return voc2 / 127.0f * 1800.0f + 700.0f; }

/** Length of a fricative or sonorant in samples for a CLEN value. */
int clenSamples (float clen, double rate)
{
    // The division is in float, the rest in double, and the result is truncated. Tests compare
    // this length to the exact sample, so the rounding matters. At 48000 Hz, CLEN 0 gives 960
    // samples and CLEN 64 gives 10151.
    return (int) (((double) (clen / 127.0f) * 0.38 + 0.02) * rate);
}

} // namespace

//==============================================================================
TEST (VoVox, ConsKnobPicksTheConsonant)
{
    struct Case { float cons; int index; };
    // With 21 choices each range is 127 / 21, about 6.05 wide, so 6 still falls in row 0 and 7 in
    // row 1. The end value 127 would compute to 21 and must stay at 20; values outside the knob's
    // range are held to the first or last row.
    std::vector<Case> cases = { { 0, 0 }, { 6, 0 }, { 7, 1 }, { 127, 20 }, { 200, 20 }, { -3, 0 } };
    for (int i = 0; i < kVoxConsonantCount; ++i)
        cases.push_back ({ consValue (i), i });

    for (const auto& c : cases)
    {
        VoVo6 vox;
        vox.prepare (kRate, kBlock);
        vox.setParam (kCons, c.cons);
        vox.noteOn (220.0f, 1.0f);
        EXPECT_EQ (vox.consonantIndex(), c.index) << "CONS " << c.cons;
    }

    // The rows are in the order of the knob's choice texts.
    const auto& cons = machineInfo (findMachine ("vo_vo6")).params[kCons];
    // Fatal, because the loop below indexes the choice texts by consonant row.
    ASSERT_EQ (cons.choiceCount, kVoxConsonantCount);
    for (int i = 0; i < kVoxConsonantCount; ++i)
        EXPECT_STREQ (cons.choices[i], kVoxConsonants[i].name) << i;
}

TEST (VoVox, StopsPlayTheirClosureThenTheirBurst)
{
    // Voiceless stops: 35 ms of silent closure, then 14 ms of noise, then
    // (V-SW OFF) nothing.
    struct Rate { double rate; int closure, burst; };
    // Fractions of a sample are dropped: at 44100 Hz, 35 ms is 1543.5 and becomes 1543, and 14 ms
    // is 617.4 and becomes 617.
    const Rate rates[] = { { 44100.0, 1543, 617 }, { 48000.0, 1680, 672 }, { 96000.0, 3360, 1344 } };
    const char* stops[] = { "P", "T", "K" };

    for (const auto& r : rates)
        for (const char* stop : stops)
        {
            const auto out = renderVox (voxKnobs (stop, kSilentAfter), (int) (r.rate * 0.2), 110.0f, r.rate);
            // Exact positions: at 48000 Hz the first sound is at sample 1680 and the last at 1680
            // + 672 - 1 = 2351. This also requires the burst's first and last samples to be
            // non-zero.
            EXPECT_EQ (firstNonZero (out), r.closure) << stop << " at " << r.rate;
            EXPECT_EQ (lastNonZero (out), r.closure + r.burst - 1) << stop << " at " << r.rate;

            // With V-SW ON the vowel follows the burst.
            const auto withVowel = renderVox (voxKnobs (stop, kVowelAfter), (int) (r.rate * 0.2), 110.0f, r.rate);
            EXPECT_GT (test::rms (withVowel, r.closure + r.burst + 2000), 0.01f) << stop << " at " << r.rate;
        }
}

TEST (VoVox, VoicedStopsHoldAVoiceBarAtTheirGainDuringClosure)
{
    // During the closure the source is the vowel's own, scaled by the row's
    // voice gain; breath shares the same noise, so the sum scales alike.
    struct Case { const char* stop; float gain; bool burstNoise; };
    const Case cases[] = { { "B", 0.35f, false }, { "D", 0.25f, true }, { "G", 0.25f, true } };
    constexpr int closure = 1680, burst = 672;

    // The reference is the plain vowel with some breath mixed in, so voice and noise are both
    // covered by the comparison.
    auto vowelKnobs = voxKnobs ("-");
    vowelKnobs[kVoic] = 30;
    const auto vowel = renderVox (vowelKnobs, 9600);
    const float vowelPeak = test::peak (vowel, 0, closure);
    // The error limit below is relative to this peak, so a silent vowel would leave nothing to
    // measure against.
    ASSERT_GT (vowelPeak, 0.01f);

    for (const auto& c : cases)
    {
        auto knobs = voxKnobs (c.stop, kSilentAfter);
        knobs[kVoic] = 30;
        const auto out = renderVox (knobs, 9600);

        float worst = 0.0f;
        for (int i = 0; i < closure; ++i)
            worst = std::max (worst, std::abs (out[(size_t) i] - c.gain * vowel[(size_t) i]));
        EXPECT_LT (worst, 1.0e-5f * vowelPeak) << c.stop;

        // Afterwards the formants only ring out; "B" has no burst noise.
        const float burstLevel = test::rms (out, closure + burst / 2, closure + burst);
        // Starts 2400 samples (50 ms) after the burst, so the formants have had time to ring out.
        // The limit below is a thousandth of the closure level, or 60 dB down.
        const float tail = test::rms (out, closure + burst + 2400, 9600);
        EXPECT_LT (tail, 1.0e-3f * test::rms (out, 0, closure)) << c.stop;
        if (c.burstNoise)
        {
            EXPECT_GT (burstLevel, 10.0f * tail) << c.stop;
        }
    }
}

TEST (VoVox, FricativesHissForClenThenFallSilent)
{
    const char* fricatives[] = { "F", "H", "S", "SJ", "TJ", "TH" }; // those without voice
    const float clens[] = { 0, 64, 127 };
    const double rates[] = { 44100.0, 48000.0 };

    for (double rate : rates)
        for (float clen : clens)
        {
            const int expected = clenSamples (clen, rate);
            // Checks the helper itself against the formula in double precision; one sample of
            // slack allows for truncation.
            EXPECT_NEAR (expected, (clen / 127.0 * 0.38 + 0.02) * rate, 1.0); // 20 to 400 ms

            for (const char* fricative : fricatives)
            {
                // The extra 4000 samples give room to catch any sound that runs past the expected
                // end.
                const auto out = renderVox (voxKnobs (fricative, kSilentAfter, clen), expected + 4000, 110.0f, rate);
                EXPECT_EQ (firstNonZero (out), 0) << fricative << " CLEN " << clen << " at " << rate;
                EXPECT_EQ (lastNonZero (out), expected - 1) << fricative << " CLEN " << clen << " at " << rate;
            }
        }
}

TEST (VoVox, CvolScalesTheConsonantNoise)
{
    // The same noise sequence, so the hiss scales by CVOL / 64 exactly; at 0
    // there is none, and without a consonant CVOL changes nothing.
    struct Case { float cvol; float ratio; };
    const Case cases[] = { { 0, 0.0f }, { 32, 0.5f }, { 127, 127.0f / 64.0f } };

    // Rendered at CVOL 64, so it stands for ratio 1; CVOL 32 must then give exactly half of each
    // sample, within the tolerance.
    const auto reference = renderVox (voxKnobs ("S", kSilentAfter), 4800);
    const auto vowel = renderVox (voxKnobs ("-"), 4800);
    for (const auto& c : cases)
    {
        auto knobs = voxKnobs ("S", kSilentAfter);
        knobs[kCvol] = c.cvol;
        const auto out = renderVox (knobs, 4800);
        // Fatal, so a wrong level reports its first bad sample and not thousands of them.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (out[i], c.ratio * reference[i], 1.0e-5f) << "CVOL " << c.cvol << " sample " << i;

        auto vowelKnobs = voxKnobs ("-");
        vowelKnobs[kCvol] = c.cvol;
        EXPECT_EQ (renderVox (vowelKnobs, 4800), vowel) << "CVOL " << c.cvol;
    }
}

TEST (VoVox, SonorantsSoundForClenThenFallSilent)
{
    const char* sonorants[] = { "J", "L", "M", "N", "R", "RR", "V" };
    const float clen = 64.0f;
    const int length = clenSamples (clen, kRate);

    for (const char* sonorant : sonorants)
    {
        const auto out = renderVox (voxKnobs (sonorant, kSilentAfter, clen), length + 4800);
        // The last 10 ms of the consonant, so a sound that fades out too early fails as well.
        const float during = test::rms (out, length - 480, length);
        EXPECT_GT (during, 0.01f) << sonorant;
        // Unlike the fricatives, no exact last sample is expected here, because the formants ring
        // on. The level is taken from 50 to 100 ms after the end.
        EXPECT_LT (test::rms (out, length + 2400, length + 4800), 1.0e-3f * during) << sonorant;
    }
}

TEST (VoVox, SonorantsBendTheFormantsThenGlideToTheVowel)
{
    // Breath through the formants shows their envelope. CLEN 127 holds the
    // consonant's formants for 400 ms; then they glide (25 ms) to VOC1 and VOC2.
    const char* sonorants[] = { "J", "L", "M", "N", "R", "RR" };
    const double voc1 = vowelF1 (127), voc2 = vowelF2 (127); // 850 and 2500 Hz

    for (const char* sonorant : sonorants)
    {
        const auto& row = kVoxConsonants[consonantNamed (sonorant)];
        // Noise added by the row itself would blur the envelope that the breath is meant to
        // reveal.
        EXPECT_EQ (row.noiseGain, 0.0f) << sonorant;

        auto knobs = voxKnobs (sonorant, kVowelAfter, 127);
        knobs[kVoc1] = 127;
        knobs[kVoc2] = 127;
        knobs[kVoic] = 127;
        const auto out = renderVox (knobs, 48000);

        // The hold lasts about 19200 samples, so 2400 to 18000 lies inside it and skips the onset.
        const auto bent = averagedSpectrum (out, 2400, 18000);
        // Halfway between the two formants, so each search range contains one of them and the
        // louder cannot be mistaken for the other.
        const double split = 0.5 * (row.f1Hz + row.f2Hz);
        EXPECT_NEAR (peakHz (bent, row.f1Hz - 150.0, split), row.f1Hz, 45.0) << sonorant;
        EXPECT_NEAR (peakHz (bent, split, row.f2Hz + 250.0), row.f2Hz, 45.0) << sonorant;

        // The hold plus the 1200-sample glide ends near sample 20400; starting at 24000 leaves
        // only the settled vowel.
        const auto vowel = averagedSpectrum (out, 24000, 48000);
        const double vowelSplit = 0.5 * (voc1 + voc2);
        EXPECT_NEAR (peakHz (vowel, voc1 - 150.0, vowelSplit), voc1, 45.0) << sonorant;
        EXPECT_NEAR (peakHz (vowel, vowelSplit, voc2 + 150.0), voc2, 45.0) << sonorant;
    }
}

TEST (VoVox, VowelFormantsPeakAtVoc1AndVoc2)
{
    struct Case { float voc1, voc2; };
    const Case cases[] = { { 102, 28 }, { 0, 127 }, { 40, 10 }, { 64, 80 }, { 20, 60 } };
    constexpr float pitch = 98.0f;

    for (const auto& c : cases)
    {
        const double f1 = vowelF1 (c.voc1), f2 = vowelF2 (c.voc2);
        const double split = 0.5 * (f1 + f2);

        // Breath: the spectral envelope itself.
        auto knobs = voxKnobs ("-");
        knobs[kVoc1] = c.voc1;
        knobs[kVoc2] = c.voc2;
        knobs[kVoic] = 127;
        const auto breath = averagedSpectrum (renderVox (knobs, 48000), 4800, 48000);
        EXPECT_NEAR (peakHz (breath, f1 - 150.0, split), f1, 40.0) << c.voc1 << "/" << c.voc2;
        EXPECT_NEAR (peakHz (breath, split, f2 + 250.0), f2, 40.0) << c.voc1 << "/" << c.voc2;

        // Voice: the loudest harmonic in each region is one next to the formant.
        knobs[kVoic] = 0;
        // One long window separates the harmonics clearly: a bin is 0.73 Hz wide, so harmonics of
        // 98 Hz lie about 134 bins apart. The first 4800 samples are extra, to skip the onset.
        const auto voiced = renderVox (knobs, 65536 + 4800, pitch);
        const auto mag = test::magnitudeSpectrum (voiced, 4800, 65536);
        const auto harmonicLevel = [&] (int h) {
            // The nearest bin to harmonic h; for h = 1 this is 134. Looking three bins to either
            // side covers rounding and the spread of the peak.
            const int centre = (int) std::lround (h * pitch * 65536 / kRate);
            double best = 0.0;
            for (int k = centre - 3; k <= centre + 3; ++k)
                best = std::max (best, mag[(size_t) k]);
            return best;
        };
        const auto loudestHarmonic = [&] (double loHz, double hiHz) {
            int best = (int) std::ceil (loHz / pitch);
            for (int h = best; h * pitch <= hiHz; ++h)
                if (harmonicLevel (h) > harmonicLevel (best))
                    best = h;
            return best * (double) pitch;
        };
        // The lower limit never drops below the pitch, because harmonic 0 would make the bin index
        // negative. A formant usually falls between two harmonics, so the loudest may be up to one
        // pitch away.
        EXPECT_NEAR (loudestHarmonic (std::max (pitch * 1.0, f1 - 150.0), split), f1, pitch) << c.voc1 << "/" << c.voc2;
        EXPECT_NEAR (loudestHarmonic (split, f2 + 250.0), f2, pitch) << c.voc1 << "/" << c.voc2;
    }
}

TEST (VoVox, NoConsonantPlaysTheVowelAtOnceWhateverVswSays)
{
    const auto withVowel = renderVox (voxKnobs ("-", kVowelAfter), 24000);
    const auto vswOff = renderVox (voxKnobs ("-", kSilentAfter), 24000);

    EXPECT_EQ (withVowel, vswOff);
    // A few samples of leeway, since a waveform may start at exactly zero.
    EXPECT_LT (firstNonZero (withVowel), 4);
    EXPECT_GT (test::rms (withVowel, 19200), 0.01f);
}

TEST (VoVox, SilenceAfterAConsonantLastsUntilTheNextNote)
{
    VoVo6 vox;
    auto spec = makeSpec (110.0f, voxKnobs ("S", kSilentAfter, 0), 4800);
    const auto hiss = test::renderMachine (vox, spec).left;
    EXPECT_EQ (lastNonZero (hiss), clenSamples (0, kRate) - 1);

    spec.knobs = voxKnobs ("-", kSilentAfter);
    // Knobs and note go straight to the machine that has just fallen silent, so the vowel must
    // start from that state and not from a fresh one.
    for (int k = 0; k < 8; ++k)
        vox.setParam (k, spec.knobs[(size_t) k]);
    vox.noteOn (110.0f, 1.0f);
    EXPECT_GT (test::rms (test::continueMachine (vox, spec, 9600).left, 4800), 0.01f);
}

TEST (VoVox, NotesAtHalfTheRateOrAboveSilenceTheVoiceButNotTheBreath)
{
    struct Case { float hz, tune; };
    // 24000 Hz is exactly half the rate, the lowest pitch that must be silent. The last case
    // starts below the limit, and TUNE 127 lifts it over.
    const Case cases[] = { { 24000, 64 }, { 30000, 64 }, { 1.0e6f, 64 }, { 23000, 127 } };

    for (const auto& c : cases)
    {
        auto knobs = voxKnobs ("-");
        knobs[kTune] = c.tune;
        // Exactly zero, not just quiet: with VOIC 0 there is no breath to hear either.
        EXPECT_EQ (test::peak (renderVox (knobs, 9600, c.hz)), 0.0f) << c.hz;

        knobs[kVoic] = 64;
        EXPECT_GT (test::rms (renderVox (knobs, 9600, c.hz), 4800), 0.005f) << c.hz;
    }
}

TEST (VoVox, NoiseRunsOnAcrossNotesAndResets)
{
    auto knobs = voxKnobs ("S", kVowelAfter);
    knobs[kVoic] = 127;
    const auto spec = makeSpec (110.0f, knobs, 4800);

    // The order of renders matters: `second` must be new when compared with the first pass of
    // `first`, while each later pass of `first` continues from wherever its noise has got to.
    VoVo6 first, second;
    const auto noise = test::renderMachine (first, spec).left;
    EXPECT_EQ (test::renderMachine (second, spec).left, noise) << "every machine starts its noise alike";
    EXPECT_NE (test::renderMachine (first, spec).left, noise) << "prepare() does not restart the noise";
    first.reset();
    EXPECT_NE (test::renderMachine (first, spec).left, noise) << "reset() does not restart the noise";
}

TEST (VoVox, AVowelHasTheSameLevelAtEveryRate)
{
    // The sustained vowel of a low and a high note, without breath.
    for (const float hz : { 110.0f, 440.0f })
    {
        const auto levelAt = [hz] (double rate)
        {
            const auto x = renderVox (voxKnobs(), (int) (0.6 * rate), hz, rate);
            // Skips the first 0.2 s and compares in decibels; the 0.1 dB allowed below is about
            // 1.2 percent in amplitude.
            return test::toDb (test::rms (x, (int) (0.2 * rate)));
        };

        const float at48 = levelAt (48000.0);
        EXPECT_NEAR (levelAt (44100.0), at48, 0.1f) << hz << " Hz";
        EXPECT_NEAR (levelAt (96000.0), at48, 0.1f) << hz << " Hz";
    }
}

TEST (VoVox, RegistryBuildsIt)
{
    const int index = findMachine ("vo_vo6");
    // Pins the entry's position in the registry, so moving it fails here. Fatal, because the index
    // is used to build the machine.
    ASSERT_EQ (index, 21);
    auto machine = machineInfo (index).create();
    ASSERT_NE (dynamic_cast<VoVo6*> (machine.get()), nullptr);

    auto spec = makeSpec (220.0f, {}, 9600);
    for (int k = 0; k < 8; ++k)
        spec.knobs[(size_t) k] = machineParamDefault (index, k);

    VoVo6 expected;
    const auto out = test::renderMachine (*machine, spec).left;
    // Sample for sample equal, which shows that the registry's machine is an ordinary VoVo6 with
    // no extra setup.
    EXPECT_EQ (out, test::renderMachine (expected, spec).left);
    EXPECT_GT (test::rms (out), 0.01f);
}

TEST (VoVox, EmptyRenderChangesNothing)
{
    // Both machines get the same history, and only `b` receives the empty calls, so any later
    // difference comes from those calls.
    VoVo6 a, b;
    const auto spec = makeSpec (220.0f, voxKnobs ("M", kSilentAfter), 1024);
    test::renderMachine (a, spec);
    test::renderMachine (b, spec);

    float untouched = 0.25f;
    b.render (&untouched, 0);
    b.render (&untouched, -3);
    EXPECT_EQ (untouched, 0.25f);
    // CLEN 64 lasts 10151 samples, so the empty calls come in mid-consonant and this stretch
    // crosses its end. A counter or oscillator moved by them would show up as a mismatch.
    EXPECT_EQ (test::continueMachine (a, spec, 24000).left, test::continueMachine (b, spec, 24000).left);
}

TEST (VoVox, RenderAllocatesNothingAfterPrepare)
{
    VoVo6 vox;
    vox.prepare (kRate, kBlock);
    // Must be allocated before the counter starts, or it would be counted.
    std::vector<float> buffer ((size_t) kBlock, 0.0f);

    test::AllocationCounter counter;
    for (int consonant = 0; consonant < kVoxConsonantCount; ++consonant)
    {
        vox.setParam (kCons, consValue (consonant));
        vox.setParam (kVoic, 40.0f);
        // Alternates so that both the vowel and the silent ending are rendered while counting.
        vox.setParam (kVsw, consonant % 2 == 0 ? kVowelAfter : kSilentAfter);
        vox.noteOn (110.0f + 10.0f * consonant, 1.0f);
        // Twelve blocks are 3072 samples, enough to pass a stop's closure and burst (2352
        // samples).
        for (int b = 0; b < 12; ++b)
            vox.render (buffer.data(), kBlock);
        vox.setFrequency (330.0f);
        vox.render (buffer.data(), kBlock);
        vox.noteOff();
        vox.render (buffer.data(), kBlock);
    }
    EXPECT_EQ (counter.allocations(), 0u);
}

TEST (VoVox, OutputStaysFiniteAndBoundedOverKnobExtremes)
{
    std::vector<std::array<float, 8>> knobSets;
    for (int consonant = 0; consonant < kVoxConsonantCount; ++consonant)
        for (float extreme : { 0.0f, 127.0f })
        {
            // Every consonant with every other knob at one end.
            std::array<float, 8> knobs;
            knobs.fill (extreme);
            knobs[kCons] = consValue (consonant);
            knobSets.push_back (knobs);

            // Both formants on the same frequency: the loudest vowel there is.
            knobs = { 106.0f, 5.0f, 127.0f, extreme, consValue (consonant), 127.0f, 127.0f, 64.0f };
            knobSets.push_back (knobs);
        }
    // One knob at a time is set below its range, above it or to NaN, so a failing set points to
    // the knob responsible.
    for (int k = 0; k < 8; ++k)
        for (float v : { -50.0f, 1000.0f, std::nanf ("") })
        {
            auto knobs = voxKnobs ("Z");
            knobs[(size_t) k] = v;
            knobSets.push_back (knobs);
        }

    // A fixed seed makes the random sets the same on every run, so a reported set number can be
    // reproduced.
    std::uint32_t seed = 777u;
    for (int i = 0; i < 40; ++i)
    {
        std::array<float, 8> knobs {};
        for (auto& v : knobs)
        {
            // Unsigned arithmetic wraps by definition. The knob value comes from bits 8 to 14,
            // giving 0 to 127, because the lowest bits of such a generator repeat after short
            // cycles.
            seed = seed * 1664525u + 1013904223u;
            v = (float) ((seed >> 8) % 128u);
        }
        knobSets.push_back (knobs);
    }

    // 750 Hz sits close to both formants of the VOC1 106 and VOC2 5 sets (about 751 and 771 Hz).
    // 23900 Hz is above half the rate at 44100 Hz but below it at 96000 Hz, and 60000 Hz is above
    // it at both.
    const float notes[] = { 8.0f, 55.0f, 220.0f, 750.0f, 4000.0f, 23900.0f, 60000.0f };
    const double rates[] = { 44100.0, 96000.0 };

    float loudest = 0.0f;
    for (double rate : rates)
        for (size_t set = 0; set < knobSets.size(); ++set)
            for (float hz : notes)
            {
                const auto out = renderVox (knobSets[set], (int) (rate * 0.12), hz, rate);
                // Checked before the peak is folded in: std::max (loudest, NaN) returns loudest
                // and would hide a NaN.
                ASSERT_TRUE (test::allFinite (out)) << "set " << set << " " << hz << " Hz at " << rate;
                loudest = std::max (loudest, test::peak (out));
            }
    // Both formants on one harmonic stack two resonances of Q 10 or more:
    // about 10 at worst (780 Hz with VOC1 113 and VOC2 6).
    EXPECT_LE (loudest, 16.0f);
    // Guards against passing on silence, which would satisfy every check above.
    EXPECT_GT (loudest, 0.3f);
}
