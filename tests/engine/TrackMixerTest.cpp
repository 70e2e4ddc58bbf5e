// The mixer of the six tracks rendered offline at 48 kHz and measured: which
// track feeds which effect and when, vocoder-style consumption, mutes and
// solo, per-track outputs, the master level and its ramp, and the real-time
// rules (no allocation, no work for an idle track).

#include "engine/TrackMixer.h"
#include "engine/machines/MachineRegistry.h"
#include "support/Analysis.h"
#include "support/CountingAllocator.h"
#include "support/TrackRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace zanto;
using zanto::test::Audio;
using zanto::test::ProbeMachine;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kTracks = TrackMixer::kNumTracks;
constexpr int kAtk = 8, kHold = 9, kDec = 10, kRel = 11;
constexpr int kFftSize = 4096;
constexpr int kMasterRampSamples = 960; // floor (0.02 s * 48 kHz)

// Each track plays a tone on its own bin of a 4096-point spectrum, so one
// render tells which tracks a bus carries.
int toneBin (int track) { return 40 + 16 * track; }
float toneHz (int track) { return (float) toneBin (track) * (float) kRate / (float) kFftSize; }

/** Takes the track before it as its input, as a vocoder does, and sounds
    nothing itself: whatever the main mix still carries of that track is the
    mixer's fault. */
class ConsumerMachine final : public Machine
{
public:
    explicit ConsumerMachine (bool effectToUse) : effect (effectToUse) {}

    void prepare (double, int) override {}
    void reset() override {}
    void setParam (int, float) override {}
    void noteOn (float, float) override { gate = true; }
    void noteOff() override { gate = false; }
    void setFrequency (float) override {}
    void render (float*, int) override {}
    bool isActive() const override { return gate; }
    bool consumesPreviousTrack() const override { return true; }
    bool isEffect() const override { return effect; }

private:
    bool effect;
    bool gate = false;
};

/** One letter per track: m mono tone, s stereo tone, e pass-through effect,
    c consumer, C consumer that is an effect, - no machine. */
std::unique_ptr<Machine> machineFor (char kind, int track)
{
    switch (kind)
    {
        case 'm': return std::make_unique<ProbeMachine> (ProbeMachine::Kind::mono, toneHz (track));
        case 's': return std::make_unique<ProbeMachine> (ProbeMachine::Kind::stereo, toneHz (track));
        case 'e': return std::make_unique<ProbeMachine> (ProbeMachine::Kind::effect, toneHz (track));
        case 'c': return std::make_unique<ConsumerMachine> (false);
        case 'C': return std::make_unique<ConsumerMachine> (true);
        default:  return nullptr;
    }
}

struct MixerOutputs
{
    Audio main;
    std::array<Audio, kTracks> tracks; // the per-track outputs; silent when not routed
};

/** Six chains over stand-alone values, flat envelopes (open at once, held),
    prepared at 48 kHz with a fixed block size. */
struct MixerRig
{
    explicit MixerRig (const std::string& layout, int blockSizeToUse = kBlock)
        : blockSize (blockSizeToUse)
    {
        mixer.bindValues (mixerValues);

        for (int t = 0; t < kTracks; ++t)
        {
            auto& v = values[(size_t) t];
            v.setSlot (kAtk, 0.0f);
            v.setSlot (kHold, 0.0f);
            v.setSlot (kDec, 127.0f);
            v.setSlot (kRel, 127.0f);

            auto& chain = mixer.chains[(size_t) t];
            chain.params = TrackChain::bindValues (v);

            if (auto m = machineFor (t < (int) layout.size() ? layout[(size_t) t] : '-', t))
                chain.setMachine (std::move (m), 0);
        }

        mixer.prepare (kRate, blockSize);
    }

    ProbeMachine* probe (int t) const
    {
        return dynamic_cast<ProbeMachine*> (mixer.chains[(size_t) t].machine.get());
    }

    void playAll (int note = 60)
    {
        for (auto& chain : mixer.chains)
            chain.noteOn (note, 1.0f, true, true, true);
    }

