// The step sequencer, driven block by block the way the audio callback drives
// it: where steps land in samples (tempo, micro-timing, swing, speeds,
// ratchets), which passes play (conditions, probability, directions), note
// ends, event order, transport stop and host loops, pattern hand-over and
// switches, and that the audio path allocates nothing.

#include "engine/Sequencer.h"
#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

using namespace zanto;

namespace
{
constexpr double kRate = 48000.0;
// At 120 BPM a quarter note lasts half a second, 24000 samples at 48 kHz, and a sixteenth is a
// quarter of that. Expected positions built from kStep therefore hold only for runs at the default
// 120 BPM.
constexpr int kStep = 6000; // samples per sixteenth at 120 BPM and 48 kHz

/** One event with its absolute sample position since the rig started. */
struct Logged
{
    // The rig's clock at the start of the block plus the event's offset in it, so positions from
    // different blocks compare directly.
    int64_t at;
    int track;
    bool noteOff;
    int note;
    int stepIndex;
    bool arpTick;
    float velocity;
    // True on a note-off that comes from the step's own length. The tests expect false on
    // note-offs forced by a stop, a host jump or a pattern switch.
    bool holdable;

    // Velocity is left out, so comparing keys says nothing about it. False sorts before true, so
    // at one sample and track this key puts note-ons ahead of note-offs, which is not the order
    // the sequencer emits.
    auto key() const { return std::make_tuple (at, track, noteOff, note, stepIndex, arpTick, holdable); }
};

using Edit = std::function<void (Motif&)>;

// An empty edit is allowed and gives the pattern exactly as makeMotif builds it; the currentStep
// cases pass nullptr for this.
std::unique_ptr<Motif> makePattern (const Edit& edit)
{
    auto m = makeMotif();
    if (edit)
        edit (*m);
    return m;
}

// Sets three fields and leaves the rest of the step (ratchet, micro, condition, probability,
// velocity) as it was, so edits may come before or after. The length counts steps of the track's
// own speed, and 0 means the note is held until something else ends it.
void trig (Motif& m, int track, int step, int note = 60, int length = 1)
{
    auto& pas = m.tracks[track].steps[step];
    pas.trig = true;
    pas.note = (uint8_t) note;
    pas.length = (uint8_t) length;
}

/** A sequencer with a sample clock and a log of every event it emits. */
struct Rig
{
    Sequencer seq;
    // Counts samples handed to process, also while the transport is stopped. It is time since the
    // rig was made, not the song position.
    int64_t clock = 0;
    std::vector<Logged> log;

    // The block size given here only sizes the event buffer. Some tests then play longer blocks on
    // purpose, which works as long as their events fit.
    explicit Rig (int maxBlock = 1024) { seq.prepare (kRate, maxBlock); }

    // Hands the copy over without making it play yet: the sequencer picks it up in the next block.
    void load (const Edit& edit, bool release = false) { seq.publish (makePattern (edit), release, false); }

    // Only the first count entries of the event buffer belong to this block, and the next process
    // call writes over them, so they are copied to the log at once.
    int block (int n, const PlayHeadInfo* playHead = nullptr, bool on = true, double bpm = 120.0)
    {
        const int count = seq.process (playHead, n, on, bpm);

        for (int i = 0; i < count; ++i)
        {
            const auto& e = seq.events[(size_t) i];
            log.push_back ({ clock + e.sampleOffset, e.track, e.noteOff, e.note, e.stepIndex, e.arpTick, e.velocity, e.holdable });
        }

        // Must follow the copy loop, because offsets count from the start of the block. After the
        // call the block's start is therefore clock - n.
        clock += n;
        return count;
    }

    // The last block is cut short so the run ends on the exact sample: 10000 samples in blocks of
    // 512 are 19 full blocks and one of 272.
    void run (int64_t samples, int blockSize, double bpm = 120.0)
    {
        while (samples > 0)
        {
            const int n = (int) std::min<int64_t> (samples, blockSize);
            block (n, nullptr, true, bpm);
            samples -= n;
        }
    }

    // Arpeggiator ticks are not note-offs either, so they have to be filtered out separately or
    // they would count as notes.
    std::vector<Logged> noteOns (int track) const
    {
        std::vector<Logged> out;
        for (const auto& e : log)
            if (e.track == track && ! e.noteOff && ! e.arpTick)
                out.push_back (e);
        return out;
    }

    std::vector<Logged> noteOffs (int track) const
    {
        std::vector<Logged> out;
        for (const auto& e : log)
            if (e.track == track && e.noteOff)
                out.push_back (e);
        return out;
    }
};

/** Loads a pattern and plays it from the transport origin. */
void playPattern (Rig& rig, const Edit& edit, int64_t samples, int blockSize = 512, double bpm = 120.0)
{
    // Both the pattern and the play flag are in place before the first block, so on a fresh rig
    // step 0 falls on sample 0 of the log.
    rig.load (edit);
    rig.seq.internalPlaying.store (true);
    rig.run (samples, blockSize, bpm);
}
} // namespace

//==============================================================================
TEST (Sequencer, StepsLandOnTheSampleTheTimingSettingsGive)
{
    struct Case { const char* name; Edit edit; int step; int64_t expected; };

    // Only the step under test is triggered, so the first note-on in the log must be that step.
    // The step number and the extra edit are captured by value because the returned edit outlives
    // this call.
    const auto oneStep = [] (int step, std::function<void (Motif&, Pas&)> more) -> Edit
    {
        return [step, more] (Motif& m) { trig (m, 0, step); if (more) more (m, m.tracks[0].steps[step]); };
    };
    const auto atSpeed = [&] (int code) { return oneStep (1, [code] (Motif& m, Pas&) { m.tracks[0].speed = (uint8_t) code; }); };

    // Micro-timing counts in 24ths of a step, 250 samples here, so +23 adds 5750. Swing is limited
    // to 50..80 and delays a flagged step by (swing - 50) / 50 of a step: 65 gives 0.3 x 6000 =
    // 1800 and 80 gives 3600. Speeds divide the step: 3/4X is 6000 / 0.75 = 8000.
    const Case cases[] = {
        { "step 0",                    oneStep (0, nullptr), 0, 0 },
        { "step 4",                    oneStep (4, nullptr), 4, 4 * kStep },
        { "micro +12 is half a step",  oneStep (4, [] (Motif&, Pas& p) { p.micro = 12; }), 4, 4 * kStep + 3000 },
        { "micro -12",                 oneStep (4, [] (Motif&, Pas& p) { p.micro = -12; }), 4, 4 * kStep - 3000 },
        { "micro +23",                 oneStep (4, [] (Motif&, Pas& p) { p.micro = 23; }), 4, 4 * kStep + 23 * 250 },
        { "swing 80 flagged step",     oneStep (1, [] (Motif& m, Pas&) { m.swing = 80; }), 1, kStep + 3600 },
        { "swing 65 flagged step",     oneStep (3, [] (Motif& m, Pas&) { m.swing = 65; }), 3, 3 * kStep + 1800 },
        { "swing 80 unflagged step",   oneStep (2, [] (Motif& m, Pas&) { m.swing = 80; }), 2, 2 * kStep },
        { "swing 80, flag cleared",    oneStep (1, [] (Motif& m, Pas&) { m.swing = 80; m.tracks[0].swingSteps[1] = false; }), 1, kStep },
        { "swing 80, even step flagged", oneStep (2, [] (Motif& m, Pas&) { m.swing = 80; m.tracks[0].swingSteps[2] = true; }), 2, 2 * kStep + 3600 },
        { "swing 30 plays as 50",      oneStep (1, [] (Motif& m, Pas&) { m.swing = 30; }), 1, kStep },
        { "swing 95 plays as 80",      oneStep (1, [] (Motif& m, Pas&) { m.swing = 95; }), 1, kStep + 3600 },
        { "swing and micro add",       oneStep (1, [] (Motif& m, Pas& p) { m.swing = 80; p.micro = 6; }), 1, kStep + 3600 + 1500 },
        { "speed 0 (1/4X)",            atSpeed (0), 1, 4 * kStep },
        { "speed 1 (1/2X)",            atSpeed (1), 1, 2 * kStep },
        { "speed 2 (1X)",              atSpeed (2), 1, kStep },
        { "speed 3 (2X)",              atSpeed (3), 1, kStep / 2 },
        { "speed 4 (3/4X)",            atSpeed (4), 1, 8000 },
        { "speed 5 (3/2X)",            atSpeed (5), 1, 4000 },
        { "speed 6 (1/8X)",            atSpeed (6), 1, 8 * kStep },
        { "unknown speed plays 1X",    atSpeed (9), 1, kStep },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        // Ten sixteenths are enough for the latest case, step 1 at 1/8X on sample 48000.
        playPattern (rig, c.edit, 10 * kStep);
        const auto ons = rig.noteOns (0);

        ASSERT_FALSE (ons.empty()) << c.name;
        // Only the first note counts: at 2X the sixteen steps take 48000 samples, so step 1 comes
        // round again at 51000, still inside the run.
        EXPECT_EQ (ons.front().at, c.expected) << c.name;
        EXPECT_EQ (ons.front().stepIndex, c.step) << c.name;
    }
}

