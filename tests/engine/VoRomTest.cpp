// VO-ROM rendered offline and measured: pitch in every mode, unison voices,
// vowel offsets per note, the vowel sequence's timing and crossfade, the
// octave tables, the vowel tables' formants, GRIT, the chorus, the formant
// bank's low-note boost, the vocoder (alone and in the mixer), and the
// real-time rules (no allocation, finite bounded output at every extreme).

#include "engine/TrackMixer.h"
#include "engine/machines/VoRom.h"
#include "engine/machines/VoRomTables.h"
#include "support/Analysis.h"
#include "support/CountingAllocator.h"
#include "support/Render.h"
#include "support/SpectralPeaks.h"
#include "support/ToneAnalysis.h"
#include "support/TrackRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

using namespace zanto;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kFft = 65536;

enum ModeIndex { kTabl = 0, kChor, kRobo, kForm, kWseq, kVoco };
const char* const kModeNames[] = { "TABL", "CHOR", "ROBO", "FORM", "WSEQ", "VOCO" };

// Knob values in the middle of a choice, and vowel positions 0..4 exactly.
float modeKnob (int mode) { return ((float) mode + 0.5f) * 127.0f / 6.0f; }
float voicesKnob (int voices) { return ((float) voices - 0.5f) * 127.0f / 4.0f; }
float vseqKnob (int choice) { return ((float) choice + 0.5f) * 127.0f / 5.0f; }
float vowelKnob (float position) { return position * 127.0f / 4.0f; }

/** VOWL, MODE, GRIT, VOIC, DETN, CHOR, VSEQ, TUNE: one voice, in tune, no
    GRIT or chorus. */
std::array<float, 8> romKnobs (int mode, float vowl = 64.0f)
{
    return { vowl, modeKnob (mode), 0.0f, voicesKnob (1), 0.0f, 0.0f, 0.0f, 64.0f };
}

std::vector<float> noise (int numSamples, float amplitude, std::uint32_t seed = 0x2545F491u)
{
    std::vector<float> x ((size_t) numSamples);
    for (auto& v : x)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        v = amplitude * ((float) (seed >> 8) * (1.0f / 8388608.0f) - 1.0f);
    }
    return x;
}

std::vector<float> sine (int numSamples, double hz, float amplitude, double rate = kRate)
{
    std::vector<float> x ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * hz * i / rate);
    return x;
}

/** A note rendered from prepare on; input (when given) is the external input
    on both channels, following the blocks. */
test::Audio renderRom (Machine& machine, const std::array<float, 8>& knobs, float hz, int numSamples,
                       const std::vector<float>* input = nullptr, double rate = kRate, int block = kBlock)
{
    test::MachineRender spec;
    spec.sampleRate = rate;
    spec.blockSize = block;
    spec.numSamples = numSamples;
    spec.frequencyHz = hz;
    spec.knobs = knobs;
    spec.beforeBlock = [&machine, input] (int start)
    {
        if (input != nullptr)
            machine.setExternalInput (input->data() + start, input->data() + start);
        else
            machine.setExternalInput (nullptr, nullptr);
    };
    return test::renderMachine (machine, spec);
}

test::Audio renderFreshRom (const std::array<float, 8>& knobs, float hz, int numSamples,
                            const std::vector<float>* input = nullptr, double rate = kRate)
{
    VoRom rom;
    return renderRom (rom, knobs, hz, numSamples, input, rate);
}

/** Harmonic levels in dB of f0 = rate / period, over whole periods. */
std::vector<double> harmonicsDb (const std::vector<float>& x, int start, int size, double f0, int count)
{
    std::vector<double> db;
    for (int k = 1; k <= count; ++k)
        db.push_back (test::toDb (test::toneAmplitude (x, start, size, k * f0, kRate)));
    return db;
}

/** The index of the reference profile closest to the measured one. */
int nearestProfile (const std::vector<double>& measured, const std::vector<std::vector<double>>& references)
{
    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();

    for (size_t r = 0; r < references.size(); ++r)
    {
        double d = 0.0;
        for (size_t k = 0; k < measured.size(); ++k)
            d += (measured[k] - references[r][k]) * (measured[k] - references[r][k]);

        if (d < bestDistance)
        {
            bestDistance = d;
            best = (int) r;
        }
    }

    return best;
}

/** Energy between loHz and hiHz in dB, over the last kFft samples. */
double bandDb (const std::vector<float>& x, double loHz, double hiHz)
{
    const auto mag = test::magnitudeSpectrum (x, (int) x.size() - kFft, kFft);
    return 10.0 * std::log10 (std::max (test::bandEnergy (mag, kRate, kFft, loHz, hiHz), 1.0e-300));
}

/** The same relative to the whole band, 20 Hz .. 20 kHz. */
double relativeBandDb (const std::vector<float>& x, double loHz, double hiHz)
{
    return bandDb (x, loHz, hiHz) - bandDb (x, 20.0, 20000.0);
}

/** Energy-weighted mean of log2 (frequency) over 100 Hz .. 16 kHz. */
double spectralCentreOctaves (const std::vector<float>& x)
{
    const auto mag = test::magnitudeSpectrum (x, (int) x.size() - kFft, kFft);
    const double binHz = kRate / kFft;
    double sum = 0.0, weight = 0.0;

    for (int k = (int) (100.0 / binHz); k < (int) (16000.0 / binHz); ++k)
    {
        const double e = mag[(size_t) k] * mag[(size_t) k];
        sum += e * std::log2 (k * binHz);
        weight += e;
    }

    return sum / weight;
}
} // namespace