    /** Renders in blocks; tracks whose bit is set in ownMask go to their own
        outputs. A split inside the block renders it as two stretches, as the
        audio callback does around an event. */
    MixerOutputs render (int numSamples, uint8_t ownMask = 0, int split = 0)
    {
        MixerOutputs out;
        for (auto* audio : { &out.main })
        {
            audio->left.assign ((size_t) numSamples, 0.0f);
            audio->right.assign ((size_t) numSamples, 0.0f);
        }
        for (auto& audio : out.tracks)
        {
            audio.left.assign ((size_t) numSamples, 0.0f);
            audio.right.assign ((size_t) numSamples, 0.0f);
        }

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = std::min (blockSize, numSamples - start);
            float* trackLeft[kTracks] {};
            float* trackRight[kTracks] {};

            for (int t = 0; t < kTracks; ++t)
            {
                if ((ownMask >> t) & 1)
                {
                    trackLeft[t] = out.tracks[(size_t) t].left.data() + start;
                    trackRight[t] = out.tracks[(size_t) t].right.data() + start;
                }
            }

            const int cut = split > 0 && split < n ? split : n;
            for (int pos = 0; pos < n; pos = pos == 0 ? cut : n)
            {
                const int len = (pos == 0 ? cut : n) - pos;
                float* left = out.main.left.data() + start + pos;
                float* right = out.main.right.data() + start + pos;

                if (ownMask == 0)
                    mixer.renderMain (left, right, len);
                else
                    mixer.renderTracks (left, right, len, trackLeft, trackRight, pos);
            }
        }

        return out;
    }

    int blockSize;
    std::array<TrackParamValues, kTracks> values;
    TrackMixerValues mixerValues;
    TrackMixer mixer;
};

/** Bit t set when track t's tone is in the audio (last 4096 samples, left). */
uint8_t audibleTracks (const Audio& audio)
{
    const auto mag = zanto::test::magnitudeSpectrum (audio.left, audio.size() - kFftSize, kFftSize);
    uint8_t mask = 0;

    // A full-scale tone reads about 700 here; the window's leakage from the
    // other tones stays below 0.01.
    for (int t = 0; t < kTracks; ++t)
        if (mag[(size_t) toneBin (t)] > 1.0)
            mask |= (uint8_t) (1u << t);

    return mask;
}

int firstAbove (const std::vector<float>& x, float threshold)
{
    for (int i = 0; i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > threshold)
            return i;
    return -1;
}

std::string bits (uint8_t mask)
{
    std::string s;
    for (int t = 0; t < kTracks; ++t)
        s += ((mask >> t) & 1) ? char ('1' + t) : '.';
    return s;
}
} // namespace

//==============================================================================
TEST (TrackMixerSources, FxSourceTrackTable)
{
    constexpr float kUnbound = -100.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case { int track; float src; int expected; };
    const Case cases[] = {
        { 0, 0.0f, -1 },      // track 1 "Prev": none
        { 1, 0.0f, 0 },       // "Prev" is the track before
        { 5, 0.0f, 4 },
        { 2, kUnbound, 1 },   // unbound reads as "Prev"
        { 0, kUnbound, -1 },
        { 0, 4.0f, 3 },       // "T4"
        { 3, 4.0f, -1 },      // itself
        { 2, 6.0f, 5 },
        { 2, 1.0f, 0 },
        { 2, 3.6f, 3 },       // the nearest integer
        { 2, 2.4f, 1 },
        { 2, 0.4f, 1 },       // rounds to "Prev"
        { 2, 7.0f, -1 },      // past the last track
        { 2, -1.0f, -1 },
        { 2, 1.0e30f, -1 },   // hostile values
        { 2, -1.0e30f, -1 },
        { 2, nan, -1 },
        { -1, 1.0f, -1 },     // no such track
        { 6, 1.0f, -1 },
    };

    for (const auto& c : cases)
    {
        MixerRig rig ("------");
        const int t = c.track >= 0 && c.track < kTracks ? c.track : 0;

        if (c.src == kUnbound)
            rig.mixer.sourceParams[(size_t) t] = nullptr;
        else
            rig.mixerValues.setSource (t, c.src);

        EXPECT_EQ (rig.mixer.fxSourceTrack (c.track), c.expected) << "track " << c.track << " src " << c.src;
    }
}

