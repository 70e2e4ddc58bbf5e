#include "PatternRig.h"

#include "../support/CountingAllocator.h"
#include "../support/ScopedHome.h"

#include "engine/ParamSlots.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zanto::test
{
namespace
{
constexpr double kTickMs = 30.0;

/** A prepared processor whose undo checkpoint runs on a clock of the test's
    own: every tick renders a block and checkpoints at now + 30 ms. */
struct UndoRig
{
    UndoRig()
    {
        rig.prepare (256);
        rig.processBlock();
        p().checkpointUndo (now);   // the first checkpoint takes the baseline
    }

    ZantoAudioProcessor& p() { return *rig.processor; }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            rig.processBlock();
            now += kTickMs;
            p().checkpointUndo (now);
        }
    }

    /** Track 1's volume, as a host's automation would change it. */
    void knob (float value) { rig.setParameter (paramIdVol (0), value); }
    float volume() const { return rig.rawValue (paramIdVol (0)); }

    /** The same change made by the user: the editor marks it. */
    void userKnob (float value)
    {
        knob (value);
        p().markEdited (now);
    }

    size_t undoSteps() { return p().undoHistory.undoStack.size(); }
    size_t redoSteps() { return p().undoHistory.redoStack.size(); }

    ScopedHome home;
    ProcessorRig rig;
    double now = 10000.0;
};

/** What undo must give back exactly: the pattern's bytes and every parameter. */
struct Recorded
{
    explicit Recorded (ZantoAudioProcessor& p, int pattern)
        : motif (makeMotif())
    {
        p.getPatternCopy (*motif, pattern);

        for (auto* parameter : p.getParameters())
            values.push_back (parameter->getValue());
    }

    bool sameAs (const Recorded& other) const
    {
        return std::memcmp (motif.get(), other.motif.get(), sizeof (Motif)) == 0 && values == other.values;
    }

    std::unique_ptr<Motif> motif;
    std::vector<float> values;
};
} // namespace

