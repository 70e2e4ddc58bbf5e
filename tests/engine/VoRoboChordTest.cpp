// VO-ROBO and VO-CHORD rendered offline and measured: the robot stage's
// three types against the inner VO-ROM, chunked long blocks, the chord
// table as spectral lines, the fixed inner knobs, vocoder consumption and
// the real-time rules.

#include "engine/machines/MachineRegistry.h"
#include "engine/machines/VoChord.h"
#include "engine/machines/VoRobo.h"
#include "engine/machines/VoRom.h"
#include "support/Analysis.h"
#include "support/CountingAllocator.h"
#include "support/Render.h"
#include "support/SpectralPeaks.h"
#include "support/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

using namespace zanto;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kFft = 65536;

enum ModeIndex { kTabl = 0, kChor, kRobo, kForm, kWseq, kVoco };
const char* const kModeNames[] = { "TABL", "CHOR", "ROBO", "FORM", "WSEQ", "VOCO" };
enum RobotType { kRing = 0, kTube, kHold };

float modeKnob (int mode) { return ((float) mode + 0.5f) * 127.0f / 6.0f; }
float typeKnob (int type) { return ((float) type + 0.5f) * 127.0f / 3.0f; }
float choiceKnob (int index, int count) { return ((float) index + 0.5f) * 127.0f / (float) count; }

/** VO-ROBO knobs: VOWL, MODE, GRIT, VOIC, RTYP, RBO, CHOR, TUNE. One voice. */
std::array<float, 8> roboKnobs (int mode, int type, float amount)
{
    return { 64.0f, modeKnob (mode), 0.0f, 0.0f, typeKnob (type), amount, 0.0f, 64.0f };
}

/** VO-CHORD knobs: VOWL, MODE, CHRD, INVR, RTYP, RBO, CHOR, TUNE. */
std::array<float, 8> chordKnobs (int mode, int chord, int inversion)
{
    return { 64.0f, modeKnob (mode), choiceKnob (chord, 16), choiceKnob (inversion, 4), 0.0f, 0.0f, 0.0f, 64.0f };
}

/** The VO-ROM that a VO-ROBO with these knobs holds: DETN 25, VSEQ OFF. */
std::array<float, 8> innerRomKnobs (const std::array<float, 8>& robo)
{
    return { robo[0], robo[1], robo[2], robo[3], 25.0f, robo[6], 0.0f, robo[7] };
}

std::vector<float> noise (int numSamples, float amplitude, std::uint32_t seed = 0x6C078965u)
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

/** A note from prepare on, in blocks of `block` samples, the machine
    prepared for `prepared` samples a block; the input, when given, follows
    the blocks on both channels. Knobs go before every block, and a new note
    starts every retriggerEvery samples (a multiple of the block). */
std::vector<float> renderNote (Machine& machine, const std::array<float, 8>& knobs, float hz, int numSamples,
                               const std::vector<float>* input = nullptr, int block = kBlock, int prepared = kBlock,
                               double rate = kRate, int retriggerEvery = 0)
{
    machine.prepare (rate, prepared);
    for (int k = 0; k < 8; ++k)
        machine.setParam (k, knobs[(size_t) k]);
    machine.noteOn (hz, 1.0f);

    std::vector<float> out ((size_t) numSamples, 0.0f);

    for (int start = 0; start < numSamples; start += block)
    {
        const int n = std::min (block, numSamples - start);
        for (int k = 0; k < 8; ++k)
            machine.setParam (k, knobs[(size_t) k]);

        if (retriggerEvery > 0 && start > 0 && start % retriggerEvery == 0)
            machine.noteOn (hz, 1.0f);

        if (input != nullptr)
            machine.setExternalInput (input->data() + start, input->data() + start);
        else
            machine.setExternalInput (nullptr, nullptr);

        machine.render (out.data() + start, n);
    }

    return out;
}
} // namespace

//==============================================================================
TEST (VoRobo, RboZeroIsTheInnerVoRomBitForBit)
{
    // Over several notes, so that a vowel offset stepping inside (VSEQ is
    // fixed OFF there) would show.
    const auto input = noise (24000, 0.5f);

    for (int mode = 0; mode < 6; ++mode)
        for (int type = 0; type < 3; ++type)
        {
            std::array<float, 8> knobs { 40.0f, modeKnob (mode), 30.0f, 85.0f, typeKnob (type), 0.0f, 127.0f, 70.0f };

            VoRobo robo;
            VoRom rom;
            const auto a = renderNote (robo, knobs, 196.0f, 24000, &input, 1000, 256, kRate, 6000);
            const auto b = renderNote (rom, innerRomKnobs (knobs), 196.0f, 24000, &input, 1000, 256, kRate, 6000);

            EXPECT_EQ (a, b) << kModeNames[mode] << " type " << type;
            EXPECT_GT (test::rms (a), 0.001f) << kModeNames[mode];
        }
}

