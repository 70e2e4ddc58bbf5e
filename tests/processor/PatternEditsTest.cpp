/*
 * Runs pattern edits on a processor that is already playing and checks the copy that the next
 * audio block uses. An edit leaves a new copy in pendingPattern, the next processBlock takes it,
 * and playingPattern then points to the result, so a test edits first, renders a block and checks
 * last. Tests that expect no publication look at pendingPattern directly, which works only after
 * an earlier block has emptied it. The last test starts no pattern and checks bank entries as well
 * as the latest edited copy.
 */
#include "PatternRig.h"

#include "engine/ParamSlots.h"

#include <gtest/gtest.h>

#include <functional>

namespace zanto::test
{
namespace
{
/** A 16-step pattern on every track with trigs on all steps, note 40 + step,
    and a few extras the cases below look at. */
std::unique_ptr<Motif> busyPattern()
{
    auto m = makeMotif();

    for (auto& piste : m->tracks)
        for (int s = 0; s < 16; ++s)
        {
            piste.steps[s].trig = true;
            // Notes run from 40 to 55, a different one on each step, so a check can tell where a
            // step came from: 55 is the content of step 15.
            piste.steps[s].note = (uint8_t) (40 + s);
        }

    // 99 lies outside 40..55, so this step shows whether an edit touched the area past the length:
    // rotating leaves it at 99, extending overwrites it.
    m->tracks[0].steps[20].note = 99; // beyond the length
    return m;
}

// Fixture for edits during playback. Each instance has its own processor, so no edit carries over
// from one case to the next.
struct PlayingRig
{
    PlayingRig()
    {
        rig.prepare (256);
        rig.play (*busyPattern());
        // A block runs before the first edit, so the cases edit during playback and not before its
        // start.
        rig.processBlock();
    }

    /** The copy the audio thread plays after the next block. */
    const Motif& played()
    {
        // The block has to come first: until it runs, an edit is only pending and playingPattern
        // still shows the state before it.
        rig.processBlock();
        // Null here means that the block took the edit. It is an EXPECT because gtest's ASSERT
        // macros cannot be used in a function that returns a value.
        EXPECT_EQ (rig.processor->sequencer.pendingPattern.load(), nullptr);
        // The reference points at the sequencer's own copy. Read it before editing and rendering
        // again, as a later block can make another copy the playing one.
        return *rig.processor->sequencer.playingPattern.load();
    }

