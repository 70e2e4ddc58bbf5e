#include "engine/machines/DpDdrw.h"
#include "engine/machines/DpDens.h"
#include "engine/machines/DpWave.h"
#include "engine/machines/DpWaveTable.h"
#include "engine/machines/MachineRegistry.h"
#include "support/Analysis.h"
#include "support/CountingAllocator.h"
#include "support/Render.h"
#include "support/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <set>
#include <vector>

using namespace zanto;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kSettledSamples = 65536 + 4096; // the analysis window plus a settled start
constexpr int kLength = DpWaveTable::kWaveLength;

// At 93.75 Hz the phase advances by exactly 1/512 a sample, so every sample
// lands on a table value and sample 512 k is the start of a cycle.
constexpr float kTableHz = 93.75f;

enum class Kind { wave, morph, choir };

std::unique_ptr<Machine> makeMachine (Kind kind)
{
    switch (kind)
    {
        case Kind::wave:  return std::make_unique<DpWave>();
        case Kind::morph: return std::make_unique<DpDdrw>();
        case Kind::choir: return std::make_unique<DpDens>();
    }
    return {};
}

const char* kindName (Kind kind)
{
    switch (kind)
    {
        case Kind::wave:  return "DP-TABLE";
        case Kind::morph: return "DP-MORPH";
        case Kind::choir: return "DP-CHOIR";
    }
    return "?";
}

/** Knobs that play the sine (wave 0) alone, in tune: for DP-MORPH oscillator A only. */
std::array<float, 8> sineKnobs (Kind kind)
{
    switch (kind)
    {
        case Kind::wave:  return { 0, 0, 0, 0, 0, 64, 0, 64 };
        case Kind::morph: return { 0, 0, 0, 0, 0, 0, 0, 64 };
        case Kind::choir: return { 0, 0, 0, 0, 0, 0, 0, 64 };
    }
    return {};
}

/** Knobs that keep every part of the machine busy. */
std::array<float, 8> busyKnobs (Kind kind)
{
    switch (kind)
    {
        case Kind::wave:  return { 40, 30, 60, 127, 60, 100, 0, 70 };
        case Kind::morph: return { 20, 70, 90, 40, 30, 80, 60, 60 };
        case Kind::choir: return { 53, 32, 13, 50, 0, 100, 100, 64 };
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
    spec.stereo = kind == Kind::choir;
    return spec;
}

test::Audio renderKind (Kind kind, float frequencyHz, const std::array<float, 8>& knobs, int numSamples)
{
    auto machine = makeMachine (kind);
    return test::renderMachine (*machine, makeSpec (kind, frequencyHz, knobs, numSamples));
}

double levelAt (const std::vector<float>& x, double hz) { return test::levelNear (x, hz, kRate); }

double tableValue (int w, int j)
{
    return waveTable().wave (w)[j];
}

const Kind kAllKinds[] = { Kind::wave, Kind::morph, Kind::choir };
} // namespace

//==============================================================================
TEST (DpWaveTable, NamedWavesHaveTheirShapesAtFullScale)
{
    for (int j = 0; j < kLength; ++j)
    {
        const double x = (double) j / kLength;
        EXPECT_NEAR (tableValue (0, j), 2047.0 * std::sin (2.0 * M_PI * x), 0.5) << "sine " << j;
        EXPECT_NEAR (tableValue (1, j), 2047.0 * (std::abs (4.0 * x - 2.0) - 1.0), 0.5) << "triangle " << j;
        EXPECT_EQ (tableValue (3, j), j < kLength / 2 ? 2047.0 : -2047.0) << "square " << j;
        if (j > 0)
        {
            EXPECT_GT (tableValue (2, j), tableValue (2, j - 1)) << "saw " << j;
        }
    }

    EXPECT_EQ (tableValue (0, 0), 0.0);  // the sine starts at 0 and rises
    EXPECT_GT (tableValue (0, 1), 0.0);
    EXPECT_EQ (tableValue (0, 128), 2047.0);
    EXPECT_EQ (tableValue (1, 0), 2047.0);  // the triangle starts at its positive peak
    EXPECT_EQ (tableValue (1, 256), -2047.0);
    EXPECT_EQ (tableValue (2, 0), -2047.0); // the saw rises from the bottom to the top
    EXPECT_EQ (tableValue (2, kLength - 1), 2047.0);
}