TEST (VoRobo, RingModulatesAtFiftyFiveHertz)
{
    // Above 4800 Hz one TABL voice is a pure sine: ring modulation turns it
    // into the two side lines 55 Hz either side.
    constexpr float kHz = 4900.0f;

    struct Case { float amount; bool carrierLine; };
    const Case cases[] = { { 127.0f, false }, { 63.5f, true } };

    for (const auto& c : cases)
    {
        VoRobo robo;
        const auto out = renderNote (robo, roboKnobs (kTabl, kRing, c.amount), kHz, kFft + 4096);
        const auto lines = test::spectralLines (out, kRate, 4000.0, 6000.0, 60.0);

        std::vector<double> expected { kHz - 55.0, kHz + 55.0 };
        if (c.carrierLine)
            expected.insert (expected.begin() + 1, kHz);

        ASSERT_EQ (lines.size(), expected.size()) << "RBO " << c.amount;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_NEAR (lines[i].hz, expected[i], 0.2) << "RBO " << c.amount;

        // The side lines share the carrier's level: 1.41 / 2 of it each, times RBO.
        VoRom rom;
        const auto dry = renderNote (rom, innerRomKnobs (roboKnobs (kTabl, kRing, 0.0f)), kHz, kFft + 4096);
        const auto dryLine = test::spectralLines (dry, kRate, 4000.0, 6000.0, 60.0);
        ASSERT_EQ (dryLine.size(), 1u);
        const double amount = c.amount / 127.0;
        EXPECT_NEAR (lines.front().level / dryLine[0].level, amount * 1.41 / 2.0, 0.01) << "RBO " << c.amount;
    }
}

TEST (VoRobo, TubeIsACombWithUnityPeaksAtFullAmount)
{
    // RBO 127: feedback 0.8 and the comb scaled by 0.2, so a sine on a comb
    // peak (whole cycles in the 216-sample line) passes at unity and one
    // half-way between peaks at 0.2 / 1.8.
    struct Case { float hz; double gain; };
    const Case cases[] = {
        { 22.0f * 48000.0f / 216.0f, 1.0 },          // 4888.9 Hz
        { 21.5f * 48000.0f / 216.0f, 0.2 / 1.8 },    // 4777.8 Hz
    };

    constexpr int kWindow = 432 * 100; // whole cycles of both
    const int numSamples = kWindow + 9600;

    for (const auto& c : cases)
    {
        VoRobo robo;
        VoRom rom;
        const auto wet = renderNote (robo, roboKnobs (kTabl, kTube, 127.0f), c.hz, numSamples);
        const auto dry = renderNote (rom, innerRomKnobs (roboKnobs (kTabl, kTube, 0.0f)), c.hz, numSamples);

        const double wetLevel = test::toneAmplitude (wet, numSamples - kWindow, kWindow, c.hz, kRate);
        const double dryLevel = test::toneAmplitude (dry, numSamples - kWindow, kWindow, c.hz, kRate);

        EXPECT_NEAR (wetLevel / dryLevel, c.gain, 0.01 * c.gain) << c.hz << " Hz";
    }
}

TEST (VoRobo, SampleAndHoldQuantisesToFourteenthsAtSixKilohertz)
{
    struct Case { double rate; double meanRun; };
    const Case cases[] = { { 48000.0, 8.0 }, { 44100.0, 7.35 }, { 96000.0, 16.0 } };

    for (const auto& c : cases)
    {
        VoRobo robo;
        auto knobs = roboKnobs (kChor, kHold, 127.0f);
        knobs[3] = 127.0f; // four voices: a busy signal
        const int numSamples = (int) c.rate;
        const auto out = renderNote (robo, knobs, 150.0f, numSamples, nullptr, kBlock, kBlock, c.rate);

        int offGrid = 0, holds = 0, shortRuns = 0, run = 0;
        for (int i = 1; i < numSamples; ++i)
        {
            const double scaled = out[(size_t) i] * 14.0;
            offGrid += std::abs (scaled - std::round (scaled)) > 1.0e-4 ? 1 : 0;
            ++run;

            if (out[(size_t) i] != out[(size_t) i - 1])
            {
                shortRuns += holds > 0 && run < (int) c.meanRun ? 1 : 0;
                ++holds;
                run = 0;
            }
        }

        EXPECT_EQ (offGrid, 0) << c.rate;
        EXPECT_EQ (shortRuns, 0) << c.rate;                 // never faster than 6 kHz
        EXPECT_LE (holds, 6001) << c.rate;
        EXPECT_GT (holds, 2000) << c.rate;                  // and it does hold new levels
    }
}