    ProcessorRig rig;
};
} // namespace

//==============================================================================
// Every edit of the pattern that plays reaches the sequencer's playing copy;
// the bank entry of the current pattern is left alone.
TEST (PatternEdits, EveryEditReachesThePlayingCopy)
{
    using Action = std::function<void (ZantoAudioProcessor&)>;
    using Check = std::function<void (const Motif&)>;

    // One row of the table: edit runs on the message side, then check receives the copy that plays
    // after one block. std::function gives the different lambdas a common type.
    struct Case
    {
        const char* name;
        Action edit;
        Check check;
    };

    const Case cases[] = {
        { "clear steps 10 to the end",
          [] (auto& p) { p.clearSteps (1, 10, -1); },
          [] (const Motif& m) {
              EXPECT_TRUE (m.tracks[1].steps[9].trig);
              // Only steps 10 to 15 had trigs before, so these show the clearing; the steps from
              // 16 on must simply stay empty.
              for (int s = 10; s < 64; ++s)
                  EXPECT_FALSE (m.tracks[1].steps[s].trig) << s;
          } },
        { "a negative count also clears to the end",
          [] (auto& p) { p.clearSteps (1, 10, -30); },
          [] (const Motif& m) { EXPECT_FALSE (m.tracks[1].steps[15].trig); EXPECT_TRUE (m.tracks[1].steps[9].trig); } },
        { "rotate by one moves step 15 to 0",
          [] (auto& p) { p.rotateTrack (0, 1); },
          [] (const Motif& m) {
              // The trig of step 15, note 55, wraps round to step 0 and the old step 0, note 40,
              // moves up to step 1.
              EXPECT_EQ (m.tracks[0].steps[0].note, 55);
              EXPECT_EQ (m.tracks[0].steps[1].note, 40);
              EXPECT_EQ (m.tracks[0].steps[20].note, 99); // beyond the length: never moves
          } },
        { "rotate by minus one moves step 0 to 15",
          [] (auto& p) { p.rotateTrack (0, -1); },
          [] (const Motif& m) { EXPECT_EQ (m.tracks[0].steps[15].note, 40); EXPECT_EQ (m.tracks[0].steps[0].note, 41); } },
        { "rotate by the length changes nothing",
          [] (auto& p) { p.rotateTrack (0, 16); },
          [] (const Motif& m) { EXPECT_EQ (m.tracks[0].steps[0].note, 40); } },
        { "transpose a track",
          [] (auto& p) { EXPECT_TRUE (p.transposeTrack (2, 5)); },
          [] (const Motif& m) { EXPECT_EQ (m.tracks[2].steps[3].note, 48); EXPECT_EQ (m.tracks[1].steps[3].note, 43); } },
        { "extend one bar to two",
          [] (auto& p) { p.extendPatternBars (1); },
          [] (const Motif& m) {
              // The 16 steps are repeated behind themselves: step 16 repeats step 0 (40) and step
              // 31 repeats step 15 (55).
              EXPECT_EQ (m.tracks[3].length, 32);
              EXPECT_EQ (m.tracks[3].steps[16].note, 40);
              EXPECT_EQ (m.tracks[3].steps[31].note, 55);
              EXPECT_EQ (m.tracks[0].steps[20].note, 44); // now the copy of step 4
          } },
        { "extend by three bars gives 64 steps",
          [] (auto& p) { p.extendPatternBars (7); },
          [] (const Motif& m) { EXPECT_EQ (m.tracks[5].length, 64); EXPECT_EQ (m.tracks[5].steps[63].note, 55); } },
        { "extend then shorten to one bar",
          [] (auto& p) { p.extendPatternBars (2); p.shortenPatternBars (0); },
          [] (const Motif& m) { EXPECT_EQ (m.tracks[4].length, 16); EXPECT_EQ (m.tracks[4].steps[47].note, 55); } },
        { "mute a track",
          [] (auto& p) { p.setTrackMute (2, true); EXPECT_EQ (p.mixer.trackMuted[2].load(), 1); },
          [] (const Motif& m) { EXPECT_EQ (m.mutes, 0x04); } },
        { "arp MODE while off, then ARP on",
          [] (auto& p) { p.editSetArpSetting (1, 1, 2); p.editSetArpSetting (1, 7, 1); },
          [] (const Motif& m) { EXPECT_EQ (m.tracks[1].arpMode, 3); EXPECT_EQ (m.tracks[1].arpActiveMode, 3); } },
        { "arp range and trig flags",
          [] (auto& p) { p.editSetArpSetting (0, 3, 1); p.editSetArpSetting (0, 6, 5); },
          [] (const Motif& m) {
              // In this case the trig flags are written together as 5, binary 101: two set bits
              // for the two flags that are on, with the filter flag off.
              EXPECT_EQ (m.tracks[0].arpRange, 43);
              EXPECT_TRUE (m.tracks[0].arpTrigAmp);
              EXPECT_FALSE (m.tracks[0].arpTrigFilter);
              EXPECT_TRUE (m.tracks[0].arpTrigLfo);
          } },
        { "toggle arp on with its mode",
          [] (auto& p) { p.editToggleArp (4); },
          [] (const Motif& m) { EXPECT_EQ (m.tracks[4].arpActiveMode, 1); } },
        { "track and pattern transposition",
          [] (auto& p) { p.editSetTranspose (3, true, -7); p.editSetTransposeKnob (0, 1, 50); },
          [] (const Motif& m) { EXPECT_EQ (m.tracks[3].transpose, -7); EXPECT_EQ (m.transpose, 36); } },
        { "step locks on a step mask",
          [] (auto& p) { p.editSetLockOnSteps (2, 0b1010, 17, 1.5f, 40); },
          [] (const Motif& m) {
              EXPECT_EQ (m.tracks[2].steps[0].lockCount, 0);
              // Mask 0b1010 selects steps 1 and 3. The ASSERT guards the access to locks[0]; on
              // failure it leaves only this lambda, not the whole test.
              ASSERT_EQ (m.tracks[2].steps[1].lockCount, 1);
              EXPECT_EQ (m.tracks[2].steps[1].locks[0].target, 17);
              EXPECT_EQ (m.tracks[2].steps[1].locks[0].ref, 40);
              // The requested value 1.5 is limited to 1.0.
              EXPECT_EQ (m.tracks[2].steps[3].locks[0].value, 1.0f);
          } },
        { "sound step locks cleared, machine locks kept",
          [] (auto& p) {
              // Both locks go on step 0 of the same track, so the clearing has to tell them apart
              // by target: 9 goes and 3 stays.
              p.editSetLockOnSteps (2, 1, 3, 0.5f, 255);
              p.editSetLockOnSteps (2, 1, 9, 0.5f, 255);
              p.editClearSoundStepLocks (2, 1);
          },
          [] (const Motif& m) { ASSERT_EQ (m.tracks[2].steps[0].lockCount, 1); EXPECT_EQ (m.tracks[2].steps[0].locks[0].target, 3); } },
        { "notes and steps from lists",
          [] (auto& p) { p.editSetNotes (1, 2, 5, { 70, 200 }); p.editSetSteps (3, 0, 2, { 0, 50, 2, 1, -4 }); },
          [] (const Motif& m) {
              EXPECT_EQ (m.tracks[1].steps[2].note, 70);
              // The end step 5 is exclusive, so the list covers steps 2 to 4: 200 is capped at
              // 127, and step 4, past the end of the list, gets 0.
              EXPECT_EQ (m.tracks[1].steps[3].note, 127);
              EXPECT_EQ (m.tracks[1].steps[4].note, 0);
              // The list holds three values a step: trig, note and length. Step 0 reads 0, 50, 2,
              // so it has a length although its trig is off.
              EXPECT_FALSE (m.tracks[3].steps[0].trig);
              EXPECT_FALSE (m.tracks[3].steps[0].trigAmp);
              EXPECT_EQ (m.tracks[3].steps[0].length, 2);
              EXPECT_TRUE (m.tracks[3].steps[1].trig);
              // Step 1 reads 1 and -4; the negative note is raised to 0.
              EXPECT_EQ (m.tracks[3].steps[1].note, 0);
              EXPECT_EQ (m.tracks[3].steps[1].length, 0); // past the end of the list
          } },
        { "reset notes",
          [] (auto& p) { p.editResetNotes (5, 0, 3); },
          [] (const Motif& m) { EXPECT_EQ (m.tracks[5].steps[2].note, 60); EXPECT_EQ (m.tracks[5].steps[3].note, 43); } },
        { "pattern-level lock set and cleared",
          [] (auto& p) { p.editSetParamLock (10, 0.25f); p.editSetParamLock (11, 0.5f); p.editClearParamLock (11); p.editSetParamLock (kKitLevelSlot, 1.0f); },
          [] (const Motif& m) {
              EXPECT_TRUE (isSlotLocked (m, 10));
              EXPECT_EQ (m.lockValues[10], 0.25f);
              EXPECT_FALSE (isSlotLocked (m, 11));
              // The edit did try to lock this slot, and the request is ignored.
              EXPECT_FALSE (isSlotLocked (m, kKitLevelSlot));
          } },
        { "machine lock keeps an existing knob lock",
          [] (auto& p) {
              p.editSetParamLock (56 + 2, 0.9f);
              p.editSetMachineLock (1, 7, 56, { 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f });
          },
          [] (const Motif& m) {
              EXPECT_EQ (m.machineMask, 0x02);
              EXPECT_EQ (m.machines[1], 7);
              // Slot 58 is 56 + 2, locked by hand before the machine lock arrived; it keeps 0.9
              // while its neighbour takes 0.1 from the list.
              EXPECT_EQ (m.lockValues[58], 0.9f);
              EXPECT_EQ (m.lockValues[57], 0.1f);
              // Eight knob slots from 56 to 63 and the machine itself make nine; slot 58 counts
              // once.
              EXPECT_EQ (countLocks (m), 9);
          } },
        { "clear all pattern locks",
          [] (auto& p) { p.editSetParamLock (3, 0.2f); p.editSetMachineLock (0, 4, 0, {}); p.editClearPatternLocks(); },
          [] (const Motif& m) { EXPECT_FALSE (hasAnyLock (m)); } },
        { "replace the whole pattern",
          [] (auto& p) { auto other = makeMotif(); other->swing = 71; p.editReplacePattern (*other); },
          [] (const Motif& m) { EXPECT_EQ (m.swing, 71); EXPECT_FALSE (m.tracks[0].steps[0].trig); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlayingRig playing;
        auto& p = *playing.rig.processor;
        const int current = p.currentPattern.load();
        c.edit (p);
        c.check (playing.played());
        // The pattern was started from outside the bank, so this entry is still empty. An edit
        // that wrote through to the bank would leave content here.
        EXPECT_TRUE (isPatternEmpty (p.patternBank[current])); // stale while current
    }
}

// Separates edits that publish a copy even without effect from calls that return early and leave
// pendingPattern null.
TEST (PatternEdits, EmptyEditsStillPublishAndFailingTransposeChangesNothing)
{
    PlayingRig playing;
    auto& p = *playing.rig.processor;

    // Step 70 is past the last step, 63, so nothing is cleared, yet a copy is published.
    p.clearSteps (0, 70, 5);
    EXPECT_NE (p.sequencer.pendingPattern.load(), nullptr);
    // Takes the pending copy, so that the later null checks speak only for the call just before
    // them.
    playing.played();

    // One triggered note would leave 0..127.
    p.editSetNotes (0, 3, 4, { 125 });
    playing.played();
    // 125 + 5 is 130, above 127, so the whole track is refused instead of clamping that one note.
    EXPECT_FALSE (p.transposeTrack (0, 5));
    EXPECT_EQ (p.sequencer.pendingPattern.load(), nullptr);

    p.clearSteps (1, 0, -1);
    playing.played();
    EXPECT_FALSE (p.transposeTrack (1, 1)); // no triggered step
    EXPECT_EQ (p.sequencer.pendingPattern.load(), nullptr);

    // The same mute as the pattern's: nothing to publish.
    p.setTrackMute (3, false);
    EXPECT_EQ (p.sequencer.pendingPattern.load(), nullptr);
}

// No block runs between the edits, so each must build on the pending copy. If each started from
// the playing copy, only the last lock, on step 9, would be left.
TEST (PatternEdits, ConsecutiveEditsComposeBeforeTheAudioThreadTakesThem)
{
    PlayingRig playing;
    auto& p = *playing.rig.processor;

    for (int i = 0; i < 10; ++i)
        p.editSetLockOnSteps (0, uint64_t (1) << i, 8 + i, 0.5f, 255);

    const auto& m = playing.played();

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (m.tracks[0].steps[i].lockCount, 1) << i;
}

// Reference 255 marks a lock with an absolute value; other references tie the lock to its knob, so
// an offset must not move it as well.
TEST (PatternEdits, OffsetMovesOnlyLocksWithoutReference)
{
    PlayingRig playing;
    auto& p = *playing.rig.processor;
    p.editSetLockOnSteps (0, 0b01, 12, 0.5f, 255);
    p.editSetLockOnSteps (0, 0b10, 12, 0.5f, 64);
    p.editSetLockOnSteps (1, 0b01, 12, 0.5f, 255);
    playing.played();

    // The track mask 0b01 selects track 0 only, where the absolute lock goes from 0.5 to 0.75.
    p.offsetLockedParam (*latestPattern (p), 12, 0b01, 0.25f);
    const auto& m = playing.played();
    EXPECT_FLOAT_EQ (m.tracks[0].steps[0].locks[0].value, 0.75f);
    EXPECT_FLOAT_EQ (m.tracks[0].steps[1].locks[0].value, 0.5f);   // relative: follows its knob
    EXPECT_FLOAT_EQ (m.tracks[1].steps[0].locks[0].value, 0.5f);   // track not selected

    // Only referenced locks of the target: nothing is published.
    p.editSetLockOnSteps (2, 0b1, 20, 0.5f, 10);
    playing.played();
    // Mask 0b100 selects track 2, whose only lock on target 20 has reference 10, so there is
    // nothing to move.
    p.offsetLockedParam (*latestPattern (p), 20, 0b100, 0.1f);
    EXPECT_EQ (p.sequencer.pendingPattern.load(), nullptr);
}

// A lock being recorded carries a marker in place of its reference. Closing replaces the marker
// with the parameter's present value, here 100, and leaves the lock value alone.
TEST (PatternEdits, RecordedLocksCloseWithThePresentReference)
{
    PlayingRig playing;
    auto& p = *playing.rig.processor;
    playing.rig.setParameter (paramIdAtk (0), 100.0f);  // target 8

    p.editSetLockOnSteps (0, 0b1, 8, 0.3f, kLockRecordingRef);
    playing.played();
    p.editCloseRecordedLocks (false, 0);

    const auto& lock = playing.played().tracks[0].steps[0].locks[0];
    EXPECT_EQ (lock.ref, 100);
    EXPECT_FLOAT_EQ (lock.value, 0.3f);
}

// Unlike transposeTrack, which refuses, the transposition of all patterns clamps: 125 + 5 becomes
// 127, while 3 + 5 gives 8. Neither step was given a trig.
TEST (PatternEdits, TransposeAllPatternsClampsNotesOfSilentStepsToo)
{
    ProcessorRig rig;
    rig.prepare (256);
    auto& p = *rig.processor;
    p.patternBank[5].tracks[2].steps[40].note = 125;
    p.patternBank[6].tracks[2].steps[0].note = 3;

    // The index counts from 0 but the message counts from 1, so track 2 reads as T3.
    EXPECT_EQ (p.transposeTrackAllPatterns (2, 5), "T3 +5 ALL PATT");
    EXPECT_EQ (p.patternBank[5].tracks[2].steps[40].note, 127);
    EXPECT_EQ (p.patternBank[6].tracks[2].steps[0].note, 8);
    // Read through latestPattern because the current pattern's change is an edit, not a write to
    // its bank entry; a default note of 60 becomes 65.
    EXPECT_EQ (latestPattern (p)->tracks[2].steps[0].note, 65);   // the current one, through an edit

    EXPECT_EQ (p.transposeTrackAllPatterns (0, -1), "T1 -1 ALL PATT");
    EXPECT_EQ (p.transposeTrackAllPatterns (6, 1), "");
}

} // namespace zanto::test