TEST (DpWaveTable, GeneratedWavesAreCentredFullScaleAndAllDifferent)
{
    for (int w = 4; w < DpWaveTable::kNumWaves; ++w)
    {
        const auto* wave = waveTable().wave (w);
        double sum = 0.0;
        int largest = 0;
        std::set<int> values;
        for (int j = 0; j < kLength; ++j)
        {
            sum += wave[j];
            largest = std::max (largest, std::abs ((int) wave[j]));
            values.insert (wave[j]);
        }

        EXPECT_EQ (largest, 2047) << "wave " << w;
        EXPECT_LT (std::abs (sum / kLength), 2.0) << "wave " << w;
        EXPECT_GE (values.size(), 2u) << "wave " << w;

        for (int other = 0; other < w; ++other)
            EXPECT_FALSE (std::equal (wave, wave + kLength, waveTable().wave (other))) << "waves " << other << " and " << w;
    }
}

TEST (DpWaveTable, ReadWaveInterpolatesAndWraps)
{
    struct Case { int w; float phase; double expected; };
    const auto t = [] (int w, int j) { return tableValue (w, j); };
    const Case cases[] = {
        { 0, 0.25f, 2047.0 },
        { 0, 0.5f / 512.0f, 0.5 * t (0, 1) },                       // halfway between values 0 and 1
        { 2, 511.5f / 512.0f, 0.5 * (t (2, 511) + t (2, 0)) },       // the last value leads back to the first
        { -1, 0.0f, t (31, 0) },                                      // a wave index wraps, also below 0
        { 33, 0.0f, t (1, 0) },
        { 3, 1.25f, t (3, 128) },                                     // a phase wraps as well
        { 2, -0.25f / 512.0f, t (2, 511) + 0.75 * (t (2, 0) - t (2, 511)) }, // just before the cycle start
        { 2, std::numeric_limits<float>::quiet_NaN(), t (2, 0) },    // no index from NaN
        { 2, std::numeric_limits<float>::infinity(), t (2, 0) },
        { 2, 1.0e30f, t (2, 0) },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (readWave (c.w, c.phase), c.expected, 1.0e-3) << "wave " << c.w << " phase " << c.phase;
}

//==============================================================================
TEST (DpMachines, PitchFollowsNoteAndTune)
{
    const int notes[] = { 33, 45, 57, 69, 81, 93 };
    const float tunes[] = { 0.0f, 64.0f, 127.0f };

    for (auto kind : kAllKinds)
        for (int note : notes)
            for (float tune : tunes)
            {
                auto knobs = sineKnobs (kind);
                knobs[7] = tune;
                const float hz = test::noteToHz ((float) note);
                const double expected = test::tunedPitch (hz, tune);

                const auto audio = renderKind (kind, hz, knobs, kSettledSamples);
                const double measured = test::estimateFundamental (audio.left, kRate, 0.8 * expected, 1.25 * expected);

                EXPECT_NEAR (measured / expected, 1.0, 0.002)
                    << kindName (kind) << " note " << note << " tune " << tune << ": " << measured << " Hz";
            }
}

TEST (DpMachines, WaveZeroIsAHalfAmplitudeSine)
{
    // DP-CHOIR's root pair gives 0.25 + 0.25 when it is not detuned.
    const float notes[] = { 45.0f, 69.0f, 84.0f };

    for (auto kind : kAllKinds)
        for (float note : notes)
        {
            auto knobs = sineKnobs (kind);
            knobs[7] = 100.0f;
            const float hz = test::noteToHz (note);
            const double f = test::tunedPitch (hz, knobs[7]);
            const auto audio = renderKind (kind, hz, knobs, kSettledSamples);

            EXPECT_NEAR (test::peak (audio.left, 4096), 0.5f, 0.002f) << kindName (kind) << " note " << note;
            EXPECT_NEAR (test::rms (audio.left, 4096), 0.5f / std::sqrt (2.0f), 0.002f) << kindName (kind) << " note " << note;

            const double fundamental = levelAt (audio.left, f);
            for (int h = 2; h <= 6; ++h)
                EXPECT_LT (levelAt (audio.left, h * f), 1.0e-3 * fundamental) << kindName (kind) << " note " << note << " harmonic " << h;
        }
}

TEST (DpMachines, NothingSoundsBeforeTheFirstNote)
{
    for (auto kind : kAllKinds)
    {
        auto machine = makeMachine (kind);
        machine->prepare (kRate, kBlock);
        const auto knobs = busyKnobs (kind);
        std::vector<float> left (8 * kBlock, 0.0f), right (8 * kBlock, 0.0f);

        for (int start = 0; start < 8 * kBlock; start += kBlock)
        {
            for (int k = 0; k < 8; ++k)
                machine->setParam (k, knobs[(size_t) k]);
            machine->renderStereo (left.data() + start, right.data() + start, kBlock);
        }

        EXPECT_EQ (test::peak (left), 0.0f) << kindName (kind);
        EXPECT_EQ (test::peak (right), 0.0f) << kindName (kind);
    }
}

TEST (DpMachines, PitchesWithoutAUsableIncrementFallSilentAndRecover)
{
    const float hostile[] = { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -440.0f, 0.0f };

    for (auto kind : kAllKinds)
        for (float hz : hostile)
        {
            auto machine = makeMachine (kind);
            const auto spec = makeSpec (kind, 440.0f, busyKnobs (kind), 8 * kBlock);
            test::renderMachine (*machine, spec);

            machine->setFrequency (hz);
            const auto silent = test::continueMachine (*machine, spec, 4 * kBlock);
            // DP-CHOIR fades its oscillators out across the first block; the others stop at once.
            const int quietFrom = kind == Kind::choir ? kBlock : 0;
            EXPECT_EQ (test::peak (silent.left, quietFrom), 0.0f) << kindName (kind) << " at " << hz;
            EXPECT_EQ (test::peak (silent.right, quietFrom), 0.0f) << kindName (kind) << " at " << hz;

            machine->setFrequency (440.0f);
            const auto again = test::continueMachine (*machine, spec, 8 * kBlock);
            for (size_t i = 0; i < again.left.size(); ++i)
                ASSERT_TRUE (std::isfinite (again.left[i]) && std::isfinite (again.right[i])) << kindName (kind) << " at " << hz;
            EXPECT_GT (test::rms (again.left, 4 * kBlock), 0.05f) << kindName (kind) << " at " << hz;
        }
}

//==============================================================================
TEST (DpWave, WaveKnobPicksTheWave)
{
    struct Case { float knob; int wave; };
    const Case cases[] = { { 0.0f, 0 }, { 2.0f, 0 }, { 3.0f, 1 }, { 8.0f, 2 }, { 12.0f, 3 }, { 64.0f, 16 }, { 123.0f, 30 }, { 127.0f, 31 } };

    for (const auto& c : cases)
    {
        auto knobs = sineKnobs (Kind::wave);
        knobs[0] = c.knob;
        const auto audio = renderKind (Kind::wave, kTableHz, knobs, 2 * kLength);

        for (int j = 0; j < 2 * kLength; ++j)
            ASSERT_NEAR (audio.left[(size_t) j], tableValue (c.wave, j % kLength) * kWaveScale * 0.5, 1.0e-6)
                << "WAVE " << c.knob << " sample " << j;
    }
}

TEST (DpWave, ScanMovesLinearlyTowardsTheNextWave)
{
    // With WP at s the machine plays wave w and wave w + 1 weighted 1 - s/128
    // and s/128; wave 31 scans towards wave 0.
    struct Case { float waveKnob; int wave; float wp; };
    const Case cases[] = { { 0.0f, 0, 64.0f }, { 4.1f, 1, 32.0f }, { 64.0f, 16, 100.0f }, { 127.0f, 31, 127.0f }, { 127.0f, 31, 1.0f } };

    for (const auto& c : cases)
    {
        auto knobs = sineKnobs (Kind::wave);
        knobs[0] = c.waveKnob;
        knobs[1] = c.wp;
        const auto audio = renderKind (Kind::wave, 311.0f, knobs, 4096);

        knobs[1] = 0.0f;
        const auto from = renderKind (Kind::wave, 311.0f, knobs, 4096);
        knobs[0] = ((float) ((c.wave + 1) % 32) * 127.0f) / 31.0f;
        const auto to = renderKind (Kind::wave, 311.0f, knobs, 4096);

        const float t = c.wp / 128.0f;
        for (int i = 0; i < 4096; ++i)
            ASSERT_NEAR (audio.left[(size_t) i], (1.0f - t) * from.left[(size_t) i] + t * to.left[(size_t) i], 1.0e-5f)
                << "wave " << c.wave << " WP " << c.wp << " sample " << i;
    }

    // WAVE 127 and WP 127 sound mostly the sine: 127/128 of it plus 1/128 of wave 31.
    auto knobs = sineKnobs (Kind::wave);
    const auto sine = renderKind (Kind::wave, 311.0f, knobs, 4096);
    knobs[0] = knobs[1] = 127.0f;
    const auto almost = renderKind (Kind::wave, 311.0f, knobs, 4096);
    for (int i = 0; i < 4096; ++i)
        ASSERT_NEAR (almost.left[(size_t) i], 127.0f / 128.0f * sine.left[(size_t) i], 0.5f / 128.0f + 1.0e-5f) << "sample " << i;
}

TEST (DpWave, PositionLfoRampsTheScanUpToTwoHertz)
{
    // WAVE 0 scans from the sine (0 at a cycle start) to the triangle (full
    // scale there), so the first sample of each cycle reads 0.5 * s / 128,
    // with s = 127 * the LFO phase, which has advanced once per block.
    const float rates[] = { 127.0f, 64.0f, 16.0f };

    for (float wpm : rates)
    {
        auto knobs = sineKnobs (Kind::wave);
        knobs[2] = wpm;
        knobs[1] = 100.0f; // WP has no say while the LFO runs
        const auto audio = renderKind (Kind::wave, kTableHz, knobs, 96000);
        const double perBlock = wpm / 127.0 * 2.0 * kBlock / kRate;

        for (int start = 0; start < audio.size(); start += kLength)
        {
            const double lfo = std::fmod ((start / kBlock + 1) * perBlock, 1.0);
            if (lfo < 1.0e-3 || lfo > 1.0 - 1.0e-3)
                continue; // a wrap that rounding may put one block either side

            ASSERT_NEAR (audio.left[(size_t) start], 0.5 * 127.0 / 128.0 * lfo, 2.0e-4) << "WPM " << wpm << " sample " << start;
        }
    }
}

TEST (DpWave, WprsRestartsThePositionLfoAtEachNote)
{
    // The second note comes at a cycle start, after some blocks; the LFO phase
    // of the first block after it shows whether it restarted. The LFO also
    // runs while there is no note at all.
    struct Case { float firstHz; int blocksBefore; float wprs; int expectedBlocks; };
    const Case cases[] = {
        { kTableHz, 40, 127.0f, 1 }, { kTableHz, 40, 64.0f, 1 }, { kTableHz, 40, 63.0f, 41 }, { 0.0f, 10, 0.0f, 11 },
    };
    const double perBlock = 2.0 * kBlock / kRate; // WPM 127

    for (const auto& c : cases)
    {
        auto knobs = sineKnobs (Kind::wave);
        knobs[2] = 127.0f;
        knobs[3] = c.wprs;
        DpWave machine;
        const auto spec = makeSpec (Kind::wave, c.firstHz, knobs, c.blocksBefore * kBlock);
        test::renderMachine (machine, spec);

        machine.noteOn (kTableHz, 1.0f);
        const auto after = test::continueMachine (machine, spec, kBlock);
        const double lfo = std::fmod (c.expectedBlocks * perBlock, 1.0);
        EXPECT_NEAR (after.left[0], 0.5 * 127.0 / 128.0 * lfo, 2.0e-4) << "WPRS " << c.wprs << " first note at " << c.firstHz;
    }
}

TEST (DpWave, SyncResetsThePhaseAtTheSyncRate)
{
    // A sine reset at rate r repeats at r: the fundamental moves to the sync rate.
    const float f = 220.0f;
    struct Case { float sync; float sfrq; float previousTrackHz; double expectedHz; };
    const Case cases[] = {
        { 0.0f, 127.0f, 330.0f, f },                                    // off
        { 42.9f, 127.0f, 330.0f, f },
        { 43.0f, 127.0f, 0.0f, f * std::pow (2.0, 2.0 * 63.0 / 64.0) }, // free: almost four times the pitch
        { 85.9f, 96.0f, 0.0f, 2.0 * f },                                // an octave up
        { 60.0f, 64.0f, 0.0f, f },                                      // once per cycle of the pitch
        { 86.0f, 127.0f, 330.0f, 330.0 },                               // the previous track's pitch
        { 127.0f, 0.0f, 550.0f, 550.0 },
    };

    for (const auto& c : cases)
    {
        auto knobs = sineKnobs (Kind::wave);
        knobs[4] = c.sync;
        knobs[5] = c.sfrq;
        auto spec = makeSpec (Kind::wave, f, knobs, kSettledSamples);
        DpWave machine;
        spec.beforeBlock = [&machine, &c] (int) { machine.setSyncFrequency (c.previousTrackHz); };
        const auto audio = test::renderMachine (machine, spec);

        const double measured = test::estimateFundamental (audio.left, kRate, 50.0, 2000.0);
        EXPECT_NEAR (measured / c.expectedHz, 1.0, 0.003) << "SYNC " << c.sync << " SFRQ " << c.sfrq << ": " << measured << " Hz";
    }
}

TEST (DpWave, SyncWithoutAUsableRatePlaysUnsynced)
{
    // Sync to a previous track that has no pitch (the first track), or at a
    // rate of half the sample rate or more, never resets the phase.
    struct Case { float hz; float sync; float sfrq; float previousTrackHz; };
    const Case cases[] = {
        { 220.0f, 86.0f, 64.0f, 0.0f },
        { 220.0f, 127.0f, 64.0f, -100.0f },
        { 220.0f, 127.0f, 64.0f, 24000.0f },
        { 220.0f, 100.0f, 64.0f, std::numeric_limits<float>::quiet_NaN() },
        { 7000.0f, 50.0f, 127.0f, 0.0f }, // free sync at 3.9 * 7 kHz, above half the rate
    };

    for (const auto& c : cases)
    {
        auto knobs = sineKnobs (Kind::wave);
        knobs[0] = 8.0f; // the saw, where a reset would show plainly
        const auto unsynced = renderKind (Kind::wave, c.hz, knobs, 16 * kBlock);

        knobs[4] = c.sync;
        knobs[5] = c.sfrq;
        auto spec = makeSpec (Kind::wave, c.hz, knobs, 16 * kBlock);
        DpWave machine;
        spec.beforeBlock = [&machine, &c] (int) { machine.setSyncFrequency (c.previousTrackHz); };
        EXPECT_EQ (test::renderMachine (machine, spec).left, unsynced.left)
            << "at " << c.hz << " SYNC " << c.sync << " previous track " << c.previousTrackHz;
    }
}

//==============================================================================
TEST (DpDdrw, NewWaveCrossfadesOverTime)
{
    // Oscillator A alone switches from the sine to the square at the start
    // of a cycle. At each cycle start the sine is 0 and the square full scale,
    // so the output there is 0.5 * crossfade.
    struct Case { float time; double seconds; };
    const Case cases[] = { { 1.0f, 0.005 * std::pow (400.0, 1.0 / 127.0) }, { 64.0f, 0.005 * std::pow (400.0, 64.0 / 127.0) }, { 127.0f, 2.0 } };

    for (const auto& c : cases)
    {
        auto knobs = sineKnobs (Kind::morph);
        knobs[3] = c.time;
        DpDdrw machine;
        auto spec = makeSpec (Kind::morph, kTableHz, knobs, 2 * kLength);
        test::renderMachine (machine, spec);

        spec.knobs[0] = 12.0f; // the square
        const double fadeSamples = c.seconds * kRate;
        const auto after = test::continueMachine (machine, spec, (int) fadeSamples + 4 * kLength);

        for (int start = 0; start < after.size(); start += kLength)
            ASSERT_NEAR (after.left[(size_t) start], 0.5 * std::min (1.0, start / fadeSamples), 2.0e-3)
                << "TIME " << c.time << " sample " << start;

        EXPECT_NEAR (after.left.back(), 0.5 * tableValue (3, (after.size() - 1) % kLength) * kWaveScale, 1.0e-6) << "TIME " << c.time;
    }
}

TEST (DpDdrw, TimeZeroSwitchesAtOnce)
{
    auto knobs = sineKnobs (Kind::morph);
    DpDdrw machine;
    auto spec = makeSpec (Kind::morph, kTableHz, knobs, 2 * kLength);
    test::renderMachine (machine, spec);

    spec.knobs[0] = 12.0f;
    const auto after = test::continueMachine (machine, spec, kLength);
    EXPECT_EQ (after.left[0], 0.0f); // the restarted crossfade reads its start for one sample
    for (int j = 1; j < kLength; ++j)
        ASSERT_NEAR (after.left[(size_t) j], 0.5 * tableValue (3, j) * kWaveScale, 1.0e-6) << "sample " << j;
}

TEST (DpDdrw, MixWeighsTheOscillatorsAndWidthTunesB)
{
    // WID 127 puts B two octaves up; 187.5 Hz and 750 Hz are whole cycles in
    // 46080 samples. MIX m gives B the weight m / 127 and A the rest.
    const float mixes[] = { 0.0f, 32.0f, 64.0f, 127.0f };
    for (float mix : mixes)
    {
        auto knobs = sineKnobs (Kind::morph);
        knobs[1] = mix;
        knobs[5] = 127.0f;
        const auto audio = renderKind (Kind::morph, 187.5f, knobs, 46080);
        const double m = mix / 127.0;

        EXPECT_NEAR (test::toneAmplitude (audio.left, 0, 46080, 187.5, kRate), 0.5 * (1.0 - m), 1.0e-3) << "MIX " << mix;
        EXPECT_NEAR (test::toneAmplitude (audio.left, 0, 46080, 750.0, kRate), 0.5 * m, 1.0e-3) << "MIX " << mix;
    }

    // B's pitch: unison to two octaves up, on a square law.
    const float widths[] = { 0.0f, 64.0f, 90.0f, 127.0f };
    for (float wid : widths)
    {
        auto knobs = sineKnobs (Kind::morph);
        knobs[1] = 127.0f;
        knobs[5] = wid;
        const auto audio = renderKind (Kind::morph, 200.0f, knobs, kSettledSamples);
        const double expected = 200.0 * std::pow (2.0, 2.0 * std::pow (wid / 127.0, 2.0));
        EXPECT_NEAR (test::estimateFundamental (audio.left, kRate, 150.0, 1000.0) / expected, 1.0, 0.002) << "WID " << wid;
    }
}

TEST (DpDdrw, FullBitReductionLeavesTwoLevels)
{
    // At 127 each oscillator reads -1 or 0 times its weight, also where its
    // wave touches full scale (the top half of the square, the sine's peak).
    struct Case { float mix; int reducedKnob; float waveKnob; };
    const Case cases[] = { { 0.0f, 4, 0.0f }, { 0.0f, 4, 12.0f }, { 0.0f, 4, 8.0f }, { 127.0f, 6, 12.0f }, { 127.0f, 6, 4.1f } };

    for (const auto& c : cases)
    {
        auto knobs = sineKnobs (Kind::morph);
        knobs[1] = c.mix;
        knobs[0] = knobs[2] = c.waveKnob;
        knobs[(size_t) c.reducedKnob] = 127.0f;
        const auto audio = renderKind (Kind::morph, kTableHz, knobs, 4 * kLength);

        std::set<float> levels (audio.left.begin(), audio.left.end());
        EXPECT_EQ (levels, (std::set<float> { -0.5f, 0.0f })) << "knob " << c.reducedKnob << " wave knob " << c.waveKnob;
    }

    // Less reduction leaves more levels: about 2^(12 - 11 x / 127) of them.
    struct Depth { float br; size_t most; size_t least; };
    const Depth depths[] = { { 0.0f, 48000, 1000 }, { 64.0f, 90, 80 }, { 110.0f, 10, 6 } };
    for (const auto& d : depths)
    {
        auto knobs = sineKnobs (Kind::morph);
        knobs[4] = d.br;
        const auto audio = renderKind (Kind::morph, 440.0f * 1.013f, knobs, 48000);
        const std::set<float> levels (audio.left.begin(), audio.left.end());
        EXPECT_LE (levels.size(), d.most) << "BR1 " << d.br;
        EXPECT_GE (levels.size(), d.least) << "BR1 " << d.br;
    }
}

//==============================================================================
TEST (DpDens, WithoutChorusWidthBothSidesAreTheSame)
{
    // CHRW 0 means no spread; CHRL alone then detunes nothing either. CHRL 0
    // with CHRW up leaves the pairs in unison, so their difference is 0.
    struct Case { std::array<float, 8> knobs; };
    const Case cases[] = {
        { { 0, 0, 0, 0, 0, 0, 0, 64 } },
        { { 0, 0, 0, 0, 0, 127, 0, 64 } },
        { { 53, 32, 13, 50, 0, 127, 0, 64 } },
        { { 50, 51, 52, 127, 0, 90, 0, 20 } },
        { { 25, 1, 49, 20, 0, 0, 127, 64 } },
    };

    for (const auto& c : cases)
    {
        const auto audio = renderKind (Kind::choir, 261.6f, c.knobs, 32 * kBlock);
        ASSERT_GT (test::peak (audio.left), 0.1f);
        EXPECT_EQ (audio.left, audio.right) << "CHRL " << c.knobs[5] << " CHRW " << c.knobs[6] << " PCH2 " << c.knobs[0];
    }
}

TEST (DpDens, IntervalKnobsPickTheVoicePitch)
{
    struct Case { float knob; double ratio; };
    const Case cases[] = {
        { 53.0f, 1.5 }, { 90.0f, 1.5 }, { 127.0f, 1.5 }, // every value from 53 is a fifth
        { 50.0f, 1.2 }, { 51.0f, 1.25 }, { 52.0f, 4.0 / 3.0 },
        { 32.0f, std::pow (2.0, 7.0 / 12.0) },           // +7 semitones
        { 13.0f, 0.5 }, { 1.0f, 0.25 }, { 49.4f, 4.0 },  // -12, -24, +24 (rounded)
    };
    const float hz = 200.0f;

    for (int voiceKnob = 0; voiceKnob < 3; ++voiceKnob)
        for (const auto& c : cases)
        {
            auto knobs = sineKnobs (Kind::choir);
            knobs[(size_t) voiceKnob] = c.knob;
            const auto audio = renderKind (Kind::choir, hz, knobs, kSettledSamples);

            // Every voice plays the sine at the root's level.
            const double relative = levelAt (audio.left, c.ratio * hz) / levelAt (audio.left, hz);
            EXPECT_NEAR (relative, 1.0, 0.15) << "PCH" << voiceKnob + 2 << " " << c.knob;
        }

    // Knobs at 0 or rounding to 0 silence their voice: the root pair alone.
    const auto root = renderKind (Kind::choir, hz, sineKnobs (Kind::choir), 16 * kBlock);
    for (float silent : { 0.0f, 0.3f })
    {
        auto knobs = sineKnobs (Kind::choir);
        knobs[0] = knobs[1] = knobs[2] = silent;
        EXPECT_EQ (renderKind (Kind::choir, hz, knobs, 16 * kBlock).left, root.left) << "PCH " << silent;
    }
}

TEST (DpDens, FullChorusPutsTheUpwardPairHalvesLeftAndTheDownwardOnesRight)
{
    auto knobs = sineKnobs (Kind::choir);
    knobs[5] = knobs[6] = 127.0f;
    const auto audio = renderKind (Kind::choir, 440.0f, knobs, kSettledSamples);
    const double c = std::pow (2.0, 25.0 / 1200.0);

    EXPECT_NEAR (test::estimateFundamental (audio.left, kRate, 400.0, 480.0) / (440.0 * c), 1.0, 5.0e-4);
    EXPECT_NEAR (test::estimateFundamental (audio.right, kRate, 400.0, 480.0) / (440.0 / c), 1.0, 5.0e-4);
    EXPECT_NEAR (test::peak (audio.left, 4096), 0.5f, 0.002f); // each side plays its half doubled
    EXPECT_LT (levelAt (audio.left, 440.0 / c), 0.01 * levelAt (audio.left, 440.0 * c));

    // Half-way CHRW halves the detune and the spread: the upward half sounds
    // (1 + w) / (1 - w) times louder on the left than the downward one.
    knobs[6] = 64.0f;
    const float high = 1760.0f; // the halves 12.6 cents, some 13 Hz, apart
    const auto half = renderKind (Kind::choir, high, knobs, kSettledSamples);
    const double w = 64.0 / 127.0, v = std::pow (2.0, w * 25.0 / 1200.0);
    const double leftRatio = levelAt (half.left, high * v) / levelAt (half.left, high / v);
    const double rightRatio = levelAt (half.right, high / v) / levelAt (half.right, high * v);
    EXPECT_NEAR (leftRatio / ((1.0 + w) / (1.0 - w)), 1.0, 0.15);
    EXPECT_NEAR (rightRatio / ((1.0 + w) / (1.0 - w)), 1.0, 0.15);

    // The mono render is the mid signal of the stereo one.
    DpDens mono;
    auto spec = makeSpec (Kind::choir, 440.0f, busyKnobs (Kind::choir), 16 * kBlock);
    const auto wide = renderKind (Kind::choir, 440.0f, busyKnobs (Kind::choir), 16 * kBlock);
    spec.stereo = false;
    const auto mid = test::renderMachine (mono, spec);
    for (size_t i = 0; i < mid.left.size(); ++i)
        ASSERT_NEAR (mid.left[i], 0.5f * (wide.left[i] + wide.right[i]), 1.0e-5f) << "sample " << i;
}

TEST (DpDens, FirstBlockFadesInFromSilence)
{
    const auto audio = renderKind (Kind::choir, 440.0f, sineKnobs (Kind::choir), 4 * kBlock);

    for (int i = 0; i < kBlock; ++i)
        ASSERT_LE (std::abs (audio.left[(size_t) i]), 0.5f * (float) (i + 1) / kBlock + 1.0e-6f) << "sample " << i;

    EXPECT_GT (test::peak (audio.left, kBlock), 0.45f);
}

//==============================================================================
TEST (DpMachines, EmptyRenderChangesNothing)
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

TEST (DpMachines, RenderAllocatesNothingAfterPrepare)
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
                machine->setParam (k, knobs[(size_t) k] + (float) block); // wave changes start crossfades
            machine->setSyncFrequency (330.0f);
            machine->setFrequency (440.0f + 10.0f * block);
            machine->render (left.data(), kBlock);
            machine->renderStereo (left.data(), right.data(), kBlock);
        }
        machine->noteOff();
        EXPECT_EQ (counter.allocations(), 0u) << kindName (kind);
    }
}