//==============================================================================
TEST (VoRom, RendersNothingBeforePrepareOrWithoutANote)
{
    const float frequencies[] = { 0.0f, -220.0f, std::numeric_limits<float>::quiet_NaN() };

    for (int mode = 0; mode < 6; ++mode)
    {
        SCOPED_TRACE (kModeNames[mode]);
        const auto input = noise (2048, 0.5f);
        std::vector<float> out (2048, 0.0f);

        // Not prepared: no tables, no sound, whatever the note.
        VoRom unprepared;
        for (int k = 0; k < 8; ++k)
            unprepared.setParam (k, romKnobs (mode)[(size_t) k]);
        unprepared.setExternalInput (input.data(), input.data());
        unprepared.noteOn (440.0f, 1.0f);
        unprepared.render (out.data(), 2048);
        EXPECT_EQ (test::peak (out), 0.0f);

        for (float hz : frequencies)
        {
            const auto audio = renderFreshRom (romKnobs (mode), hz, 4096, &input);
            EXPECT_EQ (test::peak (audio.left), 0.0f) << hz << " Hz";
        }
    }
}

TEST (VoRom, EveryModePlaysTheTunedNote)
{
    const int notes[] = { 45, 57, 69, 81 };
    const float tunes[] = { 0.0f, 64.0f, 127.0f };
    const auto input = noise (70000, 0.5f);

    for (int mode = 0; mode < 6; ++mode)
        for (int note : notes)
            for (float tune : tunes)
            {
                auto knobs = romKnobs (mode, 40.0f);
                knobs[7] = tune;
                const float hz = test::noteToHz ((float) note);
                const double expected = hz * std::pow (2.0, std::min (1.0, (tune - 64.0) / 64.0) * 100.0 / 1200.0);

                const auto audio = renderFreshRom (knobs, hz, 69632, mode == kVoco ? &input : nullptr);
                const double measured = test::estimateFundamental (audio.left, kRate, 0.8 * expected, 1.25 * expected);

                EXPECT_NEAR (measured / expected, 1.0, 0.002)
                    << kModeNames[mode] << " note " << note << " tune " << tune << ": " << measured << " Hz";
            }
}

TEST (VoRom, UnisonVoicesSpreadByDetuneAtEqualGains)
{
    // Above 4800 Hz a voice is a single sine (octave table 5), so each voice
    // is one spectral line.
    struct Case { int voices; float detune; std::vector<double> cents; };
    const Case cases[] = {
        { 1, 0.0f,   { 0.0 } },
        { 1, 127.0f, { 0.0 } },                   // one voice never detunes
        { 2, 127.0f, { -30.0, 30.0 } },
        { 3, 127.0f, { -30.0, 0.0, 30.0 } },
        { 4, 127.0f, { -30.0, -10.0, 10.0, 30.0 } },
        { 4, 63.5f,  { -15.0, -5.0, 5.0, 15.0 } },
        { 2, 25.0f,  { -5.9055, 5.9055 } },
    };

    const float hz = 5000.0f;
    const auto single = renderFreshRom (romKnobs (kTabl), hz, kFft + 4096);
    const auto reference = test::spectralLines (single.left, kRate, 4000.0, 6000.0, 40.0);
    ASSERT_EQ (reference.size(), 1u);

    for (const auto& c : cases)
    {
        auto knobs = romKnobs (kTabl);
        knobs[3] = voicesKnob (c.voices);
        knobs[4] = c.detune;

        const auto audio = renderFreshRom (knobs, hz, kFft + 4096);
        const auto lines = test::spectralLines (audio.left, kRate, 4000.0, 6000.0, 40.0);

        ASSERT_EQ (lines.size(), c.cents.size()) << c.voices << " voices, DETN " << c.detune;

        for (size_t v = 0; v < lines.size(); ++v)
        {
            const double cents = 1200.0 * std::log2 (lines[v].hz / hz);
            EXPECT_NEAR (cents, c.cents[v], 0.2) << c.voices << " voices, DETN " << c.detune << ", voice " << v;
            EXPECT_NEAR (lines[v].level / reference[0].level, 1.0 / std::sqrt ((double) c.voices), 0.01)
                << c.voices << " voices, DETN " << c.detune << ", voice " << v;
        }
    }
}

//==============================================================================
TEST (VoRom, VowelOffsetStepsWithEachNote)
{
    // One TABL voice at 200 Hz: its harmonics name the vowel it plays.
    constexpr float kHz = 200.0f;
    constexpr int kPeriod = 240, kWindow = 40 * kPeriod, kHarmonics = 12;

    std::vector<std::vector<double>> references;
    for (int v = 0; v < 5; ++v)
    {
        const auto audio = renderFreshRom (romKnobs (kTabl, vowelKnob ((float) v)), kHz, 24000);
        references.push_back (harmonicsDb (audio.left, 24000 - kWindow, kWindow, kHz, kHarmonics));
    }

    struct Case { int vseq; float vowl; std::vector<int> vowels; };
    const Case cases[] = {
        { 0, 0.0f,   { 0, 0, 0, 0, 0, 0 } },
        { 1, 0.0f,   { 0, 1, 0, 1, 0, 1 } },     // "2"
        { 2, 0.0f,   { 0, 1, 2, 0, 1, 2 } },     // "3": offsets 0, 1, 2, 0, ...
        { 3, 0.0f,   { 0, 1, 2, 3, 0, 1 } },     // "4"
        { 4, 0.0f,   { 0, 1, 2, 3, 4, 0 } },     // "5"
        { 1, 127.0f, { 4, 3, 4, 3, 4, 3 } },     // 4 + 1 folds back to 3
        { 4, 127.0f, { 4, 3, 2, 1, 0, 4 } },
        { 2, 63.5f,  { 2, 3, 4, 2, 3, 4 } },
    };

    for (const auto& c : cases)
    {
        auto knobs = romKnobs (kTabl, c.vowl);
        knobs[6] = vseqKnob (c.vseq);

        VoRom rom;
        test::MachineRender spec;
        spec.knobs = knobs;
        spec.frequencyHz = kHz;
        spec.numSamples = 14400;
        auto audio = test::renderMachine (rom, spec);

        for (size_t note = 0; note < c.vowels.size(); ++note)
        {
            if (note > 0)
            {
                rom.noteOff();
                rom.noteOn (kHz, 1.0f);
                audio = test::continueMachine (rom, spec, 14400);
            }

            const auto profile = harmonicsDb (audio.left, 14400 - kWindow, kWindow, kHz, kHarmonics);
            EXPECT_EQ (nearestProfile (profile, references), c.vowels[note])
                << "VSEQ " << c.vseq << " VOWL " << c.vowl << " note " << note;
        }
    }
}