TEST (Sequencer, TempoSetsTheStepLength)
{
    struct Case { double bpm; int64_t stepSamples; };
    // The last two cases show the limits: 400 BPM plays as 300 (2400 samples a step) and 10 BPM as
    // 20 (36000).
    const Case cases[] = { { 120.0, 6000 }, { 60.0, 12000 }, { 150.0, 4800 }, { 300.0, 2400 }, { 400.0, 2400 }, { 10.0, 36000 } };

    for (const auto& c : cases)
    {
        Rig rig;
        // The run ends ten samples after step 3 is over, long before the track wraps, so exactly
        // two notes are expected. Measuring the distance between them checks the step length apart
        // from the start position.
        playPattern (rig, [] (Motif& m) { trig (m, 0, 0); trig (m, 0, 3); }, 4 * c.stepSamples + 10, 512, c.bpm);
        const auto ons = rig.noteOns (0);

        ASSERT_EQ (ons.size(), 2u) << c.bpm;
        EXPECT_EQ (ons[1].at - ons[0].at, 3 * c.stepSamples) << c.bpm;
        EXPECT_EQ (rig.seq.samplesPerStep (0), (double) c.stepSamples) << c.bpm;
    }
}

TEST (Sequencer, SamplesPerStepFollowsTheTrackSpeed)
{
    // Indexed by speed code. The values are the 6000 samples of a sixteenth divided by the speed
    // factor, at 120 BPM.
    const double expected[] = { 24000, 12000, 6000, 3000, 8000, 4000, 48000 };
    Sequencer seq;
    seq.prepare (kRate, 512);

    auto m = makeMotif();
    // There are six tracks but seven speed codes, so one pattern covers codes 0 to 5 and code 6
    // needs a second one below.
    for (int code = 0; code < 6; ++code)
        m->tracks[code].speed = (uint8_t) code;
    seq.publish (std::move (m), false, false);
    // One block has to run first, since a published copy becomes the playing one inside process.
    seq.process (nullptr, 512, true, 120.0);

    for (int code = 0; code < 6; ++code)
        EXPECT_DOUBLE_EQ (seq.samplesPerStep (code), expected[code]) << code;

    // Track numbers outside 0..5 give zero instead of reading past the tracks.
    EXPECT_EQ (seq.samplesPerStep (-1), 0.0);
    EXPECT_EQ (seq.samplesPerStep (6), 0.0);

    // The slowest code (1/8X) too: its steps are eight sixteenths long.
    auto slow = makeMotif();
    slow->tracks[0].speed = 6;
    seq.publish (std::move (slow), false, false);
    // A publish is not taken while a retired copy still waits, so the slot is emptied first.
    // Otherwise the next block could go on playing the old pattern and report the old speed.
    seq.freeRetired();
    seq.process (nullptr, 512, true, 120.0);
    EXPECT_DOUBLE_EQ (seq.samplesPerStep (0), expected[6]);
}

TEST (Sequencer, RatchetsRepeatInsideTheStepWithFallingVelocity)
{
    struct Case { int ratchet; int speed; int count; int64_t spacing; };
    // The spacing is the track's step length divided by the repeats, after limiting those to 1..8:
    // a 2X step of 3000 samples with two repeats gives 1500, a 1/2X step of 12000 with three gives
    // 4000.
    const Case cases[] = {
        { 4, 2, 4, 1500 },  // four a quarter step apart
        { 0, 2, 1, 0 },     // 0 plays as one
        { 1, 2, 1, 0 },
        { 12, 2, 8, 750 },  // at most eight
        { 8, 2, 8, 750 },
        { 2, 3, 2, 1500 },  // a 2X step is half as long
        { 3, 1, 3, 4000 },  // a 1/2X step is twice as long
    };

    for (const auto& c : cases)
    {
        Rig rig;
        // With blocks of 64 samples the repeats of one step fall into many different blocks, so
        // they must survive from one process call to the next.
        playPattern (rig, [&] (Motif& m)
        {
            trig (m, 0, 0);
            m.tracks[0].steps[0].ratchet = (uint8_t) c.ratchet;
            m.tracks[0].steps[0].velocity = 0.8f;
            m.tracks[0].speed = (uint8_t) c.speed;
        }, 2 * kStep, 64);

        const auto ons = rig.noteOns (0);
        ASSERT_EQ ((int) ons.size(), c.count) << c.ratchet;

        for (int k = 0; k < c.count; ++k)
        {
            EXPECT_EQ (ons[(size_t) k].at, k * c.spacing) << c.ratchet << " repeat " << k;
            // Each repeat has 0.85 times the velocity of the one before: 0.8, 0.68, 0.578 and so
            // on. The tolerance covers single-precision rounding.
            EXPECT_NEAR (ons[(size_t) k].velocity, 0.8 * std::pow (0.85, k), 1.0e-6) << c.ratchet << " repeat " << k;
            EXPECT_EQ (ons[(size_t) k].stepIndex, 0);
        }
    }
}