TEST (TrackMixerSources, PrevFeedsEveryTrackThePostMuteOutputOfTheTrackBefore)
{
    struct Case { const char* layout; uint8_t muted; };
    const Case cases[] = {
        { "memees", 0 },
        { "eemsme", 0 },
        { "memees", 1u << 2 }, // a muted source feeds silence
        { "mmmmmm", 1u << 0 },
    };

    for (const auto& c : cases)
    {
        MixerRig rig (c.layout);
        rig.mixer.muteMask = c.muted;
        rig.playAll();

        const auto out = rig.render (8192, 0x3f);

        bool sounding[kTracks] {};
        for (int t = 0; t < kTracks; ++t)
        {
            const bool fed = t > 0 && sounding[t - 1];
            sounding[t] = ((c.muted >> t) & 1) == 0 && (c.layout[t] != 'e' || fed);
        }

        for (int t = 0; t < kTracks; ++t)
        {
            const auto* probe = rig.probe (t);
            ASSERT_NE (probe, nullptr);
            const float* expected = t > 0 ? rig.mixer.trackLeftBuffer (t - 1) : nullptr;
            EXPECT_EQ (probe->inputLeft, expected) << c.layout << " track " << t;
            EXPECT_EQ (probe->inputRight, t > 0 ? rig.mixer.trackRightBuffer (t - 1) : nullptr) << c.layout;

            // An effect hears silence after a muted track, or after an
            // effect that itself hears nothing.
            if (c.layout[t] == 'e')
            {
                const float level = zanto::test::rms (out.tracks[(size_t) t].left, 4096);
                if (sounding[t])
                    EXPECT_GT (level, 0.1f) << c.layout << " track " << t;
                else
                    EXPECT_EQ (level, 0.0f) << c.layout << " track " << t;
            }
        }
    }
}

TEST (TrackMixerSources, AnEffectProcessesItsSourceInTheSameBlock)
{
    // The effect's own output, from its first block on, is its source's
    // output: no block of latency, whichever order renders them.
    struct Case { const char* layout; float srcs[kTracks]; int effect; int source; };
    const Case cases[] = {
        { "me----", { 0, 0, 0, 0, 0, 0 }, 1, 0 }, // "Prev", simple order
        { "e--m--", { 4, 0, 0, 0, 0, 0 }, 0, 3 }, // T4 feeding track 1: dependency order
        { "m-e-m-", { 0, 0, 5, 0, 0, 0 }, 2, 4 },
        { "e-m--e", { 6, 0, 0, 0, 0, 3 }, 0, 5 }, // an effect fed by an effect fed by track 3
    };

    for (const auto& c : cases)
    {
        MixerRig rig (c.layout);
        for (int t = 0; t < kTracks; ++t)
            rig.mixerValues.setSource (t, c.srcs[t]);

        rig.playAll();
        const auto out = rig.render (4 * kBlock, 0x3f);
        const auto& wet = out.tracks[(size_t) c.effect].left;
        const auto& dry = out.tracks[(size_t) c.source].left;

        EXPECT_EQ (rig.probe (c.effect)->inputLeft, rig.mixer.trackLeftBuffer (c.source)) << c.layout;

        const int wetOnset = firstAbove (wet, 1.0e-3f);
        const int dryOnset = firstAbove (dry, 1.0e-3f);
        ASSERT_GE (dryOnset, 0) << c.layout;
        EXPECT_NEAR (wetOnset, dryOnset, 4) << c.layout; // a block late would be 256

        const float ratioDb = zanto::test::toDb (zanto::test::rms (wet, 0, kBlock) / zanto::test::rms (dry, 0, kBlock));
        EXPECT_NEAR (ratioDb, 0.0f, 1.0f) << c.layout;
    }
}

TEST (TrackMixerSources, InTheDependencyOrderATrackAfterAnEffectGetsNoInput)
{
    // Track 1 is an effect on T4: track 2 follows an effect and gets nothing;
    // track 3 follows a plain track and gets its output.
    MixerRig rig ("emmm--");
    rig.mixerValues.setSource (0, 4.0f);
    rig.playAll();
    rig.render (2 * kBlock);

    EXPECT_EQ (rig.probe (0)->inputLeft, rig.mixer.trackLeftBuffer (3));
    EXPECT_EQ (rig.probe (1)->inputLeft, nullptr);
    EXPECT_EQ (rig.probe (2)->inputLeft, rig.mixer.trackLeftBuffer (1));
    EXPECT_EQ (rig.probe (3)->inputLeft, rig.mixer.trackLeftBuffer (2));
}

