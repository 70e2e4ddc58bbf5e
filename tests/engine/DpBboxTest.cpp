/*
 * Tests the DpBbox drum machine and the ReverbTank by feeding them signals whose output can be
 * read back as a number. Synthetic banks hold either a constant that names the sound or a ramp
 * that gives the play position, so pitch, start point and retriggers are measured from the samples
 * alone. The play helper drives the voice through render, while kitFx drives the gate and reverb
 * through processKitFx without rendering a note. Both send the knobs before the note starts and
 * again before each block. The rest covers bank ownership, the registry entry and the absence of
 * allocations while audio runs.
 */
#include "engine/Banque.h"
#include "engine/RomBank.h"
#include "engine/machines/DpBbox.h"
#include "engine/machines/MachineRegistry.h"
#include "engine/machines/ReverbTank.h"
#include "support/Analysis.h"
#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace zanto;

namespace
{
constexpr double kRate = 48000.0;
// Helpers cut their buffers into blocks of this size; the last one may be shorter, so 120000
// samples make 468 full blocks and one of 192.
constexpr int kBlock = 256;
using Knobs = std::array<float, 8>;

/** PTCH 64 and every other knob 0: a plain one-shot with no kit effects. */
constexpr Knobs kPlain { 64, 0, 0, 0, 0, 0, 0, 0 };

/** A bank of `count` samples built by value (sound, index). */
std::shared_ptr<Banque> makeBank (int count, int length, double rate, const std::function<float (int, int)>& value)
{
    auto bank = std::make_shared<Banque>();
    bank->name = "Test";

    for (int k = 0; k < count; ++k)
    {
        // One zero follows the sound's last sample, so an interpolating read that also takes the
        // next sample still lands inside the buffer.
        std::vector<float> data ((size_t) length + 1, 0.0f);

        for (int i = 0; i < length; ++i)
            data[(size_t) i] = value (k, i);

        bank->storage.push_back (std::move (data));
        // The pointer is taken from the stored vector, after the move: data itself no longer holds
        // the samples here.
        bank->samples.push_back ({ "S" + std::to_string (k), bank->storage.back().data(), length, rate });
    }

    return bank;
}

/** Sound k holds the constant (k + 1) / 64, so the output names the sound. */
std::shared_ptr<Banque> markerBank (int count) { return makeBank (count, 2000, kRate, [] (int k, int) { return (float) (k + 1) / 64.0f; }); }

/** Every sound is the ramp i / length, so the output reads the play position. */
std::shared_ptr<Banque> rampBank (int length, double rate)
{
    // 24 sounds cover every value the note mapping can give, so any note finds a ramp.
    return makeBank (24, length, rate, [length] (int, int i) { return (float) i / (float) length; });
}

/** Plays one note the way the track chain does: setNote, knobs, noteOn,
    then blocks with all knobs sent before each render. */
std::vector<float> play (DpBbox& m, int note, const Knobs& knobs, int samples)
{
    std::vector<float> out ((size_t) samples, 0.0f);
    m.setNote (note);

    // The knob order used throughout is PTCH, STRT, REV, DEC, RTRG, RTIM, GATE, DAMP. They go in
    // before noteOn because the start point and the retrigger count are tested as properties of
    // the note's start.
    for (int k = 0; k < 8; ++k)
        m.setParam (k, knobs[(size_t) k]);

    m.noteOn (440.0f, 1.0f);

    for (int start = 0; start < samples; start += kBlock)
    {
        for (int k = 0; k < 8; ++k)
            m.setParam (k, knobs[(size_t) k]);

        m.render (out.data() + start, std::min (kBlock, samples - start));
    }

    return out;
}

// A null bank skips setBank, and prepare then falls back on the built-in ROM bank. A given bank
// has to be set before prepare for it to be the one that plays.
std::unique_ptr<DpBbox> preparedMachine (std::shared_ptr<Banque> bank, double rate = kRate)
{
    auto m = std::make_unique<DpBbox>();

    if (bank != nullptr)
        m->setBank (std::move (bank));

    m->prepare (rate, kBlock);
    return m;
}

/** Sample indices where playback jumped back to the start of a ramp and
    went on playing. */
std::vector<int> restarts (const std::vector<float>& out)
{
    std::vector<int> found;

    // A fall counts only if the next sample rises again. The end of a one-shot falls to zero and
    // stays there, so it is not taken for a restart. Both neighbours are needed, hence the first
    // and last samples are skipped.
    for (size_t i = 1; i + 1 < out.size(); ++i)
        if (out[i] < out[i - 1] && out[i + 1] > out[i])
            found.push_back ((int) i);

    return found;
}

//==============================================================================
TEST (DpBbox, NoteChoosesSoundAndOctave)
{
    struct Case { int note, sound, octave; };
    // The distance from note 48 is split into groups of 24: the remainder picks the sound and each
    // whole group shifts by two octaves. Note 127 is 79 above, three groups and 7 over, so sound 7
    // up six octaves; note 47 is one below, so sound 23 of the group two octaves down.
    const Case cases[] = {
        { 48, 0, 0 }, { 60, 12, 0 }, { 71, 23, 0 }, { 72, 0, 2 }, { 95, 23, 2 }, { 96, 0, 4 }, { 127, 7, 6 },
        { 47, 23, -2 }, { 24, 0, -2 }, { 23, 23, -4 }, { 1, 1, -4 }, { 0, 0, -4 },
    };

    // Neither a bank nor prepare is needed here: the mapping depends on the note alone.
    DpBbox m;

    for (const auto& c : cases)
    {
        m.setNote (c.note);
        EXPECT_EQ (m.soundIndex(), c.sound) << "note " << c.note;
        EXPECT_EQ (m.octaveShift(), c.octave) << "note " << c.note;
    }

    // Every note plays the sound it names, whatever its octave.
    auto machine = preparedMachine (markerBank (24));

    for (int note = 0; note < 128; ++note)
    {
        const auto out = play (*machine, note, kPlain, 64);
        // In C++ the remainder of a negative number is negative, so 24 is added and the remainder
        // taken again: note 47 gives -1, then 23.
        const int expected = ((note - 48) % 24 + 24) % 24;
        // At velocity 1 the output is half the sample value. Note 60 plays sound 12, so the first
        // output is 0.5 * 13 / 64.
        EXPECT_FLOAT_EQ (out[0], 0.5f * (float) (expected + 1) / 64.0f) << "note " << note;
    }
}

TEST (DpBbox, EveryNoteOfASmallBankStaysInsideIt)
{
    // A bank of five sounds: only notes whose sound is below 5 play; the
    // others are silent but still open the gate. No note reads outside the
    // bank (AddressSanitizer checks the reads).
    auto machine = preparedMachine (markerBank (5));

    // One machine serves all the notes, so the silent ones also show that a new note cuts the old
    // sound: note 52 still has 1488 of its 2000 samples to go when note 53 must give pure silence.
    for (int note = 0; note < 128; ++note)
    {
        const auto out = play (*machine, note, kPlain, 512);
        const int sound = ((note - 48) % 24 + 24) % 24;
        // A note without a sound must still count as held, since isActive reports the gate and not
        // the sample.
        EXPECT_TRUE (machine->isActive()) << "note " << note;

        if (sound < 5)
            EXPECT_GT (test::peak (out), 0.0f) << "note " << note;
        else
            EXPECT_EQ (test::peak (out), 0.0f) << "note " << note;
    }
}

TEST (DpBbox, PlaybackStepFollowsPitchOctaveAndRates)
{
    struct Case { const char* what; int note; float ptch; double sampleRate, machineRate, step; };
    // The step is the sample rate over the machine rate, times two to the octave shift, times two
    // to (PTCH - 64) / 32. PTCH 96 is therefore one octave up and PTCH 0 two octaves down.
    const Case cases[] = {
        { "own pitch at 32 kHz", 48, 64, 32000, 48000, 32000.0 / 48000.0 },
        { "44.1 kHz sample", 48, 64, 44100, 48000, 0.91875 },
        { "machine at 96 kHz", 60, 64, 48000, 96000, 0.5 },
        { "two octaves up", 72, 64, 48000, 48000, 4.0 },
        { "two octaves up, last sound", 95, 64, 48000, 48000, 4.0 },
        { "two octaves down", 47, 64, 48000, 48000, 0.25 },
        { "four octaves down", 0, 64, 48000, 48000, 1.0 / 16.0 },
        { "PTCH 0", 48, 0, 48000, 48000, 0.25 },
        { "PTCH 96", 48, 96, 48000, 48000, 2.0 },
        { "PTCH 127", 48, 127, 48000, 48000, std::pow (2.0, 2.0 * 63.0 / 64.0) },
    };

    // Long enough that no case reaches the end: 2048 outputs at a step of 4 use about 8200
    // samples.
    const int length = 200000;

    for (const auto& c : cases)
    {
        auto machine = preparedMachine (rampBank (length, c.sampleRate), c.machineRate);
        Knobs knobs = kPlain;
        knobs[0] = c.ptch;
        const auto out = play (*machine, c.note, knobs, 2048);

        // Output k is half the ramp at position k * step.
        const double measured = (double) (out[2000] - out[0]) * 2.0 * length / 2000.0;
        // At a step of 4 the two readings lie 8000 ramp samples apart, a difference of 0.02, and
        // 0.02 * 2 * 200000 / 2000 gives 4 again. The tolerance scales with the step, so 1/16 is
        // held as tightly as 4.
        EXPECT_NEAR (measured, c.step, c.step * 2.0e-4) << c.what;
    }
}

TEST (DpBbox, RomNote48PlaysBd1AtItsOwnPitch)
{
    auto machine = preparedMachine (nullptr); // prepared without a bank: plays "ROM"
    const auto out = play (*machine, 48, kPlain, 4096);
    // Sound 0 begins at the very start of the ROM data, so its samples can be compared directly.
    const float* bd1 = drumRomSamples();
    const double step = 32000.0 / 48000.0;

    for (int k = 0; k < 4096; ++k)
    {
        const double position = k * step;
        const int i = (int) position;
        // The expected value is a linear interpolation at half level. Output 4 sits at position
        // 2.667, two thirds of the way from sample 2 to sample 3.
        const float expected = (bd1[i] + (bd1[i + 1] - bd1[i]) * (float) (position - i)) * 0.5f;
        ASSERT_NEAR (out[(size_t) k], expected, 1.0e-6f) << "sample " << k;
    }
}

TEST (DpBbox, StartPointIsUpToHalfTheSample)
{
    // An odd length makes the rounding visible: STRT 127 asks for position 5000.5 and the start
    // must be the whole sample 5000.
    const int length = 10001;

    for (float strt : { 0.0f, 31.0f, 63.5f, 127.0f })
    {
        auto machine = preparedMachine (rampBank (length, kRate));
        Knobs knobs = kPlain;
        knobs[1] = strt;
        const auto out = play (*machine, 48, knobs, 4);
        const int start = (int) ((float) length * (strt / 127.0f * 0.5f));
        EXPECT_FLOAT_EQ (out[0], 0.5f * (float) start / (float) length) << "STRT " << strt;
    }
}

TEST (DpBbox, OneShotEndsAtTheSampleEndAndNoteOffDoesNotShortenIt)
{
    const int length = 3000;
    auto held = preparedMachine (rampBank (length, kRate));
    const auto full = play (*held, 48, kPlain, 8192);

    EXPECT_GT (full[(size_t) length - 2], 0.0f);
    // Silence begins at index length - 1: the last output comes from the interval between the last
    // two samples.
    EXPECT_EQ (test::peak (full, length - 1, 8192), 0.0f) << "the sample plays once";
    EXPECT_FALSE (held->isPlaying());

    // This machine gets no knobs at all, so the exact match below also needs a fresh machine to
    // sound as it does with the plain settings.
    auto released = preparedMachine (rampBank (length, kRate));
    std::vector<float> out (8192, 0.0f);
    released->setNote (48);
    released->noteOn (440.0f, 1.0f);

    for (int start = 0; start < 8192; start += kBlock)
    {
        if (start == kBlock)
        {
            released->noteOff();
            // noteOff closes the gate at once, yet the sample runs on: isActive and isPlaying are
            // separate states.
            EXPECT_FALSE (released->isActive());
        }

        released->render (out.data() + start, kBlock);
    }

    EXPECT_EQ (out, full);
}

TEST (DpBbox, RetriggerCountFromRtrg)
{
    struct Case { float rtrg; int retriggers; };
    // Fractions round to the nearest count near zero, so 0.4 gives none and 0.6 gives one. The
    // value -1 stands for endless, and a knob beyond its range, such as 500, is treated like 127.
    const Case cases[] = {
        { 0, 0 }, { 0.4f, 0 }, { 0.6f, 1 }, { 1, 1 }, { 8, 2 }, { 64, 9 }, { 126, 16 }, { 127, -1 }, { 500, -1 },
    };

    for (const auto& c : cases)
    {
        auto machine = preparedMachine (markerBank (24));
        machine->setParam (4, c.rtrg);
        machine->noteOn (440.0f, 1.0f);
        EXPECT_EQ (machine->retriggersLeft(), c.retriggers) << "RTRG " << c.rtrg;
    }
}

TEST (DpBbox, RetriggersRestartTheSampleThenItPlaysToTheEnd)
{
    struct Case { float rtrg; int restarts; bool stillPlaying; };
    // Retriggers 0.8 ms apart are 38.4 samples apart, so one second holds about 1250; the endless
    // case asks for 1200 to leave some margin. Sixteen of them are over after some 615 samples,
    // well before the first pass could reach its end.
    const Case cases[] = { { 0, 0, false }, { 1, 1, false }, { 126, 16, false }, { 127, 1200, true } };

    const int length = 4800; // 0.1 s; retriggers come every 0.8 ms (RTIM 0)

    for (const auto& c : cases)
    {
        auto machine = preparedMachine (rampBank (length, kRate));
        Knobs knobs = kPlain;
        knobs[4] = c.rtrg;
        const auto out = play (*machine, 48, knobs, 48000);
        const auto found = restarts (out);

        if (c.stillPlaying)
            EXPECT_GE ((int) found.size(), c.restarts) << "endless rolls";
        else
            EXPECT_EQ ((int) found.size(), c.restarts) << "RTRG " << c.rtrg;

        EXPECT_EQ (machine->isPlaying(), c.stillPlaying) << "RTRG " << c.rtrg;

        if (! c.stillPlaying)
        {
            // After the last restart the ramp runs to its end once more.
            const int lastStart = found.empty() ? 0 : found.back();
            // Two samples before its end the ramp is close to 1, so the half-level output should
            // be just under 0.5.
            EXPECT_GT (out[(size_t) (lastStart + length - 2)], 0.45f) << "RTRG " << c.rtrg;
            EXPECT_EQ (test::peak (out, lastStart + length, 48000), 0.0f) << "RTRG " << c.rtrg;
        }
    }
}

TEST (DpBbox, RetriggerIntervalFollowsRtim)
{
    for (float rtim : { 0.0f, 32.0f, 63.5f, 100.0f, 127.0f })
    {
        // The ramp lasts one second and the longest interval half a second, so the sample cannot
        // run out between two rolls.
        auto machine = preparedMachine (rampBank (48000, kRate));
        Knobs knobs = kPlain;
        knobs[4] = 127; // endless
        knobs[5] = rtim;
        const auto out = play (*machine, 48, knobs, 120000);
        const auto found = restarts (out);

        // The interval grows exponentially from 0.8 ms at RTIM 0 to 500 ms at 127. Halfway, at
        // 63.5, the factor is 25, which gives 20 ms or 960 samples.
        const double period = 0.0008 * std::pow (625.0, rtim / 127.0) * kRate; // samples
        ASSERT_GE (found.size(), 3u) << "RTIM " << rtim;
        // Restarts fall on whole samples while the period may be 38.4, so single gaps vary; the
        // mean over all of them brings the true period back. Three restarts are needed for at
        // least two gaps.
        const double mean = (double) (found.back() - found.front()) / (double) (found.size() - 1);
        EXPECT_NEAR (mean, period, 0.01 * period + 1.0) << "RTIM " << rtim;
        EXPECT_NEAR (found.front(), period, 2.0) << "the first roll comes one period after the note";
    }
}

//==============================================================================
/** Runs processKitFx on the same input in both channels (a constant 1 by
    default) and returns the left output, with the note started first when
    `note` is set. */
std::vector<float> kitFx (DpBbox& m, const Knobs& knobs, int samples, bool note,
                          const std::function<float (int)>& input = [] (int) { return 1.0f; })
{
    for (int k = 0; k < 8; ++k)
        m.setParam (k, knobs[(size_t) k]);

    if (note)
    {
        // The note matters only for the gate's timing here. Since render is not called, the input
        // stands in for the drum sound and the kit effects are seen on their own.
        m.setNote (48);
        m.noteOn (440.0f, 1.0f);
    }

    std::vector<float> left ((size_t) samples), right ((size_t) samples);

    for (int i = 0; i < samples; ++i)
        left[(size_t) i] = right[(size_t) i] = input (i);

    for (int start = 0; start < samples; start += kBlock)
    {
        for (int k = 0; k < 8; ++k)
            m.setParam (k, knobs[(size_t) k]);

        // The buffers are processed in place, so the input is overwritten by the output.
        m.processKitFx (left.data() + start, right.data() + start, std::min (kBlock, samples - start));
    }

    // Only the reverb may make the channels differ. With REV at 0 equal inputs must give exactly
    // equal outputs, gate included.
    if (! (knobs[2] > 0.0f))
    {
        EXPECT_EQ (left, right) << "without reverb the kit effects stay mono";
    }

    return left;
}

// Meant for signals that start at or above the level, such as the constant input; returns -1 when
// no sample falls below it.
int firstBelow (const std::vector<float>& x, float level)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] < level)
            return (int) i;

    return -1;
}