//==============================================================================
TEST (Undo, EditsWithinThePauseBecomeOneStep)
{
    struct Case
    {
        const char* name;
        std::vector<int> editTicks;   // ticks at which the user turns the knob
        size_t steps;
    };

    std::vector<int> continuous;

    for (int t = 0; t < 100; ++t)   // 3 s of knob movement, one mark per tick
        continuous.push_back (t);

    const Case cases[] = {
        { "a knob turned for 3 s", continuous, 1 },
        { "two edits 1 s apart", { 0, 34 }, 2 },
        { "two edits 210 ms apart", { 0, 7 }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UndoRig u;
        int stepTick = -1;
        float value = 20.0f;

        for (int t = 0; t <= c.editTicks.back() + 20; ++t)
        {
            if (std::find (c.editTicks.begin(), c.editTicks.end(), t) != c.editTicks.end())
                u.userKnob (value += 1.0f);

            const auto before = u.undoSteps();
            u.ticks (1);

            if (u.undoSteps() != before)
                stepTick = t;
        }

        EXPECT_EQ (u.undoSteps(), c.steps);

        // The last step comes with the first checkpoint at least 350 ms after
        // the last mark: the twelfth, 360 ms later.
        EXPECT_EQ (stepTick, c.editTicks.back() + 11);
    }
}

TEST (Undo, UnmarkedChangesMoveTheBaselineWithoutAStep)
{
    UndoRig u;
    const float original = u.volume();

    u.knob (50.0f);            // automation
    u.ticks (20);
    EXPECT_EQ (u.undoSteps(), 0u);
    EXPECT_FALSE (u.p().undoHistory.undoPending);

    u.userKnob (70.0f);
    u.ticks (20);
    ASSERT_EQ (u.undoSteps(), 1u);

    u.p().undo();
    EXPECT_FLOAT_EQ (u.volume(), 50.0f);   // the automated value, not the original
    EXPECT_NE (u.volume(), original);

    // A mark older than 2 s explains no change.
    u.p().markEdited (u.now);
    u.ticks (70);
    u.knob (90.0f);
    u.ticks (20);
    EXPECT_EQ (u.undoSteps(), 0u);
}

TEST (Undo, UndoThenRedoRestoresPatternAndParametersExactly)
{
    UndoRig u;
    auto& p = u.p();
    const int current = p.currentPattern.load();
    const Recorded before (p, current);

    p.editSetSteps (0, 0, 4, { 1, 48, 1, 1, 50, 1, 1, 52, 1, 1, 53, 1 });
    p.editSetLockOnSteps (0, 0x5, 3, 0.75f, 40);
    p.editSetParamLock (pageSlot (0, kPageSynth, 2), 0.3f);
    u.userKnob (33.0f);
    u.ticks (15);
    ASSERT_EQ (u.undoSteps(), 1u);
    const Recorded after (p, current);
    ASSERT_FALSE (after.sameAs (before));

    p.undo();
    u.ticks (2);
    EXPECT_TRUE (Recorded (p, current).sameAs (before));
    EXPECT_EQ (u.undoSteps(), 0u);
    EXPECT_EQ (u.redoSteps(), 1u);

    p.redo();
    u.ticks (2);
    EXPECT_TRUE (Recorded (p, current).sameAs (after));
    EXPECT_EQ (u.undoSteps(), 1u);

    // The restored pattern is what plays: its first step sounds note 48.
    p.setPlaying (true);
    std::vector<LoggedStep> log;
    renderLogged (u.rig, 512, log);
    ASSERT_FALSE (log.empty());
    EXPECT_EQ (log.front().note, 48);
}

TEST (Undo, KeepsTheNewestHundredSteps)
{
    UndoRig u;
    auto& p = u.p();

    for (int i = 1; i <= 101; ++i)
    {
        u.userKnob ((float) i);
        u.ticks (13);
    }

    ASSERT_EQ (u.undoSteps(), 100u);

    for (int i = 0; i < 100; ++i)
        p.undo();

    EXPECT_FLOAT_EQ (u.volume(), 1.0f);   // the first step, back to the original value, is gone
    EXPECT_EQ (u.undoSteps(), 0u);
    EXPECT_EQ (u.redoSteps(), 100u);

    p.undo();
    EXPECT_FLOAT_EQ (u.volume(), 1.0f);

    p.redo();
    EXPECT_FLOAT_EQ (u.volume(), 2.0f);

    // A new edit after an undo empties the redo stack.
    u.userKnob (99.0f);
    u.ticks (13);
    EXPECT_EQ (u.redoSteps(), 0u);
    EXPECT_EQ (u.undoSteps(), 2u);
}

TEST (Undo, PendingEditIsUndoneAtOnce)
{
    UndoRig u;
    const float original = u.volume();
    u.userKnob (12.0f);
    u.ticks (3);               // still inside its pause
    EXPECT_TRUE (u.p().undoHistory.undoPending);
    EXPECT_EQ (u.undoSteps(), 0u);

    u.p().undo();
    EXPECT_FLOAT_EQ (u.volume(), original);
    EXPECT_EQ (u.redoSteps(), 1u);
}

TEST (Undo, StepOfAnotherPatternIsRestoredIntoTheBank)
{
    UndoRig u;
    auto& p = u.p();
    ASSERT_TRUE (p.switchPattern (5, false));
    u.ticks (2);
    const Recorded before (p, 5);

    p.editSetNotes (0, 0, 2, { 30, 31 });
    p.markEdited (u.now);
    u.ticks (15);
    ASSERT_EQ (u.undoSteps(), 1u);
    const Recorded edited (p, 5);

    ASSERT_TRUE (p.switchPattern (7, false));
    u.ticks (2);                 // another pattern: the baseline moves, no step
    EXPECT_EQ (u.undoSteps(), 1u);

    p.undo();
    EXPECT_EQ (p.currentPattern.load(), 7);
    EXPECT_EQ (p.undoHistory.lastRestoredPattern, 5);
    EXPECT_EQ (std::memcmp (Recorded (p, 5).motif.get(), before.motif.get(), sizeof (Motif)), 0);

    p.redo();
    EXPECT_EQ (std::memcmp (Recorded (p, 5).motif.get(), edited.motif.get(), sizeof (Motif)), 0);
    EXPECT_EQ (p.currentPattern.load(), 7);
}

TEST (Undo, StepOfThePatternASegmentSwitchJustLeftGoesIntoItsBank)
{
    UndoRig u;
    auto& p = u.p();
    p.patternBank[3].tracks[0].steps[5].trig = true;
    p.patternBank[3].tracks[0].steps[5].note = 90;
    const Recorded three (p, 3);
    const Recorded before (p, 0);

    p.editSetNotes (0, 0, 2, { 30, 31 });
    p.markEdited (u.now);
    u.ticks (15);
    ASSERT_EQ (u.undoSteps(), 1u);
    const Recorded edited (p, 0);

    // A song or chain switch to pattern 3 that the audio thread takes at the
    // segment end; the timer has not finished it when undo comes.
    p.sequencer.segmentLength.store (16);
    p.sequencer.internalPlaying.store (true);
    u.rig.processBlock();
    ASSERT_TRUE (p.switchPattern (3, true));

    for (int i = 0; i < 800 && p.sequencer.switchCounter.load() == p.temporaryCounterMark; ++i)
        u.rig.processBlock();

    ASSERT_NE (p.sequencer.switchCounter.load(), p.temporaryCounterMark);

    p.undo();
    EXPECT_EQ (std::memcmp (Recorded (p, 0).motif.get(), before.motif.get(), sizeof (Motif)), 0);
    EXPECT_EQ (std::memcmp (Recorded (p, 3).motif.get(), three.motif.get(), sizeof (Motif)), 0);

    p.redo();
    EXPECT_EQ (std::memcmp (Recorded (p, 0).motif.get(), edited.motif.get(), sizeof (Motif)), 0);
    EXPECT_EQ (std::memcmp (Recorded (p, 3).motif.get(), three.motif.get(), sizeof (Motif)), 0);
}

TEST (Undo, SongEditsAreUndoneWithTheRest)
{
    UndoRig u;
    auto& p = u.p();
    const auto before = p.song.rows;

    p.song.rows[0].pattern = 4;
    p.song.rows[0].repeats = 3;
    p.song.rows[1].pattern = -1;
    p.song.songLength = 2;
    p.markEdited (u.now);
    u.ticks (15);
    ASSERT_EQ (u.undoSteps(), 1u);

    p.undo();
    EXPECT_EQ (std::memcmp (p.song.rows.data(), before.data(), sizeof (SongRowArray)), 0);
    EXPECT_EQ (p.song.songLength, 1);

    p.redo();
    EXPECT_EQ (p.song.rows[0].pattern, 4);
    EXPECT_EQ (p.song.songLength, 2);
}

TEST (Undo, EditFollowedByASwitchBeforeItsPauseIsNoStepUnlessFlushed)
{
    for (const bool undoFirst : { false, true })
    {
        SCOPED_TRACE (undoFirst ? "undo before the switch" : "switch at once");
        UndoRig u;
        auto& p = u.p();
        const float original = u.volume();
        u.userKnob (21.0f);
        u.ticks (3);

        if (undoFirst)
        {
            p.undo();                 // the flush makes the pending edit a step and undoes it
            EXPECT_FLOAT_EQ (u.volume(), original);
            EXPECT_EQ (u.redoSteps(), 1u);
        }

        ASSERT_TRUE (p.switchPattern (6, false));
        u.ticks (20);
        EXPECT_EQ (u.undoSteps(), 0u);
    }
}

TEST (Undo, ClearingLocksOfAnotherPatternIsOneStep)
{
    UndoRig u;
    auto& p = u.p();
    auto& entry = p.patternBank[9];
    entry.lockBits[0] |= 0x7;
    entry.lockValues[0] = entry.lockValues[1] = entry.lockValues[2] = 0.25f;

    EXPECT_EQ (p.clearPatternLocks (9), 3);
    EXPECT_EQ (u.undoSteps(), 1u);
    EXPECT_EQ (p.clearPatternLocks (9), 0);
    EXPECT_EQ (u.undoSteps(), 1u);

    u.ticks (2);
    EXPECT_EQ (u.undoSteps(), 1u);   // the new baseline holds the cleared entry

    p.undo();
    EXPECT_EQ (p.countPatternLocks (9), 3);
}

TEST (Undo, CheckpointAllocatesNothingUnlessItPushes)
{
    UndoRig u;
    u.ticks (2);

    {
        AllocationCounter counter;
        u.p().checkpointUndo (u.now + 1.0);
        EXPECT_EQ (counter.allocations(), 0u);
    }

    u.userKnob (64.0f);

    {
        AllocationCounter counter;
        u.p().checkpointUndo (u.now + 30.0);   // pending, inside the pause
        EXPECT_EQ (counter.allocations(), 0u);
    }

    EXPECT_TRUE (u.p().undoHistory.undoPending);
}

TEST (Undo, NoCheckpointWhileAQueuedSwitchWaits)
{
    UndoRig u;
    auto& p = u.p();
    u.rig.setParameter ("pattern_change", 0.0f);
    p.setPlaying (true);
    u.rig.processBlock();
    u.rig.setParameter ("pattern_select", 3.0f);
    p.updatePatternSelection();
    ASSERT_EQ (p.queuedPatternIndex, 3);

    u.userKnob (80.0f);
    u.ticks (15);                // the playing pattern has not ended yet
    EXPECT_EQ (u.undoSteps(), 0u);
}

TEST (Undo, LoadingAStateClearsTheHistory)
{
    UndoRig u;
    auto& p = u.p();
    u.userKnob (40.0f);
    u.ticks (15);
    u.userKnob (41.0f);
    u.ticks (15);
    p.undo();
    ASSERT_EQ (u.undoSteps(), 1u);
    ASSERT_EQ (u.redoSteps(), 1u);

    auto state = p.createStateXml();
    p.applyStateXml (*state, false);
    EXPECT_EQ (u.undoSteps(), 0u);
    EXPECT_EQ (u.redoSteps(), 0u);
    EXPECT_FALSE (p.undoHistory.baselineValid);
    EXPECT_EQ (p.undoHistory.lastEditMs, 0.0);
}

} // namespace zanto::test