TEST (VoRobo, LongBlocksRenderInChunksLikeOnePass)
{
    // Prepared for 64 samples, blocks of 1000 run in chunks; the vocoder's
    // input must follow each chunk's offset.
    const auto input = noise (30000, 0.5f);

    for (int mode : { kTabl, kVoco })
        for (int type = 0; type < 3; ++type)
        {
            auto knobs = roboKnobs (mode, type, 90.0f);
            knobs[3] = 90.0f;

            VoRobo chunked, whole;
            const auto a = renderNote (chunked, knobs, 180.0f, 30000, &input, 1000, 64);
            const auto b = renderNote (whole, knobs, 180.0f, 30000, &input, 1000, 1024);

            EXPECT_EQ (a, b) << kModeNames[mode] << " type " << type;
            EXPECT_GT (test::rms (a), 0.001f);
        }

    // VO-CHORD chunks the same way through its inner VO-ROBO.
    auto knobs = chordKnobs (kVoco, 11, 1);
    knobs[4] = typeKnob (kTube);
    knobs[5] = 100.0f;
    VoChord chunked, whole;
    EXPECT_EQ (renderNote (chunked, knobs, 180.0f, 30000, &input, 1000, 64),
               renderNote (whole, knobs, 180.0f, 30000, &input, 1000, 1024));
}

TEST (VoRobo, FixedInnerDetuneAndKnobRouting)
{
    // VOIC "4" with the fixed DETN 25: voices 11.8 cents apart in all, at
    // -5.9, -2.0, +2.0 and +5.9 cents. CHOR (knob 6) reaches the inner
    // chorus: fully wet, the note starts late.
    constexpr float kHz = 5000.0f;
    auto knobs = roboKnobs (kTabl, kRing, 0.0f);
    knobs[3] = 127.0f;

    VoRobo robo;
    const auto out = renderNote (robo, knobs, kHz, kFft + 4096);
    const auto lines = test::spectralLines (out, kRate, 4000.0, 6000.0, 40.0);
    const double spread = 25.0 / 127.0 * 60.0;

    const double cents[] = { -spread / 2, -spread / 6, spread / 6, spread / 2 };

    ASSERT_EQ (lines.size(), 4u);
    for (size_t v = 0; v < 4; ++v)
        EXPECT_NEAR (1200.0 * std::log2 (lines[v].hz / kHz), cents[v], 0.3) << v;

    knobs[6] = 127.0f;
    VoRobo wet;
    EXPECT_EQ (test::peak (renderNote (wet, knobs, 440.0f, 1024), 0, 220), 0.0f);
}

TEST (VoRobo, RendersNothingBeforePrepareAndIgnoresShortBlocks)
{
    // Unprepared, with RBO up: no work buffer, no tables, and no endless loop.
    VoRobo robo;
    VoChord chord;
    std::vector<float> out (4096, 0.0f);

    for (Machine* m : std::initializer_list<Machine*> { &robo, &chord })
    {
        const auto knobs = roboKnobs (kTabl, kTube, 127.0f);
        for (int k = 0; k < 8; ++k)
            m->setParam (k, knobs[(size_t) k]);
        m->noteOn (440.0f, 1.0f);
        m->render (out.data(), 4096);
        m->render (out.data(), 0);
        m->render (out.data(), -5);
    }

    EXPECT_EQ (test::peak (out), 0.0f);
}