TEST (DpMachines, PrepareCentresTheBipolarKnobsAndNotesOnlySetTheGate)
{
    for (auto kind : kAllKinds)
    {
        auto machine = makeMachine (kind);
        machine->prepare (kRate, kBlock);
        EXPECT_FALSE (machine->isActive());
        machine->noteOn (440.0f, 0.1f);
        EXPECT_TRUE (machine->isActive());

        // No knob has arrived: TUNE is centred, and DP-TABLE's SFRQ too.
        std::vector<float> left ((size_t) kSettledSamples, 0.0f), right = left;
        for (int start = 0; start < kSettledSamples; start += kBlock)
            machine->renderStereo (left.data() + start, right.data() + start, kBlock);
        EXPECT_NEAR (test::estimateFundamental (left, kRate, 300.0, 600.0), 440.0, 440.0 * 0.002) << kindName (kind);

        machine->noteOff();
        EXPECT_FALSE (machine->isActive());
    }
}

TEST (DpMachines, RegistryBuildsTheThreeMachines)
{
    EXPECT_NE (dynamic_cast<DpWave*> (machineInfo (3).create().get()), nullptr);
    EXPECT_NE (dynamic_cast<DpDdrw*> (machineInfo (4).create().get()), nullptr);
    EXPECT_NE (dynamic_cast<DpDens*> (machineInfo (5).create().get()), nullptr);
    EXPECT_TRUE (machineInfo (5).create()->isStereo());
    EXPECT_FALSE (machineInfo (3).create()->isStereo());
}