TEST (VoRom, VowelSequenceStepsEverySixteenthWithItsCrossfade)
{
    // The sequence against two machines that hold one vowel each (a tempo so
    // slow that they never step): before the step the output is the first
    // vowel, across the crossfade a linear blend, then the second vowel.
    struct Case { float bpm; double rate; int stepLength; int crossfade; };
    const Case cases[] = {
        { 120.0f, 48000.0, 6000, 384 },
        { 90.0f,  44100.0, 7350, 352 },
        { 133.0f, 48000.0, 5414, 384 },
        { 0.0f,   48000.0, 6000, 384 },  // no tempo reads as 120
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.bpm << " bpm at " << c.rate);
        const int numSamples = 2 * c.stepLength + 100;
        const float hz = 220.0f;

        auto renderAt = [&] (float vowl, float vseq, float bpm)
        {
            VoRom rom;
            auto knobs = romKnobs (kWseq, vowl);
            knobs[6] = vseq;
            test::MachineRender spec;
            spec.sampleRate = c.rate;
            spec.numSamples = numSamples;
            spec.frequencyHz = hz;
            spec.knobs = knobs;
            spec.beforeBlock = [&rom, bpm] (int) { rom.setTempo (bpm); };
            return test::renderMachine (rom, spec).left;
        };

        const auto sequence = renderAt (0.0f, vseqKnob (1), c.bpm); // "2": vowels 0, 1, 0, ...
        const auto first = renderAt (0.0f, 0.0f, 2.0f);
        const auto second = renderAt (vowelKnob (1.0f), 0.0f, 2.0f);

        const int stepAt = c.stepLength - 1; // the sample on which the counter reaches the step length
        double worst = 0.0;

        for (int i = 0; i < 2 * c.stepLength - 1; ++i)
        {
            const double u = std::clamp ((double) (i - stepAt) / c.crossfade, 0.0, 1.0);
            const double expected = (1.0 - u) * first[(size_t) i] + u * second[(size_t) i];
            worst = std::max (worst, std::abs (sequence[(size_t) i] - expected));
        }

        EXPECT_LT (worst, 2.0e-6);

        // The fade really runs: half-way through it, both vowels are heard.
        const int mid = stepAt + c.crossfade / 2;
        double differs = 0.0;
        for (int i = mid - 20; i < mid + 20; ++i)
            differs = std::max (differs, (double) std::abs (first[(size_t) i] - second[(size_t) i]));
        EXPECT_GT (differs, 0.01);

        // The next step goes back to vowel 0, one step length later.
        const int nextAt = 2 * c.stepLength - 1;
        double worstNext = 0.0;
        for (int i = nextAt + c.crossfade; i < numSamples; ++i)
            worstNext = std::max (worstNext, (double) std::abs (sequence[(size_t) i] - first[(size_t) i]));
        EXPECT_LT (worstNext, 2.0e-6);
    }
}

TEST (VoRom, VowelSequenceFollowsItsPatternOrItsCycle)
{
    constexpr float kHz = 200.0f;
    constexpr int kStep = 6000, kWindow = 4800, kHarmonics = 12;

    // Held vowels of the second table family for comparison.
    std::vector<std::vector<double>> references;
    for (int v = 0; v < 5; ++v)
    {
        VoRom rom;
        test::MachineRender spec;
        spec.knobs = romKnobs (kWseq, vowelKnob ((float) v));
        spec.frequencyHz = kHz;
        spec.numSamples = 12000;
        spec.beforeBlock = [&rom] (int) { rom.setTempo (2.0f); };
        const auto audio = test::renderMachine (rom, spec);
        references.push_back (harmonicsDb (audio.left, 12000 - kWindow, kWindow, kHz, kHarmonics));
    }

    struct Case { int vseq; float vowl; std::vector<int> vowels; };
    const Case cases[] = {
        // OFF: offsets 2, -1, 1, -2, 2, 0, -1, 0 after the first step.
        { 0, 63.5f, { 2, 4, 1, 3, 0, 4, 2, 1, 2 } },
        { 0, 0.0f,  { 0, 2, 0, 1, 0, 2, 0, 0, 0 } },  // offsets below 0 clamp to vowel 0
        { 4, 0.0f,  { 0, 1, 2, 3, 4, 0, 1, 2, 3 } },  // "5"
        { 2, 127.0f, { 4, 3, 2, 4, 3, 2, 4, 3, 2 } }, // "3", folding back from 4
    };

    for (const auto& c : cases)
    {
        auto knobs = romKnobs (kWseq, c.vowl);
        knobs[6] = vseqKnob (c.vseq);
        const auto audio = renderFreshRom (knobs, kHz, kStep * (int) c.vowels.size());

        for (size_t s = 0; s < c.vowels.size(); ++s)
        {
            const auto profile = harmonicsDb (audio.left, (int) s * kStep + 1000, kWindow, kHz, kHarmonics);
            EXPECT_EQ (nearestProfile (profile, references), c.vowels[s])
                << "VSEQ " << c.vseq << " VOWL " << c.vowl << " step " << s;
        }
    }
}

