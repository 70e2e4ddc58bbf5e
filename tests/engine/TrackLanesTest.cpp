// The mixer runs the mono tracks' stages side by side; each track must come
// out exactly as its chain renders alone. Six tracks with every stage at
// work, in blocks that split the filter's runs and the chain's chunks
// differently, with delays shorter than a block, saturating feedback, a kit
// effect, DIST both ways and a bypassed EQ band.

#include "engine/TrackMixer.h"
#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>
#include <vector>

using namespace zanto;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kTracks = TrackMixer::kNumTracks;

struct Instrument
{
    std::array<TrackParamValues, kTracks> values;
    TrackMixerValues mixerValues;
    std::unique_ptr<TrackMixer> mixer = std::make_unique<TrackMixer>();
};

struct LaneCase
{
    const char* name;
    int machines[kTracks];
    float dtim[kTracks];  // 0 gives a one-sample delay: shorter than any block
    float dist[kTracks];
    float eqg[kTracks];   // 0 bypasses the band
    int blockSize;
    double seconds = 2.0;
    float tempo = 120.0f; // 120 gives delays of whole samples; others fall between samples
};

void setUp (Instrument& in, const LaneCase& c)
{
    in.mixer->bindValues (in.mixerValues);

    for (int t = 0; t < kTracks; ++t)
    {
        auto& v = in.values[(size_t) t];
        const float ft = (float) t;
        const int machine = c.machines[t];

        for (int k = 0; k < 8; ++k)
            v.setSlot (k, machineParamDefault (machine, k));

        v.setSlot (8, 2.0f + 6.0f * ft);    // atk
        v.setSlot (10, 80.0f + 6.0f * ft);  // dec
        v.setSlot (11, 40.0f + 8.0f * ft);  // rel
        v.setSlot (12, c.dist[t]);
        v.setSlot (14, -50.0f + 20.0f * ft); // pan
        v.setSlot (16, 20.0f + 10.0f * ft); // base
        v.setSlot (17, 40.0f + 12.0f * ft); // wdth
        v.setSlot (18, 20.0f + 18.0f * ft); // hpq
        v.setSlot (19, 110.0f - 12.0f * ft); // lpq
        v.setSlot (20, 5.0f + 6.0f * ft);   // fatk
        v.setSlot (21, 50.0f + 9.0f * ft);  // fdec
        v.setSlot (22, 20.0f + 10.0f * ft); // bofs
        v.setSlot (24, 40.0f + 12.0f * ft); // eqf
        v.setSlot (25, c.eqg[t]);
        v.setSlot (26, t % 3 == 1 ? 70.0f : 0.0f); // srr
        v.setSlot (27, c.dtim[t]);
        v.setSlot (28, t % 2 == 0 ? 50.0f : -45.0f); // dsnd: ping-pong on even tracks
        v.setSlot (29, t == 3 ? 127.0f : 60.0f);     // dfb: feedback near 2 saturates
        v.setSlot (30, 10.0f + 8.0f * ft);  // dbas
        v.setSlot (31, 40.0f + 6.0f * ft);  // dwid

        auto& chain = in.mixer->chains[(size_t) t];
        chain.params = TrackChain::bindValues (v);
        chain.setMachine (machineInfo (machine).create(), machine);
        chain.tempo = c.tempo;
    }

    in.mixer->prepare (kRate, c.blockSize);
}

/** Notes, a retrigger and the releases (and a late note in long renders),
    each at the first block start at or after its time, the same for both
    instruments. */
void playEvents (Instrument& in, int from, int to)
{
    const auto due = [&] (int unit) { return unit * 256 >= from && unit * 256 < to; };

    for (int t = 0; t < kTracks; ++t)
    {
        auto& chain = in.mixer->chains[(size_t) t];

        if (due (t))
            chain.noteOn (36 + 7 * t, 0.5f + 0.08f * (float) t, true, true, true);
        if (due (20 + 2 * t))
            chain.noteOn (43 + 7 * t, 0.9f, true, true, false);
        if (due (60 + t))
            chain.noteOff (43 + 7 * t, false);

        // Late in long renders, so the delay lines sound as they wrap.
        if (due (780 + t))
            chain.noteOn (48 + 5 * t, 0.7f, true, true, true);
        if (due (1000 + t))
            chain.noteOff (48 + 5 * t, false);
    }
}

class SideBySideStages : public testing::TestWithParam<LaneCase> {};