TEST (TrackMixerSources, EffectsNamingEachOtherRenderWithNoInput)
{
    struct Case { const char* layout; float srcs[kTracks]; int cycle[3]; };
    const Case cases[] = {
        { "mee---", { 0, 3, 2, 0, 0, 0 }, { 1, 2, -1 } },   // two effects
        { "meee--", { 0, 4, 2, 3, 0, 0 }, { 1, 2, 3 } },    // three in a ring
        { "me----", { 0, 2, 0, 0, 0, 0 }, { 1, -1, -1 } },  // itself
    };

    for (const auto& c : cases)
    {
        MixerRig rig (c.layout);
        for (int t = 0; t < kTracks; ++t)
            rig.mixerValues.setSource (t, c.srcs[t]);

        rig.playAll();
        const auto out = rig.render (4096, 0x3f);

        for (int t : c.cycle)
        {
            if (t < 0)
                continue;

            EXPECT_GT (rig.probe (t)->effectCalls, 0) << c.layout << " track " << t;
            EXPECT_EQ (rig.probe (t)->inputLeft, nullptr) << c.layout << " track " << t;
            EXPECT_EQ (rig.probe (t)->inputRight, nullptr) << c.layout << " track " << t;
            EXPECT_EQ (zanto::test::peak (out.tracks[(size_t) t].left), 0.0f) << c.layout << " track " << t;
        }

        EXPECT_GT (zanto::test::rms (out.tracks[0].left), 0.1f) << c.layout;
    }
}

TEST (TrackMixerSources, SyncComesFromTheTrackBeforeWhateverFeedsTheEffect)
{
    MixerRig rig ("mmem--");
    rig.mixerValues.setSource (2, 4.0f); // dependency order

    rig.mixer.chains[0].noteOn (69, 1.0f, true, true, true);
    rig.mixer.chains[2].noteOn (57, 1.0f, true, true, true);
    rig.mixer.chains[3].noteOn (81, 1.0f, true, true, true);
    rig.render (kBlock);

    EXPECT_FLOAT_EQ (rig.probe (0)->syncHz, 0.0f);   // no track before
    EXPECT_FLOAT_EQ (rig.probe (1)->syncHz, 440.0f);
    EXPECT_FLOAT_EQ (rig.probe (2)->syncHz, 0.0f);   // track 2 has not played
    EXPECT_FLOAT_EQ (rig.probe (3)->syncHz, 220.0f); // from track 3, not its source
}

//==============================================================================
TEST (TrackMixerConsumption, AVocoderTakesTheTrackBeforeOutOfTheMainMixOnly)
{
    struct Case { const char* layout; float src2; uint8_t expectedMain; };
    const Case cases[] = {
        // The consumer sounds nothing, so its own bit is always clear.
        { "mmcmmm", 0.0f, 0x39 },  // track 2 consumed
        { "mmCmmm", 0.0f, 0x39 },  // the consumer is an effect on "Prev"
        { "mmCmmm", 5.0f, 0x39 },  // ... or on another track: track 2 still leaves
        { "cmmmmm", 0.0f, 0x3e },  // on track 1 it consumes nothing
        { "mmmmmc", 0.0f, 0x0f },  // track 5 consumed; track 6 never is
        { "mmmmmm", 0.0f, 0x3f },
    };

    for (const auto& c : cases)
    {
        MixerRig rig (c.layout);
        rig.mixerValues.setSource (2, c.src2);
        rig.playAll();
        const auto out = rig.render (16384);

        EXPECT_EQ (bits (audibleTracks (out.main)), bits (c.expectedMain)) << c.layout << " src " << c.src2;
    }

    // The consumed track still renders, feeds its consumer and plays on its own output.
    MixerRig rig ("mmCmmm");
    rig.playAll();
    const auto out = rig.render (16384, 0x02);

    EXPECT_EQ (bits (audibleTracks (out.main)), bits (0x39));
    EXPECT_EQ (bits (audibleTracks (out.tracks[1])), bits (0x02));
}