//==============================================================================
TEST (VoRom, OctaveTableFollowsTheHighestVoice)
{
    // Harmonics per octave table: 40, 31, 15, 7, 3, 1 up to 300 x 2^i Hz.
    struct Case { float hz; int harmonics; };
    const Case cases[] = {
        { 250.0f, 40 }, { 299.0f, 40 }, { 301.0f, 31 }, { 590.0f, 31 }, { 610.0f, 15 }, { 1190.0f, 15 },
        { 1210.0f, 7 }, { 2390.0f, 7 }, { 2410.0f, 3 }, { 4790.0f, 3 }, { 4810.0f, 1 }, { 9000.0f, 1 },
    };

    for (const auto& c : cases)
    {
        const auto audio = renderFreshRom (romKnobs (kTabl), c.hz, kFft + 4096);
        const auto mag = test::magnitudeSpectrum (audio.left, (int) audio.left.size() - kFft, kFft);
        const double binHz = kRate / kFft;

        auto levelAt = [&] (double f)
        {
            return std::sqrt (test::bandEnergy (mag, kRate, kFft, f - 6 * binHz, f + 6 * binHz));
        };

        double strongest = 0.0;
        for (int h = 1; h <= c.harmonics; ++h)
            strongest = std::max (strongest, levelAt (h * c.hz));

        // Harmonics past the table's last stay below the residue of the
        // single-precision phase (about -105 dB).
        for (int h = 1; h * c.hz < 23000.0f; ++h)
        {
            const double db = test::toDb (levelAt (h * c.hz) / strongest);

            if (h <= c.harmonics)
                EXPECT_GT (db, -80.0) << c.hz << " Hz harmonic " << h;
            else
                EXPECT_LT (db, -95.0) << c.hz << " Hz harmonic " << h;
        }
    }

    // Four detuned voices: the highest one decides for all of them.
    auto knobs = romKnobs (kTabl);
    knobs[3] = voicesKnob (4);
    knobs[4] = 127.0f;
    const auto unison = renderFreshRom (knobs, 4750.0f, kFft + 4096); // voices 4668 .. 4833 Hz
    const auto mag = test::magnitudeSpectrum (unison.left, (int) unison.left.size() - kFft, kFft);
    const double above = test::bandEnergy (mag, kRate, kFft, 7000.0, 23000.0);
    const double total = test::bandEnergy (mag, kRate, kFft, 20.0, 23000.0);
    EXPECT_LT (10.0 * std::log10 (above / total), -95.0);
}

TEST (VoRom, TableVowelsPeakNearTheirFormants)
{
    // At 200 Hz a table's harmonics are its vowel's spectrum: every local
    // peak of the harmonic levels sits within 100 Hz of one of the vowel's
    // three peaks, and the listed peaks all show.
    struct Case { int vowel; std::vector<double> peaks; std::vector<double> mustShow; };
    const Case cases[] = {
        { 0, { 300, 870, 2240 },  { 870, 2240 } },
        { 1, { 500, 900, 2400 },  { 500, 2400 } },
        { 2, { 730, 1090, 2440 }, { 730, 2440 } },
        { 3, { 530, 1840, 2480 }, { 530, 1840, 2480 } },
        { 4, { 270, 2290, 3010 }, { 2290, 3010 } },
    };

    constexpr float kHz = 200.0f;
    constexpr int kWindow = 9600;

    for (const auto& c : cases)
    {
        const auto audio = renderFreshRom (romKnobs (kTabl, vowelKnob ((float) c.vowel)), kHz, 24000);
        const auto db = harmonicsDb (audio.left, 24000 - kWindow, kWindow, kHz, 20);

        std::vector<double> found;
        for (size_t h = 1; h + 1 < db.size(); ++h)
            if (db[h] > db[h - 1] && db[h] > db[h + 1])
                found.push_back (200.0 * (double) (h + 1));

        for (double f : found)
        {
            double nearest = 1.0e9;
            for (double p : c.peaks)
                nearest = std::min (nearest, std::abs (f - p));
            EXPECT_LE (nearest, 100.0) << "vowel " << c.vowel << ": a peak at " << f << " Hz";
        }

        for (double p : c.mustShow)
        {
            double nearest = 1.0e9;
            for (double f : found)
                nearest = std::min (nearest, std::abs (f - p));
            EXPECT_LE (nearest, 100.0) << "vowel " << c.vowel << ": no peak near " << p << " Hz";
        }
    }
}