TEST_P (SideBySideStages, EveryTrackComesOutAsItsChainRendersAlone)
{
    const auto& c = GetParam();
    Instrument lanes, alone;
    setUp (lanes, c);
    setUp (alone, c);

    const int n = c.blockSize;
    const int blocks = (int) (c.seconds * kRate) / n;
    std::vector<float> mixLeft ((size_t) n), mixRight ((size_t) n);
    std::vector<std::vector<float>> left (kTracks, std::vector<float> ((size_t) n));
    std::vector<std::vector<float>> right (kTracks, std::vector<float> ((size_t) n));
    int differing = 0;
    float loudest = 0.0f;

    for (int b = 0; b < blocks; ++b)
    {
        playEvents (lanes, b * n, (b + 1) * n);
        playEvents (alone, b * n, (b + 1) * n);

        std::fill (mixLeft.begin(), mixLeft.end(), 0.0f);
        std::fill (mixRight.begin(), mixRight.end(), 0.0f);
        lanes.mixer->renderMain (mixLeft.data(), mixRight.data(), n);

        for (int t = 0; t < kTracks; ++t)
        {
            // What the mixer hands each chain: the track before as the
            // effect input and its pitch as sync.
            auto& chain = alone.mixer->chains[(size_t) t];
            const auto& previous = alone.mixer->chains[(size_t) (t > 0 ? t - 1 : 0)];
            chain.syncFrequency = t > 0 && previous.hasPlayed ? TrackChain::pitchToHz (previous.pitch) : 0.0f;
            chain.externalLeft = t > 0 ? left[(size_t) t - 1].data() : nullptr;
            chain.externalRight = t > 0 ? right[(size_t) t - 1].data() : nullptr;

            auto& outLeft = left[(size_t) t];
            auto& outRight = right[(size_t) t];
            std::fill (outLeft.begin(), outLeft.end(), 0.0f);
            std::fill (outRight.begin(), outRight.end(), 0.0f);
            chain.render (outLeft.data(), outRight.data(), n);

            const float* laneLeft = lanes.mixer->trackLeftBuffer (t);
            const float* laneRight = lanes.mixer->trackRightBuffer (t);

            for (int i = 0; i < n; ++i)
            {
                differing += laneLeft[i] != outLeft[(size_t) i] || laneRight[i] != outRight[(size_t) i];
                loudest = std::max ({ loudest, std::abs (outLeft[(size_t) i]), std::abs (outRight[(size_t) i]) });
            }
        }
    }

    EXPECT_GT (loudest, 1.0e-3f) << "the tracks must sound";
    EXPECT_EQ (differing, 0) << c.name;
}

// Machines: SW-RAMP 0, SW-PWM 1, SW-CHOIR 2 and DP-CHOIR 5 (stereo), DP-TABLE 3,
// FM-DUO 6, ZO-RUZUR 9 (a kit effect), FX-VERB 11, FX-PHASE 15, FX-FLANGE 16, SID-6581 20.
INSTANTIATE_TEST_SUITE_P (
    Cases, SideBySideStages,
    testing::Values (
        LaneCase { "long delays, blocks of 256", { 0, 6, 3, 9, 20, 1 }, { 30, 40, 50, 60, 70, 80 },
                   { -30, 20, 0, 40, -10, 0 }, { 20, 0, -30, 40, 0, 50 }, 256 },
        LaneCase { "short and long delays, blocks of 100", { 0, 6, 3, 9, 20, 1 }, { 0, 40, 0.2f, 60, 0, 80 },
                   { 0, 0, 30, 0, -40, 60 }, { 0, 0, 0, 20, 30, 0 }, 100 },
        LaneCase { "blocks of 37 with DIST on every track", { 1, 0, 9, 3, 6, 20 }, { 5, 10, 20, 1, 40, 0 },
                   { 10, 20, 30, 40, 50, 63 }, { 10, -10, 20, -20, 30, -30 }, 37 },
        LaneCase { "stereo machines and effects on effects", { 2, 5, 11, 0, 16, 15 }, { 30, 0, 50, 60, 20, 80 },
                   { -20, 30, 0, 10, 0, 40 }, { 0, 20, -30, 0, 40, 10 }, 256 },
        LaneCase { "a reverb joining four tracks that wait", { 0, 6, 3, 9, 20, 11 }, { 30, 40, 50, 60, 70, 80 },
                   { -30, 20, 0, 40, -10, 30 }, { 20, 0, -30, 40, 0, 50 }, 256 },
        LaneCase { "echoes between samples, read across the lines' end", { 0, 6, 3, 9, 20, 1 }, { 30, 40, 50, 60, 70, 80 },
                   { -30, 20, 0, 40, -10, 0 }, { 20, 0, -30, 40, 0, 50 }, 256, 5.5, 133.0f },
        LaneCase { "six stereo tracks: more channels than lanes", { 2, 5, 2, 5, 2, 5 }, { 30, 35, 0, 45, 50, 55 },
                   { 0, 20, -20, 30, 0, 10 }, { 10, 0, 20, 0, 30, 0 }, 100 },
        LaneCase { "single samples", { 0, 6, 3, 9, 20, 1 }, { 30, 0, 50, 60, 0, 80 },
                   { -30, 20, 0, 40, -10, 0 }, { 20, 0, -30, 40, 0, 50 }, 1 }),
    [] (const testing::TestParamInfo<LaneCase>& param)
    {
        std::string name;
        for (const char* p = param.param.name; *p != '\0'; ++p)
            name += std::isalnum ((unsigned char) *p) ? *p : '_';
        return name;
    });
} // namespace