//==============================================================================
TEST (TrackMixerMutes, MuteAndSoloTable)
{
    struct Case { uint8_t trackMuted; uint8_t muteMask; uint8_t solo; uint8_t expected; };
    const Case cases[] = {
        { 0x00, 0x00, 0x00, 0x3f },
        { 0x04, 0x00, 0x00, 0x3b },  // track mute
        { 0x00, 0x21, 0x00, 0x1e },  // song mutes
        { 0x01, 0x20, 0x00, 0x1e },  // both kinds together
        { 0x00, 0x00, 0x02, 0x02 },  // one solo silences the other five
        { 0x00, 0x00, 0x28, 0x28 },
        { 0x02, 0x00, 0x06, 0x04 },  // a muted solo stays silent
        { 0x00, 0x02, 0x02, 0x00 },
        { 0x00, 0x00, 0xc0, 0x00 },  // bits above the tracks solo nothing that exists
    };

    for (const auto& c : cases)
    {
        MixerRig rig ("mmmmmm");
        for (int t = 0; t < kTracks; ++t)
            rig.mixer.trackMuted[(size_t) t] = (uint8_t) ((c.trackMuted >> t) & 1);
        rig.mixer.muteMask = c.muteMask;
        rig.mixer.soloMask = c.solo;

        rig.playAll();
        const auto out = rig.render (16384);

        EXPECT_EQ (bits (audibleTracks (out.main)), bits (c.expected))
            << "muted " << bits (c.trackMuted) << " song " << bits (c.muteMask) << " solo " << (int) c.solo;
    }
}

TEST (TrackMixerMutes, SongMuteMaskIsTheMuteMask)
{
    MixerRig rig ("m-----");
    rig.mixer.muteMask = 0x15;
    EXPECT_EQ (rig.mixer.songMuteMask.load(), 0x15);
    EXPECT_EQ (&rig.mixer.songMuteMask, &rig.mixer.muteMask);
}

//==============================================================================
TEST (TrackMixerOutputs, AnOwnOutputTakesTheTrackOutOfTheMainMixAtItsOffset)
{
    // Stretches of 100 and 156 samples: the per-track output must land at the
    // offset of each stretch, exactly as the track alone would on the main bus.
    MixerRig routed ("mmsmmm");
    MixerRig alone ("mmsmmm");
    alone.mixer.soloMask = 0x04;

    routed.playAll();
    alone.playAll();
    const auto out = routed.render (16384, 0x04, 100);
    const auto ref = alone.render (16384, 0, 100);

    EXPECT_EQ (bits (audibleTracks (out.main)), bits (0x3b));
    EXPECT_EQ (bits (audibleTracks (out.tracks[2])), bits (0x04));

    int mismatches = 0;
    for (int i = 0; i < ref.main.size(); ++i)
        if (out.tracks[2].left[(size_t) i] != ref.main.left[(size_t) i]
            || out.tracks[2].right[(size_t) i] != ref.main.right[(size_t) i])
            ++mismatches;

    EXPECT_EQ (mismatches, 0);
    EXPECT_GT (zanto::test::rms (out.tracks[2].left), 0.1f);

    // Unrouted outputs are left alone.
    for (int t : { 0, 1, 3, 4, 5 })
        EXPECT_EQ (zanto::test::peak (out.tracks[(size_t) t].left), 0.0f) << t;
}

TEST (TrackMixerOutputs, OnlyTracksWithBothChannelsGoToTheirOwnOutput)
{
    // Track 2 has both channels, track 3 only a right one.
    std::vector<float> ownLeft (kBlock), ownRight (kBlock);
    float* someLeft[kTracks] { nullptr, ownLeft.data(), nullptr, nullptr, nullptr, nullptr };
    float* someRight[kTracks] { nullptr, ownRight.data(), ownRight.data(), nullptr, nullptr, nullptr };

    struct Case { float* const* trackLeft; float* const* trackRight; uint8_t expectedMain; };
    const Case cases[] = {
        { someLeft, someRight, 0x3d },
        { nullptr, someRight, 0x3f }, // without both arrays every track is on the main bus
        { someLeft, nullptr, 0x3f },
    };

    for (const auto& c : cases)
    {
        MixerRig rig ("mmmmmm");
        rig.playAll();

        Audio main;
        main.left.assign (16384, 0.0f);
        main.right.assign (16384, 0.0f);

        for (int start = 0; start < main.size(); start += kBlock)
            rig.mixer.renderTracks (main.left.data() + start, main.right.data() + start, kBlock, c.trackLeft, c.trackRight, 0);

        EXPECT_EQ (bits (audibleTracks (main)), bits (c.expectedMain));
    }
}