TEST (DpBbox, GateClosesItsTimeAfterTheNoteAndFadesIn26Ms)
{
    for (double rate : { 48000.0, 44100.0 })
    {
        for (float gateKnob : { 1.0f, 64.0f, 127.0f })
        {
            SCOPED_TRACE (testing::Message() << "rate " << rate << " GATE " << gateKnob);
            auto machine = preparedMachine (nullptr, rate);
            Knobs knobs = kPlain;
            knobs[6] = gateKnob;

            const double closeSeconds = gateKnob / 127.0 * 1.2 + 0.02; // 29 ms at GATE 1, 1.22 s at 127
            // The extra 0.2 s leaves room to read the level one time constant after the gate has
            // closed.
            const auto out = kitFx (*machine, knobs, (int) ((closeSeconds + 0.2) * rate), true);
            // The first faded sample is already about 0.0008 down at 48 kHz, so a threshold of
            // 0.9999 finds the very sample where the fade starts.
            const int closes = firstBelow (out, 0.9999f);

            // The timer adds one sample period at a time in single precision,
            // so long gate times drift by a fraction of a millisecond.
            EXPECT_NEAR (closes / rate, closeSeconds, 3.0 / rate + 0.001 * closeSeconds);

            // One time constant later the level is down to about 1/e.
            const int oneTau = closes + (int) (0.026 * rate);
            // The input is a constant 1, so the output is the gate's gain itself; 26 ms is about
            // 1248 samples at 48 kHz.
            EXPECT_NEAR (out[(size_t) oneTau], std::exp (-1.0), 0.02);
        }
    }
}