TEST (VoRom, EveryVowelModeSoundsItsVowel)
{
    // "a" (vowel 2) is louder than "i" (vowel 4) near its first formant,
    // 730 Hz; "i" is louder than "u" (vowel 0) around its second and third,
    // 2290 and 3010 Hz, where "u" has only a weak third formant. The formant
    // bank's broad bands (Q 4.32) and their gain floor blur the upper
    // contrast to about 3.5 dB; the tables and FORM keep 6 dB or more.
    struct Case { int mode; float hz; double lowContrastDb; double highContrastDb; };
    const Case cases[] = {
        { kTabl, 200.0f, 6.0, 6.0 },   // the tables' own fundamentals
        { kChor, 200.0f, 6.0, 2.5 },
        { kRobo, 200.0f, 6.0, 2.5 },
        { kForm, 200.0f, 6.0, 6.0 },
        { kWseq, 220.0f, 6.0, 6.0 },
    };

    for (const auto& c : cases)
    {
        // The sequence holds its first vowel for a whole step at 2 bpm.
        auto renderVowel = [&] (int vowel)
        {
            VoRom rom;
            test::MachineRender spec;
            spec.knobs = romKnobs (c.mode, vowelKnob ((float) vowel));
            spec.frequencyHz = c.hz;
            spec.numSamples = kFft + 8192;
            spec.beforeBlock = [&rom] (int) { rom.setTempo (2.0f); };
            return test::renderMachine (rom, spec).left;
        };

        const auto u = renderVowel (0), a = renderVowel (2), i = renderVowel (4);

        const double aLow = bandDb (a, 600.0, 950.0), iLow = bandDb (i, 600.0, 950.0);
        const double iHigh = bandDb (i, 2000.0, 3300.0), uHigh = bandDb (u, 2000.0, 3300.0);

        EXPECT_GT (aLow - iLow, c.lowContrastDb) << kModeNames[c.mode] << ": a " << aLow << " dB, i " << iLow << " dB";
        EXPECT_GT (iHigh - uHigh, c.highContrastDb) << kModeNames[c.mode] << ": i " << iHigh << " dB, u " << uHigh << " dB";
    }
}

//==============================================================================
TEST (VoRom, GritHoldsAndQuantisesModesOneToFive)
{
    // The hold value is a multiple of 1 / L, and the output half of it.
    struct Case { float grit; double levels; double holdHz; };
    const Case cases[] = {
        { 127.0f, 32.0, 8000.0 },
        { 63.5f, 256.0, 28000.0 },
    };

    const auto input = noise (24000, 0.5f);

    for (int mode = 1; mode < 6; ++mode)
    {
        for (const auto& c : cases)
        {
            auto knobs = romKnobs (mode);
            knobs[2] = c.grit;
            knobs[3] = voicesKnob (2);
            const auto audio = renderFreshRom (knobs, 220.0f, 24000, &input);

            // Every output sample lies on the grid, and it changes only at
            // the hold rate (two holds in a row may read the same level).
            const double expectedHolds = 19200.0 * c.holdHz / kRate;
            const int shortestRun = (int) (kRate / c.holdHz) - 1;
            int offGrid = 0, changes = 0, run = 0, shortRuns = 0;

            for (int i = 4800; i < 24000; ++i)
            {
                const double scaled = audio.left[(size_t) i] * 2.0 * c.levels;
                offGrid += std::abs (scaled - std::round (scaled)) > 1.0e-3 ? 1 : 0;
                ++run;

                if (audio.left[(size_t) i] != audio.left[(size_t) i - 1])
                {
                    shortRuns += changes > 0 && run < shortestRun ? 1 : 0;
                    ++changes;
                    run = 0;
                }
            }

            EXPECT_EQ (offGrid, 0) << kModeNames[mode] << " GRIT " << c.grit;
            EXPECT_LE (changes, 1.01 * expectedHolds + 2) << kModeNames[mode] << " GRIT " << c.grit;
            EXPECT_GE (changes, 0.3 * expectedHolds) << kModeNames[mode] << " GRIT " << c.grit;
            EXPECT_EQ (shortRuns, 0) << kModeNames[mode] << " GRIT " << c.grit;
        }

        // GRIT at 0 holds nothing and quantises nothing.
        const auto clean = renderFreshRom (romKnobs (mode), 220.0f, 24000, &input);
        int onGrid = 0, repeats = 0;
        for (int i = 4800; i < 24000; ++i)
        {
            const double scaled = clean.left[(size_t) i] * 64.0;
            onGrid += std::abs (scaled - std::round (scaled)) < 1.0e-4 ? 1 : 0;
            repeats += clean.left[(size_t) i] == clean.left[(size_t) i - 1] ? 1 : 0;
        }
        EXPECT_LT (onGrid, 200) << kModeNames[mode];
        EXPECT_LT (repeats, 200) << kModeNames[mode];
    }
}

TEST (VoRom, TableGritBlendsItsCoarseTableWithoutHolding)
{
    auto knobs = romKnobs (kTabl);
    const auto clean = renderFreshRom (knobs, 220.0f, 24000);
    knobs[2] = 127.0f;
    const auto gritty = renderFreshRom (knobs, 220.0f, 24000);

    int repeats = 0;
    double difference = 0.0;
    for (int i = 4800; i < 24000; ++i)
    {
        repeats += gritty.left[(size_t) i] == gritty.left[(size_t) i - 1] ? 1 : 0;
        difference += std::abs (gritty.left[(size_t) i] - clean.left[(size_t) i]);
    }

    EXPECT_LT (repeats, 1000);                 // a smoothed signal, not a held one
    EXPECT_GT (difference / 19200.0, 0.005);   // but a different sound
    EXPECT_NEAR (test::rms (gritty.left, 4800) / test::rms (clean.left, 4800), 1.0, 0.5);
}

TEST (VoRom, ChorusDelaysAndKeepsItsLineWhileBypassed)
{
    auto dryKnobs = romKnobs (kTabl);
    auto wetKnobs = dryKnobs;
    wetKnobs[5] = 127.0f;

    // Fully wet, the note starts after the shortest tap (4.8 ms).
    const auto wet = renderFreshRom (wetKnobs, 220.0f, 4800);
    const auto dry = renderFreshRom (dryKnobs, 220.0f, 4800);
    EXPECT_EQ (test::peak (wet.left, 0, 220), 0.0f);
    EXPECT_GT (test::peak (wet.left, 480, 4800), 0.1f);
    EXPECT_GT (test::peak (dry.left, 0, 220), 0.1f);

    // Bypassed, the line keeps what it held: switching back on plays it at
    // once, where a line that was never written plays silence first.
    auto switchAt = [&] (bool wetFirst)
    {
        VoRom rom;
        test::MachineRender spec;
        spec.frequencyHz = 220.0f;
        spec.numSamples = 9600;
        spec.knobs = wetFirst ? wetKnobs : dryKnobs;
        test::renderMachine (rom, spec);
        spec.knobs = dryKnobs;
        test::continueMachine (rom, spec, 4800);
        spec.knobs = wetKnobs;
        return test::continueMachine (rom, spec, 256).left;
    };

    EXPECT_GT (test::peak (switchAt (true), 0, 200), 0.1f);
    EXPECT_EQ (test::peak (switchAt (false), 0, 200), 0.0f);
}