//==============================================================================
TEST (VoChord, ChordShapesPlayTheirIntervals)
{
    // From 4900 Hz up every voice is a pure sine (octave table 5), so the
    // chord reads as spectral lines at the note times 2^(semitones / 12).
    constexpr float kHz = 4900.0f;

    struct Case { int chord; int inversion; std::vector<double> semitones; };
    const Case cases[] = {
        { 1, 0,  { 0, 12 } },              // OCT
        { 2, 0,  { 0, 7, 12 } },           // 5TH
        { 3, 0,  { 0, 4, 7 } },            // MAJ
        { 4, 1,  { 3, 7, 12 } },           // MIN 1ST
        { 3, 3,  { 7, 12, 16 } },          // MAJ 3RD: two inversions at most
        { 5, 0,  { 0, 2, 7 } },            // SUS2
        { 6, 2,  { 7, 12, 17 } },          // SUS4 2ND
        { 7, 0,  { 0, 3, 6 } },            // DIM
        { 8, 2,  { 8, 12, 16 } },          // AUG 2ND
        { 9, 1,  { 4, 7, 9, 12 } },        // MAJ6 1ST
        { 10, 0, { 0, 3, 7, 9 } },         // MIN6
        { 11, 3, { 10, 12, 16, 19 } },     // DOM7 3RD
        { 12, 0, { 0, 4, 7, 11 } },        // MAJ7
        { 13, 2, { 7, 10, 12, 15 } },      // MIN7 2ND
        { 14, 2, { 6, 10, 12, 15 } },      // M7B5 2ND
        { 15, 1, { 4, 7, 12, 14 } },       // ADD9 1ST
        { 2, 3,  { 12, 12, 19 } },         // 5TH 3RD: raised twice, two voices in unison
    };

    for (const auto& c : cases)
    {
        VoChord chord;
        const auto out = renderNote (chord, chordKnobs (kTabl, c.chord, c.inversion), kHz, kFft + 4096);
        const auto lines = test::spectralLines (out, kRate, 4000.0, 23000.0, 40.0);

        std::vector<double> distinct = c.semitones;
        distinct.erase (std::unique (distinct.begin(), distinct.end()), distinct.end());

        ASSERT_EQ (lines.size(), distinct.size()) << "chord " << c.chord << " inversion " << c.inversion;

        for (size_t i = 0; i < lines.size(); ++i)
        {
            const double expected = kHz * std::pow (2.0, distinct[i] / 12.0);
            EXPECT_NEAR (lines[i].hz / expected, 1.0, 2.0e-4) << "chord " << c.chord << " inversion " << c.inversion << " note " << i;
        }

        // Distinct voices sound at one level (voice gain 1 / sqrt (count)).
        if (distinct.size() == c.semitones.size())
        {
            for (const auto& line : lines)
                EXPECT_NEAR (line.level / lines.front().level, 1.0, 0.02) << "chord " << c.chord;
        }

        int notes[4];
        ASSERT_EQ (VoChord::chordNotes (c.chord, c.inversion, notes), (int) c.semitones.size());
        for (size_t i = 0; i < c.semitones.size(); ++i)
            EXPECT_EQ (notes[i], (int) c.semitones[i]);
    }
}

TEST (VoChord, OffPlaysTwoSlightlyDetunedVoicesWhateverTheInversion)
{
    // "OFF" falls back to the fixed VOIC 44 (two voices) and DETN 25.
    constexpr float kHz = 4900.0f;
    const double halfSpread = 25.0 / 127.0 * 60.0 / 2.0; // 5.9 cents

    for (int inversion = 0; inversion < 4; ++inversion)
    {
        VoChord chord;
        const auto out = renderNote (chord, chordKnobs (kTabl, 0, inversion), kHz, kFft + 4096);
        const auto lines = test::spectralLines (out, kRate, 4000.0, 23000.0, 40.0);

        ASSERT_EQ (lines.size(), 2u) << inversion;
        EXPECT_NEAR (1200.0 * std::log2 (lines[0].hz / kHz), -halfSpread, 0.3);
        EXPECT_NEAR (1200.0 * std::log2 (lines[1].hz / kHz), halfSpread, 0.3);
    }
}

TEST (VoChord, GritStaysOffInside)
{
    // Knob 2 is CHRD here: even at 127 the inner VO-ROM holds no samples.
    VoChord chord;
    const auto out = renderNote (chord, chordKnobs (kChor, 15, 3), 220.0f, 24000);

    int repeats = 0;
    for (int i = 4800; i < 24000; ++i)
        repeats += out[(size_t) i] == out[(size_t) i - 1] ? 1 : 0;

    EXPECT_LT (repeats, 100);
    EXPECT_GT (test::rms (out, 4800), 0.01f);
}

//==============================================================================
TEST (VoRoboChord, ConsumeThePreviousTrackOnlyWhileVocoding)
{
    VoRobo robo;
    VoChord chord;
    robo.prepare (kRate, kBlock);
    chord.prepare (kRate, kBlock);

    for (int mode = 0; mode < 6; ++mode)
    {
        robo.setParam (1, modeKnob (mode));
        chord.setParam (1, modeKnob (mode));
        EXPECT_EQ (robo.consumesPreviousTrack(), mode == kVoco) << kModeNames[mode];
        EXPECT_EQ (chord.consumesPreviousTrack(), mode == kVoco) << kModeNames[mode];
    }
}