TEST (DpBbox, WithoutReverbOrGateTheKitEffectsAreOff)
{
    auto machine = preparedMachine (nullptr);
    EXPECT_FALSE (machine->hasKitFx());

    const auto out = kitFx (*machine, kPlain, 4096, true);
    EXPECT_EQ (test::peak (out), 1.0f);
    // With the peak also exactly 1, no sample below 1 means that each one came through unchanged.
    EXPECT_EQ (firstBelow (out, 1.0f), -1) << "the dry signal passes untouched";
    EXPECT_FALSE (machine->kitFxRinging());

    // REV and GATE each switch the effects on by themselves, even at 1. The knob goes back to 0 so
    // that the next one is tried alone.
    for (int knob : { 2, 6 })
    {
        machine->setParam (knob, 1);
        EXPECT_TRUE (machine->hasKitFx()) << "knob " << knob;
        machine->setParam (knob, 0);
    }
}

TEST (DpBbox, ReverbTailRingsOutAndReportsWhenItIsDone)
{
    auto machine = preparedMachine (nullptr);
    Knobs knobs = kPlain;
    knobs[2] = 127; // REV
    knobs[3] = 72;  // DEC
    knobs[7] = 40;  // DAMP

    const auto impulse = [] (int i) { return i == 0 ? 1.0f : 0.0f; };
    const auto out = kitFx (*machine, knobs, (int) (0.25 * kRate), true, impulse);

    // The dry impulse, then nothing until the shortest line comes round.
    const int firstEcho = [&] { for (int i = 1; i < (int) out.size(); ++i) if (out[(size_t) i] != 0.0f) return i; return -1; }();
    // 0.0297 s is 1425.6 samples at 48 kHz; the echo lands on a whole sample, hence the tolerance
    // of two.
    EXPECT_NEAR (firstEcho / kRate, 0.0297, 2.0 / kRate);
    EXPECT_GT (test::rms (out, 4800, 9600), 1.0e-3f) << "a tail 100 ms after the hit";
    EXPECT_TRUE (machine->kitFxRinging());
    EXPECT_TRUE (machine->hasKitFx());

    // Left alone, the tail dies away and the machine says so.
    int blocks = 0;
    std::vector<float> l (kBlock), r (kBlock);

    // The limit of 2000 blocks, over ten seconds, turns a tail that never ends into a failed check
    // instead of a hang.
    while (machine->kitFxRinging() && blocks < 2000)
    {
        // Refilled with zeros on each pass, because the previous output would otherwise be fed
        // back in as new input.
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        machine->processKitFx (l.data(), r.data(), kBlock);
        ++blocks;
    }

    EXPECT_LT (blocks, 2000) << "rings for ever";
    EXPECT_GT (0.25 + blocks * kBlock / kRate, 0.4) << "stopped too soon";
    // Holds the last block before ringing was reported over, which must already be inaudible.
    EXPECT_LT (test::peak (l), 1.0e-5f);
}

