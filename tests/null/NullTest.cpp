// Null tests of the speed work: today's engine against the engine as it was
// before (built from that commit into namespace zanto_before), on the same
// inputs and events. A speed change must not change the sound: the two
// renders differ by less than -100 dB relative to full scale, at 44.1, 48
// and 96 kHz and in blocks of 1, 37 and 256 samples.

#include "NullScenarios.h"

#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>

namespace
{
constexpr double kRates[] = { 44100.0, 48000.0, 96000.0 };
constexpr int kBlockSizes[] = { 1, 37, 256 };
constexpr double kLimitDb = -100.0;
constexpr int kVoVox = 21; // its level was mended at rates other than 48 kHz

struct Difference
{
    double worstDb = -400.0; // largest |after - before|, dBFS
    float peakBefore = 0.0f;
};

Difference compare (const nulltest::Output& before, const nulltest::Output& after)
{
    Difference d;
    float worst = 0.0f;

    for (int i = 0; i < before.numSamples; ++i)
    {
        worst = std::max ({ worst, std::abs (after.left[(size_t) i] - before.left[(size_t) i]),
                                   std::abs (after.right[(size_t) i] - before.right[(size_t) i]) });
        d.peakBefore = std::max ({ d.peakBefore, std::abs (before.left[(size_t) i]), std::abs (before.right[(size_t) i]) });
    }

    // NaN fails every comparison, so it shows as a difference, not a pass.
    d.worstDb = worst > 0.0f ? 20.0 * std::log10 ((double) worst) : (worst == 0.0f ? -400.0 : 400.0);
    return d;
}

std::string describe (const nulltest::Case& c)
{
    return "machine " + std::to_string (c.machine) + " layout " + std::to_string (c.layout) + " knob set "
         + std::to_string (c.knobSet) + " at " + std::to_string ((int) c.sampleRate) + " Hz, blocks of "
         + std::to_string (c.blockSize);
}

//==============================================================================
class MachineNull : public ::testing::TestWithParam<int> {};

TEST_P (MachineNull, RendersAsBeforeAtEveryRateAndBlockSize)
{
    const int machine = GetParam();
    int sounding = 0;
    double worstDb = -400.0;

    for (const double rate : kRates)
    {
        if (machine == kVoVox && rate != 48000.0)
            continue;

        for (const int blockSize : kBlockSizes)
        {
            for (int set = 0; set < nulltest::kNumKnobSets; ++set)
            {
                nulltest::Case c;
                c.machine = machine;
                c.knobSet = set;
                c.sampleRate = rate;
                c.blockSize = blockSize;

                const auto before = zanto_before::nulltest::renderMachine (c);
                const auto after = zanto::nulltest::renderMachine (c);
                ASSERT_EQ (after.numSamples, before.numSamples);

                const auto d = compare (before, after);
                EXPECT_LT (d.worstDb, kLimitDb) << describe (c);
                sounding += d.peakBefore > 1.0e-3f ? 1 : 0;
                worstDb = std::max (worstDb, d.worstDb);
            }
        }
    }

    // GND-NONE is silent by design; every other machine must have sounded,
    // or the comparison proved nothing.
    if (machine != 17)
    {
        EXPECT_GT (sounding, 0);
    }

    std::printf ("largest difference %.1f dBFS\n", worstDb);
}

std::string machineName (const ::testing::TestParamInfo<int>& p)
{
    return std::to_string (p.param);
}

INSTANTIATE_TEST_SUITE_P (EveryMachine, MachineNull, ::testing::Range (0, zanto::kNumMachines), machineName);

//==============================================================================
class ChainNull : public ::testing::TestWithParam<std::tuple<int, double>> {};

TEST_P (ChainNull, SixTracksWithEveryStageOnRenderAsBefore)
{
    for (const int blockSize : kBlockSizes)
    {
        nulltest::Case c;
        c.layout = std::get<0> (GetParam());
        c.sampleRate = std::get<1> (GetParam());
        c.blockSize = blockSize;

        const auto before = zanto_before::nulltest::renderChain (c);
        const auto after = zanto::nulltest::renderChain (c);
        ASSERT_EQ (after.numSamples, before.numSamples);

        const auto d = compare (before, after);
        EXPECT_LT (d.worstDb, kLimitDb) << describe (c);
        EXPECT_GT (d.peakBefore, 0.01f) << describe (c);
        std::printf ("blocks of %d: largest difference %.1f dBFS\n", blockSize, d.worstDb);
    }
}

std::string layoutName (const ::testing::TestParamInfo<std::tuple<int, double>>& p)
{
    return "layout" + std::to_string (std::get<0> (p.param)) + "_" + std::to_string ((int) std::get<1> (p.param)) + "Hz";
}

INSTANTIATE_TEST_SUITE_P (EveryLayout, ChainNull,
                          ::testing::Combine (::testing::Range (0, nulltest::kNumLayouts), ::testing::ValuesIn (kRates)),
                          layoutName);
} // namespace