TEST (VoRom, FormantBankBoostsNotesBelow207Hz)
{
    // The boost follows the note, the voices its tuned frequency: a note
    // detuned down a semitone by TUNE sounds the same voice as that lower
    // note played in tune, louder by the ratio of their boosts.
    struct Case { float note; double expectedRatio; };
    const Case cases[] = {
        { 440.0f, 1.0 },                                              // both notes above 207.6 Hz
        { 207.6f, std::pow (207.6 / (207.6 * std::pow (2.0, -1.0 / 12.0)), 0.6) },
        { 110.0f, std::pow (2.0, 0.6 / 12.0) },                       // both below: a semitone of boost
    };

    for (int mode : { kChor, kRobo })
        for (const auto& c : cases)
        {
            auto detuned = romKnobs (mode);
            detuned[7] = 0.0f;                                          // -100 cents
            const float lower = c.note * std::exp2 (-100.0f / 1200.0f); // the same voice frequency

            const auto a = renderFreshRom (detuned, c.note, 9600);
            const auto b = renderFreshRom (romKnobs (mode), lower, 9600);

            double worst = 0.0;
            for (int i = 0; i < 9600; ++i)
                if (std::abs (a.left[(size_t) i]) > 1.0e-3f)
                    worst = std::max (worst, std::abs (b.left[(size_t) i] / a.left[(size_t) i] - c.expectedRatio));

            EXPECT_LT (worst, 1.0e-4) << kModeNames[mode] << " note " << c.note;
        }
}

//==============================================================================
TEST (VoRomVocoder, SilentWithoutAnInputWhateverNotesPlay)
{
    VoRom rom;
    test::MachineRender spec;
    spec.knobs = romKnobs (kVoco);
    spec.knobs[3] = voicesKnob (4);
    spec.numSamples = 9600;
    spec.beforeBlock = [&rom] (int) { rom.setExternalInput (nullptr, nullptr); };
    auto audio = test::renderMachine (rom, spec);
    EXPECT_EQ (test::peak (audio.left), 0.0f);

    for (float hz : { 55.0f, 440.0f, 3000.0f })
    {
        rom.noteOn (hz, 1.0f);
        audio = test::continueMachine (rom, spec, 9600);
        EXPECT_EQ (test::peak (audio.left), 0.0f) << hz;
    }

    // After an input stops, the envelopes decay to silence.
    rom.noteOn (110.0f, 1.0f);
    const auto input = sine (9600, 1000.0, 0.5f);
    spec.beforeBlock = [&rom, &input] (int start) { rom.setExternalInput (input.data() + start, input.data() + start); };
    audio = test::continueMachine (rom, spec, 9600);
    EXPECT_GT (test::rms (audio.left, 4800), 0.001f);

    spec.beforeBlock = [&rom] (int) { rom.setExternalInput (nullptr, nullptr); };
    audio = test::continueMachine (rom, spec, 96000);
    EXPECT_LT (test::peak (audio.left, 48000, 49000), 1.0e-5f);
    EXPECT_EQ (test::peak (audio.left, 95000), 0.0f);
}

TEST (VoRomVocoder, OutputFollowsTheInputsEnvelope)
{
    // A 1 kHz input at 0.1, then 0.4, then silent, against the same input
    // held at 0.4: the vocoder scales with its input, settles within a few
    // envelope time constants (12 ms) of each change, and decays after it.
    constexpr int kPart = 12000;
    const auto held = sine (3 * kPart, 1000.0, 0.4f);
    auto stepped = held;
    for (int i = 0; i < 3 * kPart; ++i)
        stepped[(size_t) i] *= i < kPart ? 0.25f : (i < 2 * kPart ? 1.0f : 0.0f);

    auto knobs = romKnobs (kVoco);
    knobs[3] = voicesKnob (2);
    const auto reference = renderFreshRom (knobs, 55.0f, 3 * kPart, &held).left;
    const auto audio = renderFreshRom (knobs, 55.0f, 3 * kPart, &stepped).left;

    auto errorRatio = [&] (int start, int end, float scale)
    {
        double error = 0.0, level = 0.0;
        for (int i = start; i < end; ++i)
        {
            const double r = scale * reference[(size_t) i];
            error += (audio[(size_t) i] - r) * (audio[(size_t) i] - r);
            level += r * r;
        }
        return std::sqrt (error / level);
    };

    EXPECT_GT (test::rms (reference, kPart - 4800, kPart), 1.0e-3f);
    EXPECT_LT (errorRatio (0, kPart, 0.25f), 1.0e-4);               // a quarter of the input, a quarter of the output
    EXPECT_LT (errorRatio (kPart + 2400, 2 * kPart, 1.0f), 0.02);    // settled 50 ms after the step
    EXPECT_LT (test::rms (audio, 2 * kPart + 4800, 2 * kPart + 7200)
                   / test::rms (reference, 2 * kPart + 4800, 2 * kPart + 7200), 0.03f); // 30 dB down 100 ms after the end
}