TEST (DpBbox, DecayLengthensAndDampingShortensTheTail)
{
    const auto tailLevel = [] (float dec, float damp)
    {
        auto machine = preparedMachine (nullptr);
        const Knobs knobs { 64, 0, 127, dec, 0, 0, 0, damp };
        // A burst of 48 samples, one millisecond, excites the tank; by the measured half second
        // only the tail is left.
        const auto out = kitFx (*machine, knobs, (int) kRate, true, [] (int i) { return i < 48 ? 1.0f : 0.0f; });
        return test::rms (out, 24000, 48000); // 0.5 .. 1 s
    };

    EXPECT_GT (test::toDb (tailLevel (127, 0)), test::toDb (tailLevel (0, 0)) + 40.0);
    EXPECT_GT (test::toDb (tailLevel (100, 0)), test::toDb (tailLevel (100, 127)) + 10.0);
}

TEST (DpBbox, TurningReverbOffOrResetClearsTheTank)
{
    for (bool viaReset : { false, true })
    {
        auto machine = preparedMachine (nullptr);
        Knobs knobs = kPlain;
        knobs[2] = 127;
        knobs[3] = 120;
        // A constant input fills the tank, so anything left behind would show up clearly in the
        // silent run below.
        kitFx (*machine, knobs, 4800, true);
        ASSERT_TRUE (machine->kitFxRinging());

        if (viaReset)
        {
            machine->reset();
        }
        else
        {
            Knobs off = knobs;
            off[2] = 0;
            // One block has to be processed with REV at 0, since that is the path under test; the
            // input is silent so that nothing new enters.
            kitFx (*machine, off, kBlock, false, [] (int) { return 0.0f; });
        }

        EXPECT_FALSE (machine->kitFxRinging());

        if (viaReset)
        {
            // reset also forgets the knobs: the effects are off although REV was never sent as 0.
            EXPECT_FALSE (machine->hasKitFx());
        }

        // Reverb on again, silent input: nothing of the old tail is left.
        const auto after = kitFx (*machine, knobs, 9600, false, [] (int) { return 0.0f; });
        // 9600 samples run through the 2883-sample delay lines more than three times, so leftovers
        // anywhere in them would come out. The check is for exact zero.
        EXPECT_EQ (test::peak (after), 0.0f) << (viaReset ? "reset" : "REV 0");
        EXPECT_FALSE (machine->kitFxRinging());
    }
}