TEST (TrackMixerOutputs, AStretchOutsideTheBlockSizeRendersNothing)
{
    for (int n : { 0, -5, kBlock + 1 })
    {
        MixerRig rig ("mmmmmm");
        rig.playAll();

        std::vector<float> left ((size_t) kBlock + 8, 0.25f), right ((size_t) kBlock + 8, 0.25f);
        rig.mixer.renderMain (left.data(), right.data(), n);

        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_EQ (left[i], 0.25f) << n;
        EXPECT_EQ (rig.probe (0)->renders, 0) << n;
    }
}

//==============================================================================
TEST (TrackMixerMaster, LevelFollowsTheSquareLawOnMainAndOwnOutputs)
{
    MixerRig reference ("mmmmmm");
    reference.playAll();
    const auto ref = reference.render (4096, 0x08);

    struct Case { float kitLevel; float gain; };
    const Case cases[] = {
        { 100.0f, 1.0f }, { 50.0f, 0.25f }, { 0.0f, 0.0f }, { 127.0f, 1.6129f },
        { 200.0f, 1.6129f }, { -3.0f, 0.0f }, { 10.0f, 0.01f },
    };

    for (const auto& c : cases)
    {
        MixerRig rig ("mmmmmm");
        rig.mixerValues.setKitLevel (c.kitLevel); // before prepare: no ramp
        rig.mixer.prepare (kRate, kBlock);
        rig.playAll();
        const auto out = rig.render (4096, 0x08);

        for (int i = 0; i < 4096; i += 97)
        {
            ASSERT_NEAR (out.main.left[(size_t) i], c.gain * ref.main.left[(size_t) i], 1.0e-5f) << c.kitLevel << " at " << i;
            ASSERT_NEAR (out.main.right[(size_t) i], c.gain * ref.main.right[(size_t) i], 1.0e-5f) << c.kitLevel << " at " << i;
            ASSERT_NEAR (out.tracks[3].left[(size_t) i], c.gain * ref.tracks[3].left[(size_t) i], 1.0e-5f) << c.kitLevel << " at " << i;
            ASSERT_NEAR (out.tracks[3].right[(size_t) i], c.gain * ref.tracks[3].right[(size_t) i], 1.0e-5f) << c.kitLevel << " at " << i;
        }
    }

    // Unbound, the master level is unity.
    MixerRig unbound ("mmmmmm");
    unbound.mixer.kitLevel = nullptr;
    unbound.mixer.prepare (kRate, kBlock);
    unbound.playAll();
    const auto out = unbound.render (4096, 0x08);
    EXPECT_EQ (out.main.left, ref.main.left);
    EXPECT_EQ (out.tracks[3].left, ref.tracks[3].left);
}

TEST (TrackMixerMaster, LevelRampsLinearlyOver20Ms)
{
    constexpr int kChangeAt = 8 * kBlock;
    constexpr int kSamples = kChangeAt + 2048;

    MixerRig reference ("mmmmmm");
    MixerRig rig ("mmmmmm");
    reference.playAll();
    rig.playAll();

    const auto ref = reference.render (kSamples, 0x20);

    // The change lands between two blocks, in the middle of the render.
    MixerOutputs out;
    {
        auto first = rig.render (kChangeAt, 0x20);
        rig.mixerValues.setKitLevel (50.0f);
        auto second = rig.render (kSamples - kChangeAt, 0x20);

        out.main.left = first.main.left;
        out.main.left.insert (out.main.left.end(), second.main.left.begin(), second.main.left.end());
        out.tracks[5].left = first.tracks[5].left;
        out.tracks[5].left.insert (out.tracks[5].left.end(), second.tracks[5].left.begin(), second.tracks[5].left.end());
    }

    const auto mainGain = zanto::test::gainTrace (out.main.left, ref.main.left, 0.05f);
    const auto ownGain = zanto::test::gainTrace (out.tracks[5].left, ref.tracks[5].left, 0.05f);

    struct Point { int after; float gain; };
    const Point points[] = {
        { -200, 1.0f }, { 240, 0.8125f }, { 480, 0.625f }, { 720, 0.4375f },
        { kMasterRampSamples, 0.25f }, { kMasterRampSamples + 500, 0.25f },
    };

    for (const auto& p : points)
    {
        // The gain at a sample where the reference is loud enough to divide by.
        for (const auto* trace : { &mainGain, &ownGain })
        {
            const int at = kChangeAt + p.after;
            int i = at;
            while (std::abs ((trace == &mainGain ? ref.main.left : ref.tracks[5].left)[(size_t) i]) < 0.05f)
                ++i;
            const float tolerance = 0.75f / (float) kMasterRampSamples * (float) (i - at + 1);
            EXPECT_NEAR ((*trace)[(size_t) i], p.gain, tolerance + 1.0e-4f) << "sample " << p.after;
        }
    }
}