TEST (VoRomVocoder, OutputSitsInTheBandsNearTheInputSine)
{
    struct Case { double inputHz; double rate; };
    const Case cases[] = {
        { 300.0, 48000.0 }, { 1000.0, 48000.0 }, { 3000.0, 48000.0 }, { 6000.0, 48000.0 },
        { 8000.0, 44100.0 },  // the top band stays where it is at 44.1 kHz
    };

    for (const auto& c : cases)
    {
        const auto input = sine (kFft + 8192, c.inputHz, 0.5f, c.rate);
        auto knobs = romKnobs (kVoco);
        knobs[3] = voicesKnob (2);
        const auto audio = renderFreshRom (knobs, 55.0f, kFft + 8192, &input, c.rate);

        const auto mag = test::magnitudeSpectrum (audio.left, (int) audio.left.size() - kFft, kFft);
        const double near = test::bandEnergy (mag, c.rate, kFft, c.inputHz / 1.4, c.inputHz * 1.4);
        const double total = test::bandEnergy (mag, c.rate, kFft, 20.0, 0.5 * c.rate);

        EXPECT_GT (near / total, 0.8) << c.inputHz << " Hz at " << c.rate;
        EXPECT_GT (test::rms (audio.left), 0.002f) << c.inputHz << " Hz at " << c.rate;
    }
}

TEST (VoRomVocoder, VowelKnobShiftsTheSynthesisBands)
{
    struct Case { float vowl; double octaves; };
    const Case cases[] = {
        { 64.0f, 0.0 },    // on the analysis centres
        { 0.0f, -1.0 },    // an octave lower
        { 32.0f, -0.5 },
        { 127.0f, 63.0 / 64.0 },
    };

    const double inputHz = 1000.0;
    const auto input = sine (kFft + 8192, inputHz, 0.5f);

    for (const auto& c : cases)
    {
        auto knobs = romKnobs (kVoco, c.vowl);
        knobs[3] = voicesKnob (2);
        const auto audio = renderFreshRom (knobs, 55.0f, kFft + 8192, &input);

        EXPECT_NEAR (spectralCentreOctaves (audio.left) - std::log2 (inputHz), c.octaves, 0.2) << "VOWL " << c.vowl;
    }
}

TEST (VoRomVocoder, LeftChannelAloneOrTheMeanOfBoth)
{
    const auto input = sine (19200, 700.0, 0.5f);
    std::vector<float> inverted (input.size());
    std::transform (input.begin(), input.end(), inverted.begin(), [] (float x) { return -x; });

    auto renderWith = [&] (const std::vector<float>* left, const std::vector<float>* right)
    {
        VoRom rom;
        test::MachineRender spec;
        spec.knobs = romKnobs (kVoco);
        spec.frequencyHz = 110.0f;
        spec.numSamples = 19200;
        spec.beforeBlock = [&] (int start)
        {
            rom.setExternalInput (left != nullptr ? left->data() + start : nullptr,
                                  right != nullptr ? right->data() + start : nullptr);
        };
        return test::renderMachine (rom, spec).left;
    };

    const auto leftOnly = renderWith (&input, nullptr);
    EXPECT_GT (test::rms (leftOnly, 9600), 0.001f);
    EXPECT_EQ (renderWith (&input, &input), leftOnly);         // the mean of two equal channels
    EXPECT_EQ (renderWith (nullptr, &input), leftOnly);        // a right channel alone is used as it is
    EXPECT_EQ (test::peak (renderWith (&input, &inverted)), 0.0f); // opposite channels cancel
    EXPECT_EQ (test::peak (renderWith (nullptr, nullptr)), 0.0f);
}

TEST (VoRom, ConsumesThePreviousTrackOnlyWhileVocoding)
{
    struct Case { float mode; bool consumes; };
    const Case cases[] = {
        { 0.0f, false }, { 21.0f, false }, { 22.0f, false }, { 63.0f, false },
        { 105.0f, false }, { 106.0f, true }, { 127.0f, true }, { 300.0f, true },
    };

    for (const auto& c : cases)
    {
        VoRom rom;
        rom.prepare (kRate, kBlock);
        rom.setParam (1, c.mode);
        EXPECT_EQ (rom.consumesPreviousTrack(), c.consumes) << "MODE " << c.mode;
    }

    VoRom fresh;
    EXPECT_FALSE (fresh.consumesPreviousTrack());
}