TEST (DpBbox, ReverbStaysBoundedAtItsLongestDecay)
{
    auto machine = preparedMachine (nullptr);
    const Knobs knobs { 64, 0, 127, 127, 0, 0, 0, 0 };
    uint32_t x = 0x12345678u;
    // A xorshift generator with a fixed seed gives the same noise on every run; dividing by two to
    // the 32nd and taking 0.5 away centres it on zero.
    const auto noise = [&x] (int) { x ^= x << 13; x ^= x >> 17; x ^= x << 5; return (float) x / 4294967296.0f - 0.5f; };
    const auto out = kitFx (*machine, knobs, (int) (10 * kRate), true, noise);

    // Checked before the peak, because comparisons with a NaN are false and a peak search could
    // pass over it.
    for (float v : out)
        ASSERT_TRUE (std::isfinite (v));

    EXPECT_LT (test::peak (out), 20.0f);
}

//==============================================================================
TEST (ReverbTank, LinesAndTapsFollowTheRate)
{
    struct Case { double rate; int length; };
    // The lengths are 0.06 s plus 3 samples: 2880 + 3 at 48 kHz and 2646 + 3 at 44.1 kHz.
    for (const auto& c : { Case { 48000, 2883 }, Case { 44100, 2649 }, Case { 96000, 5763 } })
    {
        ReverbTank tank;
        tank.prepare (c.rate);

        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (tank.lines[i].length, c.length) << c.rate;
            EXPECT_EQ (tank.lines[i].buffer.size(), (size_t) c.length);
            EXPECT_EQ (tank.lines[i].writePosition, 0);
        }

        // Exact equality is possible because the expected value is the same single-precision
        // product; delays keep their fraction, such as 1425.6.
        EXPECT_EQ (tank.tapDelays[0], (float) c.rate * 0.0297f);
        EXPECT_EQ (tank.tapDelays[3], (float) c.rate * 0.0437f);
    }
}

