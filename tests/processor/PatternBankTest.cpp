#include "PatternRig.h"

#include "engine/ParamSlots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zanto::test
{
namespace
{
/** Bank entries 0..3 play notes 60, 72, 84, 96; pattern 0 plays. */
struct BankRig
{
    BankRig()
    {
        rig.prepare (256);
        auto& p = *rig.processor;

        for (int i = 0; i < 4; ++i)
            fillTrack0 (p.patternBank[i], 60 + 12 * i);

        rig.play (p.patternBank[0]);
        renderLogged (rig, 512, log);
    }

    void select (int pattern, bool jump)
    {
        rig.setParameter ("pattern_change", jump ? 1.0f : 0.0f);
        rig.setParameter ("pattern_select", (float) pattern);
        rig.processor->timerCallback();
    }

    /** What a song or a chain does with its deferred switches: the selection
        shows the target, so the timer's selection step leaves it alone. */
    void show (int pattern) { rig.setParameter ("pattern_select", (float) pattern); }

    /** A few blocks with timer ticks, so that every hand-over completes. */
    void settle()
    {
        for (int i = 0; i < 6; ++i)
        {
            rig.processBlock();
            rig.processor->timerCallback();
        }
    }

    ProcessorRig rig;
    std::vector<LoggedStep> log;
};

int lastNoteBefore (const std::vector<LoggedStep>& log, int64_t before)
{
    int note = -1;

    for (const auto& e : log)
        if (e.track == 0 && e.at < before)
            note = e.note;

    return note;
}
} // namespace

//==============================================================================
TEST (PatternBank, SteppingWrapsAroundTheBank)
{
    struct Case { int from, delta, expected; };
    const Case cases[] = { { 0, -1, 127 }, { 0, 130, 2 }, { 127, 1, 0 }, { 5, -133, 0 }, { 64, 0, 64 } };

    ProcessorRig rig;
    rig.prepare (256);

    for (const auto& c : cases)
    {
        rig.processor->currentPattern.store (c.from);
        rig.processor->stepPattern (c.delta);
        EXPECT_EQ ((int) rig.rawValue ("pattern_select"), c.expected) << c.from << " + " << c.delta;
    }
}

TEST (PatternBank, SwitchesLandOnTheirSample)
{
    enum Mode { immediate, queued, deferred };
    struct Case { const char* name; Mode mode; int64_t expectedAt; };

    // Requested after 5120 samples: an immediate switch plays from the next
    // step, a queued one at the end of the 16-step loop, a deferred one at
    // the end of the 8-step segment (6000 samples a step).
    const Case cases[] = { { "immediate (JUMP)", immediate, 6000 },
                           { "end of pattern (SEQ)", queued, 96000 },
                           { "next segment", deferred, 48000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BankRig b;
        auto& p = *b.rig.processor;

        if (c.mode == deferred)
            p.sequencer.segmentLength.store (8);

        renderLogged (b.rig, 5120 - 512, b.log);

        if (c.mode == deferred)
        {
            ASSERT_TRUE (p.switchPattern (1, true));
            b.show (1);
        }
        else
            b.select (1, c.mode == immediate);

        renderLogged (b.rig, 100000, b.log, 8);
        EXPECT_EQ (firstNoteAt (b.log, 0, 72), c.expectedAt);
        EXPECT_EQ (lastNoteBefore (b.log, c.expectedAt), 60);
        EXPECT_EQ (p.currentPattern.load(), 1);
        EXPECT_EQ (p.queuedPatternIndex, -1);
        EXPECT_FALSE (p.temporaryActive);

        for (const auto& e : b.log)
            EXPECT_EQ (e.note, e.at < c.expectedAt ? 60 : 72) << e.at;
    }
}

TEST (PatternBank, QueuedSwitchFollowsTheLastSelection)
{
    BankRig b;
    auto& p = *b.rig.processor;

    b.select (2, false);
    EXPECT_EQ (p.queuedPatternIndex, 2);
    EXPECT_EQ (p.queuedPatternShown.load(), 2);
    b.select (3, false);
    EXPECT_EQ (p.queuedPatternIndex, 3);

    renderLogged (b.rig, 100000, b.log, 8);
    EXPECT_EQ (firstNoteAt (b.log, 0, 84), -1);
    EXPECT_EQ (firstNoteAt (b.log, 0, 96), 96000);
    EXPECT_EQ (p.currentPattern.load(), 3);
    EXPECT_EQ (p.queuedPatternShown.load(), -1);
}

//==============================================================================
// Edits of the outgoing pattern reach its bank entry whatever happens to the
// switch: completed, cancelled after the audio thread took it (with the copy
// back at once or a block later), or overtaken by another switch.
TEST (PatternBank, NoEditIsLostByACancelledOrOvertakenSwitch)
{
    enum Ending { completed, cancelledAtOnce, cancelledLater, overtaken };
    struct Case { const char* name; bool deferred; Ending ending; };

    const Case cases[] = {
        { "queued, completed", false, completed },
        { "queued, cancelled in the block of the switch", false, cancelledAtOnce },
        { "queued, cancelled a few blocks later", false, cancelledLater },
        { "queued, overtaken by an immediate switch", false, overtaken },
        { "deferred, completed", true, completed },
        { "deferred, cancelled in the block of the switch", true, cancelledAtOnce },
        { "deferred, cancelled a few blocks later", true, cancelledLater },
        { "deferred, overtaken by an immediate switch", true, overtaken },
    };

    constexpr int kLocked = 56 + 20; // a slot that only pattern 1 locks
    const float lockedValue = 111.0f / 127.0f; // on the knob's grid

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BankRig b;
        auto& p = *b.rig.processor;
        setSlotBit (p.patternBank[1].lockBits, kLocked, true);
        p.patternBank[1].lockValues[kLocked] = lockedValue;

        if (c.deferred)
            p.sequencer.segmentLength.store (8);

        // Edits of the playing pattern 0, one before and one while the switch waits.
        p.editSetNotes (0, 5, 6, { 99 });
        b.rig.processBlock();

        if (c.deferred)
        {
            ASSERT_TRUE (p.switchPattern (1, true));
            b.show (1);
        }
        else
        {
            b.select (1, false);
        }

        p.editSetLockOnSteps (0, 0b1000, 10, 0.25f, 255);

        // Up to the block that switches, with no timer tick.
        const int64_t switchAt = c.deferred ? 48000 : 96000;

        while (b.rig.samplesRendered <= switchAt)
            b.rig.processBlock();

        if (c.ending == cancelledLater)
            for (int i = 0; i < 3; ++i)
                b.rig.processBlock();

        if (c.ending == cancelledAtOnce || c.ending == cancelledLater)
            p.cancelPendingPatternChanges();

        if (c.ending == overtaken)
        {
            // The audio thread took the copy; the hand-back follows a block later.
            b.show (2);
            bool switched = p.switchPattern (2, false);

            for (int i = 0; i < 4 && ! switched; ++i)
            {
                b.rig.processBlock();
                switched = p.switchPattern (2, false);
            }

            EXPECT_TRUE (switched);
        }

        b.settle();

        const int expectedCurrent = c.ending == overtaken ? 2 : 1;
        EXPECT_EQ (p.currentPattern.load(), expectedCurrent);
        EXPECT_EQ (p.queuedPatternIndex, -1);
        EXPECT_FALSE (p.temporaryActive);

        auto zero = makeMotif();
        p.getPatternCopy (*zero, 0);
        EXPECT_EQ (zero->tracks[0].steps[5].note, 99);
        ASSERT_EQ (zero->tracks[0].steps[3].lockCount, 1);
        EXPECT_EQ (zero->tracks[0].steps[3].locks[0].target, 10);
        EXPECT_FALSE (zero->switchReady);

        // The parameters follow the pattern that is current.
        const float expectedLocked = c.ending == overtaken ? p.baseParams.values[kLocked] : lockedValue;
        EXPECT_FLOAT_EQ (p.paramSlots[kLocked].parameter->getValue(), expectedLocked);

        // Pattern 1 kept its own content.
        auto one = makeMotif();
        p.getPatternCopy (*one, 1);
        EXPECT_EQ (one->tracks[0].steps[0].note, 72);
        EXPECT_EQ (one->tracks[0].steps[3].lockCount, 0);
    }
}

TEST (PatternBank, StoreAndCopyWorkOnWhicheverPatternIsCurrent)
{
    BankRig b;
    auto& p = *b.rig.processor;
    auto m = makeMotif();

    // Into a waiting queued switch's target: the switch is cancelled first.
    b.select (2, false);
    ASSERT_EQ (p.queuedPatternIndex, 2);
    p.getPatternCopy (*m, 3);
    m->swing = 66;
    p.storePattern (2, *m);
    EXPECT_EQ (p.queuedPatternIndex, -1);
    EXPECT_EQ (p.sequencer.queuedPattern.load(), nullptr);
    EXPECT_EQ (p.patternBank[2].swing, 66);

    // Into the current pattern: through an edit, with its mutes.
    m->mutes = 0x21;
    p.storePattern (0, *m);
    b.rig.processBlock();
    EXPECT_EQ (p.sequencer.playingPattern.load()->swing, 66);
    EXPECT_EQ (p.mixer.trackMuted[5].load(), 1);

    p.getPatternCopy (*m, 0);
    EXPECT_EQ (m->swing, 66);
    EXPECT_TRUE (p.patternHasContent (0));
    EXPECT_FALSE (p.patternHasContent (50));
    EXPECT_FALSE (p.patternHasContent (128));

    // An immediate switch to the current pattern keeps it as it is.
    ASSERT_TRUE (p.switchPattern (0, false));
    b.rig.processBlock();
    EXPECT_EQ (p.sequencer.playingPattern.load()->swing, 66);
    EXPECT_EQ (p.patternBank[0].swing, 66);
}

TEST (PatternBank, PatternStoredWhileItsCopyIsOnTheWayBackKeepsTheStore)
{
    struct Case { const char* name; bool cancel; };
    const Case cases[] = { { "switch completed", false }, { "switch cancelled", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BankRig b;
        auto& p = *b.rig.processor;
        b.select (1, false);

        // The block that switches; the outgoing copy comes back a block later.
        while (b.rig.samplesRendered <= 96000)
            b.rig.processBlock();

        auto stored = makeMotif();
        stored->swing = 77;
        p.storePattern (0, *stored);
        auto incoming = makeMotif();
        incoming->swing = 55;
        p.storePattern (1, *incoming);   // plays already: through an edit

        if (c.cancel)
            p.cancelPendingPatternChanges();

        b.settle();
        EXPECT_EQ (p.currentPattern.load(), 1);
        EXPECT_EQ (p.patternBank[0].swing, 77);
        EXPECT_EQ (p.sequencer.playingPattern.load()->swing, 55);
    }
}

TEST (PatternBank, DeferredSwitchStoppedBeforeItPlaysIsDropped)
{
    BankRig b;
    auto& p = *b.rig.processor;
    p.sequencer.segmentLength.store (8);
    int dropped = 0;
    p.onTemporaryPatternDropped = [&] { ++dropped; };

    ASSERT_TRUE (p.switchPattern (1, true));
    ASSERT_TRUE (p.switchPattern (2, true));   // replaces the waiting one
    EXPECT_EQ (dropped, 1);
    EXPECT_EQ (p.temporaryTo, 2);

    EXPECT_TRUE (p.stopTemporaryPattern());
    EXPECT_FALSE (p.temporaryActive);
    EXPECT_EQ (p.sequencer.segmentPattern.load(), nullptr);

    renderLogged (b.rig, 60000, b.log, 8);
    EXPECT_EQ (p.currentPattern.load(), 0);
    EXPECT_EQ (firstNoteAt (b.log, 0, 72), -1);
    EXPECT_EQ (firstNoteAt (b.log, 0, 84), -1);
}

//==============================================================================
// The message thread edits, switches and takes copies while an audio thread
// plays. Each edit writes a counter into the pattern that plays; at the end
// every pattern must hold the last counter written into it.
TEST (PatternBank, EditsSwitchesAndSnapshotsWhileTheAudioThreadPlays)
{
    ProcessorRig rig;
    rig.prepare (64);
    auto& p = *rig.processor;

    for (int i = 0; i < 4; ++i)
        fillTrack0 (p.patternBank[i], 60 + i);

    // Short tracks, a fast tempo and short segments: many switches a second.
    for (int i = 0; i < 4; ++i)
        for (auto& piste : p.patternBank[i].tracks)
            piste.length = 2;

    rig.setParameter ("seq_bpm", 300.0f);
    rig.play (p.patternBank[0]);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        while (! stop.load())
            rig.processBlock();
    });

    auto copy = makeMotif();
    juce::Random random (7);
    int counter = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (1200);

    while (std::chrono::steady_clock::now() < end)
    {
        const int action = random.nextInt (10);

        if (action < 4)
        {
            // The edit lands in the pattern whose copy plays now.
            ++counter;
            p.editSetNotes (5, 0, 1, { counter % 128 });
            p.editSetLockOnSteps (5, 1u << 1, 7, (float) counter / 100000.0f, 255);
        }
        else if (action < 6)
        {
            rig.setParameter ("pattern_change", random.nextBool() ? 1.0f : 0.0f);
            rig.setParameter ("pattern_select", (float) random.nextInt (4));
        }
        else if (action == 6)
        {
            p.switchPattern (random.nextInt (4), random.nextBool());
        }
        else if (action == 7)
        {
            p.getPatternCopy (*copy, random.nextInt (4));
            p.patternHasContent (random.nextInt (4));
        }
        else if (action == 8)
        {
            p.setTrackMute (random.nextInt (6), random.nextBool());
        }
        else
        {
            p.timerCallback();
        }

        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    // Let every switch finish with the audio thread still running; the
    // last selection switches at once.
    rig.setParameter ("pattern_change", 1.0f);
    p.stopTemporaryPattern();
    const auto settled = [&]
    {
        return p.queuedPatternIndex < 0 && ! p.temporaryActive
            && (int) rig.rawValue ("pattern_select") == p.currentPattern.load();
    };

    // A sanitizer build on a loaded machine can take seconds; a settled run
    // leaves the loop at once.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while (! settled() && juce::Time::getMillisecondCounter() < deadline)
    {
        p.timerCallback();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    stop.store (true);
    audio.join();
    p.timerCallback();

    EXPECT_GT (counter, 20);
    EXPECT_TRUE (settled());
    EXPECT_EQ (p.queuedPatternIndex, -1);
    EXPECT_FALSE (p.temporaryActive);

    // The newest edit of the run survived in one of the patterns.
    int newest = 0;

    for (int i = 0; i < 4; ++i)
        if (const auto* lock = findStepLock (p.getPatternCopy (*copy, i).tracks[5].steps[1], 7))
            newest = std::max (newest, (int) std::lround (lock->value * 100000.0f));

    EXPECT_EQ (newest, counter);

    // The last edit made is in the pattern that plays now.
    ++counter;
    p.editSetNotes (5, 0, 1, { counter % 128 });
    rig.processBlock();
    EXPECT_EQ (p.sequencer.playingPattern.load()->tracks[5].steps[0].note, counter % 128);

    // Every pattern keeps its own trigs: no pattern's content went into another.
    for (int i = 0; i < 4; ++i)
    {
        p.getPatternCopy (*copy, i);
        EXPECT_EQ (copy->tracks[0].steps[0].note, 60 + i) << i;
        EXPECT_FALSE (copy->switchReady) << i;
    }
}

} // namespace zanto::test