TEST (Sequencer, NoteLengthEndsTheNoteWithAHoldableNoteOff)
{
    struct Case { int length; int speed; int64_t expectedOff; };
    // Lengths count in steps of the track's own speed: three steps at 2X are 3 x 3000 = 9000
    // samples, four at 1/2X are 4 x 12000 = 48000. An expected value of -1 means no note-off at
    // all.
    const Case cases[] = {
        { 1, 2, 6000 },
        { 2, 2, 12000 },
        { 3, 3, 9000 },    // three 2X steps are one and a half sixteenths
        { 4, 1, 48000 },   // four 1/2X steps are eight sixteenths
        { 0, 2, -1 },      // held until something ends it
    };

    for (const auto& c : cases)
    {
        Rig rig;
        // The run stops at sample 90000, before a 1X track of sixteen steps wraps at 96000, so the
        // held note is not triggered a second time while the test waits for a note-off that must
        // not come.
        playPattern (rig, [&] (Motif& m) { trig (m, 0, 0, 64, c.length); m.tracks[0].speed = (uint8_t) c.speed; }, 15 * kStep);
        const auto offs = rig.noteOffs (0);

        if (c.expectedOff < 0)
        {
            EXPECT_TRUE (offs.empty()) << c.length;
            continue;
        }

        ASSERT_FALSE (offs.empty()) << c.length;
        EXPECT_EQ (offs.front().at, c.expectedOff) << c.length;
        EXPECT_EQ (offs.front().note, 64);
        EXPECT_TRUE (offs.front().holdable);
    }
}

TEST (Sequencer, ConditionsPlayInTheirPasses)
{
    // Track length 4; the measured step is step 2. Bit p of mask = played in pass p.
    struct Case { const char* name; int condition; bool fill; int before; unsigned mask; };
    // A before value of -1 leaves step 0 empty, since 0 is itself a condition code. The masks
    // follow from the pass number: 2:3 plays in passes 1, 4 and 7, which is 0x92. PRE repeats the
    // outcome of the last conditional step, so after 1:2 it gives the same 0x55 and NOT PRE the
    // opposite 0xaa. An ALWAYS step leaves no outcome for PRE to follow, hence the empty mask.
    const Case cases[] = {
        { "ALWAYS", 0, false, -1, 0xff },
        { "1:2", 1, false, -1, 0x55 },   { "2:2", 2, false, -1, 0xaa },
        { "1:3", 3, false, -1, 0x49 },   { "2:3", 4, false, -1, 0x92 },   { "3:3", 5, false, -1, 0x24 },
        { "1:4", 6, false, -1, 0x11 },   { "2:4", 7, false, -1, 0x22 },
        { "3:4", 8, false, -1, 0x44 },   { "4:4", 9, false, -1, 0x88 },
        { "FILL held", 10, true, -1, 0xff },       { "FILL released", 10, false, -1, 0x00 },
        { "NOT FILL held", 11, true, -1, 0x00 },   { "NOT FILL released", 11, false, -1, 0xff },
        { "PRE after 1:2", 12, false, 1, 0x55 },   { "NOT PRE after 1:2", 13, false, 1, 0xaa },
        { "PRE after 2:3", 12, false, 4, 0x92 },
        { "PRE ignores ALWAYS", 12, false, 0, 0x00 },
        { "1ST", 14, false, -1, 0x01 },   { "NOT 1ST", 15, false, -1, 0xfe },
        { "code 16 plays always", 16, false, -1, 0xff }, { "code 200 plays always", 200, false, -1, 0xff },
    };

    constexpr int passes = 8;

    for (const auto& c : cases)
    {
        Rig rig;
        rig.seq.fillActive.store (c.fill);
        playPattern (rig, [&] (Motif& m)
        {
            m.tracks[0].length = 4;
            trig (m, 0, 2);
            m.tracks[0].steps[2].condition = (uint8_t) c.condition;

            if (c.before >= 0)
            {
                // Step 0 comes earlier in the same pass than the measured step 2, so its condition
                // is decided first and PRE has something to look back to.
                trig (m, 0, 0);
                m.tracks[0].steps[0].condition = (uint8_t) c.before;
            }
        }, passes * 4 * kStep, 1000);

        unsigned mask = 0;
        for (const auto& e : rig.noteOns (0))
            if (e.stepIndex == 2)
                mask |= 1u << (e.at / (4 * kStep));

        EXPECT_EQ (mask, c.mask) << c.name;
    }
}