TEST (ReverbTank, ImpulseComesBackAtTheTapsAndClearSilences)
{
    ReverbTank tank;
    tank.prepare (kRate);

    std::vector<std::array<float, 4>> taps;

    // The slowest tap comes after 0.0437 s, about 2098 samples, so 2400 see all four.
    for (int i = 0; i < 2400; ++i)
        taps.push_back (tank.process (i == 0 ? 1.0f : 0.0f, 1.0f, 0.5f));

    for (int line = 0; line < 4; ++line)
    {
        int first = -1;

        for (int i = 0; i < (int) taps.size() && first < 0; ++i)
            if (taps[(size_t) i][(size_t) line] != 0.0f)
                first = i;

        // A delay with a fraction falls between two samples, so the first sound may come one
        // sample to either side.
        EXPECT_NEAR (first, tank.tapDelays[line], 1.0) << "line " << line;
    }

    tank.clear();

    // More than twice the length of a line, so each stored position is read after the clear.
    for (int i = 0; i < 6000; ++i)
    {
        const auto t = tank.process (0.0f, 0.5f, 0.9f);
        ASSERT_EQ (t[0] + t[1] + t[2] + t[3], 0.0f);
    }
}

TEST (ReverbTank, UnpreparedTankIsSilent)
{
    // Without prepare the tank must answer with zeros rather than read lines that were never set
    // up.
    ReverbTank tank;
    const auto t = tank.process (1.0f, 0.5f, 0.5f);
    EXPECT_EQ (t[0] + t[1] + t[2] + t[3], 0.0f);
}