TEST (VoRomVocoder, InTheMixerThePreviousTrackIsHeardOnlyThroughTheVocoder)
{
    // Track 1 plays a 1000 Hz tone, track 2 a VO-ROM routed to its own
    // output. While it vocodes, the main bus carries nothing; in TABL the
    // tone is in the main bus again. The vocoder's output sits near the tone.
    constexpr int kAtk = 8, kHold = 9, kDec = 10, kRel = 11;
    constexpr int kNumSamples = kFft + 8192;

    for (int mode : { kVoco, kTabl })
    {
        std::array<TrackParamValues, TrackMixer::kNumTracks> values;
        TrackMixerValues mixerValues;
        TrackMixer mixer;
        mixer.bindValues (mixerValues);

        for (int t = 0; t < 2; ++t)
        {
            auto& v = values[(size_t) t];
            v.setSlot (kAtk, 0.0f);
            v.setSlot (kHold, 0.0f);
            v.setSlot (kDec, 127.0f);
            v.setSlot (kRel, 127.0f);
            mixer.chains[(size_t) t].params = TrackChain::bindValues (v);
        }

        const auto knobs = romKnobs (mode);
        for (int k = 0; k < 8; ++k)
            values[1].setSlot (k, knobs[(size_t) k]);

        mixer.chains[0].setMachine (std::make_unique<test::ProbeMachine> (test::ProbeMachine::Kind::mono, 1000.0f), 0);
        mixer.chains[1].setMachine (std::make_unique<VoRom>(), 24);
        mixer.prepare (kRate, kBlock);
        mixer.chains[0].noteOn (60, 1.0f, true, true, true);
        mixer.chains[1].noteOn (45, 1.0f, true, true, true);

        std::vector<float> mainLeft (kNumSamples, 0.0f), mainRight = mainLeft;
        std::vector<float> ownLeft (kNumSamples, 0.0f), ownRight = ownLeft;

        for (int start = 0; start < kNumSamples; start += kBlock)
        {
            float* trackLeft[TrackMixer::kNumTracks] {};
            float* trackRight[TrackMixer::kNumTracks] {};
            trackLeft[1] = ownLeft.data() + start;
            trackRight[1] = ownRight.data() + start;
            mixer.renderTracks (mainLeft.data() + start, mainRight.data() + start, kBlock, trackLeft, trackRight, 0);
        }

        if (mode == kVoco)
        {
            // The chain sends MODE at the start of the first block, after the
            // mixer has asked; from the second block on the tone is gone.
            EXPECT_EQ (test::peak (mainLeft, kBlock), 0.0f);
            EXPECT_GT (test::rms (ownLeft, kNumSamples - kFft), 0.001f);
            EXPECT_GT (relativeBandDb (ownLeft, 1000.0 / 1.4, 1000.0 * 1.4), -1.0);
        }
        else
        {
            EXPECT_NEAR (test::estimateFundamental (mainLeft, kRate, 900.0, 1100.0), 1000.0, 1.0);
            EXPECT_GT (test::rms (mainLeft, kNumSamples - kFft), 0.1f);
        }
    }
}

//==============================================================================
TEST (VoRom, OutputStaysFiniteAndBoundedAtEveryExtreme)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    const std::array<float, 8> knobSets[] = {
        { 0, 0, 0, 0, 0, 0, 0, 0 },
        { 127, 0, 127, 127, 127, 127, 127, 127 },
        { 64, 0, 60, 44, 25, 0, 0, 64 },
        { nan, 0, inf, -inf, 1.0e30f, nan, 500, -3 },
    };
    const float frequencies[] = { 8.1758f, 27.5f, 440.0f, 12543.0f, 30000.0f, 1.0e9f }; // from MIDI note 0 up
    const double rates[] = { 8000.0, 44100.0, 96000.0 };

    for (double rate : rates)
    {
        const auto input = noise (4096, 1.0f);

        for (int mode = 0; mode < 6; ++mode)
            for (const auto& set : knobSets)
                for (float hz : frequencies)
                {
                    auto knobs = set;
                    knobs[1] = modeKnob (mode);
                    VoRom rom;
                    const auto audio = renderRom (rom, knobs, hz, 4096, &input, rate, 512);

                    float worst = 0.0f;
                    bool finite = true;
                    for (float x : audio.left)
                    {
                        finite = finite && std::isfinite (x);
                        worst = std::max (worst, std::abs (x));
                    }

                    ASSERT_TRUE (finite) << kModeNames[mode] << " " << hz << " Hz at " << rate;
                    EXPECT_LT (worst, 8.0f) << kModeNames[mode] << " " << hz << " Hz at " << rate << " knobs " << set[0];
                }
    }
}

TEST (VoRom, NothingAllocatesAfterPrepare)
{
    const auto input = noise (2048, 0.5f);
    std::vector<float> out (2048, 0.0f);

    for (int mode = 0; mode < 6; ++mode)
    {
        VoRom rom;
        rom.prepare (kRate, 512);

        test::AllocationCounter counter;
        for (int note = 0; note < 4; ++note)
        {
            auto knobs = romKnobs (mode, 30.0f * (float) note);
            knobs[2] = 40.0f;
            knobs[3] = 127.0f;
            knobs[4] = 90.0f;
            knobs[5] = 70.0f;
            knobs[6] = 127.0f;

            for (int k = 0; k < 8; ++k)
                rom.setParam (k, knobs[(size_t) k]);

            rom.setTempo (140.0f);
            rom.setExternalInput (input.data(), input.data());
            rom.noteOn (110.0f * (float) (note + 1), 1.0f);
            rom.render (out.data(), 512);
            rom.setFrequency (300.0f);
            rom.render (out.data(), 2048);
            rom.noteOff();
            rom.reset();
        }

        EXPECT_EQ (counter.allocations(), 0u) << kModeNames[mode];
    }
}

TEST (VoRomTables, BuiltOnceAndSharedByEveryThread)
{
    const VoRomTables* seen[8] {};
    std::vector<std::thread> threads;

    for (auto& s : seen)
        threads.emplace_back ([&s] { s = &VoRomTables::instance(); });

    for (auto& t : threads)
        t.join();

    for (const auto* s : seen)
        EXPECT_EQ (s, &VoRomTables::instance());

    // Each vowel's octave table 0 peaks at 1; the coarse copy is every 16th sample.
    const auto& tables = VoRomTables::instance();
    for (int v = 0; v < 5; ++v)
    {
        float peakA = 0.0f, peakB = 0.0f;
        for (int j = 0; j < VoRomTables::kTableLength; ++j)
        {
            peakA = std::max (peakA, std::abs (tables.familyA[v][0][j]));
            peakB = std::max (peakB, std::abs (tables.familyB[v][0][j]));
        }

        EXPECT_FLOAT_EQ (peakA, 1.0f) << v;
        EXPECT_FLOAT_EQ (peakB, 1.0f) << v;

        for (int n = 0; n < VoRomTables::kLowResLength; ++n)
            EXPECT_EQ (tables.familyALowRes[v][n], tables.familyA[v][0][16 * n]);
    }
}