TEST (VoRoboChord, OutputStaysFiniteAndBoundedAtEveryExtreme)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto input = noise (8192, 1.0f);

    const std::array<float, 8> knobSets[] = {
        { 0, 0, 0, 0, 0, 0, 0, 0 },
        { 127, 0, 127, 127, 127, 127, 127, 127 },
        { 64, 0, 60, 44, 64, 127, 0, 64 },
        { nan, 0, 1.0e30f, -4, 40, 127, nan, 500 },
    };

    for (double rate : { 8000.0, 48000.0, 96000.0 })
        for (int mode = 0; mode < 6; ++mode)
            for (const auto& set : knobSets)
                for (float hz : { 8.1758f, 440.0f, 30000.0f })
                {
                    auto knobs = set;
                    knobs[1] = modeKnob (mode);

                    for (int which = 0; which < 2; ++which)
                    {
                        std::unique_ptr<Machine> m;
                        if (which == 0)
                            m = std::make_unique<VoRobo>();
                        else
                            m = std::make_unique<VoChord>();

                        const auto out = renderNote (*m, knobs, hz, 8192, &input, 3000, 256, rate);
                        float worst = 0.0f;
                        bool finite = true;

                        for (float x : out)
                        {
                            finite = finite && std::isfinite (x);
                            worst = std::max (worst, std::abs (x));
                        }

                        ASSERT_TRUE (finite) << kModeNames[mode] << " " << hz << " Hz at " << rate << " machine " << which;
                        EXPECT_LT (worst, 8.0f) << kModeNames[mode] << " " << hz << " Hz at " << rate << " machine " << which;
                    }
                }
}

TEST (VoRoboChord, NothingAllocatesAfterPrepare)
{
    const auto input = noise (4096, 0.5f);
    std::vector<float> out (4096, 0.0f);

    for (int mode = 0; mode < 6; ++mode)
    {
        VoRobo robo;
        VoChord chord;
        robo.prepare (kRate, 256);
        chord.prepare (kRate, 256);

        test::AllocationCounter counter;

        for (Machine* m : std::initializer_list<Machine*> { &robo, &chord })
            for (int type = 0; type < 3; ++type)
            {
                const std::array<float, 8> knobs { 50.0f, modeKnob (mode), 90.0f, 100.0f, typeKnob (type), 100.0f, 60.0f, 70.0f };
                for (int k = 0; k < 8; ++k)
                    m->setParam (k, knobs[(size_t) k]);

                m->setTempo (128.0f);
                m->setExternalInput (input.data(), input.data());
                m->noteOn (220.0f, 1.0f);
                m->render (out.data(), 4096); // longer than prepared: chunks
                m->setFrequency (330.0f);
                m->render (out.data(), 100);
                m->noteOff();
                m->reset();
            }

        EXPECT_EQ (counter.allocations(), 0u) << kModeNames[mode];
    }
}

TEST (VoRoboChord, RegistryEntriesBuildTheVocalMachinesThatSoundWithTheirDefaults)
{
    struct Case { int index; const char* id; };
    const Case cases[] = { { 24, "vo_rom" }, { 25, "vo_robo" }, { 26, "vo_chord" } };

    for (const auto& c : cases)
    {
        const auto& info = machineInfo (c.index);
        ASSERT_EQ (info.id, c.id);
        auto machine = info.create();

        switch (c.index)
        {
            case 24: EXPECT_NE (dynamic_cast<VoRom*> (machine.get()), nullptr); break;
            case 25: EXPECT_NE (dynamic_cast<VoRobo*> (machine.get()), nullptr); break;
            default: EXPECT_NE (dynamic_cast<VoChord*> (machine.get()), nullptr); break;
        }

        std::array<float, 8> defaults {};
        for (int k = 0; k < 8; ++k)
            defaults[(size_t) k] = machineParamDefault (c.index, k);

        machine->prepare (kRate, kBlock);
        for (int k = 0; k < 8; ++k)
            machine->setParam (k, defaults[(size_t) k]);
        machine->noteOn (test::noteToHz (57.0f), 1.0f);

        std::vector<float> out (9600, 0.0f);
        {
            test::AllocationCounter counter;
            for (int start = 0; start < 9600; start += kBlock)
            {
                for (int k = 0; k < 8; ++k)
                    machine->setParam (k, defaults[(size_t) k]);
                machine->render (out.data() + start, std::min (kBlock, 9600 - start));
            }
            EXPECT_EQ (counter.allocations(), 0u) << c.id;
        }

        EXPECT_FALSE (machine->consumesPreviousTrack()) << c.id; // MODE defaults to TABL
        EXPECT_GT (test::rms (out), 0.01f) << c.id;
        for (float x : out)
            ASSERT_TRUE (std::isfinite (x)) << c.id;
    }
}