//==============================================================================
TEST (DpBbox, KeepsItsBankAliveAndTakesRomWhenPreparedWithout)
{
    auto bank = markerBank (3);
    std::weak_ptr<Banque> watch = bank;

    DpBbox machine;
    // The pointer is moved in, so the machine is the only owner and the weak pointer shows exactly
    // when it lets go.
    machine.setBank (std::move (bank));
    machine.prepare (kRate, kBlock);
    EXPECT_FALSE (watch.expired()) << "the machine holds its bank";

    const auto out = play (machine, 49, kPlain, 16);
    // Note 49 picks sound 1, whose constant is 2 / 64, at half level.
    EXPECT_FLOAT_EQ (out[0], 0.5f * 2.0f / 64.0f) << "plays the given bank, not ROM";

    machine.setBank (romBank());
    EXPECT_TRUE (watch.expired()) << "the old bank is released";

    DpBbox fresh;
    fresh.prepare (kRate, kBlock);
    const auto rom = play (fresh, 48, kPlain, 16);

    // Outputs 3, 6 and 9 fall on ROM samples 2, 4 and 6, so no interpolation enters the
    // comparison.
    for (int k : { 3, 6, 9 }) // whole sample positions at step 2/3
        EXPECT_NEAR (rom[(size_t) k], drumRomSamples()[k * 2 / 3] * 0.5f, 1.0e-6f);
}