//==============================================================================
TEST (TrackMixerRealTime, SixTracksWithHandOverAndNotesAllocateNothing)
{
    std::array<TrackParamValues, kTracks> values;
    TrackMixerValues mixerValues;
    TrackMixer mixer;
    mixer.bindValues (mixerValues);

    for (int t = 0; t < kTracks; ++t)
    {
        values[(size_t) t].setSlot (28, 40.0f); // delay send
        values[(size_t) t].setSlot (16, 30.0f); // filter base
        mixer.chains[(size_t) t].params = TrackChain::bindValues (values[(size_t) t]);
        if (t == 4) // an effect, so that a routed "src" takes the dependency order
            mixer.chains[(size_t) t].setMachine (std::make_unique<ProbeMachine> (ProbeMachine::Kind::effect), 0);
        else
            mixer.chains[(size_t) t].setMachine (machineInfo (t % 3).create(), t % 3);
    }
    mixer.prepare (kRate, kBlock);

    // Machines are built and prepared on the message thread, before.
    std::unique_ptr<Machine> incoming[kTracks];
    for (int t = 0; t < kTracks; ++t)
    {
        incoming[t] = machineInfo ((t + 1) % 3).create();
        incoming[t]->prepare (kRate, kBlock);
    }

    std::vector<float> left (kBlock), right (kBlock), ownLeft (kBlock), ownRight (kBlock);
    float* trackLeft[kTracks] { nullptr, nullptr, ownLeft.data(), nullptr, nullptr, nullptr };
    float* trackRight[kTracks] { nullptr, nullptr, ownRight.data(), nullptr, nullptr, nullptr };

    size_t allocations = 0;
    {
        zanto::test::AllocationCounter counter;

        for (int block = 0; block < 400; ++block)
        {
            if (block % 60 == 30)
            {
                const int t = (block / 60) % kTracks;
                if (mixer.chains[(size_t) t].canPostMachine() && incoming[t] != nullptr)
                    mixer.chains[(size_t) t].postMachine (std::move (incoming[t]), (t + 1) % 3);
            }

            for (auto& chain : mixer.chains)
                chain.takePendingMachine();

            if (block % 20 == 0)
                for (int t = 0; t < kTracks; ++t)
                    mixer.chains[(size_t) t].noteOn (48 + (block + 5 * t) % 24, 0.8f, true, true, true);
            if (block % 20 == 12)
                for (int t = 0; t < kTracks; ++t)
                    mixer.chains[(size_t) t].noteOff (48 + (block - 12 + 5 * t) % 24, false);

            if (block == 200)
                mixerValues.setKitLevel (60.0f);
            if (block == 150)
                mixerValues.setSource (4, 2.0f);
            mixer.soloMask = block >= 300 ? 0x05 : 0x00;

            if (block % 2 == 0)
                mixer.renderMain (left.data(), right.data(), kBlock);
            else
            {
                mixer.renderTracks (left.data(), right.data(), 100, trackLeft, trackRight, 0);
                mixer.renderTracks (left.data() + 100, right.data() + 100, kBlock - 100, trackLeft, trackRight, 100);
            }
        }

        allocations = counter.allocations();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (zanto::test::rms (left), 0.0f);

    for (auto& chain : mixer.chains)
        chain.freeRetiredMachine();
}

TEST (TrackMixerRealTime, AnIdleTrackDoesNoPerSampleWork)
{
    MixerRig rig ("mmmmmm");
    rig.mixer.chains[0].noteOn (60, 1.0f, true, true, true);
    const auto out = rig.render (16 * kBlock, 0x3e);

    EXPECT_GT (rig.probe (0)->renders, 0);
    EXPECT_GT (zanto::test::rms (out.main.left), 0.1f);

    for (int t = 1; t < kTracks; ++t)
    {
        EXPECT_EQ (rig.probe (t)->renders, 0) << t;
        EXPECT_EQ (zanto::test::peak (out.tracks[(size_t) t].left), 0.0f) << t;
        EXPECT_EQ (zanto::test::peak (out.tracks[(size_t) t].right), 0.0f) << t;
    }
}