TEST (Sequencer, ConditionsCountNegativePassesFromTheFloor)
{
    struct Case { int condition; int64_t pass; bool plays; };
    // Passes before the origin continue the same cycle backwards. Pass -1 of a three-pass cycle is
    // its third pass, so 3:3 plays there and 1:3 plays in pass -3. C++'s own remainder would give
    // -1 and match no position. The 1ST condition means pass 0 alone, not every pass up to it.
    const Case cases[] = {
        { 1, -2, true },  { 1, -1, false }, { 2, -1, true },
        { 3, -3, true },  { 5, -1, true },  { 9, -1, true }, { 6, -4, true }, { 6, -1, false },
        { 14, -1, false }, { 15, -1, true }, { 14, 0, true }, { 15, 0, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (conditionPlays (c.condition, c.pass, false, false), c.plays) << c.condition << " pass " << c.pass;
}

TEST (Sequencer, ProbabilityZeroNeverPlaysAndHundredAlwaysDoes)
{
    struct Case { int probability; int minimum; int maximum; };
    // All sixteen steps over four passes make 64 chances. For 50 percent the bounds sit far around
    // the expected 32, and 255 must behave like 100.
    const Case cases[] = { { 0, 0, 0 }, { 100, 64, 64 }, { 255, 64, 64 }, { 50, 12, 52 } };

    for (const auto& c : cases)
    {
        std::vector<int64_t> runs[2];

        // Two fresh rigs play the same thing. Equal positions show that the choice depends on the
        // occurrence and not on random state that differs from run to run.
        for (auto& played : runs)
        {
            Rig rig;
            playPattern (rig, [&] (Motif& m)
            {
                for (int s = 0; s < 16; ++s)
                {
                    trig (m, 0, s);
                    m.tracks[0].steps[s].probability = (uint8_t) c.probability;
                }
            }, 64 * kStep, 512);

            for (const auto& e : rig.noteOns (0))
                played.push_back (e.at);
        }

        EXPECT_GE ((int) runs[0].size(), c.minimum) << c.probability;
        EXPECT_LE ((int) runs[0].size(), c.maximum) << c.probability;
        EXPECT_EQ (runs[0], runs[1]) << "the same occurrences decide the same way: " << c.probability;
    }
}

TEST (Sequencer, DirectionsVisitTheStepsInTheirOrder)
{
    struct Case { const char* name; int direction; std::vector<int> order; };
    // PING does not repeat the end steps, so four steps make a cycle of six: 0 1 2 3 2 1. Ten
    // entries are enough to see it turn at both ends.
    const Case cases[] = {
        { "FWD", 0, { 0, 1, 2, 3, 0, 1, 2, 3, 0, 1 } },
        { "REV", 1, { 3, 2, 1, 0, 3, 2, 1, 0, 3, 2 } },
        { "PING", 2, { 0, 1, 2, 3, 2, 1, 0, 1, 2, 3 } },
        { "unknown plays FWD", 9, { 0, 1, 2, 3, 0, 1, 2, 3, 0, 1 } },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        playPattern (rig, [&] (Motif& m)
        {
            m.tracks[0].length = 4;
            m.tracks[0].direction = (uint8_t) c.direction;
            for (int s = 0; s < 4; ++s)
                trig (m, 0, s, 60 + s);
        }, (int64_t) c.order.size() * kStep, 700);

        std::vector<int> played;
        for (const auto& e : rig.noteOns (0))
        {
            played.push_back (e.stepIndex);
            // Each step carries its own note number, so a wrong pairing of step index and step
            // content would show up here.
            EXPECT_EQ (e.note, 60 + e.stepIndex);
        }

        EXPECT_EQ (played, c.order) << c.name;
    }
}

TEST (Sequencer, StepIndexForHandlesNegativeCounters)
{
    struct Case { int direction; int64_t counter; int length; int expected; };
    // Counters are folded into one cycle with a floored remainder. In PING with length 4 the cycle
    // is 6: counter 4 mirrors to step 2, and -1 becomes 5, which mirrors to step 1. REV with
    // counter 20 has remainder 4 and gives 15 - 4 = 11. Lengths 0 and 1 must give step 0, although
    // a remainder by the length, or by the PING cycle of 2 x (length - 1), would divide by zero.
    const Case cases[] = {
        { 0, 0, 16, 0 },   { 0, 17, 16, 1 },   { 0, -1, 16, 15 },  { 0, -16, 16, 0 },  { 0, -17, 16, 15 },
        { 1, 0, 16, 15 },  { 1, -1, 16, 0 },   { 1, -17, 16, 0 },  { 1, 20, 16, 11 },
        { 2, 3, 4, 3 },    { 2, 4, 4, 2 },     { 2, 6, 4, 0 },     { 2, -1, 4, 1 },    { 2, -2, 4, 2 },
        { 2, -6, 4, 0 },   { 2, -7, 4, 1 },    { 2, 5, 1, 0 },     { 2, -5, 2, 1 },
        { 7, -3, 5, 2 },   { 0, 5, 0, 0 },     { 1, -5, 0, 0 },    { 3, -5, 0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (stepIndexFor (c.direction, c.counter, c.length, 0), c.expected)
            << c.direction << " " << c.counter << " " << c.length;

    struct DivCase { int64_t a; int64_t b; int64_t quotient; int64_t remainder; };
    // The quotient rounds down, so the remainder is never negative and quotient x b + remainder
    // still gives a: -2 x 16 + 15 = -17. The built-in operators would give -1 and -1.
    const DivCase divs[] = { { 17, 16, 1, 1 }, { -1, 16, -1, 15 }, { -16, 16, -1, 0 }, { -17, 16, -2, 15 }, { 0, 3, 0, 0 } };

    for (const auto& d : divs)
    {
        EXPECT_EQ (floorDiv (d.a, d.b), d.quotient) << d.a;
        EXPECT_EQ (floorMod (d.a, d.b), d.remainder) << d.a;
    }
}

TEST (Sequencer, RandomDirectionIsRepeatableAndCoversTheTrack)
{
    for (int track = 0; track < kTracksPerMotif; ++track)
    {
        std::set<int> seen;

        // The counters run across zero, so negative ones must stay within the track too. With 400
        // draws from sixteen steps, each step is expected about 25 times.
        for (int64_t j = -200; j < 200; ++j)
        {
            const int step = stepIndexFor (3, j, 16, track);
            ASSERT_GE (step, 0);
            ASSERT_LT (step, 16);
            seen.insert (step);

            // Counters wrap on 32 bits, so -1 and 2^32 - 1 are the same occurrence.
            EXPECT_EQ (step, stepIndexFor (3, j + (int64_t (1) << 32), 16, track));
        }

        EXPECT_EQ (seen.size(), 16u) << track;
    }

    // Tracks do not share one random order.
    int same = 0;
    // Two unrelated orders agree by chance in about 64 / 16 = 4 places, so the limit of 16 leaves
    // room for luck but not for a shared order.
    for (int64_t j = 0; j < 64; ++j)
        same += stepIndexFor (3, j, 16, 0) == stepIndexFor (3, j, 16, 1) ? 1 : 0;
    EXPECT_LT (same, 16);

    // Played through the sequencer, RND gives each occurrence the same step every time.
    std::vector<int> runs[2];
    for (auto& order : runs)
    {
        Rig rig;
        // Track 2 is used so that the track's own random order takes part. Forty sixteenths at 1X
        // give exactly one note each, since every step is triggered.
        playPattern (rig, [] (Motif& m) { m.tracks[2].direction = 3; for (int s = 0; s < 16; ++s) trig (m, 2, s); }, 40 * kStep, 333);
        for (const auto& e : rig.noteOns (2))
            order.push_back (e.stepIndex);
    }
    EXPECT_EQ (runs[0].size(), 40u);
    EXPECT_EQ (runs[0], runs[1]);
}

//==============================================================================
namespace
{
// Every feature at once: speeds, ratchets, micro, swing, lengths, arpeggiator
// ticks, probability, conditions and directions on all six tracks.
void busyPattern (Motif& m)
{
    // A swing of 70 delays flagged steps by (70 - 50) / 50 = 0.4 of a step.
    m.swing = 70;
    const uint8_t speeds[] = { 2, 3, 4, 5, 1, 2 };
    const uint8_t directions[] = { 0, 1, 2, 3, 0, 2 };
    // Different lengths, together with different speeds, make the tracks drift against each other,
    // so many combinations of events in one block occur during a run.
    const int32_t lengths[] = { 16, 12, 7, 16, 5, 24 };

    for (int t = 0; t < kTracksPerMotif; ++t)
    {
        auto& piste = m.tracks[t];
        piste.speed = speeds[t];
        piste.direction = directions[t];
        piste.length = lengths[t];

        for (int s = 0; s < lengths[t]; ++s)
        {
            // Every third step stays silent, shifted by one from track to track so they do not all
            // rest on the same step number.
            if ((s + t) % 3 == 2)
                continue;

            // The length runs through 0 to 3, so held notes are mixed with timed ones.
            trig (m, t, s, 36 + t * 5 + s, (s + t) % 4);
            auto& pas = piste.steps[s];
            // Within +-6 24ths, so swing and micro never move a step past its neighbour.
            pas.micro = (int8_t) (((s * 7 + t) % 7) * 2 - 6);
            pas.ratchet = (uint8_t) (1 + (s + 2 * t) % 4);
            pas.probability = (uint8_t) (s % 5 == 0 ? 60 : 100);
            // These codes stay within 1..9, the conditions that depend on the pass number alone,
            // so no fill state and no earlier step's outcome plays a part.
            pas.condition = (uint8_t) (s % 6 == 1 ? 1 + (s + t) % 9 : 0);
            pas.velocity = 0.3f + 0.04f * (float) s;
        }
    }

    m.tracks[1].arpActiveMode = 1;
    m.tracks[1].arpSpeed = 4;
    m.tracks[4].arpActiveMode = 2;
    m.tracks[4].arpSpeed = 9;
}

std::vector<Logged> playBusy (int blockSize)
{
    Rig rig (1024);
    playPattern (rig, busyPattern, 8 * (int64_t) kRate, blockSize);
    auto events = rig.log;
    // Sorting by key puts events of the same sample into one fixed order, so the comparison is
    // about positions and contents. The emitted order at one sample is checked in the next test.
    std::sort (events.begin(), events.end(), [] (const Logged& a, const Logged& b) { return a.key() < b.key(); });
    return events;
}
} // namespace

TEST (Sequencer, EventPositionsDoNotDependOnTheBlockSize)
{
    const auto reference = playBusy (64);
    // Guards against an empty or nearly empty pair of logs, which would compare equal and prove
    // nothing.
    ASSERT_GT (reference.size(), 800u);

    for (const int blockSize : { 512, 1000 })
    {
        const auto events = playBusy (blockSize);
        // Has to stop the test on a mismatch, because the loop below indexes both logs with the
        // same counter.
        ASSERT_EQ (events.size(), reference.size()) << blockSize;

        for (size_t i = 0; i < events.size(); ++i)
            ASSERT_EQ (events[i].key(), reference[i].key()) << "block size " << blockSize << ", event " << i;
    }
}

TEST (Sequencer, AtOneSampleNoteOffsComeFirstThenNotesThenTicks)
{
    Rig rig;
    playPattern (rig, [] (Motif& m)
    {
        trig (m, 0, 0, 60, 1);
        // The first note is one step long, so its note-off falls on sample 6000, the same sample
        // as this note and the second arpeggiator tick.
        trig (m, 0, 1, 62, 1);
        m.tracks[0].arpActiveMode = 1;
        m.tracks[0].arpSpeed = 6; // one tick a step
        // Takes step 1 out of the swing, so it stays on sample 6000 whatever the pattern's swing
        // is.
        m.tracks[0].swingSteps[1] = false;
    }, 12000, 12000);

    std::vector<Logged> atStepOne;
    for (const auto& e : rig.log)
        if (e.at == kStep)
            atStepOne.push_back (e);

    ASSERT_EQ (atStepOne.size(), 3u);
    EXPECT_TRUE (atStepOne[0].noteOff);
    EXPECT_EQ (atStepOne[0].note, 60);
    EXPECT_FALSE (atStepOne[1].noteOff);
    EXPECT_FALSE (atStepOne[1].arpTick);
    EXPECT_EQ (atStepOne[1].note, 62);
    EXPECT_TRUE (atStepOne[2].arpTick);

    // Each block comes out sorted by offset.
    for (size_t i = 1; i < rig.log.size(); ++i)
        EXPECT_LE (rig.log[i - 1].at, rig.log[i].at);
}

TEST (Sequencer, StopReleasesSoundingNotesAtTheBlockStart)
{
    struct Case { const char* name; bool viaSeqOff; };
    const Case cases[] = { { "transport stop", false }, { "seq_on off", true } };

    for (const auto& c : cases)
    {
        Rig rig;
        // After 12000 samples the note of track 2 has ended at 6000, while track 0 is held and
        // track 1 would end at 24000. Exactly two notes are left to release.
        playPattern (rig, [] (Motif& m)
        {
            trig (m, 0, 0, 50, 0);   // held
            trig (m, 1, 0, 51, 4);   // ends at step 4
            trig (m, 2, 0, 52, 1);   // already ended
        }, 2 * kStep, 500);

        rig.log.clear();
        if (! c.viaSeqOff)
            rig.seq.internalPlaying.store (false);

        // The two cases stop in different ways: one clears the play flag, the other keeps it set
        // and passes false for the on argument of process.
        const int count = rig.block (500, nullptr, ! c.viaSeqOff);
        ASSERT_EQ (count, 2) << c.name;

        for (int i = 0; i < count; ++i)
        {
            const auto& e = rig.seq.events[(size_t) i];
            EXPECT_TRUE (e.noteOff) << c.name;
            EXPECT_EQ (e.sampleOffset, 0) << c.name;
            EXPECT_FALSE (e.holdable) << c.name;
            // Checks the pair of track and note, so the two releases may come in either order.
            EXPECT_EQ (e.note, 50 + e.track) << c.name;
        }

        // The release happens once. A second stopped block must be silent, or a stopped sequencer
        // would send note-offs over and over.
        EXPECT_EQ (rig.block (500, nullptr, ! c.viaSeqOff), 0) << c.name;
        EXPECT_FALSE (rig.seq.ranThisBlock.load());
        // With seq_on off the transport still plays, parked at step 0.
        EXPECT_EQ (rig.seq.currentStep (0), c.viaSeqOff ? 0 : -1) << c.name;
    }
}

TEST (Sequencer, HostLoopReleasesEveryNoteOfTheOldTimeline)
{
    // The host plays a 16-step loop (4 quarter notes); notes started late in
    // the loop would outlive it. A small step back is jitter, not a loop.
    struct Case { const char* name; double backSteps; bool released; };
    // The limit between jitter and a jump lies somewhere between 0.2 and 1 step back; these cases
    // do not fix it more closely.
    const Case cases[] = { { "loop of 16 steps", 16.0, true }, { "jump back 1 step", 1.0, true }, { "jitter 0.2 step", 0.2, false } };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.load ([] (Motif& m)
        {
            trig (m, 0, 10, 70, 0);   // held (LEN 0)
            trig (m, 1, 9, 71, 8);    // ends at step 17, past the jump
        });

        constexpr int n = 1000;
        double steps = 0.0;

        // Each block is 1000 / 6000 of a step, so 72 blocks reach step 12. Both notes have started
        // by then and neither has ended.
        for (int k = 0; k < 72; ++k) // 12 steps
        {
            PlayHeadInfo head;
            head.isPlaying = true;
            head.hasPpqPosition = true;
            // The host position counts quarter notes, four steps each. The transport here is the
            // play head's, as the internal play flag is never set.
            head.ppqPosition = steps / 4.0;
            rig.block (n, &head);
            steps += n / (double) kStep;
        }

        rig.log.clear();
        PlayHeadInfo head;
        head.isPlaying = true;
        head.hasPpqPosition = true;
        // From step 12 the 16-step case lands on step -4, so the position also becomes negative.
        head.ppqPosition = (steps - c.backSteps) / 4.0;
        rig.block (n, &head);

        int released = 0;
        for (const auto& e : rig.log)
        {
            if (e.noteOff)
            {
                // The clock has already moved past the block, so its first sample is clock - n.
                // All releases must sit there.
                EXPECT_EQ (e.at, rig.clock - n) << c.name;
                EXPECT_FALSE (e.holdable) << c.name;
                ++released;
            }
        }

        EXPECT_EQ (released, c.released ? 2 : 0) << c.name;
        // After jitter the notes must still be tracked, or their later ends would be lost; after a
        // real jump nothing of the old timeline may remain.
        EXPECT_EQ (rig.seq.timedNotes[0].active, ! c.released) << c.name;
        EXPECT_EQ (rig.seq.timedNotes[1].active, ! c.released) << c.name;
    }
}

TEST (Sequencer, TimedStartLandsStepZeroOnTheHostTime)
{
    struct Case { int delaySamples; int64_t expected; };
    // Step 0 may fall on the first sample of the first block, inside a block or on a block
    // boundary. A delay of 12000 lies at offset 2400 of the third block, and 4800 is exactly the
    // start of the second.
    const Case cases[] = { { 0, 0 }, { 3000, 3000 }, { 12000, 12000 }, { 4800, 4800 } };

    constexpr int n = 4800;             // 100 ms
    constexpr int64_t blockNs = 100000000;
    constexpr int64_t hostStart = 5000000000;

    for (const auto& c : cases)
    {
        Rig rig (n);
        rig.load ([] (Motif& m) { trig (m, 0, 0); });
        // Turns samples into nanoseconds: 3000 samples are 62500000 ns. The cast comes first
        // because 3000 x 1000000000 does not fit an int. The start time itself must not be 0,
        // which is the value the field has once the start is done.
        rig.seq.startTimeNs.store (hostStart + (int64_t) c.delaySamples * 1000000000 / 48000);
        rig.seq.internalPlaying.store (true);

        for (int k = 0; k < 5; ++k)
        {
            // A fresh play head per block carries the host time of the block's first sample, 100
            // ms apart, which is what the start time is measured against.
            PlayHeadInfo head;
            head.hasHostTimeNs = true;
            head.hostTimeNs = hostStart + k * blockNs;
            rig.block (n, &head);
        }

        const auto ons = rig.noteOns (0);
        ASSERT_FALSE (ons.empty()) << c.delaySamples;
        EXPECT_EQ (ons.front().at, c.expected) << c.delaySamples;
        EXPECT_EQ (rig.seq.startTimeNs.load(), 0);
    }
}

//==============================================================================
TEST (Sequencer, QueuedPatternTakesOverAtTheEndOfTheLoop)
{
    struct Case { int longest; int64_t queueAt; int blockSize; int64_t expected; };
    // The loop end is the longest track's length times 6000: 24 steps give 144000. Queuing at
    // 100000 misses the end at 96000 and waits for 192000. Apart from the case that cuts blocks
    // differently, 96000 is no multiple of 512 or 1000, so the switch has to happen in the middle
    // of a block.
    const Case cases[] = {
        { 16, 30000, 512, 96000 },
        { 16, 30000, 1000, 96000 },
        { 16, 30000, 64, 96000 },
        { 24, 30000, 512, 144000 },  // the longest track sets the loop
        { 16, 100000, 512, 192000 }, // queued after the first loop: the second
        { 5, 1000, 700, 30000 },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        auto a = makePattern ([&] (Motif& m)
        {
            // Every track gets the length, since one left longer would move the end of the loop.
            for (auto& piste : m.tracks)
                piste.length = c.longest;
            for (int s = 0; s < 16; ++s)
                trig (m, 0, s, 60);
            trig (m, 1, 0, 40, 0); // held: released where the switch happens
        });
        // Kept only to compare addresses later. The sequencer owns the copy from the publish until
        // it is handed back.
        Motif* const outgoing = a.get();
        rig.seq.publish (std::move (a), false, false);
        rig.seq.internalPlaying.store (true);
        rig.run (c.queueAt, c.blockSize);

        // The slot holds a raw pointer, so release gives up ownership; from here the sequencer has
        // to hand the copy on or delete it.
        rig.seq.queuedPattern.store (makePattern ([] (Motif& m) { for (int s = 0; s < 16; ++s) trig (m, 0, s, 72); }).release());

        bool switchSeen = false;
        while (rig.clock < c.expected + 3 * kStep)
        {
            rig.block (c.blockSize);
            // The flag tells about the latest block alone, so it has to be gathered after each
            // one.
            switchSeen = switchSeen || rig.seq.switchedThisBlock;
        }

        EXPECT_TRUE (switchSeen);
        for (const auto& e : rig.noteOns (0))
            EXPECT_EQ (e.note, e.at < c.expected ? 60 : 72) << c.longest << " at " << e.at;

        const auto held = rig.noteOffs (1);
        // In the case queued at 100000 the held step plays twice, at 0 and at 96000, yet one
        // note-off is expected, at the switch.
        ASSERT_EQ (held.size(), 1u) << c.longest;
        EXPECT_EQ (held[0].at, c.expected);
        EXPECT_FALSE (held[0].holdable);

        // The outgoing copy comes back to the message thread, not deleted.
        Motif* const handedBack = rig.seq.handBackPattern.exchange (nullptr);
        EXPECT_EQ (handedBack, outgoing);
        delete handedBack;
    }
}

TEST (Sequencer, SegmentPatternTakesOverAtTheSegmentBoundary)
{
    struct Case { const char* name; bool cue; int firstStepOfNew; };
    const Case cases[] = { { "chained without cue runs on", false, 8 }, { "cued row starts at step 0", true, 0 } };

    for (const auto& c : cases)
    {
        Rig rig;
        // A segment length of 8 puts the first boundary at 8 x 6000 = 48000, halfway through the
        // sixteen steps. That makes running on at step 8 differ from starting again at step 0.
        rig.seq.segmentLength.store (8);
        rig.load ([] (Motif& m) { for (int s = 0; s < 16; ++s) trig (m, 0, s, 60); });
        rig.seq.internalPlaying.store (true);
        rig.run (10000, 512);

        rig.seq.segmentPattern.store (makePattern ([] (Motif& m)
        {
            for (int s = 0; s < 16; ++s)
                trig (m, 0, s, 72);
            m.switchReady = true;
        }).release());

        if (c.cue)
            rig.seq.cueSongRow ({ 3, 0, 0, 0, 0x05 });

        // Read inside the first segment. The run then ends at sample 70000, past the boundary at
        // 48000 but before the one at 96000, so the counter may grow by exactly one.
        const int countBefore = rig.seq.segmentCounter.load();
        rig.run (60000, 512);

        const auto ons = rig.noteOns (0);
        for (const auto& e : ons)
            EXPECT_EQ (e.note, e.at < 48000 ? 60 : 72) << c.name << " at " << e.at;

        const auto first = std::find_if (ons.begin(), ons.end(), [] (const Logged& e) { return e.note == 72; });
        ASSERT_NE (first, ons.end());
        EXPECT_EQ (first->at, 48000) << c.name;
        EXPECT_EQ (first->stepIndex, c.firstStepOfNew) << c.name;
        EXPECT_EQ (rig.seq.switchCounter.load(), 1) << c.name;
        EXPECT_EQ (rig.seq.segmentCounter.load() - countBefore, 1) << c.name;
        // Without a cue the row stays at -1, because 0 is a real row.
        EXPECT_EQ (rig.seq.cuedRow.load(), c.cue ? 3 : -1) << c.name;
        EXPECT_EQ (rig.seq.cueMutes.load(), c.cue ? 0x05 : 0) << c.name;
        EXPECT_NE (rig.seq.handBackPattern.load(), nullptr);
    }
}

TEST (Sequencer, CuedTempoAndLengthShapeTheNextSegment)
{
    Rig rig;
    rig.seq.segmentLength.store (8);
    // The fields are row, start step, length, tempo and mutes. The cue is set before playing
    // starts, so it shapes the very first segment and its length of 4 replaces the 8 set above.
    rig.seq.cueSongRow ({ 0, 2, 4, 150, 0 });
    rig.load ([] (Motif& m) { for (int s = 0; s < 16; ++s) trig (m, 0, s, 60 + s); });
    rig.seq.internalPlaying.store (true);
    // At 150 BPM a step is 4800 samples, so the four-step segment ends at 19200 and the extra 100
    // samples cross that end. The rig still passes 120 BPM, which the cued tempo overrides.
    rig.run (4 * 4800 + 100, 480);

    EXPECT_EQ (rig.seq.tempoOverride.load(), 150.0f);
    const auto ons = rig.noteOns (0);
    ASSERT_GE (ons.size(), 4u);

    // The segment starts inside the pattern at step 2 and runs at 150 BPM.
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (ons[i].at, (int64_t) i * 4800);
        EXPECT_EQ (ons[i].stepIndex, 2 + (int) i);
    }

    EXPECT_EQ (rig.seq.segmentCounter.load(), 1); // four-step segment: one end passed
}

TEST (Sequencer, SegmentPatternInPlainModeTakesOverNextBlock)
{
    Rig rig;
    playPattern (rig, [] (Motif& m) { trig (m, 0, 0, 60, 0); }, 1000, 500);
    // No segment length is set, so there is no boundary to wait for. The new pattern's only note
    // is on step 1 at sample 6000, far outside the next block, which leaves the release as the
    // sole event.
    rig.seq.segmentPattern.store (makePattern ([] (Motif& m) { trig (m, 0, 1, 72); }).release());

    rig.log.clear();
    rig.block (500);
    EXPECT_EQ (rig.seq.segmentPattern.load(), nullptr);
    ASSERT_EQ (rig.log.size(), 1u);
    EXPECT_TRUE (rig.log[0].noteOff); // the held note of the old pattern, at the block start
    EXPECT_EQ (rig.log[0].at, 1000);
    delete rig.seq.handBackPattern.exchange (nullptr);
}

//==============================================================================
TEST (Sequencer, TwoPublishesBeforeABlockKeepTheFirstRequest)
{
    Rig rig;
    playPattern (rig, [] (Motif& m) { trig (m, 0, 0, 60, 0); }, 1000, 500);

    // Asks for sounding notes to be released. The second publish replaces this copy before any
    // block has seen it, so the request must move over to the newer one, or the held note would go
    // on sounding.
    rig.seq.publish (makePattern ([] (Motif& m) { m.swing = 61; }), true, false);
    rig.seq.publish (makePattern ([] (Motif& m) { m.swing = 62; }), false, false);

    auto view = makeMotif();
    // The snapshot shows the newest published copy, even though no block has picked it up yet.
    rig.seq.snapshot (*view);
    EXPECT_EQ (view->swing, 62);
    EXPECT_TRUE (view->releaseFlag);   // carried over from the first, unseen copy
    EXPECT_FALSE (view->switchFlag);

    rig.log.clear();
    rig.block (500);
    ASSERT_EQ (rig.log.size(), 1u);
    EXPECT_TRUE (rig.log[0].noteOff);
    EXPECT_EQ (rig.log[0].at, 1000);
    // Only the second copy ever plays; the first one contributes its request and nothing else.
    EXPECT_EQ (rig.seq.playingPattern.load()->swing, 62);
    EXPECT_FALSE (rig.seq.resetRequested);
}

TEST (Sequencer, ResetRequestDropsNotesWithoutNoteOffs)
{
    Rig rig;
    playPattern (rig, [] (Motif& m) { trig (m, 0, 0, 60, 0); }, 1000, 500);

    // Both requests are set at once, and the reset wins: the note is forgotten without a note-off,
    // and resetRequested tells the caller, who has to silence the voices.
    rig.seq.publish (makeMotif(), true, true);
    rig.log.clear();
    rig.block (500);
    EXPECT_TRUE (rig.log.empty());
    EXPECT_TRUE (rig.seq.resetRequested);
    EXPECT_FALSE (rig.seq.timedNotes[0].active);
}

TEST (Sequencer, APublishWaitsWhileTheRetiredCopyIsThere)
{
    Rig rig;
    playPattern (rig, [] (Motif& m) { m.swing = 51; }, 500, 500);

    rig.seq.publish (makePattern ([] (Motif& m) { m.swing = 52; }), false, false);
    // The audio thread retired a copy the message thread has not freed yet.
    rig.seq.retiredPattern.store (makeMotif().release());

    rig.block (500);
    EXPECT_EQ (rig.seq.playingPattern.load()->swing, 51);

    // Frees the place, and the publish that waited goes through in the next block. Nothing has to
    // be published again.
    rig.seq.freeRetired();
    rig.block (500);
    EXPECT_EQ (rig.seq.playingPattern.load()->swing, 52);
    // The copy with swing 51 has now been retired in turn and waits for the message thread.
    EXPECT_NE (rig.seq.retiredPattern.load(), nullptr);
    rig.seq.freeRetired();
    EXPECT_EQ (rig.seq.retiredPattern.load(), nullptr);
}

TEST (Sequencer, SnapshotOfThePlayingCopyCarriesNoHandOverFields)
{
    Rig rig;
    rig.seq.segmentLength.store (0);
    // Fills the fields that only serve the switch, next to a swing value that has to survive.
    // Finding 73 in the snapshot proves that the new copy plays, so the cleared fields are really
    // its own.
    rig.seq.segmentPattern.store (makePattern ([] (Motif& m)
    {
        m.swing = 73;
        m.switchReady = true;
        m.switchBits[2] = 0xf0;
        m.switchValues[100] = 0.5f;
        m.releaseFlag = true;
        m.switchFlag = true;
    }).release());
    // The transport is not running here; the segment pattern takes over in a stopped block as
    // well.
    rig.block (500);

    auto view = makeMotif();
    rig.seq.snapshot (*view);
    EXPECT_EQ (view->swing, 73);
    EXPECT_FALSE (view->switchReady);
    EXPECT_EQ (view->switchBits[2], 0u);
    EXPECT_EQ (view->switchValues[100], 0.0f);
    EXPECT_FALSE (view->releaseFlag);
    EXPECT_FALSE (view->switchFlag);
    EXPECT_EQ (rig.seq.switchCounter.load(), 1);

    delete rig.seq.handBackPattern.exchange (nullptr);
}

TEST (Sequencer, SongCuePacksClampedFields)
{
    struct Case { SongCue cue; int row, start, length, tempo, mutes; };
    // Row is limited to 0..255, start step and length to 0..127 and tempo to 0..511. Mutes are cut
    // to their low six bits, one per track, so -1 gives 0x3f where a clamp would give 0.
    const Case cases[] = {
        { { 300, -5, 200, 600, 0x7f }, 255, 0, 127, 511, 0x3f },
        { { 12, 3, 16, 140, 0x15 }, 12, 3, 16, 140, 0x15 },
        { { -1, 127, 0, 0, -1 }, 0, 127, 0, 0, 0x3f },
    };

    for (const auto& c : cases)
    {
        Sequencer seq;
        // The return value is the tempo after limiting, so a caller learns what was stored: 511
        // for a requested 600.
        EXPECT_EQ (seq.cueSongRow (c.cue), c.tempo);

        const uint64_t word = seq.songCue.load();
        // The fields take 8, 7, 7, 9 and 6 bits in a row, starting at bits 0, 8, 15, 22 and 31.
        // Bit 63 marks the word as filled; without it a cue whose fields are all zero would look
        // like an empty slot. One word lets both threads exchange the whole cue atomically.
        EXPECT_EQ (word, (uint64_t) c.row | (uint64_t) c.start << 8 | (uint64_t) c.length << 15
                         | (uint64_t) c.tempo << 22 | (uint64_t) c.mutes << 31 | uint64_t (1) << 63);

        const auto back = SongCue::unpack (word);
        EXPECT_EQ (back.row, c.row);
        EXPECT_EQ (back.startStep, c.start);
        EXPECT_EQ (back.length, c.length);
        EXPECT_EQ (back.tempo, c.tempo);
        EXPECT_EQ (back.mutes, c.mutes);

        // False means a cue was still waiting and has been withdrawn; true on the second call
        // means the slot was already empty.
        EXPECT_FALSE (seq.clearSongCue());
        EXPECT_TRUE (seq.clearSongCue());
        EXPECT_EQ (seq.songCue.load(), 0u);
    }
}

TEST (Sequencer, CurrentStepFollowsThePlayPosition)
{
    struct Case { const char* name; Edit edit; int64_t played; int expected; };
    // The position is rounded to the nearest step: 33100 / 6000 is about 5.5 and gives 6. REV
    // counts down from 15, so five steps in it shows 10. PING with length 4 has a cycle of six,
    // where count 5 is step 1 on the way back.
    const Case cases[] = {
        { "FWD after five steps", nullptr, 5 * kStep, 5 },
        { "FWD rounds to the nearest", nullptr, 5 * kStep + 3100, 6 },
        { "FWD wraps", nullptr, 21 * kStep, 5 },
        { "REV", [] (Motif& m) { m.tracks[0].direction = 1; }, 5 * kStep, 10 },
        { "2X", [] (Motif& m) { m.tracks[0].speed = 3; }, 5 * kStep, 10 },
        { "PING length 4", [] (Motif& m) { m.tracks[0].direction = 2; m.tracks[0].length = 4; }, 5 * kStep, 1 },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        EXPECT_EQ (rig.seq.currentStep (0), -1) << "stopped: " << c.name;
        playPattern (rig, c.edit, c.played, 100);
        EXPECT_EQ (rig.seq.currentStep (0), c.expected) << c.name;
        EXPECT_EQ (rig.seq.currentStep (6), -1);
        EXPECT_EQ (rig.seq.currentStep (-1), -1);

        rig.seq.internalPlaying.store (false);
        rig.block (100);
        EXPECT_EQ (rig.seq.currentStep (0), -1) << "stopped again: " << c.name;
    }
}

TEST (Sequencer, PrepareSizesTheEventBuffer)
{
    struct Case { double rate; int block; size_t capacity; };
    // The divisors are whole samples, rate / 240 and rate / 40, and the divisions drop the rest. A
    // block of 512 gives 12 x 2 + 96 x 0 + 222 = 246 entries, and 64 samples at 96 kHz leave just
    // the fixed 222.
    const Case cases[] = {
        { 48000.0, 512, 12 * (512 / 200) + 96 * (512 / 1200) + 222 },
        { 48000.0, 4096, 12 * (4096 / 200) + 96 * (4096 / 1200) + 222 },
        { 44100.0, 1024, 12 * (1024 / 183) + 96 * (1024 / 1102) + 222 },
        { 96000.0, 64, 222 },
    };

    for (const auto& c : cases)
    {
        Sequencer seq;
        EXPECT_TRUE (seq.events.empty());
        seq.prepare (c.rate, c.block);
        EXPECT_EQ (seq.events.size(), c.capacity) << c.rate << " " << c.block;
        EXPECT_EQ (seq.events.front().note, 60);
    }
}

TEST (Sequencer, AFullEventBufferDropsEventsWithoutOverrunning)
{
    // Prepared for one sample, played with blocks far larger: every track
    // ratchets eight times per 2X step, far more events than the buffer holds.
    Rig rig (1);
    // Prepared for one sample, the buffer has the fixed 222 entries. A block of 24000 samples
    // covers eight 2X steps, so six tracks with eight repeats ask for 384 note-ons even before the
    // ticks are counted.
    rig.load ([] (Motif& m)
    {
        for (int t = 0; t < kTracksPerMotif; ++t)
        {
            m.tracks[t].speed = 3;
            m.tracks[t].arpActiveMode = 1;
            m.tracks[t].arpSpeed = 1;
            for (int s = 0; s < 16; ++s)
            {
                trig (m, t, s, 60, 0);
                m.tracks[t].steps[s].ratchet = 8;
            }
        }
    });
    rig.seq.internalPlaying.store (true);

    for (int k = 0; k < 8; ++k)
    {
        const int count = rig.block (24000);
        EXPECT_LE (count, (int) rig.seq.events.size());
        EXPECT_EQ (count, (int) rig.seq.events.size()); // full, and no further
    }

    rig.seq.internalPlaying.store (false);
    // The block after the stop must also respect the limit when it releases what still sounds.
    EXPECT_LE (rig.block (24000), (int) rig.seq.events.size());

    // Unprepared: no room at all, nothing is written anywhere.
    Sequencer bare;
    bare.publish (makePattern ([] (Motif& m) { trig (m, 0, 0, 60, 0); }), false, false);
    bare.internalPlaying.store (true);
    EXPECT_EQ (bare.process (nullptr, 512, true, 120.0), 0);
    bare.internalPlaying.store (false);
    EXPECT_EQ (bare.process (nullptr, 512, true, 120.0), 0);
}

TEST (Sequencer, ProcessAllocatesNothingAfterPrepare)
{
    Sequencer seq;
    seq.prepare (kRate, 512);
    seq.publish (makePattern (busyPattern), false, false);
    seq.internalPlaying.store (true);
    // Takes over the published copy before counting starts, so the loop measures steady playing.
    seq.process (nullptr, 512, true, 120.0);

    // Copies for the switches are made beforehand, as the message thread would.
    auto queued = makePattern ([] (Motif& m) { trig (m, 0, 0, 72, 0); });
    auto segment = makePattern (busyPattern);
    auto view = makeMotif();

    size_t allocations = 0;
    {
        zanto::test::AllocationCounter counter;
        int events = 0;

        for (int k = 0; k < 3000; ++k)
        {
            // The copies already exist, and release only gives up a pointer, so these steps add no
            // allocation of the test's own to the count.
            if (k == 500)
                seq.queuedPattern.store (queued.release());
            if (k == 1500)
                seq.segmentPattern.store (segment.release());
            // A hundred stopped blocks and a restart bring the release and start paths under the
            // counter as well.
            if (k == 2000)
                seq.internalPlaying.store (false);
            if (k == 2100)
                seq.internalPlaying.store (true);

            // The block sizes vary between 64 and 512 samples, never more than the sequencer was
            // prepared for.
            events += seq.process (nullptr, 64 + (k * 37) % 449, true, 120.0);
            seq.currentStep (k % 6);
            seq.samplesPerStep (k % 6);
        }

        seq.snapshot (*view);
        // Read before the EXPECT below, so anything the test framework allocates cannot get into
        // the result.
        allocations = counter.allocations();
        // Shows that the loop really played; a silent sequencer would pass the allocation check
        // without proving anything.
        EXPECT_GT (events, 1000);
    }

    EXPECT_EQ (allocations, 0u);
    delete seq.handBackPattern.exchange (nullptr);
}