TEST (DpBbox, RegistryEntryBuildsTheDrumMachine)
{
    const int index = findMachine ("dp_bbox");
    // The index itself is pinned, so moving the entry within the registry fails here. ASSERT stops
    // the test before a wrong index is used.
    ASSERT_EQ (index, 9);

    auto machine = machineInfo (index).create();
    ASSERT_NE (dynamic_cast<DpBbox*> (machine.get()), nullptr);
    machine->prepare (kRate, kBlock);
    machine->setNote (48);
    machine->noteOn (440.0f, 1.0f);

    std::vector<float> out (4096, 0.0f);
    // No knobs are sent, so the factory-made machine must be audible with its own defaults.
    machine->render (out.data(), 4096);
    EXPECT_GT (test::peak (out), 0.1f) << "BD1 from the built-in bank";
}

TEST (DpBbox, RenderAndKitEffectsDoNotAllocate)
{
    auto machine = preparedMachine (nullptr);
    // REV, GATE and RTRG are all above zero, so the reverb, the gate and the retriggers run during
    // the count.
    const Knobs knobs { 70, 20, 100, 90, 64, 30, 40, 60 };
    std::vector<float> left (kBlock), right (kBlock);

    // Counting starts only after the machine and the buffers exist, so their own allocations stay
    // out of it.
    test::AllocationCounter counter;

    for (int note = 0; note < 128; note += 5)
    {
        machine->setNote (note);
        machine->noteOn (440.0f, 1.0f);

        for (int b = 0; b < 8; ++b)
        {
            for (int k = 0; k < 8; ++k)
                machine->setParam (k, knobs[(size_t) k]);

            std::fill (left.begin(), left.end(), 0.0f);
            machine->render (left.data(), kBlock);
            // Both vectors have the same size, so the copy reuses the storage of right and adds
            // nothing to the count.
            right = left;
            machine->processKitFx (left.data(), right.data(), kBlock);
        }
    }

    EXPECT_EQ (counter.allocations(), 0u);
}
} // namespace
